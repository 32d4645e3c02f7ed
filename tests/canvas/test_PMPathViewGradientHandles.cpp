// Gradient handles: geometry as drawn, hits of stops (screen points) and radial handles
// (canvas units), stop insertion by double click, radius limits, undo of a drag, and the
// overlay's vertex and free-transform steps.
#include "CanvasTestSupport.h"

#include "platform/cg/Gradient.h"
#include "platform/ui/Event.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

using namespace canvastest;
using ui::Event;
using ui::EventType;

// Gives the strongest alpha in the 3 by 3 pixels around a canvas point, so a thin or smoothed line
// is found even when rounding lands beside it. A result of 0 therefore means that the whole block
// is clear. Pixels outside the image are skipped, so a point far outside also gives 0.
int alphaAt(const QImage& image, const PMPathView& canvas, cg::Point p) {
    const double s = canvas.scale();
    int a = 0;
    // Canvas y runs up and image rows run down, hence the flip after scaling: at scale 4 in an
    // image 1200 pixels high, y 100 falls on row 800.
    const int x = int(std::lround(p.x * s)), y = int(std::lround(image.height() - p.y * s));
    for (int j = y - 1; j <= y + 1; ++j)
        for (int i = x - 1; i <= x + 1; ++i)
            if (image.valid(i, j))
                a = std::max(a, qAlpha(image.pixel(i, j)));
    return a;
}

// Each test starts from gradientBox, which leaves one layer selected with its handles on. down
// sends a single press straight to the gradient handler to learn whether it took it, while press
// plays a whole drag through the canvas. Points are given in canvas units and scaled by at(), so
// tolerances kept in screen points and those kept in canvas units behave differently from zoom to
// zoom.
class PMPathViewGradientHandles : public ScriptedCanvasTest, public ::testing::WithParamInterface<double> {
protected:
    // A rectangle (100, 100, 100, 60) with a two-stop gradient, its handles on.
    std::shared_ptr<ZVPathGroup> gradientBox(PMGradientType type) {
        auto box = rectLayer(QStringLiteral("box"), {100, 100, 100, 60});
        canvas->_setPathContainers({box});
        canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
        canvas->setScale(zoom());
        // Type 1 makes the layer use its gradient; a layer filled with a plain colour reports 0,
        // as the test with several layers checks.
        box->setFillColorType(1);
        box->setGradient(std::make_shared<cg::Gradient>(cg::Color::colorWithDeviceRed(1, 0, 0, 1),
                                                        cg::Color::colorWithDeviceRed(0, 0, 1, 1)));
        box->setGradientType(type);
        canvas->activateGradientCreator(true, std::static_pointer_cast<PMPathGroup>(box));
        endEvent();
        overlayImage(*canvas); // the axis as drawn
        return box;
    }
    double zoom() const { return GetParam(); }
    cg::Point at(cg::Point p) const { return {p.x * zoom(), p.y * zoom()}; }
    bool down(cg::Point p, int clicks = 1) {
        // The release is queued before the press is sent, so a handler that tracks the mouse until
        // the button comes up finds its end at once. If the press is declined the release stays
        // queued, and clear removes it before it can end a later drag.
        source->up(at(p));
        const bool used = canvas->checkAndHandleGradientControlPointWithEvent(
            Event::mouse(EventType::LeftMouseDown, at(p), 0, clicks));
        source->clear();
        endEvent();
        return used;
    }
};

TEST_P(PMPathViewGradientHandles, TheHandlesStartTopCentreToBottomCentreAndTheFirstStopIsSelected) {
    auto box = gradientBox(0);
    // The box spans x 100 to 200 and y 100 to 160, so the top centre is (150, 160). Its relative
    // form is (0.5, 0), because relative y is measured down from the top edge.
    EXPECT_EQ(box->initialGradientLocation(), (cg::Point{150, 160}));
    EXPECT_EQ(box->endGradientLocation(), (cg::Point{150, 100}));
    EXPECT_EQ(canvas->selectedGradientLocationIndex(), 0);
    ASSERT_TRUE(canvas->colorPanelColor());
    EXPECT_NEAR(canvas->colorPanelColor()->red, 1, 1e-6) << "the panel takes stop 0";
    EXPECT_NEAR(canvas->colorPanelColor()->blue, 0, 1e-6);
    const QImage image = overlayImage(*canvas);
    EXPECT_GT(alphaAt(image, *canvas, {150, 160}), 200) << "stop knob at A";
    // The axis is a thin line that may cover its pixels only in part, so some alpha is enough
    // here, whereas a filled knob must be nearly opaque.
    EXPECT_GT(alphaAt(image, *canvas, {150, 130}), 0) << "the axis";
}

