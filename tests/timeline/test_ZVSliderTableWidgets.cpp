// The tables as a user drives them: real widgets offscreen, Qt Test events. A press's
// tracking loop runs a nested event loop, so the rest of a drag is sent from timers, one
// event per turn of that loop.
#include "TimelineTestSupport.h"

#include "animation/ZVTimelineMarker.h"
#include "canvas/KMPathView.h"
#include "platform/ui/WidgetEventSource.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

using timelinetest::TimelineTest;

// Fixture that turns table points into widget points and plays whole mouse drags on the viewport
// or on the ruler. Tests give their positions in table points, and the helpers take the scroll
// offset out.
class TableWidgetTest : public TimelineTest {
protected:
    TableWidgetTest() {
        // Presses read their drags from the widgets, as in the application.
        table->setEventSource(std::make_shared<ui::WidgetEventSource>(table->viewport()));
        // The ruler is a widget of its own, so a drag begun there must read its moves from the
        // ruler and in the ruler's coordinates, not the viewport's.
        table->headerView()->setEventSource(std::make_shared<ui::WidgetEventSource>(table->headerView()));
    }
    // Widget points of the viewport for a table point.
    QPoint viewportPoint(cg::Point p) const {
        // Scrolling shifts the origin of the visible rectangle, so subtracting it gives the point
        // on screen: table y 500 with the origin at 480 becomes 20. The int conversion drops the
        // fraction, which can put the pointer up to a point off.
        const cg::Rect v = table->visibleRect();
        return QPoint(int(p.x - v.origin.x), int(p.y - v.origin.y));
    }
    // The ruler follows the table sideways but not up and down, so y is taken as a position inside
    // the ruler itself.
    QPoint rulerPoint(cg::Point p) const { return QPoint(int(p.x - table->visibleRect().origin.x), int(p.y)); }
    // Moves and the release of a drag, each sent from its own timer (a press on empty space
    // tracks a rubber band, so even a click sends its release this way).
    static void scheduleDrag(QWidget* w, const std::vector<QPoint>& moves, QPoint release,
                             Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Events are spaced 20 ms apart to keep their order: two moves go out at 20 and 40 ms and
        // the release at 60, while a drag without moves releases at 20.
        int delay = 20;
        for (QPoint p : moves) {
            // The point and modifiers are captured by value because this function has returned by
            // the time the timer fires. Passing w as the context drops the call if the widget is
            // gone by then.
            QTimer::singleShot(delay, w, [w, p, mods] {
                // A move changes no button, hence NoButton first; the held left button goes in the
                // second argument, which is what makes this a drag and not a hover.
                QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton, mods);
                QApplication::sendEvent(w, &e);
            });
            delay += 20;
        }
        QTimer::singleShot(delay, w, [w, release, mods] { QTest::mouseRelease(w, Qt::LeftButton, mods, release); });
    }
    // Plays a complete left drag in the viewport. The release falls on the last point of the path,
    // or on the press point when the path is empty, so an empty path amounts to a click.
    void drag(cg::Point from, const std::vector<cg::Point>& through, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        std::vector<QPoint> moves;
        for (cg::Point p : through)
            moves.push_back(viewportPoint(p));
        // The timers must be set before the press: the press may not return until its tracking
        // loop has seen the release, and nothing after it would run in time to send one.
        scheduleDrag(table->viewport(), moves, moves.empty() ? viewportPoint(from) : moves.back(), mods);
        QTest::mousePress(table->viewport(), Qt::LeftButton, mods, viewportPoint(from));
        endEvent();
    }
    // The same drag on the ruler, with points converted by rulerPoint so that the vertical scroll
    // position plays no part.
    void dragRuler(cg::Point from, const std::vector<cg::Point>& through, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        std::vector<QPoint> moves;
        for (cg::Point p : through)
            moves.push_back(rulerPoint(p));
        scheduleDrag(table->headerView(), moves, moves.empty() ? rulerPoint(from) : moves.back(), mods);
        QTest::mousePress(table->headerView(), Qt::LeftButton, mods, rulerPoint(from));
        endEvent();
    }
    void threeRows() {
        for (int i = 0; i < 3; ++i)
            addRow("opacity", {1.0, 2.0}, {ns::Value(0.0), ns::Value(1.0)});
    }
    // The attribute as the model holds it, for comparing by pointer with what a cell reports as
    // selected.
    std::shared_ptr<ZVKeyFrameAttribute> attributeOf(std::size_t row) const {
        return source->timelines[row]->firstKeyframeAttribute();
    }
};

