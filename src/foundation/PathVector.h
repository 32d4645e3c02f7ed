#pragma once
// Small inline vector arithmetic on cg::Point for the path algorithms of this folder, so the
// formulas read like the maths they implement.
#include <cmath>

#include "platform/cg/Geometry.h"

namespace pathvec {

using cg::Point;

inline Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
inline Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
inline Point mul(Point a, double s) { return {a.x * s, a.y * s}; }
inline double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
inline double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }
inline double length(Point a) { return std::hypot(a.x, a.y); }
inline double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
inline Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
// The unit vector along a; the zero vector stays zero.
inline Point normalized(Point a) {
    const double l = length(a);
    return l > 0 ? Point{a.x / l, a.y / l} : Point{0, 0};
}
// The left normal (a quarter turn counter-clockwise in a y-up frame).
inline Point leftNormal(Point a) { return {-a.y, a.x}; }

} // namespace pathvec
