/*
 * Draws the strip and its knobs from a private copy of the stops and turns mouse and key input
 * into signals. A press picks the nearest knob and may start a drag; moves shift the location in
 * the copy and report it, and the drag ends in endDrag on release, on hiding, or when setStops
 * leaves too few stops. Adding and removing are only requested, so the number of stops changes
 * through setStops alone. Painting and hit tests share barRect and knobCentre, which keeps them in
 * step.
 */
#include "inspector/ZTGradientStopsView.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMargin = 7;       // room for half a knob at each end
constexpr double kBarHeight = 14;
constexpr double kKnobSide = 11;

} // namespace

ZTGradientStopsView::ZTGradientStopsView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(120, int(kBarHeight + kKnobSide + 6));
    setToolTip(tr("Click a stop to choose it, drag it to move it, double-click to add a stop, "
                  "Delete to remove the chosen one"));
}

void ZTGradientStopsView::setStops(std::vector<Stop> stops, int selected) {
    stops_ = std::move(stops);
    // An index outside the new list means no selection. A drag survives new stops as long as its
    // index still exists; otherwise it is ended with its old index.
    selected_ = selected >= 0 && selected < int(stops_.size()) ? selected : kNoStop;
    if (dragging_ >= int(stops_.size()))
        endDrag();
    update();
}

QRectF ZTGradientStopsView::barRect() const {
    // The floor of 1 keeps locationAtX from dividing by zero or less in a very narrow widget.
    return QRectF(kMargin, 2, std::max(1.0, width() - 2 * kMargin), kBarHeight);
}

QPointF ZTGradientStopsView::knobCentre(int index) const {
    const QRectF bar = barRect();
    // At width 120 the bar runs from 7 to 113, so location 0.5 gives x 60; y is 16 + 2 + 5.5 =
    // 23.5. An index out of range gives the left end.
    const double t = index >= 0 && index < int(stops_.size()) ? std::clamp(stops_[std::size_t(index)].location, 0.0, 1.0) : 0;
    return {bar.left() + t * bar.width(), bar.bottom() + 2 + kKnobSide / 2};
}

double ZTGradientStopsView::locationAtX(double x) const {
    const QRectF bar = barRect();
    return std::clamp((x - bar.left()) / bar.width(), 0.0, 1.0);
}

