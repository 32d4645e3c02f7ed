// The layer node: construction, factories, element editing, the tree and its notifications,
// path building and hit tests, parametric rebuilds, names, text, archive and icons.
#include "PathModelFakes.h"

#include "foundation/BezierPathGeometry.h"
#include "foundation/ColorHexString.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/cg/Image.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/NotificationCenter.h"

#include <cmath>

namespace {

// Reference frame handed to the factories. It becomes the layer's frame(); where the shape itself
// lies is read from bezierPathBounds().
const cg::Rect kCanvas{0, 0, 800, 600};

// Records the tree, name and lock notifications of the default centre, in the order they arrive.
// Tests clear the list once their set-up is done, so that counts and indexes refer to the step
// under test. Hiding is not recorded here; the test that needs it adds its own observer.
class PMPathGroupTest : public PathModelTest {
protected:
    // What object holds depends on the notification: the new child's index path for an add, an
    // array of index paths for a move, the layer itself for a lock change.
    struct Posted {
        QString name;
        ns::Value object;
        ns::Dictionary info;
    };
    PMPathGroupTest() {
        for (const QString& n : {PMPathNotification::ChildAdd, PMPathNotification::ChildRemove, PMPathNotification::ChildMoved,
                                 PMPathNotification::ChildrenRemove, PMPathNotification::NameChanged,
                                 PMPathNotification::LockedChanged})
            tokens.push_back(ns::NotificationCenter::defaultCenter().addObserver(
                n, {}, [this](const ns::Notification& note) { posted.push_back({note.name, note.object, note.userInfo}); }));
    }
    // Attaches the layer and also puts it in the canvas's root list. The second part matters:
    // index paths are resolved from that list, and a layer that is merely attached has none.
    std::shared_ptr<PMPathGroup> rootLayer(std::shared_ptr<PMPathGroup> g) {
        attach(g);
        canvas->roots.push_back(g);
        return g;
    }
    // The observers write into this fixture through the captured this, so their registrations are
    // held here, beside the list they fill.
    std::vector<ns::NotificationCenter::Token> tokens;
    std::vector<Posted> posted;
};

// Archives the layer and reads it back. The cast gives null when the data does not decode to a
// PMPathGroup, so callers assert the result before they use it.
std::shared_ptr<PMPathGroup> roundTripGroup(const std::shared_ptr<PMPathGroup>& g) {
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(g));
    return std::dynamic_pointer_cast<PMPathGroup>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
}

// For bounds that come out of path arithmetic. Rectangles that are merely stored, such as frame(),
// are compared exactly instead.
void expectRectNear(cg::Rect a, cg::Rect b, double eps = 1e-6) {
    EXPECT_NEAR(a.origin.x, b.origin.x, eps);
    EXPECT_NEAR(a.origin.y, b.origin.y, eps);
    EXPECT_NEAR(a.size.width, b.size.width, eps);
    EXPECT_NEAR(a.size.height, b.size.height, eps);
}

// Gives the structure of the path without its coordinates, so a test can tell a lost or added
// element from a moved point.
std::vector<PMBezierElementKind> kindsOf(const PMPathGroup& g) {
    std::vector<PMBezierElementKind> kinds;
    for (const auto& e : g.pathContainers())
        kinds.push_back(e->element());
    return kinds;
}

// ---- Construction and factories ----

TEST_F(PMPathGroupTest, NewLayerDefaultsAndReadinessAfterOneSecond) {
    auto g = PMPathGroup::make();
    EXPECT_EQ(g->shapeType(), 0);
    EXPECT_EQ(g->contentsGravity(), 9);
    EXPECT_EQ(g->contentsCenter(), (cg::Rect{0, 0, 1, 1}));
    EXPECT_EQ(g->textLigature(), 1);
    EXPECT_DOUBLE_EQ(g->textStrokeOpacity(), g->fillColorOpacity()); // no stroke colour: follows the fill
    EXPECT_FALSE(g->storedFillColor().has_value());
    EXPECT_FALSE(g->isVisible()); // stroke end 0
    EXPECT_FALSE(g->objectReadyToBeModified());
    // The two steps add up to 1.1 seconds and fall on either side of the one-second mark, so the
    // test does not depend on what happens at exactly 1.0. Time moves only when the loop is
    // advanced.
    loop.advance(0.9);
    EXPECT_FALSE(g->objectReadyToBeModified());
    loop.advance(0.2);
    EXPECT_TRUE(g->objectReadyToBeModified());
}

TEST_F(PMPathGroupTest, FactoriesBuildShapesThatFillTheirFrame) {
    // Not a square, so a factory that mixed up width and height would fail. The oval case has a
    // square frame of its own, hence the separate expected rectangle below.
    const cg::Rect f{10, 20, 100, 50};
    struct Case {
        const char* what;
        std::shared_ptr<PMPathGroup> layer;
        std::int32_t shapeType;
    } cases[] = {
        {"rect", PMPathGroup::pathRectWithFrame(f, kCanvas), 1},
        {"frame", PMPathGroup::pathFrameWithframe(f, kCanvas), 9},
        {"roundRect", PMPathGroup::pathRoundRectWithFrame(f, 8, kCanvas), 2},
        {"oval", PMPathGroup::pathCircleWithFrame({10, 20, 50, 50}, kCanvas), 5},
        {"triangle", PMPathGroup::pathTriangleWithFrame(f, kCanvas), 0},
        {"star", PMPathGroup::pathStarWithFrame(f, kCanvas, 5, 0.5, 0.5), 4},
        {"polygon", PMPathGroup::pathPolygonWithFrame(f, kCanvas, 6), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.layer);
        EXPECT_EQ(c.layer->shapeType(), c.shapeType);
        EXPECT_DOUBLE_EQ(c.layer->borderWidth(), 1.0);
        // The factories open the stroke range to its end; a layer from make() has stroke end 0 and
        // is not visible.
        EXPECT_DOUBLE_EQ(c.layer->strokeEnd(), 1.0);
        EXPECT_EQ(c.layer->frame(), kCanvas);
        const cg::Rect expected = c.shapeType == 5 ? cg::Rect{10, 20, 50, 50} : f;
        // A hexagon with a corner at the top, drawn on the ellipse inside the frame, would be
        // about 86.6 wide and not 100. The bounds can match only if the outline is fitted to the
        // frame.
        expectRectNear(c.layer->bezierPathBounds(), expected, 1e-6);
        for (const auto& e : c.layer->pathContainers())
            EXPECT_EQ(e->ownerPathGroup(), c.layer);
    }
}

