/*
 * Exercises helpers on vectors, variant arrays and dictionaries, plus a list of weak pointers.
 * Small literal inputs go through one call and are compared whole, so order and leftover elements
 * are checked as well. Much of it fixes how missing keys, nulls, wrong element types and
 * out-of-range indexes are told apart, since the helpers answer these differently.
 */
#include "foundation/CollectionHelpers.h"
#include "foundation/WeakPointerArray.h"

#include <gtest/gtest.h>

namespace {

using ns::Array;
using ns::Dictionary;
using ns::Value;

Value record(const char* key, Value value) { return Value(Dictionary{{QString::fromLatin1(key), std::move(value)}}); }

Array strings(std::initializer_list<const char*> list) {
    Array a;
    for (const char* s : list)
        a.push_back(Value(s));
    return a;
}

TEST(CollectionHelpers, StackAndSlicing) {
    std::vector<int> v;
    // An empty vector answers nullopt from both calls and is left unchanged, so callers need no
    // size check first.
    EXPECT_EQ(pop(v), std::nullopt);
    EXPECT_EQ(peek(v), std::nullopt);
    EXPECT_TRUE(v.empty());
    push(v, 1);
    push(v, 2);
    EXPECT_EQ(peek(v), 2);
    EXPECT_EQ(pop(v), 2);
    EXPECT_EQ(v, std::vector<int>{1});

    const std::vector<int> abc{1, 2, 3};
    EXPECT_EQ(objectFromIndex(abc, 1), (std::vector<int>{2, 3}));
    // A start equal to the size is allowed and gives an empty slice. In objectToIndex the end is
    // exclusive, so 2 keeps the elements at 0 and 1.
    EXPECT_EQ(objectFromIndex(abc, 3), std::vector<int>{});
    EXPECT_EQ(objectToIndex(abc, 2), (std::vector<int>{1, 2}));
    // An empty vector answers nullopt, whereas the overload taking a count of 0 answers an empty
    // set.
    EXPECT_EQ(inverseOfIndexes(std::vector<int>{}, ns::IndexSet{0}), std::nullopt);
    EXPECT_EQ(inverseOfIndexes(0, ns::IndexSet{}), ns::IndexSet{});
    EXPECT_EQ(inverseOfIndexes(abc, ns::IndexSet{1}), (ns::IndexSet{0, 2}));
    EXPECT_TRUE(randomObject({}).isNil());
}

TEST(CollectionHelpers, MoveTable) {
    struct Row {
        std::size_t from, to;
        std::vector<char> expected;
    } rows[] = {
        {0, 2, {'b', 'c', 'a'}}, {0, 5, {'b', 'c', 'a'}}, {2, 0, {'c', 'a', 'b'}},
        {1, 1, {'a', 'b', 'c'}}, {7, 0, {'a', 'b', 'c'}},
    };
    for (const Row& r : rows) {
        std::vector<char> v{'a', 'b', 'c'};
        moveObjectFromIndex(v, r.from, r.to);
        EXPECT_EQ(v, r.expected) << r.from << "->" << r.to;
    }
    std::vector<char> v{'a', 'b', 'c'};
    interchangeObjectBetweenIndex(v, 0, 2);
    // With one index out of range the swap is dropped, so the result of the first swap stands.
    interchangeObjectBetweenIndex(v, 0, 9);
    EXPECT_EQ(v, (std::vector<char>{'c', 'b', 'a'}));
}

TEST(CollectionHelpers, DistinctValuesCountRunsBetweenFirstOccurrences) {
    const Array records{record("k", "a"), record("k", "a"), record("k", "b"), record("k", "a")};
    std::vector<std::int32_t> counts;
    // A count is the distance to the next first occurrence, or to the end, not the number of equal
    // records. Firsts lie at 0 and 2 of 4, giving 2 - 0 = 2 and 4 - 2 = 2; counting per value
    // would give 3 and 1.
    const Array kept = filteredArrayWithDistinctObjectsUsingKey(records, QStringLiteral("k"), &counts);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], records[0]);
    EXPECT_EQ(kept[1], records[2]);
    EXPECT_EQ(counts, (std::vector<std::int32_t>{2, 2}));
}

