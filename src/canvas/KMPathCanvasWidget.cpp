#include "canvas/KMPathCanvasWidget.h"

#include "canvas/KMPathView.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/render/Renderer.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int kClockIntervalMs = 16;

// Single precision, halves away from zero.
double roundAway(double v) { return double(std::round(float(v))); }
} // namespace

KMPathCanvasWidget::KMPathCanvasWidget(std::shared_ptr<KMPathView> canvas, QWidget* parent)
    : QWidget(parent), canvas_(std::move(canvas)), renderer_(std::make_unique<ca::Renderer>()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    clock_.setInterval(kClockIntervalMs);
    connect(&clock_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    QPointer<KMPathCanvasWidget> self(this);
    canvas_->setDisplayHandler([self] {
        if (self)
            self->update();
    });
    updateSizeFromCanvas();
}

KMPathCanvasWidget::~KMPathCanvasWidget() { canvas_->setDisplayHandler({}); }

void KMPathCanvasWidget::updateSizeFromCanvas() {
    const cg::Rect frame = canvas_->frame();
    setFixedSize(std::max(1, int(std::lround(frame.size.width))), std::max(1, int(std::lround(frame.size.height))));
    update();
}

QSize KMPathCanvasWidget::sizeHint() const {
    const cg::Rect frame = canvas_->frame();
    return {int(std::lround(frame.size.width)), int(std::lround(frame.size.height))};
}

void KMPathCanvasWidget::setPlaybackClockActive(bool active) {
    if (active)
        clock_.start();
    else
        clock_.stop();
}

QImage KMPathCanvasWidget::renderScene(double pixelRatio) {
    const double scale = canvas_->scale() * pixelRatio;
    const QSize pixels(std::max(1, int(std::lround(canvas_->width() * scale))),
                       std::max(1, int(std::lround(canvas_->height() * scale))));
    return renderer_->render(*canvas_->backingLayer(), ca::currentMediaTime(), scale, pixels);
}

void KMPathCanvasWidget::paintEvent(QPaintEvent*) {
    ++paints_;
    const double ratio = devicePixelRatioF();
    QImage frame = renderScene(ratio);
    frame.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.drawImage(QPointF(0, 0), frame);
}

cg::Rect centeringConstrainBoundsRect(cg::Rect proposed, cg::Size documentSize, bool centersDocumentView) {
    if (!centersDocumentView)
        return proposed;
    const double w = proposed.size.width, h = proposed.size.height;
    cg::Rect r{proposed.origin.x, proposed.origin.y, w, h - 24};
    if (h - 24 >= documentSize.height) {
        r = proposed;
        r.origin.y += roundAway((documentSize.height - h) / 2);
    }
    if (w >= documentSize.width)
        r.origin.x = roundAway((documentSize.width - w) / 2);
    return r;
}
