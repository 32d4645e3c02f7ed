// The freehand brush model: strokes begun, extended and smoothed; every input point lies
// within the tolerances of the smoothed stroke.
#include "canvas/PMBrush.h"

#include "foundation/BezierPathFitting.h"

#include <algorithm>
#include "platform/cg/GraphicsContext.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The distance from p to the path, over its outline flattened finely.
double distanceToPath(const cg::BezierPath& path, cg::Point p) {
    // The huge start value survives when the path yields no points, so an empty outline fails the
    // tolerance check instead of passing it.
    double best = 1e300;
    for (const auto& line : BezierPathFitting::pathPolylines(path, 0.01)) {
        for (std::size_t i = 0; i + 1 < line.points.size(); ++i) {
            const cg::Point a = line.points[i], b = line.points[i + 1];
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            // t is the projection of p onto the segment, clamped below to its ends. A zero-length
            // segment would divide by zero, so it takes t = 0 and measures to a.
            double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            best = std::min(best, std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
        }
        // A single point forms no segment, so the loop above never measures it.
        if (line.points.size() == 1)
            best = std::min(best, std::hypot(line.points[0].x - p.x, line.points[0].y - p.y));
    }
    return best;
}

TEST(PMBrush, AStrokeIsSmoothedAndEveryInputPointStaysWithinTolerance) {
    Canvas canvas;
    Brush brush;
    EXPECT_EQ(brush.diameter(), 20.0);
    int redraws = 0;
    BrushView view{[](const ui::Event& e) { return e.locationInWindow; }, [&] { ++redraws; }};
    std::vector<cg::Point> input;
    for (int i = 0; i <= 200; ++i) {
        const double t = i / 200.0;
        // About one full sine period: x runs from 10 to 310 and y swings between 40 and 160, over
        // 201 points.
        input.push_back({10 + 300 * t, 100 + 60 * std::sin(t * 6.283)});
    }
    brush.mouseDown(ui::Event::mouse(ui::EventType::LeftMouseDown, input.front()), view, canvas);
    // The first and last points go in with the press and the release, so 1 + 199 + 1 events give
    // one redraw per input point.
    for (std::size_t i = 1; i + 1 < input.size(); ++i)
        brush.mouseDragged(ui::Event::mouse(ui::EventType::LeftMouseDragged, input[i]), view, canvas);
    brush.mouseUp(ui::Event::mouse(ui::EventType::LeftMouseUp, input.back()), view, canvas);
    EXPECT_EQ(redraws, int(input.size()));
    ASSERT_EQ(canvas.paths().size(), 1u);
    const cg::BezierPath& smoothed = canvas.paths().front().path;
    EXPECT_LT(smoothed.elementCount(), int(input.size()) / 4) << "far fewer elements";
    EXPECT_EQ(smoothed.lineWidth(), 20.0);
    // The limit of 5.05 is measured from the centre line of the path, not from the edge of the
    // 20-wide stroke.
    for (const cg::Point p : input)
        EXPECT_LE(distanceToPath(smoothed, p), 1.0 + 4.0 + 0.05);
}

TEST(PMBrush, FlagsOffKeepTheStrokeAsDrawnAndDrawingMarksItsPoints) {
    Canvas canvas;
    canvas.setSimplify(false);
    canvas.setFitCurve(false);
    canvas.beginPathAtLocation({10, 10}, 4, cg::Color::blackColor());
    canvas.extendPathToLocation({50, 10});
    canvas.extendPathToLocation({50, 50});
    // A point that is not a number must be dropped: the counts below stay at the three real
    // points.
    canvas.extendPathToLocation({std::nan(""), 3});
    const auto counts = canvas.endPath();
    EXPECT_EQ(counts.first, 3);
    EXPECT_EQ(counts.second, 3);
    auto context = cg::GraphicsContext::bitmapContext(100, 100);
    ASSERT_TRUE(context);
    cg::GraphicsContext::setCurrentContext(context.get());
    canvas.drawRect({0, 0, 100, 100});
    cg::GraphicsContext::setCurrentContext(nullptr);
    const QImage image = context->makeImage();
    // Image rows count from the top, so y 50 becomes 100 - 50. The sampled pixel lies inside the
    // 4-wide black stroke, so a red value there means the marker was painted over the line.
    const QColor marker = image.pixelColor(50 - 2, 100 - 50 + 2);
    EXPECT_GT(marker.red(), 200) << "an orange marker at (50, 50)";
    EXPECT_LT(marker.blue(), 100);
    EXPECT_EQ(image.pixelColor(90, 5), QColor(Qt::white));
}

} // namespace
