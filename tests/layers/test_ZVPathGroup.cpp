/*
 * Exercises ZVPathGroup from creation to live layer: factories set kind, shape type and defaults,
 * the first layer() call builds the matching platform layer, and later setters must change the
 * model and that layer together. The first group of tests works mostly without a canvas and covers
 * names, identifiers, conversion and transforms. The second puts groups on the fixture's canvas,
 * because undo, delayed preview refreshes and rebuilds are observed there. Order matters in many
 * cases: a value set before the first layer() call tests building, while one set afterwards tests
 * updating a layer that already exists.
 */
#include "layers/ZVPathGroup.h"

#include "foundation/ColorHexString.h"

#include "LayersTestSupport.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVDrawableLayer.h"
#include "layers/ZVEffectLayer.h"
#include "layers/ZVEmitterCell.h"
#include "layers/ZVWEmitter.h"
#include "layers/ZVWReplicator.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/cg/AttributedString.h"
#include "platform/ca/TransformLayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>

namespace {

using layerstest::LayersTest;

// A canvas that numbers shared names as the real one does: "aLayer", then aLayer2 …
struct NamingCanvas : layerstest::FakeCanvas, PMPathViewModelInterface {
    using FakeCanvas::FakeCanvas;
    // Names already in use. A test can fill it beforehand to force a numbered result, and each
    // name handed out is added to it.
    std::set<QString> taken;
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    std::vector<std::shared_ptr<PMPathGroup>>& pathContainers() override { return roots; }
    void setSelectedBezierElement(const std::shared_ptr<PMBezierElement>&) override {}
    std::shared_ptr<PMSelectBezierElementArray> selectBezierElementArray() override { return nullptr; }
    std::shared_ptr<PMKnobsInterface> knobs() override { return nullptr; }
    // Returns the base itself if it is free, otherwise appends 2, 3 and so on until a name is
    // unused. With "aLayer" and "aLayer2" taken, the loop tries both and stops at "aLayer3".
    // Because the result is recorded as taken, asking twice with the same base gives two different
    // names, so a caller that wants a stable name has to keep the first answer.
    QString sharedNumberedVarName(const QString& base) override {
        QString n = base;
        for (int i = 2; taken.count(n); ++i)
            n = base + QString::number(i);
        taken.insert(n);
        return n;
    }
};

class ZVPathGroupTest : public LayersTest {};

// One row of the factory table. The group is made through a function so that creation happens
// inside the row's trace scope, and a failure there is reported with its label. An empty
// defaultName means the name is not checked for that row.
struct FactoryCase {
    const char* what;
    std::function<std::shared_ptr<ZVPathGroup>()> make;
    ZVLayerKind kind;
    std::int32_t shapeType;
    QString defaultName;
};

// Every factory gives its kind, shape type, anchor (0.5, 0.5), full opacity and a layer that
// may build its live layer at once.
TEST_F(ZVPathGroupTest, FactoriesGiveKindShapeTypeAndAnchor) {
    // The lambdas below capture this by reference, so it has to stay in scope for as long as the
    // table is used.
    const cg::Rect frame{10, 20, 100, 60};
    const std::vector<FactoryCase> cases = {
        {"shape", [] { return ZVPathGroup::makeRect(); }, ZVLayerKindShape, PMShapeTypeRect, "rectangle"},
        {"oval", [] { return ZVPathGroup::makeOval(); }, ZVLayerKindShape, PMShapeTypeOval, ""},
        {"text", [&] { return ZVPathGroup::pathTextWithText("Hi", frame, {}); }, ZVLayerKindText, PMShapeTypeText, ""},
        {"basic", [&] { return ZVPathGroup::pathWithBasicLayerFrame(frame, {}); }, ZVLayerKindBasic, 11, "aLayer"},
        {"replicator", [&] { return ZVPathGroup::pathWithReplicatorLayerFrame(frame, {}); }, ZVLayerKindReplicator, 10,
         "replicator"},
        {"emitter", [&] { return ZVPathGroup::pathWithEmitterLayerFrame(frame, {}); }, ZVLayerKindEmitter, 10, "emitter"},
        {"transform", [] { return ZVPathGroup::pathWithTransformLayer(); }, ZVLayerKindTransform, 10, "transform"},
        {"effect", [&] { return ZVPathGroup::pathWithEffectLayerFrame(frame, {}); }, ZVLayerKindEffect, 11, "effect"},
        {"view", [&] { return ZVPathGroup::pathWithUIViewLayerFrame(frame, {}); }, ZVLayerKindView, 11, "aView"},
        {"drawable", [&] { return ZVPathGroup::pathWithDrawableLayerFrame(frame); }, ZVLayerKindDrawable, 11, "custom"},
    };
    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<ZVPathGroup> g = c.make();
        // A fatal check, since the lines after it dereference the group. It ends the whole test,
        // so later rows do not run after a null result.
        ASSERT_TRUE(g);
        EXPECT_EQ(g->layerType(), c.kind);
        EXPECT_EQ(g->shapeType(), c.shapeType);
        EXPECT_EQ(g->anchorPoint(), cg::Point(0.5, 0.5));
        EXPECT_DOUBLE_EQ(g->fillColorOpacity(), 1.0);
        EXPECT_TRUE(g->safeToInitLayer());
        if (!c.defaultName.isEmpty())
            EXPECT_EQ(g->name(), c.defaultName);
    }
}

