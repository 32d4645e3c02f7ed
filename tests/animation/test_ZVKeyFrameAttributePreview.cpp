/*
 * Builds keyframe attributes and compares the ca:: animations they return with the expected key
 * paths, values, timing and grouping. Attributes come from the base fixture's helpers or from
 * basic(), are adjusted through setters, and are then asked for an animation by one of several
 * builder methods. The result depends on the attribute's type and key path, and also on the shared
 * layer and canvas, so the layer kind and canvas settings have to be in place before the build.
 * The last test adds built animations to a layer and samples what it shows over time.
 */
#include "AnimationTestSupport.h"

#include "animation/ZVEasingEquations.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVLayerAccessors.h"
#include "platform/ca/GradientLayer.h"
#include "layers/ZVShadowHolder.h"
#include "platform/ca/AnimationGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/KeyframeAnimation.h"
#include "platform/ca/MediaTiming.h"

#include <cmath>

namespace {

using animationtest::AnimationTest;
using animationtest::numbers;

// Gives null both when no animation was built and when it has another type, so one ASSERT_TRUE on
// the result checks existence and kind together. EXPECT_FALSE on a plain animation() call is used
// where nothing should be built.
template <class T>
std::shared_ptr<T> as(const std::shared_ptr<ca::Animation>& a) {
    return std::dynamic_pointer_cast<T>(a);
}

class ZVKeyFrameAttributePreviewTest : public AnimationTest {
protected:
    // Makes a two-ended attribute lasting from one time in seconds to the other. The first two
    // flags switch on the from and to slots; a test that wants the layer's own state as the start
    // switches the first one off again.
    std::shared_ptr<ZVKeyFrameAttribute> basic(const QString& keypath, double from, double to, const ns::Value& fromValue,
                                               const ns::Value& toValue) {
        auto a = make(keypath, from, to, fromValue, toValue);
        a->setAnimationType(ZVKeyframeAnimationTypeBasic);
        a->setEnabledValues({true, true, false});
        return a;
    }
    static double stagger(const ca::Animation& a) { return a.valueForKey("instanceDelay").toDouble(); }
    // Needs both keys, so a false result means that at least one is absent, not necessarily both.
    static bool hasStaggerKeys(const ca::Animation& a) {
        return !a.valueForKey("instanceDelay").isNil() && !a.valueForKey("instanceOrder").isNil();
    }
};

// What the declared animation carries for each animation type.
TEST_F(ZVKeyFrameAttributePreviewTest, AnimationTreeByType) {
    // The times are start and end, not start and length: 1 to 3 must come out as a begin time of 1
    // and a duration of 2.
    auto b = basic("opacity", 1, 3, 0.2, 0.8);
    b->setRepeatCount(2.5);
    b->setAutoReverse(true);
    b->setTimingFunction(ZVTimingFunctionEaseIn);
    auto basicAnim = as<ca::BasicAnimation>(b->animation());
    ASSERT_TRUE(basicAnim);
    EXPECT_EQ(basicAnim->keyPath(), "opacity");
    // Staying attached and filling forwards belong together: without both, the layer would drop
    // back to its model value when the animation ends.
    EXPECT_FALSE(basicAnim->isRemovedOnCompletion());
    EXPECT_EQ(basicAnim->fillMode(), ca::kFillModeForwards);
    EXPECT_EQ(basicAnim->beginTime(), 1);
    EXPECT_EQ(basicAnim->duration(), 2);
    EXPECT_EQ(basicAnim->repeatCount(), 2.5);
    EXPECT_TRUE(basicAnim->autoreverses());
    EXPECT_EQ(basicAnim->fromValue().toDouble(), 0.2);
    EXPECT_EQ(basicAnim->toValue().toDouble(), 0.8);
    // The curve is compared by its output at 0.3 instead of by object identity, so an equal curve
    // held in a different object still passes.
    ASSERT_TRUE(basicAnim->timingFunction());
    EXPECT_EQ(basicAnim->timingFunction()->evaluate(0.3),
              ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionEaseIn)->evaluate(0.3));

