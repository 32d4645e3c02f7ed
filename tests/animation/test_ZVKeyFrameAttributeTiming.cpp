/*
 * Checks how a timing choice travels between the title shown to the user, the stored code and the
 * curve that is played. An attribute has one timing of its own, plus a code and a curve for each
 * segment between neighbouring keytimes. The tests choose by title or by code and then read the
 * other forms back, because a code that changes without its curve would show one timing and play
 * another. Undo has to bring the forms back together.
 */
#include "AnimationTestSupport.h"

namespace {

using animationtest::AnimationTest;
using animationtest::numbers;

class ZVKeyFrameAttributeTimingTest : public AnimationTest {};

TEST_F(ZVKeyFrameAttributeTimingTest, ValueTypeOfUnlistedKeypathsFollowsTheFirstValue) {
    auto a = make("transform.rotation.z", 0, 1, 0.5, 1.0);
    EXPECT_EQ(a->keyframeValueType(), ZVKeyframeValueTypeNumber);
    auto colour = make("someColour", 0, 1, ns::Value(cg::Color::redColor()), ns::Value());
    EXPECT_EQ(colour->keyframeValueType(), ZVKeyframeValueTypeColor);
    // Nothing to go by yet: 0, worked out again once a value arrives.
    auto open = make("custom", 0, 1, ns::Value(), ns::Value());
    EXPECT_EQ(open->keyframeValueType(), ZVKeyframeValueTypeOther);
    open->setToValue(2.0);
    EXPECT_EQ(open->keyframeValueType(), ZVKeyframeValueTypeNumber);
    // The colour does not count here: opacity has a fixed value type, and only keypaths without
    // one are judged by their value.
    EXPECT_EQ(make("opacity", 0, 1, ns::Value(cg::Color::redColor()), {})->keyframeValueType(), ZVKeyframeValueTypeFraction);
}

TEST_F(ZVKeyFrameAttributeTimingTest, OfferedTitles) {
    struct Case {
        const char* what;
        int kind;
        const char* keypath;
        int type;
        bool easing;
        int count;
    };
    // The long list of 33 needs three things at once: the basic type, easing switched on, and
    // position or transform as the keypath. Missing one of them leaves 6 titles, and kind 7 has 4
    // even with easing on.
    const Case cases[] = {
        {"basic position with easing", 1, "position", ZVKeyframeAnimationTypeBasic, true, 33},
        {"basic transform with easing", 1, "transform", ZVKeyframeAnimationTypeBasic, true, 33},
        {"basic position without easing", 1, "position", ZVKeyframeAnimationTypeBasic, false, 6},
        {"keyframe position with easing", 1, "position", ZVKeyframeAnimationTypeKeyframe, true, 6},
        {"basic opacity with easing", 1, "opacity", ZVKeyframeAnimationTypeBasic, true, 6},
        {"view layer with easing", 7, "position", ZVKeyframeAnimationTypeBasic, true, 4},
    };
    for (const Case& c : cases) {
        setKind(c.kind);
        canvas->easing = c.easing;
        auto a = make(c.keypath, 0, 1, {}, {});
        a->setAnimationType(c.type);
        const QStringList titles = a->timingFunctionList();
        EXPECT_EQ(titles.size(), c.count) << c.what;
        // Keyframe exists as a timing code but is not offered as a title.
        EXPECT_FALSE(titles.contains("Keyframe")) << c.what;
        EXPECT_EQ(a->keyframeTimingFunctionList(), titles) << c.what;
    }
    setKind(7);
    EXPECT_EQ(make("position", 0, 1, {}, {})->timingFunctionList(),
              (QStringList{"Linear", "Ease In", "Ease Out", "Ease In Ease Out"}));
}

TEST_F(ZVKeyFrameAttributeTimingTest, ChoosingTheAttributesTimingByTitle) {
    auto a = make("position", 0, 1, {}, {});
    endEvent();
    // An easing title has no standard code, so the code reads Linear and the source tells that the
    // title must come from the easing function. Choosing a standard title switches the source
    // back.
    a->setSelectedTimingFunctionTitle("Ease In Bounce");
    EXPECT_EQ(a->timingFunction(), ZVTimingFunctionLinear);
    EXPECT_EQ(a->selectedTimingFunctionSource(), ZVTimingFunctionSourceEasing);
    EXPECT_EQ(a->selectedTimingFunctionTitle(), "Ease In Bounce");
    a->setSelectedTimingFunctionTitle("Ease Out");
    EXPECT_EQ(a->timingFunction(), ZVTimingFunctionEaseOut);
    EXPECT_EQ(a->selectedTimingFunctionSource(), ZVTimingFunctionSourceStandard);
    EXPECT_EQ(a->selectedTimingFunctionTitle(), "Ease Out");
    endEvent();
    // Both choices were made between the same two endEvent() calls, so one undo takes back both
    // and returns to Linear, not to Ease In Bounce.
    canvas->undo->undo();
    EXPECT_EQ(a->timingFunction(), ZVTimingFunctionLinear);
    EXPECT_EQ(a->selectedTimingFunctionTitle(), "Linear");
}

TEST_F(ZVKeyFrameAttributeTimingTest, FunctionsOfCodes) {
    auto a = make("opacity", 0, 1, 0.0, 1.0);
    a->setFirstTimingFunctionPoint({0.3, 0.2});
    a->setSecondTimingFunctionPoint({0.7, 0.9});
    const ca::TimingFunctionRef custom = a->timingFunctionForForFunctionName(ZVTimingFunctionCustom);
    ASSERT_TRUE(custom);
    // Control points are numbered x1, y1, x2, y2, so 0 is the first point's x and 3 is the second
    // point's y.
    EXPECT_FLOAT_EQ(custom->controlPoint(0), 0.3f);
    EXPECT_FLOAT_EQ(custom->controlPoint(3), 0.9f);
    // A code without a curve of its own gives an empty reference, so callers have to test the
    // result before using it.
    EXPECT_FALSE(a->timingFunctionForForFunctionName(ZVTimingFunctionKeyframe));
    EXPECT_FALSE(a->timingFunctionForForFunctionName(9));
    a->setTimingFunction(ZVTimingFunctionKeyframe);
    EXPECT_FALSE(a->selectedTimingFunction());
    a->setTimingFunction(12); // no such code: kept
    EXPECT_EQ(a->timingFunction(), ZVTimingFunctionKeyframe);
    // No easing has been chosen, yet there is a function to use, titled Default.
    EXPECT_TRUE(a->easingFunction());
    EXPECT_EQ(a->easingFunction()->title(), "Default");
}

TEST_F(ZVKeyFrameAttributeTimingTest, SegmentArraysAreMadeOnFirstRequest) {
    auto a = keyframes("opacity", {0, 1, 2, 3}, numbers({0, 1, 0, 1}));
    // The attribute's timing is set before the arrays are first read, so they are filled with it.
    // Four keytimes make three segments.
    a->setTimingFunction(ZVTimingFunctionCustom);
    EXPECT_EQ(a->keyframeTimingFunctions(), (std::vector<std::int32_t>(3, ZVTimingFunctionCustom)));
    const auto functions = a->keyframeRealTimingFunctions();
    ASSERT_EQ(functions.size(), 3u);
    EXPECT_FLOAT_EQ(functions[0]->controlPoint(0), 0.25f); // the attribute's custom curve

    // Codes without a function of their own play linearly.
    auto b = keyframes("opacity", {0, 1, 2}, numbers({0, 1, 0}));
    b->setKeyframeTimingFunctions({ZVTimingFunctionKeyframe, 9});
    for (const auto& f : b->keyframeRealTimingFunctions())
        EXPECT_TRUE(f->isEqual(*zvkeyframe::linearTimingFunction()));
}

// A segment's timing chosen by its title reaches the curve playback uses (and the archive
// keeps), not only the code.
TEST_F(ZVKeyFrameAttributeTimingTest, SegmentTitleReachesThePlayedCurve) {
    auto a = keyframes("opacity", {0, 1, 2, 3}, numbers({0, 1, 0, 1}));
    // Keytime i ends segment i - 1, so selecting keytime 2 edits entry 1 of the arrays.
    a->setSelectedKeytimeIndex(2);
    EXPECT_EQ(a->currentKeytimeTimingFunctionTitle(), "Linear");
    endEvent();
    a->setCurrentKeytimeTimingFunctionTitle("Ease In");
    EXPECT_EQ(a->keyframeTimingFunctions(), (std::vector<std::int32_t>{1, 2, 1}));
    EXPECT_TRUE(a->keyframeRealTimingFunctions()[1]->isEqual(*zvkeyframe::namedTimingFunction(ZVTimingFunctionEaseIn)));
    EXPECT_TRUE(a->currentKeytimeRealTimingFunction()->isEqual(*zvkeyframe::namedTimingFunction(ZVTimingFunctionEaseIn)));
    EXPECT_EQ(a->currentKeytimeTimingFunctionTitle(), "Ease In");
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(a->keyframeTimingFunctions(), (std::vector<std::int32_t>{1, 1, 1}));
    // The curve is checked besides the code, since an undo that restored only the code would go on
    // playing Ease In.
    EXPECT_TRUE(a->keyframeRealTimingFunctions()[1]->isEqual(*zvkeyframe::linearTimingFunction()));

    a->setSelectedKeytimeIndex(0);
    EXPECT_EQ(a->currentKeytimeTimingFunctionTitle(), "-");
    EXPECT_FALSE(a->currentKeytimeRealTimingFunction());
    a->setCurrentKeytimeTimingFunction(ZVTimingFunctionEaseOut); // keytime 0 has no segment
    EXPECT_EQ(a->keyframeTimingFunctions(), (std::vector<std::int32_t>{1, 1, 1}));
}

TEST_F(ZVKeyFrameAttributeTimingTest, TheCurveEditorsOrder) {
    auto a = keyframes("opacity", {0, 1, 2}, numbers({0, 1, 0}));
    a->setSelectedKeytimeIndex(1);
    // The points come first and the code second. Setting the code must keep the curve just made:
    // y1 has to read 0.1 afterwards, not the value of the attribute's own custom curve.
    a->updateCurrentKeyframeCustomTimingFunction({0.2, 0.1}, {0.3, 0.9});
    a->setCurrentKeytimeTimingFunction(ZVTimingFunctionCustom);
    EXPECT_EQ(a->keyframeTimingFunctions()[0], ZVTimingFunctionCustom);
    EXPECT_FLOAT_EQ(a->currentKeytimeRealTimingFunction()->controlPoint(1), 0.1f);
    // Outside the segments nothing happens.
    a->updateKeyframeForTimingFunction(ZVTimingFunctionEaseIn, 5);
    // The index counts keytimes, so 0 has no segment before it, and 5 in the call above lies past
    // the last keytime. The 5 expected below is the custom code, not that index.
    a->updateKeyframeForTimingFunction(ZVTimingFunctionEaseIn, 0);
    EXPECT_EQ(a->keyframeTimingFunctions(), (std::vector<std::int32_t>{5, 1}));
}

} // namespace
