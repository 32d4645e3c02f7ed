// PMPathContainer style: fill, stroke, opacities, dash, the two shadows with the inspector's
// "selected" shadow, and copying a whole style between shapes.
#include "pathmodel/PMPathContainer.h"

#include "foundation/ColorHexString.h"
#include "pathmodel/PMKeyValue.h"

#include <algorithm>
#include <cmath>

namespace {

// The keys passed to PMChangeAnnouncement and pmStore below. They repeat the property names listed
// in styleAttributeKeys(), which valueForKey and setValueForKey look up, so a renamed property has
// to change in both places.
const QString kFillColorType = QStringLiteral("fillColorType");
const QString kFillColor = QStringLiteral("fillColor");
const QString kBorderColor = QStringLiteral("borderColor");
const QString kBorderWidth = QStringLiteral("borderWidth");
const QString kLineCapStyle = QStringLiteral("lineCapStyle");
const QString kLineJoinStyle = QStringLiteral("lineJoinStyle");
const QString kMiterLimit = QStringLiteral("miterLimit");
const QString kLineDash = QStringLiteral("lineDash");
const QString kLineGap = QStringLiteral("lineGap");
const QString kLinePhase = QStringLiteral("linePhase");
const QString kLineDashArray = QStringLiteral("lineDashArray");
const QString kFillColorOpacity = QStringLiteral("fillColorOpacity");
const QString kBorderColorOpacity = QStringLiteral("borderColorOpacity");
const QString kOuterShadow = QStringLiteral("outerShadow");
const QString kInnerShadow = QStringLiteral("innerShadow");
const QString kOuterShadowEnabled = QStringLiteral("outerShadowEnabled");
const QString kInnerShadowEnabled = QStringLiteral("innerShadowEnabled");
const QString kCurrentSelectedShadowIndex = QStringLiteral("currentSelectedShadowIndex");
const QString kCurrentSelectedShadow = QStringLiteral("currentSelectedShadow");
const QString kCurrentShadowEnabled = QStringLiteral("currentShadowEnabled");
const QString kCurrentShadowXOffset = QStringLiteral("currentShadowXOffset");
const QString kCurrentShadowYOffset = QStringLiteral("currentShadowYOffset");
const QString kCurrentShadowYOffsetFlipIfNeeded = QStringLiteral("currentShadowYOffsetFlipIfNeeded");
const QString kCurrentShadowBlurRadius = QStringLiteral("currentShadowBlurRadius");
const QString kCurrentShadowColor = QStringLiteral("currentShadowColor");
const QString kCurrentShadowOpacity = QStringLiteral("currentShadowOpacity");

// NaN passes through std::clamp unchanged because its comparisons with the bounds are false, so
// the opacity setters test for it first. Infinities do land on a bound: +inf gives 1.
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

// Null stays null. For the two shadow fields that means "none yet", and their getters then build a
// default.
std::shared_ptr<cg::Shadow> copyOf(const std::shared_ptr<cg::Shadow>& s) {
    return s ? std::make_shared<cg::Shadow>(*s) : nullptr;
}

// A value as the style dictionary holds it: drawing objects as copies of their own.
ns::Value copiedValue(const ns::Value& v) {
    // Shadows and gradients are held by shared pointer, so returning the value as it is would
    // leave two holders editing one object.
    if (auto s = v.toShadow())
        return ns::Value(std::make_shared<cg::Shadow>(*s));
    if (auto g = v.toGradient())
        return ns::Value(std::make_shared<cg::Gradient>(*g));
    return v;
}

} // namespace

// ---- Fill and stroke ----

void PMPathContainer::setFillColorType(PMFillColorType type) {
    // Created ahead of the comparison, so the key is announced even when the type is unchanged.
    // The setters below with an early return rely on the same order.
    PMChangeAnnouncement announce(*this, kFillColorType);
    if (type != fillColorType_) {
        // Undo calls this same setter with the old type, and that call registers the opposite
        // step, which becomes the redo.
        registerUndoSetter(&PMPathContainer::setFillColorType, fillColorType_);
        fillColorType_ = type;
    }
    // Outside the if: the delegate hears of the fill type even when it was set to its present
    // value.
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeFillType);
}

