// The preview of a keyframe attribute on the live layers: the basic, keyframe or group
// animation that plays it, with its timing and repetition, the named easing curves, motion
// along another layer's path and the split of a view layer's frame into size and centre.
// The preview runs in the canvas's own coordinates: no y flip for iOS here.
#include "animation/ZVKeyFrameAttribute.h"

#include "animation/ZVAnimationDurations.h"
#include "animation/ZVEasingEquations.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVLayerTimelines.h"
#include "foundation/BezierPathExtensions.h"
#include "foundation/BezierPathGeometry.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/KeyframeAnimation.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaTiming.h"
#include "platform/ca/ShapeLayer.h"

#include <cmath>

namespace {

// An offset that was never set.
constexpr double kUnsetOffset = 9223372036854775808.0;

// The midpoint, worked out from origin and size: a rect at (10, 20) of 100 by 50 gives (60, 45).
cg::Point centre(const cg::Rect& r) { return {r.origin.x + r.size.width * 0.5, r.origin.y + r.size.height * 0.5}; }

// A value that is not a rect gives an empty value rather than a made-up point, so the keyframe
// loop below still gets one entry per frame.
ns::Value centreValue(const ns::Value& v) {
    if (v.kind() != ns::ValueKind::Rect)
        return {};
    return ns::Value(centre(v.toRect()));
}

// Lowers the first letter and leaves the rest, so "ShadowColor" becomes "shadowColor". The empty
// check keeps s[0] from reading past the end.
QString lowercasedFirst(QString s) {
    if (!s.isEmpty())
        s[0] = s[0].toLower();
    return s;
}

} // namespace

// Stagger needs a positive delay and an effect layer. An attribute whose layer can't be found
// counts as not staggered.
bool ZVKeyFrameAttribute::isStaggered() const {
    auto layer = pathGroup();
    return instanceDelay_ > 0 && layer && layer->layerType() == ZVLayerKindEffect;
}

// Leaves the delay and the order on the animation as plain key values; nothing is scheduled here.
// The order passes through an unsigned 32-bit cast, so the stored number can't be negative: -1
// would be stored as 4294967295.
void ZVKeyFrameAttribute::setStaggerKeys(ca::Animation& animation) const {
    animation.setValueForKey(ns::Value(instanceDelay_), QStringLiteral("instanceDelay"));
    animation.setValueForKey(ns::Value(std::int64_t(std::uint32_t(instanceOrderType_))), QStringLiteral("instanceOrder"));
}

// Makes the animation with its timing but without values or a path, which the callers add. They
// cast the result down by animationType_, so the class picked here must keep to the same rule:
// keyframe for the keyframe type, basic for the others.
std::shared_ptr<ca::PropertyAnimation> ZVKeyFrameAttribute::animationDeclareWithKeypath(const QString& keypath) {
    const bool staggered = isStaggered();
    const bool keyframe = animationType_ == ZVKeyframeAnimationTypeKeyframe;
    std::shared_ptr<ca::PropertyAnimation> a;
    if (keyframe)
        a = ca::KeyframeAnimation::animationWithKeyPath(keypath);
    else
        a = ca::BasicAnimation::animationWithKeyPath(keypath);
    a->setRemovedOnCompletion(false);
    // Per-segment curves need a keyframe animation. A basic or single attribute with the same code
    // takes the one curve that the lookup by code returns.
    if (timingFunction_ == ZVTimingFunctionKeyframe && keyframe)
        std::static_pointer_cast<ca::KeyframeAnimation>(a)->setTimingFunctions(keyframeRealTimingFunctions());
    else
        a->setTimingFunction(timingFunctionForForFunctionName(timingFunction_));
    // Filling both ways also shows the start value before the begin time, which filling forwards
    // does not.
    a->setFillMode(staggered ? ca::kFillModeBoth : ca::kFillModeForwards);
    a->setDuration(duration());
    // A single animation skips this block, so its begin time, repetition and reversal stay at
    // their defaults.
    if (animationType_ == ZVKeyframeAnimationTypeBasic || keyframe) {
        a->setAutoreverses(autoReverse_);
        a->setRepeatCount(double(float(repeatCount())));
        a->setBeginTime(fromTime());
        if (isUIViewAnimation()) {
            // A view's animations repeat, reverse and ease through its group row, not one by
            // one (per-segment functions stay).
            if (std::shared_ptr<ZVKeyFrameAttribute> group = groupAttribute())
                a->setTimingFunction(timingFunctionForForFunctionName(group->timingFunction()));
            // These undo the two settings made above, whether or not a group row was found. The
            // begin time stays, so each animation keeps its place in time.
            a->setAutoreverses(false);
            a->setRepeatCount(0);
        } else if (staggered && !isParentAnimForEffectLayer()) {
            // The parent animation of an effect layer gets the fill mode above but no stagger
            // keys.
            setStaggerKeys(*a);
        }
    }
    return a;
}

