// Layers of joined legacy segments: appending, the builders from a frame, the corner points,
// the walk over joined segments, and the older documents that store layers this way.
#include "PathModelFakes.h"

#include "pathmodel/PMPathGroup.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "support/PathOutlineText.h"

#include <algorithm>

namespace {

using LegacyPoints = std::vector<cg::Point>;

class PMPathGroupLegacy : public PathModelTest {};

// The line tool's steps: each segment runs on from where the path ends, and the layer draws
// them as one stroke; taking the last segment away gives the path before it back.
TEST_F(PMPathGroupLegacy, SegmentsAddedPointByPointDrawOneStroke) {
    auto g = PMPathGroup::pathLineWithPoint({10, 10}, {0, 0, 800, 600});
    EXPECT_EQ(pathOutlineText(g->bezierPath()), "M10,10 L10,10");
    g->setPoint({50, 10}, 1);
    EXPECT_EQ(pathOutlineText(g->bezierPath()), "M10,10 L50,10");
    auto second = g->addPathContainerUsingLastControlPoint({50, 50}, 0);
    EXPECT_EQ(second->controlPoints(), (LegacyPoints{{50, 10}, {50, 50}})) << "starts at the path's end";
    EXPECT_EQ(pathOutlineText(g->bezierPath()), "M10,10 L50,10 L50,50");
    g->addPathContainerUsingLastControlPoint({100, 100}, 0);
    EXPECT_EQ(pathOutlineText(g->bezierPath()), "M10,10 L50,10 L50,50 L100,100");
    // Moving a shared point moves both segments that meet there.
    g->setPoint({60, 60}, 3);
    EXPECT_EQ(pathOutlineText(g->bezierPath()), "M10,10 L50,10 L60,60 L100,100");

    EXPECT_TRUE(g->removeLastPathContainer());
    EXPECT_EQ(pathOutlineText(g->bezierPath()), "M10,10 L50,10 L60,60");
    EXPECT_EQ(g->controlPoints().size(), 4u);
    EXPECT_FALSE(second->lastConnectedPathContainer()) << "the removed segment is unjoined";
    EXPECT_TRUE(g->removeLastPathContainer());
    EXPECT_FALSE(g->removeLastPathContainer()) << "the first segment stays";
    EXPECT_EQ(pathOutlineText(g->bezierPath()), "M10,10 L50,10");

    // A segment that does not start at the path's end starts a subpath of its own; a loop of
    // segments joined back to the first is closed.
    g->addPathContainerUsingControlPoints({{200, 200}, {250, 200}}, 0);
    EXPECT_EQ(pathOutlineText(g->bezierPath()), "M10,10 L50,10 M200,200 L250,200");
    auto loop = PMPathGroup::pathLineWithPoint({0, 0}, {0, 0, 800, 600});
    loop->setLegacyPathContainers(PMPathGroup::rectPathContainersWithFrame({0, 0, 10, 20}, {0, 0, 800, 600}));
    EXPECT_EQ(pathOutlineText(loop->bezierPath()), "M0,0 L0,20 L10,20 L10,0 L0,0 Z");
}

TEST_F(PMPathGroupLegacy, AppendingJoinsTheNewSegmentToTheLastOne) {
    auto g = PMPathGroup::pathLineWithPoint({10, 10}, {0, 0, 800, 600});
    const auto first = g->legacyPathContainers().front();
    auto next = g->addPathContainerUsingLastControlPoint({50, 50}, 0);
    ASSERT_EQ(g->legacyPathContainers().size(), 2u);
    EXPECT_EQ(g->legacyPathContainers().back(), next);
    EXPECT_EQ(next->firstConnectedPathContainer(), first);
    EXPECT_EQ(next->firstConnectedContainerOtherContainerPointType(), 2);
    EXPECT_EQ(first->lastConnectedPathContainer(), next);
    EXPECT_EQ(next->controlPoints().back(), (cg::Point{50, 50}));
    // The layer's points are the segments' points, in order.
    ASSERT_EQ(g->controlPoints().size(), 4u);
    EXPECT_EQ(g->controlPoints()[0], (cg::Point{10, 10}));
    EXPECT_EQ(g->controlPoints()[3], (cg::Point{50, 50}));
    EXPECT_EQ(g->controlPointAttributes().size(), 4u);
    EXPECT_TRUE(g->bezierPath().containsPoint({50, 50}) || !g->bezierPath().isEmpty());

    // A curve given all four points takes them; a wrong number keeps its initial points.
    const LegacyPoints curve{{50, 50}, {60, 70}, {80, 70}, {90, 50}};
    auto c = g->addPathContainerUsingControlPoints(curve, 1);
    EXPECT_EQ(c->controlPoints(), curve);
    EXPECT_EQ(c->firstConnectedPathContainer(), next);
    auto kept = g->addPathContainerUsingControlPoints({{1, 1}}, 1);
    EXPECT_EQ(kept->controlPoints(), PMPathContainer::containerWithPathType(1)->controlPoints());
    EXPECT_EQ(g->controlPoints().size(), 12u);
}

TEST_F(PMPathGroupLegacy, SettingAPointMovesItsSegment) {
    auto g = PMPathGroup::pathLineWithPoint({10, 10}, {});
    g->addPathContainerUsingLastControlPoint({50, 50}, 0);
    g->setPoint({70, 20}, 3);
    EXPECT_EQ(g->legacyPathContainers()[1]->controlPoints()[1], (cg::Point{70, 20}));
    EXPECT_EQ(g->controlPoints()[3], (cg::Point{70, 20}));
    const cg::BezierPath path = g->bezierPath();
    const auto& drawn = path.points();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), cg::Point{70, 20}), drawn.end());
}

