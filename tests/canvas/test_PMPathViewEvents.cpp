// Presses, drags and keys on the canvas as scripted event sequences: routing by hit and
// modifiers, moving with one undo step, the tracking mode of the run loop.
#include "CanvasTestSupport.h"

#include "platform/ca/ShapeLayer.h"
#include "platform/ca/render/Renderer.h"
#include "pathmodel/PMBezierElement.h"
#include "pathmodel/PMSelectBezierElement.h"
#include "platform/cg/Gradient.h"
#include "platform/ui/Event.h"

namespace {

using namespace canvastest;
using ui::Event;
using ui::EventType;

using PMPathViewEvents = ScriptedCanvasTest;

// Roots "a" (0, 10, 30, 30), "b" (40, 10, 30, 30), "c" (80, 10, 30, 30).
TEST_F(PMPathViewEvents, PressRoutingByHitAndModifiers) {
    // The rows use one press and drag, so they differ just in the selection before, the hit and
    // the modifiers. (50, 20) lies in "b", (90, 20) in "c", and (200, 200) is clear of the three
    // roots, which end at x 110 and y 40.
    struct Case {
        const char* name;
        std::vector<ns::IndexPath> before;
        cg::Point at;
        std::uint64_t modifiers;
        std::vector<ns::IndexPath> after;
        bool moves; // a drag of (+30, +25) follows the press
    } cases[] = {
        {"click on an unselected layer selects it and drags it", {}, {50, 20}, 0, {ns::IndexPath{1}}, true},
        {"click on a selected layer drags the selection", {ns::IndexPath{0}, ns::IndexPath{1}}, {50, 20}, 0,
         {ns::IndexPath{0}, ns::IndexPath{1}}, true},
        {"Shift-click on a selected layer removes it, nothing moves", {ns::IndexPath{0}, ns::IndexPath{1}}, {50, 20},
         ui::kShiftKeyMask, {ns::IndexPath{0}}, false},
        {"Shift-click on an unselected layer adds it, nothing moves", {ns::IndexPath{0}}, {90, 20}, ui::kShiftKeyMask,
         {ns::IndexPath{0}, ns::IndexPath{2}}, false},
        {"click on empty canvas starts the marquee and clears", {ns::IndexPath{0}}, {200, 200}, 0, {}, false},
    };
    for (const Case& c : cases) {
        // The roots are installed again for each row, because a row that drags leaves its layers
        // shifted and the next row's points would miss them.
        auto layers = install({"a", "b", "c"});
        canvas->changeSelectionIndexPaths(c.before);
        endEvent();
        // Bounds are kept in the order of the layers, so index i below compares a layer with
        // itself.
        std::vector<cg::Rect> framesBefore;
        for (const auto& l : layers)
            framesBefore.push_back(l->bezierPathBounds());
        // The drag has two steps: a press at (50, 20) goes through (53, 22) and ends at (80, 45).
        // In the marquee row it ends at (230, 225), which still meets no layer, so the expected
        // selection is empty.
        press(c.at, {{c.at.x + 3, c.at.y + 2}, {c.at.x + 30, c.at.y + 25}}, c.modifiers);
        EXPECT_EQ(selection(), c.after) << c.name;
        // True as soon as one layer has changed its bounds. It does not tell which one, so a row
        // where two selected layers move and a row where one moves both expect plain true.
        bool moved = false;
        for (std::size_t i = 0; i < layers.size(); ++i)
            moved = moved || !(layers[i]->bezierPathBounds() == framesBefore[i]);
        EXPECT_EQ(moved, c.moves) << c.name;
    }
}

// The group is selected first and the pointer is over both the group and its first child. The
// expected index path {0, 0} means root 0, child 0, so the selection has gone one level down.
TEST_F(PMPathViewEvents, CommandClickOnASelectedGroupPicksTheChildUnderThePointer) {
    auto child = rectLayer(QStringLiteral("child"), {10, 10, 20, 20});
    auto other = rectLayer(QStringLiteral("other"), {50, 10, 20, 20});
    auto group = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({0, 0, 100, 50}), {0, 0, 400, 300});
    group->setShapeType(PMShapeTypeGroup);
    group->setNameWithoutNotification(QStringLiteral("group"));
    group->insertObject(child, 0);
    group->insertObject(other, 1);
    canvas->_setPathContainers({group});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    endEvent();
    // No drag points: a press and release in place. (15, 15) is inside "child", which spans 10 to
    // 30 both ways, and outside "other", which starts at x 50.
    press({15, 15}, {}, ui::kCommandKeyMask);
    EXPECT_EQ(selection(), (std::vector<ns::IndexPath>{ns::IndexPath{0, 0}}));
}

