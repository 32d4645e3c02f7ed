/*
 * Builds and applies 4×4 matrices for row vectors, where a point is multiplied from the left and
 * the translation sits in the fourth row. QTransform values come in through fromAffine, are
 * combined with multiply, and go back out through toQTransform as the matrix of the z = 0 plane.
 * project carries single points through a matrix, and isInFront uses its w to decide whether a
 * rectangle can be drawn at all.
 */
#include "platform/ca/RenderTransform.h"

#include <array>
#include <cmath>

namespace ca::render {
namespace {

using Rows = std::array<std::array<double, 4>, 4>;

Rows toRows(const cg::Transform3D& m)
{
    return {{{m.m11, m.m12, m.m13, m.m14},
             {m.m21, m.m22, m.m23, m.m24},
             {m.m31, m.m32, m.m33, m.m34},
             {m.m41, m.m42, m.m43, m.m44}}};
}

cg::Transform3D fromRows(const Rows& r)
{
    return {r[0][0], r[0][1], r[0][2], r[0][3], r[1][0], r[1][1], r[1][2], r[1][3],
            r[2][0], r[2][1], r[2][2], r[2][3], r[3][0], r[3][1], r[3][2], r[3][3]};
}

} // namespace

cg::Transform3D multiply(const cg::Transform3D& a, const cg::Transform3D& b)
{
    // With row vectors the product a · b applies a first, then b, so swapping the arguments
    // changes the result.
    const Rows x = toRows(a);
    const Rows y = toRows(b);
    Rows r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r[i][j] = x[i][0] * y[0][j] + x[i][1] * y[1][j] + x[i][2] * y[2][j] + x[i][3] * y[3][j];
        }
    }
    return fromRows(r);
}

cg::Transform3D translation(double tx, double ty, double tz)
{
    // Only the fourth row is written; the rest relies on a default Transform3D being the identity.
    cg::Transform3D m;
    m.m41 = tx;
    m.m42 = ty;
    m.m43 = tz;
    return m;
}

cg::Transform3D scaling(double sx, double sy, double sz)
{
    cg::Transform3D m;
    m.m11 = sx;
    m.m22 = sy;
    m.m33 = sz;
    return m;
}

cg::Transform3D fromAffine(const QTransform& t)
{
    cg::Transform3D m;
    m.m11 = t.m11();
    m.m12 = t.m12();
    // Qt's third column is the projective one, so it goes to column 4 here, and its third row to
    // row 4. The z row and column keep their defaults.
    m.m14 = t.m13();
    m.m21 = t.m21();
    m.m22 = t.m22();
    m.m24 = t.m23();
    m.m41 = t.m31();
    m.m42 = t.m32();
    m.m44 = t.m33();
    return m;
}

bool isIdentity(const cg::Transform3D& m)
{
    // An exact comparison: a matrix that differs by rounding alone is not the identity.
    return m == cg::Transform3D{};
}

cg::Transform3D flattened(const cg::Transform3D& m)
{
    // Clears z from both input and output but keeps x, y and w. A 60° turn about y becomes a plain
    // x scale of 0.5.
    cg::Transform3D f = m;
    f.m13 = 0;
    f.m23 = 0;
    f.m33 = 1;
    f.m43 = 0;
    f.m31 = 0;
    f.m32 = 0;
    f.m34 = 0;
    return f;
}

QTransform toQTransform(const cg::Transform3D& m)
{
    return QTransform(m.m11, m.m12, m.m14, m.m21, m.m22, m.m24, m.m41, m.m42, m.m44);
}

ProjectedPoint project(const cg::Transform3D& m, double x, double y, double z)
{
    const double px = x * m.m11 + y * m.m21 + z * m.m31 + m.m41;
    const double py = x * m.m12 + y * m.m22 + z * m.m32 + m.m42;
    const double pz = x * m.m13 + y * m.m23 + z * m.m33 + m.m43;
    const double pw = x * m.m14 + y * m.m24 + z * m.m34 + m.m44;
    // Too close to zero to divide by, so the undivided coordinates are returned; callers must look
    // at w before using the point.
    if (std::abs(pw) < 1e-12) {
        return {{px, py}, pz, pw};
    }
    return {{px / pw, py / pw}, pz / pw, pw};
}

bool isInFront(const cg::Transform3D& m, const QRectF& rect)
{
    // w varies linearly over the rectangle, so if it is positive at the four corners it is
    // positive everywhere inside.
    for (const QPointF& c : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
        if (project(m, c.x(), c.y()).w <= 1e-9) {
            return false;
        }
    }
    return true;
}

} // namespace ca::render
