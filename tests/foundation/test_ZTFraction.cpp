/*
 * Documents fraction arithmetic whose exact numerators and denominators matter, not just the
 * value. Operations leave their results unreduced, so expectations such as 6/8 are deliberate, and
 * reduction is a separate, partial step. Fractions also travel as text, whose order depends on the
 * layout direction, and as boxed data values that unbox to nothing when the content does not fit.
 * The last test joins boxing to the common denominator code.
 */
#include "foundation/ZTFraction.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(ZTFraction, PartialReduction)
{
    // 2, 3 and 7 are divided out, but the shared factor 11 is not, so 11/22 stays as it is.
    const struct { ZTFraction in, out; } cases[] = {
        {{12, 18}, {2, 3}}, {{0, 5}, {0, 5}}, {{11, 22}, {11, 22}}, {{35, 49}, {5, 7}}, {{-4, 8}, {-1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZTFractionReduced(c.in), c.out) << c.in.numerator << "/" << c.in.denominator;
    EXPECT_TRUE(ZTFractionsEqual({2, 4}, {3, 6}));
    // Equality compares the reduced forms rather than cross-multiplying, so 11/22 and 1/2 differ
    // although their values agree.
    EXPECT_FALSE(ZTFractionsEqual({11, 22}, {1, 2}));
}

TEST(ZTFraction, AdditionRules)
{
    // A zero numerator hands back the other fraction untouched, whatever the zero's denominator.
    EXPECT_EQ(ZTFractionAdd({0, 1}, {3, 4}), (ZTFraction{3, 4}));
    EXPECT_EQ(ZTFractionAdd({3, 4}, {0, 9}), (ZTFraction{3, 4}));
    EXPECT_EQ(ZTFractionAdd({1, 4}, {2, 4}), (ZTFraction{3, 4}));
    // q is the larger denominator over the smaller. It divides the numerator 2, so 1/2 is scaled
    // to 2/4 and the sum is 4/4. In the next case it does not divide 1, and cross-multiplying
    // gives (1 * 2 + 1 * 4) / 8.
    EXPECT_EQ(ZTFractionAdd({2, 4}, {1, 2}), (ZTFraction{4, 4}));  // q = 2 divides 2
    EXPECT_EQ(ZTFractionAdd({1, 4}, {1, 2}), (ZTFraction{6, 8}));  // q = 2 does not divide 1
    EXPECT_EQ(ZTFractionAdd({1, 3}, {1, 2}), (ZTFraction{5, 6}));
    // Adds from left to right: 1/2 + 1/4 is 6/8, then q = 2 divides 6 and 1/4 becomes 2/8, giving
    // 8/8. Another order could end with a different denominator.
    EXPECT_EQ(ZTFractionSum({{1, 2}, {1, 4}, {1, 4}}), (ZTFraction{8, 8}));  // not reduced
    EXPECT_EQ(ZTFractionSum({}), ZTFractionZero());
    // Zero denominators and overflow give answers, not undefined behaviour.
    ZTFractionAdd({1, 0}, {1, 3});
    // The cross products exceed 64 bits, and plain signed overflow is undefined in C++. Only the
    // return matters here.
    ZTFractionAdd({std::numeric_limits<std::int64_t>::max(), 3}, {std::numeric_limits<std::int64_t>::max(), 5});
}

TEST(ZTFraction, Products)
{
    EXPECT_EQ(ZTFractionMultiply({2, 3}, {3, 4}), (ZTFraction{6, 12}));
    EXPECT_EQ(ZTFractionReciprocal({2, 3}), (ZTFraction{3, 2}));
    EXPECT_EQ(ZTFractionComplement({1, 4}), (ZTFraction{3, 4}));
    // One minus zero is given as 1/1, not 4/4.
    EXPECT_EQ(ZTFractionComplement({0, 4}), (ZTFraction{1, 1}));
    EXPECT_EQ(ZTFractionDivideByInteger({1, 4}, 3), (ZTFraction{1, 12}));
    // Division multiplies by the reciprocal, 2/3 times 3/2, and again keeps 6/6.
    EXPECT_EQ(ZTFractionDivide({2, 3}, {2, 3}), (ZTFraction{6, 6}));
}

TEST(ZTFraction, CommonDenominators)
{
    // Zero counts as absent, so the other number is the answer.
    EXPECT_EQ(ZTIntegerLCM(0, 7), 7);
    EXPECT_EQ(ZTIntegerLCM(4, 6), 12);
    EXPECT_EQ(ZTIntegerLCM(3, 3), 3);
    // 2/4 is reduced to 1/2 first, so the common denominator is 6; taken from 4 and 3 it would be
    // 12.
    const auto common = ZTFractionsWithCommonDenominator({{2, 4}, {1, 3}});
    ASSERT_EQ(common.size(), 2u);
    EXPECT_EQ(common[0], (ZTFraction{3, 6}));
    EXPECT_EQ(common[1], (ZTFraction{2, 6}));
    const auto scaled = ZTFractionsWithCommonDenominator({{1, 2}}, 4);
    EXPECT_EQ(scaled[0], (ZTFraction{2, 4}));
    EXPECT_EQ(ZTFractionDenominators({{1, 2}, {1, 3}, {3, 2}}), (std::vector<std::int64_t>{2, 3}));
    EXPECT_TRUE(ZTFractionsWithCommonDenominator({}).empty());
    // A zero denominator must not lead to an integer division by zero.
    ZTFractionsWithCommonDenominator({{1, 0}, {1, 3}});
}

TEST(ZTFraction, TextInBothDirections)
{
    EXPECT_EQ(ZTFractionString({3, 4}, Qt::LeftToRight), "3/4");
    EXPECT_EQ(ZTFractionString({3, 4}, Qt::RightToLeft), "4/3");
    // A zero fraction is written as a bare 0, without slash or denominator, in right-to-left text
    // too.
    EXPECT_EQ(ZTFractionString({0, 4}, Qt::RightToLeft), "0");
    EXPECT_EQ(ZTFractionStringWithFormatter({3, 4}, [](std::int64_t v) { return QString("<%1>").arg(v); },
                                            Qt::LeftToRight),
              "<3>/<4>");
    // Right to left, the number before the slash is the denominator. Text must be read with the
    // direction it was written in, or the fraction comes back inverted.
    EXPECT_EQ(ZTFractionFromString("3/4", Qt::RightToLeft), (ZTFraction{4, 3}));
    EXPECT_EQ(ZTFractionFromString(" 3 / 4x", Qt::LeftToRight), (ZTFraction{3, 4}));
    // Without a slash there is no fraction, and both parts hold the largest 64-bit integer as the
    // mark for that.
    const ZTFraction none = ZTFractionFromString("34", Qt::LeftToRight);
    EXPECT_EQ(none.numerator, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(none.denominator, std::numeric_limits<std::int64_t>::max());
}

TEST(ZTFraction, BoxingRoundTrips)
{
    // Signs stay where they are, even in the denominator, and the extreme values need all 64 bits
    // of both parts.
    const ZTFraction cases[] = {
        {0, 1}, {3, 4}, {-7, 2}, {5, -9},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()},
    };
    for (const ZTFraction& f : cases) {
        const ns::Value boxed = valueWithZTFraction(f);
        EXPECT_EQ(boxed.kind(), ns::ValueKind::Data);
        EXPECT_EQ(fractionValue(boxed), f) << f.numerator << "/" << f.denominator;
    }
    EXPECT_NE(valueWithZTFraction({1, 2}), valueWithZTFraction({2, 1}));
}

TEST(ZTFraction, UnboxingSomethingElseAnswersNothing)
{
    QByteArray truncated = valueWithZTFraction({1, 2}).toData();
    truncated.chop(1);
    QByteArray otherType = valueWithZTFraction({1, 2}).toData();
    // Changes one byte but not the length, so a size check alone would let this value through.
    otherType[2] = 'i';
    const ns::Value values[] = {ns::Value(), ns::Value(12), ns::Value(QString("1/2")), ns::Value(truncated),
                                ns::Value(otherType), ns::Value(QByteArray(23, '\0'))};
    for (const ns::Value& v : values)
        EXPECT_FALSE(fractionValue(v).has_value()) << v.description().toStdString();
}

TEST(ZTFraction, BoxedArraysFeedTheArithmetic)
{
    const ns::Array boxed = ZTFractionValues({{2, 4}, {1, 3}});
    ASSERT_EQ(boxed.size(), 2u);
    EXPECT_EQ(ZTFractionsWithCommonDenominator(ZTFractionsFromValues(boxed)),
              (std::vector<ZTFraction>{{3, 6}, {2, 6}}));

    ns::Array mixed = boxed;
    // Text that reads like a fraction is not parsed; only boxed fractions count. The others keep
    // their order.
    mixed.insert(mixed.begin() + 1, ns::Value(QString("1/2"))); // not a fraction: left out
    mixed.push_back(ns::Value());
    EXPECT_EQ(ZTFractionsFromValues(mixed), (std::vector<ZTFraction>{{2, 4}, {1, 3}}));
    EXPECT_TRUE(ZTFractionsFromValues({}).empty());

    EXPECT_EQ(ZTFractionNumeratorNumber({-7, 2}).kind(), ns::ValueKind::Integer);
    EXPECT_EQ(ZTFractionNumeratorNumber({-7, 2}), ns::Value(-7));
}

} // namespace
