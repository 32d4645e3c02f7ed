// The window composed around a document: the canvas sized and scaled from the options, a
// dock per panel role (empty while no library provides the panel, filled through the
// registry when one does), the right panel, the menus found by name and their routing.
#include "DocumentUiTestSupport.h"

#include "animation/ZVAnimationListController.h"
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "canvas/ZVAnimationListPanel.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "shell/ZVDocumentMenus.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/ClassInfo.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/Event.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// Builds real document windows, mostly through the shared controller, and reads back their canvas,
// docks, menus and command routing. Where a panel matters, a test registers a factory that makes a
// fake, creates the window, then sets an empty factory so the role is unfilled again for the next
// window. The fakes keep what the window pushes into them, which lets a test compare it with the
// canvas. Commands go through the window's responder chain, and menu items are looked up by action
// or tag. A second fixture at the end covers SVG output of the selection.
class ZVDocumentWindowComposition : public DocumentWindowTest {};

// A stand-in panel of a role, as a panel library would register it.
using FakePanel = LabelPanel<>;

TEST_F(ZVDocumentWindowComposition, ANewDocumentWithoutADefaultSizeIsA100PointCanvasAtScale4) {
    std::shared_ptr<ns::UserDefaults> defaults = ns::UserDefaults::standardUserDefaults();
    // The default size lives in the user defaults, so the key is removed first; a value left there
    // would decide the canvas size instead of the built-in fallback.
    defaults->removeObjectForKey(ZVDocumentOptions::kDefaultSizeDefaultsKey);
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    EXPECT_DOUBLE_EQ(window->canvas()->scale(), 4);
    // 100 points at scale 4 give 400 on each side. The popup below also reads "400", but that is
    // the scale as a percentage, 4 times 100, and would not change with the canvas size.
    EXPECT_EQ(window->canvas()->frame().size, (cg::Size{400, 400}));
    EXPECT_EQ(window->zoomPopupButton()->currentText(), QStringLiteral("400"));
    EXPECT_EQ(window->canvasWidget()->size(), QSize(400, 400));
}

TEST_F(ZVDocumentWindowComposition, EveryPanelRoleHasADockThatStaysEmptyWithoutAFactory) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    for (ZVPanelRole role : {ZVPanelRole::LayerOutline, ZVPanelRole::PropertyInspector, ZVPanelRole::KeyframeInspector,
                             ZVPanelRole::Timeline, ZVPanelRole::BindingPanel}) {
        // dock() and panel() answer different questions: the dock is there for the role whether or
        // not anything was made to fill it, while panel() stays null until a factory provides one.
        EXPECT_TRUE(window->dock(role)) << int(role);
        EXPECT_FALSE(window->panel(role)) << int(role);
    }
    EXPECT_FALSE(window->animatorPanel());
    // The layers split view holds the outline's place and the animation list.
    ZVSplitView* split = window->layerSplitView();
    // Fatal on purpose: widget(1) and the two titles below mean something only when there are
    // exactly two sections.
    ASSERT_EQ(split->count(), 2);
    EXPECT_EQ(split->widget(1), window->animationListPanel());
    EXPECT_EQ(split->titles(), (QStringList{QStringLiteral("Layers"), QStringLiteral("Animations")}));
    // What needs the timeline is disabled.
    window->responderChain().validateMenuBar(window->menuBar());
    // Reads the enabled state that validateMenuBar() has just written into the item. Without that
    // call the item would show whatever state it had before.
    EXPECT_FALSE(ui::itemWithAction(window->menuNamed(QStringLiteral("View")), QStringLiteral("handleAddKeytimeAtPlayhead:"))
                     ->isEnabled());
}

TEST_F(ZVDocumentWindowComposition, ARegisteredFactoryFillsItsDockAndTheRightPanel) {
    std::shared_ptr<FakePanel> made;
    // The factory runs while newDocument() composes the window, and the captured reference hands
    // the same panel to the test, so the window's panel can be compared by pointer.
    ZVPanelRegistry::setFactory(ZVPanelRole::PropertyInspector, [&made](const ZVPanelContext&) {
        made = std::make_shared<FakePanel>();
        return made;
    });
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    // The registry is static and the factory refers to the local variable made, so it must not
    // outlive this test. Clearing it before the first assertion keeps a fatal failure from leaving
    // it registered.
    ZVPanelRegistry::setFactory(ZVPanelRole::PropertyInspector, {});
    ASSERT_TRUE(made);
    EXPECT_EQ(window->panel(ZVPanelRole::PropertyInspector), made);
    // The factory never gave the fake a canvas, so finding the window's canvas here shows that
    // composing the window passed it on.
    EXPECT_EQ(made->pathView(), window->canvas());
    EXPECT_EQ(window->rightPanelType(), 0);
    EXPECT_TRUE(window->rightInspectorPanel()->isAncestorOf(made->view()));
    // The export panel is absent: type 1 shows its placeholder, and back to 0 the inspector.
    window->setRightPanelType(1);
    EXPECT_EQ(window->rightPanelType(), 1);
    // isVisibleTo() asks whether the view would show if the right panel did. The window is never
    // shown in this test, so isVisible() would be false in both states and prove nothing.
    EXPECT_FALSE(made->view()->isVisibleTo(window->rightInspectorPanel()));
    // Called while type 1 is showing, the button's handler goes back to type 0, so it works as a
    // toggle here.
    window->generalExportButtonClicked();
    EXPECT_EQ(window->rightPanelType(), 0);
}

