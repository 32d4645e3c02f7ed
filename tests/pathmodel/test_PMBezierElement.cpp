// Bezier elements: per-kind point tables, the ring, present handles, the archive and the
// throttled inspector announcements.
#include "PathModelFakes.h"

#include "pathmodel/PMBezierElement.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"

namespace {

// Checks a Bezier element alone and as a member of a path group. An element made from a kind and a
// point array holds one point for a move or line, three for a curve and none for a close. Once a
// group owns it, the element also reads its neighbours: a close takes its point from the move that
// follows it in the ring, and a vertex finds its outgoing handle in the next element. The later
// tests send elements through the keyed archiver and use the fixture's loop clock to time the
// delayed key announcements.
class PMBezierElementTest : public PathModelTest {};

const cg::Point kCurvePoints[3] = {{1, 2}, {3, 4}, {5, 6}};

// The main point is the last one in the table: index 0 for a move or line, index 2 for a curve. A
// close has an empty table, so its index is NotFound and, with no group around it, its point is
// the not-set point. Only a curve starts with behaviour 1.
TEST_F(PMBezierElementTest, KindTables) {
    const cg::Point one[1] = {{7, 8}};
    const struct {
        PMBezierElementKind kind;
        const cg::Point* points;
        std::size_t count;
        std::int64_t main;
        cg::Point mainPoint;
        PMPointBehaviour behaviour;
    } cases[] = {
        {PMBezierElementMove, one, 1, 0, {7, 8}, 0},
        {PMBezierElementLine, one, 1, 0, {7, 8}, 0},
        {PMBezierElementCurve, kCurvePoints, 3, 2, {5, 6}, 1},
        {PMBezierElementClose, nullptr, 0, ns::NotFound, kPMNotSetPoint, 0},
    };
    for (const auto& c : cases) {
        auto e = PMBezierElement::elementWithBezierElement(c.kind, c.points);
        EXPECT_EQ(e->numberOfControlPoints(), c.count);
        EXPECT_EQ(e->controlPoints().size(), c.count);
        EXPECT_EQ(e->mainControlPointIndex(), c.main);
        EXPECT_EQ(e->mainControlPoint(), c.mainPoint);
        EXPECT_EQ(e->pointBehaviour(), c.behaviour);
        EXPECT_EQ(e->subpointSelectedIndex(), ns::NotFound);
    }
}

TEST_F(PMBezierElementTest, IndexesBeyondTheTable) {
    auto e = PMBezierElement::elementWithBezierElement(PMBezierElementCurve, kCurvePoints);
    // Index 3 is one past a curve's last point. Reading there gives a point with 2^63 in both
    // coordinates, and writing there must change nothing.
    EXPECT_EQ(e->controlPointAtIndex(3), (cg::Point{9223372036854775808.0, 9223372036854775808.0}));
    e->setControlPoint({0, 0}, 3);
    EXPECT_EQ(e->controlPoints(), (std::vector<cg::Point>{{1, 2}, {3, 4}, {5, 6}}));
    EXPECT_EQ(e->controlPointAttributeAtIndex(3), nullptr);
    // Indexes count from 0, so index 1 is controlPoint2. setPoint has to keep the control point
    // and the attribute of the same index equal.
    e->setPoint({9, 9}, 1);
    EXPECT_EQ(e->controlPoint2(), (cg::Point{9, 9}));
    EXPECT_EQ(e->attribute2()->point(), (cg::Point{9, 9}));
}

TEST_F(PMBezierElementTest, RingLinksAndCloseMainPoint) {
    // Three points and a close give four elements: move, line, line, close. The neighbours of the
    // first and the last element are therefore each other.
    auto g = groupWithPath(polyline({{0, 0}, {10, 0}, {10, 10}}, true));
    const auto& e = g->pathContainers();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0]->prevBezierElement(), e[3]);
    EXPECT_EQ(e[3]->nextBezierElement(), e[0]);
    EXPECT_EQ(e[2]->elementIdx(), 2);
    EXPECT_EQ(e[0]->ownerPathGroup(), g);
    // The close ending the last subpath: the ring wraps to the first move.
    EXPECT_EQ(e[3]->mainControlPoint(), (cg::Point{0, 0}));
    // A close followed by a line has no point.
    auto h = groupWithPath(polyline({{0, 0}, {10, 0}}, true));
    auto line = PMBezierElement::elementWithBezierElement(PMBezierElementLine, kCurvePoints);
    // This is a copy of the list, so the group sees the added line only after setPathContainers.
    // The close stays at index 2, but its next element is now a line and no longer the first move.
    auto elements = h->pathContainers();
    elements.push_back(line);
    h->setPathContainers(elements);
    EXPECT_EQ(h->pathContainers()[2]->mainControlPoint(), kPMNotSetPoint);
}

