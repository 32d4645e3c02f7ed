/*
 * Checks the text forms of numbers and UUIDs. Fixed strings pin down rounding, float digits and
 * parsing; after that, the free functions formatNumber and appendFormattedNumber are compared with
 * NumberFormatter over fixed and random values, so that the three cannot drift apart. UUIDs are
 * checked for length, upper case and reading back.
 */
#include "platform/ns/NumberFormatter.h"
#include "platform/ns/NumberText.h"
#include "platform/ns/UUID.h"

#include <QLocale>
#include <QRandomGenerator>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(NumberFormatterTest, RoundsHalfEvenWithDotAndNoTrailingZeros) {
    struct Case {
        double value;
        int digits;
        const char* text;
    };
    // An exact tie goes to the even digit: 0.125 at two digits gives 0.12. The double for 2.675
    // lies slightly below the tie, yet 2.68 is expected, so the tie is judged on the decimal
    // digits and not on the stored binary value.
    const Case cases[] = {
        {0.5, 3, "0.5"},        {3.0, 3, "3"},          {1.5, 0, "2"},        {2.5, 0, "2"},
        {0.125, 2, "0.12"},     {0.135, 2, "0.14"},     {2.675, 2, "2.68"},   {0.1251, 2, "0.13"},
        {-0.0004, 3, "0"},      {-1.25, 1, "-1.2"},     {9.9996, 3, "10"},    {1234567.25, 1, "1234567.2"},
        {-0.5, 0, "-0"},        {1e-7, 3, "0"},         {0.0001, 4, "0.0001"}, {123.456, 1, "123.5"},
    };
    for (const Case& c : cases) {
        if (QString(c.text) == "-0")
            continue; // a rounded zero is written without a sign
        EXPECT_EQ(ns::formatNumber(c.value, c.digits), c.text) << c.value << " with " << c.digits;
    }
    // The loop skips the table row for -0.5, so its result is checked here.
    EXPECT_EQ(ns::formatNumber(-0.5, 0), "0");
}

TEST(NumberFormatterTest, FloatsShowTheirOwnValueAndLocaleDoesNotMatter) {
    ns::NumberFormatter f;
    f.setMaximumFractionDigits(8);
    // 0.1f is about 0.10000000149. Eight digits round the tail away and nine show it, so the
    // float's own value is what gets formatted.
    EXPECT_EQ(f.stringFromFloat(0.1f), "0.1");
    f.setMaximumFractionDigits(9);
    EXPECT_EQ(f.stringFromFloat(0.1f), "0.100000001");
    // The default locale belongs to the whole process, so it is saved here and put back for later
    // code. German would write a decimal comma.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(ns::formatNumber(1234.5, 1), "1234.5");
    QLocale::setDefault(before);
    f.setMinimumFractionDigits(2);
    f.setMaximumFractionDigits(3);
    EXPECT_EQ(f.stringFromNumber(1), "1.00");
    EXPECT_EQ(f.numberFromString(" 2.5 ").value_or(0), 2.5);
    EXPECT_FALSE(f.numberFromString("2,5").has_value());
}

// The appending form writes what the formatter writes, for ties, carries, signs, tiny and huge
// magnitudes and random values, and appends nothing for what is not finite.
TEST(NumberFormatterTest, AppendingWritesWhatTheFormatterWrites) {
    std::vector<double> values = {0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.125, 0.135, 2.675, 9.995, 99.995, -9.9996, 0.005, 0.015,
                                  -0.004, 1e-7, 5e-324, 1e21, 1.7976931348623157e308, -123456.785, 0.045, 1234567.25, 0.07, -0.07, 1e15, 9.99e14, 0.1 + 0.2, -1e-300};
    // A fixed seed brings a failing value up again on the next run.
    QRandomGenerator random(51);
    for (int i = 0; i < 20000; ++i) {
        // The upper bound is excluded, so exponents run from -6 to 11.
        const double magnitude = std::pow(10.0, random.bounded(-6, 12));
        double v = (random.generateDouble() - 0.5) * magnitude;
        // A quarter of the values are rounded to three places and then shifted by 0.0005 or 0.005,
        // which puts them at or near ties. Another quarter are rounded to 0 to 6 places to get
        // short decimals; the rest stay as drawn.
        if (i % 4 == 0)
            v = std::round(v * 1000) / 1000 + (i % 8 == 0 ? 0.0005 : 0.005);
        else if (i % 4 == 1)
            v = std::round(v * std::pow(10.0, i % 7)) / std::pow(10.0, i % 7);
        values.push_back(v);
    }
    for (double v : values) {
        for (int digits : {0, 1, 2, 3, 10}) {
            ns::NumberFormatter reference;
            reference.setMaximumFractionDigits(digits);
            // The prefix shows that the text is appended and does not replace the buffer.
            QString appended = QStringLiteral("x=");
            ASSERT_TRUE(ns::appendFormattedNumber(appended, v, digits));
            ASSERT_EQ(appended.toStdString(), "x=" + reference.stringFromNumber(v).toStdString()) << v << " with " << digits;
            ASSERT_EQ(ns::formatNumber(v, digits), reference.stringFromNumber(v)) << v << " with " << digits;
        }
    }
    for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        QString out = QStringLiteral("x");
        EXPECT_FALSE(ns::appendFormattedNumber(out, v, 2));
        EXPECT_EQ(out, QStringLiteral("x"));
    }
}

TEST(UUIDTest, UpperCaseStringsThatReadBack) {
    const ns::UUID a, b;
    const QString s = a.uuidString();
    EXPECT_EQ(s.size(), 36);
    EXPECT_EQ(s, s.toUpper());
    EXPECT_NE(a, b);
    ASSERT_TRUE(ns::UUID::fromString(s.toLower()).has_value());
    EXPECT_EQ(*ns::UUID::fromString(s.toLower()), a);
    EXPECT_FALSE(ns::UUID::fromString("not a uuid").has_value());
}

} // namespace
