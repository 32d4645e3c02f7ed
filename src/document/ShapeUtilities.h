#pragma once
// The path operators of an EPS or Illustrator drawing ("10 20 m 30 40 l f") as a path.
#include "platform/cg/CGPath.h"

#include <QStringView>

class ShapeUtilities {
public:
    // Operands precede their operator, one of "mMcCvVlLyYfF" (either case acts alike):
    // m x y move, l x y line, c x1 y1 x2 y2 x3 y3 curve, v x2 y2 x3 y3 curve whose first
    // control point is the current point, y x1 y1 x3 y3 curve whose second control point is
    // its end, f close. An operator's numbers fill six places in order, past the sixth they
    // are ignored; a place an operator leaves unfilled keeps the number the operators before
    // it left there. Numbers are read in single precision: a word that is not one (one out of
    // its range too) is passed over, and "nan" is read as 0. An operator's letter ends the
    // numbers wherever it stands: "inf" is the word "in" and a close.
    static cg::CGPath createCGPathRefFromEPSString(QStringView text);
};
