// PMPathContainer gradient: the stops, the start and end points kept relative to the bounds
// (so they follow the shape), the radial radii and handles, and the stop editing the canvas
// and the inspector do.
//
// The gradient frame is bezierPathBounds; relative locations run right and down from its
// upper-left corner U as fractions of its width w and height h.
#include "pathmodel/PMModelChecks.h"
#include "pathmodel/PMPathContainer.h"

#include "foundation/ZVGeometry.h"
#include "pathmodel/PMKeyValue.h"
#include "platform/cg/GraphicsContext.h"

#include <algorithm>
#include <cmath>

namespace {

// These strings name the properties passed to the change announcements and to pmStore below. A
// flipped location and a radius in points have keys of their own, because their setters announce
// themselves as well as the relative value they are converted to.
const QString kGradient = QStringLiteral("gradient");
const QString kGradientType = QStringLiteral("gradientType");
const QString kInitialRelative = QStringLiteral("initialGradientRelativeLocation");
const QString kEndRelative = QStringLiteral("endGradientRelativeLocation");
const QString kInitialRelativeFlipY = QStringLiteral("initialGradientRelativeLocationFlipY");
const QString kEndRelativeFlipY = QStringLiteral("endGradientRelativeLocationFlipY");
const QString kInitialRadius = QStringLiteral("initialRadialGradientRelativeRadius");
const QString kEndRadius = QStringLiteral("endRadialGradientRelativeRadius");
const QString kInitialRadiusPoints = QStringLiteral("initialRadialGradientRadius");
const QString kEndRadiusPoints = QStringLiteral("endRadialGradientRadius");
const QString kSelectedStop = QStringLiteral("currentSelectedGradientLocationIndex");
const QString kFillColorOpacityKey = QStringLiteral("fillColorOpacity");
const QString kRadialHandleAngle = QStringLiteral("radialLocationHandleAngle");


// Stop edits copy the stops, change the copy and build a new gradient here. The old object stays
// as it was, which matters because setGradient hands that same shared object to undo.
std::shared_ptr<cg::Gradient> rebuilt(const std::vector<cg::GradientStop>& stops, cg::ColorSpace space) {
    std::vector<cg::Color> colors;
    std::vector<double> locations;
    for (const cg::GradientStop& s : stops) {
        colors.push_back(s.color);
        locations.push_back(s.location);
    }
    return std::make_shared<cg::Gradient>(colors, locations, space);
}

// The colour space for a rebuilt gradient follows its first stop; an empty list falls back to
// calibrated RGB so that front() is not called on it.
cg::ColorSpace firstSpace(const std::vector<cg::GradientStop>& stops) {
    return stops.empty() ? cg::ColorSpace::CalibratedRGB : stops.front().color.space;
}

} // namespace

// ---- The gradient object ----

std::shared_ptr<cg::Gradient> PMPathContainer::gradient() const {
    // The default is built on first use from inside a const getter, without undo or announcement,
    // and later calls return the same object. gradientIsDefault_ records that it came from here
    // and was not set by a caller.
    if (!gradient_) {
        const cg::Color fill = fillColor();
        const QString space = fill.colorSpaceName();
        const bool rgb = space == QLatin1String("NSCalibratedRGBColorSpace") ||
                         space == QLatin1String("NSDeviceRGBColorSpace") ||
                         space == QLatin1String("NSCustomColorSpace");
        // A fill whose colour space is not one of the three RGB names is not converted; the
        // default ramp then runs from black to white instead of from the fill to white.
        const cg::Color start = rgb ? fill.colorUsingColorSpace(cg::ColorSpace::DeviceRGB) : cg::Color::blackColor();
        gradient_ = std::make_shared<cg::Gradient>(start, cg::Color::whiteColor());
        gradientIsDefault_ = true;
    }
    return gradient_;
}

