/*
 * Turns widget geometry into numbered lines and works out where a widget must stand so that one of
 * its lines meets a line of another. A rect attribute is split into an x and a y code,
 * positionWithAttribute solves one axis at a time through alignedCentre, and the centre it gets
 * back becomes a top-left origin. Nothing is kept between calls; the set functions move a widget,
 * the others just answer values.
 */
#include "foundation/ui/ViewFrameHelpers.h"

#include "foundation/LayerFrameHelpers.h"

#include <cmath>

namespace {

constexpr double kNoDistance = 9223372036854775808.0;

// Left plus width of this rectangle is the true right edge; QRect::right() would be one less.
QRectF frameOf(const QWidget& view) { return QRectF(view.geometry()); }

// A frame at (10, 20) sized 100 by 40 gives 10, 60, 110 for codes 0 to 2 and 20, 40, 60 for codes
// 3 to 5.
double lineOf(const QRectF& r, int code) {
    switch (code) {
    case 0: return r.left();
    case 1: return r.left() + r.width() / 2;
    case 2: return r.left() + r.width();
    case 3: return r.top();
    case 4: return r.top() + r.height() / 2;
    case 5: return r.top() + r.height();
    default: return 0;
    }
}

bool sameAxis(int a, int b) { return (a >= 0 && a <= 2 && b >= 0 && b <= 2) || (a >= 3 && a <= 5 && b >= 3 && b <= 5); }

// The centre of `other` in the coordinates of `view`'s parent.
QPointF centreInParentOf(const QWidget& view, const QWidget& other) {
    const QPointF c(midX(other), midY(other));
    const QWidget* from = other.parentWidget();
    const QWidget* into = view.parentWidget();
    if (from == into)
        return c;
    // A widget without a parent already has its geometry in screen coordinates, so that half of
    // the trip through global coordinates falls away.
    const QPointF global = from ? QPointF(from->mapToGlobal(c)) : c;
    return into ? QPointF(into->mapFromGlobal(global)) : global;
}

} // namespace

double minX(const QWidget& view) { return frameOf(view).left(); }
double minY(const QWidget& view) { return frameOf(view).top(); }
double maxX(const QWidget& view) { return lineOf(frameOf(view), 2); }
double maxY(const QWidget& view) { return lineOf(frameOf(view), 5); }
double midX(const QWidget& view) { return frameOf(view).left() + view.width() * 0.5; }
double midY(const QWidget& view) { return frameOf(view).top() + view.height() * 0.5; }
double width(const QWidget& view) { return view.width(); }
double height(const QWidget& view) { return view.height(); }

QRectF frameInRootView(const QWidget& view) {
    if (!view.parentWidget())
        return QRectF();
    return QRectF(view.mapTo(view.window(), QPoint(0, 0)), view.size());
}

QPointF positionWithAttribute(const QWidget& view, int a, const QWidget& other, int b, double offset) {
    const QPointF origin = frameOf(view).topLeft();
    const cg::Size own{double(view.width()), double(view.height())};
    const QPointF c = centreInParentOf(view, other);
    const cg::Point current{origin.x() + own.width / 2, origin.y() + own.height / 2};
    const auto centre = alignedCentre(a, b, current, own, cg::Point{c.x(), c.y()},
                                      cg::Size{double(other.width()), double(other.height())});
    // Without a solution the offset is dropped too.
    if (!centre)
        return origin;
    // Back from centre to origin: a view 40 wide whose right edge goes to the right edge of a
    // sibling spanning 100 to 200 gets centre 180 and origin 160; an offset of -5 then makes it
    // 155.
    QPointF result(centre->x - own.width / 2, centre->y - own.height / 2);
    if (a <= 2)
        result.rx() += offset;
    else
        result.ry() += offset;
    return result;
}

QPointF positionWithAttributeRelativeToSuperView(const QWidget& view, int a, int b, double offset) {
    if (!view.parentWidget())
        return frameOf(view).topLeft();
    // The parent's centre is mapped into the parent's own coordinates, so a parent 200 wide has
    // its middle at 100 wherever it stands itself.
    return positionWithAttribute(view, a, *view.parentWidget(), b, offset);
}