int ZTGradientStopsView::knobAt(QPointF p) const {
    // The nearest knob within reach wins, so stops lying close together can each be taken.
    int best = kNoStop;
    // Reach is 11 pixels from the centre. With <= the later of two equally near knobs wins, which
    // is also the one painted on top.
    double bestDistance = kKnobSide;
    for (int i = 0; i < int(stops_.size()); ++i) {
        const QPointF c = knobCentre(i);
        const double d = std::hypot(p.x() - c.x(), p.y() - c.y());
        if (d <= bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void ZTGradientStopsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    // A checkerboard under the colours shows their transparency.
    painter.save();
    painter.setClipRect(bar);
    const int cell = 5;
    for (int y = 0; y * cell < bar.height(); ++y)
        for (int x = 0; x * cell < bar.width(); ++x)
            painter.fillRect(QRectF(bar.left() + x * cell, bar.top() + y * cell, cell, cell),
                             (x + y) % 2 ? QColor(204, 204, 204) : QColor(255, 255, 255));
    painter.restore();
    if (!stops_.empty()) {
        QLinearGradient g(bar.left(), 0, bar.right(), 0);
        QGradientStops qt;
        for (const Stop& s : stops_)
            qt.push_back({std::clamp(s.location, 0.0, 1.0), s.color.toQColor()});
        // QGradient wants its stops in rising order; the stable sort keeps stops at one location
        // in list order, so a hard edge keeps its two sides.
        std::stable_sort(qt.begin(), qt.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        g.setStops(qt);
        painter.fillRect(bar, g);
    }
    painter.setPen(QPen(QColor(0x8A, 0x8A, 0x8A), 1));
    painter.drawRect(bar);
    for (int i = 0; i < int(stops_.size()); ++i) {
        const QPointF c = knobCentre(i);
        const bool selected = i == selected_;
        QPainterPath knob;
        // A small house shape: the point touches the stop's place on the strip.
        knob.moveTo(c.x(), c.y() - kKnobSide / 2 - 2);
        knob.lineTo(c.x() + kKnobSide / 2, c.y() - kKnobSide / 2 + 2);
        knob.lineTo(c.x() + kKnobSide / 2, c.y() + kKnobSide / 2);
        knob.lineTo(c.x() - kKnobSide / 2, c.y() + kKnobSide / 2);
        knob.lineTo(c.x() - kKnobSide / 2, c.y() - kKnobSide / 2 + 2);
        knob.closeSubpath();
        painter.fillPath(knob, selected ? QColor(0x00, 0xA3, 0xFF) : QColor(0xDE, 0xDE, 0xDE));
        painter.strokePath(knob, QPen(selected ? QColor(0, 0, 255) : QColor(0x89, 0x89, 0x89), selected ? 1.5 : 1));
        const QRectF swatch(c.x() - 3, c.y() - 2, 6, 6);
        painter.fillRect(swatch, stops_[std::size_t(i)].color.toQColor());
        painter.setPen(QPen(QColor(0x89, 0x89, 0x89), 0.5));
        painter.drawRect(swatch);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 1));
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void ZTGradientStopsView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const int hit = knobAt(event->position());
    if (hit == kNoStop)
        return;
    selected_ = hit;
    update();
    emit stopSelected(hit);
    // The end stops are the gradient's start and end points: they do not move along the strip.
    if (hit > 0 && hit + 1 < int(stops_.size())) {
        dragging_ = hit;
        emit stopDragBegan(hit);
    }
}

void ZTGradientStopsView::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ == kNoStop)
        return;
    const std::size_t i = std::size_t(dragging_);
    // A stop moves between its neighbours, so the stops keep their order.
    const double lo = stops_[i - 1].location, hi = stops_[i + 1].location;
    // std::clamp needs its lower bound first, and the given locations need not be in order, hence
    // min and max. With neighbours at 0.2 and 0.6, a pointer at 0.8 stops at 0.6.
    const double t = std::clamp(locationAtX(event->position().x()), std::min(lo, hi), std::max(lo, hi));
    if (t == stops_[i].location)
        return;
    stops_[i].location = t;
    update();
    emit stopMoved(dragging_, t);
}

void ZTGradientStopsView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        endDrag();
}

void ZTGradientStopsView::endDrag() {
    if (dragging_ == kNoStop)
        return;
    const int index = dragging_;
    // Cleared before the signal: a listener that calls setStops or hides the view gets back here,
    // finds no drag and sends no second end.
    dragging_ = kNoStop;
    emit stopDragEnded(index);
}

void ZTGradientStopsView::hideEvent(QHideEvent* event) {
    // A drag cut short (the row rebuilt under the mouse) still ends its step.
    endDrag();
    QWidget::hideEvent(event);
}

void ZTGradientStopsView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || knobAt(event->position()) != kNoStop)
        return;
    // The bar spans y 2 to 16; this widens it to 0 to 31, taking in the knob row.
    const QRectF reach = barRect().adjusted(0, -2, 0, kKnobSide + 4);
    if (!reach.contains(event->position()))
        return;
    const double t = locationAtX(event->position().x());
    // Clicks at or past either end clamp to 0 or 1 and ask for nothing.
    if (t > 0 && t < 1)
        emit addStopRequested(t);
}

void ZTGradientStopsView::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && selected_ != kNoStop) {
        emit removeStopRequested(selected_);
        return;
    }
    if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && !stops_.empty()) {
        // Without a selection counting starts from 0: Right chooses stop 1 if there is one, and
        // Left stop 0. At either end the index stays put and stopSelected is still sent.
        const int next = std::clamp((selected_ == kNoStop ? 0 : selected_) + (event->key() == Qt::Key_Left ? -1 : 1), 0,
                                    int(stops_.size()) - 1);
        selected_ = next;
        update();
        emit stopSelected(next);
        return;
    }
    QWidget::keyPressEvent(event);
}
