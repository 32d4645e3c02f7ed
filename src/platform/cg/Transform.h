#pragma once
// Affine (2D) and 3D transforms laid out as the platform lays them out:
// points are row vectors, so p' = p × M and concat(a, b) applies a first, then b.
namespace cg {

struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

struct Transform3D {
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1;
    friend bool operator==(const Transform3D&, const Transform3D&) = default;
};

} // namespace cg
