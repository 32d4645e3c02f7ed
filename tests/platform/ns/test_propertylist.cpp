/*
 * Tests reading and writing of property lists in binary and XML form, and the budget that limits
 * what decoding may spend. Many tests write a Value, read it back and compare; since a writer and
 * reader could share a mistake, libplist and Python's plistlib also read some of the bytes. Input
 * built by hand covers what a proper writer would not produce, such as cycles, extreme nesting and
 * broken XML. The budget tests at the end check that charges paid ahead or replayed from a journal
 * add up exactly.
 */
#include "platform/ns/DecodeBudget.h"
#include "platform/ns/PropertyList.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <QProcess>
#include <QStandardPaths>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using ns::PropertyList;
using ns::PropertyListFormat;
using ns::Value;

namespace {

// Mixes the value types and picks their edges: both ends of the signed 64-bit range, an unsigned
// number beyond it, text with XML's special characters, and data with a NUL byte, which is why its
// length is given.
Value sample() {
    return Value(ns::Dictionary{
        {"flag", Value(true)},
        {"off", Value(false)},
        {"count", Value(42)},
        {"negative", Value(-7)},
        {"largest", Value(std::numeric_limits<long long>::max())},
        {"smallest", Value(std::numeric_limits<long long>::min())},
        {"real", Value(0.1)},
        {"name", Value(QStringLiteral("Überschrift <&> 図"))},
        {"empty", Value(QString())},
        {"data", Value(QByteArray("\x00\x01\xff", 3))},
        {"when", Value(ns::Date{123456})}, // XML keeps whole seconds
        {"list", Value(ns::Array{Value(1), Value("two"), Value(ns::Array{}), Value(ns::Dictionary{})})},
        {"uid", PropertyList::uid(17)},
        {"huge", PropertyList::unsignedInteger(std::numeric_limits<std::uint64_t>::max())},
    });
}

class PropertyListRoundTrip : public testing::TestWithParam<PropertyListFormat> {};

TEST_P(PropertyListRoundTrip, EveryTypeComesBack) {
    ns::Error error;
    const QByteArray bytes = PropertyList::write(sample(), GetParam(), &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.description.toStdString();
    if (GetParam() == PropertyListFormat::Binary)
        EXPECT_TRUE(bytes.startsWith("bplist00"));
    else
        EXPECT_TRUE(bytes.contains("<plist"));

    PropertyListFormat format{};
    // The reader gets no hint of the form. It recognises it from the bytes and reports it through
    // format.
    const Value back = PropertyList::read(bytes, &error, &format);
    EXPECT_EQ(format, GetParam());
    EXPECT_TRUE(back.isEqual(sample())) << back.description().toStdString();

    const ns::Dictionary& d = back.toDictionary();
    // isEqual lets numbers of different kinds pass as equal, so a flag that came back as the
    // integer 1 would go unnoticed without these checks of the kind.
    EXPECT_EQ(d.at("real").kind(), ns::ValueKind::Double);
    EXPECT_EQ(d.at("flag").kind(), ns::ValueKind::Bool);
    EXPECT_EQ(d.at("negative").toInteger(), -7);
    EXPECT_EQ(PropertyList::uidValue(d.at("uid")), 17u);
    // 2^64 - 1 does not fit a signed 64-bit integer, hence an accessor of its own. It also answers
    // for an ordinary 42, but gives nothing for -7.
    EXPECT_EQ(PropertyList::unsignedValue(d.at("huge")), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(PropertyList::unsignedValue(d.at("count")), 42u);
    EXPECT_EQ(PropertyList::unsignedValue(d.at("negative")), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Formats, PropertyListRoundTrip,
                         testing::Values(PropertyListFormat::Binary, PropertyListFormat::Xml));

TEST(PropertyListTest, ReadsHandWrittenXml) {
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
    <key>Sizes</key>
    <array>
        <dict><key>width</key><integer>320</integer><key>height</key><real>480.5</real></dict>
    </array>
    <key>enabled</key><true/>
</dict>
</plist>)";
    ns::Error error;
    const Value v = PropertyList::read(xml, &error);
    ASSERT_EQ(v.kind(), ns::ValueKind::Dictionary) << error.description.toStdString();
    const ns::Dictionary& size = v.toDictionary().at("Sizes").toArray().at(0).toDictionary();
    EXPECT_EQ(size.at("width").toInteger(), 320);
    EXPECT_DOUBLE_EQ(size.at("height").toDouble(), 480.5);
    EXPECT_TRUE(v.toDictionary().at("enabled").toBool());
}

TEST(PropertyListTest, FloatsAreWrittenAsTheirDoubleValue) {
    // 1.1f is about 1.1000000238. Written as a double it comes back exactly; written as the short
    // decimal 1.1 it would come back as another number.
    const QByteArray bytes = PropertyList::write(Value(ns::Array{Value(1.1f)}));
    const Value back = PropertyList::read(bytes);
    EXPECT_EQ(back.toArray().at(0).toDouble(), double(1.1f));
}

// name becomes the last part of the test's name, so it must be unique within the list and consist
// of letters, digits or underscores.
struct BadInput {
    const char* name;
    QByteArray bytes;
};

class PropertyListBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(PropertyListBadInput, GivesNilAndAnError) {
    ns::Error error;
    const Value v = PropertyList::read(GetParam().bytes, &error);
    EXPECT_TRUE(v.isNil());
    EXPECT_EQ(error.domain, PropertyList::kErrorDomain);
    EXPECT_EQ(error.code, PropertyList::ReadCorrupt);
    EXPECT_FALSE(error.description.isEmpty());
}

// The first half keeps the header but loses the trailer, the last 32 bytes, which a reader needs
// to find the offset table and the top object.
QByteArray truncatedBinary() {
    QByteArray bytes = PropertyList::write(sample());
    return bytes.left(bytes.size() / 2);
}

QByteArray binaryWithBadOffsets() {
    // The trailer ends with three numbers of eight bytes: the object count, the index of the top
    // object and the start of the offset table. The index therefore begins 16 bytes before the
    // end.
    QByteArray bytes = PropertyList::write(sample());
    // Point the top object at a table entry far past the end.
    for (int i = 0; i < 8; ++i)
        bytes[bytes.size() - 16 + i] = char(0x7f);
    return bytes;
}

// A binary list whose object i is an array holding `refsPerObject` references to object
// i + 1 (the last one, or `cycleTo` when set, closes the chain).
QByteArray chainedArrays(int objects, int refsPerObject, int cycleTo = -1) {
    QByteArray out("bplist00");
    std::vector<quint32> offsets;
    // Appends the low `width` bytes of v, highest byte first, which is the byte order of the
    // binary format.
    auto be = [&out](quint64 v, int width) {
        for (int i = width - 1; i >= 0; --i)
            out.append(char((v >> (8 * i)) & 0xff));
    };
    for (int i = 0; i < objects; ++i) {
        // The position is noted before the object is written, because the table at the end lists
        // where each object starts.
        offsets.push_back(quint32(out.size()));
        const bool last = i == objects - 1;
        // 0xA0 marks an array and its low four bits hold the element count: 0xA0 is empty, and
        // 0xA2 is followed by two references. This holds for up to 14 elements, since 15 announces
        // a separate length.
        if (last && cycleTo < 0) {
            out.append(char(0xA0));
            continue;
        }
        out.append(char(0xA0 | refsPerObject));
        for (int r = 0; r < refsPerObject; ++r)
            be(last ? quint64(cycleTo) : quint64(i + 1), 4);
    }
    const quint64 table = quint64(out.size());
    for (quint32 o : offsets)
        be(o, 4);
    // The trailer of 32 bytes: six zeros, the widths of offsets and references, then the object
    // count, the top object 0 and the start of the table. Both widths are 4 and must agree with
    // the width passed to be above.
    out.append(QByteArray(6, 0));
    out.append(char(4));
    out.append(char(4));
    be(quint64(objects), 8);
    be(0, 8);
    be(table, 8);
    return out;
}

// The text begins with the seven characters of the opening plist tag, and the DeepXmlBehindComment
// case relies on that when it cuts them off with mid(7).
QByteArray deepXml(int depth) {
    return "<plist>" + QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth) + "</plist>";
}

TEST(PropertyListTest, SharedReferencesAreReadOnceNotExpanded) {
    // Sixty-four arrays, each holding the next twice: 2^64 values if expanded.
    const QByteArray bytes = chainedArrays(64, 2);
    ns::Error error;
    const Value v = PropertyList::read(bytes, &error);
    ASSERT_EQ(v.toArray().size(), 2u) << error.description.toStdString();
    // Both elements are the one array the file stores.
    EXPECT_EQ(v.toArray()[0].identity(), v.toArray()[1].identity());
}

TEST(PropertyListTest, ChainedArraysWithinLimitsAreRead) {
    // Even when expanded in full, twelve levels come to 1 + 2 + 4 + … + 2048 = 4095 arrays, a
    // small number next to the 64 levels above.
    const Value v = PropertyList::read(chainedArrays(12, 2));
    EXPECT_EQ(v.toArray().size(), 2u);
}

// In Cycle, object 2 refers back to object 0. DeepXmlBehindComment puts a closing tag inside a
// comment, where a depth count must not take it for markup. XmlNulInKey states its length of 49
// because a C string would end at the NUL. XmlIntegerTooLarge is 2^64, one more than the largest
// unsigned number that can be read.
INSTANTIATE_TEST_SUITE_P(
    Cases, PropertyListBadInput,
    testing::Values(BadInput{"Empty", QByteArray()}, BadInput{"Text", QByteArray("hello, world")},
                    BadInput{"Header", QByteArray("bplist00")}, BadInput{"Truncated", truncatedBinary()},
                    BadInput{"BadOffsets", binaryWithBadOffsets()},
                    BadInput{"UnclosedXml", QByteArray("<plist><dict><key>a</key><string>b")},
                    BadInput{"DeepBinary", chainedArrays(100000, 1)},
                    BadInput{"Cycle", chainedArrays(3, 1, 0)}, BadInput{"DeepXml", deepXml(100000)},
                    BadInput{"DeepXmlBehindComment", "<plist><!-- </array> -->" + deepXml(5000).mid(7)},
                    BadInput{"XmlWithoutItsEnd", QByteArray("<plist><string>complete</string>")},
                    BadInput{"XmlWithTwoValues", QByteArray("<plist><true/><false/></plist>")},
                    BadInput{"XmlKeyWithoutValue", QByteArray("<plist><dict><key>a</key></dict></plist>")},
                    BadInput{"XmlValueWithoutKey", QByteArray("<plist><dict><true/></dict></plist>")},
                    BadInput{"XmlNulInKey", QByteArray("<plist><dict><key>a\0b</key><true/></dict></plist>", 49)},
                    BadInput{"XmlUnknownElement", QByteArray("<plist><float>1</float></plist>")},
                    BadInput{"XmlTextBetweenValues", QByteArray("<plist><array>text<true/></array></plist>")},
                    BadInput{"XmlNonFiniteReal", QByteArray("<plist><real>nan</real></plist>")},
                    BadInput{"XmlIntegerTooLarge", QByteArray("<plist><integer>18446744073709551616</integer></plist>")},
                    BadInput{"XmlBadBase64", QByteArray("<plist><data>!!!!</data></plist>")},
                    BadInput{"XmlBadDate", QByteArray("<plist><date>yesterday</date></plist>")},
                    BadInput{"XmlEntityDeclarations",
                             QByteArray(R"(<!DOCTYPE plist [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;">]>)"
                                        "<plist><string>&b;&b;</string></plist>")},
                    BadInput{"XmlUndeclaredEntity", QByteArray("<plist><string>&nothing;</string></plist>")},
                    BadInput{"XmlWithoutPlist", QByteArray("<dict><key>a</key><true/></dict>")}),
    [](const testing::TestParamInfo<BadInput>& info) { return info.param.name; });

