// Small crafted inputs that cost a naive reader hours or gigabytes: each is generated here
// (a few bytes to a few MB) and must decode, or be refused with an error, at once.
#include "ArchiveTestClasses.h"
#include "support/HandMadeArchive.h"

#include "platform/cg/AttributedString.h"
#include "platform/ns/DecodeRepairs.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

using archivetest::Node;
using handmade::Archive;
using ns::KeyedUnarchiver;
using ns::PropertyList;
using ns::Value;

namespace {

Value decodeArchive(const QByteArray& data, ns::Error* error) {
    return KeyedUnarchiver::unarchivedValueWithData(data, error);
}

// ---- Nesting hidden from a scan that reads quotes differently from the parser ----

QByteArray nestedXml(const QByteArray& open, int depth) {
    return "<plist>" + open.repeated(depth) + QByteArray("</array>").repeated(depth) + "</plist>";
}

TEST(DecodeCostTest, NestingIsCountedByTheReaderItself) {
    const QByteArray cases[] = {
        nestedXml(R"(<array a="/>">)", 20000),        // a quoted ">" looks self-closing
        nestedXml("<array><?x </array> ?>", 20000),   // closings hidden in instructions
        nestedXml("<array><!-- </array> -->", 20000), // and in comments
        nestedXml(R"(<array><?x a="?>"?>)", 20000),   // a quoted "?>"
    };
    for (const QByteArray& xml : cases) {
        ns::Error error;
        EXPECT_TRUE(PropertyList::read(xml, &error).isNil());
        EXPECT_EQ(error.code, PropertyList::ReadCorrupt);
        ns::Error archiveError;
        EXPECT_TRUE(decodeArchive(xml, &archiveError).isNil());
        EXPECT_EQ(archiveError.domain, KeyedUnarchiver::kErrorDomain);
    }
}

TEST(DecodeCostTest, NestingUpToTheLimitIsRead) {
    ns::Error error;
    Value v = PropertyList::read(nestedXml("<array>", PropertyList::kMaxDepth), &error);
    int depth = 0;
    for (; v.kind() == ns::ValueKind::Array; v = v.toArray().empty() ? Value() : v.toArray()[0])
        ++depth;
    EXPECT_EQ(depth, PropertyList::kMaxDepth) << error.description.toStdString();
    EXPECT_TRUE(PropertyList::read(nestedXml("<array>", PropertyList::kMaxDepth + 1), &error).isNil());
}

// ---- Sets made unique ----

// Two chains of `depth` arrays, each array holding the next one twice, the innermost ones
// holding `x` and `y`.
std::pair<std::uint64_t, std::uint64_t> chains(Archive& a, int depth, int x, int y) {
    std::uint64_t cx = a.collection("NSArray", {a.number(x)});
    std::uint64_t cy = a.collection("NSArray", {a.number(y)});
    for (int i = 0; i < depth; ++i) {
        cx = a.collection("NSArray", {cx, cx});
        cy = a.collection("NSArray", {cy, cy});
    }
    return {cx, cy};
}

TEST(DecodeCostTest, SetsOfEqualSharedChainsAreMadeUniqueAtOnce) {
    for (const char* cls : {"NSSet", "NSOrderedSet", "NSMutableSet"}) {
        Archive a;
        auto [x, y] = chains(a, 40, 7, 7);
        const QByteArray bytes = a.bytes(a.collection(cls, {x, y}));
        EXPECT_LT(bytes.size(), 4096);
        ns::Error error;
        const Value set = decodeArchive(bytes, &error);
        ASSERT_EQ(set.toArray().size(), 1u) << cls << ": " << error.description.toStdString();
    }
}

TEST(DecodeCostTest, ChainsThatDifferAtTheEndStayApart) {
    Archive a;
    auto [x, y] = chains(a, 40, 7, 8);
    ns::Error error;
    const Value set = decodeArchive(a.bytes(a.collection("NSSet", {x, y})), &error);
    EXPECT_EQ(set.toArray().size(), 2u) << error.description.toStdString();
}

TEST(DecodeCostTest, LargeSetsOfDistinctValues) {
    Archive a;
    std::vector<std::uint64_t> numbers;
    for (int i = 0; i < 60000; ++i)
        numbers.push_back(a.number(i));
    numbers.push_back(numbers[17]);
    numbers.push_back(a.add(a.real(17.0))); // equal to 17 as a number
    ns::Error error;
    const Value set = decodeArchive(a.bytes(a.collection("NSSet", numbers)), &error);
    EXPECT_EQ(set.toArray().size(), 60000u) << error.description.toStdString();
}

// ---- Shared references ----

// `objects` nodes whose "extra" all refer to one array of `elements` numbers.
QByteArray nodesSharingAnArray(int objects, int elements) {
    Archive a;
    const std::uint64_t array =
        a.collection("NSArray", std::vector<std::uint64_t>(std::size_t(elements), a.number(1)));
    std::vector<std::uint64_t> nodes;
    for (int i = 0; i < objects; ++i)
        nodes.push_back(a.object("KATestNode", {{"KAExtraKey", a.uid(array)}}));
    return a.bytes(a.collection("NSArray", nodes));
}

// (Keyframe animations' values: see the live-layer tests.)
void expectOneSharedArray(int objects) {
    const QByteArray bytes = nodesSharingAnArray(objects, 20000);
    ns::Error error;
    const Value root = decodeArchive(bytes, &error);
    ASSERT_EQ(root.toArray().size(), std::size_t(objects)) << error.description.toStdString();
    const void* shared = root.toArray()[0].toObjectOf<Node>()->extra.identity();
    ASSERT_TRUE(shared);
    for (const Value& node : root.toArray())
        ASSERT_EQ(node.toObjectOf<Node>()->extra.identity(), shared);
    EXPECT_EQ(root.toArray().back().toObjectOf<Node>()->extra.toArray().size(), 20000u);
}

TEST(DecodeCostTest, ObjectsSharingOneArrayShareItWhenDecoded) {
    expectOneSharedArray(2000);
}

TEST(DecodeCostTest, CopiesOfASharedArrayIntoTypedStorageAreChargedToTheBudget) {
    // Every node's children are the same 2,000 nodes: four million copied references.
    Archive a;
    std::vector<std::uint64_t> children;
    for (int i = 0; i < 2000; ++i)
        children.push_back(a.object("KATestNode", {}));
    const Archive::Ref list = a.uid(a.collection("NSArray", children));
    std::vector<std::uint64_t> parents;
    for (int i = 0; i < 2000; ++i)
        parents.push_back(a.object("KATestNode", {{"KAChildrenKey", list}}));
    ns::Error error;
    EXPECT_TRUE(decodeArchive(a.bytes(a.collection("NSArray", parents)), &error).isNil());
    EXPECT_EQ(error.code, KeyedUnarchiver::LimitExceeded) << error.description.toStdString();
}

TEST(DecodeCostTest, CodersReadingASharedListAgainAreChargedEachTime) {
    const auto readers = [](int objects) {
        Archive a;
        const Archive::Ref list = a.uid(a.collection("NSArray", std::vector<std::uint64_t>(20000, a.number(1))));
        std::vector<std::uint64_t> uids;
        for (int i = 0; i < objects; ++i)
            uids.push_back(a.object("KATestListReader", {{"KAListKey", list}}));
        return a.bytes(a.collection("NSArray", uids));
    };
    ns::Error error;
    const Value few = decodeArchive(readers(10), &error);
    ASSERT_EQ(few.toArray().size(), 10u) << error.description.toStdString();
    EXPECT_EQ(few.toArray()[9].toObjectOf<archivetest::ListReader>()->count, 20000u);
    // 2,000 of them would go through forty million elements.
    EXPECT_TRUE(decodeArchive(readers(2000), &error).isNil());
    EXPECT_EQ(error.code, KeyedUnarchiver::LimitExceeded);
}

TEST(DecodeCostTest, RunsSharingOneAttributeDictionaryShareItWhenDecoded) {
    Archive a;
    std::vector<std::uint64_t> keys, values;
    for (int i = 0; i < 5000; ++i) {
        keys.push_back(a.string(QStringLiteral("KVExtra%1").arg(i)));
        values.push_back(a.number(i));
    }
    const std::uint64_t big =
        a.object("NSDictionary", {{"NS.keys", a.refs(keys)}, {"NS.objects", a.refs(values)}});
    const std::uint64_t small =
        a.object("NSDictionary", {{"NS.keys", a.refs({keys[0]})}, {"NS.objects", a.refs({values[1]})}});
    // 2,000 runs of one character, alternating between the two dictionaries.
    std::vector<std::uint64_t> lengths, attributes;
    for (int i = 0; i < 2000; ++i) {
        lengths.push_back(a.number(1));
        attributes.push_back(i % 2 ? small : big);
    }
    const std::uint64_t text = a.object("NSAttributedString", {{"NSString", a.text(QString(2000, u'x'))},
                                                               {"KVRunLengths", a.refs(lengths)},
                                                               {"NSAttributes", a.refs(attributes)}});
    const QByteArray bytes = a.bytes(text);
    ns::Error error;
    const auto decoded = decodeArchive(bytes, &error).toAttributedString();
    ASSERT_TRUE(decoded) << error.description.toStdString();
    const auto& runs = decoded->runs();
    ASSERT_EQ(runs.size(), 2000u);
    EXPECT_EQ(runs[0].attributes.size(), 5000u);
    EXPECT_EQ(runs[0].attributes.identity(), runs[1998].attributes.identity());
    EXPECT_EQ(runs[1].attributes.identity(), runs[1999].attributes.identity());

    // Written again, the dictionaries are written once each.
    const QByteArray again = ns::KeyedArchiver::archivedDataWithRootObject(Value(decoded));
    EXPECT_LT(again.size(), 2 * bytes.size());
}

// ---- Index sets ----

TEST(DecodeCostTest, IndexSetsOfManyRangesAreBuiltInOneSort) {
    Archive a;
    QByteArray data;
    auto varint = [&data](std::uint64_t v) {
        do {
            data.append(char((v & 0x7f) | (v > 0x7f ? 0x80 : 0)));
            v >>= 7;
        } while (v);
    };
    const int ranges = 60000;
    for (int i = ranges; i > 0; --i) { // backwards: each range goes in front
        varint(std::uint64_t(i) * 3);
        varint(1);
    }
    const std::uint64_t set =
        a.object("NSIndexSet", {{"NSRangeCount", a.integer(ranges)}, {"NSRangeData", a.data(data)}});
    ns::Error error;
    const Value v = decodeArchive(a.bytes(set), &error);
    ASSERT_EQ(v.kind(), ns::ValueKind::IndexSet) << error.description.toStdString();
    EXPECT_EQ(v.toIndexSet().count(), std::size_t(ranges));
    EXPECT_EQ(v.toIndexSet().firstIndex(), 3u);
}

// ---- Writing what was read ----

// A binary list of `depth` arrays, each holding the next one twice (2^depth values).
QByteArray sharedChainPlist(int depth) {
    Value v(ns::Array{Value(1)});
    for (int i = 0; i < depth; ++i)
        v = Value(ns::Array{v, v});
    return PropertyList::write(v);
}

TEST(DecodeCostTest, WritingWhatWasReadKeepsItsSharing) {
    const QByteArray bytes = sharedChainPlist(40);
    EXPECT_LT(bytes.size(), 600);
    ns::Error error;
    const Value read = PropertyList::read(bytes, &error);
    ASSERT_FALSE(read.isNil()) << error.description.toStdString();
    const QByteArray again = PropertyList::write(read, ns::PropertyListFormat::Binary, &error);
    EXPECT_LE(again.size(), bytes.size());
    EXPECT_TRUE(PropertyList::read(again).isEqual(read));

    // XML has no references: it refuses to write them out 2^40 times.
    EXPECT_TRUE(PropertyList::write(read, ns::PropertyListFormat::Xml, &error).isEmpty());
    EXPECT_EQ(error.code, PropertyList::WriteInvalid);
    // A little sharing is written out in full.
    const Value few = Value(ns::Array{Value(ns::Array{Value(1), Value(2)}), Value(ns::Array{Value(3)})});
    const Value twice = Value(ns::Array{few, few});
    const QByteArray xml = PropertyList::write(twice, ns::PropertyListFormat::Xml, &error);
    EXPECT_TRUE(PropertyList::read(xml).isEqual(twice)) << error.description.toStdString();
}

TEST(DecodeCostTest, ArchivingWhatWasDecodedKeepsItsSharing) {
    const QByteArray bytes = nodesSharingAnArray(500, 20000);
    const Value root = decodeArchive(bytes, nullptr);
    const QByteArray again = ns::KeyedArchiver::archivedDataWithRootObject(root);
    // Written once per node, the array would take more than 20 MB.
    EXPECT_LT(again.size(), 1'000'000);
    const Value back = decodeArchive(again, nullptr);
    ASSERT_EQ(back.toArray().size(), 500u);
    EXPECT_EQ(back.toArray()[0].toObjectOf<Node>()->extra.identity(),
              back.toArray()[499].toObjectOf<Node>()->extra.identity());
}

// ---- XML archives ----

TEST(DecodeCostTest, XmlArchivesAreConvertedInOnePass) {
    Archive a;
    std::vector<std::uint64_t> nodes;
    for (int i = 0; i < 500; ++i)
        nodes.push_back(a.object("KATestNode", {{"KANameKey", a.text(QStringLiteral("n%1").arg(i))},
                                                {"KACountKey", a.integer(i)}}));
    ns::Error error;
    const Value root = decodeArchive(a.bytes(a.collection("NSArray", nodes), ns::PropertyListFormat::Xml), &error);
    ASSERT_EQ(root.toArray().size(), 500u) << error.description.toStdString();
    EXPECT_EQ(root.toArray()[499].toObjectOf<Node>()->name, "n499");
    EXPECT_EQ(root.toArray()[499].toObjectOf<Node>()->count, 499);
}

// ---- Strings inline ----

TEST(DecodeCostTest, StringsAreReadInlineAndByReference) {
    Archive a;
    const std::uint64_t inlineText = a.object("NSMutableString", {{"NS.string", a.text("inline")}});
    const std::uint64_t referenced =
        a.object("NSMutableString", {{"NS.string", a.uid(a.string("referenced"))}});
    const std::uint64_t node = a.object("KATestNode", {{"KANameKey", a.text("inline name")}});
    ns::Error error;
    const Value root = decodeArchive(a.bytes(a.collection("NSArray", {inlineText, referenced, node})), &error);
    ASSERT_EQ(root.toArray().size(), 3u) << error.description.toStdString();
    EXPECT_EQ(root.toArray()[0].toString(), "inline");
    EXPECT_EQ(root.toArray()[1].toString(), "referenced");
    EXPECT_EQ(root.toArray()[2].toObjectOf<Node>()->name, "inline name");
}

TEST(DecodeCostTest, AnInlineStringIsNoNumber) {
    Archive a;
    const std::uint64_t node = a.object("KATestNode", {{"KAOpacityKey", a.text("opaque")}});
    ns::Error error;
    EXPECT_TRUE(decodeArchive(a.bytes(node), &error).isNil());
    EXPECT_EQ(error.code, KeyedUnarchiver::WrongType);
}

} // namespace

