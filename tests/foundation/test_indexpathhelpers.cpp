/*
 * Exercises index path arithmetic, dotted-text conversion, index set utilities and a tree
 * controller. The free functions are called on literal values, and the boundary cases pin down
 * which of them answer with an unchanged path, a not-found index or nullopt. The tree tests share
 * a fixture that builds one three-level tree from item() values, so every path they expect can be
 * read off that tree.
 */
#include "foundation/IndexPathHelpers.h"
#include "foundation/TreeController.h"

#include <gtest/gtest.h>

namespace {

using ns::IndexPath;

TEST(IndexPathHelpers, Arithmetic) {
    const IndexPath p{3, 4, 5};
    EXPECT_EQ(firstIndex(p), 3u);
    EXPECT_EQ(lastIndex(p), 5u);
    EXPECT_EQ(firstIndex(IndexPath()), ns::IndexSet::kNotFound);
    EXPECT_EQ(lastIndex(IndexPath()), ns::IndexSet::kNotFound);
    EXPECT_EQ(indexPathByIncrementingLastIndex(p), (IndexPath{3, 4, 6}));
    EXPECT_EQ(indexPathByDecrementingLastIndex(p), (IndexPath{3, 4, 4}));
    // A last index of 0 stays at 0; it neither wraps round nor shortens the path.
    EXPECT_EQ(indexPathByDecrementingLastIndex(IndexPath{2, 0}), (IndexPath{2, 0}));
    EXPECT_EQ(indexPathByIncrementingLastIndex(IndexPath()), IndexPath());
    EXPECT_EQ(indexPathByReplacingIndexAtPosition(p, 1, 9), (IndexPath{3, 9, 5}));
    // Position 3 is one past the end of a three-index path, so nothing is replaced and nothing is
    // appended.
    EXPECT_EQ(indexPathByReplacingIndexAtPosition(p, 3, 9), p);
    EXPECT_EQ(indexPathFromPosition(p, 1), (IndexPath{4, 5}));
    // A start equal to the length already gives nullopt rather than an empty path, so callers must
    // test the optional.
    EXPECT_EQ(indexPathFromPosition(p, 3), std::nullopt);
    EXPECT_EQ(indexPathFromPosition(p, 4), std::nullopt);
    // The end position is inclusive: 0 keeps one index, and 5 lies past the end and keeps the
    // whole path.
    EXPECT_EQ(indexPathToPosition(p, 0), IndexPath{3});
    EXPECT_EQ(indexPathToPosition(p, 5), p);
    EXPECT_TRUE(containsIndexPathFromFirstPosition(p, IndexPath{3, 4}));
    // An empty path does not count as a prefix here.
    EXPECT_FALSE(containsIndexPathFromFirstPosition(p, IndexPath{}));
    EXPECT_FALSE(containsIndexPathFromFirstPosition(p, IndexPath{3, 4, 5, 6}));
    EXPECT_FALSE(containsIndexPathFromFirstPosition(p, IndexPath{4}));
}

TEST(IndexPathHelpers, CommonPrefixTable) {
    struct Row {
        IndexPath a, b;
        // The last position at which both paths still agree, not a count: {0, 1, 2} and {0, 1, 4}
        // agree at 0 and 1, giving 1. With no common start the result is -1.
        std::int32_t expected;
    } rows[] = {
        {{0, 1, 2}, {0, 1, 4}, 1}, {{0, 1}, {0, 1}, 1}, {{0}, {0, 1}, 0}, {{0, 1, 2}, {0, 1}, 1}, {{5}, {6}, -1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(untilPositionIndexPathEqualTo(r.a, r.b), r.expected) << r.a.description().toStdString();
}

TEST(IndexPathHelpers, DottedText) {
    // A negative component rejects the whole text, while an empty or non-numeric one reads as 0
    // and "3b" keeps its leading 3.
    EXPECT_EQ(indexPathWithString(QStringLiteral("1.-2")), std::nullopt);
    EXPECT_EQ(indexPathWithString(QStringLiteral("1..2")), (IndexPath{1, 0, 2}));
    // Empty text reads as {0}, yet the empty path is written as empty text, so an empty path does
    // not survive a round trip.
    EXPECT_EQ(indexPathWithString(QString()), IndexPath{0});
    EXPECT_EQ(indexPathWithString(QStringLiteral("x.3b")), (IndexPath{0, 3}));
    EXPECT_EQ(stringFromIndexPath(IndexPath{0, 12}), QStringLiteral("0.12"));
    EXPECT_EQ(stringFromIndexPath(IndexPath()), QString());
    EXPECT_EQ(indexPathsByAscendingSort({IndexPath{1}, IndexPath{0, 3}, IndexPath{0}}),
              (std::vector<IndexPath>{IndexPath{0}, IndexPath{0, 3}, IndexPath{1}}));
}

TEST(IndexPathHelpers, IndexSets) {
    const ns::IndexSet s{2, 7, 9};
    EXPECT_EQ(indexAtIndex(s, 1), 7u);
    EXPECT_EQ(indexAtIndex(s, 3), ns::IndexSet::kNotFound);
    EXPECT_EQ(indicesOfObjectsInSet(3), (ns::IndexSet{0, 1, 2}));
    EXPECT_EQ(indicesOfObjectsInSet(0), ns::IndexSet{});
    // Numeric text is converted, but one unusable element, such as a point or a negative number,
    // makes the whole result nullopt.
    EXPECT_EQ(indexSetWithIntegersInArray(ns::Value(ns::Array{1, "4"})), (ns::IndexSet{1, 4}));
    EXPECT_EQ(indexSetWithIntegersInArray(ns::Value(ns::Array{1, cg::Point{}})), std::nullopt);
    EXPECT_EQ(indexSetWithIntegersInArray(ns::Value(ns::Array{-1})), std::nullopt);
    EXPECT_EQ(indexSetWithIntegersInArray(ns::Value(3)), std::nullopt);
    EXPECT_EQ(inverseIndexesRelativeToIndexes(ns::IndexSet{1}, ns::IndexSet{0, 1, 2}), (ns::IndexSet{0, 2}));
    EXPECT_EQ(indexPaths(ns::IndexSet{4, 1}), (std::vector<IndexPath>{IndexPath{1}, IndexPath{4}}));
    ns::IndexSet m{0, 1};
    // Keeps what both sets share: {0, 1} against {1, 2} leaves {1}, and 2 is not added.
    removeInverseIndexes(m, ns::IndexSet{1, 2});
    EXPECT_EQ(m, ns::IndexSet{1});
}

// An empty children array still makes a group, because isLeaf depends on whether an array was
// passed and not on its size.
ns::Value item(const char* name, std::optional<ns::Array> children = std::nullopt) {
    ns::Dictionary d{{"name", name}, {"isLeaf", !children.has_value()}};
    if (children)
        d["children"] = *children;
    return ns::Value(d);
}

class TreeControllerTest : public ::testing::Test {
protected:
    // The two key names must match the keys that item() writes. The resulting paths are a {0}, g
    // {1}, b {1, 0}, h {1, 1}, c {1, 1, 0} and d {2}.
    TreeControllerTest() : tree(QStringLiteral("children"), QStringLiteral("isLeaf")) {
        // a, g(b, h(c)), d
        tree.setContent({item("a"), item("g", ns::Array{item("b"), item("h", ns::Array{item("c")})}), item("d")});
    }
    TreeController tree;
};

TEST_F(TreeControllerTest, WalksTheTree) {
    const auto g = tree.nodeAtIndexPath(IndexPath{1});
    ASSERT_TRUE(g);
    // The node itself is not counted: below g lie b, h and c, of which h is a group.
    EXPECT_EQ(g->descendants().size(), 3u);
    EXPECT_EQ(g->groupDescendants().size(), 1u);
    EXPECT_EQ(g->leafDescendants().size(), 2u);
    EXPECT_EQ(g->nextChildIndexPath(), (IndexPath{1, 2}));
    const auto c = tree.nodeAtIndexPath(IndexPath{1, 1, 0});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->indexPath(), (IndexPath{1, 1, 0}));
    EXPECT_TRUE(c->isDescendantOfNode(*g));
    EXPECT_FALSE(g->isDescendantOfNode(*c));
    // For a leaf this is the slot after it among its siblings, not a path beneath it as for the
    // group g.
    EXPECT_EQ(c->nextChildIndexPath(), (IndexPath{1, 1, 1}));
    EXPECT_EQ(tree.nodeAtIndexPath(IndexPath{1, 5}), nullptr);
    EXPECT_EQ(tree.nextSiblingOfNodeAtIndexPath(IndexPath{0})->representedObject(), item("g", ns::Array{item("b"), item("h", ns::Array{item("c")})}));
    EXPECT_EQ(tree.nextSiblingOfNodeAtIndexPath(IndexPath{2}), nullptr);
    EXPECT_EQ(tree.flattenedNodes().size(), 6u);
    // The argument is a freshly built value, so the node is found by equality and not by identity.
    EXPECT_EQ(tree.treeNodeForObject(item("c"))->indexPath(), (IndexPath{1, 1, 0}));
}

TEST_F(TreeControllerTest, InsertionPoint) {
    // With no selection, or with several paths selected, insertion goes to the end of the root. A
    // selected group takes the new item as its first child, and a selected leaf takes it as its
    // next sibling.
    EXPECT_EQ(tree.indexPathForInsertion(), IndexPath{3});
    tree.setSelectionIndexPaths({IndexPath{1}});
    EXPECT_EQ(tree.indexPathForInsertion(), (IndexPath{1, 0}));
    tree.setSelectionIndexPaths({IndexPath{1, 0}});
    EXPECT_EQ(tree.indexPathForInsertion(), (IndexPath{1, 1}));
    tree.setSelectionIndexPaths({IndexPath{0}, IndexPath{2}});
    EXPECT_EQ(tree.indexPathForInsertion(), IndexPath{3});

    tree.setSelectionIndexPaths({IndexPath{1, 1, 0}});
    tree.selectParentFromSelection();
    EXPECT_EQ(tree.selectionIndexPaths(), (std::vector<IndexPath>{IndexPath{1, 1}}));
    // A top-level node has no parent to select, so the selection ends up empty.
    tree.setSelectionIndexPaths({IndexPath{0}});
    tree.selectParentFromSelection();
    EXPECT_TRUE(tree.selectionIndexPaths().empty());
}

} // namespace