// The colour is filled in on first read, so the optional is empty only until someone asks. An
// unset fill reads as white.
cg::Color PMPathContainer::fillColor() const {
    if (!fillColor_)
        fillColor_ = colorWithHexString(QStringLiteral("#FFFFFF"));
    return *fillColor_;
}

// Replaces the colour with its alpha and leaves fillColorOpacity_ as it was. setFillColorOpacity
// works the other way, storing the number and then pushing it into the colour through this setter.
void PMPathContainer::setFillColor(const cg::Color& color) {
    pmStore(*this, fillColor_, std::optional<cg::Color>(color), kFillColor);
}

cg::Color PMPathContainer::borderColor() const {
    if (!borderColor_)
        borderColor_ = colorWithHexString(QStringLiteral("#000000"));
    return *borderColor_;
}

void PMPathContainer::setBorderColor(const cg::Color& color) {
    PMChangeAnnouncement announce(*this, kBorderColor);
    // Uses the getter and not the field, which may still be empty. Undoing the first border colour
    // therefore goes back to an explicit black.
    registerUndoSetter(&PMPathContainer::setBorderColor, borderColor());
    borderColor_ = color;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeFillOrBorderColor);
}

// Negative widths are corrected on read, not on write: setBorderWidth(-3) stores -3, and the next
// call here resets the field to 0 and returns 0. Code that reads borderWidth_ directly can still
// meet the negative value.
double PMPathContainer::borderWidth() const {
    if (borderWidth_ < 0)
        borderWidth_ = 0;
    return borderWidth_;
}

void PMPathContainer::setBorderWidth(double width) {
    PMChangeAnnouncement announce(*this, kBorderWidth);
    // Infinity and NaN leave the width as it was and record no undo step. An unchanged width is
    // not filtered out here, so it does record one.
    if (!std::isfinite(width))
        return;
    registerUndoSetter(&PMPathContainer::setBorderWidth, borderWidth_);
    borderWidth_ = width;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeStyle);
}

void PMPathContainer::setLineCapStyle(std::uint64_t style) {
    PMChangeAnnouncement announce(*this, kLineCapStyle);
    registerUndoSetter(&PMPathContainer::setLineCapStyle, lineCapStyle_);
    lineCapStyle_ = style;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeStyle);
}

void PMPathContainer::setLineJoinStyle(std::uint64_t style) {
    PMChangeAnnouncement announce(*this, kLineJoinStyle);
    registerUndoSetter(&PMPathContainer::setLineJoinStyle, lineJoinStyle_);
    lineJoinStyle_ = style;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeStyle);
}

void PMPathContainer::setMiterLimit(double limit) {
    PMChangeAnnouncement announce(*this, kMiterLimit);
    // NaN never equals the stored limit, so the equality test alone would let it in. The finite
    // check stops it before an undo step is recorded.
    if (limit == miterLimit_ || !std::isfinite(limit))
        return;
    // Recorded for every join style, since the limit is stored even while the current join does
    // not show it.
    registerUndoSetter(&PMPathContainer::setMiterLimit, miterLimit_);
    miterLimit_ = limit;
    // The limit shows only on mitered joins.
    if (lineJoinStyle_ == 0)
        tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeStyle);
}

void PMPathContainer::setLineDash(double v) {
    PMChangeAnnouncement announce(*this, kLineDash);
    if (v == lineDash_ || !std::isfinite(v))
        return;
    registerUndoSetter(&PMPathContainer::setLineDash, lineDash_);
    lineDash_ = v;
}

void PMPathContainer::setLineGap(double v) {
    PMChangeAnnouncement announce(*this, kLineGap);
    if (v == lineGap_ || !std::isfinite(v))
        return;
    registerUndoSetter(&PMPathContainer::setLineGap, lineGap_);
    lineGap_ = v;
}

