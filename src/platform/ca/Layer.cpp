/*
 * Keeps a tree of layers with animatable properties and derives from it the geometry, the local
 * time and the look at a given moment. Parents own their sublayers and mask, while the links
 * upward are weak; conversion, timing and the cycle checks all climb those links, through a mask's
 * owner as well as a superlayer. A change passes through didChangeLayerProperty, which may add an
 * animation, and ends in noteTreeChange, which calls the handler registered for the tree's root.
 * Animations never write to the model here: the presentation and drawing methods copy layers, mark
 * the copies and run applyAnimations on them. Rarely used properties sit in a block that copies
 * share until one of them writes.
 */
#include "platform/ca/Layer.h"

#include "platform/ca/Animation.h"
#include "platform/ca/ExtraValues.h"
#include "platform/ca/LayerKeyPath.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/Transaction.h"
#include "platform/ca/TransformMath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_set>

namespace ca {

// Declares a property stored in the shared rare block. Field is passed only for its type and built
// again inside each accessor, which works because the lambdas given to it capture nothing.
template <class Field, class Getter, class Setter>
ns::ClassBuilder<Layer>::PropertyDeclaration Layer::animatableRare(ns::ClassBuilder<Layer>& cls,
                                                                   const QString& name, Field, Getter getter,
                                                                   Setter setter) {
    // Reading goes through rare(), so it never clones the block; the const_cast only lets one
    // Field lambda serve both accessors, and the result is handed out as const again. Writing must
    // go through rareForWriting(), or a change would show in every layer that shares the block.
    return animatableThrough(
        cls, name, [](const Layer& l) -> const auto& { return Field{}(const_cast<LayerRareState&>(l.rare())); },
        [](Layer& l) -> auto& { return Field{}(l.rareForWriting()); }, getter, setter);
}

// Ties each key to its storage, its getter and setter, and the type used to archive it. A property
// kept in LayerRareState has to be declared with animatableRare, since the plain form reaches
// straight into s_ and would bypass the copy made before a write.
NS_DEFINE_CLASS_NAMED(Layer, ns::Object, "CALayer") {
    using C = ns::Coder;
    animatable(cls, "bounds", [](Layer& l) -> auto& { return l.s_.bounds; }, &Layer::bounds, &Layer::setBounds).archive("bounds", C::Rect);
    animatable(cls, "position", [](Layer& l) -> auto& { return l.s_.position; }, &Layer::position, &Layer::setPosition).archive("position", C::Point);
    animatable(cls, "anchorPoint", [](Layer& l) -> auto& { return l.s_.anchorPoint; }, &Layer::anchorPoint, &Layer::setAnchorPoint).archive("anchorPoint", C::Point);
    animatable(cls, "anchorPointZ", [](Layer& l) -> auto& { return l.s_.anchorPointZ; }, &Layer::anchorPointZ, &Layer::setAnchorPointZ).archive("anchorPointZ", C::Double);
    animatable(cls, "zPosition", [](Layer& l) -> auto& { return l.s_.zPosition; }, &Layer::zPosition, &Layer::setZPosition).archive("zPosition", C::Double);
    animatable(cls, "transform", [](Layer& l) -> auto& { return l.s_.transform; }, &Layer::transform, &Layer::setTransform).archive("transform", C::Object);
    animatableRare(cls, "sublayerTransform", [](LayerRareState& r) -> auto& { return r.sublayerTransform; }, &Layer::sublayerTransform, &Layer::setSublayerTransform).archive("sublayerTransform", C::Object);
    animatable(cls, "opacity", [](Layer& l) -> auto& { return l.s_.opacity; }, &Layer::opacity, &Layer::setOpacity).archive("opacity", C::Float);
    animatable(cls, "hidden", [](Layer& l) -> auto& { return l.s_.hidden; }, &Layer::isHidden, &Layer::setHidden).archive("hidden", C::Bool);
    animatable(cls, "masksToBounds", [](Layer& l) -> auto& { return l.s_.masksToBounds; }, &Layer::masksToBounds, &Layer::setMasksToBounds).archive("masksToBounds", C::Bool);
    animatable(cls, "doubleSided", [](Layer& l) -> auto& { return l.s_.doubleSided; }, &Layer::isDoubleSided, &Layer::setDoubleSided).archive("doubleSided", C::Bool);
    animatable(cls, "backgroundColor", [](Layer& l) -> auto& { return l.s_.backgroundColor; }, &Layer::backgroundColor, &Layer::setBackgroundColor).archive("backgroundColor", C::Object);
    animatable(cls, "borderColor", [](Layer& l) -> auto& { return l.s_.borderColor; }, &Layer::borderColor, &Layer::setBorderColor).archive("borderColor", C::Object);
    animatable(cls, "borderWidth", [](Layer& l) -> auto& { return l.s_.borderWidth; }, &Layer::borderWidth, &Layer::setBorderWidth).archive("borderWidth", C::Double);
    animatable(cls, "cornerRadius", [](Layer& l) -> auto& { return l.s_.cornerRadius; }, &Layer::cornerRadius, &Layer::setCornerRadius).archive("cornerRadius", C::Double);
    animatableRare(cls, "shadowColor", [](LayerRareState& r) -> auto& { return r.shadowColor; }, &Layer::shadowColor, &Layer::setShadowColor).archive("shadowColor", C::Object);
    animatableRare(cls, "shadowOpacity", [](LayerRareState& r) -> auto& { return r.shadowOpacity; }, &Layer::shadowOpacity, &Layer::setShadowOpacity).archive("shadowOpacity", C::Float);
    animatableRare(cls, "shadowRadius", [](LayerRareState& r) -> auto& { return r.shadowRadius; }, &Layer::shadowRadius, &Layer::setShadowRadius).archive("shadowRadius", C::Double);
    animatableRare(cls, "shadowOffset", [](LayerRareState& r) -> auto& { return r.shadowOffset; }, &Layer::shadowOffset, &Layer::setShadowOffset).archive("shadowOffset", C::Size);
    animatableRare(cls, "shadowPath", [](LayerRareState& r) -> auto& { return r.shadowPath; }, &Layer::shadowPath, &Layer::setShadowPath).archive("shadowPath", C::Object);
    animatableRare(cls, "contents", [](LayerRareState& r) -> auto& { return r.contents; }, &Layer::contents, &Layer::setContents).archive("contents", C::Object);
    animatableRare(cls, "contentsGravity", [](LayerRareState& r) -> auto& { return r.contentsGravity; }, &Layer::contentsGravity, &Layer::setContentsGravity).archive("contentsGravity", C::Object);
    animatableRare(cls, "contentsRect", [](LayerRareState& r) -> auto& { return r.contentsRect; }, &Layer::contentsRect, &Layer::setContentsRect).archive("contentsRect", C::Rect);
    animatableRare(cls, "contentsCenter", [](LayerRareState& r) -> auto& { return r.contentsCenter; }, &Layer::contentsCenter, &Layer::setContentsCenter).archive("contentsCenter", C::Rect);
    animatableRare(cls, "contentsScale", [](LayerRareState& r) -> auto& { return r.contentsScale; }, &Layer::contentsScale, &Layer::setContentsScale).archive("contentsScale", C::Double);
    animatableRare(cls, "rasterizationScale", [](LayerRareState& r) -> auto& { return r.rasterizationScale; }, &Layer::rasterizationScale, &Layer::setRasterizationScale).archive("rasterizationScale", C::Double);
    animatableRare(cls, "shouldRasterize", [](LayerRareState& r) -> auto& { return r.shouldRasterize; }, &Layer::shouldRasterize, &Layer::setShouldRasterize).archive("shouldRasterize", C::Bool);
    animatableRare(cls, "autoresizingMask", [](LayerRareState& r) -> auto& { return r.autoresizingMask; }, &Layer::autoresizingMask, &Layer::setAutoresizingMask).archive("autoresizingMask", C::Int32);
    animatableRare(cls, "filters", [](LayerRareState& r) -> auto& { return r.filters; }, &Layer::filters, &Layer::setFilters).archive("filters", C::Object);
    animatableRare(cls, "backgroundFilters", [](LayerRareState& r) -> auto& { return r.backgroundFilters; }, &Layer::backgroundFilters, &Layer::setBackgroundFilters).archive("backgroundFilters", C::Object);
    animatableRare(cls, "compositingFilter", [](LayerRareState& r) -> auto& { return r.compositingFilter; }, &Layer::compositingFilter, &Layer::setCompositingFilter).archive("compositingFilter", C::Object);
    animatable(cls, "name", [](Layer& l) -> auto& { return l.s_.name; }, &Layer::name, &Layer::setName).archive("name", C::Object);
    animatableRare(cls, "beginTime", [](LayerRareState& r) -> auto& { return r.timing.beginTime; }, &Layer::beginTime, &Layer::setBeginTime).archive("beginTime", C::Double);
    animatableRare(cls, "duration", [](LayerRareState& r) -> auto& { return r.timing.duration; }, &Layer::duration, &Layer::setDuration).archive("duration", C::Double);
    animatableRare(cls, "speed", [](LayerRareState& r) -> auto& { return r.timing.speed; }, &Layer::speed, &Layer::setSpeed).archive("speed", C::Float);
    animatableRare(cls, "timeOffset", [](LayerRareState& r) -> auto& { return r.timing.timeOffset; }, &Layer::timeOffset, &Layer::setTimeOffset).archive("timeOffset", C::Double);
    animatableRare(cls, "repeatCount", [](LayerRareState& r) -> auto& { return r.timing.repeatCount; }, &Layer::repeatCount, &Layer::setRepeatCount).archive("repeatCount", C::Float);
    animatableRare(cls, "repeatDuration", [](LayerRareState& r) -> auto& { return r.timing.repeatDuration; }, &Layer::repeatDuration, &Layer::setRepeatDuration).archive("repeatDuration", C::Double);
    animatableRare(cls, "autoreverses", [](LayerRareState& r) -> auto& { return r.timing.autoreverses; }, &Layer::autoreverses, &Layer::setAutoreverses).archive("autoreverses", C::Bool);
    animatableRare(cls, "fillMode", [](LayerRareState& r) -> auto& { return r.timing.fillMode; }, &Layer::fillMode, &Layer::setFillMode).archive("fillMode", C::Object);
    // The frame has no storage of its own: it is worked out from the four keys named here, so it
    // is neither archived nor copied, and a change to one of them is a change to the frame.
    cls.property("frame", &Layer::frame, &Layer::setFrame).notCopied().affectedBy({"bounds", "position", "anchorPoint", "transform"});
    // The mask and the sublayers are archived but not copied. A layer has one parent at a time, so
    // a copy that took them over would contest them with the original.
    cls.property("mask", &Layer::mask, &Layer::setMask).archive("mask", C::Object).notCopied();
    cls.property("sublayers", &Layer::sublayers, &Layer::setSublayers).archive("sublayers", C::Object).notCopied();
    cls.readOnly("superlayer", &Layer::superlayer);
}

// A local static is built on the first call, so declarations that run during static initialisation
// find the table ready whatever the order of the source files.
AnimatableTable& Layer::animatableTable() {
    static AnimatableTable table;
    return table;
}

// The class info is requested for its side effect, as its result is dropped: the declarations that
// fill the table have to run before the lookup.
const AnimatableProperty* Layer::animatableProperty(const QString& key) const {
    (void)staticClassInfo();
    return animatableTable().find(key);
}

Layer::Layer() = default;
Layer::~Layer() = default;

// One constant block of default values, built on first use, so a layer without rare values can be
// read without allocating anything.
const LayerRareState& Layer::initialRareState() {
    static const LayerRareState initial;
    return initial;
}

// Copy on write. With no block yet, a fresh one is made; with a block that others hold too, it is
// cloned first; a block held by this layer alone is changed in place. After makeCopy the model and
// its copy share one block with a count of 2, so animating shadowRadius on the copy clones it and
// the model keeps its value.
LayerRareState& Layer::rareForWriting() {
    if (!s_.rare)
        s_.rare = std::make_shared<LayerRareState>();
    else if (s_.rare.use_count() > 1)
        s_.rare = std::make_shared<LayerRareState>(*s_.rare);
    return *s_.rare;
}

// Takes over only the property state and the extra values. Animations, sublayers, mask and upward
// links start empty and the object base is built afresh, so whoever makes a copy links it into a
// tree itself.
Layer::Layer(const Layer& other, CopyTag) : ns::Object(), extras_(other.extras_), s_(other.s_) {}

std::shared_ptr<Layer> Layer::makeCopy() const { return std::make_shared<Layer>(*this, CopyTag{}); }

std::shared_ptr<ns::Object> Layer::copy() const { return makeCopy(); }

// ---- Geometry ----

cg::AffineTransform Layer::affineTransform() const { return s_.transform.affineTransform(); }

void Layer::setAffineTransform(const cg::AffineTransform& a) { setTransform(cg::Transform3D::makeAffineTransform(a)); }

namespace {
// Maps the layer's bounds space to its superlayer: the anchor point moves to the origin, the
// transform applies there, then the position is added. With bounds of 100 × 50 at the origin,
// anchor (0.5, 0.5), position (200, 100) and no transform, the shift is −50 + 200 and −25 + 100,
// so the bounds origin lands at (150, 75).
cg::Transform3D ownTransformToSuperlayer(const LayerState& s) {
    const double ax = s.bounds.origin.x + s.anchorPoint.x * s.bounds.size.width;
    const double ay = s.bounds.origin.y + s.anchorPoint.y * s.bounds.size.height;
    cg::Transform3D m = tm::translation(-ax, -ay, -s.anchorPointZ);
    if (!tm::isIdentity(s.transform))
        m = tm::multiply(m, s.transform);
    // Adding to the last row equals multiplying by a translation only while the fourth column is
    // (0, 0, 0, m44). That is the usual case, and it saves a full matrix product.
    m.m41 += s.position.x * m.m44;
    m.m42 += s.position.y * m.m44;
    m.m43 += s.zPosition * m.m44;
    // With perspective, the translation also feeds the upper rows through the fourth column, so
    // the shortcut's result is thrown away and the product is built in full.
    if (m.m14 != 0 || m.m24 != 0 || m.m34 != 0) {
        // A perspective column: translate with the full product.
        m = tm::multiply(tm::multiply(tm::translation(-ax, -ay, -s.anchorPointZ), s.transform),
                         tm::translation(s.position.x, s.position.y, s.zPosition));
    }
    return m;
}

// The smallest upright rect around the points. It reads pts[0] before the loop, so n must be at
// least 1.
cg::Rect boundingBox(const cg::Point* pts, int n) {
    double minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (int i = 1; i < n; ++i) {
        minX = std::min(minX, pts[i].x);
        maxX = std::max(maxX, pts[i].x);
        minY = std::min(minY, pts[i].y);
        maxY = std::max(maxY, pts[i].y);
    }
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

} // namespace

// Adds the superlayer's sublayerTransform to the layer's own mapping. That transform pivots on the
// superlayer's anchor point, so it stands between a shift to that point and a shift back: for a
// superlayer with bounds of 400 × 300 at the origin and anchor (0.5, 0.5), the pivot is (200,
// 150).
cg::Transform3D Layer::transformToSuperlayer() const {
    cg::Transform3D m = ownTransformToSuperlayer(s_);
    if (auto super = superlayer(); super && !tm::isIdentity(super->rare().sublayerTransform)) {
        const LayerState& p = super->s_;
        const double sx = p.bounds.origin.x + p.anchorPoint.x * p.bounds.size.width;
        const double sy = p.bounds.origin.y + p.anchorPoint.y * p.bounds.size.height;
        m = tm::multiply(m, tm::multiply(tm::multiply(tm::translation(-sx, -sy, 0), super->rare().sublayerTransform),
                                         tm::translation(sx, sy, 0)));
    }
    return m;
}

// The upright box around the four mapped corners, from the layer's own transform without the
// superlayer's sublayerTransform. A layer of 100 × 50 turned by 90° about its centre at (200, 100)
// gives a box of 50 × 100 at (175, 50).
cg::Rect Layer::frame() const {
    const cg::Rect b = cg::rectStandardize(s_.bounds);
    const tm::Homography h = tm::planeHomography(ownTransformToSuperlayer(s_));
    const cg::Point corners[4] = {tm::apply(h, b.origin), tm::apply(h, {b.origin.x + b.size.width, b.origin.y}),
                                  tm::apply(h, {b.origin.x + b.size.width, b.origin.y + b.size.height}),
                                  tm::apply(h, {b.origin.x, b.origin.y + b.size.height})};
    return boundingBox(corners, 4);
}

// Sets the size and then the position that puts the anchor point in the right place; the bounds
// origin stays. For the frame (10, 20, 100, 50) and anchor (0.5, 0.5) the position becomes (60,
// 45). The transform takes no part, so frame() gives the same rect back only while the transform
// leaves the box as it is.
void Layer::setFrame(const cg::Rect& f) {
    const cg::Rect r = cg::rectStandardize(f);
    setBounds({s_.bounds.origin, r.size});
    setPosition({r.origin.x + s_.anchorPoint.x * r.size.width, r.origin.y + s_.anchorPoint.y * r.size.height});
}

namespace {
// The homography from `layer`'s plane to its root's plane, flattening at every layer that
// does not keep its sublayers' depth.
tm::Homography toRootHomography(const Layer* layer) {
    // h holds the steps already flattened to a plane, and pending the 3D steps since the last
    // flattening. Keeping them apart lets depth from one layer act on the next until a parent
    // discards it.
    tm::Homography h = tm::identityHomography();
    cg::Transform3D pending;
    bool hasPending = false;
    const Layer* cur = layer;
    while (true) {
        std::shared_ptr<Layer> parent = cur->superlayer();
        // A superlayer takes precedence; the mask link is followed only when there is none.
        const bool isMask = !parent && cur->maskedLayer();
        if (!parent && !isMask)
            break;
        if (isMask)
            parent = cur->maskedLayer();
        const cg::Transform3D step = isMask ? [&] {
            // A mask sits in its owner's bounds space, without the owner's sublayer transform.
            const cg::Rect b = cur->bounds();
            const cg::Point a = cur->anchorPoint();
            cg::Transform3D m = tm::translation(-(b.origin.x + a.x * b.size.width), -(b.origin.y + a.y * b.size.height),
                                                -cur->anchorPointZ());
            m = tm::multiply(m, cur->transform());
            return tm::multiply(m, tm::translation(cur->position().x, cur->position().y, cur->zPosition()));
        }() : cur->transformToSuperlayer();
        // Points are row vectors, so the step nearest the layer stands on the left and each
        // further ancestor multiplies on the right.
        pending = hasPending ? tm::multiply(pending, step) : step;
        hasPending = true;
        // A parent that does not keep depth projects everything gathered so far onto its plane.
        // For one that does, pending stays in 3D and takes up the parent's own step on the next
        // round.
        if (!parent->preservesSublayerDepth()) {
            h = tm::multiply(h, tm::planeHomography(pending));
            hasPending = false;
        }
        // cur outlives the shared pointer it came from, so something else must hold the ancestors
        // meanwhile: the tree itself, or chainAncestors_ for presentation copies.
        cur = parent.get();
    }
    // When the topmost parent keeps depth, the last steps have not been flattened yet.
    if (hasPending)
        h = tm::multiply(h, tm::planeHomography(pending));
    return h;
}

// The homography from `from`'s plane to `to`'s (either may be null: the root's plane).
tm::Homography conversion(const Layer* from, const Layer* to) {
    // Goes up from one layer to the root and down to the other, so both have to belong to the same
    // tree for the result to mean anything.
    tm::Homography h = from ? toRootHomography(from) : tm::identityHomography();
    if (to) {
        tm::Homography inv;
        // A layer scaled to zero has no inverse; the result then stays in the root's plane.
        if (tm::invert(toRootHomography(to), inv))
            h = tm::multiply(h, inv);
    }
    return h;
}

// Maps the corners and takes the box around them, so a turned rect grows: a 10 × 10 square at 45°
// gives about 14.14 × 14.14, and converting there and back need not return the original.
cg::Rect mapRect(const tm::Homography& h, const cg::Rect& r0) {
    const cg::Rect r = cg::rectStandardize(r0);
    const cg::Point corners[4] = {tm::apply(h, r.origin), tm::apply(h, {r.origin.x + r.size.width, r.origin.y}),
                                  tm::apply(h, {r.origin.x + r.size.width, r.origin.y + r.size.height}),
                                  tm::apply(h, {r.origin.x, r.origin.y + r.size.height})};
    return boundingBox(corners, 4);
}
} // namespace

cg::Point Layer::convertPoint(cg::Point p, const Layer* fromLayer) const {
    return tm::apply(conversion(fromLayer, this), p);
}

cg::Point Layer::convertPointToLayer(cg::Point p, const Layer* toLayer) const {
    return tm::apply(conversion(this, toLayer), p);
}

cg::Rect Layer::convertRect(const cg::Rect& r, const Layer* fromLayer) const {
    return mapRect(conversion(fromLayer, this), r);
}

cg::Rect Layer::convertRectToLayer(const cg::Rect& r, const Layer* toLayer) const {
    return mapRect(conversion(this, toLayer), r);
}

// ---- Time ----

double Layer::localTimeFromParent(double parentTime) const {
    // Without a duration, the time only runs through activeTime. With one, evaluateTiming places
    // it inside an iteration, so repeating and reversing layers hand their sublayers a time that
    // starts over or runs back.
    const MediaTiming& timing = rare().timing;
    if (timing.duration <= 0)
        return timing.activeTime(parentTime);
    return evaluateTiming(timing, timing.duration, parentTime).iterationTime;
}

// The layer whose clock this one follows: its superlayer, or for a mask the layer it masks. The
// pointer is not owning and holds only while the tree keeps that layer alive. Cycle checks and the
// search for the root use this link too.
const Layer* Layer::timeParent() const {
    if (auto p = superlayer_.lock())
        return p.get();
    if (auto m = maskedLayer_.lock())
        return m.get();
    return nullptr;
}

// Recurses to the root first, then converts downward one layer at a time on the way back.
double Layer::localTimeAtMediaTime(double mediaTime) const {
    const Layer* parent = timeParent();
    return localTimeFromParent(parent ? parent->localTimeAtMediaTime(mediaTime) : mediaTime);
}

// Undoes begin time, speed and offset, then goes on with the parent. With beginTime 10, speed 2
// and timeOffset 1, the local time 5 becomes (5 − 1) / 2 + 10 = 12. Duration and repeats are not
// undone. At speed 0 the local time stands still and fits no single parent time, so the begin time
// is used.
double Layer::mediaTimeFromLocal(double t) const {
    const MediaTiming& timing = rare().timing;
    const double parentTime = timing.speed != 0 ? (t - timing.timeOffset) / timing.speed + timing.beginTime
                                                : timing.beginTime;
    const Layer* parent = timeParent();
    return parent ? parent->mediaTimeFromLocal(parentTime) : parentTime;
}

// Media time is the common ground between two layers; a null layer stands for media time itself.
double Layer::convertTime(double t, const Layer* fromLayer) const {
    return localTimeAtMediaTime(fromLayer ? fromLayer->mediaTimeFromLocal(t) : t);
}

double Layer::convertTimeToLayer(double t, const Layer* toLayer) const {
    const double media = mediaTimeFromLocal(t);
    return toLayer ? toLayer->localTimeAtMediaTime(media) : media;
}

// ---- Tree ----

void Layer::detachFromParent() {
    // The tree it leaves shows one layer less.
    noteTreeChange();
    // The notice above has to come before the links are cut, because noteTreeChange finds the root
    // through them. Erasing the list's entry may release the last reference to this layer while
    // the method still uses it, so callers hold one of their own.
    if (auto parent = superlayer_.lock()) {
        auto& subs = parent->sublayers_;
        parent->willChangeValueForKey(QStringLiteral("sublayers"));
        subs.erase(std::remove_if(subs.begin(), subs.end(), [this](const auto& l) { return l.get() == this; }), subs.end());
        parent->didChangeValueForKey(QStringLiteral("sublayers"));
    }
    if (auto owner = maskedLayer_.lock()) {
        // Only the owner's current mask is cleared, so a link left over from an earlier mask
        // cannot remove its successor.
        if (owner->mask_.get() == this) {
            owner->willChangeValueForKey(QStringLiteral("mask"));
            // Held until the owner's observers have been told, so the mask is not destroyed
            // between the two notices.
            auto keep = std::move(owner->mask_);
            owner->mask_.reset();
            owner->didChangeValueForKey(QStringLiteral("mask"));
        }
    }
    superlayer_.reset();
    maskedLayer_.reset();
}

void Layer::attachSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
    // The ancestor check follows mask links as well, so a layer cannot enter its own mask's tree
    // either. A refused layer stays where it was when it comes here directly.
    if (!layer || layer.get() == this || isDescendantOf(layer.get()))
        return; // a layer cannot contain itself
    // The argument may refer to an entry in some layer's sublayer list, which the detaching
    // erases; from here on only this copy is used.
    std::shared_ptr<Layer> keep = layer;
    keep->detachFromParent();
    // Clamped after the detaching, since a move within the same parent shortens the list: with
    // three sublayers, adding the first again asks for index 3 but finds two left, and goes in at
    // 2.
    index = std::min(index, sublayers_.size());
    willChangeValueForKey(QStringLiteral("sublayers"));
    // Moved in rather than copied: each copy of a shared pointer is an atomic operation.
    Layer* const added = keep.get();
    sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(index), std::move(keep));
    added->superlayer_ = std::static_pointer_cast<Layer>(shared_from_this());
    didChangeValueForKey(QStringLiteral("sublayers"));
    // Comes after the link is set, so the search for the root reaches the tree that was joined.
    noteTreeChange();
}

