// The overlay pass as drawn by the widget: grid lines, the selection frame's knobs at a zoom,
// and the picture-cached frame of a drag matching a full redraw.
#include "CanvasTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "codegen/ZVCodeGenerator.h"
#include "platform/ui/Event.h"

namespace {

using namespace canvastest;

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
    // Handle 2 (upper right) sits at (61, 51): pixel (244, 400 - 204 = 196), a white square
    // from 240 to 248 with a dark outline.
    EXPECT_EQ(selected.pixelColor(244, 196), QColor(Qt::white));
    EXPECT_GT(darkness(selected, 240, 196), 60);
    EXPECT_GT(darkness(selected, 247, 196), 60);
    EXPECT_LT(darkness(selected, 251, 196), 5) << "no wider than 8 pixels";
    EXPECT_NE(plain.pixel(240, 196), selected.pixel(240, 196));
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
        class Script : public ui::ScriptedEventSource {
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
        auto script = std::make_shared<Script>();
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

} // namespace
