// The timeline panel's model: rows from the animation and the tree, temporary header rows,
// the row selection with its multi-selection attribute, adding timelines, the key-path menus,
// the header cells' click areas, and the faults the panel mends.
#include "PanelTestSupport.h"

#include "animation/ZVMainTimeline.h"
#include "animation/ZVMultiKeyframeAttribute.h"
#include "layers/ZV3DTransform.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ui/Event.h"
#include "timeline/ZVAnimMainSliderCell.h"
#include "timeline/ZVGroupAnimSliderCell.h"
#include "timeline/ZVTimingFunctionCellView.h"

#include <QAction>
#include <QMenu>

#include <map>
#include <tuple>

namespace {

using paneltest::PanelTest;
using Summary = std::vector<QString>;

// ================= Rows =================

TEST_F(PanelTest, RebuildMakesTheRowsOfTheAnimationAndTheTree) {
    // Each expected row reads as the row's object type and its name: "1 a" is the header row of
    // layer a, "0 opacity" a key-path row below it. "All" stands first even with no animation.
    struct Case {
        const char* name;
        std::function<void(PanelTest&)> setup;
        Summary rows;
    };
    // The setups differ from an empty animation in one respect at a time, so a failing case points
    // at one rule of the rebuild.
    const std::vector<Case> cases = {
        {"no animation selected", [](PanelTest& t) { t.list->setSelectionIndexes({}); }, {"All"}},
        {"an animation without timelines", [](PanelTest&) {}, {"All"}},
        {"two layers in tree order",
         [](PanelTest& t) {
             // The timelines are added to b first, yet a's rows lead because layers follow the
             // tree. Within a layer the rows follow the order of adding, so position stands above
             // opacity here.
             auto a = t.addLayer("a");
             auto b = t.addLayer("b");
             t.addTimeline(b, "opacity");
             t.addTimeline(a, "position");
             t.addTimeline(a, "opacity");
         },
         {"All", "1 a", "0 position", "0 opacity", "1 b", "0 opacity"}},
        {"a timeline without keyframes has no row",
         [](PanelTest& t) {
             auto a = t.addLayer("a");
             // Emptying the keyframes takes away the key-path row but not the header: the layer
             // still owns a timeline in the animation.
             t.addTimeline(a, "opacity")->setKeyframes({});
         },
         {"All", "1 a"}},
        {"a collapsed layer shows its header only",
         [](PanelTest& t) {
             auto a = t.addLayer("a");
             t.addTimeline(a, "opacity");
             // Collapsing is stored in the animation per layer, not in the layer itself.
             t.animation->setCollapsed(true, a);
         },
         {"All", "1 a"}},
        {"a locked layer is hidden while the default is on",
         [](PanelTest& t) {
             auto a = t.addLayer("a");
             t.addTimeline(a, "opacity");
             a->setLocked(true);
         },
         {"All"}},
        {"a locked layer shows its header when the default is off",
         [](PanelTest& t) {
             // With the default off a locked layer is treated like a collapsed one: its header
             // stays and its key-path rows go.
             defaults()->setBool(false, ZVAnimatorPanelViewController::kAutoHideLockedKey);
             auto a = t.addLayer("a");
             t.addTimeline(a, "opacity");
             a->setLocked(true);
         },
         {"All", "1 a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again on each pass because a case may switch it off, and the layers of the next case
        // must not depend on that.
        defaults()->setBool(true, ZVAnimatorPanelViewController::kAutoHideLockedKey);
        // All cases share one fixture, so the layers of the case before have to leave both the
        // fixture's own list and the canvas, or they would give rows here.
        roots.clear();
        canvas->_setPathContainers({});
        // A fresh animation drops the timelines and collapsed flags of the previous case. It must
        // be in the list and selected before the setup runs, since the first case clears that
        // selection.
        animation = ZVAnimation::animationTitled(QStringLiteral("main"));
        list->setAnimations({animation});
        list->setSelectedAnimationIndex(0);
        c.setup(*this);
        // Made after the setup, so the rows compared below are those the panel starts out with.
        makePanel();
        EXPECT_EQ(rowSummary(), c.rows);
        // The names column and the timeline table are two separate tables over one row model, so
        // both must report the model's count or their rows would stop lining up.
        EXPECT_EQ(panel->keypathTableView()->numberOfRows(), c.rows.size());
        EXPECT_EQ(panel->timelineTable()->numberOfRows(), c.rows.size());
    }
    // The last case leaves the default off; this restores the value each pass started from.
    defaults()->setBool(true, ZVAnimatorPanelViewController::kAutoHideLockedKey);
}

TEST_F(PanelTest, RowHeightsAndCellsFollowTheRowKinds) {
    auto a = addLayer("a");
    auto t = addTimeline(a, "opacity");
    makePanel();
    // Row 0 is "All", row 1 the header of a and row 2 its opacity row. The first two kinds are 20
    // points high, a key-path row 22.
    ZVSliderTableView& names = *panel->keypathTableView();
    EXPECT_EQ(panel->heightOfRow(names, 0), 20.0);
    EXPECT_EQ(panel->heightOfRow(names, 1), 20.0);
    EXPECT_EQ(panel->heightOfRow(names, 2), 22.0);
    auto all = std::dynamic_pointer_cast<ZVAnimMainSliderCell>(names.viewAtRow(0));
    auto header = std::dynamic_pointer_cast<ZVAnimMainSliderCell>(names.viewAtRow(1));
    auto keypath = std::dynamic_pointer_cast<ZVAnimMainSliderCell>(names.viewAtRow(2));
    ASSERT_TRUE(all && header && keypath);
    EXPECT_EQ(all->cellType(), ZVSliderCellTypeAll);
    EXPECT_EQ(all->title(), QStringLiteral("main"));
    EXPECT_EQ(header->title(), QStringLiteral("a"));
    // Header and key-path rows use the same cell class and are told apart by the identifier, so
    // the two kinds must not share one.
    EXPECT_EQ(header->identifier(), QStringLiteral("groupMainCell"));
    EXPECT_EQ(keypath->identifier(), QStringLiteral("mainCell"));
    // The row shows the readable title, while the model keeps the raw key path "opacity".
    EXPECT_EQ(keypath->displayedTitle(), QStringLiteral("Opacity"));
    EXPECT_EQ(keypath->toolTip(), QStringLiteral("Opacity of the layer"));
    auto mainSlider = std::dynamic_pointer_cast<ZVGroupAnimSliderCell>(panel->timelineTable()->viewAtRow(0));
    ASSERT_TRUE(mainSlider);
    EXPECT_EQ(mainSlider->groupAnimSliderType(), ZVGroupAnimSliderTypeAll);
    EXPECT_EQ(mainSlider->lineWidth(), 3.0);
    // There is a single key-path row here, so whichever slider cell the panel picks has to be the
    // one for t.
    EXPECT_EQ(panel->anySliderCell()->timeline(), t);
    // The panel's timeline popover goes to the key-path and layer rows, not to the All row.
    ASSERT_TRUE(panel->timelineInspectorPopover());
    auto headerSlider = std::dynamic_pointer_cast<ZVAnimSliderCell>(panel->timelineTable()->viewAtRow(1));
    ASSERT_TRUE(headerSlider);
    EXPECT_EQ(headerSlider->timelineInspectorPopover(), panel->timelineInspectorPopover());
    EXPECT_EQ(panel->anySliderCell()->timelineInspectorPopover(), panel->timelineInspectorPopover());
    EXPECT_EQ(mainSlider->timelineInspectorPopover(), nullptr);
    // Beyond the rows there is no cell.
    EXPECT_EQ(panel->viewForTableColumn(names, QStringLiteral("first"), 3), nullptr);
}

// A temporary header row stands for a focused layer that has no row of its own. It is placed by
// the tree order of the layers, not at the end of the table.
TEST_F(PanelTest, TemporaryHeaderRowsLandAfterThePrecedingLayersRows) {
    auto a = addLayer("a");
    auto b = addLayer("b");
    auto c = addLayer("c");
    addTimeline(a, "opacity");
    addTimeline(c, "opacity");
    makePanel();
    canvas->setMainFirstResponder(PMMainFirstResponderTimeline);
    // In the tree b lies between a and c. The last row of a is row 2, so b's header becomes row 3
    // and c's rows move down by one.
    panel->setFocusedPathGroups({b});
    EXPECT_EQ(rowSummary(), (Summary{"All", "1 a", "0 opacity", "1 b", "1 c", "0 opacity"}));
    // A rebuild keeps it while the timeline has the keyboard focus …
    panel->updateDataUsingCurrentSetting();
    EXPECT_EQ(rowSummary(), (Summary{"All", "1 a", "0 opacity", "1 b", "1 c", "0 opacity"}));
    // … and leaves it out without.
    canvas->setMainFirstResponder(PMMainFirstResponderCanvas);
    panel->updateDataUsingCurrentSetting();
    EXPECT_EQ(rowSummary(), (Summary{"All", "1 a", "0 opacity", "1 c", "0 opacity"}));
    // The row is only left out of the table: the panel still holds it, and a rebuild with the
    // timeline focused could show it again.
    EXPECT_EQ(panel->tempPathGroupRows().size(), 1u);
    // A first layer without rows goes right after "All"; a new focus drops the old rows.
    canvas->setMainFirstResponder(PMMainFirstResponderTimeline);
    auto first = addLayer("z");
    // At index 0 no layer comes before z, so there is no preceding row to go after except "All".
    canvas->moveItemOfPathViewToIndex(first, 0);
    panel->updateDataUsingCurrentSetting();
    panel->setFocusedPathGroups({first});
    EXPECT_EQ(rowSummary(), (Summary{"All", "1 z", "1 a", "0 opacity", "1 c", "0 opacity"}));
    // Dropping the temporary rows leaves the ordinary rows as they were, without a further rebuild
    // call.
    panel->resetTempPathGroupRows();
    EXPECT_EQ(rowSummary(), (Summary{"All", "1 a", "0 opacity", "1 c", "0 opacity"}));
}

TEST_F(PanelTest, SeveralTemporaryRowsGoInAmongTheRowsAtOnceAndTheCellsFollowThem) {
    // Layers without rows before, between and after layers with rows.
    auto first = addLayer("first");
    auto a = addLayer("a");
    auto b = addLayer("b");
    auto between = addLayer("between");
    auto c = addLayer("c");
    auto last = addLayer("last");
    addTimeline(a, "opacity");
    addTimeline(c, "opacity");
    makePanel();
    // The cells of the rows shown before stay with their rows.
    ASSERT_TRUE(panel->keypathTableView()->viewAtRow(3));
    canvas->setMainFirstResponder(PMMainFirstResponderTimeline);
    // The layers are handed over out of tree order on purpose; the rows below must come out in
    // tree order all the same.
    panel->setFocusedPathGroups({last, between, first, b});
    // "first" has no layer before it and goes after "All". Both b and "between" belong behind a's
    // rows, where b comes first as in the tree, and "last" goes behind c's rows.
    const Summary rows{"All", "1 first", "1 a", "0 opacity", "1 b", "1 between", "1 c", "0 opacity", "1 last"};
    EXPECT_EQ(rowSummary(), rows);
    EXPECT_EQ(panel->tempPathGroupRows().size(), 4u);
    for (ZVSliderTableView* table : {panel->keypathTableView(), panel->timelineTable()})
        EXPECT_EQ(table->numberOfRows(), rows.size());
    // Starts at 1 because row 0 shows the animation's title and belongs to no layer. For the
    // others, the cell must show the content of the row at the same index; a cell left behind at
    // its old index would fail here.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        auto cell = std::dynamic_pointer_cast<ZVAnimMainSliderCell>(panel->keypathTableView()->viewAtRow(i));
        ASSERT_TRUE(cell);
        const auto& row = panel->tableRowObjects()[i];
        EXPECT_EQ(cell->title(), row->objectType() == 1 ? row->pathGroup()->name() : row->timeline()->displayKeypath());
        // The timeline table is checked as well, since its cells are inserted separately from
        // those of the names column.
        auto slider = std::dynamic_pointer_cast<ZVAnimSliderCell>(panel->timelineTable()->viewAtRow(i));
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->pathGroup(), row->pathGroup());
    }
    // A rebuild keeps them in the same places, and dropping them leaves the rows from before.
    panel->updateDataUsingCurrentSetting();
    EXPECT_EQ(rowSummary(), rows);
    panel->resetTempPathGroupRows();
    EXPECT_EQ(rowSummary(), (Summary{"All", "1 a", "0 opacity", "1 c", "0 opacity"}));
}

TEST_F(PanelTest, TemporaryRowsKnowTheirIndexAsIfInsertedOneByOneAndEachDiesAlone) {
    // a and c with an opacity timeline each, b and d without.
    std::vector<std::shared_ptr<ZVPathGroup>> layers;
    for (const char* name : {"a", "b", "c", "d"})
        layers.push_back(addLayer(QString::fromLatin1(name)));
    // The four names are references into the vector, so it must not grow or go away while they are
    // in use.
    const auto& [a, b, c, d] = std::tie(layers[0], layers[1], layers[2], layers[3]);
    for (const auto& timed : {a, c})
        addTimeline(timed, "opacity");
    makePanel();
    // The tree now runs c, b, a, d while the rows keep the order of the last rebuild: b goes
    // after c's rows, then d after a's, before them.
    canvas->moveItemOfPathViewToIndex(c, 0);
    // Moving c to the front gave c, a, b, d; moving b to index 1 gives c, b, a, d.
    canvas->moveItemOfPathViewToIndex(b, 1);
    // The moves alone leave the rows in the old order, which is what makes row order and tree
    // order differ for the insertions below.
    ASSERT_EQ(rowSummary(), (Summary{"All", "1 a", "0 opacity", "1 c", "0 opacity"}));
    canvas->setMainFirstResponder(PMMainFirstResponderTimeline);
    panel->setFocusedPathGroups({d, b});
    // Before the insertion the rows are All 0, a 1, opacity 2, c 3, opacity 4. In tree order b
    // comes first and goes in at 5, behind c's rows; d then goes in at 3, behind a's, and pushes b
    // down to 6.
    ASSERT_EQ(rowSummary(), (Summary{"All", "1 a", "0 opacity", "1 d", "1 c", "0 opacity", "1 b"}));
    std::map<QString, std::int64_t> indexes;
    // Weak pointers, so that watching the rows does not keep them alive past the reset below.
    std::vector<std::weak_ptr<ZVAnimatorTableRow>> temporary;
    for (const auto& row : panel->tempPathGroupRows()) {
        indexes[row->pathGroup()->name()] = row->tempPathGroupIndex();
        temporary.push_back(row);
    }
    // The stored index is the one at the moment of insertion: b keeps 5 although it ends up in row
    // 6 once d has gone in above it.
    EXPECT_EQ(indexes, (std::map<QString, std::int64_t>{{QStringLiteral("b"), 5}, {QStringLiteral("d"), 3}}));
    // Rows made together still go one by one: one kept alive keeps no other.
    std::shared_ptr<ZVAnimatorTableRow> kept = temporary.front().lock();
    panel->resetTempPathGroupRows();
    EXPECT_EQ(rowSummary(), (Summary{"All", "1 a", "0 opacity", "1 c", "0 opacity"}));
    EXPECT_FALSE(temporary.front().expired());
    // Only the kept row may survive the reset. If rows made in one go shared their storage or
    // owner, holding the front one would keep this one alive too.
    EXPECT_TRUE(temporary.back().expired());
    // A row that has left the table still reports the index it was given.
    EXPECT_EQ(kept->tempPathGroupIndex(), indexes[kept->pathGroup()->name()]);
}

TEST_F(PanelTest, VisibilityTypeRebuildsOnlyWhenItChanges) {
    auto a = addLayer("a");
    addTimeline(a, "opacity");
    makePanel();
    // A rebuild makes new row objects, even for "All", so comparing this pointer shows whether one
    // took place. Holding the shared pointer also keeps the old address from being used again by a
    // new row.
    auto firstRow = panel->tableRowObjects().front();
    // Type 0 is already in force, so nothing may be rebuilt.
    panel->setTimelineVisibleType(0);
    EXPECT_EQ(panel->tableRowObjects().front(), firstRow);
    panel->setTimelineVisibleSelection();
    EXPECT_NE(panel->tableRowObjects().front(), firstRow);
    EXPECT_EQ(panel->timelineVisibleType(), 2);
}

TEST_F(PanelTest, TheSelectionTypeRemembersTheCanvasSelectionAndTheRootsAreTheCanvasList) {
    auto a = addLayer("a");
    auto b = addLayer("b");
    makePanel();
    EXPECT_EQ(panel->sourceListItems(), canvas->pathContainers());
    canvas->selectPathContainers({b});
    // The canvas selection is taken over at this call and held from then on, which is why
    // selecting a afterwards does not replace b.
    panel->setTimelineVisibleSelection();
    EXPECT_EQ(panel->selectedPathContainers(), (ZVAnimatorPanelViewController::LayerList{b}));
    // A later selection is the canvas's, not the remembered one's.
    canvas->selectPathContainers({a});
    EXPECT_EQ(panel->selectedPathContainers(), (ZVAnimatorPanelViewController::LayerList{b}));
}

// ================= Selection =================

TEST_F(PanelTest, ClickSequencesSelectRowsAndTheProxy) {
    auto a = addLayer("a");
    auto t1 = addTimeline(a, "opacity");
    auto t2 = addTimeline(a, "position");
    auto t3 = addTimeline(a, "transform");
    makePanel();
    auto attr = [](const std::shared_ptr<ZVKeyPathTimeline>& t) { return t->firstKeyframeAttribute(); };
    // The panel is given only an attribute and an index, so the Command key has to reach it
    // through the current event. The scope makes the event current for the length of one click.
    auto click = [&](const std::shared_ptr<ZVKeyPathTimeline>& t, bool command) {
        const ui::Event e = ui::Event::mouse(ui::EventType::LeftMouseDown, {0, 0}, command ? ui::kCommandKeyMask : 0);
        const ui::CurrentEventScope scope(e);
        // A null attribute stands for a click that hits no keyframes.
        panel->didSelectKeyframeAttribute(nullptr, t ? attr(t) : nullptr, 0);
    };
    struct Step {
        const char* what;
        std::shared_ptr<ZVKeyPathTimeline> timeline;
        bool command;
        std::vector<std::shared_ptr<ZVKeyPathTimeline>> rows;
        bool proxy;  // the canvas shows the multi-selection attribute
    };
    // The steps form one sequence and each starts from the selection the one before left, so they
    // can't be reordered. The third one, for example, needs both t1 and t2 selected to show that a
    // plain click on a selected row keeps the others.
    const std::vector<Step> steps = {
        {"click selects one row", t1, false, {t1}, false},
        {"command-click adds", t2, true, {t1, t2}, true},
        {"plain click on a selected row keeps all", t1, false, {t1, t2}, true},
        {"command-click adds a third", t3, true, {t1, t2, t3}, true},
        {"command-click removes one", t2, true, {t1, t3}, true},
        {"plain click elsewhere selects only it", t2, false, {t2}, false},
        {"nothing clicked clears", nullptr, false, {}, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        click(s.timeline, s.command);
        EXPECT_EQ(panel->theSelectedTimelines(), s.rows);
        // With two or more rows the canvas gets the multi-selection attribute, which must list the
        // same timelines. With one row it gets that row's own attribute, with none a null one.
        if (s.proxy) {
            EXPECT_EQ(selected(), panel->multiKeyframeAttrSelection());
            EXPECT_EQ(panel->multiKeyframeAttrSelection()->selectedTimelines(), s.rows);
        } else {
            EXPECT_EQ(selected(), s.rows.empty() ? nullptr : attr(s.rows.front()));
        }
    }
    // Edits through the multi-selection attribute land on the canvas's undo stack, like other
    // edits of the document.
    EXPECT_EQ(panel->multiKeyframeAttrSelection()->undoManager(), canvas->undoManager());
}

TEST_F(PanelTest, CommandClickThatLeavesOneRowSelectsThatRowsAttribute) {
    auto a = addLayer("a");
    auto t1 = addTimeline(a, "opacity");
    auto t2 = addTimeline(a, "position");
    makePanel();
    // The rows are put into the selection directly, without clicks, so that the Command-click
    // below starts with two selected rows.
    panel->addTableRowToSelection(rowOf(t1));
    panel->addTableRowToSelection(rowOf(t2));
    const ui::Event e = ui::Event::mouse(ui::EventType::LeftMouseDown, {0, 0}, ui::kCommandKeyMask);
    // Lives until the end of the test, so both clicks below count as Command-clicks.
    const ui::CurrentEventScope scope(e);
    panel->didSelectKeyframeAttribute(nullptr, t2->firstKeyframeAttribute(), 0);
    EXPECT_EQ(panel->theSelectedTimelines(), std::vector<std::shared_ptr<ZVKeyPathTimeline>>{t1});
    // Back at one row the canvas must get that row's attribute again and not go on showing the
    // multi-selection one.
    EXPECT_EQ(selected(), t1->firstKeyframeAttribute());
    // Taking away the last selected row leaves nothing for the canvas to show.
    panel->didSelectKeyframeAttribute(nullptr, t1->firstKeyframeAttribute(), 0);
    EXPECT_TRUE(panel->theSelectedTimelines().empty());
    EXPECT_EQ(selected(), nullptr);
}

TEST_F(PanelTest, TheSelectionListRefusesDuplicatesAndForgetsDeadRows) {
    auto a = addLayer("a");
    auto t1 = addTimeline(a, "opacity");
    auto t2 = addTimeline(a, "position");
    makePanel();
    panel->addTableRowToSelection(rowOf(t1));
    panel->addTableRowToSelection(rowOf(t1));
    EXPECT_EQ(panel->selectedRowCount(), 1u);
    // The result says whether the row was in the selection, so the second removal returns false.
    // One removal is enough after two adds because the second add was refused.
    EXPECT_TRUE(panel->removeTableRowFromSelection(rowOf(t1)));
    EXPECT_FALSE(panel->removeTableRowFromSelection(rowOf(t1)));
    // Leaving the selection also clears the mark in the row's cell.
    EXPECT_EQ(rowOf(t1)->cell()->selectedKeyframeAttribute(), nullptr);
    // A removed timeline's row dies with the rebuild; only the live row counts.
    panel->addTableRowToSelection(rowOf(t1));
    panel->addTableRowToSelection(rowOf(t2));
    // Removing the timeline makes the panel rebuild by itself. The selection does not keep t2's
    // row alive, so the count falls from 2 to 1 without an explicit deselection.
    list->removeTimeline(t2, animation);
    EXPECT_EQ(panel->selectedRowCount(), 1u);
    EXPECT_EQ(panel->theSelectedTimelines(), std::vector<std::shared_ptr<ZVKeyPathTimeline>>{t1});
    // The multi-selection attribute must agree with the panel here, or an edit through it would
    // still reach the removed timeline.
    EXPECT_EQ(panel->multiKeyframeAttrSelection()->selectedTimelines(), std::vector<std::shared_ptr<ZVKeyPathTimeline>>{t1});
}

TEST_F(PanelTest, RubberBandChangesHandTheCanvasTheRightAttribute) {
    auto a = addLayer("a");
    auto t1 = addTimeline(a, "opacity");
    auto t2 = addTimeline(a, "position");
    makePanel();
    // The same cell is passed for every change, also for those of t2: it is the timeline argument
    // that names the row.
    ZVAnimSliderCell& cell = *rowOf(t1)->cell();
    panel->animSliderCellTimelineDidSelected(cell, t1, 0, true);
    EXPECT_EQ(selected(), t1->firstKeyframeAttribute());
    panel->animSliderCellTimelineDidSelected(cell, t2, 0, true);
    EXPECT_EQ(selected(), panel->multiKeyframeAttrSelection());
    // Taking t2 out leaves t1's row, but a deselecting change hands the canvas no attribute,
    // unlike a Command-click that leaves one row.
    panel->animSliderCellTimelineDidSelected(cell, t2, 0, false);
    EXPECT_EQ(selected(), nullptr);  // the last change deselected
    panel->animSliderCellTimelineDidSelected(cell, t1, 0, false);
    EXPECT_EQ(selected(), nullptr);
    EXPECT_EQ(panel->selectedRowCount(), 0u);
}

TEST_F(PanelTest, MouseUpFocusesTheOneLayerOfTheSelectedRows) {
    auto a = addLayer("a");
    auto b = addLayer("b");
    auto ta = addTimeline(a, "opacity");
    auto tb = addTimeline(b, "opacity");
    makePanel();
    ZVSliderTableView& table = *panel->timelineTable();
    // Nothing selected: the layer of the cell under the release.
    EXPECT_TRUE(panel->tableViewHandleMouseUpAtCell(table, rowOf(tb)->cell().get()));
    // With an empty selection the cell under the release decides, here the one of tb.
    EXPECT_EQ(panel->focusedPathGroup(), b);
    // The "All" row belongs to no layer, so together with ta it still counts as a selection in a
    // single layer.
    panel->addTableRowToSelection(panel->mainRow());
    panel->addTableRowToSelection(rowOf(ta));
    // No cell is passed, so the focus on a can only come from the selected rows.
    EXPECT_TRUE(panel->tableViewHandleMouseUpAtCell(table, nullptr));
    EXPECT_EQ(panel->focusedPathGroup(), a);
    panel->addTableRowToSelection(rowOf(tb));
    // The selected rows now belong to a and b. With no single layer to focus, the call returns
    // false and the focus is cleared.
    EXPECT_FALSE(panel->tableViewHandleMouseUpAtCell(table, nullptr));
    EXPECT_EQ(panel->focusedPathGroup(), nullptr);
}

TEST_F(PanelTest, SelectingAnAttributeMakesThePanelItsDelegateAndFocusesItsLayer) {
    auto a = addLayer("a");
    auto t = addTimeline(a, "opacity");
    makePanel();
    panel->setSelectedKeyframeAttribute(t->firstKeyframeAttribute(), 0);
    EXPECT_EQ(selected(), t->firstKeyframeAttribute());
    // The cast turns the panel pointer into the delegate interface's pointer, so both sides of the
    // comparison have the same type.
    EXPECT_EQ(t->firstKeyframeAttribute()->delegate().get(), static_cast<ZVKeyFrameAttributeDelegate*>(panel.get()));
    // The layer itself remembers which of its attributes was selected last.
    EXPECT_EQ(a->prevSelectedKeyframeAttr(), t->firstKeyframeAttribute());
    EXPECT_EQ(panel->focusedPathGroup(), a);
    // The "All" row's attribute does not move the focus.
    panel->setFocusedPathGroup(nullptr);
    // The attribute of the "All" row comes from the main row's own timeline, which has no layer to
    // focus.
    panel->setSelectedKeyframeAttribute(panel->mainRow()->timeline()->firstKeyframeAttribute(), 0);
    EXPECT_EQ(panel->focusedPathGroup(), nullptr);
    // The panel gives up being delegate of the attribute it leaves, so changes to a deselected
    // attribute no longer reach it.
    EXPECT_EQ(t->firstKeyframeAttribute()->delegate(), nullptr);
}

// ================= Adding timelines =================

TEST_F(PanelTest, StartValuesAndKeyPathsByKeyPath) {
    auto a = addLayer("a");
    a->layer()->setOpacity(0.25f);
    // The mask case below reads the mask layer's transform, so there has to be one.
    if (!a->maskLayer())
        a->setMaskLayer(ca::ShapeLayer::layer());
    a->maskLayer()->setTransform(cg::Transform3D::makeTranslation(5, 7, 0));
    // The key path asked for and the one the timeline is stored under can differ, so a case names
    // both. The check looks at the start value.
    struct Case {
        const char* keypath;
        const char* storedAs;
        std::function<void(const ns::Value&)> check;
    };
    // The menu names "Gaussian Radius" and "Motion Radius" both become the input radius of the
    // background filter, "Zoom Amount" its input amount. "Motion Angle" keeps its name and has no
    // start value.
    const std::vector<Case> cases = {
        {"alpha", "alpha", [](const ns::Value& v) { EXPECT_FLOAT_EQ(float(v.toDouble()), 0.25f); }},
        {"path", "path", [&](const ns::Value& v) { EXPECT_EQ(v.toString(), a->uniqueIdentifier()); }},
        {"transform", "transform", [](const ns::Value& v) { EXPECT_TRUE(v.toObjectOf<ZV3DTransform>()); }},
        {"Parent Transform", "Parent Transform", [](const ns::Value& v) { EXPECT_TRUE(v.toObjectOf<ZV3DTransform>()); }},
        {"Gaussian Radius", "backgroundFilters.filter.inputRadius", [](const ns::Value& v) { EXPECT_TRUE(v.isNumber()); }},
        {"Motion Radius", "backgroundFilters.filter.inputRadius", [](const ns::Value& v) { EXPECT_TRUE(v.isNumber()); }},
        {"Zoom Amount", "backgroundFilters.filter.inputAmount", [](const ns::Value& v) { EXPECT_TRUE(v.isNumber()); }},
        {"Motion Angle", "Motion Angle", [](const ns::Value& v) { EXPECT_TRUE(v.isNil()); }},
        {"Mask Transform", "Mask Transform",
         [](const ns::Value& v) {
             // The 5 and 7 come from the translation given to the mask layer above, so this shows
             // that the mask's transform is read and not the layer's own.
             auto t = v.toObjectOf<ZV3DTransform>();
             ASSERT_TRUE(t);
             EXPECT_DOUBLE_EQ(t->xTranslation(), 5);
             EXPECT_DOUBLE_EQ(t->yTranslation(), 7);
         }},
        {"opacity", "opacity", [](const ns::Value& v) { EXPECT_FLOAT_EQ(float(v.toDouble()), 0.25f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keypath);
        auto [value, key] = ZVAnimatorPanelViewController::startValueForKeypath(*a, c.keypath, canvas->layer());
        EXPECT_EQ(key, QString::fromLatin1(c.storedAs));
        c.check(value);
    }
    // The position, in the canvas's coordinates.
    auto [position, key] = ZVAnimatorPanelViewController::startValueForKeypath(*a, "position", canvas->layer());
    EXPECT_EQ(key, QStringLiteral("position"));
    // Only the kind of the value is checked, not the coordinates.
    EXPECT_TRUE(position.kind() == ns::ValueKind::Point);
}

TEST_F(PanelTest, EffectLayersStartWithShorterTimelinesUnlessParent) {
    auto a = addLayer("a");
    a->storeLayerType(ZVLayerKindEffect);
    // An effect layer's new timeline lasts half a second, so one starting at 2 ends at 2.5.
    // "Parent Transform" on the same layer, and any key path tried on an ordinary layer, lasts a
    // full second and ends at 3.
    EXPECT_DOUBLE_EQ(ZVAnimatorPanelViewController::endTimeForNewTimeline(*a, "transform", 2), 2.5);
    EXPECT_DOUBLE_EQ(ZVAnimatorPanelViewController::endTimeForNewTimeline(*a, "Parent Transform", 2), 3.0);
    auto b = addLayer("b");
    EXPECT_DOUBLE_EQ(ZVAnimatorPanelViewController::endTimeForNewTimeline(*b, "transform", 2), 3.0);
}

TEST_F(PanelTest, AddingATimelineShowsItsRowSelectedAfterTheRebuild) {
    auto a = addLayer("a");
    addTimeline(a, "position");
    // Collapsed beforehand, so the new row can only show if adding a timeline also opens the
    // layer.
    animation->setCollapsed(true, a);
    makePanel();
    // The new timeline starts at the current time: from 0.5 it runs one second, to 1.5.
    list->setCurrentTime(0.5);
    panel->addKeyframeToPathGroup(a, "opacity");
    auto t = animation->timelineForKeypath("opacity", a);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->firstKeyframeAttribute()->fromTime(), 0.5);
    EXPECT_DOUBLE_EQ(t->firstKeyframeAttribute()->toTime(), 1.5);
    EXPECT_FALSE(animation->isCollapsedForOwner(a));
    // Opening the layer brings back the position row as well, and the new timeline goes below it.
    EXPECT_EQ(rowSummary(), (Summary{"All", "1 a", "0 position", "0 opacity"}));
    EXPECT_EQ(panel->theSelectedTimelines(), std::vector<std::shared_ptr<ZVKeyPathTimeline>>{t});
    EXPECT_EQ(selected(), t->firstKeyframeAttribute());
    // The row was made by the rebuild, so the selection must be set on its new cell and not only
    // in the panel's list.
    EXPECT_EQ(rowOf(t)->cell()->selectedKeyframeAttribute(), t->firstKeyframeAttribute());
    // A second add of the same key path finds the timeline and keeps its keyframes.
    panel->addKeyframeToPathGroup(a, "opacity");
    EXPECT_EQ(animation->timelines().size(), 2u);
    // Nothing for no layer, nothing for the pop-up's title.
    panel->addKeyframeToPathGroup(nullptr, "opacity");
    // With a layer in focus, the title "Keypath" does nothing because it is no key path, and not
    // for want of a layer to add to.
    panel->setFocusedPathGroup(a);
    panel->addKeypathPopupClicked(QStringLiteral("Keypath"));
    EXPECT_EQ(animation->timelines().size(), 2u);
    // The counterpart to the title: a real key path from the same pop-up adds a timeline to the
    // focused layer, the third in all.
    panel->addKeypathPopupClicked(QStringLiteral("bounds"));
    EXPECT_EQ(animation->timelines().size(), 3u);
}

TEST_F(PanelTest, AddingToALayerWithATemporaryRowMakesItAnOrdinaryHeader) {
    auto a = addLayer("a");
    makePanel();
    canvas->setMainFirstResponder(PMMainFirstResponderTimeline);
    panel->setFocusedPathGroups({a});
    // The header of a is a temporary row at this point, as the layer has no timeline yet.
    EXPECT_EQ(rowSummary(), (Summary{"All", "1 a"}));
    panel->addKeyframeToPathGroup(a, "opacity");
    // The layer now has a header of its own, so the temporary one must go or a would be listed
    // twice.
    EXPECT_TRUE(panel->tempPathGroupRows().empty());
    EXPECT_EQ(rowSummary(), (Summary{"All", "1 a", "0 opacity"}));
    // The focus highlight follows to the new header row a moment later.
    loop.advance(0.01);
    EXPECT_EQ(panel->focusedPathGroup(), a);
    ASSERT_EQ(panel->focusedHighlightRects().size(), 1u);
    // Row 1 is the new header; the highlight has to use its place and not that of the dropped row.
    EXPECT_EQ(panel->focusedHighlightRects().front().origin.y, panel->keypathTableView()->rectOfRow(1).origin.y);
}

TEST_F(PanelTest, KeytimeAtPlayheadGoesToSelectedKeyPathRowsOnly) {
    auto a = addLayer("a");
    auto t = addTimeline(a, "opacity", 0, 2);
    makePanel();
    panel->addTableRowToSelection(panel->mainRow());
    // Row 1 is the header of a. With only "All" and a header selected, the keytime count stays at
    // the two ends of the timeline.
    panel->addTableRowToSelection(panel->tableRowObjects()[1]);
    // The middle of the timeline, which runs from 0 to 2, so the added keytime falls on neither
    // end.
    list->setCurrentTime(1.0);
    panel->handleAddKeytimeAtPlayhead();
    EXPECT_EQ(t->firstKeyframeAttribute()->keytimeCount(), 2);
    panel->addTableRowToSelection(rowOf(t));
    panel->handleAddKeytimeAtPlayhead();
    // The other two rows are still selected and add nothing, so the count goes from 2 to 3 and no
    // further.
    EXPECT_EQ(t->firstKeyframeAttribute()->keytimeCount(), 3);
}

// ================= Menus =================

TEST_F(PanelTest, KeyPathTitlesSplitAtCapitals) {
    // The first letter is made a capital and a space goes before each later capital: "zPosition"
    // becomes "Z Position". A space already there is kept, so "Parent Transform" gets two, and the
    // dots of a filter path stay.
    const std::vector<std::pair<QString, QString>> cases = {
        {"fillColor", "Fill Color"}, {"zPosition", "Z Position"}, {"opacity", "Opacity"},
        {"Parent Transform", "Parent  Transform"}, {"backgroundFilters.filter.inputRadius", "Background Filters.filter.input Radius"},
    };
    for (const auto& [keypath, title] : cases)
        EXPECT_EQ(ZVAnimatorPanelViewController::titleForKeypath(keypath), title) << keypath.toStdString();
}

TEST_F(PanelTest, ShortcutTableKeepsSinglePrintableKeysOnly) {
    // Two entries pass, "o" and "w". The others are dropped for different reasons: a number
    // instead of a string, two characters, a space, a digit and a tab.
    ns::Dictionary plist{{"opacity", ns::Value("o")},     {"position", ns::Value(3)},   {"bounds", ns::Value("bb")},
                         {"transform", ns::Value(" ")},    {"fillColor", ns::Value("7")}, {"strokeColor", ns::Value("\t")},
                         {"lineWidth", ns::Value("w")}};
    const auto list = ZVAnimatorPanelViewController::shortcutListFromValue(ns::Value(plist));
    EXPECT_EQ(list, (std::map<QString, QString>{{"opacity", "o"}, {"lineWidth", "w"}}));
    // A value that is no table gives an empty list, so the caller gets something it can use in
    // either case.
    EXPECT_TRUE(ZVAnimatorPanelViewController::shortcutListFromValue(ns::Value("not a table")).empty());
}

TEST_F(PanelTest, TheBundledShortcutTableIsUsable) {
    makePanel();
    const auto& list = panel->shortcutList();
    EXPECT_FALSE(list.empty());
    std::set<QString> keys;
    // Inserting into the set fails for a key that is already there. Two key paths under one key
    // would leave it open which one a key press adds.
    for (const auto& [keypath, key] : list)
        EXPECT_TRUE(keys.insert(key).second) << "key " << key.toStdString() << " used twice";
}

TEST_F(PanelTest, AddTimelineMenuOffersWhatTheLayerDoesNotAnimateYet) {
    auto a = addLayer("a");
    addTimeline(a, "opacity");
    makePanel();
    // Replaces the table the panel came with, so the text expected below does not depend on the
    // bundled one.
    panel->setShortcutList({{"position", "p"}});
    // The caller owns the returned menu, hence the unique pointer.
    std::unique_ptr<QMenu> menu(panel->subMenuKeypathsForPathGroup(a));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), QStringLiteral("Add Timeline"));
    int separators = 0;
    QAction* position = nullptr;
    for (QAction* item : menu->actions()) {
        if (item->isSeparator()) {
            ++separators;
            // A separator carries no key path, so the checks below don't apply to it.
            continue;
        }
        EXPECT_NE(item->data().toString(), QStringLiteral("opacity"));
        if (item->data().toString() == QStringLiteral("position"))
            position = item;
    }
    // An entry "-" in the layer's list of animatable properties stands for a separator. They all
    // stay, even when a key path next to one is left out.
    EXPECT_EQ(separators, int(a->layerAnimatableProperties().count(QStringLiteral("-"))));
    ASSERT_TRUE(position);
    // Qt shows the part after the tab in the shortcut column of the menu.
    EXPECT_EQ(position->text(), QStringLiteral("Position\tp"));
    EXPECT_EQ(position->property("keyEquivalent").toString(), QStringLiteral("p"));
    // The key is only shown and stored as a property. The action has no Qt shortcut, so Qt does
    // not trigger it on that key by itself.
    EXPECT_TRUE(position->shortcut().isEmpty());
    // Choosing it adds the timeline to the focused layer.
    panel->setFocusedPathGroup(a);
    position->trigger();
    // The action was reached through the menu of a, but it is the focused layer that gets the
    // timeline, so the focus had to be set first.
    EXPECT_TRUE(animation->timelineForKeypath("position", a));
    // A second menu is a new one without it.
    std::unique_ptr<QMenu> again(panel->subMenuKeypathsForPathGroup(a));
    for (QAction* item : again->actions())
        EXPECT_NE(item->data().toString(), QStringLiteral("position"));
}

TEST_F(PanelTest, AddKeypathsMenuHasItsTitleItemAndSubmenu) {
    auto a = addLayer("oval");
    makePanel();
    struct Case {
        bool withTitle;
        QString extension;
        QString title;
    };
    // Without a title the menu holds the submenu alone. With one, the name "oval" is shown as
    // "Oval", and an extension follows after a colon.
    for (const Case& c : std::vector<Case>{{false, {}, {}}, {true, {}, "Oval"}, {true, "copy", "Oval: copy"}}) {
        std::unique_ptr<QMenu> menu(panel->menuAndSubmenuKeypathsForPathGroup(a, c.withTitle, c.extension));
        EXPECT_EQ(menu->title(), QStringLiteral("Add Keypaths..."));
        const auto items = menu->actions();
        ASSERT_EQ(items.size(), c.withTitle ? 2 : 1);
        if (c.withTitle) {
            EXPECT_EQ(items[0]->text(), c.title);
            // Bold and disabled, the first item serves as a heading that can't be chosen.
            EXPECT_TRUE(items[0]->font().bold());
            EXPECT_FALSE(items[0]->isEnabled());
        }
        EXPECT_EQ(items.back()->text(), QStringLiteral("Add Timeline"));
        ASSERT_TRUE(items.back()->menu());
        EXPECT_EQ(items.back()->menu()->title(), QStringLiteral("Add Timeline"));
    }
}

TEST_F(PanelTest, MenuActionsIgnoreObjectsOfTheWrongClass) {
    auto a = addLayer("a");
    auto t = addTimeline(a, "opacity");
    a->setLocked(true);
    makePanel();
    // Each action gets a value of a kind it has no use for: a layer to delete as a timeline, a
    // timeline to unlock as a layer, and a plain number. Nothing may change.
    panel->deleteTimeline(ns::Value(std::static_pointer_cast<ns::Object>(a)));
    panel->unlockLayerAndChildren(ns::Value(std::static_pointer_cast<ns::Object>(t)));
    panel->handleAddKeyframeSender(ns::Value(3));
    EXPECT_EQ(animation->timelines().size(), 1u);
    EXPECT_TRUE(a->locked());
    // The same actions with objects of the right class do take effect, so the calls above were
    // refused for the class and nothing else.
    panel->unlockLayerAndChildren(ns::Value(std::static_pointer_cast<ns::Object>(a)));
    EXPECT_FALSE(a->locked());
    panel->deleteTimeline(ns::Value(std::static_pointer_cast<ns::Object>(t)));
    EXPECT_TRUE(animation->timelines().empty());
}

// ================= Header cells =================

TEST_F(PanelTest, HeaderCellClickAreas) {
    auto a = addLayer("a");
    auto t = addTimeline(a, "opacity");
    // The cell is made on its own, without a panel, so its areas depend only on the frame, the
    // type and the timeline set here.
    auto cell = ZVAnimMainSliderCell::make(ZVAnimMainSliderCell::kGroupIdentifier);
    cell->setFrame({0, 0, 200, 20});
    cell->setCellType(ZVSliderCellTypeLayer);
    cell->setOwnerTimeline(t);
    // The button starts 20 points from the right edge: 200 - 20 = 180.
    EXPECT_EQ(cell->addKeypathRect().origin.x, 180);
    EXPECT_EQ(cell->addKeypathRect().origin.y, 2);
    struct Case {
        cg::Point p;
        ZVMainCellAreaType area;
    };
    // The click area is wider than the button: it begins at 175, five points left of the drawn
    // rectangle, and 174 is already outside.
    for (const Case& c : std::vector<Case>{{{175, 10}, ZVMainCellAreaAddKeypath},
                                           {{174, 10}, ZVMainCellAreaNone},
                                           {{188, 10}, ZVMainCellAreaAddKeypath},
                                           {{12, 10}, ZVMainCellAreaCollapse},
                                           {{100, 10}, ZVMainCellAreaNone}})
        EXPECT_EQ(cell->areaAtPoint(c.p), c.area) << c.p.x;
    a->setLocked(true);
    // The same place reports another area once the layer is locked, so the receiver can tell the
    // two clicks apart without looking at the layer.
    EXPECT_EQ(cell->areaAtPoint({188, 10}), ZVMainCellAreaAddKeypathLocked);
    // In a very narrow cell the collapse strip wins over the button.
    cell->setFrame({0, 0, 30, 20});
    // With the button 20 points from the right edge it would start at 10, so x = 12 lies in both
    // areas.
    EXPECT_EQ(cell->areaAtPoint({12, 10}), ZVMainCellAreaCollapse);
    // A destroyed timeline empties the cell.
    t->setWillBeDestroyed(true);
    // The test still holds the timeline, so the cell lets go because of the flag and not because
    // the object is gone.
    EXPECT_EQ(cell->ownerTimeline(), nullptr);
    EXPECT_TRUE(cell->toolTip().isEmpty());
}

TEST_F(PanelTest, HelpTextsOfKeyPaths) {
    EXPECT_EQ(ZVAnimMainSliderCell::toolTipForKeypath("lineDashPhase"),
              QStringLiteral("Line dash phase specifies how far into the dash pattern the line starts"));
    EXPECT_EQ(ZVAnimMainSliderCell::toolTipForKeypath("strokeColor"),
              QStringLiteral("The color used to stroke the shape\u2019s path"));
    // A key path without a help text gives an empty string.
    EXPECT_TRUE(ZVAnimMainSliderCell::toolTipForKeypath("bounds").isEmpty());
}

TEST_F(PanelTest, GroupAndTimingCellGeometry) {
    auto a = addLayer("a");
    auto t = addTimeline(a, "opacity", 0, 4);
    makePanel();
    // At 0.02 seconds per point the four seconds of the timeline are 4 / 0.02 = 200 points wide.
    canvas->setSecondPerPoint(0.02);
    auto main = std::dynamic_pointer_cast<ZVGroupAnimSliderCell>(panel->timelineTable()->viewAtRow(0));
    ASSERT_TRUE(main);
    auto path = main->shapePathForLayer(false);
    ASSERT_TRUE(path);
    const QPainterPath q = path->toQPainterPath();
    ASSERT_EQ(q.elementCount(), 6);
    // Time 0 lies at x = 8, so the end of the timeline lies at 8 + 200 = 208, the x of the later
    // points.
    EXPECT_EQ(QPointF(q.elementAt(0)), QPointF(8, 16));
    EXPECT_EQ(QPointF(q.elementAt(1)), QPointF(8, 4));
    EXPECT_EQ(QPointF(q.elementAt(3)), QPointF(208, 10));
    EXPECT_EQ(QPointF(q.elementAt(5)), QPointF(208, 4));
    // A timing cell's box in a 120-point row, and a linear curve's corners.
    auto timing = ZVTimingFunctionCellView::make();
    timing->setFrame({0, 0, 500, 120});
    timing->setPathGroup(a);
    timing->setTimeline(t);
    const cg::Rect box = timing->canvasRect();
    // In a row of 120 points the box leaves 21 above and 21 below: 21 + 78 = 99, and 120 - 99 =
    // 21.
    EXPECT_EQ(box.origin.y, 21);
    EXPECT_EQ(box.size.height, 78);
    // The curve's value 0 lies on the lower edge, 21 + 78 = 99, as y grows downwards in the view.
    // Its time 1 lies on the right edge.
    EXPECT_EQ(timing->viewPointFromTimingFunctionPoint({0, 0}).y, 99);
    EXPECT_EQ(timing->viewPointFromTimingFunctionPoint({1, 1}).x, box.origin.x + box.size.width);
}

// ================= Mended faults =================

TEST_F(PanelTest, ARebuildKeepsTheSelectedAttributeWhileItsRowStays) {
    auto a = addLayer("a");
    auto b = addLayer("b");
    auto ta = addTimeline(a, "opacity");
    auto tb = addTimeline(b, "opacity");
    // A second timeline for b, so that b still has a row once tb is removed.
    addTimeline(b, "position");
    makePanel();
    panel->didSelectKeyframeAttribute(nullptr, ta->firstKeyframeAttribute(), 0);
    panel->updateDataUsingCurrentSetting();
    EXPECT_EQ(selected(), ta->firstKeyframeAttribute());
    EXPECT_EQ(panel->theSelectedTimelines(), std::vector<std::shared_ptr<ZVKeyPathTimeline>>{ta});
    // The rebuild replaces the rows, so the selection has to be carried over to the new row's
    // cell.
    EXPECT_EQ(rowOf(ta)->cell()->selectedKeyframeAttribute(), ta->firstKeyframeAttribute());
    // Removing a timeline of a layer that keeps a row keeps it; removing its own drops it.
    list->removeTimeline(tb, animation);
    EXPECT_EQ(selected(), ta->firstKeyframeAttribute());
    list->removeTimeline(ta, animation);
    // Without its row the attribute must leave the canvas too, or the canvas would go on showing
    // keyframes the animation no longer has.
    EXPECT_EQ(selected(), nullptr);
    EXPECT_TRUE(panel->theSelectedTimelines().empty());
}

TEST_F(PanelTest, TheDelayedHighlightFindsItsRowsWhenItShows) {
    auto a = addLayer("a");
    auto b = addLayer("b");
    addTimeline(b, "opacity");
    makePanel();
    canvas->setMainFirstResponder(PMMainFirstResponderTimeline);
    panel->setFocusedPathGroups({b});  // no temporary row: a has no timeline, b has rows
    // Before the highlight shows, a timeline of a moves b's header down.
    addTimeline(a, "opacity");
    // When the focus was set, b's header was row 1. The rows are now All, a, opacity, b, opacity,
    // so a row number kept from then would put the highlight on a.
    panel->updateDataUsingCurrentSetting();
    loop.advance(0.5);
    ASSERT_EQ(panel->focusedHighlightRects().size(), 1u);
    // Row 0 is "All", so a result of 0 means that no header of b was found.
    std::size_t bRow = 0;
    for (std::size_t i = 0; i < panel->tableRowObjects().size(); ++i)
        if (panel->tableRowObjects()[i]->objectType() == 1 && panel->tableRowObjects()[i]->pathGroup() == b)
            bRow = i;
    EXPECT_EQ(bRow, 3u);
    EXPECT_EQ(panel->focusedHighlightRects().front().origin.y, panel->keypathTableView()->rectOfRow(bRow).origin.y);
}

TEST_F(PanelTest, TwoFocusedLayersHighlightTwoHeadersAndAnEmptyListClearsAtOnce) {
    auto a = addLayer("a");
    auto b = addLayer("b");
    addTimeline(a, "opacity");
    addTimeline(b, "opacity");
    makePanel();
    panel->setFocusedPathGroups({a, b});
    // No time has to pass: one turn of the loop is enough for the highlight to show.
    loop.advance(0);
    EXPECT_EQ(panel->focusedHighlightRects().size(), 2u);
    panel->setFocusedPathGroups({});
    // Checked without running the loop, since clearing must not wait the way showing does.
    EXPECT_TRUE(panel->focusedHighlightRects().empty());
}

TEST_F(PanelTest, TheCollapseStripTogglesTheLayersRows) {
    auto a = addLayer("a");
    addTimeline(a, "opacity");
    makePanel();
    auto header = panel->tableRowObjects()[1]->mainCell();
    ASSERT_TRUE(header);
    // The point lies in the collapse strip, but the area is also passed in, so the panel need not
    // work it out from the event.
    const ui::Event e = ui::Event::mouse(ui::EventType::LeftMouseDown, {12, 10});
    panel->animMainSliderCellHandleMouseUp(*header, e, ZVMainCellAreaCollapse);
    EXPECT_TRUE(animation->isCollapsedForOwner(a));
    EXPECT_EQ(rowSummary(), (Summary{"All", "1 a"}));
    EXPECT_TRUE(canvas->selectedPathContainers().empty());  // the collapse strip selects nothing
    // Collapsing rebuilt the rows, so the header's cell has to be fetched again; the old one
    // belongs to a row no longer in the table.
    header = panel->tableRowObjects()[1]->mainCell();
    panel->animMainSliderCellHandleMouseUp(*header, e, ZVMainCellAreaCollapse);
    EXPECT_EQ(rowSummary(), (Summary{"All", "1 a", "0 opacity"}));
}

TEST_F(PanelTest, TimingRowsFollowTheirPresence) {
    auto a = addLayer("a");
    auto t = addTimeline(a, "opacity");
    makePanel();
    auto nameCell = rowOf(t)->mainCell();
    // The call works as a switch: it opens the timing row below the key-path row, and closes it
    // when it is open, as further down.
    panel->animMainSliderCellHandleShowTiming(*nameCell);
    EXPECT_EQ(rowSummary(), (Summary{"All", "1 a", "0 opacity", "3 opacity"}));
    EXPECT_TRUE(t->timingFunctionShown());
    // The timing row is much higher than the others because it holds the curve's box.
    EXPECT_EQ(panel->heightOfRow(*panel->keypathTableView(), 3), 120.0);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVTimingFunctionCellView>(panel->timelineTable()->viewAtRow(3)));
    EXPECT_EQ(panel->timelineTable()->lastRowAnimation(), ZVSliderTableView::RowAnimationSlideDown);
    // A rebuild drops the row and its flag; showing it again opens it.
    panel->updateDataUsingCurrentSetting();
    // If the flag stayed set with the row gone, the next call would try to close a row that isn't
    // there instead of opening one.
    EXPECT_FALSE(t->timingFunctionShown());
    panel->animMainSliderCellHandleShowTiming(*rowOf(t)->mainCell());
    EXPECT_EQ(rowSummary().size(), 4u);
    panel->setDisableTableViewAnimation(true);
    panel->animMainSliderCellHandleShowTiming(*rowOf(t)->mainCell());
    EXPECT_EQ(rowSummary(), (Summary{"All", "1 a", "0 opacity"}));
    // With the animation disabled the row goes at once, so the table must not keep the slide from
    // before.
    EXPECT_EQ(panel->timelineTable()->lastRowAnimation(), ZVSliderTableView::RowAnimationNone);
    // A timeline without a row inserts nothing.
    auto other = ZVKeyPathTimeline::timelineWithKeypath("position", a);
    auto cell = ZVAnimMainSliderCell::make();
    // This timeline was never added to the animation. There is no row to insert below, and the
    // flag must stay off as well.
    cell->setOwnerTimeline(other);
    panel->animMainSliderCellHandleShowTiming(*cell);
    EXPECT_EQ(rowSummary().size(), 3u);
    EXPECT_FALSE(other->timingFunctionShown());
}

