// The scanline rasteriser against QPainter's raster engine: the same fills must come out the
// same, pixel for pixel within antialiasing noise, and band splits must not show.
#include "support/GoldenImage.h"
#include "platform/ca/render/RenderList.h"
#include "platform/ca/render/ScanlineRasterizer.h"

#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using ca::render::RasterTarget;
using ca::render::ScanlineRasterizer;

// Canvas size shared by the reference and tested images. Most shapes sit around its centre, near
// (80, 60), and several reach past the edges on purpose.
constexpr int kWidth = 160;
constexpr int kHeight = 120;
// Translucent, so a wrong blend shows in the alpha channel as well as in the colours. Stored
// premultiplied because QImage::fill writes the number as the raw pixel: red 40 at alpha 200
// becomes 31.
const QRgb kBackground = qPremultiply(qRgba(40, 90, 160, 200));

// One fill described for both engines. The cases are brace-initialised in member order, so new
// members belong at the end, with defaults, or existing entries shift.
struct FillCase {
    const char* name;
    QPainterPath path;
    QTransform transform;
    QBrush brush;
    double opacity = 1;
    // Zero demands an exact match. The non-finite and steep-gradient tests leave it unset, since
    // they compare with the bare background and do not read it.
    int maxDelta = 0; // largest channel difference allowed from QPainter
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
};

QPainterPath star(Qt::FillRule rule)
{
    // A pentagram: its centre is wound twice, so the fill rules differ there.
    QPainterPath p;
    for (int i = 0; i < 5; ++i) {
        // Steps of 144° make each edge skip one vertex, which is what crosses the lines. Starting
        // at -90° puts the first point at the top, (80, 12); the next is at 54°, about (109.4,
        // 102.5).
        const double a = -M_PI / 2 + i * 4 * M_PI / 5;
        const QPointF pt(80 + 50 * std::cos(a), 62 + 50 * std::sin(a));
        i == 0 ? p.moveTo(pt) : p.lineTo(pt);
    }
    p.closeSubpath();
    p.setFillRule(rule);
    return p;
}

QPainterPath rect(double x, double y, double w, double h)
{
    QPainterPath p;
    p.addRect(x, y, w, h);
    return p;
}

QPainterPath ellipse(double x, double y, double w, double h)
{
    QPainterPath p;
    p.addEllipse(x, y, w, h);
    return p;
}

// The stops differ in alpha as well as colour, so blending varies along a span. Default pad spread
// applies: the pixels before (20, 10) and beyond (130, 100) along the vector take the end colours,
// which the larger rectangles below reach.
QBrush linear()
{
    QLinearGradient g(20, 10, 130, 100);
    g.setColorAt(0, QColor(255, 0, 0));
    g.setColorAt(0.4, QColor(20, 200, 40, 128));
    g.setColorAt(1, QColor(0, 0, 255, 230));
    return g;
}

QBrush radial()
{
    // Unit circle stretched by the brush transform, as gradient layers paint it.
    QRadialGradient g(QPointF(0, 0), 1);
    g.setColorAt(0, QColor(255, 255, 0));
    g.setColorAt(1, QColor(120, 0, 160, 90));
    QBrush b(g);
    // Qt applies the left factor first: the unit circle is scaled to half axes 70 and 40, then
    // centred at (80, 60). Swapped factors would scale the offset too and put the centre at (5600,
    // 2400).
    b.setTransform(QTransform::fromScale(70, 40) * QTransform::fromTranslate(80, 60));
    return b;
}

