#pragma once
// ZVLayerPlayback: a scene layer's side of playback. It turns the layer's timelines in one
// animation into live animations, attaches them to the layer's live layer (and to its gradient
// sublayer, that sublayer's mask and its filter layer) under fixed keys, starts them from a
// time (play), freezes them at a time (scrub) and answers how long they run. Every operation
// recurses into the layer's children itself, so the animation list calls only the layers that
// own a timeline, and their descendants follow.
//
// Nothing here drives a clock: the live layers' media timing does (speed 0 freezes a layer at
// its time offset; an animation's own time offset picks the frame a frozen layer shows). The
// delayed freezes of layers that must render a moment first (replicators, script-drawn layers,
// emitters) are delayed messages on the model's run loop in the common modes, one pending per
// layer.
#include "animation/ZVAnimation.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

namespace ca {
class Animation;
class Layer;
} // namespace ca
class ZVAnimation;
class ZVAnimationListController;
class ZVKeyFrameAttribute;
class ZVKeyPathTimeline;
class ZVPathGroup;

// The keys under which live animations are attached (the one place they are defined).
inline const QString kZVBaseAnimationKey = QStringLiteral("baseAnimation");
inline const QString kZVEffectAnimationKey = QStringLiteral("effectAnimation");
inline const QString kZVParentAnimKey = QStringLiteral("parentAnim");
inline const QString kZVGradientAnimationKey = QStringLiteral("gradient");
inline const QString kZVPathAnimationKey = QStringLiteral("path");
inline const QString kZVFilterAnimationKey = QStringLiteral("filter");

class ZVLayerPlayback {
public:
    using TimelineList = ZVAnimation::TimelineList;

    // ---- Building ----
    // The layer's timelines in `animation` (none for a null animation).
    static TimelineList timelinesFromZVAnimation(const ZVPathGroup& layer, const ZVAnimation* animation);
    // The layer's group animation of these timelines; null when none of them has a preview.
    static std::shared_ptr<ca::Animation> animationFromTimelines(ZVPathGroup& layer, const TimelineList& timelines);
    // Relative position animations that follow the keyframed height of a view or basic parent
    // (iOS code only); empty when there is nothing to follow.
    static std::vector<std::shared_ptr<ca::Animation>> extraAnimationsIfUIViewOrBasicLayer(ZVPathGroup& layer,
                                                                                         const ZVAnimation* animation);
    // The auxiliary animations of the layer's timelines in `animation`; null for none.
    static std::shared_ptr<ca::Animation> parentEffectLayerAnimation(ZVPathGroup& layer, const ZVAnimation* animation);
    static std::shared_ptr<ca::Animation> gradientAnimation(ZVPathGroup& layer, const ZVAnimation* animation);
    static std::shared_ptr<ca::Animation> gradientPathAnimation(ZVPathGroup& layer, const ZVAnimation* animation);
    static std::shared_ptr<ca::Animation> filterAnimation(ZVPathGroup& layer, const ZVAnimation* animation);

    // ---- Play, freeze, scrub ----
    // Starts (or continues from a frozen frame) the layer and its descendants at `beginTime`;
    // the longest remaining run time in seconds (may be negative for layers without
    // animations: 0 minus the playhead).
    static double playAnimationUsingZVAnimation(ZVPathGroup& layer, const std::shared_ptr<ZVAnimation>& animation,
                                                double beginTime);
    // Freezes the layer and its descendants on the frame at `t` of `animation`.
    static void setLayerAnimationTimeOffset(ZVPathGroup& layer, double t, const std::shared_ptr<ZVAnimation>& animation);
    // The same at the playhead of the layer's animation list, in its current animation.
    static void setLayerAnimationTimeOffsetUsingCurrentTime(ZVPathGroup& layer);
    // A frozen live layer continues from where it stood (speed `speed`).
    static void resumeLayer(ca::Layer& live, double speed = 1.0);
    // Freezes the live layer where it stands (speed 0, time offset = its local time now).
    static void pauseLayer(ca::Layer& live);
    static void setLayerSpeedPaused(ZVPathGroup& layer);
    // Rebuilds after an edit: the list takes the running preview's time, the layer is scrubbed
    // there and, while the list plays, played again; with `showAndHideHandles` (and not
    // playing) the canvas re-shows its handles.
    static void updateLayerAndResumeTimeFromPresentationTime(ZVPathGroup& layer, bool showAndHideHandles);
    // Drops every live animation of the layer's branch, then scrubs it to the playhead.
    static void resetAnimationAndTimeOffset(ZVPathGroup& layer);
    static void recursiveRemoveAnimation(ZVPathGroup& layer);

    // ---- The cached group while the playhead is dragged ----
    static void saveTempAnimationFromAnimation(ZVPathGroup& layer, const std::shared_ptr<ZVAnimation>& animation);
    static void removeTempAnimation(ZVPathGroup& layer);

    // ---- Durations (seconds; infinite results capped) ----
    // The end of one animation; on an effect layer of n children the last staggered copy's.
    static double maxDurationFromAnimation(const ZVPathGroup& layer, const std::shared_ptr<ca::Animation>& animation);
    // The latest member end of an effect layer's group spread over n sublayers; 0 for a non-group.
    static double maxDurationOfEffectAnimation(const std::shared_ptr<ca::Animation>& group, std::size_t sublayersCount);
    // The latest fromTime + run of the attributes; 0 for none.
    static double maxDurationFromAttributes(const std::vector<std::shared_ptr<ZVKeyFrameAttribute>>& attributes);
    // The latest end among the attributes of enabled timelines (an effect layer's with its
    // stagger): how far a group or "All" row reaches.
    static double latestEndOfEnabledAttributes(const std::vector<std::shared_ptr<ZVKeyFrameAttribute>>& attributes);
    // The same over the timelines' first attributes (the "All" row's reach), read in place:
    // the row is drawn at every step of a drag in animations of thousands of timelines.
    static double latestEndOfEnabledTimelines(const TimelineList& timelines);
    // The run of the layer's attributes in its list's current animation with the layer's group
    // repeat settings.
    static double groupAnimationDuration(ZVPathGroup& layer);
    // The longest end over the layer's attributes in the current animation and its
    // descendants'; infinite runs count as 100000 s.
    static double maxAnimationDuration(ZVPathGroup& layer);

    // ---- Utilities ----
    static void setFillModeForAnim(const std::shared_ptr<ca::Animation>& animation, const QString& fillMode);
    static void fixBeginTimeAnimation(const std::shared_ptr<ca::Animation>& animation, double beginTime, double endTime);

    // The animation list of the layer's canvas (null without one).
    static std::shared_ptr<ZVAnimationListController> controllerOf(const ZVPathGroup& layer);
};
