// Renders the seeded scenes' frames 0…59 at 1920 × 1080 with this renderer and with rlottie,
// in one run, then prints the median time per frame, the ratios, a PSNR check of what both
// drew, and the peak memory. Pin to one core with `taskset -c 0` for the serial comparison.
#include "DirectScene.h"
#include "LayerScene.h"
#include "Scene.h"

#include "platform/ca/render/RenderList.h"

#include <QGuiApplication>
#include <QImage>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <rlottie.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
// Has to match the Arg values registered at the bottom: the summary looks samples up by these
// counts.
const int kCounts[] = {10, 100, 1000};

// Samples in ms under keys such as "layers/100" and "layers/100/cpu". Map nodes stay put when
// others are inserted, so a benchmark can hold a reference to its vector while new keys are added.
std::map<std::string, std::vector<double>>& results()
{
    static std::map<std::string, std::vector<double>> r;
    return r;
}

// Each scene is generated once per count and then shared, so all benchmarks and the picture check
// draw the same shapes. The returned reference stays valid as further counts are added.
const bench::Scene& sceneFor(int count)
{
    static std::map<int, bench::Scene> scenes;
    auto it = scenes.find(count);
    if (it == scenes.end()) {
        it = scenes.emplace(count, bench::generateScene(count)).first;
    }
    return it->second;
}

std::unique_ptr<rlottie::Animation> loadLottie(const bench::Scene& scene, int id)
{
    // A distinct key per load: rlottie caches parsed documents by key.
    return rlottie::Animation::loadFromData(bench::toLottieJson(scene),
                                            "scene" + std::to_string(scene.shapes.size()) + "_" + std::to_string(id),
                                            "", false);
}

// The pixels start uninitialised. Premultiplied ARGB32 is the layout rlottie draws in, so it can
// write straight into the image.
QImage newFrame(const bench::Scene& scene)
{
    return QImage(scene.width, scene.height, QImage::Format_ARGB32_Premultiplied);
}

void renderLottie(rlottie::Animation& animation, QImage& image, int frame)
{
    // The image is reused from frame to frame, so the last picture has to be wiped; the cost
    // counts as part of the timed frame.
    std::memset(image.bits(), 0, size_t(image.sizeInBytes()));
    rlottie::Surface surface(reinterpret_cast<uint32_t*>(image.bits()), size_t(image.width()),
                             size_t(image.height()), size_t(image.bytesPerLine()));
    // The surface has the scene's own size, so not keeping the aspect ratio (false) distorts
    // nothing.
    animation.renderSync(size_t(frame), surface, false);
}

void renderDirect(const bench::DirectScene& direct, QImage& image, int frame)
{
    // The list is built anew for each frame, so the timing covers building as well as rasterizing.
    ca::render::RenderList list;
    direct.build(frame, list);
    ca::render::RasterOptions options;
    // Gives 0 when the variable is unset or not a number.
    options.bands = qEnvironmentVariableIntValue("KELVANE_BANDS");
    ca::render::rasterize(list, image, options);
}

// CPU time of the whole process (all its threads), in ms: unlike wall time it does not count
// what other processes on a shared machine take.
double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Every frame is a sample of its own, so two iterations leave 120 samples per key. The library's
// own time is for a whole pass of 60 frames, and its items per second are frames per second. Setup
// belongs in the caller, before this call, to stay untimed.
template <typename Fn>
void timeFrames(benchmark::State& state, const std::string& key, Fn&& renderFrame)
{
    auto& times = results()[key];
    auto& cpu = results()[key + "/cpu"];
    for (auto _ : state) {
        for (int frame = 0; frame < 60; ++frame) {
            // The CPU clock is read outside the wall-clock interval, so that reading it does not
            // lengthen the wall time.
            const double cpuStart = processCpuMs();
            const auto start = Clock::now();
            renderFrame(frame);
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            cpu.push_back(processCpuMs() - cpuStart);
        }
    }
    state.SetItemsProcessed(state.iterations() * 60);
}

void BM_Rlottie(benchmark::State& state)
{
    const auto& scene = sceneFor(int(state.range(0)));
    auto animation = loadLottie(scene, 0);
    QImage image = newFrame(scene);
    timeFrames(state, "rlottie/" + std::to_string(state.range(0)),
               [&](int frame) { renderLottie(*animation, image, frame); });
}

void BM_DisplayList(benchmark::State& state)
{
    const auto& scene = sceneFor(int(state.range(0)));
    const bench::DirectScene direct(scene);
    QImage image = newFrame(scene);
    timeFrames(state, "list/" + std::to_string(state.range(0)),
               [&](int frame) { renderDirect(direct, image, frame); });
}

void BM_Layers(benchmark::State& state)
{
    const auto& scene = sceneFor(int(state.range(0)));
    bench::LayerScene layers(scene);
    QImage image = newFrame(scene);
    timeFrames(state, "layers/" + std::to_string(state.range(0)),
               [&](int frame) { layers.render(frame, image); });
    // Read after the loop, so that the label covers all the frames rendered.
    state.SetLabel(layers.phases());
}

// Export: all 60 frames at once, on pool threads, each frame painted serially.
void BM_LayersExport(benchmark::State& state)
{
    const auto& scene = sceneFor(int(state.range(0)));
    bench::LayerScene layers(scene);
    auto& times = results()["layers-export/" + std::to_string(state.range(0))];
    for (auto _ : state) {
        const auto start = Clock::now();
        layers.exportFrames(60);
        // The time of a whole pass is shared out over its frames: 120 ms for 60 frames is stored
        // as 2 ms.
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 60);
    }
}

