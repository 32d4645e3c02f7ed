#pragma once
// A path as short text, "M x,y L x,y C x,y x,y x,y Z" with whole-number coordinates, so that a
// failing comparison of outlines shows the whole outline.
#include "platform/cg/BezierPath.h"

#include <string>

inline std::string pathOutlineText(const cg::BezierPath& path) {
    std::string out;
    for (int i = 0; i < path.elementCount(); ++i) {
        cg::Point p[3];
        const cg::BezierPathElement kind = path.elementAtIndex(i, p);
        const int n = kind == cg::BezierPathElement::CurveTo ? 3 : kind == cg::BezierPathElement::ClosePath ? 0 : 1;
        out += std::string(i ? " " : "") + "MLCZ"[int(kind)];
        for (int j = 0; j < n; ++j)
            out += (j ? " " : "") + std::to_string(int(p[j].x)) + "," + std::to_string(int(p[j].y));
    }
    return out;
}
