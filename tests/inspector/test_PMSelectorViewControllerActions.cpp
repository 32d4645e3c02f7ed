/*
 * Drives the property inspector's controls as a user would, with clicks, typed text, picked
 * colours and dropped images, and checks what reaches the layers. The usual path is to install
 * layers, select by index, fetch a row's cell by identifier, act on a control in it, call
 * endEvent, and then compare the layer, the undo action name and the control after an undo.
 * endEvent comes before an undo so that the step just made is complete. Some state outlives a
 * single test: the helper's main path view, the user defaults, the colour panel and the sheet
 * controller are shared objects, so the tests that change them have to mind what they leave
 * behind.
 */
#include "InspectorTestSupport.h"

#include "bindings/ZVBindProperty.h"
#include "canvas/ZVSheetOptionsWindowController.h"
#include "foundation/ui/ZVPopoverHelpViewController.h"
#include "inspector/DragDropImageView.h"
#include "inspector/PMSelectorCells.h"
#include "inspector/PMStepTextField.h"
#include "inspector/ZTGradientColorWell.h"
#include "layers/ZVEmitterCell.h"
#include "platform/ca/EmitterCell.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/Popover.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>

namespace {

using inspectortest::InspectorTest;
using inspectortest::Kind;

// Makes the fixture's canvas the application's main path view for the length of a test. The base
// class is built first and destroyed last, so the canvas exists when it is registered and the
// shared helper has dropped it before the base goes away.
class ActionsTest : public InspectorTest {
protected:
    ActionsTest() { PMGlobalHelper::sharedInstance().setMainPathView(canvas); }
    ~ActionsTest() override { PMGlobalHelper::sharedInstance().setMainPathView(nullptr); }

