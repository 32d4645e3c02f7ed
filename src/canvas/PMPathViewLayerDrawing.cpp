// A layer subtree drawn from its model with the drawing context (not from its live layers):
// fills, gradients, borders with their dash and joins, outer and inner shadows, text with its
// border and gradient fill, and the dashed outline of a frame layer.
#include "canvas/PMPathView.h"

#include "foundation/ColorHexString.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/cg/AttributedString.h"
#include "platform/cg/Gradient.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/cg/Image.h"
#include "platform/cg/Shadow.h"

#include <cmath>
#include <numbers>

namespace {

// Both flags let the first and last colours run on past the start and end points, so the paint
// reaches wherever the caller's clip allows.
constexpr unsigned kExtendBothWays = cg::kGradientDrawsBeforeStartingLocation | cg::kGradientDrawsAfterEndingLocation;

// Text that does not parse as a colour gives black, so callers need no failure check.
cg::Color hexColor(const char* text) {
    return colorWithHexString(QString::fromLatin1(text)).value_or(cg::Color::blackColor());
}

// The layer's outer or inner shadow when it is on, scaled by the drawing's factor.
std::optional<cg::Shadow> enabledShadow(const std::shared_ptr<cg::Shadow>& shadow, bool enabled, double f) {
    // A shadow that is switched on but missing counts as off, so callers test only the optional.
    if (!enabled || !shadow)
        return std::nullopt;
    // Scaling works on a copy, which leaves the model's shadow alone. With f = 2, a blur of 3 and
    // an offset of (1, -2) become 6 and (2, -4).
    cg::Shadow s = shadow->copy();
    if (f != 1) {
        s.setShadowBlurRadius(s.shadowBlurRadius() * f);
        s.setShadowOffset({s.shadowOffset().width * f, s.shadowOffset().height * f});
    }
    return s;
}

// Sets no clip of its own: the caller narrows the context first, drawShape to the path and
// drawText to a mask of the glyphs. Without a gradient nothing is painted.
void drawGradient(cg::GraphicsContext& context, const PMPathGroup& layer, cg::Point start, cg::Point end) {
    const std::shared_ptr<cg::Gradient> gradient = layer.gradient();
    if (!gradient)
        return;
    // Type 0 is linear; any other value goes to the radial branch, which takes its extent from the
    // layer's ellipse and ignores `end`.
    if (layer.gradientType() == 0) {
        context.drawLinearGradient(*gradient, start, end, kExtendBothWays);
        return;
    }
    const cg::Size frame = cg::rectStandardize(layer.bezierPathBounds()).size;
    PMPathContainer::drawRadialGradientEllipse(context, *gradient, start, layer.radialGradientEllipse(frame));
}

// The usual even-odd technique: a ring around the path casts its shadow into it, the path
// being the clip. The ring is usually moved a ring's width aside, out of sight, with the
// shadow offset by as much back; this context casts shadows only of what lies on its page,
// so the ring stays in place (clipped away itself) and casts the shadow at its own offset.
void drawInnerShadow(cg::GraphicsContext& context, const cg::BezierPath& path, const cg::Shadow& shadow) {
    const cg::Rect bounds = path.bounds();
    const cg::Size offset = shadow.shadowOffset();
    const double blur = shadow.shadowBlurRadius();
    // The ring is grown by the blur and moved against the offset, so that its shadow, once
    // displaced, covers the path again. For bounds (0, 0, 100, 50), blur 4 and offset (3, -2) this
    // gives (-7, -2, 108, 58), and the next line makes it (-8, -3, 110, 60).
    cg::Rect ring = cg::rectOffset(cg::rectInset(bounds, -blur, -blur), -offset.width, -offset.height);
    // The union matters when the offset exceeds the blur: with blur 2, offset 10 and a path 100
    // wide, the moved ring spans only -12 to 92. The extra unit leaves a solid rim on each side of
    // the path.
    ring = cg::rectInset(cg::rectUnion(ring, bounds), -1, -1);
    const double x = offset.width, y = offset.height;
    cg::Shadow cast = shadow.copy();
    // Each axis is pushed 0.1 further in the direction of its sign, so (3, -2) casts at (3.1,
    // -2.1) and a plain 0 becomes 0.1.
    cast.setShadowOffset({x + std::copysign(0.1, x), y + std::copysign(0.1, y)});
    cg::BezierPath negative = cg::BezierPath::bezierPathWithRect(ring);
    negative.appendBezierPath(path);
    // A point inside a simple path is enclosed by both the rectangle and the path, an even count,
    // so it stays a hole; between the two it is enclosed once and is filled.
    negative.setWindingRule(cg::WindingRule::EvenOdd);
    context.saveGState();
    context.clipToBezierPath(path);
    cast.set(context);
    context.setFillColor(shadow.shadowColor());
    context.fillBezierPath(negative);
    context.restoreGState();
}

// The border is drawn first and the fill over it, so the fill covers the part of the stroke that
// lies inside the glyphs. The outer save and restore confine the rotation to this layer.
void drawText(cg::GraphicsContext& context, const PMPathGroup& layer) {
    const cg::Rect bounds = layer.bezierPathBounds();
    const bool inset = layer.textHorizontalInset() > 0 || layer.textVerticalInset() > 0;
    // One positive inset is enough to apply both. An area of (0, 0, 100, 40) with shift and insets
    // 5 and 3 becomes (5, 4, 90, 34).
    auto textRect = [&](cg::Rect area, bool shift) {
        if (shift)
            area = cg::rectOffset(area, 0, 1);
        return inset ? cg::rectInset(area, layer.textHorizontalInset(), layer.textVerticalInset()) : area;
    };
    const QString text = layer.text();
    cg::TextAttributes attributes = layer.textAttributesForLayout();
    // The shadow travels as a text attribute, so the stroked string and the plainly filled one
    // both carry it. The factor is 1 because text is drawn without the scale factor.
    const std::optional<cg::Shadow> shadow = enabledShadow(layer.outerShadow(), layer.outerShadowEnabled(), 1);
    if (shadow)
        attributes[cg::attr::kShadow] = *shadow;

    context.saveGState();
    if (layer.rotation() != 0) {
        const cg::Point pivot = layer.rotationPoint();
        // The origin goes to the pivot, turns, and goes back, which leaves the pivot itself fixed.
        // The model keeps degrees: 90 becomes pi / 2.
        context.translateCTM(pivot.x, pivot.y);
        context.rotateCTM(layer.rotation() * std::numbers::pi / 180);
        context.translateCTM(-pivot.x, -pivot.y);
    }
    if (layer.borderWidth() > 0) {
        cg::TextAttributes stroked = attributes;
        const cg::Font* font = cg::attributeAs<cg::Font>(stroked, cg::attr::kFont);
        // A missing font or a size of zero falls back to 12, which also keeps the division below
        // valid. A border of 2 at size 40 gives a stroke width of 5 percent.
        const double size = font && font->pointSize() > 0 ? font->pointSize() : 12;
        stroked[cg::attr::kForegroundColor] = layer.borderColor();
        stroked[cg::attr::kStrokeColor] = layer.borderColor();
        // A positive width strokes the glyphs without filling them; it is a percentage of the size.
        stroked[cg::attr::kStrokeWidth] = layer.borderWidth() / size * 100;
        cg::AttributedString(text, stroked).drawInRect(context, textRect(bounds, true));
    }
    if (layer.fillColorType() == 0) {
        cg::AttributedString(text, attributes).drawInRect(context, textRect(bounds, true));
    } else if (layer.fillColorType() == 1 && bounds.size.width > 0 && bounds.size.height > 0) {
        cg::TextAttributes plain = attributes;
        // With shadowFillType 0 the shadow stays in the mask and is coloured by the gradient along
        // with the glyphs. Otherwise it is taken out, and for type 1 it is cast by the painted
        // gradient instead.
        if (layer.shadowFillType() != 0)
            plain.erase(cg::attr::kShadow);
        const cg::Image mask = cg::Image::imageWithSize(bounds.size, false, [&](cg::GraphicsContext& c) {
            cg::AttributedString(text, plain).drawInRect(c, textRect({{0, 0}, bounds.size}, inset));
        });
        context.saveGState();
        const bool shadowOnGradient = shadow && layer.shadowFillType() == 1;
        // The shadow is set before the transparency layer begins, so it is cast once by the
        // finished, masked gradient.
        if (shadowOnGradient) {
            shadow->set(context);
            context.beginTransparencyLayer();
        }
        if (!mask.representations().empty())
            context.clipToMask(bounds, mask.representations().front().bitmap);
        // The context is already turned by the layer's rotation, so the gradient points are asked
        // for without it; otherwise it would count twice.
        drawGradient(context, layer, layer.initialGradientLocationUseRotation(false),
                     layer.endGradientLocationUseRotation(false));
        if (shadowOnGradient)
            context.endTransparencyLayer();
        context.restoreGState();
    }
    context.restoreGState();
}

// Paints the fill, then the inner shadow, then the border, so the border lies on top of both. `f`
// must be positive, which drawPathGroupInContext ensures before calling.
void drawShape(cg::GraphicsContext& context, const PMPathGroup& layer, double f) {
    cg::BezierPath path = layer.bezierPath();
    // Lines and curves need a current point to start from, so a path that does not open with a
    // MoveTo is left undrawn.
    if (path.isEmpty() || path.elementAtIndex(0) != cg::BezierPathElement::MoveTo)
        return;
    path.setWindingRule(layer.fillRule() == 1 ? cg::WindingRule::EvenOdd : cg::WindingRule::NonZero);
    // Stored values above 2 are taken as 2, the last cap or join style, so the cast stays within
    // the enum.
    path.setLineCapStyle(static_cast<cg::LineCapStyle>(std::min<std::uint64_t>(layer.lineCapStyle(), 2)));
    path.setLineJoinStyle(static_cast<cg::LineJoinStyle>(std::min<std::uint64_t>(layer.lineJoinStyle(), 2)));
    path.setMiterLimit(layer.miterLimit() / f);
    const double border = layer.borderWidth();
    // Either length above zero turns the dashes on; with neither, the border stays solid.
    if (border > 0 && (layer.lineDash() > 0 || layer.lineGap() > 0)) {
        const double pattern[2] = {layer.lineDash(), layer.lineGap()};
        path.setLineDash(pattern, 2, layer.linePhase());
    }
    const std::optional<cg::Shadow> outer = enabledShadow(layer.outerShadow(), layer.outerShadowEnabled(), f);
    const std::optional<cg::Shadow> inner = enabledShadow(layer.innerShadow(), layer.innerShadowEnabled(), f);

    if (layer.fillColorType() == 1) {
        context.saveGState();
        // The clip comes after the layer begins, so that it trims the gradient but not the shadow
        // falling outside the path.
        if (outer) {
            outer->set(context);
            context.beginTransparencyLayer();
        }
        context.clipToBezierPath(path);
        drawGradient(context, layer, layer.initialGradientLocation(), layer.endGradientLocation());
        if (outer)
            context.endTransparencyLayer();
        context.restoreGState();
    } else {
        // Any fill type other than 1 is a flat colour. Restoring the state here keeps the outer
        // shadow from being cast again by the inner shadow's ring or the border.
        context.saveGState();
        if (outer)
            outer->set(context);
        context.setFillColor(layer.fillColor());
        context.fillBezierPath(path);
        context.restoreGState();
    }
    if (inner)
        drawInnerShadow(context, path, *inner);
    if (border > 0) {
        path.setLineWidth(border * f);
        context.saveGState();
        context.setStrokeColor(layer.borderColor());
        context.strokeBezierPath(path);
        context.restoreGState();
    }
}

} // namespace

