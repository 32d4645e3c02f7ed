// Arrangement commands: the snapping nudge, stacking order, mirrored copies, hide and lock.
#include "CanvasTestSupport.h"

#include "platform/ca/ShapeLayer.h"

using namespace canvastest;

using PMPathViewArrange = CanvasTest;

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
        double right = -1e9;
        for (cg::Point handle : canvas->selectionControlPoints())
            right = std::max(right, handle.x);
        ASSERT_LT(43 - right, 4.0);
        canvas->handleAddDisplacement(c.step);
        endEvent();
        EXPECT_NEAR(canvas->roots()[0]->bezierPathBounds().origin.x - x0, c.snaps ? 43 - right : c.step.x, 1e-9) << c.step.x;
        auto shown = [&] { return canvas->verticalGuideLayer() && !canvas->verticalGuideLayer()->isHidden(); };
        EXPECT_EQ(shown(), c.snaps) << c.step.x;
        loop.advance(1.1);
        EXPECT_FALSE(shown());
    }
}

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
    EXPECT_NEAR(canvas->roots()[2]->bezierPathBounds().origin.x, 110, 1e-9);
    EXPECT_NEAR(canvas->roots()[3]->bezierPathBounds().origin.x, 170, 1e-9);
    EXPECT_EQ(canvas->selectedPathContainers().size(), 2u);
    canvas->undoManager()->undo();
    EXPECT_EQ(canvas->roots().size(), 2u);
}

TEST_F(PMPathViewArrange, HideFollowsTheFirstAndLockPostsOnce) {
    auto layers = install({"a", "b"});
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
    EXPECT_EQ(posted, 1);
}