// The keyframe inspector is a "#383838" panel, and what is written on it is light.
TEST_F(ZVDocumentWindowComposition, TheKeyframeInspectorIsDarkWithLightText) {
    std::shared_ptr<FakePanel> made;
    ZVPanelRegistry::setFactory(ZVPanelRole::KeyframeInspector, [&made](const ZVPanelContext&) {
        made = std::make_shared<FakePanel>();
        return made;
    });
    ASSERT_TRUE(ZVDocumentController::sharedController().newDocument());
    ZVPanelRegistry::setFactory(ZVPanelRole::KeyframeInspector, {});
    ASSERT_TRUE(made);
    const QPalette palette = made->view()->palette();
    // The colour is read from the palette of the fake's own view, which does not set one itself;
    // it comes from how the window places a panel of this role.
    EXPECT_EQ(palette.color(QPalette::Window), QColor(0x38, 0x38, 0x38));
    // A child widget does not fill itself with its palette's Window colour unless this flag is
    // set, so the right palette alone would not make the panel dark.
    EXPECT_TRUE(made->view()->autoFillBackground());
    // Lightness runs from 0 to 255 and #383838 has 56, so each of these text colours must be
    // lighter than 176 to pass.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        EXPECT_GT(palette.color(role).lightness() - palette.color(QPalette::Window).lightness(), 120) << int(role);
    // Entry fields and lists draw Text over Base rather than over Window, so that pair needs its
    // own contrast check; a light Base would make the light text unreadable there.
    EXPECT_GT(palette.color(QPalette::Text).lightness() - palette.color(QPalette::Base).lightness(), 120);
}

// An inspector's controller as the window binds it: it holds what the canvas's selection
// pushes into it.
class FakeSelectionController : public ns::Object {
    NS_DECLARE_CLASS(FakeSelectionController)
public:
    // Holds the whole selection as an array value, while single holds one layer. Both are plain
    // members that the test reads directly after changing the canvas's selection.
    ns::Value selection;
    ns::Value single;
};

NS_DEFINE_CLASS(FakeSelectionController, ns::Object) {
    using V = FakeSelectionController;
    cls.abstract();
    // These strings are the keys the bindings are made under. They must match the names passed to
    // infoForBinding() below, whatever the C++ members are called.
    cls.member("selectedPathContainers", &V::selection);
    cls.member("selectedPathContainer", &V::single);
}

// A style inspector with a controller the window can bind.
class FakeBoundInspector : public FakePanel {
public:
    std::shared_ptr<ns::Object> controller() const override { return controller_; }
    // Created together with the panel, so controller() already has an object to give when the
    // window asks for it during composition.
    std::shared_ptr<FakeSelectionController> controller_ = std::make_shared<FakeSelectionController>();
};

// A new document window whose style inspector is a fake that records its bindings.
ZVDocumentWindow* newDocumentWithBoundInspector(std::shared_ptr<FakeBoundInspector>& inspector) {
    ZVPanelRegistry::setFactory(ZVPanelRole::PropertyInspector, [&inspector](const ZVPanelContext&) {
        // The assignment stores the new fake in the caller's pointer and its result is returned to
        // the window, so both share one inspector.
        return inspector = std::make_shared<FakeBoundInspector>();
    });
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    // The lambda holds a reference to the caller's variable, so it is taken out of the registry
    // before this function returns. One window is made in between, and only that window gets the
    // fake.
    ZVPanelRegistry::setFactory(ZVPanelRole::PropertyInspector, {});
    return window;
}

