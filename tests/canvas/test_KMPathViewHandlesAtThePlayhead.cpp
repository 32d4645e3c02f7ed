// The selection's frames, snap points and anchor markers of a layer that position keyframes
// move, beside one that stays, as the playhead goes from time to time and as the animation
// plays: each reading is where the canvas shows the layers at that moment.
#include "CanvasTestSupport.h"

#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "layers/ZVPathGroup.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using HandlesAtThePlayheadTest = canvastest::PlayheadClockTest;

// What each selected layer shows now, read off the layer itself.
void expectAsShown(const KMPathView& canvas, const std::vector<std::shared_ptr<ZVPathGroup>>& layers) {
    const auto frames = canvas.boundHandleFrames();
    ASSERT_EQ(frames.size(), layers.size() + 1);
    std::optional<cg::Rect> all;
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const cg::Rect shown = layers[i]->bezierPathBoundsWithoutRotationConvertToCanvasCoordinate(true, true, true);
        EXPECT_EQ(frames[i].rect, shown) << i;
        EXPECT_EQ(canvas.shownSelection().shown[i].anchor, std::optional(layers[i]->presentationAnchorPoint())) << i;
        all = all ? cg::rectUnion(*all, shown) : shown;
    }
    EXPECT_EQ(frames.back().rect, *all);
    EXPECT_EQ(canvas.selectionSnapPoints(), PMPathGroup::snappingPointsFromBound(*all));
}

TEST_F(HandlesAtThePlayheadTest, FramesAndMarkersFollowTheKeyframedLayerFromTimeToTimeAndWhilePlaying) {
    QByteArray bytes;
    {
        auto canvas = KMPathView::make({0, 0, 400, 300});
        ZVDocument document;
        document.setCanvas(canvas);
        auto moving = canvastest::redRectLayer(QStringLiteral("moving"), {10, 10, 30, 30});
        canvas->_setPathContainers({canvastest::redRectLayer(QStringLiteral("still"), {200, 20, 40, 20}), moving});
        bytes = canvastest::savedWithAnimation(document, QStringLiteral("move"),
                                               canvastest::linearPositionTimeline(moving, {25, 25}, {325, 225}));
    }
    auto canvas = KMPathView::make({0, 0, 400, 300});
    ZVDocument document;
    std::shared_ptr<ZVAnimationListController> list = readInstalled(document, canvas, bytes);
    ASSERT_TRUE(list && list->currentAnimation());
    std::vector<std::shared_ptr<ZVPathGroup>> layers;
    for (const auto& root : canvas->roots())
        layers.push_back(std::dynamic_pointer_cast<ZVPathGroup>(root));
    ASSERT_EQ(layers.size(), 2u);
    canvas->selectPathContainers({layers[0], layers[1]});

    std::optional<cg::Rect> before;
    double previous = -1;
    for (double time : {0.5, 1.5, 1.5, 0.0, 1.0}) {
        SCOPED_TRACE(time);
        list->setCurrentTime(time);
        loop.endOfEvent();
        expectAsShown(*canvas, layers);
        const cg::Rect at = canvas->boundHandleFrames()[1].rect;
        if (before && time != previous)
            EXPECT_NE(at, *before) << "the playhead moved the layer";
        before = at;
        previous = time;
    }
    // Played, the animation moves the shown layer with the clock, no layer reporting a change.
    list->setPlayingAnimation(true);
    ASSERT_TRUE(list->playingAnimation());
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        loop.advance(0.25);
        expectAsShown(*canvas, layers);
        const cg::Rect at = canvas->boundHandleFrames()[1].rect;
        EXPECT_NE(at, *before) << "the playing animation moved the layer";
        before = at;
    }
}

} // namespace
