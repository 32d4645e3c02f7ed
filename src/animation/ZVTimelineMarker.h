#pragma once
// Markers on the timeline's time ruler: a time with a short text and a priority. The document
// options own one ZVTimelineMarkerArray and archive it with the document.
#include "platform/ns/Object.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The time of a marker that has none yet (2^63, as every "no time" answer).
inline constexpr double kZVMarkerNoTime = 9223372036854775808.0;

class ZVTimelineMarker : public ns::Object {
    NS_DECLARE_CLASS(ZVTimelineMarker)
public:
    ZVTimelineMarker() = default;
    double markerTime() const { return markerTime_; }
    void setMarkerTime(double t) { setProperty(markerTime_, t, QStringLiteral("markerTime")); }
    std::int64_t markerPriority() const { return markerPriority_; }
    void setMarkerPriority(std::int64_t p) { setProperty(markerPriority_, p, QStringLiteral("markerPriority")); }
    const QString& info() const { return info_; }
    void setInfo(const QString& info) { setProperty(info_, info, QStringLiteral("info")); }

    // The time is archived as a 32-bit float.
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

private:
    double markerTime_ = kZVMarkerNoTime;
    std::int64_t markerPriority_ = 3;
    QString info_;
};

class ZVTimelineMarkerArray : public ns::Object {
    NS_DECLARE_CLASS(ZVTimelineMarkerArray)
public:
    using Markers = std::vector<std::shared_ptr<ZVTimelineMarker>>;
    ZVTimelineMarkerArray() = default;
    // In insertion order.
    const Markers& timelineMarkers() const { return markers_; }
    void setTimelineMarkers(const Markers& markers) {
        ChangeAnnouncement announce = announceChange(QStringLiteral("timelineMarkers"));
        markers_ = markers;
    }
    std::shared_ptr<ZVTimelineMarker> addTimelineMarkerWithTime(double time, const QString& info, std::int64_t priority);
    // A marker that is not in the list leaves it unchanged.
    void deleteMarker(const std::shared_ptr<ZVTimelineMarker>& marker);

    // The list as keyed-archive data under "markers"; data that does not hold a list of
    // markers reads as an empty list (elements of other classes are dropped).
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

private:
    Markers markers_;
};
