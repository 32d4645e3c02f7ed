/*
 * Searches and edits widget trees, keeps two layout values on widgets, and labels and looks up
 * table columns through the table's model. The functions hold no state of their own: the values
 * live in dynamic properties of the widget and in the model's header data. The view, table and
 * field pointers must not be null, while a table without a model is handled.
 */
#include "foundation/ui/ViewHelpers.h"

#include <QLayout>
#include <QPainterPath>
#include <QVariant>

namespace {
// Setter and getter must use the same name; a property never set reads as an invalid QVariant,
// which converts to 0.
constexpr const char* kAlignProperty = "toolbarItemAlign";
constexpr const char* kWidthProperty = "toolbarItemWidth";
} // namespace

QWidget* subviewWithIdentifier(QWidget* view, const QString& identifier) {
    if (view->objectName() == identifier)
        return view;
    for (QObject* child : view->children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) {
            // The whole subtree of one child is searched before the next sibling, so a deep match
            // in an earlier child wins over a direct match later.
            if (QWidget* found = subviewWithIdentifier(w, identifier))
                return found;
        }
    }
    return nullptr;
}

void replaceViewWithView(QWidget* view, QWidget* replacement) {
    QWidget* first = subviewWithClass<QWidget>(view);
    if (!first) {
        replacement->setParent(view);
        if (view->layout())
            view->layout()->addWidget(replacement);
        replacement->show();
        return;
    }
    if (view->layout()) {
        // replaceWidget hands the old layout item to the caller, who must delete it; the old
        // widget itself is dealt with below.
        delete view->layout()->replaceWidget(first, replacement);
    } else {
        replacement->setParent(view);
        replacement->setGeometry(first->geometry());
        // stackUnder works among siblings only, so setParent has to come first.
        replacement->stackUnder(first);
    }
    // Giving a widget a new parent hides it, hence the explicit show.
    replacement->show();
    // deleteLater waits for the event loop; hiding takes the old view off the screen until then.
    first->hide();
    first->deleteLater();
}

std::int32_t toolbarItemAlign(const QWidget* view) { return view->property(kAlignProperty).toInt(); }
void setToolbarItemAlign(QWidget* view, std::int32_t align) { view->setProperty(kAlignProperty, align); }
double toolbarItemWidth(const QWidget* view) { return view->property(kWidthProperty).toDouble(); }
void setToolbarItemWidth(QWidget* view, double width) { view->setProperty(kWidthProperty, width); }

bool setColumnsIdentifierWithKeys(QAbstractItemView* table, const QStringList& keys) {
    QAbstractItemModel* model = table->model();
    if (!model)
        return false;
    if (model->columnCount() < keys.size())
        model->insertColumns(model->columnCount(), int(keys.size()) - model->columnCount());
    // A model may refuse insertColumns, so the count is checked again before any identifier is
    // written.
    if (model->columnCount() < keys.size())
        return false;
    for (int i = 0; i < keys.size(); ++i)
        model->setHeaderData(i, Qt::Horizontal, keys[i], kColumnIdentifierRole);
    return true;
}

std::vector<QWidget*> cellsAtColumnIndex(const QAbstractItemView* table, int column) {
    std::vector<QWidget*> cells;
    const QAbstractItemModel* model = table->model();
    if (!model)
        return cells;
    for (int row = 0; row < model->rowCount(); ++row) {
        // indexWidget is null for a cell that has no widget set; such rows are skipped, so
        // positions in the result need not be row numbers.
        if (QWidget* w = table->indexWidget(model->index(row, column)))
            cells.push_back(w);
    }
    return cells;
}

QWidget* firstCellAtColumnIndex(const QAbstractItemView* table, int column) {
    const QAbstractItemModel* model = table->model();
    if (!model || model->rowCount() == 0)
        return nullptr;
    return table->indexWidget(model->index(0, column));
}

void limitNumberTo(QLineEdit* field, float limit) {
    // One call removes one character: with limit 100, 1234 becomes 123. Empty text reads as 0,
    // which exceeds a negative limit, and then there is nothing to chop.
    if (field->text().toFloat() > limit)
        field->setText(field->text().chopped(field->text().isEmpty() ? 0 : 1));
}

void showArrowForView(const QWidget* field, QPainter& painter) {
    const QRect frame = field->geometry();
    QPainterPath path;
    path.moveTo(frame.x() - 50, frame.y());
    path.lineTo(frame.x(), frame.y());
    path.moveTo(0, field->height() / 2.0);
    path.lineTo(field->width(), field->height() / 2.0);
    painter.save();
    painter.setPen(QPen(Qt::black, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}