TEST_F(PMPathGroupTest, BuildingFromAPathDropsOnlyATrailingMoveAfterAClose) {
    // Five elements go in: move, two lines, close, move. The last one starts a subpath with
    // nothing in it and is dropped, which leaves four.
    cg::BezierPath closedThenMove = polyline({{0, 0}, {10, 0}, {10, 10}}, true);
    closedThenMove.moveToPoint({5, 5});
    EXPECT_EQ(kindsOf(*PMPathGroup::pathWithBezierPath(closedThenMove, kCanvas)),
              (std::vector<PMBezierElementKind>{PMBezierElementMove, PMBezierElementLine, PMBezierElementLine,
                                                PMBezierElementClose}));
    // Here the trailing move follows a line and not a close, so it stays and the count is three.
    cg::BezierPath moveLineMove = polyline({{0, 0}, {10, 0}});
    moveLineMove.moveToPoint({5, 5});
    EXPECT_EQ(PMPathGroup::pathWithBezierPath(moveLineMove, kCanvas)->pathContainers().size(), 3u);
}

TEST_F(PMPathGroupTest, PolygonStartsAtTheTopAndStarRoundingIsClamped) {
    const cg::BezierPath square = PMPathGroup::polygonPath({0, 0, 100, 50}, 4);
    // Room for three points, because a curve element writes that many. The move and lines of this
    // polygon fill p[0] alone.
    cg::Point p[3];
    // The centre is (50, 25) with radii 50 and 25. The corners start at the top and go a quarter
    // turn at a time towards the left: (50, 50), (0, 25), (50, 0), (100, 25).
    const cg::Point expected[] = {{50, 50}, {0, 25}, {50, 0}, {100, 25}};
    for (int i = 0; i < 4; ++i) {
        square.elementAtIndex(i, p);
        EXPECT_NEAR(p[0].x, expected[i].x, 1e-9);
        EXPECT_NEAR(p[0].y, expected[i].y, 1e-9);
    }
    struct Case {
        // For a star, cornerRadius() holds the rounding as a fraction from 0 to 1, not a length:
        // -0.5 is stored as 0 and 2.0 as 1.
        double rounding, stored;
    } cases[] = {{-0.5, 0}, {2.0, 1}, {0, 0}, {0.25, 0.25}};
    for (const Case& c : cases) {
        auto star = PMPathGroup::pathStarWithFrame({0, 0, 80, 80}, kCanvas, 5, 0.5, c.rounding);
        ASSERT_TRUE(star);
        EXPECT_DOUBLE_EQ(star->cornerRadius(), c.stored) << c.rounding;
    }
}

// Shows which class a factory builds through. Its static function hides the one of PMPathGroup,
// and marked is set nowhere else, so a marked layer proves that the factory went through the
// requested class and did not just allocate it.
struct SubGroup : PMPathGroup {
    static std::shared_ptr<SubGroup> pathWithBezierPath(const cg::BezierPath& path, cg::Rect referenceFrame) {
        // The qualified name with the class argument reaches the base's template. An unqualified
        // call would find this function again and recurse.
        auto g = PMPathGroup::pathWithBezierPath<SubGroup>(path, referenceFrame);
        g->marked = true;
        return g;
    }
    bool marked = false;
};

TEST_F(PMPathGroupTest, FactoriesAnswerTheRequestedClassExceptTheTriangle) {
    auto rect = PMPathGroup::pathRectWithFrame<SubGroup>({0, 0, 10, 10}, kCanvas);
    EXPECT_TRUE(rect->marked);
    auto text = PMPathGroup::pathTextWithText<SubGroup>(QStringLiteral("Hello World!"), {0, 0, 100, 30}, kCanvas);
    EXPECT_TRUE(text->marked);
    EXPECT_EQ(text->shapeType(), 6);
    EXPECT_EQ(text->textAlignment(), 1);
    EXPECT_EQ(text->fontSize(), 12);
    EXPECT_EQ(text->text(), QStringLiteral("Hello World!"));
    EXPECT_EQ(text->fillColor(), *colorWithHexString(QStringLiteral("#000000")));
    // The triangle factory is called without a class argument, and the layer it answers must not
    // be a SubGroup.
    auto triangle = PMPathGroup::pathTriangleWithFrame({0, 0, 10, 10}, kCanvas);
    EXPECT_FALSE(std::dynamic_pointer_cast<SubGroup>(triangle));
}

// ---- Element editing ----

cg::BezierPath curvedPath() {
    // Five elements but eight control points, since the close has none. curveToPoint takes the end
    // point first, while the flat numbering puts the two handles before it: here (10, 10), (20,
    // 10), then (30, 0).
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({30, 0}, {10, 10}, {20, 10});
    p.lineToPoint({30, 30});
    p.curveToPoint({0, 30}, {20, 40}, {10, 40});
    p.closePath();
    return p;
}

TEST_F(PMPathGroupTest, DeletingPointsUndoesAndRedoesTheSameElements) {
    auto g = attach(PMPathGroup::pathWithBezierPath(curvedPath(), kCanvas));
    // Gives the layer a type other than 0, so that the 0 read after the deletion shows the edit
    // turned it into a free path.
    g->setShapeType(PMShapeTypeRect);
    const cg::BezierPath before = g->bezierPath();
    const auto kindsBefore = kindsOf(*g);
    // Flat indexes: 0 move; 1, 2, 3 curve; 4 line; 5, 6, 7 curve. Delete the line (4) and the
    // first move (0); a handle (5) deletes nothing.
    g->deleteControlPointAtControlPointIndexes(ns::IndexSet{0, 4, 5}, true);
    EXPECT_EQ(g->shapeType(), 0);
    // Without the first move and the line, what remains is curve, curve, close. A path has to
    // begin with a move, so the first remaining curve takes that place.
    EXPECT_EQ(kindsOf(*g), (std::vector<PMBezierElementKind>{PMBezierElementMove, PMBezierElementCurve, PMBezierElementClose}));
    EXPECT_EQ(canvas->reports.back(), 11);
    const cg::BezierPath after = g->bezierPath();
    endEvent();
    undo->undo();
    EXPECT_EQ(kindsOf(*g), kindsBefore);
    EXPECT_TRUE(g->bezierPath().isEqual(before));
    undo->redo();
    EXPECT_TRUE(g->bezierPath().isEqual(after));
    // A second undo, after the redo, checks that the pair can be repeated: the redo must leave
    // behind what is needed to bring the deleted elements back once more.
    undo->undo();
    EXPECT_TRUE(g->bezierPath().isEqual(before));
    // The elements put back must fit into the list again, with an index equal to their position
    // and this layer as owner. An equal path alone would not show a stale index.
    for (std::size_t i = 0; i < g->pathContainers().size(); ++i) {
        EXPECT_EQ(g->pathContainers()[i]->elementIdx(), std::int64_t(i));
        EXPECT_EQ(g->pathContainers()[i]->ownerPathGroup(), g);
    }
}

