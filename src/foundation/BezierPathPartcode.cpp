/*
 * Turns path points into integer codes and back, and builds the point searches and edits on that
 * numbering. A search yields a code; the functions that take a path and a code check it through
 * elementOf, and its low two bits then pick the point within the element. Dragging writes into the
 * given path, while insertion and deletion build a new one whose later elements have shifted, so
 * codes found before such an edit must be looked up again. The snapping angle is one value shared
 * by constrained drags on every path.
 */
#include "foundation/BezierPathPartcode.h"

#include "foundation/BezierPathSegments.h"
#include "foundation/BezierPathSubpaths.h"
#include "foundation/KernelPath.h"
#include "foundation/KernelRect.h"
#include "foundation/ZVBezierGeometry.h"

#include <cmath>

using namespace kernel;

PMPartcode ZVPartcodeForElementPoint(std::int64_t elementIndex, std::int64_t pointIndex)
{
    // The element index sits above two bits of point index, and the added 4 keeps 0 to 3 free to
    // mean no point. Element 3, point 2 gives (2 | 12) + 4 = 18.
    return ((pointIndex & 3) | (elementIndex << 2)) + 4;
}

PMPartcode ZVPartcodeForElement(std::int64_t elementIndex)
{
    return elementIndex * 4 + 4;
}

