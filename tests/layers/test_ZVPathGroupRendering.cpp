#include "layers/ZVPathGroup.h"

#include "LayersTestSupport.h"
#include "foundation/ColorHexString.h"
#include "layers/ZVLayerAccessors.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/Gradient.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

class ZVPathGroupRenderingTest : public layerstest::LayersTest {
protected:
    // Puts a scene layer's live layer under `parent` and fits it, as the canvas does.
    static void place(ca::Layer& parent, const std::shared_ptr<ZVPathGroup>& g) {
        parent.addSublayer(g->layer());
        g->updateLayerPath();
    }
    // The pixel at scene point (x, y) of a 200 × 100 scene (y up).
    static QColor at(const QImage& image, int x, int y) { return QColor::fromRgba(image.pixel(x, 99 - y)); }
};

// What the live layers show is what the renderer draws: each kind's square lands where its
// model says, in its colour; a replicator repeats its child; a hidden layer draws nothing.
TEST_F(ZVPathGroupRenderingTest, LiveLayersDrawWhereTheModelSays) {
    auto root = ca::Layer::layer();
    root->setBounds({{0, 0}, {200, 100}});
    root->setPosition({100, 50});

    const cg::Color red = cg::Color::colorWithSRGBRed(1, 0, 0, 1);
    const cg::Color blue = cg::Color::colorWithSRGBRed(0, 0, 1, 1);
    const cg::Color green = cg::Color::colorWithSRGBRed(0, 1, 0, 1);

    auto shape = PMPathGroup::pathRectWithFrame<ZVPathGroup>({{10, 40}, {20, 20}}, {});
    shape->setFillColor(red);
    shape->setBorderWidth(0);
    place(*root, shape);

    auto basic = ZVPathGroup::pathWithBasicLayerFrame({{40, 40}, {20, 20}}, {});
    basic->setFillColor(blue);
    place(*root, basic);

    auto view = ZVPathGroup::pathWithUIViewLayerFrame({{70, 40}, {20, 20}}, {});
    place(*root, view);

    auto transform = ZVPathGroup::pathWithTransformLayer();
    root->addSublayer(transform->layer());
    auto inTransform = PMPathGroup::pathRectWithFrame<ZVPathGroup>({{100, 40}, {20, 20}}, {});
    inTransform->setFillColor(green);
    inTransform->setBorderWidth(0);
    place(*transform->layer(), inTransform);

    auto replicator = ZVPathGroup::pathWithReplicatorLayerFrame({{130, 40}, {60, 20}}, {});
    place(*root, replicator);
    auto repLive = std::dynamic_pointer_cast<ca::ReplicatorLayer>(replicator->layer());
    ASSERT_TRUE(repLive);
    repLive->setInstanceCount(2);
    repLive->setInstanceTransform(cg::Transform3D::makeTranslation(40, 0, 0));
    auto repeated = PMPathGroup::pathRectWithFrame<ZVPathGroup>({{130, 40}, {20, 20}}, {});
    repeated->setFillColor(red);
    repeated->setBorderWidth(0);
    place(*repLive, repeated);

    auto hidden = PMPathGroup::pathRectWithFrame<ZVPathGroup>({{10, 5}, {20, 20}}, {});
    hidden->setFillColor(red);
    place(*root, hidden);
    hidden->setHidden(true);

    ca::Renderer renderer;
    const QImage image = renderer.render(*root, 0, 1, QSize(200, 100));
    ASSERT_FALSE(image.isNull());

    const QColor viewColour = colorWithHexString("#ABBEDA")->toQColor();
    struct Probe {
        const char* what;
        int x, y;
        QColor expected;
    };
    const std::vector<Probe> probes = {
        {"shape", 20, 50, Qt::red},
        {"basic", 50, 50, Qt::blue},
        {"view", 80, 50, viewColour},
        {"inside transform", 110, 50, Qt::green},
        {"replicator instance 0", 140, 50, Qt::red},
        {"replicator instance 1", 180, 50, Qt::red},
        {"between instances", 160, 50, QColor(0, 0, 0, 0)},
        {"hidden", 20, 15, QColor(0, 0, 0, 0)},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const QColor c = at(image, p.x, p.y);
        EXPECT_NEAR(c.red(), p.expected.red(), 2);
        EXPECT_NEAR(c.green(), p.expected.green(), 2);
        EXPECT_NEAR(c.blue(), p.expected.blue(), 2);
        EXPECT_NEAR(c.alpha(), p.expected.alpha(), 2);
    }
}

