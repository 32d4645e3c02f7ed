#include "inspector/PMPathGroupViewController.h"

#include "canvas/PMPathView.h"
#include "inspector/PMGroupCellView.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/Pasteboard.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UUID.h"
#include "platform/ns/UndoScopes.h"

#include <QAbstractItemModel>
#include <QContextMenuEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QMenu>
#include <QMimeData>
#include <QCursor>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

NS_DEFINE_CLASS(PMPathGroupViewController, ns::Object) { cls.abstract(); }

// The outline's rows: a snapshot of the canvas's tree taken at each reload. Each node holds
// its layer, so an index never names a layer that is gone.
class PMPathGroupTreeModel : public QAbstractItemModel {
public:
    explicit PMPathGroupTreeModel(PMPathGroupViewController& owner) : owner_(owner) {}

    struct Node {
        std::shared_ptr<PMPathGroup> layer;
        int parent = -1;
        int row = 0;
        std::vector<int> children;
        // The node's place in the rows of the whole tree, expanded: parents before children,
        // siblings in order.
        int rank = 0;
    };

    void rebuild(const std::vector<std::shared_ptr<PMPathGroup>>& roots) {
        beginResetModel();
        nodes_.clear();
        free_.clear();
        roots_.clear();
        nodeOf_.clear();
        addSubtrees(-1, roots);
        rank();
        endResetModel();
    }

    // Takes the children of one item (null: the root list) anew from the layer tree, with
    // their descendants; the rest of the rows stay as they are. Answers false, changing
    // nothing, when the new children are listed elsewhere in the rows (a layer that came from
    // another place while the tree's notifications were off): only a whole reload shows that.
    bool reloadChildren(const PMPathGroup* item, const std::vector<std::shared_ptr<PMPathGroup>>& children) {
        const int parent = item ? nodeOf(item) : -1;
        if (item && parent < 0)
            return false;
        std::unordered_set<int> old;
        std::vector<int> pending(listOf(parent).begin(), listOf(parent).end());
        while (!pending.empty()) {
            const int id = pending.back();
            pending.pop_back();
            old.insert(id);
            pending.insert(pending.end(), node(id).children.begin(), node(id).children.end());
        }
        std::vector<const PMPathGroup*> stack;
        for (const auto& c : children)
            stack.push_back(c.get());
        std::unordered_set<const PMPathGroup*> visited;
        while (!stack.empty()) {
            const PMPathGroup* layer = stack.back();
            stack.pop_back();
            if (!layer || !visited.insert(layer).second)
                continue;
            if (const int id = nodeOf(layer); id >= 0 && !old.count(id))
                return false;
            for (const auto& c : layer->children())
                stack.push_back(c.get());
        }
        const QModelIndex parentIndex = indexOfNode(parent);
        if (const int count = int(listOf(parent).size()); count > 0) {
            beginRemoveRows(parentIndex, 0, count - 1);
            for (int id : old) {
                nodeOf_.erase(node(id).layer.get());
                nodes_[std::size_t(id)] = Node{};
                free_.push_back(id);
            }
            listOf(parent).clear();
            endRemoveRows();
        }
        // The rows to come: each layer once (the old rows are gone, so none is listed).
        std::vector<std::shared_ptr<PMPathGroup>> fresh;
        std::unordered_set<const PMPathGroup*> seen;
        for (const auto& c : children)
            if (c && seen.insert(c.get()).second)
                fresh.push_back(c);
        if (!fresh.empty()) {
            beginInsertRows(parentIndex, 0, int(fresh.size()) - 1);
            addSubtrees(parent, fresh);
            endInsertRows();
        }
        rank();
        return true;
    }

    int nodeOf(const PMPathGroup* layer) const {
        auto it = nodeOf_.find(layer);
        return it == nodeOf_.end() ? -1 : it->second;
    }
    const Node& node(int id) const { return nodes_[std::size_t(id)]; }
    // Whether the row of `a` comes before the row of `b` (both valid indexes of this model).
    bool before(const QModelIndex& a, const QModelIndex& b) const {
        return node(int(a.internalId())).rank < node(int(b.internalId())).rank;
    }
    QModelIndex indexOfNode(int id) const { return id < 0 ? QModelIndex() : createIndex(node(id).row, 0, quintptr(id)); }
    std::shared_ptr<PMPathGroup> layerAt(const QModelIndex& index) const {
        return index.isValid() ? node(int(index.internalId())).layer : nullptr;
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (column != 0 || row < 0)
            return {};
        const std::vector<int>& list = parent.isValid() ? node(int(parent.internalId())).children : roots_;
        return row < int(list.size()) ? createIndex(row, 0, quintptr(list[std::size_t(row)])) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex& child) const override {
        if (!child.isValid())
            return {};
        return indexOfNode(node(int(child.internalId())).parent);
    }
    int rowCount(const QModelIndex& parent) const override {
        if (parent.column() > 0)
            return 0;
        return int(parent.isValid() ? node(int(parent.internalId())).children.size() : roots_.size());
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid())
            return {};
        if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
            return layerAt(index)->name();
        if (role == Qt::SizeHintRole)
            return QSize(100, PMPathGroupViewController::kRowHeight);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsDropEnabled;
        if (index.isValid())
            f |= Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
        return f;
    }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override { return {PMPathGroupViewController::kPasteboardType}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override {
        std::vector<QModelIndex> sorted(indexes.begin(), indexes.end());
        // The dragged order is the order of the rows.
        std::sort(sorted.begin(), sorted.end(), [this](const QModelIndex& a, const QModelIndex& b) { return before(a, b); });
        PMPathGroupViewController::GroupList items;
        for (const QModelIndex& i : sorted)
            if (i.column() == 0)
                items.push_back(layerAt(i));
        return owner_.writeItems(items);
    }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) const override {
        return owner_.validateDrop(data, layerAt(parent), row);
    }
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int, const QModelIndex& parent) override {
        if (action != Qt::MoveAction)
            return false;
        return owner_.acceptDrop(data, layerAt(parent), row);
    }

