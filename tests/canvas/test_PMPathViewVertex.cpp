// Vertex editing driven by scripted presses at several zooms: hits, drags with snapping,
// insertion kinds, undo, the arrow nudge, deleting a segment and the inspector's point.
#include "CanvasTestSupport.h"

#include "foundation/BezierPathPartcode.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ui/Event.h"

#include <cmath>

namespace {

using namespace canvastest;
using ui::Event;
using ui::EventType;

// Collects only the point each element ends on: the third point of a curve, the first of a move or
// line. Curve handles are dropped and a ClosePath adds nothing, so two paths that differ only in
// handles give the same list.
std::vector<cg::Point> pointsOf(const cg::BezierPath& path) {
    std::vector<cg::Point> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        cg::Point q[3];
        const auto kind = path.elementAtIndex(i, q);
        if (kind == cg::BezierPathElement::CurveTo)
            out.push_back(q[2]);
        else if (kind != cg::BezierPathElement::ClosePath)
            out.push_back(q[0]);
    }
    return out;
}

// The tolerance holds for each axis on its own, not for the distance. Handles are not searched, so
// a handle dragged to p does not count as a point there; the handle cases below depend on that.
bool hasPoint(const cg::BezierPath& path, cg::Point p, double tolerance = 1e-4) {
    for (const cg::Point q : pointsOf(path))
        if (std::fabs(q.x - p.x) <= tolerance && std::fabs(q.y - p.y) <= tolerance)
            return true;
    return false;
}

// The parameter is the zoom. Presses go in as window locations, already multiplied by it, while
// paths and control points are checked in canvas units, so a mix-up of the two fails at 0.5 and 4
// even if it passes at 1.
class PMPathViewVertex : public ScriptedCanvasTest, public ::testing::WithParamInterface<double> {
protected:
    // One selected rectangle (10, 10, 40, 30) in vertex mode at the zoom of the case.
    std::shared_ptr<ZVPathGroup> vertexBox(cg::Rect frame = {10, 10, 40, 30}) {
        auto box = rectLayer(QStringLiteral("box"), frame);
        // The selection path {0} names the first root, so the box has to be in place before it is
        // selected.
        canvas->_setPathContainers({box});
        canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
        canvas->setScale(zoom());
        canvas->setVertexMode(true);
        endEvent();
        // The mode switch is itself undoable; each case starts from an empty history.
        canvas->undoManager()->removeAllActions();
        return box;
    }
    double zoom() const { return GetParam(); }
    // A canvas point as a window location at the zoom.
    cg::Point at(double x, double y) const { return {x * zoom(), y * zoom()}; }
    // A drag in steps of about one screen point (the snapping loops follow small steps).
    std::vector<cg::Point> stepsTo(cg::Point from, cg::Point to) const {
        // Both ends are scaled first, so the step count follows screen distance. From (10, 10) to
        // (4, 3) the longer way is 28 points at zoom 4, giving 28 steps, and 3.5 at zoom 0.5,
        // giving 4. At least one step comes out even when both ends coincide.
        const cg::Point a = at(from.x, from.y), b = at(to.x, to.y);
        const int n = std::max(1, int(std::ceil(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)))));
        std::vector<cg::Point> out;
        // Counting from 1 leaves out the start, which the press itself already supplies; the last
        // step lands on the target.
        for (int i = 1; i <= n; ++i)
            out.push_back({a.x + (b.x - a.x) * i / n, a.y + (b.y - a.y) * i / n});
        return out;
    }
    // Only moves the pointer, with no button down. This is what sets the hovered segment that
    // selectedPathElementIndex() reports and a later press splits.
    void hover(cg::Point canvasPoint, std::uint64_t modifiers = 0) {
        canvas->mouseMoved(Event::mouse(EventType::MouseMoved, at(canvasPoint.x, canvasPoint.y), modifiers));
    }
};

TEST_P(PMPathViewVertex, DraggingAVertexMovesItAndOneUndoPutsThePathBack) {
    auto box = vertexBox();
    const cg::BezierPath before = box->bezierPath();
    // The corner leaves the lines x 10 and y 10, which it shares with two other corners, and stops
    // 6 and 7 units off. At zoom 0.5 that is 3 and 3.5 screen points, so the exact result also
    // shows that a line being left does not pull the corner back.
    press(at(10, 10), stepsTo({10, 10}, {4, 3}));
    EXPECT_TRUE(hasPoint(box->bezierPath(), {4, 3}, 1e-4)) << "the corner follows the pointer";
    // Without this check a drag that added a point at (4, 3) and left the corner alone would pass
    // too.
    EXPECT_FALSE(hasPoint(box->bezierPath(), {10, 10}));
    EXPECT_EQ(box->selectedPartCodes().count(), 1u);
    ASSERT_TRUE(canvas->undoManager()->canUndo());
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_EQ(box->bezierPath(), before) << "undo restores the path exactly";
    canvas->undoManager()->redo();
    endEvent();
    EXPECT_TRUE(hasPoint(box->bezierPath(), {4, 3}, 1e-4));
}

