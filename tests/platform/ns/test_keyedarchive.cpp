/*
 * Archives values and model objects, reads them back, and checks both what returns and the bytes
 * in between. Simple cases go through roundTrip or roundTripNode; others open the archive as a
 * property list to look at its layout, or write that list out again to get the same objects with
 * their keys in another order. Some tests rely on running several archives on one thread, since
 * archivers and unarchivers are reused there. The last ones drive an archiver or a read in steps
 * and compare the result with the one made at one go.
 */
#include "ArchiveTestClasses.h"

#include "platform/cg/AttributedString.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Font.h"
#include "platform/cg/Gradient.h"
#include "platform/cg/Image.h"
#include "platform/cg/Shadow.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

using archivetest::Nester;
using archivetest::Node;
using ns::KeyedArchiver;
using ns::KeyedUnarchiver;
using ns::Value;

namespace {

// One error object serves both halves, so an error left by the writing also shows in the check
// after the reading. The checks do not end the test: the caller gets whatever came back and
// compares it itself. A nil value must still give a non-empty archive, so nil can be passed
// through here as well.
Value roundTrip(const Value& v) {
    ns::Error error;
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(v, &error);
    EXPECT_FALSE(data.isEmpty()) << error.description.toStdString();
    const Value back = KeyedUnarchiver::unarchivedValueWithData(data, &error);
    EXPECT_FALSE(error.isSet()) << error.description.toStdString();
    return back;
}

// Copies by archiving and unarchiving in one call. A failed copy is recorded here and returned as
// null, without ending the calling test.
std::shared_ptr<Node> roundTripNode(const std::shared_ptr<Node>& node) {
    ns::Error error;
    auto back = KeyedArchiver::copyThroughArchive(node, &error);
    EXPECT_TRUE(back) << error.description.toStdString();
    return back;
}

// Gives a path with rounded corners, a second subpath started by moveToPoint, and line settings of
// its own. The fractions used, such as 110.5, -3.25 and 2.5, are exact in binary, so a comparison
// after the round trip does not hang on rounding.
cg::BezierPath samplePath() {
    cg::BezierPath p = cg::BezierPath::bezierPathWithRoundedRect({{1, 2}, {30, 40}}, 4, 5);
    p.moveToPoint({100, 100});
    p.lineToPoint({110.5, -3.25});
    p.setLineWidth(2.5);
    p.setLineCapStyle(cg::LineCapStyle::Round);
    p.setLineJoinStyle(cg::LineJoinStyle::Bevel);
    p.setWindingRule(cg::WindingRule::EvenOdd);
    p.setMiterLimit(4);
    const double dash[] = {3, 1.5};
    p.setLineDash(dash, 2, 0.5);
    return p;
}

// One row of the table below. The name becomes the suffix of the test's name, so it must be unique
// in the table and made of letters and digits only, as GoogleTest requires.
struct ValueCase {
    const char* name;
    Value value;
};

class ValueClassRoundTrip : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueClassRoundTrip, ComesBackEqualAndOfTheSameKind) {
    const Value& original = GetParam().value;
    const Value back = roundTrip(original);
    // The kind is checked apart from equality because numbers of different kinds can be equal, as
    // 17 and 17.0 are in a set; equality alone would let an integer come back as a double.
    EXPECT_EQ(back.kind(), original.kind()) << ns::kindName(back.kind());
    EXPECT_TRUE(back.isEqual(original)) << back.description().toStdString() << " vs "
                                        << original.description().toStdString();
}

