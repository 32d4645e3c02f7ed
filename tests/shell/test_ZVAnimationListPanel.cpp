// The document window's list of animations: its rows and selection follow the controller both
// ways, its menu duplicates the clicked animation, a double click renames only the selected
// one, and the delete keys remove the current animation.
#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "canvas/KMPathView.h"
#include "canvas/ZVAnimationListPanel.h"
#include "shell/ZVDocumentWindow.h"
#include "document/ZVDocument.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Drives a real, shown document window with synthetic events and checks the animation table
// against the controller and the undo manager. Each test starts with two animations, "Untitled1"
// and "Untitled2", added through the panel's own button, the second selected. Edits go in through
// the table, the menu or the controller, and the results are read back from the other side. Where
// an edit is to be undone on its own, loop_.endOfEvent() is called after it by hand.
class ZVAnimationListPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // PMGlobalHelper is given the address of a fixture member, so the loop is set before the
        // window exists and cleared only after the window is gone.
        PMGlobalHelper::sharedInstance().setRunLoop(&loop_);
        window_ = ZVDocumentWindow::newDocument();
        window_->show();
        // The rename test finds its editor through QApplication::focusWidget(), which needs an
        // active window.
        window_->activateWindow();
        QApplication::processEvents();
        panel_ = window_->animationListPanel();
        // A fatal failure here skips the test body, but TearDown still runs and deletes the
        // window.
        ASSERT_TRUE(panel_);
        table_ = panel_->tableView();
        list_ = window_->document().animationListController();
        for (int i = 0; i < 2; ++i) {
            panel_->addButton()->click();
            // Ends the event after each click, so the two additions are not one undo step with
            // each other or with the test's first edit.
            loop_.endOfEvent();
        }
    }
    void TearDown() override {
        delete window_;
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }

    QStringList rows() const {
        QStringList titles;
        for (int r = 0; r < table_->rowCount(); ++r)
            titles << table_->item(r, 0)->text();
        return titles;
    }
    QStringList modelTitles() const {
        QStringList titles;
        for (const auto& a : list_->animations())
            titles << a->title();
        return titles;
    }
    // Empty both when no row is selected and when several are, so a comparison with a number also
    // proves that the selection is single.
    std::optional<int> selectedRow() const {
        const QModelIndexList selected = table_->selectionModel()->selectedRows();
        if (selected.size() != 1)
            return std::nullopt;
        return selected.front().row();
    }
    // In viewport coordinates, which is why the mouse events are sent to the viewport and not to
    // the table.
    QPoint rowCentre(int row) const { return table_->visualItemRect(table_->item(row, 0)).center(); }
    void mouse(QEvent::Type type, int row, Qt::MouseButton button = Qt::LeftButton) {
        const QPoint p = rowCentre(row);
        // The last button argument is the state after the event: a release no longer holds its
        // button, a press still does.
        QMouseEvent event(type, p, table_->viewport()->mapToGlobal(p), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
        QApplication::sendEvent(table_->viewport(), &event);
    }
    // The order Qt delivers: the double-click event takes the place of the second press, so there
    // are two releases but one plain press.
    void doubleClick(int row) {
        mouse(QEvent::MouseButtonPress, row);
        mouse(QEvent::MouseButtonRelease, row);
        mouse(QEvent::MouseButtonDblClick, row);
        mouse(QEvent::MouseButtonRelease, row);
    }
    // Sent straight to the target, whichever widget has the focus, and handled before the call
    // returns.
    void key(int qtKey, QWidget* target) {
        QKeyEvent event(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    ns::RunLoop loop_{ns::RunLoop::Clock::Virtual};
    ZVDocumentWindow* window_ = nullptr;
    ZVAnimationListPanel* panel_ = nullptr;
    QTableWidget* table_ = nullptr;
    std::shared_ptr<ZVAnimationListController> list_;
};

TEST_F(ZVAnimationListPanelTest, RowsFollowTheListThroughAddRemoveAndUndo) {
    EXPECT_EQ(rows(), (QStringList{"Untitled1", "Untitled2"}));
    EXPECT_EQ(selectedRow(), 1);  // a new animation is selected
    EXPECT_EQ(window_->canvas()->undoManager()->undoActionName(), QStringLiteral("New Animation"));

    // The argument is a shared_ptr of its own, so it does not depend on the list's entry while
    // that entry is being removed.
    list_->removeAnimation(std::shared_ptr<ZVAnimation>(list_->animations().front()));
    loop_.endOfEvent();
    EXPECT_EQ(rows(), QStringList{"Untitled2"});
    // The selected animation is the same one; its row moved from 1 to 0 when the row above it
    // went.
    EXPECT_EQ(selectedRow(), 0);

    // Takes back the removal alone: had the additions shared its undo step, the rows would not
    // return to two.
    window_->canvas()->undoManager()->undo();
    EXPECT_EQ(rows(), (QStringList{"Untitled1", "Untitled2"}));
    EXPECT_EQ(rows(), modelTitles());

    // Emptying the list leaves no row selected.
    list_->removeAnimation(std::shared_ptr<ZVAnimation>(list_->animations().back()));
    list_->removeAnimation(std::shared_ptr<ZVAnimation>(list_->animations().back()));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(selectedRow(), std::nullopt);
}

TEST_F(ZVAnimationListPanelTest, SelectingARowSelectsItsAnimationAndTheTableFollowsTheController) {
    table_->selectRow(0);
    EXPECT_EQ(list_->currentAnimation(), list_->animations()[0]);

    list_->setSelectedAnimationIndex(1);
    EXPECT_EQ(selectedRow(), 1);

    // The same selection as selectRow(0), this time through the mouse handling of the viewport.
    mouse(QEvent::MouseButtonPress, 0);
    mouse(QEvent::MouseButtonRelease, 0);
    EXPECT_EQ(list_->currentAnimation(), list_->animations()[0]);
}

TEST_F(ZVAnimationListPanelTest, TheMenuOverARowDuplicatesItAndIsEmptyElsewhere) {
    struct Case {
        const char* name;
        // No value stands for a point below the last row.
        std::optional<int> row;
        QStringList items;
    };
    const Case cases[] = {
        {"over the first row", 0, {"Duplicate"}},
        {"below the rows", std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two pixels above the viewport's bottom edge, which misses the rows only as long as they
        // do not fill the viewport.
        const QPoint at = c.row ? rowCentre(*c.row) : QPoint(5, table_->viewport()->height() - 2);
        if (c.row) {
            // The right click itself leaves the selection (row 1) alone.
            mouse(QEvent::MouseButtonPress, *c.row, Qt::RightButton);
            mouse(QEvent::MouseButtonRelease, *c.row, Qt::RightButton);
            EXPECT_EQ(selectedRow(), 1);
        }
        // Mouse events sent directly to a widget do not make Qt ask for a context menu, so the
        // signal is emitted by hand, with a viewport position as Qt would give.
        emit table_->customContextMenuRequested(at);
        QMenu* menu = panel_->animationMenu();
        EXPECT_EQ(menu->title(), "Add Keypaths...");
        QStringList items;
        for (QAction* action : menu->actions()) {
            items << action->text();
            EXPECT_TRUE(action->shortcut().isEmpty());
        }
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(menu->isVisible(), !c.items.isEmpty());
        // Triggered while row 1 is selected and the menu was asked for over row 0. The copy is
        // named after "Untitled1", which shows that the clicked row counts and not the selection.
        if (!menu->actions().isEmpty())
            menu->actions().front()->trigger();
        menu->hide();
    }
    EXPECT_EQ(rows(), (QStringList{"Untitled1", "Untitled2", "Untitled1Copy"}));
    EXPECT_EQ(rows(), modelTitles());
    // The copy is added at the end and becomes the selection, moving it from row 1 to row 2.
    EXPECT_EQ(selectedRow(), 2);
    EXPECT_EQ(window_->canvas()->undoManager()->undoActionName(), QStringLiteral("Duplicate Animation"));
}

TEST_F(ZVAnimationListPanelTest, DoubleClickRenamesOnlyTheSelectedRow) {
    // Row 0 is not selected: the double click selects it and edits nothing.
    doubleClick(0);
    EXPECT_EQ(list_->currentAnimation(), list_->animations()[0]);
    EXPECT_FALSE(panel_->isEditing());
    EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));

    // Now it is: its title becomes editable and takes the focus.
    doubleClick(0);
    // Fatal, as is the check of the editor below, because the following lines use the editor's
    // pointer.
    ASSERT_TRUE(panel_->isEditing());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), "Untitled1");
    editor->setText("fadeIn");
    key(Qt::Key_Return, editor);
    QApplication::processEvents();  // the editor commits and closes on a queued call

    EXPECT_FALSE(panel_->isEditing());
    EXPECT_EQ(list_->animations()[0]->title(), "fadeIn");
    EXPECT_EQ(rows(), (QStringList{"fadeIn", "Untitled2"}));
    EXPECT_EQ(window_->canvas()->undoManager()->undoActionName(), QStringLiteral("Rename Animation"));
    // The title is editable only while it is being renamed; the flag is gone from the item once
    // the edit is committed.
    EXPECT_FALSE(table_->item(0, 0)->flags() & Qt::ItemIsEditable);
    // Editing again needs the double click again.
    EXPECT_EQ(table_->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(ZVAnimationListPanelTest, DeleteKeysRemoveTheCurrentAnimation) {
    for (int qtKey : {Qt::Key_Backspace, Qt::Key_Delete}) {
        SCOPED_TRACE(qtKey);
        // Needed in both passes: the fixture leaves row 1 selected, and the undo at the end of a
        // pass makes no promise here about the selection.
        list_->setSelectedAnimationIndex(0);
        // Holds the animation past its removal, so that its title can still be read for the
        // lookup.
        const std::shared_ptr<ZVAnimation> current = list_->currentAnimation();
        key(qtKey, table_);
        loop_.endOfEvent();
        EXPECT_EQ(list_->animationTitled(current->title()), nullptr);
        EXPECT_EQ(rows(), modelTitles());
        EXPECT_EQ(window_->canvas()->undoManager()->undoActionName(), QStringLiteral("Delete Animation"));
        // Puts the animation back, so the second key starts from the same two rows as the first.
        window_->canvas()->undoManager()->undo();
        EXPECT_EQ(rows(), (QStringList{"Untitled1", "Untitled2"}));
    }
}

} // namespace
