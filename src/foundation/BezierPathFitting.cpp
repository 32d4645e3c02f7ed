/*
 * Turns a Bezier path into polylines and builds a new path from them, either with fewer points or
 * as lines and fitted cubics. Both public builders go through pathPolylines, which flattens the
 * curves and splits the outline into polylines. Simplifying then keeps the points that stray too
 * far from a chord. Fitting instead cuts a polyline at its corners, and fitRun draws each stretch
 * as a line or passes it to CurveFitter, which splits until the error is small enough. Stretches
 * are appended in order to one output path, so a stretch relies on the current point being where
 * the previous one ended.
 */
#include "foundation/BezierPathFitting.h"

#include <algorithm>
#include <cmath>

#include "foundation/PathVector.h"
#include "platform/cg/BezierMath.h"

using cg::BezierPath;
using cg::BezierPathElement;
using cg::Point;
using namespace pathvec;

namespace BezierPathFitting {

namespace {

// Skips a point equal to the one before it. A repeated neighbour would give a zero-length step,
// and startTangent and endTangent would have no direction to normalize.
void pushDistinct(std::vector<Point>& pts, Point p) {
    if (pts.empty() || !(pts.back() == p))
        pts.push_back(p);
}

// Hands the collected points over and resets current for the next subpath. A polyline without
// points is dropped, so callers of pathPolylines may use front() on what they get.
void finishPolyline(std::vector<PathPolyline>& out, PathPolyline& current) {
    // A closed outline often ends with an explicit line back to its start. A square given as five
    // points, the last equal to the first, is stored as four. One pop is enough because
    // pushDistinct keeps equal neighbours out.
    if (current.points.size() > 1 && current.closed && current.points.back() == current.points.front())
        current.points.pop_back();
    if (!current.points.empty())
        out.push_back(std::move(current));
    current = PathPolyline{};
}

// Distance from p to the segment a-b.
double segmentDistance(Point p, Point a, Point b) {
    const Point d = sub(b, a);
    const double l2 = dot(d, d);
    // When a and b coincide there is no direction to project on, and dividing by l2 would fail.
    // This happens for a closed ring, whose first and last points are the same.
    if (l2 <= 0)
        return distance(p, a);
    // The clamp holds the nearest point on the segment itself: for a segment 10 long and a point
    // that projects to 12, t becomes 1 and the distance is taken to b.
    const double t = std::clamp(dot(sub(p, a), d) / l2, 0.0, 1.0);
    return distance(p, add(a, mul(d, t)));
}

// Least-squares cubic fitting of a run of points with given end tangents, splitting where the
// error stays above the tolerance.
class CurveFitter {
public:
    // Keeps references to the points and the output, so both must outlive the fitter. The
    // tolerance is squared once because maxError returns squared distances.
    CurveFitter(const std::vector<Point>& pts, double tolerance, BezierPath& out)
        : pts_(pts), tol2_(tolerance * tolerance), out_(out) {}

    // Emits cubics from pts_[first] to pts_[last]; first must be below last. Both tangents are
    // directions into the run, so t2 points backwards from the last point. The start point is not
    // emitted, since the output must already stand on it.
    void fit(int first, int last, Point t1, Point t2) {
        const int n = last - first + 1;
        if (n == 2) {
            // Two points leave nothing to measure, so the handles are a third of the distance
            // long: points 9 apart get handles of length 3 along their tangents.
            const double d = distance(pts_[first], pts_[last]) / 3;
            emitCurve(add(pts_[first], mul(t1, d)), add(pts_[last], mul(t2, d)), pts_[last]);
            return;
        }
        std::vector<double> u = chordLengths(first, last);
        Point c1, c2;
        generate(first, last, u, t1, t2, c1, c2);
        int split = first + n / 2;
        double err = maxError(first, last, u, c1, c2, split);
        if (err < tol2_) {
            emitCurve(c1, c2, pts_[last]);
            return;
        }
        // Errors are squared, so this means less than four times the tolerance in distance. With a
        // tolerance of 2, tol2_ is 4 and the limit 64, a distance of 8. Worse fits are split at
        // once, as moving the parameters is unlikely to rescue them.
        if (err < 16 * tol2_) {
            for (int iteration = 0; iteration < 20; ++iteration) {
                reparameterize(first, last, u, c1, c2);
                generate(first, last, u, t1, t2, c1, c2);
                err = maxError(first, last, u, c1, c2, split);
                if (err < tol2_) {
                    emitCurve(c1, c2, pts_[last]);
                    return;
                }
            }
        }
        // The split point is strictly inside the run, so both neighbours exist. The tangent points
        // back towards the start, as the left half needs for its end; the right half takes it
        // negated, which makes the two curves meet smoothly.
        Point tc = normalized(sub(pts_[split - 1], pts_[split + 1]));
        if (length(tc) == 0)
            tc = normalized(sub(pts_[split - 1], pts_[split]));
        // Left before right: curves are appended to the output as they are found. Both halves
        // share the split point and are shorter than the run, so the recursion ends at two points
        // at the latest.
        fit(first, split, t1, tc);
        fit(split, last, mul(tc, -1), t2);
    }

private:
    static Point bezier(Point p0, Point p1, Point p2, Point p3, double t) {
        return cg::bezier::cubicAt(p0, p1, p2, p3, t);
    }

