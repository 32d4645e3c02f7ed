// Moving layers by drag and taking the move back: Undo puts every moved value back exactly as
// it was (not by a move the opposite way, which lands off in the last digits), and Redo gives
// exactly what the drag left.
#include "CanvasTestSupport.h"

#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyPathTimeline.h"
#include "document/ZVDocument.h"
#include "pathmodel/PMBezierElement.h"

#include <gtest/gtest.h>

namespace {

using namespace canvastest;

// Every value of a layer and the layers it holds that a move changes.
struct Placed {
    cg::Point position;
    cg::Rect frame;
    cg::Point livePosition;
    std::vector<cg::Point> points;
    std::vector<Placed> held;
    bool operator==(const Placed&) const = default;
};

Placed placedOf(PMPathGroup& group) {
    auto& layer = dynamic_cast<ZVPathGroup&>(group);
    Placed p{layer.positionInGlobalFrame(), layer.pathFrameInGlobalFrame(), layer.layer()->position(), {}, {}};
    for (const auto& e : layer.__pathContainers())
        for (const cg::Point q : e->controlPoints())
            p.points.push_back(q);
    for (const auto& child : layer.children())
        p.held.push_back(placedOf(*child));
    return p;
}

std::vector<Placed> placedOf(const std::vector<std::shared_ptr<PMPathGroup>>& layers) {
    std::vector<Placed> out;
    for (const auto& layer : layers)
        out.push_back(placedOf(*layer));
    return out;
}

using PMPathViewMove = ScriptedCanvasTest;

// A selection of a rectangle, an oval (curves with handles) and a layer holding another,
// all at fractional places, dragged in many small steps at a fractional zoom.
TEST_F(PMPathViewMove, UndoOfADragGivesBackExactlyWhatWasThereAndRedoWhatTheDragLeft) {
    const cg::Rect canvasFrame{0, 0, 400, 300};
    auto holder = rectLayer(QStringLiteral("holder"), {150.45, 100.35, 60.1, 50.3});
    holder->addChild(rectLayer(QStringLiteral("held"), {160.1, 110.2, 20.7, 20.3}));
    const std::vector<std::shared_ptr<PMPathGroup>> layers{
        rectLayer(QStringLiteral("rectangle"), {10.3, 20.7, 40.1, 30.9}),
        ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect({70.13, 70.7, 40.3, 36.1}),
                                        canvasFrame),
        holder,
    };
    canvas->_setPathContainers(layers);
    canvas->setScale(0.7);
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}, ns::IndexPath{2}});
    endEvent();
    const QByteArray archiveBefore = sceneArchive(*canvas);
    const std::vector<Placed> before = placedOf(layers);

    // Pressed inside the rectangle (in window points at the zoom), then 40 small steps.
    const cg::Point start{20 * 0.7, 30 * 0.7};
    std::vector<cg::Point> path;
    for (int i = 1; i <= 40; ++i)
        path.push_back({start.x + i * 1.37, start.y + i * 0.91});
    press(start, path);
    const QByteArray archiveDragged = sceneArchive(*canvas);
    const std::vector<Placed> dragged = placedOf(layers);
    ASSERT_NE(dragged, before) << "the drag moved the layers";
    ASSERT_TRUE(canvas->undoManager()->canUndo());
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Move"));

    canvas->undoManager()->undo();
    endEvent();
    EXPECT_FALSE(canvas->undoManager()->canUndo()) << "the whole drag is one step";
    const std::vector<Placed> undone = placedOf(layers);
    for (std::size_t i = 0; i < layers.size(); ++i)
        EXPECT_EQ(undone[i], before[i]) << layers[i]->storedName().toStdString();
    EXPECT_EQ(sceneArchive(*canvas), archiveBefore) << "the document reads as the one saved before the drag";

    canvas->undoManager()->redo();
    endEvent();
    const std::vector<Placed> redone = placedOf(layers);
    for (std::size_t i = 0; i < layers.size(); ++i)
        EXPECT_EQ(redone[i], dragged[i]) << layers[i]->storedName().toStdString();
    EXPECT_EQ(sceneArchive(*canvas), archiveDragged);

    // And back again: undo after redo is as exact as the first.
    canvas->undoManager()->undo();
    endEvent();
    EXPECT_EQ(placedOf(layers), before);
    EXPECT_EQ(sceneArchive(*canvas), archiveBefore);
}

