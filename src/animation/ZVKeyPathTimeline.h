#pragma once
// ZVKeyPathTimeline: one animated key path of one layer inside one animation. It owns its
// keyframe attributes (in practice one, `firstKeyframeAttribute`) and knows its layer weakly.
//
// Only what the keyframe attribute needs of its timeline is here so far: the key path, the
// owner layer, the attributes and the key-path type.
#include "animation/ZVKeyframeServices.h"
#include "platform/ns/Object.h"

#include <QString>

#include <memory>
#include <vector>

class ZVKeyFrameAttribute;

// The timeline's kind of key path: 1 gradient, 2 shadow, 3 transform, 0 every other.
enum ZVTimelineKeypathType : std::int32_t {
    ZVTimelineKeypathTypeOther = 0,
    ZVTimelineKeypathTypeGradient = 1,
    ZVTimelineKeypathTypeShadow = 2,
    ZVTimelineKeypathTypeTransform = 3,
};

class ZVKeyPathTimeline : public ns::Object {
    NS_DECLARE_CLASS(ZVKeyPathTimeline)
public:
    ZVKeyPathTimeline();
    ~ZVKeyPathTimeline() override;

    // A new timeline of `keypath` for `owner`, its key-path type worked out from the key path.
    static std::shared_ptr<ZVKeyPathTimeline> timelineWithKeypath(const QString& keypath,
                                                                  const std::shared_ptr<ZVKeyframeLayer>& owner);

    const QString& keypath() const { return keypath_; }
    // Stores the key path and gives it to every attribute; the key-path type is kept.
    void setKeypath(const QString& keypath);

    std::shared_ptr<ZVKeyframeLayer> ownerPathGroup() const { return owner_.lock(); }
    void setOwnerPathGroup(const std::shared_ptr<ZVKeyframeLayer>& owner) { owner_ = owner; }

    const std::vector<std::shared_ptr<ZVKeyFrameAttribute>>& keyframes() const { return keyframes_; }
    void setKeyframes(std::vector<std::shared_ptr<ZVKeyFrameAttribute>> keyframes);
    std::shared_ptr<ZVKeyFrameAttribute> firstKeyframeAttribute() const;
    // The attribute before `attribute` in the keyframes array; null for the first or a stranger.
    std::shared_ptr<ZVKeyFrameAttribute> keyframeAttributeBefore(const ZVKeyFrameAttribute& attribute) const;

    ZVTimelineKeypathType timelineKeypathType() const { return keypathType_; }
    bool isGradientAttribute() const { return keypathType_ == ZVTimelineKeypathTypeGradient; }
    static ZVTimelineKeypathType keypathTypeForKeypath(const QString& keypath);

private:
    QString keypath_;
    std::weak_ptr<ZVKeyframeLayer> owner_;
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> keyframes_;
    ZVTimelineKeypathType keypathType_ = ZVTimelineKeypathTypeOther;
};
