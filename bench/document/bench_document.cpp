// The native document at scale: a 5,000-layer scene (500 roots of ten layers each: shapes,
// ovals and a text layer) with the document's 500 animations, each with two timelines. Opening counts reading the file,
// unarchiving, installing the scene in a canvas (wiring, numbered names, the live layer tree)
// and drawing the first frame; saving counts archiving and the atomic write. Targets: open
// under 1 s, save under 0.5 s. The document's size is reported as a counter.
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/render/Renderer.h"
#include "platform/ns/Memory.h"
#include "platform/ns/RunLoop.h"

#include "../BenchDocumentScene.h"
#include "../ModelBenchMain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <memory>
#include <vector>

namespace {

using namespace benchscene;

void BM_OpenDocument(benchmark::State& state) {
    const qint64 size = writeBenchDocument();
    if (size < 0) {
        state.SkipWithError("the document could not be written");
        return;
    }
    ca::Renderer renderer;
    std::size_t layers = 0;
    for (auto _ : state) {
        ZVDocument document;
        auto canvas = KMPathView::make(kCanvasFrame);
        document.setCanvas(canvas);
        if (!document.readFromURL(documentPath(), ZVDocument::kNativeType)) {
            state.SkipWithError("the document could not be read");
            return;
        }
        document.installInCanvas();
        QImage frame = renderer.render(*canvas->backingLayer(), ca::currentMediaTime(), canvas->scale(),
                                       QSize(int(canvas->frame().size.width), int(canvas->frame().size.height)));
        benchmark::DoNotOptimize(frame.constBits());
        layers = canvas->recursivePathContainers().size();
    }
    state.counters["layers"] = double(layers);
    state.counters["file_KB"] = double(size) / 1024.0;
}

void BM_SaveDocument(benchmark::State& state) {
    if (writeBenchDocument() < 0) {
        state.SkipWithError("the document could not be written");
        return;
    }
    ZVDocument document;
    auto canvas = KMPathView::make(kCanvasFrame);
    document.setCanvas(canvas);
    document.readFromURL(documentPath(), ZVDocument::kNativeType);
    document.installInCanvas();
    const QString target = QDir::temp().filePath(QStringLiteral("kelvane-bench-5000-saved.zv"));
    for (auto _ : state)
        if (!document.writeToURL(target, ZVDocument::kNativeType))
            state.SkipWithError("the document could not be saved");
    state.counters["file_KB"] = double(QFile(target).size()) / 1024.0;
    state.counters["animations"] = double(document.documentOptions()->animations().size());
}

BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    ns::keepFreedMemoryForReuse(); // as the application does
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    return runModelBenchmarks(argc, argv, loop);
}
