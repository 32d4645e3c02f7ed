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

#if __has_include("animation/ZVAnimation.h")
#include "animation/ZVAnimation.h"
#include "animation/ZVKeyPathTimeline.h"
#define KELVANE_BENCH_ANIMATIONS 1
#endif

#include "../ModelBenchMain.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <memory>
#include <vector>

namespace {

constexpr int kRoots = 500;
constexpr int kChildrenPerRoot = 9;
constexpr int kAnimations = 500;
const cg::Rect kCanvasFrame{0, 0, 1000, 800};

QString documentPath() { return QDir::temp().filePath(QStringLiteral("kelvane-bench-5000.zv")); }

// Builds the scene in a canvas and writes it once; answers the file's size.
qint64 writeBenchDocument() {
    auto canvas = KMPathView::make(kCanvasFrame);
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    for (int r = 0; r < kRoots; ++r) {
        const double x = (r % 25) * 40, y = (r / 25) * 40;
        auto root = ZVPathGroup::pathWithBasicLayerFrame({x, y, 36, 36}, kCanvasFrame);
        for (int c = 0; c < kChildrenPerRoot; ++c) {
            const cg::Rect frame{x + 2 + (c % 3) * 11, y + 2 + (c / 3) * 11, 10, 10};
            std::shared_ptr<ZVPathGroup> child;
            if (c == 4)
                child = ZVPathGroup::pathTextWithText(QStringLiteral("T"), frame, kCanvasFrame);
            else if (c % 2)
                child = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect(frame), kCanvasFrame);
            else
                child = PMPathGroup::pathRectWithFrame<ZVPathGroup>(frame, kCanvasFrame);
            child->setFillColor(cg::Color::colorWithDeviceRed((c % 3) / 2.0, (r % 7) / 6.0, 0.5));
            root->addChild(child);
        }
        roots.push_back(root);
    }
    canvas->_setPathContainers(roots);
    ZVDocument document;
    document.setCanvas(canvas);
#ifdef KELVANE_BENCH_ANIMATIONS
    // Each animation moves one root layer and fades one of its children.
    ns::Array animations;
    for (int i = 0; i < kAnimations; ++i) {
        auto animation = ZVAnimation::animationTitled(QStringLiteral("animation%1").arg(i));
        if (!animation)
            continue;
        auto root = std::dynamic_pointer_cast<ZVPathGroup>(roots[std::size_t(i % kRoots)]);
        auto child = std::dynamic_pointer_cast<ZVPathGroup>(root->children().front());
        auto move = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("position"), root);
        move->addKeyframefromTime(0, 1, ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{20, 10}));
        animation->addTimeline(move);
        auto fade = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("opacity"), child);
        fade->addKeyframefromTime(0.5, 2, ns::Value(1.0), ns::Value(0.0));
        animation->addTimeline(fade);
        animations.emplace_back(animation);
    }
    document.documentOptions()->setAnimations(animations);
#endif
    if (!document.writeToURL(documentPath(), ZVDocument::kNativeType))
        return -1;
    return QFile(documentPath()).size();
}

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
