/*
 * Tests the layer outline against a live canvas: rows, selection, drag and drop, renaming, hover
 * buttons, context menus, reloads and icons. Traffic runs both ways: canvas notifications make the
 * outline reload or reselect, and clicks, drops and edits in the outline change the canvas through
 * its undo manager. Reloads and undo groups are settled at the end of an event, which the tests
 * trigger with endEvent on a virtual-clock run loop. Several tests place the outline in a real
 * window, because menus and cell visibility depend on one. Reload counters tell a whole reload
 * from a reload of one item.
 */
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "canvas/ZVPanelRegistry.h"
#include "inspector/InspectorPanels.h"
#include "inspector/PMGroupCellView.h"
#include "inspector/PMPathGroupViewController.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "platform/ui/ResponderChain.h"
#include "support/FakeTimelinePanel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Each layer gets the same frame, since the outline tests tell layers apart by name and place in
// the tree and not by geometry.
std::shared_ptr<ZVPathGroup> layerNamed(const QString& name, bool group = false) {
    auto l = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({10, 10, 40, 30}), {0, 0, 400, 300});
    if (group)
        l->setShapeType(PMShapeTypeGroup);
    l->setNameWithoutNotification(name);
    return l;
}

// The index paths used throughout follow from one tree: alpha is {0}, group {1}, first {1, 0},
// second {1, 1}, inner {1, 2}, deep {1, 2, 0} and beta {2}. Groups start closed, so only alpha,
// group and beta have rows, at 0, 1 and 2.
class OutlineTest : public ::testing::Test {
protected:
    OutlineTest() {
        // The loop has to be in place before the canvas is made, as in the teardown, where it is
        // cleared after the canvas has gone.
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        canvas = KMPathView::make({0, 0, 400, 300});
        a = layerNamed(QStringLiteral("alpha"));
        g = layerNamed(QStringLiteral("group"), true);
        c1 = layerNamed(QStringLiteral("first"));
        c2 = layerNamed(QStringLiteral("second"));
        g2 = layerNamed(QStringLiteral("inner"), true);
        deep = layerNamed(QStringLiteral("deep"));
        b = layerNamed(QStringLiteral("beta"));
        // The groups are filled before the canvas gets them, so the setup is not a series of edits
        // to the canvas's tree.
        g2->insertObject(deep, 0);
        g->insertObject(c1, 0);
        g->insertObject(c2, 1);
        g->insertObject(g2, 2);
        canvas->_setPathContainers({a, g, b});
        endEvent();
        outline = PMPathGroupViewController::make();
        // With menus not executed, a right click builds its menu and returns. An executed menu
        // would block the test in its own event loop.
        outline->setContextMenusExec(false);
        outline->setPathView(canvas);
        outline->outlineView()->resize(260, 400);
        outline->outlineView()->show();
        outline->reloadData();
    }
    // The panel and the outline go before the canvas they show, and the helper's loop pointer is
    // cleared last, while the loop member still exists.
    ~OutlineTest() override {
        layersPanel.reset();
        outline.reset();
        canvas.reset();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    void endEvent() { loop.endOfEvent(); }
    // Each undo is followed by the end of an event, so the outline has caught up before the next
    // step is undone.
    void undoAll() {
        while (canvas->undoManager()->canUndo()) {
            canvas->undoManager()->undo();
            endEvent();
        }
    }
    // The "Layers" panel a document window makes, showing the canvas; null when its view is
    // not the outline's tree.
    QAbstractItemView* makeLayersPanel() {
        // The registry can make the layer outline only after the panels are registered. Holding
        // the panel in the fixture keeps its view alive after this function returns.
        registerInspectorPanels();
        layersPanel = ZVPanelRegistry::make(ZVPanelRole::LayerOutline, {canvas});
        auto* layers = dynamic_cast<ZVLayerOutlineInterface*>(layersPanel.get());
        if (!layers)
            return nullptr;
        layers->setPathView(canvas);
        return qobject_cast<QAbstractItemView*>(layers->view());
    }
    void select(const std::vector<ns::IndexPath>& paths) {
        canvas->changeSelectionIndexPaths(paths);
        endEvent();
    }
    std::vector<std::shared_ptr<PMPathGroup>> canvasSelection() const { return canvas->selectedPathContainers(); }
    // The point is in the viewport's coordinates, which is why clicks are sent to the viewport. A
    // layer without a row gives a null point, which is (0, 0), so callers must ask only for layers
    // whose groups are open.
    QPoint rowCenter(const PMPathGroup* layer) const {
        auto* cell = outline->cellViewForItem(layer);
        return cell ? cell->geometry().center() : QPoint();
    }
    // writeItems hands over a raw pointer; the unique_ptr takes ownership, so the data must
    // outlive the drop calls that receive the raw pointer.
    std::unique_ptr<QMimeData> drag(std::vector<std::shared_ptr<PMPathGroup>> layers) {
        return std::unique_ptr<QMimeData>(outline->writeItems({layers.begin(), layers.end()}));
    }
    QStringList names(const std::vector<std::shared_ptr<PMPathGroup>>& list) const {
        QStringList out;
        for (const auto& l : list)
            out << l->name();
        return out;
    }

    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<PMPathGroupViewController> outline;
    std::shared_ptr<ZVPanelInterface> layersPanel;
    std::shared_ptr<ZVPathGroup> a, g, c1, c2, g2, deep, b;
};

TEST_F(OutlineTest, RowsFollowTheTreeAndTheCanvasSelection) {
    EXPECT_EQ(outline->rowForItem(a.get()), 0);
    EXPECT_EQ(outline->rowForItem(g.get()), 1);
    EXPECT_EQ(outline->rowForItem(b.get()), 2);
    // deep sits in two closed groups and so has no row, which reads as -1.
    EXPECT_EQ(outline->rowForItem(deep.get()), -1);
    // Selecting a deeply nested layer opens each ancestor and selects its row alone.
    select({ns::IndexPath{1, 2, 0}});
    EXPECT_TRUE(outline->isItemExpanded(g.get()));
    EXPECT_TRUE(outline->isItemExpanded(g2.get()));
    // With both groups open the rows run alpha 0, group 1, first 2, second 3, inner 4, deep 5,
    // beta 6.
    EXPECT_EQ(outline->rowForItem(deep.get()), 5);
    EXPECT_EQ(names(outline->selectedItems()), QStringList({"deep"}));
    // A new canvas selection replaces the rows' selection; an empty one clears it.
    select({ns::IndexPath{0}, ns::IndexPath{2}});
    EXPECT_EQ(names(outline->selectedItems()), QStringList({"alpha", "beta"}));
    select({});
    EXPECT_TRUE(outline->selectedItems().empty());
    // Cells show the names; expanded groups stay open across a reload.
    EXPECT_EQ(outline->cellViewForItem(c2.get())->titleField()->text(), QStringLiteral("second"));
    outline->reloadData();
    EXPECT_TRUE(outline->isItemExpanded(g2.get()));
}

TEST_F(OutlineTest, AClickSelectsOnTheCanvas) {
    QTest::mouseClick(outline->outlineView()->viewport(), Qt::LeftButton, {}, rowCenter(b.get()));
    EXPECT_EQ(canvasSelection(), (std::vector<std::shared_ptr<PMPathGroup>>{b}));
    // Control adds to the selection. beta was clicked first, yet the canvas lists alpha first: the
    // order is that of the tree and not of the clicks.
    QTest::mouseClick(outline->outlineView()->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCenter(a.get()));
    EXPECT_EQ(names(canvasSelection()), QStringList({"alpha", "beta"}));
}

TEST_F(OutlineTest, OnlyItsOwnCanvasReloadsIt) {
    auto other = KMPathView::make({0, 0, 400, 300});
    other->_setPathContainers({layerNamed(QStringLiteral("x"))});
    const int before = outline->reloadCount();
    // Adding to and renaming in another canvas both post notifications, so an unchanged count
    // shows that the outline checks where a notification comes from.
    other->addItem(layerNamed(QStringLiteral("y")));
    other->pathContainers().front()->setName(QStringLiteral("renamed"));
    EXPECT_EQ(outline->reloadCount(), before);
    canvas->addItem(layerNamed(QStringLiteral("z")));
    EXPECT_GT(outline->reloadCount(), before);
    // The group is closed, so the new last root comes after alpha, group and beta, at row 3.
    EXPECT_EQ(outline->rowForItem(canvas->roots().back().get()), 3);
    // A rename of one of its layers shows in the row.
    b->setName(QStringLiteral("banner"));
    EXPECT_EQ(outline->cellViewForItem(b.get())->titleField()->text(), QStringLiteral("banner"));
}

TEST_F(OutlineTest, DropTargetsAndRefusals) {
    // A child index of -1 means the drop is on the item itself, and a null item stands for the
    // root. Onto a group therefore gives its first place, {1, 0}, while -1 on the root appends:
    // three roots, so {3}.
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<PMPathGroup>> dragged;
        std::shared_ptr<PMPathGroup> item;
        int childIndex;
        bool valid;
        std::optional<ns::IndexPath> target;
    } cases[] = {
        {"onto a group", {a, b}, g, -1, true, ns::IndexPath{1, 0}},
        {"between root rows", {c1}, nullptr, 2, true, ns::IndexPath{2}},
        {"below the last row", {c1}, nullptr, -1, true, ns::IndexPath{3}},
        {"between children", {a}, g, 1, true, ns::IndexPath{1, 1}},
        {"a group onto itself", {g}, g, -1, false, ns::IndexPath{1, 0}},
        {"a leaf onto itself", {a}, a, -1, false, ns::IndexPath{0, 0}},
        {"a group into its child group", {g}, g2, 0, false, ns::IndexPath{1, 2, 0}},
        {"a group into a grandchild", {g}, deep, -1, false, ns::IndexPath{1, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        auto data = drag(c.dragged);
        EXPECT_EQ(outline->validateDrop(data.get(), c.item, c.childIndex), c.valid) << c.what;
        // The target is worked out without asking whether the drop is allowed, so even refused
        // drops have one: a leaf dropped onto itself gives {0, 0}.
        EXPECT_EQ(outline->targetIndexPath(c.item, c.childIndex), c.target) << c.what;
    }
}

TEST_F(OutlineTest, PayloadsFromElsewhereOrUnreadableAreRefusedWhole) {
    auto other = PMPathGroupViewController::make();
    other->setPathView(canvas);
    // Both outlines show the same canvas, so the refusal depends on which outline wrote the drag
    // and not on which canvas it belongs to.
    auto foreign = std::unique_ptr<QMimeData>(other->writeItems({a}));
    EXPECT_FALSE(outline->validateDrop(foreign.get(), g, -1)) << "another outline's drag";
    EXPECT_FALSE(outline->acceptDrop(foreign.get(), g, -1));

    // Starts from a real drag of this outline and swaps only the bytes under its pasteboard type.
    // Anything refused is then refused for its content, not for its sender.
    auto payload = [&](const QByteArray& bytes) {
        auto data = drag({a});
        data->setData(PMPathGroupViewController::kPasteboardType, bytes);
        return data;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not an archive", QByteArray("garbage")},
        {"a string instead of an array", ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(QStringLiteral("x")))},
        {"an array of strings",
         ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(ns::Array{ns::Value(QStringLiteral("0"))}))},
        {"an array holding a layer",
         ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(ns::Array{ns::Value(std::static_pointer_cast<ns::Object>(
             layerNamed(QStringLiteral("smuggled"))))}))},
        {"a path that leads nowhere",
         ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(ns::Array{ns::Value(ns::IndexPath{9, 9})}))},
    };
    const std::vector<std::shared_ptr<PMPathGroup>> before = canvas->roots();
    for (const Case& c : cases) {
        auto data = payload(c.bytes);
        // Both calls are checked because a drop can be accepted without a successful validation
        // before it; acceptDrop has to read and reject the payload by itself.
        EXPECT_FALSE(outline->validateDrop(data.get(), g, -1)) << c.what;
        EXPECT_FALSE(outline->acceptDrop(data.get(), g, -1)) << c.what;
    }
    EXPECT_EQ(canvas->roots(), before);
    // Null entries are skipped.
    auto withNull = payload(
        ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(ns::Array{ns::Value::null(), ns::Value(ns::IndexPath{0})})));
    // The assertion guards the dereference that follows: an unreadable payload gives an empty
    // optional, which is not the same as a readable list without entries.
    ASSERT_TRUE(outline->readIndexPaths(withNull.get()));
    EXPECT_EQ(*outline->readIndexPaths(withNull.get()), (std::vector<ns::IndexPath>{ns::IndexPath{0}}));
}