TEST_F(ZVPathGroupTest, PlainInitAndFactoryStyleDefaults) {
    // Plain init differs from the factories in its anchor, which is (0, 0) instead of (0.5, 0.5).
    // Code that creates a group this way has to set the anchor itself if it needs a centred one.
    auto plain = ZVPathGroup::init();
    EXPECT_EQ(plain->layerType(), ZVLayerKindBasic);
    EXPECT_EQ(plain->anchorPoint(), cg::Point(0, 0));
    EXPECT_DOUBLE_EQ(plain->fillColorOpacity(), 1.0);

    // The default border depends on the kind: view and basic layers start at width 0, a rectangle
    // shape at 1. The view has a border colour even though nothing of it shows at width 0.
    auto view = ZVPathGroup::pathWithUIViewLayerFrame({0, 0, 40, 40}, {});
    EXPECT_EQ(view->fillColor(), *colorWithHexString("#ABBEDA"));
    EXPECT_EQ(view->borderColor(), *colorWithHexString("#000000"));
    EXPECT_DOUBLE_EQ(view->borderWidth(), 0);
    EXPECT_DOUBLE_EQ(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 40, 40}, {})->borderWidth(), 0);
    EXPECT_DOUBLE_EQ(ZVPathGroup::makeRect()->borderWidth(), 1);
}

// While the base class initialises nothing is built and the layer has no name.
TEST_F(ZVPathGroupTest, NothingIsBuiltUntilSafe) {
    auto g = ZVPathGroup::makeRect();
    // The factory returns a group that is already allowed to build, so the flag is lowered by
    // hand, and before any layer() call, because a layer built earlier would be kept. The empty
    // name is due to the flag too: the same factory otherwise gives "rectangle".
    g->_setSafeToInitLayer(false);
    EXPECT_FALSE(g->layer());
    EXPECT_TRUE(g->name().isEmpty());
    g->_setSafeToInitLayer(true);
    ASSERT_TRUE(g->layer());
    // Two calls must return the same object. The layer is built on first demand and then kept, so
    // references held elsewhere stay valid.
    EXPECT_EQ(g->layer(), g->layer());
}

// On a canvas default names are numbered; off a canvas the base stays as it is.
TEST_F(ZVPathGroupTest, DefaultNamesAreNumberedByTheCanvas) {
    auto canvas = std::make_shared<NamingCanvas>(&loop);
    canvas->taken = {"aLayer", "aLayer2"};
    // The group is created before it has a canvas, and its name is first read only after
    // setPathView, so the canvas's numbering applies.
    auto g = ZVPathGroup::pathWithBasicLayerFrame({0, 0, 40, 40}, {});
    g->setPathView(canvas);
    EXPECT_EQ(g->name(), "aLayer3");
    // The second read guards against asking the canvas again. By now "aLayer3" is taken as well,
    // so a fresh request would return "aLayer4" and the name would change on each read.
    EXPECT_EQ(g->name(), "aLayer3");
}

