/*
 * Feeds wheel deltas, arrow steps, key presses and typed text to a stepping number field and reads
 * the outcome from a layer's border width. The field is bound to a key path on the inspector, so
 * input passes through that binding to the selected layer, and undo has to come back the same way
 * to the text. Tests start with one of two layers selected, a width of 10 and an emptied undo
 * stack.
 */
#include "InspectorTestSupport.h"

#include "inspector/PMStepTextField.h"
#include "platform/ns/UserDefaults.h"

#include <QApplication>
#include <QTest>

namespace {

using inspectortest::InspectorTest;
using inspectortest::Kind;

class StepFieldTest : public InspectorTest {
protected:
    void SetUp() override {
        layers = install({Kind::Rect, Kind::Rect});
        select({0});
        field = std::make_unique<PMStepTextField>();
        field->bindValue(inspector, QStringLiteral("selectedPathContainer.borderWidth"));
        setWidth(10);
        undo().removeAllActions();
        // The bounds-change date and the defaults key live in shared objects that outlast a test.
        // Either one left over could make the field ignore the wheel.
        PMGlobalHelper::sharedInstance().setLastSelectorViewBoundChangeDate(std::nullopt);
        ns::UserDefaults::standardUserDefaults()->removeObjectForKey(PMStepTextField::kScrollValueEnabledKey);
    }
    void TearDown() override { ns::UserDefaults::standardUserDefaults()->removeObjectForKey(PMStepTextField::kScrollValueEnabledKey); }
    // Registration is off around the write, so preparing a width adds nothing to undoCount(). The
    // two calls must stay paired, or later steps would go unrecorded.
    void setWidth(double w) {
        undo().disableUndoRegistration();
        layers[0]->setValueForKey(ns::Value(w), QStringLiteral("borderWidth"));
        undo().enableUndoRegistration();
    }
    double width() const { return layers[0]->valueForKey(QStringLiteral("borderWidth")).toDouble(); }

