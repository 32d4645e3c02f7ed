// The bindings panel, the bound colour well and its menus, the connector and the property
// inspector's bound wells, driven offscreen over a real canvas; and pictures of the panel and
// the well's menu for a person to look at.
#include "InspectorTestSupport.h"
#include "support/UnnamedUndoSteps.h"

#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVAnimation.h"
#include "bindings/PMDynamicManager.h"
#include "bindings/ZVBindContainer.h"
#include "canvas/KMPathCanvasWidget.h"
#include "inspector/InspectorBindings.h"
#include "inspector/PMFavouriteColorWindowController.h"
#include "inspector/PMSelectorBindWells.h"
#include "inspector/PMSelectorCells.h"
#include "inspector/PMStepTextField.h"
#include "inspector/ZVBindContainerController.h"
#include "inspector/ZVBindDragView.h"
#include "inspector/ZVColorBindedWell.h"
#include "inspector/ZVColorPopupView.h"
#include "platform/ns/NotificationCenter.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QWidgetAction>

#include <functional>

namespace bindingspaneltest {

using inspectortest::Kind;

cg::Color srgb(double r, double g, double b) { return cg::Color::colorWithSRGBRed(r, g, b); }

// Notifications of one name, as they were posted.
struct Posted {
    // The callback captures this, so a Posted has to stay where it was constructed: a copy or a
    // move would leave the observer writing into the old object.
    explicit Posted(const QString& name)
        : token(ns::NotificationCenter::defaultCenter().addObserver(
              name, ns::Value(), [this](const ns::Notification& n) { posted.push_back(n); })) {}
    std::vector<ns::Notification> posted;
    ns::NotificationCenter::Token token;
};

// The application's document controller as the model reaches it: this test's panel.
struct CurrentPanel : PMDocumentControllerInterface, PMBindContainerControllerInterface,
                      std::enable_shared_from_this<CurrentPanel> {
    // Has to be set before the model first asks for a container, since bindContainer() goes
    // straight through it.
    std::shared_ptr<ZVBindContainerController> panel;
    std::shared_ptr<PMBindContainerControllerInterface> currentBindContainerController() const override {
        // The interface method is const but hands out a non-const pointer, hence the cast.
        // shared_from_this needs the object to be owned by a shared_ptr already, which is why the
        // fixture creates it with make_shared.
        return std::const_pointer_cast<CurrentPanel>(shared_from_this());
    }
    // Asked of the panel on every call, so after setBindContainer the model gets the new container
    // and not the one the panel started with.
    std::shared_ptr<PMBindContainerInterface> bindContainer() const override { return panel->container(); }
};

// Puts a bindings panel on the canvas of the base fixture and registers it as the one the model
// finds through PMGlobalHelper. The destructor takes the registration back, so the next test does
// not reach this test's panel.
class BindingsPanel : public inspectortest::InspectorTest {
protected:
    BindingsPanel() {
        panel = ZVBindContainerController::make();
        panel->setPathView(canvas);
        // The member initialiser has already created current by the time the constructor body
        // runs. It gets its panel before it is registered, so that no lookup meets an empty
        // pointer.
        current->panel = panel;
        PMGlobalHelper::sharedInstance().setDocumentController(current);
    }
    ~BindingsPanel() override { PMGlobalHelper::sharedInstance().setDocumentController(nullptr); }
    std::shared_ptr<ZVBindContainer> container() { return panel->container(); }
    // The named-colour rows of a menu.
    static std::vector<ZVColorPopupView*> rowsOf(QMenu* menu) {
        std::vector<ZVColorPopupView*> rows;
        // Actions that are not named colours, such as "Add New Color..." at the end, fail the
        // casts and are passed over. The rows keep the menu's order, so tests can pick them by
        // index.
        for (QAction* a : menu->actions())
            if (auto* wa = qobject_cast<QWidgetAction*>(a))
                if (auto* row = qobject_cast<ZVColorPopupView*>(wa->defaultWidget()))
                    rows.push_back(row);
        return rows;
    }
    std::shared_ptr<ZVBindContainerController> panel;
    std::shared_ptr<CurrentPanel> current = std::make_shared<CurrentPanel>();
};

// A well whose delegate binds one layer's fill, as the inspector's does.
struct WellFixture {
    // The delegate captures this, so the fixture must not be copied or moved. It does both halves
    // of a choice, binding the layer's fill and putting the name in the title, and counts each
    // time it is asked. The other two callbacks are left empty.
    explicit WellFixture(const std::shared_ptr<ZVPathGroup>& layer) {
        well.resize(110, 24);
        well.setIdentifier(QStringLiteral("fill"));
        well.setDelegate({[this, layer](ZVColorBindedWell& w, const std::shared_ptr<ZVBindProperty>& p) {
                              ++binds;
                              p->setBindedObjectWithOwner(layer, QStringLiteral("fillColor"));
                              w.setTitle(p->name());
                          },
                          {}, {}});
    }
    ZVColorBindedWell well;
    int binds = 0;
};

TEST_F(BindingsPanel, ColorMenuListsNamedColoursAndAddsNewOnesWithNumberedNames) {
    auto layers = install({Kind::Rect});
    WellFixture f(layers[0]);
    f.well.setColor(srgb(0.2, 0.4, 0.6));
    // Adding takes the well's colour, gives it the first free name and binds it through the
    // delegate, which is what sets the title checked below.
    f.well.handleAddNewColor();
    ASSERT_EQ(container()->colorBindings().size(), 1u);
    EXPECT_EQ(container()->colorBindings()[0]->name(), QStringLiteral("color"));
    EXPECT_EQ(f.well.title(), QStringLiteral("color"));
    ASSERT_TRUE(f.well.nameTextFieldTop());
    // Adding leaves the inline name field open. It is closed without a commit, so the generated
    // name stays and the next add finds "color" taken and moves on to "color1".
    f.well.cancelRename();
    f.well.handleAddNewColor();
    EXPECT_EQ(container()->colorBindings()[1]->name(), QStringLiteral("color1"));
    f.well.cancelRename();

    QMenu* menu = f.well.popupMenu();
    EXPECT_EQ(menu->title(), QStringLiteral("Color Menu"));
    const auto rows = rowsOf(menu);
    ASSERT_EQ(rows.size(), 2u);
    // Rows come in the container's order, so the colour added second is the second row.
    EXPECT_EQ(rows[1]->title(), QStringLiteral("color1"));
    EXPECT_EQ(rows[0]->size(), QSize(150, 20));
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("Add New Color..."));

