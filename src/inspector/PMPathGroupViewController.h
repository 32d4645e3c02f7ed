#pragma once
// PMPathGroupViewController: the layer outline ("Layers"), the tree of the canvas's layers.
//
// The outline shows the canvas's tree as it was at the last reload: each reload takes a
// snapshot of the live root list (the rows hold their layers until the next reload, so a row
// never outlives its layer), and every layer-tree notification of its own canvas reloads it
// (notifications name their canvas under "sender"; other documents' are ignored). Layers added
// among existing ones reload only the items they were added to, with their children; other
// changes of the tree reload the whole outline. Expanded groups stay expanded across reloads,
// and the canvas's selection is shown again after each.
//
// Selection runs both ways and always replaces: the canvas's selected layers become the
// selected rows, with every ancestor expanded; a click in the outline selects the clicked
// layers on the canvas (changeSelectionIndexPaths) and gives the canvas the keyboard focus.
//
// Rows get their PMGroupCellView when they are first shown, from cells made ahead. The hover
// frame follows the canvas's "PMHighlightPathGroup"; a double click renames the selected layer
// in place; the delete keys delete the canvas's selection; a right click shows the canvas's
// context menu for the selection (a right click on an unselected row selects that layer alone
// first), telling the timeline that the menu comes from the layer list.
//
// Drags inside the outline carry the pasteboard type "PMGroupOutlineViewPasteboardType": a
// keyed archive of an array of index paths (the null object for an item without one). The
// payload is outside data: it is read only when it comes from this outline (a source mark
// travels with it), its archive may hold nothing but arrays, index paths and nulls, and any
// fault refuses the whole drop. A drop that would put a layer inside itself or one of its
// descendants is refused; an accepted drop moves the layers through the canvas in one undo
// group and selects them.
#include "foundation/ui/PMOutlineView.h"
#include "platform/ns/IndexPath.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/Object.h"

#include <QFrame>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PMGroupCellView;
class PMGroupOutlineView;
class PMPathGroup;
class PMPathGroupTreeModel;
class PMPathView;
class QGraphicsOpacityEffect;
class QMimeData;
class QVariantAnimation;
class QModelIndex;
class QPoint;

class PMPathGroupViewController : public ns::Object, public PMOutlineViewDelegate {
    NS_DECLARE_CLASS(PMPathGroupViewController)
public:
    using GroupList = std::vector<std::shared_ptr<PMPathGroup>>;
    using IndexPaths = std::vector<ns::IndexPath>;
    static inline const QString kPasteboardType = QStringLiteral("PMGroupOutlineViewPasteboardType");
    // Marks a drag with the outline it came from.
    static inline const QString kSourceType = QStringLiteral("application/x-kelvane-outline-source");
    static constexpr double kHighlightBorderWidth = 2.0;
    // The hover frame goes in a short fade, as the canvas's highlight ends.
    static constexpr int kHighlightFadeMilliseconds = 100;
    static constexpr int kRowHeight = 24;
    // Cells made ahead, for rows shown for the first time.
    static constexpr int kSpareCells = 48;

    PMPathGroupViewController();
    ~PMPathGroupViewController() override;
    // Notification observers need the shared owner: make it through here.
    static std::shared_ptr<PMPathGroupViewController> make();

    PMGroupOutlineView* outlineView() const { return outlineView_; }

    std::shared_ptr<PMPathView> pathView() const { return pathView_.lock(); }
    void setPathView(const std::shared_ptr<PMPathView>& canvas);
    void reloadData();
    // Reads the children of one item (null: the root list) anew, with their descendants;
    // the other rows stay. A whole reload stands in when the item has no row.
    void reloadItem(const std::shared_ptr<PMPathGroup>& item);
    // Whole reloads done so far, and reloads of single items (pending ones are done first).
    int reloadCount() const {
        reloadIfNeeded();
        return reloads_;
    }
    int itemReloadCount() const {
        reloadIfNeeded();
        return itemReloads_;
    }

    // ---- Rows ----
    // The row of the layer among the rows shown (its ancestors expanded); -1 when it has none.
    int rowForItem(const PMPathGroup* layer) const;
    std::shared_ptr<PMPathGroup> itemAtRow(int row) const;
    // The cell of the layer's row, made when the row is shown; null without a row.
    PMGroupCellView* cellViewForItem(const PMPathGroup* layer);
    bool isItemExpanded(const PMPathGroup* layer) const;
    // The layers whose rows are selected, top to bottom.
    GroupList selectedItems() const;
    // The layers of the rows in view, top to bottom (their icons are drawn first); none while
    // the outline is hidden or waits for a reload.
    GroupList itemsInView() const;

    // Gives each row in view its cell (rows get theirs when first shown).
    void materializeVisibleCells();

