// PMPathView: every insertion, removal and move in the layer tree, each registering its exact
// inverse and posting the layer-tree notifications.
#include "canvas/PMPathView.h"

#include "foundation/WarningAlert.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <algorithm>

namespace {

// One entry for each layer in the same order, so observers can match names with the paths posted
// beside them. The layers must not be null.
ns::Array namesOf(const PMPathView::GroupList& layers) {
    ns::Array names;
    for (const auto& layer : layers)
        names.emplace_back(layer->storedName());
    return names;
}

// Tree notifications and undo registration off for the scope; the remembered notification
// setting comes back at its end.
class QuietTreeScope {
public:
    QuietTreeScope(PMPathView& canvas, ns::UndoManager& undo) : canvas_(canvas), undo_(undo) {
        // Read before the next line switches notifications off, otherwise the old setting would be
        // lost.
        wasEnabled_ = canvas_.pathGroupNotificationEnabled();
        canvas_.disablePathGroupNotification();
        undo_.disableUndoRegistration();
    }
    ~QuietTreeScope() {
        undo_.enableUndoRegistration();
        // Turned on again only if this scope turned it off, so an inner scope does not wake
        // notifications that an outer one still wants quiet.
        if (wasEnabled_)
            canvas_.enablePathGroupNotification();
    }
    // A copy would run the destructor twice and enable undo registration once more than it was
    // disabled.
    QuietTreeScope(const QuietTreeScope&) = delete;
    QuietTreeScope& operator=(const QuietTreeScope&) = delete;
    // Lets a caller learn the outer setting from inside the scope, where the canvas itself already
    // reports notifications as off.
    bool wasEnabled() const { return wasEnabled_; }

private:
    PMPathView& canvas_;
    ns::UndoManager& undo_;
    bool wasEnabled_ = true;
};

} // namespace


// ---- Nesting limit ----

QString PMPathView::nestingTooDeepMessage() {
    return QStringLiteral("Layers cannot be nested more than %1 levels deep: a deeper document could not be opened "
                          "again.")
        .arg(PMPathGroup::kMaxTreeDepth);
}

// A null parent stands for the root list. levelsBetween counts containers about to be put between
// parent and layers: grouping passes 1. A refusal already shows the warning, so callers just
// return, and they ask before they change anything.
bool PMPathView::canNestLayers(const GroupList& layers, const PMPathGroup* parent, int levelsBetween) const {
    if (PMPathGroup::canNestWithinDepthLimit(parent, layers, levelsBetween))
        return true;
    showWarningText(nestingTooDeepMessage());
    return false;
}

// ---- Root-list primitives ----

void PMPathView::insertObjectInItemsAtIndex(const std::shared_ptr<PMPathGroup>& layer, std::size_t index) {
    if (!layer)
        return;
    // An index past the end appends, and the notification below names the index really used.
    index = std::min(index, pathContainers_.size());
    pathContainers_.insert(pathContainers_.begin() + std::ptrdiff_t(index), layer);
    layer->setParent(nullptr);
    if (pathGroupNotificationEnabled_)
        postTree(PMPathNotification::ChildAdd, ns::Value(ns::IndexPath{index}));
}

// Takes out one root; an index past the end does nothing. This is also the path that a single-item
// removal takes for roots, so the undo for both is registered here.
void PMPathView::removeObjectFromItemsAtIndex(std::size_t index) {
    if (index >= pathContainers_.size())
        return;
    // An owning copy: the inverse needs the layer after the list has let it go, and the
    // notification below reads its name after the erase.
    std::shared_ptr<PMPathGroup> layer = pathContainers_[index];
    // Insertion registers nothing itself (additions through it are not steps of their own), so
    // the undo puts the removal back on the redo stack here: undo, redo, undo stay whole.
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), layer, index] {
        auto canvas = weak.lock();
        if (!canvas)
            return;
        canvas->insertObjectInItemsAtIndex(layer, index);
        // The redo runs the method itself, which registers its own inverse again, so the chain can
        // go on for any number of steps.
        canvas->undoManager_->registerUndo(canvas.get(), [weak, index] {
            if (auto again = weak.lock())
                again->removeObjectFromItemsAtIndex(index);
        });
    });
    pathContainers_.erase(pathContainers_.begin() + std::ptrdiff_t(index));
    if (pathGroupNotificationEnabled_)
        postTree(PMPathNotification::ChildRemove, ns::Value(ns::IndexPath{index}),
                 {{QStringLiteral("name"), ns::Value(layer->storedName())}});
}

