#pragma once
// ZVAnimationListController: a document window's animations at run time and its playback
// clock.
//
// The list: the document hands over its animations (setAnimations) and its canvas
// (setPathView, which attaches every timeline to its layer by identifier); one animation is
// selected as the current one; animations are added, removed, duplicated and reversed, and
// timelines added and removed, each with its inverse on the window's undo manager and
// announced by notification. Titles stay unique within the list, since each is a method name
// in generated code.
//
// The clock: the playhead (currentTime), the playing flag, the speed, automatic replay and the
// current animation's total duration with the status line. Playback has no timer of its own:
// starting hands every layer that owns a timeline its live animations and schedules one
// delayed message for the end of the run on the model's run loop (a virtual clock in tests,
// Qt's event loop in the application); the live layers' media time runs the frames. The
// playhead while playing is worked out when asked, from the start, the media clock and the
// speed. While playing, a frame tick on the same loop removes finished animations and asks
// the canvas to draw.
#include "animation/ZVAnimation.h"
#include "animation/ZVKeyframeServices.h"
#include "layers/ZVCanvasServices.h"
#include "platform/ns/Object.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ns {
class Timer;
class UndoManager;
} // namespace ns
class ZVKeyFrameAttribute;
class ZVKeyPathTimeline;
class ZVPathGroup;

inline const QString kZVKeyAnimationSelectedNotification = QStringLiteral("ZVKeyAnimationSelectedNotification");
inline const QString kZVTimelineAddedNotification = QStringLiteral("ZVTimelineAddedNotification");
inline const QString kZVTimelinesAddedNotification = QStringLiteral("ZVTimelinesAddedNotification");
inline const QString kZVTimelineRemovedNotification = QStringLiteral("ZVTimelineRemovedNotification");
inline const QString kZVAnimationReplayedNotification = QStringLiteral("animationReplayed");

// What the clock asks of the canvas beyond its tree and undo manager (KMPathView implements
// it; every call is optional).
class ZVPlaybackCanvas {
public:
    virtual ~ZVPlaybackCanvas() = default;
    // Whether selection handles are drawn (off while a preview runs).
    virtual void setCanShowPathGroupsHandle(bool) {}
    // Seconds of animation per point of the timeline's time axis.
    virtual double secondPerPoint() const { return 0.01; }
    // While playing the canvas redraws every frame.
    virtual void setPlaybackClockActive(bool) {}
};

