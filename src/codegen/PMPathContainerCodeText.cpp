/*
 * Turns the values of one path container into code text. A call first builds a value context from
 * the container's canvas, wraps it in a ZVCodeValueText, then hands that writer the number,
 * colour, offset or point read from the container. Nothing is kept between calls, so a change of
 * generator settings or canvas height shows in the next string. The two predicates at the end work
 * from the container's code type, shadows and fill alone.
 */
#include "codegen/PMPathContainerCodeText.h"

#include "codegen/ZVCodeGenerator.h"
#include "pathmodel/PMPathContainer.h"

namespace PMPathContainerCodeText {

ZVCodeValueContext context(const PMPathContainer& c) {
    const bool sceneLayer = c.isKindOfClass(QStringLiteral("ZVPathGroup"));
    const auto view = c.pathView();
    if (view)
        if (const auto generator = std::dynamic_pointer_cast<ZVCodeGenerator>(view->codeGenerator())) {
            // The generator supplies the settings, but the height is taken from the view itself
            // afterwards, so a flip uses the canvas this container sits on.
            ZVCodeValueContext ctx = generator->valueContext(sceneLayer);
            ctx.canvasHeight = view->pathViewHeight();
            return ctx;
        }
    // Reached without a view, or when its generator is not a ZVCodeGenerator. The other settings
    // keep their defaults, while the code type still comes from the container.
    ZVCodeValueContext ctx;
    if (view)
        ctx.canvasHeight = view->pathViewHeight();
    ctx.codeType = c.codeType();
    return ctx;
}

ZVCodeValueText valueText(const PMPathContainer& c) { return ZVCodeValueText(context(c)); }

QString borderWidthString(const PMPathContainer& c) { return valueText(c).lengthString(c.borderWidth()); }
QString initialRadialGradientRadiusString(const PMPathContainer& c) {
    return valueText(c).lengthString(c.initialRadialGradientRadius());
}
QString endRadialGradientRadiusString(const PMPathContainer& c) {
    return valueText(c).lengthString(c.endRadialGradientRadius());
}
QString lineDashString(const PMPathContainer& c) { return valueText(c).lengthString(c.lineDash()); }
QString lineGapString(const PMPathContainer& c) { return valueText(c).lengthString(c.lineGap()); }
QString linePhaseString(const PMPathContainer& c) { return valueText(c).lengthString(c.linePhase()); }
QString outerShadowBlurRadiusString(const PMPathContainer& c) {
    // The shadow is dereferenced unchecked, here and in the five shadow functions below, so a
    // caller must know that the container has one. The gradient functions ask the same of
    // gradient().
    return valueText(c).lengthString(c.outerShadow()->shadowBlurRadius());
}
QString innerShadowBlurRadiusString(const PMPathContainer& c) {
    return valueText(c).lengthString(c.innerShadow()->shadowBlurRadius());
}
codegen::CodeText outerShadowColorString(const PMPathContainer& c) {
    return valueText(c).stringFromColor(c.outerShadow()->shadowColor());
}
codegen::CodeText innerShadowColorString(const PMPathContainer& c) {
    return valueText(c).stringFromColor(c.innerShadow()->shadowColor());
}
QString outerShadowOffsetString(const PMPathContainer& c) {
    return valueText(c).shadowOffsetString(c.outerShadow()->shadowOffset());
}
QString innerShadowOffsetString(const PMPathContainer& c) {
    return valueText(c).shadowOffsetString(c.innerShadow()->shadowOffset());
}

QString gradientColorsAndLocationsString(const PMPathContainer& c) {
    return valueText(c).gradientColorsAndLocationsString(*c.gradient());
}
QString gradientColorsAddCGColor(const PMPathContainer& c, bool addCGColor) {
    return valueText(c).gradientColorsAddCGColor(*c.gradient(), addCGColor);
}
QString gradientLocationsString(const PMPathContainer& c) { return valueText(c).gradientLocationsString(*c.gradient()); }

QString gradientFromPointStringFlipCoordinate(const PMPathContainer& c, bool flip) {
    return valueText(c).gradientPointString(c.initialGradientLocation(), flip);
}
QString gradientToPointStringFlipCoordinate(const PMPathContainer& c, bool flip) {
    return valueText(c).gradientPointString(c.endGradientLocation(), flip);
}

namespace {
QString unrotated(const PMPathContainer& c, cg::Point p) {
    // The flip comes before the origin offset, because the offset is applied to a point already in
    // the target's coordinates. Only code type 0 flips; for other types the model point goes
    // straight to the offset.
    const ZVCodeValueText t = valueText(c);
    const cg::Point flipped = t.context().codeType == 0 ? t.flipCoordinate(p) : p;
    return t.stringFromPointMake(t.offsetOriginIfNeededForPoint(flipped));
}
} // namespace

QString gradientFromPointStringNoRotation(const PMPathContainer& c) {
    return unrotated(c, c.initialGradientLocationUseRotation(false));
}
QString gradientToPointStringNoRotation(const PMPathContainer& c) {
    return unrotated(c, c.endGradientLocationUseRotation(false));
}
QString gradientFromPointStringPosType(const PMPathContainer& c, int* positionType) {
    return valueText(c).gradientPointStringPosType(c.initialGradientLocation(), c.bezierPathBounds(), positionType);
}
QString gradientToPointStringPosType(const PMPathContainer& c, int* positionType) {
    return valueText(c).gradientPointStringPosType(c.endGradientLocation(), c.bezierPathBounds(), positionType);
}

bool needUseContextDeclaration(const PMPathContainer& c) {
    const std::int32_t type = c.codeType();
    const bool gradient = c.fillColorType() == 1;
    if (type == 0)
        return c.outerShadowEnabled() || c.innerShadowEnabled() || gradient;
    // Type 1 needs both at once: a gradient with only an inner shadow gives false here, but true
    // for type 0, where one of the three is enough.
    if (type == 1)
        return gradient && c.outerShadowEnabled();
    return false;
}

// Whenever this is true, needUseContextDeclaration is true as well, since a gradient on type 0
// satisfies both.
bool needUseColorSpaceDeclaration(const PMPathContainer& c) { return c.codeType() == 0 && c.fillColorType() == 1; }

} // namespace PMPathContainerCodeText