// ================= Notifications =================

TEST_F(PanelTest, NotificationsOfAnotherDocumentChangeNothing) {
    auto a = addLayer("a");
    addTimeline(a, "opacity");
    makePanel();
    auto before = panel->tableRowObjects().front();
    // The sender names the document by its canvas's id. With a foreign id the rows stay the same
    // objects; with the canvas's own id, below, they are rebuilt.
    ns::NotificationCenter::defaultCenter().postNotificationName(PMPathNotification::ChildAdd, ns::Value(),
                                                                  {{QStringLiteral("sender"), ns::Value("other")}});
    EXPECT_EQ(panel->tableRowObjects().front(), before);
    ns::NotificationCenter::defaultCenter().postNotificationName(PMPathNotification::ChildAdd, ns::Value(),
                                                                  {{QStringLiteral("sender"), ns::Value(canvas->uniqueId())}});
    EXPECT_NE(panel->tableRowObjects().front(), before);
}

TEST_F(PanelTest, RenamingALayerRetitlesItsHeader) {
    auto a = addLayer("a");
    addTimeline(a, "opacity");
    makePanel();
    a->setName(QStringLiteral("renamed"));
    // Compared with the name the layer reports, not with the string passed in. No rebuild is asked
    // for here: the rename alone has to reach the cell.
    EXPECT_EQ(panel->tableRowObjects()[1]->mainCell()->title(), a->name());
}