TEST_P(PMPathViewVertex, AClickOnAVertexSelectsItAndRegistersNoUndo) {
    auto box = vertexBox();
    const cg::BezierPath before = box->bezierPath();
    int redraws = 0;
    // Installed after the set-up, so the count holds redraws caused by the press and not those of
    // the selection or the mode switch.
    canvas->setDisplayHandler([&redraws] { ++redraws; });
    press(at(50, 40));
    EXPECT_GT(redraws, 0) << "the chosen point is shown";
    EXPECT_EQ(box->bezierPath(), before);
    // vertexBox() emptied the history, so anything that can be undone here would come from the
    // press; choosing a point must not register a step.
    EXPECT_FALSE(canvas->undoManager()->canUndo());
    ASSERT_EQ(box->selectedPartCodes().count(), 1u);
    // The position is in canvas units: (50, 40) at each zoom, though the press went to (25, 20) at
    // 0.5 and (200, 160) at 4.
    EXPECT_EQ(canvas->controlPointPosition(), (cg::Point{50, 40}));
    // The vertex inspector shows the chosen point, as when the marquee chose it.
    ASSERT_EQ(canvas->vertexesSelected().size(), 1u);
    EXPECT_EQ(canvas->vertexesSelected().front().vertexIndexes.count(), 1u);
    EXPECT_TRUE(canvas->selectedBezierElement());
}

TEST_P(PMPathViewVertex, AVertexSnapsToAnotherWithinTenScreenPointsUnlessCommandIsHeld) {
    // Corners at x 10 and 210; the lower-left one dragged to six screen points left of 210.
    vertexBox({10, 10, 200, 150});
    // Dividing by the zoom keeps the gap at six screen points: x is 198 at zoom 0.5, 204 at 1 and
    // 208.5 at 4. A snapping distance kept in canvas units would miss the first, which is 12 units
    // away.
    const double x = 210 - 6 / zoom();
    // y 60 is 50 units from the nearest corner's y, 25 screen points at the smallest zoom, so no
    // corner is within reach vertically.
    press(at(10, 10), stepsTo({10, 10}, {x, 60}));
    EXPECT_NEAR(canvas->controlPointPosition().x, 210, 1e-4) << "snapped to x = 210";
    EXPECT_TRUE(canvas->verticalGuideLayer() == nullptr || canvas->verticalGuideLayer()->isHidden() ||
                !canvas->verticalGuideLayer()->superlayer())
        << "the guide goes at the release";

    // A fresh box puts the corner back at (10, 10), so the second drag differs from the first in
    // the Command key alone.
    vertexBox({10, 10, 200, 150});
    press(at(10, 10), stepsTo({10, 10}, {x, 60}), ui::kCommandKeyMask);
    EXPECT_NEAR(canvas->controlPointPosition().x, x, 1e-4) << "Command drags unsnapped";
}

// A path of curves whose handles lie on their points (as a traced or imported corner has them):
// a press on such a point moves the point; the handle comes out with Command, or from a point
// already selected.
TEST_P(PMPathViewVertex, APressOnAnUnselectedPointWhoseHandlesLieOnItMovesThePoint) {
    // Each curve has its first handle on its start and its second on its end, so the outline looks
    // straight but a press at (50, 10) hits the point and two handles at once.
    cg::BezierPath corners;
    corners.moveToPoint({10, 10});
    corners.curveToPoint({50, 10}, {10, 10}, {50, 10});
    corners.curveToPoint({50, 40}, {50, 10}, {50, 40});
    corners.closePath();
    struct Case {
        const char* name;
        std::uint64_t modifiers;
        bool selectFirst;
        bool pointMoves;
    };
    for (const Case& c : {Case{"plain press on an unselected point", 0, false, true},
                          Case{"Command pulls a handle", ui::kCommandKeyMask, false, false},
                          Case{"a press on the selected point pulls a handle", 0, true, false}}) {
        SCOPED_TRACE(c.name);
        auto layer = ZVPathGroup::pathWithBezierPath(corners, {0, 0, 400, 300});
        canvas->_setPathContainers({layer});
        canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
        canvas->setScale(zoom());
        canvas->setVertexMode(true);
        endEvent();
        // A press without a drag, which only selects the point; the press that follows then finds
        // it already selected.
        if (c.selectFirst)
            press(at(50, 10));
        ASSERT_TRUE(hasPoint(layer->bezierPath(), {50, 10}));
        // (90, 80) is 40 units from the nearest corner coordinate on either axis, 20 screen points
        // at zoom 0.5, so snapping to a corner cannot shift the result.
        press(at(50, 10), stepsTo({50, 10}, {90, 80}), c.modifiers);
        EXPECT_EQ(hasPoint(layer->bezierPath(), {90, 80}, 1e-3), c.pointMoves);
        // When a handle is pulled the point must still be at (50, 10), and the handle's new place
        // stays unseen by hasPoint(). Together the two checks tell a moved point from a pulled
        // handle.
        EXPECT_EQ(hasPoint(layer->bezierPath(), {50, 10}, 1e-3), !c.pointMoves);
    }
}

