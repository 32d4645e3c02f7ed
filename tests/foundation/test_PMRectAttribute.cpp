/*
 * Fixes the meaning of the rectangle position codes and the functions that use them. A code is a
 * sum of bits: 1, 2 and 4 for minimum, middle and maximum x, and 8, 16 and 32 for the same in y,
 * so 9 is the minimum corner and 36 the maximum one. The tests go from code to point, from point
 * back to code by hit testing or direction, and between codes by mirroring and constraint
 * conversion. Most share one 100 by 50 rectangle at the origin.
 */
#include "foundation/PMRectAttribute.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const cg::Rect kRect{{0, 0}, {100, 50}};

TEST(PMRectAttribute, NinePointsAreStandardised)
{
    // The same area as kRect, described from the opposite corner with negative sizes; both must
    // give the same nine points.
    const cg::Rect negative{{100, 50}, {-100, -50}};
    const struct { PMRectAttribute code; cg::Point point; } cases[] = {
        {9, {0, 0}}, {10, {50, 0}}, {12, {100, 0}}, {17, {0, 25}}, {18, {50, 25}},
        {20, {100, 25}}, {33, {0, 50}}, {34, {50, 50}}, {36, {100, 50}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ZTRectPointForAttribute(c.code, kRect), c.point) << c.code;
        EXPECT_EQ(ZTRectPointForAttribute(c.code, negative), c.point) << c.code;
    }
    // The raw-field reader does not standardise: x + width is the smaller x.
    EXPECT_EQ(ZTRect::rect(4, negative), 0.0);
    // Code 64 reads the stored width, sign included.
    EXPECT_EQ(ZTRect::rect(64, negative), -100.0);
    // 3 combines two x bits and so names no single field; the answer is 2^63, which a double holds
    // exactly.
    EXPECT_EQ(ZTRect::rect(3, kRect), 9223372036854775808.0);
}

TEST(PMRectAttribute, OppositeAndMirrorTables)
{
    // Mirroring horizontally swaps bits 1 and 4, vertically 8 and 32, and the opposite does both:
    // 9 is 1 + 8 and becomes 4 + 32 = 36. Middle bits stay put, so 10 turns into 34, but a code
    // with nothing to swap, such as 2 or 18, has the opposite 0.
    const struct { PMRectAttribute v, opposite, horizontal, vertical; } rows[] = {
        {1, 4, 4, 1}, {2, 0, 2, 2}, {4, 1, 1, 4}, {8, 32, 8, 32}, {16, 0, 16, 16}, {32, 8, 32, 8},
        {9, 36, 12, 33}, {10, 34, 10, 34}, {12, 33, 9, 36}, {17, 20, 20, 17}, {18, 0, 18, 18},
        {20, 17, 17, 20}, {33, 12, 36, 9}, {34, 10, 34, 10}, {36, 9, 33, 12}, {66, 0, 66, 66},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(ZTRectOppositeAttribute(r.v), r.opposite) << r.v;
        EXPECT_EQ(ZTRectAttributeMirroredHorizontally(r.v), r.horizontal) << r.v;
        EXPECT_EQ(ZTRectAttributeMirroredVertically(r.v), r.vertical) << r.v;
    }
}

TEST(PMRectAttribute, FactorsRoundTripForCorners)
{
    for (const PMRectAttribute code : {9, 12, 33, 36}) {
        // Factors are shares of width and height measured inward from the named corner. With 0.25
        // and 0.1, code 9 gives (25, 5) and code 36 gives (75, 45).
        const cg::Point p = ZTRectPointForAttributeWithFactors(code, kRect, 0.25, 0.1);
        const cg::Point f = ZTRectFactorsForPointAndAttribute(code, p, kRect);
        EXPECT_NEAR(f.x, 0.25, 1e-12) << code;
        EXPECT_NEAR(f.y, 0.1, 1e-12) << code;
    }
    // Positive factors move a corner into the rectangle.
    EXPECT_EQ(ZTRectPointForAttributeWithFactors(36, kRect, 0.1, 0.1), (cg::Point{90, 45}));
    // The centre has no inward direction, so its factors are ignored.
    EXPECT_EQ(ZTRectPointForAttributeWithFactors(18, kRect, 0.1, 0.1), (cg::Point{50, 25}));
}

