#pragma once
// A Core Graphics path: move, line, quadratic, cubic and close elements, walked in order.
// Geometry (tight bounds, containment, stroking) goes through BezierPath; quadratic curves
// become the exactly equal cubic (control points two thirds of the way to the quad's one).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/cg/BezierPath.h"
#include "platform/cg/Geometry.h"
#include "platform/cg/Transform.h"

namespace cg {

enum class CGPathElementType : std::uint8_t {
    MoveToPoint = 0,
    AddLineToPoint = 1,
    AddQuadCurveToPoint = 2,
    AddCurveToPoint = 3,
    CloseSubpath = 4,
};

// One element as the walk hands it out: 1 point (move, line), 2 (quad: control, end),
// 3 (curve: cp1, cp2, end) or none (close).
struct CGPathElement {
    CGPathElementType type;
    const Point* points;
};

constexpr int pointCountOfElement(CGPathElementType type) {
    switch (type) {
    case CGPathElementType::MoveToPoint:
    case CGPathElementType::AddLineToPoint: return 1;
    case CGPathElementType::AddQuadCurveToPoint: return 2;
    case CGPathElementType::AddCurveToPoint: return 3;
    case CGPathElementType::CloseSubpath: break;
    }
    return 0;
}

class CGPath {
public:
    CGPath() = default;

    // --- Building. Lines and curves with no current point are ignored; after a close they
    // start from the closed subpath's start. ---
    void moveToPoint(Point p);
    void addLineToPoint(Point p);
    void addQuadCurveToPoint(Point control, Point end);
    void addCurveToPoint(Point cp1, Point cp2, Point end);
    void closeSubpath();
    void addRect(const Rect& r);
    void addEllipseInRect(const Rect& r);
    void addRoundedRect(const Rect& r, double cornerWidth, double cornerHeight);
    // Radians; `clockwise` in y-up space.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addArcToPoint(Point p1, Point p2, double radius);
    void addLines(const Point* points, int count);
    void addPath(const CGPath& other, const AffineTransform& transform = {});

    // --- Walking ---
    int elementCount() const { return static_cast<int>(types_.size()); }
    CGPathElementType elementTypeAtIndex(int i) const { return types_[i]; }
    const Point* pointsAtIndex(int i) const { return points_.data() + firstPoint_[i]; }
    void apply(const std::function<void(const CGPathElement&)>& visit) const;

    // --- Queries ---
    bool isEmpty() const { return types_.empty(); }
    Point currentPoint() const;  // (0, 0) for an empty path
    // Every point, control points included; the null rectangle for an empty path.
    Rect boundingBox() const;
    // The drawn outline only; the null rectangle for an empty path.
    Rect pathBoundingBox() const;
    bool containsPoint(Point p, bool evenOdd, const AffineTransform& transform = {}) const;

    // --- New paths ---
    CGPath copy() const { return *this; }
    CGPath copyByTransformingPath(const AffineTransform& transform) const;
    CGPath copyByStrokingPath(double lineWidth, LineCapStyle cap, LineJoinStyle join,
                              double miterLimit, const AffineTransform& transform = {}) const;

    // --- Conversions ---
    static CGPath fromBezierPath(const BezierPath& path);
    BezierPath toBezierPath() const;
    static CGPath fromQPainterPath(const QPainterPath& path);
    QPainterPath toQPainterPath() const;

    friend bool operator==(const CGPath& a, const CGPath& b) {
        return a.types_ == b.types_ && a.points_ == b.points_;
    }
    bool isEqual(const CGPath& other) const { return *this == other; }
    std::size_t hash() const;

private:
    void append(CGPathElementType type, const Point* pts, int count);
    bool beginSegment();  // false when there is no current point

    std::vector<CGPathElementType> types_;
    std::vector<std::uint32_t> firstPoint_;
    std::vector<Point> points_;
    Point subpathStart_{};
    Point current_{};
    bool closed_ = false;
};

} // namespace cg

template <>
struct std::hash<cg::CGPath> {
    std::size_t operator()(const cg::CGPath& p) const { return p.hash(); }
};
