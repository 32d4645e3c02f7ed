// Structure commands: grouping, booleans, split and append, effect layers and masks, each one
// undo step whose undo and redo give the scene back exactly.
#include "CanvasTestSupport.h"

#include "platform/ns/Pasteboard.h"

#include <random>

using namespace canvastest;

namespace {

// Each inner brace is one index path: {{0}, {0, 0}} gives the root at 0 and that root's first
// child. The order given is kept, which matters for tests that select back to front.
std::vector<ns::IndexPath> paths(std::initializer_list<std::initializer_list<std::size_t>> list) {
    std::vector<ns::IndexPath> out;
    for (auto p : list)
        out.emplace_back(std::vector<std::size_t>(p));
    return out;
}

} // namespace

using PMPathViewStructure = CanvasTest;

TEST_F(PMPathViewStructure, GroupAndUngroupPlacesAndTheirUndo) {
    struct Case {
        std::vector<ns::IndexPath> selected;
        std::vector<QString> afterGroup;  // roots after grouping; "G" is the group
        std::vector<QString> children;
    };
    // The group takes the place of its frontmost-listed operand, the lowest index, and its
    // children follow the tree order, not the order of selection. Selecting 3, 0, 1 from a, b, c,
    // d puts the group at 0 with a, b, d inside and leaves c behind it.
    const std::vector<Case> table{
        {paths({{2}, {0}}), {"G", "b", "d"}, {"a", "c"}},
        {paths({{1}, {2}}), {"a", "G", "d"}, {"b", "c"}},
        {paths({{3}, {0}, {1}}), {"G", "c"}, {"a", "b", "d"}},
    };
    for (const Case& c : table) {
        install({"a", "b", "c", "d"});
        // Installing and earlier cases may leave steps behind. With the stack emptied, the one
        // undo below can only take back the grouping.
        canvas->undoManager()->removeAllActions();
        const QByteArray before = sceneArchive(*canvas);
        canvas->setSelectedIndexPaths(c.selected);
        ASSERT_TRUE(canvas->group());
        endEvent();
        std::vector<QString> roots = rootNames();
        std::shared_ptr<PMPathGroup> group;
        // The group is found by its shape type and written as "G", so the table does not depend on
        // the name the command gives it.
        for (std::size_t i = 0; i < roots.size(); ++i)
            if (canvas->roots()[i]->shapeType() == PMShapeTypeGroup) {
                roots[i] = "G";
                group = canvas->roots()[i];
            }
        EXPECT_EQ(roots, c.afterGroup);
        // The loop leaves the pointer null when no root is a group, so this must stop the test
        // before the children are read.
        ASSERT_TRUE(group);
        EXPECT_EQ(namesOf(group->children()), c.children);
        EXPECT_EQ(canvas->selectedPathContainers(), (PMPathView::GroupList{group}));
        // The archive of the grouped scene is the reference for redo; comparing archives also
        // catches changes that the names alone would not show.
        const QByteArray grouped = sceneArchive(*canvas);
        canvas->undoManager()->undo();
        EXPECT_EQ(rootNames(), (std::vector<QString>{"a", "b", "c", "d"}));
        EXPECT_EQ(sceneArchive(*canvas), before);
        canvas->undoManager()->redo();
        EXPECT_EQ(sceneArchive(*canvas), grouped);
        // The index path is read from the group itself after redo, then looked up among the roots.
        // Equal pointers show that redo puts back the same object, so references held elsewhere
        // stay good.
        EXPECT_EQ(canvas->roots()[*group->indexPath()->indexes().begin()], group) << "redo brings the same group back";
    }
}

