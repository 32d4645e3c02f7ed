// The text editor over a text layer, driven through the canvas widget as a user does: a double
// click or Return opens it, typing edits the text and arms no tool, Escape or a press beside it
// ends it, the text changed in one undo step.
#include "CanvasTestSupport.h"

#include "platform/ca/TextLayer.h"

#include "canvas/KMPathCanvasWidget.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace canvastest;

namespace {

class KMPathCanvasTextOverlay : public CanvasTest {
protected:
    KMPathCanvasTextOverlay() {
        canvas->setScale(1);
        layout = new QVBoxLayout(&window);
        widget = new KMPathCanvasWidget(canvas, &window);
        layout->addWidget(widget);
        // A window shortcut of a plain letter, as a menu may have: typing never reaches it.
        shortcut = new QAction(&window);
        shortcut->setShortcut(QKeySequence(Qt::Key_R));
        shortcut->setShortcutContext(Qt::WindowShortcut);
        window.addAction(shortcut);
        QObject::connect(shortcut, &QAction::triggered, shortcut, [this] { ++shortcutsFired; });
        window.show();
        QApplication::processEvents();
        text = ZVPathGroup::pathTextWithText(QStringLiteral("Hello"), {20, 200, 120, 40}, {0, 0, 400, 300});
        text->setNameWithoutNotification(QStringLiteral("label"));
        canvas->addPathContainerss({text});
        canvas->selectPathContainers({text});
        endEvent();
        canvas->undoManager()->removeAllActions();
        loop.advance(5);
    }
    ~KMPathCanvasTextOverlay() override {
        canvas->endModifyingTextPathGroup();
        delete widget;
    }
    // Widget pixels (y down) of a canvas point (y up).
    QPoint at(cg::Point p) const { return {int(p.x), int(widget->height() - p.y)}; }
    void doubleClick(cg::Point p) {
        QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(at(p)), widget->mapToGlobal(QPointF(at(p))), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        endEvent();
    }
    // A press tracked to its release, which is already on its way.
    void click(cg::Point p) {
        const QPointF local(at(p));
        const QPointF global = widget->mapToGlobal(local);
        QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, local, global, Qt::LeftButton,
                                                            Qt::NoButton, Qt::NoModifier));
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        endEvent();
    }

    QWidget window;
    QVBoxLayout* layout = nullptr;
    KMPathCanvasWidget* widget = nullptr;
    QAction* shortcut = nullptr;
    int shortcutsFired = 0;
    std::shared_ptr<ZVPathGroup> text;
};

TEST_F(KMPathCanvasTextOverlay, ADoubleClickEditsTheTextAndEscapeEndsItInOneUndoStep) {
    ASSERT_EQ(widget->textOverlay(), nullptr);
    doubleClick({60, 220});
    QTextEdit* editor = widget->textOverlay();
    ASSERT_NE(editor, nullptr) << "a double click on the selected text layer opens the editor";
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Hello"));
    EXPECT_EQ(canvas->modifyingTextPathGroup(), text);
    // Over the layer's bounds, in widget pixels.
    const cg::Rect b = text->bezierPathBounds();
    EXPECT_TRUE(editor->geometry().contains(at({b.origin.x + 2, b.origin.y + b.size.height / 2})));

    // The whole text is selected: typing replaces it. Letters of the tools (R, T, O, V, E, W,
    // L) and digits are text here, and no window shortcut takes them.
    QTest::keyClicks(editor, QStringLiteral("Row 1 TOVEWL"));
    endEvent();
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("Row 1 TOVEWL"));
    EXPECT_EQ(canvas->roots().size(), 1u) << "typing made no layer";
    EXPECT_FALSE(canvas->isAddingShape()) << "typing armed no tool";
    EXPECT_EQ(shortcutsFired, 0);
    EXPECT_EQ(text->text(), QStringLiteral("Hello")) << "the layer changes when the editing ends";

    QTest::keyClick(editor, Qt::Key_Escape);
    endEvent();
    QApplication::processEvents();
    EXPECT_EQ(widget->textOverlay(), nullptr);
    EXPECT_FALSE(canvas->modifyingTextPathGroup());
    EXPECT_EQ(text->text(), QStringLiteral("Row 1 TOVEWL"));
    EXPECT_EQ(canvas->selectedPathContainers().size(), 1u) << "Escape left the selection alone";
    ASSERT_TRUE(canvas->undoManager()->canUndo());
    canvas->undoManager()->undo();
    EXPECT_EQ(text->text(), QStringLiteral("Hello"));
    EXPECT_FALSE(canvas->undoManager()->canUndo()) << "one undo step";
}