TEST_F(PMBezierElementTest, MoveConnectedWithinATenth) {
    // The second move starts gap away from the end of the curve at (0, 0). The limit itself is
    // excluded: 0.05 counts as connected, 0.1 does not.
    for (const auto& [gap, connected] : std::vector<std::pair<double, bool>>{{0.05, true}, {0.1, false}}) {
        cg::BezierPath p;
        p.moveToPoint({-10, 0});
        p.curveToPoint({0, 0}, {-7, 5}, {-3, 5});
        p.moveToPoint({gap, 0});
        p.lineToPoint({20, 0});
        auto g = groupWithPath(p);
        EXPECT_EQ(g->pathContainers()[2]->connectedToPreviousElement(), connected) << gap;
    }
}

TEST_F(PMBezierElementTest, PresentHandles) {
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({10, 0}, {2, 5}, {8, 5});
    p.curveToPoint({20, 0}, {12, -5}, {18, -5});
    p.lineToPoint({30, 0});
    auto g = groupWithPath(p);
    const auto& e = g->pathContainers();
    // A vertex's incoming handle is its own second control point, and its outgoing handle is the
    // first control point of the next curve. The move at index 0 has no incoming handle, so its
    // handle 0 is (2, 5), which is stored in element 1.
    const struct {
        std::size_t element;
        std::size_t present;
        cg::Point handle0, handle1;
    } cases[] = {
        {0, 1, {2, 5}, kPMNotSetPoint},      // the move: outgoing handle only
        {1, 2, {8, 5}, {12, -5}},            // a curve vertex between curves
        {2, 1, {18, -5}, kPMNotSetPoint},    // the curve before a line
        {3, 0, kPMNotSetPoint, kPMNotSetPoint},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        EXPECT_EQ(e[c.element]->numberOfPresentControlPoints(), c.present);
        if (c.handle0 != kPMNotSetPoint) {
            EXPECT_EQ(e[c.element]->presentSubcontrolPointAtIndex(0), c.handle0);
        }
        if (c.element == 1) {
            EXPECT_EQ(e[c.element]->presentSubcontrolPointAtIndex(1), c.handle1);
        }
    }
    std::int64_t real = -1;
    cg::Point at;
    // Handle 1 of element 1 is stored in element 2 as control point 0, so the lookup returns that
    // element together with the index inside it.
    EXPECT_EQ(e[1]->presentBezierElementForSubcontrolPointAtIndex(1, &at, &real), e[2]);
    EXPECT_EQ(real, 0);
    // With no such handle the lookup falls back to the element itself, gives its main point (10,
    // 0) and reports the index as NotFound.
    EXPECT_EQ(e[1]->presentBezierElementForSubcontrolPointAtIndex(5, &at, &real), e[1]);
    EXPECT_EQ(real, ns::NotFound);
    EXPECT_EQ(at, (cg::Point{10, 0}));
}