TEST_F(ZVPathGroupTest, GeneratedNames) {
    auto g = ZVPathGroup::pathWithBasicLayerFrame({0, 0, 40, 40}, {});
    g->setNameWithoutNotification("myLayer");
    EXPECT_EQ(g->varMethodName(), "myLayer");
    EXPECT_EQ(g->animationName(), "myLayerAnimation");
    // The rename comes after animationName() was read but before the other generated names are.
    // That is why the first keeps "myLayer" while the rest are formed from "other".
    g->setNameWithoutNotification("other");
    EXPECT_EQ(g->animationName(), "myLayerAnimation");  // kept once asked for
    EXPECT_EQ(g->gradientAnimationName(), "otherGradientAnim");
    EXPECT_EQ(g->maskAnimationName(), "otherMaskAnimation");
    EXPECT_EQ(g->gradientVarName(), "otherGradient");
    EXPECT_EQ(g->maskLayerVarName(), "otherMask");
    EXPECT_TRUE(g->parentEffectAnimationName().isEmpty());

    auto wave = ZVPathGroup::pathWithEffectLayerFrame({0, 0, 40, 40}, {});
    wave->setNameWithoutNotification("wave");
    // An effect layer has two animation names: animationName() refers to its sublayers, and the
    // plain "waveAnimation" form moves to parentEffectAnimationName(). For the basic layer above,
    // that second name is empty.
    EXPECT_EQ(wave->animationName(), "waveSublayersAnimation");
    EXPECT_EQ(wave->parentEffectAnimationName(), "waveAnimation");
    EXPECT_TRUE(ZVPathGroup::pathWithEmitterLayerFrame({0, 0, 4, 4}, {})->description().contains("Type:(null)"));
}

TEST_F(ZVPathGroupTest, UniqueIdentifiersAreStableAndDistinct) {
    auto a = ZVPathGroup::makeRect();
    auto b = ZVPathGroup::makeRect();
    const QString id = a->uniqueIdentifier();
    EXPECT_TRUE(id.startsWith('p'));
    // One character for the leading p and 36 for the rest.
    EXPECT_EQ(id.size(), 37);
    EXPECT_EQ(a->uniqueIdentifier(), id);
    EXPECT_NE(b->uniqueIdentifier(), id);
}

// Each kind builds its live layer class, with the common tail on every one.
TEST_F(ZVPathGroupTest, EachKindBuildsItsLiveLayer) {
    const cg::Rect frame{0, 0, 80, 40};
    auto shape = ZVPathGroup::makeRect();
    auto text = ZVPathGroup::pathTextWithText("Hello", frame, {});
    auto basic = ZVPathGroup::pathWithBasicLayerFrame(frame, {});
    auto replicator = ZVPathGroup::pathWithReplicatorLayerFrame(frame, {});
    auto emitter = ZVPathGroup::pathWithEmitterLayerFrame(frame, {});
    auto transform = ZVPathGroup::pathWithTransformLayer();
    auto effect = ZVPathGroup::pathWithEffectLayerFrame(frame, {});
    auto view = ZVPathGroup::pathWithUIViewLayerFrame(frame, {});
    auto drawable = ZVPathGroup::pathWithDrawableLayerFrame(frame);

    EXPECT_TRUE(std::dynamic_pointer_cast<ca::ShapeLayer>(shape->layer()));
    EXPECT_TRUE(std::dynamic_pointer_cast<ca::TextLayer>(text->layer()));
    EXPECT_TRUE(std::dynamic_pointer_cast<ca::ReplicatorLayer>(replicator->layer()));
    EXPECT_TRUE(std::dynamic_pointer_cast<ca::EmitterLayer>(emitter->layer()));
    EXPECT_TRUE(std::dynamic_pointer_cast<ca::TransformLayer>(transform->layer()));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVEffectLayer>(effect->layer()));
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVDrawableLayer>(drawable->layer()));
    // The basic and view groups have no class check above, so this loop is where their live layers
    // are tested. The name "idx" is the same for every kind and is independent of the group's own
    // name, such as "rectangle" or "aView".
    for (const auto& g : {shape, text, basic, replicator, emitter, transform, effect, view, drawable}) {
        SCOPED_TRACE(g->layerType());
        std::shared_ptr<ca::Layer> live = g->layer();
        ASSERT_TRUE(live);
        EXPECT_EQ(live->name(), "idx");
        EXPECT_TRUE(live->valueForKey("user").toBool());
        EXPECT_EQ(live->anchorPoint(), cg::Point(0.5, 0.5));
        EXPECT_FLOAT_EQ(live->opacity(), 1.0f);
    }
    EXPECT_EQ(view->layer()->backgroundColor(), view->fillColor());
    EXPECT_EQ(replicator->replicatorLayer(), replicator->layer());
    EXPECT_TRUE(replicator->replicator());
    // replicatorLayer() also answers for the effect kind, returning the same object as layer().
    // For a shape it is null, so callers must check the result before using it.
    EXPECT_EQ(effect->replicatorLayer(), effect->layer());
    EXPECT_FALSE(shape->replicatorLayer());
    EXPECT_EQ(emitter->emitterLayer(), emitter->layer());
    // Fatal, because the next line takes the front of the cell list, which is undefined on an
    // empty one.
    ASSERT_TRUE(emitter->selectedEmitterCell());
    EXPECT_EQ(emitter->emitterLayer()->emitterCells().front()->name(), "emitterCell");
    // The mask layer is kept after the first request, like the live layer. A basic layer offers
    // one, a shape returns null.
    EXPECT_EQ(basic->maskLayer(), basic->maskLayer());
    EXPECT_TRUE(basic->maskLayer());
    EXPECT_FALSE(shape->maskLayer());
}

