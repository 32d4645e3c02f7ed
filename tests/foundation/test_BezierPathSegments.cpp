/*
 * Checks questions about single segments of a path: which one a point hits, where a position lies,
 * how long the path is, and where lines and rectangles meet it. A segment goes by the index of the
 * element that ends it, so 0, the opening move, can serve as the answer for no hit. A place is
 * given either as that index with a parameter from 0 to 1, or as one number for the whole path.
 * The shapes are simple enough to work out by hand; the arch used in several tests peaks at (50,
 * 75), where its parameter is 0.5.
 */
#include "foundation/BezierPathSegments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace BezierPathSegments;

namespace {

// The width matters to the hit tests, because half of it is added to the reach they are given.
cg::BezierPath strokedLine(cg::Point a, cg::Point b, double width = 1)
{
    cg::BezierPath p;
    p.setLineWidth(width);
    p.moveToPoint(a);
    p.lineToPoint(b);
    return p;
}

// Elements 1 to 3 are the drawn sides and element 4, the close, is the side from (x, y + side)
// back to the start.
cg::BezierPath square(double x, double y, double side)
{
    cg::BezierPath p;
    p.moveToPoint({x, y});
    p.lineToPoint({x + side, y});
    p.lineToPoint({x + side, y + side});
    p.lineToPoint({x, y + side});
    p.closePath();
    return p;
}

TEST(BezierPathSegments, StrokeHitNeedsDistanceBelowReach)
{
    const cg::BezierPath path = strokedLine({0, 0}, {100, 0}, 2);
    // The reach is 5 plus half the width of 2, so 6, and the bound is strict: 5.9 hits while
    // exactly 6 misses.
    EXPECT_EQ(segmentHitByPoint(path, {50, 5.9}, 5.0), 1);
    EXPECT_EQ(segmentHitByPoint(path, {50, 6}, 5.0), 0);
    double t = -1;
    EXPECT_EQ(segmentHitByPoint(path, {100, 0}, &t, 5.0), 1);
    EXPECT_EQ(t, 1.0);
    EXPECT_FALSE(isStrokeHitByPoint(path, {101, 0}));
    // A line without length is not hit even at its own point.
    EXPECT_FALSE(isStrokeHitByPoint(strokedLine({3, 3}, {3, 3}), {3, 3}));
    EXPECT_EQ(segmentHitByPoint(cg::BezierPath{}, {0, 0}, 5.0), 0);
}

TEST(BezierPathSegments, CurveIsNeverHitOutsideItsGrownControlBox)
{
    cg::BezierPath path;
    path.moveToPoint({0, 0});
    path.curveToPoint({100, 0}, {30, 0}, {70, 0});
    // The control points all lie on y = 0, so their box has no height. A reach of 50 would cover
    // both test points, but the box, grown by a small margin, takes in 0.9 and shuts out 1.5.
    EXPECT_EQ(segmentHitByPoint(path, {50, 0.9}, 50.0), 1);
    EXPECT_EQ(segmentHitByPoint(path, {50, 1.5}, 50.0), 0);
    cg::BezierPath arch;
    arch.moveToPoint({0, 0});
    arch.curveToPoint({100, 0}, {0, 100}, {100, 100});
    double t = -1;
    // The point is 1 below the peak at y = 75, within the reach of 2; the later point at y = 60 is
    // 15 below it.
    EXPECT_EQ(segmentHitByPoint(arch, {50, 74}, &t, 2.0), 1);
    EXPECT_NEAR(t, 0.5, 0.05);
    EXPECT_EQ(segmentHitByPoint(arch, {50, 60}, 2.0), 0);
}

TEST(BezierPathSegments, PointForPosition)
{
    const cg::BezierPath path = strokedLine({0, 0}, {100, 0});
    EXPECT_EQ(getPointForPosition(path, BezierPathPosition{1, 0.5}), (cg::Point{50, 0}));
    EXPECT_EQ(getPointForPosition(path, BezierPathPosition{1, 0}), (cg::Point{0, 0}));
    EXPECT_EQ(getPointForPosition(path, BezierPathPosition{1, 1}), (cg::Point{100, 0}));
    // An element index past the end gives the zero point rather than a read out of range.
    EXPECT_EQ(getPointForPosition(path, BezierPathPosition{7, 0.5}), (cg::Point{0, 0}));
    const cg::BezierPath closed = square(0, 0, 10);
    // Element 4 is the close, from (0, 10) to (0, 0), and it can be measured like a drawn line.
    EXPECT_EQ(getPointForPosition(closed, BezierPathPosition{4, 0.5}), (cg::Point{0, 5}));
}

TEST(BezierPathSegments, FractionsShareSegmentsEquallyWhateverTheirLengths)
{
    cg::BezierPath path;
    path.moveToPoint({0, 0});
    path.lineToPoint({10, 0});
    path.lineToPoint({10, 100});
    // Two segments take half the range each, so 0.5 is the corner although only 10 of the 110
    // units lie before it. 0.75 is then halfway up the second segment, and values above 1 stop at
    // the end.
    EXPECT_EQ(getPointInfoForPosition(path, 0.5).point, (cg::Point{10, 0}));
    EXPECT_EQ(getPointInfoForPosition(path, 0.75).point, (cg::Point{10, 50}));
    EXPECT_EQ(getPointInfoForPosition(path, 1.0).point, (cg::Point{10, 100}));
    EXPECT_EQ(getPointInfoForPosition(path, 7.0).point, (cg::Point{10, 100}));
    // The tangent is not a unit vector: here it has the full length of the segment.
    EXPECT_EQ(getPointInfoForPosition(path, 0.75).tangent, (cg::Point{0, 100}));
    // Sideways offset: positive offsets go to the right of the tangent turned towards +x.
    const cg::Point moved = getPointForPosition(path, 0.75, 3);
    EXPECT_EQ(moved, (cg::Point{13, 50}));
    // The normal is an angle in degrees: the first segment heads along +x, so it is 90.
    EXPECT_DOUBLE_EQ(getNormalForPosition(path, 0.25), 90.0);
}

TEST(BezierPathSegments, PositionForPoint)
{
    const cg::BezierPath path = strokedLine({0, 0}, {100, 0});
    // The nearest point would be the end, at 1.0; 0.5 is the fixed answer for a point that is off
    // the path.
    EXPECT_EQ(getPositionForPoint(path, {500, 500}), 0.5);
    EXPECT_NEAR(getPositionForPoint(path, {25, 1}), 0.25, 1e-12);
}

TEST(BezierPathSegments, RectangleAgainstOutline)
{
    const cg::BezierPath sq = square(0, 0, 100);
    // Only the outline counts: a rectangle wholly inside the square touches no side and does not
    // intersect.
    EXPECT_FALSE(intersectsRect(sq, {{40, 40}, {20, 20}}));
    EXPECT_TRUE(intersectsRect(sq, {{-5, -5}, {10, 10}}));
    EXPECT_TRUE(intersectsRect(sq, {{40, -5}, {10, 200}}));
    EXPECT_FALSE(intersectsRect(sq, {{200, 200}, {10, 10}}));
    cg::BezierPath arch;
    arch.moveToPoint({0, 0});
    arch.curveToPoint({100, 0}, {0, 100}, {100, 100});
    EXPECT_TRUE(intersectsRect(arch, {{45, 70}, {10, 10}}));
    // This rectangle lies within the arch's control box but below the curve, so overlapping boxes
    // are not enough for a hit.
    EXPECT_FALSE(intersectsRect(arch, {{45, 40}, {10, 10}}));
}

TEST(BezierPathSegments, LineCrossingNearestToTheLineStart)
{
    const cg::BezierPath sq = square(0, 0, 100);
    cg::Point crossing;
    // The line crosses the sides at x = 0 and x = 100. The crossing nearest its first point is
    // reported, so swapping the ends changes the answer.
    ASSERT_TRUE(intersectionWithLine(sq, &crossing, {-50, 50}, {150, 50}));
    EXPECT_NEAR(crossing.x, 0, 1e-9);
    EXPECT_NEAR(crossing.y, 50, 1e-9);
    ASSERT_TRUE(intersectionWithLine(sq, &crossing, {150, 50}, {-50, 50}));
    EXPECT_NEAR(crossing.x, 100, 1e-9);
    // The line stops at x = -10, short of the square; it is not extended beyond its ends.
    EXPECT_FALSE(intersectionWithLine(sq, &crossing, {-50, 50}, {-10, 50}));
    cg::BezierPath arch;
    arch.moveToPoint({0, 0});
    arch.curveToPoint({100, 0}, {0, 100}, {100, 100});
    ASSERT_TRUE(intersectionWithLine(arch, &crossing, {50, 200}, {50, -200}));
    EXPECT_NEAR(crossing.y, 75, 1e-6);
}

TEST(BezierPathSegments, CubicRoots)
{
    double roots[3];
    int mult[3];
    // Coefficients run from the constant upwards: this is x³ - 6x² + 11x - 6, or (x - 1)(x - 2)(x
    // - 3).
    ASSERT_EQ(solveCubic(-6, 11, -6, 1, roots, mult), 3);
    // Sorted because the test does not rely on the order of the roots; their multiplicities no
    // longer match by index afterwards.
    std::sort(roots, roots + 3);
    EXPECT_NEAR(roots[0], 1, 1e-9);
    EXPECT_NEAR(roots[1], 2, 1e-9);
    EXPECT_NEAR(roots[2], 3, 1e-9);
    ASSERT_EQ(solveCubic(-1, 0, 0, 1, roots, mult), 1);
    EXPECT_NEAR(roots[0], 1, 1e-9);
    // With no cubic term this is (x - 1)², one distinct root of multiplicity 2. The calls below go
    // on to no real root, a linear equation, a bare constant and the triple root of x³.
    ASSERT_EQ(solveCubic(1, -2, 1, 0, roots, mult), 1);
    EXPECT_EQ(mult[0], 2);
    EXPECT_EQ(solveCubic(1, 0, 1, 0, roots, mult), 0);
    ASSERT_EQ(solveCubic(-4, 2, 0, 0, roots, mult), 1);
    EXPECT_EQ(roots[0], 2);
    EXPECT_EQ(solveCubic(1, 0, 0, 0, roots, mult), 0);
    ASSERT_EQ(solveCubic(0, 0, 0, 1, roots, mult), 1);
    EXPECT_EQ(mult[0], 3);
}

TEST(BezierPathSegments, MeasuringTheFirstSubpath)
{
    cg::BezierPath path;
    path.moveToPoint({0, 0});
    path.lineToPoint({10, 0});
    path.lineToPoint({10, 20});
    path.moveToPoint({100, 100});
    path.lineToPoint({200, 100});
    double total = 0;
    // All 10 units of the first line plus half of the 20 in the second. The total of 30 leaves out
    // the second subpath's 100.
    EXPECT_DOUBLE_EQ(lengthToSegment(path, 2, 0.5, &total), 20.0);
    EXPECT_DOUBLE_EQ(total, 30.0);
    EXPECT_DOUBLE_EQ(lengthToSegment(path, 2, 0.5, nullptr), 20.0);
    double t = -1;
    // 15 units use up the first line's 10 and leave 5 of the second's 20, hence 0.25. With the
    // last argument true the value is a share of the total, and 0.5 × 30 is the same 15.
    EXPECT_EQ(segmentAndParameter(path, &t, 15, false), 2);
    EXPECT_DOUBLE_EQ(t, 0.25);
    EXPECT_EQ(segmentAndParameter(path, &t, 0.5, true), 2);
    EXPECT_DOUBLE_EQ(t, 0.25);
    EXPECT_EQ(segmentAndParameter(path, &t, 1.0, true), 2);
    EXPECT_EQ(t, 1.0);
    // Lengths outside the path are clamped: below zero to the opening move, beyond the end to the
    // last segment at 1.
    EXPECT_EQ(segmentAndParameter(path, &t, -3, false), 0);
    EXPECT_EQ(t, 0.0);
    EXPECT_EQ(segmentAndParameter(path, &t, 500, false), 2);
    EXPECT_EQ(t, 1.0);
}

TEST(BezierPathSegments, CurveLengthAndParameterAtLength)
{
    const double k = 55.228474983;
    const cg::Point p0{100, 0}, p1{100, k}, p2{k, 100}, p3{0, 100};
    const double length = cubicLength(p0, p1, p2, p3, 0.001);
    // The curve approximates a quarter circle of radius 100, whose length is 50π, about 157.08. By
    // symmetry half that length falls at parameter 0.5.
    EXPECT_NEAR(length, 157.08, 0.05);
    double used = 0;
    const double t = cubicParameterAtLength(p0, p1, p2, p3, length / 2, 0.001, &used);
    EXPECT_NEAR(t, 0.5, 1e-3);
    EXPECT_NEAR(used, length / 2, 0.01);
    // A length greater than the curve's own gives the end, exactly 1.
    EXPECT_EQ(cubicParameterAtLength(p0, p1, p2, p3, 1000, 0.001), 1.0);
}

TEST(BezierPathSegments, SegmentAfterACloseStartsAtTheSubpathStart)
{
    // A line after a close: the path begins a new subpath at the closed one's start, and the
    // segment's current point is that start instead of an exception.
    cg::BezierPath path = square(0, 0, 10);
    path.lineToPoint({-20, 0});
    // Taken from the count, so the test holds whether or not the path stores a move before the new
    // line.
    const int last = path.elementCount() - 1;
    EXPECT_EQ(currentpointForSegment(path, last), (cg::Point{0, 0}));
    EXPECT_EQ(getPointForPosition(path, BezierPathPosition{last, 0.5}), (cg::Point{-10, 0}));
    EXPECT_EQ(segmentHitByPoint(path, {-10, 1}, 2.0), last);
}

TEST(BezierPathSegments, CloseOfASecondSubpathRunsToItsOwnStart)
{
    // The first subpath is open; the close of the second returns to (100, 0), not (0, 0).
    cg::BezierPath path;
    path.moveToPoint({0, 0});
    path.lineToPoint({0, 50});
    path.moveToPoint({100, 0});
    path.lineToPoint({200, 0});
    path.lineToPoint({200, 100});
    path.closePath();
    // Element 5 is the close from (200, 100) to (100, 0), with (150, 50) at its middle. A close
    // drawn to (0, 0) would pass through (100, 50) instead, which must miss.
    EXPECT_EQ(segmentHitByPoint(path, {150, 50}, 1.0), 5);
    EXPECT_EQ(segmentHitByPoint(path, {100, 50}, 1.0), 0);
    EXPECT_EQ(getPointInfoForPosition(path, 1.0).point, (cg::Point{100, 0}));
    cg::Point crossing;
    ASSERT_TRUE(intersectionWithLine(path, &crossing, {150, 200}, {150, -100}));
    // Coming from above, the line meets the close at y = 50 before the bottom side at y = 0.
    EXPECT_NEAR(crossing.y, 50, 1e-9);
}

TEST(BezierPathSegments, StraightIntersectionRejectsTinySegments)
{
    double u = -1, v = -1;
    // A line is given as its start and its extent, not as two points. This one's extent is tiny in
    // both directions, and the pair after it is almost parallel.
    EXPECT_FALSE(straightLineIntersection(&u, &v, {{0, 0}, {0.0005, 0.0005}}, {{-1, 0}, {2, 0}}));
    EXPECT_FALSE(straightLineIntersection(&u, &v, {{0, 0}, {10, 0.0005}}, {{-1, 1}, {20, 0.0001}}));
    ASSERT_TRUE(straightLineIntersection(&u, &v, {{0, 0}, {10, 0}}, {{5, -5}, {0, 10}}));
    // (5, -5) with extent (0, 10) crosses the first line at (5, 0), halfway along both.
    EXPECT_DOUBLE_EQ(u, 0.5);
    EXPECT_DOUBLE_EQ(v, 0.5);
}

TEST(BezierPathSegments, CursorWalksOneSubpath)
{
    cg::BezierPath path = square(0, 0, 10);
    path.moveToPoint({50, 50});
    path.lineToPoint({60, 50});
    SegmentCursor cursor(path);
    ASSERT_TRUE(cursor.start(0, false));
    int segments = 0;
    while (cursor.advance())
        ++segments;
    // Three lines and the close; the walk stops there and does not run on into the second subpath.
    EXPECT_EQ(segments, 4);
    SegmentCursor open(path);
    // Element 5 is the move of the open subpath. The flag asks for it to be treated as closed, so
    // after its single line comes a ClosePath segment that the path itself does not hold.
    ASSERT_TRUE(open.start(5, true));
    ASSERT_TRUE(open.advance());
    EXPECT_TRUE(open.hasNextSegment());
    ASSERT_TRUE(open.advance());
    EXPECT_EQ(open.kind(), cg::BezierPathElement::ClosePath);
    EXPECT_EQ(open.endPoint(), (cg::Point{50, 50}));
    EXPECT_FALSE(open.advance());
    // Element 1 is a line, and a walk has to start at a move.
    EXPECT_FALSE(SegmentCursor(path).start(1, false));
}

} // namespace
