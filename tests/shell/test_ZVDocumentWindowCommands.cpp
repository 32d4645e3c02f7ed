// Commands of the document window that reach particular layers and panes: the display
// toggles of the button bar, the commands of script-drawn layers, the canvas popover with its
// explanation, the release-note window of the document and the Option-key log line.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathView.h"
#include "canvas/KMPathViewCodeSettings.h"
#include "canvas/ZVSheetOptionsWindowController.h"
#include "shell/ZVAppDelegate.h"
#include "shell/ZVDocumentMenus.h"
#include "layers/ZVDrawableLayer.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ns/Pasteboard.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/Event.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ResponderChain.h"
#include "foundation/WarningAlert.h"
#include "platform/cg/Image.h"
#include "support/PictureFixtures.h"

#include <QBuffer>

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

namespace {

// Drives document windows as a user does, through menu items, buttons and the responder chain, and
// checks what the canvas, the items and the undo stack show afterwards. A test opens a window
// through the shared document controller, puts layers on its canvas and finds a command by its
// action name in a named menu. Check marks are read after the item has been validated, and the
// undo stack is emptied after the set-up where undo is checked. Panel factories, the offset type,
// the workspace, the alert presenter and the logger belong to the process, so a test that replaces
// one also puts it back or clears it.
class ZVDocumentWindowCommands : public DocumentWindowTest {};

// A new document window whose canvas holds one rectangle, selected.
ZVDocumentWindow* newDocumentWithOneSelectedRect() {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    auto layer = ZVPathGroup::makeRect();
    // Adding the layer may leave something to undo, so a caller that checks the undo stack empties
    // it after this.
    window->canvas()->addPathContainerss({layer});
    window->canvas()->selectPathContainers({layer});
    return window;
}

// A script-layer inspector as the inspector library registers it, with its script view's text.
class FakeScriptInspector : public ZVSelectionInspectorInterface {
public:
    FakeScriptInspector() : view_(new QLabel) {}
    // The label is made without a parent, but a window that shows it may adopt it and delete it
    // first. The QPointer is null by then, and deleting null does nothing, so the label is deleted
    // once whichever of the two goes first.
    ~FakeScriptInspector() override { delete view_.data(); }
    QWidget* view() const override { return view_; }
    void setPathView(const std::shared_ptr<KMPathView>& canvas) override { canvas_ = canvas; }
    std::shared_ptr<KMPathView> pathView() const override { return canvas_.lock(); }
    std::optional<QString> scriptText() const override { return text; }
    // No value stands for a script view that was never opened, which is not the same as an opened
    // view with its text. Tests set it directly.
    std::optional<QString> text;

private:
    QPointer<QWidget> view_;
    // Held weakly, so the inspector does not keep the canvas alive; pathView() gives null once the
    // canvas is gone.
    std::weak_ptr<KMPathView> canvas_;
};

// The canvas options as the inspector library registers them.
class FakeCanvasOptions : public ZVCanvasOptionsInterface {
public:
    FakeCanvasOptions() : view_(new QLabel(QStringLiteral("options"))) {}
    ~FakeCanvasOptions() override { delete view_.data(); }
    QWidget* view() const override { return view_; }
    void setPathView(const std::shared_ptr<KMPathView>& canvas) override { canvas_ = canvas; }
    std::shared_ptr<KMPathView> pathView() const override { return canvas_.lock(); }
    // Size and colour are fixed and the setters drop what they get, so nothing can be read back
    // through this fake. It is there for its view, which gives the popover something to show.
    cg::Size canvasSize() const override { return {100, 100}; }
    cg::Color canvasColor() const override { return {}; }
    void setCanvasColor(const cg::Color&) override {}
    ns::Dictionary currentSizeDict() const override { return {}; }
    void setCurrentSizeDict(const ns::Dictionary&) override {}

private:
    QPointer<QWidget> view_;
    std::weak_ptr<KMPathView> canvas_;
};

TEST_F(ZVDocumentWindowCommands, VertexAndBoundsTogglesAndTheirMenuItemsFollowTheCanvas) {
    ZVDocumentWindow* window = newDocumentWithOneSelectedRect();
    std::shared_ptr<KMPathView> canvas = window->canvas();
    ui::ResponderChain& chain = window->responderChain();
    QMenu* view = window->menuNamed(QStringLiteral("View"));
    QAction* vertices = ui::itemWithAction(view, QStringLiteral("vertexButtonClicked:"));
    QAction* bounds = ui::itemWithAction(view, QStringLiteral("boundModeButtonClicked:"));
    ASSERT_TRUE(vertices && bounds);
    // Validation answers whether the command applies, and it comes before the check mark is read,
    // here and after each switch below: the canvas can change without the item being touched.
    EXPECT_TRUE(chain.validate(vertices));
    EXPECT_TRUE(chain.validate(bounds));
    EXPECT_FALSE(vertices->isChecked());
    // The starting state is read, not assumed, so the checks below compare with it or its opposite
    // and hold whichever way the bounds display starts.
    const bool boundsShown = canvas->showBoundSelection();
    EXPECT_EQ(bounds->isChecked(), boundsShown);

    // The button bar's toggle turns vertex mode on; the menu item then shows it checked.
    window->vertexButton()->click();
    loop_.endOfEvent();
    EXPECT_TRUE(canvas->vertexMode());
    EXPECT_TRUE(window->vertexButton()->isChecked());
    EXPECT_TRUE(chain.validate(vertices));
    EXPECT_TRUE(vertices->isChecked());
    // The menu item toggles it back, and the button follows.
    vertices->trigger();
    loop_.endOfEvent();
    EXPECT_FALSE(canvas->vertexMode());
    EXPECT_FALSE(window->vertexButton()->isChecked());
    canvas->undoManager()->removeAllActions();

    // The switch without a sender turns the bounds over, as a click on its button would.
    window->showHideBound();
    EXPECT_EQ(canvas->showBoundSelection(), !boundsShown);
    EXPECT_EQ(window->boundButton()->isChecked(), !boundsShown);
    // The second call turns the bounds back, so the display ends as it was found: a start of true
    // goes true, false, true.
    window->showHideBound();
    EXPECT_EQ(canvas->showBoundSelection(), boundsShown);
}

// Free transform has its View item: it toggles the mode, shows it checked and leaves vertex
// mode; the switch is no edit (nothing to undo), the item switches it off again.
TEST_F(ZVDocumentWindowCommands, TheFreeTransformItemTogglesTheModeAndFollowsIt) {
    ZVDocumentWindow* window = newDocumentWithOneSelectedRect();
    std::shared_ptr<KMPathView> canvas = window->canvas();
    ui::ResponderChain& chain = window->responderChain();
    QAction* transform = ui::itemWithAction(window->menuNamed(QStringLiteral("View")), QStringLiteral("showHideTransform:"));
    ASSERT_TRUE(transform);
    // Vertex mode is switched on first so that the item has a mode to leave; otherwise the check
    // that it is off would hold without the item doing anything.
    canvas->setVertexMode(true);
    loop_.endOfEvent();
    // Emptied after the rectangle was added and vertex mode set, so that canUndo() below speaks of
    // the transform switch alone.
    canvas->undoManager()->removeAllActions();
    transform->trigger();
    loop_.endOfEvent();
    EXPECT_TRUE(canvas->transformMode());
    EXPECT_FALSE(canvas->vertexMode());
    EXPECT_TRUE(chain.validate(transform));
    EXPECT_TRUE(transform->isChecked());
    EXPECT_FALSE(canvas->undoManager()->canUndo());
    transform->trigger();
    loop_.endOfEvent();
    EXPECT_FALSE(canvas->transformMode());
    EXPECT_TRUE(chain.validate(transform));
    EXPECT_FALSE(transform->isChecked());
}

// The layer stays on the canvas in both rounds and only the selection changes, so a disabled item
// is due to the missing selection and not to an empty canvas.
TEST_F(ZVDocumentWindowCommands, MakeGridAndArrangeOnPathAskForASelection) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    std::shared_ptr<KMPathView> canvas = window->canvas();
    auto layer = ZVPathGroup::makeRect();
    canvas->addPathContainerss({layer});
    QMenu* menu = window->menuNamed(QStringLiteral("Layer"));
    QAction* grid = ui::itemWithAction(menu, QStringLiteral("makeGrid:"));
    QAction* arrange = ui::itemWithAction(menu, QStringLiteral("arrangeLayersOnPath:"));
    ASSERT_TRUE(grid && arrange);
    // `selected` is both what the round sets up and the answer expected of validate(). The first
    // round clears the selection explicitly, so it does not depend on whether adding a layer
    // selects it.
    for (bool selected : {false, true}) {
        if (selected)
            canvas->selectPathContainers({layer});
        else
            canvas->clearSelectionIndexPaths();
        EXPECT_EQ(window->responderChain().validate(grid), selected);
        EXPECT_EQ(window->responderChain().validate(arrange), selected);
    }
}