    // A click on a row's colour binds it; the well shows its name and colour.
    container()->colorBindings()[0]->setObject(ns::Value(srgb(1, 0, 0)));
    // Asked for again after the value changed, and the row is taken from this menu, since the
    // click has to land on a row of the menu that is shown.
    menu = f.well.popupMenu();
    ZVColorPopupView* first = rowsOf(menu)[0];
    menu->popup(QPoint(0, 0));
    // x 40 is well left of the delete cross, which covers 134 to 144 of the row's 150, so the
    // click chooses the colour.
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(f.well.title(), QStringLiteral("color"));
    EXPECT_EQ(f.well.color(), srgb(1, 0, 0));
    EXPECT_EQ(layers[0]->fillColor(), srgb(1, 0, 0));
    EXPECT_FALSE(menu->isVisible());
}

TEST_F(BindingsPanel, AWellWithABoundValueBindsItsOwnerItself) {
    auto layers = install({Kind::Rect, Kind::Oval});
    layers[0]->setFillColor(srgb(1, 1, 1));
    select({0});
    auto named = container()->addColor(ns::Value(srgb(0.1, 0.7, 0.3)), QStringLiteral("leaf"));
    // The delegate would bind layer 1 while the inspector shows layer 0, so whichever layer ends
    // up bound tells which of the two paths the well took.
    WellFixture f(layers[1]);
    InspectorBinders::bindColorWell(&f.well, InspectorBinders::kValue, inspector,
                                    QStringLiteral("selectedPathContainer.fillColor"));
    f.well.colorClicked(named, nullptr);
    f.well.cancelRename();
    // The inspected layer is bound and takes the colour; the delegate is not asked.
    EXPECT_EQ(f.binds, 0);
    // The binding is made on the layer at the end of the key path, not on the inspector that the
    // well's value is bound through.
    EXPECT_EQ(layers[0]->bindPropertyForKeypath(QStringLiteral("fillColor")).toObject(), named);
    EXPECT_EQ(layers[0]->fillColor(), srgb(0.1, 0.7, 0.3));
    EXPECT_TRUE(layers[1]->bindingObjects().empty());
    EXPECT_EQ(f.well.title(), QStringLiteral("leaf"));
    // Two-way from then on.
    named->setObject(ns::Value(srgb(0, 0, 1)));
    EXPECT_EQ(layers[0]->fillColor(), srgb(0, 0, 1));
    // Without a "value" binding the choice goes to the delegate.
    ControlBinding::of(&f.well)->unbind(InspectorBinders::kValue);
    f.well.colorClicked(named, nullptr);
    // Choosing a colour can leave a name field open, and it is closed so that no rename follows
    // from it.
    f.well.cancelRename();
    EXPECT_EQ(f.binds, 1);
    EXPECT_EQ(layers[1]->bindPropertyForKeypath(QStringLiteral("fillColor")).toObject(), named);
}

TEST_F(BindingsPanel, MenuRowsKeepOneHighlightAndTheCrossDeletes) {
    auto layers = install({Kind::Rect});
    WellFixture f(layers[0]);
    container()->addColor(ns::Value(srgb(1, 0, 0)), QStringLiteral("color"));
    container()->addColor(ns::Value(srgb(0, 1, 0)), QStringLiteral("color1"));
    QMenu* menu = f.well.popupMenu();
    auto rows = rowsOf(menu);
    rows[0]->setHighlighted(true);
    rows[1]->setHighlighted(true); // the first missed its leave event
    EXPECT_FALSE(rows[0]->isHighlighted());
    EXPECT_TRUE(rows[1]->isHighlighted());
    // Taken after both highlight changes, so that their redraws are not counted against the
    // setters below.
    const int redraws = rows[0]->redrawCount();
    // The named colour is red, so this is a real change of colour, and still it adds no redraw of
    // its own; nor does setting the title the row already has.
    rows[0]->setColor(srgb(0, 0, 0));
    rows[0]->setTitle(QStringLiteral("color"));
    EXPECT_EQ(rows[0]->redrawCount(), redraws);
    // The cross is 10 x 10 in a row of 150 x 20: it ends 6 before the right edge (134 + 10 = 144)
    // and has 5 above and below.
    EXPECT_EQ(rows[0]->closeRect(), (cg::Rect{{134, 5}, {10, 10}}));

    // A click on the cross deletes the named colour, and undo brings it back.
    endEvent();
    // x 140 and y 10 fall inside the cross. The two additions were closed as an earlier event, so
    // the undo below takes back the removal alone and the count returns to 2, not 0.
    QTest::mouseClick(rows[1], Qt::LeftButton, {}, QPoint(140, 10));
    ASSERT_EQ(container()->colorBindings().size(), 1u);
    // The cross deletes without choosing: the delegate was not asked to bind anything.
    EXPECT_EQ(f.binds, 0);
    endEvent();
    // The event is ended before this is read, so that the removal stands as a finished step with
    // its name.
    EXPECT_EQ(undo().undoActionName(), QStringLiteral("Remove Color"));
    undo().undo();
    EXPECT_EQ(container()->colorBindings().size(), 2u);
}

