#include "animation/ZVLayerTimelines.h"

#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVKeyframeServices.h"
#include "animation/ZVLayerPlayback.h"
#include "animation/ZVMultiKeyframeAttribute.h"
#include "layers/ZVCanvasServices.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/UndoScopes.h"

#include <algorithm>
#include <limits>

ZVLayerTimelines::TimelineList ZVLayerTimelines::currentTimelines(const ZVPathGroup& layer) {
    std::shared_ptr<ZVAnimationListController> controller = ZVLayerPlayback::controllerOf(layer);
    return controller ? controller->timelinesForCurrentAnimationAndPathGroup(layer) : TimelineList{};
}

std::shared_ptr<ZVKeyPathTimeline> ZVLayerTimelines::keypathTimelineForKeypath(const ZVPathGroup& layer,
                                                                               const QString& keypath) {
    for (const auto& t : currentTimelines(layer)) {
        if (layer.layerType() == ZVLayerKindView && keypath == u"position" && t->keypath() == u"center")
            return t;
        if (t->keypath() == keypath)
            return t;
        if (keypath == u"filter" && t->keypath().startsWith(u"backgroundFilters."))
            return t;
    }
    return nullptr;
}

bool ZVLayerTimelines::hasAnyTimelineForKeypaths(const ZVPathGroup& layer, const QStringList& keypaths, double* fromTime) {
    const TimelineList timelines = currentTimelines(layer);
    if (fromTime) {
        double earliest = std::numeric_limits<double>::infinity();
        for (const auto& t : timelines)
            if (std::shared_ptr<ZVKeyFrameAttribute> a = t->firstKeyframeAttribute())
                earliest = std::min(earliest, a->fromTime());
        *fromTime = earliest;
    }
    const bool view = layer.layerType() == ZVLayerKindView;
    for (const auto& t : timelines) {
        if (keypaths.contains(t->keypath()))
            return true;
        if (view && keypaths.contains(QStringLiteral("position")) && t->keypath() == u"center")
            return true;
    }
    return false;
}

std::vector<std::shared_ptr<ZVKeyFrameAttribute>> ZVLayerTimelines::enabledBaseFirstTimelineAttributes(const ZVPathGroup&) {
    return {};
}

std::shared_ptr<ZVKeyFrameAttribute> ZVLayerTimelines::enabledGradientFirstTimelineAttribute(const ZVPathGroup&) {
    return nullptr;
}

std::optional<ZVLayerTimelines::TimelineList> ZVLayerTimelines::selectedTimelines(const ZVPathGroup& layer) {
    auto canvas = std::dynamic_pointer_cast<ZVKeyframeCanvas>(layer.pathView());
    std::shared_ptr<ZVKeyFrameAttribute> selected = canvas ? canvas->selectedKeyframeAttribute() : nullptr;
    if (auto multi = std::dynamic_pointer_cast<ZVMultiKeyframeAttribute>(selected))
        return multi->selectedTimelines();
    if (std::shared_ptr<ZVKeyPathTimeline> own = selected ? selected->ownerTimeline() : nullptr)
        return TimelineList{own};
    return std::nullopt;
}

namespace {
// A group timeline read with its layer comes back without its owner (it is archived inside the
// layer's own record): the layer attaches it when it is first asked for.
std::shared_ptr<ZVKeyPathTimeline> storedGroupTimeline(const ZVPathGroup& layer) {
    auto stored = std::dynamic_pointer_cast<ZVKeyPathTimeline>(layer.groupTimelineObject());
    if (stored && stored->ownerPathGroup().get() != &layer)
        stored->_setOwnerPathGroup(
            std::static_pointer_cast<ZVPathGroup>(std::const_pointer_cast<ns::Object>(layer.shared_from_this())));
    return stored;
}
} // namespace

std::shared_ptr<ZVKeyPathTimeline> ZVLayerTimelines::groupTimeline(ZVPathGroup& layer) {
    // The usual case, asked for thousands of layers at once when they are all selected: the
    // timeline is made and attached, and nothing is changed, so no undo scope is opened.
    // It is checked in place: each reference taken and dropped here costs a visit to a
    // control block that thousands of layers do not share.
    std::shared_ptr<ns::Object> object = layer.groupTimelineObject();
    if (auto* stored = dynamic_cast<ZVKeyPathTimeline*>(object.get());
        stored && stored->ownerPathGroup().get() == &layer && !stored->keyframes().empty() && stored->keyframes().front())
        return std::shared_ptr<ZVKeyPathTimeline>(std::move(object), stored);
    // Made when first asked for (by the timeline, by a save or an autosave writing the layer):
    // no edit of the user's, so it files no undo step. One filed by an autosave would leave
    // the document changed by the autosave, and Undo would undo nothing visible.
    ns::UndoRegistrationOff notAnEdit(zvUndoManager(layer.pathView()));
    if (std::shared_ptr<ZVKeyPathTimeline> stored = storedGroupTimeline(layer)) {
        if (!stored->firstKeyframeAttribute())
            stored->addGroupKeyframe();
        return stored;
    }
    auto owner = std::static_pointer_cast<ZVPathGroup>(layer.shared_from_this());
    std::shared_ptr<ZVKeyPathTimeline> timeline = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("group"), owner);
    timeline->addGroupKeyframe();
    layer.setGroupTimelineObject(timeline);
    return timeline;
}

std::shared_ptr<ZVKeyFrameAttribute> ZVLayerTimelines::groupKeyframeAttributeIfMade(const ZVPathGroup& layer) {
    std::shared_ptr<ZVKeyPathTimeline> stored = storedGroupTimeline(layer);
    return stored ? stored->firstKeyframeAttribute() : nullptr;
}

void ZVLayerTimelines::installGroupTimelineMaker() {
    static const bool installed = [] {
        ZVPathGroup::setGroupTimelineMaker(
            [](ZVPathGroup& layer) -> std::shared_ptr<ns::Object> { return groupTimeline(layer); });
        return true;
    }();
    (void)installed;
}

cg::BezierPath ZVLayerTimelines::positionAnimationKeypathBezierPath(const ZVPathGroup& layer) {
    cg::BezierPath path;
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> attributes;
    if (std::shared_ptr<ZVKeyPathTimeline> t = keypathTimelineForKeypath(layer, QStringLiteral("position")))
        attributes = t->keyframes();
    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const auto& a, const auto& b) { return a->fromTime() < b->fromTime(); });
    std::optional<cg::Point> first;
    for (const auto& a : attributes) {
        const cg::Point p = a->toValue().toPoint();
        if (!first) {
            path.moveToPoint(p);
            first = p;
        } else {
            path.lineToPoint(p);
        }
    }
    path.moveToPoint(first.value_or(cg::Point{0, 0}));
    return path;
}