// View > Fonts: the font chosen in the dialog becomes the font of every selected text layer in
// one undo step; a selection without text takes nothing from it.
TEST_F(ZVDocumentWindowCommands, TheFontDialogSetsTheFontOfTheSelectedTextLayers) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    std::shared_ptr<KMPathView> canvas = window->canvas();
    const cg::Rect frame{20, 20, 120, 40};
    auto first = ZVPathGroup::pathTextWithText(QStringLiteral("One"), frame, canvas->frame());
    auto second = ZVPathGroup::pathTextWithText(QStringLiteral("Two"), frame, canvas->frame());
    auto rect = ZVPathGroup::makeRect();
    canvas->addPathContainerss({first, second, rect});
    loop_.endOfEvent();
    // Without this the added layers could count as something to undo, and the check that the first
    // choice changes nothing would fail for the wrong reason.
    canvas->undoManager()->removeAllActions();
    const QString nameBefore = first->fontName();
    const std::int64_t sizeBefore = first->fontSize();
    // The family is that of the application's default font, so no particular font has to be
    // installed. The size, 31, is the number the checks below look for.
    std::optional<cg::Font> chosen = cg::Font::fontWithFamily(QFont().family(), {}, 31);
    ASSERT_TRUE(chosen);
    // If the text layers already had this font, the name checks after the choice would pass
    // without any change, so the test stops here instead.
    ASSERT_NE(chosen->fontName(), nameBefore);
    QMenu* view = window->menuNamed(QStringLiteral("View"));
    QAction* fonts = ui::itemWithAction(view, QStringLiteral("showFontMenu:"));
    ASSERT_TRUE(fonts);

    // Nothing of text selected: the choice changes nothing.
    canvas->selectPathContainers({rect});
    fonts->trigger();
    QFontDialog* dialog = window->fontDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    dialog->setCurrentFont(chosen->toQFont());
    // Accepting is what makes the choice: QFontDialog emits fontSelected when it is accepted,
    // while setCurrentFont only changes the font it shows.
    dialog->accept();
    loop_.endOfEvent();
    EXPECT_EQ(first->fontSize(), sizeBefore);
    EXPECT_FALSE(canvas->undoManager()->canUndo());

    // Two text layers and a rectangle selected: both texts take the font, in one step.
    canvas->selectPathContainers({first, second, rect});
    fonts->trigger();
    // The pointer from the first round is used again: the window keeps its one dialog, and the
    // command shows it once more after it was accepted.
    EXPECT_TRUE(dialog->isVisible());
    dialog->setCurrentFont(chosen->toQFont());
    dialog->accept();
    loop_.endOfEvent();
    for (const auto& text : {first, second}) {
        EXPECT_EQ(text->fontSize(), 31);
        EXPECT_EQ(text->fontName(), chosen->fontName());
    }
    ASSERT_TRUE(canvas->undoManager()->canUndo());
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Font"));
    // A single undo() has to bring back the size and name of both texts, which shows that the two
    // changes were grouped as one step.
    canvas->undoManager()->undo();
    loop_.endOfEvent();
    for (const auto& text : {first, second}) {
        EXPECT_EQ(text->fontSize(), sizeBefore);
        EXPECT_EQ(text->fontName(), nameBefore);
    }
}

