#pragma once
// Small checks shared by the sources of the path model.
#include "foundation/PMRectAttribute.h"
#include "pathmodel/PMBezierElement.h"
#include "platform/cg/Geometry.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <memory>

inline bool pmIsFinite(cg::Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
inline bool pmIsFinite(cg::Rect r) { return cg::rectIsFinite(r); }

inline bool pmIsKind(const std::shared_ptr<PMBezierElement>& e, PMBezierElementKind k) {
    return e && e->element() == k;
}

// The frame corners in the order of boundControlPoints: lower-left, upper-left, upper-right,
// lower-right.
inline constexpr std::array<PMRectAttribute, 4> kPMBoundAttributes = {9, 33, 36, 12};

// Index of the corner nearest to `p` (the first of equals), with the offset from it; -1 when no
// distance is finite.
int pmNearestCorner(cg::Point p, const cg::Point corners[4], cg::Point* distance);
