// Each renderer feature against a small golden PNG, at scales 1 and 2, plus pixel probes
// that pin down what the golden image must show.
#include "test_render_scenes.h"

#include "support/GoldenImage.h"
#include "platform/ca/render/Renderer.h"

#include <gtest/gtest.h>

namespace {

using render_test::probe;

struct SceneFrame {
    QImage image;
    ca::RenderStats stats;
};

SceneFrame renderScene(const render_test::Scene& scene, double scale)
{
    ca::Renderer renderer;
    const auto root = scene.build();
    QImage image = renderer.render(*root, scene.time, scale, QSize(int(64 * scale), int(64 * scale)));
    return {image, renderer.lastStats()};
}

class RenderGolden : public ::testing::TestWithParam<std::tuple<render_test::Scene, int>> {};

TEST_P(RenderGolden, MatchesFixture)
{
    const auto& [scene, scale] = GetParam();
    const SceneFrame r = renderScene(scene, scale);
    ASSERT_FALSE(r.image.isNull());
    EXPECT_FALSE(r.stats.overBudget);
    EXPECT_TRUE(testing_support::matchesGolden(
        r.image, QStringLiteral("platform/ca/render/golden/%1@%2x.png").arg(QLatin1String(scene.name)).arg(scale)));
}

INSTANTIATE_TEST_SUITE_P(Features, RenderGolden,
                         ::testing::Combine(::testing::ValuesIn(render_test::scenes()), ::testing::Values(1, 2)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_x" +
                                    std::to_string(std::get<1>(info.param));
                         });

const render_test::Scene& sceneNamed(const char* name)
{
    for (const auto& s : render_test::scenes()) {
        if (std::string(s.name) == name) {
            return s;
        }
    }
    throw std::runtime_error(name);
}

bool nearEnough(QRgb actual, QRgb expected, int tolerance = 24)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance && std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance && std::abs(qAlpha(actual) - qAlpha(expected)) <= tolerance;
}

#define EXPECT_PIXEL(image, x, y, expected)                                                          \
    EXPECT_TRUE(nearEnough(probe(image, x, y), expected))                                            \
        << "at (" << (x) << ", " << (y) << "): " << std::hex << probe(image, x, y) << " expected " \
        << (expected)

TEST(RenderProbes, GeometryAnchorsAndZOrder)
{
    const QImage image = renderScene(sceneNamed("geometry"), 1).image;
    EXPECT_PIXEL(image, 32, 32, qRgb(230, 26, 26));  // the rotated bar's centre
    EXPECT_PIXEL(image, 6, 32, 0u);                  // beyond the rotated bar's end
    EXPECT_PIXEL(image, 6, 46, qRgb(26, 153, 26));   // anchored at its bottom-left on (4, 44)
    EXPECT_PIXEL(image, 50, 16, qRgb(26, 51, 230));  // higher zPosition above the later sibling
    EXPECT_PIXEL(image, 58, 14, qRgb(230, 204, 26));
}

TEST(RenderProbes, PerspectiveShrinksTheFarSide)
{
    const QImage image = renderScene(sceneNamed("perspective"), 1).image;
    // Rotated about y: the card is narrower than 40 and its two edges differ in height.
    EXPECT_EQ(qAlpha(probe(image, 32, 32)), 255);
    EXPECT_EQ(qAlpha(probe(image, 12.5, 32)), 0);
    int leftHeight = 0, rightHeight = 0;
    for (int y = 0; y < 64; ++y) {
        leftHeight += qAlpha(probe(image, 24, y)) > 128;
        rightHeight += qAlpha(probe(image, 40, y)) > 128;
    }
    EXPECT_NE(leftHeight, rightHeight);
}

TEST(RenderProbes, TransformLayerSortsByDepth)
{
    const QImage image = renderScene(sceneNamed("depth_sort"), 1).image;
    EXPECT_PIXEL(image, 32, 32, qRgb(230, 51, 51)); // the near card covers the overlap
}

TEST(RenderProbes, GroupOpacityDoesNotDoubleTheOverlap)
{
    const QImage image = renderScene(sceneNamed("group_opacity"), 1).image;
    EXPECT_TRUE(nearEnough(probe(image, 32, 32), probe(image, 12, 32), 2));
    EXPECT_NEAR(qAlpha(probe(image, 32, 32)), 128, 2);
}

TEST(RenderProbes, MasksToBoundsClipsTheRoundedCorner)
{
    const QImage image = renderScene(sceneNamed("masks_to_bounds"), 1).image;
    EXPECT_EQ(qAlpha(probe(image, 9, 9)), 0);            // cut by the corner radius
    EXPECT_PIXEL(image, 20, 20, qRgb(26, 128, 230));     // sublayer inside
    EXPECT_EQ(qAlpha(probe(image, 4, 20)), 0);           // sublayer outside the bounds
    EXPECT_PIXEL(image, 45, 45, qRgb(230, 230, 51));
}

