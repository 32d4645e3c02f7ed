#pragma once
// ns::IndexPath: a path of indexes into nested arrays (root index first), a value class.
// Index paths name places in the layer tree; they sort in tree order with compare().
#include <QString>

#include <cstddef>
#include <initializer_list>
#include <vector>

namespace ns {

enum class ComparisonResult { Ascending = -1, Same = 0, Descending = 1 };

class IndexPath {
public:
    IndexPath() = default;
    explicit IndexPath(std::size_t index) : indexes_{index} {}
    IndexPath(std::initializer_list<std::size_t> indexes) : indexes_(indexes) {}
    explicit IndexPath(std::vector<std::size_t> indexes) : indexes_(std::move(indexes)) {}

    std::size_t length() const { return indexes_.size(); }
    bool isEmpty() const { return indexes_.empty(); }
    // The index at `position`; NotFound past the end.
    std::size_t indexAtPosition(std::size_t position) const;
    const std::vector<std::size_t>& indexes() const { return indexes_; }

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
    std::vector<std::size_t> indexes_;
};

} // namespace ns
