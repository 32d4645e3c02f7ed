/*
 * Builds new paths from given ones or from a few dimensions: parallel outlines, smoothed, jittered
 * and fragmented copies, machine parts, and waves along a path. Inputs stay unchanged and results
 * are returned by value. Offsets share one convention, a positive distance lying left of the
 * direction of travel, and come in two kinds: one shifts each element by itself, the other walks
 * straight segments and builds real corners, so curves must be flattened before it. The roughened
 * stroke chains fragmenting, flattening and jittering in that order. Loops that step by a caller's
 * length are bounded first.
 */
#include "foundation/BezierPathOffsets.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>
#include <vector>

#include "foundation/BezierPathGeometry.h"
#include "foundation/BezierPathSubpaths.h"
#include "foundation/KernelPath.h"
#include "foundation/PathVector.h"
#include "foundation/ZVBezierGeometry.h"
#include "foundation/ZVGeometry.h"

using cg::BezierPath;
using cg::BezierPathElement;
using cg::Point;

using namespace BezierPathGeometry;
using namespace BezierPathSubpaths;

namespace BezierPathOffsets {

namespace {

constexpr float kHalfPi = 1.57079632679489661923f;

using kernel::emptyCopy;
using kernel::onPathPoint;

// d to the left of the direction angle a, with the angle and its sine and cosine in single
// precision as the stored offsets were always computed.
Point offsetVector(double a, double d) {
    // The added quarter turn makes left the positive side: heading along +x (a = 0), d = 2 gives
    // about (0, 2) and d = -2 about (0, -2).
    const float angle = static_cast<float>(a) + kHalfPi;
    return {d * std::cos(angle), d * std::sin(angle)};
}

// A curve's points arrive as first control, second control, end, while curveToPoint takes the end
// first, hence the changed order.
void appendElement(BezierPath& out, BezierPathElement kind, const Point* pts) {
    switch (kind) {
    case BezierPathElement::MoveTo: out.moveToPoint(pts[0]); break;
    case BezierPathElement::LineTo: out.lineToPoint(pts[0]); break;
    case BezierPathElement::CurveTo: out.curveToPoint(pts[2], pts[0], pts[1]); break;
    case BezierPathElement::ClosePath: out.closePath(); break;
    }
}

// The simple offset with a per-element distance.
template <typename Distance>
BezierPath simpleOffset(const BezierPath& path, Distance distanceOf) {
    // Each point moves square to the segment that leaves it, and corners are not joined. With d =
    // 1 the points (0,0), (10,0), (10,10) become (0,1), (9,0), (9,10): the middle one already
    // takes the vector (-1,0) of the upward segment.
    BezierPath out = emptyCopy(path);
    const int n = path.elementCount();
    Point previousVector{};
    for (int i = 0; i < n; ++i) {
        Point pts[3];
        const BezierPathElement kind = path.elementAtIndex(i, pts);
        Point from, to;
        if (i < n - 1) {
            Point next[3];
            path.elementAtIndex(i + 1, next);
            // The next element's first point is the end of a line but the first control point of a
            // curve, so this is the direction in which the path leaves the current point.
            from = onPathPoint(path, i);
            to = next[0];
        } else if (kind == BezierPathElement::CurveTo) {
            // Nothing follows the last element, so it takes the arriving direction instead.
            from = pts[1];
            to = pts[2];
        } else {
            from = i > 0 ? onPathPoint(path, i - 1) : pts[0];
            to = pts[0];
        }
        const Point v = offsetVector(ZVLineAngle(from, to), distanceOf(i));
        switch (kind) {
        case BezierPathElement::MoveTo: out.moveToPoint(pathvec::add(pts[0], v)); break;
        case BezierPathElement::LineTo: out.lineToPoint(pathvec::add(pts[0], v)); break;
        case BezierPathElement::CurveTo:
            // The first control point belongs to the curve's start and moves with the vector used
            // there; the second moves with the end. One vector for both would tilt the start
            // tangent wherever the two differ.
            out.curveToPoint(pathvec::add(pts[2], v), pathvec::add(pts[0], previousVector),
                             pathvec::add(pts[1], v));
            break;
        case BezierPathElement::ClosePath: out.closePath(); break;
        }
        previousVector = v;
    }
    return out;
}

// The joined offset walks a window of three on-path points.
class JoinedOffset {
public:
    // The limit is stored as a length, so it can clamp the miter distance for either sign of d.
    JoinedOffset(const BezierPath& path, double d, cg::LineJoinStyle style)
        : out_(emptyCopy(path)), d_(d), style_(style),
          miterLimit_(std::fabs(d * path.miterLimit())) {}

