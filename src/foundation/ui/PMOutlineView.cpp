/*
 * Offers each key press to the delegate before the tree view. A true answer from the delegate ends
 * the key's handling; false leaves it to QTreeView.
 */
#include "foundation/ui/PMOutlineView.h"

PMOutlineView::PMOutlineView(QWidget* parent) : QTreeView(parent) { setFocusPolicy(Qt::NoFocus); }

bool PMOutlineView::performKeyEquivalent(const QKeyEvent& event) {
    // Without a delegate every key counts as unhandled.
    if (event.type() != QEvent::KeyPress || !delegate_)
        return false;
    switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: return delegate_->outlineDidRecieveEnterOrSpaceKey(this);
    case Qt::Key_Backspace: // the platform's Delete key
    case Qt::Key_Delete: return delegate_->outlineViewDidRecieveDeleteKey(this);
    default: return false;
    }
}

void PMOutlineView::keyPressEvent(QKeyEvent* event) {
    if (performKeyEquivalent(*event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}
