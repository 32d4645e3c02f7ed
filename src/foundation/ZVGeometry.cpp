/*
 * Supplies the basic point, angle, line and rectangle arithmetic as free functions over plain
 * coordinates. Many angle functions build on ZVLineAngle, which returns radians; functions that
 * take or return degrees convert at their edge. The line crossing test and the crossing point
 * share ZVLineIntersectionParameters, which describes a crossing by its fraction along each line.
 * Several steps round to single precision on purpose of their types, so functions with similar
 * formulas can differ in the last digits. Apart from the random number, results depend on the
 * arguments alone.
 */
#include "foundation/ZVGeometry.h"

#include "foundation/KernelRect.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kPi = 3.141592653589793;

double radiansFromDegrees(double degrees)
{
    return degrees / 180.0 * kPi;
}

} // namespace

cg::Point ZVPointAdd(cg::Point a, cg::Point b) { return {a.x + b.x, a.y + b.y}; }
cg::Point ZVPointSubtract(cg::Point a, cg::Point b) { return {a.x - b.x, a.y - b.y}; }
cg::Point ZVPointScale(cg::Point p, double s) { return {p.x * s, p.y * s}; }
cg::Point ZVPointMultiply(cg::Point a, cg::Point b) { return {a.x * b.x, a.y * b.y}; }

cg::Point ZVPointMidpoint(cg::Point a, cg::Point b)
{
    return {a.x + (b.x - a.x) * 0.5, a.y + (b.y - a.y) * 0.5};
}

