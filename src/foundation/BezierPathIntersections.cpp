/*
 * Finds where two Bezier outlines meet by cutting each into segments that carry both control
 * points and a polynomial form, then solving segment pairs according to their kinds. Straight
 * pairs are solved directly, a curve against a line through a cubic equation, and two curves by
 * subdividing until one piece is flat enough to be replaced by its chord. The solvers report
 * parameters and passing sides in one common form, which is turned into the public two-sided
 * record at the end. The line, winding and orientation queries run over the same segments, and
 * nothing is kept between calls.
 */
#include "foundation/BezierPathIntersections.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/BezierPathSegments.h"
#include "foundation/PathVector.h"
#include "foundation/ZVBezierGeometry.h"
#include "platform/cg/BezierMath.h"

using cg::BezierPath;
using cg::BezierPathElement;
using cg::Point;
using namespace pathvec;

namespace BezierPathIntersections {

namespace {

// How far outside 0 to 1 a computed parameter may fall and still count. curveLine clamps it back,
// so a meeting right at a segment's end is not lost to rounding.
constexpr double kParameterSlack = 0.0001;

using BezierPathSegments::CubicPowerForm;
using Poly = CubicPowerForm;

Poly cubicPoly(const ZVCubic& c) { return CubicPowerForm::fromCubic(c[0], c[1], c[2], c[3]); }

// For a straight segment poly.a[1] is the vector from start to end and the higher terms are zero,
// so pointAt works on both kinds and the solvers read a line's direction from it.
struct Segment {
    std::int64_t element = 0;
    bool curve = false;
    ZVCubic points{};  // a straight segment keeps its ends in points[0] and points[3]
    Poly poly{};
    Point start() const { return points[0]; }
    Point end() const { return points[3]; }
};

Segment straightSegment(std::int64_t element, Point from, Point to) {
    Segment s;
    s.element = element;
    s.points = {from, from, to, to};
    s.poly.a = {from, sub(to, from), Point{0, 0}, Point{0, 0}};
    return s;
}

Segment curveSegment(std::int64_t element, const ZVCubic& c) {
    Segment s;
    s.element = element;
    s.curve = true;
    s.points = c;
    s.poly = cubicPoly(c);
    return s;
}

// The segments of the first subpath as the segment cursor walks them; a close (or, with
// `implicitClose`, the end of an open subpath) is the line back to the subpath start.
std::vector<Segment> firstSubpathSegments(const BezierPath& path, bool implicitClose) {
    std::vector<Segment> segments;
    BezierPathSegments::SegmentCursor cursor(path);
    if (!cursor.start(0, implicitClose))
        return segments;
    while (cursor.advance()) {
        const Point from = cursor.currentPoint();
        if (cursor.isCurve()) {
            const auto& p = cursor.points();
            segments.push_back(curveSegment(cursor.elementIndex(), {from, p[0], p[1], p[2]}));
        } else {
            segments.push_back(straightSegment(cursor.elementIndex(), from, cursor.endPoint()));
        }
    }
    return segments;
}

// Real roots of c0 + c1 t + c2 t^2 + c3 t^3, ascending, with their multiplicities.
struct Root {
    double t;
    int multiplicity;
};

// Multiplicity tells a crossing from a touch: an odd root passes through the line, a double one
// turns back.
int cubicRoots(double c0, double c1, double c2, double c3, Root out[3]) {
    double roots[3];
    int multiplicities[3];
    const int n = BezierPathSegments::solveCubic(c0, c1, c2, c3, roots, multiplicities);
    for (int i = 0; i < n; ++i)
        out[i] = {roots[i], multiplicities[i]};
    std::sort(out, out + n, [](const Root& x, const Root& y) { return x.t < y.t; });
    return n;
}

// One meeting of two segments: parameters on both, their extents and how the first passes
// the second.
struct Pair {
    // t and tSpan belong to the first segment, u and uSpan to the second. A span of 0 is a point;
    // a negative uSpan means the second runs against the first along a shared stretch.
    double t = 0, u = 0, tSpan = 0, uSpan = 0;
    int startSide = 0, endSide = 0;
};

int signOf(double v) { return (v > 0) - (v < 0); }

// Straight against straight: first p + t d, second q + u e.
void lineLine(Point p, Point d, Point q, Point e, std::vector<Pair>& out) {
    const double ee = dot(e, e), dd = dot(d, d);
    const double w = cross(d, e);
    // Near zero the directions are parallel and dividing by w would give meaningless parameters.
    // Unlike in curveLine, the range test that follows has no slack.
    if (std::fabs(w) > 1e-10) {
        const double t = -cross(sub(p, q), e) / w, u = cross(sub(q, p), d) / w;
        if (t >= 0 && t <= 1 && u >= 0 && u <= 1) {
            // Direction (1, 0) across (0, 1) gives w = 1: the first goes from the second's left to
            // its right, side 1.
            const int side = w > 0 ? 1 : -1;
            out.push_back({t, u, 0, 0, side, side});
        }
        return;
    }
    // Parallel: they meet only on one line.
    const double scale = std::max({1.0, std::fabs(p.x), std::fabs(p.y), std::fabs(q.x), std::fabs(q.y)});
    const double onLine = 1e-9 * scale;
    // A second segment without length is a point. Its own span is reported as 1, because the
    // entire segment lies at the meeting.
    if (ee < 1e-20) {
        if (dd < 1e-20) {
            if (p == q)
                out.push_back({0, 0, 1, 1, 0, 0});
            return;
        }
        const double t = dot(sub(q, p), d) / dd;
        if (t >= 0 && t <= 1 && std::fabs(cross(sub(q, p), d)) / std::sqrt(dd) <= onLine)
            out.push_back({t, 0, 0, 1, 0, 0});
        return;
    }
    if (std::fabs(cross(sub(p, q), e)) / std::sqrt(ee) > onLine)
        return;
    // Where the first segment's ends fall, in the second's parameter. For p = (0, 0), d = (10, 0),
    // q = (4, 0), e = (10, 0) they are -0.4 and 0.6, so u runs from 0 to 0.6 and t from 0.4, where
    // the second begins, to 1.
    const double a = dot(sub(p, q), e) / ee, b = dot(sub(add(p, d), q), e) / ee;
    if ((a < 0 && b < 0) || (a > 1 && b > 1))
        return;
    const auto onFirst = [&](double along) {  // parameter on the first of a point of the second
        if (dd < 1e-20)
            return 0.0;
        return std::clamp(dot(sub(add(q, mul(e, along)), p), d) / dd, -1.0, 1.0);
    };
    const double u0 = std::clamp(a, 0.0, 1.0), u1 = std::clamp(b, 0.0, 1.0);
    const double t0 = (a >= 0 && a <= 1) ? 0.0 : onFirst(a < 0 ? 0 : 1);
    const double t1 = (b >= 0 && b < 1) ? 1.0 : onFirst(b < 0 ? 0 : 1);
    out.push_back({t0, u0, t1 - t0, u1 - u0, 0, 0});
}

// Curve (power form) against the straight q + u e.
void curveLine(const Poly& c, Point q, Point e, std::vector<Pair>& out) {
    const double ee = dot(e, e);
    if (ee < 1e-20)
        return;
    // With the line's start as origin, along is the position on the line in units of its length
    // and across the scaled offset from it, positive on the left. The curve meets the infinite
    // line at the roots of across; along then tells whether that spot is within the segment.
    const Point a0 = sub(c.a[0], q);
    const double along[4] = {dot(a0, e) / ee, dot(c.a[1], e) / ee, dot(c.a[2], e) / ee, dot(c.a[3], e) / ee};
    const double across[4] = {cross(e, a0), cross(e, c.a[1]), cross(e, c.a[2]), cross(e, c.a[3])};
    Root roots[3];
    const int n = cubicRoots(across[0], across[1], across[2], across[3], roots);
    for (int i = 0; i < n; ++i) {
        const double t = roots[i].t;
        if (!(t >= -kParameterSlack && t <= 1 + kParameterSlack))
            continue;
        const double u = ((along[3] * t + along[2]) * t + along[1]) * t + along[0];
        if (!(u >= -kParameterSlack && u <= 1 + kParameterSlack))
            continue;
        Pair pair{std::clamp(t, 0.0, 1.0), std::clamp(u, 0.0, 1.0), 0, 0, 0, 0};
        if (roots[i].multiplicity == 1) {
            // A rising offset means passing to the left, which is side -1.
            const double slope = across[1] + (2 * across[2] + 3 * across[3] * t) * t;
            pair.startSide = pair.endSide = -signOf(slope);
        } else if (roots[i].multiplicity == 2) {
            // Bending down at a touch means the curve stays on the right: it arrives heading left
            // (-1) and leaves heading right (1).
            const bool bendsDown = 6 * across[3] * t + 2 * across[2] < 0;
            pair.startSide = bendsDown ? -1 : 1;
            pair.endSide = -pair.startSide;
        } else {
            pair.startSide = pair.endSide = -signOf(across[3]);
        }
        out.push_back(pair);
    }
}

// The straight p + t d against a curve: the curve's answers mirrored.
void lineCurve(Point p, Point d, const Poly& c, std::vector<Pair>& out) {
    std::vector<Pair> mirrored;
    curveLine(c, p, d, mirrored);
    for (const Pair& m : mirrored) {
        // Exchanging the roles swaps the parameters and reverses the sides: a curve passing the
        // line from left to right is itself passed from right to left.
        Pair pair{m.u, m.t, m.uSpan, m.tSpan, -m.startSide, -m.endSide};
        if (pair.tSpan < 0)
            std::swap(pair.startSide, pair.endSide);
        out.push_back(pair);
    }
}

// --- Curve against curve ---

ZVCubic subCurve(const ZVCubic& c, double t0, double t1) {
    ZVCubic left, right, piece;
    ZVCubicSplit(c, &left, &right, t1);
    if (t1 <= 0)
        return {c[0], c[0], c[0], c[0]};
    // The left part's own 0 to 1 covers 0 to t1, so t0 is rescaled: for the stretch 0.25 to 0.5
    // the split is at 0.25 / 0.5 = 0.5.
    ZVCubicSplit(left, nullptr, &piece, t0 / t1);
    return piece;
}

// A Bezier curve stays within the hull of its control points, so the box may be too large but cuts
// nothing off, and boxes apart prove there is no meeting.
cg::bezier::Box controlBox(const ZVCubic& c) {
    cg::bezier::Box box(c[0]);
    for (int i = 1; i < 4; ++i)
        box.add(c[i]);
    return box;
}

bool boxesOverlap(const cg::bezier::Box& a, const cg::bezier::Box& b, double slack) {
    return a.x1 <= b.x2 + slack && b.x1 <= a.x2 + slack && a.y1 <= b.y2 + slack && b.y1 <= a.y2 + slack;
}

// Upper bound on the distance between curve and chord at equal parameters. Up to sign that
// difference is t(1 - t) times ((a2 + a3) + t a3); t(1 - t) is at most 1/4 and t at most 1, which
// gives this sum.
double bend(const ZVCubic& c) {
    const Poly p = cubicPoly(c);
    return (length(add(p.a[2], p.a[3])) + length(p.a[3])) / 4;
}

// Polishes a meeting found on chords with Newton steps on the curves themselves.
void refine(const Poly& a, const Poly& b, Pair& pair) {
    double t = pair.t, u = pair.u;
    Point f = sub(a.pointAt(t), b.pointAt(u));
    for (int i = 0; i < 8 && length(f) > 1e-13; ++i) {
        const Point da = a.derivativeAt(t), db = b.derivativeAt(u);
        const double det = cross(db, da);
        // Nearly parallel tangents leave the equations for the two steps without a usable
        // solution. The pair is written only after the loop, so each early return keeps the values
        // found on the chord.
        if (std::fabs(det) <= 1e-12 * length(da) * length(db))
            return;
        const double nt = t + cross(db, f) / det * -1;
        const double nu = u + cross(da, f) / det * -1;
        if (!(nt >= -kParameterSlack && nt <= 1 + kParameterSlack && nu >= -kParameterSlack &&
              nu <= 1 + kParameterSlack))
            return;
        const Point nf = sub(a.pointAt(nt), b.pointAt(nu));
        if (!(length(nf) < length(f)))
            return;
        t = nt;
        u = nu;
        f = nf;
    }
    pair.t = std::clamp(t, 0.0, 1.0);
    pair.u = std::clamp(u, 0.0, 1.0);
}

// Quarters the two parameter ranges recursively. a, b and out are references and must outlive the
// search. A meeting may be reported twice where neighbouring pieces share a border.
struct CurveSearch {
    const ZVCubic& a;
    const ZVCubic& b;
    Poly pa, pb;
    std::vector<Pair>& out;

