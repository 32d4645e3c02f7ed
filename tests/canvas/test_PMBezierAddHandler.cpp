// The pen tool driven through the canvas by scripted presses and hovers at several zooms:
// clicks, drags, Shift and Command, closing, insertion on a hovered segment, point drags,
// undo and redo, and the layer the finished path becomes.
#include "CanvasTestSupport.h"

#include "canvas/PMBezierAddHandler.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/cg/GraphicsContext.h"
#include "platform/ui/Event.h"

#include <cmath>
#include <functional>

namespace {

using namespace canvastest;
using ui::Event;
using ui::EventType;

struct El {
    cg::BezierPathElement kind;
    cg::Point p[3];
};

El elementOf(const cg::BezierPath& path, int i) {
    El e;
    e.kind = path.elementAtIndex(i, e.p);
    return e;
}

bool near(cg::Point a, cg::Point b, double t = 1e-6) { return std::fabs(a.x - b.x) <= t && std::fabs(a.y - b.y) <= t; }

class PMBezierAddHandlerTest : public ScriptedCanvasTest, public ::testing::WithParamInterface<double> {
protected:
    void SetUp() override {
        canvas->setScale(zoom());
        canvas->addNewCurve();
        endEvent();
    }
    double zoom() const { return GetParam(); }
    cg::Point at(cg::Point p) const { return {p.x * zoom(), p.y * zoom()}; }
    void click(cg::Point p, std::uint64_t modifiers = 0) { press(at(p), {}, modifiers); }
    void dragFrom(cg::Point p, cg::Point to, std::uint64_t modifiers = 0) { press(at(p), {at(to)}, modifiers); }
    void hover(cg::Point p, std::uint64_t modifiers = 0) {
        canvas->mouseMoved(Event::mouse(EventType::MouseMoved, at(p), modifiers));
    }
    PMBezierAddHandler& pen() { return *canvas->bezierAddHandler(); }
    const cg::BezierPath& path() { return pen().path(); }
};

TEST_P(PMBezierAddHandlerTest, ClicksAddCornersAndReturnMakesTheLayer) {
    click({10, 10});
    EXPECT_TRUE(pen().addingCurveLineMode());
    ASSERT_EQ(path().elementCount(), 1) << "the first click only places the start point";
    click({50, 10});
    click({50, 50});
    ASSERT_EQ(path().elementCount(), 3);
    EXPECT_EQ(elementOf(path(), 1).kind, cg::BezierPathElement::LineTo);
    EXPECT_EQ(elementOf(path(), 2).kind, cg::BezierPathElement::LineTo);
    canvas->keyDown(Event::keyDown(ui::key::Return));
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 1u);
    EXPECT_EQ(canvas->roots().front()->bezierPath().elementCount(), 3);
    EXPECT_FALSE(pen().addingCurveLineMode());
    EXPECT_FALSE(canvas->isAddingShape());
}

TEST_P(PMBezierAddHandlerTest, ADragMakesASmoothPointAndTheNextClickUsesItsHandle) {
    click({10, 10});
    dragFrom({50, 10}, {60, 20});
    ASSERT_EQ(path().elementCount(), 2);
    El curve = elementOf(path(), 1);
    ASSERT_EQ(curve.kind, cg::BezierPathElement::CurveTo);
    EXPECT_TRUE(near(curve.p[2], {50, 10}));
    EXPECT_TRUE(near(curve.p[1], {40, 0})) << "the incoming handle mirrors the dragged one";
    EXPECT_TRUE(near(curve.p[0], {10, 10}));
    EXPECT_TRUE(pen().isNextCurveSubPoint2Set());
    click({90, 10});
    curve = elementOf(path(), 2);
    ASSERT_EQ(curve.kind, cg::BezierPathElement::CurveTo);
    EXPECT_TRUE(near(curve.p[0], {60, 20})) << "control point 1 is the previous outgoing handle";
    EXPECT_TRUE(near(curve.p[1], {90, 10})) << "control point 2 lies on the new point";
    EXPECT_FALSE(pen().isNextCurveSubPoint2Set());
}