TEST_F(OutlineTest, DroppingOntoAGroupMovesInOneUndoStepAndSelects) {
    auto data = drag({a, b});
    ASSERT_TRUE(outline->acceptDrop(data.get(), g, -1));
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 1u);
    // Both layers go in ahead of the existing children and keep their own order, because the
    // drop's target is the group's first place.
    EXPECT_EQ(names(g->children()), QStringList({"alpha", "beta", "first", "second", "inner"}));
    EXPECT_EQ(names(canvasSelection()), QStringList({"alpha", "beta"}));
    EXPECT_EQ(names(outline->selectedItems()), QStringList({"alpha", "beta"}));
    // alpha and beta have left the root list, so the group is now row 0 and alpha, its first
    // child, row 1. The group must have been opened to show the new selection.
    EXPECT_EQ(outline->rowForItem(a.get()), 1);
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Arrange Layers"));
    canvas->undoManager()->undo();
    EXPECT_EQ(names(canvas->roots()), QStringList({"alpha", "group", "beta"}));
    // After the undo the group is still open while inner is closed: alpha 0, group 1, three
    // children at 2 to 4, and beta at 2 + 3 = 5.
    EXPECT_EQ(outline->rowForItem(b.get()), 2 + int(g->children().size()));
}

TEST_F(OutlineTest, DraggingARowOntoAGroupWithEvents) {
    // The view's own drop handling: the press picks the row, the drop lands on the group's row.
    QTest::mouseClick(outline->outlineView()->viewport(), Qt::LeftButton, {}, rowCenter(b.get()));
    auto* view = outline->outlineView();
    // The data comes from the view's model for the selected row, as it would in a real drag, so
    // the earlier click is what decides that beta is dragged.
    std::unique_ptr<QMimeData> data(view->model()->mimeData(view->selectionModel()->selectedIndexes()));
    const QPoint target = rowCenter(g.get());
    // The events are sent in the order of a real drag, enter, move and drop, all at the same
    // point, so the view's own acceptance logic runs at each stage.
    QDragEnterEvent enter(target, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(target, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(target), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &drop);
    endEvent();
    EXPECT_EQ(names(canvas->roots()), QStringList({"alpha", "group"}));
    EXPECT_EQ(g->children().front(), b);
    EXPECT_EQ(names(outline->selectedItems()), QStringList({"beta"}));
    // Dragging the group onto itself is refused by the view too.
    view->selectionModel()->clearSelection();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCenter(g.get()));
    // The group itself is now dragged. The enter event may go either way; what counts is that the
    // move over its own row is not accepted.
    std::unique_ptr<QMimeData> self(view->model()->mimeData(view->selectionModel()->selectedIndexes()));
    QDragEnterEvent enter2(rowCenter(g.get()), Qt::MoveAction, self.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &enter2);
    QDragMoveEvent move2(rowCenter(g.get()), Qt::MoveAction, self.get(), Qt::LeftButton, {});
    QApplication::sendEvent(view->viewport(), &move2);
    EXPECT_FALSE(move2.isAccepted());
}