// The grid options, the path-drawing preview and the copy of path code with a lower-left
// origin have menu items, enabled as the canvas allows them; so has the drawing-code form, in
// the Edit menu.
TEST_F(ZVDocumentWindowCommands, CanvasCommandsHaveTheirMenuItems) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    std::shared_ptr<KMPathView> canvas = window->canvas();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QAction* gridOptions = ui::itemWithAction(window->menuNamed(QStringLiteral("View")), QStringLiteral("openGridOptions:"));
    QAction* preview = ui::itemWithAction(window->menuNamed(QStringLiteral("View")), QStringLiteral("animatePathDrawing:"));
    QAction* copyPath = ui::itemWithAction(window->menuNamed(QStringLiteral("Edit")), QStringLiteral("copyPathLowerLeft:"));
    ASSERT_TRUE(gridOptions && preview && copyPath);
    EXPECT_TRUE(window->responderChain().validate(gridOptions));
    EXPECT_FALSE(window->responderChain().validate(preview)) << "nothing to draw";
    EXPECT_FALSE(window->responderChain().validate(copyPath)) << "nothing selected";

    // An oval is made of curves, so the code copied for it must hold a curve call; a rectangle
    // would need only lines, and the check on the code below would have nothing to find.
    auto layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect({20, 30, 60, 40}), canvas->frame());
    canvas->addPathContainerss({layer});
    canvas->selectPathContainers({layer});
    EXPECT_TRUE(window->responderChain().validate(preview));
    EXPECT_TRUE(window->responderChain().validate(copyPath));

    // Emptied first, so a string found afterwards can only come from this copy.
    canvas->pasteboard()->clearContents();
    copyPath->trigger();
    const std::optional<QString> code = canvas->pasteboard()->stringForType(ns::Pasteboard::NSStringPboardType);
    ASSERT_TRUE(code);
    // Either spelling passes, as the test does not set which language the code is written in.
    EXPECT_TRUE(code->contains(QStringLiteral("addCurve")) || code->contains(QStringLiteral("curveTo")))
        << code->toStdString();

    preview->trigger();
    // The preview is recognised by its animation on the path layer, looked up by key straight
    // after the trigger, so the test need not wait for it to run.
    EXPECT_TRUE(canvas->pathLayer()->animationForKey(QStringLiteral("strokeEnd")));

    gridOptions->trigger();
    // The sheet controller is shared by the process, so the test also checks that it now works on
    // this window's canvas, and cancels the sheet before going on.
    ZVSheetOptionsWindowController& sheets = ZVSheetOptionsWindowController::sharedController();
    ASSERT_TRUE(sheets.sheetWindow());
    EXPECT_TRUE(sheets.sheetWindow()->isVisible());
    EXPECT_EQ(sheets.sheetType(), ZVSheetTypeGridOptions);
    EXPECT_EQ(sheets.pathView(), std::static_pointer_cast<PMPathView>(canvas));
    sheets.cancel();

    QMenu* drawing = window->menuNamed(QStringLiteral("Edit"))->findChild<QMenu*>(QStringLiteral("DrawingCode"));
    ASSERT_TRUE(drawing);
    // The two forms exclude each other. With index 1 the item tagged base + 1 is chosen and base +
    // 1 - 1, the first form, must be unchecked; with index 0 it is the other way round.
    for (int index : {1, 0}) {
        QAction* form = ui::itemWithTag(drawing, ZVDocumentMenus::kCodeDrawTypeTagBase + index);
        ASSERT_TRUE(form);
        form->trigger();
        window->responderChain().validateMenu(drawing);
        EXPECT_TRUE(form->isChecked());
        EXPECT_FALSE(ui::itemWithTag(drawing, ZVDocumentMenus::kCodeDrawTypeTagBase + 1 - index)->isChecked());
        EXPECT_EQ(canvas->sceneCodeGenerator()->codeDrawType(), index);
        // The choice is kept in two places, the canvas's code generator and the user defaults, and
        // both must follow. The last round leaves 0 in the defaults.
        EXPECT_EQ(ns::UserDefaults::standardUserDefaults()->integerForKey(QStringLiteral("PMCodeDrawTypeKey")), index);
    }
}

