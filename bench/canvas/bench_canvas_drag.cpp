// Dragging a selection across a large scene: 20 selected layers of a 1,000-layer scene are
// pressed and dragged at the canvas's default size and zoom (100 x 100 at scale 4) with
// snapping on (siblings, canvas edges and the shown grid). Every mouse-move step counts the
// snap search, the model update, the live-layer update and the redraw of the widget's frame
// (scene and overlay, as the widget paints it). Target: each step under 16.7 ms, one 60 Hz
// frame. Reported: the median and the slowest step over three drags, and the slowest press
// (where the pictures of the layers that do not move are made, once per drag).
//
// Two selections: 20 neighbours in stacking order (a cluster marquee-selected together), and
// 20 layers spread through the stacking order (every 50th). Either way the layers that stay
// are drawn once, at the press, as pictures of their runs in stacking order; each step draws
// only the moving layers again and lays them and the pictures over the base picture. The
// cluster lays one band of moving layers and one picture above it, the spread selection 20
// moving layers with a picture above each.
#include "BenchTimedDrag.h"
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Event.h"
#include "../WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kMoving = 20;
constexpr int kSteps = 60;

void runDrag(benchmark::State& state, const std::vector<std::size_t>& selected) {
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    {
        auto canvas = makeThousandLayerScene();
        KMPathCanvasWidget widget(canvas);
        std::vector<ns::IndexPath> paths;
        for (std::size_t i : selected)
            paths.push_back(ns::IndexPath{i});
        // Pressed on the first selected layer, in view points.
        const cg::Rect first = canvas->roots()[selected.front()]->bezierPathBounds();
        const cg::Point press{(first.origin.x + 1) * 4, (first.origin.y + 1) * 4};
        std::vector<double> all, allCpu;
        double slowestPress = 0;
        for (auto _ : state) {
            state.PauseTiming();
            canvas->changeSelectionIndexPaths(paths);
            loop.endOfEvent();
            std::vector<ui::Event> events;
            for (int s = 1; s <= kSteps; ++s) {
                // A slow diagonal with a wobble: steps of about 2 to 5 view points, snapping
                // to the neighbours' edges and the grid on the way.
                const double t = s;
                events.push_back(ui::Event::mouse(ui::EventType::LeftMouseDragged,
                                                  {press.x + 3.1 * t + 2 * std::sin(t), press.y + 1.7 * t}));
            }
            events.push_back(ui::Event::mouse(ui::EventType::LeftMouseUp, events.back().locationInWindow));
            auto source = std::make_shared<TimedDrag>(widget, events);
            canvas->setEventSource(source);
            state.ResumeTiming();
            source->pressed = Clock::now();
            canvas->handleMouseMoveShapeWithEvent(ui::Event::mouse(ui::EventType::LeftMouseDown, press),
                                                  canvas->selectedPathContainers());
            state.PauseTiming();
            std::vector<double> steps = source->stepsMs;
            steps.pop_back(); // the release is not a mouse-move step
            if (qEnvironmentVariableIsSet("KELVANE_BENCH_STEPS"))
                for (double ms : steps)
                    fprintf(stderr, "%.2f ", ms);
            all.insert(all.end(), steps.begin(), steps.end());
            allCpu.insert(allCpu.end(), source->cpuMs.begin(), source->cpuMs.end() - 1);
            slowestPress = std::max(slowestPress, source->pressMs);
            canvas->undoManager()->undo(); // back to where the scene was
            loop.endOfEvent();
            state.ResumeTiming();
        }
        std::sort(all.begin(), all.end());
        state.counters["median_step_ms"] = all.empty() ? 0 : all[all.size() / 2];
        state.counters["slowest_step_ms"] = all.empty() ? 0 : all.back();
        state.counters["steps_per_drag"] = kSteps;
        state.counters["press_ms"] = slowestPress;
        std::sort(allCpu.begin(), allCpu.end());
        state.counters["median_step_cpu_ms"] = allCpu.empty() ? 0 : allCpu[allCpu.size() / 2];
        state.counters["slowest_step_cpu_ms"] = allCpu.empty() ? 0 : allCpu.back();
    }
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
}

void BM_DragClusterOf20In1000(benchmark::State& state) {
    std::vector<std::size_t> selected;
    for (int i = 0; i < kMoving; ++i)
        selected.push_back(std::size_t(490 + i));
    runDrag(state, selected);
}

void BM_DragSpreadOf20In1000(benchmark::State& state) {
    std::vector<std::size_t> selected;
    for (int i = 0; i < kMoving; ++i)
        selected.push_back(std::size_t(25 + 50 * i));
    runDrag(state, selected);
}

} // namespace

BENCHMARK(BM_DragClusterOf20In1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DragSpreadOf20In1000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) { return runWidgetBenchmarks(argc, argv); }
