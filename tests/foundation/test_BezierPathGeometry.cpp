/*
 * Checks the measuring, trimming, transforming and converting functions of BezierPathGeometry on
 * paths with simple known lengths. The line and expected helpers build the inputs and the wanted
 * results, and expectClose compares points that come out of approximations. Most tests are
 * independent calls on local paths. The context test is the exception: it relies on the current
 * graphics context, so it sets that context before use and clears it afterwards.
 */
#include "PathTestShapes.h"
#include "foundation/BezierPathGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace BezierPathGeometry;
using pathtest::sameElements;

namespace {

cg::BezierPath line(cg::Point a, cg::Point b)
{
    cg::BezierPath p;
    p.moveToPoint(a);
    p.lineToPoint(b);
    return p;
}

// Spells out a wanted path as letter and point pairs. The letter 'm' starts a subpath, and other
// letters are taken as a line.
cg::BezierPath expected(std::initializer_list<std::pair<char, cg::Point>> elements)
{
    cg::BezierPath p;
    for (const auto& [kind, point] : elements) {
        if (kind == 'm')
            p.moveToPoint(point);
        else
            p.lineToPoint(point);
    }
    return p;
}

void expectClose(cg::Point a, cg::Point b, double tolerance = 1e-6)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(BezierPathGeometry, Lengths)
{
    EXPECT_EQ(length(line({0, 0}, {3, 4})), 5.0);
    cg::BezierPath triangle = line({0, 0}, {3, 0});
    triangle.lineToPoint({3, 4});
    triangle.closePath();
    // The close counts as a side: 3 + 4 + 5 = 12.
    EXPECT_NEAR(length(triangle), 12.0, 1e-5);
    EXPECT_EQ(length(cg::BezierPath{}), 0.0);
    EXPECT_EQ(lengthOfElement(triangle, 0), 0.0);
    // An index past the end answers -1, which keeps it apart from the legitimate length 0 of a
    // move.
    EXPECT_EQ(lengthOfElement(triangle, triangle.elementCount()), -1.0);
    EXPECT_NEAR(lengthOfElement(triangle, 3), 5.0, 1e-5);
    // Out-of-range ends are clamped to the path, so -5 to 99 covers the whole of it. A range whose
    // end lies before its start measures 0.
    EXPECT_NEAR(lengthOfPathFromElement(triangle, -5, 99), 12.0, 1e-5);
    EXPECT_EQ(lengthOfPathFromElement(triangle, 2, 1), 0.0);
}

TEST(BezierPathGeometry, PointAtLength)
{
    const cg::BezierPath p = line({0, 0}, {10, 0});
    double slope = -1;
    EXPECT_EQ(pointOnPathAtLength(p, 0, &slope), (cg::Point{0, 0}));
    EXPECT_EQ(slope, 0.0);
    EXPECT_EQ(pointOnPathAtLength(p, 5, &slope), (cg::Point{5, 0}));
    // A length beyond the end stops at the last point instead of extrapolating.
    EXPECT_EQ(pointOnPathAtLength(p, 50, &slope), (cg::Point{10, 0}));
    slope = -7;
    cg::BezierPath single;
    single.moveToPoint({1, 1});
    // A path with nothing but a move answers (0, 0), not its own point (1, 1), and leaves the
    // slope untouched. Callers cannot rely on slope being written.
    EXPECT_EQ(pointOnPathAtLength(single, 3, &slope), (cg::Point{0, 0}));
    EXPECT_EQ(slope, -7.0);
    cg::BezierPath up = line({0, 0}, {0, 10});
    pointOnPathAtLength(up, 4, &slope);
    // The slope is an angle in radians, not a ratio, so a vertical line has a finite value.
    EXPECT_NEAR(slope, M_PI / 2, 1e-6);
}

TEST(BezierPathGeometry, TrimmingTable)
{
    const cg::BezierPath p = line({0, 0}, {10, 0});
    EXPECT_TRUE(bezierPathByTrimmingToLength(p, 5).isEqual(expected({{'m', {0, 0}}, {'l', {5, 0}}})));
    // Asking for more than the path holds returns all of it. Trimming more than that off the
    // front, below, leaves an empty path instead.
    EXPECT_TRUE(bezierPathByTrimmingToLength(p, 20).isEqual(p));
    EXPECT_TRUE(bezierPathByTrimmingFromLength(p, 4).isEqual(expected({{'m', {4, 0}}, {'l', {10, 0}}})));
    EXPECT_TRUE(bezierPathByTrimmingFromLength(p, 20).isEmpty());
    EXPECT_TRUE(bezierPathByTrimmingFromLength(p, 0).isEqual(p));
    // The amount is the total removed around the middle: 2 taken at 5 cuts from 4 to 6 and leaves
    // two subpaths.
    EXPECT_TRUE(bezierPathByTrimmingFromCentre(p, 2).isEqual(
        expected({{'m', {0, 0}}, {'l', {4, 0}}, {'m', {6, 0}}, {'l', {10, 0}}})));
    // Here the amount comes off each end, so 1 leaves the stretch from 1 to 9.
    EXPECT_TRUE(bezierPathByTrimmingFromBothEnds(p, 1).isEqual(expected({{'m', {1, 0}}, {'l', {9, 0}}})));
    // With a third argument, the piece starts at 2 and is 3 long, ending at 5.
    EXPECT_TRUE(bezierPathByTrimmingFromLength(p, 2, 3, 0.1).isEqual(expected({{'m', {2, 0}}, {'l', {5, 0}}})));
}

TEST(BezierPathGeometry, TrimmingACurveCutsItAtTheLength)
{
    cg::BezierPath arch;
    arch.moveToPoint({0, 0});
    // The arch is symmetric, so half its length lies at t = 0.5. There x = (3 · 100 + 100) / 8 =
    // 50 and y = (3 · 100 + 3 · 100) / 8 = 75, the cut point expected from both sides.
    arch.curveToPoint({100, 0}, {0, 100}, {100, 100});
    const double total = length(arch);
    const cg::BezierPath half = bezierPathByTrimmingToLength(arch, total / 2, 0.01);
    EXPECT_NEAR(lengthWithMaximumError(half, 0.01), total / 2, 0.05);
    expectClose(lastPoint(half), {50, 75}, 0.1);
    const cg::BezierPath rest = bezierPathByTrimmingFromLength(arch, total / 2, 0.01);
    expectClose(firstPoint(rest), {50, 75}, 0.1);
    // The uncut end keeps its exact coordinates, and only the cut itself is approximate.
    EXPECT_EQ(lastPoint(rest), (cg::Point{100, 0}));
}

TEST(BezierPathGeometry, TrimmingAClosedPathOpensTheCutPiece)
{
    cg::BezierPath square = line({0, 0}, {10, 0});
    square.lineToPoint({10, 10});
    square.lineToPoint({0, 10});
    square.closePath();
    // Three sides make 30, so 35 falls halfway down the closing side from (0, 10) to (0, 0). The
    // tail must end in a plain line to (0, 0), because a close would lead back to the cut instead.
    const cg::BezierPath tail = bezierPathByTrimmingFromLength(square, 35);
    EXPECT_TRUE(tail.isEqual(expected({{'m', {0, 5}}, {'l', {0, 0}}})));
    const cg::BezierPath head = bezierPathByTrimmingToLength(square, 35);
    EXPECT_EQ(lastPoint(head), (cg::Point{0, 5}));
}

TEST(BezierPathGeometry, IdentityTransformsAnswerEqualPaths)
{
    cg::BezierPath p = line({0, 0}, {10, 5});
    // A width set by hand shows whether line settings are carried over, both by the identity cases
    // and by the real rotation.
    p.setLineWidth(3);
    EXPECT_TRUE(rotatedPath(p, 0, {1, 1}) == p);
    EXPECT_TRUE(scaledPath(p, 1.0, {1, 1}) == p);
    EXPECT_TRUE(insetPathBy(p, 0) == p);
    const cg::BezierPath turned = rotatedPath(p, M_PI, {0, 0});
    expectClose(lastPoint(turned), {-10, -5});
    EXPECT_EQ(turned.lineWidth(), 3.0);
    EXPECT_TRUE(sameElements(scaledPath(p, 2, {0, 0}), line({0, 0}, {20, 10})));
    // With no point given, the flip is about the middle of the bounds: at x = 5, 0 and 10 change
    // places while y stays.
    EXPECT_TRUE(sameElements(horizontallyFlippedPath(p), line({10, 0}, {0, 5})));
    EXPECT_TRUE(sameElements(verticallyFlippedPathAboutPoint(p, {0, 0}), line({0, 0}, {10, -5})));
}

TEST(BezierPathGeometry, InsetOfAStraightLineStaysFinite)
{
    const cg::BezierPath flat = line({0, 0}, {10, 0});
    // The inset works as a scale about the centre: (10 - 2) / 10 = 0.8 moves x from 0 to 1 and
    // from 10 to 9. The height is zero, so the same division there would not be finite and y has
    // to stay as it is.
    const cg::BezierPath inset = insetPathBy(flat, 1);
    EXPECT_TRUE(inset.isEqual(line({1, 0}, {9, 0})));
    cg::BezierPath box = cg::BezierPath::bezierPathWithRect({{0, 0}, {10, 20}});
    EXPECT_EQ(insetPathBy(box, 1).bounds(), (cg::Rect{{1, 1}, {8, 18}}));
}

TEST(BezierPathGeometry, QuadraticsBecomeCubicsWithBothControlPointsOnTheQuadraticOne)
{
    cg::CGPath cgPath;
    cgPath.moveToPoint({0, 0});
    cgPath.addQuadCurveToPoint({5, 10}, {10, 0});
    // Here the control points come first and the end point last, unlike curveToPoint on
    // BezierPath. The cubic must pass through the conversion unchanged.
    cgPath.addCurveToPoint({11, 1}, {12, 2}, {13, 3});
    cgPath.addLineToPoint({20, 0});
    cgPath.closeSubpath();
    const cg::BezierPath p = bezierPathWithCGPath(cgPath);
    ASSERT_EQ(p.elementCount(), 5);
    cg::Point pts[3];
    ASSERT_EQ(p.elementAtIndex(1, pts), cg::BezierPathElement::CurveTo);
    // The quadratic's single control point (5, 10) is used for both control points of the cubic.
    EXPECT_EQ(pts[0], (cg::Point{5, 10}));
    EXPECT_EQ(pts[1], (cg::Point{5, 10}));
    EXPECT_EQ(pts[2], (cg::Point{10, 0}));
    p.elementAtIndex(2, pts);
    EXPECT_EQ(pts[1], (cg::Point{12, 2}));
    const auto back = newQuartzPath(p);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->elementCount(), 5);
    EXPECT_FALSE(newMutableQuartzPath(cg::BezierPath{}).has_value());
}

