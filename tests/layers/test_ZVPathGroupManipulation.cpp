#include "layers/ZVPathGroup.h"

#include "LayersTestSupport.h"
#include "layers/ZVHeldLayerMoves.h"
#include "platform/ca/Layer.h"
#include "platform/cg/Transform.h"
#include "platform/ns/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {

using layerstest::FakeTrack;
using layerstest::CanvasLayersTest;

// A canvas that records the refusal feedback.
struct FeedbackCanvas : layerstest::FakeCanvas {
    using FakeCanvas::FakeCanvas;
    std::vector<bool> snapRuler;
    int lockShown = 0;
    int lockHidden = 0;
    bool scaleCompensation = false;
    double secondPerPoint() const override { return 0.01; }
    bool isUseScaleTransformWhenAddPositionEnabled() const override { return scaleCompensation; }
    void setShowSnapRulerLayer(bool v) override { snapRuler.push_back(v); }
    void showLockMoveLayerForPathGroup(ZVPathGroup&) override { ++lockShown; }
    void hideLockMoveLayer() override { ++lockHidden; }
};

class ZVPathGroupManipulationTest : public CanvasLayersTest {
protected:
    ZVPathGroupManipulationTest() {
        feedback = std::make_shared<FeedbackCanvas>(&loop);
        canvas = feedback;
        PMGlobalHelper::sharedInstance().setMainPathView(canvas);
        canvas->root = std::make_shared<ca::Layer>();
        canvas->root->setBounds(layerstest::kCanvasFrame);
        canvas->root->setPosition({200, 200});
        refusals = ns::NotificationCenter::defaultCenter().addObserver(
            kZVKeyframeValueCannotChangeNotification, ns::Value(),
            [this](const ns::Notification& n) { refusedKeys << n.userInfo.at(QStringLiteral("keypath")).toString(); });
    }
    // Placed and ready to be modified (as a layer is once the user works on it).
    std::shared_ptr<ZVPathGroup> placed(std::shared_ptr<ZVPathGroup> g, const std::shared_ptr<ZVPathGroup>& parent = nullptr) {
        CanvasLayersTest::placed(g, parent);
        g->setReadyModifyObject();
        return g;
    }
    // A keyframe position track from 1 s to 3 s with stored points.
    std::shared_ptr<FakeTrack> positionTrack(const ZVPathGroup& g, double from = 1, double to = 3) {
        auto track = canvas->animations->addTrack(g, QStringLiteral("position"), from, to);
        track->values = {cg::Point{10, 10}, cg::Point{50, 50}, cg::Point{90, 90}};
        return track;
    }

    std::shared_ptr<FeedbackCanvas> feedback;
    QStringList refusedKeys;
    ns::NotificationCenter::Token refusals;
};

