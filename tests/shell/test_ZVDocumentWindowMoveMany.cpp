// Dragging many layers that hold others, with Qt Test events on the canvas of a document
// window: the held layers ride along with the live layers of the moved ones, so no step fits
// them again, and they are drawn where the model has them at every step, after the release
// and after the one undo step the drag leaves.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/Layer.h"
#include "platform/ns/UndoManager.h"

#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <cmath>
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

    // A press on the first layer, five moves of (+6, -4) each, the release: between the moves
    // the scene is looked at as the window shows it.
    QWidget* w = widget_;
    const QPoint from = widgetPoint({163, 224}); // on the fourth layer's oval, away from the handles
    int delay = 20, looked = 0, fitsWhileMoving = -1;
    for (int i = 1; i <= 5; ++i) {
        const QPoint p = from + QPoint(6 * i, 4 * i);
        QTimer::singleShot(delay, w, [w, p] {
            QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                          Qt::NoModifier);
            QApplication::sendEvent(w, &e);
        });
        QTimer::singleShot(delay + 10, w, [&] {
            ++looked;
            EXPECT_GT(held_.front()->bezierPathBounds().origin.x, before.front().origin.x) << "step " << looked;
            expectHeldLayersDrawnWhereTheModelHasThem("while dragging");
            fitsWhileMoving = heldLiveLayerFits;
        });
        delay += 20;
    }
    const QPoint to = from + QPoint(30, 20);
    QTimer::singleShot(delay, w, [w, to] { QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to); });
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    loop_.endOfEvent();
    QApplication::processEvents();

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

    std::shared_ptr<ns::UndoManager> undo = canvas_->undoManager();
    ASSERT_TRUE(undo->canUndo());
    EXPECT_EQ(undo->undoActionName(), QStringLiteral("Move"));
    undo->undo();
    loop_.endOfEvent();
    for (std::size_t i = 0; i < held_.size(); ++i)
        EXPECT_EQ(held_[i]->bezierPathBounds(), before[i]);
    expectHeldLayersDrawnWhereTheModelHasThem("after the undo");
    EXPECT_FALSE(undo->canUndo()) << "the drag is one step";
}

} // namespace
