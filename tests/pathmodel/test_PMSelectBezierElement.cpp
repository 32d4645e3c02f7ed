// Vertex selection by rectangle and by point, with handles of a single selected vertex.
#include "PathModelFakes.h"

#include "pathmodel/PMSelectBezierElement.h"

namespace {

using Groups = std::vector<std::shared_ptr<PMPathGroup>>;

// Builds small paths, wraps them in path groups and checks which vertices a rectangle or a point
// selects. PMSelectBezierElementArray keeps one entry per group that was hit, and its element
// count adds up the vertices over those entries. Selection is stateful: a call that passes true as
// its last argument also considers the handles of a vertex that an earlier call left selected
// alone, so the order of calls within a test matters. The chosen handle is read back from the path
// element itself through subpointSelectedIndex.
class PMSelectBezierElementTest : public PathModelTest {};

TEST_F(PMSelectBezierElementTest, ClosedPathStartIsSelectedOnce) {
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.lineToPoint({100, 0});
    p.lineToPoint({100, 100});
    p.lineToPoint({0, 0}); // ends on the start
    p.moveToPoint({0, 0});
    p.lineToPoint({0, 50});
    auto g = groupWithPath(p);
    PMSelectBezierElementArray selection;
    // The rectangle is given as origin and size, so it spans -10 to 10 on both axes and only the
    // three elements at (0, 0) can be hit.
    selection.setSelectedBezierElementArrayFromPathGroups(Groups{g}, cg::Rect{{-10, -10}, {20, 20}});
    // The first move and the line back to it are both at (0, 0); the second move is connected
    // to the line before it and skipped. The first move's previous is the last element,
    // (0, 50), so it is not connected and counts.
    EXPECT_EQ(selection.bezierElementCount(), 2u);
    const auto& entries = *selection.selectedBezierElementArray();
    // Both hits belong to the same group, so they share one entry although the count above is 2.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0]->containsElement(g->pathContainers()[0].get()));
    EXPECT_TRUE(entries[0]->containsElement(g->pathContainers()[3].get()));
    EXPECT_FALSE(entries[0]->containsElement(g->pathContainers()[4].get()));
}

TEST_F(PMSelectBezierElementTest, UpperEdgeExcludesLowerEdgeIncludes) {
    auto g = groupWithPath(polyline({{0, 0}, {50, 50}}));
    PMSelectBezierElementArray selection;
    // Spans x 40 to 60 and y 0 to 50. The vertex (50, 50) is inside in x, so only the treatment of
    // the upper y edge decides; (0, 0) is out in x.
    selection.setSelectedBezierElementArrayFromPathGroups(Groups{g}, cg::Rect{{40, 0}, {20, 50}}); // maxY 50
    EXPECT_EQ(selection.bezierElementCount(), 0u);
    selection.setSelectedBezierElementArrayFromPathGroups(Groups{g}, cg::Rect{{40, 50}, {20, 10}}); // minY 50
    EXPECT_EQ(selection.bezierElementCount(), 1u);
}

TEST_F(PMSelectBezierElementTest, HandlesOfTheSingleSelectedVertex) {
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({100, 0}, {30, 30}, {80, 30});
    p.curveToPoint({200, 0}, {120, -30}, {170, 30});
    auto g = groupWithPath(p);
    PMSelectBezierElementArray selection;
    selection.setSelectedBezierElementArrayFromPathGroups(Groups{g}, cg::Point{100, 0});
    const auto vertex = selection.currentBezierElementIfOnlyOneElement();
    ASSERT_EQ(vertex, g->pathContainers()[1]);
    // Starts at a value that is no handle index, so the check below proves that the call wrote to
    // it.
    std::size_t handle = 9;
    // The point is one unit off in x and y from the handle at (120, -30), so the hit has a
    // tolerance. That handle is the first control point of the following curve, yet it counts as
    // handle 1 of this vertex.
    EXPECT_TRUE(selection.containsPresentSubcontrolPoint({121, -29}, &handle));
    EXPECT_EQ(handle, 1u);
    // Relies on the vertex being the only one selected from the call above. The point hits no
    // vertex, only its handle, so the same vertex stays selected with handle 1 marked.
    selection.setSelectedBezierElementArrayFromPathGroups(Groups{g}, cg::Point{120, -30}, true);
    EXPECT_EQ(selection.currentBezierElementIfOnlyOneElement(), vertex);
    EXPECT_EQ(vertex->subpointSelectedIndex(), 1);
    EXPECT_FALSE(selection.containsPoint({100, 0})); // its handle is selected
    // With two vertices selected, handles are not considered.
    selection.setSelectedBezierElementArrayFromPathGroups(Groups{g}, cg::Rect{{90, -10}, {120, 20}});
    EXPECT_EQ(selection.bezierElementCount(), 2u);
    selection.setSelectedBezierElementArrayFromPathGroups(Groups{g}, cg::Point{120, -30}, true);
    EXPECT_EQ(selection.bezierElementCount(), 0u);
    // The handle index lives on the path element, so it has to be cleared there once the selection
    // has moved on.
    EXPECT_EQ(vertex->subpointSelectedIndex(), ns::NotFound);
}

TEST_F(PMSelectBezierElementTest, BothHandlesInTheRectangleSelectTheSecond) {
    cg::BezierPath p;
    p.moveToPoint({0, 0});
    p.curveToPoint({100, 0}, {30, 30}, {98, 2});
    p.curveToPoint({200, 0}, {102, -2}, {170, 30});
    auto g = groupWithPath(p);
    PMSelectBezierElementArray selection;
    selection.setSelectedBezierElementArrayFromPathGroups(Groups{g}, cg::Point{100, 0});
    // Spans x 96 to 104 and y -3 to 3, which takes in the vertex and its handles at (98, 2) and
    // (102, -2).
    selection.setSelectedBezierElementArrayFromPathGroups(Groups{g}, cg::Rect{{96, -3}, {8, 6}}, true);
    // The vertex itself lies in the rectangle too: it is selected as a vertex.
    EXPECT_EQ(g->pathContainers()[1]->subpointSelectedIndex(), ns::NotFound);
    selection.setSelectedBezierElementArrayFromPathGroups(Groups{g}, cg::Point{100, 0});
    // Spans x 97 to 103 and y -3 to -0.5. That leaves out the vertex at y 0 and the handle at y 2,
    // so only (102, -2), handle 1, remains.
    selection.setSelectedBezierElementArrayFromPathGroups(Groups{g}, cg::Rect{{97, -3}, {6, 2.5}}, true);
    EXPECT_EQ(g->pathContainers()[1]->subpointSelectedIndex(), 1);
}

TEST_F(PMSelectBezierElementTest, EmptyHitAndReset) {
    auto g = groupWithPath(polyline({{0, 0}, {50, 50}}));
    PMSelectBezierElementArray selection;
    EXPECT_FALSE(selection.selectedBezierElementArray());
    selection.setSelectedBezierElementArrayFromPathGroups(Groups{g}, cg::Point{500, 500});
    // A selection that hit nothing is an empty array, distinct from the unset state before the
    // first selection and after a reset.
    ASSERT_TRUE(selection.selectedBezierElementArray());
    EXPECT_TRUE(selection.selectedBezierElementArray()->empty());
    EXPECT_FALSE(selection.currentBezierElementIfOnlyOneElement());
    EXPECT_EQ(selection.bezierElementCount(), 0u);
    selection.resetSelectedBezierElementArray();
    EXPECT_FALSE(selection.selectedBezierElementArray());
}

TEST_F(PMSelectBezierElementTest, SeveralLayersAndCopies) {
    auto a = groupWithPath(polyline({{0, 0}, {10, 10}}));
    auto b = groupWithPath(polyline({{5, 5}, {100, 100}}));
    auto c = groupWithPath(polyline({{500, 500}, {600, 600}}));
    PMSelectBezierElementArray selection;
    selection.setSelectedBezierElementArrayFromPathGroups(Groups{a, b, c}, cg::Rect{{-1, -1}, {20, 20}});
    // The rectangle reaches from -1 to 19: both vertices of a, only (5, 5) of b and none of c. A
    // group without a hit gets no entry, hence two entries and three vertices.
    EXPECT_EQ(selection.selectedBezierElementArray()->size(), 2u);
    EXPECT_EQ(selection.bezierElementCount(), 3u);
    const PMSelectBezierElementArray copy = selection.copy();
    selection.resetSelectedBezierElementArray();
    // The copy must keep its entries when the selection it was taken from is reset.
    EXPECT_EQ(copy.bezierElementCount(), 3u);
    // The static function returns the entries directly, without a selection object to hold them.
    const auto direct = PMSelectBezierElement::selectedBezierElementsFromPathGroups(Groups{a, b, c}, {{-1, -1}, {20, 20}});
    EXPECT_EQ(direct.size(), 2u);
    EXPECT_TRUE(direct[0]->description().contains("Element Indexes"));
}

} // namespace
