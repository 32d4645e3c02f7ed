// The style of a scene layer: anchor, rotation, shadow, the gradient sublayer of a
// gradient-filled shape with its mask, line cap and join, miter limit, fill rule, fill and
// stroke colour, stroke start and end, dash pattern and phase, line width. Each property at
// the value a new Core Animation layer already has writes no line.
#include "codeemit/ZVLayerCode.h"

#include "codegen/ZVCodeGenerator.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/cg/Shadow.h"

#include <cmath>

using codegen::CodeText;
using codegen::fill;

namespace {

// Indexed by the model's cap style. Slot 0 is the default, for which no line is written, so it
// holds null; readers must rule out 0 and values above 2 first.
const char* const kLineCaps[] = {nullptr, "kCALineCapRound", "kCALineCapSquare"};
// Same layout and same precondition as the cap table, for the join style.
const char* const kLineJoins[] = {nullptr, "kCALineJoinRound", "kCALineJoinBevel"};

} // namespace

// The comparison can use the model's value for both platforms, because 0.5 stays 0.5 under the
// flip. Otherwise iOS measures y from the other edge: 0.25 is written as 0.75.
CodeText ZVLayerCode::anchorPointString() const {
    const cg::Point anchor = l_.anchorPoint();
    if (anchor.x == 0.5 && anchor.y == 0.5)
        return std::nullopt;
    const double y = isIOS() ? 1 - anchor.y : anchor.y;
    const QString value = valueText().stringFromPointMake({anchor.x, y});
    return layerPropertyOrValue(QStringLiteral("anchorPoint"), value);
}

// The angle is stored in degrees and written in radians, with the opposite sign on iOS, where y
// runs downwards: 90 becomes minus half pi there. It is set through a key path, which takes an
// object, so the number is wrapped.
CodeText ZVLayerCode::rotationTransformString() const {
    const double rotation = l_.rotation();
    if (rotation == 0)
        return std::nullopt;
    const QString angle = encloseInNumberObjectOfString(g_.stringFromDegreeToRadian(isIOS() ? -rotation : rotation));
    return setValueForKeyPathString(angle, QStringLiteral("transform.rotation"));
}

// Has no check for a default: it writes the reset whenever it is called, for a layer that may
// already carry a transform.
QString ZVLayerCode::identityTransformString() const {
    return setPropertyString(QStringLiteral("transform"), QStringLiteral("CATransform3DIdentity")).value_or(QString());
}

// Gathers the shadow lines, leaving out those that have nothing to say. It needs both a live layer
// with visible shadow opacity and an enabled shadow in the model; either one alone gives no lines.
CodeText ZVLayerCode::shadowString() const {
    const auto layer = live();
    if (!layer || !(layer->shadowOpacity() > 0) || !l_.outerShadowEnabled())
        return std::nullopt;
    // A mask works through its alpha, so the colour of its shadow would make no difference and is
    // left out for kind 10.
    const QStringList lines = g_.createStringArrayWithouNil(
        {kind() == 10 ? CodeText() : shadowColorString(), shadowOpacityString(), shadowOffsetString(), shadowRadiusString()});
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(u'\n');
}

CodeText ZVLayerCode::shadowColorString() const {
    const auto shadow = l_.outerShadow();
    if (!l_.outerShadowEnabled() || !shadow || shadow->shadowColor().isEquivalentTo(cg::Color::blackColor()))
        return std::nullopt;
    const QString value = colorText(shadow->shadowColor());
    // The bare value is the colour object; the conversion to a Core Graphics colour is added only
    // for the assignment.
    if (!statementForm())
        return value;
    return setPropertyWithLayerPrefixIfNeededString(QStringLiteral("shadowColor"), value + u'.' + cgColorSuffix());
}

// Opacity is read from the live layer, whereas colour, offset and radius come from the model's
// shadow object.
CodeText ZVLayerCode::shadowOpacityString() const {
    const auto layer = live();
    if (!layer || layer->shadowOpacity() == 0)
        return std::nullopt;
    const QString value = codegen::decimalText(layer->shadowOpacity(), 2);
    return layerPropertyOrValue(QStringLiteral("shadowOpacity"), value);
}

