// Archives from files and the pasteboard are untrusted: each malformed shape gives nil and an
// error value, never a crash, an exception or a leak (the suite runs under the sanitizers).
#include "ArchiveTestClasses.h"

#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"

#include <gtest/gtest.h>

#include <functional>

using archivetest::Node;
using ns::KeyedArchiver;
using ns::KeyedUnarchiver;
using ns::PropertyList;
using ns::Value;

namespace {

// An archive opened up for editing: the top dictionary and its object table.
struct EditableArchive {
    // objects is a copy of the table inside top, so an edit made here reaches the archive only
    // when bytes() puts it back.
    ns::Dictionary top;
    ns::Array objects;

    explicit EditableArchive(const QByteArray& data) {
        top = PropertyList::read(data).toDictionary();
        objects = top.at("$objects").toArray();
    }
    // A uid is an index into objects. The result of uidValue is dereferenced unchecked, so the
    // "root" entry must really be a uid, as it is in the archives opened here.
    std::uint64_t rootUid() const { return *PropertyList::uidValue(top.at("$top").toDictionary().at("root")); }
    // Returns a copy: a changed dictionary has to go back through setObject, or the edit is lost.
    ns::Dictionary object(std::uint64_t uid) const { return objects.at(uid).toDictionary(); }
    // The "$class" entry is itself a reference, so the result is the table index of the class
    // description and can be handed to setObject.
    std::uint64_t classOf(std::uint64_t uid) const { return *PropertyList::uidValue(object(uid).at("$class")); }
    // Replaces an entry that already exists. New entries are appended to objects instead, which
    // leaves the uids already in use pointing at the same things.
    void setObject(std::uint64_t uid, const ns::Dictionary& d) { objects.at(uid) = Value(d); }
    // Not const, because the edited table is stored into top before writing; without that step the
    // output would carry the table as it was read.
    QByteArray bytes() {
        top["$objects"] = Value(objects);
        return PropertyList::write(Value(top));
    }
};

// The valid archive that many cases start from, each then spoiling one thing in it. The extra
// dictionary is there for a reason: dictionaryWhereStringExpected borrows its reference. The child
// gives TheSampleItselfDecodes a parent link to check.
QByteArray sampleArchive() {
    auto root = std::make_shared<Node>();
    root->name = QStringLiteral("root");
    auto child = std::make_shared<Node>();
    child->name = QStringLiteral("child");
    root->addChild(child);
    root->extra = Value(ns::Dictionary{{"k", Value("v")}});
    return KeyedArchiver::archivedDataWithRootObject(Value(root));
}

// Holds a function rather than finished bytes, so the archive is built while its test runs and not
// while the test program registers its cases.
struct HostileCase {
    const char* name;
    std::function<QByteArray()> make;
    int code;
};

class HostileArchive : public testing::TestWithParam<HostileCase> {};

// Feeds the same bytes to both entry points, which have to agree on the error code. The code comes
// from the case, so an archive refused for another reason than the intended one fails the test as
// well.
TEST_P(HostileArchive, GivesNilAndAnError) {
    const QByteArray data = GetParam().make();
    ns::Error error;
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(data, &error), nullptr);
    EXPECT_EQ(error.domain, KeyedUnarchiver::kErrorDomain);
    EXPECT_EQ(error.code, GetParam().code) << error.description.toStdString();
    EXPECT_FALSE(error.description.isEmpty());

    // A fresh error object, so that the code left by the first call cannot pass for the result of
    // the second.
    ns::Error valueError;
    EXPECT_TRUE(KeyedUnarchiver::unarchivedValueWithData(data, &valueError).isNil());
    EXPECT_EQ(valueError.code, GetParam().code);
}

// Keeps the beginning of a valid archive and drops its last 40 bytes, so a look at the leading
// bytes alone does not reveal the damage.
QByteArray truncated() {
    const QByteArray data = sampleArchive();
    return data.left(data.size() - 40);
}

QByteArray wrongArchiver() {
    EditableArchive a(sampleArchive());
    // The object table stays intact, so the archiver name is the one thing left to refuse.
    a.top["$archiver"] = Value("SomethingElse");
    return a.bytes();
}

QByteArray uidOutOfRange() {
    EditableArchive a(sampleArchive());
    ns::Dictionary root = a.object(a.rootUid());
    // Valid uids run from 0 to size - 1. With a table of 12 entries this one is 17, so it has to
    // be checked before it is used as an index.
    root["KANameKey"] = PropertyList::uid(a.objects.size() + 5);
    a.setObject(a.rootUid(), root);
    return a.bytes();
}

