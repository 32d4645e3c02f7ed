// The selection as index paths, its key-value sequence and the bounds of the selection.
#include "CanvasTestSupport.h"

#include "platform/ca/ShapeLayer.h"

using namespace canvastest;

namespace {

// Records "will key" / "did key" for the selection keys, in order.
struct KeySequence {
    // Every callback writes into this one list, so the order of its entries is the order in which
    // the changes were announced across the three keys.
    std::vector<QString> events;
    std::vector<std::shared_ptr<ns::Object::Observation>> tokens;
    // The callbacks hold the address of this recorder, so it must stay where it was built; a copy
    // would leave them writing into the first one.
    explicit KeySequence(ns::Object& object) {
        for (const char* key : {"selectedIndexPaths", "selectedPathContainers", "selectedPathContainer"}) {
            const QString k = QString::fromLatin1(key);
            // The prior option brings a second callback ahead of each change, and isPrior tells
            // the two apart. Without it the list would hold "did" entries only and could not show
            // how the changes nest.
            tokens.push_back(object.observe(k, ns::ObservingOptionPrior,
                                            [this, k](const QString&, ns::Object*, const ns::Change& c) {
                                                events.push_back((c.isPrior ? QStringLiteral("will ") : QStringLiteral("did ")) + k);
                                            }));
        }
    }
};

} // namespace

using PMPathViewSelection = CanvasTest;

TEST_F(PMPathViewSelection, ChangingTheSelectionAnnouncesInTheCanvasOrder) {
    install({"a", "b"});
    // Clearing before the recorder is attached keeps these changes out of the sequence and starts
    // from no selection.
    canvas->clearSelectionIndexPaths();
    KeySequence seq(*canvas);
    canvas->changeSelectionIndexPaths({ns::IndexPath{1}});
    // The changes nest: selectedPathContainers opens first and closes last, selectedIndexPaths
    // lies inside it, and the pair for the single container runs before selectedIndexPaths closes.
    EXPECT_EQ(seq.events, (std::vector<QString>{
                              "will selectedPathContainers", "will selectedIndexPaths",
                              // the follow-up after "selectedIndexPaths"
                              "will selectedPathContainer", "did selectedPathContainer",
                              "did selectedIndexPaths", "did selectedPathContainers"}));
    EXPECT_EQ(canvas->selectedPathContainer(), canvas->roots()[1]);
}

TEST_F(PMPathViewSelection, AddingKeepsFirstOccurrencesAndClearingEmptiesEverything) {
    auto layers = install({"a", "b"});
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    // Path 0 is selected already and keeps its place, so only path 1 is appended: the result is 0,
    // 1 and not 1, 0 or 0, 1, 0.
    canvas->addToSelectedIndexPaths({ns::IndexPath{1}, ns::IndexPath{0}});
    EXPECT_EQ(canvas->selectedIndexPaths(), (std::vector<ns::IndexPath>{ns::IndexPath{0}, ns::IndexPath{1}}));
    EXPECT_TRUE(layers[1]->isSelected());
    EXPECT_EQ(canvas->selectedPathContainer(), nullptr) << "two selected";

    // Taken while both layers are selected, so the comparison after clearing shows that the old
    // rectangle is kept and not replaced by a zero one.
    const cg::Rect before = canvas->selectionsBound();
    KeySequence seq(*canvas);
    canvas->clearSelectionIndexPaths();
    EXPECT_TRUE(canvas->selectedIndexPaths().empty());
    EXPECT_TRUE(canvas->selectedPathContainers().empty());
    EXPECT_EQ(canvas->selectedPathContainer(), nullptr);
    // Only the presence of the event is checked here, as the order is covered by the test above.
    EXPECT_NE(std::find(seq.events.begin(), seq.events.end(), QStringLiteral("did selectedPathContainers")), seq.events.end());
    EXPECT_EQ(canvas->selectionsBound(), before) << "an empty selection leaves the frame where it was";
}

TEST_F(PMPathViewSelection, StaleIndexPathsResolveToNothing) {
    install({"a"});
    // The canvas has one root, so path 4 names nothing. Selecting it must not fail: the container
    // is null and the bounds are zero.
    canvas->changeSelectionIndexPaths({ns::IndexPath{4}});
    EXPECT_EQ(canvas->selectedPathContainer(), nullptr);
    EXPECT_TRUE(cg::rectIsZero(canvas->boundOfSelectedPathContainersWithoutBorder()));
}