TEST_F(PMPathGroupTest, FlatIndexesSkipCloseElements) {
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({3, 3}, {1, 1}, {2, 2});
    p.closePath();
    p.moveToPoint({4, 4});
    p.lineToPoint({5, 5});
    auto g = PMPathGroup::pathWithBezierPath(p, kCanvas);
    const std::vector<cg::Point> expected{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}};
    EXPECT_EQ(g->controlPoints(), expected);
    // One past the last point gives the not-set marker and no failure.
    EXPECT_EQ(g->pointAtControlPointIndex(6), kPMNotSetPoint);
    EXPECT_EQ(g->controlPointAttributes().size(), 6u);
    // A text layer keeps its type when one of its points is set, unlike the rectangle in the
    // deletion test, which became type 0.
    g->setShapeType(PMShapeTypeText);
    g->setPoint({9, 9}, 5);
    EXPECT_EQ(g->shapeType(), 6);
    EXPECT_EQ(g->pointAtControlPointIndex(5), (cg::Point{9, 9}));
}

// A moved shape keeps the path it had, moved: it must be the path its moved elements build.
TEST_F(PMPathGroupTest, AMovedShapesPathIsThePathItsMovedElementsBuild) {
    cg::BezierPath reopened;
    reopened.moveToPoint({10, 10});
    reopened.curveToPoint({40, 20}, {15, 30}, {30, 35});
    reopened.closePath();
    reopened.lineToPoint({50, 5}); // after a close: a move back to the subpath's start first
    const struct {
        const char* name;
        std::shared_ptr<PMPathGroup> layer;
    } cases[] = {
        {"a rectangle", PMPathGroup::pathRectWithFrame({10.25, 20.5, 40, 30}, kCanvas)},
        {"a rounded rectangle", PMPathGroup::pathRoundRectWithFrame({3, 4, 50, 20}, 6, kCanvas)},
        {"an oval", PMPathGroup::pathCircleWithFrame({0.1, 0.2, 33.3, 17.7}, kCanvas)},
        {"a star", PMPathGroup::pathStarWithFrame({5, 5, 60, 60}, kCanvas, 5, 0.5, 0)},
        {"a text", PMPathGroup::pathTextWithText(QStringLiteral("Tg"), {7, 9, 80, 24}, kCanvas)},
        {"a path reopened after a close", PMPathGroup::pathWithBezierPath(reopened, kCanvas)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const cg::BezierPath before = c.layer->bezierPath();
        // Uneven fractions followed by a large jump. Adding these in another order or in one sum
        // could round differently, so the kept path has to be moved in the same steps as the
        // elements.
        for (const cg::Point d : {cg::Point{0.1, -0.7}, cg::Point{3, 2}, cg::Point{-1e-3, 12345.678}})
            c.layer->addPositionDisplacement(d);
        const cg::BezierPath moved = c.layer->bezierPath();
        // Without this check a displacement that did nothing would pass the comparison below.
        EXPECT_FALSE(moved == before);
        // Marks the kept path as out of date, so the next bezierPath() is built from the elements.
        // The comparison is exact on purpose.
        c.layer->setNeedUpdateBezierPath(true);
        EXPECT_EQ(moved, c.layer->bezierPath());
    }
}

// A move that would carry a point out of the finite plane leaves the points where they were,
// and the path with them.
TEST_F(PMPathGroupTest, AMoveOutOfTheFinitePlaneLeavesThePathAsItsElementsAre) {
    auto g = PMPathGroup::pathRectWithFrame({1e308, 0, 10, 10}, kCanvas);
    const cg::BezierPath before = g->bezierPath();
    // 1e308 + 1.7e308 is 2.7e308, beyond the largest double of about 1.8e308, so the moved x would
    // be infinite.
    g->addPositionDisplacement({1.7e308, 0});
    const cg::BezierPath moved = g->bezierPath();
    EXPECT_TRUE(cg::rectIsFinite(moved.controlPointBounds()));
    // Rebuilding shows that the elements were left alone too. Had they moved while the path
    // stayed, the two would part here.
    g->setNeedUpdateBezierPath(true);
    EXPECT_EQ(moved, g->bezierPath());
    EXPECT_EQ(moved, before);
}

TEST_F(PMPathGroupTest, KeyAnnouncementsAreThrottledButNeverLost) {
    auto g = PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, kCanvas);
    int seen = 0;
    auto token = g->observe(QStringLiteral("xPos"), 0, [&](const QString&, ns::Object*, const ns::Change&) { ++seen; });
    // The first two moves lie 0.1 seconds apart and share one announcement, seen by 0.35 seconds.
    // The third comes after it but still within the window, so it has to wait and must be
    // announced later, which makes two.
    g->addPositionDisplacement({1, 0});
    loop.advance(0.1);
    g->addPositionDisplacement({1, 0});
    loop.advance(0.25);
    EXPECT_EQ(seen, 1);
    g->addPositionDisplacement({1, 0}); // after the announcement, inside its window
    loop.advance(1.0);
    EXPECT_EQ(seen, 2);
    // The announcements are held back, not the moves: all three displacements of 1 are in the
    // path.
    EXPECT_DOUBLE_EQ(g->bezierPathBounds().origin.x, 3);
}

// ---- Tree ----

TEST_F(PMPathGroupTest, InsertingAppendsAndNamesTheRealPosition) {
    auto root = rootLayer(PMPathGroup::make());
    root->setShapeType(PMShapeTypeGroup);
    root->insertObject(PMPathGroup::make(), 0);
    posted.clear();
    // Index 7 is past the end of a list of one. The child is appended, and the posted path {0, 1}
    // names the place it got and not the one asked for.
    root->insertObject(PMPathGroup::make(), 7);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, PMPathNotification::ChildAdd);
    EXPECT_EQ(posted[0].object.toIndexPath(), (ns::IndexPath{0, 1}));
    EXPECT_EQ(posted[0].info.at(QStringLiteral("sender")).toString(), QStringLiteral("canvas"));
    posted.clear();
    // A layer cannot become its own child. The call adds nothing and posts nothing.
    root->insertObject(root, 0);
    canvas->treeNotifications = false;
    root->insertObject(PMPathGroup::make(), 0);
    EXPECT_TRUE(posted.empty());
    // The first child, the one asked for at 7 and the one inserted silently. With the canvas
    // switch off the tree still changes; just the post is left out.
    EXPECT_EQ(root->children().size(), 3u);
}

TEST_F(PMPathGroupTest, MovingALayerIntoItsOwnSubtreeIsRefused) {
    auto a = rootLayer(PMPathGroup::make());
    auto b = PMPathGroup::make();
    auto c = PMPathGroup::make();
    a->addChild(b);
    b->addChild(c);
    posted.clear();
    // Puts a under its own grandchild, and the next line puts b under itself. Accepting either
    // would make a loop, and walks up or down the tree would not end.
    c->moveObject(a, 0);
    b->moveObject(b, 0);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(c->children().size(), 0u);
    EXPECT_EQ(b->parent(), a);
    // Root 0, its child 0, and that one's child 0: the chain a, b, c is as it was.
    EXPECT_EQ(c->indexPath(), (ns::IndexPath{0, 0, 0}));
}

