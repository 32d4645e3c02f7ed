/*
 * Draws an arc with two draggable handles and turns mouse positions into angles. Mouse events are
 * flipped to y-up points and fed to beginDrag, continueDrag and endDrag, which write the angles
 * through the state's user-side setters. The state calls back to repaint, and painting rebuilds
 * the outline and handle paths from the stored angles. A press has to come first: moves and
 * releases without one are ignored.
 */
#include "inspector/PMCircleArcView.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSnapDistance = 10;

QColor hexColor(const char* text) { return QColor(QString::fromLatin1(text)); }

} // namespace

NS_DEFINE_CLASS(PMCircleArcState, ns::Object) {
    using S = PMCircleArcState;
    cls.property("startAngle", &S::startAngle, &S::setStartAngle);
    cls.property("endAngle", &S::endAngle, &S::setEndAngle);
    cls.property("closed", &S::closed, &S::setClosed);
    cls.property("startAngle2", &S::startAngle2, &S::setStartAngle2).manual();
    cls.property("endAngle2", &S::endAngle2, &S::setEndAngle2).manual();
    cls.property("closed2", &S::closed2, &S::setClosed2).manual();
}

// The redraw follows each call, even one that passes the value already stored.
void PMCircleArcState::setStartAngle(double v) {
    setProperty(startAngle_, v, QStringLiteral("startAngle"));
    redraw();
}
void PMCircleArcState::setEndAngle(double v) {
    setProperty(endAngle_, v, QStringLiteral("endAngle"));
    redraw();
}
void PMCircleArcState::setClosed(bool v) {
    setProperty(closed_, v, QStringLiteral("closed"));
    redraw();
}
void PMCircleArcState::setStartAngle2(double v) {
    setProperty(startAngle_, v, QStringLiteral("startAngle2"));
    redraw();
}
void PMCircleArcState::setEndAngle2(double v) {
    setProperty(endAngle_, v, QStringLiteral("endAngle2"));
    redraw();
}
void PMCircleArcState::setClosed2(bool v) {
    setProperty(closed_, v, QStringLiteral("closed2"));
    redraw();
}

PMCircleArcView::PMCircleArcView(QWidget* parent) : QWidget(parent), state_(std::make_shared<PMCircleArcState>()) {
    state_->setRedraw([this] { update(); });
    setMinimumSize(60, 60);
}

// The state is shared and can outlive the view, while its redraw callback captures this view.
// Clearing the callback keeps a later change of the state from calling into a destroyed widget.
PMCircleArcView::~PMCircleArcView() { state_->setRedraw(nullptr); }

// The inset applies on all four sides. With the initial offset of 5, a 60 by 60 view gives a
// square of 50 at (5, 5), so the centre is (30, 30) and the radius 25.
cg::Rect PMCircleArcView::circleRect() const {
    return {{offset_, offset_}, {width() - 2 * offset_, height() - 2 * offset_}};
}

cg::Point PMCircleArcView::centre() const {
    const cg::Rect r = circleRect();
    return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
}

double PMCircleArcView::radius() const { return circleRect().size.width / 2; }

// In a 60 by 60 view with offset 5, 0 degrees lies at (55, 30) and 90 degrees at about (30, 55),
// above the centre because y points up.
cg::Point PMCircleArcView::handlePoint(double degrees) const {
    const cg::Point c = centre();
    const float a = float(degrees * kPi / 180);
    return {double(float(c.x) + float(radius()) * std::cos(a)), double(float(c.y) + float(radius()) * std::sin(a))};
}

// The grab area is 7 points wide, slightly more than the dot of radius 3 that handlePath draws.
cg::Rect PMCircleArcView::controlPointRectForPoint(cg::Point p) { return {{p.x - 3.5, p.y - 3.5}, {7, 7}}; }

// The limit itself is excluded: 81 becomes 90, but 80 stays 80.
double PMCircleArcView::snapAngle(double a) {
    for (double target : {0.0, 90.0, 180.0, 270.0})
        if (std::abs(a - target) < kSnapDistance)
            return target;
    return a;
}

double PMCircleArcView::snappedAngleAtPoint(cg::Point p) const {
    const cg::Point c = centre();
    double a = double(std::atan2(float(p.y - c.y), float(p.x - c.x)) * float(180 / kPi));
    // atan2 gives negative angles below the centre. A point straight below yields -90, which
    // becomes 270; one at -45 becomes 315 and is left unsnapped.
    if (a > -180 && a < 0)
        a += 360;
    return snapAngle(a);
}

int PMCircleArcView::handleAtPoint(cg::Point p) const {
    auto inside = [p](const cg::Rect& r) {
        return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y && p.y < r.origin.y + r.size.height;
    };
    // The start handle is tested first, so it wins where the two overlap, as they do when both
    // angles are 0.
    if (inside(controlPointRectForPoint(handlePoint(state_->startAngle()))))
        return 0;
    if (inside(controlPointRectForPoint(handlePoint(state_->endAngle()))))
        return 1;
    return -1;
}

void PMCircleArcView::beginDrag(cg::Point p) {
    draggedHandle_ = handleAtPoint(p);
    // Tracking starts even when the press misses both handles. The drag then changes no angle,
    // because applyAngle ignores -1, and neither drag handler is called.
    tracking_ = true;
    if (draggedHandle_ >= 0 && dragBegan_)
        dragBegan_();
}