TEST_P(PMPathViewVertex, APressOnNothingFallsThroughToTheMarquee) {
    auto box = vertexBox();
    const cg::BezierPath before = box->bezierPath();
    // Calls the vertex handler directly for its return value: false means the press was not taken,
    // which leaves it to the caller to start a marquee.
    EXPECT_FALSE(canvas->checkAndHandleVertexControlPointWithEvent(Event::mouse(EventType::LeftMouseDown, at(200, 200))));
    EXPECT_EQ(box->bezierPath(), before);
}

struct InsertionCase {
    const char* name;
    std::uint64_t modifiers;
    bool curves;     // the split segment became two curves
    double insertedX; // where the new point lies on the bottom edge
};

TEST_P(PMPathViewVertex, AClickOnTheHoveredSegmentInsertsAPointOfTheKindTheKeysAsk) {
    // The bottom edge runs from x 10 to 50. The press is at 20, and Command puts the point at the
    // middle, (10 + 50) / 2 = 30, wherever on the edge the press fell.
    const InsertionCase cases[] = {
        {"plain click: smooth point", 0, true, 20},
        {"Option: corner", ui::kAlternateKeyMask, false, 20},
        {"Command: at the middle", ui::kCommandKeyMask, true, 30},
    };
    for (const InsertionCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = vertexBox();
        const cg::BezierPath before = box->bezierPath();
        // The hover must come before the press, because the point goes into the hovered segment;
        // it carries the same keys as the press.
        hover({20, 10}, c.modifiers);
        ASSERT_NE(canvas->selectedPathElementIndex(), PMPathView::kNoIndex);
        // At zoom 0.5 this is only 5 window points from the corner at (10, 10), and it must still
        // split the segment instead of picking that corner.
        press(at(20, 10), {}, c.modifiers);
        const cg::BezierPath after = box->bezierPath();
        EXPECT_EQ(after.elementCount(), before.elementCount() + 1);
        EXPECT_TRUE(hasPoint(after, {c.insertedX, 10}));
        int curves = 0;
        for (int i = 0; i < after.elementCount(); ++i)
            curves += after.elementAtIndex(i) == cg::BezierPathElement::CurveTo;
        // The rectangle has no curves of its own, so any curve found comes from the split.
        EXPECT_EQ(curves > 0, c.curves);
        canvas->undoManager()->undo();
        endEvent();
        EXPECT_EQ(box->bezierPath(), before) << "one undo takes the insertion back";
    }
}

TEST_P(PMPathViewVertex, ArrowKeysNudgeTheSelectedPointsWithUndo) {
    auto box = vertexBox();
    press(at(50, 40));
    const cg::BezierPath before = box->bezierPath();
    // A plain arrow moves by 1 and with Shift by 10, in canvas units at any zoom: (50, 40) goes to
    // (51, 40), then to (51, 50). Each key ends its own event and makes its own undo step, as the
    // two undos below show.
    canvas->keyDown(Event::keyDown(ui::key::Right));
    endEvent();
    canvas->keyDown(Event::keyDown(ui::key::Up, ui::kShiftKeyMask));
    endEvent();
    EXPECT_TRUE(hasPoint(box->bezierPath(), {51, 50}));
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_TRUE(hasPoint(box->bezierPath(), {51, 40}));
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_EQ(box->bezierPath(), before);
}

INSTANTIATE_TEST_SUITE_P(Zooms, PMPathViewVertex, ::testing::Values(0.5, 1.0, 4.0));

// These tests set no zoom and use canvas points directly as window locations.
class PMPathViewVertexOps : public ScriptedCanvasTest {};

