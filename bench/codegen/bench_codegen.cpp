// Generating the view class of a scene against reading that scene's document from disk, in
// one run. The scene: 1,000 scene layers (shapes, ovals, plain layers and groups holding
// shapes, with fills, strokes, shadows and rotations) and 200 animations, each animating five
// layers with two keyframe attributes (position and opacity) and carrying its code settings.
// The document side archives the same layer tree, every animation's code settings and the
// document's code options, and reads them back from disk.
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "codeemit/ZVSceneCodeWriter.h"
#include "codegen/ZVAnimationCodeSetting.h"
#include "codegen/ZVCodeGenerator.h"
#include "codegen/ZVCodeGeneratorOptions.h"
#include "codegen/ZVCodeModelInterfaces.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/cg/Shadow.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

constexpr int kAnimations = 200;
constexpr int kLayers = 1000;

class BenchAnimation : public ZVCodeAnimationInterface {
public:
    explicit BenchAnimation(QString title) : title_(std::move(title)) {}
    QString title() const override { return title_; }
    std::shared_ptr<ns::Object> externalObject() const override { return external_; }
    void setExternalObject(const std::shared_ptr<ns::Object>& o) override { external_ = o; }
    std::vector<ZVCodeLayerTimelines> layerTimelines() const override { return entries; }
    std::vector<ZVCodeLayerTimelines> entries;

private:
    QString title_;
    std::shared_ptr<ns::Object> external_;
};

class BenchAnimationList : public ZVCodeAnimationListInterface {
public:
    std::vector<std::shared_ptr<ZVCodeAnimationInterface>> animations() const override { return list; }
    double totalDurationFromAnimationIncludingGroupAnimation(const ZVCodeAnimationInterface&) const override {
        return 2.5;
    }
    std::vector<std::shared_ptr<ZVCodeAnimationInterface>> list;
};

class BenchBindings : public ZVCodeBindContainerInterface {
public:
    void enumerateBindingsForType(std::int32_t, const std::function<void(const ZVCodeBinding&, bool&)>&) const override {}
    std::optional<ZVCodeBinding> bindPropertyFromOwner(const ns::Object*, const QString&) const override {
        return std::nullopt;
    }
};

class BenchCanvas : public ZVCodeCanvasInterface {
public:
    QString uniqueId() const override { return QStringLiteral("bench"); }
    double pathViewHeight() const override { return 768; }
    std::optional<cg::Color> rootLayerBackgroundColor() const override { return std::nullopt; }
    std::shared_ptr<ZVCodeAnimationListInterface> animationListController() const override { return animations; }
    std::shared_ptr<ZVCodeBindContainerInterface> bindContainer() const override { return bindings; }
    std::shared_ptr<BenchAnimationList> animations = std::make_shared<BenchAnimationList>();
    std::shared_ptr<BenchBindings> bindings = std::make_shared<BenchBindings>();
};

// The layer model's run loop (its delayed refreshes never need to fire here).
struct LayerModelLoop {
    LayerModelLoop() { PMGlobalHelper::sharedInstance().setRunLoop(&loop); }
    ~LayerModelLoop() { PMGlobalHelper::sharedInstance().setRunLoop(nullptr); }
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
};

