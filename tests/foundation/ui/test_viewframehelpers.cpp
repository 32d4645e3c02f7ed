/*
 * Checks the frame and alignment helpers on real QWidget trees, with numbers small enough to work
 * out by hand. Each test lays out a window and its children, calls a helper and compares the
 * position, rectangle or distance it returns. Two families of argument appear: small attribute
 * numbers that name one line, and PMRectAttribute bits, where one bit for x and one for y can be
 * joined. The placement helpers return an origin and move nothing; the setters are checked by
 * reading the geometry back.
 */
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
    // The panel's origin is added to other's: 100 + 70 = 170 and 50 + 100 = 150. The window has no
    // root above it, so the next check expects an empty rectangle.
    EXPECT_EQ(frameInRootView(*other), QRectF(170, 150, 60, 80));
    EXPECT_EQ(frameInRootView(window), QRectF());

    // other's centre is (200, 190) in the window; the view's min x goes to other's min x.
    EXPECT_EQ(positionWithAttribute(*view, 0, *other, 0), QPointF(170, 0));
    // Attribute 4 is the vertical centre: 190 less half the view's height, 10, gives 180, and the
    // offset 5 makes 185. The x stays at the view's own 0.
    EXPECT_EQ(positionWithAttribute(*view, 4, *other, 4, 5), QPointF(0, 185));
    EXPECT_EQ(positionWithAttribute(*view, 0, *other, 4), QPointF(0, 0)); // mixed axes: unchanged
    // The window's centre x is 200 and the view is 40 wide, so its left edge lands on 180.
    EXPECT_EQ(positionWithAttributeRelativeToSuperView(*view, 1, 1), QPointF(180, 0));
}

TEST(ViewFrameHelpers, AlignmentAndDistances) {
    QWidget view;
    view.setGeometry(10, 20, 100, 50);
    const QRectF r(0, 0, 30, 10);
    // The view spans x 10 to 110 and y 20 to 70. Only the named axis of r moves: its left edge
    // goes to 110 here, its right edge to 10 next (10 - 30 = -20), and its bottom to 70 after that
    // (70 - 10 = 60).
    EXPECT_EQ(alignRect(view, r, PMRectAttributeMinX, PMRectAttributeMaxX), QRectF(110, 0, 30, 10));
    EXPECT_EQ(alignRect(view, r, PMRectAttributeMaxX, PMRectAttributeMinX), QRectF(-20, 0, 30, 10));
    EXPECT_EQ(alignRect(view, r, PMRectAttributeMaxY, PMRectAttributeMaxY), QRectF(0, 60, 30, 10));
    EXPECT_EQ(alignRect(view, r, PMRectAttributeMinX, PMRectAttributeMaxY), r);

    auto* a = new QWidget(&view);
    a->setGeometry(30, 5, 10, 10);
    auto* b = new QWidget(&view);
    b->setGeometry(5, 30, 10, 10);
    EXPECT_EQ(distanceOfSubview(view, *a, 0, 0), 30);
    // Attributes of different axes have no distance; the answer is 2 to the power 63, so that such
    // a pair loses to a real distance.
    EXPECT_EQ(distanceOfSubview(view, *a, 0, 3), 9223372036854775808.0);
    EXPECT_EQ(nearestSubviewWithAttribute(view, 0), b);
    EXPECT_EQ(nearestSubviewWithAttribute(view, 3), a);
    EXPECT_EQ(nearestSubviewWithAttribute(view, 9), a); // every distance equal: the first
    QWidget empty;
    EXPECT_EQ(nearestSubviewWithAttribute(empty, 0), nullptr);
}

TEST(ViewFrameHelpers, PlacementByRectAttributes)
{
    QWidget window;
    window.resize(400, 400);
    auto* other = new QWidget(&window);
    other->setGeometry(100, 100, 200, 100); // lines x 100/200/300, y 100/150/200
    auto* view = new QWidget(&window);
    view->setGeometry(7, 9, 20, 10);

    struct Case {
        PMRectAttribute r1, r2;
        double dx, dy;
        QPointF expected;
    };
    // The low three bits choose the x line and the next three the y line, so 36 is 4 + 32: the
    // view's right edge on 300 gives 300 - 20 = 280, and its top meets 100. An axis that either
    // argument leaves out is not moved, and its offset is dropped too.
    const Case cases[] = {
        // 9: x line 0 on 0; the lower y bit reads line 5 (y 200), so the view's max y meets it.
        {9, 9, 0, 0, QPointF(100, 190)},
        {9, 9, 3, 4, QPointF(103, 194)},
        {36, 36, 0, 0, QPointF(280, 100)},
        {18, 18, 0, 0, QPointF(190, 145)},
        {9, 36, 0, 0, QPointF(300, 90)},    // own left on other's right, own max y on other's min y
        {9, PMRectAttributeMaxX, 5, 5, QPointF(305, 9)}, // r2 names no y: the view keeps its y
        {PMRectAttributeMinY, 9, 0, 0, QPointF(7, 190)}, // r1 names no x: that axis is left as is
        {0, 0, 0, 0, QPointF(7, 9)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(positionWithAttributeRelativeToView(*view, c.r1, *other, c.r2, c.dx, c.dy), c.expected)
            << c.r1 << " " << c.r2;

    setPositionWithAttributeRelativeToView(*view, 33, *other, 33, 1, 2);
    EXPECT_EQ(view->geometry(), QRect(101, 102, 20, 10));
}

TEST(ViewFrameHelpers, InsideOffsetKeepsTheViewInsideTheOther)
{
    QWidget window;
    window.resize(400, 400);
    auto* other = new QWidget(&window);
    other->setGeometry(100, 100, 200, 100);
    auto* view = new QWidget(&window);
    view->setGeometry(0, 0, 20, 10);
    const QRect inner = other->geometry().adjusted(5, 5, -5, -5);

    // These nine values are the pairings of one x bit (1, 2, 4) with one y bit (8, 16, 32).
    for (PMRectAttribute r : {9, 10, 12, 17, 18, 20, 33, 34, 36}) {
        const QPointF origin = positionWithAttributeInsideOffset(*view, r, *other, QPointF(5, 5));
        const QRectF placed(origin, QSizeF(view->size()));
        EXPECT_TRUE(QRectF(inner).contains(placed)) << r << " at " << origin.x() << ", " << origin.y();
    }
    // The offset points inward from the edge touched: 100 + 5 = 105 at the left, 200 - 10 - 5 =
    // 185 at the bottom. On a centre line it is ignored, as 18 shows.
    EXPECT_EQ(positionWithAttributeInsideOffset(*view, 9, *other, QPointF(5, 5)), QPointF(105, 185));
    EXPECT_EQ(positionWithAttributeInsideOffset(*view, 36, *other, QPointF(5, 5)), QPointF(275, 105));
    EXPECT_EQ(positionWithAttributeInsideOffset(*view, 18, *other, QPointF(5, 5)), QPointF(190, 145));

    setPositionWithAttributeInsideOffset(*view, 12, *other, QPointF(4, 6));
    EXPECT_EQ(view->geometry(), QRect(276, 184, 20, 10));
}

} // namespace
