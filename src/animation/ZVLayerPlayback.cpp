/*
 * Turns the timelines of a layer into live animations and either runs them or freezes them at one
 * moment. Playing and scrubbing both build the layer's group plus separate gradient, path and
 * filter animations, attach them to the live layer, its gradient sublayer, that sublayer's mask
 * and its filter layer, then recurse into the child layers. Scrubbing puts the wanted moment in
 * the animation's own time offset and stops the layer's clock; playing restarts that clock and may
 * keep the animation scrubbing left there. The duration functions at the end work out how long all
 * this lasts.
 */
#include "animation/ZVLayerPlayback.h"

#include "animation/ZVAnimationDurations.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVLayerTimelines.h"
#include "layers/ZVEffectLayer.h"
#include "layers/ZVLayerAccessors.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/AnimationGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/KeyframeAnimation.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/Transaction.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Seconds that an endlessly repeating attribute counts for in maxAnimationDuration, so that the
// result stays a finite number that can be compared.
constexpr double kMaxAnimationDurationInfinity = 100000.0;

// Every change of one play or scrub commits together, so an animation added with begin time 0
// starts at the layer's local time after its speed and offset are set (as the platform's
// end-of-turn commit does).
struct TransactionScope {
    // The destructor commits on every way out of a function, early returns included. Playing and
    // scrubbing recurse into child layers, so these pairs nest and must stay balanced; a copied
    // scope would commit twice, hence no copying.
    TransactionScope() { ca::Transaction::begin(); }
    ~TransactionScope() { ca::Transaction::commit(); }
    TransactionScope(const TransactionScope&) = delete;
    TransactionScope& operator=(const TransactionScope&) = delete;
};

// NaN becomes 0 and anything above the cap, infinity included, becomes the cap. NaN has to be
// caught first because comparisons with it are false, which would make the result of std::min
// depend on argument order. Negative values pass through unchanged.
double capped(double seconds) {
    if (std::isnan(seconds))
        return 0;
    return std::min(seconds, kZVDurationCap);
}

// A repeat count of 0 means the animation was not asked to repeat, which is still one pass; used
// as a plain factor it would wipe out the duration. Fractions are kept, so 0.5 stays half a pass.
double passes(double repeatCount) { return repeatCount > 0 ? repeatCount : 1.0; }

std::shared_ptr<ZVPathGroup> parentOf(const ZVPathGroup& layer) {
    return std::dynamic_pointer_cast<ZVPathGroup>(layer.parent());
}

bool parentIsEffect(const ZVPathGroup& layer) {
    std::shared_ptr<ZVPathGroup> parent = parentOf(layer);
    return parent && parent->layerType() == ZVLayerKindEffect;
}

// Children that are not path groups are dropped, so this list can be shorter than
// layer.children(), whose size the effect stagger is computed from.
std::vector<std::shared_ptr<ZVPathGroup>> childLayers(const ZVPathGroup& layer) {
    std::vector<std::shared_ptr<ZVPathGroup>> out;
    for (const auto& child : layer.children())
        if (auto g = std::dynamic_pointer_cast<ZVPathGroup>(child))
            out.push_back(g);
    return out;
}

// The delay between neighbouring children of an effect layer travels on the animation as an extra
// keyed value. An animation without it has no stagger.
double instanceDelayOf(const ca::Animation& animation) {
    const ns::Value v = animation.valueForKey(QStringLiteral("instanceDelay"));
    return v.isNil() ? 0.0 : v.toDouble();
}

// The filter layer the live layer holds under "filter", if any.
std::shared_ptr<ca::Layer> filterLayerOf(const ca::Layer& live) {
    return live.valueForKey(QStringLiteral("filter")).toObjectOf<ca::Layer>();
}

// Removes the live layer's animations before new ones are attached: a child of an effect
// layer keeps what its parent spreads over it and loses only its own group.
void clearLiveAnimations(const ZVPathGroup& layer, ca::Layer& live) {
    if (parentIsEffect(layer))
        live.removeAnimationForKey(kZVBaseAnimationKey);
    else
        live.removeAllAnimations();
}

// With `last` false the search stops at the first match; with `last` true it runs to the end and
// the latest match wins. A null animation has no timelines, so the result is then null.
std::shared_ptr<ZVKeyPathTimeline> timelineWhere(ZVPathGroup& layer, const ZVAnimation* animation,
                                                 const std::function<bool(const ZVKeyPathTimeline&)>& test, bool last) {
    std::shared_ptr<ZVKeyPathTimeline> found;
    for (const auto& t : ZVLayerPlayback::timelinesFromZVAnimation(layer, animation)) {
        if (!test(*t))
            continue;
        found = t;
        if (!last)
            break;
    }
    return found;
}

bool isFilterTimeline(const ZVKeyPathTimeline& t) {
    std::shared_ptr<ZVKeyFrameAttribute> a = t.firstKeyframeAttribute();
    return a && a->isFilterAttribute();
}

