#pragma once
// Lays out an inspector row: labelled number fields, check boxes, pop-ups and wells on a grid,
// each control bound to a key path of the row's controller (`prefix` + the key).
#include "inspector/InspectorBindings.h"
#include "inspector/PMSelectorCells.h"
#include "inspector/PMStepTextField.h"
#include "inspector/ZTGradientColorWell.h"
#include "inspector/ZVColorBindedWell.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

#include <memory>

struct PMSelectorCellBuilder {
    PMSelectorTableCellView* cell;
    std::shared_ptr<ns::Object> owner;
    QGridLayout* grid;
    // What the bound key paths begin with.
    QString prefix = QStringLiteral("selectedPathContainer.");
    int row = 0;
    int column = 0;

    PMSelectorCellBuilder(PMSelectorTableCellView* c, std::shared_ptr<ns::Object> o, int height)
        : cell(c), owner(std::move(o)), grid(new QGridLayout(c)) {
        cell->setFixedHeight(height);
        grid->setContentsMargins(8, 3, 8, 3);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(2);
    }
    void nextRow() {
        ++row;
        column = 0;
    }
    void place(QWidget* w, int span = 1) {
        grid->addWidget(w, row, column, 1, span);
        column += span;
    }
    QLabel* label(const QString& text) {
        auto* l = new QLabel(text, cell);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont f = l->font();
        f.setPointSizeF(f.pointSizeF() * 0.9);
        l->setFont(f);
        // A title is never squeezed below its text: the fields beside it give way first.
        l->setMinimumWidth(l->sizeHint().width());
        place(l);
        return l;
    }
    PMStepTextField* number(const QString& title, const char* key, double increment = 1, double min = -10000,
                            double max = 10000) {
        label(title);
        auto* field = new PMStepTextField(cell);
        field->setObjectName(QString::fromLatin1(key));
        field->setIncrement(increment);
        field->setMinValue(min);
        field->setMaxValue(max);
        field->setMinimumWidth(44);
        field->bindValue(owner, prefix + QString::fromLatin1(key));
        place(field);
        return field;
    }
    QCheckBox* check(const QString& title, const char* key, int span = 2) {
        auto* box = new QCheckBox(title, cell);
        box->setObjectName(QString::fromLatin1(key));
        InspectorBinders::bindCheckBox(box, owner, prefix + QString::fromLatin1(key));
        place(box, span);
        return box;
    }
    // `span` columns let a long title (“Relative to Layer”) take the room of the columns
    // beside it rather than widen the whole row.
    QComboBox* popup(const QString& title, const char* key, const QStringList& items, int span = 1) {
        label(title);
        auto* box = new QComboBox(cell);
        box->setObjectName(QString::fromLatin1(key));
        box->addItems(items);
        InspectorBinders::bindPopUpIndex(box, owner, prefix + QString::fromLatin1(key));
        place(box, span);
        return box;
    }
    // A bound well shows and chooses the document's named colours (PMSelectorBindWells.h).
    ZTGradientColorWell* well(const QString& title, int tag, bool bound = false) {
        if (!title.isEmpty())
            label(title);
        auto* w = bound ? new ZVColorBindedWell(cell) : new ZTGradientColorWell(cell);
        w->setIdentifier(cell->identifier());
        w->setFixedSize(bound ? 104 : 52, 24);
        if (tag)
            cell->setTag(w, tag);
        place(w);
        return w;
    }
    void stretch() { grid->setColumnStretch(grid->columnCount(), 1); }
};

