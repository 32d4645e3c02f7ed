/*
 * Puts a list of timeline markers through a keyed archive and back, then checks the objects in
 * memory. One helper encodes the list to bytes and decodes it again, and the first test compares
 * order, text, priority and time on the result. The second test needs no archive: it looks at a
 * fresh marker's defaults and at removal from a list.
 */
#include "animation/ZVTimelineMarker.h"

#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

#include <gtest/gtest.h>

namespace {

// The cast gives null when decoding fails or yields another class, so callers assert the result
// before they use it.
std::shared_ptr<ZVTimelineMarkerArray> roundTrip(const std::shared_ptr<ZVTimelineMarkerArray>& list) {
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(list));
    return std::dynamic_pointer_cast<ZVTimelineMarkerArray>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
}

TEST(ZVTimelineMarker, ListRoundTripKeepsOrderAndNarrowsTimes) {
    auto list = std::make_shared<ZVTimelineMarkerArray>();
    list->addTimelineMarkerWithTime(1.3, QStringLiteral("Intro"), 1);
    list->addTimelineMarkerWithTime(0.5, QStringLiteral("Beat"), 3);
    auto back = roundTrip(list);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->timelineMarkers().size(), 2u);
    const auto& first = back->timelineMarkers()[0];
    // The time passes through single precision: 1.3 becomes 1.3f, roughly 1.29999995, hence
    // exactly double(1.3f) and a little below the double 1.3.
    EXPECT_EQ(first->markerTime(), double(1.3f));
    EXPECT_LT(first->markerTime(), 1.3);
    EXPECT_EQ(first->info(), QStringLiteral("Intro"));
    EXPECT_EQ(first->markerPriority(), 1);
    EXPECT_EQ(back->timelineMarkers()[1]->info(), QStringLiteral("Beat"));

    auto empty = roundTrip(std::make_shared<ZVTimelineMarkerArray>());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->timelineMarkers().empty());
}

TEST(ZVTimelineMarker, DefaultsAndDeleting) {
    ZVTimelineMarker m;
    EXPECT_EQ(m.markerTime(), kZVMarkerNoTime);
    EXPECT_EQ(m.markerPriority(), 3);
    auto list = std::make_shared<ZVTimelineMarkerArray>();
    auto a = list->addTimelineMarkerWithTime(1, QStringLiteral("a"), 3);
    auto b = list->addTimelineMarkerWithTime(2, QStringLiteral("b"), 3);
    // A marker that was never added matches no entry, so both stay.
    list->deleteMarker(std::make_shared<ZVTimelineMarker>());
    EXPECT_EQ(list->timelineMarkers().size(), 2u);
    list->deleteMarker(a);
    ASSERT_EQ(list->timelineMarkers().size(), 1u);
    EXPECT_EQ(list->timelineMarkers()[0], b);
}

} // namespace
