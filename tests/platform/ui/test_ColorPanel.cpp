/*
 * Checks the shared colour panel and the clients that listen to it. A client is activated, alone
 * or beside others, and from then on gets the colours the user picks until it is displaced, the
 * window closes or the client is destroyed. A colour set from code changes what the panel shows
 * but is not reported. The panel is one object for all the tests, so its clients and mode are put
 * back after each, and a test that shows the window hides it again.
 */
#include "platform/ui/ColorPanel.h"

#include <QColorDialog>
#include <QSlider>
#include <QStackedWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps each reported colour in order and counts the notices of deactivation, so a test can tell a
// missing call from a repeated one.
struct RecordingClient : ui::ColorPanelClient {
    std::vector<cg::Color> picked;
    int deactivations = 0;
    void colorPanelDidPickColor(const cg::Color& c) override { picked.push_back(c); }
    void colorPanelDidDeactivate() override { ++deactivations; }
};

class ColorPanelTest : public ::testing::Test {
protected:
    // Runs while a, b and c still exist, so the shared panel lets go of them before they are
    // destroyed. The colour is not put back, so a test that depends on a starting colour has to
    // set it.
    void TearDown() override {
        ui::ColorPanel& panel = ui::ColorPanel::shared();
        panel.deactivate(&a);
        panel.deactivate(&b);
        panel.deactivate(&c);
        panel.setMode(0);
    }
    RecordingClient a, b, c;
};

TEST_F(ColorPanelTest, ExclusiveActivationLeavesOneActiveClient) {
    ui::ColorPanel& panel = ui::ColorPanel::shared();
    panel.activate(&a, false);
    // With false the client joins those already active; with true, as for c below, it displaces
    // them.
    panel.activate(&b, false);
    EXPECT_EQ(panel.activeClientCount(), 2u);
    panel.activate(&c, true);
    EXPECT_TRUE(panel.isActive(&c));
    EXPECT_FALSE(panel.isActive(&a));
    EXPECT_FALSE(panel.isActive(&b));
    // Each displaced client is told once, and the newcomer is not told at all.
    EXPECT_EQ(a.deactivations, 1);
    EXPECT_EQ(b.deactivations, 1);
    EXPECT_EQ(c.deactivations, 0);
    // Activating the active client again keeps it the only one.
    panel.activate(&c, true);
    EXPECT_EQ(panel.activeClientCount(), 1u);
}

// Closing the floating panel ends the activation of its client: no well keeps its active mark
// for a panel that is gone, and a later pick in a panel opened by another reaches only that one.
TEST_F(ColorPanelTest, ClosingThePanelsWindowDeactivatesItsClients) {
    ui::ColorPanel& panel = ui::ColorPanel::shared();
    panel.activate(&a, true);
    panel.orderFront();
    ASSERT_TRUE(panel.isVisible());
    panel.window()->close();
    EXPECT_FALSE(panel.isActive(&a));
    EXPECT_EQ(a.deactivations, 1);
    EXPECT_EQ(panel.activeClientCount(), 0u);
    // a is not active again just because the panel reopens; a client has to be activated anew.
    panel.activate(&b, true);
    panel.orderFront();
    panel.userPickedColor(cg::Color::colorWithCalibratedRed(0, 0, 1));
    EXPECT_TRUE(a.picked.empty());
    EXPECT_EQ(b.picked.size(), 1u);
    // TearDown does not hide the window, so it is done here.
    panel.orderOut();
}

TEST_F(ColorPanelTest, UserPicksReachOnlyActiveClientsAndCodeSetsReachNone) {
    ui::ColorPanel& panel = ui::ColorPanel::shared();
    panel.activate(&a, true);
    // The half alpha shows that a pick carries its opacity through to the client and to the
    // panel's own colour.
    const cg::Color red = cg::Color::colorWithCalibratedRed(1, 0, 0, 0.5);
    panel.userPickedColor(red);
    ASSERT_EQ(a.picked.size(), 1u);
    EXPECT_EQ(a.picked[0], red);
    EXPECT_TRUE(b.picked.empty());
    EXPECT_EQ(panel.color(), red);

    panel.setColor(cg::Color::colorWithCalibratedRed(0, 1, 0));
    EXPECT_EQ(a.picked.size(), 1u);
}

