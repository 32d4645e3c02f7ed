// The overlay pass as drawn by the widget: grid lines, the selection frame's knobs at a zoom,
// and the picture-cached frame of a drag matching a full redraw.
#include "CanvasTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "codegen/ZVCodeGenerator.h"
#include "platform/ca/Layer.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/ui/Event.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

#include <functional>

namespace {

using namespace canvastest;

// Replays a drag and records the frame the widget composes before each step after the first.
class FrameRecordingScript : public ui::ScriptedEventSource {
public:
    KMPathCanvasWidget* widget = nullptr;
    std::vector<QImage> frames;

protected:
    std::optional<ui::Event> takeNextDragOrUp() override {
        if (widget->dragCacheActive())
            frames.push_back(widget->composeFrame(1));
        return ScriptedEventSource::takeNextDragOrUp();
    }
};

TEST(PMPathViewGrid, LinePositions) {
    struct Case {
        double extent, step;
        std::size_t count;
        double first, last;
    } cases[] = {
        {1000, 20, 50, 20, 1000},  // minor lines of a 1000-wide canvas
        {1000, 200, 5, 200, 1000}, // its major lines, every tenth
        {10, 20, 0, 0, 0},         // a cell wider than the canvas: no lines
        {100, 0, 0, 0, 0},         // no cell size: none
    };
    for (const Case& c : cases) {
        const std::vector<double> lines = PMPathView::gridLinePositions(c.extent, c.step);
        ASSERT_EQ(lines.size(), c.count) << c.extent << " / " << c.step;
        if (c.count) {
            EXPECT_EQ(lines.front(), c.first);
            EXPECT_EQ(lines.back(), c.last);
        }
    }
}

class PMPathViewDrawing : public CanvasTest {
protected:
    // The default canvas: 100 x 100 at zoom 4.
    PMPathViewDrawing() {
        canvas->setFrame({0, 0, 100, 100});
        canvas->_setScale(4);
    }
    static int darkness(const QImage& image, int x, int y) { return 255 - qGray(image.pixel(x, y)); }
    // The largest channel difference of two images of one size.
    static int maxDifference(const QImage& a, const QImage& b) {
        int worst = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            }
        return worst;
    }
};

TEST_F(PMPathViewDrawing, GridRowsCountFromTheTopForIOSAndFromTheBottomForMacOS) {
    canvas->setGridBlockWidth(30);
    canvas->setShowGrid(true);
    KMPathCanvasWidget widget(canvas);
    for (int codeType : {0, 1}) {
        canvas->sceneCodeGenerator()->setCodeType(codeType);
        const QImage image = widget.composeFrame(1);
        // Columns at x = 30, 60, 90 (pixels 120, 240, 360) either way.
        EXPECT_GT(darkness(image, 120, 200), 10);
        EXPECT_LT(darkness(image, 140, 200), 5);
        // Rows: iOS 30 from the top (pixel row 120); macOS 30 from the bottom (row 280).
        const int row = codeType == 0 ? 120 : 280, other = codeType == 0 ? 280 : 120;
        EXPECT_GT(darkness(image, 200, row), 10) << "code type " << codeType;
        EXPECT_LT(darkness(image, 200, other), 5) << "code type " << codeType;
    }
}

TEST_F(PMPathViewDrawing, SelectionKnobsAreEightScreenPointsAtZoomFour) {
    auto layer = rectLayer(QStringLiteral("box"), {20, 20, 40, 30});
    canvas->_setPathContainers({layer});
    KMPathCanvasWidget widget(canvas);
    const QImage plain = widget.composeFrame(1);
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    const QImage selected = widget.composeFrame(1);
    // Handle 2 (upper right) sits on the corner of the shown bounds, (60, 50): pixel (240,
    // 400 - 200 = 200), a white square from 236 to 244 with a dark outline.
    ASSERT_EQ(canvas->selectionSnapPoints()[2], (cg::Point{60, 50}));
    EXPECT_EQ(selected.pixelColor(240, 200), QColor(Qt::white));
    EXPECT_GT(darkness(selected, 236, 200), 60);
    EXPECT_GT(darkness(selected, 243, 200), 60);
    EXPECT_LT(darkness(selected, 247, 200), 5) << "no wider than 8 pixels";
    EXPECT_NE(plain.pixel(236, 200), selected.pixel(236, 200));
    canvas->clearSelectionIndexPaths();
    EXPECT_EQ(widget.composeFrame(1), plain) << "a cleared selection draws no frame";
}

