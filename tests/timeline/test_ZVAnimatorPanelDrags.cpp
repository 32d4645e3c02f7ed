// Drags on the timeline: the offset steps as tables, and bars, keytimes and the "All" row
// dragged with Qt Test events on the panel's timeline table (one event per turn of the
// tracking loop, sent from timers).
#include "PanelTestSupport.h"

#include "animation/ZVMainTimeline.h"
#include "animation/ZVMultiKeyframeAttribute.h"
#include "platform/ns/UndoManager.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

namespace {

// 0.3 s per centimetre: 126 points per second, x = t × 126 + 8.
constexpr double kPointsPerSecond = 37.8 / 0.3;
// The 8 is the left margin in points: 0 s lies at x 8, 1 s at x 134 and 2 s at x 260. The tests
// count on the table showing this scale, so 63 points of dragging are 0.5 s and 126 points are 1
// s.
double xAt(double t) { return t * kPointsPerSecond + 8; }
cg::Point right(cg::Point p, double dx) { return {p.x + dx, p.y}; }

// Turns times and rows into mouse events on the timeline table, so that a test can say "press row
// 2 at 1 s and go 63 points right" and then read the times from the keyframe attributes.
class PanelDragTest : public paneltest::PanelTest {
public:
    ZVSliderTableView* table() const { return panel->timelineTable(); }
    // Mouse events need viewport pixels while rows and times give table coordinates, so the
    // scrolled origin is taken off and the result rounded. Both ends of a drag by whole points
    // round alike: x 159.2 becomes 159, and 30 points further 189.
    QPoint viewportPoint(cg::Point p) const {
        const cg::Rect v = table()->visibleRect();
        return QPoint(int(std::lround(p.x - v.origin.x)), int(std::lround(p.y - v.origin.y)));
    }
    // The middle of a row at time t, in table coordinates.
    cg::Point at(std::size_t row, double t) const {
        const cg::Rect r = table()->rectOfRow(row);
        return {xAt(t), r.origin.y + r.size.height / 2};
    }
    // A press at `from`, moves through `through` and the release at the last point.
    void drag(cg::Point from, const std::vector<cg::Point>& through, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* w = table()->viewport();
        // Each event gets its own later time: with three points the moves come at 20, 40 and 60 ms
        // and the release at 80 ms. Equal delays would leave the order of moves and release less
        // plain.
        int delay = 20;
        for (cg::Point tp : through) {
            const QPoint p = viewportPoint(tp);
            QTimer::singleShot(delay, w, [w, p, mods] {
                // Built by hand because QTest::mouseMove takes no modifiers. In a move event no
                // button has just changed, hence NoButton, while the held left button stands in
                // the buttons argument.
                QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton, mods);
                QApplication::sendEvent(w, &e);
            });
            delay += 20;
        }
        // Without moves the release falls on the press point, which is what makes click() a plain
        // press and release.
        const QPoint release = viewportPoint(through.empty() ? from : through.back());
        QTimer::singleShot(delay, w, [w, release, mods] { QTest::mouseRelease(w, Qt::LeftButton, mods, release); });
        // The press comes last in the code though it is the first event: the tracking loop runs
        // inside it and returns only after the release. Moves and release must therefore be
        // waiting in timers already, or the loop would never end.
        QTest::mousePress(w, Qt::LeftButton, mods, viewportPoint(from));
        endEvent();
    }
    // Goes through the same tracking loop as a drag, with the release 20 ms after the press and no
    // move between them.
    void click(cg::Point p, Qt::KeyboardModifiers mods = Qt::NoModifier) { drag(p, {}, mods); }
    std::shared_ptr<ns::UndoManager> undo() const { return canvas->undoManager(); }
};

// ================= The offset steps =================

