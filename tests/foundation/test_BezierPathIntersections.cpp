/*
 * Checks how BezierPathIntersections finds meetings between two paths, within one path and along a
 * line, and how it derives winding numbers and orientation. Each meeting describes both paths
 * through a receiver half and an other half, holding the element, parameter, span and sides. The
 * tests read these fields to tell crossings, touches and shared stretches apart. Shapes come from
 * the shared square and circle helpers, which run counter-clockwise unless the square is asked to
 * turn the other way.
 */
#include <gtest/gtest.h>

#include "PathTestShapes.h"

#include <cmath>

#include "foundation/BezierPathIntersections.h"

using namespace BezierPathIntersections;
using cg::BezierPath;
using namespace pathtest;
using cg::Point;

TEST(BezierPathIntersections, SquaresOverlappingAtACorner) {
    const BezierPath a = square(0, 0, 10), b = square(5, 5, 10);
    const BezierPathIntersectionList list = allIntersectionsWithPath(a, b);
    ASSERT_EQ(list.size(), 2u);
    // Results follow the receiver's own order: (10, 5) lies on its right side, element 2, and (5,
    // 10) on its top, element 3.
    EXPECT_LT(list[0].receiverHalf.elementIndex, list[1].receiverHalf.elementIndex);
    const Point expected[2] = {{10, 5}, {5, 10}};
    for (int i = 0; i < 2; ++i) {
        const BezierPathIntersection& m = list[i];
        EXPECT_NEAR(m.point.x, expected[i].x, 1e-9);
        EXPECT_NEAR(m.point.y, expected[i].y, 1e-9);
        // A span of 0 marks a single meeting point rather than a shared stretch.
        EXPECT_EQ(m.receiverHalf.parameterSpan, 0);
        EXPECT_EQ(m.otherHalf.parameterSpan, 0);
        EXPECT_NE(m.receiverHalf.startSide, 0);
        EXPECT_EQ(m.receiverHalf.startSide, m.receiverHalf.endSide);  // a crossing
        EXPECT_EQ(m.otherHalf.startSide, -m.receiverHalf.startSide);
    }
    // One leaves the other's region, the other enters it: opposite sides.
    EXPECT_EQ(list[0].receiverHalf.startSide, -list[1].receiverHalf.startSide);
}

TEST(BezierPathIntersections, SharedEdgeIsOneStretch) {
    const BezierPath a = square(0, 0, 10), b = square(10, 0, 10);
    const BezierPathIntersectionList list = allIntersectionsWithPath(a, b);
    // The stretch is searched for by its nonzero span, so the test does not depend on its position
    // in the list or on other meetings being reported.
    const auto stretch = std::find_if(list.begin(), list.end(), [](const BezierPathIntersection& m) {
        return m.receiverHalf.parameterSpan != 0;
    });
    ASSERT_NE(stretch, list.end());
    EXPECT_EQ(stretch->receiverHalf.elementIndex, 2);  // (10, 0) → (10, 10)
    EXPECT_EQ(stretch->otherHalf.elementIndex, 4);      // the close of b, running back down
    // A span of size 1 covers the whole element. Its sign gives the direction of travel, so edges
    // running against each other show -1 on the other half.
    EXPECT_DOUBLE_EQ(std::fabs(stretch->receiverHalf.parameterSpan), 1);
    EXPECT_DOUBLE_EQ(stretch->otherHalf.parameterSpan, -1);  // opposite directions
    // Side 0 means neither left nor right, since the paths run on top of each other there.
    EXPECT_EQ(stretch->receiverHalf.startSide, 0);
    EXPECT_EQ(stretch->otherHalf.endSide, 0);
}

