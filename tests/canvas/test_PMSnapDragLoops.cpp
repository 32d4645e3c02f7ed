// The snapping drag loops driven by scripted drags on a bare view.
#include "canvas/PMSnapDragLoops.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ui::EventType;

// Feeds a loop from a prepared list of events, with window locations taken as view locations
// unchanged. The height of 300 is what the cases with a grid from the top count from.
class ScriptView : public PMDragLoopView {
public:
    ui::Event nextDragOrUp() override { return source.nextDragOrUp(); }
    cg::Point locationOfEvent(const ui::Event& e) const override { return e.locationInWindow; }
    double boundsHeight() const override { return 300; }
    ui::ScriptedEventSource source;
};

// One callback of a loop, copied so that the steps can be checked after the loop has returned.
struct Call {
    bool xSnapped, ySnapped, finished;
    cg::Point point, step;
    double snappedX, snappedY;
};

// Runs the whole loop before returning: one call is recorded for each scripted drag and one for
// the release. The snapping distance S is 8 throughout, and the default grid of zero size adds no
// grid lines.
std::vector<Call> runRectLoop(ScriptView& view, cg::Point press, std::vector<cg::Rect> sources,
                              std::vector<cg::Rect> targets, cg::Size grid = {0, 0}, int options = 0) {
    std::vector<Call> calls;
    checkSnapWithEvent(view, ui::Event::mouse(EventType::LeftMouseDown, press), sources, targets, grid, 8, options,
                       [&](bool xs, bool ys, bool fin, const ui::Event&, cg::Point p, cg::Point step, double sx, double sy) {
                           calls.push_back({xs, ys, fin, p, step, sx, sy});
                       });
    return calls;
}

TEST(PMSnapDragLoops, RectangleLoopSnapsStrictlyWithinTheDistanceAndOnlyAhead) {
    // The upper-right edge of the source lies `gap` left of the target's left edge (x 30).
    struct Case {
        // The gap is taken from where the edge stood before the step. An edge at 22 is 8 from 30
        // and stays free although the pointer's move of 1 would bring it to 23; an edge at 22.001
        // is 7.999 away and snaps, so the step is 7.999 instead of 1.
        const char* name;
        double sourceWidth;
        cg::Point to;
        bool snaps;
        double stepX;
    } cases[] = {
        {"exactly S away does not snap", 22, {2, 1}, false, 1},
        {"just inside S snaps", 22.001, {2, 1}, true, 30 - 22.001},
        {"moving left never snaps to a value on the right", 22.001, {0, 1}, false, -1},
    };
    for (const Case& c : cases) {
        ScriptView view;
        view.source.drag(c.to);
        view.source.up(c.to);
        // The target sits at y 100, far from the source's 0 to 10, so only x can snap.
        const auto calls = runRectLoop(view, {1, 1}, {{0, 0, c.sourceWidth, 10}}, {{30, 100, 10, 10}});
        ASSERT_EQ(calls.size(), 2u) << c.name;
        EXPECT_EQ(calls[0].xSnapped, c.snaps) << c.name;
        EXPECT_NEAR(calls[0].step.x, c.stepX, 1e-6) << c.name;
        if (c.snaps) {
            EXPECT_EQ(calls[0].snappedX, 30) << c.name;
        }
        EXPECT_TRUE(calls[1].finished);
        // The steps handed out, finish included, add up to zero, so a caller that sums them is
        // back at the start after the release and must apply the final move itself.
        EXPECT_NEAR(calls[1].step.x, -c.stepX, 1e-6) << c.name << ": the finish undoes the whole drag";
    }
}

TEST(PMSnapDragLoops, RectangleLoopHoldsASnapUntilTheLagExceedsTheDistance) {
    ScriptView view;
    // The first drag snaps and passes 7.999 for a pointer move of 1. The lag is the pointer's
    // whole move less that 7.999: at 6 it is -2.999, at 16.9 it is 7.901, and at 17.5 it is 8.501,
    // the first above 8.
    for (double x : {2.0, 6.0, 16.9, 17.5})
        view.source.drag({x, 1});
    view.source.up({17.5, 1});
    const auto calls = runRectLoop(view, {1, 1}, {{0, 0, 22.001, 10}}, {{30, 100, 10, 10}});
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_TRUE(calls[0].xSnapped);
    EXPECT_TRUE(calls[1].xSnapped) << "pointer 4 points on: held";
    // A held snap still calls back, with a zero step, so callbacks without movement are normal
    // during a drag.
    EXPECT_EQ(calls[1].step.x, 0);
    EXPECT_TRUE(calls[2].xSnapped) << "lag 7.9: still held";
    EXPECT_EQ(calls[2].step.x, 0);
    EXPECT_FALSE(calls[3].xSnapped) << "lag 8.5: released";
    // The step makes up the whole lag of 8.501 at once, taking the right edge from 30 to 38.501.
    EXPECT_NEAR(calls[3].step.x, 17.5 - 7.999 - 1, 1e-6) << "the rectangle jumps back under the pointer";
}

