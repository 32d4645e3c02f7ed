#pragma once
// ns::IndexPath: a path of indexes into nested arrays (root index first), a value class.
// Index paths name places in the layer tree; they sort in tree order with compare().
// A path of a few levels, as nearly every layer's is, is held without an allocation of its
// own: copying a selection of thousands of paths is one block, not thousands.
#include <QString>
#include <QVarLengthArray>

#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

namespace ns {

enum class ComparisonResult { Ascending = -1, Same = 0, Descending = 1 };

class IndexPath {
public:
    IndexPath() = default;
    explicit IndexPath(std::size_t index) : indexes_{index} {}
    IndexPath(std::initializer_list<std::size_t> indexes) : indexes_(indexes) {}
    explicit IndexPath(std::span<const std::size_t> indexes) : indexes_(indexes.begin(), indexes.end()) {}
    explicit IndexPath(const std::vector<std::size_t>& indexes) : IndexPath(std::span<const std::size_t>(indexes)) {}

    std::size_t length() const { return std::size_t(indexes_.size()); }
    bool isEmpty() const { return indexes_.empty(); }
    // The index at `position`; NotFound past the end.
    std::size_t indexAtPosition(std::size_t position) const;
    std::span<const std::size_t> indexes() const { return {indexes_.data(), std::size_t(indexes_.size())}; }

    IndexPath indexPathByAddingIndex(std::size_t index) const;
    // The parent path; removing the last index of an empty path gives an empty path.
    IndexPath indexPathByRemovingLastIndex() const;

    // Position by position; a path that is a prefix of another sorts before it.
    ComparisonResult compare(const IndexPath& other) const;
    friend bool operator==(const IndexPath&, const IndexPath&) = default;
    friend bool operator<(const IndexPath& a, const IndexPath& b) {
        return a.compare(b) == ComparisonResult::Ascending;
    }
    std::size_t hash() const;
    QString description() const; // "{0, 2, 1}"

private:
    QVarLengthArray<std::size_t, 4> indexes_;
};

} // namespace ns
