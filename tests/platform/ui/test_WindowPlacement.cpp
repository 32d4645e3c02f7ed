// Where popovers, sheets and dialogs open: beside their control, at the top centre of their
// window or centred on it, and always wholly inside the screen's available area; and a dialog
// placed as it shows, at the size it takes as it shows.
#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QRect kScreen(0, 0, 1440, 900);

TEST(WindowPlacement, BesideAControlAtEachEdge) {
    const QRect anchor(100, 100, 20, 10); // right() 119, bottom() 109, centre (109, 104)
    const QSize size(40, 30);
    struct Case {
        ui::Edge edge;
        QPoint expected;
    } cases[] = {
        {ui::Edge::MaxX, {124, 89}},
        {ui::Edge::MinX, {56, 89}},
        {ui::Edge::MaxY, {89, 114}},
        {ui::Edge::MinY, {89, 66}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::placementBeside(anchor, size, c.edge), c.expected) << int(c.edge);
}

// On a 1440 x 900 screen a window that has no room at its edge opens at the opposite one, and
// one that still sticks out slides along until it lies wholly on the screen.
TEST(WindowPlacement, BesideAControlStaysOnTheScreen) {
    struct Case {
        const char* what;
        QRect anchor;
        QSize size;
        ui::Edge edge;
        QPoint expected;
    } cases[] = {
        {"room at its edge", {100, 100, 20, 10}, {40, 30}, ui::Edge::MaxX, {124, 89}},
        {"no room to the right: opens to the left", {1240, 300, 20, 20}, {367, 200}, ui::Edge::MaxX, {869, 209}},
        {"no room above: opens below", {600, 20, 40, 20}, {200, 150}, ui::Edge::MinY, {519, 44}},
        {"below, sticking out at the right: slides left", {1400, 100, 30, 20}, {367, 200}, ui::Edge::MaxY, {1073, 124}},
        {"taller than the screen: its top on the screen", {100, 400, 20, 20}, {300, 1000}, ui::Edge::MaxY, {0, 0}},
    };
    for (const Case& c : cases) {
        const QPoint at = ui::placementBeside(c.anchor, c.size, c.edge, kScreen);
        EXPECT_EQ(at, c.expected) << c.what;
        if (c.size.height() <= kScreen.height()) {
            EXPECT_TRUE(kScreen.contains(QRect(at, c.size))) << c.what;
        }
    }
}

TEST(WindowPlacement, AFrameIsMovedInAndShrunkWhereItCannotFit) {
    EXPECT_EQ(ui::frameInside({1000, 600, 800, 600}, kScreen), QRect(640, 300, 800, 600));
    EXPECT_EQ(ui::frameInside({-20, -10, 800, 600}, kScreen), QRect(0, 0, 800, 600));
    EXPECT_EQ(ui::frameInside({30, 40, 1600, 1000}, kScreen), kScreen);
    EXPECT_EQ(ui::frameInside({30, 40, 800, 600}, kScreen), QRect(30, 40, 800, 600));
}

// A sheet hangs from the top of its window's content, centred across it; a dialog is centred on
// its window. Where the window is partly off the screen (or larger than it) they move the
// least that puts them on it, and a panel at the top keeps them below it.
TEST(WindowPlacement, SheetsAndCentredDialogsOnWindowsAnywhere) {
    const QSize frame(420, 180);
    const QRect belowPanel(0, 28, 1440, 872);
    struct Case {
        const char* what;
        QRect window; // its content, without the frame
        QRect available;
        QRect sheet, centred;
    } cases[] = {
        {"on the screen", {200, 100, 800, 600}, kScreen, {390, 100, 420, 180}, {390, 310, 420, 180}},
        {"near the right edge", {1100, 100, 800, 600}, kScreen, {1020, 100, 420, 180}, {1020, 310, 420, 180}},
        {"off the bottom", {200, 780, 800, 600}, kScreen, {390, 720, 420, 180}, {390, 720, 420, 180}},
        {"off the left and top", {-500, -60, 800, 600}, kScreen, {0, 0, 420, 180}, {0, 150, 420, 180}},
        {"larger than the screen", {-100, 20, 2400, 1600}, kScreen, {890, 20, 420, 180}, {890, 720, 420, 180}},
        {"under a panel at the top", {200, 10, 800, 600}, belowPanel, {390, 28, 420, 180}, {390, 220, 420, 180}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect sheet = ui::sheetFrame(c.window, frame, c.available);
        EXPECT_EQ(sheet, c.sheet);
        EXPECT_TRUE(c.available.contains(sheet));
        const QRect centred = ui::centredFrame(c.window, frame, c.available);
        EXPECT_EQ(centred, c.centred);
        EXPECT_TRUE(c.available.contains(centred));
    }
    // A sheet larger than the area is made as large as the area.
    EXPECT_EQ(ui::sheetFrame({0, 0, 800, 600}, {1600, 1000}, kScreen), kScreen);
}

// What the widget functions do as a dialog shows: a sheet of a window at the top centre of
// the window even though a message box takes its size only as it shows, on every show; a
// dialog opened beside a control, at its next show only (afterwards it stays where it is put).
TEST(WindowPlacement, ADialogIsPlacedAsItShowsAtTheSizeItTakes) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setGeometry(area.left() + 40, area.top() + 60, 500, 400);
    window.show();

    QMessageBox box(&window);
    box.setText(QStringLiteral("A question long enough to make the box wider than its first size"));
    ui::attachAsSheet(&box, &window);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first show" : "shown again after the window moved");
        box.show();
        QApplication::processEvents();
        const QRect frame = box.frameGeometry();
        EXPECT_EQ(frame.top(), window.geometry().top());
        EXPECT_LE(std::abs(frame.center().x() - window.geometry().center().x()), 1);
        box.hide();
        window.move(window.pos() + QPoint(30, 20));
        QApplication::processEvents();
    }

    QDialog dialog(&window);
    dialog.resize(120, 80);
    ui::openBeside(&dialog, &window, ui::Edge::MaxX);
    dialog.show();
    QApplication::processEvents();
    EXPECT_GE(dialog.frameGeometry().left(), window.frameGeometry().right());
    EXPECT_TRUE(area.contains(dialog.frameGeometry()) || dialog.frameGeometry().width() > area.width());
    dialog.hide();
    dialog.move(area.topLeft() + QPoint(5, 5));
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.pos(), area.topLeft() + QPoint(5, 5)) << "placed beside its control once only";
}

} // namespace
