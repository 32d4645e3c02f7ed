// The canvas's frame pictures: sizes, the scene without overlays over the canvas colour,
// chosen layers with shadows at a scale, and frames at animation times from the current
// animation's start, with the canvas's tree and playhead as they were afterwards.
#include "CanvasTestSupport.h"

#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaClock.h"
#include "platform/ns/RunLoop.h"

#include <gtest/gtest.h>

#include <mutex>

namespace {

std::shared_ptr<ZVPathGroup> pictureBox(cg::Rect r, const cg::Color& fill) {
    auto box = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect(r), {0, 0, 400, 300});
    box->setFillColor(fill);
    box->setBorderWidth(0);
    return box;
}

const cg::Color kPictureRed = cg::Color::colorWithSRGBRed(1, 0, 0);
const cg::Color kPictureWhite = cg::Color::colorWithSRGBRed(1, 1, 1);

using FramePicturesTest = canvastest::PlayheadClockTest;

TEST_F(FramePicturesTest, PictureSizes) {
    auto canvas = KMPathView::make({0, 0, 400, 300});
    auto box = pictureBox({10, 10, 30, 30}, kPictureRed);
    canvas->_setPathContainers({box});
    struct Case {
        const char* what;
        cg::Rect rect;
        double scale;
        QSize self, chosen;
    };
    const std::vector<Case> cases = {
        {"100 x 50 at 2", {0, 0, 100, 50}, 2, {196, 96}, {200, 100}},
        {"parts of a pixel are rounded up", {0, 0, 100.9, 50.5}, 1, {99, 49}, {101, 51}},
        {"at a scale too", {0, 0, 10.2, 10.6}, 2, {17, 18}, {21, 22}},
        {"3x", {5, 5, 10, 10}, 3, {24, 24}, {30, 30}},
        {"too small for a picture", {0, 0, 2, 2}, 1, {0, 0}, {2, 2}},
        {"empty", {0, 0, 0, 10}, 1, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(canvas->getCurrentFrameImageOfSelfWithFrame(c.rect, c.scale, std::nullopt).size(), c.self);
        EXPECT_EQ(canvas->getCurrentFrameImageWithFrame(c.rect, {box}, c.scale, std::nullopt).size(), c.chosen);
    }
}

TEST_F(FramePicturesTest, TheSceneIsDrawnOverTheCanvasColourWithoutOverlaysAndTheTreeStays) {
    auto canvas = KMPathView::make({0, 0, 100, 100});
    canvas->setCanvasColor(kPictureWhite);
    auto box = pictureBox({20, 20, 40, 40}, kPictureRed);
    canvas->_setPathContainers({box});
    canvas->changeSelectionIndexPaths({ns::IndexPath({0})});
    canvas->pathLayer();  // the overlay layers exist
    const auto sublayersBefore = canvas->backingLayer()->sublayers();
    const QImage picture = canvas->getCurrentFrameImageOfSelfWithFrame({0, 0, 100, 100}, 1, std::nullopt);
    ASSERT_EQ(picture.size(), QSize(98, 98));
    EXPECT_EQ(canvas->backingLayer()->sublayers(), sublayersBefore);
    int other = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            const bool red = qRed(p) == 255 && qGreen(p) == 0 && qBlue(p) == 0;
            const bool white = p == qRgb(255, 255, 255);
            other += !(red || white);
        }
    EXPECT_EQ(other, 0) << "only the scene and the canvas colour";
    // y-up: the box's lower-left corner (20, 20) is pixel (19, 98 - 20 - 40 + 1) from the top.
    EXPECT_EQ(picture.pixel(30, 40), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(5, 5), qRgb(255, 255, 255));
}