    // A single keytime: at most a to value, no begin time, repetition or reversal.
    auto single = basic("opacity", 1, 3, 0.2, 0.8);
    // The from slot is still enabled and holds 0.2, so the missing from value below is due to the
    // type and not to the flags. The start time of 1 is dropped in the same way.
    single->setAnimationType(ZVKeyframeAnimationTypeSingle);
    single->setRepeatCount(3);
    auto singleAnim = as<ca::BasicAnimation>(single->animation());
    ASSERT_TRUE(singleAnim);
    EXPECT_TRUE(singleAnim->fromValue().isNil());
    EXPECT_EQ(singleAnim->beginTime(), 0);
    EXPECT_EQ(singleAnim->repeatCount(), 0);
    EXPECT_FALSE(singleAnim->autoreverses());

    // Keyframes: values and keytimes; code 6 gives one timing function per segment.
    auto k = keyframes("opacity", {0, 1, 4}, numbers({0, 1, 0.5}));
    k->setTimingFunction(ZVTimingFunctionKeyframe);
    auto keyAnim = as<ca::KeyframeAnimation>(k->animation());
    ASSERT_TRUE(keyAnim);
    EXPECT_EQ(animationtest::asDoubles(keyAnim->values()), (std::vector<double>{0, 1, 0.5}));
    // Times in seconds become fractions of the whole span: 0, 1 and 4 over 4 seconds give 0, 0.25
    // and 1. Three keyframes have two segments between them, hence two timing functions and none
    // for the animation as a whole.
    EXPECT_EQ(keyAnim->keyTimes(), (std::vector<double>{0, 0.25, 1}));
    EXPECT_EQ(keyAnim->timingFunctions().size(), 2u);
    EXPECT_FALSE(keyAnim->timingFunction());
    // A basic attribute with code 6 has no timing function at all.
    b->setTimingFunction(ZVTimingFunctionKeyframe);
    EXPECT_FALSE(b->animation()->timingFunction());
}

// On an effect layer two things are decided separately. A delay other than 0 changes the fill mode
// to both, so that copies still waiting for their turn already show the first value. The stagger
// keys need the delay too, but are left off for an animation of the parent layer.
TEST_F(ZVKeyFrameAttributePreviewTest, EffectLayerStaggerKeys) {
    setKind(ZVLayerKindEffect);
    struct Case {
        const char* keypath;
        double delay;
        QString fill;
        bool keys;
    };
    const Case cases[] = {
        {"opacity", 0.2, ca::kFillModeBoth, true},
        {"opacity", 0, ca::kFillModeForwards, false},
        {"Parent Transform", 0.2, ca::kFillModeBoth, false},
    };
    for (const Case& c : cases) {
        // The value has to suit the key path, a number for opacity and a transform for the parent
        // row. The empty from value leaves the start to the layer.
        auto a = basic(c.keypath, 0, 1, {}, c.keypath == QString("opacity") ? ns::Value(1.0) : ns::Value(ZV3DTransform::make()));
        a->setInstanceDelay(c.delay);
        a->setInstanceOrderType(1);
        // Parent key paths are built by a different method, and animation() returns nothing for
        // them, so the row picks the builder by asking the attribute.
        auto anim = a->isParentAnimForEffectLayer() ? a->parentEffectLayerAnimation() : a->animation();
        ASSERT_TRUE(anim) << c.keypath;
        EXPECT_EQ(anim->fillMode(), c.fill) << c.keypath;
        EXPECT_EQ(hasStaggerKeys(*anim), c.keys) << c.keypath;
        if (c.keys) {
            EXPECT_EQ(stagger(*anim), 0.2);
            EXPECT_EQ(anim->valueForKey("instanceOrder").toInteger(), 1);
        }
    }
}

