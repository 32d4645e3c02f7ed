/*
 * Checks the geometry kernel against results that can be worked out by hand: splitting, measuring
 * and searching cubics, projecting onto segments, and combining or mapping rectangles. Exact
 * comparison is used where the arithmetic is exact in binary, and tolerances elsewhere. Several
 * cases cover degenerate input, such as segments without length or parameters outside 0 to 1,
 * because callers rely on a fixed answer there.
 */
#include "foundation/ZVBezierGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ZVBezierGeometry, SplitStraightCubicAtHalf)
{
    const ZVCubic straight{{{0, 0}, {1, 0}, {2, 0}, {3, 0}}};
    ZVCubic left;
    ZVCubic right;
    // Repeated midpoints give 0.5, 1.5, 2.5, then 1 and 2, then 1.5. The left half takes the first
    // value of each round and the right half the last, so both share 1.5.
    ZVCubicSplit(straight, &left, &right, 0.5);
    EXPECT_EQ(left, (ZVCubic{{{0, 0}, {0.5, 0}, {1, 0}, {1.5, 0}}}));
    EXPECT_EQ(right, (ZVCubic{{{1.5, 0}, {2, 0}, {2.5, 0}, {3, 0}}}));
}

TEST(ZVBezierGeometry, LengthOfStraightAndCurvedCubics)
{
    EXPECT_DOUBLE_EQ(ZVCubicLength({{{0, 0}, {1, 0}, {2, 0}, {3, 0}}}, 0.1), 3.0);
    // A quarter circle of radius 100 approximated by a cubic: about 157.08.
    const double k = 55.228474983;
    const double quarter = ZVCubicLength({{{100, 0}, {100, k}, {k, 100}, {0, 100}}}, 0.01);
    EXPECT_NEAR(quarter, 157.08, 0.05);
}

TEST(ZVBezierGeometry, LengthWithNonPositiveErrorStillEnds)
{
    // No estimate can get below an error of zero or less, so refinement must have another stop.
    // The result still has to lie within 0.001 of the fine measurement.
    const ZVCubic curve{{{0, 0}, {0, 50}, {50, 50}, {50, 0}}};
    const double exact = ZVCubicLength(curve, 1e-6);
    EXPECT_NEAR(ZVCubicLength(curve, 0.0), exact, 1e-3);
    EXPECT_NEAR(ZVCubicLength(curve, -1.0), exact, 1e-3);
}

TEST(ZVBezierGeometry, SegmentIntersectionTreatsSecondAsLine)
{
    // Parallel lines never meet and give the marker point. In the cases below a->b is bounded,
    // while c->d counts as an endless line.
    EXPECT_EQ(ZVSegmentIntersectionPoint({0, 0}, {10, 0}, {0, 1}, {10, 1}), ZVNotFoundPoint);
    // c->d crosses the extension of a->b beyond b.
    EXPECT_EQ(ZVSegmentIntersectionPoint({0, 0}, {10, 0}, {20, -1}, {20, 1}), ZVNotFoundPoint);
    // c->d is short but its line crosses a->b.
    EXPECT_EQ(ZVSegmentIntersectionPoint({0, 0}, {10, 0}, {5, 10}, {5, 20}), (cg::Point{5, 0}));
}

TEST(ZVBezierGeometry, NearestPointOnSegmentAndSide)
{
    EXPECT_EQ(ZVNearestPointOnSegment({5, 5}, {0, 0}, {10, 0}), (cg::Point{5, 0}));
    // The projection falls before the start and is held at it; past the end it is held at the end.
    // A segment without length gives its only point.
    EXPECT_EQ(ZVNearestPointOnSegment({-5, 5}, {0, 0}, {10, 0}), (cg::Point{0, 0}));
    EXPECT_EQ(ZVNearestPointOnSegment({15, 5}, {0, 0}, {10, 0}), (cg::Point{10, 0}));
    EXPECT_EQ(ZVNearestPointOnSegment({15, 5}, {1, 1}, {1, 1}), (cg::Point{1, 1}));
    EXPECT_EQ(ZVPointRelativeToSegment({10, 0}, {0, 0}, {10, 0}), 0);
    // Both ends count as within the segment. -1 means before the start and 1 past the end, judged
    // by the projection alone, so the height 3 of (11, 3) plays no part. Without a direction the
    // answer is -1.
    EXPECT_EQ(ZVPointRelativeToSegment({0, 0}, {0, 0}, {10, 0}), 0);
    EXPECT_EQ(ZVPointRelativeToSegment({-1, 0}, {0, 0}, {10, 0}), -1);
    EXPECT_EQ(ZVPointRelativeToSegment({11, 3}, {0, 0}, {10, 0}), 1);
    EXPECT_EQ(ZVPointRelativeToSegment({11, 3}, {2, 2}, {2, 2}), -1);
    EXPECT_FLOAT_EQ(ZVDistanceFromPointToSegment({5, 3}, {0, 0}, {10, 0}), 3.0f);
}