private:
    std::vector<int>& listOf(int parent) { return parent < 0 ? roots_ : nodes_[std::size_t(parent)].children; }

    // Lists the layers and their descendants under `parent` (-1: the root list), iteratively,
    // so a deep tree costs no stack. A layer already listed is not listed twice; the given
    // layers are listed before any of their descendants, so each of them gets its row.
    void addSubtrees(int parent, const std::vector<std::shared_ptr<PMPathGroup>>& layers) {
        auto add = [this](const std::shared_ptr<PMPathGroup>& layer, int under) {
            if (!layer || nodeOf_.count(layer.get()))
                return -1;
            int id = int(nodes_.size());
            if (!free_.empty()) {
                id = free_.back();
                free_.pop_back();
            } else {
                nodes_.emplace_back();
            }
            std::vector<int>& list = listOf(under);
            nodes_[std::size_t(id)] = Node{layer, under, int(list.size()), {}, 0};
            list.push_back(id);
            nodeOf_[layer.get()] = id;
            return id;
        };
        std::vector<int> stack;
        for (const auto& layer : layers)
            if (const int id = add(layer, parent); id >= 0)
                stack.push_back(id);
        std::reverse(stack.begin(), stack.end());
        while (!stack.empty()) {
            const int id = stack.back();
            stack.pop_back();
            const std::size_t first = stack.size();
            for (const auto& child : nodes_[std::size_t(id)].layer->children())
                if (const int c = add(child, id); c >= 0)
                    stack.push_back(c);
            std::reverse(stack.begin() + std::ptrdiff_t(first), stack.end());
        }
    }

    // Numbers the nodes in row order.
    void rank() {
        int next = 0;
        std::vector<int> stack(roots_.rbegin(), roots_.rend());
        while (!stack.empty()) {
            const int id = stack.back();
            stack.pop_back();
            Node& n = nodes_[std::size_t(id)];
            n.rank = next++;
            stack.insert(stack.end(), n.children.rbegin(), n.children.rend());
        }
    }

    PMPathGroupViewController& owner_;
    std::vector<Node> nodes_;
    // Numbers of nodes given up by a partial reload, for the next nodes.
    std::vector<int> free_;
    std::vector<int> roots_;
    // Keyed by address; the node holds the layer, so the key lives as long as the entry.
    std::unordered_map<const PMPathGroup*, int> nodeOf_;
};

namespace {

// The outline view with the controller's right click.
class OutlineView final : public PMGroupOutlineView {
public:
    explicit OutlineView(PMPathGroupViewController& owner) : owner_(owner) {}
    // Expansions made until the next layout only record themselves; the rows are laid out
    // once, when next asked for, instead of after each expansion.
    void deferLayout() { scheduleDelayedItemsLayout(); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        owner_.rightMouseDown(event->pos());
        event->accept();
    }
    // Rows loaded while the outline was hidden (a document read from a file fills its canvas
    // before its window shows), or uncovered by a taller outline, get their cells here.
    bool viewportEvent(QEvent* event) override {
        const bool handled = PMGroupOutlineView::viewportEvent(event);
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize)
            owner_.materializeVisibleCells();
        return handled;
    }

private:
    PMPathGroupViewController& owner_;
};

const QStringList& reloadingNotifications() {
    static const QStringList names{PMPathNotification::ChildAdd, PMPathNotification::ChildRemove,
                                   PMPathNotification::ChildMoved, PMPathNotification::ChildrenRemove,
                                   PMPathNotification::AllItemsRemoved};
    return names;
}

// The classes a drag payload may name: the archive of an array of index paths and nulls.
bool payloadNamesOnlyAllowedClasses(const QByteArray& bytes) {
    static const QStringList allowed{QStringLiteral("NSArray"), QStringLiteral("NSMutableArray"),
                                     QStringLiteral("NSIndexPath"), QStringLiteral("NSNull")};
    const ns::Value archive = ns::PropertyList::read(bytes);
    if (archive.kind() != ns::ValueKind::Dictionary)
        return false;
    const ns::Dictionary& top = archive.toDictionary();
    auto objects = top.find(QStringLiteral("$objects"));
    if (objects == top.end() || objects->second.kind() != ns::ValueKind::Array)
        return false;
    for (const ns::Value& object : objects->second.toArray()) {
        if (object.kind() != ns::ValueKind::Dictionary)
            continue;
        const ns::Dictionary& d = object.toDictionary();
        auto name = d.find(QStringLiteral("$classname"));
        if (name != d.end() && !allowed.contains(name->second.toString()))
            return false;
    }
    return true;
}

} // namespace

