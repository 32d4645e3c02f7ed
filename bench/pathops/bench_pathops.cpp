// Speed of the path operations the canvas runs on user input: boolean operations, the
// intersection engine and the pencil's simplification and curve fitting.
#include <benchmark/benchmark.h>

#include <cmath>

#include "foundation/BezierPathBooleans.h"
#include "foundation/BezierPathFitting.h"
#include "foundation/BezierPathIntersections.h"
#include "foundation/BezierPathTextOnPath.h"
#include "../WidgetBenchMain.h"

using namespace BezierPathBooleans;
using namespace BezierPathFitting;
using namespace BezierPathIntersections;
using namespace BezierPathTextOnPath;
using cg::BezierPath;
using cg::Point;

namespace {

BezierPath circle(double cx, double cy, double r) {
    return BezierPath::bezierPathWithOvalInRect(cg::makeRect(cx - r, cy - r, 2 * r, 2 * r));
}

// Vertices alternate between the outer radius (even i) and the inner one (odd i), so n points give
// 2n corners, each π/n further round. With points = 7 that is 14 corners starting at (cx, cy +
// outer).
BezierPath star(double cx, double cy, double outer, double inner, int points) {
    BezierPath p;
    for (int i = 0; i < 2 * points; ++i) {
        const double a = M_PI / 2 + i * M_PI / points;
        const double r = i % 2 ? inner : outer;
        const Point q{cx + r * std::cos(a), cy + r * std::sin(a)};
        i == 0 ? p.moveToPoint(q) : p.lineToPoint(q);
    }
    p.closePath();
    return p;
}

// An open spiral standing in for a hand-drawn line, with a wobble of at most 0.4 on each axis. The
// wobble comes from sines of the index, not random numbers, so each run gets the same input. At
// 200 points the angle ends at 5.97 and the radius near 68, just under one turn; at 2000 it makes
// about nine and a half turns.
BezierPath stroke(int points) {
    BezierPath p;
    for (int i = 0; i < points; ++i) {
        const double a = i * 0.03;
        const Point q{200 + (20 + 8 * a) * std::cos(a) + std::sin(i * 1.7) * 0.4,
                      200 + (20 + 8 * a) * std::sin(a) + std::cos(i * 2.3) * 0.4};
        i == 0 ? p.moveToPoint(q) : p.lineToPoint(q);
    }
    return p;
}

void BM_UnionOfCircles(benchmark::State& state) {
    // The centres lie about 63 apart, between the difference of the radii (20) and their sum
    // (180), so the outlines cross at two points.
    const BezierPath a = circle(0, 0, 100), b = circle(60, 20, 80);
    for (auto _ : state)
        benchmark::DoNotOptimize(unionBezierPath(a, b));
}
BENCHMARK(BM_UnionOfCircles)->Unit(benchmark::kMicrosecond);

void BM_DifferenceStarMinusCircle(benchmark::State& state) {
    // The circle covers four of the star's seven inner corners and none of its tips: it reaches at
    // most 120 from the star's centre, and the tips lie at 200.
    const BezierPath a = star(0, 0, 200, 80, 7), b = circle(30, 0, 90);
    for (auto _ : state)
        benchmark::DoNotOptimize(differenceBezierPath(a, b));
}
BENCHMARK(BM_DifferenceStarMinusCircle)->Unit(benchmark::kMicrosecond);

void BM_IntersectionsOfCircles(benchmark::State& state) {
    // The same circles as in BM_UnionOfCircles, so the two times can be compared.
    const BezierPath a = circle(0, 0, 100), b = circle(60, 20, 80);
    for (auto _ : state)
        benchmark::DoNotOptimize(allIntersectionsWithPath(a, b));
}
BENCHMARK(BM_IntersectionsOfCircles)->Unit(benchmark::kMicrosecond);

void BM_PencilSimplifyAndFit(benchmark::State& state) {
    // Built before the loop, so only simplification and the fitting that takes its result are
    // timed.
    const BezierPath s = stroke(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(bezierPathByFittingCurves(bezierPathBySimplifyingPath(s, 2.0), 10.0));
    // Counts input points, which makes the rates for the 200 and 2000 point strokes comparable.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PencilSimplifyAndFit)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Converting a text layer of 40 characters on a curve into outlines.
void BM_TextOnCurvedPath(benchmark::State& state) {
    // The font is registered before it is looked up by name, because the result of the lookup is
    // dereferenced at once.
    cg::Font::addFontFile(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    const cg::AttributedString text(QStringLiteral("The quick brown fox jumps over a lazy dog"),
                                    {{cg::attr::kFont, *cg::Font::fontWithName(QStringLiteral("DejaVu Sans"), 18)}});
    BezierPath arc;
    // A half circle of radius 200, about 628 long.
    arc.appendBezierPathWithArcWithCenter({0, 0}, 200, 180, 0, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(bezierPathWithTextOnPath(arc, text, 0));
}
BENCHMARK(BM_TextOnCurvedPath)->Unit(benchmark::kMillisecond);

} // namespace

// Fonts need a GUI application.
int main(int argc, char** argv) { return runWidgetBenchmarks(argc, argv); }