// Undo calls this same setter with the previous gradient, so undoing registers the opposite step
// in turn. The previous value may be null when no gradient had been set or built yet.
void PMPathContainer::setGradient(const std::shared_ptr<cg::Gradient>& gradient) {
    PMChangeAnnouncement announce(*this, kGradient);
    // Identity is tested first, which also covers two nulls; the contents are compared only when
    // both pointers are set. An equal gradient in a different object therefore leaves the stored
    // one in place and registers no undo.
    const bool same = gradient == gradient_ || (gradient && gradient_ && *gradient == *gradient_);
    if (same)
        return;
    registerUndoSetter(&PMPathContainer::setGradient, gradient_);
    gradient_ = gradient;
    gradientIsDefault_ = false;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeStyle);
}

// With useGradientInstanceVar_ on, the raw member is returned and may be null, so callers here
// check for it. With it off, gradient() creates the default when there is none.
std::shared_ptr<cg::Gradient> PMPathContainer::gradientInUse() const {
    return useGradientInstanceVar_ ? gradient_ : gradient();
}

// The write side of gradientInUse. In instance-variable mode the member is swapped directly, with
// no undo step, announcement or delegate call from here; otherwise setGradient does all three.
void PMPathContainer::replaceGradient(const std::shared_ptr<cg::Gradient>& gradient) {
    if (useGradientInstanceVar_) {
        gradient_ = gradient;
        gradientIsDefault_ = false;
    } else {
        setGradient(gradient);
    }
}

// The type selects how stops map to the canvas: type 1 runs its axis to radialEndHandleLocation,
// and other types run it to the end point. That is why the delegate is told of a geometry change
// and not a style change.
void PMPathContainer::setGradientType(PMGradientType type) {
    PMChangeAnnouncement announce(*this, kGradientType);
    if (type == gradientType_)
        return;
    registerUndoSetter(&PMPathContainer::setGradientType, gradientType_);
    gradientType_ = type;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeGradientGeometry);
}

// ---- Relative locations ----

cg::Point PMPathContainer::initialGradientRelativeLocation() const {
    const cg::Point s = initialGradientRelativeLocation_;
    const cg::Point e = endGradientRelativeLocation_;
    // Two states count as unset: the marker in the start's x, and both points at zero. Either one
    // replaces both points with a vertical axis from top centre to bottom centre. The members are
    // written from a const getter with no undo, so code that needs the raw values must read them
    // directly.
    if (s.x == kPMNotSetCoordinate || (s.x == 0 && s.y == 0 && e.x == 0 && e.y == 0)) {
        initialGradientRelativeLocation_ = {0.5, 0.0};
        endGradientRelativeLocation_ = {0.5, 1.0};
    }
    return initialGradientRelativeLocation_;
}

cg::Point PMPathContainer::endGradientRelativeLocation() const {
    initialGradientRelativeLocation(); // applies the unset rule to both
    return endGradientRelativeLocation_;
}

// Points outside 0 to 1 are accepted, since the axis may reach beyond the bounds; only non-finite
// ones are dropped. There is no equality check, so setting the same point again still registers
// undo and tells the delegate.
void PMPathContainer::setInitialGradientRelativeLocation(cg::Point p) {
    PMChangeAnnouncement announce(*this, kInitialRelative);
    if (!pmIsFinite(p))
        return;
    registerUndoSetter(&PMPathContainer::setInitialGradientRelativeLocation, initialGradientRelativeLocation_);
    initialGradientRelativeLocation_ = p;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeGradientGeometry);
}

void PMPathContainer::setEndGradientRelativeLocation(cg::Point p) {
    PMChangeAnnouncement announce(*this, kEndRelative);
    if (!pmIsFinite(p))
        return;
    registerUndoSetter(&PMPathContainer::setEndGradientRelativeLocation, endGradientRelativeLocation_);
    endGradientRelativeLocation_ = p;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeGradientGeometry);
}

// Same store and undo as the ordinary setter, but the delegate is not told. Undo is registered
// with this quiet variant too, so undoing does not tell the delegate either.
void PMPathContainer::setInitialGradientRelativeLocationWithoutTrigger(cg::Point p) {
    PMChangeAnnouncement announce(*this, kInitialRelative);
    if (!pmIsFinite(p))
        return;
    registerUndoSetter(&PMPathContainer::setInitialGradientRelativeLocationWithoutTrigger,
                       initialGradientRelativeLocation_);
    initialGradientRelativeLocation_ = p;
}