// Parent and filter attributes yield nothing from animation() and must be requested through their
// own methods. The parent prefix is removed from the key path, while a filter key path is passed
// on unchanged.
TEST_F(ZVKeyFrameAttributePreviewTest, ParentFilterAndTransformKeypaths) {
    setKind(ZVLayerKindEffect);
    auto parent = basic("Parent Position", 0, 1, {}, ns::Value(cg::Point{5, 5}));
    EXPECT_FALSE(parent->animation());
    auto parentAnim = as<ca::PropertyAnimation>(parent->parentEffectLayerAnimation());
    ASSERT_TRUE(parentAnim);
    EXPECT_EQ(parentAnim->keyPath(), "position");
    EXPECT_FALSE(parent->animation()); // the flag is cleared again

    auto filter = basic("backgroundFilters.filter.inputRadius", 0, 1, 0.0, 4.0);
    EXPECT_FALSE(filter->animation());
    auto filterAnim = as<ca::PropertyAnimation>(filter->filterAnimation());
    ASSERT_TRUE(filterAnim);
    EXPECT_EQ(filterAnim->keyPath(), "backgroundFilters.filter.inputRadius");
    EXPECT_TRUE(filter->isFilterAttribute());

    // A transform animates under the key path its values need, stored before they are read.
    setKind(ZVLayerKindShape);
    auto from = ZV3DTransform::make(), to = ZV3DTransform::make();
    // The rotation is entered in degrees but animated in radians, so 90 is expected as pi / 2.
    // Since the two transforms differ just in their z rotation, the animation can run on that
    // single number instead of on whole matrices.
    to->setZRotation(90);
    auto turn = keyframes("transform", {0, 1}, {ns::Value(from), ns::Value(to)});
    auto turnAnim = as<ca::KeyframeAnimation>(turn->animation());
    ASSERT_TRUE(turnAnim);
    EXPECT_EQ(turnAnim->keyPath(), "transform.rotation.z");
    // The narrowed key path is also left on the attribute, so code that reads it after the build
    // agrees with the animation.
    EXPECT_EQ(turn->currentAnimationKeypath(), "transform.rotation.z");
    ASSERT_EQ(turnAnim->values().size(), 2u);
    EXPECT_NEAR(turnAnim->values()[1].toDouble(), M_PI / 2, 1e-6);
}

// Views use their own property names, which are translated to layer key paths: alpha becomes
// opacity, and frame, which a layer cannot animate directly, becomes a bounds and a position
// animation. Repetition and reversal set on the attribute are not carried over.
TEST_F(ZVKeyFrameAttributePreviewTest, ViewLayers) {
    setKind(ZVLayerKindView);
    auto alpha = basic("alpha", 0, 1, 0.0, 1.0);
    alpha->setRepeatCount(3);
    alpha->setAutoReverse(true);
    auto alphaAnim = as<ca::BasicAnimation>(alpha->animation());
    ASSERT_TRUE(alphaAnim);
    EXPECT_EQ(alphaAnim->keyPath(), "opacity");
    EXPECT_EQ(alphaAnim->repeatCount(), 0);
    EXPECT_FALSE(alphaAnim->autoreverses());

    auto frame = basic("frame", 1, 3, ns::Value(cg::Rect{0, 0, 10, 10}), ns::Value(cg::Rect{20, 40, 60, 80}));
    auto group = as<ca::AnimationGroup>(frame->animation());
    ASSERT_TRUE(group);
    ASSERT_EQ(group->animations().size(), 2u);
    auto size = as<ca::BasicAnimation>(group->animations()[0]);
    auto centre = as<ca::BasicAnimation>(group->animations()[1]);
    EXPECT_EQ(size->keyPath(), "bounds");
    // The size part has a zero origin, because where the frame lies is expressed by the position
    // animation alone.
    EXPECT_EQ(size->toValue().toRect(), (cg::Rect{0, 0, 60, 80}));
    EXPECT_EQ(centre->keyPath(), "position");
    // The position is the centre of the target frame: 20 + 60 / 2 = 50 and 40 + 80 / 2 = 80.
    EXPECT_EQ(centre->toValue().toPoint(), (cg::Point{50, 80}));
    EXPECT_TRUE(centre->fromValue().isNil()); // views start where they are
    // Here the members carry the begin time and the group starts at 0. The group therefore has to
    // last until the end time, 1 + 2 = 3; a duration of 2 would cut the members off halfway.
    EXPECT_EQ(size->beginTime(), 1);
    EXPECT_EQ(centre->beginTime(), 1);
    EXPECT_EQ(group->duration(), 3);
    EXPECT_EQ(group->beginTime(), 0);
}

