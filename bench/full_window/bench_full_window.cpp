// The whole document window, every panel shown (the canvas, the layer outline, the inspector,
// the keyframe inspector and the timeline), on two documents of 5,000 layers: argument 0 the
// nested one of BenchDocumentScene.h (500 roots of ten layers, with its 500 animations),
// argument 1 a flat one of 5,000 root layers (rectangles, ovals and text layers side by side). The application's run loop is on the clock, so the work the
// window defers (refreshes, throttled announcements) fires as it does for a user. Run on two
// cores: taskset -c 0,1. Target: every figure under 100 ms.
//
// (a) Selection: Select All, Deselect All, and a click on the canvas that selects one layer
//     (from an empty selection, and from all 5,000 layers selected). Each command is sent as
//     the menu or the mouse sends it, from a turn of the window's event loop. Then, with every
//     root selected, a drag of the whole selection: each step (`drag_step_ms`) timed from the
//     mouse move until the canvas has painted it. Reported per
//     command: the time until the window has handled it and painted (`*_ms`, median and
//     slowest) and the longest time the event loop went without turning in the half second
//     after it (`*_stall_ms`, a 2 ms beat that is late by that much), which also counts the
//     work the command left for later; `*_cpu_ms` and `*_stall_cpu_ms` are the same in the
//     main thread's processor time, which a busy machine does not inflate. `selected` counts
//     the layers Select All selected.
// (b) File > Open of the document, the file chosen in the open panel: the longest time the
//     window's event loop went without turning from the command until the new window has
//     painted and half a second more (`open_stall_ms`), beside the whole open.
// KELVANE_BENCH_STEPS=1 prints every stall over 10 ms as it ends; KELVANE_BENCH_WINDOWS=1 prints
// each timed command's start, handled and end times (steady clock, seconds), so that a profile
// taken with `perf record -k CLOCK_MONOTONIC` can be cut by command.
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "canvas/KMPathViewImport.h"
#include "document/ZVDocument.h"
#include "foundation/PMGlobalHelper.h"
#include "foundation/ValueTransformers.h"
#include "inspector/InspectorPanels.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/Memory.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/FilePanel.h"
#include "shell/ZVDocumentController.h"
#include "shell/PMExportViewController.h"
#include "shell/ZVDocumentWindow.h"
#include "timeline/ZVAnimatorPanelViewController.h"

#include "../BenchDocumentScene.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using WallClock = std::chrono::steady_clock;

double msBetween(WallClock::time_point a, WallClock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}
double slowest(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()); }

// The longest wait of a 2 ms beat on the window's event loop while it runs, in wall time and
// in the main thread's processor time (on a shared machine a stretch's wall time also counts
// the time the thread waited for a core).
class Beat {
public:
    Beat() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { mark(); });
    }
    void start() {
        longest_ = longestCpu_ = 0;
        last_ = WallClock::now();
        lastCpu_ = threadCpuMs();
        timer_.start(2);
    }
    double stop() {
        // The stretch that is running when the beat stops counts too.
        mark();
        timer_.stop();
        if (qEnvironmentVariableIsSet("KELVANE_BENCH_STEPS"))
            fprintf(stderr, "| longest %.1f (processor %.1f)\n", longest_, longestCpu_);
        return longest_;
    }
    double longestCpu() const { return longestCpu_; }

private:
    void mark() {
        const auto now = WallClock::now();
        const double cpu = threadCpuMs();
        const double gap = msBetween(last_, now);
        longest_ = std::max(longest_, gap);
        longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
        if (gap > 10 && qEnvironmentVariableIsSet("KELVANE_BENCH_STEPS"))
            fprintf(stderr, "%.1f/%.1f ", gap, cpu - lastCpu_);
        last_ = now;
        lastCpu_ = cpu;
    }
    QTimer timer_;
    WallClock::time_point last_;
    double lastCpu_ = 0;
    double longest_ = 0, longestCpu_ = 0;
};

// The window's event loop turns for `ms` milliseconds.
void runFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

