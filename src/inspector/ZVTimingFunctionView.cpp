/*
 * Edits a cubic timing curve through two draggable handles. Each control point exists in two
 * forms: curve values in the observable state object, and a point in y-up view coordinates for
 * drawing and hit testing. A write to one form is converted and passed to the other's setters, and
 * the equality checks that open those setters end the round trip. Changed values lead to
 * updateDisplay, which gives a shape layer the new path, either morphing or at once; paintEvent
 * draws that layer's presentation. Conversion uses the view's size, so the size must be set before
 * the points.
 */
#include "inspector/ZVTimingFunctionView.h"

#include "foundation/ColorHexString.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ui/WidgetEventSource.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// The properties are manual because store() makes the announcement itself, and makes none when the
// value is unchanged.
NS_DEFINE_CLASS(ZVTimingFunctionViewState, ns::Object) {
    using S = ZVTimingFunctionViewState;
    cls.property("firstX", &S::firstX, &S::setFirstX).manual();
    cls.property("firstY", &S::firstY, &S::setFirstY).manual();
    cls.property("secondX", &S::secondX, &S::setSecondX).manual();
    cls.property("secondY", &S::secondY, &S::setSecondY).manual();
}

// ================= Observable face =================

double ZVTimingFunctionViewState::firstX() const { return firstX_; }
double ZVTimingFunctionViewState::firstY() const { return firstY_; }
double ZVTimingFunctionViewState::secondX() const { return secondX_; }
double ZVTimingFunctionViewState::secondY() const { return secondY_; }

void ZVTimingFunctionViewState::store(double& field, double v, const QString& key) {
    if (v == field)
        return;
    // Kept in a named variable so that it lives until the function returns and the assignment
    // falls inside the announced change; a temporary would be gone before the field is written.
    auto announce = announceChange(key);
    field = v;
}

// With an editor attached the write goes through it, so the handle and curve move too, and the
// editor calls store() on this same field. Without one, the number is only kept and announced.
void ZVTimingFunctionViewState::setFirstX(double v) {
    if (view_)
        view_->setFirstX(v);
    else
        store(firstX_, v, QStringLiteral("firstX"));
}
void ZVTimingFunctionViewState::setFirstY(double v) {
    if (view_)
        view_->setFirstY(v);
    else
        store(firstY_, v, QStringLiteral("firstY"));
}
void ZVTimingFunctionViewState::setSecondX(double v) {
    if (view_)
        view_->setSecondX(v);
    else
        store(secondX_, v, QStringLiteral("secondX"));
}
void ZVTimingFunctionViewState::setSecondY(double v) {
    if (view_)
        view_->setSecondY(v);
    else
        store(secondY_, v, QStringLiteral("secondY"));
}

// A double cannot hold nil, so nil for one of the four keys is written as 0.0 through key-value
// coding. Other keys are ignored.
void ZVTimingFunctionViewState::setNilValueForKey(const QString& key) {
    if (key == u"firstX" || key == u"firstY" || key == u"secondX" || key == u"secondY")
        setValueForKey(ns::Value(0.0), key);
}

// ================= The editor =================

ZVTimingFunctionView::ZVTimingFunctionView(QWidget* parent)
    : QWidget(parent), state_(std::make_shared<ZVTimingFunctionViewState>()) {
    state_->view_ = this;
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(120, 120);
    eventSource_ = std::make_shared<ui::WidgetEventSource>(this);
    // While the curve morphs, the view follows the shape layer's presentation.
    morphTimer_.setInterval(16);
    connect(&morphTimer_, &QTimer::timeout, this, [this] {
        update();
        auto layer = timingPathLayer_;
        auto morph = layer ? layer->animationForKey(QStringLiteral("path")) : nullptr;
        // The morph stays on the layer after it finishes, so the clock has to end the repainting.
        // The extra 0.05 s allows about three more 16 ms ticks, enough to paint the final curve.
        if (!morph || ca::currentMediaTime() > morph->beginTime() + kMorphDuration + 0.05)
            morphTimer_.stop();
    });
}

ZVTimingFunctionView::~ZVTimingFunctionView() = default;

// The starting points are view coordinates, so the values they give depend on the size. At 200 by
// 200 the canvas is 180 by 120 at (10, 40), and (10, 10) becomes X 0, Y (10 - 100) / 60 = -1.5.
void ZVTimingFunctionView::awakeFromNib() {
    setFirstP({10, 10});
    setSecondP({20, 20});
    updateDisplay();
    animatePathDraw_ = true;
}

// ---- The two forms of the control points ----