// Overlapping layers, some moving: the frames composed during the drag (pictures of the runs
// of layers that stay, the moving layers drawn between them) show what a full redraw shows.
TEST_F(PMPathViewDrawing, ADragStepFromPicturesMatchesAFullRedraw) {
    struct Case {
        const char* name;
        std::vector<std::size_t> moving;
    } cases[] = {
        {"neighbours", {5, 6}},
        {"spread through the stacking order", {0, 4, 7, 11}},
        {"one in the middle", {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<PMPathGroup>> roots;
        for (int i = 0; i < 12; ++i) {
            auto layer = rectLayer(QString::fromLatin1("l%1").arg(i), {5.0 + 7 * i, 10.0 + 5 * i, 20, 20});
            layer->setFillColor(cg::Color::colorWithDeviceRed(0.1 * i, 0.5, 1 - 0.08 * i, i % 3 ? 1.0 : 0.6));
            roots.push_back(layer);
        }
        canvas->_setPathContainers(roots);
        std::vector<ns::IndexPath> paths;
        for (std::size_t i : c.moving)
            paths.push_back(ns::IndexPath{i});
        canvas->changeSelectionIndexPaths(paths);
        KMPathCanvasWidget widget(canvas);
        auto script = std::make_shared<FrameRecordingScript>();
        script->widget = &widget;
        const cg::Rect first = roots[c.moving.front()]->bezierPathBounds();
        const cg::Point press{(first.origin.x + 2) * 4, (first.origin.y + 2) * 4};
        for (int s = 1; s <= 3; ++s)
            script->drag({press.x + 40.0 * s, press.y + 13.0 * s}, ui::kCommandKeyMask);
        script->up({press.x + 120, press.y + 39}, ui::kCommandKeyMask);
        canvas->setEventSource(script);
        canvas->handleMouseMoveShapeWithEvent(ui::Event::mouse(ui::EventType::LeftMouseDown, press),
                                              canvas->selectedPathContainers());
        ASSERT_EQ(script->frames.size(), 4u);
        EXPECT_FALSE(widget.dragCacheActive());
        const QImage full = widget.composeFrame(1);
        ASSERT_EQ(script->frames.back().size(), full.size());
        EXPECT_EQ(maxDifference(script->frames.back(), full), 0) << "the last cached step shows what a full redraw shows";
        EXPECT_GT(maxDifference(script->frames.front(), full), 50) << "and the steps did show the layers moving";
        canvas->setEventSource(nullptr);
    }
}

// A layer that joins the canvas during a drag as another leaves it (the count of layers stays
// the same; the new one may even take the address of the one that left) is drawn in the steps
// after.
TEST_F(PMPathViewDrawing, ALayerThatComesDuringADragAsAnotherGoesIsDrawn) {
    auto moving = rectLayer(QStringLiteral("moving"), {10, 10, 20, 20});
    auto staying = rectLayer(QStringLiteral("staying"), {60, 10, 20, 20});
    canvas->_setPathContainers({moving, staying});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    const std::shared_ptr<ca::Layer>& backing = canvas->backingLayer();
    auto leaving = std::make_shared<ca::Layer>();
    backing->addSublayer(leaving);
    KMPathCanvasWidget widget(canvas);

    class SwappingScript : public FrameRecordingScript {
    public:
        std::shared_ptr<ca::Layer> backing;
        std::weak_ptr<ca::Layer> leaving;

    protected:
        std::optional<ui::Event> takeNextDragOrUp() override {
            if (frames.size() == 1) {
                if (auto gone = leaving.lock())
                    gone->removeFromSuperlayer(); // its last reference goes with `gone`
                auto red = std::make_shared<ca::Layer>();
                red->setFrame({0, 0, 100, 100});
                red->setBackgroundColor(cg::Color::colorWithDeviceRed(1, 0, 0));
                backing->addSublayer(red);
            }
            return FrameRecordingScript::takeNextDragOrUp();
        }
    };
    auto script = std::make_shared<SwappingScript>();
    script->widget = &widget;
    script->backing = backing;
    script->leaving = leaving;
    leaving.reset();
    const cg::Point press{12 * 4, 12 * 4};
    for (int s = 1; s <= 3; ++s)
        script->drag({press.x + 10.0 * s, press.y}, ui::kCommandKeyMask);
    script->up({press.x + 30, press.y}, ui::kCommandKeyMask);
    canvas->setEventSource(script);
    canvas->handleMouseMoveShapeWithEvent(ui::Event::mouse(ui::EventType::LeftMouseDown, press),
                                          canvas->selectedPathContainers());
    canvas->setEventSource(nullptr);
    ASSERT_EQ(script->frames.size(), 4u);
    const auto isRed = [](const QImage& image) {
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
        return c.red() > 200 && c.green() < 50 && c.blue() < 50;
    };
    EXPECT_FALSE(isRed(script->frames.front())) << "before it came";
    EXPECT_TRUE(isRed(script->frames.back())) << "once it came";
}

// The strongest alpha in a small square of pixels about (x, y).
int alphaNear(const QImage& image, int x, int y, int r = 2) {
    int a = 0;
    for (int j = y - r; j <= y + r; ++j)
        for (int i = x - r; i <= x + r; ++i)
            if (image.valid(i, j))
                a = std::max(a, qAlpha(image.pixel(i, j)));
    return a;
}

// Which steps of the overlay show: the grid always, the selection frame only with the handles
// on and outside vertex and free-transform modes, nothing at all while the drawing is cleared.
TEST_F(PMPathViewDrawing, OverlayStepsShowByModeAndSwitch) {
    auto layer = rectLayer(QStringLiteral("box"), {20, 20, 40, 30});
    canvas->_setPathContainers({layer});
    canvas->setShowGrid(true);
    struct Case {
        const char* name;
        std::function<void(KMPathView&)> set, reset;
        bool grid, frame;
    } cases[] = {
        {"plain", [](KMPathView&) {}, [](KMPathView&) {}, true, true},
        {"vertex mode", [](KMPathView& v) { v.setVertexMode(true); }, [](KMPathView& v) { v.setVertexMode(false); }, true,
         false},
        {"free-transform mode", [](KMPathView& v) { v.setTransformMode(true); },
         [](KMPathView& v) { v.setTransformMode(false); }, true, false},
        {"handles off", [](KMPathView& v) { v.setShowPathContainerHandle(false); },
         [](KMPathView& v) { v.setShowPathContainerHandle(true); }, true, false},
        {"drawing cleared", [](KMPathView& v) { v.setNeedsClearDrawing(); }, [](KMPathView&) {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
        c.set(*canvas);
        const QImage image = overlayImage(*canvas);
        // A grid column at x = 80 (pixel 320), away from the layer; the top middle handle at
        // (40, 50), where neither a vertex knob nor a free-transform corner lies.
        EXPECT_EQ(qAlpha(image.pixel(320, 380)) > 0, c.grid);
        EXPECT_EQ(image.pixelColor(160, 200) == QColor(Qt::white), c.frame);
        c.reset(*canvas);
        loop.advance(0.3);
    }
}

TEST_F(PMPathViewDrawing, AClearedDrawingComesBackAfterAFifthOfASecond) {
    canvas->setShowGrid(true);
    canvas->setNeedsClearDrawing();
    EXPECT_TRUE(canvas->isNeedClearDrawRect());
    const int requests = canvas->displayRequests();
    loop.advance(0.19);
    EXPECT_TRUE(canvas->isNeedClearDrawRect());
    loop.advance(0.02);
    EXPECT_FALSE(canvas->isNeedClearDrawRect());
    EXPECT_GT(canvas->displayRequests(), requests) << "the overlay is drawn again at once";
    EXPECT_GT(qAlpha(overlayImage(*canvas).pixel(320, 380)), 0);
}

// Each root outlines its bounds when asked, only with the canvas's switch on and a distance
// type other than 0.
TEST_F(PMPathViewDrawing, RootBoundOutlines) {
    // The outline runs through the layer's bound control points, the corners of its frame.
    auto layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({20, 20, 40, 30}), {10, 10, 50, 40});
    canvas->_setPathContainers({layer});
    layer->setShowControlBounds(true);
    PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
    const std::int32_t saved = helper.defaultAttributeDistanceType();
    struct Case {
        std::int32_t distanceType;
        bool showBoundSelection, drawn;
    } cases[] = {{1, true, true}, {0, true, false}, {1, false, false}};
    for (const Case& c : cases) {
        helper.setDefaultAttributeDistanceType(c.distanceType);
        canvas->setShowBoundSelection(c.showBoundSelection);
        const QImage image = overlayImage(*canvas);
        const cg::Rect f = cg::rectFromPoints(layer->boundControlPoints()[0], layer->boundControlPoints()[2]);
        ASSERT_GT(f.size.width, 0);
        // The left edge, half way up, in pixels.
        const int x = int(f.origin.x * 4), y = 400 - int((f.origin.y + f.size.height / 2) * 4);
        SCOPED_TRACE(testing::Message() << "distance type " << c.distanceType << ", switch " << c.showBoundSelection);
        EXPECT_EQ(alphaNear(image, x, y) > 0, c.drawn);
        if (c.drawn) {
            const QRgb p = qAlpha(image.pixel(x, y)) ? image.pixel(x, y) : image.pixel(x - 1, y);
            EXPECT_GT(qBlue(p), qRed(p)) << "a blue outline";
        }
    }
    helper.setDefaultAttributeDistanceType(saved);
}

// The pen tool and the gradient handles draw through hooks, in the overlay's canvas units.
class HookCanvas : public KMPathView {
public:
    static std::shared_ptr<HookCanvas> make() {
        auto canvas = std::make_shared<HookCanvas>();
        canvas->awake();
        canvas->setFrame({0, 0, 100, 100});
        canvas->_setScale(4);
        return canvas;
    }
    void editGradientOf(const std::shared_ptr<PMPathGroup>& layer) {
        isModifyingGradientPoint_ = layer != nullptr;
        currentPathContainerToModifyGradient_ = layer;
    }
    mutable std::vector<QString> drawn;

protected:
    void drawBezierAddHandler(cg::GraphicsContext& context, cg::Rect bounds) const override {
        drawn.push_back(QStringLiteral("pen %1x%2").arg(bounds.size.width).arg(bounds.size.height));
        context.setFillColor(cg::Color::colorWithDeviceRed(1, 0, 0));
        context.fillRect({10, 10, 5, 5});
    }
    void drawGradientHandles(cg::GraphicsContext&, const PMPathGroup& layer) const override {
        drawn.push_back(QStringLiteral("gradient ") + layer.storedName());
    }
};

TEST_F(PMPathViewDrawing, PenAndGradientHandlesDrawThroughTheirTools) {
    auto hooks = HookCanvas::make();
    canvas = hooks;
    auto a = rectLayer(QStringLiteral("a"), {20, 20, 20, 20});
    auto b = rectLayer(QStringLiteral("b"), {60, 20, 20, 20});
    canvas->_setPathContainers({a, b});
    struct Case {
        const char* name;
        bool pen, handles;
        std::shared_ptr<PMPathGroup> edited;
        std::vector<ns::IndexPath> selection;
        std::vector<QString> drawn;
    } cases[] = {
        {"nothing armed", false, true, nullptr, {}, {}},
        {"pen armed", true, true, nullptr, {}, {"pen 100x100"}},
        {"gradient of the one selected layer", false, true, a, {ns::IndexPath{0}}, {"gradient a"}},
        {"gradient of a layer selected with another", false, true, a, {ns::IndexPath{0}, ns::IndexPath{1}}, {"gradient a"}},
        {"gradient of a layer not selected", false, true, a, {ns::IndexPath{1}}, {}},
        {"handles off", true, false, a, {ns::IndexPath{0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.pen)
            canvas->armAddShape(PMAddShapeCurve);
        hooks->editGradientOf(c.edited);
        canvas->changeSelectionIndexPaths(c.selection);
        canvas->setShowPathContainerHandle(c.handles);
        hooks->drawn.clear();
        const QImage image = overlayImage(*canvas);
        EXPECT_EQ(hooks->drawn, c.drawn);
        // The pen's square (10, 10, 5, 5) lands at pixels 40–60 across, 340–360 down.
        EXPECT_EQ(image.pixelColor(50, 350) == QColor(Qt::red), c.pen && c.handles);
        canvas->resetAddShape();
        canvas->setShowPathContainerHandle(true);
    }
}

TEST_F(PMPathViewDrawing, ASnapshotShowsWhatTheViewShows) {
    auto layer = rectLayer(QStringLiteral("box"), {20, 20, 40, 30});
    layer->setFillColor(cg::Color::colorWithDeviceRed(1, 0, 0));
    canvas->_setPathContainers({layer});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    KMPathCanvasWidget widget(canvas);
    widget.resize(400, 400);
    const QImage snapshot = widget.snapshotImage();
    ASSERT_EQ(snapshot.size(), QSize(400, 400));
    EXPECT_FALSE(canvas->isSnapshottingPath());
    EXPECT_EQ(snapshot.convertToFormat(QImage::Format_ARGB32), widget.composeFrame(1).convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(snapshot.pixelColor(160, 240), QColor(Qt::red)) << "the layer";
    EXPECT_EQ(snapshot.pixelColor(240, 200), QColor(Qt::white)) << "a knob of the frame";
}

// A guide that first appears during a drag (the canvas makes its guide layers on first use)
// shows in the drag's frames too.
TEST_F(PMPathViewDrawing, AGuideMadeDuringADragShowsInItsFrames) {
    auto a = rectLayer(QStringLiteral("a"), {10, 60, 20, 20});
    auto b = rectLayer(QStringLiteral("b"), {40, 10, 20, 20});
    canvas->_setPathContainers({a, b});
    ASSERT_FALSE(canvas->verticalGuideLayer());
    KMPathCanvasWidget widget(canvas);
    auto script = std::make_shared<FrameRecordingScript>();
    script->widget = &widget;
    // a's right edge goes from 30 towards b's left edge at 40 and snaps there.
    const cg::Point press{80, 280};
    for (double dx : {12.0, 24.0, 36.0, 38.0, 39.0})
        script->drag({press.x + dx, press.y});
    script->up({press.x + 39, press.y});
    canvas->setEventSource(script);
    canvas->mouseDown(ui::Event::mouse(ui::EventType::LeftMouseDown, press));
    canvas->setEventSource(nullptr);
    ASSERT_TRUE(canvas->verticalGuideLayer()) << "the drag snapped and made the guide";
    bool shown = false;
    for (const QImage& frame : script->frames)
        for (int x = 158; x <= 162 && !shown; ++x) {
            const QColor c = frame.pixelColor(x, 380); // canvas y 5, away from both layers
            shown = c.blue() > c.red() + 40;
        }
    EXPECT_TRUE(shown) << "the guide at x 40 (pixel 160) in a drag frame";
}

// The press on a selection makes the drag's pictures, lending the layers to another root to
// draw them: they come back where they were, so the canvas repaints only once one moves.
TEST_F(PMPathViewDrawing, APressOnTheSelectionRepaintsOnlyOnceALayerMoves) {
    class PaintCountingScript : public ui::ScriptedEventSource {
    public:
        KMPathCanvasWidget* widget = nullptr;
        std::vector<int> paints; // the widget's paints when each step is asked for

    protected:
        std::optional<ui::Event> takeNextDragOrUp() override {
            QApplication::processEvents();
            paints.push_back(widget->paintCount());
            return ScriptedEventSource::takeNextDragOrUp();
        }
    };
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    std::vector<ns::IndexPath> paths;
    for (int i = 0; i < 4; ++i) {
        roots.push_back(rectLayer(QString::fromLatin1("l%1").arg(i), {10.0 + 15 * i, 10, 12, 12}));
        paths.push_back(ns::IndexPath{std::size_t(i)});
    }
    canvas->_setPathContainers(roots);
    canvas->changeSelectionIndexPaths(paths);
    KMPathCanvasWidget widget(canvas);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QApplication::processEvents();
    const int shown = widget.paintCount();
    ASSERT_GT(shown, 0);
    auto script = std::make_shared<PaintCountingScript>();
    script->widget = &widget;
    const cg::Point press{12 * 4, 12 * 4};
    script->drag({press.x + 20, press.y});
    script->up({press.x + 20, press.y});
    canvas->setEventSource(script);
    canvas->handleMouseMoveShapeWithEvent(ui::Event::mouse(ui::EventType::LeftMouseDown, press),
                                          canvas->selectedPathContainers());
    canvas->setEventSource(nullptr);
    ASSERT_EQ(script->paints.size(), 2u);
    EXPECT_EQ(script->paints[0], shown) << "the press moved nothing: nothing was painted again";
    EXPECT_GT(script->paints[1], script->paints[0]) << "the first step is shown";
    EXPECT_EQ(roots[0]->bezierPathBounds().origin.x, 15) << "and the layers moved";
}

} // namespace
