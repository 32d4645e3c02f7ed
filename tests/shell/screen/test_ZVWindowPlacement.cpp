// Document windows on a screen of 1440 × 900 whose windows have a frame: the first window's
// frame fits the screen (its bottom edge, where the timeline's tabs sit, too), and new windows
// cascade from the current one and start again at the top-left corner rather than leave it.
#include "../DocumentUiTestSupport.h"
#include "Screen1440x900.h"

#include "shell/ZVWindowPlacement.h"

#include <QScreen>
#include <QTest>
#include <QWindow>

namespace {

struct FitCase {
    const char* name;
    QSize wanted;
    QMargins frame;
    QRect available;
    QSize fitted;
};

class ZVWindowPlacementFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ZVWindowPlacementFit, TheFrameFitsTheAvailableArea) {
    const FitCase& c = GetParam();
    const QSize fitted = ZVWindowPlacement::fittedSize(c.wanted, c.frame, c.available);
    EXPECT_EQ(fitted, c.fitted);
    EXPECT_TRUE(c.available.contains(QRect(c.available.topLeft(), fitted.grownBy(c.frame))));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZVWindowPlacementFit,
    ::testing::Values(
        // The fault: a client area as large as the screen put the frame's bottom 23 px off it.
        FitCase{"ClientAsLargeAsTheScreen", {1440, 900}, {1, 22, 1, 1}, {0, 0, 1440, 900}, {1438, 877}},
        FitCase{"ScreenWithAPanel", {1440, 900}, {0, 24, 0, 0}, {0, 0, 1440, 868}, {1440, 844}},
        FitCase{"SmallerThanTheScreen", {1024, 700}, {2, 20, 2, 2}, {0, 0, 1920, 1080}, {1024, 700}},
        FitCase{"NoFrameKnownYet", {1440, 900}, {}, {0, 0, 1280, 800}, {1280, 800}}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

struct CascadeCase {
    const char* name;
    QRect current;
    QRect available;
    QPoint placed;
};

class ZVWindowPlacementCascade : public ::testing::TestWithParam<CascadeCase> {};

TEST_P(ZVWindowPlacementCascade, NewWindowsMoveBesideOrWrapToTheTopLeft) {
    const CascadeCase& c = GetParam();
    const QRect placed = ZVWindowPlacement::cascadedFrame(c.current, c.current.size(), c.available);
    EXPECT_EQ(placed.topLeft(), c.placed);
    EXPECT_EQ(placed.size(), c.current.size());
    EXPECT_TRUE(c.available.contains(placed));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZVWindowPlacementCascade,
    ::testing::Values(CascadeCase{"Beside", {100, 80, 800, 600}, {0, 0, 1440, 900}, {150, 110}},
                      CascadeCase{"PastTheRightEdge", {600, 80, 800, 600}, {0, 0, 1440, 900}, {0, 0}},
                      CascadeCase{"PastTheBottomEdge", {100, 280, 800, 600}, {0, 0, 1440, 900}, {0, 0}},
                      // A panel at the top: the corner is below it.
                      CascadeCase{"PastTheEdgeBelowAPanel", {600, 300, 800, 600}, {0, 28, 1440, 872}, {0, 28}},
                      CascadeCase{"AsLargeAsTheScreen", {0, 0, 1440, 900}, {0, 0, 1440, 900}, {0, 0}}),
    [](const ::testing::TestParamInfo<CascadeCase>& info) { return std::string(info.param.name); });

class ZVWindowPlacementWindows : public DocumentWindowTest {
protected:
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    static void settle(ZVDocumentWindow* window) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QApplication::processEvents();
    }
};

TEST_F(ZVWindowPlacementWindows, TheFirstWindowsFrameFitsTheScreen) {
    ASSERT_EQ(available().size(), QSize(1440, 900));
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    settle(window);
    ASSERT_FALSE(window->windowHandle()->frameMargins().isNull()) << "the screen's windows have frames";
    EXPECT_TRUE(available().contains(window->frameGeometry()))
        << "frame " << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "×" << window->frameGeometry().height();
    // As large as the screen allows.
    EXPECT_EQ(window->frameGeometry().size(), available().size());
    // The bottom dock (the timeline's and the code's tabs) ends on the screen.
    const QPoint dockBottom = window->mapToGlobal(QPoint(0, window->height() - 1));
    EXPECT_LE(dockBottom.y(), available().bottom());
}

TEST_F(ZVWindowPlacementWindows, NewWindowsCascadeAndWrapOnTheScreen) {
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    ZVDocumentWindow* first = controller.newDocument();
    settle(first);
    first->resize(900, 620);
    first->move(available().topLeft());
    QApplication::processEvents();
    QRect previous = first->frameGeometry();
    int wrapped = 0;
    for (int i = 0; i < 10; ++i) {
        ZVDocumentWindow* made = controller.newDocument();
        settle(made);
        const QRect frame = made->frameGeometry();
        EXPECT_TRUE(available().contains(frame)) << "window " << i;
        EXPECT_EQ(frame.size(), previous.size()) << "a new window takes the current one's size";
        if (frame.topLeft() == available().topLeft())
            ++wrapped;
        else
            EXPECT_EQ(frame.topLeft(), previous.topLeft() + ZVWindowPlacement::kCascadeOffset) << "window " << i;
        previous = frame;
    }
    // 900 × 620 (and the frame) on 1440 × 900: nine steps of 30 down leave the screen.
    EXPECT_GE(wrapped, 1);
}

} // namespace