class ZVAnimationListController : public ns::Object,
                                  public ZVAnimationListInterface,
                                  public ZVKeyframeAnimationList,
                                  public ZVAnimationDelegate {
    NS_DECLARE_CLASS(ZVAnimationListController)
public:
    using TimelineList = ZVAnimation::TimelineList;
    static constexpr double kInfiniteTotal = 10000.0;  // the cap of every duration
    static constexpr double kFrameInterval = 1.0 / 60.0;

    ZVAnimationListController();
    ~ZVAnimationListController() override;
    // A controller as the window makes it: observing, speed 1, replay pause 0.2 s, the first
    // total 0.3 s later.
    static std::shared_ptr<ZVAnimationListController> make();
    void awakeFromNib();

    // ================= The list =================
    const std::vector<std::shared_ptr<ZVAnimation>>& animations() const { return animations_; }
    // Replaces the list (the document's hand-over); titles are made unique in list order.
    void setAnimations(std::vector<std::shared_ptr<ZVAnimation>> animations);
    std::shared_ptr<ZVAnimation> currentAnimation() const;
    // The first selected index, or nullopt.
    std::optional<std::size_t> selectedAnimationIndex() const;
    void setSelectedAnimationIndex(std::size_t index);
    const std::set<std::size_t>& selectionIndexes() const { return selectionIndexes_; }
    void setSelectionIndexes(const std::set<std::size_t>& indexes);

    std::shared_ptr<ZVAnimation> handleAddNewAnimation();
    void insertAnimation(const std::shared_ptr<ZVAnimation>& animation, std::size_t index);
    void removeAnimation(const std::shared_ptr<ZVAnimation>& animation);
    // Delete (51) and Forward Delete (117) remove the current animation.
    void keyDown(int keyCode);
    // The copy of the animation at `row` ("Copy" appended); the reversed copy ("Reverse").
    std::shared_ptr<ZVAnimation> duplicate(std::size_t row);
    std::shared_ptr<ZVAnimation> duplicateAndReverse(std::size_t row);
    // Mirrors every first attribute's interval inside the timelines' span (no undo).
    TimelineList reverseAnimationFromTimelines(const TimelineList& timelines);
    std::shared_ptr<ZVAnimation> animationTitled(const QString& title) const;
    // A title for a new or copied animation that no animation of the list has.
    QString uniqueTitle(const QString& title) const;

    std::shared_ptr<PMPathViewInterface> pathView() const { return pathView_.lock(); }
    void setPathView(const std::shared_ptr<PMPathViewInterface>& canvas);
    // Attaches every timeline to its layer; a document's timelines that name no layer of the
    // canvas, repeat a layer's key path or have times that cannot play are dropped or repaired,
    // each with a line in the log.
    void resetupAnimations();
    // The repair of one animation's timelines; the log lines it wrote.
    std::vector<QString> repairTimelines(ZVAnimation& animation);
    void setupInitialAnimationSettings(const std::shared_ptr<ZVAnimation>& animation);

    // ================= Timelines (each with its inverse) =================
    void addKeyFrameToSelectedAnimation(double fromTime, double toTime, const QString& key, const ns::Value& fromValue,
                                        const ns::Value& toValue, const std::shared_ptr<ZVPathGroup>& owner);
    void insertTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline, std::size_t index,
                        const std::shared_ptr<ZVAnimation>& animation);
    void removeTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline, const std::shared_ptr<ZVAnimation>& animation);
    void addTimelines(const TimelineList& timelines, const std::shared_ptr<ZVAnimation>& animation);
    void removeTimelines(const TimelineList& timelines, const std::shared_ptr<ZVAnimation>& animation);
    void removeKeypathTimelineForKey(const QString& keypath, const std::shared_ptr<ZVPathGroup>& layer,
                                     const std::shared_ptr<ZVAnimation>& animation);
    void handlePathGroupRemoved(const std::shared_ptr<ZVPathGroup>& layer);
    void reorderTimelinesThenPostAddTimelinesNotificationForTimelines(const TimelineList& timelines);
    void updateFilterKeypathForPathGroup(const std::shared_ptr<ZVPathGroup>& layer);
    void updateFilterKeypathForPathGroup(ZVPathGroup& layer) override;
    // In every animation the layer's timelines take their renamed key paths; those `keep`
    // refuses are removed with undo (so undoing a basic/view switch brings them back).
    void convertTimelineKeypaths(ZVPathGroup& layer, const std::vector<std::pair<QString, QString>>& renames,
                                 const std::function<bool(const QString&)>& keep) override;
    // The layer's timeline of `keyPath` in the current animation rests (or plays again).
    void setTimelineCannotBeUsed(ZVPathGroup& layer, const QString& keyPath, bool cannot) override;

    // ================= Timelines from outside the list =================
    // A document of version 2: every layer's own timelines move into a new animation "old",
    // appended without undo (it is part of opening the file). Null when there is none to make.
    std::shared_ptr<ZVAnimation> setupAnimationsFromDocVersion2PathView(const std::shared_ptr<PMPathViewInterface>& canvas);
    // Pasted (or duplicated) layers get copies of the timelines of the layers they were copied
    // from, in this document or another open one; no undo of its own (undoing the paste removes
    // the layers with their timelines). Answers the copies.
    TimelineList setupAnimationsUsingPrevUniqueIdentifierOfPathGroups(const std::vector<std::shared_ptr<ZVPathGroup>>& layers);
    // Pasted timelines go into the current animation (a new one when there is none), onto their
    // layers or `focused`; each with undo and the "added" notification. Answers the copies.
    TimelineList handleSetupAnimationsFromPastedTimelines(const TimelineList& timelines,
                                                          const std::shared_ptr<ZVPathGroup>& focused);

    // ================= Queries =================
    TimelineList timelinesForCurrentAnimationAndPathGroup(const ZVPathGroup& layer) const;
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> keyframesForCurrentAnimationAndPathGroup(const ZVPathGroup& layer) const;
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> recursiveKeyframes() const;
    std::vector<std::shared_ptr<ZVPathGroup>> currentTimelineOwners() const;

    // ================= The clock =================
    double currentTime() const override { return currentTime_; }
    // Scrub: stops a running preview and shows the frame at `t` (not clamped).
    void setCurrentTime(double t) override;
    void setCurrentTimeInstanceVar(double t) { currentTime_ = t; }
    bool playingAnimation() const override { return playingAnimation_; }
    void setPlayingAnimation(bool playing);
    void restartPlayAnimation();
    void updateCurrentTimeBasedOnDurationBeforeCompleted();
    double animationSpeed() const { return animationSpeed_; }
    void setAnimationSpeed(double speed);
    std::int64_t selectedAnimationSpeedIdx() const { return selectedAnimationSpeedIdx_; }
    void setSelectedAnimationSpeedIdx(std::int64_t index);
    const QString& selectedAnimationSpeedStr() const { return selectedAnimationSpeedStr_; }
    // "<number>x": the number becomes the speed when it is finite and above 0; anything else
    // is stored as text and changes no speed.
    void setSelectedAnimationSpeedStr(const QString& text);
    bool replayAnimationAutomatically() const { return replayAnimationAutomatically_; }
    void setReplayAnimationAutomatically(bool v) { setProperty(replayAnimationAutomatically_, v, QStringLiteral("replayAnimationAutomatically")); }
    double delayBeforeAnimationRepeat() const { return delayBeforeAnimationRepeat_; }
    void setDelayBeforeAnimationRepeat(double v) { delayBeforeAnimationRepeat_ = v; }
    bool animationReplayed() const { return animationReplayed_; }
    double lastAnimationDurationBeforeCompleted() const { return lastAnimationDurationBeforeCompleted_; }
    // currentTime + (now − start) × speed: what the running preview shows.
    double presentationCurrentTime() const;
    void updateTimeFromPresentationTime();
    // Rebuilds every owner layer's animations and freezes them at the playhead.
    void playAndPause();
    void pauseLayer(ca::Layer& live);
    void resumeLayer(ca::Layer& live);

    // ---- Total duration and status line ----
    double totalAnimationDuration();
    // end − start over the timelines' first attributes; *fromTime gets the start.
    double totalDurationFromTimelines(const TimelineList& timelines, double* fromTime = nullptr) const;
    double totalDurationFromAnimation(const ZVAnimation& animation) const;
    double totalDurationFromAnimationIncludingGroupAnimation(const ZVAnimation& animation) const;
    void setNeedsUpdateTotalDuration() override;
    void startNoNeedUpdateDuration() { noNeedUpdateDuration_ = true; }
    void endNoNeedUpdateDuration() { noNeedUpdateDuration_ = false; }
    const QString& animatorInfoString() const { return animatorInfoString_; }
    void updateAnimatorInfoWithText(const QString& text, double restoreTextDelay);
    void updateAnimatorInfoWithPlayheadTimeText();
    // The text of a total: minutes and seconds, seconds, or "Infinity" at the cap.
    static QString totalDurationText(double total);

    // ---- Dragging the playhead ----
    // The timeline's mouse went down / up: owner layers cache / drop their group animation.
    void currentlyMouseDownChanged(bool down);

    // ================= Layer services (ZVAnimationListInterface) =================
    void setLayerAnimationTimeOffsetUsingCurrentTime(ZVPathGroup& layer) override;
    void updateLayerAndResumeTimeFromPresentationTime(ZVPathGroup& layer, bool showAndHideHandles) override;
    std::optional<TimelineSpan> timelineSpan(const ZVPathGroup& layer, const QString& keyPath) const override;
    std::shared_ptr<ZVLayerKeyframeTrack> keyframeTrack(const ZVPathGroup& layer, const QString& keyPath) const override;
    std::optional<double> earliestTimelineFromTime(const ZVPathGroup& layer) const override;
    // No layer reports a base animation of its own: the layer model's list of enabled base
    // attributes is always empty, and code generation relies on that.
    bool hasEnabledBaseTimelines(const ZVPathGroup& layer) const override;

    // ================= Delegate =================
    void animationWillPerformUndoOrRedoForType(ZVAnimation& animation, ZVAnimationUndoType type) override;

    std::shared_ptr<ns::UndoManager> undoManager() const;
    double secondPerPoint() const;

