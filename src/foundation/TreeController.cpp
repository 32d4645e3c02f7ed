/*
 * Builds a tree of nodes over key-value coded content and answers questions about position,
 * selection and insertion in it. setContent makes a node for each object under a hidden root,
 * which stands for no object and never appears in a result of the controller. The selection is
 * held as index paths, not nodes, so it is resolved against the current tree whenever nodes are
 * needed. Setting new content discards the old nodes, so a node kept from before no longer belongs
 * to the controller's tree.
 */
#include "foundation/TreeController.h"

#include "foundation/IndexPathHelpers.h"
#include "platform/ns/KeyValueCoding.h"

#include <algorithm>

namespace {

// A content graph deeper than this is treated as a cycle and cut there.
constexpr int kMaxDepth = 256;

// Two objects match by identity only; any other pair is compared by value, so equal strings count
// as the same.
bool sameObject(const ns::Value& a, const ns::Value& b) {
    if (a.kind() == ns::ValueKind::Object && b.kind() == ns::ValueKind::Object)
        return a.toObject() == b.toObject();
    return a.isEqual(b);
}

} // namespace

// Climbs to the root, noting the position among the siblings at each level, then reverses the list
// because the deepest index was found first. A node without a parent gets the empty path.
ns::IndexPath TreeNode::indexPath() const {
    std::vector<std::size_t> reversed;
    const TreeNode* node = this;
    for (auto parent = node->parentNode(); parent; node = parent.get(), parent = parent->parentNode()) {
        const auto& siblings = parent->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == node; });
        reversed.push_back(std::size_t(it - siblings.begin()));
    }
    return ns::IndexPath(std::vector<std::size_t>(reversed.rbegin(), reversed.rend()));
}

// Depth first, each child directly before its own descendants; the node itself is left out.
std::vector<std::shared_ptr<TreeNode>> TreeNode::descendants() const {
    std::vector<std::shared_ptr<TreeNode>> result;
    if (leaf_)
        return result;
    for (const auto& child : children_) {
        result.push_back(child);
        const auto below = child->descendants();
        result.insert(result.end(), below.begin(), below.end());
    }
    return result;
}

std::vector<std::shared_ptr<TreeNode>> TreeNode::groupDescendants() const {
    auto all = descendants();
    all.erase(std::remove_if(all.begin(), all.end(), [](const auto& n) { return n->isLeaf(); }), all.end());
    return all;
}

std::vector<std::shared_ptr<TreeNode>> TreeNode::leafDescendants() const {
    auto all = descendants();
    all.erase(std::remove_if(all.begin(), all.end(), [](const auto& n) { return !n->isLeaf(); }), all.end());
    return all;
}

// The node itself is part of the answer; without a parent it is the only element.
std::vector<std::shared_ptr<TreeNode>> TreeNode::siblings() const {
    if (auto parent = parentNode())
        return parent->childNodes();
    return {std::const_pointer_cast<TreeNode>(shared_from_this())};
}

bool TreeNode::isDescendantOfNode(const TreeNode& other) const {
    for (auto p = parentNode(); p; p = p->parentNode()) {
        // A leaf is never taken as an ancestor. The walk starts at the parent, so a node does not
        // descend from itself.
        if (p.get() == &other)
            return !other.isLeaf();
    }
    return false;
}

// Compares parents only, so a node counts as its own sibling, and so do two nodes that both lack a
// parent.
bool TreeNode::isSiblingOfNode(const TreeNode& other) const { return parentNode() == other.parentNode(); }

bool TreeNode::isSiblingOfOrDescendantOfNode(const TreeNode& other) const {
    return isSiblingOfNode(other) || isDescendantOfNode(other);
}

ns::IndexPath TreeNode::adjacentIndexPath() const { return indexPathByIncrementingLastIndex(indexPath()); }

// The place after the last sibling, not after this node: under a parent at {2} with three children
// it is {2, 3}.
ns::IndexPath TreeNode::nextSiblingIndexPath() const {
    auto parent = parentNode();
    if (!parent)
        return indexPath();
    return parent->indexPath().indexPathByAddingIndex(parent->childNodes().size());
}

ns::IndexPath TreeNode::nextChildIndexPath() const {
    if (leaf_)
        return nextSiblingIndexPath();
    return indexPath().indexPathByAddingIndex(children_.size());
}

void TreeNode::appendChild(const std::shared_ptr<TreeNode>& child) {
    // The link upwards is weak because the parent already owns the child; a strong one would form
    // a cycle that is never freed.
    child->parent_ = weak_from_this();
    children_.push_back(child);
}

TreeController::TreeController(QString childrenKeyPath, QString leafKeyPath)
    : childrenKeyPath_(std::move(childrenKeyPath)), leafKeyPath_(std::move(leafKeyPath)),
      root_(std::make_shared<TreeNode>(ns::Value(), false)) {}

// Without a leaf key path, an object with no children is a leaf, so an empty group becomes one.
// With the key path, its answer alone decides.
bool TreeController::isLeafObject(const ns::Value& object) const {
    if (!leafKeyPath_.isEmpty())
        return ns::valueForKeyPath(object, leafKeyPath_).toBool();
    return ns::valueForKeyPath(object, childrenKeyPath_).toArray().empty();
}