void PMPathView::addItem(const std::shared_ptr<PMPathGroup>& layer) { insertObjectInItemsAtIndex(layer, pathContainers_.size()); }

// Each layer appends and notifies on its own. Callers that want one notification for the whole
// list wrap the call in a QuietTreeScope, as addPathContainerss does.
void PMPathView::addItems(const GroupList& layers) {
    for (const auto& layer : layers)
        addItem(layer);
}

// Compares pointers and looks at the roots only, so a nested layer is not found and stays where it
// is.
void PMPathView::removeItem(const std::shared_ptr<PMPathGroup>& layer) {
    auto it = std::find(pathContainers_.begin(), pathContainers_.end(), layer);
    if (it != pathContainers_.end())
        removeObjectFromItemsAtIndex(std::size_t(it - pathContainers_.begin()));
}

void PMPathView::removeItems(const GroupList& layers) {
    for (const auto& layer : layers)
        removeItem(layer);
}

// ---- Root-list edits with undo ----

void PMPathView::insertObjectInPathContainersAtIndex(const std::shared_ptr<PMPathGroup>& layer, std::size_t index) {
    if (!layer || !canNestLayers({layer}, nullptr))
        return;
    // Clamped here as well as in the primitive, because the inverse needs the true index. With
    // three roots and index 9 the layer lands at 3; an inverse holding 9 would remove nothing, as
    // removePathContainersAtIndexes drops indexes past the end.
    index = std::min(index, pathContainers_.size());
    insertObjectInItemsAtIndex(layer, index);
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), index] {
        if (auto canvas = weak.lock())
            canvas->removePathContainersAtIndexes(ns::IndexSet(index));
    });
    updateIconForPathContainer(layer, 1.0);
}

void PMPathView::updateIconsLater(const GroupList& layers) {
    // Weak pointers, so waiting for the icon update does not keep alive a layer that is dropped in
    // the meantime; those are left out when the block runs.
    std::vector<std::weak_ptr<PMPathGroup>> weakLayers(layers.begin(), layers.end());
    std::weak_ptr<PMPathView> weak = self();
    runLoop().perform(this, QStringLiteral("updateIconForPathContainers:delay:"), ns::Value(), 1.0, [weak, weakLayers] {
        auto canvas = weak.lock();
        if (!canvas)
            return;
        GroupList alive;
        for (const auto& w : weakLayers)
            if (auto layer = w.lock())
                alive.push_back(std::move(layer));
        canvas->updateIconForPathContainers(alive, 0);
    });
}

void PMPathView::removePathContainersAtIndexes(const ns::IndexSet& given) {
    ns::IndexSet indexes;
    // Indexes past the end are dropped first, so the removed layers and the indexes in the inverse
    // stay equal in number and match one to one.
    for (std::size_t i : given.toVector())
        if (i < pathContainers_.size())
            indexes.addIndex(i);
    GroupList removed;
    IndexPaths paths;
    for (std::size_t i : indexes.toVector()) {
        removed.push_back(pathContainers_[i]);
        paths.push_back(ns::IndexPath{i});
    }
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), removed, indexes] {
        if (auto canvas = weak.lock())
            canvas->insertPathContainersAtIndexes(removed, indexes);
    });
    const std::vector<std::size_t> order = indexes.toVector();
    // Back to front, so an erase does not shift the indexes still to come. Taking 1 and 3 out of A
    // B C D E front to back would remove B and then E instead of D.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        pathContainers_.erase(pathContainers_.begin() + std::ptrdiff_t(*it));
    setNeedsDisplay(true);
    // Posted whatever the notification setting: the inverse insertion is silent too.
    postTree(PMPathNotification::ChildrenRemove, ns::Value(indexPathArray(paths)),
             {{QStringLiteral("names"), ns::Value(namesOf(removed))}});
}

