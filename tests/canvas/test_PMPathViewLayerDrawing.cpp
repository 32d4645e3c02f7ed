// A layer subtree drawn from the model with the drawing context: what each kind of layer
// puts on the page, and what it leaves out.
#include "CanvasTestSupport.h"

#include "platform/cg/Gradient.h"
#include "platform/cg/GraphicsContext.h"

#include <functional>

namespace {

using namespace canvastest;

using PMPathViewLayerDrawing = CanvasTest;

// The subtree drawn into a 100 x 100 bitmap, y up, with the given dirty rectangle.
QImage drawn(const PMPathView& canvas, const PMPathGroup& layer, cg::Rect dirty = {0, 0, 100, 100}, double f = 1) {
    // The bitmap starts out clear, so alpha 0 at a pixel means that nothing painted it.
    auto context = cg::GraphicsContext::bitmapContext(100, 100);
    canvas.drawPathGroupInContext(*context, dirty, layer, f);
    return context->makeImage();
}

// The colour at canvas point (x, y) of a y-up bitmap 100 points tall.
QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, 99 - y); }

std::shared_ptr<ZVPathGroup> filled(const char* name, cg::Rect frame, cg::Color fill) {
    auto layer = rectLayer(QString::fromLatin1(name), frame);
    layer->setFillColor(fill);
    // Without a border the probes see the fill alone; a case that wants a stroke sets the width
    // again afterwards.
    layer->setBorderWidth(0);
    return layer;
}

const cg::Color kRed = cg::Color::colorWithDeviceRed(1, 0, 0);
const cg::Color kBlue = cg::Color::colorWithDeviceRed(0, 0, 1);