TEST_F(OutlineTest, RenameByDoubleClickAndReturn) {
    QTest::mouseClick(outline->outlineView()->viewport(), Qt::LeftButton, {}, rowCenter(a.get()));
    QTest::mouseDClick(outline->outlineView()->viewport(), Qt::LeftButton, {}, rowCenter(a.get()));
    PMGroupCellView* cell = outline->cellViewForItem(a.get());
    // A double click makes the name field writable. The assertion stops the test here, since
    // typing into a read-only field would only fail later and less clearly.
    ASSERT_FALSE(cell->titleField()->isReadOnly());
    EXPECT_TRUE(cell->showEyeButton()->isHidden());
    cell->titleField()->selectAll();
    QTest::keyClicks(cell->titleField(), QStringLiteral("title"));
    QTest::keyClick(cell->titleField(), Qt::Key_Return);
    EXPECT_EQ(a->name(), QStringLiteral("title"));
    EXPECT_TRUE(cell->titleField()->isReadOnly());
    EXPECT_FALSE(cell->titleField()->hasFocus());
    // Return commits the new name to the layer as one named undo step, ends editing and gives up
    // the focus.
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Rename"));
    canvas->undoManager()->undo();
    EXPECT_EQ(a->name(), QStringLiteral("alpha"));
    // Escape keeps the name; an unchanged name leaves the layer untouched.
    outline->mouseDoubleClicked();
    QTest::keyClicks(cell->titleField(), QStringLiteral("zzz"));
    QTest::keyClick(cell->titleField(), Qt::Key_Escape);
    EXPECT_EQ(a->name(), QStringLiteral("alpha"));
    EXPECT_TRUE(cell->titleField()->isReadOnly());
    // Whether an undo was possible is remembered, because committing the same name must not
    // register a step. Comparing before and after holds whatever the earlier renames left behind.
    const bool couldUndo = canvas->undoManager()->canUndo();
    outline->mouseDoubleClicked();
    QTest::keyClick(cell->titleField(), Qt::Key_Return);
    EXPECT_EQ(canvas->undoManager()->canUndo(), couldUndo);
}

