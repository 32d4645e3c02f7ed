/*
 * Keeps a one-column table and the animation list controller in step, in both directions. A
 * selection made in the table goes to the controller through tableSelectionChanged; changes on the
 * controller's side come back through the observers, which call reloadData or syncSelection. The
 * syncing_ flag marks changes the panel itself makes to the table, so that they are not sent back
 * as if the user had made them. Adding, duplicating, renaming and deleting are passed on under an
 * undo action name.
 */
#include "canvas/ZVAnimationListPanel.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/UndoScopes.h"
#include "platform/ui/Event.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The controller must not be null, since observers are attached to it before the constructor ends.
// Only a weak pointer is kept, so the panel does not keep the controller alive and its handlers
// must lock it before use.
ZVAnimationListPanel::ZVAnimationListPanel(std::shared_ptr<ZVAnimationListController> controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    table_ = new QTableWidget(0, 1, this);
    table_->setObjectName(QStringLiteral("animations"));
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setHorizontalHeaderLabels({tr("Animations")});
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Titles are edited only through a double click on the selected row.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->installEventFilter(this);
    table_->viewport()->installEventFilter(this);

    menu_ = new QMenu(tr("Add Keypaths..."), this);

    addButton_ = new QPushButton(QStringLiteral("+"), this);
    addButton_->setObjectName(QStringLiteral("addAnimation"));
    addButton_->setToolTip(tr("New Animation"));
    addButton_->setFixedWidth(32);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    layout->addWidget(addButton_, 0, Qt::AlignLeft);

    connect(addButton_, &QPushButton::clicked, this, [this] {
        if (auto c = controller_.lock()) {
            ns::UndoActionNameScope name(c->undoManager(), tr("New Animation"));
            c->handleAddNewAnimation();
        }
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableSelectionChanged(); });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { mouseDoubleClicked(row); });
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // rowAt gives -1 below the last row; that becomes an empty optional, the menu stays empty
        // and no popup opens.
        const int row = table_->rowAt(pos.y());
        menuNeedsUpdate(row < 0 ? std::nullopt : std::optional<int>(row));
        if (!menu_->isEmpty())
            menu_->popup(table_->viewport()->mapToGlobal(pos));
    });
    // The delegate signals closeEditor after a cancelled edit as well as a committed one; on a
    // commit the item already holds the new text.
    connect(table_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { editingEnded(); });

    // The controller announces its list and selection by key-value observing; emptying the
    // list clears the selection without an announcement, only with the selection notification.
    auto refresh = [this](const QString&, ns::Object*, const ns::Change&) { reloadData(); };
    observations_.push_back(controller->observe(QStringLiteral("animations"), 0, refresh));
    observations_.push_back(controller->observe(QStringLiteral("selectionIndexes"), 0,
                                                [this](const QString&, ns::Object*, const ns::Change&) { syncSelection(); }));
    observations_.push_back(ns::NotificationCenter::defaultCenter().addObserver(
        kZVKeyAnimationSelectedNotification, ns::Value(), [this](const ns::Notification&) { syncSelection(); }));
    reloadData();
}

ZVAnimationListPanel::~ZVAnimationListPanel() {
    // The callbacks capture this and reach into the table, so their tokens are released first,
    // while the widgets still exist.
    observations_.clear();
}

void ZVAnimationListPanel::reloadData() {
    auto c = controller_.lock();
    if (!c)
        return;
    {
        // The blocker silences only the table's own signals. The selection model is a separate
        // object that still reports rows going away, and syncing_ makes tableSelectionChanged
        // ignore that.
        const QSignalBlocker blocker(table_);
        syncing_ = true;
        const auto& animations = c->animations();
        table_->setRowCount(int(animations.size()));
        for (std::size_t i = 0; i < animations.size(); ++i) {
            auto* item = new QTableWidgetItem(animations[i]->title());
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            table_->setItem(int(i), 0, item);
        }
        syncing_ = false;
    }
    // The rows may now stand for other animations, so a rename under way is dropped; editingEnded
    // would otherwise write its text to whichever animation has that index now.
    editingRow_.reset();
    syncSelection();
}