TEST(PropertyListTest, ValuesAPropertyListCannotHoldAreRefused) {
    // Nil, null and geometry have no form in a property list, and an array must not hide one of
    // them. A date that is not a number has no moment to write.
    const Value cases[] = {Value(), Value::null(), Value(cg::Point{1, 2}), Value(ns::Array{Value(cg::Rect{})}),
                           Value(ns::Date{std::nan("")})};
    for (const Value& v : cases) {
        ns::Error error;
        EXPECT_TRUE(PropertyList::write(v, PropertyListFormat::Binary, &error).isEmpty()) << v.description().toStdString();
        EXPECT_EQ(error.code, PropertyList::WriteInvalid);
    }
}

TEST(PropertyListTest, XmlAsOtherWritersWriteIt) {
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Example//DTD PLIST 1.0//EN" "PropertyList-1.0.dtd">
<!-- written by hand -->
<plist version="1.0">
<dict>
	<key>text</key>
	<string>a &amp; b &lt;c&gt; &#x56FE; <![CDATA[<raw>]]></string>
	<key>empty</key>
	<string/>
	<key>hex</key>
	<integer>0x10</integer>
	<key>negative</key>
	<integer> -9223372036854775808 </integer>
	<key>huge</key>
	<integer>18446744073709551615</integer>
	<key>real</key>
	<real>-1.5e3</real>
	<key>when</key>
	<date>2001-01-02T00:00:01Z</date>
	<key>bytes</key>
	<data>
	AAEC
	/w==
	</data>
	<key>list</key>
	<array/>
	<key>nothing</key>
	<dict/>
</dict>
</plist>
)";
    ns::Error error;
    const Value v = PropertyList::read(xml, &error);
    ASSERT_EQ(v.kind(), ns::ValueKind::Dictionary) << error.description.toStdString();
    const ns::Dictionary& d = v.toDictionary();
    // Plain text, entities, the character reference and the CDATA section join into one string;
    // inside CDATA the angle brackets are text and open no element.
    EXPECT_EQ(d.at("text").toString(), QStringLiteral("a & b <c> 图 <raw>"));
    EXPECT_EQ(d.at("empty").toString(), QString());
    EXPECT_EQ(d.at("hex").toInteger(), 16);
    EXPECT_EQ(d.at("negative").toInteger(), std::numeric_limits<long long>::min());
    EXPECT_EQ(PropertyList::unsignedValue(d.at("huge")), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(d.at("real").toDouble(), -1500);
    // Dates count from the start of 2001 in UTC: one day of 86400 seconds plus one second.
    EXPECT_EQ(d.at("when").toDate().secondsSinceReferenceDate, 86401);
    // The first line of base64 gives the bytes 0, 1 and 2, the second gives 0xff; the line breaks
    // and tabs around them are ignored.
    EXPECT_EQ(d.at("bytes").toData(), QByteArray("\x00\x01\x02\xff", 4));
    EXPECT_TRUE(d.at("list").toArray().empty());
    EXPECT_TRUE(d.at("nothing").toDictionary().empty());
}