TEST_F(ZVDocumentWindowCommands, RunScriptGivesTheScriptViewsTextToTheSelectedScriptLayer) {
    std::shared_ptr<FakeScriptInspector> inspector;
    // The factory runs while the window is composed and keeps a second reference to the inspector
    // it makes, so that the test can set its text afterwards.
    ZVPanelRegistry::setFactory(ZVPanelRole::ScriptInspector, [&inspector](const ZVPanelContext&) {
        return inspector = std::make_shared<FakeScriptInspector>();
    });
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    // Cleared as soon as the window is made: the factory refers to the local `inspector`, which is
    // gone when the test returns, and a later window must not call it.
    ZVPanelRegistry::setFactory(ZVPanelRole::ScriptInspector, {});
    ASSERT_TRUE(inspector);
    std::shared_ptr<KMPathView> canvas = window->canvas();
    auto shape = ZVPathGroup::makeRect();
    auto drawn = ZVPathGroup::pathWithDrawableLayerFrame({0, 0, 40, 40});
    canvas->addPathContainerss({shape, drawn});
    // This is the layer object inside the group, not a copy, so its script and its needsDisplay()
    // show directly what the command did.
    auto live = std::dynamic_pointer_cast<ZVDrawableLayer>(drawn->layer());
    ASSERT_TRUE(live);
    QMenu* menu = window->menuNamed(QStringLiteral("Layer"));
    QAction* run = ui::itemWithAction(menu, QStringLiteral("runScript:"));
    ASSERT_TRUE(run);
    ui::ResponderChain& chain = window->responderChain();

    // A shape layer selected: nothing to run, nothing changes.
    canvas->selectPathContainers({shape});
    EXPECT_FALSE(chain.validate(run));
    // This command is tried through an action made here; the action name is what the responder
    // chain goes by, so no menu has to hold it.
    QAction diagnostic;
    ui::setActionName(&diagnostic, QStringLiteral("test:"));
    EXPECT_FALSE(chain.validate(&diagnostic));
    inspector->text = QStringLiteral("circle(1)");
    // Sent although validation refused it: the command itself must also leave the unselected
    // script layer alone, even with a text ready in the inspector.
    chain.sendAction(QStringLiteral("runScript:"));
    EXPECT_TRUE(live->drawScript().isEmpty());

    // The script-drawn layer takes the script view's text and draws again.
    canvas->selectPathContainers({drawn});
    EXPECT_TRUE(chain.validate(run));
    EXPECT_TRUE(chain.validate(&diagnostic));
    // Drawing clears the flag, so when needsDisplay() is true again below, it was running the
    // script that set it.
    live->displayIfNeeded();
    ASSERT_FALSE(live->needsDisplay());
    chain.sendAction(QStringLiteral("runScript:"));
    EXPECT_EQ(live->drawScript(), QStringLiteral("circle(1)"));
    EXPECT_TRUE(live->needsDisplay());
    // Before the script view was ever opened the layer runs the script it holds.
    inspector->text.reset();
    // With no text from the inspector the layer keeps "circle(1)"; a missing text must not be
    // taken for an empty script.
    chain.sendAction(QStringLiteral("runScript:"));
    EXPECT_EQ(live->drawScript(), QStringLiteral("circle(1)"));
    EXPECT_TRUE(chain.sendAction(QStringLiteral("test:")));
}

