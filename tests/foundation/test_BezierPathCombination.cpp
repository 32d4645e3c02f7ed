/*
 * Exercises the element-level helpers under the path operations, then the operations themselves.
 * Small paths with known points go through copying element ranges, turning subpaths one way round,
 * and breaking or splitting a path at a meeting. The results are mostly read back as the end point
 * of each element, which shows order and omissions at once. The last tests take two overlapping
 * squares through the numbered boolean codes, the search for a first meeting, division and the
 * inspection drawing.
 */
#include <gtest/gtest.h>

#include "PathTestShapes.h"

#include "foundation/BezierPathCombination.h"
#include "platform/cg/GraphicsContext.h"

using namespace BezierPathCombination;
using cg::BezierPath;
using namespace pathtest;
using cg::BezierPathElement;
using cg::Point;

namespace {

// move, then lines to (1, 0) … (5, 0): six elements whose points tell them apart.
BezierPath numbered() {
    BezierPath p;
    p.moveToPoint({0, 0});
    for (int i = 1; i < 6; ++i)
        p.lineToPoint({double(i), 0});
    return p;
}

std::vector<Point> endPoints(const BezierPath& p) {
    std::vector<Point> out;
    for (int i = 0; i < p.elementCount(); ++i) {
        Point pts[3];
        const BezierPathElement k = p.elementAtIndex(i, pts);
        // A curve's end is its third point, after the two control points; for the other kinds it
        // is the first.
        out.push_back(k == BezierPathElement::CurveTo ? pts[2] : pts[0]);
    }
    return out;
}

} // namespace

TEST(BezierPathCombination, AppendingElementRanges) {
    BezierPath wrapped;
    appendElementsFromPath(wrapped, numbered(), 3, 1);
    // 3, 4, 5, then 0 (a move: skipped) and 1; the first becomes a move.
    EXPECT_EQ(endPoints(wrapped), (std::vector<Point>{{3, 0}, {4, 0}, {5, 0}, {1, 0}}));
    EXPECT_EQ(wrapped.kinds().front(), BezierPathElement::MoveTo);

    BezierPath single;
    // The second number of the range counts the elements after the first, so {2, 0} still copies
    // element 2 and {3, 1} below copies elements 3 and 4.
    appendElementsFromPath(single, numbered(), cg::Range{2, 0});
    EXPECT_EQ(endPoints(single), (std::vector<Point>{{2, 0}}));

    // A close comes across as a line back to the path's first point.
    BezierPath closed;
    closed.moveToPoint({9, 9});
    appendElementsFromPath(closed, square(0, 0, 10), cg::Range{3, 1});
    EXPECT_EQ(endPoints(closed), (std::vector<Point>{{9, 9}, {0, 10}, {0, 0}}));
    EXPECT_EQ(closed.kinds().back(), BezierPathElement::LineTo);
}

TEST(BezierPathCombination, Renormalising) {
    const BezierPath ccw = square(0, 0, 10), cw = square(0, 0, 10, true);
    EXPECT_EQ(renormalizePath(cw), cw);
    EXPECT_EQ(renormalizePath(ccw), ccw.bezierPathByReversingPath());
    // Direction is settled for each subpath by itself. The first square is counter-clockwise and
    // gets reversed, the second is already clockwise and stays, and their order is kept.
    BezierPath both = ccw;
    both.appendBezierPath(square(20, 0, 10, true));
    const BezierPath r = renormalizePath(both);
    BezierPath want = ccw.bezierPathByReversingPath();
    want.appendBezierPath(square(20, 0, 10, true));
    EXPECT_EQ(r, want);
    // A single move encloses nothing and has no direction, so it comes back unchanged.
    BezierPath lone;
    lone.moveToPoint({1, 1});
    EXPECT_EQ(renormalizePath(lone), lone);
}

TEST(BezierPathCombination, BreakingApart) {
    // A closed path of five elements: move, three lines, close.
    const BezierPath sq = square(0, 0, 10);
    BezierPathIntersection m;
    // Element 2 is the line to (10, 10). The crossed element is left out of the piece, which is
    // why (10, 10) is missing from the points expected below.
    m.receiverHalf.elementIndex = 2;
    const std::vector<BezierPath> pieces = breakApartWithIntersectionInfo(sq, {m}, false);
    ASSERT_EQ(pieces.size(), 1u);
    // Elements 3 and 4 (the close, as a line to the start), then around to 1.
    EXPECT_EQ(endPoints(pieces[0]), (std::vector<Point>{{0, 10}, {0, 0}, {10, 0}}));
    // Without meetings the result is no pieces at all, not the whole path as one piece, so a
    // caller has to handle the uncut path itself.
    EXPECT_TRUE(breakApartWithIntersectionInfo(sq, {}, false).empty());
}