TEST_F(OutlineTest, HoverButtonsOneRowAtATime) {
    PMGroupCellView* rowA = outline->cellViewForItem(a.get());
    PMGroupCellView* rowB = outline->cellViewForItem(b.get());
    // Hovering does two things: it shows the row's buttons and it marks the layer as highlighted.
    // Leaving has to take back both.
    rowA->mouseEntered();
    EXPECT_TRUE(rowA->showEyeButton()->isVisible());
    EXPECT_TRUE(rowA->lockedButton()->isVisible());
    EXPECT_TRUE(a->highlighted());
    // The lock switched on stays after the mouse leaves; the eye goes.
    rowA->lockedButton()->click();
    EXPECT_TRUE(a->locked());
    endEvent();
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Lock"));
    rowA->mouseExited();
    EXPECT_FALSE(a->highlighted());
    // A button that is switched on reports a state of the layer, so it stays visible without the
    // mouse. The eye is off here and goes.
    EXPECT_TRUE(rowA->lockedButton()->isVisible());
    EXPECT_FALSE(rowA->showEyeButton()->isVisible());
    // Entering B hides A's hover buttons except a button that is on.
    rowA->mouseEntered();
    // A was not told that the mouse left, as can happen with quick movement. Entering B must
    // therefore clean up A's buttons by itself.
    rowB->mouseEntered();
    EXPECT_TRUE(rowB->showEyeButton()->isVisible());
    EXPECT_FALSE(rowA->showEyeButton()->isVisible());
    EXPECT_TRUE(rowA->lockedButton()->isVisible());
    // The eye hides the layer with undo; the button follows the flag.
    rowB->showEyeButton()->click();
    EXPECT_TRUE(b->hidden());
    endEvent();
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Hide"));
    canvas->undoManager()->undo();
    EXPECT_FALSE(b->hidden());
    // The button is not clicked a second time: its checked state has to follow the layer's hidden
    // flag when undo changes it.
    EXPECT_FALSE(rowB->showEyeButton()->isChecked());
    // A visible extra sign takes the eye's place.
    PMGroupCellView* rowG = outline->cellViewForItem(g.get());
    rowG->setExtraSign(QStringLiteral("M"));
    // Only the eye gives way to the extra sign; the lock still appears on hover.
    rowG->mouseEntered();
    EXPECT_FALSE(rowG->showEyeButton()->isVisible());
    EXPECT_TRUE(rowG->lockedButton()->isVisible());
}

TEST_F(OutlineTest, HoverFrameFollowsTheCanvasHighlight) {
    ns::NotificationCenter::defaultCenter().postNotificationName(PMPathView::kHighlightNotification,
                                                                 ns::Value(std::static_pointer_cast<ns::Object>(b)));
    ASSERT_TRUE(outline->highlightFrame()->isVisible());
    // The frame is matched to the row by its top edge in the viewport, where both are placed.
    EXPECT_EQ(outline->highlightFrame()->geometry().top(), outline->cellViewForItem(b.get())->geometry().top());
    // The end of the highlight fades the frame out over a tenth of a second.
    ns::NotificationCenter::defaultCenter().postNotificationName(PMPathView::kUnHighlightNotification);
    EXPECT_TRUE(outline->highlightFrame()->isVisible());
    QElapsedTimer fade;
    fade.start();
    QTRY_VERIFY_WITH_TIMEOUT(!outline->highlightFrame()->isVisible(), 2000);
    // The timer starts just after the notification, so the measured time can fall slightly short
    // of the full fade; 20 milliseconds are allowed for that. The limit of 2000 above only stops a
    // fade that never ends.
    EXPECT_GE(fade.elapsed(), PMPathGroupViewController::kHighlightFadeMilliseconds - 20);
    // A highlight while the frame fades shows it again at once, whole.
    ns::NotificationCenter::defaultCenter().postNotificationName(PMPathView::kHighlightNotification,
                                                                 ns::Value(std::static_pointer_cast<ns::Object>(b)));
    ns::NotificationCenter::defaultCenter().postNotificationName(PMPathView::kUnHighlightNotification);
    ns::NotificationCenter::defaultCenter().postNotificationName(PMPathView::kHighlightNotification,
                                                                 ns::Value(std::static_pointer_cast<ns::Object>(b)));
    // Waiting for twice the fade time gives a fade that was not stopped the chance to finish and
    // hide the frame. Still visible afterwards means the second highlight really cancelled it.
    QTest::qWait(PMPathGroupViewController::kHighlightFadeMilliseconds * 2);
    EXPECT_TRUE(outline->highlightFrame()->isVisible());
    ns::NotificationCenter::defaultCenter().postNotificationName(PMPathView::kUnHighlightNotification);
    QTRY_VERIFY_WITH_TIMEOUT(!outline->highlightFrame()->isVisible(), 2000);
    // A layer without a row (its group closed) changes nothing.
    ns::NotificationCenter::defaultCenter().postNotificationName(PMPathView::kHighlightNotification,
                                                                 ns::Value(std::static_pointer_cast<ns::Object>(deep)));
    // deep's groups are closed, so there is no row to frame, and the frame hidden by the previous
    // step has to stay hidden.
    EXPECT_FALSE(outline->highlightFrame()->isVisible());
}

