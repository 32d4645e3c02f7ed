#pragma once
// ZVMultiKeyframeAttribute: one keyframe attribute standing for several selected timelines, so
// that the inspector and the timeline edit a multi-selection as they edit one attribute. Its
// readers show what the members (the first attributes of the selected timelines) share, its
// setters write every member, and its offset moves every member in one undo step. It has no
// timeline of its own: the timeline editor gives it the canvas's undo manager.
#include "animation/ZVKeyFrameAttribute.h"

#include <QString>

#include <memory>
#include <vector>

class ZVMultiKeyframeAttribute : public ZVKeyFrameAttribute {
    NS_DECLARE_CLASS(ZVMultiKeyframeAttribute)
public:
    using TimelineList = std::vector<std::shared_ptr<ZVKeyPathTimeline>>;

    ZVMultiKeyframeAttribute();
    ~ZVMultiKeyframeAttribute() override;

    // ---- Selection (an ordered set) ----
    const TimelineList& selectedTimelines() const { return selectedTimelines_; }
    void setSelectedTimelines(const TimelineList& timelines);
    void addTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline);
    void addTimelines(const TimelineList& timelines);
    void removeTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline);
    void removeAllTimelines();
    std::shared_ptr<ZVPathGroup> ownerPathGroup() const { return ownerPathGroup_.lock(); }
    // A different layer replaces the selection by that layer's timelines in the current animation.
    void setOwnerPathGroup(const std::shared_ptr<ZVPathGroup>& layer);
    std::shared_ptr<ZVKeyPathTimeline> anyAttribute() const;
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> members() const;

    // ---- What the members share ----
    std::int32_t timingFunction() const override;
    QString selectedTimingFunctionTitle() const override;
    double repeatCount() const override;
    bool repeatCountIsInfinity() const override;
    bool autoReverse() const override;
    std::int32_t animationType() const override;
    double duration() const override;
    double fromTime() const override;
    const std::vector<double>& keytimeValues() const override;
    QString name() const override { return {}; }
    void setName(const QString&) override {}

    // ---- Setters that write every member ----
    void setAnimationType(std::int32_t type) override;
    void setTimingFunction(std::int32_t code) override;
    void setSelectedTimingFunctionTitle(const QString& title) override;
    void setRepeatCount(double v) override;
    void setAutoReverse(bool v) override;
    void setRepeatCountIsInfinity(bool v) override;
    void setDuration(double d) override;
    double storedDuration() const { return storedDuration_; }

    // ---- Offsets ----
    // Moves every member by d in one undo step; d is first clamped so that no member starts
    // before 0, so every member moves by the same amount and undo moves them all back.
    bool offsetTime(double d) override;
    bool offsetTimeForTimelines(double d, const TimelineList& timelines);
    void setStartTime(double t) override;

private:
    std::shared_ptr<ZVMultiKeyframeAttribute> selfMulti() const {
        return std::static_pointer_cast<ZVMultiKeyframeAttribute>(std::const_pointer_cast<ns::Object>(shared_from_this()));
    }
    void postTimeAttributeChanged();

    double storedDuration_ = 0;
    TimelineList selectedTimelines_;
    std::weak_ptr<ZVPathGroup> ownerPathGroup_;
    mutable std::vector<double> keytimeValuesCache_;
};
