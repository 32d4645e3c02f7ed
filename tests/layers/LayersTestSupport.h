#pragma once
// The neighbours the layer model talks to, as small fakes: a main canvas with an undo manager
// and a code generator, and a virtual-clock run loop that the layer model's delayed messages
// run on. A test fixture installs them in PMGlobalHelper and removes them afterwards.
#include "layers/ZVCanvasServices.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/MediaClock.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace layerstest {

struct FakeCodeGenerator : PMCodeGeneratorInterface {
    int type = ZVCodeTypeIOS;
    std::int32_t codeType() const override { return type; }
    bool useSpriteKitOrigin() const override { return false; }
};

struct FakeAnimationList : ZVAnimationListInterface {
    double time = 0;
    bool playing = false;
    double currentTime() const override { return time; }
    void setCurrentTime(double t) override { time = t; }
    bool playingAnimation() const override { return playing; }
    int scrubs = 0;  // preview refreshes that reached the animation list
    void setLayerAnimationTimeOffsetUsingCurrentTime(ZVPathGroup&) override { ++scrubs; }
    std::vector<bool> rebuilds;  // preview rebuilds, each with whether handles were re-shown
    void updateLayerAndResumeTimeFromPresentationTime(ZVPathGroup&, bool handles) override { rebuilds.push_back(handles); }
    // Timelines of the current animation by (layer, key path).
    std::map<std::pair<const ZVPathGroup*, QString>, TimelineSpan> spans;
    std::optional<TimelineSpan> timelineSpan(const ZVPathGroup& layer, const QString& keyPath) const override {
        auto found = spans.find({&layer, keyPath});
        return found == spans.end() ? std::nullopt : std::optional<TimelineSpan>(found->second);
    }
};

struct FakeCanvas : PMPathViewInterface, ZVPathViewInterface {
    std::shared_ptr<ns::UndoManager> undo;
    std::shared_ptr<FakeCodeGenerator> generator = std::make_shared<FakeCodeGenerator>();
    std::shared_ptr<FakeAnimationList> animations = std::make_shared<FakeAnimationList>();
    int codeRefreshes = 0;
    double height = 400;

    explicit FakeCanvas(ns::RunLoop* loop) : undo(std::make_shared<ns::UndoManager>(loop)) {}
    PMMainFirstResponder mainFirstResponder() const override { return PMMainFirstResponderCanvas; }
    QString uniqueId() const override { return QStringLiteral("canvas-1"); }
    std::shared_ptr<PMAnimationListInterface> animationListController() const override { return animations; }
    double scale() const override { return 1; }
    double pathViewHeight() const override { return height; }
    std::shared_ptr<PMCodeGeneratorInterface> codeGenerator() const override { return generator; }
    std::shared_ptr<ns::UndoManager> undoManager() const override { return undo; }
    void updateCodeText() override { ++codeRefreshes; }
    int handleReshows = 0;
    void hideThenShowPathHandleAfterDelay() override { ++handleReshows; }
    bool modifyingRotation = false;
    void setModifyingRotation(bool v) override { modifyingRotation = v; }
    void _setNotModifyingRotation() override { modifyingRotation = false; }
    QString selectedAttributeOwner;  // identifier of the selected keyframe attribute's layer
    QString selectedKeyframeAttributeOwnerIdentifier() const override { return selectedAttributeOwner; }
    void clearSelectedKeyframeAttribute() override { selectedAttributeOwner.clear(); }
    std::shared_ptr<ca::Layer> root;  // the canvas's root live layer, when a test gives one
    std::shared_ptr<ca::Layer> layer() const override { return root; }
    int selectionBoundsUpdates = 0;
    void updateSelectionBoundsForSelectedPathContainers() override { ++selectionBoundsUpdates; }
};

// Installs a main canvas and a virtual loop (and a virtual media clock) for one test.
class LayersTest : public ::testing::Test {
protected:
    LayersTest() {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        PMGlobalHelper::sharedInstance().setMainPathView(canvas);
    }
    ~LayersTest() override {
        PMGlobalHelper::sharedInstance().setMainPathView(nullptr);
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    // Ends the current event: the undo manager closes its by-event group.
    void endEvent() { loop.endOfEvent(); }
    // Puts a scene layer on the fake canvas, with its undo manager, and builds its live layer.
    std::shared_ptr<ZVPathGroup> onCanvas(std::shared_ptr<ZVPathGroup> g) {
        g->setPathView(canvas);
        g->setUndoManager(canvas->undo);
        g->layer();
        return g;
    }

    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    ca::VirtualMediaClock clock;
    std::shared_ptr<FakeCanvas> canvas = std::make_shared<FakeCanvas>(&loop);
};

} // namespace layerstest
