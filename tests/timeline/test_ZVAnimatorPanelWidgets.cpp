// The timeline panel as a user drives it: real widgets offscreen, Qt Test events on the names
// table, the pop-up, the zoom slider and the menus.
#include "PanelTestSupport.h"

#include "timeline/ZVAnimMainSliderCell.h"
#include "timeline/ZVTimingFunctionCellView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Lets a test press a names table row by a point inside its name cell, whatever the row's place or
// the scroll position. The helpers go through panel, so makePanel() comes first in each test.
class PanelWidgetTest : public paneltest::PanelTest {
public:
    // The names table's viewport point of a point of a row's name cell.
    QPoint namePoint(std::size_t row, cg::Point inCell) const {
        // The row's rect is in table coordinates, and taking off the visible rect's origin makes
        // it a viewport point. A row at y 44 and a cell point at y 10, with the table scrolled
        // down 20, give 44 + 10 - 20 = 34.
        const cg::Rect r = panel->keypathTableView()->rectOfRow(row);
        const cg::Rect v = panel->keypathTableView()->visibleRect();
        return QPoint(int(r.origin.x + inCell.x - v.origin.x), int(r.origin.y + inCell.y - v.origin.y));
    }
    void pressName(std::size_t row, cg::Point inCell, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mousePress(panel->keypathTableView()->viewport(), button, Qt::NoModifier, namePoint(row, inCell));
        QTest::mouseRelease(panel->keypathTableView()->viewport(), button, Qt::NoModifier, namePoint(row, inCell));
        endEvent();
    }
    double nameWidth() const { return panel->keypathTableView()->columnWidth(); }
};

TEST_F(PanelWidgetTest, AddingATimelineFromAHeadersMenuShowsItsRowSelected) {
    auto a = addLayer("a");
    addTimeline(a, "position");
    makePanel();
    // The add button at the right end of the header row.
    pressName(1, {nameWidth() - 12, 10});
    // Menus land in the fixture's list, so the test can read and trigger their items. ASSERT stops
    // here on an empty list, before front() is called on it.
    ASSERT_EQ(menus.size(), 1u);
    QMenu* menu = menus.front().menu;
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("A"));  // the title item
    QAction* opacity = nullptr;
    // The item is found by its data, which holds the key path itself, so the test does not depend
    // on the text shown or the order.
    for (QAction* item : menu->actions())
        if (item->data().toString() == QStringLiteral("opacity"))
            opacity = item;
    ASSERT_TRUE(opacity);
    opacity->trigger();
    auto t = animation->timelineForKeypath("opacity", a);
    ASSERT_TRUE(t);
    auto row = rowOf(t);
    ASSERT_TRUE(row && row->cell());
    EXPECT_EQ(row->cell()->selectedKeyframeAttribute(), t->firstKeyframeAttribute());
    EXPECT_EQ(panel->theSelectedTimelines(), std::vector<std::shared_ptr<ZVKeyPathTimeline>>{t});
    // The focus highlight reaches the header after its delay.
    loop.advance(0.01);
    ASSERT_EQ(panel->focusedHighlightRects().size(), 1u);
    EXPECT_EQ(panel->focusedHighlightRects().front().origin.y, panel->keypathTableView()->rectOfRow(1).origin.y);
}

TEST_F(PanelWidgetTest, PressingANameSelectsItsRowAndTheCanvasLayer) {
    auto a = addLayer("a");
    auto t = addTimeline(a, "opacity");
    makePanel();
    // Row 1 is the layer's header and row 2 its first timeline. An x of 60 keeps clear of the
    // button at the right end, so the press selects.
    pressName(2, {60, 10});
    EXPECT_EQ(selected(), t->firstKeyframeAttribute());
    EXPECT_EQ(panel->theSelectedTimelines(), std::vector<std::shared_ptr<ZVKeyPathTimeline>>{t});
    EXPECT_EQ(canvas->mainFirstResponder(), PMMainFirstResponderTimeline);
    // A header press selects the layer on the canvas without taking the focus from the timeline.
    pressName(1, {60, 10});
    ASSERT_EQ(canvas->selectedPathContainers().size(), 1u);
    EXPECT_EQ(canvas->selectedPathContainers().front(), a);
    EXPECT_EQ(canvas->mainFirstResponder(), PMMainFirstResponderTimeline);
}

TEST_F(PanelWidgetTest, ATimingRowOpensAndClosesFromItsButton) {
    auto a = addLayer("a");
    auto t = addTimeline(a, "opacity");
    makePanel();
    pressName(2, {nameWidth() - 12, 11});
    // One timeline makes three rows, and its open timing row is the fourth, placed right below it
    // at index 3. Both tables must have a view for it, or names and timelines would no longer line
    // up.
    ASSERT_EQ(panel->tableRowObjects().size(), 4u);
    EXPECT_EQ(panel->tableRowObjects()[3]->objectType(), 3);
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVTimingFunctionCellView>(panel->timelineTable()->viewAtRow(3)));
    auto timingName = std::dynamic_pointer_cast<ZVAnimMainSliderCell>(panel->keypathTableView()->viewAtRow(3));
    ASSERT_TRUE(timingName);
    EXPECT_EQ(timingName->title(), QStringLiteral("Timing Function"));
    // Row 2 keeps its index while the timing row is open below it, so the same point hits the
    // button again and closes it.
    pressName(2, {nameWidth() - 12, 11});
    EXPECT_EQ(panel->tableRowObjects().size(), 3u);
    EXPECT_FALSE(t->timingFunctionShown());
}