// A shape whose outline is text gets a plain layer; a rotation reaches the live transform.
TEST_F(ZVPathGroupTest, ShapeSetUp) {
    auto g = ZVPathGroup::makeRect();
    // Rotation and dash values are set before the first layer() call, so this tests that building
    // picks them up, not that the setters update an existing layer.
    g->_setRotation(90);
    g->setLineDash(5);
    // A gap of 0 leaves nothing between the dashes, so the line is solid and the pattern is
    // expected to be empty even though the dash length is 5.
    g->setLineGap(0);
    auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(g->layer());
    ASSERT_TRUE(shape);
    EXPECT_TRUE(shape->lineDashPattern().empty());
    EXPECT_DOUBLE_EQ(shape->lineWidth(), 1);
    ASSERT_TRUE(shape->path());
    EXPECT_EQ(shape->path()->bounds(), (cg::Rect{{0, 0}, {50, 50}}));
    // For a rotation about z, m12 is the sine of the angle: sin 90° = 1. The tolerance covers
    // rounding in the conversion from degrees to radians.
    EXPECT_NEAR(shape->transform().m12, 1.0, 1e-12);

    auto textShape = ZVPathGroup::makeRect();
    // The shape type has to change before layer() is first called, since the class of the live
    // layer is chosen when it is built.
    textShape->setShapeType(PMShapeTypeText);
    auto live = textShape->layer();
    ASSERT_TRUE(live);
    EXPECT_FALSE(std::dynamic_pointer_cast<ca::ShapeLayer>(live));
}

TEST_F(ZVPathGroupTest, ConversionFromPlainPathGroups) {
    auto group = PMPathGroup::make();
    group->setShapeType(PMShapeTypeGroup);
    group->addChild(PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, {}));
    group->addChild(PMPathGroup::pathRectWithFrame({20, 0, 10, 10}, {}));
    auto converted = ZVPathGroup::pathGroupFromPMPathGroup(*group);
    EXPECT_EQ(converted->layerType(), ZVLayerKindBasic);
    EXPECT_EQ(converted->shapeType(), PMShapeTypeGroup);
    ASSERT_EQ(converted->children().size(), 2u);
    // The children are held as the base type, so the cast proves that conversion went down the
    // tree. The group itself becomes a basic layer, while its rectangles become shapes.
    for (const auto& child : converted->children()) {
        auto layer = std::dynamic_pointer_cast<ZVPathGroup>(child);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->layerType(), ZVLayerKindShape);
    }
    // The source keeps its own path.
    EXPECT_EQ(group->children().front()->bezierPathBounds(), (cg::Rect{{0, 0}, {10, 10}}));

    auto frame = PMPathGroup::pathFrameWithframe({0, 0, 10, 10}, {});
    auto fromFrame = ZVPathGroup::pathGroupFromPMPathGroup(*frame);
    EXPECT_EQ(fromFrame->layerType(), ZVLayerKindBasic);
    EXPECT_EQ(fromFrame->anchorPoint(), cg::Point(0.5, 0.5));
}

