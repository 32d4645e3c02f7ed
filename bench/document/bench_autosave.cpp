// Autosaving the 5,000-layer document (BenchDocumentScene.h) as the window does: the scene is
// read on the main thread in steps between events, and the recovery copy is finished and
// written on another thread. Reported: the longest time the main thread is held up by one
// step (target: at most 50 ms) in wall and in the thread's processor time, the number of
// steps, and the time until the copy is written; with no layer and with every layer selected
// (the selection is saved with the settings).
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentSnapshot.h"

#include "../BenchDocumentScene.h"
#include "MainThreadBlocks.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <thread>

namespace {

using namespace benchscene;

void BM_AutosaveInBackground(benchmark::State& state) {
    ZVDocument document;
    auto canvas = openBenchDocument(state, document);
    if (!canvas)
        return;
    // With every layer selected, the settings hold 5,000 selected index paths.
    if (state.range(0))
        canvas->selectAll();
    const QString target = QDir::temp().filePath(QStringLiteral("kelvane-bench-5000-recovery.zv"));
    using Clock = ZVDocumentSnapshot::Clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double longest = 0, longestCpu = 0, steps = 0, toWritten = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // Each block: what one turn of the event loop spends on the autosave.
        MainThreadBlocks blocks;
        auto snapshot = std::make_unique<ZVDocumentSnapshot>(document);
        ZVDocumentSnapshot::State read = ZVDocumentSnapshot::State::Reading;
        int count = 0;
        for (;;) {
            read = snapshot->step(Clock::now() + ZVDocumentSnapshot::kStepTime);
            ++count;
            if (read != ZVDocumentSnapshot::State::Reading)
                break;
            blocks.turn();
        }
        if (read != ZVDocumentSnapshot::State::Read) {
            state.SkipWithError("the scene could not be read");
            return;
        }
        bool written = false;
        QString why;
        std::thread writer([&] { written = snapshot->writeTo(target, &why); });
        blocks.end();
        writer.join();
        toWritten = ms(Clock::now() - start);
        if (!written) {
            state.SkipWithError(why.toStdString().c_str());
            return;
        }
        longest = std::max(longest, blocks.longestWallMs());
        longestCpu = std::max(longestCpu, blocks.longestCpuMs());
        steps = count;
    }
    state.counters["longest_main_thread_block_ms"] = longest;
    state.counters["longest_main_thread_block_cpu_ms"] = longestCpu;
    state.counters["steps"] = steps;
    state.counters["until_written_ms"] = toWritten;
    state.counters["file_KB"] = double(QFile(target).size()) / 1024.0;
}

BENCHMARK(BM_AutosaveInBackground)->ArgName("all_selected")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
