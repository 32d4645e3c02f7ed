// The rows of the layer kinds with live values of their own (text, emitter, replicator), driven
// through their widgets as a user does: every field shows the live value and writes it with
// one undo step.
#include "InspectorTestSupport.h"

#include "inspector/DragDropImageView.h"
#include "inspector/PMSelectorCells.h"
#include "inspector/PMStepTextField.h"
#include "inspector/ZTGradientColorWell.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVEmitterCell.h"
#include "platform/ca/EmitterCell.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/ca/render/Renderer.h"
#include "platform/ui/ColorPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <functional>

namespace {

using inspectortest::InspectorTest;
using inspectortest::Kind;

// Fixture for driving one row at a time: a test installs layers, selects one, finds a control by
// row and object name, and compares the live platform object with what the control shows. The
// canvas is registered with the shared helper for the length of each test.
class LayerKindRows : public InspectorTest {
protected:
    LayerKindRows() { PMGlobalHelper::sharedInstance().setMainPathView(canvas); }
    // The derived destructor runs before the InspectorTest base is torn down, so the process-wide
    // helper has let go of the canvas before the fixture's own state goes.
    ~LayerKindRows() override { PMGlobalHelper::sharedInstance().setMainPathView(nullptr); }

    // The control named `name` in the row `identifier`.
    template <class W>
    W* control(const QString& identifier, const QString& name) {
        // The result is null both when the row does not exist and when it holds no descendant of
        // type W with that name, so callers check it or pass it to type(), which does.
        QWidget* cell = inspector->reuseCellWithIdentifier(identifier);
        return cell ? cell->findChild<W*>(name) : nullptr;
    }
    // Replaces the field's text by typing and ends the edit with Return.
    void type(QLineEdit* field, const QString& text) {
        // An ASSERT in a helper leaves only the helper: a null field is reported here, nothing is
        // typed, and the calling test carries on with its next line.
        ASSERT_NE(field, nullptr);
        field->setFocus();
        // With the old text selected the first key replaces it; otherwise the keys would be
        // inserted into it and the value read back would mix both.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        endEvent();
    }
    void clearUndo() {
        // The event is ended before the list is emptied, so that work belonging to the setup or
        // the previous case does not count as the step a test is about to look for.
        endEvent();
        undo().removeAllActions();
    }
};

// One row of the table below: the field's object name, the keys typed, the value the live cell
// must then hold, and how to read it. Typed and expected values are separate because the field's
// unit can differ from the stored one.
struct CellCase {
    const char* field;
    const char* typed;
    double expected; // the live cell's value
    std::function<double(const ca::EmitterCell&)> read;
};

// Runs the same round trip over the numeric fields in the table: type, read the live cell, undo,
// then read both the cell and the field again.
TEST_F(LayerKindRows, TheEmitterCellRowEditsTheSelectedCell) {
    auto layers = install({Kind::Emitter});
    select({0});
    // This one cell object is read throughout, before the edit, after it and after the undo, so
    // edits have to change it in place; a replacement cell would leave these reads at the old
    // value.
    std::shared_ptr<ca::EmitterCell> live = layers[0]->selectedEmitterCell()->ownerCell();
    ASSERT_TRUE(live);
    // A typed value has to differ from what a new emitter's cell starts with, and from the text
    // its field shows at the start, or the final check that the field's text has changed back
    // would fail. For an angle, typing 180 into spin must store M_PI, about 3.14159.
    const CellCase cases[] = {
        {"birthRate", "42", 42, [](const ca::EmitterCell& c) { return double(c.birthRate()); }},
        {"lifetime", "2.5", 2.5, [](const ca::EmitterCell& c) { return double(c.lifetime()); }},
        {"lifetimeRange", "0.75", 0.75, [](const ca::EmitterCell& c) { return double(c.lifetimeRange()); }},
        {"velocity", "30", 30, [](const ca::EmitterCell& c) { return c.velocity(); }},
        {"velocityRange", "5", 5, [](const ca::EmitterCell& c) { return c.velocityRange(); }},
        // Angles are typed in degrees and kept in radians.
        {"emissionLongitude", "90", M_PI / 2, [](const ca::EmitterCell& c) { return c.emissionLongitude(); }},
        {"emissionRange", "45", M_PI / 4, [](const ca::EmitterCell& c) { return c.emissionRange(); }},
        {"scale", "0.5", 0.5, [](const ca::EmitterCell& c) { return c.scale(); }},
        {"scaleRange", "0.2", 0.2, [](const ca::EmitterCell& c) { return c.scaleRange(); }},
        {"spin", "180", M_PI, [](const ca::EmitterCell& c) { return c.spin(); }},
        {"spinRange", "90", M_PI / 2, [](const ca::EmitterCell& c) { return c.spinRange(); }},
        {"redRange", "0.2", 0.2, [](const ca::EmitterCell& c) { return double(c.redRange()); }},
        {"greenRange", "0.3", 0.3, [](const ca::EmitterCell& c) { return double(c.greenRange()); }},
        {"blueRange", "0.4", 0.4, [](const ca::EmitterCell& c) { return double(c.blueRange()); }},
        {"alphaRange", "0.5", 0.5, [](const ca::EmitterCell& c) { return double(c.alphaRange()); }},
        {"alphaSpeed", "-0.25", -0.25, [](const ca::EmitterCell& c) { return double(c.alphaSpeed()); }},
    };
    for (const CellCase& c : cases) {
        // Emptying the list for each case means that canUndo() below can only be true because of
        // this field's edit, not one left by the case before.
        clearUndo();
        auto* field = control<PMStepTextField>(QStringLiteral("emitterCell"), QString::fromLatin1(c.field));
        ASSERT_NE(field, nullptr) << c.field;
        const double before = c.read(*live);
        type(field, QString::fromLatin1(c.typed));
        // The tolerance leaves room for rounding, such as a value held in single precision: 0.2 as
        // a float is off by about 3e-9, far inside 1e-5.
        EXPECT_NEAR(c.read(*live), c.expected, 1e-5) << c.field;
        ASSERT_TRUE(undo().canUndo()) << c.field;
        undo().undo();
        endEvent();
        EXPECT_NEAR(c.read(*live), before, 1e-5) << c.field << " undone";
        // The same widget is asked again after the undo, so the row must refresh its existing
        // field. Comparing with the typed text avoids fixing how the starting value is formatted.
        EXPECT_NE(field->text(), QString::fromLatin1(c.typed)) << c.field << ": the field follows the undo";
    }
}

TEST_F(LayerKindRows, TheEmitterCellColourAndImageWells) {
    auto layers = install({Kind::Emitter});
    select({0});
    std::shared_ptr<ca::EmitterCell> live = layers[0]->selectedEmitterCell()->ownerCell();
    // The image well shows the cell's image, which a new emitter's cell has.
    auto* image = control<DragDropImageView>(QStringLiteral("emitterCell"), QStringLiteral("selectedEmitterImage"));
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(live->contents());
    EXPECT_FALSE(image->image().isNull()) << "the well shows the image the particles draw";

    // A colour picked for the well's panel becomes the cell's colour, in one undo step.
    clearUndo();
    auto* well = control<ZTGradientColorWell>(QStringLiteral("emitterCell"), QStringLiteral("emitterCellColor"));
    ASSERT_NE(well, nullptr);
    QTest::mouseClick(well, Qt::LeftButton);
    // The click has to make the well active first, since the pick below goes to the shared colour
    // panel and names no well of its own.
    ASSERT_TRUE(well->isActive());
    ui::ColorPanel::shared().userPickedColor(cg::Color::colorWithDeviceRed(1, 0, 0));
    endEvent();
    // Pure red is a convenient probe: channels of 0 and 1 map exactly onto QColor's integer
    // channels, so plain equality works where a value such as 0.3 would need a tolerance.
    EXPECT_EQ(live->color().toQColor(), QColor(255, 0, 0));
    ASSERT_TRUE(undo().canUndo());
    undo().undo();
    EXPECT_NE(live->color().toQColor(), QColor(255, 0, 0));
    // The colour panel is shared by the whole process, so the well gives up its active state here
    // rather than staying tied to the panel when the test ends.
    well->setActivated(false);
}

// The Contents row's well shows the picture of the inspected layer, and nothing for a layer
// without one, as the selection moves between them.
TEST_F(LayerKindRows, TheContentsWellShowsTheLayersPicture) {
    auto layers = install({Kind::Basic, Kind::Basic});
    // The picture is deliberately not square: a swapped width and height would show up in the 30
    // by 10 size check.
    QImage pixels(30, 10, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    layers[0]->setContentsImage(std::make_shared<cg::Image>(pixels));
    endEvent();
    // The order matters: going from 0 to 1 shows that the first layer's picture is not left behind
    // in the well, and going back to 0 shows that an emptied well is filled again.
    for (std::size_t pick : {0u, 1u, 0u}) {
        SCOPED_TRACE(pick);
        select({pick});
        // The well is looked up anew in each round because changing the selection may rebuild or
        // reuse the row, and a pointer from the previous round need not be the one now shown.
        auto* well = control<DragDropImageView>(QStringLiteral("contentsCell"), QStringLiteral("contentsImage"));
        ASSERT_NE(well, nullptr);
        if (pick == 0) {
            ASSERT_FALSE(well->image().isNull());
            EXPECT_EQ(well->image().size(), QSize(30, 10));
            EXPECT_EQ(QColor(well->image().pixel(5, 5)), QColor(Qt::red));
            EXPECT_FALSE(well->pixmap().isNull()) << "drawn in the well";
        } else {
            EXPECT_TRUE(well->image().isNull());
        }
    }
}

// Covers the emitter layer's own values, as opposed to those of its cells. The pop-ups are matched
// by item data, which is the string the live layer stores, so their visible labels can change
// without touching this test.
TEST_F(LayerKindRows, TheEmitterLayerRowEditsShapeModePositionSizeAndRate) {
    auto layers = install({Kind::Emitter});
    select({0});
    std::shared_ptr<ca::EmitterLayer> live = layers[0]->emitterLayer();
    ASSERT_TRUE(live);
    clearUndo();
    auto* shape = control<QComboBox>(QStringLiteral("emitterLayer"), QStringLiteral("emitterShape"));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->currentData().toString(), live->emitterShape()) << "the pop-up shows the live shape";
    const int circle = shape->findData(QStringLiteral("circle"));
    ASSERT_GE(circle, 0);
    shape->setCurrentIndex(circle);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand. The index is set first so that a handler reading the current
    // item finds the new one.
    emit shape->activated(circle);
    endEvent();
    EXPECT_EQ(live->emitterShape(), QStringLiteral("circle"));
    undo().undo();
    endEvent();
    EXPECT_NE(live->emitterShape(), QStringLiteral("circle"));
    EXPECT_EQ(shape->currentData().toString(), live->emitterShape());

    auto* mode = control<QComboBox>(QStringLiteral("emitterLayer"), QStringLiteral("emitterMode"));
    ASSERT_NE(mode, nullptr);
    const int outline = mode->findData(QStringLiteral("outline"));
    mode->setCurrentIndex(outline);
    emit mode->activated(outline);
    endEvent();
    EXPECT_EQ(live->emitterMode(), QStringLiteral("outline"));

    clearUndo();
    type(control<PMStepTextField>(QStringLiteral("emitterLayer"), QStringLiteral("emitterXPos")), QStringLiteral("12"));
    EXPECT_DOUBLE_EQ(live->emitterPosition().x, 12);
    undo().undo();
    // The value is read straight after the undo, without ending the event, so the undo itself must
    // write the live layer at once.
    EXPECT_NE(live->emitterPosition().x, 12);

    type(control<PMStepTextField>(QStringLiteral("emitterLayer"), QStringLiteral("emitterLayerWidth")), QStringLiteral("24"));
    EXPECT_DOUBLE_EQ(live->emitterSize().width, 24);

    clearUndo();
    // The emitterCell row has a field named birthRate too; the row identifier is what makes this
    // the layer's rate. It starts at 1, which is the value the undo has to bring back.
    type(control<PMStepTextField>(QStringLiteral("emitterLayer"), QStringLiteral("birthRate")), QStringLiteral("0.5"));
    EXPECT_FLOAT_EQ(live->birthRate(), 0.5f);
    undo().undo();
    EXPECT_FLOAT_EQ(live->birthRate(), 1.0f);
}

TEST_F(LayerKindRows, TheReplicatorRowEditsTheStaticInstanceTransform) {
    auto layers = install({Kind::Replicator});
    select({0});
    auto live = std::dynamic_pointer_cast<ca::ReplicatorLayer>(layers[0]->replicatorLayer());
    ASSERT_TRUE(live);
    // Here the expected value is read from the layer's ZV3DTransform, which keeps rotation in
    // degrees: 30 typed is 30 stored, unlike the emitter cell's angles in radians.
    struct Case {
        const char* field;
        const char* typed;
        std::function<double(const ZV3DTransform&)> read;
        double expected;
    } cases[] = {
        {"xTranslation", "20", [](const ZV3DTransform& t) { return t.xTranslation(); }, 20},
        {"zRotation", "30", [](const ZV3DTransform& t) { return t.zRotation(); }, 30},
        {"xScale", "0.5", [](const ZV3DTransform& t) { return t.xScale(); }, 0.5},
        {"yScale", "0.75", [](const ZV3DTransform& t) { return t.yScale(); }, 0.75},
    };
    for (const Case& c : cases) {
        clearUndo();
        loop.advance(2); // each change composes the live transform at once
        // A copy of the matrix is kept per case. As each case ends with an undo, the edits do not
        // pile up and every comparison concerns a single field.
        const cg::Transform3D before = live->instanceTransform();
        type(control<PMStepTextField>(QStringLiteral("instanceTransformCell"), QString::fromLatin1(c.field)),
             QString::fromLatin1(c.typed));
        loop.advance(0.5);
        EXPECT_DOUBLE_EQ(c.read(*layers[0]->instanceTransform()), c.expected) << c.field;
        // Only a difference is asked for, because each field alters other entries of the matrix;
        // the translation typed after the loop is checked by number.
        EXPECT_FALSE(live->instanceTransform() == before) << c.field << ": the live replicator follows";
        ASSERT_TRUE(undo().canUndo()) << c.field;
        undo().undo();
        loop.advance(0.5);
        EXPECT_NE(c.read(*layers[0]->instanceTransform()), c.expected) << c.field << " undone";
    }
    // x 20, turned 30°: the second instance's origin moves right.
    type(control<PMStepTextField>(QStringLiteral("instanceTransformCell"), QStringLiteral("xTranslation")), QStringLiteral("20"));
    loop.advance(0.5);
    // m41 holds the x translation in Core Animation's matrix layout, so typing 20 must appear
    // there as 20, with a small tolerance for the composition.
    EXPECT_NEAR(live->instanceTransform().m41, 20, 1e-9);
}

TEST_F(LayerKindRows, ReturnInAFieldStaysInTheInspector) {
    auto layers = install({Kind::Replicator});
    select({0});
    auto* field = control<PMStepTextField>(QStringLiteral("instanceTransformCell"), QStringLiteral("zTranslation"));
    ASSERT_NE(field, nullptr);
    // A key the inspector leaves goes on to the window, which hands it to the canvas (Return
    // there selects the first sublayer): Return must end in the inspector.
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &ret);
    EXPECT_TRUE(ret.isAccepted());
    // The keypad's Enter has its own key code in Qt, so handling Return does not cover it and it
    // is tested separately.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"));
    QApplication::sendEvent(field, &enter);
    EXPECT_TRUE(enter.isAccepted());
}