TEST(BezierPathGeometry, Subpaths)
{
    const cg::BezierPath one = line({0, 0}, {1, 1});
    ASSERT_EQ(subPaths(one).size(), 1u);
    EXPECT_TRUE(subPaths(one)[0] == one);
    cg::BezierPath two = line({0, 0}, {1, 1});
    two.moveToPoint({5, 5});
    two.lineToPoint({6, 6});
    EXPECT_EQ(countSubPaths(two), 2);
    const auto parts = subPaths(two);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_TRUE(parts[1].isEqual(line({5, 5}, {6, 6})));
    // A trailing move that draws nothing is not counted as a subpath, so the count stays at 2.
    two.moveToPoint({9, 9});
    EXPECT_EQ(countSubPaths(two), 2);
    EXPECT_EQ(countSubPaths(cg::BezierPath{}), 0);
}

TEST(BezierPathGeometry, ArrowHeadBarbsFollowTheStart)
{
    const cg::BezierPath p = line({0, 0}, {100, 0});
    const cg::BezierPath head = bezierPathWithArrowHeadForStartOfLength(p, 10, 30, false);
    // From one barb's tip to the path's start and out along the other barb.
    ASSERT_EQ(head.elementCount(), 3);
    // The 30 degrees are measured from the line to each barb, so the barbs spread 60 degrees in
    // all. With length 10 their tips lie at about (8.66, -5) and (8.66, 5).
    expectClose(head.points()[0], {10 * std::cos(-M_PI / 6), 10 * std::sin(-M_PI / 6)});
    expectClose(head.points()[1], {0, 0});
    expectClose(head.points()[2], {10 * std::cos(M_PI / 6), 10 * std::sin(M_PI / 6)});
    const cg::BezierPath endHead = bezierPathWithArrowHeadForEndOfLength(p, 10, 30, true);
    expectClose(endHead.points()[1], {100, 0});
    // The last argument closes the head into a triangle. The false passed above leaves it as two
    // open strokes.
    EXPECT_EQ(endHead.kinds().back(), cg::BezierPathElement::ClosePath);
}

