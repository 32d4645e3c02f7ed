/*
 * Each public drag function holds the caller until the left button is released, pulling events
 * from the view and reporting through the caller's block. All drag state lives in locals, mostly
 * captured by the lambda given to trackUntilUp, so nothing survives from one press to the next.
 * The two rectangle-moving loops report relative steps and keep their own copy of the moved
 * geometry, so their snapping is right only if the caller applies each step as given. The
 * single-point, resize and plain loops report absolute positions or rectangles instead. A final
 * call with the finished flag set closes the drag, and its other arguments mean something
 * different in each loop.
 */
#include "canvas/PMSnapDragLoops.h"

#include <array>
#include <cmath>
#include <optional>
#include <set>

namespace {

cg::Point addPoints(cg::Point a, cg::Point b) { return {a.x + b.x, a.y + b.y}; }
cg::Point subPoints(cg::Point a, cg::Point b) { return {a.x - b.x, a.y - b.y}; }

cg::Rect unionOfRects(const std::vector<cg::Rect>& rects) {
    if (rects.empty())
        return {};
    // Seeding with the first rectangle, not with a default one, keeps a rectangle that is not in
    // the list out of the union.
    cg::Rect r = rects.front();
    for (std::size_t i = 1; i < rects.size(); ++i)
        r = cg::rectUnion(r, rects[i]);
    return r;
}

double ceilSingle(double q) { return double(std::ceil(float(q))); }
double floorSingle(double q) { return double(std::floor(float(q))); }

// The first value not behind `r` in the direction of motion and strictly within S of it.
std::optional<double> firstSnapValue(const std::set<float>& values, double r, bool forward, double S) {
    // The set iterates in ascending order, so the smallest qualifying value wins in either
    // direction. With 10 and 12 in the set, r = 9 and S = 5, forward motion gives 10.
    for (const float f : values) {
        const double v = f;
        // Only values strictly behind r are skipped. A value equal to r still matches and gives a
        // step of zero, which is what keeps a snapped edge in place on the following events.
        if (forward ? v < r : v > r)
            continue;
        if (std::fabs(v - r) < S)
            return v;
    }
    return std::nullopt;
}

// The grid line ahead of coordinate c (ceiling when moving toward larger coordinates, floor
// otherwise), when it lies strictly within S.
std::optional<double> gridSnapValue(double c, double w, bool towardLarger, double S) {
    // A grid size of zero or less switches the grid off on this axis and keeps the divisions below
    // defined.
    if (w <= 0)
        return std::nullopt;
    // With c = 47, w = 10 and S = 4, moving toward larger values gives 50, which is 3 away and
    // snaps; moving the other way gives 40, which is 7 away and does not.
    if (towardLarger) {
        const double u = ceilSingle(c / w) * w;
        if (u - c < S)
            return u;
    } else {
        const double l = floorSingle(c / w) * w;
        if (c - l < S)
            return l;
    }
    return std::nullopt;
}

// Runs `body` over the drag events until the release, inside the view's tracking; answers the
// release event.
template <class Body>
ui::Event trackUntilUp(PMDragLoopView& view, Body body) {
    for (;;) {
        ui::Event e = view.nextDragOrUp();
        if (e.isMouseUp())
            return e;
        body(e);
    }
}

} // namespace

double roundHalfAway(double v) { return std::round(v); }

bool snapValueOnGridLine(double value, double grid) {
    if (grid <= 0)
        return false;
    // The tolerance works on one side only. With a grid of 10, the value 29.9995 has quotient
    // 2.99995 and passes, while 30.002 has quotient 3.0002, whose ceiling is 4, and fails.
    const double q = value / grid;
    return std::fabs(q - double(std::ceil(float(q)))) < 0.0001;
}

