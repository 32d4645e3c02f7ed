// A keyframe attribute as an SVG animation start tag; the node description record; the
// mirroring of points and rectangles into iOS code's and a parent's y sense.
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathView.h"
#include "codegen/ZVCodeGenerator.h"
#include "document/SVGWriter.h"
#include "document/ZVKeyFrameAttributeSVG.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/cg/Color.h"

#include <gtest/gtest.h>

#include <QXmlStreamReader>

namespace {

// Builds the least a start tag needs: a timeline for the key path on the owner, one attribute
// spanning the two times and values, and that attribute set as the timeline's sole keyframe. The
// tag's text depends on the key path as well as the values, so the two are linked before the
// attribute is returned.
std::shared_ptr<ZVKeyFrameAttribute> smilAttribute(const std::shared_ptr<ZVPathGroup>& owner, const QString& keypath,
                                                   double from, double to, const ns::Value& v0, const ns::Value& v1,
                                                   bool fromOn, bool toOn) {
    auto timeline = ZVKeyPathTimeline::timelineWithKeypath(keypath, owner);
    auto attribute = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(from, to, v0, v1, timeline);
    // The first flag lets the from value into the tag and the second the to value. The third stays
    // off in every case of this test.
    attribute->setEnabledValues({ns::Value(fromOn), ns::Value(toOn), ns::Value(false)});
    timeline->setKeyframes({attribute});
    return attribute;
}

TEST(ZVKeyFrameAttributeSVG, StartTagsByKeyPathValuesAndTimes) {
    auto layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>({0, 0, 40, 40}, {0, 0, 400, 300});
    layer->setNameWithoutNotification(QStringLiteral("box"));
    struct Case {
        const char* what;
        QString keypath;
        double from, to;
        ns::Value v0, v1;
        bool fromOn, toOn;
        const char* tag;
    };
    // The expected texts pin the number formats. A colour component is cut, not rounded up: 0.5 *
    // 255 = 127.5 gives 7F. Times keep at most one decimal and ties go to the even digit, so 0.25
    // becomes 0.2 and 1.3 - 0.25 = 1.05 becomes 1, while 4.06 - 3 = 1.06 becomes 1.1. Other
    // numbers keep three decimals, as 0.12345 does in 0.123.
    const std::vector<Case> cases = {
        {"a colour of the fill, both values", QStringLiteral("fillColor"), 0.5, 2, ns::Value(cg::Color::colorWithSRGBRed(1, 0, 0)),
         ns::Value(cg::Color::colorWithSRGBRed(0, 1, 0.5)), true, true,
         "<animate attributeName=\"fill\" attributeType=\"CSS\" from=\"#FF0000\" to=\"#00FF7F\" begin=\"0.5s\" dur=\"1.5s\" "
         "fill=\"freeze\">"},
        {"a number without its from value", QStringLiteral("opacity"), 0.25, 1.3, ns::Value(0.2), ns::Value(0.12345), false, true,
         "<animate attributeType=\"XML\" to=\"0.123\" begin=\"0.2s\" dur=\"1s\" fill=\"freeze\">"},
        {"both values off", QStringLiteral("lineWidth"), 3, 4.06, ns::Value(1.0), ns::Value(2.0), false, false,
         "<animate attributeType=\"XML\" begin=\"3s\" dur=\"1.1s\" fill=\"freeze\">"},
        {"a point has no SVG text", QStringLiteral("position"), 0, 1, ns::Value(cg::Point{1, 2}), ns::Value(cg::Point{3, 4}),
         true, true, "<animate attributeType=\"XML\" begin=\"0s\" dur=\"1s\" fill=\"freeze\">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh timeline and attribute, while the layer is shared, so no case
        // sees another's values or flags.
        auto attribute = smilAttribute(layer, c.keypath, c.from, c.to, c.v0, c.v1, c.fromOn, c.toOn);
        const QString tag = ZVKeyFrameAttributeSVG(*attribute).nodeString();
        EXPECT_EQ(tag.toStdString(), std::string(c.tag));
        // With its end tag the start tag is a well-formed element.
        QXmlStreamReader reader(tag + QStringLiteral("</animate>"));
        // The reader also reports its end when it meets an error, so the loop stops on malformed
        // text and the error has to be asked for afterwards.
        while (!reader.atEnd())
            reader.readNext();
        EXPECT_FALSE(reader.hasError()) << qPrintable(reader.errorString());
    }
}

TEST(ZVKeyFrameAttributeSVG, ElementCodes) {
    const std::vector<std::pair<SVGAnimationElement, const char*>> names = {
        {SVGAnimationElementAnimate, "animate"},     {SVGAnimationElementSet, "set"},
        {SVGAnimationElementAnimateMotion, "animateMotion"}, {SVGAnimationElementAnimateTransform, "animateTransform"},
        {SVGAnimationElementRotate, "rotate"},       {SVGAnimationElementPath, "path"},
        {SVGAnimationElementMpath, "mpath"},         {SVGAnimationElementKeyPoints, "keyPoints"},
    };
    for (const auto& [code, name] : names)
        EXPECT_EQ(ZVKeyFrameAttributeSVG::elementString(code).toStdString(), std::string(name)) << int(code);
    // Of the value types tried here, only a transform needs its own element. Colours, numbers,
    // points and paths share the plain animate element.
    EXPECT_EQ(ZVKeyFrameAttributeSVG::elementForKeyframeType(ZVKeyframeValueTypeTransform), SVGAnimationElementAnimateTransform);
    for (ZVKeyframeValueType t : {ZVKeyframeValueTypeColor, ZVKeyframeValueTypeNumber, ZVKeyframeValueTypePoint, ZVKeyframeValueTypePath})
        EXPECT_EQ(ZVKeyFrameAttributeSVG::elementForKeyframeType(t), SVGAnimationElementAnimate) << int(t);
}

TEST(SVGWriterDictionary, KeepsWhatItIsGiven) {
    SVGWriterDictionary d;
    // A new record has an empty key, a nil value and no attributes. This is read before the first
    // setter runs, since afterwards the defaults could no longer be told apart from what was set.
    EXPECT_TRUE(d.key().isEmpty());
    EXPECT_TRUE(d.value().isNil());
    EXPECT_TRUE(d.attributes().empty());
    d.setKey(QStringLiteral("rect"));
    d.setValue(ns::Value(2.5));
    d.setAttributes({ns::Value(QStringLiteral("x=\"1\""))});
    EXPECT_EQ(d.key(), QStringLiteral("rect"));
    EXPECT_EQ(d.value().toDouble(), 2.5);
    ASSERT_EQ(d.attributes().size(), 1u);
    EXPECT_EQ(d.attributes()[0].toString(), QStringLiteral("x=\"1\""));
}

TEST(ZVPathGroupSVGFlips, PointsFlipForIOSCodeAndRectanglesWithinTheirParent) {
    auto canvas = KMPathView::make({0, 0, 400, 300});
    auto layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>({10, 20, 30, 40}, {0, 0, 400, 300});
    // The flip below is handed the layer but no code type, while the type is set on the canvas's
    // generator, so the layer has to be on the canvas first.
    canvas->_setPathContainers({layer});
    const cg::Rect main{0, 0, 200, 100};
    // With a main rectangle 100 high, y = 30 becomes 100 - 30 = 70 for iOS and stays 30 for macOS.
    // x is the same in both.
    for (const auto& [codeType, y] : std::vector<std::pair<std::int32_t, double>>{{ZVCodeTypeIOS, 70}, {ZVCodeTypeMacOS, 30}}) {
        canvas->sceneCodeGenerator()->setCodeType(codeType);
        EXPECT_EQ(ZVPathGroupSVG::flipPointIfIsCodeTypeUI(*layer, {5, 30}, main), (cg::Point{5, y})) << codeType;
    }

    // A rectangle's origin is its lower or upper edge depending on the y sense, so its height is
    // taken off too: 100 - 20 - 40 = 40. Mirroring the origin alone would give 80.
    EXPECT_EQ(ZVPathGroupSVG::flipRect({10, 20, 30, 40}, {0, 0, 50, 100}), (cg::Rect{10, 40, 30, 40}));
    // On the canvas's own layer (or none) the canvas's height counts; else the parent's frame.
    EXPECT_EQ(ZVPathGroupSVG::flipRectOfSuperlayer(*layer, {10, 20, 30, 40}, canvas->layer()), (cg::Rect{10, 240, 30, 40}));
    EXPECT_EQ(ZVPathGroupSVG::flipRectOfSuperlayer(*layer, {10, 20, 30, 40}, nullptr), (cg::Rect{10, 240, 30, 40}));
    auto parent = std::make_shared<ca::Layer>();
    // The parent's height of 90 now replaces the canvas's 300: 90 - 20 - 40 = 30, against 300 - 20
    // - 40 = 240 above.
    parent->setFrame({0, 0, 80, 90});
    EXPECT_EQ(ZVPathGroupSVG::flipRectOfSuperlayer(*layer, {10, 20, 30, 40}, parent), (cg::Rect{10, 30, 30, 40}));
}

} // namespace
