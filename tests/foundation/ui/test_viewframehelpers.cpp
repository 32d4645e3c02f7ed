#include "foundation/ui/ViewFrameHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewFrameHelpers, LinesFramesAndPlacement) {
    QWidget window;
    window.resize(400, 400);
    auto* panel = new QWidget(&window);
    panel->setGeometry(100, 50, 200, 200);
    auto* other = new QWidget(panel);
    other->setGeometry(70, 100, 60, 80); // centre (100, 140) in panel
    auto* view = new QWidget(&window);
    view->setGeometry(0, 0, 40, 20);

    EXPECT_EQ(maxX(*other), 130);
    EXPECT_EQ(midY(*other), 140);
    EXPECT_EQ(frameInRootView(*other), QRectF(170, 150, 60, 80));
    EXPECT_EQ(frameInRootView(window), QRectF());

    // other's centre is (200, 190) in the window; the view's min x goes to other's min x.
    EXPECT_EQ(positionWithAttribute(*view, 0, *other, 0), QPointF(170, 0));
    EXPECT_EQ(positionWithAttribute(*view, 4, *other, 4, 5), QPointF(0, 185));
    EXPECT_EQ(positionWithAttribute(*view, 0, *other, 4), QPointF(0, 0)); // mixed axes: unchanged
    EXPECT_EQ(positionWithAttributeRelativeToSuperView(*view, 1, 1), QPointF(180, 0));
}

TEST(ViewFrameHelpers, AlignmentAndDistances) {
    QWidget view;
    view.setGeometry(10, 20, 100, 50);
    const QRectF r(0, 0, 30, 10);
    EXPECT_EQ(alignRect(view, r, PMRectAttributeMinX, PMRectAttributeMaxX), QRectF(110, 0, 30, 10));
    EXPECT_EQ(alignRect(view, r, PMRectAttributeMaxX, PMRectAttributeMinX), QRectF(-20, 0, 30, 10));
    EXPECT_EQ(alignRect(view, r, PMRectAttributeMaxY, PMRectAttributeMaxY), QRectF(0, 60, 30, 10));
    EXPECT_EQ(alignRect(view, r, PMRectAttributeMinX, PMRectAttributeMaxY), r);

    auto* a = new QWidget(&view);
    a->setGeometry(30, 5, 10, 10);
    auto* b = new QWidget(&view);
    b->setGeometry(5, 30, 10, 10);
    EXPECT_EQ(distanceOfSubview(view, *a, 0, 0), 30);
    EXPECT_EQ(distanceOfSubview(view, *a, 0, 3), 9223372036854775808.0);
    EXPECT_EQ(nearestSubviewWithAttribute(view, 0), b);
    EXPECT_EQ(nearestSubviewWithAttribute(view, 3), a);
    EXPECT_EQ(nearestSubviewWithAttribute(view, 9), a); // every distance equal: the first
    QWidget empty;
    EXPECT_EQ(nearestSubviewWithAttribute(empty, 0), nullptr);
}

} // namespace