TEST_F(PMPathViewEvents, MoveIsOneUndoStepNamedMoveAndAZeroMoveRegistersNothing) {
    auto layers = install({"a", "b"});
    const cg::Rect start = layers[0]->bezierPathBounds();
    // From (10, 20) to (110, 70) the pointer travels (100, 50), so "a" goes from (0, 10) to (100,
    // 60). The stop at (30, 40) gives the drag a second step, which must not become a second undo
    // step.
    press({10, 20}, {{30, 40}, {110, 70}});
    EXPECT_EQ(layers[0]->bezierPathBounds(), cg::rectOffset(start, 100, 50));
    EXPECT_EQ(layers[1]->bezierPathBounds(), (cg::Rect{40, 10, 30, 30})) << "only the pressed layer moves";
    ASSERT_TRUE(canvas->undoManager()->canUndo());
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Move"));
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_EQ(layers[0]->bezierPathBounds(), start) << "one undo takes the whole drag back";
    // With the stack empty after a single undo, both drag steps were in one group and installing
    // the layers had left nothing to undo.
    EXPECT_FALSE(canvas->undoManager()->canUndo());
    canvas->undoManager()->redo();
    endEvent();
    EXPECT_EQ(layers[0]->bezierPathBounds(), cg::rectOffset(start, 100, 50));

    // The redone move is still on the stack and would make canUndo() true whatever the next press
    // does. That move also left "a" at (100, 60, 30, 30), so (110, 70) is a press on the layer and
    // not on empty canvas.
    canvas->undoManager()->removeAllActions();
    press({110, 70}); // press and release in place
    EXPECT_FALSE(canvas->undoManager()->canUndo());
}

// What a layer shows: its model path, its live layer's place and size and the path it draws.
struct Shown {
    cg::BezierPath path;
    cg::Rect bounds;
    cg::Point position;
    // Empty when the live layer is not a shape layer or has no path, so such a layer is compared
    // by the other three members.
    std::optional<cg::BezierPath> drawn;
    // Compares member by member with ==, with no tolerance added here, which is why the drag below
    // picks coordinates that come back without rounding.
    bool operator==(const Shown&) const = default;
};

// Takes a snapshot to be compared after the layer has changed. The drawn path is therefore copied
// out of the shape layer instead of being kept as a pointer, which would show the later state.
Shown shownOf(ZVPathGroup& layer) {
    Shown s{layer.bezierPath(), layer.layer()->bounds(), layer.layer()->position(), std::nullopt};
    if (auto shape = std::dynamic_pointer_cast<ca::ShapeLayer>(layer.layer()); shape && shape->path())
        s.drawn = *shape->path();
    return s;
}

