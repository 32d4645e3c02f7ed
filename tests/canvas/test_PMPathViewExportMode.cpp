// Export-frame mode: entering with a selection and its undo, the highlight on the virtual
// clock, drawing, moving and resizing the frame with scripted drags, the layers each gesture
// exports, the exclusion of the other modes and the cursor rectangles.
#include "CanvasTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ui/Event.h"

namespace {

using namespace canvastest;
using ui::Event;
using ui::EventType;

// Records, before each step of a drag, whether the widget drew from its pictures, and the
// frame it composed.
class ExportFrameScript : public ui::ScriptedEventSource {
public:
    KMPathCanvasWidget* widget = nullptr;
    std::vector<bool> cached;
    QImage lastFrame;

protected:
    std::optional<ui::Event> takeNextDragOrUp() override {
        cached.push_back(widget->dragCacheActive());
        lastFrame = widget->composeFrame(1);
        return ScriptedEventSource::takeNextDragOrUp();
    }
};

int exportFrameDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            most = std::max({most, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                             std::abs(p.blue() - q.blue())});
        }
    return most;
}

class PMPathViewExportMode : public ScriptedCanvasTest {
protected:
    void enterExportMode() {
        canvas->setExportMode(true);
        endEvent();
    }
    void doubleClick(cg::Point at) {
        source->up(at);
        canvas->mouseDown(Event::mouse(EventType::LeftMouseDown, at, 0, 2));
        source->clear();
        endEvent();
    }
    std::vector<QString> exportedNames() const { return namesOf(canvas->toExportPathContainers()); }
    bool highlightShown() { return canvas->pathLayer2()->path() != nullptr; }
};

TEST_F(PMPathViewExportMode, EnteringFramesTheSelectionHighlightsItForOneSecondAndFilesNoUndoStep) {
    auto layers = install({"a", "b", "c"});
    canvas->selectPathContainers({layers[0], layers[1]});
    endEvent();
    const cg::Rect joint = canvas->precisionBoundOfPathContainers({layers[0], layers[1]});
    int announced = 0;
    auto watch = canvas->observe(QStringLiteral("exportMode"), ns::ObservingOptionNew,
                                 [&](const QString&, ns::Object*, const ns::Change&) { ++announced; });
    int frameAnnounced = 0;
    auto watchFrame = canvas->observe(QStringLiteral("currentExportFrame"), ns::ObservingOptionNew,
                                      [&](const QString&, ns::Object*, const ns::Change&) { ++frameAnnounced; });
    enterExportMode();

    EXPECT_TRUE(canvas->exportMode());
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(frameAnnounced, 1);
    EXPECT_EQ(canvas->currentExportFrame(), joint);
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(exportedNames(), (std::vector<QString>{"a", "b"}));
    EXPECT_EQ(canvas->cursorType(), 3);
    ASSERT_TRUE(canvas->pathLayer()->path());
    EXPECT_EQ(canvas->pathLayer()->lineDashPattern(), (std::vector<double>{4, 3}));

    // The blue outline stays for one second of the clock, then goes.
    ASSERT_TRUE(highlightShown());
    loop.advance(0.99);
    EXPECT_TRUE(highlightShown());
    loop.advance(0.02);
    EXPECT_FALSE(highlightShown());

    // Entering is looking, not changing: nothing to undo.
    EXPECT_FALSE(canvas->undoManager()->canUndo());
    canvas->setExportMode(false);
    endEvent();
    EXPECT_FALSE(canvas->undoManager()->canUndo());
    EXPECT_FALSE(canvas->exportMode());
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(canvas->cursorType(), 0);
    EXPECT_FALSE(canvas->pathLayer()->path());
    EXPECT_TRUE(canvas->pathLayer()->lineDashPattern().empty());
    // The frame and the layers to export survive leaving.
    EXPECT_EQ(canvas->currentExportFrame(), joint);
    EXPECT_EQ(exportedNames(), (std::vector<QString>{"a", "b"}));
}