// The window, not the panel, binds the style inspector to the canvas's selection; closing the
// window ends the binding.
TEST_F(ZVDocumentWindowComposition, TheWindowBindsTheStyleInspectorToTheSelectionUntilItCloses) {
    std::shared_ptr<FakeBoundInspector> inspector;
    ZVDocumentWindow* window = newDocumentWithBoundInspector(inspector);
    ASSERT_TRUE(inspector);
    std::shared_ptr<KMPathView> canvas = window->canvas();
    auto first = ZVPathGroup::makeRect(), second = ZVPathGroup::makeRect();
    canvas->addPathContainerss({first, second});
    // The controller receives layers as generic object values, so the expected array has to be
    // built from the same base type for the comparison to work.
    auto value = [](const std::shared_ptr<ZVPathGroup>& layer) { return ns::Value(std::static_pointer_cast<ns::Object>(layer)); };
    canvas->selectPathContainers({first, second});
    EXPECT_EQ(inspector->controller_->selection, ns::Value(ns::Array{value(first), value(second)}));
    // Narrowing the selection must replace the earlier array, not add to it: the expected value
    // goes from two layers to one, and the single key names that layer.
    canvas->selectPathContainers({second});
    EXPECT_EQ(inspector->controller_->selection, ns::Value(ns::Array{value(second)}));
    EXPECT_EQ(inspector->controller_->single.toObjectOf<ZVPathGroup>(), second);

    // The test's own pointer keeps the inspector and its controller alive past the window, so the
    // controller can still be asked whether the bindings are gone.
    delete window;
    EXPECT_FALSE(inspector->controller_->infoForBinding(QStringLiteral("selectedPathContainers")));
    EXPECT_FALSE(inspector->controller_->infoForBinding(QStringLiteral("selectedPathContainer")));
}

// Reverting puts new layers where the selected ones were: the inspector shows the new ones,
// not the layers the file replaced.
TEST_F(ZVDocumentWindowComposition, AfterRevertingTheInspectorShowsTheLayersReadAgain) {
    std::shared_ptr<FakeBoundInspector> inspector;
    ZVDocumentWindow* window = newDocumentWithBoundInspector(inspector);
    ASSERT_TRUE(inspector);
    std::shared_ptr<KMPathView> canvas = window->canvas();
    auto layer = ZVPathGroup::makeRect();
    canvas->addPathContainerss({layer});
    canvas->selectPathContainers({layer});
    // Reverting reads the file again, so a saved copy containing the selected layer has to exist
    // first. The edit noted next makes the document differ from that copy.
    ASSERT_TRUE(window->saveTo(path(QStringLiteral("revert.zv"))));
    window->noteEdit();
    // The answer is set up before revert() is called, because the alert is answered while that
    // call is still running.
    alerts_->answer(0);
    ASSERT_TRUE(window->revert());
    std::shared_ptr<PMPathGroup> now = canvas->selectedPathContainer();
    ASSERT_TRUE(now);
    // Compares pointers: the canvas must hold a newly read object. The test still owns the old
    // layer, so its address cannot have been reused for the new one.
    EXPECT_NE(now, std::static_pointer_cast<PMPathGroup>(layer));
    EXPECT_EQ(inspector->controller_->single.toObjectOf<PMPathGroup>(), now);
}

// The canvas options' controller as the window binds and observes it.
class FakeCanvasOptionsController : public ns::Object {
    NS_DECLARE_CLASS(FakeCanvasOptionsController)
public:
    cg::Color canvasColor() const { return color_; }
    void setCanvasColor(const cg::Color& color) {
        // The announcement is kept in a named local so that it lives until the setter returns and
        // the assignment falls within its lifetime. As a discarded temporary it would already be
        // gone when color_ changed.
        auto announcement = announceChange(QStringLiteral("canvasColor"));
        color_ = color;
    }
    cg::Size canvasSize() const { return size_; }
    void setCanvasSize(cg::Size size) {
        // Announces on each call, even when the size is the one already held. The test below
        // relies on this to check that the window itself ignores an unchanged size.
        auto announcement = announceChange(QStringLiteral("canvasSize"));
        size_ = size;
    }

private:
    cg::Color color_ = cg::Color::colorWithDeviceRed(1, 1, 1);
    cg::Size size_{100, 100};
};

NS_DEFINE_CLASS(FakeCanvasOptionsController, ns::Object) {
    using V = FakeCanvasOptionsController;
    cls.abstract();
    // Goes with the setters above, which announce their own changes.
    cls.property("canvasColor", &V::canvasColor, &V::setCanvasColor).manual();
    cls.property("canvasSize", &V::canvasSize, &V::setCanvasSize).manual();
}

