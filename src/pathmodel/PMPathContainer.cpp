// PMPathContainer: construction, canvas links, change reporting and batches, and the class
// table that declares every key-value coded property once.
#include "pathmodel/PMPathContainer.h"

#include "pathmodel/PMKeyValue.h"
#include "platform/cg/BezierPath.h"
#include "platform/ns/RunLoop.h"

#include <cmath>

namespace {

// Names the pending automatic close in the run loop. Scheduling and cancelling have to pass the
// same target, this name and the same empty value, or the old request would stay pending.
const QString kDidBatchSelector = QStringLiteral("didBatchUpdatePathAttributes");
constexpr double kBatchCloseDelay = 1.0;

// The key that width, height and position depend on; constant-initialised, as a subclass's
// table in another file can build this one during static initialisation.
constexpr QLatin1StringView kFrameDependency{"frame"};

// A missing array boxes as an empty value and not as an empty list, so the two stay apart for
// key-value coding.
template <class T>
ns::Value boxOptionalDoubles(const std::optional<std::vector<double>>& v) {
    if (!v)
        return {};
    return ns::ValueTraits<std::vector<double>>::box(*v);
}

} // namespace

// Maps key strings to getters and setters for key-value coding. A setter announces its change
// under a key string as well, and observers of the property depend on the two strings matching, so
// a renamed key has to change in both places.
NS_DEFINE_CLASS(PMPathContainer, ns::Object) {
    using P = PMPathContainer;
    // Stored properties, from the shadow switches on, in declaration order.
    cls.property("outerShadowEnabled", &P::outerShadowEnabled, &P::setOuterShadowEnabled);
    cls.property("innerShadowEnabled", &P::innerShadowEnabled, &P::setInnerShadowEnabled);
    cls.property("hidden", &P::hidden, &P::setHidden);
    cls.property("locked", &P::locked, &P::setLocked);
    cls.property("highlighted", &P::highlighted, &P::setHighlighted);
    cls.property("lockRatioEnabled", &P::lockRatioEnabled, &P::setLockRatioEnabled);
    cls.property("selected", &P::isSelected, &P::setSelected);
    cls.property("showControlBounds", &P::showControlBounds, &P::setShowControlBounds);
    cls.property("showControl", &P::showControl, &P::setShowControl);
    cls.property("lineEndPointType", &P::lineEndPointType, &P::setLineEndPointType);
    cls.property("fillColorType", &P::fillColorType, &P::setFillColorType);
    cls.property("gradientType", &P::gradientType, &P::setGradientType);
    cls.property("attributePathDistanceType", &P::attributePathDistanceType, &P::setAttributePathDistanceType);
    cls.property("pathType", &P::pathType, &P::setPathType);
    cls.property("fillColor", &P::fillColor, &P::setFillColor);
    cls.property("borderColor", &P::borderColor, &P::setBorderColor);
    cls.property("borderWidth", &P::borderWidth, &P::setBorderWidth);
    cls.property("gradient", &P::gradient, &P::setGradient);
    cls.property("currentShadowXOffset", &P::currentShadowXOffset, &P::setCurrentShadowXOffset);
    cls.property("currentShadowYOffset", &P::currentShadowYOffset, &P::setCurrentShadowYOffset);
    cls.property("currentShadowBlurRadius", &P::currentShadowBlurRadius, &P::setCurrentShadowBlurRadius);
    cls.property("currentShadowColor", &P::currentShadowColor, &P::setCurrentShadowColor);
    cls.property("currentShadowOpacity", &P::currentShadowOpacity, &P::setCurrentShadowOpacity);
    cls.property("initialRadialGradientRadius", &P::initialRadialGradientRadius, &P::setInitialRadialGradientRadius);
    cls.property("endRadialGradientRadius", &P::endRadialGradientRadius, &P::setEndRadialGradientRadius);
    cls.property("endRadialGradientRelativeRadius", &P::endRadialGradientRelativeRadius,
                 &P::setEndRadialGradientRelativeRadius);
    cls.property("initialRadialGradientRelativeRadius", &P::initialRadialGradientRelativeRadius,
                 &P::setInitialRadialGradientRelativeRadius);
    cls.property("rotation", &P::rotation, &P::setRotation);
    cls.property("degreeRotation", &P::degreeRotation, &P::setDegreeRotation);
    cls.property("radianRotation", &P::radianRotation, &P::setRadianRotation);
    cls.property("fillColorOpacity", &P::fillColorOpacity, &P::setFillColorOpacity);
    cls.property("borderColorOpacity", &P::borderColorOpacity, &P::setBorderColorOpacity);
    cls.property("innerShadow", &P::innerShadow, &P::setInnerShadow);
    cls.property("outerShadow", &P::outerShadow, &P::setOuterShadow);
    cls.property("currentSelectedShadow", &P::currentSelectedShadow, &P::setCurrentSelectedShadow);
    cls.property("currentSelectedShadowIndex", &P::currentSelectedShadowIndex, &P::setCurrentSelectedShadowIndex);
    cls.property("lineDash", &P::lineDash, &P::setLineDash);
    cls.property("lineGap", &P::lineGap, &P::setLineGap);
    cls.property("linePhase", &P::linePhase, &P::setLinePhase);
    // Boxed by hand because the getter returns an optional: nil and null reach the setter as
    // std::nullopt, and other values are unboxed to a vector of doubles.
    cls.boxed(
        "lineDashArray", ns::ValueKind::Array,
        [](const P& c) { return boxOptionalDoubles<void>(c.lineDashArray()); },
        [](P& c, const ns::Value& v) {
            if (v.isNilOrNull())
                c.setLineDashArray(std::nullopt);
            else
                c.setLineDashArray(ns::ValueTraits<std::vector<double>>::unbox(v));
        });
    cls.property("currentSelectedGradientLocationIndex", &P::currentSelectedGradientLocationIndex,
                 &P::setCurrentSelectedGradientLocationIndex);
    cls.property("radialLocationHandleAngle", &P::radialLocationHandleAngle, &P::setRadialLocationHandleAngle);
    cls.property("lineJoinStyle", &P::lineJoinStyle, &P::setLineJoinStyle);
    cls.property("lineCapStyle", &P::lineCapStyle, &P::setLineCapStyle);
    cls.property("miterLimit", &P::miterLimit, &P::setMiterLimit);
    cls.property("lockRatioYToX", &P::lockRatioYToX, &P::setLockRatioYToX);
    cls.readOnly("firstConnectedPathContainer", &P::firstConnectedPathContainer);
    cls.readOnly("lastConnectedPathContainer", &P::lastConnectedPathContainer);
    cls.property("controlPoints", &P::controlPoints, &P::setControlPoints);
    cls.property("controlPointAttributes", &P::controlPointAttributes, &P::setControlPointAttributes);
    cls.readOnly("initialGradientLocation", &P::initialGradientLocation);
    cls.readOnly("endGradientLocation", &P::endGradientLocation);
    cls.property("initialGradientRelativeLocation", &P::initialGradientRelativeLocation,
                 &P::setInitialGradientRelativeLocation);
    cls.property("endGradientRelativeLocation", &P::endGradientRelativeLocation, &P::setEndGradientRelativeLocation);
    cls.property("position", &P::position, &P::setPosition);
    cls.property("bounds", &P::bounds, &P::setBounds);

    // Derived, read-only.
    cls.readOnly("globalFrame", &P::globalFrame);
    cls.boxed("bezierPath", ns::ValueKind::Path,
              [](const P& c) { return ns::Value(std::make_shared<cg::BezierPath>(c.bezierPath())); });
    cls.readOnly("bezierPathBounds", &P::bezierPathBounds);
    cls.readOnly("firstControlPoint", &P::firstControlPoint);
    cls.readOnly("gradientLocations", &P::gradientLocations);
    cls.readOnly("gradientColors", &P::gradientColors);
    cls.readOnly("gradientRelativeLocations", &P::gradientRelativeLocations);
    cls.readOnly("gradientCGColors", &P::gradientCGColors);
    cls.readOnly("radialInitialRadiusHandleLocation", &P::radialInitialRadiusHandleLocation);
    cls.readOnly("radialEndRadiusHandleLocation", &P::radialEndRadiusHandleLocation);
    cls.readOnly("radialEndHandleLocation", &P::radialEndHandleLocation);
    cls.readOnly("snappingPoints", &P::snappingPoints);

    // Derived, read-write.
    cls.property("frame", &P::frame, &P::setFrame).notCopied();
    cls.property("size", &P::size, &P::setSize).notCopied();
    // A change announced for "frame" counts as a change of this key too, so its observers are told
    // when the whole frame changes. The same link is on height, xPos, yPos and yPosInvertIfIOS.
    cls.property("width", &P::width, &P::setWidth).notCopied().affectedBy({kFrameDependency});
    cls.property("height", &P::height, &P::setHeight).notCopied().affectedBy({kFrameDependency});
    cls.property("positionInGlobalFrame", &P::positionInGlobalFrame, &P::setPositionInGlobalFrame).notCopied();
    cls.property("pathFrameInGlobalFrame", &P::pathFrameInGlobalFrame, &P::setPathFrameInGlobalFrame).notCopied();
    cls.property("xPos", &P::xPos, &P::setXPos).notCopied().affectedBy({kFrameDependency});
    cls.property("yPos", &P::yPos, &P::setYPos).notCopied().affectedBy({kFrameDependency});
    cls.property("yPosInvertIfIOS", &P::yPosInvertIfIOS, &P::setYPosInvertIfIOS)
        .notCopied()
        .affectedBy({kFrameDependency});
    cls.property("currentShadowEnabled", &P::currentShadowEnabled, &P::setCurrentShadowEnabled).notCopied();
    cls.property("currentShadowYOffsetFlipIfNeeded", &P::currentShadowYOffsetFlipIfNeeded,
                 &P::setCurrentShadowYOffsetFlipIfNeeded)
        .notCopied();
    cls.property("initialGradientRelativeLocationFlipY", &P::initialGradientRelativeLocationFlipY,
                 &P::setInitialGradientRelativeLocationFlipY)
        .notCopied();
    cls.property("endGradientRelativeLocationFlipY", &P::endGradientRelativeLocationFlipY,
                 &P::setEndGradientRelativeLocationFlipY)
        .notCopied();
}

