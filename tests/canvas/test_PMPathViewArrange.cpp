// Arrangement commands: the snapping nudge, stacking order, mirrored copies, hide and lock.
#include "CanvasTestSupport.h"

#include "platform/ca/ShapeLayer.h"

using namespace canvastest;

using PMPathViewArrange = CanvasTest;

// Each row nudges a fresh 40 point wide layer. The sibling lies at another height, so only its
// left edge at x 43 is near. A step towards that edge ends on it, whatever the step's length: both
// 1 and 10 move the layer by the same small gap, while -1 moves it by exactly -1.
TEST_F(PMPathViewArrange, TheNudgeSnapsOnlyTowardItsDirection) {
    struct Case {
        cg::Point step;
        bool snaps;  // else the selection moves by the step
    };
    // The sibling's left edge lies under 4 points right of the selection frame's right edge.
    const std::vector<Case> table{{{1, 0}, true}, {{-1, 0}, false}, {{10, 0}, true}};
    for (const Case& c : table) {
        auto moving = rectLayer("moving", {0, 0, 40, 30});
        auto other = rectLayer("other", {43, 100, 40, 30});
        moving->setBorderWidth(0);
        canvas->_setPathContainers({moving, other});
        canvas->setSelectedIndexPaths({ns::IndexPath{0}});
        canvas->updateSelectionBoundsForSelectedPathContainers();
        const double x0 = canvas->roots()[0]->bezierPathBounds().origin.x;
        // The frame's right edge is read from the handles, not assumed to be 40. With no handles
        // the start value would remain and the assertion on the gap would stop the test.
        double right = -1e9;
        for (cg::Point handle : canvas->selectionControlPoints())
            right = std::max(right, handle.x);
        ASSERT_LT(43 - right, 4.0);
        canvas->handleAddDisplacement(c.step);
        endEvent();
        EXPECT_NEAR(canvas->roots()[0]->bezierPathBounds().origin.x - x0, c.snaps ? 43 - right : c.step.x, 1e-9) << c.step.x;
        // Looks the guide layer up afresh at each call; having no guide layer counts as not shown.
        auto shown = [&] { return canvas->verticalGuideLayer() && !canvas->verticalGuideLayer()->isHidden(); };
        EXPECT_EQ(shown(), c.snaps) << c.step.x;
        // The guide outlasts the nudge and goes only once the loop's clock has moved on.
        loop.advance(1.1);
        EXPECT_FALSE(shown());
    }
}

// Index 0 is the back of the stack. Selected layers move one place and keep their order among
// themselves: with a and b selected, forward gives c, a, b. A layer already at the end stays while
// others may still move: with a and c selected, back gives a, c, b.
TEST_F(PMPathViewArrange, StackingOrder) {
    struct Case {
        std::vector<ns::IndexPath> selected;
        bool forward;
        std::vector<QString> result;
    };
    const std::vector<Case> table{
        {{ns::IndexPath{0}}, true, {"b", "a", "c"}},
        {{ns::IndexPath{2}}, true, {"a", "b", "c"}},
        {{ns::IndexPath{1}, ns::IndexPath{2}}, true, {"a", "b", "c"}},  // held by the last
        {{ns::IndexPath{0}, ns::IndexPath{1}}, true, {"c", "a", "b"}},
        {{ns::IndexPath{1}, ns::IndexPath{2}}, false, {"b", "c", "a"}},
        {{ns::IndexPath{0}, ns::IndexPath{2}}, false, {"a", "c", "b"}},
    };
    for (const Case& c : table) {
        install({"a", "b", "c"});
        canvas->setSelectedIndexPaths(c.selected);
        c.forward ? canvas->front() : canvas->back();
        endEvent();
        EXPECT_EQ(rootNames(), c.result);
    }
    install({"a", "b", "c"});
    // The selection must follow the moved layer from index 0 to 2, since mostBack is then called
    // without selecting again and has to bring the same layer home.
    canvas->setSelectedIndexPaths({ns::IndexPath{0}});
    canvas->mostFront();
    EXPECT_EQ(rootNames(), (std::vector<QString>{"b", "c", "a"}));
    EXPECT_EQ(canvas->selectedIndexPaths(), (std::vector<ns::IndexPath>{ns::IndexPath{2}}));
    canvas->mostBack();
    EXPECT_EQ(rootNames(), (std::vector<QString>{"a", "b", "c"}));
}

