// The layer list's icons: which edits draw them again, the icons of an installed scene and of
// a new shape, and the queue that hands out one icon per tick.
#include "CanvasTestSupport.h"

#include "platform/cg/Image.h"

namespace {

using namespace canvastest;

using PMPathViewIcons = CanvasTest;

std::shared_ptr<cg::Image> solidIcon() {
    return std::make_shared<cg::Image>(cg::Image::imageWithSize({24, 24}, false, [](cg::GraphicsContext&) {}));
}

TEST_F(PMPathViewIcons, EditsThatChangeTheLookDrawTheIconAgain) {
    auto layers = install({"a"});
    const auto& layer = layers[0];
    struct Case {
        const char* name;
        std::function<void()> edit;
        bool redrawn;
    } cases[] = {
        {"fill colour", [&] { layer->setFillColor(cg::Color::colorWithDeviceRed(1, 0, 0)); }, true},
        {"border width", [&] { layer->setBorderWidth(3); }, true},
        {"hidden", [&] { layer->setHidden(true); }, true},
        {"a position or size report", [&] { canvas->pathContainerDidUpdate(*layer, PMPathUpdateTypePositionOrSize); }, false},
        {"a rotation report", [&] { canvas->pathContainerDidUpdate(*layer, PMPathUpdateTypeRotation); }, false},
        {"locked", [&] { layer->setLocked(true); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer->setIcon(solidIcon());
        const std::shared_ptr<cg::Image> before = layer->icon();
        c.edit();
        EXPECT_EQ(layer->icon() != before, c.redrawn);
        if (c.redrawn) {
            EXPECT_TRUE(layer->icon() && layer->icon()->isValid());
        }
        endEvent();
    }
}

TEST_F(PMPathViewIcons, AnInstalledSceneGetsItsIconsASecondLaterAndANewShapeAtOnce) {
    auto layers = install({"a", "b"});
    EXPECT_FALSE(layers[0]->icon());
    loop.advance(0.9);
    EXPECT_FALSE(layers[1]->icon());
    loop.advance(0.2);
    EXPECT_TRUE(layers[0]->icon() && layers[0]->icon()->isValid());
    EXPECT_TRUE(layers[1]->icon() && layers[1]->icon()->isValid());

    auto source = std::make_shared<ui::ScriptedEventSource>();
    canvas->setEventSource(source);
    canvas->armAddShape(PMAddShapeRect);
    source->drag({200, 150});
    source->up({200, 150});
    canvas->mouseDown(ui::Event::mouse(ui::EventType::LeftMouseDown, {100, 100}));
    ASSERT_EQ(canvas->roots().size(), 3u);
    EXPECT_TRUE(canvas->roots().back()->icon()) << "the new shape shows in the list with its icon";
}

// A refresh of thousands of layers must not hold up the window: a fixed number of icons is
// drawn at once and as many at each later turn of the run loop.
class PMPathViewManyIcons : public CanvasTest {
protected:
    PMPathViewManyIcons() {
        for (std::size_t i = 0; i < 4 * k; ++i)
            layers.push_back(rectLayer(QStringLiteral("l%1").arg(i), {double(i % 40) * 10, double(i / 40) * 10, 8, 8}));
        canvas->_setPathContainers(layers);
        loop.advance(1.1); // the installation's own icons
        for (const auto& layer : layers)
            layer->setIcon(nullptr);
    }
    std::size_t drawn() const {
        return std::size_t(std::count_if(layers.begin(), layers.end(), [](const auto& l) { return bool(l->icon()); }));
    }
    const std::size_t k = PMPathView::kIconsPerTurn;
    std::vector<std::shared_ptr<PMPathGroup>> layers;
};

TEST_F(PMPathViewManyIcons, AFixedNumberIsDrawnPerTurnOnceEachSkippingLayersTakenOut) {
    canvas->updateIconForPathContainers(layers, 0);
    EXPECT_EQ(drawn(), k) << "the first at once";
    EXPECT_EQ(canvas->waitingIconCount(), 3 * k);
    loop.fireDue();
    EXPECT_EQ(drawn(), 2 * k) << "as many again at the next turn";

    // Asked for again while they wait, the last layers keep one place each (and the next
    // batch is drawn now).
    canvas->updateIconForPathContainers({layers.begin() + std::ptrdiff_t(3 * k), layers.end()}, 0);
    EXPECT_EQ(canvas->waitingIconCount(), k);
    EXPECT_EQ(drawn(), 3 * k);

    // One drawn on its own meanwhile no longer waits; one taken out of the canvas is skipped.
    const std::shared_ptr<PMPathGroup> alone = layers[3 * k + 1];
    canvas->updateIconForPathContainer(alone, 0);
    EXPECT_EQ(canvas->waitingIconCount(), k - 1);
    const std::shared_ptr<PMPathGroup> removed = layers[3 * k + 2];
    canvas->removeItem(removed);

    loop.fireDue();
    EXPECT_EQ(canvas->waitingIconCount(), 0u);
    EXPECT_EQ(drawn(), layers.size() - 1);
    EXPECT_FALSE(removed->icon()) << "a layer taken out meanwhile is skipped";
}

TEST_F(PMPathViewManyIcons, TheLayersWantedFirstAreDrawnFirst) {
    // The rows the layer list shows: the last layers.
    const std::vector<std::shared_ptr<PMPathGroup>> shown{layers.end() - 3, layers.end()};
    canvas->setIconsWantedFirst([&] { return shown; });
    canvas->updateIconForPathContainers(layers, 0);
    EXPECT_EQ(drawn(), k);
    for (const auto& layer : shown)
        EXPECT_TRUE(layer->icon()) << layer->storedName().toStdString();
    EXPECT_FALSE(layers[k - 1]->icon()) << "the rest in order after them";
    for (int turn = 0; turn < 4 && canvas->waitingIconCount() > 0; ++turn)
        loop.fireDue();
    EXPECT_EQ(drawn(), layers.size());
}

TEST_F(PMPathViewIcons, TheQueueAppliesOneIconPerTick) {
    auto layers = install({"a", "b", "c"});
    loop.advance(1.1); // the installation's own icons
    std::vector<std::shared_ptr<cg::Image>> icons{solidIcon(), solidIcon(), solidIcon()};
    canvas->addToQueueSetIcon(icons[0], layers[0]);
    EXPECT_EQ(layers[0]->icon(), icons[0]) << "the first at once";
    canvas->addToQueueSetIcon(icons[1], layers[1]);
    canvas->addToQueueSetIcon(icons[1], layers[1]);
    canvas->addToQueueSetIcon(icons[2], layers[2]);
    EXPECT_EQ(canvas->queuedIconCount(), 2u) << "the same icon for the same layer is queued once";
    EXPECT_NE(layers[1]->icon(), icons[1]);
    loop.advance(0.1);
    EXPECT_EQ(layers[1]->icon(), icons[1]);
    EXPECT_NE(layers[2]->icon(), icons[2]);
    loop.advance(0.1);
    EXPECT_EQ(layers[2]->icon(), icons[2]);
    EXPECT_TRUE(canvas->iconTimerRunning());
    loop.advance(0.1);
    EXPECT_FALSE(canvas->iconTimerRunning()) << "a tick that finds the queue empty stops the timer";

    // A later icon starts a new timer; a layer gone by its tick is skipped.
    auto gone = rectLayer(QStringLiteral("gone"));
    canvas->addToQueueSetIcon(icons[0], layers[2]);
    canvas->addToQueueSetIcon(icons[1], gone);
    gone.reset();
    canvas->addToQueueSetIcon(icons[2], layers[0]);
    EXPECT_EQ(layers[2]->icon(), icons[0]);
    loop.advance(0.25);
    EXPECT_EQ(layers[0]->icon(), icons[2]);
    EXPECT_EQ(canvas->queuedIconCount(), 0u);
}

} // namespace
