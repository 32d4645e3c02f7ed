/*
 * Composes a matrix from per-axis rotation, translation and scale components and compares it with
 * matrices built directly from cg::Transform3D. Other tests go the opposite way, reading
 * components back from a live layer, an archive, a copy or dotted sub-keys. Rotations are set in
 * degrees, while the matrix functions and the rotation sub-keys use radians. The fixture supplies
 * shared state: the canvas's generator decides the y direction, its undo manager reverts keyed
 * changes, and its loop moves time forward for delayed composition. Tests that depend on one of
 * these must change or advance it before they check the result.
 */
#include "LayersTestSupport.h"

#include "layers/ZV3DTransform.h"
#include "layers/ZVLayerAccessors.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"

#include <cmath>
#include <limits>

namespace {

using layerstest::LayersTest;
// π/180, turning the degrees the setters take into the radians makeRotation takes: 90 * kDeg is
// about 1.5708.
constexpr double kDeg = 0.017453292519943295;

// Compares entry by entry with an absolute tolerance, because the sines and products on the two
// sides may round differently in the last digits. The reported index runs row by row, so entry 12
// is m41, the x translation.
void expectMatrixNear(const cg::Transform3D& a, const cg::Transform3D& b) {
    const double ea[] = {a.m11, a.m12, a.m13, a.m14, a.m21, a.m22, a.m23, a.m24,
                         a.m31, a.m32, a.m33, a.m34, a.m41, a.m42, a.m43, a.m44};
    const double eb[] = {b.m11, b.m12, b.m13, b.m14, b.m21, b.m22, b.m23, b.m24,
                         b.m31, b.m32, b.m33, b.m34, b.m41, b.m42, b.m43, b.m44};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(ea[i], eb[i], 1e-12) << "entry " << i;
}

class ZV3DTransformTest : public LayersTest {};

TEST_F(ZV3DTransformTest, FreshTransformIsTheIdentity) {
    auto t = ZV3DTransform::make();
    // Exact equality is intended here: no trigonometry should have touched a fresh matrix, so no
    // rounding is allowed for.
    EXPECT_EQ(t->transform(), cg::Transform3D::identity());
    EXPECT_FALSE(t->hasAnyTransform());
    EXPECT_EQ(t->xScale(), 1.0);
    EXPECT_EQ(t->zScale(), 1.0);
}

// Composition: scale first, then translation, then one rotation about the combined axis.
TEST_F(ZV3DTransformTest, CompositionTable) {
    struct Case {
        const char* what;
        double rx, ry, rz, tx, ty, tz, sx, sy, sz;
        cg::Transform3D expected;
    };
    using M = cg::Transform3D;
    // The first argument of concat applies first. In the last row the origin is scaled to itself,
    // moved to (10, 0) and then turned by 90° to (0, 10); rotating before translating would leave
    // it at (10, 0). With x = 30 and z = 60 the angle is the larger component, 60°, and the axis
    // is each component divided by it: 30/60 = 0.5 for x and 60/60 = 1 for z. This is not the same
    // matrix as an x rotation followed by a z rotation.
    const Case cases[] = {
        {"scale then translate", 0, 0, 0, 10, 20, 30, 2, 3, 4,
         cg::concat(M::makeScale(2, 3, 4), M::makeTranslation(10, 20, 30))},
        {"z rotation", 0, 0, 90, 0, 0, 0, 1, 1, 1, M::makeRotation(90 * kDeg, 0, 0, 1)},
        {"negative y rotation", 0, -45, 0, 0, 0, 0, 1, 1, 1, M::makeRotation(-45 * kDeg, 0, 1, 0)},
        {"x and z rotate once about (0.5, 0, 1)", 30, 0, 60, 0, 0, 0, 1, 1, 1, M::makeRotation(60 * kDeg, 0.5, 0, 1)},
        {"rotation applies last", 0, 0, 90, 10, 0, 0, 2, 2, 2,
         cg::concat(cg::concat(M::makeScale(2, 2, 2), M::makeTranslation(10, 0, 0)), M::makeRotation(90 * kDeg, 0, 0, 1))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = ZV3DTransform::make();
        // Rotation is set first although it applies last, so the cases also show that the order of
        // the setter calls does not decide the order of composition.
        t->setXRotation(c.rx);
        t->setYRotation(c.ry);
        t->setZRotation(c.rz);
        t->setXTranslation(c.tx);
        t->setYTranslation(c.ty);
        t->setZTranslation(c.tz);
        t->setXScale(c.sx);
        t->setYScale(c.sy);
        t->setZScale(c.sz);
        expectMatrixNear(t->transform(), c.expected);
    }
}

// A zero rotation has no axis direction of its own, so a NaN from working one out would break this
// equality. The explicit updateTransform makes the matrix come from a real composition and not
// just from the initial state.
TEST_F(ZV3DTransformTest, IdentityIsStoredExactly) {
    auto t = ZV3DTransform::make();
    t->setZRotation(0.0);
    t->setYTranslation(-0.0);
    t->updateTransform();
    EXPECT_EQ(t->transform(), cg::Transform3D::identity());
}

// Decomposition reads the live layer's components in single precision: a 90° z rotation
// reads back as the single-precision π/2.
TEST_F(ZV3DTransformTest, DecompositionFromALiveLayer) {
    auto layer = ca::Layer::layer();
    layer->setTransform(cg::Transform3D::makeRotation(M_PI / 2, 0, 0, 1));
    // This is π/2 rounded to float and widened again, about 4.4e-8 above the double value, so an
    // exact comparison fails if the component is ever read in double precision.
    EXPECT_EQ(zRotation(*layer), 1.5707963705062866);
    auto t = ZV3DTransform::initWith3DTransfrom({}, nullptr, layer, QString());
    // The factor is 180/π. The float error survives the conversion, giving roughly 90.0000025 and
    // not 90, which is why the expected value is written as the same product.
    EXPECT_EQ(t->zRotation(), 1.5707963705062866 * 57.29577951308232);
    EXPECT_DOUBLE_EQ(t->xScale(), 1.0);

    // Negative rotations are kept (they used to read back as 0).
    layer->setTransform(cg::Transform3D::makeRotation(-30 * kDeg, 0, 0, 1));
    // The tolerance leaves room for the single-precision read, whose error is a few millionths of
    // a degree at this angle.
    EXPECT_NEAR(ZV3DTransform::initWith3DTransfrom({}, nullptr, layer, QString())->zRotation(), -30, 1e-4);

    // A replicator's instance transform, read under its own key.
    auto replicator = ca::ReplicatorLayer::layer();
    // Scaling comes first, so the translation stays (12, -4). In the opposite order it would be
    // scaled too and read back as (6, -2).
    replicator->setInstanceTransform(cg::concat(cg::Transform3D::makeScale(0.5, 0.5, 1),
                                                cg::Transform3D::makeTranslation(12, -4, 0)));
    auto instance = ZV3DTransform::initWith3DTransfrom({}, nullptr, replicator, QStringLiteral("instanceTransform"));
    EXPECT_FLOAT_EQ(float(instance->xScale()), 0.5f);
    EXPECT_FLOAT_EQ(float(instance->xTranslation()), 12.0f);
    EXPECT_FLOAT_EQ(float(instance->yTranslation()), -4.0f);

    // Without a live layer: the identity, not a matrix of zeros.
    auto none = ZV3DTransform::initWith3DTransfrom({}, nullptr, nullptr, QStringLiteral("instanceTransform"));
    EXPECT_EQ(none->transform(), cg::Transform3D::identity());
}

TEST_F(ZV3DTransformTest, SubKeysAnswerRadiansAndComponents) {
    // All nine components get different values, so a sub-key that answers from the wrong axis or
    // the wrong group cannot pass by coincidence.
    auto t = ZV3DTransform::make();
    t->setXRotation(10);
    t->setYRotation(20);
    t->setZRotation(90);
    t->setXTranslation(1);
    t->setYTranslation(2);
    t->setZTranslation(3);
    t->setXScale(4);
    t->setYScale(5);
    t->setZScale(6);
    struct Case {
        const char* key;
        double expected;
    };
    // Keys without an axis have a fixed meaning: scale answers the x scale, 4, and not the mean of
    // 4, 5 and 6, while rotation answers the z rotation. Both prefixes read the same components.
    const Case cases[] = {
        {"transform.scale", 4},         {"instanceTransform.scale.x", 4}, {"transform.scale.y", 5},
        {"instanceTransform.scale.z", 6}, {"transform.translation.x", 1},   {"instanceTransform.translation.y", 2},
        {"transform.translation.z", 3}, {"transform.rotation", 90 * kDeg}, {"instanceTransform.rotation.z", 90 * kDeg},
        {"transform.rotation.x", 10 * kDeg}, {"instanceTransform.rotation.y", 20 * kDeg},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(t->valueForKey(c.key).toDouble(), c.expected) << c.key;
        // The whole dotted string has to be understood by the transform itself; splitting it at
        // the dots and asking the matrix for "scale" would not reach these components.
        EXPECT_EQ(t->valueForKeyPath(c.key).toDouble(), c.expected) << c.key;
    }
    // Translation without an axis is a two-dimensional size of x and y, so the z translation of 3
    // does not appear in it.
    EXPECT_EQ(t->valueForKey("transform.translation").toSize(), (cg::Size{1, 2}));
    EXPECT_EQ(t->valueForKey("instanceTransform").toTransform3D(), t->transform());
    EXPECT_TRUE(t->valueForKey("transform.skew").isNil());
}

TEST_F(ZV3DTransformTest, YTranslationForTheTargetPlatform) {
    auto t = ZV3DTransform::make();
    t->setYTranslation(20);
    EXPECT_EQ(t->yTranslation_InvertIfIOS(), -20);
    // The setter inverts as well, so writing what the getter returned leaves the stored value at
    // 20. Inverting on one side only would flip the sign on each round trip.
    t->setYTranslation_InvertIfIOS(-20);
    EXPECT_EQ(t->yTranslation(), 20);
    t->setYTranslation(0);
    // Plain negation of 0.0 gives -0.0, which compares equal to 0, so only the sign bit can show
    // the difference.
    EXPECT_FALSE(std::signbit(t->yTranslation_InvertIfIOS()));
    // The type is looked up at the time of the read: the next answer changes although no
    // notification has been posted yet.
    canvas->generator->type = ZVCodeTypeMacOS;
    t->setYTranslation(20);
    EXPECT_EQ(t->yTranslation_InvertIfIOS(), 20);

    // A change of platform re-announces the derived key; nothing stored changes.
    int announcements = 0;
    auto token = t->observe("yTranslation_InvertIfIOS", 0, [&](const QString&, ns::Object*, const ns::Change&) {
        ++announcements;
    });
    // The derived value depends on the generator as well as on yTranslation, so observers would
    // keep a stale value if only the setter announced it.
    ns::NotificationCenter::defaultCenter().postNotificationName(kCodeTypeChangedNotification);
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(t->yTranslation(), 20);
}

TEST_F(ZV3DTransformTest, FlippedCompositionForIOS) {
    auto t = ZV3DTransform::make();
    t->setYTranslation(10);
    t->setZRotation(30);
    // Mirroring the y axis negates the y translation and also reverses the sense of a z rotation.
    // The angle stays 30° and the axis becomes (0, 0, -1); changing just one of the two would give
    // a different picture.
    expectMatrixNear(t->transformFlipIfUI(), cg::concat(cg::Transform3D::makeTranslation(0, -10, 0),
                                                        cg::Transform3D::makeRotation(30 * kDeg, 0, 0, -1)));
    canvas->generator->type = ZVCodeTypeMacOS;
    expectMatrixNear(t->transformFlipIfUI(), t->transform());
}

TEST_F(ZV3DTransformTest, KeyedChangesUndoAndRedo) {
    auto t = ZV3DTransform::make();
    t->setValueForKey(ns::Value(45.0), "zRotation");
    t->setValueForKey(ns::Value(), "xScale"); // nil reads as 0
    // Closes the undo group, so the single undo below takes back both keyed changes, and the
    // single redo brings both forward.
    endEvent();
    EXPECT_EQ(t->zRotation(), 45);
    EXPECT_EQ(t->xScale(), 0);
    canvas->undo->undo();
    EXPECT_EQ(t->zRotation(), 0);
    EXPECT_EQ(t->xScale(), 1);
    canvas->undo->redo();
    EXPECT_EQ(t->zRotation(), 45);
    EXPECT_EQ(t->xScale(), 0);
}

TEST_F(ZV3DTransformTest, NonFiniteComponentsAreRefused) {
    auto t = ZV3DTransform::make();
    t->setXTranslation(5);
    // NaN and infinity go through a plain setter and through keyed access, since both paths can
    // write a component. A refused value leaves the previous one in place: 5 for x and the initial
    // 1 for the z scale.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        t->setXTranslation(bad);
        t->setValueForKey(ns::Value(bad), "zScale");
    }
    EXPECT_EQ(t->xTranslation(), 5);
    EXPECT_EQ(t->zScale(), 1);
}

// With the stored transform following its components, a burst composes at its first change
// (the last composition being old) and once more 0.15 s after its last.
TEST_F(ZV3DTransformTest, BurstsComposeAtTheirStartAndAfterTheirEnd) {
    auto t = ZV3DTransform::make();
    t->setUpdateTransformIfAttributeChanged(true);
    // Moves time on so that the last composition counts as old; otherwise the first change below
    // might be held back instead of composing at once.
    loop.advance(2.0);
    int compositions = 0;
    // Counts compositions by the announcements of "transform", so changes to the components
    // themselves are not counted.
    auto token = t->observe("transform", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++compositions; });
    t->setZRotation(10);
    EXPECT_EQ(compositions, 1);
    loop.advance(0.05);
    t->setZRotation(20);
    loop.advance(0.05);
    t->setZRotation(30);
    EXPECT_EQ(compositions, 1);
    // Each change restarts the wait. The last one came at 0.10 s, so at 0.24 s only 0.14 s have
    // passed and nothing happens; 0.02 s later the 0.15 s are over and the second composition runs
    // with the final rotation of 30.
    loop.advance(0.14);
    EXPECT_EQ(compositions, 1);
    loop.advance(0.02);
    EXPECT_EQ(compositions, 2);
    expectMatrixNear(t->transform(), cg::Transform3D::makeRotation(30 * kDeg, 0, 0, 1));
}

