// The document's animation list and playback clock on a virtual clock: the run loop's clock
// and the live layers' media clock are one clock, moved by hand.
#include "AnimationTestSupport.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVGroupKeyframeAttribute.h"
#include "animation/ZVLayerPlayback.h"
#include "animation/ZVLayerTimelines.h"
#include "animation/ZVMainTimeline.h"
#include "animation/ZVMultiKeyframeAttribute.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/MediaClock.h"

#include <cmath>
#include <limits>

using namespace animationtest;

namespace {

// A canvas that records what the controller asks of it: the handle states in order, whether the
// clock is active, and how many redraws were requested. The controller is held weakly, so the
// canvas does not keep it alive, and animationListController() gives null once it is gone.
struct PlaybackCanvas : FakeCanvas, ZVPlaybackCanvas {
    using FakeCanvas::FakeCanvas;
    std::weak_ptr<ZVAnimationListController> controller;
    std::vector<bool> handleStates;
    bool clockActive = false;
    int displays = 0;
    std::shared_ptr<PMAnimationListInterface> animationListController() const override { return controller.lock(); }
    void setCanShowPathGroupsHandle(bool show) override { handleStates.push_back(show); }
    double secondPerPoint() const override { return 0.01; }
    void setPlaybackClockActive(bool active) override { clockActive = active; }
    void setNeedsDisplay(bool) override { ++displays; }
};

// Sets up one animation, "fade", over two layers, with the controller attached and the animation
// selected. Tests move time only through loop.advance(), and both the delayed requests and the
// layers' presentation values follow from that. The run loop, main canvas and media clock source
// are process-wide, so each fixture installs its own and takes them out again.
class PlaybackTest : public ::testing::Test {
protected:
    PlaybackTest() {
        // The media clock starts far from 0, as a real one does.
        ca::MediaClock::setSource([this] { return 500.0 + loop.currentTime(); });
        // The shared helper has to know the virtual loop and the canvas before the controller is
        // made, so that nothing the controller schedules can land on another loop.
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        PMGlobalHelper::sharedInstance().setMainPathView(canvas);
        controller = ZVAnimationListController::make();
        canvas->controller = controller;
        a = canvas->addLayer(QStringLiteral("p-a"), QStringLiteral("a"), {100, 100}, canvas);
        b = canvas->addLayer(QStringLiteral("p-b"), QStringLiteral("b"), {300, 100}, canvas);
        fade = ZVAnimation::animationTitled(QStringLiteral("fade"));
        // a fades in over 0–2 s; b moves right over 1–3 s; both linear.
        fade->addTimeline(timeline(a, QStringLiteral("opacity"), 0, 2, ns::Value(0.0), ns::Value(1.0)));
        fade->addTimeline(timeline(b, QStringLiteral("position"), 1, 3, ns::Value(cg::Point{300, 100}),
                                   ns::Value(cg::Point{500, 100})));
        controller->setAnimations({fade});
        // Attaching the canvas comes after the list is filled, because this is the step that
        // connects the animations already in the list to its layers and undo manager.
        controller->setPathView(canvas);
        controller->setSelectedAnimationIndex(0);
        loop.advance(0.5); // the first total, 0.3 s after waking
        // Ending the event closes the current undo step, so a later undo in a test does not reach
        // back into this setup.
        loop.endOfEvent();
    }
    // This body runs before the members are destroyed, so the global pointers and the clock
    // callback, which captures this fixture, are cleared while the loop and the canvas still
    // exist.
    ~PlaybackTest() override {
        PMGlobalHelper::sharedInstance().setMainPathView(nullptr);
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
        ca::MediaClock::setSource({});
    }

    // Builds a timeline with a single attribute. The timing is linear so that expected values are
    // plain proportions: halfway through the span gives the halfway value.
    static std::shared_ptr<ZVKeyPathTimeline> timeline(const std::shared_ptr<ZVPathGroup>& owner, const QString& keypath,
                                                       double from, double to, const ns::Value& v0, const ns::Value& v1) {
        auto t = ZVKeyPathTimeline::timelineWithKeypath(keypath, owner);
        auto attribute = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(from, to, v0, v1, t);
        attribute->setTimingFunction(ZVTimingFunctionLinear);
        t->setKeyframes({attribute});
        return t;
    }

    // Reads the presentation layer, which holds the value being shown at the current media time;
    // the model layer would not show the running animation.
    double opacityOfA() const { return a->layer()->presentationLayer()->opacity(); }
    double xOfB() const { return b->layer()->presentationLayer()->position().x; }

