#pragma once
// ZVMainTimeline: the timeline behind the "All" row above the layers' rows, standing for the
// whole current animation. It belongs to no layer and is never archived; its one attribute
// (ZVMainKeyframeAttribute) reads its times from the animation and forwards moves and
// stretches to it, which rescales every timeline.
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"

#include <memory>
#include <vector>

class ZVAnimation;

class ZVMainTimeline : public ZVKeyPathTimeline {
    NS_DECLARE_CLASS(ZVMainTimeline)
public:
    ZVMainTimeline();
    ~ZVMainTimeline() override;
    // A main timeline with its one main attribute.
    static std::shared_ptr<ZVMainTimeline> make();

    std::shared_ptr<ZVAnimation> zvAnimation() const { return zvAnimation_.lock(); }
    void setZvAnimation(const std::shared_ptr<ZVAnimation>& animation) { zvAnimation_ = animation; }
    const std::vector<std::weak_ptr<ZVPathGroup>>& pathGroupPtrs() const { return pathGroupPtrs_; }
    void setPathGroupPtrs(std::vector<std::weak_ptr<ZVPathGroup>> v) { pathGroupPtrs_ = std::move(v); }

private:
    std::weak_ptr<ZVAnimation> zvAnimation_;
    std::vector<std::weak_ptr<ZVPathGroup>> pathGroupPtrs_;
};

class ZVMainKeyframeAttribute : public ZVKeyFrameAttribute {
    NS_DECLARE_CLASS(ZVMainKeyframeAttribute)
public:
    ZVMainKeyframeAttribute();
    ~ZVMainKeyframeAttribute() override;

    std::shared_ptr<ZVAnimation> animation() const;
    QString displayKeypath() const override { return QStringLiteral("All"); }
    // The first attribute of every timeline of the animation.
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> keyframeAttributes() const;

    double fromTime() const override;
    double toTime() const override;
    double duration() const override { return toTime() - fromTime(); }
    // The latest end with repeats of the enabled members (frozen while useTempTime holds).
    double toTimeMax() const override;
    double timeAtKeyframeIndex(std::int64_t index) const override;
    void setFromTime(double t) override;
    void setToTime(double t) override;
    bool offsetTime(double d) override;

    void useTempTime();
    void endUseTempTime() { timesFrozen_ = false; }
    void updateLeftMostKeyframeAttribute();
    std::shared_ptr<ZVKeyFrameAttribute> leftMostKeyframeAttribute() const { return leftMost_.lock(); }

private:
    double frozenFromTime_ = 0;
    double frozenToTime_ = 0;
    bool timesFrozen_ = false;
    double frozenToTimeMax_ = 0;
    std::weak_ptr<ZVKeyFrameAttribute> leftMost_;
};
