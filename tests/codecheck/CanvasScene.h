// A scene canvas as a document window makes it, without the window: a real (headless) canvas
// with a real animation list and the document's named values, whose code refresh the tests
// drive on a virtual clock.
#pragma once

#include "codeemit/SceneCodeTestSupport.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVKeyframeTypes.h"
#include "bindings/ZVBindContainer.h"
#include "canvas/KMPathView.h"
#include "codegen/ZVAnimationCodeSetting.h"
#include "codegen/ZVCodeGenerator.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"

#include <memory>
#include <vector>

namespace codecheck {

class CanvasScene {
public:
    CanvasScene() {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        canvas = KMPathView::make({0, 0, 320, 240});
        list = ZVAnimationListController::make();
        canvas->setAnimationListController(list);
        canvas->setCodeTextViewVisible(true);
        // The document's named values, as a window gives its canvas.
        canvas->setBindContainer(bindings);
    }
    ~CanvasScene() {
        canvas.reset();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    CanvasScene(const CanvasScene&) = delete;
    CanvasScene& operator=(const CanvasScene&) = delete;

    std::shared_ptr<ZVPathGroup> named(std::shared_ptr<ZVPathGroup> layer, const QString& name,
                                       const std::shared_ptr<ZVPathGroup>& parent = nullptr) {
        layer->setName(name);
        if (parent)
            parent->addChild(layer);
        else
            roots.push_back(layer);
        all.push_back(layer);
        return layer;
    }
    std::shared_ptr<ZVPathGroup> shape(const QString& name, cg::Rect frame, const std::shared_ptr<ZVPathGroup>& parent = nullptr) {
        return named(PMPathGroup::pathRectWithFrame<ZVPathGroup>(frame, {}), name, parent);
    }
    std::shared_ptr<ZVPathGroup> oval(const QString& name, cg::Rect frame, const std::shared_ptr<ZVPathGroup>& parent = nullptr) {
        auto layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect(frame), {});
        layer->setShapeType(PMShapeTypeOval);
        return named(layer, name, parent);
    }
    static std::shared_ptr<ZVPathGroup> mask(std::shared_ptr<ZVPathGroup> layer) {
        layer->storeLayerType(ZVLayerKindMask);
        return layer;
    }
    // Puts the roots on the canvas (their live layers under its backing layer).
    void install() {
        std::vector<std::shared_ptr<PMPathGroup>> tree(roots.begin(), roots.end());
        canvas->_setPathContainers(tree);
    }

    std::shared_ptr<ZVAnimation> animation(const QString& title) {
        auto a = ZVAnimation::animationTitled(title);
        animations.push_back(a);
        list->setAnimations(animations);
        return a;
    }
    // A keyframe (or basic) attribute of `keyPath` on `layer` in `animation`.
    std::shared_ptr<ZVKeyFrameAttribute> attribute(ZVAnimation& animation, const std::shared_ptr<ZVPathGroup>& layer,
                                                   const QString& keyPath, double from, double to, const ns::Array& values,
                                                   std::int32_t type = ZVKeyframeAnimationTypeKeyframe) {
        auto timeline = ZVKeyPathTimeline::timelineWithKeypath(keyPath, layer);
        auto a = scenecode::keyframeAttributeOn(timeline, from, to, values, type);
        animation.addTimeline(timeline);
        return a;
    }
    std::shared_ptr<ZVAnimationCodeSetting> setting(ZVAnimation& a) {
        auto s = std::dynamic_pointer_cast<ZVAnimationCodeSetting>(a.externalObject());
        if (!s) {
            s = std::make_shared<ZVAnimationCodeSetting>();
            a.setExternalObject(s);
        }
        return s;
    }

    std::shared_ptr<ZVCodeGenerator> generator() { return canvas->sceneCodeGenerator(); }
    // The canvas's code refresh, forced: the generator's files of the run.
    void refresh() {
        loop.advance(2.0);
        canvas->updateCodeTextForceUpdate(true, false);
    }

    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<ZVBindContainer> bindings = std::make_shared<ZVBindContainer>();
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<ZVAnimationListController> list;
    std::vector<std::shared_ptr<ZVPathGroup>> roots;
    std::vector<std::shared_ptr<ZVPathGroup>> all; // every layer named, in order
    std::vector<std::shared_ptr<ZVAnimation>> animations;
};

} // namespace codecheck
