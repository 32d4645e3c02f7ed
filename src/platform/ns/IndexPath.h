#pragma once
// ns::IndexPath: a path of indexes into nested arrays (root index first), a value class.
// Index paths name places in the layer tree; they sort in tree order with compare().
// A path of a few levels, as nearly every layer's is, is held without an allocation of its
// own: copying a selection of thousands of paths is one block, not thousands.
#include <QString>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace ns {

enum class ComparisonResult { Ascending = -1, Same = 0, Descending = 1 };

class IndexPath {
public:
    IndexPath() = default;
    explicit IndexPath(std::size_t index) { assign({&index, 1}); }
    IndexPath(std::initializer_list<std::size_t> indexes) { assign({indexes.begin(), indexes.size()}); }
    explicit IndexPath(std::span<const std::size_t> indexes) { assign(indexes); }
    explicit IndexPath(const std::vector<std::size_t>& indexes) { assign(indexes); }
    IndexPath(const IndexPath& other) { assign(other.indexes()); }
    IndexPath(IndexPath&& other) noexcept { take(other); }
    IndexPath& operator=(const IndexPath& other) {
        if (this != &other)
            assign(other.indexes());
        return *this;
    }
    IndexPath& operator=(IndexPath&& other) noexcept {
        if (this != &other)
            take(other);
        return *this;
    }

    std::size_t length() const { return length_; }
    bool isEmpty() const { return length_ == 0; }
    // The index at `position`; NotFound past the end.
    std::size_t indexAtPosition(std::size_t position) const;
    std::span<const std::size_t> indexes() const { return {data(), length_}; }

    IndexPath indexPathByAddingIndex(std::size_t index) const;
    // The parent path; removing the last index of an empty path gives an empty path.
    IndexPath indexPathByRemovingLastIndex() const;

    // Position by position; a path that is a prefix of another sorts before it.
    ComparisonResult compare(const IndexPath& other) const;
    friend bool operator==(const IndexPath& a, const IndexPath& b) {
        return std::ranges::equal(a.indexes(), b.indexes());
    }
    friend bool operator<(const IndexPath& a, const IndexPath& b) {
        return a.compare(b) == ComparisonResult::Ascending;
    }
    std::size_t hash() const;
    QString description() const; // "{0, 2, 1}"

private:
    static constexpr std::size_t kInPlace = 4;
    const std::size_t* data() const { return heap_ ? heap_.get() : inPlace_; }
    void assign(std::span<const std::size_t> indexes);
    void take(IndexPath& other) noexcept;

    std::size_t length_ = 0;
    std::size_t inPlace_[kInPlace] = {};
    // The indexes of a path deeper than kInPlace.
    std::unique_ptr<std::size_t[]> heap_;
};

} // namespace ns
