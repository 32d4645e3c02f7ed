#pragma once
// Part codes name every point of a bezier path by one integer:
// (element index + 1) * 4 + point index, so the path's first move is 4 and the three points of
// a curve at element 2 are 12 (first control point), 13 (second) and 14 (end point). Values
// below 4 name no point. On this numbering an editor finds the point under the mouse, selects
// points in a rectangle, drags a point with its neighbouring handles kept smooth, and inserts
// and deletes points.
#include "platform/cg/BezierPath.h"
#include "platform/ns/IndexSet.h"

#include <cstdint>
#include <limits>
#include <optional>

using PMPartcode = std::int64_t;

// The searches' "no point" answer.
inline constexpr PMPartcode kPartcodeNotFound = std::numeric_limits<std::int64_t>::max();

PMPartcode ZVPartcodeForElementPoint(std::int64_t elementIndex, std::int64_t pointIndex);
PMPartcode ZVPartcodeForElement(std::int64_t elementIndex);

namespace BezierPathPartcode {

// Arithmetic
PMPartcode partcodeForElement(cg::BezierPathElement kind, std::int64_t elementIndex, std::int64_t pointIndex);
std::int64_t elementIndexForPartcode(PMPartcode partcode);
std::int64_t arrayIndexForPartcode(PMPartcode partcode);
PMPartcode partcodeForLastPoint(const cg::BezierPath& path);
// The element's kind, or -1 for a part code below 4 or beyond the path.
int elementTypeForPartcode(const cg::BezierPath& path, PMPartcode partcode);
bool isOnPathPartcode(const cg::BezierPath& path, PMPartcode partcode);
cg::Point controlPointForPartcode(const cg::BezierPath& path, PMPartcode partcode);
void setControlPoint(cg::BezierPath& path, cg::Point point, PMPartcode partcode);

// Hit testing and selection. The point hit test answers a part code, kPartcodeNotFound, or 0
// when the point is outside the path's control-point bounds grown by half the tolerance.
PMPartcode partcodeHitByPoint(const cg::BezierPath& path, cg::Point point, double tolerance,
                              int startingFromElement = 0, bool prioritiseOnPathPoints = false);
ns::IndexSet partcodeContainedByRect(const cg::BezierPath& path, cg::Rect rect, double tolerance,
                                     int startingFromElement, bool prioritiseOnPathPoints);
ns::IndexSet partcodesInRect(const cg::BezierPath& path, cg::Rect rect);
// The element whose stroke the point touches (reach: half the line width plus the tolerance),
// or -1; the curve parameter and the nearest place on it go to the optional out values.
int elementHitByPoint(const cg::BezierPath& path, cg::Point point, double tolerance, double* tValue = nullptr,
                      cg::Point* nearestPoint = nullptr);
cg::Point nearestPointToPoint(const cg::BezierPath& path, cg::Point point, double tolerance);

// Point arrays
std::int64_t pointInNSPointArray(cg::Point point, const cg::Point* points, std::int64_t count, double tolerance,
                                 bool reverse = false);
// Empty when no point is inside.
ns::IndexSet rectContainsNSPointArray(cg::Rect rect, const cg::Point* points, std::int64_t count,
                                      bool reverse = false);
std::int64_t firstRectContainsNSPointArray(cg::Rect rect, const cg::Point* points, std::int64_t count,
                                           bool reverse = false);
cg::Point colinearPointForPoint(cg::Point point, cg::Point centrePoint);
cg::Point colinearPointForPoint(cg::Point point, cg::Point centrePoint, double radius);
void colineariseVertex(cg::Point a, cg::Point vertex, cg::Point b, cg::Point* cpA, cg::Point* cpB);

// The angle (radians) constrained drags snap to multiples of; 15 degrees unless changed.
void setConstraintAngle(double radians);

// Editing
void moveControlPointPartcode(cg::BezierPath& path, PMPartcode partcode, cg::Point point, bool colinear,
                              bool coradial, bool constrainAngle);
cg::Point referencePointForConstrainedPartcode(const cg::BezierPath& path, PMPartcode partcode);
// Insertion types: bit 0 makes the part before the new point straight on a curve; bit 1 makes
// a straight segment's two halves curves.
std::optional<cg::BezierPath> insertControlPointAtPoint(const cg::BezierPath& path, cg::Point point,
                                                        double tolerance, int type);
// The path unchanged for a part code below 4 or one naming a curve's control point.
cg::BezierPath deleteControlPointForPartcode(const cg::BezierPath& path, PMPartcode partcode);
// Point types (corner, smooth, symmetric) are not kept on a plain path: the path unchanged.
cg::BezierPath changePointTypeAtPartcode(const cg::BezierPath& path, PMPartcode partcode, int type);

} // namespace BezierPathPartcode
