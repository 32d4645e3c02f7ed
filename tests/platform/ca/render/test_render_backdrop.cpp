// Background filters (blurring what lies behind a layer) and compositing filters (blend modes
// for a layer's whole result): golden images at scales 1 and 2, pixel probes that pin down
// what the images must show, and the painting barrier they need.
#include "test_render_pixels.h"

#include "support/GoldenImage.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/Filter.h"
#include "platform/ca/render/RenderList.h"
#include "platform/ca/render/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using ca::Layer;
using render_test::near;
using render_test::rgb;

std::shared_ptr<Layer> backdropBox(double x, double y, double w, double h, cg::Color color = {})
{
    return render_test::boxLayer(x, y, w, h, color);
}

ns::Value filterValue(const QString& type, std::initializer_list<std::pair<const char*, ns::Value>> inputs)
{
    auto f = ca::Filter::filterWithType(type, QStringLiteral("filter"));
    for (const auto& [key, value] : inputs) {
        f->setValueForKey(value, QString::fromLatin1(key));
    }
    return ns::Value(std::static_pointer_cast<ns::Object>(f));
}

// A plain layer whose only job is to filter what lies behind it, as the application makes.
std::shared_ptr<Layer> filterLayer(double x, double y, double w, double h, const QString& type,
                                   std::initializer_list<std::pair<const char*, ns::Value>> inputs)
{
    auto l = backdropBox(x, y, w, h);
    l->setBackgroundFilters({filterValue(type, inputs)});
    return l;
}

// Vertical stripes, 4 points wide, red from x = 0 then blue, over the rectangle.
void addStripes(Layer& parent, double x, double y, double w, double h)
{
    for (int i = 0; i * 4 < w; ++i) {
        parent.addSublayer(backdropBox(x + i * 4, y, 4, h, i % 2 ? rgb(0, 0, 1) : rgb(1, 0, 0)));
    }
}

std::shared_ptr<Layer> gaussianBackdrop()
{
    auto root = render_test::makeRoot();
    root->setBackgroundColor(rgb(1, 1, 1));
    addStripes(*root, 0, 0, 64, 64);
    auto glass = filterLayer(18, 18, 28, 28, QStringLiteral("CIGaussianBlur"), {{"inputRadius", 6.0}});
    glass->setTransform(cg::Transform3D::makeRotation(std::numbers::pi / 6, 0, 0, 1));
    root->addSublayer(glass);
    root->addSublayer(backdropBox(29, 29, 6, 6, rgb(0, 1, 0))); // drawn after: stays sharp
    return root;
}

std::shared_ptr<Layer> motionAndZoomBackdrops()
{
    auto root = render_test::makeRoot();
    root->setBackgroundColor(rgb(1, 1, 1));
    addStripes(*root, 0, 0, 64, 64);
    // Across the stripes they blur; along them they stay.
    root->addSublayer(filterLayer(4, 36, 24, 24, QStringLiteral("CIMotionBlur"), {{"inputRadius", 6.0}, {"inputAngle", 0.0}}));
    root->addSublayer(filterLayer(4, 4, 24, 24, QStringLiteral("CIMotionBlur"),
                                  {{"inputRadius", 6.0}, {"inputAngle", std::numbers::pi / 2}}));
    root->addSublayer(filterLayer(36, 20, 24, 24, QStringLiteral("CIZoomBlur"), {{"inputAmount", 20.0}}));
    return root;
}

std::shared_ptr<Layer> backdropInGroup()
{
    auto root = render_test::makeRoot();
    root->setBackgroundColor(rgb(0, 1, 0));
    auto group = backdropBox(8, 8, 48, 48);
    group->setOpacity(0.5);
    addStripes(*group, 0, 0, 48, 48);
    group->addSublayer(filterLayer(8, 8, 32, 32, QStringLiteral("CIGaussianBlur"), {{"inputRadius", 6.0}}));
    root->addSublayer(group);
    return root;
}

