// The add-shape tool driven by scripted presses: sizes, squares, whole points, kinds, undo.
#include "CanvasTestSupport.h"

#include "platform/ca/TextLayer.h"

#include "platform/ca/ShapeLayer.h"
#include "platform/ui/Event.h"

namespace {

using namespace canvastest;
using ui::Event;
using ui::EventType;

using PMPathViewAddShape = ScriptedCanvasTest;

TEST_F(PMPathViewAddShape, DraggedRectangleSizes) {
    struct Case {
        const char* name;
        cg::Point from;
        // The pointer positions after the press. An empty list is a plain click.
        std::vector<cg::Point> path;
        std::uint64_t modifiers;
        // With Shift the longer side sets both: from (10, 80) to (40, 70) the sides are 30 and 10,
        // so the square is 30 and its bottom lies at 80 - 30 = 50. A drag without width falls back
        // to 50 x 50 centred on its end: around (100, 160) that starts at (75, 135).
        cg::Rect expected;
        bool lockRatio;
    } cases[] = {
        {"a drag spans the rectangle", {10, 10}, {{30, 20}, {60, 40}}, 0, {10, 10, 50, 30}, false},
        {"up and to the left is the same", {60, 40}, {{10, 10}}, 0, {10, 10, 50, 30}, false},
        {"a click gives 50 x 50 about the point", {100, 100}, {}, 0, {75, 75, 50, 50}, false},
        {"a vertical drag too, about the pointer", {100, 100}, {{100, 160}}, 0, {75, 135, 50, 50}, false},
        {"Shift keeps it square and locks the ratio", {10, 10}, {{60, 20}}, ui::kShiftKeyMask, {10, 10, 50, 50}, true},
        {"Shift downwards squares downwards", {10, 80}, {{40, 70}}, ui::kShiftKeyMask, {10, 50, 30, 30}, true},
        {"fractions end as whole points", {10.4, 10.6}, {{60.5, 40.2}}, 0, {10, 11, 51, 29}, false},
    };
    for (const Case& c : cases) {
        // Emptying the canvas first makes the new shape the only root, so its index path is 0 in
        // each case.
        canvas->_setPathContainers({});
        canvas->addNewRect();
        ASSERT_TRUE(canvas->isAddingShape());
        press(c.from, c.path, c.modifiers);
        ASSERT_EQ(canvas->roots().size(), 1u) << c.name;
        const auto& shape = canvas->roots().back();
        // The corners are rounded, not the size: x 10.4 and 60.5 become 10 and 61, so the width is
        // 51, and y 10.6 and 40.2 become 11 and 40, so the height is 29. Rounding the dragged size
        // itself would give 50 and 30.
        EXPECT_EQ(shape->bezierPathBounds(), c.expected) << c.name;
        EXPECT_EQ(shape->lockRatioEnabled(), c.lockRatio) << c.name;
        EXPECT_FALSE(canvas->isAddingShape()) << c.name << ": a dragged shape disarms";
        EXPECT_EQ(canvas->selectedIndexPaths(), (std::vector<ns::IndexPath>{ns::IndexPath{0}})) << c.name;
    }
}

} // namespace

