/*
 * Answers questions about segments, rectangles and bezier curves with free functions that keep no
 * state. The nearest point on a cubic takes the longest path: the condition for a closest point
 * becomes a degree-5 curve, ZVFindBezierRoots halves it through ZVBezierSplitAtParameter until
 * single crossings are pinned down, and the roots then compete with both curve ends. Curve length
 * is found by halving too, but through ZVCubicSplit. Segment queries share one projection
 * parameter, and rectangle differences collect strips in a list without duplicates. Lengths go
 * through hypotSingle and carry single precision, while squared distances and dot products stay in
 * double.
 */
#include "foundation/ZVBezierGeometry.h"

#include "foundation/KernelRect.h"
#include "foundation/ZVGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Deeper than any curve needs at a positive error (each level divides the polygon's excess
// over the chord by about eight); a bound on the work (2^16 pieces) for huge coordinates,
// whose single-precision distances never meet a small error.
constexpr int kMaxLengthDepth = 16;
// Stands in for an error that is not positive, which could never be met.
constexpr double kSmallestLengthError = 1e-6;
// After 64 halvings the x span of a piece is 2^-64 of the starting one, so its middle serves as
// the root.
constexpr int kMaxRootDepth = 64;
// This is 2^-65. For intercepts of about 2^-12 and more, neighbouring doubles lie further apart
// than that allows, so the flatness test passes there only once both intercepts round to the same
// value.
const double kFlatEnough = std::ldexp(1.0, -(kMaxRootDepth + 1));

// Narrowing both components selects the float overload, so the result has about seven significant
// digits although it is returned as a double.
double hypotSingle(cg::Point v)
{
    return std::hypot(static_cast<float>(v.x), static_cast<float>(v.y));
}

cg::Point lerp(cg::Point a, cg::Point b, double t)
{
    return {a.x * (1 - t) + b.x * t, a.y * (1 - t) + b.y * t};
}

// The chord is never longer than the curve and the control polygon never shorter, so their
// difference bounds the uncertainty. A piece whose difference exceeds e is halved. The same e
// applies to each piece and is not shared out, so the errors of many pieces can add up to more
// than e.
double cubicLength(const ZVCubic& c, double e, int depth)
{
    const double chord = hypotSingle(ZVPointSubtract(c[3], c[0]));
    const double polygon = hypotSingle(ZVPointSubtract(c[1], c[0])) + hypotSingle(ZVPointSubtract(c[2], c[1]))
                         + hypotSingle(ZVPointSubtract(c[3], c[2]));
    if (polygon - chord > e && depth < kMaxLengthDepth) {
        ZVCubic left;
        ZVCubic right;
        ZVCubicSplit(c, &left, &right, 0.5);
        return cubicLength(left, e, depth + 1) + cubicLength(right, e, depth + 1);
    }
    // The mean of the lower and upper bound is off by at most half their difference, apart from
    // rounding.
    return (polygon + chord) / 2;
}

// Counts sign changes along the control values, which is an upper limit for the number of roots.
// Zero counts as non-negative: values -2, 0, 3 give one change, and 3, 0, 2 give none.
int crossingCount(const std::array<cg::Point, 6>& w)
{
    int count = 0;
    int oldSign = w[0].y < 0 ? -1 : 0;
    for (int i = 1; i < 6; ++i) {
        const int sign = w[i].y < 0 ? -1 : 0;
        if (sign != oldSign)
            ++count;
        oldSign = sign;
    }
    return count;
}

// Expects exactly one sign change in w. The end values then differ in sign, so a is not zero and
// the divisions below are defined.
bool controlPolygonFlatEnough(const std::array<cg::Point, 6>& w)
{
    // The line through w0 and w5 as a*x + b*y + c = 0; putting a control point into it gives a
    // signed value proportional to its distance from that line.
    const double a = w[0].y - w[5].y;
    const double b = w[5].x - w[0].x;
    const double c = w[0].x * w[5].y - w[5].x * w[0].y;
    double maxAbove = 0;
    double maxBelow = 0;
    for (int i = 1; i < 5; ++i) {
        const double value = a * w[i].x + b * w[i].y + c;
        if (value > maxAbove)
            maxAbove = value;
        else if (value < maxBelow)
            maxBelow = value;
    }
    // Where the lines parallel to w0-w5 through the farthest points meet the x axis.
    const double intercept1 = -(c - maxAbove) / a;
    const double intercept2 = -(c - maxBelow) / a;
    const double halfWidth = 0.5 * (std::max(intercept1, intercept2) - std::min(intercept1, intercept2));
    return halfWidth < kFlatEnough;
}

