/*
 * Checks the order, growth and hashing of index paths, the range keeping of index sets, and how
 * both travel inside a Value. The sets are checked mainly through description(), which shows how
 * indexes were merged into ranges, and toVector(), which shows the single indexes. Within a test
 * the steps build on each other: a set is changed in place and each expectation depends on the
 * changes before it.
 */
#include "platform/ns/IndexPath.h"
#include "platform/ns/IndexSet.h"
#include "platform/ns/Value.h"
#include "platform/ns/ValueTraits.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using ns::ComparisonResult;
using ns::IndexPath;
using ns::IndexSet;

TEST(IndexPathTest, ComparesInTreeOrder) {
    struct Case {
        IndexPath a, b;
        ComparisonResult expected;
    };
    const Case cases[] = {
        {{0, 1}, {0, 1}, ComparisonResult::Same},
        {{0, 1}, {0, 2}, ComparisonResult::Ascending},
        {{1}, {0, 5}, ComparisonResult::Descending},
        {{0}, {0, 0}, ComparisonResult::Ascending}, // a parent sorts before its children
        {{}, {0}, ComparisonResult::Ascending},
        {{2, 0, 1}, {2, 0}, ComparisonResult::Descending},
        // Deeper than a path holds in place.
        {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 6}, ComparisonResult::Ascending},
        {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3}, ComparisonResult::Descending},
        {{7, 1, 2, 3, 4, 5, 6}, {7, 1, 2, 3, 4, 5, 6}, ComparisonResult::Same},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.compare(c.b), c.expected) << c.a.description().toStdString() << " vs "
                                                << c.b.description().toStdString();

    std::vector<IndexPath> paths{{1, 0}, {0}, {0, 3}, {1}, {0, 2, 1}};
    // Sorting uses the same tree order: {0, 2, 1} comes before {0, 3} because 2 < 3 decides at the
    // second position, before length matters.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<IndexPath>{{0}, {0, 2, 1}, {0, 3}, {1}, {1, 0}}));
}

TEST(IndexPathTest, AppendsAndRemovesLastIndex) {
    const IndexPath p = IndexPath(3).indexPathByAddingIndex(1).indexPathByAddingIndex(4);
    EXPECT_EQ(p, (IndexPath{3, 1, 4}));
    EXPECT_EQ(p.length(), 3u);
    EXPECT_EQ(p.indexAtPosition(0), 3u);
    // A position past the end answers NotFound and is no error; this path has positions 0 to 2.
    EXPECT_EQ(p.indexAtPosition(9), std::size_t(ns::NotFound));
    EXPECT_EQ(p.indexPathByRemovingLastIndex(), (IndexPath{3, 1}));
    EXPECT_TRUE(IndexPath().indexPathByRemovingLastIndex().isEmpty());
    EXPECT_EQ(p.description(), "{3, 1, 4}");

    // Grown past what a path holds in place and back: copies stay apart, equal paths hash alike.
    IndexPath deep = p;
    // Five more indexes take the length from 3 to 8. Each call returns a new path, so deep is
    // reassigned at every step.
    for (std::size_t i = 0; i < 5; ++i)
        deep = deep.indexPathByAddingIndex(10 + i);
    const IndexPath copy = deep;
    EXPECT_EQ(copy, (IndexPath{3, 1, 4, 10, 11, 12, 13, 14}));
    EXPECT_EQ(copy.hash(), (IndexPath{3, 1, 4, 10, 11, 12, 13, 14}).hash());
    for (int i = 0; i < 5; ++i)
        deep = deep.indexPathByRemovingLastIndex();
    EXPECT_EQ(deep, p);
    EXPECT_EQ(deep.hash(), p.hash());
    EXPECT_EQ(copy.length(), 8u);
    EXPECT_EQ(copy.indexes().back(), 14u);
}

