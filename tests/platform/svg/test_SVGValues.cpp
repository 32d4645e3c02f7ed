#include "platform/svg/SVGValues.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <bit>
#include <charconv>
#include <cmath>
#include <clocale>
#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(SVGValues, ColoursTable) {
    struct Case {
        const char* text;
        bool ok;
        double r, g, b, a;
    } cases[] = {
        {"#F00", true, 1, 0, 0, 1},
        {"#ff0000", true, 1, 0, 0, 1},
        {"#00ff0080", true, 0, 1, 0, 128 / 255.0},
        {"red", true, 1, 0, 0, 1},
        {"CornflowerBlue", true, 100 / 255.0, 149 / 255.0, 237 / 255.0, 1},
        {"rgb(255, 0, 128)", true, 1, 0, 128 / 255.0, 1},
        // Out-of-range components are clamped; percentages are of 255.
        {"rgb(300,-20,50%)", true, 1, 0, 0.5, 1},
        {"rgba(0,0,255,0.5)", true, 0, 0, 1, 0.5},
        {"transparent", true, 0, 0, 0, 0},
        {"Transparent", true, 0, 0, 0, 0},
        // Digits of either case, mixed.
        {"#aBcDeF", true, 0xab / 255.0, 0xcd / 255.0, 0xef / 255.0, 1},
        {"#fFf", true, 1, 1, 1, 1},
        {"#12", false, 0, 0, 0, 0},
        {"#ggg", false, 0, 0, 0, 0},
        {"#12345g", false, 0, 0, 0, 0},
        // Too many digits: refused without reading past the eight a colour can have.
        {"#0123456789abcdef0123", false, 0, 0, 0, 0},
        {"#12345", false, 0, 0, 0, 0},
        {"notacolour", false, 0, 0, 0, 0},
        // The first and last names of the table, and names beyond either end.
        {"AliceBlue", true, 240 / 255.0, 248 / 255.0, 1, 1},
        {"yellowgreen", true, 154 / 255.0, 205 / 255.0, 50 / 255.0, 1},
        {"aaa", false, 0, 0, 0, 0},
        {"zzz", false, 0, 0, 0, 0},
        {"url(#g)", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto color = svg::parseColor(QString::fromLatin1(c.text));
        ASSERT_EQ(color.has_value(), c.ok) << c.text;
        if (!color)
            continue;
        EXPECT_NEAR(color->red, c.r, 1e-9) << c.text;
        EXPECT_NEAR(color->green, c.g, 1e-9) << c.text;
        EXPECT_NEAR(color->blue, c.b, 1e-9) << c.text;
        EXPECT_NEAR(color->alpha, c.a, 1e-9) << c.text;
    }
}

TEST(SVGValues, PaintsAndLengths) {
    EXPECT_EQ(svg::parsePaint(u"none")->kind, svg::PaintKind::None);
    EXPECT_EQ(svg::parsePaint(u"currentColor")->kind, svg::PaintKind::CurrentColor);
    EXPECT_EQ(svg::parsePaint(u" CURRENTCOLOR ")->kind, svg::PaintKind::CurrentColor);
    EXPECT_EQ(svg::parsePaint(u" #0f0 ")->color.green, 1);
    EXPECT_FALSE(svg::parsePaint(u"#0f"));
    const auto url = svg::parsePaint(u"url(#grad) red");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->kind, svg::PaintKind::Url);
    EXPECT_EQ(url->reference, QStringLiteral("grad"));
    EXPECT_EQ(url->color.red, 1);
    EXPECT_DOUBLE_EQ(*svg::parseLength(u"1in", 0, 16), 96);
    EXPECT_DOUBLE_EQ(*svg::parseLength(u"12pt", 0, 16), 16);
    EXPECT_DOUBLE_EQ(*svg::parseLength(u"50%", 300, 16), 150);
    EXPECT_DOUBLE_EQ(*svg::parseLength(u"2em", 0, 10), 20);
    EXPECT_FALSE(svg::parseLength(u"3furlongs", 0, 16));
    QString bad;
    EXPECT_FALSE(svg::parseLength(u"1e309", 0, 16, &bad));
    EXPECT_EQ(bad, QStringLiteral("1e309"));
}

