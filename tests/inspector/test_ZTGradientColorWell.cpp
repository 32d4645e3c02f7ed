/*
 * Drives the gradient and plain colour wells, the shared colour panel and the picker view that
 * hosts the panel's content. A click gives a well the panel, a pick in the panel then comes back
 * to that well, and a recorder set as the well's action notes what arrived. The panel is one
 * object for the whole process, so its state outlives a test, and each test that relies on an
 * active well or a mode sets it first.
 */
#include "inspector/ZTColorPickerView.h"
#include "inspector/ZTGradientColorWell.h"

#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Received {
    int calls = 0;
    bool clickedFromButton = false;
    cg::Color color;
    const ZTColorSource* sender = nullptr;
};

ZTGradientColorWell::Action recorder(Received& r) {
    // The source's state is copied during the call, because a later pick changes it:
    // clickedFromButton is true after a click and false after a panel pick.
    return [&r](ZTColorSource& s, const QString&) {
        ++r.calls;
        r.clickedFromButton = s.clickedFromButton();
        r.color = s.color();
        r.sender = &s;
    };
}

TEST(ZTGradientColorWell, OnlyTheLastClickedWellIsActiveAndFed) {
    ZTGradientColorWell a, b;
    Received ra, rb;
    a.setAction(recorder(ra));
    b.setAction(recorder(rb));
    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_TRUE(a.isActive());
    EXPECT_EQ(ra.calls, 1);
    EXPECT_TRUE(ra.clickedFromButton);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_FALSE(a.isActive());
    EXPECT_TRUE(b.isActive());

    const cg::Color red = cg::Color::colorWithCalibratedRed(1, 0, 0);
    ui::ColorPanel::shared().userPickedColor(red);
    // The click on b already made one call to rb, so the pick raises it to 2, while a stays at the
    // 1 from its own click.
    EXPECT_EQ(ra.calls, 1);
    EXPECT_EQ(rb.calls, 2);
    EXPECT_FALSE(rb.clickedFromButton);
    EXPECT_EQ(rb.color, red);
    // With the default sender type the action is handed the hidden well, not b itself.
    EXPECT_EQ(rb.sender, &b.hiddenColorWell());
    EXPECT_EQ(b.color(), red);
}

TEST(ZTGradientColorWell, EveryClickPostsTheActivationAgain) {
    ZTGradientColorWell well;
    int posted = 0;
    auto token = ns::NotificationCenter::defaultCenter().addObserver(
        kZTColorWellActivateNotification, ns::Value(), [&](const ns::Notification& n) {
            ++posted;
            EXPECT_EQ(ZTGradientColorWell::wellFromNotification(n), &well);
        });
    QTest::mouseClick(&well, Qt::LeftButton);
    // The well is already active here, and the notification still goes out.
    QTest::mouseClick(&well, Qt::LeftButton);
    EXPECT_EQ(posted, 2);
}

TEST(ZTGradientColorWell, SenderTypeOneHandsOverTheWellItself) {
    ZTGradientColorWell well;
    Received r;
    well.setAction(recorder(r));
    well.setSenderType(1);
    QTest::mouseClick(&well, Qt::LeftButton);
    EXPECT_EQ(r.sender, &well);
}

TEST(ZTGradientColorWell, WithoutATargetAPickedColourIsAnnounced) {
    ZTGradientColorWell well;
    int announced = 0;
    QObject::connect(&well, &ZTGradientColorWell::colorAnnounced, [&] { ++announced; });
    QTest::mouseClick(&well, Qt::LeftButton);
    const cg::Color blue = cg::Color::colorWithCalibratedRed(0, 0, 1);
    ui::ColorPanel::shared().userPickedColor(blue);
    EXPECT_EQ(well.color(), blue);
    EXPECT_GE(announced, 2);
}

