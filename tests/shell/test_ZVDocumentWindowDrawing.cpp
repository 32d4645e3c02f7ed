// Drawing on the canvas of a document window with the mouse and keys, as a user does: the line
// tool's clicks and Delete while the line is drawn.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ui/ResponderChain.h"
#include "support/PathOutlineText.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {

class ZVDocumentWindowDrawing : public DocumentWindowTest {};

// Each click of the line tool adds one point, the new segment running on from the last point;
// Delete takes back the last point only, down to the first, and the next click puts a point
// where the removed one was. The Edit menu's Delete is available while the line is drawn.
TEST_F(ZVDocumentWindowDrawing, LineToolClicksAddPointsAndDeleteTakesTheLastBack) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    window->resize(1400, 900);
    window->show();
    std::shared_ptr<KMPathView> canvas = window->canvas();
    canvas->setScale(1);
    KMPathCanvasWidget* widget = window->canvasWidget();
    widget->updateSizeFromCanvas();
    QApplication::processEvents();
    const int h = widget->height();
    auto click = [&](int x, int y) {
        // Far enough apart in time that no two clicks make a double click.
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(x, h - y), 600);
        loop_.endOfEvent();
    };
    auto outline = [&] {
        return canvas->roots().size() == 1 ? pathOutlineText(canvas->roots()[0]->bezierPath()) : std::string("no line");
    };
    auto pressDelete = [&] {
        QTest::keyClick(widget, Qt::Key_Backspace);
        loop_.endOfEvent();
    };
    QAction* deleteItem = ui::itemWithAction(window->menuNamed(QStringLiteral("Edit")), QStringLiteral("delete:"));
    ASSERT_TRUE(deleteItem);

    canvas->addNewLine();
    EXPECT_FALSE(window->responderChain().validate(deleteItem)) << "nothing to delete yet";
    click(10, 10);
    EXPECT_EQ(outline(), "M10,10 L10,10");
    click(50, 10);
    EXPECT_EQ(outline(), "M10,10 L50,10");
    click(50, 50);
    EXPECT_EQ(outline(), "M10,10 L50,10 L50,50");
    click(100, 100);
    EXPECT_EQ(outline(), "M10,10 L50,10 L50,50 L100,100");
    EXPECT_TRUE(canvas->isAddingShape());
    EXPECT_TRUE(window->responderChain().validate(deleteItem));

    pressDelete();
    EXPECT_EQ(outline(), "M10,10 L50,10 L50,50") << "the last point only";
    pressDelete();
    EXPECT_EQ(outline(), "M10,10 L50,10");
    pressDelete();
    EXPECT_EQ(outline(), "M10,10 L10,10");
    pressDelete();
    EXPECT_EQ(outline(), "M10,10 L10,10") << "the first point stays";
    EXPECT_TRUE(canvas->isAddingShape()) << "still drawing";

    click(80, 20);
    EXPECT_EQ(outline(), "M10,10 L80,20");
    click(80, 60);
    EXPECT_EQ(outline(), "M10,10 L80,20 L80,60");
    deleteItem->trigger();
    loop_.endOfEvent();
    EXPECT_EQ(outline(), "M10,10 L80,20") << "from the Edit menu too";
    click(120, 60);
    EXPECT_EQ(outline(), "M10,10 L80,20 L120,60");

    QTest::keyClick(widget, Qt::Key_Return);
    loop_.endOfEvent();
    EXPECT_FALSE(canvas->isAddingShape());
    EXPECT_EQ(outline(), "M10,10 L80,20 L120,60") << "the line is kept as drawn";
}

} // namespace
