/*
 * Exercises the layer classes as a model: defaults, access by key and key path, the tree and its
 * masks, conversion between coordinate systems, copies, and the announcing of changes. Many cases
 * use `makeLayer`, which sets a frame and leaves position and bounds to follow from it, so the
 * expected numbers start from a frame's centre. Two subclasses defined here stand for application
 * layers, one counting its displays and one adding an animatable property. Later cases check that
 * model, copy and presentation do not write into each other, and that observers and tree handlers
 * hear of the changes they should.
 */
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/Filter.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/ca/TransformLayer.h"
#include "platform/ca/TransformMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using ca::Layer;

// Position and bounds come from the frame: with the default centre anchor, {10, 20, 100, 50} gives
// the position (60, 45) and the size 100 by 50.
std::shared_ptr<Layer> makeLayer(cg::Rect frame, const QString& name = {}) {
    auto l = Layer::layer();
    l->setFrame(frame);
    l->setName(name);
    return l;
}

// Layers that leave a property unset take these values, so changing one here changes how such
// layers look.
TEST(Layer, DefaultsMatchThePlatform) {
    auto l = Layer::layer();
    EXPECT_EQ(l->anchorPoint(), (cg::Point{0.5, 0.5}));
    EXPECT_EQ(l->opacity(), 1.0f);
    EXPECT_EQ(l->shadowOffset(), (cg::Size{0, -3}));
    EXPECT_EQ(l->shadowRadius(), 3);
    EXPECT_EQ(l->contentsGravity(), "resize");
    EXPECT_EQ(l->speed(), 1);
    auto s = ca::ShapeLayer::layer();
    EXPECT_EQ(s->fillColor(), (cg::Color{0, 0, 0, 1}));
    EXPECT_EQ(s->strokeEnd(), 1);
    EXPECT_EQ(s->lineCap(), "butt");
    EXPECT_EQ(ca::TextLayer::layer()->fontSize(), 36);
    EXPECT_EQ(ca::GradientLayer::layer()->startPoint(), (cg::Point{0.5, 0}));
    EXPECT_EQ(ca::ReplicatorLayer::layer()->instanceCount(), 1);
    EXPECT_EQ(ca::EmitterLayer::layer()->emitterShape(), "point");
}

// The class name carries the platform's prefix and differs from the C++ name. Code that looks a
// class up by its string depends on these exact spellings.
TEST(Layer, ArchiveClassNames) {
    EXPECT_EQ(Layer::layer()->className(), "CALayer");
    EXPECT_EQ(ca::ShapeLayer::layer()->className(), "CAShapeLayer");
    EXPECT_EQ(ca::TextLayer::layer()->className(), "CATextLayer");
    EXPECT_EQ(ca::GradientLayer::layer()->className(), "CAGradientLayer");
    EXPECT_EQ(ca::ReplicatorLayer::layer()->className(), "CAReplicatorLayer");
    EXPECT_EQ(ca::EmitterLayer::layer()->className(), "CAEmitterLayer");
    EXPECT_EQ(ca::TransformLayer::layer()->className(), "CATransformLayer");
    EXPECT_EQ(ca::EmitterCell::emitterCell()->className(), "CAEmitterCell");
    // The kind check takes superclasses into account, by the same names.
    EXPECT_TRUE(ca::ShapeLayer::layer()->isKindOfClass("CALayer"));
}

// Values written by key have to arrive in the typed property, whatever number type they came in.
TEST(Layer, PropertiesReadAndWriteByKey) {
    auto s = ca::ShapeLayer::layer();
    s->setValueForKey(ns::Value(cg::Rect{{1, 2}, {30, 40}}), "bounds");
    s->setValueForKey(ns::Value(0.5), "opacity");
    s->setValueForKey(ns::Value(3.0), "lineWidth");
    // The key is "hidden" although the getter is called `isHidden`.
    s->setValueForKey(ns::Value(true), "hidden");
    s->setValueForKey(ns::Value(cg::Color{1, 0, 0, 1}), "strokeColor");
    // Integers in the list are stored as doubles.
    s->setValueForKey(ns::Value(ns::Array{4, 3}), "lineDashPattern");
    EXPECT_EQ(s->bounds(), (cg::Rect{{1, 2}, {30, 40}}));
    EXPECT_EQ(s->opacity(), 0.5f);
    EXPECT_EQ(s->lineWidth(), 3);
    EXPECT_TRUE(s->isHidden());
    EXPECT_EQ(s->strokeColor().red, 1);
    EXPECT_EQ(s->lineDashPattern(), (std::vector<double>{4, 3}));
    EXPECT_EQ(s->valueForKey("lineWidth").toDouble(), 3);
    // Keys no property declares are kept on the layer.
    s->setValueForKey(ns::Value(true), "user");
    EXPECT_TRUE(s->valueForKey("user").toBool());
}

