#pragma once
// The neighbours a keyframe attribute talks to, as small fakes: the layer it animates, that
// layer's canvas (with a code generator, an undo manager and a root live layer), the document's
// animation list, and a virtual-clock run loop for the delayed refreshes. A fixture installs
// them in PMGlobalHelper and removes them afterwards.
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "layers/ZV3DTransform.h"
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

struct FakeAnimationList : PMAnimationListInterface, ZVKeyframeAnimationList {
    double time = 0;
    int totalDurationRequests = 0;
    double currentTime() const override { return time; }
    void setCurrentTime(double t) override { time = t; }
    void setNeedsUpdateTotalDuration() override { ++totalDurationRequests; }
};

struct FakeLayer;

struct FakeCanvas : PMPathViewInterface, ZVPathViewInterface, ZVKeyframeCanvas {
    std::shared_ptr<ns::UndoManager> undo;
    std::shared_ptr<FakeCodeGenerator> generator = std::make_shared<FakeCodeGenerator>();
    std::shared_ptr<FakeAnimationList> animations = std::make_shared<FakeAnimationList>();
    std::shared_ptr<ca::Layer> root = ca::Layer::layer();
    std::map<QString, std::shared_ptr<ZVKeyframeLayer>> layersById;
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

    std::shared_ptr<ZVKeyframeLayer> pathGroupWithUniqueId(const QString& id) const override {
        auto it = layersById.find(id);
        return it == layersById.end() ? nullptr : it->second;
    }
    cg::Rect frame() const override { return {0, 0, 800, height}; }
    std::shared_ptr<ca::Layer> layer() const override { return root; }
    bool isLeftMouseDragInProgress() const override { return dragging; }
    bool useTorvikEasingFunction() const override { return easing; }
    bool modifyingGradientUsingMouse() const override { return draggingGradient; }
    void hideThenShowPathHandleAfterDelayTime(double) override { ++handleFlashes; }
};

// A scene layer as the attribute sees it: a kind, a name, a live layer under the canvas's
// root, and counters of what the attribute asked of it.
struct FakeLayer : ZVKeyframeLayer {
    int kind = 1;
    QString layerName = QStringLiteral("oval");
    QString identifier = QStringLiteral("p-1");
    cg::Point anchor{0.5, 0.5};
    std::weak_ptr<FakeCanvas> canvas;
    std::shared_ptr<ca::Layer> live;
    std::size_t children = 0;
    double effectSpan = 0;
    std::vector<int> previewRequests; // the value types of _setNeedUpdateAnimationFromType, -1 for the plain one
    int immediatePreviews = 0;
    std::map<QString, ns::Value> modelValues;

    int layerType() const override { return kind; }
    QString name() const override { return layerName; }
    QString uniqueIdentifier() const override { return identifier; }
    cg::Point anchorPoint() const override { return anchor; }
    std::shared_ptr<PMPathViewInterface> pathView() const override { return canvas.lock(); }
    std::shared_ptr<ca::Layer> layer() override { return live; }
    std::size_t childrenCount() const override { return children; }
    std::shared_ptr<ZV3DTransform> zvTransform() override { return ZV3DTransform::make(); }
    std::shared_ptr<ZV3DTransform> zvInstanceTransform() override { return ZV3DTransform::make(); }
    std::shared_ptr<ZVShadowHolder> shadow;
    std::shared_ptr<ZVGradientHolder> gradient;
    std::shared_ptr<ZVShadowHolder> zvShadow() override { return shadow; }
    std::shared_ptr<ZVGradientHolder> zvGradient() override { return gradient; }
    double maxDurationOfEffectAttribute(const ZVKeyFrameAttribute&, std::size_t) override { return effectSpan; }
    void _setNeedUpdateAnimationFromType(int type) override { previewRequests.push_back(type); }
    void _setNeedUpdateAnimation() override { previewRequests.push_back(-1); }
    void updatePresentationLayerAnimation() override { ++immediatePreviews; }
    void setLayerValueForKey(const ns::Value& value, const QString& key) override { modelValues[key] = value; }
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
        layer->canvas = canvas;
        layer->live = ca::ShapeLayer::layer();
        layer->live->setBounds({0, 0, 100, 100});
        layer->live->setPosition({200, 300});
        canvas->root->addSublayer(layer->live);
        canvas->layersById[layer->identifier] = layer;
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

    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<FakeCanvas> canvas = std::make_shared<FakeCanvas>(&loop);
    std::shared_ptr<FakeLayer> layer = std::make_shared<FakeLayer>();
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> timelines;
};

inline ns::Array numbers(std::initializer_list<double> list) {
    ns::Array a;
    for (double d : list)
        a.emplace_back(d);
    return a;
}

inline std::vector<double> asDoubles(const ns::Array& a) {
    std::vector<double> out;
    for (const ns::Value& v : a)
        out.push_back(v.toDouble());
    return out;
}

} // namespace animationtest