std::vector<FillCase> cases()
{
    QPainterPathStroker stroker;
    stroker.setWidth(2);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    QPainterPath rounded;
    rounded.addRoundedRect(20.5, 15.25, 110, 80, 18, 18);
    // Shapes smaller than a pixel test partial coverage. The 0.3 × 0.3 rectangle lies wholly
    // inside pixel (60, 40) and covers 0.09 of it, about 23 of 255 in white.
    QPainterPath tiny = ellipse(30.2, 30.7, 0.6, 0.6);
    tiny.addRect(60.1, 40.4, 0.3, 0.3);
    tiny.addEllipse(90.5, 20.25, 2.5, 1.5);
    QPainterPath huge;
    // The top edge drops 30 units over 2e9, so across the canvas it is practically level at y = 35
    // and the fill covers everything below. Clipping the long edges must keep that small y
    // accurate.
    huge.moveTo(-1e9, 50);
    huge.lineTo(1e9, 20);
    huge.lineTo(1e9, 1e8);
    huge.closeSubpath();
    // Solid fills with straight edges may differ by at most 4 levels, curved outlines by 8 to 40.
    // The larger allowances are for single edge pixels; the PSNR and differing-fraction checks in
    // FillsAsQPainterDoes keep such pixels few.
    return {
        {"rect", rect(20.3, 15.6, 80.4, 50.2), {}, QColor(200, 30, 30), 1, 3},
        {"pixel aligned rect", rect(10, 10, 60, 40), {}, QColor(10, 160, 30), 1, 1},
        {"rotated rect", rect(-40, -25, 80, 50), QTransform().translate(80, 60).rotate(33), QColor(250, 200, 0, 160), 1, 4},
        {"ellipse", ellipse(15, 12, 130, 95), {}, QColor(20, 20, 220), 1, 16},
        {"sheared ellipse", ellipse(-30, -20, 60, 40), QTransform(1, 0.3, 0.5, 1.2, 80, 60), QColor(120, 40, 60), 1, 16},
        {"star winding", star(Qt::WindingFill), {}, QColor(0, 0, 0), 1, 3},
        {"star odd-even", star(Qt::OddEvenFill), {}, QColor(0, 0, 0), 1, 3},
        {"stroke outline", stroker.createStroke(rounded), {}, QColor(255, 255, 255), 1, 40},
        {"tiny shapes", tiny, {}, QColor(255, 255, 255), 1, 32},
        {"partly outside", ellipse(-60, -30, 120, 120), {}, QColor(90, 200, 90, 200), 1, 20},
        {"fully outside", rect(400, 300, 50, 50), {}, QColor(90, 200, 90), 1, 0},
        {"huge coordinates", huge, {}, QColor(255, 120, 0, 180), 1, 3},
        {"huge rect", rect(-1e7, -1e7, 2e7, 2e7), {}, QColor(0, 128, 128, 100), 1, 1},
        {"opacity", ellipse(20, 20, 100, 70), QTransform().rotate(5), QColor(250, 250, 250), 0.45, 16},
        {"linear gradient", ellipse(-60, -40, 120, 80), QTransform().translate(80, 60).rotate(-20), linear(), 0.8, 32},
        {"linear gradient rect", rect(5, 5, 150, 110), {}, linear(), 1, 3},
        {"radial gradient", rect(12.5, 8.5, 135, 100), {}, radial(), 1, 3},
        {"plus", ellipse(15, 12, 130, 95), {}, QColor(120, 200, 40, 170), 0.9, 16, QPainter::CompositionMode_Plus},
        {"plus gradient", rect(5.5, 5.5, 150, 110), QTransform().rotate(3), linear(), 1, 16, QPainter::CompositionMode_Plus},
        {"radial gradient rotated", ellipse(-50, -50, 100, 100), QTransform().translate(80, 60).rotate(40), radial(), 0.6, 8},
    };
}

// Non-finite coordinates: nothing is drawn (QPainter may draw part of such a path).
std::vector<FillCase> nonFiniteCases()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Building a path refuses non-finite points, but editing one in place or mapping it by an
    // extreme transform still produces them.
    QPainterPath broken = rect(10, 10, 50, 50);
    // Element 2 of a rectangle path is its bottom right corner, here (60, 60), so two edges touch
    // the NaN while the others stay finite.
    broken.setElementPositionAt(2, nan, 40);
    QPainterPath infinite = ellipse(10, 10, 50, 50);
    // Element 0 is the move and 1 to 3 are the first curve, so this makes the end point of that
    // curve infinite, which is also where the next curve starts.
    infinite.setElementPositionAt(3, 30, inf);
    // In the overflowing case the points at 10 map to 1e308, which is still finite, while those at
    // 60 map to 6e308, past the double limit of about 1.8e308. The path itself is finite; only its
    // mapped points are not.
    return {
        {"nan coordinates", broken, {}, QColor(255, 0, 0)},
        {"infinite coordinates", infinite, {}, QColor(255, 0, 0)},
        {"overflowing transform", ellipse(10, 10, 50, 50), QTransform::fromScale(1e307, 1e307), QColor(255, 0, 0)},
    };
}

QImage background()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    return image;
}

// The reference image. Everything is set on the painter before the fill, so the path and the brush
// go through the same transform, as they do in withRasterizer.
QImage withPainter(const FillCase& c)
{
    QImage image = background();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(c.opacity);
    p.setTransform(c.transform);
    p.setCompositionMode(c.mode);
    p.fillPath(c.path, c.brush);
    return image;
}