QByteArray classUidOutOfRange() {
    EditableArchive a(sampleArchive());
    ns::Dictionary root = a.object(a.rootUid());
    // 1 << 30 is 1073741824, far past the end of the table. The class reference needs the same
    // range check as a reference to a value.
    root["$class"] = PropertyList::uid(1u << 30);
    a.setObject(a.rootUid(), root);
    return a.bytes();
}

QByteArray unregisteredClass() {
    EditableArchive a(sampleArchive());
    const std::uint64_t cls = a.classOf(a.rootUid());
    // The name and the class list agree with each other, so the description is well formed. That
    // is why the expected code is UnknownClass and not CorruptArchive.
    a.setObject(cls, ns::Dictionary{{"$classname", Value("KAEvilClass")},
                                    {"$classes", Value(ns::Array{Value("KAEvilClass"), Value("NSObject")})}});
    return a.bytes();
}

QByteArray classesRepeat() {
    EditableArchive a(sampleArchive());
    const std::uint64_t cls = a.classOf(a.rootUid());
    // KATestNode is a registered class and stands first as it should; what is wrong is that it
    // comes back after NSObject. A lookup by "$classname" alone would accept this entry.
    a.setObject(cls, ns::Dictionary{
                         {"$classname", Value("KATestNode")},
                         {"$classes", Value(ns::Array{Value("KATestNode"), Value("NSObject"), Value("KATestNode")})}});
    return a.bytes();
}

QByteArray classIsItself() {
    // The root's "$class" points at the root: a class description that is an object.
    EditableArchive a(sampleArchive());
    ns::Dictionary root = a.object(a.rootUid());
    // The uid is in range, so a bounds check does not catch it; the entry it leads to has to be
    // tested for being a class description.
    root["$class"] = PropertyList::uid(a.rootUid());
    a.setObject(a.rootUid(), root);
    return a.bytes();
}

QByteArray dictionaryWhereStringExpected() {
    EditableArchive a(sampleArchive());
    ns::Dictionary root = a.object(a.rootUid());
    // Reuses a valid reference to a well-formed object. The archive's structure is sound and just
    // the type does not fit the slot, hence WrongType.
    root["KANameKey"] = root.at("KAExtraKey");  // the NSDictionary object
    a.setObject(a.rootUid(), root);
    return a.bytes();
}

QByteArray numberWhereObjectExpected() {
    EditableArchive a(sampleArchive());
    ns::Dictionary root = a.object(a.rootUid());
    // Puts the number straight into the slot, where a name is otherwise a reference into the
    // object table.
    root["KANameKey"] = Value(5);
    a.setObject(a.rootUid(), root);
    return a.bytes();
}

QByteArray stringWhereNumberExpected() {
    EditableArchive a(sampleArchive());
    ns::Dictionary root = a.object(a.rootUid());
    // The reverse of the case above: text in a slot that is read as a number.
    root["KAOpacityKey"] = Value("opaque");
    a.setObject(a.rootUid(), root);
    return a.bytes();
}

QByteArray malformedRect() {
    EditableArchive a(sampleArchive());
    ns::Dictionary root = a.object(a.rootUid());
    // The second pair has one number instead of two. The value has the right type, a string, and
    // the text fails to parse; the expected code is still WrongType.
    root["KAFrameKey"] = Value("{{1, 2}, {3}}");
    a.setObject(a.rootUid(), root);
    return a.bytes();
}

QByteArray wrongClassForProperty() {
    // The "peer" slot holds an object of a registered class it does not take.
    EditableArchive a(sampleArchive());
    // The size before push_back is the uid the new entry will get. With 12 entries the class
    // description becomes uid 12 and the probe object uid 13.
    const std::uint64_t probeClass = a.objects.size();
    a.objects.push_back(Value(ns::Dictionary{{"$classname", Value("KATestProbe")},
                                             {"$classes", Value(ns::Array{Value("KATestProbe"), Value("NSObject")})}}));
    const std::uint64_t probe = a.objects.size();
    a.objects.push_back(Value(ns::Dictionary{{"$class", PropertyList::uid(probeClass)}}));
    ns::Dictionary root = a.object(a.rootUid());
    root["KAPeerKey"] = PropertyList::uid(probe);
    a.setObject(a.rootUid(), root);
    return a.bytes();
}

