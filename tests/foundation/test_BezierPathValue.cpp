/*
 * Pins down how paths are compared, hashed, saved, and built as rounded rectangles. A small mixed
 * path goes through equality, hash and property list, and hand-written lists show which entries
 * survive loading. Stroke comparison reduces paths to counted segment texts, so drawing direction
 * drops out. The rectangle builders are probed with points just inside the corners. Each test
 * builds its own paths, so none depends on another.
 */
#include "foundation/BezierPathValue.h"

#include <gtest/gtest.h>

using namespace BezierPathValue;

namespace {

// One element of each kind: move, line, curve and close. The 4.5 makes the property list round
// trip carry a fraction.
cg::BezierPath closedSample()
{
    cg::BezierPath p;
    p.moveToPoint({1, 2});
    p.lineToPoint({30, 4.5});
    // The end point comes first, then the two controls; the round trip test reads {60, 0} back as
    // the point and {35, 10} as control1.
    p.curveToPoint({60, 0}, {35, 10}, {55, -10});
    p.closePath();
    return p;
}

TEST(BezierPathValue, EqualityAndHashIgnoreDrawingSettings)
{
    cg::BezierPath a = closedSample();
    cg::BezierPath b = closedSample();
    // Line width belongs to drawing, not to shape, so neither equality nor hash may see it. Equal
    // paths must hash alike, so the two functions have to ignore the same settings.
    b.setLineWidth(9);
    EXPECT_TRUE(isEqual(a, b));
    EXPECT_EQ(hash(a), hash(b));
    b.lineToPoint({1, 1});
    EXPECT_FALSE(isEqual(a, b));
    EXPECT_EQ(hash(cg::BezierPath{}), 0u);
    cg::BezierPath moved = closedSample();
    // A trailing move draws nothing, yet it still makes the paths unequal.
    moved.moveToPoint({1, 2.5});
    EXPECT_FALSE(isEqual(a, moved));
}

TEST(BezierPathValue, HashFollowsTheRecipe)
{
    cg::BezierPath p;
    p.moveToPoint({3, 4});   // 7 -> 7
    p.lineToPoint({0, 25});  // 2.5 -> 2
    // rotl(7, 5) ^ 2 ^ 8
    EXPECT_EQ(hash(p), ((7ULL << 5) ^ 2ULL ^ 8ULL));
    p.closePath();
    const std::uint64_t before = (7ULL << 5) ^ 2ULL ^ 8ULL;
    // Traced: 7 << 5 is 224, and 224 ^ 2 ^ 8 is 234. Closing rotates by 2, giving 936, and 936 ^ 3
    // is 939. The right shift by 62 brings the top bits round, and is zero for so small a value.
    EXPECT_EQ(hash(p), ((before >> 62) | (before << 2)) ^ 3ULL);
    cg::BezierPath far;
    // Converting infinity or NaN to an integer is undefined in C++, so the hash needs a fixed
    // answer for them. It is 0, the same as for an empty path; equality still has to tell such
    // paths apart.
    far.moveToPoint({INFINITY, NAN});
    EXPECT_EQ(hash(far), 0u);
}

TEST(BezierPathValue, PropertyListRoundTripAndAppend)
{
    const cg::BezierPath p = closedSample();
    const ns::Dictionary plist = propertyListRepresentation(p);
    cg::BezierPath read;
    loadPropertyListRepresentation(read, plist);
    EXPECT_TRUE(isEqual(read, p));
    // Loading appends to the path it is given and does not clear it, so a second load doubles the
    // element count. A caller that wants a replacement must start from an empty path.
    loadPropertyListRepresentation(read, plist);
    EXPECT_EQ(read.elementCount(), 2 * p.elementCount());
    const ns::Array& elements = plist.at("elements").toArray();
    const ns::Dictionary& curve = elements[2].toDictionary();
    // Entries keep drawing order, so index 2 is the curve. Points are stored as text, and the
    // spelling "{60, 0}" is part of the saved format.
    EXPECT_EQ(curve.at("element").toString(), "CURVETO");
    EXPECT_EQ(curve.at("point").toString(), "{60, 0}");
    EXPECT_EQ(curve.at("control1").toString(), "{35, 10}");
}

TEST(BezierPathValue, MalformedEntriesAreSkipped)
{
    ns::Array elements;
    elements.emplace_back(ns::Dictionary{{"element", "MOVETO"}, {"point", "{1, 1}"}});
    elements.emplace_back(ns::Dictionary{{"element", "CURVETO"}, {"point", "{5, 5}"}});  // no controls
    elements.emplace_back(ns::Dictionary{{"element", "LINETO"}, {"point", 7}});         // not a point text
    elements.emplace_back(ns::Dictionary{{"element", "ARC"}});
    elements.emplace_back(ns::Value(42));
    elements.emplace_back(ns::Dictionary{{"element", "LINETO"}, {"point", "{2, 3}"}});
    cg::BezierPath p;
    // Only the first and last entries are usable. A bad entry is dropped on its own and loading
    // goes on after it, so the line to {2, 3} still arrives.
    loadPropertyListRepresentation(p, {{"elements", ns::Value(elements)}});
    cg::BezierPath expected;
    expected.moveToPoint({1, 1});
    expected.lineToPoint({2, 3});
    EXPECT_TRUE(isEqual(p, expected));
    // With no array under "elements" nothing is appended, and the two elements loaded before stay.
    loadPropertyListRepresentation(p, {{"elements", "not an array"}});
    EXPECT_EQ(p.elementCount(), 2);
}

TEST(BezierPathValue, StrokesSimilarlyWhateverTheDirection)
{
    cg::BezierPath clockwise;
    clockwise.moveToPoint({0, 0});
    clockwise.lineToPoint({0, 10});
    clockwise.lineToPoint({10, 10});
    clockwise.lineToPoint({10, 0});
    clockwise.closePath();
    cg::BezierPath anticlockwise;
    anticlockwise.moveToPoint({0, 0});
    anticlockwise.lineToPoint({10, 0});
    anticlockwise.lineToPoint({10, 10});
    anticlockwise.lineToPoint({0, 10});
    anticlockwise.lineToPoint({0, 10});  // zero length: not counted
    anticlockwise.closePath();
    EXPECT_TRUE(strokesSimilarlyIgnoringEndcapsToPath(clockwise, anticlockwise));
    // Three lines and the closing edge make four distinct segments. The other square also has
    // four, because its repeated {0, 10} has no length and its close supplies the edge back to {0,
    // 0}.
    EXPECT_EQ(countedSetOfEncodedStrokeSegments(clockwise).size(), 4u);
    cg::BezierPath curveForward;
    curveForward.moveToPoint({0, 0});
    curveForward.curveToPoint({10, 0}, {2, 5}, {8, 5});
    cg::BezierPath curveBack;
    curveBack.moveToPoint({10, 0});
    // Reversing a curve swaps its controls as well as its ends; the encoding has to undo both for
    // the two curves to match.
    curveBack.curveToPoint({0, 0}, {8, 5}, {2, 5});
    EXPECT_TRUE(strokesSimilarlyIgnoringEndcapsToPath(curveForward, curveBack));
}

TEST(BezierPathValue, CloseOfASecondSubpathIsEncodedToItsOwnStart)
{
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.lineToPoint({5, 0});
    p.moveToPoint({100, 100});
    p.lineToPoint({110, 100});
    p.closePath();
    const CountedSet set = countedSetOfEncodedStrokeSegments(p);
    EXPECT_EQ(set.count("{100.00000,100.00000}{110.00000,100.00000}"), 1u);
    // The line runs from 100 to 110 and the close runs back, yet both give the same key, so it is
    // counted twice. Had the close gone to {0, 0}, this count would be 1.
    EXPECT_EQ(set.at("{100.00000,100.00000}{110.00000,100.00000}"), 2);
}

TEST(BezierPathValue, RoundedRectangles)
{
    cg::BezierPath full;
    appendBezierPathWithRoundedRectangle(full, {{0, 0}, {100, 50}}, 10);
    EXPECT_EQ(full.bounds(), (cg::Rect{{0, 0}, {100, 50}}));
    EXPECT_EQ(full.kinds().back(), cg::BezierPathElement::ClosePath);
    // The arc's centre is (10, 10), and (0.5, 0.5) lies about 13.4 from it, beyond the radius of
    // 10, so the rounding cuts it off. The other corner probes use the same distance.
    EXPECT_FALSE(full.containsPoint({0.5, 0.5}));
    EXPECT_TRUE(full.containsPoint({50, 25}));
    cg::BezierPath left;
    appendBezierPathWithLeftRoundedRectangle(left, {{0, 0}, {100, 50}}, 10);
    EXPECT_FALSE(left.containsPoint({0.5, 0.5}));
    EXPECT_TRUE(left.containsPoint({99.5, 0.5}));
    cg::BezierPath right;
    appendBezierPathWithRightRoundedRectangle(right, {{0, 0}, {100, 50}}, 10);
    EXPECT_TRUE(right.containsPoint({0.5, 0.5}));
    EXPECT_FALSE(right.containsPoint({99.5, 0.5}));
    cg::CGPath radii;
    // Corner radii are given one by one: the corners at (0, 0) and (100, 50) stay square, while
    // the one at (100, 0) is rounded by 10.
    addRoundedRectWithCornerRadii(radii, 0, 0, 100, 50, 0, 10, 10, 0);
    EXPECT_TRUE(radii.containsPoint({0.5, 0.5}, false));
    EXPECT_FALSE(radii.containsPoint({99.5, 0.5}, false));
    EXPECT_TRUE(radii.containsPoint({99.5, 49.5}, false));
}

} // namespace