void PMPathContainer::setLinePhase(double v) {
    PMChangeAnnouncement announce(*this, kLinePhase);
    if (v == linePhase_ || !std::isfinite(v))
        return;
    registerUndoSetter(&PMPathContainer::setLinePhase, linePhase_);
    linePhase_ = v;
}

// An explicit list takes precedence over the dash and gap pair. Without one, a dash of 4 and a gap
// of 2 give {4, 2}, and 0 with 0 gives nullopt, meaning no dash pattern. One nonzero member is
// enough to produce a list. The phase is not part of the result.
std::optional<std::vector<double>> PMPathContainer::lineDashArray() const {
    if (lineDashArray_)
        return lineDashArray_;
    if (lineDash_ == 0 && lineGap_ == 0)
        return std::nullopt;
    return std::vector<double>{lineDash_, lineGap_};
}

// Passing nullopt removes the explicit list, so lineDashArray() falls back to the dash and gap
// pair. An empty vector is different: it counts as an explicit list and is returned as such.
void PMPathContainer::setLineDashArray(const std::optional<std::vector<double>>& pattern) {
    PMChangeAnnouncement announce(*this, kLineDashArray);
    if (pattern == lineDashArray_)
        return;
    // Undoing an edit of the first pair that dropped a longer list brings the list back.
    registerUndoSetter(&PMPathContainer::setLineDashArray, lineDashArray_);
    lineDashArray_ = pattern;
}

// Stores the opacity and also writes it as alpha into whatever is being painted: the selected
// gradient stop for fill type 1, the plain colour for type 0. For other types only the number
// changes. Out-of-range input is clamped, so 1.4 is stored as 1.
void PMPathContainer::setFillColorOpacity(double opacity) {
    PMChangeAnnouncement announce(*this, kFillColorOpacity);
    if (std::isnan(opacity))
        return;
    const double v = clamp01(opacity);
    registerUndoSetter(&PMPathContainer::setFillColorOpacity, fillColorOpacity_);
    fillColorOpacity_ = v;
    if (fillColorType() == 1) {
        // The opacity applies to the selected stop of the gradient.
        const std::shared_ptr<cg::Gradient> g = gradientInUse();
        // The selected index may be negative or past the last stop. In that case the opacity is
        // kept as a number and no stop is touched. With three stops, indices 0 to 2 pass.
        const std::int64_t i = currentSelectedGradientLocationIndex_;
        if (g && i >= 0 && i < g->numberOfColorStops())
            setGradientColor(g->stops()[std::size_t(i)].color.colorWithAlphaComponent(v), i);
    } else if (fillColorType() == 0) {
        setFillColor(fillColor().colorWithAlphaComponent(v));
    }
}

// Stores only the number, without touching the fill colour or a gradient stop. There is no NaN
// check or clamp here, so the caller must pass a value already within 0 to 1.
void PMPathContainer::storeFillColorOpacity(double v) {
    PMChangeAnnouncement announce(*this, kFillColorOpacity);
    registerUndoSetter(&PMPathContainer::setFillColorOpacity, fillColorOpacity_);
    fillColorOpacity_ = v;
}

// The opacity lives in two places, this number and the alpha of the border colour. Both are
// written here to keep them in step.
void PMPathContainer::setBorderColorOpacity(double opacity) {
    PMChangeAnnouncement announce(*this, kBorderColorOpacity);
    if (std::isnan(opacity))
        return;
    const double v = clamp01(opacity);
    registerUndoSetter(&PMPathContainer::setBorderColorOpacity, borderColorOpacity_);
    borderColorOpacity_ = v;
    // setBorderColor registers its own undo step for the colour and tells the delegate, so no
    // separate delegate call is needed here.
    setBorderColor(borderColor().colorWithAlphaComponent(v));
}

// ---- Shadows ----

std::shared_ptr<cg::Shadow> PMPathContainer::outerShadow() const {
    if (!outerShadow_)
        outerShadow_ = std::make_shared<cg::Shadow>(cg::Size{4, -4}, 5.0, cg::Shadow::defaultShadowColor());
    return outerShadow_;
}

