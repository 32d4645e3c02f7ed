/*
 * Checks the path helpers of BezierPathExtensions and the star shapes of BezierPathStar against
 * small figures whose answers can be worked out by hand. The triangle builder supplies an open or
 * closed path to several tests, which pass it through a helper and compare element counts, points
 * or bounds. Results that involve sines and cosines go through expectNear, while most others are
 * compared exactly. Tests build their own paths, but offsetBy, rotateBy and transformPathToFrame
 * change the path they are given, so the order of statements inside those tests matters.
 */
#include "PathTestShapes.h"
#include "foundation/BezierPathExtensions.h"
#include "foundation/BezierPathStar.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace BezierPathExtensions;
using pathtest::sameElements;

namespace {

// Open, the path has three elements: one move and two lines. Closing adds a fourth, and the tests
// below count on these numbers.
cg::BezierPath triangle(bool close)
{
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.lineToPoint({10, 0});
    p.lineToPoint({10, 10});
    if (close)
        p.closePath();
    return p;
}

// The tolerance applies to x and y separately, not to the distance between the points. The default
// only absorbs floating-point rounding.
void expectNear(cg::Point a, cg::Point b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

TEST(BezierPathExtensions, QuartzPathClosesTheLastSubpathOnRequest)
{
    cg::BezierPath single;
    single.moveToPoint({1, 1});
    // A subpath holding just a move gets no close added, so the count stays at 1.
    const auto moveOnly = quartzPath(single);
    ASSERT_TRUE(moveOnly.has_value());
    EXPECT_EQ(moveOnly->elementCount(), 1);
    // The open triangle grows from 3 to 4 elements through the added close. The DontClose variant
    // keeps 3, and a path that is already closed is not closed twice.
    EXPECT_EQ(quartzPath(triangle(false))->elementCount(), 4);
    EXPECT_EQ(quartzPathDontClose(triangle(false))->elementCount(), 3);
    EXPECT_EQ(quartzPath(triangle(true))->elementCount(), 4);
    // An empty path yields no Quartz path at all, so callers must check the optional. Its bounding
    // box is the null rectangle rather than a zero-sized one at the origin.
    EXPECT_FALSE(quartzPath(cg::BezierPath{}).has_value());
    EXPECT_EQ(pathBoundingBox(cg::BezierPath{}), cg::kRectNull);
}

TEST(BezierPathExtensions, OffsetSelectedElements)
{
    const cg::BezierPath p = triangle(false);
    EXPECT_TRUE(sameElements(bezierPathByOffset(p, {0, 0}, ns::IndexSet{}), p));
    // The set holds element indices. Elements 1 and 2 move by (1, 2), so (10, 0) becomes (11, 2),
    // while the move at index 0 stays put. An empty set moves nothing, even with a nonzero offset.
    const cg::BezierPath moved = bezierPathByOffset(p, {1, 2}, ns::IndexSet{1, 2});
    EXPECT_EQ(moved.points()[0], (cg::Point{0, 0}));
    EXPECT_EQ(moved.points()[1], (cg::Point{11, 2}));
    EXPECT_EQ(moved.points()[2], (cg::Point{11, 12}));
    EXPECT_TRUE(sameElements(bezierPathByOffset(p, {1, 2}, ns::IndexSet{}), p));
}

TEST(BezierPathExtensions, SmoothingWithGranularityOneRunsThroughEveryPoint)
{
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.lineToPoint({10, 0});
    p.lineToPoint({10, 10});
    p.lineToPoint({0, 10});
    const cg::BezierPath smooth = smoothedPath(p, 1);
    // The first and last points appear twice: four input points give 4 + 2 = 6 output points.
    const std::pmr::vector<cg::Point> expected = {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 10}};
    EXPECT_EQ(smooth.points(), expected);
    // Indices 0 to 2 hold the doubled start and (10, 0). Indices 3 to 5 are the in-betweens of the
    // next span, which puts the input point (10, 10) at index 6.
    const cg::BezierPath fine = smoothedPath(p, 4);
    // Move and two lines, then per later point three in-betweens and the point itself, then
    // the duplicated end.
    EXPECT_EQ(fine.elementCount(), 3 + 2 * 4 + 1);
    // Catmull-Rom passes through the inner points.
    EXPECT_EQ(fine.points()[6], (cg::Point{10, 10}));
    // Three points are too few to smooth, so the path comes back unchanged whatever the
    // granularity.
    EXPECT_TRUE(sameElements(smoothedPath(triangle(false), 4), triangle(false)));
}

TEST(BezierPathExtensions, SystemElementTests)
{
    EXPECT_FALSE(isLastThreeElementAddedBySystem(triangle(false).bezierPathByFlatteningPath()));
    cg::BezierPath two;
    two.moveToPoint({0, 0});
    two.lineToPoint({1, 0});
    EXPECT_FALSE(isLastThreeElementAddedBySystem(two));
    // The answer is an index, not a count: two elements give 1. An empty path has no last index
    // and answers INT64_MAX, which must not be used as a subscript.
    EXPECT_EQ(lastElement(two), 1);
    EXPECT_EQ(lastElement(cg::BezierPath{}), INT64_MAX);
    EXPECT_FALSE(hasCurveElement(two));
    // The end point comes first, followed by the two control points. All three are stored, so the
    // path then holds 1 + 1 + 3 = 5 points.
    two.curveToPoint({2, 2}, {1, 1}, {2, 1});
    EXPECT_TRUE(hasCurveElement(two));
    EXPECT_EQ(points(two).size(), 5u);
}

TEST(BezierPathExtensions, ChainingReversesAPathThatEndsWhereTheChainEnds)
{
    cg::BezierPath a;
    a.moveToPoint({0, 0});
    a.lineToPoint({10, 0});
    cg::BezierPath b;  // ends where a ends
    b.moveToPoint({20, 0});
    b.lineToPoint({10, 0});
    cg::BezierPath c;  // starts near b's start
    c.moveToPoint({21, 0});
    c.lineToPoint({30, 0});
    // The paths are passed out of order. From a's end at (10, 0) the nearest free end is b's last
    // point, so b is turned round and now ends at (20, 0). That leaves c, which starts one unit
    // away at (21, 0), as the third piece.
    const auto chain = bezierPathComponentsAfterCombinePaths({a, c, b});
    ASSERT_TRUE(chain.has_value());
    ASSERT_EQ(chain->size(), 3u);
    EXPECT_EQ((*chain)[1].points().front(), (cg::Point{10, 0}));
    EXPECT_EQ((*chain)[1].points().back(), (cg::Point{20, 0}));
    EXPECT_EQ((*chain)[2].points().front(), (cg::Point{21, 0}));
    const auto combined = bezierPathByCombiningPaths({a, c, b});
    ASSERT_TRUE(combined.has_value());
    EXPECT_EQ(combined->kinds().front(), cg::BezierPathElement::MoveTo);
    // Only the first element may be a move. The gap between (20, 0) and (21, 0) must therefore be
    // bridged by a drawn element rather than by starting a new subpath.
    for (int i = 1; i < combined->elementCount(); ++i)
        EXPECT_NE(combined->kinds()[i], cg::BezierPathElement::MoveTo);
    EXPECT_EQ(combined->points().back(), (cg::Point{30, 0}));
    EXPECT_FALSE(bezierPathComponentsAfterCombinePaths({}).has_value());
    EXPECT_FALSE(bezierPathByCombiningPaths({}).has_value());
}

TEST(BezierPathExtensions, SplitOpenPathsKeepsTheLastSubpath)
{
    cg::BezierPath p = triangle(false);
    p.moveToPoint({50, 50});
    p.lineToPoint({60, 60});
    // No further move follows the second subpath, so it has to be collected when the elements run
    // out. Its two elements are the move and the line.
    const auto parts = splitOpenBezierPaths(p);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].elementCount(), 2);
}

