#include "layers/ZVPathGroup.h"

#include "LayersTestSupport.h"
#include "pathmodel/PMBezierElement.h"
#include "platform/ca/Layer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ns/NotificationCenter.h"

#include <gtest/gtest.h>

namespace {

using layerstest::CanvasLayersTest;

class ZVPathGroupConversionTest : public CanvasLayersTest {
protected:
    ZVPathGroupConversionTest() {
        changes = ns::NotificationCenter::defaultCenter().addObserver(
            kZVLayerTypeChangedNotification, ns::Value(),
            [this](const ns::Notification& n) { typeChanges.push_back(n.userInfo); });
    }
    static ns::Value pathValue(cg::Rect r) {
        return ns::Value(std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect(r)));
    }

    std::vector<ns::Dictionary> typeChanges;
    ns::NotificationCenter::Token changes;
};

// Text with its outline becomes a shape whose new live layer takes the text's place; the
// selection is the same afterwards.
TEST_F(ZVPathGroupConversionTest, TextToShape) {
    auto below = placed(rect({0, 0, 10, 10}));
    auto text = placed(ZVPathGroup::pathTextWithText("Hi", {50, 50, 100, 30}, layerstest::kCanvasFrame));
    auto above = placed(rect({0, 0, 10, 10}));
    canvas->selection = {ns::IndexPath{1}};
    canvas->selectedLayer = text;
    const std::shared_ptr<ca::Layer> old = text->layer();
    text->changeLayerTypeTo(ZVLayerKindShape, pathValue({60, 55, 80, 20}));
    EXPECT_EQ(text->layerType(), ZVLayerKindShape);
    EXPECT_EQ(text->shapeType(), PMShapeTypePath);
    ASSERT_NE(text->layer(), old);
    EXPECT_TRUE(std::dynamic_pointer_cast<ca::ShapeLayer>(text->layer()));
    ASSERT_EQ(canvas->root->sublayers().size(), 3u);
    EXPECT_EQ(canvas->root->sublayers()[1], text->layer());
    EXPECT_EQ(text->bezierPathBounds(), (cg::Rect{60, 55, 80, 20}));
    ASSERT_EQ(typeChanges.size(), 1u);
    EXPECT_EQ(typeChanges[0].at(QStringLiteral("fromType")).toInteger(), 2);
    EXPECT_EQ(typeChanges[0].at(QStringLiteral("toType")).toInteger(), 1);
    EXPECT_EQ(canvas->selection, std::vector<ns::IndexPath>{ns::IndexPath{1}});
    EXPECT_TRUE(text->icon());

    // Without a canvas the notice carries no user information.
    auto loose = ZVPathGroup::pathTextWithText("Hi", {0, 0, 50, 20}, layerstest::kCanvasFrame);
    loose->changeLayerTypeTo(ZVLayerKindShape, pathValue({0, 0, 5, 5}));
    ASSERT_EQ(typeChanges.size(), 2u);
    EXPECT_TRUE(typeChanges[1].empty());
}

// Text with one path per glyph becomes an effect layer holding a shape per glyph, each filled
// with the text's colour; without paths only the kind changes.
TEST_F(ZVPathGroupConversionTest, TextToEffectWithGlyphs) {
    auto text = placed(ZVPathGroup::pathTextWithText("abc", {50, 50, 90, 30}, layerstest::kCanvasFrame));
    const cg::Color red = cg::Color::colorWithSRGBRed(1, 0, 0, 1);
    text->setFillColor(red);
    ns::Array glyphs;
    for (int i = 0; i < 3; ++i)
        glyphs.push_back(pathValue({50.0 + 30 * i, 50, 20, 30}));
    text->changeLayerTypeTo(ZVLayerKindEffect, ns::Value(glyphs));
    EXPECT_EQ(text->layerType(), ZVLayerKindEffect);
    EXPECT_EQ(text->shapeType(), PMShapeTypeFrameOutlined);
    ASSERT_EQ(text->children().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        auto glyph = std::dynamic_pointer_cast<ZVPathGroup>(text->children()[i]);
        ASSERT_TRUE(glyph);
        EXPECT_EQ(glyph->layerType(), ZVLayerKindShape);
        EXPECT_EQ(glyph->fillColor(), red);
        EXPECT_EQ(glyph->bezierPath().bounds().origin.x, 50.0 + 30 * i);
    }

    auto bare = placed(ZVPathGroup::pathTextWithText("x", {0, 0, 20, 20}, layerstest::kCanvasFrame));
    const std::size_t before = typeChanges.size();
    bare->changeLayerTypeTo(ZVLayerKindEffect, ns::Value());
    EXPECT_EQ(bare->layerType(), ZVLayerKindEffect);
    EXPECT_EQ(typeChanges.size(), before);
}

