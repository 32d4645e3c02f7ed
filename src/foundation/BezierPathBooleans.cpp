/*
 * Combines the regions of two bezier paths by way of polygons. Both operands are flattened into Qt
 * painter paths under one shared tolerance, Qt computes the combined region, and each resulting
 * outline is stripped of repeated points and fitted back into lines and curves. The tolerance is
 * derived first, from the operands' joint bounds, because flattening and fitting both depend on
 * it. Operands with non-finite coordinates are kept out of the bounds as well as out of the
 * outlines.
 */
#include "foundation/BezierPathBooleans.h"

#include <algorithm>
#include <cmath>

#include <QPainterPath>

#include "foundation/BezierPathFitting.h"

using cg::BezierPath;
using cg::Point;

using namespace BezierPathFitting;

namespace BezierPathBooleans {

namespace {

// Flattening chords deviate by a quarter of the fitting tolerance, so neighbouring chords of
// a curve turn by a few degrees at most; real corners (where outlines cross, or the operands'
// own corners) turn far more.
constexpr double kCornerAngle = 20.0 * M_PI / 180.0;
constexpr double kRelativeTolerance = 1e-3;

bool allFinite(const BezierPath& path) {
    return std::all_of(path.points().begin(), path.points().end(),
                       [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

QPainterPath flatQPainterPath(const BezierPath& path, double flatness) {
    QPainterPath q;
    q.setFillRule(path.windingRule() == cg::WindingRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    if (!allFinite(path))
        return q;
    for (const PathPolyline& line : pathPolylines(path, flatness)) {
        if (line.points.size() < 3)
            continue;  // encloses nothing
        q.moveTo(line.points.front().x, line.points.front().y);
        for (std::size_t i = 1; i < line.points.size(); ++i)
            q.lineTo(line.points[i].x, line.points[i].y);
        q.closeSubpath();
    }
    return q;
}

} // namespace

BezierPath bezierPathByCombiningPaths(const BezierPath& path, const BezierPath& other,
                                      BezierPathBooleanOperation operation) {
    const cg::Rect box = cg::rectUnion(allFinite(path) ? path.controlPointBounds() : cg::kRectNull,
                                       allFinite(other) ? other.controlPointBounds() : cg::kRectNull);
    const double extent = cg::rectIsNull(box) ? 0
                          : std::max(cg::rectGetWidth(box), cg::rectGetHeight(box));
    // Scales with the larger side of the joint bounds: an extent of 200 gives 0.2 for fitting and
    // 0.05 for flattening. The floor of 1e-4 keeps it positive when both operands are empty or
    // shrink to a point.
    const double tolerance = std::max(1e-4, extent * kRelativeTolerance);

    const QPainterPath a = flatQPainterPath(path, tolerance / 4);
    const QPainterPath b = flatQPainterPath(other, tolerance / 4);
    QPainterPath combined;
    switch (operation) {
    case BezierPathBooleanOperation::Union: combined = a.united(b); break;
    case BezierPathBooleanOperation::Intersection: combined = a.intersected(b); break;
    case BezierPathBooleanOperation::Difference: combined = a.subtracted(b); break;
    case BezierPathBooleanOperation::ExclusiveOr:
        // Qt has no exclusive-or for painter paths, so it is built as the union of the two
        // one-sided differences.
        combined = a.subtracted(b).united(b.subtracted(a));
        break;
    }

    BezierPath result = path;
    result.removeAllPoints();
    result.setWindingRule(cg::WindingRule::EvenOdd);
    for (const QPolygonF& polygon : combined.toSubpathPolygons()) {
        PathPolyline line;
        line.closed = true;
        for (const QPointF& q : polygon) {
            const Point p{q.x(), q.y()};
            if (line.points.empty() || !(line.points.back() == p))
                line.points.push_back(p);
        }
        // A closed Qt polygon repeats its first point at the end. line.closed already implies that
        // edge, and keeping the copy would add one of zero length.
        while (line.points.size() > 1 && line.points.back() == line.points.front())
            line.points.pop_back();
        if (line.points.size() < 3)
            continue;
        appendFittedPolyline(result, line, tolerance, kCornerAngle);
    }
    return result;
}

} // namespace BezierPathBooleans
