// Pictures read from page descriptions and layered-image documents (run on two cores:
// `taskset -c 0,1`).
//
// (a) A one-page A4 PDF of vector art (400 filled and stroked curves, gradients, text)
//     inserted into a scene canvas and the scene drawn at 100 %, the start of the program that
//     draws the page (kelvane-page, a process of its own) counted. Target: under 150 ms for
//     the illustration. Two kinds of art: curves that each span the whole page (every pixel
//     lies under a hundred translucent fills, so the page rasteriser's fill rate is all that
//     is measured), and an illustration's, each curve within a 60-point box.
// (b) A 4,000 × 3,000 RGB PSD composite (PackBits, as written by default) read. Target:
//     under 300 ms; its uncompressed form is reported beside it.
// (c) An EPS page (A4 of vector art, both kinds as in (a)) drawn by Ghostscript, the
//     process start included, as the canvas inserts it at 100 % (a pixel a point: drawn once
//     with the three pixels a point documents keep, and those averaged down). Target: under
//     1 s. Beside it, the page read at those three pixels a point.
// (d) The longest stall of the application's run loop while a hostile PDF (content that
//     inflates to a gigabyte) is refused: the page is read through the window's own picture
//     reading (off its thread), and its program is ended at its memory limit (or, on a busy
//     machine, its time limit) while the main thread turns a 1 ms timer. Target: under 50 ms.
// (e) A page that takes seconds to draw (three million squares) inserted into a document's
//     window, until the window's autosave (on the application's own run loop, its delay
//     after the insertion) has written the recovery copy: the longest stall of the run loop
//     while a 1 ms timer turns (counter autosave_stall_ms, target at most 50 ms), and the runs
//     of the page program (counter page_program_runs: one per page and scale, so one).
#include "canvas/KMPathView.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/Image.h"
#include "platform/ns/RunLoop.h"
#include "platform/cg/PagePictures.h"
#include "platform/ui/PictureReading.h"
#include "shell/ZVDocumentController.h"
#include "shell/ZVDocumentWindow.h"
#include "support/HostilePdf.h"
#include "support/PictureFixtures.h"
#include "../document/MainThreadBlocks.h"
#include "../WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <atomic>


namespace {

// `box`: the side of the square each curve is drawn in, at a random place on the page; 0
// for curves across the whole page.
QByteArray a4VectorPdf(int box) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter p(&writer);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(7);
    for (int i = 0; i < 400; ++i) {
        const int w = box > 0 ? box : 595, h = box > 0 ? box : 842;
        const int ox = box > 0 ? int(random.bounded(595 - box)) : 0, oy = box > 0 ? int(random.bounded(842 - box)) : 0;
        const auto at = [&] {
            const double x = ox + random.bounded(w);
            const double y = oy + random.bounded(h);
            return QPointF(x, y);
        };
        QPainterPath path;
        path.moveTo(at());
        for (int k = 0; k < 4; ++k) {
            const QPointF c1 = at(), c2 = at(), end = at();
            path.cubicTo(c1, c2, end);
        }
        path.closeSubpath();
        if (i % 10 == 0) {
            QLinearGradient g(0, 0, 595, 842);
            g.setColorAt(0, QColor::fromHsv(random.bounded(360), 200, 230, 160));
            g.setColorAt(1, QColor::fromHsv(random.bounded(360), 200, 230, 160));
            p.setBrush(g);
        } else {
            p.setBrush(QColor::fromHsv(random.bounded(360), 180, 220, 120));
        }
        p.setPen(QPen(QColor::fromHsv(random.bounded(360), 255, 120), 1.5));
        p.drawPath(path);
    }
    p.setPen(Qt::black);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 18));
    p.drawText(QRectF(40, 40, 515, 100), QStringLiteral("A page of vector art"));
    p.end();
    return bytes;
}

QByteArray a4VectorEps(int box) {
    QByteArray body;
    QRandomGenerator random(11);
    for (int i = 0; i < 400; ++i) {
        const int w = box > 0 ? box : 595, h = box > 0 ? box : 842;
        const int ox = box > 0 ? int(random.bounded(595 - box)) : 0, oy = box > 0 ? int(random.bounded(842 - box)) : 0;
        const auto at = [&] {
            const int x = ox + int(random.bounded(w));
            const int y = oy + int(random.bounded(h));
            return QByteArray::number(x) + " " + QByteArray::number(y);
        };
        body += QByteArray::number(random.bounded(100) / 100.0) + " " + QByteArray::number(random.bounded(100) / 100.0) +
                " 0.6 setrgbcolor newpath " + at() + " moveto";
        for (int k = 0; k < 3; ++k) {
            const QByteArray c1 = at(), c2 = at(), end = at();
            body += " " + c1 + " " + c2 + " " + end + " curveto";
        }
        body += " closepath gsave fill grestore 0 setgray 1 setlinewidth stroke\n";
    }
    return picturefixtures::eps(595, 842, body, 0, 0);
}