    // w0_ and w1_ are the two latest vertices. A corner at w1_ can be built only when a third
    // point arrives, so output lags one vertex behind input until the subpath is closed or ended.
    // Curves add nothing here, which is why the path must be flat already.
    BezierPath run(const BezierPath& path) {
        for (int i = 0; i < path.elementCount(); ++i) {
            Point pts[3];
            switch (path.elementAtIndex(i, pts)) {
            case BezierPathElement::MoveTo:
                endOpenSubpath();
                w0_ = start_ = pts[0];
                haveW1_ = false;
                break;
            case BezierPathElement::LineTo:
                if (!haveW1_) {
                    w1_ = firstVertex_ = pts[0];
                    haveW1_ = true;
                    // The start is offset square to the first segment for now; moveIndex_
                    // remembers it so that closing can put a corner point in its place.
                    out_.moveToPoint(pathvec::add(w0_, offsetVector(ZVLineAngle(w0_, w1_), d_)));
                    moveIndex_ = out_.elementCount() - 1;
                } else {
                    addCorner(w0_, w1_, pts[0]);
                    w0_ = w1_;
                    w1_ = pts[0];
                }
                break;
            case BezierPathElement::CurveTo:
                break;
            case BezierPathElement::ClosePath:
                if (haveW1_) {
                    // Closing owes two corners: the pending one at w1_, and the one at the start,
                    // whose third point is the far end of the first segment.
                    addCorner(w0_, w1_, start_);
                    const Corner c = addCorner(w1_, start_, firstVertex_);
                    // If the start corner is a single point, the provisional first point is moved
                    // onto it so that the outline meets itself. An outer bevel or arc already ends
                    // on the provisional point, which therefore stays.
                    if (style_ == cg::LineJoinStyle::Miter || !c.outer) {
                        Point p[1] = {c.miter};
                        out_.setAssociatedPoints(p, moveIndex_);
                    }
                    out_.closePath();
                    haveW1_ = false;
                }
                w0_ = start_;
                break;
            }
        }
        endOpenSubpath();
        return out_;
    }

private:
    struct Corner {
        Point miter;
        bool outer;
    };

    // An open end has no corner, so its last vertex is offset square to the last segment. A move
    // with no line after it writes nothing.
    void endOpenSubpath() {
        if (haveW1_)
            out_.lineToPoint(pathvec::add(w1_, offsetVector(ZVLineAngle(w0_, w1_), d_)));
        haveW1_ = false;
    }

    Corner addCorner(Point w0, Point w1, Point w2) {
        const double a1 = ZVLineAngle(w0, w1), a2 = ZVLineAngle(w1, w2);
        // h is half the turn and the miter is d / cos h long. A left turn from 0 to 90 degrees
        // with d = 1 gives 1.414 at 135 degrees, which is (-1, 1) from w1. If a2 - a1 is off by a
        // full turn, h is off by pi; the direction and the cosine both flip, and the two cancel.
        const float h = static_cast<float>((a2 - a1) / 2);
        const double b = a1 + h;
        const double m = std::clamp(d_ / static_cast<double>(std::cos(h)), -miterLimit_, miterLimit_);
        const Point miter = pathvec::add(w1, offsetVector(b, m));
        // Only the sign of delta is used, so folding it back past pi need only restore the sign.
        // Turning left from 0 to 90 degrees gives delta = -90 degrees, which for a positive d is
        // the inner side.
        double delta = ZVLineAngle(w2, w1) - ZVLineAngle(w0, w1);
        if (delta > M_PI)
            delta = M_PI - delta;
        else if (delta < -M_PI)
            delta = -M_PI - delta;
        const bool outer = !((delta < 0 && d_ > 0) || (delta > 0 && d_ < 0));
        // An inner corner is one point whatever the join style; the style shapes outer corners
        // only.
        if (style_ == cg::LineJoinStyle::Miter || !outer) {
            out_.lineToPoint(miter);
        } else if (style_ == cg::LineJoinStyle::Bevel) {
            out_.lineToPoint(pathvec::add(w1, offsetVector(a1, d_)));
            out_.lineToPoint(pathvec::add(w1, offsetVector(a2, d_)));
        } else {
            // An arc of radius |d|; a negative offset lies on the opposite side of the centre.
            const double turn = d_ < 0 ? 180.0 : 0.0;
            // The arc runs from the normal of the first segment to that of the second. At an outer
            // corner with positive d the path turns right, so the arc goes clockwise.
            const double from = (a1 + M_PI / 2) * 180 / M_PI + turn;
            const double to = (ZVLineAngle(w1, w2) + M_PI / 2) * 180 / M_PI + turn;
            out_.appendBezierPathWithArcWithCenter(w1, std::fabs(d_), from, to, d_ > 0);
        }
        return {miter, outer};
    }

