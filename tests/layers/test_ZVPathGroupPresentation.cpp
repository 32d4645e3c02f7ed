#include "layers/ZVPathGroup.h"

#include "LayersTestSupport.h"
#include "pathmodel/PMBezierElement.h"
#include "platform/ca/Layer.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/cg/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using layerstest::CanvasLayersTest;

class ZVPathGroupPresentationTest : public CanvasLayersTest {
protected:
    std::shared_ptr<ca::ShapeLayer> shapeLayer(const std::shared_ptr<ZVPathGroup>& g) {
        return std::dynamic_pointer_cast<ca::ShapeLayer>(g->layer());
    }
};

// The shown elements are the animated ones only while a path, position or anchor-point track
// plays past 0; effect layers always show their own.
TEST_F(ZVPathGroupPresentationTest, ElementsFollowThePlayhead) {
    auto g = placed(rect({10, 10, 40, 20}));
    canvas->animations->spans[{g.get(), QStringLiteral("path")}] = {0, 1};
    setPlayhead(0);
    EXPECT_EQ(&g->pathContainers(), &g->__pathContainers());
    // On screen the layer stands elsewhere (as the path animation shows it at 0.5 s).
    g->layer()->setPosition({130, 120});
    setPlayhead(0.5);
    const auto& shown = g->pathContainers();
    EXPECT_NE(&shown, &g->__pathContainers());
    ASSERT_EQ(shown.size(), g->__pathContainers().size());
    EXPECT_EQ(shown.front()->controlPointAtIndex(0), (cg::Point{110, 110}));
    EXPECT_EQ(shown.front()->ownerPathGroup(), g);

    auto effect = placed(ZVPathGroup::pathWithEffectLayerFrame({0, 0, 50, 50}, layerstest::kCanvasFrame));
    canvas->animations->spans[{effect.get(), QStringLiteral("path")}] = {0, 1};
    EXPECT_EQ(&effect->pathContainers(), &effect->__pathContainers());
}

// The move a close leaves at the end is no element; the set is built once per playhead time,
// and again after a rotation change.
TEST_F(ZVPathGroupPresentationTest, PresentationElementsCache) {
    auto g = placed(rect({0, 0, 40, 40}));
    cg::BezierPath live;
    live.moveToPoint({0, 0});
    live.lineToPoint({40, 0});
    live.lineToPoint({40, 40});
    live.closePath();
    live.moveToPoint({0, 0});
    shapeLayer(g)->setPath(std::make_shared<cg::BezierPath>(live));
    setPlayhead(0.5);
    const auto first = g->presentationBezierElements();
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first.back()->element(), PMBezierElementClose);
    EXPECT_EQ(g->presentationBezierElements(), first);  // same playhead: the same elements
    g->setRotation(30);
    EXPECT_NE(g->presentationBezierElements().front(), first.front());
    const auto second = g->presentationBezierElements();
    setPlayhead(0.6);
    EXPECT_NE(g->presentationBezierElements().front(), second.front());
}

TEST_F(ZVPathGroupPresentationTest, ShapeWithoutPresentedPathGivesNothing) {
    auto g = placed(rect({0, 0, 40, 40}));
    shapeLayer(g)->setPath(nullptr);
    EXPECT_FALSE(g->presentationLayerToCanvasBezierpathWithTransform(true));
    EXPECT_FALSE(g->presentationLayerToCanvasBezierpathWithTransform(false));
    auto loose = rect({0, 0, 1, 1});  // no live layer
    EXPECT_FALSE(loose->presentationLayerToCanvasBezierpathWithTransform(true));
}

// Only ancestors whose stored transform flag is set contribute their presented scale.
TEST_F(ZVPathGroupPresentationTest, TotalScaleOfFlaggedAncestors) {
    auto grand = placed(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 300, 300}, layerstest::kCanvasFrame));
    auto parent = placed(ZVPathGroup::pathWithBasicLayerFrame({10, 10, 200, 200}, layerstest::kCanvasFrame), grand);
    auto child = placed(rect({20, 20, 10, 10}), parent);
    grand->layer()->setTransform(cg::Transform3D::makeScale(3, 3, 1));
    parent->layer()->setTransform(cg::Transform3D::makeScale(2, 2, 1));
    EXPECT_EQ(grand->totalScalePresentationTransform(), (cg::Size{1, 1}));
    EXPECT_EQ(child->totalScalePresentationTransform(), (cg::Size{1, 1}));
    parent->setHasTransformAnimKeypath(true);
    EXPECT_EQ(child->totalScalePresentationTransform(), (cg::Size{2, 2}));
    grand->setHasTransformAnimKeypath(true);
    EXPECT_EQ(child->totalScalePresentationTransform(), (cg::Size{6, 6}));
}

// Ancestors' turns and scales enter the shown transform; their translations do not; a layer
// with no live layer counts as the identity, never as zeros.
TEST_F(ZVPathGroupPresentationTest, TransformIncludingParents) {
    auto parent = placed(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 200, 200}, layerstest::kCanvasFrame));
    auto child = placed(rect({20, 20, 10, 10}), parent);
    parent->layer()->setTransform(
        cg::concat(cg::Transform3D::makeScale(2, 2, 1), cg::Transform3D::makeTranslation(50, 60, 0)));
    const cg::AffineTransform a = child->presentationAffineTransformIncludingParent();
    EXPECT_EQ(a, (cg::AffineTransform{2, 0, 0, 2, 0, 0}));
    child->layer()->setTransform(cg::Transform3D::makeTranslation(5, 7, 0));
    EXPECT_EQ(child->presentationAffineTransformIncludingParent(), (cg::AffineTransform{2, 0, 0, 2, 10, 14}));
    EXPECT_EQ(rect({0, 0, 1, 1})->presentationAffineTransformIncludingParent(), cg::AffineTransform::identity());
}

