/*
 * Lets several selected timelines be edited as one keyframe attribute. Most reads and writes go
 * through members(), the first attribute of each selected timeline: getters reduce them to one
 * value, with a fallback when they disagree, and setters pass the value on to each. Moves differ:
 * setStartTime becomes an offset, which is clamped once for the whole list and filed as one undo
 * step. The selection is kept free of nulls and duplicates, and the loops over it rely on that.
 */
#include "animation/ZVMultiKeyframeAttribute.h"

#include "animation/ZVAnimationListController.h"
#include "animation/ZVGroupKeyframeAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVLayerPlayback.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/UndoManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

NS_DEFINE_CLASS(ZVMultiKeyframeAttribute, ZVKeyFrameAttribute) {
    using T = ZVMultiKeyframeAttribute;
    // Read from the members (or the animation): a set is announced by what it changes there.
    cls.property("animationType", &T::animationType, &T::setAnimationType).manual();
    cls.property("autoReverse", &T::autoReverse, &T::setAutoReverse).manual();
    cls.property("duration", &T::duration, &T::setDuration).manual();
    cls.property("name", &T::name, &T::setName).manual();
    cls.property("repeatCount", &T::repeatCount, &T::setRepeatCount).manual();
    cls.property("repeatCountIsInfinity", &T::repeatCountIsInfinity, &T::setRepeatCountIsInfinity).manual();
    cls.property("selectedTimingFunctionTitle", &T::selectedTimingFunctionTitle, &T::setSelectedTimingFunctionTitle).manual();
    // Reads the earliest member start, but a write goes through setStartTime, which shifts the
    // whole selection instead of giving each member the same start.
    cls.property("startTime", &T::fromTime, &T::setStartTime).manual();
    cls.property("timingFunction", &T::timingFunction, &T::setTimingFunction).manual();
}

namespace {
// Durations this close to the first member's count as equal: 1.00 and 1.04 read as 1.00, while
// 1.00 and 1.06 read as mixed.
constexpr double kSameDurationTolerance = 0.05;

// The members' common answer: `equal` when every member answers the first one's, else `mixed`.
template <class T, class Read>
T shared(const std::vector<std::shared_ptr<ZVKeyFrameAttribute>>& members, Read read, T mixed, T none) {
    if (members.empty())
        return none;
    // Compared exactly, with no tolerance, so this does not suit durations; duration() has its own
    // loop.
    const T first = read(*members.front());
    for (const auto& m : members)
        if (!(read(*m) == first))
            return mixed;
    return first;
}
} // namespace

ZVMultiKeyframeAttribute::ZVMultiKeyframeAttribute() = default;
ZVMultiKeyframeAttribute::~ZVMultiKeyframeAttribute() = default;

// ---- Selection ----

void ZVMultiKeyframeAttribute::setSelectedTimelines(const TimelineList& timelines) {
    auto announcement = announceChange(QStringLiteral("selectedTimelines"));
    // The list is emptied before the argument is read, so the argument must not be this object's
    // own list.
    selectedTimelines_.clear();
    for (const auto& t : timelines)
        if (t && std::find(selectedTimelines_.begin(), selectedTimelines_.end(), t) == selectedTimelines_.end())
            selectedTimelines_.push_back(t);
}

void ZVMultiKeyframeAttribute::addTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline) {
    // Leaves before the announcement, so a null or already selected timeline causes no change
    // notice.
    if (!timeline || std::find(selectedTimelines_.begin(), selectedTimelines_.end(), timeline) != selectedTimelines_.end())
        return;
    auto announcement = announceChange(QStringLiteral("selectedTimelines"));
    selectedTimelines_.push_back(timeline);
}

void ZVMultiKeyframeAttribute::addTimelines(const TimelineList& timelines) {
    for (const auto& t : timelines)
        addTimeline(t);
}

void ZVMultiKeyframeAttribute::removeTimeline(const std::shared_ptr<ZVKeyPathTimeline>& timeline) {
    auto it = std::find(selectedTimelines_.begin(), selectedTimelines_.end(), timeline);
    if (!timeline || it == selectedTimelines_.end())
        return;
    auto announcement = announceChange(QStringLiteral("selectedTimelines"));
    selectedTimelines_.erase(it);
}

