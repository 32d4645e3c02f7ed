// The mode switches (from a check box and from a menu), mode exclusion without undo, the zoom
// table and its application to the view, the pop-up's index and title, the toolbar table and
// the path-drawing preview.
#include "CanvasTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathViewActions.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ns/UserDefaults.h"

#include <QAction>
#include <QCheckBox>

#include <cmath>
#include <limits>

using namespace canvastest;

namespace {

using PMPathViewDisplayModes = CanvasTest;

// One row of the zoom table: a starting scale and what a single step gives from it. Both results
// are taken from the starting scale; the step out doesn't begin where the step in ended.
struct ZoomCase {
    double from;
    double in;
    double out;
};

TEST_F(PMPathViewDisplayModes, ZoomTableAtItsBoundariesAndCap) {
    // The named stops are 0.1, 0.25, 0.5 and 1.0, and from 1.0 upwards a step in adds 0.5. The cap
    // tests the scale before the step, not the result: 9.8 is below 10 and goes to 10.3, while
    // 10.0 and 10.3 stay put. Scales under 1.0 that are no stop, such as 0.3, still gain 0.5 on
    // the way in but don't move on the way out, where 0.3 - 0.5 would be negative.
    for (const ZoomCase c : {ZoomCase{0.1, 0.25, 0.1}, ZoomCase{0.25, 0.5, 0.1}, ZoomCase{0.5, 1.0, 0.25},
                             ZoomCase{1.0, 1.5, 0.5}, ZoomCase{4.0, 4.5, 3.5}, ZoomCase{9.5, 10.0, 9.0},
                             ZoomCase{9.8, 10.3, 9.3}, ZoomCase{10.0, 10.0, 9.5}, ZoomCase{10.3, 10.3, 9.8},
                             ZoomCase{0.3, 0.8, 0.3}, ZoomCase{0.05, 0.55, 0.05}}) {
        SCOPED_TRACE(c.from);
        EXPECT_DOUBLE_EQ(PMPathView::zoomInScale(c.from), c.in);
        EXPECT_DOUBLE_EQ(PMPathView::zoomOutScale(c.from), c.out);
    }
    // Exact comparisons: a value next to 0.25 is not 0.25.
    const double near = std::nextafter(0.25, 1.0);
    // The neighbour of 0.25 takes the general rule and lands near 0.75, where the stop itself
    // would go to 0.5. The gap is far wider than the few units in the last place that
    // EXPECT_DOUBLE_EQ forgives.
    EXPECT_DOUBLE_EQ(PMPathView::zoomInScale(near), near + 0.5);
    EXPECT_DOUBLE_EQ(PMPathView::zoomOutScale(near), near);
}

TEST_F(PMPathViewDisplayModes, ZoomingWalksUpToTheCapAndBackDown) {
    canvas->_setScale(0.1);
    std::vector<double> up{canvas->scale()};
    // From 0.1 the walk takes 21 steps: three to reach 1.0, then eighteen of 0.5 up to 10. The
    // limit of 30 leaves room for that and still ends the loop if the cap fails.
    for (int i = 0; i < 30; ++i) {
        canvas->zoomIn();
        // At the cap a step returns the same scale, so exact equality marks the end, and the
        // repeated value isn't stored.
        if (canvas->scale() == up.back())
            break;
        up.push_back(canvas->scale());
    }
    // An assertion rather than an expectation, because the lines below index up to element 3.
    ASSERT_GE(up.size(), 4u);
    EXPECT_DOUBLE_EQ(up[1], 0.25);
    EXPECT_DOUBLE_EQ(up[2], 0.5);
    EXPECT_DOUBLE_EQ(up[3], 1.0);
    EXPECT_DOUBLE_EQ(up.back(), 10.0);
    // 21 of these steps lead back to 0.1; the other nine check that the lowest stop holds.
    for (int i = 0; i < 30; ++i)
        canvas->zoomOut();
    EXPECT_DOUBLE_EQ(canvas->scale(), 0.1);
}

TEST_F(PMPathViewDisplayModes, PopupIndexAndTitle) {
    const double scales[] = {0.5, 1.0, 2.0, 4.0};
    const char* titles[] = {"50", "100", "200", "400"};
    for (std::int64_t i = 0; i < 4; ++i) {
        EXPECT_EQ(PMPathView::scaleForZoomPopupIndex(i), scales[i]);
        EXPECT_EQ(PMPathView::zoomPopupIndexForScale(scales[i]), i);
        EXPECT_EQ(PMPathView::zoomTitleForScale(scales[i]), QString::fromLatin1(titles[i]));
    }
    // An index past the last entry gives the last scale, 4.0.
    EXPECT_EQ(PMPathView::scaleForZoomPopupIndex(7), 4.0);
    // A scale that isn't in the pop-up has no index, yet it still gets a percentage title.
    EXPECT_EQ(PMPathView::zoomPopupIndexForScale(1.5), -1);
    EXPECT_EQ(PMPathView::zoomTitleForScale(1.5), QStringLiteral("150"));
    canvas->zoom(2);
    EXPECT_EQ(canvas->scale(), 2.0);
    // 2.0 is a pop-up entry but no special stop for stepping, so the step adds 0.5 instead of
    // jumping to 4.0.
    canvas->zoomIn();
    EXPECT_EQ(canvas->scale(), 2.5);
}

// The view's size follows the scale; the model size stays; nothing non-finite reaches it.
TEST_F(PMPathViewDisplayModes, TheViewScalesWithItsUnitSquare) {
    EXPECT_EQ(canvas->currentScaleUnit(), 1.0);
    canvas->zoomIn(); // 1.0 -> 1.5
    EXPECT_EQ(canvas->currentScaleUnit(), 1.5);
    // The model is 400 x 300, so at 1.5 the frame is 600 x 450.
    EXPECT_DOUBLE_EQ(canvas->frame().size.width, 600);
    EXPECT_DOUBLE_EQ(canvas->frame().size.height, 450);
    EXPECT_DOUBLE_EQ(canvas->width(), 400);
    EXPECT_DOUBLE_EQ(canvas->height(), 300);
    // The new scale replaces the old one instead of multiplying it: the width becomes 400 * 4 =
    // 1600, not 600 * 4 = 2400.
    canvas->_setScale(4);
    EXPECT_DOUBLE_EQ(canvas->frame().size.width, 1600);
    EXPECT_DOUBLE_EQ(canvas->viewShadowOffset().height, -0.75);
    // Both ways of scaling must drop these values and leave the state from scale 4 as it was. A
    // NaN that got in would stay, since every product with it is NaN again.
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        canvas->_setScale(bad);
        canvas->scaleUnitSquareToSize({bad, bad});
        EXPECT_EQ(canvas->scale(), 4.0);
        EXPECT_DOUBLE_EQ(canvas->frame().size.width, 1600);
        EXPECT_TRUE(std::isfinite(canvas->currentScaleUnit()));
    }
}

