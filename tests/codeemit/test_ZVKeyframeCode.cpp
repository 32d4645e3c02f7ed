// The statements of a keyframe attribute: their order, the values of every value type through
// the one converter, keytimes, timing, durations, repetition, groups, transforms and the list
// animations of gradients.
#include "SceneCodeTestSupport.h"

#include "codeemit/ZVKeyframeCode.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVGradientHolder.h"
#include "platform/ca/GradientLayer.h"
#include "layers/ZVLayerAccessors.h"
#include "layers/ZVShadowHolder.h"
#include "platform/cg/Gradient.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <limits>

namespace {

using scenecode::s;

class ZVKeyframeCodeTest : public scenecode::SceneCodeTest {
protected:
    ZVKeyframeCodeTest() {
        layer = shape(s("oval"), {{0, 0}, {100, 50}});
        anim = animation(s("bounce"), 2);
    }
    ZVKeyframeCode code(ZVKeyFrameAttribute& a, ZVAnimationCodeSetting* setting = nullptr) {
        return ZVKeyframeCode(*generator, a, *layer, setting, &body);
    }
    QString lines(ZVKeyFrameAttribute& a, ZVAnimationCodeSetting* setting = nullptr) {
        return code(a, setting).animationsStringForKeyframeAttribute().join(u'\n');
    }
    std::shared_ptr<ZVPathGroup> layer;
    std::shared_ptr<scenecode::SceneAnimation> anim;
    ZVKeyframeBodyState body;
};

// A basic opacity from 0 to 1 over 2 s, ease-in: creation, from, to, duration, timing — no
// begin time, repeat, autoreverse or instance lines.
TEST_F(ZVKeyframeCodeTest, BasicOpacityAnimation) {
    auto a = attribute(*anim, layer, s("opacity"), 0, 2, {0.0, 1.0}, ZVKeyframeAnimationTypeBasic);
    a->setTimingFunction(ZVTimingFunctionEaseIn);
    struct Case {
        std::int32_t language;
        bool newerSwift;
        const char* expected;
    } cases[] = {
        {0, true,
         "CABasicAnimation * ovalOpacityAnim = [CABasicAnimation animationWithKeyPath:@\"opacity\"];\n"
         "ovalOpacityAnim.fromValue = @0;\n"
         "ovalOpacityAnim.toValue = @1;\n"
         "ovalOpacityAnim.duration = 2;\n"
         "ovalOpacityAnim.timingFunction = [CAMediaTimingFunction functionWithName:kCAMediaTimingFunctionEaseIn];"},
        {1, false,
         "let ovalOpacityAnim = CABasicAnimation(keyPath:\"opacity\")\n"
         "ovalOpacityAnim.fromValue = 0;\n"
         "ovalOpacityAnim.toValue = 1;\n"
         "ovalOpacityAnim.duration = 2\n"
         "ovalOpacityAnim.timingFunction = CAMediaTimingFunction(name:kCAMediaTimingFunctionEaseIn)"},
        {1, true,
         "let ovalOpacityAnim = CABasicAnimation(keyPath:\"opacity\")\n"
         "ovalOpacityAnim.fromValue = 0;\n"
         "ovalOpacityAnim.toValue = 1;\n"
         "ovalOpacityAnim.duration = 2\n"
         "ovalOpacityAnim.timingFunction = CAMediaTimingFunction(name:.easeIn)"},
    };
    for (const auto& c : cases) {
        target(0, c.language);
        generator->setUseSwiftVersionAlternate(c.newerSwift);
        statements();
        EXPECT_EQ(lines(*a), s(c.expected));
    }
    // Without bit 1 the creation is the bare expression.
    target(0, 0);
    statements(false);
    EXPECT_EQ(code(*a).animationWithKeypathString().value_or(QString()),
              s("[CABasicAnimation animationWithKeyPath:@\"opacity\"]"));
}

// A keyframe opacity: values and keytimes on one line each; linear timing writes nothing.
TEST_F(ZVKeyframeCodeTest, KeyframeOpacityAnimation) {
    auto a = attribute(*anim, layer, s("opacity"), 0, 2, {0.0, 1.0, 0.5});
    a->setTimingFunction(ZVTimingFunctionLinear);
    target(0, 0);
    statements();
    EXPECT_EQ(lines(*a), s("CAKeyframeAnimation * ovalOpacityAnim = [CAKeyframeAnimation animationWithKeyPath:@\"opacity\"];\n"
                           "ovalOpacityAnim.values = @[@0, @1, @0.5];\n"
                           "ovalOpacityAnim.keyTimes = @[@0, @0.5, @1];\n"
                           "ovalOpacityAnim.duration = 2;"));
    target(0, 1);
    statements();
    EXPECT_EQ(lines(*a), s("let ovalOpacityAnim = CAKeyframeAnimation(keyPath:\"opacity\")\n"
                           "ovalOpacityAnim.values = [0, 1, 0.5]\n"
                           "ovalOpacityAnim.keyTimes = [0, 0.5, 1]\n"
                           "ovalOpacityAnim.duration = 2"));
}

// Timing, time and repetition statements, each absent at its default.
TEST_F(ZVKeyframeCodeTest, TimingAndRepetition) {
    auto a = attribute(*anim, layer, s("opacity"), 0, 2, {0.0, 1.0});
    target(0, 0);
    statements();
    a->setTimingFunction(ZVTimingFunctionCustom);
    a->setFirstTimingFunctionPoint({0.25, 0.1});
    a->setSecondTimingFunctionPoint({0.25, 1});
    EXPECT_EQ(code(*a).timingFunctionStrings().value_or(QString()),
              s("ovalOpacityAnim.timingFunction = [CAMediaTimingFunction functionWithControlPoints:0.25 :0.1 :0.25 :1];"));
    struct Repeat {
        double count;
        bool infinite;
        const char* objc;
        const char* swift;
    } repeats[] = {{1, false, "", ""},
                   {2.5, false, "ovalOpacityAnim.repeatCount = 2.5;", "ovalOpacityAnim.repeatCount = 2.5"},
                   {0, true, "ovalOpacityAnim.repeatCount = INFINITY;", "ovalOpacityAnim.repeatCount = Float.infinity"}};
    for (const auto& r : repeats) {
        a->setRepeatCount(r.count);
        a->setRepeatCountIsInfinity(r.infinite);
        for (int language : {0, 1}) {
            target(0, language);
            statements();
            const char* expected = language ? r.swift : r.objc;
            if (*expected == '\0')
                EXPECT_FALSE(code(*a).repeatCountString());
            else
                EXPECT_EQ(code(*a).repeatCountString().value_or(QString()), s(expected));
        }
    }
    target(0, 0);
    statements();
    a->setStartTime(0.04);
    EXPECT_FALSE(code(*a).beginTimeString());
    a->setStartTime(0.05);
    EXPECT_EQ(code(*a).beginTimeString().value_or(QString()), s("ovalOpacityAnim.beginTime = 0.05;"));
    // Durations keep their digits: 10.25 s is not rounded to three significant digits.
    a->setToTime(10.3);
    EXPECT_EQ(code(*a).durationString().value_or(QString()), s("ovalOpacityAnim.duration = 10.25;"));
    a->setKeytimes({0.000001, 0.5, 1});
    EXPECT_EQ(code(*a).keytimesString().value_or(QString()), s("ovalOpacityAnim.keyTimes = @[@0, @0.5, @1];"));
}

// Segments timed one by one: the animation lists one timing function per segment and sets no
// timing of its own; a basic animation or another timing code lists none.
TEST_F(ZVKeyframeCodeTest, TimingFunctionOfEachSegment) {
    auto a = attribute(*anim, layer, s("opacity"), 0, 2, {0.0, 1.0, 0.5});
    a->setTimingFunction(ZVTimingFunctionKeyframe);
    a->setKeyframeTimingFunctions({ZVTimingFunctionEaseIn, ZVTimingFunctionLinear});
    struct Case {
        std::int32_t language;
        const char* expected;
    } cases[] = {
        {0, "ovalOpacityAnim.timingFunctions = @[[CAMediaTimingFunction functionWithName:kCAMediaTimingFunctionEaseIn], "
            "[CAMediaTimingFunction functionWithName:kCAMediaTimingFunctionLinear]];"},
        {1, "ovalOpacityAnim.timingFunctions = [CAMediaTimingFunction(name:.easeIn), CAMediaTimingFunction(name:.linear)]"},
    };
    for (const Case& c : cases) {
        target(0, c.language);
        statements();
        EXPECT_EQ(code(*a).timingFunctionListString().value_or(QString()), s(c.expected));
        EXPECT_FALSE(code(*a).timingFunctionStrings());
        EXPECT_TRUE(lines(*a).contains(s(c.expected)));
    }
    a->setTimingFunction(ZVTimingFunctionEaseOut);
    EXPECT_FALSE(code(*a).timingFunctionListString());
    a->setTimingFunction(ZVTimingFunctionKeyframe);
    a->setAnimationType(ZVKeyframeAnimationTypeBasic);
    EXPECT_FALSE(code(*a).timingFunctionListString());
}

// With the total duration as a parameter, durations and begin times are fractions of it; an
// attribute lasting the whole animation writes the bare parameter.
TEST_F(ZVKeyframeCodeTest, DurationsRelativeToTheTotalDuration) {
    auto whole = attribute(*anim, layer, s("opacity"), 0, 2, {0.0, 1.0});
    auto part = attribute(*anim, layer, s("position"), 0.5, 1.5, {cg::Point{0, 0}, cg::Point{10, 10}});
    auto settings = setting(*anim);
    settings->setAnimationDuration(true);
    target(0, 0);
    statements();
    EXPECT_TRUE(lines(*whole, settings.get()).contains(s("ovalOpacityAnim.duration = totalDuration;")));
    const QString text = lines(*part, settings.get());
    EXPECT_TRUE(text.contains(s("ovalPositionAnim.duration = 0.5 * totalDuration;"))) << text.toStdString();
    EXPECT_TRUE(text.contains(s("ovalPositionAnim.beginTime = 0.25 * totalDuration;")));
}

// The converter: no value gives no line; statements keep their ";" in Swift; booleans, anchor
// points and boxed points per platform.
TEST_F(ZVKeyframeCodeTest, ValueConverter) {
    auto a = attribute(*anim, layer, s("opacity"), 0, 2, {0.0, 1.0});
    auto k = code(*a);
    target(0, 0);
    statements();
    EXPECT_FALSE(k.stringForValueType(ZVKeyframeValueTypeNumber, ns::Value(), s("x.toValue"), false, 0, 1));
    EXPECT_EQ(k.stringForValueType(ZVKeyframeValueTypeNumber, 0.5, s("ovalOpacityAnim.toValue"), false, 0, 1).value_or(QString()),
              s("ovalOpacityAnim.toValue = @0.5;"));
    EXPECT_EQ(k.stringForValueType(ZVKeyframeValueTypeNumber, 0.5, s("ovalOpacityAnim.toValue"), true, 0, 1).value_or(QString()),
              s("@0.5"));
    EXPECT_EQ(k.stringForValueType(ZVKeyframeValueTypeBool, true, std::nullopt, true, 0, 0).value_or(QString()), s("@YES"));
    auto anchor = attribute(*anim, layer, s("anchorPoint"), 0, 2, {cg::Point{0.5, 0.2}, cg::Point{0.5, 0.2}});
    EXPECT_EQ(code(*anchor).stringForValueType(ZVKeyframeValueTypePoint, cg::Point{0.5, 0.2}, std::nullopt, true, 0, 0)
                  .value_or(QString()),
              s("[NSValue valueWithCGPoint:CGPointMake(0.5, 0.8)]"));
    target(0, 1);
    statements();
    EXPECT_EQ(k.stringForValueType(ZVKeyframeValueTypeNumber, 0.5, s("ovalOpacityAnim.toValue"), false, 0, 1).value_or(QString()),
              s("ovalOpacityAnim.toValue = 0.5;"));
    EXPECT_EQ(k.stringForValueType(ZVKeyframeValueTypeBool, true, std::nullopt, true, 0, 0).value_or(QString()), s("true"));
    target(1, 0);
    EXPECT_EQ(code(*anchor).stringForValueType(ZVKeyframeValueTypePoint, cg::Point{0.5, 0.2}, std::nullopt, true, 0, 0)
                  .value_or(QString()),
              s("[NSValue valueWithPoint:CGPointMake(0.5, 0.2)]"));
    // A value type without a code form writes no statement at all.
    EXPECT_FALSE(k.stringForValueType(ZVKeyframeValueTypeOther, 1.0, s("x.toValue"), false, 0, 1));
}

// Transforms: the narrowest key path's bare value, or the whole transform as
// Concat(Concat(scale, translation), rotation).
TEST_F(ZVKeyframeCodeTest, TransformCode) {
    auto a = attribute(*anim, layer, s("transform"), 0, 2, {0.0, 1.0});
    auto k = code(*a);
    ZV3DTransform t;
    t.setXScale(2);
    t.setYScale(2);
    t.setXTranslation(10);
    t.setYTranslation(20);
    t.setZRotation(90);
    target(0, 0);
    EXPECT_EQ(k.transformString(t, s("transform"), 0, 0, std::nullopt, {}),
              s("CATransform3DConcat(CATransform3DConcat(CATransform3DMakeScale(2, 2, 1), "
                "CATransform3DMakeTranslation(10, -20, 0)), CATransform3DMakeRotation(-M_PI_2, 0, 0, 1))"));
    ZV3DTransform z;
    z.setZRotation(90);
    EXPECT_EQ(k.transformString(z, s("transform.rotation.z"), 0, 0, std::nullopt, {}), s("@(-90 * M_PI/180)"));
    target(1, 0);
    EXPECT_EQ(k.transformString(z, s("transform.rotation.z"), 0, 0, std::nullopt, {}), s("@(90 * M_PI/180)"));
    target(0, 1);
    EXPECT_EQ(k.transformString(z, s("transform.rotation.z"), 0, 0, std::nullopt, {}), s("-90 * CGFloat.pi/180"));
    target(0, 0);
    ZV3DTransform none;
    EXPECT_EQ(k.transformString(none, s("transform"), ZVTransformCodeBox, 0, std::nullopt, {}),
              s("[NSValue valueWithCATransform3D:CATransform3DIdentity];"));
    ZV3DTransform xz;
    xz.setXRotation(90);
    xz.setZRotation(90);
    EXPECT_EQ(k.transformString(xz, s("transform"), 0, 0, std::nullopt, {}), s("CATransform3DMakeRotation(-M_PI_2, 1, 0, 1)"));
    ZV3DTransform move;
    move.setXTranslation(50);
    EXPECT_EQ(k.transformString(move, s("transform.translation.x"), 0, 0, s("oval.superlayer.bounds"), {{0, 0}, {200, 100}}),
              s("@(0.25 * CGRectGetWidth(oval.superlayer.bounds))"));
    // A y translation of 0 stays 0 on iOS, never "-0".
    ZV3DTransform flat;
    flat.setXTranslation(5);
    EXPECT_EQ(k.transformString(flat, s("transform"), 0, 0, std::nullopt, {}), s("CATransform3DMakeTranslation(5, 0, 0)"));
    // A view animation writes affine transforms.
    target(0, 1);
    EXPECT_EQ(k.transformString(none, QString(), 0, 1, std::nullopt, {}), s("CGAffineTransform.identity"));
}

// Group member setters and the group declaration.
TEST_F(ZVKeyframeCodeTest, GroupStatements) {
    auto a = attribute(*anim, layer, s("opacity"), 0, 1.5, {0.0, 1.0});
    a->setTimingFunction(ZVTimingFunctionEaseIn);
    target(0, 0);
    statements();
    auto k = code(*a);
    EXPECT_EQ(k.groupAnimationInitString(s("ovalGroup")), s("CAAnimationGroup *ovalGroup = [CAAnimationGroup animation];"));
    EXPECT_EQ(k.groupAnimationSetMember(s("duration"), s("ovalGroup")).value_or(QString()),
              s("[ovalGroup.animations setValue:@(1.5) forKeyPath:@\"duration\"];"));
    EXPECT_EQ(k.groupAnimationSetMember(s("timingFunction"), s("ovalGroup")).value_or(QString()),
              s("[ovalGroup.animations setValue:[CAMediaTimingFunction functionWithName:kCAMediaTimingFunctionEaseIn] "
                "forKeyPath:@\"timingFunction\"];"));
    a->setTimingFunction(ZVTimingFunctionLinear);
    EXPECT_FALSE(k.groupAnimationSetMember(s("timingFunction"), s("ovalGroup")));
    target(0, 1);
    statements();
    EXPECT_EQ(k.groupAnimationInitString(s("ovalGroup")), s("let ovalGroup = CAAnimationGroup()"));
    // An optional array applies the call to each member (mapping the optional would not).
    EXPECT_EQ(k.groupAnimationSetMember(s("duration"), s("ovalGroup")).value_or(QString()),
              s("ovalGroup.animations?.forEach{$0.setValue(1.5, forKeyPath:\"duration\")}"));
}

// A gradient whose colours and end point change: one animation per changing property, named
// after the layer and the property, interleaved statement by statement.
TEST_F(ZVKeyframeCodeTest, GradientListAnimation) {
    auto grad = shape(s("grad"), {{0, 0}, {40, 40}});
    const cg::Gradient stops({cg::Color::redColor(), cg::Color::blueColor()}, {0, 1});
    auto from = ZVGradientHolder::initWithGradient(stops, {0.5, 0}, {0.5, 1});
    auto to = ZVGradientHolder::initWithGradient(cg::Gradient({cg::Color::greenColor(), cg::Color::blueColor()}, {0, 1}),
                                                 {0.5, 0}, {1, 1});
    auto a = attribute(*anim, grad, s("gradient"), 0, 2, {ns::Value(from), ns::Value(to)}, ZVKeyframeAnimationTypeBasic);
    a->setKeyframeValueType(ZVKeyframeValueTypeGradient);
    target(0, 0);
    statements();
    ZVKeyframeCode k(*generator, *a, *grad, nullptr, &body);
    EXPECT_EQ(k.keys(), (QStringList{s("colors"), s("endPoint")}));
    EXPECT_EQ(k.varName(), s("gradColorsAnim, gradEndPointAnim"));
    const QStringList out = k.animationsStringForKeyframeAttribute();
    ASSERT_GE(out.size(), 6);
    EXPECT_EQ(out[0], s("CABasicAnimation * gradColorsAnim = [CABasicAnimation animationWithKeyPath:@\"colors\"];"));
    EXPECT_TRUE(out[1].startsWith(s("gradColorsAnim.fromValue = @[(id)"))) << out[1].toStdString();
    EXPECT_TRUE(out[2].startsWith(s("gradColorsAnim.toValue = @[(id)")));
    EXPECT_EQ(out[3], s("gradColorsAnim.duration = 2;"));
    EXPECT_EQ(out[4], s("CABasicAnimation * gradEndPointAnim = [CABasicAnimation animationWithKeyPath:@\"endPoint\"];"));
}

// A radial fill's animated end point and stops are written as its gradient layer takes them
// (the corner of the ellipse's box, the stops moved out past the start radius), the same as
// the live layer is given; a start point moving alone moves that end point too.
TEST_F(ZVKeyframeCodeTest, RadialGradientAnimationWritesTheEllipsesEndPoints) {
    auto grad = shape(s("grad"), {{0, 0}, {40, 40}});
    grad->setFillColorType(1);
    grad->setGradientType(1);
    grad->setEndRadialGradientRelativeRadius(0.5);
    grad->setInitialRadialGradientRelativeRadius(0.25);
    auto live = std::dynamic_pointer_cast<ca::GradientLayer>(gradientLayer(*grad->layer()));
    ASSERT_TRUE(live);
    // The live layer's end point for a static state (y up from the bottom edge).
    auto drawnEnd = [&](cg::Point start, cg::Point end) {
        grad->setInitialGradientRelativeLocationFlipY(start);
        grad->setEndGradientRelativeLocationFlipY(end);
        return live->endPoint();
    };
    const cg::Gradient stops({cg::Color::redColor(), cg::Color::blueColor()}, {0, 1});
    const cg::Point startA{0.5, 0.5}, endA{1, 1}, startB{0.25, 0.5};
    const cg::Point a = drawnEnd(startA, endA), b = drawnEnd(startB, endA);
    ASSERT_NE(a, endA);
    auto from = ZVGradientHolder::initWithGradient(stops, startA, endA);
    auto to = ZVGradientHolder::initWithGradient(stops, startB, endA);
    auto attr = attribute(*anim, grad, s("gradient"), 0, 2, {ns::Value(from), ns::Value(to)}, ZVKeyframeAnimationTypeBasic);
    attr->setKeyframeValueType(ZVKeyframeValueTypeGradient);
    target(1, 0); // macOS, y up as the live layer's
    statements();
    ZVKeyframeCode k(*generator, *attr, *grad, nullptr, &body);
    EXPECT_EQ(k.keys(), (QStringList{s("startPoint"), s("endPoint")}));
    const QString text = k.animationsStringForKeyframeAttribute().join(u'\n');
    // Gradient points are written with two decimals.
    const auto written = [&](const char* slot, cg::Point expected) {
        const QRegularExpression line(QStringLiteral("gradEndPointAnim\\.%1 = \\[NSValue valueWithPoint:CGPointMake\\(([-0-9.]+), ([-0-9.]+)\\)\\];")
                                          .arg(QString::fromLatin1(slot)));
        const QRegularExpressionMatch m = line.match(text);
        ASSERT_TRUE(m.hasMatch()) << slot << "\n" << text.toStdString();
        EXPECT_NEAR(m.captured(1).toDouble(), expected.x, 0.006) << slot;
        EXPECT_NEAR(m.captured(2).toDouble(), expected.y, 0.006) << slot;
    };
    written("fromValue", a);
    written("toValue", b);
}

// A basic shadow with only its to slot on starts from the layer's shadow as it is: no from
// statements, unless the layer takes the end values on completion — then the start is written
// out from the layer's current shadow.
TEST_F(ZVKeyframeCodeTest, ShadowListFromTheLayersShadow) {
    auto to = std::make_shared<ZVShadowHolder>();
    to->setShadowColorNS(cg::Color::blackColor());
    to->setShadowOpacity(0.8);
    to->setShadowRadius(3);
    to->setShadowOffset({0, -3});
    auto a = attribute(*anim, layer, s("shadow"), 0, 2, {ns::Value(to), ns::Value(to)}, ZVKeyframeAnimationTypeBasic);
    a->setKeyframeValueType(ZVKeyframeValueTypeShadow);
    a->setEnabledValues({false, true, false});
    a->ownerTimeline()->setOwnerPathGroup(layer); // the layer's own shadow is the start
    target(1, 0);
    statements();
    const auto fromLines = [&] {
        QStringList lines;
        for (const QString& line : ZVKeyframeCode(*generator, *a, *layer, nullptr, &body).animationsStringForKeyframeAttribute())
            if (line.contains(s(".fromValue")))
                lines.append(line);
        return lines;
    };
    generator->setUpdateLayerValueWhenAnimationCompleted(false);
    EXPECT_EQ(fromLines(), QStringList());
    generator->setUpdateLayerValueWhenAnimationCompleted(true);
    EXPECT_EQ(fromLines(), (QStringList{s("ovalShadowColorAnim.fromValue = (id)[NSColor blackColor].CGColor;"),
                                        s("ovalShadowOpacityAnim.fromValue = @0;")}));
}

} // namespace