TEST(BezierPathIntersections, SelfIntersections) {
    const BezierPath sq = square(0, 0, 10);
    EXPECT_TRUE(allIntersectionsWithPath(sq, sq).empty());  // joints are not crossings

    BezierPath loop;
    loop.moveToPoint({0, 0});
    loop.curveToPoint({10, 0}, {20, 10}, {-10, 10});
    const BezierPathIntersectionList self = allIntersectionsWithPath(loop, loop);
    // The curve crosses itself at (5, 3), for t near 0.113 and 0.887. That meeting must be listed
    // once, with the smaller parameter on the receiver half, and not again with the halves
    // swapped.
    ASSERT_EQ(self.size(), 1u);
    const BezierPathIntersection& m = self[0];
    EXPECT_EQ(m.receiverHalf.elementIndex, 1);
    EXPECT_EQ(m.otherHalf.elementIndex, 1);
    EXPECT_LT(m.receiverHalf.parameter, m.otherHalf.parameter);
    // Both parameters land on the same point.
    const auto at = [&](double t) {
        const double s = 1 - t;
        return Point{3 * s * t * t * -10 + 3 * s * s * t * 20 + t * t * t * 10,
                     3 * s * s * t * 10 + 3 * s * t * t * 10};
    };
    EXPECT_NEAR(at(m.receiverHalf.parameter).x, at(m.otherHalf.parameter).x, 1e-9);
    EXPECT_NEAR(at(m.receiverHalf.parameter).y, at(m.otherHalf.parameter).y, 1e-9);

    // A figure eight of lines crosses itself once.
    BezierPath eight;
    eight.moveToPoint({0, 0});
    eight.lineToPoint({10, 10});
    eight.lineToPoint({10, 0});
    eight.lineToPoint({0, 10});
    eight.closePath();
    const BezierPathIntersectionList crossing = allIntersectionsWithPath(eight, eight);
    // The two diagonals cross at (5, 5). The corners where neighbouring elements join must not add
    // to the count.
    ASSERT_EQ(crossing.size(), 1u);
    EXPECT_NEAR(crossing[0].point.x, 5, 1e-9);
    EXPECT_NEAR(crossing[0].point.y, 5, 1e-9);
}

TEST(BezierPathIntersections, CurvesAgainstCurvesAndLines) {
    // Two circles of radius 5 whose centres are 6 apart meet at (3, ±4).
    const BezierPath a = circle(0, 0, 5), b = circle(6, 0, 5);
    const BezierPathIntersectionList list = allIntersectionsWithPath(a, b);
    ASSERT_EQ(list.size(), 2u);
    for (const BezierPathIntersection& m : list) {
        // The tolerance is loose because a circle built from cubic curves is only very nearly
        // round.
        EXPECT_NEAR(m.point.x, 3, 0.01);
        EXPECT_NEAR(std::fabs(m.point.y), 4, 0.01);
        EXPECT_EQ(m.receiverHalf.startSide, m.receiverHalf.endSide);
    }
    EXPECT_GT(list[0].point.y, 0);  // the upper one lies on the receiver's first quarter

    // A line through a circle: two crossings with opposite sides.
    BezierPath line;
    line.moveToPoint({-10, 1});
    line.lineToPoint({10, 1});
    const BezierPathIntersectionList through = allIntersectionsWithPath(line, a);
    ASSERT_EQ(through.size(), 2u);
    // At height 1 a circle of radius 5 has x = ±√(25 - 1), about ±4.9. The line is the receiver,
    // so the left crossing comes first.
    EXPECT_NEAR(through[0].point.x, -std::sqrt(24.0), 0.01);
    EXPECT_NEAR(through[1].point.x, std::sqrt(24.0), 0.01);
    EXPECT_EQ(through[0].receiverHalf.startSide, -through[1].receiverHalf.startSide);

    // A line that touches a curve's extreme: one meeting with opposite start and end sides.
    BezierPath arch;
    arch.moveToPoint({0, 0});
    // Halfway along, y = (3 · 8 + 3 · 8) / 8 = 6. The tangent line has to sit at exactly this
    // height: lower would give two crossings, higher none.
    arch.curveToPoint({10, 0}, {0, 8}, {10, 8});  // peaks at y = 6
    BezierPath tangent;
    tangent.moveToPoint({-5, 6});
    tangent.lineToPoint({15, 6});
    const BezierPathIntersectionList touch = allIntersectionsWithPath(arch, tangent);
    ASSERT_EQ(touch.size(), 1u);
    EXPECT_NEAR(touch[0].point.x, 5, 1e-6);
    // The curve comes up to the line and goes back on the same side, which shows as opposite
    // signs. A true crossing has equal ones.
    EXPECT_EQ(touch[0].receiverHalf.startSide, -touch[0].receiverHalf.endSide);

    // The same arc twice is one shared stretch.
    const BezierPathIntersectionList same = allIntersectionsWithPath(arch, BezierPath(arch));
    // The second argument is a copy on purpose. Passing the same object twice asks for
    // self-intersections, as the square above does, and its shared edges are not reported.
    ASSERT_EQ(same.size(), 1u);
    EXPECT_NEAR(same[0].receiverHalf.parameterSpan, 1, 1e-6);
    EXPECT_EQ(same[0].receiverHalf.startSide, 0);
}

