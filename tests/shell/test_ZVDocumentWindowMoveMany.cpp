// Dragging many layers that hold others, with Qt Test events on the canvas of a document
// window: the held layers ride along with the live layers of the moved ones, so no step fits
// them again; they are drawn with the moved layers at every step, and where the model has them
// after the release and after the one undo step the drag leaves. A moved layer's position
// keyframe takes the drag as a move by its whole distance does.
#include "DocumentUiTestSupport.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "animation/ZVKeyframeTypes.h"

#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/ns/UndoManager.h"

#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>
#include <vector>

namespace {

class ZVDocumentWindowMoveMany : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        window_ = newShownWindowAtZoom1();
        canvas_ = window_->canvas();
        widget_ = window_->canvasWidget();
        QApplication::processEvents();
    }
    // Twelve 36-point basic layers in a row, each holding a rectangle and an oval, all selected.
    void installHoldingLayers() {
        canvas_->removeAllPathContainers();
        const cg::Rect canvasFrame = canvas_->frame();
        std::vector<std::shared_ptr<PMPathGroup>> roots;
        for (int r = 0; r < 12; ++r) {
            const double x = 20 + r * 40, y = 200;
            auto root = ZVPathGroup::pathWithBasicLayerFrame({x, y, 36, 36}, canvasFrame);
            auto rect = PMPathGroup::pathRectWithFrame<ZVPathGroup>({x + 2, y + 2, 10, 12}, canvasFrame);
            auto oval = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithOvalInRect({x + 16, y + 20, 14, 10}),
                                                        canvasFrame);
            root->addChild(rect);
            root->addChild(oval);
            roots.push_back(root);
            roots_.push_back(root);
            held_.push_back(rect);
            held_.push_back(oval);
        }
        canvas_->addPathContainerss(roots);
        std::vector<ns::IndexPath> all;
        for (std::size_t i = 0; i < roots.size(); ++i)
            all.push_back(ns::IndexPath{i});
        canvas_->changeSelectionIndexPaths(all);
        loop_.endOfEvent();
        QApplication::processEvents();
        canvas_->undoManager()->removeAllActions();
    }
    QPoint widgetPoint(cg::Point p) const { return QPoint(int(std::lround(p.x)), int(std::lround(widget_->height() - p.y))); }
    // Where a layer's live layer is drawn, in the canvas's coordinates.
    cg::Rect drawnFrame(ZVPathGroup& layer) const {
        std::shared_ptr<ca::Layer> live = layer.layer();
        if (!live || !live->superlayer())
            return {};
        return canvas_->layer()->convertRect(live->frame(), live->superlayer().get());
    }
    // Every held layer is drawn over its model bounds.
    void expectHeldLayersDrawnWhereTheModelHasThem(const char* when) {
        for (const auto& layer : held_) {
            const cg::Rect model = layer->bezierPathBounds(), drawn = drawnFrame(*layer);
            EXPECT_NEAR(drawn.origin.x, model.origin.x, 1e-6) << when;
            EXPECT_NEAR(drawn.origin.y, model.origin.y, 1e-6) << when;
            EXPECT_NEAR(drawn.size.width, model.size.width, 1e-6) << when;
            EXPECT_NEAR(drawn.size.height, model.size.height, 1e-6) << when;
        }
    }

    ZVDocumentWindow* window_ = nullptr;
    std::shared_ptr<KMPathView> canvas_;
    KMPathCanvasWidget* widget_ = nullptr;
    // Each held layer is drawn moved as far as the layer holding it, from where it was.
    void expectHeldLayersDrawnWithTheirHolders(const std::vector<cg::Rect>& heldBefore,
                                               const std::vector<cg::Rect>& rootsBefore) {
        for (std::size_t i = 0; i < held_.size(); ++i) {
            const cg::Rect root = roots_[i / 2]->bezierPathBounds(), rootBefore = rootsBefore[i / 2];
            const cg::Rect drawn = drawnFrame(*held_[i]);
            EXPECT_NEAR(drawn.origin.x, heldBefore[i].origin.x + root.origin.x - rootBefore.origin.x, 1e-6);
            EXPECT_NEAR(drawn.origin.y, heldBefore[i].origin.y + root.origin.y - rootBefore.origin.y, 1e-6);
            EXPECT_NEAR(drawn.size.width, heldBefore[i].size.width, 1e-6);
            EXPECT_NEAR(drawn.size.height, heldBefore[i].size.height, 1e-6);
        }
    }
    // A press on the fourth layer's oval (away from the handles), five moves of (+6, -4) each
    // and the release; `look` runs between the moves, as the window shows the scene. Each step
    // is set off by the one before it: a move is only queued while its timer runs and the drag
    // takes it once the tracking loop wakes, so a look due together with its move (a loaded
    // machine fires all due timers in one pass) would see the step before it.
    void dragSelectedLayers(const std::function<void()>& look) {
        QWidget* w = widget_;
        const QPoint from = widgetPoint({163, 224});
        QTimer::singleShot(20, w, [w, from, look] { moveStep(w, from, look, 1); });
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
        loop_.endOfEvent();
        QApplication::processEvents();
    }
    static void moveStep(QWidget* w, QPoint from, const std::function<void()>& look, int i) {
        if (i > 5) {
            QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, from + QPoint(30, 20));
            return;
        }
        const QPoint p = from + QPoint(6 * i, 4 * i);
        QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        QTimer::singleShot(10, w, [w, from, look, i] {
            look();
            QTimer::singleShot(10, w, [w, from, look, i] { moveStep(w, from, look, i + 1); });
        });
    }

    std::vector<std::shared_ptr<ZVPathGroup>> roots_;
    std::vector<std::shared_ptr<ZVPathGroup>> held_;
};