// A layer inside a group: the group's bounds follow their layers a moment after the drag, and
// after Undo they are again exactly what they were.
TEST_F(PMPathViewMove, UndoOfADragInsideAGroupGivesBackTheGroupsBoundsExactly) {
    auto group = rectLayer(QStringLiteral("group"), {10.3, 20.7, 100.1, 60.9});
    group->setShapeType(PMShapeTypeGroup);
    group->insertObject(rectLayer(QStringLiteral("first"), {10.3, 20.7, 40.1, 30.9}), 0);
    group->insertObject(rectLayer(QStringLiteral("second"), {70.1, 50.3, 40.3, 31.3}), 1);
    canvas->_setPathContainers({group});
    group->updateParentGroupBounds();
    canvas->setScale(0.7);
    canvas->changeSelectionIndexPaths({ns::IndexPath{0, 0}});
    endEvent();
    loop.advance(1.1);
    const QByteArray archiveBefore = sceneArchive(*canvas);
    const Placed before = placedOf(*group);

    const cg::Point start{20 * 0.7, 30 * 0.7};
    std::vector<cg::Point> path;
    for (int i = 1; i <= 40; ++i)
        path.push_back({start.x - i * 1.37, start.y - i * 0.91});
    press(start, path);
    loop.advance(1.1);
    ASSERT_NE(placedOf(*group), before);
    ASSERT_TRUE(canvas->undoManager()->canUndo());

    canvas->undoManager()->undo();
    endEvent();
    loop.advance(1.1);
    EXPECT_EQ(placedOf(*group), before);
    EXPECT_EQ(sceneArchive(*canvas), archiveBefore);
}

// Arrow-key nudges are moves too: undoing a run of them one by one ends exactly at the start.
TEST_F(PMPathViewMove, UndoOfNudgesGivesBackExactlyWhatWasThere) {
    const std::vector<std::shared_ptr<PMPathGroup>> layers{
        rectLayer(QStringLiteral("rectangle"), {10.3, 20.7, 40.1, 30.9})};
    canvas->_setPathContainers(layers);
    canvas->setScale(0.7);
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    endEvent();
    const QByteArray archiveBefore = sceneArchive(*canvas);
    const std::vector<Placed> before = placedOf(layers);
    // Ten screen points a nudge, at the zoom.
    for (int i = 0; i < 7; ++i) {
        canvas->handleAddDisplacement({10 / 0.7, 10 / 0.7});
        endEvent();
    }
    ASSERT_NE(placedOf(layers), before);
    while (canvas->undoManager()->canUndo()) {
        canvas->undoManager()->undo();
        endEvent();
    }
    EXPECT_EQ(placedOf(layers), before);
    EXPECT_EQ(sceneArchive(*canvas), archiveBefore);
}

// A layer whose position is animated, dragged with the playhead at the end of the animation:
// the drag writes the last keyframe, and Undo gives back its value and the document exactly.
TEST_F(PMPathViewMove, UndoOfADragAtTheEndOfAnAnimationGivesBackTheKeyframeExactly) {
    const cg::Point from{30.1, 30.3}, to{130.7, 80.9};
    QByteArray saved;
    {
        auto made = KMPathView::make({0, 0, 400, 300});
        ZVDocument document;
        document.setCanvas(made);
        auto box = rectLayer(QStringLiteral("box"), {20.05, 20.15, 20.1, 20.3});
        made->_setPathContainers({box});
        saved = savedWithAnimation(document, QStringLiteral("move"), linearPositionTimeline(box, from, to));
    }
    canvas = KMPathView::make({0, 0, 400, 300});
    canvas->setEventSource(source);
    ZVDocument document;
    document.setCanvas(canvas);
    ASSERT_TRUE(document.readFromData(saved, ZVDocument::kNativeType));
    document.installInCanvas();
    endEvent();
    std::shared_ptr<ZVAnimationListController> list = document.animationListController();
    ASSERT_TRUE(list && list->currentAnimation());
    list->setCurrentTime(2);
    endEvent();
    auto box = std::dynamic_pointer_cast<ZVPathGroup>(canvas->roots().at(0));
    ASSERT_TRUE(box);
    std::shared_ptr<ZVLayerKeyframeTrack> track = box->keyframeTrack(QStringLiteral("position"));
    ASSERT_TRUE(track);
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    endEvent();
    const ns::Value lastBefore = track->valueAtIndex(track->keytimeCount() - 1);
    const QByteArray documentBefore = *document.dataOfType(ZVDocument::kNativeType);

    const cg::Point start{130, 80};
    for (int i = 1; i <= 30; ++i)
        source->drag({start.x + i * 1.37, start.y + i * 0.91});
    source->up({start.x + 30 * 1.37, start.y + 30 * 0.91});
    canvas->handleMouseMoveShapeWithEvent(ui::Event::mouse(ui::EventType::LeftMouseDown, start, 0, 1), {});
    endEvent();
    const ns::Value lastDragged = track->valueAtIndex(track->keytimeCount() - 1);
    ASSERT_NE(lastDragged, lastBefore) << "the drag writes the last keyframe";
    ASSERT_TRUE(canvas->undoManager()->canUndo());

    canvas->undoManager()->undo();
    endEvent();
    EXPECT_EQ(track->valueAtIndex(track->keytimeCount() - 1), lastBefore);
    EXPECT_EQ(*document.dataOfType(ZVDocument::kNativeType), documentBefore);

    canvas->undoManager()->redo();
    endEvent();
    EXPECT_EQ(track->valueAtIndex(track->keytimeCount() - 1), lastDragged);
}

} // namespace
