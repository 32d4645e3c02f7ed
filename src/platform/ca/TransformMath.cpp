/*
 * Provides matrix arithmetic for layers in two forms: full 4×4 transforms and 3×3 homographies for
 * the z = 0 plane. decompose splits a transform into translation, perspective, scale and rotation,
 * and recompose puts those parts together again, so the parts can be handled separately in
 * between. planeHomography leads from the first form to the second, where points are mapped with
 * apply. Both forms use row vectors, so in a product the left factor acts first.
 */
#include "platform/ca/TransformMath.h"

#include <algorithm>
#include <cmath>

namespace ca::tm {
namespace {
using M = cg::Transform3D;

std::array<double, 16> toArray(const M& m) {
    return {m.m11, m.m12, m.m13, m.m14, m.m21, m.m22, m.m23, m.m24,
            m.m31, m.m32, m.m33, m.m34, m.m41, m.m42, m.m43, m.m44};
}
} // namespace

M multiply(const M& x, const M& y) { return cg::concat(x, y); }

M translation(double x, double y, double z) { return M::makeTranslation(x, y, z); }

M scaling(double x, double y, double z) { return M::makeScale(x, y, z); }

M rotation(double radians, double x, double y, double z) { return M::makeRotation(radians, x, y, z); }

// out is written only on success. Scaling by (-1, 1, 1) is its own inverse and passes, since the
// product is the identity; scaling by (0, 1, 1) comes back unchanged, its product has 0 in the
// first cell, and the result is false.
bool invert(const M& m, M& out) {
    // The platform's inverse answers a singular matrix unchanged; tell that apart from an
    // involution by checking the product.
    const M inv = m.inverted();
    const auto p = toArray(cg::concat(m, inv));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::abs(p[i * 4 + j] - (i == j ? 1.0 : 0.0)) > 1e-9)
                return false;
    out = inv;
    return true;
}

// Works on rows, each scaled separately, so recompose returns the same matrix only when the upper
// three rows are nonzero and perpendicular to each other.
Decomposed decompose(const M& m) {
    Decomposed d;
    d.translation[0] = m.m41;
    d.translation[1] = m.m42;
    d.translation[2] = m.m43;
    d.perspective[0] = m.m14;
    d.perspective[1] = m.m24;
    d.perspective[2] = m.m34;
    d.perspective[3] = m.m44;
    double r[3][3] = {{m.m11, m.m12, m.m13}, {m.m21, m.m22, m.m23}, {m.m31, m.m32, m.m33}};
    for (int i = 0; i < 3; ++i) {
        d.scale[i] = std::sqrt(r[i][0] * r[i][0] + r[i][1] * r[i][1] + r[i][2] * r[i][2]);
        // A zero row stays as it is; dividing it would fill the rotation with NaN.
        if (d.scale[i] != 0)
            for (double& v : r[i])
                v /= d.scale[i];
    }
    const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                       r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                       r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    // Negating both the scale and the row leaves their product unchanged. Scaling by (2, -3, 1)
    // first gives scales 2, 3, 1 and a mirrored rest; afterwards the x scale is -2 and the rest is
    // a half turn about z.
    if (det < 0) {
        // A mirror: carry it in the x scale so the rest is a proper rotation.
        d.scale[0] = -d.scale[0];
        for (double& v : r[0])
            v = -v;
    }
    // R = Rx · Ry · Rz with row vectors.
    const double sb = std::clamp(-r[0][2], -1.0, 1.0);
    d.rotation[1] = std::asin(sb);
    if (std::abs(sb) < 0.999999) {
        d.rotation[2] = std::atan2(r[0][1], r[0][0]);
        d.rotation[0] = std::atan2(r[1][2], r[2][2]);
    } else {
        // With y at a quarter turn, the x and z rotations act about the same axis and only their
        // combination is known. All of it is assigned to x, and z is fixed at 0.
        d.rotation[2] = 0;
        d.rotation[0] = std::atan2(-r[2][1], r[1][1]);
    }
    // Quaternion of the same rotation (column-vector form is the transpose).
    const double tr = r[0][0] + r[1][1] + r[2][2];
    double q[4];
    // Each branch divides by four times the component it computes first, picked to be well away
    // from zero. A quarter turn about z has trace 1, so s is about 2.83, and both z and w come out
    // as about 0.707.
    if (tr > 0) {
        const double s = std::sqrt(tr + 1.0) * 2;
        q[3] = 0.25 * s;
        q[0] = (r[1][2] - r[2][1]) / s;
        q[1] = (r[2][0] - r[0][2]) / s;
        q[2] = (r[0][1] - r[1][0]) / s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        // Reached when the trace is not positive and w may be zero. A half turn about x has the
        // diagonal 1, -1, -1, so s = 4, x = 1 and w = 0.
        const double s = std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]) * 2;
        q[3] = (r[1][2] - r[2][1]) / s;
        q[0] = 0.25 * s;
        q[1] = (r[1][0] + r[0][1]) / s;
        q[2] = (r[2][0] + r[0][2]) / s;
    } else if (r[1][1] > r[2][2]) {
        const double s = std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]) * 2;
        q[3] = (r[2][0] - r[0][2]) / s;
        q[0] = (r[1][0] + r[0][1]) / s;
        q[1] = 0.25 * s;
        q[2] = (r[2][1] + r[1][2]) / s;
    } else {
        const double s = std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]) * 2;
        q[3] = (r[0][1] - r[1][0]) / s;
        q[0] = (r[2][0] + r[0][2]) / s;
        q[1] = (r[2][1] + r[1][2]) / s;
        q[2] = 0.25 * s;
    }
    for (int i = 0; i < 4; ++i)
        d.quaternion[i] = q[i];
    return d;
}