TEST(BezierPathExtensions, FittingIntoAFrame)
{
    cg::BezierPath p = cg::BezierPath::bezierPathWithRect({{5, 5}, {10, 20}});
    // Without a ratio the axes scale independently: 100/10 = 10 across and 100/20 = 5 up.
    transformPathToFrame(p, {{0, 0}, {100, 100}});
    EXPECT_EQ(p.bounds(), (cg::Rect{{0, 0}, {100, 100}}));
    cg::BezierPath origin = cg::BezierPath::bezierPathWithRect({{0, 0}, {10, 20}});
    transformPathToFrame(origin, {{0, 0}, {100, 40}}, 2.0, true);
    // r > 1: (sy / r, sy) = (1, 2), then moved right by F.w/2 - F.w/r/2 = 25.
    EXPECT_EQ(origin.bounds(), (cg::Rect{{25, 0}, {10, 40}}));
    cg::BezierPath flat;
    flat.moveToPoint({0, 0});
    flat.lineToPoint({10, 0});
    // The bounds have zero height, so a vertical scale of 50/0 would not be finite. The width
    // still scales by 50/10 = 5, and y stays 0.
    transformPathToFrame(flat, {{0, 0}, {50, 50}});
    EXPECT_EQ(flat.points()[1], (cg::Point{50, 0}));
}