// Where the straight line from w0 to w5 meets y = 0. For w0 = (0, -1) and w5 = (1, 3), det is -4
// and s is -1 / -4 = 0.25. The end values must differ.
double xIntercept(const std::array<cg::Point, 6>& w)
{
    const double xnm = w[5].x - w[0].x;
    const double ynm = w[5].y - w[0].y;
    const double det = -ynm;
    const double s = (xnm * w[0].y - ynm * w[0].x) / det;
    return s;
}

} // namespace

cg::Point ZVPointHalfway(cg::Point a, cg::Point b)
{
    return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
}

double ZVVectorLengthSquared(cg::Point v)
{
    return v.x * v.x + v.y * v.y;
}

double ZVPointDistanceSquared(cg::Point a, cg::Point b)
{
    return ZVVectorLengthSquared(ZVPointSubtract(a, b));
}

double ZVDistanceBetweenPoints(cg::Point a, cg::Point b)
{
    return hypotSingle(ZVPointSubtract(b, a));
}

double ZVVectorDotProduct(cg::Point a, cg::Point b)
{
    return a.x * b.x + a.y * b.y;
}

// The angle is in radians, measured from the x axis, and is rounded to single precision before the
// sine and cosine.
cg::Point ZVPointAtAngleAndDistance(cg::Point p, double angle, double distance)
{
    const float a = static_cast<float>(angle);
    return {p.x + distance * std::cos(a), p.y + distance * std::sin(a)};
}

// Direction of the incoming edge minus that of the outgoing one, in radians and not wrapped, so it
// can lie beyond pi either way. For (0,0), (1,0), (1,1) it is 0 - pi/2 = -pi/2.
double ZVTurnAngleAtVertex(cg::Point p0, cg::Point p1, cg::Point p2)
{
    return ZVLineAngle(p0, p1) - ZVLineAngle(p1, p2);
}

// A point b that coincides with the centre gives 0 instead of a division by zero.
double ZVRatioOfDistancesFromPoint(cg::Point a, cg::Point centre, cg::Point b)
{
    const double denominator = hypotSingle(ZVPointSubtract(b, centre));
    if (denominator == 0)
        return 0;
    return hypotSingle(ZVPointSubtract(a, centre)) / denominator;
}

namespace {

// The projection parameter of p on a->b, or NaN for a segment without length.
double segmentParameter(cg::Point p, cg::Point a, cg::Point b)
{
    const double length = hypotSingle(ZVPointSubtract(b, a));
    // Written as a negation so that a NaN length is caught as well as a zero one.
    if (!(length > 0))
        return std::nan("");
    // For p = (3, 4) on the segment (0,0)-(10,0) this is 30 / 100 = 0.3; values below 0 or above 1
    // lie beyond an end.
    return ZVVectorDotProduct(ZVPointSubtract(p, a), ZVPointSubtract(b, a)) / (length * length);
}

} // namespace

cg::Point ZVNearestPointOnSegment(cg::Point p, cg::Point a, cg::Point b)
{
    const double u = segmentParameter(p, a, b);
    // A segment without length has the single point a, which is also the answer for everything
    // before the start.
    if (std::isnan(u) || u <= 0)
        return a;
    if (u >= 1)
        return b;
    return {a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)};
}

double ZVDistanceFromPointToSegment(cg::Point p, cg::Point a, cg::Point b)
{
    return hypotSingle(ZVPointSubtract(p, ZVNearestPointOnSegment(p, a, b)));
}