TEST_F(PMPathViewLayerDrawing, EachKindOfLayer) {
    struct Probe {
        int x, y;
        std::function<bool(const QColor&)> holds;
        const char* what;
    };
    struct Case {
        const char* name;
        std::function<std::shared_ptr<PMPathGroup>()> make;
        std::vector<Probe> probes;
        cg::Rect dirty = {0, 0, 100, 100};
    };
    // Full red is 255, and the margin of 15 leaves room for rounding and colour conversion,
    // whereas an unpainted pixel has to be exactly clear.
    auto isRed = [](const QColor& c) { return c.red() > 240 && c.green() < 15 && c.alpha() > 240; };
    auto isClear = [](const QColor& c) { return c.alpha() == 0; };
    const std::vector<Case> cases{
        {"a solid fill",
         [] { return filled("r", {10, 10, 30, 20}, kRed); },
         {{20, 20, isRed, "inside"}, {50, 20, isClear, "outside"}}},
        {"a border of its width",
         [] {
             // Alpha 0 leaves the stroke as the sole paint. A width of 6 straddles the edge at x
             // 20 and covers 17 to 23, so the pixel at 22 is blue and the one at 26 is clear.
             auto l = filled("b", {20, 20, 40, 40}, cg::Color::colorWithDeviceRed(1, 1, 1, 0));
             l->setBorderColor(kBlue);
             l->setBorderWidth(6);
             return l;
         },
         {{20, 40, [](const QColor& c) { return c.blue() > 240 && c.alpha() > 240; }, "on the edge"},
          {22, 40, [](const QColor& c) { return c.blue() > 240; }, "within half the width inside"},
          {26, 40, isClear, "beyond it"}}},
        {"a hidden layer",
         [] {
             // The rectangle and the probe are those of the solid fill, so the hidden flag alone
             // accounts for the clear pixel.
             auto l = filled("h", {10, 10, 30, 20}, kRed);
             l->setHidden(true);
             return l;
         },
         {{20, 20, isClear, "nothing"}}},
        {"a group and its children",
         [] {
             // This blue covers the page and would show at (50, 50), between the children at 10 to
             // 30 and 60 to 80, if a group painted itself.
             auto g = filled("g", {0, 0, 100, 100}, kBlue);
             g->setShapeType(PMShapeTypeGroup);
             g->addChild(filled("c1", {10, 10, 20, 20}, kRed));
             auto hidden = filled("c2", {60, 60, 20, 20}, kRed);
             hidden->setHidden(true);
             g->addChild(hidden);
             return g;
         },
         {{20, 20, isRed, "a child"}, {70, 70, isClear, "its hidden sibling"}, {50, 50, isClear, "no fill of its own"}}},
        {"a translucent group composited once",
         [] {
             auto g = filled("g", {0, 0, 100, 100}, kBlue);
             g->setShapeType(PMShapeTypeGroup);
             // The children cover 10 to 40 and 20 to 50, so they overlap at (25, 25). Drawn as one
             // picture and then faded, the group has alpha 0.5 * 255, about 128, there too; fading
             // each child by itself would give 1 - 0.5 * 0.5 = 0.75, about 191.
             g->setFillColorOpacity(0.5);
             g->addChild(filled("c1", {10, 10, 30, 30}, kRed));
             g->addChild(filled("c2", {20, 20, 30, 30}, kRed));
             return g;
         },
         {{15, 15, [](const QColor& c) { return std::abs(c.alpha() - 128) <= 2; }, "half opaque"},
          {25, 25, [](const QColor& c) { return std::abs(c.alpha() - 128) <= 2; }, "overlap not darker"}}},
        {"a frame layer: dashed blue outline, no fill",
         [] {
             auto l = filled("f", {10, 10, 60, 60}, kRed);
             // The type outweighs the red fill set above. The edge probe accepts a clear pixel as
             // well, since a gap between dashes may fall on it.
             l->setShapeType(PMShapeTypeFrame);
             return l;
         },
         {{40, 40, isClear, "inside"},
          {11, 40, [](const QColor& c) { return c.alpha() == 0 || c.blue() > c.red(); }, "edge"}}},
        {"a linear gradient fill",
         [] {
             auto l = filled("grad", {0, 0, 100, 100}, kRed);
             l->setGradient(std::make_shared<cg::Gradient>(kRed, kBlue));
             // Fill colour type 1 puts the gradient in place of the plain red. With no direction
             // set it runs down the page, so (50, 95), near the top, is closer to the first
             // colour.
             l->setFillColorType(1);
             return l;
         },
         {{50, 95, [](const QColor& c) { return c.red() > c.blue(); }, "near the start"},
          {50, 5, [](const QColor& c) { return c.blue() > c.red(); }, "near the end"}}},
        {"text outside the dirty rectangle",
         [] {
             // The frame spans y 10 to 40 and the dirty rectangle y 60 to 90, so the two do not
             // meet.
             auto l = filled("t", {10, 10, 80, 30}, kRed);
             l->setShapeType(PMShapeTypeText);
             l->setText(QStringLiteral("MMMM"));
             return l;
         },
         {{20, 25, isClear, "not drawn"}},
         {60, 60, 30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<PMPathGroup> layer = c.make();
        const QImage image = drawn(*canvas, *layer, c.dirty);
        for (const Probe& p : c.probes)
            EXPECT_TRUE(p.holds(at(image, p.x, p.y))) << p.what << " (" << p.x << ", " << p.y << ") "
                                                      << at(image, p.x, p.y).name(QColor::HexArgb).toStdString();
    }
}

TEST_F(PMPathViewLayerDrawing, TextIsDrawnWhereItsBoundsMeetTheDirtyRectangle) {
    // The frame spans y 40 to 80: the full page meets it, the strip from 0 to 20 used below does
    // not.
    auto text = filled("t", {5, 40, 90, 40}, kRed);
    text->setShapeType(PMShapeTypeText);
    text->setText(QStringLiteral("MMMM"));
    text->setFontSize(30);
    // Counts the pixels more than half opaque, which leaves out faint antialiased fringes.
    auto inked = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qAlpha(image.pixel(x, y)) > 128;
        return n;
    };
    EXPECT_GT(inked(drawn(*canvas, *text, {0, 0, 100, 100})), 100);
    EXPECT_EQ(inked(drawn(*canvas, *text, {0, 0, 100, 20})), 0);
    // With a border the glyphs are outlined in the border colour as well.
    text->setBorderWidth(2);
    text->setBorderColor(kBlue);
    const QImage bordered = drawn(*canvas, *text);
    // One clearly blue pixel anywhere is enough, because the fill is red and blue can come from
    // the outline alone.
    bool blue = false;
    for (int y = 0; y < 100 && !blue; ++y)
        for (int x = 0; x < 100 && !blue; ++x)
            blue = bordered.pixelColor(x, y).blue() > 200 && bordered.pixelColor(x, y).red() < 60;
    EXPECT_TRUE(blue);
}

TEST_F(PMPathViewLayerDrawing, ShadowsAndTheScaleFactor) {
    auto layer = filled("s", {30, 30, 30, 30}, kRed);
    layer->setOuterShadowEnabled(true);
    // With y up, the box at 30 to 60 casts its shadow on x 40 to 70 and y 20 to 50. The point (65,
    // 25) lies in the shadow but outside the box.
    layer->outerShadow()->setShadowOffset({10, -10});
    // Without blur the shadow has a hard edge, so a pixel beyond it can be required to be exactly
    // clear.
    layer->outerShadow()->setShadowBlurRadius(0);
    layer->outerShadow()->setShadowColor(cg::Color::colorWithDeviceRed(0, 0, 0, 1));
    const QImage one = drawn(*canvas, *layer);
    EXPECT_GT(at(one, 65, 25).alpha(), 200) << "the shadow falls 10 right and 10 down";
    EXPECT_EQ(at(one, 75, 15).alpha(), 0);
    // The offset becomes (20, -20) and the shadow covers x 50 to 80 and y 10 to 40, which takes in
    // (75, 15).
    const QImage two = drawn(*canvas, *layer, {0, 0, 100, 100}, 2);
    EXPECT_GT(at(two, 75, 15).alpha(), 200) << "twice as far at factor 2";

    // An inner shadow darkens the inside along its offset edge and nothing outside.
    auto inner = filled("i", {30, 30, 40, 40}, cg::Color::colorWithDeviceRed(1, 1, 1));
    inner->setInnerShadowEnabled(true);
    // The lit opening moves from x 30 to 70 over to 36 to 76, which leaves a dark strip 6 wide
    // along the left edge.
    inner->innerShadow()->setShadowOffset({6, -6});
    inner->innerShadow()->setShadowBlurRadius(0);
    inner->innerShadow()->setShadowColor(cg::Color::colorWithDeviceRed(0, 0, 0, 1));
    const QImage shaded = drawn(*canvas, *inner);
    EXPECT_LT(at(shaded, 32, 50).red(), 60) << "the left edge, inside";
    EXPECT_GT(at(shaded, 60, 50).red(), 240) << "away from it";
    EXPECT_EQ(at(shaded, 25, 50).alpha(), 0) << "outside";
}

// A radial fill drawn from the model is the picture the live layer shows: the ellipse about
// the start point reaching the end point's distances from it, the first colour flat within
// the start radius. Compared pixel by pixel inside the shape.
TEST_F(PMPathViewLayerDrawing, RadialFillIsTheLiveLayersPicture) {
    struct Case {
        const char* what;
        cg::Point start, end;
        double startRadius, endRadius;
    } cases[] = {
        {"end at the corner", {0.5, 0.5}, {1, 1}, 1e-6, 1},
        {"off the middle, a flat centre", {0.3, 0.6}, {0.8, 0.9}, 0.3, 0.8},
        {"end straight across", {0.5, 0.5}, {0.9, 0.5}, 1e-6, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The frame is not square, so equal relative distances give unequal radii: from (0.5, 0.5)
        // to (1, 1) it is 40 across and 25 up.
        auto layer = filled("g", {10, 20, 80, 50}, kRed);
        layer->setGradient(std::make_shared<cg::Gradient>(cg::Color::colorWithSRGBRed(1, 1, 1, 1),
                                                          cg::Color::colorWithSRGBRed(0, 0, 0, 1)));
        layer->setFillColorType(1);
        layer->setGradientType(1);
        layer->setInitialGradientRelativeLocation(c.start);
        layer->setEndGradientRelativeLocation(c.end);
        layer->setEndRadialGradientRelativeRadius(c.endRadius);
        layer->setInitialRadialGradientRelativeRadius(c.startRadius);
        canvas->_setPathContainers({layer});
        endEvent();
        ca::Renderer renderer;
        const QImage live = renderer.render(*canvas->backingLayer(), 0, 1, {int(canvas->width()), int(canvas->height())});
        const QImage model = drawn(*canvas, *layer);
        // The live image is as tall as the canvas, not 100, so the flip to y up uses the canvas
        // height.
        auto liveAt = [&](int x, int y) { return QColor(live.pixel(x, int(canvas->height()) - 1 - y)); };
        // Asks for a fully opaque 5 by 5 block about the pixel, which keeps antialiased edges out
        // of the comparison. The loops below stay within 2 to 97 so that the block never leaves
        // the bitmap.
        auto inside = [&](int x, int y) {
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy)
                    if (at(model, x + dx, y + dy).alpha() < 255)
                        return false;
            return true;
        };
        int worst = 0, compared = 0;
        for (int y = 2; y < 98; ++y)
            for (int x = 2; x < 98; ++x)
                if (inside(x, y)) {
                    // Both gradient colours are grey, so the red channel stands for the other two.
                    worst = std::max(worst, std::abs(at(model, x, y).red() - liveAt(x, y).red()));
                    ++compared;
                }
        // If no pixel qualified, worst would stay 0 and the check below would pass on nothing. The
        // 80 by 50 frame less a margin of 2 holds 76 * 46 = 3496 pixels.
        EXPECT_GT(compared, 2000);
        EXPECT_LE(worst, 12);
    }
}

} // namespace
