// Generating the view class of a scene against reading that scene's document from disk, in
// one run. The scene: 1,000 scene layers (shapes, ovals, plain layers and groups holding
// shapes, with fills, strokes, shadows and rotations) and 200 animations, each animating five
// layers with two keyframe attributes (position and opacity) and carrying its code settings.
// The document side is that scene's native "zv" file, written by the document itself (the
// layer tree, the options with the 200 animations — their timelines and keyframe attributes —
// and the code options) and read back whole by the document's reader. A four-times larger
// scene (4,000 layers, 800 animations) shows how both sides grow.
#include "animation/ZVAnimation.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "codeemit/ZVSceneCodeWriter.h"
#include "codegen/ZVAnimationCodeSetting.h"
#include "codegen/ZVCodeGenerator.h"
#include "codegen/ZVCodeGeneratorOptions.h"
#include "codegen/ZVCodeModelInterfaces.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentCanvasInterface.h"
#include "document/ZVDocumentOptions.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/cg/Shadow.h"
#include "platform/ns/Memory.h"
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

// A document animation as the generator reads it: its timelines grouped by layer.
class BenchAnimation : public ZVCodeAnimationInterface {
public:
    explicit BenchAnimation(std::shared_ptr<ZVAnimation> animation) : animation(std::move(animation)) {}
    QString title() const override { return animation->title(); }
    std::shared_ptr<ns::Object> externalObject() const override { return animation->externalObject(); }
    void setExternalObject(const std::shared_ptr<ns::Object>& o) override { animation->setExternalObject(o); }
    std::vector<ZVCodeLayerTimelines> layerTimelines() const override {
        std::vector<ZVCodeLayerTimelines> entries;
        animation->enumerateTimelinesUsingBlock(
            [&](const ZVAnimation::TimelineList& timelines, const std::shared_ptr<ZVPathGroup>& owner) {
                if (!owner)
                    return;
                ZVCodeLayerTimelines entry{owner, {}, nullptr};
                for (const auto& t : timelines)
                    entry.timelines.push_back({t, t->enabled()});
                entries.push_back(std::move(entry));
            });
        return entries;
    }
    std::shared_ptr<ZVAnimation> animation;
};

