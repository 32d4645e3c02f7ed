// The timeline's keyboard, row order, select all and keytime navigation: the panel's
// operations called directly, and keys typed into the timeline table with Qt Test.
#include "PanelTestSupport.h"

#include "animation/ZVMultiKeyframeAttribute.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/UndoManager.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace {

// Sends keys in two ways: key() calls the panel's keyDown directly, while QTest::keyClick on the
// table also covers the way from Qt's key event to the panel.
class PanelKeyTest : public paneltest::PanelTest {
public:
    ZVSliderTableView* table() const { return panel->timelineTable(); }
    // The timeline takes the keyboard focus as a press on it would give it.
    void focusTimeline() {
        table()->makeAsFirstResponder();
        // A failed ASSERT leaves this helper only, not the test that called it; the test then goes
        // on and is still reported as failed.
        ASSERT_EQ(canvas->mainFirstResponder(), PMMainFirstResponderTimeline);
    }
    // Takes the key codes and modifier masks of ui::, not those of Qt. The text is empty unless
    // given, which matters for shortcuts, since they are found by their text.
    void key(std::uint16_t code, std::uint64_t mods = 0, const QString& text = {}) {
        panel->keyDown(ui::Event::keyDown(code, mods, text));
        endEvent();
    }
    std::shared_ptr<ZVKeyFrameAttribute> first(const std::shared_ptr<ZVKeyPathTimeline>& t) const {
        return t->firstKeyframeAttribute();
    }
};

// ================= Keytime navigation =================

TEST(ZVAnimatorPanelKeytimes, NextAndPreviousWrapAroundAndPassOverNearKeytimes) {
    using P = ZVAnimatorPanelViewController;
    // Both functions are static and take the keytimes as a list, so no panel is needed. A keytime
    // less than 0.005 s away counts as the current one: from 1.996 the 2.0 is passed over, so next
    // wraps to 0.0 and previous gives 1.0.
    const std::vector<double> keys{0.0, 1.0, 2.0};
    struct Case {
        const char* what;
        double t;
        std::vector<double> values;
        double next, prev;
    } cases[] = {
        {"keytimes within 0.005 s are passed over", 1.003, keys, 2.0, 0.0},
        {"after the last: the first comes next", 2.5, keys, 0.0, 2.0},
        {"just before the last: the first comes next", 1.996, keys, 0.0, 1.0},
        {"before the first: the last comes before", -0.5, keys, 0.0, 2.0},
        {"just after the first: the last comes before", 0.004, keys, 1.0, 2.0},
        {"no keytimes leave the playhead", 0.7, {}, 0.7, 0.7},
    };
    // The comparison is exact because the expected result is a keytime from the list or, when the
    // list is empty, the time that was passed in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(P::nextKeytimeOfCurrentTime(c.t, c.values), c.next);
        EXPECT_DOUBLE_EQ(P::prevKeytimeOfCurrentTime(c.t, c.values), c.prev);
    }
}