// Moves against a keyframed position track, by the playhead's place in it.
TEST_F(ZVPathGroupManipulationTest, MovesAgainstAPositionTrack) {
    struct Case {
        const char* what;
        double playhead;
        bool ready;
        bool moved;        // the layer moved freely
        int writtenIndex;  // -1: no keyframe written
        cg::Point written;
        bool refused;
    };
    // The layer's anchor (its centre) stands at (30, 30); every case moves it by (5, 7).
    const std::vector<Case> cases = {
        {"before the track", 0.5, true, true, 0, {35, 37}, false},
        {"just inside its start", 1.00005, true, true, 0, {35, 37}, false},
        {"inside, far from both ends", 2, true, false, -1, {}, true},
        {"at its end", 3, true, false, 2, {95, 97}, false},
        {"after its end", 4, true, false, 2, {95, 97}, false},
        {"inside but not ready", 2, false, true, -1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        refusedKeys.clear();
        auto g = placed(rect({20, 20, 20, 20}));
        if (!c.ready)
            g->setObjectNotReadyToModify();
        auto track = positionTrack(*g);
        setPlayhead(c.playhead);
        g->addPositionDisplacement({5, 7});
        EXPECT_EQ(g->layer()->position() == (cg::Point{35, 37}), c.moved);
        EXPECT_EQ(g->bezierPathBounds().origin == (cg::Point{25, 27}), c.moved);
        if (c.writtenIndex >= 0) {
            EXPECT_EQ(track->values[std::size_t(c.writtenIndex)].toPoint(), c.written);
            ASSERT_FALSE(track->undoDisabledWhileWriting.empty());
            EXPECT_TRUE(track->undoDisabledWhileWriting.back());
        } else {
            EXPECT_TRUE(track->undoDisabledWhileWriting.empty());
        }
        EXPECT_EQ(refusedKeys == QStringList{QStringLiteral("position")}, c.refused);
    }
}

// A refusal flashes the lock indicator and hides the snap ruler for 0.3 s.
TEST_F(ZVPathGroupManipulationTest, RefusalFeedbackEndsAfterAMoment) {
    auto g = placed(rect({20, 20, 20, 20}));
    positionTrack(*g);
    setPlayhead(2);
    g->addPositionDisplacement({5, 0});
    EXPECT_EQ(feedback->lockShown, 1);
    EXPECT_EQ(feedback->snapRuler, std::vector<bool>{false});
    g->addPositionDisplacement({5, 0});  // a second refusal replaces the pending ends
    loop.advance(0.29);
    EXPECT_EQ(feedback->lockHidden, 0);
    loop.advance(0.02);
    EXPECT_EQ(feedback->lockHidden, 1);
    EXPECT_EQ(feedback->snapRuler, (std::vector<bool>{false, false, true}));
}

// A basic track whose "from" slot is disabled is never written by a move before it.
TEST_F(ZVPathGroupManipulationTest, DisabledFromSlotMovesFreelyWithoutWriting) {
    auto g = placed(rect({20, 20, 20, 20}));
    auto track = positionTrack(*g);
    track->type = 0;
    track->firstEnabled = false;
    setPlayhead(0.5);
    g->addPositionDisplacement({5, 7});
    EXPECT_EQ(g->layer()->position(), (cg::Point{35, 37}));
    EXPECT_TRUE(track->undoDisabledWhileWriting.empty());
}

TEST_F(ZVPathGroupManipulationTest, NonFiniteDisplacementIsIgnored) {
    auto g = placed(rect({20, 20, 20, 20}));
    for (cg::Point d : {cg::Point{NAN, 0}, cg::Point{0, INFINITY}}) {
        g->addPositionDisplacement(d);
        EXPECT_EQ(g->layer()->position(), (cg::Point{30, 30}));
        EXPECT_EQ(g->bezierPathBounds(), (cg::Rect{20, 20, 20, 20}));
    }
}

// A view layer with a frame track: the move goes into the frame keyframe, re-centred on the
// anchor point and shifted.
TEST_F(ZVPathGroupManipulationTest, ViewLayerMoveGoesIntoItsFrameKeyframe) {
    auto g = placed(ZVPathGroup::pathWithUIViewLayerFrame({20, 20, 40, 20}, layerstest::kCanvasFrame));
    auto frame = canvas->animations->addTrack(*g, QStringLiteral("frame"), 0, 2);
    frame->values = {cg::Rect{100, 100, 40, 20}, cg::Rect{200, 200, 40, 20}};
    setPlayhead(0.5);
    g->addPositionDisplacement({5, 7});
    EXPECT_EQ(frame->values[0].toRect(), (cg::Rect{105, 107, 40, 20}));
    EXPECT_EQ(g->layer()->position(), (cg::Point{40, 30}));  // the layer itself waits for the timeline
}

// Inside a parent whose transform is animated and scaled by 2, a canvas move is halved when
// the canvas asks for it, for the layer and its children alike.
TEST_F(ZVPathGroupManipulationTest, MoveInsideAScaledAnimatedParent) {
    auto parent = placed(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 200, 200}, layerstest::kCanvasFrame));
    auto child = placed(rect({20, 20, 20, 20}), parent);
    auto grandchild = placed(rect({22, 22, 4, 4}), child);
    parent->setHasTransformAnimKeypath(true);
    parent->layer()->setTransform(cg::Transform3D::makeScale(2, 2, 1));
    feedback->scaleCompensation = true;
    const cg::Point before = child->layer()->position();
    const cg::Rect inner = grandchild->__pathContainers().empty() ? cg::Rect{} : grandchild->bezierPath().bounds();
    child->addPositionDisplacement({10, 0});
    EXPECT_EQ(child->layer()->position(), (cg::Point{before.x + 5, before.y}));
    EXPECT_EQ(grandchild->bezierPath().bounds().origin, (cg::Point{inner.origin.x + 5, inner.origin.y}));
}

