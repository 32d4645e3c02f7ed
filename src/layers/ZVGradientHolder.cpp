/*
 * Holds the colours, locations and axis of a gradient as editable, undoable values and keeps a
 * cg::Gradient cached beside them. Edits of the stops replace a whole array through setColors or
 * setLocations, which register the old array and rebuild the cache; edits of the axis end in
 * setComponent, one coordinate at a time. Reading and copying write the stops directly, so they
 * register nothing. The undo manager and code generator are looked up by retries after set-up, and
 * a shared pointer must own the holder by then, because registering and observing use
 * shared_from_this.
 */
#include "layers/ZVGradientHolder.h"

#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <algorithm>
#include <cmath>

namespace {

const QString kGradientHolderRetrySelector = QStringLiteral("updateCodeGenerator");
const QString kGradientHolderUndoRetrySelector = QStringLiteral("updateUndoManager");

// A location a document may hold: finite, within the gradient's 0…1.
bool isUsableLocation(double v) { return std::isfinite(v) && v >= 0 && v <= 1; }

std::vector<double> evenlySpread(std::size_t count) {
    std::vector<double> spread(count, 0.0);
    // Three stops give 0, 0.5, 1. A single stop stays at 0: the test count > 1 keeps the division
    // by count - 1 away from zero.
    for (std::size_t i = 0; count > 1 && i < count; ++i)
        spread[i] = double(i) / double(count - 1);
    return spread;
}

} // namespace

NS_DEFINE_CLASS(ZVGradientHolder, ns::Object) {
    using T = ZVGradientHolder;
    // The archive is written by hand (nested archives, repaired on read); the table drives
    // key-value coding, observing and the inspector's bindings.
    cls.property("colors", &T::colors, &T::setColors);
    cls.property("locations", &T::locations, &T::setLocations);
    cls.property("gradient", &T::gradient, &T::setGradient).notCopied();
    // The component setters announce the point they belong to, and only on a change.
    cls.property("startPoint", &T::startPoint, &T::setStartPoint).manual();
    cls.property("endPoint", &T::endPoint, &T::setEndPoint).manual();
    cls.property("startPointX", &T::startPointX, &T::setStartPointX).manual().notCopied().affectedBy({"startPoint"});
    cls.property("startPointY", &T::startPointY, &T::setStartPointY).manual().notCopied().affectedBy({"startPoint"});
    cls.property("endPointX", &T::endPointX, &T::setEndPointX).manual().notCopied().affectedBy({"endPoint"});
    cls.property("endPointY", &T::endPointY, &T::setEndPointY).manual().notCopied().affectedBy({"endPoint"});
    cls.property("startPointYInvertIf_iOS", &T::startPointYInvertIf_iOS, &T::setStartPointYInvertIf_iOS)
        .manual()
        .notCopied()
        .affectedBy({"startPoint"});
    cls.property("endPointYInvertIf_iOS", &T::endPointYInvertIf_iOS, &T::setEndPointYInvertIf_iOS)
        .manual()
        .notCopied()
        .affectedBy({"endPoint"});
}

ZVGradientHolder::ZVGradientHolder() = default;

ZVGradientHolder::~ZVGradientHolder() { zvRunLoop().cancelPreviousPerformRequests(this); }

std::shared_ptr<ZVGradientHolder> ZVGradientHolder::make() {
    auto h = std::make_shared<ZVGradientHolder>();
    zvRetryEverySecond(h, kGradientHolderRetrySelector, &ZVGradientHolder::updateCodeGenerator);
    zvRetryEverySecond(h, kGradientHolderUndoRetrySelector, &ZVGradientHolder::updateUndoManager);
    // Needs shared_from_this, which works once a shared pointer owns the holder; hence a factory
    // and not the constructor.
    h->observeCodeTypeChanges();
    return h;
}

std::shared_ptr<ZVGradientHolder> ZVGradientHolder::initWithGradient(const cg::Gradient& gradient, cg::Point startPoint,
                                                                     cg::Point endPoint) {
    // The undo manager is taken only at the end, so that the set-up registers nothing.
    auto h = std::make_shared<ZVGradientHolder>();
    std::vector<cg::Color> colors;
    std::vector<double> locations;
    for (const cg::GradientStop& stop : gradient.stops()) {
        colors.push_back(stop.color);
        locations.push_back(stop.location);
    }
    h->setColors(colors);
    h->setLocations(locations);
    h->setStartPoint(startPoint);
    h->setEndPoint(endPoint);
    // Set after the stops, because setColors and setLocations replace the cache with a gradient
    // rebuilt from the arrays, and this keeps an exact copy of the one given.
    h->gradient_ = std::make_shared<cg::Gradient>(gradient);
    zvRetryEverySecond(h, kGradientHolderRetrySelector, &ZVGradientHolder::updateCodeGenerator);
    zvRetryEverySecond(h, kGradientHolderUndoRetrySelector, &ZVGradientHolder::updateUndoManager);
    h->observeCodeTypeChanges();
    return h;
}