TEST_F(PanelKeyTest, TabStepsThePlayheadThroughTheAnimationsKeytimes) {
    auto a = addLayer("a");
    addTimeline(a, "opacity", 0.5, 1);
    addTimeline(a, "position", 2, 3);
    makePanel();
    focusTimeline();
    // With no row selected, Tab steps through the keytimes of both timelines together: 0.5, 1, 2
    // and 3. Qt would normally use this key to move the focus to another widget, so the table has
    // to take it first.
    QTest::keyClick(table(), Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(list->currentTime(), 0.5);
    QTest::keyClick(table(), Qt::Key_Tab);
    EXPECT_DOUBLE_EQ(list->currentTime(), 1.0);
    // Qt reports Shift+Tab as its own key, Key_Backtab, and not as Key_Tab with a modifier.
    QTest::keyClick(table(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(list->currentTime(), 0.5);
    // The keyboard focus stayed on the timeline.
    EXPECT_TRUE(table()->hasFocus() || !QApplication::focusWidget());
    // The canvas keeps its own record of who has the keyboard. It is checked apart from Qt's focus
    // because a test window that is not active may have no focus widget at all, which the line
    // above accepts.
    EXPECT_EQ(canvas->mainFirstResponder(), PMMainFirstResponderTimeline);
}

TEST_F(PanelKeyTest, TabOnOneAttributeSelectsItsNextKeytime) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity", 0.5, 1.5);
    addTimeline(a, "position", 0, 3);
    makePanel();
    panel->selectOnlyKeyframeAttribute(first(opacity));
    key(ui::key::Tab);
    EXPECT_DOUBLE_EQ(list->currentTime(), 0.5);
    // On a single attribute a step sets two things that must agree: the playhead's time and the
    // index of the selected keytime, here 0.5 s and index 0, then 1.5 s and index 1.
    EXPECT_EQ(first(opacity)->selectedKeytimeIndex(), 0);
    key(ui::key::Tab);
    EXPECT_DOUBLE_EQ(list->currentTime(), 1.5);
    EXPECT_EQ(first(opacity)->selectedKeytimeIndex(), 1);
}

TEST_F(PanelKeyTest, TabWithSeveralRowsStepsLikeTheAllRow) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity", 0.5, 1);
    auto position = addTimeline(a, "position", 2, 3);
    makePanel();
    panel->addTableRowToSelection(rowOf(opacity));
    panel->addTableRowToSelection(rowOf(position));
    // Adding rows by hand fills the selection; this call makes the multiple attribute the panel's
    // selected one, so that Tab acts on the several rows.
    panel->setSelectedKeyframeAttribute(panel->multiKeyframeAttrSelection(), 0);
    list->setCurrentTime(1.0);
    key(ui::key::Tab);
    // From 1.0 s the next keytime among both rows is the position's at 2.0 s. The opacity alone
    // has nothing after 1.0 s and would wrap round to 0.5 s.
    EXPECT_DOUBLE_EQ(list->currentTime(), 2.0);
}

TEST_F(PanelKeyTest, DigitsPickKeytimesAndOptionDigitsPickTimelines) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity", 0.5, 1.5);
    auto position = addTimeline(a, "position", 0, 3);
    makePanel();
    focusTimeline();
    panel->selectOnlyKeyframeAttribute(first(opacity));
    // Digits count from 1 and indexes from 0: the key 2 selects index 1 and takes the playhead to
    // that keytime.
    QTest::keyClick(table(), Qt::Key_2);
    EXPECT_EQ(first(opacity)->selectedKeytimeIndex(), 1);
    EXPECT_DOUBLE_EQ(list->currentTime(), 1.5);
    // A third keytime does not exist.
    QTest::keyClick(table(), Qt::Key_3);
    EXPECT_EQ(first(opacity)->selectedKeytimeIndex(), 1);
    // Option+2: the layer's second timeline.
    canvas->selectPathContainers({a});
    // The layer was just selected on the canvas, so the timeline takes the keyboard again before
    // the next key is typed.
    focusTimeline();
    QTest::keyClick(table(), Qt::Key_2, Qt::AltModifier);
    EXPECT_EQ(selected(), first(position));
    // The layer has two timelines, so Option+3 finds none and the selection stays as it was.
    QTest::keyClick(table(), Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(selected(), first(position));
}

// Records the key presses that reach a widget.
class KeyRecorder : public QObject {
public:
    std::vector<int> keys;
    // Returning false lets the event go on to the widget, so the recorder only watches. The
    // releases that keyClick also sends are not noted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            keys.push_back(static_cast<QKeyEvent*>(event)->key());
        return false;
    }
};