TEST(Layer, FrameFollowsPositionAnchorAndTransform) {
    auto l = makeLayer({{10, 20}, {100, 50}});
    // The centre of the frame: 10 + 100 / 2 and 20 + 50 / 2.
    EXPECT_EQ(l->position(), (cg::Point{60, 45}));
    EXPECT_EQ(l->bounds().size, (cg::Size{100, 50}));
    l->setAnchorPoint({0, 0});
    // Moving the anchor leaves the position alone, so the frame moves instead: its corner is now
    // where its centre was.
    EXPECT_EQ(l->frame(), (cg::Rect{{60, 45}, {100, 50}}));
    l->setAnchorPoint({0.5, 0.5});
    l->setTransform(ca::tm::rotation(M_PI / 2, 0, 0, 1));
    const cg::Rect f = l->frame();
    // The frame is the box around the turned layer. Width and height change places around the
    // position (60, 45): 60 - 25 = 35 and 45 - 50 = -5.
    EXPECT_NEAR(f.origin.x, 35, 1e-9);
    EXPECT_NEAR(f.origin.y, -5, 1e-9);
    EXPECT_NEAR(f.size.width, 50, 1e-9);
    EXPECT_NEAR(f.size.height, 100, 1e-9);
}

TEST(Layer, TreeOperations) {
    auto root = Layer::layer();
    auto a = makeLayer({}, "a"), b = makeLayer({}, "b"), c = makeLayer({}, "c"), d = makeLayer({}, "d");
    root->addSublayer(a);
    root->addSublayer(b);
    // The order is now a, c, b; adding d above b makes it a, c, b, d.
    root->insertSublayer(c, 1);
    ASSERT_EQ(root->sublayers().size(), 3u);
    EXPECT_EQ(root->sublayers()[1], c);
    EXPECT_EQ(c->superlayer(), root);
    root->insertSublayerAbove(d, b.get());
    EXPECT_EQ(root->sublayers().back(), d);
    // The replacement is already a sublayer here. It leaves its old place and takes that of c,
    // giving a, d, b: three layers and not four.
    EXPECT_TRUE(root->replaceSublayer(c.get(), d));
    EXPECT_EQ(root->sublayers()[1], d);
    EXPECT_EQ(root->sublayers().size(), 3u);
    EXPECT_EQ(c->superlayer(), nullptr);
    // Adding to another parent moves the layer.
    a->addSublayer(b);
    EXPECT_EQ(root->sublayers().size(), 2u);
    // b now sits inside a and is still found from the root, so the search goes deeper than the
    // direct sublayers.
    EXPECT_EQ(root->sublayerNamed("b"), b);
    // A layer cannot become its own ancestor.
    b->addSublayer(root);
    EXPECT_EQ(root->superlayer(), nullptr);
    b->removeFromSuperlayer();
    EXPECT_TRUE(a->sublayers().empty());
    // Setting an empty list also clears the superlayer of those that were in it.
    root->setSublayers({});
    EXPECT_TRUE(root->sublayers().empty());
    EXPECT_EQ(d->superlayer(), nullptr);
}