// The insertion by index paths would register an inverse of its own; only this one's is kept,
// so that undoing and redoing remove the layers once.
void PMPathView::insertPathContainersAtIndexes(const GroupList& layers, const ns::IndexSet& indexes) {
    if (!canNestLayers(layers, nullptr))
        return;
    IndexPaths paths;
    // The set's indexes become root paths in the order that removePathContainersAtIndexes used for
    // its list of removed layers, so layer i returns to index i of the set.
    for (std::size_t i : indexes.toVector())
        paths.push_back(ns::IndexPath{i});
    undoManager_->disableUndoRegistration();
    insertItemsAtIndexPaths(layers, paths);
    undoManager_->enableUndoRegistration();
    for (const auto& layer : layers)
        setupInitialStateForPathContainer(layer);
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), indexes] {
        if (auto canvas = weak.lock())
            canvas->removePathContainersAtIndexes(indexes);
    });
    updateIconsLater(layers);
    setNeedsDisplay(true);
}

// Appends the layers to the roots as one undo step with one notification. The depth check covers
// the whole list before the first is added, so a refusal adds none of them.
void PMPathView::addPathContainerss(const GroupList& layers) {
    if (!canNestLayers(layers, nullptr))
        return;
    {
        QuietTreeScope quiet(*this, *undoManager_);
        addItems(layers);
    }
    // The paths are known only once the layers are in. The inverse is registered after the scope
    // has closed, since registration is off inside it.
    IndexPaths paths;
    for (const auto& layer : layers)
        if (std::optional<ns::IndexPath> p = layer->indexPath())
            paths.push_back(*p);
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), paths] {
        if (auto canvas = weak.lock())
            canvas->removeItemAtIndexPaths(paths);
    });
    if (pathGroupNotificationEnabled_)
        postTree(PMPathNotification::ChildrenAdd, ns::Value(indexPathArray(paths)));
}

// Empties the canvas and, unlike the other removals here, registers no inverse. The numbered names
// are given up first, while the roots can still be walked.
void PMPathView::removeAllPathContainers() {
    for (const auto& root : pathContainers_)
        removeNumberedNameOfPathContainer(root);
    pathContainers_.clear();
    rootFrameObservations_.clear();
    setNeedsDisplay(true);
    postTree(PMPathNotification::AllItemsRemoved, ns::Value());
}

// ---- Index-path edits ----

void PMPathView::insertItemAtIndexPath(const std::shared_ptr<PMPathGroup>& layer, const ns::IndexPath& path) {
    if (!layer || path.isEmpty())
        return;
    if (path.length() == 1) {
        // The depth limit is not asked for roots here; the commands that insert roots with undo
        // ask it themselves beforehand.
        insertObjectInItemsAtIndex(layer, path.indexAtPosition(0));
        return;
    }
    // If the parent is not found the layer is not inserted at all. Callers that prefer the end of
    // the root list pass the path through clampedInsertionIndexPath first.
    if (std::shared_ptr<PMPathGroup> parent = pathContainerOfIndexPath(path.indexPathByRemovingLastIndex())) {
        if (!canNestLayers({layer}, parent.get()))
            return;
        const std::size_t index = std::min(path.indexAtPosition(path.length() - 1), parent->children().size());
        parent->insertObject(layer, index);
    }
}

// Pairs layers and paths by position and ignores the surplus of the longer list. The checks run
// through all pairs before the first insertion and stop at the first refusal, so the user sees one
// warning, not several.
void PMPathView::insertItemsAtIndexPaths(const GroupList& layers, const IndexPaths& paths) {
    const std::size_t n = std::min(layers.size(), paths.size());
    // All or nothing: one layer that would nest too deep refuses the whole insertion.
    for (std::size_t i = 0; i < n; ++i) {
        if (!layers[i] || paths[i].isEmpty())
            continue;
        std::shared_ptr<PMPathGroup> parent =
            paths[i].length() > 1 ? pathContainerOfIndexPath(paths[i].indexPathByRemovingLastIndex()) : nullptr;
        if (!canNestLayers({layers[i]}, parent.get()))
            return;
    }
    bool post = false;
    {
        QuietTreeScope quiet(*this, *undoManager_);
        post = quiet.wasEnabled();
        // Inserts in the order given, each insertion seeing the ones before it. Ascending paths
        // therefore land exactly on the places they name.
        for (std::size_t i = 0; i < n; ++i)
            insertItemAtIndexPath(layers[i], paths[i]);
    }
    IndexPaths inserted(paths.begin(), paths.begin() + std::ptrdiff_t(n));
    // Outside the scope on purpose: inside it, registration is off and the inverse would be lost.
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), inserted] {
        if (auto canvas = weak.lock())
            canvas->removeItemAtIndexPaths(inserted);
    });
    if (post)
        postTree(PMPathNotification::ChildrenAdd, ns::Value(indexPathArray(inserted)),
                 {{QStringLiteral("pathGroups"), ns::Value(objectsOf(GroupList(layers.begin(), layers.begin() + std::ptrdiff_t(n))))}});
}

