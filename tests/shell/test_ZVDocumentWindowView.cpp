// What the View menu shows and hides, and the keys and wheel that zoom: View > Panels lists
// every panel, checked while it shows, and brings closed ones back; Ctrl+= zooms in like
// Ctrl++, and Ctrl with the wheel zooms about the pointer; the generated-code window closes
// with Ctrl+W and Escape; the File menu's image export shows its panel and never hides it;
// a code export with nothing to export says so.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "codeemit/ui/ZVCodeGeneratorWindow.h"
#include "codegen/ZVCodeGenerator.h"
#include "document/ZVDocument.h"
#include "foundation/ui/ZVSplitView.h"
#include "shell/PMExportViewController.h"
#include "shell/ZVDocumentMenus.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTest>
#include <QWheelEvent>

namespace {

using Panel = ZVDocumentWindow::Panel;

class ZVDocumentWindowView : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        registerExportPanel();
        ZVPanelRegistry::setFactory(ZVPanelRole::BindingPanel,
                                    [](const ZVPanelContext&) { return std::make_shared<LabelPanel<>>(QStringLiteral("bindings")); });
        window = ZVDocumentController::sharedController().newDocument();
    }
    void TearDown() override {
        ZVPanelRegistry::setFactory(ZVPanelRole::ExportPanel, {});
        ZVPanelRegistry::setFactory(ZVPanelRole::BindingPanel, {});
        DocumentWindowTest::TearDown();
    }
    QMenu* panelsMenu() const {
        QMenu* view = window->menuNamed(QStringLiteral("View"));
        return view ? view->findChild<QMenu*>(QStringLiteral("Panels")) : nullptr;
    }
    QAction* panelItem(Panel panel) const {
        return ui::itemWithTag(panelsMenu(), ZVDocumentMenus::kPanelTagBase + int(panel));
    }
    // The menu as it shows: validated first.
    bool itemChecked(Panel panel) const {
        window->responderChain().validateMenu(panelsMenu());
        return panelItem(panel)->isChecked();
    }
    void activate(QWidget* w) {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }

    ZVDocumentWindow* window = nullptr;
};

TEST_F(ZVDocumentWindowView, PanelsListsEveryPanelCheckedWhileItShows) {
    QMenu* panels = panelsMenu();
    ASSERT_NE(panels, nullptr);
    window->responderChain().validateMenu(panels);
    QStringList titles;
    for (QAction* item : panels->actions()) {
        titles << item->text();
        EXPECT_TRUE(item->isCheckable()) << item->text().toStdString();
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    }
    EXPECT_EQ(titles, (QStringList{"Layers", "Animations", "Bindings", "Inspector", "Keyframe", "Timeline", "Code", "Export"}));
    // A new window: everything but the export panel (the inspector shows in its place); the
    // code view is a tab behind the timeline's.
    for (Panel shown : {Panel::Layers, Panel::Animations, Panel::Bindings, Panel::Inspector, Panel::Keyframe,
                        Panel::Timeline, Panel::Code})
        EXPECT_TRUE(itemChecked(shown)) << ZVDocumentWindow::panelTitle(shown).toStdString();
    EXPECT_FALSE(itemChecked(Panel::Export));
}