// Paints straight into the image's memory: the target is a pointer to the first row, the stride in
// bytes and the size in pixels. A new rasteriser for each call means nothing carries over between
// cases.
QImage withRasterizer(const FillCase& c)
{
    QImage image = background();
    ScanlineRasterizer r;
    r.fill(c.path, c.transform, c.brush, c.opacity, RasterTarget{image.bits(), image.bytesPerLine(), kWidth, kHeight},
           c.mode);
    return image;
}

TEST(ScanlineRasterizer, FillsAsQPainterDoes)
{
    for (const FillCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const QImage expected = withPainter(c);
        const QImage actual = withRasterizer(c);
        const auto d = testing_support::compareImages(actual, expected);
        // Setting this variable prints the measured figures of each case, useful when choosing a
        // maxDelta. It does not affect the result of the test.
        if (qEnvironmentVariableIsSet("KELVANE_RASTER_REPORT")) {
            std::printf("%-26s psnr %6.1f max %3d differing %.4f\n", c.name, d.psnr, d.maxChannelDelta, d.differingFraction);
        }
        // The three limits complement each other: PSNR bounds the average error (40 dB is an RMS
        // of about 2.55 levels of 255), maxDelta the worst channel, and the fraction how much of
        // the image may differ.
        EXPECT_GE(d.psnr, 40.0);
        EXPECT_LE(d.maxChannelDelta, c.maxDelta);
        EXPECT_LE(d.differingFraction, 0.01);
    }
}

TEST(ScanlineRasterizer, NonFiniteCoordinatesDrawNothing)
{
    for (const FillCase& c : nonFiniteCases()) {
        SCOPED_TRACE(c.name);
        // Compared with the untouched background and not with QPainter, and with no tolerance: a
        // single changed pixel fails.
        EXPECT_EQ(testing_support::compareImages(withRasterizer(c), background()).maxChannelDelta, 0);
    }
}

