/*
 * Draws the inspector's panels and gives its rows their look-up of controls. A row finds a control
 * by tag in a map and lists the controls Tab can reach, so that the code filling the table can
 * chain the rows. The two panel classes share one paint routine and pass it the look they read
 * when they were made. The font pop-up styles its items after they are added.
 */
#include "inspector/PMSelectorCells.h"

#include "foundation/PMGlobalHelper.h"
#include "inspector/ZTColorPickerView.h"

#include <QFontDatabase>
#include <QPainter>

namespace {

void paintPanel(QWidget& w, bool dark) {
    QPainter p(&w);
    p.fillRect(w.rect(), dark ? QColor(0x2D, 0x2E, 0x30) : QColor(0xDC, 0xDC, 0xDC));
    if (!dark) {
        p.setPen(QPen(QColor(0xCD, 0xCD, 0xCE), 0.5));
        p.drawRect(QRectF(w.rect()).adjusted(0.25, 0.25, -0.25, -0.25));
    }
}

} // namespace

PMSelectorTableCellView::PMSelectorTableCellView(const QString& identifier, QWidget* parent)
    : QWidget(parent), identifier_(identifier) {
    setObjectName(identifier);
}

QWidget* PMSelectorTableCellView::viewWithTag(int tag) const {
    // An unknown tag and a control already destroyed both give null.
    auto it = tags_.find(tag);
    return it == tags_.end() ? nullptr : it->second.data();
}

// The inner controls of a QComboBox are skipped, so a pop-up counts once. Visibility is asked
// relative to the row, so a row not yet on screen still lists its controls.
QList<QWidget*> PMSelectorTableCellView::focusableControls() const {
    QList<QWidget*> out;
    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() & Qt::TabFocus && w->isVisibleTo(const_cast<PMSelectorTableCellView*>(this)) &&
            !w->parentWidget()->inherits("QComboBox"))
            out << w;
    return out;
}

void PMSelectorCellView::activateColorPanelView() {
    // The first call sets colorPickerView_, so later ones do nothing while that picker exists.
    if (colorPickerView_)
        return;
    ZTColorPickerView* picker = ZTColorPickerView::sharedColorPickerWithFrame(rect().adjusted(5, 0, -5, 0));
    colorPickerView_ = picker;
    picker->setParent(this);
    picker->setGeometry(rect().adjusted(5, 0, -5, 0));
    picker->setAutoFillBackground(true);
    picker->setStyleSheet(QStringLiteral("ZTColorPickerView { background-color: #C3C6C3; border-radius: 5px; }"));
    picker->show();
}

PMCustomPosView::PMCustomPosView(QWidget* parent) : QWidget(parent), dark_(PMGlobalHelper::isDarkMode()) {}

void PMCustomPosView::paintEvent(QPaintEvent*) { paintPanel(*this, dark_); }

PMCheckBoxView::PMCheckBoxView(const QString& identifier, QWidget* parent)
    : PMSelectorCellView(identifier, parent), dark_(PMGlobalHelper::isDarkMode()) {}

void PMCheckBoxView::paintEvent(QPaintEvent*) { paintPanel(*this, dark_); }

void PMFontPopupButton::addItemsWithTitles(const QStringList& titles) {
    addItems(titles);
    for (int i = 0; i < count(); ++i) {
        const QString family = itemText(i);
        // This name is matched without regard to case and takes the system font, since it need not
        // be an installed family.
        if (family.toLower() == QStringLiteral("san francisco")) {
            QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
            system.setPointSize(12);
            setItemData(i, system, Qt::FontRole);
        } else if (QFontDatabase::hasFamily(family)) {
            setItemData(i, QFont(family), Qt::FontRole);
        }
    }
}