void PMCircleArcView::applyAngle(cg::Point p) {
    if (draggedHandle_ == 0)
        state_->setStartAngle(snappedAngleAtPoint(p));
    else if (draggedHandle_ == 1)
        state_->setEndAngle(snappedAngleAtPoint(p));
}

void PMCircleArcView::continueDrag(cg::Point p) {
    if (!tracking_)
        return;
    applyAngle(p);
    update();
}

void PMCircleArcView::endDrag(cg::Point p) {
    if (!tracking_)
        return;
    // The release point is applied before dragEnded_ runs, so the last change still falls inside
    // the undo group. The handle is reset before the callback too, and the saved copy decides
    // whether the callback is due, which keeps it paired with dragBegan_.
    applyAngle(p);
    tracking_ = false;
    const int handle = std::exchange(draggedHandle_, -1);
    if (handle >= 0 && dragEnded_)
        dragEnded_();
}

QPainterPath PMCircleArcView::outlinePath() const {
    const cg::Rect r = circleRect();
    QPainterPath path;
    const double start = state_->startAngle(), end = state_->endAngle();
    // Both angles at 0 stand for the full oval, drawn without radii even when closed is set. Other
    // equal angles fall through to a sweep of 360.
    if (start == 0 && end == 0) {
        path.addEllipse(QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height));
        return path;
    }
    // Clockwise from the start to the end angle. The path is built in y-up points, where
    // Qt's angle is the negated one, so running clockwise here is a positive Qt sweep.
    const cg::Point c = centre();
    const double rad = radius();
    // fmod keeps the sign of the difference, so the correction brings the sweep above 0 and up to
    // 360. From 90 to 0 it is 90; from 0 to 90 it is -90 + 360 = 270.
    double sweep = std::fmod(start - end, 360.0);
    if (sweep <= 0)
        sweep += 360;
    const cg::Point first = handlePoint(start);
    // arcTo joins the current point to the start of the arc with a line, so the path has to begin
    // on the arc itself.
    path.moveTo(first.x, first.y);
    path.arcTo(QRectF(c.x - rad, c.y - rad, 2 * rad, 2 * rad), -start, sweep);
    if (state_->closed()) {
        path.lineTo(c.x, c.y);
        path.closeSubpath();
    }
    return path;
}

QPainterPath PMCircleArcView::handlePath() const {
    QPainterPath path;
    const cg::Point c = centre();
    const cg::Point a = handlePoint(state_->startAngle());
    const cg::Point b = handlePoint(state_->endAngle());
    // A closed arc shows two radii from the centre to the handles; an open one shows the chord
    // between them.
    if (state_->closed()) {
        path.moveTo(c.x, c.y);
        path.lineTo(a.x, a.y);
        path.moveTo(c.x, c.y);
        path.lineTo(b.x, b.y);
    } else {
        path.moveTo(a.x, a.y);
        path.lineTo(b.x, b.y);
    }
    path.addEllipse(QPointF(a.x, a.y), 3, 3);
    path.addEllipse(QPointF(b.x, b.y), 3, 3);
    return path;
}

void PMCircleArcView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), hexColor("#FFFFFF"));
    p.save();
    // The paths are in y-up view points.
    p.translate(0, height());
    p.scale(1, -1);
    const QPainterPath outline = outlinePath();
    p.strokePath(outline, QPen(hexColor("#676767"), 0.5));
    p.fillPath(outline, hexColor("#EFEFEF"));
    const QPainterPath handles = handlePath();
    p.strokePath(handles, QPen(hexColor("#676767"), 1));
    p.fillPath(handles, hexColor("#CDCDCE"));
    p.restore();
    p.setPen(QPen(hexColor("#C9C9C9"), 1));
    p.setBrush(Qt::NoBrush);
    // The half-point inset puts the one-point pen wholly inside the widget.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));

    // The inner shadow: the bounds filled with the shadow colour, the inside cut out by the
    // source-out composition, blurred a little and offset by half a point.
    const qreal dpr = devicePixelRatioF();
    // The image has device pixels but is painted in widget units through its pixel ratio. It needs
    // the transparent fill because a new QImage holds undefined contents.
    QImage shadow(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    shadow.setDevicePixelRatio(dpr);
    shadow.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is drawn. Source-out keeps the shade
        // only where the image is still transparent, leaving a rim about 1.5 points wide.
        QPainter s(&shadow);
        s.setRenderHint(QPainter::Antialiasing);
        s.fillRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), Qt::black);
        s.setCompositionMode(QPainter::CompositionMode_SourceOut);
        QColor shade = hexColor("#9B9B9B");
        shade.setAlphaF(0.8);
        s.fillRect(rect(), shade);
    }
    p.drawImage(QPointF(-0.5, 0.5), shadow);
}

void PMCircleArcView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        beginDrag(toView(event->position()));
}

void PMCircleArcView::mouseMoveEvent(QMouseEvent* event) {
    // During a move, button() reports no button, so the held buttons are tested instead.
    if (event->buttons() & Qt::LeftButton)
        continueDrag(toView(event->position()));
}

void PMCircleArcView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        endDrag(toView(event->position()));
}
