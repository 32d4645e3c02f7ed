/*
 * Works on paths through the list of points where two of them meet. Each meeting carries an
 * element index for both paths, which picks the elements to copy or the curve to split. Dividing
 * turns both paths clockwise first, finds the meetings on the turned copies, then copies the
 * elements between two meetings. Boolean operations bypass the meetings and go to
 * BezierPathBooleans.
 */
#include "foundation/BezierPathCombination.h"

#include <algorithm>

#include <QPainter>
#include <spdlog/spdlog.h>

#include "foundation/BezierPathBooleans.h"
#include "foundation/BezierPathGeometry.h"
#include "foundation/ZVBezierGeometry.h"
#include "platform/cg/Color.h"
#include "platform/cg/GraphicsContext.h"

using cg::BezierPath;
using cg::BezierPathElement;
using cg::Point;

using namespace BezierPathBooleans;
using namespace BezierPathIntersections;
using namespace BezierPathGeometry;

namespace BezierPathCombination {

namespace {

// The start of segment e: where element e - 1 ends (a close ends at its subpath's start).
Point segmentStart(const BezierPath& path, int e) {
    // Needs e of at least 1, since it reads the element before.
    Point pts[3];
    const BezierPathElement kind = path.elementAtIndex(e - 1, pts);
    return kind == BezierPathElement::CurveTo ? pts[2] : pts[0];
}

} // namespace

std::optional<Point> firstIntersectionPointWithPath(const BezierPath& receiver, const BezierPath& path) {
    const BezierPathIntersectionList list = allIntersectionsWithPath(receiver, path);
    if (list.empty())
        return std::nullopt;
    return list.front().point;
}

void showIntersectionsWithPath(const BezierPath& receiver, const BezierPath& path,
                               cg::GraphicsContext& context) {
    const BezierPathIntersectionList list = allIntersectionsWithPath(receiver, path);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const BezierPathIntersection& m = list[i];
        const int side = m.otherHalf.startSide;
        const cg::Color colour = side == 1   ? cg::Color::colorWithCalibratedRed(0, 0, 1)
                                 : side == 0 ? cg::Color::colorWithCalibratedRed(1, 1, 0)
                                             : cg::Color::colorWithCalibratedRed(1, 0, 0);
        const cg::Rect dot = cg::makeRect(m.point.x - 2.5, m.point.y - 2.5, 5, 5);
        context.setFillColor(colour);
        context.fillEllipseInRect(dot);
        const bool flipped = context.isFlipped();
        context.drawWithPainter([&](QPainter& painter) {
            painter.save();
            painter.translate(dot.origin.x, dot.origin.y);
            if (!flipped)
                painter.scale(1, -1);  // text reads upright in a y-up context
            painter.drawText(QPointF(0, 0), QString::number(static_cast<qlonglong>(i)));
            painter.restore();
        });
    }
}

BezierPath renormalizePath(const BezierPath& receiver) {
    const int count = countSubPaths(receiver);
    if (count == 0)
        return receiver;  // nothing to turn (and its only "subpath" would be itself again)
    if (count == 1)
        return isClockwise(receiver) ? receiver : receiver.bezierPathByReversingPath();
    BezierPath out = receiver;
    out.removeAllPoints();
    for (const BezierPath& part : subPaths(receiver))
        out.appendBezierPath(renormalizePath(part));
    return out;
}

void appendElementsFromPath(BezierPath& receiver, const BezierPath& path, cg::Range range) {
    const std::uint64_t count = static_cast<std::uint64_t>(path.elementCount());
    // The end is inclusive, hence the + 1, and is clamped to the element count: a range of {2, 3}
    // copies 2, 3, 4 and 5 of ten elements, but only 2, 3 and 4 of five.
    const std::uint64_t end = std::min(range.location + range.length + 1, count);
    spdlog::debug("appending in range {}, max = {}", cg::stringFromRange(range).toStdString(),
                  range.location + range.length);
    Point first[3];
    if (count == 0 || path.elementAtIndex(0, first) != BezierPathElement::MoveTo)
        return;  // without a leading move there is no start to close back to
    const Point s = first[0];
    for (std::uint64_t i = range.location; i < end; ++i) {
        Point pts[3];
        const BezierPathElement kind = path.elementAtIndex(static_cast<int>(i), pts);
        // Read afresh for each element, because the first append changes it. While the receiver is
        // empty, a line or curve only supplies its end point as the start, so its own shape is not
        // copied.
        const bool empty = receiver.isEmpty();
        switch (kind) {
        case BezierPathElement::MoveTo:
            break;
        case BezierPathElement::LineTo:
            empty ? receiver.moveToPoint(pts[0]) : receiver.lineToPoint(pts[0]);
            break;
        case BezierPathElement::ClosePath:
            empty ? receiver.moveToPoint(s) : receiver.lineToPoint(s);
            break;
        case BezierPathElement::CurveTo:
            empty ? receiver.moveToPoint(pts[2]) : receiver.curveToPoint(pts[2], pts[0], pts[1]);
            break;
        }
    }
}

