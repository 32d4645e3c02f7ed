// Pages of path containers: the vertex count and its text.
#include "PathModelFakes.h"

#include "pathmodel/PMPage.h"

namespace {

// Builds pages from path containers and checks the vertex total, its text and the joined path. The
// total is worked out when the containers are set, not in the constructor, and the setter also
// announces the text.
TEST(PMPage, CountsTheVerticesOnlyWhenAsked) {
    // Containers of 2, 4 and 4 control points.
    const PMPage::ContainerList containers{PMPathContainer::containerWithPathType(0),
                                           PMPathContainer::containerWithPathType(1),
                                           PMPathContainer::containerWithPathType(1)};
    auto page = std::make_shared<PMPage>(containers, nullptr);
    EXPECT_EQ(page->pathContainers().size(), 3u);
    EXPECT_EQ(page->vertexCount(), 0);
    EXPECT_TRUE(page->vertexDetail().isEmpty());

    std::vector<QString> announced;
    auto token = page->observe(QStringLiteral("vertexDetail"), 0,
                               [&](const QString& key, ns::Object*, const ns::Change&) { announced.push_back(key); });
    page->setPathContainers(containers);
    // The constructor was given the same list and left the count at 0. Setting it adds the control
    // points: 2 + 4 + 4 = 10.
    EXPECT_EQ(page->vertexCount(), 10);
    EXPECT_EQ(page->vertexDetail(), QStringLiteral("Vertex count: 10"));
    EXPECT_EQ(announced.size(), 1u);

    page->setPathContainers({});
    EXPECT_EQ(page->vertexCount(), 0);
    // An empty list gives a text with a zero, unlike the empty text before the first set.
    EXPECT_EQ(page->vertexDetail(), QStringLiteral("Vertex count: 0"));
}

TEST(PMPage, AllPathsAreAppendedInOrder) {
    const cg::Point line[2] = {{0, 0}, {10, 0}};
    const cg::Point curve[4] = {{10, 0}, {10, 5}, {15, 10}, {20, 10}};
    PMPage page;
    page.setPathContainers({PMPathContainer::containerWithPathType(0, line), PMPathContainer::containerWithPathType(1, curve)});
    const cg::BezierPath all = page.allPathContainersBezierPath();
    cg::BezierPath expected = PMPathContainer::containerWithPathType(0, line)->bezierPath();
    // The order matters: the line must come before the curve for the paths to be equal.
    expected.appendBezierPath(PMPathContainer::containerWithPathType(1, curve)->bezierPath());
    EXPECT_EQ(all, expected);
    EXPECT_EQ(all.bounds(), (cg::Rect{0, 0, 20, 10}));
}

} // namespace
