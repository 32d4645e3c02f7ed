// The freehand brush model: strokes begun, extended and ended by a brush, smoothed when they
// end, and drawn over white with orange markers at their points (black at curve handles).
#include "canvas/PMBrush.h"

#include "foundation/BezierPathFitting.h"
#include "platform/cg/GraphicsContext.h"

#include <QDebug>

#include <cmath>

Canvas::Canvas() { paths_.reserve(3); }

// Each stroke carries its own width, cap, join and color, so changing the brush later leaves
// finished strokes as they are.
void Canvas::beginPathAtLocation(cg::Point p, double width, const cg::Color& color) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
        return;
    cg::BezierPath path;
    path.setLineCapStyle(cg::LineCapStyle::Round);
    path.setLineJoinStyle(cg::LineJoinStyle::Round);
    path.setLineWidth(width);
    path.moveToPoint(p);
    paths_.push_back({path, color});
}

// Extends the last stroke in paths_. Without a stroke, or with a NaN or infinite coordinate, the
// path stays untouched.
void Canvas::extendPathToLocation(cg::Point p) {
    if (paths_.empty() || !std::isfinite(p.x) || !std::isfinite(p.y))
        return;
    paths_.back().path.lineToPoint(p);
}

std::pair<int, int> Canvas::endPath() {
    if (paths_.empty())
        return {0, 0};
    Stroke& stroke = paths_.back();
    const int before = stroke.path.elementCount();
    // The work is done on a copy, so stroke.path still holds the drawn points for the comparison
    // below.
    cg::BezierPath path = stroke.path;
    if (simplify_)
        path = BezierPathFitting::bezierPathBySimplifyingPath(path, 1.0);
    // With both switches on, the curves are fitted to the already simplified path, not to the raw
    // points.
    if (fitCurve_)
        path = BezierPathFitting::bezierPathByFittingCurves(path, 4.0);
    if (!(path == stroke.path))
        stroke = Stroke{path, stroke.color};
    const int after = stroke.path.elementCount();
    qDebug().noquote() << QStringLiteral("path has %1 elements, down from %2").arg(after).arg(before);
    return {before, after};
}

void Canvas::drawRect(cg::Rect rect) const {
    cg::GraphicsContext* context = cg::GraphicsContext::currentContext();
    if (!context)
        return;
    // Saved only after the null check, so each save meets the restore at the end.
    context->saveGState();
    context->setFillColor(cg::Color::whiteColor());
    context->fillRect(rect);
    for (const Stroke& s : paths_) {
        context->setStrokeColor(s.color);
        context->setLineWidth(s.path.lineWidth());
        context->setLineCap(s.path.lineCapStyle());
        context->setLineJoin(s.path.lineJoinStyle());
        context->strokeBezierPath(s.path);
    }
    // Markers get a pass of their own after all strokes, so no stroke covers them. Width, cap and
    // join are set again because the loop above leaves those of the last stroke.
    if (showPoints_) {
        context->setLineWidth(1);
        context->setLineCap(cg::LineCapStyle::Butt);
        context->setLineJoin(cg::LineJoinStyle::Miter);
        auto marker = [&](cg::Point p, const cg::Color& c) {
            // Puts the edges on half coordinates, where a line of width 1 fills whole units: p.x =
            // 10.3 gives 8.3, floor 8, x = 7.5, and the box runs from 7.5 to 12.5 around the
            // point.
            const double x = std::floor(float(p.x - 2)) - 0.5, y = std::floor(float(p.y - 2)) - 0.5;
            context->setStrokeColor(c);
            context->strokeRect({{x, y}, {5, 5}});
        };
        const cg::Color orange = cg::Color::colorWithDeviceRed(1, 0.5, 0, 1);
        for (const Stroke& s : paths_)
            for (int i = 0; i < s.path.elementCount(); ++i) {
                cg::Point q[3];
                const cg::BezierPathElement kind = s.path.elementAtIndex(i, q);
                // A curve fills all three entries: q[0] and q[1] are its handles, q[2] its end
                // point. A move or line uses only q[0].
                if (kind == cg::BezierPathElement::CurveTo) {
                    marker(q[2], orange);
                    marker(q[0], cg::Color::blackColor());
                    marker(q[1], cg::Color::blackColor());
                } else if (kind != cg::BezierPathElement::ClosePath) {
                    marker(q[0], orange);
                }
            }
    }
    context->restoreGState();
}

Brush::Brush() : color_(cg::Color::colorWithDeviceRed(0, 0, 1, 1)) {}

cg::Point Brush::canvasLocation(const ui::Event& event, const BrushView& view) {
    return view.location ? view.location(event) : event.locationInWindow;
}

void Brush::mouseDown(const ui::Event& event, const BrushView& view, Canvas& canvas) {
    canvas.beginPathAtLocation(canvasLocation(event, view), diameter_, color_);
    // Calling an empty std::function throws, hence the test.
    if (view.setNeedsDisplay)
        view.setNeedsDisplay();
}

void Brush::mouseDragged(const ui::Event& event, const BrushView& view, Canvas& canvas) {
    canvas.extendPathToLocation(canvasLocation(event, view));
    if (view.setNeedsDisplay)
        view.setNeedsDisplay();
}

// The release point is added before endPath so that smoothing includes it. A click without a drag
// thus reaches endPath as a move and a line to the same point.
void Brush::mouseUp(const ui::Event& event, const BrushView& view, Canvas& canvas) {
    canvas.extendPathToLocation(canvasLocation(event, view));
    canvas.endPath();
    if (view.setNeedsDisplay)
        view.setNeedsDisplay();
}
