#include "layers/ZVPathGroup.h"

#include "LayersTestSupport.h"
#include "layers/ZV3DTransform.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/cg/Image.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using layerstest::LayersTest;

class ZVPathGroupGeometryTest : public LayersTest {
protected:
    static std::shared_ptr<cg::Image> swatch(const cg::Color& colour) {
        return std::make_shared<cg::Image>(cg::Image::imageWithSize({4, 4}, false, [&](cg::GraphicsContext& c) {
            c.setFillColor(colour);
            c.fillRect({{0, 0}, {4, 4}});
        }));
    }
};

// The contents image reaches the live layer of the kinds that show contents; basic and view
// layers take it as their icon too. Undo puts the old image back on both.
TEST_F(ZVPathGroupGeometryTest, ContentsReachTheKindsThatShowThem) {
    const cg::Rect frame{0, 0, 40, 40};
    struct Case {
        const char* what;
        std::function<std::shared_ptr<ZVPathGroup>()> make;
        bool showsContents;
        bool takesIcon;
    };
    const std::vector<Case> cases = {
        {"basic", [&] { return ZVPathGroup::pathWithBasicLayerFrame(frame, {}); }, true, true},
        {"view", [&] { return ZVPathGroup::pathWithUIViewLayerFrame(frame, {}); }, true, true},
        {"shape", [] { return ZVPathGroup::makeRect(); }, true, false},
        {"text", [&] { return ZVPathGroup::pathTextWithText("Hi", frame, {}); }, true, false},
        {"replicator", [&] { return ZVPathGroup::pathWithReplicatorLayerFrame(frame, {}); }, false, false},
        {"effect", [&] { return ZVPathGroup::pathWithEffectLayerFrame(frame, {}); }, false, false},
    };
    const std::shared_ptr<cg::Image> image = swatch(cg::Color::colorWithSRGBRed(1, 0, 0, 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = onCanvas(c.make());
        g->setContentsImage(image);
        g->setContentsRectX(0.25);
        g->setContentsGravity(1);
        endEvent();
        EXPECT_EQ(g->contentsImage(), image);
        EXPECT_EQ(g->layer()->contents() == image, c.showsContents);
        EXPECT_EQ(g->layer()->contentsCenter().origin.x == 0.25, c.showsContents);
        EXPECT_EQ(g->layer()->contentsGravity() == ca::kGravityTop, c.showsContents);
        EXPECT_EQ(g->icon() == image, c.takesIcon);
        // A gravity outside the table is stored and leaves the live gravity as it was.
        g->setContentsGravity(12);
        endEvent();
        EXPECT_EQ(g->contentsGravity(), 12);
        EXPECT_EQ(g->layer()->contentsGravity() == ca::kGravityTop, c.showsContents);
        canvas->undo->undo();
        canvas->undo->undo();
        EXPECT_FALSE(g->contentsImage());
        EXPECT_FALSE(g->layer()->contents());
    }
}

// An inverted mask fills even-odd within a frame three times its parent's bounds; putting it
// back gives the plain path, and inverting again never nests a second frame.
TEST_F(ZVPathGroupGeometryTest, InvertedMask) {
    auto parent = onCanvas(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 100, 100}, {}));
    parent->updateLayerPath();
    auto mask = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect({20, 20, 40, 40}), {});
    mask->storeLayerType(ZVLayerKindMask);
    parent->addChild(mask);
    mask->setPathView(canvas);
    mask->setUndoManager(canvas->undo);
    parent->updateLayerPath();
    auto live = std::dynamic_pointer_cast<ca::ShapeLayer>(mask->layer());
    ASSERT_TRUE(live && live->path());
    const cg::BezierPath plain = *live->path();

    mask->setInvertMask(true);
    endEvent();
    EXPECT_TRUE(mask->invertMask());
    EXPECT_EQ(live->fillRule(), ca::kFillRuleEvenOdd);
    EXPECT_EQ(live->path()->bounds(), (cg::Rect{{-100, -100}, {300, 300}}));
    const int inverted = live->path()->elementCount();
    EXPECT_EQ(inverted, plain.elementCount() + cg::BezierPath::bezierPathWithRect({0, 0, 1, 1}).elementCount());

    canvas->undo->undo();
    EXPECT_FALSE(mask->invertMask());
    EXPECT_EQ(live->fillRule(), ca::kFillRuleNonZero);
    EXPECT_EQ(live->path()->bounds(), plain.bounds());

    mask->setInvertMask(true);
    mask->updateLayerPath();  // a refit keeps the inversion
    EXPECT_EQ(live->path()->elementCount(), inverted);
    EXPECT_EQ(canvas->codeRefreshes, 3);  // the set, its undo and the set again each refresh the code
}