QByteArray arrayContainingItself() {
    EditableArchive a(sampleArchive());
    const std::uint64_t arrayClass = a.objects.size();
    a.objects.push_back(Value(ns::Dictionary{{"$classname", Value("NSArray")},
                                             {"$classes", Value(ns::Array{Value("NSArray"), Value("NSObject")})}}));
    // The uid is taken before the entry exists, so that the entry can name itself as its single
    // element. Each reference is in range, and following them without noting what is still being
    // decoded would never end.
    const std::uint64_t array = a.objects.size();
    a.objects.push_back(Value(ns::Dictionary{{"$class", PropertyList::uid(arrayClass)},
                                             {"NS.objects", Value(ns::Array{PropertyList::uid(array)})}}));
    ns::Dictionary root = a.object(a.rootUid());
    root["KAExtraKey"] = PropertyList::uid(array);
    a.setObject(a.rootUid(), root);
    return a.bytes();
}

QByteArray deepNesting() {
    // Arrays inside arrays, far deeper than any document.
    EditableArchive a(sampleArchive());
    const std::uint64_t arrayClass = a.objects.size();
    a.objects.push_back(Value(ns::Dictionary{{"$classname", Value("NSArray")},
                                             {"$classes", Value(ns::Array{Value("NSArray"), Value("NSObject")})}}));
    const std::uint64_t first = a.objects.size();
    // Derived from the limit, so the chain stays five times too deep if kMaxDepth changes.
    const int depth = KeyedUnarchiver::kMaxDepth * 5;
    for (int i = 0; i < depth; ++i) {
        ns::Array next;
        // Entry i sits at uid first + i and holds uid first + i + 1. With a depth of 5 the last
        // entry, first + 4, is an empty array. The chain has an end and no bad reference, so its
        // depth is all there is to object to.
        if (i + 1 < depth)
            next.push_back(PropertyList::uid(first + i + 1));
        a.objects.push_back(
            Value(ns::Dictionary{{"$class", PropertyList::uid(arrayClass)}, {"NS.objects", Value(next)}}));
    }
    ns::Dictionary root = a.object(a.rootUid());
    root["KAExtraKey"] = PropertyList::uid(first);
    a.setObject(a.rootUid(), root);
    return a.bytes();
}

// Each round stores the node built so far in the options of a new one, which travel as an archive
// within the archive. With a limit of 3 the loop runs 5 times and leaves 6 nodes, one inside the
// other.
QByteArray nestedArchivesTooDeep() {
    auto node = std::make_shared<Node>();
    for (int i = 0; i < KeyedUnarchiver::kMaxNestedArchives + 2; ++i) {
        auto outer = std::make_shared<Node>();
        outer->options = Value(node);
        node = outer;
    }
    return KeyedArchiver::archivedDataWithRootObject(Value(node));
}

// The outer archive remains valid and the Data entries in it are cut to 20 bytes. The failure thus
// happens in the inner decoding and has to come out of the outer call with its code.
QByteArray corruptNestedArchive() {
    auto node = std::make_shared<Node>();
    node->options = Value(std::make_shared<Node>());
    EditableArchive a(KeyedArchiver::archivedDataWithRootObject(Value(node)));
    for (Value& o : a.objects) {
        if (o.kind() == ns::ValueKind::Data)
            o = Value(o.toData().left(20));
    }
    return a.bytes();
}

QByteArray malformedColor() {
    auto node = std::make_shared<Node>();
    node->extra = Value(cg::Color::colorWithCalibratedRed(1, 0, 0));
    EditableArchive a(KeyedArchiver::archivedDataWithRootObject(Value(node)));
    // Looks for the entry by its "NSRGB" key, so the test does not depend on where the archiver
    // places the color in the table.
    for (Value& o : a.objects) {
        ns::Dictionary d = o.toDictionary();
        if (d.count("NSRGB")) {
            // Three fields, as expected, but the second is not a finite number. Number parsers
            // commonly accept "nan", so checking that parsing succeeded is not enough.
            d["NSRGB"] = Value(QByteArray("1 nan 0"));
            o = Value(d);
        }
    }
    return a.bytes();
}

QByteArray imageThatIsNotPngOrTiff() {
    EditableArchive a(sampleArchive());
    const std::uint64_t imageClass = a.objects.size();
    a.objects.push_back(Value(ns::Dictionary{{"$classname", Value("NSImage")},
                                             {"$classes", Value(ns::Array{Value("NSImage"), Value("NSObject")})}}));
    const std::uint64_t image = a.objects.size();
    // The object and its class description are well formed; the data opens with the GIF signature,
    // so the refusal has to come from looking at the image bytes.
    a.objects.push_back(Value(ns::Dictionary{{"$class", PropertyList::uid(imageClass)},
                                             {"KVImageData", Value(QByteArray("GIF89a\x01\x00\x01\x00"))}}));
    ns::Dictionary root = a.object(a.rootUid());
    root["KAExtraKey"] = PropertyList::uid(image);
    a.setObject(a.rootUid(), root);
    return a.bytes();
}