// Numbers read the same in every form the grammar allows, and whatever the user's locale:
// the application takes it at start, and where its decimal separator is a comma the C
// library's own conversion read "12.5" as 12.
TEST(SVGValues, NumbersReadAlikeInEveryLocale) {
    struct Case {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"12.5", 12.5}, {u"+3", 3}, {u"-.5", -0.5}, {u"5.", 5}, {u"1e3", 1000}, {u"2.5E-2", 0.025},
        {u"1e-400", 0},  {u"0.1", 0.1},
    };
    auto expectAll = [&](const char* where) {
        for (const Case& c : cases) {
            const auto v = svg::parseNumber(c.text);
            ASSERT_TRUE(v) << where << ' ' << QString::fromUtf16(c.text).toStdString();
            EXPECT_EQ(*v, c.value) << where << ' ' << QString::fromUtf16(c.text).toStdString();
        }
        QString bad;
        EXPECT_FALSE(svg::parseNumber(u"1e309", &bad)) << where;
        EXPECT_EQ(svg::parseNumberList(u"1.5,2.25 3.125"), (std::vector<double>{1.5, 2.25, 3.125})) << where;
    };
    expectAll("C locale");

    // A locale with a decimal comma, made for the test where the system can make one.
    QTemporaryDir dir;
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty() || !dir.isValid() ||
        QProcess::execute(localedef, {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                      QStringLiteral("UTF-8"), dir.filePath(QStringLiteral("de_DE.UTF-8"))}) != 0)
        GTEST_SKIP() << "no locale with a decimal comma can be made here";
    const QByteArray oldPath = qgetenv("LOCPATH");
    qputenv("LOCPATH", QFile::encodeName(dir.path()));
    const std::string oldNumeric = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"));
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    expectAll("decimal comma");
    std::setlocale(LC_NUMERIC, oldNumeric.c_str());
    if (oldPath.isNull())
        qunsetenv("LOCPATH");
    else
        qputenv("LOCPATH", oldPath);
}

// Every number reads as the nearest double, as from_chars reads it, whether it is short (read
// by one exact multiplication or division) or not: mantissas of up to 18 digits, leading and
// trailing zeros, and powers of ten up to 30 either way (beyond the largest magnitude a
// drawing may hold, refused).
TEST(SVGValues, NumbersReadAsTheNearestDouble) {
    std::mt19937_64 random(20261214);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        if (random() % 3 == 0)
            text += random() % 2 ? '-' : '+';
        const int whole = int(random() % 10);
        const int fraction = int(random() % 10);
        for (int i = 0; i < whole; ++i)
            text += char('0' + random() % 10);
        if (fraction > 0 || whole == 0) {
            text += '.';
            for (int i = 0; i < std::max(fraction, 1); ++i)
                text += char('0' + random() % 10);
        }
        if (random() % 4 == 0)
            text += 'e' + std::to_string(int(random() % 61) - 30);
        const char* first = text.c_str() + (text[0] == '+' ? 1 : 0);
        double expected = 0;
        ASSERT_EQ(std::from_chars(first, text.c_str() + text.size(), expected).ec, std::errc()) << text;
        const std::optional<double> read = svg::parseNumber(QString::fromStdString(text));
        if (std::fabs(expected) > svg::kMaxMagnitude) {
            EXPECT_FALSE(read) << text;  // absurdly large for a drawing
            continue;
        }
        ASSERT_TRUE(read) << text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*read), std::bit_cast<std::uint64_t>(expected)) << text;
    }
}

TEST(SVGValues, TransformListsApplyRightToLeft) {
    const auto t = svg::parseTransform(u"translate(10,0) scale(2)");
    ASSERT_TRUE(t);
    const cg::Point p = t->transformPoint({1, 1});
    EXPECT_DOUBLE_EQ(p.x, 12);
    EXPECT_DOUBLE_EQ(p.y, 2);
    const auto r = svg::parseTransform(u"rotate(90 10 10)");
    const cg::Point q = r->transformPoint({20, 10});
    EXPECT_NEAR(q.x, 10, 1e-9);
    EXPECT_NEAR(q.y, 20, 1e-9);
    EXPECT_FALSE(svg::parseTransform(u"translate(1,2"));
    EXPECT_FALSE(svg::parseTransform(u"wobble(3)"));
}

} // namespace
