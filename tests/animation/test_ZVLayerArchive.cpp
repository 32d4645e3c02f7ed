// A scene of every layer kind with its timelines, written the way a document writes it (the
// layer tree and the animations apart) and read back.
#include "AnimationTestSupport.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVGroupKeyframeAttribute.h"
#include "animation/ZVLayerTimelines.h"
#include "foundation/KeyedArchiveHelpers.h"
#include "layers/ZVDrawableLayer.h"
#include "platform/ca/EmitterCell.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/cg/Gradient.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

using namespace animationtest;

namespace {

const cg::Rect kFrame{10, 20, 100, 80};
const cg::Rect kReference{0, 0, 400, 400};

// Makes a layer of the given kind through that kind's own factory. Kinds without a case, the mask
// among them, start as a rectangle and have the kind stored afterwards.
std::shared_ptr<ZVPathGroup> layerOfKind(int kind) {
    switch (kind) {
    case ZVLayerKindBasic:
        return ZVPathGroup::pathWithBasicLayerFrame(kFrame, kReference);
    case ZVLayerKindShape:
        return ZVPathGroup::makeOval();
    case ZVLayerKindText:
        return ZVPathGroup::pathTextWithText(QStringLiteral("Hello"), kFrame, kReference);
    case ZVLayerKindReplicator:
        return ZVPathGroup::pathWithReplicatorLayerFrame(kFrame, kReference);
    case ZVLayerKindEmitter:
        return ZVPathGroup::pathWithEmitterLayerFrame(kFrame, kReference);
    case ZVLayerKindTransform:
        return ZVPathGroup::pathWithTransformLayer();
    case ZVLayerKindEffect:
        return ZVPathGroup::pathWithEffectLayerFrame(kFrame, kReference);
    case ZVLayerKindView:
        return ZVPathGroup::pathWithUIViewLayerFrame(kFrame, kReference);
    case ZVLayerKindDrawable:
        return ZVPathGroup::pathWithDrawableLayerFrame(kFrame);
    default: {
        auto g = ZVPathGroup::makeRect();
        g->storeLayerType(kind);
        return g;
    }
    }
}

// Holds the second canvas and what was read back, so that a test can compare the originals with
// the copies after the round trip.
class LayerArchiveTest : public AnimationTest {
protected:
    // Writes the roots and the animation as two archives and reads both back onto a second
    // canvas, attaching the timelines by identifier as the animation list does.
    void roundTrip(const std::vector<std::shared_ptr<ZVPathGroup>>& roots, const std::shared_ptr<ZVAnimation>& animation) {
        // The roots go into one array and so into one archive. The animation is archived
        // separately, which leaves the identifier as the link between a timeline and its layer.
        ns::Array tree;
        for (const auto& r : roots)
            tree.push_back(ns::Value(std::static_pointer_cast<ns::Object>(r)));
        const QByteArray treeData = archivedData(ns::Value(tree));
        const QByteArray animationData = archivedData(ns::Value(animation));
        // A failed ASSERT returns from this helper only, not from the test that called it. The
        // callers therefore check the size of `read` before they index into it.
        ASSERT_FALSE(treeData.isEmpty());
        ASSERT_FALSE(animationData.isEmpty());
        read.clear();
        const ns::Value decoded = unarchivedObject(treeData);
        for (const ns::Value& v : decoded.toArray())
            read.push_back(v.toObjectOf<ZVPathGroup>());
        readAnimation = unarchivedObject(animationData).toObjectOf<ZVAnimation>();
        ASSERT_TRUE(readAnimation);
        // Every root has to be registered under its identifier before the timelines are attached
        // below, because their owners are looked up on this canvas.
        for (const auto& r : read) {
            ASSERT_TRUE(r);
            other->layersById[r->uniqueIdentifier()] = r;
            r->setPathView(other);
        }
        for (const auto& t : readAnimation->timelines())
            t->setupOwnerUsingUniqueIdFromPathView(other);
    }

