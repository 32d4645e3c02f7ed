#include "platform/ui/Popover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {
// The gap between the rectangle and the popover.
constexpr int kGap = 4;
} // namespace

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

QPoint Popover::placement(const QRect& a, const QSize& size, Edge edge, const QRect& available) {
    auto at = [&a, &size](Edge e) -> QPoint {
        switch (e) {
        case Edge::MinX:
            return {a.left() - kGap - size.width(), a.center().y() - size.height() / 2};
        case Edge::MaxX:
            return {a.right() + 1 + kGap, a.center().y() - size.height() / 2};
        case Edge::MinY:
            return {a.center().x() - size.width() / 2, a.top() - kGap - size.height()};
        case Edge::MaxY:
            break;
        }
        return {a.center().x() - size.width() / 2, a.bottom() + 1 + kGap};
    };
    QPoint p = at(edge);
    if (available.isEmpty())
        return p;
    // Where the asked edge leaves no room, the popover opens at the opposite edge if that has
    // room; either way it then slides along the screen to lie wholly inside it, as near its
    // control as it can.
    auto fits = [&available, &size](QPoint q) { return available.contains(QRect(q, size)); };
    auto opposite = [](Edge e) {
        switch (e) {
        case Edge::MinX: return Edge::MaxX;
        case Edge::MaxX: return Edge::MinX;
        case Edge::MinY: return Edge::MaxY;
        case Edge::MaxY: break;
        }
        return Edge::MinY;
    };
    const bool horizontal = edge == Edge::MinX || edge == Edge::MaxX;
    auto fitsAcross = [&](QPoint q) {
        return horizontal ? q.x() >= available.left() && q.x() + size.width() - 1 <= available.right()
                          : q.y() >= available.top() && q.y() + size.height() - 1 <= available.bottom();
    };
    if (!fitsAcross(p) && fitsAcross(at(opposite(edge))))
        p = at(opposite(edge));
    if (!fits(p)) {
        p.setX(std::clamp(p.x(), available.left(), std::max(available.left(), available.right() + 1 - size.width())));
        p.setY(std::clamp(p.y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height())));
    }
    return p;
}

void Popover::showRelativeToRect(const QRect& rect, QWidget* view, Edge edge) {
    if (!view)
        return;
    const QRect local = rect.isEmpty() ? view->rect() : rect;
    anchorView_ = rect.isEmpty() ? view : nullptr;
    const QRect anchor(view->mapToGlobal(local.topLeft()), local.size());
    adjustSize();
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = view->screen();
    move(placement(anchor, size(), edge, screen ? screen->availableGeometry() : QRect()));
    show();
    raise();
    activateWindow();
    setFocus(Qt::PopupFocusReason);
    if (!filtering_) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
}

bool Popover::performClose() {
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
        if (!inside && !onAnchor && !frameGeometry().contains(global))
            performClose();
    } else if (event->type() == QEvent::KeyPress && isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_Escape && widget && (widget == this || isAncestorOf(widget))) {
            performClose();
            return true;
        }
    }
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
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

} // namespace ui
