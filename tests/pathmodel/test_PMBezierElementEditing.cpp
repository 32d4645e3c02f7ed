// Element editing: corner ↔ curve with undo that restores the user's handles, partner-handle
// rules, closed subpaths, inspector edits and point-attribute save and restore.
#include "PathModelFakes.h"

#include "pathmodel/PMBezierElement.h"
#include "pathmodel/PMPathGroup.h"

#include <cmath>

namespace {

// Edits elements inside small path groups and checks what happens to the neighbours. The handles
// around a vertex are spread over two elements, its own second control point and the next
// element's first, so turning a corner into a curve or dragging one handle can change both. Tests
// that attach the group to the fake canvas also check update reports and undo steps, with endEvent
// separating one step from the next. The last tests save points relative to a frame and restore
// them after the frame or the points have changed.
class PMBezierElementEditingTest : public PathModelTest {};

// Compares each coordinate on its own. The default tolerance of 0.001 suits expected values
// written with three decimals, such as 64.645.
void expectEditingNear(cg::Point a, cg::Point b, double eps = 1e-3) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST_F(PMBezierElementEditingTest, CornerToCurveTurnsTheHandles) {
    const struct {
        cg::Point next;
        cg::Point incoming, outgoing;
    } cases[] = {
        {{100, 100}, {64.645, -35.355}, {135.355, 35.355}}, // a = -90, turn 45
        {{100, -100}, {64.645, 35.355}, {135.355, -35.355}}, // a = -270, turn -45
    };
    for (const auto& c : cases) {
        auto g = attach(groupWithPath(polyline({{0, 0}, {100, 0}, c.next})));
        // A non-zero shape type is set first so that the later check can show the conversion
        // resetting it to 0.
        g->setShapeType(1);
        auto vertex = g->pathContainers()[1];
        vertex->setPointBehaviour(1);
        EXPECT_EQ(vertex->element(), PMBezierElementCurve);
        // The following line must become a curve too, because the vertex's outgoing handle is
        // stored there.
        EXPECT_EQ(g->pathContainers()[2]->element(), PMBezierElementCurve);
        expectEditingNear(vertex->presentSubcontrolPointAtIndex(0), c.incoming);
        expectEditingNear(vertex->presentSubcontrolPointAtIndex(1), c.outgoing);
        EXPECT_EQ(g->shapeType(), 0);
        EXPECT_EQ(canvas->reports.back(), PMPathUpdateTypeVertexEdit);
        EXPECT_TRUE(g->needUpdateBezierPath());
    }
}

TEST_F(PMBezierElementEditingTest, StraightVertexGetsHandleHalfwayToPrevious) {
    auto g = groupWithPath(polyline({{0, 0}, {100, 0}, {200, 0}}));
    auto vertex = g->pathContainers()[1];
    vertex->setPointBehaviour(1);
    // With no bend there is nothing to turn: the handles stay on the line, 50 to either side of
    // (100, 0).
    expectEditingNear(vertex->presentSubcontrolPointAtIndex(0), {50, 0});
    expectEditingNear(vertex->presentSubcontrolPointAtIndex(1), {150, 0});
}

TEST_F(PMBezierElementEditingTest, CurveToCornerAndUnchangedValue) {
    auto g = attach(groupWithPath(polyline({{0, 0}, {100, 0}, {100, 100}})));
    auto vertex = g->pathContainers()[1];
    vertex->setPointBehaviour(1);
    endEvent();
    vertex->setPointBehaviour(0);
    EXPECT_EQ(vertex->element(), PMBezierElementLine);
    EXPECT_EQ(g->pathContainers()[2]->element(), PMBezierElementLine);
    endEvent();
    // The count is taken after the conversion step has been closed. Setting behaviour 0 again must
    // not add a step that would undo nothing.
    const std::size_t steps = undo->undoCount();
    vertex->setPointBehaviour(0);
    endEvent();
    EXPECT_EQ(undo->undoCount(), steps);
}

// Undo of a corner → curve → corner sequence puts back exactly the handles the user dragged,
// not handles the conversion makes again.
TEST_F(PMBezierElementEditingTest, UndoRestoresTheUsersHandles) {
    auto g = attach(groupWithPath(polyline({{0, 0}, {100, 0}, {100, 100}})));
    auto vertex = g->pathContainers()[1];
    auto after = g->pathContainers()[2];
    vertex->setPointBehaviour(1);
    endEvent();
    // Handle 0 is dragged off the place the conversion gave it. Both handles are then read back,
    // because the partner may have moved as well, and these are the positions undo has to bring
    // back.
    vertex->addDisplacementToPresentSubcontrolPoint({-10, -20}, 0);
    const cg::Point handle0 = vertex->presentSubcontrolPointAtIndex(0);
    const cg::Point handle1 = vertex->presentSubcontrolPointAtIndex(1);
    endEvent();
    vertex->setPointBehaviour(0);
    endEvent();
    canvas->reports.clear();
    undo->undo();
    EXPECT_EQ(vertex->pointBehaviour(), 1);
    EXPECT_EQ(vertex->element(), PMBezierElementCurve);
    EXPECT_EQ(after->element(), PMBezierElementCurve);
    EXPECT_EQ(vertex->presentSubcontrolPointAtIndex(0), handle0);
    EXPECT_EQ(vertex->presentSubcontrolPointAtIndex(1), handle1);
    // One undo changes two elements but must reach the canvas as a single vertex edit.
    EXPECT_EQ(canvas->reports, (std::vector<std::int32_t>{PMPathUpdateTypeVertexEdit}));
    undo->redo();
    EXPECT_EQ(vertex->element(), PMBezierElementLine);
    EXPECT_EQ(vertex->pointBehaviour(), 0);
    // The second round after redo shows that the saved handles survive and are not used up by the
    // first undo.
    undo->undo();
    EXPECT_EQ(vertex->presentSubcontrolPointAtIndex(0), handle0);
    // Two undos lead from the final corner back to the first one, so the handle drag in between
    // does not count as a step of its own.
    undo->undo(); // back to the corner
    EXPECT_EQ(vertex->element(), PMBezierElementLine);
    EXPECT_EQ(vertex->mainControlPoint(), (cg::Point{100, 0}));
}

TEST_F(PMBezierElementEditingTest, FirstMoveOfAnOpenPathBecomesACurve) {
    auto g = groupWithPath(polyline({{0, 0}, {100, 0}}));
    auto move = g->pathContainers()[0];
    move->setPointBehaviour(1);
    // A move has just one point and no room for handles, so the element itself changes kind. Its
    // old point becomes controlPoint3, the main point of a curve.
    EXPECT_EQ(move->element(), PMBezierElementCurve);
    EXPECT_EQ(move->controlPoint3(), (cg::Point{0, 0}));
}

TEST_F(PMBezierElementEditingTest, HandleDragByBehaviour) {
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({100, 0}, {30, 30}, {80, 30}); // vertex (100, 0), handle 0 at (80, 30)
    p.curveToPoint({200, 0}, {140, -60}, {170, 30}); // handle 1 at (140, -60)
    const struct {
        PMPointBehaviour behaviour;
        bool mirror;
        cg::Point partner;
    } cases[] = {
        {1, true, {110, -30}},
        {-1, true, {110, -30}},
        {1, false, {140, -60}},
        {2, true, {140, -60}},
        {7, true, {140, -60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        auto g = groupWithPath(p);
        auto vertex = g->pathContainers()[1];
        vertex->setPointBehaviour(c.behaviour);
        vertex->addDisplacementToPresentSubcontrolPoint({10, 0}, 0, c.mirror);
        EXPECT_EQ(vertex->controlPoint2(), (cg::Point{90, 30}));
        expectEditingNear(g->pathContainers()[2]->controlPoint1(), c.partner);
    }
    // Collinear: the partner keeps its length on the line through the vertex.
    auto g = groupWithPath(p);
    auto vertex = g->pathContainers()[1];
    vertex->setPointBehaviour(3);
    // The handle goes to (70, 30), which is (-30, 30) from the vertex. The partner turns to the
    // opposite direction but keeps its length of about 72.11, so it ends near (150.99, -50.99).
    vertex->addDisplacementToPresentSubcontrolPoint({-10, 0}, 0);
    const cg::Point h = vertex->controlPoint2();
    const cg::Point q = g->pathContainers()[2]->controlPoint1();
    EXPECT_NEAR(std::hypot(q.x - 100, q.y), std::hypot(40, 60), 1e-9);
    // This is the cross product of the two handle vectors, which is zero when both lie on one line
    // through the vertex.
    EXPECT_NEAR((h.x - 100) * (q.y) - (h.y) * (q.x - 100), 0, 1e-6); // opposite directions on one line
}

TEST_F(PMBezierElementEditingTest, CollinearLeavesAZeroLengthPartnerAlone) {
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({100, 0}, {30, 30}, {80, 30});
    p.curveToPoint({200, 0}, {100, 0}, {170, 30}); // the partner lies on the vertex
    auto g = groupWithPath(p);
    auto vertex = g->pathContainers()[1];
    vertex->setPointBehaviour(3);
    vertex->addDisplacementToPresentSubcontrolPoint({5, 5}, 0);
    // The partner has length 0, and keeping that length leaves it on the vertex although the other
    // handle moved to (85, 35).
    EXPECT_EQ(g->pathContainers()[2]->controlPoint1(), (cg::Point{100, 0}));
}

TEST_F(PMBezierElementEditingTest, MovingAHandleByIndex) {
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({100, 0}, {30, 30}, {80, 30});
    p.curveToPoint({200, 0}, {120, -30}, {170, 30});
    // handleMoveBehaviour non-zero: the previous element is left alone.
    {
        auto g = groupWithPath(p);
        auto e = g->pathContainers()[2];
        e->setHandleMoveBehaviour(1);
        // Here the outgoing handle is the one that moves, addressed by its index in its own
        // element. Its partner is controlPoint2 of the element before.
        e->addDisplacement({0, -10}, 0);
        EXPECT_EQ(e->controlPoint1(), (cg::Point{120, -40}));
        EXPECT_EQ(g->pathContainers()[1]->controlPoint2(), (cg::Point{80, 30}));
    }
    // Mirrored through the vertex with the angle behaviour.
    {
        auto g = groupWithPath(p);
        auto e = g->pathContainers()[2];
        e->setHandleAngleBehaviour(1);
        e->addDisplacement({0, -10}, 0);
        // The moved handle is (20, -40) from the vertex (100, 0), so the mirrored partner lies at
        // (-20, 40) from it, which is (80, 40).
        EXPECT_EQ(g->pathContainers()[1]->controlPoint2(), (cg::Point{80, 40}));
    }
    // Turned by the same angle, brought to the moved handle's length.
    {
        auto g = groupWithPath(p);
        auto e = g->pathContainers()[2];
        e->addDisplacement({0, -10}, 0);
        const cg::Point q = g->pathContainers()[1]->controlPoint2();
        // The partner starts about 36.06 long, from (-20, 30), and must end about 44.72 long, the
        // length of (20, -40).
        EXPECT_NEAR(std::hypot(q.x - 100, q.y), std::hypot(20, 40), 1e-9);
    }
}

TEST_F(PMBezierElementEditingTest, MovingTheStartOfAClosedSubpath) {
    // The path has no close element. Its end counts as joined to the start only if it lies near
    // enough: a gap of 0.5 is joined, a gap of 1.0 is not.
    for (const auto& [gap, follows] : std::vector<std::pair<double, bool>>{{0.5, true}, {1.0, false}}) {
        cg::BezierPath p;
        p.moveToPoint({0, 0});
        p.lineToPoint({100, 0});
        p.curveToPoint({gap, 0}, {100, 50}, {0, 50});
        auto g = groupWithPath(p);
        const auto& e = g->pathContainers();
        e[0]->addDisplacementToMainControlPoint({5, 5});
        EXPECT_EQ(e[0]->controlPoint1(), (cg::Point{5, 5}));
        // A joined end moves by the same displacement and is not snapped onto the start, so (0.5,
        // 0) becomes (5.5, 5) and the gap remains.
        EXPECT_EQ(e[2]->controlPoint3() == (cg::Point{gap + 5, 5}), follows) << gap;
    }
}

TEST_F(PMBezierElementEditingTest, TranslationDoesNotMakeAttributes) {
    auto e = PMBezierElement::elementWithBezierElement(PMBezierElementCurve,
                                                       std::array<cg::Point, 3>{{{0, 0}, {1, 1}, {2, 2}}}.data());
    e->addPositionDisplacement({10, 0});
    EXPECT_EQ(e->controlPoints(), (std::vector<cg::Point>{{10, 0}, {11, 1}, {12, 2}}));
    // existingAttribute only looks. Asking through attribute1 and its siblings would create the
    // attributes whose absence is being checked.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_FALSE(e->existingAttribute(i));
}

TEST_F(PMBezierElementEditingTest, InspectorEditsMoveTheVertexAndAnnounceLater) {
    auto g = attach(groupWithPath(polyline({{0, 0}, {100, 0}, {100, 100}})));
    auto vertex = g->pathContainers()[1];
    vertex->setSelectedControlPointIndex(0);
    EXPECT_EQ(vertex->selectedPointXPos(), 100.0);
    int announced = 0;
    auto o = vertex->observe(QStringLiteral("selectedPointXPos"), 0,
                             [&](const QString&, ns::Object*, const ns::Change&) { ++announced; });
    vertex->setSelectedPointXPos(120);
    EXPECT_EQ(vertex->mainControlPoint(), (cg::Point{120, 0}));
    EXPECT_EQ(canvas->reports.back(), PMPathUpdateTypeVertexEdit);
    // The setter may announce at once as well, so the count so far is taken as the base. The
    // delayed announcement must then add exactly one.
    const int direct = announced;
    loop.advance(0.31);
    EXPECT_EQ(announced, direct + 1);
    // The y edit goes through the iOS flip of a canvas 768 high.
    vertex->setSelectedPointYPosInvertIfIOS(700);
    // The inspector value 700 is stored as 768 - 700 = 68, and reading it back flips it again to
    // 700. The x value of 120 from the edit before must not change.
    EXPECT_EQ(vertex->mainControlPoint(), (cg::Point{120, 68}));
    EXPECT_EQ(vertex->selectedPointYPosInvertIfIOS(), 700.0);
}

TEST_F(PMBezierElementEditingTest, SaveAndRestoreAgainstFrames) {
    auto g = groupWithPath(polyline({{0, 0}, {100, 0}, {100, 50}}));
    const cg::Rect f{{0, 0}, {100, 50}};
    for (const auto& e : g->pathContainers()) {
        e->setFrame(f);
        e->saveCurrentPointAttributesWithFrame(f, true);
    }
    for (const auto& e : g->pathContainers())
        e->restoreControlPointFromPointAttributesForFrame({{10, 10}, {200, 100}});
    // The point (100, 50) was the far corner of the saved frame, so it lands on the far corner of
    // the new one: 10 + 200 and 10 + 100.
    EXPECT_EQ(g->pathContainers()[2]->mainControlPoint(), (cg::Point{210, 110}));
    // Free transform with the saved rectangle as quadrilateral gives back the points.
    for (const auto& e : g->pathContainers())
        e->restoreControlPointFromPointAttributesForFramePoints({0, 50}, {100, 50}, {0, 0}, {100, 0}, 36);
    // The restore before this had moved the points into the larger frame. Getting (100, 0) back
    // shows that the work starts from the saved attributes and not from the current points.
    EXPECT_EQ(g->pathContainers()[1]->mainControlPoint(), (cg::Point{100, 0}));
}

TEST_F(PMBezierElementEditingTest, RotationTurnsFromTheStoredPoint) {
    const cg::Point p[1] = {{10, 0}};
    auto e = PMBezierElement::elementWithBezierElement(PMBezierElementLine, p);
    e->attribute1()->setPoint({10, 0});
    e->rotateAtPoint({0, 0}, 90);
    expectEditingNear(e->controlPoint1(), {0, 10}, 1e-5);
    // The second quarter turn must go on from (0, 10) to (-10, 0). If the stored point stayed at
    // (10, 0), the result would be (0, 10) again.
    e->rotateAtPoint({0, 0}, 90);
    expectEditingNear(e->controlPoint1(), {-10, 0}, 1e-5);
}

TEST_F(PMBezierElementEditingTest, MirroringTurnsCornersIntoOpposites) {
    cg::BezierPath p;
    p.moveToPoint({1, 1});
    p.curveToPoint({99, 49}, {99, 1}, {1, 49});
    auto g = groupWithPath(p);
    auto curve = g->pathContainers()[1];
    const cg::Rect f{{0, 0}, {100, 50}};
    curve->setFrame(f);
    curve->saveCurrentPointAttributesWithFrame(f);
    const std::array<PMRectAttribute, 3> before{curve->attribute1()->rectAttribute(),
                                                curve->attribute2()->rectAttribute(),
                                                curve->attribute3()->rectAttribute()};
    EXPECT_EQ(before, (std::array<PMRectAttribute, 3>{12, 33, 36}));
    // Both axes flip inside the 100 by 50 frame. The end (99, 49) goes to (100 - 99, 50 - 49) =
    // (1, 1), while the handles at (99, 1) and (1, 49) change places, and so do their two codes.
    curve->setInverseX(true, true);
    EXPECT_EQ(curve->attribute1()->rectAttribute(), 33);
    EXPECT_EQ(curve->attribute2()->rectAttribute(), 12);
    EXPECT_EQ(curve->attribute3()->rectAttribute(), 9);
    // The attribute points moved; the control points wait for the owner's restore.
    EXPECT_EQ(curve->controlPoint3(), (cg::Point{99, 49}));
    curve->restoreControlPointFromPointAttributesForFrame(f);
    EXPECT_EQ(curve->controlPoint3(), (cg::Point{1, 1}));
}

TEST_F(PMBezierElementEditingTest, HandleOffsetsRestore) {
    const cg::Point p[3] = {{0, 10}, {20, 10}, {30, 0}};
    auto e = PMBezierElement::elementWithBezierElement(PMBezierElementCurve, p);
    // The save must come before the handles are overwritten. Both are then set to the same point,
    // so their different old positions can only come back from what was saved.
    e->saveCurveElementPoints();
    e->setControlPoint1({0, 0});
    e->setControlPoint2({0, 0});
    e->restoreCurveElementPoints();
    EXPECT_EQ(e->controlPoint1(), (cg::Point{0, 10}));
    EXPECT_EQ(e->controlPoint2(), (cg::Point{20, 10}));
}

} // namespace