PMPathGroupViewController::PMPathGroupViewController() : sourceMark_(ns::UUID::makeString()) {
    outlineView_ = new OutlineView(*this);
    outlineView_->setOutlineDelegate(this);
    outlineView_->setExpandsOnDoubleClick(false);
    outlineView_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    outlineView_->setDragEnabled(true);
    outlineView_->setAcceptDrops(true);
    outlineView_->setDropIndicatorShown(true);
    outlineView_->setDragDropMode(QAbstractItemView::DragDrop);
    outlineView_->setDefaultDropAction(Qt::MoveAction);
    model_ = new PMPathGroupTreeModel(*this);
    model_->setParent(outlineView_);
    outlineView_->setModel(model_);
    // The rows' cells are made with the panel; the first rows shown take them.
    makeSpareCells();

    highlightLayer_ = new QFrame(outlineView_->viewport());
    highlightLayer_->setObjectName(QStringLiteral("highlightLayer"));
    highlightLayer_->setAttribute(Qt::WA_TransparentForMouseEvents);
    highlightLayer_->setStyleSheet(QStringLiteral("QFrame { border: %1px solid #67A4D0; background: transparent; }")
                                       .arg(int(kHighlightBorderWidth)));
    highlightLayer_->hide();
    highlightOpacity_ = new QGraphicsOpacityEffect(highlightLayer_);
    highlightOpacity_->setOpacity(1);
    highlightLayer_->setGraphicsEffect(highlightOpacity_);
    highlightFade_ = new QVariantAnimation(highlightLayer_);
    highlightFade_->setDuration(kHighlightFadeMilliseconds);
    highlightFade_->setEndValue(0.0);
    QObject::connect(highlightFade_, &QVariantAnimation::valueChanged, highlightLayer_,
                     [effect = highlightOpacity_](const QVariant& v) {
                         if (effect)
                             effect->setOpacity(v.toDouble());
                     });
    QObject::connect(highlightFade_, &QVariantAnimation::finished, highlightLayer_, [frame = highlightLayer_] {
        if (frame)
            frame->hide();
    });

    QObject::connect(outlineView_->selectionModel(), &QItemSelectionModel::selectionChanged, outlineView_,
                     [this] { outlineSelectionChanged(); });
    QObject::connect(outlineView_, &QTreeView::doubleClicked, outlineView_, [this] { mouseDoubleClicked(); });
    QObject::connect(outlineView_, &QTreeView::expanded, outlineView_, [this] {
        if (!expanding_)
            materializeVisibleCells();
    });
    QObject::connect(outlineView_->verticalScrollBar(), &QScrollBar::valueChanged, outlineView_,
                     [this] { materializeVisibleCells(); });
}

PMPathGroupViewController::~PMPathGroupViewController() {
    for (const QPointer<PMGroupCellView>& cell : spareCells_)
        delete cell.data();
    tokens_.clear();
    selectionObservation_.reset();
    if (outlineView_) {
        outlineView_->setOutlineDelegate(nullptr);
        if (!outlineView_->parent())
            delete outlineView_.data();
    }
}

std::shared_ptr<PMPathGroupViewController> PMPathGroupViewController::make() {
    auto controller = std::make_shared<PMPathGroupViewController>();
    controller->startObserving();
    return controller;
}

void PMPathGroupViewController::startObserving() {
    ns::NotificationCenter& center = ns::NotificationCenter::defaultCenter();
    std::weak_ptr<PMPathGroupViewController> weak = std::static_pointer_cast<PMPathGroupViewController>(shared_from_this());
    auto on = [&](const QString& name, void (PMPathGroupViewController::*method)(const ns::Notification&)) {
        tokens_.push_back(center.addObserver(name, ns::Value(), [weak, method](const ns::Notification& n) {
            if (auto self = weak.lock())
                ((*self).*method)(n);
        }));
    };
    for (const QString& name : reloadingNotifications())
        on(name, &PMPathGroupViewController::layerTreeChanged);
    on(PMPathNotification::ChildrenAdd, &PMPathGroupViewController::childrenDidAdded);
    on(PMPathNotification::NameChanged, &PMPathGroupViewController::nameChanged);
    on(PMPathView::kHighlightNotification, &PMPathGroupViewController::pathGroupHighlighted);
    tokens_.push_back(center.addObserver(PMPathView::kUnHighlightNotification, ns::Value(), [weak](const ns::Notification&) {
        if (auto self = weak.lock())
            self->pathGroupUnHighlighted();
    }));
}

void PMPathGroupViewController::setPathView(const std::shared_ptr<PMPathView>& canvas) {
    pathView_ = canvas;
    selectionObservation_.reset();
    reloadData();
    if (!canvas)
        return;
    std::weak_ptr<PMPathGroupViewController> weak = std::static_pointer_cast<PMPathGroupViewController>(shared_from_this());
    selectionObservation_ = canvas->observe(QStringLiteral("selectedPathContainers"), ns::ObservingOptionNew,
                                            [weak](const QString&, ns::Object*, const ns::Change&) {
                                                if (auto self = weak.lock())
                                                    self->pathViewSelectionDidChange();
                                            });
    pathViewSelectionDidChange();
    canvas->setIconsWantedFirst([weak] {
        auto self = weak.lock();
        return self ? self->itemsInView() : GroupList{};
    });
    // The first rows took their cells; the next ones are made now, with the panel.
    makeSpareCells();
}