// With nothing selected the export is the whole scene: every root that shows, in a frame
// around them (the canvas itself when none shows), never an empty frame; entering is no edit.
// A later entry finds the frame as it was left.
TEST_F(PMPathViewExportMode, EnteringWithNothingSelectedFramesEveryRootThatShows) {
    struct Case {
        const char* name;
        std::vector<bool> hidden; // of a, b, c
        std::vector<QString> exported;
    } cases[] = {
        {"all shown", {false, false, false}, {"a", "b", "c"}},
        {"a hidden root stays out", {false, true, false}, {"a", "c"}},
        {"none shown: the canvas is the frame", {true, true, true}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = rectLayer(QStringLiteral("a"), {10, 20, 30, 30});
        auto b = rectLayer(QStringLiteral("b"), {300, 250, 40, 40});
        auto d = rectLayer(QStringLiteral("c"), {120, 100, 20, 10});
        const std::vector<std::shared_ptr<ZVPathGroup>> all{a, b, d};
        PMPathView::GroupList shown;
        for (std::size_t i = 0; i < all.size(); ++i) {
            all[i]->setHidden(c.hidden[i]);
            if (!c.hidden[i])
                shown.push_back(all[i]);
        }
        canvas = KMPathView::make({0, 0, 400, 300});
        canvas->setEventSource(source);
        canvas->_setPathContainers({a, b, d});
        endEvent();
        ASSERT_TRUE(selection().empty());
        enterExportMode();
        const cg::Rect expected = shown.empty() ? cg::Rect{0, 0, 400, 300} : canvas->precisionBoundOfPathContainers(shown);
        EXPECT_EQ(canvas->currentExportFrame(), expected);
        EXPECT_FALSE(cg::rectIsEmpty(canvas->currentExportFrame()));
        EXPECT_EQ(exportedNames(), c.exported);
        EXPECT_FALSE(canvas->undoManager()->canUndo());
        EXPECT_FALSE(canvas->documentExportFrame().has_value()) << "no frame of the user's to keep";
        // Left and entered again: the same frame and layers.
        canvas->setExportMode(false);
        endEvent();
        enterExportMode();
        EXPECT_EQ(canvas->currentExportFrame(), expected);
        EXPECT_EQ(exportedNames(), c.exported);
        EXPECT_FALSE(canvas->undoManager()->canUndo());
        // The scene changed meanwhile: the next entry frames it as it is then.
        canvas->setExportMode(false);
        endEvent();
        for (const auto& layer : all)
            layer->setHidden(false);
        enterExportMode();
        EXPECT_EQ(canvas->currentExportFrame(), canvas->precisionBoundOfPathContainers({a, b, d}));
        EXPECT_EQ(exportedNames(), (std::vector<QString>{"a", "b", "c"}));
        // A frame the user draws is kept from one entry to the next.
        press({5, 5}, {{150, 150}});
        canvas->setExportMode(false);
        endEvent();
        enterExportMode();
        EXPECT_EQ(canvas->currentExportFrame(), (cg::Rect{5, 5, 145, 145}));
        EXPECT_EQ(canvas->documentExportFrame(), std::optional<cg::Rect>(cg::Rect{5, 5, 145, 145}));
    }
}

// The frame a document kept comes back as it was, without an undo step; entering the mode
// exports what lies in it and shows it.
TEST_F(PMPathViewExportMode, AFrameKeptWithTheDocumentComesBackAsItWas) {
    install({"a", "b", "c"}); // at x 0, 40 and 80
    EXPECT_FALSE(canvas->documentExportFrame().has_value()) << "none before one is set";
    const cg::Rect kept{35.25, 5.5, 80.125, 40};
    canvas->restoreDocumentExportFrame(kept);
    EXPECT_EQ(canvas->documentExportFrame(), std::optional<cg::Rect>(kept));
    EXPECT_FALSE(canvas->undoManager()->canUndo());
    enterExportMode();
    EXPECT_EQ(canvas->currentExportFrame(), kept);
    EXPECT_EQ(exportedNames(), (std::vector<QString>{"b", "c"}));
    ASSERT_TRUE(canvas->pathLayer()->path());
    EXPECT_EQ(canvas->pathLayer()->path()->bounds(), kept);
}

TEST_F(PMPathViewExportMode, ANewHighlightReplacesThePendingRemoval) {
    auto layers = install({"a", "b"});
    canvas->selectPathContainers({layers[0]});
    enterExportMode();
    loop.advance(0.6);
    canvas->setToExportPathContainers({layers[1]});
    loop.advance(0.6); // 1.2 s after the first: its removal was cancelled
    EXPECT_TRUE(highlightShown());
    const int redraws = canvas->displayRequests();
    loop.advance(0.41);
    EXPECT_FALSE(highlightShown());
    EXPECT_GT(canvas->displayRequests(), redraws) << "the canvas shows the outline gone";
}

TEST_F(PMPathViewExportMode, SettingTheFrameOutsideTheModeChangesNothing) {
    install({"a"});
    int announced = 0;
    auto watch = canvas->observe(QStringLiteral("currentExportFrame"), ns::ObservingOptionNew,
                                 [&](const QString&, ns::Object*, const ns::Change&) { ++announced; });
    canvas->setCurrentExportFrame({5, 5, 50, 50});
    EXPECT_EQ(canvas->currentExportFrame(), cg::kRectZero);
    EXPECT_TRUE(canvas->exportFrames().empty());
    EXPECT_EQ(announced, 0);
    EXPECT_FALSE(canvas->pathLayer()->path());
}

// A drawn rectangle must be wider and higher than 2 points to replace the frame.
TEST_F(PMPathViewExportMode, DrawnFrameThreshold) {
    struct Case {
        const char* name;
        cg::Point to;
        bool replaces;
    } cases[] = {
        {"2 x 2 keeps the previous frame", {202, 202}, false},
        {"3 x 2 keeps it", {203, 202}, false},
        {"3 x 3 replaces it", {203, 203}, true},
        {"dragged down and left: the lower corner is the smaller one", {150, 170}, true},
    };
    for (const Case& c : cases) {
        install({"a"});
        enterExportMode();
        canvas->setCurrentExportFrame({10, 10, 50, 50});
        const cg::Rect before = canvas->currentExportFrame();
        press({200, 200}, {{200.5, 200.5}, c.to});
        const cg::Rect expected = cg::rectFromPoints({200, 200}, c.to);
        EXPECT_EQ(canvas->currentExportFrame(), c.replaces ? expected : before) << c.name;
        if (c.replaces) {
            EXPECT_EQ(canvas->exportFrames(), std::vector<cg::Rect>{expected}) << c.name;
        }
        canvas->setExportMode(false);
        endEvent();
    }
}

// Layers whose unrotated bounds lie within 5 points of a drawn frame are exported; hidden
// layers are not.
TEST_F(PMPathViewExportMode, DrawnFrameExportsLayersWithinTheMargin) {
    auto inside = rectLayer(QStringLiteral("inside"), {20, 20, 30, 30});
    auto out4 = rectLayer(QStringLiteral("out4"), {96, 20, 8, 8});   // sticks out by 4
    auto out6 = rectLayer(QStringLiteral("out6"), {20, 96, 10, 10}); // sticks out by 6
    auto hidden = rectLayer(QStringLiteral("hidden"), {30, 30, 10, 10});
    hidden->setHidden(true);
    canvas->_setPathContainers({inside, out4, out6, hidden});
    enterExportMode();
    press({0, 0}, {{50, 50}, {100, 100}});
    EXPECT_EQ(canvas->currentExportFrame(), (cg::Rect{0, 0, 100, 100}));
    EXPECT_EQ(exportedNames(), (std::vector<QString>{"inside", "out4"}));
}

// A hidden layer among the selection draws nothing in the export and takes no room in the
// frame (the frame is what the picture shows); all hidden, the frame is empty.
TEST_F(PMPathViewExportMode, EnteringFramesOnlyTheLayersThatShow) {
    auto shown = rectLayer(QStringLiteral("shown"), {10, 10, 20, 20});
    auto hidden = rectLayer(QStringLiteral("hidden"), {210, 110, 20, 20});
    hidden->setHidden(true);
    canvas->_setPathContainers({shown, hidden});
    canvas->selectPathContainers({shown, hidden});
    endEvent();
    enterExportMode();
    EXPECT_EQ(canvas->currentExportFrame(), canvas->precisionBoundOfPathContainers({shown}));
    EXPECT_LT(canvas->currentExportFrame().size.width, 40);
    EXPECT_EQ(canvas->precisionBoundOfPathContainers({hidden}), cg::Rect{});
}

// A layer is measured by what it draws: a transform layer (which draws nothing itself) by the
// masked layer inside it, wherever the transform layer's own frame lies, and that layer by the
// part its oval mask leaves. A frame drawn around it exports it, so the still picture holds what
// the canvas (and the GIF, which draws the whole scene) shows there; a frame around its empty
// own frame does not; a double click on what it draws frames exactly that.
TEST_F(PMPathViewExportMode, ATransformLayerIsMeasuredByTheMaskedLayerItHolds) {
    auto cube = ZVPathGroup::pathWithTransformLayer();
    cube->setName(QStringLiteral("cube"));
    cube->setFrame({0, 0, 100, 100});
    auto square = rectLayer(QStringLiteral("square"), {150, 100, 60, 60});
    square->setBorderWidth(0);
    cube->addChild(square);
    auto hole = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect({160, 110, 40, 40}), {0, 0, 400, 300});
    hole->setShapeType(PMShapeTypeOval);
    hole->storeLayerType(ZVLayerKindMask);
    square->addChild(hole);
    auto other = rectLayer(QStringLiteral("other"), {230, 100, 20, 20});
    canvas->_setPathContainers({cube, other});
    ASSERT_EQ(square->layer()->mask(), hole->layer());
    const std::optional<cg::Rect> drawn = PMPathView::drawnBoundOfPathContainer(*cube);
    ASSERT_TRUE(drawn.has_value());
    EXPECT_EQ(*drawn, hole->bezierPathBoundsWithoutRotation());
    enterExportMode();
    press({140, 90}, {{270, 170}});
    EXPECT_EQ(exportedNames(), (std::vector<QString>{"cube", "other"}));
    press({0, 0}, {{110, 110}});
    EXPECT_TRUE(exportedNames().empty());
    doubleClick({180, 130});
    EXPECT_EQ(exportedNames(), (std::vector<QString>{"cube"}));
    EXPECT_EQ(canvas->currentExportFrame(), *drawn);
}