// The transform values keyframes and generated code read: the layer's own transform carries
// its rotation, the instance transform is kept, and the replicator's live instance transform
// is decomposed; a layer without a replicator layer reads as the identity, not as zeros.
TEST_F(ZVPathGroupTest, TransformAccessors) {
    auto shape = ZVPathGroup::makeRect();
    shape->setRotation(90);
    // zvTransform() returns a new object on every call, as the inequality below checks, so it is a
    // snapshot. instanceTransform() returns the same object each time.
    std::shared_ptr<ZV3DTransform> own = shape->zvTransform();
    EXPECT_DOUBLE_EQ(own->zRotation(), 90);
    EXPECT_EQ(own->ownerPathGroup(), shape);
    EXPECT_NE(shape->zvTransform(), own);
    EXPECT_NEAR(own->transform().m12, 1.0, 1e-12);

    EXPECT_EQ(shape->instanceTransform(), shape->instanceTransform());
    EXPECT_EQ(shape->instanceTransform()->ownerPathGroup(), shape);

    std::shared_ptr<ZV3DTransform> none = shape->zvInstanceTransform();
    EXPECT_EQ(none->transform(), cg::Transform3D());
    EXPECT_DOUBLE_EQ(none->xScale(), 1);
    EXPECT_NE(shape->zvInstanceTransform(), none);

    auto replicator = ZVPathGroup::pathWithReplicatorLayerFrame({0, 0, 40, 40}, {});
    auto live = std::dynamic_pointer_cast<ca::ReplicatorLayer>(replicator->layer());
    ASSERT_TRUE(live);
    // The layer's own transform is given a scale of 2 as a decoy. If the accessor read it instead
    // of the instance transform, xScale would come out as 2 and not 0.5.
    live->setTransform(cg::Transform3D::makeScale(2, 2, 1));
    // Scale 0.5 with a turn of π/6 gives a first row of about (0.433, 0.25). Its length is 0.5,
    // the scale, and its angle is 30°, the rotation in degrees that the decomposition must
    // recover.
    live->setInstanceTransform(
        concat(cg::Transform3D::makeScale(0.5, 0.5, 1), cg::Transform3D::makeRotation(M_PI / 6, 0, 0, 1)));
    std::shared_ptr<ZV3DTransform> instance = replicator->zvInstanceTransform();
    EXPECT_EQ(instance->ownerPathGroup(), replicator);
    EXPECT_NEAR(instance->xScale(), 0.5, 1e-6);
    EXPECT_NEAR(instance->zRotation(), 30, 1e-4);
}

} // namespace

namespace {

class ZVPathGroupSetterTest : public LayersTest {};

// A text layer shows plain text in its foreground colour; attributed text carries the colour in
// its runs, so a new fill colour sets the attributed string again.
TEST_F(ZVPathGroupSetterTest, TextFillColourByTextMode) {
    const cg::Color red = cg::Color::colorWithSRGBRed(1, 0, 0, 1);
    for (bool normal : {true, false}) {
        SCOPED_TRACE(normal);
        auto g = ZVPathGroup::pathTextWithText("Hello", {0, 0, 80, 20}, {});
        g->setUseNormalText(normal);
        // Drops any layer built so far, so that layer() below builds one for the text mode just
        // chosen.
        g->setLayer(nullptr);
        onCanvas(g);
        auto text = std::dynamic_pointer_cast<ca::TextLayer>(g->layer());
        ASSERT_TRUE(text);
        EXPECT_EQ(text->string().kind() == ns::ValueKind::AttributedString, !normal);
        g->setFillColor(red);
        if (normal) {
            EXPECT_EQ(text->foregroundColor(), red);
            continue;
        }
        // Read after the colour change, because the setter replaces the string and one fetched
        // earlier would still hold the old colour.
        std::shared_ptr<cg::AttributedString> shown = text->string().toAttributedString();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->string(), "Hello");
        std::optional<cg::TextAttributeValue> colour = shown->attribute(cg::attr::kForegroundColor, 0);
        ASSERT_TRUE(colour && std::holds_alternative<cg::Color>(*colour));
        EXPECT_EQ(std::get<cg::Color>(*colour), red);
    }
}

