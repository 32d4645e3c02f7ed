// SVG import speed. Run pinned to two cores, e.g. `taskset -c 2,3 build/release/bench/svg/bench_svg`.
// Runs are repeated in a random order and their medians reported (see main).
//
// - Load: generated drawings of 1,000, 10,000 and 100,000 elements (shapes, paths with arcs
//   and curves, groups with transforms, gradients, text) read into a layer tree by our reader
//   (as the application calls it, and on one thread only), timed by the wall clock,
//   loaded by QSvgRenderer from the same bytes in the same process, and read by the fallback
//   reader; the same for each drawing of the import quality corpus. BM_LoadOursOverQt reads
//   each drawing both ways in alternating rounds and reports the ratio of the medians, the
//   figure least moved by the machine's drift (its "_median" line: see registerPaired);
//   BM_LoadOneThreadOverQt does the same for the generated drawings with our reader on one
//   thread.
// - XML front: the guarded front both readers read through, against QXmlStreamReader's own pass.
// - Hostile: the time each refused file of the hostile table takes to be refused (entity
//   expansion, nesting, elements, path size, use chains, entity reuse, attribute floods, long
//   values, long transform lists, gradient href chains, uses that read long values again).
// - Import: a 5,000-element drawing converted, inserted as one undo step and drawn by the
//   renderer.
#include "canvas/KMPathView.h"
#include "document/JMSVGDocument.h"
#include "foundation/PMGlobalHelper.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/render/Renderer.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"
#include "platform/svg/SVGReader.h"
#include "platform/svg/SVGXml.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

QByteArray drawing(int elements) {
    QByteArray out = "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='1000' viewBox='0 0 1000 1000'>"
                     "<defs><linearGradient id='lg'><stop offset='0' stop-color='#f80'/>"
                     "<stop offset='1' stop-color='navy'/></linearGradient>"
                     "<radialGradient id='rg' cx='0.4' cy='0.4' r='0.6'><stop offset='0' stop-color='white'/>"
                     "<stop offset='1' stop-color='rgb(20,120,60)'/></radialGradient></defs>";
    int open = 0;
    for (int i = 0; i < elements; ++i) {
        const int x = (i * 37) % 950, y = (i * 91) % 950;
        switch (i % 8) {
        case 0:
            out += "<g transform='translate(" + QByteArray::number(x % 13) + "," + QByteArray::number(y % 7) +
                   ") rotate(" + QByteArray::number(i % 30) + ")' opacity='0.9'>";
            ++open;
            break;
        case 1:
            out += "<rect x='" + QByteArray::number(x) + "' y='" + QByteArray::number(y) +
                   "' width='30' height='20' rx='4' fill='url(#lg)' stroke='#333' stroke-width='1.5'/>";
            break;
        case 2:
            out += "<circle cx='" + QByteArray::number(x) + "' cy='" + QByteArray::number(y) +
                   "' r='12' fill='url(#rg)'/>";
            break;
        case 3:
            out += "<path d='M" + QByteArray::number(x) + "," + QByteArray::number(y) +
                   " c10,-20 30,-20 40,0 s30,20 40,0 a15,10 30 0 1 -20,25 q-10,10 -30,0 z' fill='#4a90d9' "
                   "fill-opacity='0.7' stroke='black' stroke-dasharray='4 2'/>";
            break;
        case 4:
            out += "<polygon points='" + QByteArray::number(x) + "," + QByteArray::number(y) + " " +
                   QByteArray::number(x + 20) + "," + QByteArray::number(y + 30) + " " + QByteArray::number(x - 20) +
                   "," + QByteArray::number(y + 30) + "' style='fill:crimson;stroke:none'/>";
            break;
        case 5:
            out += "<text x='" + QByteArray::number(x) + "' y='" + QByteArray::number(y) +
                   "' font-family='DejaVu Sans' font-size='12'>Label " + QByteArray::number(i) + "</text>";
            break;
        case 6:
            out += "<ellipse cx='" + QByteArray::number(x) + "' cy='" + QByteArray::number(y) +
                   "' rx='18' ry='9' fill='none' stroke='teal' stroke-width='3'/>";
            break;
        default:
            if (open > 0) {
                out += "</g>";
                --open;
            }
            out += "<line x1='" + QByteArray::number(x) + "' y1='" + QByteArray::number(y) + "' x2='" +
                   QByteArray::number(x + 25) + "' y2='" + QByteArray::number(y + 5) + "' stroke='gray'/>";
            break;
        }
    }
    while (open-- > 0)
        out += "</g>";
    return out + "</svg>";
}