// The disclosure triangle of a group sits on its row's own background, and on the selection's
// colour while its row is selected: no square of another colour behind it.
TEST_F(OutlineTest, DisclosureTriangleSitsOnTheRowBackground) {
    PMGroupOutlineView* view = outline->outlineView();
    // Grabs what is really painted and samples a point one pixel in from the corner of the
    // disclosure area, where the triangle itself does not reach. The area is worked out from the
    // strip to the left of the cell, from x 0 to the cell's own x.
    auto disclosurePixel = [&](const PMPathGroup* layer) {
        QWidget* cell = outline->cellViewForItem(layer);
        const QImage shot = view->viewport()->grab().toImage();
        const QRect area = view->disclosureRect(QRect(0, cell->y(), cell->x(), cell->height()));
        return shot.pixelColor(area.left() + 1, area.top() + 1);
    };
    QWidget* cell = outline->cellViewForItem(g.get());
    // Rows have one height and the list is not scrolled, so the row number is y divided by height:
    // the second row starts at one height and gives 1. The lower bound of 1 avoids a division by
    // zero for a cell not laid out yet.
    const int row = cell->y() / std::max(1, cell->height());
    EXPECT_EQ(disclosurePixel(g.get()), view->rowBackground(row));
    select({ns::IndexPath{1}});
    EXPECT_EQ(disclosurePixel(g.get()), view->palette().color(QPalette::Active, QPalette::Highlight));
}

TEST_F(OutlineTest, RightClickSelectsAnUnselectedRowAloneAndTellsTheTimeline) {
    std::vector<bool> flags;
    QStringList menuFor;
    // The handler hears true when a context menu starts and false when it is over, so one right
    // click adds a pair to flags.
    outline->setEventFromContextMenuHandler([&](PMPathView&, bool on) { flags.push_back(on); });
    outline->setMenuForPathContainers([&](PMPathView&, const PMPathGroupViewController::GroupList& layers) {
        menuFor = names(layers);
        auto* menu = new QMenu;
        menu->addAction(QStringLiteral("Delete"));
        return menu;
    });
    select({ns::IndexPath{0}, ns::IndexPath{2}});
    outline->rightMouseDown(rowCenter(b.get()));
    // beta already belongs to the selection, so the selection stays and the menu is asked for both
    // layers. The next click hits a row outside it, which becomes the only one selected.
    EXPECT_EQ(menuFor, QStringList({"alpha", "beta"}));
    outline->rightMouseDown(rowCenter(g.get()));
    EXPECT_EQ(menuFor, QStringList({"group"}));
    EXPECT_EQ(names(canvasSelection()), QStringList({"group"}));
    ASSERT_NE(outline->lastContextMenu(), nullptr);
    // Two right clicks so far make two pairs, in strict order: the first menu is reported over
    // before the second begins.
    EXPECT_EQ(flags, (std::vector<bool>{true, false, true, false}));
    // Outside any row: only the flag.
    outline->rightMouseDown(QPoint(5, 390));
    // The third click hits no row, and still adds its pair: 3 times 2 is 6.
    EXPECT_EQ(flags.size(), 6u);
}

// In a document window the outline's right click tells the canvas's timeline panel that a
// context menu from the layer list is in progress, and that it is over.
TEST_F(OutlineTest, TheLayersPanelTellsTheCanvasTimelineOfItsContextMenu) {
    auto timeline = std::make_shared<testsupport::FakeTimelinePanel>();
    // The fake panel is attached to the canvas, not to the outline, so the flags can arrive only
    // if the layers panel looks up the timeline through its canvas.
    canvas->setAnimatorPanelViewCtrl(timeline);
    QAbstractItemView* tree = makeLayersPanel();
    ASSERT_NE(tree, nullptr);
    tree->resize(260, 400);
    tree->show();
    // The point lies below the three rows, so no menu opens that could block the test, while the
    // pair of flags is still sent.
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 390));
    QApplication::sendEvent(tree->viewport(), &click);
    EXPECT_EQ(timeline->contextMenuFlags, (std::vector<bool>{true, false}));
}