// Returns whether a layer was taken out; an empty path, a missing parent or an index past the end
// gives false and registers nothing.
bool PMPathView::removeItemAtIndexPath(const ns::IndexPath& path) {
    if (path.isEmpty())
        return false;
    if (path.length() > 1) {
        std::shared_ptr<PMPathGroup> parent = pathContainerOfIndexPath(path.indexPathByRemovingLastIndex());
        const std::size_t index = path.indexAtPosition(path.length() - 1);
        if (parent && index < parent->children().size()) {
            // Holds the layer while the parent lets go of it, and goes into the inverse as its
            // owner.
            std::shared_ptr<PMPathGroup> child = parent->children()[index];
            undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), child, path] {
                if (auto canvas = weak.lock())
                    canvas->insertItemAtIndexPath(child, path);
            });
            parent->removeChild(child);
            child->setParent(nullptr);
            return true;
        }
        return false;
    }
    if (path.indexAtPosition(0) >= pathContainers_.size())
        return false;
    removeObjectFromItemsAtIndex(path.indexAtPosition(0));
    return true;
}

// Finds all the layers first and then removes them as objects, because each removal shifts the
// paths behind it. Taking 1 and 2 out of A B C D by path, one after the other, would remove B and
// then D; by layer it removes B and C. Paths that lead nowhere are left out.
void PMPathView::removeItemAtIndexPaths(const IndexPaths& given) {
    IndexPaths paths;
    GroupList layers;
    for (const ns::IndexPath& p : given)
        if (auto layer = pathContainerOfIndexPath(p)) {
            paths.push_back(p);
            layers.push_back(std::move(layer));
        }
    const ns::Dictionary info{{QStringLiteral("names"), ns::Value(namesOf(layers))},
                              {QStringLiteral("pathGroups"), ns::Value(objectsOf(layers))}};
    // Posted while the layers are still in the tree, so observers can follow the paths to them.
    // After the removal the same names and layers are posted again.
    if (pathGroupNotificationEnabled_ && !layers.empty())
        postTree(PMPathNotification::ChildrenWillRemove, ns::Value(indexPathArray(paths)), info);
    bool post = false;
    {
        QuietTreeScope quiet(*this, *undoManager_);
        post = quiet.wasEnabled();
        for (const auto& layer : layers) {
            if (layer->parent())
                layer->removeFromParent();
            else
                removeItem(layer);
        }
    }
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), layers, paths] {
        if (auto canvas = weak.lock())
            canvas->insertItemsAtIndexPaths(layers, paths);
    });
    if (post && !layers.empty())
        postTree(PMPathNotification::ChildrenRemove, ns::Value(indexPathArray(paths)), info);
}

// ---- Moves ----