// A drawing of some sublayers lends them to a bare root and takes them back to their places;
// each list announces one change, and a layer moved elsewhere meanwhile stays where it went.
TEST(Layer, LentSublayersGoBackToTheirPlaces) {
    auto backing = Layer::layer(), root = Layer::layer(), elsewhere = Layer::layer();
    std::vector<std::shared_ptr<Layer>> all;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        all.push_back(makeLayer({}, name));
        backing->addSublayer(all.back());
    }
    // Joins the sublayers' names in order, so that one string checks both membership and sequence.
    auto names = [](const Layer& parent) {
        QString out;
        for (const auto& l : parent.sublayers())
            out += l->name();
        return out;
    };
    int announced = 0;
    auto token = backing->observe("sublayers", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++announced; });
    // The predicate picks b, d and e. The result records what was lent, and the same value has to
    // be handed to `takeBackSublayers`.
    const Layer::LentSublayers lent =
        backing->lendSublayers(*root, [](const Layer& l) { return l.name() == "b" || l.name() == "d" || l.name() == "e"; });
    EXPECT_EQ(names(*backing), "ac");
    EXPECT_EQ(names(*root), "bde");
    EXPECT_EQ(all[1]->superlayer(), root);
    // Three layers moved, one announcement.
    EXPECT_EQ(announced, 1);
    // This takes d from the root, not from `backing`, whose list therefore announces nothing.
    elsewhere->addSublayer(all[3]);
    backing->takeBackSublayers(*root, lent);
    // b returns between a and c, and e goes to the end although d, which stood before it, is gone.
    EXPECT_EQ(names(*backing), "abce");
    EXPECT_EQ(names(*elsewhere), "d");
    EXPECT_TRUE(root->sublayers().empty());
    EXPECT_EQ(all[4]->superlayer(), backing);
    EXPECT_EQ(announced, 2);
}

// A mask is tied to its layer by `maskedLayer` and has no superlayer. Code that walks up a tree
// has to follow both links.
TEST(Layer, MaskIsNotASublayer) {
    auto l = makeLayer({{0, 0}, {10, 10}});
    auto m = makeLayer({{0, 0}, {5, 5}});
    l->setMask(m);
    EXPECT_TRUE(l->sublayers().empty());
    EXPECT_EQ(m->superlayer(), nullptr);
    EXPECT_EQ(m->maskedLayer(), l);
    l->setMask(nullptr);
    // Clearing the mask clears the link back, so the former mask does not go on pointing at the
    // layer.
    EXPECT_EQ(m->maskedLayer(), nullptr);
}

// Timed values anywhere above a layer, through superlayers and the layer it masks, change
// what it presents; timed values below it or beside it do not.
TEST(Layer, TimedValuesInChainLookUpThroughSuperlayersAndMaskedLayers) {
    auto root = makeLayer({{0, 0}, {100, 100}});
    auto parent = makeLayer({{0, 0}, {50, 50}});
    auto masked = makeLayer({{0, 0}, {40, 40}});
    auto mask = makeLayer({{0, 0}, {20, 20}});
    auto leaf = makeLayer({{0, 0}, {10, 10}});
    auto sibling = makeLayer({{0, 0}, {10, 10}});
    root->addSublayer(parent);
    parent->addSublayer(masked);
    parent->addSublayer(sibling);
    masked->setMask(mask);
    mask->addSublayer(leaf);
    // Neither begin time nor duration is set: the question is whether an animation is attached,
    // not what it shows at some moment.
    const auto timed = [](const std::shared_ptr<ca::Layer>& l) {
        auto a = ca::BasicAnimation::animationWithKeyPath("opacity");
        a->setToValue(0.0);
        l->addAnimation(a, "fade");
    };
    EXPECT_FALSE(leaf->hasTimedValuesInChain());
    // This animation stays to the end, so each later result also shows that a sibling has no
    // influence.
    timed(sibling);
    EXPECT_FALSE(leaf->hasTimedValuesInChain()) << "beside";
    EXPECT_FALSE(root->hasTimedValuesInChain()) << "below";
    timed(root);
    // The way up goes from the leaf to the mask, on to the layer it masks, then the parent and the
    // root.
    EXPECT_TRUE(leaf->hasTimedValuesInChain()) << "through the mask to the root";
    // Removed first, so that the next positive answer can come only from the masked layer.
    root->removeAllAnimations();
    timed(masked);
    EXPECT_TRUE(leaf->hasTimedValuesInChain()) << "the layer the mask masks";
    // Two layers below the parent are timed now, and neither counts for it.
    EXPECT_FALSE(parent->hasTimedValuesInChain());
    masked->removeAllAnimations();
    timed(leaf);
    EXPECT_TRUE(leaf->hasTimedValuesInChain()) << "itself";
}

