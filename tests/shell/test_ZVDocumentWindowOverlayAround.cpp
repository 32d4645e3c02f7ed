// A selected layer that reaches past the canvas keeps its frame and handles over the grey
// around the canvas, as the window shows it, and a handle there is dragged like any other;
// the grey is clean again once the layer lies within the canvas.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathGroup.h"

#include <QMouseEvent>
#include <QTest>
#include <QTimer>

namespace {

class ZVDocumentWindowOverlayAround : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // A new document as the user first sees it: the 100 x 100 canvas at zoom 4.
        window = ZVDocumentController::sharedController().newDocument();
        window->resize(1400, 900);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        canvas = window->canvas();
        widget = window->canvasWidget();
        around = widget->parentWidget();
        ASSERT_TRUE(around);
        ASSERT_EQ(canvas->width(), 100);
        ASSERT_EQ(canvas->height(), 100);
        ASSERT_EQ(canvas->scale(), 4);
        // A 140 x 120 layer over the canvas, reaching 10 to 20 points past it on every side.
        layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>({-20, -10, 140, 120}, canvas->frame());
        canvas->addPathContainerss({layer});
        canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
        loop_.endOfEvent();
        settleInSteps(0.5);
    }
    // A canvas point (y up) in the coordinates of the view around the canvas.
    QPoint aroundPoint(cg::Point p) const {
        return widget->mapTo(around, QPoint(int(std::lround(p.x * canvas->scale())),
                                            int(std::lround(widget->height() - p.y * canvas->scale()))));
    }
    QColor shownAt(const QImage& shot, cg::Point p) const {
        const QPoint at = aroundPoint(p) * shot.devicePixelRatio();
        return shot.pixelColor(at);
    }
    QImage shot() {
        settleInSteps(0.5);
        return around->grab().toImage();
    }
    // A press on the view around the canvas at `from`, a move to `to` and the release there.
    void dragAround(cg::Point from, cg::Point to) {
        QWidget* w = around;
        const QPoint a = aroundPoint(from), b = aroundPoint(to);
        queueDragAfterPress(w, a, b, [](QWidget* on, QPoint at) {
            QMouseEvent up(QEvent::MouseButtonRelease, QPointF(at), QPointF(on->mapToGlobal(at)), Qt::LeftButton,
                           Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(on, &up);
        });
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(a), QPointF(w->mapToGlobal(a)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
        loop_.endOfEvent();
        settleInSteps(0.5);
    }
    static std::vector<cg::Point> handlesOf(cg::Rect r) { return PMPathGroup::snappingPointsFromBound(r); }

    ZVDocumentWindow* window = nullptr;
    std::shared_ptr<KMPathView> canvas;
    KMPathCanvasWidget* widget = nullptr;
    QWidget* around = nullptr;
    std::shared_ptr<ZVPathGroup> layer;
};

TEST_F(ZVDocumentWindowOverlayAround, TheHandlesOfALayerPastTheCanvasShowBesideIt) {
    const QImage before = shot();
    const cg::Rect frame = layer->bezierPathBoundsWithoutRotation();
    const QColor grey("#EDEDED");
    for (const cg::Point p : handlesOf(frame)) {
        ASSERT_FALSE(cg::rectContainsPoint({0, 0, canvas->width(), canvas->height()}, p)) << "a handle beside the canvas";
        EXPECT_EQ(shownAt(before, p), QColor(Qt::white)) << "the handle at " << p.x << ", " << p.y;
    }
    // Within the canvas again: the grey is clean.
    canvas->changeSelectionIndexPaths({});
    loop_.endOfEvent();
    const QImage deselected = shot();
    for (const cg::Point p : handlesOf(frame))
        EXPECT_EQ(shownAt(deselected, p), grey) << "nothing left at " << p.x << ", " << p.y;
}

TEST_F(ZVDocumentWindowOverlayAround, AHandleBesideTheCanvasResizesTheLayer) {
    const cg::Rect frame = layer->bezierPathBoundsWithoutRotation();
    // The upper-right corner, dragged in by 12 and down by 7.
    dragAround({cg::rectGetMaxX(frame), cg::rectGetMaxY(frame)},
               {cg::rectGetMaxX(frame) - 12, cg::rectGetMaxY(frame) - 7});
    const cg::Rect resized = layer->bezierPathBoundsWithoutRotation();
    EXPECT_NEAR(resized.origin.x, frame.origin.x, 0.5);
    EXPECT_NEAR(resized.origin.y, frame.origin.y, 0.5);
    EXPECT_NEAR(resized.size.width, frame.size.width - 12, 0.5);
    EXPECT_NEAR(resized.size.height, frame.size.height - 7, 0.5);
    EXPECT_TRUE(window->isDocumentEdited());
}

} // namespace
