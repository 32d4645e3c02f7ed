/*
 * Runs member animations on the group's own time and copies them along with the group.
 */
#include "platform/ca/AnimationGroup.h"

namespace ca {

NS_DEFINE_CLASS_NAMED(AnimationGroup, Animation, "CAAnimationGroup") {
    cls.property("animations", &AnimationGroup::animations, &AnimationGroup::setAnimations)
        .archive("animations", ns::Coder::Object);
}

void AnimationGroup::copyStateFrom(const Animation& other) {
    Animation::copyStateFrom(other);
    if (auto* o = dynamic_cast<const AnimationGroup*>(&other)) {
        animations_.clear();
        animations_.reserve(o->animations_.size());
        // Members are copied too, so changing one in the copy leaves the source group's member
        // untouched.
        for (const auto& a : o->animations_)
            if (a)
                animations_.push_back(a->copyAnimation());
    }
}

void AnimationGroup::applyAtSimpleTime(Layer& target, double time, double) const {
    // Vector order matters: a later member reads what earlier ones wrote to the target.
    for (const auto& a : animations_)
        a->applyAt(target, time, true);
}

} // namespace ca