// `convertPointToLayer` takes a point out of the receiver into the given layer; `convertPoint`
// brings one from the given layer into the receiver. Passing the wrong one of the two shifts the
// result the opposite way.
TEST(Layer, ConvertPointBetweenLayers) {
    auto root = makeLayer({{0, 0}, {200, 200}});
    auto a = makeLayer({{10, 20}, {100, 100}});
    auto b = makeLayer({{5, 5}, {50, 50}});
    root->addSublayer(a);
    a->addSublayer(b);
    // The offsets add up: 10 + 5 and 20 + 5.
    EXPECT_EQ(b->convertPointToLayer({0, 0}, root.get()), (cg::Point{15, 25}));
    EXPECT_EQ(root->convertPoint({0, 0}, b.get()), (cg::Point{15, 25}));
    EXPECT_EQ(b->convertPoint({15, 25}, root.get()), (cg::Point{0, 0}));
    // Null stands for the space at the top of the tree, which here coincides with the root's.
    EXPECT_EQ(b->convertPoint({15, 25}, nullptr), (cg::Point{0, 0}));
    // Rotated a quarter turn about its centre.
    a->setTransform(ca::tm::rotation(M_PI / 2, 0, 0, 1));
    // The centre of a lies at (60, 70) in the root. The point is 50 to the right of it, which the
    // quarter turn makes 50 below: (60, 120).
    const cg::Point p = a->convertPointToLayer({100, 50}, root.get());
    EXPECT_NEAR(p.x, 60, 1e-9);
    EXPECT_NEAR(p.y, 120, 1e-9);
    const cg::Point back = a->convertPoint(p, root.get());
    EXPECT_NEAR(back.x, 100, 1e-9);
    EXPECT_NEAR(back.y, 50, 1e-9);
    // The turned square still covers 10 to 110 across, since a quarter turn about its centre maps
    // it onto itself.
    const cg::Rect r = root->convertRect({{0, 0}, {100, 100}}, a.get());
    EXPECT_NEAR(r.origin.x, 10, 1e-9);
    EXPECT_NEAR(r.size.width, 100, 1e-9);
}

TEST(Layer, ConvertPointThroughPerspective) {
    auto root = makeLayer({{0, 0}, {200, 200}});
    auto a = makeLayer({{0, 0}, {200, 200}});
    root->addSublayer(a);
    cg::Transform3D persp;
    persp.m34 = -1.0 / 500;
    // The rotation comes first, because the perspective divides by a depth that the points get
    // only by being turned.
    a->setTransform(ca::tm::multiply(ca::tm::rotation(M_PI / 4, 0, 1, 0), persp));
    // Going back is more than a plain inverse: the point in the root has lost its depth, which
    // must be found again from the tilted plane. Two points on different sides of the axis check
    // this.
    for (cg::Point p : {cg::Point{10, 30}, cg::Point{150, 170}}) {
        const cg::Point inRoot = a->convertPointToLayer(p, root.get());
        const cg::Point back = a->convertPoint(inRoot, root.get());
        EXPECT_NEAR(back.x, p.x, 1e-9);
        EXPECT_NEAR(back.y, p.y, 1e-9);
    }
    // The centre stays put; a point right of it is foreshortened.
    EXPECT_NEAR(a->convertPointToLayer({100, 100}, root.get()).x, 100, 1e-9);
    const double x = a->convertPointToLayer({200, 100}, root.get()).x;
    // Turning alone would put the point at about 170.7. It also moves away from the viewer, and
    // the perspective draws it further in, to about 162.
    EXPECT_LT(x, 100 + 100 * std::cos(M_PI / 4) + 1e-9);
}

