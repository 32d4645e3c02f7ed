#pragma once
// Measuring a bezier path, the point at a distance along it, trimming by length, transformed
// copies, conversion to and from Core Graphics paths, subpaths and arrow heads. Curves are
// measured to a maximum error (0.1 unless given), lines and closes in single precision.
// Operations documented as answering "the path itself" answer an equal copy.
#include "platform/cg/BezierPath.h"
#include "platform/cg/CGPath.h"
#include "platform/cg/GraphicsContext.h"

#include <optional>
#include <vector>

// A rectangle path turned by the angle (radians) about its centre.
cg::BezierPath ZVRotatedRectPath(cg::Rect rect, double angle);

namespace BezierPathGeometry {

inline constexpr double kDefaultMaximumError = 0.1;

// Measuring
double length(const cg::BezierPath& path);
double lengthWithMaximumError(const cg::BezierPath& path, double maximumError);
// -1 for an index outside the path; 0 for element 0.
double lengthOfElement(const cg::BezierPath& path, int element);
double lengthOfPathFromElement(const cg::BezierPath& path, int fromElement, int toElement);
// -1 when no segment lies within the tolerance of the point.
double distanceFromStartOfPathAtPoint(const cg::BezierPath& path, cg::Point point, double tolerance);
cg::Point pointOnPathAtLength(const cg::BezierPath& path, double length, double* slope = nullptr);
double slopeStartingPath(const cg::BezierPath& path);
cg::Point firstPoint(const cg::BezierPath& path);
cg::Point lastPoint(const cg::BezierPath& path);
cg::Point centreOfBounds(const cg::BezierPath& path);

// Trimming (new paths)
cg::BezierPath bezierPathByTrimmingToLength(const cg::BezierPath& path, double length,
                                            double maximumError = kDefaultMaximumError);
cg::BezierPath bezierPathByTrimmingFromLength(const cg::BezierPath& path, double length,
                                              double maximumError = kDefaultMaximumError);
// Trims from `fromLength`, then keeps `keptLength` of what is left.
cg::BezierPath bezierPathByTrimmingFromLength(const cg::BezierPath& path, double fromLength, double keptLength,
                                              double maximumError);
cg::BezierPath bezierPathByTrimmingFromBothEnds(const cg::BezierPath& path, double trim,
                                                double maximumError = kDefaultMaximumError);
cg::BezierPath bezierPathByTrimmingFromCentre(const cg::BezierPath& path, double gap,
                                              double maximumError = kDefaultMaximumError);
// Splits a cubic where its arc length reaches `length`, by bisection on the parameter.
void splitCubicAtLength(const cg::Point cubic[4], double length, double maximumError, cg::Point left[4],
                        cg::Point right[4]);

// Transformed copies (same drawing settings)
cg::BezierPath scaledPath(const cg::BezierPath& path, double factor, cg::Point about);
cg::BezierPath scaledPath(const cg::BezierPath& path, double factor);
cg::BezierPath rotatedPath(const cg::BezierPath& path, double angle, cg::Point about);
cg::BezierPath rotatedPath(const cg::BezierPath& path, double angle);
// An axis of zero extent is left unscaled.
cg::BezierPath insetPathBy(const cg::BezierPath& path, double inset);
cg::BezierPath horizontallyFlippedPathAboutPoint(const cg::BezierPath& path, cg::Point about);
cg::BezierPath verticallyFlippedPathAboutPoint(const cg::BezierPath& path, cg::Point about);
cg::BezierPath horizontallyFlippedPath(const cg::BezierPath& path);
cg::BezierPath verticallyFlippedPath(const cg::BezierPath& path);

// Core Graphics conversions. No path for an empty bezier path.
std::optional<cg::CGPath> newMutableQuartzPath(const cg::BezierPath& path);
std::optional<cg::CGPath> newQuartzPath(const cg::BezierPath& path);
// Quadratic curves become cubics whose two control points both equal the quadratic one.
cg::BezierPath bezierPathWithCGPath(const cg::CGPath& path);
cg::BezierPath strokedPath(const cg::BezierPath& path);
cg::BezierPath strokedPathWithStrokeWidth(const cg::BezierPath& path, double width);

// Drawing contexts
// Adds the path to the context (after beginning a new path when asked) and gives the context
// the path's line width, cap, join, miter limit and dash.
void setQuartzPathInContext(const cg::BezierPath& path, cg::GraphicsContext& context, bool isNewPath);
// The same in the current context, which it answers; nothing without a current context.
cg::GraphicsContext* setQuartzPath(const cg::BezierPath& path);
cg::BezierPath bezierPathWithPathFromContext(const cg::GraphicsContext& context);
// Clips the current context to everything outside the path; nothing without a context.
void addInverseClip(const cg::BezierPath& path);

// Subpaths and composition
int countSubPaths(const cg::BezierPath& path);
std::vector<cg::BezierPath> subPaths(const cg::BezierPath& path);
void appendBezierPathRemovingInitialMoveToPoint(cg::BezierPath& path, const cg::BezierPath& other);
cg::BezierPath bezierPathWithArrowHeadForStartOfLength(const cg::BezierPath& path, double length,
                                                       double angleDegrees, bool closingPath);
cg::BezierPath bezierPathWithArrowHeadForEndOfLength(const cg::BezierPath& path, double length,
                                                     double angleDegrees, bool closingPath);

// Region: for a closed path 0 inside, -1 outside; for an open one the side of the segment from
// its first to its last point (-1, 0, 1).
int pointWithinPathRegion(const cg::BezierPath& path, cg::Point point);
// Everything inside `clipBounds` but outside the path: the clip that addInverseClip sets.
cg::BezierPath inverseClipPath(const cg::BezierPath& path, cg::Rect clipBounds);

} // namespace BezierPathGeometry
