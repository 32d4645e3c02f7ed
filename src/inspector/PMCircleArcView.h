#pragma once
// PMCircleArcView: the arc editor of an oval's row. It draws the visible arc of the oval
// between a start and an end angle (degrees, counter-clockwise from the positive x axis, y up),
// closed to a pie through the centre when asked, with a round handle at each end that the user
// drags; a dragged angle snaps to 0, 90, 180 and 270 degrees within 10 degrees.
//
// The view's state is an observable object (PMCircleArcState): the user's changes come out as
// changes of "startAngle", "endAngle" and "closed", which the inspector copies into the layer;
// the model's values come in through "startAngle2", "endAngle2" and "closed2", which change the
// same stored values without announcing the user's keys, so a model value is never echoed back.
// A drag is one undo step: the inspector opens an undo group at the press and closes it at the
// release (dragBegan / dragEnded).
#include "platform/cg/Geometry.h"
#include "platform/ns/Object.h"

#include <QPainterPath>
#include <QWidget>

#include <functional>
#include <memory>

class PMCircleArcState : public ns::Object {
    NS_DECLARE_CLASS(PMCircleArcState)
public:
    double startAngle() const { return startAngle_; }
    void setStartAngle(double v);
    double endAngle() const { return endAngle_; }
    void setEndAngle(double v);
    bool closed() const { return closed_; }
    void setClosed(bool v);
    // The model's side: stores without announcing the user's keys.
    double startAngle2() const { return startAngle_; }
    void setStartAngle2(double v);
    double endAngle2() const { return endAngle_; }
    void setEndAngle2(double v);
    bool closed2() const { return closed_; }
    void setClosed2(bool v);

    // Called after every change of the drawn state (the view redraws).
    void setRedraw(std::function<void()> redraw) { redraw_ = std::move(redraw); }

private:
    void redraw() {
        if (redraw_)
            redraw_();
    }
    double startAngle_ = 0;
    double endAngle_ = 0;
    bool closed_ = false;
    std::function<void()> redraw_;
};

class PMCircleArcView : public QWidget {
    Q_OBJECT
public:
    explicit PMCircleArcView(QWidget* parent = nullptr);
    ~PMCircleArcView() override;

    const std::shared_ptr<PMCircleArcState>& state() const { return state_; }
    double offset() const { return offset_; }
    void setOffset(double offset) { offset_ = offset; update(); }

    // ---- Geometry (y-up view points) ----
    cg::Rect circleRect() const;
    cg::Point centre() const;
    double radius() const;
    cg::Point handlePoint(double degrees) const;
    static cg::Rect controlPointRectForPoint(cg::Point p);
    // The angle of a point seen from the centre, 0 to below 360 (an exact -180 stays), snapped.
    double snappedAngleAtPoint(cg::Point p) const;
    static double snapAngle(double degrees);
    // 0 start handle, 1 end handle, -1 none.
    int handleAtPoint(cg::Point p) const;

    // ---- The drag, fed by the mouse (or by tests) ----
    void beginDrag(cg::Point p);
    void continueDrag(cg::Point p);
    void endDrag(cg::Point p);
    // Around every drag that grabbed a handle; the inspector brackets it in one undo group.
    void setDragHandlers(std::function<void()> began, std::function<void()> ended) {
        dragBegan_ = std::move(began);
        dragEnded_ = std::move(ended);
    }

    // The outline and handle paths as drawn (y-up view points), for tests and drawing.
    QPainterPath outlinePath() const;
    QPainterPath handlePath() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    cg::Point toView(const QPointF& qt) const { return {qt.x(), height() - qt.y()}; }
    void applyAngle(cg::Point p);

    std::shared_ptr<PMCircleArcState> state_;
    double offset_ = 5;
    int draggedHandle_ = -1;
    bool tracking_ = false;
    std::function<void()> dragBegan_;
    std::function<void()> dragEnded_;
};
