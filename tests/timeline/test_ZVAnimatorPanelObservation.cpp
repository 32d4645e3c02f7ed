// What the panel does when the model changes: the playhead selecting the keytime under it, the
// mode line, rows following layer and timeline notifications of its own document, named
// colours redrawing their rows, and the selected attribute's gradient handles.
#include "PanelTestSupport.h"

#include "bindings/ZVBindContainer.h"
#include "bindings/ZVBindProperty.h"
#include "layers/ZVGradientHolder.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaClock.h"
#include "platform/ns/NotificationCenter.h"
#include "timeline/ZVSliderTableView.h"

#include <QApplication>

namespace {

using paneltest::PanelTest;

TEST_F(PanelTest, ThePlayheadSelectsTheKeytimeWithin7Points) {
    auto a = addLayer("a");
    auto t = addTimeline(a, "opacity", 0, 1);
    makePanel();
    auto k = t->firstKeyframeAttribute();
    panel->selectOnlyKeyframeAttribute(k);
    ASSERT_TRUE(panel->anySliderCell());
    // 126 points per second: 6 points is 0.0476 s, 8 points 0.0635 s.
    list->setCurrentTime(1.0 - 6.0 / 126);
    EXPECT_EQ(k->selectedKeytimeIndex(), 1);
    list->setCurrentTime(1.0 - 8.0 / 126);
    EXPECT_EQ(k->selectedKeytimeIndex(), ns::NotFound);
    list->setCurrentTime(0.0);
    EXPECT_EQ(k->selectedKeytimeIndex(), 0);
}

TEST_F(PanelTest, TheModeLineFollowsThePlayhead) {
    addTimeline(addLayer("a"), "opacity", 0, 1);
    makePanel();
    EXPECT_EQ(panel->modeInfoString(), ZVAnimatorPanelViewController::kStaticMode);
    list->setCurrentTime(0.5);
    EXPECT_EQ(panel->modeInfoString(), ZVAnimatorPanelViewController::kPresentationMode);
    list->setCurrentTime(0.0);
    EXPECT_EQ(panel->modeInfoString(), ZVAnimatorPanelViewController::kStaticMode);
}

TEST_F(PanelTest, RowsFollowTimelinesAddedAndRemoved) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity");
    makePanel();
    EXPECT_EQ(rowSummary(), (std::vector<QString>{"All", "1 a", "0 opacity"}));
    auto position = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("position"), a);
    position->setKeyframes({ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(cg::Point{}),
                                                                               ns::Value(cg::Point{1, 1}), position)});
    list->addTimelines({position}, animation);
    EXPECT_EQ(rowSummary(), (std::vector<QString>{"All", "1 a", "0 opacity", "0 position"}));
    panel->selectOnlyKeyframeAttribute(position->firstKeyframeAttribute());
    list->removeTimeline(opacity, animation);
    EXPECT_EQ(rowSummary(), (std::vector<QString>{"All", "1 a", "0 position"}));
    // The layer keeps a row: the selected attribute stays.
    EXPECT_EQ(selected(), position->firstKeyframeAttribute());
}

TEST_F(PanelTest, TemporaryRowsOfRemovedLayersAreDropped) {
    addTimeline(addLayer("a"), "opacity");
    auto b = addLayer("b");
    makePanel();
    // Focusing a layer without timelines shows it in a temporary header row.
    panel->setFocusedPathGroups({b});
    ASSERT_FALSE(panel->tempPathGroupRows().empty());
    // The removal names only the sender, as the tree's notification does.
    roots.pop_back();
    canvas->_setPathContainers(std::vector<std::shared_ptr<PMPathGroup>>(roots.begin(), roots.end()));
    ns::NotificationCenter::defaultCenter().postNotificationName(
        PMPathNotification::ChildRemove, ns::Value(),
        {{QStringLiteral("sender"), ns::Value(std::static_pointer_cast<ns::Object>(canvas))}});
    EXPECT_TRUE(panel->tempPathGroupRows().empty());
    for (const auto& row : panel->tableRowObjects())
        EXPECT_NE(row->pathGroup(), b);
}

// Layers about to go, a keyframe added and the keys moving between canvas and timeline change
// no row: the rows (temporary ones too) and the selection stay as they were.
TEST_F(PanelTest, NoticesThatChangeNoRowLeaveRowsAndSelectionAlone) {
    auto a = addLayer("a");
    auto t = addTimeline(a, "opacity");
    auto b = addLayer("b");
    makePanel();
    panel->setFocusedPathGroups({b});
    panel->selectOnlyKeyframeAttribute(t->firstKeyframeAttribute());
    const auto rows = panel->tableRowObjects();
    const auto temporary = panel->tempPathGroupRows();
    ASSERT_FALSE(temporary.empty());
    const ns::Value sender(std::static_pointer_cast<ns::Object>(canvas));
    for (const QString& name : {PMPathNotification::ChildrenWillRemove, ZVAnimatorPanelViewController::kKeyframeAddNotification,
                                KMPathView::kMainResponderChangedNotification}) {
        SCOPED_TRACE(name.toStdString());
        ns::NotificationCenter::defaultCenter().postNotificationName(name, sender, {{QStringLiteral("sender"), sender}});
        EXPECT_EQ(panel->tableRowObjects(), rows);
        EXPECT_EQ(panel->tempPathGroupRows(), temporary);
        EXPECT_EQ(selected(), t->firstKeyframeAttribute());
    }
}

