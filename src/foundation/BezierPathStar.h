#pragma once
// Star outlines inscribed in a rectangle, with sharp or rounded points; the first point is at
// the top (y up).
#include "platform/cg/BezierPath.h"

namespace BezierPathStar {

// 2n corners alternating between the outer ellipse and the inner one scaled by the ratio.
cg::BezierPath bezierPathStarWithRect(cg::Rect rect, int sides, double relativeInnerRadius);
// The same corners with the outer ones rounded: each point is a curve between two inner
// corners whose first control point lies `cornerRadius` of the way from the previous inner
// corner to the outer one, and whose second control point is the outer corner. An empty path
// for fewer than one point.
cg::BezierPath bezierPathStarWithRect2(cg::Rect rect, int sides, double relativeInnerRadius, double cornerRadius);

} // namespace BezierPathStar
