// PMPathGroup: the dots drawn on a layer's points, the knobs and handle bars of vertex
// editing, and the layer's 24 × 24 icon.
#include "pathmodel/PMPathGroup.h"

#include "foundation/BezierPathGeometry.h"
#include "foundation/BezierPathPartcode.h"
#include "foundation/ZVGeometry.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/cg/Image.h"

#include <algorithm>
#include <cmath>

namespace {
// Turns a layer's path into three kinds of drawing. Vertex editing walks the path element by
// element, sends knobs and handle bars to a PMKnobsInterface, then fills a mark over the selected
// points in the current context. The plain dots are drawn from the layer's own elements into a
// context that is handed in. Both divide their sizes by the canvas zoom, so they keep one size on
// screen. The icon is drawn from a fitted copy of the path and kept in generatedIconImage_.
constexpr double kIconSide = 24;
const cg::Rect kIconFrame{0.25, 0.25, 23.5, 23.5};

// The element index of the on-path point whose handles show for a single selected point:
// a curve's end point and second handle belong to the curve, its first handle to the point
// before it; a move or line point owns the first handle of a curve that follows it.
std::optional<int> handleOwner(const cg::BezierPath& path, const ns::IndexSet& selected) {
    if (selected.count() != 1)
        return std::nullopt;
    const PMPartcode code = PMPartcode(selected.firstIndex());
    const int n = path.elementCount();
    // The element index comes from the part code and is checked against the path, because a
    // selection may name an element that this path does not have.
    const std::int64_t i = BezierPathPartcode::elementIndexForPartcode(code);
    if (code < 4 || i < 0 || i >= n)
        return std::nullopt;
    cg::Point points[3];
    switch (path.elementAtIndex(int(i), points)) {
    case cg::BezierPathElement::CurveTo:
        // The result is the element whose end point carries the handle. With the first handle of
        // element 2 selected the owner is 1, and drawControlPointsOfPath then shows that handle as
        // the outgoing one of element 1.
        return BezierPathPartcode::controlPointForPartcode(path, code) == points[0] ? int(i) - 1 : int(i);
    case cg::BezierPathElement::MoveTo:
    case cg::BezierPathElement::LineTo:
        if (i + 1 < n && path.elementAtIndex(int(i) + 1) == cg::BezierPathElement::CurveTo)
            return int(i);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// The outline scaled by one factor to fill the icon frame along its longer side and centred
// along the other. (Scaling the width by the height's factor divided by the height-to-width
// ratio again, as the path helper's fit does, squeezes a tall shape to a quarter of its
// width and leaves it off centre.)
void fitIntoIconFrame(cg::BezierPath& path, cg::Rect bounds) {
    // Both sides of bounds must be above zero; generateIconImage checks this before it calls. For
    // a 100 × 50 shape k is min(0.235, 0.47) = 0.235, which gives 23.5 × 11.75 placed at x 0.25
    // and y 6.125.
    const double k = std::min(kIconFrame.size.width / bounds.size.width, kIconFrame.size.height / bounds.size.height);
    const double w = bounds.size.width * k, h = bounds.size.height * k;
    const double x = kIconFrame.origin.x + (kIconFrame.size.width - w) / 2;
    const double y = kIconFrame.origin.y + (kIconFrame.size.height - h) / 2;
    // Scaling works about the origin of the coordinates, so the translation also takes off the
    // scaled origin of the bounds: a left edge at 10 lands at 10k + x - 10k = x.
    path.transformUsingAffineTransform({k, 0, 0, k, x - bounds.origin.x * k, y - bounds.origin.y * k});
}

} // namespace

cg::Color PMPathGroup::selectionMarkColor() { return cg::Color::colorWithCalibratedRed(0.293, 0.675, 0.872, 1); }

void PMPathGroup::drawControlPointsOfPath(const cg::BezierPath& path, PMKnobsInterface& knobs) const {
    // A canvas scale of zero or less falls back to 1, as the sizes below are divided by it.
    const double scale = canvasScale() > 0 ? canvasScale() : 1;
    cg::GraphicsContext* context = cg::GraphicsContext::currentContext();
    if (context) {
        // Half a screen point wide: a stroked bezier path carries its own line width.
        cg::BezierPath outline = path;
        outline.setLineWidth(0.5 / scale);
        context->saveGState();
        context->setStrokeColor(cg::Color::colorWithCalibratedWhite(0.5));
        context->strokeBezierPath(outline);
        context->restoreGState();
    }
    const int n = path.elementCount();
    const int last = n - 1;
    // The owner is the one on-path point whose handles are shown. It is empty unless exactly one
    // point is selected, and comparing an empty optional with i is false, so no handle is then
    // drawn on its account.
    const std::optional<int> owner = handleOwner(path, selectedPartCodes_);
    const bool closed = selectedPartCodes_.count() < 3 &&
                        firstAndLastControlPointsIsClosedForPartcodes(selectedPartCodes_, path);
    const bool locked = this->locked();
    const std::int32_t onPath = locked ? PMKnobsInterface::kKnobOnPath | PMKnobsInterface::kKnobLockedFlag
                                       : PMKnobsInterface::kKnobOnPath;
    // The screen's backing scale is 1 here: knobs are drawn at the canvas zoom.
    const ns::Dictionary info{{QStringLiteral("scale"), ns::Value(scale)}};
    // A curve draws its bars first and then the knob of the point before it, so that knob lies
    // over the ends of the bars. This is why the previous point is carried along instead of being
    // drawn at once.
    std::optional<cg::Point> previous;
    std::optional<int> firstHandleOf;
    for (int i = 0; i < n; ++i) {
        cg::Point p[3];
        const cg::BezierPathElement kind = path.elementAtIndex(i, p);
        // When the selection is the joint of a closed path, the handles on its two sides belong to
        // different elements: the first handle of element 1 and the second handle of the last
        // element.
        if (i == 0 && closed)
            firstHandleOf = 1;
        if (kind == cg::BezierPathElement::CurveTo) {
            const bool secondShown = i == owner || (closed && (i == 0 || i == last));
            // The outgoing handle is stored in the next element, so it is noted here and drawn one
            // round later. If that element is not a curve, the note matches nothing.
            if (i == owner)
                firstHandleOf = i + 1;
            if (!locked && secondShown)
                knobs.drawControlBarFromPoint(p[1], p[2]);
            if (previous) {
                if (!locked && firstHandleOf == i)
                    knobs.drawControlBarFromPoint(p[0], *previous);
                knobs.drawKnobAtPoint(*previous, onPath, info);
            }
            if (i == last)
                knobs.drawKnobAtPoint(p[2], onPath, info);
            if (!locked) {
                if (firstHandleOf == i)
                    knobs.drawKnobAtPoint(p[0], PMKnobsInterface::kKnobOffPath, info);
                if (secondShown)
                    knobs.drawKnobAtPoint(p[1], PMKnobsInterface::kKnobOffPath, info);
            }
            previous = p[2];
        } else if (kind == cg::BezierPathElement::ClosePath) {
            // A close has no point of its own: it draws nothing and keeps the previous point.
            continue;
        } else {
            // A move at the very end starts no segment, so it gets no knob.
            if (kind == cg::BezierPathElement::MoveTo && i == last)
                continue;
            if (previous)
                knobs.drawKnobAtPoint(*previous, onPath, info);
            knobs.drawKnobAtPoint(p[0], onPath, info);
            cg::Point next[3];
            // The handle lives in the curve that follows, so it is read ahead here. The knob of
            // this point is drawn once more when that curve is reached, which covers the end of
            // the bar.
            if (!locked && i == owner && i + 1 < n && path.elementAtIndex(i + 1, next) == cg::BezierPathElement::CurveTo) {
                knobs.drawControlBarFromPoint(next[0], p[0]);
                knobs.drawKnobAtPoint(next[0], PMKnobsInterface::kKnobOffPath, info);
            }
            previous = p[0];
        }
    }
    // Knobs go through their own interface, so they are drawn and finished even without a current
    // context; the marks below need one.
    knobs.endDrawing();
    if (!context)
        return;
    context->saveGState();
    context->setFillColor(selectionMarkColor());
    for (std::size_t code : selectedPartCodes_.toVector()) {
        const cg::Point q = BezierPathPartcode::controlPointForPartcode(path, PMPartcode(code));
        cg::BezierPath mark;
        mark.appendBezierPathWithOvalInRect(ZVSquareRectAroundPoint(q, 4 / scale));
        context->fillBezierPath(mark);
    }
    context->restoreGState();
}

void PMPathGroup::drawPathControlPointInContext(cg::GraphicsContext& context) const {
    const double scale = pathView() ? (canvasScale() > 0 ? canvasScale() : 1) : 1;
    context.saveGState();
    cg::BezierPath dots;
    dots.setLineWidth(pathView() ? 3 / scale : 1);
    const std::size_t n = elementCountWithoutTrailingMove();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& e = pathContainers_[i];
        if (e->element() == PMBezierElementClose)
            continue;
        const cg::Rect r = controlPointRectForPoint(e->mainControlPoint());
        // Shrinks a 7-unit square to 7 / scale about its centre. At zoom 2 the inset is 1.75 and
        // the side 3.5 units, again 7 points on screen; below zoom 1 the inset is negative and the
        // dot grows.
        const double inset = (7 - 7 / scale) / 2;
        dots.appendBezierPathWithOvalInRect(
            {r.origin.x + inset, r.origin.y + inset, r.size.width - 2 * inset, r.size.height - 2 * inset});
    }
    context.setLineWidth(0.3 / scale);
    context.setStrokeColor(cg::Color::colorWithCalibratedWhite(0, 0.8));
    context.strokePath();
    context.setStrokeColor(cg::Color::blackColor());
    context.setFillColor(cg::Color::whiteColor());
    context.setLineWidth(dots.lineWidth());
    // The order matters: the white fill comes second and covers the inner half of the black
    // stroke, so a 3-point line shows as a ring of 1.5 outside the dot.
    context.strokeBezierPath(dots);
    context.fillBezierPath(dots);
    context.restoreGState();
}

// Drawn from a copy of the path fitted into the icon: the layer's points, attributes and
// announcements are never touched.
void PMPathGroup::setIcon(const std::shared_ptr<cg::Image>& icon) {
    // Setting the image already held announces nothing. Otherwise the announcement object is made
    // before the assignment and destroyed after it, so it spans the change.
    if (icon == icon_)
        return;
    PMChangeAnnouncement announce(*this, QStringLiteral("icon"));
    icon_ = icon;
}

// Returns null when there is nothing to draw: an empty path, a side of zero length or a point that
// is not finite. Those returns leave generatedIconImage_ as it was. A text layer shares one stock
// picture instead of drawing its outline.
std::shared_ptr<cg::Image> PMPathGroup::generateIconImage() {
    const std::optional<cg::BezierPath>& own = bezierPathWithText(true);
    if (!own || own->isEmpty())
        return nullptr;
    if (shapeType_ == PMShapeTypeText) {
        if (!generatedIconImage_)
            if (std::optional<cg::Image> text = cg::Image::imageNamed(QStringLiteral("text")))
                generatedIconImage_ = std::make_shared<cg::Image>(*text);
        return generatedIconImage_;
    }
    const cg::Rect b = bezierPathBounds();
    if (b.size.width == 0 || b.size.height == 0)
        return nullptr;
    // A shape is built afresh from its elements, while a group uses the joined path obtained
    // above. The bounds are therefore checked again, since this path need not measure the same as
    // the layer's.
    std::optional<cg::BezierPath> q = bezierPathFromBezierElements(pathContainers_);
    if (shapeType_ == PMShapeTypeGroup)
        q = *own;
    if (!q || q->isEmpty())
        return nullptr;
    const cg::Rect qb = q->bounds();
    if (qb.size.width == 0 || qb.size.height == 0)
        return nullptr;
    const double ratio = qb.size.height / qb.size.width;
    if (!std::isfinite(ratio))
        return nullptr;
    fitIntoIconFrame(*q, qb);
    const cg::Rect fitted = q->bounds();
    const cg::Point s = instanceVarInitialGradientRelativeLocationFlipY();
    const cg::Point e = instanceVarEndGradientRelativeLocationFlipY();
    // Gradient ends are stored as fractions of the bounds, so they are worked out after the fit: a
    // fraction of 0.5 across a 23.5 wide outline at 0.25 gives 12.
    const cg::Point start{fitted.origin.x + s.x * fitted.size.width, fitted.origin.y + s.y * fitted.size.height};
    const cg::Point end{fitted.origin.x + e.x * fitted.size.width, fitted.origin.y + e.y * fitted.size.height};
    q->setLineWidth(shapeType_ == PMShapeTypeGroup ? 0.3 : 0.5);
    const cg::Point first = BezierPathGeometry::firstPoint(*q);
    if (!std::isfinite(first.x) || !std::isfinite(first.y))
        return nullptr;
    const cg::BezierPath path = *q;
    const bool gradientFill = fillColorType() == 1;
    const std::shared_ptr<cg::Gradient> gradient = gradientFill ? this->gradient() : nullptr;
    const std::int32_t gradientKind = gradientType();
    const RadialGradientEllipse ellipse =
        radialGradientEllipse(s, e, fitted.size, instanceVarInitialRadialGradientRelativeRadius(),
                              instanceVarEndRadialGradientRelativeRadius());
    const std::optional<cg::Color> fill = fillColor_;
    const cg::Color border = borderColor();
    // The closure refers to the locals above by reference, so it may run only while this function
    // is running.
    cg::Image image = cg::Image::imageWithSize({kIconSide, kIconSide}, false, [&](cg::GraphicsContext& c) {
        // A gradient fill without a gradient object falls through to the flat colour.
        if (gradient) {
            c.saveGState();
            c.clipToBezierPath(path);
            if (gradientKind == 0)
                c.drawLinearGradient(*gradient, start, end, cg::kGradientDrawsBeforeStartingLocation | cg::kGradientDrawsAfterEndingLocation);
            else
                drawRadialGradientEllipse(c, *gradient, start, ellipse);
            // The clip has to be dropped before the border is stroked, or the outer half of the
            // line would be cut away.
            c.restoreGState();
        } else if (fill && fill->alphaComponent() > 0) {
            c.setFillColor(*fill);
            c.fillBezierPath(path);
        }
        c.setStrokeColor(border);
        c.setLineWidth(path.lineWidth());
        c.strokeBezierPath(path);
    });
    generatedIconImage_ = std::make_shared<cg::Image>(std::move(image));
    dontNeedRegenerateIconImage_ = true;
    return generatedIconImage_;
}