// While a drag defers them, the layers a moved layer holds keep their models and ride along
// with its live layer; at the end they move by the whole distance, and after it at once. A
// moved layer holding or held by another moved one, or holding a layer drawn elsewhere, does
// not defer.
TEST_F(ZVPathGroupManipulationTest, HeldLayersFollowADeferredMoveAtItsEnd) {
    auto parent = placed(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 100, 100}, layerstest::kCanvasFrame));
    auto child = placed(rect({20, 20, 20, 20}), parent);
    auto grandchild = placed(rect({22, 22, 4, 4}), child);
    // The models' paths (a scene layer's bounds are those its live layer shows).
    auto path = [](const std::shared_ptr<ZVPathGroup>& g) { return g->bezierPath().bounds(); };
    const cg::Rect parentBefore = path(parent), childBefore = path(child), grandchildBefore = path(grandchild);
    const cg::Point childDrawn = child->layer()->position();
    {
        ZVHeldLayerMoves held({parent});
        EXPECT_EQ(held.deferringCount(), 1u);
        parent->addPositionDisplacement({5, 7});
        parent->addPositionDisplacement({0.25, -3});
        EXPECT_EQ(path(parent), cg::rectOffset(parentBefore, 5.25, 4));
        EXPECT_EQ(path(child), childBefore);
        EXPECT_EQ(path(grandchild), grandchildBefore);
        EXPECT_EQ(child->layer()->position(), childDrawn) << "carried by the parent's live layer";
        held.finish();
        EXPECT_EQ(path(child), cg::rectOffset(childBefore, 5.25, 4));
        EXPECT_EQ(path(grandchild), cg::rectOffset(grandchildBefore, 5.25, 4));
        parent->addPositionDisplacement({1, 0});
        EXPECT_EQ(path(child), cg::rectOffset(childBefore, 6.25, 4));
    }
    {
        ZVHeldLayerMoves held({parent});
        parent->addPositionDisplacement({-6.25, -4});
    } // ending the scope finishes
    EXPECT_EQ(path(child), childBefore);
    EXPECT_EQ(path(grandchild), grandchildBefore);

    EXPECT_EQ(ZVHeldLayerMoves({parent, child}).deferringCount(), 0u);
    EXPECT_EQ(ZVHeldLayerMoves({parent, grandchild}).deferringCount(), 0u);
    EXPECT_EQ(ZVHeldLayerMoves({child}).deferringCount(), 1u);
    EXPECT_EQ(ZVHeldLayerMoves({grandchild}).deferringCount(), 0u) << "it holds none";
    // A held layer drawn outside the moved one's live layer.
    grandchild->layer()->removeFromSuperlayer();
    canvas->root->addSublayer(grandchild->layer());
    EXPECT_EQ(ZVHeldLayerMoves({parent}).deferringCount(), 0u);
    EXPECT_EQ(ZVHeldLayerMoves({child}).deferringCount(), 0u);
}

