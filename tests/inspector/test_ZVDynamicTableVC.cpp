/*
 * Exercises a property inspector whose rows follow the selected layer. Selecting a layer on the
 * canvas gives the inspector a list of row attributes, and each is resolved to a cell whose fields
 * are bound by key path to that layer. Typed values travel the same path back and can be undone.
 * Popovers add custom properties to the live layer or hold its script, which is run on closing. A
 * virtual run loop is installed globally and advanced by hand, so a test ends the event after a
 * change before it reads the result.
 */
#include "InspectorTestSupport.h"

#include "foundation/ui/ZVPopoverHelpViewController.h"
#include "inspector/InspectorPanels.h"
#include "inspector/PMStepTextField.h"
#include "inspector/ZVDynamicTableVC.h"
#include "inspector/DragDropImageView.h"
#include "inspector/ZTDynamicTableViewController.h"
#include "inspector/ZTGradientColorWell.h"
#include "codegen/ZVCodeGenerator.h"
#include "layers/ZVDrawableLayer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One canvas with two layers: index 0 is drawn by a script and starts with no custom properties,
// index 1 is a plain rectangle. The inspector is tied to the canvas selection, so tests change its
// rows by selecting.
class ScriptInspectorTest : public ::testing::Test {
protected:
    ScriptInspectorTest() {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        canvas = KMPathView::make({0, 0, 400, 300});
        inspector = ZVDynamicTableVC::make();
        inspector->setPathView(canvas);
        bindInspectorSelection(*inspector, canvas);
        inspector->tableView()->resize(320, 600);
        // This frame puts the layer's centre at x 20 + 80 / 2 = 60 and y 20 + 60 / 2 = 50, where
        // the position tests start.
        script = ZVPathGroup::pathWithDrawableLayerFrame({20, 20, 80, 60});
        script->setNameWithoutNotification(QStringLiteral("gauge"));
        plain = inspectortest::makeLayer(inspectortest::Kind::Rect, QStringLiteral("plain"), 150);
        canvas->_setPathContainers({script, plain});
        endEvent();
    }
    // The inspector goes before the canvas it was given, and both go before the global pointer is
    // cleared. The loop is a member, so a pointer left set would dangle once the fixture is gone.
    ~ScriptInspectorTest() override {
        inspector.reset();
        canvas.reset();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    void endEvent() { loop.endOfEvent(); }
    void select(std::size_t i) {
        canvas->changeSelectionIndexPaths({ns::IndexPath{i}});
        endEvent();
    }
    // Asks the group for its layer on each call, so it follows a replaced layer. The cast gives
    // null if the layer is of another class.
    std::shared_ptr<ZVDrawableLayer> live() const { return std::dynamic_pointer_cast<ZVDrawableLayer>(script->layer()); }
    QStringList rowTitles() const {
        QStringList out;
        for (const auto& a : inspector->currentCellAttributes())
            out << a->mainTitle();
        return out;
    }
    // Searches by attribute title, such as variables, not by the displayed text Variables. The
    // result is null when no row has that title.
    ZTDynamicCellView* rowNamed(const QString& title) {
        for (const auto& a : inspector->currentCellAttributes())
            if (a->mainTitle() == title)
                return inspector->reuseCellWithCellAttribute(a);
        return nullptr;
    }
    // Clicks only if the popover is missing or closed, because a click while it is open closes it.
    // The type is set from code, so customTypeChanged is called to put that type's value view in
    // the holder. Nothing is added yet: the test sets a value, then calls
    // handleCompleteAddCustomProperty or presses Return.
    void addThroughPopover(const QString& name, const QString& type) {
        auto* button = rowNamed(QStringLiteral("variables"))->findChild<QPushButton*>(QStringLiteral("addCustomProperty"));
        if (!inspector->customPopover() || !inspector->customPopover()->isShown())
            button->click();
        inspector->customPropertyName()->setText(name);
        inspector->customPopup()->setCurrentIndex(inspector->customPopup()->findText(type));
        inspector->customTypeChanged();
    }

    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<ZVDynamicTableVC> inspector;
    std::shared_ptr<ZVPathGroup> script, plain;
};

TEST_F(ScriptInspectorTest, RowsOfAScriptDrawnLayer) {
    live()->addPropertyNamed(QStringLiteral("radius"), QStringLiteral("number"), ns::Value(4.0));
    live()->addPropertyNamed(QStringLiteral("tint"), QStringLiteral("color"));
    select(0);
    // Six fixed rows come first, then one row for each property added above.
    EXPECT_EQ(rowTitles(), QStringList({"selectionName", "position", "size", "rotation", "script", "variables", "radius",
                                        "tint"}));
    // Another kind of layer leaves the rows as they were.
    select(1);
    EXPECT_EQ(rowTitles().size(), 8);
    inspector->tableView()->show();
    EXPECT_EQ(rowNamed(QStringLiteral("script"))->titleField->text(), QStringLiteral("Script"));
    EXPECT_EQ(rowNamed(QStringLiteral("variables"))->titleField->text(), QStringLiteral("Variables"));
    // Refreshing again reuses the views: nothing piles up.
    select(0);
    // Counted after the rows have been shown once, so the two refreshes must manage with the cells
    // that already exist.
    const std::size_t made = inspector->registeredCellCount();
    inspector->updateData();
    inspector->updateData();
    EXPECT_EQ(inspector->registeredCellCount(), made);
}

TEST_F(ScriptInspectorTest, BoundKeyPathsOfTheRows) {
    live()->addPropertyNamed(QStringLiteral("radius"), QStringLiteral("number"), ns::Value(4.0));
    select(0);
    auto* position = rowNamed(QStringLiteral("position"));
    ASSERT_TRUE(position && position->textField1 && position->textField2);
    EXPECT_EQ(position->textField1->boundKeyPath(), QStringLiteral("selectedPathContainer.xPos"));
    EXPECT_EQ(position->textField2->boundKeyPath(), QStringLiteral("selectedPathContainer.yPosInvertIfIOS"));
    EXPECT_EQ(position->subTitleField1->text(), QStringLiteral("x"));
    auto* rotation = rowNamed(QStringLiteral("rotation"));
    ASSERT_TRUE(rotation && rotation->slider);
    EXPECT_EQ(rotation->slider->maximum(), 360);
    auto* radius = rowNamed(QStringLiteral("radius"));
    ASSERT_TRUE(radius && radius->textField1);
    // A custom property lives on the layer object, so its path has a step, layer, that the path of
    // xPos lacks.
    EXPECT_EQ(radius->textField1->boundKeyPath(), QStringLiteral("selectedPathContainer.layer.radius"));
    EXPECT_EQ(radius->textField1->text(), QStringLiteral("4"));

    // Descriptors with hints: "layer" and one title; "node.position" joined without a dot.
    struct Case {
        const char* hint;
        QStringList titles;
        int type;
        QStringList componentPaths;
        const char* defaultPath;
    } cases[] = {
        {"layer", {"radius"}, 0, {"selectedPathContainer.layer.radius"}, "selectedPathContainer.layer.radius"},
        {"node.position",
         {"x", "y", "z"},
         3,
         {"selectedPathContainer.node.positionx", "selectedPathContainer.node.positiony",
          "selectedPathContainer.node.positionz"},
         "selectedPathContainer.node.position.x"},
        {"", {"width", "height"}, 2, {"selectedPathContainer.width", "selectedPathContainer.height"},
         "selectedPathContainer.width"},
    };
    // A component's path ends in its title, the default path in the row's key. The hint layer is
    // joined to radius with a dot; node.position takes x directly, giving node.positionx, while
    // its default path does have the dot, node.position.x. The type 0 row is given no key here,
    // and its default path still ends in its only title.
    for (const Case& c : cases) {
        auto a = SPCellAttribute::cellAttributeWithTitles(c.titles, {}, c.type, 0);
        a->setKeypathHint(QString::fromLatin1(c.hint));
        if (c.type == 3)
            a->_setKey(QStringLiteral("x"));
        else if (c.type == 2)
            a->_setKey(QStringLiteral("width"));
        for (int i = 0; i < c.componentPaths.size(); ++i)
            EXPECT_EQ(inspector->keypathOfCellAttribute(a, i), c.componentPaths[i]) << c.hint;
        EXPECT_EQ(inspector->defaultKeypathOfCellAttribute(a), QString::fromLatin1(c.defaultPath)) << c.hint;
        // A component past the titles has no key path: its field stays unbound.
        EXPECT_TRUE(inspector->keypathOfCellAttribute(a, int(c.titles.size())).isEmpty());
    }
    // A title is split before an inner capital and starts with one, so xPos becomes X Pos.
    EXPECT_EQ(ZTDynamicTableViewController::displayTitle(QStringLiteral("xPos")), QStringLiteral("X Pos"));
    EXPECT_EQ(ZTDynamicTableViewController::displayTitle(QStringLiteral("position")), QStringLiteral("Position"));
}

TEST_F(ScriptInspectorTest, AnEditChangesTheLayerAndUndoes) {
    live()->addPropertyNamed(QStringLiteral("radius"), QStringLiteral("number"), ns::Value(4.0));
    select(0);
    inspector->tableView()->show();
    auto* radius = rowNamed(QStringLiteral("radius"));
    // Focus and selectAll come first so that the keys replace the shown 4; otherwise 12 would be
    // joined to it. Return commits the text, and endEvent follows before the layer is read.
    radius->textField1->setFocus();
    radius->textField1->selectAll();
    QTest::keyClicks(radius->textField1, QStringLiteral("12"));
    QTest::keyClick(radius->textField1, Qt::Key_Return);
    endEvent();
    EXPECT_DOUBLE_EQ(live()->valueForKey(QStringLiteral("radius")).toDouble(), 12);
    auto* position = rowNamed(QStringLiteral("position"));
    position->textField1->setFocus();
    position->textField1->selectAll();
    QTest::keyClicks(position->textField1, QStringLiteral("33"));
    QTest::keyClick(position->textField1, Qt::Key_Return);
    endEvent();
    EXPECT_DOUBLE_EQ(script->xPos(), 33);
    // One undo is enough to take back the x edit, which is the latest. No endEvent comes before
    // the checks, so the field must follow the undo directly.
    canvas->undoManager()->undo();
    EXPECT_NE(script->xPos(), 33);
    EXPECT_NE(position->textField1->text(), QStringLiteral("33"));
}

// The script layer's position reads as every layer's does: its centre, y from the top edge for
// iOS code (the layer centred 50 above the bottom of the 300-high canvas reads 250), and a
// typed value puts its centre there.
TEST_F(ScriptInspectorTest, ThePositionReadsAndTypesAsTheTargetPlatformMeasuresIt) {
    canvas->sceneCodeGenerator()->setCodeType(ZVCodeTypeIOS);
    endEvent();
    const cg::Rect bounds = script->bezierPathBoundsWithoutRotation();
    ASSERT_DOUBLE_EQ(cg::rectGetMidY(bounds), 50);
    select(0);
    inspector->tableView()->show();
    auto* position = rowNamed(QStringLiteral("position"));
    ASSERT_TRUE(position && position->textField2);
    EXPECT_EQ(position->textField2->text(), QStringLiteral("250"));
    position->textField2->setFocus();
    position->textField2->selectAll();
    QTest::keyClicks(position->textField2, QStringLiteral("45"));
    QTest::keyClick(position->textField2, Qt::Key_Return);
    endEvent();
    // Typing 45 moves the centre to 300 - 45 = 255 in canvas coordinates. The size is compared
    // with the bounds taken before the edit, so a change that stretched the layer would fail.
    EXPECT_DOUBLE_EQ(canvas->height() - cg::rectGetMidY(script->bezierPathBoundsWithoutRotation()), 45);
    EXPECT_EQ(script->bezierPathBoundsWithoutRotation().size, bounds.size);
    EXPECT_EQ(position->textField2->text(), QStringLiteral("45"));
}

TEST_F(ScriptInspectorTest, AddingCustomPropertiesThroughThePopover) {
    select(0);
    // An empty name takes the type's: a colour named color, with the value view's colour.
    addThroughPopover(QString(), QStringLiteral("Color"));
    // The value control is named val for each type used here, and its class differs: a colour well
    // now, a check box, line edit or spin box elsewhere. Look it up after choosing the type, since
    // that choice puts it in the holder.
    auto* well = inspector->customHolderView()->findChild<ZTGradientColorWell*>(QStringLiteral("val"));
    ASSERT_NE(well, nullptr);
    well->setColor(cg::Color::colorWithCalibratedRed(1, 0, 0));
    inspector->handleCompleteAddCustomProperty();
    EXPECT_TRUE(live()->properties().contains(QStringLiteral("color")));
    EXPECT_EQ(live()->valueForKey(QStringLiteral("color")).toColor(), cg::Color::colorWithCalibratedRed(1, 0, 0));
    EXPECT_TRUE(inspector->customPopover()->isShown()) << "the popover stays open";
    // A bool switched on starts as 1.
    addThroughPopover(QStringLiteral("enabled"), QStringLiteral("Bool"));
    inspector->customHolderView()->findChild<QCheckBox*>(QStringLiteral("val"))->setChecked(true);
    inspector->handleCompleteAddCustomProperty();
    EXPECT_EQ(live()->valueForKey(QStringLiteral("enabled")).toInteger(), 1);
    EXPECT_EQ(rowTitles().mid(6), QStringList({"color", "enabled"}));
    // Clicking the button while the popover is open closes it.
    rowNamed(QStringLiteral("variables"))->findChild<QPushButton*>(QStringLiteral("addCustomProperty"))->click();
    EXPECT_FALSE(inspector->customPopover()->isShown());
}

// Each popover's content is its own controller's view; the inspector's outlets are its
// controls, and the controls' actions reach the inspector.
TEST_F(ScriptInspectorTest, ThePopoversContentsAreTheirControllersViews) {
    select(0);
    ZVCustomPropertyPopoverController* custom = inspector->customPopoverVC();
    ASSERT_TRUE(custom);
    EXPECT_EQ(inspector->customPopover()->contentWidget(), custom->view());
    // These compare pointers: the inspector must hold the popover's own controls, or a name typed
    // there would not reach the step that adds the property.
    EXPECT_EQ(inspector->customPropertyName(), custom->nameField());
    EXPECT_EQ(inspector->customPopup(), custom->typePopup());
    EXPECT_EQ(inspector->customHolderView(), custom->holderView());
    // Choosing a type in the pop-up puts its value view in the holder; Return adds.
    addThroughPopover(QStringLiteral("label"), QStringLiteral("Number"));
    // Three steps down lead from Number to Text, so reordering the types breaks this test. Keys
    // are used in place of customTypeChanged to show that the pop-up's own action swaps the value
    // view. The name label, set by the helper, must survive the swap.
    QTest::keyClick(custom->typePopup(), Qt::Key_Down);
    QTest::keyClick(custom->typePopup(), Qt::Key_Down);
    QTest::keyClick(custom->typePopup(), Qt::Key_Down);
    EXPECT_EQ(custom->typePopup()->currentText(), QStringLiteral("Text"));
    auto* text = custom->holderView()->findChild<QLineEdit*>(QStringLiteral("val"));
    ASSERT_NE(text, nullptr);
    text->setText(QStringLiteral("hello"));
    QTest::keyClick(custom->nameField(), Qt::Key_Return);
    EXPECT_EQ(live()->valueForKey(QStringLiteral("label")).toString(), QStringLiteral("hello"));

    // The common-property popover opens beside its button and closes again.
    inspector->tableView()->show();
    auto* common = rowNamed(QStringLiteral("variables"))->findChild<QPushButton*>(QStringLiteral("addCommonProperty"));
    ASSERT_NE(common, nullptr);
    common->click();
    ASSERT_TRUE(inspector->commonPopover()->isShown());
    EXPECT_EQ(inspector->commonPopover()->contentWidget(), inspector->commonPopoverVC()->view());
    EXPECT_TRUE(inspector->commonPopoverVC()->text().contains(QStringLiteral("layer.xPos")));
    common->click();
    EXPECT_FALSE(inspector->commonPopover()->isShown());
}

TEST_F(ScriptInspectorTest, UnusablePropertyNamesAreRefusedInThePopover) {
    live()->addPropertyNamed(QStringLiteral("radius"), QStringLiteral("number"), ns::Value(4.0));
    select(0);
    struct Case {
        const char* name;
        const char* why;
    } cases[] = {
        {"a.b", "not an identifier"}, {"2fast", "a digit first"}, {"radius", "taken"},
        {"position", "a layer property"}, {"_obj1", "a slot"},     {"class", "a keyword"},
    };
    for (const Case& c : cases) {
        addThroughPopover(QString::fromLatin1(c.name), QStringLiteral("Number"));
        inspector->handleCompleteAddCustomProperty();
        // isVisibleTo asks whether the label would show inside the popover, so the answer does not
        // depend on the popover itself being on screen.
        EXPECT_TRUE(inspector->customRefusalLabel()->isVisibleTo(inspector->customPopover())) << c.why;
        EXPECT_FALSE(inspector->customRefusalLabel()->text().isEmpty()) << c.why;
        EXPECT_EQ(live()->properties(), QStringList({"radius"})) << c.why;
    }
    EXPECT_EQ(live()->valueForKey(QStringLiteral("radius")).toDouble(), 4.0) << "a duplicate overwrites nothing";
    // A usable name after six refusals must be added and must hide the message, so a refusal may
    // not linger.
    addThroughPopover(QStringLiteral("velocity"), QStringLiteral("Number"));
    inspector->customHolderView()->findChild<QDoubleSpinBox*>(QStringLiteral("val"))->setValue(2.5);
    inspector->handleCompleteAddCustomProperty();
    EXPECT_FALSE(inspector->customRefusalLabel()->isVisibleTo(inspector->customPopover()));
    EXPECT_DOUBLE_EQ(live()->valueForKey(QStringLiteral("velocity")).toDouble(), 2.5);
}

TEST_F(ScriptInspectorTest, TheScriptPopoverStaysOpenWhileTheScriptFails) {
    select(0);
    inspector->tableView()->show();
    std::optional<QString> error = QStringLiteral("line 3: radius is not defined");
    int runs = 0;
    // The runner takes the place of running the script: a text means failure, an empty optional
    // success. It captures error by reference, so changing error later changes the outcome of the
    // next run.
    inspector->setScriptRunner([&](ZVDrawableLayer&) {
        ++runs;
        return error;
    });
    auto* edit = rowNamed(QStringLiteral("script"))->findChild<QPushButton*>(QStringLiteral("setupScript"));
    edit->click();
    ASSERT_TRUE(inspector->scriptPopover()->isShown());
    EXPECT_FALSE(inspector->scriptPopover()->performClose());
    EXPECT_TRUE(inspector->scriptPopover()->isShown());
    EXPECT_EQ(inspector->scriptErrorString(), error);
    QTest::keyClick(inspector->scriptPopover(), Qt::Key_Escape);
    EXPECT_TRUE(inspector->scriptPopover()->isShown()) << "Escape asks the same veto";
    error.reset();
    EXPECT_TRUE(inspector->scriptPopover()->performClose());
    EXPECT_FALSE(inspector->scriptPopover()->isShown());
    // Two vetoed closes and one that succeeds make 3 runs; opening the popover and reading the
    // error add none.
    EXPECT_EQ(runs, 3);
    // Opened on one layer, closed after selecting another: no script runs.
    edit->click();
    error = QStringLiteral("still failing");
    // The selection changes while the popover is still open. Even with an error waiting, the close
    // must go through and the count must stay at 3.
    select(1);
    EXPECT_TRUE(inspector->scriptPopover()->performClose());
    EXPECT_EQ(runs, 3);
}

// Rows 0 and 1 share one kind of view and row 2 has its own. The identifier comes from a static
// function, so it depends on the row index and not on a table's state.
TEST(ZVScriptTableController, ThreeFixedRows) {
    ZVScriptTableController table;
    EXPECT_EQ(table.numberOfRowsInTableView(), 3);
    EXPECT_EQ(ZVScriptTableController::viewIdentifierForRow(0), QStringLiteral("main"));
    EXPECT_EQ(ZVScriptTableController::viewIdentifierForRow(1), QStringLiteral("main"));
    EXPECT_EQ(ZVScriptTableController::viewIdentifierForRow(2), QStringLiteral("segment"));
}

// An image row: a dropped picture goes to the row's key path on the inspected layer and is
// known by its file's name, with "_" in front while another image has that name.
TEST(ZTDynamicTableImageRows, ADroppedImageGoesToTheKeyPathUnderAFreeName) {
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    // Removing the loop in a destructor means that a failed ASSERT, which returns from the test
    // early, still clears the global pointer. The inner block ends the table and layer first,
    // while the loop is installed; inUse then clears the pointer before loop itself is destroyed.
    struct RunLoopInUse {
        explicit RunLoopInUse(ns::RunLoop& loop) { PMGlobalHelper::sharedInstance().setRunLoop(&loop); }
        ~RunLoopInUse() { PMGlobalHelper::sharedInstance().setRunLoop(nullptr); }
    } inUse(loop);
    {
        auto table = std::make_shared<ZTDynamicTableViewController>();
        auto layer = ZVPathGroup::pathWithBasicLayerFrame({{0, 0}, {40, 30}}, {{0, 0}, {400, 300}});
        table->setSelectedPathContainer(layer);
        auto row = SPCellAttribute::cellAttributeWithTitle(QStringLiteral("contents"), QStringLiteral("contents"),
                                                           SPCellTypeImage, 0);
        row->setKeypathHint(QStringLiteral("layer"));
        row->_setKey(QStringLiteral("contents"));
        table->setCurrentCellAttributes({row});
        EXPECT_EQ(table->defaultKeypathOfCellAttribute(row), QStringLiteral("selectedPathContainer.layer.contents"));
        ZTDynamicCellView* view = table->reuseCellWithCellAttribute(row);
        ASSERT_TRUE(view && view->imageView);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rowPicture.png"));
        // The picture's 6 x 4 differs from the layer's 40 x 30, so the size check below shows that
        // it keeps its own size.
        QImage picture(6, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(path));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // Image names are looked up globally. If rowPicture were already known, the drop would
        // have to take _rowPicture, and the names checked below would each be one underscore
        // short.
        ASSERT_FALSE(cg::Image::imageNamed(QStringLiteral("rowPicture")));
        EXPECT_TRUE(view->imageView->performDragOperation(data, false));
        // An accepted drop does not mean that the picture is in place yet, so the contents are
        // read only after this wait.
        view->imageView->waitForPicture();
        ASSERT_FALSE(table->valueForKeyPath(QStringLiteral("selectedPathContainer.layer")).isNil());
        std::shared_ptr<cg::Image> shown = layer->layer()->contents();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->cgImage().size(), QSize(6, 4));
        EXPECT_TRUE(cg::Image::imageNamed(QStringLiteral("rowPicture")));
        // The same file name again, twice over.
        EXPECT_EQ(table->imageViewImageChanged(view->imageView), QStringLiteral("_rowPicture"));
        // The drop took rowPicture and the call before this one took _rowPicture, so a second
        // underscore is needed. Each call therefore uses up the name it returns.
        EXPECT_EQ(table->imageViewImageChanged(view->imageView), QStringLiteral("__rowPicture"));
        // A drop that is no image changes nothing.
        shown = layer->layer()->contents();
        QMimeData text;
        text.setText(QStringLiteral("not a picture"));
        EXPECT_FALSE(view->imageView->performDragOperation(text, false));
        // Compared by pointer with the contents read just before this drop, so even an equal copy
        // put in their place would be noticed.
        EXPECT_EQ(layer->layer()->contents(), shown);
    }
}

} // namespace