namespace BezierPathPartcode {

namespace {

// movePoint divides by this angle, so it has to stay above zero.
double gConstraintAngle = 0.261799387799;

// Element index of a part code that names an element of the path, or -1.
int elementOf(const cg::BezierPath& path, PMPartcode partcode)
{
    // The shifted code is the element index plus one, hence the comparison with the count itself:
    // with three elements 15 passes and 16 does not. kPartcodeNotFound is rejected here too. The
    // point index is not checked, so callers must allow for one the element lacks.
    if (partcode < 4 || (partcode >> 2) > path.elementCount())
        return -1;
    return static_cast<int>((partcode >> 2) - 1);
}

PMPartcode onPathPartcode(const cg::BezierPath& path, int element)
{
    // Point 2 is a curve's end; partcodeForElement reduces it to 0 for the other kinds, so one
    // request serves them all.
    return partcodeForElement(kindAt(path, element), element, 2);
}

// The tolerance square around q: minimum edges inside, maximum edges outside.
bool hits(cg::Point p, cg::Point q, double d)
{
    // The tolerance is the full side of the square, not a radius: 4 reaches 2 units to each side
    // of q.
    return pointInRect(p, {{q.x - d / 2, q.y - d / 2}, {d, d}});
}

cg::Point sub(cg::Point a, cg::Point b) { return {a.x - b.x, a.y - b.y}; }
cg::Point add(cg::Point a, cg::Point b) { return {a.x + b.x, a.y + b.y}; }

// Places the handle `opposite` on the far side of vertex v from the dragged handle q: through
// v at the same distance as q (coradial), or keeping its own distance from v.
cg::Point placedOpposite(cg::Point opposite, cg::Point v, cg::Point q, bool coradial)
{
    // With v at (0,0), q at (3,4) and the opposite handle at (-2,0), coradial gives (-3,-4);
    // otherwise the handle keeps its length 2 and lands at (-1.2,-1.6).
    if (coradial)
        return colinearPointForPoint(q, v);
    return colinearPointForPoint(q, v, std::hypot(opposite.x - v.x, opposite.y - v.y));
}

void setPoint(cg::BezierPath& path, int element, int pointIndex, cg::Point p)
{
    // The element must exist, since only its kind and point index are tested here. A close has no
    // point of its own to write.
    const Kind kind = kindAt(path, element);
    if (kind == Kind::ClosePath)
        return;
    cg::Point pts[3];
    const int n = kind == Kind::CurveTo ? 3 : 1;
    // An index the element lacks is dropped silently, whereas reading the same code answers the
    // on-path point.
    if (pointIndex >= n)
        return;
    // The path takes an element's points as a whole, so the untouched ones are copied along with
    // the changed one.
    std::copy(pointsAt(path, element), pointsAt(path, element) + n, pts);
    pts[pointIndex] = p;
    path.setAssociatedPoints(pts, element);
}

// Moves one point and then whatever hangs on it: handles travel with their vertex, and with
// colinear set the handle across the vertex swings round to stay in line.
void movePoint(cg::BezierPath& path, PMPartcode partcode, cg::Point q, bool colinear, bool coradial,
               bool constrain, bool nested)
{
    const int e = elementOf(path, partcode);
    if (e < 0)
        return;
    const int k = static_cast<int>(partcode & 3);
    const int n = path.elementCount();
    const Kind kind = kindAt(path, e);
    const bool closed = BezierPathSubpaths::subpathContainingElementIsClosed(path, e);
    // The old position and the constraint reference are read before anything is written, because
    // the later steps change the points they come from.
    const cg::Point old = controlPointForPartcode(path, partcode);
    // A missing neighbour is treated as a move, which carries no handles to adjust.
    const Kind nextKind = e + 1 < n ? kindAt(path, e + 1) : Kind::MoveTo;
    const Kind previousKind = e > 0 ? kindAt(path, e - 1) : Kind::MoveTo;
    const cg::Point reference = referencePointForConstrainedPartcode(path, partcode);

    if (constrain) {
        const cg::Point v = sub(q, reference);
        const double rho = std::hypot(v.x, v.y);
        const double theta = std::atan2(v.y, v.x);
        // Rounds the direction from the reference to the nearest multiple of the angle and keeps
        // the distance. With 15 degrees, 40 is 2.67 steps, becomes 3 and gives 45. The sign is put
        // back afterwards, so both turning directions snap alike.
        const double steps = std::fabs(theta) / gConstraintAngle;
        double whole = std::floor(steps);
        if (steps - whole > 0.5)
            whole += 1;
        const double snapped = std::copysign(whole * gConstraintAngle, theta);
        q = {reference.x + rho * std::cos(snapped), reference.y + rho * std::sin(snapped)};
    }
    if (kind == Kind::ClosePath)
        return;
    // Taken after snapping, so attached handles follow the place the point really goes to and not
    // the raw mouse position.
    const cg::Point delta = sub(q, old);

    if (kind == Kind::CurveTo) {
        const cg::Point* p = pointsAt(path, e);
        // Both handles at a dragged end point shift by the same delta, which keeps the tangent
        // there: moving the end from (10,0) to (12,1) moves each handle by (2,1).
        if (k == 2) {
            if (nextKind == Kind::CurveTo && e + 1 < n)
                setPoint(path, e + 1, 0, add(pointsAt(path, e + 1)[0], delta));
            setPoint(path, e, 1, add(p[1], delta));
            setPoint(path, e, 2, q);
        } else if (k == 1) {
            // The second control point belongs to the curve's end, so its partner is the first
            // control point of the following curve.
            if (colinear) {
                const cg::Point v = p[2];
                if (nextKind == Kind::CurveTo && e + 1 < n) {
                    setPoint(path, e + 1, 0, placedOpposite(pointsAt(path, e + 1)[0], v, q, coradial));
                } else if (closed) {
                    const int start = BezierPathSubpaths::subpathStartingElementForElement(path, e);
                    const int end = BezierPathSubpaths::subpathEndingElementForElement(path, e);
                    // On a closed outline the last curve meets the first one, found just after the
                    // starting move. Without the test for the ending element, a curve followed by
                    // a line halfway round would turn the handle at the start.
                    if (e == end && start >= 0 && start + 1 < n && kindAt(path, start + 1) == Kind::CurveTo)
                        setPoint(path, start + 1, 0, placedOpposite(pointsAt(path, start + 1)[0], v, q, coradial));
                }
            }
            setPoint(path, e, 1, q);
        } else {
            // The first control point belongs to the vertex where the previous element ends, so
            // its partner is that element's second control point.
            if (colinear) {
                if (previousKind == Kind::CurveTo && e > 0) {
                    const cg::Point v = pointsAt(path, e - 1)[2];
                    setPoint(path, e - 1, 1, placedOpposite(pointsAt(path, e - 1)[1], v, q, coradial));
                } else if (previousKind == Kind::MoveTo && e > 0 && closed) {
                    const int end = BezierPathSubpaths::subpathEndingElementForElement(path, e);
                    if (end >= 0 && kindAt(path, end) == Kind::CurveTo) {
                        const cg::Point v = pointsAt(path, e - 1)[0];
                        setPoint(path, end, 1, placedOpposite(pointsAt(path, end)[1], v, q, coradial));
                    }
                }
            }
            setPoint(path, e, 0, q);
        }
        return;
    }

    // A move or a line.
    setPoint(path, e, 0, q);
    // The following curve's first handle hangs on this point and must move with it to keep its
    // direction and length.
    if (nextKind == Kind::CurveTo && e + 1 < n)
        setPoint(path, e + 1, 0, add(pointsAt(path, e + 1)[0], delta));
    if (!nested && closed && kind == Kind::MoveTo && colinear) {
        // The first point of a closed outline drags the last one along, once.
        const int end = BezierPathSubpaths::subpathEndingElementForElement(path, e);
        // A subpath holding nothing but its move has no separate last point to drag.
        if (end > e) {
            const PMPartcode last = partcodeForElement(kindAt(path, end), end, 2);
            movePoint(path, last, q, true, coradial, constrain, true);
        }
    }
}

} // namespace

PMPartcode partcodeForElement(cg::BezierPathElement kind, std::int64_t elementIndex, std::int64_t pointIndex)
{
    // Kinds other than curves have one point, so any point index collapses to 0: at element 1,
    // point 2 gives 10 for a curve and 8 for a line.
    return ZVPartcodeForElementPoint(elementIndex, kind == cg::BezierPathElement::CurveTo ? pointIndex : 0);
}

std::int64_t elementIndexForPartcode(PMPartcode partcode)
{
    // Plain arithmetic with no path to check against; codes 0 to 3 give -1.
    return (partcode >> 2) - 1;
}

std::int64_t arrayIndexForPartcode(PMPartcode partcode)
{
    // Adding 4 leaves the low two bits alone, so the mask works without first subtracting it.
    return partcode & 3;
}

PMPartcode partcodeForLastPoint(const cg::BezierPath& path)
{
    const std::int64_t count = path.elementCount();
    if (count == 0)
        return 0;
    // The 6 is the usual 4 plus point index 2, a curve's end. Three elements ending in a curve
    // give 2 * 4 + 6 = 14.
    return (count - 1) * 4 + (kindAt(path, static_cast<int>(count - 1)) == Kind::CurveTo ? 6 : 4);
}

int elementTypeForPartcode(const cg::BezierPath& path, PMPartcode partcode)
{
    const int e = elementOf(path, partcode);
    return e < 0 ? -1 : static_cast<int>(kindAt(path, e));
}

bool isOnPathPartcode(const cg::BezierPath& path, PMPartcode partcode)
{
    if (partcode < 4)
        return false;
    // A code beyond the path has type -1 and so answers true here; a caller that needs a real
    // point must check the element as well, as deleteControlPointForPartcode does.
    return elementTypeForPartcode(path, partcode) != static_cast<int>(Kind::CurveTo) || (partcode & 3) == 2;
}

cg::Point controlPointForPartcode(const cg::BezierPath& path, PMPartcode partcode)
{
    const int e = elementOf(path, partcode);
    if (e < 0)
        return {};
    const int k = static_cast<int>(partcode & 3);
    // A point index beyond the element's points answers its on-path point.
    if (kindAt(path, e) == Kind::CurveTo && k < 3)
        return pointsAt(path, e)[k];
    return onPathPoint(path, e);
}

void setControlPoint(cg::BezierPath& path, cg::Point point, PMPartcode partcode)
{
    // Writes this one point only; moveControlPointPartcode is the call that takes neighbouring
    // handles along.
    const int e = elementOf(path, partcode);
    if (e >= 0)
        setPoint(path, e, static_cast<int>(partcode & 3), point);
}

PMPartcode partcodeHitByPoint(const cg::BezierPath& path, cg::Point point, double tolerance,
                              int startingFromElement, bool prioritiseOnPathPoints)
{
    // The negative inset grows the bounds by the same half tolerance that hits reaches, so this
    // quick rejection does not lose a point near the edge.
    const cg::Rect bounds = insetRect(path.controlPointBounds(), -tolerance / 2, -tolerance / 2);
    if (!pointInRect(point, bounds))
        return 0;
    const int n = path.elementCount();
    const int s = std::max(startingFromElement, 0);
    if (s + 1 >= n)
        return kPartcodeNotFound;
    // Each step tests the on-path point of element i together with the points of the element after
    // it, so the path's final point needs the extra test made when last is set.
    for (int i = s; i <= n - 2; ++i) {
        const int next = i + 1;
        const bool last = next == n - 1;
        const cg::Point* b = pointsAt(path, next);
        const cg::Point onPath = onPathPoint(path, i);
        const PMPartcode onPathCode = onPathPartcode(path, i);
        if (kindAt(path, next) == Kind::CurveTo) {
            // The priority holds within one step only: a control point met in an earlier step
            // still wins over an on-path point further along.
            if (prioritiseOnPathPoints) {
                if (hits(point, onPath, tolerance))
                    return onPathCode;
                for (int k = 2; k >= 0; --k) {
                    if (hits(point, b[k], tolerance))
                        return ZVPartcodeForElementPoint(next, k);
                }
            } else {
                // Handles come first here, so one lying on its vertex can still be grabbed. The
                // curve's end is left to the next step, where it is the on-path point, unless no
                // step follows.
                for (int k = 0; k <= (last ? 2 : 1); ++k) {
                    if (hits(point, b[k], tolerance))
                        return ZVPartcodeForElementPoint(next, k);
                }
                if (hits(point, onPath, tolerance))
                    return onPathCode;
            }
        } else {
            if (hits(point, onPath, tolerance))
                return onPathCode;
            if (last && hits(point, b[0], tolerance))
                return ZVPartcodeForElementPoint(next, 0);
        }
    }
    return kPartcodeNotFound;
}

ns::IndexSet partcodeContainedByRect(const cg::BezierPath& path, cg::Rect rect, double tolerance,
                                     int startingFromElement, bool prioritiseOnPathPoints)
{
    ns::IndexSet result;
    const int n = path.elementCount();
    const int s = std::max(startingFromElement, 0);
    // At least two elements must remain from the start, so a lone move is never selected.
    if (s + 2 > n)
        return result;
    for (int i = s; i < n; ++i) {
        // Only on-path points are collected; control points inside the rectangle are left out.
        if (pointInRect(onPathPoint(path, i), rect))
            result.addIndex(static_cast<std::size_t>(onPathPartcode(path, i)));
    }
    return result;
}

ns::IndexSet partcodesInRect(const cg::BezierPath& path, cg::Rect rect)
{
    return partcodeContainedByRect(path, rect, 0, 0, false);
}

int elementHitByPoint(const cg::BezierPath& path, cg::Point point, double tolerance, double* tValue,
                      cg::Point* nearestPoint)
{
    double t = 0;
    const int hit = BezierPathSegments::segmentHitByPoint(path, point, &t, tolerance);
    // Element 0 is the opening move and draws no segment, so a usable hit starts at 1. On a miss
    // the out values stay untouched, which nearestPointToPoint relies on.
    if (hit < 1)
        return -1;
    if (tValue)
        *tValue = t;
    if (nearestPoint)
        *nearestPoint = BezierPathSegments::getPointForPosition(path, BezierPathSegments::BezierPathPosition{hit, t});
    return hit;
}

cg::Point nearestPointToPoint(const cg::BezierPath& path, cg::Point point, double tolerance)
{
    // Starting from the query point makes a miss answer that point unchanged.
    cg::Point nearest = point;
    elementHitByPoint(path, point, tolerance, nullptr, &nearest);
    return nearest;
}

std::int64_t pointInNSPointArray(cg::Point point, const cg::Point* points, std::int64_t count, double tolerance,
                                 bool reverse)
{
    if (!points)
        return kPartcodeNotFound;
    for (std::int64_t j = 0; j < count; ++j) {
        // Reversing changes only which of several overlapping points is found first; the answer is
        // still the index in the array as given.
        const std::int64_t i = reverse ? count - 1 - j : j;
        if (hits(point, points[i], tolerance))
            return i;
    }
    return kPartcodeNotFound;
}

ns::IndexSet rectContainsNSPointArray(cg::Rect rect, const cg::Point* points, std::int64_t count, bool reverse)
{
    ns::IndexSet result;
    if (!points)
        return result;
    for (std::int64_t j = 0; j < count; ++j) {
        const std::int64_t i = reverse ? count - 1 - j : j;
        if (pointInRect(points[i], rect))
            result.addIndex(static_cast<std::size_t>(i));
    }
    return result;
}

std::int64_t firstRectContainsNSPointArray(cg::Rect rect, const cg::Point* points, std::int64_t count, bool reverse)
{
    const ns::IndexSet set = rectContainsNSPointArray(rect, points, count, reverse);
    return set.isEmpty() ? kPartcodeNotFound : static_cast<std::int64_t>(set.firstIndex());
}

cg::Point colinearPointForPoint(cg::Point point, cg::Point centrePoint)
{
    // Point reflection through the centre: (3,1) about (5,5) gives (7,9).
    return {2 * centrePoint.x - point.x, 2 * centrePoint.y - point.y};
}

cg::Point colinearPointForPoint(cg::Point point, cg::Point centrePoint, double radius)
{
    // Half a turn from the direction of the point, at the given radius. A point lying on the
    // centre has angle 0 and so lands straight to the left. The offsets are narrowed to float, so
    // the direction has single precision only.
    const double phi = std::atan2(static_cast<float>(point.y - centrePoint.y), static_cast<float>(point.x - centrePoint.x))
                     + M_PI;
    return {centrePoint.x + radius * std::cos(phi), centrePoint.y + radius * std::sin(phi)};
}

void colineariseVertex(cg::Point a, cg::Point vertex, cg::Point b, cg::Point* cpA, cg::Point* cpB)
{
    const double r1 = std::hypot(a.x - vertex.x, a.y - vertex.y);
    const double r2 = std::hypot(b.x - vertex.x, b.y - vertex.y);
    const double toB = std::atan2(static_cast<float>(b.y - vertex.y), static_cast<float>(b.x - vertex.x));
    const double fromA = std::atan2(static_cast<float>(vertex.y - a.y), static_cast<float>(vertex.x - a.x));
    // Averages the direction arriving from a with the one leaving for b; the added half turn
    // points back to a's side. Each handle keeps its length. With the vertex at (0,0), a at (-2,0)
    // and b at (0,2), the mean is 45 degrees, putting cpA near (-1.41,-1.41) and cpB near
    // (1.41,1.41).
    const double alpha = (toB + fromA) / 2 + M_PI;
    if (cpA)
        *cpA = {vertex.x + r1 * std::cos(alpha), vertex.y + r1 * std::sin(alpha)};
    if (cpB)
        *cpB = {vertex.x - r2 * std::cos(alpha), vertex.y - r2 * std::sin(alpha)};
}

void setConstraintAngle(double radians)
{
    gConstraintAngle = radians;
}

void moveControlPointPartcode(cg::BezierPath& path, PMPartcode partcode, cg::Point point, bool colinear,
                              bool coradial, bool constrainAngle)
{
    movePoint(path, partcode, point, colinear, coradial, constrainAngle, false);
}

cg::Point referencePointForConstrainedPartcode(const cg::BezierPath& path, PMPartcode partcode)
{
    const int e = elementOf(path, partcode);
    if (e < 0)
        return {};
    // The first point has nothing before it, so it is measured from the next element's on-path
    // point, or from itself when it is alone.
    if (partcode == 4) {
        if (path.elementCount() < 2)
            return controlPointForPartcode(path, partcode);
        return onPathPoint(path, 1);
    }
    // This handle hangs on its curve's end, so its angle is measured from there. A first control
    // point falls through to the previous on-path point, which is its own vertex.
    if ((partcode & 3) == 1 && kindAt(path, e) == Kind::CurveTo)
        return pointsAt(path, e)[2];
    return e > 0 ? onPathPoint(path, e - 1) : controlPointForPartcode(path, partcode);
}

std::optional<cg::BezierPath> insertControlPointAtPoint(const cg::BezierPath& path, cg::Point point,
                                                        double tolerance, int type)
{
    double t = 0;
    const int h = elementHitByPoint(path, point, tolerance, &t);
    if (h < 1)
        return std::nullopt;
    cg::BezierPath result;
    cg::Point subpathStart;
    for (int i = 0; i < path.elementCount(); ++i) {
        const Kind kind = kindAt(path, i);
        // Remembered because a close element's segment ends at the point its subpath began with.
        if (kind == Kind::MoveTo)
            subpathStart = pointsAt(path, i)[0];
        if (i != h) {
            appendElement(result, path, i);
            continue;
        }
        const cg::Point s = onPathPoint(path, h - 1);
        const cg::Point* p = pointsAt(path, h);
        if (kind == Kind::CurveTo) {
            ZVCubic left;
            ZVCubic right;
            // Both halves together trace the original curve, so inserting a point leaves the shape
            // as it was unless the type asks for a straight first part.
            ZVCubicSplit({s, p[0], p[1], p[2]}, &left, &right, t);
            // True for types 1 and 3: bit 1 has no effect on a curve.
            if ((type & ~2) == 1)
                result.lineToPoint(left[3]);
            else
                result.curveToPoint(left[3], left[1], left[2]);
            result.curveToPoint(right[3], right[1], right[2]);
            continue;
        }
        const cg::Point e = kind == Kind::ClosePath ? subpathStart : p[0];
        const cg::Point m{s.x + t * (e.x - s.x), s.y + t * (e.y - s.y)};
        // True for types 2 and 3: bit 0 has no effect on a straight segment.
        if ((type & ~1) == 2) {
            const auto at = [](cg::Point a, cg::Point b, double f) {
                return cg::Point{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)};
            };
            // Handles on the segment itself keep it straight while giving the editor something to
            // pull: from (0,0) to (3,0) they sit at (0.75,0) and (2.25,0).
            result.curveToPoint(m, at(s, m, 0.25), at(s, m, 0.75));
            result.curveToPoint(e, at(m, e, 0.25), at(m, e, 0.75));
        } else {
            result.lineToPoint(m);
            result.lineToPoint(e);
        }
        // The two new pieces already reach the subpath's start, but without the close the outline
        // would become open.
        if (kind == Kind::ClosePath)
            result.closePath();
    }
    return result;
}