// These values are built during static initialisation, before main runs, so only kinds that need
// nothing set up beforehand belong here. The data case passes its length of 3 because its first
// byte is zero and would otherwise end the string at once. Numbers such as 0.1, 1.0 / 3 and -2e300
// have no exact short form, so they show digits lost on the way, above all in geometry, which is
// archived as text.
INSTANTIATE_TEST_SUITE_P(
    Table, ValueClassRoundTrip,
    testing::Values(
        ValueCase{"String", Value(QStringLiteral("Ärger & \"Zitat\" 図"))}, ValueCase{"EmptyString", Value(QString())},
        ValueCase{"Integer", Value(-1234567890123LL)}, ValueCase{"IntegerMax", Value(std::numeric_limits<long long>::max())},
        ValueCase{"Bool", Value(true)}, ValueCase{"Double", Value(0.1)},
        ValueCase{"Data", Value(QByteArray("\x00\xff\x10", 3))}, ValueCase{"Date", Value(ns::Date{-12345.25})},
        ValueCase{"Null", Value::null()}, ValueCase{"Point", Value(cg::Point{0.1, -2e300})},
        ValueCase{"Size", Value(cg::Size{320, 480.125})}, ValueCase{"Rect", Value(cg::Rect{{-1, 2}, {3.5, 1e-9}})},
        ValueCase{"Range", Value(cg::Range{5, 12})},
        ValueCase{"AffineTransform", Value(cg::AffineTransform{1, 0.5, -0.5, 2, 10, -20})},
        ValueCase{"Transform3D", Value(cg::Transform3D{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -1.0 / 500})},
        ValueCase{"CalibratedRGB", Value(cg::Color::colorWithCalibratedRed(0.1, 0.2, 0.3, 0.4))},
        ValueCase{"DeviceRGB", Value(cg::Color::colorWithDeviceRed(1, 0.5, 0))},
        ValueCase{"SRGB", Value(cg::Color::colorWithSRGBRed(0.25, 0.5, 0.75, 1.0 / 3))},
        ValueCase{"CalibratedWhite", Value(cg::Color::colorWithCalibratedWhite(2.0 / 3, 0.5))},
        ValueCase{"DeviceWhite", Value(cg::Color::colorWithDeviceWhite(0))},
        ValueCase{"IndexPathEmpty", Value(ns::IndexPath())}, ValueCase{"IndexPathOne", Value(ns::IndexPath(7))},
        ValueCase{"IndexPathMany", Value(ns::IndexPath{0, 300, 70000, 2})}, ValueCase{"IndexSetEmpty", Value(ns::IndexSet())},
        ValueCase{"IndexSetOneRange", Value(ns::IndexSet{3, 4, 5})},
        ValueCase{"IndexSetRanges", Value(ns::IndexSet{0, 2, 3, 1000, 1001, 99999})},
        ValueCase{"Array", Value(ns::Array{Value(1), Value("two"), Value::null(), Value(cg::Point{1, 2})})},
        ValueCase{"NestedArrays", Value(ns::Array{Value(ns::Array{Value(ns::Array{})}), Value(ns::Array{Value(3.5)})})},
        ValueCase{"Dictionary", Value(ns::Dictionary{{"a", Value(1)}, {"b", Value(ns::Dictionary{{"c", Value("d")}})}})},
        ValueCase{"OrderedSet", Value::orderedSet({Value(3), Value(1), Value(2)})},
        ValueCase{"Set", Value::set({Value("x"), Value("y")})}),
    [](const testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

TEST(KeyedArchiveTest, BezierPathRoundTripsWithItsSettings) {
    // Built here rather than in the table above: path defaults are not ready during static
    // initialisation.
    const cg::BezierPath path = samplePath();
    const Value back = roundTrip(Value(std::make_shared<cg::BezierPath>(path)));
    ASSERT_TRUE(back.toPath());
    EXPECT_TRUE(*back.toPath() == path);
    EXPECT_EQ(back.toPath()->elementCount(), path.elementCount());
    EXPECT_EQ(back.toPath()->lineDash(), path.lineDash());
}

TEST(KeyedArchiveTest, DrawingObjectsRoundTrip) {
    // Built here: the drawing classes are not ready during static initialisation.
    cg::AttributedString text(QStringLiteral("Hello, world"));
    // Ranges are a location and a length, and they overlap on purpose. Together with the ones
    // below, this range cuts the 12 characters at 1, 2, 3, 5, 7 and 8, which makes seven runs with
    // different attributes: character 1 alone has the kerning, and character 7 is the one place
    // where colour and shadow meet.
    text.addAttribute(cg::attr::kFont, *cg::Font::fontWithName(QStringLiteral("Helvetica-Bold"), 18), {0, 5});
    text.addAttribute(cg::attr::kForegroundColor, cg::Color::colorWithSRGBRed(1, 0.5, 0.25), {2, 6});
    cg::ParagraphStyle paragraph;
    paragraph.alignment = cg::TextAlignment::Center;
    paragraph.lineSpacing = 3.5;
    paragraph.paragraphSpacingBefore = 2;
    text.addAttribute(cg::attr::kParagraphStyle, paragraph, {0, 12});
    text.addAttribute(cg::attr::kShadow, cg::Shadow({1, -2}, 3, cg::Color::colorWithCalibratedWhite(0, 0.5)), {7, 5});
    text.addAttribute(cg::attr::kKern, 1.25, {1, 1});
    text.addAttribute(cg::attr::kWritingDirection, std::vector<std::int64_t>{1}, {0, 3});

    const Value cases[] = {
        Value(std::make_shared<cg::Gradient>(
            std::vector<cg::Color>{cg::Color::colorWithCalibratedRed(1, 0, 0), cg::Color::colorWithCalibratedRed(0, 0, 1, 0.5)},
            std::vector<double>{0, 0.75})),
        Value(std::make_shared<cg::Shadow>(cg::Size{2, -3}, 4.5, cg::Color::colorWithDeviceRed(0.1, 0.2, 0.3, 0.4))),
        Value(std::make_shared<cg::Font>(*cg::Font::fontWithName(QStringLiteral("GillSans"), 13.5))),
        Value(std::make_shared<cg::Font>(cg::Font::systemFontOfSize(11, cg::FontWeight::Semibold))),
        Value(std::make_shared<cg::AttributedString>(text)),
    };
    for (const Value& original : cases) {
        const Value back = roundTrip(original);
        EXPECT_EQ(back.kind(), original.kind()) << ns::kindName(original.kind());
        // Boxed fonts and attributed strings compare by identity; compare their contents.
        const bool equal = original.kind() == ns::ValueKind::Font
                               ? back.toFont() && *back.toFont() == *original.toFont()
                           : original.kind() == ns::ValueKind::AttributedString
                               ? back.toAttributedString() && *back.toAttributedString() == *original.toAttributedString()
                               : back.isEqual(original);
        EXPECT_TRUE(equal) << ns::kindName(original.kind());
    }
}

TEST(KeyedArchiveTest, ImagesTravelAsPngData) {
    // The image has 4 by 3 pixels but a size of 8 by 6, so the size has to be kept on its own and
    // cannot be taken from the pixel count. One pixel is half transparent to check that alpha
    // survives next to the opaque ones.
    QImage pixels(4, 3, QImage::Format_ARGB32);
    pixels.fill(QColor(10, 20, 30, 255));
    pixels.setPixelColor(1, 2, QColor(200, 100, 50, 128));
    auto image = std::make_shared<cg::Image>(pixels, cg::Size{8, 6});
    const Value back = roundTrip(Value(image));
    ASSERT_TRUE(back.toImage());
    EXPECT_EQ(back.toImage()->size(), (cg::Size{8, 6}));
    // The decoder may choose another pixel format, so the picture is brought back to the one it
    // was made in before colours are compared. PNG loses nothing, which is why exact colours can
    // be expected.
    const QImage decoded = back.toImage()->cgImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(decoded.size(), pixels.size());
    EXPECT_EQ(decoded.pixelColor(0, 0), QColor(10, 20, 30, 255));
    EXPECT_EQ(decoded.pixelColor(1, 2), QColor(200, 100, 50, 128));
}

TEST(KeyedArchiveTest, FloatsComeBackNarrowed) {
    const Value back = roundTrip(Value(1.1f));
    // 1.1f widened to double is about 1.1000000238 and not 1.1. The value expected is the float's
    // own, neither rounded again nor replaced by the nearest double to 1.1.
    EXPECT_EQ(back.toDouble(), double(1.1f));

    auto node = std::make_shared<Node>();
    node->opacity = 1.1f;
    auto copy = roundTripNode(node);
    EXPECT_EQ(copy->opacity, 1.1f);
    EXPECT_EQ(double(copy->opacity), double(float(1.1)));
}

TEST(KeyedArchiveTest, EveryCoderTypeOfAModelObjectRoundTrips) {
    auto node = std::make_shared<Node>();
    node->name = QStringLiteral("Layer \"1\"");
    node->opacity = 0.3f;
    // -(2^40) does not fit in 32 bits, and the -70000 below does not fit in 16, so a coder that
    // used too narrow a type would change them. Both are negative to check the sign as well.
    node->count = -(1LL << 40);
    node->small = -70000;
    node->visible = false;
    node->scale = 0.1;
    node->position = {12.5, -3};
    node->size = {100, 0.2};
    node->frame = {{-1, -2}, {30, 40.75}};
    node->extra = Value(ns::Array{Value(cg::Point{1, 2}), Value(cg::Color::colorWithCalibratedRed(1, 0, 0))});
    node->legacy = QStringLiteral("kept");

    auto copy = roundTripNode(node);
    ASSERT_TRUE(copy);
    // This compares the pointers: the copy has to be a new object, or the field checks below would
    // compare the node with itself.
    EXPECT_NE(copy, node);
    EXPECT_EQ(copy->name, node->name);
    EXPECT_EQ(copy->opacity, 0.3f);
    EXPECT_EQ(copy->count, node->count);
    EXPECT_EQ(copy->small, node->small);
    EXPECT_EQ(copy->visible, false);
    EXPECT_EQ(copy->scale, 0.1);
    EXPECT_EQ(copy->position, node->position);
    EXPECT_EQ(copy->size, node->size);
    EXPECT_EQ(copy->frame, node->frame);
    EXPECT_TRUE(copy->extra.isEqual(node->extra));
    EXPECT_EQ(copy->legacy, "kept");
}

TEST(KeyedArchiveTest, LayoutIsThePublicKeyedArchive) {
    auto node = std::make_shared<Node>();
    node->name = QStringLiteral("n");
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(Value(node));
    ASSERT_TRUE(data.startsWith("bplist00"));
    const Value plist = ns::PropertyList::read(data);
    // This is a reference into plist, as are the ones taken from it below, so plist has to stay
    // alive and unchanged while they are used.
    const ns::Dictionary& top = plist.toDictionary();
    EXPECT_EQ(top.at("$archiver").toString(), "NSKeyedArchiver");
    EXPECT_EQ(top.at("$version").toInteger(), 100000);
    const ns::Array& objects = top.at("$objects").toArray();
    // Entry 0 is the placeholder that references to nil point at, so real objects start at index
    // 1.
    EXPECT_EQ(objects.at(0).toString(), "$null");
    // A uid is an index into $objects. The way to an object runs from $top through the uid under
    // "root" to its dictionary of fields, and from there through the uid under $class to the
    // description of its class.
    const auto rootUid = ns::PropertyList::uidValue(top.at("$top").toDictionary().at("root"));
    ASSERT_TRUE(rootUid);
    const ns::Dictionary& root = objects.at(*rootUid).toDictionary();
    const auto classUid = ns::PropertyList::uidValue(root.at("$class"));
    ASSERT_TRUE(classUid);
    const ns::Dictionary& cls = objects.at(*classUid).toDictionary();
    EXPECT_EQ(cls.at("$classname").toString(), "KATestNode");
    // The list starts with the class itself and goes on to its ancestors.
    EXPECT_TRUE(cls.at("$classes").isEqual(Value(ns::Array{Value("KATestNode"), Value("NSObject")})));
    // Scalars sit inline; strings are objects of their own; geometry is text.
    EXPECT_EQ(root.at("KAOpacityKey").kind(), ns::ValueKind::Double);
    EXPECT_EQ(root.at("KAVisibleKey").kind(), ns::ValueKind::Bool);
    EXPECT_EQ(root.at("KAFrameKey").toString(), "{{0, 0}, {0, 0}}");
    // The name is not in the node's dictionary: the field holds a uid, which has to be followed
    // into $objects to reach the text.
    EXPECT_EQ(objects.at(*ns::PropertyList::uidValue(root.at("KANameKey"))).toString(), "n");
}

TEST(KeyedArchiveTest, ArchivesReadThroughLibplistAndAsXml) {
    // libplist, a reader and writer of its own, reads our binary archive; its XML form of
    // the archive reads back as the same object.
    auto node = std::make_shared<Node>();
    node->name = QStringLiteral("Ünïcode name");
    node->count = -3;
    node->extra = Value(ns::Array{Value(cg::Point{1, 2}), Value(2.5), Value(true)});
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(Value(node));
    plist_t tree = nullptr;
    // libplist allocates the tree and, below, the XML text; the test owns both and frees each with
    // the library's own call.
    plist_from_bin(data.constData(), uint32_t(data.size()), &tree);
    ASSERT_TRUE(tree);
    char* text = nullptr;
    uint32_t length = 0;
    plist_to_xml(tree, &text, &length);
    // QByteArray copies the given number of bytes, so the text and the tree can be freed right
    // after this line.
    const QByteArray xml(text, qsizetype(length));
    plist_to_xml_free(text);
    plist_free(tree);
    ns::Error error;
    auto copy = std::dynamic_pointer_cast<Node>(KeyedUnarchiver::unarchiveObjectWithData(xml, &error));
    ASSERT_TRUE(copy) << error.description.toStdString();
    EXPECT_EQ(copy->name, node->name);
    EXPECT_EQ(copy->count, -3);
    EXPECT_TRUE(copy->extra.isEqual(node->extra));
}

TEST(KeyedArchiveTest, ValueBoxesAndColoursUseThePublicFields) {
    const Value plist = ns::PropertyList::read(KeyedArchiver::archivedDataWithRootObject(
        Value(ns::Array{Value(cg::Point{1.5, 2}), Value(cg::Color::colorWithCalibratedRed(1, 0.5, 0))})));
    const ns::Array& objects = plist.toDictionary().at("$objects").toArray();
    const ns::Dictionary* box = nullptr;
    const ns::Dictionary* color = nullptr;
    // The two dictionaries are found by a field only they have, so the test does not depend on
    // where the archiver places objects. Entries of other kinds, such as the "$null" string, are
    // expected to have neither field.
    for (const Value& o : objects) {
        const ns::Dictionary& d = o.toDictionary();
        if (d.count("NS.special"))
            box = &d;
        if (d.count("NSRGB"))
            color = &d;
    }
    // Stops the test if either one was not found, since both pointers are followed below.
    ASSERT_TRUE(box && color);
    EXPECT_EQ(box->at("NS.special").toInteger(), 1);
    EXPECT_EQ(objects.at(*ns::PropertyList::uidValue(box->at("NS.pointval"))).toString(), "{1.5, 2}");
    EXPECT_EQ(color->at("NSColorSpace").toInteger(), 1);
    // The components are text with a closing zero byte that counts as data: "1 0.5 0" has 7
    // characters, which makes 8 bytes. The length is given because the zero would otherwise be
    // left out.
    EXPECT_EQ(color->at("NSRGB").toData(), QByteArray("1 0.5 0\0", 8));
}

TEST(KeyedArchiveTest, SharedObjectsAreWrittenOnceAndDecodedOnce) {
    auto root = std::make_shared<Node>();
    auto shared = std::make_shared<Node>();
    shared->name = QStringLiteral("shared");
    auto a = std::make_shared<Node>();
    auto b = std::make_shared<Node>();
    // The shared node is reached in two ways, as the peer of two children and as an element of the
    // root's list, so one table of known objects has to serve both fields and list elements.
    a->peer = shared;
    b->peer = shared;
    root->addChild(a);
    root->addChild(b);
    root->extra = Value(ns::Array{Value(shared), Value(shared)});

    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(Value(root));
    // The name occurs once in the bytes only if the node holding it was written once; four
    // references lead to it.
    EXPECT_EQ(data.count("shared"), 1);
    auto copy = std::dynamic_pointer_cast<Node>(KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->children.size(), 2u);
    // These checks compare pointers, not contents: four equal copies of the node would not pass.
    EXPECT_EQ(copy->children[0]->peer, copy->children[1]->peer);
    EXPECT_EQ(copy->children[0]->peer->name, "shared");
    EXPECT_EQ(copy->extra.toArray().at(0).toObject(), copy->children[0]->peer);
    EXPECT_EQ(copy->extra.toArray().at(1).toObject(), copy->children[0]->peer);
}

// Containers whose storage several values share, however they are reached (as elements, as
// dictionary values, as model properties), are written once: written out in full, a chain of
// 40 arrays each holding the next one twice would be 2^40 entries.
TEST(KeyedArchiveTest, ContainersSharedInMemoryAreWrittenOnce) {
    Value level(ns::Array{Value(QStringLiteral("leaf")), Value(7)});
    // Odd steps wrap the level in an array and even steps in a dictionary, so both kinds of
    // container are shared. Each step adds one container that holds the level before it twice, and
    // the last one, step 39, is an array.
    for (int i = 0; i < 40; ++i)
        level = i % 2 ? Value(ns::Array{level, level}) : Value(ns::Dictionary{{"a", level}, {"b", level}});
    auto a = std::make_shared<Node>();
    auto b = std::make_shared<Node>();
    a->extra = level;
    b->extra = level;
    auto root = std::make_shared<Node>();
    root->addChild(a);
    root->addChild(b);

    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(Value(root));
    ASSERT_FALSE(data.isEmpty());
    EXPECT_LT(data.size(), 10'000);
    EXPECT_EQ(data.count("leaf"), 1);
    auto copy = std::dynamic_pointer_cast<Node>(KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->children.size(), 2u);
    Value walk = copy->children[0]->extra;
    // The two nodes were given the same chain, and identity tells that they still share its
    // storage after decoding.
    EXPECT_EQ(walk.identity(), copy->children[1]->extra.identity());
    // Walks from the outermost level inwards, so i counts down and its parity tells which kind to
    // expect. Comparing identities lets the walk follow one of the two entries at each level: 40
    // steps, where a full comparison of contents could visit 2^40 values.
    for (int i = 39; i >= 0; --i) {
        const bool array = i % 2;
        ASSERT_EQ(walk.kind(), array ? ns::ValueKind::Array : ns::ValueKind::Dictionary) << "level " << i;
        const Value first = array ? walk.toArray().at(0) : walk.toDictionary().at("a");
        const Value second = array ? walk.toArray().at(1) : walk.toDictionary().at("b");
        ASSERT_EQ(first.identity(), second.identity()) << "level " << i;
        walk = first;
    }
    ASSERT_EQ(walk.toArray().size(), 2u);
    EXPECT_EQ(walk.toArray()[0].toString(), "leaf");
    EXPECT_EQ(walk.toArray()[1].toInteger(), 7);
}

TEST(KeyedArchiveTest, CyclesThroughBackReferencesSurvive) {
    auto root = std::make_shared<Node>();
    auto child = std::make_shared<Node>();
    auto grandchild = std::make_shared<Node>();
    root->addChild(child);
    child->addChild(grandchild);
    // The root leads to the grandchild through children, and the grandchild leads back to the root
    // through this field, so neither can be complete before the other is met.
    grandchild->extra = Value(root);  // strong reference back to the root, decoded as the same object
    auto copy = roundTripNode(root);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->children.size(), 1u);
    auto c = copy->children[0];
    // The parent is a weak reference, hence lock(). It must point at the copied tree and not at
    // the original, which is still alive here.
    EXPECT_EQ(c->parent.lock(), copy);
    ASSERT_EQ(c->children.size(), 1u);
    EXPECT_EQ(c->children[0]->parent.lock(), c);
    EXPECT_EQ(c->children[0]->extra.toObject(), copy);
    // Break the strong cycles so that both graphs are freed.
    grandchild->extra = Value();
    c->children[0]->extra = Value();
}

TEST(KeyedArchiveTest, NestedArchivesThreeDeep) {
    // The document's archive holds "options" as data; the options' archive holds a colour
    // as data in turn.
    auto options = std::make_shared<Node>();
    options->name = QStringLiteral("options");
    options->options = Value(cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.8));
    auto document = std::make_shared<Node>();
    document->options = Value(options);

    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(Value(document));
    const Value plist = ns::PropertyList::read(data);
    const ns::Array& objects = plist.toDictionary().at("$objects").toArray();
    bool nestedData = false;
    // An archive within an archive is an entry of kind Data whose bytes start with the header of a
    // binary property list. Finding one shows that the options were not simply written as further
    // objects of the outer archive.
    for (const Value& o : objects)
        nestedData = nestedData || (o.kind() == ns::ValueKind::Data && o.toData().startsWith("bplist00"));
    EXPECT_TRUE(nestedData);

    auto copy = std::dynamic_pointer_cast<Node>(KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(copy);
    // Unboxing checks the class too: this is null if the options came back as something other than
    // a node, and the ASSERT then stops the test.
    auto copiedOptions = copy->options.toObjectOf<Node>();
    ASSERT_TRUE(copiedOptions);
    EXPECT_EQ(copiedOptions->name, "options");
    EXPECT_EQ(copiedOptions->options.toColor(), cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.8));
}

TEST(KeyedArchiveTest, NestedColoursAndShadowsComeBackAsWrittenWhereverTheyRecur) {
    // Every layer holds its colours and shadows as nested archives, mostly the same few
    // values: each must come back exactly, also where it differs from an earlier one only in
    // its colour space, the sign of a zero or one field.
    auto shadow = [](double blur, const cg::Color& color) {
        return Value(std::make_shared<cg::Shadow>(cg::Size{2, -3}, blur, color));
    };
    const cg::Color red = cg::Color::colorWithCalibratedRed(1, 0, 0);
    // Neighbouring values differ in just one respect, so a memo that compares too loosely would
    // answer with the wrong one. The third and fourth colours differ only in 0.0 against -0.0,
    // which == takes for equal.
    const std::vector<Value> values{
        Value(red),
        Value(cg::Color::colorWithDeviceRed(1, 0, 0)),
        Value(cg::Color::colorWithCalibratedRed(0, 0, 0)),
        Value(cg::Color::colorWithCalibratedRed(-0.0, 0, 0)),
        Value(cg::Color::colorWithCalibratedRed(1, 0, 0, 0.5)),
        Value(std::make_shared<cg::Shadow>()),
        shadow(3, red),
        shadow(4, red),
        shadow(3, cg::Color::colorWithDeviceRed(1, 0, 0)),
    };
    auto document = std::make_shared<Node>();
    // Three rounds over nine values give 27 layers. From the second round on, each value has been
    // met before, and each time its neighbours were met as well.
    for (int round = 0; round < 3; ++round) {
        for (const Value& v : values) {
            auto layer = std::make_shared<Node>();
            layer->options = v;
            document->addChild(layer);
        }
    }
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(Value(document));
    ASSERT_FALSE(data.isEmpty());
    // Writing the same document again must give the same bytes, although values may be remembered
    // from the first time.
    EXPECT_EQ(KeyedArchiver::archivedDataWithRootObject(Value(document)), data);
    // The first layer's nested archive is stored once for its three layers.
    EXPECT_EQ(data.count(KeyedArchiver::archivedDataWithRootObject(values[0])), 1);

    auto copy = std::dynamic_pointer_cast<Node>(KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->children.size(), 3 * values.size());
    for (std::size_t i = 0; i < copy->children.size(); ++i) {
        // The layers follow the order of the rounds, so layer 9 holds values[0] again and layer 10
        // holds values[1].
        const Value& written = values[i % values.size()];
        const Value& read = copy->children[i]->options;
        ASSERT_EQ(read.kind(), written.kind()) << "layer " << i;
        if (written.kind() == ns::ValueKind::Color) {
            EXPECT_EQ(read.toColor(), written.toColor()) << "layer " << i;
            // Equality of colours cannot tell -0.0 from 0.0, so the sign of the red component is
            // compared on its own.
            EXPECT_EQ(std::signbit(read.toColor().red), std::signbit(written.toColor().red)) << "layer " << i;
        } else {
            EXPECT_EQ(*read.toShadow(), *written.toShadow()) << "layer " << i;
        }
    }
}

TEST(KeyedArchiveTest, ANestedArchiveOrEmptyIsTheArchiveMadeOnItsOwnAsData) {
    // Layers store their timelines with encodeArchivedDataOrEmpty: the bytes must be those of
    // the archive made on its own and stored as data, as layers always stored them, and one
    // that cannot be archived is empty data in an archive that goes on (where
    // encodeArchivedData fails the whole archive).
    auto node = std::make_shared<Node>();
    node->name = QStringLiteral("timeline");
    node->options = Value(cg::Color::colorWithCalibratedRed(0.1, 0.2, 0.3, 1));
    node->addChild(std::make_shared<Node>());
    Value tooDeep = Value(ns::Array{Value(node)});
    // This puts 401 arrays around the node, more than the archiver accepts. The node at the centre
    // can be archived by itself, so the failure comes from the depth alone.
    for (int i = 0; i < 400; ++i)
        tooDeep = Value(ns::Array{tooDeep});
    struct Case {
        const char* what;
        Value value;
        bool archivable;
    };
    const std::vector<Case> cases{
        {"a colour (kept by value)", Value(cg::Color::colorWithDeviceRed(0.5, 0.25, 1)), true},
        {"a shadow (kept by value)", Value(std::make_shared<cg::Shadow>(cg::Size{1, 2}, 3, cg::Color::colorWithDeviceRed(0, 0, 0))), true},
        {"a model object with its own nested archive", Value(node), true},
        {"a list nested too deeply to archive", tooDeep, false},
    };
    // Archives two Nester objects that hold the same value, stored in the way asked for. The bytes
    // made with AsData are what the other two ways are measured against.
    auto archived = [](const Value& value, Nester::Way way, ns::Error* error = nullptr) {
        // Twice over, so that values kept from the first are used by the second.
        ns::Array nesters;
        for (int i = 0; i < 2; ++i) {
            auto nester = std::make_shared<Nester>();
            nester->value = value;
            nester->way = way;
            nesters.emplace_back(nester);
        }
        return KeyedArchiver::archivedDataWithRootObject(Value(std::move(nesters)), error);
    };
    for (const Case& c : cases) {
        const QByteArray asData = archived(c.value, Nester::Way::AsData);
        // This must hold for the list nested too deeply as well: with AsData and with
        // NestedOrEmpty the failure stays inside the one field, and the archive around it is still
        // written.
        ASSERT_FALSE(asData.isEmpty()) << c.what;
        EXPECT_EQ(archived(c.value, Nester::Way::NestedOrEmpty), asData) << c.what;
        ns::Error error;
        const QByteArray nested = archived(c.value, Nester::Way::Nested, &error);
        // Where the value can be archived, all three ways give the same bytes. Where it cannot,
        // Nested is the one that leaves no archive at all and sets the error.
        if (c.archivable) {
            EXPECT_EQ(nested, asData) << c.what;
        } else {
            EXPECT_TRUE(nested.isEmpty()) << c.what;
            EXPECT_TRUE(error.isSet()) << c.what;
        }
    }
}

TEST(KeyedArchiveTest, AnArchiveAfterAFailedOneIsWhole) {
    // Archivers are reused; one that failed half-way leaves nothing behind.
    auto node = std::make_shared<Node>();
    node->name = QStringLiteral("after");
    node->options = Value(cg::Color::colorWithCalibratedRed(0.1, 0.2, 0.3, 1));
    // The node is listed twice, so the archive holds a shared reference, and a table of known
    // objects left over from another archive would change the uids in it.
    const Value sample(ns::Array{Value(QStringLiteral("first")), Value(node), Value(node)});
    const QByteArray before = KeyedArchiver::archivedDataWithRootObject(sample);
    ASSERT_FALSE(before.isEmpty());

    // The failing list holds the very node that the sample holds, so anything remembered about it
    // from the failed attempt would show in the next archive.
    Value deep = Value(ns::Array{Value(node)});
    for (int i = 0; i < 400; ++i)
        deep = Value(ns::Array{deep});
    ns::Error error;
    EXPECT_TRUE(KeyedArchiver::archivedDataWithRootObject(deep, &error).isEmpty());
    EXPECT_TRUE(error.isSet());

    // Comparing the bytes is stricter than decoding them: a leftover object or a shifted uid would
    // change the bytes even if the list still read back well.
    EXPECT_EQ(KeyedArchiver::archivedDataWithRootObject(sample), before);
    const ns::Array back = roundTrip(sample).toArray();
    ASSERT_EQ(back.size(), 3u);
    auto copy = back[1].toObjectOf<Node>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name, "after");
    EXPECT_EQ(copy.get(), back[2].toObjectOf<Node>().get());
}

