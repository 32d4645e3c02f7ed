/*
 * Checks how a parent time turns into animation progress, first on bare MediaTiming values given
 * to evaluateTiming, then on layers. The layer and transaction tests each create a
 * VirtualMediaClock first, so the current time moves only through setTime and advance and the
 * expected numbers are exact. They read animated values from presentationLayer, either at the
 * clock's time or at a time passed in, while the model layer keeps its own value. Animations are
 * ended by explicit calls to removeCompletedAnimations or by removing their key, which lets the
 * tests observe stop callbacks and completion blocks step by step.
 */
#include "platform/ca/AnimationGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/MediaTiming.h"
#include "platform/ca/MediaTimingFunction.h"
#include "platform/ca/Transaction.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ca::MediaTiming;

// One row of the table below. iterationTime and iteration are compared only when applies is true,
// so in the other rows those two numbers have no effect.
struct TimingCase {
    const char* what;
    MediaTiming timing;
    double parentTime;
    bool applies;
    double iterationTime;
    double iteration;
};

// A repeat of 0 means a single play, as the "start" and "end" rows show. The duration is not set
// here; the loop over the table sets it to 1.
MediaTiming timing(double begin, double repeat, bool reverse, const QString& fill = ca::kFillModeRemoved,
                   double speed = 1, double offset = 0) {
    MediaTiming t;
    t.beginTime = begin;
    t.repeatCount = repeat;
    t.autoreverses = reverse;
    t.fillMode = fill;
    t.speed = speed;
    t.timeOffset = offset;
    return t;
}

// The active span includes its start and excludes its end. At time 1 a single play without fill no
// longer applies, and with three repeats time 2 is already the start of iteration 2. A forwards
// fill holds the last moment instead: 2.5 repeats seen at time 7 stay at 0.5 in iteration 2.
TEST(MediaTiming, RepeatAutoreverseAndFillBoundaries) {
    // Local time is (parentTime - begin) * speed + offset. Speed 2 with begin 1 gives (1.25 - 1) *
    // 2 = 0.5, and speed 0 leaves just the offset, 0.3. Autoreversing makes a cycle last 2, so 1.5
    // is on the way back at 2 - 1.5 = 0.5, and 2.25 is 0.25 into iteration 1.
    const TimingCase cases[] = {
        {"start", timing(0, 0, false), 0, true, 0, 0},
        {"middle", timing(0, 0, false), 0.25, true, 0.25, 0},
        {"end without fill", timing(0, 0, false), 1, false, 1, 0},
        {"end with fill forwards shows the end", timing(0, 0, false, ca::kFillModeForwards), 1, true, 1, 0},
        {"long after with fill both", timing(0, 0, false, ca::kFillModeBoth), 9, true, 1, 0},
        {"before without fill", timing(2, 0, false), 1, false, 0, 0},
        {"before with fill backwards", timing(2, 0, false, ca::kFillModeBackwards), 1, true, 0, 0},
        {"before with fill forwards only", timing(2, 0, false, ca::kFillModeForwards), 1, false, 0, 0},
        {"second repeat starts over", timing(0, 3, false), 1.25, true, 0.25, 1},
        {"repeat boundary is the next start", timing(0, 3, false), 2, true, 0, 2},
        {"fractional repeat ends mid-way", timing(0, 2.5, false, ca::kFillModeForwards), 7, true, 0.5, 2},
        {"autoreverse forward half", timing(0, 0, true), 0.5, true, 0.5, 0},
        {"autoreverse turning point", timing(0, 0, true), 1, true, 1, 0},
        {"autoreverse coming back", timing(0, 0, true), 1.5, true, 0.5, 0},
        {"autoreverse ends at the start", timing(0, 0, true, ca::kFillModeForwards), 2, true, 0, 0},
        {"autoreverse with repeats: second cycle", timing(0, 2, true), 2.25, true, 0.25, 1},
        {"infinite repeat far ahead", timing(0, ca::kHugeRepeat, false), 1000.5, true, 0.5, 1000},
        {"speed 0 freezes at the offset", timing(5, 0, false, ca::kFillModeRemoved, 0, 0.3), 123, true, 0.3, 0},
        {"speed 2 runs twice as fast", timing(1, 0, false, ca::kFillModeRemoved, 2), 1.25, true, 0.5, 0},
        {"half speed", timing(0, 0, false, ca::kFillModeRemoved, 0.5), 1.5, true, 0.75, 0},
        {"time offset shifts into the span", timing(0, 0, false, ca::kFillModeRemoved, 1, 0.5), 0.25, true, 0.75, 0},
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.what);
        MediaTiming t = c.timing;
        t.duration = 1;
        const ca::TimingState st = ca::evaluateTiming(t, 1, c.parentTime);
        EXPECT_EQ(st.applies, c.applies);
        if (st.applies) {
            EXPECT_NEAR(st.iterationTime, c.iterationTime, 1e-12);
            EXPECT_EQ(st.iteration, c.iteration);
        }
    }
}