TEST_F(ZVDocumentWindowMoveMany, HeldLayersRideAlongWithTheMovedOnesAndTheDragIsOneMoveStep) {
    installHoldingLayers();
    std::vector<cg::Rect> before;
    for (const auto& layer : held_)
        before.push_back(layer->bezierPathBounds());
    // Any fitting of a held layer's live layer is announced, even one that changes nothing.
    int heldLiveLayerFits = 0;
    std::vector<std::shared_ptr<ns::Object::Observation>> watches;
    for (const auto& layer : held_)
        for (const char* key : {"position", "bounds"})
            watches.push_back(layer->layer()->observe(QString::fromLatin1(key), ns::ObservingOptionNew,
                                                      [&](const QString&, ns::Object*, const ns::Change&) {
                                                          ++heldLiveLayerFits;
                                                      }));

    std::vector<cg::Rect> rootsBefore;
    for (const auto& root : roots_)
        rootsBefore.push_back(root->bezierPathBounds());
    int looked = 0, fitsWhileMoving = -1;
    dragSelectedLayers([&] {
        ++looked;
        EXPECT_GT(roots_.front()->bezierPathBounds().origin.x, rootsBefore.front().origin.x) << "step " << looked;
        expectHeldLayersDrawnWithTheirHolders(before, rootsBefore);
        fitsWhileMoving = heldLiveLayerFits;
    });

    EXPECT_EQ(looked, 5);
    EXPECT_EQ(fitsWhileMoving, 0) << "the held layers' live layers were fitted again at a step";
    // Every held layer moved as far as the first one (the snapping may shorten the drag).
    const cg::Rect first = held_.front()->bezierPathBounds();
    const double dx = first.origin.x - before.front().origin.x, dy = first.origin.y - before.front().origin.y;
    EXPECT_NEAR(dx, 30, 8);
    EXPECT_NEAR(dy, -20, 8);
    for (std::size_t i = 0; i < held_.size(); ++i) {
        const cg::Rect moved = cg::rectOffset(before[i], dx, dy), now = held_[i]->bezierPathBounds();
        EXPECT_NEAR(now.origin.x, moved.origin.x, 1e-6);
        EXPECT_NEAR(now.origin.y, moved.origin.y, 1e-6);
    }
    expectHeldLayersDrawnWhereTheModelHasThem("after the release");
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        const cg::Rect now = roots_[i]->bezierPathBounds();
        EXPECT_NEAR(now.origin.x, rootsBefore[i].origin.x + dx, 1e-6);
        EXPECT_NEAR(now.origin.y, rootsBefore[i].origin.y + dy, 1e-6);
    }

    std::shared_ptr<ns::UndoManager> undo = canvas_->undoManager();
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Move"));
    undo->undo();
    loop_.endOfEvent();
    for (std::size_t i = 0; i < held_.size(); ++i)
        EXPECT_EQ(held_[i]->bezierPathBounds(), before[i]);
    expectHeldLayersDrawnWhereTheModelHasThem("after the undo");
    EXPECT_FALSE(undo->canUndo()) << "the drag is one step";
    undo->redo();
    loop_.endOfEvent();
    for (std::size_t i = 0; i < held_.size(); ++i) {
        const cg::Rect moved = cg::rectOffset(before[i], dx, dy), now = held_[i]->bezierPathBounds();
        EXPECT_NEAR(now.origin.x, moved.origin.x, 1e-6);
        EXPECT_NEAR(now.origin.y, moved.origin.y, 1e-6);
    }
    expectHeldLayersDrawnWhereTheModelHasThem("after the redo");
}