// The caller chooses which stored rotation counts; the other is ignored, so after changing one of
// them the flag must select that one. The quaternion is not normalized here and must have unit
// length.
M recompose(const Decomposed& d, bool useQuaternion) {
    M r;
    if (useQuaternion) {
        const double x = d.quaternion[0], y = d.quaternion[1], z = d.quaternion[2], w = d.quaternion[3];
        // Row-vector rotation matrix of the unit quaternion.
        r.m11 = 1 - 2 * (y * y + z * z);
        r.m12 = 2 * (x * y + z * w);
        r.m13 = 2 * (x * z - y * w);
        r.m21 = 2 * (x * y - z * w);
        r.m22 = 1 - 2 * (x * x + z * z);
        r.m23 = 2 * (y * z + x * w);
        r.m31 = 2 * (x * z + y * w);
        r.m32 = 2 * (y * z - x * w);
        r.m33 = 1 - 2 * (x * x + y * y);
    } else {
        // The same x, y, z order that decompose assumes when it reads out the angles; another
        // order would not return the original rotation.
        r = multiply(multiply(rotation(d.rotation[0], 1, 0, 0), rotation(d.rotation[1], 0, 1, 0)),
                     rotation(d.rotation[2], 0, 0, 1));
    }
    M out;
    // Scaling whole rows means the scale acts before the rotation, the reverse of how decompose
    // took the lengths out.
    out.m11 = r.m11 * d.scale[0];
    out.m12 = r.m12 * d.scale[0];
    out.m13 = r.m13 * d.scale[0];
    out.m21 = r.m21 * d.scale[1];
    out.m22 = r.m22 * d.scale[1];
    out.m23 = r.m23 * d.scale[1];
    out.m31 = r.m31 * d.scale[2];
    out.m32 = r.m32 * d.scale[2];
    out.m33 = r.m33 * d.scale[2];
    out.m41 = d.translation[0];
    out.m42 = d.translation[1];
    out.m43 = d.translation[2];
    out.m14 = d.perspective[0];
    out.m24 = d.perspective[1];
    out.m34 = d.perspective[2];
    out.m44 = d.perspective[3];
    return out;
}

Homography identityHomography() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }

Homography planeHomography(const M& m) {
    // Rows and columns 1, 2 and 4: where the plane z = 0 lands, with its w.
    return {m.m11, m.m12, m.m14, m.m21, m.m22, m.m24, m.m41, m.m42, m.m44};
}

Homography multiply(const Homography& a, const Homography& b) {
    Homography r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
    return r;
}

bool invert(const Homography& m, Homography& out) {
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    // Only an exactly zero or non-finite determinant is refused; a very small one still gives an
    // inverse, with large entries. out is left untouched on failure.
    if (det == 0 || !std::isfinite(det))
        return false;
    // The transposed cofactors over the determinant. For the diagonal 2, 4, 1 the determinant is
    // 8, and the diagonal of the result is 4/8, 2/8 and 8/8.
    out = {(m[4] * m[8] - m[5] * m[7]) / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
           (m[5] * m[6] - m[3] * m[8]) / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
           (m[3] * m[7] - m[4] * m[6]) / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
    return true;
}

cg::Point apply(const Homography& h, cg::Point p) {
    const double x = p.x * h[0] + p.y * h[3] + h[6];
    const double y = p.x * h[1] + p.y * h[4] + h[7];
    const double w = p.x * h[2] + p.y * h[5] + h[8];
    // Affine maps give exactly 1 and skip the division. Otherwise w must not be zero, and its sign
    // is lost in the result, so a caller that cares about points behind the viewer has to test
    // that beforehand.
    if (w == 1)
        return {x, y};
    return {x / w, y / w};
}

} // namespace ca::tm
