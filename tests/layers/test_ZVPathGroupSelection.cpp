#include "layers/ZVPathGroup.h"

#include "LayersTestSupport.h"
#include "platform/ca/Layer.h"
#include "platform/cg/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using layerstest::CanvasLayersTest;

class ZVPathGroupSelectionTest : public CanvasLayersTest {
protected:
    std::shared_ptr<ZVPathGroup> placedIn(const std::shared_ptr<ZVPathGroup>& parent, std::shared_ptr<ZVPathGroup> g) {
        return placed(std::move(g), parent);
    }
    static std::shared_ptr<ZVPathGroup> shape(const cg::BezierPath& path) {
        return ZVPathGroup::pathWithBezierPath(path, layerstest::kCanvasFrame);
    }
    static cg::BezierPath polyline(std::initializer_list<cg::Point> points, bool close = false) {
        cg::BezierPath p;
        bool first = true;
        for (cg::Point q : points) {
            if (first)
                p.moveToPoint(q);
            else
                p.lineToPoint(q);
            first = false;
        }
        if (close)
            p.closePath();
        return p;
    }
};

// Which kinds allow a double click into their children and vertex editing; groups of any
// kind allow the first and never the second.
TEST_F(ZVPathGroupSelectionTest, DoubleClickAndVertexRulesByKind) {
    struct Case {
        ZVLayerKind kind;
        bool group;
        bool selectsChildren;
        bool modifiesPath;
    };
    const std::vector<Case> cases = {
        {ZVLayerKindBasic, false, true, false},      {ZVLayerKindShape, false, false, true},
        {ZVLayerKindText, false, true, false},       {ZVLayerKindReplicator, false, true, false},
        {ZVLayerKindEmitter, false, true, false},    {ZVLayerKindTransform, false, false, true},
        {ZVLayerKindEffect, false, true, false},     {ZVLayerKindView, false, true, false},
        {ZVLayerKindDrawable, false, true, true},    {ZVLayerKindPlain, false, false, false},
        {ZVLayerKindMask, false, false, true},       {ZVLayerKindShape, true, true, false},
        {ZVLayerKindTransform, true, true, false},   {ZVLayerKindMask, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.group ? " group" : ""));
        auto g = ZVPathGroup::makeRect();
        g->storeLayerType(c.kind);
        if (c.group)
            g->setShapeType(PMShapeTypeGroup);
        EXPECT_EQ(g->canSelectChildrenIfDoubleClicked(), c.selectsChildren);
        EXPECT_EQ(g->shapeCanModifyPath(), c.modifiesPath);
    }
}

// A shape layer lets a double click into its children only where a child lies; a basic layer
// always does; a transform layer never does.
TEST_F(ZVPathGroupSelectionTest, DoubleClickIntoAShapeNeedsAChildUnderThePoint) {
    auto outer = placed(shape(cg::BezierPath::bezierPathWithRect({0, 0, 200, 200})));
    placedIn(outer, shape(cg::BezierPath::bezierPathWithRect({10, 10, 20, 20})));
    EXPECT_TRUE(outer->canSelectChildrenIfDoubleClickedAtPoint({20, 20}));
    EXPECT_FALSE(outer->canSelectChildrenIfDoubleClickedAtPoint({150, 150}));

    auto basic = placed(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 50, 50}, layerstest::kCanvasFrame));
    EXPECT_TRUE(basic->canSelectChildrenIfDoubleClickedAtPoint({300, 300}));
    auto transform = ZVPathGroup::pathWithTransformLayer();
    EXPECT_FALSE(transform->canSelectChildrenIfDoubleClickedAtPoint({0, 0}));
}

// What is on screen decides: a live layer hidden at the playhead cannot be selected, nor a
// locked layer.
TEST_F(ZVPathGroupSelectionTest, HiddenOnScreenOrLockedCannotBeSelected) {
    auto g = placed(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 50, 50}, layerstest::kCanvasFrame));
    EXPECT_TRUE(g->canBeSelected());
    g->layer()->setHidden(true);  // as an animation hiding it would show
    EXPECT_FALSE(g->hidden());
    EXPECT_FALSE(g->canBeSelected());
    g->layer()->setHidden(false);
    g->setLocked(true);
    EXPECT_FALSE(g->canBeSelected());
}