TEST(BezierPathGeometry, DistanceFromStart)
{
    cg::BezierPath p = line({0, 0}, {10, 0});
    p.lineToPoint({10, 10});
    // The point is 0.5 from the second leg, within the tolerance of 2, and level with (10, 4). The
    // distance is therefore 10 + 4 = 14. A point too far from the path answers -1.
    EXPECT_NEAR(distanceFromStartOfPathAtPoint(p, {10.5, 4}, 2), 14.0, 1e-5);
    EXPECT_EQ(distanceFromStartOfPathAtPoint(p, {50, 50}, 2), -1.0);
}

TEST(BezierPathGeometry, RegionAndInverseClip)
{
    const cg::BezierPath box = cg::BezierPath::bezierPathWithRect({{0, 0}, {10, 10}});
    // Zero means inside, so the result must not be used as a boolean. Points outside answer -1 or
    // 1.
    EXPECT_EQ(pointWithinPathRegion(box, {5, 5}), 0);
    EXPECT_EQ(pointWithinPathRegion(box, {50, 5}), -1);
    EXPECT_EQ(pointWithinPathRegion(line({0, 0}, {10, 0}), {15, 3}), 1);
    const cg::BezierPath clip = inverseClipPath(box, {{-10, -10}, {40, 40}});
    // The hole depends on the fill rule, so points have to be tested with the rule the clip itself
    // carries.
    EXPECT_FALSE(clip.containsPoint({5, 5}, clip.windingRule()));
    EXPECT_TRUE(clip.containsPoint({20, 20}, clip.windingRule()));
}

