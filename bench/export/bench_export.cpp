// Export speed. Run pinned to two cores, e.g. `taskset -c 2,3 build/release/bench/export/bench_export`.
//
// - GIF: 50 frames of 480 × 360 (gradients, shapes, text, translucency over an opaque
//   background), and 50 flat frames of 400 × 300 (a red card, a 1-point black border, black
//   16-point text), each drawn once and saved as PNG; our export (PNG files read, the capture's
//   lossless frame files written and read back, then the GIF exporter) against ImageMagick 6's
//   `convert -delay 10 -limit thread 2` on the same files, started from here (so pinned alike).
//   Medians of three; mean PSNR of the decoded frames (placed at their offsets) against the
//   PNGs, and file sizes. The exporter's one-second minimum is not counted.
// - Movie: 150 frames of 1280 × 720 drawn by the renderer, then encoded; frames per second of
//   each.
// - Chosen layers: pictures of 1,000 layers at 1x and 3x beside the renderer drawing the
//   same layers alone.
// - SVG: writing 5,000 layers beside QSvgRenderer loading the text.
#include "canvas/KMPathView.h"
#include "document/SVGWriter.h"
#include "document/ZVGifExporter.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/av/MovieWriter.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/render/Renderer.h"
#include "platform/ns/RunLoop.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sched.h>

