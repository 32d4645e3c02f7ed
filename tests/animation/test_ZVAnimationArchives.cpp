/*
 * Checks what animations, timelines and keyframe attributes keep when they are archived to bytes
 * and read back, and what copy() keeps by contrast. Objects go through roundTrip(); an attribute
 * goes through readBack(), which archives its owning timeline and takes the first attribute of the
 * timeline that comes back. A timeline stores its layer's identifier instead of the layer, so it
 * has no owner until setupOwnerUsingUniqueIdFromPathView() finds that identifier in a canvas.
 * Session state, such as the undo manager and the collapsed rows, is expected to be gone after
 * reading.
 */
#include "AnimationTestSupport.h"

#include "animation/ZVAnimation.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

namespace {

using animationtest::AnimationTest;
using animationtest::numbers;

// The checks in here are non-fatal, so a failed archive or a root object of another type gives a
// null pointer after the failure is logged. Callers have to assert on the result before they
// dereference it.
template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T>& object) {
    ns::Error error;
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(object), &error);
    EXPECT_FALSE(data.isEmpty()) << error.description.toStdString();
    auto back = std::dynamic_pointer_cast<T>(ns::KeyedUnarchiver::unarchiveObjectWithData(data, &error));
    EXPECT_TRUE(back) << error.description.toStdString();
    return back;
}

class ZVAnimationArchivesTest : public AnimationTest {
protected:
    // An attribute read back inside its timeline, as documents hold it.
    std::shared_ptr<ZVKeyFrameAttribute> readBack(const std::shared_ptr<ZVKeyFrameAttribute>& a) {
        auto t = roundTrip(a->ownerTimeline());
        EXPECT_TRUE(t);
        if (!t || t->keyframes().empty())
            return nullptr;
        // t is a local pointer; storing it in the fixture keeps the timeline alive after the
        // return, so a caller can still go from the attribute to its ownerTimeline().
        timelines.push_back(t);
        return t->firstKeyframeAttribute();
    }
};

TEST_F(ZVAnimationArchivesTest, KeyframeAttributeRoundTrip) {
    auto a = keyframes("opacity", {0.1, 1, 2.5}, numbers({0, 1, 0.25}));
    a->setRepeatCount(2.5);
    a->setAutoReverse(true);
    a->setInstanceDelay(0.3);
    a->setTimingFunction(ZVTimingFunctionKeyframe);
    a->setCurrentKeytimeTimingFunction(ZVTimingFunctionEaseIn);
    a->setName("fadeOut");
    auto b = readBack(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->keypath(), "opacity");
    EXPECT_EQ(b->uniqueIdentifier(), a->uniqueIdentifier());
    EXPECT_EQ(b->name(), "fadeOut");
    EXPECT_EQ(b->animationType(), ZVKeyframeAnimationTypeKeyframe);
    // 0.1 has no exact float, so the value read back is about 0.1000000015 and a comparison with
    // the double 0.1 would fail. 2.5 is exact in both precisions and needs no cast.
    EXPECT_EQ(b->fromTime(), double(0.1f)); // single precision
    EXPECT_EQ(b->toTime(), 2.5);
    EXPECT_EQ(b->repeatCount(), 2.5); // fractional repeats are kept
    EXPECT_TRUE(b->autoReverse());
    EXPECT_EQ(b->instanceDelay(), double(0.3f));
    EXPECT_EQ(animationtest::asDoubles(b->values()), (std::vector<double>{0, 1, 0.25}));
    EXPECT_EQ(b->keytimes(), a->keytimes());
    EXPECT_EQ(b->keyframeTimingFunctions(), a->keyframeTimingFunctions());
    // Three keytimes enclose two segments, and each segment has one timing function.
    ASSERT_EQ(b->keyframeRealTimingFunctions().size(), 2u);
    EXPECT_EQ(b->ownerTimeline()->firstKeyframeAttribute(), b);
    // Not custom timing: the factory's control points, not (0, 0).
    EXPECT_EQ(b->firstTimingFunctionPoint(), (cg::Point{0.25, 0.1}));
    EXPECT_EQ(b->secondTimingFunctionPoint(), (cg::Point{0.25, 1.0}));

    // The second archive is made from the same source attribute, now endless, so its repeat count
    // has to come back as infinity and not as the earlier 2.5.
    a->setRepeatCountIsInfinity(true);
    auto endless = readBack(a);
    ASSERT_TRUE(endless);
    EXPECT_TRUE(endless->repeatCountIsInfinity());
    EXPECT_TRUE(std::isinf(endless->repeatCount()));
}