// With iterations of length 1, a repeatDuration of 2.5 stops half-way through the third one. Time
// 4 is past that, so the fill holds 0.5.
TEST(MediaTiming, RepeatDurationLimitsTheActiveSpan) {
    MediaTiming t;
    t.repeatDuration = 2.5;
    t.fillMode = ca::kFillModeForwards;
    const ca::TimingState st = ca::evaluateTiming(t, 1, 4);
    EXPECT_EQ(st.phase, ca::TimingPhase::After);
    EXPECT_NEAR(st.iterationTime, 0.5, 1e-12);
}

TEST(MediaTimingFunction, NamedCurvesAndExactEvaluation) {
    auto linear = ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionLinear);
    EXPECT_DOUBLE_EQ(linear->evaluate(0.3), 0.3);
    auto ease = ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionEaseInEaseOut);
    float cp[2];
    // Indexes 0 and 3 are the fixed ends (0, 0) and (1, 1) of the curve; 1 and 2 are the
    // adjustable points.
    ease->getControlPointAtIndex(1, cp);
    EXPECT_FLOAT_EQ(cp[0], 0.42f);
    EXPECT_FLOAT_EQ(cp[1], 0.0f);
    ease->getControlPointAtIndex(3, cp);
    EXPECT_EQ(cp[0], 1.0f);
    // Nearly symmetric (the control points are single precision, 0.42f + 0.58f ≠ 1).
    EXPECT_NEAR(ease->evaluate(0.5), 0.5, 1e-6);
    EXPECT_NEAR(ease->evaluate(0.2) + ease->evaluate(0.8), 1.0, 1e-6);
    // Checks the solved curve against its parametric form at t = 0.3.
    auto f = ca::MediaTimingFunction::functionWithControlPoints(0.25f, 0.1f, 0.25f, 1.0f);
    // evaluate receives x and has to find the matching t itself. Here t = 0.3 gives x = 0.1845 and
    // y of about 0.2601.
    const double t = 0.3, u = 1 - t;
    const double x = 3 * u * u * t * 0.25 + 3 * u * t * t * 0.25 + t * t * t;
    // The function stores 0.1f, which differs from 0.1 by about 1.5e-9. Writing 0.1 here would
    // miss the 1e-12 tolerance, whereas 0.25 and 1.0 are exact in single precision.
    const double y = 3 * u * u * t * double(0.1f) + 3 * u * t * t * 1.0 + t * t * t;
    EXPECT_NEAR(f->evaluate(x), y, 1e-12);
    EXPECT_EQ(f->evaluate(0), 0);
    EXPECT_EQ(f->evaluate(1), 1);
    // Equality depends on the control points, not on whether the function was made by name.
    EXPECT_TRUE(ease->isEqual(*ca::MediaTimingFunction::functionWithControlPoints(0.42f, 0, 0.58f, 1)));
}

// ---- Layers on a virtual clock ----

std::shared_ptr<ca::BasicAnimation> opacityAnimation(double from, double to, double duration) {
    // Begin time, fill mode and timing function stay at their defaults, so progress is linear and
    // callers set whatever else they need.
    auto a = ca::BasicAnimation::animationWithKeyPath("opacity");
    a->setFromValue(from);
    a->setToValue(to);
    a->setDuration(duration);
    return a;
}

TEST(LayerTime, AddedAnimationStartsAtTheCurrentLocalTime) {
    ca::VirtualMediaClock clock(100);
    auto layer = ca::Layer::layer();
    layer->addAnimation(opacityAnimation(0, 1, 2), "fade");
    // No begin time was given, so adding the animation fills in the layer's local time, 100 here.
    EXPECT_EQ(layer->animationForKey("fade")->beginTime(), 100);
    // An explicit time is evaluated without moving the clock: (101 - 100) / 2 = 0.5.
    EXPECT_NEAR(layer->presentationLayer(101)->opacity(), 0.5, 1e-6);
    clock.setTime(101.5);
    EXPECT_NEAR(layer->presentationLayer()->opacity(), 0.75, 1e-6);
    // Past the end without a fill: removed, the model value shows.
    EXPECT_EQ(layer->presentationLayer(103)->opacity(), 1.0f);
    layer->setOpacity(0.2f);
    EXPECT_NEAR(layer->presentationLayer(103)->opacity(), 0.2, 1e-6);
    // The model is untouched by evaluation.
    EXPECT_NEAR(layer->opacity(), 0.2, 1e-6);
}