namespace {

// ---------------- GIF ----------------

QImage exportBenchFrame(int i) {
    // Every position and hue below depends on i alone, so a frame number yields the same picture
    // in each run, and the originals stay comparable with what is decoded later.
    QImage image(480, 360, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 360);
    sky.setColorAt(0, QColor(40, 70, 160));
    sky.setColorAt(1, QColor(250, 190, 120));
    p.fillRect(image.rect(), sky);
    // The gradient and the ellipse below share centre and radius, so the glow has faded to alpha 0
    // where the ellipse ends and no rim shows. The centre drifts from (360, 90) in frame 0 to
    // (262, 139) in frame 49.
    QRadialGradient sun(360 - i * 2, 90 + i, 70);
    sun.setColorAt(0, QColor(255, 250, 210));
    sun.setColorAt(1, QColor(255, 160, 40, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(360 - i * 2, 90 + i), 70, 70);
    for (int k = 0; k < 6; ++k) {
        // The remainder keeps the hue within the 0 to 359 that fromHsv accepts: k = 5 in frame 49
        // gives 275 + 147 = 422, so 62. Alpha 150 lets the sky and the neighbouring cards show
        // through, which adds many blended colours for the palette to cope with.
        p.setBrush(QColor::fromHsv((k * 55 + i * 3) % 360, 200, 220, 150));
        p.drawRoundedRect(QRectF(20 + k * 70 + std::sin((i + k) * 0.2) * 20, 200 + k * 12, 90, 60), 12, 12);
    }
    p.setBrush(QColor(30, 140, 60));
    // The ellipse reaches down to 440, so the image's lower edge at 360 cuts it to a hill, which
    // moves right by 6 pixels a frame.
    p.drawEllipse(QRectF(-80 + i * 6, 280, 260, 160));
    p.setPen(QColor(20, 20, 30));
    QFont font(QStringLiteral("DejaVu Sans"), 26, QFont::Bold);
    p.setFont(font);
    p.drawText(QRectF(20, 20, 440, 60), QStringLiteral("Frame %1 — Kelvane").arg(i));
    p.setPen(QPen(QColor(255, 255, 255, 180), 4));
    p.drawLine(QPointF(0, 340 - i), QPointF(480, 300 + i));
    return image;
}

// Peak signal-to-noise ratio in dB over red, green and blue; alpha is ignored. The size is taken
// from a, so b must be at least as large. If every channel is off by 1, the mean square is 1 and
// the result about 48.1 dB; higher means closer.
double exportPsnr(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        // Reading a row as QRgb needs 32-bit pixels. Both the drawn frames and those of decodeGif
        // are Format_RGB32.
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d[3] = {qRed(pa[x]) - qRed(pb[x]), qGreen(pa[x]) - qGreen(pb[x]), qBlue(pa[x]) - qBlue(pb[x])};
            sum += d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        }
    }
    const double mse = sum / (3.0 * a.width() * a.height());
    // Equal images would divide by zero, so they count as 99 dB, a finite value that can still
    // enter a mean.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The frames of a GIF as shown: each drawn at its offsets over the one before.
std::vector<QImage> decodeGif(const QString& path) {
    // A file that cannot be opened or read gives an empty list, which meanPsnr then reports as 0
    // because the number of frames differs.
    std::vector<QImage> out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    if (!gif)
        return out;
    if (DGifSlurp(gif) != GIF_OK) {
        DGifCloseFile(gif, &error);
        return out;
    }
    // One canvas of the GIF's full screen size is kept through all frames, because a frame may
    // hold only the rectangle that changed.
    QImage canvas(gif->SWidth, gif->SHeight, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& f = gif->SavedImages[i];
        // A frame's own colour table takes precedence over the one shared by the file.
        const ColorMapObject* map = f.ImageDesc.ColorMap ? f.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock gcb;
        // Pixel indexes are unsigned bytes, so -1 matches none of them: a frame without a graphics
        // control block has no transparent colour.
        int transparent = -1;
        if (DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK)
            transparent = gcb.TransparentColor;
        for (int y = 0; y < f.ImageDesc.Height; ++y)
            for (int x = 0; x < f.ImageDesc.Width; ++x) {
                const int idx = f.RasterBits[y * f.ImageDesc.Width + x];
                // A skipped pixel keeps the colour left by the earlier frames. The check against
                // ColorCount keeps an index beyond the table from reading past its end.
                if (idx == transparent || !map || idx >= map->ColorCount)
                    continue;
                const GifColorType c = map->Colors[idx];
                canvas.setPixel(f.ImageDesc.Left + x, f.ImageDesc.Top + y, qRgb(c.Red, c.Green, c.Blue));
            }
        // The list gets a picture of its own, as the canvas is drawn on again for the next frame.
        out.push_back(canvas.copy());
    }
    DGifCloseFile(gif, &error);
    return out;
}

// Frames are paired by index, so a GIF with a different number of frames cannot be compared and
// gives 0. The result is the mean of the dB values, not the PSNR of the pooled error: frames at 40
// and 30 dB give 35.
double meanPsnr(const QString& gif, const std::vector<QImage>& originals) {
    const std::vector<QImage> frames = decodeGif(gif);
    if (frames.size() != originals.size())
        return 0;
    double sum = 0;
    for (std::size_t i = 0; i < frames.size(); ++i)
        sum += exportPsnr(frames[i], originals[i]);
    return sum / double(frames.size());
}

// The vector is taken by value, so sorting leaves the caller's list in run order. It must not be
// empty; with three values index 1 is the middle one, so 0.9, 0.5, 0.7 gives 0.7.
double median3(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The PNG files read, the capture's frame file step (unless `frameFiles` is off: the
// exporter alone), then the exporter.
double runOurGif(const QStringList& pngs, const QString& out, bool frameFiles) {
    // Returns wall time in seconds, from before the first PNG is read until the exporter returns.
    QElapsedTimer timer;
    timer.start();
    // The list has its full size before any task starts, so each task writes its own element
    // without a lock and the frames keep their order whichever task ends first.
    std::vector<cg::Image> images(std::size_t(pngs.size()));
    std::vector<int> order(std::size_t(pngs.size()));
    for (int i = 0; i < pngs.size(); ++i)
        order[std::size_t(i)] = i;
    // Reading and the frame files (PNG, lossless) are the capture's work, done per frame.
    QThreadPool pool;
    // The index is captured by value because the loop changes it while tasks run. The rest is
    // captured by reference, which holds because waitForDone comes before any of it goes out of
    // scope.
    for (int i = 0; i < pngs.size(); ++i)
        pool.start([&, i] {
            QImage image(pngs[i]);
            // The round trip through PNG in memory costs time but changes no colour, so both
            // settings hand the exporter the same pixels.
            if (frameFiles) {
                QByteArray bytes;
                QBuffer buffer(&bytes);
                buffer.open(QIODevice::WriteOnly);
                image.save(&buffer, "PNG");
                image = QImage::fromData(bytes, "PNG");
            }
            images[std::size_t(i)] = cg::Image(image);
        });
    // The exporter reads all of the images, so every task must have ended first.
    pool.waitForDone();
    ZVGifExporter exporter;
    exporter.setClock({}, [](double) {});  // the one-second minimum is not counted
    exporter.exportToGifWithImages(images, out, 10, nullptr, nullptr);
    return double(timer.nsecsElapsed()) / 1e9;
}

// Returns wall time in seconds, which includes starting the process. Should the run leave no GIF
// behind, the table shows it as 0 dB.
double runImageMagick(const QString& convert, const QStringList& pngs, const QString& out) {
    QElapsedTimer timer;
    timer.start();
    // The delay is in hundredths of a second, so 10 means ten frames a second. The settings stand
    // before the input files they apply to, and the output comes last.
    QStringList args{QStringLiteral("-delay"), QStringLiteral("10"), QStringLiteral("-limit"), QStringLiteral("thread"),
                     QStringLiteral("2")};
    args << pngs << out;
    QProcess process;
    process.start(convert, args);
    // -1 waits without a limit; the default would give up after 30 seconds.
    process.waitForFinished(-1);
    return double(timer.nsecsElapsed()) / 1e9;
}

// A flat design: a red card with a 1-point black border and black 16-point text that moves.
QImage exportFlatFrame(int i) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(220, 30, 40));
    // The half-pixel offsets centre the 1-wide pen on a pixel: at 20.5 it covers exactly 20 to 21,
    // and the far edge at 379.5 covers 379 to 380. On whole coordinates antialiasing would spread
    // the border over two pixels in a paler tone.
    p.drawRect(QRectF(20.5, 20.5, 359, 259));
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the text the same whatever the screen's resolution is taken to be.
    font.setPixelSize(16);
    p.setFont(font);
    p.drawText(QRectF(40 + i, 40 + i, 320, 200), Qt::TextWordWrap,
               QStringLiteral("Frame %1: small dark text on a flat card keeps its colour in the GIF.").arg(i));
    return image;
}