// Moves the chosen sublayers to another layer with one announcement per list instead of one per
// layer. The result records each one's index in the full list, for takeBackSublayers: lending B
// and D out of A B C D returns (1, B) and (3, D) and leaves A C.
Layer::LentSublayers Layer::lendSublayers(Layer& to, const std::function<bool(const Layer&)>& lend) {
    LentSublayers lent;
    if (&to == this)
        return lent;
    // Built beside the current list, which stays untouched until something is known to be lent.
    std::vector<std::shared_ptr<Layer>> kept;
    kept.reserve(sublayers_.size());
    for (std::size_t i = 0; i < sublayers_.size(); ++i) {
        std::shared_ptr<Layer>& layer = sublayers_[i];
        // A layer cannot go into itself or below itself.
        if (lend(*layer) && layer.get() != &to && !to.isDescendantOf(layer.get()))
            lent.emplace_back(i, layer);
        else
            kept.push_back(layer);
    }
    if (lent.empty())
        return lent;
    // Observers and handlers may drop the last outside reference to this layer, so one is held to
    // the end. Locking the weak pointer gives null for a layer no shared pointer owns, where
    // shared_from_this would throw.
    std::shared_ptr<ns::Object> keepThis = weak_from_this().lock();
    // The tree they leave shows them no more, the one they join shows them.
    noteTreeChange();
    willChangeValueForKey(QStringLiteral("sublayers"));
    // From here until they join the other list, the lent layers are kept alive by the result list.
    sublayers_ = std::move(kept);
    didChangeValueForKey(QStringLiteral("sublayers"));
    to.willChangeValueForKey(QStringLiteral("sublayers"));
    to.sublayers_.reserve(to.sublayers_.size() + lent.size());
    // Made once for the whole loop; the target must be owned by a shared pointer.
    const auto toSelf = std::static_pointer_cast<Layer>(to.shared_from_this());
    for (const auto& entry : lent) {
        to.sublayers_.push_back(entry.second);
        entry.second->superlayer_ = toSelf;
    }
    to.didChangeValueForKey(QStringLiteral("sublayers"));
    to.noteTreeChange();
    return lent;
}

