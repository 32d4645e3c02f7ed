#pragma once
// ZVGroupKeyframeAttribute: the one keyframe attribute of a layer's group timeline, the layer's
// summary row. Through the base class it carries the layer-wide settings of the group the
// preview and the generated code build around the layer's animations (repeat count,
// autoreverse); as a row it spans the layer's member attributes (the first attributes of the
// layer's timelines in the current animation), and moving or stretching it moves or stretches
// every member in proportion.
#include "animation/ZVKeyFrameAttribute.h"

#include <QString>

#include <memory>
#include <vector>

class ZVGroupKeyframeAttribute : public ZVKeyFrameAttribute {
    NS_DECLARE_CLASS(ZVGroupKeyframeAttribute)
public:
    static constexpr std::int32_t kValueType = 17;

    ZVGroupKeyframeAttribute();
    ~ZVGroupKeyframeAttribute() override;

    // A new row of `timeline`'s layer: its key path is the layer's name without blanks and line
    // breaks (kept through later renames), timing "Ease In Ease Out", keytime 0 selected.
    static std::shared_ptr<ZVGroupKeyframeAttribute> groupKeyFrameAttributeWithOwner(
        const std::shared_ptr<ZVKeyPathTimeline>& timeline);

    // The owner layer's current name split at its capitals.
    QString groupDisplayKeypath() const;
    std::int32_t valueTypeForAttr(const ZVKeyFrameAttribute&) const override { return kValueType; }

    bool initWithCoder(ns::KeyedUnarchiver& coder) override;
};