float PMRoundToTwoDecimals(float value) { return std::round(value * 100.0f) / 100.0f; }

PMPathContainer::PMPathContainer() = default;

PMPathContainer::~PMPathContainer() = default;

// Gives a shared pointer to this object, or null when no shared_ptr owns it, as inside the
// constructor and destructor; closeBatchLater tests for that. The const cast is needed because a
// const method sees the weak pointer as one to a const object.
std::shared_ptr<PMPathContainer> PMPathContainer::self() const {
    return std::static_pointer_cast<PMPathContainer>(
        std::const_pointer_cast<ns::Object>(weak_from_this().lock()));
}

// Initialises after make_shared and not in the constructor, so that self() already works while
// initWithPathType runs.
std::shared_ptr<PMPathContainer> PMPathContainer::containerWithPathType(PMPathType type) {
    auto container = std::make_shared<PMPathContainer>();
    container->initWithPathType(type);
    return container;
}

// Type 1 reads 4 points and type 0 reads 2, so the caller's array has to hold that many; for other
// types it is not read. With a null array the starting points from initWithPathType stay.
std::shared_ptr<PMPathContainer> PMPathContainer::containerWithPathType(PMPathType type, const cg::Point* points) {
    auto container = containerWithPathType(type);
    const int n = type == 1 ? 4 : type == 0 ? 2 : 0;
    for (int i = 0; i < n && points; ++i)
        container->setPoint(points[i], std::size_t(i));
    return container;
}