// Basic and view layers draw their border inside: no outset. Other kinds grow by half the
// border on every side.
TEST_F(ZVPathGroupSelectionTest, BorderOutsetByKind) {
    auto basic = placed(ZVPathGroup::pathWithBasicLayerFrame({10, 10, 50, 40}, layerstest::kCanvasFrame));
    basic->setBorderWidth(4);
    EXPECT_EQ(basic->bezierPathBoundsWithBorder(), basic->bezierPathBounds());
    EXPECT_EQ(basic->extraBoundWidth(), 0);
    EXPECT_EQ(basic->bezierPathBoundsIncludeAdditionalBorder(), basic->bezierPathBounds());

    auto s = placed(shape(cg::BezierPath::bezierPathWithRect({10, 10, 50, 40})));
    s->setBorderWidth(4);
    EXPECT_EQ(s->bezierPathBounds(), (cg::Rect{10, 10, 50, 40}));
    EXPECT_EQ(s->bezierPathBoundsWithBorder(), (cg::Rect{8, 8, 54, 44}));
    EXPECT_EQ(s->bezierPathBoundsIncludeAdditionalBorder(), (cg::Rect{8, 8, 54, 44}));
    EXPECT_EQ(s->extraBoundWidth(), 2);
}

// The bounds are the presented frame in canvas coordinates; without a live layer they are the
// model path's.
TEST_F(ZVPathGroupSelectionTest, BoundsFollowTheLiveLayerAndFallBackToTheModel) {
    auto g = placed(shape(cg::BezierPath::bezierPathWithRect({20, 30, 40, 10})));
    EXPECT_EQ(g->bezierPathBounds(), (cg::Rect{20, 30, 40, 10}));
    g->layer()->setPosition({100, 100});  // moved on screen (as an animation would)
    EXPECT_EQ(g->bezierPathBounds(), (cg::Rect{80, 95, 40, 10}));

    auto loose = shape(cg::BezierPath::bezierPathWithRect({1, 2, 3, 4}));
    EXPECT_EQ(loose->bezierPathBounds(), (cg::Rect{1, 2, 3, 4}));
    EXPECT_EQ(loose->bezierPathBoundsWithoutRotation(), (cg::Rect{1, 2, 3, 4}));
}

// An open path is hit within 12.5 screen points of its outline (25 points wide); the band is
// measured on screen, so it narrows in canvas points as the zoom grows.
TEST_F(ZVPathGroupSelectionTest, OpenPathHitBandFollowsTheZoom) {
    auto line = placed(shape(polyline({{0, 100}, {100, 100}})));
    struct Case {
        double zoom;
        cg::Point p;
        bool hit;
    };
    const std::vector<Case> cases = {
        {1, {50, 112}, true}, {1, {50, 113}, false}, {1, {50, 88}, true},
        {2, {50, 106}, true}, {2, {50, 107}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " at (" << c.p.x << ", " << c.p.y << ")");
        canvas->zoom = c.zoom;
        EXPECT_EQ(line->containsPoint(c.p), c.hit);
    }
}

// Closed outlines (and nearly closed ones: ends at most 10 points apart) are hit only inside.
TEST_F(ZVPathGroupSelectionTest, ClosedAndNearlyClosedOutlinesAreHitInsideOnly) {
    struct Case {
        const char* what;
        cg::BezierPath path;
        cg::Point inside;
        cg::Point nearOutside;
    };
    const std::vector<Case> cases = {
        {"closed triangle", polyline({{0, 0}, {100, 0}, {50, 80}}, true), {50, 20}, {50, -5}},
        {"ends 10 apart", polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 10}}), {50, 50}, {50, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto g = placed(shape(c.path));
        EXPECT_TRUE(g->containsPoint(c.inside));
        EXPECT_FALSE(g->containsPoint(c.nearOutside));
    }
    // Ends 11 points apart: open, so the band around the outline counts.
    auto open = placed(shape(polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 11}})));
    EXPECT_TRUE(open->containsPoint({50, -5}));
}

// A turned text layer is hit inside its turned layer's bounding box; an unturned one inside
// its own bounds only.
TEST_F(ZVPathGroupSelectionTest, RotatedTextIsHitInsideItsPresentedFrame) {
    auto text = placed(ZVPathGroup::pathTextWithText("Hello", {100, 100, 100, 20}, layerstest::kCanvasFrame));
    const cg::Rect b = text->bezierPathBounds();
    const cg::Point centre{b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2};
    const cg::Point above{centre.x, centre.y + 30};  // inside the turned box only
    EXPECT_FALSE(text->containsPoint(above));
    EXPECT_TRUE(text->containsPoint(centre));
    text->setRotation(90);
    EXPECT_TRUE(text->containsPoint(above));
    EXPECT_TRUE(text->isBezierPathIntersectRect({above.x - 1, above.y - 1, 2, 2}));
    // The unrotated bounds keep the unturned size.
    EXPECT_NEAR(text->bezierPathBoundsWithoutRotation().size.width, b.size.width, 1e-9);
}