TEST(Layer, TransformSubKeysReadInSinglePrecision) {
    auto l = Layer::layer();
    l->setValueForKeyPath(ns::Value(M_PI / 2), "transform.rotation.z");
    // This is pi / 2 rounded to a float and widened again. The comparison is exact on purpose: a
    // component read in double precision would fail it.
    EXPECT_EQ(l->valueForKeyPath("transform.rotation.z").toDouble(), 1.5707963705062866);
    // Without an axis, rotation means rotation about z.
    EXPECT_EQ(l->valueForKeyPath("transform.rotation").toDouble(), 1.5707963705062866);
    l->setValueForKeyPath(ns::Value(2.0), "transform.scale.x");
    EXPECT_NEAR(l->valueForKeyPath("transform.scale.x").toDouble(), 2, 1e-6);
    // Writing the scale takes the matrix apart and builds it again, so the angle comes back only
    // to within rounding.
    EXPECT_NEAR(l->valueForKeyPath("transform.rotation.z").toDouble(), M_PI / 2, 1e-6);
    l->setValueForKeyPath(ns::Value(7.0), "transform.translation.x");
    // The translation is neither turned nor scaled by the parts already set.
    EXPECT_EQ(l->transform().m41, 7);
    // The whole translation reads as a size that holds its x and y.
    EXPECT_EQ(l->valueForKeyPath("transform.translation").toSize(), (cg::Size{7, 0}));
    l->setValueForKeyPath(ns::Value(12.0), "position.x");
    l->setValueForKeyPath(ns::Value(30.0), "bounds.size.width");
    EXPECT_EQ(l->position().x, 12);
    EXPECT_EQ(l->bounds().size.width, 30);
    EXPECT_EQ(l->valueForKeyPath("bounds.size.width").toDouble(), 30);
}

// The replicator's own transform answers the same component keys as a layer's, and writing the
// translation leaves the angle bit for bit as it was.
TEST(Layer, ReplicatorInstanceTransformSubKeys) {
    auto r = ca::ReplicatorLayer::layer();
    r->setValueForKeyPath(ns::Value(M_PI / 2), "instanceTransform.rotation.z");
    r->setValueForKeyPath(ns::Value(20.0), "instanceTransform.translation.x");
    EXPECT_EQ(r->valueForKeyPath("instanceTransform.rotation.z").toDouble(), 1.5707963705062866);
    EXPECT_EQ(r->instanceTransform().m41, 20);
}

TEST(Layer, NamedElementsByKeyPath) {
    auto e = ca::EmitterLayer::layer();
    auto cell = ca::EmitterCell::emitterCell();
    cell->setName("spark");
    auto inner = ca::EmitterCell::emitterCell();
    inner->setName("trail");
    cell->setEmitterCells({inner});
    e->setEmitterCells({cell});
    // Written through the model, a key path changes the cell object itself, as the caller's own
    // pointer shows; an animation on the same path leaves it alone.
    e->setValueForKeyPath(ns::Value(42.0), "emitterCells.spark.birthRate");
    EXPECT_EQ(cell->birthRate(), 42.0f);
    EXPECT_EQ(e->valueForKeyPath("emitterCells.spark.birthRate").toDouble(), 42.0);
    // Names can be chained: the cell named "trail" is looked up among the cells of "spark".
    e->setValueForKeyPath(ns::Value(3.0), "emitterCells.spark.emitterCells.trail.velocity");
    EXPECT_EQ(inner->velocity(), 3.0);
    cell->setValueForKey(ns::Value("starImage"), "imageName");
    EXPECT_EQ(cell->valueForKey("imageName").toString(), "starImage");
    // The search by name also finds cells nested in other cells.
    EXPECT_EQ(e->cellNamed("trail"), inner);

    auto l = Layer::layer();
    auto blur = ca::Filter::filterWithType("gaussianBlur", "filter");
    l->setBackgroundFilters({ns::Value(blur)});
    l->setValueForKeyPath(ns::Value(4.0), "backgroundFilters.filter.inputRadius");
    EXPECT_EQ(blur->inputDouble("inputRadius"), 4.0);
    EXPECT_EQ(l->valueForKeyPath("backgroundFilters.filter.inputRadius").toDouble(), 4.0);
}

// Counts displays instead of drawing, and declares one custom key whose change calls for a new
// display.
class DrawnLayer : public Layer {
public:
    // Other keys go on to the base class, so its own display keys keep working.
    bool needsDisplayForKey(const QString& key) const override { return key == "_obj1" || Layer::needsDisplayForKey(key); }
    void display() override { ++displays; }
    int displays = 0;
};

