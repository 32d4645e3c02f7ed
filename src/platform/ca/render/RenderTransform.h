#pragma once
// 3D transform maths the renderer needs to place layers: composing layer matrices, flattening
// a layer's sublayers into its plane, and projecting a 3D matrix onto the image as a
// projective QTransform. Matrices follow the platform's row-vector layout (p' = p × M).
#include <QPointF>
#include <QTransform>

#include "platform/cg/Transform.h"

namespace ca::render {

cg::Transform3D fromQTransform(const QTransform& t);

// Drops what a point's z contributes to the output, so that everything below lies in the
// plane of the layer that flattens it.
cg::Transform3D flattened(const cg::Transform3D& m);

// Where a point of the plane z = 0 lands, with its depth (for sorting in transform layers).
struct ProjectedPoint {
    QPointF point;
    double z = 0;
    double w = 1;
};
ProjectedPoint project(const cg::Transform3D& m, double x, double y, double z = 0);

// True when every corner of the rectangle lies in front of the eye (w > 0): a projective
// QTransform draws nothing sensible for geometry that crosses the eye plane.
bool isInFront(const cg::Transform3D& m, const QRectF& rect);

} // namespace ca::render