TEST_F(ZVDocumentWindowCommands, TheCanvasPopoverExplainsRelativeOffsetsOnly) {
    ZVPanelRegistry::setFactory(ZVPanelRole::CanvasOptions,
                                [](const ZVPanelContext&) { return std::make_shared<FakeCanvasOptions>(); });
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    ZVPanelRegistry::setFactory(ZVPanelRole::CanvasOptions, {});
    window->show();
    PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
    const std::int32_t before = helper.defaultAttributeDistanceType();
    // Type 2, relative offsets, comes between the two others, so the button and the explanation
    // must be seen both to appear and to go again.
    for (std::int32_t type : {0, 2, 1}) {
        SCOPED_TRACE(type);
        helper.setDefaultAttributeDistanceType(type);
        EXPECT_EQ(window->exportHelperButton()->isVisibleTo(window), type == 2);
        window->canvasClicked();
        ui::Popover* popover = window->canvasPopover();
        ASSERT_TRUE(popover);
        EXPECT_TRUE(popover->isShown());
        QWidget* explanation = popover->findChild<QWidget*>(QStringLiteral("canvasExplainationTextView"));
        ASSERT_TRUE(explanation);
        EXPECT_EQ(explanation->isVisibleTo(popover), type == 2);
        // The same call opens and closes the popover. Closing it here lets the next round open it
        // afresh, with the explanation shown or hidden for the new type.
        window->canvasClicked();
        EXPECT_FALSE(popover->isShown());
    }
    helper.setDefaultAttributeDistanceType(before);
}

