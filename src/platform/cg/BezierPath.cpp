/*
 * Stores a path as three parallel parts: the kind of each element, the index of its first point,
 * and one flat list of points. Building calls go through append, which keeps the three in step,
 * and lines, curves and closes need a move before them. A close stores the start of its subpath as
 * its point, so the last point in the list is the current point after any element. Bounds, hit
 * tests, flattening and reversal walk the elements in order while tracking where each begins.
 * Stroking is handed to Qt by converting the path there and back.
 */
#include "platform/cg/BezierPath.h"

#include <QPainterPathStroker>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <numbers>

#include "platform/cg/BezierMath.h"
#include "platform/cg/QtStyles.h"

namespace cg {

namespace {

// Process-wide defaults, read once when a path is constructed; a later change leaves existing
// paths as they are. They are atomic so that threads may set and read them at the same time.
std::atomic<double> gDefaultFlatness{0.6};
std::atomic<double> gDefaultLineWidth{1.0};
std::atomic<double> gDefaultMiterLimit{10.0};
std::atomic<LineCapStyle> gDefaultCap{LineCapStyle::Butt};
std::atomic<LineJoinStyle> gDefaultJoin{LineJoinStyle::Miter};
std::atomic<WindingRule> gDefaultWinding{WindingRule::NonZero};

// Distance of the control points for a quarter circle of radius 1, 4/3 · tan(22.5°), the same
// value appendArcCurves computes for a quarter turn.
constexpr double kKappa = 0.5522847498;
constexpr double kDegrees = std::numbers::pi / 180.0;

} // namespace

BezierPath::BezierPath() : BezierPath(nullptr) {}

// A null resource selects the default one. The other two arrays take their allocator from kinds_,
// so kinds_ has to be declared before them in the class.
BezierPath::BezierPath(std::pmr::memory_resource* memory)
    : kinds_(memory ? memory : std::pmr::get_default_resource()), firstPoint_(kinds_.get_allocator()),
      points_(kinds_.get_allocator()), lineWidth_(gDefaultLineWidth),
      miterLimit_(gDefaultMiterLimit), flatness_(gDefaultFlatness), lineCap_(gDefaultCap), lineJoin_(gDefaultJoin),
      windingRule_(gDefaultWinding) {}

double BezierPath::defaultFlatness() { return gDefaultFlatness; }
void BezierPath::setDefaultFlatness(double f) { gDefaultFlatness = f; }
double BezierPath::defaultLineWidth() { return gDefaultLineWidth; }
void BezierPath::setDefaultLineWidth(double w) { gDefaultLineWidth = w; }
double BezierPath::defaultMiterLimit() { return gDefaultMiterLimit; }
void BezierPath::setDefaultMiterLimit(double l) { gDefaultMiterLimit = l; }
LineCapStyle BezierPath::defaultLineCapStyle() { return gDefaultCap; }
void BezierPath::setDefaultLineCapStyle(LineCapStyle s) { gDefaultCap = s; }
LineJoinStyle BezierPath::defaultLineJoinStyle() { return gDefaultJoin; }
void BezierPath::setDefaultLineJoinStyle(LineJoinStyle s) { gDefaultJoin = s; }
WindingRule BezierPath::defaultWindingRule() { return gDefaultWinding; }
void BezierPath::setDefaultWindingRule(WindingRule r) { gDefaultWinding = r; }

// --- Storage ---

void BezierPath::append(BezierPathElement kind, const Point* pts, int count) {
    // Most paths are a handful of elements: start with room for a few rather than growing
    // one element at a time.
    if (kinds_.size() == kinds_.capacity()) {
        // Kinds and first-point indexes grow together, to 8, 16, 32 and so on, since each element
        // adds exactly one entry to both.
        const std::size_t elements = std::max<std::size_t>(8, kinds_.size() * 2);
        kinds_.reserve(elements);
        firstPoint_.reserve(elements);
    }
    // Growing may move the points, so pts must not point into this path's own list; callers pass a
    // local copy or points of another path.
    if (points_.size() + std::size_t(count) > points_.capacity())
        points_.reserve(std::max<std::size_t>(16, std::max(points_.size() * 2, points_.size() + std::size_t(count))));
    kinds_.push_back(kind);
    // Recorded before the points are added, so that it is the index of the first of them.
    firstPoint_.push_back(static_cast<std::uint32_t>(points_.size()));
    points_.insert(points_.end(), pts, pts + count);
}

// After a close the next line or curve starts a new subpath at the old one's start, and needs a
// move of its own so that later walks find that start.
bool BezierPath::needsImplicitMove() const {
    return !kinds_.empty() && kinds_.back() == BezierPathElement::ClosePath;
}

// Searches backwards from the index, which counts itself, to the nearest move. The index must be
// below the element count.
Point BezierPath::subpathStart(int index) const {
    for (int i = index; i >= 0; --i)
        if (kinds_[i] == BezierPathElement::MoveTo)
            return points_[firstPoint_[i]];
    return {};
}

// An index out of range returns ClosePath and leaves pts untouched. Otherwise pts, if given, needs
// room for the element's points, which is three for a curve.
BezierPathElement BezierPath::elementAtIndex(int index, Point* pts) const {
    if (index < 0 || index >= elementCount())
        return BezierPathElement::ClosePath;
    const BezierPathElement kind = kinds_[index];
    if (pts) {
        const Point* src = &points_[firstPoint_[index]];
        std::copy(src, src + pointCountOfElement(kind), pts);
    }
    return kind;
}

// A close is skipped because its point isn't free: it repeats the subpath's move.
void BezierPath::setAssociatedPoints(const Point* pts, int index) {
    if (!pts || index < 0 || index >= elementCount())
        return;
    const BezierPathElement kind = kinds_[index];
    if (kind == BezierPathElement::ClosePath)
        return;
    std::copy(pts, pts + pointCountOfElement(kind), &points_[firstPoint_[index]]);
    if (kind == BezierPathElement::MoveTo) {
        // Moving the start must also move the copy held by the close, or currentPoint and bounds
        // would still use the old position. The scan stops at the next subpath.
        for (int i = index + 1; i < elementCount() && kinds_[i] != BezierPathElement::MoveTo; ++i)
            if (kinds_[i] == BezierPathElement::ClosePath)
                points_[firstPoint_[i]] = pts[0];
    }
}

// --- Building ---

void BezierPath::moveToPoint(Point p) {
    // The count before the append is the index the move is about to get; closePath looks up the
    // start through it.
    lastMove_ = elementCount();
    append(BezierPathElement::MoveTo, &p, 1);
}

// Ignored on an empty path, as there is no point to draw from. After a close the last point is the
// subpath's start, so the implicit move goes there.
void BezierPath::lineToPoint(Point p) {
    if (kinds_.empty())
        return;
    if (needsImplicitMove())
        moveToPoint(points_.back());
    append(BezierPathElement::LineTo, &p, 1);
}

void BezierPath::curveToPoint(Point end, Point cp1, Point cp2) {
    if (kinds_.empty())
        return;
    if (needsImplicitMove())
        moveToPoint(points_.back());
    // The end point comes first in the arguments but last in storage, which keeps points_.back()
    // the current point.
    const Point pts[3] = {cp1, cp2, end};
    append(BezierPathElement::CurveTo, pts, 3);
}

// Closing an empty or already closed path does nothing, so two closes never follow each other
// through this call.
void BezierPath::closePath() {
    if (kinds_.empty() || kinds_.back() == BezierPathElement::ClosePath)
        return;
    // Copied out first, because append may move the list this point lives in.
    const Point start = points_[firstPoint_[lastMove_]];
    append(BezierPathElement::ClosePath, &start, 1);
}

// On an empty path the current point is (0, 0), so the offset is taken as an absolute position.
// The relative line and curve are still ignored there.
void BezierPath::relativeMoveToPoint(Point d) {
    const Point c = currentPoint();
    moveToPoint({c.x + d.x, c.y + d.y});
}

void BezierPath::relativeLineToPoint(Point d) {
    const Point c = currentPoint();
    lineToPoint({c.x + d.x, c.y + d.y});
}

// Each of the three offsets is measured from the current point, not from the point before it.
void BezierPath::relativeCurveToPoint(Point end, Point cp1, Point cp2) {
    const Point c = currentPoint();
    curveToPoint({c.x + end.x, c.y + end.y}, {c.x + cp1.x, c.y + cp1.y}, {c.x + cp2.x, c.y + cp2.y});
}

// Drops the elements but keeps width, dash and the other settings, which flattening and reversal
// rely on when they start from a copy of the path.
void BezierPath::removeAllPoints() {
    kinds_.clear();
    firstPoint_.clear();
    points_.clear();
    lastMove_ = -1;
}

// Takes over the elements only; the settings of the other path are ignored.
void BezierPath::appendBezierPath(const BezierPath& other) {
    if (other.kinds_.empty())
        return;
    // The other path starts with a move, so it joins as whole subpaths.
    const auto base = static_cast<std::uint32_t>(points_.size());
    const int baseElement = elementCount();
    // `other` may be *this.
    const std::vector<Point> otherPoints(other.points_.begin(), other.points_.end());
    const std::vector<std::uint32_t> otherFirst(other.firstPoint_.begin(), other.firstPoint_.end());
    const std::vector<BezierPathElement> otherKinds(other.kinds_.begin(), other.kinds_.end());
    kinds_.insert(kinds_.end(), otherKinds.begin(), otherKinds.end());
    // Indexes are shifted by the number of points already here: with 4 points present, 0 and 1
    // become 4 and 5.
    for (std::uint32_t f : otherFirst)
        firstPoint_.push_back(f + base);
    points_.insert(points_.end(), otherPoints.begin(), otherPoints.end());
    // Uses the other path's own index, which is still the old one here even when a path is
    // appended to itself.
    lastMove_ = baseElement + other.lastMove_;
}

BezierPath BezierPath::bezierPathWithRect(const Rect& rect) {
    BezierPath p;
    p.appendBezierPathWithRect(rect);
    return p;
}

// Runs from the corner with the smallest x and y along the x axis first, counter-clockwise when y
// points up. The close supplies the fourth side.
void BezierPath::appendBezierPathWithRect(const Rect& rect) {
    const Rect r = rectStandardize(rect);
    const double x1 = r.origin.x, y1 = r.origin.y;
    const double x2 = x1 + r.size.width, y2 = y1 + r.size.height;
    moveToPoint({x1, y1});
    lineToPoint({x2, y1});
    lineToPoint({x2, y2});
    lineToPoint({x1, y2});
    closePath();
}

BezierPath BezierPath::bezierPathWithOvalInRect(const Rect& rect) {
    BezierPath p;
    p.appendBezierPathWithOvalInRect(rect);
    return p;
}

// Four quarter curves, starting and ending at the point with the largest x. For a circle of radius
// 1 about the origin, the first goes from (1, 0) to (0, 1) with control points (1, 0.552) and
// (0.552, 1).
void BezierPath::appendBezierPathWithOvalInRect(const Rect& rect) {
    const Rect r = rectStandardize(rect);
    const double rx = r.size.width / 2, ry = r.size.height / 2;
    const double cx = r.origin.x + rx, cy = r.origin.y + ry;
    const double kx = kKappa * rx, ky = kKappa * ry;
    const double x1 = r.origin.x, y1 = r.origin.y, x2 = cx + rx, y2 = cy + ry;
    moveToPoint({x2, cy});
    curveToPoint({cx, y2}, {x2, cy + ky}, {cx + kx, y2});
    curveToPoint({x1, cy}, {cx - kx, y2}, {x1, cy + ky});
    curveToPoint({cx, y1}, {x1, cy - ky}, {cx - kx, y1});
    curveToPoint({x2, cy}, {cx + kx, y1}, {x2, cy - ky});
    closePath();
}

BezierPath BezierPath::bezierPathWithRoundedRect(const Rect& rect, double xRadius, double yRadius) {
    BezierPath p;
    p.appendBezierPathWithRoundedRect(rect, xRadius, yRadius);
    return p;
}

void BezierPath::appendBezierPathWithRoundedRect(const Rect& rect, double xRadius, double yRadius) {
    const Rect r = rectStandardize(rect);
    // Each radius is limited to half its side, so opposite corners can meet but not overlap. A 100
    // by 40 rectangle with radii of 30 gets 30 and 20.
    const double rx = std::clamp(xRadius, 0.0, r.size.width / 2);
    const double ry = std::clamp(yRadius, 0.0, r.size.height / 2);
    // A corner needs both radii; if either is zero the corners are square and a plain rectangle is
    // added.
    if (!(rx > 0 && ry > 0)) {
        appendBezierPathWithRect(r);
        return;
    }
    const double x1 = r.origin.x, y1 = r.origin.y;
    const double x2 = x1 + r.size.width, y2 = y1 + r.size.height;
    const double kx = kKappa * rx, ky = kKappa * ry;
    moveToPoint({x1 + rx, y1});
    lineToPoint({x2 - rx, y1});
    curveToPoint({x2, y1 + ry}, {x2 - rx + kx, y1}, {x2, y1 + ry - ky});
    lineToPoint({x2, y2 - ry});
    curveToPoint({x2 - rx, y2}, {x2, y2 - ry + ky}, {x2 - rx + kx, y2});
    lineToPoint({x1 + rx, y2});
    curveToPoint({x1, y2 - ry}, {x1 + rx - kx, y2}, {x1, y2 - ry + ky});
    lineToPoint({x1, y1 + ry});
    curveToPoint({x1 + rx, y1}, {x1, y1 + ry - ky}, {x1 + rx - kx, y1});
    closePath();
}

// Adds an open polyline as a new subpath; the last point is not joined to the first. A single
// point leaves just a move.
void BezierPath::appendBezierPathWithPoints(const Point* pts, int count) {
    if (!pts || count <= 0)
        return;
    moveToPoint(pts[0]);
    for (int i = 1; i < count; ++i)
        lineToPoint(pts[i]);
}

namespace {

// Curves for an arc about `c` from angle `a0` through `sweep` (radians), one per quarter turn
// or part of one; the caller has already placed the current point at the arc's start.
void appendArcCurves(BezierPath& path, Point c, double r, double a0, double sweep) {
    // The small deduction keeps rounding from adding a piece: a full turn that comes out slightly
    // above 4 quarters still gives 4 curves. There is at least one curve for any sweep.
    const int n = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    const double step = sweep / n;
    // Length of the control arms along the tangents. It takes the sign of the step, so a clockwise
    // arc needs no separate case.
    const double k = 4.0 / 3.0 * std::tan(step / 4) * r;
    for (int i = 0; i < n; ++i) {
        const double s = a0 + step * i;
        // The last piece ends at the full sweep itself, so errors from adding up steps don't move
        // the end of the arc.
        const double e = i == n - 1 ? a0 + sweep : s + step;
        const double cs = std::cos(s), ss = std::sin(s), ce = std::cos(e), se = std::sin(e);
        path.curveToPoint({c.x + r * ce, c.y + r * se}, {c.x + r * cs - k * ss, c.y + r * ss + k * cs},
                          {c.x + r * ce + k * se, c.y + r * se - k * ce});
    }
}

} // namespace

// Angles are in degrees. The arc is joined to an existing path by a line to its start; an empty
// path begins with a move there.
void BezierPath::appendBezierPathWithArcWithCenter(Point center, double radius, double startAngle,
                                                   double endAngle, bool clockwise) {
    // Angles so far apart that their difference overflows have no sweep either.
    const double span = clockwise ? startAngle - endAngle : endAngle - startAngle;
    if (!std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(endAngle) || !std::isfinite(span))
        return;
    radius = std::fabs(radius);
    double sweep = 0;
    // Brings the sweep into (0, 360]. From 350 to 10 is 20 degrees counter-clockwise, or 340
    // clockwise. From 0 to 360 the remainder is 0 and becomes a full circle, while equal angles
    // give no sweep at all.
    if (startAngle != endAngle) {
        sweep = std::fmod(span, 360.0);
        // fmod keeps the sign of its first argument, so a span of -270 leaves -270 and becomes 90.
        if (sweep <= 0)
            sweep += 360.0;
        if (clockwise)
            sweep = -sweep;
    }
    const double a0 = startAngle * kDegrees;
    const Point start{center.x + radius * std::cos(a0), center.y + radius * std::sin(a0)};
    if (kinds_.empty())
        moveToPoint(start);
    else
        lineToPoint(start);
    if (sweep != 0 && radius > 0)
        appendArcCurves(*this, center, radius, a0, sweep * kDegrees);
}

// Rounds the corner at p1 between the lines to the current point and to p2. With (0, 0), p1 (10,
// 0), p2 (10, 10) and radius 2, the arc runs from (8, 0) to (10, 2) about (8, 2).
void BezierPath::appendBezierPathWithArcFromPoint(Point p1, Point p2, double radius) {
    if (kinds_.empty())
        return;
    const Point p0 = currentPoint();
    const double ux = p0.x - p1.x, uy = p0.y - p1.y, vx = p2.x - p1.x, vy = p2.y - p1.y;
    const double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
    // Compared with the product of the lengths below, this tests the sine of the angle, so the
    // test for points in one line doesn't depend on scale. It also rules out opposite directions,
    // whose sum would have length zero at lb.
    const double cross = ux * vy - uy * vx;
    // Non-finite lengths or cross products (points at or near infinity) leave no arc to draw.
    if (!(radius > 0) || lu == 0 || lv == 0 || std::fabs(cross) <= 1e-12 * lu * lv || !std::isfinite(radius) ||
        !std::isfinite(lu) || !std::isfinite(lv) || !std::isfinite(cross)) {
        lineToPoint(p1);
        return;
    }
    const Point u{ux / lu, uy / lu}, v{vx / lv, vy / lv};
    const double cosTheta = std::clamp(u.x * v.x + u.y * v.y, -1.0, 1.0);
    const double theta = std::acos(cosTheta);  // angle at p1 between the two lines
    // Distance from p1 to both tangent points: half the angle at p1, the radius and this length
    // form a right triangle. At 90 degrees it equals the radius.
    const double tangent = radius / std::tan(theta / 2);
    const Point t1{p1.x + u.x * tangent, p1.y + u.y * tangent};
    const Point t2{p1.x + v.x * tangent, p1.y + v.y * tangent};
    const double bx = u.x + v.x, by = u.y + v.y, lb = std::hypot(bx, by);
    const double centreDistance = radius / std::sin(theta / 2);
    const Point c{p1.x + bx / lb * centreDistance, p1.y + by / lb * centreDistance};
    lineToPoint(t1);
    // Turning left (p0 → p1 → p2) runs the arc counter-clockwise.
    const double turn = (p1.x - p0.x) * (p2.y - p1.y) - (p1.y - p0.y) * (p2.x - p1.x);
    // The arc turns by the supplement of the angle at p1, so a sharp corner gives a long arc and a
    // nearly straight one a short arc.
    const double sweep = (std::numbers::pi - theta) * (turn > 0 ? 1 : -1);
    appendArcCurves(*this, c, radius, std::atan2(t1.y - c.y, t1.x - c.x), sweep);
    // Land exactly on the tangent point.
    Point last[3];
    // The last element is a curve here, because appendArcCurves adds at least one; only its end
    // point is replaced.
    elementAtIndex(elementCount() - 1, last);
    last[2] = t2;
    setAssociatedPoints(last, elementCount() - 1);
}

// --- Queries ---

Point BezierPath::currentPoint() const {
    if (points_.empty())
        return {};
    return points_.back();
}

// Includes the control points, so it can be larger than bounds(), which follows the curve itself.
Rect BezierPath::controlPointBounds() const {
    return points_.empty() ? kRectZero : bezier::boxOfPoints(points_);
}

// The box around the drawn curve, found from its extremes. A move counts even if nothing is drawn
// from it, and an empty path gives the zero rectangle.
Rect BezierPath::bounds() const {
    if (points_.empty())
        return kRectZero;
    bezier::Box box(points_[0]);
    const int n = elementCount();
    Point current{};
    for (int i = 0; i < n; ++i) {
        const Point* p = &points_[firstPoint_[i]];
        switch (kinds_[i]) {
        case BezierPathElement::MoveTo:
        case BezierPathElement::LineTo:
        case BezierPathElement::ClosePath:
            box.add(p[0]);
            current = p[0];
            break;
        case BezierPathElement::CurveTo:
            bezier::addCubicExtremes(box, current, p[0], p[1], p[2]);
            current = p[2];
            break;
        }
    }
    return box.rect();
}

// Uses the non-zero rule whatever the path's own winding rule is, and counts points on the outline
// as inside.
bool BezierPath::containsPoint(Point p) const {
    return containsPoint(p, WindingRule::NonZero) || pointIsOnOutline(p);
}

bool BezierPath::pointIsOnOutline(Point p) const {
    if (kinds_.empty() || !pointIsFinite(p))
        return false;
    // Rounding leaves a point computed on the outline a few units in the last place off it.
    const double tolerance = 1e-9 * std::max({1.0, std::abs(p.x), std::abs(p.y)});
    Point start{}, current{};
    const int n = elementCount();
    for (int i = 0; i < n; ++i) {
        const Point* q = &points_[firstPoint_[i]];
        switch (kinds_[i]) {
        case BezierPathElement::MoveTo:
            start = current = q[0];
            break;
        case BezierPathElement::LineTo:
            if (bezier::pointOnLine(current, q[0], p, tolerance))
                return true;
            current = q[0];
            break;
        case BezierPathElement::CurveTo:
            if (bezier::pointOnCubic(current, q[0], q[1], q[2], p, tolerance, 0))
                return true;
            current = q[2];
            break;
        // Only a stored close adds this edge. The gap of an open subpath is not part of the
        // outline, although containsPoint fills as if it were closed.
        case BezierPathElement::ClosePath:
            if (bezier::pointOnLine(current, start, p, tolerance))
                return true;
            current = start;
            break;
        }
    }
    return false;
}

// Adds up signed crossings of a ray from the point over each subpath. Within two nested squares
// drawn the same way the sum is 2, which is inside by the non-zero rule and outside by even-odd.
bool BezierPath::containsPoint(Point p, WindingRule rule) const {
    if (kinds_.empty() || !pointIsFinite(p))
        return false;
    int winding = 0;
    Point start{}, current{};
    const int n = elementCount();
    for (int i = 0; i < n; ++i) {
        const Point* q = &points_[firstPoint_[i]];
        switch (kinds_[i]) {
        case BezierPathElement::MoveTo:
            // For the first move, and after a close, current equals start and the edge adds
            // nothing.
            winding += bezier::lineWinding(current, start, p);  // open subpaths fill as closed
            start = current = q[0];
            break;
        case BezierPathElement::LineTo:
            winding += bezier::lineWinding(current, q[0], p);
            current = q[0];
            break;
        case BezierPathElement::CurveTo:
            winding += bezier::cubicWinding(current, q[0], q[1], q[2], p, 0);
            current = q[2];
            break;
        case BezierPathElement::ClosePath:
            winding += bezier::lineWinding(current, start, p);
            current = start;
            break;
        }
    }
    // Closes the last subpath, which has no move after it to do so.
    winding += bezier::lineWinding(current, start, p);
    // Each crossing adds 1 or -1, so the sum is odd exactly when the number of crossings is.
    return rule == WindingRule::EvenOdd ? (winding & 1) != 0 : winding != 0;
}

// --- Settings ---

void BezierPath::setLineDash(const double* pattern, int count, double phase) {
    dash_.clear();
    dashPhase_ = 0;
    if (!pattern || count <= 0)
        return;
    dash_.assign(pattern, pattern + std::min(count, kMaxDashCount));
    dashPhase_ = phase;
}

// Each output may be null. The pattern buffer must hold the whole dash, so ask for the count first
// with a null pattern.
void BezierPath::getLineDash(double* pattern, int* count, double* phase) const {
    if (pattern)
        std::copy(dash_.begin(), dash_.end(), pattern);
    if (count)
        *count = static_cast<int>(dash_.size());
    if (phase)
        *phase = dashPhase_;
}

// --- New paths ---

BezierPath BezierPath::bezierPathByFlatteningPath() const { return bezierPathByFlatteningPath(flatness_); }

BezierPath BezierPath::bezierPathByFlatteningPath(double flatness) const {
    // Copying and then clearing carries the settings over to the result.
    BezierPath out = *this;
    out.removeAllPoints();
    out.kinds_.reserve(kinds_.size());
    out.firstPoint_.reserve(kinds_.size());
    out.points_.reserve(points_.size());
    Point current{};
    std::vector<Point> scratch;
    const int n = elementCount();
    for (int i = 0; i < n; ++i) {
        const Point* q = &points_[firstPoint_[i]];
        switch (kinds_[i]) {
        case BezierPathElement::MoveTo:
            out.moveToPoint(q[0]);
            current = q[0];
            break;
        case BezierPathElement::LineTo:
            out.append(BezierPathElement::LineTo, q, 1);
            current = q[0];
            break;
        case BezierPathElement::CurveTo:
            scratch.clear();
            // A smaller flatness gives more chords. A curve from (0, 0) to (100, 0) with control
            // points (0, 100) and (100, 100) becomes 14 lines at flatness 0.6. The end point is
            // added exactly, so the next element joins on.
            bezier::flattenCubic(current, q[0], q[1], q[2], flatness, scratch);
            for (const Point& s : scratch)
                out.append(BezierPathElement::LineTo, &s, 1);
            current = q[2];
            break;
        case BezierPathElement::ClosePath:
            out.append(BezierPathElement::ClosePath, q, 1);
            current = q[0];
            break;
        }
    }
    return out;
}

// Reverses each subpath in place, keeping the subpaths in their order. Move A, line B, line C,
// close becomes move C, line B, line A, close.
BezierPath BezierPath::bezierPathByReversingPath() const {
    BezierPath out = *this;
    out.removeAllPoints();
    const int n = elementCount();
    int begin = 0;
    while (begin < n) {
        // One subpath: a move, its drawing elements, and maybe a close.
        int end = begin + 1;
        while (end < n && kinds_[end] != BezierPathElement::MoveTo)
            ++end;
        // Index of the last drawn element, leaving out a close; for a lone move it is the move
        // itself, and the loop below adds nothing.
        int last = end - 1;
        const bool closed = kinds_[last] == BezierPathElement::ClosePath;
        if (closed)
            --last;
        // Starts where the subpath's drawing ended, which is the last point of that element.
        out.moveToPoint(points_[firstPoint_[last] + pointCountOfElement(kinds_[last]) - 1]);
        for (int i = last; i > begin; --i) {
            const Point* q = &points_[firstPoint_[i]];
            const Point* prev = &points_[firstPoint_[i - 1]];
            // An element begins at the last point of the one before it, so that is where the
            // reversed one ends.
            const Point before = prev[pointCountOfElement(kinds_[i - 1]) - 1];
            if (kinds_[i] == BezierPathElement::CurveTo)
                out.curveToPoint(before, q[1], q[0]);
            else
                out.lineToPoint(before);
        }
        if (closed)
            out.closePath();
        begin = end;
    }
    return out;
}

// Transforming the control points is enough, since an affine map of a cubic is the cubic of the
// mapped points. The points held by closes move along. Line width and dash lengths are not scaled.
void BezierPath::transformUsingAffineTransform(const AffineTransform& t) {
    for (Point& p : points_)
        p = t.transformPoint(p);
}

BezierPath BezierPath::bezierPathByStrokingPath() const {
    QPainterPathStroker stroker;
    // A width of zero or less is stroked as 1.
    stroker.setWidth(lineWidth_ > 0 ? lineWidth_ : 1.0);
    stroker.setCapStyle(toQtCap(lineCap_));
    stroker.setJoinStyle(toQtJoin(lineJoin_));
    stroker.setMiterLimit(miterLimit_);
    // Half the flatness, which is held to at least 0.01 so the threshold can't reach zero; the
    // default of 0.6 gives 0.3.
    stroker.setCurveThreshold(std::max(flatness_, 0.01) / 2);
    setQtDash(stroker, dash_, dashPhase_, lineWidth_);
    BezierPath out = fromQPainterPath(stroker.createStroke(toQPainterPath()));
    out.lineWidth_ = lineWidth_;
    out.lineCap_ = lineCap_;
    out.lineJoin_ = lineJoin_;
    out.miterLimit_ = miterLimit_;
    out.flatness_ = flatness_;
    // Pieces of a stroke outline can overlap, and even-odd would leave holes there. The dash isn't
    // carried over, as it is already cut into the outline.
    out.windingRule_ = WindingRule::NonZero;
    return out;
}

QPainterPath BezierPath::toQPainterPath() const {
    QPainterPath path;
    // Qt stores one element per point, three for a curve, so the point count is the better
    // estimate.
    path.reserve(static_cast<int>(points_.size()));
    path.setFillRule(windingRule_ == WindingRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill);
    const int n = elementCount();
    for (int i = 0; i < n; ++i) {
        const Point* q = &points_[firstPoint_[i]];
        switch (kinds_[i]) {
        case BezierPathElement::MoveTo: path.moveTo(q[0].x, q[0].y); break;
        case BezierPathElement::LineTo: path.lineTo(q[0].x, q[0].y); break;
        case BezierPathElement::CurveTo:
            path.cubicTo(q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y);
            break;
        case BezierPathElement::ClosePath: path.closeSubpath(); break;
        }
    }
    return path;
}

QPainterPath BezierPath::toQPainterPath(const AffineTransform& t) const {
    // The transform is applied to a copy, and this path stays unchanged.
    BezierPath moved = *this;
    moved.transformUsingAffineTransform(t);
    return moved.toQPainterPath();
}

// Only the geometry and the fill rule come from Qt; the other settings are the current defaults.
BezierPath BezierPath::fromQPainterPath(const QPainterPath& path) {
    BezierPath out;
    out.windingRule_ = path.fillRule() == Qt::OddEvenFill ? WindingRule::EvenOdd : WindingRule::NonZero;
    const int n = path.elementCount();
    out.kinds_.reserve(n);
    out.firstPoint_.reserve(n);
    out.points_.reserve(n);
    // Qt has no close element: a subpath of two or more segments that ends on its start is
    // closed, its final line (which Qt's closeSubpath adds) becoming the close.
    int subpathStart = -1;
    const auto finishSubpath = [&out, &subpathStart] {
        if (subpathStart < 0)
            return;
        // Elements drawn after the move. Move A, line B, line C, line A counts 3 and ends on A, so
        // it becomes move A, line B, line C, close. A single line back to its own start stays
        // open.
        const int drawn = out.elementCount() - subpathStart - 1;
        const Point start = out.points_[out.firstPoint_[subpathStart]];
        if (drawn >= 2 && out.points_.back() == start) {
            // Only a final line is replaced by the close. A final curve has a shape of its own and
            // is kept, with the close added after it. The three lists are shortened together to
            // stay in step.
            if (out.kinds_.back() == BezierPathElement::LineTo) {
                out.kinds_.pop_back();
                out.firstPoint_.pop_back();
                out.points_.pop_back();
            }
            out.closePath();
        }
        subpathStart = -1;
    };
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // Has to come before the new move, because closePath closes the subpath of the latest
            // move.
            finishSubpath();
            subpathStart = out.elementCount();
            out.moveToPoint({e.x, e.y});
            break;
        case QPainterPath::LineToElement:
            out.lineToPoint({e.x, e.y});
            break;
        case QPainterPath::CurveToElement:
            // Qt spreads a curve over three elements: this one holds the first control point, the
            // next two the second control point and the end. The test guards a list that stops
            // short, and the step below passes over the two extra elements.
            if (i + 2 < n) {
                const QPainterPath::Element c2 = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                out.curveToPoint({end.x, end.y}, {e.x, e.y}, {c2.x, c2.y});
            }
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    finishSubpath();
    return out;
}

// Compares exact coordinates and the settings too. The first-point indexes follow from the kinds
// and needn't be compared.
bool operator==(const BezierPath& a, const BezierPath& b) {
    return a.kinds_ == b.kinds_ && a.points_ == b.points_ && a.lineWidth_ == b.lineWidth_ &&
           a.miterLimit_ == b.miterLimit_ && a.flatness_ == b.flatness_ &&
           a.dashPhase_ == b.dashPhase_ && a.dash_ == b.dash_ && a.lineCap_ == b.lineCap_ &&
           a.lineJoin_ == b.lineJoin_ && a.windingRule_ == b.windingRule_;
}

// Leaves out the dash, cap and join. Equal paths still hash alike, and paths that differ only in
// those are told apart by ==.
std::size_t BezierPath::hash() const {
    std::size_t h = kinds_.size();
    const auto mix = [&h](double v) {
        if (v == 0)
            v = 0;  // -0 and 0 are equal, so they hash alike
        h ^= std::hash<double>{}(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    };
    for (BezierPathElement k : kinds_)
        mix(static_cast<double>(k));
    for (const Point& p : points_) {
        mix(p.x);
        mix(p.y);
    }
    mix(lineWidth_);
    mix(miterLimit_);
    mix(flatness_);
    mix(static_cast<double>(windingRule_));
    return h;
}

} // namespace cg
