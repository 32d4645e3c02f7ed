#pragma once
// ZVKeyFrameAttributeSVG: a keyframe attribute described as the start tag of an SVG animation
// element, "<element attributes>". The element follows the attribute's value type (a transform
// animates as "animateTransform", everything else as "animate"); the attributes are, in this
// order and each only when it has a value:
//  - "attributeName": the SVG attribute the key path drives ("fill" for "fillColor");
//  - "attributeType": "CSS" for an attribute that is also a style property, else "XML";
//  - "from" and "to": the slot's value when its flag in `enabledValues` is on; colours as
//    "#RRGGBB", numbers with at most 3 fraction digits (other values have no SVG text);
//  - "begin" and "dur": the start time and the duration in seconds with at most one fraction
//    digit, each followed by "s";
//  - "fill" = "freeze", so the last value stays.
// Values are escaped like every attribute value of the SVG writer. The exported SVG carries no
// animation: the writer does not call this.
#include "animation/ZVKeyframeTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class ZVKeyFrameAttribute;

// The SVG animation elements.
enum SVGAnimationElement : std::int32_t {
    SVGAnimationElementAnimate = 0,
    SVGAnimationElementSet = 1,
    SVGAnimationElementAnimateMotion = 2,
    SVGAnimationElementAnimateTransform = 3,
    SVGAnimationElementRotate = 4,
    SVGAnimationElementPath = 5,
    SVGAnimationElementMpath = 6,
    SVGAnimationElementKeyPoints = 7,
};

class ZVKeyFrameAttributeSVG {
public:
    explicit ZVKeyFrameAttributeSVG(const ZVKeyFrameAttribute& attribute) : attribute_(attribute) {}

    // The start tag.
    QString nodeString() const;
    // Its attribute texts, in order.
    QStringList attributeStrings() const;

    static SVGAnimationElement elementForKeyframeType(ZVKeyframeValueType type);
    // The element's name; empty for an unknown code.
    static QString elementString(SVGAnimationElement element);
    // The SVG attribute the key path drives; empty when it drives none.
    QString SVGAttributeNameString() const;
    QString SVGAttributeTypeString() const;

private:
    const ZVKeyFrameAttribute& attribute_;
};