TEST(RenderProbes, MasksUseTheMaskAlphaOverItsOwnBounds)
{
    const QImage shape = renderScene(sceneNamed("shape_mask"), 1).image;
    EXPECT_EQ(qAlpha(probe(shape, 32, 32)), 255);
    EXPECT_EQ(qAlpha(probe(shape, 8, 8)), 0);
    const QImage alpha = renderScene(sceneNamed("alpha_mask"), 1).image;
    EXPECT_GT(qAlpha(probe(alpha, 6, 32)), 200);
    EXPECT_LT(qAlpha(probe(alpha, 40, 32)), 80);
    EXPECT_EQ(qAlpha(probe(alpha, 50, 32)), 0); // beyond the mask's bounds: nothing
}

TEST(RenderProbes, BorderAndBackground)
{
    const QImage image = renderScene(sceneNamed("border_background"), 1).image;
    EXPECT_PIXEL(image, 32, 32, qRgb(242, 217, 128));
    EXPECT_PIXEL(image, 32, 14, qRgb(77, 51, 179));
    EXPECT_EQ(qAlpha(probe(image, 8.5, 12.5)), 0);
}

TEST(RenderProbes, ShadowsFallBelowAndOffset)
{
    const QImage image = renderScene(sceneNamed("shadow"), 1).image;
    EXPECT_LT(qRed(probe(image, 27, 28)), 200);           // the blurred shadow, right and below
    EXPECT_PIXEL(image, 4, 54, qRgb(255, 255, 255));       // nothing up and to the left
    EXPECT_PIXEL(image, 47, 16, qRgb(26, 153, 26));        // the shadow path's ellipse, 20 below
}

TEST(RenderProbes, ContentsGravityAndRects)
{
    const QImage image = renderScene(sceneNamed("contents_gravity"), 1).image;
    EXPECT_PIXEL(image, 3, 55, qRgb(255, 0, 0));      // resize: red quadrant top-left
    EXPECT_PIXEL(image, 17, 47, qRgb(0, 0, 0));       // black bottom-right
    EXPECT_PIXEL(image, 24, 50, qRgb(217, 217, 217)); // resize-aspect leaves the sides
    EXPECT_PIXEL(image, 10, 10, qRgb(255, 0, 0));     // contentsRect: only the red quarter
    EXPECT_PIXEL(image, 23, 17, qRgb(255, 0, 0));     // nine parts: corners keep their size
    EXPECT_PIXEL(image, 27, 17, qRgb(255, 0, 0));
    EXPECT_PIXEL(image, 60, 3, qRgb(0, 0, 0));
}

TEST(RenderProbes, ShapesFillRulesAndStrokes)
{
    const QImage image = renderScene(sceneNamed("shapes"), 1).image;
    EXPECT_EQ(qAlpha(probe(image, 16, 46)), 0);          // even-odd: a hole in the middle
    EXPECT_PIXEL(image, 48, 46, qRgb(26, 77, 230));      // non-zero: filled
    EXPECT_EQ(qAlpha(probe(image, 50, 2.5)), 0);         // the trimmed half is not stroked
    EXPECT_GT(qAlpha(probe(image, 50, 17.5)), 128);      // the stroked half
}

TEST(RenderProbes, AttributedRunsKeepTheirFontsAndColours)
{
    const QImage image = renderScene(sceneNamed("attributed_text"), 1).image;
    int red = 0, blue = 0, redTop = 64, blueTop = 64;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 150 && qGreen(p) < 100 && qBlue(p) < 100) {
                ++red;
                redTop = std::min(redTop, y);
            } else if (qBlue(p) > 150 && qRed(p) < 100 && qGreen(p) < 100) {
                ++blue;
                blueTop = std::min(blueTop, y);
            }
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 10);
    EXPECT_LT(redTop, blueTop); // the big run rises higher above the shared baseline
}

TEST(RenderProbes, GradientLocations)
{
    const QImage image = renderScene(sceneNamed("gradients"), 1).image;
    EXPECT_GT(qGreen(probe(image, 14, 48)), 200);        // green at 0.2 of the width
    EXPECT_GT(qBlue(probe(image, 61, 48)), 200);
    EXPECT_GT(qRed(probe(image, 32, 16)), 200);          // radial centre: yellow
}

TEST(RenderProbes, ReplicatorInstancesAndColourOffsets)
{
    const QImage image = renderScene(sceneNamed("replicator"), 1).image;
    EXPECT_PIXEL(image, 32, 54, qRgb(255, 255, 255));    // instance 0
    // Instance 3 is rotated half a turn, its red reduced by 3 × 0.15 and blue by 0.3.
    EXPECT_PIXEL(image, 32, 10, qRgb(140, 255, 179));
    EXPECT_PIXEL(image, 36, 30, qRgb(51, 51, 51));       // nested: row 2 column 2
}

} // namespace