QImage photo(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgb((x * 255 / w + int(random.bounded(8))) & 255, (y * 255 / h) & 255, ((x + y) / 16) & 255);
    }
    return image;
}

// Drawings started aside (a sharper page for the renderer) are let finish outside the timed
// part (else they would hold the two cores through the next insertion).
void waitForKeptPixels() { QThreadPool::globalInstance()->waitForDone(); }

void insertAndDrawA4VectorPdf(benchmark::State& state, int box) {
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(a4VectorPdf(box));
    }
    {
        auto canvas = KMPathView::make({0, 0, 595, 842});
        ca::Renderer renderer;
        for (auto _ : state) {
            canvas->setLastMouseDragLocation({297.5, 421});
            canvas->addImportedFileFromPath(path);
            canvas->waitForPictures();
            loop.endOfEvent();
            const QImage drawn = renderer.render(*canvas->backingLayer(), 0, 1, {595, 842});
            benchmark::DoNotOptimize(drawn.constBits());
            state.PauseTiming();
            if (canvas->roots().size() != 1) {
                state.SkipWithError("the picture was not inserted");
                break;
            }
            canvas->_setPathContainers({});
            loop.endOfEvent();
            waitForKeptPixels();
            state.ResumeTiming();
        }
    }
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
}

void BM_InsertAndDrawA4VectorPdfPageSpanning(benchmark::State& state) { insertAndDrawA4VectorPdf(state, 0); }
void BM_InsertAndDrawA4VectorPdfIllustration(benchmark::State& state) { insertAndDrawA4VectorPdf(state, 60); }

void readPsd(benchmark::State& state, bool packBits) {
    picturefixtures::PsdOptions o;
    o.packBits = packBits;
    const QByteArray bytes = picturefixtures::psd(photo(4000, 3000), o);
    state.counters["file_mb"] = double(bytes.size()) / (1 << 20);
    for (auto _ : state) {
        std::optional<cg::Image> image = cg::Image::imageWithData(bytes);
        if (!image || image->pixelsWide() != 4000)
            state.SkipWithError("the PSD was not read");
        benchmark::DoNotOptimize(image);
    }
}

void BM_ReadPsd4000x3000RgbPackBits(benchmark::State& state) { readPsd(state, true); }
void BM_ReadPsd4000x3000RgbRaw(benchmark::State& state) { readPsd(state, false); }

void drawA4EpsWithGhostscript(benchmark::State& state, int box, double scale = 1) {
    const QByteArray eps = a4VectorEps(box);
    for (auto _ : state) {
        QString why;
        std::optional<cg::Image> image = cg::Image::imageWithData(eps, &why, scale);
        if (!image) {
            state.SkipWithError(why.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(image);
        state.PauseTiming();
        waitForKeptPixels();
        state.ResumeTiming();
    }
}

void BM_DrawA4EpsWithGhostscriptPageSpanning(benchmark::State& state) { drawA4EpsWithGhostscript(state, 0); }
void BM_DrawA4EpsWithGhostscriptIllustration(benchmark::State& state) { drawA4EpsWithGhostscript(state, 60); }
void BM_DrawA4EpsWithGhostscriptPageSpanningKept(benchmark::State& state) {
    drawA4EpsWithGhostscript(state, 0, cg::Image::kPageDrawingScale);
}
void BM_DrawA4EpsWithGhostscriptIllustrationKept(benchmark::State& state) {
    drawA4EpsWithGhostscript(state, 60, cg::Image::kPageDrawingScale);
}

void BM_LongestRunLoopStallWhileAHostilePdfIsRefused(benchmark::State& state) {
    const QByteArray bomb = hostilepdf::inflationBomb();
    double longestWall = 0, longestCpu = 0, refusedMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QEventLoop loop;
        QString why;
        bool read = false;
        std::vector<ui::PictureReading::Item> items(1);
        items[0].data = bomb;
        MainThreadBlocks blocks;
        // Read as the window reads pictures: off its thread, finished in one of its events.
        const std::shared_ptr<ui::PictureReading> reading = ui::PictureReading::start(
            nullptr, QStringLiteral("hostile.pdf"), std::move(items), 1.0,
            [&](std::vector<ui::PictureReading::Item>& done) {
                why = done.front().image ? QString() : done.front().why;
                read = true;
                loop.quit();
            });
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&blocks] { blocks.turn(); });
        tick.setTimerType(Qt::PreciseTimer);
        tick.start(1);
        if (!read)
            loop.exec();
        blocks.end();
        refusedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Between two ticks the loop waits its millisecond; the rest is the stall.
        longestWall = std::max(longestWall, blocks.longestWallMs() - 1);
        longestCpu = std::max(longestCpu, blocks.longestCpuMs());
        if (why.isEmpty()) {
            state.SkipWithError("the hostile page was not refused");
            break;
        }
        // At its memory limit, or on a busy machine at its time limit first.
        state.SetLabel(why.toStdString());
    }
    state.counters["longest_stall_ms"] = longestWall;
    state.counters["longest_stall_cpu_ms"] = longestCpu;
    state.counters["refused_after_ms"] = refusedMs;
}

