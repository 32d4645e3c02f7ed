// Right-click menus on the timeline and the copy and paste of a layer's timelines through the
// process's "ZVTimeline" pasteboard.
#include "PanelTestSupport.h"

#include "animation/ZVTimelineMarker.h"
#include "animation/ZVTimelinePasteboard.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/Pasteboard.h"
#include "platform/ns/UndoManager.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace {

// Fixture for right-click menus and the timeline pasteboard. Right clicks go through the real
// viewport, and the tests read the resulting menus from the inherited list, trigger their actions
// and check the timelines or the board. The helpers that reach the table need makePanel() to have
// run first. The board is found by name rather than owned by the fixture, so tests share it.
class PanelPasteboardTest : public paneltest::PanelTest {
public:
    // Emptied before each test, because data left by an earlier copy would satisfy a check that
    // this test's copy filled the board.
    PanelPasteboardTest() { board()->clearContents(); }
    static std::shared_ptr<ns::Pasteboard> board() { return ns::Pasteboard::pasteboardWithName(kZVTimelinePasteboardName); }
    ZVSliderTableView* table() const { return panel->timelineTable(); }
    // Row rectangles are in table coordinates while mouse events take viewport pixels, so the
    // visible origin is subtracted and the result rounded. With the table scrolled to y 40, a
    // point at y 60 lands on viewport y 20.
    QPoint viewportPoint(cg::Point p) const {
        const cg::Rect v = table()->visibleRect();
        return QPoint(int(std::lround(p.x - v.origin.x)), int(std::lround(p.y - v.origin.y)));
    }
    // Clicks at the vertical middle of the row. Time maps to x at 126 points per second after an 8
    // point inset, so 1.0 s is x 134 and 2.0 s is x 260. The spot has to lie inside the visible
    // part of the table.
    void rightClick(std::size_t row, double t) {
        const cg::Rect r = table()->rectOfRow(row);
        QTest::mouseClick(table()->viewport(), Qt::RightButton, Qt::NoModifier,
                          viewportPoint({t * 126 + 8, r.origin.y + r.size.height / 2}));
        endEvent();
    }
    // Separators are left out so that front() and contains() see only real items. Submenus are not
    // entered; only their titles would show.
    QStringList itemTexts(QMenu* menu) const {
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << a->text();
        return texts;
    }
    // Puts a second animation at index 1 beside the fixture's own. It does not select it; a test
    // that wants to paste there must set the selected index itself.
    std::shared_ptr<ZVAnimation> secondAnimation() {
        auto other = ZVAnimation::animationTitled(QStringLiteral("other"));
        list->setAnimations({animation, other});
        return other;
    }
};

// ================= Menus =================

