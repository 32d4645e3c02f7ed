// The selection frame and the resize tracker driven by scripted drags.
#include "CanvasTestSupport.h"

#include "platform/ui/Event.h"

#include <cmath>

namespace {

using namespace canvastest;
using ui::Event;
using ui::EventType;

// Presses and drags are given in canvas points, which works while the zoom is 1. The handle
// numbers used throughout are 0 to 3 for the corners, from lower left by way of upper left and
// upper right to lower right, then 4 to 7 for the left, top, right and bottom middles.
class PMPathViewResize : public ScriptedCanvasTest {
protected:
    // One selected rectangle (100, 100, 40, 20) with a border 4 wide.
    std::shared_ptr<ZVPathGroup> selectedBox(bool lockRatio = false) {
        auto box = rectLayer(QStringLiteral("box"), {100, 100, 40, 20});
        box->setBorderWidth(4);
        box->setLockRatioEnabled(lockRatio);
        // Replaces whatever the canvas held, so a test can call this once per case and begin each
        // time with a fresh box as the sole root, at index 0.
        canvas->_setPathContainers({box});
        canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
        endEvent();
        return box;
    }
};

TEST_F(PMPathViewResize, FrameHandlesRunOnePointOutsideTheLayersInTableOrder) {
    selectedBox();
    // Bounds (100, 100, 40, 20), outset by 5 and inset by 4.
    const std::array<cg::Point, 8> expected = {cg::Point{99, 99},  {99, 121}, {141, 121}, {141, 99},
                                               cg::Point{99, 110}, {120, 121}, {141, 110}, {120, 99}};
    EXPECT_EQ(canvas->selectionControlPoints(), expected);
    EXPECT_EQ(canvas->pointInSelectionBoundRect({141, 121}), 2);
    EXPECT_EQ(canvas->pointInSelectionBoundRect({120, 110}), PMPathView::kNoIndex) << "the centre is no handle";
    canvas->setScale(4);
    // The square keeps its size on screen, so in canvas points it shrinks with the zoom: 8 / 4 =
    // 2, centred on the handle.
    EXPECT_EQ(canvas->scaledControlPointRectForPoint({141, 121}), (cg::Rect{140, 120, 2, 2}))
        << "8 screen points at zoom 4";
    // The top middle (5) faces the bottom middle (7). Handles end at 7, so 8 has no opposite.
    EXPECT_EQ(PMPathView::indexOfInverseSelectionBoundIndex(5), 7);
    EXPECT_EQ(PMPathView::indexOfInverseSelectionBoundIndex(8), PMPathView::kNoIndex);
}

TEST_F(PMPathViewResize, ResizeByHandleWithRatioAndBorderCorrection) {
    struct Case {
        const char* name;
        cg::Point press, to;
        std::uint64_t modifiers;
        bool lockRatio;
        // The path grows by the distance dragged, not to the pointer's place on the frame: pulling
        // the corner by (30, 10) turns 40 by 20 into 70 by 30. With the ratio of 2 to 1 kept, the
        // width leads and the height becomes 70 / 2 = 35. In the flip, the right edge goes from
        // 140 to 90, past the left edge at 100, which leaves a width of 10 starting at 90.
        cg::Rect expected; // the path bounds after the drag
    } cases[] = {
        {"upper-right corner", {140, 120}, {170, 130}, 0, false, {100, 100, 70, 30}},
        {"Shift on a top corner keeps the bottom edge", {140, 120}, {170, 130}, ui::kShiftKeyMask, false,
         {100, 100, 70, 35}},
        {"Shift on a bottom corner keeps the top edge", {100, 100}, {80, 95}, ui::kShiftKeyMask, false,
         {80, 90, 60, 30}},
        {"an edge handle ignores Shift", {140, 110}, {160, 110}, ui::kShiftKeyMask, false, {100, 100, 60, 20}},
        {"one layer with a locked ratio keeps it without Shift", {140, 120}, {170, 130}, 0, true, {100, 100, 70, 35}},
        // The left edge snaps to the canvas border (x 0); the 4-point border pulls the path 2 in.
        {"a snapped edge is corrected by half the border", {100, 110}, {3, 112}, 0, false, {2, 100, 138, 20}},
        {"Command turns snapping off", {100, 110}, {3, 112}, ui::kCommandKeyMask, false, {3, 100, 137, 20}},
        {"past the opposite edge the frame flips", {140, 120}, {90, 120}, ui::kCommandKeyMask, false,
         {90, 100, 10, 20}},
    };
    for (const Case& c : cases) {
        auto box = selectedBox(c.lockRatio);
        // The presses land on the path's own corners and edges, one point from the handles, which
        // is well within their 8-point squares.
        press(c.press, {c.to}, c.modifiers);
        const cg::Rect b = box->bezierPathBounds();
        EXPECT_NEAR(b.origin.x, c.expected.origin.x, 1e-9) << c.name;
        EXPECT_NEAR(b.origin.y, c.expected.origin.y, 1e-9) << c.name;
        EXPECT_NEAR(b.size.width, c.expected.size.width, 1e-9) << c.name;
        EXPECT_NEAR(b.size.height, c.expected.size.height, 1e-9) << c.name;
    }
}

TEST_F(PMPathViewResize, OneUndoStepPerResizeAndNoneWithoutMovement) {
    auto box = selectedBox();
    // Two drag points in one press, so that a step registered for each movement would leave a
    // second one behind after the single undo.
    press({140, 120}, {{150, 125}, {170, 130}});
    ASSERT_TRUE(canvas->undoManager()->canUndo());
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_EQ(box->bezierPathBounds(), (cg::Rect{100, 100, 40, 20}));
    EXPECT_FALSE(canvas->undoManager()->canUndo());
    // The undo stack is empty at this point, so anything the bare press registered would show in
    // canUndo.
    press({140, 120});
    EXPECT_FALSE(canvas->undoManager()->canUndo()) << "a press on a handle without a drag registers nothing";
    EXPECT_EQ(box->bezierPathBounds(), (cg::Rect{100, 100, 40, 20}));
}

TEST_F(PMPathViewResize, AZeroWidthSelectionResizesWithoutARatio) {
    // A vertical line: bounds of width 0. Keeping its ratio would divide by zero.
    cg::BezierPath line;
    line.moveToPoint({100, 100});
    line.lineToPoint({100, 140});
    auto layer = ZVPathGroup::pathWithBezierPath(line, {0, 0, 400, 300});
    canvas->_setPathContainers({layer});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    endEvent();
    // Shift asks for the ratio to be kept, which is what brings the zero width into play. The pull
    // of 10 upwards takes the height from 40 to 50.
    press({100, 140}, {{120, 150}}, ui::kShiftKeyMask);
    const cg::Rect b = layer->bezierPathBounds();
    // The origin and the width have no expected value here, but a division by zero would show in
    // them as infinity or NaN.
    EXPECT_TRUE(std::isfinite(b.origin.x) && std::isfinite(b.origin.y) && std::isfinite(b.size.width) &&
                std::isfinite(b.size.height));
    EXPECT_NEAR(b.size.height, 50, 1e-9) << "the drag still resizes";
}

TEST_F(PMPathViewResize, TheFrameOfOneTurnedLayerTurnsWithIt) {
    auto box = rectLayer(QStringLiteral("box"), {100, 100, 40, 20});
    canvas->_setPathContainers({box});
    // The turn comes before the selection, so the frame is worked out from a layer that is already
    // rotated.
    box->setRotation(90);
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    const auto& h = canvas->selectionControlPoints();
    // Turned a quarter: the left edge (handles 0 and 1, 20 long) now lies horizontal, the top
    // edge (handles 1 and 2, 40 long) vertical; the edge handles stay midpoints (the turn
    // is computed in single precision).
    EXPECT_NEAR(h[0].y, h[1].y, 1e-4);
    // The absolute value makes the check independent of the direction of the turn.
    EXPECT_NEAR(std::fabs(h[0].x - h[1].x), 20, 1e-4);
    EXPECT_NEAR(h[1].x, h[2].x, 1e-4);
    EXPECT_NEAR(std::fabs(h[1].y - h[2].y), 40, 1e-4);
    EXPECT_NEAR(h[5].x, (h[1].x + h[2].x) / 2, 1e-4);
    EXPECT_NEAR(h[5].y, (h[1].y + h[2].y) / 2, 1e-4);
}

TEST_F(PMPathViewResize, SameParentAndEdgeOwners) {
    auto child = rectLayer(QStringLiteral("child"), {10, 10, 20, 20});
    auto group = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({0, 0, 100, 50}), {0, 0, 400, 300});
    group->setShapeType(PMShapeTypeGroup);
    group->insertObject(child, 0);
    auto root = rectLayer(QStringLiteral("root"), {200, 5, 10, 100});
    canvas->_setPathContainers({group, root});
    std::shared_ptr<PMPathGroup> parent;
    // The order of the list matters. The root has no parent and is skipped while none is known,
    // but once the child has set the group as the parent, a root after it makes the answer false.
    EXPECT_TRUE(PMPathView::haveSameParentForPathContainers({root, child}, &parent));
    EXPECT_EQ(parent, group) << "a root before the first parent is passed over";
    EXPECT_FALSE(PMPathView::haveSameParentForPathContainers({child, root}, &parent));
    // The variable still held the group from the first call, so this shows that a failed call
    // clears it.
    EXPECT_EQ(parent, nullptr);