    // ---- Canvas selection ----
    void pathViewSelectionDidChange();
    // Selects the rows of the layers (those without a row are skipped), replacing the selection.
    void updateSelectionForItems(const GroupList& layers);

    // ---- Hover frame ----
    QFrame* highlightFrame() const { return highlightLayer_; }
    void pathGroupHighlighted(const ns::Notification& n);
    void pathGroupUnHighlighted();

    // ---- Actions ----
    void mouseDoubleClicked();
    // A right click at a point of the outline's viewport.
    void rightMouseDown(const QPoint& viewportPoint);
    bool outlineViewDidRecieveDeleteKey(PMOutlineView* outlineView) override;
    // What the right click uses of the canvas and the timeline (the document sets them).
    void setMenuForPathContainers(std::function<QMenu*(PMPathView&, const GroupList&)> provider) {
        menuForPathContainers_ = std::move(provider);
    }
    void setEventFromContextMenuHandler(std::function<void(PMPathView&, bool)> handler) {
        setEventFromContextMenu_ = std::move(handler);
    }
    // The last menu shown (tests look at it; it lives until the next right click).
    QMenu* lastContextMenu() const { return lastContextMenu_; }
    // Shows menus modally unless turned off (tests).
    void setContextMenusExec(bool exec) { execMenus_ = exec; }

    // ---- Drag and drop ----
    QMimeData* writeItems(const GroupList& items) const;
    // The archived index paths of a drag from this outline; nothing when the payload comes
    // from elsewhere or is unreadable in any part.
    std::optional<IndexPaths> readIndexPaths(const QMimeData* data) const;
    // `item` is the proposed parent (null: the root list); `childIndex` -1 drops onto it.
    bool validateDrop(const QMimeData* data, const std::shared_ptr<PMPathGroup>& item, int childIndex) const;
    bool acceptDrop(const QMimeData* data, const std::shared_ptr<PMPathGroup>& item, int childIndex);
    // Where a drop puts the layers: the item's index path (empty at the root) and the index.
    std::optional<ns::IndexPath> targetIndexPath(const std::shared_ptr<PMPathGroup>& item, int childIndex) const;

private:
    friend class PMPathGroupTreeModel;
    void startObserving();
    bool isFromMyCanvas(const ns::Notification& n) const;
    void layerTreeChanged(const ns::Notification& n);
    void childrenDidAdded(const ns::Notification& n);
    void setNeedsReload();
    void scheduleReload();
    void reloadPendingItems();
    // Reloads the item's children, keeping the expanded groups among them open; false when
    // only a whole reload can show the change.
    bool reloadChildrenOfItem(const std::shared_ptr<PMPathGroup>& item);
    // The layers of the open groups below an index (the root for an invalid one), and opening
    // them again after a reload.
    std::vector<std::weak_ptr<PMPathGroup>> expandedBelow(const QModelIndex& top) const;
    void expandAgain(const std::vector<std::weak_ptr<PMPathGroup>>& expanded);
    void reloadIfNeeded() const;
    bool isShown(const QModelIndex& index) const;
    void nameChanged(const ns::Notification& n);
    void outlineSelectionChanged();
    QModelIndex indexOfItem(const PMPathGroup* layer) const;
    PMGroupCellView* makeCell(const QModelIndex& index);
    void makeSpareCells();
    void scheduleSpareCells();
    void expandAncestors(const GroupList& layers);
    void focusCanvas();

    PMPathGroupTreeModel* model_ = nullptr; // owned by the outline view
    QPointer<PMGroupOutlineView> outlineView_;
    QPointer<QFrame> highlightLayer_;
    QPointer<QGraphicsOpacityEffect> highlightOpacity_;
    QPointer<QVariantAnimation> highlightFade_;
    std::weak_ptr<PMPathView> pathView_;
    std::shared_ptr<ns::Object::Observation> selectionObservation_;
    std::vector<ns::NotificationCenter::Token> tokens_;
    std::function<QMenu*(PMPathView&, const GroupList&)> menuForPathContainers_;
    std::function<void(PMPathView&, bool)> setEventFromContextMenu_;
    QPointer<QMenu> lastContextMenu_;
    QString sourceMark_;
    std::vector<QPointer<PMGroupCellView>> spareCells_;
    bool spareCellsPending_ = false;
    int reloads_ = 0;
    int itemReloads_ = 0;
    bool mirroring_ = false;
    bool reloadPending_ = false;
    // Items whose children are to be read anew (null: the root list), each once.
    std::vector<std::shared_ptr<PMPathGroup>> pendingItems_;
    bool expanding_ = false;
    bool hoverCheckPending_ = false;
    bool execMenus_ = true;
};