void PMPathContainer::setEndGradientRelativeLocationWithoutTrigger(cg::Point p) {
    PMChangeAnnouncement announce(*this, kEndRelative);
    if (!pmIsFinite(p))
        return;
    registerUndoSetter(&PMPathContainer::setEndGradientRelativeLocationWithoutTrigger, endGradientRelativeLocation_);
    endGradientRelativeLocation_ = p;
}

// Flipping measures y up from the bottom edge: a stored y of 0.25 reads as 0.75. The same formula
// converts back, so the flipped setters use it unchanged.
cg::Point PMPathContainer::initialGradientRelativeLocationFlipY() const {
    const cg::Point p = initialGradientRelativeLocation();
    return {p.x, 1 - p.y};
}

cg::Point PMPathContainer::endGradientRelativeLocationFlipY() const {
    const cg::Point p = endGradientRelativeLocation();
    return {p.x, 1 - p.y};
}

// The conversion ends in the ordinary setter, which checks the point, registers undo and tells the
// delegate. Registering undo here as well would record the change twice.
void PMPathContainer::setInitialGradientRelativeLocationFlipY(cg::Point p) {
    PMChangeAnnouncement announce(*this, kInitialRelativeFlipY);
    setInitialGradientRelativeLocation({p.x, 1 - p.y});
}

void PMPathContainer::setEndGradientRelativeLocationFlipY(cg::Point p) {
    PMChangeAnnouncement announce(*this, kEndRelativeFlipY);
    setEndGradientRelativeLocation({p.x, 1 - p.y});
}

// Reads the member without applying the unset rule, so reading has no side effect. Two untouched
// zero points come back as (0, 1) here, while the ordinary flipped getter would give (0.5, 1) for
// the start.
cg::Point PMPathContainer::instanceVarInitialGradientRelativeLocationFlipY() const {
    return {initialGradientRelativeLocation_.x, 1 - initialGradientRelativeLocation_.y};
}

cg::Point PMPathContainer::instanceVarEndGradientRelativeLocationFlipY() const {
    return {endGradientRelativeLocation_.x, 1 - endGradientRelativeLocation_.y};
}

// ---- Canvas points ----

cg::Point PMPathContainer::gradientFrameCorner(cg::Rect* frame) const {
    *frame = cg::rectStandardize(bezierPathBounds());
    return {cg::rectGetMinX(*frame), cg::rectGetMaxY(*frame)};
}

cg::Point PMPathContainer::initialGradientLocationUseRotation(bool useRotation) const {
    cg::Rect f;
    const cg::Point u = gradientFrameCorner(&f);
    const cg::Point r = initialGradientRelativeLocation();
    // y is subtracted because relative locations run down while the canvas runs up. For a frame
    // from (10, 20) of size 200 by 100 the corner is (10, 120), and a relative (0.5, 0.25) lands
    // on (110, 95).
    const cg::Point p{u.x + f.size.width * r.x, u.y - f.size.height * r.y};
    // The frame is unrotated, so rotation is applied last, about its centre. Callers that do their
    // own angle work pass false and rotate the final result themselves.
    return useRotation && rotation() != 0 ? ZVPointRotatedAroundPoint(p, ZVRectCenter(f), rotation()) : p;
}

cg::Point PMPathContainer::endGradientLocationUseRotation(bool useRotation) const {
    cg::Rect f;
    const cg::Point u = gradientFrameCorner(&f);
    const cg::Point r = endGradientRelativeLocation();
    const cg::Point p{u.x + f.size.width * r.x, u.y - f.size.height * r.y};
    return useRotation && rotation() != 0 ? ZVPointRotatedAroundPoint(p, ZVRectCenter(f), rotation()) : p;
}

