// Flattening, hit-testing and stroking a 1,000-curve path: our BezierPath against QPainterPath
// doing the same work in the same run. The ratio of the paired figures is what we watch.
#include <benchmark/benchmark.h>

#include <QPainterPath>
#include <QPainterPathStroker>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/cg/BezierPath.h"

namespace {

constexpr int kCurves = 1000;
constexpr int kProbes = 200;

// A closed wavy ring of kCurves curves around (500, 500).
cg::BezierPath makePath() {
    cg::BezierPath p;
    const auto at = [](double t, double r) {
        const double a = t * 2 * std::numbers::pi;
        // The radius swings by 40 either side of r over 37 waves. A whole number of waves brings t
        // = 1 back to where t = 0 started, so the ring meets itself before closePath.
        const double rr = r + 40 * std::sin(t * 37 * 2 * std::numbers::pi);
        return cg::Point{500 + rr * std::cos(a), 500 + rr * std::sin(a)};
    };
    p.moveToPoint(at(0, 400));
    for (int i = 0; i < kCurves; ++i) {
        const double t0 = double(i) / kCurves, t1 = double(i + 1) / kCurves;
        // The end point comes first, then the controls at thirds of the step, pushed 30 out and 30
        // in so that each piece bends. For i = 0 the end is at t = 0.001 and the controls near
        // 0.00033 and 0.00067.
        p.curveToPoint(at(t1, 400), at(t0 + (t1 - t0) / 3, 430), at(t0 + 2 * (t1 - t0) / 3, 370));
    }
    p.closePath();
    p.setLineWidth(4);
    p.setLineJoinStyle(cg::LineJoinStyle::Round);
    return p;
}

std::vector<cg::Point> probes() {
    std::vector<cg::Point> out;
    // 37 shares no factor with 200, so the probes take 200 different x values while y climbs by 5:
    // i = 6 gives 222 % 200 = 22, hence (110, 30). A kProbes divisible by 37 would repeat columns.
    for (int i = 0; i < kProbes; ++i)
        out.push_back({1000.0 * ((i * 37) % kProbes) / kProbes, 1000.0 * i / kProbes});
    return out;
}

void BM_Own_FlattenAndHitTest(benchmark::State& state) {
    const cg::BezierPath path = makePath();
    const auto points = probes();
    for (auto _ : state) {
        // The flattened copy is only counted; the probes below test the curved path, so one
        // iteration times one flattening plus 200 separate hit tests.
        const cg::BezierPath flat = path.bezierPathByFlatteningPath();
        benchmark::DoNotOptimize(flat.elementCount());
        int inside = 0;
        for (const cg::Point& p : points)
            inside += path.containsPoint(p);
        benchmark::DoNotOptimize(inside);
    }
}
BENCHMARK(BM_Own_FlattenAndHitTest);

void BM_Qt_FlattenAndHitTest(benchmark::State& state) {
    // Converted before the loop, so the conversion stays out of the timing.
    const QPainterPath path = makePath().toQPainterPath();
    const auto points = probes();
    for (auto _ : state) {
        const QPolygonF flat = path.toFillPolygon();
        benchmark::DoNotOptimize(flat.size());
        int inside = 0;
        for (const cg::Point& p : points)
            inside += path.contains(QPointF(p.x, p.y));
        benchmark::DoNotOptimize(inside);
    }
}
BENCHMARK(BM_Qt_FlattenAndHitTest);

void BM_Own_Stroke(benchmark::State& state) {
    const cg::BezierPath path = makePath();
    for (auto _ : state) {
        const cg::BezierPath stroke = path.bezierPathByStrokingPath();
        benchmark::DoNotOptimize(stroke.elementCount());
    }
}
BENCHMARK(BM_Own_Stroke);

void BM_Qt_Stroke(benchmark::State& state) {
    const QPainterPath path = makePath().toQPainterPath();
    QPainterPathStroker stroker;
    // QPainterPath carries no stroke settings, so width and join repeat those makePath sets;
    // change both together or the pair stops being comparable.
    stroker.setWidth(4);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setCurveThreshold(0.3);  // what our default flatness (0.6) asks of the stroker
    for (auto _ : state) {
        const QPainterPath stroke = stroker.createStroke(path);
        benchmark::DoNotOptimize(stroke.elementCount());
    }
}
BENCHMARK(BM_Qt_Stroke);

} // namespace

BENCHMARK_MAIN();
