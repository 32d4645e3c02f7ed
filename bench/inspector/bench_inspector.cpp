// The property inspector's whole update for a large multiple selection: 500 layers of mixed
// kinds (rectangles, ovals, stars, text, basic and replicator layers) selected in a
// 2,000-layer scene. One update is what a selection change costs the inspector: the
// multi-selection proxy takes the new layers, the rows are chosen, the table reloads and every
// bound control reads its value through the proxy (each read visits all 500 layers). Target:
// each update within 16.7 ms, one 60 Hz frame, also for a change from one 500-layer selection
// to another. Reported: the median and the slowest update, and one write through the proxy
// to 500 layers (one undo group).
#include "canvas/KMPathView.h"
#include "foundation/PMGlobalHelper.h"
#include "inspector/PMPathGroupArray.h"
#include "inspector/PMSelectorViewController.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "../WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kLayers = 2000;
constexpr int kSelected = 500;
using Clock = std::chrono::steady_clock;

std::shared_ptr<ZVPathGroup> layerOfKind(int i) {
    const cg::Rect frame{{double(i % 40) * 10, double(i / 40) * 6}, {30, 20}};
    const cg::Rect reference{{0, 0}, {400, 300}};
    std::shared_ptr<ZVPathGroup> layer;
    switch (i % 6) {
    case 0:
    case 1:
    case 2: {
        layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect(frame), reference);
        const std::int32_t shapes[] = {PMShapeTypeRect, PMShapeTypeOval, PMShapeTypeStar};
        layer->setShapeType(shapes[i % 3]);
        break;
    }
    case 3:
        layer = ZVPathGroup::pathTextWithText(QStringLiteral("Text"), frame, reference);
        break;
    case 4:
        layer = ZVPathGroup::pathWithBasicLayerFrame(frame, reference);
        break;
    default:
        layer = ZVPathGroup::pathWithReplicatorLayerFrame(frame, reference);
        break;
    }
    layer->setNameWithoutNotification(QStringLiteral("layer%1").arg(i));
    return layer;
}

struct Scene {
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<PMSelectorViewController> inspector;

    Scene() {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        canvas = KMPathView::make({0, 0, 400, 300});
        std::vector<std::shared_ptr<PMPathGroup>> roots;
        for (int i = 0; i < kLayers; ++i)
            roots.push_back(layerOfKind(i));
        canvas->_setPathContainers(roots);
        loop.endOfEvent();
        inspector = PMSelectorViewController::make();
        inspector->setPathView(canvas);
        inspector->bind(QStringLiteral("selectedPathContainer"), canvas, QStringLiteral("selectedPathContainer"));
        inspector->bind(QStringLiteral("selectedPathContainers"), canvas, QStringLiteral("selectedPathContainers"));
        inspector->tableView()->resize(300, 900);
    }
    ~Scene() {
        inspector.reset();
        canvas.reset();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    // 500 layers, every fourth from `first` on.
    void select(int first) {
        std::vector<ns::IndexPath> paths;
        for (int i = 0; i < kSelected; ++i)
            paths.emplace_back(std::size_t(first + 4 * i));
        canvas->changeSelectionIndexPaths(paths);
        loop.endOfEvent();
    }
};

void report(benchmark::State& state, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    state.counters["median_update_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["slowest_update_ms"] = ms.empty() ? 0 : ms.back();
}

// From no selection to 500 layers, and back to none.
void BM_Select500Of2000(benchmark::State& state) {
    Scene scene;
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        scene.select(0);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        state.PauseTiming();
        scene.canvas->changeSelectionIndexPaths({});
        scene.loop.endOfEvent();
        state.ResumeTiming();
    }
    report(state, ms);
}

// From one 500-layer selection to another.
void BM_Change500To500(benchmark::State& state) {
    Scene scene;
    scene.select(0);
    std::vector<double> ms;
    int first = 1;
    for (auto _ : state) {
        const auto start = Clock::now();
        scene.select(first);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        first = first == 1 ? 2 : 1;
    }
    report(state, ms);
}

// One value written through the proxy to 500 layers.
void BM_Write500(benchmark::State& state) {
    Scene scene;
    scene.select(0);
    double width = 1;
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        scene.inspector->setValueForKeyPath(ns::Value(width), QStringLiteral("selectedPathContainer.borderWidth"));
        scene.loop.endOfEvent();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        width = width == 1 ? 2 : 1;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_write_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters["slowest_write_ms"] = ms.empty() ? 0 : ms.back();
}

} // namespace

BENCHMARK(BM_Select500Of2000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Change500To500)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Write500)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) { return runWidgetBenchmarks(argc, argv); }
