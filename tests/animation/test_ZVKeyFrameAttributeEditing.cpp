/*
 * Drives the editing side of ZVKeyFrameAttribute: adding, removing, moving and revaluing keytimes,
 * and the selection, undo steps and notifications that go with it. An attribute holds a start and
 * end time, keytimes as fractions from 0 to 1 of that span, one value per keytime and one timing
 * code and curve per segment, so an edit has to keep these lists in step. Tests build an
 * attribute, make an edit and read the lists back. Calls to endEvent() close an undo step, so a
 * following undo() takes back only the edits made since the previous call.
 */
#include "AnimationTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

using animationtest::AnimationTest;
using animationtest::asDoubles;
using animationtest::numbers;
using animationtest::PostedNotifications;

// The span of threeKeytimes() runs from 1 s to 3 s, so a time t lies at the fraction (t - 1) / 2
// and the middle keytime at 0.5. The expected fractions in the tables follow from this unless an
// edit moves an end.
class ZVKeyFrameAttributeEditingTest : public AnimationTest {
protected:
    // Keytimes at 1 s, 2 s, 3 s holding 10, 20, 30.
    std::shared_ptr<ZVKeyFrameAttribute> threeKeytimes() { return keyframes("cornerRadius", {1, 2, 3}, numbers({10, 20, 30})); }
};

// The size check must come first and must be an ASSERT: it leaves this helper on a mismatch, so
// the loop cannot index past the shorter list. It leaves only the helper, and the calling test
// goes on.
void expectNear(const std::vector<double>& actual, const std::vector<double>& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-6) << what << " [" << i << "]";
}

