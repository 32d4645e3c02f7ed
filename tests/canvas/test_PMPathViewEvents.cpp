// Presses, drags and keys on the canvas as scripted event sequences: routing by hit and
// modifiers, moving with one undo step, the tracking mode of the run loop.
#include "CanvasTestSupport.h"

#include "platform/ca/ShapeLayer.h"
#include "platform/ui/Event.h"

namespace {

using namespace canvastest;
using ui::Event;
using ui::EventType;

using PMPathViewEvents = ScriptedCanvasTest;

// Roots "a" (0, 10, 30, 30), "b" (40, 10, 30, 30), "c" (80, 10, 30, 30).
TEST_F(PMPathViewEvents, PressRoutingByHitAndModifiers) {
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
        auto layers = install({"a", "b", "c"});
        canvas->changeSelectionIndexPaths(c.before);
        endEvent();
        std::vector<cg::Rect> framesBefore;
        for (const auto& l : layers)
            framesBefore.push_back(l->bezierPathBounds());
        press(c.at, {{c.at.x + 3, c.at.y + 2}, {c.at.x + 30, c.at.y + 25}}, c.modifiers);
        EXPECT_EQ(selection(), c.after) << c.name;
        bool moved = false;
        for (std::size_t i = 0; i < layers.size(); ++i)
            moved = moved || !(layers[i]->bezierPathBounds() == framesBefore[i]);
        EXPECT_EQ(moved, c.moves) << c.name;
    }
}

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
    press({15, 15}, {}, ui::kCommandKeyMask);
    EXPECT_EQ(selection(), (std::vector<ns::IndexPath>{ns::IndexPath{0, 0}}));
}

TEST_F(PMPathViewEvents, MoveIsOneUndoStepNamedMoveAndAZeroMoveRegistersNothing) {
    auto layers = install({"a", "b"});
    const cg::Rect start = layers[0]->bezierPathBounds();
    press({10, 20}, {{30, 40}, {110, 70}});
    EXPECT_EQ(layers[0]->bezierPathBounds(), cg::rectOffset(start, 100, 50));
    EXPECT_EQ(layers[1]->bezierPathBounds(), (cg::Rect{40, 10, 30, 30})) << "only the pressed layer moves";
    ASSERT_TRUE(canvas->undoManager()->canUndo());
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Move"));
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_EQ(layers[0]->bezierPathBounds(), start) << "one undo takes the whole drag back";
    EXPECT_FALSE(canvas->undoManager()->canUndo());
    canvas->undoManager()->redo();
    endEvent();
    EXPECT_EQ(layers[0]->bezierPathBounds(), cg::rectOffset(start, 100, 50));

    canvas->undoManager()->removeAllActions();
    press({110, 70}); // press and release in place
    EXPECT_FALSE(canvas->undoManager()->canUndo());
}

TEST_F(PMPathViewEvents, MoveSnapsToASiblingEdgeAndShowsAGuide) {
    auto layers = install({"a", "b"}); // a's right edge 30, b's left edge 40
    // a's left edge sits on the canvas edge (x 0) and holds there until the pointer is more than
    // 8 points from where it grabbed (7: held; 9: follows, right edge 39); the next step to the
    // right snaps the right edge to b's left edge, 1 point on.
    press({10, 20}, {{17, 20}, {19, 20}, {20, 20}});
    EXPECT_EQ(cg::rectGetMaxX(layers[0]->bezierPathBounds()), 40);
    ASSERT_TRUE(canvas->verticalGuideLayer());
    EXPECT_TRUE(canvas->verticalGuideLayer()->isHidden()) << "guides go at the release";
}

TEST_F(PMPathViewEvents, OptionDragMovesADuplicateAndUndoRemovesIt) {
    auto layers = install({"a", "b"});
    const cg::Rect start = layers[0]->bezierPathBounds();
    press({10, 20}, {{10, 120}}, ui::kAlternateKeyMask);
    ASSERT_EQ(canvas->roots().size(), 3u);
    EXPECT_EQ(layers[0]->bezierPathBounds(), start) << "the pressed layer stays";
    EXPECT_EQ(canvas->roots()[2]->bezierPathBounds(), cg::rectOffset(start, 0, 100));
    EXPECT_EQ(selection(), (std::vector<ns::IndexPath>{ns::IndexPath{2}}));
    while (canvas->undoManager()->canUndo()) {
        canvas->undoManager()->undo();
        endEvent();
    }
    EXPECT_EQ(canvas->roots().size(), 2u);
}

