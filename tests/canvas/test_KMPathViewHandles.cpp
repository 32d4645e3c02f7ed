// The scene canvas's frames and handles from presentation geometry, handle hits at three
// zooms, cursor rectangles per cursor type, the lock indicator over several layers on the
// virtual clock, and anchor markers by layer kind.
#include "CanvasTestSupport.h"

#include "foundation/PMGlobalHelper.h"
#include "platform/ca/Animation.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/ShapeLayer.h"

#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace canvastest;

namespace {

using KMPathViewHandles = CanvasTest;

// Builds the event for a change of held modifier keys: the mask given is the whole state after the
// change, so passing 0 stands for every modifier being released.
ui::Event handlesFlagsEvent(std::uint64_t modifiers) {
    ui::Event e;
    e.type = ui::EventType::FlagsChanged;
    e.modifierFlags = modifiers;
    return e;
}

// The frame keeps the layer's unturned rectangle and carries the turn separately as an angle and a
// pivot. The width therefore stays 30 at a rotation of 30 degrees instead of growing to the extent
// of the turned shape.
TEST_F(KMPathViewHandles, OneRotatedLayerShowsItsFrameTurnedWithHandles) {
    auto layers = install({"a"});
    layers[0]->setRotation(30);
    canvas->setSelectedIndexPaths({ns::IndexPath{0}});
    const auto frames = canvas->boundHandleFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].rotation, 30);
    EXPECT_TRUE(frames[0].handles);
    EXPECT_EQ(frames[0].rotationPoint, layers[0]->rotationPoint());
    EXPECT_NEAR(frames[0].rect.size.width, 30, 1e-6);
}

// With two layers selected the list holds one frame per layer in selection order, then the union
// as the last entry. Just the union has handles, so the snap points come from it and not from the
// turned frames.
TEST_F(KMPathViewHandles, SeveralRotatedLayersShowTurnedFramesAndAnUnturnedUnion) {
    auto layers = install({"a", "b"});
    layers[0]->setRotation(20);
    layers[1]->setRotation(-45);
    canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
    const auto frames = canvas->boundHandleFrames();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].rotation, 20);
    EXPECT_EQ(frames[1].rotation, -45);
    EXPECT_FALSE(frames[0].handles);
    EXPECT_FALSE(frames[1].handles);
    EXPECT_EQ(frames[2].rotation, 0);
    EXPECT_TRUE(frames[2].handles);
    // The union joins the rectangles as the frames store them, before their turns of 20 and -45
    // degrees are applied, so it does not follow the turned outlines.
    EXPECT_EQ(frames[2].rect, cg::rectUnion(frames[0].rect, frames[1].rect));
    EXPECT_EQ(canvas->selectionSnapPoints(), PMPathGroup::snappingPointsFromBound(frames[2].rect));
}

// A layer of the frame shape type gets no entry even though it is selected. The empty selection
// afterwards checks the other way to have nothing to snap: no points at all, rather than eight
// points of an empty rectangle.
TEST_F(KMPathViewHandles, ASingleFrameLayerShowsNoFrame) {
    auto layers = install({"a"});
    layers[0]->setShapeType(PMShapeTypeFrame);
    canvas->setSelectedIndexPaths({ns::IndexPath{0}});
    EXPECT_TRUE(canvas->boundHandleFrames().empty());
    canvas->setSelectedIndexPaths({});
    EXPECT_TRUE(canvas->selectionSnapPoints().empty());
}

// The handle squares are 8 screen points at every zoom: 3 points off a handle hits, 6 misses.
TEST_F(KMPathViewHandles, HandleHitsAtThreeZooms) {
    // The layer is made large so that neighbouring handles stay well apart. At zoom 0.5 a square
    // reaches 8 canvas units from its centre, while the closest handles here are 75 units apart,
    // so a miss on one cannot land on another.
    canvas->_setPathContainers({rectLayer(QStringLiteral("big"), {50, 40, 200, 150})});
    canvas->setSelectedIndexPaths({ns::IndexPath{0}});
    for (double zoom : {0.5, 1.0, 4.0}) {
        SCOPED_TRACE(zoom);
        canvas->_setScale(zoom);
        const std::vector<cg::Point> points = canvas->selectionSnapPoints();
        ASSERT_EQ(points.size(), 8u);
        for (std::size_t i = 0; i < 8; ++i) {
            // Dividing by the zoom turns screen points into canvas units. At 0.5 the near point is
            // 6 units off on each axis and the far one 12; at 4 they are 0.75 and 1.5. On screen
            // that is 3 and 6 points against a half side of 4.
            const cg::Point near{points[i].x + 3 / zoom, points[i].y - 3 / zoom};
            const cg::Point far{points[i].x + 6 / zoom, points[i].y + 6 / zoom};
            EXPECT_EQ(canvas->pointInSelectionBoundRect(near), std::int64_t(i));
            EXPECT_EQ(canvas->pointInSelectionBoundRect(far), PMPathView::kNoIndex);
        }
    }
}

