#pragma once
// Addressing a bezier path by segment: segment i (i >= 1) is element i, drawn from the end of
// element i - 1. Positions along the path, points and normals at positions, stroke hit tests
// with padding, outline-versus-rectangle tests and the first crossing with a line. The cubic
// helpers and the segment cursor here are shared with the path intersection operations.
#include "platform/cg/BezierPath.h"

#include <array>

namespace BezierPathSegments {

struct BezierPathPosition {
    int elementIndex = 0;
    double parameter = 0;  // 0 at the segment's current point, 1 at its end
};

// A point and the (not normalised) tangent there.
struct PointInfo {
    cg::Point point;
    cg::Point tangent;
};

// A straight segment or line: points are start + u * direction, u from 0 to 1.
struct LineRecord {
    cg::Point start;
    cg::Point direction;
};

// Power form of a cubic: ((a3 t + a2) t + a1) t + a0. A straight segment is a0 = start,
// a1 = direction, a2 = a3 = 0.
struct CubicPowerForm {
    std::array<cg::Point, 4> a;
    static CubicPowerForm fromCubic(cg::Point p0, cg::Point p1, cg::Point p2, cg::Point p3);
    cg::Point pointAt(double t) const;
    cg::Point derivativeAt(double t) const;
};

// Walks the segments of one subpath.
class SegmentCursor {
public:
    explicit SegmentCursor(const cg::BezierPath& path) : path_(path) {}
    // False when the starting index is not below the element count - 1 or is not a move.
    bool start(int startElement, bool implicitClose);
    // Moves to the next segment of the subpath; false when the walk is over.
    bool advance();
    // Index 0 restarts the cursor; otherwise reads the segment of that element.
    void seek(int element);
    // Whether another segment of this subpath follows the current one.
    bool hasNextSegment() const;

    cg::BezierPathElement kind() const { return kind_; }
    int elementIndex() const { return index_; }
    int endIndex() const { return end_; }
    cg::Point currentPoint() const { return current_; }
    cg::Point subpathStart() const { return subpathStart_; }
    // Up to three points of the segment (a close's first point is the subpath start).
    const std::array<cg::Point, 3>& points() const { return points_; }
    // The segment's end point.
    cg::Point endPoint() const;
    // Length of the current segment (straight: the chord) at the cursor's tolerance.
    double segmentLength() const;
    bool isCurve() const { return kind_ == cg::BezierPathElement::CurveTo; }

private:
    void read(int element);
    void readClosing();

    const cg::BezierPath& path_;
    int end_ = 0;
    cg::Point subpathStart_;
    cg::BezierPathElement kind_ = cg::BezierPathElement::MoveTo;
    cg::Point current_;
    std::array<cg::Point, 3> points_{};
    int index_ = 0;
    bool implicitClose_ = false;
    bool finished_ = false;
};

// Cubic helpers of this toolkit (double precision; differ from ZVCubicLength).
double cubicLength(cg::Point p0, cg::Point p1, cg::Point p2, cg::Point p3, double tolerance);
// The parameter where the arc length from the start reaches `length`; the length actually
// used goes to `usedLength` when given.
double cubicParameterAtLength(cg::Point p0, cg::Point p1, cg::Point p2, cg::Point p3, double length,
                              double tolerance, double* usedLength = nullptr);
// Real roots of c0 + c1 t + c2 t^2 + c3 t^3 = 0 with their multiplicities; answers the count.
int solveCubic(double c0, double c1, double c2, double c3, double roots[3], int multiplicities[3]);

// Segments and positions
cg::Point currentpointForSegment(const cg::BezierPath& path, int segment);
cg::Point endPointForSegment(const cg::BezierPath& path, int element);
cg::Point getPointForPosition(const cg::BezierPath& path, BezierPathPosition position);
PointInfo getPointInfoForPosition(const cg::BezierPath& path, double fraction);
cg::Point getPointForPosition(const cg::BezierPath& path, double fraction, double offset);
double getNormalForPosition(const cg::BezierPath& path, double fraction);
double getPositionForPoint(const cg::BezierPath& path, cg::Point point);

// Measuring (first subpath)
double lengthToSegment(const cg::BezierPath& path, int segment, double parameter, double* totalLength);
int segmentAndParameter(const cg::BezierPath& path, double* parameter, double length, bool fractional);

// Hit tests
inline constexpr double kDefaultHitPadding = 5.0;
int segmentHitByPoint(const cg::BezierPath& path, cg::Point point, double* parameter, double padding);
int segmentHitByPoint(const cg::BezierPath& path, cg::Point point, double padding = kDefaultHitPadding);
bool isStrokeHitByPoint(const cg::BezierPath& path, cg::Point point, double padding = kDefaultHitPadding);
// Per-segment tests; `radius` is the reach (half the line width plus the padding).
bool straightLineHit(cg::Point start, cg::Point end, cg::Point point, double* parameter, double radius);
bool curvedLineHit(cg::Point point, cg::Point start, cg::Point end, cg::Point controlPoint1,
                   cg::Point controlPoint2, double* parameter, double radius);
bool intersectsRect(const cg::BezierPath& path, cg::Rect rect);

// Line crossings
bool intersectionWithLine(const cg::BezierPath& path, cg::Point* crossing, cg::Point lineStart, cg::Point lineEnd);
bool straightLineIntersection(double* lineParameter, double* segmentParameter, LineRecord segment, LineRecord line);
bool curvedIntersection(double* lineParameter, double* curveParameter, const CubicPowerForm& curve, LineRecord line);

} // namespace BezierPathSegments
