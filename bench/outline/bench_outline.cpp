// The layer outline's answer to a canvas selection in a large document: 5,000 layers (100
// groups of 49 layers each, all collapsed), 500 of them selected on the canvas, spread over
// every group. The answer is what the user waits for after a click on the canvas: every
// selected layer's ancestors expanded and the 500 rows selected (and the rows in view given
// their cells). Target: within 16.7 ms, one 60 Hz frame. Reported: the median and the slowest
// answer, and the reload that follows moving 50 layers (one undo group).
#include "canvas/KMPathView.h"
#include "foundation/PMGlobalHelper.h"
#include "inspector/PMGroupCellView.h"
#include "inspector/PMPathGroupViewController.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "../WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kGroups = 100;
constexpr int kChildren = 49;
constexpr int kSelected = 500;
using Clock = std::chrono::steady_clock;

std::shared_ptr<ZVPathGroup> layer(const QString& name, bool group) {
    auto l = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({{0, 0}, {20, 10}}), {{0, 0}, {400, 300}});
    if (group)
        l->setShapeType(PMShapeTypeGroup);
    l->setNameWithoutNotification(name);
    return l;
}

struct Scene {
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<PMPathGroupViewController> outline;

    Scene() {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        canvas = KMPathView::make({0, 0, 400, 300});
        std::vector<std::shared_ptr<PMPathGroup>> roots;
        for (int g = 0; g < kGroups; ++g) {
            auto group = layer(QStringLiteral("group"), true);
            for (int c = 0; c < kChildren; ++c)
                group->insertObject(layer(QStringLiteral("item"), false), std::size_t(c));
            roots.push_back(group);
        }
        canvas->_setPathContainers(roots);
        loop.endOfEvent();
        outline = PMPathGroupViewController::make();
        outline->setPathView(canvas);
        outline->outlineView()->resize(260, 800);
        outline->outlineView()->show();
        // The window settles before the user can click: its event loop turns.
        QApplication::processEvents();
    }
    ~Scene() {
        outline.reset();
        canvas.reset();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    void select500() {
        std::vector<ns::IndexPath> paths;
        for (int i = 0; i < kSelected; ++i)
            paths.push_back(ns::IndexPath{std::size_t(i % kGroups), std::size_t((i / kGroups) * 9 % kChildren)});
        canvas->changeSelectionIndexPaths(paths);
    }
    void reset() {
        canvas->changeSelectionIndexPaths({});
        outline->outlineView()->collapseAll();
        loop.endOfEvent();
    }
};

void report(benchmark::State& state, std::vector<double> ms, const char* median, const char* slowest,
            const char* first = nullptr) {
    // The first answer of a process pays for whatever is made on first use.
    if (first)
        state.counters[first] = ms.empty() ? 0 : ms.front();
    std::sort(ms.begin(), ms.end());
    state.counters[median] = ms.empty() ? 0 : ms[ms.size() / 2];
    state.counters[slowest] = ms.empty() ? 0 : ms.back();
}

void BM_OutlineFollows500Of5000(benchmark::State& state) {
    Scene scene;
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = Clock::now();
        scene.select500();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        state.PauseTiming();
        if (scene.outline->selectedItems().size() != std::size_t(kSelected))
            state.SkipWithError("the outline did not select the 500 rows");
        scene.reset();
        state.ResumeTiming();
    }
    report(state, ms, "median_answer_ms", "slowest_answer_ms", "first_answer_ms");
}

void BM_ReloadAfterMoving50(benchmark::State& state) {
    Scene scene;
    std::vector<double> ms;
    for (auto _ : state) {
        std::vector<std::shared_ptr<PMPathGroup>> moving;
        for (int i = 0; i < 50; ++i)
            moving.push_back(scene.canvas->roots()[std::size_t(i)]->children().front());
        const auto start = Clock::now();
        scene.canvas->moveItems(moving, ns::IndexPath{std::size_t(kGroups - 1), 0});
        scene.loop.endOfEvent();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        state.PauseTiming();
        scene.canvas->undoManager()->undo();
        scene.loop.endOfEvent();
        state.ResumeTiming();
    }
    report(state, ms, "median_move_ms", "slowest_move_ms", "first_move_ms");
}

} // namespace

BENCHMARK(BM_OutlineFollows500Of5000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ReloadAfterMoving50)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) { return runWidgetBenchmarks(argc, argv); }
