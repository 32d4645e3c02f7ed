// Alignment: the reference per modifier, the named undo step, and nothing for one layer.
#include "CanvasTestSupport.h"

using namespace canvastest;

using KMPathViewAlign = CanvasTest;

TEST_F(KMPathViewAlign, LeftEdgesPerModifier) {
    struct Case {
        std::uint64_t modifiers;
        double first, second;  // minX of the two layers after
    };
    // The first selected layer at x = 100, the second at x = 40.
    const std::vector<Case> table{
        {0, 100, 100},
        {ui::kCommandKeyMask, 40, 40},
        {ui::kControlKeyMask, 40, 40},  // the last selected layer is the key
    };
    for (const Case& c : table) {
        auto a = rectLayer("a", {100, 10, 30, 30}), b = rectLayer("b", {40, 60, 50, 30});
        a->setBorderWidth(0);
        b->setBorderWidth(0);
        canvas->_setPathContainers({a, b});
        canvas->undoManager()->removeAllActions();
        canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
        canvas->alignLeft(c.modifiers);
        endEvent();
        EXPECT_NEAR(cg::rectGetMinX(a->bezierPathBounds()), c.first, 1e-9) << c.modifiers;
        EXPECT_NEAR(cg::rectGetMinX(b->bezierPathBounds()), c.second, 1e-9) << c.modifiers;
        EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Align Left"));
        canvas->undoManager()->undo();
        EXPECT_NEAR(cg::rectGetMinX(b->bezierPathBounds()), 40, 1e-9);
    }
}

TEST_F(KMPathViewAlign, EveryCommandNamesItsStepAndOneLayerDoesNothing) {
    struct Case {
        void (KMPathView::*command)(std::uint64_t);
        QString name;
    };
    const std::vector<Case> table{
        {&KMPathView::alignRight, "Align Right"},   {&KMPathView::alignDown, "Align Bottom"},
        {&KMPathView::alignUp, "Align Top"},        {&KMPathView::alignMidX, "Align Middle X"},
        {&KMPathView::alignMidY, "Align Middle Y"}, {&KMPathView::alignMiddle, "Align Center"},
    };
    for (const Case& c : table) {
        auto a = rectLayer("a", {100, 10, 30, 30}), b = rectLayer("b", {40, 60, 50, 40});
        canvas->_setPathContainers({a, b});
        canvas->undoManager()->removeAllActions();
        canvas->setSelectedIndexPaths({ns::IndexPath{0}});
        ((*canvas).*c.command)(0);
        endEvent();
        EXPECT_FALSE(canvas->undoManager()->canUndo()) << c.name.toStdString();
        canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
        ((*canvas).*c.command)(0);
        endEvent();
        EXPECT_EQ(canvas->undoManager()->undoActionName(), c.name);
    }
    // Centre: the other layer's centre lands on the key's.
    auto a = rectLayer("a", {100, 10, 30, 30}), b = rectLayer("b", {40, 60, 50, 40});
    canvas->_setPathContainers({a, b});
    canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
    canvas->alignMiddle(0);
    EXPECT_NEAR(cg::rectGetMidX(b->bezierPathBounds()), cg::rectGetMidX(a->bezierPathBounds()), 1e-9);
    EXPECT_NEAR(cg::rectGetMidY(b->bezierPathBounds()), cg::rectGetMidY(a->bezierPathBounds()), 1e-9);
}

// Option centres on the anchor points where they are drawn, also for a turned key whose anchor
// is a corner (the anchor fraction of its turned bounds would be elsewhere).
TEST_F(KMPathViewAlign, OptionCentreMeetsTheKeysPresentedAnchorPoint) {
    auto a = rectLayer("a", {100, 10, 40, 20}), b = rectLayer("b", {40, 60, 50, 40});
    canvas->_setPathContainers({a, b});
    a->setAnchorPoint({0, 0});
    a->setRotation(45);
    canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
    canvas->alignMiddle(ui::kAlternateKeyMask);
    endEvent();
    const cg::Point key = a->presentationAnchorPoint(), own = b->presentationAnchorPoint();
    EXPECT_NEAR(own.x, key.x, 1e-9);
    EXPECT_NEAR(own.y, key.y, 1e-9);
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Align Center"));
}