TEST_F(LayerKindRows, OneOpacityFieldPerRowList) {
    auto layers = install({Kind::Replicator, Kind::Rect});
    auto visibleOpacities = [&] {
        QStringList labels;
        // The search also finds fields in rows that are kept but hidden, so each is filtered by
        // its visibility relative to the table; otherwise rows left from the previous selection
        // could be counted.
        for (auto* field : inspector->tableView()->findChildren<PMStepTextField*>(QStringLiteral("fillColorOpacity")))
            if (field->isVisibleTo(inspector->tableView()))
                labels << field->objectName();
        return labels.size();
    };
    inspector->tableView()->show();
    select({0});
    QApplication::processEvents();
    EXPECT_EQ(visibleOpacities(), 1) << "the replicator's rotation and group opacity rows";
    select({1});
    QApplication::processEvents();
    EXPECT_EQ(visibleOpacities(), 2) << "a shape's rotation row and fill row each show the fill opacity";
    inspector->tableView()->hide();
}

TEST_F(LayerKindRows, TheTextRowEditsTheTextAndShowsTheDrawnFace) {
    auto layers = install({Kind::Text});
    select({0});
    ASSERT_TRUE(layers[0]->fontTypeName().isEmpty());
    auto* face = inspector->reuseCellWithIdentifier(QStringLiteral("textCell"))->findChild<QComboBox*>(QStringLiteral("fontFace"));
    ASSERT_NE(face, nullptr);
    ASSERT_GT(face->count(), 0);
    // The expected face is worked out instead of written down, since installed fonts differ
    // between machines. QFontInfo describes the font actually matched, after any substitution, and
    // only its style name is compared.
    const QFont drawn = PMPathGroup::fontForFamilyName(layers[0]->fontFamilyName(), QString(), 12).toQFont();
    EXPECT_EQ(face->currentText(), QFontInfo(drawn).styleName()) << "the face the text is drawn in";
    EXPECT_FALSE(face->currentText().contains(QStringLiteral("Italic")));

    clearUndo();
    loop.advance(5); // typing made a while after the layer is one step of its own
    auto* text = control<QLineEdit>(QStringLiteral("textCell"), QStringLiteral("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Hello"));
    type(text, QStringLiteral("Goodbye"));
    EXPECT_EQ(layers[0]->text(), QStringLiteral("Goodbye"));
    undo().undo();
    // The event is ended before the reads below so that the text field, and not just the layer,
    // has had its chance to follow the undo.
    endEvent();
    EXPECT_EQ(layers[0]->text(), QStringLiteral("Hello"));
    EXPECT_EQ(text->text(), QStringLiteral("Hello"));
}

