/*
 * Tests one animated attribute of a layer: its defaults, derived names and flags, undoable
 * setters, per-keytime values and the reports it sends to the canvas. The fixture supplies the
 * canvas, the layer and a loop whose time is advanced by hand. Tests call endEvent() to close an
 * undo step before they undo or count steps, so edits made between two such calls are undone
 * together. takePreviewRebuilds() returns the rebuilds since the last call and clears them, which
 * is why several tests call it once just to start from an empty list.
 */
#include "AnimationTestSupport.h"

#include "layers/ZVShadowHolder.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

using animationtest::AnimationTest;
using animationtest::numbers;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class ZVKeyFrameAttributeTest : public AnimationTest {};

TEST_F(ZVKeyFrameAttributeTest, NewAttributeIsAKeyframeAttributeExceptOnEffectLayers) {
    auto a = make("opacity", 1, 3, 0.0, 1.0);
    EXPECT_EQ(a->animationType(), ZVKeyframeAnimationTypeKeyframe);
    // The keytimes read 0 and 1 although the attribute was made with 1 and 3, so they do not
    // repeat the times passed in.
    EXPECT_EQ(a->keytimes(), (std::vector<double>{0, 1}));
    EXPECT_EQ(a->timingFunction(), ZVTimingFunctionLinear);
    // These are the control points of the standard ease curve. They are filled in even though the
    // timing function is linear.
    EXPECT_EQ(a->firstTimingFunctionPoint(), (cg::Point{0.25, 0.1}));
    EXPECT_EQ(a->secondTimingFunctionPoint(), (cg::Point{0.25, 1.0}));
    EXPECT_EQ(a->selectedKeytimeIndex(), 0);
    // Index 0 counts as selected from the start, but its value stays nil: creation does not copy
    // the start value 0.0 into the selection.
    EXPECT_TRUE(a->selectedKeytimeValue().isNil());
    EXPECT_EQ(a->keypath(), "opacity");
    EXPECT_EQ(a->pathGroup(), layer);
    // Making an attribute is not an edit.
    endEvent();
    // The event has been ended, so a step recorded during creation would already show up here.
    EXPECT_FALSE(canvas->undo->canUndo());

    setKind(6);
    EXPECT_EQ(make("opacity", 0, 1, 0.0, 1.0)->animationType(), ZVKeyframeAnimationTypeBasic);
    // With no path group there is no layer kind to consult, and the type is basic as well.
    auto orphan = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, 0.0, 1.0, nullptr);
    EXPECT_EQ(orphan->animationType(), ZVKeyframeAnimationTypeBasic);
}

TEST_F(ZVKeyFrameAttributeTest, NewShadowAttributeStartsFaint) {
    auto shadow = ZVShadowHolder::make();
    shadow->setShadowOpacity(0.9);
    make("shadow", 0, 1, ns::Value(shadow), ns::Value(ZVShadowHolder::make()));
    // Creation writes into the holder passed as the start value: the caller's own object drops
    // from 0.9 to 0.33. Pass a holder of its own if the old opacity still matters.
    EXPECT_DOUBLE_EQ(shadow->shadowOpacity(), 0.33);
}

TEST_F(ZVKeyFrameAttributeTest, NamesAndTitles) {
    struct Case {
        const char* keypath;
        const char* name;
        const char* display;
    };
    // The name drops a leading "Parent " and lowers the next letter before "Anim" is added. The
    // title splits at capitals, and the two spaces after "Parent" are part of the expected text.
    const Case cases[] = {
        {"opacity", "opacityAnim", "Opacity"},
        {"strokeEnd", "strokeEndAnim", "Stroke End"},
        {"Parent Position", "positionAnim", "Parent  Position"},
        {"Parent Transform", "transformAnim", "Parent  Transform"},
    };
    for (const Case& c : cases) {
        auto a = make(c.keypath, 0, 1, {}, {});
        EXPECT_EQ(a->name(), c.name) << c.keypath;
        EXPECT_EQ(a->displayKeypath(), c.display) << c.keypath;
    }
}

