// The replicator and emitter layer wrappers and the emitter cell wrapper.
#include "LayersTestSupport.h"

#include "layers/ZVEffectLayer.h"
#include "layers/ZVEmitterCell.h"
#include "layers/ZVLiveValues.h"
#include "layers/ZVWEmitter.h"
#include "layers/ZVWReplicator.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/cg/Image.h"

#include <cmath>
#include <limits>

namespace {

using layerstest::LayersTest;

class LiveWrapperTest : public LayersTest {
protected:
    int propertyUpdates(const std::shared_ptr<ns::Object>& wrapper) {
        tokens.push_back(wrapper->observe("propertyUpdated", 0,
                                          [this](const QString&, ns::Object*, const ns::Change&) { ++updates; }));
        return updates;
    }
    int updates = 0;
    std::vector<std::shared_ptr<ns::Object::Observation>> tokens;
};

TEST_F(LiveWrapperTest, ReplicatorKeyedChangeReachesTheLiveLayerWithUndo) {
    auto live = ca::ReplicatorLayer::layer();
    live->setInstanceCount(3);
    auto w = ZVWReplicator::initWitOwnerReplicatorLayer(live);
    EXPECT_EQ(w->instanceCount(), 3);
    EXPECT_EQ(w->undoManager(), canvas->undo);
    propertyUpdates(w);

    w->setValueForKey(ns::Value(5), "instanceCount");
    loop.advance(0.2);
    w->setValueForKey(ns::Value(0.25), "instanceDelay");
    endEvent();
    EXPECT_EQ(w->instanceCount(), 5);
    EXPECT_EQ(live->instanceCount(), 5);
    EXPECT_EQ(live->instanceDelay(), 0.25);

    // One announcement, 0.5 s after the last of the burst, with a code refresh inside it.
    loop.advance(0.49);
    EXPECT_EQ(updates, 0);
    loop.advance(0.02);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(w->propertyUpdated());
    EXPECT_EQ(canvas->codeRefreshes, 1);

    canvas->undo->undo();
    EXPECT_EQ(w->instanceCount(), 3);
    EXPECT_EQ(live->instanceCount(), 3);
    EXPECT_EQ(live->instanceDelay(), 0);
    canvas->undo->redo();
    EXPECT_EQ(live->instanceCount(), 5);
}

TEST_F(LiveWrapperTest, ReplicatorColourAndTransform) {
    auto live = ca::ReplicatorLayer::layer();
    auto w = ZVWReplicator::initWitOwnerReplicatorLayer(live);
    const cg::Color red = cg::Color::redColor();
    w->setValueForKey(ns::Value(red), "instanceColor");
    EXPECT_EQ(live->instanceColor(), red);

    // Until set through the wrapper its instance transform is all zeros.
    EXPECT_EQ(w->instanceTransform().m11, 0);
    propertyUpdates(w);
    const auto m = cg::Transform3D::makeTranslation(10, 0, 0);
    w->setInstanceTransform(m);
    EXPECT_EQ(live->instanceTransform(), m);
    EXPECT_EQ(updates, 1); // at once
    EXPECT_EQ(canvas->undo->undoCount(), 0u);
}

TEST_F(LiveWrapperTest, ReplicatorWrapsAnEffectLayerToo) {
    auto effect = ZVEffectLayer::layer();
    effect->setInstanceCount(4);
    auto w = ZVWReplicator::initWitOwnerReplicatorLayer(effect);
    EXPECT_EQ(w->instanceCount(), 4);
    w->setValueForKey(ns::Value(0.5), "instanceDelay");
    EXPECT_EQ(effect->instanceDelay(), 0.5);
}

// Values from documents or fields that no live layer can hold are refused or clamped.
TEST_F(LiveWrapperTest, BadValuesNeverReachTheLiveLayer) {
    struct Case {
        const char* key;
        ns::Value value;
        bool refused;
        double stored;
    };
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"instanceCount", ns::Value(-3), false, 0},
        {"instanceCount", ns::Value(1e9), false, double(zv::kMaxInstanceCount)},
        {"instanceCount", ns::Value(1e300), true, 2},
        {"instanceDelay", ns::Value(nan), true, 0.5},
        {"instanceDelay", ns::Value(inf), true, 0.5},
        {"instanceRedOffset", ns::Value(1e300), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto live = ca::ReplicatorLayer::layer();
        live->setInstanceCount(2);
        live->setInstanceDelay(0.5);
        auto w = ZVWReplicator::initWitOwnerReplicatorLayer(live);
        const std::size_t undoBefore = canvas->undo->undoCount();
        w->setValueForKey(c.value, c.key);
        endEvent();
        EXPECT_EQ(canvas->undo->undoCount() == undoBefore, c.refused);
        EXPECT_EQ(live->valueForKey(c.key).toDouble(), c.stored);
        EXPECT_EQ(w->valueForKey(c.key).toDouble(), c.stored);
    }
}

TEST_F(LiveWrapperTest, UnknownKeysAreIgnored) {
    auto live = ca::EmitterLayer::layer();
    auto w = ZVWEmitter::initWithOwnerEmitterLayer(live);
    w->setValueForKey(ns::Value(3), "notAKey");
    endEvent();
    EXPECT_EQ(canvas->undo->undoCount(), 0u);
    EXPECT_TRUE(live->extraValues().empty());
}