TEST(PropertyListTest, KeysWithNulAreKeptWholeOrRefused) {
    // The keys differ only after the NUL. A writer that took them for C strings would cut both to
    // "a" and lose an entry.
    const Value v(ns::Dictionary{{QStringLiteral("a") + QChar(0) + QStringLiteral("b"), Value(1)},
                                 {QStringLiteral("a") + QChar(0) + QStringLiteral("c"), Value(2)}});
    ns::Error error;
    const Value back = PropertyList::read(PropertyList::write(v, PropertyListFormat::Binary, &error));
    EXPECT_EQ(back.toDictionary().size(), 2u);
    EXPECT_TRUE(back.isEqual(v));
    // XML cannot carry a NUL at all.
    EXPECT_TRUE(PropertyList::write(v, PropertyListFormat::Xml, &error).isEmpty());
    EXPECT_EQ(error.code, PropertyList::WriteInvalid);
    // Neither U+0001 nor half of a surrogate pair is a character XML 1.0 allows, not even as a
    // character reference, so refusal is the only correct answer.
    EXPECT_TRUE(PropertyList::write(Value(QString(QChar(1))), PropertyListFormat::Xml, &error).isEmpty());
    EXPECT_TRUE(PropertyList::write(Value(QString(QChar(0xD800))), PropertyListFormat::Xml, &error).isEmpty());
}