TEST_F(ZV3DTransformTest, EveryComponentChangeTogglesTheAnnouncementFlag) {
    auto t = ZV3DTransform::make();
    int heard = 0;
    auto token = t->observe("transformPropertyChanged", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++heard; });
    t->setXScale(2);
    t->setYTranslation(4);
    t->setAngle(9); // not a component
    // One announcement for each of the two component changes and none for the angle, so an
    // observer of this key can follow the matrix without watching nine keys.
    EXPECT_EQ(heard, 2);
}

TEST_F(ZV3DTransformTest, ArchiveRoundTripNarrowsToFloat) {
    auto t = ZV3DTransform::make();
    t->setXRotation(1.1);
    t->setYTranslation(-2.2);
    t->setZScale(3.3);
    t->setAngle(7);
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(t));
    auto back = std::dynamic_pointer_cast<ZV3DTransform>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    // 1.1 has no exact float form, so the value read back is 1.1f widened, about 1.10000002, and
    // not 1.1. Comparing with the plain double would fail.
    EXPECT_EQ(back->xRotation(), double(1.1f));
    EXPECT_EQ(back->yTranslation(), double(-2.2f));
    EXPECT_EQ(back->zScale(), double(3.3f));
    EXPECT_EQ(back->xScale(), 1.0);
    EXPECT_EQ(back->angle(), 0); // not archived
}