TEST_F(PMPathViewExportMode, MovingTheFrameCountsHiddenLayers) {
    auto shown = rectLayer(QStringLiteral("shown"), {10, 10, 20, 20});
    auto hidden = rectLayer(QStringLiteral("hidden"), {210, 10, 20, 20});
    hidden->setHidden(true);
    canvas->_setPathContainers({shown, hidden});
    enterExportMode();
    press({0, 0}, {{40, 40}});
    EXPECT_EQ(exportedNames(), (std::vector<QString>{"shown"}));
    // Pressed inside the frame: it follows the pointer step by step.
    press({20, 20}, {{120, 20}, {220, 20}});
    EXPECT_EQ(canvas->currentExportFrame(), (cg::Rect{200, 0, 40, 40}));
    EXPECT_EQ(exportedNames(), (std::vector<QString>{"hidden"}));
}

TEST_F(PMPathViewExportMode, DoubleClickFramesTheBackmostVisibleLayerUnderThePointer) {
    struct Case {
        const char* name;
        std::vector<bool> hidden; // of back (a), front (b)
        const char* framed;       // nullptr: nothing framed, a frame is drawn instead
    } cases[] = {
        {"of two visible layers the back one", {false, false}, "a"},
        {"a hidden back layer is passed over", {true, false}, "b"},
        {"both hidden: nothing is framed", {true, true}, nullptr},
    };
    for (const Case& c : cases) {
        auto a = rectLayer(QStringLiteral("a"), {10, 10, 60, 60});
        auto b = rectLayer(QStringLiteral("b"), {30, 30, 60, 60});
        a->setHidden(c.hidden[0]);
        b->setHidden(c.hidden[1]);
        canvas->_setPathContainers({a, b});
        enterExportMode();
        canvas->setCurrentExportFrame({300, 200, 50, 50});
        canvas->setToExportPathContainers({});
        doubleClick({50, 50});
        if (c.framed) {
            const auto& layer = QString::fromLatin1(c.framed) == QStringLiteral("a") ? a : b;
            EXPECT_EQ(canvas->currentExportFrame(), canvas->precisionBoundOfPathContainers({layer})) << c.name;
            EXPECT_EQ(exportedNames(), std::vector<QString>{QString::fromLatin1(c.framed)}) << c.name;
        } else {
            EXPECT_EQ(canvas->currentExportFrame(), (cg::Rect{300, 200, 50, 50})) << c.name;
            EXPECT_TRUE(exportedNames().empty()) << c.name;
        }
        canvas->setExportMode(false);
        endEvent();
    }
}

