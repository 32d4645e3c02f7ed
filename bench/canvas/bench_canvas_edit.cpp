// The clipboard at scale. The scene is a 5,000-layer document like the document benchmark's
// (500 roots of ten layers, 500 animations of two timelines each), opened into a canvas as the
// application opens it. Measured: copying 500 selected layers (50 roots with their children)
// with their timelines, pasting them (the pasted layers take copies of the timelines), and
// undoing the paste. Target: each under 250 ms. (Grouping is measured in
// bench_canvas_structure.cpp.)
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/Pasteboard.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVKeyPathTimeline.h"
#include "../BenchDocumentScene.h"

#include <benchmark/benchmark.h>

#include <QDir>

#include <memory>
#include <vector>

namespace {

constexpr int kEditRoots = 500;
constexpr int kEditChildren = 9;
constexpr int kEditAnimations = 500;
const cg::Rect kEditFrame{0, 0, 1000, 800};

QString editDocumentPath() { return QDir::temp().filePath(QStringLiteral("kelvane-bench-edit-5000.zv")); }

bool writeEditDocument() {
    auto canvas = KMPathView::make(kEditFrame);
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    for (int r = 0; r < kEditRoots; ++r) {
        const double x = (r % 25) * 40, y = (r / 25) * 40;
        auto root = ZVPathGroup::pathWithBasicLayerFrame({x, y, 36, 36}, kEditFrame);
        for (int c = 0; c < kEditChildren; ++c) {
            const cg::Rect frame{x + 2 + (c % 3) * 11, y + 2 + (c / 3) * 11, 10, 10};
            root->addChild(c % 2 ? ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect(frame), kEditFrame)
                                 : PMPathGroup::pathRectWithFrame<ZVPathGroup>(frame, kEditFrame));
        }
        roots.push_back(root);
    }
    canvas->_setPathContainers(roots);
    ZVDocument document;
    document.setCanvas(canvas);
    document.documentOptions()->setAnimations(benchscene::moveAndFadeAnimations(roots, kEditAnimations));
    return document.writeToURL(editDocumentPath(), ZVDocument::kNativeType);
}

void BM_CopyPasteUndo500Layers(benchmark::State& state) {
    if (!writeEditDocument()) {
        state.SkipWithError("the document could not be written");
        return;
    }
    const int phase = int(state.range(0)); // 0 copy, 1 paste, 2 undo of the paste
    for (auto _ : state) {
        state.PauseTiming();
        ZVDocument document;
        auto canvas = KMPathView::make(kEditFrame);
        document.setCanvas(canvas);
        document.readFromURL(editDocumentPath(), ZVDocument::kNativeType);
        document.installInCanvas();
        canvas->setPasteboard(std::make_shared<ns::Pasteboard>());
        std::vector<ns::IndexPath> fifty;
        for (std::size_t i = 0; i < 50; ++i)
            fifty.push_back(ns::IndexPath{i * 10});
        canvas->setSelectedIndexPaths(fifty);
        ns::RunLoop::main().endOfEvent();
        if (phase == 0)
            state.ResumeTiming();
        canvas->copy_();
        if (phase == 0)
            state.PauseTiming();
        if (phase == 1)
            state.ResumeTiming();
        canvas->paste();
        ns::RunLoop::main().endOfEvent();
        if (phase == 1)
            state.PauseTiming();
        if (phase == 2)
            state.ResumeTiming();
        canvas->undoManager()->undo();
        if (phase == 2)
            state.PauseTiming();
        state.counters["roots_after"] = double(canvas->roots().size());
        canvas->undoManager()->removeAllActions();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_CopyPasteUndo500Layers)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);