// A layer selected together with one of its own descendants: the group holds each once (the
// descendant taken out of its parent), so the scene stays a tree, and undo puts both back.
TEST_F(PMPathViewStructure, GroupingALayerWithItsOwnChildKeepsATree) {
    auto layers = install({"a", "b"});
    auto c = rectLayer(QStringLiteral("c"));
    layers[0]->addChild(c);
    // The child was added by setup code, so the stack is emptied before the archive that undo must
    // reach is taken.
    canvas->undoManager()->removeAllActions();
    const QByteArray before = sceneArchive(*canvas);
    // The second path goes through the first: c is named both by its own path and as part of a.
    canvas->setSelectedIndexPaths(paths({{0}, {0, 0}}));
    ASSERT_TRUE(canvas->group());
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 2u);
    const std::shared_ptr<PMPathGroup> group = canvas->roots()[0];
    EXPECT_EQ(namesOf(group->children()), (std::vector<QString>{"a", "c"}));
    EXPECT_TRUE(layers[0]->children().empty());
    // The children list and the parent pointers are kept separately readable, so both are checked;
    // c must no longer point at a.
    for (const auto& child : group->children())
        EXPECT_EQ(child->parent(), group);
    const QByteArray grouped = sceneArchive(*canvas);
    canvas->undoManager()->undo();
    EXPECT_EQ(sceneArchive(*canvas), before);
    // Undo has to restore the nesting as well, with c under a again rather than beside it.
    EXPECT_EQ(c->parent(), layers[0]);
    canvas->undoManager()->redo();
    EXPECT_EQ(sceneArchive(*canvas), grouped);
}

TEST_F(PMPathViewStructure, UngroupKeepsTheChildrensOrderAtTheGroupsPlace) {
    install({"x", "a", "b", "c"});
    // Grouping roots 1 to 3 leaves x and the group, so the group to be undone lies at index 1.
    canvas->setSelectedIndexPaths(paths({{1}, {2}, {3}}));
    canvas->group();
    endEvent();
    // Drops the grouping step, so the undo below takes back the ungrouping alone and stops at two
    // roots.
    canvas->undoManager()->removeAllActions();
    canvas->setSelectedIndexPaths(paths({{1}}));
    ASSERT_TRUE(canvas->ungroup());
    endEvent();
    EXPECT_EQ(rootNames(), (std::vector<QString>{"x", "a", "b", "c"}));
    canvas->undoManager()->undo();
    ASSERT_EQ(canvas->roots().size(), 2u);
    EXPECT_EQ(namesOf(canvas->roots()[1]->children()), (std::vector<QString>{"a", "b", "c"}));
}

TEST_F(PMPathViewStructure, BooleansNameTheirStepAndRefuseWithoutAStep) {
    struct Case {
        QString word;
        std::vector<cg::Rect> operands;
        std::size_t resultLayers;  // 0: refused
        QString actionName;
    };
    // The first two share the square from (20, 20) to (40, 40); the third touches neither of them.
    const cg::Rect left{0, 0, 40, 40}, overlapping{20, 20, 40, 40}, apart{100, 100, 20, 20};
    // The number of layers follows from the shapes: a union of separate squares stays two layers,
    // and a difference leaves one piece on each side of the shared square. An intersection of
    // separate squares is empty and a union of a single operand has nothing to join, so both are
    // refused.
    const std::vector<Case> table{
        {"union", {left, overlapping}, 1, "Union"},
        {"union", {left, apart}, 2, "Union"},
        {"intersect", {left, overlapping}, 1, "Intersect"},
        {"intersect", {left, apart}, 0, ""},  // empty: nothing changes
        {"subtract", {left, overlapping}, 1, "Subtract"},
        {"difference", {left, overlapping}, 2, "Difference"},
        {"union", {left}, 0, ""},
    };
    for (const Case& c : table) {
        PMPathView::GroupList roots;
        for (std::size_t i = 0; i < c.operands.size(); ++i)
            roots.push_back(rectLayer(QStringLiteral("s%1").arg(i), c.operands[i]));
        // Each case gets fresh roots, as the one before may have replaced its operands by results.
        canvas->_setPathContainers(roots);
        canvas->undoManager()->removeAllActions();
        const QByteArray before = sceneArchive(*canvas);
        std::vector<ns::IndexPath> all;
        for (std::size_t i = 0; i < roots.size(); ++i)
            all.push_back(ns::IndexPath{i});
        canvas->_handleBoolen(c.word, all);
        endEvent();
        // A refusal must leave no trace: no step on the stack and an archive equal to the one
        // before. An empty step would give the user an undo that does nothing.
        if (c.resultLayers == 0) {
            EXPECT_FALSE(canvas->undoManager()->canUndo()) << c.word.toStdString();
            EXPECT_EQ(sceneArchive(*canvas), before);
            continue;
        }
        EXPECT_EQ(canvas->roots().size(), c.resultLayers) << c.word.toStdString();
        // The step carries the operation's name in title case, although the command takes the word
        // in lower case.
        EXPECT_EQ(canvas->undoManager()->undoActionName(), c.actionName);
        // Each resulting layer is checked, so the rule also holds when one operation gives two
        // layers.
        for (const auto& piece : canvas->roots())
            EXPECT_EQ(piece->fillRule(), 1);
        const QByteArray after = sceneArchive(*canvas);
        canvas->undoManager()->undo();
        EXPECT_EQ(sceneArchive(*canvas), before) << c.word.toStdString();
        canvas->undoManager()->redo();
        EXPECT_EQ(sceneArchive(*canvas), after) << c.word.toStdString();
    }
}

