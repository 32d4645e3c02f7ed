// Layer-tree edits: results, undo and redo, the notifications posted and the live tree.
#include "CanvasTestSupport.h"

#include "platform/ca/Layer.h"

#include <functional>

using namespace canvastest;

using PMPathViewTree = CanvasTest;

TEST_F(PMPathViewTree, MovesWithinTheRootListAndTheirUndo) {
    struct Case {
        std::size_t from;
        std::size_t to;
        std::vector<QString> result;
    };
    // Moving down, the target counts places before the layer leaves: a to 2 lands ahead of c, and
    // a to 3 at the end. A target of 1, directly behind a, still moves it one place, so 0 to 1 and
    // 0 to 2 give the same list. Moving up, the layer takes the target place itself.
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
        // Redo must use the target as first given; applying it to a list already changed would
        // land the layer elsewhere.
        canvas->undoManager()->redo();
        EXPECT_EQ(rootNames(), c.result) << "redo of " << c.from << " to " << c.to;
    }
}

// A root taken out of the list comes back on undo and goes again on redo, as often as asked.
TEST_F(PMPathViewTree, RemovingARootUndoesAndRedoes) {
    auto layers = install({"a", "b", "c"});
    canvas->undoManager()->removeAllActions();
    canvas->removeItem(layers[1]);
    endEvent();
    // Each pass starts and ends with b removed, so the second pass repeats the first on a stack
    // that has already been used. The final check covers the last redo.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(rootNames(), (std::vector<QString>{"a", "c"})) << round;
        ASSERT_TRUE(canvas->undoManager()->canUndo());
        canvas->undoManager()->undo();
        EXPECT_EQ(rootNames(), (std::vector<QString>{"a", "b", "c"})) << round;
        // Stops here if the undo left nothing to redo, as the next call would then fail for
        // another reason.
        ASSERT_TRUE(canvas->undoManager()->canRedo()) << round;
        canvas->undoManager()->redo();
    }
    EXPECT_EQ(rootNames(), (std::vector<QString>{"a", "c"}));
}

TEST_F(PMPathViewTree, RemovingByIndexPathsPostsOnceAndUndoPutsTheLayersBack) {
    auto layers = install({"a", "b", "c"});
    auto child = rectLayer(QStringLiteral("kid"));
    // The child goes under b, so the removal below covers one root and one nested layer.
    canvas->insertItemAtIndexPath(child, ns::IndexPath{1, 0});
    canvas->undoManager()->removeAllActions();
    TreeRecorder recorder;
    // Both paths refer to the tree before the removal. Taking a out moves b to index 0, so a
    // second path looked up afterwards would miss the child.
    canvas->removeItemAtIndexPaths({ns::IndexPath{0}, ns::IndexPath{1, 0}});
    endEvent();
    EXPECT_EQ(recorder.names(), (std::vector<QString>{"PMPathChildrenWillRemoveNotf", "PMPathChildrenRemoveNotification"}));
    // The paths reported are those from before the removal, matching the names, so an observer can
    // find the rows it has to drop.
    EXPECT_EQ(recorder.posted.back().paths, (std::vector<ns::IndexPath>{ns::IndexPath{0}, ns::IndexPath{1, 0}}));
    EXPECT_EQ(recorder.posted.back().names, (std::vector<QString>{"a", "kid"}));
    EXPECT_EQ(rootNames(), (std::vector<QString>{"b", "c"}));
    // layers[1] is still b, though b has become root 0 by now.
    EXPECT_TRUE(layers[1]->children().empty());
    // The removed root is also detached from the live tree, or it would stay visible.
    EXPECT_EQ(layers[0]->layer()->superlayer(), nullptr);

    recorder.posted.clear();
    canvas->undoManager()->undo();
    // Undo announces both layers in one notification, although they return to different lists.
    EXPECT_EQ(recorder.names(), (std::vector<QString>{"PMPathChildrenAddNotification"}));
    EXPECT_EQ(canvas->pathContainerOfIndexPath(ns::IndexPath{0}), layers[0]);
    EXPECT_EQ(canvas->pathContainerOfIndexPath(ns::IndexPath{1, 0}), child);
    // Undo selects what it put back, and both paths are right again because a stands ahead of b.
    EXPECT_EQ(canvas->selectedIndexPaths(), (std::vector<ns::IndexPath>{ns::IndexPath{0}, ns::IndexPath{1, 0}}));
    EXPECT_EQ(child->layer()->superlayer(), layers[1]->layer());

    recorder.posted.clear();
    canvas->undoManager()->redo();
    // Redo posts the same pair as the first removal, so observers need no separate handling for
    // it.
    EXPECT_EQ(recorder.names(), (std::vector<QString>{"PMPathChildrenWillRemoveNotf", "PMPathChildrenRemoveNotification"}));
    EXPECT_EQ(rootNames(), (std::vector<QString>{"b", "c"}));
}