namespace {

// The relative location of a canvas point; an axis of no extent keeps `fallback`'s value.
cg::Point relativeLocation(cg::Point p, cg::Rect f, cg::Point u, double rotation, cg::Point fallback) {
    // Undoes the steps of the canvas getters in reverse: turn back about the frame centre, then
    // divide by the size. With the corner at (10, 120) and size 200 by 100, (110, 95) gives back
    // (0.5, 0.25).
    const cg::Point q = rotation != 0 ? ZVPointRotatedAroundPoint(p, ZVRectCenter(f), -rotation) : p;
    const cg::Point d{q.x - u.x, q.y - u.y};
    // A vertical or horizontal line has a frame with no width or no height. Dividing by it would
    // give a non-finite value, so that axis keeps its present fraction.
    return {f.size.width > 0 ? d.x / f.size.width : fallback.x, f.size.height > 0 ? -d.y / f.size.height : fallback.y};
}

} // namespace

void PMPathContainer::setInitialGradientLocation(cg::Point canvasPoint) {
    if (!pmIsFinite(canvasPoint))
        return;
    cg::Rect f;
    const cg::Point u = gradientFrameCorner(&f);
    // Reading the current start as fallback also applies the unset rule to both points, so the end
    // point holds a real value before the start is stored.
    setInitialGradientRelativeLocation(
        relativeLocation(canvasPoint, f, u, rotation(), initialGradientRelativeLocation()));
}

void PMPathContainer::setEndGradientLocation(cg::Point canvasPoint) {
    if (!pmIsFinite(canvasPoint))
        return;
    cg::Rect f;
    const cg::Point u = gradientFrameCorner(&f);
    setEndGradientRelativeLocation(relativeLocation(canvasPoint, f, u, rotation(), endGradientRelativeLocation()));
}

// Both points are read before either is written, otherwise the second write would copy the value
// just stored. The swap goes through two setters, so it registers two undo calls.
void PMPathContainer::invertGradientLocations() {
    const cg::Point start = initialGradientRelativeLocation();
    const cg::Point end = endGradientRelativeLocation();
    setInitialGradientRelativeLocation(end);
    setEndGradientRelativeLocation(start);
}

// ---- Stops ----

std::vector<double> PMPathContainer::gradientRelativeLocations() const {
    std::vector<double> out;
    const std::shared_ptr<cg::Gradient> g = gradientInUse();
    if (!g)
        return out;
    for (const cg::GradientStop& s : g->stops())
        out.push_back(s.location);
    // The ends are reported as 0 and 1 whatever is stored: 0.1, 0.4, 0.8 comes out as 0, 0.4, 1.
    // With a single stop, front and back are the same element and the last write leaves 1. The
    // gradient itself is not changed.
    if (!out.empty()) {
        out.front() = 0.0;
        out.back() = 1.0;
    }
    return out;
}

// Gives the canvas position of each stop, in the order of stops(), by walking from the start point
// towards the end of the axis. A missing gradient gives an empty list.
std::vector<cg::Point> PMPathContainer::gradientLocations() const {
    std::vector<cg::Point> out;
    const std::shared_ptr<cg::Gradient> g = gradientInUse();
    if (!g)
        return out;
    const cg::Point s = initialGradientLocation();
    // For type 1 the stops lie along the line to the radial end handle, not to the end point.
    // Insertion and dragging choose the same line, so a point picked on it maps back to the same
    // fraction.
    const cg::Point e = gradientType_ == 1 ? radialEndHandleLocation() : endGradientLocation();
    const std::size_t n = g->stops().size();
    for (std::size_t i = 0; i < n; ++i) {
        const double t = i + 1 == n ? 1.0 : g->stops()[i].location;
        out.push_back(ZVPointLerp(t, s, e));
    }
    return out;
}

std::vector<cg::Color> PMPathContainer::gradientColors() const {
    std::vector<cg::Color> out;
    if (const std::shared_ptr<cg::Gradient> g = gradientInUse())
        for (const cg::GradientStop& s : g->stops())
            out.push_back(s.color);
    return out;
}

// An absent colour, a bad index or an equal colour changes nothing. The rebuilt gradient takes the
// new colour's space, unlike the other stop edits, which keep the first stop's.
void PMPathContainer::setGradientColor(const std::optional<cg::Color>& color, std::int64_t index) {
    const std::shared_ptr<cg::Gradient> g = gradientInUse();
    if (!color || !g || index < 0 || index >= g->numberOfColorStops())
        return;
    std::vector<cg::GradientStop> stops = g->stops();
    if (stops[std::size_t(index)].color == *color)
        return;
    stops[std::size_t(index)].color = *color;
    replaceGradient(rebuilt(stops, color->space));
}