TEST_F(PMPathViewStructure, BooleansRefuseGroups) {
    install({"a", "b", "c"});
    canvas->setSelectedIndexPaths(paths({{0}, {1}}));
    canvas->group();
    endEvent();
    canvas->undoManager()->removeAllActions();
    // After grouping, root 0 is the group and root 1 is c. One group among the operands is enough
    // to refuse the whole operation, so both roots stay.
    canvas->_handleBoolen(QStringLiteral("union"), paths({{0}, {1}}));
    endEvent();
    EXPECT_FALSE(canvas->undoManager()->canUndo());
    EXPECT_EQ(canvas->roots().size(), 2u);
}

TEST_F(PMPathViewStructure, SplitAndAppendRoundTrip) {
    cg::BezierPath two = cg::BezierPath::bezierPathWithRect({0, 0, 10, 10});
    // The second rectangle starts at x 30, clear of the first, which ends at 10. The path
    // therefore has two separate subpaths to split into.
    two.appendBezierPathWithRect({30, 0, 10, 10});
    auto layer = ZVPathGroup::pathWithBezierPath(two, {0, 0, 400, 300});
    layer->setNameWithoutNotification(QStringLiteral("pair"));
    canvas->_setPathContainers({rectLayer("a"), layer});
    canvas->undoManager()->removeAllActions();
    const QByteArray before = sceneArchive(*canvas);
    canvas->setSelectedIndexPaths(paths({{1}}));
    canvas->splitSelected();
    endEvent();
    // The layer a stays and the pair becomes two layers, which makes three roots.
    ASSERT_EQ(canvas->roots().size(), 3u);
    const QByteArray split = sceneArchive(*canvas);
    canvas->undoManager()->undo();
    EXPECT_EQ(sceneArchive(*canvas), before);
    // Undo brings back the layer object that was split, not a new one with the same contents.
    EXPECT_EQ(canvas->roots()[1], layer);
    canvas->undoManager()->redo();
    EXPECT_EQ(sceneArchive(*canvas), split);

    // Appending the pieces again makes one layer; its undo puts the pieces back.
    canvas->undoManager()->removeAllActions();
    canvas->appendPathGroupAtIndexPaths(paths({{1}, {2}}));
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 2u);
    // Equal element counts show that appending joins the subpaths as they are, neither dropping
    // one nor adding segments.
    EXPECT_EQ(canvas->roots()[1]->bezierPath().elementCount(), two.elementCount());
    canvas->undoManager()->undo();
    EXPECT_EQ(sceneArchive(*canvas), split);

    // A layer with one subpath does not split and leaves no step.
    canvas->undoManager()->removeAllActions();
    // Root 0 is the plain rectangle a.
    canvas->splitPathGroupAtIndexPaths(paths({{0}}));
    endEvent();
    EXPECT_FALSE(canvas->undoManager()->canUndo());
}