    // The child spans 10 to 30 both ways and the root x 200 to 210 and y 5 to 105, so the child
    // owns just the left edge.
    const auto owners = canvas->locationsForPathContainers({child, root});
    EXPECT_EQ(owners.at(PMRectAttributeMinX), child);
    EXPECT_EQ(owners.at(PMRectAttributeMaxX), root);
    EXPECT_EQ(owners.at(PMRectAttributeMinY), root);
    EXPECT_EQ(owners.at(PMRectAttributeMaxY), root);
}

// The handle squares carry the resize cursors: diagonal on the corners, horizontal and
// vertical on the edge middles; none in vertex mode or without a selection (Command held
// keeps them).
TEST_F(PMPathViewResize, HandleSquaresCarryResizeCursors) {
    auto box = selectedBox();
    PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
    // Cursors made from pixmaps share one shape value, so the pixmap's key and the hot spot are
    // needed to tell them apart. An empty optional, meaning no cursor, matches nothing.
    auto same = [](const std::optional<QCursor>& a, const QCursor& b) {
        return a && a->shape() == b.shape() && a->pixmap().cacheKey() == b.pixmap().cacheKey() && a->hotSpot() == b.hotSpot();
    };
    EXPECT_TRUE(same(canvas->cursorAtPoint({99, 99}), helper.resizeDiagonalDownLeftUpRightCursor()));
    EXPECT_TRUE(same(canvas->cursorAtPoint({142, 122}), helper.resizeDiagonalDownLeftUpRightCursor()));
    EXPECT_TRUE(same(canvas->cursorAtPoint({99, 121}), helper.resizeDiagonalUpLeftDownRightCursor()));
    EXPECT_TRUE(same(canvas->cursorAtPoint({141, 110}), helper.resizeHorizontalCursor()));
    EXPECT_TRUE(same(canvas->cursorAtPoint({120, 98}), helper.resizeVerticalCursor()));
    EXPECT_FALSE(canvas->cursorAtPoint({120, 110})) << "the inside has none";
    // The square about (141, 110) reaches 4 points each way, to x 145.
    EXPECT_FALSE(canvas->cursorAtPoint({146, 110})) << "beyond the 8-point square";

    // A drag moves the squares with the frame.
    press({130, 110}, {{150, 110}});
    EXPECT_EQ(canvas->selectionControlPoints()[6], (cg::Point{161, 110})) << "the frame follows the layer, no further";
    EXPECT_FALSE(canvas->cursorAtPoint({141, 110}));
    EXPECT_TRUE(same(canvas->cursorAtPoint({161, 110}), helper.resizeHorizontalCursor()));

    auto flags = [](std::uint64_t modifiers) {
        Event e;
        e.type = EventType::FlagsChanged;
        e.modifierFlags = modifiers;
        return e;
    };
    // The events go straight to the canvas, and each change of state below is followed by one
    // before the cursor is read.
    canvas->flagsChanged(flags(ui::kCommandKeyMask));
    EXPECT_TRUE(canvas->cursorAtPoint({161, 110})) << "Command held keeps the handle cursors";
    canvas->flagsChanged(flags(0));
    EXPECT_TRUE(canvas->cursorAtPoint({161, 110}));
    canvas->setVertexMode(true);
    canvas->flagsChanged(flags(0));
    EXPECT_FALSE(canvas->cursorAtPoint({161, 110})) << "vertex mode";
    // Vertex mode goes off again first, so that the missing cursor at the end is due to the empty
    // selection.
    canvas->setVertexMode(false);
    canvas->clearSelectionIndexPaths();
    canvas->flagsChanged(flags(0));
    EXPECT_FALSE(canvas->cursorAtPoint({161, 110})) << "nothing selected";
}

