#pragma once
// The neighbours the layer model talks to, as small fakes: a main canvas with an undo manager
// and a code generator, and a virtual-clock run loop that the layer model's delayed messages
// run on. A test fixture installs them in PMGlobalHelper and removes them afterwards.
#include "layers/ZVCanvasServices.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/ca/MediaClock.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

// A timeline's first keyframe attribute: times, type, values per keytime and the selection a
// keyframe write goes through.
struct FakeTrack : ZVLayerKeyframeTrack {
    QString key;
    double from = 0;
    double to = 1;
    std::int32_t type = 1;
    bool firstEnabled = true;
    std::int64_t followsPath = 0;
    std::int64_t rotationMode = 0;
    std::vector<ns::Value> values{cg::Point{}, cg::Point{}};
    std::int64_t selected = -1;
    bool undoDisabled = false;
    std::vector<bool> undoDisabledWhileWriting;
    QString keyPath() const override { return key; }
    double fromTime() const override { return from; }
    double toTime() const override { return to; }
    std::int32_t animationType() const override { return type; }
    bool firstValueEnabled() const override { return firstEnabled; }
    std::int64_t positionType() const override { return followsPath; }
    std::int64_t pathRotationMode() const override { return rotationMode; }
    std::int64_t keytimeCount() const override { return std::int64_t(values.size()); }
    ns::Value valueAtIndex(std::int64_t i) const override {
        return i >= 0 && i < keytimeCount() ? values[std::size_t(i)] : ns::Value();
    }
    std::int64_t keytimeIndexAtTimeOnlyFirstOrLastKeytime(double t, double tolerance) const override {
        if (std::abs(from - t) <= tolerance)
            return 0;
        if (std::abs(to - t) <= tolerance)
            return keytimeCount() - 1;
        return ns::NotFound;
    }
    void setSelectedKeytimeIndex(std::int64_t i) override { selected = i; }
    bool isSelectedKeytimeFirstOrLastKeytime() const override { return selected == 0 || selected == keytimeCount() - 1; }
    void setSelectedKeytimeValue(const ns::Value& v) override {
        undoDisabledWhileWriting.push_back(undoDisabled);
        if (selected >= 0 && selected < keytimeCount())
            values[std::size_t(selected)] = v;
    }
    void setDisableUndo(bool v) override { undoDisabled = v; }
    std::int64_t selectedKeytimeIndex() const override { return selected; }
    // Gradient tracks: one holder per keytime.
    std::vector<std::shared_ptr<ZVGradientHolder>> gradients;
    std::shared_ptr<ZVGradientHolder> selectedKeytimeGradient() const override {
        return selected >= 0 && std::size_t(selected) < gradients.size() ? gradients[std::size_t(selected)] : nullptr;
    }
    std::vector<std::shared_ptr<ZVGradientHolder>> gradientValues() const override { return gradients; }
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
    // Timelines of the current animation by (layer, key path): a span alone, or a whole track.
    std::map<std::pair<const ZVPathGroup*, QString>, TimelineSpan> spans;
    std::map<std::pair<const ZVPathGroup*, QString>, std::shared_ptr<FakeTrack>> tracks;
    std::shared_ptr<FakeTrack> addTrack(const ZVPathGroup& layer, const QString& key, double from, double to) {
        auto track = std::make_shared<FakeTrack>();
        track->key = key;
        track->from = from;
        track->to = to;
        tracks[{&layer, key}] = track;
        return track;
    }
    std::shared_ptr<ZVLayerKeyframeTrack> keyframeTrack(const ZVPathGroup& layer, const QString& keyPath) const override {
        if (auto found = tracks.find({&layer, keyPath}); found != tracks.end())
            return found->second;
        if (auto found = spans.find({&layer, keyPath}); found != spans.end()) {
            auto track = std::make_shared<FakeTrack>();
            track->key = keyPath;
            track->from = found->second.fromTime;
            track->to = found->second.toTime;
            return track;
        }
        return nullptr;
    }
    std::optional<double> earliestTimelineFromTime(const ZVPathGroup& layer) const override {
        std::optional<double> earliest;
        auto consider = [&](const ZVPathGroup* owner, double from) {
            if (owner == &layer)
                earliest = earliest ? std::min(*earliest, from) : from;
        };
        for (const auto& [key, span] : spans)
            consider(key.first, span.fromTime);
        for (const auto& [key, track] : tracks)
            consider(key.first, track->from);
        return earliest;
    }
    // Key paths renamed by kind conversions, per layer, and the ones removed (restored on undo).
    std::vector<std::pair<QString, QString>> lastRenames;
    void convertTimelineKeypaths(ZVPathGroup& layer, const std::vector<std::pair<QString, QString>>& renames,
                                 const std::function<bool(const QString&)>& keep) override {
        lastRenames = renames;
        std::map<std::pair<const ZVPathGroup*, QString>, std::shared_ptr<FakeTrack>> next;
        for (auto& [key, track] : tracks) {
            if (key.first != &layer) {
                next[key] = track;
                continue;
            }
            QString k = key.second;
            for (const auto& [from, to] : renames)
                if (k == from) {
                    k = to;
                    break;
                }
            track->key = k;
            if (keep(k)) {
                next[{&layer, k}] = track;
            } else if (std::shared_ptr<ns::UndoManager> undo = layer.undoManager()) {
                // Removed with undo: undoing puts the timeline back.
                undo->registerUndo(static_cast<const void*>(this), [this, owner = &layer, k, track] {
                    tracks[{owner, k}] = track;
                });
            }
        }
        tracks = std::move(next);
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
    double zoom = 1;
    double scale() const override { return zoom; }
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
    // The selection, as index paths, and what the model inserted into the tree.
    std::vector<ns::IndexPath> selection;
    std::shared_ptr<PMPathGroup> selectedLayer;
    std::vector<ns::IndexPath> selectedIndexPaths() const override { return selection; }
    void setSelectedIndexPaths(const std::vector<ns::IndexPath>& paths) override {
        selection = paths;
        if (paths.empty())
            selectedLayer.reset();
    }
    std::shared_ptr<PMPathGroup> selectedPathContainer() const override { return selectedLayer; }
    bool selectionContains(const PMPathGroup& g) const override { return selectedLayer.get() == &g; }
    std::shared_ptr<ZVLayerKeyframeTrack> selectedTrack;
    std::shared_ptr<ZVLayerKeyframeTrack> selectedKeyframeTrack() const override { return selectedTrack; }
    bool draggingGradient = false;
    bool modifyingGradientUsingMouse() const override { return draggingGradient; }
    std::vector<cg::Color> colorPanelColors;
    void setColorPanelColor(const cg::Color& c) override { colorPanelColors.push_back(c); }
    std::vector<ns::IndexPath> insertedAt;
    void insertItemAtIndexPath(const std::shared_ptr<PMPathGroup>&, const ns::IndexPath& path) override {
        insertedAt.push_back(path);
    }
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

// The canvas frame of the fixtures below.
inline constexpr cg::Rect kCanvasFrame{0, 0, 400, 400};

// Layers placed on a canvas that has a root live layer, so that canvas coordinates, the
// presentation and hit tests are those of a real live tree.
class CanvasLayersTest : public LayersTest {
protected:
    CanvasLayersTest() {
        canvas->root = std::make_shared<ca::Layer>();
        canvas->root->setBounds(kCanvasFrame);
        canvas->root->setPosition({200, 200});
    }
    // The layer on the canvas, its live layer under its parent's (or the canvas's root), fitted.
    std::shared_ptr<ZVPathGroup> placed(std::shared_ptr<ZVPathGroup> g,
                                        const std::shared_ptr<ZVPathGroup>& parent = nullptr) {
        if (parent)
            parent->addChild(g);
        onCanvas(g);
        (parent ? parent->layer() : canvas->root)->addSublayer(g->layer());
        g->updateLayerPath();
        return g;
    }
    static std::shared_ptr<ZVPathGroup> rect(cg::Rect r) {
        return ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect(r), kCanvasFrame);
    }
    void setPlayhead(double t) { canvas->animations->time = t; }
};

} // namespace layerstest
