// Export frame and image export on a scene of 1,000 layers at the default zoom (1024 × 768 at
// 100 %). Run pinned to two cores with the rest of bench_export.
//
// - Frame drag: 200 steps of moving the export frame through the canvas's own tracking loop,
//   each step being the frame set on the canvas, the export panel's fields following it, the
//   overlay path, and the widget composing the frame it would paint. The layers do not move,
//   so the widget draws the scene from the picture it made at the press. Reported: the median
//   and the slowest step, and the recomputation of the layers to export at the release.
// - Images: the 1x, 2x and 3x PNGs of a 1024 × 768 frame, rendered, encoded and written as the
//   export panel writes them; the render, encode and write shares are reported.
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "document/ZVImageExport.h"
#include "shell/PMExportViewController.h"
#include "layers/ZVPathGroup.h"
#include "platform/ui/Event.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

namespace {

std::shared_ptr<KMPathView> exportFrameScene() {
    auto canvas = KMPathView::make({0, 0, 1024, 768});
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    for (int i = 0; i < 1000; ++i) {
        const double w = 20 + (i * 37) % 80, h = 20 + (i * 53) % 60;
        const cg::Rect r{std::fmod(i * 97.0, 980), std::fmod(i * 61.0, 720), w, h};
        auto layer = ZVPathGroup::pathWithBezierPath(
            i % 2 ? cg::BezierPath::bezierPathWithOvalInRect(r) : cg::BezierPath::bezierPathWithRect(r), {0, 0, 1024, 768});
        layer->setFillColor(cg::Color::colorWithSRGBRed((i % 7) / 7.0, (i % 5) / 5.0, (i % 3) / 3.0, 0.85));
        roots.push_back(layer);
    }
    canvas->_setPathContainers(roots);
    return canvas;
}

// Times each step of a drag: the time from one request for the next event to the next, with
// the widget composing its frame in between (the paint of the step).
class StepTimingSource : public ui::ScriptedEventSource {
public:
    KMPathCanvasWidget* widget = nullptr;
    std::vector<double> stepMs;
    bool cachedEveryStep = true;

protected:
    std::optional<ui::Event> takeNextDragOrUp() override {
        if (started_) {
            benchmark::DoNotOptimize(widget->composeFrame(1));
            stepMs.push_back(double(timer_.nsecsElapsed()) / 1e6);
            cachedEveryStep = cachedEveryStep && widget->dragCacheActive();
        }
        started_ = true;
        timer_.restart();
        return ScriptedEventSource::takeNextDragOrUp();
    }

private:
    QElapsedTimer timer_;
    bool started_ = false;
};

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_ExportFrameDragSteps(benchmark::State& state) {
    std::shared_ptr<KMPathView> canvas = exportFrameScene();
    PMExportViewController panel(ZVPanelContext{canvas, nullptr, nullptr});
    KMPathCanvasWidget widget(canvas);
    canvas->setExportMode(true);
    canvas->setCurrentExportFrame({100, 100, 400, 300});
    std::vector<double> steps, releases;
    bool cached = true;
    for (auto _ : state) {
        auto source = std::make_shared<StepTimingSource>();
        source->widget = &widget;
        for (int i = 1; i <= 200; ++i)
            source->drag({300.0 + i, 250.0 + (i % 40)});
        source->up({500, 250});
        canvas->setEventSource(source);
        canvas->mouseDown(ui::Event::mouse(ui::EventType::LeftMouseDown, {300, 250}));
        canvas->setEventSource(nullptr);
        steps.insert(steps.end(), source->stepMs.begin(), source->stepMs.end());
        cached = cached && source->cachedEveryStep;
        // The release's recomputation on its own: the roots in the frame and their highlight.
        QElapsedTimer release;
        release.start();
        canvas->setToExportPathContainers(canvas->rootsInsideExportFrame(canvas->currentExportFrame(), true));
        releases.push_back(double(release.nsecsElapsed()) / 1e6);
        canvas->setCurrentExportFrame({100, 100, 400, 300});
    }
    state.counters["step_median_ms"] = median(steps);
    state.counters["step_slowest_ms"] = steps.empty() ? 0 : *std::max_element(steps.begin(), steps.end());
    state.counters["release_median_ms"] = median(releases);
    state.counters["release_slowest_ms"] = *std::max_element(releases.begin(), releases.end());
    state.counters["scene_cached"] = cached ? 1 : 0;
}

void BM_ExportImages1x2x3x(benchmark::State& state) {
    std::shared_ptr<KMPathView> canvas = exportFrameScene();
    const std::vector<std::shared_ptr<PMPathGroup>> layers = canvas->roots();
    const cg::Rect frame{0, 0, 1024, 768};
    ZVImageExport::Settings settings;
    settings.export2x = true;
    settings.export3x = true;
    std::vector<double> totals, renders, encodes, writes;
    for (auto _ : state) {
        QTemporaryDir out;
        double renderMs = 0;
        QElapsedTimer total;
        total.start();
        std::optional<ZVExportFileSet> files = ZVImageExport::imageFiles(
            out.path(), frame, settings, 1.0,
            [&](double scale) {
                QElapsedTimer render;
                render.start();
                QImage picture = canvas->getCurrentFrameImageWithFrame(frame, layers, scale, std::nullopt);
                renderMs += double(render.nsecsElapsed()) / 1e6;
                return picture;
            },
            nullptr);
        const double madeMs = double(total.nsecsElapsed()) / 1e6;
        QElapsedTimer write;
        write.start();
        if (!files || !files->write())
            state.SkipWithError("the images were not written");
        writes.push_back(double(write.nsecsElapsed()) / 1e6);
        totals.push_back(double(total.nsecsElapsed()) / 1e6);
        renders.push_back(renderMs);
        encodes.push_back(madeMs - renderMs);
    }
    state.counters["total_median_ms"] = median(totals);
    state.counters["total_slowest_ms"] = *std::max_element(totals.begin(), totals.end());
    state.counters["render_median_ms"] = median(renders);
    state.counters["encode_median_ms"] = median(encodes);
    state.counters["write_median_ms"] = median(writes);
}

BENCHMARK(BM_ExportFrameDragSteps)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExportImages1x2x3x)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