TEST_F(BindingsPanel, MenuTakesArrowsAndReturn) {
    auto layers = install({Kind::Rect});
    WellFixture f(layers[0]);
    container()->addColor(ns::Value(srgb(1, 0, 0)), QStringLiteral("color"));
    container()->addColor(ns::Value(srgb(0, 0, 1)), QStringLiteral("color1"));
    QMenu* menu = f.well.popupMenu();
    // Window activations that earlier tests' windows left queued are delivered first: one
    // that deactivates the application, delivered while the menu is open, makes Qt close
    // every popup, and the menu would never be shown.
    QCoreApplication::processEvents();
    menu->popup(QPoint(0, 0));
    // The keys below are meant for an open menu, so the test goes no further until it is on
    // screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // The first Down goes to "color" and the second to "color1", so Return has to bind blue; red
    // would mean that the selection was one row off.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(f.binds, 1);
    EXPECT_EQ(layers[0]->fillColor(), srgb(0, 0, 1));
}

TEST_F(BindingsPanel, RenameCommitsWithReturnCancelsWithEscapeAndKeepsItsOwnName) {
    auto layers = install({Kind::Rect});
    WellFixture f(layers[0]);
    auto named = container()->addColor(ns::Value(srgb(1, 0, 0)), QStringLiteral("color"));
    container()->addColor(ns::Value(srgb(0, 1, 0)), QStringLiteral("brand"));
    f.well.setTitle(QStringLiteral("color"));
    // Collects the names that reach the delegate, so that renames settled inside the well can be
    // told from those passed on.
    std::vector<QString> asked;
    // Works on a copy of the delegate and swaps in one callback, which keeps the fixture's binding
    // callback in place when the copy is set.
    ZVColorBindedWellDelegate d = f.well.delegate();
    d.handleNameChanged = [&](ZVColorBindedWell&, const QString& name) {
        asked.push_back(name);
        named->setName(name);
        // The callback answers with the property that now carries the name.
        return named;
    };
    f.well.setDelegate(d);

    // Confirming its own name changes nothing.
    f.well.handleRename();
    // The field opens with the present name in it, so Return without typing commits "color" over
    // "color", and the delegate hears nothing.
    QTest::keyClick(f.well.nameTextFieldTop(), Qt::Key_Return);
    EXPECT_EQ(f.well.title(), QStringLiteral("color"));
    EXPECT_TRUE(asked.empty());
    // Escape leaves the name as it was.
    f.well.handleRename();
    QTest::keyClicks(f.well.nameTextFieldTop(), QStringLiteral("other"));
    QTest::keyClick(f.well.nameTextFieldTop(), Qt::Key_Escape);
    EXPECT_EQ(f.well.title(), QStringLiteral("color"));
    // Escape takes the field away as well as dropping what was typed.
    EXPECT_FALSE(f.well.nameTextFieldTop());
    // A name another colour has gets the next number.
    f.well.handleRename();
    f.well.nameTextFieldTop()->setText(QStringLiteral("brand"));
    QTest::keyClick(f.well.nameTextFieldTop(), Qt::Key_Return);
    EXPECT_EQ(f.well.title(), QStringLiteral("brand1"));
    // Three renames were started and only this one reached the delegate, already with the numbered
    // name: "brand" belongs to the second colour, so the well passed on "brand1".
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(named->name(), QStringLiteral("brand1"));
}

TEST_F(BindingsPanel, RemovingTheShownColourClearsTheTitleAndUndoBringsItBack) {
    auto layers = install({Kind::Rect});
    WellFixture f(layers[0]);
    auto shown = container()->addColor(ns::Value(srgb(1, 0, 0)), QStringLiteral("color"));
    auto other = container()->addColor(ns::Value(srgb(0, 1, 0)), QStringLiteral("color1"));
    f.well.setTitle(QStringLiteral("color"));
    // Each removal gets an event of its own, so that the single undo further down restores only
    // the shown colour.
    endEvent();
    container()->removeBindProperty(other);
    // The removed colour is not the one the title names, so the title stays.
    EXPECT_EQ(f.well.title(), QStringLiteral("color"));
    endEvent();
    container()->removeBindProperty(shown);
    EXPECT_TRUE(f.well.title().isEmpty());
    endEvent();
    undo().undo();
    EXPECT_EQ(f.well.title(), QStringLiteral("color"));
    // Another document's removal (another undo manager) leaves the well alone.
    auto elsewhere = std::make_shared<ZVBindContainer>();
    // It runs on the same loop and its colour has the same name, "color", so the undo manager is
    // all that sets this removal apart from one the well should follow.
    elsewhere->setUndoManager(std::make_shared<ns::UndoManager>(&loop));
    auto foreign = elsewhere->addColor(ns::Value(srgb(0, 0, 1)), QStringLiteral("color"));
    elsewhere->removeBindProperty(foreign);
    EXPECT_EQ(f.well.title(), QStringLiteral("color"));
}

// A removed timeline of the panel's canvas keeps its keyframe value's binding, so that undoing
// the removal brings the timeline back bound: the named colour reaches it again.
TEST_F(BindingsPanel, ARemovedTimelineKeepsItsBindingAndUndoBringsItBackBound) {
    auto layers = install({Kind::Rect});
    auto list = ZVAnimationListController::make();
    // The list and the canvas are made known to each other first, so that the timeline is removed
    // through the panel's own canvas and lands in the undo manager used below.
    canvas->setAnimationListController(list);
    list->setPathView(canvas);
    auto animation = ZVAnimation::animationTitled(QStringLiteral("main"));
    list->setAnimations({animation});
    list->setSelectedAnimationIndex(0);
    auto timeline = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("backgroundColor"), layers[0]);
    // One keyframe running from time 0 to 1 and from white to black. Neither value is the red of
    // the named colour or the green set at the end, so a colour that arrives through the binding
    // cannot be mistaken for one already there.
    auto attribute = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(srgb(1, 1, 1)),
                                                                        ns::Value(srgb(0, 0, 0)), timeline);
    timeline->setKeyframes({attribute});
    animation->addTimeline(timeline);
    auto named = container()->addColor(ns::Value(srgb(1, 0, 0)), QStringLiteral("brand"));
    // The index 0 becomes part of the key: the binding is found under "backgroundColor_0", not
    // under the plain key path.
    ASSERT_TRUE(named->setBindedObjectWithOwner(attribute, QStringLiteral("backgroundColor"), 0));
    const QString indexed = QStringLiteral("backgroundColor_0");
    // Drops the steps of the setup, so that the undo below can only take back the removal.
    undo().removeAllActions();

    list->removeTimeline(timeline, animation);
    endEvent();
    EXPECT_TRUE(animation->timelines().empty());
    // The binding is checked from both ends while the timeline is gone: the keyframe still knows
    // its colour, and the colour still lists the keyframe's id with the indexed key.
    EXPECT_EQ(attribute->bindPropertyForKeypath(indexed).toObject(), named);
    ASSERT_TRUE(named->bindedObjectForUniqueId(attribute->uniqueIdentifier()));
    EXPECT_TRUE(named->bindedObjectForUniqueId(attribute->uniqueIdentifier())->keypaths().count(indexed));

    undo().undo();
    endEvent();
    ASSERT_EQ(animation->timelines().size(), 1u);
    // A new value is sent through after the undo, because a binding that was merely listed, with
    // nothing following it, would pass the checks above.
    named->setObject(ns::Value(srgb(0, 0.5, 0)));
    EXPECT_EQ(attribute->valueForKey(indexed).toColor(), srgb(0, 0.5, 0));
}

