#pragma once
// How long preview animations and keyframe attributes run, in seconds on the animation's time
// line. One rule serves every caller (the attribute's groups, the timeline's gradient group, a
// layer's playback): an animation ends at beginTime + duration × passes × (2 when it
// autoreverses), where passes is the repeat count, or 1 when that is 0; a group ends at the
// later of its own end and its begin time plus the end of its members. An infinite result is
// capped at kZVDurationCap so that a schedule built on it stays finite.
#include "platform/ca/Animation.h"

#include <cstddef>
#include <memory>
#include <vector>

class ZVKeyFrameAttribute;

inline constexpr double kZVDurationCap = 10000.0;

// The end of one animation (0 for none).
double zvMaxDurationFromAnimation(const std::shared_ptr<ca::Animation>& animation);
// The latest end among the animations; 0 for none.
double zvMaxDurationFromAnimations(const std::vector<std::shared_ptr<ca::Animation>>& animations);
// A group of the members that runs `duration` and keeps showing its last frame after it ends
// (not removed on completion, filled forwards), as every preview group does.
std::shared_ptr<ca::Animation> zvHeldGroup(std::vector<std::shared_ptr<ca::Animation>> members, double duration);
// The same, running until its last member ends.
std::shared_ptr<ca::Animation> zvHeldGroup(std::vector<std::shared_ptr<ca::Animation>> members);
// The end of an attribute with its repeats: fromTime + duration × passes × (2 when reversed).
double zvMaxDurationFromAttribute(const ZVKeyFrameAttribute& attribute);
// The span of an attribute staggered over `sublayersCount` sublayers of an effect layer,
// measured from its start: the last sublayer starts (n − 1) × instanceDelay later and runs the
// attribute's duration with its repeats and reversal.
double zvMaxDurationOfEffectAttribute(const ZVKeyFrameAttribute& attribute, std::size_t sublayersCount);