// Stores a copy, so later changes to the caller's object do not reach this shape. Passing null
// clears the shadow, and the next outerShadow() builds the default again with offset (4, -4) and
// blur 5.
void PMPathContainer::setOuterShadow(const std::shared_ptr<cg::Shadow>& shadow) {
    pmStore(*this, outerShadow_, copyOf(shadow), kOuterShadow);
}

// Works like outerShadow() with a smaller default. Having a shadow object does not mean it is
// switched on; that is kept separately in innerShadowEnabled_.
std::shared_ptr<cg::Shadow> PMPathContainer::innerShadow() const {
    if (!innerShadow_)
        innerShadow_ = std::make_shared<cg::Shadow>(cg::Size{2, -2}, 3.0, cg::Shadow::defaultShadowColor());
    return innerShadow_;
}

void PMPathContainer::setInnerShadow(const std::shared_ptr<cg::Shadow>& shadow) {
    pmStore(*this, innerShadow_, copyOf(shadow), kInnerShadow);
}

void PMPathContainer::setOuterShadowEnabled(bool enabled) {
    PMChangeAnnouncement announce(*this, kOuterShadowEnabled);
    if (enabled == outerShadowEnabled_)
        return;
    registerUndoSetter(&PMPathContainer::setOuterShadowEnabled, outerShadowEnabled_);
    outerShadowEnabled_ = enabled;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeShadow);
}

void PMPathContainer::setInnerShadowEnabled(bool enabled) {
    PMChangeAnnouncement announce(*this, kInnerShadowEnabled);
    if (enabled == innerShadowEnabled_)
        return;
    registerUndoSetter(&PMPathContainer::setInnerShadowEnabled, innerShadowEnabled_);
    innerShadowEnabled_ = enabled;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeShadow);
}

// Index 0 means the outer shadow and every other value, negatives included, means the inner one.
// All reads and writes of the selected shadow follow this rule, and the index is not
// range-checked.
std::shared_ptr<cg::Shadow> PMPathContainer::currentSelectedShadow() const {
    return currentSelectedShadowIndex_ != 0 ? innerShadow() : outerShadow();
}

void PMPathContainer::setCurrentSelectedShadow(const std::shared_ptr<cg::Shadow>& shadow) {
    // The selected shadow is whichever the index names; storing one replaces that shadow.
    PMChangeAnnouncement announce(*this, kCurrentSelectedShadow);
    // Only the reference held by this shape is replaced. A pointer obtained earlier from
    // currentSelectedShadow() keeps pointing at the old object and no longer affects the shape.
    if (currentSelectedShadowIndex_ != 0)
        innerShadow_ = copyOf(shadow);
    else
        outerShadow_ = copyOf(shadow);
}

bool PMPathContainer::currentShadowEnabled() const {
    return currentSelectedShadowIndex_ != 0 ? innerShadowEnabled_ : outerShadowEnabled_;
}

// Forwards to the setter of the shadow concerned, which compares, stores and registers undo. The
// undo step therefore names that shadow and stays correct if the selection changes in between.
void PMPathContainer::setCurrentShadowEnabled(bool enabled) {
    PMChangeAnnouncement announce(*this, kCurrentShadowEnabled);
    if (currentSelectedShadowIndex_ != 0)
        setInnerShadowEnabled(enabled);
    else
        setOuterShadowEnabled(enabled);
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeShadow);
}

double PMPathContainer::currentShadowXOffset() const { return currentSelectedShadow()->shadowOffset().width; }
double PMPathContainer::currentShadowYOffset() const { return currentSelectedShadow()->shadowOffset().height; }
double PMPathContainer::currentShadowBlurRadius() const { return currentSelectedShadow()->shadowBlurRadius(); }
cg::Color PMPathContainer::currentShadowColor() const { return currentSelectedShadow()->shadowColor(); }
// Opacity has no storage of its own on the shadow; it is the alpha of its colour. Changing the
// colour can therefore change the opacity too.
double PMPathContainer::currentShadowOpacity() const { return currentShadowColor().alphaComponent(); }