TEST(CollectionHelpers, LookupByKeyKeepsClassesApart) {
    const Array records{record("id", 12), record("id", "12")};
    // Text "12" and number 12 are different values, so the search passes over index 0. The number
    // 12.0 does match the integer 12.
    EXPECT_EQ(indexOfObjectContainKey(records, QStringLiteral("id"), Value("12")), 1);
    EXPECT_EQ(indexOfObjectContainKey(records, QStringLiteral("id"), Value(12.0)), 0);
    EXPECT_EQ(indexOfObjectContainKey({record("id", 12)}, QStringLiteral("id"), Value("12")), ns::NotFound);
}

TEST(CollectionHelpers, GroupsEqualValuesInAscendingOrder) {
    const Array records{record("n", 3), record("n", 1), record("n", "x"), record("n", 3), record("n", 2),
                        record("n", 1), record("n", 0)};
    Array ungrouped;
    const auto groups =
        groupEqualKeypathObjectForKeyPath(records, QStringLiteral("n"), ns::ValueKind::Integer, Value(2), &ungrouped);
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->size(), 3u); // 0, 1 1, 3 3 — the excepted 2 joins none
    EXPECT_EQ((*groups)[0].size(), 1u);
    EXPECT_EQ((*groups)[1].size(), 2u);
    EXPECT_EQ((*groups)[2].size(), 2u);
    EXPECT_EQ(ungrouped, Array{records[2]});
    // A nil excepted value gives an empty list of groups, while empty records give nullopt.
    // Callers can tell the two apart.
    EXPECT_EQ(groupEqualKeypathObjectForKeyPath(records, QStringLiteral("n"), ns::ValueKind::Integer, Value()),
              std::vector<Array>{});
    EXPECT_EQ(groupEqualKeypathObjectForKeyPath({}, QStringLiteral("n"), ns::ValueKind::Integer, Value(1)),
              std::nullopt);
}

TEST(CollectionHelpers, RenamesKeysAndReplacesValues) {
    Array list{Value(Dictionary{{"a", 1}, {"b", 2}}), Value(Dictionary{{"b", 3}})};
    // A dictionary lacking the old key still gains the new one, holding QString(), as the second
    // element shows. Other keys are untouched.
    EXPECT_TRUE(replaceKeys(list, {QStringLiteral("a")}, {QStringLiteral("z")}));
    EXPECT_EQ(list[0].toDictionary(), (Dictionary{{"z", 1}, {"b", 2}}));
    EXPECT_EQ(list[1].toDictionary(), (Dictionary{{"z", QString()}, {"b", 3}}));

    Array notDictionaries{Value("x")};
    // Elements that are not dictionaries make both in-place helpers report false.
    EXPECT_FALSE(replaceKeys(notDictionaries, {QStringLiteral("a")}, {QStringLiteral("z")}));
    EXPECT_FALSE(inKeyReplaceObjects(notDictionaries, QStringLiteral("a"), {}, {}));

    Array values{record("mode", "old"), record("mode", "other"), Value(Dictionary{})};
    // Unlike replaceKeys, this adds nothing where the key is missing: the empty dictionary stays
    // empty.
    EXPECT_TRUE(inKeyReplaceObjects(values, QStringLiteral("mode"), strings({"old"}), strings({"new"})));
    EXPECT_EQ(values[0], record("mode", "new"));
    EXPECT_EQ(values[1], record("mode", "other")); // not among the old objects: left alone
    EXPECT_EQ(values[2], Value(Dictionary{}));

    Dictionary one{{"a", ns::Value::null()}};
    // A stored null is not the same as a missing key: "a" keeps its name because it is present
    // with null, while the absent "b" leads to a new "y".
    replaceKeys(one, {QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("x"), QStringLiteral("y")});
    EXPECT_EQ(one, (Dictionary{{"a", ns::Value::null()}, {"y", QString()}}));
}

