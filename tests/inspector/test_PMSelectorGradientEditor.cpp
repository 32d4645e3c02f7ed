// The gradient editor under the fill row, driven as a user drives it: the stops strip, its
// buttons, the type pop-up, the radius fields and the gradient well with the colour panel.
// Each edit reaches the layer, the live layer the canvas draws, and the undo list as one
// named step; what is made reads back the same from the layer's archive.
#include "InspectorTestSupport.h"

#include "inspector/PMSelectorCells.h"
#include "inspector/PMStepTextField.h"
#include "inspector/ZTGradientColorWell.h"
#include "inspector/ZTGradientStopsView.h"
#include "layers/ZVLayerAccessors.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/Gradient.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ui/ColorPanel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>

namespace {

using inspectortest::InspectorTest;
using inspectortest::Kind;

const cg::Color kRed = cg::Color::colorWithDeviceRed(1, 0, 0, 1);
const cg::Color kGreen = cg::Color::colorWithDeviceRed(0, 1, 0, 1);
const cg::Color kBlue = cg::Color::colorWithDeviceRed(0, 0, 1, 1);
const cg::Color kFillColour = cg::Color::colorWithDeviceRed(0.2, 0.4, 0.6, 1);

class GradientEditorTest : public InspectorTest {
protected:
    GradientEditorTest() {
        PMGlobalHelper::sharedInstance().setMainPathView(canvas);
        inspector->tableView()->show();
    }
    ~GradientEditorTest() override {
        if (ui::ColorPanel::sharedColorPanelExists())
            ui::ColorPanel::shared().orderOut();
        PMGlobalHelper::sharedInstance().setMainPathView(nullptr);
    }