// Puts lent layers back where they were. The list must be in rising index order, as lendSublayers
// returns it.
void Layer::takeBackSublayers(Layer& from, const LentSublayers& lent) {
    if (&from == this)
        return;
    // Only layers that still sit in the borrower come back. One that was removed or moved
    // elsewhere in the meantime stays there, and so does one that this layer now lies beneath,
    // since taking it back would close a cycle.
    std::unordered_set<const Layer*> back;
    for (const auto& entry : lent)
        if (entry.second && entry.second->superlayer_.lock().get() == &from && !isDescendantOf(entry.second.get()))
            back.insert(entry.second.get());
    if (back.empty())
        return;
    std::shared_ptr<ns::Object> keepThis = weak_from_this().lock();
    from.noteTreeChange();
    from.willChangeValueForKey(QStringLiteral("sublayers"));
    // The set lets one pass remove them all, however many were lent.
    std::erase_if(from.sublayers_, [&](const std::shared_ptr<Layer>& l) { return back.count(l.get()) != 0; });
    from.didChangeValueForKey(QStringLiteral("sublayers"));
    willChangeValueForKey(QStringLiteral("sublayers"));
    // Each at its index among those before it, as an insertion of each in index order puts it
    // (an index past the end appends).
    std::vector<std::shared_ptr<Layer>> merged;
    merged.reserve(sublayers_.size() + back.size());
    auto rest = sublayers_.begin();
    const auto self = std::static_pointer_cast<Layer>(shared_from_this());
    // With A C left here and (1, B), (3, D) lent, A is moved over, B lands at 1, C follows, and D
    // lands at 3: A B C D again. Sublayers added at the end in the meantime come after them.
    for (const auto& [index, layer] : lent) {
        if (!back.count(layer.get()))
            continue;
        // Moving leaves null entries in the old list, which is replaced as a whole below before
        // anybody is told of the change.
        while (merged.size() < index && rest != sublayers_.end())
            merged.push_back(std::move(*rest++));
        merged.push_back(layer);
        // Linked directly instead of through attachSublayer, since the borrower's list has already
        // let go of it.
        layer->superlayer_ = self;
    }
    while (rest != sublayers_.end())
        merged.push_back(std::move(*rest++));
    sublayers_ = std::move(merged);
    didChangeValueForKey(QStringLiteral("sublayers"));
    noteTreeChange();
}