TEST(ScanlineRasterizer, GradientsTooSteepForSinglePrecisionDrawNothing)
{
    // Vectors this short give table steps that are finite as doubles but not as floats: the
    // positions of a span came out NaN, which read outside the colour table.
    QPainterPath square;
    square.addRect(10, 10, 100, 80);
    // Along this vector the gradient position grows by about 5e39 per pixel. A double holds that,
    // but a float ends near 3.4e38 and turns it into infinity, from which NaN follows in later
    // arithmetic.
    QLinearGradient linear(0, 0, 1e-40, 1e-40);
    linear.setColorAt(0, Qt::red);
    linear.setColorAt(1, Qt::blue);
    QRadialGradient radial(QPointF(50, 50), 1e-40);
    radial.setColorAt(0, Qt::red);
    radial.setColorAt(1, Qt::blue);
    for (const FillCase& c : {FillCase{"steep linear", square, QTransform(), linear},
                              FillCase{"steep radial", square, QTransform(), radial}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(testing_support::compareImages(withRasterizer(c), background()).maxChannelDelta, 0);
    }
}

TEST(ScanlineRasterizer, CoordinatesNearTheDoubleRangeStillFill)
{
    // Paths refuse points beyond 1e128, so a transform takes them there; differences between
    // such coordinates overflow, yet the rectangle still covers every pixel.
    QPainterPath huge;
    // Scaled by 1e181 the corners reach -1.5e308 and 1.6e308, each just inside the double range,
    // but the width of 3.1e308 is not. Code that subtracts coordinates before clipping them gets
    // infinity.
    huge.moveTo(-1.5e127, -1e127);
    huge.lineTo(1.6e127, -1e127);
    huge.lineTo(1.6e127, 1.7e127);
    huge.lineTo(-1.5e127, 1.7e127);
    huge.closeSubpath();
    const QTransform far = QTransform::fromScale(1e181, 1e181);
    const QImage image = withRasterizer({"huge", huge, far, QColor(255, 255, 255)});
    // The fill is opaque white and covers the canvas, so no background may remain and the match
    // must be exact.
    QImage white(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    EXPECT_EQ(testing_support::compareImages(image, white).maxChannelDelta, 0);
    QPainterPath curve;
    curve.moveTo(-1e127, 0);
    // After scaling, the last point has y = 10 while the control points lie at 1.7e308, so
    // flattening meets tiny and near-limit values in one curve. The pixels are not checked, only
    // that the call returns.
    curve.cubicTo(1.7e127, -1.7e127, 1.7e127, 1.7e127, -1e127, 1e-180);
    withRasterizer({"huge curve", curve, far, QColor(255, 255, 255)}); // no crash, no undefined behaviour
}

TEST(ScanlineRasterizer, DeepWindingKeepsItsFillRule)
{
    // Thousands of coincident squares: a winding far past any pixel's range of coverage.
    QPainterPath stack;
    // The count is odd so that both rules fill the square: winding sees 3001, odd-even sees an odd
    // number. With 3000 the odd-even square would be empty.
    for (int i = 0; i < 3001; ++i) {
        stack.addRect(20, 20, 50, 40);
    }
    for (const Qt::FillRule rule : {Qt::WindingFill, Qt::OddEvenFill}) {
        stack.setFillRule(rule);
        const FillCase c{"stack", stack, {}, QColor(255, 255, 255)};
        EXPECT_LE(testing_support::compareImages(withRasterizer(c), withPainter(c)).maxChannelDelta, 1) << rule;
    }
}

TEST(ScanlineRasterizer, OnePathFillsTheSameAtAnyRowOffset)
{
    // A band is a window of rows: painting each window with the transform shifted up must
    // give the rows of one whole fill.
    const auto all = cases();
    for (const FillCase& c : all) {
        SCOPED_TRACE(c.name);
        const QImage whole = withRasterizer(c);
        QImage banded = background();
        // One rasteriser paints all the bands, so state left over from one fill would show up in
        // the next.
        ScanlineRasterizer r;
        for (int top = 0; top < kHeight; top += 17) {
            // 120 rows make seven bands of 17 and a last one of a single row, so the shortest
            // possible band is covered too.
            const int rows = std::min(17, kHeight - top);
            // The shift is the right-hand factor, so it acts after the case's own transform, in
            // device pixels: row `top` of the whole image becomes row 0 of the window. The target
            // starts at that row and keeps the full image's stride.
            r.fill(c.path, c.transform * QTransform::fromTranslate(0, -top), c.brush, c.opacity,
                   RasterTarget{banded.scanLine(top), banded.bytesPerLine(), kWidth, rows}, c.mode);
        }
        // One level is allowed because shifted coordinates can round differently.
        EXPECT_LE(testing_support::compareImages(banded, whole).maxChannelDelta, 1);
    }
}

TEST(ScanlineRasterizer, LeavesToQPainterWhatItDoesNotDraw)
{
    ca::render::RenderItem item;
    item.path = std::make_shared<QPainterPath>(ellipse(0, 0, 10, 10));
    item.brush = QColor(Qt::red);
    EXPECT_TRUE(ScanlineRasterizer::handles(item));
    // Each change is made to a fresh copy of an accepted item, so a refusal comes from that one
    // change and not from an earlier one.
    auto with = [&](auto change) {
        ca::render::RenderItem copy = item;
        change(copy);
        return ScanlineRasterizer::handles(copy);
    };
    // The 0.001 is a perspective term: the divisor becomes 1 + 0.001x, so the mapping is no longer
    // affine.
    EXPECT_FALSE(with([](auto& i) { i.transform = QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1); }));
    EXPECT_FALSE(with([](auto& i) { i.mode = QPainter::CompositionMode_Multiply; }));
    EXPECT_TRUE(with([](auto& i) { i.mode = QPainter::CompositionMode_Plus; }));
    EXPECT_FALSE(with([](auto& i) { i.antialias = false; }));
    // A clip alone is no reason to refuse an item; the next check shows that a perspective
    // transform on the clip is.
    EXPECT_TRUE(with([](auto& i) { i.clip = std::make_shared<ca::render::ClipChain>(); }));
    EXPECT_FALSE(with([](auto& i) {
        auto clip = std::make_shared<ca::render::ClipChain>();
        clip->transform = QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1);
        i.clip = clip;
    }));
    EXPECT_FALSE(with([](auto& i) { i.brush = QBrush(Qt::red, Qt::Dense4Pattern); }));
    EXPECT_FALSE(with([](auto& i) {
        QLinearGradient g(0, 0, 1, 1);
        // In this mode the gradient's coordinates are relative to the filled shape's bounds
        // instead of being in its coordinate system.
        g.setCoordinateMode(QGradient::ObjectBoundingMode);
        i.brush = g;
    }));
    EXPECT_FALSE(with([](auto& i) {
        QLinearGradient g(0, 0, 1, 1);
        g.setSpread(QGradient::ReflectSpread);
        i.brush = g;
    }));
    // The focal point (2, 2) is not the centre (5, 5). The concentric radial gradient checked next
    // is accepted, even with a brush transform of its own.
    EXPECT_FALSE(with([](auto& i) { i.brush = QRadialGradient(QPointF(5, 5), 5, QPointF(2, 2)); }));
    EXPECT_TRUE(with([](auto& i) { i.brush = radial(); }));
}