void PMPathView::moveItemToIndexPath(const std::shared_ptr<PMPathGroup>& layer, const ns::IndexPath& given) {
    if (!layer || given.isEmpty())
        return;
    std::optional<ns::IndexPath> from = layer->indexPath();
    if (!from)
        return;
    std::shared_ptr<PMPathGroup> parent;
    if (given.length() > 1) {
        parent = pathContainerOfIndexPath(given.indexPathByRemovingLastIndex());
        if (!parent)
            return;
    }
    // A move within one list leaves the depth as it is, so the limit is asked only when the parent
    // changes.
    if (parent != layer->parent() && !canNestLayers({layer}, parent.get()))
        return;
    std::shared_ptr<PMPathGroup> oldParent = layer->parent();
    const std::size_t oldIndex = from->indexAtPosition(from->length() - 1);

    // A later index counts positions before the layer left its list. Only the list the layer
    // leaves shifts: where the paths first differ at one of its ancestors, nothing moves up.
    std::vector<std::size_t> dest(given.indexes().begin(), given.indexes().end());
    std::size_t p = 0;
    while (p < dest.size() && p < from->length() && dest[p] == from->indexAtPosition(p))
        ++p;
    // With B at 1 in A B C D, a move to 3 becomes 2 and gives A C B D. A move to 2 is left at 2,
    // since 1 + 1 is not below 2, and gives the same row. Moving 0.1 to 2 changes nothing either:
    // the root list does not lose an entry.
    if (p < dest.size() && p + 1 == from->length() && from->indexAtPosition(p) + 1 < dest[p])
        --dest[p];
    const ns::IndexPath adjusted(dest);
    // Only the last index is used from here on. The parent was found before the move and is held
    // as an object, so a shift among its ancestors does not change where the layer goes.
    const std::size_t index = dest.back();

    if (!parent) {
        moveItemOfPathViewToIndex(layer, index);
        if (pathGroupNotificationEnabled_)
            postTree(PMPathNotification::ChildMoved, ns::Value(indexPathArray({*from, adjusted})));
    } else {
        parent->moveObject(layer, index);
        childDidMoveToParent(layer, oldParent);
    }

    // The inverse puts the layer back where it was: in its old list, a position after the
    // one it now holds is given one further, as the rule above takes one off again.
    std::size_t back = oldIndex;
    // A layer moved from 3 to 1 is sent back with 4; the rule above turns that into 3, as 1 + 1 is
    // below 4. Moved from 1 to 2 it goes back with plain 1. In another list than the old one there
    // is nothing to correct.
    if (layer->parent() == oldParent && layer->itemIndexInParent() < oldIndex)
        back = oldIndex + 1;
    // The old parent is kept as an object, because its path may have changed by then. The undo
    // runs through moveItemToIndexPath again, which registers the redo.
    undoManager_->registerUndo(this, [weak = std::weak_ptr<PMPathView>(self()), layer, oldParent, back] {
        if (auto canvas = weak.lock())
            canvas->moveItemToItem(layer, oldParent, back);
    });
}

// A null parent means the root list. A parent that is not in the tree has no path, and the layer
// then stays where it is.
void PMPathView::moveItemToItem(const std::shared_ptr<PMPathGroup>& layer, const std::shared_ptr<PMPathGroup>& parent,
                                std::size_t index) {
    if (parent) {
        std::optional<ns::IndexPath> path = parent->indexPath();
        if (!path)
            return;
        moveItemToIndexPath(layer, path->indexPathByAddingIndex(index));
    } else {
        moveItemToIndexPath(layer, ns::IndexPath{index});
    }
}

void PMPathView::moveItemAtIndexPathToIndexPath(const ns::IndexPath& from, const std::optional<ns::IndexPath>& to) {
    if (!to)
        return;
    if (auto layer = pathContainerOfIndexPath(from))
        moveItemToIndexPath(layer, *to);
}

void PMPathView::moveItems(const GroupList& layers, const ns::IndexPath& destination) {
    if (destination.isEmpty())
        return;
    std::shared_ptr<PMPathGroup> parent;
    // Found once before the first move: the moves can shift the parent's path, but not the object.
    if (destination.length() > 1)
        parent = pathContainerOfIndexPath(destination.indexPathByRemovingLastIndex());
    const std::size_t index = destination.indexAtPosition(destination.length() - 1);
    // Each move registers its own inverse; the grouping makes a single undo take them all back.
    undoManager_->beginUndoGrouping();
    // Last layer first, all to one index, so the order is kept: A and B brought from another list
    // to 0 go in as B, then A, and stand as A B.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        moveItemToItem(*it, parent, index);
    undoManager_->endUndoGrouping();
}

// Moves a layer into the root list, out of a parent or from elsewhere among the roots. It posts
// and registers nothing, which moveItemToIndexPath does after the call.
void PMPathView::moveItemOfPathViewToIndex(const std::shared_ptr<PMPathGroup>& layer, std::size_t index) {
    if (!layer)
        return;
    if (std::shared_ptr<PMPathGroup> parent = layer->parent()) {
        // The flag is restored to what it was, not simply set, so a caller that had turned
        // notifications off keeps them off.
        const bool was = pathGroupNotificationEnabled_;
        pathGroupNotificationEnabled_ = false;
        parent->removeChild(layer);
        pathGroupNotificationEnabled_ = was;
    } else {
        std::erase(pathContainers_, layer);
    }
    layer->setParent(nullptr);
    // The index counts places after the layer has left, so it is clamped only now: moving one of
    // four roots to 4 finds three left and puts it at 3, the end.
    index = std::min(index, pathContainers_.size());
    pathContainers_.insert(pathContainers_.begin() + std::ptrdiff_t(index), layer);
}