CodeText ZVLayerCode::shadowOffsetString() const {
    const auto shadow = l_.outerShadow();
    if (!l_.outerShadowEnabled() || !shadow)
        return std::nullopt;
    const cg::Size offset = shadow->shadowOffset();
    if (offset.width == 0 && offset.height == -3)
        return std::nullopt;
    // The vertical offset changes sign on iOS, where y runs downwards: (2, -5) is written as (2,
    // 5).
    const QString value =
        valueText().stringFromSizeMake(isIOS() ? cg::Size{offset.width, -offset.height} : offset);
    return layerPropertyOrValue(QStringLiteral("shadowOffset"), value);
}

// Three is the radius a new layer has, so that value needs no line.
CodeText ZVLayerCode::shadowRadiusString() const {
    const auto shadow = l_.outerShadow();
    if (!shadow || shadow->shadowBlurRadius() == 3)
        return std::nullopt;
    const QString value = codegen::decimalText(shadow->shadowBlurRadius(), 2);
    return layerPropertyOrValue(QStringLiteral("shadowRadius"), value);
}

// ---- Gradient sublayer ----

QString ZVLayerCode::gradientColorStrings() const {
    QStringList colors;
    const ZVCodeValueText values = valueText();
    for (const cg::Color& color : l_.gradientColors())
        colors.append(values.stringCGFromColor(colorText(color)));
    const QString literal = stringFromStringsInArray(colors);
    if (!isSwift())
        return setIfNeededPropertyNamed(QStringLiteral("colors"), literal, std::nullopt, gradientVarName());
    // Swift needs the element type of the mixed list spelt out.
    const QString listVar = g_.identifierForObject(&l_, QStringLiteral("gradientColors"),
                                                   gradientVarName() + QStringLiteral("Colors"), QStringLiteral("colors"));
    return g_.declareSwiftWithType(QStringLiteral("[Any]"), listVar, literal) + u'\n' +
           setIfNeededPropertyNamed(QStringLiteral("colors"), listVar, std::nullopt, gradientVarName());
}

// Locations, start point and end point all take their size from here, so the three describe the
// same geometry. Without a live layer the bounds of the model's path stand in.
cg::Size ZVLayerCode::gradientLayerSize() const {
    const auto layer = live();
    return layer ? layer->bounds().size : l_.bezierPathBounds().size;
}

CodeText ZVLayerCode::gradientLocationsString() const {
    // Exactly two stops whose written texts equal 0 and 1 are skipped. Three stops such as 0, 0.5
    // and 1 are written even though they are evenly spread.
    const std::vector<double> locations = l_.gradientLayerGeometry(gradientLayerSize(), !isIOS()).locations;
    // The layer's own spread over two colours is left unsaid, also when a stop lies nearer to
    // it than the written digits tell (a radial fill's flat centre of a millionth).
    if (locations.size() == 2 && stringFromNumber(locations.front()) == stringFromNumber(0) &&
        stringFromNumber(locations.back()) == stringFromNumber(1))
        return std::nullopt;
    return setIfNeededPropertyNamed(QStringLiteral("locations"), stringFromNumbersInArray(locations), std::nullopt,
                                    gradientVarName());
}

// Axial is the gradient layer's default; a radial fill says so, or the device draws it along
// the axis from the start to the end point.
CodeText ZVLayerCode::gradientTypeString() const {
    if (l_.gradientType() != 1)
        return std::nullopt;
    return setIfNeededPropertyNamed(QStringLiteral("type"),
                                    constantName(QStringLiteral("kCAGradientLayerRadial"), QStringLiteral("kCAGradientLayer")),
                                    std::nullopt, gradientVarName());
}

