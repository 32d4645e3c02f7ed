/*
 * Checks free functions for angles, snapping, intersections, rectangles, rotation and curves with
 * hand-computed points. The cases share no state, so they run in any order. Exact comparisons are
 * used where a result or its rounding to single precision is itself the expectation, and
 * tolerances where trigonometry leaves small residues. Several cases pin the answer for input
 * without a geometric solution, such as parallel lines or an empty list.
 */
#include "foundation/ZVGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

TEST(ZVGeometry, SnapPicksNearestAllowedAngleWithoutWrapAround)
{
    // A drag straight down is 270 degrees: 90 is 180 away, 0 is 270 away.
    const cg::Point p = ZVPointSnappedToAngles({0, 0}, {0, -10}, {0, 45, 90});
    // The drag length of 10 is kept and laid along 90 degrees, so the point ends up above the
    // origin although the drag went down.
    EXPECT_NEAR(p.x, 0, 1e-5);
    EXPECT_NEAR(p.y, 10, 1e-5);
}

TEST(ZVGeometry, SnapTruncatesToWholeDegreesAndKeepsLength)
{
    // The drag itself runs at about 21.8 degrees. With 22.7 as the sole candidate the result lies
    // at 22, so the fraction is dropped, not rounded up to 23.
    const cg::Point p1{3, 4};
    const cg::Point p = ZVPointSnappedToAngles(p1, {13, 8}, {22.7});
    EXPECT_NEAR(ZVLineAngleInDegrees(p1, p), 22.0, 1e-4);
    EXPECT_NEAR(ZVPointDistance(p1, p), ZVPointDistance(p1, {13, 8}), 1e-4);
}

TEST(ZVGeometry, SnapWithNoAllowedAnglesAnswersTheSentinel)
{
    // An empty list leaves no angle to choose. Both coordinates then come back as 2 to the power
    // 63, which a double holds exactly, so callers can compare for equality.
    const cg::Point p = ZVPointSnappedToAngles({0, 0}, {1, 1}, {});
    EXPECT_EQ(p.x, 9223372036854775808.0);
    EXPECT_EQ(p.y, 9223372036854775808.0);
}

TEST(ZVGeometry, LineAngles)
{
    // Angles follow the atan2 range: towards negative x is +180, towards negative y is -90 rather
    // than 270.
    EXPECT_NEAR(ZVLineAngleInDegrees({0, 0}, {-5, 0}), 180.0, 1e-4);
    EXPECT_NEAR(ZVLineAngleInDegrees({0, 0}, {0, -5}), -90.0, 1e-4);
    // Not wrapped: from -90 (towards -y... measured at o) to 180 gives 270.
    EXPECT_NEAR(ZVAngleBetweenPointsInDegrees({0, 0}, {0, -1}, {-1, 0}), 270.0, 1e-4);
    // The angle is computed in single precision.
    EXPECT_EQ(ZVLineAngle({0, 0}, {1, 1}), static_cast<double>(std::atan2(1.0f, 1.0f)));
}

TEST(ZVGeometry, SignedAndUnsignedAnglesBetweenVectors)
{
    EXPECT_EQ(ZVSignedAngleBetweenVectors({3, 7}, {3, 7}), 0.0f);
    // Opposite vectors answer +pi, not -pi. A quarter turn towards negative y is negative in the
    // signed form, and the unsigned form below drops that sign.
    EXPECT_NEAR(ZVSignedAngleBetweenVectors({1, 0}, {-1, 0}), kPi, 1e-6);
    EXPECT_NEAR(ZVSignedAngleBetweenVectors({1, 0}, {0, -1}), -kPi / 2, 1e-6);
    EXPECT_NEAR(ZVAngleBetweenVectors({1, 0}, {0, -1}), kPi / 2, 1e-6);
}

// An arc cosine of a value above 1 is NaN, and NaN compares unequal to 0, so these vectors would
// fail if the excess reached it.
TEST(ZVGeometry, AngleBetweenEqualVectorsIsZeroNotNaN)
{
    // Normalising through single-precision lengths can push the dot product just above 1.
    for (const cg::Point v : {cg::Point{3, 7}, cg::Point{0.1, 0.7}, cg::Point{123.456, -7.89}})
        EXPECT_EQ(ZVAngleBetweenVectors(v, v), 0.0f) << v.x << "," << v.y;
}