TEST_F(PMPathGroupTest, MovingFromTheRootListIntoAGroup) {
    auto group = rootLayer(PMPathGroup::make());
    auto loose = rootLayer(PMPathGroup::make());
    posted.clear();
    // The layer leaves the canvas's root list as it joins the group. If it stayed in both, it
    // would have two places in the tree.
    group->moveObject(loose, 0);
    EXPECT_EQ(canvas->roots.size(), 1u);
    ASSERT_EQ(posted.size(), 1u);
    // A move is one post with a pair of paths, the old place first: from root 1 to child 0 of root
    // 0.
    const ns::Array& paths = posted[0].object.toArray();
    EXPECT_EQ(paths.at(0).toIndexPath(), (ns::IndexPath{1}));
    EXPECT_EQ(paths.at(1).toIndexPath(), (ns::IndexPath{0, 0}));
    EXPECT_EQ(loose->parent(), group);
}

TEST_F(PMPathGroupTest, RemovingChildrenAndTheirParents) {
    auto a = rootLayer(PMPathGroup::make());
    auto b = PMPathGroup::make(), c = PMPathGroup::make(), d = PMPathGroup::make();
    a->addChildren({b, c});
    b->addChild(d);
    // The two walks differ in order. recursiveChildren goes level by level, so c comes before d;
    // descendants goes down each branch first, so d follows its parent b.
    EXPECT_EQ(a->recursiveChildren(), (PMPathGroup::GroupList{b, c, d}));
    EXPECT_EQ(a->descendants(), (PMPathGroup::GroupList{b, d, c}));
    EXPECT_TRUE(a->isDescendantOfItem(d.get()));
    // Takes c out of the list but leaves its parent link alone. Code that drops a child this way
    // still sees the old parent afterwards.
    a->removeObjectFromChildrenAtIndex(1);
    EXPECT_EQ(c->parent(), a); // kept until removeFromParent
    EXPECT_TRUE(b->removeFromParent());
    EXPECT_EQ(b->parent(), nullptr);
    // A root layer has no parent to leave, and the answer is false.
    EXPECT_FALSE(a->removeFromParent());
    a->addChildren({b, c});
    posted.clear();
    // One post covers the whole removal, with an entry in its object for both children, and it
    // clears the parent links that removal by index leaves. None of these layers was given a name,
    // and the names array is empty.
    a->removeAllChildren();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].object.toArray().size(), 2u);
    EXPECT_TRUE(posted[0].info.at(QStringLiteral("names")).toArray().empty());
    EXPECT_EQ(b->parent(), nullptr);
    EXPECT_EQ(c->parent(), nullptr);
}

TEST_F(PMPathGroupTest, AnIndexPathThatDoesNotResolveIsNil) {
    auto group = PMPathGroup::make(); // not in the root list
    attach(group);
    auto child = PMPathGroup::make();
    group->addChild(child);
    // The child has a place in its parent, but the parent is in no root list. The answer is nil
    // for the whole path, not a partial path that would point at some other layer.
    EXPECT_FALSE(child->indexPath().has_value());
    EXPECT_FALSE(PMPathGroup::make()->indexPath().has_value());
}

// ---- Path, bounds, hits ----

TEST_F(PMPathGroupTest, TextLayersTakeTheirFirstClosedSubpathAndGroupsTheirChildren) {
    cg::BezierPath p = cg::BezierPath::bezierPathWithRect({0, 0, 10, 10});
    p.appendBezierPathWithRect({50, 50, 10, 10});
    auto text = PMPathGroup::pathWithBezierPath(p, kCanvas);
    text->setShapeType(PMShapeTypeText);
    // The type was changed after the path had been built, so the path is rebuilt by hand. As text
    // the layer then shows just the first of its two squares.
    text->_setNeedUpdateBezierPath();
    expectRectNear(text->bezierPathBounds(), {0, 0, 10, 10});
    auto group = PMPathGroup::make();
    group->setShapeType(PMShapeTypeGroup);
    group->addChild(PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, kCanvas));
    group->addChild(PMPathGroup::pathRectWithFrame({20, 30, 10, 10}, kCanvas));
    // The group has no outline of its own here; its bounds are the union of its children's, from
    // (0, 0) to (30, 40).
    expectRectNear(group->bezierPathBounds(), {0, 0, 30, 40});
    // The first rectangle spans x 19 to 21 and reaches the second child, which begins at 20. The
    // one below lies inside the group's bounds but in the gap between the children, so testing the
    // bounds alone would give a wrong hit.
    EXPECT_TRUE(group->isBezierPathIntersectRect({19, 35, 2, 1}));
    EXPECT_FALSE(group->isBezierPathIntersectRect({15, 15, 1, 1}));
    EXPECT_EQ(PMPathGroup::make()->bezierPathBounds(), cg::Rect{});
}

TEST_F(PMPathGroupTest, HitsDependOnFlagsAndOnAVisibleFill) {
    auto g = attach(PMPathGroup::pathRectWithFrame({0, 0, 100, 100}, kCanvas));
    g->setFillColor(cg::Color::whiteColor());
    EXPECT_TRUE(g->containsPoint({50, 50}));
    EXPECT_FALSE(g->containsPoint({110, 50}));
    // A clear fill read back from a file is another object: the hairline hit still applies.
    g->setFillColor(cg::Color::colorWithSRGBRed(1, 0, 0, 0));
    // With alpha 0 the hit test reaches beyond the outline: a point 10 away is a hit and one 30
    // away is not. With the white fill above, the point 10 away missed.
    EXPECT_TRUE(g->containsPoint({110, 50}));
    EXPECT_FALSE(g->containsPoint({130, 50}));
    EXPECT_GE(g->hitPart({0, 0}), 4);
    g->setLocked(true);
    EXPECT_EQ(g->hitPart({0, 0}), -1);
    // The layer is still locked at this point, so the answer 0 instead of -1 shows that hidden is
    // looked at before locked.
    g->setHidden(true);
    EXPECT_EQ(g->hitPart({0, 0}), 0);
}

TEST_F(PMPathGroupTest, ControlPointsInARectangle) {
    auto g = PMPathGroup::pathWithBezierPath(curvedPath(), kCanvas);
    // The rectangle spans x 5 to 25 and y 5 to 15 and holds just the first curve's handles, points
    // 1 and 2. With the flag set, handles are passed over and the result is nil, not an empty set.
    EXPECT_FALSE(g->indexesOfControlPointInRect({5, 5, 20, 10}, true).has_value()); // handles only
    EXPECT_EQ(g->indexesOfControlPointInRect({5, 5, 20, 10}, false), (ns::IndexSet{1, 2}));
    // End points still count with the flag set: (30, 0) is the end of the first curve, flat index
    // 3.
    EXPECT_EQ(g->indexesOfControlPointInRect({29, -1, 2, 2}, true), (ns::IndexSet{3}));
}

