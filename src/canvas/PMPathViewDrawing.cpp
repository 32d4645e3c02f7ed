// The canvas's overlay pass, drawn above every scene layer in canvas units under the zoom:
// the grid, the marquee, the selection frame with its handles, the path a tool is drawing,
// the roots' bound outlines and the marks the pen and gradient tools draw. Lines are
// k / scale wide and knobs n / scale, so they keep their size on screen at every zoom. The
// scene itself is drawn from its live layers, not here.
#include "canvas/PMPathView.h"

#include "canvas/PMOverlayPaint.h"
#include "foundation/PMGlobalHelper.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/ns/RunLoop.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include <cmath>

namespace {

QColor qColor(double r, double g, double b, double a = 1) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }

using overlaypaint::cosmetic;
using overlaypaint::hex;
using overlaypaint::qRect;

QPainterPath qPath(const cg::BezierPath& path) { return path.toQPainterPath(); }

// A drawing context over the overlay's painter that draws in the same canvas units: the
// context maps its y-up base space onto the device itself, so its CTM is what the painter's
// transform adds to that.
std::unique_ptr<cg::GraphicsContext> contextOver(QPainter& painter) {
    const double h = painter.device() ? painter.device()->height() : 0;
    const QTransform base(1, 0, 0, -1, 0, h);
    const QTransform ctm = painter.worldTransform() * base.inverted();
    auto context = std::make_unique<cg::GraphicsContext>(&painter, h, false);
    context->concatCTM({ctm.m11(), ctm.m12(), ctm.m21(), ctm.m22(), ctm.dx(), ctm.dy()});
    return context;
}

} // namespace

std::vector<double> PMPathView::gridLinePositions(double extent, double step) {
    std::vector<double> out;
    if (!(step > 0) || !std::isfinite(extent))
        return out;
    for (std::int64_t k = 1; double(k) * step <= extent; ++k)
        out.push_back(double(k) * step);
    return out;
}

double PMPathView::overlayScale() const { return scale_ > 0 ? scale_ : 1; }

void PMPathView::drawGrid(QPainter& painter) const {
    const double W = width_, H = height_, g = gridBlockWidth_;
    const bool ios = isCodeTypeIOS();
    auto lines = [&](double step) {
        QPainterPath path;
        for (double x : gridLinePositions(W, step)) {
            path.moveTo(x, 0);
            path.lineTo(x, H);
        }
        for (double k : gridLinePositions(H, step)) {
            const double y = ios ? H - k : k;
            path.moveTo(0, y);
            path.lineTo(W, y);
        }
        return path;
    };
    const double width = 0.5 / overlayScale();
    painter.strokePath(lines(g), cosmetic(qColor(0.25, 0.25, 0.25, 0.3), width));
    painter.strokePath(lines(10 * g), cosmetic(qColor(0.25, 0.25, 0.25, 1.0), width));
}

void PMPathView::drawBoundHandle(QPainter& painter) const {
    const double s = overlayScale();
    const cg::Rect frame = selectionControlPointsBound();
    const GroupList selected = selectedPathContainers();
    const bool frameLayerAlone = selected.size() == 1 && selected.front()->shapeType() == PMShapeTypeFrame;
    if (!frameLayerAlone) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(cosmetic(hex("#A8AEBD"), 1 / s));
        painter.drawRect(qRect(frame));
    }
    painter.setPen(cosmetic(qColor(0.25, 0.25, 0.25), 1 / s));
    painter.setBrush(QColor(Qt::white));
    for (const cg::Point p : selectionControlPoints_)
        painter.drawRect(qRect(scaledControlPointRectForPoint(p)));
}

void PMPathView::drawTempBezierPath(QPainter& painter) const {
    if (!tempBezierPath_)
        return;
    const double s = overlayScale();
    painter.setBrush(Qt::NoBrush);
    painter.strokePath(qPath(*tempBezierPath_), cosmetic(QColor(Qt::black), 1 / s));
    if (tempShadowPath_)
        painter.strokePath(qPath(*tempShadowPath_), cosmetic(QColor(Qt::gray), 1 / s));
    if (addedShape_ == PMAddShapePencil)
        return;
    painter.setPen(cosmetic(QColor(Qt::black), 1.5 / s));
    painter.setBrush(QColor(Qt::white));
    auto knob = [&](cg::Point p) {
        const cg::Rect r = scaledControlPointRectForPoint(p);
        painter.drawEllipse(qRect(r));
    };
    const int n = tempBezierPath_->elementCount();
    for (int i = 0; i < n; ++i) {
        cg::Point points[3];
        const cg::BezierPathElement kind = tempBezierPath_->elementAtIndex(i, points);
        if (kind == cg::BezierPathElement::MoveTo || kind == cg::BezierPathElement::LineTo) {
            knob(points[0]);
        } else if (kind == cg::BezierPathElement::CurveTo) {
            knob(points[2]);
            if (i == n - 1)
                knob(points[1]);
        }
    }
    if (tempRulerPath_ && !tempRulerPath_->isEmpty()) {
        painter.setBrush(Qt::NoBrush);
        knob(tempRulerPath_->currentPoint());
    }
}

