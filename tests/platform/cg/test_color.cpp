/*
 * Builds colours in RGB and grey spaces and checks how they are named, converted, compared and
 * handed to CGColor and QColor. A colour is its components plus a space tag, and the tests
 * separate what depends on the tag from what depends on the numbers alone.
 */
#include <gtest/gtest.h>

#include "platform/cg/Color.h"

using namespace cg;

TEST(Color, SpacesAndNames) {
    struct Case {
        Color color;
        const char* name;
        int components;
    };
    // Alpha counts as a component, so RGB has 4 and grey has 2. Each name must also parse back to
    // the space it came from.
    const Case cases[] = {
        {Color::colorWithCalibratedRed(1, 0.5, 0.25, 0.75), "NSCalibratedRGBColorSpace", 4},
        {Color::colorWithDeviceRed(1, 0.5, 0.25), "NSDeviceRGBColorSpace", 4},
        {Color::colorWithSRGBRed(1, 0.5, 0.25), "NSCustomColorSpace", 4},
        {Color::colorWithCalibratedWhite(0.5, 1), "NSCalibratedWhiteColorSpace", 2},
        {Color::colorWithDeviceWhite(0.5, 1), "NSDeviceWhiteColorSpace", 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.color.colorSpaceName(), QString::fromLatin1(c.name));
        EXPECT_EQ(c.color.numberOfComponents(), c.components);
        ColorSpace parsed;
        ASSERT_TRUE(Color::colorSpaceFromName(c.name, &parsed));
        EXPECT_EQ(parsed, c.color.space);
    }
    // The name is refused, so the null out pointer is acceptable here.
    EXPECT_FALSE(Color::colorSpaceFromName("NSPatternColorSpace", nullptr));
}

TEST(Color, ConversionsKeepRgbComponents) {
    const Color c = Color::colorWithSRGBRed(0.2, 0.4, 0.6, 0.8);
    const Color dev = c.colorUsingColorSpace(ColorSpace::DeviceRGB);
    EXPECT_EQ(dev.space, ColorSpace::DeviceRGB);
    // Exact equality holds because going from one RGB space to another changes the tag and leaves
    // the numbers alone.
    EXPECT_EQ(dev.red, 0.2);
    EXPECT_EQ(dev.alpha, 0.8);
    Color cal;
    ASSERT_TRUE(c.colorUsingColorSpaceName("NSCalibratedRGBColorSpace", &cal));
    EXPECT_EQ(cal, Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.8));
    EXPECT_FALSE(c.colorUsingColorSpaceName("nonsense", &cal));

    const Color grey = Color::colorWithCalibratedWhite(0.3, 0.5).colorUsingColorSpace(ColorSpace::CalibratedRGB);
    // Grey fills all three channels with the same value and keeps its alpha.
    EXPECT_EQ(grey, Color::colorWithCalibratedRed(0.3, 0.3, 0.3, 0.5));
    // Going to grey weighs the channels; pure red contributes 0.299 · 1.
    EXPECT_NEAR(Color::redColor().whiteComponent(), 0.299, 1e-12);
    double comps[4];
    Color::colorWithCalibratedWhite(0.3, 0.5).getComponents(comps);
    EXPECT_EQ(comps[0], 0.3);
    EXPECT_EQ(comps[1], 0.5);
}

TEST(Color, ClearIsAnyColourWithAlphaZero) {
    EXPECT_TRUE(Color::clearColor().isClear());
    // A clear colour read back from a file or copied is still clear.
    EXPECT_TRUE(Color::colorWithSRGBRed(1, 0, 0, 0).isClear());
    EXPECT_TRUE(Color::redColor().colorWithAlphaComponent(0).isClear());
    // The test for clear has no tolerance: alpha 0.01 already counts as visible.
    EXPECT_FALSE(Color::redColor().colorWithAlphaComponent(0.01).isClear());
    EXPECT_EQ(Color::redColor().colorWithAlphaComponent(0.5).alphaComponent(), 0.5);
}

TEST(Color, CGColourEquivalenceAndQt) {
    const Color c = Color::colorWithCalibratedRed(0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ(Color::colorWithCGColor(c.CGColor()), c);
    // Equivalence looks past the space tag, while == includes it.
    EXPECT_TRUE(c.isEquivalentTo(c.colorUsingColorSpace(ColorSpace::SRGB)));
    EXPECT_FALSE(c == c.colorUsingColorSpace(ColorSpace::SRGB));
    EXPECT_NE(c.hash(), Color::colorWithCalibratedRed(0.1, 0.2, 0.3, 0.5).hash());
    // Out-of-range components are clamped: 2.0 gives 255 and −1 gives 0.
    const QColor q = Color::colorWithSRGBRed(1, 0.5, 2.0, -1).toQColor();
    EXPECT_EQ(q.red(), 255);
    EXPECT_EQ(q.blue(), 255);
    EXPECT_EQ(q.alpha(), 0);
    EXPECT_EQ(Color::fromQColor(QColor(255, 0, 0)), Color::colorWithSRGBRed(1, 0, 0, 1));
}