    // A rectangle (x 0…40, y 10…40, y up) switched to a red-to-blue gradient by a click on
    // its gradient well, as a user does; the undo list starts empty after it.
    std::shared_ptr<ZVPathGroup> gradientRect() {
        auto layers = install({Kind::Rect});
        select({0});
        layers[0]->setBorderWidth(0);
        layers[0]->setFillColor(kFillColour);
        auto* fill = inspector->reuseCellWithIdentifier(QStringLiteral("fill"));
        QTest::mouseClick(fill->gradientWell, Qt::LeftButton);
        layers[0]->setGradient(std::make_shared<cg::Gradient>(kRed, kBlue));
        settle();
        undo().removeAllActions();
        return layers[0];
    }
    // Two rectangles selected, red-to-blue and green-to-red gradients (the second's stops its
    // own, their places the first's); the undo list starts empty.
    std::vector<std::shared_ptr<ZVPathGroup>> twoSelectedGradientRects() {
        auto layers = install({Kind::Rect, Kind::Rect});
        for (const auto& layer : layers) {
            layer->setBorderWidth(0);
            layer->setFillColorType(1);
        }
        layers[0]->setGradient(std::make_shared<cg::Gradient>(kRed, kBlue));
        layers[1]->setGradient(std::make_shared<cg::Gradient>(kGreen, kRed));
        select({0, 1});
        settle();
        undo().removeAllActions();
        return layers;
    }
    // The event ends and the inspector's delayed refresh runs.
    void settle() {
        endEvent();
        loop.advance(0.2);
        endEvent();
        QCoreApplication::processEvents();
    }
    ZTGradientStopsView* strip() {
        ZTGradientStopsView* view = inspector->gradientStopsView();
        EXPECT_TRUE(view);
        return view;
    }
    QWidget* editorRow() { return inspector->reuseCellWithIdentifier(QStringLiteral("gradientCell")); }
    QPoint onStrip(double location) {
        const QRectF bar = strip()->barRect();
        return QPointF(bar.left() + location * bar.width(), bar.center().y()).toPoint();
    }
    static std::vector<double> locations(const ZVPathGroup& layer) {
        std::vector<double> out;
        for (const cg::GradientStop& s : layer.gradient()->stops())
            out.push_back(s.location);
        return out;
    }
    static std::vector<cg::Color> colours(const ZVPathGroup& layer) {
        std::vector<cg::Color> out;
        for (const cg::GradientStop& s : layer.gradient()->stops())
            out.push_back(s.color);
        return out;
    }
    static std::shared_ptr<ca::GradientLayer> liveGradient(ZVPathGroup& layer) {
        return layer.layer() ? std::dynamic_pointer_cast<ca::GradientLayer>(gradientLayer(*layer.layer())) : nullptr;
    }
    // What the canvas draws at a scene point (y up).
    QColor drawnAt(double x, double y) {
        endEvent();
        ca::Renderer renderer;
        const QImage image = renderer.render(*canvas->backingLayer(), 0, 1, {int(canvas->width()), int(canvas->height())});
        return QColor(image.pixel(int(x), int(canvas->height() - y)));
    }
    void typeIntoField(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }
};

// Add (double click on the strip), move (drag its knob), recolour (the colour panel through
// the gradient well) and remove (the remove button): the layer, the canvas's chosen stop, the
// live gradient and the undo list follow each edit.
TEST_F(GradientEditorTest, StopsAreAddedMovedRecolouredAndRemoved) {
    std::shared_ptr<ZVPathGroup> layer = gradientRect();
    const QStringList shown = rows();
    ASSERT_TRUE(shown.contains(QStringLiteral("gradientCell")));
    EXPECT_EQ(shown.indexOf(QStringLiteral("gradientCell")), shown.indexOf(QStringLiteral("fill")) + 1);
    ASSERT_EQ(strip()->stops().size(), 2u);

    // Add: the new stop takes the colour the gradient shows there and becomes the chosen one.
    QTest::mouseDClick(strip(), Qt::LeftButton, {}, onStrip(0.5));
    settle();
    ASSERT_EQ(locations(*layer).size(), 3u);
    EXPECT_NEAR(locations(*layer)[1], 0.5, 0.02);
    EXPECT_NEAR(colours(*layer)[1].redComponent(), 0.5, 0.03);
    EXPECT_NEAR(colours(*layer)[1].blueComponent(), 0.5, 0.03);
    EXPECT_EQ(layer->currentSelectedGradientLocationIndex(), 1);
    EXPECT_EQ(canvas->selectedGradientLocationIndex(), 1);
    EXPECT_EQ(strip()->selectedIndex(), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Add Gradient Stop"));
    ASSERT_TRUE(liveGradient(*layer));
    EXPECT_EQ(liveGradient(*layer)->colors().size(), 3u);

    // Move: one drag, one step.
    const double added = locations(*layer)[1];
    QTest::mousePress(strip(), Qt::LeftButton, {}, strip()->knobCentre(1).toPoint());
    QTest::mouseMove(strip(), onStrip(0.4));
    QTest::mouseMove(strip(), onStrip(0.25));
    QTest::mouseRelease(strip(), Qt::LeftButton, {}, onStrip(0.25));
    settle();
    EXPECT_NEAR(locations(*layer)[1], 0.25, 0.02);
    EXPECT_NEAR(liveGradient(*layer)->locations()[1], 0.25, 0.02);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Move Gradient Stop"));
    undo().undo();
    EXPECT_DOUBLE_EQ(locations(*layer)[1], added);
    undo().redo();
    EXPECT_NEAR(locations(*layer)[1], 0.25, 0.02);
    settle();

    // Recolour: choosing the stop gives the gradient well the colour panel; a pick recolours
    // that stop alone.
    QTest::mouseClick(strip(), Qt::LeftButton, {}, strip()->knobCentre(1).toPoint());
    settle();
    ASSERT_TRUE(inspector->gradientWell()->isActive());
    ui::ColorPanel::shared().userPickedColor(kGreen);
    settle();
    EXPECT_EQ(colours(*layer)[1], kGreen);
    EXPECT_EQ(colours(*layer)[0], kRed);
    EXPECT_EQ(colours(*layer)[2], kBlue);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Gradient Stop Colour"));
    // The gradient runs from the top edge (red) to the bottom (blue), green a quarter down.
    const QColor quarter = drawnAt(20, 40 - 0.25 * 30);
    EXPECT_GT(quarter.green(), 200);
    EXPECT_LT(quarter.red(), 60);
    EXPECT_GT(drawnAt(20, 39).red(), 200);
    EXPECT_GT(drawnAt(20, 11).blue(), 200);

    // Remove: the chosen stop goes, the one before it is chosen next.
    auto* remove = editorRow()->findChild<QAbstractButton*>(QStringLiteral("removeGradientStop"));
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    settle();
    EXPECT_EQ(colours(*layer), (std::vector<cg::Color>{kRed, kBlue}));
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Remove Gradient Stop"));
    EXPECT_EQ(canvas->selectedGradientLocationIndex(), 0);
    EXPECT_EQ(liveGradient(*layer)->colors().size(), 2u);
    // Two stops are the least a gradient keeps.
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_FALSE(inspector->removeGradientStop(1));
    undo().undo();
    EXPECT_EQ(colours(*layer).size(), 3u);
}

// The end stops stay at the ends (they are the start and end points, moved on the canvas),
// a stop moves only between its neighbours, and the first stop is never removed.
TEST_F(GradientEditorTest, EndStopsStayAndStopsKeepTheirOrder) {
    std::shared_ptr<ZVPathGroup> layer = gradientRect();
    auto* add = editorRow()->findChild<QAbstractButton*>(QStringLiteral("addGradientStop"));
    ASSERT_TRUE(add);
    QTest::mouseClick(add, Qt::LeftButton); // beside the first stop: at 0.5
    settle();
    QTest::mouseClick(add, Qt::LeftButton); // beside the new one: at 0.75
    settle();
    ASSERT_EQ(locations(*layer).size(), 4u);
    EXPECT_NEAR(locations(*layer)[1], 0.5, 1e-6);
    EXPECT_NEAR(locations(*layer)[2], 0.75, 1e-6);
    const std::vector<double> before = locations(*layer);

    // The end stops do not follow a drag.
    for (int end : {0, 3}) {
        QTest::mousePress(strip(), Qt::LeftButton, {}, strip()->knobCentre(end).toPoint());
        QTest::mouseMove(strip(), onStrip(0.6));
        QTest::mouseRelease(strip(), Qt::LeftButton, {}, onStrip(0.6));
        settle();
        EXPECT_EQ(locations(*layer), before) << end;
    }
    // A stop dragged past its neighbour stops at it.
    QTest::mousePress(strip(), Qt::LeftButton, {}, strip()->knobCentre(1).toPoint());
    QTest::mouseMove(strip(), onStrip(0.95));
    QTest::mouseRelease(strip(), Qt::LeftButton, {}, onStrip(0.95));
    settle();
    EXPECT_NEAR(locations(*layer)[1], 0.75, 1e-6);

    // Delete on the strip with the first stop chosen removes nothing.
    QTest::mouseClick(strip(), Qt::LeftButton, {}, strip()->knobCentre(0).toPoint());
    QTest::keyClick(strip(), Qt::Key_Delete);
    settle();
    EXPECT_EQ(locations(*layer).size(), 4u);
    // With the last chosen it is removed.
    QTest::mouseClick(strip(), Qt::LeftButton, {}, strip()->knobCentre(3).toPoint());
    QTest::keyClick(strip(), Qt::Key_Delete);
    settle();
    EXPECT_EQ(locations(*layer).size(), 3u);
}

// The type pop-up makes the gradient radial (the well, the live layer and the drawing follow);
// the radius fields, idle for a linear gradient, set the radial radii; all of it reads back
// from the layer's archive as made.
TEST_F(GradientEditorTest, RadialGradientsAndTheirRadiiReadBack) {
    std::shared_ptr<ZVPathGroup> layer = gradientRect();
    auto* type = editorRow()->findChild<QComboBox*>(QStringLiteral("gradientType"));
    auto* start = editorRow()->findChild<PMStepTextField*>(QStringLiteral("initialRadialGradientRelativeRadius"));
    auto* end = editorRow()->findChild<PMStepTextField*>(QStringLiteral("endRadialGradientRelativeRadius"));
    ASSERT_TRUE(type && start && end);
    EXPECT_EQ(type->currentIndex(), 0);
    EXPECT_FALSE(end->isEnabled());
    // Near the top left corner a linear gradient from the top edge is still red.
    EXPECT_GT(drawnAt(2, 38).red(), 200);

    type->setFocus();
    QTest::keyClick(type, Qt::Key_Down);
    settle();
    EXPECT_EQ(layer->gradientType(), 1);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Gradient Type"));
    EXPECT_EQ(inspector->gradientWell()->gradientType(), 1);
    ASSERT_TRUE(liveGradient(*layer));
    EXPECT_EQ(liveGradient(*layer)->type(), ca::kGradientRadial);
    EXPECT_TRUE(end->isEnabled());
    // Radial about the top middle, through the end point at the bottom middle (a circle of
    // 30 points): red at its centre, blue beyond the circle at a bottom corner.
    EXPECT_GT(drawnAt(20, 38).red(), 200);
    EXPECT_GT(drawnAt(2, 11).blue(), 200);
    const QColor corner = drawnAt(2, 38);
    EXPECT_GT(corner.red(), 60) << "the top corner lies within the circle";

    typeIntoField(end, QStringLiteral("0.5"));
    EXPECT_DOUBLE_EQ(layer->endRadialGradientRelativeRadius(), 0.5);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("End Radius"));
    typeIntoField(start, QStringLiteral("0.35"));
    EXPECT_DOUBLE_EQ(layer->initialRadialGradientRelativeRadius(), 0.35);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Start Radius"));
    // Beyond the smaller end circle (15 points) the top corner is all blue.
    EXPECT_GT(drawnAt(2, 38).blue(), 200);

    inspector->addGradientStop(0.5);
    settle();
    const QByteArray data =
        ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(std::static_pointer_cast<ns::Object>(layer)));
    auto back = std::dynamic_pointer_cast<ZVPathGroup>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fillColorType(), 1);
    // The colour fill the layer had before its gradient is kept for a switch back.
    EXPECT_EQ(layer->fillColor(), kFillColour);
    EXPECT_EQ(back->fillColor(), kFillColour);
    EXPECT_EQ(back->gradientType(), 1);
    EXPECT_EQ(*back->gradient(), *layer->gradient());
    // The radii are stored in single precision.
    EXPECT_EQ(back->endRadialGradientRelativeRadius(), double(float(0.5)));
    EXPECT_EQ(back->initialRadialGradientRelativeRadius(), double(float(0.35)));
    ASSERT_TRUE(liveGradient(*back));
    EXPECT_EQ(liveGradient(*back)->type(), ca::kGradientRadial);
}

