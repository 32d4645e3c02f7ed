// The scene layer's animated geometry mapped back into canvas coordinates: the path, elements,
// transform, rotation, scale and anchor that the user sees at the playhead, so that outlines,
// hits, snapping and vertex editing follow the animation.
#include "layers/ZVPathGroup.h"

#include "pathmodel/PMBezierElement.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"

#include <cmath>

namespace {


// Closing falls out of the switch to the last return, so every path through the function gives a
// kind.
PMBezierElementKind elementKind(cg::BezierPathElement e) {
    switch (e) {
    case cg::BezierPathElement::MoveTo:
        return PMBezierElementMove;
    case cg::BezierPathElement::LineTo:
        return PMBezierElementLine;
    case cg::BezierPathElement::CurveTo:
        return PMBezierElementCurve;
    case cg::BezierPathElement::ClosePath:
        break;
    }
    return PMBezierElementClose;
}

} // namespace

// Chooses between the model's elements and those on screen. The model's serve effect layers, a
// playhead at 0 and layers without a path, position or anchor point track. The result refers to a
// stored list, and the animated one is replaced on a rebuild, so callers should not keep it across
// a change of time.
const PMPathGroup::ElementList& ZVPathGroup::pathContainers() const {
    if (layerType_ == ZVLayerKindEffect || !(currentKeyTime() > 0) ||
        !hasAnyTimelineForKeypaths({QStringLiteral("path"), QStringLiteral("position"), QStringLiteral("anchorPoint")}))
        return PMPathGroup::pathContainers();
    const ElementList& shown = presentationBezierElements();
    // A kind that was never given animated elements keeps showing its own.
    return shown.empty() ? PMPathGroup::pathContainers() : shown;
}

const PMPathGroup::ElementList& ZVPathGroup::presentationBezierElements() const {
    if (layerType_ != ZVLayerKindShape)
        return presentationBezierElements_;
    const double t = currentKeyTime();
    // The list is rebuilt when the time differs or the flag is set. Two reads at 1.5 build it
    // once; a change made while the playhead rests at 1.5 shows only after the flag has been set.
    if (prevAccesedCurrentTimeByPresentationBezierElements_ == t && !needUpdatePresentationElements_)
        return presentationBezierElements_;

    ElementList elements;
    // Without a presented layer or a path this is empty, and the cached list becomes empty too.
    const std::optional<cg::BezierPath> shown = presentationLayerToCanvasBezierpathWithTransform(false);
    auto self = std::const_pointer_cast<ZVPathGroup>(selfLayer());
    if (shown) {
        const int count = shown->elementCount();
        for (int i = 0; i < count; ++i) {
            cg::Point points[3];
            const cg::BezierPathElement kind = shown->elementAtIndex(i, points);
            // Closing leaves a move behind at the end; it is no element of the outline.
            if (i == count - 1 && i > 0 && kind == cg::BezierPathElement::MoveTo &&
                shown->elementAtIndex(i - 1) == cg::BezierPathElement::ClosePath)
                continue;
            std::shared_ptr<PMBezierElement> e = PMBezierElement::elementWithBezierElement(elementKind(kind), points);
            e->setOwnerPathGroup(self);
            elements.push_back(std::move(e));
        }
        // The points are canvas points already (turned with the layer), so the attributes are
        // saved against the outline's own canvas frame: a restore into that frame is exact.
        const cg::Rect reference = shown->bounds();
        for (const auto& e : elements)
            e->saveCurrentPointAttributesWithFrame(reference, false);
    }
    presentationBezierElements_ = std::move(elements);
    // Time and flag are settled before the reordering, so a read of the elements from within it at
    // the same time gets the stored list and does not start another rebuild.
    prevAccesedCurrentTimeByPresentationBezierElements_ = t;
    needUpdatePresentationElements_ = false;
    if (self)
        self->reorderPrevBezierElementsOfElements(presentationBezierElements_);
    return presentationBezierElements_;
}