// The shown rotation is 0 while a transform track plays past 0 (the animation owns the turn).
TEST_F(ZVPathGroupPresentationTest, PresentationRotation) {
    auto g = placed(rect({0, 0, 40, 40}));
    g->setRotation(30);
    EXPECT_EQ(g->presentationRotation(), 30);
    canvas->animations->spans[{g.get(), QStringLiteral("transform")}] = {0, 1};
    EXPECT_EQ(g->presentationRotation(), 30);
    setPlayhead(0.5);
    EXPECT_EQ(g->presentationRotation(), 0);
}

// The shown path of a turned shape is turned about its rotation point once, and with the
// ancestors' transforms it is what the live tree draws.
TEST_F(ZVPathGroupPresentationTest, ShownPathOfATurnedShape) {
    auto g = placed(rect({100, 100, 40, 20}));
    g->setRotation(90);
    const cg::Rect withoutTransform = g->presentationLayerToCanvasBezierpathWithTransform(false)->bounds();
    const cg::Rect withTransform = g->presentationLayerToCanvasBezierpathWithTransform(true)->bounds();
    for (const cg::Rect& r : {withoutTransform, withTransform}) {
        EXPECT_NEAR(r.origin.x, 110, 1e-6);
        EXPECT_NEAR(r.origin.y, 90, 1e-6);
        EXPECT_NEAR(r.size.width, 20, 1e-6);
        EXPECT_NEAR(r.size.height, 40, 1e-6);
    }
    EXPECT_EQ(g->originalBounds(), (cg::Rect{100, 100, 40, 20}));
    EXPECT_EQ(g->presentationAnchorPoint(), (cg::Point{120, 110}));
}

} // namespace

// A turned layer read back from its archive is turned the same: the stored turn reaches the
// live layer.
TEST_F(ZVPathGroupPresentationTest, ATurnReadBackTurnsTheLiveLayer) {
    auto layer = ZVPathGroup::makeRect();
    layer->setRotation(30);
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(std::static_pointer_cast<ns::Object>(layer)));
    auto back = std::dynamic_pointer_cast<ZVPathGroup>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->rotation(), 30, 1e-4);
    ASSERT_TRUE(back->layer());
    EXPECT_NEAR(back->layer()->transform().m11, layer->layer()->transform().m11, 1e-6);
    EXPECT_NEAR(back->layer()->transform().m12, layer->layer()->transform().m12, 1e-6);
}

namespace {

// Every layer of a tree read back from its archive has its live layer drawn over its model's
// bounds, however deep it lies: each is fitted once, when the outermost layer is read, and
// none is left unfitted.
TEST(ZVPathGroupReadBack, LiveLayersOfATreeReadBackAreDrawnWhereTheModelHasThem) {
    const cg::Rect canvasFrame{0, 0, 800, 600};
    auto basic = ZVPathGroup::pathWithBasicLayerFrame({20, 20, 200, 200}, canvasFrame);
    auto middle = ZVPathGroup::pathWithBasicLayerFrame({40, 60, 120, 100}, canvasFrame);
    auto deepest = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect({50, 70, 30, 20}), canvasFrame);
    middle->addChild(deepest);
    basic->addChild(middle);
    auto emitter = ZVPathGroup::pathWithEmitterLayerFrame({300, 100, 80, 80}, canvasFrame);
    emitter->addChild(PMPathGroup::pathRectWithFrame<ZVPathGroup>({310, 120, 20, 10}, canvasFrame));

    // Where a live layer is drawn: its frame carried up through the layers holding it.
    const auto drawn = [](const ca::Layer& live) {
        cg::Rect r = live.frame();
        for (std::shared_ptr<ca::Layer> up = live.superlayer(); up; up = up->superlayer()) {
            r.origin.x += up->frame().origin.x - up->bounds().origin.x;
            r.origin.y += up->frame().origin.y - up->bounds().origin.y;
        }
        return r;
    };
    int layers = 0;
    const std::function<void(ZVPathGroup&, int)> expectDrawnOverTheModel = [&](ZVPathGroup& layer, int depth) {
        ++layers;
        ASSERT_TRUE(layer.layer()) << "depth " << depth;
        const cg::Rect model = layer.bezierPathBounds(), shown = drawn(*layer.layer());
        EXPECT_NEAR(shown.origin.x, model.origin.x, 1e-6) << "depth " << depth;
        EXPECT_NEAR(shown.origin.y, model.origin.y, 1e-6) << "depth " << depth;
        EXPECT_NEAR(shown.size.width, model.size.width, 1e-6) << "depth " << depth;
        EXPECT_NEAR(shown.size.height, model.size.height, 1e-6) << "depth " << depth;
        for (const auto& child : layer.children())
            expectDrawnOverTheModel(static_cast<ZVPathGroup&>(*child), depth + 1);
    };
    for (const auto& root : {basic, emitter}) {
        const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(std::static_pointer_cast<ns::Object>(root)));
        auto back = std::dynamic_pointer_cast<ZVPathGroup>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
        ASSERT_TRUE(back);
        expectDrawnOverTheModel(*back, 0);
    }
    EXPECT_EQ(layers, 5);
}

} // namespace
