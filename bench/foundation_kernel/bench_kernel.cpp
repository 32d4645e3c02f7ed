// The geometry kernel on a long path: 1,000 cubic curves in a wavy spiral, the kind of path a
// pencil stroke or an imported outline gives. Measures what the canvas runs on every mouse
// movement (stroke and part-code hit tests, the nearest point) and what trimming and text on a
// path run on every change (length).
#include "foundation/BezierPathGeometry.h"
#include "foundation/BezierPathPartcode.h"
#include "foundation/BezierPathSegments.h"
#include "foundation/ZVBezierGeometry.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Every benchmark takes the path from sharedPath before its timing loop, so building it is never
// timed. The probes are placed by the spiral's shape: the centre (500, 500) is a hole no curve
// reaches, and probeNearEnd lies close to the last curves. The hit tests can thus be compared
// between a miss inside the bounds, a hit late in the path and a point far outside.
constexpr int kCurves = 1000;

cg::BezierPath longPath()
{
    cg::BezierPath path;
    // The radius grows from 50 at t = 0 to 450 at t = 1000 while the angle reaches 50 radians,
    // almost eight turns about 50 apart.
    const auto at = [](double t) {
        const double radius = 50 + 0.4 * t;
        return cg::Point{500 + radius * std::cos(t * 0.05), 500 + radius * std::sin(t * 0.05)};
    };
    path.moveToPoint(at(0));
    for (int i = 0; i < kCurves; ++i) {
        const double t = i;
        const cg::Point c1 = at(t + 0.33);
        const cg::Point c2 = at(t + 0.66);
        const double wobble = (i % 2 == 0 ? 6 : -6);
        // The two control points are pushed to opposite sides, which bends each curve into an S.
        // The end is at(i + 1), where the next curve starts, so the path stays one unbroken
        // subpath.
        path.curveToPoint(at(t + 1), {c1.x + wobble, c1.y - wobble}, {c2.x - wobble, c2.y + wobble});
    }
    return path;
}

const cg::BezierPath& sharedPath()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const cg::BezierPath path = longPath();
    return path;
}

// A point near the end of the spiral, so a walk from the start visits almost every curve.
cg::Point probeNearEnd()
{
    const cg::BezierPath& path = sharedPath();
    // Element 0 is the move, so with 1,001 elements this is element 999, the last curve but one;
    // p[2] is its end point.
    const cg::Point* p = path.points().data() + path.pointIndex(path.elementCount() - 2);
    return {p[2].x + 1.5, p[2].y};
}

void BM_NearestPointOnEveryCurve(benchmark::State& state)
{
    const cg::BezierPath& path = sharedPath();
    const cg::Point probe{530, 470};
    for (auto _ : state) {
        double best = INFINITY;
        cg::Point current = path.points()[0];
        // Starts at 1 to skip the move. Reading three points per element holds only because all
        // the others are curves.
        for (int i = 1; i < path.elementCount(); ++i) {
            const cg::Point* p = path.points().data() + path.pointIndex(i);
            const cg::Point q = ZVNearestPointOnCurve(probe, {current, p[0], p[1], p[2]});
            // Squared distances order the same way as distances and need no square root.
            best = std::min(best, ZVPointDistanceSquared(probe, q));
            current = p[2];
        }
        benchmark::DoNotOptimize(best);
    }
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(BM_NearestPointOnEveryCurve)->Unit(benchmark::kMicrosecond);

void BM_NearestPointToPointOnStroke(benchmark::State& state)
{
    const cg::BezierPath& path = sharedPath();
    const cg::Point probe = probeNearEnd();
    for (auto _ : state)
        benchmark::DoNotOptimize(BezierPathPartcode::nearestPointToPoint(path, probe, 3));
}
BENCHMARK(BM_NearestPointToPointOnStroke)->Unit(benchmark::kMicrosecond);

void BM_StrokeHitMiss(benchmark::State& state)
{
    // The centre is about 50 from the path's start, far beyond the 5 passed, yet in the middle of
    // the bounds, so a bounds check alone can't rule it out.
    const cg::BezierPath& path = sharedPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(BezierPathSegments::isStrokeHitByPoint(path, {500, 500}, 5));
}
BENCHMARK(BM_StrokeHitMiss)->Unit(benchmark::kMicrosecond);

void BM_StrokeHitNearEnd(benchmark::State& state)
{
    const cg::BezierPath& path = sharedPath();
    const cg::Point probe = probeNearEnd();
    for (auto _ : state)
        benchmark::DoNotOptimize(BezierPathSegments::segmentHitByPoint(path, probe, 5.0));
}
BENCHMARK(BM_StrokeHitNearEnd)->Unit(benchmark::kMicrosecond);

void BM_PartcodeHitMiss(benchmark::State& state)
{
    const cg::BezierPath& path = sharedPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(BezierPathPartcode::partcodeHitByPoint(path, {500, 500}, 6));
}
BENCHMARK(BM_PartcodeHitMiss)->Unit(benchmark::kMicrosecond);

void BM_PartcodeHitOutsideBounds(benchmark::State& state)
{
    // The path stays within roughly 0 to 1000 on both axes, so this point is thousands of units
    // away.
    const cg::BezierPath& path = sharedPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(BezierPathPartcode::partcodeHitByPoint(path, {-5000, -5000}, 6));
}
BENCHMARK(BM_PartcodeHitOutsideBounds)->Unit(benchmark::kMicrosecond);

void BM_IntersectsRect(benchmark::State& state)
{
    const cg::BezierPath& path = sharedPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(BezierPathSegments::intersectsRect(path, {{495, 495}, {10, 10}}));
}
BENCHMARK(BM_IntersectsRect)->Unit(benchmark::kMicrosecond);

void BM_Length(benchmark::State& state)
{
    const cg::BezierPath& path = sharedPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(BezierPathGeometry::length(path));
    state.SetItemsProcessed(state.iterations() * kCurves);
}
BENCHMARK(BM_Length)->Unit(benchmark::kMicrosecond);

void BM_PointAtHalfLength(benchmark::State& state)
{
    const cg::BezierPath& path = sharedPath();
    // Measured once outside the loop, so only the search for the point is timed. Outer curves are
    // longer, so half the length falls well past curve 500.
    const double half = BezierPathGeometry::length(path) / 2;
    for (auto _ : state)
        benchmark::DoNotOptimize(BezierPathGeometry::pointOnPathAtLength(path, half));
}
BENCHMARK(BM_PointAtHalfLength)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
