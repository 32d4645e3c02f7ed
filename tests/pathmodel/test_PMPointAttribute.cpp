/*
 * Checks points stored as fractions of a frame, measured from one of its corners, and curve
 * handles stored relative to the line between a segment's ends. Saving turns a position into
 * factors; loading applies them to a new frame, four free corners or a new pair of ends. The
 * corner codes are 33 upper left, 36 upper right, 9 lower left and 12 lower right, with y growing
 * upwards. A save has to come before a useful load, as a fresh attribute gives the origin. Frames
 * without size, copies and archives are covered too.
 */
#include "pathmodel/PMPointAttribute.h"

#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectAttributeNear(cg::Point a, cg::Point b, double eps = 1e-9) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST(PMPointAttribute, FreshAttributeLoadsOrigin) {
    PMPointAttribute a;
    EXPECT_EQ(a.distanceType(), 0);
    // The frame starts at (10, 10), so (0, 0) is a fixed answer for an unsaved attribute and not
    // the frame's own corner.
    EXPECT_EQ(a.loadPointForFrame({{10, 10}, {100, 100}}), (cg::Point{0, 0}));
    EXPECT_EQ(a.loadPointFrame({0, 10}, {10, 10}, {0, 0}, {10, 0}, 33), (cg::Point{0, 0}));
}

TEST(PMPointAttribute, LoadsForNewFrames) {
    PMPointAttribute a;
    // From the lower left corner the point lies at 0.25 of the width and 0.4 of the height. In the
    // 200 by 50 frame that gives (50, 20).
    a.savePoint({25, 40}, {{0, 0}, {100, 100}}, 9, 2, false);
    const struct {
        cg::Rect frame;
        cg::Point expected;
    } cases[] = {
        {{{0, 0}, {200, 50}}, {50, 20}},
        {{{10, 10}, {100, 100}}, {35, 50}},
        {{{0, 0}, {100, 100}}, {25, 40}},
    };
    for (const auto& c : cases)
        expectAttributeNear(a.loadPointForFrame(c.frame), c.expected);
}

TEST(PMPointAttribute, EveryCornerRoundTripsAndScales) {
    const cg::Rect f{{10, 20}, {100, 50}};
    const cg::Rect g{{-40, 0}, {200, 25}};
    for (PMRectAttribute corner : {9, 12, 33, 36}) {
        PMPointAttribute a;
        // The point is halfway across f and 0.2 of the way up, (30 - 20) / 50. Measured from an
        // upper corner the distance is 0.8 of the height, but the loaded point must be the same.
        a.savePoint({60, 30}, f, corner, 2, false);
        expectAttributeNear(a.loadPointForFrame(f), {60, 30});
        // Fractions of the frame, whichever corner they are measured from.
        expectAttributeNear(a.loadPointForFrame(g), {-40 + 0.5 * 200, 0 + 0.2 * 25});
    }
}

TEST(PMPointAttribute, PointOnCornerAxisOfDegenerateFrame) {
    PMPointAttribute a;
    // The point lies on the corner's x; the frame has no width.
    a.savePoint({0, 5}, {{0, 0}, {0, 10}}, 9, 2, false);
    // Distance and width are both zero here, and dividing them would give NaN. The factor is 0
    // instead, so the point stays on the corner's x, while y keeps its half: 5 of 10 becomes 10 of
    // 20.
    EXPECT_EQ(a.xFactor(), 0.0);
    const cg::Point p = a.loadPointForFrame({{7, 0}, {300, 20}});
    EXPECT_EQ(p.x, 7.0);
    EXPECT_EQ(p.y, 10.0);
}

TEST(PMPointAttribute, PointOffDegenerateFrameNeverGivesNaN) {
    PMPointAttribute a;
    a.savePoint({5, 5}, {{0, 0}, {0, 0}}, 9, 2, true);
    // The point is 5 away from a frame of no size, so no fraction describes it. Only finite
    // results are required, not a certain position.
    const cg::Point p = a.loadPointForFrame({{0, 0}, {100, 100}});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    const cg::Point q = a.loadPointFrame({0, 100}, {100, 100}, {0, 0}, {100, 0}, 9);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

TEST(PMPointAttribute, QuadrilateralEqualToFrameGivesSavedPoint) {
    PMPointAttribute a;
    const cg::Rect f{{0, 0}, {100, 50}};
    a.savePoint({30, 20}, f, 9, 2, true);
    const cg::Point tl{0, 50}, tr{100, 50}, bl{0, 0}, br{100, 0};
    // The four corners match the saved frame, so the point must come back whichever corner is
    // asked for, not just the 9 it was saved against.
    for (PMRectAttribute m : {33, 36, 9, 12})
        expectAttributeNear(a.loadPointFrame(tl, tr, bl, br, m), {30, 20});
    // 18 names no corner, and such a load gives the origin.
    EXPECT_EQ(a.loadPointFrame(tl, tr, bl, br, 18), (cg::Point{0, 0}));
}

TEST(PMPointAttribute, DraggedCornerIsFollowed) {
    PMPointAttribute a;
    a.savePoint({50, 50}, {{0, 0}, {100, 100}}, 9, 2, true);
    // The upper-right corner dragged out to (200, 200): the centre follows the two edges
    // that meet there.
    const cg::Point p = a.loadPointFrame({0, 100}, {200, 200}, {0, 0}, {100, 0}, 36);
    EXPECT_GT(p.x, 50);
    EXPECT_GT(p.y, 50);
}

TEST(PMPointAttribute, QuadrilateralSaveOnlyAgainstOppositeAttribute) {
    PMPointAttribute a;
    a.savePoint({30, 20}, {{0, 0}, {100, 50}}, 9, 2, false);
    const double fx = a.xFactor();
    a.savePoint({80, 10}, {0, 50}, {100, 50}, {0, 0}, {100, 0}, 9); // opposite of 9 is 36 ≠ 9
    EXPECT_EQ(a.point(), (cg::Point{30, 20}));
    EXPECT_EQ(a.xFactor(), fx);
    // The save is accepted because the stored 9 is opposite to 36, and it replaces the stored
    // corner. From the upper right the new point is (100 - 80) / 100 = 0.2 across and (50 - 10) /
    // 50 = 0.8 down.
    a.savePoint({80, 10}, {0, 50}, {100, 50}, {0, 0}, {100, 0}, 36); // opposite of 36 is 9
    EXPECT_EQ(a.point(), (cg::Point{80, 10}));
    EXPECT_EQ(a.rectAttribute(), 36);
    EXPECT_NEAR(a.xFactor(), 0.2, 1e-6);
    EXPECT_NEAR(a.yFactor(), 0.8, 1e-6);
}

TEST(PMPointAttribute, CopyHasNoPerCornerFactors) {
    PMPointAttribute a;
    a.savePoint({30, 20}, {{0, 0}, {100, 50}}, 12, 2, true);
    const auto c = a.copyAttribute();
    EXPECT_EQ(c->point(), a.point());
    EXPECT_EQ(c->rectAttribute(), 12);
    EXPECT_EQ(c->xFactor(), a.xFactor());
    EXPECT_EQ(c->distanceType(), 2);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c->xFactors()[i], 0.0);
        EXPECT_EQ(c->yFactors()[i], 0.0);
    }
}