// The inspector's position is the anchor's place; iOS measures y from the top.
TEST_F(ZVPathGroupGeometryTest, PositionFrameAndRotationPoint) {
    auto g = onCanvas(PMPathGroup::pathRectWithFrame<ZVPathGroup>({10, 20, 100, 50}, {}));
    g->storeAnchorPoint({0.5, 0.25});
    canvas->generator->type = ZVCodeTypeMacOS;
    EXPECT_EQ(g->positionInGlobalFrame(), cg::Point(60, 32.5));
    EXPECT_EQ(g->pathFrameInGlobalFrame(), (cg::Rect{{10, 20}, {100, 50}}));
    EXPECT_DOUBLE_EQ(g->yAnchorPointInvertIfIOS(), 0.25);
    EXPECT_EQ(g->rotationPoint(), cg::Point(60, 32.5));
    canvas->generator->type = ZVCodeTypeIOS;
    EXPECT_EQ(g->positionInGlobalFrame(), cg::Point(60, -17.5));
    EXPECT_DOUBLE_EQ(g->yAnchorPointInvertIfIOS(), 0.75);
    EXPECT_DOUBLE_EQ(g->width(), 100);
    EXPECT_DOUBLE_EQ(g->height(), 50);

    auto empty = ZVPathGroup::init();
    EXPECT_EQ(empty->positionInGlobalFrame(), cg::Point(0, 0));

    // The rotation point is remembered down the tree around an interactive turn.
    auto child = PMPathGroup::pathRectWithFrame<ZVPathGroup>({0, 0, 10, 10}, {});
    g->addChild(child);
    g->tempSaveRotationPoint();
    EXPECT_TRUE(g->isSavingRotationPoint());
    EXPECT_TRUE(child->isSavingRotationPoint());
    EXPECT_EQ(child->savedRotationPoint(), cg::Point(5, 5));
    g->endSaveRotationPoint();
    EXPECT_FALSE(g->isSavingRotationPoint());
    EXPECT_TRUE(child->isSavingRotationPoint());
}

// Past the end of its "position" timeline a layer moves directly: path and live layer, the
// children's paths follow, and the parent group recomputes its bounds once per burst. Before
// the end the move goes through the displacement that writes keyframes.
TEST_F(ZVPathGroupGeometryTest, MovingAgainstAPositionTimeline) {
    canvas->generator->type = ZVCodeTypeMacOS;
    auto group = onCanvas(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 200, 200}, {}));
    group->setShapeType(PMShapeTypeGroup);
    auto g = PMPathGroup::pathRectWithFrame<ZVPathGroup>({10, 10, 20, 20}, {});
    auto child = PMPathGroup::pathRectWithFrame<ZVPathGroup>({12, 12, 4, 4}, {});
    group->addChild(g);
    g->addChild(child);
    group->setPathView(canvas);
    group->layer()->addSublayer(g->layer());
    g->layer()->addSublayer(child->layer());
    group->updateLayerPath();
    canvas->animations->spans[{g.get(), QStringLiteral("position")}] = {0, 2};

    canvas->animations->time = 2;
    const cg::Point liveBefore = g->layer()->position();
    const cg::Point childLiveBefore = child->layer()->position();
    g->setPositionInGlobalFrame({30, 40});
    g->setPositionInGlobalFrame({35, 45});
    EXPECT_EQ(g->positionInGlobalFrame(), cg::Point(35, 45));
    EXPECT_EQ(g->layer()->position(), cg::Point(liveBefore.x + 15, liveBefore.y + 25));
    EXPECT_EQ(child->bezierPathBounds().origin, cg::Point(27, 37));
    EXPECT_EQ(child->layer()->position(), childLiveBefore);
    EXPECT_TRUE(loop.hasPendingRequest(group.get(), QStringLiteral("updateParentGroupBounds")));

    // Inside the timeline, away from its ends, the move would contradict the keyframes: a
    // layer the user works on refuses it; one not yet ready moves, live layer included.
    canvas->animations->time = 1;
    const cg::Point live = g->layer()->position();
    g->setReadyModifyObject();
    g->setPositionInGlobalFrame({50, 50});
    EXPECT_EQ(g->positionInGlobalFrame(), cg::Point(35, 45));
    EXPECT_EQ(g->layer()->position(), live);
    g->setObjectNotReadyToModify();
    g->setPositionInGlobalFrame({50, 50});
    EXPECT_EQ(g->positionInGlobalFrame(), cg::Point(50, 50));
    EXPECT_EQ(g->layer()->position(), cg::Point(live.x + 15, live.y + 5));
}