TEST_P(PMPathViewGradientHandles, AStopIsHitOnlyWithinItsCentralEightScreenPoints) {
    gradientBox(0);
    // Dividing by the zoom keeps the offset at 3 screen points: 0.75 canvas units at zoom 4, 6 at
    // zoom 0.5. The square reaches 4 points to each side, so 3 hits and 5 misses.
    EXPECT_TRUE(down({150, 100 + 3 / zoom()}));
    EXPECT_EQ(canvas->selectedGradientLocationIndex(), 1);
    EXPECT_FALSE(down({150, 100 + 5 / zoom()})) << "5 screen points off: outside the 8-point square";
}

TEST_P(PMPathViewGradientHandles, DraggingTheFirstStopMovesTheStartAndOneUndoPutsItBack) {
    auto box = gradientBox(0);
    const cg::Point before = box->initialGradientLocation();
    // Two moves make up the drag, and the single undo below must go back past both.
    press(at({150, 160}), {at({140, 150}), at({120, 140})});
    EXPECT_NEAR(box->initialGradientLocation().x, 120, 1e-6);
    EXPECT_NEAR(box->initialGradientLocation().y, 140, 1e-6);
    EXPECT_FALSE(canvas->isModifyingGradientUsingMouse()) << "only during the drag";
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_NEAR(box->initialGradientLocation().x, before.x, 1e-9);
    EXPECT_NEAR(box->initialGradientLocation().y, before.y, 1e-9);
}

TEST_P(PMPathViewGradientHandles, ADoubleClickOnTheAxisAddsAStopAndASingleClickDoesNothing) {
    auto box = gradientBox(0);
    EXPECT_FALSE(down({152, 130})) << "a single click goes on to the canvas";
    EXPECT_EQ(box->gradient()->numberOfColorStops(), 2);
    // The click is 2 units beside the axis and lands on it at (150, 130). That is 30 of the 60
    // units down from the start, so the new stop gets location 0.5 and index 1, between the two
    // existing stops.
    EXPECT_TRUE(down({152, 130}, 2));
    ASSERT_EQ(box->gradient()->numberOfColorStops(), 3);
    EXPECT_EQ(canvas->selectedGradientLocationIndex(), 1);
    EXPECT_NEAR(box->gradient()->stops()[1].location, 0.5, 1e-6) << "projected onto the axis";
}