TEST(PMPointAttribute, ShortestCornerPrefersEarlierOnTie) {
    const cg::Point corners[4] = {{0, 10}, {10, 10}, {0, 0}, {10, 0}};
    cg::Point d;
    // All four corners are equally far from (5, 5), so the first in the array wins. The offset
    // runs from that corner to the point: 5 - 0 and 5 - 10.
    EXPECT_EQ(PMPointAttribute::attributeForShortestBoundControlToPoint({5, 5}, corners, &d), 33);
    EXPECT_EQ(d, (cg::Point{5, -5}));
    EXPECT_EQ(PMPointAttribute::attributeForShortestBoundControlToPoint({9, 1}, corners), 12);
}

TEST(PMPointAttribute, ArchiveKeepsPointAttributeTypeAndNarrowedFactors) {
    auto a = std::make_shared<PMPointAttribute>();
    // The height of 300 makes the y factor 40 / 300, which single precision cannot hold exactly,
    // so the narrowing shows. The x factor 0.25 would survive unchanged.
    a->savePoint({25, 40}, {{0, 0}, {100, 300}}, 9, 2, false);
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(a));
    ns::Error error;
    auto b = std::dynamic_pointer_cast<PMPointAttribute>(ns::KeyedUnarchiver::unarchiveObjectWithData(data, &error));
    ASSERT_TRUE(b) << error.description.toStdString();
    EXPECT_EQ(b->point(), (cg::Point{25, 40}));
    EXPECT_EQ(b->rectAttribute(), 9);
    EXPECT_EQ(b->distanceType(), 2);
    // The factors are written in single precision and read back, so a decoded attribute loads
    // where it was saved instead of on its corner.
    EXPECT_EQ(b->yFactor(), double(float(40.0 / 300)));
    EXPECT_NEAR(b->loadPointForFrame({{0, 0}, {100, 300}}).y, 40, 1e-4);
}

TEST(PMPathRelativePoint, HandlesFollowTheChord) {
    PMPathRelativePoint r;
    r.saveWithOriginalPoints({{0, 0}, {10, 10}, {20, 10}, {30, 0}}, 1);
    // The line between the ends turns a quarter to the left and doubles from 30 to 60. The handle
    // (10, 10) turns to (-10, 10) and doubles to (-20, 20).
    const auto points = r.loadRelativePoints({0, 0}, {0, 60});
    ASSERT_TRUE(points);
    ASSERT_EQ(points->size(), 4u);
    EXPECT_NEAR((*points)[1].x, -20, 1e-4);
    EXPECT_NEAR((*points)[1].y, 20, 1e-4);
    EXPECT_NEAR((*points)[2].x, -20, 1e-4);
    EXPECT_NEAR((*points)[2].y, 40, 1e-4);
    EXPECT_EQ((*points)[3], (cg::Point{0, 60}));
}

TEST(PMPathRelativePoint, LineAndOtherTypes) {
    PMPathRelativePoint r;
    r.saveWithOriginalPoints({{0, 0}, {5, 5}}, 0);
    EXPECT_EQ(r.loadRelativePoints({1, 1}, {2, 2}), (std::vector<cg::Point>{{1, 1}, {2, 2}}));
    // The same object is saved again with an unknown type, so the line stored before must not
    // linger: loading gives no points at all.
    r.saveWithOriginalPoints({}, 7);
    EXPECT_FALSE(r.loadRelativePoints({1, 1}, {2, 2}));
}

TEST(PMPathRelativePoint, ChordOfNoLengthStaysFinite) {
    PMPathRelativePoint r;
    // Both ends are (3, 3), so the length the handles are measured against is zero. Loading must
    // still give points, without NaN or infinity.
    r.saveWithOriginalPoints({{3, 3}, {10, 10}, {20, 10}, {3, 3}}, 1);
    const auto points = r.loadRelativePoints({0, 0}, {10, 0});
    ASSERT_TRUE(points);
    for (const cg::Point& p : *points)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

} // namespace