void PMPathContainer::setGradientLocation(double location, std::int64_t index) {
    const std::shared_ptr<cg::Gradient> g = gradientInUse();
    if (!g || index < 0 || index >= g->numberOfColorStops() || !std::isfinite(location))
        return;
    std::vector<cg::GradientStop> stops = g->stops();
    registerUndo([old = stops[std::size_t(index)].location, index](PMPathContainer& c) {
        c.setGradientLocation(old, index);
    });
    stops[std::size_t(index)].location = location;
    replaceGradient(rebuilt(stops, firstSpace(stops)));
}

std::shared_ptr<cg::Gradient> PMPathContainer::gradientInserting(const cg::Gradient& g, std::int64_t index,
                                                                 double location, const std::optional<cg::Color>& color) {
    std::vector<cg::GradientStop> stops = g.stops();
    // The index must name an existing stop, so a new stop goes in front of one and cannot be
    // appended after the last. The caller gets null for any other index.
    if (index < 0 || index >= std::int64_t(stops.size()))
        return nullptr;
    // Without a given colour the stop takes the ramp's own colour at that location, read from the
    // gradient as it was before the insertion.
    const cg::Color c = color ? *color : g.interpolatedColorAtLocation(location);
    stops.insert(stops.begin() + index, cg::GradientStop{c, location});
    return rebuilt(stops, firstSpace(stops));
}

bool PMPathContainer::insertGradientLocationAtIndex(std::int64_t index, double location,
                                                    const std::optional<cg::Color>& color) {
    const std::shared_ptr<cg::Gradient> g = gradientInUse();
    if (!g || !std::isfinite(location))
        return true;
    std::shared_ptr<cg::Gradient> inserted = gradientInserting(*g, index, location, color);
    if (!inserted)
        return true;
    replaceGradient(inserted);
    return index != 0;
}

namespace {

// Where a point projects onto the axis S→E: the fraction t of the way, and whether it lies
// beyond S (on the far side from E).
struct AxisProjection {
    double t = 0;
    bool beyondStart = false;
    bool valid = false;
};

AxisProjection project(cg::Point p, cg::Point s, cg::Point e) {
    AxisProjection out;
    const double length = ZVPointDistance(s, e);
    // Written as a negated comparison so that a NaN length is refused along with zero; a start and
    // end that coincide define no axis to project on.
    if (!(length > 0) || !pmIsFinite(p))
        return out;
    const cg::Point q = ZVPointProjectedOnLine(p, s, e);
    if (!pmIsFinite(q))
        return out;
    // A ratio of distances has no sign. With S at (0, 0) and E at (100, 0), the point (30, 40)
    // projects to (30, 0) and gives 0.3, but (-30, 0) gives 0.3 as well; its distance of 130 to E
    // is what sets beyondStart.
    out.t = ZVPointDistance(s, q) / length;
    out.beyondStart = ZVPointDistance(q, e) > length;
    out.valid = true;
    return out;
}

} // namespace

// Turns a canvas point into a new stop and returns the index used. It returns 0 when nothing was
// inserted, as for a point that projects onto or outside the ends of the axis.
std::int64_t PMPathContainer::insertGradientLocationUsingPoint(cg::Point point, const std::optional<cg::Color>& color) {
    const cg::Point s = initialGradientLocation();
    const cg::Point e = gradientType_ == 1 ? radialEndHandleLocation() : endGradientLocation();
    const AxisProjection a = project(point, s, e);
    if (!a.valid || a.beyondStart || a.t >= 1 || a.t <= 0)
        return 0;
    const std::shared_ptr<cg::Gradient> g = gradientInUse();
    if (!g || g->stops().empty())
        return 0;
    const std::vector<cg::GradientStop>& stops = g->stops();
    std::int64_t index = -1;
    // Finds the first stop strictly beyond the point. With stops at 0, 0.5 and 1, a fraction of
    // 0.3 gives index 1, and exactly 0.5 gives index 2, so the new stop goes after its equal.
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (stops[i].location > a.t) {
            index = std::int64_t(i);
            break;
        }
    // The last stop is shown at the end of the axis whatever its stored location, so a point
    // past every stored location still lies before it.
    if (index < 0)
        index = std::int64_t(stops.size()) - 1;
    insertGradientLocationAtIndex(index, a.t, color);
    return index;
}

