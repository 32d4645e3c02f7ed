/*
 * Zooms a widget about a point and keeps that point still on screen inside the surrounding scroll
 * area. Ctrl with the wheel and zoomViewByFactor both end in zoomAtPoint, which works out the new
 * visible rectangle, then resizes the widget and moves the scroll bars to match. Points and
 * rectangles are in unscaled coordinates, while scroll bar values and viewport sizes are in
 * pixels, so scale_ converts between them.
 */
#include "canvas/UNZoomView.h"

#include "platform/ns/NotificationCenter.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

UNZoomView::UNZoomView(QSize baseSize, QWidget* parent) : QWidget(parent), baseSize_(baseSize) { resize(baseSize_); }

UNZoomView* UNZoomView::fromInterfaceFile(QSize baseSize, QWidget* parent) {
    auto* view = new UNZoomView(baseSize, parent);
    view->minimumScale_ = 0;
    view->maximumScale_ = 0;
    return view;
}

QScrollArea* UNZoomView::scrollArea() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return area;
    return nullptr;
}

cg::Rect UNZoomView::clipBounds() const {
    QScrollArea* area = scrollArea();
    if (!area)
        return {0, 0, width() / scale_, height() / scale_};
    const QSize port = area->viewport()->size();
    return {area->horizontalScrollBar()->value() / scale_, area->verticalScrollBar()->value() / scale_,
            port.width() / scale_, port.height() / scale_};
}

// A zoom keeps the point at the same fraction of the visible rectangle. With bounds (100, 50, 200,
// 100), point (150, 75), a 200 by 100 frame and scale 2, both fractions are 0.25, the new size is
// 100 by 50 and the origin becomes (125, 62.5). An empty side gives fraction 0, which avoids a
// division by zero.
cg::Rect UNZoomView::zoomedBounds(cg::Rect b, cg::Size frame, double scale, cg::Point p) {
    const double s = std::clamp(scale, kMinimumScale, kMaximumScale);
    const double u = b.size.width > 0 ? double(float((p.x - b.origin.x) / b.size.width)) : 0;
    const double v = b.size.height > 0 ? double(float((p.y - b.origin.y) / b.size.height)) : 0;
    const double w = frame.width / s, h = frame.height / s;
    return {p.x - w * u, p.y - h * v, w, h};
}

void UNZoomView::scrollWheel(bool command, double deltaY, QPoint viewportPosition) {
    if (!command)
        return;
    zoom(float(scale_) * (deltaY > 0 ? 0.92f : 1.08f), viewportPosition);
}

void UNZoomView::zoom(float scale, QPoint viewportPosition) {
    const cg::Rect b = clipBounds();
    zoomAtPoint(double(scale), {b.origin.x + viewportPosition.x() / scale_, b.origin.y + viewportPosition.y() / scale_});
}

void UNZoomView::zoomAtPoint(double scale, cg::Point point) {
    if (!std::isfinite(scale) || !std::isfinite(point.x) || !std::isfinite(point.y))
        return;
    const double s = std::clamp(scale, kMinimumScale, kMaximumScale);
    QScrollArea* area = scrollArea();
    const QSize port = area ? area->viewport()->size() : size();
    // clipBounds divides by scale_, so the old visible rectangle must be read before scale_
    // changes.
    const cg::Rect bounds = zoomedBounds(clipBounds(), {double(port.width()), double(port.height())}, s, point);
    scale_ = s;
    // The resize comes before the scroll bars move, because a scroll bar clamps its value to its
    // range and that range follows the widget's size.
    resize(std::max(1, int(std::lround(baseSize_.width() * s))), std::max(1, int(std::lround(baseSize_.height() * s))));
    if (area) {
        area->horizontalScrollBar()->setValue(int(std::lround(bounds.origin.x * s)));
        area->verticalScrollBar()->setValue(int(std::lround(bounds.origin.y * s)));
    }
    update();
    viewDidChangeScale();
    ns::NotificationCenter::defaultCenter().postNotificationName(kDidChangeScaleNotification, ns::Value());
}

void UNZoomView::zoomViewByFactor(double scale) {
    const cg::Rect b = clipBounds();
    zoomAtPoint(scale, {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
}

void UNZoomView::wheelEvent(QWheelEvent* event) {
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QWidget::wheelEvent(event); // the scroll area scrolls
        return;
    }
    QScrollArea* area = scrollArea();
    const QPoint at = area ? area->viewport()->mapFrom(this, event->position().toPoint()) : event->position().toPoint();
    scrollWheel(true, event->angleDelta().y(), at);
    event->accept();
}

void UNZoomView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.scale(scale_, scale_);
    drawContents(painter);
}
