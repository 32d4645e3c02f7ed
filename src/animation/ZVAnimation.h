#pragma once
// ZVAnimation: one named animation of a document. Its title is also the animation's name in
// generated code, so it is always a valid identifier (letters, digits and "_", starting with a
// letter) — whether it comes from the user, a copy or a document — and a document's list keeps
// titles unique (uniqueTitle). Its timelines, one per animated key path of one layer, are kept
// in the order of their layers in the layer tree.
//
// The animation moves, stretches and offsets all its timelines together. The attributes' own
// time setters register no undo, so the undoable forms here make one undo step of the whole
// change, and tell the delegate (the animation list) before they run.
#include "platform/ns/Object.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace ns {
class UndoManager;
}
class ZVAnimation;
class ZVKeyFrameAttribute;
class ZVKeyPathTimeline;
class ZVPathGroup;

// What the delegate is told before an undoable time change of the whole animation.
enum ZVAnimationUndoType : std::int32_t {
    ZVAnimationUndoTypeFromTime = 0,
    ZVAnimationUndoTypeToTime = 1,
    ZVAnimationUndoTypeOffset = 2,
};

class ZVAnimationDelegate {
public:
    virtual ~ZVAnimationDelegate() = default;
    virtual void animationWillPerformUndoOrRedoForType(ZVAnimation& animation, ZVAnimationUndoType type) {}
};

class ZVAnimation : public ns::Object {
    NS_DECLARE_CLASS(ZVAnimation)
public:
    using TimelineList = std::vector<std::shared_ptr<ZVKeyPathTimeline>>;

    ZVAnimation();
    ~ZVAnimation() override;

    // A new animation titled `title` (validated); null when the title is not valid.
    static std::shared_ptr<ZVAnimation> animationTitled(const QString& title);

    // ---- Title ----
    const QString& title() const { return title_; }
    // Stores the cleaned title with undo; an invalid one leaves the title and announces it
    // again (so a text field bound to it shows the current title).
    void setTitle(const QString& title);
    // `title` without the characters that are not letters, digits or "_"; empty when the
    // result does not start with a letter.
    static QString checkIfVarnameValid(const QString& title);
    // `title` (cleaned, or "animation" when nothing valid is left), followed by the smallest
    // number from 2 that makes it differ from every title in `taken`.
    static QString uniqueTitle(const QString& title, const std::vector<QString>& taken);

    // ---- Fill mode of the layers' preview groups ----
    const QString& fillMode() const { return fillMode_; }
    std::int64_t fillModeIndex() const { return fillModeIndex_; }
    // 0 forwards, 1 both; every timeline's first attribute takes the index as its fill mode.
    void setFillModeIndex(std::int64_t index);

    // ---- Timelines ----
    const TimelineList& timelines() const { return timelines_; }
    void setTimelines(TimelineList timelines);
    // Adds the timeline (once) and sorts the timelines into layer-tree order.
    void addTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline);
    // Inserts at `index` (not beyond the end; a larger index is ignored) without sorting.
    void insertTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline, std::size_t index);
    void deleteTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline);
    // Marks each `willBeDestroyed` (their observers let go first), then removes them.
    void removeTimelines(const TimelineList& timelines);
    // Sorts by the owners' index paths; the timelines of one layer keep their order, and
    // timelines whose layer has no place in the tree go last.
    void reorderTimelines();
    bool canReorderTimelines() const;

    // ---- Questions by layer ----
    // One call per run of consecutive timelines with the same owner (null for unattached).
    void enumerateTimelinesUsingBlock(
        const std::function<void(const TimelineList& timelines, const std::shared_ptr<ZVPathGroup>& owner)>& block) const;
    std::vector<std::shared_ptr<ZVPathGroup>> timelineOwners() const;
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> keyframesFromOwner(const std::shared_ptr<ZVPathGroup>& owner) const;
    TimelineList timelinesFromOwner(const std::shared_ptr<ZVPathGroup>& owner, TimelineList* childTimelines = nullptr) const;
    // Of `timelines`, in order, those that hold two or more keyframe attributes or whose one
    // attribute starts after 0.
    static TimelineList timelinesMoreThanZeroTime(const TimelineList& timelines);
    std::shared_ptr<ZVKeyPathTimeline> timelineForKeypath(const QString& keypath, const std::shared_ptr<ZVPathGroup>& owner) const;
    bool hasKeypath(const QString& keypath, const std::shared_ptr<ZVPathGroup>& owner) const {
        return timelineForKeypath(keypath, owner) != nullptr;
    }
    // Every keytime of every timeline in seconds, ascending (duplicates kept).
    std::vector<double> keytimeValuesArray() const;
    std::set<double> keytimesExceptFromTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline) const;

    // ---- Times of the whole animation ----
    // The earliest start and the latest end (with an effect layer's stagger) of the first
    // attributes, at single precision; 0 without timelines.
    double fromTime() const;
    double toTime() const;
    // Stretch the end / move the start, every first attribute keeping its relative place.
    // Ignored for an end at or before the start, or a start below 0 or at or past the end.
    void setToTime(double t);
    void setFromTime(double t);
    void setToTimeForUndo(double t);
    void setFromTimeForUndo(double t);
    // Moves the whole animation; NO (nothing changed) when it would start before 0.
    bool offsetAnimation(double d);
    bool offsetAnimationForUndo(double d);

    // ---- Timeline panel and links ----
    void setCollapsed(bool collapsed, const std::shared_ptr<ZVPathGroup>& owner);
    bool isCollapsedForOwner(const std::shared_ptr<ZVPathGroup>& owner) const;
    const std::map<QString, bool>& ownerCollapseSettings() const { return ownerCollapseSettings_; }
    std::shared_ptr<ns::Object> externalObject() const { return externalObject_; }
    void setExternalObject(const std::shared_ptr<ns::Object>& v) { setProperty(externalObject_, v, QStringLiteral("externalObject")); }
    std::shared_ptr<ZVAnimationDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<ZVAnimationDelegate>& d) { delegate_ = d; }
    std::shared_ptr<ns::UndoManager> undoManager() const { return undoManager_.lock(); }
    void setUndoManager(const std::shared_ptr<ns::UndoManager>& um) { undoManager_ = um; }

    // ---- Archive and copies ----
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;
    // A copy through the archive: new timelines and attributes, no owners attached (their
    // identifiers kept), no delegate, no undo manager, collapse state at its default.
    std::shared_ptr<ns::Object> copy() const override;

    static inline const QString kTitleKey = QStringLiteral("ZVAnimTitle");
    static inline const QString kTimelinesKey = QStringLiteral("ZVAnimTimelines");
    static inline const QString kExternalObjectKey = QStringLiteral("ZVAnimExternalObj");
    static inline const QString kFillModeIndexKey = QStringLiteral("ZVAnimFillModeIndex");

private:
    std::shared_ptr<ZVAnimation> self() const {
        return std::static_pointer_cast<ZVAnimation>(std::const_pointer_cast<ns::Object>(shared_from_this()));
    }
    void storeTitle(const QString& title);
    void tellDelegate(ZVAnimationUndoType type);
    void postValueChanged() const;
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> firstAttributes() const;

    QString title_;
    TimelineList timelines_;
    QString fillMode_;
    std::int64_t fillModeIndex_ = 0;
    std::shared_ptr<ns::Object> externalObject_;
    std::map<QString, bool> ownerCollapseSettings_;
    std::weak_ptr<ZVAnimationDelegate> delegate_;
    std::weak_ptr<ns::UndoManager> undoManager_;
};
