#pragma once
// Helpers on arrays and dictionaries: slicing, stack use, moving elements, deep copies,
// grouping and de-duplicating records by key path, renaming keys and replacing values in
// lists of dictionaries, looking records up by a key's value.
//
// Generic operations are templates over std::vector; record operations work on boxed
// values (ns::Array of dictionaries or objects read through key-value coding).
#include "platform/ns/IndexSet.h"
#include "platform/ns/Value.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

// ---- Reading ----
// The element at a random index; nil for an empty array.
ns::Value randomObject(const ns::Array& array);

// The elements from `index` to the end (none when index is past the end).
template <class T>
std::vector<T> objectFromIndex(const std::vector<T>& v, std::size_t index) {
    return std::vector<T>(v.begin() + std::ptrdiff_t(std::min(index, v.size())), v.end());
}

// The elements before `index`.
template <class T>
std::vector<T> objectToIndex(const std::vector<T>& v, std::size_t index) {
    return std::vector<T>(v.begin(), v.begin() + std::ptrdiff_t(std::min(index, v.size())));
}

// Every position of a collection of `count` elements that `indexes` does not hold.
ns::IndexSet inverseOfIndexes(std::size_t count, const ns::IndexSet& indexes);
// An array's form: nullopt for an empty array (an ordered set answers an empty set, use the
// count form for it).
template <class T>
std::optional<ns::IndexSet> inverseOfIndexes(const std::vector<T>& v, const ns::IndexSet& indexes) {
    if (v.empty())
        return std::nullopt;
    return inverseOfIndexes(v.size(), indexes);
}

// Rows to columns; the number of columns is that of the first row. nullopt for an empty
// receiver or when the first element is not an array. A row shorter than the first gives
// the null placeholder in the missing places.
std::optional<ns::Array> transposeMatrixArray(const ns::Array& rows);

// The platform's ordering of two values: numbers by value, strings as strings, dates by
// time; values of unrelated kinds order by kind. Negative, 0 or positive.
int compareValues(const ns::Value& a, const ns::Value& b);

// The median collection operator: values for the key path sorted with their own comparison,
// the one at count / 2 (the upper middle for an even count); nil for an empty receiver.
ns::Value medianForKeyPath(const ns::Array& array, const QString& keyPath);

// Collections and dictionaries copied all the way down; model objects are copied with
// their own copy(). Boxed collections are values, so the mutable form is the same copy.
ns::Value deepCopy(const ns::Value& value);
ns::Array deepCopy(const ns::Array& array);
ns::Dictionary deepCopy(const ns::Dictionary& dictionary);
inline ns::Value mutableDeepCopy(const ns::Value& value) { return deepCopy(value); }
inline ns::Array mutableDeepCopy(const ns::Array& array) { return deepCopy(array); }
inline ns::Dictionary mutableDeepCopy(const ns::Dictionary& dictionary) { return deepCopy(dictionary); }

// ---- Stack and order ----
template <class T>
void push(std::vector<T>& v, T object) {
    v.push_back(std::move(object));
}

template <class T>
std::optional<T> pop(std::vector<T>& v) {
    if (v.empty())
        return std::nullopt;
    T last = std::move(v.back());
    v.pop_back();
    return last;
}

template <class T>
std::optional<T> peek(const std::vector<T>& v) {
    if (v.empty())
        return std::nullopt;
    return v.back();
}

// Indexes outside the array change nothing.
template <class T>
void interchangeObjectBetweenIndex(std::vector<T>& v, std::size_t a, std::size_t b) {
    if (a < v.size() && b < v.size())
        std::swap(v[a], v[b]);
}

// Removes the element at `from` and inserts it at `to` counted after the removal; at or past
// the new count it is appended. A `from` outside the array changes nothing.
template <class T>
void moveObjectFromIndex(std::vector<T>& v, std::size_t from, std::size_t to) {
    if (from == to || from >= v.size())
        return;
    T object = std::move(v[from]);
    v.erase(v.begin() + std::ptrdiff_t(from));
    if (to >= v.size())
        v.push_back(std::move(object));
    else
        v.insert(v.begin() + std::ptrdiff_t(to), std::move(object));
}

// Sorts by the values for the key (stable).
void sortUsingKey(ns::Array& array, const QString& key, bool ascending);

// ---- Records ----
// The first element matching key = value: a dictionary matches when its value is of the same
// class (numbers, strings, …) and equal; any other element when its value for the key is
// equal. NotFound when none.
std::int64_t indexOfObjectContainKey(const ns::Array& array, const QString& key, const ns::Value& value);
// The ordered-set form: key-value equality only, no dictionary case.
std::int64_t indexOfObjectContainKeyInOrderedSet(const ns::Array& elements, const QString& key,
                                                 const ns::Value& value);

// Whether a value is an instance of a class named by a value kind; the numeric kinds form
// one class, as numbers do on the platform.
bool isValueOfKind(const ns::Value& value, ns::ValueKind kind);

// Groups of elements whose value for the key path is equal, in ascending order of that
// value; elements whose value is not of `kind` go to *ungrouped. nullopt for an empty
// receiver or when no element matches; empty when `except` is not of `kind`; elements whose
// value equals `except` join no group.
std::optional<std::vector<ns::Array>> groupEqualKeypathObjectForKeyPath(const ns::Array& array, const QString& keyPath,
                                                                        ns::ValueKind kind, const ns::Value& except,
                                                                        ns::Array* ungrouped = nullptr);

// The first element of each distinct value for the key, in order. Each count is the number
// of elements from the first occurrence of one distinct value up to the next one.
ns::Array filteredArrayWithDistinctObjectsUsingKey(const ns::Array& array, const QString& key,
                                                   std::vector<std::int32_t>* objectCounts = nullptr);

// Ordered by the point value of each element's value for the key (or of the element itself
// when no key is given): x ascending, then y ascending.
ns::Array sortedWithNSPointKey(const ns::Array& array, const std::optional<QString>& key);

// Renames keys in every dictionary of the list (old and new keys are parallel lists), for the
// old keys the first dictionary holds with a non-null value; a dictionary lacking one gets the
// empty string. False, changing nothing, when the first element is not a dictionary.
bool replaceKeys(ns::Array& dictionaries, const QStringList& oldKeys, const QStringList& newKeys);
// One dictionary: every old key whose value is not the null placeholder moves to its new key.
void replaceKeys(ns::Dictionary& dictionary, const QStringList& oldKeys, const QStringList& newKeys);

// Each dictionary's value for the key, found among the old objects at j, becomes new object j;
// a dictionary whose value is not among them is left unchanged. False when the first element
// is not a dictionary.
bool inKeyReplaceObjects(ns::Array& dictionaries, const QString& key, const ns::Array& oldObjects,
                         const ns::Array& newObjects);
bool inKeyReplaceObjects(ns::Dictionary& dictionary, const QString& key, const ns::Array& oldObjects,
                         const ns::Array& newObjects);

// Equal when every key of either dictionary has equal values in both, except keys that
// contain one of the fragments. Two empty dictionaries are equal.
bool dictionaryEqualToDictionary(const ns::Dictionary& a, const ns::Dictionary& b, const QStringList& exceptForKeys);