// An archive written without the scale keys (an old or damaged document) keeps scales of 1,
// so the layer does not collapse.
TEST_F(ZV3DTransformTest, MissingScaleKeysReadAsOne) {
    auto t = ZV3DTransform::make();
    t->setZRotation(15);
    QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(t));
    ns::Value plist = ns::PropertyList::read(data);
    ns::Dictionary top = plist.toDictionary();
    ns::Array objects = top["$objects"].toArray();
    // The archive keeps its objects in one flat array. The transform's entry is recognised by its
    // z rotation key, as its position is not fixed.
    for (ns::Value& o : objects) {
        ns::Dictionary d = o.toDictionary();
        if (d.count("ZVTransformZRotationKey")) {
            d.erase("ZVTransformXScaleKey");
            d.erase("ZVTransformYScaleKey");
            d.erase("ZVTransformZScaleKey");
            // The dictionary is a copy, so the edit has to be stored back into the array, and the
            // array back into the top level below; without either step the unchanged archive would
            // be read.
            o = ns::Value(d);
        }
    }
    top["$objects"] = ns::Value(objects);
    auto back = std::dynamic_pointer_cast<ZV3DTransform>(
        ns::KeyedUnarchiver::unarchiveObjectWithData(ns::PropertyList::write(ns::Value(top))));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->xScale(), 1);
    EXPECT_EQ(back->yScale(), 1);
    EXPECT_EQ(back->zScale(), 1);
    EXPECT_FLOAT_EQ(float(back->zRotation()), 15.0f);
}

TEST_F(ZV3DTransformTest, CopyKeepsComponentsOwnerAndAngle) {
    auto t = ZV3DTransform::make();
    t->setXRotation(5);
    t->setAngle(3);
    t->setYScale(2);
    t->setZTranslation(-7);
    auto c = t->copyAs<ZV3DTransform>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->xRotation(), 5);
    // Copying keeps the angle, whereas archiving drops it, so a copy cannot be made by way of the
    // archive.
    EXPECT_EQ(c->angle(), 3);
    EXPECT_EQ(c->yScale(), 2);
    EXPECT_EQ(c->zTranslation(), -7);
    EXPECT_EQ(c->transform(), t->transform());
}

} // namespace