// A labelled diagram as drawing programs write one: of its elements about a tenth are runs of
// text (text elements of one run or of two, a word and a bold or italic one after it, in four
// families at sizes set by style classes and scaled by the texts' own transforms, words of
// many letters), the rest shapes and groups.
QByteArray textDrawing(int elements) {
    static const char* const words[] = {"Temperature", "Pressure",  "Valve",    "Outlet",   "Inlet",     "Pump",
                                        "Reservoir",   "Flow rate", "Sensor 4", "AVERAGE",  "Tower",     "Wave",
                                        "Kilowatt",    "Gauge",     "Feed",     "Return",   "Bypass",    "Filter",
                                        "Heat",        "Exchanger", "Level",    "Overflow", "Compressor", "Dryer"};
    constexpr int kWords = int(std::size(words));
    static const char* const scales[] = {"1", "0.75", "1.3333", "0.9", "1.5"};
    QByteArray out = "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='1000' viewBox='0 0 1000 1000'>"
                     "<style>.t0{font-family:'DejaVu Sans';font-size:12px}"
                     ".t1{font-family:Helvetica,Arial,sans-serif;font-size:9.5px}"
                     ".t2{font-family:'DejaVu Serif';font-size:14px;font-weight:bold}"
                     ".t3{font-family:sans-serif;font-size:10.5833px;font-style:italic}"
                     ".s0{fill:#e8eef4;stroke:#34495e;stroke-width:1.2}.s1{fill:none;stroke:#888;stroke-width:0.8}"
                     "</style>";
    int runs = 0;
    for (int i = 0; i < elements;) {
        const int x = (i * 37) % 950, y = (i * 91) % 950;
        // A tenth of the elements are runs: a text of two runs counts two.
        if (runs * 10 < i) {
            const QByteArray scale = scales[i % std::size(scales)];
            out += "<text class='t" + QByteArray::number(i % 4) + "' transform='matrix(" + scale + " 0 0 " + scale + " " +
                   QByteArray::number(x) + " " + QByteArray::number(y) + ")'>";
            if (i % 3 == 0) {
                out += "<tspan x='0' y='0'>" + QByteArray(words[i % kWords]) + " </tspan><tspan font-weight='bold'>" +
                       words[(i / 3) % kWords] + "</tspan>";
                runs += 2;
                i += 3;
            } else {
                out += words[i % kWords] + QByteArray(" ") + QByteArray::number(i % 97);
                runs += 1;
                i += 1;
            }
            out += "</text>";
            continue;
        }
        switch (i % 5) {
        case 0:
            out += "<rect class='s0' x='" + QByteArray::number(x) + "' y='" + QByteArray::number(y) +
                   "' width='40' height='18' rx='3'/>";
            break;
        case 1:
            out += "<path class='s1' d='M" + QByteArray::number(x) + "," + QByteArray::number(y) + " h30 v12 h-30 z'/>";
            break;
        case 2:
            out += "<circle cx='" + QByteArray::number(x) + "' cy='" + QByteArray::number(y) + "' r='6' fill='#c0392b'/>";
            break;
        case 3:
            out += "<line class='s1' x1='" + QByteArray::number(x) + "' y1='" + QByteArray::number(y) + "' x2='" +
                   QByteArray::number(x + 40) + "' y2='" + QByteArray::number(y + 8) + "'/>";
            break;
        default:
            out += "<polyline class='s1' points='" + QByteArray::number(x) + "," + QByteArray::number(y) + " " +
                   QByteArray::number(x + 10) + "," + QByteArray::number(y + 10) + " " + QByteArray::number(x + 20) + "," +
                   QByteArray::number(y) + "'/>";
            break;
        }
        ++i;
    }
    return out + "</svg>";
}