void checkSnapWithEvent(PMDragLoopView& view, const ui::Event& mouseDown, const std::vector<cg::Rect>& sourceBounds,
                        const std::vector<cg::Rect>& targetBounds, cg::Size gridSize, double S, int snapOptions,
                        const PMRectSnapBlock& block) {
    const cg::Point start = view.locationOfEvent(mouseDown);
    cg::Rect R = unionOfRects(sourceBounds);
    // Where the pointer grabbed, relative to the union's origin. It stays fixed for the whole
    // drag, so p - g0 is always where the origin would be without snapping.
    const cg::Point g0 = subPoints(start, R.origin);
    std::set<float> xs, ys;
    for (const cg::Rect& t : targetBounds) {
        xs.insert(float(cg::rectGetMinX(t)));
        xs.insert(float(cg::rectGetMidX(t)));
        xs.insert(float(cg::rectGetMaxX(t)));
        ys.insert(float(cg::rectGetMinY(t)));
        ys.insert(float(cg::rectGetMidY(t)));
        ys.insert(float(cg::rectGetMaxY(t)));
    }
    const bool fromTop = (snapOptions & kSnapOptionGridFromTop) != 0;
    const double H = view.boundsHeight();
    // T sums the steps handed to the block. Q is the point from which the next rounded motion is
    // measured, and it is also what the block receives as its point.
    cg::Point T{0, 0};
    cg::Point Q = start;
    cg::Point previous = start;

    const ui::Event up = trackUntilUp(view, [&](const ui::Event& e) {
        const cg::Point p = view.locationOfEvent(e);
        // No motion on an axis counts as rightward or upward, so a purely vertical drag still
        // looks for x values at or to the right of each reference point.
        const bool right = p.x - previous.x >= 0;
        const bool upward = p.y - previous.y >= 0;
        previous = p;
        const cg::Point corner = R.origin;
        const std::array<cg::Point, 3> refs = {corner, cg::Point{cg::rectGetMidX(R), cg::rectGetMidY(R)},
                                               cg::Point{cg::rectGetMaxX(R), cg::rectGetMaxY(R)}};
        const cg::Point d = subPoints(p, Q);
        // Rounds the origin's destination, not the distance, so the rectangle lands on whole
        // points even from a fractional start: origin 10.4 moved by 3.3 goes to 13.7, rounds to
        // 14, and the step is 3.6.
        const cg::Point rounded{roundHalfAway(corner.x + d.x) - corner.x, roundHalfAway(corner.y + d.y) - corner.y};
        // The lag between the pointer and the spot it grabbed. With g0.x = 20, the origin held at
        // 90 and the pointer at 116, t.x is 6.
        cg::Point t = subPoints(subPoints(p, corner), g0);
        // Lag against the current direction is dropped, so it neither counts toward the release
        // distance nor moves the rectangle backwards when the hold breaks.
        if ((right && t.x < 0) || (!right && t.x > 0))
            t.x = 0;
        if ((upward && t.y < 0) || (!upward && t.y > 0))
            t.y = 0;

        bool xSnapped = false, ySnapped = false;
        double snappedX = kNoSnapValue, snappedY = kNoSnapValue;
        cg::Point step;
        if (e.hasCommand()) {
            step = rounded;
            // Lag beyond S ends the hold on both axes at once. With S = 5, a lag of 6 from an
            // origin of 90 moves it to 96, back under the pointer; no snapping is tried for this
            // event.
            Q = p;
        } else if (std::hypot(t.x, t.y) > S) {
            step = t;
            Q = p;
        } else {
            step = rounded;
            bool xOnGrid = false, yOnGrid = false;
            // Lower-left, centre and upper-right are tried in that order and the first to snap
            // settles the axis. For each point, target values are tried before the grid, and the
            // centre (index 1) skips the grid. The test uses the position before this event's
            // motion, and a snap replaces the rounded step.
            for (std::size_t i = 0; i < refs.size() && !xSnapped; ++i) {
                const cg::Point r = refs[i];
                if (std::optional<double> v = firstSnapValue(xs, r.x, right, S)) {
                    step.x = *v - r.x;
                    snappedX = *v;
                    xSnapped = true;
                } else if (i != 1) {
                    if (std::optional<double> u = gridSnapValue(r.x, gridSize.width, right, S)) {
                        step.x = *u - r.x;
                        snappedX = *u;
                        xSnapped = xOnGrid = true;
                        Q.x = *u;
                    }
                }
            }
            for (std::size_t i = 0; i < refs.size() && !ySnapped; ++i) {
                const cg::Point r = refs[i];
                if (std::optional<double> v = firstSnapValue(ys, r.y, upward, S)) {
                    step.y = *v - r.y;
                    snappedY = *v;
                    ySnapped = true;
                } else if (i != 1) {
                    const double c = fromTop ? H - r.y : r.y;
                    const bool towardLarger = fromTop ? !upward : upward;
                    if (std::optional<double> u = gridSnapValue(c, gridSize.height, towardLarger, S)) {
                        const double y = fromTop ? H - *u : *u;
                        step.y = y - r.y;
                        snappedY = y;
                        ySnapped = yOnGrid = true;
                        Q.y = y;
                    }
                }
            }
            // A grid snap has already set this axis of Q to the line's coordinate, so only axes
            // without one take the pointer's coordinate.
            if (!xOnGrid)
                Q.x = p.x;
            if (!yOnGrid)
                Q.y = p.y;
        }
        // While Q equals the press point the event is passed over: the block is not called, and R
        // and T stay as they were.
        if (Q == start)
            return;
        block(xSnapped, ySnapped, false, e, Q, step, snappedX, snappedY);
        // R must follow the reported step exactly, since the next event takes its reference points
        // and lag from it.
        R = cg::rectOffset(R, step.x, step.y);
        T = addPoints(T, step);
    });
    // The step here is the negated total, so a caller that adds it to the earlier steps is back at
    // the starting position.
    block(false, false, true, up, start, {-T.x, -T.y}, Q.x, Q.y);
}