// ---- Geometry ----

TEST_F(PMPathGroupTest, SideCountRebuildsAndKeepsOwnership) {
    auto g = attach(PMPathGroup::pathPolygonWithFrame({0, 0, 60, 60}, kCanvas, 6));
    // Two sides make no polygon. The count stays at 6, and the refused call must not leave an
    // empty undo step.
    g->setPolygonSideCount(2);
    EXPECT_EQ(g->polygonSideCount(), 6);
    endEvent();
    EXPECT_FALSE(undo->canUndo());
    g->setRotation(30);
    // The outline is built anew from the side count, so the 30 degrees set before are gone and the
    // angle has to go back to 0 with them.
    g->setPolygonSideCount(8);
    EXPECT_EQ(g->rotation(), 0);
    EXPECT_EQ(g->pathContainers().size(), 9u); // move, 7 lines, close
    for (const auto& e : g->pathContainers())
        EXPECT_EQ(e->ownerPathGroup(), g);
}

TEST_F(PMPathGroupTest, RotationTurnsByTheRemainderOfWholeTurns) {
    // turned is the angle the points really move by. From 0 to 730 that is 10, the rest after two
    // whole turns; from 10 to 370 it is one full turn, which ends where it began.
    struct Case {
        double from, to, turned;
    } cases[] = {{0, 730, 10}, {10, 370, 360}, {0, 90, 90}};
    for (const Case& c : cases) {
        auto g = PMPathGroup::pathWithBezierPath(polyline({{10, 0}, {20, 0}}), kCanvas);
        // Sets the stored angle and leaves the points where they are, so the expected positions
        // can be counted from (10, 0).
        g->_setRotation(c.from);
        g->setRotationAtPoint(c.to, {0, 0});
        const cg::Point p = g->pathContainers()[0]->controlPoint1();
        const double rad = c.turned * M_PI / 180;
        EXPECT_NEAR(p.x, 10 * std::cos(rad), 1e-6) << c.to;
        EXPECT_NEAR(p.y, 10 * std::sin(rad), 1e-6) << c.to;
        // The angle is stored as asked for and not reduced: 730 stays 730, although the points
        // turned by 10.
        EXPECT_EQ(g->rotation(), c.to);
    }
}

TEST_F(PMPathGroupTest, OvalArcsAndReversal) {
    auto oval = attach(PMPathGroup::pathCircleWithFrame({0, 0, 100, 100}, kCanvas));
    oval->setStartCircleAngle(90);
    const cg::BezierPath arc = oval->bezierPath();
    // Cutting the oval at 90 degrees must still leave a closed outline, so the last element has to
    // be the close.
    EXPECT_EQ(arc.elementAtIndex(arc.elementCount() - 1), cg::BezierPathElement::ClosePath);
    EXPECT_EQ(canvas->reports.back(), 15);
    auto rect = PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, kCanvas);
    // The start angle belongs to ovals; a rectangle ignores it and keeps 0.
    rect->setStartCircleAngle(90);
    EXPECT_EQ(rect->startCircleAngle(), 0);
    const cg::BezierPath forward = rect->bezierPath();
    rect->setReversePath(true);
    EXPECT_FALSE(rect->bezierPath().isEqual(forward));
    rect->setReversePath(false);
    // Compares bounds alone. Turning the direction back has to give the same extent, but this does
    // not ask for the same elements in the same order.
    EXPECT_EQ(rect->bezierPath().bounds(), forward.bounds());
}

TEST_F(PMPathGroupTest, ResizeIsOneUndoStep) {
    auto g = attach(PMPathGroup::pathRectWithFrame({10, 10, 100, 50}, kCanvas));
    // The width is changed in place: origin and height stay, and so does frame(), which is the
    // reference frame and not the shape's rectangle.
    g->setWidth(200);
    expectRectNear(g->bezierPathBounds(), {10, 10, 200, 50}, 1e-6);
    EXPECT_EQ(g->frame(), kCanvas);
    EXPECT_EQ(canvas->reports.back(), 4);
    endEvent();
    // One undo has to bring the old bounds back, however many points the resize moved.
    undo->undo();
    expectRectNear(g->bezierPathBounds(), {10, 10, 100, 50}, 1e-6);
}

// ---- Names ----

TEST_F(PMPathGroupTest, VariableNameCheck) {
    // Spaces, quotes, dots and slashes are dropped, while a bad start refuses the whole name: _x
    // is not trimmed to x. A name with nothing left, such as --, and a reserved word like class
    // are refused as well.
    struct Case {
        const char* in;
        std::optional<QString> out;
    } cases[] = {{"9lives", std::nullopt}, {"my layer", QStringLiteral("mylayer")}, {"_x", std::nullopt},
                 {"", std::nullopt},       {"--", std::nullopt},                   {"class", std::nullopt},
                 {"é1", std::nullopt},      {"a\"b/../c", QStringLiteral("abc")}};
    // Read as UTF-8 because of the accented letter, which Latin-1 decoding would turn into two
    // other characters.
    for (const Case& c : cases)
        EXPECT_EQ(PMPathGroup::checkIfVarnameValid(QString::fromUtf8(c.in)), c.out) << c.in;
}

TEST_F(PMPathGroupTest, RenameUndoesAndPostsWithTheOldName) {
    auto g = rootLayer(PMPathGroup::pathCircleWithFrame({0, 0, 10, 10}, kCanvas));
    EXPECT_EQ(g->name(), QStringLiteral("oval"));
    // The first oval stands in the root list and holds the plain name, so the second one gets a
    // number.
    EXPECT_EQ(attach(PMPathGroup::pathCircleWithFrame({0, 0, 10, 10}, kCanvas))->name(), QStringLiteral("oval2"));
    posted.clear();
    g->setName(QStringLiteral("ball 1"));
    EXPECT_EQ(g->name(), QStringLiteral("ball1"));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].info.at(QStringLiteral("oldName")).toString(), QStringLiteral("oval"));
    EXPECT_EQ(posted[0].info.at(QStringLiteral("name")).toString(), QStringLiteral("ball1"));
    // Neither call may do anything: the first name is the current one, and the second starts with
    // a digit. The count of posts stays at one, and no undo step may come to lie on top of the
    // real rename.
    g->setName(QStringLiteral("ball1"));
    g->setName(QStringLiteral("1"));
    EXPECT_EQ(posted.size(), 1u);
    endEvent();
    undo->undo();
    EXPECT_EQ(g->name(), QStringLiteral("oval"));
}