// animation() answers null for a parent effect attribute unless this flag is up, so it is raised
// for this one call and lowered again. Other callers of animation() keep getting null for such
// attributes.
std::shared_ptr<ca::Animation> ZVKeyFrameAttribute::parentEffectLayerAnimation() {
    enableParentEffectAnimation_ = true;
    std::shared_ptr<ca::Animation> a = animation();
    enableParentEffectAnimation_ = false;
    return a;
}

// animation() turns filter attributes away, so the flag is raised just before the call and lowered
// just after. An attribute that is not a filter gets null here.
std::shared_ptr<ca::Animation> ZVKeyFrameAttribute::filterAnimation() {
    if (!isFilterAttribute())
        return nullptr;
    filterAnswersNo_ = true;
    std::shared_ptr<ca::Animation> a = animation();
    filterAnswersNo_ = false;
    return a;
}

// Settles the key path first, then builds the animation and fills in its values, and last wraps a
// frame's animation in a group. The guards at the top return null for attributes that have an
// entry point of their own: parentEffectLayerAnimation(), filterAnimation() and
// gradientAnimation().
std::shared_ptr<ca::Animation> ZVKeyFrameAttribute::animation() {
    if (isParentAnimForEffectLayer() && !enableParentEffectAnimation_)
        return nullptr;
    if (isFilterAttribute())
        return nullptr;
    const std::int32_t timelineType = timelineKeypathType();
    if (timelineType == ZVTimelineKeypathTypeGradient)
        return nullptr;
    if (timelineType == ZVTimelineKeypathTypeShadow)
        return shadowAnimation();

    QString k = keypath_;
    // The property is the second word of such a key path: "Layer Opacity" would give "opacity". A
    // path of one word is used as it is.
    if (isParentAnimForEffectLayer()) {
        const QStringList words = k.split(u' ');
        if (words.size() >= 2)
            k = lowercasedFirst(words[1]);
    }
    // Tested before the view case, so a view's transform attribute takes its transform key path
    // and not viewLayerKeypath().
    if (keyframeValueType() == ZVKeyframeValueTypeTransform) {
        // Stored first: the transform values are read through this key path.
        k = transfromKeypathFromValues();
        transformSubKeypath_ = k;
    } else if (isUIViewAnimation()) {
        k = viewLayerKeypath();
    }

    std::shared_ptr<ca::Animation> result;
    std::shared_ptr<ca::PropertyAnimation> a;
    if (animationType_ == ZVKeyframeAnimationTypeBasic || animationType_ == ZVKeyframeAnimationTypeSingle) {
        a = animationDeclareWithKeypath(k);
        auto basic = std::static_pointer_cast<ca::BasicAnimation>(a);
        // A single attribute has no start of its own, so its from value stays empty here and is
        // not set below.
        const ns::Value from = animationType_ == ZVKeyframeAnimationTypeBasic ? fromValueReal() : ns::Value();
        if (animationType_ == ZVKeyframeAnimationTypeBasic && !byValue_.isNil())
            basic->setByValue(isSlotEnabled(2) ? byValueReal() : ns::Value());
        // Stays empty when the slot is off or has no value. easedAnimation() then takes the start
        // as the end.
        ns::Value to;
        if (isSlotEnabled(1)) {
            to = toValueReal();
            if (!to.isNil())
                basic->setToValue(to);
        }
        if (!from.isNil())
            basic->setFromValue(from);
        result = a;
        auto kc = keyframeCanvas();
        // The eased version replaces the basic one when it can be made. On null, for an unknown
        // title or a kind of value it can't ease, the basic animation stands.
        if (kc && kc->useTorvikEasingFunction() && selectedTimingFunctionSource_ == 1)
            if (auto eased = easedAnimation(k, from, to))
                result = eased;
    } else if (animationType_ == ZVKeyframeAnimationTypeKeyframe) {
        a = animationDeclareWithKeypath(k);
        auto keyframe = std::static_pointer_cast<ca::KeyframeAnimation>(a);
        // Position type 0 plays the attribute's own values at its keytimes. Otherwise the motion
        // comes from another layer's path, and neither values nor keytimes are set.
        if (positionType_ == 0) {
            keyframe->setValues(valuesReal());
            keyframe->setKeyTimes(keytimes());
        } else {
            applyMotionPath(*keyframe, k);
        }
        result = a;
    } else {
        return nullptr;
    }

    // Tests the stored key path, because k may have been replaced by the view layer's key path
    // above.
    if (keypath_ == u"frame") {
        std::vector<std::shared_ptr<ca::Animation>> members{result};
        if (auto centre = animationForFrameKeypathOnlyCenterKeypath())
            members.push_back(centre);
        return zvHeldGroup(std::move(members));
    }
    return result;
}