TEST_F(PMPathViewArrange, MirroredCopiesGoRightOfTheWholeSelection) {
    auto a = rectLayer("a", {0, 0, 40, 30}), b = rectLayer("b", {60, 0, 40, 30});
    canvas->_setPathContainers({a, b});
    canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
    canvas->mirrorHorizontal();
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 4u);
    // The selection spans x 0 to 100 and the copies begin 10 points beyond it, at 110. Both shift
    // by the same 110, so b's copy lands at 60 + 110 = 170.
    EXPECT_NEAR(canvas->roots()[2]->bezierPathBounds().origin.x, 110, 1e-9);
    EXPECT_NEAR(canvas->roots()[3]->bezierPathBounds().origin.x, 170, 1e-9);
    EXPECT_EQ(canvas->selectedPathContainers().size(), 2u);
    // One undo takes both copies away.
    canvas->undoManager()->undo();
    EXPECT_EQ(canvas->roots().size(), 2u);
}

TEST_F(PMPathViewArrange, HideFollowsTheFirstAndLockPostsOnce) {
    auto layers = install({"a", "b"});
    // The two layers start out different, so toggling each by itself would hide b. Both end
    // visible because the first one's change is applied to all.
    layers[0]->setHidden(true);
    canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
    canvas->hideObject();
    EXPECT_FALSE(layers[0]->hidden());
    EXPECT_FALSE(layers[1]->hidden());
    int posted = 0;
    auto token = ns::NotificationCenter::defaultCenter().addObserver(PMPathView::kPathLockedChangedNotification, ns::Value(),
                                                                      [&](const ns::Notification&) { ++posted; });
    canvas->lockObject();
    EXPECT_TRUE(layers[0]->locked());
    EXPECT_TRUE(layers[1]->locked());
    // Two layers were locked, yet observers hear of it once per command.
    EXPECT_EQ(posted, 1);
}

// The plain canvas's alignment: the selection's extreme for the edges and the centre lines, the
// largest layer for the centre; the scene canvas's own family hides it.
TEST_F(PMPathViewArrange, ThePlainCanvasAlignsOnTheSelectionsExtreme) {
    struct Case {
        void (PMPathView::*command)();
        cg::Rect small, large; // the small layer's and the large layer's frames afterwards
    };
    // Before: small {100, 10, 20, 10}, large {40, 50, 60, 40}.
    const std::vector<Case> table{
        {&PMPathView::alignLeft, {40, 10, 20, 10}, {40, 50, 60, 40}},
        {&PMPathView::alignRight, {100, 10, 20, 10}, {60, 50, 60, 40}},
        {&PMPathView::alignDown, {100, 10, 20, 10}, {40, 10, 60, 40}},
        {&PMPathView::alignUp, {100, 80, 20, 10}, {40, 50, 60, 40}},
        {&PMPathView::alignMidX, {70, 10, 20, 10}, {50, 50, 60, 40}},
        {&PMPathView::alignMidY, {100, 45, 20, 10}, {40, 30, 60, 40}},
        {&PMPathView::alignMiddle, {60, 65, 20, 10}, {40, 50, 60, 40}},
    };
    // Together the layers span x 40 to 120 and y 10 to 90. alignRight therefore puts the large one
    // at 120 - 60 = 60, and alignUp the small one at 90 - 10 = 80, up being larger y. The centre
    // lines use the middle of that span, x 80 and y 50, so both layers move; alignMiddle uses the
    // large layer's own centre, (70, 70), and only the small one moves.
    for (const Case& c : table) {
        auto small = rectLayer("small", {100, 10, 20, 10});
        auto large = rectLayer("large", {40, 50, 60, 40});
        for (const auto& layer : {small, large})
            layer->setBorderWidth(0);
        canvas->_setPathContainers({small, large});
        canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
        (static_cast<PMPathView&>(*canvas).*c.command)();
        EXPECT_EQ(small->bezierPathBounds(), c.small);
        EXPECT_EQ(large->bezierPathBounds(), c.large);
    }
}