// The guards and the undo values of the selected-shadow setters are the selected shadow's
// own values, not the last values written through these setters: those would be stale after
// a fresh shadow is made or the other shadow is selected, so undo would restore a value the
// shadow never had and switching shadows would record undo steps.

void PMPathContainer::setCurrentShadowXOffset(double x) {
    PMChangeAnnouncement announce(*this, kCurrentShadowXOffset);
    const std::shared_ptr<cg::Shadow> shadow = currentSelectedShadow();
    // A copy of both components, taken before the change. It supplies the undo value and the
    // height to keep: from (4, -4), setting x to 10 gives (10, -4) and registers 4.
    const cg::Size offset = shadow->shadowOffset();
    if (x == offset.width || !std::isfinite(x))
        return;
    registerUndoSetter(&PMPathContainer::setCurrentShadowXOffset, offset.width);
    currentShadowXOffset_ = x;
    shadow->setShadowOffset({x, offset.height});
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeShadow);
}

void PMPathContainer::setCurrentShadowYOffset(double y) {
    PMChangeAnnouncement announce(*this, kCurrentShadowYOffset);
    const std::shared_ptr<cg::Shadow> shadow = currentSelectedShadow();
    const cg::Size offset = shadow->shadowOffset();
    if (y == offset.height || !std::isfinite(y))
        return;
    registerUndoSetter(&PMPathContainer::setCurrentShadowYOffset, offset.height);
    currentShadowYOffset_ = y;
    // Writes into the shared object, so outerShadow() or innerShadow() shows the new offset at
    // once. The width is carried over from the copy.
    shadow->setShadowOffset({offset.width, y});
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeShadow);
}

// Gives the vertical offset with its sign reversed when codeType() is 0: the default outer shadow,
// stored as -4, reads as 4. The zero test keeps a stored 0 from coming back as -0.
double PMPathContainer::currentShadowYOffsetFlipIfNeeded() const {
    const double y = currentShadowYOffset();
    if (codeType() == 0 && y != 0)
        return -y;
    return y;
}

void PMPathContainer::setCurrentShadowYOffsetFlipIfNeeded(double y) {
    PMChangeAnnouncement announce(*this, kCurrentShadowYOffsetFlipIfNeeded);
    // Reverses the sign again on the way in, so 4 is stored as -4 when codeType() is 0. The nested
    // setter does the checks and registers undo with the stored, unflipped value.
    setCurrentShadowYOffset(codeType() == 0 ? -y : y);
}

void PMPathContainer::setCurrentShadowBlurRadius(double radius) {
    PMChangeAnnouncement announce(*this, kCurrentShadowBlurRadius);
    const std::shared_ptr<cg::Shadow> shadow = currentSelectedShadow();
    if (radius == shadow->shadowBlurRadius() || !std::isfinite(radius))
        return;
    // Has to come before setShadowBlurRadius: the old radius is read from the same object that is
    // about to change.
    registerUndoSetter(&PMPathContainer::setCurrentShadowBlurRadius, shadow->shadowBlurRadius());
    currentShadowBlurRadius_ = radius;
    shadow->setShadowBlurRadius(radius);
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeShadow);
}

void PMPathContainer::setCurrentShadowColor(const cg::Color& color) {
    PMChangeAnnouncement announce(*this, kCurrentShadowColor);
    const std::shared_ptr<cg::Shadow> shadow = currentSelectedShadow();
    if (color == shadow->shadowColor())
        return;
    // Registered before the colour is overwritten in place; afterwards the old colour would be
    // gone from the shadow.
    registerUndoSetter(&PMPathContainer::setCurrentShadowColor, shadow->shadowColor());
    shadow->setShadowColor(color);
    currentShadowColor_ = color;
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeShadow);
}