std::shared_ptr<ca::Animation> withTimeOffsetAt(const std::shared_ptr<ca::Animation>& animation, double t,
                                                const std::shared_ptr<ZVKeyPathTimeline>& timeline) {
    // The offset stays 1 ms short of the end: with a duration of 2 and t = 5 it becomes 1.999. If
    // it lands on the attribute's start time it is moved on by a microsecond, so the moment shown
    // lies just inside the attribute's span and not on its edge.
    double offset = std::min(animation->duration() - 0.001, t);
    if (timeline)
        if (std::shared_ptr<ZVKeyFrameAttribute> a = timeline->firstKeyframeAttribute())
            if (std::abs(offset - a->fromTime()) <= 1e-6)
                offset += 1e-6;
    // The offset goes on a copy, so the animation passed in keeps its own timing and can be used
    // again for another moment.
    std::shared_ptr<ca::Animation> copy = animation->copyAnimation();
    copy->setTimeOffset(offset);
    return copy;
}

} // namespace

// ---- Building ----

ZVLayerPlayback::TimelineList ZVLayerPlayback::timelinesFromZVAnimation(const ZVPathGroup& layer,
                                                                       const ZVAnimation* animation) {
    // One ZVAnimation holds timelines of many layers, so only those owned by this very layer
    // object are kept. Their order is preserved, which the first-match and last-match searches
    // depend on.
    TimelineList out;
    if (!animation)
        return out;
    for (const auto& t : animation->timelines())
        if (t->ownerPathGroup().get() == &layer)
            out.push_back(t);
    return out;
}

// Builds the layer's single group: the animations of the given timelines, put in order, followed
// by any extra position steps, with the group's duration and repeat settings on top. The result is
// null when there is nothing to animate, and callers take that to mean the layer has no group of
// its own.
std::shared_ptr<ca::Animation> ZVLayerPlayback::animationFromTimelines(ZVPathGroup& layer, const TimelineList& timelines) {
    std::vector<std::shared_ptr<ca::Animation>> collected;
    for (const auto& t : timelines)
        if (std::shared_ptr<ca::Animation> a = t->animation())
            collected.push_back(a);

    // The transform animation goes before the position animation, so the position is applied
    // on top of the turned or scaled layer.
    bool hasTransform = false, hasPosition = false;
    for (const auto& t : timelines) {
        hasTransform = hasTransform || t->keypath().startsWith(u"transform");
        hasPosition = hasPosition || t->keypath() == u"position";
    }
    if (hasTransform && hasPosition) {
        // Positions are looked up in the collected animations, not in the timelines, because a
        // timeline that yields no animation adds nothing and the two lists can drift apart. Where
        // several members match, the last one counts.
        std::optional<std::size_t> transformAt, positionAt;
        for (std::size_t i = 0; i < collected.size(); ++i) {
            auto property = std::dynamic_pointer_cast<ca::PropertyAnimation>(collected[i]);
            if (!property)
                continue;
            if (property->keyPath().startsWith(u"transform"))
                transformAt = i;
            if (property->keyPath().startsWith(u"position"))
                positionAt = i;
        }
        // Only the two members trade places and the others stay put: position, opacity, transform
        // becomes transform, opacity, position.
        if (transformAt && positionAt && *positionAt < *transformAt)
            std::swap(collected[*transformAt], collected[*positionAt]);
    }

    // The extra steps are taken from the controller's current animation, whichever timelines were
    // passed in. Without a controller the animation is null and no timeline is found. They are
    // added after the swap, so they come last in the group.
    std::shared_ptr<ZVAnimationListController> controller = controllerOf(layer);
    const ZVAnimation* current = controller ? controller->currentAnimation().get() : nullptr;
    for (auto& extra : extraAnimationsIfUIViewOrBasicLayer(layer, current))
        collected.push_back(extra);
    if (collected.empty())
        return nullptr;

    const std::vector<std::shared_ptr<ca::Animation>> members = collected;
    auto group = ca::AnimationGroup::animation();
    group->setAnimations(members);
    // Keeping the group after it completes, together with the forwards fill, makes the layer hold
    // its final values. Otherwise it would jump back to its model values at the end.
    group->setRemovedOnCompletion(false);
    group->setFillMode(ca::kFillModeForwards);
    // On an effect layer the children start one after another, so the group must also last long
    // enough for the last child's delay. Other layers need only the longest member.
    const double d = layer.layerType() == ZVLayerKindEffect
                         ? maxDurationOfEffectAnimation(group, layer.children().size())
                         : zvMaxDurationFromAnimations(members);

    // The layer's group repeat settings apply alike to one member and to several: the group
    // repeats and reverses as a whole.
    bool autoReverse = false;
    double repeatCount = 0;
    bool infinite = false;
    // The group settings exist only if they were made for this layer; without them the group runs
    // once, forwards. An infinite setting overrides the stored count with the platform's huge
    // repeat value.
    if (std::shared_ptr<ZVKeyFrameAttribute> settings = ZVLayerTimelines::groupKeyframeAttributeIfMade(layer)) {
        autoReverse = settings->autoReverse();
        repeatCount = settings->repeatCount();
        infinite = settings->repeatCountIsInfinity();
    }
    group->setDuration(d);
    group->setAutoreverses(autoReverse);
    group->setRepeatCount(infinite ? ca::kHugeRepeat : repeatCount);
    return group;
}