// Unarchivers, their tables and the classes their archives name are kept from one decoding to
// the next on a thread: a decoding that failed half-way, or refused a class another decoding
// made, leaves nothing behind for the next one.
TEST(KeyedArchiveTest, ADecodingAfterAFailedOrRefusingOneIsWhole) {
    auto inner = std::make_shared<Node>();
    inner->name = QStringLiteral("inner");
    inner->options = Value(cg::Color::colorWithCalibratedRed(0.1, 0.2, 0.3, 1));
    auto node = std::make_shared<Node>();
    node->name = QStringLiteral("outer");
    node->position = {1.5, -2};
    node->options = Value(inner);
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(Value(node));
    ASSERT_FALSE(data.isEmpty());
    // Decodes the same bytes afresh and compares them down to the colour two archives deep. An
    // ASSERT that fails in here leaves only the lambda, so the test goes on, and the given text
    // tells which step came before.
    const auto check = [&](const char* after) {
        ns::Error error;
        auto copy = std::dynamic_pointer_cast<Node>(KeyedUnarchiver::unarchiveObjectWithData(data, &error));
        ASSERT_TRUE(copy) << after << ": " << error.description.toStdString();
        EXPECT_EQ(copy->name, "outer") << after;
        EXPECT_EQ(copy->position, node->position) << after;
        auto copiedInner = copy->options.toObjectOf<Node>();
        ASSERT_TRUE(copiedInner) << after;
        EXPECT_EQ(copiedInner->name, "inner") << after;
        EXPECT_EQ(copiedInner->options.toColor(), inner->options.toColor()) << after;
    };
    check("the first decoding");

    ns::Error error;
    // A binary property list ends with a trailer of 32 bytes that tells where its tables are.
    // Cutting 40 bytes removes all of it and the 8 bytes before it.
    EXPECT_TRUE(KeyedUnarchiver::unarchivedValueWithData(data.left(data.size() - 40), &error).isNil());
    EXPECT_TRUE(error.isSet());
    check("a damaged archive");

    // The class made above is refused where it is not accepted, also in the nested archive.
    error = ns::Error();
    // An empty set accepts no model class at all, in contrast to the calls without a set, which
    // decode the same bytes.
    const KeyedUnarchiver::AllowedClasses none;
    EXPECT_TRUE(KeyedUnarchiver::unarchivedValueWithData(data, none, &error).isNil());
    EXPECT_EQ(error.code, KeyedUnarchiver::UnknownClass);
    // The error is cleared before each read, so that a code left by the one before cannot satisfy
    // the next check.
    error = ns::Error();
    // In this archive the node sits inside a list, so the refusal has to come from below the root
    // and still fail the whole read.
    const QByteArray nested = KeyedArchiver::archivedDataWithRootObject(Value(ns::Array{Value(node)}));
    EXPECT_TRUE(KeyedUnarchiver::unarchivedValueWithData(nested, none, &error).isNil());
    EXPECT_EQ(error.code, KeyedUnarchiver::UnknownClass);
    const KeyedUnarchiver::AllowedClasses nodes{node->className()};
    error = ns::Error();
    // Same bytes, now with the node's class named: the refusals above did not mark the class as
    // refused for later reads.
    EXPECT_FALSE(KeyedUnarchiver::unarchivedValueWithData(data, nodes, &error).isNil()) << error.description.toStdString();
    check("a refused class");
}

