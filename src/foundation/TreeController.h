#pragma once
// A tree of nodes over content objects, with a selection of index paths: the layer outline
// and binding panel arrange their objects this way. Each node has a represented object, an
// index path, a parent node (the invisible root node for top-level nodes), child nodes and a
// leaf flag read from the content object through the leaf key path.
#include "platform/ns/IndexPath.h"
#include "platform/ns/Value.h"

#include <QString>

#include <memory>
#include <vector>

class TreeNode : public std::enable_shared_from_this<TreeNode> {
public:
    TreeNode(ns::Value representedObject, bool leaf) : object_(std::move(representedObject)), leaf_(leaf) {}

    const ns::Value& representedObject() const { return object_; }
    bool isLeaf() const { return leaf_; }
    // Null only for the root node.
    std::shared_ptr<TreeNode> parentNode() const { return parent_.lock(); }
    const std::vector<std::shared_ptr<TreeNode>>& childNodes() const { return children_; }
    ns::IndexPath indexPath() const;

    // Every node below, depth first, each before its own descendants; leaves are not entered.
    std::vector<std::shared_ptr<TreeNode>> descendants() const;
    std::vector<std::shared_ptr<TreeNode>> groupDescendants() const;
    std::vector<std::shared_ptr<TreeNode>> leafDescendants() const;
    // The parent's child nodes, the receiver included.
    std::vector<std::shared_ptr<TreeNode>> siblings() const;
    bool isDescendantOfNode(const TreeNode& other) const;
    bool isSiblingOfNode(const TreeNode& other) const;
    bool isSiblingOfOrDescendantOfNode(const TreeNode& other) const;
    // The own path with its last index plus one.
    ns::IndexPath adjacentIndexPath() const;
    // The place after the last sibling.
    ns::IndexPath nextSiblingIndexPath() const;
    // After the last child of a group; for a leaf, nextSiblingIndexPath().
    ns::IndexPath nextChildIndexPath() const;

    void appendChild(const std::shared_ptr<TreeNode>& child);

private:
    ns::Value object_;
    bool leaf_ = false;
    std::weak_ptr<TreeNode> parent_;
    std::vector<std::shared_ptr<TreeNode>> children_;
};

class TreeController {
public:
    // Children of a content object are its value for `childrenKeyPath`; it is a leaf when its
    // value for `leafKeyPath` is true (or, without a leaf key path, when it has no children).
    explicit TreeController(QString childrenKeyPath = QStringLiteral("children"), QString leafKeyPath = QString());

    void setContent(ns::Array content);
    const ns::Array& content() const { return content_; }
    const QString& leafKeyPath() const { return leafKeyPath_; }
    std::shared_ptr<TreeNode> arrangedObjects() const { return root_; }

    const std::vector<ns::IndexPath>& selectionIndexPaths() const { return selection_; }
    void setSelectionIndexPaths(std::vector<ns::IndexPath> paths);
    std::vector<std::shared_ptr<TreeNode>> selectedNodes() const;

    std::vector<std::shared_ptr<TreeNode>> rootNodes() const { return root_->childNodes(); }
    std::shared_ptr<TreeNode> nodeAtIndexPath(const ns::IndexPath& path) const;
    void selectNone() { selection_.clear(); }
    // Selects the parent of the first selected node; nothing when it is a top-level node.
    void selectParentFromSelection();
    std::shared_ptr<TreeNode> nextSiblingOfNodeAtIndexPath(const ns::IndexPath& path) const;
    std::shared_ptr<TreeNode> nextSiblingOfNode(const TreeNode& node) const;
    // Each top-level content object, followed (when it is not a leaf) by its value for the key
    // "descendants".
    ns::Array flattenedContent() const;
    std::vector<std::shared_ptr<TreeNode>> flattenedNodes() const;
    // The first node of flattenedNodes() representing the same object; null when none.
    std::shared_ptr<TreeNode> treeNodeForObject(const ns::Value& object) const;
    // Where a new item goes, from the selection.
    ns::IndexPath indexPathForInsertion() const;

private:
    std::shared_ptr<TreeNode> makeNode(const ns::Value& object, int depth) const;
    bool isLeafObject(const ns::Value& object) const;

    QString childrenKeyPath_;
    QString leafKeyPath_;
    ns::Array content_;
    std::shared_ptr<TreeNode> root_;
    std::vector<ns::IndexPath> selection_;
};
