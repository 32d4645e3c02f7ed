#pragma once
// Scenes for the layer and animation code: scene layers placed on a canvas root layer the way
// the canvas places them, keyframe attributes on their timelines, animations that list them by
// layer, and a generator (with the scene code writer) wired to that canvas.
#include "../codegen/CodegenFakes.h"
#include "../layers/LayersTestSupport.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "codeemit/ZVSceneCodeWriter.h"
#include "codegen/ZVAnimationCodeSetting.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"

#include <map>
#include <memory>
#include <vector>

namespace scenecode {

using codegen_test::s;

// A canvas with a root live layer and its layers by identifier.
struct SceneCanvas : codegen_test::FakeCanvas {
    SceneCanvas() { root = ca::Layer::layer(); }
};

// A keyframe (or basic) attribute of `values` on `timeline`, from `from` to `to` seconds:
// keyframes evenly spaced, or the first and last value as from and to values.
inline std::shared_ptr<ZVKeyFrameAttribute> keyframeAttributeOn(const std::shared_ptr<ZVKeyPathTimeline>& timeline,
                                                                double from, double to, const ns::Array& values,
                                                                std::int32_t type) {
    auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(from, to, values.front(), values.back(), timeline);
    timeline->setKeyframes({a});
    a->setAnimationType(type);
    if (type == ZVKeyframeAnimationTypeKeyframe) {
        a->setKeytimes(zvkeyframe::evenlySpacedKeytimes(values.size()));
        a->setValues(values);
    } else {
        a->setFromValue(values.front());
        a->setToValue(values.back());
        a->setEnabledValues({true, true, false});
    }
    return a;
}

// An animation whose timelines are listed by layer.
struct SceneAnimation : codegen_test::FakeAnimation {
    using FakeAnimation::FakeAnimation;
    std::vector<ZVCodeLayerTimelines> entries;
    std::vector<ZVCodeLayerTimelines> layerTimelines() const override { return entries; }
};

class SceneCodeTest : public layerstest::LayersTest {
public:
    SceneCodeTest() {
        scene->height = 200;
        scene->root->setBounds({{0, 0}, {300, 200}});
        scene->root->setPosition({150, 100});
        generator = std::make_shared<ZVCodeGenerator>(defaults, ZVCodeGenerator::TemplateReader{}, &center);
        generator->setPathView(scene);
        generator->setAnimationController(scene->animations);
        generator->setTodayDate(QStringLiteral("1/2/25"));
        generator->setAppVersion(QStringLiteral("1.0"));
        ZVSceneCodeWriter::installOn(*generator);
        writer = std::static_pointer_cast<ZVSceneCodeWriter>(generator->sceneCodeWriter());
        generator->setPrefixVarnameType(0);
    }

    // Places a layer under `parent` (a root when null), as the canvas does.
    std::shared_ptr<ZVPathGroup> place(std::shared_ptr<ZVPathGroup> layer, const QString& name,
                                       const std::shared_ptr<ZVPathGroup>& parent = nullptr) {
        layer->setName(name);
        if (parent) {
            parent->addChild(layer);
            parent->layer()->addSublayer(layer->layer());
        } else {
            roots.push_back(layer);
            scene->root->addSublayer(layer->layer());
        }
        layer->updateLayerPath();
        scene->byId[layer->uniqueIdentifier()] = layer;
        return layer;
    }
    std::shared_ptr<ZVPathGroup> shape(const QString& name, cg::Rect frame,
                                       const std::shared_ptr<ZVPathGroup>& parent = nullptr) {
        return place(PMPathGroup::pathRectWithFrame<ZVPathGroup>(frame, {}), name, parent);
    }
    std::shared_ptr<ZVPathGroup> oval(const QString& name, cg::Rect frame,
                                      const std::shared_ptr<ZVPathGroup>& parent = nullptr) {
        auto layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect(frame), {});
        layer->setShapeType(PMShapeTypeOval);
        return place(layer, name, parent);
    }

    // Sets the generator's target and language (and the newer Swift spelling).
    void target(std::int32_t codeType, std::int32_t language) {
        generator->setCodeType(codeType);
        generator->setLanguageType(language);
    }
    // Statements written whole with bare names, the way a main run asks for them.
    void statements(bool on = true) {
        generator->setGlobalAttributeOption(on ? std::uint32_t(ZVCodeAttributeSetStatement) : 0u);
        generator->setPrefixVarnameType(0);
    }

    // A keyframe attribute of `keyPath` on `layer`'s timeline in `animation` (basic or keyframe);
    // with `owned` the layer owns the timeline (the preview reads the layer through it).
    std::shared_ptr<ZVKeyFrameAttribute> attribute(SceneAnimation& animation, const std::shared_ptr<ZVPathGroup>& layer,
                                                   const QString& keyPath, double from, double to, const ns::Array& values,
                                                   std::int32_t type = ZVKeyframeAnimationTypeKeyframe, bool owned = false) {
        auto timeline = ZVKeyPathTimeline::timelineWithKeypath(keyPath, owned ? layer : nullptr);
        timelines.push_back(timeline);
        auto a = keyframeAttributeOn(timeline, from, to, values, type);
        ZVCodeLayerTimelines* entry = nullptr;
        for (auto& e : animation.entries)
            if (e.layer == layer)
                entry = &e;
        if (!entry) {
            animation.entries.push_back({layer, {}, nullptr});
            entry = &animation.entries.back();
        }
        entry->timelines.push_back({timeline, true});
        return a;
    }
    std::shared_ptr<SceneAnimation> animation(const QString& title, double duration = 2) {
        auto a = std::make_shared<SceneAnimation>(title, duration);
        scene->animations->list.push_back(a);
        return a;
    }
    // The code setting the generator keeps on an animation.
    std::shared_ptr<ZVAnimationCodeSetting> setting(SceneAnimation& a) {
        auto s = generator->codeSettingForAnimation(a);
        s->setTempAnimationDuration(a.duration());
        return s;
    }

    std::shared_ptr<ns::UserDefaults> defaults = std::make_shared<ns::UserDefaults>();
    ns::NotificationCenter center;
    std::shared_ptr<SceneCanvas> scene = std::make_shared<SceneCanvas>();
    std::shared_ptr<ZVCodeGenerator> generator;
    std::shared_ptr<ZVSceneCodeWriter> writer;
    ZVCodeGenerator::Roots roots;
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> timelines;
};

} // namespace scenecode
