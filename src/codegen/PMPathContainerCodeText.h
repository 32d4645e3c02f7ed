#pragma once
// The value-to-code operations of a path container — every shape and scene layer — in the
// context of its canvas's generator: its border, dash, radii, shadows, gradient and text
// values written as code for the canvas's platform and language, flipped for iOS and moved
// by the origin of a selection copy. ZVCodeValueText writes the values; this reads them from
// the model.
#include "codegen/CodeText.h"
#include "codegen/ZVCodeValueText.h"

#include <vector>
#include <memory>

class PMPathContainer;

namespace PMPathContainerCodeText {

// The context of the container's canvas's generator. A scene layer counts as Swift for
// languages 1 and 2; a plain path container for language 1 only. Without a canvas or a
// layer-and-animation generator: iOS, Objective-C, 3 digits, height 0.
ZVCodeValueContext context(const PMPathContainer& container);
ZVCodeValueText valueText(const PMPathContainer& container);

QString borderWidthString(const PMPathContainer& c);
QString initialRadialGradientRadiusString(const PMPathContainer& c);
QString endRadialGradientRadiusString(const PMPathContainer& c);
QString lineDashString(const PMPathContainer& c);
QString lineGapString(const PMPathContainer& c);
QString linePhaseString(const PMPathContainer& c);
QString outerShadowBlurRadiusString(const PMPathContainer& c);
QString innerShadowBlurRadiusString(const PMPathContainer& c);
codegen::CodeText outerShadowColorString(const PMPathContainer& c);
codegen::CodeText innerShadowColorString(const PMPathContainer& c);
// The offset with its height negated for iOS.
QString outerShadowOffsetString(const PMPathContainer& c);
QString innerShadowOffsetString(const PMPathContainer& c);

QString gradientColorsAndLocationsString(const PMPathContainer& c);
QString gradientColorsAddCGColor(const PMPathContainer& c, bool addCGColor);
QString gradientLocationsString(const PMPathContainer& c);
QString gradientFromPointStringFlipCoordinate(const PMPathContainer& c, bool flip);
QString gradientToPointStringFlipCoordinate(const PMPathContainer& c, bool flip);
QString gradientFromPointStringNoRotation(const PMPathContainer& c);
QString gradientToPointStringNoRotation(const PMPathContainer& c);
// The point's position bits on the shape's path bounds go to *positionType.
QString gradientFromPointStringPosType(const PMPathContainer& c, int* positionType);
QString gradientToPointStringPosType(const PMPathContainer& c, int* positionType);

// Whether the drawing code needs a graphics context / colour space variable for it.
bool needUseContextDeclaration(const PMPathContainer& c);
bool needUseColorSpaceDeclaration(const PMPathContainer& c);

} // namespace PMPathContainerCodeText