    void emitCurve(Point c1, Point c2, Point end) { out_.curveToPoint(end, c1, c2); }

    std::vector<double> chordLengths(int first, int last) const {
        std::vector<double> u(last - first + 1, 0.0);
        for (int i = first + 1; i <= last; ++i)
            u[i - first] = u[i - first - 1] + distance(pts_[i], pts_[i - 1]);
        const double total = u.back();
        // Scales the running lengths to 0..1: steps of 2, 3 and 5 give 0, 0.2, 0.5 and 1. A run
        // without length gets zeros instead of a division by zero.
        for (double& v : u)
            v = total > 0 ? v / total : 0;
        return u;
    }

    // With the end points and tangent directions fixed, only the two handle lengths are unknown.
    // The sums form the 2x2 least-squares system for them, and the determinants solve it by
    // Cramer's rule.
    void generate(int first, int last, const std::vector<double>& u, Point t1, Point t2, Point& c1,
                  Point& c2) const {
        const Point p0 = pts_[first], p3 = pts_[last];
        double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
        for (int i = first; i <= last; ++i) {
            const double t = u[i - first], s = 1 - t;
            const double b0 = s * s * s, b1 = 3 * t * s * s, b2 = 3 * t * t * s, b3 = t * t * t;
            const Point a0 = mul(t1, b1), a1 = mul(t2, b2);
            c00 += dot(a0, a0);
            c01 += dot(a0, a1);
            c11 += dot(a1, a1);
            // What remains of the sample after the share of the fixed end points is removed; the
            // two handles have to account for this.
            const Point tmp = sub(pts_[i], add(mul(p0, b0 + b1), mul(p3, b2 + b3)));
            x0 += dot(a0, tmp);
            x1 += dot(a1, tmp);
        }
        const double det = c00 * c11 - c01 * c01;
        double alphaL = det != 0 ? (x0 * c11 - x1 * c01) / det : 0;
        double alphaR = det != 0 ? (c00 * x1 - c01 * x0) / det : 0;
        const double segLength = distance(p0, p3);
        const double eps = 1e-6 * segLength;
        // A negative or tiny handle would fold the curve back or leave it without a usable
        // tangent, so both fall back to a third of the chord. The negated comparisons also catch
        // NaN.
        if (!(alphaL >= eps) || !(alphaR >= eps))
            alphaL = alphaR = segLength / 3;
        c1 = add(p0, mul(t1, alphaL));
        c2 = add(p3, mul(t2, alphaR));
    }

    // Returns the largest squared distance between a sample and the curve at that sample's
    // parameter, and sets split to its index. The end points are left out because the curve passes
    // through them, which also keeps split off the ends.
    double maxError(int first, int last, const std::vector<double>& u, Point c1, Point c2,
                    int& split) const {
        double worst = 0;
        split = first + (last - first + 1) / 2;
        for (int i = first + 1; i < last; ++i) {
            const Point q = bezier(pts_[first], c1, c2, pts_[last], u[i - first]);
            const Point d = sub(q, pts_[i]);
            const double e = dot(d, d);
            if (e >= worst) {
                worst = e;
                split = i;
            }
        }
        return worst;
    }

    // Moves each parameter one Newton step towards the place where the curve is nearest to its
    // sample, that is where the difference is perpendicular to the first derivative d1. The
    // following generate call then fits against better parameters.
    void reparameterize(int first, int last, std::vector<double>& u, Point c1, Point c2) const {
        const Point p0 = pts_[first], p3 = pts_[last];
        for (int i = first; i <= last; ++i) {
            const double t = u[i - first];
            const Point q = bezier(p0, c1, c2, p3, t);
            const double s = 1 - t;
            const Point d1 = add(add(mul(sub(c1, p0), 3 * s * s), mul(sub(c2, c1), 6 * s * t)),
                                 mul(sub(p3, c2), 3 * t * t));
            const Point d2 = add(mul(add(sub(c2, mul(c1, 2)), p0), 6 * s),
                                 mul(add(sub(p3, mul(c2, 2)), c1), 6 * t));
            const Point diff = sub(q, pts_[i]);
            const double num = dot(diff, d1);
            const double den = dot(d1, d1) + dot(diff, d2);
            // A step that cannot be computed leaves the parameter as it was; the clamp keeps the
            // others on the curve's 0..1 range.
            if (den != 0 && std::isfinite(num / den))
                u[i - first] = std::clamp(t - num / den, 0.0, 1.0);
        }
        // Keep the parameters ordered so the least-squares system stays sound.
        for (std::size_t i = 1; i < u.size(); ++i)
            u[i] = std::max(u[i], u[i - 1]);
    }