// Rebuilding a polygon keeps its place whatever the anchor point, and the anchor comes back.
TEST_F(ZVPathGroupGeometryTest, PolygonKeepsItsPlace) {
    canvas->generator->type = ZVCodeTypeMacOS;
    auto g = onCanvas(PMPathGroup::pathPolygonWithFrame<ZVPathGroup>({100, 100, 80, 80}, {}, 5));
    g->updateLayerPath();
    const cg::Rect before = g->bezierPathBounds();
    g->setPolygonSideCount(6);
    EXPECT_EQ(g->polygonSideCount(), 6);
    const cg::Rect after = g->bezierPathBounds();
    EXPECT_NEAR(after.origin.x, before.origin.x, 8);
    EXPECT_NEAR(after.origin.y, before.origin.y, 8);
    EXPECT_EQ(g->anchorPoint(), cg::Point(0.5, 0.5));
    EXPECT_EQ(g->layer()->anchorPoint(), cg::Point(0.5, 0.5));
    EXPECT_EQ(g->layer()->bounds().size, after.size);
}

// Live layers are fitted in the canvas's root coordinates, wherever the root sits; a frame
// set on the live layer is taken back into the model path.
TEST_F(ZVPathGroupGeometryTest, FittingInTheCanvasRootAndBack) {
    auto top = ca::Layer::layer();
    top->setBounds({{0, 0}, {400, 400}});
    canvas->root = ca::Layer::layer();
    canvas->root->setBounds({{0, 0}, {200, 200}});
    canvas->root->setPosition({200, 200});  // the root's origin is at (100, 100) of the top
    top->addSublayer(canvas->root);
    auto g = onCanvas(PMPathGroup::pathRectWithFrame<ZVPathGroup>({10, 20, 40, 30}, {}));
    canvas->root->addSublayer(g->layer());
    g->updateLayerPath();
    EXPECT_EQ(g->layer()->frame(), (cg::Rect{{10, 20}, {40, 30}}));

    g->saveCurrentPointAttributesWithFrame(g->bezierPathBounds());  // as the canvas does when an edit starts
    g->layer()->setFrame({{50, 60}, {80, 20}});
    g->updatePathGroupFrameFromLayer();
    EXPECT_EQ(g->bezierPathBounds(), (cg::Rect{{50, 60}, {80, 20}}));

    g->reshowBoundHandlesDelay();
    EXPECT_EQ(canvas->selectionBoundsUpdates, 1);
}

// The layer-list icon of each kind.
TEST_F(ZVPathGroupGeometryTest, Icons) {
    const cg::Rect frame{0, 0, 40, 40};
    const auto stock = [](const char* name, const cg::Color& colour) {
        auto image = swatch(colour);
        cg::Image::registerImageNamed(QString::fromLatin1(name), *image);
        return image;
    };
    const auto emitterIcon = stock("emitter3", cg::Color::colorWithSRGBRed(0, 1, 0, 1));
    const auto folderIcon = stock("folder", cg::Color::colorWithSRGBRed(0, 0, 1, 1));

    auto emitter = onCanvas(ZVPathGroup::pathWithEmitterLayerFrame(frame, {}));
    ASSERT_TRUE(emitter->generateIconImage());
    EXPECT_EQ(*emitter->generateIconImage(), *emitterIcon);
    EXPECT_FALSE(emitter->generatedIconImage());  // not cached

    auto group = onCanvas(ZVPathGroup::pathWithBasicLayerFrame(frame, {}));
    group->setShapeType(PMShapeTypeGroup);
    ASSERT_TRUE(group->generateIconImage());
    EXPECT_EQ(*group->generateIconImage(), *folderIcon);
    EXPECT_EQ(group->generatedIconImage(), group->generateIconImage());  // cached

    auto basic = onCanvas(ZVPathGroup::pathWithBasicLayerFrame(frame, {}));
    basic->setFillColor(cg::Color::colorWithSRGBRed(1, 0, 0, 1));
    std::shared_ptr<cg::Image> drawn = basic->generateIconImage();
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->size(), (cg::Size{24, 24}));
    EXPECT_EQ(QColor(drawn->cgImage().pixel(12, 12)), QColor(255, 0, 0));
    const auto picture = swatch(cg::Color::colorWithSRGBRed(1, 1, 0, 1));
    basic->setContentsImage(picture);
    EXPECT_EQ(basic->generateIconImage(), picture);
}