// Undo and redo of a style change restore the model and the live layer together.
TEST_F(ZVPathGroupSetterTest, UndoAndRedoRestoreModelAndLiveLayer) {
    auto shape = onCanvas(ZVPathGroup::makeRect());
    // The live layer is fetched once and the same pointer is checked throughout, so undo and redo
    // must update this layer and not put a new one in its place.
    auto live = std::dynamic_pointer_cast<ca::ShapeLayer>(shape->layer());
    ASSERT_TRUE(live);
    const cg::Color red = cg::Color::colorWithSRGBRed(1, 0, 0, 1);
    const cg::Color before = shape->fillColor();
    shape->setFillColor(red);
    shape->setBorderWidth(4);
    shape->setRotation(90);
    // Closes the event, which makes the three changes above one undo step. That is why a single
    // undo() below restores fill, border width and rotation together.
    endEvent();
    EXPECT_EQ(live->fillColor(), red);
    EXPECT_DOUBLE_EQ(live->lineWidth(), 4);
    EXPECT_NEAR(live->transform().m12, 1.0, 1e-12);

    canvas->undo->undo();
    EXPECT_EQ(shape->fillColor(), before);
    EXPECT_EQ(live->fillColor(), before);
    EXPECT_DOUBLE_EQ(shape->borderWidth(), 1);
    EXPECT_DOUBLE_EQ(live->lineWidth(), 1);
    EXPECT_DOUBLE_EQ(shape->rotation(), 0);
    EXPECT_NEAR(live->transform().m12, 0.0, 1e-12);

    canvas->undo->redo();
    EXPECT_EQ(shape->fillColor(), red);
    EXPECT_EQ(live->fillColor(), red);
    EXPECT_DOUBLE_EQ(live->lineWidth(), 4);
    EXPECT_DOUBLE_EQ(shape->rotation(), 90);
}

// A burst of changes gives one refresh 0.05 s after the last; none while playing.
TEST_F(ZVPathGroupSetterTest, OnePreviewRefreshPerBurst) {
    auto g = onCanvas(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 40, 40}, {}));
    g->setBorderWidth(2);
    loop.advance(0.03);
    g->setCornerRadius(3);
    loop.advance(0.03);
    g->setOpacity(0.5);
    EXPECT_EQ(canvas->animations->scrubs, 0);
    // The changes came at 0, 0.03 and 0.06 s, and each restarts the 0.05 s wait, so the refresh is
    // due at 0.11 s. This step reaches 0.109 s, just before it, and the next reaches 0.111 s, just
    // after.
    loop.advance(0.049);
    EXPECT_EQ(canvas->animations->scrubs, 0);
    loop.advance(0.002);
    EXPECT_EQ(canvas->animations->scrubs, 1);
    // A long further wait shows that the refresh fires once and does not repeat.
    loop.advance(1.0);
    EXPECT_EQ(canvas->animations->scrubs, 1);

    canvas->animations->playing = true;
    g->setBorderWidth(5);
    loop.advance(1.0);
    EXPECT_EQ(canvas->animations->scrubs, 1);
}

// Keyframe value changes coalesce per selector: a burst of plain changes gives one rebuild,
// point and transform values one that also re-shows the handles.
TEST_F(ZVPathGroupSetterTest, PreviewRebuildsCoalescePerKind) {
    auto g = onCanvas(ZVPathGroup::makeRect());
    g->_setNeedUpdateAnimation();
    loop.advance(0.04);
    g->_setNeedUpdateAnimationFromType(3);  // replaces the pending plain rebuild
    g->_setNeedUpdateAnimationFromType(1);
    g->_setNeedUpdateAnimationFromType(9);
    // The clock is now at 0.08 s. The first request, made at 0 s, would have fired by now if the
    // one at 0.04 s had not replaced it, so the empty list proves the replacement.
    loop.advance(0.04);
    EXPECT_TRUE(canvas->animations->rebuilds.empty());
    loop.advance(0.02);
    // Four requests end in two rebuilds, one per kind: false is the plain one, and true also shows
    // the handles again.
    EXPECT_EQ(canvas->animations->rebuilds, std::vector<bool>({false, true}));
}

