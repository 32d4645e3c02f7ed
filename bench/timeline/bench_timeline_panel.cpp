// The timeline through the real panel: 500 layers with one timeline each give 1,001 rows (the
// "All" row, a header and a key-path row per layer), built by the panel's rebuild from the
// current animation, with name and header cells in the names table and group and row cells in
// the timeline table, in a 1,400 × 400 panel.
//
// BM_PanelScroll1000Rows: the scroll of bench_timeline_scroll.cpp (three rows down, then 300
// points sideways, in turn, drawing both tables and the ruler each step). Target: each step
// at most 8 ms on one core (run it under `taskset -c 0`).
// BM_PanelRebuild1000Rows: one full rebuild of the rows, both tables reloaded and their cells
// made again. Target: at most one 60 Hz frame, 16.7 ms.
// Reported: the median and the slowest step or rebuild.
#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathView.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "timeline/ZVAnimatorPanelViewController.h"
#include "TimelineScrollSteps.h"
#include "timeline/ZVSliderTableHeaderView.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kPanelLayers = 500;
constexpr int kPanelSteps = 200;

struct PanelScene {
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<ZVAnimationListController> list;
    std::shared_ptr<ZVAnimatorPanelViewController> panel;

    PanelScene() {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        canvas = KMPathView::make({0, 0, 800, 600});
        list = ZVAnimationListController::make();
        canvas->setAnimationListController(list);
        list->setPathView(canvas);
        std::vector<std::shared_ptr<PMPathGroup>> roots;
        auto animation = ZVAnimation::animationTitled(QStringLiteral("bench"));
        for (int i = 0; i < kPanelLayers; ++i) {
            auto layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>({10, 10, 40, 30}, {0, 0, 800, 600});
            layer->setNameWithoutNotification(QStringLiteral("layer%1").arg(i + 1));
            roots.push_back(layer);
            auto timeline = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("opacity"), layer);
            const double from = double(i % 7) * 0.3;
            auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(from, from + 4, ns::Value(0.0), ns::Value(1.0), timeline);
            timeline->setKeyframes({a});
            a->setKeytimes({0, 0.25, 0.5, 0.75, 1});
            a->setValues({ns::Value(0.0), ns::Value(0.25), ns::Value(0.5), ns::Value(0.75), ns::Value(1.0)});
            a->updateKeytimeValues();
            animation->addTimeline(timeline);
        }
        canvas->_setPathContainers(roots);
        list->setAnimations({animation});
        list->setSelectedAnimationIndex(0);
        panel = ZVAnimatorPanelViewController::make();
        panel->setAnimationController(list);
        panel->setPathView(canvas);
        panel->view()->resize(1400 + 240, 400 + 30);
        panel->view()->show();
        panel->updateDataUsingCurrentSetting();
    }
    ~PanelScene() {
        panel.reset();
        canvas.reset();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
};

void reportSteps(benchmark::State& state, std::vector<double>& steps, const char* median, const char* slowest) {
    std::sort(steps.begin(), steps.end());
    state.counters[median] = steps[steps.size() / 2];
    state.counters[slowest] = steps.back();
}

void BM_PanelScroll1000Rows(benchmark::State& state) {
    PanelScene scene;
    ZVSliderTableView& table = *scene.panel->timelineTable();
    ZVSliderTableView& names = *scene.panel->keypathTableView();
    scene.list->setCurrentTime(1.5);
    timelinebench::ScrollSteps scroll(table, names);
    std::vector<double> steps;
    for (auto _ : state)
        steps = scroll.run(kPanelSteps, 63);
    reportSteps(state, steps, "median_step_ms", "slowest_step_ms");
    state.counters["rows"] = double(scene.panel->tableRowObjects().size());
    state.counters["timeline_cells_made"] = double(table.cellsMadeCount());
}

void BM_PanelRebuild1000Rows(benchmark::State& state) {
    PanelScene scene;
    std::vector<double> rebuilds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        scene.panel->updateDataUsingCurrentSetting();
        rebuilds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    reportSteps(state, rebuilds, "median_rebuild_ms", "slowest_rebuild_ms");
    state.counters["rows"] = double(scene.panel->tableRowObjects().size());
}

} // namespace

BENCHMARK(BM_PanelScroll1000Rows)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PanelRebuild1000Rows)->Unit(benchmark::kMillisecond)->Iterations(50);
