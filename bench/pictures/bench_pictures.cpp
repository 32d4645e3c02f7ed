// Pictures read from page descriptions and layered-image documents (run on two cores:
// `taskset -c 0,1`).
//
// (a) A one-page A4 PDF of vector art (400 filled and stroked curves, gradients, text)
//     inserted into a scene canvas and the scene drawn at 100 %. Target: under 150 ms.
// (b) A 4,000 × 3,000 RGB PSD composite (PackBits, as written by default) read. Target:
//     under 300 ms; its uncompressed form is reported beside it.
// (c) An EPS page (A4 of vector art) drawn by Ghostscript, the process start included.
//     Target: under 1 s.
#include "canvas/KMPathView.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/Image.h"
#include "platform/ns/RunLoop.h"
#include "support/PictureFixtures.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

QByteArray a4VectorPdf() {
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
        QPainterPath path;
        path.moveTo(random.bounded(595), random.bounded(842));
        for (int k = 0; k < 4; ++k)
            path.cubicTo(random.bounded(595), random.bounded(842), random.bounded(595), random.bounded(842),
                         random.bounded(595), random.bounded(842));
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

QByteArray a4VectorEps() {
    QByteArray body;
    QRandomGenerator random(11);
    for (int i = 0; i < 400; ++i) {
        body += QByteArray::number(random.bounded(100) / 100.0) + " " + QByteArray::number(random.bounded(100) / 100.0) +
                " 0.6 setrgbcolor newpath " + QByteArray::number(random.bounded(595)) + " " +
                QByteArray::number(random.bounded(842)) + " moveto";
        for (int k = 0; k < 3; ++k)
            body += " " + QByteArray::number(random.bounded(595)) + " " + QByteArray::number(random.bounded(842)) + " " +
                    QByteArray::number(random.bounded(595)) + " " + QByteArray::number(random.bounded(842)) + " " +
                    QByteArray::number(random.bounded(595)) + " " + QByteArray::number(random.bounded(842)) + " curveto";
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

void BM_InsertAndDrawA4VectorPdf(benchmark::State& state) {
    ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(a4VectorPdf());
    }
    {
        auto canvas = KMPathView::make({0, 0, 595, 842});
        ca::Renderer renderer;
        for (auto _ : state) {
            canvas->setLastMouseDragLocation({297.5, 421});
            canvas->addImportedFileFromPath(path);
            loop.endOfEvent();
            const QImage drawn = renderer.render(*canvas->backingLayer(), 0, 1, {595, 842});
            benchmark::DoNotOptimize(drawn.constBits());
            state.PauseTiming();
            if (canvas->roots().size() != 1)
                state.SkipWithError("the picture was not inserted");
            canvas->_setPathContainers({});
            loop.endOfEvent();
            state.ResumeTiming();
        }
    }
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
}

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

void BM_DrawA4EpsWithGhostscript(benchmark::State& state) {
    const QByteArray eps = a4VectorEps();
    for (auto _ : state) {
        QString why;
        std::optional<cg::Image> image = cg::Image::imageWithData(eps, &why);
        if (!image)
            state.SkipWithError(why.toStdString().c_str());
        benchmark::DoNotOptimize(image);
    }
}

} // namespace

BENCHMARK(BM_InsertAndDrawA4VectorPdf)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ReadPsd4000x3000RgbPackBits)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadPsd4000x3000RgbRaw)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DrawA4EpsWithGhostscript)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