std::optional<cg::BezierPath> ZVPathGroup::presentationBEzierPathFromCurrentPresentationBezierElements() const {
    const ElementList& elements = pathContainers();
    if (elements.empty())
        return std::nullopt;
    cg::BezierPath path;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const std::shared_ptr<PMBezierElement>& e = elements[i];
        if (!e)
            continue;
        // Gives the path a current point even if the list begins with a line or curve.
        if (i == 0)
            path.moveToPoint(e->mainControlPoint());
        switch (e->element()) {
        case PMBezierElementMove:
            path.moveToPoint(e->controlPointAtIndex(0));
            break;
        case PMBezierElementLine:
            path.lineToPoint(e->controlPointAtIndex(0));
            break;
        case PMBezierElementCurve:
            // The end point is stored last, at index 2, but the path call takes it first, ahead of
            // the two control points.
            path.curveToPoint(e->controlPointAtIndex(2), e->controlPointAtIndex(0), e->controlPointAtIndex(1));
            break;
        case PMBezierElementClose:
            path.closePath();
            break;
        }
        // For text the path ends at the first closed contour.
        if (e->element() == PMBezierElementClose && shapeType() == PMShapeTypeText)
            break;
    }
    if (std::shared_ptr<ca::Layer> shown = presentedLayer()) {
        const cg::Point o = shown->frame().origin;
        // Moves the path from canvas coordinates to ones relative to the presented frame: with the
        // frame at (100, 50), the point (110, 60) becomes (10, 10).
        path.transformUsingAffineTransform(cg::AffineTransform::makeTranslation(-o.x, -o.y));
    }
    return path;
}

// Two ways to place the presented outline on the canvas. With the flag, one affine matrix built
// from the layer's and its ancestors' transforms is applied; without it, each point is converted
// through the layer tree. Empty when nothing is presented or a shape has no path.
std::optional<cg::BezierPath> ZVPathGroup::presentationLayerToCanvasBezierpathWithTransform(bool withTransform) const {
    std::shared_ptr<ca::Layer> shown = presentedLayer();
    if (!shown)
        return std::nullopt;
    cg::BezierPath path;
    if (layerType_ == ZVLayerKindShape || layerType_ == ZVLayerKindMask) {
        auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(shown);
        if (!shape || !shape->path())
            return std::nullopt;
        path = *shape->path();
    } else {
        path = cg::BezierPath::bezierPathWithRect(shown->bounds());
    }

    if (withTransform) {
        const cg::AffineTransform a = presentationAffineTransformIncludingParent();
        // The position is in the space of the layer's holder, so a layer with a parent needs it
        // converted before it can serve as a canvas offset.
        cg::Point p = shown->position();
        if (parent())
            if (const ca::Layer* space = liveFrameSpace(*shown))
                p = space->convertPointToLayer(p, canvasRootLayer().get());
        const cg::Point anchor = shown->anchorPoint();
        const cg::Size size = shown->bounds().size;
        // canvas point = A(local point − anchor offset) + p
        cg::AffineTransform m = cg::AffineTransform::makeTranslation(-anchor.x * size.width, -anchor.y * size.height);
        // The order matters: shift the anchor to the origin, turn and scale about it, then move to
        // the position. For a 100 by 40 layer anchored at its centre, local (100, 20) becomes (50,
        // 0), a quarter turn makes it (0, 50), and a position of (200, 100) puts it at (200, 150).
        m = cg::concat(m, a);
        m = cg::concat(m, cg::AffineTransform::makeTranslation(p.x, p.y));
        path.transformUsingAffineTransform(m);
        return path;
    }

    // What is drawn: every point of the layer's own space mapped into the canvas through the
    // presented layer and its ancestors, so turns, scales and perspective are those on screen.
    // (Placing the unmapped outline at the presented frame's corner would put a turned, scaled
    // or projected layer's outline where it is not drawn.)
    const ca::Layer* root = canvasRootLayer().get();
    std::vector<cg::Point> points(path.points().begin(), path.points().end());
    for (cg::Point& q : points)
        q = shown->convertPointToLayer(q, root);
    cg::BezierPath mapped;
    for (int i = 0, n = path.elementCount(); i < n; ++i) {
        // Conversion kept the number and order of the points, so the original path's index still
        // finds the first point of each element.
        const cg::Point* at = points.data() + path.pointIndex(i);
        switch (path.elementAtIndex(i)) {
        case cg::BezierPathElement::MoveTo:
            mapped.moveToPoint(at[0]);
            break;
        case cg::BezierPathElement::LineTo:
            mapped.lineToPoint(at[0]);
            break;
        case cg::BezierPathElement::CurveTo:
            mapped.curveToPoint(at[2], at[0], at[1]);
            break;
        case cg::BezierPathElement::ClosePath:
            mapped.closePath();
            break;
        }
    }
    // The rebuilt path starts with a default rule; without this copy, overlapping contours and
    // holes could fill differently.
    mapped.setWindingRule(path.windingRule());
    return mapped;
}