void ZVTimingFunctionView::setFirstX(double x) {
    if (x == state_->firstX_)
        return;
    // Stored before the point is moved: setFirstP calls back into this setter, which must find the
    // new value in place to stop there.
    state_->store(state_->firstX_, x, QStringLiteral("firstX"));
    setFirstP(viewPointFromTimingFunctionPoint({firstX(), firstY()}));
    updateDisplay();
}

void ZVTimingFunctionView::setFirstY(double y) {
    if (y == state_->firstY_)
        return;
    state_->store(state_->firstY_, y, QStringLiteral("firstY"));
    setFirstP(viewPointFromTimingFunctionPoint({firstX(), firstY()}));
    updateDisplay();
}

void ZVTimingFunctionView::setSecondX(double x) {
    if (x == state_->secondX_)
        return;
    state_->store(state_->secondX_, x, QStringLiteral("secondX"));
    setSecondP(viewPointFromTimingFunctionPoint({secondX(), secondY()}));
    updateDisplay();
}

void ZVTimingFunctionView::setSecondY(double y) {
    if (y == state_->secondY_)
        return;
    state_->store(state_->secondY_, y, QStringLiteral("secondY"));
    setSecondP(viewPointFromTimingFunctionPoint({secondX(), secondY()}));
    updateDisplay();
}

// X and Y are passed on one after the other. At 200 by 200, moving from (10, 10) to (100, 130)
// gives (0.5, 0.5): setFirstX first puts the handle at (100, 10) with the old Y of -1.5, then
// setFirstY brings it to (100, 130). Observers of firstX therefore still see the old firstY.
void ZVTimingFunctionView::setFirstP(cg::Point p) {
    if (p == firstP_)
        return;
    firstP_ = p;
    const cg::Point t = timingFunctionPointFromViewPoint(p);
    setFirstX(t.x);
    setFirstY(t.y);
}

void ZVTimingFunctionView::setSecondP(cg::Point p) {
    if (p == secondP_)
        return;
    secondP_ = p;
    const cg::Point t = timingFunctionPointFromViewPoint(p);
    setSecondX(t.x);
    setSecondY(t.y);
}

// ---- Geometry ----

cg::Rect ZVTimingFunctionView::canvasRect() const { return cg::rectInset(viewBounds(), 10, 40); }

cg::Rect ZVTimingFunctionView::controlPointRectForPoint(cg::Point p) {
    return {p.x - kHandleSize / 2, p.y - kHandleSize / 2, kHandleSize, kHandleSize};
}

// Value 0 lies at the canvas's mid-height and 1 at its top, which leaves the lower half for
// negative Y. At 200 by 200, (0.25, 0.5) becomes (10 + 45, 100 + 30) = (55, 130).
cg::Point ZVTimingFunctionView::viewPointFromTimingFunctionPoint(cg::Point p) const {
    const cg::Rect r = canvasRect();
    return {cg::rectGetMinX(r) + p.x * r.size.width, cg::rectGetMidY(r) + p.y * r.size.height / 2};
}

cg::Point ZVTimingFunctionView::timingFunctionPointFromViewPoint(cg::Point p) const {
    const cg::Rect r = canvasRect();
    // A canvas without area would mean dividing by zero below.
    if (r.size.width <= 0 || r.size.height <= 0)
        return {0, 0};
    return {(p.x - cg::rectGetMinX(r)) / r.size.width, (p.y - cg::rectGetMidY(r)) / (r.size.height / 2)};
}

// ---- The curve ----

std::shared_ptr<ca::ShapeLayer> ZVTimingFunctionView::timingPathLayer() {
    if (!timingPathLayer_) {
        timingPathLayer_ = std::make_shared<ca::ShapeLayer>();
        timingPathLayer_->setFrame(viewBounds());
        timingPathLayer_->setStrokeColor(colorWithHexString(QStringLiteral("#000000")).value_or(cg::Color::blackColor()));
        timingPathLayer_->setFillColor(
            colorWithHexString(QStringLiteral("#FFFFFF"), 0).value_or(cg::Color::clearColor()));
    }
    return timingPathLayer_;
}