TEST(Layer, SubclassHooks) {
    auto l = std::make_shared<DrawnLayer>();
    // Setting a key that `needsDisplayForKey` accepts marks the layer; nothing is drawn until
    // `displayIfNeeded`.
    l->setValueForKey(ns::Value(1.0), "_obj1");
    EXPECT_TRUE(l->needsDisplay());
    l->displayIfNeeded();
    EXPECT_EQ(l->displays, 1);
    // Displaying clears the mark, so a second `displayIfNeeded` would do nothing.
    EXPECT_FALSE(l->needsDisplay());
    l->setOpacity(0.5f);
    // Opacity applies to content already drawn and needs no new display.
    EXPECT_FALSE(l->needsDisplay());
}

// Typed properties, the name and values under undeclared keys go into the copy. Sublayers stay
// behind, since a layer can have just one parent.
TEST(Layer, CopyCarriesPropertiesNotTree) {
    auto s = ca::ShapeLayer::layer();
    s->setLineWidth(4);
    s->setName("n");
    s->setValueForKey(ns::Value(5), "user");
    s->addSublayer(Layer::layer());
    auto c = s->copyAs<ca::ShapeLayer>();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->lineWidth(), 4);
    EXPECT_EQ(c->name(), "n");
    EXPECT_EQ(c->valueForKey("user").toInteger(), 5);
    EXPECT_TRUE(c->sublayers().empty());
}

} // namespace

namespace {

// An app-style subclass: its own stored, animatable property and presentation copies that
// carry it.
class GlowLayer : public ca::Layer {
    // The two declarations need their counterparts below: the class definition that registers the
    // properties, and `animatableTable`.
    NS_DECLARE_CLASS(GlowLayer)
    CA_DECLARE_LAYER(GlowLayer, ca::Layer)
public:
    GlowLayer() = default;
    // Used for copies, presentation copies among them. A stored property has to be carried over
    // here, or the copy would start from its initial 0.
    GlowLayer(const GlowLayer& other, CopyTag tag) : Layer(other, tag), glow_(other.glow_) {}
    double glow() const { return glow_; }
    // The name passed has to match the key registered below, since observers and the display check
    // go by it.
    void setGlow(double v) { setLayerProperty(glow_, v, QStringLiteral("glow")); }
    bool needsDisplayForKey(const QString& key) const override { return key == "glow"; }

private:
    double glow_ = 0;
};

// The body ties the key to the field, its getter and its setter, and archives it as a double. The
// string is the class name seen at run time, which differs from the C++ name.
NS_DEFINE_CLASS_NAMED(GlowLayer, ca::Layer, "TestGlowLayer") {
    ca::animatable(cls, "glow", [](GlowLayer& l) -> auto& { return l.glow_; }, &GlowLayer::glow, &GlowLayer::setGlow)
        .archive("glow", ns::Coder::Double);
}

ca::AnimatableTable& GlowLayer::animatableTable() {
    // Built on first use, and this class's own: the inherited properties are not in it and are
    // still found by key.
    static ca::AnimatableTable table;
    return table;
}

TEST(Layer, SubclassPropertiesAnimateAndCopy) {
    auto l = std::make_shared<GlowLayer>();
    l->setGlow(2);
    EXPECT_TRUE(l->needsDisplay());
    EXPECT_EQ(l->valueForKey("glow").toDouble(), 2);
    EXPECT_EQ(l->valueForKey("opacity").toDouble(), 1);
    auto a = ca::BasicAnimation::animationWithKeyPath("glow");
    a->setToValue(6.0);
    a->setDuration(1);
    a->setBeginTime(10);
    l->addAnimation(a, "glow");
    // The checked cast proves that the presentation is a `GlowLayer` and not a plain `Layer` that
    // has lost the property.
    auto p = std::dynamic_pointer_cast<GlowLayer>(l->presentationLayer(10.5));
    ASSERT_TRUE(p);
    // Half a second after the begin at 10: halfway from the model's 2 to 6.
    EXPECT_EQ(p->glow(), 4);
    EXPECT_EQ(p->className(), "TestGlowLayer");
    EXPECT_EQ(l->glow(), 2);
}

} // namespace

