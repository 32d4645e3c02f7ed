/*
 * Checks how a path is cut by horizontal lines for laying out text: the crossings at one height,
 * then a stack of bands of fixed height, then the part of one proposed line that fits, with the
 * rest handed back through an out parameter. The shapes are ones whose width at a given height is
 * easy to work out by hand.
 */
#include <gtest/gtest.h>

#include "PathTestShapes.h"

#include <cmath>

#include "foundation/BezierPathLineFragments.h"

using namespace BezierPathLineFragments;
using cg::BezierPath;
using namespace pathtest;
using cg::Point;

TEST(BezierPathLineFragments, HorizontalCrossings) {
    const BezierPath c = circle(50, 50, 40);
    const std::vector<Point> middle = intersectingPointsWithHorizontalLineAtY(c, 50);
    ASSERT_EQ(middle.size(), 2u);
    EXPECT_LT(middle[0].x, middle[1].x);
    EXPECT_NEAR(middle[0].x, 10, 0.5);  // the outline is flattened coarsely
    EXPECT_NEAR(middle[1].x, 90, 0.5);
    EXPECT_TRUE(intersectingPointsWithHorizontalLineAtY(c, 95).empty());
    EXPECT_TRUE(intersectingPointsWithHorizontalLineAtY(BezierPath(), 0).empty());

    // A U shape crosses four times, in order of x.
    BezierPath u;
    // Walking the outline meets y = 20 at x = 30, 20, 10 and, on the closing segment, 0. The
    // ascending answer therefore shows that crossings are sorted and that the closing edge counts.
    u.moveToPoint({0, 0});
    u.lineToPoint({30, 0});
    u.lineToPoint({30, 30});
    u.lineToPoint({20, 30});
    u.lineToPoint({20, 10});
    u.lineToPoint({10, 10});
    u.lineToPoint({10, 30});
    u.lineToPoint({0, 30});
    u.closePath();
    const std::vector<Point> four = intersectingPointsWithHorizontalLineAtY(u, 20);
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0].x, 0);
    EXPECT_EQ(four[1].x, 10);
    EXPECT_EQ(four[2].x, 20);
    EXPECT_EQ(four[3].x, 30);
}

TEST(BezierPathLineFragments, BandsInsideAShape) {
    const BezierPath square = BezierPath::bezierPathWithRect(cg::makeRect(0, 0, 100, 100));
    const std::vector<cg::Rect> bands = lineFragmentRectsForFixedLineheight(square, 20);
    ASSERT_EQ(bands.size(), 4u);  // the top band has no line above it inside the bounds
    for (std::size_t i = 0; i < bands.size(); ++i)
        EXPECT_EQ(bands[i], cg::makeRect(0, 20.0 * i, 100, 20));

    // In a circle every band lies inside and they narrow towards the poles.
    const BezierPath c = circle(0, 0, 50);
    const std::vector<cg::Rect> round = lineFragmentRectsForFixedLineheight(c, 10);
    ASSERT_GE(round.size(), 5u);
    for (const cg::Rect& r : round) {
        // Above the centre a band is tightest at its top corners, below it at its bottom ones, so
        // these two opposite corners cover both halves by symmetry. The inset of 1 keeps them
        // clear of the flattened outline.
        const cg::Rect inset = cg::rectInset(r, 1, 1);
        EXPECT_TRUE(c.containsPoint({cg::rectGetMinX(inset), cg::rectGetMinY(inset)}));
        EXPECT_TRUE(c.containsPoint({cg::rectGetMaxX(inset), cg::rectGetMaxY(inset)}));
    }
    EXPECT_TRUE(lineFragmentRectsForFixedLineheight(square, 0).empty());
    EXPECT_TRUE(lineFragmentRectsForFixedLineheight(square, -5).empty());
}

TEST(BezierPathLineFragments, FragmentForAProposedLine) {
    const BezierPath square = BezierPath::bezierPathWithRect(cg::makeRect(0, 0, 100, 100));
    cg::Rect remaining;
    EXPECT_EQ(lineFragmentRectForProposedRect(square, cg::makeRect(-20, 10, 200, 12), &remaining),
              cg::makeRect(0, 10, 100, 12));
    // The remainder starts where the fragment ends and keeps the proposed width of 200, not the 80
    // left over from -20 + 200 = 180.
    EXPECT_EQ(remaining, cg::makeRect(100, 10, 200, 12));
    // Wholly to the right of the shape: nothing.
    EXPECT_EQ(lineFragmentRectForProposedRect(square, cg::makeRect(150, 10, 50, 12), &remaining), cg::kRectZero);
    EXPECT_EQ(remaining, cg::kRectZero);
    // The datum picks the height tested: a triangle is wider lower down.
    BezierPath triangle;
    triangle.moveToPoint({0, 0});
    triangle.lineToPoint({100, 0});
    triangle.lineToPoint({50, 100});
    triangle.closePath();
    // The triangle is 100 - y wide. A datum of -0.5 tests the line's lower edge, y = 40, giving
    // 60; 0.5 tests its upper edge, y = 60, giving 40.
    const cg::Rect low = lineFragmentRectForProposedRect(triangle, cg::makeRect(0, 40, 100, 20), nullptr, -0.5);
    const cg::Rect high = lineFragmentRectForProposedRect(triangle, cg::makeRect(0, 40, 100, 20), nullptr, 0.5);
    EXPECT_NEAR(low.size.width, 60, 1e-9);
    EXPECT_NEAR(high.size.width, 40, 1e-9);
}
