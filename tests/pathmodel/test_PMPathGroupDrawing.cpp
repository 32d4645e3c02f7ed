// What vertex editing draws over a layer (knobs, handle bars, selection marks and dots) and
// the layer's icon.
#include "PathModelFakes.h"

#include "foundation/BezierPathPartcode.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/cg/Gradient.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/cg/Image.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

struct Knob {
    cg::Point p;
    std::int32_t type;
    friend bool operator==(const Knob&, const Knob&) = default;
};
struct Bar {
    cg::Point from, to;
    friend bool operator==(const Bar&, const Bar&) = default;
};

struct RecordingKnobs : PMKnobsInterface {
    std::vector<Knob> knobs;
    std::vector<Bar> bars;
    std::vector<double> scales;
    cg::Size controlKnobSize() const override { return {7, 7}; }
    void drawKnobAtPoint(cg::Point p, std::int32_t type, const ns::Dictionary& info) override {
        knobs.push_back({p, type});
        scales.push_back(info.at(QStringLiteral("scale")).toDouble());
    }
    void drawControlBarFromPoint(cg::Point from, cg::Point to) override { bars.push_back({from, to}); }
    std::vector<cg::Point> knobsOfType(std::int32_t type) const {
        std::vector<cg::Point> out;
        for (const Knob& k : knobs)
            if (k.type == type && std::find(out.begin(), out.end(), k.p) == out.end())
                out.push_back(k.p);
        return out;
    }
};

using KnobPoints = std::vector<cg::Point>;

// A move and three curves: (0,0) → (30,0) → (60,0) → (90,0), handles above and below.
cg::BezierPath wave() {
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({30, 0}, {10, 10}, {20, 10});
    p.curveToPoint({60, 0}, {40, -10}, {50, -10});
    p.curveToPoint({90, 0}, {70, 10}, {80, 10});
    return p;
}

class PMPathGroupDrawing : public PathModelTest {};

TEST_F(PMPathGroupDrawing, TheSelectedPointShowsItsOwnHandles) {
    const cg::BezierPath path = wave();
    struct Case {
        const char* name;
        PMPartcode selected;
        std::vector<Bar> bars;
        KnobPoints handles;
    };
    const Case cases[] = {
        {"nothing selected", 0, {}, {}},
        // The end point of the second curve: that curve's second handle and the next curve's
        // first handle.
        {"end of the second curve", ZVPartcodeForElementPoint(2, 2),
         {{{50, -10}, {60, 0}}, {{70, 10}, {60, 0}}}, {{50, -10}, {70, 10}}},
        // A curve's first handle belongs to the point before the curve.
        {"first handle of the second curve", ZVPartcodeForElementPoint(2, 0),
         {{{20, 10}, {30, 0}}, {{40, -10}, {30, 0}}}, {{20, 10}, {40, -10}}},
        // A move point followed by a curve owns that curve's first handle.
        {"the starting move", ZVPartcodeForElementPoint(0, 0), {{{10, 10}, {0, 0}}}, {{10, 10}}},
    };
    for (const Case& c : cases) {
        auto g = PMPathGroup::pathWithBezierPath(path, {});
        g->setSelectedPartCodes(c.selected ? ns::IndexSet(std::size_t(c.selected)) : ns::IndexSet());
        RecordingKnobs k;
        g->drawControlPointsOfPath(path, k);
        EXPECT_EQ(k.bars, c.bars) << c.name;
        KnobPoints handles = k.knobsOfType(PMKnobsInterface::kKnobOffPath);
        KnobPoints expected = c.handles;
        auto order = [](cg::Point a, cg::Point b) { return std::pair(a.x, a.y) < std::pair(b.x, b.y); };
        std::sort(handles.begin(), handles.end(), order);
        std::sort(expected.begin(), expected.end(), order);
        EXPECT_EQ(handles, expected) << c.name;
        // Every on-path point gets its knob.
        EXPECT_EQ(k.knobsOfType(PMKnobsInterface::kKnobOnPath), (KnobPoints{{0, 0}, {30, 0}, {60, 0}, {90, 0}})) << c.name;
    }
}

TEST_F(PMPathGroupDrawing, ALockedLayerShowsOnlyLockedOnPathKnobs) {
    const cg::BezierPath path = wave();
    auto g = PMPathGroup::pathWithBezierPath(path, {});
    g->setLocked(true);
    g->setSelectedPartCodes(ns::IndexSet(std::size_t(ZVPartcodeForElementPoint(2, 2))));
    RecordingKnobs k;
    g->drawControlPointsOfPath(path, k);
    EXPECT_TRUE(k.bars.empty());
    for (const Knob& knob : k.knobs)
        EXPECT_EQ(knob.type, PMKnobsInterface::kKnobOnPath | PMKnobsInterface::kKnobLockedFlag);
    EXPECT_EQ(k.knobsOfType(65538), (KnobPoints{{0, 0}, {30, 0}, {60, 0}, {90, 0}}));
}

