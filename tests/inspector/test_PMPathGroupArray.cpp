#include "InspectorTestSupport.h"

namespace {

using inspectortest::InspectorTest;
using inspectortest::Kind;

class ProxyTest : public InspectorTest {
protected:
    void SetUp() override {
        layers = install({Kind::Rect, Kind::Rect, Kind::Rect});
        undo().disableUndoRegistration();
        for (auto& l : layers)
            l->setOpacity(0.5);
        undo().enableUndoRegistration();
        endEvent();
        undo().removeAllActions();
        select({0, 1, 2});
        proxy = inspector->pathGroupArray();
        ASSERT_NE(proxy, nullptr);
    }
    std::vector<std::shared_ptr<ZVPathGroup>> layers;
    PMPathGroupArray* proxy = nullptr;
};

TEST_F(ProxyTest, ReadsTheCommonValueOrNil) {
    EXPECT_DOUBLE_EQ(proxy->valueForKeyPath(QStringLiteral("opacity")).toDouble(), 0.5);
    undo().disableUndoRegistration();
    layers[1]->setOpacity(0.7);
    undo().enableUndoRegistration();
    EXPECT_TRUE(proxy->valueForKeyPath(QStringLiteral("opacity")).isNil());
    // Through the inspector's key path, as every bound control reads it.
    EXPECT_TRUE(inspector->valueForKeyPath(QStringLiteral("selectedPathContainer.opacity")).isNil());
}

// While the controls read a new selection each key is read from the layers once; what they
// read still follows a write through the proxy and new layers, and the reads end with them.
TEST_F(ProxyTest, ValuesReadOnceForTheControlsFollowWritesAndNewLayers) {
    const QString opacity = QStringLiteral("opacity");
    auto shared = std::static_pointer_cast<PMPathGroupArray>(proxy->shared_from_this());
    {
        PMPathGroupArray::SharedReads reads(shared);
        EXPECT_DOUBLE_EQ(proxy->valueForKeyPath(opacity).toDouble(), 0.5);
        inspector->setValueForKeyPath(ns::Value(0.3), QStringLiteral("selectedPathContainer.opacity"));
        EXPECT_DOUBLE_EQ(proxy->valueForKeyPath(opacity).toDouble(), 0.3);
        // Other layers, one of them with another value: a mixed value.
        auto other = makeLayer(Kind::Rect, QStringLiteral("other"), 200);
        other->setOpacity(0.9);
        proxy->setPathGroups({layers[0], layers[1], other});
        EXPECT_TRUE(proxy->valueForKeyPath(opacity).isNil());
        proxy->setPathGroups({layers[0], layers[1]});
        EXPECT_DOUBLE_EQ(proxy->valueForKeyPath(opacity).toDouble(), 0.3);
    }
    // A layer changed by itself afterwards is read as it is now.
    layers[1]->setOpacity(0.8);
    EXPECT_TRUE(proxy->valueForKeyPath(opacity).isNil());
}

TEST_F(ProxyTest, AWriteReachesEveryLayerAsOneUndoStepWithoutAStepOfItsOwn) {
    const std::size_t before = undo().undoCount();
    inspector->setValueForKeyPath(ns::Value(0.3), QStringLiteral("selectedPathContainer.opacity"));
    endEvent();
    for (auto& l : layers)
        EXPECT_DOUBLE_EQ(l->opacity(), 0.3);
    EXPECT_EQ(undo().undoCount(), before + 1);
    undo().undo();
    for (auto& l : layers)
        EXPECT_DOUBLE_EQ(l->opacity(), 0.5);
    // Nothing of the proxy's own copy is left to undo.
    EXPECT_FALSE(undo().canUndo());
}

// The canvas refits its selection frame once after a write to every selected layer; the
// frame then fits the changed layers, and later changes refit it as before.
TEST_F(ProxyTest, AWriteLeavesTheSelectionFrameFittingTheChangedLayers) {
    inspector->setValueForKeyPath(ns::Value(180.0), QStringLiteral("selectedPathContainer.width"));
    endEvent();
    for (auto& l : layers)
        ASSERT_DOUBLE_EQ(l->width(), 180.0);
    const cg::Rect afterWrite = canvas->selectionsBound();
    canvas->updateSelectionBoundsForSelectedPathContainers();
    EXPECT_EQ(afterWrite, canvas->selectionsBound());
    EXPECT_GE(afterWrite.size.width, 180.0);
    // Nothing is left held: a change of one layer refits the frame at once.
    layers[0]->setWidth(260);
    EXPECT_GE(canvas->selectionsBound().size.width, 260.0);
}

TEST_F(ProxyTest, TheNameIsTheProxysOwn) {
    EXPECT_EQ(proxy->valueForKeyPath(QStringLiteral("name")).toString(), PMPathGroupArray::kMultipleSelectionsName);
    proxy->setValueForKey(ns::Value(QStringLiteral("Renamed")), QStringLiteral("name"));
    EXPECT_EQ(proxy->valueForKeyPath(QStringLiteral("name")).toString(), QStringLiteral("Renamed"));
    for (auto& l : layers)
        EXPECT_NE(l->name(), QStringLiteral("Renamed"));
}

TEST_F(ProxyTest, StoredValuesStandInForTheComputedOnes) {
    proxy->setValueForKey(ns::Value(77.0), QStringLiteral("xPos"));
    for (auto& l : layers)
        EXPECT_DOUBLE_EQ(l->xPos(), 77.0);
    EXPECT_DOUBLE_EQ(proxy->storedValues().xPos, 77.0);
    // The proxy itself moved nothing of its own path.
    EXPECT_TRUE(proxy->bezierPathBounds() == cg::rectUnion(cg::rectUnion(layers[0]->bezierPathBounds(), layers[1]->bezierPathBounds()),
                                                           layers[2]->bezierPathBounds()));
}

TEST_F(ProxyTest, ObserversOfTheProxysKeyHearAWrite) {
    int heard = 0;
    auto token = inspector->observe(QStringLiteral("selectedPathContainer.borderWidth"), ns::ObservingOptionNew,
                                    [&](const QString&, ns::Object*, const ns::Change& c) {
                                        ++heard;
                                        EXPECT_DOUBLE_EQ(c.newValue.toDouble(), 4.0);
                                    });
    inspector->setValueForKeyPath(ns::Value(4.0), QStringLiteral("selectedPathContainer.borderWidth"));
    EXPECT_GE(heard, 1);
}

TEST(PMPathGroupArrayAlone, WithoutLayersAWriteChangesOnlyTheProxy) {
    auto proxy = PMPathGroupArray::make<PMPathGroupArray>();
    proxy->setValueForKey(ns::Value(3.0), QStringLiteral("borderWidth"));
    EXPECT_DOUBLE_EQ(proxy->valueForKeyPath(QStringLiteral("borderWidth")).toDouble(), 3.0);
    EXPECT_TRUE(proxy->bezierPath().isEmpty());
    EXPECT_TRUE(proxy->bezierPathBounds() == cg::Rect{});
}

} // namespace

