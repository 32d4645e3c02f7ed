#pragma once
// Colours as code: the class operations of the colour class that every colour expression of
// generated code goes through, for "UIColor" (iOS) and "NSColor" (macOS), in Objective-C or
// Swift, as component, named or hexadecimal forms.
//
// Colours are values here, so there is no shared grey object to recognise: a grey is written
// by its white level.
#include "codegen/CodeText.h"
#include "platform/cg/Color.h"

namespace codegen {

// "redColor" … "blackColor" for the eleven exact basic components at alpha 1:
// "[UIColor redColor]", "UIColor.red" (`swift3`) or "UIColor.redColor()"; nothing otherwise.
CodeText basicColorString(double red, double green, double blue, double alpha, const QString& colorClass,
                          bool isSwift, bool swift3);

// The colour expression: basic names, then the hexadecimal form when `useHexString`, else the
// component form; white levels 0 and 1 by name, other greys by their white level.
// Component and alpha texts are "%.3G"; hexadecimal texts come from hexString and are
// written as escaped literals. Swift's hexadecimal form relies on a non-failable
// "init(hexString:)" of the colour class (the category files declare it), so it takes no "?".
CodeText methodTextFromColor(const cg::Color& color, const QString& colorClass, bool useHexString, bool isSwift,
                             bool swift3);

} // namespace codegen
