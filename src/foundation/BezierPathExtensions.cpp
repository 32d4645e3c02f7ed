/*
 * Moves, reshapes, converts, chains and enumerates bezier paths. In-place edits go through affine
 * transforms on the caller's path, while the copying functions walk the elements by index and
 * rebuild them in a new path. The kind of an element decides how many of its points count: one for
 * a move or line, three for a curve. Joining open paths takes two stages, first ordering and
 * turning them into a chain, then replacing the moves between them with lines. No state is kept
 * between calls.
 */
#include "foundation/BezierPathExtensions.h"

#include "foundation/BezierPathGeometry.h"
#include "foundation/KernelPath.h"
#include "foundation/ZVBezierGeometry.h"
#include "foundation/ZVGeometry.h"

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>
#include <limits>

using namespace kernel;

namespace BezierPathExtensions {

void offsetBy(cg::BezierPath& path, cg::Point offset)
{
    path.transformUsingAffineTransform(cg::AffineTransform::makeTranslation(offset.x, offset.y));
}

void rotateBy(cg::BezierPath& path, double degrees)
{
    path.transformUsingAffineTransform(
        ZVRotationTransformAboutPoint(degrees * M_PI / 180.0, BezierPathGeometry::centreOfBounds(path)));
}

void transformPathToFrame(cg::BezierPath& path, cg::Rect frame, double ratio, bool centered)
{
    const cg::Rect b = path.bounds();
    // A straight horizontal or vertical path has nothing to stretch along that axis; dividing
    // by its zero extent would store infinities in the shape.
    const double sx = b.size.width != 0 ? frame.size.width / b.size.width : 1.0;
    const double sy = b.size.height != 0 ? frame.size.height / b.size.height : 1.0;
    double kx = sx;
    double ky = sy;
    // The ratio is the vertical scale over the horizontal one. Below 1 the width sets the scale,
    // so sx = 2 with ratio 0.5 gives ky = 1; above 1 the height does, so sy = 2 with ratio 4 gives
    // kx = 0.5. At exactly 1 the two axes stretch independently, which need not keep the
    // proportions.
    if (ratio < 1) {
        ky = sx * ratio;
    } else if (ratio > 1) {
        kx = sy / ratio;
    }
    const double dx = frame.origin.x - b.origin.x;
    const double dy = frame.origin.y - b.origin.y;
    path.transformUsingAffineTransform({kx, 0, 0, ky, kx * dx, ky * dy});
    cg::Point offset;
    if (centered && ratio > 1)
        offset = {frame.origin.x + frame.size.width * 0.5 - frame.size.width / ratio * 0.5, 0};
    else if (centered && ratio < 1)
        offset = {0, frame.origin.y + frame.size.height * 0.5 - frame.size.height * ratio * 0.5};
    offsetBy(path, offset);
}

void transformPathToFrame(cg::BezierPath& path, cg::Rect frame)
{
    transformPathToFrame(path, frame, 1.0, false);
}

void addCurveWithCornerRadius(cg::BezierPath& path, double r, int corner, double w)
{
    // Every point is relative to the current point, so the path must already have one. Code 36
    // with r = 10 from (0, 0) ends at (10, 10) with controls (5, 0) and (10, 5): it leaves
    // horizontally and arrives vertically. The line width enters only the end point of code 9.
    const cg::Point c = path.currentPoint();
    switch (corner) {
    case 9: path.curveToPoint({c.x - r + w, c.y - r}, {c.x - r / 2, c.y}, {c.x - r + 5.0, c.y - r / 2}); break;
    case 12: path.curveToPoint({c.x - r, c.y + r}, {c.x, c.y + r / 2}, {c.x - r / 2, c.y + r}); break;
    case 33: path.curveToPoint({c.x + r, c.y - r}, {c.x, c.y - r / 2}, {c.x + r / 2, c.y - r}); break;
    case 36: path.curveToPoint({c.x + r, c.y + r}, {c.x + r / 2, c.y}, {c.x + r, c.y + r / 2}); break;
    default: break;
    }
}

cg::BezierPath bezierPathByOffset(const cg::BezierPath& path, cg::Point offset, const ns::IndexSet& elementIndexes)
{
    if (offset == cg::Point{})
        return path;
    cg::BezierPath result;
    for (int i = 0; i < path.elementCount(); ++i) {
        if (!elementIndexes.containsIndex(static_cast<std::size_t>(i))) {
            appendElement(result, path, i);
            continue;
        }
        // A curve's points are stored as control, control, end, but curveToPoint takes the end
        // first, hence the order p[2], p[0], p[1] below. Both controls move along with the end. A
        // neighbouring element that is not in the set stays put, so the segment between them
        // stretches.
        const cg::Point* p = pointsAt(path, i);
        const auto moved = [&offset](cg::Point q) { return cg::Point{q.x + offset.x, q.y + offset.y}; };
        switch (kindAt(path, i)) {
        case Kind::MoveTo: result.moveToPoint(moved(p[0])); break;
        case Kind::LineTo: result.lineToPoint(moved(p[0])); break;
        case Kind::CurveTo: result.curveToPoint(moved(p[2]), moved(p[0]), moved(p[1])); break;
        case Kind::ClosePath: result.closePath(); break;
        }
    }
    return result;
}

std::optional<cg::CGPath> quartzPath(const cg::BezierPath& path, bool closeIfNot)
{
    std::optional<cg::CGPath> result = BezierPathGeometry::newQuartzPath(path);
    if (!result || !closeIfNot)
        return result;
    // Close the last subpath when a line or curve follows the last close (or there is none).
    for (int i = path.elementCount() - 1; i >= 0; --i) {
        const Kind kind = kindAt(path, i);
        // A close met first means nothing has been drawn since, and trailing moves are passed
        // over: move, line, close, move adds no close, while move, line, close, move, line gets
        // one. Earlier subpaths that are open stay open.
        if (kind == Kind::ClosePath)
            break;
        if (kind == Kind::LineTo || kind == Kind::CurveTo) {
            result->closeSubpath();
            break;
        }
    }
    return result;
}

std::optional<cg::CGPath> quartzPath(const cg::BezierPath& path)
{
    return quartzPath(path, true);
}

std::optional<cg::CGPath> quartzPathDontClose(const cg::BezierPath& path)
{
    return quartzPath(path, false);
}

cg::Rect pathBoundingBox(const cg::BezierPath& path)
{
    const std::optional<cg::CGPath> quartz = quartzPath(path);
    return quartz ? quartz->boundingBox() : cg::kRectNull;
}

std::int64_t lastElement(const cg::BezierPath& path)
{
    if (path.isEmpty())
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(path.kinds().back());
}

bool isLastThreeElementAddedBySystem(const cg::BezierPath& path)
{
    const int n = path.elementCount();
    // The last element's own kind is not tested, only the move and close right before it. Checking
    // n first keeps the indexes from going negative.
    return n >= 3 && kindAt(path, n - 2) == Kind::ClosePath && kindAt(path, n - 3) == Kind::MoveTo;
}

bool removeElementAddedBySystem(const cg::BezierPath& path)
{
    return isLastThreeElementAddedBySystem(path);
}

bool hasCurveElement(const cg::BezierPath& path)
{
    for (const Kind k : path.kinds()) {
        if (k == Kind::CurveTo)
            return true;
    }
    return false;
}

std::vector<cg::Point> points(const cg::BezierPath& path)
{
    std::vector<cg::Point> result;
    result.reserve(path.points().size());
    for (int i = 0; i < path.elementCount(); ++i) {
        const cg::Point* p = pointsAt(path, i);
        switch (kindAt(path, i)) {
        case Kind::MoveTo:
        case Kind::LineTo: result.push_back(p[0]); break;
        case Kind::CurveTo: result.insert(result.end(), p, p + 3); break;
        // A close contributes no point, while a curve contributes its two controls as well as its
        // end, so callers cannot tell controls from points on the path.
        case Kind::ClosePath: break;
        }
    }
    return result;
}

cg::BezierPath smoothedPath(const cg::BezierPath& path, int granularity)
{
    std::vector<cg::Point> p = points(path);
    if (p.size() < 4)
        return path;
    // The ends are doubled so that the last span has a fourth point to work with: a, b, c, d
    // becomes a, a, b, c, d, d. The stretch from a to b is drawn as a straight line, and the loop
    // then smooths b to c and c to d.
    p.insert(p.begin(), p.front());
    p.push_back(p.back());
    cg::BezierPath result;
    result.setLineWidth(path.lineWidth());
    result.moveToPoint(p[0]);
    result.lineToPoint(p[1]);
    result.lineToPoint(p[2]);
    const float step = 1.0f / static_cast<float>(granularity);
    for (std::size_t i = 4; i < p.size(); ++i) {
        const cg::Point p0 = p[i - 3], p1 = p[i - 2], p2 = p[i - 1], p3 = p[i];
        // With granularity 4, t takes 0.25, 0.5 and 0.75. The value t = 1 is left to the line to
        // p2 after the loop, which hits the point without rounding. A granularity of 1 or less
        // adds no points in between.
        for (int k = 1; k < granularity; ++k) {
            const float t = static_cast<float>(k) * step;
            const float t2 = t * t;
            const float t3 = t2 * t;
            const auto blend = [&](double c0, double c1, double c2, double c3) {
                // The Catmull-Rom cubic, which gives c1 at t = 0 and c2 at t = 1. For evenly
                // spaced values 0, 1, 2, 3 and t = 0.5 it gives 0.5 * (2 + 1 + 0 + 0) = 1.5.
                return 0.5 * (2 * c1 + (c2 - c0) * t + (2 * c0 - 5 * c1 + 4 * c2 - c3) * t2
                              + (3 * c1 - c0 - 3 * c2 + c3) * t3);
            };
            result.lineToPoint({blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y)});
        }
        result.lineToPoint(p2);
    }
    result.lineToPoint(p.back());
    return result;
}

