#pragma once
// Helpers on widgets: finding subviews by class or identifier (the object name), swapping a
// content view, the two layout properties the split-view button bar reads, table cells that
// exist, and numeric text-field limits.
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPainter>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <vector>

// The first direct child widget of the class (or a class derived from it); null when none.
template <class T>
T* subviewWithClass(const QWidget* view) {
    for (QObject* child : view->children()) {
        if (auto* match = qobject_cast<T*>(child); match && child->isWidgetType())
            return match;
    }
    return nullptr;
}

// The view itself when it is of the class; otherwise the first match depth first through the
// child widgets in order.
template <class T>
T* findSubViewWithClass(QWidget* view) {
    if (auto* self = qobject_cast<T*>(view))
        return self;
    for (QObject* child : view->children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) {
            if (auto* found = findSubViewWithClass<T>(w))
                return found;
        }
    }
    return nullptr;
}

// The view itself when its identifier (object name) equals the text; otherwise depth first.
QWidget* subviewWithIdentifier(QWidget* view, const QString& identifier);
// Replaces the first child widget by `replacement` (same place in the layout, if any); adds it
// when there is no child widget. The replaced widget is deleted.
void replaceViewWithView(QWidget* view, QWidget* replacement);

// Stored beside any widget; 0 when never set.
std::int32_t toolbarItemAlign(const QWidget* view);
void setToolbarItemAlign(QWidget* view, std::int32_t align);
double toolbarItemWidth(const QWidget* view);
void setToolbarItemWidth(QWidget* view, double width);

// Gives column i of the model the identifier keys[i] (header data under kColumnIdentifierRole),
// adding columns as needed. Answers whether the model took them.
inline constexpr int kColumnIdentifierRole = Qt::UserRole + 0x4b56;
bool setColumnsIdentifierWithKeys(QAbstractItemView* table, const QStringList& keys);
// The cell widgets that exist in the column, row by row (none is made); the first of them at
// row 0 or null.
QWidget* firstCellAtColumnIndex(const QAbstractItemView* table, int column);
std::vector<QWidget*> cellsAtColumnIndex(const QAbstractItemView* table, int column);

// Removes the last character when the shown number is greater than the limit.
void limitNumberTo(QLineEdit* field, float limit);
// Strokes a 3-point black guide: from 50 points left of the field to its origin, and across
// the field at half its height.
void showArrowForView(const QWidget* field, QPainter& painter);
