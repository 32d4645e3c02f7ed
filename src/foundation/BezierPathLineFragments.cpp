/*
 * Finds the horizontal strips of a path in which lines of text can be placed. Everything rests on
 * one scan that flattens the path, collects its crossings with a level line and returns them
 * sorted by x and even in number, so callers can read them as pairs of left and right edge. One
 * caller stacks bands of fixed height through the path's bounds, the other answers a single
 * proposed rectangle.
 */
#include "foundation/BezierPathLineFragments.h"

#include <algorithm>
#include <cmath>

#include "foundation/ZVBezierGeometry.h"

using cg::BezierPath;
using cg::BezierPathElement;
using cg::Point;

namespace BezierPathLineFragments {

namespace {

// Coarse enough to be quick, fine enough for line layout.
constexpr double kCrossingFlatness = 5.0;
// A band count beyond this is a line height too small to lay text in.
constexpr double kMaxBands = 1e6;

} // namespace

std::vector<Point> intersectingPointsWithHorizontalLineAtY(const BezierPath& path, double y) {
    std::vector<Point> points;
    if (path.isEmpty())
        return points;
    const cg::Rect bounds = path.bounds();
    if (!(y >= cg::rectGetMinY(bounds) && y <= cg::rectGetMaxY(bounds)))
        return points;
    const cg::Rect grown = cg::rectInset(bounds, -1, -1);
    const Point lineStart{cg::rectGetMinX(grown) - 1, y}, lineEnd{cg::rectGetMaxX(grown) + 1, y};
    const BezierPath flat = path.bezierPathByFlatteningPath(kCrossingFlatness);
    Point current{}, start{};
    const auto test = [&](Point from, Point to) {
        // Each segment owns its lower end only, so a vertex on the line between two segments
        // that both cross it counts once (and a horizontal segment not at all).
        if ((from.y <= y) == (to.y <= y))
            return;
        const Point p = ZVSegmentIntersectionPoint(to, from, lineStart, lineEnd);
        if (!(p == ZVNotFoundPoint) && cg::rectContainsPoint(grown, p))
            points.push_back(p);
    };
    for (int i = 0; i < flat.elementCount(); ++i) {
        Point pts[3];
        switch (flat.elementAtIndex(i, pts)) {
        case BezierPathElement::MoveTo:
            current = start = pts[0];
            break;
        case BezierPathElement::LineTo:
            test(current, pts[0]);
            current = pts[0];
            break;
        case BezierPathElement::CurveTo:  // not left after flattening
            current = pts[2];
            break;
        // Only a close adds the edge back to the start; an open subpath ends with its last
        // segment.
        case BezierPathElement::ClosePath:
            test(current, start);
            current = start;
            break;
        }
    }
    std::stable_sort(points.begin(), points.end(), [](Point a, Point b) { return a.x < b.x; });
    // Callers step through the points in twos, so an unpaired rightmost one is dropped.
    if (points.size() % 2 == 1)
        points.pop_back();
    return points;
}

std::vector<cg::Rect> lineFragmentRectsForFixedLineheight(const BezierPath& path, double lineHeight) {
    std::vector<cg::Rect> rects;
    if (!(lineHeight > 0) || path.isEmpty())
        return rects;
    const cg::Rect bounds = path.bounds();
    const double minY = cg::rectGetMinY(bounds);
    // One more than the number of whole bands, as the loop starts at 1: a height of 100 with lines
    // of 30 gives 4, so levels 30, 60 and 90 are scanned and the last 10 stays unused.
    const double bands = std::floor(cg::rectGetHeight(bounds) / lineHeight) + 1;
    // Written so that NaN is refused too; it also keeps the cast to int in range.
    if (!(bands <= kMaxBands))
        return rects;
    const int n = static_cast<int>(bands);
    std::vector<Point> previous = intersectingPointsWithHorizontalLineAtY(path, minY + 1);
    double top = minY;
    // The rectangle's sides touch the outline by construction, where containment could go either
    // way, so the corners are tested one unit further in.
    const auto inside = [&](const cg::Rect& r) {
        const cg::Rect inset = cg::rectInset(r, 1, 1);
        if (cg::rectIsNull(inset))
            return false;
        const double x0 = cg::rectGetMinX(inset), x1 = cg::rectGetMaxX(inset);
        const double y0 = cg::rectGetMinY(inset), y1 = cg::rectGetMaxY(inset);
        return path.containsPoint({x0, y0}) && path.containsPoint({x1, y0}) &&
               path.containsPoint({x0, y1}) && path.containsPoint({x1, y1});
    };
    for (int i = 1; i < n; ++i) {
        const double y = minY + i * lineHeight;
        std::vector<Point> current = intersectingPointsWithHorizontalLineAtY(path, y);
        if (current.empty()) {
            top = y;
            continue;
        }
        if (!previous.empty()) {
            // The band has to fit at both its levels, so it takes the greater left and the lesser
            // right. When the counts differ, the shorter list is reused from its start: {2, 8}
            // with {1, 3, 7, 9} gives 2 to 3 and 7 to 8.
            const std::size_t m = std::max(previous.size(), current.size());
            double left = 0;
            for (std::size_t j = 0; j < m; ++j) {
                const Point a = previous[j % previous.size()], b = current[j % current.size()];
                if (j % 2 == 0) {
                    left = std::max(a.x, b.x);
                } else {
                    const double right = std::min(a.x, b.x);
                    const cg::Rect r = ZVRectFromOriginAndSignedSize({left, top}, {right - left, lineHeight});
                    if (inside(r))
                        rects.push_back(r);
                }
            }
        }
        top = y;
        previous = std::move(current);
    }
    return rects;
}

cg::Rect lineFragmentRectForProposedRect(const BezierPath& path, const cg::Rect& proposed,
                                         cg::Rect* remaining, double datumOffset) {
    // Turns the offset into a fraction of the height: -0.5 scans at minY, 0 halfway. With minY
    // 100, height 20 and offset 0.25 the scan is at 115.
    const double f = std::clamp(datumOffset, -0.5, 0.5) + 0.5;
    const double minX = cg::rectGetMinX(proposed), minY = cg::rectGetMinY(proposed);
    const double height = cg::rectGetHeight(proposed);
    const std::vector<Point> crossings = intersectingPointsWithHorizontalLineAtY(path, minY + height * f);
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
        const double left = crossings[i].x, right = crossings[i + 1].x;
        // A span beginning left of the proposed rectangle is passed over, not cut. The remainder
        // starts at the right edge of the span found, so proposing it next leads to the following
        // span.
        if (left >= minX) {
            if (remaining)
                *remaining = cg::makeRect(right, minY, cg::rectGetWidth(proposed), height);
            return cg::makeRect(left, minY, right - left, height);
        }
    }
    if (remaining)
        *remaining = cg::kRectZero;
    return cg::kRectZero;
}

} // namespace BezierPathLineFragments