void ZVMultiKeyframeAttribute::removeAllTimelines() { setSelectedTimelines({}); }

void ZVMultiKeyframeAttribute::setOwnerPathGroup(const std::shared_ptr<ZVPathGroup>& layer) {
    // Setting the same layer again keeps the selection as it is; it does not reload the timelines
    // of the current animation. A change to null clears the selection.
    if (layer == ownerPathGroup_.lock())
        return;
    ownerPathGroup_ = layer;
    std::shared_ptr<ZVAnimationListController> controller = layer ? ZVLayerPlayback::controllerOf(*layer) : nullptr;
    setSelectedTimelines(controller ? controller->timelinesForCurrentAnimationAndPathGroup(*layer) : TimelineList{});
}

std::shared_ptr<ZVKeyPathTimeline> ZVMultiKeyframeAttribute::anyAttribute() const {
    return selectedTimelines_.empty() ? nullptr : selectedTimelines_.front();
}

std::vector<std::shared_ptr<ZVKeyFrameAttribute>> ZVMultiKeyframeAttribute::members() const {
    // Built anew on each call, so the setters loop over their own copy even if the selection
    // changes meanwhile. Timelines without an attribute are skipped, so there may be fewer members
    // than selected timelines.
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> out;
    for (const auto& t : selectedTimelines_)
        if (std::shared_ptr<ZVKeyFrameAttribute> a = t->firstKeyframeAttribute())
            out.push_back(a);
    return out;
}

// ---- What the members share ----

std::int32_t ZVMultiKeyframeAttribute::timingFunction() const {
    // -1 stands for members that disagree and 0 for no members, so a caller can tell a mixed
    // selection from an empty one unless a member itself uses these codes.
    return shared<std::int32_t>(members(), [](const ZVKeyFrameAttribute& a) { return a.timingFunction(); }, -1, 0);
}

QString ZVMultiKeyframeAttribute::selectedTimingFunctionTitle() const {
    return shared<QString>(members(), [](const ZVKeyFrameAttribute& a) { return a.selectedTimingFunctionTitle(); },
                           QStringLiteral(""), QString());
}

double ZVMultiKeyframeAttribute::repeatCount() const {
    // Here 0 covers both a mixed and an empty selection.
    return shared<double>(members(), [](const ZVKeyFrameAttribute& a) { return a.repeatCount(); }, 0, 0);
}

bool ZVMultiKeyframeAttribute::repeatCountIsInfinity() const {
    return shared<bool>(members(), [](const ZVKeyFrameAttribute& a) { return a.repeatCountIsInfinity(); }, false, false);
}

bool ZVMultiKeyframeAttribute::autoReverse() const {
    // A mixed selection reads as true, unlike repeatCountIsInfinity(), which reads as false; an
    // empty one is false.
    return shared<bool>(members(), [](const ZVKeyFrameAttribute& a) { return a.autoReverse(); }, true, false);
}

std::int32_t ZVMultiKeyframeAttribute::animationType() const {
    return shared<std::int32_t>(members(), [](const ZVKeyFrameAttribute& a) { return a.animationType(); }, -1, 0);
}

double ZVMultiKeyframeAttribute::duration() const {
    const auto list = members();
    if (list.empty())
        return 0;
    const double first = list.front()->duration();
    // Each member is measured against the first, not against its neighbours: 1.00, 0.96 and 1.04
    // pass and give 1.00, although the last two differ by 0.08.
    for (const auto& m : list)
        if (std::abs(m->duration() - first) > kSameDurationTolerance)
            return 0;
    return first;
}

double ZVMultiKeyframeAttribute::fromTime() const {
    // Stays infinite when there are no members; setStartTime depends on this to end up doing
    // nothing.
    double m = std::numeric_limits<double>::infinity();
    for (const auto& a : members())
        m = std::min(m, a->fromTime());
    return m;
}

