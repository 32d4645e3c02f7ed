/*
 * Checks which rows the vertex inspector lists, and what its cells show and change, as the canvas
 * selection moves. A test acts on the canvas (selected layers, chosen vertices, current element),
 * and the inspector, bound to that selection, works out its row identifiers and table again. A
 * change of vertices alone does not refresh the rows, while a change of element, handle behaviour
 * or layer selection does, so the order of the canvas calls matters.
 */
#include "InspectorTestSupport.h"

#include "inspector/InspectorPanels.h"
#include "inspector/PMSelectorCells.h"
#include "inspector/PMStepTextField.h"
#include "inspector/PMVertexSelectorViewController.h"
#include "pathmodel/PMBezierElement.h"

#include <QLabel>
#include <QPushButton>

namespace {

using inspectortest::Kind;

class VertexInspectorTest : public ::testing::Test {
protected:
    // loop is the first member, so it exists before the canvas and the inspector are built and
    // outlives them. The shared helper is given its address, which is why the destructor lets go
    // of both objects first and then sets the run loop to null.
    VertexInspectorTest() {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        canvas = KMPathView::make({0, 0, 400, 300});
        inspector = PMVertexSelectorViewController::make();
        inspector->setPathView(canvas);
        bindInspectorSelection(*inspector, canvas);
        inspector->tableView()->resize(300, 400);
        layers = {inspectortest::makeLayer(Kind::Rect, QStringLiteral("one"), 10),
                  inspectortest::makeLayer(Kind::Rect, QStringLiteral("two"), 100)};
        canvas->_setPathContainers({layers[0], layers[1]});
        loop.endOfEvent();
    }
    ~VertexInspectorTest() override {
        inspector.reset();
        canvas.reset();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    QStringList rows() const { return inspector->identifiers(); }
    std::shared_ptr<PMBezierElement> element(std::size_t layer, std::size_t index) const {
        return layers[layer]->pathContainers()[index];
    }
    void selectVertexes(std::vector<PMPathView::VertexSelection> vertexes) { canvas->setVertexesSelected(std::move(vertexes)); }

    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<PMVertexSelectorViewController> inspector;
    std::vector<std::shared_ptr<ZVPathGroup>> layers;
};

TEST_F(VertexInspectorTest, RowsFollowTheSelectedElementAndVertices) {
    EXPECT_EQ(PMVertexSelectorViewController::initialRows(), QStringList({"selectionName", "positionHeader", "pathHeader"}));
    const QStringList edit{"selectionName", "pathHeader", "positionCell", "pathOptions"};
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    // An entry pairs a path index with the set of its chosen vertices: {0, IndexSet{0, 1}} further
    // down means vertices 0 and 1 of the first path.
    selectVertexes({{0, ns::IndexSet(0)}});
    canvas->setSelectedBezierElement(element(0, 0));
    EXPECT_EQ(rows(), edit);
    EXPECT_EQ(inspector->tableView()->numberOfRows(), 4);
    // A second vertex of the same path does not by itself add "createShape"…
    selectVertexes({{0, ns::IndexSet{0, 1}}});
    EXPECT_EQ(rows(), edit);
    // …the next element change does.
    canvas->setSelectedBezierElement(element(0, 1));
    EXPECT_EQ(rows(), edit + QStringList{"createShape"});
    // One vertex on each of two paths, then a change of the handle behaviour.
    selectVertexes({{0, ns::IndexSet(0)}, {1, ns::IndexSet(2)}});
    // The element stays unchanged here, so this call is what prompts the rows to be worked out
    // again.
    canvas->setVertexHandleMoveBehaviour(1);
    EXPECT_EQ(rows(), edit + QStringList{"createShape"});
    canvas->setVertexesSelected({});
    canvas->setSelectedBezierElement(nullptr);
    EXPECT_EQ(rows(), PMVertexSelectorViewController::noPointRows()) << "no point chosen says so";
}

TEST_F(VertexInspectorTest, WithNoPointChosenTheColumnSaysSoInsteadOfStayingBlank) {
    const QStringList noPoint{"selectionName", "noPointCell"};
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    canvas->setSelectedBezierElement(element(0, 0));
    ASSERT_EQ(inspector->tableView()->numberOfRows(), 4);
    // Another layer while one is inspected: its points are not chosen yet (the table never
    // asks for rows the list no longer has).
    canvas->changeSelectionIndexPaths({ns::IndexPath{1}});
    // The list shrinks from four rows to two. The table's own count is checked beside it, because
    // a table still counting four would ask for rows past the end.
    EXPECT_EQ(rows(), noPoint);
    EXPECT_EQ(inspector->tableView()->numberOfRows(), 2);
    auto* note = inspector->reuseCellWithIdentifier(QStringLiteral("noPointCell"))->findChild<QLabel*>(QStringLiteral("noPointLabel"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains(QStringLiteral("No point chosen")));
    EXPECT_EQ(inspector->reuseCellWithIdentifier(QStringLiteral("selectionName"))->titleLabel->text(), QStringLiteral("two"));
    canvas->setSelectedBezierElement(element(1, 0));
    EXPECT_EQ(inspector->tableView()->numberOfRows(), 4);
    // An empty layer selection ends in the same two rows, not in an empty table.
    canvas->changeSelectionIndexPaths({});
    EXPECT_EQ(rows(), noPoint);
    EXPECT_EQ(inspector->tableView()->numberOfRows(), 2);
}

TEST_F(VertexInspectorTest, CellsEditTheSelectedPointAndMakeShapes) {
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    selectVertexes({{0, ns::IndexSet{0, 1}}});
    canvas->setSelectedBezierElement(element(0, 0));
    canvas->setVertexHandleMoveBehaviour(0);
    inspector->tableView()->show();
    auto* header = inspector->reuseCellWithIdentifier(QStringLiteral("pathHeader"));
    // The header cell is fetched before the reload and read after it, so cells must survive a
    // reload under their identifier.
    inspector->tableView()->reloadData();
    EXPECT_EQ(header->titleLabel->text(), QStringLiteral("Path"));
    auto* x = inspector->reuseCellWithIdentifier(QStringLiteral("positionCell"))
                  ->findChild<PMStepTextField*>(QStringLiteral("selectedPointXPos"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->boundKeyPath(), QStringLiteral("pathView.selectedBezierElement.selectedPointXPos"));
    // Fifteen significant digits in the 'g' format match how the field writes a number, so a whole
    // value such as 30 reads 30 without trailing zeros.
    EXPECT_EQ(x->text(), QString::number(element(0, 0)->selectedPointXPos(), 'g', 15));
    // The count is taken just before the click, since the new shape is added as one more root
    // beside the existing ones.
    const std::size_t before = canvas->roots().size();
    auto* create = inspector->reuseCellWithIdentifier(QStringLiteral("createShape"))->findChild<QPushButton*>();
    ASSERT_NE(create, nullptr);
    create->click();
    EXPECT_EQ(canvas->roots().size(), before + 1);
}

} // namespace