// Two overlapping squares inside a layer that blends with `mode`.
std::shared_ptr<Layer> blendedPair(double x, double y, const ns::Value& mode)
{
    auto l = backdropBox(x, y, 26, 26);
    l->setCompositingFilter(mode);
    l->addSublayer(backdropBox(0, 0, 18, 18, rgb(1, 0.5, 0)));
    l->addSublayer(backdropBox(8, 8, 18, 18, rgb(0, 1, 1)));
    return l;
}

std::shared_ptr<Layer> compositing()
{
    auto root = render_test::makeRoot();
    root->setBackgroundColor(rgb(0.5, 0.5, 1));
    root->addSublayer(blendedPair(4, 34, QStringLiteral("multiplyBlendMode")));
    root->addSublayer(blendedPair(34, 34, QStringLiteral("screenBlendMode")));
    auto single = backdropBox(4, 4, 26, 26, rgb(1, 0.5, 0));
    single->setCompositingFilter(filterValue(QStringLiteral("CIMultiplyBlendMode"), {}));
    root->addSublayer(single);
    auto bordered = backdropBox(34, 4, 26, 26, rgb(0, 1, 1));
    bordered->setBorderWidth(4);
    bordered->setBorderColor(rgb(1, 0, 0));
    bordered->setCompositingFilter(QStringLiteral("CIScreenBlendMode"));
    root->addSublayer(bordered);
    return root;
}

const std::vector<render_test::Scene>& backdropScenes()
{
    static const std::vector<render_test::Scene> all = {
        {"backdrop_gaussian", gaussianBackdrop},
        {"backdrop_motion_zoom", motionAndZoomBackdrops},
        {"backdrop_in_group", backdropInGroup},
        {"compositing_filters", compositing},
    };
    return all;
}

struct BackdropFrame {
    QImage image;
    ca::RenderStats stats;
};

BackdropFrame renderBackdrop(const Layer& root, double scale = 1, double time = 0, int bands = 0)
{
    ca::RenderOptions options;
    options.bands = bands;
    ca::Renderer renderer(options);
    QImage image = renderer.render(root, time, scale, QSize(int(64 * scale), int(64 * scale)));
    return {image, renderer.lastStats()};
}

class BackdropGolden : public ::testing::TestWithParam<std::tuple<render_test::Scene, int>> {};

TEST_P(BackdropGolden, MatchesFixture)
{
    const auto& [scene, scale] = GetParam();
    const BackdropFrame r = renderBackdrop(*scene.build(), scale);
    ASSERT_FALSE(r.image.isNull());
    EXPECT_FALSE(r.stats.overBudget);
    EXPECT_TRUE(testing_support::matchesGolden(
        r.image, QStringLiteral("platform/ca/render/golden/%1@%2x.png").arg(QLatin1String(scene.name)).arg(scale)));
}

INSTANTIATE_TEST_SUITE_P(Filters, BackdropGolden,
                         ::testing::Combine(::testing::ValuesIn(backdropScenes()), ::testing::Values(1, 2)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_x" +
                                    std::to_string(std::get<1>(info.param));
                         });

#define EXPECT_PIXEL(image, x, y, expected) EXPECT_PIXEL_NEAR(image, x, y, expected, 6)

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kStripeMix = qRgb(128, 0, 128);

TEST(RenderBackdrop, GaussianBlursWhatIsBehindInsideTheRotatedBounds)
{
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const BackdropFrame r = renderBackdrop(*gaussianBackdrop(), scale);
        EXPECT_EQ(r.stats.offscreens, 1); // the backdrop's copy
        EXPECT_PIXEL_NEAR(r.image, 32, 41, kStripeMix, 20); // inside: the stripes averaged
        EXPECT_PIXEL_NEAR(r.image, 24, 32, kStripeMix, 20);
        EXPECT_PIXEL(r.image, 32, 32, qRgb(0, 255, 0));   // drawn after the filter: sharp
        EXPECT_PIXEL(r.image, 49, 49, kRed);              // in the bounding box, outside the turned square
        EXPECT_PIXEL(r.image, 15, 49, kBlue);
        EXPECT_PIXEL(r.image, 2, 2, kRed);                // far away
    }
}

