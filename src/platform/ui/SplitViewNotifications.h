#pragma once
// The split views' "did resize subviews" notification. A split view posts it, with itself as
// the sender, each time it has laid out its sections again (a divider dragged, the view
// resized); observers hear every split view of the application and tell them apart by sender.
#include <QObject>

namespace ui {

class SplitViewNotifications : public QObject {
    Q_OBJECT
public:
    static SplitViewNotifications& defaultCenter();
    void postDidResizeSubviews(QObject* splitView) { emit splitViewDidResizeSubviews(splitView); }

signals:
    void splitViewDidResizeSubviews(QObject* splitView);
};

} // namespace ui