TEST_F(PMPathGroupDrawing, TheJoinOfAClosedOutlineShowsBothOfItsHandles) {
    // An outline whose last curve ends on its start: selecting the start shows the first
    // curve's first handle and the last curve's second handle.
    cg::BezierPath path;
    path.moveToPoint({0, 0});
    path.curveToPoint({40, 0}, {10, 10}, {30, 10});
    path.curveToPoint({0, 0}, {30, -10}, {10, -10});
    auto g = PMPathGroup::pathWithBezierPath(path, {});
    g->setSelectedPartCodes(ns::IndexSet(std::size_t(ZVPartcodeForElementPoint(0, 0))));
    RecordingKnobs k;
    g->drawControlPointsOfPath(path, k);
    KnobPoints handles = k.knobsOfType(PMKnobsInterface::kKnobOffPath);
    EXPECT_NE(std::find(handles.begin(), handles.end(), cg::Point{10, 10}), handles.end());
    EXPECT_NE(std::find(handles.begin(), handles.end(), cg::Point{10, -10}), handles.end());
    EXPECT_NE(std::find(k.bars.begin(), k.bars.end(), Bar{{10, -10}, {0, 0}}), k.bars.end());
}

// The widest run of non-transparent pixels of a row or column through the image's centre.
int paintedExtent(const QImage& image, bool horizontal) {
    int first = -1, last = -1;
    const int n = horizontal ? image.width() : image.height();
    for (int i = 0; i < n; ++i) {
        const QRgb px = horizontal ? image.pixel(i, image.height() / 2) : image.pixel(image.width() / 2, i);
        if (qAlpha(px) > 127) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

TEST_F(PMPathGroupDrawing, DotsAndMarksKeepTheirScreenSizeAtEveryZoom) {
    EXPECT_EQ(PMPathGroup::controlPointRectForPoint({10, 20}), (cg::Rect{6.5, 16.5, 7, 7}));
    canvas->zoom = 2;
    // One point at (5, 5) in model units, drawn 20 pixels to the unit.
    auto g = attach(PMPathGroup::pathWithBezierPath(polyline({{5, 5}}), {}));
    const auto draw = [&](auto&& paint) {
        auto context = cg::GraphicsContext::bitmapContext(200, 200);
        context->scaleCTM(20, 20);
        cg::CurrentContextScope scope(context.get());
        paint(*context);
        return context->makeImage();
    };
    // Marks: 8 screen points at zoom 2 are 4 model units (80 pixels).
    g->setSelectedPartCodes(ns::IndexSet(std::size_t(ZVPartcodeForElementPoint(0, 0))));
    RecordingKnobs k;
    const QImage marks = draw([&](cg::GraphicsContext&) { g->drawControlPointsOfPath(polyline({{5, 5}, {5, 5}}), k); });
    EXPECT_NEAR(paintedExtent(marks, true), 80, 2);
    EXPECT_NEAR(paintedExtent(marks, false), 80, 2);
    ASSERT_FALSE(k.scales.empty());
    EXPECT_EQ(k.scales.front(), 2);
    // Dots: 7 screen points at zoom 2 are 3.5 model units (70 pixels), plus the stroke.
    const QImage dots = draw([&](cg::GraphicsContext& c) { g->drawPathControlPointInContext(c); });
    EXPECT_NEAR(paintedExtent(dots, true), 70 + 1.5 * 20, 4);
}

TEST_F(PMPathGroupDrawing, ThePathUnderTheKnobsIsOutlinedHalfAScreenPointWide) {
    // A 3-unit-wide line at zoom 4 on a dense device (10 pixels a screen point, 40 a unit):
    // the outline under the knobs is half a screen point (5 pixels) whatever the path's width,
    // and grey.
    canvas->zoom = 4;
    cg::BezierPath line = polyline({{0, 2.5}, {5, 2.5}});
    line.setLineWidth(3);
    auto g = attach(PMPathGroup::pathWithBezierPath(line, {}));
    auto context = cg::GraphicsContext::bitmapContext(200, 200);
    context->scaleCTM(40, 40);
    {
        cg::CurrentContextScope scope(context.get());
        RecordingKnobs k; // records the knobs instead of drawing them: only the outline shows
        g->drawControlPointsOfPath(line, k);
    }
    const QImage image = context->makeImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_NEAR(paintedExtent(image, false), 5, 1);
    const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_EQ(middle.red(), middle.blue());
    EXPECT_NEAR(middle.red(), 128, 3);
}

// ---- Icons ----

TEST_F(PMPathGroupDrawing, ATallLayerFillsTheIconHeightCentred) {
    auto g = attach(PMPathGroup::pathRectWithFrame({0, 0, 50, 100}, {}));
    g->setFillColor(cg::Color::colorWithSRGBRed(1, 0, 0));
    std::shared_ptr<cg::Image> icon = g->generateIconImage();
    ASSERT_TRUE(icon);
    const QImage image = icon->cgImage().convertToFormat(QImage::Format_ARGB32);
    const double perPoint = image.height() / 24.0;
    // Red fills the icon's height, and half its width in the middle.
    EXPECT_NEAR(paintedExtent(image, false), 23.5 * perPoint, 2 * perPoint);
    EXPECT_NEAR(paintedExtent(image, true), 11.75 * perPoint, 2 * perPoint);
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
    EXPECT_EQ(qAlpha(image.pixel(int(2 * perPoint), image.height() / 2)), 0);
}

TEST_F(PMPathGroupDrawing, ClearAndGradientFillsInTheIcon) {
    // A clear fill draws only the outline: the centre stays empty.
    auto clear = attach(PMPathGroup::pathRectWithFrame({0, 0, 40, 40}, {}));
    clear->setFillColor(cg::Color::clearColor());
    const QImage outline = clear->generateIconImage()->cgImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(outline.pixel(outline.width() / 2, outline.height() / 2)), 0);

    // A gradient fill is clipped to the path: inside coloured, outside the path empty.
    cg::BezierPath diamond = polyline({{20, 0}, {40, 20}, {20, 40}, {0, 20}}, true);
    auto gradient = attach(PMPathGroup::pathWithBezierPath(diamond, {}));
    gradient->setFillColorType(1);
    gradient->setInitialGradientRelativeLocation({0, 0.5});
    gradient->setEndGradientRelativeLocation({1, 0.5});
    const QImage filled = gradient->generateIconImage()->cgImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_GT(qAlpha(filled.pixel(filled.width() / 2, filled.height() / 2)), 200);
    EXPECT_EQ(qAlpha(filled.pixel(filled.width() / 8, filled.height() / 8)), 0);
}

// The icon draws a radial fill as the live layer does, the ellipse about the start point
// reaching the end point's distances from it, the first colour flat within the start radius:
// every pixel inside the fitted shape has the grey of its place on that ramp.
TEST_F(PMPathGroupDrawing, TheIconDrawsARadialFillAsItsEllipse) {
    struct Case {
        const char* what;
        cg::Point start, end;  // relative, y up
        double startRadius;
        double cx, cy, rx, ry;  // the ellipse expected, in icon points
    } cases[] = {
        // 160 x 60 fitted to 23.5 x 8.8125 about the icon's middle.
        {"end at the corner", {0.5, 0.5}, {1, 1}, 0, 12, 12, 11.75, 4.40625},
        {"a flat centre", {0.5, 0.5}, {1, 1}, 0.5, 12, 12, 11.75, 4.40625},
        // The end point a quarter across from a start a quarter in: the circle through it.
        {"circle off the middle", {0.25, 0.5}, {0.5, 0.5}, 0, 6.125, 12, 5.875, 5.875},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = attach(PMPathGroup::pathRectWithFrame({20, 20, 160, 60}, {}));
        g->setGradient(std::make_shared<cg::Gradient>(cg::Color::colorWithSRGBRed(1, 1, 1, 1),
                                                      cg::Color::colorWithSRGBRed(0, 0, 0, 1)));
        g->setFillColorType(1);
        g->setGradientType(1);
        g->setInitialGradientRelativeLocation(c.start);
        g->setEndGradientRelativeLocation(c.end);
        g->setEndRadialGradientRelativeRadius(1);
        g->setInitialRadialGradientRelativeRadius(c.startRadius);
        std::shared_ptr<cg::Image> icon = g->generateIconImage();
        ASSERT_TRUE(icon);
        const QImage image = icon->cgImage().convertToFormat(QImage::Format_ARGB32);
        const double perPoint = image.height() / 24.0;
        int worst = 0, compared = 0;
        for (int j = 0; j < image.height(); ++j)
            for (int i = 0; i < image.width(); ++i) {
                const double x = (i + 0.5) / perPoint, y = (j + 0.5) / perPoint;
                // Inside the fitted shape, clear of its outline.
                if (x < 1.5 || x > 22.5 || std::fabs(y - 12) > 8.8125 / 2 - 1.5)
                    continue;
                const double out = std::hypot((x - c.cx) / c.rx, (y - c.cy) / c.ry);
                const double along = std::clamp((out - c.startRadius) / (1 - c.startRadius), 0.0, 1.0);
                worst = std::max(worst, std::abs(image.pixelColor(i, j).red() - int(std::lround(255 * (1 - along)))));
                ++compared;
            }
        EXPECT_GT(compared, 50);
        EXPECT_LE(worst, 24);
    }
}

} // namespace