void ZVAnimationListPanel::syncSelection() {
    auto c = controller_.lock();
    if (!c || syncing_)
        return;
    syncing_ = true;
    const std::optional<std::size_t> selected = c->selectedAnimationIndex();
    // An index the table has no row for, such as 3 in a table of three rows, clears the selection
    // until a later sync finds the row.
    if (selected && int(*selected) < table_->rowCount()) {
        table_->selectRow(int(*selected));
        table_->setCurrentCell(int(*selected), 0, QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
    } else {
        table_->clearSelection();
    }
    syncing_ = false;
}

void ZVAnimationListPanel::tableSelectionChanged() {
    auto c = controller_.lock();
    if (!c || syncing_)
        return;
    std::set<std::size_t> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.insert(std::size_t(index.row()));
    // The list always keeps an animation selected while it has one.
    if (rows.empty() && !c->animations().empty()) {
        // Ctrl-clicking the selected row deselects it, for example; the controller still has its
        // index, so the table is set back from there.
        syncSelection();
        return;
    }
    c->setSelectionIndexes(rows);
}

void ZVAnimationListPanel::menuNeedsUpdate(std::optional<int> clickedRow) {
    // Clearing deletes the previous Duplicate action, along with its connection and the row it
    // captured.
    menu_->clear();
    clickedRow_ = clickedRow;
    if (!clickedRow || *clickedRow < 0 || *clickedRow >= table_->rowCount())
        return;
    QAction* duplicate = menu_->addAction(tr("Duplicate"));
    duplicate->setShortcut(QKeySequence());
    connect(duplicate, &QAction::triggered, this, [this, row = *clickedRow] {
        if (auto c = controller_.lock()) {
            ns::UndoActionNameScope name(c->undoManager(), tr("Duplicate Animation"));
            c->duplicate(std::size_t(row));
        }
    });
}

void ZVAnimationListPanel::mouseDoubleClicked(int row) {
    auto c = controller_.lock();
    QTableWidgetItem* item = table_->item(row, 0);
    if (!c || !item)
        return;
    // The first press of a double click has already moved the controller's selection, so the value
    // eventFilter stored at that press decides. With row 0 selected, double-clicking row 2 finds 0
    // and only selects row 2; a second double click finds 2 and starts the rename.
    const std::optional<std::size_t> selected = selectionBeforeClick_.value_or(c->selectedAnimationIndex());
    selectionBeforeClick_.reset();
    if (!selected || int(*selected) != row) {
        c->setSelectionIndexes({std::size_t(row)});
        return;
    }
    editingRow_ = row;
    // reloadData makes the items read-only and editItem opens only an editable one, so the flag is
    // set for this edit and taken off in editingEnded.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    table_->setFocus(Qt::OtherFocusReason);
    table_->editItem(item);
}

void ZVAnimationListPanel::editingEnded() {
    if (!editingRow_)
        return;
    const int row = *editingRow_;
    // Reset before the title is set, so that anything the change sets off already sees the edit as
    // over.
    editingRow_.reset();
    auto c = controller_.lock();
    QTableWidgetItem* item = table_->item(row, 0);
    if (!c || !item)
        return;
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (std::size_t(row) < c->animations().size()) {
        const std::shared_ptr<ZVAnimation>& animation = c->animations()[std::size_t(row)];
        if (item->text() != animation->title()) {
            ns::UndoActionNameScope name(c->undoManager(), tr("Rename Animation"));
            animation->setTitle(item->text());
        }
        // The model may clean the title into a valid name.
        const QSignalBlocker blocker(table_);
        item->setText(animation->title());
    }
}

bool ZVAnimationListPanel::eventFilter(QObject* watched, QEvent* event) {
    // The second press of a double click arrives as MouseButtonDblClick, not as MouseButtonPress,
    // so it does not overwrite the stored selection.
    if (watched == table_->viewport() && event->type() == QEvent::MouseButtonPress) {
        // A right click opens the clicked row's menu and leaves the selection as it is.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
            return true;
        if (auto c = controller_.lock())
            selectionBeforeClick_ = c->selectedAnimationIndex();
    }
    // While a title is edited these keys belong to the text and are let through. Otherwise both
    // are consumed here, even when the controller is gone.
    if (watched == table_ && event->type() == QEvent::KeyPress && !editingRow_) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
            if (auto c = controller_.lock()) {
                ns::UndoActionNameScope name(c->undoManager(), tr("Delete Animation"));
                c->keyDown(ui::keyCodeFromQtKey(key->key()));
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
