#pragma once
// Conditional processing: whether an element's requiredFeatures, requiredExtensions and
// systemLanguage hold here, and which child a switch draws.
//  - requiredFeatures: every feature listed is one this reader draws (the SVG 1.1 feature
//    strings of structure, shapes, basic text, paint, opacity, gradients, styles and
//    conditions); an empty list does not hold;
//  - requiredExtensions: this reader has none, so a listed extension (or an empty list)
//    does not hold;
//  - systemLanguage: one of the languages listed is one of the user's, or names a region
//    of one ("en-GB" for a user of "en"); an empty list does not hold.
// An element without these attributes holds. An element that does not hold is not drawn;
// a switch draws the first of its children that may be drawn (shapes, text, containers,
// images and foreign objects alike) whose conditions hold, and nothing else.
#include "platform/svg/SVGXml.h"

#include <QStringList>

namespace svg {

// The user's languages, lower case, each followed by its language without region (the C
// locale has none).
QStringList userLanguages();

// Whether the element writes any of the three conditional attributes.
bool hasConditions(const XmlNode& n);

// Whether the element's conditions hold for a user of `languages` (as userLanguages gives
// them).
bool conditionsHold(const XmlNode& n, const QStringList& languages);

// Whether a switch may choose an element of this name.
bool mayBeChosenBySwitch(QStringView name);

} // namespace svg