// Kept out of the table of cases because only the object call refuses it; the value call returns
// the string.
QByteArray rootIsAString() {
    return KeyedArchiver::archivedDataWithRootObject(Value("just text"));
}

// Damaged structure, colors and images are expected as CorruptArchive, values that do not fit
// their slot as WrongType, and excessive depth as LimitExceeded. The last argument turns each name
// into part of the test's name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileArchive,
    testing::Values(
        HostileCase{"Empty", [] { return QByteArray(); }, KeyedUnarchiver::CorruptArchive},
        HostileCase{"NotAPlist", [] { return QByteArray("{\"json\": true}"); }, KeyedUnarchiver::CorruptArchive},
        HostileCase{"Truncated", truncated, KeyedUnarchiver::CorruptArchive},
        HostileCase{"PlainPropertyList", [] { return PropertyList::write(Value(ns::Array{Value(1)})); },
                    KeyedUnarchiver::CorruptArchive},
        HostileCase{"WrongArchiver", wrongArchiver, KeyedUnarchiver::CorruptArchive},
        HostileCase{"UidOutOfRange", uidOutOfRange, KeyedUnarchiver::CorruptArchive},
        HostileCase{"ClassUidOutOfRange", classUidOutOfRange, KeyedUnarchiver::CorruptArchive},
        HostileCase{"UnregisteredClass", unregisteredClass, KeyedUnarchiver::UnknownClass},
        HostileCase{"ClassesRepeat", classesRepeat, KeyedUnarchiver::CorruptArchive},
        HostileCase{"ClassIsItself", classIsItself, KeyedUnarchiver::CorruptArchive},
        HostileCase{"DictionaryWhereStringExpected", dictionaryWhereStringExpected, KeyedUnarchiver::WrongType},
        HostileCase{"NumberWhereObjectExpected", numberWhereObjectExpected, KeyedUnarchiver::WrongType},
        HostileCase{"StringWhereNumberExpected", stringWhereNumberExpected, KeyedUnarchiver::WrongType},
        HostileCase{"MalformedRect", malformedRect, KeyedUnarchiver::WrongType},
        HostileCase{"WrongClassForProperty", wrongClassForProperty, KeyedUnarchiver::WrongType},
        HostileCase{"ArrayContainingItself", arrayContainingItself, KeyedUnarchiver::CorruptArchive},
        HostileCase{"DeepNesting", deepNesting, KeyedUnarchiver::LimitExceeded},
        HostileCase{"NestedArchivesTooDeep", nestedArchivesTooDeep, KeyedUnarchiver::LimitExceeded},
        HostileCase{"CorruptNestedArchive", corruptNestedArchive, KeyedUnarchiver::CorruptArchive},
        HostileCase{"MalformedColor", malformedColor, KeyedUnarchiver::CorruptArchive},
        HostileCase{"ImageThatIsNotPngOrTiff", imageThatIsNotPngOrTiff, KeyedUnarchiver::CorruptArchive}),
    [](const testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

// The same bytes succeed or fail depending on the call: a string is a legal root value, yet it is
// no object that a pointer could be returned for.
TEST(HostileArchiveTest, RootThatIsNoObjectIsRefusedByTheObjectCall) {
    ns::Error error;
    EXPECT_EQ(KeyedUnarchiver::unarchiveObjectWithData(rootIsAString(), &error), nullptr);
    EXPECT_EQ(error.code, KeyedUnarchiver::WrongType);
    EXPECT_EQ(KeyedUnarchiver::unarchivedValueWithData(rootIsAString()).toString(), "just text");
}

// The control for the cases above: if the unedited sample failed to decode, they could see an
// error without their own edit having caused it.
TEST(HostileArchiveTest, TheSampleItselfDecodes) {
    ns::Error error;
    auto root = std::dynamic_pointer_cast<Node>(KeyedUnarchiver::unarchiveObjectWithData(sampleArchive(), &error));
    ASSERT_TRUE(root) << error.description.toStdString();
    EXPECT_EQ(root->name, "root");
    ASSERT_EQ(root->children.size(), 1u);
    // The decoded parent link must lead to the very object returned as the root, not to a second
    // copy of it.
    EXPECT_EQ(root->children[0]->parent.lock(), root);
}

} // namespace