TEST_F(KMPathCanvasTextOverlay, ReturnOpensTheEditorAndAPressBesideItEndsIt) {
    QTest::keyClick(widget, Qt::Key_Return);
    endEvent();
    QTextEdit* editor = widget->textOverlay();
    ASSERT_NE(editor, nullptr) << "Return on the one selected text layer opens the editor";
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Bye"));
    // Return inside the editor is a new line, not the canvas's Return.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("now"));
    click({380, 20});
    QApplication::processEvents();
    EXPECT_EQ(widget->textOverlay(), nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Bye\nnow"));
    canvas->undoManager()->undo();
    EXPECT_EQ(text->text(), QStringLiteral("Hello"));
}

TEST_F(KMPathCanvasTextOverlay, OnlyOneSelectedTextLayerIsEdited) {
    auto shape = rectLayer(QStringLiteral("box"), {200, 20, 60, 60});
    canvas->addPathContainerss({shape});
    // A shape layer: a double click does not open the editor.
    canvas->selectPathContainers({shape});
    endEvent();
    doubleClick({230, 50});
    EXPECT_EQ(widget->textOverlay(), nullptr);
    canvas->setVertexMode(false);
    // Two layers selected: Return opens nothing.
    canvas->selectPathContainers({text, shape});
    endEvent();
    QTest::keyClick(widget, Qt::Key_Return);
    endEvent();
    EXPECT_EQ(widget->textOverlay(), nullptr);
}

// Typing a line longer than the box widens the box to hold it, in the same undo step as the
// text; the editor shows the layer's alignment.
TEST_F(KMPathCanvasTextOverlay, TypedTextThatNoLongerFitsWidensItsBoxInTheSameUndoStep) {
    text->setTextAlignment(1);
    endEvent();
    canvas->undoManager()->removeAllActions();
    const cg::Rect before = text->bezierPathBounds();
    doubleClick({60, 220});
    QTextEdit* editor = widget->textOverlay();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->document()->defaultTextOption().alignment() & Qt::AlignHCenter)
        << "the editor shows the centred text centred";
    QTest::keyClicks(editor, QStringLiteral("A line of text much longer than its box"));
    QTest::keyClick(editor, Qt::Key_Escape);
    endEvent();
    QApplication::processEvents();
    ASSERT_EQ(text->text(), QStringLiteral("A line of text much longer than its box"));
    ASSERT_TRUE(std::dynamic_pointer_cast<ca::TextLayer>(text->existingLayer()));
    const std::optional<QSizeF> extent = ca::textExtent(*std::dynamic_pointer_cast<ca::TextLayer>(text->existingLayer()));
    ASSERT_TRUE(extent);
    ASSERT_GT(extent->width(), before.size.width) << "the fixture's line is longer than the box";
    const cg::Rect after = text->bezierPathBounds();
    EXPECT_GE(after.size.width, extent->width());
    EXPECT_GE(after.size.height, extent->height());

    ASSERT_TRUE(canvas->undoManager()->canUndo());
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_EQ(text->text(), QStringLiteral("Hello"));
    EXPECT_EQ(text->bezierPathBounds(), before);
    EXPECT_FALSE(canvas->undoManager()->canUndo()) << "one undo step";
}

} // namespace