cg::BezierPath bezierPathWithGlyphString(const QString& string, const cg::Font& font)
{
    cg::BezierPath result;
    const double pointSize = font.pointSize();
    if (string.isEmpty() || !(pointSize > 0))
        return result;
    QTextLayout layout(string, font.toQFont());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return result;
    QPainterPath outlines;
    // Glyph positions are measured downwards from the top of the line, so taking off the ascent
    // puts the baseline at 0.
    const QPointF baseline(0, line.ascent());
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        // Outlines are wanted in points whatever resolution a fallback font was laid out at.
        const double scale = raw.pixelSize() > 0 ? pointSize / raw.pixelSize() : 1.0;
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            QPainterPath glyph = raw.pathForGlyph(glyphs[i]);
            const QPointF at = positions[i] - baseline;
            // Qt applies the transform added last to the points first, so a glyph is moved in
            // layout pixels and then scaled and flipped. At 12 points over 16 pixels the scale is
            // 0.75, and the outline point (4, -8) of a glyph at (20, 0) lands on (18, 6).
            QTransform t;
            t.scale(scale, -scale);  // y up, baseline at 0
            t.translate(at.x(), at.y());
            outlines.addPath(t.map(glyph));
        }
    }
    return cg::BezierPath::fromQPainterPath(outlines);
}