void Layer::setSublayers(const std::vector<std::shared_ptr<Layer>>& layers) {
    // One announcement for the whole replacement (those of each removal and insertion nest
    // inside it), made even when the list stays the same.
    std::shared_ptr<ns::Object> self = weak_from_this().lock();
    willChangeValueForKey(QStringLiteral("sublayers"));
    // The argument may be this layer's own list, which the loop below empties.
    std::vector<std::shared_ptr<Layer>> keep = layers;
    // Ends only because each entry's superlayer link leads back here, so that removing it shortens
    // the list. Taking from the back avoids shifting the rest.
    while (!sublayers_.empty())
        sublayers_.back()->removeFromSuperlayer();
    // A layer given twice is detached and added again, so it ends up at its last place: A B A
    // becomes B A. Null entries are skipped.
    for (const auto& l : keep)
        addSublayer(l);
    didChangeValueForKey(QStringLiteral("sublayers"));
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) { attachSublayer(layer, sublayers_.size()); }

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) { attachSublayer(layer, index); }

void Layer::insertSublayerAbove(const std::shared_ptr<Layer>& layer, const Layer* sibling) {
    if (!layer)
        return;
    std::shared_ptr<Layer> keep = layer;
    // Detached before the sibling is looked up, so the index counts the list without the layer.
    // Moving A above B in A B C searches B C, finds B at 0 and inserts at 1, which gives B A C.
    keep->detachFromParent();
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const auto& l) { return l.get() == sibling; });
    // If the sibling is not in the list, the layer goes on top. That includes the layer itself as
    // sibling, as it has just been detached.
    attachSublayer(keep, it == sublayers_.end() ? sublayers_.size() : std::size_t(it - sublayers_.begin()) + 1);
}

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const Layer* sibling) {
    if (!layer)
        return;
    std::shared_ptr<Layer> keep = layer;
    // Detached first for the same reason as in insertSublayerAbove.
    keep->detachFromParent();
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const auto& l) { return l.get() == sibling; });
    // Inserting at the sibling's own index pushes it up by one. If the sibling is not found, the
    // layer goes to the bottom.
    attachSublayer(keep, it == sublayers_.end() ? 0 : std::size_t(it - sublayers_.begin()));
}