TEST_F(ZVAnimationArchivesTest, ValueKindsAndAlternativeRows) {
    // Colours come back as colours.
    auto fill = keyframes("fillColor", {0, 1}, {ns::Value(cg::Color::redColor()), ns::Value(cg::Color::blueColor())});
    auto fillBack = readBack(fill);
    ASSERT_TRUE(fillBack);
    ASSERT_EQ(fillBack->values().size(), 2u);
    EXPECT_EQ(fillBack->values()[1].toColor(), cg::Color::blueColor());

    // A motion path keeps its options and writes no values.
    auto path = keyframes("position", {0, 1}, {ns::Value(cg::Point{0, 0}), ns::Value(cg::Point{1, 1})});
    path->setPositionType(1);
    path->setPositionPathUniqueId("p-9");
    path->setPathRotationMode(2);
    path->setPathCalculationMode(4);
    path->setReversePath(true);
    auto pathBack = readBack(path);
    ASSERT_TRUE(pathBack);
    EXPECT_EQ(pathBack->positionType(), 1);
    EXPECT_EQ(pathBack->positionPathUniqueId(), "p-9");
    EXPECT_EQ(pathBack->pathRotationMode(), 2);
    EXPECT_EQ(pathBack->pathCalculationMode(), 4);
    EXPECT_TRUE(pathBack->reversePath());

    // A basic attribute reads back with its slots only.
    auto basic = make("opacity", 0, 1, 0.25, 0.75);
    basic->setAnimationType(ZVKeyframeAnimationTypeBasic);
    basic->setTimingFunction(ZVTimingFunctionCustom);
    // The point counts because the timing function was set to custom first; the keyframe test
    // above, without custom timing, reads the factory's points.
    basic->setFirstTimingFunctionPoint({0.5, 0});
    auto basicBack = readBack(basic);
    ASSERT_TRUE(basicBack);
    EXPECT_EQ(basicBack->animationType(), ZVKeyframeAnimationTypeBasic);
    EXPECT_EQ(basicBack->fromValue().toDouble(), 0.25);
    EXPECT_EQ(basicBack->toValue().toDouble(), 0.75);
    EXPECT_EQ(basicBack->firstTimingFunctionPoint(), (cg::Point{0.5, 0}));

    // Transforms come back as transforms.
    auto turned = ZV3DTransform::make();
    turned->setZRotation(45);
    auto transform = keyframes("transform", {0, 1}, {ns::Value(ZV3DTransform::make()), ns::Value(turned)});
    auto transformBack = readBack(transform);
    ASSERT_TRUE(transformBack);
    // at() throws on a short list, so missing values fail the test instead of reading past the
    // end. The typed conversion then gives null for any other kind of object.
    auto t = transformBack->values().at(1).toObjectOf<ZV3DTransform>();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->zRotation(), 45);
}

TEST_F(ZVAnimationArchivesTest, TimelineRoundTripAndReattachment) {
    auto t = ZVKeyPathTimeline::timelineWithKeypath("gradient", layer);
    t->addKeyframefromTime(0, 1, {}, {});
    // Enabled is switched off so that the check after reading can tell a stored flag from a
    // default of true.
    t->_setEnabled(false);
    auto back = roundTrip(t);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->keypath(), "gradient");
    EXPECT_EQ(back->timelineKeypathType(), ZVTimelineKeypathTypeGradient);
    EXPECT_FALSE(back->enabled());
    EXPECT_EQ(back->ownerUniqueId(), "p-1");
    EXPECT_FALSE(back->ownerPathGroup()); // attached later, by identifier
    ASSERT_EQ(back->keyframes().size(), 1u);
    EXPECT_EQ(back->firstKeyframeAttribute()->ownerTimeline(), back);

    // Saved again before its layer is back, it keeps the identifier and can still find it.
    auto again = roundTrip(back);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->ownerUniqueId(), "p-1");
    again->setupOwnerUsingUniqueIdFromPathView(canvas);
    EXPECT_EQ(again->ownerPathGroup(), layer);
    // lost is read while the layer still exists, then the canvas map is emptied. The lookup
    // therefore fails on the canvas side, and the owner must stay null without a crash.
    auto lost = roundTrip(back);
    canvas->layersById.clear();
    lost->setupOwnerUsingUniqueIdFromPathView(canvas);
    EXPECT_FALSE(lost->ownerPathGroup());

    // A copy: new attributes, the same owner.
    auto copy = std::dynamic_pointer_cast<ZVKeyPathTimeline>(t->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->ownerPathGroup(), layer);
    ASSERT_EQ(copy->keyframes().size(), 1u);
    EXPECT_NE(copy->firstKeyframeAttribute(), t->firstKeyframeAttribute());
}

TEST_F(ZVAnimationArchivesTest, AnimationRoundTrip) {
    auto animation = ZVAnimation::animationTitled("bouncex");
    auto fade = ZVKeyPathTimeline::timelineWithKeypath("opacity", layer);
    fade->addKeyframefromTime(0, 2, 0.0, 1.0);
    animation->addTimeline(fade);
    animation->setFillModeIndex(1);
    animation->setCollapsed(true, layer);
    // Set on purpose before archiving: the null check on the read animation would prove nothing if
    // the original had no undo manager.
    animation->setUndoManager(canvas->undo);

    auto back = roundTrip(animation);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title(), "bouncex");
    ASSERT_EQ(back->timelines().size(), 1u);
    EXPECT_EQ(back->timelines()[0]->ownerUniqueId(), "p-1");
    EXPECT_FALSE(back->externalObject());
    EXPECT_EQ(back->fillModeIndex(), 1); // the fill mode survives a reopen
    EXPECT_EQ(back->fillMode(), ca::kFillModeBoth);
    EXPECT_FALSE(back->isCollapsedForOwner(layer));
    EXPECT_FALSE(back->undoManager());

    auto copy = std::dynamic_pointer_cast<ZVAnimation>(animation->copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->timelines()[0], fade);
    // Copying a whole animation leaves its timelines without an owner, unlike copying a single
    // timeline, which keeps it. They are attached when a canvas is set.
    EXPECT_FALSE(copy->timelines()[0]->ownerPathGroup());
    EXPECT_FALSE(copy->delegate());

    // A title from a document reaches generated code: it is cleaned like a typed one.
    QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(animation));
    const int at = data.indexOf("bouncex");
    ASSERT_GE(at, 0);
    // The replacement has the same seven bytes as the original, so lengths and offsets stored in
    // the archive still fit. Reading then drops the semicolon: "b;uncex" becomes "buncex".
    data.replace(at, 7, "b;uncex");
    auto crafted = std::dynamic_pointer_cast<ZVAnimation>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(crafted);
    EXPECT_EQ(crafted->title(), "buncex");
}

} // namespace
