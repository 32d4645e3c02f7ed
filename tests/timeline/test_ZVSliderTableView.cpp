/*
 * Drives the timeline table through zoom, playback, scrolling, row inserts, focus, markers and
 * ruler presses, and checks the numbers it then reports. One mapping ties these together: x = 8 +
 * time / secondPerPoint(), which at the starting zoom of 0.3 s per centimetre is 126 points a
 * second, so 1 s lies at 134 and 2 s at 260. Playback is timed by the fixture's clock, which the
 * tests move by hand, while the end of a zoom gesture waits for loop. Changes that are to be
 * undone separately have endEvent() between them.
 */
#include "TimelineTestSupport.h"

#include "animation/ZVTimelineMarker.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/Layer.h"
#include "timeline/ZVTimelineGeometry.h"

#include <QScrollBar>

#include <cmath>

namespace {

using timelinetest::TimelineTest;

class SliderTableTest : public TimelineTest {};

TEST_F(SliderTableTest, StartsAsTheInterfaceFileMakesIt) {
    EXPECT_DOUBLE_EQ(table->secondTimePerCentimeter(), 0.3);
    EXPECT_DOUBLE_EQ(table->sliderReferenceScaleValue(), 0.6);
    // A centimetre counts as 37.8 points, so a second takes 37.8 / 0.3 = 126 points.
    EXPECT_DOUBLE_EQ(table->secondPerPoint(), 0.3 / 37.8);
    EXPECT_EQ(table->majorIntervalSecond(), 1.0);
    EXPECT_EQ(table->columnWidth(), 70000);
    // The full column width counts as time, 70000 / 126 or about 555.6 s, without taking off the 8
    // points before time 0.
    EXPECT_NEAR(table->tableViewMaxTime(), 70000 * 0.3 / 37.8, 1e-9);
    ASSERT_TRUE(table->timeIndicatorLayer());
    EXPECT_EQ(names->timeIndicatorLayer(), nullptr) << "the names table has no playhead";
    EXPECT_EQ(names->headerView()->indicatorHandleLayer(), nullptr);
}

TEST_F(SliderTableTest, ZoomSetsTheScaleAndTheMajorInterval) {
    table->setSecondTimePerCentimeter(0.2);
    EXPECT_DOUBLE_EQ(table->secondPerPoint(), 0.2 / 37.8);
    EXPECT_EQ(table->majorIntervalSecond(), double(0.5f));
    // Half a second at 0.2 s per centimetre is 0.5 × 37.8 / 0.2 = 94.5 points, and a minor
    // interval is a tenth of that.
    EXPECT_NEAR(table->majorIntervalDistance(), 94.5, 1e-4);
    EXPECT_NEAR(table->minorIntervalDistance(), 9.45, 1e-5);
    table->setSecondTimePerCentimeter(-1);
    EXPECT_DOUBLE_EQ(table->secondTimePerCentimeter(), 0.2) << "a zoom of 0 or less changes nothing";
    table->setSecondTimePerCentimeter(40);
    EXPECT_EQ(table->secondTimePerCentimeter(), zvtimeline::kMaxSecondTimePerCentimeter);
    EXPECT_EQ(table->majorIntervalSecond(), 20.0) << "the zoom stops at the last interval";
}

TEST_F(SliderTableTest, ZoomControlMapsItsRangeOnTheReferenceValue) {
    table->setTimeScale(1);
    // At scale 1 the zoom is a thirtieth of the reference, 0.6 / 30 = 0.02; scale 0 adds the whole
    // reference and gives 0.62.
    EXPECT_NEAR(table->secondTimePerCentimeter(), 0.02, 1e-12);
    // The interval comes from a float value, and 0.1f widened to double is not 0.1, so the exact
    // comparison needs the cast.
    EXPECT_EQ(table->majorIntervalSecond(), double(0.1f));
    table->setTimeScale(0);
    EXPECT_NEAR(table->secondTimePerCentimeter(), 0.62, 1e-12);
    EXPECT_EQ(table->majorIntervalSecond(), 2.0);
    EXPECT_NEAR(table->timeScale(), 0, 1e-12);
    // A reference of 0 would leave the control no range, so it is refused and 0.6 stays.
    table->setSliderReferenceScaleValue(0);
    EXPECT_EQ(table->sliderReferenceScaleValue(), 0.6);
}

TEST_F(SliderTableTest, ContinuousZoomKeepsTheLeftEdgeTimeUntilTheGestureEnds) {
    table->setSecondTimePerCentimeter(0.3);
    table->scrollToPoint({8 + 126 * 3, 0}); // 3 s at the left edge
    table->setTimeScaleForMouse(0.9);
    EXPECT_TRUE(table->inMouseDownMode());
    // The tolerance is the time of one point at the zoom now shown. The second step is again
    // checked against 3 s, so that small shifts cannot add up over a gesture.
    EXPECT_NEAR(table->timeForLocation({table->visibleRect().origin.x, 0}), 3.0, table->secondPerPoint());
    table->setTimeScaleForMouse(0.95);
    EXPECT_NEAR(table->timeForLocation({table->visibleRect().origin.x, 0}), 3.0, table->secondPerPoint());
    // No call ends the gesture; it is over once the loop has run 0.6 s without another zoom step.
    loop.advance(0.6);
    EXPECT_FALSE(table->inMouseDownMode());
}

TEST_F(SliderTableTest, CurrentTimePlacesLineAndHandleAndIsAnnouncedEveryTime) {
    int announcements = 0;
    auto token = table->state()->observe(QStringLiteral("currentTime"), ns::ObservingOptionNew,
                                         [&](const QString&, ns::Object*, const ns::Change&) { ++announcements; });
    table->setCurrentTime(-3);
    EXPECT_EQ(table->currentTime(), 0);
    EXPECT_DOUBLE_EQ(table->timeIndicatorLayer()->frame().origin.x, 8);
    table->setCurrentTime(1);
    EXPECT_DOUBLE_EQ(table->timeIndicatorLayer()->frame().origin.x, 126 + 8);
    EXPECT_DOUBLE_EQ(table->headerView()->indicatorHandleLayer()->position().x, 126 + 8);
    table->setCurrentTime(1);
    // One announcement for each call, -3, 1 and 1 again: setting the same time still tells the
    // observers.
    EXPECT_EQ(announcements, 3);
    table->state()->setValueForKey(ns::Value(2.0), QStringLiteral("currentTime"));
    EXPECT_EQ(table->currentTime(), 2.0) << "key-value coding runs the table's setter";
    EXPECT_DOUBLE_EQ(table->timeIndicatorLayer()->frame().origin.x, 252 + 8);
    // NaN compares false with any number, so a check for times below 0 would not stop it from
    // reaching the line's position.
    table->setCurrentTime(std::nan(""));
    EXPECT_EQ(table->currentTime(), 2.0) << "no time is no change";
}

TEST_F(SliderTableTest, PlaybackRunsTheLineAndHandleAnimationsAndPauseReadsTheShownPosition) {
    table->setCurrentTime(1);
    table->setAnimationSpeed(2);
    table->setPlayingAnimation(true);
    auto line = table->timeIndicatorLayer();
    auto handle = table->headerView()->indicatorHandleLayer();
    auto anim = std::dynamic_pointer_cast<ca::BasicAnimation>(line->animationForKey(QStringLiteral("anim")));
    auto tanim = std::dynamic_pointer_cast<ca::BasicAnimation>(handle->animationForKey(QStringLiteral("tanim")));
    ASSERT_TRUE(anim);
    ASSERT_TRUE(tanim);
    // The line runs from the current time to the table's end, and speed 2 halves that: (555.6 - 1)
    // / 2 is about 277.3 s.
    EXPECT_NEAR(anim->duration(), (table->tableViewMaxTime() - 1) / 2, 1e-9);
    EXPECT_FALSE(tanim->isRemovedOnCompletion());
    EXPECT_TRUE(table->frameTicksActive()) << "frames tick while the playhead runs";

    // 1.5 s later the playhead shows 1 + 1.5 × 2 = 4 s.
    clock.advance(1.5);
    table->setPlayingAnimation(false);
    EXPECT_NEAR(table->currentTime(), 4.0, 0.01);
    // Pausing takes both animations away, so the layers' own positions must already hold the time
    // read, or the handle would jump back to 1 s.
    EXPECT_TRUE(line->animations().empty());
    EXPECT_TRUE(handle->animations().empty());
    EXPECT_NEAR(handle->position().x, table->xLocationForTime(4.0), 0.5);
}

TEST_F(SliderTableTest, FrameTicksStopWhenThePlayheadReachesTheEnd) {
    table->setColumnWidth(1000); // about 7.9 s
    table->setCurrentTime(0);
    table->setPlayingAnimation(true);
    EXPECT_TRUE(table->frameTicksActive());
    clock.advance(table->tableViewMaxTime() + 1);
    // Ticks end when a tick finds the playhead done, so one is run by hand after the clock has
    // passed the end.
    table->frameTick();
    EXPECT_FALSE(table->frameTicksActive());
    EXPECT_FALSE(table->timeIndicatorLayer()->animationForKey(QStringLiteral("anim"))) << "removed on completion";
    auto handle = table->headerView()->indicatorHandleLayer();
    ASSERT_TRUE(handle->animationForKey(QStringLiteral("tanim"))) << "the handle stays at the end";
    // The presentation layer holds the place the lasting animation shows: the end of a 1000 point
    // column, 1000 + 8 = 1008.
    EXPECT_NEAR(handle->presentationLayerAlone()->position().x, table->xLocationForTime(table->tableViewMaxTime()), 0.5);
    table->setCurrentTime(1);
    EXPECT_FALSE(handle->animationForKey(QStringLiteral("tanim"))) << "until the next time is set";
}

TEST_F(SliderTableTest, PauseWhileScrolledSidewaysReadsTheTableTime) {
    table->setCurrentTime(10);
    table->scrollToPoint({1000, 0});
    table->setPlayingAnimation(true);
    clock.advance(1);
    table->setPlayingAnimation(false);
    // At 11 s the line is at 11 × 126 + 8 = 1394 in the table but at 394 in the view. Reading the
    // latter would give about 3.1 s.
    EXPECT_NEAR(table->currentTime(), 11.0, 0.01) << "the line's left edge in table coordinates";
}

TEST_F(SliderTableTest, SpeedOfZeroOrLessIsRefused) {
    // The speed divides the playback duration, so 0 has no meaning there and a negative one would
    // give a negative duration.
    table->setAnimationSpeed(0);
    EXPECT_EQ(table->animationSpeed(), 1);
    table->setAnimationSpeed(-2);
    EXPECT_EQ(table->animationSpeed(), 1);
    table->setAnimationSpeed(3);
    EXPECT_EQ(table->animationSpeed(), 3);
}

TEST_F(SliderTableTest, ReplayStartsAtZero) {
    table->setCurrentTime(5);
    table->setReplayAnimation(true);
    EXPECT_EQ(table->currentTime(), 0);
    EXPECT_TRUE(table->playingAnimation());
    EXPECT_TRUE(table->timeIndicatorLayer()->animationForKey(QStringLiteral("anim")));
}

TEST_F(SliderTableTest, SnapPositionsFollowTheZoom) {
    table->setSnapKeytimeValues({1.0, 2.0});
    ASSERT_EQ(table->snapXLocations().size(), 2u);
    EXPECT_NEAR(table->snapXLocations()[0], 134, 1e-4);
    table->setSecondTimePerCentimeter(0.6);
    EXPECT_NEAR(table->snapXLocations()[0], 71, 1e-4) << "kept as times, placed at the zoom shown";
}

TEST_F(SliderTableTest, OnlyVisibleRowsGetCellsAndTheyAreReused) {
    setRows(1000);
    const std::size_t visible = table->cellsAtColumnIndex(0).size();
    EXPECT_GE(visible, 17u);
    EXPECT_LE(visible, 20u);
    const std::size_t made = table->cellsMadeCount();
    for (int i = 0; i < 50; ++i)
        table->scrollToPoint({0, double(i * 300)});
    // The 50 jumps show far more rows than this allowance, which leaves room for a few extra cells
    // but not for a fresh one per row shown.
    EXPECT_LE(table->cellsMadeCount(), made + 20) << "scrolling reuses cells";
    const auto cells = table->cellsAtColumnIndex(0);
    for (std::size_t i = 1; i < cells.size(); ++i)
        EXPECT_EQ(cells[i]->row(), cells[i - 1]->row() + 1) << "in row order";
    EXPECT_TRUE(table->cellsAtColumnIndex(1).empty());
}

// Rows inserted between beginUpdates and endUpdates are one change: the table measures its
// rows once, at the end, and then shows them as row-by-row inserts would; the cells of the
// rows already shown move down with their rows.
TEST_F(SliderTableTest, InsertsBetweenBeginAndEndUpdatesSettleOnceAtTheEnd) {
    setRows(5);
    const auto before = table->cellsAtColumnIndex(0);
    ASSERT_EQ(before.size(), 5u);
    table->beginUpdates();
    table->beginUpdates();
    // Each index counts the rows already inserted. The old row 1 goes to 2 with the insert at 0,
    // to 3 with the one at 2, and stays there with the one at 4.
    for (std::size_t at : {0u, 2u, 4u}) {
        source->rows += 1;
        table->insertRowsAtIndexes({at}, ZVSliderTableView::RowAnimationNone);
    }
    table->endUpdates();
    EXPECT_EQ(table->numberOfRows(), 5u) << "measured only at the outermost end";
    table->endUpdates();
    ASSERT_EQ(table->numberOfRows(), 8u);
    EXPECT_DOUBLE_EQ(table->rectOfRow(7).origin.y, 7 * source->height);
    // The first rows' cells, moved past the rows inserted before them: 0 -> 1 -> 3 -> 5 ...
    EXPECT_EQ(before[0]->row(), 1u);
    EXPECT_EQ(before[1]->row(), 3u);
    EXPECT_EQ(before[2]->row(), 5u);
    EXPECT_EQ(before[3]->row(), 6u);
    EXPECT_EQ(before[4]->row(), 7u);
}

TEST_F(SliderTableTest, TablesScrollTogetherVertically) {
    setRows(200);
    table->verticalScrollBar()->setValue(440);
    EXPECT_EQ(names->verticalScrollBar()->value(), 440);
    names->verticalScrollBar()->setValue(88);
    EXPECT_EQ(table->verticalScrollBar()->value(), 88);
    EXPECT_EQ(names->cellsAtColumnIndex(0).front()->row(), table->cellsAtColumnIndex(0).front()->row());
}

TEST_F(SliderTableTest, FocusPostsTheMainCanvasIdentifierAndShowsTheBorder) {
    animationtest::PostedNotifications posted(ZVScrollView::kMainResponderChangedNotification);
    EXPECT_FALSE(table->isFocusBorderShown());
    table->makeAsFirstResponder();
    ASSERT_EQ(posted.posted.size(), 1u);
    EXPECT_EQ(posted.posted[0].userInfo.at(QStringLiteral("UUID")).toString(), QStringLiteral("canvas-1"));
    EXPECT_TRUE(table->isFocusBorderShown());
    EXPECT_TRUE(names->isFocusBorderShown()) << "every scroll view follows";

    // Another document's identifier changes nothing; nor does an object that is neither.
    ns::NotificationCenter::defaultCenter().postNotificationName(ZVScrollView::kMainResponderChangedNotification,
                                                                 ns::Value(canvas->undo),
                                                                 {{QStringLiteral("UUID"), ns::Value("canvas-1")}});
    EXPECT_TRUE(table->isFocusBorderShown());

    PMGlobalHelper::sharedInstance().setMainPathView(nullptr);
    posted.posted.clear();
    table->makeAsFirstResponder();
    EXPECT_TRUE(posted.posted.empty()) << "without a main canvas nothing is posted";
}

TEST_F(SliderTableTest, BorderWidensTwoPointsOnEachSideOnResize) {
    table->resize(900, 300);
    const cg::Rect f = table->focusBorderLayer()->frame();
    EXPECT_DOUBLE_EQ(f.origin.x, -2);
    EXPECT_DOUBLE_EQ(f.size.width, 904);
    EXPECT_DOUBLE_EQ(f.size.height, 300);
}

TEST_F(SliderTableTest, MarkersAddDeleteAndUndo) {
    auto markers = std::make_shared<ZVTimelineMarkerArray>();
    table->setMarkerArray(markers);
    const double x2 = table->xLocationForTime(2); // 260
    EXPECT_NEAR(x2, 260, 1e-9);
    EXPECT_TRUE(table->addMarkerAtPoint({x2, 5}));
    endEvent();
    ASSERT_EQ(markers->timelineMarkers().size(), 1u);
    EXPECT_NEAR(markers->timelineMarkers()[0]->markerTime(), 2, 1e-9);
    EXPECT_EQ(markers->timelineMarkers()[0]->info(), QStringLiteral("test"));
    // A marker's hit zone is lopsided: 3 points to the left still count, 3 to the right no longer
    // do.
    EXPECT_TRUE(table->haveMarkerAtPoint({x2 - 3, 5}));
    EXPECT_FALSE(table->haveMarkerAtPoint({x2 + 3, 5}));

    // x = 2 is left of the origin at 8 and would be (2 - 8) / 126, about -0.05 s.
    table->addMarkerAtPoint({2, 5});
    endEvent();
    ASSERT_EQ(markers->timelineMarkers().size(), 2u);
    // The new marker is last although its time is the earliest: the array keeps the order of
    // adding.
    EXPECT_EQ(markers->timelineMarkers()[1]->markerTime(), 0) << "no marker before time 0";

    table->deleteMarkerAtPoint({x2, 5});
    endEvent();
    ASSERT_EQ(markers->timelineMarkers().size(), 1u);
    canvas->undo->undo();
    EXPECT_EQ(markers->timelineMarkers().size(), 2u) << "delete undone";
    // The changes come back in reverse: the delete first, then the marker at 0, then the one at 2
    // s.
    canvas->undo->undo();
    canvas->undo->undo();
    EXPECT_TRUE(markers->timelineMarkers().empty()) << "both adds undone";
    canvas->undo->redo();
    EXPECT_EQ(markers->timelineMarkers().size(), 1u);
}

TEST_F(SliderTableTest, FirstMarkerInTheArrayWins) {
    auto markers = std::make_shared<ZVTimelineMarkerArray>();
    table->setMarkerArray(markers);
    auto a = markers->addTimelineMarkerWithTime(2.0, "a", 3);
    auto b = markers->addTimelineMarkerWithTime(2.0 + 4 * table->secondPerPoint(), "b", 3);
    // The markers are at 260 and 264, and 262 falls in both hit zones.
    EXPECT_EQ(table->markerAtPoint({table->xLocationForTime(2) + 2, 5}), a);
    table->deleteMarkerAtPoint({table->xLocationForTime(2) + 2, 5});
    ASSERT_EQ(markers->timelineMarkers().size(), 1u);
    EXPECT_EQ(markers->timelineMarkers()[0], b);
}

TEST_F(SliderTableTest, MarkerDragIsHitInRulerCoordinatesAndUndoable) {
    setRows(200);
    table->scrollToPoint({0, 2000}); // far down: the ruler's own coordinates still hit
    auto markers = std::make_shared<ZVTimelineMarkerArray>();
    table->setMarkerArray(markers);
    auto m = markers->addTimelineMarkerWithTime(2.0, "m", 3);
    const double x = table->xLocationForTime(2);
    pressRuler({x, 10}, {{x + 63, 10}, {x + 126, 10}});
    // 126 points are 1 s, so the marker goes from 2 s to 3 s. Both moves of the drag are one undo
    // step: the undo returns to 2 s, not to the halfway 2.5 s.
    EXPECT_NEAR(m->markerTime(), 3.0, 1e-9);
    EXPECT_EQ(table->currentTime(), 0) << "a marker drag does not scrub";
    canvas->undo->undo();
    EXPECT_NEAR(m->markerTime(), 2.0, 1e-9);
    canvas->undo->redo();
    EXPECT_NEAR(m->markerTime(), 3.0, 1e-9);
    pressRuler({table->xLocationForTime(3), 10}, {{2, 10}});
    EXPECT_EQ(m->markerTime(), 0) << "dragged left of the origin it stops at 0";
}

TEST_F(SliderTableTest, ScrubSnapsUnlessCommandIsHeldAndFollowsTheMouseDownFlag) {
    table->setSnapKeytimeValues({1.0});
    const double snapX = table->xLocationForTime(1.0);
    pressRuler({snapX + 6, 10});
    // Without the snap, 6 points past would read 1 + 6 / 126, about 1.05 s.
    EXPECT_NEAR(table->currentTime(), 1.0, 1e-6) << "a click within 10 points snaps";
    pressRuler({50, 10}, {{snapX + 6, 10}}, ui::kCommandKeyMask);
    EXPECT_NEAR(table->currentTime(), table->timeForLocation({snapX + 6, 0}), 1e-9) << "Command follows the pointer";
    EXPECT_FALSE(PMGlobalHelper::sharedInstance().currentlyMouseDown());
    EXPECT_FALSE(table->eventFromMouse());
}

TEST_F(SliderTableTest, KeysReachTheControllerOnlyWithTimelineFocus) {
    auto keys = std::make_shared<timelinetest::RecordingKeys>();
    table->setViewController(keys);
    // The event goes straight to keyDown(), so it is the table's own focus check that keeps Delete
    // from the controller.
    table->keyDown(ui::Event::keyDown(ui::key::Delete));
    EXPECT_TRUE(keys->keys.empty()) << "the fake canvas keeps the focus";
}

} // namespace