// Builds a keyframe animation between two points, two numbers or two transforms. Other kinds, and
// a title without an easing code, give null, and animation() then keeps its basic animation.
std::shared_ptr<ca::Animation> ZVKeyFrameAttribute::easedAnimation(const QString& keypath, const ns::Value& from,
                                                                   const ns::Value& to) {
    const std::int32_t code = std::int32_t(torvikEasingFunctionForTitle(selectedTimingFunctionTitle_));
    if (code < 0)
        return nullptr;
    // The start the live layer shows when the attribute has no from value of its own.
    ns::Value start = from;
    if (start.isNil())
        if (auto layer = pathGroup())
            if (auto live = layer->layer())
                start = live->valueForKeyPath(keypath);
    // Without an end value the animation runs from the start to itself: a start of 0.5 stays at
    // 0.5 throughout.
    const ns::Value end = to.isNil() ? start : to;
    std::shared_ptr<ca::KeyframeAnimation> eased;
    if (start.kind() == ns::ValueKind::Point) {
        eased = zveasing::animationWithKeyPath(keypath, duration(), start, end, code);
    } else if (start.isNumber() && end.isNumber()) {
        eased = zveasing::animationWithKeyPath(keypath, duration(), start.toDouble(), end.toDouble(), code);
    } else if (start.kind() == ns::ValueKind::Transform3D && end.kind() == ns::ValueKind::Transform3D) {
        eased = zveasing::transformAnimationWithDuration(duration(), start.toTransform3D(), end.toTransform3D(), code);
        // The transform maker isn't given a key path, so it is set afterwards.
        eased->setKeyPath(keypath);
    } else {
        return nullptr;
    }
    // The eased animation plays where and as often as the attribute says (its begin time,
    // repetition, reversal and stagger), not from time 0.
    const bool staggered = isStaggered();
    eased->setBeginTime(animationType_ == ZVKeyframeAnimationTypeBasic ? fromTime() : 0.0);
    // Follows the rules of animationDeclareWithKeypath(): a view's animation gets no repetition or
    // reversal of its own, since its group row supplies them.
    if (animationType_ == ZVKeyframeAnimationTypeBasic && !isUIViewAnimation()) {
        eased->setAutoreverses(autoReverse_);
        eased->setRepeatCount(double(float(repeatCount())));
    }
    if (staggered) {
        eased->setFillMode(ca::kFillModeBoth);
        if (!isParentAnimForEffectLayer() && !isUIViewAnimation())
            setStaggerKeys(*eased);
    }
    return eased;
}

// Builds a new path object from the shape layer's path, because applyMotionPath() reverses and
// shifts the result in place. Gives null when the canvas or the layer is missing, the layer is not
// a shape, or it has no path.
std::shared_ptr<cg::BezierPath> ZVKeyFrameAttribute::positionPath() const {
    auto kc = keyframeCanvas();
    std::shared_ptr<ZVPathGroup> pathLayer = kc ? kc->pathGroupWithUniqueId(positionPathUniqueId_) : nullptr;
    if (!pathLayer || pathLayer->layerType() != ZVLayerKindShape)
        return nullptr;
    auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(pathLayer->layer());
    if (!shape || !shape->path())
        return nullptr;
    return std::make_shared<cg::BezierPath>(*shape->path());
}

