#pragma once
// PMToolbar: a toolbar whose items are validated by their targets. validateVisibleItems asks
// the target of every visible item, in order, to validate it (validateToolbarItem); the target
// enables or disables the item itself. Items without a target are left as they are: the
// toolbar runs no validation of its own.
#include <QPointer>
#include <QToolBar>

class PMToolbarItemValidating {
public:
    virtual ~PMToolbarItemValidating() = default;
    virtual void validateToolbarItem(QAction* item) = 0;
};

class PMToolbar : public QToolBar {
    Q_OBJECT
public:
    using QToolBar::QToolBar;

    // The target that validates `item` (null: none). The target must outlive the item or be
    // set back to null.
    static void setItemTarget(QAction* item, PMToolbarItemValidating* target);
    static PMToolbarItemValidating* itemTarget(const QAction* item);

    void validateVisibleItems();
};
