// Documents the renderer's fuzz target found to crash it, trip a sanitizer or take seconds a
// frame, each reduced to the feature at fault.
#include "support/GoldenImage.h"
#include "platform/ca/Filter.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/ca/render/BlurFilter.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/AttributedString.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/TextAttributes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

cg::Color opaque(double r, double g, double b) { return {r, g, b, 1}; }

std::shared_ptr<ca::Layer> root64x48()
{
    auto root = ca::Layer::layer();
    root->setBounds({{0, 0}, {64, 48}});
    root->setPosition({32, 24});
    return root;
}

std::shared_ptr<ca::ShapeLayer> rectangleShape(const cg::Rect& frame, cg::Color fill)
{
    auto shape = ca::ShapeLayer::layer();
    shape->setBounds({{0, 0}, frame.size});
    shape->setPosition({frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2});
    auto path = std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect({{0, 0}, frame.size}));
    shape->setPath(path);
    shape->setFillColor(fill);
    return shape;
}

ns::Value blurFilter(const QString& type, const QString& input, double value)
{
    auto filter = ca::Filter::filterWithType(type);
    filter->setValueForKey(value, input);
    return filter;
}

int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)); }

QImage transparentImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

// Angles whose difference overflows made the arc's curve count a cast of NaN.
TEST(RenderFuzzRegressions, ArcWhoseAnglesOverflowTheirDifferenceAddsNothing)
{
    const double huge = std::numeric_limits<double>::max();
    for (const bool clockwise : {false, true}) {
        cg::BezierPath path;
        path.appendBezierPathWithArcWithCenter({10, 10}, 5, -huge, huge, clockwise);
        EXPECT_EQ(path.elementCount(), 0) << "clockwise " << clockwise;
    }
    // Points at or near infinity: the tangent arc has no turn to draw, only the line.
    for (const cg::Point far : {cg::Point{huge, 0}, cg::Point{std::numeric_limits<double>::infinity(), 1},
                                cg::Point{std::nan(""), 2}}) {
        cg::BezierPath path;
        path.moveToPoint({0, 0});
        path.appendBezierPathWithArcFromPoint({10, 0}, far, 3);
        EXPECT_EQ(path.elementCount(), 2);
        path.moveToPoint(far);
        path.appendBezierPathWithArcFromPoint({10, 0}, {10, 10}, 3);
        EXPECT_EQ(path.elementCount(), 4);
    }
    // Far apart but representable angles still draw their (reduced) sweep.
    cg::BezierPath finite;
    finite.appendBezierPathWithArcWithCenter({10, 10}, 5, 0, 1e6);
    EXPECT_GT(finite.elementCount(), 1);

    auto root = root64x48();
    auto shape = ca::ShapeLayer::layer();
    shape->setBounds({{0, 0}, {64, 48}});
    shape->setPosition({32, 24});
    auto path = std::make_shared<cg::BezierPath>();
    path->moveToPoint({5, 5});
    path->appendBezierPathWithArcWithCenter({30, 20}, 10, huge, -huge);
    path->lineToPoint({50, 40});
    shape->setPath(path);
    shape->setStrokeColor(opaque(1, 0, 0));
    root->addSublayer(shape);
    ca::Renderer renderer;
    EXPECT_FALSE(renderer.render(*root, 0, 1, QSize(64, 48)).isNull());
}

// Underline and strikethrough styles are bit masks read from numbers; numbers beyond 64 bits
// were cast regardless.
TEST(RenderFuzzRegressions, DecorationStylesBeyondTheirBitsDrawNoDecoration)
{
    auto render = [](const cg::TextAttributes& extra) {
        auto root = root64x48();
        auto text = ca::TextLayer::layer();
        text->setBounds({{0, 0}, {64, 48}});
        text->setPosition({32, 24});
        cg::TextAttributes attributes = extra;
        attributes[cg::attr::kForegroundColor] = opaque(0, 0, 0);
        text->setString(std::make_shared<cg::AttributedString>(QStringLiteral("Wa Wa"), attributes));
        text->setFontSize(20);
        root->addSublayer(text);
        ca::Renderer renderer(ca::RenderOptions{Qt::white});
        return renderer.render(*root, 0, 1, QSize(64, 48));
    };
    const QImage plain = render({});
    for (const double style : {6.8e38, -1e300, 1e19, double(std::numeric_limits<float>::infinity())}) {
        const cg::TextAttributes odd{{cg::attr::kUnderlineStyle, style}, {cg::attr::kStrikethroughStyle, style}};
        EXPECT_EQ(testing_support::compareImages(render(odd), plain).maxChannelDelta, 0) << style;
    }
    // An ordinary style still draws its line.
    const QImage underlined = render({{cg::attr::kUnderlineStyle, double(cg::kUnderlineStyleSingle)}});
    EXPECT_GT(testing_support::compareImages(underlined, plain).maxChannelDelta, 0);
}