void PMPathGroupViewController::setNeedsReload() {
    if (reloadPending_)
        return;
    reloadPending_ = true;
    // The whole reload reads every item's children anew.
    pendingItems_.clear();
    scheduleReload();
}

void PMPathGroupViewController::scheduleReload() {
    // A burst of tree changes (a move of many layers posts a notification for each) costs one
    // reload: at the end of the event, before the next paint, or when the rows are next asked
    // about, whichever comes first.
    std::weak_ptr<PMPathGroupViewController> weak = std::static_pointer_cast<PMPathGroupViewController>(shared_from_this());
    auto flush = [weak] {
        if (auto self = weak.lock())
            self->reloadIfNeeded();
    };
    PMGlobalHelper::sharedInstance().runLoop().performAtEndOfEvent(flush);
    QTimer::singleShot(0, outlineView_, flush);
}

void PMPathGroupViewController::reloadIfNeeded() const {
    // The rows are the outline's own cache of the canvas's tree: bringing them up to date
    // changes nothing the caller can see but their age.
    auto* self = const_cast<PMPathGroupViewController*>(this);
    if (reloadPending_)
        self->reloadData();
    else if (!pendingItems_.empty())
        self->reloadPendingItems();
}

void PMPathGroupViewController::reloadPendingItems() {
    const GroupList items = std::move(pendingItems_);
    pendingItems_.clear();
    const bool wasMirroring = mirroring_;
    mirroring_ = true;
    bool whole = false;
    for (const auto& item : items)
        if (!reloadChildrenOfItem(item)) {
            whole = true;
            break;
        }
    mirroring_ = wasMirroring;
    if (whole) {
        reloadData();
        return;
    }
    if (pathView())
        pathViewSelectionDidChange();
    materializeVisibleCells();
}

void PMPathGroupViewController::reloadItem(const std::shared_ptr<PMPathGroup>& item) {
    reloadIfNeeded();
    pendingItems_.push_back(item);
    reloadPendingItems();
}

std::vector<std::weak_ptr<PMPathGroup>> PMPathGroupViewController::expandedBelow(const QModelIndex& top) const {
    std::vector<std::weak_ptr<PMPathGroup>> expanded;
    std::vector<QModelIndex> pending{top};
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        for (int r = 0, n = model_->rowCount(parent); r < n; ++r) {
            const QModelIndex child = model_->index(r, 0, parent);
            if (outlineView_->isExpanded(child)) {
                expanded.push_back(model_->layerAt(child));
                pending.push_back(child);
            }
        }
    }
    return expanded;
}

void PMPathGroupViewController::expandAgain(const std::vector<std::weak_ptr<PMPathGroup>>& expanded) {
    for (const auto& weakLayer : expanded)
        if (auto layer = weakLayer.lock())
            if (int id = model_->nodeOf(layer.get()); id >= 0)
                outlineView_->setExpanded(model_->indexOfNode(id), true);
}

bool PMPathGroupViewController::reloadChildrenOfItem(const std::shared_ptr<PMPathGroup>& item) {
    std::shared_ptr<PMPathView> canvas = pathView();
    const QModelIndex top = item ? indexOfItem(item.get()) : QModelIndex();
    if (item && !top.isValid())
        return false;
    // The groups open below the item now stay open.
    const std::vector<std::weak_ptr<PMPathGroup>> expanded = expandedBelow(top);
    highlightLayer_->hide();
    if (!model_->reloadChildren(item.get(), item ? item->children() : canvas ? canvas->roots() : GroupList{}))
        return false;
    ++itemReloads_;
    static_cast<OutlineView*>(outlineView_.data())->deferLayout();
    const bool was = expanding_;
    expanding_ = true;
    expandAgain(expanded);
    expanding_ = was;
    return true;
}

void PMPathGroupViewController::reloadData() {
    reloadPending_ = false;
    pendingItems_.clear();
    ++reloads_;
    // The groups open now stay open.
    const std::vector<std::weak_ptr<PMPathGroup>> expanded = expandedBelow(QModelIndex());
    highlightLayer_->hide();
    const bool wasMirroring = mirroring_;
    mirroring_ = true;
    std::shared_ptr<PMPathView> canvas = pathView();
    model_->rebuild(canvas ? canvas->roots() : GroupList{});
    // The expansions below only record themselves; the rows are laid out once, after them.
    static_cast<OutlineView*>(outlineView_.data())->deferLayout();
    expanding_ = true;
    expandAgain(expanded);
    expanding_ = false;
    mirroring_ = wasMirroring;
    if (canvas)
        pathViewSelectionDidChange();
    materializeVisibleCells();
}

// ---- Notifications ----