TEST_F(ZVKeyFrameAttributePreviewTest, MotionAlongAnotherLayersPath) {
    auto guide = canvas->addLayer("p-2", "guide", {0, 0}, canvas);
    auto guideShape = std::dynamic_pointer_cast<ca::ShapeLayer>(guide->layer());
    cg::BezierPath line;
    line.moveToPoint({10, 10});
    line.lineToPoint({60, 10});
    guideShape->setPath(std::make_shared<cg::BezierPath>(line));
    layer->layer()->setPosition({100, 50});
    canvas->generator->type = ZVCodeTypeMacOS; // offsets as typed (no y flip)
    // Asks the animation for the position at a fraction of its run. A value that is not a point
    // comes back as (-1, -1), which matches no expected position and so fails the comparison.
    auto pointAt = [&](const ca::KeyframeAnimation& anim, double f) {
        const ca::AnimValue v = anim.valueAtFraction(*layer->layer(), f);
        const cg::Point* p = std::get_if<cg::Point>(&v);
        return p ? *p : cg::Point{-1, -1};
    };

    struct Case {
        const char* what;
        bool reverse;
        double xOffset, yOffset;
        std::int64_t rotation;
        cg::Point start, end;
        QString rotationMode;
    };
    // This is two to the power of 63, which a double holds exactly. It marks an offset that has
    // not been given, as opposed to a real offset of 0.
    const double unset = 9223372036854775808.0;
    // Without offsets the layer goes from (100, 50) to (150, 50), and reversing the path sends it
    // from the same start to (50, 50). Offsets of 5 and 7 shift both ends, giving (105, 57) and
    // (155, 57). The last row has an x offset of 5 but no y offset, and neither is applied.
    const Case cases[] = {
        {"relative", false, unset, unset, 0, {100, 50}, {150, 50}, QString()},
        {"reversed", true, unset, unset, 1, {100, 50}, {50, 50}, ca::kRotateAuto},
        {"offset", false, 5, 7, 2, {105, 57}, {155, 57}, ca::kRotateAutoReverse},
        {"one unset offset counts as none", false, 5, unset, 0, {100, 50}, {150, 50}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // These keyframe points are decoys: once a path is followed, the animation must carry the
        // path and leave its values empty.
        auto a = keyframes("position", {0, 1}, {ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{1, 1})});
        a->setPositionType(1);
        a->setPositionPathUniqueId("p-2");
        a->setReversePath(c.reverse);
        a->setSelectedXValueOffset(c.xOffset);
        a->setSelectedYValueOffsetFlipIfNeeded(c.yOffset);
        a->setPathRotationMode(c.rotation);
        a->setPathCalculationMode(2);
        auto anim = as<ca::KeyframeAnimation>(a->animation());
        ASSERT_TRUE(anim && anim->path());
        EXPECT_TRUE(anim->values().empty());
        EXPECT_EQ(anim->calculationMode(), ca::kCalculationPaced);
        EXPECT_EQ(anim->rotationMode(), c.rotationMode);
        // Comparing both ends is enough to show the placement and direction of a straight line,
        // and the ends do not depend on how the calculation mode paces the middle.
        for (auto [f, expected] : {std::pair{0.0, c.start}, std::pair{1.0, c.end}}) {
            const cg::Point p = pointAt(*anim, f);
            EXPECT_NEAR(p.x, expected.x, 1e-6) << f;
            EXPECT_NEAR(p.y, expected.y, 1e-6) << f;
        }
    }
    // A followed layer that is missing: calculation mode, but no path and no values.
    auto lost = keyframes("position", {0, 1}, {ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{1, 1})});
    lost->setPositionType(1);
    lost->setPositionPathUniqueId("gone");
    auto lostAnim = as<ca::KeyframeAnimation>(lost->animation());
    ASSERT_TRUE(lostAnim);
    // The points stored in the attribute are not used as a substitute route, so the result is an
    // animation object without any movement data.
    EXPECT_FALSE(lostAnim->path());
    EXPECT_TRUE(lostAnim->values().empty());
}