cg::BezierPath deleteControlPointForPartcode(const cg::BezierPath& path, PMPartcode partcode)
{
    const int e = elementOf(path, partcode);
    if (e < 0 || !isOnPathPartcode(path, partcode))
        return path;
    cg::BezierPath result;
    // For a curve this is its first control point, for a move or line the deleted point itself; it
    // becomes the first handle of a curve that follows.
    const cg::Point deletedPoint0 = pointsAt(path, e)[0];
    for (int i = 0; i < path.elementCount(); ++i) {
        if (i == e)
            continue;
        // A path has to begin with a move, so when the first one goes, the next element shrinks to
        // a move to its own on-path point.
        if (e == 0 && i == 1) {
            result.moveToPoint(onPathPoint(path, 1));
            continue;
        }
        // The two segments merge into one curve that keeps the deleted curve's first handle and
        // this curve's second, so the tangents at both outer ends survive. A following line needs
        // no such care and simply starts from the earlier point.
        if (i == e + 1 && kindAt(path, i) == Kind::CurveTo) {
            const cg::Point* p = pointsAt(path, i);
            result.curveToPoint(p[2], deletedPoint0, p[1]);
            continue;
        }
        appendElement(result, path, i);
    }
    return result;
}

cg::BezierPath changePointTypeAtPartcode(const cg::BezierPath& path, PMPartcode, int) { return path; }

} // namespace BezierPathPartcode