// Returns whether the old layer was found. A null replacement just removes it, and replacing a
// layer by itself changes nothing.
bool Layer::replaceSublayer(const Layer* oldLayer, const std::shared_ptr<Layer>& with) {
    auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [&](const auto& l) { return l.get() == oldLayer; });
    if (it == sublayers_.end())
        return false;
    // Taken before the removal, after which the next sibling slides into the gap: replacing B by X
    // in A B C removes B, leaves A C, and inserts at 1 to give A X C.
    const std::size_t index = std::size_t(it - sublayers_.begin());
    if (with.get() == oldLayer)
        return true;
    std::shared_ptr<Layer> old = *it;
    old->removeFromSuperlayer();
    if (with)
        attachSublayer(with, index);
    return true;
}

void Layer::removeFromSuperlayer() {
    // The superlayer's list may hold the last reference, and detachFromParent still works on this
    // layer after erasing it. Locking the weak pointer also copes with a layer that no shared
    // pointer owns.
    std::shared_ptr<ns::Object> keep = weak_from_this().lock();
    detachFromParent();
}

void Layer::setMask(const std::shared_ptr<Layer>& mask) {
    if (mask_ == mask) {
        willChangeValueForKey(QStringLiteral("mask")); // every set is announced
        didChangeValueForKey(QStringLiteral("mask"));
        return;
    }
    // A mask that is this layer or one of its ancestors would close a loop in the chain upward; it
    // is refused without an announcement.
    if (mask && (mask.get() == this || isDescendantOf(mask.get())))
        return;
    // The argument may refer to another layer's mask, which the detaching clears. The detaching
    // also ends the layer's place as a sublayer, since it can have only one parent.
    std::shared_ptr<Layer> keep = mask;
    if (keep)
        keep->detachFromParent();
    willChangeValueForKey(QStringLiteral("mask"));
    // The old mask's link is cut while it can still be reached; otherwise it would go on taking
    // its time and its root from this layer.
    if (mask_)
        mask_->maskedLayer_.reset();
    mask_ = keep;
    if (mask_)
        mask_->maskedLayer_ = std::static_pointer_cast<Layer>(shared_from_this());
    didChangeValueForKey(QStringLiteral("mask"));
    noteTreeChange();
}