TEST(KeyedArchiveTest, MissingKeysGiveZeroValues) {
    auto probe = KeyedUnarchiver::unarchiveObjectWithData(
        KeyedArchiver::archivedDataWithRootObject(Value(std::make_shared<archivetest::Probe>())));
    auto p = std::dynamic_pointer_cast<archivetest::Probe>(probe);
    ASSERT_TRUE(p);
    // The fields of the decoded probe hold the answers it got. A missing key is no error: the
    // answer is false, nil or the zero of the type asked for, so a class that must tell a stored
    // zero from a missing key has to ask whether the key is there.
    EXPECT_FALSE(p->contains);
    EXPECT_TRUE(p->object.isNil());
    EXPECT_FALSE(p->flag);
    EXPECT_EQ(p->integer, 0);
    EXPECT_EQ(p->int32, 0);
    EXPECT_EQ(p->real32, 0);
    EXPECT_EQ(p->real64, 0);
    EXPECT_EQ(p->point, cg::Point{});
    EXPECT_EQ(p->size, cg::Size{});
    EXPECT_EQ(p->rect, cg::Rect{});
}

TEST(KeyedArchiveTest, OlderKeysAreReadWhenTheCurrentOneIsMissing) {
    // An archive of a node written when "legacy" had its older key.
    auto node = std::make_shared<Node>();
    node->legacy = QStringLiteral("from old file");
    Value plist = ns::PropertyList::read(KeyedArchiver::archivedDataWithRootObject(Value(node)));
    // top, objects and root are copies, so editing them leaves plist alone. Each has to be put
    // back into the one around it, from the inside out, or the change would not reach the bytes
    // written.
    ns::Dictionary top = plist.toDictionary();
    ns::Array objects = top.at("$objects").toArray();
    const std::uint64_t rootUid = *ns::PropertyList::uidValue(top.at("$top").toDictionary().at("root"));
    ns::Dictionary root = objects[rootUid].toDictionary();
    // The older key takes over the same uid, so the text itself stays where it is in $objects.
    // This comes before the erase, which would remove the value it copies.
    root["KAOldLegacyKey"] = root.at("KALegacyKey");
    root.erase("KALegacyKey");
    root.erase("KAScaleKey");
    objects[rootUid] = Value(root);
    top["$objects"] = Value(objects);

    auto copy = std::dynamic_pointer_cast<Node>(
        KeyedUnarchiver::unarchiveObjectWithData(ns::PropertyList::write(Value(top))));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->legacy, "from old file");
    // The value is 1 and not 0: a missing key leaves the field as it was when the object was made,
    // rather than setting it to the zero that a plain read of a missing key gives.
    EXPECT_EQ(copy->scale, 1) << "a missing key keeps the value the object was made with";
}