    // Originals and copies share their identifiers, so a separate canvas is needed: on the first
    // one a lookup could answer the original layer.
    std::shared_ptr<FakeCanvas> other = std::make_shared<FakeCanvas>(&loop);
    std::vector<std::shared_ptr<ZVPathGroup>> read;
    std::shared_ptr<ZVAnimation> readAnimation;
};

TEST_F(LayerArchiveTest, EveryKindComesBackWithItsKeysAndTimelines) {
    std::vector<std::shared_ptr<ZVPathGroup>> roots;
    auto animation = ZVAnimation::animationTitled(QStringLiteral("scene"));
    // The kind is also used as an index into `roots` and `read` below. That holds because the
    // layers are added in ascending order from the first kind, and needs the kinds to be
    // consecutive from zero.
    for (int kind = ZVLayerKindBasic; kind <= ZVLayerKindMask; ++kind) {
        auto g = layerOfKind(kind);
        ASSERT_EQ(g->layerType(), kind);
        g->setNameWithoutNotification(QStringLiteral("layer%1").arg(kind));
        // The value differs for each kind, from 0.1 upwards, so layers that changed places would
        // be noticed.
        g->setFillColorOpacity(0.1 * (kind + 1));
        g->setStrokeStart(0.1);
        g->setStrokeEnd(0.9);
        g->storeAnchorPoint({0.25, 0.75});
        // The group timeline belongs to the layer and is never added to the animation, so it has
        // to come back through the layer tree's archive.
        auto group = ZVLayerTimelines::groupTimeline(*g)->firstKeyframeAttribute();
        group->setRepeatCount(kind + 1);
        // Alternates between kinds, so that both true and false have to survive.
        group->setAutoReverse(kind % 2 == 1);
        auto t = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("opacity"), g);
        // Each attribute lasts 1 s and starts 0.1 s later than the one of the kind before: kind 3
        // runs from 0.3 to 1.3.
        t->setKeyframes({ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0.1 * kind, 1 + 0.1 * kind, ns::Value(0.0),
                                                                            ns::Value(1.0), t)});
        animation->addTimeline(t);
        roots.push_back(g);
    }
    // Kind-specific state.
    roots[ZVLayerKindReplicator]->replicatorLayer()->setValueForKey(ns::Value(std::int64_t(7)), QStringLiteral("instanceCount"));
    roots[ZVLayerKindReplicator]->instanceTransform()->setValueForKey(ns::Value(30.0), QStringLiteral("zRotation"));
    auto cells = roots[ZVLayerKindEmitter]->emitterLayer()->emitterCells();
    // The cell list must not be empty, since its first cell is changed next and compared after
    // reading.
    ASSERT_FALSE(cells.empty());
    cells.front()->setValueForKey(ns::Value(QStringLiteral("spark")), QStringLiteral("imageName"));
    roots[ZVLayerKindMask]->setInvertMask(true);
    // The 30 by 30 oval is recognised later by its bounds alone, which differ from the layer's own
    // frame.
    roots[ZVLayerKindMask]->setOriginalMaskPath(cg::BezierPath::bezierPathWithOvalInRect({0, 0, 30, 30}));

    roundTrip(roots, animation);
    ASSERT_EQ(read.size(), roots.size());
    ASSERT_EQ(readAnimation->timelines().size(), roots.size());
    for (int kind = ZVLayerKindBasic; kind <= ZVLayerKindMask; ++kind) {
        SCOPED_TRACE(kind);
        const auto& before = roots[kind];
        const auto& after = read[kind];
        EXPECT_EQ(after->layerType(), kind); // view layers stay view layers
        EXPECT_EQ(after->uniqueIdentifier(), before->uniqueIdentifier());
        // The value passes through single precision, so the expectation does too: double(0.1f) is
        // not equal to 0.1, and a plain comparison with the double would fail.
        EXPECT_EQ(after->opacity(), double(float(before->opacity())));
        EXPECT_EQ(after->strokeStart(), double(0.1f));
        EXPECT_EQ(after->strokeEnd(), double(0.9f));
        // Quarters are exact in single precision, so no conversion is needed here.
        EXPECT_EQ(after->anchorPoint(), (cg::Point{0.25, 0.75}));
        auto group = ZVLayerTimelines::groupKeyframeAttributeIfMade(*after);
        ASSERT_TRUE(group);
        // The exact class must come back, not just a keyframe attribute with the same values.
        EXPECT_TRUE(std::dynamic_pointer_cast<ZVGroupKeyframeAttribute>(group));
        EXPECT_EQ(group->repeatCount(), kind + 1);
        EXPECT_EQ(group->autoReverse(), kind % 2 == 1);
        // The link back from the group to its layer has to point at the layer that was read, not
        // at the original.
        EXPECT_EQ(group->ownerTimeline()->ownerPathGroup(), after);
        // The group's key path is the layer's name, given to the layer before archiving.
        EXPECT_EQ(group->keypath(), QStringLiteral("layer%1").arg(kind));
        // The search uses the layer that was read as the owner, so it succeeds only because
        // roundTrip attached the timelines to the second canvas's layers.
        auto t = readAnimation->timelineForKeypath(QStringLiteral("opacity"), after);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->firstKeyframeAttribute()->fromTime(), double(float(0.1 * kind)));
    }
    EXPECT_EQ(read[ZVLayerKindReplicator]->replicatorLayer()->valueForKey(QStringLiteral("instanceCount")).toInteger(), 7);
    EXPECT_NEAR(read[ZVLayerKindReplicator]->instanceTransform()->valueForKey(QStringLiteral("zRotation")).toDouble(), 30, 1e-4);
    // The transform's link to its layer is part of what reading has to restore.
    EXPECT_EQ(read[ZVLayerKindReplicator]->instanceTransform()->ownerPathGroup(), read[ZVLayerKindReplicator]);
    auto readCells = read[ZVLayerKindEmitter]->emitterLayer()->emitterCells();
    ASSERT_EQ(readCells.size(), cells.size());
    EXPECT_EQ(readCells.front()->valueForKey(QStringLiteral("imageName")).toString(), QStringLiteral("spark"));
    // Checks the class of the inner layer, since the kind alone would also match if a plain layer
    // had been created.
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVDrawableLayer>(read[ZVLayerKindDrawable]->layer()));
    EXPECT_TRUE(read[ZVLayerKindMask]->invertMask());
    ASSERT_TRUE(read[ZVLayerKindMask]->originalMaskPath());
    EXPECT_EQ(read[ZVLayerKindMask]->originalMaskPath()->bounds(), (cg::Rect{0, 0, 30, 30}));
}

