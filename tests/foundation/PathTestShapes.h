#pragma once
// Shapes the path-operation tests share.
#include <cmath>

#include "platform/cg/BezierPath.h"

namespace pathtest {

// A straight open path from a to b.
inline cg::BezierPath line(cg::Point a, cg::Point b) {
    cg::BezierPath p;
    p.moveToPoint(a);
    p.lineToPoint(b);
    return p;
}

// How many elements of `path` are of `kind`.
inline int countKind(const cg::BezierPath& path, cg::BezierPathElement kind) {
    int n = 0;
    for (cg::BezierPathElement k : path.kinds())
        n += k == kind;
    return n;
}

// Same element kinds and points, in order.
inline bool sameElements(const cg::BezierPath& a, const cg::BezierPath& b) {
    return a.kinds() == b.kinds() && a.points() == b.points();
}

// A square from (x, y), counter-clockwise unless asked otherwise: move, three lines, close.
inline cg::BezierPath square(double x, double y, double size, bool clockwise = false) {
    cg::BezierPath p;
    p.moveToPoint({x, y});
    if (clockwise) {
        p.lineToPoint({x, y + size});
        p.lineToPoint({x + size, y + size});
        p.lineToPoint({x + size, y});
    } else {
        p.lineToPoint({x + size, y});
        p.lineToPoint({x + size, y + size});
        p.lineToPoint({x, y + size});
    }
    p.closePath();
    return p;
}

inline cg::BezierPath circle(double cx, double cy, double r) {
    return cg::BezierPath::bezierPathWithOvalInRect(cg::makeRect(cx - r, cy - r, 2 * r, 2 * r));
}

// A star of `points` tips, the first pointing up.
inline cg::BezierPath star(double cx, double cy, double outer, double inner, int points) {
    cg::BezierPath p;
    for (int i = 0; i < 2 * points; ++i) {
        const double a = M_PI / 2 + i * M_PI / points;
        const double r = i % 2 ? inner : outer;
        const cg::Point q{cx + r * std::cos(a), cy + r * std::sin(a)};
        i == 0 ? p.moveToPoint(q) : p.lineToPoint(q);
    }
    p.closePath();
    return p;
}

} // namespace pathtest