// A drag moves what each layer has; the scene must hold and draw what building every moved
// layer again gives, and one undo must give back what was there before.
TEST_F(PMPathViewEvents, ADraggedSelectionShowsWhatARebuildShowsAndUndoGivesItBack) {
    const cg::Rect canvasFrame{0, 0, 400, 300};
    // Three kinds of content: straight edges at a fractional origin, curves, and text. A move that
    // shifted one kind differently from a rebuild would show up in its own row of the comparison.
    const std::vector<std::shared_ptr<ZVPathGroup>> layers{
        rectLayer(QStringLiteral("rectangle"), {10.5, 20.25, 40, 30}),
        ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect({70, 70, 40, 36}), canvasFrame),
        ZVPathGroup::pathTextWithText(QStringLiteral("Tg"), {120, 20, 60, 30}, canvasFrame),
    };
    layers[1]->setFillColor(cg::Color::colorWithDeviceRed(0.2, 0.6, 0.9));
    // The braces hold a pair of iterators, not two layers: the list is built from the range, and
    // each pointer is converted to the list's element type on the way.
    canvas->_setPathContainers({layers.begin(), layers.end()});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}, ns::IndexPath{2}});
    endEvent();
    // Each call makes its own renderer, so nothing left over from one picture can make the next
    // one match.
    auto sceneImage = [&] {
        ca::Renderer renderer;
        return renderer.render(*canvas->backingLayer(), 0, 1, {400, 300});
    };
    std::vector<Shown> before;
    for (const auto& layer : layers)
        before.push_back(shownOf(*layer));
    const QImage drawnBefore = sceneImage();

    // Every point stays between 64 and 128 or is whole: the way back is exact.
    press({20, 30}, {{23, 32}, {26, 34}, {29, 36}});
    // Taken before the loop below rebuilds the layers; afterwards the picture of the scene as the
    // drag left it could no longer be had.
    const QImage drawnMoved = sceneImage();
    std::vector<Shown> moved;
    for (const auto& layer : layers) {
        SCOPED_TRACE(layer->storedName().toStdString());
        moved.push_back(shownOf(*layer));
        // Guards the comparison that follows: a layer that had not moved would equal its rebuild
        // too. The snapshot was just pushed, so size() - 1 is the index of the current layer.
        EXPECT_FALSE(moved.back().path == before[moved.size() - 1].path);
        // The flag goes up before the update to ask for the path to be built anew from the model,
        // in place of what the drag shifted.
        layer->setNeedUpdateBezierPath(true);
        layer->updateLayerPath();
        EXPECT_EQ(shownOf(*layer), moved.back()) << "as the moved layer built again";
    }
    EXPECT_EQ(sceneImage(), drawnMoved);
    // Without this check, two blank or unchanged pictures would pass the equality above.
    EXPECT_NE(drawnMoved, drawnBefore);

    ASSERT_TRUE(canvas->undoManager()->canUndo());
    // The undo runs on layers that have been rebuilt since the drag, so it has to give back the
    // old state from there as well.
    canvas->undoManager()->undo();
    endEvent();
    for (std::size_t i = 0; i < layers.size(); ++i)
        EXPECT_EQ(shownOf(*layers[i]), before[i]) << layers[i]->storedName().toStdString();
    EXPECT_EQ(sceneImage(), drawnBefore);
}

TEST_F(PMPathViewEvents, MoveSnapsToASiblingEdgeAndShowsAGuide) {
    auto layers = install({"a", "b"}); // a's right edge 30, b's left edge 40
    // a's left edge sits on the canvas edge (x 0) and holds there until the pointer is more than
    // 8 points from where it grabbed (7: held; 9: follows, right edge 39); the next step to the
    // right snaps the right edge to b's left edge, 1 point on.
    press({10, 20}, {{17, 20}, {19, 20}, {20, 20}});
    EXPECT_EQ(cg::rectGetMaxX(layers[0]->bezierPathBounds()), 40);
    // The guide layer is hidden after the drag and not dropped. The assertion stops the test
    // before the next line would call through a null pointer.
    ASSERT_TRUE(canvas->verticalGuideLayer());
    EXPECT_TRUE(canvas->verticalGuideLayer()->isHidden()) << "guides go at the release";
}

TEST_F(PMPathViewEvents, OptionDragMovesADuplicateAndUndoRemovesIt) {
    auto layers = install({"a", "b"});
    const cg::Rect start = layers[0]->bezierPathBounds();
    // The pointer goes straight up by 100, so the copy is expected at start plus (0, 100). The
    // copy is appended as root 2 and becomes the selection.
    press({10, 20}, {{10, 120}}, ui::kAlternateKeyMask);
    // An assertion and not an expectation, because roots()[2] is read below and must exist.
    ASSERT_EQ(canvas->roots().size(), 3u);
    EXPECT_EQ(layers[0]->bezierPathBounds(), start) << "the pressed layer stays";
    EXPECT_EQ(canvas->roots()[2]->bezierPathBounds(), cg::rectOffset(start, 0, 100));
    EXPECT_EQ(selection(), (std::vector<ns::IndexPath>{ns::IndexPath{2}}));
    // Undoes until the stack is empty, so the test does not depend on whether duplicating and
    // moving are one step or several; what counts is that two roots remain.
    while (canvas->undoManager()->canUndo()) {
        canvas->undoManager()->undo();
        endEvent();
    }
    EXPECT_EQ(canvas->roots().size(), 2u);
}

