// Gradient handles: while the gradient creator is on for the one selected layer, the overlay
// shows the gradient's geometry (one knob per colour stop along the axis; for a radial
// gradient also the end centre, both circles and a radius knob on each) and a press drags
// them. Stops are hit within their central 8 screen points, the radial handles within 12
// canvas units; a double click on the axis adds a stop. A drag is bracketed as one batch of
// the layer's attribute changes, and each setter registers its own inverse.
#include "canvas/PMPathView.h"

#include "foundation/ColorHexString.h"
#include "foundation/ZVGeometry.h"
#include "pathmodel/PMModelChecks.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoScopes.h"

#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace {

// Text that does not parse as a colour gives black.
cg::Color gradientHexColor(const char* text) {
    return colorWithHexString(QString::fromLatin1(text)).value_or(cg::Color::blackColor());
}

// The projection of p on the line through a and b (a itself when they coincide).
cg::Point gradientProjectOnLine(cg::Point p, cg::Point a, cg::Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // Written as a negated test so that a NaN length also returns a, not only a zero one.
    if (!(len2 > 0))
        return a;
    // t is not clamped, so the result may lie beyond either end. For a = (0, 0), b = (10, 0) and p
    // = (4, 3), t is 40 / 100 and the projection is (4, 0).
    const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    return {a.x + t * dx, a.y + t * dy};
}

// Takes half the side: 6 gives a square of 12 by 12.
cg::Rect gradientSquareAbout(cg::Point c, double half) { return {{c.x - half, c.y - half}, {2 * half, 2 * half}}; }

// Both rectangles need non-negative sizes, since origin plus size is taken as the far edge.
cg::Rect gradientUnionRect(cg::Rect a, cg::Rect b) {
    const double x0 = std::min(a.origin.x, b.origin.x), y0 = std::min(a.origin.y, b.origin.y);
    const double x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

enum class GradientHandle { None, Stop, EndCentre, StartRadius, EndRadius };

// The outlines of a radial gradient's end and start ellipses about its start point, in canvas
// points, turned with the layer.
cg::BezierPath gradientEllipses(const PMPathGroup& layer) {
    const cg::Rect f = cg::rectStandardize(layer.bezierPathBounds());
    const PMPathContainer::RadialGradientEllipse e = layer.radialGradientEllipse(f.size);
    // The unrotated start point is used because the finished path is turned as a whole below; a
    // rotated one would be turned twice.
    const cg::Point A = layer.initialGradientLocationUseRotation(false);
    cg::BezierPath path;
    // The first pass draws the end ellipse, the second the start ellipse as a fraction of it: with
    // rx 80 and inner 0.25 the start ellipse has an x radius of 20. An inner of zero adds no
    // second ellipse.
    for (const double k : {1.0, e.inner})
        if (k > 0)
            path.appendBezierPath(cg::BezierPath::bezierPathWithOvalInRect(
                {{A.x - k * e.rx, A.y - k * e.ry}, {2 * k * e.rx, 2 * k * e.ry}}));
    if (layer.rotation() != 0) {
        const cg::Point c{cg::rectGetMidX(f), cg::rectGetMidY(f)};
        // Moves the layer's centre to the origin, turns by the rotation converted from degrees to
        // radians, and moves back, in that order, so the ellipses turn about the middle of the
        // bounds.
        path.transformUsingAffineTransform(
            cg::concat(cg::concat(cg::AffineTransform::makeTranslation(-c.x, -c.y),
                                  cg::AffineTransform::makeRotation(layer.rotation() / 180 * M_PI)),
                       cg::AffineTransform::makeTranslation(c.x, c.y)));
    }
    return path;
}

} // namespace

// ---- Drawing ----

