// Context menus per selection kind and code type, their widget form, and the validation of
// the Edit, View and Layer menus' tagged items.
#include "CanvasTestSupport.h"

#include "canvas/KMPathCanvasContextMenu.h"
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathViewActions.h"
#include "codegen/ZVCodeGenerator.h"
#include "platform/ui/ResponderChain.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include <memory>

using namespace canvastest;

namespace {

// Checks the canvas's menus in three forms. As data, a PMMenu built for a list of layers is
// compared by title, action name and whether it is addressed to the canvas. As widgets, makeMenu()
// turns that data into a QMenu whose items find their target through the responder set on a host
// widget, so the responder and the selection must be in place before the menu is made. Last, the
// main menus' items are validated by menu name and tag, in a table run over the same fixture.
// Titles and states follow the selection, the code type and the hovered segment.
class KMPathViewContextMenu : public CanvasTest {
protected:
    // Turns literals into the list type that titles() returns, so that a whole menu can be
    // compared at once, order and "-" separators included.
    static std::vector<QString> words(std::initializer_list<const char*> list) {
        std::vector<QString> out;
        for (const char* w : list)
            out.push_back(QString::fromUtf8(w));
        return out;
    }
    std::shared_ptr<ZVPathGroup> addText(const QString& name) {
        auto text = ZVPathGroup::pathTextWithText(QStringLiteral("Hi"), {10, 10, 60, 20}, {0, 0, 400, 300});
        // Named quietly, before the layer joins the canvas, and given its initial state before it
        // is added, so that the canvas receives a finished layer.
        text->setNameWithoutNotification(name);
        canvas->setupInitialStateForPathContainer(text);
        canvas->addItem(text);
        return text;
    }
    // A parent with one shape child, the child at {0, 0}.
    std::shared_ptr<ZVPathGroup> childShape() {
        // The parent is the first root, so the child inserted below has the index path {0, 0},
        // which the validation cases select.
        install({"parent"});
        auto child = rectLayer(QStringLiteral("child"));
        canvas->insertItemAtIndexPath(child, ns::IndexPath{0, 0});
        // The shape is made from a copy of the child's own path, so the kind of layer changes and
        // its outline does not.
        child->changeLayerTypeTo(ZVLayerKindShape, ns::Value(std::make_shared<cg::BezierPath>(child->bezierPath())));
        return child;
    }
};

// The 13 entries for a single layer, separators included. The text layer test adds its own items
// after these, so a change here affects both tests.
const char* const kOneLayer[] = {"Copy", "Cut", "Paste", "Duplicate", "Delete", "-", "Move Front", "Move Back",
                                 "-", "Copy Style", "Paste Style", "-", "Select All"};

TEST_F(KMPathViewContextMenu, NoLayerOffersPasteAndSelectAll) {
    const PMMenu menu = canvas->menuForPathContainers({});
    EXPECT_EQ(menu.title, QStringLiteral("Menu"));
    EXPECT_EQ(menu.titles(), words({"Paste", "Select All"}));
    EXPECT_EQ(menu.items[0].action, QStringLiteral("pasteAtMouseLocation:"));
    // Not marked for the canvas, unlike the mask, effect layer and subpath items further down.
    EXPECT_FALSE(menu.items[0].toCanvas);
}

TEST_F(KMPathViewContextMenu, OneRootShapeHasNoMaskItem) {
    auto layers = install({"a"});
    const PMMenu menu = canvas->menuForPathContainers({layers[0]});
    // The whole list is compared, so an added mask item would fail the test as much as a missing
    // or misplaced entry.
    EXPECT_EQ(menu.titles(), std::vector<QString>(std::begin(kOneLayer), std::end(kOneLayer)));
    EXPECT_EQ(menu.itemWithTitle(QStringLiteral("Move Front"))->action, QStringLiteral("front:"));
}

TEST_F(KMPathViewContextMenu, AGroupOffersUngroupAndNoStyleItems) {
    install({"a", "b"});
    canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
    // Grouping turns the two selected roots into one, with both as its children; the lines below
    // depend on that and stop here if it fails.
    ASSERT_TRUE(canvas->group());
    const PMMenu menu = canvas->menuForPathContainers({canvas->roots()[0]});
    // Compared with the list for one plain layer, Ungroup is added and both style items are gone.
    EXPECT_EQ(menu.titles(), words({"Copy", "Cut", "Paste", "Duplicate", "Delete", "-", "Ungroup", "-", "Move Front",
                                    "Move Back", "-", "Select All"}));
    // A child of the group is offered as a mask of it, addressed to the canvas.
    const PMMenu child = canvas->menuForPathContainers({canvas->roots()[0]->children()[0]});
    ASSERT_EQ(child.titles().back(), QStringLiteral("Use as Mask to Superlayer"));
    EXPECT_EQ(child.items.back().action, QStringLiteral("useAsMask:"));
    EXPECT_TRUE(child.items.back().toCanvas);
}

TEST_F(KMPathViewContextMenu, SeveralLayersEndWithGroupToEffectLayer) {
    auto layers = install({"a", "b"});
    const PMMenu menu = canvas->menuForPathContainers({layers[0], layers[1]});
    // Copy Style is missing because there is no single layer to take a style from, while Paste
    // Style stays. Group takes the place Ungroup has for a group.
    EXPECT_EQ(menu.titles(), words({"Copy", "Cut", "Paste", "Duplicate", "Delete", "-", "Group", "-", "Move Front",
                                    "Move Back", "-", "Paste Style", "-", "Select All", "Group Shapes to Effect Layer"}));
    EXPECT_EQ(menu.items.back().action, QStringLiteral("convertTextToTextEffect:"));
    EXPECT_TRUE(menu.items.back().toCanvas);
}

// The text layer's own items, titled for the code type.
TEST_F(KMPathViewContextMenu, ATextLayerEndsWithItsOwnItemsPerCodeType) {
    struct Case {
        int codeType;
        const char* label;
        const char* textView;
    };
    for (const Case c : {Case{0, "Copy UILabel Code", "Copy UITextView Code"},
                         Case{1, "Copy NSTextField Code", "Copy NSTextView Code"}}) {
        SCOPED_TRACE(c.codeType);
        // Set before the menu is built, since the titles are chosen while building it: type 0
        // gives the UIKit class names and type 1 the AppKit ones.
        canvas->sceneCodeGenerator()->setCodeType(c.codeType);
        // Takes away the text layer of the previous round, so each code type starts from an empty
        // canvas.
        canvas->removeAllPathContainers();
        auto text = addText(QStringLiteral("label"));
        const PMMenu menu = canvas->menuForPathContainers({text});
        std::vector<QString> expected(std::begin(kOneLayer), std::end(kOneLayer));
        for (const char* t : {"-", "Convert to Path", "Convert to Effect Layer", "-"})
            expected.push_back(QString::fromLatin1(t));
        expected.push_back(QString::fromLatin1(c.label));
        expected.push_back(QString::fromLatin1(c.textView));
        EXPECT_EQ(menu.titles(), expected);
        EXPECT_EQ(menu.items.back().action, QStringLiteral("copySubCode2:"));
        // Five and not six: the separator in front of the text items comes from the surrounding
        // menu. 13 common entries, that separator and these five make the 19 expected above.
        EXPECT_EQ(canvas->menuItemsForPathGroups({text}).size(), 5u);
        // The count of layers decides, so even the same text layer given twice yields no text
        // items.
        EXPECT_TRUE(canvas->menuItemsForPathGroups({text, text}).empty());
    }
}

TEST_F(KMPathViewContextMenu, VertexModeOffersDeleteSubpath) {
    // The menu is built even without a path group; whether its item can be used is settled later,
    // when the widget form is made.
    const PMMenu menu = canvas->vertexSubpathMenuForPathGroup(nullptr);
    EXPECT_EQ(menu.titles(), words({"Delete Subpath"}));
    EXPECT_EQ(menu.items[0].action, QStringLiteral("deleteSubpath:"));
    EXPECT_TRUE(menu.items[0].toCanvas);
}

// A right click selects the root under the pointer and asks for its menu; on empty canvas the
// selection is cleared and the menu is the empty one.
TEST_F(KMPathViewContextMenu, RightClickChoosesTheLayersAndShowsTheirMenu) {
    install({"a", "b"});
    std::vector<std::vector<QString>> shown;
    // The handler stands in for showing the menu. It records the titles, so the test can follow
    // two clicks without opening anything.
    canvas->setContextMenuHandler([&](PMMenu& menu, const ui::Event&) { shown.push_back(menu.titles()); });
    canvas->rightMouseDown(ui::Event::mouse(ui::EventType::RightMouseDown, {50, 20}));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(canvas->selectedIndexPaths(), (std::vector<ns::IndexPath>{ns::IndexPath{1}}));
    EXPECT_EQ(shown[0].front(), QStringLiteral("Copy"));
    // Far from both layers. The first click left b selected, so the empty selection checked below
    // is the work of this click.
    canvas->rightMouseDown(ui::Event::mouse(ui::EventType::RightMouseDown, {300, 250}));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(canvas->selectedIndexPaths().empty());
    EXPECT_EQ(shown[1], words({"Paste", "Select All"}));
}

// The widget form: items addressed to the canvas validate and act through its responder; a
// menu whose layers went away before the choice acts on what is there.
TEST_F(KMPathViewContextMenu, TheWidgetMenuActsOnWhatIsThere) {
    auto layers = install({"a", "b"});
    QWidget host;
    KMPathViewActions actions(canvas);
    // Menu items find what performs them through the host's responder, so it is set before
    // makeMenu() validates them.
    ui::setResponder(&host, &actions);
    // Two layers have to be selected when the menu is made, because the effect layer item gets its
    // enabled state from the selection at that moment.
    canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
    PMMenu data = canvas->menuForPathContainers({layers[0], layers[1]});
    std::unique_ptr<QMenu> menu(KMPathCanvasContextMenu::makeMenu(data, &host));
    QAction* effect = menu->actions().back();
    EXPECT_EQ(effect->text(), QStringLiteral("Group Shapes to Effect Layer"));
    EXPECT_TRUE(effect->isEnabled());
    // The item was enabled when the menu was made and stays so. Triggering it reads the selection
    // as it is now, not the layers the menu was made for, and an empty selection changes nothing.
    canvas->clearSelectionIndexPaths();
    effect->trigger();
    EXPECT_EQ(canvas->roots().size(), 2u); // nothing selected any more: nothing gathered
    canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
    effect->trigger();
    // The same item used again, now with both layers selected: they are gathered into one root.
    EXPECT_EQ(canvas->roots().size(), 1u);
    // The actions object is declared after the host and therefore destroyed before it. Without
    // this the host would be left with a responder that no longer exists.
    ui::setResponder(&host, nullptr);
}

// The vertex menu's item reaches the canvas through the widget form: enabled over a hovered
// segment, and it opens the path there.
TEST_F(KMPathViewContextMenu, DeleteSubpathFromTheWidgetMenuOpensTheHoveredSegment) {
    auto box = rectLayer(QStringLiteral("box"), {10, 10, 40, 30});
    canvas->_setPathContainers({box});
    // The box is selected before vertex mode is turned on, so that there is a path whose segments
    // can be hovered.
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    canvas->setVertexMode(true);
    QWidget host;
    KMPathViewActions actions(canvas);
    ui::setResponder(&host, &actions);
    {
        PMMenu data = canvas->vertexSubpathMenuForPathGroup(box);
        // The item is validated once, while the menu is made. Hovering a segment later would not
        // enable this one, which is why a second menu is made below.
        std::unique_ptr<QMenu> menu(KMPathCanvasContextMenu::makeMenu(data, &host));
        EXPECT_FALSE(menu->actions().front()->isEnabled()) << "no hovered segment";
    }
    // The box covers x 10 to 50 and y 10 to 40, so this point is the middle of its right edge and
    // far from the corners.
    canvas->mouseMoved(ui::Event::mouse(ui::EventType::MouseMoved, {50, 25}));
    ASSERT_NE(canvas->selectedPathElementIndex(), PMPathView::kNoIndex);
    PMMenu data = canvas->vertexSubpathMenuForPathGroup(box);
    std::unique_ptr<QMenu> menu(KMPathCanvasContextMenu::makeMenu(data, &host));
    QAction* item = menu->actions().front();
    // Asserted, because triggering a disabled action does nothing in Qt and the comparison below
    // would then fail with a less clear cause.
    ASSERT_TRUE(item->isEnabled());
    // A copy taken by value, so that it keeps the old outline while the layer's path changes.
    const cg::BezierPath before = box->bezierPath();
    item->trigger();
    EXPECT_NE(box->bezierPath(), before);
    // The index referred to an element of the old path, so it is dropped once the path has
    // changed.
    EXPECT_EQ(canvas->selectedPathElementIndex(), PMPathView::kNoIndex);
    ui::setResponder(&host, nullptr);
}

// The same action validates by the toolbar's rules on a toolbar and by the menu's in a menu:
// the path operations refuse a group on the toolbar only.
TEST_F(KMPathViewContextMenu, ToolbarItemsFollowTheCanvasToolbarRules) {
    install({"a", "b", "c"});
    canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
    // Leaves two roots, the group at index 0 and "c" at index 1, which the selections below refer
    // to.
    ASSERT_TRUE(canvas->group());
    KMPathViewActions actions(canvas);
    QToolBar bar;
    QMenu menu;
    QAction* onBar = bar.addAction(QStringLiteral("Union"));
    QAction* inMenu = menu.addAction(QStringLiteral("Union"));
    QAction* groupOnBar = bar.addAction(QStringLiteral("Group"));
    // Both items carry the same action name and the same title, so the place they were added to is
    // the sole difference validation can go by.
    for (QAction* a : {onBar, inMenu})
        ui::setActionName(a, QStringLiteral("unionSelected:"));
    ui::setActionName(groupOnBar, QStringLiteral("group:"));
    canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}}); // the group and "c"
    EXPECT_FALSE(actions.validateMenuItem(onBar)) << "a group among them";
    EXPECT_TRUE(actions.validateMenuItem(inMenu));
    EXPECT_TRUE(actions.validateMenuItem(groupOnBar));
    // Index 1 is "c", a plain layer. What turns the two toolbar items off now is the count and not
    // the presence of a group.
    canvas->setSelectedIndexPaths({ns::IndexPath{1}});
    EXPECT_FALSE(actions.validateMenuItem(onBar)) << "one layer";
    EXPECT_FALSE(actions.validateMenuItem(groupOnBar));
}