// Values that cannot be shown never reach the live layer; kinds without a border or fill of
// their own ignore those setters.
TEST_F(ZVPathGroupSetterTest, RefusedValuesAndKinds) {
    auto basic = onCanvas(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 40, 40}, {}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Not a number, infinity and a negative value are each refused. Both live values start at 0,
    // so any change at all would show.
    for (double bad : {nan, inf, -1.0}) {
        SCOPED_TRACE(bad);
        basic->setBorderWidth(bad);
        basic->setCornerRadius(bad);
        EXPECT_DOUBLE_EQ(basic->layer()->borderWidth(), 0);
        EXPECT_DOUBLE_EQ(basic->layer()->cornerRadius(), 0);
    }
    basic->setRotation(nan);
    EXPECT_DOUBLE_EQ(basic->rotation(), 0);
    // An opacity above 1 reaches the live layer as 1. The NaN that follows must leave the stored
    // value at 1.0 and not overwrite it.
    basic->setFillColorOpacity(7);
    EXPECT_FLOAT_EQ(basic->layer()->opacity(), 1.0f);
    basic->setFillColorOpacity(nan);
    EXPECT_DOUBLE_EQ(basic->fillColorOpacity(), 1.0);

    auto replicator = onCanvas(ZVPathGroup::pathWithReplicatorLayerFrame({0, 0, 40, 40}, {}));
    // The default is read first and compared afterwards, so the test does not depend on what that
    // default is, only on the setter having no effect.
    const double width = replicator->borderWidth();
    replicator->setBorderWidth(9);
    EXPECT_DOUBLE_EQ(replicator->borderWidth(), width);

    auto effect = onCanvas(ZVPathGroup::pathWithEffectLayerFrame({0, 0, 40, 40}, {}));
    const cg::Color fill = effect->fillColor();
    effect->setFillColor(cg::Color::colorWithSRGBRed(0, 1, 0, 1));
    EXPECT_EQ(effect->fillColor(), fill);
}

// The shadow setters reach the live layer's one shadow and mark the shadow holder stale.
TEST_F(ZVPathGroupSetterTest, ShadowSetters) {
    auto g = onCanvas(ZVPathGroup::makeRect());
    std::shared_ptr<ca::Layer> live = g->layer();
    const cg::Color blue = cg::Color::colorWithSRGBRed(0, 0, 1, 1);
    g->setCurrentShadowEnabled(true);
    g->setCurrentShadowColor(blue);
    g->setCurrentShadowXOffset(4);
    // The two offsets have separate setters but share one live size, so setting y must keep the x
    // of 4 set just before.
    g->setCurrentShadowYOffset(-6);
    g->setCurrentShadowBlurRadius(3);
    g->setCurrentShadowOpacity(0.5);
    EXPECT_TRUE(g->needUpdateZVShadow());
    EXPECT_EQ(live->shadowOffset(), (cg::Size{4, -6}));
    EXPECT_DOUBLE_EQ(live->shadowRadius(), 3);
    EXPECT_FLOAT_EQ(live->shadowOpacity(), 0.5f);
    EXPECT_DOUBLE_EQ(g->currentShadowXOffset(), 4);
    // A refused radius leaves the last good value, 3, in place; it does not reset it to 0.
    g->setCurrentShadowBlurRadius(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(live->shadowRadius(), 3);
    // Disabling brings the live shadow opacity to 0, although 0.5 was set above.
    g->setCurrentShadowEnabled(false);
    EXPECT_FLOAT_EQ(live->shadowOpacity(), 0.0f);
}

// Fitting puts the live layer's bounds at the origin and its anchor on the path's centre.
TEST_F(ZVPathGroupSetterTest, FittingTheLiveLayerToThePath) {
    // The base class factory is given ZVPathGroup as its template argument, so the result is a
    // layer group whose path does not start at the origin. That offset is what the fitting has to
    // remove.
    auto shape = onCanvas(PMPathGroup::pathRectWithFrame<ZVPathGroup>({{10, 20}, {100, 60}}, {}));
    shape->updateLayerPath();
    auto live = std::dynamic_pointer_cast<ca::ShapeLayer>(shape->layer());
    ASSERT_TRUE(live);
    EXPECT_EQ(live->bounds(), (cg::Rect{{0, 0}, {100, 60}}));
    // The centre of the path: 10 + 100 / 2 = 60 and 20 + 60 / 2 = 50. The path's place is carried
    // by the position, so the live path itself is moved by (-10, -20) to start at the origin;
    // leaving the offset in both would apply it twice.
    EXPECT_EQ(live->position(), cg::Point(60, 50));
    ASSERT_TRUE(live->path());
    EXPECT_EQ(live->path()->bounds(), (cg::Rect{{0, 0}, {100, 60}}));
}

} // namespace
