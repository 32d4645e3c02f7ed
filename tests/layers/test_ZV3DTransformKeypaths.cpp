/*
 * Chooses the narrowest animation key path that still describes a transform, and checks the value
 * that goes with it. A single transform is judged by the components that differ from the identity,
 * a list of keyframe transforms by the components that differ among its members, and the two rules
 * give different paths for the same change. A temporary kind set on a transform overrides the
 * answers of its onlyHas tests. The last test covers rotations written as π constants, where the
 * transform's code generator decides the language.
 */
#include "LayersTestSupport.h"

#include "layers/ZV3DTransform.h"

#include <functional>

namespace {

using layerstest::LayersTest;

class ZV3DTransformKeypathsTest : public LayersTest {};

TEST_F(ZV3DTransformKeypathsTest, NarrowestKeypathAndValueOfOneTransform) {
    struct Case {
        const char* what;
        std::function<void(ZV3DTransform&)> set;
        const char* keypath;
        ns::Value value; // nil: the whole matrix
    };
    // Values are in degrees here, unlike the radians answered by the rotation sub-keys. A lone z
    // rotation is named without its axis, because "transform.rotation" already means z. An x
    // translation of 3 still gives the size (3, 0), since that path carries both axes. A z
    // translation does not fit into a size, and scales of 2, 2 and 1 are neither uniform nor on
    // one axis, so both need the whole matrix.
    const Case cases[] = {
        {"fresh", [](ZV3DTransform&) {}, "transform", {}},
        {"z rotation", [](ZV3DTransform& t) { t.setZRotation(90); }, "transform.rotation", 90.0},
        {"x rotation", [](ZV3DTransform& t) { t.setXRotation(30); }, "transform.rotation.x", 30.0},
        {"negative y rotation", [](ZV3DTransform& t) { t.setYRotation(-30); }, "transform.rotation.y", -30.0},
        {"two rotations", [](ZV3DTransform& t) { t.setXRotation(30); t.setZRotation(30); }, "transform", {}},
        {"x and y translation", [](ZV3DTransform& t) { t.setXTranslation(3); t.setYTranslation(4); },
         "transform.translation", ns::Value(cg::Size{3, 4})},
        {"x translation", [](ZV3DTransform& t) { t.setXTranslation(3); }, "transform.translation", ns::Value(cg::Size{3, 0})},
        {"z translation", [](ZV3DTransform& t) { t.setXTranslation(10); t.setZTranslation(5); }, "transform", {}},
        {"uneven scale", [](ZV3DTransform& t) { t.setXScale(2); t.setYScale(2); }, "transform", {}},
        // The value matches the key path: one number for a uniform or one-axis scale.
        {"uniform scale", [](ZV3DTransform& t) { t.setXScale(2); t.setYScale(2); t.setZScale(2); }, "transform.scale", 2.0},
        {"y scale", [](ZV3DTransform& t) { t.setYScale(3); }, "transform.scale.y", 3.0},
        {"z scale", [](ZV3DTransform& t) { t.setZScale(0.5); }, "transform.scale.z", 0.5},
        {"scale and rotation", [](ZV3DTransform& t) { t.setYScale(3); t.setZRotation(3); }, "transform", {}},
    };
    for (const Case& c : cases) {
        auto t = ZV3DTransform::make();
        c.set(*t);
        EXPECT_EQ(t->keypathTransform(), c.keypath) << c.what;
        // Replacing the first letter turns "transform.scale" into "instanceTransform.scale", so
        // both families of paths must always make the same choice.
        EXPECT_EQ(t->keypathInstanceTransform(), QString(c.keypath).replace(0, 1, "instanceT")) << c.what;
        const ns::Value v = t->tranformValue();
        // A nil expectation stands for the whole matrix, which is compared with the one the
        // transform composes itself.
        if (c.value.isNil())
            EXPECT_EQ(v.toTransform3D(), t->transform()) << c.what;
        else
            EXPECT_TRUE(v.isEqual(c.value)) << c.what;
    }
}

TEST_F(ZV3DTransformKeypathsTest, TheCodeWriterCanForceAKind) {
    auto t = ZV3DTransform::make();
    t->setXScale(2);
    t->setZRotation(10);
    // Scale and rotation are both present, so neither can be the only one until a kind is forced.
    EXPECT_FALSE(t->onlyHasScaleTransform());
    t->setTempCodeKeypathType(ZVTransformKeypathTypeScaleX);
    EXPECT_TRUE(t->onlyHasScaleTransform());
    // The forced kind hides the z rotation of 10 from the scale tests, and the rotation test
    // answers false although that rotation is still stored.
    EXPECT_TRUE(t->onlyHasXScaleTransform());
    EXPECT_FALSE(t->onlyHasRotationTransform());
    // A forced rotation makes the axis tests look at the rotation components alone.
    t->setTempCodeKeypathType(ZVTransformKeypathTypeRotationY);
    EXPECT_TRUE(t->onlyHasRotationTransform());
    // Only z has a rotation, of 10. The y test holds as well because y is the forced kind, while
    // x, neither forced nor rotated, stays false.
    EXPECT_TRUE(t->onlyHasYRotationTransform());
    EXPECT_TRUE(t->onlyHasZRotationTransform());
    EXPECT_FALSE(t->onlyHasXRotationTransform());
    // Without a forced kind the scale rules the rotation tests out.
    t->setTempCodeKeypathType(ZVTransformKeypathTypeNone);
    // The x scale of 2 counts again, so the z rotation is no longer the only transform.
    EXPECT_FALSE(t->onlyHasZRotationTransform());
    EXPECT_FALSE(t->onlyHasYRotationTransform());
}

TEST_F(ZV3DTransformKeypathsTest, NarrowestKeypathOverKeyframeValues) {
    struct Case {
        const char* what;
        std::function<void(ZV3DTransform&)> second;
        const char* keypath;
    };
    // The second keyframe is compared with an identity. A z rotation keeps its axis in the path
    // here, and an x translation alone falls back to the whole matrix, where a single transform
    // would give "transform.rotation" and "transform.translation". Equal keyframes also give the
    // whole matrix and not an empty path.
    const Case cases[] = {
        {"only z rotation", [](ZV3DTransform& t) { t.setZRotation(45); }, "transform.rotation.z"},
        {"only y scale", [](ZV3DTransform& t) { t.setYScale(2); }, "transform.scale.y"},
        // A z scale alone drives only z (the uniform "transform.scale" would drive all three).
        {"only z scale", [](ZV3DTransform& t) { t.setZScale(2); }, "transform.scale.z"},
        {"only x translation", [](ZV3DTransform& t) { t.setXTranslation(5); }, "transform"},
        {"x and y translation", [](ZV3DTransform& t) { t.setXTranslation(5); t.setYTranslation(1); }, "transform.translation"},
        {"rotation and scale", [](ZV3DTransform& t) { t.setZRotation(5); t.setXScale(2); }, "transform"},
        {"two rotation axes", [](ZV3DTransform& t) { t.setZRotation(5); t.setXRotation(2); }, "transform"},
        {"nothing differs", [](ZV3DTransform&) {}, "transform"},
    };
    for (const Case& c : cases) {
        auto a = ZV3DTransform::make();
        auto b = ZV3DTransform::make();
        c.second(*b);
        EXPECT_EQ(ZV3DTransform::suggestedTransformKeypathFromTransforms({a, b}, false), c.keypath) << c.what;
    }
    auto a = ZV3DTransform::make();
    auto b = ZV3DTransform::make();
    b->setZRotation(10);
    // The flag changes only the prefix; the choice of the z rotation is made in the same way.
    EXPECT_EQ(ZV3DTransform::suggestedTransformKeypathFromTransforms({a, b}, true), "instanceTransform.rotation.z");
}

TEST_F(ZV3DTransformKeypathsTest, DifferingComponentsOfAGroup) {
    auto a = ZV3DTransform::make();
    auto b = ZV3DTransform::make();
    auto c = ZV3DTransform::make();
    b->setXTranslation(4);
    c->setXTranslation(4);
    c->setZTranslation(1);
    // The 7 is a marker: on success the vector must be replaced and not appended to.
    std::vector<int> axes{7};
    EXPECT_TRUE(ZV3DTransform::haveDifferentValuesForType(ZVTransformKeypathTypeTranslation, {a, b, c}, &axes));
    // Over the three transforms x takes the values 0, 4, 4 and z the values 0, 0, 1, while y stays
    // 0, so the indices are 0 and 2. It is enough that one member differs.
    EXPECT_EQ(axes, (std::vector<int>{0, 2}));
    // Nothing differs: the out-parameter is left as it was.
    axes = {7};
    EXPECT_FALSE(ZV3DTransform::haveDifferentValuesForType(ZVTransformKeypathTypeScale, {a, b, c}, &axes));
    EXPECT_EQ(axes, std::vector<int>{7});
    EXPECT_FALSE(ZV3DTransform::haveDifferentValuesForType(42, {a, b, c}, &axes));
}

TEST_F(ZV3DTransformKeypathsTest, PiFractionsOfRotations) {
    struct Case {
        double degrees;
        std::int32_t type;
        const char* objc;
        const char* swift;
    };
    // Type 0 means that no constant fits, as for 30°, and then both strings are empty, so a caller
    // has to write the number itself.
    const Case cases[] = {
        {360, 1, "2 * M_PI", "2 * CGFloat.pi"}, {180, 2, "M_PI", "CGFloat.pi"}, {90, 3, "M_PI_2", "CGFloat.pi/2"},
        {45, 4, "M_PI_4", "CGFloat.pi/4"},      {30, 0, "", ""},
    };
    // Differs from the fixture's generator in its language type alone, which is enough to switch
    // the spelling from M_PI_2 to CGFloat.pi/2.
    struct SwiftGenerator : layerstest::FakeCodeGenerator {
        std::int32_t languageType() const override { return 1; }
    };
    auto swift = std::make_shared<SwiftGenerator>();
    for (const Case& c : cases) {
        auto t = ZV3DTransform::make();
        t->setZRotation(c.degrees);
        double degrees = 0;
        EXPECT_EQ(t->piTypeOfRotationAxis("z", &degrees), c.type) << c.degrees;
        // The degrees are filled in even when the type is 0, so 30 can still be used as a plain
        // number.
        EXPECT_EQ(degrees, c.degrees);
        // The way back works only for types with a constant: 90 gives type 3 and type 3 gives 90,
        // but type 0 gives 0 and not the original 30.
        EXPECT_EQ(ZV3DTransform::valueForPiType(c.type), c.type ? c.degrees : 0.0);
        // Has to run before the Swift generator is set, as the same transform is used for both
        // spellings.
        EXPECT_EQ(t->piStringForRotationAxis("z"), c.objc) << c.degrees;
        t->setCodeGenerator(swift);
        EXPECT_EQ(t->piStringForRotationAxis("z"), c.swift) << c.degrees;
    }
    EXPECT_EQ(ZV3DTransform::make()->piTypeOfRotationAxis("w"), 0);
}

} // namespace
