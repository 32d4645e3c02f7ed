/*
 * Lets a caller pull the drags and the release of a mouse drag one at a time from an ordinary
 * loop. When nothing is queued, takeNextDragOrUp runs a nested event loop; an application-wide
 * filter queues the next move or left release, translated to the widget's coordinates, and quits
 * that loop. The filter acts only while loop_ is set, that is, during a wait.
 */
#include "platform/ui/WidgetEventSource.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>

namespace ui {

WidgetEventSource::WidgetEventSource(QWidget* widget) : widget_(widget) {}

WidgetEventSource::~WidgetEventSource() {
    if (loop_)
        loop_->quit();
}

std::optional<Event> WidgetEventSource::takeNextDragOrUp() {
    if (captured_.empty()) {
        if (!widget_ || !QApplication::instance())
            return std::nullopt;
        runUntilCaptured();
    }
    // Still empty when the wait ended without a mouse event, for instance because the widget was
    // destroyed.
    if (captured_.empty())
        return std::nullopt;
    const Event next = captured_.front();
    captured_.pop_front();
    // The drag ends with its release: nothing after it belongs to this drag.
    if (next.isMouseUp())
        captured_.clear();
    return next;
}

void WidgetEventSource::runUntilCaptured() {
    QEventLoop loop;
    loop_ = &loop;
    QApplication::instance()->installEventFilter(this);
    // The filter ignores events once the widget is gone, so without this connection the loop would
    // keep waiting.
    QObject::connect(widget_.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    QApplication::instance()->removeEventFilter(this);
    loop_ = nullptr;
}

bool WidgetEventSource::eventFilter(QObject* watched, QEvent* event) {
    if (!loop_ || !widget_)
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!watched->isWidgetType())
            return false;
        // Releasing another button is swallowed and does not end the drag.
        if (event->type() == QEvent::MouseButtonRelease && mouse->button() != Qt::LeftButton)
            return true;
        // The receiver may be another widget, so the position is mapped from global coordinates
        // and can lie outside widget_.
        const QPointF local = widget_->mapFromGlobal(mouse->globalPosition());
        QMouseEvent mapped(mouse->type(), local, mouse->globalPosition(), mouse->button(), mouse->buttons(),
                           mouse->modifiers());
        const EventType type = event->type() == QEvent::MouseMove ? EventType::LeftMouseDragged : EventType::LeftMouseUp;
        captured_.push_back(eventFromQtMouse(mapped, type, widget_->height()));
        loop_->quit();
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ShortcutOverride:
        // New presses, keys and wheel turns are swallowed during the wait; other events, such as
        // painting and timers, pass.
        return true;
    default:
        return false;
    }
}

} // namespace ui