bool PMPathContainer::removeGradientLocationAtIndex(std::int64_t index) {
    const std::shared_ptr<cg::Gradient> g = gradientInUse();
    // Index 0 is refused, so the first stop cannot be removed and a gradient that had stops keeps
    // at least one.
    if (!g || index <= 0 || index >= g->numberOfColorStops())
        return false;
    std::vector<cg::GradientStop> stops = g->stops();
    stops.erase(stops.begin() + index);
    replaceGradient(rebuilt(stops, firstSpace(stops)));
    return true;
}

void PMPathContainer::setGradientLocationUsingPoint(cg::Point point, std::int64_t index) {
    const std::shared_ptr<cg::Gradient> g = gradientInUse();
    const std::int64_t n = g ? g->numberOfColorStops() : 0;
    // The first stop sits on the start point, so dragging it moves the axis itself and leaves the
    // stored stop location alone.
    if (index == 0) {
        setInitialGradientLocation(point);
        return;
    }
    // For type 0 the last stop stands on the end point and moves it in the same way. For type 1
    // the last stop goes on to the projection below, because the line there ends at the radial
    // handle.
    if (index == n - 1 && gradientType_ == 0) {
        setEndGradientLocation(point);
        return;
    }
    const cg::Point s = initialGradientLocation();
    const cg::Point e = gradientType_ == 1 ? radialEndHandleLocation() : endGradientLocation();
    const AxisProjection a = project(point, s, e);
    if (!a.valid)
        return;
    const double t = a.beyondStart ? 0.0 : std::clamp(a.t, 0.0, 1.0);
    setGradientLocation(t, index);
}

void PMPathContainer::setCurrentSelectedGradientLocationIndex(std::int64_t index) {
    // The index is stored before it is checked, so an index that matches no stop is kept as the
    // selection and merely leaves the opacity as it was.
    pmStore(*this, currentSelectedGradientLocationIndex_, index, kSelectedStop);
    const std::shared_ptr<cg::Gradient> g = gradientInUse();
    if (!g || index < 0 || index >= g->numberOfColorStops())
        return;
    // The inspector's opacity shows the selected stop's alpha.
    pmStore(*this, fillColorOpacity_, g->stops()[std::size_t(index)].color.alphaComponent(), kFillColorOpacityKey);
}

// ---- Radial radii and handles ----

double PMPathContainer::initialRadialGradientRelativeRadius() const {
    // Zero stands for unset and is replaced in the member on first read, so a radius set to 0
    // reads back as 0.2. The end radius follows the same rule with 1.0.
    if (initialRadialGradientRelativeRadius_ == 0)
        initialRadialGradientRelativeRadius_ = 0.2;
    return initialRadialGradientRelativeRadius_;
}

double PMPathContainer::endRadialGradientRelativeRadius() const {
    if (endRadialGradientRelativeRadius_ == 0)
        endRadialGradientRelativeRadius_ = 1.0;
    return endRadialGradientRelativeRadius_;
}

// Negative values are stored as given; radialGradientEllipse deals with them later by clamping the
// inner fraction and taking the size of the end radius without its sign.
void PMPathContainer::setInitialRadialGradientRelativeRadius(double r) {
    PMChangeAnnouncement announce(*this, kInitialRadius);
    if (!std::isfinite(r))
        return;
    registerUndoSetter(&PMPathContainer::setInitialRadialGradientRelativeRadius, initialRadialGradientRelativeRadius_);
    initialRadialGradientRelativeRadius_ = r;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeGradientGeometry);
}