TEST_F(PMPathViewVertexOps, DeletingTheHoveredSegmentOpensThePathThere) {
    auto box = rectLayer(QStringLiteral("box"), {10, 10, 40, 30});
    canvas->_setPathContainers({box});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    canvas->setVertexMode(true);
    endEvent();
    const cg::BezierPath before = box->bezierPath();
    canvas->deleteSubpath();
    EXPECT_EQ(box->bezierPath(), before) << "nothing without a hovered segment";
    // (50, 25) is on the right edge, halfway between its corners at y 10 and 40.
    canvas->mouseMoved(Event::mouse(EventType::MouseMoved, {50, 25}));
    ASSERT_NE(canvas->selectedPathElementIndex(), PMPathView::kNoIndex);
    canvas->deleteSubpath();
    endEvent();
    const cg::BezierPath opened = box->bezierPath();
    // Cutting an edge inside the outline starts a second subpath after the gap. A ClosePath kept
    // at the end would close that second subpath onto its own start, so the old closing side has
    // to become a plain line.
    int moves = 0, closes = 0;
    for (int i = 0; i < opened.elementCount(); ++i) {
        moves += opened.elementAtIndex(i) == cg::BezierPathElement::MoveTo;
        closes += opened.elementAtIndex(i) == cg::BezierPathElement::ClosePath;
    }
    EXPECT_EQ(moves, 2) << "the right edge is gone";
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(box->shapeType(), PMShapeTypePath);
    // The elements are renumbered by the cut, so a kept index would name a different segment and a
    // second delete would hit it.
    EXPECT_EQ(canvas->selectedPathElementIndex(), PMPathView::kNoIndex);
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_EQ(box->bezierPath(), before);
}

TEST_F(PMPathViewVertexOps, DisplacementsByDictionariesAreUndoneByTheirOpposite) {
    auto box = rectLayer(QStringLiteral("box"), {10, 10, 40, 30});
    canvas->_setPathContainers({box});
    endEvent();
    const cg::BezierPath before = box->bezierPath();
    // Vertices are looked up by position, with no selection and no vertex mode; where no vertex
    // lies the result is empty, not an empty list.
    const auto dicts = canvas->vertexesDictsOfPoint({10, 10}, box);
    ASSERT_TRUE(dicts.has_value());
    ASSERT_EQ(dicts->size(), 1u);
    EXPECT_FALSE(canvas->vertexesDictsOfPoint({200, 200}, box).has_value());
    canvas->addDisplacementToVertexesInDictionary({5, 5}, *dicts, true);
    endEvent();
    EXPECT_TRUE(hasPoint(box->bezierPath(), {15, 15}));
    canvas->undoManager()->undo();
    endEvent();
    // Compares end points only, so handles and element kinds are not covered here.
    EXPECT_EQ(pointsOf(box->bezierPath()), pointsOf(before));
}

TEST_F(PMPathViewVertexOps, TheInspectorsPointMovesTheOneSelectedPoint) {
    auto box = rectLayer(QStringLiteral("box"), {10, 10, 40, 30});
    canvas->_setPathContainers({box});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    endEvent();
    // (0, 0) is also what comes back with nothing selected, so the value alone does not tell that
    // from a point at the origin.
    EXPECT_EQ(canvas->controlPointPosition(), (cg::Point{0, 0})) << "no point selected";
    box->setSelectedPartCodes(ns::IndexSet(4));
    // Read back rather than assumed, so the test does not depend on which corner part code 4
    // names.
    const cg::Point first = canvas->controlPointPosition();
    canvas->setControlPointPosX(first.x + 7);
    endEvent();
    EXPECT_NEAR(canvas->controlPointPosition().x, first.x + 7, 1e-4);
    EXPECT_NEAR(canvas->controlPointPosition().y, first.y, 1e-4);
    canvas->setControlPointPosition({std::nan(""), 3});
    // A stored NaN would fail this check, since NaN is not near any number.
    EXPECT_NEAR(canvas->controlPointPosition().x, first.x + 7, 1e-4) << "no non-finite coordinate";
}

} // namespace

namespace {

using PMPathViewVertexDelete = canvastest::ScriptedCanvasTest;

TEST_F(PMPathViewVertexDelete, DeleteInVertexModeRemovesTheSelectedPointsWithUndo) {
    auto box = canvastest::rectLayer(QStringLiteral("box"), {10, 10, 40, 30});
    canvas->_setPathContainers({box});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    canvas->setVertexMode(true);
    endEvent();
    // Selects the corner and leaves the path as it was, so the copy taken next is what undo has to
    // bring back.
    press({50, 40});
    const cg::BezierPath before = box->bezierPath();
    canvas->delete_();
    endEvent();
    EXPECT_EQ(canvas->roots().size(), 1u) << "the layer stays";
    EXPECT_FALSE(hasPoint(box->bezierPath(), {50, 40}));
    EXPECT_TRUE(hasPoint(box->bezierPath(), {10, 10}));
    // Part codes left over from the removed point would refer to elements that have moved up or
    // gone.
    EXPECT_TRUE(box->selectedPartCodes().isEmpty());
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_EQ(box->bezierPath(), before);
}

} // namespace