// ---- Stops ----

std::shared_ptr<ns::UndoManager> ZVGradientHolder::registeringUndoManager() const { return undoManager_.lock(); }

void ZVGradientHolder::setColors(const std::vector<cg::Color>& colors) {
    auto announcement = announceChange(QStringLiteral("colors"));
    if (colors == colors_)
        return;
    // The old array is registered before it is overwritten. Undoing calls setColors again, which
    // registers the opposite change and so gives redo.
    if (auto um = registeringUndoManager())
        um->registerUndoSetter(std::static_pointer_cast<ZVGradientHolder>(shared_from_this()), &ZVGradientHolder::setColors,
                               colors_);
    colors_ = colors;
    gradient_ = std::make_shared<cg::Gradient>(gradientFromHolder());
}

void ZVGradientHolder::setLocations(const std::vector<double>& locations) {
    auto announcement = announceChange(QStringLiteral("locations"));
    if (locations == locations_)
        return;
    if (auto um = registeringUndoManager())
        um->registerUndoSetter(std::static_pointer_cast<ZVGradientHolder>(shared_from_this()),
                               &ZVGradientHolder::setLocations, locations_);
    locations_ = locations;
    // The cache must be rebuilt with each stored array, since gradient() answers it without
    // looking whether it is still current.
    gradient_ = std::make_shared<cg::Gradient>(gradientFromHolder());
}

void ZVGradientHolder::setGradientColor(const cg::Color& color, std::size_t index) {
    if (index >= colors_.size())
        return;
    // The edit is made on a copy: changed in place, colors_ would equal the argument and setColors
    // would return before registering or rebuilding.
    std::vector<cg::Color> colors = colors_;
    colors[index] = color.CGColor();
    setColors(colors);
}

void ZVGradientHolder::setLocationFactor(double location, std::size_t index) {
    if (index >= locations_.size() || !std::isfinite(location))
        return;
    std::vector<double> locations = locations_;
    locations[index] = location;
    setLocations(locations);
}

void ZVGradientHolder::insertGradientLocationAtIndex(std::size_t index, double location,
                                                     const std::optional<cg::Color>& color) {
    if (!std::isfinite(location))
        return;
    // Reading the stops from a gradient built here gives each colour a location even when the two
    // arrays differ in number.
    const cg::Gradient g = gradientFromHolder();
    const std::size_t n = std::size_t(g.numberOfColorStops());
    std::vector<cg::Color> colors;
    std::vector<double> locations;
    for (std::size_t i = 0; i < n; ++i) {
        // The new stop goes in front of the stop at index, so an index at or past n adds none.
        // With stops at 0 and 1, index 1 and location 0.25 give 0, 0.25, 1; without a colour
        // given, the new stop takes the one the gradient already had at 0.25.
        if (i == index) {
            colors.push_back(color ? *color : g.interpolatedColorAtLocation(location));
            locations.push_back(location);
        }
        cg::Color c;
        double l = 0;
        g.getColor(&c, &l, int(i));
        colors.push_back(c);
        locations.push_back(l);
    }
    const cg::ColorSpace space = colors.empty() ? cg::ColorSpace::CalibratedRGB : colors.front().space;
    setGradient(std::make_shared<cg::Gradient>(colors, locations, space));
    setColors(colors);
    // After an insertion there is one more colour than locations until this call, and
    // gradientFromHolder falls back to a spread; storing the locations brings the cache in line
    // with them.
    setLocations(locations);
}

std::shared_ptr<cg::Gradient> ZVGradientHolder::gradient() const {
    // storeStops empties the cache, and a fresh holder has none; it is built here on the first
    // read.
    if (!gradient_)
        gradient_ = std::make_shared<cg::Gradient>(gradientFromHolder());
    return gradient_;
}

cg::Gradient ZVGradientHolder::gradientFromHolder() const {
    // Between the two assignments of an edit the arrays may differ in number: the missing
    // locations are spread by the gradient, extra ones are left out.
    std::vector<double> locations;
    // Locations pass through float, so the gradient can differ slightly from locations_: 0.1
    // becomes about 0.1000000015. With four locations and three colours the first three are used.
    for (std::size_t i = 0; i < locations_.size() && i < colors_.size(); ++i)
        locations.push_back(double(float(locations_[i])));
    const cg::ColorSpace space = colors_.empty() ? cg::ColorSpace::CalibratedRGB : colors_.front().space;
    // With three colours and two locations the two are dropped as well, and the gradient gets an
    // empty list to spread.
    return cg::Gradient(colors_, locations.size() == colors_.size() ? locations : std::vector<double>{}, space);
}

// ---- Axis ----

