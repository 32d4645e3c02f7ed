#pragma once
// ZVGroupKeyframeAttribute: the one keyframe attribute of a layer's group timeline, the layer's
// summary row. Through the base class it carries the layer-wide settings of the group the
// preview and the generated code build around the layer's animations (repeat count,
// autoreverse); as a row it spans its members — the first attributes of the layer's timelines
// in the current animation — and moving or stretching it moves or stretches every member in
// proportion. Its own times are never stored: they are read from the members.
#include "animation/ZVKeyFrameAttribute.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ZVGroupKeyframeAttribute : public ZVKeyFrameAttribute {
    NS_DECLARE_CLASS(ZVGroupKeyframeAttribute)
public:
    static constexpr std::int32_t kValueType = 17;
    using AttributeList = std::vector<std::shared_ptr<ZVKeyFrameAttribute>>;

    ZVGroupKeyframeAttribute();
    ~ZVGroupKeyframeAttribute() override;

    // A new row of `timeline`'s layer: its key path is the layer's name without blanks and line
    // breaks (kept through later renames), timing "Ease In Ease Out", keytime 0 selected.
    static std::shared_ptr<ZVGroupKeyframeAttribute> groupKeyFrameAttributeWithOwner(
        const std::shared_ptr<ZVKeyPathTimeline>& timeline);

    // The owner layer's current name split at its capitals.
    QString displayKeypath() const override;
    std::int32_t valueTypeForAttr(const ZVKeyFrameAttribute&) const override { return kValueType; }

    // ---- Members ----
    // The first attributes of the layer's timelines in its animation list's current animation;
    // while a drag of the row runs, the list taken when it began.
    AttributeList keyframeAttributes() const;
    // A list given here replaces the lookup (tests, and rows shown for another animation).
    void setMemberSource(std::function<AttributeList()> source) { memberSource_ = std::move(source); }

    // ---- Times of the row (read from the members) ----
    double fromTime() const override;
    double toTime() const override;
    double toTimeMax() const override;
    double duration() const override { return toTimeMax() - fromTime(); }
    double timeAtKeyframeIndex(std::int64_t index) const override;
    // Stretch the end / move the start: every member keeps its place as a fraction of the row.
    void setToTime(double t) override;
    void setFromTime(double t) override;
    // Moves every member by d (clamped so none starts before 0), one undo step on the row.
    bool offsetTime(double d) override;
    static double validOffsetForAttributes(const AttributeList& attributes, double d);
    static bool isValidForFromTime(double fromTime, double toTime) { return fromTime >= 0 && fromTime < toTime; }

    // ---- Drags and the main row ----
    void willEnterMouseHandleState();
    void didEndMouseHandleState() { inMouseHandling_ = false; }
    bool inMouseHandling() const { return inMouseHandling_; }
    void beginModifiedUsingMainKeyframeAttribute() { modifiedFromMainRow_ = true; }
    void endModifyUsingMainKeyframeAttribute() { modifiedFromMainRow_ = false; }
    void saveTempFractionFromMainKeyframeAttribute(const ZVKeyFrameAttribute& main);
    void resetTempFraction();
    double mainFromTime() const { return mainFromTime_; }
    double mainToTime() const { return mainToTime_; }
    double mainToTimeMax() const { return mainToTimeMax_; }
    double tempFromTimeFraction() const { return tempFromTimeFraction_; }
    double tempToTimeFraction() const { return tempToTimeFraction_; }
    double tempToTimeMaxFraction() const { return tempToTimeMaxFraction_; }

    // ---- Member fractions (taken afresh once the row rested 0.1 s) ----
    void updateToTimeFractions();
    void updateFromTimeFractions();
    void enableToTimeFractionsUpdate() { toFractionsAllowed_ = true; }
    void enableFromTimeFractionsUpdate() { fromFractionsAllowed_ = true; }
    const std::vector<double>& fractionToTimes() const { return fractionToTimes_; }
    const std::vector<double>& fractionFromTimes() const { return fractionFromTimes_; }
    void setFractionToTimes(std::vector<double> v) { fractionToTimes_ = std::move(v); }
    void setFractionFromTimes(std::vector<double> v) { fractionFromTimes_ = std::move(v); }

    // Each member with a stagger takes its saved stagger fraction of its (new) duration.
    void updateMemberInstanceDelays();

    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

private:
    std::shared_ptr<ZVGroupKeyframeAttribute> selfGroup() const {
        return std::static_pointer_cast<ZVGroupKeyframeAttribute>(std::const_pointer_cast<ns::Object>(shared_from_this()));
    }
    void updateFractions(bool to);
    void postTimeAttributeChanged();

    bool toFractionsAllowed_ = true;
    bool fromFractionsAllowed_ = true;
    bool modifiedFromMainRow_ = false;
    bool inMouseHandling_ = false;
    AttributeList frozenMembers_;
    std::weak_ptr<ZVKeyFrameAttribute> leftMostMember_;
    double mainFromTime_ = -1;
    double mainToTime_ = -1;
    double mainToTimeMax_ = -1;
    double tempFromTimeFraction_ = -1;
    double tempToTimeFraction_ = -1;
    double tempToTimeMaxFraction_ = -1;
    std::vector<double> fractionToTimes_;
    std::vector<double> fractionFromTimes_;
    std::function<AttributeList()> memberSource_;
};