// rlottie's own way to use every core for a frame range: one animation per thread.
void BM_RlottieExport(benchmark::State& state)
{
    const auto& scene = sceneFor(int(state.range(0)));
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    std::vector<std::unique_ptr<rlottie::Animation>> animations;
    for (int i = 0; i < threads; ++i) {
        // Loaded before timing starts, one for each worker, so no two threads render through the
        // same animation.
        animations.push_back(loadLottie(scene, i + 1));
    }
    auto& times = results()["rlottie-export/" + std::to_string(state.range(0))];
    for (auto _ : state) {
        const auto start = Clock::now();
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // t is captured by value because the loop changes it while workers start; the rest may
            // be references, as the threads are joined before any of it goes away.
            workers.emplace_back([&, t] {
                QImage image = newFrame(scene);
                // Frames are dealt out in strides: with 4 threads, worker 1 takes 1, 5, 9 … 57.
                // Workers numbered 60 and up find no frame.
                for (int frame = t; frame < 60; frame += threads) {
                    renderLottie(*animations[size_t(t)], image, frame);
                }
            });
        }
        for (auto& w : workers) {
            // Joining comes before the clock is read, so the slowest worker sets the time, and
            // before the vector dies, since destroying a joinable thread ends the program.
            w.join();
        }
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / 60);
    }
}

// Takes a copy, so the stored samples keep their order. An even count gives the upper of the two
// middle values: of 120 samples, the 61st smallest. No samples give 0, as when a filter skipped
// the benchmark.
double median(std::vector<double> v)
{
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Compares all four bytes of each pixel, alpha included, so both images need the same size and a
// 32-bit format. Every byte off by one gives 48.1 dB; the 30 dB limit used below is a mean squared
// error of about 65. Identical images would give infinity and report 99 instead.
double psnr(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        for (int x = 0; x < a.width() * 4; ++x) {
            const double d = double(p[x]) - double(q[x]);
            sum += d * d;
        }
    }
    const double mse = sum / (double(a.width()) * a.height() * 4);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Runs outside the timed part and only prints: a low figure marks its line but does not change the
// exit code. The mark looks at the layers figure alone. Frames 0 and 30 fall on keyframes, 59 is
// the last one rendered.
void checkSamePicture()
{
    for (int count : kCounts) {
        const auto& scene = sceneFor(count);
        auto animation = loadLottie(scene, 100);
        bench::LayerScene layers(scene);
        const bench::DirectScene direct(scene);
        for (int frame : {0, 30, 59}) {
            QImage lottie = newFrame(scene);
            QImage ours = newFrame(scene);
            QImage list = newFrame(scene);
            renderLottie(*animation, lottie, frame);
            layers.render(frame, ours);
            renderDirect(direct, list, frame);
            const double p = psnr(ours, lottie);
            std::printf("PSNR %4d shapes, frame %2d: layers vs rlottie %.1f dB, display list vs rlottie %.1f dB%s\n",
                        count, frame, p, psnr(list, lottie), p >= 30 ? "" : "  ** BELOW 30 dB **");
            if (qEnvironmentVariableIsSet("KELVANE_BENCH_SAVE")) {
                const QString base = QStringLiteral("bench_%1_%2_").arg(count).arg(frame);
                lottie.save(base + "rlottie.png");
                ours.save(base + "layers.png");
            }
        }
    }
}

// Ratios are ours over rlottie, so below 1 means ours is faster. A benchmark that did not run has
// a median of 0, which the guards turn into a printed 0 rather than a division by zero.
void printSummary()
{
    std::printf("\n%-6s %12s %12s %12s %8s %8s %14s %14s %8s\n", "shapes", "rlottie ms", "layers ms",
                "list ms", "ratio", "fps", "export ms/f", "rl-export ms/f", "ratio");
    for (int count : kCounts) {
        const std::string n = std::to_string(count);
        const double rl = median(results()["rlottie/" + n]);
        const double la = median(results()["layers/" + n]);
        const double li = median(results()["list/" + n]);
        const double ex = median(results()["layers-export/" + n]);
        const double rx = median(results()["rlottie-export/" + n]);
        std::printf("%-6d %12.2f %12.2f %12.2f %8.2f %8.1f %14.2f %14.2f %8.2f\n", count, rl, la, li,
                    rl > 0 ? la / rl : 0, la > 0 ? 1000 / la : 0, ex, rx, rx > 0 ? ex / rx : 0);
    }
    std::printf("\nCPU time per frame (median ms, all threads):\n%-6s %12s %12s %12s %8s\n", "shapes", "rlottie",
                "layers", "list", "ratio");
    // Only timeFrames records CPU samples, so the export runs have no column here.
    for (int count : kCounts) {
        const std::string n = std::to_string(count);
        const double rl = median(results()["rlottie/" + n + "/cpu"]);
        const double la = median(results()["layers/" + n + "/cpu"]);
        const double li = median(results()["list/" + n + "/cpu"]);
        std::printf("%-6d %12.2f %12.2f %12.2f %8.2f\n", count, rl, la, li, rl > 0 ? la / rl : 0);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes. It is the peak of the whole process, over all benchmarks
    // and the picture check, not of one renderer.
    std::printf("pool threads %d, peak memory %.0f MB\n", QThreadPool::globalInstance()->maxThreadCount(),
                double(usage.ru_maxrss) / 1024);
}

} // namespace

// Fixing the iterations skips the library's search for a suitable count, so no trial runs add
// samples to results().
BENCHMARK(BM_Rlottie)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Layers)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DisplayList)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);
// An export pass is one sample: enough of them that the median is not simply the slower of a
// first (caches filling) and a second pass.
BENCHMARK(BM_RlottieExport)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_LayersExport)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(7);

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    checkSamePicture();
    // Comes last because it reads the samples the benchmarks have left in results().
    printSummary();
    return 0;
}