TEST_F(PMPathViewEvents, DefaultModeDelayedCallsWaitUntilTheDragEnds) {
    install({"a"});
    bool fired = false;
    // Due after 0.1 seconds. The source below lets 0.5 pass per event, so the call is overdue from
    // the first drag step on.
    loop.perform(this, QStringLiteral("probe"), ns::Value(), 0.1, [&] { fired = true; });
    // A source that lets time pass while the drag goes on.
    class Ticking : public ui::ScriptedEventSource {
    public:
        // Keeps references, not copies: the flag is read as it stands at each step, and both the
        // loop and the flag must live as long as the source is used.
        explicit Ticking(ns::RunLoop& l, bool& seen) : loop(l), firedSeen(seen) {}
        ns::RunLoop& loop;
        bool& firedSeen;
        bool firedDuringDrag = false;

    protected:
        // Runs whenever the drag asks for its next event, so the clock is moved on from inside the
        // tracking, before the event is handed over.
        std::optional<Event> takeNextDragOrUp() override {
            loop.advance(0.5);
            // Once true it stays true, so a call that fired at any step is still seen after the
            // drag.
            firedDuringDrag = firedDuringDrag || firedSeen;
            return ScriptedEventSource::takeNextDragOrUp();
        }
    };
    auto ticking = std::make_shared<Ticking>(loop, fired);
    ticking->drag({20, 30});
    ticking->up({20, 30});
    canvas->setEventSource(ticking);
    // Does not return until the scripted up has been taken. Two events are fed, the drag and the
    // up, so a whole second has passed by then.
    canvas->mouseDown(Event::mouse(EventType::LeftMouseDown, {10, 20}));
    EXPECT_FALSE(ticking->firedDuringDrag);
    EXPECT_FALSE(fired);
    // The delay ran out long ago, so no further time is needed; advancing by 0 just gives the loop
    // a turn outside the drag.
    loop.advance(0);
    EXPECT_TRUE(fired) << "it fires once the drag is over";
}

TEST_F(PMPathViewEvents, KeysArmToolsNudgeAndWalkTheTree) {
    auto layers = install({"a", "b"});
    canvas->keyDown(Event::keyDown(ui::key::Tab));
    EXPECT_EQ(selection(), (std::vector<ns::IndexPath>{ns::IndexPath{0}})) << "Tab with nothing selected";
    canvas->keyDown(Event::keyDown(ui::key::Tab));
    // With two roots the second Tab goes on to index 1 and the third returns to 0.
    canvas->keyDown(Event::keyDown(ui::key::Tab));
    EXPECT_EQ(selection(), (std::vector<ns::IndexPath>{ns::IndexPath{0}})) << "wraps to the first sibling";

    // Without a sibling there is nothing to snap to, so the nudges move by their plain steps.
    canvas->removeItemAtIndexPath(ns::IndexPath{1});
    const cg::Rect start = layers[0]->bezierPathBounds();
    canvas->keyDown(Event::keyDown(ui::key::Right));
    // Shift makes the step 10 instead of 1. Up adds to y, so the two keys together give an offset
    // of (1, 10).
    canvas->keyDown(Event::keyDown(ui::key::Up, ui::kShiftKeyMask));
    endEvent();
    EXPECT_EQ(layers[0]->bezierPathBounds(), cg::rectOffset(start, 1, 10));

    canvas->keyDown(Event::keyDown(ui::key::O));
    EXPECT_TRUE(canvas->isAddingShape());
    EXPECT_EQ(canvas->addedShape(), PMAddShapeOval);
    // Disarming here also matters for the last check: a tool still armed would make
    // isAddingShape() true without the R key having done anything.
    canvas->keyDown(Event::keyDown(ui::key::Escape));
    EXPECT_FALSE(canvas->isAddingShape());

    canvas->setMainFirstResponder(PMMainFirstResponderTimeline);
    canvas->keyDown(Event::keyDown(ui::key::R));
    EXPECT_FALSE(canvas->isAddingShape()) << "with the timeline focus keys pass on";
}