void checkSnapWithEventRectAttribute(PMDragLoopView& view, const ui::Event& mouseDown, PMRectAttribute mask,
                                     cg::Rect source, double S, const std::vector<cg::Point>& points,
                                     const PMRectSnapBlock& block) {
    // The order matters: the first point kept becomes the anchor below, and on equal errors a
    // later point replaces an earlier one. A mask keeps each attribute that shares a bit with it;
    // mask 1, for instance, keeps 9, 33 and 17.
    static constexpr std::array<PMRectAttribute, 8> kAll = {9, 36, 33, 12, 17, 20, 34, 10};
    static constexpr std::array<PMRectAttribute, 8> kMasked = {9, 33, 36, 12, 17, 20, 34, 10};
    std::vector<cg::Point> refs;
    for (const PMRectAttribute a : mask == 0 ? kAll : kMasked)
        if (mask == 0 || (a & mask) != 0)
            refs.push_back(ZTRectPointForAttribute(a, source));
    const cg::Point start = view.locationOfEvent(mouseDown);
    cg::Point g = subPoints(start, source.origin);
    // With no extent on an axis there is no grab offset to keep, so free motion puts the point
    // itself at the pointer.
    if (source.size.width == 0)
        g.x = 0;
    if (source.size.height == 0)
        g.y = 0;
    cg::Point T{0, 0};
    cg::Point previous = start;
    // The held snap on each axis: the target's coordinate and where the pointer was when it took
    // hold. Both are set and cleared together, with kNoSnapValue meaning that nothing is held.
    double lastTargetX = kNoSnapValue, lastTargetY = kNoSnapValue;
    double pointerAtSnapX = kNoSnapValue, pointerAtSnapY = kNoSnapValue;

    const ui::Event up = trackUntilUp(view, [&](const ui::Event& e) {
        const cg::Point p = view.locationOfEvent(e);
        const cg::Point m = subPoints(p, previous);
        previous = p;
        const bool right = m.x >= 0, upward = m.y >= 0;
        if (e.hasCommand()) {
            block(false, false, false, e, p, m, kNoSnapValue, kNoSnapValue);
            // The reference points take the raw motion too, or the first event after Command is
            // let go would test stale positions.
            for (cg::Point& r : refs)
                r = addPoints(r, m);
            T = addPoints(T, m);
            return;
        }
        struct Best {
            double error, target;
        };
        std::optional<Best> bestX, bestY;
        auto isCandidate = [S](double err, bool forward) {
            // The error is what remains after this event's motion, and must be more than one point
            // and still ahead. With r.x = 10, m.x = 3 and s.x = 18 it is 5, which passes when S =
            // 5.
            return forward ? (1 < err && err <= S) : (-S <= err && err < -1);
        };
        for (const cg::Point s : points) {
            for (const cg::Point r : refs) {
                const double ex = s.x - (r.x + m.x);
                if (isCandidate(ex, right)) {
                    // The target already held is no candidate, which lets the pointer move on past
                    // it. Both continue statements leave the pair altogether, so its y is not
                    // tested either.
                    if (s.x == lastTargetX)
                        continue;
                    if (!bestX || std::fabs(bestX->error) >= std::fabs(ex))
                        bestX = Best{ex, s.x};
                    else
                        continue;
                }
                const double ey = s.y - (r.y + m.y);
                if (isCandidate(ey, upward) && s.y != lastTargetY)
                    if (!bestY || std::fabs(bestY->error) >= std::fabs(ey))
                        bestY = Best{ey, s.y};
            }
        }
        // The first reference point plus the grab offset. It moves with the steps, so during a
        // hold it falls behind the pointer.
        const cg::Point anchor = addPoints(refs.empty() ? source.origin : refs.front(), g);
        const double diffX = anchor.x + (bestX ? bestX->error : 0) - p.x;
        const double diffY = anchor.y + (bestY ? bestY->error : 0) - p.y;
        // Too far from the pointer, a candidate is dropped. The held target is forgotten as well
        // if the pointer has run ahead in its direction of motion: anchor 40, pointer 47 and S = 5
        // give -7 when moving right, and the free branch below then steps by 7.
        if (std::fabs(diffX) > S) {
            bestX.reset();
            if ((right && diffX < 0) || (!right && diffX > 0))
                lastTargetX = pointerAtSnapX = kNoSnapValue;
        }
        if (std::fabs(diffY) > S) {
            bestY.reset();
            if ((upward && diffY < 0) || (!upward && diffY > 0))
                lastTargetY = pointerAtSnapY = kNoSnapValue;
        }
        cg::Point step;
        bool xSnapped = false, ySnapped = false;
        if (bestX) {
            // The motion plus the remaining error lands the reference point exactly on the target:
            // 3 + 5 takes 10 to 18.
            step.x = m.x + bestX->error;
            lastTargetX = bestX->target;
            pointerAtSnapX = p.x;
            xSnapped = true;
        } else if (lastTargetX != kNoSnapValue && std::fabs(pointerAtSnapX - p.x) < S) {
            step.x = 0;
            xSnapped = true;
        } else {
            lastTargetX = pointerAtSnapX = kNoSnapValue;
            step.x = p.x - anchor.x;
        }
        if (bestY) {
            step.y = m.y + bestY->error;
            lastTargetY = bestY->target;
            pointerAtSnapY = p.y;
            ySnapped = true;
        } else if (lastTargetY != kNoSnapValue && std::fabs(pointerAtSnapY - p.y) < S) {
            step.y = 0;
            ySnapped = true;
        } else {
            lastTargetY = pointerAtSnapY = kNoSnapValue;
            step.y = p.y - anchor.y;
        }
        block(xSnapped, ySnapped, false, e, p, step, lastTargetX, lastTargetY);
        for (cg::Point& r : refs)
            r = addPoints(r, step);
        T = addPoints(T, step);
    });
    // Unlike the rectangle loop, this one passes the release location as the point and zeros as
    // the snap values, so the finished flag must be checked before reading them.
    block(false, false, true, up, view.locationOfEvent(up), {-T.x, -T.y}, 0, 0);
}