// The default start is (0.5, 0). A y such as 0.00000001, left over from the geometry's arithmetic,
// is set to 0 first; otherwise it would fail the exact comparison and produce a needless line.
CodeText ZVLayerCode::gradientStartPointString() const {
    cg::Point p = l_.gradientLayerGeometry(gradientLayerSize(), !isIOS()).startPoint;
    if (std::fabs(p.y) < 0.0000001)
        p.y = 0;
    if (p.x == 0.5 && p.y == 0)
        return std::nullopt;
    return setIfNeededPropertyNamed(QStringLiteral("startPoint"), valueText().stringFromPointMake(p), std::nullopt,
                                    gradientVarName());
}

// Mirrors the start point with the default end (0.5, 1). Just values near 0 are tidied, so a y
// slightly below 1 still counts as different and is written.
CodeText ZVLayerCode::gradientEndPointString() const {
    cg::Point p = l_.gradientLayerGeometry(gradientLayerSize(), !isIOS()).endPoint;
    if (std::fabs(p.y) < 0.0000001)
        p.y = 0;
    if (p.x == 0.5 && p.y == 1)
        return std::nullopt;
    return setIfNeededPropertyNamed(QStringLiteral("endPoint"), valueText().stringFromPointMake(p), std::nullopt,
                                    gradientVarName());
}

// The gradient fills its whole rectangle; the mask layer cuts it down to the outline of the shape.
QString ZVLayerCode::gradientLayerMaskString() const {
    return setIfNeededPropertyNamed(QStringLiteral("mask"), maskLayerVarName(), std::nullopt, gradientVarName());
}

// Uses the shape's bounds rather than its frame, because a sublayer is placed in the coordinates
// of its parent.
QString ZVLayerCode::gradientLayerFrameString() const {
    return setIfNeededPropertyNamed(QStringLiteral("frame"), varName() + QStringLiteral(".bounds"), std::nullopt,
                                    gradientVarName());
}

// Copies the path from the shape layer at run time, so in the generated code the shape's own path
// must be assigned before this line.
QString ZVLayerCode::gradientMaskLayerPathString() const {
    return setIfNeededPropertyNamed(QStringLiteral("path"), varName() + QStringLiteral(".path"), std::nullopt,
                                    maskLayerVarName());
}

// ---- Stroke and fill ----

CodeText ZVLayerCode::lineCapStyleString() const {
    // Style 1 gives round and 2 gives square. The test also guards the table, which has no entry
    // beyond 2.
    const auto style = l_.lineCapStyle();
    if (style == 0 || style > 2)
        return std::nullopt;
    return setPropertyWithLayerPrefixIfNeededString(
        QStringLiteral("lineCap"), constantName(QString::fromLatin1(kLineCaps[style]), QStringLiteral("kCALineCap")));
}

CodeText ZVLayerCode::lineJoinStyleString() const {
    // Style 1 gives round and 2 gives bevel; 0 is the mitre join a new layer already has.
    const auto style = l_.lineJoinStyle();
    if (style == 0 || style > 2)
        return std::nullopt;
    return setPropertyWithLayerPrefixIfNeededString(
        QStringLiteral("lineJoin"), constantName(QString::fromLatin1(kLineJoins[style]), QStringLiteral("kCALineJoin")));
}

CodeText ZVLayerCode::miterLimitString() const {
    // The limit matters for mitre joins alone, so with a round or bevel join it is not written,
    // whatever its value.
    if (l_.miterLimit() == 10 || l_.lineJoinStyle() != 0)
        return std::nullopt;
    return setPropertyWithLayerPrefixIfNeededString(QStringLiteral("miterLimit"),
                                                    codegen::decimalText(l_.miterLimit(), 2));
}

// An inverted mask gets the even-odd rule even if the model's fill rule is not 1: under that rule
// an outline lying inside another becomes a hole. The variable name is a parameter, so the rule
// can be set on a layer other than the shape itself.
CodeText ZVLayerCode::fillRuleStringVarName(const QString& var) const {
    const bool invertedMask = kind() == 10 && l_.invertMask();
    if (l_.fillRule() != 1 && !invertedMask)
        return std::nullopt;
    return g_.setWithVarName(var, QStringLiteral("fillRule"),
                             constantName(QStringLiteral("kCAFillRuleEvenOdd"), QStringLiteral("kCAFillRule")));
}

