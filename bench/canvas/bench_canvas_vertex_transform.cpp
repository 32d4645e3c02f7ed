// Editing tools on large selections: (a) one vertex of a 5,000-point path dragged in vertex
// mode with snapping on (every other on-path point and the selection's centre are targets),
// (b) a free-transform corner dragged over 200 selected layers. Every mouse-move step counts
// the snap search, the path and live-path updates and the redraw of the widget's frame
// (scene and overlay, vertex knobs or the quadrilateral included). Target: each step under
// 16.7 ms. Reported: the median and the slowest step over three drags.
#include "BenchTimedDrag.h"
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "platform/ui/Event.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kToolSteps = 60;

std::shared_ptr<KMPathView> polygonScene(int points) {
    auto canvas = KMPathView::make({0, 0, 100, 100});
    canvas->_setScale(4);
    cg::BezierPath path;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * M_PI * i / points;
        // A wavy ring, so neighbouring points are not all on one line.
        const double r = 35 + 3 * std::sin(a * 40);
        const cg::Point p{50 + r * std::cos(a), 50 + r * std::sin(a)};
        if (i == 0)
            path.moveToPoint(p);
        else
            path.lineToPoint(p);
    }
    path.closePath();
    auto layer = ZVPathGroup::pathWithBezierPath(path, {0, 0, 100, 100});
    canvas->_setPathContainers({layer});
    return canvas;
}

std::shared_ptr<KMPathView> gridOfLayers(int count) {
    auto canvas = KMPathView::make({0, 0, 100, 100});
    canvas->_setScale(4);
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    for (int i = 0; i < count; ++i) {
        const double x = 10 + (i % 20) * 4.0, y = 10 + (i / 20) * 8.0;
        roots.push_back(PMPathGroup::pathCircleWithFrame<ZVPathGroup>({x, y, 3, 6}, {0, 0, 100, 100}));
    }
    canvas->_setPathContainers(roots);
    return canvas;
}

// Wall time, and the processor time of the steps (all threads): on a busy machine the slowest
// wall step is often time given to other processes, which the processor time leaves out.
void report(benchmark::State& state, std::vector<double> all, std::vector<double> cpu) {
    std::sort(all.begin(), all.end());
    std::sort(cpu.begin(), cpu.end());
    state.counters["median_step_ms"] = all.empty() ? 0 : all[all.size() / 2];
    state.counters["slowest_step_ms"] = all.empty() ? 0 : all.back();
    state.counters["slowest_step_cpu_ms"] = cpu.empty() ? 0 : cpu.back();
    state.counters["steps_per_drag"] = kToolSteps;
}

// Presses at `press` (view points) and drags along `step(i)`; the press goes through the
// canvas's mouse-down, which picks the tool of the mode.
void timeToolDrag(benchmark::State& state, const std::shared_ptr<KMPathView>& canvas, ns::RunLoop& loop, cg::Point press,
                  const std::function<cg::Point(int)>& step) {
    KMPathCanvasWidget widget(canvas);
    std::vector<double> all, cpu;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ui::Event> events;
        for (int s = 1; s <= kToolSteps; ++s)
            events.push_back(ui::Event::mouse(ui::EventType::LeftMouseDragged, step(s)));
        events.push_back(ui::Event::mouse(ui::EventType::LeftMouseUp, events.back().locationInWindow));
        auto source = std::make_shared<TimedDrag>(widget, events);
        canvas->setEventSource(source);
        state.ResumeTiming();
        canvas->mouseDown(ui::Event::mouse(ui::EventType::LeftMouseDown, press));
        state.PauseTiming();
        std::vector<double> steps = source->stepsMs;
        if (!steps.empty())
            steps.pop_back(); // the release is not a mouse-move step
        all.insert(all.end(), steps.begin(), steps.end());
        std::vector<double> cpuSteps = source->cpuMs;
        if (!cpuSteps.empty())
            cpuSteps.pop_back();
        cpu.insert(cpu.end(), cpuSteps.begin(), cpuSteps.end());
        loop.endOfEvent();
        canvas->undoManager()->undo();
        loop.endOfEvent();
        state.ResumeTiming();
    }
    report(state, all, cpu);
}

void BM_DragVertexOf5000PointPath(benchmark::State& state) {
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    {
        auto canvas = polygonScene(5000);
        canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
        canvas->setVertexMode(true);
        loop.endOfEvent();
        cg::Point q[3];
        canvas->roots().front()->bezierPath().elementAtIndex(0, q);
        const cg::Point press{q[0].x * 4, q[0].y * 4};
        timeToolDrag(state, canvas, loop, press, [press](int s) {
            return cg::Point{press.x - 1.3 * s + std::sin(s), press.y + 1.1 * s};
        });
    }
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
}

void BM_DragTransformCornerOver200Layers(benchmark::State& state) {
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    {
        auto canvas = gridOfLayers(200);
        std::vector<ns::IndexPath> all;
        for (std::size_t i = 0; i < 200; ++i)
            all.push_back(ns::IndexPath{i});
        canvas->changeSelectionIndexPaths(all);
        loop.endOfEvent();
        canvas->setTransformMode(true);
        loop.endOfEvent();
        const cg::Point corner = canvas->transformCorners()[1];
        const cg::Point press{corner.x * 4, corner.y * 4};
        timeToolDrag(state, canvas, loop, press, [press](int s) {
            return cg::Point{press.x + 1.7 * s, press.y + 0.9 * s + std::sin(s)};
        });
    }
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
}

} // namespace

BENCHMARK(BM_DragVertexOf5000PointPath)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DragTransformCornerOver200Layers)->Unit(benchmark::kMillisecond)->Iterations(3);