TEST_F(PMPathViewEvents, HitEnumerationVisitsLevelByLevelTopMostFirst) {
    auto child = rectLayer(QStringLiteral("child"), {10, 10, 20, 20});
    auto group = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({0, 0, 100, 50}), {0, 0, 400, 300});
    group->setShapeType(PMShapeTypeGroup);
    group->setNameWithoutNotification(QStringLiteral("group"));
    group->insertObject(child, 0);
    auto top = rectLayer(QStringLiteral("top"));
    // Roots are listed from back to front, so "top", the last one, is the first to be visited.
    canvas->_setPathContainers({group, top});
    std::vector<std::pair<QString, std::int64_t>> visits;
    auto record = [&](const std::shared_ptr<PMPathGroup>& l, std::int64_t level, bool&) {
        visits.push_back({l->storedName(), level});
    };
    canvas->enumerateRecursivePathGroupReverse(true, nullptr, nullptr, false, record);
    EXPECT_EQ(visits, (std::vector<std::pair<QString, std::int64_t>>{{"top", 0}, {"group", 0}, {"child", 1}}));
    visits.clear();
    // The event sits at the origin, outside "child" at (10, 10), and the child is still visited:
    // with these arguments the walk depends on the modifier and not on the point.
    const Event command = Event::mouse(EventType::LeftMouseDown, {}, ui::kCommandKeyMask);
    canvas->enumerateRecursivePathGroupReverse(true, &command, nullptr, false, record);
    // "child" comes twice, first at level 0 ahead of its group and then at level 1 in the ordinary
    // order. A callback used with Command has to cope with the same layer being passed again and
    // with the different level.
    EXPECT_EQ(visits, (std::vector<std::pair<QString, std::int64_t>>{
                          {"top", 0}, {"child", 0}, {"group", 0}, {"child", 1}}))
        << "Command visits each root's children before the root";
}

} // namespace

namespace {

TEST_F(PMPathViewEvents, MarqueeReplacesOrAddsWithShiftAndCommandReachesChildren) {
    struct Case {
        const char* name;
        cg::Point from, to;
        std::uint64_t modifiers;
        std::vector<ns::IndexPath> before, after;
    } cases[] = {
        {"the layers met replace the selection", {35, 0}, {120, 45}, 0, {ns::IndexPath{0}},
         {ns::IndexPath{1}, ns::IndexPath{2}}},
        {"dragged the other way round, the same", {120, 45}, {35, 0}, 0, {ns::IndexPath{0}},
         {ns::IndexPath{1}, ns::IndexPath{2}}},
        {"Shift adds them", {35, 0}, {75, 45}, ui::kShiftKeyMask, {ns::IndexPath{0}}, {ns::IndexPath{0}, ns::IndexPath{1}}},
        {"an empty marquee clears", {200, 200}, {250, 250}, 0, {ns::IndexPath{0}}, {}},
    };
    // The marquee from (35, 0) to (120, 45) meets "b" and "c" but not "a", which ends at x 30. The
    // Shift row stops at x 75, short of "c" at 80.
    for (const Case& c : cases) {
        install({"a", "b", "c"});
        canvas->changeSelectionIndexPaths(c.before);
        endEvent();
        // A press on empty canvas: the marquee starts outside every layer.
        source->drag(c.to, c.modifiers);
        // The drag and the up are queued before the handler is called, because the handler takes
        // events until the release and returns after it.
        source->up(c.to, c.modifiers);
        canvas->handleNoSelectionWithEvent(Event::mouse(EventType::LeftMouseDown, c.from, c.modifiers));
        // Empties the script so that no event can leak into the next row.
        source->clear();
        EXPECT_EQ(selection(), c.after) << c.name;
        EXPECT_EQ(canvas->marqueeSelectionBounds(), cg::Rect{}) << c.name << ": gone after the release";
    }

    auto first = rectLayer(QStringLiteral("first"), {10, 10, 20, 20});
    auto second = rectLayer(QStringLiteral("second"), {50, 10, 20, 20});
    auto group = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({0, 0, 100, 50}), {0, 0, 400, 300});
    group->setShapeType(PMShapeTypeGroup);
    group->insertObject(first, 0);
    group->insertObject(second, 1);
    canvas->_setPathContainers({group});
    // The zero is written as std::uint64_t because both entries of the braced list must have the
    // same type for the loop to compile.
    for (std::uint64_t modifiers : {std::uint64_t(0), ui::kCommandKeyMask}) {
        // Selected again on each pass, since the marquee of the first pass changes the selection.
        // {0, 1} is "second", whose parent is the group.
        canvas->changeSelectionIndexPaths({ns::IndexPath{0, 1}});
        endEvent();
        // Just the up is queued, so its location alone sets the far corner. The marquee from (5,
        // 5) to (35, 35) covers "first" and stays clear of "second" at x 50. It starts inside the
        // group, so the marquee handler is called directly instead of going through a press.
        source->up({35, 35}, modifiers);
        canvas->handleNoSelectionWithEvent(Event::mouse(EventType::LeftMouseDown, {5, 5}, modifiers));
        const auto picked = selection();
        // Asks whether "first" was picked, and expects yes exactly on the Command pass. What else
        // is selected is left open.
        EXPECT_EQ(std::find(picked.begin(), picked.end(), ns::IndexPath{0, 0}) != picked.end(), modifiers != 0)
            << "only Command lets the marquee take children of the first selected layer's parent";
    }
}