TEST(ScanlineRasterizer, BandsMatchOneBandWithGradients)
{
    ca::render::RenderList list;
    for (int i = 0; i < 12; ++i) {
        ca::render::RenderItem item;
        // Shape goes by i % 2 and brush by i % 3, so twelve items meet each of the six pairings
        // twice. They overlap and are translucent, so painting order matters within every band.
        item.path = std::make_shared<QPainterPath>(i % 2 ? ellipse(0, 0, 90, 60) : star(Qt::OddEvenFill));
        item.brush = i % 3 == 0 ? linear() : i % 3 == 1 ? radial() : QBrush(QColor::fromHsv(i * 29, 200, 230, 180));
        item.opacity = 0.5 + i * 0.04;
        // The rotation acts first, about the shape's own origin, and the translation then moves
        // the result.
        item.transform = QTransform().translate(i * 9, i * 5).rotate(i * 13);
        item.deviceBounds = QRect(0, 0, kWidth, kHeight);
        list.add(item);
    }
    QImage serial(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    QImage banded(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    ca::render::RasterOptions one;
    one.bands = 1;
    ca::render::RasterOptions many = one;
    // Nine does not divide 120, so the bands cannot all have the same height.
    many.bands = 9;
    ca::render::rasterize(list, serial, one);
    ca::render::rasterize(list, banded, many);
    EXPECT_LE(testing_support::compareImages(banded, serial).maxChannelDelta, 1);
}

} // namespace

namespace {

// Builds one link of a clip chain. Each link keeps its own path and transform and shares ownership
// of the enclosing clip through `parent`; a null parent makes it the outermost.
std::shared_ptr<const ca::render::ClipChain> pathClip(std::shared_ptr<const ca::render::ClipChain> parent,
                                                        const QPainterPath& path, QTransform t)
{
    auto c = std::make_shared<ca::render::ClipChain>();
    c->parent = std::move(parent);
    c->transform = t;
    c->path = path;
    // Rounded outwards and widened by a pixel, which leaves room for antialiased edges. For x from
    // 5.3 to 125.7 that gives columns 4 to 126.
    c->deviceBounds = t.mapRect(path.boundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (c->parent) {
        // A nested clip's bounds stay within its parent's, so the innermost link bounds the whole
        // chain. They are read through c->parent, as the argument has been moved from.
        c->deviceBounds &= c->parent->deviceBounds;
    }
    return c;
}

// The list painted over the background in `bands` bands.
QImage rasterized(const ca::render::RenderList& list, int bands)
{
    QImage image = background();
    ca::render::RasterOptions options;
    options.bands = bands;
    // QColor holds plain channels, so the premultiplied constant is converted back first;
    // otherwise alpha would be applied twice. fromRgba keeps the alpha, which the QColor
    // constructor taking a QRgb would drop.
    options.background = QColor::fromRgba(qUnpremultiply(kBackground));
    ca::render::rasterize(list, image, options);
    return image;
}

std::shared_ptr<const ca::render::ClipChain> rectClip(std::shared_ptr<const ca::render::ClipChain> parent, QRectF r,
                                                        QTransform t)
{
    return pathClip(std::move(parent), rect(r.x(), r.y(), r.width(), r.height()), t);
}

} // namespace

TEST(ScanlineRasterizer, ClipsCutAsQPainterDoes)
{
    struct ClipCase {
        const char* name;
        std::shared_ptr<const ca::render::ClipChain> clip;
        // The expected answer of ScanlineRasterizer::handles. Cases where it is false must still
        // match QPainter when drawn through rasterize.
        bool fast;
        int maxDelta = 3; // curved clips are flattened a little differently
    };
    const auto outer = rectClip(nullptr, QRectF(5.3, 2.6, 120.4, 90.2), {});
    const std::vector<ClipCase> clips = {
        {"fractional rectangle", outer, true},
        {"scaled rectangle in a rectangle", rectClip(outer, QRectF(10.25, 4.5, 30.3, 25.1), QTransform::fromScale(2.5, 1.5)), true},
        {"rectangle outside", rectClip(nullptr, QRectF(300, 10, 20, 20), {}), true},
        {"rotated rectangle", rectClip(outer, QRectF(20, 20, 60, 40), QTransform().rotate(12)), true},
        {"ellipse", pathClip(nullptr, ellipse(20.5, 10.25, 110, 90), {}), true, 16},
        {"star in a rectangle", pathClip(outer, star(Qt::OddEvenFill), QTransform().translate(3.5, 0)), true},
        {"rectangle in an ellipse", rectClip(pathClip(nullptr, ellipse(10, 5, 130, 100), {}), QRectF(30.4, 20.6, 70, 60), {}), true, 16},
        {"projected rectangle", rectClip(outer, QRectF(20, 20, 60, 40), QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1)), false},
    };
    for (const ClipCase& c : clips) {
        SCOPED_TRACE(c.name);
        ca::render::RenderItem item;
        item.path = std::make_shared<QPainterPath>(ellipse(-10.5, -5.25, 170, 120));
        item.brush = linear();
        item.opacity = 0.8;
        item.clip = c.clip;
        // For the rectangle outside the canvas this intersection is empty, and the expected image
        // is the bare background.
        item.deviceBounds = QRect(0, 0, kWidth, kHeight) & c.clip->deviceBounds;
        EXPECT_EQ(ScanlineRasterizer::handles(item), c.fast);
        QImage expected = background();
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            std::vector<const ca::render::ClipChain*> chain;
            // The chain links from the innermost clip outwards; inserting at the front turns that
            // round, so the outermost comes first.
            for (const auto* k = c.clip.get(); k; k = k->parent.get()) {
                chain.insert(chain.begin(), k);
            }
            for (size_t i = 0; i < chain.size(); ++i) {
                // QPainter maps a clip path by the transform current when it is set, so each
                // link's transform must come first. The first clip replaces and the rest
                // intersect, as nesting requires.
                p.setTransform(chain[i]->transform);
                p.setClipPath(chain[i]->path, i == 0 ? Qt::ReplaceClip : Qt::IntersectClip);
            }
            p.setOpacity(item.opacity);
            // Drops the last clip's transform before the fill, since the item has none. The clips
            // already set keep their place.
            p.resetTransform();
            p.fillPath(*item.path, item.brush);
        }
        ca::render::RenderList list;
        list.add(item);
        for (int bands : {1, 6}) {
            const auto d = testing_support::compareImages(rasterized(list, bands), expected);
            if (qEnvironmentVariableIsSet("KELVANE_RASTER_REPORT")) {
                std::printf("%-26s bands %d psnr %6.1f max %3d\n", c.name, bands, d.psnr, d.maxChannelDelta);
            }
            EXPECT_GE(d.psnr, 40.0) << bands;
            EXPECT_LE(d.maxChannelDelta, c.maxDelta) << bands;
        }
    }
}

