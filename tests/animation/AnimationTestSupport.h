#pragma once
// The neighbours a keyframe attribute talks to: a real scene layer for it to animate, and as
// small fakes that layer's canvas (with a code generator, an undo manager and a root live layer), the document's
// animation list, and a virtual-clock run loop for the delayed refreshes. A fixture installs
// them in PMGlobalHelper and removes them afterwards.
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathViewModelInterface.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVShadowHolder.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace animationtest {

struct FakeCodeGenerator : ns::Object, PMCodeGeneratorInterface {
    std::int32_t type = ZVCodeTypeIOS;
    std::int32_t codeType() const override { return type; }
    bool useSpriteKitOrigin() const override { return false; }
};

// The document's animation list: records the preview refreshes a scene layer asks of it.
struct FakeAnimationList : ZVAnimationListInterface, ZVKeyframeAnimationList {
    double time = 0;
    bool playing = false;
    int totalDurationRequests = 0;
    int scrubs = 0;              // immediate re-applications of a layer's preview
    std::vector<bool> rebuilds;  // delayed rebuilds, each with whether handles were re-shown
    double currentTime() const override { return time; }
    void setCurrentTime(double t) override { time = t; }
    bool playingAnimation() const override { return playing; }
    void setLayerAnimationTimeOffsetUsingCurrentTime(ZVPathGroup&) override { ++scrubs; }
    void updateLayerAndResumeTimeFromPresentationTime(ZVPathGroup&, bool handles) override { rebuilds.push_back(handles); }
    void setNeedsUpdateTotalDuration() override { ++totalDurationRequests; }
};

struct FakeCanvas : PMPathViewInterface, ZVPathViewInterface, ZVKeyframeCanvas, PMPathViewModelInterface {
    std::shared_ptr<ns::UndoManager> undo;
    std::shared_ptr<FakeCodeGenerator> generator = std::make_shared<FakeCodeGenerator>();
    std::shared_ptr<FakeAnimationList> animations = std::make_shared<FakeAnimationList>();
    std::shared_ptr<ca::Layer> root = ca::Layer::layer();
    std::map<QString, std::shared_ptr<ZVPathGroup>> layersById;
    std::vector<std::shared_ptr<PMPathGroup>> roots; // the top of the layer tree, in order
    int codeRefreshes = 0;
    double height = 500;
    bool dragging = false;
    bool easing = false;
    bool draggingGradient = false;
    int handleFlashes = 0;

    explicit FakeCanvas(ns::RunLoop* loop) : undo(std::make_shared<ns::UndoManager>(loop)) {
        root->setBounds({0, 0, 800, height});
    }
    PMMainFirstResponder mainFirstResponder() const override { return PMMainFirstResponderCanvas; }
    QString uniqueId() const override { return QStringLiteral("canvas-1"); }
    std::shared_ptr<PMAnimationListInterface> animationListController() const override { return animations; }
    double scale() const override { return 1; }
    double pathViewHeight() const override { return height; }
    std::shared_ptr<PMCodeGeneratorInterface> codeGenerator() const override { return generator; }
    std::shared_ptr<ns::UndoManager> undoManager() const override { return undo; }
    void updateCodeText() override { ++codeRefreshes; }

    std::shared_ptr<ZVPathGroup> pathGroupWithUniqueId(const QString& id) const override {
        auto it = layersById.find(id);
        return it == layersById.end() ? nullptr : it->second;
    }
    cg::Rect frame() const override { return {0, 0, 800, height}; }
    std::shared_ptr<ca::Layer> layer() const override { return root; }
    bool isLeftMouseDragInProgress() const override { return dragging; }
    bool useTorvikEasingFunction() const override { return easing; }
    bool modifyingGradientUsingMouse() const override { return draggingGradient; }
    void hideThenShowPathHandleAfterDelayTime(double) override { ++handleFlashes; }
    std::vector<std::shared_ptr<PMPathGroup>>& pathContainers() override { return roots; }
    void setSelectedBezierElement(const std::shared_ptr<PMBezierElement>&) override {}
    std::shared_ptr<PMSelectBezierElementArray> selectBezierElementArray() override { return nullptr; }
    std::shared_ptr<PMKnobsInterface> knobs() override { return nullptr; }

    // A scene layer of the canvas: a 100 × 100 oval shape layer named `name`, its live layer
    // at `position` under the root, found by `identifier`.
    std::shared_ptr<ZVPathGroup> addLayer(const QString& identifier, const QString& name, cg::Point position,
                                          const std::shared_ptr<PMPathViewInterface>& self) {
        auto g = ZVPathGroup::makeOval();
        g->setUniqueIdentifier(identifier);
        g->setNameWithoutNotification(name);
        g->setPathView(self);
        auto live = g->layer();
        live->setBounds({0, 0, 100, 100});
        live->setPosition(position);
        root->addSublayer(live);
        layersById[identifier] = g;
        roots.push_back(g);
        return g;
    }
};

// Notifications of one name, as they were posted.
struct PostedNotifications {
    explicit PostedNotifications(const QString& name)
        : token(ns::NotificationCenter::defaultCenter().addObserver(
              name, ns::Value(), [this](const ns::Notification& n) { posted.push_back(n); })) {}
    std::vector<ns::Notification> posted;
    ns::NotificationCenter::Token token;
};

class AnimationTest : public ::testing::Test {
protected:
    AnimationTest() {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        PMGlobalHelper::sharedInstance().setMainPathView(canvas);
        layer = canvas->addLayer(QStringLiteral("p-1"), QStringLiteral("oval"), {200, 300}, canvas);
    }
    ~AnimationTest() override {
        PMGlobalHelper::sharedInstance().setMainPathView(nullptr);
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }

    // An attribute of `keypath` on the fake layer, made by the factory through a timeline.
    std::shared_ptr<ZVKeyFrameAttribute> make(const QString& keypath, double from, double to, const ns::Value& fromValue,
                                              const ns::Value& toValue) {
        auto timeline = ZVKeyPathTimeline::timelineWithKeypath(keypath, layer);
        timelines.push_back(timeline);
        auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(from, to, fromValue, toValue, timeline);
        timeline->setKeyframes({a});
        return a;
    }

    // A keyframe attribute of `keypath` with keytimes at `times` (seconds) and `values`.
    std::shared_ptr<ZVKeyFrameAttribute> keyframes(const QString& keypath, const std::vector<double>& times,
                                                   const ns::Array& values) {
        auto a = make(keypath, times.front(), times.back(), values.front(), values.back());
        std::vector<double> keys;
        for (double t : times)
            keys.push_back((t - times.front()) / (times.back() - times.front()));
        a->setKeytimes(keys);
        a->setValues(values);
        a->updateKeytimeValues();
        return a;
    }

    // Ends the current event: the undo manager closes its by-event group.
    void endEvent() { loop.endOfEvent(); }
    // The layer of the tests takes another kind; its live layer stays as it is.
    void setKind(int kind) { layer->storeLayerType(kind); }
    // The delayed preview rebuilds the layer asked of the animation list until now (true
    // where the handles are shown again), then forgets them.
    std::vector<bool> takePreviewRebuilds() {
        loop.advance(0.1);
        std::vector<bool> r = std::move(canvas->animations->rebuilds);
        canvas->animations->rebuilds.clear();
        return r;
    }

    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<FakeCanvas> canvas = std::make_shared<FakeCanvas>(&loop);
    std::shared_ptr<ZVPathGroup> layer;
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> timelines;
};

inline ns::Array numbers(std::initializer_list<double> list) {
    ns::Array a;
    for (double d : list)
        a.emplace_back(d);
    return a;
}

// A shadow with offset (0, −3), as the live layers default to.
inline std::shared_ptr<ZVShadowHolder> shadowHolder(double radius, double opacity = 0.33,
                                                    std::optional<cg::Color> color = cg::Color::blackColor()) {
    auto h = ZVShadowHolder::make();
    h->setShadowColorNS(color);
    h->setShadowOpacity(opacity);
    h->setShadowRadius(radius);
    h->setShadowOffset({0, -3});
    return h;
}

// A gradient from `first` to blue between two points.
inline std::shared_ptr<ZVGradientHolder> gradientHolder(cg::Color first, cg::Point start, cg::Point end) {
    return ZVGradientHolder::initWithGradient(cg::Gradient(first, cg::Color::blueColor()), start, end);
}

inline std::vector<double> asDoubles(const ns::Array& a) {
    std::vector<double> out;
    for (const ns::Value& v : a)
        out.push_back(v.toDouble());
    return out;
}

} // namespace animationtest
