// The add-shape tool driven by scripted presses: sizes, squares, whole points, kinds, undo.
#include "CanvasTestSupport.h"

#include "platform/ca/ShapeLayer.h"
#include "platform/ui/Event.h"

namespace {

using namespace canvastest;
using ui::Event;
using ui::EventType;

class PMPathViewAddShape : public CanvasTest {
protected:
    PMPathViewAddShape() {
        source = std::make_shared<ui::ScriptedEventSource>();
        canvas->setEventSource(source);
    }
    void press(cg::Point at, std::vector<cg::Point> path = {}, std::uint64_t modifiers = 0) {
        for (cg::Point p : path)
            source->drag(p, modifiers);
        source->up(path.empty() ? at : path.back(), modifiers);
        canvas->mouseDown(Event::mouse(EventType::LeftMouseDown, at, modifiers));
        source->clear();
        endEvent();
    }
    std::shared_ptr<ui::ScriptedEventSource> source;
};

TEST_F(PMPathViewAddShape, DraggedRectangleSizes) {
    struct Case {
        const char* name;
        cg::Point from;
        std::vector<cg::Point> path;
        std::uint64_t modifiers;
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
        canvas->_setPathContainers({});
        canvas->addNewRect();
        ASSERT_TRUE(canvas->isAddingShape());
        press(c.from, c.path, c.modifiers);
        ASSERT_EQ(canvas->roots().size(), 1u) << c.name;
        const auto& shape = canvas->roots().back();
        EXPECT_EQ(shape->bezierPathBounds(), c.expected) << c.name;
        EXPECT_EQ(shape->lockRatioEnabled(), c.lockRatio) << c.name;
        EXPECT_FALSE(canvas->isAddingShape()) << c.name << ": a dragged shape disarms";
        EXPECT_EQ(canvas->selectedIndexPaths(), (std::vector<ns::IndexPath>{ns::IndexPath{0}})) << c.name;
    }
}

} // namespace