// Sets the path up afresh: the two lists are cleared first, so a second call does not add to the
// old points. They are filled together, one new attribute for each point, so an index means the
// same point in both.
void PMPathContainer::initWithPathType(PMPathType type) {
    pathType_ = type;
    const int n = controlPointCountForPathType(type);
    setSelected(true);
    controlPoints_.clear();
    controlPointAttributes_.clear();
    for (int i = 0; i < n; ++i) {
        // Starting places on a diagonal, so that no two points coincide: index 0 gives (100,100),
        // 1 gives (150,140) and 3 gives (250,220).
        controlPoints_.push_back({100.0 + 50.0 * i, 100.0 + 40.0 * i});
        controlPointAttributes_.push_back(std::make_shared<PMPointAttribute>());
    }
    initialGradientLocationAbsolute_ = kPMNotSetPoint;
    endGradientLocationAbsolute_ = kPMNotSetPoint;
    fillColorOpacity_ = 1;
}

// Colours that are already set are kept, while the gradient radii, miter limit and opacities are
// overwritten on each call, so calling this after they were edited loses the edits.
void PMPathContainer::commonInit() {
    // The getters make their defaults on first use, so these steps matter only for a
    // subclass whose getter answers none.
    if (!borderColor_)
        borderColor_ = borderColor();
    // The qualified name calls this class's own getter even where a subclass overrides it, so the
    // subclass's answer is not used here.
    if (!fillColor_)
        fillColor_ = PMPathContainer::fillColor();
    initialGradientLocationAbsolute_ = kPMNotSetPoint;
    endGradientLocationAbsolute_ = kPMNotSetPoint;
    initialRadialGradientRadiusAbsolute_ = 10;
    endRadialGradientRadiusAbsolute_ = 100;
    miterLimit_ = 10;
    fillColorOpacity_ = 1;
    borderColorOpacity_ = 1;
}

// ---- Canvas ----