    // Stands in for a drop on an image view by posting the notification with the file's URL as a
    // string. No file is created, so just the name in the URL matters.
    void dropFile(const QString& name) {
        ns::NotificationCenter::defaultCenter().postNotificationName(
            kZTImageDroppedNotification, ns::Value(),
            {{QStringLiteral("imageURL"), ns::Value(QUrl::fromLocalFile(QStringLiteral("/tmp/") + name).toString())}});
    }
    // Replaces the field's text by typing, as a user does, and ends the edit with Return.
    static void typeIntoField(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Read from the emitter layer itself and not from the inspector, in the order the layer holds
    // its cells, so a cell added last is at the back.
    QStringList cellNames(const std::shared_ptr<ZVPathGroup>& layer) {
        QStringList out;
        for (const auto& c : layer->emitterLayer()->emitterCells())
            out << c->name();
        return out;
    }
};

TEST_F(ActionsTest, ADroppedImageNamesTheContentsOrTheSelectedEmitterCell) {
    auto layers = install({Kind::Basic, Kind::Emitter, Kind::Rect});
    select({0});
    dropFile(QStringLiteral("flame@2x.png"));
    EXPECT_EQ(layers[0]->contentsImageName(), QStringLiteral("flame"));

    select({1});
    // The drop has no target without a selected cell, and the next check reads through this
    // pointer. Selecting the emitter must therefore be enough for it to have one.
    ASSERT_TRUE(layers[1]->selectedEmitterCell());
    dropFile(QStringLiteral("spark@2x.png"));
    EXPECT_EQ(layers[1]->selectedEmitterCell()->ownerCell()->valueForKey(QStringLiteral("imageName")).toString(),
              QStringLiteral("spark"));

    select({2});
    dropFile(QStringLiteral("smoke.png"));
    EXPECT_TRUE(layers[2]->contentsImageName().isEmpty());
}

TEST_F(ActionsTest, ADroppedNameBecomesASafeIdentifier) {
    auto layers = install({Kind::Basic});
    select({0});
    dropFile(QStringLiteral("my \"image\"; delete.png"));
    // After the extension is gone, the quotes, the semicolon and both spaces are left out and the
    // letters are joined.
    EXPECT_EQ(layers[0]->contentsImageName(), QStringLiteral("myimagedelete"));
}

TEST_F(ActionsTest, ADropForAnotherDocumentIsIgnored) {
    auto layers = install({Kind::Basic});
    select({0});
    // The layer stays selected, but the inspector's canvas is no longer the main path view. That
    // alone must keep the drop from being taken.
    PMGlobalHelper::sharedInstance().setMainPathView(nullptr);
    dropFile(QStringLiteral("flame.png"));
    EXPECT_TRUE(layers[0]->contentsImageName().isEmpty());
}

TEST_F(ActionsTest, EmitterCellsAreAddedAndDeletedWithUndo) {
    auto layers = install({Kind::Emitter});
    select({0});
    endEvent();
    // endEvent first closes the step that installing and selecting may have opened. With the stack
    // then cleared, the action names and the single undo below belong to the inspector's own
    // edits.
    undo().removeAllActions();
    const QStringList before = cellNames(layers[0]);
    // A new emitter has to bring at least one cell, since before.back() is read further down.
    ASSERT_FALSE(before.isEmpty());
    inspector->addEmitterCell();
    endEvent();
    const QStringList added = cellNames(layers[0]);
    ASSERT_EQ(added.size(), before.size() + 1);
    EXPECT_TRUE(added.back().startsWith(layers[0]->name() + QStringLiteral("Cell")));
    // The new cell becomes the selected one, and that is the cell the later delete acts on.
    EXPECT_EQ(layers[0]->selectedEmitterCellName(), added.back());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Add Emitter Cell"));
    undo().undo();
    EXPECT_EQ(cellNames(layers[0]), before);
    undo().redo();
    EXPECT_EQ(cellNames(layers[0]), added);

    inspector->deleteEmitterCell();
    endEvent();
    EXPECT_EQ(cellNames(layers[0]), before);
    // With the selected cell gone, the selection falls back to the last cell left, so a following
    // edit still has a target.
    EXPECT_EQ(layers[0]->selectedEmitterCellName(), before.back());
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Delete Emitter Cell"));
    undo().undo();
    EXPECT_EQ(cellNames(layers[0]), added);
}

TEST_F(ActionsTest, TheGradientWellSwitchesToAGradientFill) {
    auto layers = install({Kind::Rect});
    select({0});
    auto* fill = inspector->reuseCellWithIdentifier(QStringLiteral("fill"));
    ASSERT_TRUE(fill->gradientWell);
    QTest::mouseClick(fill->gradientWell, Qt::LeftButton);
    // One click does three things: it turns the fill into a gradient (type 1), notes the row the
    // well belongs to, and makes the well the active one.
    EXPECT_EQ(layers[0]->fillColorType(), 1);
    EXPECT_EQ(inspector->lastColorWellIdentifier(), QStringLiteral("fill"));
    EXPECT_TRUE(fill->gradientWell->isActive());
}

// The fill type's two buttons are one control: a click sets the type, drops the fill's
// named-colour binding, and the gradient row makes the gradient well the colour panel's.
TEST_F(ActionsTest, TheFillTypeControlUnbindsTheFillAndActivatesTheGradientWell) {
    auto layers = install({Kind::Rect});
    // The named colour starts with the layer's present fill, so binding it does not change how the
    // layer looks.
    auto named = ZVBindProperty::bindPropertyWithBindType(ZVBindTypeColor, ns::Value(layers[0]->fillColor()),
                                                          QStringLiteral("brand"));
    // As the document's binding container gives its values.
    named->setUndoManager(canvas->undoManager());
    ASSERT_TRUE(named->setBindedObjectWithOwner(layers[0], QStringLiteral("fillColor")));
    select({0});
    auto* fill = inspector->reuseCellWithIdentifier(QStringLiteral("fill"));
    auto* gradientRadio = fill->findChild<QAbstractButton*>(QStringLiteral("fillGradientRadio"));
    auto* colourRadio = fill->findChild<QAbstractButton*>(QStringLiteral("fillColorRadio"));
    ASSERT_TRUE(gradientRadio && colourRadio && fill->gradientWell);
    // The binding must be in place before the click, or its absence afterwards would prove
    // nothing.
    ASSERT_TRUE(layers[0]->bindPropertyForKeypath(QStringLiteral("fillColor")).toObject());
    QTest::mouseClick(gradientRadio, Qt::LeftButton);
    endEvent();
    EXPECT_EQ(layers[0]->fillColorType(), 1);
    EXPECT_FALSE(layers[0]->bindPropertyForKeypath(QStringLiteral("fillColor")).toObject());
    EXPECT_TRUE(fill->gradientWell->isActive());
    // Type and binding change in one step named after the type, so the single undo below has to
    // restore the binding too.
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Fill Color Type"));
    // Undo brings the binding back.
    undo().undo();
    EXPECT_TRUE(layers[0]->bindPropertyForKeypath(QStringLiteral("fillColor")).toObject());
    // The colour row sets the type without activating the gradient well.
    fill->gradientWell->hiddenColorWell().deactivate();
    // Set on the model, so that the click on the colour button has a change to make, from 1 to 0.
    layers[0]->setFillColorType(1);
    endEvent();
    QTest::mouseClick(colourRadio, Qt::LeftButton);
    endEvent();
    EXPECT_EQ(layers[0]->fillColorType(), 0);
    EXPECT_FALSE(fill->gradientWell->isActive());
}

TEST_F(ActionsTest, APickedColourFillsTheLayerAndAClickOnlyShowsIt) {
    auto layers = install({Kind::Rect, Kind::Rect});
    select({0});
    auto* fill = inspector->reuseCellWithIdentifier(QStringLiteral("fill"));
    ASSERT_TRUE(fill->colorWell);
    const cg::Color before = layers[0]->fillColor();
    QTest::mouseClick(fill->colorWell, Qt::LeftButton);
    // Clicking the well makes it the one the colour panel serves, but must not write the colour it
    // already shows. The layer changes only with the pick below.
    EXPECT_EQ(layers[0]->fillColor(), before);
    const cg::Color red = cg::Color::colorWithCalibratedRed(1, 0, 0);
    ui::ColorPanel::shared().userPickedColor(red);
    endEvent();
    EXPECT_EQ(layers[0]->fillColor(), red);
    // before was taken from the first layer, so this relies on both new rectangles starting with
    // the same fill. The second layer is not selected and must keep it.
    EXPECT_EQ(layers[1]->fillColor(), before);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Fill Color"));
    undo().undo();
    EXPECT_EQ(layers[0]->fillColor(), before);
}

TEST_F(ActionsTest, TheTextStrokeAndUnderlineWellsFollowTheLayerAndWriteIt) {
    auto layers = install({Kind::Text});
    // Has to come before the selection, because the moreTextCell row is listed only for a text
    // layer with advanced attributes.
    layers[0]->setAdvancedTextAttributesEnabled(true);
    select({0});
    auto* more = inspector->reuseCellWithIdentifier(QStringLiteral("moreTextCell"));
    // In this row colorWell is the stroke's and toColorWell the underline's.
    ASSERT_TRUE(more->colorWell && more->toColorWell);
    const cg::Color green = cg::Color::colorWithCalibratedRed(0, 1, 0);
    const cg::Color blue = cg::Color::colorWithCalibratedRed(0, 0, 1);
    // Two different colours are set, so wells wired the wrong way round would show. The later pick
    // for the stroke must likewise leave the underline blue.
    layers[0]->setTextStrokeColor(green);
    layers[0]->setTextUnderlineColor(blue);
    endEvent();
    EXPECT_EQ(more->colorWell->color(), green);
    EXPECT_EQ(more->toColorWell->color(), blue);
    // A colour picked for the active stroke well reaches the layer, undoably.
    QTest::mouseClick(more->colorWell, Qt::LeftButton);
    const cg::Color red = cg::Color::colorWithCalibratedRed(1, 0, 0);
    ui::ColorPanel::shared().userPickedColor(red);
    endEvent();
    EXPECT_EQ(layers[0]->textStrokeColor(), red);
    EXPECT_EQ(layers[0]->textUnderlineColor(), blue);
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Text Stroke Color"));
    undo().undo();
    EXPECT_EQ(layers[0]->textStrokeColor(), green);
    // The well is read right after the undo without another endEvent, so it must follow the layer
    // at once.
    EXPECT_EQ(more->colorWell->color(), green);
}

TEST_F(ActionsTest, TheTextShadowPopUpWritesItsFillType) {
    auto layers = install({Kind::Text});
    // Without a gradient fill the text layer has no shadowGradientType row, and there would be no
    // popup to try.
    layers[0]->setFillColorType(1);
    select({0});
    auto* row = inspector->reuseCellWithIdentifier(QStringLiteral("shadowGradientType"));
    auto* popup = row->findChild<QComboBox*>(QStringLiteral("shadowFillType"));
    ASSERT_NE(popup, nullptr);
    popup->setFocus();
    // The popup is worked by key, not by setting its index, so the change is reported as a user's
    // choice. One step down lands on index 1.
    QTest::keyClick(popup, Qt::Key_Down);
    endEvent();
    EXPECT_EQ(layers[0]->shadowFillType(), 1);
    // The row depends on the fill type, which is still 1, so writing the shadow's own type must
    // not remove it.
    EXPECT_TRUE(rows().contains(QStringLiteral("shadowGradientType")));
}

TEST_F(ActionsTest, ABoundFieldEditsTheLayerAndFollowsItBackWithUndo) {
    auto layers = install({Kind::Rect});
    select({0});
    // A widget gets the keyboard focus only once it is visible, and typeIntoField relies on the
    // focus to start and end the edit.
    inspector->tableView()->show();
    auto* position = inspector->reuseCellWithIdentifier(QStringLiteral("positionCell"));
    auto* x = position->findChild<PMStepTextField*>(QStringLiteral("xPos"));
    ASSERT_NE(x, nullptr);
    // The field writes up to 15 significant digits, so the expected text is formatted the same
    // way. The default of QString::number is 6, which could round a longer position.
    EXPECT_EQ(x->text(), QString::number(layers[0]->xPos(), 'g', 15));
    const double before = layers[0]->xPos();
    typeIntoField(x, QStringLiteral("123"));
    endEvent();
    EXPECT_DOUBLE_EQ(layers[0]->xPos(), 123);
    undo().undo();
    EXPECT_DOUBLE_EQ(layers[0]->xPos(), before);
    // The undo changes the model and not the field, so this shows that the binding also works from
    // the layer to the field.
    EXPECT_EQ(x->text(), QString::number(before, 'g', 15));
    // The name field writes the name.
    auto* nameCell = inspector->reuseCellWithIdentifier(QStringLiteral("nameCell"));
    auto* name = nameCell->findChild<QLineEdit*>(QStringLiteral("name"));
    ASSERT_NE(name, nullptr);
    typeIntoField(name, QStringLiteral("banner"));
    EXPECT_EQ(layers[0]->name(), QStringLiteral("banner"));
}

TEST_F(ActionsTest, TheRotationFieldTurnsTheLayerWithUndo) {
    auto layers = install({Kind::Rect});
    select({0});
    inspector->tableView()->show();
    auto* rotation = inspector->reuseCellWithIdentifier(QStringLiteral("rotationCell"))->findChild<PMStepTextField*>(
        QStringLiteral("rotation"));
    ASSERT_NE(rotation, nullptr);
    typeIntoField(rotation, QStringLiteral("30"));
    endEvent();
    EXPECT_DOUBLE_EQ(layers[0]->rotation(), 30);
    // The field takes degrees and the matrix needs radians: 30 times pi/180 is about 0.5236, so
    // m11 is cos 30 = 0.866 and m12 is sin 30 = 0.5.
    const cg::Transform3D turned = cg::Transform3D::makeRotation(30 * 0.017453292519943295, 0, 0, 1);
    EXPECT_NEAR(layers[0]->layer()->transform().m11, turned.m11, 1e-12);
    EXPECT_NEAR(layers[0]->layer()->transform().m12, turned.m12, 1e-12);
    undo().undo();
    EXPECT_DOUBLE_EQ(layers[0]->rotation(), 0);
    // Compared with == and not within a tolerance as above, so undo has to bring back the identity
    // itself and not a turn of almost zero.
    EXPECT_EQ(layers[0]->layer()->transform(), cg::Transform3D::identity());
    EXPECT_EQ(rotation->text(), QStringLiteral("0"));
}

TEST_F(ActionsTest, AMultipleSelectionShowsMixedFieldsEmpty) {
    auto layers = install({Kind::Rect, Kind::Rect});
    // Set on the second layer alone, so the two widths differ and the field has no single value to
    // show.
    layers[1]->setValueForKey(ns::Value(5.0), QStringLiteral("borderWidth"));
    select({0, 1});
    auto* border = inspector->reuseCellWithIdentifier(QStringLiteral("border"));
    auto* width = border->findChild<PMStepTextField*>(QStringLiteral("borderWidth"));
    ASSERT_NE(width, nullptr);
    EXPECT_TRUE(width->text().isEmpty());
    auto* rotation = inspector->reuseCellWithIdentifier(QStringLiteral("rotationCell"))->findChild<PMStepTextField*>(
        QStringLiteral("rotation"));
    ASSERT_NE(rotation, nullptr);
    // Both layers agree on a rotation of 0, and the field says so. An empty field therefore means
    // mixed values, not just several layers.
    EXPECT_EQ(rotation->text(), QStringLiteral("0"));
}

TEST_F(ActionsTest, TheOpacityFieldsShowTheLayersOverallOpacity) {
    // A new layer is opaque: its fill opacity is 1, while the second, archived "opacity" field
    // starts at 0. The opacity the inspector shows and writes is the one the layer is drawn at.
    auto layers = install({Kind::Rect, Kind::Replicator});
    // layer is an index into the installed layers. The field has the same object name in both
    // cases but sits in another row: a shape has it beside the rotation, a replicator in the group
    // opacity row.
    struct Case {
        const char* what;
        std::size_t layer;
        const char* cell;
    } cases[] = {{"shape layer", 0, "rotationCell"}, {"replicator", 1, "groupOpacityCell"}};
    for (const Case& c : cases) {
        select({c.layer});
        auto* field = inspector->reuseCellWithIdentifier(QString::fromLatin1(c.cell))
                          ->findChild<PMStepTextField*>(QStringLiteral("fillColorOpacity"));
        ASSERT_NE(field, nullptr) << c.what;
        EXPECT_EQ(field->text(), QStringLiteral("1")) << c.what;
        typeIntoField(field, QStringLiteral("0.4"));
        endEvent();
        // Checked through fillColorOpacity because this is the value the field shows and writes.
        // The undo has to return both the layer and the field's text to 1.
        EXPECT_DOUBLE_EQ(layers[c.layer]->fillColorOpacity(), 0.4) << c.what;
        undo().undo();
        EXPECT_DOUBLE_EQ(layers[c.layer]->fillColorOpacity(), 1.0) << c.what;
        EXPECT_EQ(field->text(), QStringLiteral("1")) << c.what;
    }
}

TEST_F(ActionsTest, TabVisitsTheControlsInRowOrder) {
    install({Kind::Rect});
    select({0});
    inspector->tableView()->show();
    inspector->tableView()->activateWindow();
    // QApplication::focusWidget() gives a widget only while one of the application's windows is
    // active, so the test waits for that before sending Tab.
    ASSERT_TRUE(QTest::qWaitForWindowActive(inspector->tableView()));
    auto* name = inspector->reuseCellWithIdentifier(QStringLiteral("nameCell"))->findChild<QLineEdit*>(QStringLiteral("name"));
    auto* x = inspector->reuseCellWithIdentifier(QStringLiteral("positionCell"))->findChild<PMStepTextField*>(QStringLiteral("xPos"));
    auto* y = inspector->reuseCellWithIdentifier(QStringLiteral("positionCell"))->findChild<PMStepTextField*>(QStringLiteral("yPosInvertIfIOS"));
    ASSERT_TRUE(name && x && y);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), x);
    QTest::keyClick(x, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), y);
    // Two steps back from y pass through x and end at name, so the order is the same in both
    // directions.
    QTest::keyClick(y, Qt::Key_Backtab);
    QTest::keyClick(x, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), name);
}