// One row of the validation table: the menu and tag asked about, the selection to build first, and
// the expected answer. The name becomes part of the test's name, so GoogleTest needs it to be
// unique and made of letters, digits or underscores.
struct TagCase {
    const char* name;
    const char* menu;
    int tag;
    // 0 nothing selected, 1 one root shape, 2 two roots, 3 one text, 4 a shape child, 5 a mask child
    int selection;
    bool enabled;
    const char* title; // null: unchanged
    int checked;       // -1 unchanged
};

// Adds the table row to the menu fixture. GoogleTest builds a new fixture for each row, so neither
// layers nor selection carry over from one row to the next.
class KMPathViewMenuValidation : public KMPathViewContextMenu, public ::testing::WithParamInterface<TagCase> {};

TEST_P(KMPathViewMenuValidation, ByMenuAndTag) {
    const TagCase& c = GetParam();
    // Brings the canvas into the state the row asks for. Selection 0 falls through to the default
    // and leaves the canvas empty.
    switch (c.selection) {
    case 1: install({"a"}); canvas->setSelectedIndexPaths({ns::IndexPath{0}}); break;
    case 2: install({"a", "b"}); canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}}); break;
    case 3: addText(QStringLiteral("t")); canvas->setSelectedIndexPaths({ns::IndexPath{0}}); break;
    case 4: childShape(); canvas->setSelectedIndexPaths({ns::IndexPath{0, 0}}); break;
    case 5:
        childShape();
        canvas->setSelectedIndexPaths({ns::IndexPath{0, 0}});
        // Works on the selected child, which keeps its place at {0, 0}. It is selected again
        // afterwards, so validation sees the mask whatever the command did to the selection.
        canvas->useAsMask();
        canvas->setSelectedIndexPaths({ns::IndexPath{0, 0}});
        break;
    default: break;
    }
    const PMMenuValidation v = canvas->validateMenuItem(QString::fromLatin1(c.menu), c.tag);
    EXPECT_EQ(v.enabled, c.enabled);
    if (c.title)
        EXPECT_EQ(v.title.value_or(QString()), QString::fromLatin1(c.title));
    else
        EXPECT_FALSE(v.title.has_value());
    // When no checked state is given, value_or supplies the opposite of the expected one, so a
    // missing state fails too: for an expected 1 it gives 0, for an expected 0 it gives 1.
    if (c.checked >= 0)
        EXPECT_EQ(v.checked.value_or(!c.checked), bool(c.checked));
    else
        EXPECT_FALSE(v.checked.has_value());
}