TEST_P(PMPathViewGradientHandles, RadialRadiiNeverFallToTheirLimitsAndHandlesHitWithinTwelveCanvasUnits) {
    auto box = gradientBox(1);
    const cg::Point E = box->endGradientLocation();
    // 5 canvas units off the end centre: inside its 12-unit square at every zoom.
    EXPECT_TRUE(down({E.x + 5, E.y}));
    const cg::Point r1 = box->radialEndRadiusHandleLocation();
    const double before = box->endRadialGradientRadius();
    // Both moves stay close to the end centre, the last about 1.4 units away and so far below the
    // limit of 10. The radius must keep its old value exactly instead of being clamped to the
    // limit.
    press(at(r1), {at({E.x + 0.5, E.y + 0.5}), at({E.x + 1, E.y + 1})});
    EXPECT_EQ(box->endRadialGradientRadius(), before) << "an end radius of 10 or less is refused";
    for (const cg::Point p : {box->initialGradientLocation(), box->radialEndHandleLocation()})
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

// Several layers selected: the handles stay the edited layer's, and what they do to it every
// other selected gradient does too (the same relative points and stop places, each stop
// between its own neighbours), as one step; a layer filled with a colour is left alone.
// (Delete with several layers selected deletes the layers, handles or not.)
TEST_P(PMPathViewGradientHandles, WithSeveralSelectedTheHandlesEditEverySelectedGradient) {
    // The handles are switched on while the box is the sole selected layer. The other two join the
    // selection afterwards, and the handles must stay with the box.
    auto box = gradientBox(0);
    auto other = rectLayer(QStringLiteral("other"), {300, 10, 40, 20});
    other->setFillColorType(1);
    other->setGradient(std::make_shared<cg::Gradient>(cg::Color::colorWithDeviceRed(0, 1, 0, 1),
                                                      cg::Color::colorWithDeviceRed(1, 0, 0, 1)));
    // An end point unlike the box's shows whether a drag of the start copies the whole axis or
    // just the point that moved.
    other->setEndGradientRelativeLocation({0.9, 0.8});
    auto plain = rectLayer(QStringLiteral("plain"), {300, 60, 20, 20});
    plain->setFillColor(cg::Color::colorWithDeviceRed(0, 0, 1, 1));
    canvas->addPathContainerss({other, plain});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}, ns::IndexPath{2}});
    endEvent();
    // Emptying the undo stack here lets the later check that nothing is left after one undo prove
    // that the edit of both layers was one step.
    canvas->undoManager()->removeAllActions();
    EXPECT_GT(alphaAt(overlayImage(*canvas), *canvas, {150, 160}), 200) << "the handles are drawn";
    const cg::Point otherEnd = other->endGradientRelativeLocation();
    const std::shared_ptr<const cg::Gradient> plainBefore = plain->gradient();

    // Drag the first stop, the start point, to (120, 140): 0.2 across and a third down.
    press(at({150, 160}), {at({140, 150}), at({120, 140})});
    for (const auto& layer : {box, other}) {
        SCOPED_TRACE(layer->name().toStdString());
        // For the box, (120 - 100) / 100 gives 0.2 and (160 - 140) / 60 gives a third. The other
        // layer takes the same fractions of its own 40 by 20 frame, not the same canvas point.
        EXPECT_NEAR(layer->initialGradientRelativeLocation().x, 0.2, 1e-6);
        EXPECT_NEAR(layer->initialGradientRelativeLocation().y, 1.0 / 3, 1e-6);
    }
    EXPECT_EQ(other->endGradientRelativeLocation(), otherEnd) << "its own end point stays";
    EXPECT_EQ(plain->fillColorType(), 0);
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Move Gradient Stop"));
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_EQ(box->initialGradientRelativeLocation(), (cg::Point{0.5, 0}));
    EXPECT_EQ(other->initialGradientRelativeLocation(), (cg::Point{0.5, 0}));
    EXPECT_FALSE(canvas->undoManager()->canUndo()) << "one step";

    // A double click on the axis adds a stop to each, at the same place.
    EXPECT_TRUE(down({152, 130}, 2));
    ASSERT_EQ(box->gradient()->numberOfColorStops(), 3);
    ASSERT_EQ(other->gradient()->numberOfColorStops(), 3);
    EXPECT_NEAR(other->gradient()->stops()[1].location, box->gradient()->stops()[1].location, 1e-9);
    // Dragging it moves it in each.
    const cg::Point stop = box->gradientLocations()[1];
    // The stop sits on the axis at (150, 130). Moving it up 15 leaves it 15 of 60 units from the
    // start, hence 0.25 in both gradients.
    press(at(stop), {at({stop.x, stop.y + 5}), at({stop.x, stop.y + 15})});
    EXPECT_NEAR(box->gradient()->stops()[1].location, 0.25, 1e-6);
    EXPECT_NEAR(other->gradient()->stops()[1].location, 0.25, 1e-6);
    EXPECT_EQ(canvas->selectedGradientLocationIndex(), 1);
    // Shared pointers compare by address, so this also rules out that the plain layer's gradient
    // was replaced by an equal copy.
    EXPECT_EQ(plain->gradient(), plainBefore);
}

// At zoom 1 a screen point and a canvas unit are the same length. The zooms below and above it are
// what reveal a tolerance measured in the wrong one.
INSTANTIATE_TEST_SUITE_P(Zooms, PMPathViewGradientHandles, ::testing::Values(0.5, 1.0, 4.0));

class PMPathViewOverlaySteps : public ScriptedCanvasTest {};

TEST_F(PMPathViewOverlaySteps, VertexModeDrawsKnobsAndFreeTransformItsQuadrilateral) {
    auto box = rectLayer(QStringLiteral("box"), {100, 100, 100, 60});
    canvas->_setPathContainers({box});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    canvas->setVertexMode(true);
    endEvent();
    QImage image = overlayImage(*canvas);
    EXPECT_GT(alphaAt(image, *canvas, {100, 100}), 200) << "a vertex knob";
    // This point is 20 units above the box's top edge, so it shows that the overlay is clear away
    // from the shape.
    EXPECT_EQ(alphaAt(image, *canvas, {150, 180}), 0);
    canvas->setVertexMode(false);
    canvas->setTransformMode(true);
    endEvent();
    image = overlayImage(*canvas);
    // The corner is read from the canvas, so the check follows the quadrilateral wherever entering
    // the mode has placed it.
    const cg::Point tr = canvas->transformCorners()[1];
    EXPECT_GT(alphaAt(image, *canvas, tr), 200) << "a corner knob";
    // Inside the quadrilateral, away from the anchor marker at its centre.
    EXPECT_EQ(alphaAt(image, *canvas, {125, 115}), 0) << "no frame inside";
}

} // namespace
