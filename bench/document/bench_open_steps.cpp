// Opening the 5,000-layer document (BenchDocumentScene.h) as the open commands do: the file is
// read in steps, the window's events handled between them. Reported: the longest time the
// main thread goes without handling events while the file is read (the steps are 15 ms), in
// wall and in the thread's processor time, the number of turns given to the events, the whole
// read, and installing the read scene in the canvas, which happens in one go once the window
// is made.
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"

#include "../BenchDocumentScene.h"
#include "MainThreadBlocks.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using namespace benchscene;

void BM_OpenInSteps(benchmark::State& state) {
    if (writeBenchDocument() < 0) {
        state.SkipWithError("the document could not be written");
        return;
    }
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double longest = 0, longestCpu = 0, turns = 0, read = 0, install = 0;
    for (auto _ : state) {
        ZVDocument document;
        const Clock::time_point start = Clock::now();
        MainThreadBlocks blocks;
        const bool ok = document.readFromURLInSteps(documentPath(), ZVDocument::kNativeType, [&] { blocks.turn(); });
        blocks.end();
        const Clock::time_point readEnd = Clock::now();
        if (!ok) {
            state.SkipWithError("the document could not be read");
            return;
        }
        auto canvas = KMPathView::make(kCanvasFrame);
        document.setCanvas(canvas);
        document.installInCanvas();
        install = ms(Clock::now() - readEnd);
        read = ms(readEnd - start);
        longest = std::max(longest, blocks.longestWallMs());
        longestCpu = std::max(longestCpu, blocks.longestCpuMs());
        turns = blocks.turns();
    }
    state.counters["longest_read_block_ms"] = longest;
    state.counters["longest_read_block_cpu_ms"] = longestCpu;
    state.counters["turns"] = turns;
    state.counters["read_ms"] = read;
    state.counters["install_ms"] = install;
}

BENCHMARK(BM_OpenInSteps)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
