/*
 * Checks a set of easing curves and the keyframe animations sampled from them. A curve is picked
 * by an integer code and called with elapsed time, start value, change and duration, so the third
 * argument is a difference and not the end value. The animation builders take start and end values
 * instead and store the eased samples in values(). The last test follows such an animation onto a
 * layer, whose own property must then hold the end value.
 */
#include "animation/ZVEasingEquations.h"

#include "platform/ca/Layer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using zveasing::blockForCAAnimationEasingFunction;

TEST(ZVEasingEquations, EveryCurveStartsAndEndsOnItsValues) {
    for (std::int32_t code = 0; code < ZVEasingEquationCount; ++code) {
        const zveasing::Curve f = blockForCAAnimationEasingFunction(code);
        // The changes cover a rise below 5, a rise above 5 and a fall, since the elastic curves
        // pick their amplitude by the size of the change.
        for (double c : {1.0, 8.0, -3.0}) {
            EXPECT_NEAR(f(0, 2, c, 1.5), 2, 1e-9) << code << " c=" << c;
            EXPECT_NEAR(f(1.5, 2, c, 1.5), 2 + c, 1e-9) << code << " c=" << c;
        }
        // The last sample of every sampled animation is the end value exactly.
        auto a = zveasing::animationWithKeyPath("opacity", 1.3, 0.1, 0.7, code);
        // 250 equal steps need 251 samples. ASSERT stops here on a wrong count, before back() and
        // front() could read an empty list.
        ASSERT_EQ(a->values().size(), 251u);
        EXPECT_EQ(a->values().back().toDouble(), 0.7) << code;
        EXPECT_NEAR(a->values().front().toDouble(), 0.1, 1e-12) << code;
    }
}

