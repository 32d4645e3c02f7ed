// The scene layer's answers to the canvas about selection, bounds and hits, and its queries
// about the animations that move it. They come from what is on screen: the live layer's
// presentation, mapped into the coordinates of the canvas's root live layer.
#include "layers/ZVPathGroup.h"

#include "foundation/BezierPathSegments.h"
#include "pathmodel/PMBezierElement.h"
#include "platform/ca/Layer.h"

#include <cmath>
#include <limits>

namespace {

// Basic and view layers draw their border inside their bounds.
bool borderInside(ZVLayerKind kind) { return kind == ZVLayerKindBasic || kind == ZVLayerKindView; }


// Grows the rect by d on every side while its centre stays put: a 10 by 10 rect at (0, 0) with d =
// 3 becomes 16 by 16 at (-3, -3).
cg::Rect outset(cg::Rect r, double d) {
    return {r.origin.x - d, r.origin.y - d, r.size.width + 2 * d, r.size.height + 2 * d};
}

// A live layer that shows nothing yet (not fitted, or of no size) has no say: the model does.
bool isZeroRect(cg::Rect r) { return r.size.width == 0 && r.size.height == 0; }

// A click this close to an open path's outline (in screen points, across) hits it.
constexpr double kOpenPathHitWidth = 25;
// An outline whose ends lie at most this far apart counts as closed.
constexpr double kClosedGap = 10;
// The outset of an effect layer's hit area around its children.
constexpr double kEffectHitOutset = 3;

} // namespace

// ---- Shared pieces ----

const ca::Layer* ZVPathGroup::liveFrameSpace(const ca::Layer& layer) {
    // A frame is expressed in the superlayer's space. A mask has no superlayer, so its frame is
    // read in the space of the layer it masks. With neither, the result is null, which callers
    // take to mean that no conversion is needed. The pointer is borrowed and doesn't keep the
    // layer alive.
    if (std::shared_ptr<ca::Layer> up = layer.superlayer())
        return up.get();
    return layer.maskedLayer().get();
}

std::shared_ptr<ca::Layer> ZVPathGroup::presentedLayer() const {
    if (!layer_)
        return nullptr;
    // With nothing timed on the live layer or on the layers it sits in, what is presented is
    // the model itself: no copy of the layer and its chain is made. Selection bounds, snap
    // points and hit tests read it for every selected layer at every change.
    return layer_->hasTimedValuesInChain() ? layer_->presentationLayerAlone() : layer_;
}

std::shared_ptr<ca::Layer> ZVPathGroup::canvasRootLayer() const {
    if (std::shared_ptr<ZVPathViewInterface> services = zvServices(pathView()))
        return services->layer();
    return nullptr;
}

// The frame comes from the presented layer in either case; the flag only picks the chain it is
// mapped through: the presented layer's own or the model's. With nothing timed, the presented
// layer is layer_ itself and both choices agree. Without a live layer the result is an empty rect,
// which callers test for before falling back to the model.
cg::Rect ZVPathGroup::presentedFrameInCanvas(bool throughPresentation) const {
    std::shared_ptr<ca::Layer> shown = presentedLayer();
    if (!shown)
        return {};
    const cg::Rect f = shown->frame();
    const ca::Layer* from = throughPresentation ? liveFrameSpace(*shown) : liveFrameSpace(*layer_);
    // With no enclosing space the frame is taken to be in canvas coordinates already.
    if (!from)
        return f;
    return from->convertRectToLayer(f, canvasRootLayer().get());
}

// Keeps the order of children() and leaves out those that aren't scene layers, so an index into
// this list need not match one into children().
std::vector<std::shared_ptr<ZVPathGroup>> ZVPathGroup::childLayers() const {
    std::vector<std::shared_ptr<ZVPathGroup>> out;
    out.reserve(children().size());
    for (const auto& child : children())
        if (auto layer = std::dynamic_pointer_cast<ZVPathGroup>(child))
            out.push_back(std::move(layer));
    return out;
}