struct IntersectionCase {
    const char* name;
    cg::Point a1, a2, b1, b2;
    bool answer;
    // Expected outputs, compared even when the answer is false. A -7 here means the function must
    // leave the caller's variable as it was.
    float t, u;
};

TEST(ZVGeometry, LineIntersectionParametersTable)
{
    // In the parallel row the determinant is 0, so the undivided numerators are stored: 10 * (0 -
    // 1) = -10 for both. The collinear row has numerators 0 and 0 and counts as intersecting.
    const IntersectionCase cases[] = {
        {"crossing", {0, 0}, {10, 0}, {5, -5}, {5, 5}, true, 0.5f, 0.5f},
        {"degenerate first line", {1, 1}, {1, 1}, {0, 0}, {5, 5}, false, -7, -7},
        {"parallel distinct", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false, -10, -10},
        {"collinear overlapping, undivided", {0, 0}, {10, 0}, {5, 0}, {15, 0}, true, 0, 0},
    };
    for (const auto& c : cases) {
        // Preset to a value no written result in the table has, so an untouched output can be told
        // from a stored one.
        float t = -7;
        float u = -7;
        EXPECT_EQ(ZVLineIntersectionParameters(c.a1, c.a2, c.b1, c.b2, &t, &u), c.answer) << c.name;
        EXPECT_FLOAT_EQ(t, c.t) << c.name;
        EXPECT_FLOAT_EQ(u, c.u) << c.name;
    }
}

TEST(ZVGeometry, SegmentsTouchingAtEndpointsIntersect)
{
    // Both ends of the parameter range count as hits: here the shared corner is the end of one
    // segment and the start of the other. At x = 11 the parameter along the first segment would be
    // 1.1, so that pair misses.
    EXPECT_TRUE(ZVSegmentsIntersect({0, 0}, {10, 0}, {10, 0}, {10, 5}));
    EXPECT_TRUE(ZVSegmentsIntersect({0, 0}, {10, 0}, {0, -5}, {0, 0}));
    EXPECT_FALSE(ZVSegmentsIntersect({0, 0}, {10, 0}, {11, -5}, {11, 5}));
    const cg::Point p = ZVLineIntersectionPoint({0, 0}, {10, 10}, {0, 10}, {10, 0});
    EXPECT_NEAR(p.x, 5, 1e-6);
    EXPECT_NEAR(p.y, 5, 1e-6);
    // Parallel lines answer the origin, the same value as a real crossing there, so a caller who
    // must tell them apart needs a separate test.
    EXPECT_EQ(ZVLineIntersectionPoint({0, 0}, {10, 0}, {0, 1}, {10, 1}), (cg::Point{0, 0}));
}

TEST(ZVGeometry, BoundingRects)
{
    // The origin takes the smallest x and y, (1, 1), and the size is the spread, 3 - 1 = 2 by 4 -
    // 1 = 3. No points give the default rectangle.
    EXPECT_EQ(ZVBoundingRectOfPoints({{3, 1}, {1, 4}}), (cg::Rect{{1, 1}, {2, 3}}));
    EXPECT_EQ(ZVBoundingRectOfPoints({}), cg::Rect{});
    EXPECT_EQ(ZVBoundingRectOfPoints({{7, 8}}), (cg::Rect{{7, 8}, {0, 0}}));
    // The second argument is half the side: 0 gives an empty square at the point, and 0.1 below
    // gives a side of 0.2.
    EXPECT_EQ(ZVSquareRectAroundPoint({4, 5}, 0), (cg::Rect{{4, 5}, {0, 0}}));
    // The side is rounded to single precision.
    EXPECT_EQ(ZVSquareRectAroundPoint({0, 0}, 0.1).size.width, static_cast<double>(0.2f));
    // The inner rectangle keeps its size and loses its old origin: (10 - 2) / 2 = 4 and (10 - 4) /
    // 2 = 3.
    EXPECT_EQ(ZVRectCenteredInRect({{100, 100}, {2, 4}}, {{0, 0}, {10, 10}}), (cg::Rect{{4, 3}, {2, 4}}));
}