// Tells where p projects: -1 before a, 0 between the ends with both included, 1 past b. A segment
// without length reports -1.
int ZVPointRelativeToSegment(cg::Point p, cg::Point a, cg::Point b)
{
    const double u = segmentParameter(p, a, b);
    if (std::isnan(u) || u < 0)
        return -1;
    return u > 1 ? 1 : 0;
}

// Solves for the parameter t along a-b, which must lie in 0..1; c and d only supply a line. For
// (0,0)-(4,0) and c, d = (1,-1), (1,1), den is 8 and t is 2 / 8, giving (1, 0). Parallel input
// returns ZVNotFoundPoint, so callers compare with that before using the result.
cg::Point ZVSegmentIntersectionPoint(cg::Point a, cg::Point b, cg::Point c, cg::Point d)
{
    const cg::Point r = ZVPointSubtract(b, a);
    const cg::Point s = ZVPointSubtract(d, c);
    const double den = r.x * s.y - r.y * s.x;
    if (den == 0)
        return ZVNotFoundPoint;
    const double t = ((a.y - c.y) * s.x - (a.x - c.x) * s.y) / den;
    if (t >= 0 && t <= 1)
        return {a.x + t * r.x, a.y + t * r.y};
    return ZVNotFoundPoint;
}

cg::Point ZVOriginForSizeCenteredAtPoint(cg::Point p, cg::Size size)
{
    return {p.x - size.width / 2, p.y - size.height / 2};
}

cg::Point ZVOriginForRectCenteredAtPoint(cg::Rect r, cg::Point p)
{
    return ZVOriginForSizeCenteredAtPoint(p, r.size);
}

cg::Point ZVOriginCenteringRectInRect(cg::Rect inner, cg::Rect outer)
{
    return {outer.origin.x + (outer.size.width - inner.size.width) / 2,
            outer.origin.y + (outer.size.height - inner.size.height) / 2};
}

// The origin moves back by half the growth, which keeps the centre in place: origin (10, 10) with
// size 4 x 6 and f = 2 becomes origin (8, 7) with size 8 x 12.
cg::Rect ZVRectScaledAboutCenter(cg::Rect rect, double f)
{
    const double w = rect.size.width;
    const double h = rect.size.height;
    return {{rect.origin.x - (w * f - w) / 2, rect.origin.y - (h * f - h) / 2}, {w * f, h * f}};
}

// A negative side means the rectangle extends backwards from origin: (10, 5) with size (-4, 3)
// becomes origin (6, 5), size (4, 3).
cg::Rect ZVRectFromOriginAndSignedSize(cg::Point origin, cg::Size size)
{
    cg::Rect r{origin, size};
    if (size.width < 0) {
        r.origin.x += size.width;
        r.size.width = -size.width;
    }
    if (size.height < 0) {
        r.origin.y += size.height;
        r.size.height = -size.height;
    }
    return r;
}

// Scales content to touch the tighter pair of sides and centres it along the other axis. Content
// 200 x 100 in a 100 x 100 rect has ratios 2 and 1, so the width is filled, the height becomes 100
// * 100 / 200 = 50 and y moves by 25.
cg::Rect ZVAspectFitRect(cg::Size content, cg::Rect rect)
{
    const double w = content.width;
    const double h = content.height;
    if (w / rect.size.width < h / rect.size.height) {
        const double fitWidth = rect.size.height * w / h;
        return {{rect.origin.x + (rect.size.width - fitWidth) / 2, rect.origin.y}, {fitWidth, rect.size.height}};
    }
    const double fitHeight = rect.size.width * h / w;
    return {{rect.origin.x, rect.origin.y + (rect.size.height - fitHeight) / 2}, {rect.size.width, fitHeight}};
}

// Both sides of size must be nonzero, since they are divisors; the same holds for the source rect
// of the mapping functions that build on this.
cg::Point ZVPointNormalizedInRect(cg::Point p, cg::Point origin, cg::Size size)
{
    return {(p.x - origin.x) / size.width, (p.y - origin.y) / size.height};
}

