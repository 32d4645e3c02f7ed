#pragma once
// A bezier path with the platform's element model: move, line, curve (cp1, cp2, end) and
// close, drawing settings that travel with the path, and the platform's constructors.
//
// Behaviour pinned here because callers count elements and flat control-point indexes:
// - A close element stores one point, the start of its subpath (where the close returns to);
//   `elementAtIndex` reports it in points[0]. Editing a subpath's move updates its closes.
// - After a close, a line or curve first inserts an implicit move to the closed subpath's
//   start, so every subpath begins with a move. A line, curve or close with no current point
//   is ignored, and so is a close directly after a close.
// - `isEmpty` is true only for a path with no elements.
// Curves with the platform's kappa (0.5522847498) approximate quarter circles everywhere.
#include <QPainterPath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <vector>

#include "platform/cg/Geometry.h"
#include "platform/cg/Transform.h"

namespace cg {

class Font;

enum class BezierPathElement : std::uint8_t { MoveTo = 0, LineTo = 1, CurveTo = 2, ClosePath = 3 };
enum class LineCapStyle : std::uint8_t { Butt = 0, Round = 1, Square = 2 };
enum class LineJoinStyle : std::uint8_t { Miter = 0, Round = 1, Bevel = 2 };
enum class WindingRule : std::uint8_t { NonZero = 0, EvenOdd = 1 };

// Number of associated points of an element kind (close: its stored subpath start).
constexpr int pointCountOfElement(BezierPathElement kind) {
    return kind == BezierPathElement::CurveTo ? 3 : 1;
}

class BezierPath {
public:
    static constexpr int kMaxDashCount = 16;

    BezierPath();
    // A path whose lists of elements and points take their memory from `memory` (the heap's
    // when null). A copy of the path takes the heap's.
    explicit BezierPath(std::pmr::memory_resource* memory);

    // --- The platform's constructors (element sequences in y-up coordinates) ---
    // Rect (standardised): move (minX, minY), line (maxX, minY), line (maxX, maxY),
    // line (minX, maxY), close — 5 elements.
    static BezierPath bezierPathWithRect(const Rect& rect);
    // Oval: move (maxX, midY), curve to (midX, maxY), curve to (minX, midY), curve to
    // (midX, minY), curve to (maxX, midY), close — 6 elements, counter-clockwise.
    static BezierPath bezierPathWithOvalInRect(const Rect& rect);
    // Rounded rect with radii clamped to half the width / height; zero radii give the rect.
    // Otherwise: move (minX + rx, minY), line (maxX - rx, minY), curve to (maxX, minY + ry),
    // line (maxX, maxY - ry), curve to (maxX - rx, maxY), line (minX + rx, maxY),
    // curve to (minX, maxY - ry), line (minX, minY + ry), curve to (minX + rx, minY),
    // close — 10 elements, counter-clockwise; lines of zero length stay so counts are stable.
    static BezierPath bezierPathWithRoundedRect(const Rect& rect, double xRadius, double yRadius);
    static BezierPath fromQPainterPath(const QPainterPath& path);

    // --- Class defaults, taken by each new path ---
    static double defaultFlatness();
    static void setDefaultFlatness(double flatness);
    static double defaultLineWidth();
    static void setDefaultLineWidth(double width);
    static double defaultMiterLimit();
    static void setDefaultMiterLimit(double limit);
    static LineCapStyle defaultLineCapStyle();
    static void setDefaultLineCapStyle(LineCapStyle style);
    static LineJoinStyle defaultLineJoinStyle();
    static void setDefaultLineJoinStyle(LineJoinStyle style);
    static WindingRule defaultWindingRule();
    static void setDefaultWindingRule(WindingRule rule);

    // --- Elements ---
    int elementCount() const { return static_cast<int>(kinds_.size()); }
    // Fills up to three points (a curve: cp1, cp2, end). An index out of range answers
    // ClosePath and fills nothing.
    BezierPathElement elementAtIndex(int index, Point* points = nullptr) const;
    // Replaces the element's points (as many as its kind has). Ignored for a close (its point
    // follows its subpath's move) and for an index out of range.
    void setAssociatedPoints(const Point* points, int index);

    // --- Building ---
    void moveToPoint(Point p);
    void lineToPoint(Point p);
    void curveToPoint(Point end, Point controlPoint1, Point controlPoint2);
    void closePath();
    void relativeMoveToPoint(Point d);
    void relativeLineToPoint(Point d);
    void relativeCurveToPoint(Point end, Point controlPoint1, Point controlPoint2);
    void removeAllPoints();
    void appendBezierPath(const BezierPath& other);
    void appendBezierPathWithRect(const Rect& rect);
    void appendBezierPathWithOvalInRect(const Rect& rect);
    void appendBezierPathWithRoundedRect(const Rect& rect, double xRadius, double yRadius);
    // Move to the first point, lines to the rest.
    void appendBezierPathWithPoints(const Point* points, int count);
    // Angles in degrees, counter-clockwise unless `clockwise`. Starts with a line from the
    // current point to the arc's start (a move when the path is empty), then one curve per
    // quarter turn or part of one. Sweeps: counter-clockwise runs from start up to end
    // (adding whole turns so that it is 0 < sweep ≤ 360 unless the angles are equal);
    // clockwise runs down likewise. Equal angles add only the start point.
    void appendBezierPathWithArcWithCenter(Point center, double radius, double startAngle,
                                           double endAngle, bool clockwise = false);
    // The arc of `radius` tangent to the lines current point → point1 and point1 → point2:
    // a line to the first tangent point, then the arc to the second. Collinear points or a zero
    // radius give a line to point1; no current point does nothing.
    void appendBezierPathWithArcFromPoint(Point point1, Point point2, double radius);
    // The outline of one glyph of `font`, its origin at the current point (at (0, 0) when the
    // path is empty). Answers false, adding nothing, for a glyph the font lacks.
    bool appendBezierPathWithGlyph(std::uint32_t glyph, const Font& font);

