#pragma once
// Rectangle accessors of the drawing platform used inside the geometry kernel: the min, mid and
// max accessors standardise a negative width or height, containment includes the minimum
// edges and excludes the maximum ones, and the intersection of disjoint rectangles is the
// zero rectangle (as the platform's own rectangle intersection answers).
#include "platform/cg/Geometry.h"

#include <algorithm>
#include <cmath>

namespace kernel {

inline double rectMinX(const cg::Rect& r) { return std::min(r.origin.x, r.origin.x + r.size.width); }
inline double rectMaxX(const cg::Rect& r) { return std::max(r.origin.x, r.origin.x + r.size.width); }
inline double rectMinY(const cg::Rect& r) { return std::min(r.origin.y, r.origin.y + r.size.height); }
inline double rectMaxY(const cg::Rect& r) { return std::max(r.origin.y, r.origin.y + r.size.height); }
inline double rectMidX(const cg::Rect& r) { return r.origin.x + r.size.width * 0.5; }
inline double rectMidY(const cg::Rect& r) { return r.origin.y + r.size.height * 0.5; }
inline double rectWidth(const cg::Rect& r) { return std::fabs(r.size.width); }
inline double rectHeight(const cg::Rect& r) { return std::fabs(r.size.height); }

inline cg::Rect standardized(const cg::Rect& r)
{
    return {{rectMinX(r), rectMinY(r)}, {rectWidth(r), rectHeight(r)}};
}

inline bool pointInRect(const cg::Point& p, const cg::Rect& r)
{
    return p.x >= rectMinX(r) && p.x < rectMaxX(r) && p.y >= rectMinY(r) && p.y < rectMaxY(r);
}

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