TEST(PMRectAttribute, FactorsOnZeroExtent)
{
    const cg::Rect line{{0, 0}, {100, 0}};
    // With no height the y factor would be 0 / 0, which is NaN; a point on the line must give 0
    // instead. Off the line, 3 / 0 stays infinite.
    EXPECT_EQ(ZTRectFactorsForPointAndAttribute(9, {0, 0}, line), (cg::Point{0, 0}));
    EXPECT_TRUE(std::isinf(ZTRectFactorsForPointAndAttribute(9, {0, 3}, line).y));
}

// One hit test and its expected code. The flags say whether corner handles may be hit and whether
// the edge lines are left out; name only labels a failure.
struct HitCase {
    const char* name;
    cg::Point point;
    double tolerance;
    bool corners;
    bool skipEdges;
    PMRectAttribute answer;
};

TEST(PMRectAttribute, HitTestTable)
{
    // Handles are tried first, then edge lines, then the inside. At (40, 0) the handles lie 40 and
    // 10 away, so the nearer, 10, wins; at (25, 0) both are 25 away and the first tried, 9, stays.
    // Edge lines run on without end, so (1, 900) still hits the left one, but a distance equal to
    // the tolerance misses: (2, 10) falls through to 66, the inside. The inside excludes its
    // maximum edges, hence 0 at (100, 10).
    const HitCase cases[] = {
        {"corner", {1, 1}, 4, true, false, 9},
        {"nearer of two handles", {40, 0}, 60, true, true, 10},
        {"tie keeps hit order", {25, 0}, 30, true, true, 9},
        {"corners excluded fall to edge lines", {0.5, 0.5}, 2, false, false, 1},
        {"unbounded edge line", {1, 900}, 2, true, false, 1},
        {"right edge line", {99, 10}, 2, true, false, 4},
        {"edge line needs strict distance", {2, 10}, 2, true, false, 66},
        {"inside, no handle", {30, 10}, 2, true, true, 66},
        {"maximum edge excluded", {100, 10}, 0.5, true, true, 0},
        {"outside", {200, 10}, 2, true, true, 0},
        {"centre", {50, 25}, 2, true, true, 18},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZTRectAttributeAtPoint(c.point, kRect, c.tolerance, c.corners, c.skipEdges), c.answer) << c.name;
    EXPECT_EQ(ZTRectHandleAttributeAtPoint({99, 49}, kRect, 3), 36);
}

TEST(PMRectAttribute, HandleListsFollowTheMask)
{
    EXPECT_TRUE(ZTRect::pointsForRect(kRect, 0).empty());
    EXPECT_TRUE(ZTRect::pointsForRect(kRect, 64).empty());
    // 63 sets all six position bits and selects eight handles; the centre is left out although its
    // bits 2 and 16 are set.
    const auto all = ZTRect::pointsForRect(kRect, 63);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all.front(), (cg::Point{0, 0}));
    EXPECT_EQ(all.back(), (cg::Point{50, 0}));
    for (const cg::Point& p : all)
        EXPECT_NE(p, (cg::Point{50, 25}));
    EXPECT_EQ(ZTRect::pointsForRect(kRect, 1).size(), 3u);
    // A handle is listed when it shares at least one bit with the mask. 9 is 1 + 8, so it picks 9,
    // 10, 12, 17 and 33; demanding both bits would leave only the corner.
    const auto leftOrLower = ZTRect::pointDictionariesForRect(kRect, 9);
    ASSERT_EQ(leftOrLower.size(), 5u);
    EXPECT_EQ(leftOrLower[0], (ZTRectHandlePoint{{0, 0}, 9}));
    EXPECT_EQ(leftOrLower[1], (ZTRectHandlePoint{{100, 0}, 12}));
}