// A blur of the largest spread on a small frame took seconds: its samples covered the whole
// margin around the frame. Wide blurs now run on a scaled-down copy and filter only what the
// frame shows; the picture still spreads as far as it did.
TEST(RenderFuzzRegressions, HugeBlurRadiiOnASmallFrameSpreadTheLayerFaintly)
{
    for (const char* type : {"motionBlur", "gaussianBlur", "zoomBlur"}) {
        auto root = root64x48();
        auto shape = rectangleShape({{0, 0}, {64, 48}}, opaque(0, 0, 1));
        const QString input = QLatin1String(type) == QLatin1String("zoomBlur") ? QStringLiteral("inputAmount")
                                                                                 : QStringLiteral("inputRadius");
        shape->setFilters({blurFilter(QLatin1String(type), input, 6.8e38)});
        // Behind it, a backdrop of the same reach over the whole frame.
        auto backdrop = rectangleShape({{0, 0}, {64, 48}}, {0, 0, 0, 0});
        backdrop->setBackgroundFilters({blurFilter(QStringLiteral("gaussianBlur"), QStringLiteral("inputRadius"), 1e300)});
        root->addSublayer(backdrop);
        root->addSublayer(shape);
        ca::Renderer renderer;
        const QImage frame = renderer.render(*root, 0, 2, QSize(128, 96));
        // Spread thin over hundreds of pixels: faint, not gone (a zoom keeps its centre sharp).
        if (QLatin1String(type) != QLatin1String("zoomBlur")) {
            EXPECT_LT(alphaAt(frame, 64, 48), 128) << type;
        }
        int total = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                total += alphaAt(frame, x, y);
            }
        }
        EXPECT_GT(total, 0) << type;
    }
}

// Only what the frame shows of a blurred group (and of its offset shadow) is filtered now: the
// frame must show what a larger frame shows of the same scene.
TEST(RenderFuzzRegressions, GroupBlursFilterWhatTheFrameShowsAsALargerFrameDoes)
{
    auto build = [](cg::Point shift) {
        auto root = ca::Layer::layer();
        root->setBounds({{0, 0}, {64, 48}});
        root->setPosition({32 + shift.x, 24 + shift.y});
        // Mostly beyond the frame's right edge: the blur and the shadow bring it in.
        auto shape = rectangleShape({{50, 10}, {40, 24}}, opaque(1, 0.5, 0));
        shape->setFilters({blurFilter(QStringLiteral("motionBlur"), QStringLiteral("inputRadius"), 24),
                           blurFilter(QStringLiteral("gaussianBlur"), QStringLiteral("inputRadius"), 6)});
        shape->setShadowOpacity(1);
        shape->setShadowRadius(3);
        shape->setShadowOffset({-20, 6});
        root->addSublayer(shape);
        return root;
    };
    ca::RenderOptions options;
    options.flipped = true; // device pixels follow root points, so a shifted root shifts the picture
    ca::Renderer renderer(options);
    const QImage small = renderer.render(*build({0, 0}), 0, 1, QSize(64, 48));
    const QImage large = renderer.render(*build({70, 50}), 0, 1, QSize(220, 160));
    const auto d = testing_support::compareImages(small, large.copy(70, 50, 64, 48));
    EXPECT_LE(d.maxChannelDelta, 2);
    EXPECT_GT(alphaAt(small, 63, 20), 0);
}

// The scaled-down path of a wide Gaussian keeps what the blur means: the colour spreads
// symmetrically, smoothly and without loss.
TEST(RenderFuzzRegressions, WideGaussianKeepsItsAmountAndShape)
{
    QImage image = transparentImage(600, 600);
    for (int y = 280; y < 320; ++y) {
        for (int x = 280; x < 320; ++x) {
            image.setPixel(x, y, qRgba(255, 255, 255, 255));
        }
    }
    auto totalAlpha = [](const QImage& i) {
        long sum = 0;
        for (int y = 0; y < i.height(); ++y) {
            for (int x = 0; x < i.width(); ++x) {
                sum += qAlpha(i.pixel(x, y));
            }
        }
        return sum;
    };
    const long before = totalAlpha(image);
    ca::render::gaussianBlur(image, 160); // a deviation of 80 pixels
    EXPECT_NEAR(double(totalAlpha(image)), double(before), before * 0.1);
    EXPECT_LT(alphaAt(image, 300, 300), 80);
    EXPECT_NEAR(alphaAt(image, 200, 300), alphaAt(image, 399, 300), 2); // symmetric about the block
    EXPECT_NEAR(alphaAt(image, 300, 200), alphaAt(image, 300, 399), 2);
    for (int x = 300; x < 560; x += 10) {
        EXPECT_GE(alphaAt(image, x, 300) + 1, alphaAt(image, x + 10, 300)) << x; // falls off outwards
    }
    EXPECT_GT(alphaAt(image, 200, 300), 0);
}