TEST(PMSnapDragLoops, RectangleLoopWithCommandPassesWholePointMotionWithoutSnapping) {
    ScriptView view;
    view.source.drag({2.4, 1.6}, ui::kCommandKeyMask);
    view.source.up({2.4, 1.6}, ui::kCommandKeyMask);
    // The right edge at 22.251 is 7.749 from the target's 30, near enough to snap, so it is
    // Command that keeps it free.
    const auto calls = runRectLoop(view, {1, 1}, {{0.25, 0, 22.001, 10}}, {{30, 100, 10, 10}});
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_FALSE(calls[0].xSnapped);
    EXPECT_FALSE(calls[0].ySnapped);
    // The corner 0.25 moved by 1.4 lands on 2 (whole points), y 0 moved by 0.6 on 1.
    EXPECT_NEAR(calls[0].step.x, 1.75, 1e-9);
    EXPECT_NEAR(calls[0].step.y, 1, 1e-9);
}

TEST(PMSnapDragLoops, RectangleLoopSnapsCornersToTheGridCountedFromTopOrBottom) {
    struct Case {
        const char* name;
        int options;
        cg::Point to;
        bool ySnapped;
        double snappedY;
    } cases[] = {
        // Source y 3..13: moving up the upper edge 13 reaches 20 (7 away).
        {"grid from the bottom", 0, {1, 2}, true, 20},
        // From the top (height 300): the upper edge is 287 from the top, moving up is toward
        // smaller distances, the floor 280 is 7 away: y = 300 - 280 = 20 as well; the lower
        // edge 297 from the top is 3 from 300 (y 0) but upward motion takes the floor.
        {"grid from the top", kSnapOptionGridFromTop, {1, 2}, true, 20},
    };
    for (const Case& c : cases) {
        ScriptView view;
        view.source.drag(c.to);
        view.source.up(c.to);
        // There are no target rectangles, so any snap here comes from the grid of 20.
        const auto calls = runRectLoop(view, {1, 1}, {{3, 3, 10, 10}}, {}, {20, 20}, c.options);
        ASSERT_EQ(calls.size(), 2u) << c.name;
        EXPECT_EQ(calls[0].ySnapped, c.ySnapped) << c.name;
        EXPECT_EQ(calls[0].snappedY, c.snappedY) << c.name;
        // The pointer moves only in y, and x is snapped all the same: an axis without motion still
        // looks for a line ahead, on the right, though the line at 0 is nearer to the left edge at
        // 3.
        EXPECT_TRUE(calls[0].xSnapped) << c.name << ": x 13 snaps to the grid line 20 as well";
    }
}

TEST(PMSnapDragLoops, AReleaseWithoutDragFinishesOnceWithNoMovement) {
    const cg::Point press{5, 5};
    {
        ScriptView view;
        view.source.up(press);
        const auto calls = runRectLoop(view, press, {{0, 0, 10, 10}}, {{30, 0, 10, 10}});
        // Exactly one call, the finish: with no drag there is no step to report or take back.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_TRUE(calls[0].finished);
        EXPECT_EQ(calls[0].step, (cg::Point{0, 0}));
    }
    {
        ScriptView view;
        view.source.up(press);
        std::vector<cg::Point> points;
        // In this loop the finish passes the point itself, which is the press point when nothing
        // moved, and not a reversed step.
        checkSnapWithEventSnapValues(view, ui::Event::mouse(EventType::LeftMouseDown, press), 8, {}, {}, {},
                                     [&](bool, bool, bool, cg::Point p, cg::Point, bool finished, const ui::Event&) {
                                         if (finished)
                                             points.push_back(p);
                                         else
                                             ADD_FAILURE() << "no step without movement";
                                     });
        EXPECT_EQ(points, std::vector<cg::Point>{press});
    }
    {
        ScriptView view;
        view.source.up(press);
        std::vector<cg::Rect> rects;
        // Here 8 is the upper-right handle and 7 the snapping distance, unlike the other loops,
        // where 8 is the distance.
        checkResizeSnapWithEvent(view, ui::Event::mouse(EventType::LeftMouseDown, {10, 10}), {0, 0, 10, 10}, 8, 7, {},
                                 {0, 0}, 0,
                                 [&](bool, const ZTSnapProperty&, PMRectAttribute, cg::Rect r, bool finished,
                                     const ui::Event&) {
                                     EXPECT_TRUE(finished);
                                     rects.push_back(r);
                                 });
        EXPECT_EQ(rects, (std::vector<cg::Rect>{{0, 0, 10, 10}}));
    }
    {
        ScriptView view; // a source that runs dry still ends the loop, with a release
        int finishes = 0;
        checkSnapWithEvent(view, ui::Event::mouse(EventType::LeftMouseDown, press), {{0, 0, 10, 10}}, {}, {0, 0}, 8, 0,
                           [&](bool, bool, bool fin, const ui::Event& e, cg::Point, cg::Point, double, double) {
                               // Counts only finishes that carry a mouse-up event, so a loop that
                               // ended on some other event would leave the count at 0.
                               finishes += fin && e.isMouseUp();
                           });
        EXPECT_EQ(finishes, 1);
    }
}