void PMPathContainer::setCurrentShadowOpacity(double opacity) {
    PMChangeAnnouncement announce(*this, kCurrentShadowOpacity);
    if (opacity == currentShadowOpacity() || std::isnan(opacity))
        return;
    registerUndoSetter(&PMPathContainer::setCurrentShadowOpacity, currentShadowOpacity());
    currentShadowOpacity_ = opacity;
    // Keeps the red, green and blue parts and replaces only alpha. setCurrentShadowColor then
    // updates the shadow, announces the colour key and tells the delegate if the colour really
    // changed.
    setCurrentShadowColor(currentShadowColor().colorWithAlphaComponent(clamp01(opacity)));
}

void PMPathContainer::setCurrentSelectedShadowIndex(std::int64_t index) {
    PMChangeAnnouncement announce(*this, kCurrentSelectedShadowIndex);
    if (index == currentSelectedShadowIndex_)
        return;
    // Must be stored before the calls below, because their getters and setters find the shadow
    // through the index. Stored later, they would announce the previous shadow's values. Going
    // from 1 to 2 also runs them, although both indices mean the inner shadow.
    currentSelectedShadowIndex_ = index;
    // Each setter announces its key, so observers of the six values see the newly selected
    // shadow's; the values equal the shadow's own, so nothing is registered or reported.
    setCurrentShadowOpacity(currentShadowOpacity());
    setCurrentShadowBlurRadius(currentShadowBlurRadius());
    setCurrentShadowColor(currentShadowColor());
    setCurrentShadowEnabled(currentShadowEnabled());
    setCurrentShadowXOffset(currentShadowXOffset());
    setCurrentShadowYOffset(currentShadowYOffset());
}

// ---- Style copying ----

const QStringList& PMPathContainer::styleAttributeKeys() {
    static const QStringList keys{
        QStringLiteral("gradient"),
        QStringLiteral("gradientType"),
        QStringLiteral("fillColor"),
        QStringLiteral("fillColorType"),
        QStringLiteral("fillColorOpacity"),
        QStringLiteral("initialGradientRelativeLocation"),
        QStringLiteral("endGradientRelativeLocation"),
        QStringLiteral("initialRadialGradientRelativeRadius"),
        QStringLiteral("endRadialGradientRelativeRadius"),
        QStringLiteral("borderWidth"),
        QStringLiteral("lineJoinStyle"),
        QStringLiteral("lineCapStyle"),
        QStringLiteral("miterLimit"),
        QStringLiteral("borderColor"),
        QStringLiteral("innerShadow"),
        QStringLiteral("outerShadow"),
        QStringLiteral("outerShadowEnabled"),
        QStringLiteral("innerShadowEnabled"),
    };
    return keys;
}

// Collects the style keys first and the extra keys after them. A key named twice is simply written
// again under the same entry.
ns::Dictionary PMPathContainer::copyAttributesExtraKeys(const QStringList& extraKeys) const {
    ns::Dictionary out;
    auto add = [&](const QString& key) {
        const ns::Value v = valueForKey(key);
        // Nil values are left out instead of stored, so applying the dictionary later with
        // setAttributes leaves those properties of the target alone.
        if (!v.isNil())
            out[key] = copiedValue(v);
    };
    for (const QString& key : styleAttributeKeys())
        add(key);
    for (const QString& key : extraKeys)
        add(key);
    return out;
}

ns::Value PMPathContainer::copiedStyleValue(const ns::Value& v) { return copiedValue(v); }

// Copies once more on the way in, so one dictionary can be applied to several shapes without them
// sharing a shadow or gradient. Properties missing from the dictionary keep their values, and keys
// are applied in the dictionary's own order.
void PMPathContainer::setAttributes(const ns::Dictionary& attributes) {
    for (const auto& [key, value] : attributes)
        setValueForKey(copiedValue(value), key);
}