TEST(PMRectAttribute, DirectionCodes)
{
    // The sign of each difference picks one bit per axis: (-1, 0) gives 1 + 16 = 17. NaN is
    // neither less, equal nor greater, so no bit fits and the answer is 0.
    const struct { cg::Point to; PMRectAttribute code; } cases[] = {
        {{1, 1}, 36}, {{0, 1}, 34}, {{-1, 1}, 33}, {{-1, 0}, 17}, {{-1, -1}, 9},
        {{0, -1}, 10}, {{1, -1}, 12}, {{1, 0}, 20}, {{0, 0}, 18}, {{NAN, 0}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZTRectAttributeForDirection({0, 0}, c.to), c.code) << c.code;
}

TEST(PMRectAttribute, ConstraintCodes)
{
    EXPECT_EQ(equivalentConstraintAttributeForRectAttribute(16), 4);
    // The single-result form can express one axis only, so a corner gives -1.
    EXPECT_EQ(equivalentConstraintAttributeForRectAttribute(9), -1);
    int x = -9;
    int y = -9;
    // 34 is 2 + 32: the x part becomes 1 and the y part 5.
    equivalentConstraintAttributeForRectAttribute(34, &x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 5);
    // For a code without an equivalent, x keeps the value it had. Callers need to set it
    // beforehand to notice this.
    x = y = -9;
    equivalentConstraintAttributeForRectAttribute(66, &x, &y);
    EXPECT_EQ(x, -9);
    for (const PMRectAttribute code : {9, 10, 12, 17, 18, 20, 33, 34, 36}) {
        equivalentConstraintAttributeForRectAttribute(code, &x, &y);
        EXPECT_EQ(equivalentRectAttributeForContrainsX(x, y), code);
    }
    EXPECT_EQ(equivalentRectAttributeForContrainsX(3, 0), -1);
}

TEST(PMRectAttribute, RectsFromPointsAndCentre)
{
    EXPECT_EQ(ZTRectFromPoints({5, 1}, {1, 4}), (cg::Rect{{1, 1}, {4, 3}}));
    // The second argument is half the size: (2, 1) about (5, 5) gives a 4 by 2 rectangle from (3,
    // 4).
    EXPECT_EQ(ZTRectFromCenter({5, 5}, {2, 1}), (cg::Rect{{3, 4}, {4, 2}}));
}

TEST(PMRectAttribute, RotatedFramePointMatchesUprightFrameForEveryCorner)
{
    // kRect's corners, y up: lower edge at min y.
    const cg::Point ul{0, 50}, ur{100, 50}, ll{0, 0}, lr{100, 0};
    // At the corner, inside, at the opposite corner, and outside the frame: factors are not
    // clamped.
    const std::pair<double, double> factors[] = {{0, 0}, {0.25, 0.5}, {1, 1}, {-0.5, 1.5}};
    for (PMRectAttribute corner : {9, 12, 33, 36}) {
        for (auto [fx, fy] : factors) {
            const cg::Point expected = ZTRectPointForAttributeWithFactors(corner, kRect, fx, fy);
            const cg::Point p = ZTRotatedFramePointForAttributeWithFactors(corner, ul, ur, ll, lr, fx, fy);
            EXPECT_NEAR(p.x, expected.x, 1e-12) << corner << " " << fx << " " << fy;
            EXPECT_NEAR(p.y, expected.y, 1e-12) << corner << " " << fx << " " << fy;
        }
    }
}

TEST(PMRectAttribute, RotatedFramePointFollowsATurnedFrame)
{
    // The 100 x 50 frame turned a quarter turn counter-clockwise about the origin: its lower
    // edge now runs up the y axis and its left edge towards negative x.
    const cg::Point ll{0, 0}, lr{0, 100}, ul{-50, 0}, ur{-50, 100};
    // A starting corner, its two factors and the point expected in the turned frame.
    struct Case {
        PMRectAttribute corner;
        double fx, fy;
        cg::Point expected;
    };
    // The factors follow the frame's own edges. Code 12 starts at the lower right (0, 100) and
    // goes a quarter of the way to the lower left, reaching (0, 75); code 33 starts at (-50, 0)
    // and goes a fifth of the way down the left edge to (-40, 0).
    const Case cases[] = {
        {9, 0.5, 0.5, {-25, 50}},   // the centre from any corner
        {36, 0.5, 0.5, {-25, 50}},
        {9, 1, 0, {0, 100}},        // fx alone runs along the turned lower edge
        {9, 0, 1, {-50, 0}},        // fy alone along the turned left edge
        {12, 0.25, 0, {0, 75}},
        {33, 0, 0.2, {-40, 0}},
        {18, 0.5, 0.5, {-50, 0}},   // not a corner: the upper left
    };
    for (const Case& c : cases) {
        const cg::Point p = ZTRotatedFramePointForAttributeWithFactors(c.corner, ul, ur, ll, lr, c.fx, c.fy);
        EXPECT_NEAR(p.x, c.expected.x, 1e-12) << c.corner;
        EXPECT_NEAR(p.y, c.expected.y, 1e-12) << c.corner;
    }
}

} // namespace