// The rows pair selections that differ in one respect. Tag 501 takes its title from the number of
// layers, even while disabled, and is on for two shapes or one text but off for one shape. Tag 200
// with two layers keeps its title. Tag 503 reports a checked state as soon as one layer is
// selected, and 1 only when that layer is a mask. The last row gives a known tag in another menu,
// which stays enabled and unchanged.
INSTANTIATE_TEST_SUITE_P(
    Tags, KMPathViewMenuValidation,
    ::testing::Values(TagCase{"LabelCodeOfText", "Edit", 200, 3, true, "Copy UILabel Code", -1},
                      TagCase{"TextViewCodeOfShape", "Edit", 201, 1, false, "Copy UITextView Code", -1},
                      TagCase{"LabelCodeWithTwo", "Edit", 200, 2, false, nullptr, -1},
                      TagCase{"OtherEdit", "Edit", 0, 0, true, nullptr, -1},
                      TagCase{"EffectNothing", "Layer", 501, 0, false, nullptr, -1},
                      TagCase{"EffectTwo", "Layer", 501, 2, true, "Group Shapes To Effect Layer", -1},
                      TagCase{"EffectText", "Layer", 501, 3, true, "Convert Text Into Effect Layer", -1},
                      TagCase{"EffectShape", "Layer", 501, 1, false, "Convert Text Into Effect Layer", -1},
                      TagCase{"TextItemText", "Layer", 502, 3, true, nullptr, -1},
                      TagCase{"TextItemShape", "Layer", 502, 1, false, nullptr, -1},
                      TagCase{"TextItemTwo", "Layer", 502, 2, true, nullptr, -1},
                      TagCase{"MaskRootShape", "Layer", 503, 1, false, nullptr, 0},
                      TagCase{"MaskChildShape", "Layer", 503, 4, true, nullptr, 0},
                      TagCase{"MaskChildMask", "Layer", 503, 5, true, nullptr, 1},
                      TagCase{"MaskNothing", "Layer", 503, 0, false, nullptr, -1},
                      TagCase{"OtherLayer", "Layer", 7, 0, true, nullptr, -1},
                      TagCase{"OtherMenu", "File", 200, 0, true, nullptr, -1}),
    [](const ::testing::TestParamInfo<TagCase>& info) { return std::string(info.param.name); });

