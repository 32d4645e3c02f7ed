#pragma once
// ZVLayerTimelines: a scene layer's view of its timelines. A layer finds its timelines in the
// current animation through its canvas's animation list, which filters that animation by
// owner; almost every editing operation asks here before it changes a value directly. The
// layer's group timeline (key path "group", the layer's summary row) is made here on first use
// and kept on the layer.
#include "animation/ZVAnimation.h"
#include "platform/cg/BezierPath.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class ZVKeyFrameAttribute;
class ZVKeyPathTimeline;
class ZVPathGroup;

class ZVLayerTimelines {
public:
    using TimelineList = ZVAnimation::TimelineList;

    // The layer's timelines in its list's current animation (none without one).
    static TimelineList currentTimelines(const ZVPathGroup& layer);
    // The first of them that animates `keypath`: a view layer's "position" is its "center";
    // "filter" finds a "backgroundFilters." timeline. Null for none.
    static std::shared_ptr<ZVKeyPathTimeline> keypathTimelineForKeypath(const ZVPathGroup& layer, const QString& keypath);
    // Whether one of them animates one of `keypaths`; *fromTime (when given) receives the
    // earliest start of all of them, +infinity for none.
    static bool hasAnyTimelineForKeypaths(const ZVPathGroup& layer, const QStringList& keypaths,
                                          double* fromTime = nullptr);
    // The timelines selected in the timeline editor of the layer's canvas: a multi-selection's
    // timelines, or the selected attribute's own timeline; none without a selected attribute.
    static std::optional<TimelineList> selectedTimelines(const ZVPathGroup& layer);
    // The enabled first attributes of the layer's base (whole-layer) timelines. No timeline of
    // this system is a base timeline, so the list is always empty; the base-animation queries of
    // the layer read it through the animation list.
    static std::vector<std::shared_ptr<ZVKeyFrameAttribute>> enabledBaseFirstTimelineAttributes(const ZVPathGroup& layer);
    // The enabled first attribute of a gradient timeline: there is none of that kind.
    static std::shared_ptr<ZVKeyFrameAttribute> enabledGradientFirstTimelineAttribute(const ZVPathGroup& layer);
    // The layer's group timeline with its one group keyframe attribute, made on first use.
    static std::shared_ptr<ZVKeyPathTimeline> groupTimeline(ZVPathGroup& layer);
    // The group timeline's attribute when the timeline was made (or read); null otherwise.
    static std::shared_ptr<ZVKeyFrameAttribute> groupKeyframeAttributeIfMade(const ZVPathGroup& layer);
    // Lets archived layers that have no group timeline yet make theirs (idempotent).
    static void installGroupTimelineMaker();
    // The motion path of the layer's "position" timeline: the end of each attribute in start
    // order, then a move back to the first point (the origin when there is none).
    static cg::BezierPath positionAnimationKeypathBezierPath(const ZVPathGroup& layer);
};
