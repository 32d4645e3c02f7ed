#pragma once
// ui::WidgetEventSource: the application's tracking-loop event source. While a tool tracks a
// press, nextDragOrUp() runs a nested Qt event loop until the widget's next mouse move or
// left release; other input (keys, wheel, further presses) is swallowed, as the platform's
// modal tracking does, while painting and timers go on. The caller runs the tracking inside
// the run loop's event-tracking mode, so default-mode delayed calls wait for the release.
// Moves that arrive together (the loop was busy drawing a step) are kept in order, so no move
// and no release is lost.
#include "platform/ui/Event.h"

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <deque>

namespace ui {

class WidgetEventSource : public QObject, public EventSource {
public:
    explicit WidgetEventSource(QWidget* widget);
    ~WidgetEventSource() override;

protected:
    std::optional<Event> takeNextDragOrUp() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runUntilCaptured();

    QPointer<QWidget> widget_;
    std::deque<Event> captured_;
    QEventLoop* loop_ = nullptr;
};

} // namespace ui