// The guards of vertex edits: an effect layer with a keyframed path is not blocked by the
// frame guards, but its vertex dragging is.
TEST_F(ZVPathGroupManipulationTest, EffectLayerGuards) {
    auto effect = placed(ZVPathGroup::pathWithEffectLayerFrame({0, 0, 100, 100}, layerstest::kCanvasFrame));
    canvas->animations->spans[{effect.get(), QStringLiteral("path")}] = {1, 2};
    setPlayhead(1.5);
    effect->restoreControlPointFromPointAttributesForFrame({0, 0, 100, 100});
    EXPECT_TRUE(refusedKeys.isEmpty());
    effect->startAndSetIfCanChangePathControlPoint();
    EXPECT_FALSE(effect->canChangeControlPoint());
    EXPECT_FALSE(effect->movePathPartcode(0, {1, 1}, 0));
    EXPECT_EQ(refusedKeys, (QStringList{QStringLiteral("path"), QStringLiteral("path")}));

    auto shape = placed(rect({0, 0, 100, 100}));
    canvas->animations->spans[{shape.get(), QStringLiteral("path")}] = {1, 2};
    refusedKeys.clear();
    shape->restoreControlPointFromPointAttributesForFrame({0, 0, 50, 50});
    EXPECT_EQ(refusedKeys, QStringList{QStringLiteral("path")});
    EXPECT_EQ(shape->bezierPath().bounds(), (cg::Rect{0, 0, 100, 100}));
    setPlayhead(0);
    shape->startAndSetIfCanChangePathControlPoint();
    EXPECT_TRUE(shape->canChangeControlPoint());
}

// The anchor point: undoable, unchanged values send nothing, the iOS form counts y from the top.
TEST_F(ZVPathGroupManipulationTest, AnchorPoint) {
    auto g = placed(rect({0, 0, 40, 40}));
    int announcements = 0;
    auto token = g->observe(QStringLiteral("xAnchorPoint"), {},
                            [&](const QString&, ns::Object*, const ns::Change&) { ++announcements; });
    g->setAnchorPoint({0.5, 0.5});
    endEvent();
    EXPECT_FALSE(canvas->undo->canUndo());
    EXPECT_EQ(announcements, 0);
    g->setAnchorPoint({0.5, 0.25});
    endEvent();
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(g->layer()->anchorPoint(), (cg::Point{0.5, 0.25}));
    canvas->generator->type = ZVCodeTypeIOS;
    EXPECT_EQ(g->yAnchorPointInvertIfIOS(), 0.75);
    canvas->generator->type = ZVCodeTypeMacOS;
    EXPECT_EQ(g->yAnchorPointInvertIfIOS(), 0.25);
    canvas->generator->type = ZVCodeTypeIOS;
    g->setYAnchorPointInvertIfIOS(0.9);
    EXPECT_NEAR(g->yAnchorPoint(), 0.1, 1e-12);
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(g->anchorPoint(), (cg::Point{0.5, 0.25}));
    canvas->undo->undo();
    EXPECT_EQ(g->anchorPoint(), (cg::Point{0.5, 0.5}));
    EXPECT_EQ(g->layer()->anchorPoint(), (cg::Point{0.5, 0.5}));
}

// A group's bounds become the rectangle of its children's model paths.
TEST_F(ZVPathGroupManipulationTest, ParentGroupBounds) {
    auto group = placed(ZVPathGroup::pathWithEffectLayerFrame({0, 0, 5, 5}, layerstest::kCanvasFrame));
    placed(rect({0, 0, 10, 10}), group);
    placed(rect({20, 20, 10, 10}), group);
    group->updateParentGroupBounds();
    EXPECT_EQ(group->bezierPath().bounds(), (cg::Rect{0, 0, 30, 30}));
    EXPECT_EQ(ZVPathGroup::boundStaticStateOfLayers({}), cg::kRectZero);
    // A move of a child asks for one parent update 0.2 s after the burst.
    auto child = std::dynamic_pointer_cast<ZVPathGroup>(group->children().back());
    child->addPositionDisplacement({10, 0});
    child->addPositionDisplacement({10, 0});
    loop.advance(0.21);
    EXPECT_EQ(group->bezierPath().bounds(), (cg::Rect{0, 0, 50, 30}));
}

TEST_F(ZVPathGroupManipulationTest, ClippingReachesTheLiveLayer) {
    auto g = placed(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 40, 40}, layerstest::kCanvasFrame));
    g->setClipToBounds(true);
    EXPECT_TRUE(g->layer()->masksToBounds());
    EXPECT_EQ(canvas->animations->scrubs, 1);
}

} // namespace