    std::vector<std::shared_ptr<ZVPathGroup>> layers;
    std::unique_ptr<PMStepTextField> field;
};

TEST_F(StepFieldTest, WheelDeltasStepByTheirChange) {
    struct Case {
        // Deltas are running totals: {3, 5} moves 10 to 13 and then adds 5 - 3 = 2 to reach 15,
        // while a repeated 3 adds nothing. A lone 0.4 is too small to step.
        std::vector<double> deltas;
        std::vector<double> values; // after each event
    } cases[] = {
        {{3, 3}, {13, 13}},
        {{3, 5}, {13, 15}},
        {{0.4}, {10}},
        {{-2}, {8}},
    };
    for (const Case& c : cases) {
        setWidth(10);
        field->scrollWheel(0.0); // forget the last delta
        for (std::size_t i = 0; i < c.deltas.size(); ++i) {
            field->scrollWheel(c.deltas[i]);
            EXPECT_DOUBLE_EQ(width(), c.values[i]) << "event " << i;
        }
    }
    field->scrollWheel(0.4);
    EXPECT_DOUBLE_EQ(field->prevScrollDeltaY(), 0);
}

TEST_F(StepFieldTest, StepsOutsideTheLimitsWriteNothing) {
    field->setMinValue(0);
    field->setMaxValue(100);
    setWidth(99.5);
    field->scrollWheel(0.0);
    // 99.5 + 1 = 100.5 passes the maximum. The step is dropped as a whole, not clamped to 100.
    field->scrollWheel(1.0);
    EXPECT_DOUBLE_EQ(width(), 99.5);
}

TEST_F(StepFieldTest, ABurstRegistersUndoForItsFirstStepsOnly) {
    field->mouseEnteredField();
    ASSERT_TRUE(field->isStepperVisible());
    ASSERT_TRUE(field->oneMoreTimeUndo());
    double delta = 0;
    for (int i = 0; i < 4; ++i) {
        // The delta has to grow by 1 each time, since a repeated value would not step. Four events
        // take 10 to 14 but leave two undo entries.
        delta += 1;
        field->scrollWheel(delta);
        endEvent();
        loop.advance(0.1);
    }
    EXPECT_DOUBLE_EQ(width(), 14);
    EXPECT_EQ(undo().undoCount(), 2u);
    loop.advance(0.5); // 0.6 s after the fourth
    field->scrollWheel(delta + 1);
    endEvent();
    EXPECT_EQ(undo().undoCount(), 3u);
    // The stepper comes back a second after a step while the mouse is over the field.
    loop.advance(1.1);
    EXPECT_TRUE(field->isStepperVisible());
}

TEST_F(StepFieldTest, ArrowsStepTenTimesWithShift) {
    field->setIncrement(0.5);
    // Ten increments of 0.5 add 5; the plain step then takes 0.5 off.
    field->stepByArrow(+1, true);
    EXPECT_DOUBLE_EQ(width(), 15);
    field->stepByArrow(-1, false);
    EXPECT_DOUBLE_EQ(width(), 14.5);
}

TEST_F(StepFieldTest, AMixedValueIsNeverStepped) {
    layers[1]->setValueForKey(ns::Value(3.0), QStringLiteral("borderWidth"));
    select({0, 1});
    // Widths of 10 and 3 have no common number to step from, so both layers must keep their own
    // value.
    ASSERT_TRUE(field->boundValueIsMixed());
    EXPECT_TRUE(field->text().isEmpty());
    field->scrollWheel(0.0);
    field->scrollWheel(2.0);
    field->stepByArrow(+1, false);
    EXPECT_DOUBLE_EQ(width(), 10);
    EXPECT_DOUBLE_EQ(layers[1]->valueForKey(QStringLiteral("borderWidth")).toDouble(), 3.0);
}

TEST_F(StepFieldTest, TheWheelCanBeTurnedOffAndGivesWayToAScrollingInspector) {
    ns::UserDefaults::standardUserDefaults()->setObject(ns::Value(false), PMStepTextField::kScrollValueEnabledKey);
    field->scrollWheel(0.0);
    EXPECT_TRUE(field->scrollWheel(3.0)); // taken, and nothing done
    EXPECT_DOUBLE_EQ(width(), 10);
    // With the key gone, the fresh bounds change is the one reason left to refuse the step. The
    // result is then false, unlike the true above.
    ns::UserDefaults::standardUserDefaults()->removeObjectForKey(PMStepTextField::kScrollValueEnabledKey);
    PMGlobalHelper::sharedInstance().setLastSelectorViewBoundChangeDate(ns::Date::now());
    EXPECT_FALSE(field->scrollWheel(3.0));
    EXPECT_DOUBLE_EQ(width(), 10);
}

TEST_F(StepFieldTest, WheelAndArrowKeysFromTheWidget) {
    field->show();
    QPoint centre = field->rect().center();
    // An angle delta of 240 is two wheel notches of 120, hence 10 to 12. The keys then add 1 and,
    // with Shift, take 10 off.
    QWheelEvent wheel(centre, field->mapToGlobal(centre), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(field.get(), &wheel);
    EXPECT_DOUBLE_EQ(width(), 12);
    field->setFocus();
    QTest::keyClick(field.get(), Qt::Key_Up);
    EXPECT_DOUBLE_EQ(width(), 13);
    QTest::keyClick(field.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(width(), 3);
}

TEST_F(StepFieldTest, TypedTextCommitsOnReturnAndEscapeRevertsWithUndo) {
    field->show();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field.get(), QStringLiteral("42"));
    QTest::keyClick(field.get(), Qt::Key_Escape);
    EXPECT_DOUBLE_EQ(width(), 10);
    EXPECT_EQ(field->text(), QStringLiteral("10"));
    field->selectAll();
    QTest::keyClicks(field.get(), QStringLiteral("42"));
    QTest::keyClick(field.get(), Qt::Key_Return);
    endEvent();
    EXPECT_DOUBLE_EQ(width(), 42);
    // The field follows the layer back.
    undo().undo();
    EXPECT_DOUBLE_EQ(width(), 10);
    EXPECT_EQ(field->text(), QStringLiteral("10"));
}

} // namespace