TEST(ZVGeometry, RotationAndProjection)
{
    // This rotation takes degrees, while the pivot variant below takes radians. Mixing them up
    // compiles without complaint.
    const cg::Point r = ZVPointRotatedAroundPoint({10, 0}, {0, 0}, 90);
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 10, 1e-6);
    const cg::Point q = ZVPointRotatedAroundPivot({2, 1}, {1, 1}, static_cast<float>(kPi));
    EXPECT_NEAR(q.x, 0, 1e-6);
    EXPECT_NEAR(q.y, 1, 1e-6);
    const cg::Point f = ZVPointProjectedOnLine({3, 5}, {0, 0}, {10, 0});
    EXPECT_NEAR(f.x, 3, 1e-5);
    EXPECT_NEAR(f.y, 0, 1e-5);
    // The arguments are degrees, distance, start: 5 units along 90 degrees from (1, 1) is (1, 6).
    const cg::Point a = ZVPointAtAngleFromPoint(90, 5, {1, 1});
    EXPECT_NEAR(a.x, 1, 1e-6);
    EXPECT_NEAR(a.y, 6, 1e-6);
}

TEST(ZVGeometry, SinglePrecisionSteps)
{
    // The squares are summed in double, then narrowed before the root. Narrowing at another step
    // could change the last bits and break the exact comparison.
    EXPECT_EQ(ZVVectorLength({0.1, 0.2}), static_cast<double>(std::sqrt(static_cast<float>(0.1 * 0.1 + 0.2 * 0.2))));
    EXPECT_EQ(ZVPointDistance({0, 0}, {3, 4}), 5.0);
    // The two corners may come in either order. 0.1 is within 0 to 1 yet still passes through
    // float, and 50 is cut to 10.
    EXPECT_EQ(ZVPointClampedBetweenPoints({0.1, 50}, {1, 10}, {0, 0}), (cg::Point{static_cast<float>(0.1), 10}));
    // Evenly spaced control values make the curve linear, 3 * t, so 0.5 gives 1.5 and 0.25 gives
    // 0.75.
    EXPECT_EQ(ZVCubicBezierValue(0.5f, 0, 1, 2, 3), 1.5f);
    EXPECT_DOUBLE_EQ(ZVCubicBezierValueDouble(0.25, 0, 1, 2, 3), 0.75);
    // The tolerance is inclusive and applies per coordinate: both differ by exactly 0.5, although
    // the distance is about 0.71. A difference of 0.6 in y fails below.
    EXPECT_TRUE(ZVPointsNearlyEqual({1, 1}, {1.5, 0.5}, 0.5f));
    EXPECT_FALSE(ZVPointsNearlyEqual({1, 1}, {1.5, 0.4}, 0.5f));
}

TEST(ZVGeometry, RandomStaysInRange)
{
    for (int i = 0; i < 100; ++i) {
        const double v = ZVRandomDoubleInRange(-2, 3);
        EXPECT_GE(v, -2);
        EXPECT_LE(v, 3);
    }
}

TEST(ZVGeometry, ConvertedThroughTransforms)
{
    cg::Transform3D scale;
    scale.m11 = 2;
    scale.m22 = 3;
    cg::Transform3D translate;
    translate.m41 = 10;
    // Scaling comes before the shift: 1 * 2 + 10 = 12 and 1 * 3 = 3. The reverse order would give
    // (1 + 10) * 2 = 22 for x.
    const cg::Point p = ZVPointConvertedThroughTransforms(scale, translate, {1, 1}, {0.5, 0.5});
    EXPECT_EQ(p, (cg::Point{12, 3}));
}

TEST(ZVGeometry, PointAtFractionOfLine)
{
    struct Case {
        cg::Point p1, p2;
        double f;
        cg::Point expected;
    };
    const Case cases[] = {
        {{0, 0}, {10, 20}, 0.5, {5, 10}},     // both coordinates follow the line, not the x offset
        {{2, 3}, {2, 13}, 0.25, {2, 5.5}},    // vertical: no slope to divide by
        {{1, 4}, {11, 4}, 0.3, {4, 4}},       // horizontal: slope 0
        {{10, 10}, {0, 0}, 0.1, {9, 9}},      // towards negative x
        {{0, 0}, {4, -2}, 1.5, {6, -3}},      // beyond the end extends the line
        {{0, 0}, {4, -2}, 0, {0, 0}},
        {{7, 7}, {7, 7}, 0.5, {7, 7}},        // a point-line answers the point
    };
    for (const Case& c : cases) {
        const cg::Point p = ZVPointAtFractionOfLine(c.p1, c.p2, c.f);
        // A tolerance of 1e-12 is far finer than float can hold near 9, so this function has to
        // stay in double throughout.
        EXPECT_NEAR(p.x, c.expected.x, 1e-12);
        EXPECT_NEAR(p.y, c.expected.y, 1e-12);
    }
}

} // namespace