TEST_P(PMBezierAddHandlerTest, CommandClickAfterADragMakesALineAndDropsTheHandle) {
    click({10, 10});
    dragFrom({50, 10}, {60, 20});
    EXPECT_EQ(pen().currentEditedControlPointIndex(), 1) << "the dragged curve shows its handles";
    click({90, 10}, ui::kCommandKeyMask);
    EXPECT_EQ(elementOf(path(), 2).kind, cg::BezierPathElement::LineTo);
    EXPECT_FALSE(pen().isNextCurveSubPoint2Set());
    EXPECT_EQ(pen().currentEditedControlPointIndex(), PMBezierAddHandler::kNotFound) << "a line shows no handles";
}

TEST_P(PMBezierAddHandlerTest, AFirstDragShapesTheStartHandlesWithoutAddingAnElement) {
    dragFrom({10, 10}, {20, 10});
    EXPECT_EQ(path().elementCount(), 1);
    EXPECT_TRUE(pen().firstElementIsCurveUsed());
    EXPECT_TRUE(near(pen().nextCurvePointSubCP2(), {20, 10}));
    EXPECT_TRUE(near(pen().finalElementCurveSubCP2(), {0, 10}));
}

TEST_P(PMBezierAddHandlerTest, ShiftSnapsTheNewPointToFortyFiveDegreeStepsKeepingTheDistance) {
    click({10, 10});
    click({50, 13}, ui::kShiftKeyMask);
    const El line = elementOf(path(), 1);
    const double d = std::hypot(40, 3);
    EXPECT_NEAR(line.p[0].y, 10, 1e-6);
    EXPECT_NEAR(line.p[0].x, 10 + d, 1e-6);
}

TEST_P(PMBezierAddHandlerTest, NearTheStartThePreviewClosesAndTheNextPressFinishes) {
    click({10, 10});
    click({50, 10});
    click({50, 50});
    // 12 screen points away: no closing preview; 8 screen points: closing. Each hover shows
    // its preview: the canvas draws again.
    int redraws = 0;
    canvas->setDisplayHandler([&redraws] { ++redraws; });
    hover({10, 10 + 12 / zoom()});
    EXPECT_GT(redraws, 0);
    EXPECT_FALSE(pen().useTempPathForNextMouseClickAndEndAddCurve());
    hover({10, 10 + 8 / zoom()});
    EXPECT_TRUE(pen().useTempPathForNextMouseClickAndEndAddCurve());
    click({10, 10 + 8 / zoom()});
    EXPECT_FALSE(pen().addingCurveLineMode());
    ASSERT_EQ(canvas->roots().size(), 1u) << "the canvas made the layer";
    const cg::BezierPath made = canvas->roots().front()->bezierPath();
    ASSERT_EQ(made.elementCount(), 4);
    const El last = elementOf(made, 3);
    EXPECT_NE(last.kind, cg::BezierPathElement::ClosePath) << "no close element";
    EXPECT_TRUE(near(last.p[0], elementOf(made, 0).p[0], 1e-4)) << "the last segment ends on the start";
    EXPECT_FALSE(canvas->isAddingShape());
}

// Back on a lone start point the preview closes too. A start point with dragged handles
// closes into a loop that becomes a layer; a plain one closes on itself, which leaves nothing
// to show, so the tool ends without a layer.
TEST_P(PMBezierAddHandlerTest, ALoneStartPointClosesOnItself) {
    click({10, 10});
    hover({10 + 3 / zoom(), 10});
    EXPECT_TRUE(pen().useTempPathForNextMouseClickAndEndAddCurve());
    click({10 + 3 / zoom(), 10});
    EXPECT_FALSE(pen().addingCurveLineMode());
    EXPECT_FALSE(canvas->isAddingShape());
    EXPECT_TRUE(canvas->roots().empty()) << "a path closed on its start point alone makes no layer";

    canvas->addNewCurve();
    endEvent();
    dragFrom({100, 100}, {140, 120});
    hover({100, 100});
    ASSERT_TRUE(pen().useTempPathForNextMouseClickAndEndAddCurve());
    click({100, 100});
    ASSERT_EQ(canvas->roots().size(), 1u);
    const cg::BezierPath made = canvas->roots().front()->bezierPath();
    ASSERT_EQ(made.elementCount(), 2);
    const El loop = elementOf(made, 1);
    ASSERT_EQ(loop.kind, cg::BezierPathElement::CurveTo);
    EXPECT_TRUE(near(loop.p[2], elementOf(made, 0).p[0], 1e-4)) << "back on the start point";
    EXPECT_TRUE(near({loop.p[1].x - loop.p[2].x, loop.p[1].y - loop.p[2].y}, {-40, -20}, 1e-4))
        << "into the start point's incoming handle";
}

