#pragma once
// Affine (2D) and 3D transforms laid out as the platform lays them out:
// points are row vectors, so p' = p × M and concat(a, b) applies a first, then b.
#include <optional>

#include <QString>
#include <QTransform>

#include "platform/cg/Geometry.h"

namespace cg {

struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform makeTranslation(double tx, double ty);
    static AffineTransform makeScale(double sx, double sy);
    static AffineTransform makeRotation(double radians);  // counter-clockwise in y-up space

    bool isIdentity() const { return *this == AffineTransform{}; }

    // The in-place edits act before the existing transform, as the platform's do: after
    // translateXBy(10, 0) a point is first moved by 10 and then mapped by the old transform.
    void translateXBy(double dx, double dy);
    void rotateByDegrees(double degrees);
    void rotateByRadians(double radians);
    void scaleBy(double s) { scaleXBy(s, s); }
    void scaleXBy(double sx, double sy);
    // this = this × other (other applies after this) / this = other × this.
    void appendTransform(const AffineTransform& other);
    void prependTransform(const AffineTransform& other);
    // Leaves a singular transform unchanged and answers false.
    bool invert();

    AffineTransform inverted() const;  // a singular transform answers itself
    // Written here so that loops over many points (paths baked by an import) inline it.
    Point transformPoint(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Size transformSize(Size s) const;  // ignores the translation
    // The bounding box of the four transformed corners.
    Rect transformRect(const Rect& r) const;

    QTransform toQTransform() const { return QTransform(a, b, c, d, tx, ty); }
    static AffineTransform fromQTransform(const QTransform& t) {
        return {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    }
};

// a first, then b.
AffineTransform concat(const AffineTransform& first, const AffineTransform& then);

// What the transform key paths ("rotation.z", "scale.x", "translation.y", …) read, in the
// single precision the live layers compute them in.
struct TransformDecomposition {
    float translation[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    float rotation[3] = {0, 0, 0};  // radians about x, y, z
};

struct Transform3D {
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1;
    friend bool operator==(const Transform3D&, const Transform3D&) = default;

    static Transform3D identity() { return {}; }
    static Transform3D makeTranslation(double tx, double ty, double tz);
    static Transform3D makeScale(double sx, double sy, double sz);
    // Rotation about the axis (x, y, z), normalised first; a zero axis gives the identity.
    static Transform3D makeRotation(double radians, double x, double y, double z);
    static Transform3D makeAffineTransform(const AffineTransform& t);
    // Identity with m34 = -1 / distance (the usual eye distance of a perspective scene).
    static Transform3D makePerspective(double distance);

    bool isIdentity() const { return *this == Transform3D{}; }
    bool isAffine() const;
    AffineTransform affineTransform() const;  // {m11, m12, m21, m22, m41, m42}

    // Each acts before the receiver, like the platform's: translate(t, …) = concat(T, t).
    Transform3D translated(double tx, double ty, double tz) const;
    Transform3D scaled(double sx, double sy, double sz) const;
    Transform3D rotated(double radians, double x, double y, double z) const;
    // A singular matrix answers itself, unchanged.
    Transform3D inverted() const;

    // Maps (x, y, 0) and divides by w; points behind the eye come out non-finite.
    Point transformPoint(Point p) const;
    QTransform toQTransform() const;  // the projective 2D part (drops z)

    TransformDecomposition decompose() const;
    // Reads a transform key path: "rotation" (= rotation.z), "rotation.x|y|z", "scale" (mean of
    // the three), "scale.x|y|z", "translation.x|y|z". Unknown key paths answer nothing.
    std::optional<double> valueForKeyPath(const QString& keyPath) const;
};

// a first, then b: concat(a, b) = a × b.
Transform3D concat(const Transform3D& first, const Transform3D& then);

} // namespace cg