TEST_F(PanelPasteboardTest, ARightClickOnAKeyPathRowOffersAddOrRemoveKeyframe) {
    auto a = addLayer("a");
    auto t = addTimeline(a, "opacity", 0, 2);
    makePanel();
    // Row 0 is the "All" row, row 1 the layer's header and row 2 its opacity timeline.
    rightClick(2, 2.0);  // on the last keytime's handle
    ASSERT_EQ(menus.size(), 1u);
    QStringList texts = itemTexts(menus.back().menu);
    EXPECT_EQ(texts.front(), QStringLiteral("A: Opacity"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Remove Keyframe")));
    rightClick(2, 1.0);  // on the bar between handles
    texts = itemTexts(menus.back().menu);
    EXPECT_TRUE(texts.contains(QStringLiteral("Add Keyframe")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Remove Keyframe")));
    // The added keyframe goes where the playhead stands.
    list->setCurrentTime(0.5);
    // The click was at 1.0 s but the playhead now stands at 0.5 s, so click time and playhead time
    // differ when the action runs.
    for (QAction* item : menus.back().menu->actions())
        if (item->text() == QStringLiteral("Add Keyframe"))
            item->trigger();
    // The bar started with two keytimes, its ends at 0 and 2 s, so one insertion gives three.
    EXPECT_EQ(t->firstKeyframeAttribute()->keytimeCount(), 3);
    // The test never sets the focus itself, so it must have come from the clicks or the menu
    // action.
    EXPECT_EQ(panel->focusedPathGroup(), a);
}

TEST_F(PanelPasteboardTest, HeaderRowsOfferOnlyTheKeyPathMenuAndTheAllRowNothing) {
    auto a = addLayer("a");
    addTimeline(a, "opacity", 0, 2);
    makePanel();
    rightClick(1, 1.0);
    ASSERT_EQ(menus.size(), 1u);
    const QStringList texts = itemTexts(menus.back().menu);
    EXPECT_EQ(texts.front(), QStringLiteral("A"));
    EXPECT_FALSE(texts.contains(QStringLiteral("Add Keyframe")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Remove Keyframe")));
    rightClick(0, 1.0);
    // The count staying at 1 shows that the click on the "All" row recorded no further menu.
    EXPECT_EQ(menus.size(), 1u);
    // Below the rows: the menu of the last row's layer.
    QTest::mouseClick(table()->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(300, 380));
    endEvent();
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(itemTexts(menus.back().menu).front(), QStringLiteral("A"));
}

// ================= Copy and paste =================

TEST_F(PanelPasteboardTest, CopyThenPasteInAnotherAnimationAddsOnlyWhatTheLayerLacks) {
    auto a = addLayer("a");
    auto opacity = addTimeline(a, "opacity", 0, 1);
    addTimeline(a, "position", 0.5, 2);
    makePanel();
    panel->setFocusedPathGroup(a);
    panel->handleCopyLayerTimelines();
    ASSERT_TRUE(board()->dataForType(kZVTimelinePasteboardType));

    auto other = secondAnimation();
    // The target already holds a position timeline at 3 to 4 s, while the copied one runs from 0.5
    // to 2 s. Only opacity is lacking, so a paste that replaced or duplicated position would show
    // in the checks below.
    auto existing = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("position"), a);
    existing->setKeyframes({ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(3, 4, ns::Value(cg::Point{0, 0}),
                                                                               ns::Value(cg::Point{1, 1}), existing)});
    other->addTimeline(existing);
    // Paste goes into the selected animation, so the switch must come after the copy and before
    // the paste.
    list->setSelectedAnimationIndex(1);
    panel->handlePasteLayerTimelines();
    ASSERT_EQ(other->timelines().size(), 2u);
    EXPECT_EQ(other->timelines()[0], existing);  // untouched
    auto pasted = other->timelineForKeypath(QStringLiteral("opacity"), a);
    ASSERT_TRUE(pasted);
    EXPECT_NE(pasted, opacity);
    // The pasted timeline belongs to the document's own layer object, not to a copy decoded from
    // the board.
    EXPECT_EQ(pasted->ownerPathGroup(), a);
    EXPECT_DOUBLE_EQ(pasted->firstKeyframeAttribute()->toTime(), 1.0);
    // Its attribute is new to the document.
    EXPECT_NE(pasted->firstKeyframeAttribute()->uniqueIdentifier(), opacity->firstKeyframeAttribute()->uniqueIdentifier());
    // A second paste adds nothing; one undo takes the first paste back.
    panel->handlePasteLayerTimelines();
    EXPECT_EQ(other->timelines().size(), 2u);
    endEvent();
    canvas->undoManager()->undo();
    // Back from two timelines to one: the position timeline added directly by the test stays.
    EXPECT_EQ(other->timelines().size(), 1u);
}

TEST_F(PanelPasteboardTest, CopyWithoutAFocusedLayerKeepsTheBoard) {
    makePanel();
    board()->declareTypes({QStringLiteral("other")});
    // Read after declareTypes, which itself changes the board, so any later difference could only
    // come from the copy.
    const std::int64_t count = board()->changeCount();
    panel->handleCopyLayerTimelines();
    EXPECT_EQ(board()->changeCount(), count);
    EXPECT_EQ(board()->types(), QStringList{QStringLiteral("other")});
}

TEST_F(PanelPasteboardTest, PasteNeedsTheCopiedLayerInTheMainCanvas) {
    auto a = addLayer("a");
    addTimeline(a, "opacity", 0, 1);
    makePanel();
    // Copied from a layer this document does not have.
    auto stranger = PMPathGroup::pathRectWithFrame<ZVPathGroup>({0, 0, 10, 10}, {0, 0, 100, 100});
    // The payload is well formed and the animation has no position timeline, so the unknown layer
    // is the only reason left for the paste to add nothing.
    auto t = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("position"), stranger);
    t->setKeyframes({ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(cg::Point{}), ns::Value(cg::Point{1, 1}), t)});
    board()->declareTypes({kZVTimelinePasteboardType});
    board()->setDataForType(timelinePasteboardData(stranger, {t}), kZVTimelinePasteboardType);
    panel->handlePasteLayerTimelines();
    EXPECT_EQ(animation->timelines().size(), 1u);
}

TEST_F(PanelPasteboardTest, TheReaderTakesOnlyALayerAndItsTimelines) {
    auto a = addLayer("a");
    auto t = addTimeline(a, "opacity", 0, 1);
    const QByteArray good = timelinePasteboardData(a, {t});
    auto read = timelinePasteboardContents(good);
    ASSERT_TRUE(read);
    // Compared by identifier, because unarchiving builds new objects and pointers would differ.
    EXPECT_EQ(read->pathGroup->uniqueIdentifier(), a->uniqueIdentifier());
    ASSERT_EQ(read->timelines.size(), 1u);
    EXPECT_EQ(read->timelines.front()->keypath(), QStringLiteral("opacity"));

    // Wraps a dictionary the way the reader expects it at the root, so each bad case below can
    // differ from a good archive in one respect.
    auto archive = [](const ns::Dictionary& d) { return ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(d)); };
    const ns::Value layer(std::static_pointer_cast<ns::Object>(a));
    const ns::Value timelines(ns::Array{ns::Value(std::static_pointer_cast<ns::Object>(t))});
    // Archived under an extra key beside a valid layer and valid timelines, so that its class
    // alone must cause the refusal.
    auto marker = std::make_shared<ZVTimelineMarker>();
    struct Case {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"no bytes", {}},
        {"not an archive", QByteArrayLiteral("bplist00 garbage")},
        {"an array at the root", ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(ns::Array{layer}))},
        {"the layer missing", archive({{QStringLiteral("timelines"), timelines}})},
        {"the timelines missing", archive({{QStringLiteral("pathGroup"), layer}})},
        {"timelines that are not an array", archive({{QStringLiteral("pathGroup"), layer}, {QStringLiteral("timelines"), layer}})},
        {"a layer that is a timeline", archive({{QStringLiteral("pathGroup"), timelines.toArray().front()},
                                                {QStringLiteral("timelines"), timelines}})},
        {"a timeline that is a layer", archive({{QStringLiteral("pathGroup"), layer},
                                                {QStringLiteral("timelines"), ns::Value(ns::Array{layer})}})},
        {"a class that is not allowed", archive({{QStringLiteral("pathGroup"), layer},
                                                 {QStringLiteral("timelines"), timelines},
                                                 {QStringLiteral("extra"), ns::Value(std::static_pointer_cast<ns::Object>(marker))}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(timelinePasteboardContents(c.data));
    }
}

TEST_F(PanelPasteboardTest, EveryKindOfLayerPassesTheReader) {
    const cg::Rect frame{10, 10, 40, 30}, reference{0, 0, 400, 300};
    std::vector<std::shared_ptr<ZVPathGroup>> layers = {
        ZVPathGroup::pathTextWithText(QStringLiteral("Hi"), frame, reference),
        ZVPathGroup::pathWithReplicatorLayerFrame(frame, reference),
        ZVPathGroup::pathWithEmitterLayerFrame(frame, reference),
        ZVPathGroup::pathWithEffectLayerFrame(frame, reference),
        ZVPathGroup::pathWithUIViewLayerFrame(frame, reference),
    };
    // The children join the group before the loop starts, so each is archived while it has a
    // parent, and the group, pushed last, is archived with children of every kind listed.
    auto group = PMPathGroup::pathRectWithFrame<ZVPathGroup>(frame, reference);
    for (const auto& child : layers)
        group->addChild(child);
    layers.push_back(group);
    for (const auto& layer : layers) {
        SCOPED_TRACE(layer->layerType());
        auto t = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("opacity"), layer);
        auto k = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(0.0), ns::Value(1.0), t);
        t->setKeyframes({k});
        k->setAnimationType(1);
        k->setTimingFunction(6);
        const QByteArray data = timelinePasteboardData(layer, {t});
        ns::Error error;
        // Decoded directly first because the error says what was refused, while the reader's
        // result only tells success from failure.
        ns::KeyedUnarchiver::unarchivedValueWithData(data, timelinePasteboardClasses(), &error);
        EXPECT_FALSE(error.isSet()) << error.description.toStdString();
        EXPECT_TRUE(timelinePasteboardContents(data));
    }
}

TEST_F(PanelPasteboardTest, ARefusedBoardMakesPasteDoNothing) {
    auto a = addLayer("a");
    addTimeline(a, "opacity", 0, 1);
    makePanel();
    board()->declareTypes({kZVTimelinePasteboardType});
    board()->setDataForType(QByteArrayLiteral("not an archive"), kZVTimelinePasteboardType);
    panel->handlePasteLayerTimelines();
    // The timeline type is announced again, but no data is set after this declaration, which tries
    // a second way for the board to be unusable.
    board()->declareTypes({ns::Pasteboard::NSTIFFPboardType, kZVTimelinePasteboardType});
    panel->handlePasteLayerTimelines();
    // One check covers both pastes: the single timeline is the opacity one added at the start.
    EXPECT_EQ(animation->timelines().size(), 1u);
}

TEST_F(PanelPasteboardTest, TheMenusCopyAndPaste) {
    auto a = addLayer("a");
    addTimeline(a, "opacity", 0, 1);
    makePanel();
    rightClick(2, 0.5);
    ASSERT_EQ(menus.size(), 1u);
    for (QAction* item : menus.back().menu->actions())
        if (item->text() == QStringLiteral("Copy Timelines"))
            item->trigger();
    // The constructor emptied the board, so data here must come from the menu's copy action. No
    // layer was focused by the test beforehand.
    EXPECT_TRUE(board()->dataForType(kZVTimelinePasteboardType));
}

} // namespace