// A rubber band selects a shape where it meets its outline, a text layer where it meets its
// unrotated bounds.
TEST_F(ZVPathGroupSelectionTest, RubberBand) {
    auto s = placed(shape(cg::BezierPath::bezierPathWithRect({100, 100, 50, 50})));
    auto text = placed(ZVPathGroup::pathTextWithText("Hi", {200, 200, 60, 20}, layerstest::kCanvasFrame));
    struct Case {
        cg::Rect band;
        bool shapeHit;
        bool textHit;
    };
    const std::vector<Case> cases = {
        {{90, 90, 20, 20}, true, false},
        {{0, 0, 400, 400}, true, true},
        {{250, 210, 30, 5}, false, true},
        {{300, 300, 10, 10}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.band.origin.x << ", " << c.band.origin.y);
        EXPECT_EQ(s->isBezierPathIntersectRect(c.band), c.shapeHit);
        EXPECT_EQ(text->isBezierPathIntersectRect(c.band), c.textHit);
    }
}

// An effect layer is hit inside the union of its children's presented frames, outset by 3.
TEST_F(ZVPathGroupSelectionTest, EffectLayerIsHitAroundItsChildren) {
    auto effect = placed(ZVPathGroup::pathWithEffectLayerFrame({0, 0, 300, 300}, layerstest::kCanvasFrame));
    placedIn(effect, shape(cg::BezierPath::bezierPathWithRect({10, 10, 20, 20})));
    placedIn(effect, shape(cg::BezierPath::bezierPathWithRect({100, 100, 20, 20})));
    EXPECT_EQ(ZVPathGroup::presentationBoundsForPathGroups(effect->childLayers(), 3), (cg::Rect{7, 7, 116, 116}));
    // Animated at the playhead: the hit uses the children's presented frames.
    canvas->animations->spans[{effect.get(), QStringLiteral("transform")}] = {0, 1};
    setPlayhead(0.5);
    EXPECT_TRUE(effect->containsPoint({8, 8}));
    EXPECT_TRUE(effect->containsPoint({121, 121}));
    EXPECT_FALSE(effect->containsPoint({200, 200}));
    EXPECT_EQ(ZVPathGroup::presentationBoundsForPathGroups({}, 3), cg::kRectZero);
}

// A transform animation squeezing the frame to half a point still leaves 5 points to grab.
TEST_F(ZVPathGroupSelectionTest, SqueezedAnimatedFrameKeepsAGrabbableWidth) {
    auto g = placed(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 100, 50}, layerstest::kCanvasFrame));
    canvas->animations->spans[{g.get(), QStringLiteral("transform")}] = {0, 2};
    g->layer()->setTransform(cg::Transform3D::makeScale(0.005, 1, 1));
    setPlayhead(0);
    EXPECT_EQ(g->bezierPathBoundsWithoutRotation().size.width, 100);
    setPlayhead(1);
    EXPECT_EQ(g->bezierPathBoundsWithoutRotation().size.width, 5);
    EXPECT_EQ(g->bezierPathBoundsWithoutRotation().size.height, 50);
}

// Control points are counted without closes: a move and a curve give 1 + 3.
TEST_F(ZVPathGroupSelectionTest, ControlPointUnderThePointer) {
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({100, 0}, {30, 60}, {70, 60});
    p.closePath();
    auto g = placed(shape(p));
    EXPECT_EQ(g->pointInControlRect({0, 0}), 0);
    EXPECT_EQ(g->pointInControlRect({30, 60}), 1);
    EXPECT_EQ(g->pointInControlRect({73, 60}), 2);  // 3 points from the second control point
    EXPECT_EQ(g->pointInControlRect({74, 60}), ns::NotFound);
    EXPECT_EQ(g->pointInControlRect({100, 0}), 3);
}

