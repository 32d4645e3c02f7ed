/*
 * Keeps a path as element types plus one flat list of points, and leaves the harder geometry to
 * BezierPath. Shapes, arcs and stroke outlines are made there and replayed through the builders
 * here, while tight bounds and hit tests convert the whole path first. The builders share the
 * current point, the subpath's start and the closed flag, so elements have to go through them to
 * keep that state right. A path has to begin with a move. Quadratic curves exist only on this
 * side: they turn into cubics on conversion and stay cubics on the way back.
 */
#include "platform/cg/CGPath.h"

#include <cmath>

#include "platform/cg/BezierMath.h"
#include <numbers>

namespace cg {

// The offset is taken before the points go in, so it marks this element's first point. `pts` must
// not point into points_, since the insert may reallocate it.
void CGPath::append(CGPathElementType type, const Point* pts, int count) {
    types_.push_back(type);
    firstPoint_.push_back(static_cast<std::uint32_t>(points_.size()));
    points_.insert(points_.end(), pts, pts + count);
}

// Answers false when there is no current point, and the caller then drops its segment. After a
// close it first inserts a move to the closed subpath's start, so a rect at (0, 0) followed by one
// line has 5 + 2 elements.
bool CGPath::beginSegment() {
    if (types_.empty())
        return false;
    if (closed_)
        moveToPoint(subpathStart_);
    return true;
}

void CGPath::moveToPoint(Point p) {
    append(CGPathElementType::MoveToPoint, &p, 1);
    subpathStart_ = current_ = p;
    closed_ = false;
}

void CGPath::addLineToPoint(Point p) {
    if (!beginSegment())
        return;
    append(CGPathElementType::AddLineToPoint, &p, 1);
    current_ = p;
}

void CGPath::addQuadCurveToPoint(Point control, Point end) {
    if (!beginSegment())
        return;
    const Point pts[2] = {control, end};
    append(CGPathElementType::AddQuadCurveToPoint, pts, 2);
    current_ = end;
}

void CGPath::addCurveToPoint(Point cp1, Point cp2, Point end) {
    if (!beginSegment())
        return;
    const Point pts[3] = {cp1, cp2, end};
    append(CGPathElementType::AddCurveToPoint, pts, 3);
    current_ = end;
}

// Unlike BezierPath's close, this one stores no point; the start it returns to lives in
// subpathStart_.
void CGPath::closeSubpath() {
    if (types_.empty() || closed_)
        return;
    append(CGPathElementType::CloseSubpath, nullptr, 0);
    current_ = subpathStart_;
    closed_ = true;
}

void CGPath::addRect(const Rect& r) { addPath(fromBezierPath(BezierPath::bezierPathWithRect(r))); }

void CGPath::addEllipseInRect(const Rect& r) {
    addPath(fromBezierPath(BezierPath::bezierPathWithOvalInRect(r)));
}

void CGPath::addRoundedRect(const Rect& r, double cornerWidth, double cornerHeight) {
    addPath(fromBezierPath(BezierPath::bezierPathWithRoundedRect(r, cornerWidth, cornerHeight)));
}

void CGPath::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    BezierPath arc;
    // Seeding the helper with the current point makes it draw the joining line to the arc's start.
    // From (0, 0), an arc around (10, 0) with radius 5 from 0 to π/2 gives move (0, 0), line (15,
    // 0), curve to (10, 5), and only the last two are added. On an empty or just closed path the
    // arc begins with its own move.
    if (!types_.empty() && !closed_)
        arc.moveToPoint(current_);
    constexpr double toDegrees = 180.0 / std::numbers::pi;
    arc.appendBezierPathWithArcWithCenter(center, radius, startAngle * toDegrees, endAngle * toDegrees,
                                          clockwise);
    const CGPath piece = fromBezierPath(arc);
    // Continue the current subpath: skip the helper's own starting move.
    const int skip = (!types_.empty() && !closed_) ? 1 : 0;
    for (int i = skip; i < piece.elementCount(); ++i) {
        const Point* p = piece.pointsAtIndex(i);
        switch (piece.types_[i]) {
        case CGPathElementType::MoveToPoint: moveToPoint(p[0]); break;
        case CGPathElementType::AddLineToPoint: addLineToPoint(p[0]); break;
        case CGPathElementType::AddCurveToPoint: addCurveToPoint(p[0], p[1], p[2]); break;
        default: break;
        }
    }
}

