// The export frame in a document window, driven as a user does with the toolbar and the mouse:
// showing and hiding the Export panel is looking, not changing (no undo step, the document stays
// unchanged), while each change of the frame is one named undo step that changes the document;
// a drawing tool chosen while the frame shows leaves export-frame mode and draws.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "foundation/ui/PMToolbar.h"
#include "inspector/InspectorPanels.h"
#include "platform/ns/UndoManager.h"
#include "platform/ui/ResponderChain.h"
#include "shell/PMExportViewController.h"
#include "timeline/ZVAnimatorPanelViewController.h"

#include <QAction>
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
        QTimer::singleShot(10, w, [w, a, b] {
            const QPoint mid = (a + b) / 2;
            QMouseEvent m1(QEvent::MouseMove, QPointF(mid), QPointF(w->mapToGlobal(mid)), Qt::NoButton, Qt::LeftButton,
                           Qt::NoModifier);
            QApplication::sendEvent(w, &m1);
            QTimer::singleShot(10, w, [w, b] {
                QMouseEvent m2(QEvent::MouseMove, QPointF(b), QPointF(w->mapToGlobal(b)), Qt::NoButton, Qt::LeftButton,
                               Qt::NoModifier);
                QApplication::sendEvent(w, &m2);
                QTimer::singleShot(10, w, [w, b] { QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, b); });
            });
        });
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