// The panel's right click on a row shows the canvas's own menu for that row's layer, over the
// outline; its items act through the canvas widget of the same window.
TEST_F(OutlineTest, TheLayersPanelShowsTheCanvasMenuForTheClickedRows) {
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* canvasWidget = new KMPathCanvasWidget(canvas);
    ui::ActionTable actions;
    std::vector<QString> performed;
    // Only these two actions get a handler. The menu has more items, and the difference shows
    // which of them are enabled.
    for (const QString& action : {QStringLiteral("delete:"), QStringLiteral("copy:")})
        actions.add(action, [&performed, action](QAction*) { performed.push_back(action); });
    ui::setResponder(canvasWidget, &actions);
    QAbstractItemView* tree = makeLayersPanel();
    ASSERT_NE(tree, nullptr);
    row->addWidget(tree);
    row->addWidget(canvasWidget);
    window.resize(800, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    select({ns::IndexPath{0}});

    struct Shown {
        QStringList titles;
        QStringList enabled;
        bool overOutline = false;
    } shown;
    // Queues the choice before the click is sent, because the open menu runs its own event loop
    // and sendEvent does not return until it closes; the timer fires inside that loop. The popup
    // is read, closed and only then is the chosen item triggered. The string is captured by
    // reference, so the caller must keep it alive until the timer has fired.
    auto pick = [&](const QString& choice) {
        QTimer::singleShot(0, [&shown, &choice] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            shown.overOutline = true;
            QAction* chosen = nullptr;
            for (QAction* item : menu->actions()) {
                if (item->isSeparator())
                    continue;
                shown.titles << item->text();
                if (item->isEnabled())
                    shown.enabled << item->text();
                if (item->text() == choice)
                    chosen = item;
            }
            menu->close();
            if (chosen)
                chosen->trigger();
        });
    };
    // The groups are closed in the new panel, so top-level index 2 is beta, which is not in the
    // current selection.
    const QRect betaRow = tree->visualRect(tree->model()->index(2, 0));
    const QString choice = QStringLiteral("Delete");
    pick(choice);
    // The local point finds the row, and the global one is where a menu would be placed; both are
    // derived from the same row rectangle.
    QContextMenuEvent click(QContextMenuEvent::Mouse, betaRow.center(), tree->viewport()->mapToGlobal(betaRow.center()));
    QApplication::sendEvent(tree->viewport(), &click);

    // The unselected row was selected alone first; the menu is the canvas's for that layer.
    EXPECT_EQ(names(canvasSelection()), QStringList({"beta"}));
    // The expected titles come from the canvas itself, so the menu's wording can change without
    // touching this test. Separators appear there as "-" and are left out, as they are when the
    // popup is read.
    QStringList expected;
    for (const QString& title : canvas->menuForPathContainers({b}).titles())
        if (title != QStringLiteral("-"))
            expected << title;
    EXPECT_TRUE(shown.overOutline);
    EXPECT_EQ(shown.titles, expected);
    EXPECT_TRUE(shown.enabled.contains(QStringLiteral("Delete")));
    EXPECT_TRUE(shown.enabled.contains(QStringLiteral("Copy")));
    // Actions the canvas does not answer stay disabled.
    EXPECT_FALSE(shown.enabled.contains(QStringLiteral("Move Front")));
    // The exact list shows that the item ran its action once, and that nothing else was triggered
    // by opening or closing the menu.
    EXPECT_EQ(performed, (std::vector<QString>{QStringLiteral("delete:")}));
    // The table is declared after the window and so is destroyed before it. The canvas widget must
    // let go of it first, or it would be left pointing to a dead object.
    ui::setResponder(canvasWidget, nullptr);
}

// A move of several layers posts a notification for each; the outline reloads once for all.
TEST_F(OutlineTest, AMoveOfSeveralLayersReloadsOnce) {
    const int before = outline->reloadCount();
    canvas->moveItems({a, b}, ns::IndexPath{1, 0});
    // The count is read after the end of the event, when the notifications of both moves have been
    // merged into a single reload.
    endEvent();
    EXPECT_EQ(outline->reloadCount(), before + 1);
    EXPECT_EQ(names(g->children()), QStringList({"alpha", "beta", "first", "second", "inner"}));
    select({ns::IndexPath{0, 1}});
    // Only the group is left at the root, at row 0, with alpha at 1 and beta at 2.
    EXPECT_EQ(outline->rowForItem(b.get()), 2);
    EXPECT_EQ(names(outline->selectedItems()), QStringList({"beta"}));
}