class FakeBoundCanvasOptions : public ZVCanvasOptionsInterface {
public:
    // Once a dock has taken the label in, Qt may delete it first along with its parent. The
    // QPointer is then null and the delete does nothing; otherwise the label is freed here.
    ~FakeBoundCanvasOptions() override { delete view_.data(); }
    QWidget* view() const override { return view_; }
    void setPathView(const std::shared_ptr<KMPathView>&) override {}
    // The fake keeps no canvas, so colour and size can reach the canvas only through what the
    // window binds to or observes on the controller.
    std::shared_ptr<KMPathView> pathView() const override { return nullptr; }
    std::shared_ptr<ns::Object> controller() const override { return controller_; }
    cg::Size canvasSize() const override { return controller_->canvasSize(); }
    cg::Color canvasColor() const override { return controller_->canvasColor(); }
    void setCanvasColor(const cg::Color& color) override { controller_->setCanvasColor(color); }
    ns::Dictionary currentSizeDict() const override { return {}; }
    // A saved size description picks its size, as the real options do.
    void setCurrentSizeDict(const ns::Dictionary& size) override {
        auto width = size.find(QStringLiteral("width")), height = size.find(QStringLiteral("height"));
        // Both entries are needed; with either one absent the size stays as it was. The name entry
        // is not read. A dictionary with width 320 and height 240 sets the controller to 320 by
        // 240.
        if (width != size.end() && height != size.end())
            controller_->setCanvasSize({width->second.toDouble(), height->second.toDouble()});
    }
    std::shared_ptr<FakeCanvasOptionsController> controller_ = std::make_shared<FakeCanvasOptionsController>();
    QPointer<QLabel> view_ = new QLabel;
};

// The canvas is bound to the options' colour and observes their size before the saved
// settings are given to the window, so a document opens with the colour and size its options
// hold; the frame the file kept comes after and wins. Later picks reach the canvas, and a
// picked size is an edit of the document.
TEST_F(ZVDocumentWindowComposition, TheCanvasFollowsTheCanvasOptionsFromTheSavedSettingsOn) {
    std::shared_ptr<FakeBoundCanvasOptions> options;
    ZVPanelRegistry::setFactory(ZVPanelRole::CanvasOptions, [&options](const ZVPanelContext&) {
        return options = std::make_shared<FakeBoundCanvasOptions>();
    });
    auto saved = std::make_shared<ZVDocumentOptions>();
    // Scale 1 keeps the canvas frame equal to its size in points, so the 500 by 300 picked below
    // can be compared with the frame directly.
    saved->setScale(1);
    saved->setCanvasColor(cg::Color::colorWithDeviceRed(1, 0, 0));
    saved->setCanvasSizeDictionary({{QStringLiteral("name"), ns::Value(QStringLiteral("Custom"))},
                                    {QStringLiteral("width"), ns::Value(320.0)},
                                    {QStringLiteral("height"), ns::Value(240.0)}});
    // The document is built by hand instead of through the controller, so that its options are in
    // place before the window is composed around it.
    auto document = std::make_unique<ZVDocument>();
    document->setDocumentOptions(saved);
    auto* window = new ZVDocumentWindow(std::move(document));
    ZVPanelRegistry::setFactory(ZVPanelRole::CanvasOptions, {});
    ASSERT_TRUE(options);
    std::shared_ptr<KMPathView> canvas = window->canvas();
    EXPECT_EQ(canvas->canvasColor(), cg::Color::colorWithDeviceRed(1, 0, 0));
    EXPECT_EQ(options->canvasColor(), cg::Color::colorWithDeviceRed(1, 0, 0));
    // Passing the saved settings on to the options and the canvas changes values, yet opening a
    // document must not count as editing it.
    EXPECT_FALSE(window->isDocumentEdited());

    options->controller_->setCanvasColor(cg::Color::colorWithDeviceRed(0, 0, 1));
    EXPECT_EQ(canvas->canvasColor(), cg::Color::colorWithDeviceRed(0, 0, 1));
    options->controller_->setCanvasSize({500, 300});
    EXPECT_EQ(canvas->frame().size, (cg::Size{500, 300}));
    EXPECT_TRUE(window->isDocumentEdited());
    // The same size again changes nothing.
    window->markClean();
    // The edited flag was cleared just before, so it can only come back from this call. The setter
    // announces although the value is equal, which leaves it to the window to notice that nothing
    // changed.
    options->controller_->setCanvasSize({500, 300});
    EXPECT_FALSE(window->isDocumentEdited());

    delete window;
    EXPECT_FALSE(canvas->infoForBinding(QStringLiteral("canvasColor")));
    // Both the canvas and the options outlive the window through the test's pointers. The frame
    // staying at 500 by 300 shows that the size is no longer observed, as 50 by 30 would otherwise
    // have reached it.
    options->controller_->setCanvasSize({50, 30});
    EXPECT_EQ(canvas->frame().size, (cg::Size{500, 300}));
}