// Corner handles keep the opposite corner; there is no minimum and the frame may turn over.
TEST_F(PMPathViewExportMode, CornerHandlesResizeAndFlip) {
    struct Case {
        const char* name;
        cg::Point corner;
        cg::Point to;
        cg::Rect expected;
    } cases[] = {
        {"lower-left past the upper-right corner flips", {100, 100}, {260, 250}, {200, 200, 60, 50}},
        {"upper-right outwards", {200, 200}, {230, 240}, {100, 100, 130, 140}},
        {"upper-left onto the lower-right corner: an empty frame", {100, 200}, {200, 100}, {200, 100, 0, 0}},
        {"lower-right, grabbed 3 points off the corner", {203, 97}, {150, 50}, {100, 50, 50, 150}},
    };
    for (const Case& c : cases) {
        install({"a"});
        enterExportMode();
        canvas->setCurrentExportFrame({100, 100, 100, 100});
        canvas->setToExportPathContainers({});
        press(c.corner, {c.to});
        EXPECT_EQ(canvas->currentExportFrame(), c.expected) << c.name;
        EXPECT_TRUE(exportedNames().empty()) << c.name << ": resizing does not recompute the layers";
        canvas->setExportMode(false);
        endEvent();
    }
}

// Each change the user makes to the frame is one named undo step that brings the frame and
// its layers back; a press that changes nothing files none.
TEST_F(PMPathViewExportMode, EachFrameGestureIsOneNamedUndoStep) {
    struct Case {
        const char* name;
        cg::Point from;
        std::vector<cg::Point> to;
        const char* step;
    } cases[] = {
        {"a new frame drawn", {300, 300}, {{340, 330}}, "Export Frame"},
        {"the frame moved", {150, 150}, {{160, 150}, {180, 170}}, "Move Export Frame"},
        {"the frame resized by a corner", {200, 200}, {{230, 240}}, "Resize Export Frame"},
        {"a click inside the frame", {150, 150}, {{150, 150}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install({"a"});
        enterExportMode();
        canvas->setCurrentExportFrame({100, 100, 100, 100});
        canvas->setToExportPathContainers({});
        endEvent();
        canvas->undoManager()->removeAllActions();
        press(c.from, c.to);
        if (!c.step) {
            EXPECT_FALSE(canvas->undoManager()->canUndo());
        } else {
            ASSERT_TRUE(canvas->undoManager()->canUndo());
            EXPECT_EQ(canvas->undoManager()->undoActionName(), QString::fromLatin1(c.step));
            const cg::Rect changed = canvas->currentExportFrame();
            canvas->undoManager()->undo();
            EXPECT_EQ(canvas->currentExportFrame(), (cg::Rect{100, 100, 100, 100}));
            EXPECT_TRUE(exportedNames().empty());
            canvas->undoManager()->redo();
            EXPECT_EQ(canvas->currentExportFrame(), changed);
        }
        canvas->setExportMode(false);
        endEvent();
    }
}

TEST_F(PMPathViewExportMode, ModesExcludeOneAnother) {
    auto layers = install({"a"});
    canvas->setVertexMode(true);
    canvas->setTransformMode(true);
    enterExportMode();
    EXPECT_FALSE(canvas->vertexMode());
    EXPECT_FALSE(canvas->transformMode());

    canvas->setVertexMode(true);
    EXPECT_FALSE(canvas->exportMode());
    canvas->setVertexMode(false);

    enterExportMode();
    canvas->setTransformMode(true);
    EXPECT_FALSE(canvas->exportMode());
    canvas->setTransformMode(false);

    for (std::uint16_t key : {ui::key::Escape, ui::key::Return}) {
        enterExportMode();
        canvas->keyDown(Event::keyDown(key));
        EXPECT_FALSE(canvas->exportMode()) << key;
    }
}

TEST_F(PMPathViewExportMode, CursorRectanglesSitOnTheFrameCorners) {
    install({"a"});
    enterExportMode();
    canvas->setCurrentExportFrame({100, 100, 100, 50});
    for (cg::Point corner : {cg::Point{100, 100}, cg::Point{100, 150}, cg::Point{200, 150}, cg::Point{200, 100}})
        EXPECT_TRUE(canvas->cursorAtPoint(corner).has_value()) << corner.x << "," << corner.y;
    EXPECT_FALSE(canvas->cursorAtPoint({150, 125}).has_value());
    canvas->setExportMode(false);
    EXPECT_FALSE(canvas->cursorAtPoint({100, 100}).has_value());
}

TEST_F(PMPathViewExportMode, PressesInExportModeNeitherSelectNorMove) {
    auto layers = install({"a", "b"});
    enterExportMode();
    const cg::Rect before = layers[0]->bezierPathBounds();
    press({10, 20}, {{40, 50}});
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(layers[0]->bezierPathBounds(), before);
}

// Dragging a frame moves no layer: the widget keeps the scene as a picture and draws only the
// frame at each step, and what it shows is what a full redraw shows.
TEST_F(PMPathViewExportMode, FrameDragsDrawTheSceneFromAPicture) {
    auto layers = install({"a", "b", "c"});
    layers[1]->setFillColor(cg::Color::colorWithDeviceRed(0.9, 0.2, 0.1));
    enterExportMode();
    KMPathCanvasWidget widget(canvas);
    auto script = std::make_shared<ExportFrameScript>();
    script->widget = &widget;
    for (int s = 1; s <= 3; ++s)
        script->drag({150.0 + 30 * s, 150.0 + 20 * s});
    script->up({240, 210}); // where the last drag step left the pointer
    canvas->setEventSource(script);
    canvas->mouseDown(Event::mouse(EventType::LeftMouseDown, {150, 150}));
    canvas->setEventSource(nullptr);
    EXPECT_EQ(script->cached, (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(widget.dragCacheActive());
    const QImage full = widget.composeFrame(1);
    ASSERT_EQ(script->lastFrame.size(), full.size());
    // The release changes only the highlight of the layers to export.
    canvas->removeHighlightPathContainers();
    EXPECT_LE(exportFrameDifference(script->lastFrame, widget.composeFrame(1)), 0);
}

} // namespace
