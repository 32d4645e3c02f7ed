// Compositing filters that mix hue, saturation and luminosity (worked out per pixel by a
// blend item), and blend modes applied to a layer's shadow together with its content.
#include "test_render_pixels.h"

#include "support/GoldenImage.h"
#include "platform/ca/Filter.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/render/HslBlend.h"
#include "platform/ca/render/RenderList.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/BezierPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

using ca::Layer;
using render_test::near;
using render_test::rgb;

// ---- The expected colours, from the blend formulas written out independently -------------

using Rgb = std::array<double, 3>;

// The three weights add up to 1, so a grey (v, v, v) has luminosity v, and adding d to each
// channel raises the luminosity by exactly d. setLum depends on both.
double lum(const Rgb& c)
{
    return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

// Brings channels that left the range 0 to 1 back in without changing the luminosity: each channel
// moves towards l by the same factor, so the offsets from l keep their ratios. Blue lifted to
// luminosity 0.9445 arrives as (0.8345, 0.8345, 1.8345); the factor is 0.0555 / 0.89, about 0.062,
// which gives about (0.938, 0.938, 1).
Rgb clipColor(Rgb c)
{
    // These three are measured before the loop, which overwrites c in place. Measuring inside it
    // would give each channel a different factor and shift the hue.
    const double l = lum(c);
    const double n = std::min({c[0], c[1], c[2]});
    const double x = std::max({c[0], c[1], c[2]});
    for (double& v : c) {
        // With l at 0 or more, l - n is positive here, so the division is sound, and the lowest
        // channel lands exactly on 0.
        if (n < 0) {
            v = l + (v - l) * l / (l - n);
        }
        // The same towards the top: x is above 1 and l is at most 1, so the divisor is positive
        // and the largest channel lands on 1.
        if (x > 1) {
            v = l + (v - l) * (1 - l) / (x - l);
        }
    }
    return c;
}

// Shifts all channels by the same amount, which leaves their differences, and so the saturation,
// alone until clipColor has to compress them. For (0.2, 0, 0) and a target of 0.481 the shift is
// 0.481 - 0.06 = 0.421.
Rgb setLum(const Rgb& c, double l)
{
    const double d = l - lum(c);
    return clipColor({c[0] + d, c[1] + d, c[2] + d});
}

double sat(const Rgb& c)
{
    return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
}

Rgb setSat(const Rgb& c, double s)
{
    const double hi = std::max({c[0], c[1], c[2]});
    const double lo = std::min({c[0], c[1], c[2]});
    Rgb out{};
    // A grey has no spread to stretch, and the division below would be by zero. It answers black,
    // which setLum then lifts to a grey of the wanted luminosity.
    if (hi == lo) {
        return out;
    }
    // The largest channel becomes s, the smallest 0, the middle one keeps its place between.
    for (int i = 0; i < 3; ++i) {
        out[size_t(i)] = (c[size_t(i)] - lo) * s / (hi - lo);
    }
    return out;
}

// s is the source and b the backdrop, both unpremultiplied. Hue takes only the hue from s;
// saturation takes only the saturation from s; color takes hue and saturation from s; luminosity
// takes only the luminosity from s. Any string other than the first three is treated as
// luminosity, so a misspelt mode would not be noticed here.
Rgb blended(const std::string& mode, const Rgb& s, const Rgb& b)
{
    if (mode == "hue") {
        return setLum(setSat(s, sat(b)), lum(b));
    }
    if (mode == "saturation") {
        return setLum(setSat(b, sat(s)), lum(b));
    }
    if (mode == "color") {
        return setLum(s, lum(b));
    }
    return setLum(b, lum(s)); // luminosity
}

// Source (alpha as) over backdrop (alpha ab): the blended colour where both cover, each alone
// where only it does. Answers the premultiplied pixel, as the frame holds it.
QRgb composite(const std::string& mode, const Rgb& s, double as, const Rgb& b, double ab)
{
    const Rgb m = blended(mode, s, b);
    // The coverage of the two together, and also the sum of the three weights below. For alphas
    // 0.6 and 0.4 the weights are 0.36 for the source alone, 0.24 for the blend and 0.16 for the
    // backdrop alone, 0.76 in all. That keeps each premultiplied channel at or below alpha.
    const double ao = as + ab - as * ab;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const size_t k = size_t(i);
        const double premultiplied = as * (1 - ab) * s[k] + as * ab * m[k] + (1 - as) * ab * b[k];
        channels[i] = int(std::lround(255 * premultiplied));
    }
    return qRgba(channels[0], channels[1], channels[2], int(std::lround(255 * ao)));
}