// Width and height are read together for the controls, each still shared or mixed by itself,
// as either key read alone answers.
TEST_F(ProxyTest, WidthAndHeightReadTogetherAreEachSharedOrMixedAlone) {
    auto shared = std::static_pointer_cast<PMPathGroupArray>(proxy->shared_from_this());
    const QString width = QStringLiteral("width"), height = QStringLiteral("height");
    struct Case {
        const char* changed;
        bool widthMixed, heightMixed;
    };
    for (const Case& c : {Case{"height", false, true}, Case{"width", true, false}, Case{nullptr, false, false}}) {
        SCOPED_TRACE(c.changed ? c.changed : "none");
        undo().disableUndoRegistration();
        for (auto& l : layers) {
            l->setValueForKey(ns::Value(40.0), width);
            l->setValueForKey(ns::Value(30.0), height);
        }
        if (c.changed)
            layers[2]->setValueForKey(ns::Value(55.0), QString::fromLatin1(c.changed));
        undo().enableUndoRegistration();
        const double expectedWidth = layers[0]->width(), expectedHeight = layers[0]->height();
        auto check = [&] {
            const ns::Value w = proxy->valueForKeyPath(width), h = proxy->valueForKeyPath(height);
            EXPECT_EQ(w.isNil(), c.widthMixed);
            EXPECT_EQ(h.isNil(), c.heightMixed);
            if (!c.widthMixed) {
                EXPECT_DOUBLE_EQ(w.toDouble(), expectedWidth);
            }
            if (!c.heightMixed) {
                EXPECT_DOUBLE_EQ(h.toDouble(), expectedHeight);
            }
        };
        {
            PMPathGroupArray::SharedReads reads(shared);
            check();
            check();
        }
        check();
    }
}