// When the parent's height is animated, produces position animations that shift this layer
// vertically by the change in that height. It applies only while the main code generator targets
// iOS and the parent is a view or basic layer; in other cases the list is empty. The steps are
// relative, so they add to wherever the layer already is.
std::vector<std::shared_ptr<ca::Animation>> ZVLayerPlayback::extraAnimationsIfUIViewOrBasicLayer(
    ZVPathGroup& layer, const ZVAnimation* animation) {
    std::vector<std::shared_ptr<ca::Animation>> out;
    if (zvCodeType(zvMainCodeGenerator().get()) != ZVCodeTypeIOS)
        return out;
    std::shared_ptr<ZVPathGroup> parent = parentOf(layer);
    if (!parent || (parent->layerType() != ZVLayerKindView && parent->layerType() != ZVLayerKindBasic))
        return out;
    // An enabled bounds timeline of the parent is preferred, and a frame timeline is looked for
    // only when there is none.
    std::shared_ptr<ZVKeyPathTimeline> timeline = timelineWhere(
        *parent, animation, [](const ZVKeyPathTimeline& t) { return t.keypath() == u"bounds" && t.enabled(); }, false);
    if (!timeline)
        timeline = timelineWhere(*parent, animation, [](const ZVKeyPathTimeline& t) { return t.keypath() == u"frame"; }, false);
    if (!timeline)
        return out;
    std::shared_ptr<ZVKeyFrameAttribute> attribute = timeline->firstKeyframeAttribute();
    if (!attribute)
        return out;
    std::shared_ptr<ca::Animation> preview = attribute->animation();
    // The attribute may preview as a group, for example when a frame is split into several
    // properties. Only the bounds member carries the height, so its timing is the one to copy.
    if (auto group = std::dynamic_pointer_cast<ca::AnimationGroup>(preview))
        for (const auto& member : group->animations())
            if (auto p = std::dynamic_pointer_cast<ca::PropertyAnimation>(member); p && p->keyPath() == u"bounds") {
                preview = member;
                break;
            }
    if (!preview)
        return out;
    std::shared_ptr<ca::Layer> parentLive = parent->layer();
    // The parent's model height is the starting point that the height changes are measured from;
    // it is 0 when the parent has no live layer.
    const double h0 = parentLive ? parentLive->bounds().size.height : 0;

    if (attribute->animationType() == ZVKeyframeAnimationTypeBasic) {
        auto relative = ca::BasicAnimation::animationWithKeyPath(QStringLiteral("position"));
        relative->setBeginTime(preview->beginTime());
        relative->setDuration(preview->duration());
        relative->setRepeatCount(preview->repeatCount());
        relative->setAutoreverses(preview->autoreverses());
        relative->setFillMode(preview->fillMode());
        relative->setRemovedOnCompletion(preview->isRemovedOnCompletion());
        relative->setTimingFunction(preview->timingFunction());
        // The shift is the final height less the present one: a parent going from 200 to 300 moves
        // the layer by (0, 100). All timing is copied from the preview so both movements run in
        // step.
        const double h1 = attribute->toValue().toRect().size.height;
        relative->setByValue(ns::Value(cg::Point{0, h1 - h0}));
        out.push_back(relative);
        return out;
    }
    auto keyframes = std::dynamic_pointer_cast<ca::KeyframeAnimation>(preview);
    if (attribute->animationType() != ZVKeyframeAnimationTypeKeyframe || !keyframes)
        return out;
    const ns::Array& values = keyframes->values();
    const std::vector<double>& keyTimes = keyframes->keyTimes();
    const double b = keyframes->beginTime();
    const double d = keyframes->duration();
    // Each step covers the change since the previous value, so the steps add up to the last height
    // less h0. With h0 = 200, heights 200, 260, 230, keytimes 0, 0.5, 1 and a duration of 2 s, the
    // steps are 0 at the start, +60 during the first second and -30 during the second.
    double previous = h0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double h = values[i].toRect().size.height;
        auto step = ca::BasicAnimation::animationWithKeyPath(QStringLiteral("position"));
        step->setRemovedOnCompletion(keyframes->isRemovedOnCompletion());
        step->setFillMode(keyframes->fillMode());
        step->setRepeatCount(keyframes->repeatCount());
        step->setAutoreverses(keyframes->autoreverses());
        step->setTimingFunction(keyframes->timingFunction());
        step->setByValue(ns::Value(cg::Point{0, h - previous}));
        // The first value has no keytime before it to start from, so its step is a near-instant 1
        // ms jump at the beginning. A value without a keytime of its own is treated the same way,
        // which also keeps the index into keyTimes in range.
        if (i == 0 || i >= keyTimes.size()) {
            step->setBeginTime(b);
            step->setDuration(0.001);
        } else {
            // A step runs from the previous keytime to its own, with the 0 to 1 keytimes scaled by
            // the duration and moved by the begin time.
            const double start = b + d * keyTimes[i - 1];
            step->setBeginTime(start);
            step->setDuration(b + d * keyTimes[i] - start);
        }
        previous = h;
        out.push_back(step);
    }
    return out;
}