// Layers added among existing ones reload only the item they went into, with its children:
// the other rows stay, the open groups stay open and the canvas's selection stays shown.
TEST_F(OutlineTest, LayersAddedToAGroupReloadThatGroupOnly) {
    // Selecting deep opens both groups, and beta is selected as well, so the insertion below has
    // open rows and a selection on both sides that it must not disturb.
    select({ns::IndexPath{1, 2, 0}, ns::IndexPath{2}});
    ASSERT_TRUE(outline->isItemExpanded(g2.get()));
    const int whole = outline->reloadCount();
    const int items = outline->itemReloadCount();
    auto added = layerNamed(QStringLiteral("added"));
    canvas->insertItemsAtIndexPaths({added}, {ns::IndexPath{1, 1}});
    endEvent();
    EXPECT_EQ(outline->reloadCount(), whole);
    EXPECT_EQ(outline->itemReloadCount(), items + 1);
    // The rows now run alpha 0, group 1, first 2, added 3, second 4, inner 5, deep 6, beta 7: each
    // row below the new one has moved down by one.
    EXPECT_EQ(outline->rowForItem(c1.get()), 2);
    EXPECT_EQ(outline->rowForItem(added.get()), 3);
    EXPECT_EQ(outline->rowForItem(deep.get()), 6);
    EXPECT_EQ(outline->rowForItem(b.get()), 7);
    EXPECT_TRUE(outline->isItemExpanded(g.get()));
    EXPECT_TRUE(outline->isItemExpanded(g2.get()));
    EXPECT_EQ(names(outline->selectedItems()), names(canvasSelection()));
    EXPECT_EQ(outline->cellViewForItem(added.get())->titleField()->text(), QStringLiteral("added"));
    // The rows of an unchanged selection stay selected through the reload.
    select({ns::IndexPath{1, 3, 0}, ns::IndexPath{2}});
    // Posted by hand without a change to the tree, which isolates the item reload. The object
    // lists the index paths added and the sender entry names the canvas. inner now sits at {1, 3},
    // because added came in before it.
    ns::NotificationCenter::defaultCenter().postNotificationName(
        PMPathNotification::ChildrenAdd, ns::Value(ns::Array{ns::Value(ns::IndexPath{1, 0})}),
        {{QStringLiteral("sender"), ns::Value(std::static_pointer_cast<ns::Object>(canvas))}});
    endEvent();
    EXPECT_EQ(outline->itemReloadCount(), items + 2);
    EXPECT_EQ(names(outline->selectedItems()), QStringList({"deep", "beta"}));
    EXPECT_TRUE(outline->isItemExpanded(g2.get()));
    // Layers added at the top level reload the root list; a new selection shows at once.
    auto top = layerNamed(QStringLiteral("top"));
    canvas->insertItemsAtIndexPaths({top}, {ns::IndexPath{0}});
    // The insertion has not been followed by endEvent yet; the one inside select settles both. The
    // outline must load the new row before it can select it.
    select({ns::IndexPath{0}});
    EXPECT_EQ(outline->itemReloadCount(), items + 3);
    EXPECT_EQ(outline->rowForItem(top.get()), 0);
    EXPECT_TRUE(outline->isItemExpanded(g2.get()));
    EXPECT_EQ(names(outline->selectedItems()), QStringList({"top"}));
    // Undoing the additions removes the rows again.
    undoAll();
    // Undo has to take out both additions, the nested one and the one at the root, and leave the
    // group with its first three children.
    EXPECT_EQ(outline->rowForItem(top.get()), -1);
    EXPECT_EQ(outline->rowForItem(added.get()), -1);
    EXPECT_EQ(names(g->children()), QStringList({"first", "second", "inner"}));
}

// A layer announced as added that the rows still show elsewhere (it came from there while the
// tree's notifications were off) needs the whole outline read again.
TEST_F(OutlineTest, AnAddedLayerShownElsewhereReloadsTheWholeOutline) {
    // With notifications off, the canvas moves beta into the group while the outline still shows
    // it as a root row, which sets up the mismatch.
    canvas->disablePathGroupNotification();
    canvas->moveItems({b}, ns::IndexPath{1, 0});
    canvas->enablePathGroupNotification();
    endEvent();
    const int whole = outline->reloadCount();
    // Announces beta at {1, 0}, its real place now. Reloading the group alone would leave the old
    // root row standing, so the count of whole reloads has to rise by one.
    ns::NotificationCenter::defaultCenter().postNotificationName(
        PMPathNotification::ChildrenAdd, ns::Value(ns::Array{ns::Value(ns::IndexPath{1, 0})}),
        {{QStringLiteral("sender"), ns::Value(std::static_pointer_cast<ns::Object>(canvas))}});
    endEvent();
    EXPECT_EQ(outline->reloadCount(), whole + 1);
    select({ns::IndexPath{1, 0}});
    EXPECT_EQ(outline->rowForItem(b.get()), 2);
    EXPECT_EQ(names(outline->selectedItems()), QStringList({"beta"}));
}

// A document read from a file fills its canvas before its window shows: the rows loaded while
// the outline was hidden show their names once it shows, and rows uncovered by a taller
// outline get theirs too.
TEST_F(OutlineTest, RowsLoadedWhileHiddenShowTheirCellsOnceShown) {
    // A second outline is needed because the fixture's own is already shown. It gets its canvas
    // while hidden, and nothing in the test asks it to reload afterwards.
    auto late = PMPathGroupViewController::make();
    late->setPathView(canvas);
    QWidget window;
    auto* column = new QHBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(late->outlineView());
    // Children are not returned in row order, so the cells are sorted by their y before the titles
    // are read. Hidden cells are left out.
    auto shownTitles = [&] {
        QList<PMGroupCellView*> cells = late->outlineView()->viewport()->findChildren<PMGroupCellView*>();
        std::sort(cells.begin(), cells.end(), [](auto* x, auto* y) { return x->y() < y->y(); });
        QStringList out;
        for (PMGroupCellView* cell : cells)
            if (cell->isVisible())
                out << cell->titleField()->text();
        return out;
    };
    // Room for two rows leaves beta, the third, outside the view, so that the taller height set
    // later has a row to uncover.
    late->outlineView()->setFixedHeight(2 * PMPathGroupViewController::kRowHeight);
    window.resize(260, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    const QStringList first = shownTitles();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.front(), QStringLiteral("alpha"));
    EXPECT_FALSE(first.contains(QStringLiteral("beta")));
    late->outlineView()->setFixedHeight(400);
    QApplication::processEvents();
    EXPECT_EQ(shownTitles(), QStringList({"alpha", "group", "beta"}));
}