// Searches depth first, each sublayer before its own descendants, and returns the first match.
// Neither this layer nor any mask is tested.
std::shared_ptr<Layer> Layer::sublayerNamed(const QString& name) const {
    for (const auto& l : sublayers_) {
        if (l->name() == name)
            return l;
        if (auto found = l->sublayerNamed(name))
            return found;
    }
    return nullptr;
}

// Looks at the layer itself and then at each ancestor up to the root, because an animated ancestor
// alters how this layer appears too.
bool Layer::hasTimedValuesInChain() const {
    for (const Layer* l = this; l; l = l->timeParent())
        if (l->hasTimedValues())
            return true;
    return false;
}

// A layer does not count as its own descendant, which is why the callers compare with `this`
// separately.
bool Layer::isDescendantOf(const Layer* ancestor) const {
    for (const Layer* p = timeParent(); p; p = p->timeParent())
        if (p == ancestor)
            return true;
    return false;
}

const Layer* Layer::rootLayer() const {
    const Layer* l = this;
    while (const Layer* p = l->timeParent())
        l = p;
    return l;
}

// ---- Display and actions ----

void Layer::displayIfNeeded() {
    // Cleared before the drawing, so a request made while display() runs stays set for the next
    // time.
    if (needsDisplay_) {
        needsDisplay_ = false;
        display();
    }
}

// The base layer has no drawing of its own: no key asks for a redraw, and the hooks that follow
// draw nothing and offer no action.
bool Layer::needsDisplayForKey(const QString&) const { return false; }

void Layer::display() {}

void Layer::drawInContext(QPainter&) const {}

std::shared_ptr<Animation> Layer::actionForKey(const QString&) const { return nullptr; }

// Called once the new value is stored, with an action fetched before that. The animation goes in
// under the property's key, so it replaces one still running for the same property.
void Layer::didChangeLayerProperty(const QString& key, const std::shared_ptr<Animation>& action) {
    if (needsDisplayForKey(key))
        needsDisplay_ = true;
    if (action)
        addAnimation(action, key);
    noteTreeChange();
}

// ---- Change notices ----

namespace {

// The root is only compared by address and never dereferenced. The entry should be removed before
// its root is destroyed, as a later layer could get the same address.
struct TreeChangeHandler {
    int number;
    const Layer* root;
    std::function<void()> handler;
};

// Registered while a tree is shown (one or two per open document). Trees are built and
// changed on worker threads too (exports), so the list is guarded, and the count lets every
// change of a tree nobody shows pass without taking the lock.
struct TreeChangeHandlers {
    std::mutex mutex;
    std::vector<TreeChangeHandler> list;
    // Follows the size of the list and is updated under the mutex whenever the list changes.
    std::atomic<int> count{0};
    int lastNumber = 0;
};

TreeChangeHandlers& treeChangeHandlers() {
    static TreeChangeHandlers handlers;
    return handlers;
}

} // namespace

// Returns a number for removeTreeChangeHandler. Numbers count up from 1 and are not handed out
// again after a removal, so an outdated one matches nothing. The root has to be the top of its
// tree: once it is placed under another layer, changes report a different root and the handler is
// no longer called.
int Layer::addTreeChangeHandler(const Layer* root, std::function<void()> handler) {
    TreeChangeHandlers& h = treeChangeHandlers();
    std::lock_guard lock(h.mutex);
    h.list.push_back({++h.lastNumber, root, std::move(handler)});
    h.count.store(int(h.list.size()));
    return h.lastNumber;
}

// An unknown number changes nothing. A handler that noteTreeChange has already copied out on
// another thread may still run after this returns.
void Layer::removeTreeChangeHandler(int handler) {
    TreeChangeHandlers& h = treeChangeHandlers();
    std::lock_guard lock(h.mutex);
    std::erase_if(h.list, [handler](const TreeChangeHandler& e) { return e.number == handler; });
    h.count.store(int(h.list.size()));
}

void Layer::noteTreeChange() const {
    TreeChangeHandlers& h = treeChangeHandlers();
    // Presentation copies are not the model, so building or altering them is no change to
    // announce. Relaxed order is enough for the count, because it only decides whether to look;
    // the list itself is read under the lock.
    if (isPresentation_ || h.count.load(std::memory_order_relaxed) == 0)
        return;
    const Layer* root = rootLayer();
    std::function<void()> handler;
    {
        std::lock_guard lock(h.mutex);
        // Only the first handler registered for a root is called.
        for (const TreeChangeHandler& e : h.list)
            if (e.root == root) {
                // Copied, so it survives a removal that happens between releasing the lock and the
                // call.
                handler = e.handler;
                break;
            }
    }
    // Called outside the lock: the handler may change layers or handlers itself.
    if (handler)
        handler();
}

// ---- Key-value coding ----

ns::Value Layer::valueForUndefinedKey(const QString& key) const { return extraValue(extras_, key); }

void Layer::setValueForUndefinedKey(const ns::Value& value, const QString& key) {
    // Storing an equal value does nothing at all: no action is sought and no redraw asked for.
    if (extraValue(extras_, key) == value)
        return;
    // The action is asked for while the old value is still in place, then the new one is stored,
    // and only then is the change reported. A presentation copy just takes the value, or applying
    // an animation to it could start another one.
    std::shared_ptr<Animation> action = isPresentation_ ? nullptr : implicitActionForKey(key);
    setExtraValue(*this, extras_, value, key);
    if (!isPresentation_)
        didChangeLayerProperty(key, action);
}

