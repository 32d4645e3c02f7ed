#pragma once
// Index-path arithmetic used when layers are inserted, moved and removed, index paths as
// dotted text ("0.2.1"), and small index-set operations.
#include "platform/ns/IndexPath.h"
#include "platform/ns/IndexSet.h"
#include "platform/ns/Value.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// ---- Index paths ----
// NotFound for an empty path.
std::size_t firstIndex(const ns::IndexPath& path);
std::size_t lastIndex(const ns::IndexPath& path);
// The last index plus or minus one. An empty path, and a last index of 0 when decrementing,
// answer the path unchanged.
ns::IndexPath indexPathByIncrementingLastIndex(const ns::IndexPath& path);
ns::IndexPath indexPathByDecrementingLastIndex(const ns::IndexPath& path);
// The path unchanged when the position lies outside it.
ns::IndexPath indexPathByReplacingIndexAtPosition(const ns::IndexPath& path, std::size_t position, std::size_t index);
// The leading part up to and including the position (the path itself when not longer).
ns::IndexPath indexPathToPosition(const ns::IndexPath& path, std::size_t position);
// The indexes from the position to the end; nullopt when the position is at or past the end.
std::optional<ns::IndexPath> indexPathFromPosition(const ns::IndexPath& path, std::size_t position);
// The last position at which both paths agree (never beyond the other's last position);
// -1 when they differ at position 0.
std::int32_t untilPositionIndexPathEqualTo(const ns::IndexPath& path, const ns::IndexPath& other);
// The other path is not empty, not longer, and equals the receiver's leading part.
bool containsIndexPathFromFirstPosition(const ns::IndexPath& path, const ns::IndexPath& other);
// "1..2" gives 1.0.2, "" gives 0; nullopt when a value is negative.
std::optional<ns::IndexPath> indexPathWithString(const QString& text);
// "0.12"; the empty string for an empty path.
QString stringFromIndexPath(const ns::IndexPath& path);
std::vector<ns::IndexPath> indexPathsByAscendingSort(std::vector<ns::IndexPath> paths);

// ---- Index sets ----
// The n-th smallest index; NotFound when n is not below the count.
std::size_t indexAtIndex(const ns::IndexSet& set, std::size_t n);
// 0 … count − 1.
ns::IndexSet indicesOfObjectsInSet(std::size_t count);
// The integer values of numbers or strings; nullopt when the value is not an array, an
// element is neither, or a value is negative.
std::optional<ns::IndexSet> indexSetWithIntegersInArray(const ns::Value& array);
// The argument's indexes without the receiver's.
ns::IndexSet inverseIndexesRelativeToIndexes(const ns::IndexSet& set, const ns::IndexSet& other);
// One one-index path per index, ascending.
std::vector<ns::IndexPath> indexPaths(const ns::IndexSet& set);
// Keeps only the receiver's indexes that the argument also holds.
void removeInverseIndexes(ns::IndexSet& set, const ns::IndexSet& other);