    const std::vector<Point>& pts_;
    double tol2_;
    BezierPath& out_;
};

bool isCorner(Point prev, Point p, Point next, double cornerAngle) {
    const Point a = sub(p, prev), b = sub(next, p);
    // The angle runs from 0 for going straight on to pi for turning back, and fabs makes left and
    // right turns equal. Going right and then up gives atan2(1, 0), 90 degrees, which is a corner
    // at the default limit of 60.
    const double angle = std::atan2(std::fabs(cross(a, b)), dot(a, b));
    return angle > cornerAngle;
}

// A run of two neighbouring points has nothing between its ends and counts as straight, so fitRun
// draws it as a line.
bool runIsStraight(const std::vector<Point>& pts, int first, int last, double tolerance) {
    for (int i = first + 1; i < last; ++i)
        if (segmentDistance(pts[i], pts[first], pts[last]) > tolerance)
            return false;
    return true;
}

// Fits the run pts[first..last] (a stretch between corners or ends).
void fitRun(BezierPath& out, const std::vector<Point>& pts, int first, int last, double tolerance,
            Point t1, Point t2) {
    if (runIsStraight(pts, first, last, tolerance)) {
        out.lineToPoint(pts[last]);
        return;
    }
    CurveFitter(pts, tolerance, out).fit(first, last, t1, t2);
}

Point startTangent(const std::vector<Point>& pts, int i) { return normalized(sub(pts[i + 1], pts[i])); }
Point endTangent(const std::vector<Point>& pts, int i) { return normalized(sub(pts[i - 1], pts[i])); }

} // namespace

std::vector<PathPolyline> pathPolylines(const BezierPath& path, double flatness) {
    std::vector<PathPolyline> out;
    PathPolyline current;
    Point pts[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        switch (path.elementAtIndex(i, pts)) {
        case BezierPathElement::MoveTo:
            finishPolyline(out, current);
            current.points.push_back(pts[0]);
            break;
        case BezierPathElement::LineTo:
            pushDistinct(current.points, pts[0]);
            break;
        case BezierPathElement::CurveTo: {
            // A curve with no point before it starts from its own end point, since there is no
            // current point to take.
            const Point start = current.points.empty() ? pts[2] : current.points.back();
            std::vector<Point> flat;
            cg::bezier::flattenCubic(start, pts[0], pts[1], pts[2], flatness, flat);
            for (Point p : flat)
                pushDistinct(current.points, p);
            break;
        }
        case BezierPathElement::ClosePath:
            current.closed = true;
            finishPolyline(out, current);
            break;
        }
    }
    finishPolyline(out, current);
    return out;
}

std::vector<Point> simplifyPolyline(const std::vector<Point>& points, double tolerance, bool closed) {
    if (points.size() < 3 || !(tolerance > 0))
        return points;
    // For a closed outline the start is repeated at the end, so the closing edge is measured like
    // the rest. The first chord then has no length and distances are taken to the start point.
    std::vector<Point> pts = points;
    if (closed)
        pts.push_back(points.front());
    std::vector<char> keep(pts.size(), 0);
    keep.front() = keep.back() = 1;
    std::vector<std::pair<std::size_t, std::size_t>> stack{{0, pts.size() - 1}};
    while (!stack.empty()) {
        // Copied, not bound by reference, because pop_back destroys the element. An explicit stack
        // keeps long strokes from causing deep recursion.
        const auto [a, b] = stack.back();
        stack.pop_back();
        double worst = -1;
        std::size_t index = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double d = segmentDistance(pts[i], pts[a], pts[b]);
            if (d > worst) {
                worst = d;
                index = i;
            }
        }
        if (worst > tolerance) {
            keep[index] = 1;
            stack.push_back({a, index});
            stack.push_back({index, b});
        }
    }
    std::vector<Point> result;
    for (std::size_t i = 0; i < pts.size(); ++i)
        if (keep[i])
            result.push_back(pts[i]);
    // Removes the repeated start again. Both ends are marked as kept, so the last entry is that
    // copy and at least one point remains.
    if (closed)
        result.pop_back();
    return result;
}

