/*
 * Searches, sorts, groups and rewrites boxed arrays and dictionaries, reading records through key
 * paths. Equality goes through sameValue in the lookups, the grouping and the distinct filter,
 * while compareValues supplies the order for the median and for sortUsingKey. Functions that take
 * a collection by non-const reference edit it in place; the others build a new result. The list
 * forms of replaceKeys and inKeyReplaceObjects test the first element, then work on a copy of each
 * dictionary and store it back into its slot.
 */
#include "foundation/CollectionHelpers.h"

#include "platform/ns/KeyValueCoding.h"
#include "platform/ns/Object.h"

#include <QRandomGenerator>

#include <spdlog/spdlog.h>

#include <algorithm>

namespace {


ns::Dictionary dictionaryOf(const ns::Value& v) { return v.toDictionary(); }

// Vouches for the first element alone, so callers that loop over the list still have to check the
// kind of each later element.
bool firstIsDictionary(const ns::Array& array) {
    if (!array.empty() && array.front().kind() == ns::ValueKind::Dictionary)
        return true;
    spdlog::warn("Sub not dictionary class!");
    return false;
}

// String equality for strings, value equality otherwise.
bool sameValue(const ns::Value& a, const ns::Value& b) { return a.isEqual(b); }

// Linear search in which the first of several equal objects wins; inKeyReplaceObjects relies on
// this position to pick the replacement.
std::int64_t indexOfEqual(const ns::Array& objects, const ns::Value& value) {
    for (std::size_t j = 0; j < objects.size(); ++j) {
        if (sameValue(objects[j], value))
            return std::int64_t(j);
    }
    return ns::NotFound;
}

} // namespace

ns::Value randomObject(const ns::Array& array) {
    // This also keeps the modulo below from dividing by zero.
    if (array.empty())
        return {};
    return array[QRandomGenerator::global()->generate() % array.size()];
}

ns::IndexSet inverseOfIndexes(std::size_t count, const ns::IndexSet& indexes) {
    // Starts from the full range and takes the given positions out: count 5 with indexes {1, 3}
    // leaves {0, 2, 4}.
    ns::IndexSet inverse = ns::IndexSet::inRange({0, count});
    inverse.removeIndexes(indexes);
    return inverse;
}

std::optional<ns::Array> transposeMatrixArray(const ns::Array& rows) {
    if (rows.empty() || rows.front().kind() != ns::ValueKind::Array)
        return std::nullopt;
    // The first row fixes the width, so [[1, 2, 3], [4]] becomes [[1, 4], [2, null], [3, null]],
    // and extra items in a longer later row are dropped.
    const std::size_t columns = rows.front().toArray().size();
    ns::Array result;
    for (std::size_t j = 0; j < columns; ++j) {
        ns::Array column;
        for (const ns::Value& row : rows) {
            const ns::Array& r = row.toArray();
            column.push_back(j < r.size() ? r[j] : ns::Value::null());
        }
        result.push_back(ns::Value(std::move(column)));
    }
    return result;
}

int compareValues(const ns::Value& a, const ns::Value& b) {
    auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (a.isNumber() && b.isNumber())
        return order(a.toDouble(), b.toDouble());
    if (a.kind() == ns::ValueKind::String && b.kind() == ns::ValueKind::String)
        return a.toString().compare(b.toString()) < 0 ? -1 : (a.toString() == b.toString() ? 0 : 1);
    if (a.kind() == ns::ValueKind::Date && b.kind() == ns::ValueKind::Date)
        return order(a.toDate().secondsSinceReferenceDate, b.toDate().secondsSinceReferenceDate);
    // Values of different kinds, and pairs of one kind not handled above, compare by kind number
    // alone. Two values of the same unhandled kind therefore tie, and a stable sort leaves them in
    // their incoming order.
    return order(int(a.kind()), int(b.kind()));
}