// Basic to view carries the timelines to the view's key paths and drops what a view cannot
// animate; undo converts back and brings the dropped timelines back.
TEST_F(ZVPathGroupConversionTest, BasicToViewAndBackCarryTimelines) {
    auto g = placed(ZVPathGroup::pathWithBasicLayerFrame({10, 10, 50, 50}, layerstest::kCanvasFrame));
    auto& tracks = canvas->animations->tracks;
    canvas->animations->addTrack(*g, QStringLiteral("position"), 0, 1);
    canvas->animations->addTrack(*g, QStringLiteral("zPosition"), 0, 1);
    canvas->animations->addTrack(*g, QStringLiteral("opacity"), 0, 1);
    endEvent();
    int reloads = 0;
    auto reload = ns::NotificationCenter::defaultCenter().addObserver(kZVNeedReloadKeypathNotification, ns::Value(),
                                                                      [&](const ns::Notification&) { ++reloads; });
    g->setLayerTypeIsCALayer(false);
    endEvent();
    EXPECT_EQ(g->layerType(), ZVLayerKindView);
    EXPECT_FALSE(g->layerTypeIsCALayer());
    EXPECT_EQ(reloads, 1);
    auto keys = [&] {
        QStringList k;
        for (const auto& [key, track] : tracks)
            if (key.first == g.get())
                k << key.second;
        k.sort();
        return k;
    };
    EXPECT_EQ(keys(), (QStringList{QStringLiteral("alpha"), QStringLiteral("center")}));

    canvas->undo->undo();
    EXPECT_EQ(g->layerType(), ZVLayerKindBasic);
    EXPECT_EQ(keys(), (QStringList{QStringLiteral("opacity"), QStringLiteral("position"), QStringLiteral("zPosition")}));
    EXPECT_EQ(reloads, 2);

    // View to basic drops a frame track and keeps bounds.
    g->changeLayerTypeTo(ZVLayerKindView, ns::Value());
    canvas->animations->addTrack(*g, QStringLiteral("frame"), 0, 1);
    canvas->animations->addTrack(*g, QStringLiteral("bounds"), 0, 1);
    g->changeLayerTypeTo(ZVLayerKindBasic, ns::Value());
    EXPECT_EQ(keys(), (QStringList{QStringLiteral("bounds"), QStringLiteral("opacity"), QStringLiteral("position")}));
}

