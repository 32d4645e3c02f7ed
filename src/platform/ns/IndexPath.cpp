#include "platform/ns/IndexPath.h"

#include <QStringList>

#include <cstdint>

namespace ns {

std::size_t IndexPath::indexAtPosition(std::size_t position) const {
    return position < std::size_t(indexes_.size()) ? indexes_[qsizetype(position)] : std::size_t(INT64_MAX);
}

IndexPath IndexPath::indexPathByAddingIndex(std::size_t index) const {
    IndexPath out = *this;
    out.indexes_.push_back(index);
    return out;
}

IndexPath IndexPath::indexPathByRemovingLastIndex() const {
    if (indexes_.empty())
        return {};
    IndexPath out = *this;
    out.indexes_.removeLast();
    return out;
}

ComparisonResult IndexPath::compare(const IndexPath& other) const {
    const std::size_t n = std::size_t(std::min(indexes_.size(), other.indexes_.size()));
    for (std::size_t i = 0; i < n; ++i) {
        if (indexes_[qsizetype(i)] < other.indexes_[qsizetype(i)])
            return ComparisonResult::Ascending;
        if (indexes_[qsizetype(i)] > other.indexes_[qsizetype(i)])
            return ComparisonResult::Descending;
    }
    if (indexes_.size() == other.indexes_.size())
        return ComparisonResult::Same;
    return indexes_.size() < other.indexes_.size() ? ComparisonResult::Ascending : ComparisonResult::Descending;
}

std::size_t IndexPath::hash() const {
    std::size_t h = std::size_t(indexes_.size());
    for (std::size_t i : indexes_)
        h = h * 1000003u ^ i;
    return h;
}

QString IndexPath::description() const {
    QStringList parts;
    for (std::size_t i : indexes_)
        parts << QString::number(i);
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

} // namespace ns