// A turned layer is hit on its turned handles, in squares of 8 canvas units.
TEST_F(KMPathViewHandles, ARotatedLayerIsHitOnItsTurnedHandles) {
    auto layers = install({"a"});
    layers[0]->setRotation(90);
    canvas->setSelectedIndexPaths({ns::IndexPath{0}});
    const auto unturned = PMPathGroup::snappingPointsFromBound(layers[0]->bezierPathBoundsWithoutRotation());
    const cg::Point pivot = layers[0]->rotationPoint();
    for (std::size_t i = 0; i < 8; ++i) {
        const double dx = unturned[i].x - pivot.x, dy = unturned[i].y - pivot.y;
        // A quarter turn takes the offset (dx, dy) to (-dy, dx): a handle 15 right of and 10 above
        // the pivot goes to 10 left of and 15 above it.
        const cg::Point turned{pivot.x - dy, pivot.y + dx}; // 90 degrees anticlockwise
        // Handles whose turned place is another handle's unturned place are hit as the first.
        const std::int64_t hit = canvas->pointInSelectionBoundRect({turned.x + 3, turned.y + 3});
        ASSERT_NE(hit, PMPathView::kNoIndex);
        // A lower index is accepted because the search may meet an earlier handle at the same
        // place; a higher one would mean that the handle's own turned square was passed over.
        EXPECT_LE(hit, std::int64_t(i));
    }
}

TEST_F(KMPathViewHandles, CursorRectanglesPerCursorType) {
    install({"a"});
    canvas->resetCursorRects();
    EXPECT_TRUE(canvas->cursorRects().empty()) << "nothing selected";
    canvas->setSelectedIndexPaths({ns::IndexPath{0}});
    canvas->resetCursorRects();
    const auto& rects = canvas->cursorRects();
    ASSERT_EQ(rects.size(), 8u);
    const std::vector<cg::Point> points = canvas->selectionSnapPoints();
    // The rectangles come in another order than the snap points: handles 4 to 7, which resize
    // along one axis, then the diagonal ones 0 to 3, each group with its opposite pairs together.
    // Entry 1, for example, belongs to snap point 6.
    const std::size_t order[] = {4, 6, 5, 7, 0, 2, 1, 3};
    PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(rects[i].first, canvas->scaledControlPointRectForPoint(points[order[i]]));
        const std::size_t h = order[i];
        // Opposite handles share a cursor: 4 and 6 pull horizontally, 5 and 7 vertically, 0 and 2
        // along the rising diagonal, 1 and 3 along the falling one.
        const QCursor& expected = h == 4 || h == 6 ? helper.resizeHorizontalCursor()
                                  : h == 5 || h == 7 ? helper.resizeVerticalCursor()
                                  : h == 0 || h == 2 ? helper.resizeDiagonalDownLeftUpRightCursor()
                                                     : helper.resizeDiagonalUpLeftDownRightCursor();
        EXPECT_EQ(rects[i].second.shape(), expected.shape());
    }
    // Command held (type 1) keeps them.
    canvas->flagsChanged(handlesFlagsEvent(ui::kCommandKeyMask));
    ASSERT_EQ(canvas->cursorType(), 1);
    EXPECT_EQ(canvas->cursorRects().size(), 8u);
    canvas->flagsChanged(handlesFlagsEvent(0));
    // Vertex mode (type 2): none.
    canvas->setVertexMode(true);
    // The test does not call resetCursorRects after switching the mode, so the switch itself has
    // to leave the list empty.
    EXPECT_TRUE(canvas->cursorRects().empty());
}

