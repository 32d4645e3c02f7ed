/*
 * Binds table columns to model keys through one BindingReceiver per column identifier, all held by
 * a single ColumnBindings child of the table. A value pushed to a receiver goes to fillColumn,
 * which writes it into the table's model as display data. Unbinding deletes the holder, and so
 * does destroying the table.
 */
#include "foundation/ui/TableColumnBindings.h"

#include "foundation/ui/BindingReceiver.h"
#include "foundation/ui/ViewHelpers.h"

#include <QPointer>

#include <spdlog/spdlog.h>

#include <map>

namespace {

const QString kValueBinding = QStringLiteral("value");
const char* const kHolderName = "kelvaneColumnBindings";

// Owned by the table (a child object), so the bindings end with it.
class ColumnBindings : public QObject {
public:
    // The class has no Q_OBJECT, so findChild cannot tell it from other QObject children by type;
    // the object name does that.
    explicit ColumnBindings(QAbstractItemView* table) : QObject(table) { setObjectName(kHolderName); }
    // Receivers are shared pointers, so detaching also silences one that is still held elsewhere.
    ~ColumnBindings() override {
        for (auto& [identifier, receiver] : receivers)
            receiver->detach();
    }

    std::map<QString, std::shared_ptr<BindingReceiver>> receivers;
};

// With create false, a lookup leaves the table untouched and may return null.
ColumnBindings* bindingsOf(const QAbstractItemView* table, bool create) {
    auto* holder = table->findChild<ColumnBindings*>(kHolderName, Qt::FindDirectChildrenOnly);
    if (!holder && create)
        holder = new ColumnBindings(const_cast<QAbstractItemView*>(table));
    return holder;
}

// Nil and null become an invalid QVariant, which empties the cell. Kinds without a case of their
// own are shown by their description.
QVariant displayValue(const ns::Value& value) {
    switch (value.kind()) {
    case ns::ValueKind::Nil:
    case ns::ValueKind::Null:
        return {};
    case ns::ValueKind::Bool:
        return value.toBool();
    case ns::ValueKind::Integer:
        return qlonglong(value.toInteger());
    case ns::ValueKind::Float:
    case ns::ValueKind::Double:
        return value.toDouble();
    case ns::ValueKind::String:
        return value.toString();
    default:
        return value.description();
    }
}

void fillColumn(QAbstractItemView* table, const QString& identifier, const ns::Value& value) {
    QAbstractItemModel* model = table->model();
    // Looked up on each push, so the column is still found after its index changes.
    const int column = columnWithIdentifier(table, identifier);
    if (!model || column < 0)
        return;
    // Nil becomes an empty array, so the loop below clears the whole column.
    const ns::Array single = value.isNilOrNull() ? ns::Array{} : ns::Array{value};
    const ns::Array& rows = value.isCollection() ? value.toArray() : single;
    const int needed = int(rows.size());
    // The model grows but never shrinks here, as other columns share its rows. Three values in a
    // two-row model append one row; in a five-row model they fill rows 0 to 2 and clear 3 and 4.
    if (model->rowCount() < needed)
        model->insertRows(model->rowCount(), needed - model->rowCount());
    for (int row = 0; row < model->rowCount(); ++row) {
        const QVariant shown = row < needed ? displayValue(rows[std::size_t(row)]) : QVariant();
        model->setData(model->index(row, column), shown, Qt::DisplayRole);
    }
}

} // namespace

int columnWithIdentifier(const QAbstractItemView* table, const QString& identifier) {
    const QAbstractItemModel* model = table->model();
    if (!model)
        return -1;
    // The first match wins if two columns share an identifier.
    for (int column = 0; column < model->columnCount(); ++column) {
        if (model->headerData(column, Qt::Horizontal, kColumnIdentifierRole).toString() == identifier)
            return column;
    }
    return -1;
}

void bindColumnsToObject(QAbstractItemView* table, const std::shared_ptr<ns::Object>& object, const QString& keyPath,
                         const QStringList& keys) {
    for (const QString& key : keys) {
        if (columnWithIdentifier(table, key) < 0) {
            spdlog::warn("key = {} not binded", key.toStdString());
            continue;
        }
        // Created only once a key has matched a column, so a table with no matches gets no holder.
        ColumnBindings* holder = bindingsOf(table, true);
        // A reference into the map: a new key starts as null and is filled in below, while a key
        // bound before reuses its receiver.
        std::shared_ptr<BindingReceiver>& receiver = holder->receivers[key];
        if (!receiver) {
            QPointer<QAbstractItemView> weakTable = table;
            receiver = std::make_shared<BindingReceiver>([weakTable, key](const QString& binding, const ns::Value& v) {
                if (weakTable && binding == kValueBinding)
                    fillColumn(weakTable, key, v);
            });
        }
        // For example, "selection" and "opacity" give "selection.opacity".
        receiver->bind(kValueBinding, object, QStringLiteral("%1.%2").arg(keyPath, key));
    }
}

void unbindColumns(QAbstractItemView* table) {
    // Deleting null does nothing, so unbinding an unbound table is allowed. Otherwise the
    // destructor detaches the receivers, and a later bind starts with a new holder.
    delete bindingsOf(table, false);
}

std::optional<ns::BindingInfo> infoForColumnBinding(const QAbstractItemView* table, const QString& identifier) {
    const ColumnBindings* holder = bindingsOf(table, false);
    if (!holder)
        return std::nullopt;
    auto it = holder->receivers.find(identifier);
    return it == holder->receivers.end() ? std::nullopt : it->second->infoForBinding(kValueBinding);
}
