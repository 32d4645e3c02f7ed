#pragma once
// The path operators of an EPS or Illustrator drawing ("10 20 m 30 40 l f") as a path.
#include "platform/cg/CGPath.h"

#include <QStringView>

class ShapeUtilities {
public:
    // Operands precede their operator, one of "mMcCvVlLyYfF" (either case acts alike):
    // m x y move, l x y line, c x1 y1 x2 y2 x3 y3 curve, v x2 y2 x3 y3 curve whose first
    // control point is the current point, y x1 y1 x3 y3 curve whose second control point is
    // its end, f close. An operator given too few numbers takes the missing ones left over
    // from the operators before it; further numbers are ignored. Numbers that are not finite
    // are read as 0.
    static cg::CGPath createCGPathRefFromEPSString(QStringView text);
};