TEST_F(PanelTest, CanvasLinkAndModeLine) {
    makePanel();
    // The canvas holds the panel by its interface, hence the cast before comparing.
    EXPECT_EQ(canvas->animatorController().get(), static_cast<ZVAnimatorPanelInterface*>(panel.get()));
    EXPECT_EQ(panel->modeInfoString(), QStringLiteral("Static Mode"));
    list->setCurrentTime(1.5);
    // The mode follows the current time: a time past 0 means Presentation Mode, and going back to
    // 0 returns to Static Mode.
    EXPECT_EQ(panel->modeInfoString(), QStringLiteral("Presentation Mode"));
    EXPECT_DOUBLE_EQ(panel->timelineTable()->currentTime(), 1.5);
    list->setCurrentTime(0);
    EXPECT_EQ(panel->modeInfoString(), QStringLiteral("Static Mode"));
    // The table's zoom reaches the canvas.
    panel->timelineTable()->setSecondTimePerCentimeter(0.6);
    EXPECT_DOUBLE_EQ(canvas->secondPerPoint(), panel->timelineTable()->secondPerPoint());
}

TEST_F(PanelTest, ContextMenuFlagFallsBackAfterTenSeconds) {
    makePanel();
    panel->setEventFromContextMenuInPathView(true);
    loop.advance(5);
    // Setting the flag again does not start the ten seconds anew: 5 + 5.1 = 10.1 seconds after the
    // first call it is off, though the second was only 5.1 seconds ago.
    panel->setEventFromContextMenuInPathView(true);
    loop.advance(5.1);
    EXPECT_FALSE(panel->eventFromContextMenuInPathView());
}

} // namespace