// The offset pop-up's choice is the process's distance type: a window composed while
// relative offsets are chosen shows the helper-file button from the start, and every window
// follows a later choice.
TEST_F(ZVDocumentWindowCommands, EveryWindowShowsTheHelperButtonForRelativeOffsets) {
    std::shared_ptr<ns::UserDefaults> defaults = ns::UserDefaults::standardUserDefaults();
    const std::int64_t stored = defaults->integerForKey(QString::fromLatin1(KMPathViewCodeSettings::kOffsetTypeKey));
    PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
    const std::int32_t before = helper.defaultAttributeDistanceType();
    ZVDocumentWindow* first = ZVDocumentController::sharedController().newDocument();
    first->offsetTypeButton()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated(), which QComboBox keeps for a choice by the user,
    // so the signal is emitted by hand.
    emit first->offsetTypeButton()->activated(1);
    // The pop-up's index is not the type itself: index 1 stands for type 2.
    EXPECT_EQ(helper.defaultAttributeDistanceType(), 2);
    ZVDocumentWindow* second = ZVDocumentController::sharedController().newDocument();
    EXPECT_EQ(second->offsetTypeButton()->currentIndex(), 1);
    // isVisibleTo asks whether the button would show if its window did, so the answer does not
    // depend on the window being on screen.
    EXPECT_TRUE(second->exportHelperButton()->isVisibleTo(second));
    EXPECT_TRUE(first->exportHelperButton()->isVisibleTo(first));
    // The choice is made in the second window only; the first must follow through the shared
    // distance type.
    emit second->offsetTypeButton()->activated(0);
    EXPECT_FALSE(first->exportHelperButton()->isVisibleTo(first));
    EXPECT_FALSE(second->exportHelperButton()->isVisibleTo(second));
    // The stored setting and the helper's current type are put back separately, so later tests
    // find both as they were.
    defaults->setInteger(stored, QString::fromLatin1(KMPathViewCodeSettings::kOffsetTypeKey));
    helper.setDefaultAttributeDistanceType(before);
}

TEST_F(ZVDocumentWindowCommands, TheDocumentsReleaseNoteWindowIsMadeOnceAndSendsFeedbackMail) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    // The release-note controller is made at the first request, not with the window; until then
    // this is null.
    EXPECT_FALSE(window->releaseNoteWindowCtrl());
    QAction* item = ui::itemWithAction(window->menuNamed(QStringLiteral("Help")), QStringLiteral("setupReleaseNoteController:"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(window->responderChain().validate(item));
    window->responderChain().sendAction(QStringLiteral("setupReleaseNoteController:"));
    PMReleaseNoteWindowController* controller = window->releaseNoteWindowCtrl();
    ASSERT_TRUE(controller);
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->textView()->toPlainText(), ZVAppDelegate::releaseNoteText());
    // Called directly this time, and the same controller must come back: a second request uses the
    // window that is there.
    window->setupReleaseNoteController();
    EXPECT_EQ(window->releaseNoteWindowCtrl(), controller);

    // Records the addresses it is asked to open, so no mail program starts. The previous workspace
    // is put back right after the call, before an assertion could end the test early.
    auto workspace = std::make_shared<ui::RecordingWorkspace>();
    std::shared_ptr<ui::WorkspaceService> previous = ui::setWorkspace(workspace);
    controller->sendFeedback();
    ui::setWorkspace(previous);
    ASSERT_EQ(workspace->opened.size(), 1u);
    const QUrl mail = workspace->opened.front();
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), PMReleaseNoteWindowController::kFeedbackAddress);
    // The subject is compared in encoded form, where each space is %20; the default toString()
    // would turn them back into spaces.
    EXPECT_TRUE(mail.toString(QUrl::FullyEncoded).contains(QStringLiteral("v%200.8%20Beta%20feedback")));
}

