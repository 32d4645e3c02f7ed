// Geometry: frame and position, moves with undo, lock ratio, the iOS y position, the legacy
// segment and its line ↔ curve conversion, hit tests, connectors.
#include "PathModelFakes.h"

#include "pathmodel/PMPathContainer.h"
#include "platform/cg/GraphicsContext.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

using Container = PMPathContainer;

// Changes frames, control points and connections of small containers and checks the numbers that
// follow. line builds a two-point segment, and a bare Container with a frame serves where no path
// is needed. Coordinates run upwards, so a frame's origin is its lower left corner. Tests that
// need undo, reports or a canvas height attach the container to the fake canvas first.
class PMPathContainerGeometry : public PathModelTest {};

std::shared_ptr<Container> line(cg::Point a, cg::Point b) {
    const cg::Point points[2] = {a, b};
    return Container::containerWithPathType(0, points);
}

TEST_F(PMPathContainerGeometry, FrameGivesPositionBoundsAndCorners) {
    Container c;
    c.setFrame({{10, 20}, {100, 50}});
    EXPECT_EQ(c.position(), (cg::Point{60, 45}));
    EXPECT_EQ(c.bounds(), (cg::Rect{{0, 0}, {100, 50}}));
    // The corners run clockwise from the origin: lower left, upper left, upper right, lower right.
    // The hit tests below answer with these indices.
    EXPECT_EQ(c.boundControlPoints()[0], (cg::Point{10, 20}));
    EXPECT_EQ(c.boundControlPoints()[1], (cg::Point{10, 70}));
    EXPECT_EQ(c.boundControlPoints()[2], (cg::Point{110, 70}));
    EXPECT_EQ(c.boundControlPoints()[3], (cg::Point{110, 20}));
    EXPECT_EQ(c.frame(), (cg::Rect{{10, 20}, {100, 50}}));
}

// A displacement leaves the frame behind, so a caller that wants both moved has to set the frame
// as well.
TEST_F(PMPathContainerGeometry, DisplacementMovesOnlyThePoints) {
    auto c = line({0, 0}, {10, 0});
    c->setFrame({{0, 0}, {10, 10}});
    c->addPositionDisplacement({5, 5});
    EXPECT_EQ(c->controlPoints(), (std::vector<cg::Point>{{5, 5}, {15, 5}}));
    EXPECT_EQ(c->frame(), (cg::Rect{{0, 0}, {10, 10}}));
}

TEST_F(PMPathContainerGeometry, BoundsOfALineWithBorder) {
    auto c = line({0, 0}, {10, 0});
    c->setBorderWidth(2);
    // Half of the border width of 2 lies on either side of the line: x runs from -1 to 11, y from
    // -1 to 1. width includes the border, the global position does not.
    EXPECT_EQ(c->bezierPathBounds(), (cg::Rect{{-1, -1}, {12, 2}}));
    EXPECT_EQ(c->positionInGlobalFrame(), (cg::Point{0, 0}));
    EXPECT_EQ(c->width(), 12.0);
}

TEST_F(PMPathContainerGeometry, SegmentPaths) {
    auto l = line({0, 0}, {10, 0});
    EXPECT_EQ(l->bezierPath().elementCount(), 3); // move, line, line back
    auto curve = Container::containerWithPathType(1);
    const cg::BezierPath p = curve->bezierPath();
    ASSERT_EQ(p.elementCount(), 3); // move, curve, move to the end
    cg::Point pts[3];
    EXPECT_EQ(p.elementAtIndex(2, pts), cg::BezierPathElement::MoveTo);
    EXPECT_EQ(pts[0], (cg::Point{250, 220}));
    EXPECT_TRUE(Container::containerWithPathType(5)->bezierPath().isEmpty());
}

TEST_F(PMPathContainerGeometry, XPosIsUndoableAsMove) {
    auto c = attach(line({0, 0}, {10, 5}));
    int frameAnnouncements = 0;
    auto o = c->observe(QStringLiteral("frame"), 0, [&](const QString&, ns::Object*, const ns::Change&) {
        ++frameAnnouncements;
    });
    c->setXPos(40);
    // Ends the event before the reports are read and the change is undone. The y change below gets
    // its own event, so each undo takes back one move.
    endEvent();
    EXPECT_EQ(c->xPos(), 40.0);
    EXPECT_EQ(canvas->reports, (std::vector<std::int32_t>{4}));
    EXPECT_EQ(undo->undoActionName(), "Move");
    EXPECT_GE(frameAnnouncements, 1);
    undo->undo();
    EXPECT_EQ(c->xPos(), 0.0);
    c->setYPos(-3);
    endEvent();
    EXPECT_EQ(c->yPos(), -3.0);
    undo->undo();
    EXPECT_EQ(c->yPos(), 0.0);
}