void appendFittedPolyline(BezierPath& out, const PathPolyline& polyline, double tolerance,
                          double cornerAngle) {
    const std::vector<Point>& src = polyline.points;
    if (src.empty())
        return;
    const int n = static_cast<int>(src.size());
    if (n == 1 || !polyline.closed) {
        out.moveToPoint(src.front());
        if (n == 1)
            return;
        // Corners split the open run into stretches fitted one by one.
        int first = 0;
        for (int i = 1; i < n; ++i) {
            // The test for the last point must come first, since isCorner would read src[i + 1]
            // past the end.
            if (i == n - 1 || isCorner(src[i - 1], src[i], src[i + 1], cornerAngle)) {
                fitRun(out, src, first, i, tolerance, startTangent(src, first), endTangent(src, i));
                first = i;
            }
        }
        return;
    }
    if (n == 2) {
        out.moveToPoint(src[0]);
        out.lineToPoint(src[1]);
        out.closePath();
        return;
    }
    // A closed ring: start at a corner when there is one, so that no stretch runs through it.
    std::vector<int> corners;
    for (int i = 0; i < n; ++i)
        if (isCorner(src[(i + n - 1) % n], src[i], src[(i + 1) % n], cornerAngle))
            corners.push_back(i);
    // Starting at a corner makes the ring's seam a real break. Without corners any point will do,
    // and the joins are smoothed below.
    const int start = corners.empty() ? 0 : corners.front();
    std::vector<Point> ring;
    ring.reserve(n + 1);
    for (int i = 0; i <= n; ++i)
        ring.push_back(src[(start + i) % n]);
    std::vector<int> breaks;
    if (corners.empty()) {
        // A ring without corners is cut into about four stretches: 10 points give 0, 2, 5, 7, 10.
        // With 3 points the list is 0, 0, 1, 2, 3, and unique removes the empty stretch.
        breaks = {0, n / 4, n / 2, 3 * n / 4, n};
        breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    } else {
        // Corner indices become offsets from the start: with 8 points and corners at 2 and 5 the
        // breaks are 0 and 3, then 8 for the return to the start.
        for (int c : corners)
            breaks.push_back((c - start + n) % n);
        breaks.push_back(n);
    }
    out.moveToPoint(ring.front());
    for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
        const int first = breaks[k], last = breaks[k + 1];
        Point t1 = startTangent(ring, first), t2 = endTangent(ring, last);
        // Smooth joins take their tangent from both neighbours.
        const auto smooth = [&](int i) {
            const Point prev = ring[(i + n - 1) % n], next = ring[(i + 1) % n];
            return normalized(sub(next, prev));
        };
        // Index n wraps to 0, so the last stretch arrives at the seam along the same direction in
        // which the first one leaves. The end tangent is negated because it must point back into
        // its stretch.
        if (corners.empty()) {
            t1 = smooth(first % n);
            t2 = mul(smooth(last % n), -1);
        }
        const bool closingLine = last == n && runIsStraight(ring, first, last, tolerance);
        if (closingLine)
            break;  // the close draws it
        fitRun(out, ring, first, last, tolerance, t1, t2);
    }
    out.closePath();
}

BezierPath bezierPathBySimplifyingPath(const BezierPath& path, double tolerance) {
    BezierPath out = path;
    out.removeAllPoints();
    // Without a usable tolerance the path's own flatness is used, so that curves can still be
    // turned into points.
    const double flatness = tolerance > 0 ? tolerance / 4 : path.flatness();
    for (const PathPolyline& line : pathPolylines(path, flatness)) {
        const std::vector<Point> pts = simplifyPolyline(line.points, tolerance, line.closed);
        // pathPolylines returns no empty polylines and simplifyPolyline keeps the first point, so
        // front() is valid here.
        out.moveToPoint(pts.front());
        for (std::size_t i = 1; i < pts.size(); ++i)
            out.lineToPoint(pts[i]);
        if (line.closed)
            out.closePath();
    }
    return out;
}

BezierPath bezierPathByFittingCurves(const BezierPath& path, double tolerance, double cornerAngle) {
    if (!(tolerance > 0))
        return path;
    // The copy is taken for its drawing settings; its elements are cleared before the fitted ones
    // are appended.
    BezierPath out = path;
    out.removeAllPoints();
    for (const PathPolyline& line : pathPolylines(path, tolerance / 4))
        appendFittedPolyline(out, line, tolerance, cornerAngle);
    return out;
}

} // namespace BezierPathFitting