    // Declared first because the canvas initializer takes its address. Members are destroyed in
    // reverse order, so the loop also outlives the canvas and the controller.
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<PlaybackCanvas> canvas = std::make_shared<PlaybackCanvas>(&loop);
    std::shared_ptr<ZVAnimationListController> controller;
    std::shared_ptr<ZVPathGroup> a, b;
    std::shared_ptr<ZVAnimation> fade;
};

TEST_F(PlaybackTest, PlayRunsOnTheClockAndStopsOnTheLastFrameWithoutReplay) {
    EXPECT_DOUBLE_EQ(controller->totalAnimationDuration(), 3.0);
    controller->setPlayingAnimation(true);
    EXPECT_TRUE(canvas->clockActive);
    EXPECT_FALSE(canvas->handleStates.back());
    // At 1 s layer a is halfway through its 0–2 s fade, so its opacity is 0.5, while b only starts
    // to move at 1 s and still stands at x = 300. A second later b is halfway from 300 to 500, at
    // 400.
    loop.advance(1.0);
    EXPECT_NEAR(opacityOfA(), 0.5, 1e-6);
    EXPECT_NEAR(xOfB(), 300, 1e-6);
    EXPECT_NEAR(controller->presentationCurrentTime(), 1.0, 1e-9);
    loop.advance(1.0);
    EXPECT_NEAR(xOfB(), 400, 1e-6);
    // The run ends at 3 s; without replay the end is taken 0.2 s later.
    loop.advance(1.19);
    EXPECT_TRUE(controller->playingAnimation());
    // The two advances around the end bracket it: 1 + 1 + 1.19 = 3.19 s is just short of 3.2 s,
    // and 3.21 s is just past it.
    loop.advance(0.02);
    EXPECT_FALSE(controller->playingAnimation());
    EXPECT_DOUBLE_EQ(controller->currentTime(), 3.0);
    EXPECT_FALSE(canvas->clockActive);
    EXPECT_TRUE(canvas->handleStates.back());
    // Frozen on each layer's last frame (0.001 s before its end), whatever time passes.
    loop.advance(5);
    // The fade ends at 2 s, so the held frame is that of 1.999 s: 1.999 / 2 = 0.9995. For b the
    // same step back is 0.1 point, which the tolerance of 0.2 covers.
    EXPECT_NEAR(opacityOfA(), 0.9995, 1e-6);
    EXPECT_NEAR(xOfB(), 500, 0.2);
    // No request may be left on the loop after the end; one that was left could stop or restart a
    // later run.
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(PlaybackTest, SpeedDividesTheRunAndTheSceneRunsFaster) {
    controller->setAnimationSpeed(2);
    // The speed sits on the canvas's root layer and scales time for the layers below it, which is
    // why half a second on the clock shows the frame of 1 s.
    EXPECT_DOUBLE_EQ(canvas->root->speed(), 2.0);
    controller->setPlayingAnimation(true);
    loop.advance(0.5);
    EXPECT_NEAR(opacityOfA(), 0.5, 1e-6);
    EXPECT_NEAR(controller->presentationCurrentTime(), 1.0, 1e-9);
    // 3 s at speed 2 plus the 0.2 s pause: the end comes after 1.7 s.
    loop.advance(1.19);
    EXPECT_TRUE(controller->playingAnimation());
    // 0.5 + 1.19 = 1.69 s lies just before the end at 1.7 s, and this step goes to 1.71 s. The
    // final time is still 3.0, since it is counted in animation time and not on the clock.
    loop.advance(0.02);
    EXPECT_FALSE(controller->playingAnimation());
    EXPECT_DOUBLE_EQ(controller->currentTime(), 3.0);
}

TEST_F(PlaybackTest, StoppingAccumulatesWallClockTimesSpeed) {
    controller->setCurrentTime(2.0);
    controller->setAnimationSpeed(0.5);
    controller->setPlayingAnimation(true);
    loop.advance(1.5);
    controller->setPlayingAnimation(false);
    // 1.5 s on the clock at speed 0.5 adds 0.75 s to the starting time of 2.0.
    EXPECT_DOUBLE_EQ(controller->currentTime(), 2.75);
    // The layers stand on the frame of 2.75 s and stay there.
    const double x = xOfB();
    // b starts at 1 s, so at 2.75 s it has moved for 1.75 s of its 2 s, to x = 475. It covers 100
    // points a second, so the tolerance allows for a frame up to 0.002 s away.
    EXPECT_NEAR(x, 300 + 200 * (1.75 / 2), 0.2);
    loop.advance(3);
    EXPECT_DOUBLE_EQ(xOfB(), x);
}

TEST_F(PlaybackTest, PlayingFromAFrozenFrameContinuesFromIt) {
    controller->setCurrentTime(1.0);
    // The tolerance is 1e-3 because a scrubbed frame is taken 0.001 s early, which makes this
    // opacity 0.4995.
    EXPECT_NEAR(opacityOfA(), 0.5, 1e-3);
    loop.advance(10); // frozen layers do not move
    EXPECT_NEAR(opacityOfA(), 0.5, 1e-3);
    controller->setPlayingAnimation(true);
    loop.advance(0.5);
    // The run goes on from 1.0 s, so half a second later the fade is at 1.5 / 2 = 0.75. A run that
    // started over would show 0.25.
    EXPECT_NEAR(opacityOfA(), 0.75, 1e-3);
}

TEST_F(PlaybackTest, ReplayRestartsFromZeroAndAnnouncesIt) {
    controller->setReplayAnimationAutomatically(true);
    // Starts listening before playback, so the vector holds every replay of this test and its size
    // can be used as the count.
    PostedNotifications replays(kZVAnimationReplayedNotification);
    controller->setPlayingAnimation(true);
    loop.advance(3.19);
    EXPECT_TRUE(replays.posted.empty());
    loop.advance(0.02);
    ASSERT_EQ(replays.posted.size(), 1u);
    EXPECT_TRUE(controller->animationReplayed());
    EXPECT_TRUE(controller->playingAnimation());
    EXPECT_DOUBLE_EQ(controller->currentTime(), 0.0);
    // 3.19 + 0.02 + 0.99 = 4.2 s on the clock, which is exactly 1 s into the second run.
    loop.advance(0.99); // the replay came at 3.2 s
    EXPECT_NEAR(opacityOfA(), 0.5, 1e-3);
    // By now 3.2 s have passed since the first replay, enough for the second run of 3 s to finish
    // and announce itself.
    loop.advance(2.2);
    EXPECT_EQ(replays.posted.size(), 2u);
    controller->setPlayingAnimation(false);
    // Stopping by hand has to cancel the request for the coming end as well, or a stopped list
    // would replay by itself.
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(PlaybackTest, StartingAtTheEndRestartsFromZeroAndEndsWithoutThePause) {
    controller->setCurrentTime(5);
    controller->setPlayingAnimation(true);
    // Advancing by zero moves no time but runs the requests that are already due, which is how the
    // restart from 0 takes place.
    loop.advance(0);
    EXPECT_TRUE(controller->playingAnimation());
    EXPECT_DOUBLE_EQ(controller->currentTime(), 0.0);
    loop.advance(0.5);
    EXPECT_NEAR(opacityOfA(), 0.25, 1e-3);
    // A run started by a replay ends at its last frame, without the 0.2 s pause.
    loop.advance(2.51);
    EXPECT_FALSE(controller->playingAnimation());
    EXPECT_DOUBLE_EQ(controller->currentTime(), 3.0);
}

TEST_F(PlaybackTest, AnAnimationWithoutTimelinesStopsAtOnceOrReplaysEveryPause) {
    controller->setSelectedAnimationIndex(std::size_t(0));
    // The new animation becomes the current one and has no timelines, so the run has no length and
    // its end is due at once.
    auto empty = controller->handleAddNewAnimation();
    ASSERT_EQ(controller->currentAnimation(), empty);
    controller->setPlayingAnimation(true);
    loop.advance(0.01);
    EXPECT_FALSE(controller->playingAnimation());

    controller->setReplayAnimationAutomatically(true);
    PostedNotifications replays(kZVAnimationReplayedNotification);
    controller->setPlayingAnimation(true);
    // With no length, only the 0.2 s pause separates the replays. It also keeps an empty animation
    // from replaying endlessly within one turn of the loop.
    loop.advance(0.65);
    EXPECT_EQ(replays.posted.size(), 4u); // at 0, 0.2, 0.4, 0.6 s
    controller->setPlayingAnimation(false);
}

TEST_F(PlaybackTest, ScrubShowsTheFrameJustInsideTheAnimation) {
    struct Case {
        double t;
        double opacity;
    };
    // 0 shows 0.001 s (off the group's begin), a time below 0.001 s shows 0, the layer's end
    // (2 s) and beyond show 0.001 s before it, a negative time the first frame.
    const Case cases[] = {{0, 0.0005}, {0.0005, 0}, {1, 0.4995}, {2, 0.9995}, {9, 0.9995}, {-2, 0.0005}};
    for (const Case& c : cases) {
        controller->setCurrentTime(c.t);
        // The controller keeps the time it was given, even beyond the end or below zero; only the
        // frame that the layers show is limited.
        EXPECT_DOUBLE_EQ(controller->currentTime(), c.t);
        // For t = 1 the frame shown is that of 0.999 s, and 0.999 / 2 = 0.4995. For t = 9 it is
        // that of 1.999 s, the last one inside a's fade.
        EXPECT_NEAR(opacityOfA(), c.opacity, 1e-6) << c.t;
        // A layer speed of 0 is what holds the frame: the clock may go on without moving the
        // layer.
        EXPECT_EQ(a->layer()->speed(), 0.0);
    }
    controller->setCurrentTime(3);
    // b ends at 3 s and shows 2.999 s. It moves 200 points in 2 s, so it stands 0.1 point before
    // 500.
    EXPECT_NEAR(xOfB(), 500 - 200 * 0.001 / 2, 1e-6);
}

TEST_F(PlaybackTest, ScrubWhileTheMouseIsDownUsesTheCachedGroup) {
    // This call builds the cached animation, while the flag on the shared helper is set
    // separately. Both are undone below; the helper is a singleton, and a flag left set would
    // carry over into other tests.
    controller->currentlyMouseDownChanged(true);
    ASSERT_TRUE(a->tempAnimation());
    PMGlobalHelper::sharedInstance().setCurrentlyMouseDown(true);
    // An edit made while dragging does not reach the cached group.
    fade->timelines().front()->firstKeyframeAttribute()->setValues(numbers({0, 0.5}));
    controller->setCurrentTime(2.5);
    // 2.5 s is past a's end, so the frame of 1.999 s shows. The cached group still runs to 1 and
    // gives 0.9995, although the attribute now ends at 0.5.
    EXPECT_NEAR(opacityOfA(), 0.9995, 1e-6);
    controller->currentlyMouseDownChanged(false);
    PMGlobalHelper::sharedInstance().setCurrentlyMouseDown(false);
    EXPECT_FALSE(a->tempAnimation());
    controller->setCurrentTime(2.5);
    // With the cache dropped the edit counts: 0.5 × 0.9995 = 0.49975.
    EXPECT_NEAR(opacityOfA(), 0.49975, 1e-6);
}

TEST_F(PlaybackTest, SpeedChangeWhilePlayingRestartsAfterATenthOfASecond) {
    controller->setPlayingAnimation(true);
    loop.advance(1.0);
    controller->setAnimationSpeed(2);
    // The change stops the run first, which settles the current time at the old speed: 1 s on the
    // clock gives 1.0. Only the restart runs at the new speed.
    EXPECT_FALSE(controller->playingAnimation());
    EXPECT_DOUBLE_EQ(controller->currentTime(), 1.0);
    loop.advance(0.1);
    EXPECT_TRUE(controller->playingAnimation());
    // A quarter of a second at speed 2 adds 0.5 s to the 1.0 s where the run stopped, and 1.5 / 2
    // = 0.75.
    loop.advance(0.25);
    EXPECT_NEAR(opacityOfA(), 0.75, 1e-3);
}

TEST_F(PlaybackTest, SpeedSettingsAcceptOnlyFinitePositiveSpeeds) {
    struct Case {
        QString text;
        double speed;
    };
    // The rows depend on their order. A refused text leaves the speed as it was, so the rows from
    // "0x" to "x" still expect the 0.5 set by "0.5x". "3" is refused because it lacks the "x".
    const Case cases[] = {{"2x", 2},   {"0.5x", 0.5}, {"0x", 0.5},  {"-2x", 0.5}, {"nanx", 0.5},
                          {"infx", 0.5}, {"3", 0.5},   {"x", 0.5},   {"4x", 4}};
    for (const Case& c : cases) {
        controller->setSelectedAnimationSpeedStr(c.text);
        // The chosen text is kept even when its speed is refused, so text and speed can differ.
        EXPECT_EQ(controller->selectedAnimationSpeedStr(), c.text);
        EXPECT_DOUBLE_EQ(controller->animationSpeed(), c.speed) << c.text.toStdString();
    }
    // An index outside the list gives speed 1 and does not keep the old speed: index 7 comes right
    // after a speed of 8 and still expects 1.
    const std::pair<std::int64_t, double> indexes[] = {{0, 0.5}, {2, 2}, {4, 8}, {7, 1}, {-1, 1}};
    for (auto [index, speed] : indexes) {
        controller->setSelectedAnimationSpeedIdx(index);
        EXPECT_DOUBLE_EQ(controller->animationSpeed(), speed) << index;
    }
    // NaN and a negative speed are both ignored, so the 1 left by the last index stays.
    controller->setAnimationSpeed(std::numeric_limits<double>::quiet_NaN());
    controller->setAnimationSpeed(-1);
    EXPECT_DOUBLE_EQ(controller->animationSpeed(), 1.0);
}

TEST(ZVAnimationListControllerText, TotalDurationTexts) {
    // 75 s is split into 1 minute and a rest of 15 s. From the second example, a total under a
    // minute shows no minutes and is cut to one decimal.
    EXPECT_EQ(ZVAnimationListController::totalDurationText(75), QStringLiteral("Total Duration: 1 mins 15.0 secs"));
    EXPECT_EQ(ZVAnimationListController::totalDurationText(12.34), QStringLiteral("Total Duration: 12.3 secs"));
    EXPECT_EQ(ZVAnimationListController::totalDurationText(0), QStringLiteral("Total Duration: 0.0 secs"));
    // Infinite repeats are capped at 10000 s: that total reads as infinite.
    EXPECT_EQ(ZVAnimationListController::totalDurationText(10000), QStringLiteral("Total Duration: Infinity"));
}

TEST_F(PlaybackTest, StatusLineShowsTotalsAndMessagesForAWhile) {
    EXPECT_EQ(controller->animatorInfoString(), QStringLiteral("Total Duration: 3.0 secs"));
    controller->setCurrentTime(1.25);
    controller->updateAnimatorInfoWithPlayheadTimeText();
    EXPECT_EQ(controller->animatorInfoString(), QStringLiteral("Playhead Time: 1.250s"));
    loop.advance(3.9);
    EXPECT_EQ(controller->animatorInfoString(), QStringLiteral("Playhead Time: 1.250s"));
    // The message is still there 3.9 s after it was shown and gone at 4.1 s, when the line falls
    // back to the total.
    loop.advance(0.2);
    EXPECT_EQ(controller->animatorInfoString(), QStringLiteral("Total Duration: 3.0 secs"));

    // A refused canvas edit of this canvas is explained; another canvas's is not.
    ns::NotificationCenter::defaultCenter().postNotification(
        {kZVKeyframeValueCannotChangeNotification, ns::Value(std::make_shared<ns::Object>()),
         ns::Dictionary{{QStringLiteral("keypath"), ns::Value(QStringLiteral("position"))}}});
    // The sender in this notification is a plain object that has nothing to do with this canvas,
    // so the status line must not change.
    EXPECT_EQ(controller->animatorInfoString(), QStringLiteral("Total Duration: 3.0 secs"));
}

TEST_F(PlaybackTest, TimeEditsReachTheTotalOnceTheCacheExpires) {
    // The last timeline is b's, and its end at 3 s sets the total, so changes to it show up
    // directly in the duration.
    auto attribute = fade->timelines().back()->firstKeyframeAttribute();
    attribute->setToTime(5);
    controller->setNeedsUpdateTotalDuration();
    attribute->setToTime(6); // within 0.1 s of the last recomputation
    controller->setNeedsUpdateTotalDuration();
    loop.advance(0.2);
    // The second request falls into the 0.1 s in which the total is not recomputed. It must be
    // carried out later and not lost, or the total would stay behind the real end at 6 s.
    EXPECT_DOUBLE_EQ(controller->totalAnimationDuration(), 6.0);
    EXPECT_EQ(controller->animatorInfoString(), QStringLiteral("Total Duration: 6.0 secs"));
}

TEST_F(PlaybackTest, FramesWhilePlayingRemoveFinishedAnimationsAndRedraw) {
    auto flash = ca::BasicAnimation::animationWithKeyPath(QStringLiteral("opacity"));
    flash->setDuration(0.5);
    flash->setRemovedOnCompletion(true);
    // Added straight to the root layer and not through the controller, so it stands for any
    // animation that the frames have to clear away once its time is over.
    canvas->root->addAnimation(flash, QStringLiteral("flash"));
    controller->setPlayingAnimation(true);
    loop.advance(0.25);
    EXPECT_TRUE(canvas->root->animationForKey(QStringLiteral("flash")));
    const int displays = canvas->displays;
    // 0.25 + 0.5 = 0.75 s, past the 0.5 s length of the flash. The redraw count taken before this
    // step shows that these frames also ask for a display.
    loop.advance(0.5);
    EXPECT_FALSE(canvas->root->animationForKey(QStringLiteral("flash")));
    EXPECT_GT(canvas->displays, displays);
    // The preview's own animations stay: they hold their last frame.
    loop.advance(3);
    EXPECT_TRUE(a->layer()->animationForKey(kZVBaseAnimationKey));
}

// ---- The list ----

TEST_F(PlaybackTest, NewAnimationsAreNumberedAndNeverRepeatATitle) {
    controller->setAnimations({});
    auto u1 = controller->handleAddNewAnimation();
    auto u2 = controller->handleAddNewAnimation();
    EXPECT_EQ(u1->title(), QStringLiteral("Untitled1"));
    EXPECT_EQ(u2->title(), QStringLiteral("Untitled2"));
    EXPECT_EQ(controller->currentAnimation(), u2);
    // After this removal one animation is left. Numbering by count would give "Untitled2" again, a
    // title in use, so the next one has to be "Untitled3".
    controller->removeAnimation(u1);
    EXPECT_EQ(controller->handleAddNewAnimation()->title(), QStringLiteral("Untitled3"));
    // A document with two animations of one title gets them apart.
    auto x1 = ZVAnimation::animationTitled(QStringLiteral("bounce"));
    auto x2 = ZVAnimation::animationTitled(QStringLiteral("bounce"));
    // The first animation with a title keeps it and the later one is renamed, so a lookup by title
    // still finds x1.
    controller->setAnimations({x1, x2});
    EXPECT_EQ(x2->title(), QStringLiteral("bounce2"));
    EXPECT_EQ(controller->animationTitled(QStringLiteral("bounce")), x1);
}

TEST_F(PlaybackTest, DuplicateAndReverseCopiesWithTheirTitles) {
    fade->setTitle(QStringLiteral("fadeIn"));
    auto copy = controller->duplicate(0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->title(), QStringLiteral("fadeInCopy"));
    // The source still has index 0 after the first copy, and the name "fadeInCopy" is taken, so
    // the second copy gets a number.
    EXPECT_EQ(controller->duplicate(0)->title(), QStringLiteral("fadeInCopy2"));
    ASSERT_EQ(copy->timelines().size(), 2u);
    // The copied timelines are new objects on the same layer, so editing the copy leaves the
    // original alone while both animate a.
    EXPECT_EQ(copy->timelines().front()->ownerPathGroup(), a);
    EXPECT_NE(copy->timelines().front(), fade->timelines().front());
    EXPECT_EQ(copy->undoManager(), canvas->undo);

    auto reversed = controller->duplicateAndReverse(0);
    EXPECT_EQ(reversed->title(), QStringLiteral("fadeInReverse"));
    // Reversal mirrors times in the whole animation's 3 s: the new start is 3 − 2 = 1 and the new
    // end 3 − 0 = 3.
    auto opacity = reversed->timelineForKeypath(QStringLiteral("opacity"), a)->firstKeyframeAttribute();
    // 0–2 s inside 0–3 s moves to 1–3 s and runs from 1 to 0.
    EXPECT_DOUBLE_EQ(opacity->fromTime(), 1.0);
    EXPECT_DOUBLE_EQ(opacity->toTime(), 3.0);
    EXPECT_EQ(asDoubles(opacity->values()), (std::vector<double>{1, 0}));
    // The original is untouched, and none of it was undoable.
    EXPECT_DOUBLE_EQ(fade->timelines().front()->firstKeyframeAttribute()->fromTime(), 0.0);
    // An index beyond the list returns null and does not read out of range.
    EXPECT_EQ(controller->duplicate(99), nullptr);
}

TEST_F(PlaybackTest, ReversingMirrorsKeytimesValuesAndSegmentTiming) {
    auto t = timeline(a, QStringLiteral("zPosition"), 1, 3, ns::Value(1.0), ns::Value(3.0));
    auto k = t->firstKeyframeAttribute();
    k->setAnimationType(ZVKeyframeAnimationTypeKeyframe);
    k->setKeytimes({0, 0.25, 1});
    k->setValues(numbers({1, 2, 3}));
    k->setKeyframeTimingFunctions({ZVTimingFunctionEaseIn, ZVTimingFunctionLinear});
    k->setKeyframeRealTimingFunctions({ca::MediaTimingFunction::functionWithControlPoints(0.42f, 0, 1, 1),
                                       ca::MediaTimingFunction::functionWithName(QStringLiteral("linear"))});
    auto early = timeline(b, QStringLiteral("opacity"), 0, 1, ns::Value(0.0), ns::Value(1.0));
    auto late = timeline(b, QStringLiteral("zPosition"), 3.5, 4, ns::Value(0.0), ns::Value(1.0));
    // The three timelines together cover 0–4 s, and each time x becomes 4 − x. The 1–3 s span maps
    // onto itself, 0–1 s becomes 3–4 s, and 3.5–4 s becomes 0–0.5 s.
    controller->reverseAnimationFromTimelines({t, early, late});

    // Inside the attribute each keytime k becomes 1 − k in the opposite order, so 0.25 turns into
    // 0.75.
    EXPECT_EQ(k->keytimes(), (std::vector<double>{0, 0.75, 1}));
    EXPECT_EQ(asDoubles(k->values()), (std::vector<double>{3, 2, 1}));
    EXPECT_DOUBLE_EQ(k->fromTime(), 1.0);
    EXPECT_DOUBLE_EQ(k->toTime(), 3.0);
    // The segments swap places and each one also runs backwards, so an ease-in first segment ends
    // up as an ease-out last one.
    EXPECT_EQ(k->keyframeTimingFunctions(), (std::vector<std::int32_t>{ZVTimingFunctionLinear, ZVTimingFunctionEaseOut}));
    auto curve = k->keyframeRealTimingFunctions().back();
    EXPECT_FLOAT_EQ(curve->controlPoint(0), 0);
    // Running a curve backwards turns its points (x1, y1) and (x2, y2) into (1 − x2, 1 − y2) and
    // (1 − x1, 1 − y1). From (0.42, 0) and (1, 1) come (0, 0) and (0.58, 1).
    EXPECT_FLOAT_EQ(curve->controlPoint(2), 0.58f);
    EXPECT_DOUBLE_EQ(early->firstKeyframeAttribute()->fromTime(), 3.0);
    EXPECT_DOUBLE_EQ(early->firstKeyframeAttribute()->toTime(), 4.0);
    EXPECT_DOUBLE_EQ(late->firstKeyframeAttribute()->fromTime(), 0.0);
}

TEST_F(PlaybackTest, RemovingAnimationsIsUndoableAndTheLastOneClearsTheSelection) {
    PostedNotifications selected(kZVKeyAnimationSelectedNotification);
    loop.endOfEvent();
    // Key code 12 leaves the list unchanged, while 51 removes the selected animation.
    controller->keyDown(12);
    EXPECT_EQ(controller->animations().size(), 1u);
    controller->keyDown(51);
    EXPECT_TRUE(controller->animations().empty());
    ASSERT_FALSE(selected.posted.empty());
    // An empty selection is announced with a nil object, so observers have to accept a
    // notification without an animation.
    EXPECT_TRUE(selected.posted.back().object.isNil());
    canvas->undo->undo();
    ASSERT_EQ(controller->animations().size(), 1u);
    // Undo brings back the selection together with the animation, and announces it again.
    EXPECT_EQ(controller->currentAnimation(), fade);
    EXPECT_EQ(selected.posted.back().object.toObjectOf<ZVAnimation>(), fade);
}

// The list's own element handed back for removal (a panel removing its last row) stays alive
// through the removal, and emptying the list announces the cleared selection.
TEST_F(PlaybackTest, RemovingTheListsOwnElementAnnouncesTheEmptySelection) {
    int selectionChanges = 0;
    auto token = controller->observe("selectionIndexes", {},
                                     [&](const QString&, ns::Object*, const ns::Change&) { ++selectionChanges; });
    // back() refers to an element inside the controller's own vector. Erasing it during the call
    // would end the object's life unless something else holds on to it.
    controller->removeAnimation(controller->animations().back());
    EXPECT_TRUE(controller->animations().empty());
    EXPECT_TRUE(controller->selectionIndexes().empty());
    // Exactly one change: observers must hear of the cleared selection, but not twice for one
    // removal.
    EXPECT_EQ(selectionChanges, 1);
    loop.endOfEvent();
    canvas->undo->undo();
    EXPECT_EQ(controller->animations(), std::vector<std::shared_ptr<ZVAnimation>>{fade});
}

TEST_F(PlaybackTest, SelectingTheSelectedAnimationAgainRefreshesTheCanvas) {
    PostedNotifications selected(kZVKeyAnimationSelectedNotification);
    // The fixture has already selected index 0, so both of these calls repeat the selection, and
    // each is expected to post.
    controller->setSelectedAnimationIndex(0);
    controller->setSelectedAnimationIndex(0);
    EXPECT_EQ(selected.posted.size(), 2u);
    // Only one animation exists, so index 5 is out of range and is ignored without a notification.
    controller->setSelectedAnimationIndex(5);
    EXPECT_EQ(selected.posted.size(), 2u);
}

TEST_F(PlaybackTest, TimelinesAddedAndRemovedWithUndoAndNotifications) {
    PostedNotifications added(kZVTimelineAddedNotification);
    PostedNotifications removed(kZVTimelineRemovedNotification);
    auto t = fade->timelines().front();
    controller->removeTimeline(t, fade);
    // The mark is set on removal and taken back by undo, because the same timeline object returns
    // to the animation.
    EXPECT_TRUE(t->willBeDestroyed());
    EXPECT_EQ(fade->timelines().size(), 1u);
    ASSERT_EQ(removed.posted.size(), 1u);
    // The notification carries the controller as its sender, so a receiver can tell which
    // document's list has changed.
    EXPECT_EQ(removed.posted[0].userInfo.at(QStringLiteral("sender")).toObjectOf<ZVAnimationListController>(), controller);
    canvas->undo->undo();
    EXPECT_EQ(fade->timelines().size(), 2u);
    EXPECT_FALSE(t->willBeDestroyed());
    EXPECT_EQ(added.posted.size(), 1u);

    // A keyframe added from outside makes its timeline in the current animation.
    controller->addKeyFrameToSelectedAnimation(0, 1, QStringLiteral("zPosition"), ns::Value(0.0), ns::Value(5.0), b);
    ASSERT_TRUE(fade->timelineForKeypath(QStringLiteral("zPosition"), b));
    canvas->undo->undo();
    EXPECT_FALSE(fade->timelineForKeypath(QStringLiteral("zPosition"), b));
}

TEST_F(PlaybackTest, DeletingALayerRemovesItsAndItsChildrensTimelinesFromEveryAnimation) {
    auto child = ZVPathGroup::makeOval();
    child->setUniqueIdentifier(QStringLiteral("p-child"));
    a->addChildren({child});
    // The canvas finds layers by identifier in this map, so a child that is not entered here could
    // not be found for its timelines.
    canvas->layersById[child->uniqueIdentifier()] = child;
    fade->addTimeline(timeline(child, QStringLiteral("opacity"), 0, 1, ns::Value(0.0), ns::Value(1.0)));
    // Both animations now hold three timelines: a's, b's and the child's. Removing a leaves only
    // b's in each, and one undo brings back both pairs.
    auto other = controller->duplicate(0);
    controller->handlePathGroupRemoved(a);
    EXPECT_EQ(fade->timelines().size(), 1u);
    EXPECT_EQ(other->timelines().size(), 1u);
    canvas->undo->undo();
    EXPECT_EQ(fade->timelines().size(), 3u);
    EXPECT_EQ(other->timelines().size(), 3u);
}

TEST_F(PlaybackTest, ReorderingTimelinesOfAnAbsentLayerGivesUp) {
    PostedNotifications added(kZVTimelinesAddedNotification);
    // Without an owner this timeline has no layer to be sorted under, so the reordering can never
    // complete.
    auto stray = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("opacity"), nullptr);
    fade->insertTimeline(stray, 0);
    controller->addTimelines({}, fade);
    loop.advance(2);
    // The reordering puts itself off while a layer is missing. After 2 s no request may be left,
    // and the bound on the posts shows that the attempts are limited.
    EXPECT_FALSE(loop.hasPendingRequest(controller.get(), QStringLiteral("reorderTimelinesThenPostAddTimelinesNotificationForTimelines")));
    EXPECT_LE(added.posted.size(), 101u);
}

TEST_F(PlaybackTest, FilterTimelinesFollowOnlyTheirOwnLayer) {
    auto mine = timeline(a, QStringLiteral("backgroundFilters.filter.inputRadius"), 0, 1, ns::Value(0.0), ns::Value(5.0));
    auto theirs = timeline(b, QStringLiteral("backgroundFilters.filter.inputRadius"), 0, 1, ns::Value(0.0), ns::Value(5.0));
    fade->addTimeline(mine);
    fade->addTimeline(theirs);
    // The copy is made after both filter timelines are in place, so it holds its own pair; the
    // timelines to follow a's filter are therefore found in two animations.
    auto other = controller->duplicate(0);
    auto mineInOther = other->timelineForKeypath(QStringLiteral("backgroundFilters.filter.inputRadius"), a);
    ASSERT_TRUE(mine->firstKeyframeAttribute()->isFilterAttribute());
    ASSERT_TRUE(mineInOther);
    // The layer's own filter setter reaches the list: a's timelines (in every animation) follow
    // its filter, b's stay as they were.
    const struct {
        std::int32_t filter;
        const char* keypath;
        bool rests;
    } cases[] = {
        {ZVLayerFilterZoom, "backgroundFilters.filter.inputAmount", false},
        {ZVLayerFilterNone, "backgroundFilters.filter.inputAmount", true},
        {ZVLayerFilterGaussian, "backgroundFilters.filter.inputRadius", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        a->setFilterType(c.filter);
        for (const auto& t : {mine, mineInOther}) {
            EXPECT_EQ(t->keypath(), QString::fromLatin1(c.keypath));
            EXPECT_EQ(t->timelineCannotBeUsed(), c.rests);
            EXPECT_EQ(t->enabled(), !c.rests);
        }
        EXPECT_FALSE(theirs->timelineCannotBeUsed());
        EXPECT_EQ(theirs->keypath(), QStringLiteral("backgroundFilters.filter.inputRadius"));
    }
}

TEST_F(PlaybackTest, BasicToViewAndBackCarriesTimelinesAndUndoRestoresTheDroppedOnes) {
    a->storeLayerType(ZVLayerKindBasic);
    a->setUndoManager(canvas->undo); // as the canvas gives every layer it places
    fade->addTimeline(timeline(a, QStringLiteral("zPosition"), 0, 1, ns::Value(0.0), ns::Value(5.0)));
    fade->addTimeline(timeline(a, QStringLiteral("position"), 0, 1, ns::Value(cg::Point{100, 100}),
                               ns::Value(cg::Point{200, 100})));
    auto other = controller->duplicate(0);
    loop.endOfEvent();
    // Lists the key paths of a's timelines in sorted order, so that the comparisons do not depend
    // on where undo puts a timeline back.
    auto keys = [this](const std::shared_ptr<ZVAnimation>& animation) {
        QStringList out;
        for (const auto& t : animation->timelinesFromOwner(a))
            out << t->keypath();
        out.sort();
        return out.join(u' ').toStdString();
    };
    const std::string asBasic = "opacity position zPosition";
    // opacity becomes alpha and position becomes center. zPosition has no counterpart on a view,
    // so its timeline is dropped.
    const std::string asView = "alpha center";
    ASSERT_EQ(keys(fade), asBasic);

    a->changeLayerTypeTo(ZVLayerKindView, ns::Value());
    // Ending the event here makes the type change, the renamed key paths and the dropped timelines
    // a single undo step.
    loop.endOfEvent();
    EXPECT_EQ(a->layerType(), ZVLayerKindView);
    EXPECT_EQ(keys(fade), asView);
    EXPECT_EQ(keys(other), asView);
    // b's timeline is not a's: untouched.
    EXPECT_TRUE(fade->timelineForKeypath(QStringLiteral("position"), b));

    // Undo: the layer-only timeline comes back in both animations, with the basic key paths.
    canvas->undo->undo();
    EXPECT_EQ(a->layerType(), ZVLayerKindBasic);
    EXPECT_EQ(keys(fade), asBasic);
    EXPECT_EQ(keys(other), asBasic);
    // Redo has to drop the zPosition timeline again in both animations, not just change the layer
    // type back.
    canvas->undo->redo();
    EXPECT_EQ(keys(fade), asView);

    // View to basic drops the "frame" timeline (and undo brings it back); "bounds" stays.
    fade->addTimeline(timeline(a, QStringLiteral("frame"), 0, 1, ns::Value(cg::Rect{0, 0, 10, 10}),
                               ns::Value(cg::Rect{0, 0, 20, 20})));
    fade->addTimeline(timeline(a, QStringLiteral("bounds"), 0, 1, ns::Value(cg::Rect{0, 0, 10, 10}),
                               ns::Value(cg::Rect{0, 0, 20, 20})));
    loop.endOfEvent();
    a->changeLayerTypeTo(ZVLayerKindBasic, ns::Value());
    loop.endOfEvent();
    EXPECT_EQ(keys(fade), "bounds opacity position");
    canvas->undo->undo();
    // Undoing the change to basic brings back the frame timeline and the view's key paths; bounds
    // is the same on both kinds of layer.
    EXPECT_EQ(keys(fade), "alpha bounds center frame");
}

TEST_F(PlaybackTest, FillTypeSwitchRestsTheTimelineThatNoLongerApplies) {
    auto fill = timeline(a, QStringLiteral("fillColor"), 0, 1, ns::Value(cg::Color::redColor()), ns::Value(cg::Color::blackColor()));
    auto gradient = timeline(a, QStringLiteral("gradient"), 0, 1, ns::Value(0.0), ns::Value(1.0));
    fade->addTimeline(fill);
    fade->addTimeline(gradient);
    loop.endOfEvent();
    const struct {
        PMFillColorType type;
        bool fillRests, gradientRests;
    } cases[] = {{1, true, false}, {0, false, true}, {2, false, true}};
    // In each row exactly one of the two timelines rests. Type 1 uses the gradient; with 0 and 2
    // the fill colour applies and the gradient rests.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        a->setFillColorType(c.type);
        // The fill type is set first and the timelines are brought up to date by this explicit
        // call, which reads the new type.
        a->updateTimelineCanBeUsed();
        EXPECT_EQ(fill->timelineCannotBeUsed(), c.fillRests);
        EXPECT_EQ(fill->enabled(), !c.fillRests);
        EXPECT_EQ(gradient->timelineCannotBeUsed(), c.gradientRests);
    }
    // Resting is no edit of the user's: nothing to undo.
    loop.endOfEvent();
    EXPECT_FALSE(canvas->undo->canUndo());
}

TEST_F(PlaybackTest, AVersion2DocumentsLayerTimelinesBecomeTheAnimationOld) {
    auto own = timeline(a, QStringLiteral("zPosition"), 0, 1, ns::Value(0.0), ns::Value(5.0));
    a->setOldKeypathTimelines({own});
    loop.endOfEvent();
    // Null is passed for the path view, and a's old timelines still have to be found and moved
    // into a new animation at the end of the list.
    std::shared_ptr<ZVAnimation> old = controller->setupAnimationsFromDocVersion2PathView(nullptr);
    ASSERT_TRUE(old);
    EXPECT_EQ(controller->animations().back(), old);
    EXPECT_EQ(old->title(), QStringLiteral("old"));
    ASSERT_EQ(old->timelines().size(), 1u);
    EXPECT_EQ(old->timelines().front()->keypath(), QStringLiteral("zPosition"));
    EXPECT_EQ(old->timelines().front()->ownerPathGroup(), a);
    EXPECT_EQ(old->undoManager(), canvas->undo);
    EXPECT_EQ(old->delegate(), controller);
    // Part of opening the file: nothing to undo.
    loop.endOfEvent();
    EXPECT_FALSE(canvas->undo->canUndo());
}

TEST_F(PlaybackTest, PastedTimelinesLandInTheCurrentAnimationWithUndo) {
    PostedNotifications added(kZVTimelineAddedNotification);
    // From a layer this canvas does not have: onto the focused layer b. A key path b cannot
    // animate is left out.
    auto elsewhere = ZVPathGroup::makeOval();
    elsewhere->setUniqueIdentifier(QStringLiteral("p-elsewhere"));
    // Lifted can be used on b, and odd has a key path that no layer type knows, so two timelines
    // go in and one copy comes out.
    auto lifted = timeline(elsewhere, QStringLiteral("zPosition"), 0, 1, ns::Value(0.0), ns::Value(5.0));
    auto odd = timeline(elsewhere, QStringLiteral("noSuchProperty"), 0, 1, ns::Value(0.0), ns::Value(5.0));
    loop.endOfEvent();
    const auto copies = controller->handleSetupAnimationsFromPastedTimelines({lifted, odd}, b);
    ASSERT_EQ(copies.size(), 1u);
    // The returned copy is the very object now in the animation, already owned by b and not by the
    // layer it was lifted from.
    EXPECT_EQ(fade->timelineForKeypath(QStringLiteral("zPosition"), b), copies.front());
    EXPECT_FALSE(fade->timelineForKeypath(QStringLiteral("noSuchProperty"), b));
    ASSERT_EQ(added.posted.size(), 1u);
    EXPECT_EQ(added.posted[0].userInfo.at(QStringLiteral("sender")).toObjectOf<ZVAnimationListController>(), controller);
    loop.endOfEvent();
    canvas->undo->undo();
    EXPECT_FALSE(fade->timelineForKeypath(QStringLiteral("zPosition"), b));
}

TEST_F(PlaybackTest, ACopiedLayerGetsCopiesOfItsSourcesTimelines) {
    auto copy = std::dynamic_pointer_cast<ZVPathGroup>(a->copy());
    ASSERT_TRUE(copy);
    // The copy needs an identifier of its own: timelines are matched to layers by identifier, so a
    // shared one would make the two layers indistinguishable.
    ASSERT_NE(copy->uniqueIdentifier(), a->uniqueIdentifier());
    copy->setPathView(canvas);
    // The copy is given its canvas and entered in the map before the call, so that its new
    // timelines can be attached to it.
    canvas->layersById[copy->uniqueIdentifier()] = copy;
    const auto copies = controller->setupAnimationsUsingPrevUniqueIdentifierOfPathGroups({copy});
    // The source layer has one timeline in the list, the opacity fade over 0–2 s, so one copy is
    // expected, with the same end time.
    ASSERT_EQ(copies.size(), 1u);
    std::shared_ptr<ZVKeyPathTimeline> made = fade->timelineForKeypath(QStringLiteral("opacity"), copy);
    ASSERT_TRUE(made);
    EXPECT_NE(made, fade->timelineForKeypath(QStringLiteral("opacity"), a));
    EXPECT_DOUBLE_EQ(made->firstKeyframeAttribute()->toTime(), 2.0);
}

TEST_F(PlaybackTest, AttachingReadTimelinesFindsTheirLayersByIdentifier) {
    auto read = std::static_pointer_cast<ZVAnimation>(fade->copy());
    // A precondition for the rest: the copied animation starts without owners, so any owner found
    // later comes from attaching the canvas.
    ASSERT_FALSE(read->timelines().front()->ownerPathGroup());
    controller->setAnimations({read});
    controller->setPathView(canvas);
    EXPECT_EQ(read->timelines().front()->ownerPathGroup(), a);
    EXPECT_EQ(read->undoManager(), canvas->undo);
    EXPECT_EQ(read->delegate(), controller);
}

TEST_F(PlaybackTest, UndoOfAnAnimationTimeChangeSelectsThatAnimation) {
    auto second = controller->handleAddNewAnimation();
    loop.endOfEvent();
    fade->setToTimeForUndo(6);
    loop.endOfEvent();
    // The other animation is selected after the edit, so the check below can only pass if undo
    // itself switches back to the changed one.
    controller->setSelectedAnimationIndex(1);
    ASSERT_EQ(controller->currentAnimation(), second);
    canvas->undo->undo();
    EXPECT_EQ(controller->currentAnimation(), fade);
}


// ---- The group, "All" and multi-selection rows ----

namespace rows {

// Adds a second animation in which layer a has two adjoining timelines, 1–2 s and 2–4 s. The group
// row for a therefore covers 1–4 s, and the tests check how a change to such a row is passed on to
// its members.
class RowsTest : public PlaybackTest {
protected:
    RowsTest() {
        rowsAnimation = ZVAnimation::animationTitled(QStringLiteral("rows"));
        first = timeline(a, QStringLiteral("opacity"), 1, 2, ns::Value(0.0), ns::Value(1.0));
        second = timeline(a, QStringLiteral("zPosition"), 2, 4, ns::Value(0.0), ns::Value(1.0));
        rowsAnimation->addTimeline(first);
        rowsAnimation->addTimeline(second);
        controller->insertAnimation(rowsAnimation, 1);
        controller->setupInitialAnimationSettings(rowsAnimation);
        loop.endOfEvent();
        group = std::dynamic_pointer_cast<ZVGroupKeyframeAttribute>(ZVLayerTimelines::groupTimeline(*a)->firstKeyframeAttribute());
    }
    // Times are kept at single precision: compared to the nearest float.
    std::pair<double, double> span(const std::shared_ptr<ZVKeyPathTimeline>& t) const {
        auto k = t->firstKeyframeAttribute();
        return {double(float(k->fromTime())), double(float(k->toTime()))};
    }
    std::shared_ptr<ZVAnimation> rowsAnimation;
    std::shared_ptr<ZVKeyPathTimeline> first, second;
    std::shared_ptr<ZVGroupKeyframeAttribute> group;
};

using P = std::pair<double, double>;
using TimelineList = ZVAnimation::TimelineList;

TEST_F(RowsTest, GroupRowKeepsItsKeyPathAndShowsTheLayersName) {
    auto box = ZVPathGroup::makeOval();
    box->setNameWithoutNotification(QStringLiteral("Box 1"));
    auto row = ZVLayerTimelines::groupTimeline(*box)->firstKeyframeAttribute();
    EXPECT_EQ(ZVLayerTimelines::groupTimeline(*box)->keyframes().size(), 1u);
    EXPECT_EQ(ZVLayerTimelines::groupTimeline(*box)->firstKeyframeAttribute(), row);
    // The key path is taken from the layer's name when the row is made, with the space removed,
    // and later renames do not touch it. The display text follows the current name.
    EXPECT_EQ(row->keypath(), QStringLiteral("Box1"));
    box->setNameWithoutNotification(QStringLiteral("myShape"));
    EXPECT_EQ(row->keypath(), QStringLiteral("Box1"));
    EXPECT_EQ(row->displayKeypath(), QStringLiteral("My Shape"));
    EXPECT_EQ(row->timingFunction(), ZVTimingFunctionEaseInEaseOut);
}

TEST_F(RowsTest, GroupRowStretchesAndMovesItsMembers) {
    EXPECT_EQ(group->fromTime(), 1.0);
    EXPECT_EQ(group->toTime(), 4.0);
    // The span grows from 3 s to 6 s, so each distance from the start at 1 s doubles: 2 becomes 3,
    // and 4 becomes 7.
    group->setToTime(7);
    EXPECT_EQ(span(first), P(1, 3));
    EXPECT_EQ(span(second), P(3, 7));
    loop.advance(0.2); // the fractions are taken afresh once the row rested
    // A start that leaves a member under 0.01 s is refused as a whole…
    group->setFromTime(6.999);
    EXPECT_EQ(span(first), P(1, 3));
    // …unless the main row makes the change.
    group->beginModifiedUsingMainKeyframeAttribute();
    group->setFromTime(6.999);
    group->endModifyUsingMainKeyframeAttribute();
    EXPECT_NEAR(span(second).second, 7, 1e-6);
    EXPECT_NEAR(span(first).first, 6.999, 1e-6);
}

TEST_F(RowsTest, GroupRowOffsetIsClampedAndOneUndoStep) {
    first->firstKeyframeAttribute()->setFromTime(1.5);
    loop.endOfEvent();
    // The earliest member starts at 1.5 s, so a shift of −2 is cut to −1.5 for both. Their
    // distance to each other stays the same.
    group->offsetTime(-2);
    EXPECT_EQ(span(first), P(0, 0.5));
    EXPECT_EQ(span(second), P(0.5, 2.5));
    loop.endOfEvent();
    canvas->undo->undo();
    EXPECT_EQ(span(first), P(1.5, 2));
    EXPECT_EQ(span(second), P(2, 4));
}

TEST_F(RowsTest, GroupRowWithoutMembersReadsZeroAndMovesNothing) {
    auto lone = ZVPathGroup::makeOval();
    auto row = std::dynamic_pointer_cast<ZVGroupKeyframeAttribute>(ZVLayerTimelines::groupTimeline(*lone)->firstKeyframeAttribute());
    EXPECT_EQ(row->fromTime(), 0.0);
    EXPECT_EQ(row->toTime(), 0.0);
    EXPECT_EQ(row->duration(), 0.0);
    // Moving an empty row counts as done and returns true, while setting its end has no effect:
    // its times come from its members, and there are none.
    EXPECT_TRUE(row->offsetTime(-1));
    row->setToTime(5);
    EXPECT_EQ(row->toTime(), 0.0);
}

TEST_F(RowsTest, GroupRowEndMovedThroughItsTimelineIgnoresTheStagger) {
    // The row shows its end with the members' repeats; moving that shown end moves the end.
    first->firstKeyframeAttribute()->setRepeatCount(3); // 1–2 s three times: shown end 4 s
    second->firstKeyframeAttribute()->setToTime(3);
    auto timeline = ZVLayerTimelines::groupTimeline(*a);
    ASSERT_DOUBLE_EQ(group->toTimeMax(), 4.0);
    EXPECT_TRUE(timeline->setTimeForKeytimeIndex(5, group->keytimeCount() - 1, group, false));
    // The row's end goes from 3 s to (5 − 4) + 3 = 4 s, every member stretched with it.
    EXPECT_EQ(span(first), P(1, 2.5));
    EXPECT_EQ(span(second), P(2.5, 4));
}

TEST_F(RowsTest, MultiSelectionReadsWhatMembersShare) {
    auto multi = std::make_shared<ZVMultiKeyframeAttribute>();
    multi->_setUndoManager(canvas->undo);
    // With no members the smallest start is infinity, so a caller must not use this time for
    // layout before checking the selection. The duration still reads 0.
    EXPECT_EQ(multi->fromTime(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(multi->duration(), 0.0);
    EXPECT_EQ(multi->timingFunction(), 0);
    // Giving it a layer selects that layer's timelines in the current animation.
    multi->setOwnerPathGroup(a);
    ASSERT_EQ(multi->selectedTimelines().size(), 2u);
    auto k1 = first->firstKeyframeAttribute(), k2 = second->firstKeyframeAttribute();
    k1->setTimingFunction(ZVTimingFunctionLinear);
    k2->setTimingFunction(ZVTimingFunctionEaseInEaseOut);
    // −1 stands for members that disagree. It is different from the 0 of an empty selection.
    EXPECT_EQ(multi->timingFunction(), -1);
    EXPECT_EQ(multi->selectedTimingFunctionTitle(), QStringLiteral(""));
    multi->setSelectedTimingFunctionTitle(QStringLiteral("Linear"));
    EXPECT_EQ(k2->timingFunction(), ZVTimingFunctionLinear);

    struct Case {
        double d1, d2, shown;
    };
    // Durations that differ by 0.04 s count as equal and show the first one, while a difference of
    // 0.06 s counts as mixed and reads 0.
    for (const Case& c : {Case{2.0, 2.04, 2.0}, Case{2.0, 2.06, 0.0}}) {
        k1->setToTime(k1->fromTime() + c.d1);
        k2->setToTime(k2->fromTime() + c.d2);
        EXPECT_NEAR(multi->duration(), c.shown, 1e-9);
    }
    k1->setAutoReverse(true);
    k1->setRepeatCountIsInfinity(true);
    // The two flags combine differently: one reversing member is enough for autoReverse, but
    // endless repetition is reported only if every member has it.
    EXPECT_TRUE(multi->autoReverse());
    EXPECT_FALSE(multi->repeatCountIsInfinity());
    EXPECT_TRUE(multi->name().isEmpty());
}

TEST_F(RowsTest, MultiSelectionKeytimesAreEveryMembersOnce) {
    auto multi = std::make_shared<ZVMultiKeyframeAttribute>();
    auto k1 = first->firstKeyframeAttribute(), k2 = second->firstKeyframeAttribute();
    k1->setFromTime(0);
    k1->setToTime(2);
    k1->setKeytimes({0, 0.5, 1});
    k2->setFromTime(1);
    k2->setToTime(3);
    // first is passed twice but may be held only once; otherwise a shift of the selection would
    // move it twice.
    multi->addTimelines({first, second, first});
    EXPECT_EQ(multi->selectedTimelines().size(), 2u);
    // The first member gives 0, 1 and 2 s, the second 1 and 3 s. The shared 1 s appears once, and
    // the result is in ascending order.
    EXPECT_EQ(multi->keytimeValues(), (std::vector<double>{0, 1, 2, 3}));
}

TEST_F(RowsTest, MultiSelectionOffsetMovesEveryMemberAlikeWithOneUndo) {
    auto multi = std::make_shared<ZVMultiKeyframeAttribute>();
    multi->_setUndoManager(canvas->undo);
    first->firstKeyframeAttribute()->setFromTime(0.5);
    second->firstKeyframeAttribute()->setFromTime(3);
    second->firstKeyframeAttribute()->setToTime(4);
    multi->addTimelines({first, second});
    loop.endOfEvent();
    // −1 would take the first member before 0: every member moves by −0.5 instead.
    EXPECT_TRUE(multi->offsetTime(-1));
    EXPECT_EQ(span(first), P(0, 1.5));
    EXPECT_EQ(span(second), P(2.5, 3.5));
    loop.endOfEvent();
    multi->removeAllTimelines(); // undo moves what was moved, whatever the selection is now
    canvas->undo->undo();
    EXPECT_EQ(span(first), P(0.5, 2));
    EXPECT_EQ(span(second), P(3, 4));
    multi->addTimeline(first);
    // Unlike offsetTime(), which cuts a shift that is too large, a negative start time is refused
    // and nothing moves.
    multi->setStartTime(-1);
    EXPECT_EQ(span(first), P(0.5, 2));
}

TEST_F(RowsTest, AllRowStandsForTheWholeAnimation) {
    auto main = ZVMainTimeline::make();
    auto row = std::dynamic_pointer_cast<ZVMainKeyframeAttribute>(main->firstKeyframeAttribute());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->displayKeypath(), QStringLiteral("All"));
    EXPECT_EQ(row->toTimeMax(), 0.0);
    row->updateLeftMostKeyframeAttribute();
    EXPECT_FALSE(row->leftMostKeyframeAttribute());
    main->setZvAnimation(rowsAnimation);
    EXPECT_EQ(row->keyframeAttributes().size(), 2u);
    EXPECT_EQ(row->timeAtKeyframeIndex(0), 1.0);
    EXPECT_EQ(row->timeAtKeyframeIndex(1), row->toTimeMax());
    second->firstKeyframeAttribute()->setRepeatCount(2);
    // The second member runs 2–4 s twice, so its shown end is 2 + 2 × 2 = 6 s.
    EXPECT_EQ(row->toTimeMax(), 6.0);
    second->_setEnabled(false);
    // A disabled timeline no longer counts for the shown end, which falls to the first member's 2
    // s, but toTime() still includes it and stays at 4.
    EXPECT_EQ(row->toTimeMax(), 2.0);
    EXPECT_EQ(row->toTime(), 4.0);
    second->_setEnabled(true);

    // This row refuses a shift that would start before 0 and leaves all members in place, whereas
    // the group and multi-selection rows shorten it.
    EXPECT_FALSE(row->offsetTime(-2));
    EXPECT_EQ(span(first), P(1, 2));
    row->setToTime(7); // 1–4 s stretched to 1–7 s
    EXPECT_EQ(span(second), P(3, 7));
    // From here the shown end is held at its present value, 3 + 2 × 4 = 11 s, while members change
    // underneath. After the release it reads the real, later end.
    row->useTempTime();
    const double frozen = row->toTimeMax();
    row->setToTime(9);
    EXPECT_EQ(row->toTimeMax(), frozen);
    row->endUseTempTime();
    EXPECT_GT(row->toTimeMax(), frozen);
    row->updateLeftMostKeyframeAttribute();
    EXPECT_EQ(row->leftMostKeyframeAttribute(), first->firstKeyframeAttribute());
}

TEST_F(RowsTest, AViewLayersPreviewTakesItsGroupRowsTiming) {
    auto view = ZVPathGroup::pathWithUIViewLayerFrame({0, 0, 50, 50}, {0, 0, 400, 400});
    view->setPathView(canvas);
    auto alpha = timeline(view, QStringLiteral("alpha"), 0, 1, ns::Value(0.0), ns::Value(1.0));
    // The helper gave the alpha attribute linear timing, so an ease-in curve on the preview can
    // only come from the group row.
    ZVLayerTimelines::groupTimeline(*view)->firstKeyframeAttribute()->setTimingFunction(ZVTimingFunctionEaseIn);
    auto preview = alpha->firstKeyframeAttribute()->animation();
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->timingFunction()->isEqual(*ca::MediaTimingFunction::functionWithName(QStringLiteral("easeIn"))));
    EXPECT_FALSE(preview->autoreverses());
}

} // namespace rows

// ---- Documents with timelines that cannot play ----

TEST_F(PlaybackTest, ReadTimelinesOfMissingLayersRepeatsAndImpossibleTimesAreMendedWithALogLine) {
    auto read = std::static_pointer_cast<ZVAnimation>(fade->copy());
    auto stray = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("opacity"), nullptr);
    stray->setKeyframes({ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(0.0), ns::Value(1.0), stray)});
    auto repeat = std::static_pointer_cast<ZVKeyPathTimeline>(read->timelines().front()->copy());
    ZVAnimation::TimelineList list = read->timelines();
    list.push_back(stray);
    // A second timeline for the same layer and key path, made by copying the first. Of the four in
    // the list, this one and the stray must be gone afterwards.
    list.push_back(repeat);
    read->setTimelines(list);
    // b's move reads 3 s to 3 s: no length to play.
    list[1]->firstKeyframeAttribute()->setToTime(3);
    list[1]->firstKeyframeAttribute()->setFromTime(3);
    controller->setAnimations({read});
    controller->setPathView(canvas);
    ASSERT_EQ(read->timelines().size(), 2u);
    EXPECT_EQ(read->timelines()[0]->ownerPathGroup(), a);
    auto moved = read->timelineForKeypath(QStringLiteral("position"), b)->firstKeyframeAttribute();
    EXPECT_DOUBLE_EQ(moved->fromTime(), 3.0);
    // The start is kept and the end is moved to one second after it, which gives the move a length
    // it can play.
    EXPECT_DOUBLE_EQ(moved->toTime(), 4.0);
    // Repairing again finds nothing to do, so opening a mended document does not change it any
    // further.
    EXPECT_TRUE(controller->repairTimelines(*read).empty()); // nothing left to mend
}