void PMPathView::drawGradientHandles(cg::GraphicsContext& context, const PMPathGroup& layer) const {
    // Line widths and knob sizes are divided by the overlay scale, which keeps them the same size
    // on screen at any zoom.
    const double s = overlayScale();
    const cg::Point A = layer.initialGradientLocation();
    const cg::Point E = layer.endGradientLocation();
    const bool radial = layer.gradientType() == 1;
    const cg::Point B = radial ? layer.radialEndHandleLocation() : E;
    if (!pmIsFinite(A) || !pmIsFinite(B))
        return;
    // Drawing is const but has to leave the axis in gradientLine_, where the press handler looks
    // for it to accept a double click. A handler call before the first drawing finds no axis and
    // adds no stop.
    auto* self = const_cast<PMPathView*>(this);
    const cg::Color axisGrey = gradientHexColor("#A3A5AC");
    context.saveGState();
    if (!radial) {
        cg::BezierPath axis;
        axis.moveToPoint(A);
        axis.lineToPoint(E);
        axis.setLineWidth(1 / s);
        self->gradientLine_ = axis;
        context.setStrokeColor(axisGrey);
        context.strokeBezierPath(axis);
    } else {
        // The end and start ellipses the live layer draws about the start point.
        cg::BezierPath circles = gradientEllipses(layer);
        circles.setLineWidth(1 / s);
        cg::BezierPath axis;
        axis.moveToPoint(A);
        axis.lineToPoint(B);
        self->gradientLine_ = axis;
        context.setStrokeColor(cg::Color::blackColor());
        context.strokeBezierPath(axis);
        cg::BezierPath radius;
        radius.moveToPoint(A);
        radius.lineToPoint(layer.radialEndRadiusHandleLocation());
        radius.setLineWidth(1 / s);
        context.setStrokeColor(cg::Color::colorWithDeviceRed(0.0, 0.48, 1.0, 1));
        context.strokeBezierPath(radius);
        context.setStrokeColor(axisGrey);
        context.strokeBezierPath(circles);
    }
    // Every knob casts a soft shadow below it.
    context.setShadowWithColor({0, -2 / s}, 4 / s, gradientHexColor("#737373"));
    // The size is a diameter in screen points: 12 at scale 2 gives an oval 6 canvas units wide.
    // The outline is stroked after the fill so that the fill does not cover its inner half.
    auto knob = [&](cg::Point at, double points, const cg::Color& fill, const cg::Color& stroke) {
        cg::BezierPath oval = cg::BezierPath::bezierPathWithOvalInRect(gradientSquareAbout(at, points / s / 2));
        oval.setLineWidth(0.5 / s);
        context.setFillColor(fill);
        context.setStrokeColor(stroke);
        context.fillBezierPath(oval);
        context.strokeBezierPath(oval);
    };
    if (radial) {
        const cg::Color light = gradientHexColor("#D8D8D8"), white = cg::Color::whiteColor();
        knob(E, 12, light, white);
        knob(layer.radialInitialRadiusHandleLocation(), 8, light, white);
        knob(layer.radialEndRadiusHandleLocation(), 8, light, white);
    }
    const std::vector<cg::Point> stops = layer.gradientLocations();
    const std::vector<cg::Color> colors = layer.gradientColors();
    // Each stop is two knobs, a 12 point rim that shows the selection and a 7 point centre in the
    // stop's colour. A stop without a matching colour gets a white centre. They are drawn after
    // the radial knobs and so lie on top of them.
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const bool selected = std::int64_t(i) == selectedGradientLocationIndex_;
        const cg::Color stroke = selected ? cg::Color::colorWithDeviceRed(0, 0, 1, 1) : gradientHexColor("#898989");
        knob(stops[i], 12, selected ? gradientHexColor("#00A3FF") : gradientHexColor("#DEDEDE"), stroke);
        knob(stops[i], 7, i < colors.size() ? colors[i] : cg::Color::whiteColor(), stroke);
    }
    context.restoreGState();
}

// ---- Tracking ----

