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
TEST_F(PMPathViewIcons, ARefreshOfManyLayersDrawsAFixedNumberOfIconsPerTurn) {
    const std::size_t k = PMPathView::kIconsPerTurn;
    std::vector<std::shared_ptr<PMPathGroup>> layers;
    for (std::size_t i = 0; i < 3 * k; ++i)
        layers.push_back(rectLayer(QStringLiteral("l%1").arg(i), {double(i % 40) * 10, double(i / 40) * 10, 8, 8}));
    canvas->_setPathContainers(layers);
    loop.advance(1.1); // the installation's own icons
    auto drawn = [&] {
        return std::size_t(std::count_if(layers.begin(), layers.end(), [](const auto& l) { return bool(l->icon()); }));
    };
    ASSERT_EQ(drawn(), layers.size());
    for (const auto& layer : layers)
        layer->setIcon(nullptr);

    canvas->updateIconForPathContainers(layers, 0);
    EXPECT_EQ(drawn(), k) << "the first at once";
    EXPECT_EQ(canvas->waitingIconCount(), 2 * k);
    canvas->updateIconForPathContainers(layers, 0);
    EXPECT_EQ(canvas->waitingIconCount(), 2 * k) << "a layer asked for again while it waits keeps one place";

    // One drawn on its own meanwhile no longer waits; one taken out of the canvas is skipped.
    const std::shared_ptr<PMPathGroup> alone = layers[2 * k + 1];
    canvas->updateIconForPathContainer(alone, 0);
    EXPECT_EQ(canvas->waitingIconCount(), 2 * k - 1);
    const std::shared_ptr<PMPathGroup> removed = layers[2 * k + 2];
    canvas->removeItem(removed);

    loop.fireDue();
    EXPECT_EQ(drawn(), 2 * k + 1) << "as many again at the next turn";
    loop.fireDue();
    EXPECT_EQ(canvas->waitingIconCount(), 0u);
    EXPECT_EQ(drawn(), layers.size() - 1);
    EXPECT_FALSE(removed->icon()) << "a layer taken out meanwhile is skipped";
    loop.fireDue();
    EXPECT_EQ(drawn(), layers.size() - 1);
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