// Collects the animations meant for the effect layer itself, as opposed to those spread over its
// children. Only enabled timelines whose attribute is marked for the parent take part, and null
// means there are none.
std::shared_ptr<ca::Animation> ZVLayerPlayback::parentEffectLayerAnimation(ZVPathGroup& layer, const ZVAnimation* animation) {
    std::vector<std::shared_ptr<ca::Animation>> parts;
    for (const auto& t : timelinesFromZVAnimation(layer, animation)) {
        if (!t->enabled())
            continue;
        std::shared_ptr<ZVKeyFrameAttribute> a = t->firstKeyframeAttribute();
        if (a && a->isParentAnimForEffectLayer())
            if (std::shared_ptr<ca::Animation> p = a->parentEffectLayerAnimation())
                parts.push_back(p);
    }
    if (parts.empty())
        return nullptr;
    return zvHeldGroup(parts);
}

// The first timeline with the key path "gradient" supplies the animation, built by its
// gradient-specific method and not the general one. It is attached to the gradient sublayer, not
// to the layer.
std::shared_ptr<ca::Animation> ZVLayerPlayback::gradientAnimation(ZVPathGroup& layer, const ZVAnimation* animation) {
    std::shared_ptr<ZVKeyPathTimeline> t =
        timelineWhere(layer, animation, [](const ZVKeyPathTimeline& t) { return t.keypath() == u"gradient"; }, false);
    return t ? t->gradientAnimation() : nullptr;
}

// The path animation is built separately from the layer's group because the mask of the gradient
// sublayer must follow the same path as the layer.
std::shared_ptr<ca::Animation> ZVLayerPlayback::gradientPathAnimation(ZVPathGroup& layer, const ZVAnimation* animation) {
    std::shared_ptr<ZVKeyPathTimeline> t =
        timelineWhere(layer, animation, [](const ZVKeyPathTimeline& t) { return t.keypath() == u"path"; }, false);
    return t ? t->animation() : nullptr;
}

std::shared_ptr<ca::Animation> ZVLayerPlayback::filterAnimation(ZVPathGroup& layer, const ZVAnimation* animation) {
    // When several filter timelines exist the last one wins, unlike the gradient and path
    // searches, which take the first.
    std::shared_ptr<ZVKeyPathTimeline> t = timelineWhere(layer, animation, isFilterTimeline, true);
    if (!t)
        return nullptr;
    std::shared_ptr<ZVKeyFrameAttribute> a = t->firstKeyframeAttribute();
    return a ? a->filterAnimation() : nullptr;
}

// ---- Play ----

double ZVLayerPlayback::playAnimationUsingZVAnimation(ZVPathGroup& layer, const std::shared_ptr<ZVAnimation>& animation,
                                                      double beginTime) {
    // Attaches and starts the animations of this layer and its descendants, and returns the
    // seconds left until the longest of them ends. The transaction opens before any layer is
    // touched, so speed, offset and new animations take effect together.
    TransactionScope transaction;
    std::shared_ptr<ZVAnimationListController> controller = controllerOf(layer);
    const double secondPerPoint = controller ? controller->secondPerPoint() : 0.01;
    const double total = controller ? controller->totalAnimationDuration() : 0;
    // A start is fresh when it lies within the first point of the timeline or at or past the end.
    // With 0.01 s per point, 0.005 is fresh, while 0.5 is not unless the total is 0.5 or less. A
    // fresh start replaces the animations even on a frozen layer.
    const bool fresh = (secondPerPoint > 0 && beginTime / secondPerPoint < 1.0) || total <= beginTime;
    const bool effect = layer.layerType() == ZVLayerKindEffect;

    std::shared_ptr<ca::Animation> group = animationFromTimelines(layer, timelinesFromZVAnimation(layer, animation.get()));
    std::shared_ptr<ca::Animation> filter = filterAnimation(layer, animation.get());
    std::shared_ptr<ca::Animation> gradient = gradientAnimation(layer, animation.get());
    std::shared_ptr<ca::Animation> path = gradientPathAnimation(layer, animation.get());

    std::shared_ptr<ca::Layer> live = layer.layer();
    if (live) {
        if (group) {
            // This must be read before resumeLayer changes the speed. A frozen layer that is not
            // starting fresh keeps the animation scrubbing attached: its time offset already holds
            // the position, so restarting the clock carries on from there. A new group would begin
            // from its start.
            const bool wasFrozen = live->speed() == 0;
            resumeLayer(*live);
            if (!wasFrozen || fresh) {
                clearLiveAnimations(layer, *live);
                // An effect layer's group is handed to its sublayers, while any other layer
                // carries its group itself under the base key.
                if (effect)
                    ZVEffectLayer::addSublayersAnimation(group, kZVEffectAnimationKey, *live);
                else
                    live->addAnimation(group, kZVBaseAnimationKey);
            }
        } else if (live->speed() == 0) {
            resumeLayer(*live);
        }
        // The filter layer, gradient sublayer and mask each have their own clock, so the frozen
        // test and the resume are made per target. A missing target or animation is skipped. These
        // targets carry just one animation, so clearing everything on them loses nothing else.
        auto attachAuxiliary = [&](const std::shared_ptr<ca::Layer>& target, const std::shared_ptr<ca::Animation>& a,
                                   const QString& key) {
            if (!target || !a)
                return;
            const bool wasFrozen = target->speed() == 0;
            resumeLayer(*target);
            if (!wasFrozen || fresh) {
                target->removeAllAnimations();
                target->addAnimation(a, key);
            }
        };
        attachAuxiliary(filterLayerOf(*live), filter, kZVFilterAnimationKey);
        std::shared_ptr<ca::Layer> gradientSublayer = gradientLayer(*live);
        attachAuxiliary(gradientSublayer, gradient, kZVGradientAnimationKey);
        attachAuxiliary(gradientSublayer ? gradientSublayer->mask() : nullptr, path, kZVPathAnimationKey);
    }

    std::shared_ptr<ca::Animation> parentGroup = effect ? parentEffectLayerAnimation(layer, animation.get()) : nullptr;
    // This comes after the layer's animations were cleared above; added earlier, it would be
    // removed again.
    if (parentGroup && live)
        live->addAnimation(parentGroup, kZVParentAnimKey);

    double d = 0;
    if (group) {
        if (effect)
            d = group->duration() * passes(group->repeatCount());
        else
            d = zvMaxDurationFromAnimation(group);
    }
    d = std::max(d, 0.0);
    if (parentGroup)
        d = std::max(d, zvMaxDurationFromAnimation(parentGroup));
    if (gradient)
        d = std::max(d, gradient->duration());
    if (filter)
        d = std::max(d, filter->duration());
    // The time already played is taken off: a length of 3 s with the controller at 1.25 s leaves
    // 1.75 s. Without a controller beginTime stands in for the current time. The value can fall
    // below zero when playback is past the end.
    double result = d - (controller ? controller->currentTime() : beginTime);
    // Children run with the same animation and begin time, and the longest remaining time of the
    // whole subtree is returned.
    for (const auto& child : childLayers(layer))
        result = std::max(result, playAnimationUsingZVAnimation(*child, animation, beginTime));
    return result;
}