private:
    std::shared_ptr<ZVAnimationListController> self() const {
        return std::static_pointer_cast<ZVAnimationListController>(std::const_pointer_cast<ns::Object>(shared_from_this()));
    }
    void selectionDidChange();
    void startPlaying();
    void stopPlaying();
    double playOwnersFrom(double t);
    void setCanShowHandles(bool show);
    void hideThenShowHandles();
    void startFrameTick();
    void stopFrameTick();
    void postTimelineNotification(const QString& name, const ns::Value& object);
    std::optional<std::size_t> indexOf(const std::shared_ptr<ZVAnimation>& animation) const;
    std::vector<std::shared_ptr<ZVPathGroup>> rootLayers() const;
    void cannotChangeKeyframeValue(const ns::Notification& notification);

    std::vector<std::shared_ptr<ZVAnimation>> animations_;
    std::set<std::size_t> selectionIndexes_;
    std::weak_ptr<PMPathViewInterface> pathView_;
    bool notFirstTime_ = false;
    int reorderRetries_ = 0;

    double currentTime_ = 0;
    bool playingAnimation_ = false;
    double animationSpeed_ = 1.0;
    std::int64_t selectedAnimationSpeedIdx_ = 1;
    QString selectedAnimationSpeedStr_ = QStringLiteral("1x");
    bool replayAnimationAutomatically_ = false;
    double delayBeforeAnimationRepeat_ = 0.2;
    bool animationReplayed_ = false;
    double totalAnimationDuration_ = 0;
    bool needUpdateTotalDuration_ = true;
    std::optional<double> lastUpdateTotalDuration_;
    bool noNeedUpdateDuration_ = false;
    double startPlayAnimationDate_ = 0;
    double lastAnimationDurationBeforeCompleted_ = 0;
    // The time the current run started from: its end lies the longest run time after it, however
    // often the time is brought up to the shown time while it plays.
    double runBeginTime_ = 0;
    QString animatorInfoString_;
    std::shared_ptr<ns::Timer> frameTimer_;
    std::vector<ns::NotificationCenter::Token> observations_;
};