// A dotted path that leads to part of a property or to a named element is read here; the rest goes
// to the general key path lookup.
ns::Value Layer::valueForKeyPath(const QString& keyPath) const {
    if (keyPath.contains(u'.')) {
        const LayerKeyPath kp = LayerKeyPath::resolve(*this, keyPath);
        if (kp.kind == LayerKeyPath::Kind::Typed && kp.sub != SubKey::None) {
            const AnimValue v = kp.read(*this);
            // The test inside compares positions in the enum, so the rotation-to-translation
            // sub-keys must stay next to each other. Rounding to float shows in the result: 0.1 is
            // returned as 0.10000000149011612.
            if (auto* d = std::get_if<double>(&v)) {
                // Transform components are computed in single precision, as the platform does.
                if (kp.sub >= SubKey::RotationX && kp.sub <= SubKey::TranslationZ)
                    return ns::Value(double(float(*d)));
                return ns::Value(*d);
            }
            return boxAnimValue(v);
        }
        if (kp.kind == LayerKeyPath::Kind::Element)
            return boxAnimValue(kp.read(*this));
    }
    return ns::Object::valueForKeyPath(keyPath);
}

void Layer::setValueForKeyPath(const ns::Value& value, const QString& keyPath) {
    if (keyPath.contains(u'.')) {
        const LayerKeyPath kp = LayerKeyPath::resolve(*this, keyPath);
        if (kp.kind == LayerKeyPath::Kind::Typed && kp.sub != SubKey::None) {
            // A component cannot be set alone, so the whole value is read, changed and written
            // back by its key, which takes it through the same route as a direct set. Setting
            // position.x to 30 on (10, 20) writes (30, 20).
            AnimValue whole = kp.property->get(*this);
            replaceSubValue(whole, kp.sub, animValueFromBoxed(value, extractSubValue(whole, kp.sub)));
            setValueForKey(boxAnimValue(whole), kp.property->name);
            return;
        }
        if (kp.kind == LayerKeyPath::Kind::Element) {
            // The element itself changes, as it would on the platform.
            const ns::Value collection = ns::Object::valueForKey(kp.property->name);
            // Looks for the element by its name. Only the first match is changed, and if there is
            // none the call has no effect.
            for (const ns::Value& e : collection.toArray())
                if (auto object = e.toObject(); object && object->valueForKey(QStringLiteral("name")).toString() == kp.elementName) {
                    object->setValueForKeyPath(value, kp.key);
                    return;
                }
            return;
        }
    }
    ns::Object::setValueForKeyPath(value, keyPath);
}

// ---- Animations ----

void Layer::addAnimation(const std::shared_ptr<Animation>& animation, const QString& key) {
    if (!animation)
        return;
    // The layer keeps its own copy, so the caller can go on changing or reusing the animation it
    // passed in.
    std::shared_ptr<Animation> copy = animation->copyAnimation();
    if (!copy)
        return;
    // A key stands for one animation at most, so a new one replaces the old. Animations added with
    // an empty key never replace each other and pile up.
    if (!key.isEmpty()) {
        auto it = std::find_if(animations_.begin(), animations_.end(), [&](const auto& e) { return e.first == key; });
        if (it != animations_.end()) {
            // Held past the erasing, so that it can be told afterwards, when the list no longer
            // contains it. False means it was cut short.
            std::shared_ptr<Animation> old = it->second;
            animations_.erase(it);
            old->notifyDidStop(false);
        }
    }
    animations_.emplace_back(key, copy);
    Transaction::didAddAnimation(copy);
    // An animation changes what the layer shows from now on, as a property does: whoever shows
    // the tree draws it again (a keyframe value edited at the playhead is applied so).
    noteTreeChange();
    // A weak reference, so that a pending commit does not keep a removed layer alive; the
    // animation itself is held by the closure.
    std::weak_ptr<ns::Object> weakSelf = weak_from_this();
    Transaction::whenCommitted([weakSelf, copy] {
        auto self = std::static_pointer_cast<Layer>(weakSelf.lock());
        if (!self)
            return;
        // A begin time of 0 means "from now" and is fixed only at the commit, in this layer's
        // local time, the same scale in which applyAt gets its time. Any other begin time is kept.
        if (copy->beginTime() == 0)
            copy->setBeginTime(self->localTimeAtMediaTime(MediaClock::now()));
        copy->notifyDidStart();
    });
}

// An empty key finds nothing, so animations added without one cannot be fetched.
std::shared_ptr<Animation> Layer::animationForKey(const QString& key) const {
    for (const auto& [k, a] : animations_)
        if (k == key && !key.isEmpty())
            return a;
    return nullptr;
}

void Layer::removeAnimationForKey(const QString& key) {
    auto it = std::find_if(animations_.begin(), animations_.end(), [&](const auto& e) { return e.first == key; });
    if (it == animations_.end())
        return;
    // Kept alive past the erasing so that it can still be told it was cut short.
    std::shared_ptr<Animation> old = it->second;
    animations_.erase(it);
    old->notifyDidStop(false);
    noteTreeChange();
}

void Layer::removeAllAnimations() {
    // Moved out first, so an animation added in answer to a stop notice goes into the new list and
    // is not lost or walked over. The clear() is there because a vector that was moved from has no
    // guaranteed content.
    auto old = std::move(animations_);
    animations_.clear();
    for (auto& [k, a] : old)
        a->notifyDidStop(false);
    if (!old.empty())
        noteTreeChange();
}

QStringList Layer::animationKeys() const {
    QStringList keys;
    for (const auto& [k, a] : animations_)
        if (!k.isEmpty())
            keys.push_back(k);
    return keys;
}

void Layer::removeCompletedAnimations(double mediaTime) {
    const double local = localTimeAtMediaTime(mediaTime);
    // Gathered first and told after the loop: a stop notice may add or remove animations, which
    // would invalidate the iterator.
    std::vector<std::shared_ptr<Animation>> finished;
    for (auto it = animations_.begin(); it != animations_.end();) {
        if (it->second->hasEndedAt(local)) {
            finished.push_back(it->second);
            // An ended animation that is not removed on completion stays in the list, so
            // applyAnimations goes on consulting it.
            if (it->second->isRemovedOnCompletion()) {
                it = animations_.erase(it);
                continue;
            }
        }
        ++it;
    }
    for (auto& a : finished)
        a->notifyDidStop(true);
    // The sublayers and the mask are copied before going down, since notices sent there may change
    // this layer's tree.
    const auto subs = sublayers_;
    for (const auto& l : subs)
        l->removeCompletedAnimations(mediaTime);
    if (auto m = mask_)
        m->removeCompletedAnimations(mediaTime);
}

// ---- Presentation ----

