// Presentation evaluation of a preview-sized scene: 1,000 layers carrying 3,000 animations,
// evaluated whole at 600 times (ten seconds at 60 fps). A 60 fps preview may spend at most a
// quarter of a frame (4 ms) per evaluation.
#include "PresentationScene.h"

#include <benchmark/benchmark.h>

namespace {

int countLayers(const ca::Layer& l) {
    int n = 1;
    for (const auto& s : l.sublayers())
        n += countLayers(*s);
    return n;
}

void BM_PresentationTree(benchmark::State& state) {
    auto root = benchscene::makeScene();
    int frame = 0;
    for (auto _ : state) {
        auto tree = root->presentationTree((frame++ % 600) / 60.0);
        benchmark::DoNotOptimize(tree.get());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["layers"] = countLayers(*root);
    state.counters["evaluations/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentationTree)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The full 600-frame preview pass, as one measurement.
void BM_SixHundredFrames(benchmark::State& state) {
    auto root = benchscene::makeScene();
    for (auto _ : state)
        for (int frame = 0; frame < 600; ++frame) {
            auto tree = root->presentationTree(frame / 60.0);
            benchmark::DoNotOptimize(tree.get());
        }
    state.counters["evaluations/s"] =
        benchmark::Counter(double(state.iterations()) * 600, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SixHundredFrames)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
