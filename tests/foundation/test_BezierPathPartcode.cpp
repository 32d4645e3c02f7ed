/*
 * Checks the integer codes that name single points of a path, and the hit testing and editing
 * built on them. A code is (element index + 1) * 4 plus the point's index within the element, so
 * values below 4 name no point and 0 is free to serve as an answer of its own. A typical edit
 * finds a code by a hit test, then moves, deletes or inserts a point. Moves change the given path
 * in place, while deletion and insertion answer a new one.
 */
#include "foundation/BezierPathPartcode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace BezierPathPartcode;

namespace {

// move (0,0), line (100,0), curve to (200,0) with (130,50), (170,50), curve to (300,0) with
// (230,-50), (270,-50).
cg::BezierPath sample()
{
    // The codes here are 4 for the move, 8 for the line's end, 12, 13 and 14 for the first curve
    // and 16, 17 and 18 for the second. In each curve the last code is the on-path end and the
    // other two are control points.
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.lineToPoint({100, 0});
    p.curveToPoint({200, 0}, {130, 50}, {170, 50});
    p.curveToPoint({300, 0}, {230, -50}, {270, -50});
    return p;
}

void expectNear(cg::Point a, cg::Point b, double tolerance = 1e-6)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(BezierPathPartcode, Arithmetic)
{
    // A move or line has a single point, so the point index of 2 is ignored: (0 + 1) * 4 = 4. For
    // a curve it counts: (2 + 1) * 4 + 2 = 14.
    EXPECT_EQ(partcodeForElement(cg::BezierPathElement::MoveTo, 0, 2), 4);
    EXPECT_EQ(partcodeForElement(cg::BezierPathElement::LineTo, 1, 2), 8);
    EXPECT_EQ(partcodeForElement(cg::BezierPathElement::CurveTo, 2, 0), 12);
    EXPECT_EQ(partcodeForElement(cg::BezierPathElement::CurveTo, 2, 2), 14);
    EXPECT_EQ(ZVPartcodeForElementPoint(2, 1), 13);
    EXPECT_EQ(ZVPartcodeForElement(3), 16);
    EXPECT_EQ(elementIndexForPartcode(14), 2);
    EXPECT_EQ(arrayIndexForPartcode(14), 2);
    const cg::BezierPath p = sample();
    EXPECT_EQ(partcodeForLastPoint(p), 18);
    EXPECT_EQ(elementTypeForPartcode(p, 13), 2);
    // Code 3 lies below the first element, and 20 would be element 4 of a path that ends at
    // element 3. Both give -1.
    EXPECT_EQ(elementTypeForPartcode(p, 3), -1);
    EXPECT_EQ(elementTypeForPartcode(p, 20), -1);
    EXPECT_TRUE(isOnPathPartcode(p, 8));
    EXPECT_TRUE(isOnPathPartcode(p, 14));
    EXPECT_FALSE(isOnPathPartcode(p, 13));
    EXPECT_FALSE(isOnPathPartcode(p, 2));
    EXPECT_EQ(controlPointForPartcode(p, 13), (cg::Point{170, 50}));
    // A code outside the path gives the zero point, which looks the same as a real point at the
    // origin, so the code has to be checked beforehand if that matters.
    EXPECT_EQ(controlPointForPartcode(p, 99), (cg::Point{0, 0}));
}

TEST(BezierPathPartcode, SingleMoveHasNoHittablePoint)
{
    // Two different answers mean no hit: kPartcodeNotFound when no point was close enough, and 0
    // when the location was ruled out by the path's bounds. Callers must test for both.
    cg::BezierPath p;
    p.moveToPoint({10, 10});
    EXPECT_EQ(partcodeHitByPoint(p, {10, 10}, 4), kPartcodeNotFound);
    EXPECT_EQ(partcodeHitByPoint(p, {50, 50}, 4), 0);
}

TEST(BezierPathPartcode, HitTestTable)
{
    const cg::BezierPath p = sample();
    const struct { const char* name; cg::Point point; bool priority; PMPartcode answer; } cases[] = {
        {"move", {0.5, 0.5}, false, 4},
        {"line end", {100, 0}, false, 8},
        {"first control", {130, 50}, false, 12},
        {"second control", {170, 50}, false, 13},
        {"middle curve end", {200, 0}, false, 14},
        {"last curve end", {300, 0}, false, 18},
        {"nothing near", {150, 0}, false, kPartcodeNotFound},
        {"outside bounds", {1000, 0}, false, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(partcodeHitByPoint(p, c.point, 4, 0, c.priority), c.answer) << c.name;
    // The maximum edges of the tolerance square are outside it.
    EXPECT_EQ(partcodeHitByPoint(p, {102, 0}, 4), kPartcodeNotFound);
    // The tolerance is the full side of a square centred on the path's point. Around (100, 0) it
    // covers x from 98 up to but not including 102.
    EXPECT_EQ(partcodeHitByPoint(p, {98, 0}, 4), 8);
}

TEST(BezierPathPartcode, ControlPointOverOnPathPoint)
{
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.lineToPoint({100, 0});
    p.curveToPoint({200, 0}, {100, 0}, {170, 50});
    // Code 8, the line's end, and code 12, the curve's first control point, share this location.
    // The control point wins unless on-path points are given priority, although its code is the
    // higher one.
    EXPECT_EQ(partcodeHitByPoint(p, {100, 0}, 4, 0, false), 12);
    EXPECT_EQ(partcodeHitByPoint(p, {100, 0}, 4, 0, true), 8);
}

TEST(BezierPathPartcode, RectangleSelectsOnlyOnPathPoints)
{
    const cg::BezierPath p = sample();
    const ns::IndexSet codes = partcodesInRect(p, {{-10, -100}, {400, 200}});
    // The control points 12, 13, 16 and 17 lie inside this rectangle too and are left out, so a
    // selection by rectangle picks up vertices but not their handles.
    EXPECT_EQ(codes, (ns::IndexSet{4, 8, 14, 18}));
    EXPECT_EQ(partcodesInRect(p, {{90, -10}, {120, 100}}), (ns::IndexSet{8, 14}));
    EXPECT_TRUE(partcodeContainedByRect(p, {{-10, -100}, {400, 200}}, 0, 3, false).isEmpty());
}

TEST(BezierPathPartcode, ElementHitAndNearestPoint)
{
    const cg::BezierPath p = sample();
    // A start value outside 0 to 1 shows that the hit really writes the parameter.
    double t = -1;
    cg::Point nearest;
    EXPECT_EQ(elementHitByPoint(p, {50, 2}, 3, &t, &nearest), 1);
    EXPECT_NEAR(t, 0.5, 1e-12);
    EXPECT_EQ(nearest, (cg::Point{50, 0}));
    EXPECT_EQ(elementHitByPoint(p, {50, 40}, 3), -1);
    // With no element in reach the query point comes back unchanged, not the closest point of the
    // path.
    EXPECT_EQ(nearestPointToPoint(p, {50, 40}, 3), (cg::Point{50, 40}));
}

TEST(BezierPathPartcode, ConstrainedDragSnapsToTheConstraintAngle)
{
    // The step is 15 degrees. 100 / 15 is about 6.7, which rounds to 7 steps or 105 degrees, while
    // 7 is less than half a step and falls to 0.
    const struct { double degrees; double snapped; } cases[] = {{14, 15}, {-14, -15}, {7, 0}, {-7, 0}, {100, 105},
        {0.5 * 0.261799387799 * 180 / M_PI, 0} /* exactly half a step snaps towards zero */};
    for (const auto& c : cases) {
        cg::BezierPath p = sample();
        const double a = c.degrees * M_PI / 180;
        // Code 8 is measured from the path's start at (0, 0), so the angle and length of the moved
        // point can be read straight from its coordinates. Snapping turns the point about that
        // start and keeps its distance of 50.
        moveControlPointPartcode(p, 8, {50 * std::cos(a), 50 * std::sin(a)}, false, false, true);
        const cg::Point moved = controlPointForPartcode(p, 8);
        EXPECT_NEAR(std::atan2(moved.y, moved.x) * 180 / M_PI, c.snapped, 1e-6) << c.degrees;
        EXPECT_NEAR(std::hypot(moved.x, moved.y), 50, 1e-9) << c.degrees;
    }
}

TEST(BezierPathPartcode, DraggingACurveEndCarriesItsHandles)
{
    cg::BezierPath p = sample();
    // The middle curve's end also moves the next curve's first control point.
    moveControlPointPartcode(p, 14, {210, 10}, true, true, false);
    EXPECT_EQ(controlPointForPartcode(p, 13), (cg::Point{180, 60}));
    EXPECT_EQ(controlPointForPartcode(p, 16), (cg::Point{240, -40}));
    // The last curve's end has no following curve: only its own second control point moves.
    moveControlPointPartcode(p, 18, {310, 0}, true, true, false);
    EXPECT_EQ(controlPointForPartcode(p, 17), (cg::Point{280, -50}));
    EXPECT_EQ(controlPointForPartcode(p, 16), (cg::Point{240, -40}));
}

TEST(BezierPathPartcode, ColinearHandles)
{
    cg::BezierPath coradial = sample();
    // With both flags set the opposite handle is a full mirror image. Only the first set keeps it
    // on the line through the vertex but at its old distance, and with the first one clear it
    // stays where it was, whatever the second says.
    moveControlPointPartcode(coradial, 16, {240, -20}, true, true, false);
    // The previous curve's second control point mirrors through the shared vertex (200, 0).
    expectNear(controlPointForPartcode(coradial, 13), {160, 20});
    EXPECT_EQ(controlPointForPartcode(coradial, 16), (cg::Point{240, -20}));

    cg::BezierPath keepsDistance = sample();
    moveControlPointPartcode(keepsDistance, 16, {240, -20}, true, false, false);
    const cg::Point opposite = controlPointForPartcode(keepsDistance, 13);
    // The old handle (170, 50) is offset from the vertex by (-30, 50). That length of about 58.3
    // is kept, while the direction becomes (-40, 20), opposite the dragged handle.
    EXPECT_NEAR(std::hypot(opposite.x - 200, opposite.y), std::hypot(30, 50), 1e-4);
    EXPECT_NEAR(std::atan2(opposite.y, opposite.x - 200), std::atan2(20, -40), 1e-6);

    cg::BezierPath free = sample();
    moveControlPointPartcode(free, 16, {240, -20}, false, true, false);
    EXPECT_EQ(controlPointForPartcode(free, 13), (cg::Point{170, 50}));
}

TEST(BezierPathPartcode, MovingTheStartOfAnOutlineClosedByCoincidentPoints)
{
    cg::BezierPath open;
    open.moveToPoint({0, 0});
    open.lineToPoint({10, 0});
    open.lineToPoint({0, 0});
    // The last point coincides with the start, so it has to follow; otherwise the outline would
    // open at that corner.
    moveControlPointPartcode(open, 4, {1, 1}, true, true, false);
    EXPECT_EQ(controlPointForPartcode(open, 12), (cg::Point{1, 1}));

    cg::BezierPath closed;
    closed.moveToPoint({0, 0});
    closed.lineToPoint({10, 0});
    closed.lineToPoint({10, 10});
    closed.closePath();
    // Here the ClosePath leads back to wherever the move is, so the last point, a corner of its
    // own at (10, 10), must stay.
    moveControlPointPartcode(closed, 4, {1, 1}, true, true, false);
    EXPECT_EQ(controlPointForPartcode(closed, 4), (cg::Point{1, 1}));
    EXPECT_EQ(controlPointForPartcode(closed, 12), (cg::Point{10, 10}));
}

TEST(BezierPathPartcode, OpenSubpathFollowedByAClosedOneKeepsItsLastPoint)
{
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.lineToPoint({10, 0});
    p.lineToPoint({10, 10});
    p.moveToPoint({50, 50});
    p.lineToPoint({60, 50});
    p.closePath();
    // The close belongs to the second subpath and must not make the first one count as closed.
    moveControlPointPartcode(p, 4, {1, 1}, true, true, false);
    EXPECT_EQ(controlPointForPartcode(p, 12), (cg::Point{10, 10}));
}

TEST(BezierPathPartcode, ReferencePoints)
{
    const cg::BezierPath p = sample();
    // The start has no point before it and is measured from the next one. A handle is measured
    // from the vertex it belongs to, 13 from the curve's end and 12 from its start, and a curve's
    // end from the previous on-path point.
    EXPECT_EQ(referencePointForConstrainedPartcode(p, 4), (cg::Point{100, 0}));
    EXPECT_EQ(referencePointForConstrainedPartcode(p, 13), (cg::Point{200, 0}));
    EXPECT_EQ(referencePointForConstrainedPartcode(p, 12), (cg::Point{100, 0}));
    EXPECT_EQ(referencePointForConstrainedPartcode(p, 14), (cg::Point{100, 0}));
}

TEST(BezierPathPartcode, InsertTable)
{
    cg::BezierPath line;
    line.moveToPoint({0, 0});
    line.lineToPoint({8, 0});
    // The last argument picks the kind of the new element: 2 makes curves, 1 a line, and 0 keeps
    // the kind that was hit. Splitting the line at 4 as curves puts handles a quarter of each half
    // from its ends, at 1, 3, 5 and 7.
    const auto curves = insertControlPointAtPoint(line, {4, 0}, 2, 2);
    ASSERT_TRUE(curves.has_value());
    cg::BezierPath expected;
    expected.moveToPoint({0, 0});
    expected.curveToPoint({4, 0}, {1, 0}, {3, 0});
    expected.curveToPoint({8, 0}, {5, 0}, {7, 0});
    EXPECT_TRUE(curves->isEqual(expected));

    const auto lines = insertControlPointAtPoint(line, {4, 0}, 2, 0);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(lines->elementCount(), 3);
    EXPECT_EQ(lines->kinds()[1], cg::BezierPathElement::LineTo);

    EXPECT_FALSE(insertControlPointAtPoint(line, {4, 50}, 2, 0).has_value());

    cg::BezierPath arch;
    arch.moveToPoint({0, 0});
    arch.curveToPoint({100, 0}, {0, 100}, {100, 100});
    // At parameter 0.5 the arch passes through (50, 75). The new on-path point is points()[3],
    // after the start and two control points.
    const auto split = insertControlPointAtPoint(arch, {50, 75}, 2, 0);
    ASSERT_TRUE(split.has_value());
    ASSERT_EQ(split->elementCount(), 3);
    expectNear(split->points()[3], {50, 75}, 1e-3);
    const auto straightFirst = insertControlPointAtPoint(arch, {50, 75}, 2, 1);
    ASSERT_TRUE(straightFirst.has_value());
    EXPECT_EQ(straightFirst->kinds()[1], cg::BezierPathElement::LineTo);
    EXPECT_EQ(straightFirst->kinds()[2], cg::BezierPathElement::CurveTo);
}

TEST(BezierPathPartcode, InsertOnAClosingSegment)
{
    cg::BezierPath tri;
    tri.moveToPoint({0, 0});
    tri.lineToPoint({10, 0});
    tri.lineToPoint({10, 10});
    tri.closePath();
    // The point (5, 5) lies on the edge drawn by the close alone, from (10, 10) back to (0, 0).
    // The insertion adds an element before the ClosePath, which stays last.
    const auto result = insertControlPointAtPoint(tri, {5, 5}, 1, 0);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->kinds().back(), cg::BezierPathElement::ClosePath);
    expectNear(result->points()[3], {5, 5});
}

TEST(BezierPathPartcode, Delete)
{
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({100, 0}, {10, 10}, {90, 10});
    p.curveToPoint({200, 0}, {110, -10}, {190, -10});
    // A path must begin with a move, so the first curve is dropped and its end becomes the new
    // start.
    const cg::BezierPath withoutFirst = deleteControlPointForPartcode(p, 4);
    ASSERT_EQ(withoutFirst.elementCount(), 2);
    EXPECT_EQ(withoutFirst.kinds()[0], cg::BezierPathElement::MoveTo);
    EXPECT_EQ(withoutFirst.points()[0], (cg::Point{100, 0}));
    // Deleting the middle point keeps the outer handles.
    const cg::BezierPath merged = deleteControlPointForPartcode(p, 10);
    cg::BezierPath expected;
    expected.moveToPoint({0, 0});
    expected.curveToPoint({200, 0}, {10, 10}, {190, -10});
    EXPECT_TRUE(merged.isEqual(expected));
    // Code 9 is a control point and 2 names no element; neither can be deleted, and the path comes
    // back equal.
    EXPECT_TRUE(deleteControlPointForPartcode(p, 9).isEqual(p));
    EXPECT_TRUE(deleteControlPointForPartcode(p, 2).isEqual(p));
}

TEST(BezierPathPartcode, PointArrays)
{
    // The first and last points coincide, which makes the direction of the search visible: from
    // the front it finds 0, from the back 2. The answers are array indices, not partcodes, so 0 is
    // a real hit here.
    const cg::Point pts[] = {{0, 0}, {10, 10}, {0, 0}};
    EXPECT_EQ(pointInNSPointArray({0.5, 0.5}, pts, 3, 2), 0);
    EXPECT_EQ(pointInNSPointArray({0.5, 0.5}, pts, 3, 2, true), 2);
    EXPECT_EQ(pointInNSPointArray({50, 50}, pts, 3, 2), kPartcodeNotFound);
    EXPECT_EQ(rectContainsNSPointArray({{5, 5}, {10, 10}}, pts, 3), ns::IndexSet{1});
    EXPECT_TRUE(rectContainsNSPointArray({{50, 50}, {1, 1}}, pts, 3).isEmpty());
    EXPECT_EQ(firstRectContainsNSPointArray({{-1, -1}, {20, 20}}, pts, 3), 0);
    EXPECT_EQ(firstRectContainsNSPointArray({{50, 50}, {1, 1}}, pts, 3), kPartcodeNotFound);
}

TEST(BezierPathPartcode, ColinearHelpers)
{
    // Without a distance the point is mirrored through the centre: 2 * 5 - 1 = 9 and 2 * 5 - 2 =
    // 8. With one, it lies on the far side at that distance.
    EXPECT_EQ(colinearPointForPoint({1, 2}, {5, 5}), (cg::Point{9, 8}));
    expectNear(colinearPointForPoint({10, 0}, {0, 0}, 3), {-3, 0}, 1e-6);
    cg::Point a;
    cg::Point b;
    colineariseVertex({-10, 1}, {0, 0}, {10, 1}, &a, &b);
    // Both handles end up on one line through the vertex, each at its own distance.
    EXPECT_NEAR(a.x * b.y - a.y * b.x, 0, 1e-9);
    // The cross product would also vanish for a handle collapsed onto the vertex; the length check
    // rules that out for the first one.
    EXPECT_NEAR(std::hypot(a.x, a.y), std::hypot(10, 1), 1e-9);
    colineariseVertex({-10, 1}, {0, 0}, {10, 1}, nullptr, nullptr);
}

TEST(BezierPathPartcode, ChangingAPointTypeLeavesThePathAsItWas)
{
    const cg::BezierPath p = sample();
    // The codes cover one below the first element, one for a handle of each curve (12 and 17), and
    // the not-found marker.
    for (PMPartcode code : {PMPartcode(0), ZVPartcodeForElement(2), ZVPartcodeForElementPoint(3, 1), kPartcodeNotFound})
        for (int type : {0, 1, 2})
            EXPECT_EQ(BezierPathPartcode::changePointTypeAtPartcode(p, code, type), p);
}

} // namespace
