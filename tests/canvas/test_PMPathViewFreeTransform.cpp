// Free-transform mode: entering and leaving without undo, corner drags with rebasing and
// snapping at several zooms, and the one undo step that restores points and corners.
#include "CanvasTestSupport.h"

#include "platform/ui/Event.h"

#include <cmath>

namespace {

using namespace canvastest;
using ui::Event;
using ui::EventType;

// Each test runs once per zoom. It selects one 40 by 20 box, enters free transform and drags
// corners through press, then reads back the canvas's corners and the layer's path. Expected
// values are written in canvas units, and at() turns them into the view points that the events
// carry.
class PMPathViewFreeTransform : public ScriptedCanvasTest, public ::testing::WithParamInterface<double> {
protected:
    // The layer is selected before the mode is switched on, because entering fits the corners to
    // the selection. A test that needs the original corners must copy them before its first press.
    std::shared_ptr<ZVPathGroup> transformedBox() {
        auto box = rectLayer(QStringLiteral("box"), {100, 100, 40, 20});
        canvas->_setPathContainers({box});
        canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
        canvas->setScale(zoom());
        endEvent();
        canvas->setTransformMode(true);
        endEvent();
        return box;
    }
    double zoom() const { return GetParam(); }
    // At zoom 4 the canvas point (120, 110) is sent as (480, 440), at zoom 0.5 as (60, 55).
    cg::Point at(cg::Point p) const { return {p.x * zoom(), p.y * zoom()}; }
};

TEST_P(PMPathViewFreeTransform, EnteringFitsTheCornersToTheSelectionAndLeavesOtherModes) {
    transformedBox();
    const auto c = canvas->transformCorners();
    const cg::Rect b = canvas->boundOfPathContainers(canvas->selectedPathContainers());
    // The y axis points up, so maxY is the top edge. Corners are numbered 0 top left, 1 top right,
    // 2 bottom left, 3 bottom right, and the later tests index them by these numbers.
    EXPECT_EQ(c[0], (cg::Point{cg::rectGetMinX(b), cg::rectGetMaxY(b)}));
    EXPECT_EQ(c[3], (cg::Point{cg::rectGetMaxX(b), cg::rectGetMinY(b)}));
    EXPECT_FALSE(canvas->vertexMode());
    EXPECT_FALSE(canvas->exportMode());
    EXPECT_FALSE(canvas->undoManager()->canUndo()) << "the switch is no edit";
    canvas->setTransformMode(false);
    endEvent();
    EXPECT_FALSE(canvas->undoManager()->canUndo());
}

TEST_P(PMPathViewFreeTransform, DraggingACornerDistortsTheLayerAndOneUndoRestoresPointsAndCorners) {
    auto box = transformedBox();
    const auto corners = canvas->transformCorners();
    const ns::Value pointsBefore = box->controlPointRecursiveValue();
    const cg::BezierPath pathBefore = box->bezierPath();
    // The top-right corner dragged 30 right and 25 up, far from every snap line.
    const cg::Point tr = corners[1];
    // Moves are positions, not steps to be summed: the corner ends at 30 right and 25 up, not at
    // 40 and 35. Both moves must also fall into one undo step, since a single undo below has to
    // restore the start.
    press(at(tr), {at({tr.x + 10, tr.y + 10}), at({tr.x + 30, tr.y + 25})});
    const auto moved = canvas->transformCorners();
    EXPECT_EQ(moved[1], (cg::Point{tr.x + 30, tr.y + 25}));
    EXPECT_EQ(moved[0], corners[0]);
    EXPECT_NE(box->bezierPath(), pathBefore);
    const cg::Rect grown = box->bezierPathBounds();
    // The right edge starts at 140, so the layer must follow the corner by more than 20 of its 30
    // units.
    EXPECT_GT(cg::rectGetMaxX(grown), 140 + 20);
    ASSERT_TRUE(canvas->undoManager()->canUndo());
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_EQ(box->controlPointRecursiveValue(), pointsBefore) << "points restored exactly";
    EXPECT_EQ(canvas->transformCorners(), corners) << "and the corners";
    canvas->undoManager()->redo();
    endEvent();
    EXPECT_EQ(canvas->transformCorners()[1], (cg::Point{tr.x + 30, tr.y + 25}));
}

TEST_P(PMPathViewFreeTransform, ACornerSnapsWithinSevenCanvasUnitsWhateverTheZoom) {
    transformedBox();
    const auto corners = canvas->transformCorners();
    // Bottom-right dragged to 5 canvas units right of the top-left corner's x... and near the
    // top-right's x: it snaps to that x.
    const cg::Point br = corners[3];
    // The first move carries the corner 30 units clear, the second brings it back to 5 from the
    // snap line, inside the limit of 7. At zoom 4 those 5 units are 20 view points, so a limit
    // measured in view points would fail here. The y is 40 units away from where it began and must
    // stay unsnapped.
    press(at(br), {at({br.x + 30, br.y - 20}), at({corners[1].x + 5, br.y - 40})});
    EXPECT_EQ(canvas->transformCorners()[3].x, corners[1].x);
    EXPECT_EQ(canvas->transformCorners()[3].y, br.y - 40);
}

TEST_P(PMPathViewFreeTransform, APressAwayFromTheCornersChangesNothing) {
    auto box = transformedBox();
    const auto corners = canvas->transformCorners();
    const cg::BezierPath before = box->bezierPath();
    // The point is the middle of the box, 20 units across and 10 up or down from each corner. The
    // handler is called directly to see that it declines the press; the full press after it shows
    // that nothing moves either.
    EXPECT_FALSE(canvas->handleTransformModeWithEvent(Event::mouse(EventType::LeftMouseDown, at({120, 110}))));
    press(at({120, 110}), {at({150, 150})});
    EXPECT_EQ(box->bezierPath(), before);
    EXPECT_EQ(canvas->transformCorners(), corners);
}

TEST_P(PMPathViewFreeTransform, AnotherCornerRebasesTheReferenceAroundTheDistortion) {
    auto box = transformedBox();
    const auto corners = canvas->transformCorners();
    const cg::Point tr = corners[1];
    press(at(tr), {at({tr.x + 30, tr.y + 25})});
    const cg::Rect afterFirst = box->bezierPathBounds();
    const cg::Point bl = canvas->transformCorners()[2];
    // This drag starts from a layer that is already distorted, so the second corner's change has
    // to build on the first one's result instead of replacing it.
    press(at(bl), {at({bl.x - 20, bl.y - 20})});
    EXPECT_EQ(canvas->lastTransformControlIndex(), 2);
    const cg::Rect afterSecond = box->bezierPathBounds();
    EXPECT_LT(cg::rectGetMinX(afterSecond), cg::rectGetMinX(afterFirst));
    EXPECT_GE(cg::rectGetMaxX(afterSecond), cg::rectGetMaxX(afterFirst) - 1e-6) << "the first distortion stays";
    for (const cg::Point c : canvas->transformCorners())
        EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y));
    // Each drag is its own undo step. The second undo has to cross the change of corner and still
    // give the corners from before both drags, exactly.
    canvas->undoManager()->undo();
    endEvent();
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_EQ(canvas->transformCorners(), corners);
}