// A name becomes an identifier in generated code, so whatever is typed (or read from a
// document) is made a valid one; undo gives back the name exactly as it was.
TEST_F(ZVKeyFrameAttributeTest, NamesAreSanitisedAndUndoable) {
    auto a = make("opacity", 0, 1, 0.0, 1.0);
    endEvent();
    const int refreshes = canvas->codeRefreshes;
    a->setName("fade\"; system(\"rm\"); //");
    // Quotes, brackets, spaces, semicolons and slashes are dropped and the letters are joined, so
    // the result can no longer close a string in the generated code.
    EXPECT_EQ(a->name(), "fadesystemrm");
    EXPECT_GT(canvas->codeRefreshes, refreshes);
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(a->name(), "opacityAnim");
    a->setName("3d");
    // An identifier cannot begin with a digit, so "anim" is put in front instead of the digit
    // being removed.
    EXPECT_EQ(a->name(), "anim3d");
}

TEST_F(ZVKeyFrameAttributeTest, OptionSettersUndoAndReport) {
    struct Case {
        const char* key;
        ns::Value value;
        bool timeReport;
    };
    // timeReport marks the options that can change how long the animation runs; setting one of
    // these must ask for the total duration again, and setting the others must not.
    const Case cases[] = {
        {"repeatCount", 2.5, true},      {"autoReverse", true, true},       {"instanceDelay", 0.2, true},
        {"instanceOrderType", 1, false}, {"pathType", 1, false},           {"reversePath", true, false},
        {"pathRotationMode", 2, false},  {"pathCalculationMode", 3, false}, {"timingFunction", 4, false},
        {"positionPathOwnerName", "star", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A fresh attribute for each row keeps one option's value from affecting the next row.
        auto a = make("position", 0, 2, ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{1, 1}));
        endEvent();
        const ns::Value before = a->valueForKey(c.key);
        // Clears what creating the attribute queued, so the check below sees only rebuilds caused
        // by the setter.
        takePreviewRebuilds();
        const int durations = canvas->animations->totalDurationRequests;
        a->setValueForKey(c.value, c.key);
        EXPECT_TRUE(a->valueForKey(c.key).isEqual(c.value));
        EXPECT_FALSE(takePreviewRebuilds().empty());
        EXPECT_EQ(canvas->animations->totalDurationRequests > durations, c.timeReport);
        endEvent();
        canvas->undo->undo();
        EXPECT_TRUE(a->valueForKey(c.key).isEqual(before));
        canvas->undo->redo();
        EXPECT_TRUE(a->valueForKey(c.key).isEqual(c.value));

        // The stored value again: no undo step, no report.
        endEvent();
        const std::size_t steps = canvas->undo->undoCount();
        // The undo and redo above may have queued rebuilds too; they must be cleared before
        // checking that an equal value queues none.
        takePreviewRebuilds();
        a->setValueForKey(c.value, c.key);
        endEvent();
        EXPECT_EQ(canvas->undo->undoCount(), steps);
        EXPECT_TRUE(takePreviewRebuilds().empty());
    }
}

TEST_F(ZVKeyFrameAttributeTest, ValueReportRebuildsTheLayerPreviewOnceAndReshowsHandlesForGeometry) {
    struct Case {
        const char* keypath;
        ns::Value value;
        bool handles; // points, rectangles and transforms move the selection handles
    };
    const Case cases[] = {
        {"position", ns::Value(cg::Point{1, 2}), true},
        {"bounds", ns::Value(cg::Rect{0, 0, 1, 2}), true},
        {"transform", ns::Value(ZV3DTransform::make()), true},
        {"opacity", 0.5, false},
        {"gradient", ns::Value(ZVGradientHolder::make()), false},
    };
    for (const Case& c : cases) {
        auto a = make(c.keypath, 0, 1, {}, {});
        takePreviewRebuilds();
        a->setToValue(c.value);
        a->setToValue(c.value); // a burst of edits: one rebuild
        // The list holds one flag per rebuild, telling whether the handles are shown again.
        // Comparing with a one-element list checks both the flag and that two edits gave a single
        // rebuild.
        EXPECT_EQ(takePreviewRebuilds(), std::vector<bool>{c.handles}) << c.keypath;
    }
}

