#include "platform/ui/Popover.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(Popover, PlacementTable) {
    const QRect anchor(100, 100, 20, 10); // right() 119, bottom() 109, centre (109, 104)
    const QSize size(40, 30);
    struct Case {
        ui::Popover::Edge edge;
        QPoint expected;
    } cases[] = {
        {ui::Popover::Edge::MaxX, {124, 89}},
        {ui::Popover::Edge::MinX, {56, 89}},
        {ui::Popover::Edge::MaxY, {89, 114}},
        {ui::Popover::Edge::MinY, {89, 66}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::Popover::placement(anchor, size, c.edge), c.expected) << int(c.edge);
}

// On a 1440 x 900 screen a popover that has no room at its edge opens at the opposite one, and
// one that still sticks out slides along until it lies wholly on the screen.
TEST(Popover, PlacementStaysOnTheScreen) {
    const QRect screen(0, 0, 1440, 900);
    struct Case {
        const char* what;
        QRect anchor;
        QSize size;
        ui::Popover::Edge edge;
        QPoint expected;
    } cases[] = {
        {"room at its edge", {100, 100, 20, 10}, {40, 30}, ui::Popover::Edge::MaxX, {124, 89}},
        {"no room to the right: opens to the left", {1240, 300, 20, 20}, {367, 200}, ui::Popover::Edge::MaxX, {869, 209}},
        {"no room above: opens below", {600, 20, 40, 20}, {200, 150}, ui::Popover::Edge::MinY, {519, 44}},
        {"below, sticking out at the right: slides left", {1400, 100, 30, 20}, {367, 200}, ui::Popover::Edge::MaxY, {1073, 124}},
        {"taller than the screen: its top on the screen", {100, 400, 20, 20}, {300, 1000}, ui::Popover::Edge::MaxY, {0, 0}},
    };
    for (const Case& c : cases) {
        const QPoint at = ui::Popover::placement(c.anchor, c.size, c.edge, screen);
        EXPECT_EQ(at, c.expected) << c.what;
        if (c.size.height() <= screen.height())
            EXPECT_TRUE(screen.contains(QRect(at, c.size))) << c.what;
    }
}

TEST(Popover, EscapeAndOutsideClickCloseUnlessVetoed) {
    QWidget host;
    host.resize(300, 200);
    host.show();
    ui::Popover popover;
    popover.setContentWidget(new QLabel(QStringLiteral("Help")));
    popover.showRelativeToRect(QRect(10, 10, 20, 20), &host, ui::Popover::Edge::MaxX);
    ASSERT_TRUE(popover.isShown());

    bool allow = false;
    int asked = 0;
    popover.setShouldCloseHandler([&] {
        ++asked;
        return allow;
    });
    QTest::keyClick(&popover, Qt::Key_Escape);
    EXPECT_TRUE(popover.isShown());
    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(asked, 2);

    allow = true;
    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_FALSE(popover.isShown());

    popover.showRelativeToRect(QRect(), &host, ui::Popover::Edge::MaxY);
    ASSERT_TRUE(popover.isShown());
    QTest::keyClick(&popover, Qt::Key_Escape);
    EXPECT_FALSE(popover.isShown());
}

TEST(Popover, APressOnTheButtonItStandsBesideIsLeftToThatButton) {
    QWidget host;
    host.resize(300, 200);
    auto* button = new QPushButton(QStringLiteral("Curve"), &host);
    button->setGeometry(10, 10, 80, 24);
    host.show();
    ui::Popover popover;
    popover.setContentWidget(new QLabel(QStringLiteral("Editor")));
    // The button toggles the popover, as a button that opens one does.
    QObject::connect(button, &QPushButton::clicked, &popover, [&] {
        if (popover.isShown())
            popover.performClose();
        else
            popover.showRelativeToRect(QRect(), button, ui::Popover::Edge::MaxX);
    });
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(popover.isShown());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(popover.isShown()) << "closed by the button, not reopened by it";
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(popover.isShown());
    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_FALSE(popover.isShown()) << "a press elsewhere still closes it";
}

TEST(Popover, ClicksInsideKeepItOpen) {
    QWidget host;
    host.show();
    ui::Popover popover;
    auto* label = new QLabel(QStringLiteral("Inside"));
    popover.setContentWidget(label);
    popover.showRelativeToRect(QRect(), &host, ui::Popover::Edge::MaxX);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(popover.isShown());
    EXPECT_TRUE(popover.performClose());
    EXPECT_FALSE(popover.isShown());
}

} // namespace