// The steps draw over each other in this order; the dirty rectangle skips nothing.
void PMPathView::drawRect(QPainter& painter, cg::Rect /*dirty*/) const {
    if (isNeedClearDrawRect_)
        return;
    const double s = overlayScale();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (showGrid_)
        drawGrid(painter);
    if (!(marqueeSelectionBounds_ == cg::Rect{})) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(cosmetic(QColor(128, 128, 128), 1 / s));
        painter.drawRect(qRect(marqueeSelectionBounds_));
    }
    if (showPathContainerHandle_) {
        std::unique_ptr<cg::GraphicsContext> context;
        auto drawingContext = [&]() -> cg::GraphicsContext& {
            if (!context)
                context = contextOver(painter);
            return *context;
        };
        // A cleared selection keeps no frame on screen, whatever showSelectionIndexes says.
        if (!vertexMode_ && !transformMode_ && selectedIndexPathCount() != 0 &&
            std::isfinite(selectionControlPoints_[0].x))
            drawBoundHandle(painter);
        if (addedShape_ == PMAddShapeCurve && isAddedShape_)
            drawBezierAddHandler(drawingContext(), {0, 0, width_, height_});
        else
            drawTempBezierPath(painter);
        if (showBoundSelection_ && PMGlobalHelper::sharedInstance().defaultAttributeDistanceType() != 0)
            for (const auto& root : pathContainers_)
                root->drawBoundControlPointInContext(drawingContext());
        if (vertexMode_)
            drawVertexKnobs(drawingContext());
        else if (transformMode_)
            drawTransformFrame(painter);
        if (isModifyingGradientPoint_) {
            const GroupList selected = selectedPathContainers();
            const std::shared_ptr<PMPathGroup> target = currentPathContainerToModifyGradient_.lock();
            if (target && std::find(selected.begin(), selected.end(), target) != selected.end())
                drawGradientHandles(drawingContext(), *target);
        }
    }
    painter.restore();
}

std::optional<cg::Rect> PMPathView::overlayReachPastBounds() const {
    std::optional<cg::Rect> reach;
    auto add = [&reach](cg::Rect r) {
        if (cg::rectIsFinite(r))
            reach = reach ? cg::rectUnion(*reach, r) : r;
    };
    // The handles stand half their square (and their line) past the frame's corners.
    const cg::Rect knob = scaledControlPointRectForPoint({0, 0});
    const double margin = std::max(knob.size.width, knob.size.height) / 2 + 2 / overlayScale();
    if (selectedIndexPaths_ && !selectedIndexPaths_->empty() && std::isfinite(selectionControlPoints_[0].x))
        add(cg::rectInset(selectionControlPointsBound(), -margin, -margin));
    if (!(marqueeSelectionBounds_ == cg::Rect{}))
        add(cg::rectInset(marqueeSelectionBounds_, -margin, -margin));
    if (tempBezierPath_ && !tempBezierPath_->isEmpty())
        add(cg::rectInset(tempBezierPath_->controlPointBounds(), -margin, -margin));
    if (transformMode_)
        for (const cg::Point c : {topLeftTransform_, topRightTransform_, bottomLeftTransform_, bottomRightTransform_})
            add(cg::rectInset(cg::Rect{c, {0, 0}}, -margin, -margin));
    if (!reach || cg::rectContainsRect(cg::Rect{0, 0, width_, height_}, *reach))
        return std::nullopt;
    return reach;
}

void PMPathView::setNeedsClearDrawing() {
    isNeedClearDrawRect_ = true;
    setNeedsDisplay(true);
    std::weak_ptr<PMPathView> weak = self();
    runLoop().perform(this, QStringLiteral("clearNeedsClearDrawing"), ns::Value(), 0.2, [weak] {
        if (auto canvas = weak.lock()) {
            canvas->isNeedClearDrawRect_ = false;
            // The overlay comes back at once rather than at the next unrelated redraw.
            canvas->setNeedsDisplay(true);
        }
    });
}