TEST_F(PMPathViewStructure, LayersToEffectLayerAndBack) {
    install({"a", "b", "c"});
    canvas->undoManager()->removeAllActions();
    const QByteArray before = sceneArchive(*canvas);
    // The paths are given back to front, yet the effect layer lands at index 0 and holds a before
    // c, as with grouping.
    canvas->convertToGroupEffectFromIndexPaths(paths({{2}, {0}}), std::nullopt, false);
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 2u);
    auto effect = std::dynamic_pointer_cast<ZVPathGroup>(canvas->roots()[0]);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->layerType(), ZVLayerKindEffect);
    EXPECT_EQ(namesOf(effect->children()), (std::vector<QString>{"a", "c"}));
    canvas->undoManager()->undo();
    EXPECT_EQ(sceneArchive(*canvas), before);
    canvas->undoManager()->redo();
    // The same effect layer object must return on redo, not one newly built from a and c.
    EXPECT_EQ(canvas->roots()[0], effect);
}

TEST_F(PMPathViewStructure, AMaskChildReplacesTheOneBefore) {
    auto layers = install({"parent"});
    auto first = rectLayer("first"), second = rectLayer("second");
    canvas->insertItemAtIndexPath(first, ns::IndexPath{0, 0});
    canvas->insertItemAtIndexPath(second, ns::IndexPath{0, 1});
    // Both children are made shape layers from their own outlines first, so that the kind a
    // replaced mask falls back to can be checked.
    first->changeLayerTypeTo(ZVLayerKindShape, ns::Value(std::make_shared<cg::BezierPath>(first->bezierPath())));
    second->changeLayerTypeTo(ZVLayerKindShape, ns::Value(std::make_shared<cg::BezierPath>(second->bezierPath())));
    canvas->setSelectedIndexPaths(paths({{0, 0}}));
    canvas->useAsMask();
    EXPECT_EQ(first->layerType(), ZVLayerKindMask);
    canvas->setSelectedIndexPaths(paths({{0, 1}}));
    canvas->useAsMask();
    // A parent keeps one mask at a time: naming the second returns the first to the kind it had,
    // without removing it from the tree.
    EXPECT_EQ(first->layerType(), ZVLayerKindShape);
    EXPECT_EQ(second->layerType(), ZVLayerKindMask);
    // A root layer is never a mask.
    canvas->setSelectedIndexPaths(paths({{0}}));
    canvas->useAsMask();
    EXPECT_NE(layers[0]->layerType(), ZVLayerKindMask);
}

TEST_F(PMPathViewStructure, InsertionPlacesAreClampedAfterTheOperandsLeave) {
    // Selected back to front: the first given path lies past the end once the operands left.
    canvas->_setPathContainers({rectLayer("a", {0, 0, 10, 10}), rectLayer("b", {20, 0, 30, 30}), rectLayer("c", {30, 10, 30, 30})});
    canvas->undoManager()->removeAllActions();
    // Path 2 comes first. Once b and c are gone only a remains, and the last valid place is 1, so
    // the result goes there, behind a.
    canvas->_handleBoolen(QStringLiteral("union"), paths({{2}, {1}}));
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 2u);
    EXPECT_EQ(canvas->roots()[0]->storedName(), QStringLiteral("a"));
    // With two roots the end of the list is 2, so 9 is brought down to 2.
    EXPECT_EQ(canvas->clampedInsertionIndexPath(ns::IndexPath{9}), ns::IndexPath{2});
    // There is no root 7 to hold a child, so the path falls back to the end of the root list and
    // loses its second index.
    EXPECT_EQ(canvas->clampedInsertionIndexPath(ns::IndexPath{7, 3}), ns::IndexPath{2});
}