TEST(PropertyListTest, XmlKeepsLineBreaksTabsAndSurrogatePairs) {
    // An XML parser turns \r\n and a lone \r into \n, so the carriage returns survive only if they
    // are written as character references. The emoji takes two UTF-16 units that have to go out as
    // one character, and the padding checks that text is not trimmed.
    const Value v(ns::Array{Value(QStringLiteral("a\r\nb\tc\rd")), Value(QStringLiteral("😀")),
                            Value(QStringLiteral("  padded  "))});
    ns::Error error;
    const QByteArray xml = PropertyList::write(v, PropertyListFormat::Xml, &error);
    EXPECT_TRUE(PropertyList::read(xml, &error).isEqual(v)) << xml.toStdString();
}

TEST(PropertyListTest, DeepNestingIsRefusedOnWrite) {
    Value v = Value(ns::Array{});
    // Starting from one array, these wraps give kMaxDepth + 3 levels, past the limit whichever way
    // the outermost is counted.
    for (int i = 0; i < PropertyList::kMaxDepth + 2; ++i)
        v = Value(ns::Array{v});
    ns::Error error;
    EXPECT_TRUE(PropertyList::write(v, PropertyListFormat::Binary, &error).isEmpty());
    EXPECT_EQ(error.code, PropertyList::WriteInvalid);
}

// A dictionary that refers to a list of `count` integers (each one an object of its own).
Value integerList(int count) {
    ns::Array list;
    list.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        list.emplace_back(i);
    return Value(ns::Dictionary{{"list", Value(std::move(list))}});
}

// A list of `count` integers makes count + 3 objects. One byte can index 256 of them, so 253
// integers just fit and 254 need two bytes. Two bytes reach 65536, so 65533 still fits, and 65534
// moves on to four.
struct RefSizeCase {
    int count;
    int refSize; // the trailer's reference width
};

class PropertyListRefSize : public testing::TestWithParam<RefSizeCase> {};

TEST_P(PropertyListRefSize, ReferencesTakeTheFewestBytesThatIndexEveryObject) {
    const int count = GetParam().count;
    const Value v = integerList(count);
    ns::Error error;
    const QByteArray bytes = PropertyList::write(v, PropertyListFormat::Binary, &error);
    // The size is asserted first because the next line counts back from the end. Byte 7 of the
    // 32-byte trailer is the reference width.
    ASSERT_GE(bytes.size(), 32);
    EXPECT_EQ(int(bytes.at(bytes.size() - 32 + 7)), GetParam().refSize);
    EXPECT_TRUE(PropertyList::read(bytes, &error).isEqual(v)) << error.description.toStdString();
    // Another reader agrees.
    plist_t node = nullptr;
    // On failure libplist leaves node null, which is what the next check looks at.
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &node);
    ASSERT_NE(node, nullptr);
    plist_t list = plist_dict_get_item(node, "list");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(int(plist_array_get_size(list)), count);
    uint64_t last = 0;
    // With references read at the wrong width the last element would hardly come out as count - 1,
    // so it is checked as well as the length.
    plist_get_uint_val(plist_array_get_item(list, uint32_t(count - 1)), &last);
    EXPECT_EQ(last, uint64_t(count - 1));
    // This frees the whole tree; list and its elements belong to node and must not be freed on
    // their own.
    plist_free(node);
}

// Objects: the integers, the array, the key and the dictionary.
INSTANTIATE_TEST_SUITE_P(Sizes, PropertyListRefSize,
                         testing::Values(RefSizeCase{1, 1}, RefSizeCase{253, 1}, RefSizeCase{254, 2},
                                         RefSizeCase{65533, 2}, RefSizeCase{65534, 4}));

