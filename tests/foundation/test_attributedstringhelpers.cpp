/*
 * Checks attributed text helpers: word count, comparison, joining, and choosing a font size that
 * fits an area. The font case feeds the font from the first call into the second, which must
 * shrink it for a tighter area.
 */
#include "foundation/AttributedStringHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(AttributedStringHelpers, PlainTextOperations) {
    EXPECT_EQ(attributedString(QStringLiteral("a b")).string(), QStringLiteral("a b"));
    // The comma and space separate words without counting as one.
    EXPECT_EQ(wordCount(attributedString(QStringLiteral("one, two"))), 2);
    EXPECT_EQ(compare(attributedString(QStringLiteral("Abc")), attributedString(QStringLiteral("aBC"))), 0);
    // By character code "B" (66) sorts before "a" (97), so a negative result shows that case is
    // ignored for ordering too, not just for equality.
    EXPECT_LT(compare(attributedString(QStringLiteral("a")), attributedString(QStringLiteral("B"))), 0);

    // Joining nothing answers nullopt rather than an empty string.
    EXPECT_EQ(componentsOfAttributedStringJoinedByString({}, QStringLiteral(", ")), std::nullopt);
    cg::TextAttributes red;
    red[cg::attr::kForegroundColor] = cg::Color::redColor();
    const auto joined = componentsOfAttributedStringJoinedByString(
        {cg::AttributedString(QStringLiteral("x"), red), cg::AttributedString(QStringLiteral("y"), red)},
        QStringLiteral(", "));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->string(), QStringLiteral("x, y"));
    // In "x, y" the separator fills indexes 1 and 2 and y sits at 3, so attributes must not spread
    // from a part into the separator.
    EXPECT_TRUE(joined->attributesAtIndex(1).empty()); // the separator has no attributes
    EXPECT_FALSE(joined->attributesAtIndex(3).empty());
}

TEST(AttributedStringHelpers, FontsFitTheArea) {
    const auto font = fontSizedForAreaSizeUsingFontName({300, 28}, QStringLiteral("DejaVu Sans"),
                                                        QStringLiteral("DejaVu Sans"));
    ASSERT_TRUE(font);
    EXPECT_GT(font->pointSize(), 5.0);
    EXPECT_LT(font->pointSize(), 30.0);
    // The longer text in a 60 by 20 area forces a size below that of the font passed in.
    const cg::Font small = fontSizedForAreaSize({60, 20}, QStringLiteral("A long line of text"), *font);
    EXPECT_LT(small.pointSize(), font->pointSize());
}

} // namespace