cg::Point ZVPointFromNormalizedInRect(cg::Point n, cg::Point origin, cg::Size size)
{
    return {origin.x + n.x * size.width, origin.y + n.y * size.height};
}

cg::Point ZVPointMappedBetweenRects(cg::Point p, cg::Rect source, cg::Rect destination)
{
    return ZVPointFromNormalizedInRect(ZVPointNormalizedInRect(p, source.origin, source.size), destination.origin,
                                       destination.size);
}

// Maps two opposite corners and rebuilds the rectangle from them, so position and size follow the
// same scaling.
cg::Rect ZVRectMappedBetweenRects(cg::Rect rect, cg::Rect source, cg::Rect destination)
{
    const cg::Point a = ZVPointMappedBetweenRects(rect.origin, source, destination);
    const cg::Point b = ZVPointMappedBetweenRects(
        {rect.origin.x + rect.size.width, rect.origin.y + rect.size.height}, source, destination);
    return cg::rectFromPoints(a, b);
}

bool ZVRectsEqualWithTolerance(cg::Rect a, cg::Rect b, double tolerance)
{
    return std::fabs(a.origin.x - b.origin.x) <= tolerance && std::fabs(a.origin.y - b.origin.y) <= tolerance
        && std::fabs(a.size.width - b.size.width) <= tolerance
        && std::fabs(a.size.height - b.size.height) <= tolerance;
}

// The default rect means "nothing yet" and does not pull the union towards the origin. A rectangle
// of zero size placed elsewhere still counts.
cg::Rect ZVRectUnionIgnoringZero(cg::Rect a, cg::Rect b)
{
    if (a == cg::Rect{})
        return b;
    if (b == cg::Rect{})
        return a;
    const double minX = std::min(a.origin.x, b.origin.x);
    const double minY = std::min(a.origin.y, b.origin.y);
    const double maxX = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double maxY = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

cg::Rect ZVUnionOfRectValues(const std::vector<cg::Rect>& rects)
{
    cg::Rect result;
    for (const cg::Rect& r : rects)
        result = ZVRectUnionIgnoringZero(result, r);
    return result;
}

namespace {

// Compares exactly, so rectangles that differ only by rounding are both kept.
void addUnique(std::vector<cg::Rect>& set, const cg::Rect& r)
{
    if (std::find(set.begin(), set.end(), r) == set.end())
        set.push_back(r);
}

// Takes edges, not sizes. Pieces without positive width and height are dropped, which lets
// ZVRectDifference pass crossed edges for a side where nothing remains.
void addPiece(std::vector<cg::Rect>& set, double x0, double x1, double y0, double y1)
{
    if (x1 - x0 > 0 && y1 - y0 > 0)
        addUnique(set, {{x0, y0}, {x1 - x0, y1 - y0}});
}

} // namespace

// Cuts r into at most four strips around i. The first two lie beside i and span only the shared y
// range, the other two take the full width of r, so no corner is covered twice. With r =
// (0,0,10,10) and i = (4,4,2,2) the areas are 8 + 8 + 40 + 40 = 96, which is 100 less the 4 of i.
// Clamping to the edges of r keeps the strips inside it even when i lies elsewhere.
std::vector<cg::Rect> ZVRectDifference(cg::Rect r, cg::Rect i)
{
    using namespace kernel;
    std::vector<cg::Rect> result;
    const double yLow = std::max(r.origin.y, i.origin.y);
    const double yHigh = std::min(rectMaxY(r), rectMaxY(i));
    addPiece(result, std::max(r.origin.x, rectMaxX(i)), rectMaxX(r), yLow, yHigh);
    addPiece(result, r.origin.x, std::min(i.origin.x, rectMaxX(r)), yLow, yHigh);
    addPiece(result, r.origin.x, rectMaxX(r), std::max(rectMaxY(i), r.origin.y), rectMaxY(r));
    addPiece(result, r.origin.x, rectMaxX(r), r.origin.y, std::min(i.origin.y, rectMaxY(r)));
    return result;
}

// Equal rectangles leave nothing and separate ones come back whole. Otherwise each loses the
// overlap: (0,0,4,4) and (2,0,4,4) share x 2 to 4 and leave (0,0,2,4) and (4,0,2,4).
std::vector<cg::Rect> ZVRectSymmetricDifference(cg::Rect a, cg::Rect b)
{
    if (a == b)
        return {};
    const cg::Rect overlap = kernel::intersectionOrZero(a, b);
    if (overlap == cg::Rect{}) {
        std::vector<cg::Rect> result{a};
        addUnique(result, b);
        return result;
    }
    std::vector<cg::Rect> result = ZVRectDifference(a, overlap);
    for (const cg::Rect& r : ZVRectDifference(b, overlap))
        addUnique(result, r);
    return result;
}

cg::AffineTransform ZVRotationTransformAboutPoint(double angle, cg::Point p)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // translate(p) · rotate(angle) · translate(-p): q -> R (q - p) + p.
    return {c, s, -s, c, p.x - c * p.x + s * p.y, p.y - s * p.x - c * p.y};
}