const QByteArray& cached(int elements) {
    static std::map<int, QByteArray> files;
    auto it = files.find(elements);
    if (it == files.end())
        it = files.emplace(elements, drawing(elements)).first;
    return it->second;
}

// One read of `bytes` by our reader (a refused file ends the benchmark with its reason), and
// one load by QSvgRenderer.
void readOnce(benchmark::State& state, const QByteArray& bytes, svg::ReadAhead ahead = svg::ReadAhead::Automatic) {
    const svg::ReadResult r = svg::SVGReader::readData(bytes, svg::SVGReader::defaultLimits(), ahead);
    if (!r.ok())
        state.SkipWithError(r.error.toUtf8().constData());
    benchmark::DoNotOptimize(r.root.get());
}

void loadOnceWithQt(const QByteArray& bytes) {
    QSvgRenderer renderer(bytes);
    benchmark::DoNotOptimize(renderer.isValid());
}

// Our reader as the application calls it (the XML read on a second thread for files of 4 KB
// and more), and on one thread only.
void readOurs(benchmark::State& state, svg::ReadAhead ahead) {
    const QByteArray& bytes = cached(int(state.range(0)));
    for (auto _ : state)
        readOnce(state, bytes, ahead);
    state.counters["MB/s"] = benchmark::Counter(double(bytes.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OurReader(benchmark::State& state) { readOurs(state, svg::ReadAhead::Automatic); }
void BM_OurReaderOneThread(benchmark::State& state) { readOurs(state, svg::ReadAhead::Never); }

// The guarded XML front alone, and QXmlStreamReader's own pass over the same bytes: what the
// front adds to parsing.
void BM_XmlFront(benchmark::State& state) {
    const QByteArray& bytes = cached(int(state.range(0)));
    for (auto _ : state) {
        const svg::XmlTree tree = svg::readXml(bytes);
        benchmark::DoNotOptimize(tree.nodes.data());
    }
}

void BM_QtXmlStreamReader(benchmark::State& state) {
    const QByteArray& bytes = cached(int(state.range(0)));
    for (auto _ : state) {
        QXmlStreamReader reader(bytes);
        qsizetype attributes = 0;
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement)
                attributes += reader.attributes().size();
        benchmark::DoNotOptimize(attributes);
    }
}

void BM_QtSvgRenderer(benchmark::State& state) {
    const QByteArray& bytes = cached(int(state.range(0)));
    for (auto _ : state)
        loadOnceWithQt(bytes);
    state.counters["MB/s"] = benchmark::Counter(double(bytes.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FallbackReader(benchmark::State& state) {
    const QByteArray& bytes = cached(int(state.range(0)));
    for (auto _ : state) {
        auto document = JMSVGDocument::documentWithData(bytes);
        benchmark::DoNotOptimize(document.get());
    }
}

QByteArray repeated(const char* piece, int n) {
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

void BM_HostileRefused(benchmark::State& state) {
    const QByteArray head = "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>";
    QByteArray file;
    switch (state.range(0)) {
    case 0: {
        file = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY l0 'lol'>";
        for (int i = 1; i < 10; ++i)
            file += QStringLiteral("<!ENTITY l%1 '%2'>").arg(i).arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10)).toUtf8();
        file += "]>" + head + "<text>&l9;</text></svg>";
        state.SetLabel("billion laughs");
        break;
    }
    case 1:
        file = head + repeated("<g>", 10000) + repeated("</g>", 10000) + "</svg>";
        state.SetLabel("10^4-deep nesting");
        break;
    case 2:
        file = head + repeated("<rect/>", 1000000) + "</svg>";
        state.SetLabel("10^6 elements");
        break;
    case 3:
        file = head + "<path d='M0,0" + repeated(" L1,1", 20000000) + "'/></svg>";
        state.SetLabel("100 MB path");
        break;
    case 5:
        file = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY big '" + QByteArray(40000, 'x') + "'>]>" + head + "<text>" +
               repeated("&big;", 40000) + "</text></svg>";
        state.SetLabel("40 KB entity referenced 40,000 times");
        break;
    case 6:
        file = head + "<rect";
        for (int i = 0; i < 100000; ++i)
            file += " a" + QByteArray::number(i) + "=''";
        file += "/></svg>";
        state.SetLabel("100,000 attributes");
        break;
    case 7:
        file = head + "<rect width='1' height='1' style='" + repeated("fill:red;", 1200000) + "'/></svg>";
        state.SetLabel("10 MB style");
        break;
    case 8:
        file = head + "<rect width='1' height='1' transform='" + repeated("translate(1)", 1000000) + "'/></svg>";
        state.SetLabel("transform of 10^6 items");
        break;
    case 9:
        file = head + "<linearGradient id='g0'><stop offset='0'/><stop offset='1' stop-color='red'/></linearGradient>";
        for (int i = 1; i < 200000; ++i)
            file += "<linearGradient id='g" + QByteArray::number(i) + "' href='#g" + QByteArray::number(i - 1) + "'/>";
        file += "<rect width='1' height='1' fill='url(#g199999)'/></svg>";
        state.SetLabel("gradient href chain of 200,000");
        break;
    case 10:
        file = head + "<defs><rect id='r' width='1' height='1' style='" + repeated("fill:red;", 7000) + "'/></defs>" +
               repeated("<use href='#r'/>", 100000) + "</svg>";
        state.SetLabel("60 KB style used 100,000 times");
        break;
    case 4: {
        file = head + "<defs><rect id='u0' width='1' height='1'/>";
        for (int i = 1; i < 10; ++i) {
            file += QStringLiteral("<g id='u%1'>").arg(i).toUtf8();
            for (int k = 0; k < 10; ++k)
                file += QStringLiteral("<use href='#u%1'/>").arg(i - 1).toUtf8();
            file += "</g>";
        }
        file += "</defs><use href='#u9'/></svg>";
        state.SetLabel("use chain of 10^9 instances");
        break;
    }
    }
    for (auto _ : state) {
        const svg::ReadResult r = svg::SVGReader::readData(file);
        if (r.ok())
            state.SkipWithError("not refused");
    }
}

void BM_Import5000(benchmark::State& state) {
    static ns::RunLoop loop(ns::RunLoop::Clock::Virtual);
    PMGlobalHelper::sharedInstance().setRunLoop(&loop);
    const QByteArray& bytes = cached(5000);
    ca::Renderer renderer;
    for (auto _ : state) {
        auto canvas = KMPathView::make({0, 0, 1000, 1000});
        const svg::ReadResult r = svg::SVGReader::readData(bytes);
        auto layers = canvas->pathContainersFromSVGImage(*r.root);
        for (const auto& layer : layers)
            canvas->validateNameForPathGroup(*layer);
        canvas->setupInitialStateForPathContainers(layers);
        canvas->addPathContainerss(layers);
        loop.endOfEvent();
        const QImage image = renderer.render(*canvas->backingLayer(), 0, 1, QSize(1000, 1000));
        benchmark::DoNotOptimize(image.constBits());
        if (canvas->undoManager()->undoActionName().isNull())
            benchmark::DoNotOptimize(image.width());
    }
}

} // namespace

// Loads are timed by the clock on the wall (our reader may use two threads); the CPU column
// is the whole process's.
BENCHMARK(BM_OurReader)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_OurReaderOneThread)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_QtSvgRenderer)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_XmlFront)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtXmlStreamReader)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FallbackReader)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileRefused)->DenseRange(0, 10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Import5000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Our reader (as the application calls it) and QSvgRenderer read the same bytes in
// alternating rounds, and the medians of their rounds are reported with their ratio
// ("ours/qt"). A virtual machine's speed drifts by more than the difference measured over the
// seconds between two benchmarks, but hardly over one round of a few milliseconds, so each
// round's pair is compared under the same conditions.
//
// The rounds of one drawing are made in several repetitions, spread at random over the whole
// run among those of the other drawings, and the median of the repetitions' ratios is
// reported (the "_median" line). The machine's uneven phases last a second or two, now and
// then a whole run, and may favour either reader (while one processor runs slower than the
// other, a reader is slow when the thread that sets its pace runs there): taken in one
// stretch, a drawing's rounds could all fall into one such phase. A small drawing's
// repetition lasts a few dozen milliseconds and so lies within one phase: its median is taken
// over more of them, which cost little.
//
// BM_LoadOneThreadOverQt pairs the same way our reader held to one thread, which is what a
// read comes to when the second processor is taken by something else.
void registerPaired(const std::string& name, const QByteArray& bytes, int readsPerRound, int rounds,
                    int repetitions, svg::ReadAhead ahead = svg::ReadAhead::Automatic) {
    const std::string family = ahead == svg::ReadAhead::Never ? "BM_LoadOneThreadOverQt/" : "BM_LoadOursOverQt/";
    benchmark::RegisterBenchmark((family + name).c_str(), [=](benchmark::State& state) {
        using Clock = std::chrono::steady_clock;
        auto timed = [&](auto read) {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < readsPerRound; ++i)
                read();
            return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / readsPerRound;
        };
        auto ours = [&] { readOnce(state, bytes, ahead); };
        auto qt = [&] { loadOnceWithQt(bytes); };
        std::vector<double> oursTimes, qtTimes;
        for (auto _ : state) {
            for (int round = 0; round < rounds; ++round) {
                // Each goes first in every other round.
                if (round % 2 == 0) {
                    oursTimes.push_back(timed(ours));
                    qtTimes.push_back(timed(qt));
                } else {
                    qtTimes.push_back(timed(qt));
                    oursTimes.push_back(timed(ours));
                }
            }
        }
        auto median = [](std::vector<double> v) {
            std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
            return v[v.size() / 2];
        };
        const double o = median(oursTimes), q = median(qtTimes);
        state.counters["ours_us"] = o;
        state.counters["qt_us"] = q;
        state.counters["ours/qt"] = o / q;
    })->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond);
}

