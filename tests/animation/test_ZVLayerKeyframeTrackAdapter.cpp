/*
 * Reads and edits a keyframe attribute through the track interface that the layer model uses. A
 * track is obtained from an attribute, a keytime is selected on it, and a write then goes to that
 * selected keytime. The second test covers gradients, where what matters is which object is
 * answered and not only its contents.
 */
#include "animation/ZVLayerKeyframeTrackAdapter.h"

#include "AnimationTestSupport.h"
#include "layers/ZVGradientHolder.h"

namespace {

using animationtest::AnimationTest;

class ZVLayerKeyframeTrackAdapterTest : public AnimationTest {};

// The layer model edits a keyframe attribute through the adapter: times, type, values, and a
// write into the selected end keyframe.
TEST_F(ZVLayerKeyframeTrackAdapterTest, ReadsAndWritesTheAttribute) {
    // No attribute gives no track, so callers can pass on an empty result and test the track
    // instead.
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
    // An index past the last keytime answers nil instead of failing; with two keytimes the valid
    // indices are 0 and 1.
    EXPECT_TRUE(track->valueAtIndex(5).isNil());
    // The second argument is a tolerance in seconds: 3.01 is within 0.03 of the end at 3 and gives
    // index 1, while 2 is near neither end.
    EXPECT_EQ(track->keytimeIndexAtTimeOnlyFirstOrLastKeytime(3.01, 0.03), 1);
    EXPECT_EQ(track->keytimeIndexAtTimeOnlyFirstOrLastKeytime(2, 0.03), ns::NotFound);
    // The selection has to come first, as the write below takes no index of its own.
    track->setSelectedKeytimeIndex(1);
    EXPECT_TRUE(track->isSelectedKeytimeFirstOrLastKeytime());
    track->setSelectedKeytimeValue(ns::Value(cg::Point{95, 97}));
    EXPECT_EQ(track->valueAtIndex(1).toPoint(), (cg::Point{95, 97}));
}

// A gradient track: two adapters of one attribute are one track, and the layer model reaches
// the keyframes' gradients (every one, and the selected keytime's).
TEST_F(ZVLayerKeyframeTrackAdapterTest, GradientKeyframes) {
    auto t = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("gradient"), layer);
    auto from = ZVGradientHolder::make();
    auto to = ZVGradientHolder::make();
    t->addKeyframefromTime(0, 2, ns::Value(from), ns::Value(to));
    std::shared_ptr<ZVLayerKeyframeTrack> track = zvLayerKeyframeTrack(t->firstKeyframeAttribute());
    // A second adapter is requested for the same attribute, so the comparison goes through the
    // identity and not the track pointers.
    EXPECT_EQ(track->attributeIdentity(), zvLayerKeyframeTrack(t->firstKeyframeAttribute())->attributeIdentity());
    auto other = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("gradient"), layer);
    other->addKeyframefromTime(0, 2, ns::Value(ZVGradientHolder::make()), ns::Value(ZVGradientHolder::make()));
    // Same key path, same layer and same times, yet a different identity: it follows the attribute
    // and not what the attribute describes.
    EXPECT_NE(track->attributeIdentity(), zvLayerKeyframeTrack(other->firstKeyframeAttribute())->attributeIdentity());
    std::vector<std::shared_ptr<ZVGradientHolder>> holders;
    for (const ns::Value& v : t->firstKeyframeAttribute()->values())
        holders.push_back(v.toObjectOf<ZVGradientHolder>());
    ASSERT_EQ(holders.size(), 2u);
    // Shared pointers compare by address, so equal copies would fail. An edit made through the
    // track therefore reaches the attribute.
    EXPECT_EQ(track->gradientValues(), holders) << "the keyframes' own gradients, to edit in place";
    track->setSelectedKeytimeIndex(1);
    EXPECT_EQ(track->selectedKeytimeIndex(), 1);
    EXPECT_TRUE(track->selectedKeytimeGradient());
}

} // namespace
