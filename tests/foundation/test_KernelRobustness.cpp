// Paths from corrupt documents: huge, infinite and missing coordinates must give answers (any
// answers) without hanging, crashing or undefined behaviour in every kernel operation.
#include "foundation/BezierPathExtensions.h"
#include "foundation/BezierPathGeometry.h"
#include "foundation/BezierPathPartcode.h"
#include "foundation/BezierPathSegments.h"
#include "foundation/BezierPathSubpaths.h"
#include "foundation/BezierPathValue.h"
#include "foundation/ZVBezierGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Puts v into the curve's end, both controls and the following line, so one bad number reaches
// curve, line and closing edge alike. The start stays at the origin, which mixes ordinary and
// extreme values within one segment.
cg::BezierPath curveThrough(double v)
{
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({v, 0}, {0, v}, {v, v});
    p.lineToPoint({v, -v});
    p.closePath();
    return p;
}

TEST(KernelRobustness, ExtremeCoordinatesGiveAnswers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The steps fail differently: 1e30 no longer fits a 64-bit integer, the square of 1e300
    // overflows to infinity, and infinity minus infinity gives NaN, for which every ordered
    // comparison is false.
    for (const double v : {1e12, 1e30, 1e300, -1e300, inf, -inf, nan}) {
        SCOPED_TRACE(v);
        const cg::BezierPath p = curveThrough(v);
        // Results are dropped on purpose: the test passes when the calls return.
        BezierPathGeometry::length(p);
        BezierPathGeometry::pointOnPathAtLength(p, 5);
        BezierPathGeometry::bezierPathByTrimmingToLength(p, 5);
        BezierPathGeometry::bezierPathByTrimmingFromLength(p, 5);
        BezierPathGeometry::distanceFromStartOfPathAtPoint(p, {1, 1}, 3);
        BezierPathSegments::isStrokeHitByPoint(p, {1, 1});
        BezierPathSegments::intersectsRect(p, {{0, 0}, {10, 10}});
        cg::Point crossing;
        BezierPathSegments::intersectionWithLine(p, &crossing, {-5, 1}, {5, 1});
        BezierPathSegments::getPositionForPoint(p, {1, 1});
        double t = 0;
        // Called with the flag set and then clear, so both ways of reading the position are run.
        BezierPathSegments::segmentAndParameter(p, &t, 0.5, true);
        BezierPathSegments::segmentAndParameter(p, &t, 5, false);
        BezierPathSegments::lengthToSegment(p, 2, 0.5, &t);
        BezierPathPartcode::partcodeHitByPoint(p, {1, 1}, 4);
        BezierPathPartcode::insertControlPointAtPoint(p, {1, 1}, 4, 2);
        // Moving a control point changes its path, so it works on a copy and the later calls still
        // get the original p.
        cg::BezierPath moved = p;
        BezierPathPartcode::moveControlPointPartcode(moved, 4, {1, 1}, true, true, true);
        BezierPathSubpaths::checksum(p);
        BezierPathValue::hash(p);
        BezierPathExtensions::smoothedPath(p, 8);
        ZVNearestPointOnCurve({1, 1}, {{{0, 0}, {0, v}, {v, v}, {v, 0}}});
        // Near 1e30 neighbouring doubles are about 1.4e14 apart, so an error of 0.1 cannot be
        // resolved there and the measurement must end by other means.
        ZVCubicLength({{{0, 0}, {0, v}, {v, v}, {v, 0}}}, 0.1);
    }
}

} // namespace
