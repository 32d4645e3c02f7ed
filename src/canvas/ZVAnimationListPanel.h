#pragma once
// ZVAnimationListPanel: the document window's list of animations, a one-column table of the
// controller's animation titles in list order. Selecting a row selects that animation; the
// table follows the controller's list and selection whichever way they change (undo, the
// canvas, the timeline). Its menu duplicates the clicked animation; a double click on the
// selected row renames it; Delete and Forward Delete remove the current animation.
#include <QWidget>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace ns {
class Object;
} // namespace ns
class ZVAnimationListController;
class QAction;
class QMenu;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class ZVAnimationListPanel : public QWidget {
    Q_OBJECT
public:
    explicit ZVAnimationListPanel(std::shared_ptr<ZVAnimationListController> controller, QWidget* parent = nullptr);
    ~ZVAnimationListPanel() override;

    QTableWidget* tableView() const { return table_; }
    QPushButton* addButton() const { return addButton_; }
    // The table's menu, "Add Keypaths...": rebuilt by menuNeedsUpdate for each click.
    QMenu* animationMenu() const { return menu_; }
    // Empties the menu and, when the click was over a row, adds its one item "Duplicate".
    void menuNeedsUpdate(std::optional<int> clickedRow);
    // The table's double action: the selected row's title becomes editable and takes the
    // focus; any other row is only selected.
    void mouseDoubleClicked(int row);
    // Whether a row's title is being edited.
    bool isEditing() const { return editingRow_.has_value(); }

    // Rows from the controller's list, then its selection.
    void reloadData();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncSelection();
    void tableSelectionChanged();
    void editingEnded();

    std::weak_ptr<ZVAnimationListController> controller_;
    QTableWidget* table_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QMenu* menu_ = nullptr;
    std::optional<int> clickedRow_;
    std::optional<int> editingRow_;
    // The selection when the mouse last went down: a double click's first click has already
    // selected its row, and only a row selected before it is renamed.
    std::optional<std::optional<std::size_t>> selectionBeforeClick_;
    bool syncing_ = false;
    std::vector<std::shared_ptr<void>> observations_;
};