TEST(RenderBackdrop, PerspectiveNarrowsTheRegionToItsProjectedQuad)
{
    auto root = render_test::makeRoot();
    addStripes(*root, 0, 0, 64, 64);
    auto glass = filterLayer(16, 16, 32, 32, QStringLiteral("CIGaussianBlur"), {{"inputRadius", 6.0}});
    cg::Transform3D perspective;
    perspective.m34 = -1.0 / 50;
    glass->setTransform(cg::concat(cg::Transform3D::makeRotation(50 * std::numbers::pi / 180, 0, 1, 0), perspective));
    root->addSublayer(glass);
    const QImage image = renderBackdrop(*root).image;
    // The turned square spans about 8 and 14 points either side of its centre.
    EXPECT_PIXEL_NEAR(image, 26, 32, kStripeMix, 30);
    EXPECT_PIXEL_NEAR(image, 38, 32, kStripeMix, 30);
    EXPECT_PIXEL(image, 16.5, 32, kRed); // within the flat bounds, outside the projection
    EXPECT_PIXEL(image, 47.5, 32, kBlue);
}

TEST(RenderBackdrop, MotionAndZoomFollowTheirDirections)
{
    const QImage image = renderBackdrop(*motionAndZoomBackdrops()).image;
    EXPECT_PIXEL_NEAR(image, 16, 48, kStripeMix, 40); // across the stripes: mixed
    EXPECT_PIXEL(image, 17, 16, kRed);                // along a stripe: unchanged
    EXPECT_PIXEL(image, 21, 16, kBlue);
    EXPECT_PIXEL(image, 49, 41, kRed); // zoom, straight above its centre: along the stripe
    const QRgb edge = render_test::scaledProbe(image, 37, 33); // zoom, far out across the stripes: streaked
    EXPECT_GT(qRed(edge), 50);
    EXPECT_GT(qBlue(edge), 50);
}

TEST(RenderBackdrop, ZoomCentreComesFromItsInput)
{
    // Straight below the centre the streaks run along a stripe; from the layer's middle they
    // would cross the stripes.
    const ns::Value centres[] = {ns::Value(), ns::Value(cg::Point{6, 48}), ns::Value(ns::Array{6.0, 48.0})};
    for (const ns::Value& centre : centres) {
        auto root = render_test::makeRoot();
        addStripes(*root, 0, 0, 64, 64);
        auto zoom = filterLayer(8, 8, 48, 48, QStringLiteral("CIZoomBlur"), {{"inputAmount", 30.0}, {"inputCenter", centre}});
        root->addSublayer(zoom);
        const QRgb p = render_test::scaledProbe(renderBackdrop(*root).image, 14.5, 24);
        if (centre.isNil()) {
            EXPECT_GT(qRed(p), 40);
            EXPECT_GT(qBlue(p), 40);
        } else {
            EXPECT_TRUE(near(p, kBlue, 6)) << std::hex << p;
        }
    }
}

TEST(RenderBackdrop, InsideAGroupItFiltersOnlyTheGroupsOwnPicture)
{
    const QImage image = renderBackdrop(*backdropInGroup()).image;
    // Half of the averaged stripes over the green behind the group; the green itself is not
    // part of what the filter saw.
    EXPECT_PIXEL_NEAR(image, 32, 32, qRgb(64, 128, 64), 12);
    EXPECT_PIXEL(image, 10, 32, qRgb(128, 128, 0)); // group, outside the filter: a red stripe
    EXPECT_PIXEL(image, 2, 2, qRgb(0, 255, 0));
}