// Time 0 also stands for "no animation list", so the tests for a time above 0 elsewhere treat such
// a layer as not animated.
double ZVPathGroup::currentKeyTime() const {
    std::shared_ptr<ZVAnimationListInterface> list = animationList();
    return list ? list->currentTime() : 0;
}

// ---- Selection and editing rules ----

bool ZVPathGroup::canBeSelected() const {
    if (locked())
        return false;
    // Hidden is judged on the presented layer, so a layer hidden by its animation at the playhead
    // can't be selected even if its model is visible. With no live layer, only the lock counts.
    if (std::shared_ptr<ca::Layer> shown = presentedLayer())
        return !shown->isHidden();
    return true;
}

bool ZVPathGroup::canSelectChildrenIfDoubleClicked() const {
    if (shapeType() == PMShapeTypeGroup)
        return true;
    switch (layerType_) {
    case ZVLayerKindBasic:
    case ZVLayerKindText:
    case ZVLayerKindReplicator:
    case ZVLayerKindEmitter:
    case ZVLayerKindEffect:
    case ZVLayerKindView:
    case ZVLayerKindDrawable:
        return true;
    default:
        return false;
    }
}

bool ZVPathGroup::canSelectChildrenIfDoubleClickedAtPoint(cg::Point p) const {
    if (canSelectChildrenIfDoubleClicked())
        return true;
    // Shape layers are missing from the list of kinds above because their answer depends on the
    // place: the double click goes through only where a child lies under p.
    return layerType_ == ZVLayerKindShape && childrenContainsPoint(p);
}

bool ZVPathGroup::shapeCanModifyPath() const {
    // Tested before the kind, so a group is refused even when its kind is one of those listed
    // below.
    if (shapeType() == PMShapeTypeGroup)
        return false;
    switch (layerType_) {
    case ZVLayerKindShape:
    case ZVLayerKindTransform:
    case ZVLayerKindDrawable:
    case ZVLayerKindMask:
        return true;
    default:
        return false;
    }
}

// ---- Bounds ----

cg::Rect ZVPathGroup::bezierPathBounds() const {
    std::shared_ptr<ca::Layer> shown = presentedLayer();
    if (!shown || isZeroRect(shown->frame()))
        return PMPathGroup::bezierPathBounds();
    // Basic and view layers are mapped through the presented chain, the other kinds through the
    // model's chain.
    return presentedFrameInCanvas(borderInside(layerType_));
}

cg::Rect ZVPathGroup::bezierPathBoundsIncludeAdditionalBorder() const {
    // The border of these kinds lies within the bounds, so there is nothing to add.
    if (borderInside(layerType_))
        return bezierPathBounds();
    return PMPathGroup::bezierPathBoundsIncludeAdditionalBorder();
}

cg::Rect ZVPathGroup::bezierPathBoundsWithBorder() const { return outset(bezierPathBounds(), extraBoundWidth()); }

// Half of a border centred on the outline lies outside it: a border of 4 makes the outset 2, and a
// box 100 wide becomes 104 wide in bezierPathBoundsWithBorder.
double ZVPathGroup::extraBoundWidth() const { return borderInside(layerType_) ? 0 : borderWidth() / 2; }

cg::Point ZVPathGroup::originOffset() const {
    if (!layer_)
        return {};
    const cg::Rect b = layer_->bounds();
    // The anchor is a fraction of the size, and the bounds origin is taken off: size 200 by 100,
    // anchor (0.5, 0.5) and bounds origin (10, 0) give (90, 50).
    return {b.size.width * xAnchorPoint() - b.origin.x, b.size.height * yAnchorPoint() - b.origin.y};
}

cg::Rect ZVPathGroup::bezierPathBoundsWithoutRotation() const {
    return bezierPathBoundsWithoutRotationConvertToCanvasCoordinate(true, true);
}