void PMPathContainer::setEndRadialGradientRelativeRadius(double r) {
    PMChangeAnnouncement announce(*this, kEndRadius);
    if (!std::isfinite(r))
        return;
    registerUndoSetter(&PMPathContainer::setEndRadialGradientRelativeRadius, endRadialGradientRelativeRadius_);
    endRadialGradientRelativeRadius_ = r;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeGradientGeometry);
}

// Radii in points are fractions of half the width: at width 200 a relative 0.2 is 20 points. The
// setters below divide by the same half width and do nothing when it is not positive.
double PMPathContainer::initialRadialGradientRadius() const { return width() / 2 * initialRadialGradientRelativeRadius(); }
double PMPathContainer::endRadialGradientRadius() const { return width() / 2 * endRadialGradientRelativeRadius(); }

void PMPathContainer::setInitialRadialGradientRadius(double points) {
    PMChangeAnnouncement announce(*this, kInitialRadiusPoints);
    const double half = width() * 0.5;
    if (half > 0)
        setInitialRadialGradientRelativeRadius(points / half);
}

void PMPathContainer::setEndRadialGradientRadius(double points) {
    PMChangeAnnouncement announce(*this, kEndRadiusPoints);
    const double half = width() * 0.5;
    if (half > 0)
        setEndRadialGradientRelativeRadius(points / half);
}

PMPathContainer::RadialGradientEllipse PMPathContainer::radialGradientEllipse(cg::Size size) const {
    return radialGradientEllipse(initialGradientRelativeLocation(), endGradientRelativeLocation(), size,
                                 initialRadialGradientRelativeRadius(), endRadialGradientRelativeRadius());
}

// Derives the ellipse from relative points: the horizontal and vertical distances between start
// and end become its semi-axes, which the end radius then scales.
PMPathContainer::RadialGradientEllipse PMPathContainer::radialGradientEllipse(cg::Point start, cg::Point end,
                                                                              cg::Size size, double startRadius,
                                                                              double endRadius) {
    constexpr double kNoExtent = 1e-9;
    double rx = std::fabs(end.x - start.x) * size.width, ry = std::fabs(end.y - start.y) * size.height;
    // An axis with no extent borrows the other one, giving a circle. The default points on a 200
    // by 100 frame give 0 and 100, so both become 100. If both are missing, half the width is
    // used.
    if (!(rx > kNoExtent) && !(ry > kNoExtent))
        rx = ry = size.width / 2;
    else if (!(rx > kNoExtent))
        rx = ry;
    else if (!(ry > kNoExtent))
        ry = rx;
    const double r0 = startRadius, r1 = std::fabs(endRadius);
    RadialGradientEllipse out;
    out.rx = rx * r1;
    out.ry = ry * r1;
    // inner is a share of the scaled outer ellipse, hence the division. A base semi-axis of 100
    // with radii 0.2 and 0.5 gives an outer 50 and an inner 0.4, which is 20 points, or 0.2 of the
    // base. A zero end radius skips the division.
    out.inner = r1 > 0 ? std::clamp(r0 / r1, 0.0, 1.0) : 0.0;
    return out;
}

void PMPathContainer::drawRadialGradientEllipse(cg::GraphicsContext& context, const cg::Gradient& gradient,
                                                cg::Point centre, const RadialGradientEllipse& ellipse) {
    // Scaling by zero would make the transform singular, so a flat or non-finite ellipse draws
    // nothing. The negated comparisons also catch NaN.
    if (!(ellipse.rx > 0) || !(ellipse.ry > 0) || !std::isfinite(ellipse.rx) || !std::isfinite(ellipse.ry))
        return;
    // The unit circle stretched onto the ellipse: its ramp from `inner` to 1 is the live layer's.
    context.saveGState();
    // Translating before scaling keeps the centre in canvas units; in the other order it would be
    // multiplied by the semi-axes. The saved state keeps both changes from reaching later drawing.
    context.translateCTM(centre.x, centre.y);
    context.scaleCTM(ellipse.rx, ellipse.ry);
    context.drawRadialGradient(gradient, {0, 0}, std::clamp(ellipse.inner, 0.0, 1.0), {0, 0}, 1,
                               cg::kGradientDrawsBeforeStartingLocation | cg::kGradientDrawsAfterEndingLocation);
    context.restoreGState();
}