TEST(RenderBackdrop, OpacityBlendsTheFilteredCopyIn)
{
    auto root = gaussianBackdrop();
    root->sublayers()[16]->setOpacity(0.5);
    const QImage image = renderBackdrop(*root).image;
    // Half the sharp stripe, half the average.
    const QRgb inside = render_test::scaledProbe(image, 32, 41); // column 32: a red stripe
    EXPECT_TRUE(near(inside, qRgb(192, 0, 64), 20)) << std::hex << inside;
}

TEST(RenderBackdrop, FollowsItsAnimatedRadius)
{
    auto root = gaussianBackdrop();
    auto anim = ca::BasicAnimation::animationWithKeyPath(QStringLiteral("backgroundFilters.filter.inputRadius"));
    anim->setFromValue(0.0);
    anim->setToValue(8.0);
    anim->setDuration(2);
    anim->setBeginTime(1e-300);
    anim->setFillMode(ca::kFillModeBoth);
    anim->setRemovedOnCompletion(false);
    root->sublayers()[16]->addAnimation(anim, QStringLiteral("blur"));
    EXPECT_PIXEL(renderBackdrop(*root, 1, 0).image, 32, 41, kRed);
    EXPECT_PIXEL_NEAR(renderBackdrop(*root, 1, 2).image, 32, 41, kStripeMix, 12);
}

TEST(RenderBackdrop, BandedMatchesSerial)
{
    for (const auto& scene : backdropScenes()) {
        SCOPED_TRACE(scene.name);
        const auto root = scene.build();
        const QImage serial = renderBackdrop(*root, 3, 0, 1).image;
        const QImage banded = renderBackdrop(*root, 3, 0, 7).image;
        EXPECT_LE(testing_support::compareImages(banded, serial).maxChannelDelta, 1);
    }
}

TEST(RenderBackdrop, ScenesWithoutWorkingFiltersTakeTheUsualPath)
{
    // Disabled or ineffective filters make no backdrop (so no barrier and no copy).
    auto root = render_test::makeRoot();
    addStripes(*root, 0, 0, 64, 64);
    auto off = filterValue(QStringLiteral("CIGaussianBlur"), {{"inputRadius", 8.0}});
    off.toObjectOf<ca::Filter>()->setEnabled(false);
    auto a = backdropBox(8, 8, 20, 20);
    a->setBackgroundFilters({off, filterValue(QStringLiteral("CIGaussianBlur"), {{"inputRadius", 0.0}}),
                             filterValue(QStringLiteral("sepiaTone"), {})});
    root->addSublayer(a);
    root->addSublayer(filterLayer(30, 30, 20, 20, QStringLiteral("CIMotionBlur"), {{"inputRadius", -0.1}}));
    const BackdropFrame r = renderBackdrop(*root);
    EXPECT_EQ(r.stats.offscreens, 0);
    EXPECT_PIXEL(r.image, 17, 17, kRed);
}