TEST_F(ZVDocumentWindowCommands, OptionDownIsNotedInTheSystemLog) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    std::shared_ptr<spdlog::logger> previous = spdlog::get(ZVDocumentWindow::kSystemLoggerName);
    // spdlog refuses a second logger under a registered name, so the present one is dropped first.
    // It may be null if none was registered. The window exists already, so the test relies on it
    // finding the logger by name when it logs.
    spdlog::drop(ZVDocumentWindow::kSystemLoggerName);
    std::ostringstream written;
    auto logger = std::make_shared<spdlog::logger>(ZVDocumentWindow::kSystemLoggerName,
                                                   std::make_shared<spdlog::sinks::ostream_sink_st>(written));
    spdlog::register_logger(logger);
    ui::Event shift;
    shift.type = ui::EventType::FlagsChanged;
    shift.modifierFlags = ui::kShiftKeyMask;
    window->flagsChanged(shift);
    logger->flush();
    EXPECT_TRUE(written.str().empty());
    // A copy of the Shift event with only the modifier changed, so the line in the log can only be
    // due to the Option key.
    ui::Event option = shift;
    option.modifierFlags = ui::kAlternateKeyMask;
    window->flagsChanged(option);
    logger->flush();
    EXPECT_NE(written.str().find("Alt key Down (again)!"), std::string::npos);
    // The registry would otherwise keep a logger whose sink writes to the local stream `written`,
    // which is gone after the test. The name must also be free before the previous logger can
    // return.
    spdlog::drop(ZVDocumentWindow::kSystemLoggerName);
    if (previous)
        spdlog::register_logger(previous);
}