TEST(ZVEasingEquations, KnownValues) {
    struct Case {
        const char* what;
        ZVEasingEquation code;
        double t, b, c, d, expected;
    };
    const double s = 1.70158;
    // Independent form of the elastic curve with a fixed period of 0.3. The phase q is 0.3 / 2π *
    // asin(c / a), which makes the curve reach b + c at t = d. With a equal to c, asin(1) is π/2
    // and q is 0.3 / 4 = 0.075.
    const auto elasticIn = [](double t, double b, double c, double d, double a, double q) {
        const double u = t / d;
        return b - a * std::pow(2, 10 * (u - 1)) * std::sin(((u - 1) * d - q) * 2 * M_PI / 0.3);
    };
    // Some rows check each other: bounce in at half is 1 - 0.765625 = 0.234375 of the change, the
    // mirror of bounce out. Back in gives about -0.088 at half, so a curve may leave the range
    // between its end points.
    const Case cases[] = {
        {"linear", ZVEasingLinear, 0.25, 0, 10, 1, 2.5},
        {"quadratic in", ZVEasingQuadraticIn, 0.5, 0, 1, 1, 0.25},
        {"cubic in-out first half", ZVEasingCubicInOut, 0.25, 0, 1, 1, 0.0625},
        {"sine out", ZVEasingSineOut, 0.5, 0, 1, 1, std::sin(M_PI / 4)},
        {"exponential in at 0 is b exactly", ZVEasingExponentialIn, 0, 3, 5, 1, 3},
        {"exponential out at d is b + c exactly", ZVEasingExponentialOut, 2, 3, 5, 2, 8},
        {"circular out", ZVEasingCircularOut, 0.5, 0, 1, 1, std::sqrt(0.75)},
        {"back in", ZVEasingBackIn, 0.5, 0, 1, 1, 0.25 * ((s + 1) * 0.5 - s)},
        {"bounce out at half", ZVEasingBounceOut, 0.5, 1, 2, 1, 1 + 0.765625 * 2},
        {"bounce in at half", ZVEasingBounceIn, 0.5, 1, 2, 1, 1 + 0.234375 * 2},
        {"elastic in, small change: amplitude 5", ZVEasingElasticIn, 0.8, 0, 1, 1,
         elasticIn(0.8, 0, 1, 1, 5, 0.3 / (2 * M_PI) * std::asin(0.2))},
        {"elastic in, large change: its own amplitude", ZVEasingElasticIn, 0.8, 0, 8, 1, elasticIn(0.8, 0, 8, 1, 8, 0.075)},
        {"elastic in, just above 5", ZVEasingElasticIn, 0.8, 0, 5.5, 1, elasticIn(0.8, 0, 5.5, 1, 5.5, 0.075)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(blockForCAAnimationEasingFunction(c.code)(c.t, c.b, c.c, c.d), c.expected, 1e-9) << c.what;
}

TEST(ZVEasingEquations, SampledAnimations) {
    auto linear = zveasing::animationWithKeyPath("opacity", 1, 0.0, 10.0, ZVEasingLinear);
    EXPECT_EQ(linear->duration(), 1);
    EXPECT_FALSE(linear->isRemovedOnCompletion());
    EXPECT_EQ(linear->fillMode(), ca::kFillModeForwards);
    EXPECT_TRUE(linear->keyTimes().empty()); // spread evenly
    // One step is 10 / 250 = 0.04, so sample 249 is 9.96.
    EXPECT_NEAR(linear->values()[1].toDouble(), 0.04, 1e-12);
    EXPECT_NEAR(linear->values()[249].toDouble(), 9.96, 1e-12);
    EXPECT_EQ(linear->values()[250].toDouble(), 10);

    auto points = zveasing::animationWithKeyPath("position", 2, ns::Value(cg::Point{0, 10}), ns::Value(cg::Point{100, 30}),
                                                 ZVEasingQuadraticIn);
    ASSERT_EQ(points->values().size(), 251u);
    // Sample 125 is half time, where quadratic in has covered 0.25 of the change: 0 + 0.25 * 100 =
    // 25 and 10 + 0.25 * 20 = 15.
    EXPECT_NEAR(points->values()[125].toPoint().x, 25, 1e-9); // x and y eased apart
    EXPECT_NEAR(points->values()[125].toPoint().y, 15, 1e-9);
    EXPECT_EQ(points->values().back().toPoint(), (cg::Point{100, 30}));
    // Without a start point there is nothing to ease.
    EXPECT_TRUE(zveasing::animationWithKeyPath("position", 1, ns::Value(), ns::Value(cg::Point{1, 1}), 3)->values().empty());

    const cg::Transform3D end = cg::Transform3D::makeTranslation(10, 0, 0);
    auto transform = zveasing::transformAnimationWithDuration(1, cg::Transform3D::identity(), end, ZVEasingLinear);
    EXPECT_EQ(transform->keyPath(), "transform");
    EXPECT_NEAR(transform->values()[125].toTransform3D().m41, 5, 1e-9);
    EXPECT_EQ(transform->values().back().toTransform3D(), end);
}

TEST(ZVEasingEquations, AddingToALayerLeavesItAtTheEnd) {
    auto layer = ca::Layer::layer();
    layer->setOpacity(0.25f);
    zveasing::addAnimationToLayer(*layer, "opacity", 1, 0.75, ZVEasingBounceOut);
    // The layer's own opacity moves from 0.25 to the end value as soon as the animation is added,
    // without any time passing.
    EXPECT_FLOAT_EQ(layer->opacity(), 0.75f);
    ASSERT_EQ(layer->animations().size(), 1u);
    const cg::Transform3D turned = cg::Transform3D::makeRotation(1, 0, 0, 1);
    zveasing::addAnimationToLayer(*layer, 1, turned, ZVEasingLinear);
    // This overload takes no key path and sets the layer's transform. Exact equality holds only if
    // the end matrix itself is stored, not a recomputed one.
    EXPECT_EQ(layer->transform(), turned);
}

} // namespace