TEST_F(PMBezierElementTest, ArchiveRoundTripAndBehaviourRules) {
    auto curve = PMBezierElement::elementWithBezierElement(PMBezierElementCurve, kCurvePoints);
    curve->setPointBehaviour(3);
    curve->setFrame({{0, 0}, {10, 10}});
    // Only the first attribute is created here, so the archive can show that the others are left
    // out and stay absent after reading.
    curve->attribute1()->savePoint({1, 2}, {{0, 0}, {10, 10}}, 9, 2, false);
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(curve));
    ns::Error error;
    auto back = std::dynamic_pointer_cast<PMBezierElement>(ns::KeyedUnarchiver::unarchiveObjectWithData(data, &error));
    ASSERT_TRUE(back) << error.description.toStdString();
    EXPECT_EQ(back->element(), PMBezierElementCurve);
    EXPECT_EQ(back->controlPoints(), curve->controlPoints());
    EXPECT_EQ(back->frame(), curve->frame());
    EXPECT_EQ(back->boundControlPoints()[2], (cg::Point{0, 0})); // not recomputed from the frame
    ASSERT_TRUE(back->existingAttribute(0));
    EXPECT_EQ(back->existingAttribute(0)->point(), (cg::Point{1, 2}));
    EXPECT_FALSE(back->existingAttribute(1)); // never made, not written
    // Behaviour 3 was set before archiving, but a decoded curve starts again with 1, the value a
    // new curve has.
    EXPECT_EQ(back->pointBehaviour(), 1);     // the behaviour is not written
    EXPECT_EQ(back->tParameter(), 0.5);
    const cg::Point p[1] = {{4, 4}};
    auto line = PMBezierElement::elementWithBezierElement(PMBezierElementLine, p);
    auto lineBack = std::dynamic_pointer_cast<PMBezierElement>(
        ns::KeyedUnarchiver::unarchiveObjectWithData(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(line))));
    ASSERT_TRUE(lineBack);
    EXPECT_EQ(lineBack->pointBehaviour(), 0);
    EXPECT_EQ(lineBack->subpointSelectedIndex(), ns::NotFound);
}

TEST_F(PMBezierElementTest, Description) {
    auto e = PMBezierElement::elementWithBezierElement(PMBezierElementCurve, kCurvePoints);
    EXPECT_TRUE(e->description().contains("element : NSCurveToBezierPathElement, points: ({1, 2}, {3, 4}, {5, 6})"));
}

TEST_F(PMBezierElementTest, ThrottledKeysAnnounceOncePerWindowAndNeverMissTheLast) {
    auto e = PMBezierElement::elementWithBezierElement(PMBezierElementCurve, kCurvePoints);
    std::vector<double> times;
    auto o = e->observe(QStringLiteral("selectedPointXPos"), 0,
                        [&](const QString&, ns::Object*, const ns::Change&) { times.push_back(loop.currentTime()); });
    const QStringList keys{QStringLiteral("selectedPointXPos"), QStringLiteral("selectedPointYPosInvertIfIOS")};
    // This request at time 0 fixes the announcement at 0.3. The second one at 0.1 neither delays
    // it nor adds another, so by 0.35 there is exactly one.
    e->updateKeys(keys, 0.3);
    loop.advance(0.1);
    e->updateKeys(keys, 0.3);
    loop.advance(0.25);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(times[0], 0.3, 1e-9);
    e->updateKeys(keys, 0.3); // at 0.35
    loop.advance(0.31);
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR(times[1], 0.65, 1e-9);
    // A change right after an announcement fired is still announced.
    e->updateKeys(keys, 0.3);
    // The request was made at 0.66, just after the announcement at 0.65. It must open a new window
    // and not be dropped as already served.
    loop.advance(1);
    EXPECT_EQ(times.size(), 3u);
}

TEST_F(PMBezierElementTest, DamagedElementArchiveIsAnError) {
    auto e = PMBezierElement::elementWithBezierElement(PMBezierElementCurve, kCurvePoints);
    QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(e));
    // Kind 2 → 9: the element's kind is not one of the four.
    ns::Value plist = ns::PropertyList::read(data);
    ns::Dictionary top = plist.toDictionary();
    ns::Array objects = top.at(QStringLiteral("$objects")).toArray();
    // The loop holds references, but each dictionary is edited as a copy. The copy has to be put
    // back into its object, and the object array back into the top dictionary, before the list is
    // written again.
    for (ns::Value& o : objects) {
        if (o.kind() != ns::ValueKind::Dictionary || !o.toDictionary().count(QStringLiteral("PMPathElementTypeKey")))
            continue;
        ns::Dictionary d = o.toDictionary();
        d[QStringLiteral("PMPathElementTypeKey")] = ns::Value(9);
        o = ns::Value(d);
    }
    top[QStringLiteral("$objects")] = ns::Value(objects);
    ns::Error error;
    // A bad kind must make the whole read fail: no object comes back and the error is set.
    EXPECT_FALSE(ns::KeyedUnarchiver::unarchiveObjectWithData(ns::PropertyList::write(ns::Value(top)), &error));
    EXPECT_TRUE(error.isSet());
}

} // namespace