namespace {

// `count` nodes whose options are the same list of plain values (each node archives it as a
// nested archive of its own; the writer stores the equal bytes once).
QByteArray nodesWithEqualOptions(int count, const Value& options) {
    ns::Array nodes;
    for (int i = 0; i < count; ++i) {
        auto node = std::make_shared<Node>();
        node->options = options;
        nodes.emplace_back(node);
    }
    return ns::KeyedArchiver::archivedDataWithRootObject(Value(nodes));
}

} // namespace

// A small nested archive repeated in many objects reads in each as it reads alone: an equal
// value with storage of its own, and a repair noted each time it is read. (What its reading
// charges is charged each time: DecodeBudgetTest.AJournalsChargesMadeAgainSpendTheSame.)
TEST(DecodeCostTest, ARepeatedNestedArchiveReadsInEachObjectAsItReadsAlone) {
    const Value list(ns::Array{Value(0.5), Value(1), Value(true), Value(QStringLiteral("x")), Value::null()});
    ns::Error error;
    const Value nodes = decodeArchive(nodesWithEqualOptions(100, list), &error);
    ASSERT_EQ(nodes.toArray().size(), 100u) << error.description.toStdString();
    std::set<const void*> storage;
    for (const Value& v : nodes.toArray()) {
        const Value& options = v.toObjectOf<Node>()->options;
        EXPECT_EQ(options, list);
        EXPECT_FALSE(options.isStorageShared());
        storage.insert(options.identity());
    }
    EXPECT_EQ(storage.size(), 100u);

    // A point that is not finite is mended (to the default) and noted by each reading.
    const Value points(ns::Array{Value(cg::Point{std::nan(""), 1}), Value(cg::Point{2, 3})});
    ns::DecodeRepairs repairs;
    const Value mended = decodeArchive(nodesWithEqualOptions(3, points), &error);
    ASSERT_EQ(mended.toArray().size(), 3u) << error.description.toStdString();
    ASSERT_EQ(repairs.entries().size(), 1u);
    EXPECT_EQ(repairs.entries().front().what, ns::DecodeRepairs::nonFiniteNumber());
    EXPECT_EQ(repairs.entries().front().count, 3u);
    EXPECT_EQ(mended.toArray()[2].toObjectOf<Node>()->options.toArray()[1].toPoint(), (cg::Point{2, 3}));
}