namespace {

// A snapshot in relative values, so that steps can be compared and carried over to layers of
// another size or place.
struct GradientGeometry {
    cg::Point start, end;
    double startRadius = 0, endRadius = 0;
    std::vector<double> locations;
};

GradientGeometry gradientGeometryOf(const PMPathGroup& layer) {
    // Filled by position: the order here must follow the order of the struct's fields.
    return {layer.initialGradientRelativeLocation(), layer.endGradientRelativeLocation(),
            layer.initialRadialGradientRelativeRadius(), layer.endRadialGradientRelativeRadius(),
            layer.gradientRelativeLocations()};
}

// What one step of a handle's drag changed on the edited layer (`before` to `now`), done to
// `other`: the same relative points and radii, and the dragged stop (a middle one) moved to
// the same place between its own neighbours.
void followGradientEdit(const GradientGeometry& before, const GradientGeometry& now, PMPathGroup& other,
                        std::int64_t stopIndex) {
    // Only values this step changed are written, so another layer keeps its own radii while, say,
    // just the end point is dragged.
    if (now.start != before.start)
        other.setInitialGradientRelativeLocation(now.start);
    if (now.end != before.end)
        other.setEndGradientRelativeLocation(now.end);
    if (now.startRadius != before.startRadius)
        other.setInitialRadialGradientRelativeRadius(now.startRadius);
    if (now.endRadius != before.endRadius)
        other.setEndRadialGradientRelativeRadius(now.endRadius);
    const std::size_t i = std::size_t(stopIndex);
    // Turns away the first stop, an index past either snapshot and a stop that did not move. It
    // also guarantees that i - 1 is a valid index below.
    if (stopIndex <= 0 || i >= now.locations.size() || i >= before.locations.size() ||
        now.locations[i] == before.locations[i])
        return;
    const std::vector<double> own = other.gradientRelativeLocations();
    // The other layer's last stop is left alone, as it has no right neighbour. Otherwise the
    // location is held between the neighbours: 0.8 with neighbours at 0.3 and 0.6 becomes 0.6. The
    // clamp needs those locations in ascending order.
    if (i + 1 < own.size())
        other.setGradientLocation(std::clamp(now.locations[i], own[i - 1], own[i + 1]), stopIndex);
}

// A stop added at `location` of another layer's axis goes between this layer's own stops there.
void insertGradientStopBetweenOwnStops(PMPathGroup& layer, double location) {
    const std::vector<double> locations = layer.gradientRelativeLocations();
    std::size_t index = 0;
    while (index < locations.size() && locations[index] <= location)
        ++index;
    // Inserts only with a stop on both sides. For stops 0, 0.5 and 1, a location of 0.5 goes in at
    // index 2, after its equal, while 1 runs to the end of the list and adds nothing.
    if (index > 0 && index < locations.size())
        layer.insertGradientLocationAtIndex(std::int64_t(index), location, std::nullopt);
}

} // namespace