TEST_F(ZVDocumentWindowComposition, ScriptDrawnLayersShowTheScriptInspectorAndTrianglesDoNot) {
    std::shared_ptr<FakePanel> property, script;
    ZVPanelRegistry::setFactory(ZVPanelRole::PropertyInspector, [&property](const ZVPanelContext&) {
        return property = std::make_shared<FakePanel>();
    });
    ZVPanelRegistry::setFactory(ZVPanelRole::ScriptInspector, [&script](const ZVPanelContext&) {
        return script = std::make_shared<FakePanel>();
    });
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    ZVPanelRegistry::setFactory(ZVPanelRole::PropertyInspector, {});
    ZVPanelRegistry::setFactory(ZVPanelRole::ScriptInspector, {});
    ASSERT_TRUE(property && script);
    auto triangle = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({0, 0, 20, 20}), {0, 0, 100, 100});
    // The path is a plain rectangle and only the shape type says triangle, so the type is set by
    // hand here.
    triangle->setShapeType(PMShapeTypeTriangle);
    auto drawn = ZVPathGroup::pathWithDrawableLayerFrame({0, 0, 20, 20});
    // Fixes the order the cases index into: 0 is the triangle, 1 the script-drawn layer.
    window->canvas()->_setPathContainers({triangle, drawn});
    struct Case {
        std::size_t index;
        // Points at the shared pointer that the factory filled, so the row names which fake should
        // be showing.
        std::shared_ptr<FakePanel>* shown;
    } cases[] = {{1, &script}, {0, &property}};
    // The script layer comes first and the triangle second, so the right panel has to switch to
    // the script inspector and then back again.
    for (const Case& c : cases) {
        window->canvas()->changeSelectionIndexPaths({ns::IndexPath{c.index}});
        EXPECT_TRUE((*c.shown)->view()->isVisibleTo(window->rightInspectorPanel())) << c.index;
    }
}

TEST_F(ZVDocumentWindowComposition, MenusAreFoundByNameAndCarryTheirTags) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    for (const char* name : {"File", "Edit", "View", "Layer", "Help"})
        EXPECT_TRUE(window->menuNamed(QString::fromLatin1(name))) << name;
    QMenu* edit = window->menuNamed(QStringLiteral("Edit"));
    QMenu* view = window->menuNamed(QStringLiteral("View"));
    QMenu* layer = window->menuNamed(QStringLiteral("Layer"));
    EXPECT_EQ(ui::actionName(ui::itemWithTag(edit, 200)), QStringLiteral("copySubCode1:"));
    EXPECT_EQ(ui::actionName(ui::itemWithTag(edit, 201)), QStringLiteral("copySubCode2:"));
    EXPECT_EQ(ui::actionName(ui::itemWithTag(view, 102)), QStringLiteral("changeFirstResponderFocus:"));
    for (int tag : {501, 502, 503})
        EXPECT_TRUE(ui::itemWithTag(layer, tag)) << tag;
    // Every chord is given once.
    std::map<QString, QString> keys;
    // findChildren() searches the whole tree under the menu bar, so submenus are included and a
    // chord used in two different menus is caught as well.
    for (QMenu* m : window->menuBar()->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (!a->shortcut().isEmpty()) {
                const QString key = a->shortcut().toString();
                // Chords are compared in their text form. On a clash the message gives the chord
                // and the later item's title, and the map then keeps that later title.
                EXPECT_FALSE(keys.count(key)) << key.toStdString() << " " << a->text().toStdString();
                keys[key] = a->text();
            }
    // The standard Quit key depends on the platform and may be empty. Its text is then "", which
    // is never in the map because items without a shortcut were skipped, so a plain Ctrl+Q is
    // accepted too.
    EXPECT_TRUE(keys.count(QKeySequence(QStringLiteral("Ctrl+Q")).toString()) || keys.count(QKeySequence(QKeySequence::Quit).toString()));
    EXPECT_TRUE(keys.count(QKeySequence(QStringLiteral("Ctrl+Shift+S")).toString()));
}