namespace {

TEST_F(PMPathViewAddShape, EachToolMakesItsKindNamedSelectedAndUndoable) {
    struct Case {
        // A member pointer lets one loop arm each tool through its own method.
        void (PMPathView::*arm)();
        // The triangle has no shape type of its own here and is expected as a general path.
        PMShapeType shapeType;
        const char* name;
    } cases[] = {
        {&PMPathView::addNewRect, PMShapeTypeRect, "rectangle"},
        {&PMPathView::addNewRoundedRect, PMShapeTypeRoundedRect, "rounded rectangle"},
        {&PMPathView::addNewCircle, PMShapeTypeOval, "oval"},
        {&PMPathView::addNewPolygon, PMShapeTypePolygon, "polygon"},
        {&PMPathView::addNewStar, PMShapeTypeStar, "star"},
        {&PMPathView::addNewText, PMShapeTypeText, "text"},
        {&PMPathView::addNewFrame, PMShapeTypeFrame, "frame"},
        {&PMPathView::addNewTriangle, PMShapeTypePath, "triangle"},
    };
    for (const Case& c : cases) {
        canvas->_setPathContainers({});
        // Clearing the history after emptying the canvas leaves only what the press records, so
        // the undo below acts on the new layer and not on the setup.
        canvas->undoManager()->removeAllActions();
        (canvas.get()->*c.arm)();
        press({20, 20}, {{60, 70}});
        ASSERT_EQ(canvas->roots().size(), 1u) << c.name;
        const auto& shape = canvas->roots().front();
        EXPECT_EQ(shape->shapeType(), c.shapeType) << c.name;
        EXPECT_FALSE(shape->name().isEmpty()) << c.name << ": named by its kind";
        EXPECT_EQ(canvas->selectedIndexPaths(), (std::vector<ns::IndexPath>{ns::IndexPath{0}})) << c.name;
        ASSERT_TRUE(canvas->undoManager()->canUndo()) << c.name;
        // A single undo must take back the whole creation, although the press and the drag ran
        // through several events.
        canvas->undoManager()->undo();
        endEvent();
        EXPECT_TRUE(canvas->roots().empty()) << c.name << ": undo removes the new layer";
    }
}

// A text layer dragged smaller than its text grows, from its top-left corner, until its box
// holds what it draws; one dragged larger keeps the dragged box.
TEST_F(PMPathViewAddShape, ANewTextLayerGrowsToHoldItsText) {
    canvas->_setPathContainers({});
    canvas->addNewText();
    // The drag covers x 20 to 50 and y 70 to 80, a box of just 30 by 10.
    press({20, 80}, {{50, 70}});
    ASSERT_EQ(canvas->roots().size(), 1u);
    auto text = std::dynamic_pointer_cast<ZVPathGroup>(canvas->roots().front());
    // Stops the test before the next line dereferences the text layer.
    ASSERT_TRUE(text && std::dynamic_pointer_cast<ca::TextLayer>(text->existingLayer()));
    const std::optional<QSizeF> extent = ca::textExtent(*std::dynamic_pointer_cast<ca::TextLayer>(text->existingLayer()));
    ASSERT_TRUE(extent);
    // Guards the test itself: if the text fitted into 30 points, the box would have no need to
    // grow and the checks below would prove little.
    ASSERT_GT(extent->width(), 30) << "the default text is wider than the drag";
    const cg::Rect box = text->bezierPathBounds();
    EXPECT_GE(box.size.width, extent->width());
    EXPECT_GE(box.size.height, extent->height());
    EXPECT_DOUBLE_EQ(box.origin.x, 20) << "the left edge stays where the drag began";
    // y points up, so the top edge is the origin plus the height. Growing downwards has to lower
    // origin.y by as much as the height gains.
    EXPECT_DOUBLE_EQ(box.origin.y + box.size.height, 80) << "so does the top";

    canvas->_setPathContainers({});
    canvas->addNewText();
    press({20, 20}, {{320, 220}});
    ASSERT_EQ(canvas->roots().size(), 1u);
    EXPECT_EQ(canvas->roots().front()->bezierPathBounds(), (cg::Rect{20, 20, 300, 200}));
}

TEST_F(PMPathViewAddShape, LineToolAddsAPointPerClickAndPencilNeedsAStroke) {
    canvas->addNewLine();
    press({10, 10});
    // Each press is a complete click, so the line must survive the release in between; the later
    // clicks extend the layer made by the first.
    press({50, 10});
    press({50, 50});
    ASSERT_EQ(canvas->roots().size(), 1u) << "one line layer, extended by each click";
    EXPECT_TRUE(canvas->isAddingShape()) << "the line tool stays armed";
    canvas->keyDown(Event::keyDown(ui::key::Return));
    EXPECT_FALSE(canvas->isAddingShape());

    canvas->addNewPencil();
    // The count stays at 1, which is the line layer from above. The tool still disarms, so it has
    // to be armed again before the real stroke.
    press({100, 100}); // only a click: nothing to keep
    EXPECT_EQ(canvas->roots().size(), 1u);
    EXPECT_FALSE(canvas->isAddingShape());
    canvas->addNewPencil();
    press({100, 100}, {{110, 105}, {120, 112}, {130, 100}, {140, 90}});
    EXPECT_EQ(canvas->roots().size(), 2u) << "a stroke becomes a layer";
}

TEST_F(PMPathViewAddShape, ToolCursorsArePoppedOnlyAsOftenAsThisCanvasPushedThem) {
    // shown is pushes minus pops, so it must never end below zero; pops alone reveals a pop hidden
    // by a matching push.
    int shown = 0, pops = 0;
    QString last;
    canvas->setCursorHandler([&](const QString& name, cg::Point) {
        // An empty name is the canvas's signal to pop a cursor; any other name pushes that cursor.
        if (name.isEmpty()) {
            --shown;
            ++pops;
        } else {
            ++shown;
            last = name;
        }
    });
    canvas->addNewRect();
    canvas->addNewCircle();
    EXPECT_EQ(shown, 1) << "arming another tool ends the first, whose pop leaves the new cursor";
    EXPECT_EQ(last, QStringLiteral("cursorOval"));
    canvas->keyDown(Event::keyDown(ui::key::Escape));
    EXPECT_EQ(shown, 0);
    canvas->resetAddShape();
    EXPECT_EQ(shown, 0) << "nothing more to pop: others' cursors stay";
    // One pop came from switching tools and one from Escape. The reset added none.
    EXPECT_EQ(pops, 2);
}

} // namespace