TEST(RenderBackdrop, HostileValuesDoNotCrash)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto root = render_test::makeRoot();
    root->setBackgroundColor(rgb(1, 1, 1));
    addStripes(*root, 0, 0, 64, 64);
    const QImage plain = renderBackdrop(*root).image;
    auto zero = filterLayer(20, 20, 0, 0, QStringLiteral("CIGaussianBlur"), {{"inputRadius", 8.0}});
    root->addSublayer(zero);
    EXPECT_EQ(testing_support::compareImages(renderBackdrop(*root).image, plain).maxChannelDelta, 0); // zero bounds: no effect
    root->addSublayer(filterLayer(0, 0, 10, 10, QStringLiteral("CIGaussianBlur"), {{"inputRadius", nan}}));
    root->addSublayer(filterLayer(10, 0, 10, 10, QStringLiteral("CIGaussianBlur"), {{"inputRadius", inf}}));
    root->addSublayer(filterLayer(20, 0, 10, 10, QStringLiteral("CIGaussianBlur"), {{"inputRadius", 1e12}}));
    root->addSublayer(filterLayer(30, 0, 10, 10, QStringLiteral("CIMotionBlur"), {{"inputRadius", 1e9}, {"inputAngle", nan}}));
    root->addSublayer(filterLayer(40, 0, 10, 10, QStringLiteral("CIZoomBlur"), {{"inputAmount", -1e9}}));
    root->addSublayer(filterLayer(50, 0, 10, 10, QStringLiteral("CIZoomBlur"),
                                  {{"inputAmount", 10.0}, {"inputCenter", cg::Point{nan, inf}}}));
    auto huge = filterLayer(0, 0, 1e300, 1e300, QStringLiteral("CIGaussianBlur"), {{"inputRadius", 3.0}});
    huge->setCornerRadius(nan);
    root->addSublayer(huge);
    auto odd = backdropBox(0, 20, 10, 10, rgb(0, 1, 0));
    odd->setBackgroundFilters({ns::Value(QStringLiteral("not a filter")), ns::Value(3.0), ns::Value()});
    odd->setCompositingFilter(ns::Value(42.0));
    root->addSublayer(odd);
    auto unknown = backdropBox(20, 20, 10, 10, rgb(0, 1, 0));
    unknown->setCompositingFilter(QStringLiteral("notABlendMode"));
    unknown->addSublayer(backdropBox(0, 0, 4, 4, rgb(0, 0, 0)));
    root->addSublayer(unknown);
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const BackdropFrame r = renderBackdrop(*root, scale);
        ASSERT_FALSE(r.image.isNull());
        EXPECT_PIXEL(r.image, 5, 25, qRgb(0, 255, 0));  // non-filters in the list are ignored
        EXPECT_PIXEL(r.image, 27, 27, qRgb(0, 255, 0)); // an unknown mode draws normally
    }
}

TEST(RenderCompositing, BlendModesApplyToTheLayersWholePicture)
{
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const BackdropFrame r = renderBackdrop(*compositing(), scale);
        // Over (0.5, 0.5, 1): multiply of orange, and of the cyan square that covers it inside
        // the group (not of both, as blending each square on its own would give).
        EXPECT_PIXEL(r.image, 6, 36, qRgb(128, 64, 0));
        EXPECT_PIXEL(r.image, 20, 48, qRgb(0, 128, 255));
        EXPECT_PIXEL(r.image, 36, 36, qRgb(255, 191, 255)); // screen
        EXPECT_PIXEL(r.image, 50, 48, qRgb(128, 255, 255));
        EXPECT_PIXEL(r.image, 16, 16, qRgb(128, 64, 0));    // one item, a filter object's type
        EXPECT_PIXEL(r.image, 47, 17, qRgb(128, 255, 255)); // background and border, screened
        EXPECT_PIXEL(r.image, 35, 17, qRgb(255, 128, 255));
        EXPECT_PIXEL(r.image, 2, 2, qRgb(128, 128, 255));
    }
}

TEST(RenderCompositing, OneItemCarriesTheModeWithoutAGroup)
{
    auto root = render_test::makeRoot();
    root->setBackgroundColor(rgb(0.5, 0.5, 1));
    auto l = backdropBox(8, 8, 20, 20, rgb(1, 0.5, 0));
    l->setOpacity(0.5);
    l->setCompositingFilter(QStringLiteral("multiplyBlendMode"));
    root->addSublayer(l);
    const BackdropFrame r = renderBackdrop(*root);
    EXPECT_EQ(r.stats.offscreens, 0);
    // Half of the multiplied colour (128, 64, 0) over the background.
    EXPECT_PIXEL(r.image, 18, 18, qRgb(128, 96, 128));
}

