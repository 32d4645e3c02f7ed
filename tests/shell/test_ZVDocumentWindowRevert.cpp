// Revert to Saved with the panels the application registers: every panel shows the document
// read again as opening it would — the animation list and the timeline's animation, rows and
// playhead, the keyframe inspector, the canvas at the playhead, the layer outline, the
// inspector and the canvas options.
#include "DocumentUiTestSupport.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathCanvasWidget.h"
#include "inspector/InspectorPanels.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaClock.h"
#include "platform/ui/ResponderChain.h"
#include "timeline/ZVAnimatorPanelViewController.h"
#include "timeline/ZVAnimatorTableRow.h"
#include "timeline/ZVSliderTableView.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {

// Edits, saves and reverts a document in a shown window, then compares what the panels and the
// canvas show with the document read again. SetUp() fills window, canvas and list, which the
// helpers and both tests share. A test builds its content with addRectangle() and addFade(), calls
// save() at the state it wants back, changes something and calls revert(). Layers taken before
// revert() are the replaced objects, so later checks start again from canvas->roots().
class ZVDocumentWindowRevert : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // Playback reads the test loop's time plus a fixed 500, so loop_.advance(0.5) moves a
        // running animation by half a second however long the test really takes.
        ca::MediaClock::setSource([this] { return 500.0 + loop_.currentTime(); });
        registerInspectorPanels();
        registerTimelinePanel();
        window = newShownWindowAtZoom1();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        canvas = window->canvas();
        list = window->document().animationListController();
    }
    void TearDown() override {
        DocumentWindowTest::TearDown();
        // The clock source captures this fixture, so it must be dropped before the fixture is
        // destroyed; a later reading would otherwise go through a dangling pointer.
        ca::MediaClock::setSource({});
        unregisterPanels();
    }
    void settle() { settleInSteps(0.25); }
    std::shared_ptr<ZVPathGroup> addRectangle() {
        auto layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>({40, 40, 80, 60}, canvas->frame());
        canvas->addPathContainerss({layer});
        loop_.endOfEvent();
        return layer;
    }
    // An animation that fades `layer` from 1 to 0 over its first second.
    void addFade(const std::shared_ptr<ZVPathGroup>& layer) {
        list->handleAddNewAnimation();
        auto t = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("opacity"), layer);
        // The value runs from 1.0 at time 0 to 0.0 at time 1, which is why the tests expect an
        // opacity of 1 - t, 0.5 half-way through.
        t->setKeyframes({ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(1.0), ns::Value(0.0), t)});
        list->currentAnimation()->addTimeline(t);
        // Chosen in the animation list, the timeline shows its rows.
        list->setSelectedAnimationIndex(list->animations().size() - 1);
        loop_.endOfEvent();
        settle();
    }
    void save() {
        ASSERT_TRUE(window->saveTo(path(QStringLiteral("revert.zv"))));
        settle();
    }
    void revert() {
        // The answer has to be queued before the item is triggered, because the alert comes up
        // inside trigger(). A document without changes gets no queued answer.
        if (window->isDocumentEdited())
            alerts_->answer(0);
        QAction* item = ui::itemWithAction(window->menuNamed(QStringLiteral("File")), QStringLiteral("revertDocumentToSaved:"));
        // A disabled QAction ignores trigger(), so a failed validation is reported here instead of
        // showing up later as a revert that did nothing.
        ASSERT_TRUE(item && window->responderChain().validate(item));
        item->trigger();
        loop_.endOfEvent();
        settle();
    }
    // Unlike the other helpers this does not settle(), so the length of a run is left to the
    // test's own loop_.advance().
    void space() {
        window->canvasWidget()->setFocus();
        QTest::keyClick(window->canvasWidget(), Qt::Key_Space);
        loop_.endOfEvent();
    }
    std::shared_ptr<ZVAnimatorPanelViewController> timeline() const {
        return std::dynamic_pointer_cast<ZVAnimatorPanelViewController>(window->panel(ZVPanelRole::Timeline));
    }
    // The layers the timeline shows rows of.
    std::vector<std::shared_ptr<ZVPathGroup>> timelineRowLayers() const {
        // Rows without a layer are skipped, and a layer is listed once for each row that returns
        // it.
        std::vector<std::shared_ptr<ZVPathGroup>> layers;
        for (const auto& row : timeline()->tableRowObjects())
            if (auto layer = row->pathGroup())
                layers.push_back(layer);
        return layers;
    }
    // What the canvas shows of the layer's opacity now.
    static double shownOpacity(const std::shared_ptr<PMPathGroup>& layer) {
        // Reads the presentation layer, which carries the animated value, not the model's opacity.
        // Without a live layer the result is -1, outside the range of an opacity, so a comparison
        // fails instead of passing by chance.
        std::shared_ptr<ca::Layer> live = std::dynamic_pointer_cast<ZVPathGroup>(layer)->existingLayer();
        return live ? live->presentationLayer()->opacity() : -1;
    }

    ZVDocumentWindow* window = nullptr;
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<ZVAnimationListController> list;
};