TEST_F(ZVKeyFrameAttributePreviewTest, NamedEasingPlaysWhereTheAttributeSays) {
    auto a = basic("position", 2, 3, ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{10, 20}));
    // Choosing a title from the list also switches the source of the timing function, which the
    // check two lines down confirms before any animation is built.
    a->setSelectedTimingFunctionTitle(ZVKeyFrameAttribute::torvikEasingList().at(5));
    a->setRepeatCount(2);
    ASSERT_EQ(a->selectedTimingFunctionSource(), 1);
    // Off on the canvas: the chosen curve does not reach the preview.
    EXPECT_TRUE(as<ca::BasicAnimation>(a->animation()));
    canvas->easing = true;
    auto eased = as<ca::KeyframeAnimation>(a->animation());
    ASSERT_TRUE(eased);
    // The named curve is delivered as sampled values, so a basic attribute turns into a keyframe
    // animation. That many steps need one value more, as both ends are included.
    EXPECT_EQ(eased->values().size(), std::size_t(zveasing::kSampleCount + 1));
    // Compared for equality: the final sample must be the to value itself, or the layer would come
    // to rest slightly off its target.
    EXPECT_EQ(eased->values().back().toPoint(), (cg::Point{10, 20}));
    EXPECT_EQ(eased->beginTime(), 2); // not from time 0
    EXPECT_EQ(eased->repeatCount(), 2);

    // A number attribute eases numbers.
    auto fade = basic("opacity", 0, 1, 0.0, 1.0);
    // Easing on the canvas is still switched on from above, so this attribute takes the sampled
    // route as well.
    fade->setSelectedTimingFunctionTitle(ZVKeyFrameAttribute::torvikEasingList().at(5));
    auto easedFade = as<ca::KeyframeAnimation>(fade->animation());
    ASSERT_TRUE(easedFade);
    EXPECT_EQ(easedFade->values().back().toDouble(), 1.0);
}

// ---- Shadows and gradients ----

class ZVHolderPreviewTest : public ZVKeyFrameAttributePreviewTest {
protected:
    // The defaults keep opacity and colour equal between two shadows, so a test changes just the
    // properties it passes. The colour is optional because a shadow may have none.
    static std::shared_ptr<ZVShadowHolder> shadow(double radius, double opacity = 0.5,
                                                  std::optional<cg::Color> color = cg::Color::blackColor()) {
        return animationtest::shadowHolder(radius, opacity, color);
    }
    static constexpr auto gradient = animationtest::gradientHolder;
};

// A shadow is split into one animation for each property that differs. A single difference is
// returned bare, here opacity from 0.25 to 1 with the same radius, while two or more are wrapped
// in a group.
TEST_F(ZVHolderPreviewTest, BasicShadow) {
    auto opacity = basic("shadow", 1, 2, ns::Value(shadow(3, 0.25)), ns::Value(shadow(3, 1)));
    auto single = as<ca::BasicAnimation>(opacity->animation());
    ASSERT_TRUE(single);
    EXPECT_EQ(single->keyPath(), "shadowOpacity");
    EXPECT_EQ(single->beginTime(), 1);

    // (A new shadow attribute starts its from shadow at opacity 0.33.)
    auto two = basic("shadow", 1, 2, ns::Value(shadow(3, 0.33)), ns::Value(shadow(9, 0.33, cg::Color::redColor())));
    two->setRepeatCount(2);
    two->setAutoReverse(true);
    auto group = as<ca::AnimationGroup>(two->animation());
    ASSERT_TRUE(group);
    // Opacity is 0.33 on both sides and gets no member; the colour and the radius, 3 to 9, do.
    ASSERT_EQ(group->animations().size(), 2u);
    EXPECT_EQ(as<ca::BasicAnimation>(group->animations()[0])->keyPath(), "shadowColor");
    EXPECT_EQ(as<ca::BasicAnimation>(group->animations()[1])->keyPath(), "shadowRadius");
    // Begin time, repetition and reversal sit on the group, and the members stay at their
    // defaults. Member times count from the start of the group, so a begin time of 1 on both
    // levels would start the change at 2.
    EXPECT_EQ(group->beginTime(), 1);
    EXPECT_EQ(group->repeatCount(), 2);
    EXPECT_TRUE(group->autoreverses());
    EXPECT_TRUE(hasStaggerKeys(*group));
    for (const auto& m : group->animations()) {
        EXPECT_EQ(m->beginTime(), 0);
        EXPECT_EQ(m->repeatCount(), 0);
        EXPECT_FALSE(m->autoreverses());
    }

    // With the from slot off the keys are chosen against the layer's shadow; no from values.
    auto live = layer->layer();
    live->setShadowColor(cg::Color::blackColor());
    live->setShadowOffset({0, -3});
    live->setShadowRadius(9);
    live->setShadowOpacity(0.33f);
    // The shadow was written straight to the live layer, so the model layer has to be told before
    // its shadow is used as the start of the comparison.
    layer->setNeedUpdateZVShadow();
    // The live layer takes its opacity as a float, and 0.33f widened to double is not quite 0.33.
    // Using the widened number keeps opacity equal on both sides, and with the radius at 9 on both
    // sides the colour is the one difference left.
    two->setToValue(ns::Value(shadow(9, double(0.33f), cg::Color::redColor())));
    two->setEnabledValues({false, true, false});
    auto fromLayer = as<ca::BasicAnimation>(two->animation());
    ASSERT_TRUE(fromLayer);
    EXPECT_EQ(fromLayer->keyPath(), "shadowColor");
    EXPECT_TRUE(fromLayer->fromValue().isNil());
}