TEST_F(PanelWidgetTest, RightPressOnAKeyPathNameOffersToDeleteItsTimeline) {
    auto a = addLayer("a");
    addTimeline(a, "opacity");
    makePanel();
    pressName(2, {60, 10}, Qt::RightButton);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus.front().menu->title(), QStringLiteral("Keyframe Menu"));
    ASSERT_EQ(menus.front().menu->actions().size(), 1);
    menus.front().menu->actions().front()->trigger();
    EXPECT_TRUE(animation->timelines().empty());
    // The header leaves with its last timeline, taking the table from three rows to one.
    EXPECT_EQ(panel->tableRowObjects().size(), 1u);
}

TEST_F(PanelWidgetTest, ALockedHeaderOffersToUnlock) {
    // Set before makePanel() so that the locked layer's header is there to be pressed.
    defaults()->setBool(false, ZVAnimatorPanelViewController::kAutoHideLockedKey);
    auto a = addLayer("a");
    addTimeline(a, "opacity");
    a->setLocked(true);
    makePanel();
    pressName(1, {nameWidth() - 12, 10});
    ASSERT_EQ(menus.size(), 1u);
    ASSERT_EQ(menus.front().menu->actions().size(), 1);
    EXPECT_EQ(menus.front().menu->actions().front()->text(), QStringLiteral("Unlock Layer and Children"));
    menus.front().menu->actions().front()->trigger();
    EXPECT_FALSE(a->locked());
    EXPECT_EQ(panel->tableRowObjects().size(), 3u);  // the rows came back with the unlock
    defaults()->setBool(true, ZVAnimatorPanelViewController::kAutoHideLockedKey);
}

TEST_F(PanelWidgetTest, ThePopupAddsTheKeyPathChosenWithTheKeyboard) {
    auto a = addLayer("a");
    makePanel();
    panel->setFocusedPathGroup(a);
    QToolButton* popup = panel->addKeypathPopupButton();
    ASSERT_TRUE(popup && popup->menu());
    // The menu runs its own loop: the keys go to it once it shows.
    QTimer::singleShot(50, [] {
        // The timer is queued before the click because mouseClick() does not come back until the
        // menu closes. With no pop-up showing there is nothing to type into, and the timeline
        // count below then fails the test.
        QWidget* shown = QApplication::activePopupWidget();
        if (!shown)
            return;
        QTest::keyClick(shown, Qt::Key_Down);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    QTest::mouseClick(popup, Qt::LeftButton);
    endEvent();
    EXPECT_EQ(popup->text(), QStringLiteral("Keypath"));
    for (QAction* item : popup->menu()->actions())
        EXPECT_NE(item->text(), QStringLiteral("Keypath"));
    EXPECT_EQ(animation->timelines().size(), 1u);
    EXPECT_FALSE(popup->menu()->actions().back()->icon().isNull());
}

TEST_F(PanelWidgetTest, TheZoomSliderFollowsAndSetsTheTableZoom) {
    makePanel();
    QSlider* zoom = panel->zoomSlider();
    ASSERT_TRUE(zoom);
    const double before = panel->timelineTable()->secondTimePerCentimeter();
    zoom->setFocus();
    QTest::keyClick(zoom, Qt::Key_PageUp);
    EXPECT_LT(panel->timelineTable()->secondTimePerCentimeter(), before);  // zoomed in
    EXPECT_DOUBLE_EQ(canvas->secondPerPoint(), panel->timelineTable()->secondPerPoint());
    panel->timelineTable()->setSecondTimePerCentimeter(0.3);
    // The other direction: a zoom set on the table moves the slider, whose 0 to 1000 stands for a
    // time scale of 0 to 1.
    EXPECT_EQ(zoom->value(), int(std::lround(panel->timelineTable()->timeScale() * 1000)));
}

// A zoom the slider cannot show (further out or in than its ends) stays the table's zoom while the
// slider merely shows it; the user's own move of the slider still sets it.
TEST_F(PanelWidgetTest, AZoomBeyondTheSlidersEndsIsKeptUntilTheUserMovesTheSlider) {
    makePanel();
    QSlider* zoom = panel->zoomSlider();
    ASSERT_TRUE(zoom);
    ZVSliderTableView* table = panel->timelineTable();
    const double r = table->sliderReferenceScaleValue();
    struct Case {
        double secondTimePerCentimeter;
        int sliderEnd;
    };
    // The slider spans r / 30 + r at 0 down to r / 30 at 1000. With r = 0.6 that is 0.62 to 0.02,
    // so the cases, 0.92 and 0.01, lie beyond either end.
    for (const Case& c : {Case{r / 30 + 1.5 * r, 0}, Case{r / 60, 1000}}) {
        table->setSecondTimePerCentimeter(c.secondTimePerCentimeter);
        EXPECT_EQ(zoom->value(), c.sliderEnd);
        // Writing the slider's end value back would pull the table from 0.92 to 0.62, or from 0.01
        // to 0.02.
        EXPECT_DOUBLE_EQ(table->secondTimePerCentimeter(), c.secondTimePerCentimeter);
    }
    zoom->setFocus();
    QTest::keyClick(zoom, Qt::Key_PageDown);
    // The last case left the slider at 1000, so a page step down has room to move, and the table
    // takes its zoom from the slider again.
    EXPECT_LT(zoom->value(), 1000);
    EXPECT_NEAR(table->timeScale(), zoom->value() / 1000.0, 1e-9);
}

} // namespace
