// PMPathGroup: the layer tree, index paths and the layer-tree notifications.
#include "pathmodel/PMPathGroup.h"

#include "platform/ns/DecodeRepairs.h"
#include "platform/ns/NotificationCenter.h"

#include <algorithm>
#include <unordered_set>

namespace {
// Keeps the layer tree consistent: each edit changes a parent's child list and the child's back
// link together with it, then reports the change through the notification center. Positions are
// given as index paths, worked out on demand by climbing the parent links to the canvas's root
// list, so a layer that can't be located yields no path. Edits refuse to place a layer inside
// itself. Trees from a decoded file go through makeTree, which rebuilds the lists so that each
// layer sits in one place. The depth functions measure a tree against kMaxTreeDepth.
constexpr std::size_t kNotFound = ns::IndexSet::kNotFound;
} // namespace

ns::Value PMPathGroup::senderValue() const {
    std::shared_ptr<PMPathViewInterface> view = pathView();
    return view ? ns::Value(view->uniqueId()) : ns::Value();
}

// Without a reachable canvas the answer is false, so edits to a detached tree post nothing.
bool PMPathGroup::treeNotificationsEnabled() const {
    std::shared_ptr<PMPathViewModelInterface> view = pathViewModel();
    return view && view->pathGroupNotificationEnabled();
}

void PMPathGroup::postTreeNotification(const QString& name, const ns::Value& object, ns::Dictionary userInfo) const {
    if (!treeNotificationsEnabled())
        return;
    // The dictionary is taken by value, so adding the sender leaves the caller's copy alone; a
    // "sender" entry passed in is overwritten.
    userInfo[QStringLiteral("sender")] = senderValue();
    ns::NotificationCenter::defaultCenter().postNotificationName(name, object, userInfo);
}