TEST_F(PMPathViewStructure, RandomCommandSequencesUndoAndRedoToTheSameArchives) {
    // The fixed seed gives the same commands on each run, so a failing round can be repeated.
    std::mt19937 random(20261213);
    for (int round = 0; round < 8; ++round) {
        PMPathView::GroupList roots;
        // Neighbours are 25 apart and 40 wide, so they overlap by 15 across and the boolean
        // commands have shapes to work on.
        for (int i = 0; i < 6; ++i)
            roots.push_back(rectLayer(QStringLiteral("r%1").arg(i), {double(i * 25), double(i % 3) * 15, 40, 30}));
        canvas->_setPathContainers(roots);
        canvas->undoManager()->removeAllActions();
        const QByteArray start = sceneArchive(*canvas);
        for (int step = 0; step < 12; ++step) {
            const std::size_t n = canvas->roots().size();
            // Deleting can empty the canvas. The pick below takes a remainder by n, which must not
            // be zero.
            if (n == 0)
                break;
            std::vector<ns::IndexPath> pick;
            for (std::size_t i = 0; i < n; ++i)
                if (random() % 2)
                    pick.push_back(ns::IndexPath{i});
            // Makes sure that at least one layer is selected, as ungrouping below reads the first
            // pick.
            if (pick.empty())
                pick.push_back(ns::IndexPath{random() % n});
            canvas->setSelectedIndexPaths(pick);
            // A command may not apply to the layers picked, such as ungrouping a plain rectangle.
            // The check does not depend on that, because it only compares the archives at both
            // ends of the stack.
            switch (random() % 9) {
            case 0: canvas->group(); break;
            case 1: canvas->setSelectedIndexPaths({pick.front()}); canvas->ungroup(); break;
            case 2: canvas->unionSelected(); break;
            case 3: canvas->differenceSelected(); break;
            case 4: canvas->splitSelected(); break;
            case 5: canvas->appendSelected(); break;
            case 6: canvas->front(); break;
            case 7: canvas->convertTextToTextEffect(); break;
            case 8: canvas->delete_(); break;
            }
            // Ends the event after each command, before the next one starts.
            endEvent();
        }
        const QByteArray end = sceneArchive(*canvas);
        // The second pass starts from a redone scene, which shows that redo rebuilds steps that
        // can themselves be undone.
        for (int i = 0; i < 2; ++i) {
            while (canvas->undoManager()->canUndo())
                canvas->undoManager()->undo();
            EXPECT_EQ(sceneArchive(*canvas), start) << "round " << round;
            while (canvas->undoManager()->canRedo())
                canvas->undoManager()->redo();
            EXPECT_EQ(sceneArchive(*canvas), end) << "round " << round;
        }
    }
}

// A new group is a plain container: between its layers the canvas shows through, also once
// the group is copied and pasted, and once it is read back from its archive.
TEST_F(PMPathViewStructure, AGroupDrawsNothingBetweenItsLayers) {
    // The canvas gets a pasteboard of its own, so the copy and paste below use only what this test
    // put there.
    auto board = std::make_shared<ns::Pasteboard>();
    canvas->setPasteboard(board);
    canvas->setCanvasColor(cg::Color::whiteColor());
    // The two frames together span (0, 100) to (130, 200). The sampled point (65, 150) is the
    // middle of that area and lies in neither layer, so a group with a fill would show there.
    canvas->_setPathContainers({rectLayer("a", {0, 100, 30, 30}), rectLayer("b", {100, 170, 30, 30})});
    endEvent();
    // The scene is sampled anew at each call, so the same point can be compared after every
    // change.
    const auto between = [&] { return sceneColorAt({65, 150}); };
    const QColor before = between();
    ASSERT_EQ(before, QColor(Qt::white));
    canvas->setSelectedIndexPaths(paths({{0}, {1}}));
    ASSERT_TRUE(canvas->group());
    ASSERT_EQ(canvas->roots().size(), 1u);
    EXPECT_EQ(between(), before) << "made by the group command";

    canvas->copy_();
    // The canvas is emptied after the copy, so the one root that follows can only come from the
    // paste.
    canvas->_setPathContainers({});
    canvas->paste();
    ASSERT_EQ(canvas->roots().size(), 1u);
    EXPECT_EQ(canvas->roots()[0]->shapeType(), PMShapeTypeGroup);
    EXPECT_EQ(between(), before) << "pasted";

    // The roots are replaced by those read from the canvas's own archive, which would reveal a
    // fill gained in writing or reading.
    canvas->_setPathContainers(rootsReadBack(*canvas));
    ASSERT_EQ(canvas->roots().size(), 1u);
    EXPECT_EQ(between(), before) << "read back";
}
