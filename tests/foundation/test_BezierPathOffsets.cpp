/*
 * Exercises functions that derive one path from another or build a shape from measurements:
 * parallel offsets, smoothing, random displacement, waves, chain parts, threads and crop marks.
 * Paths are mostly short polylines, so the expected vertices can be worked out by hand; the
 * helpers below build them and reduce a result to its on-path points. Where a result is random or
 * flattened, the tests check bounds, distances or containment instead of exact points. Degenerate
 * input, such as an empty path or a zero step, is expected to give an empty path or the input
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/BezierPathOffsets.h"

using namespace BezierPathOffsets;
using cg::BezierPath;
using cg::BezierPathElement;
using cg::Point;

namespace {

// The first point becomes the move and the others lines. Closing adds a ClosePath element without
// repeating the first point, so three points closed make four elements.
BezierPath polyline(std::initializer_list<Point> pts, bool closed = false) {
    BezierPath p;
    bool first = true;
    for (Point q : pts) {
        first ? p.moveToPoint(q) : p.lineToPoint(q);
        first = false;
    }
    if (closed)
        p.closePath();
    return p;
}

// Drops control points, so a curve counts once, by its end in pts[2]. A close contributes nothing,
// which keeps the list equal to the vertices written in a test.
std::vector<Point> onPathPoints(const BezierPath& path) {
    std::vector<Point> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        Point pts[3];
        const BezierPathElement kind = path.elementAtIndex(i, pts);
        if (kind != BezierPathElement::ClosePath)
            out.push_back(kind == BezierPathElement::CurveTo ? pts[2] : pts[0]);
    }
    return out;
}

void expectPoints(const std::vector<Point>& got, std::initializer_list<Point> want, double tol = 1e-5) {
    // The size check must be fatal, because the loop indexes got by the length of want. It leaves
    // this helper only; the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    std::size_t i = 0;
    for (Point w : want) {
        EXPECT_NEAR(got[i].x, w.x, tol) << "point " << i;
        EXPECT_NEAR(got[i].y, w.y, tol) << "point " << i;
        ++i;
    }
}

void expectRectNear(const cg::Rect& got, const cg::Rect& want, double tol) {
    EXPECT_NEAR(got.origin.x, want.origin.x, tol);
    EXPECT_NEAR(got.origin.y, want.origin.y, tol);
    EXPECT_NEAR(got.size.width, want.size.width, tol);
    EXPECT_NEAR(got.size.height, want.size.height, tol);
}

} // namespace

// Left is relative to the direction of travel: heading towards +x, a positive offset raises y and
// a negative one lowers it.
TEST(BezierPathOffsets, SimpleOffsetMovesPointsToTheLeft) {
    expectPoints(onPathPoints(paralleloidPathWithOffset(polyline({{0, 0}, {10, 0}}), 2)),
                 {{0, 2}, {10, 2}});
    expectPoints(onPathPoints(paralleloidPathWithOffset(polyline({{0, 0}, {10, 0}}), -2)),
                 {{0, -2}, {10, -2}});
    EXPECT_TRUE(paralleloidPathWithOffset(BezierPath(), 3).isEmpty());

    // A curve's first control point follows the previous element, the rest its own direction.
    BezierPath curve;
    curve.moveToPoint({0, 0});
    curve.curveToPoint({10, 10}, {0, 5}, {5, 10});
    const BezierPath moved = paralleloidPathWithOffset(curve, 1);
    Point pts[3];
    ASSERT_EQ(moved.elementAtIndex(1, pts), BezierPathElement::CurveTo);
    EXPECT_NEAR(pts[0].x, -1, 1e-6);  // the move's direction runs up to (0, 5)
    EXPECT_NEAR(pts[0].y, 5, 1e-6);
    EXPECT_NEAR(pts[2].x, 10, 1e-6);  // the curve ends heading right: moved up
    EXPECT_NEAR(pts[2].y, 11, 1e-6);
}

TEST(BezierPathOffsets, ZeroOffsetAnswersTheReceiver) {
    BezierPath p = BezierPath::bezierPathWithOvalInRect(cg::makeRect(0, 0, 10, 10));
    EXPECT_EQ(paralleloidPathWithOffset2(p, 0), p);
    // Zero must return before any flattening, or the oval's curves would come back as lines and
    // the equality would fail.
    EXPECT_EQ(paralleloidPathWithOffset22(p, 0), p);
    // A non-zero offset of a curved path works on its flattening: lines only.
    const BezierPath offset = paralleloidPathWithOffset2(p, 1);
    for (BezierPathElement k : offset.kinds())
        EXPECT_NE(k, BezierPathElement::CurveTo);
}

TEST(BezierPathOffsets, JoinedOffsetCorners) {
    // The path heads right and then turns left at (10, 0). Its left side is thus the inner side of
    // the corner, where the offset lines meet at (9, 1), and its right side the outer one, where
    // they meet at (11, -1).
    const BezierPath l = polyline({{0, 0}, {10, 0}, {10, 10}});
    expectPoints(onPathPoints(paralleloidPathWithOffset3(l, 1, cg::LineJoinStyle::Miter)),
                 {{0, 1}, {9, 1}, {9, 10}});
    // On the outer side the joins differ: bevel cuts the corner, round adds an arc.
    expectPoints(onPathPoints(paralleloidPathWithOffset3(l, -1, cg::LineJoinStyle::Miter)),
                 {{0, -1}, {11, -1}, {11, 10}});
    expectPoints(onPathPoints(paralleloidPathWithOffset3(l, -1, cg::LineJoinStyle::Bevel)),
                 {{0, -1}, {10, -1}, {11, 0}, {11, 10}});
    const BezierPath round = paralleloidPathWithOffset3(l, -1, cg::LineJoinStyle::Round);
    const std::vector<Point> r = onPathPoints(round);
    ASSERT_GE(r.size(), 4u);
    // The arc begins and ends where the bevel does, at (10, -1) and (11, 0), so the join styles
    // differ only between those two points.
    EXPECT_NEAR(r[1].x, 10, 1e-5);
    EXPECT_NEAR(r[1].y, -1, 1e-5);
    EXPECT_NEAR(r[r.size() - 2].x, 11, 1e-5);
    EXPECT_NEAR(r[r.size() - 2].y, 0, 1e-5);
    for (Point p : r) {  // the arc keeps its distance from the corner
        if (p.x > 10 && p.y < 0) {
            EXPECT_NEAR(std::hypot(p.x - 10, p.y), 1, 1e-5);
        }
    }

    // Inner side of an inner (inside) offset stays mitred whatever the style.
    for (auto style : {cg::LineJoinStyle::Miter, cg::LineJoinStyle::Round, cg::LineJoinStyle::Bevel})
        expectPoints(onPathPoints(paralleloidPathWithOffset3(l, 1, style)), {{0, 1}, {9, 1}, {9, 10}});
}

TEST(BezierPathOffsets, JoinedOffsetOfClosedSquares) {
    // Counter-clockwise: the left side is inside.
    const BezierPath ccw = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    // The closing edge has to be joined to the first edge as at the other corners. Each side moves
    // in by 1, which leaves 8 of the 10 units.
    const BezierPath inner = paralleloidPathWithOffset3(ccw, 1, cg::LineJoinStyle::Miter);
    EXPECT_EQ(inner.kinds().back(), BezierPathElement::ClosePath);
    expectRectNear(inner.bounds(), cg::makeRect(1, 1, 8, 8), 1e-5);
    // The move sits on the corner at the start, not half way along the edge.
    EXPECT_NEAR(onPathPoints(inner).front().x, 1, 1e-5);
    EXPECT_NEAR(onPathPoints(inner).front().y, 1, 1e-5);
    // Clockwise: outside, rounded corners keep the distance.
    const BezierPath cw = polyline({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, true);
    const BezierPath outer = paralleloidPathWithOffset3(cw, 1, cg::LineJoinStyle::Round);
    expectRectNear(outer.bounds(), cg::makeRect(-1, -1, 12, 12), 1e-3);
    EXPECT_TRUE(outer.containsPoint({-0.5, 5}));
    // This point is about 1.27 from the corner (0, 0), outside an arc of radius 1, though a mitred
    // corner reaching (-1, -1) would contain it.
    EXPECT_FALSE(outer.containsPoint({-0.9, -0.9}));
    // A miter limit caps a spike.
    BezierPath sharp = polyline({{0, 0}, {100, 0}, {0, 1}});
    // The limit is read from the path being offset. At this corner of about 0.01 radians a full
    // miter would reach some 200 units; a limit of 2 with an offset of 1 holds it to 2. The corner
    // stays a single point rather than being split in two as a bevel would be.
    sharp.setMiterLimit(2);
    const std::vector<Point> spike = onPathPoints(paralleloidPathWithOffset3(sharp, -1, cg::LineJoinStyle::Miter));
    ASSERT_EQ(spike.size(), 3u);
    EXPECT_NEAR(std::hypot(spike[1].x - 100, spike[1].y), 2.0, 1e-5);
}

TEST(BezierPathOffsets, TaperedOffset) {
    // The offset grows from the first value to the last along the path, so the middle one of three
    // evenly spaced points gets 1, half way between 0 and 2.
    const BezierPath p = polyline({{0, 0}, {10, 0}, {20, 0}});
    expectPoints(onPathPoints(offsetPathWithStartingOffset(p, 0, 2)), {{0, 0}, {10, 1}, {20, 2}});
    // One element: no division by zero, the starting offset applies.
    expectPoints(onPathPoints(offsetPathWithStartingOffset2(polyline({{5, 5}}), 3, 9)), {{5, 8}});
}

TEST(BezierPathOffsets, InterpolatingPassesThroughThePoints) {
    const BezierPath p = polyline({{0, 0}, {10, 10}, {20, 0}, {30, 10}});
    EXPECT_EQ(bezierPathByInterpolatingPath(p, 0), p);
    const BezierPath smooth = bezierPathByInterpolatingPath(p, 0.8);
    ASSERT_EQ(smooth.elementCount(), 4);
    expectPoints(onPathPoints(smooth), {{0, 0}, {10, 10}, {20, 0}, {30, 10}});
    // At an interior point the two control points lie on one line through it.
    Point in[3], out[3];
    smooth.elementAtIndex(1, in);
    smooth.elementAtIndex(2, out);
    // A zero cross product puts both handles on one line through (10, 10). That alone would also
    // allow them on the same side, so the next check asks that they lie on opposite sides in x.
    const double cross = (in[1].x - 10) * (out[0].y - 10) - (in[1].y - 10) * (out[0].x - 10);
    EXPECT_NEAR(cross, 0, 1e-6);
    EXPECT_EQ(out[0].x > 10, in[1].x < 10);
    // The first curve takes the control point before its end for both.
    EXPECT_EQ(in[0], in[1]);

    const BezierPath square = polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
    const BezierPath round = bezierPathByInterpolatingPath(square, 1.5);  // clamped to 1
    // The source has five elements. The closing edge becomes a curve of its own, and the ClosePath
    // is kept after it.
    EXPECT_EQ(round.elementCount(), 6);  // move, four curves, close
    EXPECT_EQ(round.kinds().back(), BezierPathElement::ClosePath);
    EXPECT_EQ(round, bezierPathByInterpolatingPath(square, 1));
}

TEST(BezierPathOffsets, FilletAndCornerAngles) {
    // The corner is the middle point. The fillet starts 2 units from it towards the first point
    // and ends 2 units towards the last, with both control points on the corner itself.
    const Point v[3] = {{0, 10}, {0, 0}, {10, 0}};
    const BezierPath f = filletPathForVertex(v, 2);
    Point pts[3];
    f.elementAtIndex(0, pts);
    EXPECT_EQ(pts[0], (Point{0, 2}));
    f.elementAtIndex(1, pts);
    EXPECT_EQ(pts[0], (Point{0, 0}));
    EXPECT_EQ(pts[1], (Point{0, 0}));
    EXPECT_EQ(pts[2], (Point{2, 0}));

    EXPECT_DOUBLE_EQ(minimumCornerAngle(polyline({{0, 0}})), M_PI);
    EXPECT_NEAR(minimumCornerAngle(polyline({{0, 0}, {10, 0}, {10, 10}})), M_PI / 2, 1e-6);
    // The angle measured is the change of direction, not the angle enclosed by the two edges: this
    // nearly straight path gives about 0.1, not something near pi. The right angle above cannot
    // tell the two apart, and a path without a corner gives pi.
    EXPECT_NEAR(minimumCornerAngle(polyline({{0, 0}, {10, 0}, {20, 1}, {30, 1}})), std::atan2(1, 10), 1e-6);
}

TEST(BezierPathOffsets, RandomisedPointsStayWithinTheAmount) {
    const BezierPath p = polyline({{0, 0}, {48, 0}, {48, 24}}, true);
    const BezierPath r = bezierPathByRandomisingPoints(p, 4);
    ASSERT_EQ(r.elementCount(), p.elementCount());
    Point a[3], b[3];
    p.elementAtIndex(0, a);
    r.elementAtIndex(0, b);
    EXPECT_EQ(a[0], b[0]);  // moves stay
    // The amount is the full width of the spread, so 4 allows 2 either way on each axis. The loop
    // stops before element 3, the close, which has no point to compare.
    for (int i = 1; i < 3; ++i) {
        p.elementAtIndex(i, a);
        r.elementAtIndex(i, b);
        EXPECT_LE(std::fabs(a[0].x - b[0].x), 2);
        EXPECT_LE(std::fabs(a[0].y - b[0].y), 2);
    }
    // Amount 0: a 24th of the smaller side, so at most 0.5 here.
    const BezierPath d = bezierPathByRandomisingPoints(p, 0);
    d.elementAtIndex(1, b);
    // The bounds are 48 by 24, so the default amount is 24 / 24 = 1, or 0.5 either way.
    EXPECT_LE(std::fabs(b[0].x - 48), 0.5);
    EXPECT_TRUE(bezierPathByRandomisingPoints(BezierPath(), 3).isEmpty());
}

TEST(BezierPathOffsets, FragmentedLines) {
    // Whole fragments of 3 are laid from the start and the last piece takes what is left, 1 unit
    // here, so the original end point is kept exactly.
    expectPoints(onPathPoints(bezierPathWithFragmentedLineSegments(polyline({{0, 0}, {10, 0}}), 3)),
                 {{0, 0}, {3, 0}, {6, 0}, {9, 0}, {10, 0}});
    // Zero-length lines vanish; a fragment length of 0 would never end: plain copy.
    EXPECT_EQ(bezierPathWithFragmentedLineSegments(polyline({{0, 0}, {0, 0}, {4, 0}}), 10).elementCount(), 2);
    const BezierPath p = polyline({{0, 0}, {10, 0}});
    EXPECT_EQ(bezierPathWithFragmentedLineSegments(p, 0), p);
    EXPECT_EQ(bezierPathWithFragmentedLineSegments(p, -1), p);
}

TEST(BezierPathOffsets, ChainLinksAndSprockets) {
    const BezierPath link = bezierPathWithStandardChainLink();
    EXPECT_EQ(link.windingRule(), cg::WindingRule::EvenOdd);
    // The unit link has its pins at (0, 0) and (1, 0) and reaches 0.4 beyond them, hence 1 + 2 *
    // 0.4 = 1.8 long and 0.8 high.
    expectRectNear(link.bounds(), cg::makeRect(-0.4, -0.4, 1.8, 0.8), 1e-3);
    // The path's own winding rule has to be passed along: the holes are tested under even-odd
    // counting, which leaves them empty whichever way they are drawn.
    EXPECT_TRUE(link.containsPoint({0.5, 0}, link.windingRule()));
    EXPECT_FALSE(link.containsPoint({0, 0}, link.windingRule()));  // the pin holes
    EXPECT_FALSE(link.containsPoint({1, 0}, link.windingRule()));

    // The link is scaled by the distance between the points, 20, and turned to run upwards. The
    // margin of 0.4 becomes 8, giving 16 across and 20 + 16 = 36 along.
    const BezierPath moved = bezierPathWithStandardChainLinkFromPoint({10, 10}, {10, 30});
    expectRectNear(moved.bounds(), cg::makeRect(10 - 8, 10 - 8, 16, 36), 1e-3);

    const double pitch = 12.7;
    const BezierPath s = bezierPathWithSprocketPitch(pitch, 12);
    // R is the radius of a circle on which 12 chords of one pitch close up, about 24.5. A tooth
    // points along the x axis and the roller seats lie half a step, 15 degrees, to either side of
    // it.
    const double R = pitch / (2 * std::sin(M_PI / 12));
    EXPECT_FALSE(s.containsPoint({0, 0}));  // the hole
    EXPECT_TRUE(s.containsPoint({R - pitch / 3.6 - 1, 0}));  // below a tooth's root
    EXPECT_FALSE(s.containsPoint({R * std::cos(M_PI / 12), R * std::sin(M_PI / 12)}));  // a roller seat
    EXPECT_GT(cg::rectGetWidth(s.bounds()), 2 * R);
    EXPECT_LT(cg::rectGetWidth(s.bounds()), 2 * (R + pitch));
    EXPECT_TRUE(bezierPathWithSprocketPitch(pitch, 2).isEmpty());
    EXPECT_TRUE(bezierPathWithSprocketPitch(0, 12).isEmpty());
}

TEST(BezierPathOffsets, ThreadsBoltsAndCropMarks) {
    // The height of an equilateral triangle with side 2, the pitch used here. Half of it stands
    // out on each side of the nominal diameter of 10, so the bar is 10 + h high.
    const double h = 2 * 0.8660254038;
    const BezierPath bar = bezierPathWithThreadedBarOfLength(20, 10, 2, kThreadedBarClosed | kThreadedBarJoinEnds);
    EXPECT_EQ(bar.kinds().back(), BezierPathElement::ClosePath);
    // Half-pitch steps while they stay half a pitch short of the length.
    expectRectNear(bar.bounds(), cg::makeRect(0, h / 2 - 5 - h, 19, 10 + h), 1e-6);
    EXPECT_TRUE(bezierPathWithThreadedBarOfLength(20, 10, 0, 1).isEmpty());  // no pitch, no loop

    const BezierPath lines = bezierPathWithThreadLinesOfLength(4, 10, 2);
    // Four half-pitch steps, each a move and a slanted line after the first move.
    EXPECT_EQ(lines.elementCount(), 1 + 2 * 3);

    const BezierPath bolt = bezierPathWithBoltOfLength(50, 10, 2, 16, 8, 5, 0);
    EXPECT_NEAR(cg::rectGetMaxX(bolt.bounds()), 50, 1e-9);
    // A hexagon 16 across its flats measures 16 / cos(30 degrees), about 18.5, across its corners.
    // The 16 passed in is therefore the distance between flats.
    EXPECT_NEAR(cg::rectGetHeight(bolt.bounds()), 16 / 0.8660254038, 1e-6);

    const cg::Rect r = cg::makeRect(10, 20, 100, 50);
    EXPECT_EQ(bezierPathWithCropMarksForRect(r, 0), BezierPath::bezierPathWithRect(r));
    const BezierPath extended = bezierPathWithCropMarksForRect(r, 5);
    EXPECT_EQ(extended.bounds(), cg::makeRect(5, 15, 110, 60));
    const BezierPath marks = bezierPathWithCropMarksForRect(r, 8, 3);
    // Sixteen elements are eight separate marks of one move and one line each. The first lies
    // along the edge y = 20 and runs from 3 outside the left side, x = 7, to 8 inside it, x = 18.
    EXPECT_EQ(marks.elementCount(), 16);
    Point a[3], b[3];
    marks.elementAtIndex(0, a);
    marks.elementAtIndex(1, b);
    EXPECT_EQ(a[0], (Point{7, 20}));
    EXPECT_EQ(b[0], (Point{18, 20}));
}

TEST(BezierPathOffsets, ZigZagAndWaves) {
    const BezierPath line = polyline({{0, 0}, {10, 0}});
    // Vertices over positions 0, 3, 6 and 10, alternately below and above.
    const BezierPath zig = bezierPathWithZig(line, 3, 1);
    std::vector<Point> pts = onPathPoints(zig);
    ASSERT_EQ(pts.size(), 5u);  // the first point's move, then the four vertices
    expectPoints({pts.begin() + 1, pts.end()}, {{0, -1}, {3, 1}, {6, -1}, {10, 1}});
    EXPECT_EQ(bezierPathWithZig(line, 3, 0), line);
    EXPECT_EQ(bezierPathWithZig(line, 0, 1), line);  // no wavelength: no endless loop
    EXPECT_EQ(bezierPathWithWavelength(line, 1e-12, 1, 1), line);  // nor billions of vertices

    const BezierPath wave = bezierPathWithWavelength(line, 3, 1, 0.5);
    pts = onPathPoints(wave);
    ASSERT_EQ(pts.size(), 5u);
    EXPECT_NEAR(pts.back().x, 10, 1e-5);
    EXPECT_EQ(wave.kinds().back(), BezierPathElement::CurveTo);
    Point c[3];
    // Element 0 is the move and element 1 leads to the first vertex, (0, -1). This curve goes on
    // to (3, 1), with its handles 0.5 in from either end, at x = 0.5 and 2.5.
    wave.elementAtIndex(2, c);  // the first curve's handles run along the path
    EXPECT_NEAR(c[0].x, 0.5, 1e-5);
    EXPECT_NEAR(c[0].y, -1, 1e-5);
    EXPECT_NEAR(c[1].x, 2.5, 1e-5);
    // Without any spread the handles have no length, and the result equals the zigzag element for
    // element.
    EXPECT_EQ(bezierPathWithWavelength(line, 3, 1, 0), zig);

    // A closed outline gives a closed wave.
    const BezierPath square = polyline({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true);
    EXPECT_EQ(bezierPathWithWavelength(square, 5, 1, 0.5).kinds().back(), BezierPathElement::ClosePath);
    EXPECT_EQ(bezierPathWithZig(square, 5, 1).kinds().back(), BezierPathElement::ClosePath);
}

TEST(BezierPathOffsets, RoughenedStrokeOutline) {
    BezierPath line = polyline({{0, 0}, {100, 0}});
    line.setLineWidth(10);
    const BezierPath plain = bezierPathWithRoughenedStrokeOutline(line, 0);
    // A line width of 10 covers y from -5 to 5, so 4 falls inside the outline and 6 outside it.
    EXPECT_TRUE(plain.containsPoint({50, 4}));
    EXPECT_FALSE(plain.containsPoint({50, 6}));
    const BezierPath rough = bezierPathWithRoughenedStrokeOutline(line, 2);
    EXPECT_GT(rough.elementCount(), plain.elementCount());
    const cg::Rect box = rough.bounds();
    // Points of the edge may stray by half the amount, 1 here; the extra 0.01 is slack.
    EXPECT_NEAR(cg::rectGetMinY(box), -5, 1.01);
    EXPECT_NEAR(cg::rectGetMaxY(box), 5, 1.01);
}

TEST(BezierPathOffsets, ElementWalkThroughADelegate) {
    struct Copier : BezierPathIterationDelegate {
        std::vector<std::tuple<int, int, bool, Point>> seen;
        // The walk hands over an output path and the delegate does the drawing, so the result
        // holds what is added here. For a move, points[3] carries the last point of its subpath,
        // which gives a delegate the direction of arrival before anything has been drawn.
        void path(BezierPath& out, int index, BezierPathElement type, const Point points[4], int subPath,
                  bool closed, void*) override {
            seen.emplace_back(index, subPath, closed, points[3]);
            if (type == BezierPathElement::MoveTo)
                out.moveToPoint(points[0]);
            else if (type == BezierPathElement::ClosePath)
                out.closePath();
            else
                out.lineToPoint(points[0]);
        }
    } copier;
    BezierPath p = polyline({{0, 0}, {10, 0}, {10, 10}}, true);
    p.moveToPoint({50, 50});
    p.lineToPoint({60, 50});
    const std::optional<BezierPath> copy = bezierPathByIteratingWithDelegate(p, &copier, nullptr);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->elementCount(), p.elementCount());
    ASSERT_EQ(copier.seen.size(), 6u);
    EXPECT_EQ(std::get<1>(copier.seen[0]), 0);
    EXPECT_TRUE(std::get<2>(copier.seen[0]));
    EXPECT_EQ(std::get<3>(copier.seen[0]), (Point{10, 10}));  // the point before the close
    EXPECT_EQ(std::get<1>(copier.seen[4]), 1);
    EXPECT_FALSE(std::get<2>(copier.seen[4]));  // the second subpath is open
    EXPECT_EQ(std::get<3>(copier.seen[4]), (Point{60, 50}));
    // A missing delegate and an empty path both give no value at all, which a caller can tell from
    // a path that merely came out empty.
    EXPECT_FALSE(bezierPathByIteratingWithDelegate(p, nullptr, nullptr));
    EXPECT_FALSE(bezierPathByIteratingWithDelegate(BezierPath(), &copier, nullptr));
}
