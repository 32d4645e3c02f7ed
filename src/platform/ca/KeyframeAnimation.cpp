/*
 * Plays a list of values, or the points of a path, over an animation's duration. prepare()
 * resolves the key path on the target layer and turns the boxed values into typed ones with key
 * times; valueAtFraction() finds the segment for a fraction and blends within it;
 * applyAtSimpleTime() adds earlier iterations, writes the result and turns the layer if a rotation
 * mode is set. typed_, times_ and sampler_ are derived data, so setters whose input feeds them
 * call invalidatePrepared(). A path that is not empty takes precedence over the values.
 */
#include "platform/ca/KeyframeAnimation.h"

#include "platform/ca/Layer.h"
#include "platform/ca/PathInterpolation.h"
#include "platform/ca/TransformMath.h"

#include <algorithm>
#include <cmath>

namespace ca {

NS_DEFINE_CLASS_NAMED(KeyframeAnimation, PropertyAnimation, "CAKeyframeAnimation") {
    using C = ns::Coder;
    using A = KeyframeAnimation;
    cls.boxed("values", ns::ValueKind::Array, [](const A& a) { return a.values_.isNil() ? ns::Value(ns::Array{}) : a.values_; },
              [](A& a, const ns::Value& v) { a.setSharedValues(v); })
        .archive("values", C::Object);
    cls.property("keyTimes", &A::keyTimes, &A::setKeyTimes).archive("keyTimes", C::Object);
    cls.property("timingFunctions", &A::timingFunctions, &A::setTimingFunctions).archive("timingFunctions", C::Object);
    cls.property("path", &A::path, &A::setPath).archive("path", C::Object);
    cls.property("calculationMode", &A::calculationMode, &A::setCalculationMode).archive("calculationMode", C::Object);
    cls.property("rotationMode", &A::rotationMode, &A::setRotationMode).archive("rotationMode", C::Object);
}

void KeyframeAnimation::setSharedValues(const ns::Value& v) {
    // Other collections become arrays; anything else leaves no values.
    const ns::Value values = v.kind() == ns::ValueKind::Array ? v : v.isCollection() ? ns::Value(v.toArray()) : ns::Value();
    setProperty(values_, values, QStringLiteral("values"));
    invalidatePrepared();
}

void KeyframeAnimation::setKeyTimes(const std::vector<double>& v) {
    setProperty(keyTimes_, v, QStringLiteral("keyTimes"));
    invalidatePrepared();
}

void KeyframeAnimation::setTimingFunctions(const std::vector<TimingFunctionRef>& v) {
    // Needs no invalidatePrepared(): valueAtFraction() reads the functions directly and nothing
    // prepared depends on them.
    setProperty(timingFunctions_, v, QStringLiteral("timingFunctions"));
}

void KeyframeAnimation::setPath(const PathRef& v) {
    setProperty(path_, v, QStringLiteral("path"));
    invalidatePrepared();
}

void KeyframeAnimation::setCalculationMode(const QString& v) {
    // The mode decides how times_ is computed, so prepared times are stale after a change.
    setProperty(calculationMode_, v, QStringLiteral("calculationMode"));
    invalidatePrepared();
}

void KeyframeAnimation::copyStateFrom(const Animation& other) {
    PropertyAnimation::copyStateFrom(other);
    if (auto* o = dynamic_cast<const KeyframeAnimation*>(&other)) {
        values_ = o->values_;
        keyTimes_ = o->keyTimes_;
        timingFunctions_ = o->timingFunctions_;
        path_ = o->path_;
        calculationMode_ = o->calculationMode_;
        rotationMode_ = o->rotationMode_;
    }
}

void KeyframeAnimation::prepare(const Layer& target) const {
    prepareKeyPath(target, [this, &target] { prepareKeyframes(target); });
}

void KeyframeAnimation::prepareKeyframes(const Layer& target) const {
    // resolved_ must be set by now. The layer's present value is the pattern by which each boxed
    // value is converted.
    const AnimValue like = resolved_.read(target);
    typed_.clear();
    typed_.reserve(values().size());
    for (const ns::Value& v : values())
        typed_.push_back(animValueFromBoxed(v, like));
    // Set before the return for n == 0, because an animation with only a path has no values and
    // still needs its sampler.
    sampler_ = path_ ? std::make_shared<PathSampler>(path_) : nullptr;
    const std::size_t n = typed_.size();
    times_.clear();
    const bool discrete = calculationMode_ == kCalculationDiscrete;
    const bool paced = calculationMode_ == kCalculationPaced || calculationMode_ == kCalculationCubicPaced;
    if (n == 0)
        return;
    if (paced && n > 1) {
        // Equal distance per unit of time: key times from the cumulative distances.
        std::vector<double> cumulative(n, 0);
        // Distances of 10 and 30 add up to 0, 10 and 40, giving the times 0, 0.25 and 1. If all
        // values coincide, the total is 0 and even spacing avoids dividing by it.
        for (std::size_t i = 1; i < n; ++i)
            cumulative[i] = cumulative[i - 1] + distanceBetween(typed_[i - 1], typed_[i]);
        const double total = cumulative.back();
        for (std::size_t i = 0; i < n; ++i)
            times_.push_back(total > 0 ? cumulative[i] / total : double(i) / double(n - 1));
        return;
    }
    // Key times are used only when they are usable: finite, within 0…1 and in order.
    const bool usable = std::is_sorted(keyTimes_.begin(), keyTimes_.end()) &&
                        std::all_of(keyTimes_.begin(), keyTimes_.end(),
                                    [](double t) { return std::isfinite(t) && t >= 0 && t <= 1; });
    // Discrete mode also accepts one time more than there are values; it ends the last interval
    // and the lookup does not read it.
    if (usable && (keyTimes_.size() == n || (discrete && keyTimes_.size() == n + 1))) {
        times_ = keyTimes_;
        return;
    }
    // Evenly spaced: n − 1 segments, or n intervals when values are held (discrete).
    const std::size_t steps = discrete ? n : std::max<std::size_t>(1, n - 1);
    // Five interpolated values get 0, 0.25, 0.5, 0.75 and 1. Four discrete ones get 0, 0.25, 0.5
    // and 0.75, so the last is held for a quarter as well.
    for (std::size_t i = 0; i < n; ++i)
        times_.push_back(double(i) / double(steps));
}

AnimValue KeyframeAnimation::valueAtFraction(const Layer& target, double f, double* tangentAngle) const {
    prepare(target);
    if (sampler_ && !sampler_->isEmpty()) {
        const bool paced = calculationMode_ == kCalculationPaced || calculationMode_ == kCalculationCubicPaced;
        return paced ? sampler_->pointAtFraction(f, tangentAngle) : sampler_->pointAtElementFraction(f, tangentAngle);
    }
    const std::size_t n = typed_.size();
    // An empty result means there is nothing to apply; tangentAngle is left untouched.
    if (n == 0)
        return {};
    if (tangentAngle)
        *tangentAngle = 0;
    if (n == 1)
        return typed_[0];
    if (calculationMode_ == kCalculationDiscrete) {
        // Picks the last value whose time has come, or the first value before any has. With times
        // 0, 0.25, 0.5 and 0.75, f = 0.6 gives index 2.
        std::size_t index = 0;
        for (std::size_t i = 0; i < n && i < times_.size(); ++i)
            if (times_[i] <= f)
                index = i;
        return typed_[index];
    }
    // The segment holding f.
    std::size_t i = 0;
    // Stops at the last segment so that i + 1 stays a valid index. With times 0, 0.5 and 1, f =
    // 0.5 starts segment 1, and f = 1 is the end of that segment.
    while (i + 2 < n && f >= times_[i + 1])
        ++i;
    const double t0 = times_[i], t1 = times_[i + 1];
    // Two equal times make a jump: the segment has no length, so local is 1 from t1 on and 0
    // before it.
    double local = t1 > t0 ? std::clamp((f - t0) / (t1 - t0), 0.0, 1.0) : (f >= t1 ? 1.0 : 0.0);
    // Paced modes move at one speed over the whole animation: like key times, per-segment
    // timing functions take no part (the animation's own timing function already mapped f).
    const bool paced = calculationMode_ == kCalculationPaced || calculationMode_ == kCalculationCubicPaced;
    // A missing or null function leaves its segment linear.
    if (!paced && i < timingFunctions_.size() && timingFunctions_[i])
        local = timingFunctions_[i]->evaluate(local);
    const bool cubic = calculationMode_ == kCalculationCubic || calculationMode_ == kCalculationCubicPaced;
    auto at = [&](double u) {
        if (!cubic)
            return interpolate(typed_[i], typed_[i + 1], u);
        // The first and last segments lack an outer neighbour, so their own end value is repeated
        // in its place.
        const AnimValue& p0 = i > 0 ? typed_[i - 1] : typed_[i];
        const AnimValue& p3 = i + 2 < n ? typed_[i + 2] : typed_[i + 1];
        return cubicInterpolate(p0, typed_[i], typed_[i + 1], p3, u);
    };
    AnimValue v = at(local);
    if (tangentAngle) {
        // Direction of motion from a small step along the segment.
        const double e = 1e-4;
        // At local = 0 the samples are u = 0 and u = 0.0001. Values other than points have no
        // direction and keep the angle 0.
        const AnimValue a = at(std::max(0.0, local - e)), b = at(std::min(1.0, local + e));
        if (auto* pa = std::get_if<cg::Point>(&a))
            if (auto* pb = std::get_if<cg::Point>(&b))
                *tangentAngle = std::atan2(pb->y - pa->y, pb->x - pa->x);
    }
    return v;
}

void KeyframeAnimation::applyAtSimpleTime(Layer& target, double time, double iteration) const {
    // Has to come first, since the next line reads through resolved_.
    prepare(target);
    const AnimValue current = resolved_.read(target);
    const double f = time / effectiveDuration();
    const bool rotates = !rotationMode_.isEmpty();
    double angle = 0;
    AnimValue v = valueAtFraction(target, f, rotates ? &angle : nullptr);
    // Index 0 is the variant's first alternative, which an empty result holds; the layer is then
    // left as it is.
    if (v.index() == 0)
        return;
    if (isCumulative() && iteration > 0) {
        // Each earlier iteration adds the full change from first to last. For values from 10 to
        // 30, a value of 15 in iteration 2 becomes 15 + 2 × 20 = 55.
        AnimValue first, last;
        if (sampler_ && !sampler_->isEmpty()) {
            first = sampler_->pointAtFraction(0);
            last = sampler_->pointAtFraction(1);
        } else if (!typed_.empty()) {
            first = typed_.front();
            last = typed_.back();
        }
        v = addValues(v, scaleValue(subtractValues(last, first), iteration));
    }
    writeValue(target, v, current);
    if (rotates) {
        // Half a turn more, so the layer points against its direction of motion.
        if (rotationMode_ == kRotateAutoReverse)
            angle += M_PI;
        // The turn applies before the layer's own (presentation) transform.
        target.setTransform(tm::multiply(tm::rotation(angle, 0, 0, 1), target.transform()));
    }
}

} // namespace ca