    BezierPath out_;
    double d_;
    cg::LineJoinStyle style_;
    double miterLimit_;
    Point w0_{}, w1_{}, start_{}, firstVertex_{};
    bool haveW1_ = false;
    int moveIndex_ = 0;
};

// The process-wide generator of the randomised outlines: values in [-0.5, 0.5), seeded once
// from the time in whole seconds.
double randomOffset() {
    static std::mt19937 generator(static_cast<std::mt19937::result_type>(std::time(nullptr)));
    static std::uniform_real_distribution<double> distribution(-0.5, 0.5);
    return distribution(generator);
}

// Distance r from v towards p, measured in single precision.
Point pointTowards(Point v, Point p, double r) {
    // The distance is not capped at p: from (0,0) towards (3,4), r = 10 gives (6,8). Coinciding
    // points have no direction, so v itself is returned instead of dividing by zero.
    const float length = static_cast<float>(std::hypot(static_cast<float>(p.x - v.x), static_cast<float>(p.y - v.y)));
    if (length == 0)
        return v;
    return pathvec::add(v, pathvec::mul(pathvec::sub(p, v), r / length));
}

} // namespace

BezierPath paralleloidPathWithOffset(const BezierPath& path, double d) {
    return simpleOffset(path, [d](int) { return d; });
}

BezierPath paralleloidPathWithOffset2(const BezierPath& path, double d) {
    // A zero offset hands the path back with its curves intact; any other distance gives a result
    // made from the flattened path.
    if (d == 0)
        return path;
    return paralleloidPathWithOffset(path.bezierPathByFlatteningPath(), d);
}

BezierPath paralleloidPathWithOffset22(const BezierPath& path, double d) {
    if (d == 0)
        return path;
    // Flattening comes first because the corner walk passes over curves. The join style is read
    // from the path as given.
    return paralleloidPathWithOffset3(path.bezierPathByFlatteningPath(), d, path.lineJoinStyle());
}

BezierPath paralleloidPathWithOffset3(const BezierPath& path, double d, cg::LineJoinStyle joinStyle) {
    return JoinedOffset(path, d, joinStyle).run(path);
}

BezierPath offsetPathWithStartingOffset(const BezierPath& path, double d0, double d1) {
    const int n = path.elementCount();
    // The distance grows by element index, not by length along the path: five elements from 0 to 8
    // get 0, 2, 4, 6, 8. A single element takes d0, as n - 1 would be a zero divisor.
    return simpleOffset(path, [=](int i) { return n > 1 ? d0 + (d1 - d0) * i / (n - 1) : d0; });
}

BezierPath offsetPathWithStartingOffset2(const BezierPath& path, double d0, double d1) {
    return offsetPathWithStartingOffset(path, d0, d1);
}

// Draws smooth curves through the on-path points, one subpath at a time, dropping the old control
// points. s scales the handles: 0 returns the path as it is, 1 gives the longest handles, and
// values outside that range are clamped.
BezierPath bezierPathByInterpolatingPath(const BezierPath& path, double s) {
    s = std::clamp(s, 0.0, 1.0);
    if (s == 0 || path.isEmpty())
        return path;
    BezierPath out = emptyCopy(path);
    // One subpath's on-path points at a time.
    std::vector<Point> pts;
    const auto flush = [&](bool closed) {
        const int n = static_cast<int>(pts.size());
        if (n == 0)
            return;
        out.moveToPoint(pts[0]);
        if (n >= 3 || (closed && n >= 2)) {
            std::vector<Point> before(n), after(n);
            // In an open subpath only the inner points have two neighbours. In a closed one the
            // last point counts too, with the modulo wrapping its successor to the first.
            const int lastInterior = closed ? n - 1 : n - 2;
            for (int i = 1; i <= lastInterior; ++i) {
                const Point p0 = pts[i - 1], p1 = pts[i], p2 = pts[(i + 1) % n];
                const Point m1 = ZVPointHalfway(p0, p1), m2 = ZVPointHalfway(p1, p2);
                const double d1 = ZVPointDistanceSingle(p1, p0), d2 = ZVPointDistanceSingle(p2, p1);
                const double k = d1 + d2 > 0 ? d1 / (d1 + d2) : 0;
                // b splits the line between the midpoints in the ratio of the segment lengths, so
                // both handles lie on one line through p1 and the curve has no kink there. For
                // (0,0), (10,0), (10,10) and s = 1, b is (7.5,2.5), before is (7.5,-2.5) and after
                // is (12.5,2.5).
                const Point b = pathvec::add(m1, pathvec::mul(pathvec::sub(m2, m1), k));
                after[i] = pathvec::add(p1, pathvec::mul(pathvec::sub(m2, b), s));
                before[i] = pathvec::sub(p1, pathvec::mul(pathvec::sub(b, m1), s));
            }
            // The first point has no handles, even in a closed subpath, so its neighbour's handle
            // serves as both control points. The closing curve and the last curve of an open
            // subpath do the same.
            out.curveToPoint(pts[1], before[1], before[1]);
            for (int i = 1; i + 1 < n; ++i) {
                if (!closed && i + 1 == n - 1)
                    out.curveToPoint(pts[i + 1], after[i], after[i]);
                else
                    out.curveToPoint(pts[i + 1], after[i], before[i + 1]);
            }
            if (closed)
                out.curveToPoint(pts[0], after[n - 1], after[n - 1]);
        }
        if (closed)
            out.closePath();
        // Emptying the list makes the next flush a no-op if no points have come since, as after a
        // final close.
        pts.clear();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        Point p[3];
        switch (path.elementAtIndex(i, p)) {
        case BezierPathElement::MoveTo:
            flush(false);
            pts.push_back(p[0]);
            break;
        case BezierPathElement::LineTo: pts.push_back(p[0]); break;
        case BezierPathElement::CurveTo: pts.push_back(p[2]); break;
        case BezierPathElement::ClosePath: flush(true); break;
        }
    }
    flush(false);
    return out;
}

BezierPath filletPathForVertex(const Point vertex[3], double filletSize) {
    const Point a = vertex[0], v = vertex[1], b = vertex[2];
    BezierPath out;
    // With a = (10,0), v = (0,0), b = (0,10) and size 2 the curve runs from (2,0) to (0,2), pulled
    // towards the vertex by both control points.
    out.moveToPoint(pointTowards(v, a, filletSize));
    out.curveToPoint(pointTowards(v, b, filletSize), v, v);
    return out;
}

double minimumCornerAngle(const BezierPath& path) {
    // This stays the answer when the path has no corner to measure.
    double best = M_PI;
    Point a{}, b{};
    BezierPathElement previous = BezierPathElement::MoveTo;
    for (int i = 0; i < path.elementCount(); ++i) {
        Point pts[3];
        const BezierPathElement kind = path.elementAtIndex(i, pts);
        const Point c = kind == BezierPathElement::CurveTo ? pts[2] : pts[0];
        // A corner needs three points of one subpath. Right after a move a and b are the same
        // point, so that element is passed over.
        if (i > 0 && previous != BezierPathElement::MoveTo && kind != BezierPathElement::MoveTo)
            best = std::min(best, std::fabs(ZVTurnAngleAtVertex(a, b, c)));
        a = kind == BezierPathElement::MoveTo ? c : b;
        b = c;
        previous = kind;
    }
    return best;
}

BezierPath bezierPathByRandomisingPoints(const BezierPath& path, double amount) {
    BezierPath out = path;
    if (path.isEmpty())
        return out;
    if (amount == 0) {
        const cg::Rect box = path.controlPointBounds();
        // An amount of 0 means a default taken from the shape: a 240 by 120 box gives 5, which
        // shifts each coordinate by at most 2.5 either way.
        amount = std::min(cg::rectGetWidth(box), cg::rectGetHeight(box)) / 24;
    }
    for (int i = 0; i < out.elementCount(); ++i) {
        Point pts[3];
        const BezierPathElement kind = out.elementAtIndex(i, pts);
        // Moves and closings are left alone, so each subpath still starts where it did.
        if (kind == BezierPathElement::MoveTo || kind == BezierPathElement::ClosePath)
            continue;
        const int count = cg::pointCountOfElement(kind);
        for (int k = 0; k < count; ++k) {
            // Each point gets its own pair of draws, so a curve's control points shift
            // independently of its end.
            const double r1 = randomOffset(), r2 = randomOffset();
            pts[k] = {pts[k].x + amount * r1, pts[k].y + amount * r2};
        }
        out.setAssociatedPoints(pts, i);
    }
    return out;
}

BezierPath bezierPathWithFragmentedLineSegments(const BezierPath& path, double f) {
    if (!(f > 0))
        return path;
    // A fragment so short that a line would explode into millions of pieces is lengthened.
    constexpr double kMaxPiecesPerLine = 1 << 16;
    BezierPath out = emptyCopy(path);
    Point current{};
    for (int i = 0; i < path.elementCount(); ++i) {
        Point pts[3];
        const BezierPathElement kind = path.elementAtIndex(i, pts);
        if (kind == BezierPathElement::LineTo) {
            const float length = static_cast<float>(ZVPointDistanceSingle(current, pts[0]));
            // Lines of no length are dropped, which also keeps the divisions by length valid.
            if (length > 0) {
                const double step = std::max(f, length / kMaxPiecesPerLine);
                // A line of length 10 with f = 4 gives k = 3: points at 4 and 8, then the given
                // end point itself, so the last piece may be shorter and no rounding reaches the
                // end.
                const int k = static_cast<int>(std::ceil(length / step));
                for (int j = 1; j < k; ++j)
                    out.lineToPoint(pathvec::lerp(current, pts[0], j * step / length));
                out.lineToPoint(pts[0]);
            }
        } else {
            appendElement(out, kind, pts);
        }
        current = kind == BezierPathElement::CurveTo ? pts[2] : pts[0];
    }
    return out;
}

// --- Machine parts ---

BezierPath bezierPathWithStandardChainLink() {
    // The link has unit length: its pin holes of radius 0.2 are centred at (0,0) and (1,0), inside
    // ends of radius 0.4 joined by a narrower waist. The even-odd rule is what leaves the holes
    // open.
    BezierPath p;
    p.setWindingRule(cg::WindingRule::EvenOdd);
    p.appendBezierPathWithArcWithCenter({0, 0}, 0.4, 90, 270);
    p.curveToPoint({0.5, -0.2828}, {0.2, -0.4}, {0.3333333, -0.2828});
    p.curveToPoint({1.0, -0.4}, {0.66667, -0.2828}, {0.8, -0.4});
    p.appendBezierPathWithArcWithCenter({1, 0}, 0.4, 270, 90);
    p.curveToPoint({0.5, 0.2828}, {0.8, 0.4}, {0.66667, 0.2828});
    p.curveToPoint({0, 0.4}, {0.333333, 0.2828}, {0.2, 0.4});
    p.closePath();
    p.appendBezierPathWithOvalInRect(cg::makeRect(-0.2, -0.2, 0.4, 0.4));
    p.appendBezierPathWithOvalInRect(cg::makeRect(0.8, -0.2, 0.4, 0.4));
    return p;
}

BezierPath bezierPathWithStandardChainLinkFromPoint(Point from, Point to) {
    BezierPath link = bezierPathWithStandardChainLink();
    cg::AffineTransform t = cg::AffineTransform::makeTranslation(from.x, from.y);
    // As the unit link's pin centres are 1 apart, the distance between the points is the scale:
    // from (2,0) to (2,5) it is 5, with a quarter turn.
    t.scaleBy(ZVPointDistanceSingle(from, to));
    t.rotateByRadians(ZVLineAngle(from, to));
    link.transformUsingAffineTransform(t);
    return link;
}

BezierPath bezierPathWithSprocketPitch(double pitch, int numberOfTeeth) {
    BezierPath p;
    p.setWindingRule(cg::WindingRule::EvenOdd);
    // Fewer than three teeth have no pitch circle.
    if (!(pitch > 0) || numberOfTeeth < 3)
        return p;
    const int n = numberOfTeeth;
    const double half = M_PI / n;
    // Neighbouring roller seats are one pitch apart in a straight line, which fixes the radius of
    // their circle: pitch 10 with 6 teeth gives 10 / (2 sin 30°) = 10.
    const double pitchRadius = pitch / (2 * std::sin(half));
    const double seat = pitch / 3.6, flank = pitch - seat;
    // The roller seats either side of the tooth; each flank is an arc about the far seat.
    const Point upper{pitchRadius * std::cos(half), pitchRadius * std::sin(half)};
    const Point lower{upper.x, -upper.y};
    const double deg = 180 / M_PI;
    // The angle at which a flank arc reaches the x axis, so both flanks meet there in the tooth's
    // point. upper.y is half the pitch and flank about 0.722 of it, giving some 43.8 degrees for
    // any tooth count.
    const double tip = std::asin(std::clamp(upper.y / flank, -1.0, 1.0)) * deg;
    const double seatBottom = (M_PI + half) * deg;  // from the upper seat towards the centre
    // One tooth, traced clockwise from the upper seat's bottom to the lower one's.
    BezierPath tooth;
    tooth.appendBezierPathWithArcWithCenter(upper, seat, seatBottom, 270);
    tooth.appendBezierPathWithArcWithCenter(lower, flank, 90, tip, true);
    tooth.appendBezierPathWithArcWithCenter(upper, flank, -tip, -90, true);
    tooth.appendBezierPathWithArcWithCenter(lower, seat, 90, 180 - half * deg);
    for (int k = 0; k < n; ++k) {
        BezierPath turned = tooth;
        // Turning clockwise by one tooth brings the upper seat onto the previous tooth's lower
        // seat, so each tooth starts where the last one ended.
        turned.transformUsingAffineTransform(cg::AffineTransform::makeRotation(-2 * M_PI * k / n));
        for (int i = 0; i < turned.elementCount(); ++i) {
            Point pts[3];
            BezierPathElement kind = turned.elementAtIndex(i, pts);
            // Only the first tooth may open a subpath; later moves become lines so that the
            // outline stays one closed shape.
            if (kind == BezierPathElement::MoveTo && !p.isEmpty())
                kind = BezierPathElement::LineTo;
            appendElement(p, kind, pts);
        }
    }
    p.closePath();
    // The hole's radius is what the flank length leaves of the pitch circle. With three or four
    // teeth this is negative and no hole is drawn; from five on it is positive.
    const double hole = pitchRadius - flank;
    if (hole > 0)
        p.appendBezierPathWithOvalInRect(cg::makeRect(-hole, -hole, 2 * hole, 2 * hole));
    return p;
}

namespace {

constexpr double kCos30 = 0.8660254038;

// Walks the saw tooth of a thread: each step moves half a pitch along x and alternately down
// and up by the thread depth.
struct ThreadWalk {
    // x and y follow the lower edge, which starts at its inner level and steps outwards first.
    // Pitch 2 and diameter 10 give half = 1 and depth = 1.732, so y alternates between about
    // -4.134 and -5.866.
    double half, depth;
    double x = 0, y;
    bool down = true;
    ThreadWalk(double pitch, double diameter)
        : half(pitch / 2), depth(pitch * kCos30), y(pitch * kCos30 / 2 - diameter / 2) {}
    bool wentDown() {
        // Takes the vertical half of a step and tells whether it went down; the caller advances x.
        // The flag is flipped before the return, hence the negation.
        y += down ? -depth : depth;
        down = !down;
        return !down;
    }
};

// Bounds the walking loops: an infinite length would never end, and a million pitches or more are
// refused.
bool sensibleThread(double length, double diameter, double pitch) {
    // A pitch that is not positive would never advance along the bar.
    return pitch > 0 && std::isfinite(length) && std::isfinite(diameter) && length / pitch < 1e6;
}

void appendThreadLines(BezierPath& p, double length, double diameter, double pitch) {
    ThreadWalk w(pitch, diameter);
    p.moveToPoint({0, w.y});
    while (w.x < length - w.half) {
        w.x += w.half;
        const bool down = w.wentDown();
        p.moveToPoint({w.x, w.y});
        // Joins a lower vertex to the upper one half a pitch back: outer to outer after a step
        // down, inner to inner after a step up. This gives the slant of the thread.
        p.lineToPoint({w.x - w.half, w.y + diameter + (down ? w.depth : -w.depth)});
    }
}

} // namespace

BezierPath bezierPathWithThreadedBarOfLength(double length, double diameter, double threadPitch,
                                             unsigned options) {
    BezierPath p;
    if (!sensibleThread(length, diameter, threadPitch))
        return p;
    ThreadWalk w(threadPitch, diameter);
    p.moveToPoint({0, w.y});
    // Stopping at length - half means that the last step cannot carry x past the length.
    while (w.x < length - w.half) {
        w.x += w.half;
        w.wentDown();
        p.lineToPoint({w.x, w.y});
    }
    // The same walk goes on backwards, so its up and down steps stay in phase and the upper edge
    // is the lower one raised by the diameter.
    w.y += diameter;
    if (options & kThreadedBarJoinEnds)
        p.lineToPoint({w.x, w.y});
    else
        p.moveToPoint({w.x, w.y});
    while (w.x > w.half) {
        w.x -= w.half;
        w.wentDown();
        p.lineToPoint({w.x, w.y});
    }
    if (options & kThreadedBarClosed)
        p.closePath();
    if (options & kThreadedBarThreadLines)
        appendThreadLines(p, length, diameter, threadPitch);
    return p;
}

BezierPath bezierPathWithThreadLinesOfLength(double length, double diameter, double threadPitch) {
    BezierPath p;
    if (sensibleThread(length, diameter, threadPitch))
        appendThreadLines(p, length, diameter, threadPitch);
    return p;
}

BezierPath bezierPathWithHexagonHeadSideViewOfHeight(double height, double diameter, unsigned) {
    // A hexagon measuring 10 across its flats is about 11.55 across its corners, hence the
    // division by the cosine of 30 degrees.
    BezierPath p = BezierPath::bezierPathWithRect(
        cg::makeRect(0, -diameter / kCos30 / 2, height, diameter / kCos30));
    p.moveToPoint({0, diameter / 4});
    p.lineToPoint({height, diameter / 4});
    p.moveToPoint({0, -diameter / 4});
    p.lineToPoint({height, -diameter / 4});
    return p;
}

BezierPath bezierPathWithBoltOfLength(double length, double threadDiameter, double threadPitch,
                                      double headDiameter, double headHeight, double shankLength,
                                      unsigned) {
    // The thread gets what head and shank leave over: for length 50, head 5 and shank 10 it has 35
    // from x = 0, and the head, built at 0, is shifted to 45.
    BezierPath p = bezierPathWithThreadedBarOfLength(length - headHeight - shankLength, threadDiameter,
                                                     threadPitch, kThreadedBarClosed);
    BezierPath head = bezierPathWithHexagonHeadSideViewOfHeight(headHeight, headDiameter, 0);
    head.transformUsingAffineTransform(cg::AffineTransform::makeTranslation(length - headHeight, 0));
    p.appendBezierPath(head);
    return p;
}

BezierPath bezierPathWithCropMarksForRect(const cg::Rect& rect, double length, double extension) {
    const double x0 = cg::rectGetMinX(rect), x1 = cg::rectGetMaxX(rect);
    const double y0 = cg::rectGetMinY(rect), y1 = cg::rectGetMaxY(rect);
    BezierPath p;
    const auto mark = [&p](Point a, Point b) {
        p.moveToPoint(a);
        p.lineToPoint(b);
    };
    const double e = extension, l = length;
    // Two strokes per corner, each starting e outside the rectangle and ending l inside. For a
    // corner at (0,0), e = 5 and l = 10, the first runs from (-5,0) to (10,0).
    mark({x0 - e, y0}, {x0 + l, y0});
    mark({x0, y0 - e}, {x0, y0 + l});
    mark({x1 + e, y0}, {x1 - l, y0});
    mark({x1, y0 - e}, {x1, y0 + l});
    mark({x1 + e, y1}, {x1 - l, y1});
    mark({x1, y1 + e}, {x1, y1 - l});
    mark({x0 - e, y1}, {x0 + l, y1});
    mark({x0, y1 + e}, {x0, y1 - l});
    return p;
}

BezierPath bezierPathWithCropMarksForRect(const cg::Rect& rect, double extension) {
    // With no extension the four lines would be just the edges, so a plain rectangle is returned;
    // otherwise each line overshoots its corners by e at both ends.
    if (extension == 0)
        return BezierPath::bezierPathWithRect(rect);
    const double x0 = cg::rectGetMinX(rect), x1 = cg::rectGetMaxX(rect);
    const double y0 = cg::rectGetMinY(rect), y1 = cg::rectGetMaxY(rect);
    const double e = extension;
    BezierPath p;
    p.moveToPoint({x0, y0 - e});
    p.lineToPoint({x0, y1 + e});
    p.moveToPoint({x1, y0 - e});
    p.lineToPoint({x1, y1 + e});
    p.moveToPoint({x0 - e, y0});
    p.lineToPoint({x1 + e, y0});
    p.moveToPoint({x0 - e, y1});
    p.lineToPoint({x1 + e, y1});
    return p;
}

// --- Stroke outlines and waves ---

BezierPath bezierPathWithRoughenedStrokeOutline(const BezierPath& path, double amount) {
    const BezierPath stroke = strokedPath(path);
    // Returning here for amounts not above 0 also keeps a zero from selecting the default amount
    // of the jitter step.
    if (stroke.isEmpty() || !(amount > 0))
        return stroke;
    const BezierPath* outline = &stroke;
    const BezierPath fragmented = bezierPathWithFragmentedLineSegments(*outline, path.lineWidth() / 2);
    // Flatten about four segments per original element length.
    const double perElement = outline->elementCount() > 0 ? BezierPathGeometry::length(*outline) / outline->elementCount() : 0;
    // The longer the average element, the finer the flattening: an average of 20 gives a flatness
    // of 0.2. Without a usable average the outline's own value stands in.
    const double flatness = perElement > 0 ? 4 / perElement : outline->flatness();
    const double saved = BezierPath::defaultFlatness();
    // The default is shared by all paths, so it must be put back once the flattening is done; do
    // not return between the two calls.
    BezierPath::setDefaultFlatness(flatness);
    const BezierPath flat = fragmented.bezierPathByFlatteningPath(flatness);
    BezierPath::setDefaultFlatness(saved);
    return bezierPathByRandomisingPoints(flat, amount);
}

namespace {

// The vertex `amplitude` to the side of the point: right (-pi/2) for even, left for odd ones.
Point waveVertex(Point p, double slope, double amplitude, int index) {
    const float angle = static_cast<float>(slope + (index % 2 == 0 ? -M_PI / 2 : M_PI / 2));
    return {p.x + amplitude * std::cos(angle), p.y + amplitude * std::sin(angle)};
}

// A wavelength so short that the path would get millions of vertices is refused.
bool tooManyWaves(const BezierPath& path, double wavelength) {
    // Written as a negated comparison so that a NaN ratio is refused as well.
    return !(BezierPathGeometry::length(path) / wavelength <= 1e6);
}

} // namespace

BezierPath bezierPathWithZig(const BezierPath& path, double wavelength, double amplitude) {
    if (!(amplitude > 0) || !(wavelength > 0) || tooManyWaves(path, wavelength))
        return path;
    BezierPath out;
    out.setWindingRule(path.windingRule());
    out.moveToPoint(firstPoint(path));
    const double total = BezierPathGeometry::length(path);
    const bool closed = isPathClosed(path);
    if (total > 0) {
        int index = 0;
        for (double x = 0; x < total; x += wavelength, ++index) {
            // The last vertex is moved to the path's end, or to the start of a closed path. Length
            // 100 and wavelength 30 give vertices at 0, 30, 60 and then 100, or 0 when closed.
            const double position = x + wavelength > total ? (closed ? 0 : total) : x;
            double slope = 0;
            const Point p = pointOnPathAtLength(path, position, &slope);
            const Point v = waveVertex(p, slope, amplitude, index);
            index == 0 ? out.moveToPoint(v) : out.lineToPoint(v);
        }
    }
    if (closed)
        out.closePath();
    return out;
}

BezierPath bezierPathWithWavelength(const BezierPath& path, double wavelength, double amplitude, double spread) {
    if (!(amplitude > 0) || !(wavelength > 0) || tooManyWaves(path, wavelength))
        return path;
    // Without spread the handles would have no length, so the straight zigzag is used.
    if (!(spread > 0))
        return bezierPathWithZig(path, wavelength, amplitude);
    BezierPath out;
    out.setWindingRule(path.windingRule());
    out.moveToPoint(firstPoint(path));
    const double total = BezierPathGeometry::length(path);
    const bool closed = isPathClosed(path);
    const double reach = amplitude * spread;
    double step = wavelength;
    Point previous{};
    double previousSlope = 0;
    int index = 0;
    for (double x = 0; x <= total; x += step, ++index) {
        double position = x;
        if (x + step > total) {
            if (!closed) {
                position = total;
            } else if (index % 2 == 1) {
                // A closed wave must end on the side it began, that is on an even index. An odd
                // last vertex is set halfway along the rest and one more follows: for length 100
                // and wavelength 30 the vertex at 90 moves to 95, and index 4 lands on the start.
                // The minimum step of 1 keeps x advancing.
                position = x = (x + total) / 2;
                step = std::max(total - x, 1.0);
            } else {
                position = 0;
            }
        }
        double slope = 0;
        const Point p = pointOnPathAtLength(path, position, &slope);
        const Point v = waveVertex(p, slope, amplitude, index);
        if (index == 0) {
            out.moveToPoint(v);
        } else {
            // Both handles run parallel to the path, forwards from the previous vertex and
            // backwards from this one, so the wave is level at its crests. With slope 0 and reach
            // 2, vertices (0,-4) and (30,4) get controls (2,-4) and (28,4).
            const float back = static_cast<float>(previousSlope), ahead = static_cast<float>(slope - M_PI);
            out.curveToPoint(v, {previous.x + reach * std::cos(back), previous.y + reach * std::sin(back)},
                             {v.x + reach * std::cos(ahead), v.y + reach * std::sin(ahead)});
        }
        previous = v;
        previousSlope = slope;
        if (position == total && !closed)
            break;
    }
    if (closed)
        out.closePath();
    return out;
}

std::optional<BezierPath> bezierPathByIteratingWithDelegate(const BezierPath& path,
                                                            BezierPathIterationDelegate* delegate,
                                                            void* contextInfo) {
    // Without a delegate or elements there is no result, as opposed to the empty path of a
    // delegate that adds nothing.
    if (!delegate || path.isEmpty())
        return std::nullopt;
    BezierPath out;
    int subPath = 0;
    for (int i = 0; i < path.elementCount(); ++i) {
        Point pts[3];
        const BezierPathElement kind = path.elementAtIndex(i, pts);
        if (kind == BezierPathElement::MoveTo && i > 0)
            ++subPath;
        Point four[4];
        if (kind == BezierPathElement::CurveTo) {
            // The delegate gets the end point first, then the two control points, then the
            // subpath's last point. For other elements the first three slots hold the same point,
            // so slot 0 can be read for each kind.
            four[0] = pts[2];
            four[1] = pts[0];
            four[2] = pts[1];
        } else {
            four[0] = four[1] = four[2] = pts[0];
        }
        int last = subpathEndingElementForElement(path, i);
        // A closing element is stepped over so that slot 3 holds the last point drawn before the
        // close.
        if (last > 0 && path.elementAtIndex(last) == BezierPathElement::ClosePath)
            --last;
        four[3] = last >= 0 ? onPathPoint(path, last) : four[0];
        delegate->path(out, i, kind, four, subPath, subpathContainingElementIsClosed(path, i), contextInfo);
    }
    return out;
}

} // namespace BezierPathOffsets