TEST_F(PMPathViewEvents, DefaultModeDelayedCallsWaitUntilTheDragEnds) {
    install({"a"});
    bool fired = false;
    loop.perform(this, QStringLiteral("probe"), ns::Value(), 0.1, [&] { fired = true; });
    // A source that lets time pass while the drag goes on.
    class Ticking : public ui::ScriptedEventSource {
    public:
        explicit Ticking(ns::RunLoop& l, bool& seen) : loop(l), firedSeen(seen) {}
        ns::RunLoop& loop;
        bool& firedSeen;
        bool firedDuringDrag = false;

    protected:
        std::optional<Event> takeNextDragOrUp() override {
            loop.advance(0.5);
            firedDuringDrag = firedDuringDrag || firedSeen;
            return ScriptedEventSource::takeNextDragOrUp();
        }
    };
    auto ticking = std::make_shared<Ticking>(loop, fired);
    ticking->drag({20, 30});
    ticking->up({20, 30});
    canvas->setEventSource(ticking);
    canvas->mouseDown(Event::mouse(EventType::LeftMouseDown, {10, 20}));
    EXPECT_FALSE(ticking->firedDuringDrag);
    EXPECT_FALSE(fired);
    loop.advance(0);
    EXPECT_TRUE(fired) << "it fires once the drag is over";
}

TEST_F(PMPathViewEvents, KeysArmToolsNudgeAndWalkTheTree) {
    auto layers = install({"a", "b"});
    canvas->keyDown(Event::keyDown(ui::key::Tab));
    EXPECT_EQ(selection(), (std::vector<ns::IndexPath>{ns::IndexPath{0}})) << "Tab with nothing selected";
    canvas->keyDown(Event::keyDown(ui::key::Tab));
    canvas->keyDown(Event::keyDown(ui::key::Tab));
    EXPECT_EQ(selection(), (std::vector<ns::IndexPath>{ns::IndexPath{0}})) << "wraps to the first sibling";

    const cg::Rect start = layers[0]->bezierPathBounds();
    canvas->keyDown(Event::keyDown(ui::key::Right));
    canvas->keyDown(Event::keyDown(ui::key::Up, ui::kShiftKeyMask));
    endEvent();
    EXPECT_EQ(layers[0]->bezierPathBounds(), cg::rectOffset(start, 1, 10));

    canvas->keyDown(Event::keyDown(ui::key::O));
    EXPECT_TRUE(canvas->isAddingShape());
    EXPECT_EQ(canvas->addedShape(), PMAddShapeOval);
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
    canvas->_setPathContainers({group, top});
    std::vector<std::pair<QString, std::int64_t>> visits;
    auto record = [&](const std::shared_ptr<PMPathGroup>& l, std::int64_t level, bool&) {
        visits.push_back({l->storedName(), level});
    };
    canvas->enumerateRecursivePathGroupReverse(true, nullptr, nullptr, false, record);
    EXPECT_EQ(visits, (std::vector<std::pair<QString, std::int64_t>>{{"top", 0}, {"group", 0}, {"child", 1}}));
    visits.clear();
    const Event command = Event::mouse(EventType::LeftMouseDown, {}, ui::kCommandKeyMask);
    canvas->enumerateRecursivePathGroupReverse(true, &command, nullptr, false, record);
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
    for (const Case& c : cases) {
        install({"a", "b", "c"});
        canvas->changeSelectionIndexPaths(c.before);
        endEvent();
        // A press on empty canvas: the marquee starts outside every layer.
        source->drag(c.to, c.modifiers);
        source->up(c.to, c.modifiers);
        canvas->handleNoSelectionWithEvent(Event::mouse(EventType::LeftMouseDown, c.from, c.modifiers));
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
    for (std::uint64_t modifiers : {std::uint64_t(0), ui::kCommandKeyMask}) {
        canvas->changeSelectionIndexPaths({ns::IndexPath{0, 1}});
        endEvent();
        source->up({35, 35}, modifiers);
        canvas->handleNoSelectionWithEvent(Event::mouse(EventType::LeftMouseDown, {5, 5}, modifiers));
        const auto picked = selection();
        EXPECT_EQ(std::find(picked.begin(), picked.end(), ns::IndexPath{0, 0}) != picked.end(), modifiers != 0)
            << "only Command lets the marquee take children of the first selected layer's parent";
    }
}

TEST_F(PMPathViewEvents, DoubleClickEntersVertexModeAndAClickOutsideLeavesIt) {
    install({"a"});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    endEvent();
    press({10, 20}, {}, 0, 2);
    EXPECT_TRUE(canvas->vertexMode());
    press({300, 200});
    EXPECT_FALSE(canvas->vertexMode()) << "a click outside the selected layers leaves vertex mode";
}

TEST_F(PMPathViewEvents, ControlClickIsARightClick) {
    install({"a", "b"});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    endEvent();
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
                                                                         if (n.name.contains(QStringLiteral("ighlight")))
                                                                             posted.push_back(n.name);
                                                                     });
    canvas->mouseMoved(Event::mouse(EventType::MouseMoved, {50, 20}));
    canvas->mouseMoved(Event::mouse(EventType::MouseMoved, {52, 21}));
    canvas->mouseMoved(Event::mouse(EventType::MouseMoved, {300, 200}));
    EXPECT_EQ(posted, (std::vector<QString>{QStringLiteral("PMHighlightPathGroup"), QStringLiteral("PMUnHighlightPathGroup")}));
}

} // namespace