// ---- Freeze and resume ----

void ZVLayerPlayback::resumeLayer(ca::Layer& live, double speed) {
    // The paused time is saved before it is cleared, and the conversion comes last because it
    // depends on the layer's own speed, offset and begin time. If the layer was paused at 3 s and
    // the converted time is now 10, the begin time becomes 7 and, at speed 1, local time carries
    // on from 3.
    const double paused = live.timeOffset();
    live.setSpeed(speed);
    live.setTimeOffset(0);
    live.setBeginTime(0);
    live.setBeginTime(live.convertTime(ca::currentMediaTime(), nullptr) - paused);
}

void ZVLayerPlayback::pauseLayer(ca::Layer& live) {
    // The local time is read while the clock still runs. At speed 0 local time equals the time
    // offset, so storing the reading there holds the layer on the frame it was showing.
    const double s = live.convertTime(ca::currentMediaTime(), nullptr);
    live.setSpeed(0);
    live.setTimeOffset(s);
}

void ZVLayerPlayback::setLayerSpeedPaused(ZVPathGroup& layer) {
    if (std::shared_ptr<ca::Layer> live = layer.existingLayer())
        pauseLayer(*live);
}

// ---- Scrub ----

void ZVLayerPlayback::setLayerAnimationTimeOffset(ZVPathGroup& layer, double t, const std::shared_ptr<ZVAnimation>& animation) {
    // Shows this layer and its descendants as they look at time t, with their clocks stopped. The
    // group's copy carries the moment as its time offset, and the layer is held at local time 0 so
    // that nothing is added to it.
    TransactionScope transaction;
    const bool effect = layer.layerType() == ZVLayerKindEffect;
    const std::int32_t kind = layer.layerType();
    // During a mouse drag the group stored by saveTempAnimationFromAnimation is used, if there is
    // one; at other times the group is built from the timelines as they are now.
    std::shared_ptr<ca::Animation> group = PMGlobalHelper::sharedInstance().currentlyMouseDown() && layer.tempAnimation()
                                               ? layer.tempAnimation()
                                               : animationFromTimelines(layer, timelinesFromZVAnimation(layer, animation.get()));

    double length = 0;
    if (group) {
        if (effect)
            length = maxDurationOfEffectAnimation(group, layer.children().size()) * (group->autoreverses() ? 2.0 : 1.0) *
                     passes(group->repeatCount());
        else
            length = zvMaxDurationFromAnimation(group);
    }
    // The moment is kept strictly inside the group. With a length of 1.5, t = 2 gives 1.999 and
    // then 1.499. At t = 0 with a begin time of 0 the offset equals the start and is moved to
    // 0.001. Without a group the length is 0, the clamp gives -0.001, and the offset becomes 0.
    const double o1 = t > 0 ? t - 0.001 : 0;
    const double o2 = std::min(o1, length - 0.001);
    double o = o2;
    if (o2 < 0)
        o = 0;
    else if (group && o2 == group->beginTime())
        o = group->beginTime() + 0.001;
    // A replicator keeps a wider margin of 5 ms from the end: for a group of 2 s starting at 0, t
    // = 2 first gives 1.999, which is too close and becomes 1.995.
    if (group && kind == ZVLayerKindReplicator) {
        const double end = length + group->beginTime();
        if (end - o < 0.005)
            o = end - 0.005;
    }

    std::shared_ptr<ca::Layer> live = layer.layer();
    if (!live)
        return;
    if ((group || effect) && kind != ZVLayerKindReplicator && kind != ZVLayerKindEmitter) {
        // If the anchor point on screen differs from the model's, an attached animation is still
        // overriding it. Such animations are removed first so the new frame is placed around the
        // model's anchor point.
        std::shared_ptr<ca::Layer> presented = live->presentationLayer();
        if (presented && presented->anchorPoint() != live->anchorPoint())
            clearLiveAnimations(layer, *live);
    }

    if (group) {
        std::shared_ptr<ca::Animation> frame = group->copyAnimation();
        frame->setTimeOffset(o);
        if (effect) {
            ZVEffectLayer::addSublayersAnimation(frame, kZVEffectAnimationKey, *live);
        } else {
            // Adding under the base key replaces an earlier frame with the same key, so a full
            // clear is needed only when other animations are present. Replicators are cleared each
            // time.
            if (live->animations().size() > 1 || kind == ZVLayerKindReplicator)
                live->removeAllAnimations();
            live->addAnimation(frame, kZVBaseAnimationKey);
        }
        // The stand-in draws replicators, script-drawn layers and emitters without a render
        // pass of their own, so every kind freezes at once.
        live->setSpeed(0);
        // The position is already in the animation's offset. An offset or begin time left over
        // from an earlier pause or resume would shift the frame shown, so both are reset.
        live->setTimeOffset(0);
        live->setBeginTime(0);
    }

    std::shared_ptr<ca::Animation> parentGroup = effect ? parentEffectLayerAnimation(layer, animation.get()) : nullptr;
    if (parentGroup) {
        std::shared_ptr<ca::Animation> frame = parentGroup->copyAnimation();
        // The effect layer's own group is held at t, at most 1 ms before its end. The layer is
        // frozen here as well because the block above is skipped when there is no group for the
        // children.
        frame->setTimeOffset(std::min(parentGroup->duration() - 0.001, t));
        live->addAnimation(frame, kZVParentAnimKey);
        live->setSpeed(0);
        live->setTimeOffset(0);
        live->setBeginTime(0);
    }

    std::shared_ptr<ca::Animation> gradient = gradientAnimation(layer, animation.get());
    std::shared_ptr<ca::Animation> path = gradientPathAnimation(layer, animation.get());
    std::shared_ptr<ca::Animation> filter = filterAnimation(layer, animation.get());
    std::shared_ptr<ca::Layer> gradientSublayer = gradientLayer(*live);
    // Does for the gradient, mask and filter targets what was done for the layer: one animation,
    // held at t, on a stopped clock. An empty timelineKeypath selects the filter timeline.
    auto freezeAuxiliary = [&](const std::shared_ptr<ca::Layer>& target, const std::shared_ptr<ca::Animation>& a,
                               const QString& key, const QString& timelineKeypath) {
        if (!target || !a)
            return;
        // The searches match those that built the animations, first match for gradient and path
        // and last match for filter, so the start time that withTimeOffsetAt compares with belongs
        // to the same attribute.
        std::shared_ptr<ZVKeyPathTimeline> timeline =
            timelineKeypath.isEmpty()
                ? timelineWhere(layer, animation.get(), isFilterTimeline, true)
                : timelineWhere(layer, animation.get(),
                                [&](const ZVKeyPathTimeline& tl) { return tl.keypath() == timelineKeypath; }, false);
        target->removeAllAnimations();
        target->addAnimation(withTimeOffsetAt(a, t, timeline), key);
        target->setSpeed(0);
        target->setTimeOffset(0);
        target->setBeginTime(0);
    };
    freezeAuxiliary(gradientSublayer, gradient, kZVGradientAnimationKey, QStringLiteral("gradient"));
    freezeAuxiliary(gradientSublayer ? gradientSublayer->mask() : nullptr, path, kZVPathAnimationKey, QStringLiteral("path"));
    freezeAuxiliary(filterLayerOf(*live), filter, kZVFilterAnimationKey, QString());

    // A layer frozen by an earlier scrub may have lost its animations since. With nothing left to
    // hold at a moment, its clock is started again so that it does not stay stopped.
    if (!group && !gradient && live->speed() == 0 && !parentGroup)
        resumeLayer(*live);
    // An emitter produces particles only while its clock runs, so without a group to show it is
    // kept at normal speed.
    if (!group && kind == ZVLayerKindEmitter)
        live->setSpeed(1.0);

    for (const auto& child : childLayers(layer))
        setLayerAnimationTimeOffset(*child, t, animation);
}

