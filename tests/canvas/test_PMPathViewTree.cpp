// Layer-tree edits: results, undo and redo, the notifications posted and the live tree.
#include "CanvasTestSupport.h"

#include "platform/ca/Layer.h"

using namespace canvastest;

using PMPathViewTree = CanvasTest;

TEST_F(PMPathViewTree, MovesWithinTheRootListAndTheirUndo) {
    struct Case {
        std::size_t from;
        std::size_t to;
        std::vector<QString> result;
    };
    const std::vector<Case> table{
        {0, 1, {"b", "a", "c"}},
        {0, 2, {"b", "a", "c"}},
        {0, 3, {"b", "c", "a"}},
        {2, 0, {"c", "a", "b"}},
        {1, 0, {"b", "a", "c"}},
    };
    for (const Case& c : table) {
        auto layers = install({"a", "b", "c"});
        canvas->undoManager()->removeAllActions();
        canvas->moveItemToIndexPath(layers[c.from], ns::IndexPath{c.to});
        endEvent();
        EXPECT_EQ(rootNames(), c.result) << c.from << " to " << c.to;
        // The live layers follow the root list.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(canvas->backingLayer()->sublayers()[i], static_cast<ZVPathGroup&>(*canvas->roots()[i]).layer());
        canvas->undoManager()->undo();
        EXPECT_EQ(rootNames(), (std::vector<QString>{"a", "b", "c"})) << "undo of " << c.from << " to " << c.to;
        canvas->undoManager()->redo();
        EXPECT_EQ(rootNames(), c.result) << "redo of " << c.from << " to " << c.to;
    }
}

TEST_F(PMPathViewTree, RemovingByIndexPathsPostsOnceAndUndoPutsTheLayersBack) {
    auto layers = install({"a", "b", "c"});
    auto child = rectLayer(QStringLiteral("kid"));
    canvas->insertItemAtIndexPath(child, ns::IndexPath{1, 0});
    canvas->undoManager()->removeAllActions();
    TreeRecorder recorder;
    canvas->removeItemAtIndexPaths({ns::IndexPath{0}, ns::IndexPath{1, 0}});
    endEvent();
    EXPECT_EQ(recorder.names(), (std::vector<QString>{"PMPathChildrenWillRemoveNotf", "PMPathChildrenRemoveNotification"}));
    EXPECT_EQ(recorder.posted.back().paths, (std::vector<ns::IndexPath>{ns::IndexPath{0}, ns::IndexPath{1, 0}}));
    EXPECT_EQ(recorder.posted.back().names, (std::vector<QString>{"a", "kid"}));
    EXPECT_EQ(rootNames(), (std::vector<QString>{"b", "c"}));
    EXPECT_TRUE(layers[1]->children().empty());
    EXPECT_EQ(layers[0]->layer()->superlayer(), nullptr);

    recorder.posted.clear();
    canvas->undoManager()->undo();
    EXPECT_EQ(recorder.names(), (std::vector<QString>{"PMPathChildrenAddNotification"}));
    EXPECT_EQ(canvas->pathContainerOfIndexPath(ns::IndexPath{0}), layers[0]);
    EXPECT_EQ(canvas->pathContainerOfIndexPath(ns::IndexPath{1, 0}), child);
    EXPECT_EQ(canvas->selectedIndexPaths(), (std::vector<ns::IndexPath>{ns::IndexPath{0}, ns::IndexPath{1, 0}}));
    EXPECT_EQ(child->layer()->superlayer(), layers[1]->layer());

    recorder.posted.clear();
    canvas->undoManager()->redo();
    EXPECT_EQ(recorder.names(), (std::vector<QString>{"PMPathChildrenWillRemoveNotf", "PMPathChildrenRemoveNotification"}));
    EXPECT_EQ(rootNames(), (std::vector<QString>{"b", "c"}));
}

TEST_F(PMPathViewTree, InsertingSeveralPostsOneSummaryAndSelectsThem) {
    install({"a"});
    TreeRecorder recorder;
    auto x = rectLayer(QStringLiteral("x")), y = rectLayer(QStringLiteral("y"));
    canvas->insertItemsAtIndexPaths({x, y}, {ns::IndexPath{0}, ns::IndexPath{2}});
    EXPECT_EQ(recorder.names(), (std::vector<QString>{"PMPathChildrenAddNotification"}));
    EXPECT_EQ(rootNames(), (std::vector<QString>{"x", "a", "y"}));
    EXPECT_EQ(canvas->selectedPathContainers(), (std::vector<std::shared_ptr<PMPathGroup>>{x, y}));
}