// A selected layer without timelines keeps its header row, with its name, through the tree
// edits that select it: a move into a group and a paste.
TEST_F(PanelTest, ASelectedLayerKeepsItsNamedRowThroughAMoveAndAPaste) {
    auto a = addLayer("a");
    auto g = addLayer("g");
    addLayer("child", g);
    addTimeline(g, "opacity");
    makePanel();
    // The canvas has the focus and not the timeline, so the header row has to stay because the
    // layer is selected.
    canvas->setMainFirstResponder(PMMainFirstResponderCanvas);
    // The two placeholder texts tell a missing row from a row whose cell was not made, so a
    // failure shows which of them happened.
    auto nameOfRowOf = [&](const std::shared_ptr<PMPathGroup>& layer) -> QString {
        for (const auto& row : panel->tableRowObjects())
            if (row->objectType() == 1 && row->pathGroup() == layer)
                return row->mainCell() ? row->mainCell()->title() : QStringLiteral("<no cell>");
        return QStringLiteral("<no row>");
    };
    // The focus outline sits on the layer's header row as the rows are now.
    auto highlightIsOn = [&](const std::shared_ptr<PMPathGroup>& layer) {
        const auto& rows = panel->tableRowObjects();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->pathGroup() == layer)
                return panel->focusedHighlightRects().size() == 1 &&
                       panel->focusedHighlightRects().front().origin.y == panel->keypathTableView()->rectOfRow(i).origin.y;
        return false;
    };
    canvas->selectPathContainers({a});
    endEvent();
    EXPECT_EQ(nameOfRowOf(a), QStringLiteral("a"));
    // The path 1, 0 means the first place inside the second root, g, ahead of "child". The layer a
    // stops being a root.
    canvas->moveItems({a}, ns::IndexPath{1, 0});
    canvas->selectPathContainers({a});
    endEvent();
    // Gives the delayed highlight time to show before its place is compared with the rows.
    loop.advance(1.0);
    EXPECT_EQ(nameOfRowOf(a), QStringLiteral("a"));
    EXPECT_TRUE(highlightIsOn(a));
    canvas->copy_();
    canvas->paste();
    endEvent();
    loop.advance(1.0);
    // Stops the test here if the paste did not select exactly one layer, as the next line takes
    // the first.
    ASSERT_EQ(canvas->selectedPathContainers().size(), 1u);
    auto pasted = canvas->selectedPathContainers().front();
    EXPECT_NE(pasted, std::static_pointer_cast<PMPathGroup>(a));
    // Compared with the pasted layer's own name, so it doesn't matter whether pasting changes the
    // name.
    EXPECT_EQ(nameOfRowOf(pasted), pasted->name());
    EXPECT_TRUE(highlightIsOn(pasted));
}