// One handle dragged a step at a time: the opposite handle holds, the layer follows, and
// crossing the held handle flips the frame and hands back the dragged handle's new index.
TEST_F(PMPathViewResize, StepwiseResizeHoldsTheOppositeHandleAndReportsFlips) {
    struct Case {
        const char* name;
        std::int64_t handle;
        cg::Point first, to;
        cg::Rect frame;
        // The index the dragged handle has after a flip, or kNoIndex if it stays on its side.
        // Corner 2 pulled to x 80 passes the held corner at (99, 99): the frame runs from 80 to
        // 99, 19 wide, and the handle is now the upper left one, 1.
        std::int64_t answer;
        // The code follows the flip as well: for corner 2 it is 9 without one and 12 or 33 after
        // one, for edge 6 it is 17 and then 20.
        std::int32_t fixedCode;
    } cases[] = {
        {"a corner outwards", 2, {141, 121}, {161, 131}, {99, 99, 62, 32}, PMPathView::kNoIndex, 9},
        {"a corner past the left edge", 2, {141, 121}, {80, 131}, {80, 99, 19, 32}, 1, 12},
        {"a corner past the bottom edge", 2, {141, 121}, {161, 90}, {99, 90, 62, 9}, 3, 33},
        {"an edge keeps its length", 6, {141, 110}, {171, 300}, {99, 99, 72, 22}, PMPathView::kNoIndex, 17},
        {"an edge past the other", 6, {141, 110}, {90, 110}, {90, 99, 9, 22}, 4, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = selectedBox();
        const auto layers = canvas->selectedPathContainers();
        // The first step puts the point on the handle's own place; the second goes to the target
        // in one move and gives the answer checked here.
        canvas->updateSelectionsBoundControlPoint(c.first, c.handle, true, layers, false);
        const std::int64_t answer = canvas->updateSelectionsBoundControlPoint(c.to, c.handle, false, layers, true);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(canvas->fixedPointAttribute(), c.fixedCode);
        EXPECT_EQ(canvas->selectionsBound(), c.frame);
        const cg::Rect b = box->bezierPathBounds();
        // The frame began 42 wide about a path of 40, and the path is scaled along with it, to
        // 40/42 of the new width: a frame of 62 gives about 59.
        EXPECT_NEAR(b.size.width, c.frame.size.width - 2 * c.frame.size.width / 42, 0.5) << "the layer fills the frame";
    }
}

TEST_F(PMPathViewResize, RestoringFramesWithUndo) {
    auto box = selectedBox();
    const cg::Rect start = box->bezierPathBoundsWithoutRotation();
    // Clears what the setup may have registered, so the undo below can take back nothing but the
    // restored frame.
    canvas->undoManager()->removeAllActions();
    // Takes the target frame first and the frame to scale from second; here the box doubles in
    // size and moves to (10, 20).
    canvas->restorePathContainersWithFrame({box}, {10, 20, 80, 40}, start, true, 0);
    endEvent();
    EXPECT_EQ(box->bezierPathBoundsWithoutRotation(), (cg::Rect{10, 20, 80, 40}));
    EXPECT_EQ(canvas->selectionControlPoints()[0], (cg::Point{9, 19})) << "the frame follows";
    canvas->undoManager()->undo();
    // Read without ending the event: undo and redo change the path bounds at once.
    EXPECT_EQ(box->bezierPathBoundsWithoutRotation(), start);
    canvas->undoManager()->redo();
    EXPECT_EQ(box->bezierPathBoundsWithoutRotation(), (cg::Rect{10, 20, 80, 40}));
    // For a single layer the frame around the list is that layer's own presentation frame.
    EXPECT_EQ(canvas->presentationPathGroupsFrame({box}), box->presentationFrame());
}

} // namespace