cg::Rect ZVPathGroup::bezierPathBoundsWithoutRotationConvertToCanvasCoordinate(bool convert, bool usePresentation) const {
    return bezierPathBoundsWithoutRotationConvertToCanvasCoordinate(convert, usePresentation, false);
}

cg::Rect ZVPathGroup::bezierPathBoundsWithoutRotationConvertToCanvasCoordinate(bool convert, bool usePresentation,
                                                                              bool usePresentAnchorPoint) const {
    // This relies on the order of the ZVLayerKind values: a kind placed after the mask kind takes
    // this exit too, and both flags are then ignored.
    if (layerType_ == ZVLayerKindTransform || layerType_ > ZVLayerKindMask)
        return bezierPathBounds();
    std::shared_ptr<ca::Layer> shown = presentedLayer();
    // The flag chooses only where the geometry is read. The presented layer is still used further
    // down for the anchor and for the conversion to the canvas.
    const std::shared_ptr<ca::Layer> from = usePresentation ? shown : layer_;
    if (!from)
        return PMPathGroup::bezierPathBounds();
    cg::Rect r;
    // Past time 0, an animated transform, frame or rotating position path makes the frame the box
    // to use, since a frame takes the transform into account. In the other branch the box is built
    // from position, anchor and size alone, and so stays unrotated.
    if (currentKeyTime() > 0 && (hasTransformAnimKeypathInAnimation() || hasPositionAnimKeypathWithRotationMode() ||
                                 hasFrameOrBoundsKeypath())) {
        // An effect layer is measured by its children rather than by its own frame, the same area
        // that the hit tests use.
        if (layerType_ == ZVLayerKindEffect) {
            r = presentationBoundsForPathGroups(childLayers(), kEffectHitOutset);
            convert = false;  // already in canvas coordinates
        } else {
            r = from->frame();
        }
        // A frame squeezed to nothing by the animation stays big enough to grab.
        if (r.size.width < 1)
            r.size.width = 5;
        // Only sizes under 1 change: 0.4 becomes 5, while 1 stays 1. The origin is kept, so the
        // box grows away from it. This branch therefore never yields the zero rect tested for
        // below.
        if (r.size.height < 1)
            r.size.height = 5;
    } else {
        const cg::Size size = from->bounds().size;
        const cg::Point anchor =
            usePresentAnchorPoint && shown ? shown->anchorPoint() : cg::Point{xAnchorPoint(), yAnchorPoint()};
        const cg::Point at = from->position();
        // The position is where the anchor sits, so going back by the anchor's share of the size
        // gives the corner: position (100, 100), anchor (0.5, 0.5) and size 80 by 40 give the
        // origin (60, 80).
        r = {at.x - anchor.x * size.width, at.y - anchor.y * size.height, size.width, size.height};
    }
    if (isZeroRect(r))
        return PMPathGroup::bezierPathBounds();
    // The space is that of the presented layer even when the geometry was read from the model.
    if (convert && shown)
        if (const ca::Layer* space = liveFrameSpace(*shown))
            return space->convertRectToLayer(r, canvasRootLayer().get());
    return r;
}

// Recurses through the whole subtree, unlike bezierPathBoundsIncludingChildren, which stops at the
// direct children.
cg::Rect ZVPathGroup::bezierPathBoundsIncludeChildren() const {
    cg::Rect r = bezierPathBounds();
    for (const auto& child : childLayers())
        r = cg::rectUnion(r, child->bezierPathBoundsIncludeChildren());
    return r;
}

cg::Rect ZVPathGroup::bezierPathBoundsIncludingChildren() const {
    // The layer's own frame is mapped through the model chain here, whatever its kind. The model's
    // bounds step in only if the union with the children still has no size.
    cg::Rect r = presentedFrameInCanvas(false);
    for (const auto& child : childLayers())
        r = cg::rectUnion(r, child->bezierPathBounds());
    if (isZeroRect(r))
        return PMPathGroup::bezierPathBounds();
    return r;
}