// The focus item reads where the keyboard focus is, once a main canvas is set.
TEST_F(KMPathViewContextMenu, TheFocusItemNamesTheOtherSide) {
    // The main canvas is named by its identifier here. Without one the focus item gets no title,
    // as the last check shows.
    PMGlobalHelper::sharedInstance().setMainPathViewUUID(canvas->uniqueId());
    // The title offers the side that does not have the focus, so timeline focus gives "Focus to
    // Canvas" and the reverse below.
    canvas->setMainFirstResponder(PMMainFirstResponderTimeline);
    EXPECT_EQ(canvas->validateMenuItem(QStringLiteral("View"), 102).title.value_or(QString()),
              QStringLiteral("Focus to Canvas"));
    canvas->setMainFirstResponder(PMMainFirstResponderCanvas);
    EXPECT_EQ(canvas->validateMenuItem(QStringLiteral("View"), 102).title.value_or(QString()),
              QStringLiteral("Focus to Timeline"));
    // Serves two ends: it prepares the check below, and it leaves the global helper without a main
    // canvas for the tests that follow.
    PMGlobalHelper::sharedInstance().setMainPathViewUUID(QString());
    EXPECT_FALSE(canvas->validateMenuItem(QStringLiteral("View"), 102).title.has_value());
}

} // namespace