struct Figures {
    std::vector<double> response, stall, stallCpu, cpu;
    void report(benchmark::State& state, const std::string& name) const {
        state.counters[name + "_ms"] = median(response);
        state.counters[name + "_slowest_ms"] = slowest(response);
        state.counters[name + "_cpu_ms"] = median(cpu);
        state.counters[name + "_stall_ms"] = slowest(stall);
        state.counters[name + "_stall_cpu_ms"] = slowest(stallCpu);
    }
};

// The panels a user can show, all of them shown.
const ZVDocumentWindow::Panel kAllPanels[] = {ZVDocumentWindow::Panel::Layers, ZVDocumentWindow::Panel::Inspector,
                                              ZVDocumentWindow::Panel::Keyframe, ZVDocumentWindow::Panel::Timeline};

bool showEveryPanel(ZVDocumentWindow& window) {
    for (ZVDocumentWindow::Panel panel : kAllPanels)
        window.setPanelShown(panel, true);
    runFor(100);
    for (ZVDocumentWindow::Panel panel : kAllPanels)
        if (!window.isPanelShown(panel))
            return false;
    return true;
}

// `command` sent from a turn of the event loop, as a menu item or the mouse sends it; timed
// until the window has handled it and its paints, then the beat runs on for half a second.
void timeCommand(Figures& figures, const std::function<void()>& command) {
    runFor(50);
    Beat beat;
    WallClock::time_point start, handled;
    double cpu = 0;
    bool done = false;
    QTimer::singleShot(0, [&] {
        start = WallClock::now();
        cpu = threadCpuMs();
        command();
        done = true;
    });
    beat.start();
    while (!done)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    QApplication::processEvents();
    QApplication::processEvents();
    handled = WallClock::now();
    const double cpuHandled = threadCpuMs() - cpu;
    runFor(500);
    if (qEnvironmentVariableIsSet("KELVANE_BENCH_WINDOWS"))
        fprintf(stderr, "WINDOW %.6f %.6f %.6f\n", std::chrono::duration<double>(start.time_since_epoch()).count(),
                std::chrono::duration<double>(handled.time_since_epoch()).count(),
                std::chrono::duration<double>(WallClock::now().time_since_epoch()).count());
    figures.response.push_back(msBetween(start, handled));
    figures.cpu.push_back(cpuHandled);
    figures.stall.push_back(beat.stop());
    figures.stallCpu.push_back(beat.longestCpu());
}

// The flat document: 5,000 root layers in a grid of 100 × 50 over the canvas, every seventh
// a text layer, the others rectangles and ovals by turns, written once to a temporary file.
constexpr int kFlatRoots = 5000;

QString flatDocumentPath() { return QDir::temp().filePath(QStringLiteral("kelvane-bench-5000-flat.zv")); }

qint64 writeFlatBenchDocument() {
    const cg::Rect canvasFrame = benchscene::kCanvasFrame;
    auto canvas = KMPathView::make(canvasFrame);
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    roots.reserve(kFlatRoots);
    for (int r = 0; r < kFlatRoots; ++r) {
        const cg::Rect frame{(r % 100) * 10.0 + 1, (r / 100) * 16.0 + 4, 8, 8};
        std::shared_ptr<ZVPathGroup> layer;
        if (r % 7 == 6)
            layer = ZVPathGroup::pathTextWithText(QStringLiteral("T"), frame, canvasFrame);
        else if (r % 2)
            layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect(frame), canvasFrame);
        else
            layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>(frame, canvasFrame);
        layer->setFillColor(cg::Color::colorWithDeviceRed((r % 3) / 2.0, (r % 11) / 10.0, 0.5));
        roots.push_back(layer);
    }
    canvas->_setPathContainers(roots);
    ZVDocument document;
    document.setCanvas(canvas);
    if (!document.writeToURL(flatDocumentPath(), ZVDocument::kNativeType))
        return -1;
    return QFile(flatDocumentPath()).size();
}

