#pragma once
// Curve simplification and curve fitting for freehand strokes and for polygonal outlines that
// should read as curves again (the pencil tool, the boolean operations).
//
// Both work subpath by subpath on the path's outline; curves of the input are first flattened
// to within a quarter of the tolerance. The answers keep the receiver's drawing settings.
#include <vector>

#include "platform/cg/BezierPath.h"

namespace BezierPathFitting {

// A polyline through the path's points with every point that lies within `tolerance` of the
// line between its kept neighbours removed (Ramer-Douglas-Peucker). Corners survive; a
// straight run becomes one line. A tolerance not above 0 answers a copy of the outline.
cg::BezierPath bezierPathBySimplifyingPath(const cg::BezierPath& path, double tolerance);

// Smooth cubic curves through the path's points: every point of the (flattened) input lies
// within `tolerance` of the output. Turns sharper than `cornerAngle` (radians) stay corners,
// and a run between corners whose points all lie within the tolerance of its chord becomes a
// line. A tolerance not above 0 answers a copy of the input.
inline constexpr double kDefaultFittingCornerAngle = 1.0471975511965976; // 60 degrees
cg::BezierPath bezierPathByFittingCurves(const cg::BezierPath& path, double tolerance,
                                         double cornerAngle = kDefaultFittingCornerAngle);

// One subpath's points as the algorithms see them.
struct PathPolyline {
    std::vector<cg::Point> points;  // no two neighbours equal; a closed one does not repeat its start
    bool closed = false;
};

// The outline as polylines, curves flattened to within `flatness`.
std::vector<PathPolyline> pathPolylines(const cg::BezierPath& path, double flatness);
// Ramer-Douglas-Peucker on one polyline.
std::vector<cg::Point> simplifyPolyline(const std::vector<cg::Point>& points, double tolerance,
                                        bool closed);
// Appends the fitted curves of one polyline (move, lines and curves, a close when closed).
void appendFittedPolyline(cg::BezierPath& out, const PathPolyline& polyline, double tolerance,
                          double cornerAngle = kDefaultFittingCornerAngle);

} // namespace BezierPathFitting