bool PMPathGroupViewController::isFromMyCanvas(const ns::Notification& n) const {
    std::shared_ptr<PMPathView> canvas = pathView();
    if (!canvas)
        return false;
    auto it = n.userInfo.find(QStringLiteral("sender"));
    if (it == n.userInfo.end())
        it = n.userInfo.find(QStringLiteral("pathView"));
    if (it == n.userInfo.end())
        return false;
    // The canvas names itself by its unique identifier (the object itself is accepted too).
    if (it->second.kind() == ns::ValueKind::String)
        return it->second.toString() == canvas->uniqueId();
    return it->second.toObject().get() == canvas.get();
}

void PMPathGroupViewController::layerTreeChanged(const ns::Notification& n) {
    if (isFromMyCanvas(n))
        setNeedsReload();
}

void PMPathGroupViewController::childrenDidAdded(const ns::Notification& n) {
    std::shared_ptr<PMPathView> canvas = pathView();
    if (!isFromMyCanvas(n) || reloadPending_)
        return;
    if (n.object.kind() != ns::ValueKind::Array) {
        setNeedsReload();
        return;
    }
    // The items the layers were added to, named now while their index paths hold.
    const bool wasIdle = pendingItems_.empty();
    for (const ns::Value& entry : n.object.toArray()) {
        if (entry.kind() != ns::ValueKind::IndexPath || entry.toIndexPath().isEmpty()) {
            setNeedsReload();
            return;
        }
        const ns::IndexPath path = entry.toIndexPath();
        std::shared_ptr<PMPathGroup> parent;
        if (path.length() > 1) {
            parent = canvas->pathContainerOfIndexPath(path.indexPathByRemovingLastIndex());
            if (!parent) {
                setNeedsReload();
                return;
            }
        }
        if (std::find(pendingItems_.begin(), pendingItems_.end(), parent) == pendingItems_.end())
            pendingItems_.push_back(parent);
    }
    if (wasIdle && !pendingItems_.empty())
        scheduleReload();
}

void PMPathGroupViewController::nameChanged(const ns::Notification& n) {
    if (!isFromMyCanvas(n))
        return;
    reloadIfNeeded();
    std::shared_ptr<PMPathView> canvas = pathView();
    std::shared_ptr<PMPathGroup> layer;
    if (n.object.kind() == ns::ValueKind::IndexPath)
        layer = canvas->pathContainerOfIndexPath(n.object.toIndexPath());
    if (!layer)
        layer = n.object.toObjectOf<PMPathGroup>();
    if (!layer || rowForItem(layer.get()) < 0)
        return;
    if (PMGroupCellView* cell = cellViewForItem(layer.get()))
        if (!cell->isTextFieldInFocus())
            cell->titleField()->setText(layer->name());
}

// ---- Rows ----

QModelIndex PMPathGroupViewController::indexOfItem(const PMPathGroup* layer) const {
    reloadIfNeeded();
    return model_->indexOfNode(layer ? model_->nodeOf(layer) : -1);
}

bool PMPathGroupViewController::isItemExpanded(const PMPathGroup* layer) const {
    const QModelIndex index = indexOfItem(layer);
    return index.isValid() && outlineView_->isExpanded(index);
}

bool PMPathGroupViewController::isShown(const QModelIndex& index) const {
    if (!index.isValid())
        return false;
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        if (!outlineView_->isExpanded(p))
            return false;
    return true;
}

int PMPathGroupViewController::rowForItem(const PMPathGroup* layer) const {
    const QModelIndex index = indexOfItem(layer);
    if (!isShown(index))
        return -1;
    // Rows are all of one height: the row is the distance from the first row's top.
    const QRect first = outlineView_->visualRect(model_->index(0, 0, QModelIndex()));
    const QRect here = outlineView_->visualRect(index);
    if (first.height() <= 0)
        return -1;
    return (here.top() - first.top()) / first.height();
}

std::shared_ptr<PMPathGroup> PMPathGroupViewController::itemAtRow(int row) const {
    reloadIfNeeded();
    if (row < 0)
        return nullptr;
    QModelIndex i = model_->index(0, 0, QModelIndex());
    for (int r = 0; r < row && i.isValid(); ++r)
        i = outlineView_->indexBelow(i);
    return model_->layerAt(i);
}

PMGroupCellView* PMPathGroupViewController::cellViewForItem(const PMPathGroup* layer) {
    const QModelIndex index = indexOfItem(layer);
    if (!isShown(index))
        return nullptr;
    if (auto* cell = qobject_cast<PMGroupCellView*>(outlineView_->indexWidget(index)))
        return cell;
    return makeCell(index);
}

PMGroupCellView* PMPathGroupViewController::makeCell(const QModelIndex& index) {
    PMGroupCellView* cell = nullptr;
    while (!cell && !spareCells_.empty()) {
        cell = spareCells_.back();
        spareCells_.pop_back();
    }
    if (!cell)
        cell = new PMGroupCellView;
    cell->setPathGroupOwner(model_->layerAt(index));
    outlineView_->setIndexWidget(index, cell);
    if (spareCells_.size() < std::size_t(kSpareCells) / 2)
        scheduleSpareCells();
    return cell;
}