ns::Value medianForKeyPath(const ns::Array& array, const QString& keyPath) {
    if (array.empty())
        return {};
    ns::Array values;
    values.reserve(array.size());
    for (const ns::Value& e : array)
        values.push_back(ns::valueForKeyPath(e, keyPath));
    std::stable_sort(values.begin(), values.end(),
                     [](const ns::Value& x, const ns::Value& y) { return compareValues(x, y) < 0; });
    // With four values the index is 2, so sorted 1, 3, 5, 9 gives 5; no average of the middle pair
    // is taken.
    return values[values.size() / 2];
}

// Recurses through the array and dictionary overloads, so containers nested at any depth are
// rebuilt. Sets and ordered sets pass through their array form and are wrapped again to keep their
// kind.
ns::Value deepCopy(const ns::Value& value) {
    switch (value.kind()) {
    case ns::ValueKind::Array: return ns::Value(deepCopy(value.toArray()));
    case ns::ValueKind::OrderedSet: return ns::Value::orderedSet(deepCopy(value.toArray()));
    case ns::ValueKind::Set: return ns::Value::set(deepCopy(value.toArray()));
    case ns::ValueKind::Dictionary: return ns::Value(deepCopy(value.toDictionary()));
    case ns::ValueKind::Object:
        if (auto copy = value.toObject()->copy())
            return ns::Value(copy);
        // An object whose copy() yields nothing is returned as it is, so the result then holds the
        // same object as the source.
        return value;
    default: return value;
    }
}

ns::Array deepCopy(const ns::Array& array) {
    ns::Array result;
    result.reserve(array.size());
    for (const ns::Value& e : array)
        result.push_back(deepCopy(e));
    return result;
}

ns::Dictionary deepCopy(const ns::Dictionary& dictionary) {
    ns::Dictionary result;
    for (const auto& [key, value] : dictionary)
        result.emplace(key, deepCopy(value));
    return result;
}

void sortUsingKey(ns::Array& array, const QString& key, bool ascending) {
    std::stable_sort(array.begin(), array.end(), [&](const ns::Value& x, const ns::Value& y) {
        const int c = compareValues(ns::valueForKeyPath(x, key), ns::valueForKeyPath(y, key));
        // Descending order flips the test instead of reversing a sorted list, so elements with
        // equal keys keep their original order in both directions.
        return ascending ? c < 0 : c > 0;
    });
}

bool isValueOfKind(const ns::Value& value, ns::ValueKind kind) {
    auto numeric = [](ns::ValueKind k) {
        return k == ns::ValueKind::Bool || k == ns::ValueKind::Integer || k == ns::ValueKind::Float ||
               k == ns::ValueKind::Double;
    };
    // Asking for any numeric kind accepts every number, so an Integer value passes when Double is
    // requested.
    if (numeric(kind))
        return value.isNumber();
    return !value.isNil() && value.kind() == kind;
}

std::int64_t indexOfObjectContainKey(const ns::Array& array, const QString& key, const ns::Value& value) {
    for (std::size_t i = 0; i < array.size(); ++i) {
        const ns::Value& e = array[i];
        if (e.kind() == ns::ValueKind::Dictionary) {
            const ns::Dictionary& d = e.toDictionary();
            auto it = d.find(key);
            // The kind test comes before equality, so a dictionary entry of another class is
            // passed over. A dictionary without the key is no match, and the key is looked up
            // literally here, whereas other elements are read with valueForKeyPath.
            if (it != d.end() && isValueOfKind(it->second, value.kind()) && sameValue(it->second, value))
                return std::int64_t(i);
        } else if (sameValue(ns::valueForKeyPath(e, key), value)) {
            return std::int64_t(i);
        }
    }
    return ns::NotFound;
}

std::int64_t indexOfObjectContainKeyInOrderedSet(const ns::Array& elements, const QString& key,
                                                 const ns::Value& value) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (sameValue(ns::valueForKeyPath(elements[i], key), value))
            return std::int64_t(i);
    }
    return ns::NotFound;
}