TEST_F(PMPathViewTree, RemovingRootsByIndexesAlwaysPostsAndUndoesOnce) {
    TreeRecorder recorder;
    canvas->removePathContainersAtIndexes(ns::IndexSet{0});
    EXPECT_TRUE(recorder.posted.empty()) << "nothing at all without roots";

    install({"a", "b", "c"});
    canvas->undoManager()->removeAllActions();
    canvas->disablePathGroupNotification();
    canvas->removePathContainersAtIndexes(ns::IndexSet{0, 2});
    canvas->enablePathGroupNotification();
    endEvent();
    ASSERT_EQ(recorder.names(), (std::vector<QString>{"PMPathChildrenRemoveNotification"}));
    EXPECT_EQ(recorder.posted[0].names, (std::vector<QString>{"a", "c"}));
    EXPECT_EQ(rootNames(), (std::vector<QString>{"b"}));
    EXPECT_EQ(canvas->backingLayer()->sublayers().size(), 1u);

    canvas->undoManager()->undo();
    EXPECT_EQ(rootNames(), (std::vector<QString>{"a", "b", "c"}));
    canvas->undoManager()->redo();
    EXPECT_EQ(rootNames(), (std::vector<QString>{"b"})) << "the redo removes the two layers once";
    canvas->undoManager()->undo();
    EXPECT_EQ(rootNames(), (std::vector<QString>{"a", "b", "c"}));
}

TEST_F(PMPathViewTree, LiveLayersArePlacedByTheirIndexPath) {
    auto layers = install({"a", "b", "c"});
    const auto& subs = canvas->backingLayer()->sublayers();
    ASSERT_GE(subs.size(), 3u);
    EXPECT_EQ(subs[0], layers[0]->layer());
    EXPECT_EQ(subs[2], layers[2]->layer());

    auto first = rectLayer(QStringLiteral("first"));
    canvas->insertObjectInPathContainersAtIndex(first, 0);
    EXPECT_EQ(subs[0], first->layer()) << "a new first root lies below all others";
    auto fourth = rectLayer(QStringLiteral("fourth"));
    canvas->insertObjectInPathContainersAtIndex(fourth, 3);
    EXPECT_EQ(subs[3], fourth->layer()) << "directly above the root at index 2";

    auto mask = rectLayer(QStringLiteral("mask"));
    mask->storeLayerType(ZVLayerKindMask);
    canvas->insertItemAtIndexPath(mask, ns::IndexPath{1, 0});
    EXPECT_EQ(layers[0]->layer()->mask(), mask->layer());
    for (const auto& sub : layers[0]->layer()->sublayers())
        EXPECT_NE(sub, mask->layer()) << "a mask is never a sublayer";
}

TEST_F(PMPathViewTree, ChildrenMoveBetweenParentsWithTheirLiveLayers) {
    auto layers = install({"a", "b"});
    auto kid = rectLayer(QStringLiteral("kid"));
    canvas->insertItemAtIndexPath(kid, ns::IndexPath{0, 0});
    canvas->undoManager()->removeAllActions();
    canvas->moveItemToIndexPath(kid, ns::IndexPath{1, 0});
    endEvent();
    EXPECT_EQ(kid->parent(), layers[1]);
    EXPECT_EQ(kid->layer()->superlayer(), layers[1]->layer());
    canvas->undoManager()->undo();
    EXPECT_EQ(kid->parent(), layers[0]);
    EXPECT_EQ(kid->layer()->superlayer(), layers[0]->layer());

    // To the root level: the roots do not shift, as the layer leaves another list.
    canvas->moveItemToIndexPath(kid, ns::IndexPath{2});
    EXPECT_EQ(rootNames(), (std::vector<QString>{"a", "b", "kid"}));
    EXPECT_TRUE(layers[0]->children().empty());
    EXPECT_EQ(kid->layer()->superlayer(), canvas->backingLayer());
}
