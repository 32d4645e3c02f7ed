/*
 * Builds the start tag of an SVG animation element from a keyframe attribute. nodeString picks the
 * element from the value type and joins the texts of attributeStrings, which in turn formats
 * values, times and names through the small helpers above the class methods. A helper with nothing
 * to say returns an empty string, and that is how an attribute gets left out. The object holds a
 * reference, so the keyframe attribute must outlive it.
 */
#include "document/ZVKeyFrameAttributeSVG.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "codegen/CodeText.h"
#include "document/SVGWriter.h"
#include "foundation/ColorHexString.h"

namespace {

// A from or to value as SVG text: colours as "#RRGGBB", numbers with up to 3 fraction digits;
// empty for what SVG cannot animate this way.
QString smilValueText(const ns::Value& value) {
    if (value.kind() == ns::ValueKind::Color)
        return hexString(value.toColor());
    if (value.isNumber())
        return codegen::decimalText(value.toDouble(), 3);
    return {};
}

QString smilAttribute(const QString& name, const QString& value) {
    // An empty value yields no text at all rather than a name with empty quotes.
    if (value.isEmpty())
        return {};
    return name + QStringLiteral("=\"") + ZVPathGroupSVG::escapedAttributeValue(value) + QLatin1Char('"');
}

QString smilSeconds(double seconds) { return codegen::decimalText(seconds, 1) + QLatin1Char('s'); }

} // namespace

SVGAnimationElement ZVKeyFrameAttributeSVG::elementForKeyframeType(ZVKeyframeValueType type) {
    return type == ZVKeyframeValueTypeTransform ? SVGAnimationElementAnimateTransform : SVGAnimationElementAnimate;
}

QString ZVKeyFrameAttributeSVG::elementString(SVGAnimationElement element) {
    // There is no default case; a number outside the enumeration falls through to the empty string
    // at the end. nodeString itself asks only for "animate" and "animateTransform".
    switch (element) {
    case SVGAnimationElementAnimate: return QStringLiteral("animate");
    case SVGAnimationElementSet: return QStringLiteral("set");
    case SVGAnimationElementAnimateMotion: return QStringLiteral("animateMotion");
    case SVGAnimationElementAnimateTransform: return QStringLiteral("animateTransform");
    case SVGAnimationElementRotate: return QStringLiteral("rotate");
    case SVGAnimationElementPath: return QStringLiteral("path");
    case SVGAnimationElementMpath: return QStringLiteral("mpath");
    case SVGAnimationElementKeyPoints: return QStringLiteral("keyPoints");
    }
    return {};
}

QString ZVKeyFrameAttributeSVG::SVGAttributeNameString() const {
    // "fillColor" is the one key path with an SVG counterpart here; others give an empty name, and
    // the attribute type then becomes "XML".
    return attribute_.keypath() == QLatin1String("fillColor") ? QStringLiteral("fill") : QString();
}

// "fill" is a presentation attribute, which SMIL addresses as a style property.
QString ZVKeyFrameAttributeSVG::SVGAttributeTypeString() const {
    return SVGAttributeNameString().isEmpty() ? QStringLiteral("XML") : QStringLiteral("CSS");
}

QStringList ZVKeyFrameAttributeSVG::attributeStrings() const {
    QStringList out;
    out << smilAttribute(QStringLiteral("attributeName"), SVGAttributeNameString());
    out << smilAttribute(QStringLiteral("attributeType"), SVGAttributeTypeString());
    // Slot 0 is the from value and slot 1 the to value. An enabled slot whose value is neither a
    // colour nor a number still adds nothing, because its text is empty.
    if (attribute_.isSlotEnabled(0))
        out << smilAttribute(QStringLiteral("from"), smilValueText(attribute_.fromValue()));
    if (attribute_.isSlotEnabled(1))
        out << smilAttribute(QStringLiteral("to"), smilValueText(attribute_.toValue()));
    out << smilAttribute(QStringLiteral("begin"), smilSeconds(attribute_.fromTime()));
    out << smilAttribute(QStringLiteral("dur"), smilSeconds(attribute_.duration()));
    // This "fill" is the animation's end behaviour, not the paint attribute that attributeName may
    // name.
    out << smilAttribute(QStringLiteral("fill"), QStringLiteral("freeze"));
    return ZVPathGroupSVG::createArrayWithouNil(out);
}

QString ZVKeyFrameAttributeSVG::nodeString() const {
    // Both texts go into a single arg call, so a "%1" inside an attribute value is not taken for a
    // placeholder.
    return QStringLiteral("<%1 %2>")
        .arg(elementString(elementForKeyframeType(attribute_.keyframeValueType())), attributeStrings().join(QLatin1Char(' ')));
}