void PMPathGroupViewController::makeSpareCells() {
    spareCellsPending_ = false;
    // Enough for the rows of a tall outline: a jump to rows never shown before (a selection
    // far down a long list) then finds its cells made.
    const int wanted = std::max(kSpareCells, outlineView_->viewport()->height() / kRowHeight + 2);
    while (int(spareCells_.size()) < wanted) {
        // Outside the outline until used: a hidden child of its viewport would still be moved
        // with every scroll.
        auto* cell = new PMGroupCellView;
        cell->ensurePolished();
        spareCells_.push_back(cell);
    }
}

void PMPathGroupViewController::scheduleSpareCells() {
    if (spareCellsPending_)
        return;
    spareCellsPending_ = true;
    // Between events, not in the middle of the answer that used them up.
    std::weak_ptr<PMPathGroupViewController> weak = std::static_pointer_cast<PMPathGroupViewController>(shared_from_this());
    QTimer::singleShot(0, outlineView_, [weak] {
        if (auto self = weak.lock())
            self->makeSpareCells();
    });
}

void PMPathGroupViewController::materializeVisibleCells() {
    if (!outlineView_->isVisible() || expanding_)
        return;
    reloadIfNeeded();
    // The rows in view first, their cells after: a new cell makes the outline lay out all its
    // rows again the next time a row's place is asked for, which costs a large tree a lot if
    // the walk asks after each new cell.
    const int height = outlineView_->viewport()->height();
    std::vector<QModelIndex> missing;
    for (QModelIndex i = outlineView_->indexAt(QPoint(1, 1)); i.isValid(); i = outlineView_->indexBelow(i)) {
        if (outlineView_->visualRect(i).top() > height)
            break;
        if (!outlineView_->indexWidget(i))
            missing.push_back(i);
    }
    for (const QModelIndex& i : missing)
        makeCell(i);
    // A cell made or moved under the mouse hears no leave when the rows settle: once they
    // have, a cell whose hover state the mouse has left ends it.
    if (hoverCheckPending_)
        return;
    hoverCheckPending_ = true;
    std::weak_ptr<PMPathGroupViewController> weak = std::static_pointer_cast<PMPathGroupViewController>(shared_from_this());
    QTimer::singleShot(0, outlineView_, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->hoverCheckPending_ = false;
        for (PMGroupCellView* cell : self->outlineView_->viewport()->findChildren<PMGroupCellView*>())
            if (cell->isHovered() && !cell->rect().contains(cell->mapFromGlobal(QCursor::pos())))
                cell->mouseExited();
    });
}

PMPathGroupViewController::GroupList PMPathGroupViewController::itemsInView() const {
    GroupList items;
    if (!outlineView_ || !outlineView_->isVisible() || reloadPending_ || !pendingItems_.empty())
        return items;
    const int height = outlineView_->viewport()->height();
    for (QModelIndex i = outlineView_->indexAt(QPoint(1, 1)); i.isValid(); i = outlineView_->indexBelow(i)) {
        if (outlineView_->visualRect(i).top() > height)
            break;
        if (std::shared_ptr<PMPathGroup> layer = model_->layerAt(i))
            items.push_back(std::move(layer));
    }
    return items;
}

PMPathGroupViewController::GroupList PMPathGroupViewController::selectedItems() const {
    reloadIfNeeded();
    // One column: the selected indexes are the selected rows (asking for rows would test
    // each index against every range).
    QModelIndexList rows = outlineView_->selectionModel()->selectedIndexes();
    // Top to bottom.
    std::sort(rows.begin(), rows.end(), [this](const QModelIndex& a, const QModelIndex& b) { return model_->before(a, b); });
    GroupList out;
    for (const QModelIndex& i : rows)
        out.push_back(model_->layerAt(i));
    return out;
}

// ---- Selection ----