TEST(KeyedArchiveTest, TextAndDataMadeOnTheFlyReadBackAsWritten) {
    // Keys and values of one length, each made just before it is written and freed just
    // after: in a build that hands a freed address out again at once, a writer that knew
    // values by their address would write one for another. Empty ones sit among them.
    auto scribe = std::make_shared<archivetest::Scribe>();
    for (int i = 0; i < 300; ++i) {
        // The number is padded to four digits, so each text that is not empty has 8 characters,
        // from "text0000" to "text0299". Every seventh one from 3 on is empty.
        scribe->texts.push_back(i % 7 == 3 ? QString() : QStringLiteral("text%1").arg(i, 4, 10, QLatin1Char('0')));
        // 100000 + i always has six digits, so these are of one length too. The empty ones come at
        // 2, 7, 12 and so on; at 17 the text and the data are both empty.
        scribe->data.push_back(i % 5 == 2 ? QByteArray() : QByteArray::number(100000 + i));
    }
    ns::Error error;
    const QByteArray archive = KeyedArchiver::archivedDataWithRootObject(Value(scribe), &error);
    ASSERT_FALSE(archive.isEmpty()) << error.description.toStdString();
    // As written, and after a trip through the property-list reader and writer (an archive
    // edited as a plain property list).
    const QByteArray rewritten = ns::PropertyList::write(ns::PropertyList::read(archive));
    // The second archive holds the same content but went through another writer, so its keys and
    // objects need not be laid out as the archiver leaves them.
    for (const QByteArray& bytes : {archive, rewritten}) {
        auto copy = std::dynamic_pointer_cast<archivetest::Scribe>(KeyedUnarchiver::unarchiveObjectWithData(bytes, &error));
        ASSERT_TRUE(copy) << error.description.toStdString();
        EXPECT_EQ(copy->texts, scribe->texts);
        EXPECT_EQ(copy->data, scribe->data);
    }
}