// The rows' prototypes hand the inspector its named controls; the lock button keeps the
// layer's proportions (one undo step) and is remembered for new layers.
TEST_F(ActionsTest, TheNamedControlsAreTheRowsOwnAndTheLockKeepsProportions) {
    auto layers = install({Kind::Rect, Kind::Oval});
    select({0});
    PMSelectorTableCellView* position = inspector->reuseCellWithIdentifier(QStringLiteral("positionCell"));
    ASSERT_TRUE(inspector->lockRatioButton());
    // The position row marks its lock button with tag 10. The inspector must hand out that very
    // button and not a copy of its own.
    EXPECT_EQ(inspector->lockRatioButton(), position->viewWithTag(10));
    ASSERT_TRUE(inspector->widthTextField());
    EXPECT_EQ(inspector->widthTextField()->parentWidget(), position);
    EXPECT_EQ(inspector->widthTextField()->objectName(), QStringLiteral("width"));
    ASSERT_TRUE(inspector->selectorNameLabel());
    EXPECT_EQ(inspector->selectorNameLabel()->text(), layers[0]->name());
    select({1});
    EXPECT_EQ(inspector->selectorNameLabel()->text(), layers[1]->name());

    auto defaults = ns::UserDefaults::standardUserDefaults();
    // The defaults are shared beyond this test. The key is removed here so that an earlier value
    // cannot decide the checks, and again at the end so that nothing is left for others.
    defaults->removeObjectForKey(PMSelectorViewController::kLockRatioKey);
    inspector->lockRatioButton()->click();
    endEvent();
    // The click goes to the layer selected now, the oval, and to the defaults. The rectangle
    // selected before stays as it was.
    EXPECT_TRUE(layers[1]->lockRatioEnabled());
    EXPECT_FALSE(layers[0]->lockRatioEnabled());
    EXPECT_TRUE(defaults->boolForKey(PMSelectorViewController::kLockRatioKey));
    undo().undo();
    EXPECT_FALSE(layers[1]->lockRatioEnabled());
    // After the undo the button has to be up again, or the clicks that follow would set the
    // opposite of what is expected.
    EXPECT_FALSE(inspector->lockRatioButton()->isChecked());
    // On and off again within one turn. Layer and defaults must both end at false, which shows
    // that switching off is remembered as well as switching on.
    inspector->lockRatioButton()->click();
    inspector->lockRatioButton()->click();
    endEvent();
    EXPECT_FALSE(layers[1]->lockRatioEnabled());
    EXPECT_FALSE(defaults->boolForKey(PMSelectorViewController::kLockRatioKey));
    defaults->removeObjectForKey(PMSelectorViewController::kLockRatioKey);
}