TEST_F(LayerArchiveTest, MissingKeysReadAsTheirDefaults) {
    // An archive written by an older version: only the base keys and the kind.
    auto g = layerOfKind(ZVLayerKindShape);
    const QByteArray data = archivedData(ns::Value(std::static_pointer_cast<ns::Object>(g)));
    auto back = unarchivedObject(data).toObjectOf<ZVPathGroup>();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->strokeEnd(), 1.0);
    // A replicator without its live layer keeps its kind and builds a default one.
    auto r = layerOfKind(ZVLayerKindReplicator);
    auto readR = unarchivedObject(archivedData(ns::Value(std::static_pointer_cast<ns::Object>(r)))).toObjectOf<ZVPathGroup>();
    ASSERT_TRUE(readR);
    EXPECT_EQ(readR->layerType(), ZVLayerKindReplicator);
    EXPECT_TRUE(readR->replicatorLayer());
}

TEST_F(LayerArchiveTest, EmitterCellsWithoutImageNamesAreWrittenAndKeepTheirOwn) {
    auto g = layerOfKind(ZVLayerKindEmitter);
    auto live = g->emitterLayer();
    auto first = live->emitterCells().front();
    first->setValueForKey(ns::Value(QStringLiteral("one")), QStringLiteral("imageName"));
    // Both copies start out with the name "one", so the second has to have it cleared and the
    // third has to be given its own.
    auto second = std::static_pointer_cast<ca::EmitterCell>(first->copy());
    second->setValueForKey(ns::Value(), QStringLiteral("imageName"));
    auto third = std::static_pointer_cast<ca::EmitterCell>(first->copy());
    third->setValueForKey(ns::Value(QStringLiteral("three")), QStringLiteral("imageName"));
    third->setSpeed(0);
    // The cell without a name is placed in the middle on purpose. If names were matched by
    // counting only the cells that have one, "three" would land on the second cell and the checks
    // below would fail.
    live->setEmitterCells({first, second, third});
    auto back = unarchivedObject(archivedData(ns::Value(std::static_pointer_cast<ns::Object>(g)))).toObjectOf<ZVPathGroup>();
    ASSERT_TRUE(back);
    auto cells = back->emitterLayer()->emitterCells();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0]->valueForKey(QStringLiteral("imageName")).toString(), QStringLiteral("one"));
    EXPECT_TRUE(cells[1]->valueForKey(QStringLiteral("imageName")).isNil());
    EXPECT_EQ(cells[2]->valueForKey(QStringLiteral("imageName")).toString(), QStringLiteral("three"));
    // The speed of 0 set above does not survive: this cell reads back with 1.0.
    EXPECT_EQ(cells[2]->speed(), 1.0);
}

} // namespace

namespace {

// A gradient the user made, then left for a solid fill, survives saving and reopening: the
// first switch back to a gradient after the reopen keeps it rather than making the default.
TEST_F(LayerArchiveTest, AStoredGradientSurvivesTheFirstSwitchAfterReopening) {
    auto shape = ZVPathGroup::makeOval();
    const cg::Color green = cg::Color::colorWithSRGBRed(0, 1, 0, 1);
    const cg::Color blue = cg::Color::colorWithSRGBRed(0, 0, 1, 1);
    // Type 1 is the gradient fill and type 0 the solid one. The gradient is set while type 1 is
    // active, and the shape is then saved as a solid fill, so the archive has to carry a gradient
    // that is not in use.
    shape->setFillColorType(1);
    shape->setGradient(std::make_shared<cg::Gradient>(green, blue));
    shape->setFillColorType(0);
    // The animation has no timelines, but it cannot be left out, because roundTrip requires one to
    // be read back.
    roundTrip({shape}, ZVAnimation::animationTitled(QStringLiteral("scene")));
    ASSERT_EQ(read.size(), 1u);
    read[0]->setFillColorType(1);
    const std::vector<cg::Color> colours = read[0]->gradientCGColors();
    ASSERT_EQ(colours.size(), 2u);
    // Green first and blue second proves both the colours and their order; the missing green in
    // the second rules out a mix.
    EXPECT_EQ(colours[0].greenComponent(), 1);
    EXPECT_EQ(colours[1].blueComponent(), 1);
    EXPECT_EQ(colours[1].greenComponent(), 0);
}

} // namespace