void gifComparison(const char* title, QImage (*frame)(int));

// One run of each comparison (each takes its own medians of three): the busy sequence, then a
// flat one.
void BM_GifAgainstImageMagick(benchmark::State& state) {
    for (auto _ : state) {
        gifComparison("GIF, busy: 50 frames of 480 x 360", exportBenchFrame);
        gifComparison("GIF, flat: 50 frames of 400 x 300", exportFlatFrame);
    }
}

// Draws the 50 frames once, saves them as PNG and gives the same files to each contender. The
// drawn images stay in memory as the reference for the PSNR, and the directory with all its files
// goes when the function returns.
void gifComparison(const char* title, QImage (*frame)(int)) {
    const QString convert = QStringLiteral("/usr/bin/convert-im6.q16");
    QTemporaryDir dir;
    std::vector<QImage> originals;
    QStringList pngs;
    for (int i = 0; i < 50; ++i) {
        originals.push_back(frame(i));
        // The number is padded to three digits, f000.png to f049.png. The frame order comes from
        // the list, not from the names.
        const QString path = dir.filePath(QStringLiteral("f%1.png").arg(i, 3, 10, QLatin1Char('0')));
        originals.back().save(path, "PNG");
        pngs << path;
    }
    const QString ours = dir.filePath(QStringLiteral("ours.gif"));
    const QString oursAlone = dir.filePath(QStringLiteral("ours-alone.gif"));
    const QString theirs = dir.filePath(QStringLiteral("magick.gif"));
    std::vector<double> tOurs, tOursAlone, tMagick;
    // The three runs write to the same path, so the time is a median while PSNR and size describe
    // the last run's file.
    for (int r = 0; r < 3; ++r)
        tOurs.push_back(runOurGif(pngs, ours, true));
    for (int r = 0; r < 3; ++r)
        tOursAlone.push_back(runOurGif(pngs, oursAlone, false));
    // Without ImageMagick tMagick stays empty, and median3 may not be called on it; the lines that
    // use it are therefore printed only in this case.
    const bool haveMagick = QFileInfo::exists(convert);
    if (haveMagick)
        for (int r = 0; r < 3; ++r)
            tMagick.push_back(runImageMagick(convert, pngs, theirs));
    std::printf("\n%s (median of 3 runs):\n", title);
    std::printf("  ours (app: PNG frame files, GIF) %7.3f s  mean PSNR %5.2f dB  %8lld bytes\n", median3(tOurs),
                meanPsnr(ours, originals), (long long)QFileInfo(ours).size());
    std::printf("  ours, the GIF exporter alone     %7.3f s  mean PSNR %5.2f dB  %8lld bytes\n", median3(tOursAlone),
                meanPsnr(oursAlone, originals), (long long)QFileInfo(oursAlone).size());
    if (haveMagick) {
        std::printf("  ImageMagick convert -delay 10    %7.3f s  mean PSNR %5.2f dB  %8lld bytes\n", median3(tMagick),
                    meanPsnr(theirs, originals), (long long)QFileInfo(theirs).size());
        // Their time over ours: 3.0 s against 1.5 s prints 2.0x, and a value below 1 means
        // ImageMagick was faster.
        std::printf("  speed-up %.1fx (the exporter alone %.1fx)\n", median3(tMagick) / median3(tOurs),
                    median3(tMagick) / median3(tOursAlone));
    } else {
        std::printf("  ImageMagick is not installed (Debian package imagemagick)\n");
    }
}

