// The native document at scale: a 5,000-layer scene (500 roots of ten layers each: shapes,
// ovals and a text layer) with the document's 500 animations, each with two timelines.
// Opening counts reading the file, unarchiving, installing the scene in a canvas (wiring,
// numbered names, the live layer tree) and drawing the first frame, not closing it again;
// saving counts archiving and the atomic write. Targets on two cores: open within 0.5 s, save
// within 0.3 s. The document's size is reported as a counter. Beside them, the time to refuse
// a timeline of 100,000 keyframes that its file's size cannot pay for, and the open of scenes
// of 5,000 and 20,000 layers (no animations) with the memory the open scene holds (counters MB
// and KB_per_layer: the larger scene's within twice the smaller's).
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/MediaClock.h"
#include "platform/ca/render/Renderer.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/Memory.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/RunLoop.h"

#include "../BenchDocumentScene.h"
#include "../ModelBenchMain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <malloc.h>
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
        auto document = std::make_unique<ZVDocument>();
        auto canvas = KMPathView::make(kCanvasFrame);
        document->setCanvas(canvas);
        if (!document->readFromURL(documentPath(), ZVDocument::kNativeType)) {
            state.SkipWithError("the document could not be read");
            return;
        }
        document->installInCanvas();
        QImage frame = renderer.render(*canvas->backingLayer(), ca::currentMediaTime(), canvas->scale(),
                                       QSize(int(canvas->frame().size.width), int(canvas->frame().size.height)));
        benchmark::DoNotOptimize(frame.constBits());
        layers = canvas->recursivePathContainers().size();
        // Closing the document is not part of opening it.
        state.PauseTiming();
        document.reset();
        canvas.reset();
        state.ResumeTiming();
    }
    state.counters["layers"] = double(layers);
    state.counters["file_KB"] = double(size) / 1024.0;
}

void BM_SaveDocument(benchmark::State& state) {
    ZVDocument document;
    auto canvas = openBenchDocument(state, document);
    if (!canvas)
        return;
    const QString target = QDir::temp().filePath(QStringLiteral("kelvane-bench-5000-saved.zv"));
    for (auto _ : state)
        if (!document.writeToURL(target, ZVDocument::kNativeType))
            state.SkipWithError("the document could not be saved");
    state.counters["file_KB"] = double(QFile(target).size()) / 1024.0;
    state.counters["animations"] = double(document.documentOptions()->animations().size());
}

// The scene repeated to `state.range(0)` layers, written by the application's own save and
// opened (read and installed in a canvas), with what the open scene holds in memory.
void BM_OpenLargeDocument(benchmark::State& state) {
    const int roots = int(state.range(0)) / (kChildrenPerRoot + 1);
    const qint64 size = writeBenchDocument(roots);
    if (size < 0) {
        state.SkipWithError("the document could not be written");
        return;
    }
    const auto held = [] {
        const struct mallinfo2 info = ::mallinfo2();
        return double(info.uordblks + info.hblkhd);
    };
    double grown = 0;
    std::size_t layers = 0;
    for (auto _ : state) {
        const double before = held();
        auto document = std::make_unique<ZVDocument>();
        auto canvas = KMPathView::make(kCanvasFrame);
        document->setCanvas(canvas);
        if (!document->readFromURL(documentPath(roots), ZVDocument::kNativeType)) {
            state.SkipWithError("the document could not be read");
            return;
        }
        document->installInCanvas();
        grown = held() - before;
        layers = canvas->recursivePathContainers().size();
        state.PauseTiming();
        document.reset();
        canvas.reset();
        state.ResumeTiming();
    }
    QFile::remove(documentPath(roots));
    state.counters["layers"] = double(layers);
    state.counters["file_MB"] = double(size) / (1 << 20);
    state.counters["MB"] = grown / (1 << 20);
    state.counters["KB_per_layer"] = layers ? grown / 1024.0 / double(layers) : 0;
}

// A timeline's archived keyframe list as a hostile file could hold it: `count` distinct
// keyframe objects (one stored keyframe copied, its values shared), about 150 bytes each.
QByteArray keyframeFlood(std::size_t count) {
    auto layer = ZVPathGroup::pathWithBasicLayerFrame({0, 0, 10, 10}, kCanvasFrame);
    auto timeline = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("opacity"), layer);
    timeline->addKeyframefromTime(0, 1, ns::Value(1.0), ns::Value(0.0));
    ns::Array list;
    for (const auto& k : timeline->keyframes())
        list.emplace_back(k);
    ns::Dictionary top = ns::PropertyList::read(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(list))).toDictionary();
    ns::Array objects = top.at(QStringLiteral("$objects")).toArray();
    const std::uint64_t root = *ns::PropertyList::uidValue(top.at(QStringLiteral("$top")).toDictionary().at(QStringLiteral("root")));
    ns::Dictionary array = objects[root].toDictionary();
    const std::uint64_t keyframe = *ns::PropertyList::uidValue(array.at(QStringLiteral("NS.objects")).toArray().front());
    ns::Array refs;
    refs.reserve(count);
    refs.push_back(ns::PropertyList::uid(keyframe));
    for (std::size_t i = 1; i < count; ++i) {
        refs.push_back(ns::PropertyList::uid(objects.size()));
        ns::Dictionary copy = objects[keyframe].toDictionary();
        copy[QStringLiteral("ZVKeyframeFromTimeKey")] = ns::Value(double(i) / double(count)); // each one stored apart
        objects.push_back(ns::Value(std::move(copy)));
    }
    array[QStringLiteral("NS.objects")] = ns::Value(std::move(refs));
    objects[root] = ns::Value(std::move(array));
    top[QStringLiteral("$objects")] = ns::Value(std::move(objects));
    return ns::PropertyList::write(ns::Value(std::move(top)));
}

// 100,000 distinct keyframes are more than their archive's size allows: the time to refuse them.
void BM_RefuseKeyframeFlood(benchmark::State& state) {
    const QByteArray flood = keyframeFlood(100000);
    ns::Error error;
    for (auto _ : state) {
        const ns::Value v = ns::KeyedUnarchiver::unarchivedValueWithData(flood, &error);
        if (!v.isNil() || error.code != ns::KeyedUnarchiver::LimitExceeded)
            state.SkipWithError("the keyframes were not refused by the decode budget");
    }
    state.counters["file_KB"] = double(flood.size()) / 1024.0;
}

BENCHMARK(BM_RefuseKeyframeFlood)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenLargeDocument)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    ns::keepFreedMemoryForReuse(); // as the application does
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    return runModelBenchmarks(argc, argv, loop);
}