void ZVLayerPlayback::setLayerAnimationTimeOffsetUsingCurrentTime(ZVPathGroup& layer) {
    // Without a controller there is no current time to show, and the layer is left as it is.
    std::shared_ptr<ZVAnimationListController> controller = controllerOf(layer);
    if (!controller)
        return;
    setLayerAnimationTimeOffset(layer, controller->currentTime(), controller->currentAnimation());
}

// Takes the time now visible on screen as the current time and shows the layer again from it. The
// order matters: the controller's time is updated first, the layer is then rebuilt and frozen at
// that time, and only then does playback go on from it.
void ZVLayerPlayback::updateLayerAndResumeTimeFromPresentationTime(ZVPathGroup& layer, bool showAndHideHandles) {
    std::shared_ptr<ZVAnimationListController> controller = controllerOf(layer);
    if (!controller)
        return;
    controller->updateTimeFromPresentationTime();
    setLayerAnimationTimeOffsetUsingCurrentTime(layer);
    if (!showAndHideHandles) {
        if (controller->playingAnimation())
            playAnimationUsingZVAnimation(layer, controller->currentAnimation(), controller->currentTime());
    } else if (!controller->playingAnimation()) {
        // The handles are hidden and shown again only when nothing is playing; with
        // showAndHideHandles set during playback, the layer stays at the frame set above until it
        // is played again.
        if (std::shared_ptr<ZVPathViewInterface> services = zvServices(layer.pathView()))
            services->hideThenShowPathHandleAfterDelay();
    }
}

