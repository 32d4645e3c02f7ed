#include "layers/ZVLiveLayerBuilding.h"

#include "platform/ca/GradientLayer.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A model value outside a table names nothing: the live layer keeps its default.
TEST(ZVLiveLayerBuilding, EnumerationTables) {
    EXPECT_EQ(gravityFromContentsGravity(0), ca::kGravityCenter);
    EXPECT_EQ(gravityFromContentsGravity(9), ca::kGravityResize);
    EXPECT_EQ(gravityFromContentsGravity(11), ca::kGravityResizeAspectFill);
    EXPECT_FALSE(gravityFromContentsGravity(12));
    EXPECT_FALSE(gravityFromContentsGravity(-1));
    EXPECT_EQ(lineJoinFromStyle(1), ca::kLineJoinRound);
    EXPECT_FALSE(lineJoinFromStyle(3));
    EXPECT_EQ(lineCapFromStyle(2), ca::kLineCapSquare);
    EXPECT_FALSE(lineCapFromStyle(3));
    EXPECT_EQ(alignmentModeFromTextAlignment(4), ca::kAlignmentNatural);
    EXPECT_EQ(alignmentModeFromTextAlignment(3), ca::kAlignmentJustified);
    EXPECT_FALSE(alignmentModeFromTextAlignment(5));
    EXPECT_EQ(truncationModeFromTextTruncation(3), ca::kTruncationMiddle);
    EXPECT_FALSE(truncationModeFromTextTruncation(4));
}

TEST(ZVLiveLayerBuilding, DefaultEmitterCells) {
    auto fresh = makeDefaultEmitterCell("sparkCell", true);
    EXPECT_EQ(fresh->name(), "sparkCell");
    // The particles stay near the emitter: their speed times their longest life is about 40
    // points, and they are drawn at a quarter of the picture's size.
    EXPECT_LE((fresh->velocity() + fresh->velocityRange()) * (fresh->lifetime() + fresh->lifetimeRange()), 60);
    EXPECT_EQ(fresh->scale(), 0.25);
    EXPECT_GT(fresh->birthRate(), 0);
    EXPECT_EQ(fresh->emissionRange(), 2 * M_PI);
    EXPECT_EQ(fresh->redRange(), 1);
    EXPECT_EQ(fresh->valueForKey("imageName").toString(), "starImage");
    EXPECT_EQ(fresh->minificationFilter(), ca::kFilterLinear);
    EXPECT_TRUE(fresh->contents());

    auto readBack = makeDefaultEmitterCell("c", false);
    EXPECT_TRUE(readBack->valueForKey("imageName").isNil());
    EXPECT_EQ(readBack->minificationFilter(), ca::EmitterCell().minificationFilter());
}

TEST(ZVLiveLayerBuilding, GradientFill) {
    auto shape = ca::ShapeLayer::layer();
    shape->setBounds({{0, 0}, {40, 20}});
    shape->setPath(std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithOvalInRect({{0, 0}, {40, 20}})));
    const std::vector<cg::Color> colors{cg::Color::redColor(), cg::Color::blueColor()};
    auto gradient = installGradientFill(*shape, colors, {0, 1}, {0.5, 0}, {0.5, 1});
    EXPECT_EQ(shape->fillColor().alpha, 0);
    EXPECT_EQ(shape->fillRule(), ca::kFillRuleEvenOdd);
    EXPECT_EQ(gradient->name(), "gradient");
    EXPECT_EQ(gradient->superlayer(), shape);
    EXPECT_EQ(gradient->frame(), shape->bounds());
    EXPECT_EQ(gradient->colors(), colors);
    auto mask = std::dynamic_pointer_cast<ca::ShapeLayer>(gradient->mask());
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->name(), "gradientMask");
    EXPECT_EQ(mask->path(), shape->path());
}

TEST(ZVLiveLayerBuilding, InvertedMaskPath) {
    const cg::BezierPath inner = cg::BezierPath::bezierPathWithRect({{10, 10}, {20, 20}});
    const cg::BezierPath path = invertedMaskPath({{0, 0}, {100, 100}}, inner);
    EXPECT_EQ(path.bounds(), (cg::Rect{{-100, -100}, {300, 300}}));
    EXPECT_EQ(path.elementCount(), 10);
    EXPECT_TRUE(path.containsPoint({-50, -50}, cg::WindingRule::EvenOdd));
    EXPECT_FALSE(path.containsPoint({20, 20}, cg::WindingRule::EvenOdd));
}

TEST(ZVLiveLayerBuilding, FittingPlacesTheLayerOnItsPath) {
    auto root = ca::Layer::layer();
    root->setBounds({{0, 0}, {400, 300}});
    auto group = ca::Layer::layer();
    group->setFrame({{100, 50}, {200, 200}});
    root->addSublayer(group);
    auto shape = ca::ShapeLayer::layer();
    group->addSublayer(shape);
    const cg::BezierPath path = cg::BezierPath::bezierPathWithRect({{120, 80}, {40, 20}});
    auto fitted = fitLiveLayerToPath(*shape, path, root.get(), true);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->bounds(), (cg::Rect{{0, 0}, {40, 20}}));
    EXPECT_EQ(shape->bounds(), (cg::Rect{{0, 0}, {40, 20}}));
    // The anchor's place in the group's coordinates.
    EXPECT_EQ(shape->position(), (cg::Point{40, 40}));
    EXPECT_EQ(shape->path()->bounds(), (cg::Rect{{0, 0}, {40, 20}}));
    EXPECT_EQ(shape->frame(), (cg::Rect{{20, 30}, {40, 20}}));
}

TEST(ZVLiveLayerBuilding, FittingRefusesPathsWithoutAUsableBox) {
    const double inf = std::numeric_limits<double>::infinity();
    cg::BezierPath point;
    point.moveToPoint({5, 5});
    point.lineToPoint({5, 5});
    cg::BezierPath farAway;
    farAway.moveToPoint({0, 0});
    farAway.lineToPoint({inf, 10});
    cg::BezierPath notANumber;
    notANumber.moveToPoint({0, std::nan("")});
    notANumber.lineToPoint({10, 10});
    for (const cg::BezierPath& p : {cg::BezierPath(), point, farAway, notANumber}) {
        auto shape = ca::ShapeLayer::layer();
        shape->setBounds({{0, 0}, {7, 7}});
        EXPECT_FALSE(fitLiveLayerToPath(*shape, p, nullptr, true));
        EXPECT_EQ(shape->bounds(), (cg::Rect{{0, 0}, {7, 7}}));
        EXPECT_FALSE(shape->path());
    }
}

} // namespace
