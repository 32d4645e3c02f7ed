#pragma once
// ns::IndexSet: a sorted set of unsigned indexes stored as disjoint ranges, a value class.
// Iteration is always in ascending order; first/last/neighbour queries answer NotFound
// (the largest signed integer) when there is no such index.
#include "platform/cg/Geometry.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <vector>

namespace ns {

class IndexSet {
public:
    static constexpr std::size_t kNotFound = std::size_t(INT64_MAX);

    IndexSet() = default;
    explicit IndexSet(std::size_t index) { addIndex(index); }
    IndexSet(std::initializer_list<std::size_t> indexes);
    static IndexSet inRange(cg::Range range);

    std::size_t count() const;
    bool isEmpty() const { return ranges_.empty(); }
    bool containsIndex(std::size_t index) const;
    bool containsIndexes(const IndexSet& other) const;
    std::size_t firstIndex() const { return ranges_.empty() ? kNotFound : ranges_.front().first; }
    std::size_t lastIndex() const { return ranges_.empty() ? kNotFound : ranges_.back().second - 1; }
    std::size_t indexGreaterThanIndex(std::size_t index) const;
    std::size_t indexLessThanIndex(std::size_t index) const;

    void addIndex(std::size_t index) { addIndexesInRange({index, 1}); }
    void addIndexesInRange(cg::Range range);
    // Many ranges at once, in any order: one sort, however many there are.
    void addIndexesInRanges(const std::vector<cg::Range>& ranges);
    void addIndexes(const IndexSet& other);
    void removeIndex(std::size_t index) { removeIndexesInRange({index, 1}); }
    void removeIndexesInRange(cg::Range range);
    void removeIndexes(const IndexSet& other);
    void removeAllIndexes() { ranges_.clear(); }
    // Moves every index >= `index` by `delta`; with a negative delta the indexes that would
    // land in [index + delta, index) are removed first, as when elements are deleted.
    void shiftIndexesStartingAtIndex(std::size_t index, std::ptrdiff_t delta);

    // Ascending; the callback may set `stop` to end early.
    void enumerateIndexes(const std::function<void(std::size_t index, bool& stop)>& body) const;
    std::vector<std::size_t> toVector() const;
    std::vector<cg::Range> ranges() const;

    friend bool operator==(const IndexSet&, const IndexSet&) = default;
    std::size_t hash() const;
    QString description() const; // "(0-2, 5)"

private:
    void normalize();
    // Half-open [first, second) ranges, sorted and neither overlapping nor touching.
    std::vector<std::pair<std::size_t, std::size_t>> ranges_;
};

} // namespace ns
