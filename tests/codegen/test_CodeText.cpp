#include "codegen/CodeText.h"

#include "codegen/CodegenFakes.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

using namespace codegen;

namespace {

TEST(CodeText, StringLiteralsAreEscapedForTheirLanguage) {
    struct Case {
        QString text;
        const char* objc;
        const char* swift;
    } cases[] = {
        {QStringLiteral("plain"), R"x(@"plain")x", R"x("plain")x"},
        {QStringLiteral("say \"hi\""), R"x(@"say \"hi\"")x", R"x("say \"hi\"")x"},
        {QStringLiteral("back\\slash"), R"x(@"back\\slash")x", R"x("back\\slash")x"},
        {QStringLiteral("two\nlines\r\tend"), R"x(@"two\nlines\r\tend")x", R"x("two\nlines\r\tend")x"},
        {QStringLiteral("bell\x07"), R"x(@"bell\007")x", R"x("bell\u{7}")x"},
        {QString(QChar(0)) + QStringLiteral("x"), R"x(@"\000x")x", R"x("\0x")x"},
        {QStringLiteral("?\?/"), R"x(@"?\?/")x", R"x("??/")x"},         // no trigraph
        {QStringLiteral("\\(evil)"), R"x(@"\\(evil)")x", R"x("\\(evil)")x"}, // no Swift interpolation
        {QStringLiteral("café ✓"), "@\"café ✓\"", "\"café ✓\""},     // other text stays UTF-8
        {QString(QChar(0xD800)), "@\"\xEF\xBF\xBD\"", "\"\xEF\xBF\xBD\""}, // lone surrogate
        {QStringLiteral("a\u2028b"), "@\"a\u2028b\"", R"x("a\u{2028}b")x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(objcStringLiteral(c.text), QString::fromUtf8(c.objc)) << c.objc;
        EXPECT_EQ(swiftStringLiteral(c.text), QString::fromUtf8(c.swift)) << c.swift;
    }
}

TEST(CodeText, CommentsCannotBeEndedByAName) {
    EXPECT_EQ(commentText(QStringLiteral("a\nb\rc\u2028d\u2029e\u0085f")), QStringLiteral("a b c d e f"));
}

TEST(CodeText, NumbersAreHalfEvenDecimals) {
    struct Case {
        double value;
        int digits;
        const char* text;
    } cases[] = {
        {0.5, 3, "0.5"},      {2, 3, "2"},           {1.23456, 3, "1.235"}, {1234.5, 3, "1234.5"},
        {-0.25, 3, "-0.25"},  {10.125, 2, "10.12"},  {10.135, 2, "10.14"},  {3, 2, "3"},
        {-0.0001, 3, "0"},    {2.675, 2, "2.68"},    {1e21, 0, "1000000000000000000000"},
        {std::nan(""), 3, "0"}, {std::numeric_limits<double>::infinity(), 3, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decimalText(c.value, c.digits), QString::fromLatin1(c.text)) << c.value;
    // Single precision shows its error only past eight digits.
    EXPECT_EQ(floatDecimalText(0.1, 8), QStringLiteral("0.1"));
    EXPECT_EQ(floatDecimalText(0.1, 9), QStringLiteral("0.100000001"));
}

TEST(CodeText, PrintfConversions) {
    EXPECT_EQ(gText(1234.5, 3), QStringLiteral("1.23E+03"));
    EXPECT_EQ(gText(0.25, 3), QStringLiteral("0.25"));
    EXPECT_EQ(gText(0.00001, 3), QStringLiteral("1E-05"));
    EXPECT_EQ(gText(3, 6, 3), QStringLiteral("  3"));
    EXPECT_EQ(gText(std::nan(""), 3), QStringLiteral("0"));
    EXPECT_EQ(fixedText(0.5, 2), QStringLiteral("0.50"));
    EXPECT_EQ(fixedText(1.0 / 3, 2), QStringLiteral("0.33"));
}

TEST(CodeText, NumbersIgnoreTheUserLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(decimalText(1234.5, 3), QStringLiteral("1234.5"));
    EXPECT_EQ(gText(0.25, 3), QStringLiteral("0.25"));
    EXPECT_EQ(fixedText(0.5, 2), QStringLiteral("0.50"));
    QLocale::setDefault(saved);
}

TEST(CodeText, FillSubstitutesOnce) {
    EXPECT_EQ(fill(QStringLiteral("[%@ %@]"), {QStringLiteral("%@"), QStringLiteral("b")}), QStringLiteral("[%@ b]"));
    EXPECT_EQ(fill(QStringLiteral("%@-%@"), {QStringLiteral("a")}), QStringLiteral("a-"));
    EXPECT_EQ(fill(QStringLiteral("%1 %@"), {QStringLiteral("x")}), QStringLiteral("%1 x"));
}

TEST(CodeText, JoinCountsEmptyTextsAsPresent) {
    EXPECT_EQ(joinTexts(QStringLiteral("a"), QStringLiteral("b"), 2), QStringLiteral("a\n\nb"));
    EXPECT_EQ(joinTexts(QString(), QStringLiteral("b"), 1), QStringLiteral("\nb"));
    EXPECT_EQ(joinTexts(std::nullopt, QStringLiteral("b"), 1), QStringLiteral("b"));
    EXPECT_EQ(joinTexts(std::nullopt, std::nullopt, 1), std::nullopt);
}

} // namespace
