/*
 * Answers questions about a path by scanning its element kinds and points, and builds edited
 * copies element by element. Two searches, back to the nearest move and forward to the element
 * before the next one, carry the closed test and the end tangents; they answer -1 on failure,
 * which the closed test turns into false and the tangents into 0. The element box function feeds
 * the box sets, the point hit test and the drawing aid.
 */
#include "foundation/BezierPathSubpaths.h"

#include "foundation/KernelPath.h"
#include "foundation/KernelRect.h"
#include "foundation/ZVGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace kernel;

namespace BezierPathSubpaths {

namespace {

// The differences are narrowed to float before atan2, so the angle has single precision even
// though it is returned as a double.
double angleSingle(cg::Point from, cg::Point to)
{
    return std::atan2(static_cast<float>(to.y - from.y), static_cast<float>(to.x - from.x));
}

// Truncation towards zero to 32 bits; a value outside that range (or not a number) gives the
// integer-indefinite value the processor itself produces, instead of undefined behaviour.
std::int64_t truncated32(double v)
{
    // The test is negated so that a NaN, which fails both comparisons, also lands here. The lower
    // bound is one below the smallest integer because -2147483648.5 still truncates into range.
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

void addUnique(std::vector<cg::Rect>& set, const cg::Rect& r)
{
    if (std::find(set.begin(), set.end(), r) == set.end())
        set.push_back(r);
}

} // namespace

int subpathStartingElementForElement(const cg::BezierPath& path, int element)
{
    if (element < 0 || path.isEmpty())
        return -1;
    // An index past the end is clamped to the last element, whereas the search for the ending
    // element answers -1 for it.
    for (int i = std::min(element, path.elementCount() - 1); i >= 0; --i) {
        if (kindAt(path, i) == Kind::MoveTo)
            return i;
    }
    return -1;
}

int subpathEndingElementForElement(const cg::BezierPath& path, int element)
{
    const int count = path.elementCount();
    if (element < 0 || element >= count)
        return -1;
    // Steps off the element's own move first, or the scan would stop at once. For move, line,
    // line, move, line, element 0 scans from 1, stops at the move at 3 and answers 2.
    int i = kindAt(path, element) == Kind::MoveTo ? element + 1 : element;
    while (i < count && kindAt(path, i) != Kind::MoveTo)
        ++i;
    return i - 1;
}

bool subpathContainingElementIsClosed(const cg::BezierPath& path, int element)
{
    // Only the element's own subpath counts: a close in a later subpath says nothing about
    // this one.
    const int start = subpathStartingElementForElement(path, element);
    const int end = subpathEndingElementForElement(path, element);
    if (start == -1 || end == -1)
        return false;
    for (int i = start; i <= end; ++i) {
        if (kindAt(path, i) == Kind::ClosePath)
            return true;
    }
    // Without a close the end points must match exactly; a gap left by rounding counts as open.
    return pointsAt(path, start)[0] == onPathPoint(path, end);
}

// Looks at the first subpath alone, whatever the later ones do.
bool isPathClosed(const cg::BezierPath& path)
{
    return subpathContainingElementIsClosed(path, 0);
}

double tangentAtStartOfSubpath(const cg::BezierPath& path, int element)
{
    const int start = subpathStartingElementForElement(path, element);
    if (start == -1 || start + 1 >= path.elementCount() || kindAt(path, start + 1) == Kind::MoveTo)
        return 0;
    // The half turn makes the angle point backwards, out of the path: a subpath that sets off to
    // the right answers pi. For a curve the first stored point is its first control point, which
    // gives the direction at the start.
    return angleSingle(pointsAt(path, start)[0], pointsAt(path, start + 1)[0]) + M_PI;
}

double tangentAtEndOfSubpath(const cg::BezierPath& path, int element)
{
    const int end = subpathEndingElementForElement(path, element);
    if (end < 1)
        return 0;
    const cg::Point* p = pointsAt(path, end);
    // A curve arrives along the line from its second control point to its end; other elements
    // arrive from the previous on-path point. Unlike the start tangent, this one keeps the drawing
    // direction.
    if (kindAt(path, end) == Kind::CurveTo)
        return angleSingle(p[1], p[2]);
    return angleSingle(onPathPoint(path, end - 1), p[0]);
}

void getPathMoveToCount(const cg::BezierPath& path, int* moveToCount, int* lineToCount, int* curveToCount,
                        int* closePathCount)
{
    // The slots are indexed by the numeric value of the kind, so the enum must keep the order
    // move, line, curve, close from 0 to 3.
    int counts[4] = {0, 0, 0, 0};
    for (const Kind k : path.kinds())
        ++counts[static_cast<int>(k)];
    if (moveToCount)
        *moveToCount = counts[0];
    if (lineToCount)
        *lineToCount = counts[1];
    if (curveToCount)
        *curveToCount = counts[2];
    if (closePathCount)
        *closePathCount = counts[3];
}

// Mixes the count, kinds and truncated coordinates with exclusive or. Moving a point from 10.2 to
// 10.9 leaves the value unchanged, and so does swapping two elements, so equal checksums do not
// prove equal paths. Negative coordinates are sign-extended and reach the upper 32 bits too.
std::uint64_t checksum(const cg::BezierPath& path)
{
    const int count = path.elementCount();
    std::uint64_t h = 0x095DD8B3ULL ^ (static_cast<std::uint64_t>(count) << 5);
    for (int i = 0; i < count; ++i) {
        // Unused slots stay zero and so add nothing to the mix for elements with one point.
        cg::Point points3[3] = {};
        const cg::Point* p = pointsAt(path, i);
        const int n = kindAt(path, i) == Kind::CurveTo ? 3 : 1;
        std::copy(p, p + n, points3);
        h ^= static_cast<std::uint64_t>(kindAt(path, i)) << 10;
        for (const cg::Point& s : points3)
            h ^= static_cast<std::uint64_t>(truncated32(s.x));
        for (const cg::Point& s : points3)
            h ^= static_cast<std::uint64_t>(truncated32(s.y));
    }
    return h;
}

// Leaves out a move that ends the path, lines to the current point and curves whose three points
// all equal it. A skipped element leaves the current point alone, so a row of repeated lines
// collapses into the first.
cg::BezierPath bezierPathByStrippingRedundantElements(const cg::BezierPath& path)
{
    cg::BezierPath result = emptyCopy(path);
    const int count = path.elementCount();
    cg::Point current{-1, -1};
    for (int i = 0; i < count; ++i) {
        const cg::Point* p = pointsAt(path, i);
        switch (kindAt(path, i)) {
        case Kind::MoveTo:
            if (i == count - 1)
                continue;
            break;
        case Kind::LineTo:
            if (p[0] == current)
                continue;
            break;
        case Kind::CurveTo:
            if (p[0] == current && p[1] == current && p[2] == current)
                continue;
            break;
        case Kind::ClosePath:
            appendElement(result, path, i);
            continue;
        }
        appendElement(result, path, i);
        current = onPathPoint(path, i);
    }
    return result;
}

cg::BezierPath bezierPathByRemovingTrailingElements(const cg::BezierPath& path, int count)
{
    cg::BezierPath result = emptyCopy(path);
    // A negative count removes nothing, and a count at or above the element count gives an empty
    // path.
    const int keep = path.elementCount() - std::max(count, 0);
    for (int i = 0; i < keep; ++i)
        appendElement(result, path, i);
    return result;
}

cg::BezierPath bezierPathByRemovingElementAtIndex(const cg::BezierPath& path, int index)
{
    if (!validIndex(path, index))
        return path;
    cg::BezierPath result = emptyCopy(path);
    cg::Point subpathStart;
    for (int i = 0; i < path.elementCount(); ++i) {
        if (i == index)
            continue;
        const Kind kind = kindAt(path, i);
        if (result.isEmpty() && kind != Kind::MoveTo) {
            // The path's first move was removed: the next element's point starts the path, as
            // a line or curve without a current point would otherwise be lost.
            if (kind == Kind::ClosePath)
                continue;
            subpathStart = onPathPoint(path, i);
            result.moveToPoint(subpathStart);
            continue;
        }
        if (kind == Kind::MoveTo)
            subpathStart = pointsAt(path, i)[0];
        // A close after the removed element is written as a plain line to the remembered start,
        // while earlier closes are copied. Removing element 0 from move (0,0), line (10,0), line
        // (10,10), close gives move (10,0), line (10,10), line (10,0).
        if (kind == Kind::ClosePath && i > index)
            result.lineToPoint(subpathStart);
        else
            appendElement(result, path, i);
    }
    return result;
}

cg::Rect boundingBoxForElement(const cg::BezierPath& path, int element)
{
    if (!validIndex(path, element) || element == 0 || kindAt(path, element) == Kind::MoveTo)
        return {};
    const cg::Point s = onPathPoint(path, element - 1);
    const cg::Point* p = pointsAt(path, element);
    switch (kindAt(path, element)) {
    case Kind::LineTo:
    case Kind::ClosePath:  // a close holds its subpath's first point
        return cg::rectFromPoints(s, p[0]);
    case Kind::CurveTo: {
        // The box takes in the control points, so it can be larger than the curve itself.
        const cg::Point pts[4] = {s, p[0], p[1], p[2]};
        return ZVBoundingRectOfPointArray(pts, 4);
    }
    case Kind::MoveTo: break;
    }
    return {};
}

std::vector<cg::Rect> boundingBoxesForPartcode(const cg::BezierPath& path, std::int64_t partcode)
{
    std::vector<cg::Rect> boxes;
    // A partcode holds the element index plus one above its two lowest bits, which pick a point
    // within the element: 13 is element 2, point 1. Codes 0 to 3 give -1 and no boxes. The range
    // is checked in 64 bits before narrowing.
    const std::int64_t e64 = (partcode >> 2) - 1;
    const int count = path.elementCount();
    if (e64 < 0 || e64 >= count)
        return boxes;
    const int e = static_cast<int>(e64);
    const int k = static_cast<int>(partcode & 3);
    addUnique(boxes, boundingBoxForElement(path, e));
    // Point 0 of a curve is its first control point, so the element before is paired with it;
    // other points pair with the element after.
    if (k == 0 && e >= 1 && kindAt(path, e) == Kind::CurveTo)
        addUnique(boxes, boundingBoxForElement(path, e - 1));
    else if (e + 1 < count)
        addUnique(boxes, boundingBoxForElement(path, e + 1));
    // On a closed path the neighbours wrap round: the first elements also take the box of their
    // subpath's last element, and the path's last element takes the box of its subpath's first
    // segment.
    if (isPathClosed(path)) {
        if (e <= 1) {
            const int end = subpathEndingElementForElement(path, e);
            if (end >= 0)
                addUnique(boxes, boundingBoxForElement(path, end));
        } else if (e == count - 1) {
            const int start = subpathStartingElementForElement(path, e);
            if (start >= 0 && start + 1 < count)
                addUnique(boxes, boundingBoxForElement(path, start + 1));
        }
    }
    return boxes;
}

std::vector<cg::Rect> allBoundingBoxes(const cg::BezierPath& path)
{
    std::vector<cg::Rect> boxes;
    for (int i = 0; i < path.elementCount(); ++i)
        addUnique(boxes, boundingBoxForElement(path, i));
    return boxes;
}

int elementBoundsContainsPoint(const cg::BezierPath& path, cg::Point point, double tolerance)
{
    const int count = path.elementCount();
    if (count < 2)
        return -1;
    // Exact boxes are tried over the whole path before the grown ones, so an earlier element's
    // tolerance margin cannot win over a later element that really contains the point.
    for (int i = 1; i < count; ++i) {
        if (pointInRect(point, boundingBoxForElement(path, i)))
            return i;
    }
    for (int i = 1; i < count; ++i) {
        if (pointInRect(point, insetRect(boundingBoxForElement(path, i), -tolerance, -tolerance)))
            return i;
    }
    return -1;
}

void drawElementsBoundingBoxes(const cg::BezierPath& path, cg::GraphicsContext& context)
{
    // Width 0 is the thinnest line the device draws. It is set on the context only, not as the
    // paths' process-wide default, so later paths keep their usual width.
    context.saveGState();
    context.setStrokeColor(cg::Color::colorWithCalibratedRed(1, 0, 0));
    context.setLineWidth(0);
    for (const cg::Rect& box : allBoundingBoxes(path)) {
        // A move's empty box has no outline; a hairline device would still put a dot there.
        if (box.size.width != 0 || box.size.height != 0)
            context.strokeRect(box);
    }
    context.restoreGState();
}

void drawElementsBoundingBoxes(const cg::BezierPath& path)
{
    if (cg::GraphicsContext* context = cg::GraphicsContext::currentContext())
        drawElementsBoundingBoxes(path, *context);
}

} // namespace BezierPathSubpaths