std::optional<std::vector<cg::BezierPath>> bezierPathComponentsAfterCombinePaths(
    const std::vector<cg::BezierPath>& paths)
{
    if (paths.empty())
        return std::nullopt;
    std::vector<cg::BezierPath> chain{paths.front()};
    // Pointers into the caller's vector, which does not change here, so they stay valid while the
    // chain grows and reallocates.
    std::vector<const cg::BezierPath*> remaining;
    for (std::size_t i = 1; i < paths.size(); ++i)
        remaining.push_back(&paths[i]);
    while (!remaining.empty()) {
        const cg::Point end = BezierPathGeometry::lastPoint(chain.back());
        std::size_t bestIndex = 0;
        double best = std::numeric_limits<double>::infinity();
        bool bestForward = true;
        for (std::size_t i = 0; i < remaining.size(); ++i) {
            const double first = ZVPointDistance(end, BezierPathGeometry::firstPoint(*remaining[i]));
            const double last = ZVPointDistance(end, BezierPathGeometry::lastPoint(*remaining[i]));
            const double distance = std::min(first, last);
            // The strict comparison keeps the earliest path on a tie. If no distance is below
            // infinity, as with NaN coordinates, index 0 is taken, so each pass still removes one
            // path and the loop ends.
            if (distance < best) {
                best = distance;
                bestIndex = i;
                // With distances of 10 to the first point and 3 to the last, the path is reversed
                // and joins over the gap of 3. Equal distances keep its own direction.
                bestForward = first <= last;
            }
        }
        const cg::BezierPath& next = *remaining[bestIndex];
        chain.push_back(bestForward ? next : next.bezierPathByReversingPath());
        remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(bestIndex));
    }
    return chain;
}

