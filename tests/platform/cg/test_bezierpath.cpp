/*
 * Checks what BezierPath records and computes: the elements its constructors and drawing calls
 * add, and the bounds, hit tests, flattened, reversed and stroked paths and QPainterPath
 * conversions made from them. The helpers reduce a path to element kinds and end points, which
 * tests compare with written-out sequences; control points are not part of that comparison and are
 * read separately through elementAtIndex. Flattening is measured against the cubic formula, and
 * the star's even-odd hit tests also against Qt's own. The default flatness is shared by new
 * paths, so the test that changes it has to put it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "platform/cg/BezierMath.h"
#include "platform/cg/BezierPath.h"

using namespace cg;
using K = BezierPathElement;

namespace {

// A ClosePath step carries the start of its subpath, the point the close returns to.
struct Step {
    K kind;
    std::vector<Point> points;  // end point only for curves
};

// Element kinds and main points (the end of a curve) of a path.
std::vector<Step> steps(const BezierPath& p) {
    std::vector<Step> out;
    for (int i = 0; i < p.elementCount(); ++i) {
        // A curve fills all three slots, the two control points and then the end; the other kinds
        // are read from the first slot alone.
        Point pts[3];
        const K k = p.elementAtIndex(i, pts);
        out.push_back({k, {k == K::CurveTo ? pts[2] : pts[0]}});
    }
    return out;
}

void expectSteps(const BezierPath& p, const std::vector<Step>& expected) {
    const auto actual = steps(p);
    // Stops the helper before the loop can index past the shorter list. ASSERT leaves only this
    // function, so the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].kind, expected[i].kind) << "element " << i;
        EXPECT_NEAR(actual[i].points[0].x, expected[i].points[0].x, 1e-9) << "element " << i;
        EXPECT_NEAR(actual[i].points[0].y, expected[i].points[0].y, 1e-9) << "element " << i;
    }
}

BezierPath star() {
    // A five-pointed star drawn as one self-intersecting polygon.
    BezierPath p;
    for (int k = 0; k < 5; ++k) {
        // Steps of 144 degrees visit the corners at 90, 234, 18, 162 and 306 degrees. Five steps
        // make 720 degrees, two whole turns, which is why the middle is wound twice.
        const double a = (90 + 144.0 * k) * std::numbers::pi / 180;
        const Point v{100 * std::cos(a), 100 * std::sin(a)};
        // The first corner has to be a move, because a line without a current point is ignored.
        k == 0 ? p.moveToPoint(v) : p.lineToPoint(v);
    }
    p.closePath();
    return p;
}

} // namespace

TEST(BezierPath, ConstructorElementSequences) {
    const Rect r = makeRect(10, 20, 40, 30);  // maxX 50, maxY 50
    expectSteps(BezierPath::bezierPathWithRect(r), {{K::MoveTo, {{10, 20}}},
                                                    {K::LineTo, {{50, 20}}},
                                                    {K::LineTo, {{50, 50}}},
                                                    {K::LineTo, {{10, 50}}},
                                                    {K::ClosePath, {{10, 20}}}});
    // Negative sizes describe the same area from its opposite corner. The path must still start at
    // (10, 20) and run the same way round.
    expectSteps(BezierPath::bezierPathWithRect(makeRect(50, 50, -40, -30)),
                steps(BezierPath::bezierPathWithRect(r)));
    // Four quarter curves starting at the middle of the right side. The last one already returns
    // to the start, and the close is still recorded after it.
    expectSteps(BezierPath::bezierPathWithOvalInRect(r), {{K::MoveTo, {{50, 35}}},
                                                          {K::CurveTo, {{30, 50}}},
                                                          {K::CurveTo, {{10, 35}}},
                                                          {K::CurveTo, {{30, 20}}},
                                                          {K::CurveTo, {{50, 35}}},
                                                          {K::ClosePath, {{50, 35}}}});
    // The horizontal radius 5 puts the start at 10 + 5 = 15 and the end of the first side at 50 -
    // 5 = 45; the vertical radius 4 ends the first corner at 20 + 4 = 24.
    expectSteps(BezierPath::bezierPathWithRoundedRect(r, 5, 4), {{K::MoveTo, {{15, 20}}},
                                                                 {K::LineTo, {{45, 20}}},
                                                                 {K::CurveTo, {{50, 24}}},
                                                                 {K::LineTo, {{50, 46}}},
                                                                 {K::CurveTo, {{45, 50}}},
                                                                 {K::LineTo, {{15, 50}}},
                                                                 {K::CurveTo, {{10, 46}}},
                                                                 {K::LineTo, {{10, 24}}},
                                                                 {K::CurveTo, {{15, 20}}},
                                                                 {K::ClosePath, {{15, 20}}}});
    // Radii beyond half the side are clamped; zero radii give the rectangle.
    EXPECT_EQ(BezierPath::bezierPathWithRoundedRect(r, 100, 100).elementCount(), 10);
    // The corner curves have to vanish here, not shrink to points, since the result must equal the
    // rectangle's five elements.
    EXPECT_EQ(BezierPath::bezierPathWithRoundedRect(r, 0, 0), BezierPath::bezierPathWithRect(r));

    // Oval control points: the first quarter runs from (maxX, midY) up to (midX, maxY).
    Point pts[3];
    BezierPath::bezierPathWithOvalInRect(r).elementAtIndex(1, pts);
    // The control points stand off by this share of the half-axes, 20 and 15: the first lies at y
    // = 35 + 8.28 = 43.28, the second at x = 30 + 11.05 = 41.05.
    const double k = 0.5522847498;
    EXPECT_NEAR(pts[0].x, 50, 1e-12);
    EXPECT_NEAR(pts[0].y, 35 + 15 * k, 1e-9);
    EXPECT_NEAR(pts[1].x, 30 + 20 * k, 1e-9);
    EXPECT_NEAR(pts[1].y, 50, 1e-12);
}

TEST(BezierPath, ArcSequences) {
    BezierPath quarter;
    // Angles are in degrees. On an empty path the arc supplies its own move to its starting point.
    quarter.appendBezierPathWithArcWithCenter({0, 0}, 10, 0, 90);
    expectSteps(quarter, {{K::MoveTo, {{10, 0}}}, {K::CurveTo, {{0, 10}}}});

    BezierPath full;
    full.appendBezierPathWithArcWithCenter({0, 0}, 10, 0, 360);
    // One move and four quarter curves; a full turn is not closed.
    EXPECT_EQ(full.elementCount(), 5);

    // Clockwise from 90 to 0 is a quarter turn; counter-clockwise it is three quarters.
    BezierPath cw;
    // With a current point the arc is joined on by a line to its start, (0, 10), instead of
    // opening a new subpath.
    cw.moveToPoint({0, 0});
    cw.appendBezierPathWithArcWithCenter({0, 0}, 10, 90, 0, true);
    expectSteps(cw, {{K::MoveTo, {{0, 0}}}, {K::LineTo, {{0, 10}}}, {K::CurveTo, {{10, 0}}}});
    BezierPath ccw;
    ccw.appendBezierPathWithArcWithCenter({0, 0}, 10, 90, 0, false);
    // From 90 on to 360 is 270 degrees: a move and three quarter curves.
    EXPECT_EQ(ccw.elementCount(), 4);
    EXPECT_NEAR(ccw.currentPoint().x, 10, 1e-9);

    BezierPath same;
    same.appendBezierPathWithArcWithCenter({1, 1}, 10, 30, 30);
    // Equal angles mean no sweep, not a full turn, so only the move to the arc's start remains.
    EXPECT_EQ(same.elementCount(), 1);

    // Every curve stays on the circle.
    for (const BezierPath* p : {&full, &ccw}) {
        // A cubic quarter strays from a true circle by about 0.03 percent of the radius, some
        // 0.003 here, so 0.01 leaves room for it. The clockwise path is left out because it begins
        // at the centre, off the circle.
        const BezierPath flat = p->bezierPathByFlatteningPath(0.001);
        for (int i = 0; i < flat.elementCount(); ++i) {
            Point q[3];
            flat.elementAtIndex(i, q);
            EXPECT_NEAR(std::hypot(q[0].x, q[0].y), 10, 0.01);
        }
    }
}

TEST(BezierPath, ArcFromPointToPoint) {
    BezierPath p;
    p.moveToPoint({0, 0});
    // The two lines meet at a right angle in (10, 0), so a circle of radius 5 touches them 5 away
    // from that corner, at (5, 0) and (10, 5), with its centre at (5, 5). The path gets a line to
    // the first touching point and a curve to the second.
    p.appendBezierPathWithArcFromPoint({10, 0}, {10, 10}, 5);
    ASSERT_EQ(p.elementCount(), 3);
    Point pts[3];
    EXPECT_EQ(p.elementAtIndex(1, pts), K::LineTo);
    EXPECT_NEAR(pts[0].x, 5, 1e-9);
    EXPECT_NEAR(pts[0].y, 0, 1e-9);
    EXPECT_EQ(p.elementAtIndex(2, pts), K::CurveTo);
    EXPECT_NEAR(pts[2].x, 10, 1e-12);
    EXPECT_NEAR(pts[2].y, 5, 1e-12);
    // The end points alone would also fit a curve bulging the wrong way; its middle has to lie 5
    // from the centre as well.
    const Point mid = bezier::cubicAt({5, 0}, pts[0], pts[1], pts[2], 0.5);
    EXPECT_NEAR(std::hypot(mid.x - 5, mid.y - 5), 5, 0.01);

    // Turning right runs the arc the other way, still tangent to both lines.
    BezierPath right;
    right.moveToPoint({0, 0});
    right.appendBezierPathWithArcFromPoint({10, 0}, {10, -10}, 5);
    EXPECT_NEAR(right.currentPoint().x, 10, 1e-12);
    EXPECT_NEAR(right.currentPoint().y, -5, 1e-12);

    BezierPath collinear;
    collinear.moveToPoint({0, 0});
    // No circle can touch both directions of a straight run, so only the line to the corner is
    // added.
    collinear.appendBezierPathWithArcFromPoint({10, 0}, {20, 0}, 5);
    expectSteps(collinear, {{K::MoveTo, {{0, 0}}}, {K::LineTo, {{10, 0}}}});

    BezierPath empty;
    // Without a current point there is no first line to be tangent to, and the path stays empty.
    empty.appendBezierPathWithArcFromPoint({10, 0}, {20, 0}, 5);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(BezierPath, CloseAndImplicitMove) {
    BezierPath p;
    p.lineToPoint({1, 1});  // no current point: ignored
    EXPECT_TRUE(p.isEmpty());
    p.moveToPoint({0, 0});
    p.lineToPoint({10, 0});
    p.lineToPoint({10, 10});
    p.closePath();
    p.closePath();  // nothing left to close
    EXPECT_EQ(p.currentPoint(), (Point{0, 0}));
    // A line after a close opens a new subpath: a move to the closed one's start, (0, 0), is put
    // in before it.
    p.lineToPoint({5, 5});
    expectSteps(p, {{K::MoveTo, {{0, 0}}},
                    {K::LineTo, {{10, 0}}},
                    {K::LineTo, {{10, 10}}},
                    {K::ClosePath, {{0, 0}}},
                    {K::MoveTo, {{0, 0}}},
                    {K::LineTo, {{5, 5}}}});

    // Moving a subpath's start moves its close too.
    const Point start{2, 3};
    p.setAssociatedPoints(&start, 0);
    Point pts[3];
    p.elementAtIndex(3, pts);
    EXPECT_EQ(pts[0], start);
    // An index past the end answers ClosePath.
    EXPECT_EQ(p.elementAtIndex(99, pts), K::ClosePath);
}

TEST(BezierPath, SetAssociatedPointsOfCurve) {
    BezierPath p;
    p.moveToPoint({0, 0});
    // The end point comes first here and the control points after it, whereas elementAtIndex and
    // setAssociatedPoints put the end last.
    p.curveToPoint({30, 0}, {10, 10}, {20, 10});
    const Point moved[3] = {{1, 2}, {3, 4}, {5, 6}};
    p.setAssociatedPoints(moved, 1);
    Point pts[3];
    EXPECT_EQ(p.elementAtIndex(1, pts), K::CurveTo);
    EXPECT_EQ(pts[0], moved[0]);
    EXPECT_EQ(pts[1], moved[1]);
    EXPECT_EQ(pts[2], moved[2]);
    // The current point has to follow when the last element's end is moved.
    EXPECT_EQ(p.currentPoint(), moved[2]);
}

TEST(BezierPath, BoundsAreTightControlPointBoundsAreNot) {
    BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({100, 0}, {0, 100}, {100, 100});
    EXPECT_EQ(p.controlPointBounds(), makeRect(0, 0, 100, 100));
    const Rect b = p.bounds();
    // With control heights 0, 100, 100, 0 the curve's height is 300t(1 - t), which peaks at 75 for
    // t = 0.5, although the control points reach 100.
    EXPECT_NEAR(b.size.height, 75, 1e-9);
    EXPECT_NEAR(b.size.width, 100, 1e-9);
    EXPECT_EQ(BezierPath().bounds(), kRectZero);
    const Rect oval = BezierPath::bezierPathWithOvalInRect(makeRect(0, 0, 20, 10)).bounds();
    EXPECT_NEAR(oval.size.width, 20, 1e-9);
    EXPECT_NEAR(oval.size.height, 10, 1e-9);
}

struct ContainsCase {
    Point point;
    bool nonZero;
    bool evenOdd;
};

TEST(BezierPath, ContainsPointUnderBothWindingRules) {
    BezierPath s = star();
    const ContainsCase cases[] = {
        {{0, 0}, true, false},      // the pentagon in the middle winds twice
        {{0, 80}, true, true},      // inside the top point
        {{0, 120}, false, false},   // above the star
        {{-90, -90}, false, false}, // between two lower points
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.containsPoint(c.point, WindingRule::NonZero), c.nonZero) << c.point.x << "," << c.point.y;
        // toQPainterPath takes the fill rule from the path, so it has to be set before the
        // comparison with Qt. It stays set for the later points, which shows that a rule passed as
        // an argument wins over the path's own.
        s.setWindingRule(WindingRule::EvenOdd);
        EXPECT_EQ(s.containsPoint(c.point, WindingRule::EvenOdd), c.evenOdd) << c.point.x << "," << c.point.y;
        // Agrees with Qt's own fill test.
        EXPECT_EQ(s.toQPainterPath().contains(QPointF(c.point.x, c.point.y)), c.evenOdd);
        // The one-argument form tests under the non-zero rule, whatever the path's own rule.
        EXPECT_EQ(s.containsPoint(c.point), c.nonZero) << c.point.x << "," << c.point.y;
    }
    const BezierPath oval = BezierPath::bezierPathWithOvalInRect(makeRect(0, 0, 100, 50));
    EXPECT_TRUE(oval.containsPoint({50, 25}, WindingRule::NonZero));
    EXPECT_TRUE(oval.containsPoint({1, 25}, WindingRule::NonZero));
    // Inside the bounding rectangle but outside the oval: (47/50)² + (22/25)² is about 1.66, more
    // than 1.
    EXPECT_FALSE(oval.containsPoint({3, 3}, WindingRule::NonZero));
    // An open subpath fills as if closed.
    BezierPath open;
    open.moveToPoint({0, 0});
    open.lineToPoint({10, 0});
    open.lineToPoint({10, 10});
    // The implied closing edge is the diagonal from (10, 10) back to (0, 0): (8, 2) lies on the
    // filled side and (2, 8) beyond it.
    EXPECT_TRUE(open.containsPoint({8, 2}, WindingRule::NonZero));
    EXPECT_FALSE(open.containsPoint({2, 8}, WindingRule::NonZero));
}

// The one-argument form is the path itself and the area it encloses: points on the outline
// count, on every edge, on open lines and on curves; the fill form misses some of them.
TEST(BezierPath, ContainsPointIncludesTheOutline) {
    const BezierPath rect = BezierPath::bezierPathWithRect(makeRect(0, 0, 10, 10));
    BezierPath line;
    line.moveToPoint({0, 0});
    line.lineToPoint({3, 1});
    BezierPath curve;
    curve.moveToPoint({0, 0});
    // The arch peaks at three quarters of 80, so 60, at x = 50. That puts (50, 30) under it and
    // (50, 70) above.
    curve.curveToPoint({100, 0}, {30, 80}, {70, 80});
    // The formula takes its points in drawing order, so the end (100, 0) comes last. The result
    // lies on the curve only up to rounding, which the outline test has to tolerate.
    const Point onCurve = bezier::cubicAt({0, 0}, {30, 80}, {70, 80}, {100, 0}, 0.3);
    BezierPath evenOddStar = star();
    evenOddStar.setWindingRule(WindingRule::EvenOdd);
    // The fill form counts the rectangle's edges at 0 and not those at 10. For the point on the
    // curve its answer depends on rounding, so that row takes the expected fill from the function
    // itself and really checks only the outline form. The row at 10.001 keeps the outline's
    // tolerance below 0.001. The paths are held by reference; the temporary empty one lives as
    // long as the array because it is bound in its brace initialiser.
    const struct {
        const char* what;
        const BezierPath& path;
        Point point;
        bool contains; // one-argument form
        bool fill;     // fill form, non-zero rule
    } cases[] = {
        {"rect inside", rect, {5, 5}, true, true},
        {"rect bottom edge", rect, {5, 0}, true, true},
        {"rect left edge", rect, {0, 5}, true, true},
        {"rect top edge", rect, {5, 10}, true, false},
        {"rect right edge", rect, {10, 5}, true, false},
        {"rect far corner", rect, {10, 10}, true, false},
        {"rect just outside", rect, {5, 10.001}, false, false},
        {"open line end", line, {3, 1}, true, false},
        {"open line middle", line, {1.5, 0.5}, true, false},
        {"open line beside", line, {1.5, 0.6}, false, false},
        {"curve on it", curve, onCurve, true, curve.containsPoint(onCurve, WindingRule::NonZero)},
        {"curve under the arch", curve, {50, 30}, true, true},
        {"curve above the arch", curve, {50, 70}, false, false},
        {"even-odd hole of a star", evenOddStar, {0, 0}, true, true},
        {"empty path", BezierPath(), {0, 0}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.path.containsPoint(c.point), c.contains) << c.what;
        EXPECT_EQ(c.path.containsPoint(c.point, WindingRule::NonZero), c.fill) << c.what;
    }
    // A coordinate that is not a number lies neither in nor on the path.
    EXPECT_FALSE(rect.containsPoint({std::nan(""), 0}));
}

TEST(BezierPath, FlatteningStaysWithinFlatness) {
    BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({300, 0}, {0, 400}, {300, -200});
    // The same curve in formula order, with the end last, as the reference for measuring the
    // flattened path.
    const Point c[4] = {{0, 0}, {0, 400}, {300, -200}, {300, 0}};
    for (double flatness : {0.6, 0.1, 2.0}) {
        p.setFlatness(flatness);
        // Without an argument the path's own flatness is the tolerance, and the flattened copy
        // must keep that setting.
        const BezierPath flat = p.bezierPathByFlatteningPath();
        EXPECT_EQ(flat.flatness(), flatness);
        std::vector<Point> poly;
        for (int i = 0; i < flat.elementCount(); ++i) {
            Point q[3];
            EXPECT_NE(flat.elementAtIndex(i, q), K::CurveTo);
            poly.push_back(q[0]);
        }
        // Exact equality: the last vertex has to be the curve's own end, not a computed
        // approximation.
        EXPECT_EQ(poly.back(), c[3]);
        // Every curve point lies within `flatness` of the polygon.
        double worst = 0;
        for (int s = 0; s <= 2000; ++s) {
            const Point b = bezier::cubicAt(c[0], c[1], c[2], c[3], s / 2000.0);
            double best = 1e9;
            for (std::size_t i = 1; i < poly.size(); ++i) {
                const Point a = poly[i - 1], e = poly[i];
                const double dx = e.x - a.x, dy = e.y - a.y, len2 = dx * dx + dy * dy;
                // Projects the sample onto the segment's line and clamps to 0..1, so that the
                // distance is to the segment and not to its extension. A segment of no length
                // falls back to its first point, avoiding a division by zero.
                const double t = len2 > 0 ? std::clamp(((b.x - a.x) * dx + (b.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
                best = std::min(best, std::hypot(a.x + t * dx - b.x, a.y + t * dy - b.y));
            }
            worst = std::max(worst, best);
        }
        EXPECT_LE(worst, flatness) << flatness;
        // Keeps the tolerance from being met merely by cutting the curve into very many pieces.
        EXPECT_LT(flat.elementCount(), 400);
    }
}

TEST(BezierPath, DefaultFlatnessIsTakenByNewPaths) {
    const double old = BezierPath::defaultFlatness();
    EXPECT_EQ(old, 0.6);
    BezierPath::setDefaultFlatness(2.5);
    EXPECT_EQ(BezierPath().flatness(), 2.5);
    // The default outlives this test, so later paths would start at 2.5 without this line. The
    // check above is an EXPECT, so a mismatch there still lets it run.
    BezierPath::setDefaultFlatness(old);
    EXPECT_EQ(BezierPath().flatness(), 0.6);
}

TEST(BezierPath, Reversing) {
    BezierPath p;
    p.moveToPoint({0, 0});
    p.lineToPoint({10, 0});
    p.curveToPoint({20, 10}, {15, 0}, {20, 5});
    p.closePath();
    p.moveToPoint({100, 100});
    p.lineToPoint({110, 100});
    // Each subpath is turned round by itself and they keep their order. The closed one now starts
    // at (20, 10), its last point before the close, so the edge between (20, 10) and (0, 0) is
    // still the one drawn by the close.
    const BezierPath r = p.bezierPathByReversingPath();
    expectSteps(r, {{K::MoveTo, {{20, 10}}},
                    {K::CurveTo, {{10, 0}}},
                    {K::LineTo, {{0, 0}}},
                    {K::ClosePath, {{20, 10}}},
                    {K::MoveTo, {{110, 100}}},
                    {K::LineTo, {{100, 100}}}});
    Point pts[3];
    r.elementAtIndex(1, pts);
    // Running a curve backwards swaps its control points: (15, 0), (20, 5) becomes (20, 5), (15,
    // 0).
    EXPECT_EQ(pts[0], (Point{20, 5}));
    EXPECT_EQ(pts[1], (Point{15, 0}));
    EXPECT_EQ(r.bezierPathByReversingPath(), p);
}

TEST(BezierPath, TransformAndAppend) {
    BezierPath p = BezierPath::bezierPathWithRect(makeRect(0, 0, 10, 10));
    AffineTransform t;
    t.translateXBy(5, 5);
    p.transformUsingAffineTransform(t);
    EXPECT_EQ(p.bounds(), makeRect(5, 5, 10, 10));
    Point pts[3];
    // Element 4 is the close. Its stored point must be transformed too, or a line added after it
    // would start from the old corner.
    p.elementAtIndex(4, pts);
    EXPECT_EQ(pts[0], (Point{5, 5}));

    // The path is source and target at once, so exactly the five elements present at the call must
    // be copied, not those being added.
    p.appendBezierPath(p);
    EXPECT_EQ(p.elementCount(), 10);
    p.closePath();  // the appended copy is already closed
    EXPECT_EQ(p.elementCount(), 10);
    p.lineToPoint({0, 0});
    EXPECT_EQ(p.elementAtIndex(10, pts), K::MoveTo);
    EXPECT_EQ(pts[0], (Point{5, 5}));
}

TEST(BezierPath, CopyKeepsEverySettingAndEqualityCoversThem) {
    BezierPath p = BezierPath::bezierPathWithOvalInRect(makeRect(0, 0, 4, 4));
    p.setLineWidth(3);
    p.setLineCapStyle(LineCapStyle::Round);
    p.setLineJoinStyle(LineJoinStyle::Bevel);
    p.setMiterLimit(4);
    p.setFlatness(0.2);
    p.setWindingRule(WindingRule::EvenOdd);
    const double dash[] = {4, 2, 1};
    p.setLineDash(dash, 3, 1.5);
    const BezierPath c = p.copy();
    EXPECT_EQ(c, p);
    // Paths that compare equal must hash equal.
    EXPECT_EQ(c.hash(), p.hash());
    int count = 0;
    double phase = 0;
    // getLineDash is given no buffer size; the caller has to provide room for the whole pattern,
    // three entries here.
    double got[3];
    c.getLineDash(got, &count, &phase);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(phase, 1.5);
    EXPECT_EQ(got[2], 1);

    BezierPath d = p.copy();
    // One changed setting is enough to break equality, as is one added line below, with everything
    // else the same.
    d.setMiterLimit(5);
    EXPECT_FALSE(d == p);
    BezierPath e = p.copy();
    e.lineToPoint({1, 1});
    EXPECT_FALSE(e == p);

    std::vector<double> longDash(40, 1.0);
    d.setLineDash(longDash.data(), 40, 0);
    // A pattern longer than 16 entries is cut to 16.
    EXPECT_EQ(d.lineDash().size(), 16u);
}

TEST(BezierPath, QPainterPathRoundTrip) {
    BezierPath p = BezierPath::bezierPathWithRoundedRect(makeRect(0, 0, 40, 20), 5, 5);
    // QPainterPath has no close element of its own, so the conversion back has to recognise the
    // rounded rectangle's close. This open line after it must come back without one.
    p.moveToPoint({100, 100});
    p.lineToPoint({120, 100});
    p.setWindingRule(WindingRule::EvenOdd);
    const QPainterPath q = p.toQPainterPath();
    EXPECT_EQ(q.fillRule(), Qt::OddEvenFill);
    const BezierPath back = BezierPath::fromQPainterPath(q);
    EXPECT_EQ(back.kinds(), p.kinds());
    EXPECT_EQ(back.points(), p.points());
    EXPECT_EQ(back.windingRule(), WindingRule::EvenOdd);
}

namespace {

// A line from the origin 100 long and 10 wide.
BezierPath wideLine() {
    BezierPath line;
    line.moveToPoint({0, 0});
    line.lineToPoint({100, 0});
    line.setLineWidth(10);
    return line;
}

} // namespace

TEST(BezierPath, StrokedOutlineContainsTheLine) {
    BezierPath line = wideLine();
    // A width of 10 reaches 5 to either side, so y = 4.5 is inside and 5.5 is not. A butt cap
    // stops at x = 0, while a round one reaches to x = -5 and takes in (-4, 0).
    const BezierPath stroke = line.bezierPathByStrokingPath();
    EXPECT_TRUE(stroke.containsPoint({50, 4.5}));
    EXPECT_FALSE(stroke.containsPoint({50, 5.5}));
    EXPECT_FALSE(stroke.containsPoint({-2, 0}));  // butt cap
    line.setLineCapStyle(LineCapStyle::Round);
    EXPECT_TRUE(line.bezierPathByStrokingPath().containsPoint({-4, 0}));

    const double dash[] = {10, 10};
    // Round caps would lengthen each dash by 5 at both ends and reach the middle of the gap at x =
    // 15, so the caps go back to butt first. The dashes then cover 0 to 10, 20 to 30 and so on.
    line.setLineCapStyle(LineCapStyle::Butt);
    line.setLineDash(dash, 2, 0);
    const BezierPath dashed = line.bezierPathByStrokingPath();
    EXPECT_TRUE(dashed.containsPoint({5, 0}));
    EXPECT_FALSE(dashed.containsPoint({15, 0}));
}

TEST(BezierPath, DashesThatNeverEndStrokeSolid) {
    // A dash or phase Qt's dasher cannot finish (it looped forever) strokes the line solid.
    BezierPath line = wideLine();
    // Taken before a dash is set, as the outline that an endless dash has to reproduce point for
    // point.
    const BezierPath solid = line.bezierPathByStrokingPath();
    const double inf = std::numeric_limits<double>::infinity();
    const double never[] = {inf, 10};
    line.setLineDash(never, 2, 0);
    EXPECT_EQ(line.bezierPathByStrokingPath().points(), solid.points());

    const double dash[] = {10, 10};
    line.setLineDash(dash, 2, 0);
    const BezierPath dashed = line.bezierPathByStrokingPath();
    // Here the pattern is finite and only the phase is not. The expected outline is the dashed one
    // of phase 0, not the solid line.
    line.setLineDash(dash, 2, -inf);
    EXPECT_EQ(line.bezierPathByStrokingPath().points(), dashed.points());
}