TEST_F(KMPathViewHandles, LockIndicatorOverSeveralLayersOnTheVirtualClock) {
    auto layers = install({"a", "b", "c"});
    auto indicator = canvas->lockMoveLayer();
    EXPECT_TRUE(indicator->isHidden());
    // Each refusal is followed by a step of 0.1 s, so the layers join an indicator that is already
    // showing and the clock stands at 0.3 s after the loop. The marks must add up instead of
    // replacing those of the layer before.
    for (const auto& layer : layers) {
        layer->handleCannotChangeKeyframeKeypath(QStringLiteral("position"));
        loop.advance(0.1);
    }
    EXPECT_FALSE(indicator->isHidden());
    ASSERT_EQ(canvas->tempPathGroups().size(), 3u);
    ASSERT_TRUE(indicator->path());
    // Four marks of three points per layer.
    EXPECT_EQ(indicator->path()->elementCount(), 3 * 4 * 3);
    // Line widths are divided by the scale so that the marks look equally thick at every zoom: one
    // screen point at rest and two at the peak of the pulse.
    EXPECT_DOUBLE_EQ(indicator->lineWidth(), 1 / canvas->scale());
    auto pulse = indicator->animationForKey(QStringLiteral("width"));
    ASSERT_TRUE(pulse);
    EXPECT_DOUBLE_EQ(pulse->duration(), 0.4);
    EXPECT_TRUE(pulse->autoreverses());
    EXPECT_EQ(pulse->repeatCount(), 1000);
    // Every mark pulses in place: the pulse's path holds the shown marks in their order, each
    // point 0.6 inwards at most (a mark never travels to another layer's corner).
    auto basic = std::dynamic_pointer_cast<ca::BasicAnimation>(pulse);
    ASSERT_TRUE(basic);
    const std::shared_ptr<cg::BezierPath> to = basic->toValue().toPath();
    ASSERT_TRUE(to);
    // Path animation pairs points by index, so both paths need the same number of elements in the
    // same order. Otherwise a mark would slide towards a different corner while pulsing.
    ASSERT_EQ(to->elementCount(), indicator->path()->elementCount());
    for (int i = 0; i < to->elementCount(); ++i) {
        cg::Point shown[3], pulsed[3];
        indicator->path()->elementAtIndex(i, shown);
        to->elementAtIndex(i, pulsed);
        // A corner may shift by 0.6 on both axes at once, which is a distance of 0.6 times the
        // root of 2, about 0.85; the small addition absorbs rounding.
        EXPECT_LE(cg::pointDistance(shown[0], pulsed[0]), 0.6 * std::sqrt(2.0) + 1e-9) << i;
    }
    auto thicken = std::dynamic_pointer_cast<ca::BasicAnimation>(indicator->animationForKey(QStringLiteral("lineWidth")));
    ASSERT_TRUE(thicken);
    EXPECT_DOUBLE_EQ(thicken->toValue().toDouble(), 2 / canvas->scale());
    EXPECT_DOUBLE_EQ(thicken->duration(), 0.5);
    EXPECT_TRUE(thicken->autoreverses());
    EXPECT_EQ(thicken->repeatCount(), 1000);
    // A repeated refusal on a shown layer changes nothing.
    layers[0]->handleCannotChangeKeyframeKeypath(QStringLiteral("position"));
    EXPECT_EQ(indicator->path()->elementCount(), 3 * 4 * 3);
    // The clock goes from 0.3 to 0.59 s and then to 0.61 s, which puts the hiding at about 0.6 s
    // after the first refusal. The repeated refusal at 0.3 s must not move that moment.
    loop.advance(0.29);
    EXPECT_FALSE(indicator->isHidden());
    loop.advance(0.02);
    EXPECT_TRUE(indicator->isHidden());
    EXPECT_FALSE(indicator->path());
    EXPECT_TRUE(canvas->tempPathGroups().empty());
    // Both animations have to be removed explicitly, since they would not end by themselves in
    // time: 0.4 s, doubled by the reversal and repeated 1000 times, lasts 800 s.
    EXPECT_FALSE(indicator->animationForKey(QStringLiteral("width")));
    EXPECT_FALSE(indicator->animationForKey(QStringLiteral("lineWidth")));
}

TEST_F(KMPathViewHandles, BracketsHaveArmsAlongTheEdges) {
    // Each corner gives three points, arm end, corner, arm end, with arms of 10 units. The corners
    // run lower left, upper left, upper right, lower right in the y-up canvas, and this order is
    // what the pulse relies on to match its marks.
    const cg::BezierPath b = KMPathView::lockBracketsForRect({0, 0, 100, 50}, 10);
    ASSERT_EQ(b.elementCount(), 12);
    cg::Point p[3];
    const cg::Point expected[] = {{10, 0}, {0, 0}, {0, 10}, {0, 40}, {0, 50}, {10, 50},
                                  {90, 50}, {100, 50}, {100, 40}, {100, 10}, {100, 0}, {90, 0}};
    for (int i = 0; i < 12; ++i) {
        b.elementAtIndex(i, p);
        EXPECT_EQ(p[0], expected[i]) << i;
    }
}

