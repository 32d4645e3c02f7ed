/*
 * Does the arithmetic for 2D and 3D transforms held as row-vector matrices: building, combining,
 * inverting and applying them, and taking a 3D matrix apart again. Both concat() overloads put
 * their first argument's effect first. The in-place 2D edits and translated(), scaled() and
 * rotated() build a small matrix and pass it to concat() with the existing transform, so argument
 * order carries their meaning. Key path reads go through decompose(), which works in float and
 * returns separate translation, scale and rotation values.
 */
#include "platform/cg/Transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cg {

AffineTransform AffineTransform::makeTranslation(double dx, double dy) {
    return {1, 0, 0, 1, dx, dy};
}
AffineTransform AffineTransform::makeScale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
AffineTransform AffineTransform::makeRotation(double radians) {
    const double cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
}

// Row-vector product t1 × t2 with the constant third column (0, 0, 1) left out. The offset of t1
// passes through the linear part of t2 before t2's own offset is added: a move by 10 followed by a
// scale of 2 gives tx = 20, while the other order gives 10.
AffineTransform concat(const AffineTransform& t1, const AffineTransform& t2) {
    return {t1.a * t2.a + t1.b * t2.c,
            t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx,
            t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

void AffineTransform::translateXBy(double dx, double dy) {
    *this = concat(makeTranslation(dx, dy), *this);
}
void AffineTransform::rotateByDegrees(double degrees) {
    rotateByRadians(degrees * std::numbers::pi / 180.0);
}
void AffineTransform::rotateByRadians(double radians) { *this = concat(makeRotation(radians), *this); }
void AffineTransform::scaleXBy(double sx, double sy) { *this = concat(makeScale(sx, sy), *this); }
void AffineTransform::appendTransform(const AffineTransform& other) { *this = concat(*this, other); }
void AffineTransform::prependTransform(const AffineTransform& other) { *this = concat(other, *this); }

// Divides the adjugate by the determinant; the offset is the old one mapped back through the
// inverse linear part. Scale 2 with tx = 10 has det 4 and inverts to scale 0.5 with tx = -20 / 4 =
// -5, so 3 goes to 16 and back to 3.
AffineTransform AffineTransform::inverted() const {
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det))
        return *this;
    return {d / det,
            -b / det,
            -c / det,
            a / det,
            (c * ty - d * tx) / det,
            (b * tx - a * ty) / det};
}

bool AffineTransform::invert() {
    // The same test as in inverted(), repeated because that method answers a singular transform
    // with itself and so cannot report failure.
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det))
        return false;
    *this = inverted();
    return true;
}

// The result may have negative sides: a quarter turn takes 10 × 20 to about -20 × 10.
Size AffineTransform::transformSize(Size s) const {
    return {a * s.width + c * s.height, b * s.width + d * s.height};
}
Rect AffineTransform::transformRect(const Rect& r) const {
    if (rectIsNull(r))
        return r;
    // Standardized first, so that origin and size describe the true corners even when a side is
    // negative. A quarter turn of a 10 × 20 rectangle at the origin gives about x -20 to 0 and y 0
    // to 10.
    const Rect s = rectStandardize(r);
    const Point corners[4] = {
        transformPoint(s.origin),
        transformPoint({s.origin.x + s.size.width, s.origin.y}),
        transformPoint({s.origin.x, s.origin.y + s.size.height}),
        transformPoint({s.origin.x + s.size.width, s.origin.y + s.size.height})};
    double x1 = corners[0].x, x2 = x1, y1 = corners[0].y, y2 = y1;
    for (const Point& p : corners) {
        x1 = std::min(x1, p.x);
        x2 = std::max(x2, p.x);
        y1 = std::min(y1, p.y);
        y2 = std::max(y2, p.y);
    }
    return makeRect(x1, y1, x2 - x1, y2 - y1);
}

// --- Transform3D ---

namespace {

using Matrix = double[4][4];

// Row-major order, shared with fromArray(): m[i][j] holds the entry named m(i+1)(j+1). The array
// parameter is a pointer, so the caller's matrix is filled.
void toArray(const Transform3D& t, Matrix m) {
    const double v[16] = {t.m11, t.m12, t.m13, t.m14, t.m21, t.m22, t.m23, t.m24,
                          t.m31, t.m32, t.m33, t.m34, t.m41, t.m42, t.m43, t.m44};
    for (int i = 0; i < 16; ++i)
        m[i / 4][i % 4] = v[i];
}

Transform3D fromArray(const Matrix m) {
    return {m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3],
            m[2][0], m[2][1], m[2][2], m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]};
}

} // namespace