TEST_F(ZVHolderPreviewTest, KeyframeShadowAnimatesOnlyWhereAPropertyChanges) {
    // The radius stands still from 0 to 1 and from 4 to 5, so the animation is trimmed to begin at
    // 1 and last 3 seconds. The pause between 2 and 3 lies inside that stretch and must stay,
    // which gives the values 2, 5, 5, 8 at thirds of the duration.
    ns::Array holders;
    for (double r : {2.0, 2.0, 5.0, 5.0, 8.0, 8.0})
        holders.emplace_back(shadow(r, 0.33));
    auto a = keyframes("shadow", {0, 1, 2, 3, 4, 5}, holders);
    a->setRepeatCount(2);
    auto group = as<ca::AnimationGroup>(a->animation());
    ASSERT_TRUE(group);
    // Keyframe shadows come in a group even when a single property changes, unlike the basic ones
    // above.
    ASSERT_EQ(group->animations().size(), 1u);
    auto radius = as<ca::KeyframeAnimation>(group->animations()[0]);
    EXPECT_EQ(radius->keyPath(), "shadowRadius");
    EXPECT_EQ(radius->beginTime(), 1);
    EXPECT_EQ(radius->duration(), 3);
    ASSERT_EQ(radius->keyTimes().size(), 4u);
    EXPECT_NEAR(radius->keyTimes()[1], 1.0 / 3, 1e-6);
    EXPECT_NEAR(radius->keyTimes()[2], 2.0 / 3, 1e-6);
    EXPECT_EQ(animationtest::asDoubles(radius->values()), (std::vector<double>{2, 5, 5, 8}));
    // The attribute repeats as a whole, once: the member plays once inside the group.
    EXPECT_EQ(group->repeatCount(), 2);
    EXPECT_EQ(radius->repeatCount(), 0);

    auto still = keyframes("shadow", {0, 1}, {ns::Value(shadow(2, 0.33)), ns::Value(shadow(2, 0.33))});
    // With no property changing there is nothing to animate, and the result is null and not an
    // empty group.
    EXPECT_FALSE(still->animation());
}

TEST_F(ZVHolderPreviewTest, GradientAnimations) {
    const cg::Color red = cg::Color::redColor(), green = cg::Color::greenColor();
    // The start point moves by 0.0005, which is small enough to count as no change, so nothing is
    // built.
    auto tiny = basic("gradient", 0, 1, ns::Value(gradient(red, {0, 0}, {1, 1})), ns::Value(gradient(red, {0.0005, 0}, {1, 1})));
    EXPECT_FALSE(tiny->gradientAnimation());
    EXPECT_FALSE(tiny->animation()); // gradient timelines build through gradientAnimation

    auto colours = basic("gradient", 1, 2, ns::Value(gradient(red, {0, 0}, {1, 1})), ns::Value(gradient(green, {0, 0}, {1, 1})));
    colours->setRepeatCount(3);
    auto single = as<ca::BasicAnimation>(colours->gradientAnimation());
    ASSERT_TRUE(single);
    // As with basic shadows, a single changed property comes back without a group and then carries
    // the begin time and repeat count itself.
    EXPECT_EQ(single->keyPath(), "colors");
    EXPECT_EQ(single->beginTime(), 1);
    EXPECT_EQ(single->repeatCount(), 3);

    auto two = basic("gradient", 1, 2, ns::Value(gradient(red, {0, 0}, {1, 1})), ns::Value(gradient(green, {0, 0}, {1, 0})));
    two->setRepeatCount(3);
    auto group = as<ca::AnimationGroup>(two->gradientAnimation());
    ASSERT_TRUE(group);
    ASSERT_EQ(group->animations().size(), 2u);
    EXPECT_EQ(group->repeatCount(), 3);
    for (const auto& m : group->animations())
        EXPECT_EQ(m->repeatCount(), 0); // repeated once, at the group
    // Gradient groups do not get the stagger keys that shadow groups carry.
    EXPECT_FALSE(hasStaggerKeys(*group));

    // The colours change in the first segment and the start point in the second. End point and
    // stops stay the same throughout and must not add members.
    auto keyed = keyframes("gradient", {0, 1, 2},
                           {ns::Value(gradient(red, {0, 0}, {1, 1})), ns::Value(gradient(green, {0, 0}, {1, 1})),
                            ns::Value(gradient(green, {0, 0.5}, {1, 1}))});
    auto keyedGroup = as<ca::AnimationGroup>(keyed->gradientAnimation());
    ASSERT_TRUE(keyedGroup);
    QStringList keys;
    for (const auto& m : keyedGroup->animations())
        keys << as<ca::PropertyAnimation>(m)->keyPath();
    EXPECT_EQ(keys, (QStringList{"colors", "startPoint"}));
}