struct Scene {
    explicit Scene(int animations = kAnimations, int layers = kLayers) {
        generator = std::make_shared<ZVCodeGenerator>(defaults, ZVCodeGenerator::TemplateReader{}, &center);
        generator->setPathView(canvas);
        generator->setAnimationController(canvas->animations);
        generator->setBindContainer(canvas->bindings);
        ZVSceneCodeWriter::installOn(*generator);
        root->setBounds({{0, 0}, {1024, 768}});
        buildLayers(layers);
        for (int i = 0; i < animations; ++i) {
            auto animation = std::make_shared<BenchAnimation>(QStringLiteral("animation %1").arg(i));
            canvas->animations->list.push_back(animation);
            auto setting = generator->codeSettingForAnimation(*animation);
            for (int code = 1; code <= 7; ++code)
                if ((i + code) % 3 == 0)
                    setting->setPropertyValue(code, true);
            for (int k = 0; k < 5 && !shapes.empty(); ++k) {
                const auto& layer = shapes[std::size_t(i * 5 + k) % shapes.size()];
                ZVCodeLayerTimelines entry{layer, {}, nullptr};
                entry.timelines.push_back({timeline(QStringLiteral("position"), {cg::Point{10, 10}, cg::Point{200, 120},
                                                                                 cg::Point{40, 300}}), true});
                entry.timelines.push_back({timeline(QStringLiteral("opacity"), {1.0, 0.25}), true});
                animation->entries.push_back(std::move(entry));
            }
        }
    }
    void buildLayers(int count) {
        std::shared_ptr<ZVPathGroup> group;
        for (int i = 0; i < count; ++i) {
            const cg::Rect frame{{double(i % 40) * 25, double(i / 40) * 30}, {20, 20}};
            std::shared_ptr<ZVPathGroup> layer;
            switch (i % 10) {
            case 0:
                layer = ZVPathGroup::pathWithBasicLayerFrame({{frame.origin.x, frame.origin.y}, {24, 28}}, {});
                group = layer;
                break;
            case 1:
                layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect(frame), {});
                layer->setShapeType(PMShapeTypeOval);
                break;
            default:
                layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>(frame, {});
                break;
            }
            layer->setName(QStringLiteral("layer %1").arg(i));
            layer->setFillColor(cg::Color::colorWithCalibratedRed(double(i % 7) / 7, 0.4, 0.6, 1));
            if (i % 3 == 0)
                layer->setRotation(15);
            if (i % 4 == 0) {
                layer->setOuterShadowEnabled(true);
                layer->setOuterShadow(std::make_shared<cg::Shadow>(cg::Size{2, -2}, 4, cg::Color::blackColor()));
            }
            // Every tenth layer is a group holding the shapes after it.
            if (group && layer != group && i % 10 >= 5) {
                group->addChild(layer);
                group->layer()->addSublayer(layer->layer());
            } else {
                roots.push_back(layer);
                root->addSublayer(layer->layer());
            }
            layer->updateLayerPath();
            if (layer->layerType() == ZVLayerKindShape)
                shapes.push_back(layer);
        }
    }
    std::shared_ptr<ZVKeyPathTimeline> timeline(const QString& keyPath, const ns::Array& values) {
        auto t = ZVKeyPathTimeline::timelineWithKeypath(keyPath, nullptr);
        auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 2, values.front(), values.back(), t);
        t->setKeyframes({a});
        a->setAnimationType(ZVKeyframeAnimationTypeKeyframe);
        a->setKeytimes(zvkeyframe::evenlySpacedKeytimes(values.size()));
        a->setValues(values);
        timelines.push_back(t);
        return t;
    }
    // The parts of the document that hold this scene: the code options and each animation's
    // code settings, as the document stores them.
    QByteArray document() const {
        auto options = std::make_shared<ZVCodeGeneratorOptions>();
        options->setupWithCodeGenerator(*generator);
        ns::Array settings;
        for (const auto& animation : canvas->animations->list)
            settings.emplace_back(animation->externalObject());
        ns::Array layers;
        for (const auto& layer : roots)
            layers.emplace_back(layer);
        ns::Dictionary document;
        document.insert_or_assign(QStringLiteral("codeOptions"), ns::Value(options));
        document.insert_or_assign(QStringLiteral("animations"), ns::Value(std::move(settings)));
        document.insert_or_assign(QStringLiteral("layers"), ns::Value(std::move(layers)));
        return ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(std::move(document)));
    }

    LayerModelLoop loop;
    std::shared_ptr<ns::UserDefaults> defaults = std::make_shared<ns::UserDefaults>();
    ns::NotificationCenter center;
    std::shared_ptr<BenchCanvas> canvas = std::make_shared<BenchCanvas>();
    std::shared_ptr<ZVCodeGenerator> generator;
    std::shared_ptr<ca::Layer> root = ca::Layer::layer();
    ZVCodeGenerator::Roots roots;
    std::vector<std::shared_ptr<ZVPathGroup>> shapes;
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> timelines;
};

void BM_GenerateAllFiles(benchmark::State& state) {
    Scene scene(int(state.range(1)), int(state.range(2)));
    scene.generator->setLanguageType(int(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto implementation = scene.generator->generateAttributeTextFromPathContainers(scene.roots, 0);
        bytes = std::size_t(implementation.value_or(QString()).size() + scene.generator->headerFileString().size());
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["characters"] = double(bytes);
}
// Arguments: language, animations, layers. 200 animations over 1,000 layers is the scene; the
// larger ones show how generation grows.
BENCHMARK(BM_GenerateAllFiles)
    ->Args({0, kAnimations, kLayers})
    ->Args({1, kAnimations, kLayers})
    ->Args({0, kAnimations, 4 * kLayers})
    ->ArgNames({"language", "animations", "layers"})
    ->Unit(benchmark::kMillisecond);

void BM_ReadDocument(benchmark::State& state) {
    Scene scene;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scene.zv"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(scene.document()) < 0) {
            state.SkipWithError("cannot write the document");
            return;
        }
    }
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read the document");
            return;
        }
        const ns::Value root = ns::KeyedUnarchiver::unarchivedValueWithData(file.readAll());
        benchmark::DoNotOptimize(root);
    }
    state.counters["bytes"] = double(QFile(path).size());
}
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
