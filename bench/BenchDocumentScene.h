#pragma once
// The 5,000-layer document of the benchmarks: 500 roots of ten layers each (shapes, ovals and
// a text layer) with 500 animations of two timelines each, written once to a temporary file.
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "layers/ZVPathGroup.h"

#if __has_include("animation/ZVAnimation.h")
#include "animation/ZVAnimation.h"
#include "animation/ZVKeyPathTimeline.h"
#define KELVANE_BENCH_ANIMATIONS 1
#endif

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <memory>
#include <vector>

namespace benchscene {

#ifdef KELVANE_BENCH_ANIMATIONS
// Each animation moves one root layer and fades one of its children.
template <class Roots>
inline ns::Array moveAndFadeAnimations(const Roots& roots, int count) {
    ns::Array animations;
    for (int i = 0; i < count; ++i) {
        auto animation = ZVAnimation::animationTitled(QStringLiteral("animation%1").arg(i));
        if (!animation)
            continue;
        auto root = std::dynamic_pointer_cast<ZVPathGroup>(roots[std::size_t(i) % roots.size()]);
        auto child = std::dynamic_pointer_cast<ZVPathGroup>(root->children().front());
        auto move = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("position"), root);
        move->addKeyframefromTime(0, 1, ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{20, 10}));
        animation->addTimeline(move);
        auto fade = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("opacity"), child);
        fade->addKeyframefromTime(0.5, 2, ns::Value(1.0), ns::Value(0.0));
        animation->addTimeline(fade);
        animations.emplace_back(animation);
    }
    return animations;
}
#endif


inline constexpr int kRoots = 500;
inline constexpr int kChildrenPerRoot = 9;
inline constexpr int kAnimations = 500;
inline const cg::Rect kCanvasFrame{0, 0, 1000, 800};

// The file of the scene of `roots` roots (ten layers each).
inline QString documentPath(int roots = kRoots) {
    return QDir::temp().filePath(QStringLiteral("kelvane-bench-%1.zv").arg(roots * (kChildrenPerRoot + 1)));
}

// Builds the scene in a canvas and writes it once; answers the file's size. Scenes of more
// roots than the benchmark's own repeat its grid of 500 roots.
inline qint64 writeBenchDocument(int rootCount = kRoots) {
    auto canvas = KMPathView::make(kCanvasFrame);
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    for (int r = 0; r < rootCount; ++r) {
        const double x = (r % 25) * 40, y = (r / 25 % 20) * 40;
        auto root = ZVPathGroup::pathWithBasicLayerFrame({x, y, 36, 36}, kCanvasFrame);
        if (rootCount > kRoots)
            root->setNameWithoutNotification(QStringLiteral("group%1").arg(r));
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
            // Larger scenes are named as they are built (the canvas would number each layer
            // against all the others as it takes them).
            if (rootCount > kRoots)
                child->setNameWithoutNotification(QStringLiteral("layer%1x%2").arg(r).arg(c));
            root->addChild(child);
        }
        roots.push_back(root);
    }
    canvas->_setPathContainers(roots);
    ZVDocument document;
    document.setCanvas(canvas);
#ifdef KELVANE_BENCH_ANIMATIONS
    document.documentOptions()->setAnimations(moveAndFadeAnimations(roots, kAnimations));
#endif
    if (!document.writeToURL(documentPath(rootCount), ZVDocument::kNativeType))
        return -1;
    return QFile(documentPath(rootCount)).size();
}

// The benchmark document read into `document` on a canvas of its own and installed: the
// canvas, or null (the benchmark told why) when the document could not be written.
inline std::shared_ptr<KMPathView> openBenchDocument(benchmark::State& state, ZVDocument& document) {
    if (writeBenchDocument() < 0) {
        state.SkipWithError("the document could not be written");
        return nullptr;
    }
    auto canvas = KMPathView::make(kCanvasFrame);
    document.setCanvas(canvas);
    document.readFromURL(documentPath(), ZVDocument::kNativeType);
    document.installInCanvas();
    return canvas;
}

} // namespace benchscene
