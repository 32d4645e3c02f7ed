/*
 * Stores ruler markers and keeps their list. Changes to the list build a new vector and pass it
 * through setTimelineMarkers, so they are announced, while decoding assigns the members directly
 * and announces nothing. The array archives its markers as nested data, and each marker writes its
 * own time, priority and text.
 */
#include "animation/ZVTimelineMarker.h"

#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

#include <algorithm>
#include <cmath>

namespace {

// Writer and reader share these names, and they are stored in archives; a changed name would leave
// values already archived under the old one unread.
const QString kMarkerTimeKey = QStringLiteral("ZVMarkerTimeKey");
const QString kMarkerPriorityKey = QStringLiteral("ZVMarkerPriorityKey");
const QString kMarkerInfoKey = QStringLiteral("ZVMarkerInfoKey");
const QString kMarkersKey = QStringLiteral("markers");

} // namespace

NS_DEFINE_CLASS(ZVTimelineMarker, ns::Object) {
    using T = ZVTimelineMarker;
    cls.property("markerTime", &T::markerTime, &T::setMarkerTime);
    cls.property("markerPriority", &T::markerPriority, &T::setMarkerPriority);
    cls.property("info", &T::info, &T::setInfo);
}

void ZVTimelineMarker::encodeWithCoder(ns::KeyedArchiver& coder) const {
    // The narrowing costs precision, so 0.1 comes back as about 0.100000001. kZVMarkerNoTime is a
    // power of two and survives exactly.
    coder.encodeFloat(static_cast<float>(markerTime_), kMarkerTimeKey);
    coder.encodeInteger(markerPriority_, kMarkerPriorityKey);
    coder.encodeObject(ns::Value(info_), kMarkerInfoKey);
}

bool ZVTimelineMarker::initWithCoder(ns::KeyedUnarchiver& coder) {
    const float t = coder.decodeFloat(kMarkerTimeKey);
    // A time that is no number is "no time yet".
    markerTime_ = std::isfinite(t) ? double(t) : kZVMarkerNoTime;
    // An archive without a priority leaves the member at its initial 3.
    if (coder.containsValueForKey(kMarkerPriorityKey))
        markerPriority_ = coder.decodeInteger(kMarkerPriorityKey);
    info_ = coder.decodeObject(kMarkerInfoKey).toString();
    return !coder.hasFailed();
}

NS_DEFINE_CLASS(ZVTimelineMarkerArray, ns::Object) {}

std::shared_ptr<ZVTimelineMarker> ZVTimelineMarkerArray::addTimelineMarkerWithTime(double time, const QString& info,
                                                                                  std::int64_t priority) {
    // The marker is filled in before it joins the list, so observers of the list meet it complete.
    auto marker = std::make_shared<ZVTimelineMarker>();
    marker->setInfo(info);
    marker->setMarkerPriority(priority);
    marker->setMarkerTime(time);
    Markers next = markers_;
    next.push_back(marker);
    setTimelineMarkers(next);
    return marker;
}

void ZVTimelineMarkerArray::deleteMarker(const std::shared_ptr<ZVTimelineMarker>& marker) {
    // Compares pointers, so another marker with equal time and text does not match.
    auto at = std::find(markers_.begin(), markers_.end(), marker);
    if (at == markers_.end())
        return;
    Markers next = markers_;
    // The iterator belongs to markers_, not to the copy, so its offset is carried over: a marker
    // found at index 2 is erased at index 2 of the copy.
    next.erase(next.begin() + (at - markers_.begin()));
    setTimelineMarkers(next);
}

void ZVTimelineMarkerArray::encodeWithCoder(ns::KeyedArchiver& coder) const {
    ns::Array list;
    for (const auto& m : markers_)
        if (m)
            list.push_back(ns::Value(m));
    coder.encodeArchivedData(ns::Value(list), kMarkersKey);
}

bool ZVTimelineMarkerArray::initWithCoder(ns::KeyedUnarchiver& coder) {
    Markers read;
    const ns::Value list = coder.decodeArchivedData(kMarkersKey);
    for (const ns::Value& v : list.toArray())
        if (auto m = v.toObjectOf<ZVTimelineMarker>())
            read.push_back(std::move(m));
    markers_ = std::move(read);
    return !coder.hasFailed();
}
