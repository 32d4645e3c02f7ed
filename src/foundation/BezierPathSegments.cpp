/*
 * Treats a path as numbered segments and measures them, finds points and tangents on them, and
 * tests them against points, rectangles and lines. A segment carries the index of the element that
 * ends it, so 0 can stand for no segment found. Lengths come from halving control-point cubics
 * until they are flat, while evaluation, hits and crossings use power-form coefficients. Measuring
 * goes through SegmentCursor, which must be started before it advances and stays within one
 * subpath; hit tests and crossings go through findSegment, which carries on across later subpaths.
 */
#include "foundation/BezierPathSegments.h"

#include "foundation/KernelPath.h"
#include "foundation/KernelRect.h"
#include "foundation/ZVBezierGeometry.h"
#include "foundation/ZVGeometry.h"

#include <algorithm>
#include <cmath>

using namespace kernel;

namespace BezierPathSegments {

namespace {

// Bounds the subdivision of huge or degenerate curves (at most 2^16 pieces); ordinary curves
// meet their tolerance within a handful of levels, as each level quarters the error ratio.
constexpr int kMaxDepth = 16;

cg::Point sub(cg::Point a, cg::Point b) { return {a.x - b.x, a.y - b.y}; }
cg::Point add(cg::Point a, cg::Point b) { return {a.x + b.x, a.y + b.y}; }
cg::Point mul(cg::Point a, double s) { return {a.x * s, a.y * s}; }
double dot(cg::Point a, cg::Point b) { return a.x * b.x + a.y * b.y; }
double len(cg::Point a) { return std::hypot(a.x, a.y); }
cg::Point lerp(cg::Point a, cg::Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

void split(cg::Point p0, cg::Point p1, cg::Point p2, cg::Point p3, double t, ZVCubic* left, ZVCubic* right)
{
    ZVCubicSplit({p0, p1, p2, p3}, left, right, t);
}

// The chord is never longer than the curve and the control polygon never shorter, so once the two
// differ by at most e the chord is close enough. Otherwise each half is measured with half the
// tolerance, which keeps the summed error within e. Evenly spaced points on a line, 0, 1, 2, 3,
// have chord and polygon both 3 and return at once.
double lengthRecursive(const ZVCubic& c, double e, int depth)
{
    const double chord = len(sub(c[0], c[3]));
    const double polygon = len(sub(c[0], c[1])) + len(sub(c[1], c[2])) + len(sub(c[2], c[3]));
    // The second test looks redundant but is true for NaN, so bad coordinates stop here instead of
    // recursing to the full depth.
    if (polygon - chord <= e || !(polygon - chord > e) || depth >= kMaxDepth)
        return chord;
    ZVCubic left;
    ZVCubic right;
    ZVCubicSplit(c, &left, &right, 0.5);
    return lengthRecursive(left, e / 2, depth + 1) + lengthRecursive(right, e / 2, depth + 1);
}

// Finds the parameter at which `length` has been covered by descending into the half that contains
// it. An answer of 1 means the piece was used up, and `used` then tells the caller how much length
// to take off before trying the next piece.
double parameterRecursive(const ZVCubic& c, double length, double e, double* used, int depth)
{
    const double chord = len(sub(c[0], c[3]));
    const double polygon = len(sub(c[0], c[1])) + len(sub(c[1], c[2])) + len(sub(c[2], c[3]));
    // The polygon is an upper bound of the curve's length, so the whole piece fits and only its
    // measured length is needed.
    if (polygon <= length) {
        *used = lengthRecursive(c, e, 0);
        return 1;
    }
    if (polygon - chord <= e || !(polygon - chord > e) || depth >= kMaxDepth) {
        *used = std::min(length, polygon);
        // On a flat piece the parameter is taken as proportional to length: 3 out of a polygon of
        // 12 gives 0.25. A polygon not above 0 gives 1 instead of a division by zero.
        return polygon > 0 ? std::min(length / polygon, 1.0) : 1.0;
    }
    ZVCubic left;
    ZVCubic right;
    ZVCubicSplit(c, &left, &right, 0.5);
    double usedLeft = 0;
    const double t1 = parameterRecursive(left, length, e / 2, &usedLeft, depth + 1);
    // Below 1 the target lies in the left half, whose own 0 to 1 covers 0 to 0.5 of this piece.
    if (t1 < 1) {
        *used = usedLeft;
        return t1 / 2;
    }
    double usedRight = 0;
    const double t2 = parameterRecursive(right, length - usedLeft, e / 2, &usedRight, depth + 1);
    *used = usedLeft + usedRight;
    // The right half covers 0.5 to 1, so its 0.5 becomes 0.75 here.
    return (1 + t2) / 2;
}

// Real cube root that keeps the sign.
double cbrtSigned(double v) { return std::cbrt(v); }

} // namespace

// Turns control points into the coefficients of a0 + a1 t + a2 t² + a3 t³. Coordinates 0, 1, 2, 3
// give a1 = 3 and a2 = a3 = 0, which is plain 3t.
CubicPowerForm CubicPowerForm::fromCubic(cg::Point p0, cg::Point p1, cg::Point p2, cg::Point p3)
{
    CubicPowerForm f;
    f.a[0] = p0;
    f.a[1] = mul(sub(p1, p0), 3);
    f.a[2] = mul(add(sub(p0, mul(p1, 2)), p2), 3);
    f.a[3] = add(sub(p3, p0), mul(sub(p1, p2), 3));
    return f;
}

cg::Point CubicPowerForm::pointAt(double t) const
{
    return {((a[3].x * t + a[2].x) * t + a[1].x) * t + a[0].x, ((a[3].y * t + a[2].y) * t + a[1].y) * t + a[0].y};
}

// Gives the zero vector at t = 0 when the first control point coincides with the start, so callers
// that need a direction must handle a zero tangent.
cg::Point CubicPowerForm::derivativeAt(double t) const
{
    return {a[1].x + (2 * a[2].x + 3 * a[3].x * t) * t, a[1].y + (2 * a[2].y + 3 * a[3].y * t) * t};
}

double cubicLength(cg::Point p0, cg::Point p1, cg::Point p2, cg::Point p3, double tolerance)
{
    return lengthRecursive({p0, p1, p2, p3}, tolerance, 0);
}

// When `length` exceeds the curve, the answer is 1 and `usedLength` receives the curve's own
// length, not the length asked for.
double cubicParameterAtLength(cg::Point p0, cg::Point p1, cg::Point p2, cg::Point p3, double length,
                              double tolerance, double* usedLength)
{
    double used = 0;
    const double t = parameterRecursive({p0, p1, p2, p3}, length, tolerance, &used, 0);
    if (usedLength)
        *usedLength = used;
    return t;
}

// Solves c0 + c1 t + c2 t² + c3 t³ = 0 for real roots and answers how many distinct ones it
// stored, at most three. A leading coefficient of exactly 0 drops to the quadratic and then the
// linear case. Roots are not sorted, and entries past the count are left unwritten. With c1, c2
// and c3 all 0 the answer is 0, even if c0 is 0 too.
int solveCubic(double c0, double c1, double c2, double c3, double roots[3], int multiplicities[3])
{
    int n = 0;
    const auto put = [&](double root, int multiplicity) {
        roots[n] = root;
        multiplicities[n] = multiplicity;
        ++n;
    };
    if (c3 != 0) {
        // Dividing by c3 and shifting t by a / 3 removes the square term. In y, three times the
        // shifted unknown, the equation is y³ + 3qy + 2r = 0, which is why the roots below are
        // divided by 3. The sign of d tells the cases apart.
        const double a = c2 / c3;
        const double q = 3 * c1 / c3 - a * a;
        const double r = (2 * a * a * a - 9 * a * c1 / c3 + 27 * c0 / c3) / 2;
        const double d = q * q * q + r * r;
        // A d of about zero means repeated roots. For t³ - 3t + 2, q = -9 and r = 27 give d = 0
        // and k = -1, so the roots are -2 once and 1 twice.
        if (std::fabs(d) < 1e-10) {
            if (r != 0) {
                const double k = cbrtSigned(-r) / 3;
                put(2 * k, 1);
                put(-k, 2);
            } else {
                put(0, 3);
            }
        } else if (d < 0) {
            // Three distinct real roots come from the trigonometric form; d < 0 forces q < 0, so
            // both square roots are real. For t³ - t, q = -3 and r = 0 give theta = π/6 and the
            // roots 1, 0 and -1.
            const double theta = std::acos(-r / std::sqrt(-q * q * q)) / 3;
            const double m = 2 * std::sqrt(-q) / 3;
            put(m * std::cos(theta), 1);
            put(-m * std::cos(theta + M_PI / 3), 1);
            put(-m * std::cos(theta - M_PI / 3), 1);
        } else {
            const double s = std::sqrt(d);
            put((cbrtSigned(s - r) - cbrtSigned(r + s)) / 3, 1);
        }
        // Undoes the shift, so it must run after every cubic branch and before returning.
        for (int i = 0; i < n; ++i)
            roots[i] -= a / 3;
        return n;
    }
    if (c2 != 0) {
        const double disc = c1 * c1 - 4 * c2 * c0;
        // A discriminant near zero is taken as one double root, so rounding does not turn a
        // touching point into two roots or none. A clearly negative one stores nothing.
        if (std::fabs(disc) < 1e-10) {
            put(-c1 / (2 * c2), 2);
        } else if (disc > 0) {
            const double s = std::sqrt(disc);
            put((-c1 - s) / (2 * c2), 1);
            put((s - c1) / (2 * c2), 1);
        }
        return n;
    }
    if (c1 != 0)
        put(-c0 / c1, 1);
    return n;
}

// --- Segment cursor ---

bool SegmentCursor::start(int startElement, bool implicitClose)
{
    const int count = path_.elementCount();
    // The start must be a move with at least one element after it. A refusal returns before any
    // field is changed.
    if (startElement < 0 || startElement >= count - 1 || kindAt(path_, startElement) != Kind::MoveTo)
        return false;
    // Only an upper bound at first; advance() pulls it in when it meets the end of the subpath.
    end_ = count;
    subpathStart_ = current_ = pointsAt(path_, startElement)[0];
    kind_ = Kind::MoveTo;
    points_ = {current_, {}, {}};
    index_ = startElement;
    implicitClose_ = implicitClose;
    finished_ = false;
    return true;
}

void SegmentCursor::readClosing()
{
    // The closing segment carries the subpath's start as its point, so it can be handled like a
    // line to that point.
    kind_ = Kind::ClosePath;
    points_ = {subpathStart_, {}, {}};
}

void SegmentCursor::read(int element)
{
    index_ = element;
    // An index at or past the end reads as a close, which lets seek() land on an implicit closing
    // segment.
    if (element >= end_ || kindAt(path_, element) == Kind::ClosePath) {
        readClosing();
        return;
    }
    kind_ = kindAt(path_, element);
    const cg::Point* p = pointsAt(path_, element);
    points_ = {p[0], kind_ == Kind::CurveTo ? p[1] : cg::Point{}, kind_ == Kind::CurveTo ? p[2] : cg::Point{}};
}

cg::Point SegmentCursor::endPoint() const
{
    switch (kind_) {
    case Kind::CurveTo: return points_[2];
    case Kind::ClosePath: return subpathStart_;
    default: return points_[0];
    }
}

double SegmentCursor::segmentLength() const
{
    switch (kind_) {
    case Kind::MoveTo: return 0;
    case Kind::CurveTo:
        // The tolerance is shared out over the element count, so the errors of all curves together
        // stay near half a unit: with 10 elements each curve gets 0.05.
        return cubicLength(current_, points_[0], points_[1], points_[2], 0.5 / std::max(end_, 1));
    default: return len(sub(endPoint(), current_));
    }
}

// Steps to the next segment, first moving the current point to the end of the one being left. A
// move needs no such step, since start() already put the current point there. After a close or the
// end of the subpath it answers false until start() or seek() resets it.
bool SegmentCursor::advance()
{
    if (finished_)
        return false;
    if (kind_ == Kind::LineTo || kind_ == Kind::CurveTo) {
        current_ = endPoint();
    } else if (kind_ != Kind::MoveTo) {
        finished_ = true;
        return false;
    }
    const int next = index_ + 1;
    if (next >= end_) {
        // With no explicit close, one closing segment is handed out; clearing the flag keeps it
        // from being offered again.
        if (implicitClose_) {
            implicitClose_ = false;
            index_ = end_;
            readClosing();
            return true;
        }
        finished_ = true;
        return false;
    }
    switch (kindAt(path_, next)) {
    case Kind::LineTo:
    case Kind::CurveTo:
        read(next);
        return true;
    case Kind::ClosePath:
        // The explicit close is the subpath's last segment, so the end goes right behind it and
        // the implicit one is cancelled.
        end_ = next + 1;
        implicitClose_ = false;
        index_ = next;
        readClosing();
        return true;
    case Kind::MoveTo:
        // A new move ends this subpath, and the cursor does not go on into the next one.
        end_ = next;
        if (implicitClose_) {
            implicitClose_ = false;
            index_ = next;
            readClosing();
            return true;
        }
        finished_ = true;
        return false;
    }
    return false;
}

// Jumps straight to an element, taking the current point from the element before it. The subpath's
// start and the end index are kept as they are, so start() must have succeeded earlier.
void SegmentCursor::seek(int element)
{
    if (element <= 0) {
        start(0, implicitClose_);
        return;
    }
    finished_ = false;
    current_ = onPathPoint(path_, std::min(element, path_.elementCount()) - 1);
    read(element);
}

bool SegmentCursor::hasNextSegment() const
{
    if (kind_ == Kind::ClosePath)
        return false;
    // A pending implicit close counts as a segment still to come.
    if (implicitClose_)
        return true;
    const int next = index_ + 1;
    return next < end_ && kindAt(path_, next) != Kind::MoveTo;
}

// --- Segments and positions ---

cg::Point currentpointForSegment(const cg::BezierPath& path, int segment)
{
    // The start of a segment is the end of the element before it. A close before the segment
    // ends at its subpath's start, which is where the segment then begins.
    if (path.isEmpty())
        return {};
    if (segment <= 0)
        return pointsAt(path, 0)[0];
    // An index past the end is cut back to the last element: with 5 elements, segment 9 starts
    // where element 4 ends.
    return onPathPoint(path, std::min(segment, path.elementCount()) - 1);
}

cg::Point endPointForSegment(const cg::BezierPath& path, int element)
{
    if (!validIndex(path, element))
        return {};
    switch (kindAt(path, element)) {
    case Kind::MoveTo:
    case Kind::LineTo: return pointsAt(path, element)[0];
    case Kind::CurveTo: return pointsAt(path, element)[2];
    case Kind::ClosePath: return pointsAt(path, 0)[0];
    }
    return {};
}

cg::Point getPointForPosition(const cg::BezierPath& path, BezierPathPosition position)
{
    const int e = position.elementIndex;
    // Close to either end the stored point is returned as it is, so joined segments meet exactly
    // without rounding from the evaluation.
    if (position.parameter < 1e-10)
        return currentpointForSegment(path, e);
    if (!validIndex(path, e))
        return {};
    const Kind kind = kindAt(path, e);
    const cg::Point* p = pointsAt(path, e);
    if (position.parameter > 0.9999999999 && kind != Kind::ClosePath)
        return kind == Kind::CurveTo ? p[2] : p[0];
    const cg::Point start = currentpointForSegment(path, e);
    switch (kind) {
    case Kind::MoveTo:
    case Kind::LineTo: return lerp(start, p[0], position.parameter);
    case Kind::CurveTo: return CubicPowerForm::fromCubic(start, p[0], p[1], p[2]).pointAt(position.parameter);
    case Kind::ClosePath: return lerp(start, p[0], position.parameter);  // p[0]: the subpath's start
    }
    return {};
}

// The fraction is spread evenly over the segments, not over their lengths. With 5 elements there
// are 4 shares, so 0.6 becomes 2.4: element 3 at t = 0.4. The tangent is not normalised; for a
// straight segment it is the whole vector from start to end.
PointInfo getPointInfoForPosition(const cg::BezierPath& path, double fraction)
{
    const int n = path.elementCount();
    if (n == 0)
        return {};
    if (n == 1)
        return {onPathPoint(path, 0), {}};
    // NaN would pass through the clamp and make the conversion to int undefined, so it is replaced
    // by 0 first.
    const double f = std::clamp(std::isnan(fraction) ? 0.0 : fraction, 0.0, 1.0);
    const double x = f * (n - 1);
    int s = static_cast<int>(std::floor(x));
    double t = x - s;
    // At exactly 1 the floor would select an element past the last one, so the end of the last
    // segment is used instead.
    if (f >= 1) {
        s = n - 2;
        t = 1;
    }
    const cg::Point start = endPointForSegment(path, s);
    const int e = s + 1;
    const cg::Point* p = pointsAt(path, e);
    switch (kindAt(path, e)) {
    case Kind::MoveTo:
    case Kind::LineTo: return {lerp(start, p[0], t), sub(p[0], start)};
    case Kind::CurveTo: {
        const CubicPowerForm form = CubicPowerForm::fromCubic(start, p[0], p[1], p[2]);
        return {form.pointAt(t), form.derivativeAt(t)};
    }
    case Kind::ClosePath:
        // The close holds its own subpath's start, which the closing line runs back to.
        return {lerp(start, p[0], t), sub(p[0], start)};
    }
    return {start, {}};
}

// Moves the point sideways by `offset`. Tangents pointing to negative x are flipped first, so the
// side does not depend on whether the path runs left or right: tangents (2, 0) and (-2, 0) with
// offset 5 both move the point by (0, -5). Vertical tangents are not flipped.
cg::Point getPointForPosition(const cg::BezierPath& path, double fraction, double offset)
{
    const PointInfo info = getPointInfoForPosition(path, fraction);
    cg::Point tangent = info.tangent;
    if (tangent.x < 0)
        tangent = {-tangent.x, -tangent.y};
    const double l = len(tangent);
    // Without a direction there is no side to move to, and dividing by the length would fail.
    if (l < 1e-15)
        return info.point;
    return {info.point.x + offset * tangent.y / l, info.point.y - offset * tangent.x / l};
}

double getNormalForPosition(const cg::BezierPath& path, double fraction)
{
    const PointInfo info = getPointInfoForPosition(path, fraction);
    // The angle, in degrees, of the tangent turned a quarter turn: tangent (1, 0) gives 90.
    return std::atan2(info.tangent.x, -info.tangent.y) * 180 / M_PI;
}

// The reverse of the even spread in getPointInfoForPosition: segment 3 hit at t = 0.4 in a path of
// 5 elements gives 2.4 / 4 = 0.6. A point that hits nothing answers 0.5.
double getPositionForPoint(const cg::BezierPath& path, cg::Point point)
{
    double t = 0;
    const int s = segmentHitByPoint(path, point, &t, kDefaultHitPadding);
    if (s == 0)
        return 0.5;
    return (t + s - 1) / (path.elementCount() - 1);
}

// --- Measuring ---

namespace {

// On a straight segment length grows in step with the parameter. On a curve it does not, so the
// part up to the parameter is split off and measured.
double partialLength(const SegmentCursor& c, double parameter)
{
    if (!c.isCurve())
        return c.segmentLength() * parameter;
    ZVCubic left;
    split(c.currentPoint(), c.points()[0], c.points()[1], c.points()[2], parameter, &left, nullptr);
    return cubicLength(left[0], left[1], left[2], left[3], 0.5 / std::max(c.endIndex(), 1));
}

} // namespace

// Adds the full lengths of the segments before `segment` and the part of it up to `parameter`. For
// lines of 10, 20 and 30, segment 2 at 0.5 gives 20, with a total of 60.
double lengthToSegment(const cg::BezierPath& path, int segment, double parameter, double* totalLength)
{
    SegmentCursor cursor(path);
    double length = 0;
    double total = 0;
    if (cursor.start(0, false)) {
        while (cursor.advance()) {
            const int i = cursor.elementIndex();
            const double l = cursor.segmentLength();
            if (i < segment) {
                length += l;
            } else if (i == segment) {
                if (parameter > 0)
                    length += parameter >= 1 ? l : partialLength(cursor, parameter);
                // Later segments matter only for the total, so the walk stops early when nobody
                // asked for it.
                if (!totalLength)
                    break;
            }
            total += l;
        }
    }
    if (totalLength)
        *totalLength = total;
    return length;
}

// The reverse of lengthToSegment: finds the segment and parameter reached after `length`, or after
// that share of the total when `fractional`. A length that is not above 0, NaN included, answers
// segment 0 with parameter 0.
int segmentAndParameter(const cg::BezierPath& path, double* parameter, double length, bool fractional)
{
    const auto answer = [parameter](int segment, double t) {
        if (parameter)
            *parameter = t;
        return segment;
    };
    SegmentCursor cursor(path);
    if (!(length > 0) || !cursor.start(0, false))
        return answer(0, 0);

    double remaining = length;
    if (fractional) {
        // The share needs the total first, so the lengths are kept to avoid measuring twice. For
        // lines of 10, 20 and 30 a share of 0.25 is 15, which leaves 5 in segment 2, a parameter
        // of 0.25.
        std::vector<std::pair<int, double>> segments;
        double total = 0;
        while (cursor.advance()) {
            segments.emplace_back(cursor.elementIndex(), cursor.segmentLength());
            total += segments.back().second;
        }
        if (segments.empty())
            return answer(0, 0);
        if (length >= 1)
            return answer(segments.back().first, 1);
        remaining = total * length;
        std::size_t k = 0;
        // Stopping at the last entry keeps the index valid when rounding leaves a little too much
        // length.
        while (k + 1 < segments.size() && remaining >= segments[k].second)
            remaining -= segments[k++].second;
        // The walk above has finished the cursor and may have pulled in its end, so it is started
        // again before the jump.
        cursor.start(0, false);
        cursor.seek(segments[k].first);
    } else {
        bool found = false;
        while (cursor.advance()) {
            const double l = cursor.segmentLength();
            // The last segment takes whatever is left, so a length beyond the end answers that
            // segment with parameter 1. The negated comparison also stops on a NaN length.
            if (!(l < remaining) || !cursor.hasNextSegment()) {
                found = true;
                break;
            }
            remaining -= l;
        }
        if (!found)
            return answer(0, 0);
    }
    // Returns before the search along the curve, which is needed only for the parameter.
    if (!parameter)
        return cursor.elementIndex();
    double t = 0;
    if (cursor.isCurve()) {
        t = cubicParameterAtLength(cursor.currentPoint(), cursor.points()[0], cursor.points()[1],
                                   cursor.points()[2], remaining, 0.5 / std::max(cursor.endIndex(), 1));
    } else {
        const double l = cursor.segmentLength();
        t = l > 0 ? std::min(remaining / l, 1.0) : 1.0;
    }
    return answer(cursor.elementIndex(), t);
}

// --- Hit tests ---

namespace {

// Visits segments 1 … n - 1 of a path that starts with a move, with the point each starts
// from (a close runs back to its own subpath's start, which it holds). Answers the first
// segment for which `visit` answers true, or 0.
template <class Visit>
int findSegment(const cg::BezierPath& path, Visit visit)
{
    const int n = path.elementCount();
    if (n < 2 || kindAt(path, 0) != Kind::MoveTo)
        return 0;
    cg::Point current = pointsAt(path, 0)[0];
    for (int i = 1; i < n; ++i) {
        const Kind kind = kindAt(path, i);
        // A move is not offered to `visit`, but the current point still follows it, so the next
        // subpath starts in the right place.
        if (kind != Kind::MoveTo && visit(kind, current, pointsAt(path, i)))
            return i;
        current = onPathPoint(path, i);
    }
    return 0;
}

} // namespace

// Projects the point onto the line and accepts it if it falls between the ends and closer than
// `radius`. For a line from (0, 0) to (10, 0), the point (4, 1) gives u = 0.4 at distance 1, a hit
// for radius 2. Points beyond either end miss, however near they are.
bool straightLineHit(cg::Point start, cg::Point end, cg::Point point, double* parameter, double radius)
{
    const cg::Point d = sub(end, start);
    const double l2 = dot(d, d);
    // A segment of no length has no direction to project on and is never hit.
    if (!(l2 > 0))
        return false;
    const double u = dot(sub(point, start), d) / l2;
    if (u < 0 || u > 1)
        return false;
    const double cross = d.x * (point.y - start.y) - d.y * (point.x - start.x);
    if (!(std::fabs(cross) / std::sqrt(l2) < radius))
        return false;
    if (parameter)
        *parameter = u;
    return true;
}

bool curvedLineHit(cg::Point point, cg::Point start, cg::Point end, cg::Point controlPoint1,
                   cg::Point controlPoint2, double* parameter, double radius)
{
    CubicPowerForm f = CubicPowerForm::fromCubic(start, controlPoint1, controlPoint2, end);
    // With the point moved to the origin, the squared distance to the curve is the curve's dot
    // product with itself, a polynomial of degree six whose coefficients follow.
    f.a[0] = sub(f.a[0], point);
    const auto& a = f.a;
    const double c[7] = {dot(a[0], a[0]),
                         2 * dot(a[0], a[1]),
                         dot(a[1], a[1]) + 2 * dot(a[0], a[2]),
                         2 * (dot(a[1], a[2]) + dot(a[0], a[3])),
                         dot(a[2], a[2]) + 2 * dot(a[1], a[3]),
                         2 * dot(a[2], a[3]),
                         dot(a[3], a[3])};
    const auto distance = [&c](double t) {
        return (((((c[6] * t + c[5]) * t + c[4]) * t + c[3]) * t + c[2]) * t + c[1]) * t + c[0];
    };
    const auto slope = [&c](double t) {
        return ((((6 * c[6] * t + 5 * c[5]) * t + 4 * c[4]) * t + 3 * c[3]) * t + 2 * c[2]) * t + c[1];
    };
    // A rough first guess from where the point lies between the curve's ends. It can be 0 / 0 when
    // the points coincide, and the search then starts at 1.
    double t = ((point.x - std::min(start.x, end.x)) + (point.y - std::min(start.y, end.y)))
             / (std::fabs(start.x - point.x) + std::fabs(end.x - point.x) + std::fabs(start.y - point.y)
                + std::fabs(end.y - point.y) + std::fabs(end.y - start.y));
    t = std::isnan(t) ? 1.0 : std::clamp(t, 0.0, 1.0);
    double best = 100000;
    // Steps towards zero distance with three quarters of a Newton step. A step can overshoot, so
    // the best distance so far is kept. `parameter` is written on each improvement, even if the
    // result is a miss in the end, so callers must look at the answer before using it.
    for (int round = 0; round < 12; ++round) {
        const double d = distance(t);
        if (d < best) {
            best = d;
            if (parameter)
                *parameter = t;
        }
        if (t == 0 && d > 0)
            break;
        const double next = t - 0.75 * d / slope(t);
        // An exact hit with zero slope gives 0 / 0, and there is nothing left to improve. A zero
        // slope at a positive distance gives an infinity instead, which the clamp turns into 0 or
        // 1.
        if (std::isnan(next))
            break;
        t = std::clamp(next, 0.0, 1.0);
    }
    return best <= radius * radius;
}

int segmentHitByPoint(const cg::BezierPath& path, cg::Point point, double* parameter, double padding)
{
    // Half the stroke on each side plus the padding: line width 4 and padding 3 reach 5 from the
    // centre line.
    const double radius = path.lineWidth() / 2 + padding;
    return findSegment(path, [&](Kind kind, cg::Point start, const cg::Point* p) {
        if (kind != Kind::CurveTo)
            return straightLineHit(start, p[0], point, parameter, radius);
        // Only a point inside the curve's control box grown by 1 can hit it.
        const cg::Point box[4] = {start, p[0], p[1], p[2]};
        return kernel::pointInRect(point, kernel::insetRect(ZVBoundingRectOfPointArray(box, 4), -1, -1))
            && curvedLineHit(point, start, p[2], p[0], p[1], parameter, radius);
    });
}

int segmentHitByPoint(const cg::BezierPath& path, cg::Point point, double padding)
{
    return segmentHitByPoint(path, point, nullptr, padding);
}

bool isStrokeHitByPoint(const cg::BezierPath& path, cg::Point point, double padding)
{
    return segmentHitByPoint(path, point, nullptr, padding) != 0;
}

namespace {

bool straightMeetsRect(cg::Point start, cg::Point end, const cg::Rect& r)
{
    // Only the start is tested for lying inside; a segment that enters from outside has to cross
    // one of the sides checked below.
    if (kernel::pointInRect(start, r))
        return true;
    const cg::Point d = sub(end, start);
    const double minX = rectMinX(r), maxX = rectMaxX(r), minY = rectMinY(r), maxY = rectMaxY(r);
    // A vertical segment is skipped here, as it would divide by zero. From (-5, 5) to (5, 5)
    // against a square from 0 to 10, x = 0 is met at u = 0.5 with y = 5, a hit.
    if (d.x != 0) {
        for (const double x : {minX, maxX}) {
            const double u = (x - start.x) / d.x;
            const double y = start.y + u * d.y;
            if (u >= 0 && u <= 1 && y >= minY && y < maxY)
                return true;
        }
    }
    if (d.y != 0) {
        for (const double y : {minY, maxY}) {
            const double u = (y - start.y) / d.y;
            const double x = start.x + u * d.x;
            if (u >= 0 && u <= 1 && x >= minX && x < maxX)
                return true;
        }
    }
    return false;
}

bool curveMeetsRect(const CubicPowerForm& f, const cg::Rect& r, double tolerance, int depth)
{
    const auto& a = f.a;
    // Rebuilds the control points from the coefficients, with 0.3333 and 0.6666 for the thirds.
    // The curve lies within the box of its control points, so a box clear of the rectangle rules
    // the piece out.
    const cg::Point p1 = add(a[0], mul(a[1], 0.3333));
    const cg::Point p2 = add(add(a[0], mul(a[1], 0.6666)), mul(a[2], 0.3333));
    const cg::Point p3 = add(add(add(a[0], a[1]), a[2]), a[3]);
    const cg::Point pts[4] = {a[0], p1, p2, p3};
    cg::Rect box = ZVBoundingRectOfPointArray(pts, 4);
    // A level or upright straight piece would have a box with no area, so each side is made at
    // least 1.
    box.size.width = std::max(box.size.width, 1.0);
    box.size.height = std::max(box.size.height, 1.0);
    if (!kernel::rectsIntersect(box, r))
        return false;
    // One side within the tolerance is enough to accept, so the answer is approximate: the box
    // meets the rectangle, though the curve itself may pass just beside it.
    if (box.size.width <= tolerance || box.size.height <= tolerance || depth >= kMaxDepth)
        return true;
    CubicPowerForm first;
    // Halves the curve without going back to control points: putting t / 2 for t scales the
    // coefficients by 1, 1/2, 1/4 and 1/8, and putting (1 + t) / 2 gives the second half.
    first.a = {a[0], mul(a[1], 0.5), mul(a[2], 0.25), mul(a[3], 0.125)};
    CubicPowerForm second;
    second.a = {add(add(add(a[0], mul(a[1], 0.5)), mul(a[2], 0.25)), mul(a[3], 0.125)),
                add(add(mul(a[1], 0.5), mul(a[2], 0.5)), mul(a[3], 0.375)),
                add(mul(a[2], 0.25), mul(a[3], 0.375)),
                mul(a[3], 0.125)};
    return curveMeetsRect(first, r, tolerance, depth + 1) || curveMeetsRect(second, r, tolerance, depth + 1);
}

} // namespace

bool intersectsRect(const cg::BezierPath& path, cg::Rect rect)
{
    // The line width only decides how finely curves are divided; straight segments are tested as
    // lines without thickness.
    const double tolerance = path.lineWidth() + 1;
    return findSegment(path, [&](Kind kind, cg::Point start, const cg::Point* p) {
        if (kind != Kind::CurveTo)
            return straightMeetsRect(start, p[0], rect);
        return curveMeetsRect(CubicPowerForm::fromCubic(start, p[0], p[1], p[2]), rect, tolerance, 0);
    }) != 0;
}

// --- Line crossings ---

bool straightLineIntersection(double* lineParameter, double* segmentParameter, LineRecord segment, LineRecord line)
{
    cg::Point s = segment.direction;
    const cg::Point e = line.direction;
    // A segment shorter than this in both directions is treated as a point and crosses nothing.
    if (std::fabs(s.x) < 0.001 && std::fabs(s.y) < 0.001)
        return false;
    // A nearly upright segment is made exactly upright, so the division for v below uses y. If the
    // line is nearly upright as well, the two count as parallel.
    if (std::fabs(s.x) < 0.001) {
        if (std::fabs(e.x) < 0.001)
            return false;
        s.x = 0;
    }
    if (std::fabs(s.y) < 0.001) {
        if (std::fabs(e.y) < 0.001)
            return false;
        s.y = 0;
    }
    const cg::Point p = segment.start;
    const cg::Point q = line.start;
    // Solves for the position along the line. For a segment from (0, 0) by (10, 0) and a line from
    // (5, -5) by (0, 10), it is -50 / -100 = 0.5. Other parallel pairs divide by zero, and the
    // negated range test turns away the infinity or NaN.
    const double u = ((s.y * p.x - s.x * p.y) - (s.y * q.x - s.x * q.y)) / (s.y * e.x - s.x * e.y);
    if (!(u >= -0.0001 && u <= 1.0001))
        return false;
    // Uses an axis along which the segment has some extent, so the divisor is not 0.
    const double v = s.x != 0 ? (q.x - p.x + e.x * u) / s.x : (q.y - p.y + e.y * u) / s.y;
    if (std::isnan(v) || v < -0.0001 || v > 1.0001)
        return false;
    if (lineParameter)
        *lineParameter = u;
    if (segmentParameter)
        *segmentParameter = v;
    return true;
}

// Puts the curve into the equation of the endless line, which leaves a cubic in t whose roots are
// the crossings. Each root must also lie on the curve and between the line's ends, with a slack of
// 0.0001, and the one nearest the line's start wins.
bool curvedIntersection(double* lineParameter, double* curveParameter, const CubicPowerForm& curve, LineRecord line)
{
    const cg::Point e = line.direction;
    const cg::Point q = line.start;
    double c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = curve.a[i].x * e.y - curve.a[i].y * e.x;
    c[0] -= q.x * e.y - q.y * e.x;
    double roots[3];
    int multiplicities[3];
    const int count = solveCubic(c[0], c[1], c[2], c[3], roots, multiplicities);
    // Dividing by the larger part of the direction avoids a zero divisor on upright or level
    // lines.
    const bool useX = std::fabs(e.x) > std::fabs(e.y);
    // Starts above the largest accepted value, 1.0001, so the first valid crossing is always
    // taken.
    double best = 1.1;
    bool found = false;
    for (int i = 0; i < count; ++i) {
        const double t = roots[i];
        if (!(t >= -0.0001 && t <= 1.0001))
            continue;
        const cg::Point b = curve.pointAt(t);
        const double u = useX ? (b.x - q.x) / e.x : (b.y - q.y) / e.y;
        if (u >= -0.0001 && u <= 1.0001 && u < best) {
            best = u;
            found = true;
            if (curveParameter)
                *curveParameter = t;
        }
    }
    // Only the line parameter is clamped; the curve parameter may lie outside 0 to 1 by the slack.
    if (found && lineParameter)
        *lineParameter = std::clamp(best, 0.0, 1.0);
    return found;
}

bool intersectionWithLine(const cg::BezierPath& path, cg::Point* crossing, cg::Point lineStart, cg::Point lineEnd)
{
    const LineRecord line{lineStart, sub(lineEnd, lineStart)};
    // Starting at 1 means a crossing exactly at the line's end is not reported.
    double best = 1;
    findSegment(path, [&](Kind kind, cg::Point start, const cg::Point* p) {
        double u = 0;
        double v = 0;
        const bool crosses = kind == Kind::CurveTo
                               ? curvedIntersection(&u, &v, CubicPowerForm::fromCubic(start, p[0], p[1], p[2]), line)
                               : straightLineIntersection(&u, &v, {start, sub(p[0], start)}, line);
        if (crosses && u < best)
            best = u;
        // Answering false keeps findSegment going through every segment, so the crossing nearest
        // `lineStart` is found and not just the first in path order. With crossings at 0.7 and
        // then 0.3 of a line from (0, 0) to (10, 0), the answer is (3, 0).
        return false;
    });
    if (!(best < 1))
        return false;
    if (crossing)
        *crossing = add(lineStart, mul(line.direction, best));
    return true;
}

} // namespace BezierPathSegments