// The list level: a backdrop reads everything painted before it, across band edges, and
// what follows paints over it.
TEST(RenderRasterBackdrop, ReadsEveryBandBeforeItAndIsPaintedOver)
{
    using namespace ca::render;
    auto fill = [](const QRectF& r, QColor c) {
        RenderItem item;
        QPainterPath p;
        p.addRect(r);
        item.path = std::make_shared<QPainterPath>(p);
        item.brush = c;
        item.deviceBounds = r.toAlignedRect().adjusted(-1, -1, 1, 1);
        return item;
    };
    RenderList list;
    list.add(fill(QRectF(0, 0, 80, 40), Qt::red));  // top half
    list.add(fill(QRectF(0, 40, 80, 40), Qt::blue)); // bottom half
    RenderItem backdrop;
    backdrop.kind = RenderItem::Kind::Backdrop;
    QPainterPath region;
    region.addRect(10, 10, 60, 60);
    backdrop.path = std::make_shared<QPainterPath>(region);
    auto effect = std::make_shared<BackdropEffect>();
    effect->steps.push_back({BlurStep::Type::Motion, 12, std::numbers::pi / 2, {}});
    effect->margin = blurMargin(effect->steps.front());
    backdrop.backdrop = effect;
    backdrop.deviceBounds = QRect(9, 9, 62, 62);
    list.add(backdrop);
    list.add(fill(QRectF(30, 30, 20, 20), Qt::green));
    EXPECT_EQ(list.barrierCount(), 1);

    QImage serial(80, 80, QImage::Format_ARGB32_Premultiplied);
    QImage banded(80, 80, QImage::Format_ARGB32_Premultiplied);
    RasterOptions one;
    one.bands = 1;
    RasterOptions many = one;
    many.bands = 8; // bands of 10 rows: the blur reaches across several
    rasterize(list, serial, one);
    rasterize(list, banded, many);
    EXPECT_EQ(testing_support::compareImages(banded, serial).maxChannelDelta, 0);
    const QRgb seam = banded.pixel(15, 40); // the vertical blur mixes the halves
    EXPECT_GT(qRed(seam), 60);
    EXPECT_GT(qBlue(seam), 60);
    EXPECT_EQ(banded.pixel(15, 12), qRgb(255, 0, 0)); // far from the seam
    EXPECT_EQ(banded.pixel(5, 40), qRgb(0, 0, 255));  // outside the region
    EXPECT_EQ(banded.pixel(40, 40), qRgb(0, 255, 0)); // painted after the backdrop

    // A backdrop first of all still sees the background it is painted over.
    RenderList first;
    first.add(backdrop);
    RasterOptions white = many;
    white.background = Qt::white;
    rasterize(first, banded, white);
    EXPECT_EQ(banded.pixel(40, 40), qRgb(255, 255, 255));
}

} // namespace

namespace {

// Large images are blurred on several threads: the same pixels as a small image blurred on one.
TEST(RenderBlurParts, LargeImagesBlurLikeSmallOnes)
{
    auto dotImage = [](int size) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.fillRect(size / 2 - 3, size / 2 - 2, 6, 4, QColor(200, 40, 90));
        return image;
    };
    using ca::render::BlurStep;
    for (const BlurStep& step : {BlurStep{BlurStep::Type::Gaussian, 8, 0, {}},
                                 BlurStep{BlurStep::Type::Motion, 9, 0.7, {}}}) {
        QImage small = dotImage(100);
        QImage large = dotImage(400);
        ca::render::applyBlur(small, step, {});
        ca::render::applyBlur(large, step, {});
        const QImage crop = large.copy(180, 180, 40, 40);
        EXPECT_EQ(small.copy(30, 30, 40, 40), crop);
        int covered = 0;
        for (int y = 0; y < crop.height(); ++y) {
            for (int x = 0; x < crop.width(); ++x) {
                covered += qAlpha(crop.pixel(x, y)) > 0;
            }
        }
        EXPECT_GT(covered, 2 * 6 * 4); // it did spread beyond the dot
    }
}

} // namespace