TEST_F(LiveWrapperTest, EmitterPositionInTheInspectorsSense) {
    auto live = ca::EmitterLayer::layer();
    live->setBounds({{0, 0}, {200, 100}});
    live->setEmitterPosition({40, 30});
    auto w = ZVWEmitter::initWithOwnerEmitterLayer(live);
    EXPECT_EQ(w->emitterXPos(), 40);
    EXPECT_EQ(w->emitterYPos(), 30);
    EXPECT_EQ(w->emitterYPosFlipIfNeeded(), 70);
    canvas->generator->type = ZVCodeTypeMacOS;
    EXPECT_EQ(w->emitterYPosFlipIfNeeded(), 30);

    canvas->generator->type = ZVCodeTypeIOS;
    w->setValueForKey(ns::Value(20.0), "emitterYPosFlipIfNeeded");
    EXPECT_EQ(live->emitterPosition(), (cg::Point{40, 80}));
    w->setValueForKey(ns::Value(15.0), "emitterXPos");
    EXPECT_EQ(live->emitterPosition(), (cg::Point{15, 80}));
    EXPECT_TRUE(live->extraValues().empty()); // the numbers stay the wrapper's own

    // A platform change re-announces the shown y and moves nothing.
    int heard = 0;
    auto token = w->observe("emitterYPosFlipIfNeeded", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++heard; });
    canvas->generator->type = ZVCodeTypeMacOS;
    ns::NotificationCenter::defaultCenter().postNotificationName(kCodeTypeChangedNotification);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(live->emitterPosition(), (cg::Point{15, 80}));

    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(live->emitterPosition(), (cg::Point{40, 30}));
}

TEST_F(LiveWrapperTest, EmitterForwardsPlainKeys) {
    auto live = ca::EmitterLayer::layer();
    auto w = ZVWEmitter::initWithOwnerEmitterLayer(live);
    w->setValueForKey(ns::Value(QStringLiteral("circle")), "emitterShape");
    w->setValueForKey(ns::Value(2.5), "birthRate");
    w->setValueForKey(ns::Value(-1.0), "lifetime");
    EXPECT_EQ(live->emitterShape(), "circle");
    EXPECT_EQ(live->birthRate(), 2.5f);
    EXPECT_EQ(live->lifetime(), 0.0f);
}

TEST_F(LiveWrapperTest, ResumeRunsOnFromThePausedTime) {
    auto live = ca::EmitterLayer::layer();
    auto w = ZVWEmitter::initWithOwnerEmitterLayer(live);
    clock.setTime(10);
    live->setSpeed(0);
    live->setTimeOffset(2.0);
    w->resumeLayer(*live);
    EXPECT_EQ(live->speed(), 1);
    EXPECT_EQ(live->timeOffset(), 0);
    EXPECT_DOUBLE_EQ(live->localTimeAtMediaTime(10), 2.0);
    EXPECT_DOUBLE_EQ(live->localTimeAtMediaTime(11), 3.0);
}

class EmitterCellTest : public LiveWrapperTest {
protected:
    EmitterCellTest() {
        cell->setName("Cell");
        cell->setBirthRate(10);
        live->setEmitterCells({cell});
    }
    std::shared_ptr<ca::EmitterLayer> live = ca::EmitterLayer::layer();
    std::shared_ptr<ca::EmitterCell> cell = ca::EmitterCell::emitterCell();
};

TEST_F(EmitterCellTest, KeyedChangeReachesTheCellWithUndoAndAnnouncesAtOnce) {
    auto w = ZVEmitterCell::initWithEmitterCell(cell, live, nullptr);
    EXPECT_EQ(w->name(), "Cell");
    EXPECT_EQ(w->birthRate(), 10);
    propertyUpdates(w);
    w->setValueForKey(ns::Value(50.0), "birthRate");
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(cell->birthRate(), 50);
    EXPECT_EQ(live->valueForKeyPath("emitterCells.Cell.birthRate").toDouble(), 50);
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(cell->birthRate(), 10);
    EXPECT_EQ(w->birthRate(), 10);
}

TEST_F(EmitterCellTest, NilKeepsTheValueAndStillCountsAsAnEdit) {
    auto image = std::make_shared<cg::Image>(QImage(4, 4, QImage::Format_ARGB32_Premultiplied));
    cell->setContents(image);
    auto w = ZVEmitterCell::initWithEmitterCell(cell, live, nullptr);
    propertyUpdates(w);
    w->setValueForKey(ns::Value(), "contents");
    endEvent();
    EXPECT_EQ(cell->contents(), image);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(canvas->undo->undoCount(), 1u);
}

// Edits go to the wrapped cell itself: a renamed cell, or a name with a dot in it, still gets
// them (a key path built from the name would miss it or reach another cell).
TEST_F(EmitterCellTest, EditsFollowTheCellWhateverItsName) {
    auto twin = ca::EmitterCell::emitterCell();
    twin->setName("spark.big");
    live->setEmitterCells({cell, twin});
    auto w = ZVEmitterCell::initWithEmitterCell(twin, live, nullptr);
    w->setValueForKey(ns::Value(7.0), "velocity");
    EXPECT_EQ(twin->velocity(), 7);
    EXPECT_EQ(cell->velocity(), 0);
    twin->setName("Cell");
    w->setValueForKey(ns::Value(8.0), "velocity");
    EXPECT_EQ(twin->velocity(), 8);
    EXPECT_EQ(cell->velocity(), 0);
}

TEST_F(EmitterCellTest, CopyWrapsTheSameCellAndAWrapperCanBeRepointed) {
    auto w = ZVEmitterCell::initWithEmitterCell(cell, live, nullptr);
    auto c = w->copyAs<ZVEmitterCell>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->emitterCell(), cell);
    EXPECT_EQ(c->ownerLayer(), live);
    auto other = ca::EmitterCell::emitterCell();
    other->setName("Other");
    other->setEnabled(false);
    w->setEmitterCell(other, live);
    EXPECT_EQ(w->name(), "Other");
    EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(w->valueForKey("enabled").toBool(), false);
}

} // namespace
