// Layer model: one undoable style change (fill colour, then border width, then a 3D rotation)
// applied to 1,000 selected layers of a 5,000-layer scene, each with its undo registration,
// change reports and live-layer update; beside it, rendering the next frame of the scene.
// Each change must land within one 60 Hz frame (16.7 ms) on one core.
//
// The 3D rotation turns the instance transform of replicator layers about y, by key (so the
// transform registers its inverse), which composes the matrix and hands it to the live
// replicator through its binding; the z rotation row is the layer's own rotation setter.
#include "foundation/PMGlobalHelper.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/render/Renderer.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include "../ModelBenchMain.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <memory>
#include <vector>

namespace {

constexpr int kLayers = 5000;
constexpr int kSelected = 1000;

// The loop the layer model's delayed messages and the undo manager's event groups run on.
ns::RunLoop& modelLoop() {
    static ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    return loop;
}

enum class SceneKind { Shapes, Replicators };

struct Scene {
    ns::RunLoop& loop = modelLoop();
    std::shared_ptr<ns::UndoManager> undo = std::make_shared<ns::UndoManager>(&loop);
    std::shared_ptr<ca::Layer> root = ca::Layer::layer();
    std::vector<std::shared_ptr<ZVPathGroup>> layers;

    explicit Scene(SceneKind kind) {
        root->setBounds({{0, 0}, {1000, 800}});
        root->setPosition({500, 400});
        for (int i = 0; i < kLayers; ++i) {
            const double x = (i % 100) * 10, y = (i / 100) * 16;
            const cg::Rect frame{{x, y}, {8, 8}};
            auto g = kind == SceneKind::Shapes ? PMPathGroup::pathRectWithFrame<ZVPathGroup>(frame, {})
                                               : ZVPathGroup::pathWithReplicatorLayerFrame(frame, {});
            g->setUndoManager(undo);
            if (kind == SceneKind::Replicators)
                g->instanceTransform()->setUndoManager(undo);
            root->addSublayer(g->layer());
            g->updateLayerPath();
            layers.push_back(g);
        }
    }
    // Every fifth layer: the selection is spread over the scene.
    std::vector<std::shared_ptr<ZVPathGroup>> selection() const {
        std::vector<std::shared_ptr<ZVPathGroup>> s;
        for (int i = 0; i < kLayers && int(s.size()) < kSelected; i += kLayers / kSelected)
            s.push_back(layers[i]);
        return s;
    }
};

Scene& scene(SceneKind kind = SceneKind::Shapes) {
    if (kind == SceneKind::Replicators) {
        static Scene replicators(SceneKind::Replicators);
        return replicators;
    }
    static Scene shapes(SceneKind::Shapes);
    return shapes;
}

template <class Apply>
void runChange(benchmark::State& state, Apply apply, SceneKind kind = SceneKind::Shapes) {
    Scene& s = scene(kind);
    const auto selection = s.selection();
    int round = 0;
    for (auto _ : state) {
        for (const auto& g : selection)
            apply(*g, round);
        s.loop.endOfEvent();  // one undo step for the whole change
        ++round;
        state.PauseTiming();
        s.undo->removeAllActions();
        // The designer's next change comes after a pause: the pending preview refreshes run,
        // and a transform composes at once again rather than coalescing with this change.
        s.loop.advance(1.5);
        state.ResumeTiming();
    }
    state.counters["per_layer_us"] =
        benchmark::Counter(double(kSelected) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FillColour(benchmark::State& state) {
    const cg::Color a = cg::Color::colorWithSRGBRed(1, 0, 0, 1), b = cg::Color::colorWithSRGBRed(0, 0, 1, 1);
    runChange(state, [&](ZVPathGroup& g, int round) { g.setFillColor(round % 2 ? a : b); });
}

void BM_BorderWidth(benchmark::State& state) {
    runChange(state, [](ZVPathGroup& g, int round) { g.setBorderWidth(round % 2 ? 2 : 3); });
}

void BM_Rotation3D(benchmark::State& state) {
    const QString key = QStringLiteral("yRotation");
    runChange(
        state,
        [&](ZVPathGroup& g, int round) { g.instanceTransform()->setValueForKey(ns::Value(round % 2 ? 30.0 : 45.0), key); },
        SceneKind::Replicators);
    // The figure counts only if the turn reached the live replicators.
    auto live = std::dynamic_pointer_cast<ca::ReplicatorLayer>(scene(SceneKind::Replicators).selection().front()->layer());
    if (!live || live->instanceTransform() == cg::Transform3D())
        state.SkipWithError("the instance transform did not reach the live replicator");
}

void BM_RotationZ(benchmark::State& state) {
    runChange(state, [](ZVPathGroup& g, int round) { g.setRotation(round % 2 ? 30 : 45); });
}

void BM_RenderNextFrame(benchmark::State& state) {
    Scene& s = scene();
    ca::Renderer renderer;
    QImage image(1000, 800, QImage::Format_ARGB32_Premultiplied);
    double t = 0;
    for (auto _ : state) {
        renderer.render(*s.root, t, 1, image);
        t += 1.0 / 60;
        benchmark::DoNotOptimize(image.constBits());
    }
}

BENCHMARK(BM_FillColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BorderWidth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotation3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotationZ)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderNextFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runModelBenchmarks(argc, argv, modelLoop());
}