TEST(ZVBezierGeometry, RectUnions)
{
    const cg::Rect small{{5, 5}, {1, 1}};
    EXPECT_EQ(ZVRectUnionIgnoringZero({}, small), small);
    EXPECT_EQ(ZVRectUnionIgnoringZero(small, {}), small);
    // An empty size at a non-zero origin still counts as a rectangle; only the all-zero one is
    // ignored. The union runs from (3, 3) to (6, 6).
    EXPECT_EQ(ZVRectUnionIgnoringZero({{3, 3}, {0, 0}}, small), (cg::Rect{{3, 3}, {3, 3}}));
    EXPECT_EQ(ZVUnionOfRectValues({small, {{0, 0}, {1, 1}}}), (cg::Rect{{0, 0}, {6, 6}}));
}

TEST(ZVBezierGeometry, RectDifferences)
{
    const cg::Rect r{{0, 0}, {10, 10}};
    const auto pieces = ZVRectDifference(r, {{3, 3}, {4, 4}});
    // Right and left strips as high as the hole come first, then full-width strips beyond it in y.
    // Their areas 12 + 12 + 30 + 30 equal 100 - 16, so they do not overlap.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0], (cg::Rect{{7, 3}, {3, 4}}));
    EXPECT_EQ(pieces[1], (cg::Rect{{0, 3}, {3, 4}}));
    EXPECT_EQ(pieces[2], (cg::Rect{{0, 7}, {10, 3}}));
    EXPECT_EQ(pieces[3], (cg::Rect{{0, 0}, {10, 3}}));
    EXPECT_TRUE(ZVRectSymmetricDifference(r, r).empty());
    const cg::Rect far{{20, 20}, {1, 1}};
    // Rectangles that do not touch both come back whole.
    EXPECT_EQ(ZVRectSymmetricDifference(r, far).size(), 2u);
    // Overlapping halves: each keeps its own strip.
    const auto xorPieces = ZVRectSymmetricDifference(r, {{5, 0}, {10, 10}});
    ASSERT_EQ(xorPieces.size(), 2u);
    EXPECT_EQ(xorPieces[0], (cg::Rect{{0, 0}, {5, 10}}));
    EXPECT_EQ(xorPieces[1], (cg::Rect{{10, 0}, {5, 10}}));
}

TEST(ZVBezierGeometry, RectMappingAndFitting)
{
    // (5, 5) lies halfway in both directions: 100 + 0.5 * 20 is 110 and 100 + 0.5 * 40 is 120.
    EXPECT_EQ(ZVPointMappedBetweenRects({5, 5}, {{0, 0}, {10, 10}}, {{100, 100}, {20, 40}}), (cg::Point{110, 120}));
    // The 2:1 shape fills the width, is 50 high, and is centred in the remaining height.
    EXPECT_EQ(ZVAspectFitRect({2, 1}, {{0, 0}, {100, 100}}), (cg::Rect{{0, 25}, {100, 50}}));
    EXPECT_EQ(ZVAspectFitRect({1, 2}, {{0, 0}, {100, 100}}), (cg::Rect{{25, 0}, {50, 100}}));
    EXPECT_EQ(ZVRectScaledAboutCenter({{0, 0}, {10, 10}}, 2), (cg::Rect{{-5, -5}, {20, 20}}));
    EXPECT_EQ(ZVRectFromOriginAndSignedSize({10, 10}, {-4, 3}), (cg::Rect{{6, 10}, {4, 3}}));
    // A difference equal to the tolerance still counts as equal; 0.25 is exact in binary, so the
    // limit is met precisely.
    EXPECT_TRUE(ZVRectsEqualWithTolerance({{0, 0}, {1, 1}}, {{0.25, 0}, {1, 1.25}}, 0.25));
    EXPECT_FALSE(ZVRectsEqualWithTolerance({{0, 0}, {1, 1}}, {{0.5, 0}, {1, 1}}, 0.25));
}

