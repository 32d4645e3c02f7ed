/*
 * Measures, cuts, transforms and converts Bezier paths, returning new paths and leaving the inputs
 * unchanged. Most functions walk the elements in order and carry the current point along, because
 * an element stores where it ends but not where it starts. Lengths along the path tie the
 * measuring and trimming parts together: whole elements are added up, and the one that crosses the
 * wanted length is cut, a line by its fraction and a curve by splitAtLength. Points at a length,
 * arrow heads and gaps are built from these trims. Scaling, rotating and flipping go through one
 * transformed copy.
 */
#include "foundation/BezierPathGeometry.h"

#include "foundation/BezierPathPartcode.h"
#include "foundation/BezierPathSubpaths.h"
#include "foundation/KernelPath.h"
#include "foundation/ZVBezierGeometry.h"
#include "foundation/ZVGeometry.h"

#include <algorithm>
#include <cmath>

using namespace kernel;

// The two-argument rotatedPath turns about the centre of the path's bounds, which here is the
// centre of the rectangle. The angle is in radians.
cg::BezierPath ZVRotatedRectPath(cg::Rect rect, double angle)
{
    return BezierPathGeometry::rotatedPath(cg::BezierPath::bezierPathWithRect(rect), angle);
}

namespace BezierPathGeometry {

namespace {

// Never more halvings than a double parameter can tell apart.
constexpr int kMaxBisections = 64;

cg::Point towards(cg::Point from, cg::Point to, double fraction)
{
    return {from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction};
}

// p must hold three points, the two controls and then the end, as a CurveTo element does.
ZVCubic cubicOf(cg::Point start, const cg::Point* p)
{
    return {start, p[0], p[1], p[2]};
}

// Finds by bisection the parameter at which the left part is target long, to within e. Arc length
// has no simple inverse, but it grows with t, so a part that is too short moves the lower bound up
// and one too long moves the upper bound down. For an evenly spaced straight cubic 10 long and a
// target of 2.5, t goes from 0.5 to 0.25.
void splitAtLength(const ZVCubic& c, double target, double e, ZVCubic* left, ZVCubic* right)
{
    double t = 0.5;
    double lower = 0;
    double upper = 1;
    for (int i = 0; i < kMaxBisections; ++i) {
        ZVCubicSplit(c, left, right, t);
        // Measured to half the allowed error, so that the error of the measuring does not use up
        // the whole margin of the test below.
        const double measured = ZVCubicLength(*left, e / 2);
        if (std::fabs(target - measured) < e)
            return;
        const double previous = t;
        if (measured < target) {
            lower = t;
            t = (t + upper) / 2;
        } else {
            upper = t;
            t = (lower + t) / 2;
        }
        // The bounds can no longer be told apart, so further halving changes nothing. Left and
        // right still hold the last split and are the closest answer.
        if (t == previous)
            return;
    }
}

cg::BezierPath transformedCopy(const cg::BezierPath& path, const cg::AffineTransform& transform)
{
    cg::BezierPath copy = path;
    copy.transformUsingAffineTransform(transform);
    return copy;
}

// Maps q to about + (q - about) scaled by (sx, sy).
cg::AffineTransform scaleAbout(double sx, double sy, cg::Point about)
{
    // The translation keeps about in place: with sx 2 and about.x 10 the offset is -10, so 10
    // stays at 10 and 12 goes to 14.
    return {sx, 0, 0, sy, about.x - sx * about.x, about.y - sy * about.y};
}

cg::AffineTransform rotationInDegreesAbout(double degrees, cg::Point about)
{
    return ZVRotationTransformAboutPoint(degrees * M_PI / 180.0, about);
}

} // namespace

double length(const cg::BezierPath& path)
{
    return lengthWithMaximumError(path, kDefaultMaximumError);
}

double lengthWithMaximumError(const cg::BezierPath& path, double maximumError)
{
    double total = 0;
    cg::Point current;
    for (int i = 0; i < path.elementCount(); ++i) {
        const cg::Point* p = pointsAt(path, i);
        switch (kindAt(path, i)) {
        // A move adds no length, so gaps between subpaths are not counted.
        case Kind::MoveTo: current = p[0]; break;
        case Kind::LineTo:
        case Kind::ClosePath:  // a close holds its subpath's start
            total += ZVDistanceBetweenPoints(current, p[0]);
            current = p[0];
            break;
        case Kind::CurveTo:
            total += ZVCubicLength(cubicOf(current, p), maximumError);
            current = p[2];
            break;
        }
    }
    return total;
}

// Returns -1 for an index outside the path, which callers must tell apart from a length of 0. A
// move and the first element have no length; other elements start at the point where the previous
// one ended.
double lengthOfElement(const cg::BezierPath& path, int element)
{
    if (!validIndex(path, element))
        return -1;
    if (element == 0)
        return 0;
    const cg::Point s = onPathPoint(path, element - 1);
    const cg::Point* p = pointsAt(path, element);
    switch (kindAt(path, element)) {
    case Kind::MoveTo: return 0;
    case Kind::LineTo:
    case Kind::ClosePath: return ZVDistanceBetweenPoints(s, p[0]);
    case Kind::CurveTo: return ZVCubicLength(cubicOf(s, p), kDefaultMaximumError);
    }
    return 0;
}

double lengthOfPathFromElement(const cg::BezierPath& path, int fromElement, int toElement)
{
    // Clamping keeps the loop on existing elements, and both ends are included. An empty path, or
    // a start after the end, gives 0.
    const int to = std::min(toElement, path.elementCount() - 1);
    const int from = std::max(fromElement, 0);
    double total = 0;
    for (int i = from; i <= to; ++i)
        total += lengthOfElement(path, i);
    return total;
}

double distanceFromStartOfPathAtPoint(const cg::BezierPath& path, cg::Point point, double tolerance)
{
    double t = 0;
    // The hit test also fills t with the position inside the hit element. A result below 1 gives
    // -1, because element 0 has no previous point to measure from.
    const int h = BezierPathPartcode::elementHitByPoint(path, point, tolerance, &t);
    if (h < 1)
        return -1;
    double distance = lengthOfPathFromElement(path, 0, h - 1);
    const cg::Point s = onPathPoint(path, h - 1);
    const cg::Point* p = pointsAt(path, h);
    if (kindAt(path, h) == Kind::LineTo) {
        distance += ZVDistanceBetweenPoints(s, towards(s, p[0], t));
    } else if (kindAt(path, h) == Kind::CurveTo) {
        ZVCubic left;
        // Parameter t is not a fraction of the length on a curve, so the part up to t is split off
        // and measured. The right part is not needed.
        ZVCubicSplit(cubicOf(s, p), &left, nullptr, t);
        distance += ZVCubicLength(left, kDefaultMaximumError);
    }
    return distance;
}

// Trims the path to the length and reads its end, so a length beyond the path gives the path's end
// point. The slope is optional and is an angle from ZVLineAngle.
cg::Point pointOnPathAtLength(const cg::BezierPath& path, double length, double* slope)
{
    if (path.elementCount() < 2)
        return {};
    if (length <= 0) {
        const cg::Point start = pointsAt(path, 0)[0];
        // For a leading curve this point is its first control, so the line to it gives the
        // direction in which the curve sets off.
        if (slope)
            *slope = ZVLineAngle(start, pointsAt(path, 1)[0]);
        return start;
    }
    const cg::BezierPath trimmed = bezierPathByTrimmingToLength(path, length);
    const int n = trimmed.elementCount();
    if (n < 2) {
        if (slope)
            *slope = 1.0;
        return {};
    }
    const cg::Point* p = pointsAt(trimmed, n - 1);
    if (kindAt(trimmed, n - 1) == Kind::CurveTo) {
        // A cubic arrives along the line from its second control to its end.
        if (slope)
            *slope = ZVLineAngle(p[1], p[2]);
        return p[2];
    }
    if (slope)
        *slope = ZVLineAngle(onPathPoint(trimmed, n - 2), p[0]);
    return p[0];
}

double slopeStartingPath(const cg::BezierPath& path)
{
    if (path.elementCount() < 2)
        return 0;
    return ZVLineAngle(pointsAt(path, 0)[0], pointsAt(path, 1)[0]);
}

cg::Point firstPoint(const cg::BezierPath& path)
{
    return path.isEmpty() ? cg::Point{} : onPathPoint(path, 0);
}

cg::Point lastPoint(const cg::BezierPath& path)
{
    return path.isEmpty() ? cg::Point{} : onPathPoint(path, path.elementCount() - 1);
}

cg::Point centreOfBounds(const cg::BezierPath& path)
{
    const cg::Rect b = path.bounds();
    return {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
}

// Both output arrays need room for four points. The split is within maximumError of the wanted
// length, and the left part's end is the right part's start.
void splitCubicAtLength(const cg::Point cubic[4], double length, double maximumError, cg::Point left[4],
                        cg::Point right[4])
{
    ZVCubic l;
    ZVCubic r;
    splitAtLength({cubic[0], cubic[1], cubic[2], cubic[3]}, length, maximumError, &l, &r);
    std::copy(l.begin(), l.end(), left);
    std::copy(r.begin(), r.end(), right);
}

cg::BezierPath bezierPathByTrimmingToLength(const cg::BezierPath& path, double length, double maximumError)
{
    // The parameter hides the function of the same name, hence the qualified call. A path that is
    // already short enough comes back whole.
    if (BezierPathGeometry::length(path) <= length)
        return path;
    // A cut path starts out fresh, so only the geometry is carried over, not settings such as the
    // line width.
    cg::BezierPath result;
    double a = 0;
    cg::Point c;
    cg::Point s;
    for (int i = 0; i < path.elementCount(); ++i) {
        const cg::Point* p = pointsAt(path, i);
        switch (kindAt(path, i)) {
        case Kind::MoveTo:
            result.moveToPoint(p[0]);
            c = s = p[0];
            break;
        case Kind::LineTo:
        case Kind::ClosePath: {
            const bool close = kindAt(path, i) == Kind::ClosePath;
            // s remembers where the subpath began, so the closing edge can be measured and cut
            // like a line.
            const cg::Point end = close ? s : p[0];
            const double g = ZVDistanceBetweenPoints(c, end);
            // Here a is the length already copied. Two lines of 10 cut at 15: the first fits, the
            // second reaches 20, and (15 - 10) / 10 puts the end halfway along it. A cut closing
            // edge becomes a plain line, so the result stays open.
            if (a + g > length) {
                result.lineToPoint(towards(c, end, (length - a) / g));
                return result;
            }
            if (close)
                result.closePath();
            else
                result.lineToPoint(end);
            c = end;
            a += g;
            break;
        }
        case Kind::CurveTo: {
            const ZVCubic cubic = cubicOf(c, p);
            const double g = ZVCubicLength(cubic, maximumError);
            if (a + g > length) {
                ZVCubic left;
                ZVCubic right;
                splitAtLength(cubic, length - a, maximumError, &left, &right);
                // The cubic is stored as start, controls, end, while curveToPoint wants the end
                // first.
                result.curveToPoint(left[3], left[1], left[2]);
                return result;
            }
            result.curveToPoint(p[2], p[0], p[1]);
            c = p[2];
            a += g;
            break;
        }
        }
    }
    return result;
}

cg::BezierPath bezierPathByTrimmingFromLength(const cg::BezierPath& path, double length, double maximumError)
{
    if (length <= 0)
        return path;
    cg::BezierPath result;
    double a = 0;
    cg::Point c;
    cg::Point s;
    for (int i = 0; i < path.elementCount(); ++i) {
        const cg::Point* p = pointsAt(path, i);
        // a0 is the length before the element and a the length after it. With lines of 10 and a
        // cut at 15, the first (0 to 10) is dropped, the second (10 to 20) is cut in half, and the
        // third (20 to 30) is copied.
        const double a0 = a;
        switch (kindAt(path, i)) {
        case Kind::MoveTo:
            if (a > length)
                result.moveToPoint(p[0]);
            c = s = p[0];
            break;
        case Kind::LineTo: {
            const double g = ZVDistanceBetweenPoints(c, p[0]);
            a += g;
            // The comparison is strict on purpose. When the cut falls exactly on a joint, a0
            // equals length and the branch below handles it with fraction 0, which supplies the
            // move that the result must begin with.
            if (a0 > length) {
                result.lineToPoint(p[0]);
            } else if (length < a) {
                result.moveToPoint(towards(c, p[0], (length - a0) / g));
                result.lineToPoint(p[0]);
            }
            c = p[0];
            break;
        }
        case Kind::CurveTo: {
            const ZVCubic cubic = cubicOf(c, p);
            const double g = ZVCubicLength(cubic, maximumError);
            a += g;
            if (a0 > length) {
                result.curveToPoint(p[2], p[0], p[1]);
            } else if (length < a) {
                ZVCubic left;
                ZVCubic right;
                splitAtLength(cubic, length - a0, maximumError, &left, &right);
                // The right part starts at the cut, so the result needs a move there before the
                // rest of the curve.
                result.moveToPoint(right[0]);
                result.curveToPoint(right[3], right[1], right[2]);
            }
            c = p[2];
            break;
        }
        case Kind::ClosePath: {
            const double g = ZVDistanceBetweenPoints(c, s);
            a += g;
            if (a0 > length) {
                result.lineToPoint(s);
                result.closePath();
            } else if (length < a) {
                result.moveToPoint(towards(c, s, (length - a0) / g));
                result.lineToPoint(s);
            }
            c = s;
            break;
        }
        }
    }
    return result;
}

cg::BezierPath bezierPathByTrimmingFromLength(const cg::BezierPath& path, double fromLength, double keptLength,
                                              double maximumError)
{
    // The front is cut first, so keptLength counts from the new start and not from the start of
    // the original path.
    return bezierPathByTrimmingToLength(bezierPathByTrimmingFromLength(path, fromLength, maximumError), keptLength,
                                        maximumError);
}

cg::BezierPath bezierPathByTrimmingFromBothEnds(const cg::BezierPath& path, double trim, double maximumError)
{
    // Both ends lose trim: a path 100 long with a trim of 10 drops the first 10 and keeps 80 of
    // what follows.
    return bezierPathByTrimmingFromLength(path, trim, length(path) - 2 * trim, maximumError);
}

cg::BezierPath bezierPathByTrimmingFromCentre(const cg::BezierPath& path, double gap, double maximumError)
{
    const double total = length(path);
    // The gap is centred on half the length, not on the bounds. For a length of 100 and a gap of
    // 20, the first part keeps 0 to 40 and the second starts at 60.
    cg::BezierPath result = bezierPathByTrimmingToLength(path, total / 2 - gap / 2, maximumError);
    result.appendBezierPath(bezierPathByTrimmingFromLength(path, gap / 2 + total / 2, maximumError));
    return result;
}

cg::BezierPath scaledPath(const cg::BezierPath& path, double factor, cg::Point about)
{
    // A factor of 1 returns a plain copy, which avoids rounding the coordinates through a
    // transform.
    if (factor == 1.0)
        return path;
    return transformedCopy(path, scaleAbout(factor, factor, about));
}

cg::BezierPath scaledPath(const cg::BezierPath& path, double factor)
{
    return scaledPath(path, factor, centreOfBounds(path));
}

cg::BezierPath rotatedPath(const cg::BezierPath& path, double angle, cg::Point about)
{
    if (angle == 0)
        return path;
    return transformedCopy(path, ZVRotationTransformAboutPoint(angle, about));
}

cg::BezierPath rotatedPath(const cg::BezierPath& path, double angle)
{
    return rotatedPath(path, angle, centreOfBounds(path));
}

// Takes degrees, unlike rotatedPath, whose angle goes to the transform unchanged.
cg::BezierPath insetPathBy(const cg::BezierPath& path, double inset)
{
    if (inset == 0)
        return path;
    const cg::Rect b = path.bounds();
    // A straight horizontal or vertical path has no extent to scale on that axis; scaling it
    // would store infinities or non-numbers in the shape.
    const double sx = b.size.width != 0 ? (b.size.width - 2 * inset) / b.size.width : 1.0;
    const double sy = b.size.height != 0 ? (b.size.height - 2 * inset) / b.size.height : 1.0;
    return transformedCopy(path, scaleAbout(sx, sy, centreOfBounds(path)));
}

cg::BezierPath horizontallyFlippedPathAboutPoint(const cg::BezierPath& path, cg::Point about)
{
    // A factor of -1 mirrors x about the point: with about.x at 10, 13 goes to 7 while y stays.
    return transformedCopy(path, scaleAbout(-1, 1, about));
}

cg::BezierPath verticallyFlippedPathAboutPoint(const cg::BezierPath& path, cg::Point about)
{
    return transformedCopy(path, scaleAbout(1, -1, about));
}

cg::BezierPath horizontallyFlippedPath(const cg::BezierPath& path)
{
    return horizontallyFlippedPathAboutPoint(path, centreOfBounds(path));
}

cg::BezierPath verticallyFlippedPath(const cg::BezierPath& path)
{
    return verticallyFlippedPathAboutPoint(path, centreOfBounds(path));
}

// An empty path gives no value instead of an empty Quartz path, so callers must check before using
// the result.
std::optional<cg::CGPath> newMutableQuartzPath(const cg::BezierPath& path)
{
    if (path.isEmpty())
        return std::nullopt;
    cg::CGPath result;
    for (int i = 0; i < path.elementCount(); ++i) {
        const cg::Point* p = pointsAt(path, i);
        switch (kindAt(path, i)) {
        case Kind::MoveTo: result.moveToPoint(p[0]); break;
        case Kind::LineTo: result.addLineToPoint(p[0]); break;
        case Kind::CurveTo: result.addCurveToPoint(p[0], p[1], p[2]); break;
        case Kind::ClosePath: result.closeSubpath(); break;
        }
    }
    return result;
}

std::optional<cg::CGPath> newQuartzPath(const cg::BezierPath& path)
{
    return newMutableQuartzPath(path);
}

cg::BezierPath bezierPathWithCGPath(const cg::CGPath& path)
{
    cg::BezierPath result;
    for (int i = 0; i < path.elementCount(); ++i) {
        const cg::Point* p = path.pointsAtIndex(i);
        switch (path.elementTypeAtIndex(i)) {
        case cg::CGPathElementType::MoveToPoint: result.moveToPoint(p[0]); break;
        case cg::CGPathElementType::AddLineToPoint: result.lineToPoint(p[0]); break;
        case cg::CGPathElementType::AddQuadCurveToPoint: result.curveToPoint(p[1], p[0], p[0]); break;
        // Quartz stores the end point last, while curveToPoint takes it first and then the
        // controls.
        case cg::CGPathElementType::AddCurveToPoint: result.curveToPoint(p[2], p[0], p[1]); break;
        case cg::CGPathElementType::CloseSubpath: result.closePath(); break;
        }
    }
    return result;
}

cg::BezierPath strokedPath(const cg::BezierPath& path)
{
    return path.bezierPathByStrokingPath();
}

cg::BezierPath strokedPathWithStrokeWidth(const cg::BezierPath& path, double width)
{
    // The width is set on a copy, so the caller's path keeps its own.
    cg::BezierPath widened = path;
    widened.setLineWidth(width);
    return widened.bezierPathByStrokingPath();
}

// Adds the path's geometry and copies its stroke settings to the context. With isNewPath false,
// the current path of the context is kept and extended.
void setQuartzPathInContext(const cg::BezierPath& path, cg::GraphicsContext& context, bool isNewPath)
{
    if (isNewPath)
        context.beginPath();
    context.addBezierPath(path);
    context.setLineWidth(path.lineWidth());
    context.setLineCap(path.lineCapStyle());
    context.setLineJoin(path.lineJoinStyle());
    context.setMiterLimit(path.miterLimit());
    const std::vector<double>& dash = path.lineDash();
    // A dash pattern longer than the context can hold is cut off at its limit. An empty pattern is
    // passed as a null pointer with count 0.
    const int count = std::min(static_cast<int>(dash.size()), cg::GraphicsContext::kMaxDashCount);
    context.setLineDash(path.lineDashPhase(), count > 0 ? dash.data() : nullptr, count);
}

// Returns null when there is no current context, and then nothing has been set.
cg::GraphicsContext* setQuartzPath(const cg::BezierPath& path)
{
    cg::GraphicsContext* context = cg::GraphicsContext::currentContext();
    if (context)
        setQuartzPathInContext(path, *context, true);
    return context;
}

cg::BezierPath bezierPathWithPathFromContext(const cg::GraphicsContext& context)
{
    return bezierPathWithCGPath(context.copyPath());
}

void addInverseClip(const cg::BezierPath& path)
{
    cg::GraphicsContext* context = cg::GraphicsContext::currentContext();
    // The clip's bounding box serves as the outer rectangle, so it covers the whole area that can
    // still be drawn on.
    if (context)
        context->clipToBezierPath(inverseClipPath(path, context->clipBoundingBox()));
}

int countSubPaths(const cg::BezierPath& path)
{
    int count = 0;
    // The last element is left out, so a move at the very end, with nothing drawn after it, does
    // not count as a subpath.
    for (int i = 0; i + 1 < path.elementCount(); ++i) {
        if (kindAt(path, i) == Kind::MoveTo)
            ++count;
    }
    return count;
}

std::vector<cg::BezierPath> subPaths(const cg::BezierPath& path)
{
    if (countSubPaths(path) < 2)
        return {path};
    std::vector<cg::BezierPath> result;
    cg::BezierPath current;
    const auto flush = [&]() {
        // A piece that holds just a move draws nothing and is dropped. The first flush finds
        // current empty and adds nothing.
        if (current.elementCount() > 1)
            result.push_back(current);
        current = cg::BezierPath();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        // The old piece must be stored before the move is appended, since the move belongs to the
        // next piece.
        if (kindAt(path, i) == Kind::MoveTo)
            flush();
        appendElement(current, path, i);
    }
    // No move follows the last subpath, so it has to be stored here.
    flush();
    return result;
}

void appendBezierPathRemovingInitialMoveToPoint(cg::BezierPath& path, const cg::BezierPath& other)
{
    for (int i = 0; i < other.elementCount(); ++i) {
        // Only a leading move is skipped, so the added elements continue from the current point of
        // path. Later moves are kept and still start subpaths of their own.
        if (i == 0 && kindAt(other, 0) == Kind::MoveTo)
            continue;
        appendElement(path, other, i);
    }
}

// Makes an arrow head from two copies of the path's first stretch, turned in opposite directions
// about the tip. With 30 degrees, the two sides stand 60 degrees apart. On a curved path the sides
// are curved too.
cg::BezierPath bezierPathWithArrowHeadForStartOfLength(const cg::BezierPath& path, double length,
                                                       double angleDegrees, bool closingPath)
{
    cg::BezierPath a = bezierPathByTrimmingToLength(path, length);
    // Reversed, so that b ends at the tip where a begins. Rotation about the tip leaves that point
    // in place, and joining the two without the move gives one line from barb to tip to barb.
    cg::BezierPath b = a.bezierPathByReversingPath();
    const cg::Point tip = firstPoint(path);
    a.transformUsingAffineTransform(rotationInDegreesAbout(angleDegrees, tip));
    b.transformUsingAffineTransform(rotationInDegreesAbout(-angleDegrees, tip));
    appendBezierPathRemovingInitialMoveToPoint(b, a);
    if (closingPath)
        b.closePath();
    return b;
}

cg::BezierPath bezierPathWithArrowHeadForEndOfLength(const cg::BezierPath& path, double length,
                                                     double angleDegrees, bool closingPath)
{
    // Reversing the path makes its end the start, so the same construction serves both ends.
    return bezierPathWithArrowHeadForStartOfLength(path.bezierPathByReversingPath(), length, angleDegrees,
                                                   closingPath);
}

// A closed path answers 0 for a point inside and -1 for one outside. An open path has no inside,
// so the point is compared with the straight segment between its two ends.
int pointWithinPathRegion(const cg::BezierPath& path, cg::Point point)
{
    if (BezierPathSubpaths::isPathClosed(path))
        return path.containsPoint(point) ? 0 : -1;
    return ZVPointRelativeToSegment(point, firstPoint(path), lastPoint(path));
}

cg::BezierPath inverseClipPath(const cg::BezierPath& path, cg::Rect clipBounds)
{
    cg::BezierPath clip = cg::BezierPath::bezierPathWithRect(clipBounds);
    clip.appendBezierPath(path);
    // Under the even-odd rule, a point inside both the rectangle and a simple path is enclosed
    // twice and falls outside the clip, while one inside the rectangle alone is enclosed once and
    // stays in.
    clip.setWindingRule(cg::WindingRule::EvenOdd);
    return clip;
}

} // namespace BezierPathGeometry