TEST_F(PanelDragTest, ValidOffsetKeepsEveryStartAtZero) {
    auto a = addLayer("a");
    auto early = addTimeline(a, "opacity", 0.3, 1);
    auto late = addTimeline(a, "position", 1, 2);
    auto almost = addTimeline(addLayer("b"), "opacity", 0.005, 1);
    makePanel();
    using Rows = ZVAnimatorPanelViewController::RowList;
    // Starts at 0.3 s and 1 s. The later row alone could go 0.5 s left, but one offset is given
    // for all rows, so the earliest start decides: -0.5 becomes -0.3.
    const Rows both{rowOf(early), rowOf(late)};
    struct Case {
        const char* what;
        Rows rows;
        double d, expected;
    } cases[] = {
        {"a move right is never cut", both, 0.5, 0.5},
        {"a move left that stays after 0", both, -0.2, -0.2},
        {"the earliest start stops at 0", both, -0.5, -0.3},
        {"a start 0.005 s from 0 does not move at all", {rowOf(almost), rowOf(late)}, -0.5, 0.0},
        {"no rows: nothing limits the move", {}, -3, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(ZVAnimatorPanelViewController::validOffsetForRows(c.rows, c.d), c.expected, 1e-12);
    }
}

TEST_F(PanelDragTest, PendingOffsetRepaysTheOvershootBeforeTheRowsFollow) {
    struct Case {
        const char* what;
        // d is the step the pointer made and v the part of it that the rows' starts allow, as
        // validOffsetForRows gives it.
        double pending, d, v;
        double move, pendingAfter;
    } cases[] = {
        {"a free step moves whole", 0, 0.1, 0.1, 0.1, 0},
        {"a clipped step owes what it could not move", 0, -0.5, -0.3, -0.3, -0.2},
        {"a refused step owes all of it", 0, -0.1, 0, 0, -0.1},
        {"coming back short of the stop moves nothing", -0.1, 0.05, 0.05, 0, -0.05},
        {"reaching the stop exactly moves nothing", -0.1, 0.1, 0.1, 0, 0},
        {"crossing the stop moves by the excess only", -0.1, 0.15, 0.15, 0.05, 0},
        {"going further left while stopped adds to the debt", -0.1, -0.2, 0, 0, -0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The call changes its first argument, so each case works on a copy and the new debt is
        // read from it afterwards.
        double pending = c.pending;
        EXPECT_NEAR(ZVAnimatorPanelViewController::offsetForDragStep(pending, c.d, c.v), c.move, 1e-12);
        EXPECT_NEAR(pending, c.pendingAfter, 1e-12);
    }
}

// The "All" row can be among the selected rows, but it adds no timeline to the multiple attribute:
// after both calls only the opacity timeline is listed there.
TEST_F(PanelDragTest, TheAllRowNeverJoinsTheMultipleSelection) {
    auto t = addTimeline(addLayer("a"), "opacity", 1, 2);
    makePanel();
    panel->addTableRowToSelection(panel->mainRow());
    panel->addTableRowToSelection(rowOf(t));
    EXPECT_EQ(panel->multiKeyframeAttrSelection()->selectedTimelines(),
              std::vector<std::shared_ptr<ZVKeyPathTimeline>>{t});
}

// ================= Bars =================

TEST_F(PanelDragTest, ABarDragSnapsToAnotherTimelinesKeytimeAndOneUndoRestoresIt) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity", 0, 1);
    addTimeline(addLayer("b"), "position", 2, 3);
    makePanel();
    // Rows are "All", the layer a, its opacity, the layer b, its position, so the opacity is row
    // 2. The assertion below confirms this before any coordinates are taken from the row.
    const std::size_t row = panel->tableRowForTimeline(opacity) ? std::size_t(2) : 0;
    ASSERT_EQ(panel->tableRowObjects()[row]->timeline(), opacity);
    // The end (x 134) comes within 6 points of b's start (x 260) and snaps there.
    std::vector<cg::Point> moves;
    // Twelve moves of ten points, starting from the bar's middle at x 71, which is 63 points away
    // from the keytimes at either end. A press nearer to an end would take hold of the keytime
    // instead.
    for (int dx = 10; dx <= 120; dx += 10)
        moves.push_back(right(at(row, 0.5), dx));
    drag(at(row, 0.5), moves);
    auto k = opacity->firstKeyframeAttribute();
    // The pointer went 120 points, which alone would be 120 / 126 = 0.952 s. Exactly 1 s shows
    // that the snap added the last 6 points, and that it moved both ends alike.
    EXPECT_NEAR(k->fromTime(), 1.0, 1e-6);
    EXPECT_NEAR(k->toTime(), 2.0, 1e-6);
    ASSERT_TRUE(undo()->canUndo());
    undo()->undo();
    EXPECT_NEAR(k->fromTime(), 0.0, 1e-9);
    EXPECT_NEAR(k->toTime(), 1.0, 1e-9);
}

TEST_F(PanelDragTest, ABarDraggedPastZeroWaitsUntilThePointerComesBack) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity", 0.5, 1.5);
    makePanel();
    const cg::Point start = at(2, 1.0);
    // 126 points left (1 s): the row stops at 0 after 0.5 s; 63 points back repay the rest;
    // the last 63 move it to 0.5 s.
    drag(start, {right(start, -126), right(start, -63), start});
    // If the overshoot were forgotten, the bar would go 0.5 s left and then follow both steps
    // back, ending with its start at 1.0 s instead of 0.5 s.
    auto k = opacity->firstKeyframeAttribute();
    EXPECT_NEAR(k->fromTime(), 0.5, 1e-6);
    EXPECT_NEAR(k->toTime(), 1.5, 1e-6);
}