void PMPathView::drawPathGroupInContext(cg::GraphicsContext& context, cg::Rect dirty, const PMPathGroup& layer,
                                        double scaleFactor) const {
    // Returning before the children are reached hides the whole subtree.
    if (layer.hidden())
        return;
    // Zero, negative, infinite and NaN factors all become 1, since shapes divide by it.
    const double f = scaleFactor > 0 && std::isfinite(scaleFactor) ? scaleFactor : 1;
    switch (layer.shapeType()) {
    case PMShapeTypeGroup: {
        const double opacity = layer.fillColorOpacity();
        const bool shadowed = layer.outerShadowEnabled() && layer.outerShadow();
        // Opacity and shadow must act on the children as one picture: drawn singly at half
        // opacity, overlapping children would show through each other. A group with neither skips
        // the cost of a transparency layer.
        const bool layered = shadowed || opacity < 1;
        if (layered) {
            context.saveGState();
            if (opacity < 1)
                context.setAlpha(opacity);
            if (shadowed)
                layer.outerShadow()->set(context);
            context.beginTransparencyLayer();
        }
        for (const auto& child : layer.children())
            if (child)
                drawPathGroupInContext(context, dirty, *child, f);
        // Tested with the same flag as the opening, so each begin and save has its matching end
        // and restore.
        if (layered) {
            context.endTransparencyLayer();
            context.restoreGState();
        }
        return;
    }
    case PMShapeTypeText:
        if (cg::rectIntersectsRect(dirty, layer.bezierPathBounds()))
            drawText(context, layer);
        return;
    case PMShapeTypeFrame: {
        // Dashes of 4 with gaps of 2, at any scale factor. A frame gets only this outline; its
        // children are not visited.
        const double dash[2] = {4, 2};
        context.saveGState();
        context.setStrokeColor(hexColor("#3692E3"));
        context.setLineDash(0, dash, 2);
        context.beginPath();
        context.addBezierPath(layer.bezierPath());
        context.strokePath();
        context.restoreGState();
        return;
    }
    default:
        drawShape(context, layer, f);
        return;
    }
}