// Repeated interpolation between neighbouring points. Both halves receive the same s, so they join
// without a gap.
void ZVCubicSplit(const ZVCubic& cubic, ZVCubic* left, ZVCubic* right, double t)
{
    const cg::Point q0 = lerp(cubic[0], cubic[1], t);
    const cg::Point q1 = lerp(cubic[1], cubic[2], t);
    const cg::Point q2 = lerp(cubic[2], cubic[3], t);
    const cg::Point r0 = lerp(q0, q1, t);
    const cg::Point r1 = lerp(q1, q2, t);
    const cg::Point s = lerp(r0, r1, t);
    // Copied before anything is written, so left or right may point at the input cubic itself.
    const cg::Point p0 = cubic[0];
    const cg::Point p3 = cubic[3];
    if (left)
        *left = {p0, q0, r0, s};
    if (right)
        *right = {s, r1, q2, p3};
}

double ZVCubicLength(const ZVCubic& cubic, double maximumError)
{
    return cubicLength(cubic, maximumError > 0 ? maximumError : kSmallestLengthError, 0);
}

// Returns the direction of the tangent in radians, not a quotient. Where the derivative vanishes,
// as at t = 0 when the first two points coincide, the result is 0.
double ZVCubicSlopeAtParameter(const ZVCubic& c, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const double mt = 1 - t;
    const double dx = 3 * mt * mt * (c[1].x - c[0].x) + 6 * mt * t * (c[2].x - c[1].x) + 3 * t * t * (c[3].x - c[2].x);
    const double dy = 3 * mt * mt * (c[1].y - c[0].y) + 6 * mt * t * (c[2].y - c[1].y) + 3 * t * t * (c[3].y - c[2].y);
    return std::atan2(dy, dx);
}

cg::Point ZVBezierSplitAtParameter(const cg::Point* points, int degree, double t, cg::Point* left, cg::Point* right)
{
    if (!points || degree < 0)
        return {};
    constexpr int kMaxDegree = 15;
    // Only the first 16 points take part for a higher degree, which keeps the indices inside the
    // arrays below.
    degree = std::min(degree, kMaxDegree);
    // Plain arrays, filled only where the triangle reaches: the root finder splits thousands
    // of times per query.
    double x[kMaxDegree + 1][kMaxDegree + 1];
    double y[kMaxDegree + 1][kMaxDegree + 1];
    for (int i = 0; i <= degree; ++i) {
        x[0][i] = points[i].x;
        y[0][i] = points[i].y;
    }
    // Row j holds one point less than the row before. The first entries of the rows form the left
    // curve, the last entries the right one, and the single entry of the last row is the point at
    // t.
    for (int j = 1; j <= degree; ++j) {
        for (int i = 0; i <= degree - j; ++i) {
            x[j][i] = (1 - t) * x[j - 1][i] + t * x[j - 1][i + 1];
            y[j][i] = (1 - t) * y[j - 1][i] + t * y[j - 1][i + 1];
        }
    }
    if (left) {
        for (int j = 0; j <= degree; ++j)
            left[j] = {x[j][0], y[j][0]};
    }
    if (right) {
        for (int j = 0; j <= degree; ++j)
            right[j] = {x[degree - j][j], y[degree - j][j]};
    }
    return {x[degree][0], y[degree][0]};
}