// The help rows name their buttons when configured; each button opens its popover beside it
// and closes it again.
class HelpRowsInspector : public PMSelectorViewController {
public:
    // Lists the given rows with no layer selected. The reload is needed because the help buttons
    // are known to the inspector only after their rows have been configured.
    void showRows(QStringList rows) {
        setIdentifiers(std::move(rows));
        tableView()->reloadData();
    }
};

TEST_F(ActionsTest, TheHelpButtonsToggleTheirPopoversBesideThem) {
    auto help = std::make_shared<HelpRowsInspector>();
    // Without its button a help popover does not open.
    help->showAnimatePathHelp();
    EXPECT_FALSE(help->animatePathPopover()->isShown());
    help->showRows({QStringLiteral("pathSetting"), QStringLiteral("popoverHelpCell")});
    // The popovers are placed relative to the buttons on screen, so the table needs a size and an
    // exposed window before their positions can be compared.
    help->tableView()->resize(300, 200);
    help->tableView()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help->tableView()));
    ASSERT_TRUE(help->animateHelpButton());
    ASSERT_TRUE(help->popoverHelpButton());
    // pathSetting marks its help button with tag 10, as the position row does with its lock. Tags
    // are looked up within a cell, so the same number can serve in both.
    EXPECT_EQ(help->animateHelpButton(), help->reuseCellWithIdentifier(QStringLiteral("pathSetting"))->viewWithTag(10));

    // Popover and button are in different windows, so the button's rectangle is taken in screen
    // coordinates before the two are compared.
    auto globalRect = [](QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    help->animateHelpButton()->click();
    ui::Popover* path = help->animatePathPopover();
    ASSERT_TRUE(path->isShown());
    // This popover opens to the right of its button, the other one below. QRect's right() is left
    // plus width minus 1, so one that touches the button still passes.
    EXPECT_GE(path->geometry().left(), globalRect(help->animateHelpButton()).right());
    EXPECT_EQ(help->animateHelpTextView()->toPlainText(), help->animatePathHelpText());
    EXPECT_TRUE(help->animateHelpTextView()->isReadOnly());
    // The same button closes what it opened, so a second click must not open the popover anew.
    help->animateHelpButton()->click();
    EXPECT_FALSE(path->isShown());

    help->popoverHelpButton()->click();
    ui::Popover* several = help->popover();
    ASSERT_TRUE(several->isShown());
    EXPECT_EQ(several->contentWidget(), help->popoverViewCtrl()->view());
    EXPECT_GE(several->geometry().top(), globalRect(help->popoverHelpButton()).bottom());
    EXPECT_FALSE(help->popoverViewCtrl()->text().isEmpty());
    help->popoverHelpButton()->click();
    EXPECT_FALSE(several->isShown());
}