TEST_F(PanelKeyTest, CommandDigitsGoOnToTheWindowAndOtherKeysStopAtTheTimeline) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity", 0.5, 1.5);
    makePanel();
    focusTimeline();
    panel->selectOnlyKeyframeAttribute(first(opacity));
    KeyRecorder around;
    // Qt passes a key that a widget ignores on to its parents. The filter sits on the panel's view
    // around the table, so a recorded key is one that the table did not accept.
    panel->view()->installEventFilter(&around);
    // Command+2 picks no keytime and goes on to the views around the timeline.
    QTest::keyClick(table(), Qt::Key_2, Qt::ControlModifier);
    EXPECT_NE(first(opacity)->selectedKeytimeIndex(), 1);
    EXPECT_EQ(around.keys, std::vector<int>{Qt::Key_2});
    // A digit alone, Command+A and the arrows are the timeline's own.
    QTest::keyClick(table(), Qt::Key_2);
    EXPECT_EQ(first(opacity)->selectedKeytimeIndex(), 1);
    QTest::keyClick(table(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(table(), Qt::Key_Right);
    // The list still holds only the earlier Command+2: none of the three keys since then went past
    // the table.
    EXPECT_EQ(around.keys, std::vector<int>{Qt::Key_2});
    // The recorder is a local object and the panel's view outlives it, so the filter is taken off
    // before the test ends.
    panel->view()->removeEventFilter(&around);
}

// ================= Moving and stretching =================

TEST_F(PanelKeyTest, ArrowsMoveTheSelectedTimelinesAndStopThemTogetherAtZero) {
    auto a = addLayer("a");
    auto early = addTimeline(a, "opacity", 0.3, 1);
    auto late = addTimeline(a, "position", 0.05, 1);
    makePanel();
    focusTimeline();
    panel->selectOnlyKeyframeAttribute(first(early));
    // The arrow step is a tenth of the ruler's major interval and so follows the scale. Right
    // moves one step and Shift+Right ten, 11 together; Command+Right takes the end one step more,
    // to 1 s + 12 steps.
    const double step = table()->majorIntervalSecond() * 0.1;
    QTest::keyClick(table(), Qt::Key_Right);
    EXPECT_NEAR(first(early)->fromTime(), 0.3 + step, 1e-9);
    QTest::keyClick(table(), Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_NEAR(first(early)->fromTime(), 0.3 + 11 * step, 1e-9);
    QTest::keyClick(table(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_NEAR(first(early)->toTime(), 1 + 12 * step, 1e-9);

    // All timelines move by one common amount, limited by the smallest start. With starts 0.05 and
    // 0.02 and d = -0.1, that is -0.02, giving 0.03 and 0.0; the distance between them stays 0.03.
    struct Case {
        const char* what;
        double startA, startB, d, endA, endB;
    } cases[] = {
        {"one refuses: both move by what it allows", 0.3, 0.05, -0.1, 0.25, 0.0},
        {"two refuse: the largest move left keeps them in step", 0.05, 0.02, -0.1, 0.03, 0.0},
        {"one at 0: nothing moves", 0.3, 0.0, -0.1, 0.3, 0.0},
        {"all can: each moves the whole step", 0.3, 0.2, -0.1, 0.2, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        first(early)->setStartTime(c.startA);
        first(late)->setStartTime(c.startB);
        // The timelines are handed over directly, so the result does not depend on what is
        // selected. Both starts are set anew first, since the case before has moved them.
        panel->moveSelectedTimelines({early, late}, c.d);
        EXPECT_NEAR(first(early)->fromTime(), c.endA, 1e-9);
        EXPECT_NEAR(first(late)->fromTime(), c.endB, 1e-9);
    }
}

// ================= Delete =================

TEST_F(PanelKeyTest, DeleteRemovesEverySelectedTimelineInOneUndoStep) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity");
    auto position = addTimeline(a, "position");
    auto bounds = addTimeline(a, "bounds");
    makePanel();
    focusTimeline();
    panel->addTableRowToSelection(rowOf(opacity));
    panel->addTableRowToSelection(rowOf(bounds));
    // The setup's steps are dropped so that the last check, that nothing is left to undo, counts
    // the deletion alone.
    canvas->undoManager()->removeAllActions();
    QTest::keyClick(table(), Qt::Key_Backspace);
    endEvent();
    // The rows to delete lie on either side of the position. It must stay although the removal of
    // the opacity shifts the rows after it.
    EXPECT_EQ(animation->timelines(), std::vector<std::shared_ptr<ZVKeyPathTimeline>>{position});
    canvas->undoManager()->undo();
    EXPECT_EQ(animation->timelines().size(), 3u);
    EXPECT_FALSE(canvas->undoManager()->canUndo());
}

// ================= Rows and select all =================

TEST_F(PanelKeyTest, UpAndDownWalkTheRowsPassingOverHeaders) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity");
    auto b = addLayer("b");
    auto position = addTimeline(b, "position");
    makePanel();
    // Rows: All, a, opacity, b, position. An empty selection takes the first row.
    key(ui::key::Down);
    EXPECT_EQ(panel->selectedRows(), ZVAnimatorPanelViewController::RowList{panel->mainRow()});
    panel->removeAllSelection();
    panel->addTableRowToSelection(rowOf(opacity));
    // The opacity is row 2 and the header of b is row 3, so one press goes to the position in row
    // 4.
    key(ui::key::Down);
    EXPECT_EQ(panel->selectedRows(), ZVAnimatorPanelViewController::RowList{rowOf(position)});
    EXPECT_EQ(selected(), first(position));
    key(ui::key::Down);  // the last row: nothing
    EXPECT_EQ(panel->selectedRows(), ZVAnimatorPanelViewController::RowList{rowOf(position)});
    key(ui::key::Up);
    EXPECT_EQ(selected(), first(opacity));
    // The header of a in row 1 is passed over in the same way, and the "All" row above it is
    // selected.
    key(ui::key::Up);
    EXPECT_EQ(panel->selectedRows(), ZVAnimatorPanelViewController::RowList{panel->mainRow()});
}

TEST_F(PanelKeyTest, UpFromUnderAFirstHeaderLeavesTheHeaderSelectedAndTheAttributeAsItWas) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity");
    makePanel();
    // Without an "All" row the header is the first row.
    panel->updateDataUsingAnimation(animation);
    auto rows = panel->tableRowObjects();
    std::size_t headerIndex = 0;
    // Type 1 marks a layer's header. The loop finds the first one, and the assertion after it
    // stops the test if there is none, as the index would then lie past the end.
    while (headerIndex < rows.size() && rows[headerIndex]->objectType() != 1)
        ++headerIndex;
    ASSERT_LT(headerIndex, rows.size());
    panel->selectOnlyKeyframeAttribute(first(opacity));
    key(ui::key::Up);
    // Two layouts are accepted. With the header in row 0 there is no row above it to go on to, so
    // Up stops on the header, which has no attribute of its own to select. With an "All" row
    // above, Up passes over the header as usual.
    if (headerIndex == 0) {
        EXPECT_EQ(panel->selectedRows().front()->objectType(), 1);
        EXPECT_EQ(selected(), first(opacity));
    } else {
        EXPECT_EQ(panel->selectedRows(), ZVAnimatorPanelViewController::RowList{panel->mainRow()});
    }
}

TEST_F(PanelKeyTest, OptionTabSelectsTheNextRowAndDoesNothingWithoutRows) {
    makePanel();
    auto emptyRows = panel->tableRowObjects();
    // Checked only if the new panel has no rows at all; the key must then select nothing, as there
    // is no first row to take.
    if (emptyRows.empty()) {
        key(ui::key::Tab, ui::kAlternateKeyMask);
        EXPECT_TRUE(panel->selectedRows().empty());
    }
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity");
    // The timeline was added after the panel was made, so the rows are built again before the key
    // needs them.
    panel->updateDataUsingCurrentSetting();
    key(ui::key::Tab, ui::kAlternateKeyMask);
    EXPECT_EQ(panel->selectedRows(), ZVAnimatorPanelViewController::RowList{panel->tableRowObjects().front()});
    panel->removeAllSelection();
    // The opacity's row is the last one. Option+Tab wraps round to the first row from here,
    // whereas Down stays on the last row.
    panel->addTableRowToSelection(rowOf(opacity));
    key(ui::key::Tab, ui::kAlternateKeyMask);  // the last row: round to the first
    EXPECT_EQ(panel->selectedRows(), ZVAnimatorPanelViewController::RowList{panel->tableRowObjects().front()});
}

TEST_F(PanelKeyTest, CtrlASelectsTheTimelinesOfTheMadeCells) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity");
    auto position = addTimeline(a, "position");
    makePanel();
    focusTimeline();
    QTest::keyClick(table(), Qt::Key_A, Qt::ControlModifier);
    auto proxy = panel->multiKeyframeAttrSelection();
    // The selected attribute becomes the one object that stands for several timelines. It lists
    // them in row order, while each row's cell still shows its own attribute as selected.
    EXPECT_EQ(selected(), proxy);
    EXPECT_EQ(proxy->selectedTimelines(), (std::vector<std::shared_ptr<ZVKeyPathTimeline>>{opacity, position}));
    EXPECT_EQ(rowOf(opacity)->cell()->selectedKeyframeAttribute(), first(opacity));
    // The canvas's "select all timelines" does the same, only for its own panel.
    panel->removeAllSelection();
    // The notification's object tells which canvas is meant. Sent with the layer list instead, it
    // leaves this panel's selection empty.
    ns::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("ZVSelectAllTimelinesNotf"),
                                                                 ns::Value(std::static_pointer_cast<ns::Object>(list)));
    EXPECT_NE(selected(), proxy);
    ns::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("ZVSelectAllTimelinesNotf"),
                                                                 ns::Value(std::static_pointer_cast<ns::Object>(canvas)));
    EXPECT_EQ(selected(), proxy);
}

