// The timing-curve editor: the timing ↔ view mapping, the two forms of its control points,
// nil through key-value coding, the curve's morph, and handles dragged with Qt Test events.
#include "inspector/ZVTimingFunctionView.h"

#include "platform/ca/Animation.h"
#include "platform/ca/ShapeLayer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Checks a timing-curve view through its setters, key-value coding and synthetic input. Google
// Test builds a fresh fixture, and so a fresh view, for each test, so no value or animation
// carries over. The expected coordinates and the y flip in widgetPoint both rest on the 200 by 200
// size set in the constructor. Drags go through one helper that queues the moves and the release
// before it presses.
class TimingViewTest : public ::testing::Test {
protected:
    TimingViewTest() {
        view.resize(200, 200);
        view.awakeFromNib();
        view.show();
    }
    // Widget points (y down) of a view point (y up).
    QPoint widgetPoint(cg::Point p) const { return QPoint(int(std::lround(p.x)), int(std::lround(200 - p.y))); }
    // The press comes last because nothing after it runs the event loop: the queued moves and
    // release arrive during the press only if its handler runs a loop of its own. Two points give
    // moves at 20 and 40 ms and the release at 60 ms, at the last point.
    void drag(cg::Point from, const std::vector<cg::Point>& through) {
        int delay = 20;
        for (cg::Point tp : through) {
            const QPoint p = widgetPoint(tp);
            // With the view as context object, a timer still pending when the view is destroyed is
            // dropped, so the captured this is not used afterwards.
            QTimer::singleShot(delay, &view, [this, p] {
                QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(view.mapToGlobal(p)), Qt::NoButton, Qt::LeftButton,
                              Qt::NoModifier);
                QApplication::sendEvent(&view, &e);
            });
            delay += 20;
        }
        const QPoint release = widgetPoint(through.empty() ? from : through.back());
        QTimer::singleShot(delay, &view, [this, release] { QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, release); });
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, widgetPoint(from));
    }
    ZVTimingFunctionView view;
};

// Timing x 0 to 1 spans the rect's width and y -1 to 1 its height, so one unit is 180 points
// across and 60 up from y = 100. For (0.25, 0.1) that gives 10 + 45 = 55 and 100 + 6 = 106.
TEST_F(TimingViewTest, TimingPointsMapOntoTheCanvasRect) {
    const cg::Rect r = view.canvasRect();
    EXPECT_EQ(r, (cg::Rect{10, 40, 180, 120}));
    struct Case {
        const char* what;
        cg::Point timing, viewPoint;
    } cases[] = {
        {"the start of the curve", {0, 0}, {10, 100}},
        {"the end of the curve", {1, 1}, {190, 160}},
        {"the bottom edge is -1", {0, -1}, {10, 40}},
        {"left of the rect is negative", {-0.5, 0}, {-80, 100}},
        {"the example curve's first point", {0.25, 0.1}, {55, 106}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cg::Point v = view.viewPointFromTimingFunctionPoint(c.timing);
        EXPECT_NEAR(v.x, c.viewPoint.x, 1e-9);
        EXPECT_NEAR(v.y, c.viewPoint.y, 1e-9);
        const cg::Point t = view.timingFunctionPointFromViewPoint(c.viewPoint);
        EXPECT_NEAR(t.x, c.timing.x, 1e-9);
        EXPECT_NEAR(t.y, c.timing.y, 1e-9);
    }
    EXPECT_EQ(ZVTimingFunctionView::controlPointRectForPoint({20, 30}), (cg::Rect{16, 26, 8, 8}));
}

TEST_F(TimingViewTest, ValuesAndPointsStayInStepAndAnEqualValueChangesNothing) {
    view.setFirstX(0.25);
    view.setFirstY(0.1);
    view.setSecondX(0.25);
    view.setSecondY(1.0);
    EXPECT_NEAR(view.firstP().x, 55, 1e-9);
    EXPECT_NEAR(view.firstP().y, 106, 1e-9);
    EXPECT_NEAR(view.secondP().y, 160, 1e-9);  // on the top edge
    // Read after the four setters, so that only the repeated value below could raise the count.
    const int redraws = view.displayCount();
    view.setFirstX(0.25);
    EXPECT_EQ(view.displayCount(), redraws);
    // Backwards through the mapping: (100 - 10) / 180 = 0.5 and (40 - 100) / 60 = -1.
    view.setSecondP({100, 40});
    EXPECT_NEAR(view.secondX(), 0.5, 1e-9);
    EXPECT_NEAR(view.secondY(), -1.0, 1e-9);
}

TEST_F(TimingViewTest, NilThroughKeyValueCodingSetsZero) {
    // Starts from a non-zero value, so the zero expected below can only come from the nil.
    view.setFirstX(0.4);
    bool announced = false;
    auto watch = view.state()->observe(QStringLiteral("firstX"), ns::ObservingOptionNew,
                                       [&](const QString&, ns::Object*, const ns::Change&) { announced = true; });
    view.state()->setValueForKey(ns::Value(), QStringLiteral("firstX"));
    EXPECT_EQ(view.firstX(), 0.0);
    EXPECT_TRUE(announced);
    view.state()->setValueForKey(ns::Value(0.7), QStringLiteral("secondY"));
    EXPECT_EQ(view.secondY(), 0.7);
    view.state()->setNilValueForKey(QStringLiteral("somethingElse"));
    EXPECT_EQ(view.secondY(), 0.7);
}

TEST_F(TimingViewTest, AChangeOutsideADragMorphsTheCurve) {
    auto layer = view.timingPathLayer();
    ASSERT_TRUE(layer->path());
    view.setFirstX(0.5);
    auto morph = layer->animationForKey(QStringLiteral("path"));
    ASSERT_TRUE(morph);
    EXPECT_DOUBLE_EQ(morph->duration(), 0.15);
    // Filling forwards and staying on the layer go together: an animation removed on completion
    // would no longer hold its end value.
    EXPECT_EQ(morph->fillMode(), QStringLiteral("forwards"));
    EXPECT_FALSE(morph->isRemovedOnCompletion());
}

TEST_F(TimingViewTest, DraggingAHandleMovesItUnboundedAndWithoutAMorph) {
    view.setFirstX(0.25);
    view.setFirstY(0.1);
    view.setSecondX(0.75);
    view.setSecondY(0.9);
    // The first handle to the top edge of the canvas rect, then past the left edge.
    drag(view.firstP(), {{55, 130}, {55, 160}});
    EXPECT_NEAR(view.firstY(), 1.0, 1e-9);
    // The setters above ran outside a drag, where a change adds a morph, so none may be left from
    // them either.
    EXPECT_FALSE(view.timingPathLayer()->animationForKey(QStringLiteral("path")));
    EXPECT_TRUE(view.animatePathDraw());
    drag(view.firstP(), {{0, 100}});
    // View x 0 lies 10 points left of the rect, so the value is -10 / 180, about -0.056, and is
    // not clamped to 0.
    EXPECT_LT(view.firstX(), 0);
    EXPECT_NEAR(view.firstY(), 0.0, 1e-9);
    // A press away from both handles changes nothing.
    const double x = view.secondX();
    // The second handle is at (145, 154), far above this press.
    drag({150, 60}, {{170, 70}});
    EXPECT_EQ(view.secondX(), x);
}

TEST_F(TimingViewTest, KeysStopAtTheEditor) {
    view.setFocus();
    const double x = view.firstX();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    // QWidget's own key handler ignores the event, so an accepted one was consumed by the view and
    // does not travel on to a parent.
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(view.firstX(), x);
}

} // namespace