// Two selected layers with gradient fills: the editor shows the first's stops, and each of
// adding, moving and recolouring a stop, changing the type and removing a stop reaches both
// layers as one named step that one Undo takes back from both.
TEST_F(GradientEditorTest, SeveralSelectedLayersAreEditedTogether) {
    auto layers = twoSelectedGradientRects();
    ASSERT_TRUE(rows().contains(QStringLiteral("gradientCell")));
    ASSERT_TRUE(strip()->isEnabled());
    ASSERT_EQ(strip()->stops().size(), 2u);
    EXPECT_EQ(strip()->stops()[0].color.redComponent(), 1);
    EXPECT_EQ(strip()->stops()[0].color.greenComponent(), 0);

    const auto both = [&](auto check) {
        for (const auto& layer : layers) {
            SCOPED_TRACE(layer->name().toStdString());
            check(*layer);
        }
    };
    const auto oneUndoRevertsBoth = [&](const QString& name, auto before, auto after) {
        EXPECT_EQ(undo().undoActionName(), name);
        undo().undo();
        settle();
        both(before);
        undo().redo();
        settle();
        both(after);
    };

    // Add.
    QTest::mouseDClick(strip(), Qt::LeftButton, {}, onStrip(0.5));
    settle();
    const auto added = [](ZVPathGroup& l) {
        ASSERT_EQ(locations(l).size(), 3u);
        EXPECT_NEAR(locations(l)[1], 0.5, 0.02);
    };
    both(added);
    EXPECT_NEAR(colours(*layers[1])[1].greenComponent(), 0.5, 0.03);
    EXPECT_EQ(strip()->stops().size(), 3u);
    EXPECT_EQ(strip()->selectedIndex(), 1);
    oneUndoRevertsBoth(QStringLiteral("Add Gradient Stop"), [](ZVPathGroup& l) { EXPECT_EQ(locations(l).size(), 2u); },
                       added);
    EXPECT_EQ(strip()->stops().size(), 3u);

    // Move: one drag.
    const double at = locations(*layers[0])[1];
    QTest::mousePress(strip(), Qt::LeftButton, {}, strip()->knobCentre(1).toPoint());
    QTest::mouseMove(strip(), onStrip(0.4));
    QTest::mouseMove(strip(), onStrip(0.25));
    QTest::mouseRelease(strip(), Qt::LeftButton, {}, onStrip(0.25));
    settle();
    const auto moved = [](ZVPathGroup& l) { EXPECT_NEAR(locations(l)[1], 0.25, 0.02); };
    both(moved);
    oneUndoRevertsBoth(QStringLiteral("Move Gradient Stop"), [at](ZVPathGroup& l) { EXPECT_DOUBLE_EQ(locations(l)[1], at); },
                       moved);

    // Recolour through the colour panel, which the chosen stop gives the gradient well.
    QTest::mouseClick(strip(), Qt::LeftButton, {}, strip()->knobCentre(1).toPoint());
    settle();
    ASSERT_TRUE(inspector->gradientWell());
    ASSERT_TRUE(inspector->gradientWell()->isActive());
    const cg::Color middle0 = colours(*layers[0])[1], middle1 = colours(*layers[1])[1];
    ui::ColorPanel::shared().userPickedColor(kBlue);
    settle();
    const auto recoloured = [](ZVPathGroup& l) { EXPECT_EQ(colours(l)[1], kBlue); };
    both(recoloured);
    EXPECT_EQ(colours(*layers[1])[0], kGreen);
    oneUndoRevertsBoth(QStringLiteral("Gradient Stop Colour"),
                       [&](ZVPathGroup& l) { EXPECT_EQ(colours(l)[1], &l == layers[0].get() ? middle0 : middle1); },
                       recoloured);

    // Type.
    auto* type = editorRow()->findChild<QComboBox*>(QStringLiteral("gradientType"));
    ASSERT_TRUE(type);
    EXPECT_TRUE(type->isEnabled());
    type->setFocus();
    QTest::keyClick(type, Qt::Key_Down);
    settle();
    const auto radial = [](ZVPathGroup& l) { EXPECT_EQ(l.gradientType(), 1); };
    both(radial);
    auto* end = editorRow()->findChild<PMStepTextField*>(QStringLiteral("endRadialGradientRelativeRadius"));
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->isEnabled());
    oneUndoRevertsBoth(QStringLiteral("Gradient Type"), [](ZVPathGroup& l) { EXPECT_EQ(l.gradientType(), 0); }, radial);

    // Remove the chosen stop.
    auto* remove = editorRow()->findChild<QAbstractButton*>(QStringLiteral("removeGradientStop"));
    ASSERT_TRUE(remove);
    QTest::mouseClick(strip(), Qt::LeftButton, {}, strip()->knobCentre(1).toPoint());
    settle();
    ASSERT_TRUE(remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);
    settle();
    const auto removed = [](ZVPathGroup& l) { EXPECT_EQ(locations(l).size(), 2u); };
    both(removed);
    EXPECT_EQ(colours(*layers[1]), (std::vector<cg::Color>{kGreen, kRed}));
    oneUndoRevertsBoth(QStringLiteral("Remove Gradient Stop"), [](ZVPathGroup& l) { EXPECT_EQ(locations(l).size(), 3u); },
                       removed);
    EXPECT_EQ(strip()->stops().size(), 2u);
}