// The style inspector's button opens the rename sheet over its window, and the sheet's prefix
// renames the effect layer's children.
TEST_F(ActionsTest, RenameSublayersOpensTheSheetThatRenamesTheChildren) {
    auto layers = install({Kind::Effect});
    for (int i = 0; i < 2; ++i)
        layers[0]->addChild(makeLayer(Kind::Rect, QStringLiteral("child%1").arg(i), 0));
    select({0});
    // The rename button lives in this row, so the row has to be listed for the selected effect
    // layer before its cell is used.
    ASSERT_TRUE(rows().contains(QStringLiteral("effectSublayersCell")));
    inspector->tableView()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(inspector->tableView()));
    auto* button = inspector->reuseCellWithIdentifier(QStringLiteral("effectSublayersCell"))
                       ->findChild<QPushButton*>(QStringLiteral("renameSublayers"));
    ASSERT_TRUE(button);
    button->click();
    // A single controller serves the whole application, so the sheet opened by the button is found
    // through it and must be gone again by the end of the test.
    ZVSheetOptionsWindowController& sheets = ZVSheetOptionsWindowController::sharedController();
    QDialog* sheet = sheets.sheetWindow();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheets.sheetType(), ZVSheetTypeRenameSublayers);
    auto* prefix = sheet->findChild<QLineEdit*>(QStringLiteral("mainTextField"));
    ASSERT_TRUE(prefix);
    // Whatever the sheet suggests is removed first, so the prefix is exactly "bar".
    prefix->clear();
    QTest::keyClicks(prefix, QStringLiteral("bar"));
    sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    endEvent();
    QStringList names;
    for (const auto& child : layers[0]->children())
        names << std::static_pointer_cast<ZVPathGroup>(child)->storedName();
    // The new names are the prefix and a number counted from 1 in child order, so child0 becomes
    // bar1 and child1 becomes bar2.
    EXPECT_EQ(names, (QStringList{QStringLiteral("bar1"), QStringLiteral("bar2")}));
    EXPECT_FALSE(sheets.sheetWindow());
}

TEST_F(ActionsTest, TheAnimatePathHelpIsOurText) {
    EXPECT_TRUE(inspector->animatePathHelpText().contains(QStringLiteral("Animating a path")));
    // The C++ literal stands for a backslash followed by rtf. The help goes into its view as plain
    // text, so markup in it would be seen by the reader.
    EXPECT_FALSE(inspector->animatePathHelpText().contains(QStringLiteral("\\rtf")));
    // Nothing is installed or selected in this test, so there are no sublayers to rename and the
    // call reports false.
    EXPECT_FALSE(inspector->renameSublayers());
}

} // namespace
