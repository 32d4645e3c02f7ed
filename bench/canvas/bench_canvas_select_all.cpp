// Selecting and moving every layer of the 5,000-layer document (bench/document's, with its
// 500 animations) in a composed document window: the canvas, the layer outline, the inspector
// and the timeline all follow the selection. Each step is timed from the command to the end of
// the window's repaint (the menu's action sent along the responder chain, the end of the event,
// the window's pending events and paints), as a user waits for it:
//   - Select All and Deselect All, alternately;
//   - each step of dragging all 5,000 layers (the press, 20 mouse-move steps, the release),
//     the window processing its events and paints between steps as the tracking loop does;
//   - the same drag sent to the canvas widget as mouse events 16 ms apart, the application's
//     run loop on the clock: the longest time the window's event loop did not turn.
// Target: every step under 100 ms on two cores (taskset -c 0,1). Reported: the median and the
// slowest of each, in wall time and in processor time.
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "document/ZVDocument.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/Event.h"
#include "shell/ZVDocumentWindow.h"

#include "../BenchDocumentScene.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace {

using WallClock = std::chrono::steady_clock;

double cpuNowMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Times {
    std::vector<double> wall, cpu;
    void report(benchmark::State& state, const char* name) const {
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() / 2];
        };
        auto slowest = [](const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); };
        state.counters[std::string(name) + "_median_ms"] = median(wall);
        state.counters[std::string(name) + "_slowest_ms"] = slowest(wall);
        state.counters[std::string(name) + "_median_cpu_ms"] = median(cpu);
    }
};

// The end of a user's event in the window: the run loop's end-of-event work, what it posted,
// and the paints it asked for.
void finishEvent(ns::RunLoop& loop) {
    loop.endOfEvent();
    loop.fireDue();
    QApplication::processEvents();
    QApplication::processEvents();
}

// One step, timed (out of line: a profiler's instruction count can be limited to it).
[[gnu::noinline]] void timeStep(Times& times, ns::RunLoop& loop, const std::function<void()>& step) {
    const auto wall = WallClock::now();
    const double cpu = cpuNowMs();
    step();
    finishEvent(loop);
    times.wall.push_back(std::chrono::duration<double, std::milli>(WallClock::now() - wall).count());
    times.cpu.push_back(cpuNowMs() - cpu);
}

// A drag replayed in the window: between steps the window processes its events and paints, as
// the tracking loop's nested event loop lets it; each step's time is recorded.
class WindowDrag : public ui::EventSource {
public:
    WindowDrag(ns::RunLoop& loop, std::vector<ui::Event> events) : loop_(loop), events_(std::move(events)) {}
    Times steps;
    WallClock::time_point pressed;
    double pressCpu = 0;
    double pressMs = 0, pressCpuMs = 0;

protected:
    std::optional<ui::Event> takeNextDragOrUp() override {
        QApplication::processEvents();
        const double ms = std::chrono::duration<double, std::milli>(WallClock::now() - mark_).count();
        if (next_ == 0) {
            pressMs = std::chrono::duration<double, std::milli>(WallClock::now() - pressed).count();
            pressCpuMs = cpuNowMs() - pressCpu;
        } else {
            steps.wall.push_back(ms);
            steps.cpu.push_back(cpuNowMs() - cpuMark_);
        }
        if (next_ >= events_.size())
            return std::nullopt;
        mark_ = WallClock::now();
        cpuMark_ = cpuNowMs();
        return events_[next_++];
    }

private:
    ns::RunLoop& loop_;
    std::vector<ui::Event> events_;
    std::size_t next_ = 0;
    WallClock::time_point mark_;
    double cpuMark_ = 0;
};

struct OpenWindow {
    ns::RunLoop virtualLoop{ns::RunLoop::Clock::Virtual};
    // The application's run loop instead: its timers fire on the clock, during a drag too.
    explicit OpenWindow(bool onTheClock = false) : loop(onTheClock ? ns::RunLoop::main() : virtualLoop) {}
    ns::RunLoop& loop;
    ZVDocumentWindow* window = nullptr;

