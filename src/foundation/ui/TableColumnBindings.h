#pragma once
// Table columns bound to model keys: each column's "value" follows a key path of a model
// object. A collection fills the column row by row (rows are added as needed, cells past its
// end are cleared); a single value fills the first row. Columns are found by the identifier
// setColumnsIdentifierWithKeys gives them.
#include <QAbstractItemView>
#include <QStringList>

#include <memory>
#include <optional>

namespace ns {
class Object;
struct BindingInfo;
} // namespace ns

// For every key, the column with that identifier binds its "value" to `object` at
// "<keyPath>.<key>" (no options); a key no column has is logged as "key = <key> not binded".
// Bindings end when the table goes away, or with unbindColumns.
void bindColumnsToObject(QAbstractItemView* table, const std::shared_ptr<ns::Object>& object, const QString& keyPath,
                         const QStringList& keys);
void unbindColumns(QAbstractItemView* table);
// The "value" binding of the column with that identifier; none when it is not bound.
std::optional<ns::BindingInfo> infoForColumnBinding(const QAbstractItemView* table, const QString& identifier);
// The column whose identifier is `identifier`; -1 when none.
int columnWithIdentifier(const QAbstractItemView* table, const QString& identifier);