// t is not clamped: values outside 0..1 continue the line beyond a or b. At t = 0 the result is
// exactly a.
cg::Point ZVPointLerp(double t, cg::Point a, cg::Point b)
{
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

// Weights both ends instead of adding a difference, so finite input gives exactly a at t = 0 and
// exactly b at t = 1.
cg::Point ZVPointInterpolate(cg::Point a, cg::Point b, float t)
{
    const float oneMinusT = 1.0f - t;
    return {a.x * oneMinusT + b.x * t, a.y * oneMinusT + b.y * t};
}

cg::Point ZVPointInRectAtFractions(double fx, double fy, cg::Rect rect)
{
    return {rect.origin.x + kernel::rectWidth(rect) * fx, rect.origin.y + kernel::rectHeight(rect) * fy};
}

cg::Point ZVRectCenter(cg::Rect rect)
{
    return {kernel::rectMidX(rect), kernel::rectMidY(rect)};
}

// Each coordinate is rounded to single precision on the way in, as the function takes a float.
cg::Point ZVPointApplyFunction(float (*function)(float), cg::Point p)
{
    return {function(static_cast<float>(p.x)), function(static_cast<float>(p.y))};
}

double ZVRandomDoubleInRange(double lo, double hi)
{
    const std::uint32_t r = QRandomGenerator::global()->generate();
    // Dividing by 2^32 - 1, the largest value of r, makes both ends reachable: r = 0 gives lo and
    // the largest r gives hi.
    return lo + (hi - lo) * (r / 4294967295.0);
}

double ZVPointDistance(cg::Point a, cg::Point b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Unlike ZVPointDistance, the sum of squares is rounded to float before the root, and the root is
// taken in single precision.
double ZVPointDistanceSingle(cg::Point a, cg::Point b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return std::sqrt(static_cast<float>(dx * dx + dy * dy));
}

double ZVVectorLength(cg::Point v)
{
    return std::sqrt(static_cast<float>(v.x * v.x + v.y * v.y));
}

// The vector needs a length: (0, 0) turns into NaN in both parts, while (3, 4) has length 5 and
// becomes (0.6, 0.8).
cg::Point ZVVectorNormalized(cg::Point v)
{
    return ZVPointScale(v, 1.0 / ZVVectorLength(v));
}

// Checks each axis separately, so the accepted area is a square around a with its border included,
// not a circle.
bool ZVPointsNearlyEqual(cg::Point a, cg::Point b, float tolerance)
{
    const double tol = tolerance;
    return a.x - tol <= b.x && b.x <= a.x + tol && a.y - tol <= b.y && b.y <= a.y + tol;
}

// The bounds may come in either order: 12 with bounds 10 and 0 gives 10.
float ZVClampFloat(float v, float bound1, float bound2)
{
    const float lo = std::min(bound1, bound2);
    const float hi = std::max(bound1, bound2);
    return std::min(std::max(v, lo), hi);
}

// Treats a and b as opposite corners of a box, in any order. The result has single precision even
// when p was already inside.
cg::Point ZVPointClampedBetweenPoints(cg::Point p, cg::Point a, cg::Point b)
{
    return {ZVClampFloat(static_cast<float>(p.x), static_cast<float>(a.x), static_cast<float>(b.x)),
            ZVClampFloat(static_cast<float>(p.y), static_cast<float>(a.y), static_cast<float>(b.y))};
}

double ZVVectorAngle(cg::Point v)
{
    return std::atan2(static_cast<float>(v.y), static_cast<float>(v.x));
}

cg::Point ZVUnitVectorForAngle(double angle)
{
    const float a = static_cast<float>(angle);
    return {std::cos(a), std::sin(a)};
}

// The differences are formed in double and rounded afterwards, which keeps the direction usable
// for close points with large coordinates. The result lies between -pi and pi, and equal points
// give 0.
double ZVLineAngle(cg::Point p1, cg::Point p2)
{
    return std::atan2(static_cast<float>(p2.y - p1.y), static_cast<float>(p2.x - p1.x));
}

double ZVLineAngleInDegrees(cg::Point p1, cg::Point p2)
{
    return ZVLineAngle(p1, p2) * kDegreesPerRadian;
}

// A plain difference of two directions, not wrapped. With a at 170 degrees and b at -170 degrees
// it amounts to -340 degrees, the same turn as 20.
double ZVAngleBetweenPoints(cg::Point origin, cg::Point a, cg::Point b)
{
    return ZVLineAngle(origin, b) - ZVLineAngle(origin, a);
}

double ZVAngleBetweenPointsInDegrees(cg::Point origin, cg::Point a, cg::Point b)
{
    return ZVAngleBetweenPoints(origin, a, b) * kDegreesPerRadian;
}

// The cross product supplies the sign and the dot product the quadrant, so the result stays within
// -pi..pi. From (1, 0) to (0, 1), cross is 1 and dot is 0, giving pi/2. Neither vector may be
// zero, because both are normalised.
float ZVSignedAngleBetweenVectors(cg::Point a, cg::Point b)
{
    const cg::Point na = ZVVectorNormalized(a);
    const cg::Point nb = ZVVectorNormalized(b);
    const double cross = na.x * nb.y - na.y * nb.x;
    const double dot = na.x * nb.x + na.y * nb.y;
    const float angle = std::atan2(static_cast<float>(cross), static_cast<float>(dot));
    // Rounding noise around parallel vectors becomes a plain 0.
    return std::fabs(angle) < FLT_EPSILON ? 0.0f : angle;
}

float ZVAngleBetweenVectors(cg::Point a, cg::Point b)
{
    const cg::Point na = ZVVectorNormalized(a);
    const cg::Point nb = ZVVectorNormalized(b);
    // Two normalised copies of one vector can give a dot product a hair above 1, whose arc
    // cosine is not a number; clamping keeps the answer inside [0, pi].
    const float dot = std::clamp(static_cast<float>(na.x * nb.x + na.y * nb.y), -1.0f, 1.0f);
    const float angle = std::acos(dot);
    return std::fabs(angle) < FLT_EPSILON ? 0.0f : angle;
}

// The angle is added to the direction of from-to, and the distance counts from the first point;
// the second one only sets the direction. With 90 degrees, distance 5, from (0,0) and to (1,0),
// the result is about (0, 5).
cg::Point ZVPointAtAngleFromLine(double angleDegrees, double distance, cg::Point from, cg::Point to)
{
    const float a = static_cast<float>(radiansFromDegrees(angleDegrees) + ZVLineAngle(from, to));
    return {from.x + distance * std::cos(a), from.y + distance * std::sin(a)};
}

// Offsetting x makes the reference line point along the positive x axis, so the angle becomes
// absolute. The length of the offset has no effect.
cg::Point ZVPointAtAngleFromPoint(double angleDegrees, double distance, cg::Point p)
{
    return ZVPointAtAngleFromLine(angleDegrees, distance, p, {p.x + 10.0, p.y});
}

// Takes radians, whereas ZVPointAtAngleFromLine takes degrees.
cg::Point ZVPointForAngleWithLengthFromLine(double angle, double length, cg::Point from, cg::Point to)
{
    const double lineAngle = std::atan2(static_cast<float>(to.y - from.y), static_cast<float>(to.x - from.x));
    const float a = static_cast<float>(lineAngle + angle);
    return {from.x + length * std::cos(a), from.y + length * std::sin(a)};
}

// Works with radius and direction: the direction from the pivot is measured, increased by the
// angle in degrees and turned back into coordinates. A point on the pivot has radius 0 and stays
// there.
cg::Point ZVPointRotatedAroundPoint(cg::Point p, cg::Point pivot, double angleDegrees)
{
    const double r = ZVPointDistance(p, pivot);
    const double a = radiansFromDegrees(angleDegrees) + ZVLineAngle(pivot, p);
    return {pivot.x + r * std::cos(a), pivot.y + r * std::sin(a)};
}

// Takes radians and applies the rotation matrix to the offset from the pivot: x becomes c*dx -
// s*dy and y becomes s*dx + c*dy. The products with dx are rounded to single precision, those with
// dy are not.
cg::Point ZVPointRotatedAroundPivot(cg::Point p, cg::Point pivot, float angle)
{
    const double dx = p.x - pivot.x;
    const double dy = p.y - pivot.y;
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float cdx = c * static_cast<float>(dx);
    const float sdx = s * static_cast<float>(dx);
    return {pivot.x + cdx - s * dy, pivot.y + dy * c + sdx};
}

// The cosine of the angle at a gives the share of a-p that runs along the line. For p = (3, 4), a
// = (0, 0), b = (10, 0), t is 5 * 0.6 / 10 = 0.3 and the result (3, 0). The point may fall outside
// a-b, and a and b must differ because their distance is a divisor.
cg::Point ZVPointProjectedOnLine(cg::Point p, cg::Point a, cg::Point b)
{
    const double theta = ZVAngleBetweenPoints(a, b, p);
    const double t = ZVPointDistance(a, p) * std::cos(static_cast<float>(theta)) / ZVPointDistance(a, b);
    return ZVPointLerp(t, a, b);
}

// Keeps the distance from p1 to p2 but moves the direction to the nearest allowed one. The first
// entry wins a tie, and its fraction is cut off before use, so 22.5 places the point at 22
// degrees.
cg::Point ZVPointSnappedToAngles(cg::Point p1, cg::Point p2, const std::vector<double>& allowedDegrees)
{
    double angle = ZVLineAngleInDegrees(p1, p2);
    // Brings the direction into 0..360, the range the allowed values are compared in.
    if (angle < 0) {
        angle += 180.0;
        angle += 180.0;
    }
    // With nothing to choose from, a fixed far-off point comes back instead of p2.
    if (allowedDegrees.empty())
        return {9223372036854775808.0, 9223372036854775808.0};
    double best = std::numeric_limits<double>::infinity();
    double chosen = 0;
    for (const double entry : allowedDegrees) {
        const double value = static_cast<float>(entry);
        // The difference does not wrap around. A direction of 350 compared with 0 and 270 picks
        // 270; it needs an entry of 360 to land on the x axis.
        const double d = std::fabs(angle - value);
        if (d < best) {
            best = d;
            chosen = value;
        }
    }
    return ZVPointAtAngleFromPoint(std::trunc(chosen), ZVPointDistance(p1, p2), p1);
}

// Solves a1 + t * (a2 - a1) = b1 + u * (b2 - b1) in single precision. For (0,0)-(2,2) and
// (0,2)-(2,0) the denominator is -8 and both numerators are -4, so t and u are 0.5. Either output
// may be null, and a line given by two equal points returns false with both outputs untouched.
bool ZVLineIntersectionParameters(cg::Point a1, cg::Point a2, cg::Point b1, cg::Point b2, float* t, float* u)
{
    if (a1 == a2 || b1 == b2)
        return false;
    const float dax = static_cast<float>(a2.x) - static_cast<float>(a1.x);
    const float day = static_cast<float>(a2.y) - static_cast<float>(a1.y);
    const float dbx = static_cast<float>(b2.x) - static_cast<float>(b1.x);
    const float dby = static_cast<float>(b2.y) - static_cast<float>(b1.y);
    const float ex = static_cast<float>(a1.x) - static_cast<float>(b1.x);
    const float ey = static_cast<float>(a1.y) - static_cast<float>(b1.y);
    const float denominator = dax * dby - day * dbx;
    float tt = ey * dbx - ex * dby;
    float uu = dax * ey - day * ex;
    // Parallel lines have no single crossing. The outputs then hold the undivided numerators,
    // which are zero when the lines coincide.
    if (denominator == 0.0f) {
        if (t)
            *t = tt;
        if (u)
            *u = uu;
        return tt == 0.0f || uu == 0.0f;
    }
    tt /= denominator;
    uu /= denominator;
    if (t)
        *t = tt;
    if (u)
        *u = uu;
    return true;
}

bool ZVSegmentsIntersect(cg::Point a1, cg::Point a2, cg::Point b1, cg::Point b2)
{
    float t = 0;
    float u = 0;
    if (!ZVLineIntersectionParameters(a1, a2, b1, b2, &t, &u))
        return false;
    return t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f;
}

// Treats both inputs as endless lines, so t may lie outside 0..1. Without a crossing the default
// point is returned, and callers that need to tell the cases apart can ask
// ZVLineIntersectionParameters.
cg::Point ZVLineIntersectionPoint(cg::Point a1, cg::Point a2, cg::Point b1, cg::Point b2)
{
    float t = 0;
    if (!ZVLineIntersectionParameters(a1, a2, b1, b2, &t, nullptr))
        return {};
    return {a1.x + (a2.x - a1.x) * t, a1.y + (a2.y - a1.y) * t};
}

// Where the line through p parallel to a-b meets the y axis. For a = (0, 0), b = (1, 2) and p =
// (3, 10) the slope is 2 and the result (0, 4). a and b must differ in x.
cg::Point ZVLineInterceptThroughPoint(cg::Point p, cg::Point a, cg::Point b)
{
    const double m = (b.y - a.y) / (b.x - a.x);
    return {0.0, p.y - m * p.x};
}

// Solves y = m*x + c for both lines, so neither may be vertical and the slopes must differ. Lines
// (0,0)-(1,1) and (0,4)-(1,3) have slopes 1 and -1 and meet at x = 4 / 2 = 2, y = 2.
cg::Point ZVLinesIntersectionBySlopes(cg::Point a1, cg::Point a2, cg::Point b1, cg::Point b2)
{
    const double m1 = (a2.y - a1.y) / (a2.x - a1.x);
    const double c1 = a1.y - m1 * a1.x;
    const double m2 = (b2.y - b1.y) / (b2.x - b1.x);
    const double c2 = b1.y - m2 * b1.x;
    const double x = (c2 - c1) / (m1 - m2);
    return {x, c1 + m1 * x};
}

// Gives a second point, at x = 1001, of the perpendicular to a-b through p. For a = (0, 0), b =
// (1, 1), p = (1, 0) the slope is -1 and y is 0 + 1 - 1001 = -1000. A horizontal a-b does not
// work, since its perpendicular has no finite slope.
cg::Point ZVPerpendicularPointThroughPoint(cg::Point p, cg::Point a, cg::Point b)
{
    const double m = (b.y - a.y) / (b.x - a.x);
    const double n = -1.0 / m;
    return {1001.0, p.y - n * p.x + n * 1001.0};
}

// Evaluates one coordinate, so a point takes two calls. The powers of t are formed in single
// precision and those of 1 - t in double, hence small differences from ZVCubicBezierValueDouble.
float ZVCubicBezierValue(float t, float p0, float p1, float p2, float p3)
{
    const double mt = 1.0 - static_cast<double>(t);
    const double mt2 = mt * mt;
    const double mt3 = mt2 * mt;
    const float t2 = t * t;
    const float t3 = t2 * t;
    return static_cast<float>(mt3 * p0 + 3.0 * mt2 * t * p1 + 3.0 * mt * t2 * p2 + static_cast<double>(t3) * p3);
}

double ZVCubicBezierValueDouble(double t, double p0, double p1, double p2, double p3)
{
    const double mt = 1.0 - t;
    return mt * mt * mt * p0 + 3.0 * mt * mt * t * p1 + 3.0 * mt * t * t * p2 + t * t * t * p3;
}

cg::Rect ZVBoundingRectOfPoints(const std::vector<cg::Point>& points)
{
    if (points.empty())
        return {};
    return ZVBoundingRectOfPointArray(points.data(), points.size());
}

cg::Rect ZVBoundingRectOfPointArray(const cg::Point* points, std::size_t count)
{
    if (!points || count == 0)
        return {};
    // Starting from the first point avoids artificial limits; a single point yields a rectangle of
    // zero size at its place.
    double minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (std::size_t i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

// Only the size of r matters; its origin is replaced.
cg::Rect ZVRectCenteredInRect(cg::Rect r, cg::Rect frame)
{
    return {{kernel::rectMidX(frame) - r.size.width * 0.5, kernel::rectMidY(frame) - r.size.height * 0.5}, r.size};
}

cg::Rect ZVRectWithSizeCenteredInRect(double width, double height, cg::Rect rect)
{
    return {{kernel::rectMidX(rect) - width * 0.5, kernel::rectMidY(rect) - height * 0.5}, {width, height}};
}

cg::Rect ZVSquareRectAroundPoint(cg::Point p, double radius)
{
    // The rounded side is used for the origin as well, so the square stays centred on p.
    const double s = static_cast<float>(2.0 * radius);
    return {{p.x - s * 0.5, p.y - s * 0.5}, {s, s}};
}

cg::Point ZVPointConvertedThroughTransforms(const cg::Transform3D& layerTransform,
                                            const cg::Transform3D& parentSublayerTransform,
                                            cg::Point point, cg::Point anchorPoint)
{
    // Both scratch layers have empty bounds at the origin, so the anchor point scales a zero
    // size and the point only passes through the layer transform and then the parent's
    // sublayer transform, with the perspective divide at the end.
    (void)anchorPoint;
    // Multiplies a row vector by the matrix, which is why the translation comes from m41 to m43.
    auto apply = [](const cg::Transform3D& m, double x, double y, double z, double w, double out[4]) {
        out[0] = x * m.m11 + y * m.m21 + z * m.m31 + w * m.m41;
        out[1] = x * m.m12 + y * m.m22 + z * m.m32 + w * m.m42;
        out[2] = x * m.m13 + y * m.m23 + z * m.m33 + w * m.m43;
        out[3] = x * m.m14 + y * m.m24 + z * m.m34 + w * m.m44;
    };
    double inChild[4];
    apply(layerTransform, point.x, point.y, 0.0, 1.0, inChild);
    double inParent[4];
    // The undivided w is carried into the second transform, so perspective from both matrices adds
    // up before the single divide.
    apply(parentSublayerTransform, inChild[0], inChild[1], inChild[2], inChild[3], inParent);
    // A w of zero has no finite projection, so x and y are returned undivided.
    if (inParent[3] == 0.0)
        return {inParent[0], inParent[1]};
    return {inParent[0] / inParent[3], inParent[1] / inParent[3]};
}

// f is not restricted to 0..1; 0.25 between (0, 0) and (8, 4) gives (2, 1), and 2 gives (16, 8).
cg::Point ZVPointAtFractionOfLine(cg::Point p1, cg::Point p2, double f)
{
    // Interpolated per coordinate rather than through the slope, which has no value for a
    // vertical or horizontal line.
    return {p1.x + f * (p2.x - p1.x), p1.y + f * (p2.y - p1.y)};
}