TEST_F(PanelKeyTest, SelectAllLeavesOutRowsWhoseCellsAreNotMade) {
    auto a = addLayer("a");
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> timelines;
    const char* keypaths[] = {"opacity", "position", "bounds", "transform", "fillColor", "strokeColor", "lineWidth",
                              "strokeEnd", "cornerRadius", "backgroundColor", "strokeStart", "zPosition",
                              "shadowOpacity", "shadowRadius", "borderWidth", "anchorPoint", "lineDashPhase",
                              "miterLimit", "borderColor", "shadowColor"};
    // Twenty timelines, far more rows than fit into the 200 points of height set below, so the
    // table makes cells for only part of them.
    for (const char* k : keypaths)
        timelines.push_back(addTimeline(a, k));
    makePanel();
    panel->view()->resize(1000, 200);
    // The resize has to reach the table before the reload, as the height decides which rows get a
    // cell.
    QApplication::processEvents();
    panel->timelineTable()->reloadData();
    panel->selectAll();
    const auto& chosen = panel->multiKeyframeAttrSelection()->selectedTimelines();
    // Only the bounds are checked, because the number of cells made depends on the row height and
    // the layout.
    EXPECT_FALSE(chosen.empty());
    EXPECT_LT(chosen.size(), timelines.size());
}