// The ratio follows the frame in force. Width 200 on 100 by 50 gives height 100. Setting the whole
// frame to 300 by 20 is not constrained but renews the ratio, so height 40 gives 40 * 300 / 20 =
// 600.
TEST_F(PMPathContainerGeometry, LockRatio) {
    Container c;
    c.setFrame({{0, 0}, {100, 50}});
    c.setLockRatioEnabled(true);
    c.setWidth(200);
    EXPECT_EQ(c.frame().size, (cg::Size{200, 100}));
    c.setPathFrameInGlobalFrame({{0, 0}, {300, 20}});
    EXPECT_EQ(c.frame().size, (cg::Size{300, 20}));
    c.setHeight(40);
    EXPECT_EQ(c.frame().size, (cg::Size{600, 40}));
}

// A zero side leaves no usable ratio, so the other side is kept: width 100 leaves height 50, and
// height 30 leaves width 100. A NaN width is ignored.
TEST_F(PMPathContainerGeometry, LockRatioWithoutWidthNeverStoresNaN) {
    Container c;
    c.setFrame({{0, 0}, {0, 50}});
    c.setLockRatioEnabled(true);
    EXPECT_TRUE(std::isfinite(c.lockRatioYToX()));
    c.setWidth(100);
    EXPECT_EQ(c.frame().size, (cg::Size{100, 50}));
    c.setFrame({{0, 0}, {100, 0}});
    c.setHeight(30);
    EXPECT_EQ(c.frame().size, (cg::Size{100, 30}));
    c.setWidth(NAN);
    EXPECT_EQ(c.frame().size, (cg::Size{100, 30}));
}

TEST_F(PMPathContainerGeometry, YPositionForIOS) {
    const cg::Point points[2] = {{0, 100}, {10, 150}};
    auto c = attach(Container::containerWithPathType(0, points));
    EXPECT_EQ(c->yPos(), 100.0);
    EXPECT_EQ(c->height(), 50.0);
    // The distance from the canvas top to the shape's top: 768 - 100 - 50 = 618, with the fake
    // canvas 768 high. The setter solves the same equation: 768 - 18 - 50 = 700.
    EXPECT_EQ(c->yPosInvertIfIOS(), 618.0);
    c->setYPosInvertIfIOS(18);
    EXPECT_EQ(c->yPos(), 700.0);
    // With generator type 1 the value is yPos itself, without inversion.
    canvas->generator->type = 1;
    EXPECT_EQ(c->yPosInvertIfIOS(), 700.0);
    // Without a canvas the code type counts as iOS and the height as 0.
    auto lone = Container::containerWithPathType(0, points);
    EXPECT_EQ(lone->yPosInvertIfIOS(), -150.0);
}

TEST_F(PMPathContainerGeometry, CanvasHeightChangeKeepsDistanceFromTop) {
    const cg::Point points[2] = {{0, 100}, {10, 150}};
    auto c = attach(Container::containerWithPathType(0, points));
    // The distance must be saved while the old height is in force; saved later, it would be
    // measured against 1000. Restoring puts yPos at 332.
    c->saveCurrentYPos();
    canvas->height = 1000;
    c->restoreYPos();
    EXPECT_EQ(c->yPosInvertIfIOS(), 618.0);
    EXPECT_EQ(c->yPos(), 1000.0 - 618 - 50);
}

TEST_F(PMPathContainerGeometry, LineToCurveAndBack) {
    auto c = line({100, 100}, {200, 100});
    c->setPathType(1);
    // The new inner points lie at 0.3 and 0.6 of the chord, which is 100 long here.
    EXPECT_EQ(c->controlPoints(), (std::vector<cg::Point>{{100, 100}, {130, 100}, {160, 100}, {200, 100}}));
    EXPECT_EQ(c->controlPointAttributes().size(), 4u);
    c->setPathType(0);
    EXPECT_EQ(c->controlPoints(), (std::vector<cg::Point>{{100, 100}, {200, 100}}));
    c->setPoint({300, 100}, 1);
    c->setPathType(1);
    ASSERT_EQ(c->controlPoints().size(), 4u);
    EXPECT_NEAR(c->controlPoints()[1].x, 160, 1e-4); // 0.3 of the longer chord
    // 0.6 of the chord, now 200 long: 100 + 120 = 220.
    EXPECT_NEAR(c->controlPoints()[2].x, 220, 1e-4);
    EXPECT_NEAR(c->controlPoints()[1].y, 100, 1e-4);
}

TEST_F(PMPathContainerGeometry, SamePathTypeRecordsNothing) {
    auto c = line({0, 0}, {1, 1});
    c->setPathType(0);
    EXPECT_FALSE(c->previousPathRelativePoint());
    EXPECT_EQ(c->controlPoints().size(), 2u);
}

TEST_F(PMPathContainerGeometry, ControlPointBounds) {
    auto c = line({1, 2}, {1, 9});
    // Both points have x = 1, yet the width is reported as 1 and not 0. Without points the answer
    // is a 1 by 1 rect.
    EXPECT_EQ(c->boundsOfAllControlPoints(), (cg::Rect{{1, 2}, {1, 7}}));
    Container empty;
    EXPECT_EQ(empty.boundsOfAllControlPoints(), (cg::Rect{{0, 0}, {1, 1}}));
    EXPECT_EQ(c->indexesOfControlPointInRect({{0, 0}, {5, 5}}), ns::IndexSet{0});
}