TEST_F(ZVDocumentWindowComposition, TheRoutingTableSendsEachActionToItsReceiverOrDisablesIt) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    auto layer = ZVPathGroup::makeRect();
    window->canvas()->addPathContainerss({layer});
    // Starts from an empty selection, so the one selected layer counted further down can only come
    // from Select All.
    window->canvas()->clearSelectionIndexPaths();
    ui::ResponderChain& chain = window->responderChain();
    struct Case {
        const char* action;
        bool answered;
    };
    // The canvas's commands, the document's (code export among them), the window's, the
    // application's.
    const Case cases[] = {{"selectAll:", true},     {"delete:", true},          {"addNewRect:", true},
                          {"saveDocument:", true},  {"undo:", true},            {"zoomIn:", true},
                          {"performClose:", true},  {"newDocument:", true},     {"terminate:", true},
                          {"addNewCurve:", true},   {"exportCodeFile:", true}, {"saveXML:", true},
                          {"copy:", true},          {"paste:", true}};
    // Only asks who would receive each action and sends none of them; actually running
    // performClose: or terminate: would end the test's window or the application.
    for (const Case& c : cases)
        EXPECT_EQ(chain.targetForAction(QString::fromLatin1(c.action)) != nullptr, c.answered) << c.action;
    // Select All reaches the canvas.
    EXPECT_TRUE(chain.sendAction(QStringLiteral("selectAll:")));
    EXPECT_EQ(window->canvas()->selectedPathContainers().size(), 1u);
    // The pen's item is enabled like the other tools.
    QMenu* layerMenu = window->menuNamed(QStringLiteral("Layer"));
    QAction* pen = ui::itemWithAction(layerMenu, QStringLiteral("addNewCurve:"));
    EXPECT_TRUE(chain.validate(pen));
    EXPECT_TRUE(chain.validate(ui::itemWithAction(layerMenu, QStringLiteral("addNewRect:"))));
}

// The Layer menu says what each item will do for the selection and offers only what applies:
// Show and Unlock for a hidden, locked layer; Ungroup only for a group; glyph separation only
// with a text layer.
TEST_F(ZVDocumentWindowComposition, TheLayerMenuNamesWhatItWillDoAndOffersOnlyWhatApplies) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    KMPathView& canvas = *window->canvas();
    auto oval = ZVPathGroup::makeOval();
    auto text = ZVPathGroup::pathTextWithText(QStringLiteral("Hi"), {10, 10, 80, 30}, canvas.frame());
    auto a = ZVPathGroup::makeRect();
    auto b = ZVPathGroup::makeRect();
    canvas.addPathContainerss({oval, text, a, b});
    // Indexes 2 and 3 are the two rectangles. Grouping them turns four roots into three, oval,
    // text and group, with the group last, which is why back() is taken below.
    canvas.groupPathGroupFromIndexPaths({ns::IndexPath{2}, ns::IndexPath{3}}, std::nullopt);
    ASSERT_EQ(canvas.roots().size(), 3u);
    const std::shared_ptr<PMPathGroup> group = canvas.roots().back();
    ASSERT_EQ(group->shapeType(), PMShapeTypeGroup);

    QMenu* layerMenu = window->menuNamed(QStringLiteral("Layer"));
    ui::ResponderChain& chain = window->responderChain();
    auto item = [&](const char* action) { return ui::itemWithAction(layerMenu, QString::fromLatin1(action)); };
    struct Shown {
        bool enabled;
        QString text;
    };
    auto shown = [&](const char* action) {
        QAction* a = item(action);
        // Validation has to come before the text is read, because it is what rewrites the title
        // for the current selection. Reading first would return the title left by the previous
        // check.
        const bool enabled = chain.validate(a);
        return Shown{enabled, a->text()};
    };
    auto select = [&](std::vector<std::shared_ptr<PMPathGroup>> layers) {
        canvas.selectPathContainers(layers);
        // Lets events queued by the selection change run before the menu is asked about it.
        QApplication::processEvents();
    };

    select({oval});
    EXPECT_EQ(shown("hideObject:").text, QStringLiteral("Hide"));
    EXPECT_EQ(shown("lockObject:").text, QStringLiteral("Lock"));
    EXPECT_FALSE(shown("ungroup:").enabled) << "an oval is no group";
    EXPECT_FALSE(shown("separateGlyphTextToTextEffect:").enabled) << "an oval has no glyphs";

    oval->setHidden(true);
    oval->setLockedFromInspector(true);
    EXPECT_EQ(shown("hideObject:").text, QStringLiteral("Show"));
    EXPECT_EQ(shown("lockObject:").text, QStringLiteral("Unlock"));
    // Sends the same hideObject: action that reads Hide for a visible layer; its effect depends on
    // the layer's state. The oval is still locked at this point, and showing it works regardless.
    chain.sendAction(QStringLiteral("hideObject:"));
    EXPECT_FALSE(oval->hidden()) << "Show shows";
    EXPECT_EQ(shown("hideObject:").text, QStringLiteral("Hide"));

    select({text});
    EXPECT_FALSE(shown("ungroup:").enabled) << "a text layer is no group";
    EXPECT_TRUE(shown("separateGlyphTextToTextEffect:").enabled);

    select({group});
    EXPECT_TRUE(shown("ungroup:").enabled);
    EXPECT_FALSE(shown("separateGlyphTextToTextEffect:").enabled);

    // With nothing selected there is no layer to act on, so both items must be off whatever title
    // they carry.
    select({});
    EXPECT_FALSE(shown("hideObject:").enabled);
    EXPECT_FALSE(shown("lockObject:").enabled);
}