// Insert Images… centres the chosen drawing on (200, 200), or on the canvas's centre when
// the canvas does not reach that point: there the drawing would be out of sight.
TEST_F(ZVDocumentWindowCommands, InsertImagesPutsTheDrawingWhereTheCanvasShowsIt) {
    const QString file = path(QStringLiteral("bar.svg"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The rectangle's centre, (10 + 20 / 2, 5 + 10 / 2) = (20, 10), is also the centre of the
        // 40 x 20 drawing, so the path's middle tells where the drawing was put. The width of 20
        // checked below is the rectangle's, not the drawing's.
        out.write("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                  "<rect x='10' y='5' width='20' height='10' fill='red'/></svg>");
    }
    struct Case {
        double width, height;
        cg::Point centre;
    };
    // A canvas of 200 x 200 just reaches the point and keeps it. If either side falls short, both
    // coordinates move to the centre: 150 x 400 gives (75, 200), although its height alone would
    // reach.
    for (const Case& c : {Case{1024, 768, {200, 200}}, Case{320, 568, {200, 200}}, Case{200, 200, {200, 200}},
                          Case{100, 100, {50, 50}}, Case{150, 400, {75, 200}}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
        auto canvas = window->canvas();
        canvas->_setScale(1);
        canvas->setFrame({0, 0, c.width, c.height});
        panels_->answer(file);
        window->insertImages();
        ASSERT_EQ(panels_->asked().back().title, QStringLiteral("Insert Images..."));
        // The drawing is on the canvas as soon as insertImages() returns, so there is no wait
        // here, unlike for the pictures in the test further down.
        ASSERT_EQ(canvas->roots().size(), 1u);
        const cg::Rect bounds = canvas->roots().front()->bezierPathBounds();
        EXPECT_DOUBLE_EQ(cg::rectGetMidX(bounds), c.centre.x);
        EXPECT_DOUBLE_EQ(cg::rectGetMidY(bounds), c.centre.y);
        EXPECT_DOUBLE_EQ(bounds.size.width, 20);
        // One step of the Edit menu's Undo takes it out again.
        loop_.endOfEvent();
        QAction* undo = ui::itemWithAction(window->menuNamed(QStringLiteral("Edit")), QStringLiteral("undo:"));
        ASSERT_TRUE(undo);
        EXPECT_TRUE(window->responderChain().validate(undo));
        undo->trigger();
        loop_.endOfEvent();
        EXPECT_TRUE(canvas->roots().empty());
        // Each round ends with its own window, so the next size starts from an empty document with
        // nothing to undo.
        delete window;
    }
}

} // namespace

// Insert Images… takes a picture in each format the panel offers: the chosen file becomes
// one picture layer of its size in points; one that cannot be read warns and adds nothing.
TEST_F(ZVDocumentWindowCommands, InsertImagesTakesEveryPictureFormat) {
    namespace fx = picturefixtures;
    fx::PsdOptions cmyk;
    cmyk.mode = fx::PsdMode::CMYK;
    QImage icon(24, 24, QImage::Format_ARGB32);
    icon.fill(Qt::green);
    // 2835 dots per metre x 0.0254 is about 72 per inch, so the icon's 24 pixels make the 24
    // points expected of the layer.
    icon.setDotsPerMeterX(2835);  // 72 per inch: a pixel is a point
    icon.setDotsPerMeterY(2835);
    QByteArray ico, tiff;
    {
        // The buffers live only in this block and are closed at its end, so both byte arrays are
        // complete before the table below copies them.
        QBuffer b(&ico);
        b.open(QIODevice::WriteOnly);
        icon.save(&b, "ico");
        QBuffer t(&tiff);
        t.open(QIODevice::WriteOnly);
        icon.save(&t, "tiff");
    }
    // The expected size is in points. The .ai case holds PDF bytes, as such a file does when saved
    // with PDF content; the file tried after the loop has none.
    struct Case {
        const char* file;
        QByteArray bytes;
        cg::Size points;
    } cases[] = {
        {"page.pdf", fx::pdf({120, 60}), {120, 60}},
        {"art.ai", fx::pdf({50, 70}), {50, 70}},
        {"mark.eps", fx::eps(60, 30), {60, 30}},
        {"photo.psd", fx::psd(fx::psdSample(), cmyk), {4, 3}},
        {"icon.ico", ico, {24, 24}},
        {"still.gif", cg::Image(icon).representationUsingType(cg::BitmapImageFileType::GIF), {24, 24}},
        {"scan.tiff", tiff, {24, 24}},
    };
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    auto canvas = window->canvas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The same window serves all formats, so the canvas is emptied first; the one layer found
        // below is then this file's.
        canvas->_setPathContainers({});
        const QString file = path(QString::fromLatin1(c.file));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
        }
        panels_->answer(file);
        window->insertImages();
        // A picture may still be being read when insertImages() returns, so its layer is looked
        // for only after this wait.
        canvas->waitForPictures();
        loop_.endOfEvent();
        ASSERT_EQ(canvas->roots().size(), 1u);
        ASSERT_TRUE(canvas->roots().front()->contentsImage());
        EXPECT_EQ(canvas->roots().front()->contentsImage()->size(), c.points);
        EXPECT_EQ(canvas->roots().front()->bezierPathBounds().size, c.points);
    }
    // Removes the last format's layer; otherwise the check that the unreadable file adds nothing
    // could not hold.
    canvas->_setPathContainers({});
    const QString flat = path(QStringLiteral("old.ai"));
    {
        QFile out(flat);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // EPS bytes under an .ai name: the same kind of data is taken as mark.eps above, but as an
        // Illustrator file it lacks the PDF content needed.
        out.write(fx::eps());
    }
    struct Warnings : AlertPresenter {
        // Keeps the text instead of showing an alert, so the test does not wait for someone to
        // dismiss it.
        void showWarning(const QString&, const QString& text) override { texts.push_back(text); }
        std::vector<QString> texts;
    };
    auto warnings = std::make_shared<Warnings>();
    const std::shared_ptr<AlertPresenter> previous = setAlertPresenter(warnings);
    panels_->answer(flat);
    window->insertImages();
    canvas->waitForPictures();
    loop_.endOfEvent();
    // Put back only after the wait, since the warning can come while the picture is being read,
    // and before the checks, one of which can end the test.
    setAlertPresenter(previous);
    EXPECT_TRUE(canvas->roots().empty());
    ASSERT_EQ(warnings->texts.size(), 1u);
    // The text names the file without its folder, then gives the reason after an empty line.
    EXPECT_EQ(warnings->texts[0],
              QStringLiteral("Fail to import \"old.ai\"\n\nThis Illustrator file was saved without PDF content."));
    delete window;
}