// ---- Scenes --------------------------------------------------------------------------------

std::shared_ptr<Layer> box(double x, double y, double w, double h, cg::Color color = {})
{
    return render_test::boxLayer(x, y, w, h, color);
}

cg::Color color(const Rgb& c, double a = 1)
{
    return rgb(c[0], c[1], c[2], a);
}

// Wraps the filter as an object value, the other form besides a plain string in which these tests
// hand over a mode. toObjectOf gets the filter back out, which the disabled case uses.
ns::Value filterObject(const QString& type)
{
    auto f = ca::Filter::filterWithType(type, QStringLiteral("blend"));
    return ns::Value(std::static_pointer_cast<ns::Object>(f));
}

struct Rendered {
    QImage image;
    ca::RenderStats stats;
};

// Renders at time 0 into a frame of 64 by 64 points, so scale 3 gives 192 by 192 pixels. Each call
// makes its own renderer, so nothing carries over between renders and the statistics belong to
// this frame alone.
Rendered render(const Layer& root, double scale = 1, int bands = 0)
{
    ca::RenderOptions options;
    options.bands = bands;
    ca::Renderer renderer(options);
    QImage image = renderer.render(root, 0, scale, QSize(int(64 * scale), int(64 * scale)));
    return {image, renderer.lastStats()};
}


// The order must match kFilterTypes: modesOverGradient indexes both arrays with the same column.
const char* const kModes[] = {"hue", "saturation", "color", "luminosity"};
// The same modes by their image-filter type names.
const char* const kFilterTypes[] = {"CIHueBlendMode", "CISaturationBlendMode", "CIColorBlendMode",
                                    "CILuminosityBlendMode"};

// Turns the short name that blended() understands into the layer's filter name: "hue" becomes
// "hueBlendMode".
QString modeName(const std::string& mode)
{
    return QString::fromStdString(mode) + QStringLiteral("BlendMode");
}

// Each mode's square over a horizontal rainbow, one column each: a plain square, below it a
// two-layer group (an orange square with a translucent blue disc), so both the single-item
// and the group paths show.
std::shared_ptr<Layer> modesOverGradient()
{
    auto root = render_test::makeRoot();
    auto g = ca::GradientLayer::layer();
    g->setBounds({{0, 0}, {64, 64}});
    g->setPosition({32, 32});
    g->setColors({rgb(1, 0, 0), rgb(1, 1, 0), rgb(0, 0.8, 0.2), rgb(0.1, 0.3, 1), rgb(0.5, 0.1, 0.5)});
    g->setStartPoint({0, 0.5});
    g->setEndPoint({1, 0.5});
    root->addSublayer(g);
    // It spans y 0 to 12 and the groups start at y 4, so the lowest 8 points of each group's
    // orange square blend over the strip and the rest over the bare gradient.
    auto greyBand = box(0, 0, 64, 12, rgb(0.5, 0.5, 0.5, 0.6)); // a translucent grey strip
    root->addSublayer(greyBand);
    for (int column = 0; column < 4; ++column) {
        const char* mode = kModes[column];
        // Columns start at 2, 18, 34 and 50 and are 12 wide, which leaves gaps of 4 where the
        // untouched gradient shows.
        const double x = 2 + column * 16;
        auto single = box(x, 40, 12, 20, rgb(0.9, 0.2, 0.6));
        single->setCornerRadius(4);
        single->setCompositingFilter(modeName(mode));
        root->addSublayer(single);
        auto group = box(x, 4, 12, 32);
        // The group gets its mode as a filter object with the image-filter name, the single square
        // as a plain string, so the golden image covers both forms.
        group->setCompositingFilter(filterObject(QString::fromLatin1(kFilterTypes[column])));
        group->addSublayer(box(0, 0, 12, 20, rgb(1, 0.6, 0.1)));
        // The disc covers y 14 to 26 of the group and the square ends at 20, so it lies partly
        // over the square and partly over nothing. The radius of 6 is half its width, which makes
        // it round.
        auto disc = box(0, 14, 12, 12, rgb(0.1, 0.2, 0.9, 0.7));
        disc->setCornerRadius(6);
        group->addSublayer(disc);
        root->addSublayer(group);
    }
    return root;
}

