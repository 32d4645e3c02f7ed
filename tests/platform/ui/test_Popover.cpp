/*
 * Checks when a popover closes and when it stays, using real key and mouse events on a shown host
 * widget. Escape and a press outside ask the close handler first, if one is set, and a press
 * inside leaves the popover open. The button it stands beside is a special case, because that
 * button may close the popover itself.
 */
#include "platform/ui/Popover.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(Popover, EscapeAndOutsideClickCloseUnlessVetoed) {
    QWidget host;
    host.resize(300, 200);
    host.show();
    ui::Popover popover;
    popover.setContentWidget(new QLabel(QStringLiteral("Help")));
    popover.showRelativeToRect(QRect(10, 10, 20, 20), &host, ui::Popover::Edge::MaxX);
    ASSERT_TRUE(popover.isShown());

    // The handler captures both by reference, so changing allow later changes the answer of the
    // handler already set.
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
    // One question for Escape and one for the click: a refused close is asked about once, not
    // again and again.
    EXPECT_EQ(asked, 2);

    allow = true;
    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_FALSE(popover.isShown());

    // An empty rectangle is accepted and the popover still shows. The handler stays set from
    // before and now allows the close.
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
    // If this press also counted as one outside, the popover would be closed by the time clicked
    // arrives, and the button would find it hidden and show it again.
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
    // With no close handler set, nothing can refuse, and the result reports that it closed.
    EXPECT_TRUE(popover.performClose());
    EXPECT_FALSE(popover.isShown());
}

} // namespace