const std::vector<double>& ZVMultiKeyframeAttribute::keytimeValues() const {
    std::vector<double> all;
    for (const auto& a : members())
        for (double k : a->keytimes())
            all.push_back(a->fromTime() + a->duration() * k);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    // The returned reference points at this cache, so the next call overwrites what an earlier
    // caller still holds.
    keytimeValuesCache_ = std::move(all);
    return keytimeValuesCache_;
}

// ---- Setters ----

void ZVMultiKeyframeAttribute::setAnimationType(std::int32_t type) {
    for (const auto& a : members())
        a->setAnimationType(type);
}

void ZVMultiKeyframeAttribute::setTimingFunction(std::int32_t code) {
    for (const auto& a : members())
        a->setTimingFunction(code);
}

void ZVMultiKeyframeAttribute::setSelectedTimingFunctionTitle(const QString& title) {
    for (const auto& a : members())
        a->setSelectedTimingFunctionTitle(title);
}

void ZVMultiKeyframeAttribute::setRepeatCount(double v) {
    for (const auto& a : members())
        a->setRepeatCount(v);
}

void ZVMultiKeyframeAttribute::setAutoReverse(bool v) {
    for (const auto& a : members())
        a->setAutoReverse(v);
}

void ZVMultiKeyframeAttribute::setRepeatCountIsInfinity(bool v) {
    for (const auto& a : members())
        a->setRepeatCountIsInfinity(v);
}

void ZVMultiKeyframeAttribute::setDuration(double d) {
    storedDuration_ = d;
    // Members are given the same length, not scaled in proportion: runs of 1 and 3 set to 2 are
    // both asked for 2.
    for (const auto& a : members())
        a->setDuration(d);
}

// ---- Offsets ----

bool ZVMultiKeyframeAttribute::offsetTime(double d) { return offsetTimeForTimelines(d, selectedTimelines_); }

bool ZVMultiKeyframeAttribute::offsetTimeForTimelines(double d, const TimelineList& timelines) {
    // Also stops the infinite offset that setStartTime produces for an empty selection.
    if (!std::isfinite(d))
        return false;
    std::vector<std::shared_ptr<ZVKeyFrameAttribute>> list;
    for (const auto& t : timelines)
        if (std::shared_ptr<ZVKeyFrameAttribute> a = t->firstKeyframeAttribute())
            list.push_back(a);
    // Clamp over every member first: a member that would refuse must not leave the others
    // moved by an amount that undo then takes back from all of them.
    const double valid = ZVGroupKeyframeAttribute::validOffsetForAttributes(list, d);
    std::shared_ptr<ns::UndoManager> um = undoManager();
    // The step captures the timelines and the clamped amount, so undo moves back exactly those
    // timelines even if the selection has changed since. If a request of -3 was clamped to -1,
    // undo applies +1. Running it registers the opposite move, which serves as redo.
    if (um)
        um->registerUndo(selfMulti(), [timelines, valid](ZVMultiKeyframeAttribute& m) {
            m.offsetTimeForTimelines(-valid, timelines);
        });
    // The group step is already filed, so registration goes off only now. A step filed by a member
    // as well would move it back twice on undo. Each disable needs its matching enable, so no
    // early return may be added in between.
    if (um)
        um->disableUndoRegistration();
    for (const auto& a : list)
        a->offsetTime(valid);
    if (um)
        um->enableUndoRegistration();
    postTimeAttributeChanged();
    // True means the offset was finite, not that something moved: an empty list or an offset
    // clamped to 0 also gets here.
    return true;
}

void ZVMultiKeyframeAttribute::setStartTime(double t) {
    // Written as a negation so that NaN is refused along with negative times.
    if (!(t >= 0))
        return;
    // The earliest member lands on t and the others keep their distance, as far as the clamp
    // allows: starts 1 and 3 with t = 2 give an offset of 1, so 2 and 4.
    offsetTime(t - fromTime());
}

void ZVMultiKeyframeAttribute::postTimeAttributeChanged() {
    // The pair carries no value of its own; it tells observers of this key to read the times again
    // after a move.
    willChangeValueForKey(QStringLiteral("timeAttributeChanged"));
    didChangeValueForKey(QStringLiteral("timeAttributeChanged"));
}