// A square of `content` with a shadow of `shadow` 10 points below it, overlapping its lower
// half, blended by `mode` over a (1, 1, 0.5) background.
std::shared_ptr<Layer> shadowedSquare(const QString& mode, bool shadowPath, bool withSublayer, double opacity = 1)
{
    // In the root's points the square covers y 20 to 52 and its shadow y 10 to 42, with sharp
    // edges because the radius is 0. Rows 10 to 20 therefore show the shadow alone and rows 20 to
    // 42 the content over it. The tests probe rows 14 and 25 for these two cases, so moving the
    // square or the offset means moving the probes.
    auto root = render_test::makeRoot();
    root->setBackgroundColor(rgb(1, 1, 0.5));
    auto l = box(16, 20, 32, 32, rgb(1, 0.5, 0));
    l->setCompositingFilter(mode);
    l->setOpacity(opacity);
    l->setShadowOpacity(1);
    l->setShadowColor(rgb(0, 0, 1));
    l->setShadowRadius(0);
    l->setShadowOffset({0, -10});
    // The path equals the layer's own bounds, so the shadow has the same outline with or without
    // it, and the tests can expect the same pixels from both ways of making it.
    if (shadowPath) {
        l->setShadowPath(std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect({{0, 0}, {32, 32}})));
    }
    // It lands at x 36 to 44 and y 40 to 48, inside the square, so it alters neither the shadow's
    // outline nor a probed pixel.
    if (withSublayer) {
        l->addSublayer(box(20, 20, 8, 8, rgb(0, 1, 0)));
    }
    root->addSublayer(l);
    return root;
}

// ---- Tests ---------------------------------------------------------------------------------

TEST(RenderHslBlend, HueOfRedOverGreyBlue)
{
    // Worked by hand: grey-blue (0.4, 0.5, 0.6) has saturation 0.2 and luminosity 0.481; red
    // with that saturation is (0.2, 0, 0), lifted to that luminosity (0.621, 0.421, 0.421).
    auto root = render_test::makeRoot();
    root->setBackgroundColor(rgb(0.4, 0.5, 0.6));
    auto red = box(8, 8, 48, 48, rgb(1, 0, 0));
    red->setCompositingFilter(QStringLiteral("hueBlendMode"));
    root->addSublayer(red);
    for (const double scale : {1.0, 2.0}) {
        const QImage image = render(*root, scale).image;
        // (0.621, 0.421, 0.421) times 255, rounded. The probe at (4, 4) lies outside the red
        // square and must keep the plain background.
        EXPECT_PIXEL_NEAR(image, 32, 32, qRgb(158, 107, 107), 2);
        EXPECT_PIXEL_NEAR(image, 4, 4, qRgb(102, 128, 153), 1);
    }
}

// One source over one backdrop. The source's alpha is applied as layer opacity, the backdrop's as
// the alpha of its colour.
struct Probe {
    const char* mode;
    Rgb source;
    double sourceAlpha; // the layer's opacity
    Rgb backdrop;
    double backdropAlpha;
};

