// Path model: a 10,000-layer tree (hit testing a point, rectangle selection, archive and read
// back, one undoable resize of 1,000 layers), and archiving 10,000 path containers (gradient, both shadows, 20 control points with
// their point attributes each) and reading them back, next to reading the same bytes as a plain
// property list. The model's reading must cost at most twice the bare parse: building the model
// adds at most as much as parsing does.
#include "foundation/PMGlobalHelper.h"
#include "pathmodel/PMPathContainer.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/RunLoop.h"

#include "../ModelBenchMain.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <memory>
#include <vector>

namespace {

// Builds two deterministic fixtures, a flat set of path containers and a tree of layers, and times
// work on them. The container archive and the tree are function-local statics, built on first use
// and shared by the benchmarks that ask for them. Those benchmarks fetch them before their timed
// loops, so construction is not measured. The resize benchmark changes the shared tree, so its
// order among the tree benchmarks matters.
constexpr int kContainers = 10000;
constexpr int kPoints = 20;

// Everything varies by i alone, so two runs archive the same content while neighbouring containers
// differ. For i = 123 the frame starts at (230, 10) and measures 84 by 66.
std::shared_ptr<PMPathContainer> makeContainer(int i) {
    auto c = PMPathContainer::containerWithPathType(1);
    c->commonInit();
    std::vector<cg::Point> points;
    std::vector<std::shared_ptr<PMPointAttribute>> attributes;
    const cg::Rect frame{{double(i % 100) * 10, double(i / 100) * 10}, {80.0 + i % 17, 60.0 + i % 13}};
    for (int k = 0; k < kPoints; ++k) {
        // Lays the points on a grid of 5 columns and 4 rows that spans the frame. The integer
        // division k / 5 gives the row: k = 7 is column 2, row 1, so half the width and a third of
        // the height.
        const cg::Point p{frame.origin.x + frame.size.width * (k % 5) / 4.0,
                          frame.origin.y + frame.size.height * (k / 5) / 3.0};
        points.push_back(p);
        auto a = std::make_shared<PMPointAttribute>();
        a->savePoint(p, frame, (k & 1) ? 9 : 36, 2, false);
        // One attribute per point, in the same order, keeps the two lists parallel.
        attributes.push_back(std::move(a));
    }
    c->setControlPoints(points);
    c->setControlPointAttributes(attributes);
    c->setFrame(frame);
    c->setBorderWidth(1 + i % 4);
    c->setFillColor(cg::Color::colorWithCalibratedRed((i % 255) / 255.0, 0.5, 0.25));
    c->setFillColorType(1);
    // Three colours need three locations. The middle one runs from 0.4 to 0.49, so the stops stay
    // in ascending order.
    c->setGradient(std::make_shared<cg::Gradient>(
        std::vector<cg::Color>{cg::Color::redColor(), cg::Color::greenColor(), cg::Color::blueColor()},
        std::vector<double>{0, 0.4 + (i % 10) / 100.0, 1}));
    c->setInitialGradientRelativeLocation({0.1, 0.2});
    c->setEndGradientRelativeLocation({0.9, 0.7});
    c->setOuterShadowEnabled(true);
    c->setInnerShadowEnabled(i % 2 == 0);
    c->setCurrentShadowBlurRadius(2 + i % 5);
    c->setLineDash(i % 3);
    c->setDegreeRotation(i % 360);
    return c;
}

const QByteArray& archive() {
    static const QByteArray data = [] {
        std::vector<std::shared_ptr<PMPathContainer>> containers;
        for (int i = 0; i < kContainers; ++i)
            containers.push_back(makeContainer(i));
        return PMPathContainer::pasteboardDataWithPathContainers(containers);
    }();
    return data;
}

void BM_ArchiveContainers(benchmark::State& state) {
    // Built outside the loop, so the timing covers archiving and not the making of the containers.
    std::vector<std::shared_ptr<PMPathContainer>> containers;
    for (int i = 0; i < kContainers; ++i)
        containers.push_back(makeContainer(i));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray data = PMPathContainer::pasteboardDataWithPathContainers(containers);
        bytes = std::size_t(data.size());
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["bytes_per_container"] = double(bytes) / kContainers;
}

// Reads every property list nested as data inside `v` (the archives of colours, gradients,
// shadows and point lists), as a plain reader of the bytes would have to.
std::size_t readNested(const ns::Value& v) {
    std::size_t n = 0;
    if (v.kind() == ns::ValueKind::Data) {
        const QByteArray d = v.toData();
        // Binary property lists begin with this signature; other data is left as a leaf and not
        // parsed.
        if (d.startsWith("bplist00")) {
            n += 1 + readNested(ns::PropertyList::read(d));
        }
    } else if (v.kind() == ns::ValueKind::Dictionary) {
        for (const auto& [k, e] : v.toDictionary())
            n += readNested(e);
    } else if (v.isCollection()) {
        for (const ns::Value& e : v.toArray())
            n += readNested(e);
    }
    return n;
}

// Both readings of the same bytes in every iteration, so the ratio is of one run on one core.
// "plist" parses the document's outer property list; "plist_all" also parses every property
// list nested in it as data, which is the parsing the model's reading has to do.
void BM_ReadBackVersusPropertyList(benchmark::State& state) {
    const QByteArray& data = archive();
    double model = 0, plist = 0, plistAll = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const ns::Value parsed = ns::PropertyList::read(data);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(readNested(parsed));
        const auto t1b = std::chrono::steady_clock::now();
        // Measured from t0, so this sum includes the outer parse as well as the nested ones.
        plistAll += std::chrono::duration<double>(t1b - t0).count();
        // A fresh start time keeps the bookkeeping above out of the model's figure. The parsed
        // values and the containers are freed at the end of the iteration, after t2, so their
        // release is not counted either.
        const auto t1c = std::chrono::steady_clock::now();
        const auto containers = PMPathContainer::pathsWithPasteboardData(data);
        const auto t2 = std::chrono::steady_clock::now();
        if (!containers || containers->size() != std::size_t(kContainers) || parsed.isNil())
            state.SkipWithError("the archive did not read back");
        plist += std::chrono::duration<double>(t1 - t0).count();
        model += std::chrono::duration<double>(t2 - t1c).count();
        // Reports the model's reading alone as the iteration's time; this takes effect through
        // UseManualTime at the registration.
        state.SetIterationTime(std::chrono::duration<double>(t2 - t1c).count());
    }
    const double n = double(state.iterations());
    state.counters["model_ms"] = model / n * 1e3;
    state.counters["plist_ms"] = plist / n * 1e3;
    state.counters["plist_all_ms"] = plistAll / n * 1e3;
    // With 30 ms for the model, 10 for the outer parse and 20 for the full one, ratio is 3 and
    // ratio_all 1.5. The full parse contains the outer one, so ratio_all cannot exceed ratio.
    state.counters["ratio"] = model / plist;
    state.counters["ratio_all"] = model / plistAll;
    state.counters["bytes_per_container"] = double(data.size()) / kContainers;
}