// A refresh of many icons draws those of the rows in view first, wherever the list is
// scrolled.
TEST_F(OutlineTest, TheRowsInViewGetTheirIconsFirst) {
    // Three times as many layers as one turn draws, so most of them have to wait. The names are
    // unique because cells are matched to layers by title further down.
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    for (std::size_t i = 0; i < 3 * PMPathView::kIconsPerTurn; ++i)
        roots.push_back(layerNamed(QStringLiteral("l%1").arg(i)));
    canvas->_setPathContainers(roots);
    endEvent();
    outline->outlineView()->setFixedHeight(4 * PMPathGroupViewController::kRowHeight);
    outline->reloadData();
    QApplication::processEvents();
    // At the end of the list, the rows in view belong to the last layers. Drawing icons simply in
    // list order would reach the first ones and fail the test.
    outline->outlineView()->verticalScrollBar()->setValue(outline->outlineView()->verticalScrollBar()->maximum());
    QApplication::processEvents();
    std::vector<std::shared_ptr<PMPathGroup>> inView;
    // A row counts as in view when its centre is inside the viewport. Such rows must be no more
    // than kIconsPerTurn, or one turn could not give them all an icon.
    for (PMGroupCellView* cell : outline->outlineView()->viewport()->findChildren<PMGroupCellView*>())
        if (cell->isVisible() && outline->outlineView()->viewport()->rect().contains(cell->geometry().center()))
            for (const auto& root : roots)
                if (root->name() == cell->titleField()->text())
                    inView.push_back(root);
    ASSERT_FALSE(inView.empty());
    for (const auto& root : roots)
        root->setIcon(nullptr);

    canvas->updateIconForPathContainers(roots, 0);
    // No event is processed between the update and these checks, so only icons drawn during the
    // call itself count.
    for (const auto& layer : inView)
        EXPECT_TRUE(layer->icon()) << layer->name().toStdString() << " is in view";
    const std::size_t drawn =
        std::size_t(std::count_if(roots.begin(), roots.end(), [](const auto& l) { return bool(l->icon()); }));
    // The exact number matters both ways: fewer would waste the turn, more would mean that the
    // limit is not kept.
    EXPECT_EQ(drawn, PMPathView::kIconsPerTurn) << "the rest wait for later turns";
}

TEST_F(OutlineTest, DeleteKeysDeleteTheCanvasSelection) {
    select({ns::IndexPath{2}});
    // The key is handed to performKeyEquivalent directly, so the test needs neither focus nor an
    // active window. The canvas selection decides what is deleted.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, {});
    EXPECT_TRUE(outline->outlineView()->performKeyEquivalent(del));
    endEvent();
    EXPECT_EQ(names(canvas->roots()), QStringList({"alpha", "group"}));
    EXPECT_EQ(outline->rowForItem(b.get()), -1);
}

TEST_F(OutlineTest, AlternateRowsAreNeutral) {
    PMGroupOutlineView* view = outline->outlineView();
    EXPECT_EQ(view->rowBackground(0), view->palette().color(QPalette::Base));
    EXPECT_EQ(view->rowBackground(1), view->palette().color(QPalette::AlternateBase));
    EXPECT_NE(view->rowBackground(1), QColor(Qt::red));
}

} // namespace

namespace {

// Pairs a change to a layer's look with the words that name it in a failure message.
struct IconCase {
    const char* change;
    std::function<void(ZVPathGroup&)> apply;
};

// A row's icon follows what changes the layer's look, through the canvas's change reports;
// the other rows keep the icons they had.
TEST_F(OutlineTest, ARowsIconFollowsTheLayersLookAndOnlyThatRowChanges) {
    // The changes are applied to alpha one after the other without undoing, so each case starts
    // from the look the previous one left and has to alter it visibly.
    const IconCase cases[] = {
        {"a fill colour", [](ZVPathGroup& l) { l.setFillColor(cg::Color::colorWithSRGBRed(0.1, 0.8, 0.2)); }},
        {"a border colour and width",
         [](ZVPathGroup& l) {
             l.setBorderWidth(6);
             l.setBorderColor(cg::Color::colorWithSRGBRed(0.9, 0.1, 0.6));
         }},
        {"a gradient fill", [](ZVPathGroup& l) { l.setFillColorType(PMFillColorType(1)); }},
        {"a path edit",
         [](ZVPathGroup& l) { l.changeBezierPathTo(cg::BezierPath::bezierPathWithOvalInRect({10, 10, 60, 20})); }},
    };
    PMGroupCellView* rowA = outline->cellViewForItem(a.get());
    PMGroupCellView* rowB = outline->cellViewForItem(b.get());
    ASSERT_TRUE(rowA && rowB);
    for (const IconCase& c : cases) {
        // Holding the old image keeps it alive, so a newly drawn one cannot reuse its address; the
        // comparison of pointers then really tells old from new.
        const std::shared_ptr<cg::Image> before = rowA->iconImage();
        const QImage shownBefore = rowA->iconImageView()->pixmap().toImage();
        const std::shared_ptr<cg::Image> other = rowB->iconImage();
        c.apply(*a);
        endEvent();
        EXPECT_EQ(rowA->iconImage(), a->icon()) << c.change;
        EXPECT_NE(rowA->iconImage(), before) << c.change;
        // A new image object is not enough: the pixels in the row's view must differ too, or the
        // row could still be showing the old picture.
        EXPECT_NE(rowA->iconImageView()->pixmap().toImage(), shownBefore) << c.change << " shows the old icon";
        EXPECT_EQ(rowB->iconImage(), other) << c.change << " redrew another row's icon";
    }
    // Undo brings the look back, and the icon with it.
    const std::shared_ptr<cg::Image> edited = rowA->iconImage();
    // The pointer is again kept from before the undo, so the check shows that the icon was drawn
    // anew after it, and the row must hold the same image as the layer.
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_NE(rowA->iconImage(), edited);
    EXPECT_EQ(rowA->iconImage(), a->icon());
}

} // namespace
