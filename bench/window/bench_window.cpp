// The document window at scale (run on two cores: taskset -c 0,1).
// (a) The 5,000-layer, 500-animation document opened into a fully composed window until its
//     canvas has painted its first frame: target under 1.2 s. The counters split the time into
//     reading the file, composing the window (docks, menus, the scene installed in the canvas,
//     observation) and the first paint.
// (b) A new coloured code text of 10,000 lines shown in the window's code view, laid out and
//     painted: the main thread is held under 100 ms.
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "codegen/CodeAttributedText.h"
#include "codegen/ZVCodeGenerator.h"
#include "codeemit/ui/CodeTextFormats.h"
#include "document/ZVDocument.h"
#include "shell/ZVDocumentController.h"
#include "shell/ZVDocumentWindow.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/Memory.h"
#include "platform/ns/RunLoop.h"

#include "../BenchDocumentScene.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void BM_OpenIntoComposedWindow(benchmark::State& state) {
    if (benchscene::writeBenchDocument() < 0) {
        state.SkipWithError("the document could not be written");
        return;
    }
    double reading = 0, composing = 0, painting = 0;
    std::size_t layers = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto document = std::make_unique<ZVDocument>();
        if (!document->readFromURL(benchscene::documentPath(), ZVDocument::kNativeType)) {
            state.SkipWithError("the document could not be read");
            return;
        }
        const auto read = Clock::now();
        auto* window = new ZVDocumentWindow(std::move(document));
        const auto composed = Clock::now();
        window->show();
        const int before = window->canvasWidget()->paintCount();
        while (window->canvasWidget()->paintCount() == before)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const auto painted = Clock::now();
        reading += std::chrono::duration<double, std::milli>(read - start).count();
        composing += std::chrono::duration<double, std::milli>(composed - read).count();
        painting += std::chrono::duration<double, std::milli>(painted - composed).count();
        layers = window->canvas()->recursivePathContainers().size();
        state.PauseTiming();
        delete window;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = reading / n;
    state.counters["compose_ms"] = composing / n;
    state.counters["paint_ms"] = painting / n;
    state.counters["compose_share_pct"] = 100 * composing / (reading + composing + painting);
    state.counters["layers"] = double(layers);
}
BENCHMARK(BM_OpenIntoComposedWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Ten thousand lines of generated-looking code, coloured by the generator's rules.
codegen::CodeAttributedText colouredCode() {
    QString text;
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("\tCAShapeLayer * oval%1 = [CAShapeLayer layer]; // line %1\n").arg(i);
    codegen::CodeAttributedText coloured(text);
    ZVCodeGenerator generator;
    generator.setupAttributedString(coloured);
    return coloured;
}

void BM_ShowTenThousandLinesOfCode(benchmark::State& state) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    window->setCodeViewShown(true);
    QApplication::processEvents();
    const codegen::CodeAttributedText code = colouredCode();
    QPlainTextEdit* view = window->codeTextView();
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        view->clear();
        QApplication::processEvents();
        state.ResumeTiming();
        const auto start = Clock::now();
        showCodeAttributedText(*view, code);
        view->viewport()->repaint();
        QApplication::processEvents();
        longest = std::max(longest, msSince(start));
    }
    state.counters["longest_ms"] = longest;
    state.counters["lines"] = double(view->blockCount());
    delete window;
}
BENCHMARK(BM_ShowTenThousandLinesOfCode)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    ns::keepFreedMemoryForReuse();
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    return 0;
}