// Clears the main live layers of the whole subtree. Animations on gradient sublayers, masks and
// filter layers are not touched here; playing fresh or scrubbing replaces those.
void ZVLayerPlayback::recursiveRemoveAnimation(ZVPathGroup& layer) {
    if (std::shared_ptr<ca::Layer> live = layer.existingLayer())
        live->removeAllAnimations();
    for (const auto& child : childLayers(layer))
        recursiveRemoveAnimation(*child);
}

// Removing comes first, so that animations of timelines that no longer exist cannot survive; the
// scrub then attaches only what the current animation still defines.
void ZVLayerPlayback::resetAnimationAndTimeOffset(ZVPathGroup& layer) {
    recursiveRemoveAnimation(layer);
    setLayerAnimationTimeOffsetUsingCurrentTime(layer);
}

void ZVLayerPlayback::saveTempAnimationFromAnimation(ZVPathGroup& layer, const std::shared_ptr<ZVAnimation>& animation) {
    // Builds the group once and stores it on the layer, where scrubbing picks it up while the
    // mouse is down. Timeline changes made after this call do not show in it, so it should be
    // removed with removeTempAnimation when the drag is over.
    layer.setTempAnimation(animationFromTimelines(layer, timelinesFromZVAnimation(layer, animation.get())));
}

void ZVLayerPlayback::removeTempAnimation(ZVPathGroup& layer) { layer.setTempAnimation(nullptr); }

// ---- Durations ----

double ZVLayerPlayback::maxDurationFromAnimation(const ZVPathGroup& layer, const std::shared_ptr<ca::Animation>& animation) {
    if (!animation)
        return 0;
    const double e = zvMaxDurationFromAnimation(animation);
    // On an effect layer the last child starts later than the first, which the plain duration does
    // not know about. With 4 children, a delay of 0.2, a duration of 1, 2 repeats and reversing,
    // the end is (0.6 + 1) * 2 * 2 = 6.4 s. The larger of the two results is returned.
    if (layer.layerType() == ZVLayerKindEffect) {
        const std::size_t n = layer.children().size();
        const double stagger = n > 1 ? double(n - 1) * instanceDelayOf(*animation) : 0.0;
        const double e2 = animation->beginTime() + (stagger + animation->duration()) * passes(animation->repeatCount()) *
                                                       (animation->autoreverses() ? 2.0 : 1.0);
        if (e2 > e)
            return capped(e2);
    }
    return e;
}

double ZVLayerPlayback::maxDurationOfEffectAnimation(const std::shared_ptr<ca::Animation>& animation,
                                                     std::size_t sublayersCount) {
    auto group = std::dynamic_pointer_cast<ca::AnimationGroup>(animation);
    if (!group)
        return 0;
    double longest = 0;
    for (const auto& a : group->animations()) {
        const double r = a->repeatCount();
        const double d = a->duration();
        const double stagger = sublayersCount > 1 ? double(sublayersCount - 1) * instanceDelayOf(*a) : 0.0;
        const double end = a->beginTime() + (a->autoreverses() ? d : 0.0) + (r > 1 ? d * (r - 1) : 0.0) + stagger + d;
        longest = std::max(longest, end);
    }
    return capped(longest);
}

// Null entries are skipped and an empty list gives 0. Starting from 0 also means that the result
// cannot be negative.
double ZVLayerPlayback::maxDurationFromAttributes(const std::vector<std::shared_ptr<ZVKeyFrameAttribute>>& attributes) {
    double longest = 0;
    for (const auto& a : attributes)
        if (a)
            longest = std::max(longest, zvMaxDurationFromAttribute(*a));
    return capped(longest);
}

// The longest attribute sets the length of one pass, and the group settings then stretch it: 1.5 s
// with reversing becomes 3 s, and with 3 repeats 9 s. A repeat count of 1 or less changes nothing.
double ZVLayerPlayback::groupAnimationDuration(ZVPathGroup& layer) {
    std::shared_ptr<ZVAnimationListController> controller = controllerOf(layer);
    if (!controller)
        return 0;
    double d = maxDurationFromAttributes(controller->keyframesForCurrentAnimationAndPathGroup(layer));
    if (std::shared_ptr<ZVKeyFrameAttribute> settings = ZVLayerTimelines::groupKeyframeAttributeIfMade(layer)) {
        if (settings->autoReverse())
            d *= 2;
        if (settings->repeatCount() > 1)
            d *= settings->repeatCount();
    }
    return d;
}