TEST(KeyedArchiveTest, DecodedBytesAreRecalledOnlyForThoseBytes) {
    // Bytes made and freed one after another, each asked about and remembered: a memo that
    // did not keep the bytes would answer for the freed ones when the address comes again.
    ns::Error error;
    // The archive only serves to get a recaller decoded. By the time it is returned its questions
    // have been asked, and the count tells how many got an answer meant for other bytes.
    auto recaller = std::dynamic_pointer_cast<archivetest::Recaller>(KeyedUnarchiver::unarchiveObjectWithData(
        KeyedArchiver::archivedDataWithRootObject(Value(std::make_shared<archivetest::Recaller>())), &error));
    ASSERT_TRUE(recaller) << error.description.toStdString();
    EXPECT_EQ(recaller->mistaken, 0);
}

TEST(KeyedArchiveTest, NilRootAndNilFields) {
    // roundTrip also checks that the archive is not empty and that no error is set, so nil is here
    // the value that was archived and not the sign of a failure.
    EXPECT_TRUE(roundTrip(Value()).isNil());
    auto node = std::make_shared<Node>();
    auto copy = roundTripNode(node);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->extra.isNil());
    EXPECT_FALSE(copy->peer);
    EXPECT_TRUE(copy->options.isNil());
}

} // namespace

