/*
 * Exercises ZVAnimation through real timelines on the fake canvas: titles, timeline order,
 * grouping by owner, stretching, moving, undo and fill mode. The fixture gives the animation the
 * canvas's undo manager, whose groups follow the virtual run loop. A test therefore calls
 * endEvent() after an edit to close its group, and only then undoes it. Most checks read a
 * timeline's span back through its first attribute, so a stretch is judged by the boundaries it
 * leaves.
 */
#include "AnimationTestSupport.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVBezierPathMorph.h"
#include "platform/ns/KeyedArchiver.h"

namespace {

using animationtest::AnimationTest;
using animationtest::PostedNotifications;

// Adds an animation to the base fixture, along with helpers that make a timeline with one
// attribute and read its span back. The timelines from span() are not in the animation until a
// test adds them.
class ZVAnimationTest : public AnimationTest {
protected:
    ZVAnimationTest() { animation->setUndoManager(canvas->undo); }

    // A timeline of `owner` whose one attribute spans [from, to].
    std::shared_ptr<ZVKeyPathTimeline> span(const std::shared_ptr<ZVPathGroup>& owner, const QString& keypath, double from,
                                            double to) {
        auto t = ZVKeyPathTimeline::timelineWithKeypath(keypath, owner);
        t->addKeyframefromTime(from, to, 0.0, 1.0);
        return t;
    }
    std::pair<double, double> spanOf(const std::shared_ptr<ZVKeyPathTimeline>& t) {
        auto a = t->firstKeyframeAttribute();
        return {a->fromTime(), a->toTime()};
    }

