#include "foundation/ui/ZVSplitView.h"
#include "platform/ui/SplitViewNotifications.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

struct SplitWidth {
    const char* name;
    // The view's width from the title's own width w: a function so cases hold in any font.
    int (*width)(int w);
    bool wholeTitle;
    bool movedLeft;
};

void makeSplit(ZVSplitView& split, int width) {
    split.setOrientation(Qt::Vertical);
    split.addWidget(new QLabel);
    split.addWidget(new QLabel);
    split.setTitles({QStringLiteral("Layers"), QStringLiteral("Animations")});
    split.setEnableButtonViewIndexes({1});
    split.resize(width, 300);
    split.show();
}

class ZVSplitViewTitles : public ::testing::TestWithParam<SplitWidth> {};

// A section title is written beside its add button, never under it, however narrow the view.
TEST_P(ZVSplitViewTitles, TheTitleNeverRunsUnderTheAddButton) {
    int titleWidth = 0;
    {
        ZVSplitView wide;
        makeSplit(wide, 600);
        titleWidth = wide.titleTextRectForIndex(1).width();
    }
    ZVSplitView split;
    makeSplit(split, GetParam().width(titleWidth));

    const QRect button = split.addKeypathRectForIndex(1);
    const QRect text = split.titleTextRectForIndex(1);
    const QRect bar = split.titleBarRectForIndex(1);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_LT(text.right(), button.left());
    EXPECT_EQ(split.displayedTitleForIndex(1) == QStringLiteral("Animations"), GetParam().wholeTitle);
    EXPECT_EQ(text.center().x() < bar.center().x() - 1, GetParam().movedLeft);
    // Section 0 has no button: its title stays centred on the bar.
    EXPECT_NEAR(split.titleTextRectForIndex(0).center().x(), split.titleBarRectForIndex(0).center().x(), 1);
    EXPECT_EQ(split.displayedTitleForIndex(0), QStringLiteral("Layers"));
}

INSTANTIATE_TEST_SUITE_P(
    Widths, ZVSplitViewTitles,
    ::testing::Values(SplitWidth{"Wide", [](int) { return 400; }, true, false},
                      // Centred, the title would reach the button; moved left, it fits whole.
                      SplitWidth{"Snug", [](int w) { return w + 36; }, true, true},
                      SplitWidth{"Narrow", [](int w) { return w / 2 + 20; }, false, true}),
    [](const ::testing::TestParamInfo<SplitWidth>& info) { return std::string(info.param.name); });

// Laying the sections out again, by a resize or a dragged divider, is announced with the
// split view as the sender.
struct DraggableSplitView : ZVSplitView {
    using QSplitter::moveSplitter;
};

TEST(ZVSplitViewNotifications, ResizingAndDraggingPostDidResizeSubviews) {
    DraggableSplitView split;
    makeSplit(split, 300);
    std::vector<QObject*> senders;
    QObject::connect(&ui::SplitViewNotifications::defaultCenter(), &ui::SplitViewNotifications::splitViewDidResizeSubviews,
                     &split, [&senders](QObject* sender) { senders.push_back(sender); });
    split.resize(320, 300);
    QApplication::processEvents();
    ASSERT_FALSE(senders.empty());
    EXPECT_EQ(senders.back(), &split);
    senders.clear();
    split.moveSplitter(split.sizes().front() + 40, 1);
    ASSERT_FALSE(senders.empty());
    EXPECT_EQ(senders.back(), &split);
}

} // namespace

namespace {

// A hidden section has no bar; the first section shown takes the strip at the top, with its
// title and its add button, and presses there reach the delegate for it.
struct RecordingSplitDelegate : ZVSplitViewDelegate {
    void splitViewPressedAddButton(ZVSplitView&, int index, QWidget*) override { pressed.push_back(index); }
    std::vector<int> pressed;
};

TEST(ZVSplitViewSections, TheFirstSectionShownTakesTheTopBar) {
    ZVSplitView split;
    makeSplit(split, 300);
    RecordingSplitDelegate delegate;
    split.setDelegate2(&delegate);
    const QRect top = split.titleBarRectForIndex(0);
    ASSERT_GT(split.titleBarRectForIndex(1).top(), top.top());

    split.widget(0)->hide();
    QApplication::processEvents();
    EXPECT_EQ(split.firstShownSection(), 1);
    EXPECT_TRUE(split.titleBarRectForIndex(0).isNull());
    EXPECT_EQ(split.titleBarRectForIndex(1), top);
    EXPECT_EQ(split.displayedTitleForIndex(1), QStringLiteral("Animations"));
    EXPECT_TRUE(split.pressAt(split.addKeypathRectForIndex(1).center()));
    EXPECT_EQ(delegate.pressed, std::vector<int>{1});

    split.widget(0)->show();
    split.widget(1)->hide();
    QApplication::processEvents();
    EXPECT_EQ(split.titleBarRectForIndex(0), top);
    EXPECT_TRUE(split.titleBarRectForIndex(1).isNull());
    EXPECT_TRUE(split.addKeypathRectForIndex(1).isNull()) << "a hidden section's button takes no presses";
}

} // namespace