cg::BezierPath ZVPathGroup::presentationBezierPath() const {
    // Falls back on the model path when the shape has nothing presented.
    if (layerType_ == ZVLayerKindShape || layerType_ == ZVLayerKindMask)
        return presentationLayerToCanvasBezierpathWithTransform(false).value_or(PMPathGroup::bezierPath());
    if (layerType_ == ZVLayerKindEffect)
        return cg::BezierPath::bezierPathWithRect(presentationBoundsForPathGroups(childLayers(), -5));
    return cg::BezierPath::bezierPathWithRect(presentationFrame());
}

cg::BezierPath ZVPathGroup::presentationBezierPathWithTransform() const {
    if (layerType_ == ZVLayerKindEffect)
        return cg::BezierPath::bezierPathWithRect(bezierPathBoundsWithoutRotation());
    return presentationLayerToCanvasBezierpathWithTransform(true).value_or(PMPathGroup::bezierPath());
}

cg::AffineTransform ZVPathGroup::presentationAffineTransformIncludingParent() const {
    // A layer without a presentation counts as unturned and unscaled, so nothing mapped
    // through it collapses to a point.
    std::shared_ptr<ca::Layer> shown = presentedLayer();
    cg::Transform3D m = shown ? shown->transform() : cg::Transform3D::identity();
    for (std::shared_ptr<ZVPathGroup> up = parentLayer(); up; up = up->parentLayer()) {
        std::shared_ptr<ca::Layer> upShown = up->presentedLayer();
        cg::Transform3D p = upShown ? upShown->transform() : cg::Transform3D::identity();
        // An ancestor's translation is dropped, because the caller adds the layer's canvas
        // position separately. Scales still multiply: 2 within a parent's 3 gives 6.
        p.m41 = 0;
        p.m42 = 0;
        m = cg::concat(m, p);
    }
    // Keeps only the flat part of the matrix; depth and perspective terms are left out.
    return {m.m11, m.m12, m.m21, m.m22, m.m41, m.m42};
}

double ZVPathGroup::presentationRotation() const {
    // With the transform animated, an outline mapped through the presented layer already carries
    // the turn, so no further rotation is reported.
    if (hasTransformAnimKeypathInAnimation() && currentKeyTime() > 0)
        return 0;
    return rotation();
}

cg::Size ZVPathGroup::totalScalePresentationTransform() const {
    // Product of the ancestors' presented scales, leaving out the layer's own: holders at 2 and
    // 0.5 give 1.
    cg::Size scale{1, 1};
    for (std::shared_ptr<ZVPathGroup> up = parentLayer(); up; up = up->parentLayer()) {
        // A holder without an animated transform adds no factor, but the walk goes on to those
        // further out.
        if (!up->hasTransformAnimKeypath_)
            continue;
        std::shared_ptr<ca::Layer> shown = up->presentedLayer();
        if (!shown)
            continue;
        scale.width *= static_cast<float>(shown->valueForKeyPath(QStringLiteral("transform.scale.x")).toDouble());
        scale.height *= static_cast<float>(shown->valueForKeyPath(QStringLiteral("transform.scale.y")).toDouble());
    }
    return scale;
}

cg::Point ZVPathGroup::presentationAnchorPoint() const {
    const cg::Rect r = hasTransformAnimKeypathInAnimation() ? originalBounds() : bezierPathBoundsWithoutRotation();
    // The anchor is a fraction of the rectangle: (0.5, 1) in (10, 20, 100, 40) is the canvas point
    // (60, 60).
    return {r.origin.x + xAnchorPoint() * r.size.width, r.origin.y + yAnchorPoint() * r.size.height};
}

// The rectangle the live layer would fill if it were not turned or scaled, found back from its
// anchor position. Size 100 by 40, anchored at its centre and placed at (60, 40), gives (10, 20,
// 100, 40). Without a live layer the result is an empty rectangle.
cg::Rect ZVPathGroup::originalBounds() const {
    if (!layer_)
        return {};
    const cg::Rect b = layer_->bounds();
    cg::Point p = layer_->position();
    if (const ca::Layer* space = liveFrameSpace(*layer_))
        p = space->convertPointToLayer(p, canvasRootLayer().get());
    return {p.x - b.size.width * xAnchorPoint(), p.y - b.size.height * yAnchorPoint(), b.size.width, b.size.height};
}
