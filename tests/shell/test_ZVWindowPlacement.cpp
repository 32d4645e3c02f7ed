// Window placement where the window manager draws no frame (the offscreen platform's
// default): the first placement keeps the window on the screen, and a second later the user
// may move it anywhere, partly off the screen too. (tests/shell/screen: with frames.)
#include "DocumentUiTestSupport.h"

#include <QScreen>
#include <QTest>

namespace {

class ZVWindowPlacementUnframed : public DocumentWindowTest {};

TEST_F(ZVWindowPlacementUnframed, AfterItsFirstPlacementTheUserMovesTheWindowAnywhere) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect available = window->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(window->frameGeometry()));
    QTest::qWait(1100);
    const QPoint partlyOff = available.bottomRight() - QPoint(100, 100);
    window->move(partlyOff);
    QApplication::processEvents();
    EXPECT_EQ(window->pos(), partlyOff) << "placed where the user put it";
}

} // namespace