TEST_F(PMPathContainerGeometry, HandleHitTests) {
    Container c;
    c.setFrame({{0, 0}, {100, 100}});
    // A point just off corner 2 at (100, 100) still hits; four points away it misses.
    EXPECT_EQ(c.pointInBoundControlRect({102, 101}), 2);
    EXPECT_EQ(c.pointInBoundControlRect({104, 100}), ns::NotFound);
    EXPECT_EQ(Container::rectAttributeForBoundControlPointIndex(7), 0);
    EXPECT_EQ(Container::rectAttributeForBoundControlPointIndex(1), 33);
    cg::Point d;
    // The nearest corner is 3, at (100, 0). The displacement is the point minus the corner: (90 -
    // 100, 5 - 0).
    EXPECT_EQ(c.attributeForShortestBoundControlToPoint({90, 5}, &d), 12);
    EXPECT_EQ(d, (cg::Point{-10, 5}));
    auto l = line({0, 0}, {50, 0});
    EXPECT_EQ(l->pointInControlRect({49, 2}), 1);
    EXPECT_EQ(l->pointInControlRect({25, 0}), ns::NotFound);
}

TEST_F(PMPathContainerGeometry, TapTargetReachesSevenAndAHalfPoints) {
    auto c = line({0, 0}, {100, 0});
    EXPECT_TRUE(c->pathContainPoints({50, 7}));
    EXPECT_FALSE(c->pathContainPoints({50, 8}));
    EXPECT_FALSE(Container::tapTargetForPath(std::nullopt));
}

TEST_F(PMPathContainerGeometry, JoinedSegmentsShareTheirPoint) {
    auto first = line({0, 0}, {10, 0});
    auto second = line({10, 0}, {20, 5});
    // Point type 2 names the end of first and 1 the start of second. One call links both sides,
    // and disconnecting one side later clears both.
    first->connectFrom(2, second, 1, false);
    EXPECT_EQ(first->lastConnectedPathContainer(), second);
    EXPECT_EQ(second->firstConnectedPathContainer(), first);
    first->setPoint({12, 3}, 1);
    EXPECT_EQ(second->controlPoints()[0], (cg::Point{12, 3}));
    EXPECT_EQ(second->otherConnecterBeside(first.get()), nullptr);
    first->disconnectConnectorAt(2);
    EXPECT_FALSE(first->lastConnectedPathContainer());
    EXPECT_FALSE(second->firstConnectedPathContainer());
    EXPECT_EQ(second->firstConnectedContainerOtherContainerPointType(), 0);
}

TEST_F(PMPathContainerGeometry, SnappingConnectMovesTheStart) {
    auto first = line({0, 0}, {10, 0});
    auto second = line({50, 50}, {60, 60});
    second->connectFrom(1, first, 2, true);
    EXPECT_EQ(second->controlPoints()[0], (cg::Point{10, 0}));
}

TEST_F(PMPathContainerGeometry, MirroredCopyOfTheSameClass) {
    auto c = line({0, 0}, {10, 0});
    c->controlPointAttributes()[0]->savePoint({0, 0}, {{0, 0}, {10, 10}}, 9, 2, false);
    auto m = c->mirrorHorizontalPathContainer();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->className(), "PMPathContainer");
    // Mirroring turns 9 into 12 one way and into 33 the other, the values the hit tests get for
    // corners 3 and 1. The second copy starts from 9 again, so the source is unaltered.
    EXPECT_EQ(m->controlPointAttributes()[0]->rectAttribute(), 12);
    EXPECT_EQ(c->mirrorVerticalPathContainer()->controlPointAttributes()[0]->rectAttribute(), 33);
}

TEST_F(PMPathContainerGeometry, OverlayDrawsKnobsAndFrame) {
    auto c = attach(line({10, 10}, {50, 40}));
    c->setFrame({{10, 10}, {40, 30}});
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    cg::GraphicsContext context(&painter, 64, false);
    c->setNeedDisplay(true, context);
    painter.end();
    // A knob is a white circle with a black rim at each point; the frame outline is blue.
    const QColor knob = image.pixelColor(10, 64 - 10 - 1);
    EXPECT_GT(knob.alpha(), 0);
    bool blue = false;
    // The frame's top edge is at y = 10 + 30 = 40, which is row 64 - 40 = 24 because the image
    // counts rows downwards. Columns 15 to 44 keep clear of the knobs around x = 10 and 50.
    for (int x = 15; x < 45 && !blue; ++x)
        blue = image.pixelColor(x, 64 - 40).blue() > 0 && image.pixelColor(x, 64 - 40).red() == 0;
    EXPECT_TRUE(blue);
}

} // namespace