TEST_F(PMPathGroupLegacy, CornerPoints) {
    struct Case {
        PMRectAttribute corner;
        LegacyPoints expected;
    };
    // From (0, 0) with radii 10 and 20.
    const Case cases[] = {
        {9, {{-5, 0}, {-10, 10}, {-10, 20}}},
        {12, {{0, -10}, {-5, -20}, {-10, -20}}},
        {33, {{0, 10}, {5, 20}, {10, 20}}},
        {36, {{5, 0}, {10, -10}, {10, -20}}},
        {18, {{0, 0}, {0, 0}, {0, 0}}}, // not a corner: the point three times
    };
    for (const Case& c : cases)
        EXPECT_EQ(PMPathGroup::pointsFromPoint({0, 0}, 10, 20, c.corner), c.expected) << "corner " << c.corner;
    EXPECT_EQ(PMPathGroup::pointsFromPoint({0, 0}, 10, 9), (LegacyPoints{{-5, 0}, {-10, 5}, {-10, 10}}));
}

TEST_F(PMPathGroupLegacy, BuildersFromAFrameMakeClosedLoops) {
    const cg::Rect reference{0, 0, 800, 600};
    const auto rect = PMPathGroup::rectPathContainersWithFrame({0, 0, 10, 20}, reference);
    ASSERT_EQ(rect.size(), 4u);
    const LegacyPoints rectPoints[] = {{{0, 0}, {0, 20}}, {{0, 20}, {10, 20}}, {{10, 20}, {10, 0}}, {{10, 0}, {0, 0}}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rect[i]->controlPoints(), rectPoints[i]) << "line " << i;
        EXPECT_EQ(rect[i]->frame(), reference);
    }

    const auto oval = PMPathGroup::circlePathContainersWithFrame({0, 0, 100, 50}, reference);
    ASSERT_EQ(oval.size(), 4u);
    EXPECT_EQ(oval[0]->controlPoints(), (LegacyPoints{{50, 0}, {25, 0}, {0, 12.5}, {0, 25}}));
    EXPECT_EQ(oval[3]->controlPoints().back(), (cg::Point{50, 0}));

    const auto rounded = PMPathGroup::roundedrectPathContainersWithFrame({0, 0, 100, 100}, 10, reference);
    ASSERT_EQ(rounded.size(), 8u);
    EXPECT_EQ(rounded[0]->controlPoints(), (LegacyPoints{{0, 10}, {0, 90}}));
    EXPECT_EQ(rounded[1]->controlPoints(), (LegacyPoints{{0, 90}, {0, 95}, {5, 100}, {10, 100}}));
    EXPECT_EQ(rounded[7]->controlPoints().back(), (cg::Point{0, 10}));

    // Each segment's first point is joined to the last point of the one before, and the
    // first to the last.
    for (const auto* loop : {&rect, &oval, &rounded}) {
        const std::size_t n = loop->size();
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ((*loop)[i]->firstConnectedPathContainer(), (*loop)[(i + n - 1) % n]);
            EXPECT_EQ((*loop)[i]->lastConnectedPathContainer(), (*loop)[(i + 1) % n]);
        }
    }
}