// Row cells track the pointer: the one under it hears it enter, the one it left hears it go,
// and leaving the table leaves every cell.
TEST_F(TableWidgetTest, RowCellsTrackThePointerOverThem) {
    threeRows();
    auto moveTo = [&](std::size_t row) {
        const cg::Rect r = table->rectOfRow(row);
        const QPoint at = viewportPoint({r.origin.x + 40, r.origin.y + r.size.height / 2});
        // No button is changed or held, so the table sees a hover and not a drag.
        QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(table->viewport()->mapToGlobal(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &e);
    };
    // Reads the three rows together, so a cell that failed to hear the pointer leave shows up as a
    // second true.
    auto inside = [&] {
        std::vector<bool> out;
        for (std::size_t row = 0; row < 3; ++row)
            out.push_back(cellAt(row)->isMouseInside());
        return out;
    };
    moveTo(1);
    EXPECT_EQ(inside(), (std::vector<bool>{false, true, false}));
    moveTo(2);
    EXPECT_EQ(inside(), (std::vector<bool>{false, false, true}));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(table->viewport(), &leave);
    EXPECT_EQ(inside(), (std::vector<bool>{false, false, false}));
}

TEST_F(TableWidgetTest, RubberBandSelectsTheRowsItTouchesAndDeselectsTheRest) {
    threeRows();
    // The band grows from (400, 5) to (150, 50): its height reaches all three rows and its width
    // reaches back to their keyframes.
    drag({400, 5}, {{300, 30}, {150, 50}});
    EXPECT_EQ(cellAt(0)->selectedKeyframeAttribute(), attributeOf(0));
    EXPECT_EQ(cellAt(1)->selectedKeyframeAttribute(), attributeOf(1));
    EXPECT_EQ(cellAt(2)->selectedKeyframeAttribute(), attributeOf(2));
    // The two moves and the release of one drag add up to a single release report.
    EXPECT_EQ(tableDelegate->releases.size(), 1u);
    EXPECT_EQ(tableDelegate->releases.back(), cellAt(2).get()) << "the cell under the release";

    // This band covers x 300 to 400 and y 5 to 20. It lies in row 0 but to the right of that row's
    // keyframes, so row 0 loses its selection too, although its cell is the one reported for the
    // release.
    drag({400, 5}, {{300, 20}});
    EXPECT_EQ(cellAt(0)->selectedKeyframeAttribute(), nullptr) << "untouched rows are deselected";
    EXPECT_EQ(cellAt(2)->selectedKeyframeAttribute(), nullptr);
    EXPECT_EQ(tableDelegate->releases.back(), cellAt(0).get());
}

TEST_F(TableWidgetTest, ReleaseBelowEveryRowReportsTheLastCell) {
    threeRows();
    // y 300 is far below the third row, so no cell lies under the pointer and the report falls
    // back to the last one.
    drag({400, 5}, {{400, 300}});
    EXPECT_EQ(tableDelegate->releases.back(), cellAt(2).get());
}

TEST_F(TableWidgetTest, PressOnEmptySpaceDeselects) {
    threeRows();
    // Selects row 1 first, so that the later null shows a real deselection. A plain mouseClick
    // sends its release after the press has returned, which suits a press on an attribute; the
    // press on empty space below needs the timed release.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, viewportPoint({150, 33}));
    endEvent();
    EXPECT_EQ(cellAt(1)->selectedKeyframeAttribute(), attributeOf(1));
    drag({600, 11}, {});
    EXPECT_EQ(cellAt(1)->selectedKeyframeAttribute(), nullptr);
}

TEST_F(TableWidgetTest, BorderFollowsFocusBetweenTableAndCanvas) {
    threeRows();
    // A click on empty space in the keyframe table gives the timeline the focus, and the names
    // table shows its border along with it.
    drag({600, 11}, {});
    EXPECT_TRUE(table->isFocusBorderShown());
    EXPECT_TRUE(names->isFocusBorderShown());
    auto km = KMPathView::make({0, 0, 400, 300});
    // Announces the canvas as the new main responder. The notification carries the view itself as
    // its object, so the pointer is cast to the base class that a Value can hold.
    ns::NotificationCenter::defaultCenter().postNotificationName(ZVScrollView::kMainResponderChangedNotification,
                                                                 ns::Value(std::static_pointer_cast<ns::Object>(km)),
                                                                 {{QStringLiteral("UUID"), ns::Value("canvas-1")}});
    EXPECT_FALSE(table->isFocusBorderShown()) << "the canvas took the focus";
    QTest::mouseClick(names->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 11));
    EXPECT_TRUE(table->isFocusBorderShown()) << "a press in the names table";
}