TEST_F(PMPathViewDisplayModes, VertexModeExcludesTheOthersAndIsNoStep) {
    install({"a"});
    canvas->setSelectedIndexPaths({ns::IndexPath{0}});
    // The two other modes are asked for first, so that entering vertex mode has something to
    // switch off.
    canvas->setTransformMode(true);
    canvas->setExportMode(true);
    int unhighlights = 0;
    // The observer is added after the earlier mode changes, so the single notification expected
    // below can't come from them. It writes to a local variable by reference and must not be
    // called once the test has returned.
    auto token = ns::NotificationCenter::defaultCenter().addObserver(PMPathView::kUnHighlightNotification, ns::Value(),
                                                                     [&](const ns::Notification&) { ++unhighlights; });
    canvas->setVertexMode(true);
    endEvent();
    EXPECT_TRUE(canvas->vertexMode());
    EXPECT_FALSE(canvas->transformMode());
    EXPECT_FALSE(canvas->exportMode());
    EXPECT_EQ(canvas->cursorType(), 2);
    EXPECT_EQ(unhighlights, 1);
    EXPECT_TRUE(canvas->cursorRects().empty());
    // Looking at the points is no edit: nothing to undo, on the way in or out.
    EXPECT_FALSE(canvas->undoManager()->canUndo());
    canvas->setVertexMode(false);
    endEvent();
    EXPECT_FALSE(canvas->vertexMode());
    EXPECT_EQ(canvas->cursorType(), 0);
    EXPECT_FALSE(canvas->undoManager()->canUndo());
}