// A wide sampled blur still leaves the pixels outside `only` as they were.
TEST(RenderFuzzRegressions, WideSampledBlursKeepPixelsOutsideTheirRegion)
{
    for (const bool zoom : {false, true}) {
        QImage image = transparentImage(300, 200);
        image.fill(qRgba(0, 0, 200, 200));
        for (int y = 90; y < 110; ++y) {
            for (int x = 0; x < 300; ++x) {
                image.setPixel(x, y, qRgba(255, 0, 0, 255));
            }
        }
        const QImage before = image;
        const QRect only(100, 60, 80, 80);
        if (zoom) {
            ca::render::zoomBlur(image, QPointF(150, 100), 400, only);
        } else {
            ca::render::motionBlur(image, 400, M_PI / 2, only);
        }
        int changedInside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (!only.contains(x, y)) {
                    ASSERT_EQ(image.pixel(x, y), before.pixel(x, y)) << x << "," << y;
                } else if (image.pixel(x, y) != before.pixel(x, y)) {
                    ++changedInside;
                }
            }
        }
        EXPECT_GT(changedInside, only.width() * only.height() / 4) << "zoom " << zoom;
    }
}

// Each blur step filters the whole group again: a document listing hundreds of small blurs
// took seconds a frame. Steps beyond the budget are left out, and the frame says so.
TEST(RenderFuzzRegressions, BlurStepsBeyondTheBudgetAreLeftOut)
{
    for (const bool background : {false, true}) {
        auto render = [&](int count, ca::RenderStats& stats) {
            auto root = root64x48();
            root->addSublayer(rectangleShape({{10, 10}, {20, 20}}, opaque(0, 0.5, 1)));
            auto shape = rectangleShape({{20, 14}, {30, 20}}, opaque(1, 0, 0));
            ns::Array blurs;
            for (int i = 0; i < count; ++i) {
                blurs.push_back(blurFilter(QStringLiteral("gaussianBlur"), QStringLiteral("inputRadius"), 2));
            }
            if (background) {
                shape->setFillColor({1, 0, 0, 0.3});
                shape->setBackgroundFilters(blurs);
            } else {
                shape->setFilters(blurs);
            }
            root->addSublayer(shape);
            ca::Renderer renderer;
            const QImage image = renderer.render(*root, 0, 1, QSize(64, 48));
            stats = renderer.lastStats();
            return image;
        };
        ca::RenderStats within, beyond;
        const QImage allowed = render(ca::kMaxBlurSteps, within);
        const QImage excess = render(ca::kMaxBlurSteps + 3, beyond);
        EXPECT_FALSE(within.overBudget) << background;
        EXPECT_TRUE(beyond.overBudget) << background;
        EXPECT_EQ(testing_support::compareImages(excess, allowed).maxChannelDelta, 0) << background;
    }
}

// A thousand replicas of a layer with sampled blurs took seconds a frame in a release build:
// the frame's blur work is budgeted, and the blurs beyond it are skipped.
TEST(RenderFuzzRegressions, BlurWorkOfAFrameIsBudgeted)
{
    auto root = root64x48();
    auto replicator = ca::ReplicatorLayer::layer();
    replicator->setBounds({{0, 0}, {64, 48}});
    replicator->setPosition({32, 24});
    replicator->setInstanceCount(ca::kMaxReplicatorInstances);
    auto shape = rectangleShape({{10, 10}, {20, 20}}, opaque(0, 0.5, 1));
    shape->setFilters({blurFilter(QStringLiteral("motionBlur"), QStringLiteral("inputRadius"), 60),
                       blurFilter(QStringLiteral("motionBlur"), QStringLiteral("inputRadius"), 60)});
    replicator->addSublayer(shape);
    root->addSublayer(replicator);
    ca::Renderer renderer;
    const QImage frame = renderer.render(*root, 0, 1, QSize(64, 48));
    EXPECT_TRUE(renderer.lastStats().overBudget);
    EXPECT_GT(alphaAt(frame, 20, 24), 0);

    // One such layer is well within it.
    replicator->setInstanceCount(1);
    renderer.render(*root, 0, 1, QSize(64, 48));
    EXPECT_FALSE(renderer.lastStats().overBudget);
}