TEST_F(FramePicturesTest, ChosenLayersKeepTheirPlacesAndShadowsTakeTheRadiusMagnitude) {
    auto canvas = KMPathView::make({0, 0, 200, 200});
    auto a = pictureBox({20, 20, 40, 40}, kPictureRed);
    auto b = pictureBox({100, 100, 40, 40}, kPictureRed);
    canvas->_setPathContainers({a, b});
    a->setCurrentShadowEnabled(true);
    a->setCurrentShadowOpacity(1);
    a->setCurrentShadowXOffset(4);
    a->setCurrentShadowYOffset(-4);
    // The model keeps radii positive; a live layer read from elsewhere may carry a negative one.
    std::shared_ptr<ca::Layer> live = a->layer();
    live->setShadowRadius(-3);
    const QImage negative = canvas->getCurrentFrameImageWithFrame({0, 0, 100, 100}, {a}, 2, kPictureWhite);
    EXPECT_DOUBLE_EQ(live->shadowRadius(), -3) << "the layer keeps its own radius";
    live->setShadowRadius(3);
    const QImage positive = canvas->getCurrentFrameImageWithFrame({0, 0, 100, 100}, {a}, 2, kPictureWhite);
    ASSERT_EQ(negative.size(), QSize(200, 200));
    if (qEnvironmentVariableIsSet("PICTURE_DEBUG"))
        positive.save(QStringLiteral("/tmp/i51-shadow.png"));
    EXPECT_EQ(negative, positive);
    // The shadow shows right of the box (offset 4 points, doubled with the picture).
    EXPECT_LT(qRed(positive.pixel(2 * 62, 200 - 2 * 40)), 255);
    // Only the chosen layer: b lies outside and nothing of it shows; the picture without a
    // background colour is transparent around the layer.
    const QImage clear = canvas->getCurrentFrameImageWithFrame({80, 80, 100, 100}, {a}, 1, std::nullopt);
    EXPECT_EQ(qAlpha(clear.pixel(50, 50)), 0);
    EXPECT_EQ(a->layer()->superlayer(), canvas->backingLayer());
}

// The total coverage of a picture (the sum of its alpha values).
double inkOf(const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            sum += qAlpha(argb.pixel(x, y));
    return sum;
}

// The export frame that entering export mode with a layer selected gives holds the whole of what
// the layer draws: its border's outer half, its text, and the last part of a pixel at each scale.
TEST_F(FramePicturesTest, TheExportFrameHoldsEverythingALayerDraws) {
    auto canvas = KMPathView::make({0, 0, 400, 300});
    auto oval = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect({40.3, 60.6, 80.2, 50.5}),
                                                canvas->frame());
    oval->setFillColor(kPictureRed);
    oval->setBorderWidth(6);
    auto box = pictureBox({150.25, 20.75, 30.3, 20.6}, kPictureRed);
    auto text = ZVPathGroup::pathTextWithText(QStringLiteral("Wide text"), {200.5, 150.5, 20, 12}, canvas->frame());
    text->setFontSize(24);
    canvas->_setPathContainers({oval, box, text});
    for (const auto& layer : std::vector<std::shared_ptr<ZVPathGroup>>{oval, box, text})
        for (double scale : {1.0, 2.0, 3.0}) {
            SCOPED_TRACE(layer->name().toStdString() + " at " + std::to_string(scale));
            canvas->setExportMode(false);
            canvas->selectPathContainers({layer});
            canvas->setExportMode(true);
            const cg::Rect frame = canvas->currentExportFrame();
            const QImage whole = canvas->getCurrentFrameImageWithFrame(canvas->frame(), {layer}, scale, std::nullopt);
            const QImage exported = canvas->getCurrentFrameImageWithFrame(frame, {layer}, scale, std::nullopt);
            ASSERT_FALSE(exported.isNull());
            EXPECT_GE(exported.width(), std::ceil(frame.size.width * scale - 1e-9));
            EXPECT_GE(exported.height(), std::ceil(frame.size.height * scale - 1e-9));
            const double all = inkOf(whole);
            ASSERT_GT(all, 0);
            EXPECT_GT(inkOf(exported), 0.995 * all) << "part of the layer lies outside its export frame";
        }
}

std::shared_ptr<ZVKeyPathTimeline> pictureTimeline(const std::shared_ptr<ZVPathGroup>& owner, double from, double to,
                                                   cg::Point p0, cg::Point p1) {
    auto t = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("position"), owner);
    auto attribute = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(from, to, ns::Value(p0), ns::Value(p1), t);
    attribute->setTimingFunction(ZVTimingFunctionLinear);
    t->setKeyframes({attribute});
    return t;
}

