#pragma once
// Point, vector, angle, line and small rectangle functions shared by the path model, the point
// attributes, the canvas tools and the code generator. Several of them deliberately compute
// through single precision at fixed steps: stored documents and generated code carry numbers
// produced that way, so the narrowing is part of each function's answer.
#include "platform/cg/Geometry.h"
#include "platform/cg/Transform.h"

#include <cstddef>
#include <vector>

// Arithmetic
cg::Point ZVPointAdd(cg::Point a, cg::Point b);
cg::Point ZVPointSubtract(cg::Point a, cg::Point b);
cg::Point ZVPointScale(cg::Point p, double s);
cg::Point ZVPointMultiply(cg::Point a, cg::Point b);
cg::Point ZVPointMidpoint(cg::Point a, cg::Point b);
cg::Point ZVPointLerp(double t, cg::Point a, cg::Point b);
cg::Point ZVPointInterpolate(cg::Point a, cg::Point b, float t);
cg::Point ZVPointInRectAtFractions(double fx, double fy, cg::Rect rect);
cg::Point ZVRectCenter(cg::Rect rect);
cg::Point ZVPointApplyFunction(float (*function)(float), cg::Point p);
double ZVRandomDoubleInRange(double lo, double hi);

// Lengths and comparisons
double ZVPointDistance(cg::Point a, cg::Point b);
double ZVPointDistanceSingle(cg::Point a, cg::Point b);
double ZVVectorLength(cg::Point v);
cg::Point ZVVectorNormalized(cg::Point v);
bool ZVPointsNearlyEqual(cg::Point a, cg::Point b, float tolerance);
float ZVClampFloat(float v, float bound1, float bound2);
cg::Point ZVPointClampedBetweenPoints(cg::Point p, cg::Point a, cg::Point b);

// Angles (radians unless the name says degrees)
double ZVVectorAngle(cg::Point v);
cg::Point ZVUnitVectorForAngle(double angle);
double ZVLineAngle(cg::Point p1, cg::Point p2);
double ZVLineAngleInDegrees(cg::Point p1, cg::Point p2);
double ZVAngleBetweenPoints(cg::Point origin, cg::Point a, cg::Point b);
double ZVAngleBetweenPointsInDegrees(cg::Point origin, cg::Point a, cg::Point b);
float ZVSignedAngleBetweenVectors(cg::Point a, cg::Point b);
float ZVAngleBetweenVectors(cg::Point a, cg::Point b);

// Points at an angle, rotation, snapping
cg::Point ZVPointAtAngleFromLine(double angleDegrees, double distance, cg::Point from, cg::Point to);
cg::Point ZVPointAtAngleFromPoint(double angleDegrees, double distance, cg::Point p);
// The bezier path class operation pointForAngle:withLength:fromLine:to: (angle in radians).
cg::Point ZVPointForAngleWithLengthFromLine(double angle, double length, cg::Point from, cg::Point to);
// The point the fraction f of the way from p1 to p2 (0 gives p1, 1 gives p2; outside 0..1 the
// line is extended). Works for vertical and horizontal lines alike.
cg::Point ZVPointAtFractionOfLine(cg::Point p1, cg::Point p2, double f);
cg::Point ZVPointRotatedAroundPoint(cg::Point p, cg::Point pivot, double angleDegrees);
cg::Point ZVPointRotatedAroundPivot(cg::Point p, cg::Point pivot, float angle);
cg::Point ZVPointProjectedOnLine(cg::Point p, cg::Point a, cg::Point b);
cg::Point ZVPointSnappedToAngles(cg::Point p1, cg::Point p2, const std::vector<double>& allowedDegrees);

// Lines
bool ZVLineIntersectionParameters(cg::Point a1, cg::Point a2, cg::Point b1, cg::Point b2, float* t, float* u);
bool ZVSegmentsIntersect(cg::Point a1, cg::Point a2, cg::Point b1, cg::Point b2);
cg::Point ZVLineIntersectionPoint(cg::Point a1, cg::Point a2, cg::Point b1, cg::Point b2);
cg::Point ZVLineInterceptThroughPoint(cg::Point p, cg::Point a, cg::Point b);
cg::Point ZVLinesIntersectionBySlopes(cg::Point a1, cg::Point a2, cg::Point b1, cg::Point b2);
cg::Point ZVPerpendicularPointThroughPoint(cg::Point p, cg::Point a, cg::Point b);

// Bezier coordinates
float ZVCubicBezierValue(float t, float p0, float p1, float p2, float p3);
double ZVCubicBezierValueDouble(double t, double p0, double p1, double p2, double p3);

// Rectangles from points
cg::Rect ZVBoundingRectOfPoints(const std::vector<cg::Point>& points);
cg::Rect ZVBoundingRectOfPointArray(const cg::Point* points, std::size_t count);
cg::Rect ZVRectCenteredInRect(cg::Rect r, cg::Rect frame);
cg::Rect ZVRectWithSizeCenteredInRect(double width, double height, cg::Rect rect);
cg::Rect ZVSquareRectAroundPoint(cg::Point p, double radius);

// Carries a point from a child layer (layer transform, anchor point) into its parent (sublayer
// transform), as the layer tree would for two layers with empty bounds at the origin.
cg::Point ZVPointConvertedThroughTransforms(const cg::Transform3D& layerTransform,
                                            const cg::Transform3D& parentSublayerTransform,
                                            cg::Point point, cg::Point anchorPoint);