TEST(BezierPathCombination, SplitElementPieces) {
    BezierPath curve;
    curve.moveToPoint({0, 0});
    curve.curveToPoint({30, 0}, {10, 10}, {20, 10});
    BezierPathIntersection m;
    // Element 1 is met at parameter 0.5. There x = (3 * 10 + 3 * 20 + 30) / 8 = 15 and y = (3 * 10
    // + 3 * 10) / 8 = 7.5, which is the point set below.
    m.otherHalf = {1, 0.5, 0, 1, 1};
    m.point = {15, 7.5};
    BezierPath lead, trail;
    lead.moveToPoint({0, 0});
    // The first flag picks which half of the meeting describes the path, true for otherHalf. The
    // second picks the piece, false up to the meeting and true from it onwards. Each target
    // already stands at the start of its piece, since only the piece itself is appended.
    appendSplitElementFromPath(lead, curve, m, true, false);
    trail.moveToPoint({15, 7.5});
    appendSplitElementFromPath(trail, curve, m, true, true);
    EXPECT_EQ(lead.currentPoint(), (Point{15, 7.5}));
    EXPECT_EQ(trail.currentPoint(), (Point{30, 0}));
    // An index outside the path appends nothing.
    m.otherHalf.elementIndex = 7;
    appendSplitElementFromPath(trail, curve, m, true, true);
    EXPECT_EQ(trail.elementCount(), 2);
    // A line piece runs to the meeting, or on to the line's own end.
    BezierPath line;
    line.moveToPoint({0, 0});
    line.lineToPoint({10, 0});
    m.receiverHalf = {1, 0.3, 0, 1, 1};
    m.point = {3, 0};
    BezierPath upTo;
    upTo.moveToPoint({0, 0});
    appendSplitElementFromPath(upTo, line, m, false, false);
    EXPECT_EQ(upTo.currentPoint(), (Point{3, 0}));
}

TEST(BezierPathCombination, BooleanCodesGiveTheirOwnRegions) {
    const BezierPath a = square(0, 0, 10), b = square(5, 5, 10);
    const Point onlyA{2, 2}, both{7, 7}, onlyB{12, 12};
    struct Case {
        int code;
        bool a, both, b;
    };
    // The three points tell the codes apart: 0 covers either square, 1 only the overlap, 2 the
    // first square without the second, and 3 either one but not the overlap.
    for (const Case c : {Case{0, true, true, true}, Case{1, false, true, false}, Case{2, true, false, false},
                         Case{3, true, false, true}}) {
        SCOPED_TRACE(c.code);
        const BezierPath r = performBooleanOp(a, c.code, b);
        EXPECT_EQ(r.containsPoint(onlyA), c.a);
        EXPECT_EQ(r.containsPoint(both), c.both);
        EXPECT_EQ(r.containsPoint(onlyB), c.b);
    }
    // A code outside 0 to 3 leaves the first path as it was.
    EXPECT_EQ(performBooleanOp(a, 9, b), a);
}

TEST(BezierPathCombination, MeetingsAndDivision) {
    const BezierPath a = square(0, 0, 10), b = square(5, 5, 10);
    const std::optional<Point> first = firstIntersectionPointWithPath(a, b);
    ASSERT_TRUE(first.has_value());
    // The outlines meet at (10, 5) and (5, 10). The first path runs along the bottom and then up
    // its right side, so (10, 5) comes first in its order.
    EXPECT_EQ(*first, (Point{10, 5}));
    EXPECT_FALSE(firstIntersectionPointWithPath(a, square(50, 50, 1)).has_value());

    const auto divided = dividePathWithPath(a, b);
    ASSERT_EQ(divided.size(), 1u);
    ASSERT_EQ(divided[0].size(), 1u);
    EXPECT_FALSE(divided[0][0].isEmpty());
    EXPECT_TRUE(dividePathWithPath(a, square(50, 50, 1)).empty());

    // The inspection drawing paints a dot at each meeting.
    auto context = cg::GraphicsContext::bitmapContext(20, 20);
    showIntersectionsWithPath(a, b, *context);
    const QImage image = context->makeImage();
    // Image rows count from the top while the drawing's y counts from the bottom, so y = 5 in a
    // picture 20 high is row 20 - 1 - 5 = 14. The pixel at (1, 1) is far from both meetings and
    // must stay clear.
    EXPECT_GT(qAlpha(image.pixel(10, 20 - 1 - 5)), 0);
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
}