// A still picture of a transform layer draws what the canvas draws of it: a layer inside it
// clipped by its own oval mask shows as the oval, pixel for pixel as in the scene's picture.
TEST_F(FramePicturesTest, AMaskedLayerInsideATransformLayerIsDrawnAsOnTheCanvas) {
    auto canvas = KMPathView::make({0, 0, 200, 200});
    canvas->setCanvasColor(kPictureWhite);
    auto cube = ZVPathGroup::pathWithTransformLayer();
    cube->setFrame({20, 20, 120, 120});
    auto square = pictureBox({40, 40, 80, 80}, kPictureRed);
    cube->addChild(square);
    auto hole = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect({40, 40, 80, 80}), {0, 0, 200, 200});
    hole->setShapeType(PMShapeTypeOval);
    hole->storeLayerType(ZVLayerKindMask);
    square->addChild(hole);
    canvas->_setPathContainers({cube});
    ASSERT_EQ(square->layer()->mask(), hole->layer());

    const cg::Rect frame{20, 20, 120, 120};
    const QImage scene = canvas->getCurrentFrameImageOfSelfWithFrame(frame, 1, std::nullopt);
    const QImage still = canvas->getCurrentFrameImageWithFrame(frame, {cube}, 1, kPictureWhite);
    ASSERT_EQ(scene.size(), QSize(118, 118));
    ASSERT_EQ(still.size(), QSize(120, 120));
    if (qEnvironmentVariableIsSet("PICTURE_DEBUG")) {
        scene.save(QStringLiteral("/tmp/masked-scene.png"));
        still.save(QStringLiteral("/tmp/masked-still.png"));
    }
    // The oval's middle is red, the square's corner outside the oval is not drawn.
    EXPECT_EQ(scene.pixel(59, 59), qRgb(255, 0, 0));
    EXPECT_EQ(scene.pixel(22, 22), qRgb(255, 255, 255));
    // The scene's picture starts one point inside the frame.
    int differing = 0;
    for (int y = 0; y < scene.height(); ++y)
        for (int x = 0; x < scene.width(); ++x)
            differing += scene.pixel(x, y) != still.pixel(x + 1, y + 1);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(still.pixel(60, 60), qRgb(255, 0, 0));
}

TEST_F(FramePicturesTest, FramesAtAnimationTimesFromTheStartAndThePlayheadStays) {
    // A box (centre 25, 25) slides to x = 225 over 0–2 s.
    QByteArray bytes;
    {
        auto canvas = KMPathView::make({0, 0, 300, 60});
        ZVDocument document;
        document.setCanvas(canvas);
        auto box = pictureBox({10, 10, 30, 30}, kPictureRed);
        box->setNameWithoutNotification(QStringLiteral("box"));
        canvas->_setPathContainers({box});
        bytes = canvastest::savedWithAnimation(document, QStringLiteral("slide"),
                                               pictureTimeline(box, 0, 2, {25, 25}, {225, 25}));
    }
    auto canvas = KMPathView::make({0, 0, 300, 60});
    canvas->setCanvasColor(kPictureWhite);
    ZVDocument document;
    std::shared_ptr<ZVAnimationListController> list = readInstalled(document, canvas, bytes);
    ASSERT_TRUE(list && list->currentAnimation());
    list->setCurrentTime(1.5);

    std::mutex mutex;
    std::map<int, QImage> frames;
    canvas->renderSceneFrames({0, 0, 300, 60}, 1, {0, 1, 2}, [&](int i, const QImage& image) {
        std::lock_guard lock(mutex);
        frames[i] = image.copy();
    });
    ASSERT_EQ(frames.size(), 3u);
    // The box's centre row: red where the box is at t = 0, 1, 2 (centres 25, 125, 225).
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QImage& f = frames[i];
        ASSERT_EQ(f.size(), QSize(298, 58));
        const int centre = 25 + 100 * i - 1;
        EXPECT_EQ(f.pixel(centre, 29), qRgb(255, 0, 0));
        EXPECT_EQ(f.pixel((centre + 100) % 298, 29), qRgb(255, 255, 255));
    }
    EXPECT_DOUBLE_EQ(list->currentTime(), 1.5);
    EXPECT_FALSE(list->playingAnimation());
}

} // namespace
