#pragma once
// Plain functions on points, segments, rectangles and cubic bezier curves that the bezier-path
// operations rest on: splitting and measuring cubics, nearest points, root finding, segment
// and rectangle arithmetic. Stateless and thread-safe.
#include "platform/cg/Geometry.h"
#include "platform/cg/Transform.h"

#include <array>
#include <vector>

// A cubic: start, first control point, second control point, end.
using ZVCubic = std::array<cg::Point, 4>;

// The no-point answer of ZVSegmentIntersectionPoint.
inline constexpr cg::Point ZVNotFoundPoint{-10000000.2, -999999.6};

// Points and segments
cg::Point ZVPointHalfway(cg::Point a, cg::Point b);
double ZVVectorLengthSquared(cg::Point v);
double ZVPointDistanceSquared(cg::Point a, cg::Point b);
double ZVDistanceBetweenPoints(cg::Point a, cg::Point b);
double ZVVectorDotProduct(cg::Point a, cg::Point b);
cg::Point ZVPointAtAngleAndDistance(cg::Point p, double angle, double distance);
double ZVTurnAngleAtVertex(cg::Point p0, cg::Point p1, cg::Point p2);
double ZVRatioOfDistancesFromPoint(cg::Point a, cg::Point centre, cg::Point b);
cg::Point ZVNearestPointOnSegment(cg::Point p, cg::Point a, cg::Point b);
double ZVDistanceFromPointToSegment(cg::Point p, cg::Point a, cg::Point b);
int ZVPointRelativeToSegment(cg::Point p, cg::Point a, cg::Point b);
cg::Point ZVSegmentIntersectionPoint(cg::Point a, cg::Point b, cg::Point c, cg::Point d);

// Rectangles (raw fields unless said)
cg::Point ZVOriginForSizeCenteredAtPoint(cg::Point p, cg::Size size);
cg::Point ZVOriginForRectCenteredAtPoint(cg::Rect r, cg::Point p);
cg::Point ZVOriginCenteringRectInRect(cg::Rect inner, cg::Rect outer);
cg::Rect ZVRectScaledAboutCenter(cg::Rect rect, double factor);
cg::Rect ZVRectFromOriginAndSignedSize(cg::Point origin, cg::Size size);
cg::Rect ZVAspectFitRect(cg::Size content, cg::Rect rect);
cg::Point ZVPointNormalizedInRect(cg::Point p, cg::Point origin, cg::Size size);
cg::Point ZVPointFromNormalizedInRect(cg::Point n, cg::Point origin, cg::Size size);
cg::Point ZVPointMappedBetweenRects(cg::Point p, cg::Rect source, cg::Rect destination);
cg::Rect ZVRectMappedBetweenRects(cg::Rect rect, cg::Rect source, cg::Rect destination);
bool ZVRectsEqualWithTolerance(cg::Rect a, cg::Rect b, double tolerance);
cg::Rect ZVRectUnionIgnoringZero(cg::Rect a, cg::Rect b);
cg::Rect ZVUnionOfRectValues(const std::vector<cg::Rect>& rects);
// Sets of rectangles: no two entries are equal.
std::vector<cg::Rect> ZVRectDifference(cg::Rect r, cg::Rect i);
std::vector<cg::Rect> ZVRectSymmetricDifference(cg::Rect a, cg::Rect b);

// Transforms
cg::AffineTransform ZVRotationTransformAboutPoint(double angle, cg::Point p);

// Cubics
void ZVCubicSplit(const ZVCubic& cubic, ZVCubic* left, ZVCubic* right, double t);
double ZVCubicLength(const ZVCubic& cubic, double maximumError);
double ZVCubicSlopeAtParameter(const ZVCubic& cubic, double t);
// Degree n curve given by n + 1 points; left and right (optional) receive n + 1 points each.
cg::Point ZVBezierSplitAtParameter(const cg::Point* points, int degree, double t, cg::Point* left, cg::Point* right);
// Roots of a degree-5 bezier in explicit form (x evenly spaced, y the values); writes at most
// kZVMaxBezierRoots parameters.
inline constexpr int kZVMaxBezierRoots = 5;
int ZVFindBezierRoots(const std::array<cg::Point, 6>& w, double* roots, int depth);
cg::Point ZVNearestPointOnCurve(cg::Point p, const ZVCubic& cubic, double* t = nullptr);
