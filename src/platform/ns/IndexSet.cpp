/*
 * Edits and queries a set of indexes held as half-open ranges, so the cost of most operations
 * follows the number of ranges, not of indexes. Additions append raw ranges and then call
 * normalize(), which restores the sorted, non-touching form; removal keeps that form by itself.
 * Lookups, equality and the hash all depend on it, so code that changes ranges_ must leave it
 * normalized.
 */
#include "platform/ns/IndexSet.h"

#include <QStringList>

#include <algorithm>

namespace ns {

IndexSet::IndexSet(std::initializer_list<std::size_t> indexes) {
    for (std::size_t i : indexes)
        addIndex(i);
}

IndexSet IndexSet::inRange(cg::Range range) {
    IndexSet s;
    s.addIndexesInRange(range);
    return s;
}

std::size_t IndexSet::count() const {
    std::size_t n = 0;
    for (const auto& [a, b] : ranges_)
        n += b - a;
    return n;
}

bool IndexSet::containsIndex(std::size_t index) const {
    // Finds the first range starting after `index`; only the one before it can hold the index.
    // With [0,3) and [5,6), index 4 steps back to [0,3) and fails 4 < 3.
    auto it = std::upper_bound(ranges_.begin(), ranges_.end(), index,
                               [](std::size_t i, const auto& r) { return i < r.first; });
    if (it == ranges_.begin())
        return false;
    --it;
    return index < it->second;
}

bool IndexSet::containsIndexes(const IndexSet& other) const {
    for (const auto& [a, b] : other.ranges_) {
        auto it = std::upper_bound(ranges_.begin(), ranges_.end(), a,
                                   [](std::size_t i, const auto& r) { return i < r.first; });
        if (it == ranges_.begin())
            return false;
        --it;
        // Stored ranges never touch, so a range of `other` is contained only if it fits whole
        // inside a single range here.
        if (b > it->second)
            return false;
    }
    return true;
}

std::size_t IndexSet::indexGreaterThanIndex(std::size_t index) const {
    for (const auto& [a, b] : ranges_) {
        // True for the first range whose last index is above `index`. With [0,3) and [5,6), index
        // 2 skips the first range and gives max(5, 3) = 5.
        if (index + 1 < b)
            return std::max(a, index + 1);
    }
    return kNotFound;
}

std::size_t IndexSet::indexLessThanIndex(std::size_t index) const {
    for (auto it = ranges_.rbegin(); it != ranges_.rend(); ++it) {
        // Also keeps index - 1 from wrapping: no range starts below 0, so index 0 falls through to
        // kNotFound.
        if (it->first < index)
            return std::min(it->second - 1, index - 1);
    }
    return kNotFound;
}

void IndexSet::normalize() {
    std::sort(ranges_.begin(), ranges_.end());
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const auto& r : ranges_) {
        if (r.first >= r.second)
            continue;
        // `<=` joins touching ranges too: [0,2) and [2,4) become [0,4). The max keeps the longer
        // end when one range lies inside another.
        if (!out.empty() && r.first <= out.back().second)
            out.back().second = std::max(out.back().second, r.second);
        else
            out.push_back(r);
    }
    ranges_ = std::move(out);
}

void IndexSet::addIndexesInRange(cg::Range range) {
    if (range.length == 0 || range.location >= kNotFound)
        return;
    const std::size_t end = std::min<std::size_t>(range.location + range.length, kNotFound);
    ranges_.emplace_back(range.location, end);
    normalize();
}

void IndexSet::addIndexesInRanges(const std::vector<cg::Range>& ranges) {
    ranges_.reserve(ranges_.size() + ranges.size());
    for (const cg::Range& range : ranges) {
        if (range.length == 0 || range.location >= kNotFound)
            continue;
        // Compares the length with the room left below kNotFound, so the sum is formed only when
        // it cannot overflow. The check above ensures the subtraction does not wrap.
        const std::size_t end = range.length >= kNotFound - range.location ? kNotFound : range.location + range.length;
        ranges_.emplace_back(range.location, end);
    }
    normalize();
}