// A check box sets the mode to its state (nothing when it already matches); a menu item toggles.
TEST_F(PMPathViewDisplayModes, SwitchesFromAButtonAndFromAMenu) {
    KMPathViewActions actions(canvas);
    QAction menuItem;
    ui::setActionName(&menuItem, QStringLiteral("showHideVertex:"));
    QCheckBox box;
    QAction boxAction;
    boxAction.setCheckable(true);
    box.addAction(&boxAction); // the check box's action: the box is among its associated objects

    // The same call twice, with nothing changed on the sender, turns the mode on and then off.
    actions.performAction(QStringLiteral("showHideVertex:"), &menuItem);
    EXPECT_TRUE(canvas->vertexMode());
    actions.performAction(QStringLiteral("showHideVertex:"), &menuItem);
    EXPECT_FALSE(canvas->vertexMode());

    boxAction.setChecked(false);
    // Mode and box are both off here. A plain toggle would switch the mode on, which tells the two
    // kinds of sender apart.
    actions.performAction(QStringLiteral("showHideVertex:"), &boxAction);
    EXPECT_FALSE(canvas->vertexMode()) << "the box already matches";
    boxAction.setChecked(true);
    actions.performAction(QStringLiteral("showHideVertex:"), &boxAction);
    EXPECT_TRUE(canvas->vertexMode());
    actions.performAction(QStringLiteral("showHideVertex:"), &boxAction);
    EXPECT_TRUE(canvas->vertexMode()) << "still checked: stays on";

    // The bounds switch is remembered in the defaults.
    const bool before = canvas->showBoundSelection();
    // The starting value isn't assumed, so the checks are relative to it. Without an argument the
    // call flips the switch.
    canvas->showHideBounds();
    EXPECT_NE(canvas->showBoundSelection(), before);
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("PMShowBoundKey")), !before);
    // With an argument the call sets the switch: it already has this value and keeps it, where a
    // flip would bring back the old one.
    canvas->showHideBounds(!before);
    EXPECT_EQ(canvas->showBoundSelection(), !before);
    // The switch ends as it began.
    canvas->showHideBounds(before);
    EXPECT_EQ(canvas->showBoundSelection(), before);
}

TEST_F(PMPathViewDisplayModes, GridAndOrigin) {
    // The request counter keeps running through the test, so counts are compared with an earlier
    // reading and not with fixed numbers.
    const int before = canvas->displayRequests();
    canvas->setShowGrid(false);
    EXPECT_EQ(canvas->displayRequests(), before) << "unchanged: no redraw";
    canvas->showHideGrid();
    EXPECT_TRUE(canvas->showGrid());
    EXPECT_GT(canvas->displayRequests(), before);
    const int now = canvas->displayRequests();
    canvas->setShowOrigin(true);
    EXPECT_TRUE(canvas->showOrigin());
    // Unlike the grid, the origin switch changes its state without asking for a redraw.
    EXPECT_EQ(canvas->displayRequests(), now);
}

// One row of the toolbar table: an action and the answer expected for four selections.
struct ToolbarCase {
    const char* action;
    // selections: one root shape, two shapes, a group and a shape, nothing
    int one, two, groupAndShape, none; // 1 enabled, 0 disabled, -1 left to the toolbar
};