// What is set on the first child of an effect layer that copies its first child's style is
// set on every child; on another child, or without the switch, or in a plain group, only there.
TEST_F(ZVPathGroupGeometryTest, FirstChildOfAnEffectLeadsItsSiblings) {
    struct Case {
        const char* what;
        bool effect;
        bool copyFirst;
        std::size_t edited;
        std::vector<bool> changed;
    };
    const std::vector<Case> cases = {
        {"first child, copying", true, true, 0, {true, true, true}},
        {"second child, copying", true, true, 1, {false, true, false}},
        {"first child, not copying", true, false, 0, {true, false, false}},
        {"first child of a group", false, true, 0, {true, false, false}},
    };
    const cg::Color fill = cg::Color::colorWithSRGBRed(0.2, 0.4, 0.6, 1);
    const cg::Color border = cg::Color::colorWithSRGBRed(0.9, 0.1, 0.1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parent = c.effect ? ZVPathGroup::pathWithEffectLayerFrame({0, 0, 100, 100}, {})
                               : ZVPathGroup::pathWithBasicLayerFrame({0, 0, 100, 100}, {});
        if (!c.effect)
            parent->setShapeType(PMShapeTypeGroup);
        parent->setCopyFirstSublayerAttr(c.copyFirst);
        std::vector<std::shared_ptr<ZVPathGroup>> kids;
        for (int i = 0; i < 3; ++i) {
            kids.push_back(ZVPathGroup::makeRect());
            parent->addChild(kids.back());
        }
        onCanvas(parent);
        kids[c.edited]->setFillColor(fill);
        kids[c.edited]->setBorderColor(border);
        for (std::size_t i = 0; i < kids.size(); ++i) {
            EXPECT_EQ(kids[i]->fillColor() == fill, c.changed[i]) << i;
            EXPECT_EQ(kids[i]->borderColor() == border, c.changed[i]) << i;
            auto live = std::dynamic_pointer_cast<ca::ShapeLayer>(kids[i]->layer());
            ASSERT_TRUE(live);
            EXPECT_EQ(live->fillColor() == fill, c.changed[i]) << i;
        }
    }
}

// A turn tells the canvas (handles re-shown, rotation in progress); the flag drops 0.5 s
// after the first turn of a run, later turns do not push it back.
TEST_F(ZVPathGroupGeometryTest, RotationTellsTheCanvas) {
    auto g = onCanvas(ZVPathGroup::makeRect());
    g->setRotation(10);
    EXPECT_TRUE(canvas->modifyingRotation);
    EXPECT_EQ(canvas->handleReshows, 1);
    loop.advance(0.3);
    g->setRotation(20);
    loop.advance(0.25);
    EXPECT_FALSE(canvas->modifyingRotation);
    g->setRotation(20);  // unchanged: nothing
    EXPECT_EQ(canvas->handleReshows, 2);
}

// A layer that goes away clears the timeline editor's selection when the selected attribute
// is its own, and only then.
TEST_F(ZVPathGroupGeometryTest, DestructionClearsItsSelectedKeyframeAttribute) {
    auto other = onCanvas(ZVPathGroup::makeRect());
    for (bool owned : {false, true}) {
        SCOPED_TRACE(owned);
        auto g = onCanvas(ZVPathGroup::makeRect());
        canvas->selectedAttributeOwner = owned ? g->uniqueIdentifier() : other->uniqueIdentifier();
        g.reset();
        EXPECT_EQ(canvas->selectedAttributeOwner.isEmpty(), owned);
    }
}

// A replicator watches its own live properties: a change asks for one preview rebuild.
TEST_F(ZVPathGroupGeometryTest, ReplicatorWatchesItsLiveProperties) {
    auto g = onCanvas(ZVPathGroup::pathWithReplicatorLayerFrame({0, 0, 40, 40}, {}));
    auto live = std::dynamic_pointer_cast<ca::ReplicatorLayer>(g->replicatorLayer());
    ASSERT_TRUE(live);
    live->setInstanceCount(4);
    live->setInstanceDelay(0.2);
    loop.advance(0.06);
    EXPECT_EQ(canvas->animations->rebuilds.size(), 1u);

    auto shape = onCanvas(ZVPathGroup::makeRect());
    shape->setValueForKey(ns::Value(0.5), QStringLiteral("strokeEnd"));
    loop.advance(0.06);
    EXPECT_EQ(canvas->animations->rebuilds.size(), 1u);

    // A turn of the instance transform flips the bound change flag: the preview is re-applied.
    const int scrubs = canvas->animations->scrubs;
    g->instanceTransform()->setYRotation(30);
    loop.advance(0.06);
    EXPECT_EQ(canvas->animations->scrubs, scrubs + 1);
}

} // namespace