Transform3D concat(const Transform3D& first, const Transform3D& then) {
    Matrix a, b, r;
    toArray(first, a);
    toArray(then, b);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    return fromArray(r);
}

Transform3D Transform3D::makeTranslation(double tx, double ty, double tz) {
    Transform3D t;
    t.m41 = tx;
    t.m42 = ty;
    t.m43 = tz;
    return t;
}

Transform3D Transform3D::makeScale(double sx, double sy, double sz) {
    Transform3D t;
    t.m11 = sx;
    t.m22 = sy;
    t.m33 = sz;
    return t;
}

// Axis-angle rotation in the transposed form that row vectors need. About (0, 0, 1) it reduces to
// m11 = c, m12 = s, m21 = -s, m22 = c, the same layout as the 2D rotation.
Transform3D Transform3D::makeRotation(double radians, double x, double y, double z) {
    const double len = std::sqrt(x * x + y * y + z * z);
    if (len == 0 || !std::isfinite(len))
        return {};
    x /= len;
    y /= len;
    z /= len;
    const double c = std::cos(radians), s = std::sin(radians), k = 1 - c;
    Transform3D t;
    t.m11 = k * x * x + c;
    t.m12 = k * x * y + s * z;
    t.m13 = k * x * z - s * y;
    t.m21 = k * x * y - s * z;
    t.m22 = k * y * y + c;
    t.m23 = k * y * z + s * x;
    t.m31 = k * x * z + s * y;
    t.m32 = k * y * z - s * x;
    t.m33 = k * z * z + c;
    return t;
}

Transform3D Transform3D::makeAffineTransform(const AffineTransform& a) {
    Transform3D t;
    t.m11 = a.a;
    t.m12 = a.b;
    t.m21 = a.c;
    t.m22 = a.d;
    t.m41 = a.tx;
    t.m42 = a.ty;
    return t;
}

// A distance of 0 gives the identity. Otherwise w becomes 1 - z / distance: at distance 500 a
// point with z = 250 gets w = 0.5 and appears twice as large.
Transform3D Transform3D::makePerspective(double distance) {
    Transform3D t;
    if (distance != 0)
        t.m34 = -1.0 / distance;
    return t;
}

// Compares exactly, without a tolerance, so a rounding residue left in one of these entries by a
// 3D rotation makes the answer false.
bool Transform3D::isAffine() const {
    return m13 == 0 && m14 == 0 && m23 == 0 && m24 == 0 && m31 == 0 && m32 == 0 && m33 == 1 &&
           m34 == 0 && m43 == 0 && m44 == 1;
}

// Drops the other ten entries unchecked; the result stands for the whole matrix only when
// isAffine() holds.
AffineTransform Transform3D::affineTransform() const { return {m11, m12, m21, m22, m41, m42}; }

Transform3D Transform3D::translated(double tx, double ty, double tz) const {
    return concat(makeTranslation(tx, ty, tz), *this);
}
Transform3D Transform3D::scaled(double sx, double sy, double sz) const {
    return concat(makeScale(sx, sy, sz), *this);
}
Transform3D Transform3D::rotated(double radians, double x, double y, double z) const {
    const double len = std::sqrt(x * x + y * y + z * z);
    // Returns the receiver as it is, matching the identity that makeRotation() gives for such an
    // axis.
    if (len == 0 || !std::isfinite(len))
        return *this;
    return concat(makeRotation(radians, x, y, z), *this);
}

Transform3D Transform3D::inverted() const {
    // Gauss-Jordan elimination with partial pivoting.
    Matrix m, inv;
    toArray(*this, m);
    // inv starts as the identity and receives every row operation applied to m; once m has been
    // reduced to the identity, inv holds the inverse.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            inv[i][j] = i == j ? 1 : 0;
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col]))
                pivot = r;
        // Even the largest candidate in the column is unusable, so there is no inverse to compute.
        // The work was done on copies, so the receiver can still be returned intact.
        if (m[pivot][col] == 0 || !std::isfinite(m[pivot][col]))
            return *this;
        if (pivot != col)
            for (int j = 0; j < 4; ++j) {
                std::swap(m[pivot][j], m[col][j]);
                std::swap(inv[pivot][j], inv[col][j]);
            }
        // Copied out because the loop overwrites m[col][col] itself; f below is copied for the
        // same reason.
        const double p = m[col][col];
        for (int j = 0; j < 4; ++j) {
            m[col][j] /= p;
            inv[col][j] /= p;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == col || m[r][col] == 0)
                continue;
            const double f = m[r][col];
            for (int j = 0; j < 4; ++j) {
                m[r][j] -= f * m[col][j];
                inv[r][j] -= f * inv[col][j];
            }
        }
    }
    return fromArray(inv);
}