// Fields are found whatever order an object's keys are stored in (a property-list writer of
// another program stores them sorted), archive after archive on one thread, with archives
// whose keys are made as they are read (a list of entries) in between.
TEST(KeyedArchiveTest, FieldsAreFoundInAnyOrderArchiveAfterArchive) {
    auto node = std::make_shared<Node>();
    node->name = QStringLiteral("n");
    node->opacity = 0.5f;
    node->count = 7;
    node->small = -3;
    node->visible = false;
    node->scale = 2;
    node->position = {1, 2};
    node->size = {3, 4};
    node->frame = {{5, 6}, {7, 8}};
    node->legacy = QStringLiteral("kept");
    ns::Error error;
    const QByteArray written = KeyedArchiver::archivedDataWithRootObject(Value(node), &error);
    ASSERT_FALSE(written.isEmpty()) << error.description.toStdString();
    // Reading the archive into a property list and writing it again keeps the uids valid but puts
    // the keys in another order.
    const QByteArray sorted = ns::PropertyList::write(ns::PropertyList::read(written));
    // Stops the test if both forms are the same, since the loop below would then try one order
    // only.
    ASSERT_NE(sorted, written);
    auto scribe = std::make_shared<archivetest::Scribe>();
    for (int i = 0; i < 40; ++i)
        scribe->texts.push_back(QStringLiteral("t%1").arg(i));
    // Adds one empty piece of data for each text, so that both lists have the same length.
    scribe->data.resize(scribe->texts.size());
    const QByteArray entries = KeyedArchiver::archivedDataWithRootObject(Value(scribe), &error);

    // Two passes, so that the order written is also met after the sorted one. If an unarchiver
    // remembers where it found a field, that memory is wrong at each change, and the lookup has to
    // notice it.
    for (int pass = 0; pass < 2; ++pass) {
        for (const QByteArray& bytes : {written, sorted}) {
            auto copy = std::dynamic_pointer_cast<Node>(KeyedUnarchiver::unarchiveObjectWithData(bytes, &error));
            ASSERT_TRUE(copy) << error.description.toStdString();
            EXPECT_EQ(copy->name, node->name);
            EXPECT_EQ(copy->opacity, node->opacity);
            EXPECT_EQ(copy->count, node->count);
            EXPECT_EQ(copy->small, node->small);
            EXPECT_EQ(copy->visible, node->visible);
            EXPECT_EQ(copy->scale, node->scale);
            EXPECT_EQ(copy->position, node->position);
            EXPECT_EQ(copy->size, node->size);
            EXPECT_EQ(copy->frame, node->frame);
            EXPECT_EQ(copy->legacy, node->legacy);
            // Reading a different kind of object between two nodes checks that its keys do not
            // disturb what is remembered for the node's fields.
            auto list = std::dynamic_pointer_cast<archivetest::Scribe>(KeyedUnarchiver::unarchiveObjectWithData(entries, &error));
            ASSERT_TRUE(list) << error.description.toStdString();
            EXPECT_EQ(list->texts, scribe->texts);
        }
    }
}

// Once every field was read in the order written, a field never written is missing and one
// read already is found again, its object the very one the first reading gave; a key sorted
// archive (fields found by searching) answers alike.
TEST(KeyedArchiveTest, FieldsAskedAgainAfterTheLastOneAreFoundAndAbsentOnesMissing) {
    auto rereader = std::make_shared<archivetest::Rereader>();
    rereader->a = 11;
    rereader->b = 22;
    rereader->c = 33;
    rereader->peer = std::make_shared<Node>();
    rereader->peer->name = QStringLiteral("peer");
    const QByteArray written = KeyedArchiver::archivedDataWithRootObject(Value(rereader));
    ASSERT_FALSE(written.isEmpty());
    const QByteArray sorted = ns::PropertyList::write(ns::PropertyList::read(written));
    for (const QByteArray& bytes : {written, sorted}) {
        ns::Error error;
        auto copy = std::dynamic_pointer_cast<archivetest::Rereader>(KeyedUnarchiver::unarchiveObjectWithData(bytes, &error));
        ASSERT_TRUE(copy) << error.description.toStdString();
        EXPECT_EQ(copy->a, 11);
        EXPECT_EQ(copy->b, 22);
        EXPECT_EQ(copy->c, 33);
        ASSERT_TRUE(copy->peer);
        EXPECT_EQ(copy->peer->name, QStringLiteral("peer"));
        EXPECT_EQ(copy->missing, 0);
        // The zero above could also be a stored zero; this answer tells that the field is absent.
        EXPECT_EQ(copy->absentUsable, KeyedUnarchiver::Usable::Missing);
        EXPECT_EQ(copy->bAgain, 22);
        EXPECT_TRUE(copy->containsA);
        EXPECT_EQ(copy->peerAgain, copy->peer);
    }
}

// A list archived an element at a time, here and on another thread, gives the bytes the
// whole list archived at once gives: shared objects, arrays inside the elements (the list's
// own class description shared with theirs), nil elements and nested archives alike.
TEST(KeyedArchiveTest, AListArchivedAnElementAtATimeIsTheListArchivedAtOnce) {
    auto shared = std::make_shared<Node>();
    shared->name = QStringLiteral("shared");
    ns::Array list;
    for (int i = 0; i < 6; ++i) {
        auto node = std::make_shared<Node>();
        node->name = QStringLiteral("node%1").arg(i);
        node->peer = shared;
        node->extra = Value(ns::Array{Value(i), Value(QStringLiteral("x"))});
        // Each node has its own scale, from 0 to 5, so the nested archives differ from one another
        // and none can stand in for the next.
        node->options = Value(ns::Dictionary{{"scale", Value(double(i))}});
        list.push_back(Value(node));
    }
    // The nil and the shared node come at the end: the first has to keep its place in the list,
    // and the second was already written as the peer of the elements before it.
    list.push_back(Value());
    list.push_back(Value(shared));
    const QByteArray atOnce = KeyedArchiver::archivedDataWithRootObject(Value(list));
    ASSERT_FALSE(atOnce.isEmpty());

    auto archiver = std::make_unique<KeyedArchiver>();
    // The calls have to come in this order: begin, each element in turn, finish, and only then
    // writeBytes. The number of elements is not given at the start.
    archiver->beginRootList();
    for (const Value& element : list)
        archiver->encodeRootListElement(element);
    ns::Error error;
    ASSERT_TRUE(archiver->finishEncodingRootList(&error)) << error.description.toStdString();
    QByteArray elementByElement;
    // Encoding is finished before the thread starts, so the archiver is used by one thread at a
    // time. Joining before the bytes are compared makes the result visible here and keeps the
    // captured variables alive for as long as the thread needs them.
    std::thread writer([&] { elementByElement = archiver->writeBytes(); });
    writer.join();
    EXPECT_EQ(elementByElement, atOnce);
    // The archiver is destroyed on the thread that made it, though another one wrote its bytes.
    archiver.reset();

    // One that fails says why, as the whole list would.
    KeyedArchiver failing;
    failing.beginRootList();
    failing.encodeRootListElement(Value(std::make_shared<Node>()));
    // The failure is raised after an element was encoded without trouble. It stays with the
    // archiver until the list is finished, which then returns false and hands over this text.
    failing.failWithError(QStringLiteral("no"));
    EXPECT_FALSE(failing.finishEncodingRootList(&error));
    EXPECT_EQ(error.description, QStringLiteral("no"));
}