TEST(CollectionHelpers, DictionaryEqualityIsByValueAndSymmetric) {
    EXPECT_TRUE(dictionaryEqualToDictionary({}, {}, {}));
    EXPECT_TRUE(dictionaryEqualToDictionary({{"a", "x"}}, {{"a", QStringLiteral("x")}}, {}));
    EXPECT_FALSE(dictionaryEqualToDictionary({{"a", 1}}, {{"a", 2}}, {}));
    // Ignored names match as part of a key, so "Stamp" excludes "timeStamp" and its differing
    // values do not count.
    EXPECT_TRUE(dictionaryEqualToDictionary({{"a", 1}, {"timeStamp", 1}}, {{"a", 1}, {"timeStamp", 2}},
                                            {QStringLiteral("Stamp")}));
    // The extra key is in the second dictionary alone, so walking just the keys of the first would
    // miss it.
    EXPECT_FALSE(dictionaryEqualToDictionary({{"a", 1}}, {{"a", 1}, {"b", 1}}, {}));
}

TEST(CollectionHelpers, MedianTransposeSortAndDeepCopy) {
    const Array numbers{Value(5), Value(1), Value(4), Value(2)};
    EXPECT_EQ(medianForKeyPath(numbers, QString()), Value(4)); // upper middle of 1 2 4 5
    EXPECT_TRUE(medianForKeyPath({}, QString()).isNil());

    const Array rows{Value(Array{1, 2}), Value(Array{3, 4, 9})};
    // The first row sets the number of columns, so the 9 in the longer second row is dropped. When
    // a later row is shorter, the gap is filled with null, and a row that is not an array voids
    // the result.
    EXPECT_EQ(transposeMatrixArray(rows), (Array{Value(Array{1, 3}), Value(Array{2, 4})}));
    EXPECT_EQ(transposeMatrixArray({Value(1)}), std::nullopt);
    EXPECT_EQ(transposeMatrixArray({Value(Array{1, 2}), Value(Array{3})}),
              (Array{Value(Array{1, 3}), Value(Array{2, ns::Value::null()})}));

    Array points{Value(cg::Point{2, 1}), Value(cg::Point{1, 5}), Value(cg::Point{1, 2})};
    // Points are ordered by x, with y breaking ties: (1, 2) comes before (1, 5). This call answers
    // a new array, while sortUsingKey below works in place.
    EXPECT_EQ(sortedWithNSPointKey(points, std::nullopt),
              (Array{Value(cg::Point{1, 2}), Value(cg::Point{1, 5}), Value(cg::Point{2, 1})}));

    Array records{record("n", 2), record("n", 1)};
    sortUsingKey(records, QStringLiteral("n"), true);
    EXPECT_EQ(records[0], record("n", 1));

    const Value nested(Array{Value(Array{1, 2})});
    // The inner array is then taken from the copy and extended, and the original must still hold
    // two elements.
    Value copy = mutableDeepCopy(nested);
    Array inner = copy.toArray()[0].toArray();
    inner.push_back(3);
    copy = Value(Array{Value(inner)});
    EXPECT_EQ(nested.toArray()[0].toArray().size(), 2u);
}

TEST(WeakPointerArray, RemovePassesOverEmptySlots) {
    WeakPointerArray<int> list;
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    {
        // The sole owner dies at the end of this scope, leaving slot 0 empty. The count still
        // includes it.
        auto gone = std::make_shared<int>(0);
        list.addObject(gone);
    }
    list.addObject(a);
    list.addObject(b);
    EXPECT_EQ(list.count(), 3u);
    EXPECT_EQ(list.pointerAtIndex(0), nullptr);

    // Removal compares addresses, and an address that is not listed must not match the empty slot
    // either.
    int stranger = 5;
    EXPECT_FALSE(list.removeObject(&stranger));
    EXPECT_EQ(list.count(), 3u);
    // This object sits behind the empty slot, so a search that stopped at the first null would not
    // find it. Just its own slot goes, shifting nothing before it.
    EXPECT_TRUE(list.removeObject(b.get()));
    EXPECT_EQ(list.count(), 2u);
    EXPECT_EQ(list.pointerAtIndex(0), nullptr); // the empty slot keeps its place
    EXPECT_EQ(list.pointerAtIndex(1), a);
    EXPECT_EQ(list.allObjects(), std::vector<std::shared_ptr<int>>{a});
}

} // namespace