// The second name field sits in its 150 x 22 holder, inset by 2 and 1 points; Return in it
// renames as the inline field does.
TEST_F(BindingsPanel, TheHeldNameFieldRenames) {
    auto layers = install({Kind::Rect});
    WellFixture f(layers[0]);
    auto named = container()->addColor(ns::Value(srgb(1, 0, 0)), QStringLiteral("color"));
    f.well.setTitle(QStringLiteral("color"));
    ZVColorBindedWellDelegate d = f.well.delegate();
    // Renames the colour itself, so the name in the container and the title of the well can both
    // be checked after Return.
    d.handleNameChanged = [&](ZVColorBindedWell&, const QString& name) {
        named->setName(name);
        return named;
    };
    f.well.setDelegate(d);
    QWidget* holder = f.well.textContainerView();
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->size(), QSize(150, 22));
    ZVWellNameField* field = f.well.nameTextField();
    EXPECT_EQ(field->parentWidget(), holder);
    // The insets apply on both sides: 150 - 2 * 2 = 146 wide and 22 - 2 * 1 = 20 high.
    EXPECT_EQ(field->geometry(), QRect(2, 1, 146, 20));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Name"));
    field->setText(QStringLiteral("accent"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(f.well.title(), QStringLiteral("accent"));
    EXPECT_EQ(named->name(), QStringLiteral("accent"));
}

// Only the arrow pops up the named colours: a press on the indicator or on the swatch takes the
// colour panel, as on every well, and leaves the pointer free for it.
TEST_F(BindingsPanel, OnlyTheArrowPopsUpTheMenu) {
    auto layers = install({Kind::Rect});
    WellFixture f(layers[0]);
    f.well.show();
    // The well is 110 wide, so this presses at x 107, on the indicator at its right end.
    QTest::mouseClick(&f.well, Qt::LeftButton, {}, QPoint(f.well.width() - 3, 12));
    EXPECT_FALSE(f.well.currentMenu());
    // x 10 is on the swatch, at the other end from the arrow and the indicator.
    QTest::mouseClick(&f.well, Qt::LeftButton, {}, QPoint(10, 12));
    EXPECT_FALSE(f.well.currentMenu());
    EXPECT_EQ(f.well.clickedLocation().x, 10);
    EXPECT_TRUE(f.well.isActive());
    const cg::Rect arrow = f.well.menuRect();
    // The middle of the arrow, cut to a whole number because a mouse position is one; the same
    // number is compared with the clicked location below.
    const int x = int(arrow.origin.x + arrow.size.width / 2);
    QTest::mouseClick(&f.well, Qt::LeftButton, {}, QPoint(x, 12));
    // The menu is open while the test goes on, so the click does not wait for a choice.
    ASSERT_TRUE(f.well.currentMenu());
    EXPECT_EQ(f.well.clickedLocation().x, x);
    f.well.currentMenu()->close();
    // The panel is shared by the whole process and the clicks above gave it to this well, so it is
    // closed before the well goes.
    ui::ColorPanel::shared().orderOut();
}

TEST_F(BindingsPanel, InspectorBindsEverySelectedLayerNeverTheProxy) {
    auto layers = install({Kind::Rect, Kind::Oval, Kind::Star});
    select({0, 1, 2});
    ASSERT_TRUE(inspector->isProxy(inspector->layer().get()));
    auto named = container()->addColor(ns::Value(srgb(1, 0.5, 0)), QStringLiteral("color"));
    ZVColorBindedWell well;
    well.setIdentifier(QStringLiteral("fill"));
    well.setDelegate(pmSelectorBindDelegate(inspector));
    // The delegate is called directly, without a menu. It tells from the well's identifier which
    // property is meant: "fill" leads to fillColor, and "border" further down to borderColor.
    well.delegate().handleToBindProperty(well, named);
    for (const auto& l : layers) {
        EXPECT_EQ(l->bindPropertyForKeypath(QStringLiteral("fillColor")).toObject(), named);
        EXPECT_EQ(l->fillColor(), srgb(1, 0.5, 0));
    }
    // A binding left on the proxy would belong to no layer of the document.
    EXPECT_TRUE(inspector->layer()->bindingObjects().empty());
    // A new name for an unbound border makes a colour bound to each layer.
    well.setIdentifier(QStringLiteral("border"));
    well.setColor(srgb(0, 0, 0));
    auto made = well.delegate().handleNameChanged(well, QStringLiteral("edge"));
    ASSERT_TRUE(made);
    for (const auto& l : layers)
        EXPECT_EQ(l->bindPropertyForKeypath(QStringLiteral("borderColor")).toObject(), made);
    // Rename of the fill's colour renames the first layer's binding.
    well.setIdentifier(QStringLiteral("fill"));
    // Getting the same object back shows that the bound colour was renamed and no second one was
    // made.
    EXPECT_EQ(well.delegate().handleNameChanged(well, QStringLiteral("accent")), named);
    EXPECT_EQ(named->name(), QStringLiteral("accent"));
    well.delegate().handleRemoveBindProperty(well);
    // Two colours existed, the renamed one and "edge". Removing through the fill well takes the
    // first, so 2 - 1 = 1 is left.
    EXPECT_EQ(container()->colorBindings().size(), 1u);
}

TEST_F(BindingsPanel, PanelListsTheContainersColoursAndFollowsIt) {
    auto named = container()->addColor(ns::Value(srgb(1, 0, 0)), QStringLiteral("color"));
    // The rows are read without a reloadRows call, so the panel has to follow the container by
    // itself.
    EXPECT_EQ(panel->colorRows().size(), 1u);
    container()->addColor(ns::Value(srgb(0, 1, 0)), QStringLiteral("color1"));
    EXPECT_EQ(panel->colorRows().size(), 2u);
    container()->removeBindProperty(named);
    EXPECT_EQ(panel->colorRows().size(), 1u);
    // A document's own container replaces the empty one.
    auto documentContainer = std::make_shared<ZVBindContainer>();
    // Added before the panel gets the container, so the row for it has to come from the switch
    // itself and not from a later change.
    documentContainer->addColor(ns::Value(srgb(0, 0, 1)), QStringLiteral("sea"));
    panel->setBindContainer(documentContainer);
    EXPECT_EQ(panel->container(), documentContainer);
    // The panel hands the canvas's undo manager to the new container, so changes to named colours
    // share one undo history with the rest of the document.
    EXPECT_EQ(documentContainer->undoManager(), canvas->undoManager());
    EXPECT_EQ(panel->colorRows().size(), 1u);
}

TEST_F(BindingsPanel, ConnectorFindsTheDeepestTargetAndDropsAColourOnALayer) {
    auto layers = install({Kind::Rect});
    layers[0]->setFillColor(srgb(1, 1, 1));
    auto named = container()->addColor(ns::Value(srgb(0.9, 0.1, 0.1)), QStringLiteral("color"));

    QWidget window;
    // Canvas, panel and field share one window, because the drag works in window coordinates and
    // mapTo needs a common ancestor. The canvas takes the left 400, the panel starts at x 420 and
    // the field lies below it at y 320.
    window.resize(700, 400);
    auto* canvasWidget = new KMPathCanvasWidget(canvas, &window);
    canvasWidget->setGeometry(0, 0, 400, 300);
    panel->view()->setParent(&window);
    panel->view()->setGeometry(420, 0, 260, 300);
    panel->view()->show();
    auto* field = new PMStepTextField(&window);
    field->setGeometry(420, 320, 80, 22);
    window.show();
    panel->reloadRows();
    ASSERT_EQ(panel->colorRows().size(), 1u);
    // The drag starts at the handle inside the colour's row, which is how the connector knows
    // which colour it carries.
    auto* handle = panel->colorRows()[0]->findChild<ZVBindDragView*>();
    ASSERT_TRUE(handle);

    // The target search: the deepest widget under the point along its branch.
    const QPoint inField = field->mapTo(&window, QPoint(5, 5));
    EXPECT_EQ(ZVBindDragView::checkIfContainPoint(inField, field, &window), field);
    // The field covers x 420 to 500 and y 320 to 342, so this point misses it and the search
    // yields null.
    EXPECT_EQ(ZVBindDragView::checkIfContainPoint(QPoint(690, 390), field, &window), nullptr);
    // The search starts at the panel's view and goes down through the row to the handle, the
    // deepest widget there.
    EXPECT_EQ(ZVBindDragView::checkIfContainPoint(handle->mapTo(&window, QPoint(3, 3)), panel->view(), &window), handle);

    // The observers are in place before the first drag, so the counts below cover both drags from
    // the start.
    Posted will(kZVWillDragConnectorNotification);
    Posted did(kZVDidDragConnectorNotification);
    // Over a step field a named colour is not outlined and cannot be dropped.
    handle->beginDrag();
    handle->dragTo(inField);
    EXPECT_EQ(handle->currentTarget(), field);
    EXPECT_TRUE(handle->overlay()->highlight().isEmpty());
    // The line still follows the pointer over a target that cannot take the colour; only the
    // outline is held back.
    EXPECT_EQ(handle->overlay()->end(), QPointF(inField));
    // Released over the layer: the layer takes the colour as its fill.
    const QPoint onLayer = canvasWidget->mapTo(&window, QPoint(25, canvasWidget->height() - 25));
    // The point is 25 in from the left and 25 up from the bottom of the canvas. Ending the drag
    // takes its own position, so the earlier stop over the field has no say in where the colour
    // lands.
    handle->endDrag(onLayer);
    EXPECT_EQ(layers[0]->fillColor(), srgb(0.9, 0.1, 0.1));
    // One notification for the start and one for the end; the move in between posts neither.
    EXPECT_EQ(will.posted.size(), 1u);
    EXPECT_EQ(did.posted.size(), 1u);
    EXPECT_EQ(did.posted[0].object.toObject(), named);
    // Beside every layer nothing changes; the notifications still come.
    layers[0]->setFillColor(srgb(1, 1, 1));
    handle->beginDrag();
    handle->endDrag(canvasWidget->mapTo(&window, QPoint(390, 10)));
    EXPECT_EQ(layers[0]->fillColor(), srgb(1, 1, 1));
    EXPECT_EQ(did.posted.size(), 2u);
    // A widget deletes its children, so the panel's view is taken out before the window goes out
    // of scope.
    panel->view()->setParent(nullptr);
}

TEST(DynamicManager, NumbersNamesAndTellsEntriesApartByObject) {
    PMDynamicManager manager;
    EXPECT_EQ(manager.sharedNumberedVarName(QStringLiteral("color")), QStringLiteral("color1"));
    // The number goes up with each request for the same base name, even though no colour was added
    // in between.
    EXPECT_EQ(manager.sharedNumberedVarName(QStringLiteral("color")), QStringLiteral("color2"));
    ASSERT_EQ(manager.colorList().size(), 1u);
    EXPECT_EQ(manager.colorList()[0]->name, QStringLiteral("test"));
    auto red = std::make_shared<const cg::Color>(cg::Color::colorWithSRGBRed(1, 0, 0));
    // Entries are told apart by pointer. The list starts with "test" alone, so adding the same
    // pointer twice makes 1 + 1 = 2.
    manager.addColorToDynamicList(red);
    manager.addColorToDynamicList(red);
    EXPECT_EQ(manager.colorList().size(), 2u);
    // Equal in value but another object, so it becomes a third entry.
    manager.addColorToDynamicList(std::make_shared<const cg::Color>(*red));
    EXPECT_EQ(manager.colorList().size(), 3u);
    EXPECT_TRUE(manager.dynamicColorListContainsColor(red));
}

TEST(FavouriteColors, GridShowsTheSampleItemsTwice) {
    auto& controller = PMFavouriteColorWindowController::sharedController();
    EXPECT_EQ(controller.numberOfItems(), 14);
    EXPECT_EQ(controller.gridView()->model()->rowCount(), 14);
    EXPECT_EQ(controller.items()[0].itemTitle, QStringLiteral("Computer"));
    // The 14 items are 7 samples shown twice, so item 7 starts the second round with the title of
    // item 0.
    EXPECT_EQ(controller.items()[7].itemTitle, QStringLiteral("Computer"));
    EXPECT_EQ(controller.gridView()->viewMode(), QListView::IconMode);
}

QString bindingsScreenshotDir() {
    // The variable chooses the folder; when it is unset or empty, the pictures go into a folder
    // under the working directory.
    QString dir = qEnvironmentVariable("KELVANE_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::current().filePath(QStringLiteral("inspector-screenshots"));
    // Created here with any parents, since saving an image does not make folders.
    QDir().mkpath(dir);
    return dir;
}

TEST_F(BindingsPanel, Screenshots) {
    auto layers = install({Kind::Rect});
    container()->addColor(ns::Value(srgb(0.95, 0.3, 0.2)), QStringLiteral("accent"));
    container()->addColor(ns::Value(srgb(0.15, 0.45, 0.9)), QStringLiteral("sea"));
    container()->addColor(ns::Value(srgb(0.2, 0.7, 0.3)), QStringLiteral("leaf"));
    panel->view()->resize(240, 260);
    // The rows are rebuilt after the resize and before the grab, so the picture has all three
    // colours at the chosen width. A save that fails returns false and fails the test.
    panel->reloadRows();
    EXPECT_TRUE(panel->view()->grab().toImage().save(QDir(bindingsScreenshotDir()).filePath("bindings-panel.png")));
    WellFixture f(layers[0]);
    f.well.setColor(srgb(0.15, 0.45, 0.9));
    f.well.setTitle(QStringLiteral("sea"));
    EXPECT_TRUE(f.well.grab().toImage().save(QDir(bindingsScreenshotDir()).filePath("bound-well.png")));
    QMenu* menu = f.well.popupMenu();
    // Highlights "sea", the colour the well is showing, so that the picture has one row in its
    // highlighted state.
    rowsOf(menu)[1]->setHighlighted(true);
    // The menu is never popped up here, so it has to be given its size before it is grabbed.
    menu->adjustSize();
    EXPECT_TRUE(menu->grab().toImage().save(QDir(bindingsScreenshotDir()).filePath("bound-well-menu.png")));
}

// A click on a named colour's swatch in the bindings panel opens the colour panel for that
// colour: the well that had the panel lets it go (its active mark goes), and what the user
// picks becomes the named colour's value, reaching the layers bound to it, with undo.
TEST_F(BindingsPanel, AClickOnANamedColoursSwatchEditsThatColourAlone) {
    auto layers = install({Kind::Rect, Kind::Oval});
    auto named = container()->addColor(ns::Value(srgb(1, 0, 0)), QStringLiteral("brand"));
    ASSERT_TRUE(named->setBindedObjectWithOwner(layers[0], QStringLiteral("fillColor")));
    endEvent();
    canvas->updateIconForPathContainer(layers[0], 0);
    // Gives the icon update time to run on the test's loop. Without an icon from before the pick
    // there would be nothing to compare the later one with.
    loop.advance(2);
    const std::shared_ptr<cg::Image> iconBefore = layers[0]->icon();
    ASSERT_TRUE(iconBefore);
    ZTGradientColorWell well;
    well.setColor(srgb(0, 1, 0));
    // The well takes the panel first, so that the click on the swatch has an owner to push out.
    // Its green is used nowhere else, so a pick that reached it by mistake would show.
    well.setActivated(true);
    ASSERT_TRUE(well.isActive());
    ZVBindRowView* row = nullptr;
    for (auto* r : panel->view()->findChildren<ZVBindRowView*>())
        if (r->objectValue() == named)
            row = r;
    ASSERT_NE(row, nullptr);
    // swatchRect is in the row's own coordinates, as is the position of a mouse click, so its
    // centre needs no mapping.
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, ZVBindRowView::swatchRect().center().toPoint());
    EXPECT_FALSE(well.isActive()) << "the well's active mark goes";
    ui::ColorPanel& colors = ui::ColorPanel::shared();
    // The panel opens on the named colour's present value and not on the green of the well that
    // had it before.
    EXPECT_EQ(colors.color(), srgb(1, 0, 0));
    colors.userPickedColor(srgb(0, 0, 1));
    // Ends the event, so that the pick is a finished undo step before the undo below.
    endEvent();
    EXPECT_EQ(named->object().toColor(), srgb(0, 0, 1));
    EXPECT_EQ(layers[0]->fillColor(), srgb(0, 0, 1));
    EXPECT_EQ(well.color(), srgb(0, 1, 0)) << "the choice goes only where the panel was opened from";
    loop.advance(2);
    // The icons are compared as objects: a new image has to have been made, whatever it looks
    // like.
    EXPECT_NE(layers[0]->icon(), iconBefore) << "the layer's icon follows its new colour";
    canvas->undoManager()->undo();
    EXPECT_EQ(named->object().toColor(), srgb(1, 0, 0));
    // Closed, the panel feeds nobody.
    colors.orderOut();
    // Takes the row off the panel as well, since the shared panel outlives this test's row.
    colors.deactivate(row);
}

// The steps the named-colour gestures make, as the Edit menu names them, with the property
// inspector's own fill well, the panel's rows and their handles driven as a user drives them:
// each change is one named step that Undo takes back whole, and a gesture that changes nothing
// makes no step.
TEST_F(BindingsPanel, EveryNamedColourGestureNamesItsStep) {
    auto layers = install({Kind::Rect});
    // Three colours that cannot be confused: the fill alone tells whether the layer has its own
    // white, "brand" or "sea".
    const cg::Color white = srgb(1, 1, 1), red = srgb(0.9, 0.1, 0.1), blue = srgb(0.1, 0.2, 0.9);
    QWidget window;
    window.resize(760, 720);
    auto* canvasWidget = new KMPathCanvasWidget(canvas, &window);
    canvasWidget->setGeometry(0, 0, 400, 300);
    panel->view()->setParent(&window);
    panel->view()->setGeometry(420, 0, 300, 300);
    inspector->tableView()->setParent(&window);
    inspector->tableView()->setGeometry(0, 310, 400, 400);
    window.show();
    // Set for the length of this test and put back to null at the end.
    PMGlobalHelper::sharedInstance().setMainPathView(canvas);

    // Watches for steps recorded without a name. It is reset before each gesture, so the setup
    // does not count.
    testsupport::UnnamedUndoSteps unnamed(canvas->undoManager());

    std::shared_ptr<ZVBindProperty> brand, sea;
    // The rectangle white and selected, with "brand" (red) bound to its fill and "sea" (blue)
    // unbound.
    auto fresh = [&] {
        // Goes over a copy of the list, because each removal changes the container's own.
        for (const auto& p : std::vector<std::shared_ptr<ZVBindProperty>>(container()->colorBindings()))
            container()->removeBindProperty(p);
        layers[0]->setFillColor(white);
        brand = container()->addColor(ns::Value(red), QStringLiteral("brand"));
        sea = container()->addColor(ns::Value(blue), QStringLiteral("sea"));
        brand->setBindedObjectWithOwner(layers[0], QStringLiteral("fillColor"));
        // Selected anew, so that the inspector's fill well shows the binding.
        select({});
        // Leaving the selection and coming back makes the inspector read the binding just made;
        // with the same layer selected throughout there would be no change to react to.
        select({0});
        panel->reloadRows();
        endEvent();
    };
    auto fillWell = [&]() -> ZVColorBindedWell* {
        // Looked up on every use and never kept, because a new selection may put another cell in
        // its place. Null means that the row is absent or holds another kind of well.
        auto* cell = inspector->reuseCellWithIdentifier(QStringLiteral("fill"));
        return cell ? qobject_cast<ZVColorBindedWell*>(cell->colorWell.data()) : nullptr;
    };
    // The well's context menu, as a right click opens it, and one of its items.
    auto contextItem = [&](const QString& text) {
        ZVColorBindedWell* well = fillWell();
        // An ASSERT inside a lambda leaves only the lambda, so after a failure here the case
        // itself still runs on.
        ASSERT_TRUE(well);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), well->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(well, &event);
        // The menu just made (the one before is deleted later).
        const QList<QMenu*> menus = well->findChildren<QMenu*>(QStringLiteral("Rename Menu"));
        ASSERT_FALSE(menus.isEmpty());
        QMenu* menu = menus.last();
        QAction* item = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == text)
                item = a;
        ASSERT_TRUE(item) << text.toStdString();
        // The menu is hidden first and the item triggered directly, so nothing depends on where
        // the item is drawn and no popup stays open to take later clicks.
        menu->hide();
        item->trigger();
        endEvent();
    };
    auto rename = [&](const QString& to) {
        contextItem(QStringLiteral("Rename"));
        ZVWellNameField* field = fillWell()->nameTextFieldTop();
        ASSERT_TRUE(field);
        // Selects the old name, so that the typed one replaces it and is not added to it.
        field->selectAll();
        QTest::keyClicks(field, to);
        QTest::keyClick(field, Qt::Key_Return);
        endEvent();
    };
    // A named colour chosen from the well's arrow menu.
    auto choose = [&](const std::shared_ptr<ZVBindProperty>& which) {
        ZVColorBindedWell* well = fillWell();
        QMenu* menu = well->popupMenu();
        for (auto* row : rowsOf(menu))
            if (row->title() == which->name()) {
                QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(40, 10));
                break;
            }
        // Closes a name field the choice may have opened, so that no rename can add a step of its
        // own.
        well->cancelRename();
        endEvent();
    };
    auto rowOf = [&](const std::shared_ptr<ZVBindProperty>& which) -> ZVBindRowView* {
        // Hidden rows are passed over, since the mouse events have to go to the row that is on
        // show.
        for (auto* r : panel->view()->findChildren<ZVBindRowView*>())
            if (r->objectValue() == which && r->isVisible())
                return r;
        return nullptr;
    };
    auto dropOn = [&](QPoint canvasPoint) {
        // The dragged colour is "sea", which fresh() leaves unbound, so a drop on the layer is
        // always a real change from "brand".
        ZVBindRowView* row = rowOf(sea);
        ASSERT_TRUE(row);
        auto* handle = row->findChild<ZVBindDragView*>();
        ASSERT_TRUE(handle);
        const QPoint end = canvasWidget->mapTo(&window, canvasPoint);
        // The mouse events are in the handle's coordinates, so the end point is mapped from the
        // window back to the handle. It lies far outside the handle, which still gets the move and
        // the release.
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(7, 7));
        QTest::mouseMove(handle, handle->mapFrom(&window, end));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFrom(&window, end));
        endEvent();
    };
    const QPoint onLayer(25, canvasWidget->height() - 25), besideLayers(390, 10);
    // Null when nothing is bound to the fill, so the comparisons below cover the unbound case too.
    auto bound = [&] { return layers[0]->bindPropertyForKeypath(QStringLiteral("fillColor")).toObjectOf<ZVBindProperty>(); };

    struct Case {
        const char* what;
        std::function<void()> prepare; // unrecorded
        // Ends its own event before it returns, because the undo count is read straight after it.
        std::function<void()> gesture;
        const char* name; // empty: no step
        // Runs twice, after the gesture and again after Redo, so it may only check and must not
        // change anything.
        std::function<void()> done; // what holds after the gesture (Undo must take it back)
    };
    // The lambdas hold brand and sea by reference. That matters, as fresh() makes new colours
    // before each case, and a copy taken here would still be empty.
    const Case cases[] = {
        {"Add New Color in the context menu of an unbound well",
         [&] {
             // Takes the binding off and selects the layer anew, so that the well shows an unbound
             // fill and its context menu offers to add a colour.
             brand->removeBindOwner(layers[0], QStringLiteral("fillColor"));
             select({});
             select({0});
         },
         [&] {
             contextItem(QStringLiteral("Add New Color"));
             // Adding opens the name field; it is closed so that "Add Color" remains the only
             // step.
             fillWell()->cancelRename();
             endEvent();
         },
         "Add Color",
         [&] {
             // The two colours of fresh() and the new one, which comes last in the list and is
             // bound to the fill at once.
             ASSERT_EQ(container()->colorBindings().size(), 3u);
             EXPECT_EQ(bound(), container()->colorBindings().back());
         }},
        {"Rename in the context menu", {}, [&] { rename(QStringLiteral("accent")); }, "Rename Color",
         [&] {
             EXPECT_EQ(brand->name(), QStringLiteral("accent"));
             EXPECT_EQ(fillWell()->title(), QStringLiteral("accent"));
         }},
        {"Rename to the name it has", {}, [&] { rename(QStringLiteral("brand")); }, "", {}},
        {"Remove Color in the context menu", {}, [&] { contextItem(QStringLiteral("Remove Color")); }, "Remove Color",
         [&] {
             // Only "sea" is left; the binding and the title go together with "brand".
             EXPECT_EQ(container()->colorBindings().size(), 1u);
             EXPECT_FALSE(bound());
             EXPECT_TRUE(fillWell()->title().isEmpty());
         }},
        {"a named colour chosen in the well's menu", {}, [&] { choose(sea); }, "Bind Color",
         [&] {
             EXPECT_EQ(bound(), sea);
             EXPECT_EQ(layers[0]->fillColor(), blue);
         }},
        {"the named colour already bound chosen again", {}, [&] { choose(brand); }, "", {}},
        {"a colour picked for a row's swatch", {},
         [&] {
             ZVBindRowView* row = rowOf(brand);
             ASSERT_TRUE(row);
             QTest::mouseClick(row, Qt::LeftButton, {}, ZVBindRowView::swatchRect().center().toPoint());
             ui::ColorPanel::shared().userPickedColor(srgb(0, 0.8, 0));
             // Closing the panel is part of the gesture, and it must not add a step beyond the
             // pick.
             ui::ColorPanel::shared().orderOut();
             endEvent();
         },
         "Change Color",
         [&] {
             EXPECT_EQ(brand->object().toColor(), srgb(0, 0.8, 0));
             EXPECT_EQ(layers[0]->fillColor(), srgb(0, 0.8, 0));
         }},
        {"a row's handle dropped on the layer", {}, [&] { dropOn(onLayer); }, "Bind Color",
         [&] { EXPECT_EQ(layers[0]->fillColor(), blue); }},
        {"a row's handle dropped beside every layer", {}, [&] { dropOn(besideLayers); }, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters: the starting state, then the case's own preparation, then the end of
        // that event, and only then the clearing of the history. A setup step still open when the
        // history is cleared could be counted as the gesture's.
        fresh();
        if (c.prepare)
            c.prepare();
        endEvent();
        undo().removeAllActions();
        unnamed.reset();
        const cg::Color fillBefore = layers[0]->fillColor();
        // Null in the first case, where the preparation took the binding off, so its Undo has to
        // leave the fill unbound again.
        const std::shared_ptr<ZVBindProperty> boundBefore = bound();
        const std::size_t coloursBefore = container()->colorBindings().size();
        const QString brandBefore = brand->name();

        c.gesture();
        EXPECT_EQ(unnamed.count(), 0);
        const QString name = QString::fromLatin1(c.name);
        if (name.isEmpty()) {
            // An empty name means that nothing may be recorded, not even a step that changes
            // nothing; the name of any such step is printed.
            EXPECT_EQ(undo().undoCount(), 0u) << undo().undoActionName().toStdString();
            continue;
        }
        // Exactly one step: a gesture that adds a colour and binds it must not need two undos.
        EXPECT_EQ(undo().undoCount(), 1u);
        EXPECT_EQ(undo().undoActionName(), name);
        c.done();
        undo().undo();
        endEvent();
        // All four things a gesture can touch are compared, so an Undo that brings back the fill
        // but forgets the binding, the list or the name is caught.
        EXPECT_EQ(layers[0]->fillColor(), fillBefore);
        EXPECT_EQ(bound(), boundBefore);
        EXPECT_EQ(container()->colorBindings().size(), coloursBefore);
        EXPECT_EQ(brand->name(), brandBefore);
        // Redo has to lead to the same state as the gesture did, so the same checks run again.
        undo().redo();
        endEvent();
        c.done();
    }
    PMGlobalHelper::sharedInstance().setMainPathView(nullptr);
    // Both views are children of the local window and would be deleted with it, so they are taken
    // out first.
    inspector->tableView()->setParent(nullptr);
    panel->view()->setParent(nullptr);
}

} // namespace bindingspaneltest
