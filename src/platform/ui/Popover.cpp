/*
 * Shows a frameless window beside an anchor rectangle and closes it on Escape or on a press
 * elsewhere. Showing installs an application-wide event filter, since outside presses go to other
 * widgets; hiding removes it again and emits didClose. The filter and the key handler both close
 * through performClose, which asks the veto handler first.
 */
#include "platform/ui/Popover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

Popover::Popover(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
}

Popover::~Popover() {
    if (filtering_)
        qApp->removeEventFilter(this);
}

void Popover::setContentWidget(QWidget* content) {
    if (content_)
        content_->deleteLater();
    content_ = content;
    if (content) {
        content->setParent(this);
        layout()->addWidget(content);
    }
    adjustSize();
}

void Popover::showRelativeToRect(const QRect& rect, QWidget* view, Edge edge) {
    if (!view)
        return;
    const QRect local = rect.isEmpty() ? view->rect() : rect;
    // Remembered only when the whole view is the anchor. With a smaller rectangle, a press on the
    // view counts as outside.
    anchorView_ = rect.isEmpty() ? view : nullptr;
    const QRect anchor(view->mapToGlobal(local.topLeft()), local.size());
    adjustSize();
    move(placementBeside(anchor, size(), edge, availableGeometry(view)));
    show();
    raise();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
    // A second show while visible passes through no hideEvent, so the flag is still set and the
    // filter stays installed once.
    if (!filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
}

bool Popover::performClose() {
    // An already hidden popover counts as closed, and the veto handler is not asked.
    if (!isVisible())
        return true;
    if (!mayClose())
        return false;
    close();
    return true;
}

void Popover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        performClose();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Popover::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && isVisible()) {
        auto* press = static_cast<QMouseEvent*>(event);
        const QPoint global = press->globalPosition().toPoint();
        // A press anywhere outside the popover (its own widgets included) closes it.
        auto* widget = qobject_cast<QWidget*>(watched);
        const bool inside = widget && (widget == this || isAncestorOf(widget));
        const bool onAnchor = widget && anchorView_ && (widget == anchorView_ || anchorView_->isAncestorOf(widget));
        // The frame test also spares presses within the popover whose receiver is not one of its
        // widgets.
        if (!inside && !onAnchor && !frameGeometry().contains(global))
            performClose();
    } else if (event->type() == QEvent::KeyPress && isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_Escape && widget && (widget == this || isAncestorOf(widget))) {
            performClose();
            // Escape is consumed even when the handler vetoes, so the content never sees the key.
            return true;
        }
    }
    // An outside press is not consumed: it closes the popover and still reaches the widget it was
    // meant for.
    return QWidget::eventFilter(watched, event);
}

void Popover::hideEvent(QHideEvent* event) {
    if (filtering_) {
        qApp->removeEventFilter(this);
        filtering_ = false;
    }
    QWidget::hideEvent(event);
    emit didClose();
}

void Popover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.setBrush(palette().color(QPalette::Window));
    // The half-pixel inset keeps the 1-pixel outline whole: at width 100 the path runs from 0.5 to
    // 99.5 and the stroke covers 0 to 100.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace ui