TEST(RenderHslBlend, EachModeMatchesItsFormula)
{
    const Probe probes[] = {
        {"hue", {1, 0, 0}, 1, {0.4, 0.5, 0.6}, 1},
        {"hue", {0.2, 0.9, 0.3}, 1, {0.9, 0.8, 0.1}, 1},
        {"hue", {0.5, 0.5, 0.5}, 1, {0.2, 0.6, 0.9}, 1}, // grey has no hue: grey of that luminosity
        {"saturation", {1, 0, 0}, 1, {0.4, 0.5, 0.6}, 1},
        {"saturation", {0.5, 0.5, 0.5}, 1, {0.9, 0.2, 0.3}, 1}, // no saturation: grey
        {"saturation", {0.1, 0.9, 0.1}, 1, {0.7, 0.65, 0.1}, 1},
        {"color", {1, 0, 0}, 1, {0.4, 0.5, 0.6}, 1},
        {"color", {0, 0, 1}, 1, {0.95, 0.95, 0.9}, 1}, // blue at a high luminosity clips
        {"color", {0.9, 0.9, 0.1}, 1, {0.1, 0.1, 0.2}, 1},
        {"luminosity", {1, 0, 0}, 1, {0.4, 0.5, 0.6}, 1},
        {"luminosity", {1, 1, 1}, 1, {0.2, 0.4, 0.9}, 1},
        {"luminosity", {0.05, 0.05, 0.05}, 1, {1, 0.8, 0}, 1},
        // Translucent source (layer opacity) and translucent backdrop.
        {"hue", {1, 0, 0}, 0.5, {0.4, 0.5, 0.6}, 1},
        {"color", {0.2, 0.3, 0.9}, 1, {0.8, 0.6, 0.2}, 0.5},
        {"luminosity", {0.9, 0.9, 0.9}, 0.6, {0.1, 0.5, 0.2}, 0.4},
        {"saturation", {0, 1, 1}, 0.7, {0.8, 0.4, 0.5}, 0.75},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::string(p.mode) + " alpha " + std::to_string(p.sourceAlpha) + " over alpha " +
                     std::to_string(p.backdropAlpha));
        auto root = render_test::makeRoot();
        // The backdrop is a sublayer and the root gets no background here: an opaque one would
        // fill in behind a translucent backdrop, and composite() would then be given the wrong
        // coverage.
        root->addSublayer(box(0, 0, 64, 64, color(p.backdrop, p.backdropAlpha)));
        auto l = box(8, 8, 48, 48, color(p.source));
        l->setOpacity(p.sourceAlpha);
        l->setCompositingFilter(modeName(p.mode));
        root->addSublayer(l);
        const QRgb expected = composite(p.mode, p.source, p.sourceAlpha, p.backdrop, p.backdropAlpha);
        const Rendered r = render(*root);
        EXPECT_PIXEL_NEAR(r.image, 32, 32, expected, 2);
        // Even a single item needs a picture of its own for these modes, unlike multiply, which
        // one item carries without an offscreen.
        EXPECT_EQ(r.stats.offscreens, 1); // the one item's picture
    }
}

TEST(RenderHslBlend, FilterObjectsAndImageFilterNamesWork)
{
    const Rgb s{0.1, 0.8, 0.3};
    const Rgb b{0.7, 0.3, 0.5};
    // The name with the prefix as a string, then a filter object without the prefix and one with
    // it; all must select the same mode.
    const ns::Value values[] = {ns::Value(QStringLiteral("CIColorBlendMode")), filterObject(QStringLiteral("colorBlendMode")),
                                filterObject(QStringLiteral("CIColorBlendMode"))};
    for (const ns::Value& value : values) {
        auto root = render_test::makeRoot();
        root->setBackgroundColor(color(b));
        auto l = box(8, 8, 48, 48, color(s));
        l->setCompositingFilter(value);
        root->addSublayer(l);
        EXPECT_PIXEL_NEAR(render(*root).image, 32, 32, composite("color", s, 1, b, 1), 2);
    }
    // A disabled filter object draws normally.
    auto off = filterObject(QStringLiteral("CIColorBlendMode"));
    // With the filter off, the expected pixel is the source colour itself: (0.1, 0.8, 0.3) times
    // 255 gives (26, 204, 77).
    off.toObjectOf<ca::Filter>()->setEnabled(false);
    auto root = render_test::makeRoot();
    root->setBackgroundColor(color(b));
    auto l = box(8, 8, 48, 48, color(s));
    l->setCompositingFilter(off);
    root->addSublayer(l);
    EXPECT_PIXEL_NEAR(render(*root).image, 32, 32, qRgb(26, 204, 77), 1);
}

