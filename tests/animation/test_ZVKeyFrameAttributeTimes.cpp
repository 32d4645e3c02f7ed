/*
 * Checks how an attribute's from and to times, its keytimes and its stagger between sublayers
 * react to edits. The tests build an attribute, change a time through one setter and read back
 * both the times in seconds and the keytimes, which are fractions from 0 to 1 of the span between
 * the ends. Some edits stretch the span and keep the fractions, others keep the seconds and work
 * the fractions out again. Tests of undo call endEvent() after the edit and before undo().
 */
#include "AnimationTestSupport.h"

#include <cmath>
#include <limits>

namespace {

using animationtest::AnimationTest;
using animationtest::numbers;

class ZVKeyFrameAttributeTimesTest : public AnimationTest {};

// ASSERT_EQ leaves only this helper when the sizes differ. That keeps the loop from reading past
// the shorter list, but the calling test carries on.
void expectKeytimes(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << "keytime " << i;
}

TEST_F(ZVKeyFrameAttributeTimesTest, MovingAnEndStretchesEveryKeytime) {
    auto a = keyframes("opacity", {1, 2, 3}, numbers({0, 0.5, 1}));
    // The span becomes 1 to 5 s while the fractions stay, so the middle keyframe moves to 1 + 0.5
    // * 4 = 3 s.
    a->setToTime(5);
    expectKeytimes(a->keytimes(), {0, 0.5, 1});
    EXPECT_DOUBLE_EQ(a->timeAtKeyframeIndex(1), 3);
    // keytimeValues, for the timeline panel, follow 0.2 s later (the duration is announced).
    EXPECT_NEAR(a->keytimeValues()[2], 3, 1e-6);
    loop.advance(0.25);
    EXPECT_NEAR(a->keytimeValues()[2], 5, 1e-6);
}

TEST_F(ZVKeyFrameAttributeTimesTest, StartNeverNegativeAndTimesFinite) {
    auto a = make("opacity", 1, 3, 0.0, 1.0);
    a->setFromTime(-4);
    EXPECT_EQ(a->fromTime(), 0);
    // A time that is not finite is ignored and the old one stays, whereas -4 above was clamped to
    // 0.
    a->setToTime(std::numeric_limits<double>::quiet_NaN());
    a->setFromTime(std::numeric_limits<double>::infinity());
    EXPECT_EQ(a->toTime(), 3);
    EXPECT_EQ(a->fromTime(), 0);
    a->setStartTime(-2);
    EXPECT_EQ(a->fromTime(), 0);
    // setStartTime() shifts both ends and keeps the length of 3 s, so 0 to 3 becomes 2 to 5.
    a->setStartTime(2);
    EXPECT_EQ(a->fromTime(), 2);
    EXPECT_EQ(a->toTime(), 5);
}

TEST_F(ZVKeyFrameAttributeTimesTest, FixingTheOtherKeytimes) {
    struct Case {
        const char* what;
        bool end;
        double time;
        std::vector<double> keytimes;
        double from, to;
    };
    // The middle keyframe sits at 2 s and must stay there. With the end at 4 its keytime becomes
    // (2 - 1) / (4 - 1) = 1/3, and with the start at 0 it becomes 2/3. An end that would reach or
    // pass it is refused outright, while -1 is clamped to 0 and then accepted.
    const Case cases[] = {
        {"end later", true, 4, {0, 1.0 / 3, 1}, 1, 4},
        {"end onto the middle keytime", true, 2, {0, 0.5, 1}, 1, 3},
        {"start earlier", false, 0, {0, 2.0 / 3, 1}, 0, 3},
        {"start onto the middle keytime", false, 2, {0, 0.5, 1}, 1, 3},
        {"start past the middle keytime", false, 2.5, {0, 0.5, 1}, 1, 3},
        {"start before the animation", false, -1, {0, 2.0 / 3, 1}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = keyframes("opacity", {1, 2, 3}, numbers({0, 0.5, 1}));
        if (c.end)
            a->setToTimeFixOtherKeytime(c.time, true);
        else
            a->setFromTimeFixOtherKeytime(c.time, true);
        expectKeytimes(a->keytimes(), c.keytimes);
        EXPECT_DOUBLE_EQ(a->fromTime(), c.from);
        EXPECT_DOUBLE_EQ(a->toTime(), c.to);
    }
}

// Keytimes rebuilt from times: the ends must be far enough apart to divide by, and the times
// in order; anything else is refused and changes nothing.
TEST_F(ZVKeyFrameAttributeTimesTest, KeytimesFromTimesRefuseUnusableTimes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<double> times;
        bool accepted;
    };
    // In the accepted row the middle time gives (1 - 0.5) / (2.5 - 0.5) = 0.25.
    const Case cases[] = {
        {"sound", {0.5, 1, 2.5}, true},
        {"equal ends", {2, 2}, false},
        {"ends 0.05 s apart", {2, 2.05}, false},
        {"out of order", {0, 3, 2, 4}, false},
        {"repeated inner time", {0, 2, 2, 4}, false},
        {"non-finite", {0, nan, 4}, false},
        {"one time", {1}, false},
        {"negative start", {-1, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = keyframes("opacity", {1, 2, 3}, numbers({0, 0.5, 1}));
        EXPECT_EQ(a->updateKeytimesFromKeytimeValues(c.times), c.accepted);
        if (c.accepted) {
            expectKeytimes(a->keytimes(), {0, 0.25, 1});
            EXPECT_DOUBLE_EQ(a->fromTime(), 0.5);
            EXPECT_DOUBLE_EQ(a->toTime(), 2.5);
        } else {
            expectKeytimes(a->keytimes(), {0, 0.5, 1});
            EXPECT_EQ(a->fromTime(), 1);
            EXPECT_EQ(a->toTime(), 3);
        }
    }
}

TEST_F(ZVKeyFrameAttributeTimesTest, OffsetsWithUndo) {
    auto a = make("opacity", 1, 3, 0.0, 1.0);
    endEvent();
    // A shift that would take the start below 0 is refused as a whole, not shortened.
    // validOffsetTime() tells how much of it would fit: from a start of 1, -2 is cut to -1.
    EXPECT_FALSE(a->offsetTime(-2));
    EXPECT_EQ(a->fromTime(), 1);
    EXPECT_EQ(a->toTime(), 3);
    EXPECT_EQ(a->validOffsetTime(-2), -1);
    EXPECT_EQ(a->validOffsetTime(0.5), 0.5);
    endEvent();
    EXPECT_FALSE(canvas->undo->canUndo());

    int durations = 0;
    auto observation = a->observe("duration", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++durations; });
    EXPECT_TRUE(a->offsetTime(0.5));
    EXPECT_EQ(durations, 1); // one announcement, though both ends moved
    EXPECT_EQ(a->fromTime(), 1.5);
    EXPECT_EQ(a->toTime(), 3.5);
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(a->fromTime(), 1);
    EXPECT_EQ(a->toTime(), 3);

    auto early = make("opacity", 0.005, 1, 0.0, 1.0);
    // Only 0.005 s is left before 0, and so small a shift is reported as 0, not as -0.005.
    EXPECT_EQ(early->validOffsetTime(-1), 0);
}

TEST_F(ZVKeyFrameAttributeTimesTest, DurationSetterUndoes) {
    auto a = make("opacity", 1, 3, 0.0, 1.0);
    endEvent();
    // The start stays at 1, so the new length moves the end to 1 + 4 = 5.
    a->setDuration(4);
    EXPECT_EQ(a->toTime(), 5);
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(a->toTime(), 3);
}

TEST_F(ZVKeyFrameAttributeTimesTest, SingleKeytimeStartsAtZero) {
    auto a = make("opacity", 1, 3, 0.0, 1.0);
    // This type has one keytime, 1, which lies at the to time of 3 s. Index 1 is already past it
    // and has no time.
    a->setAnimationType(ZVKeyframeAnimationTypeSingle);
    EXPECT_EQ(a->fromTime(), 0);
    EXPECT_EQ(a->keytimes(), (std::vector<double>{1}));
    EXPECT_EQ(a->keytimeCount(), 1);
    EXPECT_EQ(a->timeAtKeyframeIndex(0), 3);
    EXPECT_EQ(a->timeAtKeyframeIndex(1), kZVNoTimeValue);
}

TEST_F(ZVKeyFrameAttributeTimesTest, EffectLayerStaggerScalesWithTheWholeAnimation) {
    setKind(6);
    for (int i = 0; i < 3; ++i)
        layer->addChild(ZVPathGroup::makeRect()); // the last of 3 sublayers starts 2 delays late
    auto a = make("opacity", 1, 3, 0.0, 1.0);
    a->setInstanceDelay(1);
    EXPECT_EQ(a->toTimeMax(), 5);
    // The whole span runs from 1 to 5, the last sublayer's delay included. Its 4 s split into 2 /
    // 4 = 0.5 for the duration and 1 / 4 = 0.25 for one delay. The same shares of the 8 s span
    // below give 4 s and 2 s.
    a->saveTempFraction();
    EXPECT_DOUBLE_EQ(a->tempDurationFraction(), 0.5);
    EXPECT_DOUBLE_EQ(a->tempInstanceDelayFraction(), 0.25);
    a->setToTimeMax(9); // the whole span doubles
    EXPECT_DOUBLE_EQ(a->toTime(), 5);
    EXPECT_DOUBLE_EQ(a->instanceDelay(), 2);

    // The delay is still 2 here, but with this kind it adds nothing, so toTimeMax() equals
    // toTime().
    setKind(1);
    a->setToTimeMax(7);
    EXPECT_EQ(a->toTime(), 7);
    EXPECT_EQ(a->toTimeMax(), 7);
}

} // namespace
