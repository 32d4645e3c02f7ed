#pragma once
// ZVColorBindedWell: the colour well of the inspectors that can show and choose a named colour
// of the document. With a title it shows the named colour's name beside a square swatch. A
// click on the swatch does what a click on every well does: the colour panel shows the value's
// colour and what is picked there becomes the value. The arrow at the swatch's right end pops up
// the "Color Menu" of the document's named colours (rows of ZVColorPopupView) with "Add New
// Color..." (a menu open on every click held the pointer, so the panel's picks never arrived);
// a right click offers "Rename" and "Remove Color" (or "Add New Color"
// without a title). Choosing a named colour, adding one and renaming report to the delegate —
// the inspector, which performs the binding; the well itself only shows. A well whose "value"
// binding is set binds a chosen colour itself: the owner is the object at the bound key path
// without its last key, the key its last key (at the selected keytime of a keyframe attribute).
//
// Renaming happens inline: a field over the title commits with Return (or when it loses the
// focus) and cancels with Escape. A name already taken by another named colour gets the next
// free number; the named colour's own name is not counted as taken.
#include "inspector/ZTGradientColorWell.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <functional>
#include <memory>


class ZVBindContainer;
class ZVBindProperty;
class ZVColorBindedWell;
namespace ns {
class UndoManager;
}

// The inspector's side; an empty member is a method the delegate does not have.
struct ZVColorBindedWellDelegate {
    std::function<void(ZVColorBindedWell&, const std::shared_ptr<ZVBindProperty>&)> handleToBindProperty;
    std::function<void(ZVColorBindedWell&)> handleRemoveBindProperty;
    // The named colour that now carries the name, or null.
    std::function<std::shared_ptr<ZVBindProperty>(ZVColorBindedWell&, const QString&)> handleNameChanged;
};

// The inline name field: Return commits, Escape cancels.
class ZVWellNameField : public QLineEdit {
    Q_OBJECT
public:
    explicit ZVWellNameField(QWidget* parent);
signals:
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

class ZVColorBindedWell : public ZTGradientColorWell {
    Q_OBJECT
public:
    explicit ZVColorBindedWell(QWidget* parent = nullptr);
    ~ZVColorBindedWell() override;

    const QString& title() const { return title_; }
    void setTitle(const QString& title);
    const ZVColorBindedWellDelegate& delegate() const { return delegate_; }
    void setDelegate(ZVColorBindedWellDelegate d) { delegate_ = std::move(d); }
    // The current document's binding container (through PMGlobalHelper), unless one is given.
    std::shared_ptr<ZVBindContainer> bindContainer() const;
    void setBindContainer(const std::shared_ptr<ZVBindContainer>& container) { container_ = container; }
    std::shared_ptr<ns::UndoManager> undoManager() const;

    // ---- Menus and actions ----
    // The named colours of the document (kind 1) as rows, a separator and "Add New Color...".
    QMenu* popupMenu();
    QMenu* currentMenu() const { return currentMenu_; }
    // "Rename Menu": "Rename" and "Remove Color" with a title, else "Add New Color".
    QMenu* renameMenu();
    void colorClicked(const std::shared_ptr<ZVBindProperty>& property, class ZVColorPopupView* row);
    void handleAddNewColor();
    void handleRename();
    void handleRemoveColor();
    void handleDeleteProperty(const std::shared_ptr<ZVBindProperty>& property);
    // Undoable: the colour and title before come back.
    void setNewColor(const cg::Color& color, const QString& title);
    // The title, with an undo that gives back the one shown before (and a redo this one).
    void setTitleWithUndo(const QString& title);
    void makeNameTextFieldTopFrontWithTitle(const QString& name);
    ZVWellNameField* nameTextFieldTop() const { return nameTextFieldTop_; }
    // The second name field, in its own 150 × 22 holder (inset by 2 and 1 points); both are
    // made on first read. Ending an edit in it renames as the inline field does.
    ZVWellNameField* nameTextField();
    QWidget* textContainerView();
    // Ends the inline rename with `text` (what Return does).
    void commitRename(const QString& text);
    void cancelRename();
    cg::Point clickedLocation() const { return clickedLocation_; }
    // Title area, y up: from the swatch's right edge + 5 to the menu arrow.
    cg::Rect textRect() const;
    // The arrow that pops up the named colours, y up: the right end of the fill area.
    cg::Rect menuRect() const;

    void buttonClicked(ZTColorSource& sender) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void drawCellInsideRect(QPainter& painter, const cg::Rect& rect) override;

private:
    void bindPropertyRemoved(const ns::Notification& n);
    void removeNameField();
    // The rename both fields end in: a unique name, the delegate told, the menu's row renamed.
    void renameTo(const QString& text);
    void popUp(QMenu* menu);

    QString title_;
    ZVColorBindedWellDelegate delegate_;
    std::weak_ptr<ZVBindContainer> container_;
    QPointer<QMenu> currentMenu_;
    QPointer<QMenu> renameMenu_;
    QPointer<ZVWellNameField> nameTextFieldTop_;
    QPointer<ZVWellNameField> nameTextField_;
    QPointer<QWidget> textContainerView_;
    cg::Point clickedLocation_{};
    bool popsUpMenus_ = true;
};