// Lists all direct children first, then each child's subtree in turn: for children B and D, with C
// inside B, the result is B, D, C. descendants() gives B, C, D for the same tree.
PMPathGroup::GroupList PMPathGroup::recursiveChildren() const {
    GroupList out(children_.begin(), children_.end());
    for (const auto& child : children_) {
        GroupList below = child->recursiveChildren();
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

PMPathGroup::GroupList PMPathGroup::descendants() const {
    GroupList out;
    // Depth-first pre-order without recursion on the tree's depth.
    std::vector<std::pair<const PMPathGroup*, std::size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto& [node, next] = stack.back();
        if (next >= node->children_.size()) {
            stack.pop_back();
            continue;
        }
        // The index is advanced before the push below, because growing the stack may invalidate
        // `node` and `next`. `child` stays valid, as it refers to the node's own list.
        const std::shared_ptr<PMPathGroup>& child = node->children_[next++];
        out.push_back(child);
        stack.emplace_back(child.get(), 0);
    }
    return out;
}

// True when `item` lies somewhere below this group; the group itself doesn't count.
bool PMPathGroup::isDescendantOfItem(const PMPathGroup* item) const {
    for (const auto& d : descendants())
        if (d.get() == item)
            return true;
    return false;
}

// Climbs from this layer to its root. The insert and move methods use it to refuse a child that
// already contains the target, which would close a cycle.
bool PMPathGroup::isSelfOrAncestor(const PMPathGroup* item) const {
    std::unordered_set<const PMPathGroup*> seen;
    for (std::shared_ptr<const PMPathGroup> p = selfGroup(); p; p = p->parent()) {
        if (p.get() == item)
            return true;
        // A layer met twice means the parent links already loop, so the climb ends here instead of
        // running forever.
        if (!seen.insert(p.get()).second)
            break;
    }
    return item == this;
}

// Doesn't detach the child from an earlier parent; addChild and addChildren do that before
// calling.
void PMPathGroup::insertObject(const std::shared_ptr<PMPathGroup>& child, std::size_t index) {
    if (!child || child.get() == this || isSelfOrAncestor(child.get()))
        return;
    child->parent_ = selfGroup();
    std::size_t position = index;
    // An index past the end appends, and the position reported is the real one: index 9 in a list
    // of three gives position 3.
    if (index >= children_.size()) {
        children_.push_back(child);
        position = children_.size() - 1;
    } else {
        children_.insert(children_.begin() + std::ptrdiff_t(index), child);
    }
    std::optional<ns::IndexPath> mine = indexPath();
    postTreeNotification(PMPathNotification::ChildAdd,
                         mine ? ns::Value(mine->indexPathByAddingIndex(position)) : ns::Value(), {});
}

void PMPathGroup::moveObject(const std::shared_ptr<PMPathGroup>& child, std::size_t index) {
    // Moving a layer into itself or into one of its own descendants would make a cycle.
    if (!child || isSelfOrAncestor(child.get()))
        return;
    // The old path has to be read before the child leaves its list, since afterwards its index can
    // no longer be found.
    std::optional<ns::IndexPath> oldPath = child->indexPath();
    std::optional<ns::IndexPath> mine = indexPath();
    std::optional<ns::IndexPath> newPath;
    if (mine)
        newPath = mine->indexPathByAddingIndex(index);
    // A child with a parent is taken out of that parent's list; one without is looked for among
    // the canvas's top-level layers.
    if (std::shared_ptr<PMPathGroup> oldParent = child->parent()) {
        auto& list = oldParent->children_;
        list.erase(std::remove(list.begin(), list.end(), child), list.end());
    } else if (std::shared_ptr<PMPathViewModelInterface> canvas = pathViewModel()) {
        auto& roots = canvas->pathContainers();
        roots.erase(std::remove(roots.begin(), roots.end(), child), roots.end());
    }
    child->parent_ = selfGroup();
    // The index counts positions after the removal above and is clamped to the list's new size.
    // Moving A to index 2 within A, B, C gives B, C, A.
    children_.insert(children_.begin() + std::ptrdiff_t(std::min(index, children_.size())), child);
    ns::Array paths{oldPath ? ns::Value(*oldPath) : ns::Value(), newPath ? ns::Value(*newPath) : ns::Value()};
    postTreeNotification(PMPathNotification::ChildMoved, ns::Value(std::move(paths)), {});
}

void PMPathGroup::removeObjectFromChildrenAtIndex(std::size_t index) {
    if (index >= children_.size())
        return;
    // This copy keeps the child alive past the erase, so that its name can still be read for the
    // notification.
    std::shared_ptr<PMPathGroup> child = children_[index];
    std::optional<ns::IndexPath> mine = indexPath();
    children_.erase(children_.begin() + std::ptrdiff_t(index));
    ns::Dictionary info;
    const QString childName = child->storedName();
    if (!childName.isEmpty())
        info[QStringLiteral("name")] = childName;
    postTreeNotification(PMPathNotification::ChildRemove,
                         mine ? ns::Value(mine->indexPathByAddingIndex(index)) : ns::Value(), std::move(info));
}

void PMPathGroup::removeChild(const std::shared_ptr<PMPathGroup>& child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end())
        removeObjectFromChildrenAtIndex(std::size_t(it - children_.begin()));
}

// Returns false for a layer with no parent and leaves the canvas's root list untouched.
bool PMPathGroup::removeFromParent() {
    std::shared_ptr<PMPathGroup> p = parent();
    if (!p)
        return false;
    p->removeChild(selfGroup());
    // removeChild changes only the parent's list, so the back link is cleared here.
    parent_.reset();
    return true;
}

void PMPathGroup::removeAllChildren() {
    // The count is saved before the list is cleared, because one path per removed child, 0 to n -
    // 1, is built afterwards. If this group has no path, the array stays empty.
    const std::size_t n = children_.size();
    std::optional<ns::IndexPath> mine = indexPath();
    for (const auto& child : children_)
        child->parent_.reset();
    children_.clear();
    ns::Array paths;
    if (mine)
        for (std::size_t i = 0; i < n; ++i)
            paths.emplace_back(mine->indexPathByAddingIndex(i));
    postTreeNotification(PMPathNotification::ChildrenRemove, ns::Value(std::move(paths)),
                         {{QStringLiteral("names"), ns::Value(ns::Array{})}});
}

void PMPathGroup::addChild(const std::shared_ptr<PMPathGroup>& child) {
    if (!child || isSelfOrAncestor(child.get()))
        return;
    // Detaching comes before the size is read below: if the child was already in this group, the
    // list is now one shorter and the child goes to its new end.
    child->removeFromParent();
    child->parent_ = selfGroup();
    insertObject(child, children_.size());
    _setNeedUpdateBezierPath();
}