class BenchAnimationList : public ZVCodeAnimationListInterface {
public:
    std::vector<std::shared_ptr<ZVCodeAnimationInterface>> animations() const override { return list; }
    double totalDurationFromAnimationIncludingGroupAnimation(const ZVCodeAnimationInterface& a) const override {
        return static_cast<const BenchAnimation&>(a).animation->toTime();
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

// What the document reads of the canvas when it writes the scene's file.
class BenchDocumentCanvas : public ZVDocumentCanvasInterface {
public:
    const std::vector<std::shared_ptr<PMPathGroup>>& rootPathContainers() const override { return roots; }
    void _setPathContainers(const std::vector<std::shared_ptr<PMPathGroup>>&) override {}
    void removeAllPathContainers() override {}
    cg::Rect frame() const override { return {{0, 0}, {1024, 768}}; }
    void setFrame(cg::Rect) override {}
    double scale() const override { return 1; }
    void _setScale(double) override {}
    cg::Color canvasColor() const override { return cg::Color::whiteColor(); }
    void setCanvasColor(const cg::Color&) override {}
    double gridBlockWidth() const override { return 10; }
    void setGridBlockWidth(double) override {}
    ns::Array selectedIndexPathValues() const override { return {}; }
    void changeSelectionIndexPathValues(const ns::Array&) override {}
    std::shared_ptr<ns::UndoManager> undoManager() const override { return nullptr; }
    std::shared_ptr<ZVCodeGenerator> sceneCodeGenerator() override { return generator; }
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    std::shared_ptr<ZVCodeGenerator> generator;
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
            auto animation = ZVAnimation::animationTitled(QStringLiteral("animation%1").arg(i));
            ZVAnimation::TimelineList list;
            for (int k = 0; k < 5 && !shapes.empty(); ++k) {
                const auto& layer = shapes[std::size_t(i * 5 + k) % shapes.size()];
                list.push_back(timeline(layer, QStringLiteral("position"),
                                        {cg::Point{10, 10}, cg::Point{200, 120}, cg::Point{40, 300}}));
                list.push_back(timeline(layer, QStringLiteral("opacity"), {1.0, 0.25}));
            }
            animation->setTimelines(std::move(list));
            documentAnimations.emplace_back(animation);
            auto code = std::make_shared<BenchAnimation>(animation);
            canvas->animations->list.push_back(code);
            auto setting = generator->codeSettingForAnimation(*code);
            for (int c = 1; c <= 7; ++c)
                if ((i + c) % 3 == 0)
                    setting->setPropertyValue(c, true);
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
    std::shared_ptr<ZVKeyPathTimeline> timeline(const std::shared_ptr<ZVPathGroup>& layer, const QString& keyPath,
                                                const ns::Array& values) {
        auto t = ZVKeyPathTimeline::timelineWithKeypath(keyPath, layer);
        auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 2, values.front(), values.back(), t);
        t->setKeyframes({a});
        a->setAnimationType(ZVKeyframeAnimationTypeKeyframe);
        a->setKeytimes(zvkeyframe::evenlySpacedKeytimes(values.size()));
        a->setValues(values);
        return t;
    }
    // The scene's native file as the document writes it: the layer tree, the options holding
    // the animations (timelines, keyframe attributes, code settings) and the code options.
    bool writeDocument(const QString& path) {
        auto documentCanvas = std::make_shared<BenchDocumentCanvas>();
        documentCanvas->roots.assign(roots.begin(), roots.end());
        documentCanvas->generator = generator;
        ZVDocument document;
        document.setCanvas(documentCanvas);
        document.documentOptions()->setAnimations(documentAnimations);
        return document.writeToURL(path, ZVDocument::kNativeType);
    }

    LayerModelLoop loop;
    std::shared_ptr<ns::UserDefaults> defaults = std::make_shared<ns::UserDefaults>();
    ns::NotificationCenter center;
    std::shared_ptr<BenchCanvas> canvas = std::make_shared<BenchCanvas>();
    std::shared_ptr<ZVCodeGenerator> generator;
    std::shared_ptr<ca::Layer> root = ca::Layer::layer();
    ZVCodeGenerator::Roots roots;
    std::vector<std::shared_ptr<ZVPathGroup>> shapes;
    ns::Array documentAnimations;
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
// four-times larger one shows how generation grows.
BENCHMARK(BM_GenerateAllFiles)
    ->Args({0, kAnimations, kLayers})
    ->Args({1, kAnimations, kLayers})
    ->Args({0, 4 * kAnimations, 4 * kLayers})
    ->ArgNames({"language", "animations", "layers"})
    ->Unit(benchmark::kMillisecond);

// Reading the scene's document as opening it does: the file from disk, the property list, the
// layer tree, the options with every animation, timeline and keyframe attribute, and the code
// options, each decoded and checked.
void BM_ReadDocument(benchmark::State& state) {
    Scene scene(int(state.range(0)), int(state.range(1)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scene.zv"));
    if (!scene.writeDocument(path)) {
        state.SkipWithError("cannot write the document");
        return;
    }
    std::size_t animations = 0;
    std::size_t attributes = 0;
    for (auto _ : state) {
        ZVDocument document;
        ns::Error error;
        if (!document.readFromURL(path, ZVDocument::kNativeType, &error)) {
            state.SkipWithError("cannot read the document");
            return;
        }
        animations = document.documentOptions()->animations().size();
        benchmark::DoNotOptimize(document.pathContainers());
    }
    // What was read: the animations and their keyframe attributes (the last read).
    ZVDocument document;
    document.readFromURL(path, ZVDocument::kNativeType);
    for (const ns::Value& value : document.documentOptions()->animations())
        if (const auto animation = value.toObjectOf<ZVAnimation>())
            for (const auto& t : animation->timelines())
                attributes += t->keyframes().size();
    state.counters["bytes"] = double(QFile(path).size());
    state.counters["animations"] = double(animations);
    state.counters["attributes"] = double(attributes);
}
BENCHMARK(BM_ReadDocument)
    ->Args({kAnimations, kLayers})
    ->Args({4 * kAnimations, 4 * kLayers})
    ->ArgNames({"animations", "layers"})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ns::keepFreedMemoryForReuse(); // as the application does
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
