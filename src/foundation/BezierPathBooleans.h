#pragma once
// Boolean operations on filled bezier paths: union, intersection, difference and exclusive or
// of the regions the two paths enclose under their own winding rules.
//
// The regions are combined exactly on finely flattened outlines and the result is fitted with
// curves again, so curves of the operands come back as curves (within a thousandth of the
// operands' extent) and straight edges as lines. Every subpath counts as closed. The answer
// has the first operand's drawing settings and the even-odd winding rule, so holes stay holes
// whatever their direction. Operands with non-finite points count as empty.
#include "platform/cg/BezierPath.h"

enum class BezierPathBooleanOperation { Union = 0, Intersection = 1, Difference = 2, ExclusiveOr = 3 };

namespace BezierPathBooleans {

cg::BezierPath bezierPathByCombiningPaths(const cg::BezierPath& path, const cg::BezierPath& other,
                                          BezierPathBooleanOperation operation);

inline cg::BezierPath unionBezierPath(const cg::BezierPath& path, const cg::BezierPath& other) {
    return bezierPathByCombiningPaths(path, other, BezierPathBooleanOperation::Union);
}
inline cg::BezierPath intersectBezierPath(const cg::BezierPath& path, const cg::BezierPath& other) {
    return bezierPathByCombiningPaths(path, other, BezierPathBooleanOperation::Intersection);
}
// The receiver's region minus the other's.
inline cg::BezierPath differenceBezierPath(const cg::BezierPath& path, const cg::BezierPath& other) {
    return bezierPathByCombiningPaths(path, other, BezierPathBooleanOperation::Difference);
}
inline cg::BezierPath exclusiveOrBezierPath(const cg::BezierPath& path, const cg::BezierPath& other) {
    return bezierPathByCombiningPaths(path, other, BezierPathBooleanOperation::ExclusiveOr);
}

} // namespace BezierPathBooleans