void checkSnapWithEventSourceBound(PMDragLoopView& view, const ui::Event& mouseDown, cg::Rect sourceBound, double S,
                                   const std::vector<cg::Point>& points, const PMRectSnapBlock& block) {
    checkSnapWithEventRectAttribute(view, mouseDown, 0, sourceBound, S, points, block);
}

void checkSnapWithEventSnapValues(PMDragLoopView& view, const ui::Event& mouseDown, double S,
                                  const std::vector<double>& xValues, const std::vector<double>& yValues,
                                  const std::vector<cg::Point>& points, const PMPointSnapBlock& block) {
    const cg::Point start = view.locationOfEvent(mouseDown);
    cg::Point L{kNoSnapValue, kNoSnapValue};
    cg::Point last = start;
    // This loop does not use trackUntilUp because the release is first handled like a drag event,
    // with snapping and an ordinary call, and only then reported as finished.
    for (;;) {
        const ui::Event e = view.nextDragOrUp();
        const cg::Point p = view.locationOfEvent(e);
        cg::Point c = p;
        bool snapped = false, xSnapped = false, ySnapped = false;
        // Distances are taken from c, which moves as points match. A point closer than 0.1 only
        // records the guide, and the point held in L pulls c onto it; neither ends the search. Any
        // other point within S does.
        for (const cg::Point s : points) {
            const double d = cg::pointDistance(s, c);
            if (d < 0.1) {
                snapped = xSnapped = ySnapped = true;
                L = s;
            } else if (s == L && d < S) {
                snapped = xSnapped = ySnapped = true;
                c = L;
            } else if (d < S) {
                c = s;
                L = s;
                snapped = xSnapped = ySnapped = true;
                break;
            }
        }
        // These run after the points, so a value can pull c off a snapped point on one axis.
        // Matches also chain: with c.x = 8, S = 4 and values 10 and 13, c.x goes to 10 and then to
        // 13.
        for (const double v : xValues)
            if (std::fabs(v - c.x) < S) {
                c.x = L.x = v;
                xSnapped = snapped = true;
            }
        for (const double v : yValues)
            if (std::fabs(v - c.y) < S) {
                c.y = L.y = v;
                ySnapped = snapped = true;
            }
        if (e.hasCommand()) {
            if (p != start)
                block(snapped, false, false, p, {kNoSnapValue, kNoSnapValue}, false, e);
            last = p;
        } else {
            if (c != start)
                block(snapped, xSnapped, ySnapped, c, L, false, e);
            last = c;
        }
        if (e.isMouseUp()) {
            // Here the point is the press location and the guide argument carries the last
            // position, not a guide.
            block(false, false, false, start, last, true, e);
            return;
        }
    }
}