    // --- Queries ---
    bool isEmpty() const { return kinds_.empty(); }
    // The end of the last element (a close: its subpath's start); (0, 0) when empty.
    Point currentPoint() const;
    bool hasCurrentPoint() const { return !kinds_.empty(); }
    // Tight bounds of the drawn outline (curve extremes, not their control points).
    // The zero rectangle for an empty path.
    Rect bounds() const;
    // Bounds of every point, control points included.
    Rect controlPointBounds() const;
    // The path itself and the area it encloses: true on the outline (open subpaths and lines
    // included) and inside it under the non-zero rule, whatever the path's own winding rule.
    bool containsPoint(Point p) const;
    // Fill containment under `rule`; open subpaths count as closed.
    bool containsPoint(Point p, WindingRule rule) const;
    // True when p lies on a drawn segment or curve (an implicit close of an open subpath is
    // not drawn).
    bool pointIsOnOutline(Point p) const;

    // --- Drawing settings ---
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }
    LineCapStyle lineCapStyle() const { return lineCap_; }
    void setLineCapStyle(LineCapStyle style) { lineCap_ = style; }
    LineJoinStyle lineJoinStyle() const { return lineJoin_; }
    void setLineJoinStyle(LineJoinStyle style) { lineJoin_ = style; }
    double miterLimit() const { return miterLimit_; }
    void setMiterLimit(double limit) { miterLimit_ = limit; }
    double flatness() const { return flatness_; }
    void setFlatness(double flatness) { flatness_ = flatness; }
    WindingRule windingRule() const { return windingRule_; }
    void setWindingRule(WindingRule rule) { windingRule_ = rule; }
    // At most kMaxDashCount entries are kept; a null pattern or count 0 removes the dash.
    void setLineDash(const double* pattern, int count, double phase);
    // Copies the pattern into `pattern` when given (room for lineDash().size() entries).
    void getLineDash(double* pattern, int* count, double* phase) const;
    const std::vector<double>& lineDash() const { return dash_; }
    double lineDashPhase() const { return dashPhase_; }

    // --- New paths ---
    // Curves replaced by lines no farther than `flatness` from the curve.
    BezierPath bezierPathByFlatteningPath() const;
    BezierPath bezierPathByFlatteningPath(double flatness) const;
    // Every subpath run backwards; closed subpaths stay closed.
    BezierPath bezierPathByReversingPath() const;
    // The outline of the stroke drawn with this path's width, cap, join, miter and dash.
    BezierPath bezierPathByStrokingPath() const;
    void transformUsingAffineTransform(const AffineTransform& transform);

    // --- Conversion for painting, stroking and hit-testing with Qt ---
    // A close becomes closeSubpath(); the winding rule becomes the fill rule.
    QPainterPath toQPainterPath() const;
    QPainterPath toQPainterPath(const AffineTransform& transform) const;

    // --- Raw storage, for the geometry kernel and archivers ---
    // kinds()[i] is element i; its points start at points()[pointIndex(i)].
    const std::pmr::vector<BezierPathElement>& kinds() const { return kinds_; }
    const std::pmr::vector<Point>& points() const { return points_; }
    int pointIndex(int element) const { return static_cast<int>(firstPoint_[element]); }

    BezierPath copy() const { return *this; }
    bool isEqual(const BezierPath& other) const { return *this == other; }
    friend bool operator==(const BezierPath& a, const BezierPath& b);
    std::size_t hash() const;

private:
    void append(BezierPathElement kind, const Point* pts, int count);
    // Start point of the subpath that element `index` belongs to.
    Point subpathStart(int index) const;
    bool needsImplicitMove() const;

    std::pmr::vector<BezierPathElement> kinds_;
    std::pmr::vector<std::uint32_t> firstPoint_;
    std::pmr::vector<Point> points_;
    int lastMove_ = -1;  // element index of the current subpath's move
    double lineWidth_;
    double miterLimit_;
    double flatness_;
    double dashPhase_ = 0;
    std::vector<double> dash_;
    LineCapStyle lineCap_;
    LineJoinStyle lineJoin_;
    WindingRule windingRule_;
};

} // namespace cg

template <>
struct std::hash<cg::BezierPath> {
    std::size_t operator()(const cg::BezierPath& p) const { return p.hash(); }
};
