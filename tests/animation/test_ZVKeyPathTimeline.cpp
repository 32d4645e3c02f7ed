/*
 * Exercises one key path timeline through its life: creation from a key path, adding attributes,
 * moving their ends and inner keytimes, shifting, disabling, and building a preview animation. The
 * time-editing cases start from known spans, make a change, and compare the attribute's times in
 * seconds or its keytimes as fractions of its length. Where undo matters, endEvent() is called
 * between setup and change and again before the undo, so that a single undo takes back the change
 * alone.
 */
#include "AnimationTestSupport.h"

#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ca/AnimationGroup.h"

namespace {

using animationtest::AnimationTest;
using animationtest::PostedNotifications;

class ZVKeyPathTimelineTest : public AnimationTest {
protected:
    // A timeline of the test layer with attributes spanning [from, to] each.
    std::shared_ptr<ZVKeyPathTimeline> timeline(const QString& keypath, const std::vector<std::pair<double, double>>& spans) {
        auto t = ZVKeyPathTimeline::timelineWithKeypath(keypath, layer);
        // The values always run from 0.0 to 1.0, so only the times differ between tests. Spans
        // must be given apart from each other: one that starts inside an earlier attribute would
        // update that attribute instead of adding a second.
        for (auto [from, to] : spans)
            t->addKeyframefromTime(from, to, 0.0, 1.0);
        // The fixture's list shares ownership, so the timeline outlives a caller that keeps only
        // one of its attributes.
        timelines.push_back(t);
        // Ends the setup's event here, so that a test's first undo does not take the spans away as
        // well.
        endEvent();
        return t;
    }
};

TEST_F(ZVKeyPathTimelineTest, CreationTypesTitlesAndOwner) {
    struct Case {
        const char* keypath;
        ZVTimelineKeypathType type;
        const char* title;
    };
    // A capital inside a key path gets a space in front of it: "strokeEnd" becomes "Stroke End",
    // and "Mask Transform", which has a space already, ends up with two. The double spaces are
    // therefore part of the expected titles. Note also that "Parent Transform" counts as a
    // transform while "Mask Transform" does not.
    const Case cases[] = {
        {"gradient", ZVTimelineKeypathTypeGradient, "Gradient"},
        {"Mask Transform", ZVTimelineKeypathTypeOther, "Mask  Transform"},
        {"transform", ZVTimelineKeypathTypeTransform, "Transform"},
        {"Parent Transform", ZVTimelineKeypathTypeTransform, "Parent  Transform"},
        {"shadow", ZVTimelineKeypathTypeShadow, "Shadow"},
        {"strokeEnd", ZVTimelineKeypathTypeOther, "Stroke End"},
        {"backgroundFilters.filter.inputRadius", ZVTimelineKeypathTypeOther, "Filter  Value"},
    };
    for (const Case& c : cases) {
        auto t = ZVKeyPathTimeline::timelineWithKeypath(c.keypath, layer);
        EXPECT_EQ(t->timelineKeypathType(), c.type) << c.keypath;
        EXPECT_EQ(t->isGradientAttribute(), c.type == ZVTimelineKeypathTypeGradient) << c.keypath;
        EXPECT_EQ(t->displayKeypath(), c.title) << c.keypath;
        EXPECT_TRUE(t->enabled());
        EXPECT_EQ(t->ownerPathGroup(), layer);
        EXPECT_EQ(t->ownerUniqueId(), "p-1");
        EXPECT_TRUE(t->uniqueIdentifier().startsWith('t'));
        // Creation alone adds no attribute, so callers must expect null here until the first one
        // is added.
        EXPECT_FALSE(t->firstKeyframeAttribute());
    }
    // Renaming clears the title but keeps the kind worked out at creation.
    auto t = ZVKeyPathTimeline::timelineWithKeypath("gradient", layer);
    t->setKeypath("opacity");
    EXPECT_EQ(t->displayKeypath(), "Opacity");
    // The kind can disagree with the key path after a rename: here an opacity timeline still
    // answers gradient.
    EXPECT_EQ(t->timelineKeypathType(), ZVTimelineKeypathTypeGradient);
    // An animated stroke turns off the layer's oval shortcut.
    auto oval = canvas->addLayer("p-2", "ring", {0, 0}, canvas);
    // The opacity timeline is the control case: it leaves the flag alone. The flag is set by
    // merely creating the stroke timeline, whose returned pointer is dropped here.
    ZVKeyPathTimeline::timelineWithKeypath("opacity", oval);
    EXPECT_FALSE(oval->cannotUseOptimizedOvalCode());
    ZVKeyPathTimeline::timelineWithKeypath("strokeStart", oval);
    EXPECT_TRUE(oval->cannotUseOptimizedOvalCode());
}

TEST_F(ZVKeyPathTimelineTest, AddingAttributesUpdatesOrAppendsInTimeOrder) {
    auto t = ZVKeyPathTimeline::timelineWithKeypath("opacity", layer);
    // Added in reverse on purpose: the 1 to 2 attribute must land at index 0 ahead of 4 to 5, and
    // the largest key time is then the end of the last one, 5.
    t->addKeyframefromTime(4, 5, 0.0, 1.0);
    t->addKeyframefromTime(1, 2, 0.0, 1.0);
    ASSERT_EQ(t->keyframes().size(), 2u);
    EXPECT_EQ(t->keyframes()[0]->fromTime(), 1);
    EXPECT_EQ(t->keyframes()[0]->ownerTimeline(), t);
    EXPECT_EQ(t->maxKeyTime(), 5);

    // Starts listening only after the two additions, so the single notification counted below
    // belongs to the update.
    PostedNotifications changed(kZVKeypathValueChangedNotification);
    t->addKeyframefromTime(1.5, 2.5, {}, 0.5); // inside the first: it is updated
    ASSERT_EQ(t->keyframes().size(), 2u);
    EXPECT_EQ(t->keyframes()[0]->fromTime(), 1.5);
    EXPECT_EQ(t->keyframes()[0]->fromValue().toDouble(), 0.0); // a nil from value keeps it
    EXPECT_EQ(t->keyframes()[0]->toTime(), 2.5);
    EXPECT_EQ(t->keyframes()[0]->toValue().toDouble(), 0.5);
    ASSERT_EQ(changed.posted.size(), 1u);
    EXPECT_EQ(changed.posted[0].userInfo.at("object").toObjectOf<ZVKeyPathTimeline>(), t);

    // The flag decides whether an attribute's end belongs to it. At 2.5, the end of the first
    // attribute, false finds nothing and true finds it; a start such as 4 counts even with false.
    EXPECT_EQ(t->keyframeAttributeAtTime(2.5, false), nullptr);
    EXPECT_EQ(t->keyframeAttributeAtTime(2.5, true), t->keyframes()[0]);
    EXPECT_EQ(t->keyframeAttributeAtTime(4, false), t->keyframes()[1]);
}

// The first and last keytimes move the attribute's ends within their limits; a clamped move
// answers NO but stays undoable.
TEST_F(ZVKeyPathTimelineTest, MovingTheEndsKeepsTheLimits) {
    struct Case {
        const char* what;
        bool end; // the end, else the start
        double to;
        bool expected;
        double from, until; // the attribute afterwards
    };
    // Each case moves one end of the 1 to 3 attribute, whose neighbour starts at 3.5. The limits
    // follow from that: the end stays within 1.1 and 3.5, the start within 0 and 2.9, since 0.1 s
    // must remain. Asking for 1.05 thus gives 1.1 and NO. Moving to the present end also answers
    // NO, because nothing changes.
    const Case cases[] = {
        {"shorter than 0.1 s", true, 1.05, false, 1, 1.1},
        {"into the next attribute", true, 4, false, 1, 3.5},
        {"free", true, 3.2, true, 1, 3.2},
        {"the same end", true, 3, false, 1, 3},
        {"before time 0", false, -0.5, false, 0, 3},
        {"past the end", false, 2.95, false, 2.9, 3},
        {"free start", false, 0.5, true, 0.5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto t = timeline("opacity", {{1, 3}, {3.5, 5}});
        auto a = t->keyframes()[0];
        EXPECT_EQ(c.end ? t->setToTimeForKeyframeAttribute(c.to, a) : t->setFromTimeForKeyframeAttribute(c.to, a), c.expected);
        EXPECT_NEAR(a->fromTime(), c.from, 1e-9);
        EXPECT_NEAR(a->toTime(), c.until, 1e-9);
        endEvent();
        // The "same end" case leaves the times as they were, so there is no move to take back, and
        // an undo could reach into an earlier step instead.
        if (a->fromTime() != 1 || a->toTime() != 3) {
            canvas->undo->undo();
            EXPECT_NEAR(a->fromTime(), 1, 1e-9);
            EXPECT_NEAR(a->toTime(), 3, 1e-9);
        }
        // Only testing changes nothing.
        t->setToTimeForKeyframeAttribute(c.to, a, false, true);
        // Both ends are tried with the same time, whichever the case is about, since a test-only
        // call must leave either one in place.
        t->setFromTimeForKeyframeAttribute(c.to, a, false, true);
        EXPECT_NEAR(a->fromTime(), 1, 1e-9);
        EXPECT_NEAR(a->toTime(), 3, 1e-9);
    }
    auto t = timeline("opacity", {{1, 3}, {3.5, 5}});
    // The test-only answer agrees with that of a real move: 3.2 lies before the neighbour at 3.5,
    // while 4 runs into it and -1 lies before time 0.
    EXPECT_TRUE(t->setToTimeForKeyframeAttribute(3.2, t->keyframes()[0], false, true));
    EXPECT_FALSE(t->setToTimeForKeyframeAttribute(4, t->keyframes()[0], false, true));
    EXPECT_FALSE(t->setFromTimeForKeyframeAttribute(-1, t->keyframes()[0], false, true));
}

TEST_F(ZVKeyPathTimelineTest, MovingKeytimes) {
    auto t = ZVKeyPathTimeline::timelineWithKeypath("opacity", layer);
    auto a = keyframes("opacity", {0, 1, 2}, animationtest::numbers({0, 0.5, 1}));
    t->setKeyframes({a});
    // The list and the owner are both set, so that timeline and attribute refer to each other
    // before any keytime moves.
    a->setOwnerTimeline(t);
    endEvent();
    // An inner keytime stays strictly inside the attribute.
    EXPECT_FALSE(t->setTimeForKeytimeIndex(2, 1, a, false));
    EXPECT_FALSE(t->setTimeForKeytimeIndex(0, 1, a, false));
    // Keytimes are stored as fractions of the attribute's length, so 1.5 s in an attribute from 0
    // to 2 becomes 0.75. The refused times 2 and 0 are the outer keytimes themselves.
    EXPECT_TRUE(t->setTimeForKeytimeIndex(1.5, 1, a, false));
    EXPECT_EQ(a->keytimes(), (std::vector<double>{0, 0.75, 1}));
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(a->keytimes(), (std::vector<double>{0, 0.5, 1}));

    // The last keytime: with alt the inner keytime keeps its time, without it stretches.
    EXPECT_TRUE(t->setTimeForKeytimeIndex(4, 2, a, true));
    EXPECT_NEAR(a->timeAtKeyframeIndex(1), 1, 1e-6);
    EXPECT_NEAR(a->keytimes()[1], 0.25, 1e-6);
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(a->toTime(), 2);
    EXPECT_TRUE(t->setTimeForKeytimeIndex(4, 2, a, false));
    EXPECT_NEAR(a->timeAtKeyframeIndex(1), 2, 1e-6);
    // Index 0 is the start of the attribute, so this moves its from time and not a fraction.
    EXPECT_TRUE(t->setTimeForKeytimeIndex(0.5, 0, a, false));
    EXPECT_EQ(a->fromTime(), 0.5);
}

TEST_F(ZVKeyPathTimelineTest, OffsettingAndStretchingTheFirstAttribute) {
    auto t = timeline("opacity", {{2, 3}});
    double minOffset = 0;
    // The attribute starts at 2, so -2 is the furthest it can go left before passing time 0. The
    // out parameter reports that limit when the answer is NO, and can be omitted.
    EXPECT_FALSE(t->canOffsetFirstKeyframeAttributeBy(-3, &minOffset));
    EXPECT_EQ(minOffset, -2);
    EXPECT_TRUE(t->canOffsetFirstKeyframeAttributeBy(-2));
    // Unlike a move of one end, an offset that goes too far is refused outright and not clamped:
    // the next offset still counts from 2, giving 3.5.
    EXPECT_FALSE(t->offsetFirstKeyframeAttributeBy(-3));
    EXPECT_TRUE(t->offsetFirstKeyframeAttributeBy(1.5));
    EXPECT_EQ(t->keyframes()[0]->fromTime(), 3.5);
    EXPECT_EQ(t->keyframes()[0]->toTime(), 4.5);
    endEvent();
    canvas->undo->undo(); // one step
    EXPECT_EQ(t->keyframes()[0]->fromTime(), 2);
    EXPECT_EQ(t->keyframes()[0]->toTime(), 3);

    t->incrementDurationByTime(0.5);
    EXPECT_EQ(t->keyframes()[0]->toTime(), 3.5);
}

TEST_F(ZVKeyPathTimelineTest, EnabledState) {
    auto t = timeline("opacity", {{0, 1}});
    // The counters are compared as "more than before", because the number of requests one change
    // causes is not part of the contract.
    const int durations = canvas->animations->totalDurationRequests;
    const int refreshes = canvas->codeRefreshes;
    t->setEnabled(false);
    EXPECT_FALSE(t->enabled());
    EXPECT_GT(canvas->animations->totalDurationRequests, durations);
    EXPECT_GT(canvas->codeRefreshes, refreshes);
    endEvent();
    canvas->undo->undo();
    EXPECT_TRUE(t->enabled());

    // A timeline that cannot be used is disabled, and enabled again, without an undo step.
    endEvent();
    // Taken after the undo and a finished event, so any step left by the two calls below would
    // show up as a difference.
    const std::size_t steps = canvas->undo->undoCount();
    t->setTimelineCannotBeUsed(true);
    EXPECT_FALSE(t->enabled());
    t->setTimelineCannotBeUsed(false);
    EXPECT_TRUE(t->enabled());
    endEvent();
    EXPECT_EQ(canvas->undo->undoCount(), steps);
}

} // namespace

namespace {

TEST_F(ZVKeyPathTimelineTest, PreviewOfTheWholeTimeline) {
    auto t = timeline("opacity", {{0, 1}, {2, 3.5}});
    auto group = std::dynamic_pointer_cast<ca::AnimationGroup>(t->animation());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->animations().size(), 2u);
    // The duration is the end of the last attribute, with the gap from 1 to 2 included, and not
    // the 2.5 s the attributes add up to.
    EXPECT_EQ(group->duration(), 3.5);
    EXPECT_FALSE(t->maskAnimation()); // only for a single attribute
    t->_setEnabled(false);
    EXPECT_FALSE(t->animation());
    auto single = timeline("opacity", {{1, 2}});
    // A single attribute starting at 1 keeps its place in time through the animation's begin time.
    EXPECT_EQ(single->animation()->beginTime(), 1);
    EXPECT_TRUE(single->maskAnimation());
}

} // namespace