void BM_ReadBack(benchmark::State& state) {
    const QByteArray& data = archive();
    for (auto _ : state) {
        const auto containers = PMPathContainer::pathsWithPasteboardData(data);
        // Here the containers are freed inside the timed iteration, unlike in the manual timing
        // above, so the two figures are not directly comparable.
        benchmark::DoNotOptimize(containers);
    }
}

// ---- The layer tree ----
// 100 groups of 99 layers (rectangles, ovals, stars and text): 10,000 layers.

std::vector<std::shared_ptr<PMPathGroup>> makeTree() {
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    const cg::Rect reference{{0, 0}, {4000, 4000}};
    for (int gIndex = 0; gIndex < 100; ++gIndex) {
        auto group = PMPathGroup::make();
        group->setShapeType(PMShapeTypeGroup);
        // Group 23 starts at (1200, 800). Its layers sit 38 apart and are 30 wide, so ten of them
        // span 372 of the 400 units and neighbouring groups do not overlap.
        const double gx = (gIndex % 10) * 400.0, gy = (gIndex / 10) * 400.0;
        std::vector<std::shared_ptr<PMPathGroup>> children;
        for (int i = 0; i < 99; ++i) {
            const cg::Rect f{{gx + (i % 10) * 38.0, gy + (i / 10) * 38.0}, {30, 30}};
            std::shared_ptr<PMPathGroup> layer;
            switch (i % 4) {
            case 0: layer = PMPathGroup::pathRectWithFrame(f, reference); break;
            case 1: layer = PMPathGroup::pathCircleWithFrame(f, reference); break;
            case 2: layer = PMPathGroup::pathStarWithFrame(f, reference, 5, 0.5, 0.5); break;
            default: layer = PMPathGroup::pathTextWithText(QStringLiteral("Label"), f, reference); break;
            }
            layer->setFillColor(cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6));
            children.push_back(layer);
        }
        group->addChildren(children);
        roots.push_back(group);
    }
    return roots;
}