TEST_F(PMPathViewEvents, DoubleClickEntersVertexModeAndAClickOutsideLeavesIt) {
    install({"a"});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    endEvent();
    // The last argument is the click count; the same press with a count of 1 would be an ordinary
    // click on the layer.
    press({10, 20}, {}, 0, 2);
    EXPECT_TRUE(canvas->vertexMode());
    press({300, 200});
    EXPECT_FALSE(canvas->vertexMode()) << "a click outside the selected layers leaves vertex mode";
}

TEST_F(PMPathViewEvents, ControlClickIsARightClick) {
    install({"a", "b"});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    endEvent();
    // "a" is selected and the click is on "b", so the result shows that the selection moves to the
    // layer clicked.
    press({50, 20}, {}, ui::kControlKeyMask);
    EXPECT_EQ(selection(), (std::vector<ns::IndexPath>{ns::IndexPath{1}})) << "the root under the pointer";
    EXPECT_EQ(canvas->rightMouseLocation(), (cg::Point{50, 20}));
    press({300, 250}, {}, ui::kControlKeyMask);
    EXPECT_TRUE(selection().empty()) << "on empty canvas the selection goes";
}

TEST_F(PMPathViewEvents, HoverHighlightsTheLayerUnderThePointer) {
    install({"a", "b"});
    std::vector<QString> posted;
    auto token = ns::NotificationCenter::defaultCenter().addObserver(QString(), ns::Value(),
                                                                     [&](const ns::Notification& n) {
                                                                         // The first letter is left out so that the test
                                                                         // matches the word with a capital or a small h; both
                                                                         // expected names contain it.
                                                                         if (n.name.contains(QStringLiteral("ighlight")))
                                                                             posted.push_back(n.name);
                                                                     });
    canvas->mouseMoved(Event::mouse(EventType::MouseMoved, {50, 20}));
    // Still over "b", so nothing new is posted: three moves give two notifications, one on
    // entering and one on leaving.
    canvas->mouseMoved(Event::mouse(EventType::MouseMoved, {52, 21}));
    canvas->mouseMoved(Event::mouse(EventType::MouseMoved, {300, 200}));
    EXPECT_EQ(posted, (std::vector<QString>{QStringLiteral("PMHighlightPathGroup"), QStringLiteral("PMUnHighlightPathGroup")}));
}