// Inside a window the border's strips past the table's left and right edges show too, and
// follow the table when it moves.
TEST_F(TableWidgetTest, TheBorderShowsItsSideStripsPastTheTable) {
    threeRows();
    QWidget host;
    host.resize(1100, 500);
    // Qt hides a widget when its parent changes, so the table has to be shown again after this
    // call.
    table->setParent(&host);
    table->move(40, 30);
    table->show();
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    drag({600, 11}, {});
    ASSERT_TRUE(table->isFocusBorderShown());
    QWidget* edges = table->focusEdgesOverlay();
    ASSERT_NE(edges, nullptr);
    EXPECT_TRUE(edges->isVisible());
    // The overlay is 2 points wider than the table on either side and just as high: with the table
    // at x 40 it starts at 38 and is 4 wider.
    EXPECT_EQ(edges->geometry(), QRect(38, 30, table->width() + 4, table->height()));
    const QColor yellow(0xDB, 0xDA, 0x01);
    const QImage shot = host.grab().toImage();
    const int middle = 30 + table->height() / 2;
    // Columns 38 and 39 make up the left strip, and 40 plus the width is the first column past the
    // table's right edge. Column 37 lies just outside and must keep the background.
    EXPECT_EQ(shot.pixelColor(39, middle), yellow) << "left of the table";
    EXPECT_EQ(shot.pixelColor(40 + table->width(), middle), yellow) << "right of the table";
    EXPECT_NE(shot.pixelColor(37, middle), yellow) << "2 points wide";
    table->move(60, 30);
    EXPECT_EQ(edges->geometry().topLeft(), QPoint(58, 30));
    auto km = KMPathView::make({0, 0, 400, 300});
    ns::NotificationCenter::defaultCenter().postNotificationName(ZVScrollView::kMainResponderChangedNotification,
                                                                 ns::Value(std::static_pointer_cast<ns::Object>(km)),
                                                                 {{QStringLiteral("UUID"), ns::Value("canvas-1")}});
    EXPECT_FALSE(edges->isVisible()) << "the canvas took the focus";
    // The host is a local and Qt deletes a parent's children with it, so the table is detached
    // before the host goes; the fixture still owns it.
    table->setParent(nullptr);
}