TEST(RenderHslBlend, AGroupBlendsAsOnePictureWithoutASecondCopy)
{
    // Two overlapping squares: where they overlap only the top one's colour is blended.
    const Rgb bg{0.4, 0.5, 0.6};
    const Rgb lower{1, 0.5, 0};
    const Rgb upper{0, 0.3, 1};
    auto root = render_test::makeRoot();
    root->setBackgroundColor(color(bg));
    // In the frame the lower square covers 8 to 38 and the upper one 26 to 56 on both axes, so
    // (12, 12) meets only the lower one and (32, 32) lies in the overlap.
    auto group = box(8, 8, 48, 48);
    group->setCompositingFilter(QStringLiteral("luminosityBlendMode"));
    group->addSublayer(box(0, 0, 30, 30, color(lower)));
    group->addSublayer(box(18, 18, 30, 30, color(upper)));
    root->addSublayer(group);
    const Rendered r = render(*root);
    // A count of 2 would mean that the group's picture had been copied once more before blending.
    EXPECT_EQ(r.stats.offscreens, 1); // the group's image is blended as it is
    EXPECT_PIXEL_NEAR(r.image, 12, 12, composite("luminosity", lower, 1, bg, 1), 2);
    EXPECT_PIXEL_NEAR(r.image, 32, 32, composite("luminosity", upper, 1, bg, 1), 2);
    EXPECT_PIXEL_NEAR(r.image, 52, 12, qRgb(102, 128, 153), 1); // in the group's bounds, nothing drawn
}

TEST(RenderHslBlend, ClipAndOpacityAreHonoured)
{
    const Rgb bg{0.2, 0.6, 0.3};
    const Rgb s{0.9, 0.1, 0.5};
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto root = render_test::makeRoot();
        root->setBackgroundColor(color(bg));
        auto clip = box(0, 0, 32, 64); // the left half
        clip->setMasksToBounds(true);
        auto l = box(8, 8, 48, 48, color(s));
        l->setOpacity(0.5);
        l->setCompositingFilter(QStringLiteral("hueBlendMode"));
        // It has the same colour as its parent, so it makes the layer a group without changing the
        // expected colour.
        l->addSublayer(box(0, 0, 10, 10, color(s))); // a group, through its image
        clip->addSublayer(l);
        root->addSublayer(clip);
        const QImage image = render(*root, scale).image;
        // The clip ends at x = 32 while the blended layer runs from 8 to 56, so x = 20 is inside
        // both and x = 44 is in the layer but cut off.
        EXPECT_PIXEL_NEAR(image, 20, 32, composite("hue", s, 0.5, bg, 1), 2);
        EXPECT_PIXEL_NEAR(image, 44, 32, qRgb(51, 153, 77), 1); // beyond the clip: untouched
    }
}