// Between radial states the live gradient layer is animated from the end point and stops it
// is given to draw the first state to those of the next, so the animation passes through the
// ellipses the canvas draws for them (a keyframe keeps the model's end point and stops); a
// start point that moves alone moves that end point too.
TEST_F(ZVHolderPreviewTest, RadialGradientAnimatesBetweenTheEllipsesTheCanvasDraws) {
    const cg::Color red = cg::Color::redColor();
    layer->setFillColorType(1);
    layer->setGradientType(1);
    // Both radii stay fixed for the whole test, so differences between the drawn states come from
    // the start and end points alone.
    layer->setEndRadialGradientRelativeRadius(0.8);
    layer->setInitialRadialGradientRelativeRadius(0.4);
    ASSERT_TRUE(layer->layer());
    auto live = std::dynamic_pointer_cast<ca::GradientLayer>(gradientLayer(*layer->layer()));
    ASSERT_TRUE(live);
    struct Drawn {
        cg::Point end;
        std::vector<double> locations;
    };
    // What the live layer is given for a static state (points y up from the bottom edge).
    auto drawnFor = [&](cg::Point start, cg::Point end) {
        // The model is set first and the live layer read afterwards. The result holds copies, so
        // drawing the next state leaves earlier snapshots as they were.
        layer->setInitialGradientRelativeLocationFlipY(start);
        layer->setEndGradientRelativeLocationFlipY(end);
        return Drawn{live->endPoint(), live->locations()};
    };
    // The third state combines the second start with the first end. It shows where the live end
    // point lands when the start moves alone.
    const cg::Point startA{0.5, 0.5}, endA{1, 0.8}, startB{0.3, 0.4}, endB{0.6, 0.9};
    const Drawn a = drawnFor(startA, endA), b = drawnFor(startB, endB), c = drawnFor(startB, endA);
    // These two checks guard the rest of the test: if the drawn geometry matched the model's, the
    // comparisons below could not tell which of the two was animated.
    ASSERT_GT(std::fabs(a.end.x - endA.x), 0.01) << "the live end point is the ellipse's, not the model's";
    ASSERT_GT(a.locations.front(), 0.1) << "the stops moved out past the start radius";

    // Finds the animation for a key path whether the builder returned it bare or inside a group,
    // and gives null if there is none, so callers need not know how many properties changed.
    auto member = [](const std::shared_ptr<ca::Animation>& animation, const char* key) -> std::shared_ptr<ca::PropertyAnimation> {
        if (auto one = as<ca::PropertyAnimation>(animation); one && one->keyPath() == QString::fromLatin1(key))
            return one;
        if (auto group = as<ca::AnimationGroup>(animation))
            for (const auto& m : group->animations())
                if (auto p = as<ca::PropertyAnimation>(m); p && p->keyPath() == QString::fromLatin1(key))
                    return p;
        return nullptr;
    };
    auto expectPoint = [](const ns::Value& v, cg::Point p) {
        EXPECT_NEAR(v.toPoint().x, p.x, 1e-6);
        EXPECT_NEAR(v.toPoint().y, p.y, 1e-6);
    };

    auto moved = basic("gradient", 0, 1, ns::Value(gradient(red, startA, endA)), ns::Value(gradient(red, startB, endB)));
    auto end = as<ca::BasicAnimation>(member(moved->gradientAnimation(), "endPoint"));
    ASSERT_TRUE(end);
    expectPoint(end->fromValue(), a.end);
    expectPoint(end->toValue(), b.end);

    // Only the start point moves: the live end point follows it.
    auto startOnly = basic("gradient", 0, 1, ns::Value(gradient(red, startA, endA)), ns::Value(gradient(red, startB, endA)));
    auto follows = as<ca::BasicAnimation>(member(startOnly->gradientAnimation(), "endPoint"));
    ASSERT_TRUE(follows);
    expectPoint(follows->fromValue(), a.end);
    expectPoint(follows->toValue(), c.end);

    // Keytimes: the stops moved out as the live layer's are, and the end point follows the start.
    auto spread = gradient(red, startB, endA);
    spread->setLocations({0, 0.5});
    auto keyed = keyframes("gradient", {0, 1, 2},
                           {ns::Value(gradient(red, startA, endA)), ns::Value(gradient(red, startB, endA)), ns::Value(spread)});
    const std::shared_ptr<ca::Animation> keyedAnimation = keyed->gradientAnimation();
    auto keyedEnd = as<ca::KeyframeAnimation>(member(keyedAnimation, "endPoint"));
    ASSERT_TRUE(keyedEnd);
    // The end point changes in the first segment alone, so it has two values although the
    // attribute has three keytimes.
    ASSERT_EQ(keyedEnd->values().size(), 2u);
    expectPoint(keyedEnd->values()[0], a.end);
    expectPoint(keyedEnd->values()[1], c.end);
    auto keyedLocations = as<ca::KeyframeAnimation>(member(keyedAnimation, "locations"));
    ASSERT_TRUE(keyedLocations);
    ASSERT_FALSE(keyedLocations->values().empty());
    // One value of a locations animation is itself an array of stops, so the last keyframe has to
    // be unpacked before its two stops can be compared.
    const ns::Array last = keyedLocations->values().back().toArray();
    ASSERT_EQ(last.size(), 2u);
    // The stops are squeezed into the range from the inner edge to 1: 0 lands on the inner edge
    // and 0.5 halfway between it and 1. An inner edge of 0.5, for example, would turn 0.5 into
    // 0.75.
    const double inner = a.locations.front();
    EXPECT_NEAR(last[0].toDouble(), inner, 1e-6);
    EXPECT_NEAR(last[1].toDouble(), inner + 0.5 * (1 - inner), 1e-6);
}