// The input z is 0, so the third row plays no part. A perspective shows here only once it has been
// combined with something that tilts or moves the plane in z, which brings m34 into m14, m24 or
// m44.
Point Transform3D::transformPoint(Point p) const {
    const double x = p.x * m11 + p.y * m21 + m41;
    const double y = p.x * m12 + p.y * m22 + m42;
    const double w = p.x * m14 + p.y * m24 + m44;
    return {x / w, y / w};
}

// QTransform also uses row vectors and keeps its projective terms in the third column, so the w
// column (m14, m24, m44) goes there.
QTransform Transform3D::toQTransform() const {
    return QTransform(m11, m12, m14, m21, m22, m24, m41, m42, m44);
}

// Reads the upper 3 × 3 as scale, then rotation about x, then y, then z. Each row's length is that
// axis's scale. Shear is not separated out, and the w column is not read.
TransformDecomposition Transform3D::decompose() const {
    TransformDecomposition d;
    d.translation[0] = static_cast<float>(m41);
    d.translation[1] = static_cast<float>(m42);
    d.translation[2] = static_cast<float>(m43);
    float r[3][3] = {{float(m11), float(m12), float(m13)},
                     {float(m21), float(m22), float(m23)},
                     {float(m31), float(m32), float(m33)}};
    for (int i = 0; i < 3; ++i) {
        d.scale[i] = std::sqrt(r[i][0] * r[i][0] + r[i][1] * r[i][1] + r[i][2] * r[i][2]);
        // A row of zeros stays zero instead of turning into NaN.
        if (d.scale[i] != 0)
            for (float& v : r[i])
                v /= d.scale[i];
    }
    // A mirrored basis shows as a negative x scale, as the layers report it.
    const float det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                      r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                      r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    // The determinant's sign cannot tell which axis was mirrored, so x always takes it:
    // makeScale(1, -1, 1) reads as scale (-1, 1, 1) with a half turn about z.
    if (det < 0) {
        d.scale[0] = -d.scale[0];
        for (float& v : r[0])
            v = -v;
    }
    // Rounding can carry the entry slightly past 1, where asin would give NaN.
    const float sy = std::clamp(-r[0][2], -1.0f, 1.0f);
    d.rotation[1] = std::asin(sy);
    if (std::fabs(sy) < 0.99999f) {
        d.rotation[0] = std::atan2(r[1][2], r[2][2]);
        d.rotation[2] = std::atan2(r[0][1], r[0][0]);
    } else {
        // Near a quarter turn about y the entries used above shrink towards zero, and the x and z
        // turns act about the same line. Only their combination can be recovered, so x takes it
        // and z is set to 0.
        d.rotation[0] = std::atan2(-r[2][1], r[1][1]);
        d.rotation[2] = 0;
    }
    return d;
}

std::optional<double> Transform3D::valueForKeyPath(const QString& keyPath) const {
    const TransformDecomposition d = decompose();
    const auto axis = [&](const float (&v)[3], const QString& rest) -> std::optional<double> {
        if (rest == QLatin1String("x"))
            return v[0];
        if (rest == QLatin1String("y"))
            return v[1];
        if (rest == QLatin1String("z"))
            return v[2];
        return std::nullopt;
    };
    if (keyPath == QLatin1String("rotation"))
        return d.rotation[2];
    // The signed mean, so a mirrored (-1, 1, 1) answers 1/3.
    if (keyPath == QLatin1String("scale"))
        return static_cast<double>((d.scale[0] + d.scale[1] + d.scale[2]) / 3.0f);
    // Splits at the first dot: "rotation.x.y" leaves "x.y", which axis() rejects. A bare
    // "translation" has no dot and answers nothing.
    const int dot = keyPath.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    const QString head = keyPath.left(dot), rest = keyPath.mid(dot + 1);
    if (head == QLatin1String("rotation"))
        return axis(d.rotation, rest);
    if (head == QLatin1String("scale"))
        return axis(d.scale, rest);
    if (head == QLatin1String("translation"))
        return axis(d.translation, rest);
    return std::nullopt;
}

} // namespace cg
