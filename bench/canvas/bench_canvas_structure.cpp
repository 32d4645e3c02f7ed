// Grouping at scale (run on two cores: taskset -c 0,1). The 5,000-layer, 500-animation
// document of bench/document is read into a canvas with 500 more root shapes, so that it has
// 1,000 roots; all of them are grouped in one command and the group is ungrouped again (each
// one undoable step). Target: each under 100 ms.
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include "../BenchDocumentScene.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// The document is opened once and every round works on the same canvas: ungrouping, not undo,
// restores the scene, so each round needs the previous one to have put all the roots back.
void BM_GroupAndUngroupAThousandRoots(benchmark::State& state) {
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    if (benchscene::writeBenchDocument() < 0) {
        state.SkipWithError("the document could not be written");
        return;
    }
    auto canvas = KMPathView::make(benchscene::kCanvasFrame);
    ZVDocument document;
    document.setCanvas(canvas);
    if (!document.readFromURL(benchscene::documentPath(), ZVDocument::kNativeType)) {
        state.SkipWithError("the document could not be read");
        return;
    }
    document.installInCanvas();
    PMPathView::GroupList more;
    // A grid of 25 columns and 20 rows: i = 499 gives column 24 and row 19, so x = 960 and y =
    // 752. Cells of 40 by 8 keep the 30 by 6 shapes apart.
    for (int i = 0; i < 500; ++i)
        more.push_back(PMPathGroup::pathRectWithFrame<ZVPathGroup>({double(i % 25) * 40, 600 + double(i / 25) * 8, 30, 6},
                                                                    benchscene::kCanvasFrame));
    canvas->addPathContainerss(more);
    loop.endOfEvent();
    double grouping = 0, ungrouping = 0, slowestGroup = 0, slowestUngroup = 0;
    // Counted after the extra shapes are in, as the number each round must return to.
    std::size_t roots = canvas->roots().size();
    for (auto _ : state) {
        canvas->selectAll();
        const auto start = Clock::now();
        canvas->group();
        // One reading ends the grouping and starts the ungrouping. Selecting before it and the end
        // of the event after it count in the benchmark's own time but in neither counter.
        const auto grouped = Clock::now();
        canvas->ungroup();
        const auto ungrouped = Clock::now();
        loop.endOfEvent();
        const double g = std::chrono::duration<double, std::milli>(grouped - start).count();
        const double u = std::chrono::duration<double, std::milli>(ungrouped - grouped).count();
        grouping += g;
        ungrouping += u;
        slowestGroup = std::max(slowestGroup, g);
        slowestUngroup = std::max(slowestUngroup, u);
        // Compares only the number of roots, not their order or identity.
        if (canvas->roots().size() != roots) {
            state.SkipWithError("ungrouping did not bring the roots back");
            break;
        }
        state.PauseTiming();
        // Dropped off the clock, so that undo steps don't pile up from round to round.
        canvas->undoManager()->removeAllActions();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["roots"] = double(roots);
    state.counters["group_ms"] = grouping / n;
    state.counters["ungroup_ms"] = ungrouping / n;
    state.counters["group_slowest_ms"] = slowestGroup;
    state.counters["ungroup_slowest_ms"] = slowestUngroup;
    canvas.reset();
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
}
// The iteration count is fixed, so the means and slowest values come from five rounds.
BENCHMARK(BM_GroupAndUngroupAThousandRoots)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
