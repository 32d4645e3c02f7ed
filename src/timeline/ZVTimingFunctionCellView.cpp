/*
 * Draws a timing row: the base cell first, then a box over the first attribute's span, then the
 * easing curve if there is one to show. Curve coordinates run from 0 to 1 and are mapped into the
 * canvas rectangle, which is worked out again from the current frame and span at each call. A null
 * rectangle means there is no span, and drawing then stops before the box.
 */
#include "timeline/ZVTimingFunctionCellView.h"

#include "animation/ZVEasingFunction.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "foundation/ColorHexString.h"
#include "platform/cg/BezierPath.h"

#include <QPainter>

NS_DEFINE_CLASS(ZVTimingFunctionCellView, ZVAnimSliderCell) {}

// If the colour string could not be parsed, a default colour would be used instead of failing.
ZVTimingFunctionCellView::ZVTimingFunctionCellView()
    : backgroundColor_(colorWithHexString(QStringLiteral("#C5C5C5")).value_or(cg::Color{}).toQColor()) {}

ZVTimingFunctionCellView::~ZVTimingFunctionCellView() = default;

std::shared_ptr<ZVTimingFunctionCellView> ZVTimingFunctionCellView::make(const QString& identifier) {
    auto cell = std::make_shared<ZVTimingFunctionCellView>();
    cell->setIdentifier(identifier);
    cell->awakeFromNib();
    return cell;
}

cg::Rect ZVTimingFunctionCellView::canvasRect() const {
    const cg::Rect span = rectForFirstKeyframeAttribute();
    if (cg::rectIsNull(span))
        return span;
    // One point and the margin are taken off at both ends: a frame 100 high with a margin of 20
    // gives a box from y 21 to 79.
    return {span.origin.x, 1 + topMargin_, span.size.width, frame().size.height - 2 - 2 * topMargin_};
}

cg::Point ZVTimingFunctionCellView::viewPointFromTimingFunctionPoint(cg::Point p) const {
    // In a box at (50, 21) of size 200 × 58, the point (0.25, 0.75) lands at (100, 35.5).
    const cg::Rect r = canvasRect();
    // Progress grows upwards: 0 on the box's bottom edge, 1 on its top.
    return {r.origin.x + p.x * r.size.width, r.origin.y + (1 - p.y) * r.size.height};
}

std::shared_ptr<cg::BezierPath> ZVTimingFunctionCellView::pathForEasingFunction(const ZVEasingFunction* easing,
                                                                                const cg::Rect& rect) const {
    // Null is an ordinary answer here, and drawRect then leaves the box without a curve.
    if (!easing || !easing->useAppleEasingFunction() || cg::rectIsNull(rect))
        return nullptr;
    auto path = std::make_shared<cg::BezierPath>();
    path->moveToPoint({rect.origin.x, rect.origin.y + rect.size.height});
    path->curveToPoint({rect.origin.x + rect.size.width, rect.origin.y},
                       viewPointFromTimingFunctionPoint(easing->firstPoint()),
                       viewPointFromTimingFunctionPoint(easing->secondPoint()));
    return path;
}

void ZVTimingFunctionCellView::drawRect(QPainter& painter, const cg::Rect& dirty) {
    ZVAnimSliderCell::drawRect(painter, dirty);
    auto timeline = this->timeline();
    auto first = timeline ? timeline->firstKeyframeAttribute() : nullptr;
    if (!first)
        return;
    const cg::Rect r = rectForKeyframeAttribute(*first);
    // Null or non-finite spans stop here, before their numbers reach the painter.
    if (cg::rectIsNull(r) || !cg::rectIsFinite(r))
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(r.origin.x, r.origin.y, r.size.width, r.size.height);
    painter.fillRect(box, backgroundColor_);
    painter.setPen(QPen(QColor(0x8E, 0x8E, 0x93), 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    // The shared pointer is held in a local so that the function stays alive while its raw pointer
    // is used below.
    const std::shared_ptr<ZVEasingFunction> easing = first->easingFunction();
    if (std::shared_ptr<cg::BezierPath> curve = pathForEasingFunction(easing.get(), canvasRect())) {
        painter.setPen(QPen(colorWithHexString(QStringLiteral("#6671C6")).value_or(cg::Color{}).toQColor(), 1));
        painter.drawPath(curve->toQPainterPath());
    }
}

bool ZVTimingFunctionCellView::mouseDown(const ui::Event&) { return true; }