TEST_P(PMBezierAddHandlerTest, UndoRemovesTheAddedElementAndRedoAppendsItAgain) {
    click({10, 10});
    dragFrom({50, 10}, {60, 20});
    click({90, 10});
    const cg::BezierPath full = path();
    canvas->undoManager()->undo();
    endEvent();
    ASSERT_EQ(path().elementCount(), 2);
    EXPECT_TRUE(near(pen().nextCurvePointSubCP2(), {60, 20})) << "the removed curve gives its handle back";
    canvas->undoManager()->redo();
    endEvent();
    EXPECT_EQ(path(), full);
}

TEST_P(PMBezierAddHandlerTest, AClickOnAHoveredSegmentInsertsAPoint) {
    click({10, 10});
    click({90, 10});
    click({90, 90});
    hover({50, 10});
    ASSERT_TRUE(pen().elementHitAtPath());
    click({50, 10});
    ASSERT_EQ(path().elementCount(), 4);
    EXPECT_EQ(elementOf(path(), 1).kind, cg::BezierPathElement::CurveTo) << "a plain click: smooth point";
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_EQ(path().elementCount(), 3);

    hover({50, 10});
    click({50, 10}, ui::kAlternateKeyMask);
    ASSERT_EQ(path().elementCount(), 4);
    EXPECT_EQ(elementOf(path(), 1).kind, cg::BezierPathElement::LineTo) << "Option: straight halves";
    EXPECT_EQ(elementOf(path(), 2).kind, cg::BezierPathElement::LineTo);
}

TEST_P(PMBezierAddHandlerTest, APointDraggedSnapsToTheOthersAndUndoPutsItBack) {
    click({10, 10});
    click({90, 10});
    click({90, 90});
    const cg::Point grab{90, 90};
    std::vector<cg::Point> steps;
    for (int i = 1; i <= 20; ++i)
        steps.push_back(at({90 - 4.0 * i, 90 - 0.1 * i}));
    // Ends 3 screen points from x = 10 and far from every y.
    steps.push_back(at({10 + 3 / zoom(), 60}));
    press(at(grab), steps);
    const El moved = elementOf(path(), 2);
    EXPECT_NEAR(moved.p[0].x, 10, 1e-9) << "snapped to the start point's x";
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_TRUE(near(elementOf(path(), 2).p[0], grab, 1e-9));
}

