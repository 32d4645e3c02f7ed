/*
 * Checks how a layer learns which timelines are selected and how a direct edit reaches a keyframe.
 * The layer asks its canvas for the selected attribute; a plain one leads to its owner timeline, a
 * multi attribute to the list it carries. The edit goes through a track made from the attribute,
 * and the attribute's own values are read afterwards.
 */
#include "AnimationTestSupport.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVLayerKeyframeTrackAdapter.h"
#include "animation/ZVLayerTimelines.h"
#include "animation/ZVMultiKeyframeAttribute.h"
#include "layers/ZVPathGroup.h"

#include <gtest/gtest.h>

namespace {

using animationtest::AnimationTest;
using animationtest::numbers;

// A canvas whose timeline editor has a keyframe attribute selected.
struct SelectingCanvas : animationtest::FakeCanvas {
    using FakeCanvas::FakeCanvas;
    // Tests assign this directly to change the selection; null means that nothing is selected.
    std::shared_ptr<ZVKeyFrameAttribute> selected;
    std::shared_ptr<ZVKeyFrameAttribute> selectedKeyframeAttribute() const override { return selected; }
};

class ZVLayerTimelineSelectionTest : public AnimationTest {
protected:
    // The canvas is declared further down but already exists here, since member initialisers run
    // before the constructor's body.
    ZVLayerTimelineSelectionTest() { layer->setPathView(selecting); }
    std::shared_ptr<SelectingCanvas> selecting = std::make_shared<SelectingCanvas>(&loop);
};

TEST_F(ZVLayerTimelineSelectionTest, SelectedTimelinesFollowTheEditorsSelection) {
    // With nothing selected the result is empty, so callers have to test it before use.
    EXPECT_FALSE(ZVLayerTimelines::selectedTimelines(*layer));

    auto opacity = make(QStringLiteral("opacity"), 0, 1, ns::Value(0.0), ns::Value(1.0));
    auto position =
        make(QStringLiteral("position"), 0, 2, ns::Value(cg::Point{}), ns::Value(cg::Point{5, 5}));
    selecting->selected = position;
    EXPECT_EQ(ZVLayerTimelines::selectedTimelines(*layer),
              (ZVLayerTimelines::TimelineList{position->ownerTimeline()}));

    auto multi = std::make_shared<ZVMultiKeyframeAttribute>();
    // The list comes back in the order given here.
    multi->setSelectedTimelines({opacity->ownerTimeline(), position->ownerTimeline()});
    selecting->selected = multi;
    EXPECT_EQ(ZVLayerTimelines::selectedTimelines(*layer),
              (ZVLayerTimelines::TimelineList{opacity->ownerTimeline(), position->ownerTimeline()}));
}

// A direct edit written into a keyframe reaches the attribute's values, the last keyframe of a
// keyframe-type attribute included.
TEST_F(ZVLayerTimelineSelectionTest, ChangingAKeytimeValueThroughTheLayer) {
    auto a = keyframes(QStringLiteral("opacity"), {0, 1, 2}, numbers({0, 0.5, 1}));
    auto track = zvLayerKeyframeTrack(a);
    // Index 2 is the last keyframe and index 1 an inner one. The first value, 0, is never written,
    // so the values end as 0, 0.75, 0.25.
    layer->changeValueForKeyframeAttribute(*track, 2, ns::Value(0.25));
    layer->changeValueForKeyframeAttribute(*track, 1, ns::Value(0.75));
    EXPECT_EQ(a->values(), numbers({0, 0.75, 0.25}));
}

} // namespace
