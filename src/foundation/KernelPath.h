#pragma once
// Element access shared by the bezier-path operations of the geometry kernel. Reads the path's
// raw storage so that walks over long paths copy nothing.
#include "platform/cg/BezierPath.h"

namespace kernel {

using Kind = cg::BezierPathElement;

inline Kind kindAt(const cg::BezierPath& path, int i)
{
    return path.kinds()[static_cast<std::size_t>(i)];
}

inline const cg::Point* pointsAt(const cg::BezierPath& path, int i)
{
    return path.points().data() + path.pointIndex(i);
}

// The on-path point of an element: a curve's end, a move's or line's point, a close's stored
// subpath start.
inline cg::Point onPathPoint(const cg::BezierPath& path, int i)
{
    const cg::Point* p = pointsAt(path, i);
    return kindAt(path, i) == Kind::CurveTo ? p[2] : p[0];
}

inline bool validIndex(const cg::BezierPath& path, int i)
{
    return i >= 0 && i < path.elementCount();
}

// Appends element i of `from` to `to` as it is.
inline void appendElement(cg::BezierPath& to, const cg::BezierPath& from, int i)
{
    const cg::Point* p = pointsAt(from, i);
    switch (kindAt(from, i)) {
    case Kind::MoveTo: to.moveToPoint(p[0]); break;
    case Kind::LineTo: to.lineToPoint(p[0]); break;
    case Kind::CurveTo: to.curveToPoint(p[2], p[0], p[1]); break;
    case Kind::ClosePath: to.closePath(); break;
    }
}

// A new path with the drawing settings of `settings` and no elements.
inline cg::BezierPath emptyCopy(const cg::BezierPath& settings)
{
    cg::BezierPath path = settings;
    path.removeAllPoints();
    return path;
}

} // namespace kernel