TEST(BezierPathIntersections, DegeneratePathsMeetNothing) {
    BezierPath lone;
    lone.moveToPoint({0, 0});
    // The lone point lies inside the square, but it has no outline that could meet anything.
    EXPECT_TRUE(allIntersectionsWithPath(lone, square(-5, -5, 10)).empty());
    EXPECT_TRUE(allIntersectionsWithPath(square(-5, -5, 10), BezierPath()).empty());
    BezierPathIntersection m;
    EXPECT_FALSE(firstIntersectionWithLine(BezierPath(), &m, {0, 0}, {1, 1}));
    // Starting from 7 proves that both outputs are written even when the path has nothing to
    // count.
    std::int64_t w = 7;
    std::uint64_t h = 7;
    getWinding(lone, &w, &h, {0, 0});
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0u);
}

TEST(BezierPathIntersections, FirstCrossingWithALine) {
    const BezierPath sq = square(0, 0, 10);
    BezierPathIntersection m;
    ASSERT_TRUE(firstIntersectionWithLine(sq, &m, {-5, 5}, {15, 5}));
    // First means nearest the start of the line, not first along the path. Going right the line
    // meets x = 0, and going left it meets x = 10.
    EXPECT_NEAR(m.point.x, 0, 1e-12);
    EXPECT_NEAR(m.point.y, 5, 1e-12);
    // The other half describes the line, whose only element is numbered 0.
    EXPECT_EQ(m.otherHalf.elementIndex, 0);
    ASSERT_TRUE(firstIntersectionWithLine(sq, &m, {15, 5}, {-5, 5}));
    EXPECT_NEAR(m.point.x, 10, 1e-12);
    EXPECT_FALSE(firstIntersectionWithLine(sq, &m, {-5, 20}, {15, 20}));
    // An open subpath counts as closed.
    BezierPath open;
    open.moveToPoint({0, 0});
    open.lineToPoint({10, 0});
    open.lineToPoint({10, 10});
    // Without the implied side from (10, 10) back to (0, 0), the first hit would be on the right
    // edge at x = 10.
    ASSERT_TRUE(firstIntersectionWithLine(open, &m, {0, 8}, {20, 8}));
    EXPECT_NEAR(m.point.x, 8, 1e-12);  // on the implied line back to the start
}

TEST(BezierPathIntersections, WindingNumbers) {
    struct Case {
        BezierPath path;
        Point point;
        std::int64_t winding;
        std::uint64_t hits;
    };
    // Marks rows whose winding is not checked. The value is far outside any winding these shapes
    // can give, so it cannot hide a real expectation.
    constexpr std::int64_t kAny = INT64_MIN;
    const Case cases[] = {
        {square(0, 0, 10), {5, 5}, -1, 0},
        {square(0, 0, 10, true), {5, 5}, 1, 0},
        {square(0, 0, 10), {15, 5}, 0, 0},
        {square(0, 0, 10), {-5, 5}, 0, 0},
        // On the outline the winding is whatever the half-open rule gives; the hit counts.
        {square(0, 0, 10), {0, 5}, kAny, 1},
        {square(0, 0, 10), {5, 0}, kAny, 1},
        {circle(0, 0, 10), {1, 2}, -1, 0},
        {circle(0, 0, 10), {9.9, 0.5}, -1, 0},
        {circle(0, 0, 10), {10.5, 0.5}, 0, 0},
        {circle(0, 0, 10), {-9.9, 0.5}, -1, 0},
        {circle(0, 0, 10), {-10.5, 0.5}, 0, 0},
    };
    // Counter-clockwise shapes give -1 and clockwise ones 1. The point (9.9, 0.5) is inside the
    // circle yet outside the straight chord from (10, 0) to (0, 10), so it catches code that
    // ignores the bulge of the curve.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.point.x << ", " << c.point.y);
        // The preset 99 matches no expected value, so an output left unwritten fails the checks.
        std::int64_t w = 99;
        std::uint64_t h = 99;
        getWinding(c.path, &w, &h, c.point);
        if (c.winding != kAny) {
            EXPECT_EQ(w, c.winding);
        }
        // Hits stay 0 unless the point lies on the outline itself, and they are checked even where
        // the winding is not.
        EXPECT_EQ(h, c.hits);
    }
}

TEST(BezierPathIntersections, Orientation) {
    EXPECT_FALSE(isClockwise(square(0, 0, 10)));
    EXPECT_TRUE(isClockwise(square(0, 0, 10, true)));
    EXPECT_FALSE(isClockwise(circle(0, 0, 10)));  // ovals run counter-clockwise
    EXPECT_TRUE(isClockwise(circle(0, 0, 10).bezierPathByReversingPath()));
    BezierPath flat;
    flat.moveToPoint({0, 0});
    flat.lineToPoint({10, 0});
    // Paths that enclose no area, including an empty one, count as clockwise. A true result
    // therefore does not prove that there is a shape to orient.
    EXPECT_TRUE(isClockwise(flat));
    EXPECT_TRUE(isClockwise(BezierPath()));
}