// Writes the roots in order of x and returns their number; roots needs room for kZVMaxBezierRoots
// entries. No sign change means no root, a single one is narrowed until the curve is flat or the
// depth limit is reached, and several are separated by halving.
int ZVFindBezierRoots(const std::array<cg::Point, 6>& w, double* roots, int depth)
{
    switch (crossingCount(w)) {
    case 0:
        return 0;
    case 1:
        if (depth >= kMaxRootDepth) {
            roots[0] = (w[0].x + w[5].x) / 2;
            return 1;
        }
        if (controlPolygonFlatEnough(w)) {
            roots[0] = xIntercept(w);
            return 1;
        }
        break;
    default:
        break;
    }
    std::array<cg::Point, 6> left;
    std::array<cg::Point, 6> right;
    ZVBezierSplitAtParameter(w.data(), 5, 0.5, left.data(), right.data());
    double leftRoots[kZVMaxBezierRoots];
    double rightRoots[kZVMaxBezierRoots];
    const int leftCount = ZVFindBezierRoots(left, leftRoots, depth + 1);
    const int rightCount = ZVFindBezierRoots(right, rightRoots, depth + 1);
    int count = 0;
    // The left half goes first to keep the order, and the count check stops writes past the end of
    // roots.
    for (int i = 0; i < leftCount && count < kZVMaxBezierRoots; ++i)
        roots[count++] = leftRoots[i];
    for (int i = 0; i < rightCount && count < kZVMaxBezierRoots; ++i)
        roots[count++] = rightRoots[i];
    return count;
}

// At a closest point inside the curve, the vector from p to the curve is perpendicular to the
// tangent, so their dot product is zero. That product of a cubic and a quadratic has degree 5 and
// is handed to the root finder.
cg::Point ZVNearestPointOnCurve(cg::Point p, const ZVCubic& v, double* tOut)
{
    // Weights for multiplying two bezier forms: binomial(2,i) * binomial(3,j) / binomial(5,i+j).
    // For i = 1 and j = 1 that is 2 * 3 / 10 = 0.6.
    static constexpr double z[3][4] = {{1.0, 0.6, 0.3, 0.1}, {0.4, 0.6, 0.6, 0.4}, {0.1, 0.3, 0.6, 1.0}};
    cg::Point c[4];
    cg::Point d[3];
    for (int i = 0; i < 4; ++i)
        c[i] = ZVPointSubtract(v[i], p);
    for (int i = 0; i < 3; ++i)
        d[i] = ZVPointScale(ZVPointSubtract(v[i + 1], v[i]), 3.0);
    std::array<cg::Point, 6> w;
    // Evenly spaced x values make x equal to the curve parameter, so each root can be used
    // directly as t.
    for (int k = 0; k < 6; ++k)
        w[k] = {k / 5.0, 0.0};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j)
            w[i + j].y += ZVVectorDotProduct(d[i], c[j]) * z[i][j];
    }
    double roots[kZVMaxBezierRoots];
    const int count = ZVFindBezierRoots(w, roots, 0);

    // The ends have to compete as well, because the nearest point may be an end where the dot
    // product is not zero. Strict comparisons keep the earlier candidate on a tie.
    double bestT = 0;
    double best = ZVPointDistanceSquared(p, v[0]);
    for (int i = 0; i < count; ++i) {
        const cg::Point q = ZVBezierSplitAtParameter(v.data(), 3, roots[i], nullptr, nullptr);
        const double distance = ZVPointDistanceSquared(p, q);
        if (distance < best) {
            best = distance;
            bestT = roots[i];
        }
    }
    if (ZVPointDistanceSquared(p, v[3]) < best)
        bestT = 1;
    if (tOut)
        *tOut = bestT;
    return ZVBezierSplitAtParameter(v.data(), 3, bestT, nullptr, nullptr);
}
