#pragma once
// Rectangle accessors of the drawing platform used inside the geometry kernel: the min, mid and
// max accessors standardise a negative width or height, containment includes the minimum
// edges and excludes the maximum ones, and the intersection of disjoint rectangles is the
// zero rectangle (as the platform's own rectangle intersection answers).
#include "platform/cg/Geometry.h"

#include <algorithm>
#include <cmath>

namespace kernel {

inline double rectMinX(const cg::Rect& r) { return cg::rectGetMinX(r); }
inline double rectMaxX(const cg::Rect& r) { return cg::rectGetMaxX(r); }
inline double rectMinY(const cg::Rect& r) { return cg::rectGetMinY(r); }
inline double rectMaxY(const cg::Rect& r) { return cg::rectGetMaxY(r); }
inline double rectMidX(const cg::Rect& r) { return cg::rectGetMidX(r); }
inline double rectMidY(const cg::Rect& r) { return cg::rectGetMidY(r); }
inline double rectWidth(const cg::Rect& r) { return cg::rectGetWidth(r); }
inline double rectHeight(const cg::Rect& r) { return cg::rectGetHeight(r); }

inline bool pointInRect(const cg::Point& p, const cg::Rect& r)
{
    return cg::rectContainsPoint(r, p);
}

// Grows (negative d) or shrinks the raw rectangle on every side, without the null answer of
// cg::rectInset for a rectangle that would turn inside out.
inline cg::Rect insetRect(const cg::Rect& r, double dx, double dy)
{
    return {{r.origin.x + dx, r.origin.y + dy}, {r.size.width - 2 * dx, r.size.height - 2 * dy}};
}

// The zero rectangle when the two do not overlap with a positive area.
inline cg::Rect intersectionOrZero(const cg::Rect& a, const cg::Rect& b)
{
    const double minX = std::max(rectMinX(a), rectMinX(b));
    const double maxX = std::min(rectMaxX(a), rectMaxX(b));
    const double minY = std::max(rectMinY(a), rectMinY(b));
    const double maxY = std::min(rectMaxY(a), rectMaxY(b));
    if (!(maxX > minX) || !(maxY > minY))
        return {};
    return {{minX, minY}, {maxX - minX, maxY - minY}};
}

inline bool rectsIntersect(const cg::Rect& a, const cg::Rect& b)
{
    return intersectionOrZero(a, b) != cg::Rect{};
}

} // namespace kernel