// Room made at once for an archive (its last size, or a wrong guess) changes none of its
// bytes, whether the list is archived at once or an element at a time; the objects an archive
// took are those its bytes hold.
TEST(KeyedArchiveTest, RoomMadeBeforehandLeavesTheBytesAsTheyAre) {
    auto shared = std::make_shared<Node>();
    shared->name = QStringLiteral("shared");
    ns::Array list;
    for (int i = 0; i < 400; ++i) {
        auto node = std::make_shared<Node>();
        node->name = QStringLiteral("node%1").arg(i);
        node->peer = shared;
        // i % 7 gives just seven different texts, x0 to x6, for 400 nodes, so the archive has many
        // repeated strings besides the shared node.
        node->extra = Value(ns::Array{Value(i), Value(QStringLiteral("x%1").arg(i % 7))});
        list.push_back(Value(node));
    }
    const QByteArray plain = KeyedArchiver::archivedDataWithRootObject(Value(list));
    ASSERT_FALSE(plain.isEmpty());
    // The room is read from a finished archive and then serves as the exact guess for writing the
    // same list again.
    const KeyedArchiver::Room exact = KeyedArchiver::roomOf(plain);
    EXPECT_EQ(exact.bytes, plain.size());
    // There are more objects than list elements, because the nodes bring names, lists and numbers
    // of their own.
    EXPECT_GT(exact.objects, std::uint64_t(list.size()));
    // Bytes that are no archive give a room of zero, the same as making none beforehand.
    EXPECT_EQ(KeyedArchiver::roomOf(QByteArray("not an archive")).bytes, 0);

    // Each guess must be harmless, whether too small or too large. The last one asks for 2^40
    // objects, which even at one byte each would be a terabyte, so it cannot simply be allocated
    // as given.
    const struct {
        const char* name;
        KeyedArchiver::Room room;
    } rooms[] = {
        {"none", {}},
        {"exact", exact},
        {"too little", {64, 3}},
        {"too much", {4 * exact.bytes, 4 * exact.objects}},
        {"objects beyond any archive", {exact.bytes, std::uint64_t(1) << 40}},
    };
    for (const auto& c : rooms) {
        SCOPED_TRACE(c.name);
        KeyedArchiver atOnce;
        atOnce.reserve(c.room);
        // finish() encodes the root and returns the bytes in one call, unlike the steps below.
        EXPECT_EQ(atOnce.finish(Value(list)), plain);

        KeyedArchiver inSteps;
        inSteps.reserve(c.room);
        inSteps.beginRootList();
        for (const Value& element : list)
            inSteps.encodeRootListElement(element);
        ASSERT_TRUE(inSteps.finishEncodingRootList());
        // The room is asked for after the list is finished and before the bytes are written. Its
        // object count has to match that of the finished archive whatever was reserved; its byte
        // count only has to be above zero.
        const KeyedArchiver::Room took = inSteps.room();
        EXPECT_EQ(took.objects, exact.objects);
        EXPECT_GT(took.bytes, 0);
        EXPECT_EQ(inSteps.writeBytes(), plain);
    }
}

// A model object whose long list is archived an element at a time, after the object's other
// fields, reads back as the object archived at once: the list in order, shared objects shared.
TEST(KeyedArchiveTest, AnObjectWhoseListIsArchivedAnElementAtATimeReadsBackWhole) {
    auto shared = std::make_shared<Node>();
    shared->name = QStringLiteral("shared");
    auto root = std::make_shared<Node>();
    root->name = QStringLiteral("root");
    root->peer = shared;
    ns::Array list;
    for (int i = 0; i < 5; ++i) {
        auto node = std::make_shared<Node>();
        node->name = QStringLiteral("node%1").arg(i);
        node->peer = shared;
        list.push_back(Value(node));
    }
    list.push_back(Value());
    root->extra = Value(list);
    // This field is checked after reading to show that putting the list off does not lose the
    // object's other fields.
    root->legacy = QStringLiteral("after the list");

    // Both ways of archiving go through the same checks. Only what is read back is compared, not
    // the bytes, as the list put off until last may place its objects elsewhere.
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred);
        QByteArray data;
        if (deferred) {
            KeyedArchiver archiver;
            const QString key = QStringLiteral("KAExtraKey");
            // Archives the root without the list under this key and returns the number of elements
            // still to come. They are then encoded by index, from 0 up, before finishing and
            // writing.
            const std::size_t count = archiver.beginRootWithDeferredList(root, key);
            ASSERT_EQ(count, list.size());
            for (std::size_t i = 0; i < count; ++i)
                archiver.encodeDeferredListElement(i);
            ns::Error error;
            ASSERT_TRUE(archiver.finishEncodingDeferredList(&error)) << error.description.toStdString();
            data = archiver.writeBytes();
        } else {
            data = KeyedArchiver::archivedDataWithRootObject(Value(root));
        }
        auto copy = std::dynamic_pointer_cast<Node>(KeyedUnarchiver::unarchiveObjectWithData(data));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->name, QStringLiteral("root"));
        EXPECT_EQ(copy->legacy, QStringLiteral("after the list"));
        ASSERT_EQ(copy->extra.kind(), ns::ValueKind::Array);
        const ns::Array& back = copy->extra.toArray();
        // The nil at the end counts, so there are 6 elements; the loop below looks at the five
        // nodes before it.
        ASSERT_EQ(back.size(), list.size());
        for (int i = 0; i < 5; ++i) {
            auto node = std::dynamic_pointer_cast<Node>(back[std::size_t(i)].toObject());
            ASSERT_TRUE(node);
            EXPECT_EQ(node->name, QStringLiteral("node%1").arg(i));
            // The root's peer belongs to its other fields while these come with the list, so this
            // shows that both parts share one table of known objects.
            EXPECT_EQ(node->peer, copy->peer) << "shared objects stay shared";
        }
    }
}

// A read that lets its thread do other work between objects reads what a read at one go
// reads; a read from within that work reads at one go, and once the scope ends nothing is
// called any more.
TEST(KeyedArchiveTest, AReadInStepsReadsWhatAReadAtOnceReads) {
    auto shared = std::make_shared<Node>();
    shared->name = QStringLiteral("shared");
    ns::Array list;
    for (int i = 0; i < 200; ++i) {
        auto node = std::make_shared<Node>();
        node->name = QStringLiteral("node%1").arg(i);
        node->peer = shared;
        node->extra = Value(ns::Array{Value(i), Value(QStringLiteral("x"))});
        list.push_back(Value(node));
    }
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(Value(list));
    // The decoded list is archived again, so that whole results can be compared as bytes. The
    // stepped read and the reads made inside its steps are put through the same treatment below.
    const QByteArray atOnce = KeyedArchiver::archivedDataWithRootObject(KeyedUnarchiver::unarchivedValueWithData(data));
    ASSERT_FALSE(atOnce.isEmpty());

    // The callback uses these by reference, so they are declared outside the block and outlive the
    // scope that may call it. The value read is declared there for the same reason: it is still
    // needed after the scope has ended.
    int calls = 0, depth = 0, deepest = 0;
    QByteArray readInside;
    Value stepped;
    {
        KeyedUnarchiver::ProgressScope steps(
            [&] {
                ++calls;
                // depth counts the callbacks now running. If the read two lines down took steps
                // itself, the callback would be entered again and deepest would become 2.
                deepest = std::max(deepest, ++depth);
                // A full read from inside another read, which must not upset the one that is
                // waiting. Each call replaces the result, so the one from the last step is
                // compared in the end.
                readInside = KeyedArchiver::archivedDataWithRootObject(KeyedUnarchiver::unarchivedValueWithData(data));
                --depth;
            },
            std::chrono::steady_clock::duration::zero());
        stepped = KeyedUnarchiver::unarchivedValueWithData(data);
    }
    // More than one call shows that the work was really split up; a single call could also come
    // from the start or the end of the read.
    EXPECT_GT(calls, 1);
    EXPECT_EQ(deepest, 1) << "a read from within the steps takes none";
    EXPECT_EQ(KeyedArchiver::archivedDataWithRootObject(stepped), atOnce);
    EXPECT_EQ(readInside, atOnce);
    const int before = calls;
    KeyedUnarchiver::unarchivedValueWithData(data);
    // Asks for a step directly, on top of the whole read before it. Outside a scope neither may
    // call the callback, so the count stays as it was.
    KeyedUnarchiver::ProgressScope::poll();
    EXPECT_EQ(calls, before);
}