TEST_F(PMPathGroupTest, NamesStayUniqueOnTheCanvas) {
    auto group = rootLayer(PMPathGroup::make());
    group->setShapeType(PMShapeTypeGroup);
    group->setName(QStringLiteral("ball"));
    // Puts a holder of ball2 below the root list, so a search through the root layers alone would
    // miss it.
    auto inner = PMPathGroup::pathCircleWithFrame({0, 0, 10, 10}, kCanvas);
    group->addChild(inner);
    attach(inner);
    inner->setName(QStringLiteral("ball2"));
    auto other = rootLayer(PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, kCanvas));
    struct Case {
        const char* asked;
        const char* given;
    };
    // Held by the group and by a child deeper in the tree: the first free number.
    const Case cases[] = {{"ball", "ball3"}, {"ball2", "ball3"}, {"box", "box"}};
    for (const Case& c : cases) {
        other->setName(QString::fromLatin1(c.asked));
        EXPECT_EQ(other->name(), QString::fromLatin1(c.given)) << c.asked;
    }
    // A layer keeps its own name.
    group->setName(QStringLiteral("ball"));
    EXPECT_EQ(group->name(), QStringLiteral("ball"));

    // Read or pasted trees: later holders of a name are renumbered, the first keeps it.
    auto a = PMPathGroup::pathRectWithFrame({0, 0, 1, 1}, kCanvas);
    auto b = PMPathGroup::pathRectWithFrame({0, 0, 1, 1}, kCanvas);
    auto c = PMPathGroup::pathRectWithFrame({0, 0, 1, 1}, kCanvas);
    // This setter does not look for duplicates, which is how the clash is set up.
    a->setNameWithoutNotification(QStringLiteral("box"));
    b->setNameWithoutNotification(QStringLiteral("box"));
    c->setNameWithoutNotification(QStringLiteral("box2"));
    a->addChild(b);
    // The child b is reached through a. It cannot become box2, although c comes later in the list:
    // the names in use have to be known before any layer is renumbered, so b gets box3.
    PMPathGroup::makeNamesUnique({a, c});
    EXPECT_EQ(a->name(), QStringLiteral("box"));
    EXPECT_EQ(b->name(), QStringLiteral("box3"));
    EXPECT_EQ(c->name(), QStringLiteral("box2"));
}

// ---- Text ----

TEST_F(PMPathGroupTest, TextEditsCoalesceIntoHalfSecondUndoSteps) {
    auto t = attach(PMPathGroup::pathTextWithText(QStringLiteral("a"), {0, 0, 100, 30}, kCanvas));
    loop.advance(0.6); // past the window the factory's own text opened
    // Three edits within 0.3 seconds fall into one window, which the waiting below lets run out.
    // The edit to abcde then opens a new one and gets its own step.
    for (const char* s : {"ab", "abc", "abcd"}) {
        t->setText(QString::fromLatin1(s));
        loop.advance(0.1);
    }
    loop.advance(0.4);
    endEvent();
    t->setText(QStringLiteral("abcde"));
    endEvent();
    // The first undo takes back abcde alone. The second goes from abcd straight to a, without
    // stopping at abc or ab.
    undo->undo();
    EXPECT_EQ(t->text(), QStringLiteral("abcd"));
    undo->undo();
    EXPECT_EQ(t->text(), QStringLiteral("a"));
}

TEST_F(PMPathGroupTest, UnderlineValueCombinesStyleAndPattern) {
    auto t = attach(PMPathGroup::pathTextWithText(QStringLiteral("x"), {0, 0, 100, 30}, kCanvas));
    t->setTextUnderlinePattern(2);
    t->setTextUnderlineStyle(3);
    // 521 is 512 + 9, or 0x209. The two setters take positions in a list, and the full value is
    // AppKit's underline mask, with the pattern in the higher bits and the style in the lower
    // ones; it is not made of 2 and 3 themselves.
    EXPECT_EQ(t->textUnderlineStyleFull(), 521u);
    t->setTextUnderlineStyle(0);
    t->setTextUnderlinePattern(0);
    EXPECT_EQ(t->textUnderlineStyleFull(), 0u);
    // With no underline the key stays in the attributes with the value 0. The writing direction
    // below behaves otherwise: at 0 its key is left out.
    EXPECT_EQ(t->textAttributes().at(QStringLiteral("NSUnderline")).toInteger(), 0);
    t->setTextDirection(2);
    // The stored value is one less than the setting, since 0 means that no direction is chosen: 2
    // becomes 1, inside an array.
    EXPECT_EQ(t->textAttributes().at(QStringLiteral("NSWritingDirection")).toArray().at(0).toInteger(), 1);
    t->setTextDirection(0);
    EXPECT_EQ(t->textAttributes().count(QStringLiteral("NSWritingDirection")), 0u);
    // The family need not be installed where the test runs. The face name is kept as given, and
    // the attributes must hold some font even so.
    t->setFontFamilyName(QStringLiteral("San Francisco"), QStringLiteral("Bold"));
    EXPECT_EQ(t->fontName(), QStringLiteral("Bold"));
    EXPECT_TRUE(t->textAttributes().at(QStringLiteral("NSFont")).toFont()); // the text keeps a font
}

// ---- Archive ----

TEST_F(PMPathGroupTest, NestedTreeWithTextOvalAndImageRoundTrips) {
    auto root = PMPathGroup::make();
    root->setShapeType(PMShapeTypeGroup);
    root->setName(QStringLiteral("scene"));
    auto text = PMPathGroup::pathTextWithText(QStringLiteral("Hello"), {0, 0, 80, 20}, kCanvas);
    text->setFontSize(17);
    text->setTextUnderlineStyle(1);
    auto oval = PMPathGroup::pathCircleWithFrame({10, 10, 40, 40}, kCanvas);
    oval->setStartCircleAngle(45);
    auto picture = PMPathGroup::pathRectWithFrame({0, 0, 8, 8}, kCanvas);
    QImage pixels(4, 4, QImage::Format_ARGB32);
    pixels.fill(Qt::red);
    picture->setContentsImage(std::make_shared<cg::Image>(pixels));
    // More digits than a float can hold, so the archive and the copy can be told apart below. The
    // underscore setter stores the angle without turning the points.
    picture->_setRotation(12.3456789);
    root->addChild(text);
    root->addChild(oval);
    // Placed under the oval and not under the root, so decoding has to go two levels down and
    // through a parent that is not a group.
    oval->addChild(picture);

    auto back = roundTripGroup(root);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->children().size(), 2u);
    auto t = back->children()[0], o = back->children()[1];
    ASSERT_EQ(o->children().size(), 1u);
    auto p = o->children()[0];
    EXPECT_EQ(back->name(), QStringLiteral("scene"));
    // The parent links have to be set again when the tree is read; the lists of children alone
    // would not show that they are missing.
    EXPECT_EQ(t->parent(), back);
    EXPECT_EQ(p->parent(), o);
    EXPECT_EQ(t->text(), QStringLiteral("Hello"));
    EXPECT_EQ(t->fontSize(), 17);
    EXPECT_EQ(t->textUnderlineStyleFull(), 1u);
    EXPECT_EQ(o->startCircleAngle(), 45);
    EXPECT_TRUE(o->closedCircle());
    EXPECT_TRUE(o->bezierPath().isEqual(oval->bezierPath()));
    ASSERT_TRUE(p->contentsImage());
    EXPECT_TRUE(p->hasContentImage());
    // The archive holds the angle as a float, so the value read back is the nearest float and can
    // be compared exactly once 12.3456789 is rounded the same way.
    EXPECT_EQ(p->rotation(), double(float(12.3456789)));
    EXPECT_TRUE(p->bezierPath().isEqual(picture->bezierPath()));
    // A copy keeps full precision and shares the image.
    auto copy = std::dynamic_pointer_cast<PMPathGroup>(picture->copy());
    EXPECT_EQ(copy->rotation(), 12.3456789);
    // Compares pointers: the copy refers to the same image object and does not duplicate the
    // pixels.
    EXPECT_EQ(copy->contentsImage(), picture->contentsImage());
}