TEST_F(PMPathViewDisplayModes, ToolbarTable) {
    install({"a", "b", "c", "d"});
    canvas->setSelectedIndexPaths({ns::IndexPath{2}, ns::IndexPath{3}});
    // Grouping c and d puts the group at root index 2, which the selections below rely on; if it
    // failed, they would test the wrong layers.
    ASSERT_TRUE(canvas->group()); // roots: a, b, group
    // Replaces the canvas's selection before asking, so no answer depends on the call before it.
    // An empty optional becomes -1, which keeps "no opinion" apart from "disabled".
    auto state = [&](const char* action, std::vector<ns::IndexPath> selection) {
        canvas->setSelectedIndexPaths(selection);
        std::optional<bool> v = canvas->validateToolbarItem(QString::fromLatin1(action));
        return v ? int(*v) : -1;
    };
    // The path operations need two shapes and refuse a group among them, grouping accepts any two
    // roots, and ungrouping is enabled by a group even with a shape selected beside it. The zoom
    // action gets no verdict, whatever is selected.
    for (const ToolbarCase c : {ToolbarCase{"unionSelected:", 0, 1, 0, 0}, ToolbarCase{"differenceSelected:", 0, 1, 0, 0},
                                ToolbarCase{"intersectionSelected:", 0, 1, 0, 0},
                                ToolbarCase{"substractSelected:", 0, 1, 0, 0}, ToolbarCase{"front:", 1, 1, 1, 0},
                                ToolbarCase{"back:", 1, 1, 1, 0}, ToolbarCase{"mirrorHorizontal:", 1, 1, 1, 0},
                                ToolbarCase{"mirrorVertical:", 1, 1, 1, 0}, ToolbarCase{"group:", 0, 1, 1, 0},
                                ToolbarCase{"ungroup:", 0, 0, 1, 0}, ToolbarCase{"zoomIn:", -1, -1, -1, -1}}) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(state(c.action, {ns::IndexPath{0}}), c.one);
        EXPECT_EQ(state(c.action, {ns::IndexPath{0}, ns::IndexPath{1}}), c.two);
        EXPECT_EQ(state(c.action, {ns::IndexPath{2}, ns::IndexPath{0}}), c.groupAndShape);
        EXPECT_EQ(state(c.action, {}), c.none);
    }
}

// The scene canvas's zoom steps hide the handles and show them again 0.1 s later.
TEST_F(PMPathViewDisplayModes, ZoomStepsShowTheHandlesAgainAfterTheirDelay) {
    canvas->zoomIn();
    EXPECT_FALSE(canvas->canShowPathGroupsHandle());
    // Slightly more than the 0.1 s delay, so the check doesn't sit on the exact moment. The
    // handles are back before the step out, which therefore has to hide them itself.
    loop.advance(0.11);
    EXPECT_TRUE(canvas->canShowPathGroupsHandle());
    canvas->zoomOut();
    EXPECT_FALSE(canvas->canShowPathGroupsHandle());
    loop.advance(0.11);
    EXPECT_TRUE(canvas->canShowPathGroupsHandle());
}

TEST_F(PMPathViewDisplayModes, PathDrawingPreviewStrokesAndEnds) {
    install({"a", "b"});
    canvas->setPathAnimationDuration(2);
    canvas->animatePathDrawing();
    auto layer = canvas->pathLayer();
    ASSERT_TRUE(layer->animationForKey(QStringLiteral("strokeEnd")));
    EXPECT_EQ(layer->lineWidth(), 1);
    // The path is asserted before it is dereferenced on the next line.
    ASSERT_TRUE(layer->path());
    EXPECT_FALSE(layer->path()->isEmpty());
    EXPECT_TRUE(canvas->isNeedClearDrawRect()) << "the canvas drawing is cleared for the run";
    // Just past the duration of 2 set above. By then both the animation and the path must be gone,
    // or the finished stroke would stay on top of the canvas.
    loop.advance(2.05);
    EXPECT_FALSE(layer->animationForKey(QStringLiteral("strokeEnd")));
    EXPECT_FALSE(layer->path());
}

} // namespace
