/*
 * Checks work on whole subpaths: finding their ends, telling closed from open, end tangents, a
 * checksum, removing elements, and the boxes round elements as data and as drawn pixels. The
 * subpath queries accept an index anywhere within the subpath and stay within its bounds; the two
 * that return an index answer -1 for one outside the path. Edited paths are compared with ones
 * built by hand. The drawing tests paint into a small bitmap, look for red near chosen points, and
 * check that the pen settings come back as they were.
 */
#include "foundation/BezierPathSubpaths.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace BezierPathSubpaths;

namespace {

// The first point becomes the move and the others become lines, so an element's index is its
// point's place in the list. No close is added, and an empty list gives an empty path.
cg::BezierPath polyline(std::initializer_list<cg::Point> points)
{
    cg::BezierPath p;
    bool first = true;
    for (const cg::Point& q : points) {
        if (first)
            p.moveToPoint(q);
        else
            p.lineToPoint(q);
        first = false;
    }
    return p;
}

TEST(BezierPathSubpaths, ClosedByCoincidentEnds)
{
    // There is no close element here: returning to the first point is enough to count as closed.
    const cg::BezierPath p = polyline({{0, 0}, {10, 0}, {0, 0}});
    EXPECT_TRUE(subpathContainingElementIsClosed(p, 0));
    EXPECT_TRUE(isPathClosed(p));
    EXPECT_FALSE(isPathClosed(polyline({{0, 0}, {10, 0}, {10, 10}})));
}

TEST(BezierPathSubpaths, ACloseInALaterSubpathDoesNotCloseAnEarlierOne)
{
    // Only the second subpath ends with a close; the first is open.
    cg::BezierPath p = polyline({{0, 0}, {10, 0}, {10, 10}});
    p.moveToPoint({50, 50});
    p.lineToPoint({60, 50});
    p.lineToPoint({60, 60});
    p.closePath();
    EXPECT_FALSE(subpathContainingElementIsClosed(p, 0));
    EXPECT_FALSE(subpathContainingElementIsClosed(p, 2));
    // The last element is a close, yet the open first subpath keeps the path from counting as
    // closed.
    EXPECT_FALSE(isPathClosed(p));
    EXPECT_TRUE(subpathContainingElementIsClosed(p, 3));
    // Element 6 is the close itself; asking from either end of the subpath gives the same answer.
    EXPECT_TRUE(subpathContainingElementIsClosed(p, 6));
}

TEST(BezierPathSubpaths, SubpathEnds)
{
    cg::BezierPath p = polyline({{0, 0}, {10, 0}});
    p.moveToPoint({5, 5});
    // A lone move is a subpath of one element, so it is its own end.
    EXPECT_EQ(subpathEndingElementForElement(p, 2), 2);
    EXPECT_EQ(subpathEndingElementForElement(p, 0), 1);
    // Index 3 equals the element count and is therefore already outside.
    EXPECT_EQ(subpathEndingElementForElement(p, 3), -1);
    EXPECT_EQ(subpathStartingElementForElement(p, 1), 0);
    EXPECT_EQ(subpathStartingElementForElement(p, -1), -1);
    EXPECT_EQ(subpathEndingElementForElement(cg::BezierPath{}, 0), -1);
}

TEST(BezierPathSubpaths, Tangents)
{
    const cg::BezierPath p = polyline({{0, 0}, {10, 0}});
    // Angles are in radians and point outwards from the path: the line runs along +x, so its start
    // faces back at π and its end faces on at 0.
    EXPECT_NEAR(tangentAtStartOfSubpath(p, 0), M_PI, 1e-6);
    EXPECT_NEAR(tangentAtEndOfSubpath(p, 0), 0, 1e-6);
    cg::BezierPath c;
    c.moveToPoint({0, 0});
    c.curveToPoint({10, 10}, {5, 0}, {10, 5});
    // The end direction comes from the last control point, (10, 5) to (10, 10), which is straight
    // up.
    EXPECT_NEAR(tangentAtEndOfSubpath(c, 0), M_PI / 2, 1e-6);
    // A single point has no direction, and the answer is 0 rather than NaN.
    EXPECT_EQ(tangentAtStartOfSubpath(polyline({{1, 1}}), 0), 0.0);
}

TEST(BezierPathSubpaths, Checksum)
{
    // An empty path returns the starting value, into which the count, kinds and coordinates of
    // other paths are mixed by XOR.
    EXPECT_EQ(checksum(cg::BezierPath{}), 0x095DD8B3u);
    // Coordinates lose their fraction towards zero: 1.9 counts as 1 and -2.9 as -2. A shift that
    // stays within the same whole number therefore leaves the checksum as it was.
    const cg::BezierPath a = polyline({{1.9, -2.9}, {100, 7}});
    // Two elements: count 2 << 5; a move of (1, -2) and a line of (100, 7).
    const std::uint64_t expected = (0x095DD8B3ULL ^ (2ULL << 5)) ^ 0 ^ 1ULL ^ static_cast<std::uint64_t>(std::int64_t{-2})
                                 ^ (1ULL << 10) ^ 100ULL ^ 7ULL;
    EXPECT_EQ(checksum(a), expected);
    EXPECT_NE(checksum(a), checksum(polyline({{1.9, -2.9}, {101, 7}})));
    // Coordinates outside 32 bits or not numbers do not trip undefined conversions.
    EXPECT_EQ(checksum(polyline({{1e300, NAN}})), checksum(polyline({{-1e300, INFINITY}})));
}

TEST(BezierPathSubpaths, StripRedundantElements)
{
    // Holds one of each redundant kind: a line to the current point, then a curve with all its
    // points in one place, and last a move that nothing follows.
    cg::BezierPath p = polyline({{0, 0}, {0, 0}, {5, 0}});
    p.curveToPoint({5, 0}, {5, 0}, {5, 0});
    p.moveToPoint({9, 9});
    const cg::BezierPath stripped = bezierPathByStrippingRedundantElements(p);
    EXPECT_TRUE(stripped.isEqual(polyline({{0, 0}, {5, 0}})));
}

TEST(BezierPathSubpaths, RemovingAnElementOpensLaterCloses)
{
    cg::BezierPath p = polyline({{0, 0}, {10, 0}, {10, 10}});
    p.closePath();
    p.moveToPoint({50, 50});
    p.lineToPoint({60, 50});
    p.lineToPoint({60, 60});
    p.closePath();
    // Removing one element turns both closes into plain lines to their subpath's start, even in
    // the second subpath, which is otherwise untouched. The expected path therefore contains no
    // close.
    const cg::BezierPath removed = bezierPathByRemovingElementAtIndex(p, 1);
    cg::BezierPath expected = polyline({{0, 0}, {10, 10}, {0, 0}});
    expected.moveToPoint({50, 50});
    expected.lineToPoint({60, 50});
    expected.lineToPoint({60, 60});
    expected.lineToPoint({50, 50});
    EXPECT_TRUE(removed.isEqual(expected));
    // An index outside the path removes nothing and leaves the closes as they are.
    EXPECT_TRUE(bezierPathByRemovingElementAtIndex(p, 99).isEqual(p));
    EXPECT_TRUE(bezierPathByRemovingElementAtIndex(p, -1).isEqual(p));
}

TEST(BezierPathSubpaths, RemovingTheFirstMoveKeepsTheRestOfThePath)
{
    const cg::BezierPath p = polyline({{0, 0}, {10, 0}, {10, 10}});
    const cg::BezierPath removed = bezierPathByRemovingElementAtIndex(p, 0);
    // A path has to begin with a move, so the line to (10, 0) takes over that part.
    EXPECT_TRUE(removed.isEqual(polyline({{10, 0}, {10, 10}})));
}

TEST(BezierPathSubpaths, TrailingElements)
{
    const cg::BezierPath p = polyline({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(bezierPathByRemovingTrailingElements(p, 1).elementCount(), 2);
    EXPECT_TRUE(bezierPathByRemovingTrailingElements(cg::BezierPath{}, 3).isEmpty());
    // Asking for more elements than exist empties the path instead of failing.
    EXPECT_TRUE(bezierPathByRemovingTrailingElements(p, 10).isEmpty());
}

TEST(BezierPathSubpaths, ElementBoxes)
{
    cg::BezierPath p = polyline({{0, 0}, {10, 0}});
    p.curveToPoint({20, 10}, {12, -5}, {25, 5});
    p.closePath();
    EXPECT_EQ(boundingBoxForElement(p, 0), cg::Rect{});
    EXPECT_EQ(boundingBoxForElement(p, 1), (cg::Rect{{0, 0}, {10, 0}}));
    // The box spans the control points, not just the curve: x runs from 10 to the control point at
    // 25, y from the one at -5 up to 10.
    EXPECT_EQ(boundingBoxForElement(p, 2), (cg::Rect{{10, -5}, {15, 15}}));
    // The close has a box too, from the current point (20, 10) back to the start (0, 0).
    EXPECT_EQ(boundingBoxForElement(p, 3), (cg::Rect{{0, 0}, {20, 10}}));
    EXPECT_EQ(allBoundingBoxes(p).size(), 4u);
    EXPECT_EQ(elementBoundsContainsPoint(p, {15, 0}, 1), 2);
    EXPECT_EQ(elementBoundsContainsPoint(p, {5, 0.5}, 1), 3);
    // The line's box has no height, so only the margin lets a point at y = -0.5 find it.
    EXPECT_EQ(elementBoundsContainsPoint(p, {5, -0.5}, 1), 1);
    EXPECT_EQ(elementBoundsContainsPoint(p, {50, 50}, 1), -1);
    // The first control point of the curve redraws the element before it too.
    const auto boxes = boundingBoxesForPartcode(p, 12);
    EXPECT_EQ(boxes, (std::vector<cg::Rect>{boundingBoxForElement(p, 2), boundingBoxForElement(p, 1)}));
    // The move of a closed path also redraws the subpath's last element.
    EXPECT_EQ(boundingBoxesForPartcode(p, 4).size(), 3u);
}

TEST(BezierPathSubpaths, Counts)
{
    cg::BezierPath p = polyline({{0, 0}, {10, 0}});
    p.curveToPoint({20, 10}, {12, -5}, {25, 5});
    p.closePath();
    int m = 0, l = 0, c = 0, z = 0;
    getPathMoveToCount(p, &m, &l, &c, &z);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(z, 1);
    // The counters are optional, so a null pointer is skipped.
    getPathMoveToCount(p, nullptr, nullptr, nullptr, nullptr);
}

// Whether any pixel within one of (x, y) (user space, y up) is opaque-ish pure red.
bool redNear(const QImage& image, int x, int y)
{
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            // Image rows count from the top, so user y = 0 is row height - 1.
            const QColor c = image.pixelColor(x + dx, image.height() - 1 - (y + dy));
            // Any amount of red counts, so a thin line that antialiasing spreads over two pixels
            // is still found.
            if (c.alpha() > 0 && c.red() > 0 && c.green() == 0 && c.blue() == 0)
                return true;
        }
    }
    return false;
}

TEST(BezierPathSubpaths, ElementBoxesAreOutlinedInRedHairlines)
{
    auto context = cg::GraphicsContext::bitmapContext(64, 64);
    ASSERT_TRUE(context);
    // A wide pen, so that boxes drawn with the context's own width would show up in the probes and
    // a lost setting in the checks at the end.
    context->setLineWidth(7);
    const cg::Color before = context->strokeColor();
    const double defaultWidth = cg::BezierPath::defaultLineWidth();

    // The line's box is (10, 10)-(30, 40); the curve's box reaches its control point (50, 50).
    cg::BezierPath p = polyline({{10, 10}, {30, 40}});
    p.curveToPoint({40, 40}, {50, 50}, {45, 40});
    drawElementsBoundingBoxes(p, *context);

    const QImage image = context->makeImage();
    struct Probe {
        int x, y;
        bool red;
    };
    // The probe at (13, 25) is the telling one: a line of width 7 on the edge x = 10 would reach
    // 13.5 and colour it.
    const Probe probes[] = {
        {10, 25, true},  {30, 20, true},  {20, 10, true},  {20, 40, true}, // the line's box edges
        {50, 45, true},  {40, 50, true},                                  // the curve's box edges
        {20, 25, false}, {13, 25, false},                                 // inside: a hairline, not width 7
        {45, 45, false}, {5, 5, false},   {60, 20, false},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(redNear(image, probe.x, probe.y), probe.red) << probe.x << ", " << probe.y;
    // The move's empty box leaves no dot at the origin.
    EXPECT_EQ(image.pixelColor(0, image.height() - 1).alpha(), 0);

    // The caller's width and colour, and the default width shared by all paths, must survive the
    // drawing.
    EXPECT_EQ(context->lineWidth(), 7);
    EXPECT_EQ(context->strokeColor(), before);
    EXPECT_EQ(cg::BezierPath::defaultLineWidth(), defaultWidth);
}

TEST(BezierPathSubpaths, ElementBoxesWithoutAContextDrawNothing)
{
    cg::GraphicsContext::setCurrentContext(nullptr);
    drawElementsBoundingBoxes(polyline({{0, 0}, {10, 10}})); // no context: nothing to do, no crash

    auto context = cg::GraphicsContext::bitmapContext(20, 20);
    ASSERT_TRUE(context);
    // Without a context argument the current one is used. It is cleared again below, before the
    // local context goes away.
    cg::GraphicsContext::setCurrentContext(context.get());
    drawElementsBoundingBoxes(polyline({{2, 2}, {15, 15}}));
    cg::GraphicsContext::setCurrentContext(nullptr);
    EXPECT_TRUE(redNear(context->makeImage(), 2, 8));
}

} // namespace