TEST(ZTGradientColorWell, AnEqualColourChangesNothing) {
    ZTGradientColorWell well;
    const cg::Color green = cg::Color::colorWithCalibratedRed(0, 1, 0);
    well.setColor(green);
    // Blue goes into the hidden well alone, so a second setColor(green) that did any work would
    // show by overwriting it.
    well._setHiddenColorWellColor(cg::Color::colorWithCalibratedRed(0, 0, 1));
    const int redraws = well.redrawCount();
    well.setColor(green);
    EXPECT_EQ(well.redrawCount(), redraws);
    EXPECT_EQ(well.hiddenColorWell().color(), cg::Color::colorWithCalibratedRed(0, 0, 1));
    // An empty optional leaves the colour as it was.
    well.setColor(std::optional<cg::Color>());
    EXPECT_EQ(well.color(), green);
}

TEST(ZTGradientColorWell, Geometry) {
    ZTGradientColorWell well;
    well.resize(60, 24);
    struct Case {
        // Both indicators end at x 57.5 (52.5 + 5 and 49.5 + 8) and the fill stops 2 before them,
        // at 50.5 and 47.5. A width of 0 gives the default of 5.
        double indicatorWidth;
        cg::Rect indicator;
        cg::Rect fill;
    } cases[] = {
        {0, {{52.5, 3.5}, {5, 17}}, {{2.5, 3.5}, {48, 17}}},
        {8, {{49.5, 3.5}, {8, 17}}, {{2.5, 3.5}, {45, 17}}},
    };
    for (const Case& c : cases) {
        well.setIndicatorWidth(c.indicatorWidth);
        EXPECT_TRUE(well.indicatorRect() == c.indicator) << c.indicatorWidth;
        EXPECT_TRUE(well.fillRect() == c.fill) << c.indicatorWidth;
    }
}

TEST(ZTGradientColorWell, BatchUpdatesRedrawOnceAtTheEnd) {
    ZTGradientColorWell well;
    const int before = well.redrawCount();
    well.startBatchUpdate();
    well.setInitialRelativePoint({0, 0});
    well.setEndRelativePoint({1, 1});
    well.setGradientType(1);
    well.setEndRadialGradientRelativeRadius(1);
    // Four setters have run and none has redrawn; the end of the batch adds the single redraw.
    EXPECT_EQ(well.redrawCount(), before);
    well.endBatchUpdate();
    EXPECT_EQ(well.redrawCount(), before + 1);
}

TEST(ZTColorPickerView, TakesThePanelsContentAndSwitchesModes) {
    ui::ColorPanel& panel = ui::ColorPanel::shared();
    // Set before the picker is asked for, so that its tab bar has mode 1 to start from.
    panel.setMode(1);
    ZTColorPickerView* picker = ZTColorPickerView::sharedColorPickerWithFrame(QRect(0, 0, 240, 300));
    EXPECT_EQ(ZTColorPickerView::sharedColorPickerWithFrame(QRect(0, 0, 10, 10)), picker);
    // The second, smaller frame was ignored.
    EXPECT_EQ(picker->width(), 240);
    EXPECT_TRUE(panel.contentViewTaken());
    EXPECT_EQ(picker->colorPanelView()->parentWidget(), picker);
    ASSERT_EQ(picker->tabbar()->count(), int(panel.modes().size()));
    EXPECT_EQ(picker->tabbar()->currentIndex(), 1);
    picker->tabbar()->setCurrentIndex(2);
    EXPECT_EQ(panel.mode(), 2);
    // Puts the shared panel back to mode 0 for the tests that follow.
    panel.setMode(0);
}

TEST(ZTColorWell, ActivationIsAlwaysExclusive) {
    ZTColorWell a, b;
    // Even with false passed, activating b takes the panel from a.
    a.activate(false);
    b.activate(false);
    EXPECT_FALSE(a.isActive());
    EXPECT_TRUE(b.isActive());
    b.setColor(cg::Color::colorWithCalibratedRed(1, 1, 0));
    EXPECT_EQ(ui::ColorPanel::shared().color(), cg::Color::colorWithCalibratedRed(1, 1, 0));
}

} // namespace