void PMPathGroup::addChildren(const GroupList& children) {
    // All layers are detached before any is inserted, so reported positions stay right. Re-adding
    // A and B to a group holding just them empties it, then inserts at 0 and 1; one at a time, A
    // would be reported at 1 and end up at 0.
    for (const auto& child : children)
        if (child && !isSelfOrAncestor(child.get()))
            child->removeFromParent();
    for (const auto& child : children)
        insertObject(child, children_.size());
}

// Searches the parent's list, or the canvas's root list for a layer without a parent. Gives
// kNotFound when there is no canvas or the list doesn't hold this layer.
std::size_t PMPathGroup::itemIndexInParent() const {
    if (std::shared_ptr<PMPathGroup> p = parent()) {
        auto it = std::find_if(p->children_.begin(), p->children_.end(),
                               [this](const std::shared_ptr<PMPathGroup>& c) { return c.get() == this; });
        return it == p->children_.end() ? kNotFound : std::size_t(it - p->children_.begin());
    }
    std::shared_ptr<PMPathViewModelInterface> canvas = pathViewModel();
    if (!canvas)
        return kNotFound;
    const auto& roots = canvas->pathContainers();
    auto it = std::find_if(roots.begin(), roots.end(), [this](const std::shared_ptr<PMPathGroup>& c) { return c.get() == this; });
    return it == roots.end() ? kNotFound : std::size_t(it - roots.begin());
}

// A level that does not resolve makes the whole path unresolved: a shorter path would
// address another layer.
std::optional<ns::IndexPath> PMPathGroup::indexPath() const {
    // Indexes are gathered from the layer up to its root and reversed at the end: the second child
    // of the first root layer collects 1, 0 and yields the path 0, 1. Parent links that loop give
    // no path.
    std::vector<std::size_t> reversed;
    std::unordered_set<const PMPathGroup*> seen;
    for (std::shared_ptr<const PMPathGroup> node = selfGroup(); node; node = node->parent()) {
        if (!seen.insert(node.get()).second)
            return std::nullopt;
        const std::size_t i = node->itemIndexInParent();
        if (i == kNotFound)
            return std::nullopt;
        reversed.push_back(i);
    }
    if (reversed.empty())
        return std::nullopt;
    return ns::IndexPath(std::vector<std::size_t>(reversed.rbegin(), reversed.rend()));
}

// Resets the parent links of the child and everything below it from the child lists. It doesn't
// add the child to this group's own list.
void PMPathGroup::_setupParentForChild(const std::shared_ptr<PMPathGroup>& child) {
    if (!child)
        return;
    // Iterative, so that a deep decoded tree cannot exhaust the stack.
    std::vector<std::pair<std::shared_ptr<PMPathGroup>, std::shared_ptr<PMPathGroup>>> work{{selfGroup(), child}};
    while (!work.empty()) {
        auto [p, c] = work.back();
        work.pop_back();
        c->parent_ = p;
        for (const auto& g : c->children_)
            work.emplace_back(c, g);
    }
}

// Call this before the layer is detached; afterwards the parent and index are no longer there to
// record. For a top-level layer the parent is empty and the index is its place in the root list.
void PMPathGroup::savePreviousParentItemAtOutline() {
    lastParent_ = parent_;
    lastIndexInParent_ = itemIndexInParent();
}

// `index` may be null. The result is null for a former top-level layer, or if the remembered
// parent no longer exists.
std::shared_ptr<PMPathGroup> PMPathGroup::previousParentItemAtOutlineIndex(std::size_t* index) const {
    if (index)
        *index = lastIndexInParent_;
    return lastParent_.lock();
}

// ---- The tree as a tree ----

QString PMPathGroup::repeatedLayerRepair() {
    return QStringLiteral("A layer listed in more than one place was kept in its first place only.");
}

QString PMPathGroup::layerCycleRepair() {
    return QStringLiteral("A layer listed inside itself was kept once, in its outer place.");
}