std::optional<std::vector<ns::Array>> groupEqualKeypathObjectForKeyPath(const ns::Array& array, const QString& keyPath,
                                                                        ns::ValueKind kind, const ns::Value& except,
                                                                        ns::Array* ungrouped) {
    if (array.empty())
        return std::nullopt;
    ns::Array matching;
    ns::Array others;
    for (const ns::Value& e : array)
        (isValueOfKind(ns::valueForKeyPath(e, keyPath), kind) ? matching : others).push_back(e);
    // Written before the early returns below, so the caller receives the unmatched elements even
    // when the answer is nullopt. For an empty array the function has already returned and
    // *ungrouped is untouched.
    if (ungrouped)
        *ungrouped = others;
    if (matching.empty())
        return std::nullopt;
    // Sorting puts equal values next to each other, which lets the loop below build groups by
    // comparing each element only with the current group's value.
    sortUsingKey(matching, keyPath, true);
    std::vector<ns::Array> groups;
    if (!isValueOfKind(except, kind))
        return groups;
    ns::Array current;
    ns::Value currentValue;
    for (const ns::Value& e : matching) {
        const ns::Value v = ns::valueForKeyPath(e, keyPath);
        if (v.isNilOrNull() || sameValue(v, except))
            continue;
        if (!current.empty() && sameValue(v, currentValue)) {
            current.push_back(e);
            continue;
        }
        if (!current.empty())
            groups.push_back(std::move(current));
        current = {e};
        currentValue = v;
    }
    // The loop stores a group only when a different value follows, so the last one is still
    // pending here. Values 2, 1, 2 with 9 as the exception end as the groups [1] and [2, 2].
    if (!current.empty())
        groups.push_back(std::move(current));
    return groups;
}

ns::Array filteredArrayWithDistinctObjectsUsingKey(const ns::Array& array, const QString& key,
                                                   std::vector<std::int32_t>* objectCounts) {
    ns::Array result;
    ns::Array seen;
    std::vector<std::int32_t> counts;
    std::int32_t counter = 0;
    for (std::size_t i = 0; i < array.size(); ++i) {
        const ns::Value v = ns::valueForKeyPath(array[i], key);
        const bool repeated = std::any_of(seen.begin(), seen.end(), [&](const ns::Value& s) { return sameValue(s, v); });
        if (!repeated) {
            // A new distinct value closes the count of the previous one; at index 0 there is none
            // to close. Keys a, a, b, a, c give the counts 2, 2, 1, the second a after b being
            // counted with b.
            if (i != 0) {
                counts.push_back(counter);
                counter = 0;
            }
            seen.push_back(v);
            result.push_back(array[i]);
        }
        ++counter;
    }
    // Closes the run of the last distinct value, which no later element does.
    counts.push_back(counter);
    if (objectCounts)
        *objectCounts = std::move(counts);
    return result;
}

ns::Array sortedWithNSPointKey(const ns::Array& array, const std::optional<QString>& key) {
    ns::Array result = array;
    auto pointOf = [&](const ns::Value& e) { return key ? ns::valueForKeyPath(e, *key).toPoint() : e.toPoint(); };
    std::stable_sort(result.begin(), result.end(), [&](const ns::Value& a, const ns::Value& b) {
        const cg::Point p = pointOf(a);
        const cg::Point q = pointOf(b);
        // Points (1, 5), (1, 2), (0, 9) come out as (0, 9), (1, 2), (1, 5).
        return p.x < q.x || (p.x == q.x && p.y < q.y);
    });
    return result;
}

namespace {

void moveKey(ns::Dictionary& d, const QString& oldKey, const QString& newKey) {
    auto it = d.find(oldKey);
    // The value is copied out before the erase, which invalidates the iterator. Erasing before the
    // write also keeps the entry when both names are the same; a value already under the new key
    // is overwritten.
    ns::Value v = it == d.end() ? ns::Value(QString()) : it->second;
    if (it != d.end())
        d.erase(it);
    d[newKey] = std::move(v);
}

} // namespace