std::vector<std::shared_ptr<PMPathGroup>>& tree() {
    static std::vector<std::shared_ptr<PMPathGroup>> roots = makeTree();
    return roots;
}

void BM_TreeHitTest(benchmark::State& state) {
    auto& roots = tree();
    std::size_t k = 0;
    std::size_t hits = 0;
    for (auto _ : state) {
        // Points spread over the scene, on shapes and between them.
        const cg::Point p{double((k * 7919) % 4000), double((k * 104729) % 4000)};
        ++k;
        hits += PMPathGroup::layerAtPoint(roots, p) ? 1 : 0;
    }
    state.counters["layers"] = 10000;
    state.counters["hit_ratio"] = double(hits) / double(k);
}

void BM_TreeRectangleSelection(benchmark::State& state) {
    auto& roots = tree();
    std::size_t selected = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports one selection and not a running total.
        selected = 0;
        const cg::Rect band{{100, 100}, {1500, 900}};
        for (const auto& root : roots) {
            // A group whose bounds miss the band is skipped with its 99 children. The band ends at
            // (1600, 1000), so by layout it reaches 4 columns and 3 rows of groups, 12 of the 100.
            if (!cg::rectIntersectsRect(root->bezierPathBounds(), band))
                continue;
            for (const auto& layer : root->children())
                if (cg::rectIntersectsRect(layer->bezierPathBounds(), band) && layer->isBezierPathIntersectRect(band))
                    ++selected;
        }
        benchmark::DoNotOptimize(selected);
    }
    state.counters["selected"] = double(selected);
}

void BM_TreeArchiveAndReadBack(benchmark::State& state) {
    auto& roots = tree();
    ns::Array list;
    for (const auto& root : roots)
        list.emplace_back(root);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(list));
        const ns::Value back = ns::KeyedUnarchiver::unarchivedValueWithData(data);
        bytes = std::size_t(data.size());
        // Compares the number of root groups, 100, and not their contents.
        if (back.toArray().size() != roots.size())
            state.SkipWithError("the tree did not read back");
    }
    state.counters["bytes"] = double(bytes);
}

void BM_TreeUndoableResize(benchmark::State& state) {
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    auto undo = std::make_shared<ns::UndoManager>(&loop);
    std::vector<std::shared_ptr<PMPathGroup>> selection;
    for (const auto& root : tree())
        for (const auto& layer : root->children())
            if (selection.size() < 1000)
                selection.push_back(layer);
    for (const auto& layer : selection)
        layer->setUndoManager(undo);
    double width = 31;
    for (auto _ : state) {
        for (const auto& layer : selection)
            layer->setWidth(width);
        loop.endOfEvent(); // one undo step for the whole resize
        // Swapping between 31 and 29 makes each later pass a real change of width; setting the
        // same value again could cost less.
        width = width == 31 ? 29 : 31;
    }
    state.counters["undo_steps"] = double(undo->undoCount());
    // The tree outlives this function while the manager and its loop are locals, so the layers
    // must let go of the manager before returning.
    for (const auto& layer : selection)
        layer->setUndoManager(nullptr);
}

BENCHMARK(BM_TreeHitTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TreeRectangleSelection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeArchiveAndReadBack)->Unit(benchmark::kMillisecond);
// Benchmarks run in registration order by default. The resize comes last of the tree group because
// it leaves 1,000 shared layers at a new width.
BENCHMARK(BM_TreeUndoableResize)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ReadBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveContainers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBackVersusPropertyList)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Lives in main's frame, so it outlasts the whole run; the resize benchmark makes a loop of
    // its own.
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    return runModelBenchmarks(argc, argv, loop);
}