// A gradient-filled shape at half opacity shows its fill at half opacity: the gradient
// sublayer composites inside the shape layer, so it keeps its own opacity at 1.
TEST_F(ZVPathGroupRenderingTest, GradientFillTakesTheLayerOpacityOnce) {
    auto root = ca::Layer::layer();
    root->setBounds({{0, 0}, {200, 100}});
    root->setPosition({100, 50});
    auto shape = PMPathGroup::pathRectWithFrame<ZVPathGroup>({{10, 10}, {80, 80}}, {});
    shape->setFillColorType(1);
    place(*root, shape);
    shape->setBorderWidth(0);
    shape->setFillColorOpacity(0.5);
    ASSERT_TRUE(gradientLayer(*shape->layer()));
    EXPECT_FLOAT_EQ(gradientLayer(*shape->layer())->opacity(), 1.0f);

    ca::Renderer renderer;
    const QImage image = renderer.render(*root, 0, 1, QSize(200, 100));
    EXPECT_NEAR(at(image, 50, 50).alpha(), 128, 3);
}

// A radial fill on an oblong shape draws the ellipse its points span: centred on the start
// point, reaching the end point's distances from it in x and in y; an end point straight
// across from the start gives the circle through it. The start radius keeps the first colour
// flat inside it. Probed on a white-to-black fill, grey levels along both axes.
TEST_F(ZVPathGroupRenderingTest, RadialFillDrawsTheEllipseOfItsPoints) {
    struct Probe {
        int x, y;      // scene points (y up)
        double along;  // how far out the ramp is there, 0 at the centre, 1 at the end
    };
    struct Case {
        const char* what;
        cg::Point end;       // relative, y up; the start is the centre
        double startRadius;  // relative
        std::vector<Probe> probes;
    } cases[] = {
        // 160 × 60 shape about (100, 50): the ellipse of half-axes 80 and 30.
        {"end at the corner", {1, 1}, 0.001,
         {{100, 50, 0}, {140, 50, 0.5}, {100, 65, 0.5}, {60, 50, 0.5}, {100, 35, 0.5}, {164, 50, 0.8}, {100, 74, 0.8},
          {170, 72, 1}}},
        // The end point a quarter across: the circle of radius 40.
        {"end straight across", {0.75, 0.5}, 0.001, {{100, 50, 0}, {120, 50, 0.5}, {100, 70, 0.5}, {141, 50, 1}}},
        // Half the end radius flat: the ramp runs from 40 to 80 points across.
        {"start radius", {1, 1}, 0.5, {{100, 50, 0}, {130, 50, 0}, {140, 50, 0}, {160, 50, 0.5}, {100, 71, 0.43}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = ca::Layer::layer();
        root->setBounds({{0, 0}, {200, 100}});
        root->setPosition({100, 50});
        auto shape = PMPathGroup::pathRectWithFrame<ZVPathGroup>({{20, 20}, {160, 60}}, {});
        shape->setBorderWidth(0);
        shape->setGradient(std::make_shared<cg::Gradient>(cg::Color::colorWithSRGBRed(1, 1, 1, 1),
                                                          cg::Color::colorWithSRGBRed(0, 0, 0, 1)));
        shape->setFillColorType(1);
        place(*root, shape);
        shape->setGradientType(1);
        shape->setInitialGradientRelativeLocation({0.5, 0.5});
        shape->setEndGradientRelativeLocation(c.end);
        shape->setEndRadialGradientRelativeRadius(1);
        shape->setInitialRadialGradientRelativeRadius(c.startRadius);

        ca::Renderer renderer;
        const QImage image = renderer.render(*root, 0, 1, QSize(200, 100));
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(testing::Message() << "at " << p.x << ", " << p.y);
            const QColor colour = at(image, p.x, p.y);
            EXPECT_NEAR(colour.red(), 255 * (1 - p.along), 7);
            EXPECT_EQ(colour.alpha(), 255);
        }
    }
}

} // namespace