TEST_F(ZVDocumentWindowComposition, UndoNamesItsAction) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    auto layer = ZVPathGroup::makeRect();
    window->canvas()->addPathContainerss({layer});
    window->canvas()->selectPathContainers({layer});
    window->canvas()->undoManager()->setActionName(QStringLiteral("Delete Layers"));
    window->canvas()->delete_();
    // The delete belongs to one event and the menu is validated after that event has ended, as it
    // would be when a user opens the menu later.
    loop_.endOfEvent();
    QAction* undo = ui::itemWithAction(window->menuNamed(QStringLiteral("Edit")), QStringLiteral("undo:"));
    EXPECT_TRUE(window->responderChain().validate(undo));
    EXPECT_EQ(undo->text(), QStringLiteral("Undo ") + window->canvas()->undoManager()->undoActionName());
    // Guards the comparison above, which would also hold for a bare "Undo " if the action had no
    // name.
    EXPECT_FALSE(window->canvas()->undoManager()->undoActionName().isEmpty());
}

TEST_F(ZVDocumentWindowComposition, ToolLettersArmOnlyWithoutModifiers) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    std::shared_ptr<KMPathView> canvas = window->canvas();
    struct Case {
        std::uint16_t key;
        std::uint64_t modifiers;
        bool arms;
    };
    const Case cases[] = {
        {ui::key::R, 0, true},
        {ui::key::R, ui::kCommandKeyMask, false},
        {ui::key::T, ui::kAlternateKeyMask, false},
        {ui::key::O, ui::kControlKeyMask, false},
        {ui::key::V, ui::kCommandKeyMask, false}, // Ctrl+V pastes, never arms the pen
        {ui::key::V, 0, true},                    // the pen
    };
    for (const Case& c : cases) {
        // Disarms whatever the previous row armed. The first row arms a tool, and without this the
        // second, which must arm nothing, would still see it.
        canvas->endAddShape();
        // The key goes straight to the canvas, past the menu shortcuts, so it is the canvas's own
        // handling of modifiers that is checked.
        canvas->keyDown(ui::Event::keyDown(c.key, c.modifiers));
        EXPECT_EQ(canvas->isAddingShape(), c.arms) << c.key << " " << c.modifiers;
    }
    canvas->endAddShape();
}

TEST_F(ZVDocumentWindowComposition, SpacePlaysWhicheverPaneHasTheFocus) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    // The window has to be shown and active, since QApplication::focusWidget() reports the focus
    // only within an active window.
    window->show();
    window->activateWindow();
    QApplication::processEvents();
    std::shared_ptr<ZVAnimationListController> list = window->document().animationListController();
    ZVAnimationListPanel* panel = window->animationListPanel();
    // The section's "+" adds an animation and does not take the focus; the list shows no
    // second heading or button of its own.
    EXPECT_FALSE(panel->addButton()->isVisibleTo(window));
    EXPECT_FALSE(panel->tableView()->horizontalHeader()->isVisibleTo(window));
    // Remembered before the press, so the check afterwards compares with the real state, whichever
    // widget had the focus or none.
    QWidget* focused = QApplication::focusWidget();
    ZVSplitView* split = window->layerSplitView();
    EXPECT_TRUE(split->pressAt(split->addKeypathRectForIndex(1).center()));
    loop_.endOfEvent();
    EXPECT_EQ(list->animations().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), focused);
    // Space on the animation list plays, and does not add another animation.
    panel->tableView()->setFocus();
    QApplication::processEvents();
    // The event is sent directly to the table and handled before sendEvent() returns, so the same
    // object can be sent twice. The first press starts playing and the second stops it; the
    // animation count stays at 1.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(panel->tableView(), &space);
    EXPECT_TRUE(list->playingAnimation());
    EXPECT_EQ(list->animations().size(), 1u);
    QApplication::sendEvent(panel->tableView(), &space);
    EXPECT_FALSE(list->playingAnimation());
}

TEST_F(ZVDocumentWindowComposition, APreviewStillRunningAMinuteAfterTheWindowLostMainStops) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    std::shared_ptr<ZVAnimationListController> list = window->document().animationListController();
    list->handleAddNewAnimation();
    // One absence on each side of the limit: after 30 seconds the preview must still be playing,
    // after 61 it must have stopped.
    for (double away : {30.0, 61.0}) {
        SCOPED_TRACE(away);
        window->windowDidBecomeMain();
        list->setPlayingAnimation(true);
        window->windowDidResignMain();
        // Moves the test loop's clock forward, so no real minute passes.
        loop_.advance(away);
        window->windowDidBecomeMain();
        // Read after the window has become main again, so this also shows that coming back does
        // not restart a preview that was stopped.
        EXPECT_EQ(list->playingAnimation(), away < 60);
        // Leaves the list stopped, so the next pass starts its own preview instead of inheriting
        // one.
        list->setPlayingAnimation(false);
    }
}