TEST_F(PanelTest, ANamedColourChangeRedrawsTheRowsOfItsKeyframes) {
    auto a = addLayer("a");
    auto t = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("fillColor"), a);
    auto k = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(cg::Color::colorWithCalibratedRed(1, 0, 0)),
                                                               ns::Value(cg::Color::colorWithCalibratedRed(0, 0, 1)), t);
    t->setKeyframes({k});
    animation->addTimeline(t);
    makePanel();
    auto container = std::make_shared<ZVBindContainer>();
    auto named = container->addColor(ns::Value(cg::Color::colorWithCalibratedRed(0, 1, 0)), QStringLiteral("accent"));
    ASSERT_TRUE(named);
    ASSERT_TRUE(named->setBindedObjectWithOwner(k, QStringLiteral("fillColor"), 0));
    QApplication::processEvents();
    auto cell = rowOf(t)->cell();
    ASSERT_TRUE(cell);
    const int before = cell->displayRequests();
    ns::NotificationCenter::defaultCenter().postNotificationName(kZVBindValueChangedNotification,
                                                                 ns::Value(std::static_pointer_cast<ns::Object>(named)));
    EXPECT_GT(cell->displayRequests(), before);
}

TEST_F(PanelTest, GradientHandlesOfTheSelectedKeytimeReachTheLayer) {
    auto a = addLayer("a");
    auto t = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("gradient"), a);
    const cg::Gradient g(cg::Color::colorWithCalibratedRed(1, 0, 0), cg::Color::colorWithCalibratedRed(0, 0, 1));
    auto from = ZVGradientHolder::initWithGradient(g, {0, 0}, {1, 1});
    auto to = ZVGradientHolder::initWithGradient(g, {0.2, 0.2}, {0.8, 0.8});
    auto k = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(std::static_pointer_cast<ns::Object>(from)),
                                                               ns::Value(std::static_pointer_cast<ns::Object>(to)), t);
    t->setKeyframes({k});
    animation->addTimeline(t);
    makePanel();
    panel->selectOnlyKeyframeAttribute(k);
    k->setSelectedKeytimeIndex(1);
    auto holder = k->selectedKeytimeGradient();
    ASSERT_TRUE(holder);
    // The layer's start handle is set (and announced); the end handle is left alone.
    int starts = 0, ends = 0;
    auto watchStart = a->observe(QStringLiteral("initialGradientRelativeLocationFlipY"), 0,
                                 [&](const QString&, ns::Object*, const ns::Change&) { ++starts; });
    auto watchEnd = a->observe(QStringLiteral("endGradientRelativeLocationFlipY"), 0,
                               [&](const QString&, ns::Object*, const ns::Change&) { ++ends; });
    panel->keyframeAttributeGradientAttributeDidChanged(*k, QStringLiteral("startPoint"), 1);
    EXPECT_GT(starts, 0);
    EXPECT_EQ(ends, 0);
    // Another attribute than the selected one, or another part of the gradient, changes nothing.
    starts = 0;
    auto other = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(0.0), ns::Value(1.0), t);
    panel->keyframeAttributeGradientAttributeDidChanged(*other, QStringLiteral("startPoint"), 1);
    panel->keyframeAttributeGradientAttributeDidChanged(*k, QStringLiteral("colors"), 1);
    EXPECT_EQ(starts, 0);
    panel->keyframeAttributeGradientAttributeDidChanged(*k, QStringLiteral("endPoint"), 1);
    EXPECT_GT(ends, 0);
}

} // namespace

namespace {

// Playback as the clock and the run loop move together, in frame-sized steps; the table's
// frame ticks run as its timer would run them.
void runFor(PanelTest& test, ca::VirtualMediaClock& clock, ZVSliderTableView& table, double seconds) {
    for (double t = 0; t < seconds; t += 0.05) {
        clock.advance(0.05);
        test.loop.advance(0.05);
        if (table.frameTicksActive())
            table.frameTick();
    }
}

} // namespace

// A run of finite animations ends at the end of the longest one: the playhead stops there and
// nothing is left running (no playhead animation, no frame ticks), so the application is idle.
TEST_F(PanelTest, APlaybackOfFiniteAnimationsEndsAtTheLongestAndLeavesNothingRunning) {
    ca::VirtualMediaClock clock{100};
    auto a = addLayer("a");
    addTimeline(a, "opacity", 0, 1);
    addTimeline(a, "position", 0.5, 1.5);
    makePanel();
    ZVSliderTableView* table = panel->timelineTable();
    ASSERT_TRUE(table);
    list->setPlayingAnimation(true);
    EXPECT_TRUE(table->playingAnimation());
    runFor(*this, clock, *table, 1.0);
    EXPECT_TRUE(list->playingAnimation()) << "still within the run";
    runFor(*this, clock, *table, 2.0);
    EXPECT_FALSE(list->playingAnimation());
    EXPECT_FALSE(table->playingAnimation());
    EXPECT_NEAR(list->currentTime(), 1.5, 1e-6);
    EXPECT_NEAR(table->currentTime(), 1.5, 1e-6) << "the playhead rests at the end of the longest animation";
    runFor(*this, clock, *table, 1.0);
    EXPECT_NEAR(table->timeForLocation({table->timeIndicatorLayer()->presentationLayerAlone()->frame().origin.x, 0}), 1.5,
                table->secondPerPoint() * 1.5)
        << "the shown playhead stays there";
    EXPECT_FALSE(table->frameTicksActive());
    EXPECT_TRUE(table->timeIndicatorLayer()->animations().empty());
    // Space (the list's toggle) now plays again from the start, and stops when pressed again.
    list->setPlayingAnimation(true);
    runFor(*this, clock, *table, 0.3);
    EXPECT_TRUE(list->playingAnimation());
    list->setPlayingAnimation(false);
    runFor(*this, clock, *table, 0.5);
    EXPECT_FALSE(table->frameTicksActive());
    EXPECT_TRUE(table->timeIndicatorLayer()->animations().empty());
}
