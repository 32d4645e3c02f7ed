/*
 * Builds, compares, hashes and prints paths whose indexes sit either in a small inline array or in
 * a heap block. Copies go through assign() and moves through take(); both leave heap_ set just
 * when the length exceeds kInPlace, which is how data() knows where to read. Deriving a longer or
 * shorter path leaves the source path untouched.
 */
#include "platform/ns/IndexPath.h"

#include <QStringList>

#include <cstdint>
#include <iterator>
#include <utility>

namespace ns {

void IndexPath::assign(std::span<const std::size_t> indexes) {
    // Copied before the old block goes: `indexes` may lie in it.
    if (indexes.size() > kInPlace) {
        auto block = std::make_unique<std::size_t[]>(indexes.size());
        std::copy(indexes.begin(), indexes.end(), block.get());
        heap_ = std::move(block);
    } else {
        std::copy(indexes.begin(), indexes.end(), inPlace_);
        heap_.reset();
    }
    length_ = indexes.size();
}

// Leaves `other` a valid empty path: its length becomes 0 and its block, if it had one, now
// belongs here.
void IndexPath::take(IndexPath& other) noexcept {
    length_ = std::exchange(other.length_, 0);
    std::copy(std::begin(other.inPlace_), std::end(other.inPlace_), inPlace_);
    heap_ = std::move(other.heap_);
}

std::size_t IndexPath::indexAtPosition(std::size_t position) const {
    return position < length_ ? data()[position] : std::size_t(INT64_MAX);
}

IndexPath IndexPath::indexPathByAddingIndex(std::size_t index) const {
    IndexPath out;
    // Strictly less, since the new index needs a free slot: a path of 3 fills slot 3, a path of 4
    // gets a block of 5.
    if (length_ < kInPlace) {
        out = *this;
        out.inPlace_[length_] = index;
    } else {
        out.heap_ = std::make_unique<std::size_t[]>(length_ + 1);
        std::copy(data(), data() + length_, out.heap_.get());
        out.heap_[length_] = index;
    }
    out.length_ = length_ + 1;
    return out;
}

IndexPath IndexPath::indexPathByRemovingLastIndex() const {
    if (length_ == 0)
        return {};
    return IndexPath(indexes().first(length_ - 1));
}

ComparisonResult IndexPath::compare(const IndexPath& other) const {
    const std::span<const std::size_t> a = indexes(), b = other.indexes();
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] < b[i])
            return ComparisonResult::Ascending;
        if (a[i] > b[i])
            return ComparisonResult::Descending;
    }
    // {0, 2} and {0, 2, 1} agree over the shorter length, so length decides and the parent sorts
    // first.
    if (a.size() == b.size())
        return ComparisonResult::Same;
    return a.size() < b.size() ? ComparisonResult::Ascending : ComparisonResult::Descending;
}

std::size_t IndexPath::hash() const {
    std::size_t h = length_;
    for (std::size_t i : indexes())
        h = h * 1000003u ^ i;
    return h;
}

QString IndexPath::description() const {
    QStringList parts;
    for (std::size_t i : indexes())
        parts << QString::number(i);
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

} // namespace ns
