// The add-layer tool: arming, the drawn frame (click, drag, Shift, vertical drag), the ratio
// lock, undo, and the cursors it pushes and pops.
#include "CanvasTestSupport.h"

#include "layers/ZVWEmitter.h"
#include "platform/ca/EmitterCell.h"
#include "platform/ca/EmitterLayer.h"

using namespace canvastest;

using KMPathViewAddLayer = ScriptedCanvasTest;

TEST_F(KMPathViewAddLayer, DrawnFramesPerDrag) {
    struct Case {
        cg::Point press;
        std::vector<cg::Point> drag;
        std::uint64_t modifiers;
        cg::Rect frame;
        bool ratioLocked;
    };
    const std::vector<Case> table{
        {{100, 100}, {}, 0, {60, 60, 80, 80}, false},                          // a click: 80 x 80 about it
        {{100, 100}, {{100, 150}}, 0, {60, 110, 80, 80}, false},               // purely vertical
        {{100, 100}, {{160, 130}}, 0, {100, 100, 60, 30}, false},
        {{100, 100}, {{160, 130}}, ui::kShiftKeyMask, {100, 100, 60, 60}, true},  // square, upward
        {{100, 100}, {{160, 70}}, ui::kShiftKeyMask, {100, 40, 60, 60}, true},    // square, downward
    };
    for (const Case& c : table) {
        install({"a"});
        canvas->undoManager()->removeAllActions();
        canvas->addNewCALayer();
        EXPECT_TRUE(canvas->isAddingLayer());
        press(c.press, c.drag, c.modifiers);
        EXPECT_FALSE(canvas->isAddingLayer());
        ASSERT_EQ(canvas->roots().size(), 2u);
        const auto layer = canvas->roots().back();
        EXPECT_EQ(layer->bezierPathBounds(), c.frame) << c.drag.size();
        EXPECT_EQ(layer->lockRatioEnabled(), c.ratioLocked);
        EXPECT_EQ(selection(), (std::vector<ns::IndexPath>{ns::IndexPath{1}}));
        canvas->undoManager()->undo();
        EXPECT_EQ(canvas->roots().size(), 1u) << "undo removes the drawn layer";
    }
}

TEST_F(KMPathViewAddLayer, KeysArmKindsAndTheCursorsComeOffAgain) {
    install({"a"});
    int cursors = 0;
    canvas->setCursorHandler([&](const QString& name, cg::Point) { cursors += name.isEmpty() ? -1 : 1; });
    struct Case {
        std::uint16_t key;
        std::int32_t kind;
    };
    for (const Case& c : {Case{ui::key::W, ZVLayerKindView}, Case{ui::key::E, ZVLayerKindEmitter}, Case{ui::key::L, ZVLayerKindBasic}}) {
        canvas->keyDown(ui::Event::keyDown(c.key));
        EXPECT_TRUE(canvas->isAddingLayer());
        press({50, 50}, {{90, 80}});
        auto layer = std::dynamic_pointer_cast<ZVPathGroup>(canvas->roots().back());
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->layerType(), c.kind);
        EXPECT_EQ(cursors, 0) << "the tool pops exactly what it pushed";
    }
    // The transform layer's action arms the tool as the keys do.
    canvas->addNewTransformLayer();
    EXPECT_TRUE(canvas->isAddingLayer());
    press({50, 50}, {{90, 80}});
    auto transform = std::dynamic_pointer_cast<ZVPathGroup>(canvas->roots().back());
    ASSERT_TRUE(transform);
    EXPECT_EQ(transform->layerType(), ZVLayerKindTransform);
    EXPECT_EQ(cursors, 0);
}

// A transform layer is drawn like the other kinds: it has the frame dragged (its live layer too),
// draws no fill of its own, and keeps the frame when read back from the document's archive.
TEST_F(KMPathViewAddLayer, ATransformLayerHasTheDraggedFrameWhichReadsBack) {
    install({"a"});
    canvas->undoManager()->removeAllActions();
    canvas->addNewTransformLayer();
    press({100, 100}, {{130, 120}, {160, 140}}, 0);
    ASSERT_EQ(canvas->roots().size(), 2u);
    auto layer = std::dynamic_pointer_cast<ZVPathGroup>(canvas->roots().back());
    ASSERT_TRUE(layer && layer->layer());
    EXPECT_EQ(layer->layerType(), ZVLayerKindTransform);
    const cg::Rect frame{100, 100, 60, 40};
    EXPECT_EQ(layer->bezierPathBounds(), frame);
    EXPECT_EQ(layer->layer()->bounds().size, frame.size);
    EXPECT_EQ(selection(), (std::vector<ns::IndexPath>{ns::IndexPath{1}}));
    layer->setFillColor(cg::Color::colorWithDeviceRed(1, 0, 0));
    EXPECT_EQ(layer->layer()->backgroundColor().alpha, 0) << "no fill drawn";

    const std::vector<std::shared_ptr<PMPathGroup>> back = rootsReadBack(*canvas);
    ASSERT_EQ(back.size(), 2u);
    auto read = std::dynamic_pointer_cast<ZVPathGroup>(back[1]);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->layerType(), ZVLayerKindTransform);
    EXPECT_EQ(read->bezierPathBounds(), frame);
    canvas->_setPathContainers(back);
    ASSERT_TRUE(read->layer());
    EXPECT_EQ(read->layer()->bounds().size, frame.size);
    EXPECT_EQ(read->layer()->position(), layer->layer()->position());
}

// A drawn emitter emits from the middle of its frame, and its particles are small and stay
// near it.
TEST_F(KMPathViewAddLayer, ADrawnEmitterEmitsFromTheMiddleOfItsFrame) {
    install({"a"});
    canvas->addNewEmitterLayer();
    press({100, 100}, {{120, 110}, {160, 140}}, 0);
    ASSERT_EQ(canvas->roots().size(), 2u);
    auto layer = std::dynamic_pointer_cast<ZVPathGroup>(canvas->roots().back());
    ASSERT_TRUE(layer && layer->emitterLayer());
    EXPECT_EQ(layer->bezierPathBounds(), (cg::Rect{100, 100, 60, 40}));
    EXPECT_EQ(layer->emitterLayer()->emitterPosition(), (cg::Point{30, 20}));
    EXPECT_EQ(layer->emitter()->emitterXPos(), 30) << "the inspector's numbers follow";
    const auto& cell = *layer->emitterLayer()->emitterCells().front();
    EXPECT_LE((cell.velocity() + cell.velocityRange()) * (cell.lifetime() + cell.lifetimeRange()), 60);
    EXPECT_LT(cell.scale(), 1);
}