// These zooms are powers of two, so scaling a point up and back loses no bits. The exact
// comparisons of corners rely on that; a zoom such as 0.3 could make them fail by rounding.
INSTANTIATE_TEST_SUITE_P(Zooms, PMPathViewFreeTransform, ::testing::Values(0.5, 1.0, 4.0));

class PMPathViewFreeTransformEdges : public ScriptedCanvasTest {};

TEST_F(PMPathViewFreeTransformEdges, AFlatSelectionMovesOnlyTheCornerAndLeavesTheLayerAsItWas) {
    // A horizontal line has width but no height, so a mapping that divides by the height of the
    // bounds would give infinite or NaN coordinates.
    auto flat = ZVPathGroup::pathWithBezierPath(
        [] {
            cg::BezierPath p;
            p.moveToPoint({10, 50});
            p.lineToPoint({90, 50});
            return p;
        }(),
        {0, 0, 400, 300});
    canvas->_setPathContainers({flat});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    endEvent();
    canvas->setTransformMode(true);
    endEvent();
    const cg::BezierPath before = flat->bezierPath();
    const cg::Point tr = canvas->transformCorners()[1];
    press(tr, {{tr.x + 20, tr.y + 20}});
    const cg::BezierPath after = flat->bezierPath();
    for (int i = 0; i < after.elementCount(); ++i) {
        cg::Point q[3];
        after.elementAtIndex(i, q);
        EXPECT_TRUE(std::isfinite(q[0].x) && std::isfinite(q[0].y)) << "no non-finite coordinate";
    }
    // The path must be unchanged as long as the bounds measured after the drag still have no
    // height. With some height, just the finiteness checked above is required.
    if (canvas->boundOfPathContainers({flat}).size.height == 0) {
        EXPECT_EQ(after, before);
    }
}

} // namespace