void ZVTimingFunctionView::updateDisplay() {
    // Copied before timingPath_ is replaced. A morph starts from this last target curve, even when
    // an earlier morph is still under way.
    const cg::BezierPath previous = timingPath_;
    const cg::Rect r = canvasRect();
    cg::BezierPath path;
    path.moveToPoint({cg::rectGetMinX(r), cg::rectGetMidY(r)});
    path.curveToPoint({cg::rectGetMaxX(r), cg::rectGetMaxY(r)}, firstP_, secondP_);
    timingPath_ = path;
    const std::shared_ptr<ca::ShapeLayer> layer = timingPathLayer();
    auto shown = std::make_shared<cg::BezierPath>(path);
    // The first path has nothing to morph from, and during a drag the curve must keep up with the
    // pointer.
    if (layer->path() && animatePathDraw_) {
        auto morph = ca::BasicAnimation::animationWithKeyPath(QStringLiteral("path"));
        morph->setDuration(kMorphDuration);
        if (previous.elementCount() > 0)
            morph->setFromValue(ns::Value(std::make_shared<cg::BezierPath>(previous)));
        morph->setToValue(ns::Value(shown));
        morph->setFillMode(QStringLiteral("forwards"));
        morph->setRemovedOnCompletion(false);
        morph->setBeginTime(ca::currentMediaTime());
        layer->addAnimation(morph, QStringLiteral("path"));
        // The new curve stays once the morph is over.
        layer->setPath(shown);
        morphTimer_.start();
    } else {
        // A finished morph is still attached and fills forwards, so it would hide the new path if
        // it were left in place.
        layer->removeAllAnimations();
        layer->setPath(shown);
    }
    setNeedsDisplay();
}

void ZVTimingFunctionView::setNeedsDisplay() {
    // Counts requests made here; the morph timer calls update() directly and is not counted.
    ++displayCount_;
    update();
}

// ---- Drawing (y up: the painter is flipped once) ----

void ZVTimingFunctionView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(event->rect(), Qt::white);
    p.translate(0, height());
    p.scale(1, -1);
    const cg::Rect b = viewBounds();
    const cg::Rect r = canvasRect();
    QPainterPath guides;
    guides.moveTo(0, cg::rectGetMidY(b));
    guides.lineTo(b.size.width, cg::rectGetMidY(b));
    guides.moveTo(cg::rectGetMidX(b), 0);
    guides.lineTo(cg::rectGetMidX(b), b.size.height);
    guides.addRect(QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height));
    p.setPen(QPen(Qt::black, 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(guides);

    const QColor grey(Qt::gray);
    QPainterPath handles;
    for (cg::Point c : {firstP_, secondP_}) {
        const cg::Rect h = controlPointRectForPoint(c);
        handles.addEllipse(QRectF(h.origin.x, h.origin.y, h.size.width, h.size.height));
    }
    // The stems join the first handle to the curve's start, value (0, 0), and the second to its
    // end, value (1, 1).
    handles.moveTo(cg::rectGetMinX(r), cg::rectGetMidY(r));
    handles.lineTo(firstP_.x, firstP_.y);
    handles.moveTo(cg::rectGetMaxX(r), cg::rectGetMaxY(r));
    handles.lineTo(secondP_.x, secondP_.y);
    p.setPen(QPen(grey, 0.4));
    p.setBrush(grey);
    p.drawPath(handles);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(grey, 0.5));
    p.drawRect(QRectF(0, 0, b.size.width, b.size.height));

    // The curve layer, above everything, as it shows now (mid-morph included).
    if (timingPathLayer_) {
        // The presentation carries the path at this moment of the morph, whereas the layer's own
        // path is already the final curve.
        std::shared_ptr<ca::Layer> shown = timingPathLayer_->presentationLayerAlone();
        std::shared_ptr<cg::BezierPath> curve = shown ? shown->valueForKey(QStringLiteral("path")).toPath() : nullptr;
        if (curve) {
            p.setPen(QPen(Qt::black, 1.0));
            p.setBrush(Qt::NoBrush);
            p.drawPath(curve->toQPainterPath());
        }
    }
}

// ---- Events ----

void ZVTimingFunctionView::mouseDown(const ui::Event& event) {
    animatePathDraw_ = false;
    const cg::Point start = locationOfEvent(event);
    int handle = 0;
    // The first handle is tested first, so it wins where the two overlap.
    if (cg::rectContainsPoint(controlPointRectForPoint(firstP_), start))
        handle = 1;
    else if (cg::rectContainsPoint(controlPointRectForPoint(secondP_), start))
        handle = 2;
    // Runs until the button is released, even when no handle was hit. The release position is
    // applied before the loop ends.
    for (;;) {
        const ui::Event e = eventSource_->nextDragOrUp();
        const cg::Point p = locationOfEvent(e);
        if (handle == 1)
            setFirstP(p);
        else if (handle == 2)
            setSecondP(p);
        if (e.isMouseUp())
            break;
    }
    animatePathDraw_ = true;
}

void ZVTimingFunctionView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const ui::Event e = ui::eventFromQtMouse(*event, ui::EventType::LeftMouseDown, height());
    // Must come before mouseDown, which returns only after the release.
    eventSource_->setLastLocation(e.locationInWindow);
    mouseDown(e);
    event->accept();
}

void ZVTimingFunctionView::keyPressEvent(QKeyEvent* event) {
    // Every key stops here: the popover's fields must not receive keys meant for the curve.
    event->accept();
}
