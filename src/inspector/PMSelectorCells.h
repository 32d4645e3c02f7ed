#pragma once
// The small classes the inspector's rows are made of: the row view with its named outlets
// (which the inspector configures by name) and its controls found by tag; a row that can host
// the shared colour picker; two plain panels whose light or dark look is decided once, when
// they are made; a font-family pop-up whose items show in their own typeface; and a pop-up
// drawn without border.
#include "inspector/ZTColorPickerView.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <map>

class ZTGradientColorWell;

class PMSelectorTableCellView : public QWidget {
    Q_OBJECT
public:
    explicit PMSelectorTableCellView(const QString& identifier, QWidget* parent = nullptr);

    const QString& identifier() const { return identifier_; }
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

    QPointer<QLabel> titleLabel;
    QPointer<QLabel> subText1;
    QPointer<ZTGradientColorWell> gradientWell;
    QPointer<ZTGradientColorWell> colorWell;
    QPointer<ZTGradientColorWell> toColorWell;
    QPointer<QPushButton> button1;
    QPointer<QComboBox> fontPopup;
    QPointer<QComboBox> fontTypePopup;

    // Controls other than the outlets are found by their tags.
    void setTag(QWidget* control, int tag) { tags_[tag] = control; }
    QWidget* viewWithTag(int tag) const;
    // The row's controls in the order Tab visits them.
    QList<QWidget*> focusableControls() const;

    // Kept for the interface file's wiring; they do nothing.
    void openColorPicker() {}
    void aboundDidChange() {}
    void apply() {}

private:
    QString identifier_;
    QString name_;
    std::map<int, QPointer<QWidget>> tags_;
};

class PMSelectorCellView : public PMSelectorTableCellView {
    Q_OBJECT
public:
    using PMSelectorTableCellView::PMSelectorTableCellView;
    // Takes the shared colour picker into this row (inset 5 points left and right).
    void activateColorPanelView();
    ZTColorPickerView* colorPickerView() const { return colorPickerView_; }

private:
    QPointer<ZTColorPickerView> colorPickerView_;
};

// The panel look: background "#DCDCDC" with a "#CDCDCE" border in light appearance,
// "#2D2E30" in dark; decided once, at creation.
class PMCustomPosView : public QWidget {
    Q_OBJECT
public:
    explicit PMCustomPosView(QWidget* parent = nullptr);
    bool isDarkLook() const { return dark_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dark_ = false;
};

class PMCheckBoxView : public PMSelectorCellView {
    Q_OBJECT
public:
    explicit PMCheckBoxView(const QString& identifier, QWidget* parent = nullptr);
    bool isDarkLook() const { return dark_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dark_ = false;
};

class PMFontPopupButton : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    // Adds the families, then shows every item in its own typeface where one exists.
    void addItemsWithTitles(const QStringList& titles);
};

// A pop-up that shows only its title and arrow, without a border.
class PMTestPopupCell : public QComboBox {
    Q_OBJECT
public:
    explicit PMTestPopupCell(QWidget* parent = nullptr) : QComboBox(parent) { setFrame(false); }
};
