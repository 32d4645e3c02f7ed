#pragma once
// ZVTimingFunctionView: the small editor of a cubic timing curve in the keyframe inspector's
// timing popover. It shows the curve from (0, 0) to (1, 1) with its two control points as
// round handles the user drags.
//
// Timing space maps onto `canvasRect` (the bounds inset 10 points left and right, 40 top and
// bottom; view coordinates y up): x 0 is its left edge and 1 its right edge, y 0 its vertical
// middle, 1 its top and -1 its bottom, so curves that overshoot stay visible. The control
// points are kept in both forms (firstX… in timing space, firstP… in view points); setting
// either form sets the other, and an equal value changes nothing. A drag places no limit on a
// handle: values below 0, above 1 or beyond ±1 pass on unchanged.
//
// The four values are the editor's whole contract with its popover: they are observable
// through state() ("firstX", "firstY", "secondX", "secondY"), and a nil written through
// key-value coding sets 0. The curve is the path of a shape layer; a change outside a drag
// morphs the old curve into the new over 0.15 s (a path animation on that layer), a drag
// moves it directly. The view is used at the size it was made at: the curve layer keeps the
// frame of its creation and stored points are not recomputed when the bounds change.
#include "platform/cg/BezierPath.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/Object.h"
#include "platform/ui/Event.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class ZVTimingFunctionView;
namespace ca {
class ShapeLayer;
}
namespace ui {
class EventSource;
}

// The observable face of the editor.
class ZVTimingFunctionViewState : public ns::Object {
    NS_DECLARE_CLASS(ZVTimingFunctionViewState)
public:
    ZVTimingFunctionViewState() = default;
    double firstX() const;
    double firstY() const;
    double secondX() const;
    double secondY() const;
    void setFirstX(double v);
    void setFirstY(double v);
    void setSecondX(double v);
    void setSecondY(double v);
    // Nil for one of the four values sets it to 0; any other key is ignored.
    void setNilValueForKey(const QString& key) override;

private:
    friend class ZVTimingFunctionView;
    // Stores one value and announces it (no view: the values are all there is).
    void store(double& field, double v, const QString& key);

    QPointer<ZVTimingFunctionView> view_;
    double firstX_ = 0, firstY_ = 0, secondX_ = 0, secondY_ = 0;
};

class ZVTimingFunctionView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHandleSize = 8;
    static constexpr double kMorphDuration = 0.15;

    explicit ZVTimingFunctionView(QWidget* parent = nullptr);
    ~ZVTimingFunctionView() override;

    const std::shared_ptr<ZVTimingFunctionViewState>& state() const { return state_; }

    double firstX() const { return state_->firstX_; }
    double firstY() const { return state_->firstY_; }
    double secondX() const { return state_->secondX_; }
    double secondY() const { return state_->secondY_; }
    void setFirstX(double x);
    void setFirstY(double y);
    void setSecondX(double x);
    void setSecondY(double y);
    cg::Point firstP() const { return firstP_; }
    cg::Point secondP() const { return secondP_; }
    void setFirstP(cg::Point p);
    void setSecondP(cg::Point p);

    // The bounds inset by 10 points left and right and 40 top and bottom.
    cg::Rect canvasRect() const;
    cg::Rect viewBounds() const { return {0, 0, double(width()), double(height())}; }
    // The 8 by 8 square centred on a point: a handle's hit and drawing area.
    static cg::Rect controlPointRectForPoint(cg::Point p);
    cg::Point viewPointFromTimingFunctionPoint(cg::Point p) const;
    cg::Point timingFunctionPointFromViewPoint(cg::Point p) const;

    // Rebuilds the curve and shows it (morphing from the last one unless in a drag).
    void updateDisplay();
    const cg::BezierPath& timingPath() const { return timingPath_; }
    std::shared_ptr<ca::ShapeLayer> timingPathLayer();
    bool animatePathDraw() const { return animatePathDraw_; }
    // Redraws of the view itself (tests).
    int displayCount() const { return displayCount_; }

    // As the popover's interface file wakes it: the handles at (10, 10) and (20, 20) shown at
    // once, later changes animated.
    void awakeFromNib();

    // A press: drags the handle under it (the first when both are) until the release.
    void mouseDown(const ui::Event& event);
    // Where a press reads the rest of its drag (the view's nested loop unless replaced).
    void setEventSource(std::shared_ptr<ui::EventSource> source) { eventSource_ = std::move(source); }
    // An event's location in view points (y up).
    cg::Point locationOfEvent(const ui::Event& event) const { return event.locationInWindow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setNeedsDisplay();

    std::shared_ptr<ZVTimingFunctionViewState> state_;
    cg::Point firstP_, secondP_;
    cg::BezierPath timingPath_;
    std::shared_ptr<ca::ShapeLayer> timingPathLayer_;
    bool animatePathDraw_ = false;
    int displayCount_ = 0;
    std::shared_ptr<ui::EventSource> eventSource_;
    QTimer morphTimer_;
};