void BM_AutosaveStallAfterAPageThatTakesSecondsIsInserted(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("squares.pdf"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(hostilepdf::millionsOfObjects());
    }
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    controller.setRecoveryFolder(dir.filePath(QStringLiteral("Recovery")));
    PMGlobalHelper::sharedInstance().setCanAutosave(true);
    // As the application does: a sharper page for a zoomed canvas is drawn aside.
    ca::setSharperPagesAside([] {});
    std::atomic<int> runs = 0;
    cg::setPageDrawingObserver([&runs](double) { ++runs; });
    double longestWall = 0, longestCpu = 0, writtenAfter = 0;
    int mostRuns = 0;
    for (auto _ : state) {
        ZVDocumentWindow* window = controller.newDocument();
        window->resize(1200, 800);
        window->show();
        QApplication::processEvents();
        runs = 0;
        const auto start = std::chrono::steady_clock::now();
        MainThreadBlocks blocks;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&blocks] { blocks.turn(); });
        tick.setTimerType(Qt::PreciseTimer);
        tick.start(1);
        const auto canvas = window->canvas();
        canvas->setLastMouseDragLocation({300, 200});
        canvas->addImportedFileFromPath(path);
        // Until the picture is in and its autosave written, the window's events run as they do.
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (canvas->roots().size() == 1 && !window->isAutosaving() && !window->recoveryPath().isEmpty() &&
                QFileInfo::exists(window->recoveryPath()))
                loop.quit();
            if (!canvas->pictureReading() && canvas->roots().empty())
                loop.quit();
        });
        poll.start(5);
        loop.exec();
        blocks.end();
        tick.stop();
        writtenAfter = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        longestWall = std::max(longestWall, blocks.longestWallMs() - 1);
        longestCpu = std::max(longestCpu, blocks.longestCpuMs());
        QThreadPool::globalInstance()->waitForDone();
        mostRuns = std::max(mostRuns, runs.load());
        const bool inserted = canvas->roots().size() == 1;
        window->finishAutosave();
        window->closeWithoutAsking();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!inserted) {
            state.SkipWithError("the page was not inserted");
            break;
        }
    }
    cg::setPageDrawingObserver(nullptr);
    ca::setSharperPagesAside({});
    controller.setRecoveryFolder({});
    state.counters["autosave_stall_ms"] = longestWall;
    state.counters["autosave_stall_cpu_ms"] = longestCpu;
    state.counters["page_program_runs"] = mostRuns;
    state.counters["written_after_ms"] = writtenAfter;
}

} // namespace

BENCHMARK(BM_InsertAndDrawA4VectorPdfPageSpanning)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_InsertAndDrawA4VectorPdfIllustration)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReadPsd4000x3000RgbPackBits)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadPsd4000x3000RgbRaw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DrawA4EpsWithGhostscriptPageSpanning)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DrawA4EpsWithGhostscriptIllustration)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DrawA4EpsWithGhostscriptPageSpanningKept)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DrawA4EpsWithGhostscriptIllustrationKept)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LongestRunLoopStallWhileAHostilePdfIsRefused)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AutosaveStallAfterAPageThatTakesSecondsIsInserted)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char** argv) { return runWidgetBenchmarks(argc, argv); }