QPointF positionWithAttributeRelativeToView(const QWidget& view, PMRectAttribute r1, const QWidget& other,
                                            PMRectAttribute r2, double dx, double dy) {
    // Each axis is solved by a call of its own and only that coordinate is taken over.
    QPointF p = frameOf(view).topLeft();
    if (rectAttributeXCode(r2) >= 0)
        p.setX(positionWithAttribute(view, rectAttributeXCode(r1), other, rectAttributeXCode(r2), dx).x());
    if (rectAttributeYCode(r2) >= 0)
        p.setY(positionWithAttribute(view, rectAttributeYCode(r1), other, rectAttributeYCode(r2), dy).y());
    return p;
}

void setPositionWithAttributeRelativeToView(QWidget& view, PMRectAttribute r1, const QWidget& other,
                                            PMRectAttribute r2, double dx, double dy) {
    view.move(positionWithAttributeRelativeToView(view, r1, other, r2, dx, dy).toPoint());
}

QPointF positionWithAttributeInsideOffset(const QWidget& view, PMRectAttribute r, const QWidget& other,
                                          QPointF offset) {
    // The sign follows the line actually matched: min lines (code 0, 3) step in with +, max
    // lines (2, 5) with -. The y bits select lines the other way round (8 → 5), so a fixed
    // per-attribute sign table would push y outwards.
    const auto inward = [](int code) { return code == 0 || code == 3 ? 1.0 : code == 1 || code == 4 ? 0.0 : -1.0; };
    // With r = 12 (bits 4 and 8) the codes are 2 and 5, so an offset of (8, 4) becomes dx = -8 and
    // dy = -4, up and left from the bottom right corner.
    const int x = rectAttributeXCode(r);
    const int y = rectAttributeYCode(r);
    const double dx = x < 0 ? offset.x() : inward(x) * offset.x();
    const double dy = y < 0 ? -offset.y() : inward(y) * offset.y();
    return positionWithAttributeRelativeToView(view, r, other, r, dx, dy);
}

void setPositionWithAttributeInsideOffset(QWidget& view, PMRectAttribute r, const QWidget& other, QPointF offset) {
    view.move(positionWithAttributeInsideOffset(view, r, other, offset).toPoint());
}

QRectF alignRect(const QWidget& view, const QRectF& r, PMRectAttribute a, PMRectAttribute f) {
    const QRectF frame = frameOf(view);
    QRectF out = r;
    // These are equality tests, so a combination of several attribute bits leaves the rectangle
    // where it is.
    const bool horizontal = (a == PMRectAttributeMinX || a == PMRectAttributeMaxX) &&
                            (f == PMRectAttributeMinX || f == PMRectAttributeMaxX);
    const bool vertical = (a == PMRectAttributeMinY || a == PMRectAttributeMaxY) &&
                          (f == PMRectAttributeMinY || f == PMRectAttributeMaxY);
    if (horizontal) {
        const double edge = f == PMRectAttributeMaxX ? frame.left() + frame.width() : frame.left();
        // For a frame from 10 to 110 and r 30 wide, min x on max x puts r at 110, just outside;
        // max x on max x puts it at 80, just inside.
        out.moveLeft(a == PMRectAttributeMinX ? edge : edge - r.width());
    } else if (vertical) {
        const double edge = f == PMRectAttributeMaxY ? frame.top() + frame.height() : frame.top();
        out.moveTop(a == PMRectAttributeMinY ? edge : edge - r.height());
    }
    return out;
}

double distanceOfSubview(const QWidget& view, const QWidget& subview, int a, int b) {
    if (a < 0 || a > 5 || !sameAxis(a, b))
        return kNoDistance;
    // Both lines share one coordinate system only when subview is a direct child. In a view 200
    // wide, a child ending at 180 is 20 away for code 2.
    return std::abs(lineOf(frameOf(subview), a) - lineOf(QRectF(view.rect()), b));
}

QWidget* nearestSubviewWithAttribute(const QWidget& view, int a) {
    QWidget* nearest = nullptr;
    double best = 0;
    for (QObject* child : view.children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w)
            continue;
        const double d = distanceOfSubview(view, *w, a, a);
        // The first child widget is taken whatever its distance, so for a code outside 0 to 5,
        // where each distance is 2^63, it is the answer.
        if (!nearest || d < best) {
            nearest = w;
            best = d;
        }
    }
    return nearest;
}