namespace {

TEST(Layer, ChangesAreObservable) {
    auto l = Layer::layer();
    std::vector<QString> seen;
    auto token = l->observe("opacity", ns::ObservingOptionNew,
                            [&](const QString& key, ns::Object*, const ns::Change& c) {
                                seen.push_back(key + "=" + QString::number(c.newValue.toDouble()));
                            });
    // Nobody sets the frame in this test. It is announced because it depends on the position,
    // while the opacity changes do not touch it.
    auto frameToken = l->observe("frame", 0, [&](const QString& key, ns::Object*, const ns::Change&) { seen.push_back(key); });
    l->setOpacity(0.5f);
    l->setOpacity(0.5f); // no change: announced all the same, like every set
    l->setValueForKeyPath(ns::Value(3.0), "position.x");
    EXPECT_EQ(seen, (std::vector<QString>{"opacity=0.5", "opacity=0.5", "frame"}));
}

// A list handed over to a setter is moved in, and observed as a copied one is: each set is
// announced, an equal one too, and a copied list stays the caller's.
TEST(Layer, ListsHandedOverAreObservedAsCopiedOnesAre) {
    auto g = ca::GradientLayer::layer();
    std::vector<std::size_t> seen;
    // The observer reads the list while being told, so a size of 3 shows that the new list is in
    // place before the announcement.
    auto token = g->observe("colors", 0, [&](const QString&, ns::Object*, const ns::Change&) { seen.push_back(g->colors().size()); });
    const std::vector<cg::Color> two{{1, 0, 0, 1}, {0, 0, 1, 1}};
    std::vector<cg::Color> copied = two;
    // A named vector is copied, the two calls after it pass temporaries. The caller's vector must
    // still equal `two` afterwards.
    g->setColors(copied);
    g->setColors(std::vector<cg::Color>(two));
    g->setColors({{0, 1, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}});
    EXPECT_EQ(copied, two);
    EXPECT_EQ(seen, (std::vector<std::size_t>{2, 2, 3}));
    EXPECT_EQ(g->colors().back(), (cg::Color{0, 0, 0, 1}));

    // Set on a presentation copy, a list is stored there alone.
    auto shape = ca::ShapeLayer::layer();
    shape->setLineDashPattern({4, 2});
    auto presentation = std::dynamic_pointer_cast<ca::ShapeLayer>(shape->presentationLayer(0));
    ASSERT_TRUE(presentation);
    // Had the two layers shared the list, the model's pattern would change as well.
    presentation->setLineDashPattern({1, 1, 1});
    EXPECT_EQ(presentation->lineDashPattern(), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(shape->lineDashPattern(), (std::vector<double>{4, 2}));
}

} // namespace

namespace {

// Shadows, contents, filters, timing and the sublayer transform are kept apart from the rest
// of a layer and shared with its copies until one of them changes: a change on either side
// must stay on that side, animated values stay in the presentation, and every set is
// announced, one to the initial value too.
TEST(Layer, RarePropertiesStayWithTheLayerThatSetsThem) {
    struct Case {
        const char* key;
        ns::Value first, second, animatedTo;
        // From `first` to `animatedTo`, for example 0.25 to 1.0 gives 0.625.
        double at;  // the animated value halfway, for numbers
    } cases[] = {
        {"shadowOpacity", ns::Value(0.25), ns::Value(0.75), ns::Value(1.0), 0.625},
        {"shadowRadius", ns::Value(2.0), ns::Value(8.0), ns::Value(4.0), 3.0},
        {"contentsScale", ns::Value(2.0), ns::Value(3.0), ns::Value(4.0), 3.0},
        {"beginTime", ns::Value(1.0), ns::Value(2.0), ns::Value(), 0},
        {"speed", ns::Value(2.0), ns::Value(0.5), ns::Value(), 0},
        {"fillMode", ns::Value(QStringLiteral("forwards")), ns::Value(QStringLiteral("both")), ns::Value(), 0},
        {"contentsGravity", ns::Value(QStringLiteral("center")), ns::Value(QStringLiteral("top")), ns::Value(), 0},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromUtf8(c.key);
        auto layer = ca::ShapeLayer::layer();
        const ns::Value initial = layer->valueForKey(key);
        std::vector<QString> seen;
        auto token = layer->observe(key, 0, [&](const QString& k, ns::Object*, const ns::Change&) { seen.push_back(k); });
        layer->setValueForKey(initial, key);  // the initial value: announced all the same
        EXPECT_EQ(seen.size(), 1u) << c.key;
        layer->setValueForKey(c.first, key);
        EXPECT_EQ(seen.size(), 2u) << c.key;
        auto copy = layer->copyAs<ca::ShapeLayer>();
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->valueForKey(key), c.first) << c.key;
        // Until now the copy may share its storage with the layer; this write has to part them.
        copy->setValueForKey(c.second, key);
        EXPECT_EQ(layer->valueForKey(key), c.first) << c.key;
        // The reverse direction: going back to the initial value must not take the copy's value
        // with it.
        layer->setValueForKey(initial, key);
        EXPECT_EQ(copy->valueForKey(key), c.second) << c.key;
        EXPECT_EQ(layer->valueForKey(key), initial) << c.key;
        if (c.animatedTo.isNil())
            continue;
        // The layer was just reset, and the animation, having no from value, starts at what the
        // model holds.
        layer->setValueForKey(c.first, key);
        auto a = ca::BasicAnimation::animationWithKeyPath(key);
        a->setToValue(c.animatedTo);
        a->setDuration(1);
        a->setBeginTime(10);
        layer->addAnimation(a, "a");
        auto shown = layer->presentationLayer(10.5);
        EXPECT_DOUBLE_EQ(shown->valueForKey(key).toDouble(), c.at) << c.key;
        EXPECT_EQ(layer->valueForKey(key), c.first) << c.key;
        EXPECT_EQ(copy->valueForKey(key), c.second) << c.key;
    }
    // A sublayer transform set on a copy moves the copy's sublayers only.
    auto parent = Layer::layer();
    parent->setBounds({0, 0, 10, 10});
    auto child = makeLayer({0, 0, 2, 2});
    parent->addSublayer(child);
    auto twin = parent->copyAs<Layer>();
    twin->setSublayerTransform(cg::Transform3D::makeScale(2, 2, 1));
    EXPECT_TRUE(ca::tm::isIdentity(parent->sublayerTransform()));
    // With an identity transform the child's point maps to itself; the twin's scale would move it
    // if it reached the parent.
    EXPECT_EQ(child->convertPointToLayer({1, 1}, parent.get()), (cg::Point{1, 1}));
}

// Whoever shows a tree hears of animations added to or taken from its layers, as of their
// properties: an animation changes what is drawn without a property changing.
TEST(Layer, AnimationsAddedAndRemovedAreTreeChanges) {
    auto root = makeLayer({0, 0, 100, 100});
    auto child = makeLayer({10, 10, 20, 20});
    root->addSublayer(child);
    int told = 0;
    // Registered on the root while the animations go onto its child, so the news has to travel up
    // the tree.
    const int handler = Layer::addTreeChangeHandler(root.get(), [&told] { ++told; });
    auto fade = ca::BasicAnimation::animationWithKeyPath("opacity");
    fade->setFromValue(1.0);
    fade->setToValue(0.0);
    fade->setDuration(1);

    struct Step {
        const char* what;
        std::function<void()> change;
        bool tells;
    };
    // The steps run in order and lean on each other: the second removes what the first added, the
    // third then finds nothing, and the fourth gives the fifth something to remove. Removing
    // nothing must stay silent.
    const Step steps[] = {
        {"an animation added", [&] { child->addAnimation(fade, QStringLiteral("fade")); }, true},
        {"one removed by its key", [&] { child->removeAnimationForKey(QStringLiteral("fade")); }, true},
        {"a key that names none", [&] { child->removeAnimationForKey(QStringLiteral("fade")); }, false},
        {"one added without a key", [&] { child->addAnimation(fade, {}); }, true},
        {"all removed", [&] { child->removeAllAnimations(); }, true},
        {"all removed from a layer that has none", [&] { child->removeAllAnimations(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        told = 0;
        step.change();
        // A step may tell more than once; only whether it tells at all is checked.
        EXPECT_EQ(told > 0, step.tells);
    }
    // The handler refers to the local `told`, so it has to go before this function returns.
    Layer::removeTreeChangeHandler(handler);
}

} // namespace
