// The zoom view: Command with the wheel zooms about the pointer, clamped, with the notice;
// an absolute scale about the centre; a view from an interface file clamps all the same.
#include "canvas/UNZoomView.h"
#include "platform/ns/NotificationCenter.h"

#include <QScrollArea>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks how a view in a scroll area changes its scale, by wheel steps, absolute scales and a
// pointer position, and how it holds the scale between 0.25 and 32. The fixture puts an 800 x 600
// view in a 400 x 300 area and counts the scale notices. The area owns the view once setWidget has
// run, so the fixture does not delete it.
class UNZoomViewTest : public ::testing::Test {
protected:
    UNZoomViewTest() {
        area.resize(400, 300);
        view = new UNZoomView(QSize(800, 600));
        area.setWidget(view);
        area.show();
        token = ns::NotificationCenter::defaultCenter().addObserver(UNZoomView::kDidChangeScaleNotification, ns::Value(),
                                                                    [this](const ns::Notification&) { ++notices; });
    }
    QScrollArea area;
    UNZoomView* view = nullptr;
    int notices = 0;
    ns::NotificationCenter::Token token;
};

TEST_F(UNZoomViewTest, CommandWheelZoomsOutUpAndInDown) {
    EXPECT_EQ(view->scale(), 1.0);
    view->scrollWheel(true, 120, {100, 100});
    EXPECT_DOUBLE_EQ(view->scale(), double(0.92f));
    view->setScale(1.0);
    // A delta of 0 zooms in; it takes a positive one to zoom out.
    view->scrollWheel(true, 0, {100, 100});
    EXPECT_DOUBLE_EQ(view->scale(), double(1.08f));
    view->scrollWheel(false, 120, {100, 100});
    EXPECT_DOUBLE_EQ(view->scale(), double(1.08f)) << "without Command the area scrolls";
    // The two Command steps count; setting the scale back to 1.0 and the plain wheel post nothing.
    EXPECT_EQ(notices, 2);
}

TEST_F(UNZoomViewTest, RepeatedStepsStopAtTheLimits) {
    for (int i = 0; i < 100; ++i)
        view->scrollWheel(true, 120, {10, 10});
    EXPECT_DOUBLE_EQ(view->scale(), 0.25);
    // At 1.08 a step, 0.25 reaches 32 in 64 steps, so 200 run well into the limit.
    for (int i = 0; i < 200; ++i)
        view->scrollWheel(true, -120, {10, 10});
    EXPECT_DOUBLE_EQ(view->scale(), 32.0);
    EXPECT_EQ(view->width(), 800 * 32);
}

// The point under the pointer stays where it was on screen.
TEST_F(UNZoomViewTest, ZoomKeepsThePointUnderThePointer) {
    view->zoomViewByFactor(2);
    EXPECT_DOUBLE_EQ(view->scale(), 2.0) << "the scale set, not multiplied";
    const cg::Rect before = view->clipBounds();
    const QPoint pointer(120, 90);
    // Dividing by the scale turns screen pixels into view units: the pointer is (60, 45) from the
    // origin at scale 2 and (40, 30) at scale 3, so the origin must move by (20, 15).
    const cg::Point under{before.origin.x + pointer.x() / 2.0, before.origin.y + pointer.y() / 2.0};
    view->zoom(3.0f, pointer);
    const cg::Rect after = view->clipBounds();
    EXPECT_NEAR(after.origin.x + pointer.x() / 3.0, under.x, 0.5);
    EXPECT_NEAR(after.origin.y + pointer.y() / 3.0, under.y, 0.5);
    EXPECT_NEAR(after.size.width, 400 / 3.0, 1e-9 + 400.0 / 3 * 0.05);
}

TEST_F(UNZoomViewTest, ZoomedBoundsFollowTheTable) {
    const cg::Rect r = UNZoomView::zoomedBounds({0, 0, 400, 300}, {400, 300}, 2, {100, 150});
    EXPECT_DOUBLE_EQ(r.size.width, 200);
    EXPECT_DOUBLE_EQ(r.size.height, 150);
    // The point keeps its share of the width: 100 of 400 is 0.25, so the origin is 100 - 50 = 50.
    EXPECT_DOUBLE_EQ(r.origin.x, 100 - 200 * 0.25);
    EXPECT_DOUBLE_EQ(r.origin.y, 150 - 150 * 0.5);
    EXPECT_DOUBLE_EQ(UNZoomView::zoomedBounds({0, 0, 400, 300}, {400, 300}, 1000, {0, 0}).size.width, 400 / 32.0);
}

TEST(UNZoomViewFromInterfaceFile, ClampsThoughItsLimitsAreZero) {
    QScrollArea area;
    area.resize(200, 200);
    UNZoomView* view = UNZoomView::fromInterfaceFile(QSize(400, 400));
    area.setWidget(view);
    EXPECT_EQ(view->minimumScale(), 0);
    EXPECT_EQ(view->maximumScale(), 0);
    view->zoomViewByFactor(100);
    EXPECT_EQ(view->scale(), 32.0);
    // Multiplying would give 32 * 0.01 = 0.32, inside the limits; the absolute 0.01 clamps to
    // 0.25.
    view->zoomViewByFactor(0.01);
    EXPECT_EQ(view->scale(), 0.25);
    view->zoomViewByFactor(std::nan(""));
    EXPECT_EQ(view->scale(), 0.25);
}

} // namespace
