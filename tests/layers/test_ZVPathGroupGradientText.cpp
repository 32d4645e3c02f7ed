#include "layers/ZVPathGroup.h"

#include "LayersTestSupport.h"
#include "layers/ZVGradientHolder.h"
#include "layers/ZVLayerAccessors.h"
#include "platform/ca/EmitterCell.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/cg/Gradient.h"
#include "platform/cg/Image.h"

#include <gtest/gtest.h>

namespace {

using layerstest::CanvasLayersTest;
using layerstest::FakeTrack;

class ZVPathGroupGradientTextTest : public CanvasLayersTest {
protected:
    static std::shared_ptr<ca::GradientLayer> gradientOf(const std::shared_ptr<ZVPathGroup>& g) {
        return std::dynamic_pointer_cast<ca::GradientLayer>(gradientLayer(*g->layer()));
    }
    // A gradient track of the layer, selected in the timeline editor at keytime `selected`.
    std::shared_ptr<FakeTrack> selectedGradientTrack(const ZVPathGroup& g, double from, double to, std::int64_t selected) {
        auto track = canvas->animations->addTrack(g, QStringLiteral("gradient"), from, to);
        track->gradients = {ZVGradientHolder::make(), ZVGradientHolder::make(), ZVGradientHolder::make()};
        track->values.resize(3);
        track->selected = selected;
        canvas->selectedTrack = track;
        return track;
    }
};

// The first switch to a gradient fill makes the default gradient and shows the fill colour in
// the colour panel; a gradient already stored (one read from a document) is kept; the
// "gradient" sublayer is made anew at index 0 after each switch back to solid.
TEST_F(ZVPathGroupGradientTextTest, SwitchingToGradientFill) {
    auto g = placed(rect({0, 0, 40, 40}));
    g->setFillColor(cg::Color::colorWithSRGBRed(1, 0, 0, 1));
    g->setFillColorType(1);
    std::shared_ptr<ca::GradientLayer> first = gradientOf(g);
    ASSERT_TRUE(first);
    EXPECT_EQ(g->layer()->sublayers().front(), first);
    EXPECT_EQ(first->name(), QStringLiteral("gradient"));
    ASSERT_TRUE(first->mask());
    EXPECT_EQ(first->mask()->name(), QStringLiteral("gradientMask"));
    EXPECT_EQ(canvas->colorPanelColors.size(), 1u);
    // The stroke is kept over the gradient, which covers its inner half.
    EXPECT_TRUE(std::dynamic_pointer_cast<ca::ShapeLayer>(g->layer())->strokesAboveSublayers());
    g->setFillColorType(0);
    EXPECT_FALSE(gradientOf(g));
    EXPECT_EQ(std::dynamic_pointer_cast<ca::ShapeLayer>(g->layer())->fillColor(), g->fillColor());
    EXPECT_FALSE(std::dynamic_pointer_cast<ca::ShapeLayer>(g->layer())->strokesAboveSublayers());
    g->setFillColorType(1);
    ASSERT_TRUE(gradientOf(g));
    EXPECT_NE(gradientOf(g), first);
    EXPECT_EQ(canvas->colorPanelColors.size(), 1u);

    // A layer that comes with its own gradient keeps it on its first switch.
    auto reopened = placed(rect({0, 0, 40, 40}));
    const auto stored = std::make_shared<cg::Gradient>(cg::Color::colorWithSRGBRed(0, 1, 0, 1),
                                                       cg::Color::colorWithSRGBRed(0, 0, 1, 1));
    reopened->setGradient(stored);
    reopened->setFillColorType(1);
    EXPECT_EQ(reopened->gradient()->numberOfColorStops(), 2);
    EXPECT_EQ(gradientOf(reopened)->colors(), reopened->gradientCGColors());
    EXPECT_EQ(canvas->colorPanelColors.size(), 1u);

    // Kinds without a shape layer only store the type.
    auto basic = placed(ZVPathGroup::pathWithBasicLayerFrame({0, 0, 40, 40}, layerstest::kCanvasFrame));
    basic->setFillColorType(1);
    EXPECT_EQ(basic->fillColorType(), 1);
    EXPECT_FALSE(gradientLayer(*basic->layer()));
}

// A radial fill shows as a radial gradient layer centred on the start point; an end point
// straight across gives the circle through it, scaled by the end radius (half of it here: 20
// points, a quarter of the width and half the height); it follows the type, the radius and
// the size, and turns axial again with the linear type.
TEST_F(ZVPathGroupGradientTextTest, RadialFillsShowRadially) {
    auto g = placed(rect({0, 0, 80, 40}));
    g->setFillColorType(1);
    g->setInitialGradientRelativeLocation({0.25, 0.5});
    g->setEndGradientRelativeLocation({0.75, 0.5});
    ASSERT_TRUE(gradientOf(g));
    EXPECT_EQ(gradientOf(g)->type(), ca::kGradientAxial);
    EXPECT_EQ(gradientOf(g)->endPoint(), (cg::Point{0.75, 0.5}));

    g->setGradientType(1);
    g->setEndRadialGradientRadius(20);  // half of the 40 points across
    auto live = gradientOf(g);
    EXPECT_EQ(live->type(), ca::kGradientRadial);
    EXPECT_EQ(live->startPoint(), (cg::Point{0.25, 0.5}));
    EXPECT_DOUBLE_EQ(live->endPoint().x, 0.25 + 20.0 / 80);
    EXPECT_DOUBLE_EQ(live->endPoint().y, 0.5 + 20.0 / 40);

    // A rebuilt live layer shows the same.
    g->setFillColorType(0);
    g->setFillColorType(1);
    EXPECT_EQ(gradientOf(g)->type(), ca::kGradientRadial);
    EXPECT_DOUBLE_EQ(gradientOf(g)->endPoint().x, 0.5);

    g->setGradientType(0);
    EXPECT_EQ(gradientOf(g)->type(), ca::kGradientAxial);
    EXPECT_EQ(gradientOf(g)->endPoint(), (cg::Point{0.75, 0.5}));
}

// When the stored gradient points are what the canvas shows.
TEST_F(ZVPathGroupGradientTextTest, StoredGradientPointsShownAtThePlayhead) {
    auto g = placed(rect({0, 0, 40, 40}));
    EXPECT_TRUE(g->canUseInstanceGradientValue());
    auto track = canvas->animations->addTrack(*g, QStringLiteral("gradient"), 1, 3);
    track->type = 0;
    track->firstEnabled = false;
    struct Case {
        double playhead;
        bool stored;
    };
    for (const Case& c : std::vector<Case>{{0, true}, {0.9998, true}, {1, true}, {1.5, false}}) {
        SCOPED_TRACE(c.playhead);
        setPlayhead(c.playhead);
        EXPECT_EQ(g->canUseInstanceGradientValue(), c.stored);
    }
    track->firstEnabled = true;
    setPlayhead(1);
    EXPECT_FALSE(g->canUseInstanceGradientValue());
}

// Dragging a gradient point: stored and shown at once without a gradient track; with one
// playing at the playhead, only the selected first or last keyframe takes it.
TEST_F(ZVPathGroupGradientTextTest, GradientPointDrag) {
    auto g = placed(rect({0, 0, 40, 40}));
    g->setFillColorType(1);
    g->setInitialGradientRelativeLocation({0.25, 0.75});
    EXPECT_EQ(g->initialGradientRelativeLocation(), (cg::Point{0.25, 0.75}));
    EXPECT_EQ(gradientOf(g)->startPoint(), (cg::Point{0.25, 0.25}));

    struct Case {
        std::int64_t selected;
        bool written;
    };
    for (const Case& c : std::vector<Case>{{0, true}, {2, true}, {1, false}}) {
        SCOPED_TRACE(c.selected);
        auto track = selectedGradientTrack(*g, 1, 3, c.selected);
        setPlayhead(2);
        g->setInitialGradientRelativeLocation({0.5, 0.875});
        EXPECT_EQ(g->PMPathGroup::initialGradientRelativeLocation(), (cg::Point{0.25, 0.75}));
        EXPECT_EQ(track->gradients[std::size_t(c.selected)]->startPoint() == (cg::Point{0.5, 0.125}), c.written);
        setPlayhead(0);
    }
}

// Gradient stops: while a gradient track has started, a moved stop goes to the selected
// gradient keyframe only; before it, the layer's own stop moves.
TEST_F(ZVPathGroupGradientTextTest, GradientStopsAgainstAGradientTrack) {
    auto g = placed(rect({0, 0, 40, 40}));
    g->setFillColorType(1);
    ASSERT_TRUE(g->insertGradientLocationAtIndex(1, 0.25, cg::Color::colorWithSRGBRed(0, 1, 0, 1)));
    const auto storedStop = [&] { return g->PMPathGroup::gradient()->stops()[1].location; };
    auto track = selectedGradientTrack(*g, 1, 3, 1);
    for (auto& holder : track->gradients)
        holder = ZVGradientHolder::initWithGradient(*g->PMPathGroup::gradient(), {0.5, 0}, {0.5, 1});
    auto other = canvas->animations->addTrack(*g, QStringLiteral("opacity"), 0, 3);
    canvas->selectedTrack = other;
    canvas->selectedLayer = g;
    setPlayhead(2);
    g->setGradientLocation(0.5, 1);
    EXPECT_EQ(storedStop(), 0.25);
    // The gradient keyframe selected: the stop moves in its gradient, the layer's stays.
    canvas->selectedTrack = track;
    const double keyframeStop = track->gradients[1]->locations()[1];
    g->setGradientLocation(0.5, 1);
    EXPECT_EQ(storedStop(), 0.25);
    EXPECT_NE(track->gradients[1]->locations()[1], keyframeStop);
    setPlayhead(0.5);
    g->setGradientLocation(0.5, 1);
    EXPECT_EQ(storedStop(), 0.5);
}

// A stop inserted at time 0 on the first child of a style-copying effect layer reaches every
// child.
TEST_F(ZVPathGroupGradientTextTest, GradientStopInsertedOnTheGroup) {
    auto effect = placed(ZVPathGroup::pathWithEffectLayerFrame({0, 0, 100, 100}, layerstest::kCanvasFrame));
    effect->setCopyFirstSublayerAttr(true);
    std::vector<std::shared_ptr<ZVPathGroup>> kids;
    for (int i = 0; i < 3; ++i)
        kids.push_back(placed(rect({10.0 * i, 0, 10, 10}), effect));
    kids[0]->insertGradientLocationAtIndex(1, 0.5, cg::Color::colorWithSRGBRed(0, 1, 0, 1));
    for (const auto& k : kids)
        EXPECT_EQ(k->PMPathGroup::gradient()->numberOfColorStops(), 3);
}

// A presented start point equal to the keyframe's (after the y flip) changes nothing.
TEST_F(ZVPathGroupGradientTextTest, PresentedGradientPointIntoTheSelectedKeyframe) {
    auto g = placed(rect({0, 0, 40, 40}));
    auto track = selectedGradientTrack(*g, 1, 3, 0);
    track->gradients[0]->setStartPoint({0.3, 0.6});
    const std::size_t refreshes = canvas->animations->rebuilds.size();
    g->setPresentationInitialGradientRelativeLocation({0.3, 0.4});
    loop.advance(0.1);
    EXPECT_EQ(canvas->animations->rebuilds.size(), refreshes);
    g->setPresentationInitialGradientRelativeLocation({0.3, 0.5});
    EXPECT_EQ(track->gradients[0]->startPoint(), (cg::Point{0.3, 0.5}));
    loop.advance(0.1);
    EXPECT_EQ(canvas->animations->rebuilds.size(), refreshes + 1);
}

// The text setters reach the live text layer in the mode it shows.
TEST_F(ZVPathGroupGradientTextTest, TextSetters) {
    auto text = placed(ZVPathGroup::pathTextWithText("Hello", {0, 0, 100, 30}, layerstest::kCanvasFrame));
    auto live = std::dynamic_pointer_cast<ca::TextLayer>(text->layer());
    ASSERT_TRUE(live);
    text->setUseNormalText(true);
    text->setFillColor(cg::Color::colorWithSRGBRed(0, 0, 1, 1));
    text->setText(QStringLiteral("World"));
    EXPECT_EQ(live->string().toString(), QStringLiteral("World"));
    EXPECT_EQ(live->foregroundColor(), text->fillColor());
    text->setFontSize(24);
    EXPECT_EQ(live->fontSize(), 24);
    text->setUseNormalText(false);
    EXPECT_TRUE(live->string().toAttributedString());
    text->setTextAlignment(3);
    EXPECT_EQ(live->alignmentMode(), ca::kAlignmentJustified);
    text->setTextAlignment(7);
    EXPECT_EQ(text->textAlignment(), 7);
    EXPECT_EQ(live->alignmentMode(), ca::kAlignmentJustified);
    text->setWrapped(true);
    EXPECT_TRUE(live->isWrapped());

    auto shape = placed(rect({0, 0, 10, 10}));
    shape->setWrapped(true);
    EXPECT_TRUE(shape->wrapped());
}

// The emitter's size follows width and height; a name no cell has keeps the selection.
TEST_F(ZVPathGroupGradientTextTest, EmitterSizeAndSelectedCell) {
    auto emitter = placed(ZVPathGroup::pathWithEmitterLayerFrame({0, 0, 100, 100}, layerstest::kCanvasFrame));
    emitter->setEmitterLayerHeight(10);
    emitter->setEmitterLayerWidth(40);
    EXPECT_EQ(emitter->emitterLayer()->emitterSize(), (cg::Size{40, 10}));
    const std::optional<QStringList> names = emitter->emitterCellNames();
    ASSERT_TRUE(names);
    ASSERT_FALSE(names->isEmpty());
    EXPECT_EQ(emitter->selectedEmitterCellName(), names->front());
    emitter->setSelectedEmitterCellName(QStringLiteral("no such cell"));
    EXPECT_EQ(emitter->selectedEmitterCellName(), names->front());
    EXPECT_FALSE(placed(rect({0, 0, 5, 5}))->emitterCellNames());

    // A second cell selected by name, shown at 50 x 50, and given a new picture.
    auto spark = ca::EmitterCell::emitterCell();
    spark->setName(QStringLiteral("spark"));
    spark->setContents(std::make_shared<cg::Image>(cg::Image::imageWithSize({8, 8}, false, [](cg::GraphicsContext&) {})));
    auto cells = emitter->emitterLayer()->emitterCells();
    cells.push_back(spark);
    emitter->emitterLayer()->setEmitterCells(cells);
    EXPECT_EQ(emitter->valueForKey(QStringLiteral("emitterCellNames")).toArray().back().toString(), QStringLiteral("spark"));
    emitter->setValueForKey(ns::Value(QStringLiteral("spark")), QStringLiteral("selectedEmitterCellName"));
    EXPECT_EQ(emitter->selectedEmitterCellName(), QStringLiteral("spark"));
    ASSERT_TRUE(emitter->selectedEmitterImage());
    EXPECT_EQ(emitter->selectedEmitterImage()->size(), (cg::Size{50, 50}));
    auto picture = std::make_shared<cg::Image>(cg::Image::imageWithSize({4, 4}, false, [](cg::GraphicsContext&) {}));
    emitter->setSelectedEmitterImage(picture);
    EXPECT_EQ(spark->contents(), picture);
}

} // namespace
