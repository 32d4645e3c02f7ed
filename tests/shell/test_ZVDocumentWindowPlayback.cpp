// Playing a document's animation in its window, started with Space on the canvas: a run of
// finite animations ends at the end of the longest one and leaves nothing running; a repeating
// animation runs until it is stopped.
#include "DocumentUiTestSupport.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/MediaClock.h"
#include "platform/ui/ResponderChain.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {

// Time here moves only when the test moves it: loop_ is stepped by hand and the media clock is
// derived from it, so a run of several seconds is played without waiting for it.
class ZVDocumentWindowPlayback : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // Media time is the loop's time plus 500, so loop_.advance(0.5) moves both clocks by the
        // same half second, from 500.0 to 500.5 for a loop that starts at 0.
        ca::MediaClock::setSource([this] { return 500.0 + loop_.currentTime(); });
    }
    void TearDown() override {
        DocumentWindowTest::TearDown();
        // The source captures this fixture, so it must be taken away before the fixture is
        // destroyed. It goes after the base class's teardown, which can then still read the test's
        // time.
        ca::MediaClock::setSource({});
    }
    // A shown window whose one animation fades a rectangle over 0.5–2 s, repeating forever or
    // not at all.
    ZVDocumentWindow* windowWithFade(bool repeating) {
        ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
        auto layer = ZVPathGroup::makeRect();
        layer->setFrame({40, 40, 80, 60});
        window->canvas()->addPathContainerss({layer});
        std::shared_ptr<ZVAnimationListController> list = window->document().animationListController();
        list->handleAddNewAnimation();
        auto t = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("opacity"), layer);
        auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0.5, 2, ns::Value(1.0), ns::Value(0.0), t);
        a->setRepeatCountIsInfinity(repeating);
        t->setKeyframes({a});
        // The timeline goes to the list's current animation, so handleAddNewAnimation() has to
        // come first.
        list->currentAnimation()->addTimeline(t);
        loop_.endOfEvent();
        window->show();
        window->activateWindow();
        QApplication::processEvents();
        loop_.advance(0.5); // the list's first total
        return window;
    }
    // Toggles playback: a press starts a run when none is playing and stops the one that is.
    void space(ZVDocumentWindow* window) {
        window->canvasWidget()->setFocus();
        QTest::keyClick(window->canvasWidget(), Qt::Key_Space);
        loop_.endOfEvent();
    }
    QString playTitle(ZVDocumentWindow* window) {
        QAction* play = ui::itemWithAction(window->menuNamed(QStringLiteral("View")), QStringLiteral("playAnimation:"));
        if (!play)
            return {};
        // The title is brought up to date by validation, so it is validated before it is read;
        // otherwise the text could be from before the last change of state.
        window->responderChain().validate(play);
        return play->text();
    }
    // Either clock counts as drawing, so a false result means that both the canvas's and the
    // widget's have stopped.
    static bool drawing(ZVDocumentWindow* window) {
        return window->canvas()->playbackClockActive() || window->canvasWidget()->playbackClockActive();
    }
};

TEST_F(ZVDocumentWindowPlayback, ARunOfFiniteAnimationsEndsAndARepeatingOneRunsUntilStopped) {
    struct Case {
        const char* what;
        bool repeating;
        bool madeFromAReplayingDocument;
    };
    const Case cases[] = {
        {"a new document", false, false},
        {"a new document made while one that replays is current", false, true},
        {"a repeating animation", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZVDocumentWindow* before = nullptr;
        if (c.madeFromAReplayingDocument) {
            // This window is shown and activated before windowWithFade() makes the next document,
            // so that one is created while a replaying document is current.
            before = ZVDocumentController::sharedController().newDocument();
            before->document().animationListController()->setReplayAnimationAutomatically(true);
            before->show();
            before->activateWindow();
            QApplication::processEvents();
        }
        ZVDocumentWindow* window = windowWithFade(c.repeating);
        std::shared_ptr<ZVAnimationListController> list = window->document().animationListController();
        // A new document must not take over replaying from the current one: a finite run would
        // then start again and never reach the stopped state checked below.
        ASSERT_FALSE(list->replayAnimationAutomatically());
        EXPECT_EQ(playTitle(window), QStringLiteral("Play"));

        space(window);
        ASSERT_TRUE(list->playingAnimation());
        EXPECT_EQ(playTitle(window), QStringLiteral("Stop"));
        EXPECT_TRUE(drawing(window));
        // Well past the end of the longest animation (2 s) and the pause after it.
        for (int i = 0; i < 8; ++i)
            loop_.advance(0.5);
        // Eight steps of 0.5 s make 4 s, twice the animation's 2 s end: the finite run has stopped
        // by itself, the repeating one still plays.
        EXPECT_EQ(list->playingAnimation(), c.repeating);
        EXPECT_EQ(drawing(window), c.repeating);
        if (c.repeating) {
            EXPECT_EQ(playTitle(window), QStringLiteral("Stop"));
            space(window);
            EXPECT_FALSE(list->playingAnimation());
            EXPECT_FALSE(drawing(window));
        } else {
            // The time stays at the end of the run; it neither returns to 0 nor goes on to the 4 s
            // that have passed.
            EXPECT_NEAR(list->currentTime(), 2.0, 1e-9) << "the end of the longest animation";
            EXPECT_EQ(playTitle(window), QStringLiteral("Play"));
            // Space plays the run again from its start.
            space(window);
            EXPECT_TRUE(list->playingAnimation());
            space(window);
            EXPECT_FALSE(list->playingAnimation());
        }
        // Both windows go before the next case, so a replaying document from this one cannot be
        // current there. Without such a document, before is null and deleting it does nothing.
        delete window;
        delete before;
    }
}

} // namespace