// A shape becomes its parent's mask and back; back among its siblings it goes right above the
// nearest lower sibling that is drawn (never above another mask).
TEST_F(ZVPathGroupConversionTest, MaskAndBackAmongSiblings) {
    struct Case {
        const char* what;
        std::size_t siblings;   // children of the parent, this one included
        std::size_t index;      // this one's place
        bool lowerIsMask;       // the child just below is a mask too
        std::size_t expectedSublayerIndex;
    };
    const std::vector<Case> cases = {
        {"only child", 1, 0, false, 0},
        {"at index 0", 3, 0, false, 0},
        {"at index 2", 3, 2, false, 2},
        {"above another mask", 3, 2, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parent = placed(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 200, 200}, layerstest::kCanvasFrame));
        std::vector<std::shared_ptr<ZVPathGroup>> kids;
        for (std::size_t i = 0; i < c.siblings; ++i)
            kids.push_back(placed(rect({10.0 * i, 0, 10, 10}), parent));
        auto me = kids[c.index];
        if (c.lowerIsMask)
            kids[c.index - 1]->changeLayerTypeTo(ZVLayerKindMask, ns::Value());
        me->changeLayerTypeTo(ZVLayerKindMask, ns::Value());
        EXPECT_EQ(me->layerType(), ZVLayerKindMask);
        EXPECT_EQ(me->extraSignString(), QStringLiteral("M"));
        EXPECT_EQ(parent->layer()->mask(), me->layer());
        EXPECT_FALSE(me->layer()->superlayer());

        me->changeLayerTypeTo(ZVLayerKindShape, ns::Value());
        EXPECT_EQ(me->layerType(), ZVLayerKindShape);
        EXPECT_TRUE(me->extraSignString().isEmpty());
        EXPECT_NE(parent->layer()->mask(), me->layer());
        const auto& subs = parent->layer()->sublayers();
        const auto at = std::find(subs.begin(), subs.end(), me->layer());
        ASSERT_NE(at, subs.end());
        EXPECT_EQ(std::size_t(at - subs.begin()), c.expectedSublayerIndex);
    }
}

// Undoing a shape-to-mask conversion puts the shape back among its siblings.
TEST_F(ZVPathGroupConversionTest, MaskConversionUndoes) {
    auto parent = placed(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 200, 200}, layerstest::kCanvasFrame));
    auto me = placed(rect({0, 0, 10, 10}), parent);
    endEvent();
    me->changeLayerTypeTo(ZVLayerKindMask, ns::Value());
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(me->layerType(), ZVLayerKindShape);
    EXPECT_EQ(me->layer()->superlayer(), parent->layer());
    canvas->undo->redo();
    EXPECT_EQ(me->layerType(), ZVLayerKindMask);
}

// An emptied group becomes a 50 × 50 basic layer at its place.
TEST_F(ZVPathGroupConversionTest, EmptyGroupBecomesBasic) {
    auto g = ZVPathGroup::makeRect();
    g->changeBezierPathTo(cg::BezierPath::bezierPathWithRect({30, 40, 10, 10}));
    g->setShapeType(PMShapeTypeGroup);
    g->storeLayerType(ZVLayerKindBasic);
    const cg::Point at = g->positionInGlobalFrame();
    g->changeLayerTypeTo(ZVLayerKindBasic, ns::Value());
    EXPECT_EQ(g->shapeType(), PMShapeTypePath);
    EXPECT_EQ(g->bezierPath().bounds(), (cg::Rect{at.x, at.y, 50, 50}));
}

// While a position track plays past 0 a new path changes only the shown elements.
TEST_F(ZVPathGroupConversionTest, NewPathWhileAnimatedChangesTheShownElementsOnly) {
    auto g = placed(rect({0, 0, 20, 20}));
    canvas->animations->spans[{g.get(), QStringLiteral("position")}] = {0, 3};
    canvas->animations->time = 1.5;
    g->changeBezierPathTo(cg::BezierPath::bezierPathWithRect({0, 0, 60, 60}));
    EXPECT_EQ(g->bezierPath().bounds(), (cg::Rect{0, 0, 20, 20}));
    ASSERT_EQ(g->pathContainers().size(), 5u);
    EXPECT_EQ(g->pathContainers()[2]->controlPointAtIndex(0), (cg::Point{60, 60}));
    canvas->animations->time = 0;
    g->changeBezierPathTo(cg::BezierPath::bezierPathWithRect({0, 0, 60, 60}));
    EXPECT_EQ(g->bezierPath().bounds(), (cg::Rect{0, 0, 60, 60}));
}

} // namespace