void ZVGradientHolder::setComponent(double cg::Point::*component, cg::Point& point, double v, const QString& key,
                                    void (ZVGradientHolder::*setter)(double), double old) {
    // A component that is not finite is ignored by itself; the other component of the same point
    // can still change.
    if (!std::isfinite(v) || v == old)
        return;
    if (auto um = registeringUndoManager())
        um->registerUndoSetter(std::static_pointer_cast<ZVGradientHolder>(shared_from_this()), setter, old);
    willChangeValueForKey(key);
    point.*component = v;
    didChangeValueForKey(key);
}

void ZVGradientHolder::setStartPointX(double v) {
    setComponent(&cg::Point::x, start_, v, QStringLiteral("startPoint"), &ZVGradientHolder::setStartPointX, start_.x);
}
void ZVGradientHolder::setStartPointY(double v) {
    setComponent(&cg::Point::y, start_, v, QStringLiteral("startPoint"), &ZVGradientHolder::setStartPointY, start_.y);
}
void ZVGradientHolder::setEndPointX(double v) {
    setComponent(&cg::Point::x, end_, v, QStringLiteral("endPoint"), &ZVGradientHolder::setEndPointX, end_.x);
}
void ZVGradientHolder::setEndPointY(double v) {
    setComponent(&cg::Point::y, end_, v, QStringLiteral("endPoint"), &ZVGradientHolder::setEndPointY, end_.y);
}

void ZVGradientHolder::setStartPoint(cg::Point p) {
    if (p.x == start_.x && p.y == start_.y)
        return;
    // Each component that changes registers its own inverse and makes its own announcement: from
    // (0, 0) to (1, 0) only x does.
    setStartPointX(p.x);
    setStartPointY(p.y);
}

void ZVGradientHolder::setEndPoint(cg::Point p) {
    if (p.x == end_.x && p.y == end_.y)
        return;
    setEndPointX(p.x);
    setEndPointY(p.y);
}

// The locked pointer lives until the end of the expression, so the generator stays alive during
// the call; it is null when there is none.
bool ZVGradientHolder::isIOS() const { return zvCodeType(codeGenerator_.lock().get()) == ZVCodeTypeIOS; }

// With iOS code a stored y of 0.25 reads as 0.75, and writing 0.75 stores 0.25 again, so the round
// trip leaves the point alone.
double ZVGradientHolder::startPointYInvertIf_iOS() const { return isIOS() ? 1 - start_.y : start_.y; }
void ZVGradientHolder::setStartPointYInvertIf_iOS(double v) { setStartPointY(isIOS() ? 1 - v : v); }
double ZVGradientHolder::endPointYInvertIf_iOS() const { return isIOS() ? 1 - end_.y : end_.y; }
void ZVGradientHolder::setEndPointYInvertIf_iOS(double v) { setEndPointY(isIOS() ? 1 - v : v); }

// ---- Canvas, generator, undo ----

void ZVGradientHolder::setPathView(const std::shared_ptr<PMPathViewInterface>& canvas) {
    pathView_ = canvas;
    // Without a canvas the generator and undo manager known so far are kept.
    if (!canvas)
        return;
    codeGenerator_ = canvas->codeGenerator();
    if (auto um = zvUndoManager(canvas))
        undoManager_ = um;
}

bool ZVGradientHolder::updateCodeGenerator() {
    auto generator = zvMainCodeGenerator();
    if (!generator)
        return false;
    codeGenerator_ = generator;
    return true;
}

bool ZVGradientHolder::updateUndoManager() {
    auto um = zvUndoManager(zvMainPathView());
    if (!um)
        return false;
    undoManager_ = um;
    return true;
}

void ZVGradientHolder::observeCodeTypeChanges() {
    codeTypeObservation_ = zvObserveCodeTypeChanges(std::static_pointer_cast<ZVGradientHolder>(shared_from_this()),
                                                    &ZVGradientHolder::codeTypeDidChange);
}

void ZVGradientHolder::codeTypeDidChange() {
    // The stored points keep the canvas's sense; only what the inspector shows changes.
    for (const QString& key : {QStringLiteral("startPointYInvertIf_iOS"), QStringLiteral("endPointYInvertIf_iOS")}) {
        // Nothing is stored between the two calls; the pair makes observers read the computed
        // value again.
        willChangeValueForKey(key);
        didChangeValueForKey(key);
    }
}

int ZVGradientHolder::keyframeValueTypeForKey(const QString& key) {
    if (key == u"startPoint" || key == u"endPoint")
        return 1;
    if (key == u"locations")
        return 15;
    if (key == u"colors")
        return 16;
    return 0;
}

// ---- Comparing, copying, archiving ----

