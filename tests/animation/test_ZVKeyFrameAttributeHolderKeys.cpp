/*
 * Checks which parts of a shadow or gradient need an animation of their own, and how many
 * animations an attribute makes in total. Such values are holder objects with several parts, and
 * the attribute lists the keys whose parts differ; its animation count is the length of that list.
 * A basic attribute compares its from and to holders, or the layer's present state when the from
 * slot is off. A keyframe attribute looks for changes along its whole list of holders instead.
 */
#include "AnimationTestSupport.h"

#include "layers/ZVGradientHolder.h"
#include "layers/ZVShadowHolder.h"

namespace {

using animationtest::AnimationTest;

// Builds holders that differ only in the parts a test names, so an unexpected key in a result
// points to the comparison and not to the setup.
class ZVKeyFrameAttributeHolderKeysTest : public AnimationTest {
protected:
    static std::shared_ptr<ZVShadowHolder> shadow(double radius, double opacity = 0.33,
                                                  std::optional<cg::Color> color = cg::Color::blackColor()) {
        return animationtest::shadowHolder(radius, opacity, color);
    }
    static constexpr auto gradient = animationtest::gradientHolder;
    // The from and to slots both taking part (a new basic attribute leaves the from slot out).
    const ns::Array fromAndTo = {true, true, false};