// ---------------- Scenes of layers ----------------

std::shared_ptr<ca::Layer> layerScene(int count, double width, double height) {
    // Builds a flat tree, one root with count shapes, from i alone, so every benchmark that asks
    // for the same numbers draws the same scene.
    auto root = std::make_shared<ca::Layer>();
    root->setBounds({0, 0, width, height});
    root->setPosition({width / 2, height / 2});
    root->setBackgroundColor(cg::Color::colorWithSRGBRed(0.95, 0.95, 0.9));
    for (int i = 0; i < count; ++i) {
        auto shape = std::make_shared<ca::ShapeLayer>();
        // The remainders spread the sizes over 20 to 99 by 20 to 79. Shape 3 is 51 by 59 and sits
        // at (291, 183).
        const double w = 20 + (i * 37) % 80, h = 20 + (i * 53) % 60;
        shape->setBounds({0, 0, w, h});
        shape->setPosition({std::fmod(i * 97.0, width), std::fmod(i * 61.0, height)});
        shape->setPath(std::make_shared<cg::BezierPath>(i % 2 ? cg::BezierPath::bezierPathWithOvalInRect({0, 0, w, h})
                                                              : cg::BezierPath::bezierPathWithRoundedRect({0, 0, w, h}, 6, 6)));
        // Alpha 0.8 makes overlapping shapes blend, so the renderer cannot merely overwrite what
        // lies beneath.
        shape->setFillColor(cg::Color::colorWithSRGBRed((i % 7) / 7.0, (i % 5) / 5.0, (i % 3) / 3.0, 0.8));
        shape->setStrokeColor(cg::Color::colorWithSRGBRed(0.1, 0.1, 0.1));
        shape->setLineWidth(1.5);
        root->addSublayer(shape);
    }
    return root;
}