void ZVKeyFrameAttribute::applyMotionPath(ca::KeyframeAnimation& a, const QString& keypath) const {
    std::shared_ptr<cg::BezierPath> path = positionPath();
    if (path) {
        // Reversal comes before the shift, since the relative case below lines up the first point
        // and reversing changes which point that is.
        if (reversePath_)
            *path = path->bezierPathByReversingPath();
        cg::Point o{selectedXValueOffset_, selectedYValueOffset_};
        // One unset offset drops both. Otherwise the path would be moved by about 9.2e18 points.
        if (selectedXValueOffset_ == kUnsetOffset || selectedYValueOffset_ == kUnsetOffset)
            o = {0, 0};
        auto layer = pathGroup();
        std::shared_ptr<ca::Layer> live = layer ? layer->layer() : nullptr;
        const bool emitter = keypath == u"emitterPosition";
        if (pathType_ == 0) {
            // Relative: the path starts at the layer's position, moved by the offset.
            cg::Point p;
            if (live)
                p = emitter ? live->valueForKeyPath(keypath).toPoint() : live->position();
            const cg::Point first = path->isEmpty() ? cg::Point{0, 0} : BezierPathGeometry::firstPoint(*path);
            // With the layer at (100, 50), an offset of (10, 0) and a path starting at (30, 30),
            // the shift is (80, 20), so the motion starts at (110, 50).
            BezierPathExtensions::offsetBy(*path, {p.x + o.x - first.x, p.y + o.y - first.y});
        } else {
            // Absolute: the path stays where its own layer draws it.
            auto kc = keyframeCanvas();
            std::shared_ptr<ZVPathGroup> pathLayer = kc ? kc->pathGroupWithUniqueId(positionPathUniqueId_) : nullptr;
            std::shared_ptr<ca::Layer> pathLive = pathLayer ? pathLayer->layer() : nullptr;
            cg::Point q;
            if (pathLive && live) {
                // An emitter position is measured in the layer's own coordinates, a layer's
                // position in its superlayer's, so the path is converted to whichever applies.
                const ca::Layer* target = emitter ? live.get() : live->superlayer().get();
                const std::shared_ptr<ca::Layer> from = pathLive->superlayer();
                q = target ? target->convertPoint(pathLive->frame().origin, from.get()) : pathLive->frame().origin;
            }
            // If both layers share a superlayer and the path's layer has its origin at (40, 10), a
            // path point (5, 5) becomes (45, 15) before the offset is added.
            BezierPathExtensions::offsetBy(*path, {q.x + o.x, q.y + o.y});
        }
    }
    static const QString kModes[] = {ca::kCalculationLinear, ca::kCalculationDiscrete, ca::kCalculationPaced,
                                     ca::kCalculationCubic, ca::kCalculationCubicPaced};
    // The stored number is an index into kModes, so the order of that list matters: 2 is paced. A
    // number outside 0 to 4 leaves the mode unset.
    if (pathCalculationMode_ >= 0 && pathCalculationMode_ < 5)
        a.setCalculationMode(kModes[pathCalculationMode_]);
    if (pathRotationMode_ == 1)
        a.setRotationMode(ca::kRotateAuto);
    else if (pathRotationMode_ == 2)
        a.setRotationMode(ca::kRotateAutoReverse);
    // The stand-in plays the bezier path as it is: an open last subpath stays open.
    if (path)
        a.setPath(path);
}

// The position half of a frame animation. It is declared through the same method as the other
// half, so both share duration, begin time, easing and repetition when they play in one group.
std::shared_ptr<ca::PropertyAnimation> ZVKeyFrameAttribute::animationForFrameKeypathOnlyCenterKeypath() {
    if (keypath_ != u"frame")
        return nullptr;
    const QString position = QStringLiteral("position");
    std::shared_ptr<ca::PropertyAnimation> a = animationDeclareWithKeypath(position);
    if (animationType_ == ZVKeyframeAnimationTypeKeyframe) {
        auto keyframe = std::static_pointer_cast<ca::KeyframeAnimation>(a);
        ns::Array centres;
        for (const ns::Value& v : values())
            centres.push_back(centreValue(v));
        keyframe->setValues(centres);
        keyframe->setKeyTimes(keytimes());
        return a;
    }
    auto basic = std::static_pointer_cast<ca::BasicAnimation>(a);
    const ns::Value from = animationType_ == ZVKeyframeAnimationTypeBasic ? fromValueReal() : ns::Value();
    if (animationType_ == ZVKeyframeAnimationTypeBasic && !byValue_.isNil())
        basic->setByValue(isSlotEnabled(2) ? byValueReal() : ns::Value());
    // The stored frames, not the real values (on view layers those are sizes at the origin).
    const ns::Value to = isSlotEnabled(1) ? toValue() : ns::Value();
    if (!to.isNil())
        basic->setToValue(centreValue(to));
    if (!from.isNil())
        basic->setFromValue(centreValue(from));
    return a;
}

// The first attribute on the layer's group timeline, whose easing a view's animations take over.
// Null when there is no layer, timeline or attribute, and the caller then keeps the attribute's
// own easing.
std::shared_ptr<ZVKeyFrameAttribute> ZVKeyFrameAttribute::groupAttribute() const {
    std::shared_ptr<ZVPathGroup> layer = pathGroup();
    if (!layer)
        return nullptr;
    std::shared_ptr<ZVKeyPathTimeline> timeline = ZVLayerTimelines::groupTimeline(*layer);
    return timeline ? timeline->firstKeyframeAttribute() : nullptr;
}