TEST(RenderHslBlend, InsideAGroupItBlendsWithTheGroupsOwnPicture)
{
    // The blended layer sees the grey group's square, not the root's green behind the group.
    auto root = render_test::makeRoot();
    root->setBackgroundColor(rgb(0, 1, 0));
    auto group = box(8, 8, 48, 48);
    // The opacity makes the group a picture of its own, composited over the root only when
    // finished. Blending the red with the root's green instead would give a red channel near 128
    // rather than 79.
    group->setOpacity(0.5);
    group->addSublayer(box(0, 0, 48, 48, rgb(0.4, 0.5, 0.6)));
    auto red = box(8, 8, 32, 32, rgb(1, 0, 0));
    red->setCompositingFilter(QStringLiteral("hueBlendMode"));
    group->addSublayer(red);
    root->addSublayer(group);
    const QImage image = render(*root).image;
    // Half of (158, 107, 107) over the green.
    EXPECT_PIXEL_NEAR(image, 32, 32, qRgb(79, 181, 54), 2);
}

TEST(RenderHslBlend, ModesSideBySideMatchGolden)
{
    for (const int scale : {1, 2}) {
        const Rendered r = render(*modesOverGradient(), scale);
        EXPECT_FALSE(r.stats.overBudget);
        EXPECT_TRUE(testing_support::matchesGolden(
            r.image, QStringLiteral("platform/ca/render/golden/hsl_blend_modes@%1x.png").arg(scale)));
    }
}

TEST(RenderBlendShadow, TheModeAppliesToShadowAndContentTogether)
{
    // Over (1, 1, 0.5): where the content covers its shadow, only the content is multiplied
    // (1, 0.5, 0); blending shadow and content one after the other would leave black there.
    // Where only the blue shadow lies it is multiplied too (0, 0, 0.5).
    struct Case {
        bool shadowPath;
        bool sublayer;
    };
    // All four combinations share one set of expected colours: neither the way the shadow is made
    // nor the presence of a sublayer may change the blend.
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(std::to_string(c.shadowPath) + " " + std::to_string(c.sublayer));
        for (const double scale : {1.0, 2.0}) {
            const QImage image = render(*shadowedSquare(QStringLiteral("multiplyBlendMode"), c.shadowPath, c.sublayer),
                                        scale)
                                     .image;
            EXPECT_PIXEL_NEAR(image, 32, 25, qRgb(255, 128, 0), 2); // content over its shadow
            EXPECT_PIXEL_NEAR(image, 32, 14, qRgb(0, 0, 128), 2);   // the shadow alone
            // Row 58 is above the square's top edge at 52, where neither content nor shadow
            // reaches.
            EXPECT_PIXEL_NEAR(image, 32, 58, qRgb(255, 255, 128), 1);
        }
    }
}

TEST(RenderBlendShadow, OpacityAppliesToTheBlendedPictureAsAWhole)
{
    for (const bool shadowPath : {true, false}) {
        const QImage image =
            render(*shadowedSquare(QStringLiteral("multiplyBlendMode"), shadowPath, false, 0.5)).image;
        // Per channel: (1 + 1) / 2, (0.5 + 1) / 2 and (0 + 0.5) / 2, that is (1, 0.75, 0.25). The
        // blue shadow must not show through the half-transparent content.
        EXPECT_PIXEL_NEAR(image, 32, 25, qRgb(255, 191, 64), 2); // half of (1, 0.5, 0) over the background
        // The shadow multiplied is (0, 0, 0.5); half of it and half of (1, 1, 0.5) make an even
        // grey.
        EXPECT_PIXEL_NEAR(image, 32, 14, qRgb(128, 128, 128), 2);
    }
}

TEST(RenderBlendShadow, PerPixelModesTakeTheShadowToo)
{
    const Rgb bg{1, 1, 0.5};
    for (const bool shadowPath : {true, false}) {
        const QImage image = render(*shadowedSquare(QStringLiteral("luminosityBlendMode"), shadowPath, false)).image;
        // The background takes the luminosity of what covers it: 0.595 under the orange gives
        // (0.65, 0.65, 0.15), and 0.11 under the blue shadow gives about (0.124, 0.124, 0) after
        // clipping.
        EXPECT_PIXEL_NEAR(image, 32, 25, composite("luminosity", {1, 0.5, 0}, 1, bg, 1), 2);
        EXPECT_PIXEL_NEAR(image, 32, 14, composite("luminosity", {0, 0, 1}, 1, bg, 1), 2);
    }
}