TEST(PMSnapDragLoops, ResizeLoopSnapsAxesIndependentlyAndCommandTurnsSnappingOff) {
    // The distance is measured from the dragged position: 52.5 is 2.5 from 55 and 37 is 3 from 40,
    // so both snap, while 48 and 33 are exactly 7 away and do not. In the flipped case the corner
    // passes (0, 0), and the rectangle comes back with a new origin and a positive size.
    struct Case {
        const char* name;
        cg::Point to;
        std::uint64_t modifiers;
        int options;
        cg::Rect expected;
        bool snappedX, snappedY;
    } cases[] = {
        // Upper-right handle of (0, 0, 10, 10) dragged to (52.5, 37): x to the point (55, 90),
        // y to the point (200, 40); each axis from a different point.
        {"points snap each axis", {52.5, 37}, 0, 0, {0, 0, 55, 40}, true, true},
        {"exactly S away does not snap", {48, 33}, 0, 0, {0, 0, 48, 33}, false, false},
        {"Command: no snapping", {52.5, 37}, ui::kCommandKeyMask, 0, {0, 0, 52.5, 37}, false, false},
        // No point near: the y grid (20) takes 74.5 to 80 from the bottom; from the top
        // (height 300) 300 - 62 = 238 goes to 240, y 60. The x grid (cases named "grid")
        // leaves 30.5, more than 7 from 20 and 40.
        {"grid from the bottom", {30.5, 74.5}, 0, 0, {0, 0, 30.5, 80}, false, true},
        {"grid from the top", {30.5, 62}, 0, kSnapOptionGridFromTop, {0, 0, 30.5, 60}, false, true},
        {"dragged past the opposite edge flips", {-20.5, -10.5}, ui::kCommandKeyMask, 0, {-20.5, -10.5, 20.5, 10.5}, false,
         false},
    };
    for (const Case& c : cases) {
        ScriptView view;
        view.source.drag(c.to, c.modifiers);
        view.source.up(c.to, c.modifiers);
        std::vector<std::pair<cg::Rect, ZTSnapProperty>> steps;
        // The x grid depends on the first letter of the case's name: only names starting with g
        // get 20, the others 0, which is no grid. Renaming a case can therefore change what it
        // tests. The y grid is 20 in all of them.
        checkResizeSnapWithEvent(view, ui::Event::mouse(EventType::LeftMouseDown, {10, 10}), {0, 0, 10, 10}, 8, 7,
                                 {{55, 90}, {200, 40}}, {c.name[0] == 'g' ? 20.0 : 0.0, 20},
                                 c.options,
                                 [&](bool, const ZTSnapProperty& info, PMRectAttribute, cg::Rect r, bool finished,
                                     const ui::Event&) {
                                     if (!finished)
                                         steps.push_back({r, info});
                                 });
        // The finish is left out of the list, so one drag gives one step.
        ASSERT_EQ(steps.size(), 1u) << c.name;
        EXPECT_EQ(steps[0].first, c.expected) << c.name;
        EXPECT_EQ(steps[0].second.snappedX, c.snappedX) << c.name;
        EXPECT_EQ(steps[0].second.snappedY, c.snappedY) << c.name;
    }
}