void PMPathGroupViewController::expandAncestors(const GroupList& layers) {
    // The collapsed ancestors, outermost first for each layer; each at most once.
    std::vector<QModelIndex> closed;
    std::unordered_set<quintptr> seen;
    std::vector<QModelIndex> chain;
    for (const auto& layer : layers) {
        chain.clear();
        for (QModelIndex p = indexOfItem(layer.get()).parent(); p.isValid(); p = p.parent()) {
            if (!seen.insert(p.internalId()).second)
                break;
            chain.push_back(p);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            if (!outlineView_->isExpanded(*it))
                closed.push_back(*it);
    }
    if (closed.empty())
        return;
    // One layout for all of them rather than one per expansion.
    static_cast<OutlineView*>(outlineView_.data())->deferLayout();
    const bool was = expanding_;
    expanding_ = true;
    for (const QModelIndex& index : closed)
        outlineView_->expand(index);
    expanding_ = was;
}

void PMPathGroupViewController::pathViewSelectionDidChange() {
    std::shared_ptr<PMPathView> canvas = pathView();
    if (!canvas)
        return;
    reloadIfNeeded();
    const GroupList selected = canvas->selectedPathContainers();
    expandAncestors(selected);
    updateSelectionForItems(selected);
}

void PMPathGroupViewController::updateSelectionForItems(const GroupList& layers) {
    reloadIfNeeded();
    // Neighbouring rows of one parent make one range: the selection model's work grows with
    // the number of ranges.
    std::vector<QModelIndex> indexes;
    QModelIndex last;
    for (const auto& layer : layers) {
        const QModelIndex index = indexOfItem(layer.get());
        if (!index.isValid())
            continue;
        indexes.push_back(index);
        last = index;
    }
    std::sort(indexes.begin(), indexes.end(),
              [this](const QModelIndex& a, const QModelIndex& b) { return model_->before(a, b); });
    QItemSelection selection;
    for (std::size_t i = 0; i < indexes.size();) {
        std::size_t j = i + 1;
        while (j < indexes.size() && indexes[j].parent() == indexes[i].parent() && indexes[j].row() == indexes[j - 1].row() + 1)
            ++j;
        selection.append(QItemSelectionRange(indexes[i], indexes[j - 1]));
        i = j;
    }
    const bool was = mirroring_;
    mirroring_ = true;
    // The outline has one column, so each range already covers whole rows: asking the model
    // to widen them to rows would have it merge every range with all the others, one by one.
    outlineView_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (last.isValid()) {
        outlineView_->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
        outlineView_->scrollTo(last);
    }
    mirroring_ = was;
    materializeVisibleCells();
}

void PMPathGroupViewController::outlineSelectionChanged() {
    if (mirroring_)
        return;
    std::shared_ptr<PMPathView> canvas = pathView();
    if (!canvas)
        return;
    IndexPaths paths;
    for (const auto& layer : selectedItems())
        if (std::optional<ns::IndexPath> path = layer->indexPath())
            paths.push_back(*path);
    mirroring_ = true;
    canvas->changeSelectionIndexPaths(paths);
    mirroring_ = false;
    // Rows chosen in the outline keep the keys in the outline (the arrows walk its rows);
    // chosen otherwise, the keys go on to the canvas.
    if (!outlineView_->hasFocus())
        focusCanvas();
}

void PMPathGroupViewController::focusCanvas() {
    if (QWidget* window = outlineView_->window())
        if (auto* canvasWidget = window->findChild<QWidget*>(QStringLiteral("pathView")))
            canvasWidget->setFocus(Qt::OtherFocusReason);
}

// ---- Hover frame ----

void PMPathGroupViewController::pathGroupHighlighted(const ns::Notification& n) {
    std::shared_ptr<PMPathGroup> layer = n.object.toObjectOf<PMPathGroup>();
    if (!layer || rowForItem(layer.get()) < 0)
        return;
    const QModelIndex index = indexOfItem(layer.get());
    const QRect r = outlineView_->visualRect(index);
    // A row scrolled out of view has no cell to frame.
    if (!r.isValid() || r.bottom() < 0 || r.top() > outlineView_->viewport()->height() ||
        !outlineView_->indexWidget(index)) {
        highlightLayer_->hide();
        return;
    }
    // At once, without a fade: a fade on its way out stops.
    highlightFade_->stop();
    highlightOpacity_->setOpacity(1);
    highlightLayer_->setGeometry(0, r.top(), outlineView_->viewport()->width(), r.height());
    highlightLayer_->show();
    highlightLayer_->raise();
}

void PMPathGroupViewController::pathGroupUnHighlighted() {
    if (highlightLayer_->isHidden() || highlightFade_->state() == QAbstractAnimation::Running)
        return;
    highlightFade_->setStartValue(highlightOpacity_->opacity());
    highlightFade_->start();
}

// ---- Actions ----

void PMPathGroupViewController::mouseDoubleClicked() {
    const GroupList selected = selectedItems();
    if (selected.empty())
        return;
    if (PMGroupCellView* cell = cellViewForItem(selected.front().get()))
        cell->startRenaming();
}

bool PMPathGroupViewController::outlineViewDidRecieveDeleteKey(PMOutlineView*) {
    std::shared_ptr<PMPathView> canvas = pathView();
    if (!canvas)
        return false;
    canvas->delete_();
    return true;
}

void PMPathGroupViewController::rightMouseDown(const QPoint& viewportPoint) {
    std::shared_ptr<PMPathView> canvas = pathView();
    if (!canvas)
        return;
    if (setEventFromContextMenu_)
        setEventFromContextMenu_(*canvas, true);
    const QModelIndex index = outlineView_->indexAt(viewportPoint);
    std::shared_ptr<PMPathGroup> layer = model_->layerAt(index);
    if (layer && cellViewForItem(layer.get())) {
        const GroupList selected = canvas->selectedPathContainers();
        if (std::find(selected.begin(), selected.end(), layer) == selected.end())
            if (std::optional<ns::IndexPath> path = layer->indexPath())
                canvas->changeSelectionIndexPaths({*path});
        if (lastContextMenu_)
            lastContextMenu_->deleteLater();
        lastContextMenu_ = menuForPathContainers_ ? menuForPathContainers_(*canvas, canvas->selectedPathContainers())
                                                  : nullptr;
        if (lastContextMenu_) {
            lastContextMenu_->setParent(outlineView_, lastContextMenu_->windowFlags());
            if (execMenus_)
                lastContextMenu_->exec(outlineView_->viewport()->mapToGlobal(viewportPoint));
        }
    }
    if (setEventFromContextMenu_)
        setEventFromContextMenu_(*canvas, false);
}

// ---- Drag and drop ----

QMimeData* PMPathGroupViewController::writeItems(const GroupList& items) const {
    ns::Array paths;
    for (const auto& layer : items) {
        std::optional<ns::IndexPath> path = layer ? layer->indexPath() : std::nullopt;
        paths.push_back(path ? ns::Value(*path) : ns::Value::null());
    }
    auto* data = new QMimeData;
    data->setData(kPasteboardType, ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(paths)));
    data->setData(kSourceType, sourceMark_.toUtf8());
    return data;
}