TEST(ScanlineRasterizer, ItemsTakingTurnsUnderTwoClipsMatchQPainter)
{
    const auto round = pathClip(nullptr, ellipse(10.5, 8.25, 120, 90), {});
    const auto pointed = pathClip(nullptr, star(Qt::WindingFill), QTransform().rotate(4));
    // The order repeats a clip, switches, then returns to the first. Anything the rasteriser keeps
    // for the previous clip must be reused only while the clip is the same, and be right again on
    // the return.
    const std::shared_ptr<const ca::render::ClipChain> order[] = {round, round, pointed, round};
    ca::render::RenderList list;
    QImage expected = background();
    QPainter p(&expected);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 4; ++i) {
        ca::render::RenderItem item;
        item.path = std::make_shared<QPainterPath>(rect(i * 30.5, i * 20.25, 90, 60));
        item.brush = QColor::fromHsv(i * 70, 220, 240, 200);
        item.clip = order[i];
        item.deviceBounds = QRect(0, 0, kWidth, kHeight) & item.clip->deviceBounds;
        list.add(item);
        p.setTransform(item.clip->transform);
        // The default operation replaces the clip, so each item is cut by its own clip and not by
        // the ones before it.
        p.setClipPath(item.clip->path);
        p.resetTransform();
        p.fillPath(*item.path, item.brush);
    }
    // The painter is still in scope here, so it is ended explicitly before the image is compared.
    p.end();
    for (int bands : {1, 5}) {
        const auto d = testing_support::compareImages(rasterized(list, bands), expected);
        EXPECT_GE(d.psnr, 40.0) << bands;
        EXPECT_LE(d.maxChannelDelta, 16) << bands;
    }
}