TEST_F(PanelDragTest, TwoSelectedBarsMoveTogetherWithoutSnapping) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity", 0, 1);
    auto position = addTimeline(a, "position", 0.5, 1.5);
    makePanel();
    click(at(2, 0.5));
    // With the modifier the click adds the second row to the selection; a plain click would leave
    // that row alone selected.
    click(at(3, 1.0), Qt::ControlModifier);
    ASSERT_EQ(panel->selectedRowCount(), 2u);
    // The press carries no modifier but falls on a row that is already selected, so both rows stay
    // selected and move by 63 points, 0.5 s. Their starts keep the 0.5 s between them.
    drag(at(3, 1.0), {right(at(3, 1.0), 63)});
    EXPECT_NEAR(opacity->firstKeyframeAttribute()->fromTime(), 0.5, 1e-6);
    EXPECT_NEAR(position->firstKeyframeAttribute()->fromTime(), 1.0, 1e-6);
    undo()->undo();
    EXPECT_NEAR(opacity->firstKeyframeAttribute()->fromTime(), 0.0, 1e-9);
    EXPECT_NEAR(position->firstKeyframeAttribute()->fromTime(), 0.5, 1e-9);
}

TEST_F(PanelDragTest, TheAllRowMovesTheAnimationAndSnapsItsStartToZeroWithOneUndo) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity", 0.5, 1.5);
    auto position = addTimeline(a, "position", 1, 2);
    makePanel();
    // Row 0 is "All"; a drag of 61 points left leaves the start at 0.016 s, which goes to 0.
    const cg::Point start = at(0, 1.2);
    // The press at 1.2 s is well inside the bar, which runs from 0.5 s to 2 s, so it moves the
    // animation and does not stretch it.
    drag(start, {right(start, -20), right(start, -40), right(start, -61)});
    EXPECT_NEAR(animation->fromTime(), 0.0, 1e-9);
    EXPECT_NEAR(opacity->firstKeyframeAttribute()->fromTime(), 0.0, 1e-9);
    // The snap moves the whole animation: the position has gone the same 0.5 s as the opacity, not
    // the 0.484 s that the pointer covered.
    EXPECT_NEAR(position->firstKeyframeAttribute()->fromTime(), 0.5, 1e-9);
    ASSERT_TRUE(undo()->canUndo());
    undo()->undo();
    EXPECT_NEAR(opacity->firstKeyframeAttribute()->fromTime(), 0.5, 1e-9);
    EXPECT_NEAR(position->firstKeyframeAttribute()->fromTime(), 1.0, 1e-9);
    // Nothing is left after a single undo, so the three moves and the final snap to 0 together
    // made one step.
    EXPECT_FALSE(undo()->canUndo());
}