TEST(LayerTime, NestedSpeedsAndOffsets) {
    ca::VirtualMediaClock clock(0);
    auto root = ca::Layer::layer();
    auto mid = ca::Layer::layer();
    auto leaf = ca::Layer::layer();
    root->addSublayer(mid);
    mid->addSublayer(leaf);
    root->setSpeed(2);
    mid->setBeginTime(1);
    mid->setTimeOffset(0.5);
    leaf->setSpeed(0.5);
    // root: 2t; mid: (2t − 1) + 0.5; leaf: 0.5 × mid.
    EXPECT_DOUBLE_EQ(root->localTimeAtMediaTime(3), 6);
    EXPECT_DOUBLE_EQ(mid->localTimeAtMediaTime(3), 5.5);
    EXPECT_DOUBLE_EQ(leaf->localTimeAtMediaTime(3), 2.75);
    EXPECT_DOUBLE_EQ(leaf->convertTime(3, nullptr), 2.75);
    // The way back undoes each layer in turn: 2.75 / 0.5 = 5.5 in mid, 5.5 - 0.5 + 1 = 6 in root,
    // 6 / 2 = 3 in media time. A null layer stands for media time.
    EXPECT_DOUBLE_EQ(leaf->convertTimeToLayer(2.75, nullptr), 3);
    EXPECT_DOUBLE_EQ(mid->convertTime(2.75, leaf.get()), 5.5);
    // An animation of the leaf begun at leaf time 0.25, seen at media time 1.5 (leaf time 1.25).
    auto a = opacityAnimation(0, 1, 4);
    a->setBeginTime(0.25);
    leaf->addAnimation(a, "a");
    EXPECT_NEAR(leaf->presentationLayer(1.5)->opacity(), 0.25, 1e-6);
}

TEST(LayerTime, PauseResumeAndScrubIdioms) {
    ca::VirtualMediaClock clock(10);
    auto layer = ca::Layer::layer();
    auto anim = opacityAnimation(0, 1, 10);
    anim->setRemovedOnCompletion(false);
    anim->setFillMode(ca::kFillModeForwards);
    layer->addAnimation(anim, "a");   // begins at 10
    clock.setTime(13);
    EXPECT_NEAR(layer->presentationLayer()->opacity(), 0.3, 1e-6);

    // Pause: timeOffset = local now, speed 0.
    const double paused = layer->convertTime(ca::currentMediaTime(), nullptr);
    // The local time, 13, has to be read before this line, since at speed 0 the conversion would
    // return only the time offset. Once the offset is 13 as well, the layer stays at (13 - 10) /
    // 10 = 0.3 whatever the clock says.
    layer->setSpeed(0);
    layer->setTimeOffset(paused);
    clock.setTime(20);
    EXPECT_NEAR(layer->presentationLayer()->opacity(), 0.3, 1e-6);

    // Resume: continue from the paused time.
    const double p = layer->timeOffset();
    layer->setSpeed(1);
    layer->setTimeOffset(0);
    layer->setBeginTime(0);
    // convertTime includes the layer's own begin time and offset, so both are cleared first and p
    // is saved before that. Local time is then 20, the new begin time is 20 - 13 = 7, and the
    // layer continues from 13. At clock 22 it reaches 15, which gives 0.5.
    layer->setBeginTime(layer->convertTime(ca::currentMediaTime(), nullptr) - p);
    EXPECT_NEAR(layer->presentationLayer()->opacity(), 0.3, 1e-6);
    clock.setTime(22);
    EXPECT_NEAR(layer->presentationLayer()->opacity(), 0.5, 1e-6);

    // Scrub: a frozen layer shows a group at its own time offset.
    auto scrubbed = ca::Layer::layer();
    scrubbed->setSpeed(0);
    auto group = ca::AnimationGroup::animation();
    group->setAnimations({opacityAnimation(0, 1, 10)});
    group->setDuration(10);
    // The layer's local time is stuck at 0, so the group's offset alone picks the moment: 7.5 of
    // 10 gives 0.75, and advancing the clock changes nothing.
    group->setTimeOffset(7.5);
    group->setRemovedOnCompletion(false);
    scrubbed->addAnimation(group, "scrub");
    EXPECT_NEAR(scrubbed->presentationLayer()->opacity(), 0.75, 1e-6);
    clock.advance(100);
    EXPECT_NEAR(scrubbed->presentationLayer()->opacity(), 0.75, 1e-6);
}

