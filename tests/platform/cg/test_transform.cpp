/*
 * Checks the 2D and 3D transform types by sending points, sizes and rectangles through them and
 * comparing the results with values worked out by hand. Composition order is the main subject: the
 * edit methods and the 3D helpers act before what the transform already does, while
 * appendTransform acts after it and concat takes its first argument first. Rotated results get a
 * tolerance, and values expected to come through unchanged are compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/cg/Transform.h"

using namespace cg;

namespace {
// The tolerance is needed because the cosine of a quarter turn comes out as a tiny nonzero number
// in floating point.
void expectNear(Point a, Point b) {
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
}
} // namespace

TEST(AffineTransform, EditsActBeforeTheExistingTransform) {
    AffineTransform t;
    t.scaleXBy(2, 3);
    t.translateXBy(10, 0);
    // Translate first, then scale.
    expectNear(t.transformPoint({1, 1}), {22, 3});

    AffineTransform r;
    r.rotateByDegrees(90);
    expectNear(r.transformPoint({1, 0}), {0, 1});
    r.rotateByRadians(-std::numbers::pi / 2);
    expectNear(r.transformPoint({1, 0}), {1, 0});
}

TEST(AffineTransform, ConcatAppliesFirstThenSecond) {
    // (1, 1) moves to (6, 1), then scales to (12, 2); scaling first would give (7, 2).
    const auto t = concat(AffineTransform::makeTranslation(5, 0), AffineTransform::makeScale(2, 2));
    expectNear(t.transformPoint({1, 1}), {12, 2});
    AffineTransform a = AffineTransform::makeTranslation(5, 0);
    a.appendTransform(AffineTransform::makeScale(2, 2));
    EXPECT_EQ(a, t);
}

TEST(AffineTransform, InvertAndMapRects) {
    AffineTransform t = AffineTransform::makeRotation(0.3);
    t.translateXBy(4, -2);
    t.scaleXBy(2, 0.5);
    const Point p{3, 7};
    expectNear(t.inverted().transformPoint(t.transformPoint(p)), p);

    // With x scaled by 0 the determinant is 0, so invert() must return false and leave the matrix
    // as it was.
    AffineTransform singular = AffineTransform::makeScale(0, 1);
    EXPECT_FALSE(singular.invert());
    EXPECT_EQ(singular, AffineTransform::makeScale(0, 1));

    // The turn sends corner (2, 0) to (0, 2) and (0, 1) to (-1, 0), so the bounding box starts at
    // x = -1 and is 1 wide and 2 high.
    const Rect r = AffineTransform::makeRotation(std::numbers::pi / 2).transformRect(makeRect(0, 0, 2, 1));
    EXPECT_NEAR(r.origin.x, -1, 1e-12);
    EXPECT_NEAR(r.size.width, 1, 1e-12);
    EXPECT_NEAR(r.size.height, 2, 1e-12);
    EXPECT_EQ(AffineTransform::makeScale(2, 3).transformSize({1, 1}), (Size{2, 3}));
}

TEST(Transform3D, ConcatOrderAndHelpersPrepend) {
    const auto t = Transform3D::makeTranslation(10, 0, 0);
    const auto s = Transform3D::makeScale(2, 2, 1);
    // concat(a, b): a first. Scale then translate moves (1, 0) to (12, 0).
    expectNear(concat(s, t).transformPoint({1, 0}), {12, 0});
    expectNear(concat(t, s).transformPoint({1, 0}), {22, 0});
    // scaled(...) acts before the receiver, like the platform's helpers.
    EXPECT_EQ(t.scaled(2, 2, 1), concat(s, t));
    EXPECT_EQ(t.translated(1, 2, 3), concat(Transform3D::makeTranslation(1, 2, 3), t));
    const auto rz = Transform3D::makeRotation(std::numbers::pi / 2, 0, 0, 5);  // axis normalised
    expectNear(rz.transformPoint({1, 0}), {0, 1});
    // An axis of length zero gives no direction and cannot be normalised, so the result must be
    // the identity.
    EXPECT_EQ(Transform3D::makeRotation(1, 0, 0, 0), Transform3D::identity());
    EXPECT_TRUE(Transform3D::identity().isIdentity());
    EXPECT_FALSE(rz.isIdentity());
}

TEST(Transform3D, InverseAffineAndPerspective) {
    const auto m = Transform3D::makeRotation(0.7, 1, 2, 3).translated(4, 5, 6).scaled(2, 3, 4);
    const auto id = concat(m, m.inverted());
    const double* a = &id.m11;
    const Transform3D identity;
    const double* b = &identity.m11;
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-12) << i;
    const auto singular = Transform3D::makeScale(0, 1, 1);
    EXPECT_EQ(singular.inverted(), singular);

    AffineTransform af = AffineTransform::makeRotation(0.2);
    af.translateXBy(3, 4);
    const auto t3 = Transform3D::makeAffineTransform(af);
    EXPECT_TRUE(t3.isAffine());
    EXPECT_EQ(t3.affineTransform(), af);
    const auto p = Transform3D::makePerspective(500);
    EXPECT_DOUBLE_EQ(p.m34, -1.0 / 500);
    EXPECT_FALSE(p.isAffine());
}

TEST(Transform3D, DecompositionReadsSinglePrecision) {
    const auto rz = Transform3D::makeRotation(std::numbers::pi / 2, 0, 0, 1);
    // The expected number is pi/2 rounded to float and widened again; the double value would be
    // 1.5707963267948966.
    EXPECT_EQ(*rz.valueForKeyPath("rotation.z"), 1.5707963705062866);
    EXPECT_EQ(*rz.valueForKeyPath("rotation"), 1.5707963705062866);
    EXPECT_EQ(*rz.valueForKeyPath("scale.x"), 1.0);

    // scaled() acts before the rotation, and the translation is concatenated last, so 7, -8 and 9
    // are neither scaled nor turned and can be read back exactly.
    const auto m = Transform3D::makeRotation(0.5, 0, 0, 1).scaled(2, 3, 1);
    const auto moved = concat(m, Transform3D::makeTranslation(7, -8, 9));
    const TransformDecomposition d = moved.decompose();
    EXPECT_FLOAT_EQ(d.scale[0], 2);
    EXPECT_FLOAT_EQ(d.scale[1], 3);
    EXPECT_FLOAT_EQ(d.rotation[2], 0.5f);
    EXPECT_EQ(*moved.valueForKeyPath("translation.y"), -8.0);
    EXPECT_EQ(*moved.valueForKeyPath("translation.z"), 9.0);
    EXPECT_NEAR(*moved.valueForKeyPath("scale"), 2.0, 1e-6);
    EXPECT_FALSE(moved.valueForKeyPath("skew").has_value());

    const auto rx = Transform3D::makeRotation(0.25, 1, 0, 0);
    EXPECT_FLOAT_EQ(*rx.valueForKeyPath("rotation.x"), 0.25f);
    const auto ry = Transform3D::makeRotation(-0.4, 0, 1, 0);
    EXPECT_FLOAT_EQ(*ry.valueForKeyPath("rotation.y"), -0.4f);
}