TEST_F(TableWidgetTest, WheelInOneTableScrollsBoth) {
    setRows(300);
    // An angle delta of -120 is one notch of an ordinary wheel, turned to scroll down. The 300
    // rows make the content taller than the view, so there is somewhere to scroll.
    QWheelEvent wheel(QPointF(20, 20), QPointF(names->viewport()->mapToGlobal(QPoint(20, 20))), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(names->viewport(), &wheel);
    EXPECT_GT(names->verticalScrollBar()->value(), 0);
    EXPECT_EQ(table->verticalScrollBar()->value(), names->verticalScrollBar()->value());
    EXPECT_EQ(table->cellsAtColumnIndex(0).front()->row(), names->cellsAtColumnIndex(0).front()->row());
}

TEST_F(TableWidgetTest, KeysAreForwardedOnlyWhileTheTimelineHasTheFocus) {
    auto km = KMPathView::make({0, 0, 400, 300});
    // The helper is shared by the whole process, so the fixture's canvas is put back at the end of
    // the test.
    PMGlobalHelper::sharedInstance().setMainPathView(km);
    auto keys = std::make_shared<timelinetest::RecordingKeys>();
    table->setViewController(keys);
    // Qt's keyboard focus alone is not enough: keys go on to the view controller once the main
    // path view names the timeline as its first responder, which the click below brings about.
    table->setFocus();
    QTest::keyClick(table.get(), Qt::Key_A);
    EXPECT_TRUE(keys->keys.empty()) << "the canvas has the focus";
    drag({600, 11}, {});
    EXPECT_EQ(km->mainFirstResponder(), PMMainFirstResponderTimeline);
    QTest::keyClick(table.get(), Qt::Key_A);
    ASSERT_EQ(keys->keys.size(), 1u);
    EXPECT_EQ(keys->keys[0], ui::key::A);
    PMGlobalHelper::sharedInstance().setMainPathView(canvas);
}

TEST_F(TableWidgetTest, MarkersAreAddedDraggedDeletedAndUndone) {
    auto markers = std::make_shared<ZVTimelineMarkerArray>();
    table->setMarkerArray(markers);
    const double x2 = table->xLocationForTime(2);
    QTest::mouseClick(table->headerView(), Qt::RightButton, Qt::NoModifier, rulerPoint({x2, 10}));
    ASSERT_TRUE(table->headerView()->lastMenu());
    ASSERT_EQ(table->headerView()->lastMenu()->actions().size(), 1);
    EXPECT_EQ(table->headerView()->lastMenu()->actions()[0]->text(), QStringLiteral("Add Marker"));
    table->headerView()->lastMenu()->actions()[0]->trigger();
    endEvent();
    ASSERT_EQ(markers->timelineMarkers().size(), 1u);
    auto marker = markers->timelineMarkers()[0];
    EXPECT_NEAR(marker->markerTime(), 2, 0.01);

    // At this zoom 126 points make one second, so the marker goes from 2 s to 3 s. Dropping the
    // fraction of a point costs at most 1/126, about 0.008 s, which the tolerance of 0.01 covers.
    dragRuler({x2, 10}, {{x2 + 60, 10}, {x2 + 126, 10}});
    EXPECT_NEAR(marker->markerTime(), 3, 0.01);
    EXPECT_EQ(table->currentTime(), 0) << "the marker moved, not the playhead";

    // The position is worked out again because the drag moved the marker. A click one point beside
    // it still counts as on it, so the menu offers to delete and not to add.
    const double x3 = table->xLocationForTime(marker->markerTime());
    QTest::mouseClick(table->headerView(), Qt::RightButton, Qt::NoModifier, rulerPoint({x3 + 1, 10}));
    ASSERT_TRUE(table->headerView()->lastMenu());
    EXPECT_EQ(table->headerView()->lastMenu()->actions()[0]->text(), QStringLiteral("Delete Marker"));
    table->headerView()->lastMenu()->actions()[0]->trigger();
    endEvent();
    EXPECT_TRUE(markers->timelineMarkers().empty());

    // The three undos run backwards through delete, drag and add. The marker pointer kept from the
    // start reads 2 again after the second, so the undo works on that same object.
    canvas->undo->undo();
    ASSERT_EQ(markers->timelineMarkers().size(), 1u);
    canvas->undo->undo();
    EXPECT_NEAR(marker->markerTime(), 2, 0.01) << "the drag undone";
    canvas->undo->undo();
    EXPECT_TRUE(markers->timelineMarkers().empty()) << "the add undone";
}

TEST_F(TableWidgetTest, ScrubSnapsWithoutCommandAndFollowsThePointerWithIt) {
    table->setSnapKeytimeValues({2.0});
    const double snap = table->xLocationForTime(2);
    // The pointer stops 4 points short of the snap time, yet the playhead must land on 2 s
    // exactly.
    dragRuler({100, 10}, {{snap - 4, 10}});
    EXPECT_NEAR(table->currentTime(), 2.0, 1e-6);
    // Qt's ControlModifier plays the part of Command here. With it the playhead stays under the
    // pointer, to within the time of one point, and so before 2 s.
    dragRuler({100, 10}, {{snap - 4, 10}}, Qt::ControlModifier);
    EXPECT_NEAR(table->currentTime(), table->timeForLocation({snap - 4, 0}), table->secondPerPoint());
    EXPECT_LT(table->currentTime(), 2.0);
}

} // namespace