TEST_F(KMPathViewHandles, AnchorMarkersByKind) {
    struct Case {
        ZVLayerKind kind;
        bool marked;
    };
    for (const Case c : {Case{ZVLayerKindShape, true}, Case{ZVLayerKindText, true}, Case{ZVLayerKindBasic, true},
                         Case{ZVLayerKindEmitter, false}, Case{ZVLayerKindView, false}, Case{ZVLayerKindPlain, false},
                         Case{ZVLayerKindReplicator, true}}) {
        SCOPED_TRACE(int(c.kind));
        auto layers = install({"a"});
        layers[0]->storeLayerType(c.kind);
        canvas->setSelectedIndexPaths({ns::IndexPath{0}});
        EXPECT_EQ(canvas->anchorMarkerLayers().size(), c.marked ? 1u : 0u);
    }
    // The marker: a circle of radius 4 / s and two lines reaching 2.5 / s beyond it.
    const cg::Rect bounds = KMPathView::anchorMarkerPath({10, 10}, 2).bounds();
    EXPECT_NEAR(bounds.origin.x, 10 - 3.25, 1e-9);
    EXPECT_NEAR(bounds.size.width, 6.5, 1e-9);
}

// On screen the markers are copied from a small picture drawn once per quarter pixel; they
// must land where the stroked markers (as any other painter draws them) do, at fractional
// zooms and offsets, flipped as the canvas is.
TEST_F(KMPathViewHandles, CopiedAnchorMarkersLandWhereStrokedOnesDo) {
    // Anchors 40 points apart: at a fractional zoom each falls at another offset in its pixel.
    auto layers = install({"a", "b", "c", "d", "e", "f", "g", "h", "i"});
    PMPathView::IndexPaths all;
    for (std::size_t i = 0; i < layers.size(); ++i)
        all.push_back(ns::IndexPath{i});
    canvas->changeSelectionIndexPaths(all);
    for (const double zoom : {1.0, 1.37, 2.5}) {
        SCOPED_TRACE(zoom);
        // At 1.37 neighbouring anchors lie 54.8 pixels apart, so the place within a pixel shifts
        // by 0.8 from one to the next and five different offsets occur among the nine markers.
        canvas->setScale(zoom);
        const QSize size(int(360 * zoom), int(50 * zoom));
        auto overlay = [&](QPainter& painter) {
            // The negative vertical scale flips the picture to y-up, and the translation puts the
            // canvas's origin 0.6 pixels above the bottom edge. The fractions keep the markers off
            // whole pixels even at zoom 1.
            painter.translate(0.3, size.height() - 0.6);
            painter.scale(zoom, -zoom);
            canvas->pathDrawView(painter, {0, 0, 360, 50});
        };
        QImage copied(size, QImage::Format_ARGB32_Premultiplied);
        copied.fill(Qt::transparent);
        {
            QPainter painter(&copied);
            overlay(painter);
        }
        // A QPicture records drawing commands instead of pixels, so the canvas takes its stroking
        // path here, and replaying the record into an image of the same size and format gives the
        // reference. The inner scope ends the recording painter before the picture is played.
        QPicture recorded;
        {
            QPainter painter(&recorded);
            overlay(painter);
        }
        QImage stroked(size, QImage::Format_ARGB32_Premultiplied);
        stroked.fill(Qt::transparent);
        {
            QPainter painter(&stroked);
            painter.drawPicture(0, 0, recorded);
        }
        // Just coverage is compared, by alpha: ink is the reference's total, difference the summed
        // deviation and worst the largest at one pixel. The single-pixel limit catches a local
        // shift that the sum over the whole image could hide.
        long ink = 0, difference = 0;
        int worst = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const int a = qAlpha(copied.pixel(x, y)), b = qAlpha(stroked.pixel(x, y));
                ink += b;
                difference += std::abs(a - b);
                worst = std::max(worst, std::abs(a - b));
            }
        EXPECT_GT(ink, 0);
        // Within an eighth of a pixel: edges differ a little, no marker is a pixel off.
        EXPECT_LT(worst, 80);
        EXPECT_LT(double(difference), 0.08 * double(ink));
    }
}