TEST(RenderHslBlend, BandedMatchesSerial)
{
    // std::function lets the plain scene function and the lambdas share one array. The scenes
    // cover the per-pixel modes on single items and groups, then shadows under a per-pixel mode
    // and under screen.
    const std::function<std::shared_ptr<Layer>()> scenes[] = {
        modesOverGradient,
        [] { return shadowedSquare(QStringLiteral("saturationBlendMode"), false, true, 0.7); },
        [] { return shadowedSquare(QStringLiteral("screenBlendMode"), true, false, 0.7); },
    };
    for (const auto& scene : scenes) {
        // The tree is built once and rendered twice, so a difference can only come from the number
        // of bands.
        const auto root = scene();
        const QImage serial = render(*root, 3, 1).image;
        const QImage banded = render(*root, 3, 7).image;
        EXPECT_LE(testing_support::compareImages(banded, serial).maxChannelDelta, 1);
    }
}

TEST(RenderHslBlend, RowBlendKeepsPixelsValid)
{
    // Extremes and nearly transparent pixels, whose colours are coarse once unpremultiplied:
    // every result stays a valid premultiplied pixel.
    const QRgb sources[] = {0, qRgba(255, 255, 255, 255), qRgba(1, 0, 0, 1), qRgba(10, 9, 0, 10),
                            qRgba(0, 0, 0, 255), qRgba(1, 2, 3, 3)};
    const QRgb backdrops[] = {0, qRgba(255, 255, 255, 255), qRgba(0, 2, 0, 2), qRgba(30, 40, 10, 40),
                              qRgba(0, 0, 0, 255), qRgba(128, 128, 128, 128)};
    for (const auto mode : {ca::render::HslMode::Hue, ca::render::HslMode::Saturation, ca::render::HslMode::Color,
                            ca::render::HslMode::Luminosity}) {
        for (const QRgb s : sources) {
            for (const QRgb b : backdrops) {
                // hslBlendRow writes its result over the destination, so it works on a copy and b
                // stays available for the comparisons below.
                QRgb d = b;
                ca::render::hslBlendRow(mode, &s, &d, 1);
                EXPECT_LE(qRed(d), qAlpha(d));
                EXPECT_LE(qGreen(d), qAlpha(d));
                EXPECT_LE(qBlue(d), qAlpha(d));
                // Combined coverage is as + ab - as * ab, which is never below the larger of the
                // two; rounding must not lose that. Alpha 10 over 128, for instance, comes to
                // about 133.
                EXPECT_GE(qAlpha(d), std::max(qAlpha(s), qAlpha(b)));
                if (qAlpha(s) == 0) {
                    EXPECT_EQ(d, b); // nothing drawn: nothing changes
                }
            }
        }
    }
}