TEST_F(PanelDragTest, WithTheAllRowSelectedOnlyTheAnimationMoves) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity", 1, 2);
    auto position = addTimeline(a, "position", 1, 3);
    makePanel();
    panel->addTableRowToSelection(rowOf(opacity));
    panel->addTableRowToSelection(panel->mainRow());
    ASSERT_EQ(panel->selectedRowCount(), 2u);
    // The drag starts on the opacity bar; the selection holds the "All" row.
    drag(at(2, 1.5), {right(at(2, 1.5), 63)});
    // Both timelines start at 1 s. Had the drag moved the pressed bar alone, the starts would now
    // be 0.5 s apart; a difference of 0 means that they went together.
    EXPECT_NEAR(opacity->firstKeyframeAttribute()->fromTime() - position->firstKeyframeAttribute()->fromTime(), 0.0,
                1e-9);
}

// ================= Keytimes =================

TEST_F(PanelDragTest, AKeytimeSnapsToAnotherTimelinesKeytimeWithin7Points) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity", 0, 1);
    addTimeline(addLayer("b"), "position", 2, 3);
    makePanel();
    // Keytime 1 of the opacity (x 134) to x 254: within 6 points of b's start (x 260).
    drag(at(2, 1.0), {right(at(2, 1.0), 60), right(at(2, 1.0), 120)});
    // Without the snap the keytime would stay at 1 + 120 / 126 = 1.952 s. The press at 1.0 s lies
    // on the keytime, so only this end moves and the bar does not.
    EXPECT_NEAR(opacity->firstKeyframeAttribute()->toTime(), 2.0, 1e-6);
    EXPECT_EQ(selected(), opacity->firstKeyframeAttribute());
    undo()->undo();
    EXPECT_NEAR(opacity->firstKeyframeAttribute()->toTime(), 1.0, 1e-9);
}

// The same layers and the same path as in the snapping test above, so the modifier alone makes the
// difference. Qt::ControlModifier stands for the Command key.
TEST_F(PanelDragTest, CommandDragsAKeytimeWithoutSnapping) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity", 0, 1);
    addTimeline(addLayer("b"), "position", 2, 3);
    makePanel();
    drag(at(2, 1.0), {right(at(2, 1.0), 60), right(at(2, 1.0), 120)}, Qt::ControlModifier);
    EXPECT_NEAR(opacity->firstKeyframeAttribute()->toTime(), 1.0 + 120.0 / kPointsPerSecond, 1e-6);
}

TEST_F(PanelDragTest, AKeytimeDragMakesItsRowTheOnlySelectedRow) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity", 0, 1);
    auto position = addTimeline(a, "position", 0, 2);
    makePanel();
    // Another row alone selected: the drag still leaves its own row as the only one.
    panel->addTableRowToSelection(rowOf(position));
    drag(at(2, 1.0), {right(at(2, 1.0), 10), right(at(2, 1.0), 20)});
    // The whole list is compared, so this also shows that the position's row has left the
    // selection. The drag has moved the keytime to about 1.16 s, and so the next press takes its
    // place from the attribute.
    EXPECT_EQ(panel->selectedRows(), ZVAnimatorPanelViewController::RowList{rowOf(opacity)});
    EXPECT_EQ(selected(), opacity->firstKeyframeAttribute());
    // Its own row already the only one: it stays, listed once.
    drag(at(2, opacity->firstKeyframeAttribute()->toTime()),
         {right(at(2, opacity->firstKeyframeAttribute()->toTime()), 10)});
    EXPECT_EQ(panel->selectedRows(), ZVAnimatorPanelViewController::RowList{rowOf(opacity)});
}