    static ns::Array holders(const std::vector<std::shared_ptr<ns::Object>>& list) {
        ns::Array a;
        for (const auto& h : list)
            a.emplace_back(h);
        return a;
    }
};

// The span starts at the last keyframe before the first change and ends at the first keyframe
// after the last change. For radii 2, 2, 5, 5, 8, 8 that is index 1 to index 4, since the
// stretches at either end hold still. Without a change both results are ns::NotFound.
TEST_F(ZVKeyFrameAttributeHolderKeysTest, ChangeSpanOfOneKeyAcrossTheKeyframes) {
    struct Case {
        const char* what;
        std::vector<double> radii;
        std::int64_t start, end;
    };
    const Case cases[] = {
        {"constant ends are left out", {2, 2, 5, 5, 8, 8}, 1, 4},
        {"one change in the middle", {3, 3, 7, 7}, 1, 2},
        {"changes from the first keyframe to the last", {1, 2, 3}, 0, 2},
        {"never changes", {4, 4, 4}, ns::NotFound, ns::NotFound},
    };
    for (const Case& c : cases) {
        std::vector<double> times;
        std::vector<std::shared_ptr<ns::Object>> list;
        for (std::size_t i = 0; i < c.radii.size(); ++i) {
            times.push_back(double(i));
            list.push_back(shadow(c.radii[i]));
        }
        auto a = keyframes("shadow", times, holders(list));
        std::int64_t start = -1, end = -1;
        a->checkSameValueForKey("shadowRadius", &start, &end);
        EXPECT_EQ(start, c.start) << c.what;
        EXPECT_EQ(end, c.end) << c.what;
        // Only the radius varies between these holders, so the key list has one entry or none and
        // the animation count follows it.
        const bool changes = c.start != ns::NotFound;
        EXPECT_EQ(a->shadowKeypathsThatNeedAnimation(), changes ? QStringList{"shadowRadius"} : QStringList{}) << c.what;
        EXPECT_EQ(a->animationCount(), changes ? 1 : 0) << c.what;
        // Only a basic attribute compares two holders.
        EXPECT_FALSE(a->shadowKeypathsThatNeedAnimationFromShadow(shadow(1), shadow(2)).has_value()) << c.what;
    }
}

TEST_F(ZVKeyFrameAttributeHolderKeysTest, BasicShadowKeysThatDiffer) {
    // The factory gives a new shadow attribute's from shadow an opacity of 0.33.
    auto onlyOpacity = make("shadow", 0, 1, ns::Value(shadow(4, 0.9)), ns::Value(shadow(4, 1.0)));
    onlyOpacity->setAnimationType(ZVKeyframeAnimationTypeBasic);
    onlyOpacity->setEnabledValues(fromAndTo);
    EXPECT_EQ(onlyOpacity->shadowKeypathsThatNeedAnimation(), QStringList{"shadowOpacity"});

    // The from shadow is made with opacity 0.3 but ends up at 0.33, equal to the to shadow, so
    // shadowOpacity is missing from the expected keys although the two arguments differ.
    auto colourAndRadius = make("shadow", 0, 1, ns::Value(shadow(4, 0.3)),
                                ns::Value(shadow(9, 0.33, cg::Color::redColor())));
    colourAndRadius->setAnimationType(ZVKeyframeAnimationTypeBasic);
    colourAndRadius->setEnabledValues(fromAndTo);
    EXPECT_EQ(colourAndRadius->shadowKeypathsThatNeedAnimation(), (QStringList{"shadowColor", "shadowRadius"}));
    EXPECT_EQ(colourAndRadius->animationCount(), 2);

    // With the from slot off, the layer's current shadow (as its live layer shows it) is the
    // starting point.
    auto live = layer->layer();
    live->setShadowColor(cg::Color::blackColor());
    live->setShadowOffset({0, -3});
    live->setShadowRadius(9);
    live->setShadowOpacity(0.5f);
    // The holder has to be marked as outdated after the live layer is changed, so that the
    // comparison sees the values set above.
    layer->setNeedUpdateZVShadow();
    // Radius 9 and opacity 0.5 repeat what the live layer was given, which leaves the colour as
    // the only difference.
    auto fromLayer = make("shadow", 0, 1, {}, ns::Value(shadow(9, 0.5, cg::Color::redColor())));
    fromLayer->setAnimationType(ZVKeyframeAnimationTypeBasic);
    fromLayer->setEnabledValues({false, true, false});
    EXPECT_EQ(fromLayer->shadowKeypathsThatNeedAnimation(), QStringList{"shadowColor"});

    // Missing holders: no from shadow gives nothing; a missing to shadow differs wherever the
    // from shadow holds something (a colourless shadow has no colour to lose).
    EXPECT_EQ(colourAndRadius->shadowKeypathsThatNeedAnimationFromShadow(nullptr, shadow(1)), QStringList{});
    EXPECT_EQ(colourAndRadius->shadowKeypathsThatNeedAnimationFromShadow(shadow(1, 0.5, std::nullopt), nullptr),
              (QStringList{"shadowOpacity", "shadowOffset", "shadowRadius"}));
}

TEST_F(ZVKeyFrameAttributeHolderKeysTest, GradientKeysThatChange) {
    const cg::Color red = cg::Color::redColor(), green = cg::Color::greenColor();
    struct Case {
        const char* what;
        std::shared_ptr<ZVGradientHolder> from, to;
        QStringList keys;
    };
    // A start point moved by 0.0005 counts as unmoved. A missing gradient counts as having both
    // points at zero, so endPoint {1, 1} differs from it while startPoint {0, 0} does not. Colours
    // and locations are listed when the from gradient is missing, but not when the to gradient is.
    const Case cases[] = {
        {"start point moved by less than the tolerance", gradient(red, {0, 0}, {1, 1}), gradient(red, {0.0005, 0}, {1, 1}),
         {}},
        {"colours and end point", gradient(red, {0, 0}, {1, 1}), gradient(green, {0, 0}, {1, 0}), {"colors", "endPoint"}},
        {"no from gradient: stops and points from nothing", nullptr, gradient(red, {0, 0}, {1, 1}),
         {"colors", "locations", "endPoint"}},
        {"no to gradient: nothing to animate the stops to", gradient(red, {0, 0}, {1, 1}), nullptr, {"endPoint"}},
    };
    for (const Case& c : cases) {
        auto a = make("gradient", 0, 1, ns::Value(c.from), ns::Value(c.to));
        a->setAnimationType(ZVKeyframeAnimationTypeBasic);
        a->setEnabledValues(fromAndTo);
        EXPECT_EQ(a->gradientKeypathsThatNeedAnimationFromGradient(c.from, c.to), c.keys) << c.what;
        // The attribute's own comparison is checked only when both holders exist; the cases with a
        // missing one go through the explicit call above.
        if (c.from && c.to) {
            EXPECT_EQ(a->gradientKeypathsThatNeedAnimation(), c.keys) << c.what;
            EXPECT_EQ(a->animationCount(), c.keys.size()) << c.what;
        }
    }

    // With the from slot off (as made) the layer's gradient fill is compared.
    layer->setGradient(std::make_shared<cg::Gradient>(green, cg::Color::blueColor()));
    layer->setInitialGradientRelativeLocationFlipY({0, 0});
    layer->setEndGradientRelativeLocationFlipY({1, 0});
    layer->setNeedUpdateZVGradient();
    // The red from gradient must be ignored: compared with the to gradient, it would give colors
    // and endPoint. The layer's fill matches the to gradient, so nothing is left to animate.
    auto basic = make("gradient", 0, 1, ns::Value(gradient(red, {0, 0}, {1, 1})), ns::Value(gradient(green, {0, 0}, {1, 0})));
    basic->setAnimationType(ZVKeyframeAnimationTypeBasic);
    EXPECT_EQ(basic->gradientKeypathsThatNeedAnimation(), QStringList{});

    // Keyframes whose locations never change animate no locations.
    auto keyed = keyframes("gradient", {0, 1, 2},
                           holders({gradient(red, {0, 0}, {1, 1}), gradient(green, {0, 0}, {1, 1}),
                                    gradient(green, {0, 0.5}, {1, 1})}));
    // One change anywhere along the keyframes is enough for a key: the colours change between the
    // first two, the start point between the last two. The pairwise comparison below gives no
    // result at all, rather than an empty list, because the attribute is not basic.
    EXPECT_EQ(keyed->gradientKeypathsThatNeedAnimation(), (QStringList{"colors", "startPoint"}));
    EXPECT_FALSE(keyed->gradientKeypathsThatNeedAnimationFromGradient(layer->zvGradient(), layer->zvGradient()).has_value());
}

// Values that are not holders are animated whole: a position makes one animation even though both
// x and y change.
TEST_F(ZVKeyFrameAttributeHolderKeysTest, OtherTimelinesMakeOneAnimation) {
    EXPECT_EQ(make("opacity", 0, 1, 0.0, 1.0)->animationCount(), 1);
    EXPECT_EQ(make("position", 0, 1, cg::Point{0, 0}, cg::Point{5, 5})->animationCount(), 1);
}

} // namespace