std::optional<PMPathGroupViewController::IndexPaths> PMPathGroupViewController::readIndexPaths(const QMimeData* data) const {
    // Only drags from this outline: index paths mean something only on the canvas they came from.
    if (!data || data->data(kSourceType) != sourceMark_.toUtf8())
        return std::nullopt;
    const QByteArray bytes = data->data(kPasteboardType);
    if (bytes.isEmpty() || bytes.size() > ns::Pasteboard::kMaxPasteboardDataSize ||
        !payloadNamesOnlyAllowedClasses(bytes))
        return std::nullopt;
    ns::Error error;
    const ns::Value root = ns::KeyedUnarchiver::unarchivedValueWithData(bytes, &error);
    if (root.kind() != ns::ValueKind::Array)
        return std::nullopt;
    IndexPaths paths;
    for (const ns::Value& entry : root.toArray()) {
        if (entry.isNull())
            continue;
        if (entry.kind() != ns::ValueKind::IndexPath)
            return std::nullopt;
        paths.push_back(entry.toIndexPath());
    }
    return paths;
}

std::optional<ns::IndexPath> PMPathGroupViewController::targetIndexPath(const std::shared_ptr<PMPathGroup>& item,
                                                                       int childIndex) const {
    std::shared_ptr<PMPathView> canvas = pathView();
    if (!canvas)
        return std::nullopt;
    ns::IndexPath parentPath;
    std::size_t count = canvas->roots().size();
    if (item) {
        std::optional<ns::IndexPath> path = item->indexPath();
        if (!path)
            return std::nullopt;
        parentPath = *path;
        count = item->children().size();
    }
    // Onto a layer: its first children. Onto the empty space below the rows: the end of the list.
    std::size_t index = 0;
    if (childIndex >= 0)
        index = std::min(std::size_t(childIndex), count);
    else if (!item)
        index = count;
    return parentPath.indexPathByAddingIndex(index);
}

bool PMPathGroupViewController::validateDrop(const QMimeData* data, const std::shared_ptr<PMPathGroup>& item,
                                             int childIndex) const {
    std::shared_ptr<PMPathView> canvas = pathView();
    const std::optional<IndexPaths> paths = readIndexPaths(data);
    if (!canvas || !paths || paths->empty() || !targetIndexPath(item, childIndex))
        return false;
    // No layer may go into itself or below itself: the target parent is none of the dragged
    // layers nor a descendant of one.
    std::unordered_set<const PMPathGroup*> dragged;
    for (const ns::IndexPath& path : *paths) {
        std::shared_ptr<PMPathGroup> layer = canvas->pathContainerOfIndexPath(path);
        if (!layer)
            return false;
        dragged.insert(layer.get());
    }
    for (std::shared_ptr<PMPathGroup> p = item; p; p = p->parent())
        if (dragged.count(p.get()))
            return false;
    return true;
}

bool PMPathGroupViewController::acceptDrop(const QMimeData* data, const std::shared_ptr<PMPathGroup>& item,
                                           int childIndex) {
    std::shared_ptr<PMPathView> canvas = pathView();
    if (!canvas || !validateDrop(data, item, childIndex))
        return false;
    const GroupList layers = canvas->pathContainersAtIndexPaths(*readIndexPaths(data));
    const std::optional<ns::IndexPath> target = targetIndexPath(item, childIndex);
    {
        ns::UndoActionNameScope name(canvas->undoManager(), layers.size() > 1 ? QStringLiteral("Arrange Layers")
                                                                              : QStringLiteral("Arrange Layer"));
        canvas->moveItems(layers, *target);
    }
    // The moved layers become the selection; rows not shown yet are selected a moment later.
    IndexPaths moved;
    bool anyRow = false;
    for (const auto& layer : layers) {
        if (std::optional<ns::IndexPath> path = layer->indexPath())
            moved.push_back(*path);
        anyRow = anyRow || rowForItem(layer.get()) >= 0;
    }
    ns::RunLoop& loop = PMGlobalHelper::sharedInstance().runLoop();
    const QString selector = QStringLiteral("updateSelectionForItems:");
    loop.cancelPreviousPerformRequests(this, selector, ns::Value());
    mirroring_ = true;
    canvas->changeSelectionIndexPaths(moved);
    mirroring_ = false;
    if (anyRow) {
        pathViewSelectionDidChange();
    } else {
        std::weak_ptr<PMPathGroupViewController> weak =
            std::static_pointer_cast<PMPathGroupViewController>(shared_from_this());
        loop.perform(this, selector, ns::Value(), 0.1, [weak, layers] {
            if (auto self = weak.lock())
                self->updateSelectionForItems(layers);
        });
    }
    return true;
}
