/*
 * Turns SVG path data and the basic shapes into bezier outlines whose points are already
 * transformed. The path reader walks the text one command at a time, keeps the current point, the
 * subpath's start and the last control point in user space, and hands finished segments to a small
 * sink that transforms them on the way out. Because the transform is applied only there, relative
 * coordinates and reflections are worked out on untransformed numbers. Rectangles and ellipses use
 * the same sink, while point lists apply their mapping directly.
 */
#include "platform/svg/SVGPathData.h"

#include "platform/svg/SVGLayerBlocks.h"
#include "platform/svg/SVGValues.h"

namespace svg {

namespace {

bool isCommand(QChar c) {
    switch (c.unicode()) {
    case u'M': case u'm': case u'L': case u'l': case u'H': case u'h': case u'V': case u'v':
    case u'C': case u'c': case u'S': case u's': case u'Q': case u'q': case u'T': case u't':
    case u'A': case u'a': case u'Z': case u'z':
        return true;
    default:
        return false;
    }
}

// Builds the outline in user space while handing transformed points to the bezier path.
class PathSink {
public:
    // Keeps references to the transform and the path, so both must outlive the sink. Transforming
    // only the end and control points is enough, since an affine map of a cubic is the cubic of
    // the mapped points.
    PathSink(const cg::AffineTransform& t, cg::BezierPath& out) : t_(t), out_(out) {}
    void moveTo(cg::Point p) { out_.moveToPoint(t_.transformPoint(p)); }
    void lineTo(cg::Point p) { out_.lineToPoint(t_.transformPoint(p)); }
    void cubicTo(cg::Point c1, cg::Point c2, cg::Point p) {
        // The bezier path takes the end point first and the controls after it, the reverse of this
        // method's own order.
        out_.curveToPoint(t_.transformPoint(p), t_.transformPoint(c1), t_.transformPoint(c2));
    }
    void close() { out_.closePath(); }

private:
    const cg::AffineTransform& t_;
    cg::BezierPath& out_;
};

} // namespace

// Appends to whatever `out` already holds. A segment's arguments are all read before anything is
// drawn, so a failure halfway through a command adds nothing of that segment and leaves the
// earlier ones in place.
PathDataResult appendPathData(QStringView data, const cg::AffineTransform& transform, cg::BezierPath& out) {
    PathDataResult result;
    PathSink sink(transform, out);
    NumberScanner scanner(data);
    cg::Point current{0, 0};
    cg::Point subpathStart{0, 0};
    cg::Point lastControl{0, 0};  // the reflected point for S / T
    QChar previous;               // the previous command (upper case)
    QChar command;
    bool started = false;
    auto fail = [&] {
        result.stoppedAtError = true;
        if (scanner.outOfRange())
            result.badNumber = scanner.badNumber();
        return result;
    };
    while (true) {
        scanner.skipSpaces();
        if (scanner.atEnd())
            break;
        const QChar c = scanner.peek();
        if (isCommand(c)) {
            command = c;
            // Only a letter is consumed here. Without one, `command` keeps its value and the
            // numbers that follow repeat it, so "L 1 2 3 4" draws two lines.
            scanner.advance();
        } else if (command.isNull() || command == u'Z' || command == u'z') {
            // Numbers with no command before them, or after a close.
            return fail();
        } else if (c != u',' && c != u'-' && c != u'+' && c != u'.' && !(c >= u'0' && c <= u'9')) {
            return fail();
        }
        // Data that doesn't open with a move fails before anything is appended.
        if (!started && command != u'M' && command != u'm')
            return fail();
        started = true;
        const bool relative = command.isLower();
        const QChar upper = command.toUpper();
        // Fixed for the whole segment: in a relative cubic, both controls and the end are offsets
        // from the segment's start, not from each other. A relative first move starts from (0, 0)
        // and so acts as an absolute one.
        const cg::Point base = relative ? current : cg::Point{0, 0};
        auto pointArg = [&](cg::Point* p) {
            const auto x = scanner.number();
            if (!x)
                return false;
            const auto y = scanner.number();
            if (!y)
                return false;
            *p = {base.x + *x, base.y + *y};
            return true;
        };
        switch (upper.unicode()) {
        case u'M': {
            cg::Point p;
            if (!pointArg(&p))
                return fail();
            sink.moveTo(p);
            current = subpathStart = p;
            // Further pairs are lines of the same kind.
            command = relative ? QChar(u'l') : QChar(u'L');
            break;
        }
        case u'L': {
            cg::Point p;
            if (!pointArg(&p))
                return fail();
            sink.lineTo(p);
            current = p;
            break;
        }
        case u'H': {
            const auto x = scanner.number();
            if (!x)
                return fail();
            current = {base.x + *x, current.y};
            sink.lineTo(current);
            break;
        }
        case u'V': {
            const auto y = scanner.number();
            if (!y)
                return fail();
            current = {current.x, (relative ? current.y : 0) + *y};
            sink.lineTo(current);
            break;
        }
        case u'C': {
            cg::Point c1, c2, p;
            if (!pointArg(&c1) || !pointArg(&c2) || !pointArg(&p))
                return fail();
            sink.cubicTo(c1, c2, p);
            lastControl = c2;
            current = p;
            break;
        }
        case u'S': {
            cg::Point c2, p;
            if (!pointArg(&c2) || !pointArg(&p))
                return fail();
            // `lastControl` is shared with the quadratics and isn't cleared by lines or moves, so
            // the previous command decides whether it may be used. With the current point at (10,
            // 10) and the last control at (8, 6), the reflection is (12, 14).
            const cg::Point c1 = (previous == u'C' || previous == u'S')
                                     ? cg::Point{2 * current.x - lastControl.x, 2 * current.y - lastControl.y}
                                     : current;
            sink.cubicTo(c1, c2, p);
            lastControl = c2;
            current = p;
            break;
        }
        case u'Q':
        case u'T': {
            cg::Point q, p;
            if (upper == u'Q') {
                if (!pointArg(&q) || !pointArg(&p))
                    return fail();
            } else {
                if (!pointArg(&p))
                    return fail();
                q = (previous == u'Q' || previous == u'T')
                        ? cg::Point{2 * current.x - lastControl.x, 2 * current.y - lastControl.y}
                        : current;
            }
            // The cubic that draws this quadratic exactly.
            const cg::Point c1{current.x + 2.0 / 3 * (q.x - current.x), current.y + 2.0 / 3 * (q.y - current.y)};
            const cg::Point c2{p.x + 2.0 / 3 * (q.x - p.x), p.y + 2.0 / 3 * (q.y - p.y)};
            sink.cubicTo(c1, c2, p);
            // Keeps the quadratic's own control rather than c2 of the cubic, because a following T
            // reflects q.
            lastControl = q;
            current = p;
            break;
        }
        case u'A': {
            const auto rx = scanner.number();
            // Each value is read only if the one before it was, so testing `sweep` alone covers
            // all five. The flags have their own reader because they may be written without
            // separators.
            const auto ry = rx ? scanner.number() : std::nullopt;
            const auto rotation = ry ? scanner.number() : std::nullopt;
            const auto large = rotation ? scanner.flag() : std::nullopt;
            const auto sweep = large ? scanner.flag() : std::nullopt;
            cg::Point p;
            if (!sweep || !pointArg(&p))
                return fail();
            arcToCubics(current, *rx, *ry, *rotation, *large, *sweep, p,
                        [&](cg::Point c1, cg::Point c2, cg::Point end) {
                            // Controls lying exactly on the end points mark the straight line
                            // given for a zero radius. `current` must still be the arc's start
                            // here, so it is updated only after the call.
                            if (c1.x == current.x && c1.y == current.y && c2.x == end.x && c2.y == end.y)
                                sink.lineTo(end);
                            else
                                sink.cubicTo(c1, c2, end);
                        });
            current = p;
            break;
        }
        case u'Z':
            sink.close();
            // A command after the close continues from the subpath's start, without needing a new
            // move.
            current = subpathStart;
            break;
        default:
            return fail();
        }
        previous = upper;
        if (upper == u'M')
            previous = u'M';
    }
    // Catches an out-of-range number that didn't stop the loop, so the caller still gets its text.
    if (scanner.outOfRange())
        return fail();
    return result;
}

cg::BezierPath rectPath(double x, double y, double w, double h, double rx, double ry, const cg::AffineTransform& t) {
    cg::BezierPath path(PathMemory::instance());
    PathSink sink(t, path);
    // Each radius is limited to half its side so that opposite corners can't overlap: a width of
    // 10 with rx 8 uses 5. If either radius ends at zero or below, all the corners are square.
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    if (rx <= 0 || ry <= 0) {
        sink.moveTo({x, y});
        sink.lineTo({x + w, y});
        sink.lineTo({x + w, y + h});
        sink.lineTo({x, y + h});
        sink.close();
        return path;
    }
    // The share of the radius by which each control is set in from its end of the corner curve.
    // With x 0, w 100 and rx 10, the top edge ends at 90 and the first control is at about 95.52.
    constexpr double k = 0.5522847498;
    sink.moveTo({x + rx, y});
    sink.lineTo({x + w - rx, y});
    sink.cubicTo({x + w - rx + k * rx, y}, {x + w, y + ry - k * ry}, {x + w, y + ry});
    sink.lineTo({x + w, y + h - ry});
    sink.cubicTo({x + w, y + h - ry + k * ry}, {x + w - rx + k * rx, y + h}, {x + w - rx, y + h});
    sink.lineTo({x + rx, y + h});
    sink.cubicTo({x + rx - k * rx, y + h}, {x, y + h - ry + k * ry}, {x, y + h - ry});
    sink.lineTo({x, y + ry});
    sink.cubicTo({x, y + ry - k * ry}, {x + rx - k * rx, y}, {x + rx, y});
    sink.close();
    return path;
}

// Four quarter curves, starting at the rightmost point and going through (cx, cy + ry) first. The
// radii are used as given.
cg::BezierPath ellipsePath(double cx, double cy, double rx, double ry, const cg::AffineTransform& t) {
    cg::BezierPath path(PathMemory::instance());
    PathSink sink(t, path);
    constexpr double k = 0.5522847498;
    sink.moveTo({cx + rx, cy});
    sink.cubicTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
    sink.cubicTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
    sink.cubicTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
    sink.cubicTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
    sink.close();
    return path;
}

} // namespace svg

namespace svg {

namespace {

template <typename Map>
cg::BezierPath mappedPointsPath(const std::vector<double>& v, bool close, Map map,
                                std::pmr::memory_resource* memory) {
    cg::BezierPath path(memory);
    // Comparing i + 1 with the size avoids subtracting from an unsigned zero when the list is
    // empty. Five numbers give two points.
    for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
        if (i == 0)
            path.moveToPoint(map({v[0], v[1]}));
        else
            path.lineToPoint(map({v[i], v[i + 1]}));
    }
    // With fewer than two numbers nothing was moved to, so there is no subpath to close.
    if (close && !path.isEmpty())
        path.closePath();
    return path;
}

} // namespace

cg::BezierPath pointsPath(const std::vector<double>& v, bool close) {
    return mappedPointsPath(v, close, [](cg::Point p) { return p; }, nullptr);
}

cg::BezierPath pointsPath(const std::vector<double>& v, bool close, const cg::AffineTransform& t) {
    return mappedPointsPath(v, close, [&t](cg::Point p) { return t.transformPoint(p); }, PathMemory::instance());
}

} // namespace svg