// Under a parent turned in perspective, bounds and hits follow the projected layer: narrower
// than the model, hit at its projected centre and missed at the model's far edge.
TEST_F(ZVPathGroupSelectionTest, BoundsAndHitsInPerspective) {
    auto parent = placed(ZVPathGroup::pathWithBasicLayerFrame({100, 100, 200, 200}, layerstest::kCanvasFrame));
    auto child = placedIn(parent, ZVPathGroup::pathWithBasicLayerFrame({150, 150, 100, 100}, layerstest::kCanvasFrame));
    auto s = placedIn(parent, shape(cg::BezierPath::bezierPathWithRect({150, 150, 100, 100})));
    const cg::Rect flat = child->bezierPathBounds();
    EXPECT_EQ(flat, (cg::Rect{150, 150, 100, 100}));
    EXPECT_TRUE(child->containsPoint({245, 200}));

    cg::Transform3D perspective = cg::Transform3D::identity();
    perspective.m34 = -1.0 / 500;
    parent->layer()->setTransform(cg::concat(cg::Transform3D::makeRotation(M_PI / 3, 0, 1, 0), perspective));
    for (const auto& g : {child, s}) {
        SCOPED_TRACE(g == child ? "basic" : "shape");
        const cg::Rect turned = g->bezierPathBounds();
        EXPECT_LT(turned.size.width, 0.75 * flat.size.width);
        EXPECT_GT(turned.size.width, 0.25 * flat.size.width);
        EXPECT_NEAR(turned.origin.x + turned.size.width / 2, 200, 15);
        EXPECT_TRUE(g->containsPoint({200, 200}));
        EXPECT_FALSE(g->containsPoint({245, 200}));
        EXPECT_TRUE(g->isBezierPathIntersectRect({160, 140, 80, 130}));
        EXPECT_FALSE(g->isBezierPathIntersectRect({260, 140, 20, 20}));
    }
}

// The animation queries walk the ancestors; the stored archive flags and the current
// animation's timelines answer different questions.
TEST_F(ZVPathGroupSelectionTest, AnimationQueries) {
    auto parent = placed(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 200, 200}, layerstest::kCanvasFrame));
    auto child = placedIn(parent, ZVPathGroup::pathWithBasicLayerFrame({10, 10, 50, 50}, layerstest::kCanvasFrame));
    EXPECT_FALSE(child->hasTransformOrParentPositionAnimKeypath());
    parent->setHasPositionAnimKeypath(true);
    EXPECT_TRUE(child->hasParentPositionAnimKeypath());
    EXPECT_TRUE(child->hasTransformOrParentPositionAnimKeypath());
    EXPECT_FALSE(parent->hasParentPositionAnimKeypath());
    parent->setHasPositionAnimKeypath(false);

    canvas->animations->spans[{parent.get(), QStringLiteral("transform")}] = {0, 1};
    EXPECT_TRUE(child->hasTransformAnimKeypathInAnimation());
    EXPECT_TRUE(child->hasTransformOrParentPositionAnimKeypath());
    EXPECT_FALSE(child->hasParentTransformAnimKeypath());  // the stored flag is not set

    canvas->animations->spans[{child.get(), QStringLiteral("frame")}] = {0, 1};
    EXPECT_TRUE(child->hasFrameOrBoundsKeypath());
    canvas->animations->spans[{parent.get(), QStringLiteral("gradient")}] = {0, 1};
    EXPECT_FALSE(child->hasGradientAnimation());
    EXPECT_TRUE(parent->hasGradientRecursiveAnimation());

    parent->setRotation(15);
    EXPECT_TRUE(child->hasRotation());
    // Answers that never say yes, whatever the timelines.
    EXPECT_FALSE(parent->hasAnyAnimation());
    bool mask = true;
    EXPECT_FALSE(parent->hasBaseAnimationHasMaskAnimation(&mask, nullptr));
    EXPECT_FALSE(mask);
    // The code-generation status says yes from the first call on.
    EXPECT_TRUE(child->pathGroupCodeNeedGeneration());
    EXPECT_TRUE(child->pathGroupCodeNeedGeneration());
}

// A position that follows a path with rotation turns the layer: the unrotated bounds then come
// from the presented frame.
TEST_F(ZVPathGroupSelectionTest, PositionAlongAPathWithRotation) {
    auto g = placed(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 100, 50}, layerstest::kCanvasFrame));
    auto track = canvas->animations->addTrack(*g, QStringLiteral("position"), 0, 2);
    g->setHasPositionAnimKeypath(true);
    EXPECT_FALSE(g->hasPositionAnimKeypathWithRotationMode());
    track->followsPath = 1;
    track->rotationMode = 1;
    EXPECT_TRUE(g->hasPositionAnimKeypathWithRotationMode());
}

} // namespace