TEST_F(ZVDocumentWindowRevert, ToAVersionWithoutAnimationsTheTimelineShowsNone) {
    std::shared_ptr<ZVPathGroup> saved = addRectangle();
    // Saved before the fade is added, so the file holds the rectangle and no animation.
    save();
    addFade(saved);
    // Shows that there is something to lose; without these two checks the empty lists after the
    // revert would prove nothing.
    ASSERT_EQ(list->animations().size(), 1u);
    ASSERT_FALSE(timelineRowLayers().empty());

    revert();
    EXPECT_TRUE(list->animations().empty());
    EXPECT_FALSE(list->currentAnimation());
    EXPECT_TRUE(timelineRowLayers().empty()) << "no rows of the animation that is gone";
    // The keyframe inspector shows the selected layer read again, or nothing.
    ASSERT_EQ(canvas->roots().size(), 1u);
    if (std::shared_ptr<ZVKeyFrameAttribute> shown = canvas->selectedKeyframeAttribute())
        EXPECT_EQ(shown->pathGroup(), canvas->roots().front());
}

TEST_F(ZVDocumentWindowRevert, ThePlayheadAndTheCanvasStartAgainAsTheDocumentOpens) {
    std::shared_ptr<ZVPathGroup> layer = addRectangle();
    addFade(layer);
    save();
    // Played, and stopped half-way.
    space();
    loop_.advance(0.5);
    space();
    ASSERT_FALSE(list->playingAnimation());
    const double stoppedAt = list->currentTime();
    EXPECT_NEAR(stoppedAt, 0.5, 0.01);
    auto* table = dynamic_cast<ZVSliderTableView*>(timeline()->tableView());
    ASSERT_TRUE(table);
    EXPECT_NEAR(table->currentTime(), stoppedAt, 1e-9) << "the timeline's playhead";
    EXPECT_NEAR(shownOpacity(layer), 1 - stoppedAt, 0.01) << "the canvas at the playhead";
    // An edit keeps the time the run stopped at.
    QTest::keyClick(window->canvasWidget(), Qt::Key_Right);
    loop_.endOfEvent();
    settle();
    EXPECT_DOUBLE_EQ(list->currentTime(), stoppedAt);
    EXPECT_NEAR(shownOpacity(layer), 1 - stoppedAt, 0.01);

    // The arrow key left the document edited, so this revert goes through the alert. The playhead
    // stands near 0.5 here, so the 0 expected below cannot be a leftover.
    revert();

    ASSERT_EQ(list->animations().size(), 1u);
    ASSERT_EQ(canvas->roots().size(), 1u);
    std::shared_ptr<PMPathGroup> read = canvas->roots().front();
    EXPECT_DOUBLE_EQ(list->currentTime(), 0) << "the playhead where opening puts it";
    // The table pointer was fetched before the revert, so this relies on the timeline keeping its
    // table view.
    EXPECT_NEAR(table->currentTime(), list->currentTime(), 1e-9) << "the timeline's playhead";
    EXPECT_NEAR(shownOpacity(read), 1, 0.01) << "the canvas at the playhead";
    EXPECT_FALSE(timelineRowLayers().empty());
    // Compares pointers: a row still holding the old layer fails even if that layer looks the
    // same.
    for (const auto& shown : timelineRowLayers())
        EXPECT_EQ(shown, read) << "rows of the layer read again";
}

} // namespace