// The document of the benchmark's argument, written: its path, or empty when it could not be.
QString writeDocumentOf(const benchmark::State& state) {
    if (state.range(0) == 1)
        return writeFlatBenchDocument() < 0 ? QString() : flatDocumentPath();
    return benchscene::writeBenchDocument() < 0 ? QString() : benchscene::documentPath();
}

ZVDocumentWindow* openWindow(const QString& path) {
    auto document = std::make_unique<ZVDocument>();
    if (!document->readFromURL(path, ZVDocument::kNativeType))
        return nullptr;
    auto* window = new ZVDocumentWindow(std::move(document));
    window->show();
    const int before = window->canvasWidget()->paintCount();
    for (int i = 0; i < 1000 && window->canvasWidget()->paintCount() == before; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return window;
}

void closeWindow(ZVDocumentWindow* window) {
    QPointer<ZVDocumentWindow> w(window);
    window->close();
    for (int i = 0; i < 100 && w; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    delete w.data();
    QApplication::processEvents();
}

void click(KMPathCanvasWidget* widget, QPoint at) {
    auto send = [widget](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), QPointF(widget->mapToGlobal(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &e);
    };
    // The press runs the canvas's tracking loop, which takes the release from the events.
    QTimer::singleShot(0, widget, [send, at] { send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); });
    send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
}

void sendMouse(KMPathCanvasWidget* widget, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(p), QPointF(widget->mapToGlobal(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
}

// A drag from `at` of `steps` moves of 3 pixels each, then the release. Each move is sent from
// a turn of the tracking loop once the step before it has been painted; its time until the
// canvas has painted it goes to `stepTimes`.
void drag(KMPathCanvasWidget* widget, QPoint at, int steps, std::vector<double>& stepTimes) {
    QPointer<KMPathCanvasWidget> guard(widget);
    auto* pacer = new QTimer;
    pacer->setInterval(1);
    int sent = 0, paintsBefore = 0;
    bool waiting = false;
    WallClock::time_point movedAt;
    QObject::connect(pacer, &QTimer::timeout, [&, pacer, guard, at] {
        if (!guard) {
            pacer->stop();
            return;
        }
        if (waiting) {
            const bool painted = guard->paintCount() != paintsBefore;
            if (!painted && msBetween(movedAt, WallClock::now()) < 2000)
                return;
            stepTimes.push_back(msBetween(movedAt, WallClock::now()));
            waiting = false;
        }
        if (sent == steps) {
            pacer->stop();
            sendMouse(guard, QEvent::MouseButtonRelease, at + QPoint(3 * sent, 2 * sent), Qt::LeftButton, Qt::NoButton);
            return;
        }
        ++sent;
        paintsBefore = guard->paintCount();
        waiting = true;
        movedAt = WallClock::now();
        sendMouse(guard, QEvent::MouseMove, at + QPoint(3 * sent, 2 * sent), Qt::NoButton, Qt::LeftButton);
    });
    pacer->start();
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    pacer->stop();
    delete pacer;
}

void BM_SelectionInFullWindow(benchmark::State& state) {
    const QString path = writeDocumentOf(state);
    if (path.isEmpty()) {
        state.SkipWithError("the document could not be written");
        return;
    }
    ZVDocumentWindow* window = openWindow(path);
    if (!window) {
        state.SkipWithError("the document could not be read");
        return;
    }
    if (!showEveryPanel(*window)) {
        state.SkipWithError("a panel could not be shown");
        closeWindow(window);
        return;
    }
    const std::shared_ptr<KMPathView>& canvas = window->canvas();
    KMPathCanvasWidget* widget = window->canvasWidget();
    // A click inside a root in the middle of the scene: in the nested document on its first
    // child (a rectangle), in the flat one in its middle.
    const bool flat = state.range(0) == 1;
    const cg::Rect root = canvas->roots()[canvas->roots().size() / 2 + 12]->bezierPathBounds();
    const double scale = canvas->scale();
    const double inset = flat ? root.size.width / 2 : 6;
    const QPoint at(int(std::lround((root.origin.x + inset) * scale)),
                    int(std::lround(widget->height() - (root.origin.y + inset) * scale)));
    auto selectAll = [&] { window->responderChain().sendAction(QStringLiteral("selectAll:")); };
    auto deselectAll = [&] { window->responderChain().sendAction(QStringLiteral("deselectAll:")); };
    Figures select, deselect, clickFromNone, clickFromAll, dragAll;
    std::vector<double> dragSteps;
    std::size_t selected = 0, clicked = 0;
    for (auto _ : state) {
        timeCommand(select, selectAll);
        selected = canvas->selectedIndexPaths().size();
        timeCommand(deselect, deselectAll);
        timeCommand(clickFromNone, [&] { click(widget, at); });
        clicked = canvas->selectedIndexPaths().size();
        timeCommand(select, selectAll);
        timeCommand(clickFromAll, [&] { click(widget, at); });
        timeCommand(select, selectAll);
        timeCommand(dragAll, [&] { drag(widget, at, 8, dragSteps); });
        // The drag is taken back, so each run starts from the same document.
        window->responderChain().sendAction(QStringLiteral("undo:"));
        timeCommand(deselect, deselectAll);
    }
    select.report(state, "select_all");
    deselect.report(state, "deselect_all");
    clickFromNone.report(state, "click_one");
    clickFromAll.report(state, "click_one_from_all");
    dragAll.report(state, "drag_all");
    state.counters["drag_step_ms"] = median(dragSteps);
    state.counters["drag_step_slowest_ms"] = slowest(dragSteps);
    state.counters["selected"] = double(selected);
    state.counters["clicked"] = double(clicked);
    closeWindow(window);
}

// The open panel answers with the benchmark's document at once.
class ChosenFile : public ui::FilePanelService {
public:
    std::optional<QStringList> runModal(const ui::FilePanelOptions&, QWidget*) override {
        return QStringList{path};
    }
    QString path;
};

void BM_FileOpenStall(benchmark::State& state) {
    const QString path = writeDocumentOf(state);
    if (path.isEmpty()) {
        state.SkipWithError("the document could not be written");
        return;
    }
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    auto chosen = std::make_shared<ChosenFile>();
    chosen->path = path;
    std::shared_ptr<ui::FilePanelService> before = ui::setFilePanels(chosen);
    // The window File > Open is chosen in: an empty document's.
    ZVDocumentWindow* front = controller.newDocument();
    runFor(200);
    std::vector<double> stalls, stallsCpu, wholes;
    for (auto _ : state) {
        Beat beat;
        WallClock::time_point start;
        ZVDocumentWindow* opened = nullptr;
        const std::size_t windowsBefore = controller.documents().size();
        QTimer::singleShot(0, [&] {
            start = WallClock::now();
            front->responderChain().sendAction(QStringLiteral("openDocument:"));
        });
        beat.start();
        QElapsedTimer limit;
        limit.start();
        while (!opened && limit.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (controller.documents().size() > windowsBefore)
                opened = controller.documents().back();
        }
        if (!opened) {
            beat.stop();
            state.SkipWithError("the document did not open");
            break;
        }
        const int painted = opened->canvasWidget()->paintCount();
        for (int i = 0; i < 2000 && opened->canvasWidget()->paintCount() == painted; ++i)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        wholes.push_back(msBetween(start, WallClock::now()));
        runFor(500);
        stalls.push_back(beat.stop());
        stallsCpu.push_back(beat.longestCpu());
        state.PauseTiming();
        closeWindow(opened);
        runFor(100);
        state.ResumeTiming();
    }
    state.counters["open_stall_ms"] = slowest(stalls);
    state.counters["open_stall_cpu_ms"] = slowest(stallsCpu);
    state.counters["open_ms"] = median(wholes);
    closeWindow(front);
    ui::setFilePanels(before);
}

} // namespace

BENCHMARK(BM_SelectionInFullWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_FileOpenStall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char** argv) {
    ns::keepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    ns::RunLoop::main().attachToEventDispatcher();
    // The panels and value transformers as the application registers them.
    registerFoundationValueTransformers();
    registerInspectorPanels();
    registerExportPanel();
    registerTimelinePanel();
    registerCanvasImporters();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