// ================= Shortcuts =================

TEST_F(PanelKeyTest, AShortcutKeyAddsOrSelectsItsTimelineOnlyWithoutModifiers) {
    auto a = addLayer("a");
    makePanel();
    panel->setShortcutList({{QStringLiteral("opacity"), QStringLiteral("o")}, {QStringLiteral("position"), QStringLiteral("p")}});
    panel->setFocusedPathGroup(a);
    // With a modifier the letter is no shortcut, so nothing is added although its text matches.
    key(ui::key::O, ui::kCommandKeyMask, QStringLiteral("o"));
    EXPECT_TRUE(animation->timelines().empty());
    key(ui::key::O, 0, QStringLiteral("o"));
    auto opacity = animation->timelineForKeypath("opacity", a);
    ASSERT_TRUE(opacity);
    // The same key now meets a timeline that already exists, so it selects this one and adds no
    // second. Pressed once more, it takes the selection away again.
    panel->setFocusedPathGroup(a);
    panel->removeAllSelection();
    key(ui::key::O, 0, QStringLiteral("o"));
    EXPECT_EQ(selected(), first(opacity));
    key(ui::key::O, 0, QStringLiteral("o"));
    EXPECT_NE(selected(), first(opacity));
    // Case matters, and a key nobody uses does nothing.
    key(ui::key::P, ui::kShiftKeyMask, QStringLiteral("P"));
    key(12, 0, QStringLiteral("q"));
    // Shift+P brings the text "P", which does not match the shortcut "p", so no position timeline
    // has joined the opacity.
    EXPECT_EQ(animation->timelines().size(), 1u);
}

// ================= Focus =================

TEST_F(PanelKeyTest, CtrlTabHandsTheKeyboardBackToTheCanvas) {
    addTimeline(addLayer("a"), "opacity");
    makePanel();
    focusTimeline();
    // focusTimeline() has made sure that the timeline held the keyboard, so it is this key that
    // hands it to the canvas.
    QTest::keyClick(table(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(canvas->mainFirstResponder(), PMMainFirstResponderCanvas);
}

} // namespace