TEST(PropertyListTest, LargeDataIsWrittenAndReadWithoutCopies) {
    QByteArray big(200 * 1024, 'x');
    // One differing byte lets shifted content show, which a run of equal bytes would hide.
    big[7] = 'y';
    const Value v(ns::Dictionary{{"big", Value(big)}, {"small", Value(QByteArray("abc"))}, {"n", Value(5)}});
    ns::Error error;
    const std::vector<QByteArray> parts = PropertyList::writeBinaryParts(v, &error);
    ASSERT_FALSE(parts.empty()) << error.description.toStdString();
    QByteArray joined;
    bool shared = false;
    for (const QByteArray& part : parts) {
        joined.append(part);
        // The same address means the part shares the storage of big; a copy would lie elsewhere.
        shared = shared || part.constData() == big.constData();
    }
    EXPECT_TRUE(shared);
    EXPECT_EQ(joined, PropertyList::write(v, PropertyListFormat::Binary));

    // Read back, the large data lies in the bytes read, and outlives them.
    auto file = std::make_unique<QByteArray>(joined);
    const Value back = PropertyList::read(*file, &error);
    ASSERT_EQ(back.kind(), ns::ValueKind::Dictionary);
    const QByteArray readBig = back.toDictionary().at("big").toData();
    EXPECT_GE(readBig.constData(), file->constData());
    EXPECT_LT(readBig.constData(), file->constData() + file->size());
    file.reset();
    EXPECT_TRUE(back.isEqual(v));
    EXPECT_EQ(readBig, big);
}

TEST(PropertyListTest, EqualValuesAreWrittenOnceAndEveryReferenceReadsThem) {
    // What a document holds many times over: the same nested archive, geometry text, numbers
    // and flags. Look-alikes of other types (1, 1.0, YES; a text and data of the same bytes;
    // ASCII and UTF-16 text) must stay apart.
    const QByteArray blob = QByteArray("bplist00-nested-") + QByteArray(300, 'z');
    const ns::Array group{Value(blob),
                          Value(QStringLiteral("{12.5, 7}")),
                          Value(QByteArray("{12.5, 7}")),
                          Value(QStringLiteral("Überschrift 図")),
                          Value(QStringLiteral("Uberschrift")),
                          Value(1),
                          Value(1.0),
                          Value(true),
                          Value(0),
                          Value(false),
                          Value(QString()),
                          Value(QByteArray())};
    ns::Array list;
    for (int i = 0; i < 40; ++i)
        list.insert(list.end(), group.begin(), group.end());
    const Value v(ns::Dictionary{{"list", Value(list)}, {"again", Value(blob)}});
    ns::Error error;
    const QByteArray bytes = PropertyList::write(v, PropertyListFormat::Binary, &error);
    ASSERT_FALSE(bytes.isEmpty()) << error.description.toStdString();
    // The value holds the blob 41 times, 40 in the list and one under "again", but the file may
    // store its bytes once.
    EXPECT_EQ(bytes.count(blob), 1);

    const Value back = PropertyList::read(bytes, &error);
    ASSERT_TRUE(back.isEqual(v)) << error.description.toStdString();
    const ns::Array& read = back.toDictionary().at("list").toArray();
    // 1, 1.0 and true are equal to isEqual, so look-alikes that were merged by mistake would show
    // only in their kind.
    for (std::size_t i = 0; i < read.size(); ++i)
        ASSERT_EQ(read[i].kind(), list[i].kind()) << "element " << i;

    // Another reader agrees.
    plist_t node = nullptr;
    plist_from_bin(bytes.constData(), uint32_t(bytes.size()), &node);
    ASSERT_NE(node, nullptr);
    plist_t items = plist_dict_get_item(node, "list");
    ASSERT_EQ(plist_array_get_size(items), uint32_t(list.size()));
    // Index of the first element of the last group, 480 - 12 = 468. Elements 5, 6 and 7 of a group
    // are 1, 1.0 and true. A late group is checked because its elements are repeats of objects
    // written before.
    const uint32_t last = uint32_t(list.size() - group.size());
    char* data = nullptr;
    uint64_t length = 0;
    // libplist hands out a copy of the data here, which the caller has to free.
    plist_get_data_val(plist_array_get_item(items, last), &data, &length);
    EXPECT_EQ(QByteArray(data, qsizetype(length)), blob);
    free(data);
    EXPECT_EQ(plist_get_node_type(plist_array_get_item(items, last + 5)), PLIST_UINT);
    EXPECT_EQ(plist_get_node_type(plist_array_get_item(items, last + 6)), PLIST_REAL);
    EXPECT_EQ(plist_get_node_type(plist_array_get_item(items, last + 7)), PLIST_BOOLEAN);
    plist_free(node);
}