// The rendering half of the movie export: the callback drops each frame, so neither copying nor
// encoding is counted.
void BM_MovieRenderOnly(benchmark::State& state) {
    auto scene = layerScene(300, 1280, 720);
    ca::Renderer renderer;
    std::vector<double> times(150);
    // 150 frames at 30 a second: the times run from 0 to 149 / 30, about 4.97 s.
    for (int i = 0; i < 150; ++i)
        times[std::size_t(i)] = i / 30.0;
    for (auto _ : state)
        renderer.renderFrames(*scene, times, 1, QSize(1280, 720), [](int, const QImage&) {});
    // The rate divides all frames by the measured time: two iterations in 6 s are 300 / 6 = 50
    // frames a second.
    state.counters["fps"] = benchmark::Counter(150.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MovieRenderAndEncode(benchmark::State& state) {
    auto scene = layerScene(300, 1280, 720);
    ca::Renderer renderer;
    QTemporaryDir dir;
    std::vector<double> times(150);
    for (int i = 0; i < 150; ++i)
        times[std::size_t(i)] = i / 30.0;
    for (auto _ : state) {
        av::MovieWriter writer(dir.filePath(QStringLiteral("m.mp4")), 1280, 720);
        // Frames come from the threads in any order and are written in order.
        std::vector<QImage> frames(150);
        // Each frame is copied into the slot of its index, so the threads do not write to the same
        // element. The loop below relies on renderFrames having delivered all the frames when it
        // returns. At four bytes a pixel the list holds about 553 MB.
        renderer.renderFrames(*scene, times, 1, QSize(1280, 720), [&](int i, const QImage& image) { frames[std::size_t(i)] = image.copy(); });
        for (int i = 0; i < 150; ++i)
            writer.appendFrame(frames[std::size_t(i)], i, 30);
        // 150 frames at 30 a second last 5 seconds, so this length must change along with the
        // frame count or rate.
        writer.finish(5.0);
    }
    state.counters["fps"] = benchmark::Counter(150.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MovieEncodeOnly(benchmark::State& state) {
    auto scene = layerScene(300, 1280, 720);
    ca::Renderer renderer;
    std::vector<QImage> frames(150);
    std::vector<double> times(150);
    for (int i = 0; i < 150; ++i)
        times[std::size_t(i)] = i / 30.0;
    // The frames are rendered once, before the timed loop, so only the writer is measured below.
    renderer.renderFrames(*scene, times, 1, QSize(1280, 720), [&](int i, const QImage& image) { frames[std::size_t(i)] = image.copy(); });
    QTemporaryDir dir;
    for (auto _ : state) {
        av::MovieWriter writer(dir.filePath(QStringLiteral("m.mp4")), 1280, 720);
        for (int i = 0; i < 150; ++i)
            writer.appendFrame(frames[std::size_t(i)], i, 30);
        writer.finish(5.0);
    }
    state.counters["fps"] = benchmark::Counter(150.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// ---------------- Chosen layers ----------------

struct ChosenScene {
    // The canvas is held beside its layers because BM_ChosenLayersRendererAlone borrows them from
    // its backing layer and has to put them back there.
    std::shared_ptr<KMPathView> canvas;
    std::vector<std::shared_ptr<PMPathGroup>> layers;
};

ChosenScene& chosenScene() {
    // Built on the first call and kept until the program ends. Both benchmarks call this before
    // their timed loops, so the building is not measured, and they share the one scene: whatever a
    // benchmark changes in it, it must undo.
    static ChosenScene scene = [] {
        ChosenScene s;
        s.canvas = KMPathView::make({0, 0, 800, 600});
        std::vector<std::shared_ptr<PMPathGroup>> roots;
        for (int i = 0; i < 1000; ++i) {
            const double w = 20 + (i * 37) % 80, h = 20 + (i * 53) % 60;
            const cg::Rect r{std::fmod(i * 97.0, 760), std::fmod(i * 61.0, 560), w, h};
            auto l = ZVPathGroup::pathWithBezierPath(i % 2 ? cg::BezierPath::bezierPathWithOvalInRect(r)
                                                            : cg::BezierPath::bezierPathWithRect(r),
                                                     {0, 0, 800, 600});
            l->setFillColor(cg::Color::colorWithSRGBRed((i % 7) / 7.0, (i % 5) / 5.0, (i % 3) / 3.0));
            roots.push_back(l);
        }
        s.canvas->_setPathContainers(roots);
        s.layers = roots;
        return s;
    }();
    return scene;
}

void BM_ChosenLayersPicture(benchmark::State& state) {
    ChosenScene& s = chosenScene();
    // Scale 1 asks for the 800 by 600 area at its own size, scale 3 for three times that in each
    // direction.
    const double scale = double(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(s.canvas->getCurrentFrameImageWithFrame({0, 0, 800, 600}, s.layers, scale, std::nullopt));
}

void BM_ChosenLayersRendererAlone(benchmark::State& state) {
    ChosenScene& s = chosenScene();
    const double scale = double(state.range(0));
    // The same live layers under a bare root, drawn by the renderer directly.
    auto root = std::make_shared<ca::Layer>();
    root->setBounds({0, 0, 800, 600});
    // With the anchor in the corner the root's top-left lies at the picture's origin, so the
    // layers need no shift.
    root->setAnchorPoint({0, 0});
    std::vector<std::pair<std::shared_ptr<ca::Layer>, std::size_t>> lent;
    auto backing = s.canvas->backingLayer();
    std::vector<std::shared_ptr<ca::Layer>> lives;
    // The cast is unchecked; it holds because chosenScene makes every layer as a ZVPathGroup.
    for (const auto& l : s.layers)
        lives.push_back(std::static_pointer_cast<ZVPathGroup>(l)->layer());
    for (const auto& live : lives)
        root->addSublayer(live);
    ca::Renderer renderer;
    // The pixel size must follow the scale, or the picture would be cropped or padded: 2400 by
    // 1800 at scale 3.
    const QSize pixels(int(800 * scale), int(600 * scale));
    for (auto _ : state)
        benchmark::DoNotOptimize(renderer.render(*root, 0, scale, pixels));
    // The layers go back to the canvas in their old order, since the scene is shared with the runs
    // that follow.
    for (const auto& live : lives)
        backing->addSublayer(live);
}

// ---------------- SVG ----------------

std::vector<std::shared_ptr<ZVPathGroup>>& svgLayers() {
    // Built once and shared by the writing and the loading benchmark, so both deal with the same
    // 5,000 layers.
    static std::vector<std::shared_ptr<ZVPathGroup>> layers = [] {
        std::vector<std::shared_ptr<ZVPathGroup>> out;
        for (int i = 0; i < 5000; ++i) {
            const cg::Rect r{std::fmod(i * 97.0, 760), std::fmod(i * 61.0, 560), 20.0 + i % 50, 20.0 + i % 30};
            cg::BezierPath path;
            if (i % 3 == 0) {
                path = cg::BezierPath::bezierPathWithRect(r);
            } else if (i % 3 == 1) {
                path = cg::BezierPath::bezierPathWithOvalInRect(r);
            } else {
                // Every third layer is a triangle, so the text also holds free paths beside
                // rectangles and ovals. Layer 2 has the corners (194, 122), (216, 122) and (205,
                // 144).
                path.moveToPoint(r.origin);
                path.lineToPoint({r.origin.x + r.size.width, r.origin.y});
                path.lineToPoint({r.origin.x + r.size.width / 2, r.origin.y + r.size.height});
                path.closePath();
            }
            auto l = ZVPathGroup::pathWithBezierPath(path, {0, 0, 800, 600});
            // The number makes each name unique within the scene.
            l->setNameWithoutNotification(QStringLiteral("layer%1").arg(i));
            l->setFillColor(cg::Color::colorWithSRGBRed((i % 7) / 7.0, (i % 5) / 5.0, (i % 3) / 3.0));
            out.push_back(l);
        }
        return out;
    }();
    return layers;
}

void BM_SvgWrite5000(benchmark::State& state) {
    // Fetched before the loop, so building the layers is not counted as writing.
    auto& layers = svgLayers();
    for (auto _ : state) {
        SVGWriter writer;
        benchmark::DoNotOptimize(writer.svgStringFromPathGroups(layers, {0, 0, 800, 600}));
    }
}

void BM_SvgQtLoad5000(benchmark::State& state) {
    SVGWriter writer;
    // The text is written once outside the timed loop, which then measures only Qt's parsing of
    // it.
    const QByteArray text = writer.svgStringFromPathGroups(svgLayers(), {0, 0, 800, 600}).toUtf8();
    for (auto _ : state) {
        QSvgRenderer renderer(text);
        benchmark::DoNotOptimize(renderer.isValid());
    }
}

// Real time is used where the work runs on other threads or in another process, as the main
// thread's processor time would leave that work out and the frame rates would come out too high.
BENCHMARK(BM_MovieRenderOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_MovieEncodeOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_MovieRenderAndEncode)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
// One iteration is enough, as gifComparison repeats its runs and takes medians itself.
BENCHMARK(BM_GifAgainstImageMagick)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ChosenLayersPicture)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChosenLayersRendererAlone)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SvgWrite5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SvgQtLoad5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is made, so this must come first;
    // offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    QApplication app(argc, argv);
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    // The helper is given a pointer to a local object, so the loop has to outlive every benchmark.
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // Counts the cores this process may use, not those of the machine: under taskset -c 2,3 it
    // prints 2, which shows whether the pinning took effect.
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0)
        std::printf("cores available to the benchmark: %d; thread pool: %d\n", CPU_COUNT(&cpus),
                    QThreadPool::globalInstance()->maxThreadCount());
    // Takes the benchmark library's own flags, such as a filter, out of the arguments before the
    // run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The shared helper outlives main's locals, so the pointer is cleared before the loop is
    // destroyed.
    PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    return 0;
}