TEST(BezierPathExtensions, OffsetRotateAndCorners)
{
    cg::BezierPath p = triangle(false);
    offsetBy(p, {1, 1});
    EXPECT_EQ(p.points()[0], (cg::Point{1, 1}));
    cg::BezierPath bar;
    bar.moveToPoint({0, 0});
    bar.lineToPoint({10, 0});
    // The angle is in degrees and the pivot is the centre of the bounds, here (5, 0). The point
    // (0, 0) lies 5 to the left of it and so lands 5 below, at (5, -5).
    rotateBy(bar, 90);
    expectNear(bar.points()[0], {5, -5});
    expectNear(bar.points()[1], {5, 5});
    cg::BezierPath corner;
    corner.moveToPoint({10, 10});
    addCurveWithCornerRadius(corner, 4, 36, 1);
    EXPECT_EQ(corner.points().back(), (cg::Point{14, 14}));
    // With 18 in place of 36 nothing is added: the count stays at the move plus the one curve from
    // the first call.
    addCurveWithCornerRadius(corner, 4, 18, 1);
    EXPECT_EQ(corner.elementCount(), 2);
}

TEST(BezierPathExtensions, Enumeration)
{
    cg::BezierPath p = triangle(true);
    int visited = 0;
    enumerateElements(p, [&](cg::BezierPathElement, int index, bool& stop, cg::Point end, cg::Point c1, cg::Point) {
        ++visited;
        // Lines and moves have no control points, so the callback gets zero points in their place.
        EXPECT_EQ(c1, (cg::Point{}));
        if (index == 1) {
            EXPECT_EQ(end, (cg::Point{10, 0}));
            // Setting stop ends the walk after the current callback returns, so indices 0 and 1
            // are visited and the count is 2.
            stop = true;
        }
    });
    EXPECT_EQ(visited, 2);
    visited = 0;
    enumerateElementsWithBlock(p, [&](cg::BezierPathElement, const cg::Point*, int, bool&) { ++visited; });
    EXPECT_EQ(visited, p.elementCount());
}