// A text typed into the Text field that no longer fits its box widens the box, in the edit's
// own undo step and under its name.
TEST_F(LayerKindRows, TextThatNoLongerFitsWidensItsBoxWithTheEdit) {
    auto layers = install({Kind::Text});
    select({0});
    clearUndo();
    loop.advance(5);
    // The box as it was before any typing is the reference for both halves: a short text must
    // leave it equal to this, and undoing the long one must restore it exactly.
    const cg::Rect before = layers[0]->bezierPathBounds();
    auto* text = control<QLineEdit>(QStringLiteral("textCell"), QStringLiteral("text"));
    ASSERT_NE(text, nullptr);
    type(text, QStringLiteral("Bye"));
    // The name is taken from an edit that does not widen the box, then compared with the one that
    // does, so the widening cannot put a name of its own on the step.
    const QString editName = undo().undoActionName();
    EXPECT_EQ(layers[0]->bezierPathBounds(), before) << "a text that fits leaves the box alone";
    undo().undo();
    endEvent();
    loop.advance(5); // a new edit, not one more keystroke of the last

    const QString longer = QStringLiteral("A line of text far longer than the box it was given");
    type(text, longer);
    ASSERT_EQ(layers[0]->text(), longer);
    auto live = std::dynamic_pointer_cast<ca::TextLayer>(layers[0]->existingLayer());
    ASSERT_TRUE(live);
    const std::optional<QSizeF> extent = ca::textExtent(*live);
    ASSERT_TRUE(extent);
    // This guards the test itself: if the long text happened to fit the original box, the width
    // check below would pass without any widening.
    ASSERT_GT(extent->width(), before.size.width) << "the fixture's text is wider than the box";
    // The box may be wider than the measured text, so the check is a lower bound, not an equality.
    EXPECT_GE(layers[0]->bezierPathBounds().size.width, extent->width());
    EXPECT_EQ(undo().undoActionName(), editName);
    // A single undo must bring back both the text and the box; had the widening been a second
    // step, one of the two would still be changed.
    undo().undo();
    endEvent();
    EXPECT_EQ(layers[0]->text(), QStringLiteral("Hello"));
    EXPECT_EQ(layers[0]->bezierPathBounds(), before);
}

} // namespace