TEST_F(ZVKeyFrameAttributeTest, RepeatForever) {
    auto a = make("opacity", 0, 1, 0.0, 1.0);
    a->setRepeatCount(3);
    a->setRepeatCountIsInfinity(true);
    EXPECT_EQ(a->repeatCount(), std::numeric_limits<double>::infinity());
    // Switching infinity off brings back the earlier count of 3, so the finite count has to be
    // kept while infinity is on.
    a->setRepeatCountIsInfinity(false);
    EXPECT_EQ(a->repeatCount(), 3);
    // NaN and negative counts are ignored and leave the stored 3 in place; they are not clamped to
    // zero.
    a->setRepeatCount(std::nan(""));
    a->setRepeatCount(-2);
    EXPECT_EQ(a->repeatCount(), 3);
}

TEST_F(ZVKeyFrameAttributeTest, MotionPathNeedsAKeyframeAnimationAndUndoesInOneStep) {
    setKind(6); // effect layers start basic
    auto a = make("position", 0, 1, ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{1, 1}));
    ASSERT_EQ(a->animationType(), ZVKeyframeAnimationTypeBasic);
    endEvent();
    // One setter changes two properties, the position type and the animation type. Both have to
    // land in the same undo step, or a single undo would leave a motion path on a basic animation.
    a->setPositionType(1);
    EXPECT_EQ(a->animationType(), ZVKeyframeAnimationTypeKeyframe);
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(a->positionType(), 0);
    EXPECT_EQ(a->animationType(), ZVKeyframeAnimationTypeBasic);
    canvas->undo->redo();
    EXPECT_EQ(a->positionType(), 1);
    EXPECT_EQ(a->animationType(), ZVKeyframeAnimationTypeKeyframe);
    // Leaving the motion path restores the type the attribute had before it, and that memory has
    // to survive the undo and redo above.
    a->setPositionType(0);
    EXPECT_EQ(a->animationType(), ZVKeyframeAnimationTypeBasic);
}

TEST_F(ZVKeyFrameAttributeTest, EmitterPositionHasNoRotationMode) {
    auto a = make("emitterPosition", 0, 1, {}, {});
    endEvent();
    a->setPathRotationMode(1);
    endEvent();
    EXPECT_EQ(a->pathRotationMode(), 0);
    // A refused value must not leave an empty undo step behind.
    EXPECT_FALSE(canvas->undo->canUndo());
}

TEST_F(ZVKeyFrameAttributeTest, DerivedFlags) {
    auto parent = make("Parent Position", 0, 1, {}, {});
    EXPECT_TRUE(parent->isParentAnimForEffectLayer());
    EXPECT_EQ(parent->parentAnimKeypath(), "position");
    auto parentTransform = make("Parent Transform", 0, 1, {}, {});
    EXPECT_TRUE(parentTransform->isParentAnimForEffectLayer());
    EXPECT_TRUE(parentTransform->parentAnimKeypath().isEmpty()); // a transform value
    auto filter = make("backgroundFilters.filter.inputRadius", 0, 1, {}, {});
    EXPECT_TRUE(filter->isFilterAttribute());
    EXPECT_FALSE(filter->isUIViewAnimation());
    setKind(7);
    // The same attribute answered false before the layer's kind changed, so the flag is worked out
    // from the layer at each call and not stored at creation.
    EXPECT_TRUE(filter->isUIViewAnimation());
}

TEST_F(ZVKeyFrameAttributeTest, IndexedKeysReadAndWriteOneKeytime) {
    auto a = keyframes("opacity", {0, 1, 2}, numbers({0.1, 0.2, 0.3}));
    a->setSelectedKeytimeIndex(2);
    // An indexed key is the attribute's key path, an underscore and a keytime index. An index past
    // the end, a suffix that is no number or another key path gives nil, while the bare key path
    // reads the selected keytime, here index 2 with 0.3.
    EXPECT_EQ(a->valueForKey("opacity_1").toDouble(), 0.2);
    EXPECT_TRUE(a->valueForKey("opacity_3").isNil());
    EXPECT_TRUE(a->valueForKey("opacity_x").isNil());
    EXPECT_TRUE(a->valueForKey("fill_1").isNil());
    EXPECT_EQ(a->valueForKey("opacity").toDouble(), 0.3);
    // Closes the step so that the undo below takes back only the indexed write and not the
    // selection made earlier.
    endEvent();

    // Writing another keytime's value leaves the selection and undoes on its own.
    a->setValueForKey(0.9, "opacity_0");
    EXPECT_EQ(a->values()[0].toDouble(), 0.9);
    EXPECT_EQ(a->alwaysValueSelectedKeytimeIndex(), 2);
    EXPECT_EQ(a->selectedKeytimeValue().toDouble(), 0.3);
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(a->values()[0].toDouble(), 0.1);
    EXPECT_EQ(a->values()[2].toDouble(), 0.3);

    // The selected keytime's key edits the selection.
    a->setValueForKey(0.7, "opacity_2");
    EXPECT_EQ(a->selectedKeytimeValue().toDouble(), 0.7);
    EXPECT_EQ(a->values()[2].toDouble(), 0.7);
}

