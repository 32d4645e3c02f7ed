#include "LayersTestSupport.h"

#include "layers/ZVEffectLayer.h"
#include "layers/ZVLayerAccessors.h"
#include "platform/ca/AnimationGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/cg/BezierPath.h"

#include <cmath>

namespace {

using layerstest::LayersTest;
constexpr double kRadiansPerDegree = 0.017453292519943295;

class ZVEffectLayerTest : public LayersTest {
protected:
    std::shared_ptr<ZVEffectLayer> effectWithSublayers(int n) {
        auto effect = ZVEffectLayer::layer();
        for (int i = 0; i < n; ++i)
            effect->addSublayer(ca::Layer::layer());
        return effect;
    }
};

// Sublayer i gets the instance transform applied i + 1 times: translation and rotation step
// together.
TEST_F(ZVEffectLayerTest, InstanceTransformSpreadsCumulatively) {
    auto effect = effectWithSublayers(3);
    effect->setInstanceTransform(cg::Transform3D::makeTranslation(10, 0, 0));
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(effect->sublayers()[i]->transform().m41, 10.0 * (i + 1));

    effect->setInstanceTransform(cg::Transform3D::makeRotation(30 * kRadiansPerDegree, 0, 0, 1));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(zRotation(*effect->sublayers()[i]), 30 * kRadiansPerDegree * (i + 1), 1e-6) << "sublayer " << i;

    // Both at once: step 2 is translated twice and turned twice.
    const auto step = cg::concat(cg::Transform3D::makeRotation(30 * kRadiansPerDegree, 0, 0, 1),
                                 cg::Transform3D::makeTranslation(10, 5, 0));
    effect->setInstanceTransform(step);
    const cg::Transform3D& second = effect->sublayers()[1]->transform();
    EXPECT_NEAR(second.m41, 20, 1e-9);
    EXPECT_NEAR(second.m42, 10, 1e-9);
    EXPECT_NEAR(std::atan2(second.m12, second.m11), 60 * kRadiansPerDegree, 1e-9);
}

TEST_F(ZVEffectLayerTest, StaggeredBeginTimes) {
    struct Case {
        int order;
        double offsets[4];
    };
    const Case cases[] = {
        {0, {0.0, 0.1, 0.2, 0.3}}, {1, {0.3, 0.2, 0.1, 0.0}}, {2, {0.2, 0.1, 0.0, 0.1}},
        {3, {0.0, 0.1, 0.2, 0.1}}, {7, {0.0, 0.0, 0.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        auto effect = effectWithSublayers(4);
        auto a = ca::BasicAnimation::animationWithKeyPath("opacity");
        a->setBeginTime(1.0);
        a->setDuration(1);
        a->setValueForKey(ns::Value(0.1), "instanceDelay");
        a->setValueForKey(ns::Value(c.order), "instanceOrder");
        effect->addSublayersAnimation(a, "effectAnimation");
        for (int i = 0; i < 4; ++i) {
            auto added = effect->sublayers()[i]->animationForKey("effectAnimation");
            ASSERT_TRUE(added);
            EXPECT_NEAR(added->beginTime(), 1.0 + c.offsets[i], 1e-6) << "sublayer " << i;
        }
        EXPECT_EQ(a->beginTime(), 1.0); // the given animation is left as it was
    }
}

TEST_F(ZVEffectLayerTest, GroupMembersAreStaggeredByTheirOwnSettings) {
    auto effect = effectWithSublayers(2);
    auto first = ca::BasicAnimation::animationWithKeyPath("opacity");
    first->setValueForKey(ns::Value(0.5), "instanceDelay");
    first->setValueForKey(ns::Value(0), "instanceOrder");
    auto second = ca::BasicAnimation::animationWithKeyPath("position");
    second->setBeginTime(0.25);
    second->setValueForKey(ns::Value(1.0), "instanceDelay");
    second->setValueForKey(ns::Value(1), "instanceOrder");
    auto group = ca::AnimationGroup::animation();
    group->setBeginTime(2);
    group->setAnimations({first, second});
    effect->addSublayersAnimation(group, "effectAnimation");
    for (int i = 0; i < 2; ++i) {
        auto added = std::dynamic_pointer_cast<ca::AnimationGroup>(effect->sublayers()[i]->animationForKey("effectAnimation"));
        ASSERT_TRUE(added);
        EXPECT_EQ(added->beginTime(), 2);
        EXPECT_DOUBLE_EQ(added->animations()[0]->beginTime(), 0.5 * i);
        EXPECT_DOUBLE_EQ(added->animations()[1]->beginTime(), 0.25 + 1.0 * (1 - i));
    }
    EXPECT_EQ(first->beginTime(), 0);
}

TEST_F(ZVEffectLayerTest, ShapeLayerFromPath) {
    EXPECT_FALSE(ZVEffectLayer::shapeLayerFromPath(std::make_shared<cg::BezierPath>()));
    auto path = std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect({{5, 5}, {10, 10}}));
    auto shape = ZVEffectLayer::shapeLayerFromPath(path);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->frame(), (cg::Rect{{0, 0}, {10, 10}}));
    EXPECT_EQ(path->bounds(), (cg::Rect{{0, 0}, {10, 10}}));
    EXPECT_EQ(shape->fillColor(), (cg::Color{0, 0, 0, 1}));
}

TEST_F(ZVEffectLayerTest, SublayersTurnAboutTheEffectsAnchorWithoutMoving) {
    auto effect = ZVEffectLayer::layer();
    effect->setBounds({{0, 0}, {100, 100}});
    effect->setPosition({50, 50});
    auto paths = std::vector<std::shared_ptr<cg::BezierPath>>{
        std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect({{10, 20}, {20, 10}})),
        std::make_shared<cg::BezierPath>()};
    effect->setBezierPaths(paths, nullptr);
    ASSERT_EQ(effect->layers().size(), 1u);
    auto sub = effect->sublayers()[0];
    EXPECT_EQ(sub->frame(), (cg::Rect{{0, 0}, {20, 10}}));
    // The effect's anchor (50, 50) in the sublayer's unit coordinates.
    EXPECT_DOUBLE_EQ(sub->anchorPoint().x, 2.5);
    EXPECT_DOUBLE_EQ(sub->anchorPoint().y, 5.0);
}

} // namespace
