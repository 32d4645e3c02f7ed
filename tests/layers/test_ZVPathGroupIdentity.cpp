#include "layers/ZVPathGroup.h"

#include "LayersTestSupport.h"
#include "platform/ca/Layer.h"
#include "platform/ns/NotificationCenter.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using layerstest::CanvasLayersTest;
using layerstest::LayersTest;

std::shared_ptr<ZVPathGroup> basic() {
    return ZVPathGroup::pathWithBasicLayerFrame({10, 10, 50, 50}, layerstest::kCanvasFrame);
}

// ---- Identity ----

class ZVPathGroupIdentityTest : public LayersTest {};

TEST_F(ZVPathGroupIdentityTest, IdentifierIsMadeOnceInItsCanonicalForm) {
    auto g = basic();
    const QString first = g->uniqueIdentifier();
    EXPECT_EQ(g->uniqueIdentifier(), first);
    static const QRegularExpression form(
        QStringLiteral("^p[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    EXPECT_TRUE(form.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(basic()->uniqueIdentifier(), first);
}

// A layer that never had an identifier keeps a fresh one as previous and has none until asked.
TEST_F(ZVPathGroupIdentityTest, ResetWithoutIdentifierKeepsAFreshOneAsPrevious) {
    auto g = basic();
    g->_resetUniqueIdentifier();
    const QString previous = g->prevUniqueIdentifier();
    EXPECT_EQ(previous.size(), 37);
    EXPECT_TRUE(previous.startsWith(u'p'));
    EXPECT_EQ(g->previousUniqueIdentifier(), previous);
    EXPECT_NE(g->uniqueIdentifier(), previous);
}

// Old documents: the root keeps its old identifier as previous; the child gets a new one and
// its previous identifier is left alone.
TEST_F(ZVPathGroupIdentityTest, MigrationResetSavesOnlyTheRootsPreviousIdentifier) {
    auto root = basic();
    auto child = basic();
    auto grandchild = basic();
    root->addChild(child);
    child->addChild(grandchild);
    root->setUniqueIdentifier(QStringLiteral("pRoot"));
    child->setUniqueIdentifier(QStringLiteral("pChild"));
    grandchild->setUniqueIdentifier(QStringLiteral("pGrand"));
    child->_resetUniqueIdentifier(); // previous "pChild"
    child->setUniqueIdentifier(QStringLiteral("pChild2"));

    root->_recursiveResetUniqueIdentifierAndSavePrevIdentifier();
    EXPECT_EQ(root->prevUniqueIdentifier(), QStringLiteral("pRoot"));
    EXPECT_EQ(child->prevUniqueIdentifier(), QStringLiteral("pChild"));
    EXPECT_TRUE(grandchild->prevUniqueIdentifier().isEmpty());
    const std::vector<std::pair<std::shared_ptr<ZVPathGroup>, QString>> before{
        {root, QStringLiteral("pRoot")},
        {child, QStringLiteral("pChild2")},
        {grandchild, QStringLiteral("pGrand")}};
    for (const auto& [layer, old] : before) {
        EXPECT_NE(layer->uniqueIdentifier(), old);
        EXPECT_TRUE(layer->uniqueIdentifier().startsWith(u'p'));
    }
}

// ---- Copies ----

// Every layer of a copied tree answers a new identifier, remembers its source's as previous
// and the canvas it was copied from.
TEST_F(ZVPathGroupIdentityTest, CopyGivesEveryLayerAFreshIdentifierAndRemembersItsSource) {
    auto root = onCanvas(basic());
    auto a = ZVPathGroup::makeRect();
    auto b = ZVPathGroup::makeOval();
    root->addChild(a);
    root->addChild(b);
    const std::vector<QString> sources{root->uniqueIdentifier(), a->uniqueIdentifier(),
                                       b->uniqueIdentifier()};

    auto copy = std::dynamic_pointer_cast<ZVPathGroup>(root->copy());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->children().size(), 2u);
    const std::vector<ZVPathGroup*> copies{copy.get(), static_cast<ZVPathGroup*>(copy->children()[0].get()),
                                           static_cast<ZVPathGroup*>(copy->children()[1].get())};
    std::vector<QString> fresh;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(copies[i]->prevUniqueIdentifier(), sources[i]);
        EXPECT_EQ(copies[i]->copiedPathViewUniqueId(), QStringLiteral("canvas-1"));
        fresh.push_back(copies[i]->uniqueIdentifier());
        EXPECT_EQ(fresh.back().size(), 37);
        EXPECT_EQ(std::count(sources.begin(), sources.end(), fresh.back()), 0);
    }
    EXPECT_NE(fresh[0], fresh[1]);
    EXPECT_NE(fresh[1], fresh[2]);
    // The source keeps its own.
    EXPECT_EQ(root->uniqueIdentifier(), sources[0]);
    EXPECT_TRUE(root->prevUniqueIdentifier().isEmpty());
}

