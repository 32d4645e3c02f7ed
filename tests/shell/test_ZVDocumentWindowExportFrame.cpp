// The export frame in a document window, driven as a user does with the toolbar and the mouse:
// showing and hiding the Export panel is looking, not changing (no undo step, the document stays
// unchanged), while each change of the frame is one named undo step that changes the document;
// a drawing tool chosen while the frame shows leaves export-frame mode and draws. The frame is
// kept with the document, and with nothing selected the panel frames the whole scene.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "foundation/ui/PMToolbar.h"
#include "inspector/InspectorPanels.h"
#include "platform/ns/UndoManager.h"
#include "platform/ui/ResponderChain.h"
#include "shell/PMExportViewController.h"
#include "timeline/ZVAnimatorPanelViewController.h"

#include <QAction>
#include <functional>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

class ZVDocumentWindowExportFrame : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        registerInspectorPanels();
        registerTimelinePanel();
        registerExportPanel();
        window = newShownWindowAtZoom1();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        canvas = window->canvas();
        auto layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>({40, 40, 60, 40}, canvas->frame());
        canvas->addPathContainerss({layer});
        loop_.endOfEvent();
        settle();
        canvas->undoManager()->removeAllActions();
        window->markClean();
    }
    void TearDown() override {
        DocumentWindowTest::TearDown();
        unregisterPanels();
    }
    void settle() { settleInSteps(0.5); }
    // A click on the main toolbar's button of that title.
    void toolbarButton(const QString& title) {
        QToolBar* bar = window->mainToolbar();
        QWidget* button = nullptr;
        for (QAction* action : bar->actions())
            if (action->text() == title)
                button = bar->widgetForAction(action);
        ASSERT_TRUE(button) << title.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        loop_.endOfEvent();
        settle();
    }
    QPoint widgetPoint(cg::Point p) const { return QPoint(int(p.x), window->canvasWidget()->height() - int(p.y)); }
    // A press at `from`, a move to `to` and the release there (canvas points, y up); the press
    // tracks the pointer, so the move and the release come while it waits.
    void drag(cg::Point from, cg::Point to) {
        QWidget* w = window->canvasWidget();
        const QPoint a = widgetPoint(from), b = widgetPoint(to);
        queueDragAfterPress(w, a, b,
                            [](QWidget* on, QPoint at) { QTest::mouseRelease(on, Qt::LeftButton, Qt::NoModifier, at); });
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, a, 600);
        loop_.endOfEvent();
        settle();
    }
    QString undoTitle() const {
        const auto& undo = canvas->undoManager();
        return undo->canUndo() ? undo->undoActionName() : QStringLiteral("(nothing)");
    }

    ZVDocumentWindow* window = nullptr;
    std::shared_ptr<KMPathView> canvas;
};

TEST_F(ZVDocumentWindowExportFrame, ShowingThePanelChangesNothingAndEachFrameChangeIsOneNamedStep) {
    // Shown and hidden with its toolbar button, and with File > Export Images… and Escape.
    toolbarButton(QStringLiteral("Export"));
    ASSERT_TRUE(canvas->exportMode());
    EXPECT_EQ(undoTitle().toStdString(), "(nothing)");
    EXPECT_FALSE(window->isDocumentEdited());
    const cg::Rect shown = canvas->currentExportFrame();
    toolbarButton(QStringLiteral("Export"));
    ASSERT_FALSE(canvas->exportMode());
    EXPECT_EQ(undoTitle().toStdString(), "(nothing)");
    EXPECT_FALSE(window->isDocumentEdited());
    window->showExportPanel();
    loop_.endOfEvent();
    QTest::keyClick(window->canvasWidget(), Qt::Key_Escape);
    loop_.endOfEvent();
    settle();
    EXPECT_FALSE(canvas->exportMode());
    EXPECT_EQ(undoTitle().toStdString(), "(nothing)");
    EXPECT_FALSE(window->isDocumentEdited()) << "closing the untouched document asks nothing";

    // The frame dragged: one step, and the document changed.
    toolbarButton(QStringLiteral("Export"));
    ASSERT_TRUE(canvas->exportMode());
    const cg::Rect before = canvas->currentExportFrame();
    ASSERT_EQ(before, shown);
    drag({cg::rectGetMidX(before), cg::rectGetMidY(before)}, {cg::rectGetMidX(before) + 30, cg::rectGetMidY(before) + 20});
    EXPECT_EQ(canvas->currentExportFrame().origin.x, before.origin.x + 30);
    EXPECT_EQ(undoTitle().toStdString(), "Move Export Frame");
    EXPECT_EQ(canvas->undoManager()->undoCount(), 1u);
    EXPECT_TRUE(window->isDocumentEdited());
    // Its X typed in the export panel: one more.
    auto panel = std::dynamic_pointer_cast<PMExportViewController>(window->panel(ZVPanelRole::ExportPanel));
    ASSERT_TRUE(panel);
    QLineEdit* x = nullptr;
    for (QLineEdit* field : panel->view()->findChildren<QLineEdit*>())
        if (field->objectName() == QStringLiteral("currentX"))
            x = field;
    ASSERT_TRUE(x);
    x->setFocus();
    x->selectAll();
    QTest::keyClicks(x, QStringLiteral("12"));
    QTest::keyClick(x, Qt::Key_Return);
    loop_.endOfEvent();
    settle();
    EXPECT_EQ(canvas->currentExportFrame().origin.x, 12);
    EXPECT_EQ(undoTitle().toStdString(), "Export Frame");
    EXPECT_EQ(canvas->undoManager()->undoCount(), 2u);
    // Undo brings each frame back.
    canvas->undoManager()->undo();
    EXPECT_EQ(canvas->currentExportFrame().origin.x, before.origin.x + 30);
    canvas->undoManager()->undo();
    EXPECT_EQ(canvas->currentExportFrame(), before);
    EXPECT_FALSE(window->isDocumentEdited());
}