TEST(BezierPathExtensions, GlyphOutlines)
{
    // The test needs this font file on the machine. The assertion ends it here if registration
    // fails, since nothing below works without the font.
    ASSERT_FALSE(cg::Font::addFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").isEmpty());
    const auto font = cg::Font::fontWithName("DejaVu Sans", 100);
    ASSERT_TRUE(font.has_value());
    const cg::BezierPath text = bezierPathWithGlyphString("HI", *font);
    ASSERT_FALSE(text.isEmpty());
    const cg::Rect b = text.bounds();
    // Capitals stand on the baseline and reach the cap height (0.73 em) upwards.
    EXPECT_NEAR(b.origin.y, 0, 0.5);
    EXPECT_NEAR(b.size.height, 72.9, 1.5);
    EXPECT_GT(b.size.width, 50);
    EXPECT_TRUE(bezierPathWithGlyphString("", *font).isEmpty());
    // Twice the size, twice the outline.
    const cg::Rect big = bezierPathWithGlyphString("HI", font->withSize(200)).bounds();
    EXPECT_NEAR(big.size.height, 2 * b.size.height, 0.5);
}

TEST(BezierPathStar, SharpStar)
{
    const cg::BezierPath star = BezierPathStar::bezierPathStarWithRect({{0, 0}, {100, 100}}, 5, 0.5);
    // Five tips and five inner corners make ten vertices: one move, nine lines and a close. The
    // first tip is at the top, and the vertices lie π/5 apart on radii of 50 and 25.
    ASSERT_EQ(star.elementCount(), 11);
    expectNear(star.points()[0], {50, 100});
    expectNear(star.points()[1], {50 + 25 * std::cos(M_PI / 2 + M_PI / 5), 50 + 25 * std::sin(M_PI / 2 + M_PI / 5)});
    EXPECT_EQ(star.kinds().back(), cg::BezierPathElement::ClosePath);
    EXPECT_TRUE(BezierPathStar::bezierPathStarWithRect({{0, 0}, {100, 100}}, 0, 0.5).isEmpty());
}

TEST(BezierPathStar, RoundedStarWithFullRoundingPutsBothControlPointsOnTheCorner)
{
    const cg::BezierPath star = BezierPathStar::bezierPathStarWithRect2({{0, 0}, {100, 100}}, 5, 0.5, 1.0);
    // One move, one curve per tip and a close give 1 + 5 + 1 = 7, which is why the loop runs over
    // elements 1 to 5.
    ASSERT_EQ(star.elementCount(), 7);
    for (int i = 1; i <= 5; ++i) {
        cg::Point pts[3];
        ASSERT_EQ(star.elementAtIndex(i, pts), cg::BezierPathElement::CurveTo);
        expectNear(pts[0], pts[1]);
        EXPECT_NEAR(std::hypot(pts[1].x - 50, pts[1].y - 50), 50, 1e-9);
    }
    expectNear(star.points().back(), star.points().front());
    EXPECT_TRUE(BezierPathStar::bezierPathStarWithRect2({{0, 0}, {100, 100}}, 0, 0.5, 0.5).isEmpty());
    const cg::BezierPath sharp = BezierPathStar::bezierPathStarWithRect2({{0, 0}, {100, 100}}, 5, 0.5, 0.0);
    cg::Point pts[3];
    sharp.elementAtIndex(1, pts);
    // With no rounding, the first control point falls back onto the curve's starting point.
    expectNear(pts[0], sharp.points()[0]);
}

TEST(BezierPathExtensions, LineAndCurveAliasesBuildThePlatformElements)
{
    cg::BezierPath viaAliases;
    viaAliases.moveToPoint({0, 0});
    BezierPathExtensions::addLineToPoint(viaAliases, {10, 0});
    BezierPathExtensions::addCurveToPoint(viaAliases, {20, 10}, {12, 0}, {20, 8});
    cg::BezierPath direct;
    direct.moveToPoint({0, 0});
    direct.lineToPoint({10, 0});
    direct.curveToPoint({20, 10}, {12, 0}, {20, 8});
    EXPECT_EQ(viaAliases, direct);
    cg::Point pts[3];
    ASSERT_EQ(viaAliases.elementAtIndex(2, pts), cg::BezierPathElement::CurveTo);
    // elementAtIndex stores the control points first and the end point last, the reverse of the
    // argument order used when adding a curve.
    EXPECT_EQ(pts[0], (cg::Point{12, 0}));
    EXPECT_EQ(pts[2], (cg::Point{20, 10}));
}

TEST(BezierPathExtensions, StrokeWidthOutlineIsNeverMade)
{
    cg::BezierPath line;
    line.moveToPoint({0, 0});
    line.lineToPoint({10, 0});
    // The result is an optional that is empty for zero, whole and fractional widths alike, and for
    // an empty path, so callers have to check it.
    for (double width : {0.0, 1.0, 12.5})
        EXPECT_FALSE(BezierPathExtensions::pathWithStrokeWidth(line, width).has_value());
    EXPECT_FALSE(BezierPathExtensions::pathWithStrokeWidth(cg::BezierPath(), 3).has_value());
}

} // namespace
