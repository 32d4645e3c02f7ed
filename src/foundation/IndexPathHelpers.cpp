/*
 * Computes new index paths and index sets from given ones, and converts paths to and from dotted
 * text. Paths are treated as values: each path function builds a new path or returns the given
 * one. Only removeInverseIndexes changes its argument in place. Positions count from 0, and most
 * edge cases are settled before any index is read, because the indexes are unsigned and would wrap
 * below 0.
 */
#include "foundation/IndexPathHelpers.h"

#include <QStringList>

#include <algorithm>

std::size_t firstIndex(const ns::IndexPath& path) { return path.isEmpty() ? ns::IndexSet::kNotFound : path.indexes().front(); }

std::size_t lastIndex(const ns::IndexPath& path) { return path.isEmpty() ? ns::IndexSet::kNotFound : path.indexes().back(); }

// Moves to the next sibling: 0.2.1 becomes 0.2.2.
ns::IndexPath indexPathByIncrementingLastIndex(const ns::IndexPath& path) {
    if (path.isEmpty())
        return path;
    return path.indexPathByRemovingLastIndex().indexPathByAddingIndex(path.indexes().back() + 1);
}

ns::IndexPath indexPathByDecrementingLastIndex(const ns::IndexPath& path) {
    // A last index of 0 stops here, since subtracting 1 would wrap to the largest value.
    if (path.isEmpty() || path.indexes().back() == 0)
        return path;
    return path.indexPathByRemovingLastIndex().indexPathByAddingIndex(path.indexes().back() - 1);
}

ns::IndexPath indexPathByReplacingIndexAtPosition(const ns::IndexPath& path, std::size_t position, std::size_t index) {
    if (position >= path.length())
        return path;
    // Works on a copy, so the given path keeps its indexes.
    std::vector<std::size_t> indexes(path.indexes().begin(), path.indexes().end());
    indexes[position] = index;
    return ns::IndexPath(std::move(indexes));
}

ns::IndexPath indexPathToPosition(const ns::IndexPath& path, std::size_t position) {
    if (position + 1 >= path.length())
        return path;
    // Position 1 keeps two indexes, so 0.2.1 becomes 0.2.
    return ns::IndexPath(path.indexes().first(position + 1));
}

std::optional<ns::IndexPath> indexPathFromPosition(const ns::IndexPath& path, std::size_t position) {
    if (position >= path.length())
        return std::nullopt;
    return ns::IndexPath(path.indexes().subspan(position));
}

// For 0.2.1 and 0.2.4 the loop passes position 1, stops at 2 where 1 and 4 differ, and answers 1.
std::int32_t untilPositionIndexPathEqualTo(const ns::IndexPath& path, const ns::IndexPath& other) {
    if (path.indexAtPosition(0) != other.indexAtPosition(0))
        return -1;
    std::size_t position = 1;
    while (position < other.length() && path.indexAtPosition(position) == other.indexAtPosition(position))
        ++position;
    return std::int32_t(position) - 1;
}

bool containsIndexPathFromFirstPosition(const ns::IndexPath& path, const ns::IndexPath& other) {
    // The length test also protects std::equal, which reads as many indexes from `path` as `other`
    // has. Equal paths count as contained.
    if (other.isEmpty() || other.length() > path.length())
        return false;
    return std::equal(other.indexes().begin(), other.indexes().end(), path.indexes().begin());
}

std::optional<ns::IndexPath> indexPathWithString(const QString& text) {
    std::vector<std::size_t> indexes;
    // split keeps empty pieces, so consecutive dots still produce an index between them.
    for (const QString& piece : text.split(u'.')) {
        // Like the platform's integer reading: leading blanks, a sign, then the leading
        // digits; a piece without any reads as 0.
        const QString t = piece.trimmed();
        qsizetype i = 0;
        const bool negative = i < t.size() && t[i] == u'-';
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
            ++i;
        std::size_t value = 0;
        bool anyDigit = false;
        for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
            anyDigit = true;
            const std::size_t digit = std::size_t(t[i].unicode() - u'0');
            // Tests before multiplying, so a number too large stays at NotFound instead of
            // wrapping. "12" runs 0, 1, 12.
            value = value > (ns::IndexSet::kNotFound - digit) / 10 ? ns::IndexSet::kNotFound : value * 10 + digit;
        }
        // "-3" is refused, while "-0" and a lone "-" read as 0.
        if (negative && anyDigit && value > 0)
            return std::nullopt;
        indexes.push_back(value);
    }
    return ns::IndexPath(std::move(indexes));
}

// An empty path does not survive the round trip: its text "" reads back as the path 0.
QString stringFromIndexPath(const ns::IndexPath& path) {
    QStringList pieces;
    for (std::size_t i : path.indexes())
        pieces.append(QString::number(i));
    return pieces.join(u'.');
}

std::vector<ns::IndexPath> indexPathsByAscendingSort(std::vector<ns::IndexPath> paths) {
    std::stable_sort(paths.begin(), paths.end());
    return paths;
}

// Skips whole ranges and relies on them being ascending. With 2–4 and 10–11, n = 4 drops to 1
// after the first range and gives 11.
std::size_t indexAtIndex(const ns::IndexSet& set, std::size_t n) {
    for (const cg::Range& r : set.ranges()) {
        if (n < r.length)
            return std::size_t(r.location + n);
        n -= std::size_t(r.length);
    }
    return ns::IndexSet::kNotFound;
}

ns::IndexSet indicesOfObjectsInSet(std::size_t count) { return ns::IndexSet::inRange({0, count}); }

// One unsuitable element discards the whole result, while an empty array gives an empty set.
std::optional<ns::IndexSet> indexSetWithIntegersInArray(const ns::Value& array) {
    if (array.kind() != ns::ValueKind::Array)
        return std::nullopt;
    ns::IndexSet set;
    for (const ns::Value& e : array.toArray()) {
        if (!e.isNumber() && e.kind() != ns::ValueKind::String)
            return std::nullopt;
        const std::int64_t v = e.toInteger();
        // Tested while still signed, because the cast below would turn -1 into a huge index.
        if (v < 0)
            return std::nullopt;
        set.addIndex(std::size_t(v));
    }
    return set;
}

// The order of arguments matters: {1, 2} and {2, 3} give {3}.
ns::IndexSet inverseIndexesRelativeToIndexes(const ns::IndexSet& set, const ns::IndexSet& other) {
    ns::IndexSet result = other;
    result.removeIndexes(set);
    return result;
}

std::vector<ns::IndexPath> indexPaths(const ns::IndexSet& set) {
    std::vector<ns::IndexPath> paths;
    for (std::size_t i : set.toVector())
        paths.emplace_back(i);
    return paths;
}

// Removes what lies outside `other`: for {1, 2, 3} and {2, 3, 4}, `outside` is {1} and {2, 3}
// remains.
void removeInverseIndexes(ns::IndexSet& set, const ns::IndexSet& other) {
    ns::IndexSet outside = set;
    outside.removeIndexes(other);
    set.removeIndexes(outside);
}
