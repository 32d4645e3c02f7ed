#pragma once
// ZVKeyPathTimeline: one animated key path of one layer inside one animation. It owns its
// keyframe attributes (in practice one, `firstKeyframeAttribute`, carrying every keytime of the
// key path) and knows its layer weakly and by the layer's unique identifier, so that it can be
// archived apart from the layer tree (document, pasteboard, copies) and attached again later
// through the canvas (setupOwnerUsingUniqueIdFromPathView).
//
// It is the one place where the rules for moving an attribute's first, last and inner keytimes
// live: an attribute is at least 0.1 s long, starts at 0 or later and does not overlap its
// neighbours; an inner keytime stays strictly inside its attribute. A clamped move answers NO
// but, when it changed a time, still registers its inverse, so the undo history never skips an
// edit. Everything that goes through the owner (undo manager, canvas, live layer) finds nothing
// and does nothing while no layer is attached.
#include "animation/ZVKeyframeServices.h"
#include "platform/ns/Object.h"

#include <QString>

#include <memory>
#include <vector>

namespace ca {
class Animation;
}
namespace ns {
class UndoManager;
}
class ZVKeyFrameAttribute;
class ZVPathGroup;

// The timeline's kind of key path: 1 gradient, 2 shadow, 3 transform, 0 every other.
enum ZVTimelineKeypathType : std::int32_t {
    ZVTimelineKeypathTypeOther = 0,
    ZVTimelineKeypathTypeGradient = 1,
    ZVTimelineKeypathTypeShadow = 2,
    ZVTimelineKeypathTypeTransform = 3,
};

inline const QString kZVKeypathValueChangedNotification = QStringLiteral("ZVKeypathValueChangedNotification");

class ZVKeyPathTimeline : public ns::Object {
    NS_DECLARE_CLASS(ZVKeyPathTimeline)
public:
    ZVKeyPathTimeline();
    ~ZVKeyPathTimeline() override;

    // A new, enabled timeline of `keypath` for `owner`, its key-path type worked out from the
    // key path and the owner's identifier taken.
    static std::shared_ptr<ZVKeyPathTimeline> timelineWithKeypath(const QString& keypath,
                                                                  const std::shared_ptr<ZVPathGroup>& owner);

    // ---- Key path ----
    const QString& keypath() const { return keypath_; }
    // Stores the key path, clears the row title and gives the key path to every attribute;
    // the key-path type is kept.
    void setKeypath(const QString& keypath);
    // The row title: the key path ("Filter Value" for filters) split before capitals.
    QString displayKeypath() const;
    ZVTimelineKeypathType timelineKeypathType() const { return keypathType_; }
    bool isGradientAttribute() const { return keypathType_ == ZVTimelineKeypathTypeGradient; }
    static ZVTimelineKeypathType keypathTypeForKeypath(const QString& keypath);

    // ---- Owner ----
    std::shared_ptr<ZVPathGroup> ownerPathGroup() const { return owner_.lock(); }
    std::shared_ptr<ZVPathGroup> owner() const { return owner_.lock(); }
    // Attaches the owner (creation, copies): transform values of the leading transform
    // attributes take it as their owner; stroke timelines turn off the layer's oval shortcut.
    void setOwnerPathGroup(const std::shared_ptr<ZVPathGroup>& owner);
    // Attaches the owner again (after reading, pasting, migrating): the holders of the first
    // attribute take the owner's code generator, and the owner's identifier is taken.
    void _setOwnerPathGroup(const std::shared_ptr<ZVPathGroup>& owner);
    const QString& ownerUniqueId() const { return ownerUniqueId_; }
    void updateUniqueId();
    // Finds the layer with ownerUniqueId on `canvas` and attaches it; nothing when not found.
    void setupOwnerUsingUniqueIdFromPathView(const std::shared_ptr<ZVKeyframeCanvas>& canvas);
    // The owner layer's canvas's undo manager.
    std::shared_ptr<ns::UndoManager> undoManager() const;

    // ---- Attributes ----
    const std::vector<std::shared_ptr<ZVKeyFrameAttribute>>& keyframes() const { return keyframes_; }
    void setKeyframes(std::vector<std::shared_ptr<ZVKeyFrameAttribute>> keyframes);
    std::shared_ptr<ZVKeyFrameAttribute> firstKeyframeAttribute() const;
    // The attribute before / after `attribute`; null for the first / last or a stranger.
    std::shared_ptr<ZVKeyFrameAttribute> keyframeAttributeBefore(const ZVKeyFrameAttribute& attribute) const;
    std::shared_ptr<ZVKeyFrameAttribute> keyframeAttributeAfter(const ZVKeyFrameAttribute& attribute) const;
    // Updates the attribute holding t0 (a start of −1 keeps its start; a nil from value keeps
    // its from value) and posts "ZVKeypathValueChangedNotification"; otherwise makes a new one
    // and keeps the attributes sorted by start.
    void addKeyframefromTime(double t0, double t1, const ns::Value& fromValue, const ns::Value& value);
    // The first attribute with fromTime ≤ t < toTime (≤ toTime with `includingExactToTime`).
    std::shared_ptr<ZVKeyFrameAttribute> keyframeAttributeAtTime(double t, bool includingExactToTime) const;
    // Gives the timeline (a layer's group timeline) its one group keyframe attribute.
    void addGroupKeyframe();
    std::int32_t animationType() const;
    void setAnimationType(std::int32_t type);
    // The largest end of the attributes; 0 without any.
    double maxKeyTime() const;
    bool ownsAttribute(const ZVKeyFrameAttribute& attribute) const;

