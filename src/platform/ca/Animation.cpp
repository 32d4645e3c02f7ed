/*
 * Evaluates an animation at a given time, copies it and reports its start and stop. applyAt turns
 * the parent's time into a time within one iteration, bends it through the timing function and
 * passes it to applyAtSimpleTime, which subclasses override to write to the layer. copy builds an
 * instance through the class info and lets the virtual copyStateFrom fill it in. The start and
 * stop notifications each fire once per object, guarded by their own flags.
 */
#include "platform/ca/Animation.h"

#include "platform/ca/ExtraValues.h"
#include "platform/ca/Layer.h"

namespace ca {

NS_DEFINE_CLASS_NAMED(Animation, ns::Object, "CAAnimation") {
    using C = ns::Coder;
    using A = Animation;
    cls.property("beginTime", &A::beginTime, &A::setBeginTime).archive("beginTime", C::Double);
    cls.property("duration", &A::duration, &A::setDuration).archive("duration", C::Double);
    cls.property("speed", &A::speed, &A::setSpeed).archive("speed", C::Float);
    cls.property("timeOffset", &A::timeOffset, &A::setTimeOffset).archive("timeOffset", C::Double);
    cls.property("repeatCount", &A::repeatCount, &A::setRepeatCount).archive("repeatCount", C::Float);
    cls.property("repeatDuration", &A::repeatDuration, &A::setRepeatDuration).archive("repeatDuration", C::Double);
    cls.property("autoreverses", &A::autoreverses, &A::setAutoreverses).archive("autoreverses", C::Bool);
    cls.property("fillMode", &A::fillMode, &A::setFillMode).archive("fillMode", C::Object);
    cls.property("removedOnCompletion", &A::isRemovedOnCompletion, &A::setRemovedOnCompletion)
        .archive("removedOnCompletion", C::Bool);
    cls.property("timingFunction", &A::timingFunction, &A::setTimingFunction).archive("timingFunction", C::Object);
}

Animation::~Animation() = default;

ns::Value Animation::valueForUndefinedKey(const QString& key) const { return extraValue(extras_, key); }

void Animation::setValueForUndefinedKey(const ns::Value& value, const QString& key) {
    setExtraValue(*this, extras_, value, key);
}

std::shared_ptr<ns::Object> Animation::copy() const {
    std::shared_ptr<ns::Object> object = classInfo().makeInstance();
    auto animation = std::dynamic_pointer_cast<Animation>(object);
    if (!animation)
        return nullptr;
    animation->copyStateFrom(*this);
    return animation;
}

// The start and stop flags are not copied either, so a copy of a finished animation can notify
// again. The delegate is shared with the source, not duplicated.
void Animation::copyStateFrom(const Animation& other) {
    timing_ = other.timing_;
    removedOnCompletion_ = other.removedOnCompletion_;
    timingFunction_ = other.timingFunction_;
    delegate_ = other.delegate_;
    didStop_ = other.didStop_;
    // Stop hooks belong to the added copy, not to copies made from it.
    extras_ = other.extras_;
}

TimingState Animation::timingAt(double parentTime) const {
    return evaluateTiming(timing_, effectiveDuration(), parentTime);
}

bool Animation::hasEndedAt(double parentTime) const {
    const double active = timing_.activeDuration(effectiveDuration());
    // Inclusive: an active time equal to the active duration already counts as ended.
    return timing_.activeTime(parentTime) >= active;
}

void Animation::applyAt(Layer& target, double parentTime, bool asGroupMember) const {
    const double d = effectiveDuration();
    const TimingState st = evaluateTiming(timing_, d, parentTime);
    // An ended animation that still applies, through its fill, is dropped here if it is removed on
    // completion, unless it runs inside a group.
    if (!st.applies || (st.ended && removedOnCompletion_ && !asGroupMember))
        return;
    double t = st.iterationTime;
    // The curve works on a 0 to 1 fraction, so time is normalised and scaled back: with duration
    // 0, d is 0.25 and t = 0.125 enters the curve as 0.5. d is never zero, because
    // effectiveDuration replaces non-positive durations.
    if (timingFunction_)
        t = timingFunction_->evaluate(t / d) * d;
    applyAtSimpleTime(target, t, st.iteration);
}

void Animation::applyAtSimpleTime(Layer&, double, double) const {}

void Animation::notifyDidStart() {
    if (startNotified_)
        return;
    startNotified_ = true;
    if (delegate_)
        delegate_->animationDidStart(*this);
}

void Animation::notifyDidStop(bool finished) {
    if (stopNotified_)
        return;
    // Set before any callback runs, so a callback that calls back into this method returns at
    // once.
    stopNotified_ = true;
    // Keep ourselves alive through callbacks that drop the last reference.
    auto keep = weak_from_this().lock();
    if (delegate_)
        delegate_->animationDidStop(*this, finished);
    if (didStop_)
        didStop_(*this, finished);
    // Moved out first, so a hook that adds another hook does not change the vector being looped
    // over.
    auto hooks = std::move(stopHooks_);
    stopHooks_.clear();
    for (auto& h : hooks)
        h();
}

} // namespace ca