// Each corpus drawing read by our reader and by QSvgRenderer, one after the other, and in
// alternating rounds.
void registerCorpus() {
    const QDir corpus(QStringLiteral(KELVANE_SVG_CORPUS_DIR));
    for (const QFileInfo& file : corpus.entryInfoList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
        QFile f(file.filePath());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        const std::string name = file.completeBaseName().toStdString();
        benchmark::RegisterBenchmark(("BM_OurReaderCorpus/" + name).c_str(), [bytes](benchmark::State& state) {
            for (auto _ : state)
                readOnce(state, bytes);
        })->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
        benchmark::RegisterBenchmark(("BM_QtSvgRendererCorpus/" + name).c_str(), [bytes](benchmark::State& state) {
            for (auto _ : state)
                loadOnceWithQt(bytes);
        })->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();
        registerPaired(name, bytes, 100, 9, 15);
    }
    registerPaired("text-10000", textDrawing(10000), 1, 9, 9);
    registerPaired("generated-1000", cached(1000), 10, 9, 9);
    registerPaired("generated-10000", cached(10000), 1, 9, 9);
    registerPaired("generated-100000", cached(100000), 1, 3, 5);
    registerPaired("generated-1000", cached(1000), 10, 9, 5, svg::ReadAhead::Never);
    registerPaired("generated-10000", cached(10000), 1, 9, 5, svg::ReadAhead::Never);
    registerPaired("generated-100000", cached(100000), 1, 3, 3, svg::ReadAhead::Never);
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    registerCorpus();
    // Our reader and QSvgRenderer are compared run against run, and a virtual machine's speed
    // can change between two neighbouring runs by more than the difference measured. Unless
    // told otherwise, every run is repeated in a random order and the medians are reported,
    // so that a change of speed falls on both readers alike.
    std::vector<char*> args(argv, argv + argc);
    auto given = [&](const char* flag) {
        return std::any_of(args.begin(), args.end(), [&](const char* a) { return std::strncmp(a, flag, std::strlen(flag)) == 0; });
    };
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    static char minTime[] = "--benchmark_min_time=0.1";  // per repetition
    if (!given("--benchmark_repetitions")) {
        args.push_back(interleave);
        args.push_back(repetitions);
        args.push_back(aggregates);
        if (!given("--benchmark_min_time"))
            args.push_back(minTime);
    }
    argc = int(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