// Roots count as level 1, so an empty list gives 0 and a single childless layer gives 1.
int PMPathGroup::treeDepth(const GroupList& roots) {
    int deepest = 0;
    std::vector<std::pair<const PMPathGroup*, int>> work;
    work.reserve(roots.size());
    for (const auto& root : roots)
        if (root)
            work.emplace_back(root.get(), 1);
    // A tree that holds a cycle stops at the deepest level anything can be asked to keep.
    while (!work.empty()) {
        auto [node, depth] = work.back();
        work.pop_back();
        deepest = std::max(deepest, depth);
        // The depth is recorded before this stop, so a cyclic or too deep tree reports
        // kMaxTreeDepth + 1, which canNestWithinDepthLimit then refuses.
        if (depth > kMaxTreeDepth)
            continue;
        for (const auto& child : node->children_)
            work.emplace_back(child.get(), depth + 1);
    }
    return deepest;
}

int PMPathGroup::subtreeDepth() const { return treeDepth({std::const_pointer_cast<PMPathGroup>(selfGroup())}); }

int PMPathGroup::depthInTree() const {
    int depth = 1;
    std::unordered_set<const PMPathGroup*> seen{this};
    for (std::shared_ptr<PMPathGroup> p = parent(); p && seen.insert(p.get()).second; p = p->parent())
        ++depth;
    return depth;
}

// A null parent stands for the root list and adds no levels. With a parent at depth 3, one level
// between and layers two deep, the total checked is 6.
bool PMPathGroup::canNestWithinDepthLimit(const PMPathGroup* parent, const GroupList& layers, int levelsBetween) {
    const int above = parent ? parent->depthInTree() : 0;
    return above + levelsBetween + treeDepth(layers) <= kMaxTreeDepth;
}

// Rebuilds `roots` and the child lists below in place, setting parent links on the way. Null
// entries are dropped, and no notifications are posted.
PMPathGroup::TreeRepairs PMPathGroup::makeTree(GroupList& roots) {
    TreeRepairs repairs;
    std::uint64_t cycles = 0;
    // A layer is placed where the walk first meets it, in reading order (depth first, each
    // list in order). `onPath` holds the layers from the root to the one being walked, so
    // that meeting one of them again is told apart as a cycle (for the note).
    std::unordered_set<const PMPathGroup*> placed, onPath;
    struct Frame {
        PMPathGroup* node; // null: the root list
        GroupList listed;  // the list as found, taken out of the node
        GroupList kept;
        std::size_t next = 0;
        int depth = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({nullptr, std::move(roots), {}, 0, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        // The root list's frame has depth 0, so this matches treeDepth's count. The depth is only
        // reported; nothing is cut off here.
        repairs.depth = std::max(repairs.depth, top.depth);
        if (top.next >= top.listed.size()) {
            GroupList kept = std::move(top.kept);
            PMPathGroup* node = top.node;
            stack.pop_back();
            if (!node) {
                roots = std::move(kept);
                continue;
            }
            node->children_ = std::move(kept);
            // A group's outline, taken while the file was read, may have joined children
            // placed elsewhere now: it is joined again from the tree when next asked for.
            if (node->shapeType_ == PMShapeTypeGroup)
                node->_setNeedUpdateBezierPath();
            // Once its subtree is finished, a layer met again elsewhere is a repeat and no longer
            // a cycle.
            onPath.erase(node);
            continue;
        }
        std::shared_ptr<PMPathGroup> layer = std::move(top.listed[top.next++]);
        if (!layer)
            continue;
        // With roots A and B, and B also listed inside A, B stays under A and the root entry
        // counts as a repeat. If B lists A again, that entry counts as a cycle.
        if (!placed.insert(layer.get()).second) {
            ++(onPath.count(layer.get()) ? cycles : repairs.repeats);
            continue;
        }
        if (top.node)
            layer->parent_ = top.node->selfGroup();
        else
            layer->parent_.reset();
        // This reference keeps the layer alive while the frames and sets refer to it by raw
        // pointer.
        top.kept.push_back(layer);
        // Read before the push below, which may move the frames and leave `top` dangling.
        const int depth = top.depth + 1;
        onPath.insert(layer.get());
        GroupList children = std::move(layer->children_);
        layer->children_.clear();
        stack.push_back({layer.get(), std::move(children), {}, 0, depth});
    }
    ns::DecodeRepairs::note(layerCycleRepair(), cycles);
    ns::DecodeRepairs::note(repeatedLayerRepair(), repairs.repeats);
    // Added only after both notes are made, so each note gets its own count while the caller gets
    // the sum.
    repairs.repeats += cycles;
    return repairs;
}