TEST_F(ZVPathGroupIdentityTest, CopyOfALayerOnNoCanvasNamesNoCanvas) {
    auto g = basic();
    const QString source = g->uniqueIdentifier();
    auto copy = std::dynamic_pointer_cast<ZVPathGroup>(g->copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->copiedPathViewUniqueId().isEmpty());
    EXPECT_EQ(copy->prevUniqueIdentifier(), source);
    EXPECT_NE(copy->uniqueIdentifier(), source);
}

// ---- Children and their live layers ----

class ZVPathGroupChildrenTest : public CanvasLayersTest {
protected:
    // A basic parent on the canvas with three shape children, their live layers in order.
    ZVPathGroupChildrenTest() {
        parent = placed(basic());
        for (int i = 0; i < 3; ++i)
            kids.push_back(placed(rect({double(10 * i), 0, 10, 10}), parent));
    }
    std::vector<const ca::Layer*> liveOrder() const {
        std::vector<const ca::Layer*> order;
        for (const auto& sub : parent->layer()->sublayers())
            order.push_back(sub.get());
        return order;
    }
    std::vector<const ca::Layer*> liveOf(std::initializer_list<int> indexes) const {
        std::vector<const ca::Layer*> order;
        for (int i : indexes)
            order.push_back(kids[std::size_t(i)]->layer().get());
        return order;
    }

    std::shared_ptr<ZVPathGroup> parent;
    std::vector<std::shared_ptr<ZVPathGroup>> kids;
};

TEST_F(ZVPathGroupChildrenTest, MovesKeepTheLiveOrderOfTheModel) {
    ASSERT_EQ(liveOrder(), liveOf({0, 1, 2}));
    // To the top: above every sibling.
    parent->moveObject(kids[0], 2);
    EXPECT_EQ(liveOrder(), liveOf({1, 2, 0}));
    // To index 0: below every sublayer, an auxiliary one included.
    auto auxiliary = ca::Layer::layer();
    parent->layer()->insertSublayer(auxiliary, 0);
    parent->moveObject(kids[2], 0);
    std::vector<const ca::Layer*> expected = liveOf({2});
    expected.push_back(auxiliary.get());
    for (const ca::Layer* l : liveOf({1, 0}))
        expected.push_back(l);
    EXPECT_EQ(liveOrder(), expected);
    EXPECT_EQ(parent->children()[0], kids[2]);
}

// A mask child's live layer is the parent's mask, not a sublayer: a move right above it
// anchors on the nearest lower sibling that is a sublayer (placing it above the mask would
// put it on top of everything).
TEST_F(ZVPathGroupChildrenTest, MoveAboveAMaskSiblingAnchorsOnTheLayerBelowIt) {
    auto mask = rect({0, 0, 5, 5});
    mask->storeLayerType(ZVLayerKindMask);
    onCanvas(mask);
    parent->addChild(mask);
    parent->moveObject(mask, 1); // children: 0, mask, 1, 2
    EXPECT_EQ(parent->layer()->mask(), mask->layer());
    EXPECT_EQ(liveOrder(), liveOf({0, 1, 2}));
    parent->moveObject(kids[2], 2); // children: 0, mask, 2, 1
    EXPECT_EQ(liveOrder(), liveOf({0, 2, 1}));
    EXPECT_EQ(parent->layer()->mask(), mask->layer());
}