// The button bar's row of controls is no minimum of the canvas area: the side docks keep
// their widths in a window narrower than the bar, and the bar is clipped instead.
TEST_F(ZVDocumentWindowComposition, SideDocksKeepTheirWidthsInANarrowWindow) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    window->resize(1000, 800);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();
    // A dock layout gives the central widget at least its minimum, taking the room from the docks.
    // If the row of controls counted towards it, the 1000 pixel window could not keep both side
    // docks at full width.
    EXPECT_LT(window->centralWidget()->minimumSizeHint().width(), 300);
    // The 10 pixels of slack allow for small differences in how the layout shares out the width.
    EXPECT_GE(window->dock(ZVPanelRole::LayerOutline)->width(), ZVDocumentWindow::kLeftDockWidth - 10);
    EXPECT_GE(window->dock(ZVPanelRole::PropertyInspector)->width(), ZVDocumentWindow::kRightDockWidth - 10);
    EXPECT_EQ(window->pathViewToolbar()->width(), window->centralWidget()->width());
}

TEST_F(ZVDocumentWindowComposition, TheLayersSplitViewReportsAddButtonPresses) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    window->resize(1000, 800);
    window->show();
    QApplication::processEvents();
    ZVSplitView* split = window->layerSplitView();
    std::shared_ptr<ZVAnimationListController> list = window->document().animationListController();
    const QRect button1 = split->addKeypathRectForIndex(1);
    // Stops the test if the section has no add square, since the centre of a null rectangle would
    // be a meaningless point to press.
    ASSERT_FALSE(button1.isNull());
    EXPECT_EQ(split->addButtonIndexAt(button1.center()), 1);
    EXPECT_TRUE(split->pressAt(button1.center()));
    EXPECT_EQ(list->animations().size(), 1u);
    // Section 0's square (no button shown) still reports index 0, which the window ignores.
    EXPECT_TRUE(split->pressAt(split->addKeypathRectForIndex(0).center()));
    // pressAt() returning true only says that an add square was hit. The unchanged count shows
    // that the press on section 0 added nothing.
    EXPECT_EQ(list->animations().size(), 1u);
    // Elsewhere on a bar the press drags the divider.
    EXPECT_FALSE(split->pressAt(split->titleBarRectForIndex(1).topLeft() + QPoint(10, 5)));
}

} // namespace

namespace {

class ZVDocumentWindowSVG : public DocumentWindowTest {};

TEST_F(ZVDocumentWindowSVG, TheSelectionIsSavedPreviewedAndShownAsSVGWithoutTouchingOtherFiles) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    ui::ResponderChain& chain = window->responderChain();
    QAction* save = ui::itemWithAction(window->menuNamed(QStringLiteral("File")), QStringLiteral("saveXML:"));
    EXPECT_FALSE(chain.validate(save)); // nothing selected
    auto layer = ZVPathGroup::makeRect();
    // The name mixes a non-ASCII letter with an ampersand and angle brackets, characters that
    // would break the XML if they were written out as they are.
    layer->setName(QStringLiteral("boxé & <co>"));
    window->canvas()->addPathContainerss({layer});
    window->canvas()->selectPathContainers({layer});
    EXPECT_TRUE(chain.validate(save));
    // The chosen path has no extension, yet the file opened below is shapes.svg, so saving has to
    // add the suffix.
    panels_->answer(path(QStringLiteral("shapes")));
    chain.sendAction(QStringLiteral("saveXML:"));
    QFile file(path(QStringLiteral("shapes.svg")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("<svg")));
    // Written out unescaped, the name would put a stray <co> tag into the file.
    EXPECT_FALSE(text.contains(QStringLiteral("<co>"))); // the name is escaped
    // The preview is drawn from memory: no file appears anywhere near.
    chain.sendAction(QStringLiteral("reloadSVGWebview:"));
    ASSERT_TRUE(window->svgPreview());
    EXPECT_FALSE(window->svgPreview()->pixmap().isNull());
    // Compares the folder's whole list of files, so a temporary file left by either the save or
    // the preview would make this fail.
    EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files), QStringList{QStringLiteral("shapes.svg")});
    chain.sendAction(QStringLiteral("showXML:"));
    // The code view must begin with the XML declaration, which shows that it holds the complete
    // SVG document and not just a fragment for the layer.
    EXPECT_TRUE(window->codeTextView()->toPlainText().startsWith(QStringLiteral("<?xml")));
}

} // namespace