QString ZVGradientHolder::description() const {
    QStringList locations;
    for (double l : locations_)
        locations << QString::number(l);
    QStringList colors;
    for (const cg::Color& c : colors_)
        colors << ns::Value(c).description();
    // The five strings are filled in by one call, so a percent sign and digit inside a description
    // is not taken for a placeholder, as it could be with chained calls.
    return QStringLiteral("%1, startPoint:%2, endPoint:%3, locations:(%4), colors:(%5)")
        .arg(ns::Object::description(), cg::stringFromPoint(start_), cg::stringFromPoint(end_),
             locations.join(QStringLiteral(", ")), colors.join(QStringLiteral(", ")));
}

bool ZVGradientHolder::isEqual(const ns::Object& other) const {
    const auto* o = dynamic_cast<const ZVGradientHolder*>(&other);
    // The cached gradient, canvas and generator are left out: two holders are equal when their own
    // values are, compared exactly.
    return o && o->colors_ == colors_ && o->locations_ == locations_ && o->start_ == start_ && o->end_ == end_;
}

std::size_t ZVGradientHolder::hash() const {
    // Points and colour values do not enter, so unequal holders may share a hash; equal ones still
    // agree, since they have the same counts and locations.
    std::size_t h = colors_.size() * 31 + locations_.size();
    for (double l : locations_)
        h = h * 31 + std::hash<double>()(l);
    return h;
}

std::shared_ptr<ns::Object> ZVGradientHolder::copy() const {
    // The copy is a new value, not an edit: nothing of its making goes on the undo stack (an
    // inverse registered here would empty the copy when the user undoes the step that made it).
    auto h = make();
    h->codeGenerator_ = codeGenerator_;
    h->pathView_ = pathView_;
    h->colors_ = colors_;
    h->locations_ = locations_;
    h->start_ = start_;
    h->end_ = end_;
    if (gradient_)
        h->gradient_ = std::make_shared<cg::Gradient>(*gradient_);
    return h;
}

void ZVGradientHolder::storeStops(std::vector<cg::Color> colors, std::vector<double> locations) {
    bool usable = locations.size() == colors.size();
    // One bad location discards them all: 0, 1.5, 1 for three colours becomes 0, 0.5, 1.
    for (double l : locations)
        usable = usable && isUsableLocation(l);
    colors_ = std::move(colors);
    // The count comes from colors_, because the parameter has just been moved from.
    locations_ = usable ? std::move(locations) : evenlySpread(colors_.size());
    gradient_.reset();
}

void ZVGradientHolder::encodeWithCoder(ns::KeyedArchiver& coder) const {
    ns::Array colors;
    for (const cg::Color& c : colors_)
        colors.emplace_back(c);
    ns::Array locations;
    for (double l : locations_)
        locations.emplace_back(l);
    coder.encodeArchivedData(ns::Value(std::move(colors)), kColorsKey);
    coder.encodeArchivedData(ns::Value(std::move(locations)), kLocationsKey);
    coder.encodePoint(start_, kStartPointKey);
    coder.encodePoint(end_, kEndPointKey);
}

bool ZVGradientHolder::initWithCoder(ns::KeyedUnarchiver& coder) {
    // A document is outside input: elements that are not colours are left out, and locations
    // that are missing, non-finite, outside 0…1 or not one per colour are spread evenly, so the
    // holder never draws or animates stops that do not pair up.
    std::vector<cg::Color> colors;
    const ns::Value storedColors = coder.decodeArchivedData(kColorsKey);
    // Leaving an entry out also breaks the pairing: of three entries with one that is no colour,
    // two colours remain for three locations, and storeStops spreads them to 0 and 1.
    for (const ns::Value& v : storedColors.toArray())
        if (v.kind() == ns::ValueKind::Color)
            colors.push_back(v.toColor());
    std::vector<double> locations;
    bool numbers = true;
    const ns::Value storedLocations = coder.decodeArchivedData(kLocationsKey);
    for (const ns::Value& v : storedLocations.toArray()) {
        numbers = numbers && v.isNumber();
        locations.push_back(v.toDouble());
    }
    if (!numbers)
        locations.clear();
    // Checked before storing, so a failed read leaves the stops as they were.
    if (coder.hasFailed())
        return false;
    storeStops(std::move(colors), std::move(locations));
    // No undo manager is known yet, so the points are set without registering anything.
    setStartPoint(coder.decodePoint(kStartPointKey));
    setEndPoint(coder.decodePoint(kEndPointKey));
    auto self = std::static_pointer_cast<ZVGradientHolder>(shared_from_this());
    zvRetryEverySecond(self, kGradientHolderRetrySelector, &ZVGradientHolder::updateCodeGenerator);
    zvRetryEverySecond(self, kGradientHolderUndoRetrySelector, &ZVGradientHolder::updateUndoManager);
    observeCodeTypeChanges();
    // Asked again because the points were decoded after the first check.
    return !coder.hasFailed();
}