// Returns true when the press was used up here, whether by a drag, an added stop or a mere
// selection, and false when the caller should go on with it.
bool PMPathView::checkAndHandleGradientControlPointWithEvent(const ui::Event& event) {
    const std::shared_ptr<PMPathGroup> layer = currentPathContainerToModifyGradient();
    const GroupList selected = selectedPathContainers();
    // The layer must still be among the selected ones; otherwise the stop selection is dropped
    // too, so no old index is carried over to another gradient.
    if (!isModifyingGradientPoint_ || !layer || std::find(selected.begin(), selected.end(), layer) == selected.end()) {
        selectedGradientLocationIndex_ = kNoIndex;
        return false;
    }
    // With several layers selected the handles are the edited one's, and what a drag does to
    // it every other selected gradient does too, as the inspector's gradient editor edits them.
    GroupList others;
    for (const std::shared_ptr<PMPathGroup>& each : selected)
        if (each && each != layer && each->fillColorType() == 1 && each->gradient())
            others.push_back(each);
    const double s = overlayScale();
    const cg::Point p = locationOfEvent(event);
    const bool radial = layer->gradientType() == 1;
    const cg::Point A = layer->initialGradientLocation();
    const cg::Point B = radial ? layer->radialEndHandleLocation() : layer->endGradientLocation();

    GradientHandle hit = GradientHandle::None;
    std::int64_t stopIndex = kNoIndex;
    const std::vector<cg::Point> stops = layer->gradientLocations();
    // Stops are tested before the radial handles, and where stops overlap the lowest index wins.
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (cg::rectContainsPoint(scaledControlPointRectForPoint(stops[i]), p)) {
            hit = GradientHandle::Stop;
            stopIndex = std::int64_t(i);
            selectedGradientLocationIndex_ = stopIndex;
            layer->setCurrentSelectedGradientLocationIndex(stopIndex);
            break;
        }
    // The last stop of a radial gradient can be selected but not dragged: this returns before any
    // batch is opened.
    if (radial && hit == GradientHandle::Stop && stopIndex + 1 == std::int64_t(stops.size())) {
        setNeedsDisplay(true);
        return true;
    }
    if (radial && hit == GradientHandle::None) {
        const std::pair<GradientHandle, cg::Point> handles[] = {
            {GradientHandle::EndCentre, layer->endGradientLocation()},
            {GradientHandle::StartRadius, layer->radialInitialRadiusHandleLocation()},
            {GradientHandle::EndRadius, layer->radialEndRadiusHandleLocation()}};
        for (const auto& [kind, at] : handles)
            if (cg::rectContainsPoint(gradientSquareAbout(at, 6), p)) {
                hit = kind;
                break;
            }
    }
    // The step is named as the inspector's gradient editor names the same edits.
    ns::UndoActionNameScope name(undoManager_, QStringLiteral("Add Gradient Stop"));
    if (hit == GradientHandle::None) {
        if (event.clickCount >= 2 && gradientLine_) {
            QPainterPathStroker stroker;
            // The stroke reaches 15 canvas units to each side of the axis; unlike the stop
            // targets, this width does not follow the zoom.
            stroker.setWidth(30);
            const QPainterPath wide = stroker.createStroke(gradientLine_->toQPainterPath());
            if (wide.contains(QPointF(p.x, p.y))) {
                // The click may be off the axis, so its projection is what gets inserted.
                const cg::Point q = gradientProjectOnLine(p, A, B);
                const std::int64_t index = layer->insertGradientLocationUsingPoint(q, std::nullopt);
                const std::vector<double> added = layer->gradientRelativeLocations();
                // The location is read back from the edited layer as a relative value, because the
                // other layers have axes of their own.
                if (index > 0 && std::size_t(index) < added.size())
                    for (const std::shared_ptr<PMPathGroup>& other : others)
                        insertGradientStopBetweenOwnStops(*other, added[std::size_t(index)]);
                if (index != kNoIndex) {
                    selectedGradientLocationIndex_ = index;
                    layer->setCurrentSelectedGradientLocationIndex(index);
                }
                setNeedsDisplay(true);
                std::weak_ptr<PMPathView> weak = self();
                // Asks for a second redraw 0.1 seconds later; the weak pointer lets the canvas go
                // away in the meantime.
                runLoop().perform(this, QStringLiteral("setNeedsDisplay:"), ns::Value(), 0.1, [weak] {
                    if (auto canvas = weak.lock())
                        canvas->setNeedsDisplay(true);
                });
                return true;
            }
        }
        return false;
    }

    switch (hit) {
    case GradientHandle::Stop: name.setName(QStringLiteral("Move Gradient Stop")); break;
    case GradientHandle::StartRadius: name.setName(QStringLiteral("Start Radius")); break;
    case GradientHandle::EndRadius: name.setName(QStringLiteral("End Radius")); break;
    default: name.setName(QStringLiteral("Gradient")); break;
    }
    if (hit == GradientHandle::Stop) {
        const std::vector<cg::Color> colors = layer->gradientColors();
        if (stopIndex < std::int64_t(colors.size()))
            setColorPanelColor(colors[std::size_t(stopIndex)]);
    }
    // Opens the batch that didBatchUpdatePathAttributes closes after tracking. Nothing in between
    // returns from the method, and an added return would have to close it as well.
    layer->willBatchUpdatePathAttributes();
    std::vector<cg::Point> points;
    std::vector<double> xs, ys;
    // Lets the end centre snap back onto the start point.
    if (hit == GradientHandle::EndCentre)
        points.push_back(A);
    const cg::Rect bounds = layer->bezierPathBounds();
    if (pmIsFinite(bounds)) {
        const double x0 = cg::rectGetMinX(bounds), x1 = cg::rectGetMaxX(bounds), xm = cg::rectGetMidX(bounds);
        const double y0 = cg::rectGetMinY(bounds), y1 = cg::rectGetMaxY(bounds), ym = cg::rectGetMidY(bounds);
        // The corners, the edge middles and the centre of the layer's bounds are snap targets for
        // each kind of handle.
        for (const cg::Point q : {cg::Point{x0, y0}, cg::Point{x1, y0}, cg::Point{x1, y1}, cg::Point{x0, y1},
                                  cg::Point{xm, y1}, cg::Point{xm, y0}, cg::Point{x0, ym}, cg::Point{x1, ym},
                                  cg::Point{xm, ym}})
            points.push_back(q);
    }
    // An end stop also snaps to the x and y of the opposite end, which makes the axis exactly
    // vertical or horizontal. The second branch serves linear gradients only, as the radial last
    // stop has already returned.
    if (hit == GradientHandle::Stop && stopIndex == 0) {
        const cg::Point E = layer->endGradientLocation();
        xs.push_back(E.x);
        ys.push_back(E.y);
    } else if (hit == GradientHandle::Stop && stopIndex + 1 == std::int64_t(stops.size())) {
        xs.push_back(A.x);
        ys.push_back(A.y);
    }

    modifyingGradientUsingMouse_ = true;
    std::optional<cg::Rect> lastDirty;
    // Taken before the first move, so the first comparison sees the whole of the first step.
    GradientGeometry last = gradientGeometryOf(*layer);
    // The callback uses locals by reference, and the flag and batch are closed right after this
    // call, so tracking has to be over when it returns.
    checkSnapWithEventSnapValues(
        *this, event, 7 / s, xs, ys, points,
        [&](bool, bool, bool, cg::Point q, cg::Point, bool finished, const ui::Event&) {
            // The distance is measured from the press, not from the previous step, so a click that
            // hardly moves changes nothing.
            if (finished || !pmIsFinite(q) || cg::pointDistance(q, p) <= 0.1)
                return;
            switch (hit) {
            case GradientHandle::EndCentre: layer->setEndGradientLocation(q); break;
            // A radius knob slides along the ray from the start point through the end radius
            // knob; the radius is its share of the way out to the end ellipse.
            case GradientHandle::StartRadius:
            case GradientHandle::EndRadius: {
                // Read anew at each step because dragging the end radius moves this knob, while A
                // stays as it was at the press.
                const cg::Point R1 = layer->radialEndRadiusHandleLocation();
                const double full = cg::pointDistance(A, R1);
                if (!(full > 0))
                    break;
                // The pointer's offset from A projected on the ray. With A = (0, 0), the knob at
                // (100, 0) and the pointer at (50, 30), r is 50; an end radius of 0.8 then gives a
                // share of 50 / 100 * 0.8 = 0.4.
                const double r = ((q.x - A.x) * (R1.x - A.x) + (q.y - A.y) * (R1.y - A.y)) / full;
                const double share = r / full * layer->endRadialGradientRelativeRadius();
                if (!std::isfinite(share))
                    break;
                // A start radius of 5 units or less and an end radius of 10 or less are ignored,
                // as is a pointer behind the start point, where r is negative. The radius then
                // keeps its last accepted value.
                if (hit == GradientHandle::StartRadius && r > 5.0)
                    layer->setInitialRadialGradientRelativeRadius(share);
                else if (hit == GradientHandle::EndRadius && r > 10.0)
                    layer->setEndRadialGradientRelativeRadius(share);
                break;
            }
            case GradientHandle::Stop: layer->setGradientLocationUsingPoint(q, stopIndex); break;
            case GradientHandle::None: break;
            }
            if (!others.empty()) {
                const GradientGeometry now = gradientGeometryOf(*layer);
                // Any handle but a stop passes kNoIndex, so the others follow the points and radii
                // and leave their middle stops alone.
                for (const std::shared_ptr<PMPathGroup>& other : others)
                    followGradientEdit(last, now, *other, hit == GradientHandle::Stop ? stopIndex : kNoIndex);
                last = now;
            }
            const cg::Point a = layer->initialGradientLocation(), e = layer->endGradientLocation();
            cg::Rect dirty = layer->bezierPathBounds();
            if (radial) {
                const PMPathContainer::RadialGradientEllipse ellipse =
                    layer->radialGradientEllipse(cg::rectStandardize(layer->bezierPathBounds()).size);
                // A square with the larger radius as its half side covers the end ellipse at any
                // rotation about its centre; the small square adds the end centre's knob.
                dirty = gradientUnionRect(gradientUnionRect(dirty, gradientSquareAbout(a, std::max(ellipse.rx, ellipse.ry))),
                                          gradientSquareAbout(e, 6));
            } else
                dirty = gradientUnionRect(dirty, {{std::min(a.x, e.x), std::min(a.y, e.y)},
                                          {std::fabs(a.x - e.x), std::fabs(a.y - e.y)}});
            // A negative inset grows the area by 10 units on each side, which leaves room for
            // knobs that stick out over the edge.
            dirty = cg::rectInset(dirty, -10, -10);
            // The first step has no earlier area to go by and redraws everything. Later ones
            // redraw the old and new areas together, so that handles are also erased from where
            // they were.
            if (!lastDirty)
                setNeedsDisplay(true);
            else
                setNeedsDisplayInRect(gradientUnionRect(*lastDirty, dirty));
            lastDirty = dirty;
        });
    modifyingGradientUsingMouse_ = false;
    layer->didBatchUpdatePathAttributes();
    resetCursorRects();
    return true;
}
