#include "layers/ZVLayerAccessors.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/ReplicatorLayer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ZVLayerAccessors, TransformComponentsInSinglePrecision) {
    auto layer = ca::Layer::layer();
    layer->setTransform(cg::Transform3D::makeRotation(M_PI / 2, 0, 0, 1));
    EXPECT_EQ(zRotation(*layer), 1.5707963705062866);
    layer->setTransform(cg::concat(cg::Transform3D::makeScale(1.1, 2, 3), cg::Transform3D::makeTranslation(4, 5.3, 6)));
    EXPECT_EQ(xScale(*layer), double(1.1f));
    EXPECT_EQ(yScale(*layer), 2);
    EXPECT_EQ(zScale(*layer), 3);
    EXPECT_EQ(xTranslation(*layer), 4);
    EXPECT_EQ(yTranslation(*layer), double(5.3f));
    EXPECT_EQ(zTranslation(*layer), 6);
}

// A replicator answers the transform it gives its instances, not its own.
TEST(ZVLayerAccessors, ReplicatorsAnswerTheirInstanceTransform) {
    auto replicator = ca::ReplicatorLayer::layer();
    replicator->setTransform(cg::Transform3D::makeScale(2, 2, 1));
    replicator->setInstanceTransform(cg::Transform3D::makeScale(0.5, 0.5, 1));
    EXPECT_EQ(xScale(*replicator), 0.5);
}

TEST(ZVLayerAccessors, NamedSublayers) {
    auto shape = ca::Layer::layer();
    EXPECT_FALSE(gradientLayer(*shape));
    auto gradient = ca::GradientLayer::layer();
    gradient->setName("gradient");
    auto model = ca::Layer::layer();
    model->setName("idx");
    shape->addSublayer(gradient);
    quartzInsertSublayer(*shape, model, 0);
    EXPECT_EQ(gradientLayer(*shape), gradient);
    EXPECT_EQ(gradientlayer(*shape), gradient);
    ASSERT_EQ(canSortLayers(*shape).size(), 1u);
    EXPECT_EQ(canSortLayers(*shape)[0], model);
    EXPECT_EQ(shape->sublayers()[0], model);
}

} // namespace