    bool open() {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop == &virtualLoop ? &loop : nullptr);
        auto document = std::make_unique<ZVDocument>();
        if (!document->readFromURL(benchscene::documentPath(), ZVDocument::kNativeType))
            return false;
        window = new ZVDocumentWindow(std::move(document));
        window->show();
        const int before = window->canvasWidget()->paintCount();
        for (int i = 0; i < 1000 && window->canvasWidget()->paintCount() == before; ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        finishEvent(loop);
        return true;
    }
    ~OpenWindow() {
        delete window;
        QApplication::processEvents();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
};

void BM_SelectAllAndDeselectAll5000(benchmark::State& state) {
    if (benchscene::writeBenchDocument() < 0) {
        state.SkipWithError("the document could not be written");
        return;
    }
    OpenWindow w;
    if (!w.open()) {
        state.SkipWithError("the document could not be read");
        return;
    }
    Times select, deselect;
    std::size_t selected = 0;
    for (auto _ : state) {
        timeStep(select, w.loop, [&] { w.window->responderChain().sendAction(QStringLiteral("selectAll:")); });
        selected = w.window->canvas()->selectedIndexPaths().size();
        timeStep(deselect, w.loop, [&] { w.window->responderChain().sendAction(QStringLiteral("deselectAll:")); });
    }
    select.report(state, "select_all");
    deselect.report(state, "deselect_all");
    state.counters["selected"] = double(selected);
}

void BM_DragAll5000(benchmark::State& state) {
    if (benchscene::writeBenchDocument() < 0) {
        state.SkipWithError("the document could not be written");
        return;
    }
    OpenWindow w;
    if (!w.open()) {
        state.SkipWithError("the document could not be read");
        return;
    }
    const std::shared_ptr<KMPathView>& canvas = w.window->canvas();
    w.window->responderChain().sendAction(QStringLiteral("selectAll:"));
    finishEvent(w.loop);
    // Pressed inside the first root layer, in view points.
    const cg::Rect first = canvas->roots().front()->bezierPathBounds();
    const double scale = canvas->scale();
    const cg::Point press{(first.origin.x + 5) * scale, (first.origin.y + 5) * scale};
    Times steps, presses;
    for (auto _ : state) {
        std::vector<ui::Event> events;
        for (int s = 1; s <= 20; ++s)
            events.push_back(ui::Event::mouse(ui::EventType::LeftMouseDragged, {press.x + 3.0 * s, press.y + 2.0 * s}));
        events.push_back(ui::Event::mouse(ui::EventType::LeftMouseUp, events.back().locationInWindow));
        auto source = std::make_shared<WindowDrag>(w.loop, events);
        canvas->setEventSource(source);
        const auto wall = WallClock::now();
        const double cpu = cpuNowMs();
        source->pressed = wall;
        source->pressCpu = cpu;
        canvas->handleMouseMoveShapeWithEvent(ui::Event::mouse(ui::EventType::LeftMouseDown, press),
                                              canvas->selectedPathContainers());
        finishEvent(w.loop);
        // The release: from the last step to the end of its event.
        const double wholeMs = std::chrono::duration<double, std::milli>(WallClock::now() - wall).count();
        const double wholeCpuMs = cpuNowMs() - cpu;
        double stepsMs = source->pressMs, stepsCpuMs = source->pressCpuMs;
        for (std::size_t i = 0; i < source->steps.wall.size(); ++i) {
            stepsMs += source->steps.wall[i];
            stepsCpuMs += source->steps.cpu[i];
        }
        presses.wall.push_back(source->pressMs);
        presses.cpu.push_back(source->pressCpuMs);
        const double releaseMs = std::max(0.0, wholeMs - stepsMs);
        steps.wall.push_back(releaseMs);
        steps.cpu.push_back(std::max(0.0, wholeCpuMs - stepsCpuMs));
        steps.wall.insert(steps.wall.end(), source->steps.wall.begin(), source->steps.wall.end());
        steps.cpu.insert(steps.cpu.end(), source->steps.cpu.begin(), source->steps.cpu.end());
        if (qEnvironmentVariableIsSet("KELVANE_BENCH_STEPS")) {
            for (double ms : source->steps.wall)
                fprintf(stderr, "%.1f ", ms);
            fprintf(stderr, "| press %.1f release %.1f\n", source->pressMs, releaseMs);
        }
        canvas->undoManager()->undo(); // back to where the scene was
        finishEvent(w.loop);
    }
    steps.report(state, "drag_step");
    presses.report(state, "press");
    state.counters["selected"] = double(canvas->selectedIndexPaths().size());
}

// The drag as the application receives it: the press and 20 moves of the pointer 16 ms apart
// (one a turn of the loop at most, as a mouse reports them) and the release, sent to the
// canvas widget of the window, which
// follows them in its tracking loop, the application's run loop firing its timers meanwhile.
// Measured is the longest time the window's event loop went without turning (a 2 ms beat
// that is late by that much), which is what the user feels as a step, beside the whole drag's
// wall and processor time; the half second after the release is measured with it.
void BM_DragAll5000OnTheClock(benchmark::State& state) {
    if (benchscene::writeBenchDocument() < 0) {
        state.SkipWithError("the document could not be written");
        return;
    }
    OpenWindow w(true);
    if (!w.open()) {
        state.SkipWithError("the document could not be read");
        return;
    }
    const std::shared_ptr<KMPathView>& canvas = w.window->canvas();
    KMPathCanvasWidget* widget = w.window->canvasWidget();
    w.window->responderChain().sendAction(QStringLiteral("selectAll:"));
    finishEvent(w.loop);
    // Pressed inside a root in the middle of the selection, away from its resize handles.
    const cg::Rect first = canvas->roots()[canvas->roots().size() / 2 + 12]->bezierPathBounds();
    const double scale = canvas->scale();
    const QPoint press(int(std::lround((first.origin.x + 5) * scale)),
                       int(std::lround(widget->height() - (first.origin.y + 5) * scale)));
    Times stretches, drags;
    std::size_t steps = 0;
    for (auto _ : state) {
        std::vector<double> gaps;
        auto last = WallClock::now();
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const auto now = WallClock::now();
            gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        auto send = [widget](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent e(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(widget, &e);
        };
        // The pointer reports at most one move a turn of the loop, as the window system's
        // compressed motion does, every 16 ms while the window keeps up.
        QTimer pointer;
        pointer.setTimerType(Qt::PreciseTimer);
        int moved = 0;
        QObject::connect(&pointer, &QTimer::timeout, [&] {
            if (++moved <= 20) {
                send(QEvent::MouseMove, press + QPoint(3 * moved, -2 * moved), Qt::NoButton, Qt::LeftButton);
                return;
            }
            pointer.stop();
            send(QEvent::MouseButtonRelease, press + QPoint(60, -40), Qt::LeftButton, Qt::NoButton);
        });
        pointer.start(16);
        const auto wall = WallClock::now();
        const double cpu = cpuNowMs();
        last = wall;
        beat.start(2);
        send(QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
        // After the release the application's loop goes on turning: the run loop's timer
        // fires what the drag left due (refreshes, the throttled announcements) as it does
        // in the application, and that is on the clock too.
        w.loop.endOfEvent();
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 500)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        beat.stop();
        drags.wall.push_back(std::chrono::duration<double, std::milli>(WallClock::now() - wall).count());
        drags.cpu.push_back(cpuNowMs() - cpu);
        stretches.wall.push_back(gaps.empty() ? 0.0 : *std::max_element(gaps.begin(), gaps.end()));
        steps = gaps.size();
        if (qEnvironmentVariableIsSet("KELVANE_BENCH_STEPS")) {
            for (double ms : gaps)
                if (ms > 10)
                    fprintf(stderr, "%.1f ", ms);
            fprintf(stderr, "\n");
        }
        canvas->undoManager()->undo();
        finishEvent(w.loop);
    }
    state.counters["longest_stretch_ms"] = *std::max_element(stretches.wall.begin(), stretches.wall.end());
    drags.report(state, "drag");
    state.counters["beats"] = double(steps);
    state.counters["selected"] = double(canvas->selectedIndexPaths().size());
}

} // namespace

BENCHMARK(BM_SelectAllAndDeselectAll5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DragAll5000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_DragAll5000OnTheClock)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
