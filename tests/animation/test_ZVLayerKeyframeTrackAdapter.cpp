#include "animation/ZVLayerKeyframeTrackAdapter.h"

#include "AnimationTestSupport.h"

namespace {

using animationtest::AnimationTest;

class ZVLayerKeyframeTrackAdapterTest : public AnimationTest {};

// The layer model edits a keyframe attribute through the adapter: times, type, values, and a
// write into the selected end keyframe.
TEST_F(ZVLayerKeyframeTrackAdapterTest, ReadsAndWritesTheAttribute) {
    EXPECT_FALSE(zvLayerKeyframeTrack(nullptr));
    auto t = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("position"), layer);
    t->addKeyframefromTime(1, 3, ns::Value(cg::Point{10, 10}), ns::Value(cg::Point{90, 90}));
    std::shared_ptr<ZVLayerKeyframeTrack> track = zvLayerKeyframeTrack(t->firstKeyframeAttribute());
    ASSERT_TRUE(track);
    EXPECT_EQ(track->keyPath(), QStringLiteral("position"));
    EXPECT_EQ(track->fromTime(), 1);
    EXPECT_EQ(track->toTime(), 3);
    EXPECT_EQ(track->keytimeCount(), 2);
    EXPECT_EQ(track->valueAtIndex(1).toPoint(), (cg::Point{90, 90}));
    EXPECT_TRUE(track->valueAtIndex(5).isNil());
    EXPECT_EQ(track->keytimeIndexAtTimeOnlyFirstOrLastKeytime(3.01, 0.03), 1);
    EXPECT_EQ(track->keytimeIndexAtTimeOnlyFirstOrLastKeytime(2, 0.03), ns::NotFound);
    track->setSelectedKeytimeIndex(1);
    EXPECT_TRUE(track->isSelectedKeytimeFirstOrLastKeytime());
    track->setSelectedKeytimeValue(ns::Value(cg::Point{95, 97}));
    EXPECT_EQ(track->valueAtIndex(1).toPoint(), (cg::Point{95, 97}));
}

} // namespace