// Returns the latest end in this layer and all its descendants, looking only at the controller's
// current animation. Group repeat settings are not counted here, unlike in groupAnimationDuration.
// A subtree without keyframes gives 0.
double ZVLayerPlayback::maxAnimationDuration(ZVPathGroup& layer) {
    double longest = 0;
    if (std::shared_ptr<ZVAnimationListController> controller = controllerOf(layer)) {
        for (const auto& a : controller->keyframesForCurrentAnimationAndPathGroup(layer)) {
            const bool infinite = a->repeatCountIsInfinity();
            double end = layer.layerType() == ZVLayerKindEffect
                             ? zvMaxDurationOfEffectAttribute(*a, layer.children().size())
                             : zvMaxDurationFromAttribute(*a);
            // An endless attribute replaces its computed end with the fixed large value, which
            // then normally decides the maximum for the whole subtree.
            if (infinite)
                end = kMaxAnimationDurationInfinity;
            longest = std::max(longest, end);
        }
    }
    for (const auto& child : childLayers(layer))
        longest = std::max(longest, maxAnimationDuration(*child));
    return longest;
}

// ---- Utilities ----

void ZVLayerPlayback::setFillModeForAnim(const std::shared_ptr<ca::Animation>& animation, const QString& fillMode) {
    // Members of a group have fill modes of their own, so the mode is set on the group and then on
    // each member at every depth.
    if (!animation)
        return;
    animation->setFillMode(fillMode);
    if (auto group = std::dynamic_pointer_cast<ca::AnimationGroup>(animation))
        for (const auto& a : group->animations())
            setFillModeForAnim(a, fillMode);
}

void ZVLayerPlayback::fixBeginTimeAnimation(const std::shared_ptr<ca::Animation>& animation, double beginTime,
                                            double endTime) {
    // beginTime only decides whether anything is done: at 0 the animation is left alone. For a
    // group just the members are changed, down through nested groups, and the group's own timing
    // stays as it was.
    if (!animation || beginTime == 0)
        return;
    if (auto group = std::dynamic_pointer_cast<ca::AnimationGroup>(animation)) {
        for (const auto& a : group->animations())
            fixBeginTimeAnimation(a, beginTime, endTime);
        return;
    }
    const double d = animation->duration();
    animation->setDuration(endTime + 0.01);
    if (d > 0)
        animation->setSpeed(float(endTime / d));
}

// A layer in a view uses that view's controller, and the shared one serves only layers without a
// view. If the view's controller is of another type or missing the result is null, with no fall
// back to the shared one, so callers have to check.
std::shared_ptr<ZVAnimationListController> ZVLayerPlayback::controllerOf(const ZVPathGroup& layer) {
    if (std::shared_ptr<PMPathViewInterface> view = layer.pathView())
        return std::dynamic_pointer_cast<ZVAnimationListController>(view->animationListController());
    return std::dynamic_pointer_cast<ZVAnimationListController>(PMGlobalHelper::sharedInstance().animationController());
}

namespace {

// Where one attribute of an enabled timeline ends (an effect layer's with its stagger); 0 for
// a disabled timeline's. `timeline` is the attribute's own.
double endOfEnabledAttribute(const ZVKeyFrameAttribute& a, const ZVKeyPathTimeline* timeline) {
    // An attribute without a timeline counts as enabled and, having no owner, is measured like one
    // on an ordinary layer.
    if (timeline && !timeline->enabled())
        return 0;
    const std::shared_ptr<ZVPathGroup> owner = timeline ? timeline->ownerPathGroup() : nullptr;
    if (owner && owner->layerType() == ZVLayerKindEffect)
        return a.fromTime() + zvMaxDurationOfEffectAttribute(a, owner->children().size());
    return capped(std::max(0.0, zvMaxDurationFromAttribute(a)));
}

} // namespace

// Entries must not be null here, unlike in maxDurationFromAttributes. Each attribute is judged by
// its own timeline, so one list may mix attributes of different layers.
double ZVLayerPlayback::latestEndOfEnabledAttributes(const std::vector<std::shared_ptr<ZVKeyFrameAttribute>>& attributes) {
    double longest = 0;
    for (const auto& a : attributes)
        longest = std::max(longest, endOfEnabledAttribute(*a, a->ownerTimeline().get()));
    return longest;
}

double ZVLayerPlayback::latestEndOfEnabledTimelines(const TimelineList& timelines) {
    double longest = 0;
    // The first keyframe attribute stands for its whole timeline, and a timeline without
    // attributes is passed over. The timeline is handed on directly, so its enabled state and
    // owner are the ones used.
    for (const auto& t : timelines)
        if (const ZVKeyFrameAttribute* a = t->keyframes().empty() ? nullptr : t->keyframes().front().get())
            longest = std::max(longest, endOfEnabledAttribute(*a, t.get()));
    return longest;
}
