#pragma once
// ZTGradientStopsView: the strip of the gradient editor. It draws the gradient from its first
// stop (left) to its last (right) with a knob under each stop, the selected one framed in blue.
// A press on a knob selects that stop and a drag moves it between its neighbours (the two end
// stops stay at the ends: they are the gradient's start and end points, moved on the canvas);
// a double click on the strip asks for a stop there; Delete asks to remove the selected stop.
// It changes nothing itself: its signals go to the inspector, which edits the layer.
#include "platform/cg/Color.h"

#include <QWidget>

#include <vector>

class ZTGradientStopsView : public QWidget {
    Q_OBJECT
public:
    struct Stop {
        double location = 0;
        cg::Color color;
    };
    static constexpr int kNoStop = -1;

    explicit ZTGradientStopsView(QWidget* parent = nullptr);

    void setStops(std::vector<Stop> stops, int selected);
    const std::vector<Stop>& stops() const { return stops_; }
    int selectedIndex() const { return selected_; }
    // Whether a drag started on a stop is going on.
    bool isDragging() const { return dragging_ != kNoStop; }

    // ---- Geometry, in widget pixels ----
    QRectF barRect() const;
    // The centre of a stop's knob.
    QPointF knobCentre(int index) const;
    double locationAtX(double x) const;

signals:
    void stopSelected(int index);
    void stopDragBegan(int index);
    void stopMoved(int index, double location);
    void stopDragEnded(int index);
    void addStopRequested(double location);
    void removeStopRequested(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int knobAt(QPointF p) const;
    void endDrag();

    std::vector<Stop> stops_;
    int selected_ = kNoStop;
    int dragging_ = kNoStop;
};
