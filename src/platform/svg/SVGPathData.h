#pragma once
// The SVG path grammar, whole: every command in absolute and relative form, implicit
// repetition (further coordinate pairs after M are lines), commas or white space between
// numbers, arc flags written without separators, quadratic curves as exact cubics, S and T
// reflecting the previous control point, arcs as cubics (at most a quarter turn each),
// zero-radius arcs as lines. An error midway keeps what came before it, as SVG renderers do.
// Points go through `transform` into `out`, so callers bake their transforms in.
#include "platform/cg/BezierPath.h"
#include "platform/cg/Transform.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace svg {

struct PathDataResult {
    // The data stopped at an error (what came before it was kept).
    bool stoppedAtError = false;
    // The text of a number that was not finite or too large; the caller refuses the file.
    QString badNumber;
};

PathDataResult appendPathData(QStringView data, const cg::AffineTransform& transform, cg::BezierPath& out);

// An arc from `from` to `to` (endpoint parameters, radii corrected as SVG says) as cubics in
// user space, each handed to `curve(cp1, cp2, end)`; a zero radius gives one straight line
// (`curve` is called with the end points as controls).
template <typename Curve>
void arcToCubics(cg::Point from, double rx, double ry, double xAxisRotationDegrees, bool largeArc, bool sweep,
                 cg::Point to, Curve&& curve);

// A parsed path element's outline (the basic shapes too), transformed. The outlines made with
// a transform take their lists' memory from PathMemory.
cg::BezierPath rectPath(double x, double y, double w, double h, double rx, double ry, const cg::AffineTransform& t);
cg::BezierPath ellipsePath(double cx, double cy, double rx, double ry, const cg::AffineTransform& t);
// A polyline (or, closed, a polygon) through x, y pairs; an odd last number is dropped. The
// points are mapped by `t` when one is given.
cg::BezierPath pointsPath(const std::vector<double>& coordinates, bool close);
cg::BezierPath pointsPath(const std::vector<double>& coordinates, bool close, const cg::AffineTransform& t);

} // namespace svg

#include "platform/svg/SVGArc.inl"