TEST(LayerTime, GroupMembersAreRelativeAndClipped) {
    ca::VirtualMediaClock clock(0);
    auto layer = ca::Layer::layer();
    auto member = opacityAnimation(0, 1, 1);
    // Counted from the start of the group, so the member begins at layer time 2.5 and would run
    // until 3.5, beyond the group's end at 3.
    member->setBeginTime(0.5);
    auto group = ca::AnimationGroup::animation();
    group->setAnimations({member});
    group->setDuration(1);
    group->setBeginTime(2);
    group->setFillMode(ca::kFillModeForwards);
    group->setRemovedOnCompletion(false);
    // 0.9 differs from the animated values in the table, so a row showing it means that no
    // animation applied.
    layer->setOpacity(0.9f);
    layer->addAnimation(group, "g");
    const struct {
        double time;
        double opacity;
    } table[] = {
        {1.0, 0.9},   // group not begun
        {2.25, 0.9},  // member not begun within the group
        {2.75, 0.25}, // member 0.25 in
        {3.0, 0.5},   // group end clips the member half-way; held by the group's fill
        {9.0, 0.5},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.time);
        EXPECT_NEAR(layer->presentationLayer(row.time)->opacity(), row.opacity, 1e-6);
    }
}

TEST(LayerTime, DidStopDelegateOnCompletionAndRemoval) {
    ca::VirtualMediaClock clock(0);
    auto layer = ca::Layer::layer();
    int finished = 0, cancelled = 0;
    auto a = opacityAnimation(0, 1, 1);
    // The flag tells a natural end (true) from an early removal (false).
    a->setDidStop([&](ca::Animation&, bool done) { done ? ++finished : ++cancelled; });
    layer->addAnimation(a, "a");
    // The same animation runs under two keys, and each key stops and reports separately.
    layer->addAnimation(a, "b");
    layer->removeCompletedAnimations(0.5);
    EXPECT_EQ(finished, 0);
    layer->removeAnimationForKey("b");
    EXPECT_EQ(cancelled, 1);
    // Reaching the end exactly counts as completed, in line with the active span excluding its
    // end.
    layer->removeCompletedAnimations(1.0);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(layer->animationKeys().isEmpty());
}

TEST(Transaction, DisableActionsAndDeferredBeginTimes) {
    ca::VirtualMediaClock clock(5);
    struct Implicit : ca::Layer {
        std::shared_ptr<ca::Animation> actionForKey(const QString& key) const override {
            // Returning null means no implicit animation for that key.
            if (key != "opacity")
                return nullptr;
            auto a = ca::BasicAnimation::animationWithKeyPath("opacity");
            // Starts from the opacity on display when the action is requested. No to value is set.
            a->setFromValue(double(presentationLayer()->opacity()));
            a->setDuration(0.5);
            return a;
        }
    };
    auto layer = std::make_shared<Implicit>();
    layer->setOpacity(0);
    EXPECT_NE(layer->animationForKey("opacity"), nullptr);
    // Cleared so that the check after the next transaction can see only what that transaction
    // added.
    layer->removeAllAnimations();

    ca::Transaction::begin();
    ca::Transaction::setDisableActions(true);
    layer->setOpacity(1);
    ca::Transaction::commit();
    EXPECT_EQ(layer->animationForKey("opacity"), nullptr);

    bool completed = false;
    ca::Transaction::begin();
    ca::Transaction::setCompletionBlock([&] { completed = true; });
    ca::Transaction::begin();
    // Inside a transaction the begin time stays 0 until the outermost commit. The inner commit
    // does not settle it, so the animation starts at 6, the clock's time at the outer commit, and
    // not at 5 when it was added.
    layer->addAnimation(opacityAnimation(0, 1, 1), "x");
    ca::Transaction::commit();
    clock.setTime(6);
    EXPECT_EQ(layer->animationForKey("x")->beginTime(), 0); // not yet committed
    EXPECT_FALSE(completed);
    ca::Transaction::commit();
    EXPECT_EQ(layer->animationForKey("x")->beginTime(), 6);
    // The completion block waits for the animation to stop.
    EXPECT_FALSE(completed);
    // The animation runs from 6 to 7, so at 6.5 it is still active and the block keeps waiting.
    layer->removeCompletedAnimations(6.5);
    EXPECT_FALSE(completed);
    layer->removeCompletedAnimations(7);
    EXPECT_TRUE(completed);

    // With nothing added, it runs at the commit.
    bool empty = false;
    ca::Transaction::begin();
    ca::Transaction::setCompletionBlock([&] { empty = true; });
    ca::Transaction::commit();
    EXPECT_TRUE(empty);
}

} // namespace