void IndexSet::addIndexes(const IndexSet& other) {
    ranges_.insert(ranges_.end(), other.ranges_.begin(), other.ranges_.end());
    normalize();
}

void IndexSet::removeIndexesInRange(cg::Range range) {
    if (range.length == 0)
        return;
    const std::size_t lo = range.location;
    const std::size_t hi = std::min<std::size_t>(range.location + range.length, kNotFound);
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const auto& [a, b] : ranges_) {
        if (b <= lo || a >= hi) {
            out.emplace_back(a, b);
            continue;
        }
        // Both tests can hold for one range: removing [2,4) from [0,6) leaves [0,2) and [4,6). The
        // pieces stay in order and apart, so no normalize() is needed.
        if (a < lo)
            out.emplace_back(a, lo);
        if (b > hi)
            out.emplace_back(hi, b);
    }
    ranges_ = std::move(out);
}

void IndexSet::removeIndexes(const IndexSet& other) {
    for (const auto& [a, b] : other.ranges_)
        removeIndexesInRange({a, b - a});
}

void IndexSet::shiftIndexesStartingAtIndex(std::size_t index, std::ptrdiff_t delta) {
    if (delta == 0)
        return;
    if (delta < 0) {
        // Limits the move to the space below `index`: index 2 with delta -5 gives gap 2, and delta
        // becomes -2.
        const std::size_t gap = std::min<std::size_t>(std::size_t(-delta), index);
        removeIndexesInRange({index - gap, gap});
        delta = -std::ptrdiff_t(gap);
        if (delta == 0)
            return;
    }
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const auto& [a, b] : ranges_) {
        if (b <= index) {
            out.emplace_back(a, b);
            continue;
        }
        // Only a positive delta gets here, as the removal above leaves no range crossing `index`.
        // Shifting [0,6) at 2 by 3 splits it into [0,2) and [5,9).
        if (a < index) {
            out.emplace_back(a, index);
            out.emplace_back(index + delta, b + delta);
        } else {
            out.emplace_back(std::size_t(std::ptrdiff_t(a) + delta), std::size_t(std::ptrdiff_t(b) + delta));
        }
    }
    ranges_ = std::move(out);
    // A negative shift can close a gap: [0,2) and [4,6), moved at 4 by -2, now touch and must
    // merge into [0,4).
    normalize();
}

void IndexSet::enumerateIndexes(const std::function<void(std::size_t, bool&)>& body) const {
    bool stop = false;
    // `body` must not change this set, since the loop walks ranges_ directly.
    for (const auto& [a, b] : ranges_)
        for (std::size_t i = a; i < b; ++i) {
            body(i, stop);
            if (stop)
                return;
        }
}

std::vector<std::size_t> IndexSet::toVector() const {
    std::vector<std::size_t> out;
    out.reserve(count());
    for (const auto& [a, b] : ranges_)
        for (std::size_t i = a; i < b; ++i)
            out.push_back(i);
    return out;
}

std::vector<cg::Range> IndexSet::ranges() const {
    std::vector<cg::Range> out;
    out.reserve(ranges_.size());
    for (const auto& [a, b] : ranges_)
        out.push_back({a, b - a});
    return out;
}

std::size_t IndexSet::hash() const {
    std::size_t h = ranges_.size();
    for (const auto& [a, b] : ranges_)
        h = (h * 1000003u ^ a) * 1000003u ^ b;
    return h;
}

QString IndexSet::description() const {
    QStringList parts;
    // Stored ends are exclusive, so b - 1 is printed: [0,3) reads "0-2", and [5,6) just "5".
    for (const auto& [a, b] : ranges_)
        parts << (b - a == 1 ? QString::number(a) : QStringLiteral("%1-%2").arg(a).arg(b - 1));
    return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
}

} // namespace ns