    std::shared_ptr<ZVAnimation> animation = std::make_shared<ZVAnimation>();
};

// Characters that cannot stand in an identifier are dropped, so "a;}b" becomes "ab". A leading
// digit or underscore refuses the whole title, while a later underscore or a non-ASCII letter is
// kept.
TEST_F(ZVAnimationTest, TitlesAreValidIdentifiers) {
    struct Case {
        const char* typed;
        const char* title; // empty: refused
    };
    const Case cases[] = {
        {"bounce in!", "bouncein"}, {"2fast", ""}, {"_fast", ""}, {"fast_2", "fast_2"},
        {"", ""},                   {"Été2", "Été2"}, {"a;}b", "ab"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZVAnimation::checkIfVarnameValid(c.typed), c.title) << c.typed;
        auto a = ZVAnimation::animationTitled(c.typed);
        // A refused title yields no animation. It is compared as a null QString, which Qt treats
        // as equal to the empty string in the table.
        EXPECT_EQ(a ? a->title() : QString(), c.title) << c.typed;
    }

    animation->setTitle("bounce");
    // Closes the group of the first title, so that the undo below goes back to "bounce" and not
    // past it.
    endEvent();
    int titleChanges = 0;
    auto token = animation->observe("title", {}, [&](const QString&, ns::Object*, const ns::Change&) { ++titleChanges; });
    animation->setTitle("9 lives");
    EXPECT_EQ(animation->title(), "bounce");
    EXPECT_EQ(titleChanges, 1); // announced again for a text field bound to it
    animation->setTitle("fade out");
    EXPECT_EQ(animation->title(), "fadeout");
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(animation->title(), "bounce");
}

// The title is cleaned before it is compared, so "bounce Copy" collides with "bounceCopy" and gets
// a 2. Numbers already taken are skipped, hence "Untitled3". When cleaning leaves no valid title,
// as with "2 ;", the fallback is "animation".
TEST_F(ZVAnimationTest, UniqueTitles) {
    const std::vector<QString> taken = {"Untitled", "Untitled2", "bounceCopy"};
    EXPECT_EQ(ZVAnimation::uniqueTitle("Untitled", taken), "Untitled3");
    EXPECT_EQ(ZVAnimation::uniqueTitle("bounce Copy", taken), "bounceCopy2");
    EXPECT_EQ(ZVAnimation::uniqueTitle("fresh", taken), "fresh");
    EXPECT_EQ(ZVAnimation::uniqueTitle("2 ;", taken), "animation");
}

// addTimeline places a timeline by its owner's position in the layer tree. The three are added in
// the reverse of that order, so the expected list cannot come from insertion order.
TEST_F(ZVAnimationTest, TimelinesFollowTheLayerTree) {
    auto second = canvas->addLayer("p-2", "square", {10, 10}, canvas); // index path 1
    auto child = ZVPathGroup::makeRect();
    second->addChild(child);
    auto onSecond = span(second, "opacity", 0, 1);
    auto onFirst = span(layer, "opacity", 0, 1);
    auto onChild = span(child, "position", 0, 1);
    animation->addTimeline(onChild);
    animation->addTimeline(onSecond);
    animation->addTimeline(onFirst);
    animation->addTimeline(onFirst); // once only
    EXPECT_EQ(animation->timelines(), (ZVAnimation::TimelineList{onFirst, onSecond, onChild}));
    EXPECT_TRUE(animation->canReorderTimelines());

    ZVAnimation::TimelineList children;
    // The result holds only the owner's own timelines, and those of its child layers go to the
    // second argument.
    EXPECT_EQ(animation->timelinesFromOwner(second, &children), ZVAnimation::TimelineList{onSecond});
    EXPECT_EQ(children, ZVAnimation::TimelineList{onChild});
    EXPECT_EQ(animation->timelineForKeypath("opacity", second), onSecond);
    // The child has a "position" timeline, but the look-up by owner does not descend into
    // children.
    EXPECT_FALSE(animation->hasKeypath("position", second));
    EXPECT_EQ(animation->keyframesFromOwner(layer), (std::vector{onFirst->firstKeyframeAttribute()}));
    EXPECT_EQ(animation->timelineOwners().size(), 3u);

    // An unattached timeline cannot be placed: it goes last, and reordering is not possible.
    auto stray = ZVKeyPathTimeline::timelineWithKeypath("opacity", nullptr);
    // Inserting honours the index even for a timeline without an owner, so the list is out of
    // order until reorderTimelines() moves the stray to the end.
    animation->insertTimeline(stray, 0);
    EXPECT_FALSE(animation->canReorderTimelines());
    animation->reorderTimelines();
    EXPECT_EQ(animation->timelines().back(), stray);
    animation->insertTimeline(span(layer, "hidden", 0, 1), 99); // beyond the end: ignored
    EXPECT_EQ(animation->timelines().size(), 4u);

    animation->removeTimelines({stray, onChild});
    EXPECT_TRUE(stray->willBeDestroyed());
    EXPECT_EQ(animation->timelines(), (ZVAnimation::TimelineList{onFirst, onSecond}));
}

// A run is a stretch of neighbouring timelines with the same owner, so an owner that comes back
// later gets a second run.
TEST_F(ZVAnimationTest, RunsOfTimelinesByOwner) {
    auto b = canvas->addLayer("p-2", "b", {10, 10}, canvas);
    for (auto owner : {layer, layer, b, layer})
        animation->insertTimeline(span(owner, "opacity", 0, 1), animation->timelines().size());
    std::vector<std::pair<std::shared_ptr<ZVPathGroup>, std::size_t>> runs;
    animation->enumerateTimelinesUsingBlock(
        [&](const ZVAnimation::TimelineList& list, const std::shared_ptr<ZVPathGroup>& owner) { runs.emplace_back(owner, list.size()); });
    EXPECT_EQ(runs, (std::vector<std::pair<std::shared_ptr<ZVPathGroup>, std::size_t>>{{layer, 2}, {b, 1}, {layer, 1}}));
    int calls = 0;
    std::make_shared<ZVAnimation>()->enumerateTimelinesUsingBlock([&](const auto&, const auto&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST_F(ZVAnimationTest, TimelinesThatDoNotStartAtZeroOnTheirOwn) {
    auto atZero = span(layer, "opacity", 0, 1);
    auto later = span(layer, "position", 0.5, 1);
    auto two = span(layer, "zPosition", 0, 1);
    // Starts at zero but has two attributes, which is enough to be listed. In the call below, the
    // timeline without attributes and the null entry are passed over.
    two->setKeyframes({two->firstKeyframeAttribute(), span(layer, "zPosition", 1, 2)->firstKeyframeAttribute()});
    auto empty = ZVKeyPathTimeline::timelineWithKeypath("hidden", layer);
    EXPECT_EQ(ZVAnimation::timelinesMoreThanZeroTime({atZero, later, empty, two, nullptr}),
              (ZVAnimation::TimelineList{later, two}));

    // The path morph keeps fewer than two paths as they are and makes nothing of more.
    const cg::BezierPath box = cg::BezierPath::bezierPathWithRect({0, 0, 10, 10});
    // An empty list gives a result that holds no paths, which differs from the missing result for
    // two boxes below.
    EXPECT_EQ(ZVBezierPathMorph::bezierPathsByMorphingBezierPaths({}), std::vector<cg::BezierPath>{});
    ASSERT_TRUE(ZVBezierPathMorph::bezierPathsByMorphingBezierPaths({box}));
    EXPECT_EQ(ZVBezierPathMorph::bezierPathsByMorphingBezierPaths({box})->front().bounds(), box.bounds());
    EXPECT_FALSE(ZVBezierPathMorph::bezierPathsByMorphingBezierPaths({box, box}));
}

TEST_F(ZVAnimationTest, StretchingAndMovingTheWholeAnimation) {
    auto a = span(layer, "opacity", 1, 2);
    auto b = span(layer, "position", 2, 3);
    animation->addTimeline(a);
    animation->addTimeline(b);
    EXPECT_EQ(animation->fromTime(), 1);
    EXPECT_EQ(animation->toTime(), 3);
    animation->setToTime(5); // every boundary's distance from 1 s doubles
    EXPECT_EQ(spanOf(a), (std::pair{1.0, 3.0}));
    EXPECT_EQ(spanOf(b), (std::pair{3.0, 5.0}));
    animation->setToTime(1); // not after the start: ignored
    EXPECT_EQ(animation->toTime(), 5);

    auto c = std::make_shared<ZVAnimation>();
    auto whole = span(layer, "opacity", 0, 4);
    auto late = span(layer, "position", 2, 4);
    c->addTimeline(whole);
    c->addTimeline(late);
    // The end stays at 4 and distances from it shrink by (4 - 2) / (4 - 0) = 0.5. The late start
    // at 2 was 2 s before the end and is now 1 s before it, at 3.
    c->setFromTime(2);
    EXPECT_EQ(spanOf(whole), (std::pair{2.0, 4.0}));
    EXPECT_EQ(spanOf(late), (std::pair{3.0, 4.0}));
    c->setFromTime(4); // at the end: ignored
    // A start before zero is refused as well, so the value stays at 2.
    c->setFromTime(-1);
    EXPECT_EQ(c->fromTime(), 2);
}

// Each undoable form changes several timelines, yet a single undo has to bring them all back.
TEST_F(ZVAnimationTest, UndoableFormsAreOneStepAndTellTheDelegate) {
    struct Delegate : ZVAnimationDelegate {
        std::vector<ZVAnimationUndoType> told;
        void animationWillPerformUndoOrRedoForType(ZVAnimation&, ZVAnimationUndoType type) override { told.push_back(type); }
    };
    auto delegate = std::make_shared<Delegate>();
    animation->setDelegate(delegate);
    auto a = span(layer, "opacity", 0.5, 2);
    auto b = span(layer, "position", 1, 3);
    animation->addTimeline(a);
    animation->addTimeline(b);
    endEvent();
    // Recording starts after the set-up, so what adding the timelines may post is not counted.
    PostedNotifications changed(kZVKeyframeValueChangedNotification);

    // The length grows from 2.5 to 5 s with the start fixed at 0.5, a factor of 2: b's start goes
    // from 1 to 1.5 and its end from 3 to 5.5.
    animation->setToTimeForUndo(5.5);
    EXPECT_EQ(spanOf(b), (std::pair{1.5, 5.5}));
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(spanOf(a), (std::pair{0.5, 2.0}));
    EXPECT_EQ(spanOf(b), (std::pair{1.0, 3.0}));

    // The animation starts at 0.5, so moving by -1 would begin before zero and is refused. Moving
    // by -0.5 lands exactly on zero and is allowed.
    EXPECT_FALSE(animation->offsetAnimationForUndo(-1));
    EXPECT_TRUE(animation->offsetAnimationForUndo(-0.5));
    EXPECT_EQ(animation->fromTime(), 0);
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(animation->fromTime(), 0.5);
    EXPECT_EQ(spanOf(b), (std::pair{1.0, 3.0}));

    animation->setFromTimeForUndo(1.5);
    EXPECT_EQ(animation->fromTime(), 1.5);
    endEvent();
    canvas->undo->undo();
    EXPECT_EQ(animation->fromTime(), 0.5);
    // The end-time edit came first, so its type must lead the list. The other two are searched
    // for, which leaves open how often a type is told.
    EXPECT_EQ(delegate->told.front(), ZVAnimationUndoTypeToTime);
    EXPECT_NE(std::find(delegate->told.begin(), delegate->told.end(), ZVAnimationUndoTypeOffset), delegate->told.end());
    EXPECT_NE(std::find(delegate->told.begin(), delegate->told.end(), ZVAnimationUndoTypeFromTime), delegate->told.end());
    EXPECT_GE(changed.posted.size(), 3u);
}

TEST_F(ZVAnimationTest, KeytimesCollapseStateAndFillMode) {
    auto a = span(layer, "opacity", 0, 2);
    auto b = span(layer, "position", 1, 3);
    animation->addTimeline(a);
    animation->addTimeline(b);
    // The boundaries of both timelines are merged in ascending order. Leaving out a, as the next
    // check does, keeps only b's 1 and 3.
    EXPECT_EQ(animation->keytimeValuesArray(), (std::vector<double>{0, 1, 2, 3}));
    EXPECT_EQ(animation->keytimesExceptFromTimeline(a), (std::set<double>{1, 3}));

    EXPECT_FALSE(animation->isCollapsedForOwner(layer));
    animation->setCollapsed(true, layer);
    EXPECT_TRUE(animation->isCollapsedForOwner(layer));

    EXPECT_EQ(animation->fillMode(), ca::kFillModeForwards);
    // The index is also written to the attributes of both timelines, so a change here reaches
    // further than the animation's own fill mode.
    animation->setFillModeIndex(1);
    EXPECT_EQ(animation->fillMode(), ca::kFillModeBoth);
    EXPECT_EQ(a->firstKeyframeAttribute()->fillMode(), 1);
    EXPECT_EQ(b->firstKeyframeAttribute()->fillMode(), 1);
}

} // namespace