TEST_F(ZVKeyFrameAttributeTest, IndexedColourKeyStoresAColour) {
    auto a = keyframes("fillColor", {0, 1},
                       {ns::Value(cg::Color::redColor()), ns::Value(cg::Color::blueColor())});
    a->setValueForKey(ns::Value(cg::Color::greenColor()), "fillColor_0");
    EXPECT_EQ(a->values()[0].toColor(), cg::Color::greenColor());
    EXPECT_EQ(a->alwaysValueSelectedKeytimeIndex(), 0);
    // Nil for a scalar option is ignored.
    a->setRepeatCount(2);
    // The count was set to 2 first, so a nil read as zero would be noticed.
    a->setValueForKey(ns::Value(), "repeatCount");
    EXPECT_EQ(a->repeatCount(), 2);
}

TEST_F(ZVKeyFrameAttributeTest, CodeTypeChangeReannouncesTheShownY) {
    auto a = make("position", 0, 1, ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{1, 1}));
    int heard = 0;
    auto observation =
        a->observe("selectedKeytimeYpos_FlipIfIOS", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++heard; });
    auto& center = ns::NotificationCenter::defaultCenter();
    // From another generator, or without a change of type: nothing.
    center.postNotificationName(kCodeTypeChangedNotification, ns::Value(std::make_shared<animationtest::FakeCodeGenerator>()));
    center.postNotificationName(kCodeTypeChangedNotification, ns::Value(canvas->generator));
    // Covers both posts: one from a foreign generator, one from the canvas's own generator with
    // its type unchanged.
    EXPECT_EQ(heard, 0);
    // The type is changed before the post because the notification carries only the generator; the
    // attribute compares its type with the one it last saw.
    canvas->generator->type = ZVCodeTypeMacOS;
    center.postNotificationName(kCodeTypeChangedNotification, ns::Value(canvas->generator));
    EXPECT_EQ(heard, 1);
    // Attributes of other key paths do not listen.
    auto opacity = make("opacity", 0, 1, 0.0, 1.0);
    int other = 0;
    auto otherObservation =
        opacity->observe("selectedKeytimeYpos_FlipIfIOS", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++other; });
    // A real change of type again, so the zero below comes from the key path and not from an
    // unchanged type.
    canvas->generator->type = ZVCodeTypeIOS;
    center.postNotificationName(kCodeTypeChangedNotification, ns::Value(canvas->generator));
    EXPECT_EQ(other, 0);
}

} // namespace

namespace {

TEST_F(ZVKeyFrameAttributeTest, CoalescedAnnouncementsAndTheLayerModel) {
    auto a = make("lineWidth", 0, 1, 1.0, 4.0);
    int announced = 0;
    auto token = a->observe("timeAttributeChanged", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++announced; });
    a->updateKeys({"timeAttributeChanged"}, 0.1);
    loop.advance(0.05);
    // The first request is due at 0.1 and this one comes at 0.05. Were it kept, a second
    // announcement would follow by 0.25 and the count would be 2.
    a->updateKeys({"timeAttributeChanged"}, 0.1); // within the delay: dropped
    loop.advance(0.2);
    EXPECT_EQ(announced, 1);
    // Once the announcement has gone out, the same key can be queued again.
    a->updateKeys({"timeAttributeChanged"}, 0.1);
    loop.advance(0.2);
    EXPECT_EQ(announced, 2);

    // The value goes to the layer model under the layer's own key.
    a->updatePathGroupModelLayerFromFromValue(3.0);
    EXPECT_EQ(layer->borderWidth(), 3);
    // A live-layer key path the model does not declare is left alone.
    auto position = make("position", 0, 1, {}, {});
    // No expectation follows: the test passes if the call returns normally for a key the model
    // lacks.
    position->updatePathGroupModelLayerFromFromValue(ns::Value(cg::Point{1, 2}));
}

} // namespace