// "=" moves the selected stop of the one selected gradient half way between its neighbours;
// the end stops, a second selected layer or a solid fill leave everything as it is.
TEST_F(PMPathViewEvents, EqualsCentresTheSelectedGradientStop) {
    struct Case {
        const char* name;
        std::int64_t stop;
        bool twoSelected, gradientFill;
        std::vector<double> after;
    } cases[] = {
        {"a middle stop", 1, false, true, {0, 0.45, 0.9, 1}},
        {"the other middle stop", 2, false, true, {0, 0.2, 0.6, 1}},
        {"the first stop", 0, false, true, {0, 0.2, 0.9, 1}},
        {"the last stop", 3, false, true, {0, 0.2, 0.9, 1}},
        {"no stop selected", PMPathView::kNoIndex, false, true, {0, 0.2, 0.9, 1}},
        {"two layers selected", 1, true, true, {0, 0.2, 0.9, 1}},
        {"a solid fill", 1, false, false, {0, 0.2, 0.9, 1}},
    };
    // Stop 1 lies between 0 and 0.9 and goes to 0.45; stop 2 lies between 0.2 and 1 and goes to
    // 0.6. The other rows expect the locations they started with.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto layers = install({"a", "b"});
        const cg::Color red = cg::Color::colorWithDeviceRed(1, 0, 0), blue = cg::Color::colorWithDeviceRed(0, 0, 1);
        layers[0]->setGradient(std::make_shared<cg::Gradient>(std::vector<cg::Color>{red, blue, red, blue},
                                                               std::vector<double>{0, 0.2, 0.9, 1}));
        // The gradient is set in the solid row too, so its locations can still be read and shown
        // to be untouched.
        layers[0]->setFillColorType(c.gradientFill ? 1 : 0);
        canvas->changeSelectionIndexPaths(c.twoSelected ? std::vector<ns::IndexPath>{ns::IndexPath{0}, ns::IndexPath{1}}
                                                        : std::vector<ns::IndexPath>{ns::IndexPath{0}});
        canvas->setSelectedGradientLocationIndex(c.stop);
        canvas->keyDown(Event::keyDown(ui::key::Equal));
        const std::vector<double> after = layers[0]->gradientRelativeLocations();
        // Stops the test if the number of stops has changed, since the loop below indexes both
        // lists by the same i.
        ASSERT_EQ(after.size(), c.after.size());
        for (std::size_t i = 0; i < after.size(); ++i)
            EXPECT_NEAR(after[i], c.after[i], 1e-6) << "stop " << i;
        endEvent();
    }
}

// In vertex mode the pointer over a selected layer's outline marks that segment (trimmed 3
// points at each end) and, with Command, the knob at its middle; over a control point or away
// from the outline the marks go.
TEST_F(PMPathViewEvents, HoverInVertexModeMarksTheSegmentUnderThePointer) {
    auto layers = install({"a"}); // (0, 10, 30, 30): the left edge is the closing segment
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    canvas->setVertexMode(true);
    ASSERT_TRUE(canvas->vertexMode());
    struct Case {
        const char* name;
        cg::Point at;
        std::uint64_t modifiers;
        bool marked;
        cg::Rect segment;
    } cases[] = {
        {"the bottom edge", {15, 11}, 0, true, {3, 10, 24, 0}},
        {"the left edge, closing the path", {1, 25}, 0, true, {0, 13, 0, 24}},
        {"a corner point", {30, 40}, 0, false, {}},
        {"away from the outline", {15, 25}, 0, false, {}},
        {"the top edge with Command", {15, 39}, ui::kCommandKeyMask, true, {3, 40, 24, 0}},
    };
    // One canvas serves all rows and their order matters: the corner point comes right after a
    // marked edge, so it shows that an existing mark is taken away.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bottom edge runs from x 0 to 30 at y 10. Trimmed by 3 at both ends it starts at 3
        // and is 24 wide, and the pointer at y 11 is 1 point off it.
        canvas->mouseMoved(Event::mouse(EventType::MouseMoved, c.at, c.modifiers));
        EXPECT_EQ(canvas->selectedPathElementIndex() != PMPathView::kNoIndex, c.marked);
        const auto path = canvas->pathLayer()->path();
        // A missing path and an empty one both count as no mark.
        EXPECT_EQ(path && !path->isEmpty(), c.marked);
        // The path is tested again because a failed expectation does not stop the test, and the
        // lines below read through it.
        if (!c.marked || !path)
            continue;
        EXPECT_EQ(canvas->selectedVertexPathGroup(), layers[0]);
        const cg::Rect b = path->bounds();
        EXPECT_NEAR(b.origin.x, c.segment.origin.x, 1e-6);
        EXPECT_NEAR(b.origin.y, c.segment.origin.y, 1e-6);
        EXPECT_NEAR(b.size.width, c.segment.size.width, 1e-6);
        EXPECT_NEAR(b.size.height, c.segment.size.height, 1e-6);
        // The top edge runs from (0, 40) to (30, 40), so its middle is (15, 40); a knob 8 wide
        // centred there starts at (11, 36).
        if (c.modifiers & ui::kCommandKeyMask) {
            EXPECT_NEAR(canvas->lastSelectedMiddlePoint().x, 15, 1e-6);
            EXPECT_NEAR(canvas->lastSelectedMiddlePoint().y, 40, 1e-6);
            ASSERT_TRUE(canvas->pathLayer2()->path());
            EXPECT_EQ(canvas->pathLayer2()->path()->bounds(), (cg::Rect{11, 36, 8, 8})) << "an 8-point knob at zoom 1";
        }
    }
}