TEST(ZVBezierGeometry, RotationTransformAboutPoint)
{
    const cg::AffineTransform t = ZVRotationTransformAboutPoint(M_PI / 2, {10, 10});
    const cg::Point p{20, 10};
    // Applies the matrix by hand. The point lies 10 to the right of the centre, and a positive
    // quarter turn takes it to 10 above, at (10, 20).
    const cg::Point q{p.x * t.a + p.y * t.c + t.tx, p.x * t.b + p.y * t.d + t.ty};
    EXPECT_NEAR(q.x, 10, 1e-9);
    EXPECT_NEAR(q.y, 20, 1e-9);
}

TEST(ZVBezierGeometry, GeneralSplitMatchesCubicSplit)
{
    const ZVCubic c{{{0, 0}, {10, 30}, {40, 30}, {50, 0}}};
    cg::Point left[4];
    cg::Point right[4];
    // For degree 3 both output arrays need four points. The return value is the point where the
    // halves meet, the same as the last point of the left half.
    const cg::Point mid = ZVBezierSplitAtParameter(c.data(), 3, 0.3, left, right);
    ZVCubic l;
    ZVCubic r;
    ZVCubicSplit(c, &l, &r, 0.3);
    EXPECT_NEAR(mid.x, l[3].x, 1e-12);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(left[i].x, l[i].x, 1e-12);
        EXPECT_NEAR(left[i].y, l[i].y, 1e-12);
        EXPECT_NEAR(right[i].x, r[i].x, 1e-12);
        EXPECT_NEAR(right[i].y, r[i].y, 1e-12);
    }
}

TEST(ZVBezierGeometry, RootsOfDegreeFive)
{
    // The explicit bezier y = (t - 0.5) * 5 style ramp: a single crossing at 0.5.
    std::array<cg::Point, 6> w;
    // Evenly spaced x values make x equal to the parameter, and y runs straight from -1 to 1, so y
    // = 2t - 1 and the root is 0.5.
    for (int k = 0; k < 6; ++k)
        w[k] = {k / 5.0, -1.0 + 2.0 * k / 5.0};
    double roots[kZVMaxBezierRoots];
    ASSERT_EQ(ZVFindBezierRoots(w, roots, 0), 1);
    EXPECT_NEAR(roots[0], 0.5, 1e-9);
    // With every control value at 1 the curve never reaches zero, and no root may be reported.
    for (int k = 0; k < 6; ++k)
        w[k].y = 1.0;
    EXPECT_EQ(ZVFindBezierRoots(w, roots, 0), 0);
}

TEST(ZVBezierGeometry, NearestPointOnCurve)
{
    const ZVCubic arch{{{0, 0}, {0, 100}, {100, 100}, {100, 0}}};
    double t = -1;
    // At t = 0.5 the height is 3/8 * 100 + 3/8 * 100 = 75, straight below the point.
    const cg::Point top = ZVNearestPointOnCurve({50, 200}, arch, &t);
    EXPECT_NEAR(t, 0.5, 1e-6);
    EXPECT_NEAR(top.x, 50, 1e-6);
    EXPECT_NEAR(top.y, 75, 1e-6);
    // Beyond the end: the end point with t = 1.
    const cg::Point end = ZVNearestPointOnCurve({130, -40}, arch, &t);
    // The ends are compared as candidates of their own, so the parameter is exactly 1 and the
    // point exactly the end point.
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(end, (cg::Point{100, 0}));
    ZVNearestPointOnCurve({-30, -40}, arch, &t);
    EXPECT_EQ(t, 0.0);
}

TEST(ZVBezierGeometry, SlopeAndSmallHelpers)
{
    const ZVCubic c{{{0, 0}, {10, 0}, {20, 10}, {20, 20}}};
    // The slope is an angle in radians, and the parameter is held within 0 to 1. At -3 the start
    // direction (10, 0) gives 0; at 7 the end direction (0, 10) gives a right angle.
    EXPECT_DOUBLE_EQ(ZVCubicSlopeAtParameter(c, -3), 0.0);
    EXPECT_NEAR(ZVCubicSlopeAtParameter(c, 7), M_PI / 2, 1e-12);
    // Divides the distances of the first and third points from the second. A zero divisor gives 0
    // rather than infinity.
    EXPECT_EQ(ZVRatioOfDistancesFromPoint({2, 0}, {0, 0}, {0, 0}), 0.0);
    EXPECT_EQ(ZVRatioOfDistancesFromPoint({2, 0}, {0, 0}, {0, 4}), 0.5);
    // Turning from +x to +y is counter-clockwise with y up, and is reported as negative.
    EXPECT_NEAR(ZVTurnAngleAtVertex({0, 0}, {1, 0}, {1, 1}), -M_PI / 2, 1e-6);
}

} // namespace