    void search(double ta0, double ta1, double ub0, double ub1, int depth) {
        const ZVCubic ca = subCurve(a, ta0, ta1), cb = subCurve(b, ub0, ub1);
        if (!boxesOverlap(controlBox(ca), controlBox(cb), 1e-9))
            return;
        const double bendA = bend(ca), bendB = bend(cb);
        // Once either piece lies within 2e-5 of its chord, the flatter one is replaced by the
        // chord and solved against the other. Halving shrinks the bend roughly fourfold; the depth
        // limit ends the recursion in any case.
        if (bendA < 2e-5 || bendB < 2e-5 || depth > 40) {
            std::vector<Pair> found;
            if (bendA <= bendB)
                lineCurve(ca[0], sub(ca[3], ca[0]), cubicPoly(cb), found);
            else
                curveLine(cubicPoly(ca), cb[0], sub(cb[3], cb[0]), found);
            for (Pair p : found) {
                // Back to whole-curve parameters, which refine needs because pa and pb describe
                // the uncut curves: 0.5 on the piece from 0.25 to 0.5 becomes 0.25 + 0.5 * 0.25 =
                // 0.375.
                p.t = ta0 + p.t * (ta1 - ta0);
                p.u = ub0 + p.u * (ub1 - ub0);
                refine(pa, pb, p);
                out.push_back(p);
            }
            return;
        }
        const double tm = (ta0 + ta1) / 2, um = (ub0 + ub1) / 2;
        search(ta0, tm, ub0, um, depth + 1);
        search(ta0, tm, um, ub1, depth + 1);
        search(tm, ta1, ub0, um, depth + 1);
        search(tm, ta1, um, ub1, depth + 1);
    }
};

// Parameters in (0, 1) where x or y of the curve turns, with 0 and 1 around them.
std::vector<double> monotoneCuts(const ZVCubic& c) {
    // The derivative on each axis is quadratic, so an axis adds at most two turns and four slots
    // suffice.
    double ts[4];
    int n = cg::bezier::cubicExtremaOneAxis(c[0].x, c[1].x, c[2].x, c[3].x, ts);
    n += cg::bezier::cubicExtremaOneAxis(c[0].y, c[1].y, c[2].y, c[3].y, ts + n);
    std::vector<double> cuts{0, 1};
    cuts.insert(cuts.end(), ts, ts + n);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

// Two curves on one underlying cubic share a stretch: its ends are end points of either that
// lie on the other, and points in between lie on both.
bool coincidentStretch(const ZVCubic& a, const ZVCubic& b, Pair& pair) {
    constexpr double kOnCurve = 0.0001;
    struct Candidate {
        double t, u;
    };
    std::vector<Candidate> candidates;
    const auto onCurve = [&](Point p, const ZVCubic& c, double* t) {
        return ZVDistanceBetweenPoints(ZVNearestPointOnCurve(p, c, t), p) <= kOnCurve;
    };
    double t = 0;
    for (double u : {0.0, 1.0})
        if (onCurve(cg::bezier::cubicAt(b[0], b[1], b[2], b[3], u), a, &t))
            candidates.push_back({t, u});
    for (double s : {0.0, 1.0})
        if (onCurve(cg::bezier::cubicAt(a[0], a[1], a[2], a[3], s), b, &t))
            candidates.push_back({s, t});
    if (candidates.size() < 2)
        return false;
    const auto [lo, hi] = std::minmax_element(candidates.begin(), candidates.end(),
                                              [](const Candidate& x, const Candidate& y) { return x.t < y.t; });
    // Curves that merely share an end give candidates at about the same t, which is no stretch.
    if (hi->t - lo->t < 1e-6)
        return false;
    // Common ends do not prove an overlap, as two different arcs can join the same points, so
    // places in between are checked too.
    for (double f : {1.0 / 6, 1.0 / 3, 0.5, 2.0 / 3, 5.0 / 6}) {
        const Point p = cg::bezier::cubicAt(a[0], a[1], a[2], a[3], lo->t + f * (hi->t - lo->t));
        if (!onCurve(p, b, &t))
            return false;
    }
    // If b is the second half of a, t is 0.5 with span 0.5 and u is 0 with span 1. If that b ran
    // backwards, u would be 1 with span -1.
    pair = {lo->t, lo->u, hi->t - lo->t, hi->u - lo->u, 0, 0};
    return true;
}

void curveCurve(const Segment& a, const Segment& b, std::vector<Pair>& out) {
    Pair stretch;
    // Tested before the search, since along a shared stretch there is no single crossing for the
    // subdivision to close in on.
    if (boxesOverlap(controlBox(a.points), controlBox(b.points), 1e-9) &&
        coincidentStretch(a.points, b.points, stretch)) {
        out.push_back(stretch);
        return;
    }
    std::vector<Pair> found;
    CurveSearch search{a.points, b.points, a.poly, b.poly, found};
    const std::vector<double> ca = monotoneCuts(a.points), cb = monotoneCuts(b.points);
    for (std::size_t i = 0; i + 1 < ca.size(); ++i)
        for (std::size_t j = 0; j + 1 < cb.size(); ++j)
            search.search(ca[i], ca[i + 1], cb[j], cb[j + 1], 0);
    std::stable_sort(found.begin(), found.end(), [](const Pair& x, const Pair& y) { return x.t < y.t; });
    for (const Pair& p : found) {
        // Reports from pieces sharing a cut count as one only if both parameters agree within 1e-4
        // and the sides match.
        const bool duplicate = std::any_of(out.begin(), out.end(), [&](const Pair& q) {
            return q.startSide == p.startSide && q.endSide == p.endSide && std::fabs(q.t - p.t) < 1e-4 &&
                   std::fabs(q.u - p.u) < 1e-4;
        });
        if (!duplicate)
            out.push_back(p);
    }
}

// The crossing of a curve's loop with itself.
bool curveLoop(const Poly& c, Pair& pair) {
    const Point a1 = c.a[1], a2 = c.a[2], a3 = c.a[3];
    // A negative discriminant means that coordinate runs strictly one way and cannot take a value
    // twice, so there is no loop.
    if (a2.x * a2.x < 3 * a1.x * a3.x || a2.y * a2.y < 3 * a1.y * a3.y)
        return false;
    // With the two parameters written as s - r and s + r, equal points mean a1 + 2 s a2 + (3 s s +
    // r r) a3 = 0. Crossing this with a3 yields s = B / A, and with a2 yields 3 s s + r r = C / A.
    // For A = 2, B = 1, C = 1.68: s = 0.5, D = 0.84 - 0.75 = 0.09 and r = 0.3, so the loop closes
    // at 0.2 and 0.8.
    const double A = 2 * (a2.x * a3.y - a3.x * a2.y);
    const double B = a3.x * a1.y - a1.x * a3.y;
    const double C = 2 * (a1.x * a2.y - a2.x * a1.y);
    // s is the mean of two different parameters in 0 to 1, hence below 1. The test also catches A
    // = 0 before the division.
    if (std::fabs(B) >= std::fabs(A))
        return false;
    const double s = B / A;
    if (s < 0)
        return false;
    const double D = C / A - 3 * s * s;
    if (!(D > 0))
        return false;
    const double r = std::sqrt(D);
    if (s - r < 0 || s + r > 1)
        return false;
    // Sign of the cross product of the tangents at s - r and s + r, the same rule as in lineLine.
    const int side = signOf(C - 3 * B * s - 3 * A * D);
    pair = {s - r, s + r, 0, 0, side, side};
    return true;
}

void segmentPairs(const Segment& a, const Segment& b, std::vector<Pair>& out) {
    if (!a.curve && !b.curve)
        lineLine(a.start(), a.poly.a[1], b.start(), b.poly.a[1], out);
    else if (a.curve && !b.curve)
        curveLine(a.poly, b.start(), b.poly.a[1], out);
    else if (!a.curve)
        lineCurve(a.start(), a.poly.a[1], b.poly, out);
    else
        curveCurve(a, b, out);
}

// Without atEndOfFirst the first segment begins where the second ends, as where an outline returns
// to its start. Only point meetings qualify, so shared stretches survive the removal.
bool isJoint(const Pair& p, bool atEndOfFirst) {
    if (std::fabs(p.tSpan) >= 1e-10 || std::fabs(p.uSpan) >= 1e-10)
        return false;
    return atEndOfFirst ? (p.t >= 0.9999 && p.u <= 0.0001) : (p.t <= 0.0001 && p.u >= 0.9999);
}

BezierPathIntersection makeIntersection(const Segment& a, const Segment& b, const Pair& p) {
    BezierPathIntersection m;
    m.receiverHalf = {a.element, p.t, p.tSpan, p.uSpan >= 0 ? p.startSide : p.endSide,
                      p.uSpan >= 0 ? p.endSide : p.startSide};
    m.otherHalf = {b.element, p.u, p.uSpan, -p.startSide, -p.endSide};
    m.point = a.poly.pointAt(p.t);
    return m;
}

} // namespace

BezierPathIntersectionList allIntersectionsWithPath(const BezierPath& receiver, const BezierPath& path) {
    BezierPathIntersectionList list;
    // Decided by address, not content: an equal copy is treated as a separate path and its joints
    // are not dropped.
    const bool self = &receiver == &path;
    const std::vector<Segment> as = firstSubpathSegments(receiver, false);
    const std::vector<Segment> bs = self ? as : firstSubpathSegments(path, false);
    for (std::size_t ia = 0; ia < as.size(); ++ia) {
        std::vector<Pair> row;
        std::vector<std::size_t> rowOther;
        // Starting at ia considers each pair of segments once.
        for (std::size_t ib = self ? ia : 0; ib < bs.size(); ++ib) {
            std::vector<Pair> pairs;
            if (self && ia == ib) {
                Pair loop;
                if (as[ia].curve && curveLoop(as[ia].poly, loop))
                    pairs.push_back(loop);
            } else {
                segmentPairs(as[ia], bs[ib], pairs);
            }
            if (self && ib == ia + 1) {
                // Neighbours always meet where one ends and the next begins.
                for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
                    if (isJoint(*it, true)) {
                        // A reverse iterator's base is one past its element, so stepping on once
                        // makes base the joint itself. Other crossings of the two neighbours stay.
                        pairs.erase(std::next(it).base());
                        break;
                    }
            }
            // The first and last segments may meet where the subpath returns to its start. With
            // two segments in all, this and the test above apply to the same pair and drop both
            // joints.
            if (self && ia == 0 && ib + 1 == bs.size() && ib != ia) {
                const auto it = std::find_if(pairs.begin(), pairs.end(), [](const Pair& p) { return isJoint(p, false); });
                if (it != pairs.end())
                    pairs.erase(it);
            }
            for (const Pair& p : pairs) {
                row.push_back(p);
                rowOther.push_back(ib);
            }
        }
        // Sorting indices instead of the row keeps each pair matched with its entry in rowOther.
        std::vector<std::size_t> order(row.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return row[x].t < row[y].t; });
        for (std::size_t i : order)
            list.push_back(makeIntersection(as[ia], bs[rowOther[i]], row[i]));
    }
    return list;
}

bool firstIntersectionWithLine(const BezierPath& receiver, BezierPathIntersection* intersection,
                               Point lineStart, Point lineEnd) {
    const Point e = sub(lineEnd, lineStart);
    const Segment line = straightSegment(0, lineStart, lineEnd);
    double best = 2;
    bool seen = false;
    for (const Segment& s : firstSubpathSegments(receiver, true)) {
        std::vector<Pair> pairs;
        if (s.curve)
            curveLine(s.poly, lineStart, e, pairs);
        else
            lineLine(s.start(), s.poly.a[1], lineStart, e, pairs);
        for (const Pair& p : pairs) {
            seen = true;
            // A shared stretch may run against the line, so its nearest place can be its far end:
            // u = 0.6 with span -0.4 gives 0.2. The point is then computed there, not at the
            // pair's start.
            const double along = std::min(p.u, p.u + p.uSpan);
            if (along < best) {
                best = along;
                if (intersection) {
                    *intersection = makeIntersection(s, line, p);
                    intersection->point = add(lineStart, mul(e, best));
                }
            }
        }
    }
    return seen;
}

void getWinding(const BezierPath& receiver, std::int64_t* winding, std::uint64_t* hits, Point p) {
    std::int64_t w = 0;
    std::uint64_t h = 0;
    for (const Segment& s : firstSubpathSegments(receiver, true)) {
        const Point a = s.start(), b = s.end();
        if (!s.curve) {
            // A level edge leaves the winding alone and only scores a hit when the point lies on
            // it.
            if (a.y == p.y && b.y == p.y) {
                if (std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x))
                    ++h;
                continue;
            }
            // An edge owns its lower end but not its upper one, so a vertex at the point's height
            // between two rising edges counts once.
            const bool crosses = (a.y <= p.y && b.y > p.y) || (a.y > p.y && b.y <= p.y);
            if (!crosses || (a.x > p.x && b.x > p.x))
                continue;
            const double c = (a.y - p.y) * (b.x - a.x) - (a.x - p.x) * (a.y - b.y);
            if (c == 0)
                ++h;
            else if (c < 0 && a.y < b.y)
                ++w;
            else if (c > 0 && a.y > b.y)
                --w;
            continue;
        }
        const cg::bezier::Box box = controlBox(s.points);
        if (!(box.y1 <= p.y && box.y2 > p.y) || box.x1 > p.x)
            continue;
        // The curve lies wholly left of the point, so however it winds, its net crossings of this
        // height follow from its two ends.
        if (box.x2 < p.x) {
            if (a.y <= p.y && b.y > p.y)
                ++w;
            else if (a.y > p.y && b.y <= p.y)
                --w;
            continue;
        }
        // The probe starts outside the box and ends at the point, so u of 1 means the outline
        // passes through the point. It runs towards greater x, so a curve crossing it upward
        // passes to its left, with end side -1.
        const Point q{box.x1 - 1, p.y};
        std::vector<Pair> pairs;
        curveLine(s.poly, q, sub(p, q), pairs);
        for (const Pair& m : pairs) {
            if (m.u >= 1 - 1e-12) {
                ++h;
            } else if (m.endSide == 1) {
                --w;
            } else if (m.endSide == -1) {
                ++w;
            }
        }
    }
    if (winding)
        *winding = w;
    if (hits)
        *hits = h;
}