std::optional<cg::BezierPath> bezierPathByCombiningPaths(const std::vector<cg::BezierPath>& paths)
{
    const auto chain = bezierPathComponentsAfterCombinePaths(paths);
    if (!chain || chain->empty())
        return std::nullopt;
    cg::BezierPath result;
    bool first = true;
    for (const cg::BezierPath& piece : *chain) {
        for (int i = 0; i < piece.elementCount(); ++i) {
            // Only the very first element may stay a move. Any later one becomes a line that
            // bridges the gap, from (10, 0) to (12, 0) for instance, and this includes moves
            // inside a piece that has several subpaths.
            if (kindAt(piece, i) == Kind::MoveTo && !first)
                result.lineToPoint(pointsAt(piece, i)[0]);
            else
                appendElement(result, piece, i);
            first = false;
        }
    }
    return result;
}

std::vector<cg::BezierPath> splitOpenBezierPaths(const cg::BezierPath& path)
{
    std::vector<cg::BezierPath> result;
    cg::BezierPath current;
    for (int i = 0; i < path.elementCount(); ++i) {
        // A move ends the piece before it, so two moves in a row leave a piece holding just the
        // first. Elements that follow a close without a move stay in the same piece.
        if (kindAt(path, i) == Kind::MoveTo && !current.isEmpty()) {
            result.push_back(current);
            current = cg::BezierPath();
        }
        appendElement(current, path, i);
    }
    if (!current.isEmpty())
        result.push_back(current);
    return result;
}

void enumerateElements(const cg::BezierPath& path, const ElementVisitor& visit)
{
    bool stop = false;
    // The flag is tested after each visit, so the element whose visitor sets it is the last one
    // delivered.
    for (int i = 0; i < path.elementCount() && !stop; ++i) {
        const cg::Point* p = pointsAt(path, i);
        if (kindAt(path, i) == Kind::CurveTo)
            visit(Kind::CurveTo, i, stop, p[2], p[0], p[1]);
        else
            visit(kindAt(path, i), i, stop, p[0], {}, {});
    }
}

void enumerateElementsWithBlock(const cg::BezierPath& path, const ElementPointsVisitor& visit)
{
    bool stop = false;
    // Hands over the points in stored order, so a curve's end is points[2] here, whereas
    // enumerateElements passes the end first.
    for (int i = 0; i < path.elementCount() && !stop; ++i)
        visit(kindAt(path, i), pointsAt(path, i), i, stop);
}

void addLineToPoint(cg::BezierPath& path, cg::Point point) { path.lineToPoint(point); }

void addCurveToPoint(cg::BezierPath& path, cg::Point end, cg::Point controlPoint1, cg::Point controlPoint2)
{
    path.curveToPoint(end, controlPoint1, controlPoint2);
}

std::optional<cg::BezierPath> pathWithStrokeWidth(const cg::BezierPath&, double) { return std::nullopt; }

} // namespace BezierPathExtensions
