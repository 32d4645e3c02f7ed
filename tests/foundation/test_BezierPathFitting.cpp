/*
 * Checks that simplifying a path and fitting curves to it reduce the number of elements while
 * staying within a given tolerance. The main test runs a noisy spiral through
 * bezierPathBySimplifyingPath and hands the result to bezierPathByFittingCurves, measuring each
 * step against its own input with distanceToPathOutline. Further tests cover straight runs, a
 * closed ring and degenerate paths, where exact element counts are known.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "PathTestShapes.h"
#include "foundation/BezierPathFitting.h"

using namespace BezierPathFitting;
using pathtest::countKind;
using cg::BezierPath;
using cg::BezierPathElement;
using cg::Point;

namespace {

// The least distance from p to the outline of `path`, measured on a very fine flattening.
double distanceToPathOutline(const BezierPath& path, Point p) {
    double best = INFINITY;
    for (const PathPolyline& line : pathPolylines(path, 1e-4)) {
        const auto& q = line.points;
        const std::size_t n = q.size();
        // A closed line has an extra segment from its last point back to the first, which the
        // modulo below reaches. An open one has n - 1 segments, so a lone point has none and is
        // measured directly.
        const std::size_t segments = line.closed ? n : n - 1;
        if (n == 1)
            best = std::min(best, std::hypot(p.x - q[0].x, p.y - q[0].y));
        for (std::size_t i = 0; i < segments; ++i) {
            const Point a = q[i], b = q[(i + 1) % n];
            const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
            // Coinciding neighbours give a squared length of 0. Using t = 0 then measures to the
            // point itself instead of dividing by zero.
            double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
            // Keeps the nearest point on the segment rather than on its infinite line. For a
            // segment from (0, 0) to (10, 0) and p = (13, 4), t drops from 1.3 to 1 and the
            // distance is 5.
            t = std::clamp(t, 0.0, 1.0);
            best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
        }
    }
    return best;
}

// A wobbly freehand stroke: a spiral with jitter, sampled densely like mouse drags.
BezierPath freehandStroke() {
    // The fixed seed repeats the same random sequence on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-0.4, 0.4);
    BezierPath stroke;
    for (int i = 0; i <= 400; ++i) {
        // The angle runs to 400 · 0.03 = 12 radians, just under two turns, while the radius grows
        // from 20 to 116 before jitter.
        const double a = i * 0.03;
        const Point p{200 + (20 + 8 * a) * std::cos(a) + jitter(random),
                      200 + (20 + 8 * a) * std::sin(a) + jitter(random)};
        i == 0 ? stroke.moveToPoint(p) : stroke.lineToPoint(p);
    }
    return stroke;
}

} // namespace

TEST(BezierPathFitting, PencilTolerancesKeepEveryPointWithinTheTolerance) {
    const BezierPath stroke = freehandStroke();
    struct Case {
        double simplify, fit;
    };
    for (const Case c : {Case{2.0, 10.0}, Case{1.0, 4.0}, Case{0.5, 0.5}}) {
        SCOPED_TRACE(c.fit);
        const BezierPath simplified = bezierPathBySimplifyingPath(stroke, c.simplify);
        // The stroke has 401 elements, so integer division sets the limit at 100.
        EXPECT_LT(simplified.elementCount(), stroke.elementCount() / 4);
        // The original points are measured against the simplified outline, not the other way
        // round, so no part of the stroke may be dropped beyond the tolerance.
        for (Point p : stroke.points())
            ASSERT_LE(distanceToPathOutline(simplified, p), c.simplify + 1e-9);
        const BezierPath fitted = bezierPathByFittingCurves(simplified, c.fit);
        EXPECT_GT(countKind(fitted, BezierPathElement::CurveTo), 0);
        EXPECT_LT(fitted.elementCount(), simplified.elementCount());
        // The fit is held to its tolerance against the simplified path, its actual input. Its
        // distance from the original stroke is not checked here.
        for (Point p : simplified.points())
            ASSERT_LE(distanceToPathOutline(fitted, p), c.fit + 1e-9);
        // Both ends must survive the two steps exactly, with no tolerance.
        EXPECT_EQ(fitted.points().front(), stroke.points().front());
        EXPECT_EQ(fitted.currentPoint(), stroke.currentPoint());
    }
}

TEST(BezierPathFitting, StraightRunsAndCornersStayLinesAndCorners) {
    // An L drawn with many collinear points: two lines meeting at the corner.
    BezierPath l;
    l.moveToPoint({0, 0});
    for (int i = 1; i <= 10; ++i)
        l.lineToPoint({i * 10.0, 0});
    for (int i = 1; i <= 10; ++i)
        l.lineToPoint({100, i * 10.0});
    const BezierPath fitted = bezierPathByFittingCurves(l, 1.0);
    // The 21 input elements shrink to a move and two lines. A fit that rounded the corner would
    // produce curves and fail the checks below.
    ASSERT_EQ(fitted.elementCount(), 3);
    Point pts[3];
    EXPECT_EQ(fitted.elementAtIndex(1, pts), BezierPathElement::LineTo);
    EXPECT_EQ(pts[0], (Point{100, 0}));
    EXPECT_EQ(fitted.elementAtIndex(2, pts), BezierPathElement::LineTo);
    EXPECT_EQ(pts[0], (Point{100, 100}));

    const BezierPath simplified = bezierPathBySimplifyingPath(l, 0.5);
    EXPECT_EQ(simplified.elementCount(), 3);
}

TEST(BezierPathFitting, ClosedSmoothRingBecomesAFewCurves) {
    BezierPath polygon;
    for (int i = 0; i < 200; ++i) {
        const double a = 2 * M_PI * i / 200;
        // The points are corners of a 200-sided polygon whose edges lie at most about 0.006 inside
        // the circle, far less than the tolerance of 0.1.
        const Point p{50 * std::cos(a), 50 * std::sin(a)};
        i == 0 ? polygon.moveToPoint(p) : polygon.lineToPoint(p);
    }
    polygon.closePath();
    const BezierPath fitted = bezierPathByFittingCurves(polygon, 0.1);
    // No straight piece may remain, not even where the ring closes.
    EXPECT_EQ(countKind(fitted, BezierPathElement::LineTo), 0);
    EXPECT_LE(countKind(fitted, BezierPathElement::CurveTo), 6);
    EXPECT_EQ(fitted.kinds().back(), BezierPathElement::ClosePath);
    for (Point p : polygon.points())
        ASSERT_LE(distanceToPathOutline(fitted, p), 0.1);
}

TEST(BezierPathFitting, DegenerateInputs) {
    const BezierPath empty;
    EXPECT_TRUE(bezierPathByFittingCurves(empty, 4).isEmpty());
    EXPECT_TRUE(bezierPathBySimplifyingPath(empty, 2).isEmpty());

    BezierPath dot;
    dot.moveToPoint({3, 4});
    dot.lineToPoint({3, 4});
    const BezierPath fitted = bezierPathByFittingCurves(dot, 4);
    // The line to the same point has no length and is dropped, leaving just the move.
    ASSERT_EQ(fitted.elementCount(), 1);
    EXPECT_EQ(fitted.currentPoint(), (Point{3, 4}));

    BezierPath two;
    two.moveToPoint({0, 0});
    two.lineToPoint({5, 5});
    EXPECT_EQ(bezierPathByFittingCurves(two, 0), two);  // no tolerance: unchanged
    EXPECT_EQ(bezierPathByFittingCurves(two, 1).elementCount(), 2);

    // Settings travel with the result.
    two.setLineWidth(7);
    EXPECT_EQ(bezierPathBySimplifyingPath(two, 1).lineWidth(), 7);
}
