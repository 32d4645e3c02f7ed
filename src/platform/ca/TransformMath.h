#pragma once
// 3D transform arithmetic the live layers need: products, inverses, decomposition into
// translation / scale / rotation and back, and 3×3 plane homographies for flattening.
#include "platform/cg/Geometry.h"
#include "platform/cg/Transform.h"

#include <array>

namespace ca::tm {

inline bool isIdentity(const cg::Transform3D& m) { return m == cg::Transform3D{}; }

// a first, then b (row vectors: a × b).
cg::Transform3D multiply(const cg::Transform3D& a, const cg::Transform3D& b);
cg::Transform3D translation(double x, double y, double z);
cg::Transform3D scaling(double x, double y, double z);
// About a normalised axis, counter-clockwise looking down the axis (y-up).
cg::Transform3D rotation(double radians, double x, double y, double z);
// False when singular (out is untouched).
bool invert(const cg::Transform3D& m, cg::Transform3D& out);

struct Decomposed {
    double translation[3] = {0, 0, 0};
    double scale[3] = {1, 1, 1};
    double rotation[3] = {0, 0, 0};   // Euler angles: about x, then y, then z
    double quaternion[4] = {0, 0, 0, 1};
    double perspective[4] = {0, 0, 0, 1}; // m14, m24, m34, m44 kept as they are
};
Decomposed decompose(const cg::Transform3D& m);
// From translation, scale and the Euler angles (or the quaternion when useQuaternion).
cg::Transform3D recompose(const Decomposed& d, bool useQuaternion = false);

// Row-vector 3×3 homography of the plane z = 0: (x, y, 1) × H.
using Homography = std::array<double, 9>;
Homography identityHomography();
Homography planeHomography(const cg::Transform3D& m);
Homography multiply(const Homography& a, const Homography& b);
bool invert(const Homography& h, Homography& out);
cg::Point apply(const Homography& h, cg::Point p);

} // namespace ca::tm