// A smooth point at (100, 70) with its incoming handle at (70, 40) and its outgoing handle on
// the next curve at (130, 100), then a last curve whose drag left a pending handle at
// (240, 30). Each row drags one handle with or without Command: the opposite handle mirrors it
// about its anchor unless Command is held, and undo puts every point back exactly, redo the
// drag's result. No target lies within snapping reach of another point.
TEST_P(PMBezierAddHandlerTest, DraggedHandlesMirrorTheirOppositeUnlessCommandIsHeld) {
    struct Case {
        const char* name;
        cg::Point grab, to;
        std::uint64_t modifiers;
        int element; // the element whose control point moved (3: the pending handle)
        int sub;
        cg::Point mirrored; // where the opposite handle ends up
        int mirrorElement;  // its element (3: the pending handle)
        int mirrorSub;
    };
    const Case cases[] = {
        {"incoming handle", {70, 40}, {56, 18}, 0, 1, 1, {144, 122}, 2, 0},
        {"incoming handle, Command", {70, 40}, {56, 18}, ui::kCommandKeyMask, 1, 1, {130, 100}, 2, 0},
        {"outgoing handle", {130, 100}, {143, 124}, 0, 2, 0, {57, 16}, 1, 1},
        {"outgoing handle, Command", {130, 100}, {143, 124}, ui::kCommandKeyMask, 2, 0, {70, 40}, 1, 1},
        {"pending handle", {240, 30}, {252, 4}, 0, 3, 0, {148, 136}, 2, 1},
        {"pending handle, Command", {240, 30}, {252, 4}, ui::kCommandKeyMask, 3, 0, {160, 110}, 2, 1},
    };
    auto pointAt = [this](int element, int sub) {
        return element == 3 ? pen().nextCurvePointSubCP2() : elementOf(path(), element).p[sub];
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas->endAddShape();
        canvas->addNewCurve();
        endEvent();
        click({10, 70});
        dragFrom({100, 70}, {130, 100});
        dragFrom({200, 70}, {240, 30});
        ASSERT_EQ(path().elementCount(), 3);
        ASSERT_TRUE(pen().isNextCurveSubPoint2Set());
        const cg::BezierPath before = path();
        const cg::Point pendingBefore = pen().nextCurvePointSubCP2();
        const cg::Point mid{(c.grab.x + c.to.x) / 2, (c.grab.y + c.to.y) / 2};
        press(at(c.grab), {at(mid), at(c.to)}, c.modifiers);
        EXPECT_EQ(path().elementCount(), 3) << "a drag adds nothing";
        EXPECT_TRUE(near(pointAt(c.element, c.sub), c.to, 1e-9));
        EXPECT_TRUE(near(pointAt(c.mirrorElement, c.mirrorSub), c.mirrored, 1e-9));
        const cg::BezierPath after = path();
        const cg::Point pendingAfter = pen().nextCurvePointSubCP2();
        canvas->undoManager()->undo();
        endEvent();
        EXPECT_EQ(path(), before);
        EXPECT_TRUE(near(pen().nextCurvePointSubCP2(), pendingBefore, 1e-9));
        canvas->undoManager()->redo();
        endEvent();
        EXPECT_EQ(path(), after);
        EXPECT_TRUE(near(pen().nextCurvePointSubCP2(), pendingAfter, 1e-9));
    }
}

// Handles a Command drag left unmirrored stay so through the undo of a later Command drag.
TEST_P(PMBezierAddHandlerTest, UndoingACommandDragKeepsBrokenHandlesBroken) {
    click({10, 70});
    dragFrom({100, 70}, {130, 100});
    dragFrom({200, 70}, {240, 30});
    press(at({70, 40}), {at({63, 29}), at({56, 18})}, ui::kCommandKeyMask);
    const cg::BezierPath broken = path();
    ASSERT_TRUE(near(elementOf(broken, 2).p[0], {130, 100}, 1e-9)) << "the outgoing handle stayed";
    press(at({56, 18}), {at({53, 24}), at({50, 30})}, ui::kCommandKeyMask);
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_EQ(path(), broken);
}

// The canvas shows a guide while the dragged point snaps and takes it away at the release.
TEST_P(PMBezierAddHandlerTest, ASnappingDragShowsTheGuideUntilTheRelease) {
    click({10, 10});
    click({90, 10});
    click({90, 90});
    // Looks at the guide before each event is handed to the drag.
    class WatchedSource : public ui::ScriptedEventSource {
    public:
        std::function<void()> beforeEach;

    protected:
        std::optional<Event> takeNextDragOrUp() override {
            beforeEach();
            return ui::ScriptedEventSource::takeNextDragOrUp();
        }
    };
    auto watched = std::make_shared<WatchedSource>();
    std::vector<bool> shown;
    watched->beforeEach = [&] {
        const auto guide = canvas->verticalGuideLayer();
        shown.push_back(guide && !guide->isHidden() && guide->path());
    };
    canvas->setEventSource(watched);
    for (cg::Point p : {at({60, 60}), at({10 + 2 / zoom(), 60}), at({10 + 2 / zoom(), 58})})
        watched->drag(p);
    watched->up(at({10 + 2 / zoom(), 58}));
    canvas->mouseDown(Event::mouse(EventType::LeftMouseDown, at({90, 90})));
    endEvent();
    EXPECT_NEAR(elementOf(path(), 2).p[0].x, 10, 1e-9);
    ASSERT_GE(shown.size(), 4u);
    EXPECT_FALSE(shown[1]) << "no guide while the point is far from every other x";
    EXPECT_TRUE(shown[3]) << "a guide while the point sits on x = 10";
    const auto guide = canvas->verticalGuideLayer();
    EXPECT_TRUE(!guide || guide->isHidden()) << "no guide after the release";
}