void checkResizeSnapWithEvent(PMDragLoopView& view, const ui::Event& mouseDown, cg::Rect source, double originOffset,
                              double S, const std::vector<cg::Point>& points, cg::Size gridSize, int snapOptions,
                              const PMResizeSnapBlock& block) {
    const cg::Point start = view.locationOfEvent(mouseDown);
    // The handle is chosen once, at the press, and stays in force however the rectangle changes.
    const PMRectAttribute handle = ZTRectHandleAttributeAtPoint(start, source, originOffset);
    const bool fromTop = (snapOptions & kSnapOptionGridFromTop) != 0;
    const double H = view.boundsHeight();
    // Each event rebuilds the rectangle from these original corners, so rounding and snaps do not
    // build up during the drag.
    const cg::Point upperLeft0{cg::rectGetMinX(source), cg::rectGetMaxY(source)};
    const cg::Point lowerRight0{cg::rectGetMaxX(source), cg::rectGetMinY(source)};
    cg::Rect last = source;
    ZTSnapProperty info;

    const ui::Event up = trackUntilUp(view, [&](const ui::Event& e) {
        cg::Point p = view.locationOfEvent(e);
        info = ZTSnapProperty{};
        if (!e.hasCommand()) {
            // The axes are independent, so x and y may snap to different points. There is no early
            // exit: p changes as points match, and later points are tested against the changed
            // value.
            for (const cg::Point s : points) {
                if (std::fabs(p.x - s.x) < S) {
                    p.x = s.x;
                    info.xPoint = s;
                    info.snappedX = true;
                }
                if (std::fabs(p.y - s.y) < S) {
                    p.y = s.y;
                    info.yPoint = s;
                    info.snappedY = true;
                }
            }
            auto gridSnap = [S](double c, double w) -> std::optional<double> {
                if (w <= 0)
                    return std::nullopt;
                // The direction of motion plays no part here, and the upper line is tried first.
                // With c = 14, w = 10 and S = 7, 20 is taken although 10 is nearer.
                const double u = ceilSingle(c / w) * w;
                if (std::fabs(u - c) < S)
                    return u;
                const double l = floorSingle(c / w) * w;
                if (std::fabs(l - c) < S)
                    return l;
                return std::nullopt;
            };
            if (!info.snappedX)
                if (std::optional<double> x = gridSnap(p.x, gridSize.width)) {
                    p.x = *x;
                    info.xPoint = p;
                    info.snappedX = true;
                }
            if (!info.snappedY) {
                const double c = fromTop ? H - p.y : p.y;
                if (std::optional<double> v = gridSnap(c, gridSize.height)) {
                    p.y = fromTop ? H - *v : *v;
                    info.yPoint = p;
                    info.snappedY = true;
                }
            }
        }
        // ul carries the left and top edges, lr the right and bottom, so a corner such as 9 writes
        // to both: the left edge through ul.x and the bottom through lr.y. A handle not listed
        // leaves the source rectangle unchanged.
        cg::Point ul = upperLeft0, lr = lowerRight0;
        switch (handle) {
        case 9: ul.x = p.x; lr.y = p.y; break;
        case 10: lr.y = p.y; break;
        case 12: lr.x = p.x; lr.y = p.y; break;
        case 17: ul.x = p.x; break;
        case 20: lr.x = p.x; break;
        case 33: ul.x = p.x; ul.y = p.y; break;
        case 34: ul.y = p.y; break;
        case 36: ul.y = p.y; lr.x = p.x; break;
        default: break;
        }
        last = ZTRectFromPoints(ul, lr);
        const PMRectAttribute under = ZTRectAttributeAtPoint(p, last, originOffset, true, false);
        block(info.snappedX || info.snappedY, info, under, last, false, e);
    });
    // The finishing call clears only the flags; the guide points keep the last event's values. The
    // rectangle is the last one reported, or the source if there was no drag.
    info.snappedX = info.snappedY = false;
    block(false, info, 0, last, true, up);
}

void mouseDownAndMovedWithEvent(PMDragLoopView& view, const ui::Event& mouseDown,
                                const std::function<void(bool, const ui::Event&, cg::Rect)>& block) {
    const cg::Point start = view.locationOfEvent(mouseDown);
    bool dragged = false;
    cg::Rect rect;
    const ui::Event up = trackUntilUp(view, [&](const ui::Event& e) {
        dragged = true;
        rect = ZTRectFromPoints(start, view.locationOfEvent(e));
        block(false, e, rect);
    });
    // The final rectangle is spanned to the release location, which may differ from the last drag
    // event's.
    if (dragged)
        block(true, up, ZTRectFromPoints(start, view.locationOfEvent(up)));
}

void enumerateEdgePointForRect(cg::Rect rect, const std::function<void(PMRectAttribute, cg::Point)>& block) {
    for (const PMRectAttribute a : {33, 34, 36, 20, 12, 10, 9, 17})
        block(a, ZTRectPointForAttribute(a, rect));
}