void Layer::applyAnimations(Layer& target, double localTime) const {
    // Applied in the order they were added, so where two of them touch the same property the later
    // one works on the result of the earlier.
    for (const auto& entry : animations_)
        entry.second->applyAt(target, localTime);
}

// Copies the whole subtree as it looks at a moment given in the parent's time. Each level converts
// that time once and passes its own local time down, so the chain upward is not climbed again for
// each layer.
std::shared_ptr<Layer> Layer::presentationTree(double parentTime) const {
    const double local = localTimeFromParent(parentTime);
    std::shared_ptr<Layer> copy = makeCopy();
    copy->isPresentation_ = true;
    // The copy refers to its model without owning it; modelLayer() follows this link.
    copy->model_ = std::static_pointer_cast<const Layer>(weak_from_this().lock());
    applyAnimations(*copy, local);
    copy->sublayers_.reserve(sublayers_.size());
    for (const auto& sub : sublayers_) {
        std::shared_ptr<Layer> c = sub->presentationTree(local);
        // Linked directly, since attachSublayer would announce a change and look for an earlier
        // parent. The link upward is weak, so the copies do not keep each other alive in a ring.
        c->superlayer_ = copy;
        copy->sublayers_.push_back(std::move(c));
    }
    if (mask_) {
        copy->mask_ = mask_->presentationTree(local);
        copy->mask_->maskedLayer_ = copy;
    }
    return copy;
}

// Gives the same picture as presentationTree but copies only what differs from the model. If one
// of two sublayers is animated, the result is a new root with a copy of that sublayer and the
// other model layer itself. The tree is for reading only, as it may contain model layers.
std::shared_ptr<const Layer> Layer::drawingTree(double parentTime) const {
    const double local = localTimeFromParent(parentTime);
    auto self = std::static_pointer_cast<const Layer>(weak_from_this().lock());
    // A layer that no shared pointer owns cannot be shared, so it is copied even when nothing in
    // it changes.
    bool changes = !self || hasTimedValues();
    std::vector<std::shared_ptr<const Layer>> subs;
    subs.reserve(sublayers_.size());
    for (const auto& sub : sublayers_) {
        subs.push_back(sub->drawingTree(local));
        // A subtree that returns its own model layer is unchanged; comparing the pointers is the
        // whole test. One changed sublayer forces a copy here, and so on up to the root.
        changes = changes || subs.back().get() != sub.get();
    }
    std::shared_ptr<const Layer> mask;
    if (mask_) {
        mask = mask_->drawingTree(local);
        changes = changes || mask.get() != mask_.get();
    }
    if (!changes)
        return self;
    std::shared_ptr<Layer> copy = makeCopy();
    copy->isPresentation_ = true;
    copy->model_ = self;
    applyAnimations(*copy, local);
    copy->sublayers_.reserve(subs.size());
    for (size_t i = 0; i < subs.size(); ++i) {
        // A shared model layer goes into the copy's list for reading only; its own links stay.
        auto sub = std::const_pointer_cast<Layer>(subs[i]);
        // Only a copied sublayer gets the new parent. A shared one still leads up into the model
        // tree, so a reader has to carry the context down instead of asking a sublayer for its
        // superlayer.
        if (sub.get() != sublayers_[i].get())
            sub->superlayer_ = copy;
        copy->sublayers_.push_back(std::move(sub));
    }
    if (mask) {
        copy->mask_ = std::const_pointer_cast<Layer>(mask);
        // The same rule as for sublayers: a shared mask keeps its link to the model.
        if (mask.get() != mask_.get())
            copy->mask_->maskedLayer_ = copy;
    }
    return copy;
}

// Copies one layer without sublayers, mask or links upward. The time must already be the layer's
// own local time.
std::shared_ptr<Layer> Layer::presentationCopyAt(double localTime) const {
    std::shared_ptr<Layer> copy = makeCopy();
    copy->isPresentation_ = true;
    copy->model_ = std::static_pointer_cast<const Layer>(weak_from_this().lock());
    applyAnimations(*copy, localTime);
    return copy;
}

std::shared_ptr<Layer> Layer::presentationLayer(double mediaTime) const { return presentationWithChain(mediaTime, true); }

std::shared_ptr<Layer> Layer::presentationLayerAlone(double mediaTime) const {
    return presentationWithChain(mediaTime, false);
}

std::shared_ptr<Layer> Layer::presentationLayerAlone() const { return presentationLayerAlone(MediaClock::now()); }

// Makes a copy, with or without its subtree, and copies of all its ancestors, so that converting
// points from it goes through the animated ancestors rather than the model ones.
std::shared_ptr<Layer> Layer::presentationWithChain(double mediaTime, bool withSubtree) const {
    const Layer* parent = timeParent();
    const double parentTime = parent ? parent->localTimeAtMediaTime(mediaTime) : mediaTime;
    std::shared_ptr<Layer> copy =
        withSubtree ? presentationTree(parentTime) : presentationCopyAt(localTimeFromParent(parentTime));
    // Ancestor copies, each holding only the chain below it.
    std::shared_ptr<Layer> child = copy;
    const Layer* model = this;
    // The ancestor copies get links upward only: their lists of sublayers stay empty, and the
    // copied layer cannot be found by going down from them.
    while (const Layer* up = model->timeParent()) {
        const Layer* upParent = up->timeParent();
        // Timed through the model chain, so the order in which the copies are made does not
        // matter.
        const double upLocal = up->localTimeFromParent(upParent ? upParent->localTimeAtMediaTime(mediaTime) : mediaTime);
        std::shared_ptr<Layer> upCopy = up->makeCopy();
        upCopy->isPresentation_ = true;
        upCopy->model_ = std::static_pointer_cast<const Layer>(up->weak_from_this().lock());
        up->applyAnimations(*upCopy, upLocal);
        // The copy repeats the kind of link its model has, because a mask is converted without its
        // owner's sublayer transform.
        if (model->superlayer_.lock().get() == up)
            child->superlayer_ = upCopy;
        else
            child->maskedLayer_ = upCopy;
        // The links upward are weak, so without this list the ancestor copies would be gone when
        // the method returns. They live as long as the copy that is returned.
        copy->chainAncestors_.push_back(upCopy);
        child = upCopy;
        model = up;
    }
    return copy;
}

std::shared_ptr<Layer> Layer::presentationLayer() const { return presentationLayer(MediaClock::now()); }

// A model layer returns itself. A presentation copy returns its model, or null once that has been
// destroyed.
std::shared_ptr<Layer> Layer::modelLayer() const {
    if (!isPresentation_)
        return std::const_pointer_cast<Layer>(std::static_pointer_cast<const Layer>(weak_from_this().lock()));
    return std::const_pointer_cast<Layer>(model_.lock());
}

} // namespace ca
