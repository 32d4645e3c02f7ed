/*
 * Presents a whole animation as if it were one keyframe attribute. The attribute reaches the
 * animation through its owner timeline, which holds it weakly, so times are looked up on each call
 * and read 0 when either link is gone; sets and moves then do nothing. Only the end that includes
 * repeats can be frozen, from useTempTime until endUseTempTime.
 */
#include "animation/ZVMainTimeline.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationDurations.h"
#include "animation/ZVLayerPlayback.h"
#include "layers/ZVPathGroup.h"

#include <algorithm>

NS_DEFINE_CLASS(ZVMainTimeline, ZVKeyPathTimeline) {}
NS_DEFINE_CLASS(ZVMainKeyframeAttribute, ZVKeyFrameAttribute) {
    using T = ZVMainKeyframeAttribute;
    // Read from the members (or the animation): a set is announced by what it changes there.
    cls.property("fromTime", &T::fromTime, &T::setFromTime).manual();
    cls.property("toTime", &T::toTime, &T::setToTime).manual();
}

ZVMainTimeline::ZVMainTimeline() = default;

ZVMainTimeline::~ZVMainTimeline() {
    // An attribute still held elsewhere can outlive the timeline. Once detached, its animation()
    // is null and its times fall back to 0.
    for (const auto& a : keyframes())
        a->setOwnerTimeline(nullptr);
}

std::shared_ptr<ZVMainTimeline> ZVMainTimeline::make() {
    auto timeline = std::make_shared<ZVMainTimeline>();
    auto attribute = std::make_shared<ZVMainKeyframeAttribute>();
    // The owner link needs a shared_ptr to the timeline, which does not exist yet inside a
    // constructor, so the pair is wired here. Without it animation() would find nothing.
    attribute->setOwnerTimeline(timeline);
    timeline->setKeyframes({attribute});
    return timeline;
}

ZVMainKeyframeAttribute::ZVMainKeyframeAttribute() = default;
ZVMainKeyframeAttribute::~ZVMainKeyframeAttribute() = default;

std::shared_ptr<ZVAnimation> ZVMainKeyframeAttribute::animation() const {
    auto timeline = std::dynamic_pointer_cast<ZVMainTimeline>(ownerTimeline());
    return timeline ? timeline->zvAnimation() : nullptr;
}

std::vector<std::shared_ptr<ZVKeyFrameAttribute>> ZVMainKeyframeAttribute::keyframeAttributes() const {
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> out;
    if (std::shared_ptr<ZVAnimation> a = animation())
        for (const auto& t : a->timelines())
            if (std::shared_ptr<ZVKeyFrameAttribute> first = t->firstKeyframeAttribute())
                out.push_back(first);
    return out;
}

double ZVMainKeyframeAttribute::fromTime() const {
    std::shared_ptr<ZVAnimation> a = animation();
    return a ? a->fromTime() : 0;
}

double ZVMainKeyframeAttribute::toTime() const {
    std::shared_ptr<ZVAnimation> a = animation();
    return a ? a->toTime() : 0;
}

double ZVMainKeyframeAttribute::toTimeMax() const {
    // Checked before the animation is looked up, so the frozen end holds even while members move
    // or the animation goes away.
    if (timesFrozen_)
        return frozenToTimeMax_;
    std::shared_ptr<ZVAnimation> a = animation();
    return a ? ZVLayerPlayback::latestEndOfEnabledTimelines(a->timelines()) : 0;
}

double ZVMainKeyframeAttribute::timeAtKeyframeIndex(std::int64_t index) const {
    // Index 1 is the end with repeats, not toTime(): if the animation ends at 2 but an enabled
    // member repeats until 6, this gives 6.
    if (index == 1)
        return toTimeMax();
    if (index == 0)
        return fromTime();
    return ZVKeyFrameAttribute::timeAtKeyframeIndex(index);
}

void ZVMainKeyframeAttribute::setFromTime(double t) {
    if (std::shared_ptr<ZVAnimation> a = animation())
        a->setFromTime(t);
}

void ZVMainKeyframeAttribute::setToTime(double t) {
    if (std::shared_ptr<ZVAnimation> a = animation())
        a->setToTime(t);
}

bool ZVMainKeyframeAttribute::offsetTime(double d) {
    std::shared_ptr<ZVAnimation> a = animation();
    return a && a->offsetAnimation(d);
}

void ZVMainKeyframeAttribute::useTempTime() {
    frozenFromTime_ = fromTime();
    frozenToTime_ = toTime();
    // Must be read before the flag is set, since toTimeMax() returns the stored value from then
    // on.
    frozenToTimeMax_ = toTimeMax();
    timesFrozen_ = true;
}

void ZVMainKeyframeAttribute::updateLeftMostKeyframeAttribute() {
    std::shared_ptr<ZVKeyFrameAttribute> leftMost;
    for (const auto& a : keyframeAttributes())
        if (!leftMost || a->fromTime() < leftMost->fromTime())
            leftMost = a;
    // Stored weakly, so it does not keep the attribute alive. Equal starts keep the earlier
    // timeline's attribute, and an animation without attributes resets it to null.
    leftMost_ = leftMost;
}