TEST_F(PanelDragTest, TheAllRowsEndHandleStretchesTheAnimationAndAnUnmovedHandleLeavesNoUndo) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity", 0, 1);
    makePanel();
    // Clears the steps the setup may have left, so that canUndo() below speaks for the click
    // alone.
    undo()->removeAllActions();
    // A press on the end handle without moving: nothing to undo.
    click(at(0, 1.0));
    endEvent();
    EXPECT_FALSE(undo()->canUndo());
    drag(at(0, 1.0), {right(at(0, 1.0), 63), right(at(0, 1.0), 126)});
    // The animation's end goes from 1 s to 2 s with its start kept at 0, so the opacity, which
    // fills all of it, is stretched to twice its length.
    EXPECT_NEAR(opacity->firstKeyframeAttribute()->toTime(), 2.0, 1e-6);
    ASSERT_TRUE(undo()->canUndo());
    undo()->undo();
    EXPECT_NEAR(opacity->firstKeyframeAttribute()->toTime(), 1.0, 1e-6);
}

// ================= The steps' names =================

// Each drag leaves one step, named in the Edit menu after what it moved; a press that moves
// nothing leaves none.
TEST_F(PanelDragTest, EachDragIsOneStepNamedAfterWhatItMoved) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity", 0.5, 1.5);
    addTimeline(a, "position", 1, 2);
    makePanel();
    struct Case {
        const char* what;
        std::size_t row; // 0 "All", 1 the layer, 2 opacity, 3 position
        double t;
        double dx;
        const char* name; // null: no step
    };
    // The press time picks the part that is taken hold of. On the opacity, which runs from 0.5 s
    // to 1.5 s, 1.0 is the bar and 0.5 or 1.5 a keytime; on the "All" row, which ends at 2 s, 1.2
    // is the bar and 2.0 the end handle.
    const Case cases[] = {
        {"a timeline's bar", 2, 1.0, 63, "Move Timeline"},
        {"a timeline's last keytime", 2, 1.5, 63, "Move Keyframe"},
        {"a timeline's first keytime", 2, 0.5, 30, "Move Keyframe"},
        {"the layer's bar", 1, 1.2, 30, "Move Timeline"},
        {"the All row's bar", 0, 1.2, 30, "Move Animation"},
        {"the All row's end", 0, 2.0, 63, "Stretch Animation"},
        {"a bar pressed, not moved", 2, 1.0, 0, nullptr},
        {"a keytime pressed, not moved", 2, 1.5, 0, nullptr},
        {"the All row's bar pressed, not moved", 0, 1.2, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one panel. Emptying the manager each time lets undoCount() count the
        // steps of this drag only.
        undo()->removeAllActions();
        const double from = opacity->firstKeyframeAttribute()->fromTime();
        const double to = opacity->firstKeyframeAttribute()->toTime();
        const cg::Point start = at(c.row, c.t);
        if (c.dx == 0)
            click(start);
        else
            drag(start, {right(start, c.dx / 2), right(start, c.dx)});
        endEvent();
        if (!c.name) {
            EXPECT_FALSE(undo()->canUndo());
            continue;
        }
        // An assertion and not an expectation: the undo below needs a step to take back, and the
        // later cases press at times that hold only if this one has been undone.
        ASSERT_EQ(undo()->undoCount(), 1u);
        EXPECT_EQ(undo()->undoActionName(), QString::fromLatin1(c.name));
        // The one step puts the bars back.
        undo()->undo();
        EXPECT_NEAR(opacity->firstKeyframeAttribute()->fromTime(), from, 1e-6);
        EXPECT_NEAR(opacity->firstKeyframeAttribute()->toTime(), to, 1e-6);
    }
}

} // namespace