// Each panel closes from its item and comes back from it; a dock closed with its own button
// is unchecked and comes back from the menu too.
TEST_F(ZVDocumentWindowView, EveryPanelClosesAndComesBackFromItsItem) {
    struct Case {
        Panel panel;
        QWidget* shows;
    };
    const Case cases[] = {
        {Panel::Bindings, window->dock(ZVPanelRole::BindingPanel)},
        {Panel::Inspector, window->dock(ZVPanelRole::PropertyInspector)},
        {Panel::Keyframe, window->dock(ZVPanelRole::KeyframeInspector)},
        {Panel::Timeline, window->dock(ZVPanelRole::Timeline)},
        {Panel::Code, window->codeDock()},
        {Panel::Layers, window->layerSplitView()->widget(0)},
        {Panel::Animations, window->layerSplitView()->widget(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ZVDocumentWindow::panelTitle(c.panel).toStdString());
        const bool before = itemChecked(c.panel);
        panelItem(c.panel)->trigger();
        EXPECT_NE(itemChecked(c.panel), before);
        EXPECT_EQ(c.shows->isVisible(), !before);
        panelItem(c.panel)->trigger();
        EXPECT_EQ(itemChecked(c.panel), before);
        EXPECT_EQ(c.shows->isVisible(), before);
    }
    // Closed by the dock's own close button.
    QDockWidget* timeline = window->dock(ZVPanelRole::Timeline);
    timeline->close();
    EXPECT_FALSE(itemChecked(Panel::Timeline));
    panelItem(Panel::Timeline)->trigger();
    EXPECT_TRUE(timeline->isVisible());
    EXPECT_TRUE(itemChecked(Panel::Timeline));
}

// The left dock holds the layer list and the animation list: it closes with the last of them
// and opens again with the one asked for.
TEST_F(ZVDocumentWindowView, TheLeftDockClosesWithItsLastSection) {
    QDockWidget* left = window->dock(ZVPanelRole::LayerOutline);
    ZVSplitView* split = window->layerSplitView();
    panelItem(Panel::Layers)->trigger();
    EXPECT_TRUE(left->isVisible());
    EXPECT_EQ(split->firstShownSection(), 1) << "the animation list takes the top bar";
    panelItem(Panel::Animations)->trigger();
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(itemChecked(Panel::Layers));
    EXPECT_FALSE(itemChecked(Panel::Animations));
    panelItem(Panel::Animations)->trigger();
    EXPECT_TRUE(left->isVisible());
    EXPECT_TRUE(itemChecked(Panel::Animations));
    EXPECT_FALSE(itemChecked(Panel::Layers));
}

// The inspector and the export panel share the right dock: the export panel shows in place of
// the inspector, and closing it brings the inspector back.
TEST_F(ZVDocumentWindowView, InspectorAndExportShareTheRightDock) {
    QDockWidget* right = window->dock(ZVPanelRole::PropertyInspector);
    EXPECT_EQ(right->windowTitle(), QStringLiteral("Inspector"));
    panelItem(Panel::Export)->trigger();
    EXPECT_EQ(window->rightPanelType(), 1);
    EXPECT_TRUE(window->canvas()->exportMode());
    EXPECT_TRUE(itemChecked(Panel::Export));
    EXPECT_FALSE(itemChecked(Panel::Inspector));
    EXPECT_EQ(right->windowTitle(), QStringLiteral("Export")) << "the dock is titled for what it shows";
    panelItem(Panel::Export)->trigger();
    EXPECT_EQ(right->windowTitle(), QStringLiteral("Inspector"));
    EXPECT_EQ(window->rightPanelType(), 0);
    EXPECT_FALSE(window->canvas()->exportMode());
    EXPECT_TRUE(right->isVisible());
    panelItem(Panel::Inspector)->trigger();
    EXPECT_FALSE(right->isVisible());
    panelItem(Panel::Export)->trigger();
    EXPECT_TRUE(right->isVisible()) << "the export panel opens its dock";
    EXPECT_EQ(window->rightPanelType(), 1);
    panelItem(Panel::Inspector)->trigger();
    EXPECT_EQ(window->rightPanelType(), 0);
    EXPECT_TRUE(itemChecked(Panel::Inspector));
}

// File > Export Images… shows the export panel: again when it shows already (the toolbar's
// Export button is the one that turns back), and with its dock opened when it was closed.
TEST_F(ZVDocumentWindowView, ExportImagesShowsTheExportPanelAndNeverHidesIt) {
    QAction* item = ui::itemWithAction(window->menuNamed(QStringLiteral("File")), QStringLiteral("showExportPanel:"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("Export Images…"));
    QDockWidget* right = window->dock(ZVPanelRole::PropertyInspector);
    right->close();
    for (int i = 0; i < 2; ++i) {
        window->responderChain().validateMenuBar(window->menuBar());
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_EQ(window->rightPanelType(), 1);
        EXPECT_TRUE(window->canvas()->exportMode());
        EXPECT_TRUE(right->isVisible());
        EXPECT_TRUE(window->panel(ZVPanelRole::ExportPanel)->view()->isVisible());
    }
}

// Ctrl+= zooms in as Ctrl++ does, through the zoom table; the zoom field shows the new value.
TEST_F(ZVDocumentWindowView, CtrlEqualsZoomsIn) {
    activate(window);
    window->canvas()->_setScale(1);
    window->canvasWidget()->updateSizeFromCanvas();
    window->refreshZoomPopup();
    window->responderChain().validateMenuBar(window->menuBar());
    QTest::keyClick(window->canvasWidget(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(window->canvas()->scale(), 1.5);
    EXPECT_EQ(window->zoomPopupButton()->currentText(), QStringLiteral("150"));
    window->responderChain().validateMenuBar(window->menuBar());
    QTest::keyClick(window->canvasWidget(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(window->canvas()->scale(), 2.0);
    window->responderChain().validateMenuBar(window->menuBar());
    QTest::keyClick(window->canvasWidget(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(window->canvas()->scale(), 1.5);
    EXPECT_EQ(window->zoomPopupButton()->currentText(), QStringLiteral("150"));
}

// A percentage typed into the zoom field and Return zoom to it, held to the zoom range; text
// that is no number, or leaving with Escape, shows the current zoom again.
TEST_F(ZVDocumentWindowView, TheZoomFieldAppliesATypedPercentage) {
    activate(window);
    window->canvas()->_setScale(2);
    window->canvasWidget()->updateSizeFromCanvas();
    window->refreshZoomPopup();
    QLineEdit* field = window->zoomPopupButton()->lineEdit();
    ASSERT_NE(field, nullptr);
    ASSERT_FALSE(field->isReadOnly());
    struct Case {
        const char* typed;
        Qt::Key key;
        double scale;
        const char* shown;
    } cases[] = {
        {"100", Qt::Key_Return, 1.0, "100"},
        {"150 %", Qt::Key_Enter, 1.5, "150"},
        {"5000", Qt::Key_Return, PMPathView::kMaximumZoomScale, "1000"},
        {"1", Qt::Key_Return, PMPathView::kMinimumZoomScale, "10"},
        {"big", Qt::Key_Return, PMPathView::kMinimumZoomScale, "10"},
        {"300", Qt::Key_Escape, PMPathView::kMinimumZoomScale, "10"},
    };
    for (const Case& c : cases) {
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        QTest::keyClick(field, c.key);
        EXPECT_EQ(window->canvas()->scale(), c.scale) << c.typed;
        EXPECT_EQ(window->zoomPopupButton()->currentText(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(window->canvasWidget()->width(), int(std::lround(window->canvas()->frame().size.width))) << c.typed;
    }
}

// Ctrl with the wheel over the canvas: a step of the zoom table per notch (up zooms in), the
// canvas point under the pointer stays under it, and the zoom field follows. Without Ctrl
// the wheel does not zoom.
TEST_F(ZVDocumentWindowView, CtrlWheelZoomsAboutThePointerThroughTheZoomTable) {
    activate(window);
    KMPathCanvasWidget* canvas = window->canvasWidget();
    QWidget* viewport = window->scrollView()->viewport();
    window->canvas()->_setScale(4);
    canvas->updateSizeFromCanvas();
    QApplication::processEvents();
    ASSERT_GT(canvas->width(), viewport->width()) << "the canvas is larger than what shows of it";
    const QPoint pointer(viewport->width() / 3, viewport->height() / 2);
    auto underPointer = [&] {
        return QPointF(canvas->mapFrom(viewport, pointer)) / window->canvas()->scale();
    };
    auto wheel = [&](int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at = canvas->mapFrom(viewport, pointer);
        QWheelEvent event(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas, &event);
    };
    struct Step {
        int delta;
        double scale;
        const char* field;
    };
    const QPointF point = underPointer();
    for (const Step& step : {Step{120, 4.5, "450"}, Step{120, 5.0, "500"}, Step{-120, 4.5, "450"},
                             // Half notches (smooth wheels) add up to one step.
                             Step{60, 4.5, "450"}, Step{60, 5.0, "500"}, Step{-240, 4.0, "400"}}) {
        wheel(step.delta, Qt::ControlModifier);
        EXPECT_EQ(window->canvas()->scale(), step.scale) << step.delta;
        EXPECT_EQ(window->zoomPopupButton()->currentText(), QString::fromLatin1(step.field));
        EXPECT_NEAR(underPointer().x(), point.x(), 1.0 / window->canvas()->scale() + 1e-9);
        EXPECT_NEAR(underPointer().y(), point.y(), 1.0 / window->canvas()->scale() + 1e-9);
    }
    wheel(120, Qt::NoModifier);
    EXPECT_EQ(window->canvas()->scale(), 4.0) << "without Ctrl the wheel scrolls";
}

TEST_F(ZVDocumentWindowView, TheGeneratedCodeWindowClosesWithCtrlWAndEscape) {
    struct CloseKey {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    for (const CloseKey& close : {CloseKey{Qt::Key_W, Qt::ControlModifier}, CloseKey{Qt::Key_Escape, Qt::NoModifier}}) {
        const Qt::Key key = close.key;
        const Qt::KeyboardModifiers modifiers = close.modifiers;
        window->showCodeGeneratorWindow();
        ZVCodeGeneratorWindow* code = window->findChild<ZVCodeGeneratorWindow*>();
        ASSERT_NE(code, nullptr);
        activate(code);
        QTest::keyClick(code->textView(), key, modifiers);
        EXPECT_FALSE(code->isVisible()) << QKeySequence(modifiers | key).toString().toStdString();
        EXPECT_TRUE(window->isVisible()) << "the document window stays";
    }
}

// The language is chosen beside the platform pop-up or in the generated-code window; the code
// view and the window's file tabs follow at once, the document is changed, and the choice is
// saved with it and comes back when it opens.
TEST_F(ZVDocumentWindowView, TheLanguageIsAChosenCodeOptionOfTheDocument) {
    window->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
    loop_.endOfEvent();
    window->setCodeViewShown(true);
    window->canvas()->updateCodeTextForceUpdate(true, false);
    loop_.endOfEvent();
    QComboBox* language = window->languageButton();
    ASSERT_TRUE(language);
    EXPECT_EQ(language->currentText(), QStringLiteral("Swift")) << "a new document starts in Swift";
    EXPECT_TRUE(window->codeTextView()->toPlainText().contains(QStringLiteral("import UIKit")));
    window->showCodeGeneratorWindow();
    ZVCodeGeneratorWindow* code = window->findChild<ZVCodeGeneratorWindow*>();
    ASSERT_TRUE(code);
    EXPECT_EQ(code->headerSegment()->count(), 2);

    const QString file = path(QStringLiteral("objc.zv"));
    panels_->answer(file);
    ASSERT_TRUE(window->save());
    ASSERT_FALSE(window->isDocumentEdited());
    language->setCurrentIndex(0);
    emit language->activated(0);
    loop_.endOfEvent();
    EXPECT_EQ(window->canvas()->sceneCodeGenerator()->languageType(), ZVCodeLanguageObjC);
    EXPECT_TRUE(window->isDocumentEdited());
    EXPECT_EQ(code->headerSegment()->count(), 4);
    EXPECT_EQ(code->headerSegment()->tabText(1), QStringLiteral("CustomView.h"));
    EXPECT_EQ(code->languagePopup()->currentText(), QStringLiteral("Objective-C"));
    EXPECT_TRUE(window->codeTextView()->toPlainText().contains(QStringLiteral("@implementation")));
    EXPECT_TRUE(code->textView()->toPlainText().contains(QStringLiteral("@implementation")));

    // Back to Swift from the generated-code window: the button bar follows.
    code->languagePopup()->setCurrentIndex(1);
    emit code->languagePopup()->activated(1);
    loop_.endOfEvent();
    EXPECT_EQ(language->currentText(), QStringLiteral("Swift"));
    EXPECT_EQ(code->headerSegment()->count(), 2);
    EXPECT_TRUE(code->textView()->toPlainText().contains(QStringLiteral("import UIKit")));

    // Objective-C saved, and read back into a window of its own.
    language->setCurrentIndex(0);
    emit language->activated(0);
    loop_.endOfEvent();
    ASSERT_TRUE(window->save());
    delete window;
    window = nullptr;
    ZVDocumentWindow* opened = ZVDocumentController::sharedController().openDocument(file);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->canvas()->sceneCodeGenerator()->languageType(), ZVCodeLanguageObjC);
    EXPECT_EQ(opened->languageButton()->currentText(), QStringLiteral("Objective-C"));
    EXPECT_FALSE(opened->isDocumentEdited());
}

// Export Code on a document with nothing in it says so, as the export panel does, instead of
// asking for a folder; so does Export Code Again (the last export's files stay).
TEST_F(ZVDocumentWindowView, ExportingTheCodeOfAnEmptyDocumentSaysThereIsNothingToExport) {
    ASSERT_TRUE(window->canvas()->roots().empty());
    window->document().setExportPath(folder_.path());
    ZVDocumentWindow::trustExportFolder(folder_.path());
    for (const char* action : {"exportCodeFile:", "exportCodeAgain:"}) {
        SCOPED_TRACE(action);
        alerts_->answer(0);
        ASSERT_TRUE(window->responderChain().sendAction(QString::fromLatin1(action)));
        ASSERT_FALSE(alerts_->asked().empty());
        EXPECT_EQ(alerts_->asked().back().messageText, QStringLiteral("Warning"));
        EXPECT_EQ(alerts_->asked().back().informativeText, QStringLiteral("No object(s) to export."));
    }
    EXPECT_TRUE(panels_->asked().empty()) << "no folder is asked for";
    EXPECT_TRUE(QDir(folder_.path()).entryList(QDir::Files).isEmpty());
    ZVDocumentWindow::forgetTrustedExportFoldersForTesting();
}

} // namespace