TEST_F(PlaybackTest, BindingLookupsWithoutABindingModel) {
    auto k = fade->timelines().front()->firstKeyframeAttribute();
    EXPECT_EQ(k->bindContainer(), nullptr);
    EXPECT_TRUE(k->selectedKeytimeBindTitle().isEmpty());
    k->setSelectedKeytimeIndex(0);
    // Bindings are stored per keytime, under the key path joined with the keytime's index, so the
    // title shows once index 0 is both selected and bound.
    k->setBindingObjects({{zvIndexedKeypath(k->keypath(), 0), ns::Value(QStringLiteral("b-17"))}});
    EXPECT_EQ(k->selectedKeytimeBindTitle(), QStringLiteral("b-17"));
}

// No timeline is a base timeline: a layer with enabled, playing timelines still has no base
// animation, so the code generator never writes one for it.
TEST_F(PlaybackTest, EnabledTimelinesAreNeverBaseOrGradientTimelines) {
    // Makes sure that the layer does have timelines in the current animation; the empty results
    // below would otherwise prove nothing.
    ASSERT_FALSE(controller->timelinesForCurrentAnimationAndPathGroup(*a).empty());
    EXPECT_TRUE(ZVLayerTimelines::enabledBaseFirstTimelineAttributes(*a).empty());
    EXPECT_EQ(ZVLayerTimelines::enabledGradientFirstTimelineAttribute(*a), nullptr);
    EXPECT_FALSE(a->hasBaseAnimation());
    EXPECT_FALSE(a->hasBaseRecursiveAnimation());
}

} // namespace