cg::Rect ZVPathGroup::presentationFrame() const {
    const cg::Rect f = presentedFrameInCanvas(true);
    return isZeroRect(f) ? PMPathGroup::bezierPathBounds() : f;
}

cg::Rect ZVPathGroup::presentationBoundsForPathGroups(const std::vector<std::shared_ptr<ZVPathGroup>>& layers,
                                                      double d) {
    // The first rect is taken as it is instead of being joined to the empty starting rect, which
    // has no place in the result.
    bool first = true;
    cg::Rect u;
    for (const auto& g : layers) {
        if (!g)
            continue;
        // A root layer's frame is already in the canvas's coordinates.
        cg::Rect f;
        if (g->parent())
            f = g->presentedFrameInCanvas(true);
        else if (std::shared_ptr<ca::Layer> shown = g->presentedLayer())
            f = shown->frame();
        u = first ? f : cg::rectUnion(u, f);
        first = false;
    }
    // Returning before the outset matters: an effect layer without children gets an empty rect,
    // not a 6 by 6 box around (0, 0) that could be hit.
    if (first)
        return {};
    return d != 0 ? outset(u, d) : u;
}

cg::BezierPath ZVPathGroup::rotatedBezierPath() const {
    // Only the layer's own rotation is looked at, not that of its parents. An unrotated layer
    // answers with its model path without asking the live layer.
    if (rotation() == 0)
        return bezierPath();
    return presentationLayerToCanvasBezierpathWithTransform(false).value_or(bezierPath());
}

// ---- Hit testing ----

bool ZVPathGroup::containsPoint(cg::Point p) const {
    // These two kinds are hit anywhere in their box, whether or not they are rotated or animated.
    if (layerType_ == ZVLayerKindReplicator || layerType_ == ZVLayerKindEmitter)
        return cg::rectContainsPoint(bezierPathBounds(), p);
    const bool ownHitRules = layerType_ == ZVLayerKindBasic || layerType_ == ZVLayerKindShape ||
                             layerType_ == ZVLayerKindText || layerType_ == ZVLayerKindEffect ||
                             layerType_ == ZVLayerKindView;
    // Other kinds follow the base's rules, except groups, which go on through the tests below.
    if (!ownHitRules && shapeType() != PMShapeTypeGroup)
        return PMPathGroup::containsPoint(p);
    // Once the layer or a parent is rotated, or is moved by an animation, the test is made against
    // the box of the presented frame. The corners of that box count as hits, for shape layers too.
    // isBezierPathIntersectRect branches on the same condition, so that clicks and selection rects
    // agree.
    if ((hasTransformOrParentPositionAnimKeypath() && currentKeyTime() > 0) || hasRotation()) {
        if (layerType_ == ZVLayerKindEffect)
            return cg::rectContainsPoint(presentationBoundsForPathGroups(childLayers(), kEffectHitOutset), p);
        return cg::rectContainsPoint(presentedFrameInCanvas(true), p);
    }
    if (layerType_ == ZVLayerKindBasic || layerType_ == ZVLayerKindText || layerType_ == ZVLayerKindEffect ||
        layerType_ == ZVLayerKindView)
        return cg::rectContainsPoint(bezierPathBoundsWithoutRotation(), p);

    // Shape layers get here, and so do groups of the kinds without hit rules of their own.
    const std::optional<cg::BezierPath> shown = presentationLayerToCanvasBezierpathWithTransform(true);
    if (!shown || shown->isEmpty())
        return false;
    if (shown->containsPoint(p, shown->windingRule()))
        return true;
    cg::Point first[3];
    shown->elementAtIndex(0, first);
    const cg::Point last = shown->currentPoint();
    // The interior has already been tested, so a path that counts as closed is simply missed. Ends
    // at (0, 0) and (6, 8) are exactly 10 apart and still count as closed.
    if (std::hypot(last.x - first[0].x, last.y - first[0].y) <= kClosedGap)
        return false;
    // An open path has no useful interior: a band around its outline is hit instead.
    const double scale = canvasScale() > 0 ? canvasScale() : 1;
    // The stroke settings are changed on a copy, which leaves the presented path as it was.
    cg::BezierPath band = *shown;
    // Without this, a click in the gap between two dashes would miss the path.
    band.setLineDash(nullptr, 0, 0);
    // Dividing by the zoom keeps the band equally wide on screen: at scale 2 it is 12.5 canvas
    // units across, 6.25 on either side of the outline.
    band.setLineWidth(kOpenPathHitWidth / scale);
    // The outline of a stroke can overlap itself at bends and crossings; the non-zero rule counts
    // those places as inside, where even-odd could leave holes.
    const cg::BezierPath outline = band.bezierPathByStrokingPath();
    return !outline.isEmpty() && outline.containsPoint(p, cg::WindingRule::NonZero);
}