TEST_F(PMPathViewTree, InsertingSeveralPostsOneSummaryAndSelectsThem) {
    install({"a"});
    TreeRecorder recorder;
    auto x = rectLayer(QStringLiteral("x")), y = rectLayer(QStringLiteral("y"));
    // The paths are places in the finished list. With a alone, 2 would lie past the end; it
    // becomes valid once x is in at 0, which gives x, a, y.
    canvas->insertItemsAtIndexPaths({x, y}, {ns::IndexPath{0}, ns::IndexPath{2}});
    EXPECT_EQ(recorder.names(), (std::vector<QString>{"PMPathChildrenAddNotification"}));
    EXPECT_EQ(rootNames(), (std::vector<QString>{"x", "a", "y"}));
    EXPECT_EQ(canvas->selectedPathContainers(), (std::vector<std::shared_ptr<PMPathGroup>>{x, y}));
}

TEST_F(PMPathViewTree, RemovingRootsByIndexesAlwaysPostsAndUndoesOnce) {
    // The recorder is attached before there are roots, so the early return can be checked too.
    TreeRecorder recorder;
    canvas->removePathContainersAtIndexes(ns::IndexSet{0});
    EXPECT_TRUE(recorder.posted.empty()) << "nothing at all without roots";

    install({"a", "b", "c"});
    canvas->undoManager()->removeAllActions();
    // Path group notifications are switched off around the removal, yet the one removal
    // notification is still expected. No "will remove" is posted on this route, unlike removal by
    // index paths.
    canvas->disablePathGroupNotification();
    canvas->removePathContainersAtIndexes(ns::IndexSet{0, 2});
    canvas->enablePathGroupNotification();
    endEvent();
    ASSERT_EQ(recorder.names(), (std::vector<QString>{"PMPathChildrenRemoveNotification"}));
    // One notification names both removed layers, though they were not neighbours.
    EXPECT_EQ(recorder.posted[0].names, (std::vector<QString>{"a", "c"}));
    EXPECT_EQ(rootNames(), (std::vector<QString>{"b"}));
    // The model and the live tree shrink together: only the layer of b is left.
    EXPECT_EQ(canvas->backingLayer()->sublayers().size(), 1u);

    canvas->undoManager()->undo();
    EXPECT_EQ(rootNames(), (std::vector<QString>{"a", "b", "c"}));
    canvas->undoManager()->redo();
    EXPECT_EQ(rootNames(), (std::vector<QString>{"b"})) << "the redo removes the two layers once";
    // A further undo after the redo shows that the redo recorded the removal once. A doubled step
    // would bring back a wrong list.
    canvas->undoManager()->undo();
    EXPECT_EQ(rootNames(), (std::vector<QString>{"a", "b", "c"}));
}

