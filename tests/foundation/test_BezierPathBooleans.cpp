/*
 * Checks union, intersection, difference and exclusive or of paths by the regions they cover, not
 * by exact outlines. A table of operand pairs goes through all four operations, and each result is
 * compared on a grid of points with the same logic applied to the operands' own containment.
 * Points near an outline are left out, for which the paths are flattened and the distance to them
 * measured. The later tests look at what sampling cannot show: curves staying curves, corner
 * counts of rectangles, and operands that are empty or hold a NaN.
 */
#include <gtest/gtest.h>

#include "PathTestShapes.h"

#include <cmath>
#include <functional>

#include "foundation/BezierPathBooleans.h"
#include "foundation/BezierPathFitting.h"

using namespace BezierPathBooleans;
using namespace BezierPathFitting;
using cg::BezierPath;
using namespace pathtest;
using cg::BezierPathElement;
using cg::Point;

namespace {

// The shortest distance from p to any segment, with each polyline taken as closed by joining its
// last point to its first. The projection is clamped to the segment: for (0, 0) to (10, 0) and p =
// (13, 4), t = 1.3 becomes 1 and the distance is 5. A segment of no length counts as its start
// point, and an empty outline gives infinity.
double distanceToOutline(const std::vector<PathPolyline>& outline, Point p) {
    double best = INFINITY;
    for (const PathPolyline& line : outline) {
        const auto& q = line.points;
        for (std::size_t i = 0; i < q.size(); ++i) {
            const Point a = q[i], b = q[(i + 1) % q.size()];
            const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
            const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
            best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
        }
    }
    return best;
}

// Flattens the path anew on each call. That suits a few points; code that asks for thousands
// should flatten once and use the overload above.
double distanceToOutline(const BezierPath& path, Point p) {
    return distanceToOutline(pathPolylines(path, 1e-3), p);
}

struct Case {
    const char* name;
    BezierPath a, b;
    bool curves;  // the operands have curves
};

std::vector<Case> cases() {
    BezierPath donut = circle(0, 0, 40);
    donut.appendBezierPath(circle(0, 0, 15));
    // Both circles run the same way, so under the non-zero rule the inner one would be filled.
    // Even-odd makes it a hole, and the tests must pass each path's own rule along.
    donut.setWindingRule(cg::WindingRule::EvenOdd);
    return {
        {"two circles", circle(0, 0, 40), circle(30, 10, 30), true},
        {"two rectangles", BezierPath::bezierPathWithRect(cg::makeRect(-40, -30, 70, 50)),
         BezierPath::bezierPathWithRect(cg::makeRect(0, -10, 50, 60)), false},
        {"rectangles sharing an edge", BezierPath::bezierPathWithRect(cg::makeRect(0, 0, 40, 40)),
         BezierPath::bezierPathWithRect(cg::makeRect(40, 0, 40, 40)), false},
        {"star and circle", star(0, 0, 50, 20, 5), circle(10, 0, 30), true},
        {"circle and rectangle", circle(0, 0, 40), BezierPath::bezierPathWithRect(cg::makeRect(-10, -60, 20, 120)), true},
        {"disjoint circles", circle(0, 0, 20), circle(100, 0, 20), true},
        {"donut and star", donut, star(0, 0, 50, 25, 6), true},
    };
}

} // namespace

