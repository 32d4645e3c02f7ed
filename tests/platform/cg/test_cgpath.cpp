/*
 * Builds small paths and reads them back through element walks, bounding boxes, hit tests and
 * conversions to and from BezierPath. Each test owns its paths, so nothing carries over from one
 * to the next. Expected numbers come from plain curve geometry, with a tolerance where arcs or
 * curve extremes are computed.
 */
#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "platform/cg/CGPath.h"

using namespace cg;
using T = CGPathElementType;

TEST(CGPath, WalkIncludesQuadraticsAndCloses) {
    CGPath p;
    p.moveToPoint({0, 0});
    p.addQuadCurveToPoint({10, 20}, {20, 0});
    p.addCurveToPoint({25, 5}, {30, 5}, {40, 0});
    p.closeSubpath();
    p.addLineToPoint({5, 5});  // starts again from the closed subpath's start
    std::vector<T> types;
    std::vector<int> counts;
    p.apply([&](const CGPathElement& e) {
        types.push_back(e.type);
        counts.push_back(pointCountOfElement(e.type));
    });
    // Five calls give six elements: the line after the close brings its own MoveToPoint.
    EXPECT_EQ(types, (std::vector<T>{T::MoveToPoint, T::AddQuadCurveToPoint, T::AddCurveToPoint,
                                     T::CloseSubpath, T::MoveToPoint, T::AddLineToPoint}));
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 0, 1, 1}));
    EXPECT_EQ(p.pointsAtIndex(1)[0], (Point{10, 20}));
}

TEST(CGPath, BoundingBoxIncludesControlPointsPathBoxDoesNot) {
    CGPath p;
    // An empty path has the null rectangle as its box, not a zero one at the origin.
    EXPECT_TRUE(rectIsNull(p.boundingBox()));
    p.moveToPoint({0, 0});
    p.addQuadCurveToPoint({10, 20}, {20, 0});
    EXPECT_EQ(p.boundingBox(), makeRect(0, 0, 20, 20));
    const Rect tight = p.pathBoundingBox();
    EXPECT_NEAR(tight.size.height, 10, 1e-9);  // a quad peaks halfway to its control point
}

TEST(CGPath, QuadraticsBecomeTheEqualCubic) {
    CGPath p;
    p.moveToPoint({0, 0});
    p.addQuadCurveToPoint({30, 30}, {60, 0});
    const BezierPath b = p.toBezierPath();
    Point pts[3];
    ASSERT_EQ(b.elementAtIndex(1, pts), BezierPathElement::CurveTo);
    // A cubic's controls lie two thirds of the way from each end to the quad's control: 0 + 2/3 ·
    // 30 = 20 and 60 − 2/3 · 30 = 40.
    EXPECT_DOUBLE_EQ(pts[0].x, 20);
    EXPECT_DOUBLE_EQ(pts[0].y, 20);
    EXPECT_DOUBLE_EQ(pts[1].x, 40);
    EXPECT_DOUBLE_EQ(pts[1].y, 20);
    EXPECT_EQ(pts[2], (Point{60, 0}));

    const BezierPath rect = BezierPath::bezierPathWithRect(makeRect(1, 2, 3, 4));
    EXPECT_EQ(CGPath::fromBezierPath(rect).toBezierPath(), rect);
}

TEST(CGPath, ContainsAndStroke) {
    CGPath p;
    p.addEllipseInRect(makeRect(0, 0, 100, 100));
    p.addEllipseInRect(makeRect(25, 25, 50, 50));
    // The second argument selects even-odd. The centre is inside both ellipses, so winding 2
    // counts as inside but an even count does not.
    EXPECT_TRUE(p.containsPoint({50, 50}, false));
    EXPECT_FALSE(p.containsPoint({50, 50}, true));
    EXPECT_TRUE(p.containsPoint({10, 50}, true));
    AffineTransform shift = AffineTransform::makeTranslation(1000, 0);
    // The transform moves the path, not the point: 1010 hits what 10 hit before.
    EXPECT_TRUE(p.containsPoint({1010, 50}, true, shift));

    CGPath line;
    line.moveToPoint({0, 0});
    line.addLineToPoint({100, 0});
    const CGPath hit = line.copyByStrokingPath(30, LineCapStyle::Round, LineJoinStyle::Round, 10);
    // Width 30 reaches 15 to each side, and the round cap reaches x = −15.
    EXPECT_TRUE(hit.containsPoint({50, 14}, false));
    EXPECT_TRUE(hit.containsPoint({-14, 0}, false));
    EXPECT_FALSE(hit.containsPoint({50, 16}, false));
}

TEST(CGPath, ArcsAndCopies) {
    CGPath p;
    p.moveToPoint({0, 0});
    p.addArc({0, 0}, 10, 0, std::numbers::pi / 2, false);
    // The arc starts at (10, 0), away from the current point, so a line joins them first.
    EXPECT_EQ(p.elementTypeAtIndex(1), T::AddLineToPoint);
    EXPECT_EQ(p.elementTypeAtIndex(2), T::AddCurveToPoint);
    EXPECT_NEAR(p.currentPoint().x, 0, 1e-9);
    EXPECT_NEAR(p.currentPoint().y, 10, 1e-9);

    CGPath corner;
    corner.moveToPoint({0, 0});
    corner.addArcToPoint({10, 0}, {10, 10}, 5);
    // Radius 5 touches the legs at (5, 0) and (10, 5): a move, a line and one curve.
    EXPECT_EQ(corner.elementCount(), 3);

    const CGPath copy = p.copy();
    EXPECT_EQ(copy, p);
    EXPECT_EQ(copy.hash(), p.hash());
    const CGPath moved = p.copyByTransformingPath(AffineTransform::makeTranslation(5, 0));
    EXPECT_FALSE(moved == p);
    EXPECT_NEAR(moved.currentPoint().x, 5, 1e-9);
}
