// PMPathGroup: the dots drawn on a layer's points and its 24 × 24 icon.
#include "pathmodel/PMPathGroup.h"

#include "foundation/BezierPathExtensions.h"
#include "foundation/BezierPathGeometry.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/cg/Image.h"

#include <cmath>

namespace {
constexpr double kIconSide = 24;
const cg::Rect kIconFrame{0.25, 0.25, 23.5, 23.5};
} // namespace

void PMPathGroup::drawPathControlPointInContext(cg::GraphicsContext& context) const {
    const double scale = pathView() ? (canvasScale() > 0 ? canvasScale() : 1) : 1;
    context.saveGState();
    cg::BezierPath dots;
    dots.setLineWidth(pathView() ? 3 / scale : 1);
    const std::size_t n = pathContainers_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto& e = pathContainers_[i];
        if (i + 1 == n && i > 0 && e->element() == PMBezierElementMove &&
            pathContainers_[i - 1]->element() == PMBezierElementClose)
            break;
        if (e->element() == PMBezierElementClose)
            continue;
        const cg::Rect r = controlPointRectForPoint(e->mainControlPoint());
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
    context.strokeBezierPath(dots);
    context.fillBezierPath(dots);
    context.restoreGState();
}

// Drawn from a copy of the path fitted into the icon: the layer's points, attributes and
// announcements are never touched.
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
    BezierPathExtensions::transformPathToFrame(*q, kIconFrame, ratio, true);
    const cg::Rect fitted = q->bounds();
    const cg::Point s = instanceVarInitialGradientRelativeLocationFlipY();
    const cg::Point e = instanceVarEndGradientRelativeLocationFlipY();
    const cg::Point start{s.x * fitted.size.width, s.y * fitted.size.height};
    const cg::Point end{e.x * fitted.size.width, e.y * fitted.size.height};
    q->setLineWidth(shapeType_ == PMShapeTypeGroup ? 0.3 : 0.5);
    const cg::Point first = BezierPathGeometry::firstPoint(*q);
    if (!std::isfinite(first.x) || !std::isfinite(first.y))
        return nullptr;
    const cg::BezierPath path = *q;
    const bool gradientFill = fillColorType() == 1;
    const std::shared_ptr<cg::Gradient> gradient = gradientFill ? this->gradient() : nullptr;
    const std::int32_t gradientKind = gradientType();
    const double r0 = initialRadialGradientRadius();
    const double r1 = endRadialGradientRadius();
    const std::optional<cg::Color> fill = fillColor_;
    const cg::Color border = borderColor();
    cg::Image image = cg::Image::imageWithSize({kIconSide, kIconSide}, false, [&](cg::GraphicsContext& c) {
        if (gradient) {
            c.saveGState();
            c.clipToBezierPath(path);
            if (gradientKind == 0)
                c.drawLinearGradient(*gradient, start, end, cg::kGradientDrawsBeforeStartingLocation | cg::kGradientDrawsAfterEndingLocation);
            else
                c.drawRadialGradient(*gradient, start, r0, end, r1, cg::kGradientDrawsBeforeStartingLocation | cg::kGradientDrawsAfterEndingLocation);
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