TEST(PropertyListTest, KeysMadeOneAfterAnotherKeepTheirOwnText) {
    // The XML reader hands the binary writer each key as a fresh string that is gone before
    // the next arrives: keys of one length must not be taken for one another.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>";
    ns::Dictionary expected;
    for (int i = 0; i < 500; ++i) {
        // Padding to four digits gives all 500 keys five characters, so only their content tells
        // them apart.
        const QString key = QStringLiteral("k%1").arg(i, 4, 10, QLatin1Char('0'));
        xml += "<key>" + key.toLatin1() + "</key><integer>" + QByteArray::number(i) + "</integer>";
        expected[key] = Value(i);
    }
    xml += "</dict></plist>";
    ns::DecodeBudget budget(std::uint64_t(xml.size()));
    ns::Error error;
    const QByteArray binary = PropertyList::binaryForm(xml, budget, &error);
    ASSERT_TRUE(binary.startsWith("bplist00")) << error.description.toStdString();
    EXPECT_TRUE(PropertyList::read(binary, &error).isEqual(Value(expected)));
}

// ---- Empty text and data ----
//
// An empty string or data item is an object of its own in every form written, wherever it
// stands; what another reader makes of the bytes is compared where the machine has it.

Value text(const char* s) { return Value(QString::fromUtf8(s)); } // "" gives an empty, not a null, string
// The data ends at the first NUL in s, so this helper cannot make data that contains one.
Value bytes(const char* s) { return Value(QByteArray(s)); }

struct EmptyCase {
    const char* name;
    Value value;
};

// A static inside the function is built on the first call, so the list is ready whenever the test
// registration asks for it. It also stays in place afterwards, which matters because the Python
// test keeps pointers to its values.
const std::vector<EmptyCase>& emptyCases() {
    static const std::vector<EmptyCase> cases = {
        {"EmptyThenText", Value(ns::Array{text(""), text("a")})},
        {"EmptyThenData", Value(ns::Array{text(""), bytes("xy")})},
        {"DataThenEmpty", Value(ns::Array{bytes("xy"), text("")})},
        {"EmptyThenEmptyData", Value(ns::Array{text(""), Value(QByteArray())})},
        {"EmptyDataThenEmpty", Value(ns::Array{Value(QByteArray()), text("")})},
        {"EmptyAlone", text("")},
        {"NullStringAlone", Value(QString())},
        {"EmptyDataAlone", Value(QByteArray())},
        {"EmptyLast", Value(ns::Array{text("a"), text("b"), text("")})},
        {"EmptyBetween", Value(ns::Array{text("a"), text(""), bytes("b")})},
        {"EmptyRepeated", Value(ns::Array{text(""), Value(QString()), text("x"), text(""), Value(QByteArray()),
                                          bytes(""), text("")})},
        {"NextToEqualText", Value(ns::Array{text("a"), text(""), text("a"), bytes("a"), bytes(""), bytes("a")})},
        {"EmptyKeyAndValue", Value(ns::Dictionary{{QString::fromUtf8(""), text("")}, {"k", text("v")}})},
        {"EmptyKeyWithData", Value(ns::Dictionary{{QString(), Value(QByteArray())}, {"d", bytes("z")}})},
        {"DocumentFields", Value(ns::Dictionary{{"exportName", text("")}, {"paths", bytes("\x01\x02")}, {"version", Value(3)}})},
        {"Nested", Value(ns::Array{Value(ns::Dictionary{{"a", text("")}}), Value(ns::Array{text(""), Value(QByteArray())}),
                                   text("")})},
    };
    return cases;
}

enum class Writer { Binary, Xml, BinaryParts };

QByteArray writeWith(Writer writer, const Value& v, ns::Error* error) {
    // The joined parts are a complete binary file, so callers can treat the three writers alike.
    if (writer == Writer::BinaryParts) {
        QByteArray joined;
        for (const QByteArray& part : PropertyList::writeBinaryParts(v, error))
            joined.append(part);
        return joined;
    }
    return PropertyList::write(v, writer == Writer::Xml ? PropertyListFormat::Xml : PropertyListFormat::Binary, error);
}

// `v` written by `writer` (the bytes in *written) and read back by our reader; nil, with a
// failure recorded, when either refuses.
Value throughWriter(Writer writer, const Value& v, QByteArray* written) {
    ns::Error error;
    *written = writeWith(writer, v, &error);
    // EXPECT is used because ASSERT cannot leave a function that returns a value. The test goes on
    // after a failure here, and the caller gets nil.
    EXPECT_FALSE(written->isEmpty()) << error.description.toStdString();
    const Value back = written->isEmpty() ? Value() : PropertyList::read(*written, &error);
    EXPECT_FALSE(back.isNil()) << error.description.toStdString();
    return back;
}

// What libplist reads from `bytes`, as the XML it writes of it.
QByteArray libplistXml(const QByteArray& bytes) {
    plist_t tree = nullptr;
    // plist_from_memory recognises the form by itself, so this helper serves XML and binary alike.
    // tree stays null if the bytes are refused, and the result is then empty.
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &tree);
    if (!tree)
        return {};
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(tree, &xml, &length);
    // Copies the text, as libplist's own buffer is freed on the next line.
    QByteArray out(xml, qsizetype(length));
    plist_to_xml_free(xml);
    plist_free(tree);
    return out;
}