std::shared_ptr<TreeNode> TreeController::makeNode(const ns::Value& object, int depth) const {
    const bool leaf = isLeafObject(object);
    auto node = std::make_shared<TreeNode>(object, leaf);
    // Top-level objects have depth 0, so a group at depth 256 still gets a node but no children.
    if (!leaf && depth < kMaxDepth) {
        for (const ns::Value& child : ns::valueForKeyPath(object, childrenKeyPath_).toArray())
            node->appendChild(makeNode(child, depth + 1));
    }
    return node;
}

void TreeController::setContent(ns::Array content) {
    content_ = std::move(content);
    // The new tree must stand before the selection is filtered, as the paths are looked up in it.
    // A path that survives may now name a different object.
    root_ = std::make_shared<TreeNode>(ns::Value(), false);
    for (const ns::Value& object : content_)
        root_->appendChild(makeNode(object, 0));
    // Keep only the selected paths that still name a node.
    std::erase_if(selection_, [this](const ns::IndexPath& p) { return !nodeAtIndexPath(p); });
}

void TreeController::setSelectionIndexPaths(std::vector<ns::IndexPath> paths) {
    std::erase_if(paths, [this](const ns::IndexPath& p) { return !nodeAtIndexPath(p); });
    selection_ = std::move(paths);
}

std::vector<std::shared_ptr<TreeNode>> TreeController::selectedNodes() const {
    std::vector<std::shared_ptr<TreeNode>> nodes;
    for (const ns::IndexPath& p : selection_) {
        if (auto n = nodeAtIndexPath(p))
            nodes.push_back(std::move(n));
    }
    return nodes;
}

// The empty path gives null rather than the hidden root, which therefore can't be selected. An
// index past the end at any level also gives null.
std::shared_ptr<TreeNode> TreeController::nodeAtIndexPath(const ns::IndexPath& path) const {
    if (path.isEmpty())
        return nullptr;
    std::shared_ptr<TreeNode> node = root_;
    for (std::size_t i : path.indexes()) {
        if (i >= node->childNodes().size())
            return nullptr;
        node = node->childNodes()[i];
    }
    return node;
}

void TreeController::selectParentFromSelection() {
    const auto nodes = selectedNodes();
    if (nodes.empty())
        return;
    // Only the first selected node counts. For a top-level node the parent is the hidden root, so
    // the selection becomes empty.
    auto parent = nodes.front()->parentNode();
    if (!parent || parent == root_)
        selection_.clear();
    else
        selection_ = {parent->indexPath()};
}

std::shared_ptr<TreeNode> TreeController::nextSiblingOfNodeAtIndexPath(const ns::IndexPath& path) const {
    if (path.isEmpty())
        return nullptr;
    return nodeAtIndexPath(indexPathByIncrementingLastIndex(path));
}

std::shared_ptr<TreeNode> TreeController::nextSiblingOfNode(const TreeNode& node) const {
    return nextSiblingOfNodeAtIndexPath(node.indexPath());
}

ns::Array TreeController::flattenedContent() const {
    ns::Array result;
    for (const ns::Value& object : content_) {
        result.push_back(object);
        if (!isLeafObject(object)) {
            // Asks the content object itself for its descendants instead of following the children
            // key path, so non-leaf objects have to answer this key.
            const ns::Array below = ns::valueForKeyPath(object, QStringLiteral("descendants")).toArray();
            result.insert(result.end(), below.begin(), below.end());
        }
    }
    return result;
}

std::vector<std::shared_ptr<TreeNode>> TreeController::flattenedNodes() const {
    std::vector<std::shared_ptr<TreeNode>> result;
    for (const auto& node : root_->childNodes()) {
        result.push_back(node);
        const auto below = node->descendants();
        result.insert(result.end(), below.begin(), below.end());
    }
    return result;
}

// Flattens the whole tree on each call and returns the first match in depth-first order, which
// matters when equal values occur more than once.
std::shared_ptr<TreeNode> TreeController::treeNodeForObject(const ns::Value& object) const {
    for (const auto& node : flattenedNodes()) {
        if (sameObject(node->representedObject(), object))
            return node;
    }
    return nullptr;
}

// With nothing selected the place is after the last top-level node; with several, just after the
// last one in selection order. A single group takes the new item as its first child, so {1} gives
// {1, 0}, and a single leaf at {1, 2} gives {1, 3}.
ns::IndexPath TreeController::indexPathForInsertion() const {
    const auto nodes = selectedNodes();
    const ns::IndexPath afterRoots(root_->childNodes().size());
    if (nodes.empty())
        return afterRoots;
    if (nodes.size() > 1)
        return nodes.back()->adjacentIndexPath();
    const auto& node = nodes.front();
    if (!node->isLeaf())
        return node->indexPath().indexPathByAddingIndex(0);
    return node->parentNode() ? node->adjacentIndexPath() : afterRoots;
}