void CGPath::addArcToPoint(Point p1, Point p2, double radius) {
    // Has to run before current_ is read: it may add the implicit move after a close, and the loop
    // below skips the helper's copy of that point.
    if (!beginSegment())
        return;
    BezierPath arc;
    arc.moveToPoint(current_);
    arc.appendBezierPathWithArcFromPoint(p1, p2, radius);
    const CGPath piece = fromBezierPath(arc);
    for (int i = 1; i < piece.elementCount(); ++i) {
        const Point* p = piece.pointsAtIndex(i);
        if (piece.types_[i] == CGPathElementType::AddLineToPoint)
            addLineToPoint(p[0]);
        else if (piece.types_[i] == CGPathElementType::AddCurveToPoint)
            addCurveToPoint(p[0], p[1], p[2]);
    }
}

void CGPath::addLines(const Point* pts, int count) {
    if (!pts || count <= 0)
        return;
    moveToPoint(pts[0]);
    for (int i = 1; i < count; ++i)
        addLineToPoint(pts[i]);
}

void CGPath::addPath(const CGPath& other, const AffineTransform& t) {
    // Without the copy, appending a path to itself would grow the list being read and the loop
    // would not end.
    const CGPath src = other;  // `other` may be *this
    for (int i = 0; i < src.elementCount(); ++i) {
        Point p[3];
        const int n = pointCountOfElement(src.types_[i]);
        // Points are mapped before replay, so the subpath start that a later close returns to is
        // already in transformed coordinates.
        for (int k = 0; k < n; ++k)
            p[k] = t.transformPoint(src.pointsAtIndex(i)[k]);
        switch (src.types_[i]) {
        case CGPathElementType::MoveToPoint: moveToPoint(p[0]); break;
        case CGPathElementType::AddLineToPoint: addLineToPoint(p[0]); break;
        case CGPathElementType::AddQuadCurveToPoint: addQuadCurveToPoint(p[0], p[1]); break;
        case CGPathElementType::AddCurveToPoint: addCurveToPoint(p[0], p[1], p[2]); break;
        case CGPathElementType::CloseSubpath: closeSubpath(); break;
        }
    }
}

// A close has no stored points, so the visitor must check the type before reading through the
// pointer.
void CGPath::apply(const std::function<void(const CGPathElement&)>& visit) const {
    for (int i = 0; i < elementCount(); ++i)
        visit(CGPathElement{types_[i], pointsAtIndex(i)});
}

Point CGPath::currentPoint() const { return types_.empty() ? Point{} : current_; }

// Control points count here, so the box can be larger than the drawn outline; pathBoundingBox
// gives the tight one.
Rect CGPath::boundingBox() const { return points_.empty() ? kRectNull : bezier::boxOfPoints(points_); }

Rect CGPath::pathBoundingBox() const {
    if (points_.empty())
        return kRectNull;
    return toBezierPath().bounds();
}

// The transform moves the path, not `p`, which is compared as given.
bool CGPath::containsPoint(Point p, bool evenOdd, const AffineTransform& t) const {
    BezierPath path = toBezierPath();
    if (!t.isIdentity())
        path.transformUsingAffineTransform(t);
    return path.containsPoint(p, evenOdd ? WindingRule::EvenOdd : WindingRule::NonZero);
}

CGPath CGPath::copyByTransformingPath(const AffineTransform& t) const {
    CGPath out;
    out.addPath(*this, t);
    return out;
}

