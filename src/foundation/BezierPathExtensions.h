#pragma once
// Everyday operations on bezier paths: moving, turning and fitting a path in place, copies with
// some elements moved, Core Graphics paths that close the last subpath or not, chaining open
// paths into one, glyph outlines of a string, element enumeration, a flat list of points and
// a Catmull-Rom smoothed copy through them.
#include "platform/cg/BezierPath.h"
#include "platform/cg/CGPath.h"
#include "platform/cg/Font.h"
#include "platform/ns/IndexSet.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace BezierPathExtensions {

// In place
void offsetBy(cg::BezierPath& path, cg::Point offset);
// Counter-clockwise (y-up) about the centre of the path's bounds.
void rotateBy(cg::BezierPath& path, double degrees);
// Fits the path into the frame; an axis along which the path has no extent is not scaled.
void transformPathToFrame(cg::BezierPath& path, cg::Rect frame, double yToXRatio, bool centered);
void transformPathToFrame(cg::BezierPath& path, cg::Rect frame);
// Appends a corner curve from the current point; corner is 9, 12, 33 or 36 (PMRectAttribute),
// any other code appends nothing.
void addCurveWithCornerRadius(cg::BezierPath& path, double radius, int corner, double lineWidth);
// Plain line-to and curve-to under the names the path builders use.
void addLineToPoint(cg::BezierPath& path, cg::Point point);
void addCurveToPoint(cg::BezierPath& path, cg::Point end, cg::Point controlPoint1, cg::Point controlPoint2);

// New paths and values
cg::BezierPath bezierPathByOffset(const cg::BezierPath& path, cg::Point offset, const ns::IndexSet& elementIndexes);
// No path for a path without elements.
std::optional<cg::CGPath> quartzPath(const cg::BezierPath& path, bool closeIfNot);
std::optional<cg::CGPath> quartzPath(const cg::BezierPath& path);
std::optional<cg::CGPath> quartzPathDontClose(const cg::BezierPath& path);
// Every point, control points included; the null rectangle for an empty path.
cg::Rect pathBoundingBox(const cg::BezierPath& path);
// The last element's kind, or NotFound (the largest signed integer) for an empty path.
std::int64_t lastElement(const cg::BezierPath& path);
bool isLastThreeElementAddedBySystem(const cg::BezierPath& path);
bool removeElementAddedBySystem(const cg::BezierPath& path);
bool hasCurveElement(const cg::BezierPath& path);
std::vector<cg::Point> points(const cg::BezierPath& path);
cg::BezierPath smoothedPath(const cg::BezierPath& path, int granularity);
// Never makes an outline of the stroke: always no path. Kept for callers that ask and fall
// back to stroking the path itself.
std::optional<cg::BezierPath> pathWithStrokeWidth(const cg::BezierPath& path, double width);

// The outlines of the string set in the font (shaped, with fallback glyphs where the font has
// none), baseline at y = 0 and y up; an empty path when nothing can be drawn.
cg::BezierPath bezierPathWithGlyphString(const QString& string, const cg::Font& font);

// Orders and orients the paths into a chain, each next path the one whose nearer end lies
// closest to the chain's end (reversed when that is its last point). Nothing for no paths.
std::optional<std::vector<cg::BezierPath>> bezierPathComponentsAfterCombinePaths(
    const std::vector<cg::BezierPath>& paths);
// One continuous path through the chain: later moves become lines.
std::optional<cg::BezierPath> bezierPathByCombiningPaths(const std::vector<cg::BezierPath>& paths);
// One new path per subpath, the last one included.
std::vector<cg::BezierPath> splitOpenBezierPaths(const cg::BezierPath& path);

// Enumeration; the block sets `stop` to end early. For a curve `end` is its end point and the
// control points its first two; otherwise both control points are the zero point.
using ElementVisitor = std::function<void(cg::BezierPathElement kind, int index, bool& stop, cg::Point end,
                                          cg::Point controlPoint1, cg::Point controlPoint2)>;
void enumerateElements(const cg::BezierPath& path, const ElementVisitor& visit);
using ElementPointsVisitor =
    std::function<void(cg::BezierPathElement kind, const cg::Point* points, int index, bool& stop)>;
void enumerateElementsWithBlock(const cg::BezierPath& path, const ElementPointsVisitor& visit);

} // namespace BezierPathExtensions