class EmptyTextAndData : public testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyTextAndData, ReadBackAsWrittenByEveryWriter) {
    const Value& v = GetParam().value;
    for (Writer writer : {Writer::Binary, Writer::Xml, Writer::BinaryParts}) {
        // Adds the writer's number to failures in this round: 0 is Binary, 1 is Xml and 2 is
        // BinaryParts.
        SCOPED_TRACE(int(writer));
        QByteArray written;
        const Value back = throughWriter(writer, v, &written);
        EXPECT_TRUE(back.isEqual(v)) << back.description().toStdString();
        const QByteArray theirs = libplistXml(written);
        ASSERT_FALSE(theirs.isEmpty()) << "libplist does not read it";
        // libplist's own XML goes back through our reader. Equality then means that libplist found
        // the same content in the bytes as we put there.
        EXPECT_TRUE(PropertyList::read(theirs).isEqual(v)) << theirs.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, EmptyTextAndData, testing::ValuesIn(emptyCases()),
                         [](const testing::TestParamInfo<EmptyCase>& info) { return info.param.name; });

TEST(PropertyListTest, EmptyTextAndDataReadTheSameInPythonsPlistlib) {
    // The system's own interpreter first: it starts faster than a version manager's shim.
    QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    // One process reads every list: each one length-prefixed in, its XML form out (empty
    // when plistlib refuses it).
    const char* script = R"(
import plistlib, struct, sys
data, out, at = sys.stdin.buffer.read(), sys.stdout.buffer, 0
while at < len(data):
    (n,) = struct.unpack('>Q', data[at:at + 8])
    item, at = data[at + 8:at + 8 + n], at + 8 + n
    try:
        xml = plistlib.dumps(plistlib.loads(item), fmt=plistlib.FMT_XML)
    except Exception:
        xml = b''
    out.write(struct.pack('>Q', len(xml)) + xml)
)";
    // Names and expected values in the order sent. The answers carry no names, so their position
    // is the only link back to a case.
    std::vector<std::pair<std::string, const Value*>> sent;
    QByteArray input;
    for (const EmptyCase& c : emptyCases()) {
        for (Writer writer : {Writer::Binary, Writer::Xml}) {
            const QByteArray written = writeWith(writer, c.value, nullptr);
            ASSERT_FALSE(written.isEmpty()) << c.name;
            QByteArray length(8, '\0');
            // Writes the length highest byte first, as '>Q' in the script expects: i = 0 puts the
            // lowest byte at index 7.
            for (int i = 0; i < 8; ++i)
                length[7 - i] = char((std::uint64_t(written.size()) >> (8 * i)) & 0xFF);
            input += length + written;
            sent.emplace_back(std::string(c.name) + (writer == Writer::Xml ? " (XML)" : " (binary)"), &c.value);
        }
    }
    QProcess process;
    process.start(python, {QStringLiteral("-c"), QString::fromUtf8(script)});
    ASSERT_TRUE(process.waitForStarted(30000));
    process.write(input);
    // The script reads its input to the end before it answers. If the channel stayed open, it
    // would wait for more and this test would run into its time limit.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(60000));
    // The script catches what plistlib refuses for a single list and answers with an empty text,
    // so a failing exit is put down to the interpreter or its imports and skips the test.
    if (process.exitCode() != 0)
        GTEST_SKIP() << "python3 has no working plistlib: " << process.readAllStandardError().toStdString();
    const QByteArray output = process.readAllStandardOutput();
    qsizetype at = 0;
    for (const auto& [name, value] : sent) {
        // Makes sure a whole length prefix is left, so that an answer cut short fails under the
        // name of its case and is not read past the end.
        ASSERT_LE(at + 8, output.size()) << name;
        std::uint64_t n = 0;
        // The cast matters where char is signed: a byte of 0x80 or more would widen to a negative
        // number and set all the higher bits of n.
        for (int i = 0; i < 8; ++i)
            n = n << 8 | static_cast<unsigned char>(output[at + i]);
        const QByteArray xml = output.mid(at + 8, qsizetype(n));
        at += 8 + qsizetype(n);
        ASSERT_FALSE(xml.isEmpty()) << name << ": plistlib does not read it";
        EXPECT_TRUE(PropertyList::read(xml).isEqual(*value)) << name << ": " << xml.toStdString();
    }
}