TEST_P(PMBezierAddHandlerTest, ArmingAnotherToolTurnsThePathIntoALayerOnce) {
    click({10, 10});
    click({50, 10});
    canvas->addNewRect();
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 1u);
    canvas->endAddShape();
    EXPECT_EQ(canvas->roots().size(), 1u) << "the finished path is handed over once";
}

// The path under construction is drawn one screen point wide whatever the zoom: at 4, a
// straight segment covers a row or two of device pixels, not the four of a canvas unit.
TEST_P(PMBezierAddHandlerTest, ThePathIsDrawnOneScreenPointWide) {
    click({10, 10});
    click({60, 10});
    const int w = int(80 * zoom()), h = int(20 * zoom());
    auto context = cg::GraphicsContext::bitmapContext(w, h);
    context->scaleCTM(zoom(), zoom());
    pen().drawBezierAddHandlerInContext(*context, {0, 0, 80, 20});
    const QImage image = context->makeImage();
    const int column = int(35 * zoom());
    int marked = 0;
    for (int y = 0; y < image.height(); ++y)
        marked += image.pixelColor(column, y).alpha() > 40 ? 1 : 0;
    EXPECT_GE(marked, 1);
    EXPECT_LE(marked, 2) << "device pixels across the segment";
}

INSTANTIATE_TEST_SUITE_P(Zooms, PMBezierAddHandlerTest, ::testing::Values(0.5, 1.0, 4.0));

TEST(ZTBezierElementTest, MainPointByKind) {
    const cg::Point pts[3] = {{1, 2}, {3, 4}, {5, 6}};
    EXPECT_EQ(ZTBezierElement::bezierElementWithElement(0, pts).mainPoint(), (cg::Point{1, 2}));
    EXPECT_EQ(ZTBezierElement::bezierElementWithElement(1, pts).mainPoint(), (cg::Point{1, 2}));
    EXPECT_EQ(ZTBezierElement::bezierElementWithElement(2, pts).mainPoint(), (cg::Point{5, 6}));
    EXPECT_EQ(ZTBezierElement::bezierElementWithElement(3, pts).mainPoint().x, double(PMBezierAddHandler::kNotFound));
}

TEST(PMBezierAddHandlerStatic, ChangingACurveToALineKeepsTheOtherElementsAndDropsCloses) {
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({10, 0}, {3, 3}, {7, 3});
    p.lineToPoint({10, 10});
    p.closePath();
    const auto changed = PMBezierAddHandler::changeBezierPath(p, 1, 1);
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->elementCount(), 3);
    EXPECT_EQ(changed->elementAtIndex(1), cg::BezierPathElement::LineTo);
    EXPECT_FALSE(PMBezierAddHandler::changeBezierPath(p, 9, 1));
}

// Element 1 and 2 are curves, 3 a line: handle 1 pairs backwards, handle 0 forwards, and a
// neighbour that is no curve, an end point or an index beyond the path pair with nothing.
TEST(PMBezierAddHandlerStatic, CounterpartHandlesAcrossNeighbouringCurves) {
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({10, 0}, {3, 3}, {7, 3});
    p.curveToPoint({20, 0}, {13, -3}, {17, -3});
    p.lineToPoint({30, 0});
    auto handler = std::make_shared<PMBezierAddHandler>();
    handler->replaceBezierPath(p);
    constexpr std::int64_t none = PMBezierAddHandler::kNotFound;
    struct Case {
        std::int64_t index, sub, expected, expectedSub;
    };
    for (const Case c : {Case{2, 1, 1, 1}, Case{1, 0, 2, 0}, Case{1, 1, none, -1}, Case{2, 0, none, -1},
                         Case{3, 0, none, -1}, Case{1, 2, none, -1}, Case{9, 0, none, -1}}) {
        std::int64_t sub = -1;
        EXPECT_EQ(handler->controlPointIndexCounterPartOfCPIndex(c.index, c.sub, &sub), c.expected)
            << c.index << "/" << c.sub;
        EXPECT_EQ(sub, c.expectedSub) << c.index << "/" << c.sub;
    }
}

} // namespace