TEST_F(PMPathGroupTest, DecodedNamesAreIdentifiersAndTreesHaveNoCycles) {
    auto root = PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, kCanvas);
    auto child = PMPathGroup::pathRectWithFrame({0, 0, 5, 5}, kCanvas);
    root->addChild(child);
    // An image name becomes a file name at export: it is kept only as an identifier.
    root->setContentsImageName(QStringLiteral("../../etc/passwd"));
    // Dots and slashes are dropped by the setter, so what is left cannot lead to another folder.
    EXPECT_EQ(root->contentsImageName(), QStringLiteral("etcpasswd"));
    child->addChild(PMPathGroup::make());
    auto back = roundTripGroup(root);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->children().size(), 1u);
    // The child and the child's own child, once apiece. A parent link read back as a child would
    // make this number wrong or the walk endless.
    EXPECT_EQ(back->descendants().size(), 2u);
}

// ---- Moves and path undo ----

TEST_F(PMPathGroupTest, DraggingTheStartOfAClosedOutlineMovesItsTwin) {
    // The outline is closed by position: its last point lies on the first, and there is no close
    // element.
    cg::BezierPath p = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 0}});
    auto g = attach(PMPathGroup::pathWithBezierPath(p, kCanvas));
    g->setShapeType(PMShapeTypeRect);
    // 3 is below the codes that stand for control points, so the call is refused and nothing
    // moves.
    EXPECT_FALSE(g->movePathPartcode(3, {5, 5}, 0));
    const PMPartcode start = ZVPartcodeForElementPoint(0, 0);
    ASSERT_TRUE(g->movePathPartcode(start, {-10, -10}, 0));
    const cg::BezierPath& moved = *g->mutableCachedBezierPath();
    // The last point must follow the first, or dragging the corner would tear the outline open.
    // The path is read from the cache, which the drag changes directly.
    for (const cg::Point q : {BezierPathGeometry::firstPoint(moved), BezierPathGeometry::lastPoint(moved)}) {
        EXPECT_NEAR(q.x, -10, 1e-4);
        EXPECT_NEAR(q.y, -10, 1e-4);
    }
    // Dragging a point makes the rectangle a free path.
    EXPECT_EQ(g->shapeType(), 0);
}

TEST_F(PMPathGroupTest, PathUndoAppliesAtTheAnimationTimeOfTheEdit) {
    canvas->animations = std::make_shared<FakeAnimationList>();
    // The edit finds the animation time through this shared object, not through the layer. It
    // outlives the test, so it is set back to null at the end.
    PMGlobalHelper::sharedInstance().setMainPathView(canvas);
    canvas->animations->time = 2.0;
    auto g = attach(PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, kCanvas));
    const cg::BezierPath before = g->bezierPath();
    g->startAndSetIfCanChangePathControlPoint();
    // The saved path is what undo will bring back, so it must be taken before the change; the undo
    // is registered from it once the change is over.
    g->saveTempPath();
    g->changeBezierPathTo(cg::BezierPath::bezierPathWithRect({0, 0, 50, 50}));
    g->endCanChangePathControlPoint();
    g->registerBezierPathUndoUsingTempPath();
    // The playhead moves on after the edit, and the recorded times are cleared, so timesSet shows
    // what the undo alone does.
    canvas->animations->time = 5.0;
    canvas->animations->timesSet.clear();
    endEvent();
    undo->undo();
    EXPECT_TRUE(g->bezierPath().isEqual(before));
    // Undo goes to 2.0, where the edit was made, puts the path back there and then returns to 5.0,
    // so the user's place in time is not lost.
    EXPECT_EQ(canvas->animations->timesSet, (std::vector<double>{2.0, 5.0}));
    EXPECT_EQ(canvas->animations->time, 5.0);
    PMGlobalHelper::sharedInstance().setMainPathView(nullptr);
}

// ---- Icons ----

TEST_F(PMPathGroupTest, IconsAreDrawnWithoutTouchingTheLayer) {
    auto g = attach(PMPathGroup::pathRectWithFrame({10, 10, 40, 80}, kCanvas));
    g->setFillColor(cg::Color::colorWithSRGBRed(1, 0, 0));
    g->saveCurrentPointAttributesWithFrame({0, 0, 400, 400});
    // The attribute may be absent, so its point is kept as an optional and compared afterwards
    // just when there is one.
    const auto attribute = g->pathContainers()[1]->existingAttribute(0);
    const std::optional<cg::Point> saved = attribute ? std::optional<cg::Point>(attribute->point()) : std::nullopt;
    const cg::BezierPath before = g->bezierPath();
    std::shared_ptr<cg::Image> icon = g->generateIconImage();
    ASSERT_TRUE(icon);
    // The icon is 24 by 24 although the layer is 40 by 80: its size does not follow the layer's
    // shape.
    EXPECT_EQ(icon->size(), (cg::Size{24, 24}));
    EXPECT_TRUE(g->bezierPath().isEqual(before));
    if (saved)
        EXPECT_EQ(g->pathContainers()[1]->existingAttribute(0)->point(), *saved);
    // A level line has bounds of height 0. There is nothing to scale into an icon, and the answer
    // is null.
    EXPECT_FALSE(PMPathGroup::pathWithBezierPath(polyline({{0, 5}, {50, 5}}), kCanvas)->generateIconImage());
}

// ---- Inspector rows, style copies, inspector flags, mirrors ----

