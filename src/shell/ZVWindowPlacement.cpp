#include "shell/ZVWindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ZVWindowPlacement {

QSize fittedSize(QSize wanted, QMargins frame, QRect available) {
    const int width = available.width() - frame.left() - frame.right();
    const int height = available.height() - frame.top() - frame.bottom();
    return wanted.boundedTo(QSize(std::max(1, width), std::max(1, height)));
}

QRect frameInside(QRect frame, QRect available) {
    frame.setSize(frame.size().boundedTo(available.size()));
    if (frame.right() > available.right())
        frame.moveRight(available.right());
    if (frame.bottom() > available.bottom())
        frame.moveBottom(available.bottom());
    if (frame.left() < available.left())
        frame.moveLeft(available.left());
    if (frame.top() < available.top())
        frame.moveTop(available.top());
    return frame;
}

QRect cascadedFrame(QRect currentFrame, QSize frameSize, QRect available) {
    QRect next(currentFrame.topLeft() + kCascadeOffset, frameSize.boundedTo(available.size()));
    if (!available.contains(next))
        next.moveTopLeft(available.topLeft());
    return next;
}

namespace {

QMargins shownFrameMargins(const QWidget* window) {
    if (!window || !window->isVisible() || !window->windowHandle())
        return {};
    return window->windowHandle()->frameMargins();
}

} // namespace

QMargins frameMargins(const QWidget* window) {
    const QMargins own = shownFrameMargins(window);
    if (!own.isNull())
        return own;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != window && other->isWindow() && other->windowType() == Qt::Window)
            if (const QMargins margins = shownFrameMargins(other); !margins.isNull())
                return margins;
    return {};
}

QRect availableGeometry(const QWidget* window) {
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1440, 900);
}

} // namespace ZVWindowPlacement