// Several selected layers: the fill row's gradient well shows the first one's gradient, as the
// editor beneath it does; a click on it chooses that layer's stop (on the canvas's handles too)
// and gives the colour panel its colour, and a colour picked there recolours that stop in every
// selected gradient as one named step.
TEST_F(GradientEditorTest, TheFillWellShowsAndRecoloursSeveralSelectedGradients) {
    auto layers = twoSelectedGradientRects();
    ZTGradientColorWell* well = inspector->reuseCellWithIdentifier(QStringLiteral("fill"))->gradientWell;
    ASSERT_TRUE(well);
    ASSERT_TRUE(well->isVisible());
    ASSERT_TRUE(well->gradient());
    const auto same = [](const cg::Color& a, const cg::Color& b) {
        return a.redComponent() == b.redComponent() && a.greenComponent() == b.greenComponent() &&
               a.blueComponent() == b.blueComponent();
    };
    EXPECT_TRUE(same(well->gradient()->stops().front().color, kRed)) << "the first layer's gradient";
    EXPECT_TRUE(same(well->gradient()->stops().back().color, kBlue));
    // What the well draws: its red end and its blue end.
    const QImage drawn = well->grab().toImage();
    bool red = false, blue = false;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            red = red || (c.red() > 200 && c.blue() < 60 && c.green() < 60);
            blue = blue || (c.blue() > 200 && c.red() < 60 && c.green() < 60);
        }
    EXPECT_TRUE(red && blue);

    QTest::mouseClick(well, Qt::LeftButton);
    settle();
    EXPECT_TRUE(well->isActive());
    EXPECT_TRUE(same(ui::ColorPanel::shared().color(), kRed)) << "the first layer's first stop, chosen";
    EXPECT_EQ(strip()->selectedIndex(), 0);
    // The canvas shows that layer's handles, the same stop chosen.
    EXPECT_TRUE(canvas->isModifyingGradientPoint());
    EXPECT_EQ(canvas->currentPathContainerToModifyGradient(), std::static_pointer_cast<PMPathGroup>(layers[0]));
    EXPECT_EQ(canvas->selectedGradientLocationIndex(), 0);
    ui::ColorPanel::shared().userPickedColor(kBlue);
    settle();
    EXPECT_TRUE(same(colours(*layers[0])[0], kBlue));
    EXPECT_TRUE(same(colours(*layers[0])[1], kBlue));
    EXPECT_TRUE(same(colours(*layers[1])[0], kBlue));
    EXPECT_TRUE(same(colours(*layers[1])[1], kRed));
    EXPECT_TRUE(same(well->gradient()->stops().front().color, kBlue)) << "the well follows";
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Gradient Stop Colour"));
    undo().undo();
    settle();
    EXPECT_TRUE(same(colours(*layers[0])[0], kRed));
    EXPECT_TRUE(same(colours(*layers[1])[0], kGreen));
    EXPECT_TRUE(same(well->gradient()->stops().front().color, kRed));
    EXPECT_FALSE(undo().canUndo()) << "one step";
}

} // namespace