TEST(RenderHslBlend, HostileValuesDoNotCrash)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto root = render_test::makeRoot();
    root->setBackgroundColor(rgb(0.4, 0.5, 0.6));
    // Answers the layer so that a case can go on changing it after it has joined the tree.
    auto add = [&](std::shared_ptr<Layer> l, const char* mode) {
        l->setCompositingFilter(modeName(mode));
        root->addSublayer(l);
        return l;
    };
    add(box(10, 10, 0, 0, rgb(1, 0, 0)), "hue");
    add(box(0, 0, 1e300, 1e300, rgb(1, 0, 0)), "saturation");
    add(box(-1e6, -1e6, 10, 10, rgb(1, 0, 0)), "color"); // far off the frame
    add(box(5, 5, 10, 10, rgb(nan, inf, -1, 2)), "luminosity");
    add(box(20, 5, 10, 10, rgb(1, 0, 0, 0)), "hue"); // transparent
    auto odd = add(box(35, 5, 10, 10, rgb(0, 1, 0)), "color");
    odd->setOpacity(nan);
    auto shadowed = add(box(50, 5, 10, 10, rgb(0, 1, 0)), "luminosity");
    shadowed->setShadowOpacity(1);
    shadowed->setShadowRadius(inf);
    shadowed->setShadowOffset({nan, 1e12});
    cg::Transform3D perspective;
    perspective.m34 = -1.0 / 10;
    auto turned = add(box(20, 30, 30, 30, rgb(1, 0, 0)), "hue");
    // The turned square reaches about 15 * sin(1.4) = 14.8 in depth on either side, further than
    // the viewing distance of 10. One edge therefore has a negative w (1 - 1.48 = -0.48), so the
    // projection has to cope with points behind the eye.
    turned->setTransform(cg::concat(cg::Transform3D::makeRotation(1.4, 0, 1, 0), perspective));
    turned->addSublayer(box(0, 0, 10, 10, rgb(0, 0, 1)));
    auto nested = add(box(0, 30, 20, 20, rgb(0, 1, 0)), "saturation");
    add(box(0, 0, 64, 64, rgb(1, 0, 0)), "hue"); // a sibling covering everything, at the end
    nested->addSublayer(box(2, 2, 10, 10, rgb(1, 1, 0)));
    // A blended layer inside a blended group, both with per-pixel modes.
    nested->sublayers().front()->setCompositingFilter(QStringLiteral("hueBlendMode"));
    for (const double scale : {1.0, 2.0}) {
        const Rendered r = render(*root, scale);
        // Only the existence of a frame is checked; these inputs have no defined colours to
        // compare.
        ASSERT_FALSE(r.image.isNull());
    }
}

TEST(RenderRasterBlend, ABlendItemIsABarrierAndStaysWithinItsImage)
{
    using namespace ca::render;
    RenderList list;
    RenderItem below;
    QPainterPath all;
    all.addRect(0, 0, 40, 40);
    below.path = std::make_shared<QPainterPath>(all);
    below.brush = QColor(102, 128, 153);
    below.deviceBounds = QRect(0, 0, 40, 40);
    list.add(below);
    RenderItem blend;
    blend.kind = RenderItem::Kind::Blend;
    blend.hsl = HslMode::Hue;
    blend.image = QImage(20, 20, QImage::Format_ARGB32_Premultiplied);
    blend.image.fill(Qt::red);
    // It covers x 30 to 50 and y -5 to 15, of which only x 30 to 40 and y 0 to 15 lie in the 40 by
    // 40 image. Rows and columns outside must be skipped without shifting the rest.
    blend.target = QRectF(30, -5, 20, 20); // partly beyond the image on two sides
    blend.deviceBounds = QRect(30, -5, 20, 20);
    list.add(blend);
    RenderItem empty = blend;
    empty.image = QImage();
    list.add(empty); // nothing to blend: dropped
    // Copied from blend, so it still has a valid image and the missing mode is the only reason to
    // drop it.
    RenderItem none = blend;
    none.hsl = HslMode::None;
    list.add(none); // no mode: dropped
    // The fill is no barrier and the two dropped items count nowhere, which leaves the fill and
    // one blend.
    EXPECT_EQ(list.barrierCount(), 1);
    EXPECT_EQ(list.items().size(), 2u);

    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    RasterOptions options;
    // Four bands over 40 rows: the blended area's 15 rows reach past one band, so the fill below
    // must be finished in all of them before the blend reads it.
    options.bands = 4;
    rasterize(list, image, options);
    EXPECT_TRUE(near(image.pixel(35, 5), qRgb(158, 107, 107), 2)) << std::hex << image.pixel(35, 5);
    // One column left of the target, then a row beyond its end at 15: both keep the fill's colour.
    EXPECT_EQ(image.pixel(29, 5), qRgb(102, 128, 153));
    EXPECT_EQ(image.pixel(35, 20), qRgb(102, 128, 153));
}

} // namespace
