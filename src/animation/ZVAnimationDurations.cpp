/*
 * Works out when animations and attributes end, and builds groups that last as long as their
 * members. A group is measured through the list form, which measures each member with the single
 * form again, so nested groups are followed down to their leaves. The result is bounded at each
 * level, so an endless member adds at most the cap to its group.
 */
#include "animation/ZVAnimationDurations.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "platform/ca/AnimationGroup.h"

#include <algorithm>
#include <cmath>

namespace {

double capped(double seconds) {
    // NaN needs its own test: std::min(NaN, cap) returns its first argument, because the
    // comparison is false.
    if (std::isnan(seconds))
        return 0;
    return std::min(seconds, kZVDurationCap);
}

// The whole run of `duration` with its repeats and reversal. The repeat count is the number of
// passes (fractions allowed), as the live layers play it.
double runLength(double duration, double repeatCount, bool autoreverses) {
    // A 2 s duration with 1.5 repeats and reversal gives 2 × 1.5 × 2 = 6 s.
    const double passes = repeatCount > 0 ? repeatCount : 1.0;
    return duration * passes * (autoreverses ? 2.0 : 1.0);
}

} // namespace

double zvMaxDurationFromAnimation(const std::shared_ptr<ca::Animation>& animation) {
    if (!animation)
        return 0;
    double end = animation->beginTime() +
                 runLength(animation->duration(), float(animation->repeatCount()), animation->autoreverses());
    if (auto group = std::dynamic_pointer_cast<ca::AnimationGroup>(animation))
        end = std::max(end, animation->beginTime() + zvMaxDurationFromAnimations(group->animations()));
    return capped(end);
}

double zvMaxDurationFromAnimations(const std::vector<std::shared_ptr<ca::Animation>>& animations) {
    double m = 0;
    for (const auto& a : animations)
        m = std::max(m, zvMaxDurationFromAnimation(a));
    return m;
}

double zvMaxDurationFromAttribute(const ZVKeyFrameAttribute& attribute) {
    const double end = attribute.fromTime() + runLength(attribute.duration(), attribute.repeatCount(), attribute.autoReverse());
    return capped(std::max(end, 0.0));
}

double zvMaxDurationOfEffectAttribute(const ZVKeyFrameAttribute& attribute, std::size_t sublayersCount) {
    // The test also keeps the unsigned subtraction from wrapping when there are no sublayers.
    const double stagger = sublayersCount > 1 ? double(sublayersCount - 1) * attribute.instanceDelay() : 0.0;
    const double span = stagger + runLength(attribute.duration(), attribute.repeatCount(), attribute.autoReverse());
    return capped(std::max(span, 0.0));
}

std::shared_ptr<ca::Animation> zvHeldGroup(std::vector<std::shared_ptr<ca::Animation>> members, double duration) {
    auto group = ca::AnimationGroup::animation();
    group->setAnimations(std::move(members));
    group->setRemovedOnCompletion(false);
    group->setFillMode(ca::kFillModeForwards);
    group->setDuration(duration);
    return group;
}

std::shared_ptr<ca::Animation> zvHeldGroup(std::vector<std::shared_ptr<ca::Animation>> members) {
    // Measured before the move below, which may leave the vector empty.
    const double duration = zvMaxDurationFromAnimations(members);
    return zvHeldGroup(std::move(members), duration);
}