bool ZVPathGroup::isBezierPathIntersectRect(cg::Rect r) const {
    if ((hasTransformOrParentPositionAnimKeypath() && currentKeyTime() > 0) || hasRotation()) {
        if (layerType_ == ZVLayerKindEffect)
            return cg::rectIntersectsRect(r, presentationBoundsForPathGroups(childLayers(), kEffectHitOutset));
        return cg::rectIntersectsRect(r, presentedFrameInCanvas(true));
    }
    if (layerType_ == ZVLayerKindShape) {
        const std::optional<cg::BezierPath> shown = presentationLayerToCanvasBezierpathWithTransform(false);
        // The exact path is tested, not its box, so a rect lying in an empty corner of the box
        // doesn't select the shape. The model path is used when there is no presented one.
        return BezierPathSegments::intersectsRect(shown ? *shown : bezierPath(), r);
    }
    if (layerType_ == ZVLayerKindText || layerType_ == ZVLayerKindView)
        return cg::rectIntersectsRect(r, bezierPathBoundsWithoutRotation());
    return PMPathGroup::isBezierPathIntersectRect(r);
}

// The result numbers the control points through the whole path, not within one element. Close
// elements add nothing to the count. After an element with one point, the second point of the next
// element has index 1 + 1 = 2. Where control rects overlap, the earliest point wins.
std::int64_t ZVPathGroup::pointInControlRect(cg::Point p) const {
    std::int64_t n = 0;
    for (const auto& e : pathContainers()) {
        if (!e || e->element() == PMBezierElementClose)
            continue;
        const std::size_t count = e->numberOfControlPoints();
        for (std::size_t i = 0; i < count; ++i)
            if (cg::rectContainsPoint(PMPathGroup::controlPointRectForPoint(e->controlPointAtIndex(i)), p))
                return n + std::int64_t(i);
        n += std::int64_t(count);
    }
    return ns::NotFound;
}

// ---- Animation queries ----

bool ZVPathGroup::hasAnimationKeypath(const QString& keyPath) const {
    std::shared_ptr<ZVAnimationListInterface> list = animationList();
    return list && list->timelineSpan(*this, keyPath).has_value();
}

bool ZVPathGroup::hasAnyTimelineForKeypaths(const QStringList& keyPaths, double* fromTime) const {
    std::shared_ptr<ZVAnimationListInterface> list = animationList();
    // Set before the first return, so a caller that passes a pointer reads infinity, not an old
    // value, whenever the answer is false.
    if (fromTime)
        *fromTime = std::numeric_limits<double>::infinity();
    if (!list)
        return false;
    bool any = false;
    for (const QString& k : keyPaths)
        if (list->timelineSpan(*this, k)) {
            any = true;
            break;
        }
    // The time is asked for the layer as a whole, which is why the loop can stop at the first key
    // path it finds.
    if (any && fromTime)
        *fromTime = list->earliestTimelineFromTime(*this).value_or(std::numeric_limits<double>::infinity());
    return any;
}

