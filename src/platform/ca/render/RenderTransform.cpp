/*
 * Converts Qt's 3x3 matrices to 4x4 ones, flattens those and projects points through them as row
 * vectors, with translation in the fourth row and perspective in the fourth column.
 */
#include "platform/ca/render/RenderTransform.h"

#include <cmath>

namespace ca::render {
cg::Transform3D fromQTransform(const QTransform& t)
{
    cg::Transform3D m;
    m.m11 = t.m11();
    m.m12 = t.m12();
    m.m14 = t.m13();
    m.m21 = t.m21();
    m.m22 = t.m22();
    m.m24 = t.m23();
    m.m41 = t.m31();
    m.m42 = t.m32();
    m.m44 = t.m33();
    return m;
}

cg::Transform3D flattened(const cg::Transform3D& m)
{
    cg::Transform3D f = m;
    f.m13 = 0;
    f.m23 = 0;
    // With the rest of the z row and column zeroed, a 0 here would make the matrix singular.
    f.m33 = 1;
    f.m43 = 0;
    f.m31 = 0;
    f.m32 = 0;
    f.m34 = 0;
    return f;
}

ProjectedPoint project(const cg::Transform3D& m, double x, double y, double z)
{
    const double px = x * m.m11 + y * m.m21 + z * m.m31 + m.m41;
    const double py = x * m.m12 + y * m.m22 + z * m.m32 + m.m42;
    const double pz = x * m.m13 + y * m.m23 + z * m.m33 + m.m43;
    const double pw = x * m.m14 + y * m.m24 + z * m.m34 + m.m44;
    // Too near zero to divide by: the coordinates come back undivided, so callers must check w.
    if (std::abs(pw) < 1e-12) {
        return {{px, py}, pz, pw};
    }
    return {{px / pw, py / pw}, pz / pw, pw};
}

bool isInFront(const cg::Transform3D& m, const QRectF& rect)
{
    // w is linear across the rectangle, so positive corners mean it is positive throughout.
    for (const QPointF& c : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
        if (project(m, c.x(), c.y()).w <= 1e-9) {
            return false;
        }
    }
    return true;
}

} // namespace ca::render