// A new keytime is not interpolated: it copies the value that stood at its index, or the last
// value when it is appended. A time outside the span stretches the span, which rescales the
// fractions of the keytimes already there. Refused times return ns::NotFound and leave everything
// as it was.
TEST_F(ZVKeyFrameAttributeEditingTest, AddingKeytimesAtTimes) {
    struct Case {
        const char* what;
        double time;
        std::int64_t index;
        std::vector<double> keytimes;
        std::vector<double> values;
        double from, to;
    };
    // In the first case 2.5 s gives (2.5 - 1) / 2 = 0.75 and copies 30 from the keytime after it.
    // Adding 0.5 s makes the span 2.5 s long, so the old keytimes at 1 s and 2 s move to 0.5 / 2.5
    // = 0.2 and 1.5 / 2.5 = 0.6. The time 2.000005 is so close to the keytime at 2 s that it
    // counts as taken.
    const Case cases[] = {
        {"between two keytimes", 2.5, 2, {0, 0.5, 0.75, 1}, {10, 20, 30, 30}, 1, 3},
        {"on a keytime", 2.000005, ns::NotFound, {0, 0.5, 1}, {10, 20, 30}, 1, 3},
        {"after the end", 4, 3, {0, 1.0 / 3, 2.0 / 3, 1}, {10, 20, 30, 30}, 1, 4},
        {"before the start", 0.5, 0, {0, 0.2, 0.6, 1}, {10, 10, 20, 30}, 0.5, 3},
        {"not a time", std::numeric_limits<double>::quiet_NaN(), ns::NotFound, {0, 0.5, 1}, {10, 20, 30}, 1, 3},
        {"negative", -1, ns::NotFound, {0, 0.5, 1}, {10, 20, 30}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = threeKeytimes();
        EXPECT_EQ(a->addKeyTimeAtTime(c.time), c.index);
        expectNear(a->keytimes(), c.keytimes, "keytimes");
        EXPECT_EQ(asDoubles(a->values()), c.values);
        EXPECT_NEAR(a->fromTime(), c.from, 1e-6);
        EXPECT_NEAR(a->toTime(), c.to, 1e-6);
        // There is one segment between each pair of neighbouring keytimes, so codes and curves
        // both number one less than the keytimes. A refused insertion must not lengthen either
        // list.
        EXPECT_EQ(a->keyframeTimingFunctions().size(), c.keytimes.size() - 1);
        EXPECT_EQ(a->keyframeRealTimingFunctions().size(), c.keytimes.size() - 1);
    }
}

TEST_F(ZVKeyFrameAttributeEditingTest, InsertionUndoesRedoesAndNotifies) {
    auto a = threeKeytimes();
    // Closes the step that built the attribute, so the undo below reverts the insertion and not
    // the setup.
    endEvent();
    // The recorders start only after the attribute exists, so the counts of exactly one below come
    // from the insertion alone.
    PostedNotifications added(kZVKeyframeIndexAddedNotification);
    PostedNotifications removed(kZVKeyframeIndexRemovedNotification);
    PostedNotifications changed(kZVKeyframeValueChangedNotification);
    ASSERT_EQ(a->addKeyTimeAtTime(2.5), 2);
    ASSERT_EQ(added.posted.size(), 1u);
    EXPECT_EQ(added.posted[0].userInfo.at("keypath").toString(), "cornerRadius");
    EXPECT_EQ(added.posted[0].userInfo.at("index").toInteger(), 2);
    EXPECT_EQ(added.posted[0].object.toObject(), a);
    EXPECT_EQ(changed.posted.size(), 1u);
    endEvent();
    EXPECT_EQ(canvas->undo->undoActionName(), "Insert Keyframe");

    // Undoing an insertion is announced as a removal with the same index, 2, so listeners that
    // track keyframes by index can follow undo as they follow a direct edit.
    canvas->undo->undo();
    EXPECT_EQ(a->keytimeCount(), 3);
    EXPECT_EQ(asDoubles(a->values()), (std::vector<double>{10, 20, 30}));
    ASSERT_EQ(removed.posted.size(), 1u);
    EXPECT_EQ(removed.posted[0].userInfo.at("index").toInteger(), 2);

    canvas->undo->redo();
    EXPECT_EQ(a->keytimeCount(), 4);
    expectNear(a->keytimes(), {0, 0.5, 0.75, 1}, "after redo");
}

TEST_F(ZVKeyFrameAttributeEditingTest, AddingToABasicAttributeMakesItAKeyframeAttributeForOneUndo) {
    setKind(6);
    auto a = make("opacity", 0, 2, 0.0, 1.0);
    ASSERT_EQ(a->animationType(), ZVKeyframeAnimationTypeBasic);
    // The change of type and the insertion that follow both fall into one event, which is why a
    // single undo restores the basic type and its two keytimes together.
    endEvent();
    EXPECT_EQ(a->addKeyTimeAtTime(1), 1);
    EXPECT_EQ(a->animationType(), ZVKeyframeAnimationTypeKeyframe);
    // The new middle keytime takes the value of the end it was inserted before, 1, not the halfway
    // value 0.5.
    EXPECT_EQ(asDoubles(a->values()), (std::vector<double>{0, 1, 1}));
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(a->animationType(), ZVKeyframeAnimationTypeBasic);
    EXPECT_EQ(a->keytimes().size(), 2u);
}

// Removing an end keytime moves that end of the span to its neighbour, and the remaining keytimes
// are rescaled to run from 0 to 1 again. Removing an inner one leaves both ends alone, and an
// index out of range changes nothing.
TEST_F(ZVKeyFrameAttributeEditingTest, RemovingKeytimes) {
    struct Case {
        const char* what;
        std::int64_t index;
        std::vector<double> keytimes;
        std::vector<double> values;
        double from, to;
    };
    // With keytimes at 1, 2 and 4 s the middle one lies at (2 - 1) / 3 = 1/3, as the two refused
    // cases show. Removing the first starts the span at 2 s; removing the last ends it at 2 s.
    const Case cases[] = {
        {"first", 0, {0, 1}, {20, 40}, 2, 4},
        {"inner", 1, {0, 1}, {10, 40}, 1, 4},
        {"last", 2, {0, 1}, {10, 20}, 1, 2},
        {"past the end", 3, {0, 1.0 / 3, 1}, {10, 20, 40}, 1, 4},
        {"negative", -1, {0, 1.0 / 3, 1}, {10, 20, 40}, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = keyframes("cornerRadius", {1, 2, 4}, numbers({10, 20, 40}));
        a->removeKeytimeAtIndex(c.index);
        expectNear(a->keytimes(), c.keytimes, "keytimes");
        EXPECT_EQ(asDoubles(a->values()), c.values);
        EXPECT_NEAR(a->fromTime(), c.from, 1e-6);
        EXPECT_NEAR(a->toTime(), c.to, 1e-6);
    }
    // Two keytimes are the least an attribute keeps.
    auto two = keyframes("cornerRadius", {0, 1}, numbers({1, 2}));
    // Created just before the refused removal, so it shows that a removal that does not happen is
    // not announced either.
    PostedNotifications removed(kZVKeyframeIndexRemovedNotification);
    two->removeKeytimeAtIndex(0);
    EXPECT_EQ(two->keytimeCount(), 2);
    EXPECT_TRUE(removed.posted.empty());
}

// A segment belongs to the keytime that ends it. A code passed to insertNewTime goes to the new
// segment, while -1 means that the new segment copies a neighbour's code: that of the segment
// being split, or of the outermost segment when the keytime goes beyond an end.
TEST_F(ZVKeyFrameAttributeEditingTest, SegmentCodesFollowInsertionAndRemoval) {
    struct Case {
        const char* what;
        std::int64_t index;
        double time;
        std::int32_t code;
        std::vector<std::int32_t> codes;
    };
    // Keytimes at 1, 2, 3 with segment codes [2, 3].
    const Case cases[] = {
        {"given code before the new keytime", 1, 1.5, 4, {4, 2, 3}},
        {"split keeps its code", 1, 1.5, -1, {2, 2, 3}},
        {"at the end with a code", 3, 4, 4, {2, 3, 4}},
        {"at the end without", 3, 4, -1, {2, 3, 3}},
        {"in front without", 0, 0.5, -1, {2, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = threeKeytimes();
        a->setKeyframeTimingFunctions({2, 3});
        // The arguments are time, value, index and code. With codes [2, 3], inserting 1.5 s at
        // index 1 with code 4 gives the part from 1 s to 1.5 s code 4 and leaves 2 on the part up
        // to 2 s. Appending 4 s with -1 repeats the last code, giving [2, 3, 3].
        a->insertNewTime(c.time, 15, c.index, c.code);
        EXPECT_EQ(a->keyframeTimingFunctions(), c.codes);
        EXPECT_EQ(a->keyframeRealTimingFunctions().size(), c.codes.size());
    }

    // Removing keytime 1 removes the segment that ends at it; undo gives its code back.
    auto a = threeKeytimes();
    // Code 2 runs from 1 s to 2 s and code 3 from 2 s to 3 s. Once the keytime at 2 s is gone, the
    // remaining segment spans 1 s to 3 s with code 3, so code 2 survives only in the undo step.
    a->setKeyframeTimingFunctions({2, 3});
    endEvent();
    a->removeKeytimeAtIndex(1);
    EXPECT_EQ(a->keyframeTimingFunctions(), (std::vector<std::int32_t>{3}));
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(a->keyframeTimingFunctions(), (std::vector<std::int32_t>{2, 3}));
}

// A custom segment split in two keeps its curve in both halves, and undoing the removal of a
// custom segment gives its curve back (code 5 alone would make it linear).
TEST_F(ZVKeyFrameAttributeEditingTest, CustomCurvesSurviveSplitsAndUndo) {
    // Selecting keytime 1 makes the segment before it, number 0 in the lists, the current one. The
    // control points are given first and the custom code is set after them, and the curve read
    // back then carries those points.
    auto a = threeKeytimes();
    a->setSelectedKeytimeIndex(1);
    a->updateCurrentKeyframeCustomTimingFunction({0.1, 0.9}, {0.2, 0.8});
    a->setCurrentKeytimeTimingFunction(ZVTimingFunctionCustom);
    const ca::TimingFunctionRef curve = a->currentKeytimeRealTimingFunction();
    ASSERT_TRUE(curve);
    EXPECT_FLOAT_EQ(curve->controlPoint(0), 0.1f);

    // No code is passed, so the split has to hand the existing curve to both halves. Copying only
    // the custom code would lose the control points, which the code does not hold.
    a->insertNewTime(1.5, 15, 1);
    ASSERT_EQ(a->keyframeRealTimingFunctions().size(), 3u);
    EXPECT_TRUE(a->keyframeRealTimingFunctions()[0]->isEqual(*curve));
    EXPECT_TRUE(a->keyframeRealTimingFunctions()[1]->isEqual(*curve));

    // A second attribute gets the same control points, so its restored curve can be compared by
    // content with the one saved from the first.
    auto b = threeKeytimes();
    b->setSelectedKeytimeIndex(1);
    b->updateCurrentKeyframeCustomTimingFunction({0.1, 0.9}, {0.2, 0.8});
    b->setCurrentKeytimeTimingFunction(ZVTimingFunctionCustom);
    endEvent();
    b->removeKeytimeAtIndex(1);
    endEvent();
    canvas->undo->undo();
    ASSERT_EQ(b->keyframeRealTimingFunctions().size(), 2u);
    // Code and curve are kept in separate lists, so both are checked: the code could come back
    // without its curve.
    EXPECT_EQ(b->keyframeTimingFunctions()[0], ZVTimingFunctionCustom);
    EXPECT_TRUE(b->keyframeRealTimingFunctions()[0]->isEqual(*curve));
}

// An insertion or removal right after the ends were moved works from the times as they are,
// not from the keytime times the timeline panel gets a moment later.
TEST_F(ZVKeyFrameAttributeEditingTest, EditsRightAfterATimeChangeUseTheCurrentTimes) {
    // Moving the end to 5 s keeps the fractions, so the keytimes now stand at 1, 3 and 5 s. The
    // time 4 s is therefore inner, at (4 - 1) / 4 = 0.75 and index 2. Judged by the old times 1,
    // 2, 3 it would lie past the end and be appended at index 3.
    auto a = threeKeytimes();
    a->setToTime(5); // keytimeValues still say 1, 2, 3
    EXPECT_EQ(a->addKeyTimeAtTime(4), 2);
    expectNear(a->keytimes(), {0, 0.5, 0.75, 1}, "after the insertion");
    a->removeKeytimeAtIndex(0);
    // Dropping the first of 1, 3, 4 and 5 s starts the span at 3 s, the current time of the second
    // keytime, not the outdated 2 s. The rest lie at 0, 0.5 and 1 of the new span.
    EXPECT_NEAR(a->fromTime(), 3, 1e-6);
    expectNear(a->keytimes(), {0, 0.5, 1}, "after the removal");
}

// Inner keytimes stay between their neighbours, so keytimes never run backwards; the first
// keytime never goes below 0 and the attribute stays 0.1 s long.
TEST_F(ZVKeyFrameAttributeEditingTest, MovingKeytimesKeepsThemInOrder) {
    // Moving an end changes only the span: inner keytimes keep their fractions and so shift in
    // time. With the first keytime moved to 0.5 s, the middle one stays at 0.5 and now means 1.75
    // s. Moving an inner keytime changes its fraction and leaves the span alone.
    struct Case {
        const char* what;
        std::int64_t index;
        double time;
        bool moved;
        double from, to;
        std::vector<double> keytimes;
    };
    // Keytimes at 1, 2, 3.
    const Case cases[] = {
        {"inner within its neighbours", 1, 1.5, true, 1, 3, {0, 0.25, 1}},
        {"inner close to the end", 1, 2.9, true, 1, 3, {0, 0.95, 1}},
        {"inner outside the span", 1, 3.5, false, 1, 3, {0, 0.5, 1}},
        {"first earlier", 0, 0.5, true, 0.5, 3, {0, 0.5, 1}},
        {"first below zero", 0, -2, true, 0, 3, {0, 0.5, 1}},
        {"first onto the end", 0, 3, false, 1, 3, {0, 0.5, 1}},
        {"first just before the end", 0, 2.97, true, 2.9, 3, {0, 0.5, 1}},
        {"last later", 2, 6, true, 1, 6, {0, 0.5, 1}},
        {"last onto the start", 2, 1, false, 1, 3, {0, 0.5, 1}},
        {"last just after the start", 2, 1.02, true, 1, 1.1, {0, 0.5, 1}},
        {"no such keytime", 7, 2, false, 1, 3, {0, 0.5, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = keyframes("cornerRadius", {1, 2, 3}, numbers({10, 20, 30}));
        // The result tells whether the move was accepted, not whether the exact time was reached.
        // Moving the first keytime to 2.97 s returns true but stops at 2.9 s, 0.1 s before the
        // end, and -2 stops at 0. Moving an end exactly onto the other one is refused.
        EXPECT_EQ(a->changeTimeAtIndex(c.index, c.time), c.moved);
        EXPECT_NEAR(a->fromTime(), c.from, 1e-9);
        EXPECT_NEAR(a->toTime(), c.to, 1e-9);
        expectNear(a->keytimes(), c.keytimes, "keytimes");
    }
    // Past its neighbour an inner keytime stops short of it.
    auto a = keyframes("cornerRadius", {0, 1, 2, 4}, numbers({10, 20, 25, 30}));
    // The keytimes lie at 0, 0.25, 0.5 and 1 of a 4 s span. The target 3 s is inside the span but
    // beyond the neighbour at 2 s, so the move is accepted and cut short.
    EXPECT_TRUE(a->changeTimeAtIndex(1, 3));
    const std::vector<double> k = a->keytimes();
    // Strictly less is required: two equal keytimes would leave a segment of zero length.
    for (std::size_t i = 1; i < k.size(); ++i)
        EXPECT_LT(k[i - 1], k[i]);
    // The gap is 0.00001 s, divided by the 4 s span to become a fraction. The tolerance of 1e-12
    // is needed because the usual 1e-6 would be too coarse to pin down a gap of 0.0000025.
    EXPECT_NEAR(k[1], 0.5 - 0.00001 / 4, 1e-12);
}

TEST_F(ZVKeyFrameAttributeEditingTest, MovingTheSelectedKeytimeUndoes) {
    auto a = keyframes("cornerRadius", {1, 2, 3}, numbers({10, 20, 30}));
    a->setSelectedKeytimeIndex(1);
    // Keeps the building of the attribute out of the step that the undo below takes back.
    endEvent();
    a->setSelectedKeytimeIndexTime(2.5);
    EXPECT_DOUBLE_EQ(a->selectedKeytimeIndexTime(), 2.5);
    EXPECT_NEAR(a->timeAtKeyframeIndex(1), 2.5, 1e-6);
    endEvent();
    canvas->undo->undo();
    EXPECT_NEAR(a->timeAtKeyframeIndex(1), 2, 1e-6);

    // A move that cannot happen only re-announces the unchanged time.
    int heard = 0;
    auto observation =
        a->observe("selectedKeytimeIndexTime", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++heard; });
    // Closes whatever is still open before the undo steps are counted, so a step added by the
    // refused move would show up in the comparison.
    endEvent();
    const std::size_t steps = canvas->undo->undoCount();
    // 7 s lies outside the span from 1 s to 3 s, so this inner keytime cannot go there. Observers
    // still have to hear of it, since a field in which 7 was typed must return to 2.
    a->setSelectedKeytimeIndexTime(7);
    endEvent();
    EXPECT_GE(heard, 1);
    EXPECT_EQ(canvas->undo->undoCount(), steps);
    EXPECT_NEAR(a->timeAtKeyframeIndex(1), 2, 1e-6);
}

// The selected keyframe stays the selected one while keytimes come and go before it, and its
// time and value (what the inspector's fields show) are read again from the keytimes after
// each change; a removed selected keyframe passes the selection to the one after it.
TEST_F(ZVKeyFrameAttributeEditingTest, TheSelectionFollowsItsKeyframeThroughInsertionAndRemoval) {
    // Each case gives the selected index before and after the change, and the time and value the
    // selection must then report. When only the index shifts, time and value stay the same.
    struct Case {
        const char* what;
        std::int64_t selected;
        std::function<void(ZVKeyFrameAttribute&)> change;
        std::int64_t selectedAfter;
        double time, value;
    };
    // The inner lambdas capture their argument by value because they run long after the helper
    // that made them has returned.
    auto insertAt = [](double t) { return [t](ZVKeyFrameAttribute& a) { a.addKeyTimeAtTime(t); }; };
    auto removeAt = [](std::int64_t i) { return [i](ZVKeyFrameAttribute& a) { a.removeKeytimeAtIndex(i); }; };
    // Inserting at 1.5 s shifts the selected keytime from index 2 to 3, still at 3 s with value
    // 30. Removing the selected middle one leaves index 1 in place, which now means 3 s and 30.
    // Removing the selected last one has no successor to pass to, so the selection falls back to
    // index 1, at 2 s.
    const Case cases[] = {
        {"a keytime inserted before it", 2, insertAt(1.5), 3, 3, 30},
        {"a keytime inserted after it", 1, insertAt(2.5), 1, 2, 20},
        {"a keytime inserted before the start", 0, insertAt(0.5), 1, 1, 10},
        {"a keytime removed before it", 2, removeAt(1), 1, 3, 30},
        {"the selected one removed", 1, removeAt(1), 1, 3, 30},
        {"the last one removed while selected", 2, removeAt(2), 1, 2, 20},
        {"the insertion before it undone", 2,
         [this](ZVKeyFrameAttribute& a) {
             a.addKeyTimeAtTime(1.5);
             // Needed between the edit and its undo, so that the insertion is a finished step. The
             // selection goes from 2 to 3 and back to 2.
             endEvent();
             canvas->undo->undo();
         },
         2, 3, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto a = threeKeytimes();
        a->setSelectedKeytimeIndex(c.selected);
        endEvent();
        // Counting begins after the selection was made, so only announcements caused by the change
        // are counted. At least one is expected even where the time stays the same, as in an
        // insertion after the selected keytime.
        int timeHeard = 0;
        auto observation =
            a->observe("selectedKeytimeIndexTime", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++timeHeard; });
        c.change(*a);
        EXPECT_EQ(a->selectedKeytimeIndex(), c.selectedAfter);
        EXPECT_NEAR(a->selectedKeytimeIndexTime(), c.time, 1e-6);
        // Compares the time held for the selection with the one worked out from the keytimes,
        // which would differ if the selection kept an outdated copy.
        EXPECT_NEAR(a->timeAtKeyframeIndex(a->selectedKeytimeIndex()), c.time, 1e-6);
        EXPECT_DOUBLE_EQ(a->selectedKeytimeValue().toDouble(), c.value);
        EXPECT_GE(timeHeard, 1) << "the time field hears of it";
        endEvent();
    }
}

// Undoing the edit of a keytime other than the selected one restores that keytime's value, even
// when it equals the selected keytime's, and selects it: the fields show what changed.
TEST_F(ZVKeyFrameAttributeEditingTest, UndoOfAnotherKeytimesEditRestoresAndSelectsIt) {
    // The last two values are equal on purpose. The undo has to write 20 back to keytime 1 while
    // keytime 2, also 20, is selected, so a check against the selected value would wrongly find
    // nothing to restore.
    auto a = keyframes("cornerRadius", {1, 2, 3}, numbers({10, 20, 20}));
    a->setSelectedKeytimeIndex(1);
    endEvent();
    a->setSelectedKeytimeValue(ns::Value(25.0));
    endEvent();
    a->setSelectedKeytimeIndex(2); // whose value is the one the undo gives back
    endEvent();
    // One undo reaches the value edit although the selection changed in a later event, so
    // selecting a keytime adds no undo step of its own.
    canvas->undo->undo();
    EXPECT_EQ(asDoubles(a->values()), (std::vector<double>{10, 20, 20}));
    EXPECT_EQ(a->selectedKeytimeIndex(), 1);
    EXPECT_NEAR(a->selectedKeytimeIndexTime(), 2, 1e-6);
    EXPECT_DOUBLE_EQ(a->selectedKeytimeValue().toDouble(), 20);
    endEvent();
    // Redo has to address keytime 1 as well, and leaves it selected.
    canvas->undo->redo();
    EXPECT_EQ(asDoubles(a->values()), (std::vector<double>{10, 25, 20}));
    EXPECT_EQ(a->selectedKeytimeIndex(), 1);
}

// The first and last keyframe of a keyframe attribute are values like the others: writing them
// into the basic slots would lose the edit.
TEST_F(ZVKeyFrameAttributeEditingTest, SettingOneKeytimesValue) {
    // The result is true only when the value went into the from or to slot of a basic attribute.
    // For keyframes it is false even though the value at the index is replaced, so false does not
    // mean failure. Index 3 is past the end and changes nothing.
    auto a = keyframes("cornerRadius", {0, 1, 2}, numbers({1, 2, 3}));
    EXPECT_FALSE(a->setValueForKeytimeAtIndex(9, 0));
    EXPECT_FALSE(a->setValueForKeytimeAtIndex(8, 2));
    EXPECT_FALSE(a->setValueForKeytimeAtIndex(7, 1));
    EXPECT_FALSE(a->setValueForKeytimeAtIndex(6, 3));
    EXPECT_EQ(asDoubles(a->values()), (std::vector<double>{9, 7, 8}));

    setKind(6);
    // A basic attribute has just two keytimes: index 0 writes the from value and index 1 the to
    // value.
    auto basic = make("cornerRadius", 0, 1, 1.0, 2.0);
    EXPECT_TRUE(basic->setValueForKeytimeAtIndex(5, 0));
    EXPECT_TRUE(basic->setValueForKeytimeAtIndex(6, 1));
    EXPECT_EQ(basic->fromValue().toDouble(), 5);
    EXPECT_EQ(basic->toValue().toDouble(), 6);

    // A position given in code space is stored in canvas space.
    setKind(1);
    auto position = keyframes("position", {0, 1}, {ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{0, 0})});
    // The y value is flipped against the canvas height, so 400 is stored as 100, the two adding up
    // to 500; x is left as it is.
    position->setValueForKeytimeAtIndex(ns::Value(cg::Point{10, 400}), 1);
    EXPECT_EQ(position->values()[1].toPoint(), (cg::Point{10, 100}));
}

// The second argument is a tolerance in seconds: 2.0005 is within 0.001 of the keytime at 2 s,
// while 2.5 is near none. The variant for the ends ignores inner keytimes even on an exact hit, as
// with 2 s. An index outside the list gives kZVNoTimeValue.
TEST_F(ZVKeyFrameAttributeEditingTest, KeytimesAtTimes) {
    auto a = keyframes("cornerRadius", {1, 2, 3}, numbers({10, 20, 30}));
    EXPECT_EQ(a->keytimeIndexAtTime(2.0005, 0.001), 1);
    EXPECT_EQ(a->keytimeIndexAtTime(2.5, 0.001), ns::NotFound);
    EXPECT_EQ(a->keytimeIndexAtTimeOnlyFirstOrLastKeytime(1.0005, 0.001), 0);
    EXPECT_EQ(a->keytimeIndexAtTimeOnlyFirstOrLastKeytime(2.9995, 0.001), 2);
    EXPECT_EQ(a->keytimeIndexAtTimeOnlyFirstOrLastKeytime(2, 0.001), ns::NotFound);
    EXPECT_EQ(a->timeAtKeyframeIndex(3), kZVNoTimeValue);
    EXPECT_EQ(a->timeAtKeyframeIndex(-1), kZVNoTimeValue);
}

TEST_F(ZVKeyFrameAttributeEditingTest, AlignsAPathToTheTopOfALayer) {
    // The layer's y axis points up, so its top is at 80 and a path 20 high has to start at 80 - 20
    // = 60. The x position and the size are kept.
    auto live = ca::Layer::layer();
    live->setBounds({0, 0, 100, 80});
    const cg::BezierPath aligned = ZVKeyFrameAttribute::alignToTopPath(cg::BezierPath::bezierPathWithRect({0, 0, 10, 20}), *live);
    EXPECT_EQ(aligned.bounds(), (cg::Rect{0, 60, 10, 20}));
}

// The selected point or rectangle, field by field, with y in the code's space for iOS.
TEST_F(ZVKeyFrameAttributeEditingTest, SelectedValueFields) {
    // The iOS readings depend on this height: a point at y 100 reads as 768 - 100 = 668, and
    // writing 600 stores 768 - 600 = 168.
    canvas->height = 768;
    auto position = keyframes("position", {0, 1}, {ns::Value(cg::Point{5, 100}), ns::Value(cg::Point{0, 0})});
    position->setSelectedKeytimeIndex(1);
    position->setSelectedKeytimeIndex(0);
    EXPECT_EQ(position->selectedKeytimeXpos(), 5);
    EXPECT_EQ(position->selectedKeytimeYpos(), 100);
    EXPECT_EQ(position->selectedKeytimeYpos_FlipIfIOS(), 668);
    // Writing back the value just read must leave the stored point unchanged, so the flip in the
    // setter has to be the inverse of the one in the getter.
    position->setSelectedKeytimeYpos_FlipIfIOS(668);
    EXPECT_EQ(position->values()[0].toPoint(), (cg::Point{5, 100}));
    position->setSelectedKeytimeYpos_FlipIfIOS(600);
    EXPECT_EQ(position->values()[0].toPoint(), (cg::Point{5, 168}));
    position->setSelectedKeytimeXpos(7);
    EXPECT_EQ(position->values()[0].toPoint(), (cg::Point{7, 168}));
    EXPECT_EQ(position->selectedKeytimeWidth(), 0);
    // For macOS code nothing is flipped and the stored 168 is returned. The type is set back
    // afterwards because the anchor and frame checks below rely on the iOS flip.
    canvas->generator->type = ZVCodeTypeMacOS;
    EXPECT_EQ(position->selectedKeytimeYpos_FlipIfIOS(), 168);
    canvas->generator->type = ZVCodeTypeIOS;

    // An anchor point is given in fractions of the layer, so it flips against 1 and not against
    // the canvas height: 0.2 reads as 0.8, and writing 0.9 stores 0.1.
    auto anchor = keyframes("anchorPoint", {0, 1}, {ns::Value(cg::Point{0.5, 0.2}), ns::Value(cg::Point{0.5, 0.5})});
    anchor->setSelectedKeytimeIndex(1);
    anchor->setSelectedKeytimeIndex(0);
    EXPECT_DOUBLE_EQ(anchor->selectedKeytimeYpos_FlipIfIOS(), 0.8);
    anchor->setSelectedKeytimeYpos_FlipIfIOS(0.9);
    EXPECT_NEAR(anchor->values()[0].toPoint().y, 0.1, 1e-12);

    auto frame = keyframes("frame", {0, 1}, {ns::Value(cg::Rect{10, 20, 30, 40}), ns::Value(cg::Rect{0, 0, 1, 1})});
    frame->setSelectedKeytimeIndex(1);
    frame->setSelectedKeytimeIndex(0);
    EXPECT_EQ(frame->selectedKeytimeWidth(), 30);
    EXPECT_EQ(frame->selectedKeytimeHeight(), 40);
    // The frame's top edge lies at 20 + 40 = 60 in canvas space. For it to stay there when the
    // height becomes 60, the origin has to move down to 0, so the height setter has to change y as
    // well.
    const double top = frame->selectedKeytimeYpos_FlipIfIOS();
    frame->setSelectedKeytimeHeight(60);
    // The top edge stays where iOS code measures it.
    EXPECT_DOUBLE_EQ(frame->selectedKeytimeYpos_FlipIfIOS(), top);
    EXPECT_EQ(frame->values()[0].toRect().size.height, 60);
    frame->setSelectedKeytimeWidth(33);
    EXPECT_EQ(frame->values()[0].toRect().size.width, 33);

    auto transform = keyframes("transform", {0, 1}, {ns::Value(ZV3DTransform::make()), ns::Value(ZV3DTransform::make())});
    transform->setSelectedKeytimeIndex(1);
    // A transform has no y to show: the flipped getter answers kZVNoTimeValue, while the plain x
    // getter answers 0.
    EXPECT_EQ(transform->selectedKeytimeYpos_FlipIfIOS(), kZVNoTimeValue);
    transform->setSelectedKeytimeXpos(4); // no point, no rectangle: nothing
    EXPECT_EQ(transform->selectedKeytimeXpos(), 0);
}

TEST_F(ZVKeyFrameAttributeEditingTest, MotionPathOffsets) {
    auto a = make("position", 0, 1, ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{1, 1}));
    endEvent();
    // An offset is a distance, so for iOS it changes its sign rather than being measured from the
    // canvas height: 5 is stored as -5 and reads back as 5.
    a->setSelectedYValueOffsetFlipIfNeeded(5);
    EXPECT_EQ(a->selectedYValueOffset(), -5);
    EXPECT_EQ(a->selectedYValueOffsetFlipIfNeeded(), 5);
    // Both offsets are set within one event, so the single undo returns x and y to 0 together.
    a->setSelectedXValueOffset(3);
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(a->selectedXValueOffset(), 0);
    EXPECT_EQ(a->selectedYValueOffset(), 0);
    canvas->generator->type = ZVCodeTypeMacOS;
    a->setSelectedYValueOffsetFlipIfNeeded(5);
    EXPECT_EQ(a->selectedYValueOffset(), 5);
}

} // namespace