CGPath CGPath::copyByStrokingPath(double lineWidth, LineCapStyle cap, LineJoinStyle join,
                                  double miterLimit, const AffineTransform& t) const {
    // The path is transformed before the width is set, so the pen itself is not scaled: under a
    // scale of 2, a width of 3 still strokes 3 wide.
    BezierPath path = toBezierPath();
    if (!t.isIdentity())
        path.transformUsingAffineTransform(t);
    path.setLineWidth(lineWidth);
    path.setLineCapStyle(cap);
    path.setLineJoinStyle(join);
    path.setMiterLimit(miterLimit);
    return fromBezierPath(path.bezierPathByStrokingPath());
}

CGPath CGPath::fromBezierPath(const BezierPath& path) {
    CGPath out;
    out.types_.reserve(path.elementCount());
    out.firstPoint_.reserve(path.elementCount());
    // An upper bound, as each close in the source holds a point that is not stored here.
    out.points_.reserve(path.points().size());
    for (int i = 0; i < path.elementCount(); ++i) {
        Point p[3];
        switch (path.elementAtIndex(i, p)) {
        case BezierPathElement::MoveTo: out.moveToPoint(p[0]); break;
        case BezierPathElement::LineTo: out.addLineToPoint(p[0]); break;
        case BezierPathElement::CurveTo: out.addCurveToPoint(p[0], p[1], p[2]); break;
        case BezierPathElement::ClosePath: out.closeSubpath(); break;
        }
    }
    return out;
}

BezierPath CGPath::toBezierPath() const {
    BezierPath out;
    Point current{};
    for (int i = 0; i < elementCount(); ++i) {
        const Point* p = pointsAtIndex(i);
        switch (types_[i]) {
        case CGPathElementType::MoveToPoint:
            out.moveToPoint(p[0]);
            current = p[0];
            break;
        case CGPathElementType::AddLineToPoint:
            out.lineToPoint(p[0]);
            current = p[0];
            break;
        case CGPathElementType::AddQuadCurveToPoint: {
            // Raises the quadratic to a cubic of the same shape by putting each control point two
            // thirds of the way from an end to the quadratic's control. From (0, 0) with control
            // (3, 3) and end (6, 0), c1 is (2, 2) and c2 is (4, 2).
            const Point c1{current.x + 2.0 / 3 * (p[0].x - current.x), current.y + 2.0 / 3 * (p[0].y - current.y)};
            const Point c2{p[1].x + 2.0 / 3 * (p[0].x - p[1].x), p[1].y + 2.0 / 3 * (p[0].y - p[1].y)};
            out.curveToPoint(p[1], c1, c2);
            current = p[1];
            break;
        }
        case CGPathElementType::AddCurveToPoint:
            out.curveToPoint(p[2], p[0], p[1]);
            current = p[2];
            break;
        case CGPathElementType::CloseSubpath:
            out.closePath();
            // A quadratic right after this would need the real start point, which after a close is
            // the subpath's start.
            current = out.currentPoint();
            break;
        }
    }
    return out;
}

CGPath CGPath::fromQPainterPath(const QPainterPath& path) {
    return fromBezierPath(BezierPath::fromQPainterPath(path));
}

QPainterPath CGPath::toQPainterPath() const { return toBezierPath().toQPainterPath(); }

std::size_t CGPath::hash() const {
    std::size_t h = types_.size();
    for (const Point& p : points_)
        for (double v : {p.x, p.y}) {
            // Turns -0.0 into 0.0; the two compare equal, so they must not give different hashes.
            if (v == 0)
                v = 0;
            h ^= std::hash<double>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        }
    // Types are mixed in too, as the same points can belong to different elements and a close adds
    // no point at all.
    for (CGPathElementType t : types_)
        h = h * 31 + static_cast<std::size_t>(t);
    return h;
}

} // namespace cg