TEST_F(ZVPathGroupChildrenTest, AddingAndRemovingChildrenMovesTheirLiveLayers) {
    auto extra = onCanvas(rect({0, 0, 4, 4}));
    parent->addChild(extra);
    EXPECT_EQ(parent->layer()->sublayers().back(), extra->layer());

    parent->removeChild(kids[1]);
    EXPECT_FALSE(kids[1]->layer()->superlayer());
    EXPECT_EQ(parent->children().size(), 3u);

    parent->removeObjectFromChildrenAtIndex(7); // past the end: nothing
    EXPECT_EQ(parent->children().size(), 3u);

    parent->removeAllChildren();
    EXPECT_TRUE(parent->children().empty());
    EXPECT_TRUE(parent->layer()->sublayers().empty());
    EXPECT_FALSE(extra->layer()->superlayer());
}

TEST_F(ZVPathGroupChildrenTest, RemovingALayerThatIsNotAChildDoesNothing) {
    auto stranger = placed(rect({0, 0, 4, 4}));
    int posted = 0;
    auto token = ns::NotificationCenter::defaultCenter().addObserver(
        PMPathNotification::ChildRemove, ns::Value(), [&](const ns::Notification&) { ++posted; });
    parent->removeChild(stranger);
    parent->removeChild(nullptr);
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(parent->children().size(), 3u);
    EXPECT_EQ(stranger->layer()->superlayer(), canvas->root);
}

// A refused move (into the layer itself) leaves the tree and the live tree alone.
TEST_F(ZVPathGroupChildrenTest, ARefusedMoveChangesNothing) {
    kids[0]->moveObject(kids[0], 0);
    parent->moveObject(parent, 1);
    EXPECT_EQ(liveOrder(), liveOf({0, 1, 2}));
    EXPECT_EQ(parent->children()[0], kids[0]);
}

// ---- The layer/view switch ----

class ZVPathGroupLayerViewSwitchTest : public CanvasLayersTest {};

TEST_F(ZVPathGroupLayerViewSwitchTest, SwitchThroughKeyValueCodingWithOneUndoStep) {
    auto g = placed(basic());
    endEvent();
    g->setValueForKey(ns::Value(false), QStringLiteral("layerTypeIsCALayer"));
    endEvent();
    EXPECT_EQ(g->layerType(), ZVLayerKindView);
    EXPECT_FALSE(g->valueForKey(QStringLiteral("layerTypeIsCALayer")).toBool());
    canvas->undo->undo();
    EXPECT_EQ(g->layerType(), ZVLayerKindBasic);
    EXPECT_FALSE(canvas->undo->canUndo());
    canvas->undo->redo();
    EXPECT_EQ(g->layerType(), ZVLayerKindView);
}

// A binding pushing the value the layer already has changes nothing and leaves nothing to undo.
TEST_F(ZVPathGroupLayerViewSwitchTest, SettingTheCurrentValueRegistersNothing) {
    auto g = placed(basic());
    endEvent();
    g->setLayerTypeIsCALayer(true);
    endEvent();
    EXPECT_EQ(g->layerType(), ZVLayerKindBasic);
    EXPECT_FALSE(canvas->undo->canUndo());
}

// From another kind the kind alone changes; undo gives the old kind back.
TEST_F(ZVPathGroupLayerViewSwitchTest, FromAnotherKindUndoRestoresThatKind) {
    auto g = placed(rect({0, 0, 20, 20}));
    endEvent();
    g->setLayerTypeIsCALayer(false);
    endEvent();
    EXPECT_EQ(g->layerType(), ZVLayerKindView);
    canvas->undo->undo();
    EXPECT_EQ(g->layerType(), ZVLayerKindShape);
}

} // namespace