TEST_F(PMPathViewTree, LiveLayersArePlacedByTheirIndexPath) {
    auto layers = install({"a", "b", "c"});
    // Held by reference, so the checks below read the list as it stands after each insertion.
    const auto& subs = canvas->backingLayer()->sublayers();
    ASSERT_GE(subs.size(), 3u);
    EXPECT_EQ(subs[0], layers[0]->layer());
    EXPECT_EQ(subs[2], layers[2]->layer());

    auto first = rectLayer(QStringLiteral("first"));
    canvas->insertObjectInPathContainersAtIndex(first, 0);
    EXPECT_EQ(subs[0], first->layer()) << "a new first root lies below all others";
    auto fourth = rectLayer(QStringLiteral("fourth"));
    // The roots are now first, a, b, c, so the new layer goes between b and c.
    canvas->insertObjectInPathContainersAtIndex(fourth, 3);
    EXPECT_EQ(subs[3], fourth->layer()) << "directly above the root at index 2";

    auto mask = rectLayer(QStringLiteral("mask"));
    // The kind is stored before the insertion, because it decides whether the live layer becomes
    // the parent's mask or one of its sublayers.
    mask->storeLayerType(ZVLayerKindMask);
    // Root 1 is a, which moved up when the new first root went in ahead of it.
    canvas->insertItemAtIndexPath(mask, ns::IndexPath{1, 0});
    EXPECT_EQ(layers[0]->layer()->mask(), mask->layer());
    // Being both mask and sublayer would draw the shape as well as clip with it.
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
    // The model parent and the live superlayer are checked side by side, since a move has to
    // change both.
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

// Whatever way a layer reaches the tree, its live layer shows it where the model has it:
// a frame is kept in the superlayer's space, so a live layer fitted elsewhere before (or
// never fitted) would report it offset by its new parent's place.
TEST_F(PMPathViewTree, LiveLayersAreFittedUnderTheirParentsWhateverTheRoute) {
    // The frames are all in canvas space, also those of children: c lies inside g, x lies outside
    // it and y lies inside x. A child treated as relative to its parent would therefore show at
    // once.
    struct Scene {
        std::shared_ptr<ZVPathGroup> g = rectLayer(QStringLiteral("g"), {100, 100, 80, 60});
        std::shared_ptr<ZVPathGroup> c = rectLayer(QStringLiteral("c"), {120, 120, 20, 20});
        std::shared_ptr<ZVPathGroup> x = rectLayer(QStringLiteral("x"), {10, 10, 30, 30});
        std::shared_ptr<ZVPathGroup> y = rectLayer(QStringLiteral("y"), {15, 15, 5, 5});
    };
    using Check = std::vector<std::pair<std::shared_ptr<ZVPathGroup>, cg::Rect>>;
    // A route builds a tree in its own way and returns the layers to look at, each with the frame
    // it should show.
    struct Route {
        const char* name;
        std::function<Check(KMPathView&, Scene&)> run;
    };
    const std::vector<Route> routes{
        {"installed with a child",
         [](KMPathView& v, Scene& s) {
             s.g->addChild(s.c);
             v._setPathContainers({s.g, s.x});
             // The child is expected at (120, 120) and not at (220, 220), which would add its
             // parent's place a second time.
             return Check{{s.g, {100, 100, 80, 60}}, {s.c, {120, 120, 20, 20}}, {s.x, {10, 10, 30, 30}}};
         }},
        {"a root inserted as a child of a layer elsewhere",
         [](KMPathView& v, Scene& s) {
             v._setPathContainers({s.g, s.x});
             // x is first placed as a root and then taken out, so its live layer has already been
             // fitted to the canvas when it goes under g at (100, 100). Left as it was, it would
             // show at (110, 110).
             v.removeItemAtIndexPath(ns::IndexPath{1});
             v.insertItemAtIndexPath(s.x, ns::IndexPath{0, 0});
             return Check{{s.x, {10, 10, 30, 30}}};
         }},
        {"a mask inserted under a layer elsewhere",
         [](KMPathView& v, Scene& s) {
             // A mask hangs on its parent by another link than the sublayers, so it needs fitting
             // on this path as well.
             s.x->storeLayerType(ZVLayerKindMask);
             v._setPathContainers({s.g, s.x});
             v.removeItemAtIndexPath(ns::IndexPath{1});
             v.insertItemAtIndexPath(s.x, ns::IndexPath{0, 0});
             return Check{{s.x, {10, 10, 30, 30}}};
         }},
        {"a root with a child inserted in the root list",
         [](KMPathView& v, Scene& s) {
             v._setPathContainers({s.g});
             // y joins x before x enters the tree, so the insertion has to fit the whole subtree
             // and not just the layer it was given.
             s.x->addChild(s.y);
             v.insertObjectInPathContainersAtIndex(s.x, 0);
             return Check{{s.x, {10, 10, 30, 30}}, {s.y, {15, 15, 5, 5}}};
         }},
        {"roots with children added",
         [](KMPathView& v, Scene& s) {
             v._setPathContainers({s.g});
             s.x->addChild(s.y);
             // The same subtree as in the route before, but through the call that adds several
             // roots.
             v.addPathContainerss({s.x});
             return Check{{s.x, {10, 10, 30, 30}}, {s.y, {15, 15, 5, 5}}};
         }},
        {"a child moved to the root list",
         [](KMPathView& v, Scene& s) {
             s.g->addChild(s.c);
             v._setPathContainers({s.g, s.x});
             // c leaves g for place 1 among the roots, so the offset of g must drop out of its
             // live layer while its frame stays the same.
             v.moveItemOfPathViewToIndex(s.c, 1);
             return Check{{s.c, {120, 120, 20, 20}}};
         }},
        {"a removed child put back after its parent moved",
         [](KMPathView& v, Scene& s) {
             s.g->addChild(s.c);
             v._setPathContainers({s.g, s.x});
             // Empties the stack so that the undo below reaches back no further than the removal.
             v.undoManager()->removeAllActions();
             v.removeItemAtIndexPath(ns::IndexPath{0, 0});
             // g moves from x 100 to 150 while c is out of the tree, so the offset c had under g
             // no longer fits.
             v.translateBy({50, 0}, {s.g}, true);
             v.undoManager()->undo();
             // The undo returns c but leaves g at 150. c keeps its own frame, so its live layer
             // must be fitted to the parent's new place.
             return Check{{s.g, {150, 100, 80, 60}}, {s.c, {120, 120, 20, 20}}};
         }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        // Each route gets a new canvas and a new scene, so no live layer arrives already fitted by
        // the route before.
        canvas = KMPathView::make({0, 0, 400, 300});
        Scene scene;
        for (const auto& [layer, expected] : route.run(*canvas, scene)) {
            SCOPED_TRACE(layer->storedName().toStdString());
            // The live layer is read through this pointer below, so the test stops here if the
            // route made none.
            ASSERT_TRUE(layer->existingLayer());
            // The size is compared apart from the place: a layer that was never fitted could have
            // the right origin by chance.
            EXPECT_EQ(layer->existingLayer()->bounds().size, expected.size) << "the live layer was fitted";
            const cg::Rect shown = layer->presentationFrame();
            // The shown frame is worked out through the superlayers, so a small tolerance allows
            // for rounding.
            EXPECT_NEAR(shown.origin.x, expected.origin.x, 1e-9);
            EXPECT_NEAR(shown.origin.y, expected.origin.y, 1e-9);
            EXPECT_NEAR(shown.size.width, expected.size.width, 1e-9);
            EXPECT_NEAR(shown.size.height, expected.size.height, 1e-9);
        }
        endEvent();
    }
}