TEST_F(ColorPanelTest, AGoneClientIsForgotten) {
    ui::ColorPanel& panel = ui::ColorPanel::shared();
    {
        // The client goes out of scope without a call to deactivate, so its destruction alone has
        // to take it off the list. If it stayed there, the pick below would call into a dead
        // object.
        RecordingClient temporary;
        panel.activate(&temporary, true);
        EXPECT_EQ(panel.activeClientCount(), 1u);
    }
    EXPECT_EQ(panel.activeClientCount(), 0u);
    panel.userPickedColor(cg::Color::colorWithCalibratedRed(0, 0, 1));
}

TEST_F(ColorPanelTest, ModesSwitchPagesAndIgnoreBadIndexes) {
    ui::ColorPanel& panel = ui::ColorPanel::shared();
    ASSERT_GE(panel.modes().size(), 3u);
    QWidget* content = panel.contentView();
    auto* pages = content->findChild<QStackedWidget*>();
    ASSERT_NE(pages, nullptr);
    // One index serves for the mode, the page in the stack and the entry in modes().
    panel.setMode(1);
    EXPECT_EQ(panel.mode(), 1);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(panel.selectedModeIdentifier(), panel.modes()[1].identifier);
    // An index below or past the list leaves the mode as it was instead of being clamped to the
    // nearest.
    panel.setMode(-1);
    panel.setMode(99);
    EXPECT_EQ(panel.mode(), 1);
}

TEST_F(ColorPanelTest, MovingASliderPicksForTheActiveClient) {
    ui::ColorPanel& panel = ui::ColorPanel::shared();
    // Starts from opaque black, so the red slider stands at 0 and moving it to 255 is a real
    // change; a QSlider signals nothing when set to the value it has.
    panel.setColor(cg::Color::colorWithCalibratedRed(0, 0, 0, 1));
    panel.activate(&a, true);
    QWidget* content = panel.contentView();
    const QList<QSlider*> sliders = content->findChildren<QSlider*>();
    QSlider* red = nullptr;
    // The slider is found by its accessible name, so a change to that name ends the test at the
    // assertion below.
    for (QSlider* s : sliders)
        if (s->accessibleName() == QStringLiteral("Red"))
            red = s;
    ASSERT_NE(red, nullptr);
    // Sets off the same change signal as a drag. 255 becomes a red of 1.0, and the alpha stays at
    // the 1.0 set above.
    red->setValue(255);
    ASSERT_FALSE(a.picked.empty());
    EXPECT_DOUBLE_EQ(a.picked.back().red, 1.0);
    EXPECT_DOUBLE_EQ(a.picked.back().alpha, 1.0);
    // Showing a colour from code moves the sliders without feeding the client.
    const std::size_t before = a.picked.size();
    panel.setColor(cg::Color::colorWithCalibratedRed(0, 0, 1, 1));
    EXPECT_EQ(a.picked.size(), before);
    EXPECT_EQ(red->value(), 0);
}

TEST_F(ColorPanelTest, TheEmbeddedPickerIsAChildWidgetWithAlpha) {
    ui::ColorPanel& panel = ui::ColorPanel::shared();
    auto* picker = panel.contentView()->findChild<QColorDialog*>();
    ASSERT_NE(picker, nullptr);
    // A QColorDialog is a window of its own by default, so embedding it has to clear that. It has
    // no buttons because picks count at once, with nothing to confirm.
    EXPECT_FALSE(picker->isWindow());
    EXPECT_TRUE(picker->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_TRUE(picker->testOption(QColorDialog::NoButtons));
}

} // namespace