void appendElementsFromPath(BezierPath& receiver, const BezierPath& path, std::int64_t a, std::int64_t b) {
    spdlog::debug("appending elements from {} to {}", a, b);
    if (a < 0 || b < 0)
        return;
    const auto ua = static_cast<std::uint64_t>(a), ub = static_cast<std::uint64_t>(b);
    if (b >= a) {
        appendElementsFromPath(receiver, path, cg::Range{ua, ub - ua});
    } else {
        // Wraps in two stretches. With eight elements, a = 5 and b = 2, the first range would end
        // at 5 + 3 + 1 = 9, is clamped to 8 and copies 5, 6 and 7; the second covers 0, 1 and 2.
        // The move at 0 is skipped, which suits a closed path: the line made from its close has
        // already reached the first point.
        const auto count = static_cast<std::uint64_t>(path.elementCount());
        if (ua < count)
            appendElementsFromPath(receiver, path, cg::Range{ua, count - ua});
        appendElementsFromPath(receiver, path, cg::Range{0, ub});
    }
}

void appendSplitElementFromPath(BezierPath& receiver, const BezierPath& path,
                                const BezierPathIntersection& intersection, bool rightOrLeft, bool trailing) {
    const BezierPathIntersectionHalf& half = rightOrLeft ? intersection.otherHalf : intersection.receiverHalf;
    const std::int64_t e = half.elementIndex;
    if (e < 0 || e >= path.elementCount())
        return;
    Point pts[3];
    const BezierPathElement kind = path.elementAtIndex(static_cast<int>(e), pts);
    if (kind == BezierPathElement::CurveTo && e > 0) {
        ZVCubic left, right;
        ZVCubicSplit({segmentStart(path, static_cast<int>(e)), pts[0], pts[1], pts[2]}, &left, &right,
                     half.parameter);
        const ZVCubic& piece = trailing ? right : left;
        // The piece's own start, piece[0], is not appended, so the receiver must already stand at
        // the element's start for the leading piece, or at the meeting for the trailing one.
        receiver.curveToPoint(piece[3], piece[1], piece[2]);
    } else {
        receiver.lineToPoint(trailing ? pts[0] : intersection.point);
    }
}

std::vector<BezierPath> breakApartWithIntersectionInfo(const BezierPath& receiver,
                                                       const BezierPathIntersectionList& list, bool rightOrLeft) {
    if (list.empty())
        return {};
    const auto indexOf = [&](const BezierPathIntersection& m) {
        return (rightOrLeft ? m.otherHalf : m.receiverHalf).elementIndex;
    };
    const std::int64_t a = indexOf(list[0]);
    // A single meeting gives b = a, so the range a + 1 … b - 1 runs backwards and wraps: with
    // eight elements and a = 3 it takes 4 to 7, then 0 to 2.
    std::int64_t b = list.size() == 1 ? a : indexOf(list[1]);
    // An index of 0 would make b - 1 negative, which the copy refuses; using the element count
    // lets the range end at the last element.
    if (b < 1)
        b = receiver.elementCount();
    BezierPath piece;
    appendElementsFromPath(piece, receiver, a + 1, b - 1);
    return {piece};
}

BezierPath performBooleanOp(const BezierPath& receiver, int operation, const BezierPath& path) {
    // Keeps the cast within the four declared values; the switch it reaches has no default, so
    // another value would give an empty path.
    if (operation < 0 || operation > 3)
        return receiver;
    return bezierPathByCombiningPaths(receiver, path, static_cast<BezierPathBooleanOperation>(operation));
}

std::vector<std::vector<BezierPath>> dividePathWithPath(const BezierPath& receiver, const BezierPath& path) {
    const BezierPath a = renormalizePath(receiver), b = renormalizePath(path);
    // The indexes in the list count elements of the turned copies, so it is a that must be broken
    // apart, not the receiver; false below selects a's half of each meeting.
    const BezierPathIntersectionList list = allIntersectionsWithPath(a, b);
    if (list.empty())
        return {};
    return {breakApartWithIntersectionInfo(a, list, false)};
}

} // namespace BezierPathCombination