bool replaceKeys(ns::Array& dictionaries, const QStringList& oldKeys, const QStringList& newKeys) {
    if (!firstIsDictionary(dictionaries))
        return false;
    const ns::Dictionary& first = dictionaries.front().toDictionary();
    // Positions are settled before the loop because it rewrites the first dictionary too, and the
    // same renames must apply to every element.
    std::vector<qsizetype> positions;
    for (qsizetype i = 0; i < oldKeys.size() && i < newKeys.size(); ++i) {
        auto it = first.find(oldKeys[i]);
        if (it != first.end() && !it->second.isNilOrNull())
            positions.push_back(i);
    }
    for (ns::Value& element : dictionaries) {
        if (element.kind() != ns::ValueKind::Dictionary)
            continue;
        ns::Dictionary d = dictionaryOf(element);
        for (qsizetype i : positions)
            moveKey(d, oldKeys[i], newKeys[i]);
        element = ns::Value(std::move(d));
    }
    return true;
}

void replaceKeys(ns::Dictionary& dictionary, const QStringList& oldKeys, const QStringList& newKeys) {
    // Pairs are applied in turn and see earlier results: renaming a to b and then b to c carries
    // a's value on to c. Surplus names in the longer list are ignored.
    for (qsizetype i = 0; i < oldKeys.size() && i < newKeys.size(); ++i) {
        auto it = dictionary.find(oldKeys[i]);
        // Only a null placeholder blocks the move; an absent old key goes on to moveKey, which
        // stores an empty string under the new key.
        if (it != dictionary.end() && it->second.isNull())
            continue;
        moveKey(dictionary, oldKeys[i], newKeys[i]);
    }
}

bool inKeyReplaceObjects(ns::Array& dictionaries, const QString& key, const ns::Array& oldObjects,
                         const ns::Array& newObjects) {
    if (!firstIsDictionary(dictionaries))
        return false;
    for (ns::Value& element : dictionaries) {
        if (element.kind() != ns::ValueKind::Dictionary)
            continue;
        ns::Dictionary d = dictionaryOf(element);
        if (inKeyReplaceObjects(d, key, oldObjects, newObjects))
            element = ns::Value(std::move(d));
    }
    return true;
}

bool inKeyReplaceObjects(ns::Dictionary& dictionary, const QString& key, const ns::Array& oldObjects,
                         const ns::Array& newObjects) {
    auto it = dictionary.find(key);
    if (it == dictionary.end())
        return false;
    const std::int64_t j = indexOfEqual(oldObjects, it->second);
    // An old object without a counterpart in a shorter newObjects list leaves the dictionary
    // unchanged and answers false.
    if (j == ns::NotFound || std::size_t(j) >= newObjects.size())
        return false;
    // Each value is replaced at most once per call, so old [1, 2] with new [2, 1] swaps the two.
    it->second = newObjects[std::size_t(j)];
    return true;
}

bool dictionaryEqualToDictionary(const ns::Dictionary& a, const ns::Dictionary& b, const QStringList& exceptForKeys) {
    auto excepted = [&](const QString& key) {
        // Fragments match anywhere in a key, case-sensitively: "date" also excuses "update".
        return std::any_of(exceptForKeys.begin(), exceptForKeys.end(),
                           [&](const QString& fragment) { return key.contains(fragment); });
    };
    auto covers = [&](const ns::Dictionary& x, const ns::Dictionary& y) {
        for (const auto& [key, value] : x) {
            if (excepted(key))
                continue;
            auto it = y.find(key);
            if (it == y.end() || !it->second.isEqual(value))
                return false;
        }
        return true;
    };
    // Both directions are needed, since one pass cannot see keys that exist only in the other
    // dictionary.
    return covers(a, b) && covers(b, a);
}
