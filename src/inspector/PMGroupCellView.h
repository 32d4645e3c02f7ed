#pragma once
// The views of the layer outline, and the focus-less table of the dynamic inspectors.
//
// PMGroupCellView is the cell of one layer row: icon, name (edited in place), an extra sign
// ("M" on a mask layer), and eye and lock buttons. A button shows while the mouse is over the
// row or while it is on (eye on: the layer is hidden; lock on: the layer is locked); only one
// row shows hover buttons at a time, since a row the mouse enters posts
// "PMGroupCellMouseEnterNotification" and the others hide theirs. Clicking a button sets the
// layer's flag through its undoable inspector setter; the buttons follow the flags.
//
// Renaming starts in the outline (startRenaming); it ends when the name field's editing
// finishes (Return or leaving it): a changed text becomes the layer's name, the field stops
// being editable and gives up the focus. Escape puts the name back and ends it too.
#include "foundation/ui/PMOutlineView.h"
#include "inspector/PMSelectorTableView.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/Object.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>

#include <memory>
#include <vector>

class PMPathGroup;
namespace cg {
class Image;
}

class PMGroupCellView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kMouseEnterNotification = QStringLiteral("PMGroupCellMouseEnterNotification");
    // The userInfo key naming the cell that was entered (its address as a number, only
    // compared while the poster is alive).
    static inline const QString kCellKey = QStringLiteral("cell");

    explicit PMGroupCellView(QWidget* parent = nullptr);
    ~PMGroupCellView() override;

    QLineEdit* titleField() const { return titleField_; }
    QLabel* extraSignTextField() const { return extraSignTextField_; }
    QToolButton* showEyeButton() const { return showEyeButton_; }
    QToolButton* lockedButton() const { return lockedButton_; }
    QLabel* iconImageView() const { return iconImageView_; }

    std::shared_ptr<PMPathGroup> pathGroupOwner() const { return pathGroupOwner_.lock(); }
    // Shows the layer: name, icon (its generated icon when it has none yet), extra sign and
    // flags, and follows its hidden and locked flags from now on.
    void setPathGroupOwner(const std::shared_ptr<PMPathGroup>& layer);
    void setIconImage(const std::shared_ptr<cg::Image>& image);
    std::shared_ptr<cg::Image> iconImage() const { return iconImage_; }
    void setExtraSign(const QString& sign);

    // Mouse tracking; `entered` is the platform's mouseEntered:, with no event.
    void mouseEntered();
    void mouseExited();
    // The cell asks where the mouse is, as a new tracking area does.
    void createTrackingArea();
    bool isTextFieldInFocus() const;
    // Kept for the cell's wiring; it does nothing: the eye button's own click sets the flag.
    void eyeClicked() {}
    // Whether the cell shows its hover state (entered and not yet left).
    bool isHovered() const { return hovered_; }
    void startRenaming();
    void controlTextDidEndEditing();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void groupCellMouseEntered(const ns::Notification& n);
    void buttonStateChanged(QToolButton* button);
    void followFlags();

    QPointer<QLabel> iconImageView_;
    QPointer<QLineEdit> titleField_;
    QPointer<QLabel> extraSignTextField_;
    QPointer<QToolButton> showEyeButton_;
    QPointer<QToolButton> lockedButton_;
    std::weak_ptr<PMPathGroup> pathGroupOwner_;
    std::shared_ptr<cg::Image> iconImage_;
    ns::NotificationCenter::Token enterToken_;
    std::vector<std::shared_ptr<ns::Object::Observation>> flagObservations_;
    bool renaming_ = false;
    QPalette editingPalette_, readOnlyPalette_;
    bool hovered_ = false;
};

// The selection of an outline row.
class PMGroupTableRowView {
public:
    // Fills the row with the selected-content background unless the outline highlights nothing.
    static void drawSelectionInRect(QPainter& painter, const QRect& rect, const QTreeView& outline);
};

// The outline view: alternate rows in a neutral tint of the base colour under the rows, the
// selection drawn by PMGroupTableRowView. It takes the keyboard focus like every tree view
// (a click, F6): the arrow keys then move the row selection (Shift extends it) and stop here,
// never reaching the canvas, which would nudge the layers.
class PMGroupOutlineView : public PMOutlineView {
    Q_OBJECT
public:
    explicit PMGroupOutlineView(QWidget* parent = nullptr);
    // The background of a row (even rows the base colour, odd rows the alternate one).
    QColor rowBackground(int row) const;
    // Where the disclosure triangle of a row whose branch area is `branches` sits: on the
    // row's own background (the selection's colour while the row is selected), no square of
    // its own behind it.
    QRect disclosureRect(const QRect& branches) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A table that never takes the keyboard focus, on a light grey background under a light
// colour scheme (decided once, when it is made); the dynamic attribute tables use it.
class PMNoRespTableView : public PMSelectorTableView {
    Q_OBJECT
public:
    static inline const QColor kLightBackground = QColor(0xEB, 0xEB, 0xEB);
    explicit PMNoRespTableView(QWidget* parent = nullptr);
    static bool acceptsFirstResponder() { return false; }
    bool usesLightBackground() const { return light_; }

private:
    void setup();
    bool light_ = false;
};