void PMPathContainer::copyAttributesFromPathContainer(const PMPathContainer& other) {
    // Copying a shape onto itself would change nothing but would still leave an undo step behind.
    if (&other == this)
        return;
    // One undo step restores the whole previous style: a snapshot of it, taken before.
    auto snapshot = std::make_shared<PMPathContainer>();
    snapshot->copyStyleFields(*this);
    // Must run before registration is switched off below, or the step would be lost. The lambda
    // shares ownership of the snapshot, which lives as long as the undo step. Undoing runs this
    // method again, which takes a snapshot of its own and so provides the redo.
    registerUndo([snapshot](PMPathContainer& c) { c.copyAttributesFromPathContainer(*snapshot); });
    std::shared_ptr<ns::UndoManager> manager = undoManager();
    // The setters and stores inside copyStyleFields would otherwise add their own steps next to
    // the snapshot. Disabling and enabling must stay paired, so an early return between them would
    // leave undo switched off.
    if (manager)
        manager->disableUndoRegistration();
    copyStyleFields(other);
    if (manager)
        manager->enableUndoRegistration();
    tellDelegatePathAttributesDidUpdateWithType(PMPathUpdateTypeStyle);
}

// Reads the source through its getters, so colours and shadows it has not created yet arrive as
// their defaults and a negative border width arrives as 0. It registers no combined undo step
// itself; copyAttributesFromPathContainer surrounds it with one.
void PMPathContainer::copyStyleFields(const PMPathContainer& other) {
    pmStore(*this, borderWidth_, other.borderWidth(), kBorderWidth);
    pmStore(*this, borderColor_, std::optional<cg::Color>(other.borderColor()), kBorderColor);
    setFillColor(other.fillColor());
    // Stored directly and not through setFillColorOpacity, which would write the number into a
    // colour as alpha. A source colour with alpha 0.3 and an opacity of 1 would then arrive with
    // alpha 1, or a stop of the old gradient would be altered.
    pmStore(*this, fillColorOpacity_, other.fillColorOpacity(), kFillColorOpacity);
    // Copies, not the other shape's objects: editing one shape's shadow must not change
    // the other's.
    pmStore(*this, innerShadow_, copyOf(other.innerShadow()), kInnerShadow);
    pmStore(*this, outerShadow_, copyOf(other.outerShadow()), kOuterShadow);
    pmStore(*this, outerShadowEnabled_, other.outerShadowEnabled(), kOuterShadowEnabled);
    pmStore(*this, innerShadowEnabled_, other.innerShadowEnabled(), kInnerShadowEnabled);
    // Only the index is stored, after both shadows are in place. The selected-shadow setters that
    // setCurrentSelectedShadowIndex calls are not run here.
    pmStore(*this, currentSelectedShadowIndex_, other.currentSelectedShadowIndex(), kCurrentSelectedShadowIndex);
    initialGradientRelativeLocation_ = other.initialGradientRelativeLocation();
    endGradientRelativeLocation_ = other.endGradientRelativeLocation();
    initialRadialGradientRelativeRadius_ = other.initialRadialGradientRelativeRadius();
    endRadialGradientRelativeRadius_ = other.endRadialGradientRelativeRadius();
    gradientType_ = other.gradientType();
    // A separate gradient object for the same reason as the shadows. The source's gradient() is
    // dereferenced without a check, so it must not be null.
    gradient_ = std::make_shared<cg::Gradient>(*other.gradient());
    // From here on the gradient counts as set on this shape, even if the source was still using
    // its default.
    gradientIsDefault_ = false;
    // Comes after the gradient fields because this setter tells the delegate, and a delegate that
    // redraws for a gradient fill should find the copied gradient and locations already there.
    setFillColorType(other.fillColorType());
    pmStore(*this, lineCapStyle_, other.lineCapStyle(), kLineCapStyle);
    pmStore(*this, lineJoinStyle_, other.lineJoinStyle(), kLineJoinStyle);
    lineEndPointType_ = other.lineEndPointType();
    pmStore(*this, miterLimit_, other.miterLimit(), kMiterLimit);
    lockRatioEnabled_ = other.lockRatioEnabled();
    pmStore(*this, lineDash_, other.lineDash(), kLineDash);
    pmStore(*this, lineGap_, other.lineGap(), kLineGap);
    pmStore(*this, linePhase_, other.linePhase(), kLinePhase);
}