TEST(PropertyListTest, TextAndDataOfOneStorageOrMadeOnTheFlyReadBackAsWritten) {
    // Views of one buffer at every length share their first character's address; text and
    // data made one after another, of one length, may each take the address the one before
    // had. Every one is written as itself.
    static const char16_t chars[] = u"abcdefgh";
    static const char raw[] = "abcdefgh";
    ns::Array list;
    ns::Dictionary byKey;
    // fromRawData does not copy, so the nine texts, of 0 to 8 characters, start at one address,
    // and so do the nine data items. A writer that knew repeats by address alone would merge them.
    for (qsizetype n = 0; n <= 8; ++n) {
        list.emplace_back(QString::fromRawData(reinterpret_cast<const QChar*>(chars), n));
        list.emplace_back(QByteArray::fromRawData(raw, n));
    }
    // The texts are all nine characters long and the data six digits, so one that reuses the
    // address of its predecessor matches it in length as well.
    for (int i = 0; i < 500; ++i) {
        list.emplace_back(QStringLiteral("value%1").arg(i, 4, 10, QLatin1Char('0')));
        list.emplace_back(QByteArray::number(100000 + i));
        byKey[QStringLiteral("key%1").arg(i, 4, 10, QLatin1Char('0'))] = Value(QString::number(1000 + i));
    }
    const Value v(ns::Dictionary{{"list", Value(list)}, {"byKey", Value(byKey)}});
    for (Writer writer : {Writer::Binary, Writer::Xml, Writer::BinaryParts}) {
        SCOPED_TRACE(int(writer));
        QByteArray written;
        const Value back = throughWriter(writer, v, &written);
        ASSERT_EQ(back.kind(), ns::ValueKind::Dictionary);
        const ns::Array& readList = back.toDictionary().at("list").toArray();
        ASSERT_EQ(readList.size(), list.size());
        // Elements are compared one by one first, so that a failure names the element among the
        // 1018 and does not just say that the lists differ.
        for (std::size_t i = 0; i < list.size(); ++i)
            ASSERT_TRUE(readList[i].isEqual(list[i])) << "element " << i << ": " << readList[i].description().toStdString();
        EXPECT_TRUE(back.isEqual(v));
    }
}

} // namespace

// What a reader pays ahead for values it has yet to build is taken from their charges when it
// builds them, so a list paid ahead costs what it costs without: a budget spent exactly
// either way holds, and one byte more is refused. A payment ahead the budget cannot cover is
// refused at once.
TEST(DecodeBudgetTest, WhatIsPaidAheadIsNotChargedTwice) {
    ns::DecodeBudget budget(0);
    const std::uint64_t limit = budget.limit();
    // The prepayment counts as spent at once. The two quarters are then taken from it and leave
    // spent at half, and only the rest, limit - limit / 2, is new spending that brings the total
    // to the limit.
    ASSERT_TRUE(budget.prepay(limit / 2));
    EXPECT_TRUE(budget.charge(limit / 4));
    EXPECT_TRUE(budget.charge(limit / 4));
    EXPECT_EQ(budget.spent(), limit / 2);
    EXPECT_TRUE(budget.charge(limit - limit / 2));
    EXPECT_EQ(budget.spent(), limit);
    EXPECT_FALSE(budget.charge(1));

    ns::DecodeBudget small(0);
    EXPECT_FALSE(small.prepay(small.limit() + 1));
    // The refusal marks the budget as exhausted even though no charge had been made before it.
    EXPECT_TRUE(small.exhausted());
}

// The charges a journal wrote down, made again on a budget in the same state, spend exactly
// what they spent and are refused at the same step.
TEST(DecodeBudgetTest, AJournalsChargesMadeAgainSpendTheSame) {
    ns::DecodeBudget first(0);
    const std::uint64_t limit = first.limit();
    std::vector<ns::DecodeBudget::Step> steps;
    // The budget writes into steps through this pointer, so the vector must live until the journal
    // is taken off again. Each of the four calls that follow adds one step, in the order made.
    first.setJournal(&steps);
    ASSERT_TRUE(first.prepay(limit / 8));
    ASSERT_TRUE(first.charge(limit / 16));
    ASSERT_TRUE(first.chargeString(10));
    ASSERT_TRUE(first.chargePixels(1000));
    first.setJournal(nullptr);
    ASSERT_TRUE(first.charge(5)); // not written down
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_EQ(steps[0].kind, ns::DecodeBudget::Step::Prepay);
    EXPECT_EQ(steps[3].kind, ns::DecodeBudget::Step::Pixels);

    ns::DecodeBudget again(0);
    // Starts as a kind other than the expected one, so that Prepay in the last check can only come
    // from replay.
    ns::DecodeBudget::Step::Kind refused = ns::DecodeBudget::Step::Pixels;
    ASSERT_TRUE(again.replay(steps, &refused));
    // Repeats by hand the charge that the journal did not record; without it the two totals would
    // differ by 5.
    ASSERT_TRUE(again.charge(5));
    EXPECT_EQ(again.spent(), first.spent());
    // What is prepaid is used up by later charges alike.
    EXPECT_TRUE(first.charge(limit / 2));
    EXPECT_TRUE(again.charge(limit / 2));
    EXPECT_EQ(again.spent(), first.spent());

    ns::DecodeBudget nearlySpent(0);
    // Leaves limit / 16, less than the limit / 8 that the first step prepays, so the replay stops
    // at that step and reports its kind.
    ASSERT_TRUE(nearlySpent.charge(limit - limit / 16));
    EXPECT_FALSE(nearlySpent.replay(steps, &refused));
    EXPECT_EQ(refused, ns::DecodeBudget::Step::Prepay);
    EXPECT_TRUE(nearlySpent.exhausted());
}