std::int32_t PMPathContainer::codeType() const {
    // Both links can be absent; without a view or a generator the answer is 0, the same type
    // flipYPositionIfIsCodeTypeUI falls back to.
    if (std::shared_ptr<PMPathViewInterface> view = pathView())
        if (std::shared_ptr<PMCodeGeneratorInterface> generator = view->codeGenerator())
            return generator->codeType();
    return 0;
}

double PMPathContainer::pathViewHeight() const {
    std::shared_ptr<PMPathViewInterface> view = pathView();
    return view ? view->pathViewHeight() : 0.0;
}

double PMPathContainer::canvasScale() const {
    std::shared_ptr<PMPathViewInterface> view = pathView();
    const double s = view ? view->scale() : 1.0;
    // A zoom of 0 or one that is not finite would make every overlay size infinite.
    return std::isfinite(s) && s > 0 ? s : 1.0;
}

// Works in both directions, because applying it twice gives the start value: at a view height of
// 500, 120 becomes 380 and 380 becomes 120. It flips for code type 0 unless the generator uses the
// SpriteKit origin; otherwise y passes through. With no view the type and the height are both 0,
// so 30 becomes -30.
double PMPathContainer::flipYPositionIfIsCodeTypeUI(double y) const {
    std::shared_ptr<PMPathViewInterface> view = pathView();
    std::shared_ptr<PMCodeGeneratorInterface> generator = view ? view->codeGenerator() : nullptr;
    const std::int32_t type = generator ? generator->codeType() : 0;
    const bool spriteKit = generator && generator->useSpriteKitOrigin();
    if (type == 0 && !spriteKit)
        return pathViewHeight() - y;
    return y;
}

void PMPathContainer::setUndoActionName(const QString& name) {
    if (std::shared_ptr<ns::UndoManager> manager = undoManager_.lock())
        manager->setActionName(name);
}

// ---- Reporting and batches ----

void PMPathContainer::tellDelegatePathAttributesDidUpdateWithType(std::int32_t type) {
    // Reports made during a batch are dropped, not queued; the single report sent by the close
    // stands for them, whatever their types were.
    if (isBatchUpdatePathAttributes_)
        return;
    if (std::shared_ptr<PMPathContainerDelegate> d = delegate_.lock())
        d->pathContainerDidUpdate(*this, type);
}

void PMPathContainer::closeBatchLater() {
    // The delayed call needs a shared pointer as its target. A container that no shared_ptr owns
    // gets no automatic close, so its batch lasts until an explicit one.
    std::shared_ptr<PMPathContainer> me = self();
    if (!me)
        return;
    PMGlobalHelper::sharedInstance().runLoop().perform(
        me, kDidBatchSelector, ns::Value(), kBatchCloseDelay,
        [](PMPathContainer& c, const ns::Value&) { c.didBatchUpdatePathAttributes(); });
}

// Opens a batch, during which delegate reports are held back. Opening again restarts the delay:
// opened at 0 and again at 0.6 seconds, the batch closes by itself at about 1.6. Batches do not
// nest, since one flag holds the state, and the first close ends the batch however often it was
// opened.
void PMPathContainer::willBatchUpdatePathAttributes() {
    ns::RunLoop& loop = PMGlobalHelper::sharedInstance().runLoop();
    // Has to come before closeBatchLater. In the reverse order the cancel would remove the close
    // just scheduled, as both have the same target, name and value.
    loop.cancelPreviousPerformRequests(static_cast<const void*>(this), kDidBatchSelector, ns::Value());
    // Every opening schedules its own close, not only a re-opening: a batch opened once and
    // never closed would otherwise hold back every later report of this container.
    closeBatchLater();
    isBatchUpdatePathAttributes_ = true;
}

// The automatic close runs through here too, so a batch that times out is reported as a style
// update; a caller that needs another type passes it to the method below.
void PMPathContainer::didBatchUpdatePathAttributes() { didBatchUpdatePathAttributesWithType(PMPathUpdateTypeStyle); }

void PMPathContainer::didBatchUpdatePathAttributesWithType(std::int32_t type) {
    // An explicit close makes the pending automatic one pointless: the canvas hears one report.
    PMGlobalHelper::sharedInstance().runLoop().cancelPreviousPerformRequests(static_cast<const void*>(this),
                                                                           kDidBatchSelector, ns::Value());
    // Cleared before the report, since tellDelegatePathAttributesDidUpdateWithType returns early
    // while the flag is set. A close without an open batch still sends its report.
    isBatchUpdatePathAttributes_ = false;
    tellDelegatePathAttributesDidUpdateWithType(type);
}