TEST_F(PMPathGroupTest, BindingRowsAndStyleCopiesDependOnTheShape) {
    struct Case {
        const char* name;
        std::shared_ptr<PMPathGroup> layer;
        std::size_t rows;
        bool textKeys;
    };
    const Case cases[] = {
        {"rectangle", PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, kCanvas), 2, false},
        {"rounded rectangle", PMPathGroup::pathRoundRectWithFrame({0, 0, 10, 10}, 2, kCanvas), 3, false},
        {"text", PMPathGroup::pathTextWithText(QStringLiteral("Hi"), {0, 0, 50, 20}, kCanvas), 2, true},
    };
    for (const Case& c : cases) {
        const ns::Array rows = c.layer->bindDictionaries();
        // An assertion and not an expectation, because the rows are read by index right after it.
        ASSERT_EQ(rows.size(), c.rows) << c.name;
        EXPECT_EQ(rows[0].toDictionary().at(QStringLiteral("title")).toString(), QStringLiteral("Position"));
        EXPECT_EQ(rows[1].toDictionary().at(QStringLiteral("var2")).toString(), QStringLiteral("height"));
        // The corner row edits a single value, so it has a first variable and no second one.
        if (c.rows == 3) {
            const ns::Dictionary& corner = rows[2].toDictionary();
            EXPECT_EQ(corner.at(QStringLiteral("template")).toString(), QStringLiteral("template2"));
            EXPECT_EQ(corner.at(QStringLiteral("var1")).toString(), QStringLiteral("cornerRadius"));
            EXPECT_EQ(corner.count(QStringLiteral("var2")), 0u);
        }
        // Read through key-value coding too, as the inspector does.
        EXPECT_EQ(c.layer->valueForKey(QStringLiteral("bindDictionaries")).toArray().size(), c.rows) << c.name;

        const ns::Dictionary style = c.layer->copyAttributes();
        EXPECT_EQ(style.count(QStringLiteral("borderWidth")), 1u) << c.name;
        // The font and text keys go with text layers alone, so that the copied style of a plain
        // shape has no text settings to paste.
        for (const char* key : {"fontSize", "textAlignment", "fontFamilyName", "shadowFillType"})
            EXPECT_EQ(style.count(QString::fromLatin1(key)), c.textKeys ? 1u : 0u) << c.name << " " << key;
        if (c.textKeys) {
            EXPECT_TRUE(style.at(QStringLiteral("fontSize")).isNumber());
            EXPECT_EQ(style.at(QStringLiteral("fontSize")).toInteger(), 12);
            EXPECT_EQ(style.at(QStringLiteral("textAlignment")).toInteger(), 1);
        }
    }
}

TEST_F(PMPathGroupTest, InspectorFlagsUndoInOneStepAndPostUnderTheCanvasSwitch) {
    auto g = rootLayer(PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, kCanvas));
    // Ends the event of the set-up, so that the undo below takes back the lock and nothing else.
    endEvent();
    g->setLockedFromInspector(true);
    endEvent();
    EXPECT_TRUE(g->locked());
    EXPECT_TRUE(g->lockedFromInspector());
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, PMPathNotification::LockedChanged);
    EXPECT_EQ(posted[0].object.toObjectOf<PMPathGroup>(), g);
    undo->undo();
    EXPECT_FALSE(g->locked());
    EXPECT_FALSE(undo->canUndo()); // exactly one action was left

    // With the canvas's layer notifications off, or without a canvas, nothing is posted.
    posted.clear();
    canvas->treeNotifications = false;
    g->setLockedFromInspector(true);
    // This layer has no canvas to ask whether posts are wanted. The lock must still be set; it
    // just goes unannounced.
    auto loose = PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, kCanvas);
    loose->setLockedFromInspector(true);
    EXPECT_TRUE(loose->locked());
    EXPECT_TRUE(posted.empty());

    // Hiding from the inspector always posts, and hides the children with the group.
    int hiddenPosts = 0;
    // The fixture does not listen for hiding, so this test counts those posts itself.
    auto token = ns::NotificationCenter::defaultCenter().addObserver(
        PMPathNotification::HiddenChanged, {}, [&](const ns::Notification&) { ++hiddenPosts; });
    auto group = PMPathGroup::make();
    group->setShapeType(PMShapeTypeGroup);
    auto child = PMPathGroup::pathRectWithFrame({0, 0, 5, 5}, kCanvas);
    group->addChild(child);
    group->setHiddenFromInspector(true);
    EXPECT_TRUE(group->hiddenFromInspector());
    EXPECT_TRUE(child->hidden());
    // One post for the group. The child is hidden along with it but gets no post of its own.
    EXPECT_EQ(hiddenPosts, 1);
    EXPECT_FALSE(group->isVisible());
}

TEST_F(PMPathGroupTest, VisibilityFollowsTheStrokeRange) {
    struct Case {
        double start, end;
        bool visible;
    };
    // An empty range is not enough to hide a layer: 0.5 to 0.5 still counts as visible. It is
    // hidden when both ends lie at 0 or both at 1.
    const Case cases[] = {{0, 1, true}, {0.5, 0.5, true}, {1, 1, false}, {0, 0, false}};
    for (const Case& c : cases) {
        auto g = PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, kCanvas);
        g->setStrokeStart(c.start);
        g->setStrokeEnd(c.end);
        EXPECT_EQ(g->isVisible(), c.visible) << c.start << " " << c.end;
    }
}

TEST_F(PMPathGroupTest, MirroredCopiesLeaveTheOriginal) {
    // An outline with one corner on the right: its mirror has it on the left.
    auto g = attach(PMPathGroup::pathWithBezierPath(polyline({{0, 0}, {10, 0}, {0, 20}}, true), kCanvas));
    const cg::BezierPath before = g->bezierPath();
    struct Case {
        const char* name;
        bool horizontal;
        cg::Point offset;
        std::vector<cg::Point> expected;
    };
    // The mirror lies in the middle of the shape's bounds, here 10 wide and 20 high. Horizontally
    // x becomes 10 - x, so (0, 0) goes to (10, 0); vertically y becomes 20 - y, so (0, 20) goes to
    // (0, 0). The offset is added afterwards, which takes (10, 20) to (15, 21).
    const Case cases[] = {
        {"horizontal", true, {0, 0}, {{10, 0}, {0, 0}, {10, 20}}},
        {"horizontal moved", true, {5, 1}, {{15, 1}, {5, 1}, {15, 21}}},
        {"vertical", false, {0, 0}, {{0, 20}, {10, 20}, {0, 0}}},
    };
    for (const Case& c : cases) {
        std::shared_ptr<PMPathGroup> m = c.horizontal ? g->mirrorHorizontalOffsetBy(c.offset) : g->mirrorVerticalOffsetBy(c.offset);
        ASSERT_TRUE(m) << c.name;
        EXPECT_NE(m, g);
        const std::vector<cg::Point> points = m->controlPoints();
        // The lengths must agree before the loop reads expected by the same index.
        ASSERT_EQ(points.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < points.size(); ++i) {
            EXPECT_NEAR(points[i].x, c.expected[i].x, 1e-6) << c.name << " " << i;
            EXPECT_NEAR(points[i].y, c.expected[i].y, 1e-6) << c.name << " " << i;
        }
        // Checked after each case, since the next one mirrors the same layer and its expected
        // points assume the first outline.
        EXPECT_TRUE(g->bezierPath().isEqual(before)) << c.name;
    }
}

} // namespace