// The frames, handles, snap points and anchor markers are read once for all the selected
// layers and kept: after each edit they are what the layers show now.
using KMPathViewHandlesEdits = ScriptedCanvasTest;

TEST_F(KMPathViewHandlesEdits, FramesAndMarkersFollowMovesResizesUndoAndRotation) {
    auto layers = install({"a", "b", "c"});
    canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}, ns::IndexPath{2}});
    // Compares what the canvas reports with values read afresh from the layers. Calling it before
    // the first edit matters as well: it makes the canvas read and keep its values, so an edit
    // that fails to renew them shows up in the next call.
    auto expectAsShown = [&](const char* after) {
        SCOPED_TRACE(after);
        const auto frames = canvas->boundHandleFrames();
        ASSERT_EQ(frames.size(), layers.size() + 1);
        std::optional<cg::Rect> all;
        for (std::size_t i = 0; i < layers.size(); ++i) {
            const ZVPathGroup& l = *layers[i];
            const cg::Rect shown = l.bezierPathBoundsWithoutRotationConvertToCanvasCoordinate(true, true, true);
            EXPECT_EQ(frames[i].rect, shown) << i;
            EXPECT_EQ(frames[i].rotation, l.presentationRotation() != 0 ? l.rotation() : 0) << i;
            if (frames[i].rotation != 0) {
                EXPECT_EQ(frames[i].rotationPoint, l.rotationPoint()) << i;
            }
            EXPECT_EQ(canvas->shownSelection().shown[i].anchor, std::optional(l.presentationAnchorPoint())) << i;
            // The first rectangle starts the union by itself; starting from a zero rectangle
            // instead could stretch the union to the origin.
            all = all ? cg::rectUnion(*all, shown) : shown;
        }
        EXPECT_EQ(frames.back().rect, *all);
        EXPECT_EQ(canvas->selectionSnapPoints(), PMPathGroup::snappingPointsFromBound(*all));
    };
    expectAsShown("selecting");
    const cg::Rect before = canvas->boundHandleFrames()[1].rect;

    press({55, 25}, {{60, 30}, {65, 37}});
    expectAsShown("a move");
    // The drag ends at (65, 37) after starting at (55, 25), so the frame must have moved by
    // exactly (10, 12); the stop in between adds nothing of its own.
    EXPECT_EQ(canvas->boundHandleFrames()[1].rect.origin, (cg::Point{before.origin.x + 10, before.origin.y + 12}));

    // The union frame's corner furthest up and right, dragged further out.
    const std::vector<cg::Point> handles = canvas->selectionSnapPoints();
    // In y-up coordinates the largest sum of x and y among the eight handles belongs to the upper
    // right corner of the union frame.
    const cg::Point corner =
        *std::max_element(handles.begin(), handles.end(), [](cg::Point a, cg::Point b) { return a.x + a.y < b.x + b.y; });
    const cg::Rect moved = canvas->boundHandleFrames()[2].rect;
    press(corner, {{corner.x + 10, corner.y + 5}, {corner.x + 20, corner.y + 10}});
    expectAsShown("a resize");
    EXPECT_NE(canvas->boundHandleFrames()[2].rect, moved) << "the resize reached the frames";

    canvas->undoManager()->undo();
    endEvent();
    expectAsShown("undoing the resize");
    // The rectangle was taken after the move and before the resize, so undoing must take back the
    // resize alone and leave the move in place.
    EXPECT_EQ(canvas->boundHandleFrames()[2].rect, moved);

    // The rotation is set on the layer directly, without a mouse drag or the undo manager, and the
    // kept frames must notice it all the same, also when it returns to 0.
    layers[0]->setRotation(30);
    expectAsShown("a rotation");
    EXPECT_EQ(canvas->boundHandleFrames()[0].rotation, 30);
    layers[0]->setRotation(0);
    expectAsShown("turning back");

    canvas->setSelectedIndexPaths({ns::IndexPath{2}});
    const auto alone = canvas->boundHandleFrames();
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_TRUE(alone[0].handles) << "a layer alone shows its handles";
}

TEST_F(KMPathViewHandles, RotationInProgressClearsItself) {
    auto layers = install({"a"});
    layers[0]->setRotation(15);
    // Setting a rotation marks it as in progress with no call to end it; the mark must lapse
    // within 0.6 s on the virtual clock, which moves only when the test advances it.
    EXPECT_TRUE(canvas->isModifyingRotation());
    loop.advance(0.6);
    EXPECT_FALSE(canvas->isModifyingRotation());
}

} // namespace
