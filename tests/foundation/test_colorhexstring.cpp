/*
 * Checks the conversion between colour components and #RRGGBB text in both directions, then the
 * factories for 8-bit and random colours. Writing takes the floor of component * 255 with a small
 * tolerance, and the round trip over the 256 byte values shows that reading and writing agree.
 */
#include "foundation/ColorHexString.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

cg::Color rgb(double r, double g, double b, double a = 1) { return {r, g, b, a, cg::ColorSpace::CalibratedRGB}; }

TEST(ColorHexString, WritesFloorOfComponentTimes255) {
    // Floor, not rounding: 0.5 * 255 = 127.5 gives 127, which is 7F, and 0.1 gives 25, which is
    // 19. Components outside 0 to 1 are clamped, NaN becomes 00, and alpha leaves no trace in the
    // text.
    struct Row {
        cg::Color color;
        const char* text;
    } rows[] = {
        {rgb(0, 0, 0), "#000000"},       {rgb(1, 1, 1), "#FFFFFF"},        {rgb(0.5, 0.5, 0.5), "#7F7F7F"},
        {rgb(0.1, 0.1, 0.1), "#191919"}, {rgb(1, 0, 0, 0.5), "#FF0000"},    {rgb(-0.2, 1.7, 0.0), "#00FF00"},
        {rgb(std::nan(""), 0.2, 0.3), "#00334C"},
        // A 60 % grey reached by arithmetic lies a hair below 0.6 (× 255 = 152.99999…): the
        // tolerance keeps it from coming out one step short.
        {rgb(0.6, 0.6, 0.6), "#999999"}, {rgb(std::nextafter(0.6, 0.0), 0.9 - 0.3, 1.0 - 0.4), "#999999"},
        {rgb(0.2, 0.4, 0.8), "#3366CC"}, {rgb(0.7, 0.9, 0.3), "#B2E54C"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(hexString(r.color), QString::fromLatin1(r.text));
}

// Malformed length or a missing # rejects the text, but bad digits do not: in "#G11ZFF" the pair
// G1 reads as 0, 1Z as 1 and FF as 255.
TEST(ColorHexString, ReadsEitherCaseAndRejectsMalformedText) {
    const auto lower = colorWithHexString(QStringLiteral("#1a2B3c"));
    const auto upper = colorWithHexString(QStringLiteral("#1A2B3C"));
    ASSERT_TRUE(lower && upper);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(hexString(*lower), QStringLiteral("#1A2B3C"));
    EXPECT_EQ(lower->alpha, 1.0);
    EXPECT_EQ(lower->space, cg::ColorSpace::CalibratedRGB);

    const auto clear = colorWithHexString(QStringLiteral("#FFFFFF"), 0.0);
    ASSERT_TRUE(clear);
    EXPECT_EQ(*clear, rgb(1, 1, 1, 0));

    // "FFFFFFF" has the right length of seven but no leading #, so length alone is not enough.
    for (const char* bad : {"", "#FFF", "FFFFFFF", "#FFFFFFFF", "0xFFFFFF"})
        EXPECT_EQ(colorWithHexString(QString::fromLatin1(bad)), std::nullopt) << bad;
    // A pair is read as far as its hexadecimal digits go.
    EXPECT_EQ(hexString(*colorWithHexString(QStringLiteral("#G11ZFF"))), QStringLiteral("#0001FF"));
}

TEST(ColorHexString, EveryTextSurvivesTheRoundTrip) {
    for (int n = 0; n < 256; ++n) {
        const QString pair = QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper();
        const QString text = QStringLiteral("#") + pair + pair + pair;
        // Dividing n by 255 and multiplying back can land just below n, where a bare floor would
        // write n - 1.
        EXPECT_EQ(hexString(*colorWithHexString(text)), text);
        EXPECT_EQ(hexString(*colorWithHexString(text.toLower())), text);
    }
}

TEST(ColorHexString, ComponentsAreSinglePrecisionQuotients) {
    // Exact comparison against float division widened to double; a division in double would differ
    // in the last bits. 300 gives about 1.18.
    const cg::Color c = colorWith8BitRed(51, 0, 300, 0.25);
    EXPECT_EQ(c.red, double(51.0f / 255.0f));
    EXPECT_EQ(c.blue, double(300.0f / 255.0f)); // neither rejected nor clamped
    EXPECT_EQ(c.alpha, 0.25);
}

TEST(ColorHexString, RandomColourNeverReachesFF) {
    for (int i = 0; i < 2000; ++i) {
        // A component below 1 gives at most 254 after the floor, so FF would mean that 1 itself
        // was drawn. The pairs start at offsets 1, 3 and 5 after the #.
        const QString text = hexString(randomColor());
        EXPECT_FALSE(text.mid(1, 2) == u"FF" || text.mid(3, 2) == u"FF" || text.mid(5, 2) == u"FF") << text.toStdString();
    }
    EXPECT_EQ(randomColor().space, cg::ColorSpace::SRGB);
}

} // namespace
