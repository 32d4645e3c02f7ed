/*
 * Keeps colour stops in the order given, converted to one colour space, and either answers the
 * colour at a location or paints through a GraphicsContext. Lookups and the Qt conversion work on
 * a copy sorted by location, so getColor and hash still see the given order. The rectangle and
 * path calls turn an angle into an axis, narrow the clip and end in the context's linear gradient,
 * which asks back for qtStops().
 */
#include "platform/cg/Gradient.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/cg/BezierPath.h"
#include "platform/cg/GradientStops.h"
#include "platform/cg/GraphicsContext.h"

namespace cg {

Gradient::Gradient(const std::vector<Color>& colors, const std::vector<double>& locations, ColorSpace space)
    : space_(space) {
    const std::size_t n = colors.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Three colours spread to 0, 0.5 and 1; a single one takes 0, which avoids a division by
        // zero. A NaN or infinite location counts as missing, so sorting has no NaN to compare.
        double location = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
        if (i < locations.size() && std::isfinite(locations[i]))
            location = locations[i];
        stops_.push_back({colors[i].colorUsingColorSpace(space), location});
    }
}

void Gradient::getColor(Color* color, double* location, int index) const {
    if (index < 0 || index >= numberOfColorStops())
        return;
    if (color)
        *color = stops_[index].color;
    if (location)
        *location = stops_[index].location;
}

namespace {

std::vector<GradientStop> sortedStops(const std::vector<GradientStop>& stops) {
    std::vector<GradientStop> sorted = stops;
    // Stable, so stops sharing a location keep their given order and a hard edge keeps its colours
    // on the same sides.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const GradientStop& a, const GradientStop& b) { return a.location < b.location; });
    return sorted;
}

} // namespace

Color Gradient::interpolatedColorAtLocation(double location) const {
    if (stops_.empty())
        return Color::clearColor().colorUsingColorSpace(space_);
    const std::vector<GradientStop> s = sortedStops(stops_);
    // Written as a negation so that a NaN location takes the first colour too.
    if (!(location > s.front().location))
        return s.front().color;
    if (location >= s.back().location)
        return s.back().color;
    std::size_t i = 1;
    // The last stop lies beyond location here, so the loop ends inside the vector. With stops at
    // 0, 0.5, 0.5 and 1, location 0.5 gives the colour of the first 0.5; anything higher blends
    // from the second.
    while (s[i].location < location)
        ++i;
    const GradientStop& a = s[i - 1];
    const GradientStop& b = s[i];
    const double span = b.location - a.location;
    const double t = span > 0 ? (location - a.location) / span : 1.0;
    const auto mix = [t](double x, double y) { return x + (y - x) * t; };
    Color out{mix(a.color.red, b.color.red), mix(a.color.green, b.color.green), mix(a.color.blue, b.color.blue),
              mix(a.color.alpha, b.color.alpha), space_};
    return out;
}

QGradientStops Gradient::qtStops() const {
    QGradientStops out;
    for (const GradientStop& s : sortedStops(stops_))
        out.append({std::isnan(s.location) ? 0.0 : std::clamp(s.location, 0.0, 1.0), s.color.toQColor()});
    return qtStopsKeepingEdges(std::move(out));
}

QGradientStops qtStopsKeepingEdges(QGradientStops stops) {
    const qsizetype n = stops.size();
    // Compares with the neighbour already moved, so a run of equal positions climbs by one
    // representable double at a time.
    for (qsizetype i = 1; i < n; ++i)
        if (!(stops[i].first > stops[i - 1].first))
            stops[i].first = std::nextafter(stops[i - 1].first, 2.0);
    // With two stops at 1.0, the second was nudged past 1 and comes back to 1, and the first steps
    // down to the double just below.
    if (n > 0 && stops[n - 1].first > 1.0) {
        stops[n - 1].first = 1.0;
        for (qsizetype i = n - 2; i >= 0 && !(stops[i].first < stops[i + 1].first); --i)
            stops[i].first = std::nextafter(stops[i + 1].first, -1.0);
    }
    return stops;
}

void Gradient::drawFromPoint(GraphicsContext& context, Point start, Point end, unsigned options) const {
    context.drawLinearGradient(*this, start, end, options);
}

void Gradient::drawFromCenter(GraphicsContext& context, Point startCenter, double startRadius, Point endCenter,
                              double endRadius, unsigned options) const {
    context.drawRadialGradient(*this, startCenter, startRadius, endCenter, endRadius, options);
}

void Gradient::drawInRect(GraphicsContext& context, const Rect& rect, double angle) const {
    const Rect r = rectStandardize(rect);
    const double a = angle * std::numbers::pi / 180;
    // A 100 by 50 rectangle gives a half extent of 50 at 0 degrees and 25 at 90.
    const double ux = std::cos(a), uy = std::sin(a);
    // Half the rectangle's extent along the direction, so the end colours sit on its corners.
    const double half = (std::fabs(ux) * r.size.width + std::fabs(uy) * r.size.height) / 2;
    const Point c{rectGetMidX(r), rectGetMidY(r)};
    context.saveGState();
    context.clipToRect(r);
    context.drawLinearGradient(*this, {c.x - ux * half, c.y - uy * half}, {c.x + ux * half, c.y + uy * half},
                               kGradientDrawsBeforeStartingLocation | kGradientDrawsAfterEndingLocation);
    context.restoreGState();
}

void Gradient::drawInBezierPath(GraphicsContext& context, const BezierPath& path, double angle) const {
    if (path.isEmpty())
        return;
    context.saveGState();
    context.clipToBezierPath(path);
    drawInRect(context, path.bounds(), angle);
    context.restoreGState();
}

void Gradient::drawInBezierPath(const BezierPath& path, double angle) const {
    if (GraphicsContext* context = GraphicsContext::currentContext())
        drawInBezierPath(*context, path, angle);
}

std::size_t Gradient::hash() const {
    std::size_t h = static_cast<std::size_t>(space_);
    for (const GradientStop& s : stops_) {
        h = h * 31 + s.color.hash();
        // -0.0 equals 0.0 in operator==, so both must hash alike.
        h = h * 31 + std::hash<double>{}(s.location == 0 ? 0.0 : s.location);
    }
    return h;
}

} // namespace cg
