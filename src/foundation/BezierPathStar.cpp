/*
 * Builds closed star outlines by stepping angles round an ellipse fitted to the rectangle,
 * measured from the quarter turn where the sine is 1. Both builders place their corners through
 * the same ellipse helper, which pulls inner corners towards the centre by the given ratio. One
 * joins the corners with lines; the other joins inner corners with cubics that bend towards the
 * outer ones.
 */
#include "foundation/BezierPathStar.h"

#include "foundation/ZVGeometry.h"

#include <cmath>

namespace BezierPathStar {

namespace {

constexpr double kTop = 1.5707963267948966;
constexpr double kFullTurn = 6.283185307179586;

struct Ellipse {
    double cx, cy, rx, ry;
    explicit Ellipse(cg::Rect r)
        : cx(r.origin.x + r.size.width / 2), cy(r.origin.y + r.size.height / 2), rx(std::fabs(r.size.width) / 2),
          ry(std::fabs(r.size.height) / 2)
    {
    }
    cg::Point at(double angle, double scale) const
    {
        return {cx + rx * scale * std::cos(angle), cy + ry * scale * std::sin(angle)};
    }
};

} // namespace

cg::BezierPath bezierPathStarWithRect(cg::Rect rect, int sides, double relativeInnerRadius)
{
    const Ellipse e(rect);
    cg::BezierPath path;
    const int corners = 2 * sides;
    for (int k = 0; k < corners; ++k) {
        // Five sides give ten corners 36 degrees apart; even k lies on the outer ellipse, so k = 0
        // is the top.
        const double a = kTop + k * kFullTurn / corners;
        const cg::Point p = e.at(a, k % 2 == 0 ? 1.0 : relativeInnerRadius);
        if (k == 0)
            path.moveToPoint(p);
        else
            path.lineToPoint(p);
    }
    path.closePath();
    return path;
}

cg::BezierPath bezierPathStarWithRect2(cg::Rect rect, int sides, double relativeInnerRadius, double cornerRadius)
{
    cg::BezierPath path;
    if (sides < 1)
        return path;
    const Ellipse e(rect);
    const double step = kFullTurn / sides;
    // Starts at the inner corner half a step past the top, so the last curve, at k = sides, bends
    // round the top point and ends back here.
    cg::Point current = e.at(kTop + step / 2, relativeInnerRadius);
    path.moveToPoint(current);
    for (int k = 1; k <= sides; ++k) {
        const cg::Point inner = e.at(kTop + step / 2 + k * step, relativeInnerRadius);
        const cg::Point outer = e.at(kTop + k * step, 1.0);
        path.curveToPoint(inner, ZVPointLerp(cornerRadius, current, outer), outer);
        current = inner;
    }
    path.closePath();
    return path;
}

} // namespace BezierPathStar