TEST(PMSnapDragLoops, PointSnappingLoopCandidatesAndTies) {
    // Unlike the rectangle loop, the error is taken after the motion and S itself is allowed: the
    // edge goes from 10 to 12, 8 short of 20, and the step becomes 10. In the second case it
    // reaches 10.5, just 1 from 11.5, so the raw 0.5 passes.
    struct Case {
        const char* name;
        std::vector<cg::Point> points;
        cg::Point to;
        std::uint64_t modifiers;
        bool xSnapped;
        double stepX, target;
    } cases[] = {
        // The right edge (x 10) of (0, 0, 10, 10) moved by 2 is 8 short of x 20.
        {"an error of exactly S is a candidate", {{20, 500}}, {7, 5}, 0, true, 10, 20},
        {"a target one point away or closer is not", {{11.5, 500}}, {5.5, 5}, 0, false, 0.5, kNoSnapValue},
        {"Command passes the raw motion", {{20, 500}}, {7, 5}, ui::kCommandKeyMask, false, 2, kNoSnapValue},
        // Moving only upwards (x counts as moving right): the left edge is 7 from x 7 and the
        // right edge 7 from x 17; the later candidate wins.
        {"of equal errors the later wins", {{7, 500}, {17, 500}}, {5, 6}, 0, true, 7, 17},
    };
    for (const Case& c : cases) {
        ScriptView view;
        view.source.drag(c.to, c.modifiers);
        view.source.up(c.to, c.modifiers);
        std::vector<Call> calls;
        // The points lie at y 500, far beyond reach of the rectangle, so they act on x alone.
        checkSnapWithEventRectAttribute(view, ui::Event::mouse(EventType::LeftMouseDown, {5, 5}), 5, {0, 0, 10, 10}, 8,
                                        c.points,
                                        [&](bool xs, bool ys, bool fin, const ui::Event&, cg::Point p, cg::Point step,
                                            double sx, double sy) { calls.push_back({xs, ys, fin, p, step, sx, sy}); });
        ASSERT_EQ(calls.size(), 2u) << c.name;
        EXPECT_EQ(calls[0].xSnapped, c.xSnapped) << c.name;
        EXPECT_NEAR(calls[0].step.x, c.stepX, 1e-9) << c.name;
        // In the tie both candidates give a step of 7, from 0 to 7 and from 10 to 17, so only the
        // reported target shows which one won.
        EXPECT_EQ(calls[0].snappedX, c.target) << c.name;
        EXPECT_NEAR(calls[1].step.x, -c.stepX, 1e-9) << c.name << ": the finish passes minus what was passed";
    }
}

TEST(PMSnapDragLoops, SinglePointLoopSnapsToPointsAndValues) {
    // With S at 8, x 45 is 5 from the point at 50 and jumps to it, while 42 is exactly 8 away and
    // stays. At 50.05 the error is under 0.1, so the point is left there and still reported as
    // snapped.
    struct Case {
        const char* name;
        cg::Point to;
        std::uint64_t modifiers;
        cg::Point expected;
        bool snapped;
    } cases[] = {
        {"within S of a point", {45, 50}, 0, {50, 50}, true},
        {"exactly S away", {42, 50}, 0, {42, 50}, false},
        {"within 0.1 the point stays but counts as snapped", {50.05, 50}, 0, {50.05, 50}, true},
        {"to an x value", {96, 10}, 0, {100, 10}, true},
        {"Command: the pointer as it is (the flag still tells a point was near)", {45, 50}, ui::kCommandKeyMask, {45, 50}, true},
    };
    for (const Case& c : cases) {
        ScriptView view;
        view.source.drag(c.to, c.modifiers);
        view.source.up(c.to, c.modifiers);
        std::vector<std::pair<cg::Point, bool>> steps;
        // After the distance come the x values, the y values and the points. The value 100 works
        // at any height: (96, 10) goes to (100, 10), keeping its y.
        checkSnapWithEventSnapValues(view, ui::Event::mouse(EventType::LeftMouseDown, {0, 0}), 8, {100}, {}, {{50, 50}},
                                     [&](bool snapped, bool, bool, cg::Point p, cg::Point, bool finished,
                                         const ui::Event&) {
                                         if (!finished)
                                             steps.push_back({p, snapped});
                                     });
        ASSERT_FALSE(steps.empty()) << c.name;
        EXPECT_EQ(steps[0].first, c.expected) << c.name;
        // With Command the flag and the position part ways: the flag is true while the point stays
        // at (45, 50), so a caller cannot take the flag as proof that the point was moved.
        EXPECT_EQ(steps[0].second, c.snapped) << c.name;
    }
}

} // namespace
