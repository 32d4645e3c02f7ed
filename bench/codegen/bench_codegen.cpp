// Generating the view class of a scene against reading that scene's document from disk, in
// one run. The scene holds what the generator reads today: 200 animations, each with its
// code settings, and the document's code options. The layer tree joins both sides (its set-up
// and animation sections, and its part of the document) when the layer model is connected.
#include "codegen/ZVAnimationCodeSetting.h"
#include "codegen/ZVCodeGenerator.h"
#include "codegen/ZVCodeGeneratorOptions.h"
#include "codegen/ZVCodeModelInterfaces.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

constexpr int kAnimations = 200;

class BenchAnimation : public ZVCodeAnimationInterface {
public:
    explicit BenchAnimation(QString title) : title_(std::move(title)) {}
    QString title() const override { return title_; }
    std::shared_ptr<ns::Object> externalObject() const override { return external_; }
    void setExternalObject(const std::shared_ptr<ns::Object>& o) override { external_ = o; }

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

struct Scene {
    explicit Scene(int animations = kAnimations) {
        generator = std::make_shared<ZVCodeGenerator>(defaults, ZVCodeGenerator::TemplateReader{}, &center);
        generator->setPathView(canvas);
        generator->setAnimationController(canvas->animations);
        generator->setBindContainer(canvas->bindings);
        for (int i = 0; i < animations; ++i) {
            auto animation = std::make_shared<BenchAnimation>(QStringLiteral("animation %1").arg(i));
            canvas->animations->list.push_back(animation);
            auto setting = generator->codeSettingForAnimation(*animation);
            for (int code = 1; code <= 7; ++code)
                if ((i + code) % 3 == 0)
                    setting->setPropertyValue(code, true);
        }
    }
    // The parts of the document that hold this scene: the code options and each animation's
    // code settings, as the document stores them.
    QByteArray document() const {
        auto options = std::make_shared<ZVCodeGeneratorOptions>();
        options->setupWithCodeGenerator(*generator);
        ns::Array settings;
        for (const auto& animation : canvas->animations->list)
            settings.emplace_back(animation->externalObject());
        ns::Dictionary root;
        root.insert_or_assign(QStringLiteral("codeOptions"), ns::Value(options));
        root.insert_or_assign(QStringLiteral("animations"), ns::Value(std::move(settings)));
        return ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(std::move(root)));
    }

    std::shared_ptr<ns::UserDefaults> defaults = std::make_shared<ns::UserDefaults>();
    ns::NotificationCenter center;
    std::shared_ptr<BenchCanvas> canvas = std::make_shared<BenchCanvas>();
    std::shared_ptr<ZVCodeGenerator> generator;
};

void BM_GenerateAllFiles(benchmark::State& state) {
    Scene scene(int(state.range(1)));
    scene.generator->setLanguageType(int(state.range(0)));
    const ZVCodeGenerator::Roots roots(1);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto implementation = scene.generator->generateAttributeTextFromPathContainers(roots, 0);
        bytes = std::size_t(implementation.value_or(QString()).size() + scene.generator->headerFileString().size());
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["characters"] = double(bytes);
}
// The second argument is the number of animations: 200 is the scene; 800 shows how the
// generator grows with them.
BENCHMARK(BM_GenerateAllFiles)
    ->Args({0, kAnimations})
    ->Args({1, kAnimations})
    ->Args({0, 4 * kAnimations})
    ->ArgNames({"language", "animations"})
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