// Finds a point on the ellipse scaled by fraction, turned from the direction of the end point. The
// handles below differ just in these two arguments.
cg::Point PMPathContainer::radialGradientEllipsePoint(double fraction, double turnDegrees) const {
    cg::Rect f;
    gradientFrameCorner(&f);
    const RadialGradientEllipse ellipse = radialGradientEllipse(f.size);
    // Start and end are taken unrotated because the semi-axes are aligned with the unrotated
    // frame; the finished point is rotated once at the end.
    const cg::Point s = initialGradientLocationUseRotation(false);
    const cg::Point e = endGradientLocationUseRotation(false);
    double phi = -M_PI / 2; // straight down when the end point lies on the start point
    // Dividing by the semi-axes gives the angle on the unit circle, which the cosine and sine
    // below stretch back. With semi-axes 100 and 50 and an end offset of (100, -50) the angle is
    // -45 degrees, and fraction 1 with no turn gives an offset of about (70.7, -35.4).
    if (ellipse.rx > 0 && ellipse.ry > 0 && ZVPointDistance(s, e) >= 0.1)
        phi = std::atan2((e.y - s.y) / ellipse.ry, (e.x - s.x) / ellipse.rx);
    phi += turnDegrees / 180 * M_PI;
    const cg::Point p{s.x + fraction * ellipse.rx * std::cos(phi), s.y + fraction * ellipse.ry * std::sin(phi)};
    return rotation() != 0 ? ZVPointRotatedAroundPoint(p, ZVRectCenter(f), rotation()) : p;
}

cg::Point PMPathContainer::radialInitialRadiusHandleLocation() const {
    cg::Rect f;
    gradientFrameCorner(&f);
    // The half turn puts both radius handles on the side of the start away from the end point.
    // This one sits at the inner fraction, so it meets the outer handle when inner is 1.
    return radialGradientEllipsePoint(radialGradientEllipse(f.size).inner, 180);
}

cg::Point PMPathContainer::radialEndRadiusHandleLocation() const { return radialGradientEllipsePoint(1, 180); }

// The 60 degree turn keeps this handle off the line that the two radius handles share. The turn is
// made on the unit circle, so on a stretched ellipse the visible angle differs. Type 1 gradients
// also use this point as the far end of their stop axis.
cg::Point PMPathContainer::radialEndHandleLocation() const { return radialGradientEllipsePoint(1, 60); }

double PMPathContainer::radialLocationHandleAngle() const {
    // Zero counts as unset here as well: the first read stores 30 in the member, without an
    // announcement.
    if (radialLocationHandleAngle_ == 0)
        radialLocationHandleAngle_ = 30;
    return radialLocationHandleAngle_;
}

void PMPathContainer::setRadialLocationHandleAngle(double degrees) {
    pmStore(*this, radialLocationHandleAngle_, degrees, kRadialHandleAngle);
}

// Records where both gradient points lie relative to the given frame. The attribute objects are
// created on the first call and reused afterwards, so a later call saves over the same two
// objects.
void PMPathContainer::saveGradientPointAttributesForFrame(cg::Rect frame) {
    if (!initialGradientLocationAttribute_)
        initialGradientLocationAttribute_ = std::make_shared<PMPointAttribute>();
    if (!endGradientLocationAttribute_)
        endGradientLocationAttribute_ = std::make_shared<PMPointAttribute>();
    const cg::Point start = initialGradientLocation();
    const cg::Point end = endGradientLocation();
    // The bound control is chosen separately for start and end, from the point being saved, so the
    // two may be tied to different controls of the frame.
    initialGradientLocationAttribute_->savePoint(start, frame, attributeForShortestBoundControlToPoint(start),
                                                 PMPointAttributeDistanceFractions, false);
    endGradientLocationAttribute_->savePoint(end, frame, attributeForShortestBoundControlToPoint(end),
                                             PMPointAttributeDistanceFractions, false);
}