// A moved layer's position keyframe takes the drag alike whether the layer holds others (their
// moves wait for the release) or holds none (nothing waits), keyframes of the basic kind and of
// the keyframe kind (whose first value a move at the start rewrites).
TEST_F(ZVDocumentWindowMoveMany, PositionKeyframesTakeTheDragAsWithoutHeldLayers) {
    installHoldingLayers();
    // Two more layers holding none, below the row, and selected with the others.
    const cg::Rect canvasFrame = canvas_->frame();
    std::vector<std::shared_ptr<ZVPathGroup>> lone;
    for (int i = 0; i < 2; ++i)
        lone.push_back(ZVPathGroup::pathWithBasicLayerFrame({20.0 + 40 * i, 120, 36, 36}, canvasFrame));
    canvas_->addPathContainerss({lone[0], lone[1]});
    std::vector<ns::IndexPath> all;
    for (std::size_t i = 0; i < roots_.size() + 2; ++i)
        all.push_back(ns::IndexPath{i});
    canvas_->changeSelectionIndexPaths(all);
    // Layers 0 and 1 of the row and the two lone ones move 20 points right in the first second,
    // of the basic kind (0 and the first lone one) and of the keyframe kind.
    std::shared_ptr<ZVAnimationListController> list = window_->document().animationListController();
    list->handleAddNewAnimation();
    const std::vector<std::shared_ptr<ZVPathGroup>> animated = {roots_[0], lone[0], roots_[1], lone[1]};
    std::vector<std::shared_ptr<ZVKeyPathTimeline>> timelines;
    for (std::size_t i = 0; i < animated.size(); ++i) {
        const cg::Point at = animated[i]->layer()->position();
        auto t = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("position"), animated[i]);
        t->addKeyframefromTime(0, 1, ns::Value(at), ns::Value(cg::Point{at.x + 20, at.y}));
        if (i >= 2)
            t->setAnimationType(ZVKeyframeAnimationTypeKeyframe);
        list->currentAnimation()->addTimeline(t);
        timelines.push_back(t);
    }
    loop_.endOfEvent();
    QApplication::processEvents();
    canvas_->undoManager()->removeAllActions();
    // Each timeline's from and to values and its keytimes' values.
    auto values = [&] {
        std::vector<std::vector<cg::Point>> v;
        for (const auto& t : timelines) {
            const std::shared_ptr<ZVKeyFrameAttribute>& a = t->keyframes().front();
            v.push_back({a->fromValue().toPoint(), a->toValue().toPoint()});
            for (const ns::Value& value : a->values())
                v.back().push_back(value.toPoint());
        }
        return v;
    };
    const std::vector<std::vector<cg::Point>> before = values();
    std::vector<cg::Rect> animatedBefore, heldBefore;
    for (const auto& layer : animated)
        animatedBefore.push_back(layer->bezierPathBounds());
    for (const auto& layer : held_)
        heldBefore.push_back(layer->bezierPathBounds());

    dragSelectedLayers([] {});

    // Each holding layer and the lone layer of its kind moved alike, keyframes and all.
    const std::vector<std::vector<cg::Point>> after = values();
    for (std::size_t i = 0; i < animated.size(); i += 2) {
        const cg::Rect holding = animated[i]->bezierPathBounds(), alone = animated[i + 1]->bezierPathBounds();
        EXPECT_NEAR(holding.origin.x - animatedBefore[i].origin.x, alone.origin.x - animatedBefore[i + 1].origin.x, 1e-9);
        EXPECT_NEAR(holding.origin.y - animatedBefore[i].origin.y, alone.origin.y - animatedBefore[i + 1].origin.y, 1e-9);
        ASSERT_EQ(after[i].size(), after[i + 1].size());
        ASSERT_EQ(after[i].size(), before[i].size());
        for (std::size_t k = 0; k < after[i].size(); ++k) {
            const cg::Point h0 = before[i][k], h1 = after[i][k], l0 = before[i + 1][k], l1 = after[i + 1][k];
            EXPECT_NEAR(h1.x - h0.x, l1.x - l0.x, 1e-9) << "layer " << i << " value " << k;
            EXPECT_NEAR(h1.y - h0.y, l1.y - l0.y, 1e-9) << "layer " << i << " value " << k;
        }
    }
    EXPECT_NE(after[2], before[2]) << "a move at the start rewrites a keyframe kind's first value";
    // The held layers moved as far as the row's layers without a timeline.
    const cg::Rect row = roots_[5]->bezierPathBounds();
    for (std::size_t i = 0; i < held_.size(); ++i) {
        EXPECT_NEAR(held_[i]->bezierPathBounds().origin.x - heldBefore[i].origin.x, row.origin.x - 220, 1e-9);
        EXPECT_NEAR(held_[i]->bezierPathBounds().origin.y - heldBefore[i].origin.y, row.origin.y - 200, 1e-9);
    }
    expectHeldLayersDrawnWhereTheModelHasThem("after the release");

    std::shared_ptr<ns::UndoManager> undo = canvas_->undoManager();
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Move"));
    undo->undo();
    loop_.endOfEvent();
    const std::vector<std::vector<cg::Point>> undone = values();
    for (std::size_t i = 0; i < undone.size(); ++i) {
        ASSERT_EQ(undone[i].size(), before[i].size());
        for (std::size_t k = 0; k < undone[i].size(); ++k) {
            EXPECT_NEAR(undone[i][k].x, before[i][k].x, 1e-9) << i << " " << k;
            EXPECT_NEAR(undone[i][k].y, before[i][k].y, 1e-9) << i << " " << k;
        }
    }
    for (std::size_t i = 0; i < held_.size(); ++i)
        EXPECT_EQ(held_[i]->bezierPathBounds(), heldBefore[i]);
    expectHeldLayersDrawnWhereTheModelHasThem("after the undo");
}

} // namespace
