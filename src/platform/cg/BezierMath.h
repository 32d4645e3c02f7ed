#pragma once
// Curve arithmetic shared by BezierPath and CGPath: extremes, flattening and winding numbers.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/cg/Geometry.h"

namespace cg::bezier {

struct Box {
    double x1, y1, x2, y2;
    explicit Box(Point p) : x1(p.x), y1(p.y), x2(p.x), y2(p.y) {}
    void add(Point p) {
        x1 = std::min(x1, p.x);
        x2 = std::max(x2, p.x);
        y1 = std::min(y1, p.y);
        y2 = std::max(y2, p.y);
    }
    Rect rect() const { return makeRect(x1, y1, x2 - x1, y2 - y1); }
};

// The box of a non-empty list of points.
template <class Points>
Rect boxOfPoints(const Points& points) {
    Box box(points.front());
    for (const Point& p : points)
        box.add(p);
    return box.rect();
}

inline Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// Parameters in (0, 1) where one coordinate of the cubic has a zero derivative.
inline int cubicExtremaOneAxis(double p0, double p1, double p2, double p3, double out[2]) {
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    int n = 0;
    const auto keep = [&](double t) {
        if (t > 0 && t < 1)
            out[n++] = t;
    };
    if (std::fabs(a) < 1e-12) {
        if (std::fabs(b) > 1e-12)
            keep(-c / b);
        return n;
    }
    const double disc = b * b - 4 * a * c;
    if (disc < 0)
        return 0;
    const double s = std::sqrt(disc);
    keep((-b + s) / (2 * a));
    keep((-b - s) / (2 * a));
    return n;
}

inline void addCubicExtremes(Box& box, Point p0, Point p1, Point p2, Point p3) {
    box.add(p0);
    box.add(p3);
    // A coordinate of the curve lies between the least and the greatest of its control
    // points' (each point is a weighted mean of them): an axis on which both inner control
    // points lie within the box cannot take the curve out of it, and is not solved.
    double ts[4];
    int n = 0;
    if (!(p1.x >= box.x1 && p1.x <= box.x2 && p2.x >= box.x1 && p2.x <= box.x2))
        n += cubicExtremaOneAxis(p0.x, p1.x, p2.x, p3.x, ts);
    if (!(p1.y >= box.y1 && p1.y <= box.y2 && p2.y >= box.y1 && p2.y <= box.y2))
        n += cubicExtremaOneAxis(p0.y, p1.y, p2.y, p3.y, ts + n);
    for (int i = 0; i < n; ++i)
        box.add(cubicAt(p0, p1, p2, p3, ts[i]));
}

// Segments needed so that the chords stay within `tolerance` of the cubic (Wang's bound).
inline int cubicSegmentCount(Point p0, Point p1, Point p2, Point p3, double tolerance) {
    const double ax = p0.x - 2 * p1.x + p2.x, ay = p0.y - 2 * p1.y + p2.y;
    const double bx = p1.x - 2 * p2.x + p3.x, by = p1.y - 2 * p2.y + p3.y;
    const double m = std::sqrt(std::max(ax * ax + ay * ay, bx * bx + by * by));
    const double tol = std::max(tolerance, 1e-3);
    const double n = std::ceil(std::sqrt(0.75 * m / tol));
    if (!(n >= 1))
        return 1;
    return n > 4096 ? 4096 : static_cast<int>(n);
}

// Appends the chord end points (not p0) approximating the cubic.
inline void flattenCubic(Point p0, Point p1, Point p2, Point p3, double tolerance,
                         std::vector<Point>& out) {
    const int n = cubicSegmentCount(p0, p1, p2, p3, tolerance);
    // Power basis: p(t) = ((a t + b) t + c) t + p0.
    const double ax = -p0.x + 3 * (p1.x - p2.x) + p3.x, ay = -p0.y + 3 * (p1.y - p2.y) + p3.y;
    const double bx = 3 * (p0.x - 2 * p1.x + p2.x), by = 3 * (p0.y - 2 * p1.y + p2.y);
    const double cx = 3 * (p1.x - p0.x), cy = 3 * (p1.y - p0.y);
    const double dt = 1.0 / n;
    for (int i = 1; i < n; ++i) {
        const double t = i * dt;
        out.push_back({((ax * t + bx) * t + cx) * t + p0.x, ((ay * t + by) * t + cy) * t + p0.y});
    }
    out.push_back(p3);
}

// The two halves of a cubic split at t = 1/2, each as its four control points.
struct CubicHalves {
    Point left[4];
    Point right[4];
};
inline CubicHalves halveCubic(Point p0, Point p1, Point p2, Point p3) {
    const Point a{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
    const Point b{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    const Point c{(p2.x + p3.x) / 2, (p2.y + p3.y) / 2};
    const Point ab{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const Point bc{(b.x + c.x) / 2, (b.y + c.y) / 2};
    const Point m{(ab.x + bc.x) / 2, (ab.y + bc.y) / 2};
    return {{p0, a, ab, m}, {m, bc, c, p3}};
}

// Signed crossings of a rightward ray from p with the segment a → b (half-open in y so that
// joined segments count a shared vertex once).
inline int lineWinding(Point a, Point b, Point p) {
    if (a.y <= p.y) {
        if (b.y > p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) > 0)
            return 1;
    } else if (b.y <= p.y && (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y) < 0) {
        return -1;
    }
    return 0;
}

// Crossings with a cubic: pieces wholly to the right count as their chord, pieces wholly to
// the left or above / below count nothing, the rest is halved until it is tiny.
inline int cubicWinding(Point p0, Point p1, Point p2, Point p3, Point p, int depth) {
    const double y1 = std::min(std::min(p0.y, p1.y), std::min(p2.y, p3.y));
    const double y2 = std::max(std::max(p0.y, p1.y), std::max(p2.y, p3.y));
    if (p.y < y1 || p.y > y2)
        return 0;
    const double x1 = std::min(std::min(p0.x, p1.x), std::min(p2.x, p3.x));
    const double x2 = std::max(std::max(p0.x, p1.x), std::max(p2.x, p3.x));
    if (p.x > x2)
        return 0;
    if (p.x < x1 || depth >= 24 || (x2 - x1 < 1e-9 && y2 - y1 < 1e-9))
        return lineWinding(p0, p3, p);
    const CubicHalves h = halveCubic(p0, p1, p2, p3);
    return cubicWinding(h.left[0], h.left[1], h.left[2], h.left[3], p, depth + 1) +
           cubicWinding(h.right[0], h.right[1], h.right[2], h.right[3], p, depth + 1);
}

// True when p lies within `tolerance` of the segment a → b.
inline bool pointOnLine(Point a, Point b, Point p, double tolerance) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey <= tolerance * tolerance;
}

// True when p lies within `tolerance` of the cubic: pieces whose control box (grown by the
// tolerance) misses p are dropped, the rest is halved until it is as flat as its chord.
inline bool pointOnCubic(Point p0, Point p1, Point p2, Point p3, Point p, double tolerance, int depth) {
    const double x1 = std::min(std::min(p0.x, p1.x), std::min(p2.x, p3.x)) - tolerance;
    const double x2 = std::max(std::max(p0.x, p1.x), std::max(p2.x, p3.x)) + tolerance;
    const double y1 = std::min(std::min(p0.y, p1.y), std::min(p2.y, p3.y)) - tolerance;
    const double y2 = std::max(std::max(p0.y, p1.y), std::max(p2.y, p3.y)) + tolerance;
    if (p.x < x1 || p.x > x2 || p.y < y1 || p.y > y2)
        return false;
    // Flat enough: both inner control points lie on the chord.
    if (depth >= 30 || (pointOnLine(p0, p3, p1, tolerance / 4) && pointOnLine(p0, p3, p2, tolerance / 4)))
        return pointOnLine(p0, p3, p, tolerance);
    const CubicHalves h = halveCubic(p0, p1, p2, p3);
    return pointOnCubic(h.left[0], h.left[1], h.left[2], h.left[3], p, tolerance, depth + 1) ||
           pointOnCubic(h.right[0], h.right[1], h.right[2], h.right[3], p, tolerance, depth + 1);
}

} // namespace cg::bezier