TEST_F(PMPathGroupLegacy, WalkingJoinedSegments) {
    auto g = PMPathGroup::make();
    // A segment joined to nothing: the walk ends at once.
    g->startEnumeratePathContainersFromPathContainer(PMPathContainer::containerWithPathType(0));
    EXPECT_FALSE(g->nextPathContainer());
    g->endEnumeratePathContainers();

    // A closed loop: the others in order towards the start's first point, then nil.
    const auto loop = PMPathGroup::rectPathContainersWithFrame({0, 0, 10, 20}, {});
    g->startEnumeratePathContainersFromPathContainer(loop[0]);
    EXPECT_TRUE(g->isEnumeratingPathContainers());
    EXPECT_EQ(g->nextPathContainer(), loop[3]);
    EXPECT_EQ(g->nextPathContainer(), loop[2]);
    EXPECT_EQ(g->nextPathContainer(), loop[1]);
    EXPECT_FALSE(g->nextPathContainer());
    g->endEnumeratePathContainers();
    EXPECT_FALSE(g->nextPathContainer());

    // An open chain walked from its middle: back to its start, then from the middle forward.
    auto chain = PMPathGroup::pathLineWithPoint({0, 0}, {});
    const auto b = chain->addPathContainerUsingLastControlPoint({10, 0}, 0);
    const auto c = chain->addPathContainerUsingLastControlPoint({20, 0}, 0);
    const auto a = chain->legacyPathContainers()[0];
    chain->startEnumeratePathContainersFromPathContainer(b);
    EXPECT_EQ(chain->nextPathContainer(), a);
    EXPECT_EQ(chain->nextPathContainer(), c);
    EXPECT_FALSE(chain->isEnumeratingFromFirstPoint());
    EXPECT_FALSE(chain->nextPathContainer());
}

TEST_F(PMPathGroupLegacy, ReconnectingJoinsEverySegmentToTheOneBefore) {
    auto g = PMPathGroup::make();
    PMPathGroup::ContainerList lines{PMPathContainer::containerWithPathType(0), PMPathContainer::containerWithPathType(0),
                                     PMPathContainer::containerWithPathType(1)};
    g->setLegacyPathContainers(lines);
    lines[1]->disconnectConnectorAt(1);
    EXPECT_FALSE(lines[1]->firstConnectedPathContainer());
    g->reconnectAllConnectors();
    EXPECT_EQ(lines[1]->firstConnectedPathContainer(), lines[0]);
    EXPECT_EQ(lines[2]->firstConnectedPathContainer(), lines[1]);
    EXPECT_FALSE(lines[0]->firstConnectedPathContainer());
}

// Older documents store a layer's segments where newer ones store its elements; reading
// them back keeps the segments, their points and their joins, and writing keeps them too.
TEST_F(PMPathGroupLegacy, LayersOfSegmentsSurviveTheArchive) {
    auto g = PMPathGroup::pathLineWithPoint({10, 10}, {0, 0, 800, 600});
    g->setPoint({0, 0}, 0);
    g->addPathContainerUsingControlPoints({{10, 10}, {20, 30}, {40, 30}, {50, 10}}, 1);
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(g));
    auto back = std::dynamic_pointer_cast<PMPathGroup>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->legacyPathContainers().size(), 2u);
    EXPECT_TRUE(back->pathContainers().empty());
    EXPECT_EQ(back->controlPoints(), g->controlPoints());
    EXPECT_EQ(back->legacyPathContainers()[1]->pathType(), 1);
    EXPECT_EQ(back->legacyPathContainers()[1]->firstConnectedPathContainer(), back->legacyPathContainers()[0]);
    EXPECT_EQ(back->bezierPath(), g->bezierPath());

    // A segment listed twice (a damaged or hostile file) is read once.
    ns::Array twice{ns::Value(g->legacyPathContainers()[0]), ns::Value(g->legacyPathContainers()[1]),
                    ns::Value(g->legacyPathContainers()[0])};
    auto damaged = PMPathGroup::make();
    damaged->initWithProperties({{QStringLiteral("pathContainers"),
                                  ns::KeyedArchiver::archivedDataWithRootObject(ns::Value::orderedSet(twice))}});
    EXPECT_EQ(damaged->legacyPathContainers().size(), 2u);
    EXPECT_NE(damaged->legacyPathContainers()[0]->firstConnectedPathContainer(), damaged->legacyPathContainers()[0]);

    // The property-list form too.
    auto fromProperties = PMPathGroup::make();
    fromProperties->initWithProperties(g->properties());
    EXPECT_EQ(fromProperties->controlPoints(), g->controlPoints());
}

} // namespace