bool ZVPathGroup::hasTransformAnimKeypathInAnimation() const {
    const QString transformKey = QStringLiteral("transform");
    if (hasAnimationKeypath(transformKey))
        return true;
    // A transform on a parent carries this layer along, so the whole chain upwards is searched.
    for (std::shared_ptr<ZVPathGroup> up = parentLayer(); up; up = up->parentLayer())
        if (up->hasAnimationKeypath(transformKey))
            return true;
    return false;
}

bool ZVPathGroup::hasParentPositionAnimKeypath() const {
    // The search starts at the parent: an animation of the layer's own position doesn't count
    // here.
    for (std::shared_ptr<ZVPathGroup> up = parentLayer(); up; up = up->parentLayer())
        if (up->hasPositionAnimKeypath_)
            return true;
    return false;
}

bool ZVPathGroup::hasParentTransformAnimKeypath() const {
    for (std::shared_ptr<ZVPathGroup> up = parentLayer(); up; up = up->parentLayer())
        if (up->hasTransformAnimKeypath_)
            return true;
    return false;
}

bool ZVPathGroup::hasTransformOrParentPositionAnimKeypath() const {
    return hasTransformAnimKeypathInAnimation() || hasParentPositionAnimKeypath() || hasParentTransformAnimKeypath();
}

bool ZVPathGroup::hasPositionAnimKeypathWithRotationMode() const {
    // The flag is checked first, so the list is searched for a track only when the position is
    // animated at all.
    if (!hasPositionAnimKeypath_)
        return false;
    std::shared_ptr<ZVAnimationListInterface> list = animationList();
    std::shared_ptr<ZVLayerKeyframeTrack> track = list ? list->keyframeTrack(*this, QStringLiteral("position")) : nullptr;
    return track && track->positionType() == 1 && track->pathRotationMode() != 0;
}

bool ZVPathGroup::hasFrameOrBoundsKeypath() const {
    // Bounds and frame tracks matter only for basic and view layers; other kinds answer false even
    // if they have such a track.
    if (!borderInside(layerType_))
        return false;
    return hasAnimationKeypath(QStringLiteral("bounds")) || hasAnimationKeypath(QStringLiteral("frame"));
}

// Reads the model's rotation, the layer's own and then each parent's, since a turned parent turns
// this layer on the canvas too.
bool ZVPathGroup::hasRotation() const {
    if (rotation() != 0)
        return true;
    for (std::shared_ptr<ZVPathGroup> up = parentLayer(); up; up = up->parentLayer())
        if (up->rotation() != 0)
            return true;
    return false;
}

bool ZVPathGroup::hasBaseAnimation() const {
    std::shared_ptr<ZVAnimationListInterface> list = animationList();
    return list && list->hasEnabledBaseTimelines(*this);
}

// Goes depth first and stops at the first layer with an enabled base timeline.
bool ZVPathGroup::hasBaseRecursiveAnimation() const {
    if (hasBaseAnimation())
        return true;
    for (const auto& child : childLayers())
        if (child->hasBaseRecursiveAnimation())
            return true;
    return false;
}

bool ZVPathGroup::hasGradientAnimation() const { return hasAnimationKeypath(QStringLiteral("gradient")); }

bool ZVPathGroup::hasGradientRecursiveAnimation() const {
    if (hasGradientAnimation())
        return true;
    for (const auto& child : childLayers())
        if (child->hasGradientRecursiveAnimation())
            return true;
    return false;
}

bool ZVPathGroup::pathGroupCodeNeedGeneration() {
    // A pending request is used up here and turned into a lasting answer: the first call clears
    // the request, and later calls keep returning true as long as pathGroupNeedCodeGeneration_
    // isn't reset elsewhere. This is why the method isn't const.
    if (needUpdateCodeGenerationStatus_) {
        pathGroupNeedCodeGeneration_ = true;
        needUpdateCodeGenerationStatus_ = false;
    }
    return pathGroupNeedCodeGeneration_;
}