TEST(IndexSetTest, KeepsSortedDisjointRanges) {
    IndexSet s{5, 1, 2, 3, 9};
    EXPECT_EQ(s.count(), 5u);
    EXPECT_EQ(s.description(), "(1-3, 5, 9)");
    EXPECT_EQ(s.firstIndex(), 1u);
    EXPECT_EQ(s.lastIndex(), 9u);
    EXPECT_EQ(s.indexGreaterThanIndex(3), 5u);
    EXPECT_EQ(s.indexGreaterThanIndex(1), 2u);
    EXPECT_EQ(s.indexLessThanIndex(5), 3u);
    EXPECT_EQ(s.indexLessThanIndex(1), IndexSet::kNotFound);
    EXPECT_EQ(s.indexGreaterThanIndex(9), IndexSet::kNotFound);
    s.addIndex(4);
    EXPECT_EQ(s.description(), "(1-5, 9)");
    // The range is a location and a length: {2, 2} takes out 2 and 3, which splits 1-5 into 1 and
    // 4-5.
    s.removeIndexesInRange({2, 2});
    EXPECT_EQ(s.toVector(), (std::vector<std::size_t>{1, 4, 5, 9}));
    EXPECT_TRUE(s.containsIndex(4));
    EXPECT_FALSE(s.containsIndex(3));
    EXPECT_TRUE(s.containsIndexes(IndexSet{4, 5}));
    EXPECT_FALSE(s.containsIndexes(IndexSet{4, 6}));
    EXPECT_EQ(IndexSet().firstIndex(), IndexSet::kNotFound);

    std::vector<std::size_t> seen;
    s.enumerateIndexes([&](std::size_t i, bool& stop) {
        seen.push_back(i);
        // Setting stop ends the walk after the current index, so 4 is still seen but 5 and 9 are
        // not.
        stop = i == 4;
    });
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 4}));
}

TEST(IndexSetTest, ShiftsLikeInsertionAndDeletion) {
    IndexSet s{0, 2, 3, 6};
    s.shiftIndexesStartingAtIndex(3, 2); // two elements inserted at 3
    EXPECT_EQ(s.toVector(), (std::vector<std::size_t>{0, 2, 5, 8}));
    // A negative shift first loses the indexes it moves over: 2 lies in the deleted stretch 2 to 4
    // and goes, then 5 becomes 2 and 8 becomes 5.
    s.shiftIndexesStartingAtIndex(5, -3); // elements 2, 3, 4 deleted
    EXPECT_EQ(s.toVector(), (std::vector<std::size_t>{0, 2, 5}));
    // Only index 0 lies before 1, so the shift is cut to one place: 0 is lost, 2 becomes 1 and 5
    // becomes 4.
    s.shiftIndexesStartingAtIndex(1, -5); // more than there is before 1
    EXPECT_EQ(s.toVector(), (std::vector<std::size_t>{1, 4}));
}

TEST(IndexValuesTest, BoxAsValueKinds) {
    const ns::Value p(IndexPath{0, 1});
    EXPECT_EQ(p.kind(), ns::ValueKind::IndexPath);
    EXPECT_EQ(p.toIndexPath(), (IndexPath{0, 1}));
    EXPECT_TRUE(p.isEqual(ns::Value(IndexPath{0, 1})));
    EXPECT_EQ(p.hash(), ns::Value(IndexPath{0, 1}).hash());
    EXPECT_FALSE(p.isEqual(ns::Value(IndexPath{0, 2})));

    const ns::Value s = ns::ValueTraits<IndexSet>::box(IndexSet{1, 2});
    EXPECT_EQ(s.kind(), ns::ValueKind::IndexSet);
    EXPECT_EQ(ns::ValueTraits<IndexSet>::unbox(s), (IndexSet{1, 2}));
    // Unboxing a value of another kind gives an empty set.
    EXPECT_TRUE(ns::Value(42).toIndexSet().isEmpty());
    EXPECT_EQ(s.description(), "(1-2)");
}

} // namespace
