#include "platform/ns/NumberFormatter.h"
#include "platform/ns/UUID.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

TEST(NumberFormatterTest, RoundsHalfEvenWithDotAndNoTrailingZeros) {
    struct Case {
        double value;
        int digits;
        const char* text;
    };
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
    EXPECT_EQ(ns::formatNumber(-0.5, 0), "0");
}

TEST(NumberFormatterTest, FloatsShowTheirOwnValueAndLocaleDoesNotMatter) {
    ns::NumberFormatter f;
    f.setMaximumFractionDigits(8);
    EXPECT_EQ(f.stringFromFloat(0.1f), "0.1");
    f.setMaximumFractionDigits(9);
    EXPECT_EQ(f.stringFromFloat(0.1f), "0.100000001");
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