// Showing the vertices, free transform or the export frame (from the View menu, the toolbar
// and Escape), on the selected layer and back, is looking: nothing to undo, and the document
// stays as it was.
TEST_F(ZVDocumentWindowExportFrame, DisplayModesAreNoChangeOfTheDocument) {
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    loop_.endOfEvent();
    canvas->undoManager()->removeAllActions();
    window->markClean();
    auto trigger = [&](const char* action) {
        QAction* item = ui::itemWithAction(window->menuNamed(QStringLiteral("View")), QString::fromLatin1(action));
        ASSERT_TRUE(item) << action;
        item->trigger();
        loop_.endOfEvent();
        settle();
    };
    struct Case {
        const char* what;
        std::function<void()> on, off;
        std::function<bool()> shown;
    } cases[] = {
        {"vertices", [&] { trigger("vertexButtonClicked:"); }, [&] { trigger("vertexButtonClicked:"); },
         [&] { return canvas->vertexMode(); }},
        {"vertices, left with Escape", [&] { trigger("vertexButtonClicked:"); },
         [&] {
             window->canvasWidget()->setFocus();
             QTest::keyClick(window, Qt::Key_Escape);
             loop_.endOfEvent();
             settle();
         },
         [&] { return canvas->vertexMode(); }},
        {"free transform", [&] { trigger("showHideTransform:"); }, [&] { trigger("showHideTransform:"); },
         [&] { return canvas->transformMode(); }},
        {"the export frame", [&] { toolbarButton(QStringLiteral("Export")); },
         [&] { toolbarButton(QStringLiteral("Export")); }, [&] { return canvas->exportMode(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
        loop_.endOfEvent();
        c.on();
        ASSERT_TRUE(c.shown());
        EXPECT_EQ(undoTitle().toStdString(), "(nothing)");
        EXPECT_FALSE(window->isDocumentEdited());
        c.off();
        ASSERT_FALSE(c.shown());
        EXPECT_EQ(undoTitle().toStdString(), "(nothing)");
        EXPECT_FALSE(window->isDocumentEdited());
    }
}

// With nothing selected the Export panel frames the whole scene: its frame is never 0 x 0, and
// Export Images… asks for a folder instead of warning that there is nothing to export.
TEST_F(ZVDocumentWindowExportFrame, WithNothingSelectedThePanelFramesTheWholeScene) {
    auto second = PMPathGroup::pathRectWithFrame<ZVPathGroup>({200, 150, 30, 20}, canvas->frame());
    canvas->addPathContainerss({second});
    canvas->changeSelectionIndexPaths({});
    loop_.endOfEvent();
    settle();
    canvas->undoManager()->removeAllActions();
    window->markClean();
    toolbarButton(QStringLiteral("Export"));
    ASSERT_TRUE(canvas->exportMode());
    const cg::Rect frame = canvas->currentExportFrame();
    EXPECT_EQ(frame, canvas->precisionBoundOfPathContainers(canvas->roots()));
    EXPECT_EQ(canvas->toExportPathContainers().size(), 2u);
    auto panel = std::dynamic_pointer_cast<PMExportViewController>(window->panel(ZVPanelRole::ExportPanel));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->currentWidth(), frame.size.width);
    EXPECT_EQ(panel->currentHeight(), frame.size.height);
    EXPECT_FALSE(window->isDocumentEdited());
    panels_->cancel();
    panel->exportSelection();
    EXPECT_EQ(panels_->asked().size(), 1u) << "a folder is asked for";
    EXPECT_TRUE(alerts_->asked().empty()) << "no warning";
}

// The export frame the user set is kept with the document: saved, read back exactly and shown
// again when the Export panel opens; a document saved before any frame was set has none.
TEST_F(ZVDocumentWindowExportFrame, TheExportFrameIsSavedAndReadBack) {
    toolbarButton(QStringLiteral("Export"));
    const cg::Rect before = canvas->currentExportFrame();
    // A little: the layer stays within the frame's margin.
    drag({cg::rectGetMidX(before), cg::rectGetMidY(before)}, {cg::rectGetMidX(before) + 3, cg::rectGetMidY(before) + 2});
    const cg::Rect moved = canvas->currentExportFrame();
    ASSERT_EQ(moved.origin.x, before.origin.x + 3);
    EXPECT_TRUE(window->isDocumentEdited());
    const QString file = path(QStringLiteral("framed.zv"));
    ASSERT_TRUE(window->saveTo(file));
    delete window;
    window = nullptr;

    ZVDocumentWindow* reopened = ZVDocumentWindow::openDocument(file);
    ASSERT_TRUE(reopened);
    loop_.endOfEvent();
    settle();
    std::shared_ptr<KMPathView> again = reopened->canvas();
    EXPECT_EQ(again->documentExportFrame(), std::optional<cg::Rect>(moved));
    EXPECT_FALSE(reopened->isDocumentEdited());
    reopened->showExportPanel();
    loop_.endOfEvent();
    settle();
    ASSERT_TRUE(again->exportMode());
    EXPECT_EQ(again->currentExportFrame(), moved);
    EXPECT_EQ(again->toExportPathContainers().size(), 1u);
    EXPECT_FALSE(reopened->isDocumentEdited());

    // A document whose frame was never set reads back with none.
    ZVDocumentWindow* plain = ZVDocumentController::sharedController().newDocument();
    plain->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
    loop_.endOfEvent();
    const QString plainFile = path(QStringLiteral("plain.zv"));
    ASSERT_TRUE(plain->saveTo(plainFile));
    delete plain;
    ZVDocumentWindow* plainAgain = ZVDocumentWindow::openDocument(plainFile);
    ASSERT_TRUE(plainAgain);
    EXPECT_FALSE(plainAgain->canvas()->documentExportFrame().has_value());
}

// Each drawing tool of the toolbar, chosen while the export frame shows, ends export-frame mode
// (the inspector comes back) and the next drag draws a layer; the frame stays where it was.
TEST_F(ZVDocumentWindowExportFrame, ChoosingADrawingToolLeavesExportFrameModeAndDraws) {
    struct Case {
        const char* tool;
        bool fromToolbar;
        const char* action;
    };
    const Case cases[] = {
        {"Rectangle", true, nullptr}, {"Oval", true, nullptr}, {"Star", true, nullptr},
        {"Text", true, nullptr},      {"Layer", true, nullptr}, {"Pen", false, "addNewCurve:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        toolbarButton(QStringLiteral("Export"));
        ASSERT_TRUE(canvas->exportMode());
        ASSERT_EQ(window->rightPanelType(), 1);
        const cg::Rect frame = canvas->currentExportFrame();
        const std::size_t layers = canvas->roots().size();
        if (c.fromToolbar) {
            toolbarButton(QString::fromLatin1(c.tool));
        } else {
            QAction* item = ui::itemWithAction(window->menuNamed(QStringLiteral("Layer")), QString::fromLatin1(c.action));
            ASSERT_TRUE(item);
            item->trigger();
            loop_.endOfEvent();
            settle();
        }
        EXPECT_FALSE(canvas->exportMode());
        EXPECT_EQ(window->rightPanelType(), 0) << "the inspector again";

        drag({200, 200}, {260, 250});
        EXPECT_EQ(canvas->currentExportFrame(), frame) << "the frame did not move";
        if (c.fromToolbar)
            EXPECT_EQ(canvas->roots().size(), layers + 1) << "a layer drawn";
        else
            EXPECT_TRUE(canvas->isAddingShape()) << "the pen's first point";
        QTest::keyClick(window->canvasWidget(), Qt::Key_Return);
        loop_.endOfEvent();
        settle();
    }
}

} // namespace