    // ---- Moving keytimes (the timeline panel's drags and time fields) ----
    // Moves keytime `index` of `attribute` to `t` (seconds), with undo. The first and last
    // keytimes move the attribute's start and end; an inner one stays strictly inside it.
    bool setTimeForKeytimeIndex(double t, std::int64_t index, const std::shared_ptr<ZVKeyFrameAttribute>& attribute,
                                bool useAlternate);
    // Moves (or with `onlyCheckValid` only tests) the end / start of `attribute`. YES when the
    // move happened as asked; NO when it was refused or clamped (0.1 s minimum length, start
    // not below 0, no overlap with the neighbouring attributes). With `useAlternate` the other
    // keytimes keep their times on the time line; without, their fractions.
    bool setToTimeForKeyframeAttribute(double t, const std::shared_ptr<ZVKeyFrameAttribute>& attribute,
                                       bool useAlternate = false, bool onlyCheckValid = false);
    bool setFromTimeForKeyframeAttribute(double t, const std::shared_ptr<ZVKeyFrameAttribute>& attribute,
                                         bool useAlternate = false, bool onlyCheckValid = false);
    void incrementDurationByTime(double d);
    // Whether the first attribute can move by d; when it cannot, *minOffset receives the
    // largest move to the left that is allowed.
    bool canOffsetFirstKeyframeAttributeBy(double d, double* minOffset = nullptr) const;
    // Moves the first attribute by d in one undo step; NO (nothing changed) before time 0.
    bool offsetFirstKeyframeAttributeBy(double d);

    // ---- State ----
    bool enabled() const { return enabled_; }
    // With undo; asks for a new total duration and a code refresh.
    void setEnabled(bool enabled);
    void _setEnabled(bool enabled) { setProperty(enabled_, enabled, QStringLiteral("enabled")); }
    bool timelineCannotBeUsed() const { return timelineCannotBeUsed_; }
    // Disables (enables again) the timeline without an undo step.
    void setTimelineCannotBeUsed(bool v);
    bool timingFunctionShown() const { return timingFunctionShown_; }
    void setTimingFunctionShown(bool v) { setProperty(timingFunctionShown_, v, QStringLiteral("timingFunctionShown")); }
    bool selected() const { return selected_; }
    void setSelected(bool v) { setProperty(selected_, v, QStringLiteral("selected")); }
    bool willBeDestroyed() const { return willBeDestroyed_; }
    void setWillBeDestroyed(bool v) { setProperty(willBeDestroyed_, v, QStringLiteral("willBeDestroyed")); }
    std::int64_t additiveIndex() const { return additiveIndex_; }
    void setAdditiveIndex(std::int64_t v) { setProperty(additiveIndex_, v, QStringLiteral("additiveIndex")); }
    // "t" and a new UUID, made on first read (not archived).
    QString uniqueIdentifier() const;
    void setupObserver() {}

    // ---- Preview animations (built on every read) ----
    // Nil when disabled or empty; the one attribute's animation; several in one group.
    std::shared_ptr<ca::Animation> animation() const;
    std::shared_ptr<ca::Animation> gradientAnimation() const;
    // The one attribute's mask animation; nil with none or several.
    std::shared_ptr<ca::Animation> maskAnimation() const;

    // ---- Archive and copies ----
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;
    // A copy through the archive: new attributes, the same owner and owner identifier.
    std::shared_ptr<ns::Object> copy() const override;
    QString description() const override;

    static inline const QString kKeypathTypeKey = QStringLiteral("ZVKeyframeTimelineKeypathTypeKey");
    static inline const QString kKeypathKey = QStringLiteral("ZVKeyframeKeypathKey");
    static inline const QString kKeyframesArrayKey = QStringLiteral("ZVKeyframeKeyframesArrayKey");
    static inline const QString kEnabledKey = QStringLiteral("ZVKeyframeEnabledKey");
    static inline const QString kOwnerUniqueIdKey = QStringLiteral("ZVOwnerUniqueIdKey");

private:
    std::shared_ptr<ZVKeyPathTimeline> self() const {
        return std::static_pointer_cast<ZVKeyPathTimeline>(std::const_pointer_cast<ns::Object>(shared_from_this()));
    }
    void applyStrokeOwnerRule(const std::shared_ptr<ZVPathGroup>& owner) const;

    QString keypath_;
    std::weak_ptr<ZVPathGroup> owner_;
    QString ownerUniqueId_;
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> keyframes_;
    ZVTimelineKeypathType keypathType_ = ZVTimelineKeypathTypeOther;
    bool enabled_ = true;
    bool timelineCannotBeUsed_ = false;
    bool timingFunctionShown_ = false;
    bool selected_ = false;
    bool willBeDestroyed_ = false;
    std::int64_t additiveIndex_ = 0;
    mutable QString uniqueIdentifier_;
    mutable QString displayKeypath_;
};