// A scene played through the live-layer stand-in: what its presentation shows at chosen times.
TEST_F(ZVKeyFrameAttributePreviewTest, SceneOnTheLiveLayers) {
    auto fade = keyframes("opacity", {1, 2, 3}, numbers({0.0, 1.0, 0.5}));
    auto move = basic("position", 0, 2, ns::Value(cg::Point{100, 100}), ns::Value(cg::Point{300, 100}));
    auto live = layer->layer();
    // Read before anything is added, because at 0.5 seconds the fade has not begun and the layer
    // should still show this value.
    const double model = live->opacity();
    // The playback wraps a layer's animations in one group that starts now.
    auto group = ca::AnimationGroup::animation();
    group->setAnimations({fade->animation(), move->animation()});
    group->setDuration(3);
    group->setFillMode(ca::kFillModeForwards);
    group->setRemovedOnCompletion(false);
    // Core Animation takes a begin time of 0 to mean the moment of adding. A tiny positive number
    // pins the start to practically 0, so the times in the table count from there.
    group->setBeginTime(1e-300);
    live->addAnimation(group, "baseAnimation");
    struct Case {
        double t, opacity;
        cg::Point position;
    };
    // At 0.5 the move is a quarter done, 100 + 200 / 4 = 150. At 1.5 the fade is halfway from 0 to
    // 1, and at 2.5 halfway from 1 to 0.5, which is 0.75. At 3.5 both have ended and hold their
    // last values.
    const Case cases[] = {
        {0.5, model, {150, 100}}, {1.5, 0.5, {250, 100}}, {2.5, 0.75, {300, 100}}, {3.5, 0.5, {300, 100}},
    };
    for (const Case& c : cases) {
        auto p = live->presentationLayer(c.t);
        EXPECT_NEAR(p->opacity(), c.opacity, 1e-6) << c.t;
        EXPECT_NEAR(p->position().x, c.position.x, 1e-6) << c.t;
        EXPECT_NEAR(p->position().y, c.position.y, 1e-6) << c.t;
    }
}

} // namespace
