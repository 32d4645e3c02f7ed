/*
 * Exercises the free functions on points, sizes, rectangles, index ranges and their text forms,
 * with inputs and results written out as plain values. Two ideas run through the cases: a
 * rectangle with negative sizes stands for the area it covers, and the null rectangle means "no
 * area anywhere", which differs from a zero rectangle at the origin.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/cg/Geometry.h"

using namespace cg;

TEST(Geometry, AccessorsStandardiseNegativeSizes) {
    // A negative size extends left and down from the origin: x runs 10 − 4 = 6 to 10 and y runs 14
    // to 20, so the middle is 17. The accessors give these values without the caller standardising
    // first.
    const Rect r = makeRect(10, 20, -4, -6);
    EXPECT_EQ(rectStandardize(r), makeRect(6, 14, 4, 6));
    EXPECT_EQ(rectGetMinX(r), 6);
    EXPECT_EQ(rectGetMaxX(r), 10);
    EXPECT_EQ(rectGetMidY(r), 17);
    EXPECT_EQ(rectGetWidth(r), 4);
    EXPECT_TRUE(rectEqualToRect(r, makeRect(6, 14, 4, 6)));
}

TEST(Geometry, NullIsNotZero) {
    EXPECT_TRUE(rectIsNull(kRectNull));
    EXPECT_FALSE(rectIsNull(kRectZero));
    EXPECT_TRUE(rectIsZero(kRectZero));
    EXPECT_TRUE(rectIsEmpty(kRectNull));
    // One zero side is enough to make a rectangle empty.
    EXPECT_TRUE(rectIsEmpty(makeRect(5, 5, 0, 3)));
    EXPECT_FALSE(rectIsEmpty(makeRect(5, 5, 1, 3)));
    EXPECT_FALSE(rectIsFinite(kRectNull));
    EXPECT_FALSE(rectIsFinite(makeRect(std::nan(""), 0, 1, 1)));
    EXPECT_FALSE(rectIsFinite(makeRect(0, 0, std::numeric_limits<double>::infinity(), 1)));
}

// One row of the union table: a is joined with b, in that order.
struct UnionCase {
    Rect a, b, expected;
};

TEST(Geometry, UnionStartsFromTheFirst) {
    // Null adds nothing on either side, so a running union can start from it. In the second row
    // the point (5, 5) stretches the result to 12, a size of 7. In the last row the negative size
    // covers 0…10 and swallows the unit square.
    const UnionCase cases[] = {
        {makeRect(0, 0, 10, 10), makeRect(20, 20, 5, 5), makeRect(0, 0, 25, 25)},
        // A zero-size rectangle still counts with its origin.
        {makeRect(5, 5, 0, 0), makeRect(10, 10, 2, 2), makeRect(5, 5, 7, 7)},
        {kRectNull, makeRect(1, 2, 3, 4), makeRect(1, 2, 3, 4)},
        {makeRect(1, 2, 3, 4), kRectNull, makeRect(1, 2, 3, 4)},
        {makeRect(10, 10, -10, -10), makeRect(0, 0, 1, 1), makeRect(0, 0, 10, 10)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rectUnion(c.a, c.b), c.expected);
    EXPECT_TRUE(rectIsNull(rectUnion(kRectNull, kRectNull)));
}

TEST(Geometry, Intersection) {
    EXPECT_EQ(rectIntersection(makeRect(0, 0, 10, 10), makeRect(5, 5, 10, 10)), makeRect(5, 5, 5, 5));
    // A gap between the rectangles gives null, so callers can tell "apart" from "touching".
    EXPECT_TRUE(rectIsNull(rectIntersection(makeRect(0, 0, 1, 1), makeRect(2, 2, 1, 1))));
    // Touching edges meet in a zero-width rectangle, not the null one.
    EXPECT_EQ(rectIntersection(makeRect(0, 0, 1, 1), makeRect(1, 0, 1, 1)), makeRect(1, 0, 0, 1));
    EXPECT_TRUE(rectIsNull(rectIntersection(kRectNull, makeRect(0, 0, 1, 1))));
}

TEST(Geometry, ContainmentExcludesMaxEdges) {
    const Rect r = makeRect(0, 0, 10, 10);
    // Minimum edges belong to the rectangle and maximum edges do not, so a point on the border
    // between two neighbours falls in just one of them.
    EXPECT_TRUE(rectContainsPoint(r, {0, 0}));
    EXPECT_TRUE(rectContainsPoint(r, {9.999, 5}));
    EXPECT_FALSE(rectContainsPoint(r, {10, 5}));
    EXPECT_FALSE(rectContainsPoint(r, {5, 10}));
    EXPECT_FALSE(rectContainsPoint(kRectNull, {0, 0}));
    // For rectangles a shared maximum edge is allowed; the second one fails because 5 + 10 passes
    // 10.
    EXPECT_TRUE(rectContainsRect(r, makeRect(0, 0, 10, 10)));
    EXPECT_FALSE(rectContainsRect(r, makeRect(5, 5, 10, 1)));
}

TEST(Geometry, InsetIntegralOffset) {
    // The inset comes off both sides: 10 − 2 · 2 = 6 and 10 − 2 · 3 = 4. Insetting by 6 would
    // leave −2, which becomes null rather than a negative width.
    EXPECT_EQ(rectInset(makeRect(0, 0, 10, 10), 2, 3), makeRect(2, 3, 6, 4));
    EXPECT_EQ(rectInset(makeRect(0, 0, 10, 10), -1, -1), makeRect(-1, -1, 12, 12));
    EXPECT_TRUE(rectIsNull(rectInset(makeRect(0, 0, 10, 10), 6, 0)));
    // The origin rounds down and the far edge rounds up: y spans 1.2…3.2, hence 1…4 and a height
    // of 3. Rounding the height 2.0 by itself would cut off the top.
    EXPECT_EQ(rectIntegral(makeRect(0.5, 1.2, 2.1, 2.0)), makeRect(0, 1, 3, 3));
    EXPECT_EQ(rectIntegral(makeRect(-0.5, -0.5, 1, 1)), makeRect(-1, -1, 2, 2));
    EXPECT_TRUE(rectIsNull(rectOffset(kRectNull, 1, 1)));
    EXPECT_EQ(rectFromPoints({5, 1}, {2, 7}), makeRect(2, 1, 3, 6));
}

TEST(Geometry, Ranges) {
    const Range r{5, 10};
    // A range holds a location and a length; its maximum, 5 + 10 = 15, is one past the last
    // member.
    EXPECT_EQ(rangeMax(r), 15u);
    EXPECT_TRUE(locationInRange(5, r));
    EXPECT_FALSE(locationInRange(15, r));
    // The union also covers the gap: 2 up to 11 is a length of 9.
    EXPECT_EQ(unionRange({2, 2}, {10, 1}), (Range{2, 9}));
    EXPECT_EQ(intersectionRange({2, 5}, {4, 10}), (Range{4, 3}));
    // Ranges that do not meet give {0, 0}, not an empty range at either location.
    EXPECT_EQ(intersectionRange({2, 1}, {4, 10}), (Range{}));
    EXPECT_EQ(kNotFound, 9223372036854775807ull);
}

TEST(Geometry, TextForms) {
    EXPECT_EQ(stringFromPoint({1.5, 2}), "{1.5, 2}");
    EXPECT_EQ(stringFromSize({320, 568}), "{320, 568}");
    EXPECT_EQ(stringFromRect(makeRect(0, -1, 320, 568)), "{{0, -1}, {320, 568}}");
    EXPECT_EQ(stringFromRange({3, 4}), "{3, 4}");
    // Seventeen significant digits are written so that reading the text restores the same double,
    // as the round trip at the end relies on.
    EXPECT_EQ(stringFromPoint({0.1, 0}), "{0.10000000000000001, 0}");

    EXPECT_EQ(pointFromString("{0.10000000000000001, 0}"), (Point{0.1, 0}));
    EXPECT_EQ(rectFromString("{{1, 2.5}, {-3, 4e2}}"), makeRect(1, 2.5, -3, 400));
    // A missing number reads as 0.
    EXPECT_EQ(sizeFromString("{7, }"), (Size{7, 0}));
    EXPECT_EQ(pointFromString("garbage"), (Point{}));
    EXPECT_EQ(rangeFromString("{3, 4}"), (Range{3, 4}));
    // A negative location becomes 0 instead of wrapping to a huge unsigned value.
    EXPECT_EQ(rangeFromString("{-3, 4}"), (Range{0, 4}));
    const Rect r = makeRect(1.0 / 3, 2.0 / 7, 1e-9, 12345.678);
    EXPECT_EQ(rectFromString(stringFromRect(r)), r);
}

// An unusable number reads as 0 in its own place; the numbers after it keep theirs.
TEST(Geometry, TextFormsReadNonFiniteNumbersAsZeroInPlace) {
    // Position matters: "nan" and "inf" use up a place, while an ordinary word is skipped without
    // using one. So "banana" lets 2, 3 and 4 move forward and leaves the last place at 0.
    const struct {
        const char* text;
        Rect rect;
    } cases[] = {
        {"{{nan, inf}, {1, 2}}", makeRect(0, 0, 1, 2)},
        {"{{1, -inf}, {NaN, 4}}", makeRect(1, 0, 0, 4)},
        {"{{+Infinity, 2}, {3, nan}}", makeRect(0, 2, 3, 0)},
        {"{{1e999, 2}, {3, 4}}", makeRect(0, 2, 3, 4)},  // overflows to infinity
        {"{{banana, 2}, {3, 4}}", makeRect(2, 3, 4, 0)}, // a word holding "nan" is no number
    };
    for (const auto& c : cases)
        EXPECT_EQ(rectFromString(c.text), c.rect) << c.text;
    EXPECT_EQ(pointFromString("{inf, 5}"), (Point{0, 5}));
    EXPECT_EQ(sizeFromString("{nan, 5}"), (Size{0, 5}));
    EXPECT_EQ(rangeFromString("{nan, 5}"), (Range{0, 5}));
    EXPECT_EQ(edgeInsetsFromString("{1, inf, 3, 4}"), (EdgeInsets{1, 0, 3, 4}));
}