bool isClockwise(const BezierPath& receiver) {
    std::vector<double> ys;
    for (int i = 0; i < receiver.elementCount(); ++i) {
        Point pts[3];
        const BezierPathElement kind = receiver.elementAtIndex(i, pts);
        if (kind != BezierPathElement::ClosePath)
            ys.push_back(kind == BezierPathElement::CurveTo ? pts[2].y : pts[0].y);
    }
    if (ys.size() < 2)
        return true;
    // The test line goes through the middle of the widest gap between end point heights, which
    // keeps it off the vertices: heights 0, 0, 10, 10 give y0 = 5.
    std::sort(ys.begin(), ys.end());
    double gap = 0, y0 = 0;
    for (std::size_t i = 1; i < ys.size(); ++i) {
        if (ys[i] - ys[i - 1] > gap) {
            gap = ys[i] - ys[i - 1];
            y0 = (ys[i] + ys[i - 1]) / 2;
        }
    }
    if (!(gap > 0))
        return true;
    const cg::Rect bounds = receiver.bounds();
    BezierPathIntersection first;
    if (!firstIntersectionWithLine(receiver, &first, {cg::rectGetMinX(bounds) - 1, y0},
                                   {cg::rectGetMaxX(bounds) + 1, y0}))
        return true;
    const BezierPathIntersectionHalf& line = first.otherHalf;
    // Coming from outside on the left, an outline that rises at the first crossing has its inside
    // on the right, which is clockwise with y up. The line then passes it from left to right, side
    // 1; a falling one gives -1.
    return (line.parameterSpan < 0 ? line.endSide : line.startSide) != -1;
}

} // namespace BezierPathIntersections
