#pragma once
// Paths derived from a path: parallel (offset) paths with joins, a smooth curve through the
// points, fillets, roughened, fragmented, zig-zag and wavy versions, the smallest corner
// angle, and a walk of the elements through a delegate.
//
// A positive offset lies to the left of the direction of travel in a y-up frame. Operations
// that build a path answer a new path with the receiver's drawing settings, and the receiver
// itself for an argument that changes nothing (offset 0, smoothing 0, amplitude 0).
#include <optional>

#include "platform/cg/BezierPath.h"

// Receives every element with its points (a curve: end, first and second control point;
// otherwise its point three times; fourth: the last on-path point of its subpath), the index
// of its subpath and whether that subpath is closed, and adds to the new path as it likes.
class BezierPathIterationDelegate {
public:
    virtual ~BezierPathIterationDelegate() = default;
    virtual void path(cg::BezierPath& newPath, int elementIndex, cg::BezierPathElement type,
                      const cg::Point points[4], int subPathIndex, bool subPathClosed, void* contextInfo) = 0;
};

// Option bits of threaded bars.
enum : unsigned {
    kThreadedBarClosed = 1,
    kThreadedBarJoinEnds = 2,
    kThreadedBarThreadLines = 4,
};

namespace BezierPathOffsets {

// --- Parallel and offset paths ---
// Every point moved sideways by d: move and line points by the normal of the direction that
// leaves them, a curve's first control point by the previous element's normal.
cg::BezierPath paralleloidPathWithOffset(const cg::BezierPath& path, double d);
// The receiver for d = 0, else the simple offset of the flattened receiver.
cg::BezierPath paralleloidPathWithOffset2(const cg::BezierPath& path, double d);
// The receiver for d = 0, else the joined offset of the flattened receiver with its own join.
cg::BezierPath paralleloidPathWithOffset22(const cg::BezierPath& path, double d);
// The offset polyline of a path of moves, lines and closes (curves are skipped) with miter,
// round or bevel joins; miters are limited by the receiver's miter limit.
cg::BezierPath paralleloidPathWithOffset3(const cg::BezierPath& path, double d,
                                          cg::LineJoinStyle joinStyle);
// The simple offset with a distance running linearly from d0 at the first element to d1 at
// the last (a one-element path takes d0).
cg::BezierPath offsetPathWithStartingOffset(const cg::BezierPath& path, double d0, double d1);
cg::BezierPath offsetPathWithStartingOffset2(const cg::BezierPath& path, double d0, double d1);

// --- Smoothing and corners ---
// Curves through the on-path points; s (clamped to 0 … 1) sets how far the control points
// reach. The receiver itself for s = 0 or an empty path.
cg::BezierPath bezierPathByInterpolatingPath(const cg::BezierPath& path, double s);
// A move to the point r from v towards a, a curve to the point r from v towards b with both
// control points at v.
cg::BezierPath filletPathForVertex(const cg::Point vertex[3], double filletSize);
// The smallest absolute turn at the on-path points; pi for fewer than two elements.
double minimumCornerAngle(const cg::BezierPath& path);

// --- Decorative outlines ---
// A copy whose line and curve points each move by (a r1, a r2), r uniform in [-0.5, 0.5);
// a = 0 takes the smaller side of the control-point bounds / 24.
cg::BezierPath bezierPathByRandomisingPoints(const cg::BezierPath& path, double amount);
// Every line of length L becomes ceil(L / f) lines of length f (the last ending at the line's
// end); lines of length 0 are dropped. A fragment length not above 0 answers a plain copy.
cg::BezierPath bezierPathWithFragmentedLineSegments(const cg::BezierPath& path, double f);

// The stroke outline fragmented into pieces of half the line width and randomised by a; the
// plain stroke outline when a is not above 0.
cg::BezierPath bezierPathWithRoughenedStrokeOutline(const cg::BezierPath& path, double amount);
// Vertices a to either side of the path every w along it, joined by lines (zig-zag) or by
// curves whose handles reach spread × a along the path (wave). The receiver itself for an
// amplitude or wavelength not above 0; a spread not above 0 gives the zig-zag.
cg::BezierPath bezierPathWithZig(const cg::BezierPath& path, double wavelength, double amplitude);
cg::BezierPath bezierPathWithWavelength(const cg::BezierPath& path, double wavelength, double amplitude,
                                        double spread);

// --- Walking the elements ---
// None for no delegate or an empty path; otherwise the path the delegate built.
std::optional<cg::BezierPath> bezierPathByIteratingWithDelegate(const cg::BezierPath& path,
                                                                BezierPathIterationDelegate* delegate,
                                                                void* contextInfo);

// --- Machine parts and marks ---
cg::BezierPath bezierPathWithStandardChainLink();
cg::BezierPath bezierPathWithStandardChainLinkFromPoint(cg::Point from, cg::Point to);
cg::BezierPath bezierPathWithSprocketPitch(double pitch, int numberOfTeeth);

cg::BezierPath bezierPathWithThreadedBarOfLength(double length, double diameter, double threadPitch,
                                                 unsigned options);
cg::BezierPath bezierPathWithThreadLinesOfLength(double length, double diameter, double threadPitch);
cg::BezierPath bezierPathWithHexagonHeadSideViewOfHeight(double height, double diameter,
                                                         unsigned options);
cg::BezierPath bezierPathWithBoltOfLength(double length, double threadDiameter, double threadPitch,
                                          double headDiameter, double headHeight,
                                          double shankLength, unsigned options);
cg::BezierPath bezierPathWithCropMarksForRect(const cg::Rect& rect, double length, double extension);
cg::BezierPath bezierPathWithCropMarksForRect(const cg::Rect& rect, double extension);

} // namespace BezierPathOffsets