TEST(BezierPathGeometry, StrokedOutlineReachesHalfTheWidth)
{
    const cg::BezierPath p = line({0, 0}, {100, 0});
    const cg::BezierPath outline = strokedPathWithStrokeWidth(p, 15);
    // Width 15 reaches 7.5 to each side: 7 is covered and 8 is not.
    EXPECT_TRUE(outline.containsPoint({50, 7}));
    EXPECT_FALSE(outline.containsPoint({50, 8}));
}

TEST(BezierPathGeometry, ContextTakesThePathAndItsLineSettings)
{
    // Without a current context there is nothing to receive the path, and the null result says so.
    EXPECT_EQ(setQuartzPath(line({0, 0}, {1, 1})), nullptr);
    addInverseClip(line({0, 0}, {1, 1}));  // no context: nothing happens

    auto context = cg::GraphicsContext::bitmapContext(40, 40);
    ASSERT_TRUE(context);
    cg::BezierPath p = cg::BezierPath::bezierPathWithRect({{10, 10}, {20, 20}});
    p.setLineWidth(4);
    p.setLineCapStyle(cg::LineCapStyle::Round);
    const double dash[] = {2, 3};
    p.setLineDash(dash, 2, 1);
    cg::GraphicsContext::setCurrentContext(context.get());
    EXPECT_EQ(setQuartzPath(p), context.get());
    EXPECT_EQ(context->lineWidth(), 4.0);
    EXPECT_TRUE(sameElements(bezierPathWithPathFromContext(*context), p));

    // Paint everything outside the square.
    context->beginPath();
    // The path set earlier was dropped just above, so the clip is built from the inverse of the
    // square alone.
    addInverseClip(p);
    context->setFillColor(cg::Color::colorWithSRGBRed(1, 0, 0, 1));
    context->fillRect({{0, 0}, {40, 40}});
    // The current context was set from a raw pointer to an object this test owns. Clearing it
    // keeps later code from reaching a context that has been destroyed.
    cg::GraphicsContext::setCurrentContext(nullptr);
    const QImage image = context->makeImage();
    // The square covers 10 to 30 on both axes. Pixel (2, 2) lies outside it and is painted, while
    // (20, 20) is clipped away. Both answers hold whichever way the image rows run.
    EXPECT_EQ(qAlpha(image.pixel(2, 2)), 255);
    EXPECT_EQ(qAlpha(image.pixel(20, 20)), 0);
}

TEST(BezierPathGeometry, RotatedRectPath)
{
    const cg::BezierPath p = ZVRotatedRectPath({{0, 0}, {10, 2}}, M_PI / 2);
    const cg::Rect b = p.bounds();
    EXPECT_NEAR(b.size.width, 2, 1e-9);
    EXPECT_NEAR(b.size.height, 10, 1e-9);
    // The turn is about the rectangle's centre (5, 1), with the angle in radians. The new width of
    // 2 therefore spans x from 4 to 6.
    EXPECT_NEAR(b.origin.x, 4, 1e-9);
}

} // namespace