// In vertex mode the marquee selects points: each selected layer's part codes are replaced,
// the root layers' vertex lists grow with Shift, and one point alone becomes the selected
// element.
TEST_F(PMPathViewEvents, VertexModeMarqueeSelectsPoints) {
    auto layers = install({"a", "b"}); // corners of a: x 0 and 30, of b: x 40 and 70; y 10 and 40
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
    canvas->setVertexMode(true);
    ASSERT_TRUE(canvas->vertexMode());
    // Gives pairs of root index and number of points selected in that root, read afresh at each
    // call. A root without selected points is expected to have no entry, not an entry with 0.
    auto counts = [&] {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        for (const auto& v : canvas->vertexesSelected())
            out.emplace_back(v.pathContainerIndex, v.vertexIndexes.count());
        return out;
    };
    using Counts = std::vector<std::pair<std::size_t, std::size_t>>;

    // The press starts at x -2, off the layer, and the rectangle up to (10, 45) holds (0, 10) and
    // (0, 40).
    press({-2, 5}, {{10, 45}}); // a's two left corners
    EXPECT_EQ(counts(), (Counts{{0, 2}}));
    EXPECT_GT(layers[0]->selectedPartCodes().count(), 0u);
    EXPECT_EQ(layers[1]->selectedPartCodes().count(), 0u);
    EXPECT_FALSE(canvas->selectedBezierElement()) << "two points: no single element";
    ASSERT_TRUE(canvas->selectBezierElementArray());

    // The rectangle from (62, 32) to (75, 45) holds just (70, 40). It starts inside "b", so in
    // vertex mode a drag from within a selected layer selects points and does not move the layer.
    press({62, 32}, {{75, 45}}, ui::kShiftKeyMask); // b's upper-right corner, added
    EXPECT_EQ(counts(), (Counts{{0, 2}, {1, 1}}));
    // The two records part here: the vertex list still has the points of "a", while its part codes
    // are gone. Code that needs the whole selection across layers cannot rely on the part codes
    // alone.
    EXPECT_EQ(layers[0]->selectedPartCodes().count(), 0u) << "part codes are replaced even with Shift";
    EXPECT_GT(layers[1]->selectedPartCodes().count(), 0u);

    // Without Shift the list is replaced, so the entry for "a" goes and one point is left in
    // total, which is the condition for a selected element.
    press({62, 32}, {{75, 45}}); // the same corner alone
    EXPECT_EQ(counts(), (Counts{{1, 1}}));
    ASSERT_TRUE(canvas->selectedBezierElement()) << "one point: its element is selected";
    EXPECT_EQ(canvas->selectedBezierElement()->ownerPathGroup(), layers[1]);
    EXPECT_TRUE(canvas->vertexMode());

    // No drag follows, so the press is a click and not a marquee. (20, 20) is inside "a" and away
    // from its corners.
    press({20, 20}); // a click inside a selected layer clears its points and stays
    EXPECT_TRUE(canvas->vertexMode());
    EXPECT_TRUE(counts().empty());
}

} // namespace