TEST_F(PMPathViewSelection, SelectionBoundsOfOneAndOfSeveralLayers) {
    auto layers = install({"a", "b"}); // frames (0, 10, 30, 30) and (40, 10, 30, 30)
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    // The bound is the frame grown by 5 on each side: (0, 10, 30, 30) becomes (-5, 5, 40, 40).
    EXPECT_EQ(canvas->boundOfSelectedPathContainersWithoutBorder(), (cg::Rect{-5, 5, 40, 40}));
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
    // The frames are joined first and the margin is added once: x runs from 0 to 70, which gives a
    // width of 80 from -5, while the height stays at 40.
    EXPECT_EQ(canvas->boundOfSelectedPathContainersWithoutBorder(), (cg::Rect{-5, 5, 80, 40}));
    EXPECT_TRUE(cg::rectIsZero(canvas->boundOfPathContainers({})));
    EXPECT_FALSE(canvas->bezierPathForPathContainers({}).has_value());

    // Both layers are still selected here, and the call leaves them with one common frame.
    canvas->updateBoundToMatchAllPathContainers();
    EXPECT_EQ(layers[0]->frame(), layers[1]->frame());
}

TEST_F(PMPathViewSelection, SelectingOnTheCanvasGivesTheFocusBack) {
    install({"a"});
    // The canvas is made the main one before the focus goes to the timeline, so that the selection
    // has something to take back.
    PMGlobalHelper::sharedInstance().setMainPathViewUUID(canvas->uniqueId());
    canvas->setMainFirstResponder(PMMainFirstResponderTimeline);
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    EXPECT_EQ(canvas->mainFirstResponder(), PMMainFirstResponderCanvas);
    // The helper is shared by the whole process, so the id is cleared again to keep it out of
    // later tests.
    PMGlobalHelper::sharedInstance().setMainPathViewUUID(QString());
}

TEST(PMPathViewHandles, HandleIndexesAndRectAttributes) {
    // The position in the table is the handle index. Checking both directions for each entry shows
    // that the two functions are inverses over 0 to 7.
    const std::int32_t table[8] = {9, 33, 36, 12, 17, 34, 20, 10};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(PMPathView::rectAttributeForBoundControlPointIndex(i), table[i]);
        EXPECT_EQ(PMPathView::boundControlPointIndexForRectAttribute(table[i]), std::int64_t(i));
    }
    // Index 8 is the first past the table and gives 0, while an attribute outside the table, such
    // as 11, gives kNotFound. The two failures have different values.
    EXPECT_EQ(PMPathView::rectAttributeForBoundControlPointIndex(8), 0);
    EXPECT_EQ(PMPathView::boundControlPointIndexForRectAttribute(11), std::int64_t(ns::IndexSet::kNotFound));
}

TEST_F(PMPathViewSelection, GuideLinesSpanTheCanvasAndKeepTheirFirstWidth) {
    canvas->_setScale(2);
    canvas->handleHorizontalSnappedAtY(50, 0, 0, nullptr);
    ASSERT_TRUE(canvas->horizontalGuideLayer());
    // The width is set while the scale is 2. The same number is expected after the scale drops to
    // 1, so the existing guide is not restyled.
    EXPECT_DOUBLE_EQ(canvas->horizontalGuideLayer()->lineWidth(), 0.35);
    EXPECT_EQ(canvas->horizontalGuideLayer()->path()->bounds(), (cg::Rect{0, 50, 400, 0}));
    canvas->_setScale(1);
    // Removing the line hides its layer but keeps the object, which is why the layer can still be
    // asked for its width.
    canvas->removeHorizantalSnapLine();
    EXPECT_TRUE(canvas->horizontalGuideLayer()->isHidden());
    EXPECT_DOUBLE_EQ(canvas->horizontalGuideLayer()->lineWidth(), 0.35);

    auto quiet = KMPathView::make();
    quiet->setShowSnapRulerLayer(false);
    quiet->handleVerticalSnappedAtX(10, 0, 0, nullptr);
    // With the snap ruler off no guide layer is made at all, so the pointer is null rather than a
    // hidden layer.
    EXPECT_EQ(quiet->verticalGuideLayer(), nullptr);
}