CodeText ZVLayerCode::fillColorString() const {
    // The model has no shared default object: a layer whose fill was never set is clear (so
    // is its live layer), which a new shape layer (black) is not; it is written like any fill.
    const auto stored = l_.storedFillColor();
    // Three things count as clear: no stored colour, fill type 1, or zero alpha. A missing colour
    // thus makes clear true, and the dereference of stored below is reached only when there is
    // one.
    const bool clear = !stored || l_.fillColorType() == 1 || stored->alpha == 0;
    QString value;
    if (const CodeText bound = g_.propertyStringFromBindPropertyOwner(&l_, QStringLiteral("fillColor")))
        value = *bound;
    else
        value = colorText(clear ? cg::Color::clearColor() : *stored);
    if (!statementForm())
        return value;
    // A clear fill is written as nil and takes precedence over a bound property in statement form;
    // in value form the bound text still wins.
    if (clear)
        return setIfNeededPropertyNamed(QStringLiteral("fillColor"), QStringLiteral("nil"), std::nullopt, varName());
    return setIfNeededPropertyNamed(QStringLiteral("fillColor"), value, cgColorSuffix(), varName());
}

// The model keeps the stroke colour and width as its border. Transparency is tested before the
// binding, so a border with zero alpha writes nothing even if a property is bound to it; a new
// shape layer has no stroke colour either.
CodeText ZVLayerCode::strokeColorString() const {
    const cg::Color border = l_.borderColor();
    if (border.alpha == 0)
        return std::nullopt;
    QString value;
    if (const CodeText bound = g_.propertyStringFromBindPropertyOwner(&l_, QStringLiteral("borderColor")))
        value = *bound;
    else
        value = colorText(border);
    if (!statementForm())
        return value;
    return setIfNeededPropertyNamed(QStringLiteral("strokeColor"), value, cgColorSuffix(), varName());
}

CodeText ZVLayerCode::strokeStartString() const {
    // A tolerance instead of a test for 0, so that a tiny remainder does not produce a line.
    if (l_.strokeStart() < 0.000001)
        return std::nullopt;
    const QString value = codegen::decimalText(l_.strokeStart(), 3);
    return statementForm() ? setPropertyString(QStringLiteral("strokeStart"), value) : CodeText(value);
}

CodeText ZVLayerCode::strokeEndString() const {
    if (l_.strokeEnd() >= 1)
        return std::nullopt;
    const QString value = codegen::decimalText(l_.strokeEnd(), 3);
    return statementForm() ? setPropertyString(QStringLiteral("strokeEnd"), value) : CodeText(value);
}

CodeText ZVLayerCode::lineDashArrayString() const {
    // A dash or a gap other than 0 is enough to go on, but the pattern itself must also exist and
    // hold a number; otherwise the line stays solid.
    if (l_.lineDash() == 0 && l_.lineGap() == 0)
        return std::nullopt;
    const auto pattern = l_.lineDashArray();
    if (!pattern || pattern->empty())
        return std::nullopt;
    const QString value = stringFromNumbersInArray(*pattern);
    return layerPropertyOrValue(QStringLiteral("lineDashPattern"), value);
}

CodeText ZVLayerCode::linePhaseString() const {
    // Depends on the phase alone, so a phase can be written even where no dash pattern is.
    if (l_.linePhase() == 0)
        return std::nullopt;
    const QString value = codegen::decimalText(l_.linePhase(), 3);
    return layerPropertyOrValue(QStringLiteral("lineDashPhase"), value);
}

CodeText ZVLayerCode::lineWidthString() const {
    // A width of 0 is written out, because a new shape layer would otherwise stroke with 1.
    if (l_.borderWidth() == 1)
        return std::nullopt;
    const QString value = codegen::decimalText(l_.borderWidth(), 3);
    return layerPropertyOrValue(QStringLiteral("lineWidth"), value);
}
