// Naming many layers at once. Measured: pasting n rectangles (each takes the smallest free
// number of its base) into a canvas whose one layer the user renamed "rectangle100000", so
// that the numbers in use are not one run from 1; the same paste beside a layer of another
// name; and installing n layers that have no name yet (each takes a default, numbered name),
// as opening a file of unnamed shapes does; and installing n layers among n empty groups (which
// are left out). Target: growing with n, not with n squared.
#include "canvas/KMPathView.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/Pasteboard.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

const cg::Rect kFrame{0, 0, 1000, 800};

std::vector<std::shared_ptr<PMPathGroup>> rectangles(int n) {
    std::vector<std::shared_ptr<PMPathGroup>> layers;
    for (int i = 0; i < n; ++i)
        layers.push_back(PMPathGroup::pathRectWithFrame<ZVPathGroup>({double(i % 50) * 20, double(i / 50 % 40) * 20, 10, 10}, kFrame));
    return layers;
}

// The rectangles of a canvas of their own, copied to a pasteboard.
std::shared_ptr<ns::Pasteboard> copiedRectangles(int n) {
    auto board = std::make_shared<ns::Pasteboard>();
    auto source = KMPathView::make(kFrame);
    source->_setPathContainers(rectangles(n));
    source->setPasteboard(board);
    source->selectAll();
    source->copy_();
    return board;
}

// The end of a timed step: the change's announcements go out on the clock, then, off it, the
// canvas counts its roots and goes (its undo steps with it).
void endRound(benchmark::State& state, std::shared_ptr<KMPathView>& canvas) {
    ns::RunLoop::main().endOfEvent();
    state.PauseTiming();
    state.counters["roots"] = double(canvas->roots().size());
    canvas->undoManager()->removeAllActions();
    canvas.reset();
    state.ResumeTiming();
}

void pasteBeside(benchmark::State& state, const QString& renamed) {
    const int n = int(state.range(0));
    const std::shared_ptr<ns::Pasteboard> board = copiedRectangles(n);
    for (auto _ : state) {
        state.PauseTiming();
        auto canvas = KMPathView::make(kFrame);
        canvas->setPasteboard(board);
        const auto one = rectangles(1);
        canvas->_setPathContainers(one);
        one.front()->setName(renamed);
        ns::RunLoop::main().endOfEvent();
        state.ResumeTiming();
        canvas->paste();
        endRound(state, canvas);
    }
}

void BM_PasteRectanglesBesideAHighNumber(benchmark::State& state) { pasteBeside(state, QStringLiteral("rectangle100000")); }

void BM_PasteRectanglesBesideAnotherName(benchmark::State& state) { pasteBeside(state, QStringLiteral("title")); }

void BM_InstallUnnamedLayers(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto canvas = KMPathView::make(kFrame);
        std::vector<std::shared_ptr<PMPathGroup>> layers;
        for (int i = 0; i < n; ++i)
            layers.push_back(ZVPathGroup::pathWithBasicLayerFrame({double(i % 50) * 20, 0, 10, 10}, kFrame));
        state.ResumeTiming();
        canvas->_setPathContainers(layers);
        endRound(state, canvas);
    }
}

void BM_InstallLayersAmongEmptyGroups(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto canvas = KMPathView::make(kFrame);
        std::vector<std::shared_ptr<PMPathGroup>> layers;
        for (const auto& layer : rectangles(n)) {
            auto empty = PMPathGroup::pathRectWithFrame<ZVPathGroup>({0, 0, 10, 10}, kFrame);
            empty->setShapeType(PMShapeTypeGroup);
            layers.push_back(empty);
            layers.push_back(layer);
        }
        state.ResumeTiming();
        canvas->_setPathContainers(layers);
        endRound(state, canvas);
    }
}

} // namespace

BENCHMARK(BM_PasteRectanglesBesideAHighNumber)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PasteRectanglesBesideAnotherName)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_InstallUnnamedLayers)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_InstallLayersAmongEmptyGroups)->Arg(2000)->Arg(8000)->Arg(32000)->Unit(benchmark::kMillisecond)->Iterations(2);