TEST(BezierPathBooleans, RegionsMatchSampledPoints) {
    using Op = BezierPathBooleanOperation;
    const std::pair<Op, std::function<bool(bool, bool)>> ops[] = {
        {Op::Union, [](bool a, bool b) { return a || b; }},
        {Op::Intersection, [](bool a, bool b) { return a && b; }},
        {Op::Difference, [](bool a, bool b) { return a && !b; }},
        {Op::ExclusiveOr, [](bool a, bool b) { return a != b; }},
    };
    for (const Case& c : cases()) {
        const auto outlineA = pathPolylines(c.a, 1e-3), outlineB = pathPolylines(c.b, 1e-3);
        for (const auto& [op, expected] : ops) {
            SCOPED_TRACE(std::string(c.name) + " op " + std::to_string(int(op)));
            const BezierPath result = bezierPathByCombiningPaths(c.a, c.b, op);
            int inside = 0;
            for (double x = -70; x <= 130; x += 2.5) {
                for (double y = -70; y <= 70; y += 2.5) {
                    // The offsets keep the samples off whole coordinates, where the straight edges
                    // lie. The grid reaches x = 130 so that it takes in the far disjoint circle,
                    // which ends at 120.
                    const Point p{x + 0.3, y + 0.7};
                    // Points right at an outline may fall either way.
                    if (distanceToOutline(outlineA, p) < 0.5 || distanceToOutline(outlineB, p) < 0.5)
                        continue;
                    const bool want = expected(c.a.containsPoint(p, c.a.windingRule()), c.b.containsPoint(p, c.b.windingRule()));
                    ASSERT_EQ(result.containsPoint(p, result.windingRule()), want) << "at " << p.x << ", " << p.y;
                    inside += want;
                }
            }
            // Curves are demanded only where some sample lies inside, since the intersection of
            // the disjoint circles is empty and has none. Straight operands must never gain a
            // curve, even when their result is empty.
            if (c.curves && inside > 0) {
                EXPECT_GT(countKind(result, BezierPathElement::CurveTo), 0);
            } else if (!c.curves) {
                EXPECT_EQ(countKind(result, BezierPathElement::CurveTo), 0);
            }
        }
    }
}

TEST(BezierPathBooleans, CurvesComeBackAsFewCurvesOnTheOperands) {
    const BezierPath a = circle(0, 0, 40), b = circle(30, 10, 30);
    const BezierPath u = unionBezierPath(a, b);
    // Two circles, each four quarter arcs: the union needs about as many curves, not a polygon.
    EXPECT_LE(countKind(u, BezierPathElement::CurveTo), 16);
    EXPECT_EQ(countKind(u, BezierPathElement::LineTo), 0);
    // Every on-curve point of the result lies on one of the operands' outlines.
    Point pts[3];
    for (int i = 0; i < u.elementCount(); ++i) {
        const BezierPathElement kind = u.elementAtIndex(i, pts);
        // A curve element gives its two control points first and its end third. Control points lie
        // off the outline, so only the end may be measured.
        const Point p = kind == BezierPathElement::CurveTo ? pts[2] : pts[0];
        EXPECT_LT(std::min(distanceToOutline(a, p), distanceToOutline(b, p)), 0.1);
    }
    EXPECT_EQ(u.windingRule(), cg::WindingRule::EvenOdd);
}

TEST(BezierPathBooleans, RectanglesStayRectangles) {
    const BezierPath a = BezierPath::bezierPathWithRect(cg::makeRect(0, 0, 40, 40));
    const BezierPath b = BezierPath::bezierPathWithRect(cg::makeRect(20, 20, 40, 40));
    const BezierPath i = intersectBezierPath(a, b);
    // move, three lines, close
    EXPECT_EQ(i.elementCount(), 5);
    EXPECT_EQ(i.bounds(), cg::makeRect(20, 20, 20, 20));
    // Cutting the corner from (20, 20) leaves the corners (0, 0), (40, 0), (40, 20), (20, 20),
    // (20, 40) and (0, 40): a move, five lines and a close. The bounds stay those of the first
    // rectangle.
    const BezierPath d = differenceBezierPath(a, b);
    EXPECT_EQ(d.elementCount(), 7);  // an L of six corners
    EXPECT_EQ(d.bounds(), cg::makeRect(0, 0, 40, 40));
}

TEST(BezierPathBooleans, EmptyAndBrokenOperands) {
    const BezierPath a = circle(0, 0, 10);
    const BezierPath empty;
    // An empty operand acts as an empty region: nothing is shared with it, nothing can be taken
    // from it, and a union with it is the other path.
    EXPECT_TRUE(intersectBezierPath(a, empty).isEmpty());
    EXPECT_TRUE(differenceBezierPath(empty, a).isEmpty());
    const BezierPath u = unionBezierPath(empty, a);
    EXPECT_TRUE(u.containsPoint({0, 0}));
    EXPECT_FALSE(u.containsPoint({0, 11}));

    BezierPath nan;
    nan.moveToPoint({0, 0});
    nan.lineToPoint({NAN, 5});
    nan.lineToPoint({5, 5});
    nan.closePath();
    // One NaN coordinate must not spread. The circle's region survives the union and the bounds
    // remain finite.
    const BezierPath r = unionBezierPath(a, nan);
    EXPECT_TRUE(r.containsPoint({0, 0}));
    EXPECT_TRUE(cg::rectIsFinite(r.bounds()));
}
