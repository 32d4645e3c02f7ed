// The scene canvas's commands as the menus reach them: copy, paste and delete with the timeline
// focused (through a fake timeline panel), the copy-as-code commands of text layers, the timed
// highlight, the text-editing overlay, tool letters in chords, and the action table's
// validation and routing.
#include "CanvasTestSupport.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathViewActions.h"
#include "canvas/ZVAnimatorPanelInterface.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ns/Pasteboard.h"
#include "platform/ui/ResponderChain.h"
#include "support/FakeTimelinePanel.h"

#include <QAction>

using namespace canvastest;

namespace {

using FakeTimelinePanel = testsupport::FakeTimelinePanel;

// Runs the canvas's commands against a pasteboard, an error list and a fake timeline panel owned
// by the fixture, then checks the scene, the pasteboard and the undo stack. The timeline tests
// first call setUpAnimation(), which builds on fadeTimeline(): opacity from 1 to 0 between times 0
// and 1, so 0.5 at time 0.5. Next they choose a selection and the focused side, issue the command
// and call endEvent() before checking. The focused side decides whether copy, paste and delete
// deal with timelines or with layers. The main canvas is global state, set during setup and
// cleared by the destructor.
std::shared_ptr<ZVKeyPathTimeline> fadeTimeline(const std::shared_ptr<ZVPathGroup>& owner) {
    auto timeline = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("opacity"), owner);
    // The keyframe is handed the timeline it belongs to, so the timeline has to exist before its
    // keyframes are made.
    timeline->setKeyframes(
        {ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(1.0), ns::Value(0.0), timeline)});
    return timeline;
}

} // namespace

// Fixture for the command tests. The constructor does what all of them need; the animation is a
// separate step, because several tests work on plain layers and install their own.
class KMPathViewCommands : public CanvasTest {
protected:
    KMPathViewCommands() {
        // The board and the error list are declared further down but are already built here, since
        // members are initialised before the constructor body runs.
        canvas->setPasteboard(board);
        // Paste errors are collected in a list, so a test can check that a paste was reported as
        // well as that it was not.
        canvas->setPasteErrorHandler([this](const QString& why) { errors.push_back(why); });
    }
    // Layers a and b, an animation "fade" of a's opacity current in the canvas's list, and the
    // fake panel with that timeline selected.
    void setUpAnimation() {
        layers = install({"a", "b"});
        // Other code finds the main canvas through this global helper, so it has to be set anew
        // for the canvas of this test.
        PMGlobalHelper::sharedInstance().setMainPathView(canvas);
        list = ZVAnimationListController::make();
        canvas->setAnimationListController(list);
        fade = ZVAnimation::animationTitled(QStringLiteral("fade"));
        fade->addTimeline(fadeTimeline(layers[0]));
        list->setAnimations({fade});
        // The animations and the canvas are both in the list before one is selected, so the
        // selection has an animation and a scene to work on.
        list->setPathView(canvas);
        list->setSelectedAnimationIndex(0);
        // The panel gets the timeline as looked up in the animation, by key path and owner, the
        // same way the tests look for pasted timelines later.
        panel->selected = {fade->timelineForKeypath(QStringLiteral("opacity"), layers[0])};
        canvas->setAnimatorPanelViewCtrl(panel);
        endEvent();
    }
    // The helper outlives the test, and the canvas goes with the base fixture after this body has
    // run. Clearing the helper here keeps it from naming a canvas that is gone. Tests that never
    // set it are not affected.
    ~KMPathViewCommands() override { PMGlobalHelper::sharedInstance().setMainPathView(nullptr); }

    std::shared_ptr<ns::Pasteboard> board = std::make_shared<ns::Pasteboard>();
    std::vector<QString> errors;
    // Its "selected" timelines are what a copy takes with the timeline focused; its "focused"
    // layer is where a paste puts them.
    std::shared_ptr<FakeTimelinePanel> panel = std::make_shared<FakeTimelinePanel>();
    std::vector<std::shared_ptr<ZVPathGroup>> layers;
    std::shared_ptr<ZVAnimationListController> list;
    std::shared_ptr<ZVAnimation> fade;
};

TEST_F(KMPathViewCommands, TimelineFocusedCopyAndPasteCarryTimelinesToTheFocusedLayer) {
    setUpAnimation();
    // Layer a is selected too, so a copy that ignored the focus would have a layer to put on the
    // board, and the check for the layers type below would catch it.
    canvas->setSelectedIndexPaths({ns::IndexPath{0}});
    canvas->setMainFirstResponder(PMMainFirstResponderTimeline);
    // Emptied first, so that canUndo() further down can only be true because of the copy.
    canvas->undoManager()->removeAllActions();
    canvas->copy_();
    endEvent();
    // The timelines went out, the layers did not, and the scene did not change.
    EXPECT_TRUE(board->dataForType(PMPathView::kKeyframesPasteboardType));
    EXPECT_FALSE(board->availableTypeFromArray({PMPathView::kLayersPasteboardType}));
    // A type that is declared but has no data would promise a reader something it cannot get.
    for (const QString& type : board->types())
        EXPECT_TRUE(board->dataForType(type)) << type.toStdString();
    EXPECT_EQ(rootNames(), (std::vector<QString>{"a", "b"}));
    EXPECT_FALSE(canvas->undoManager()->canUndo());

    // The target is the layer focused in the panel, b, although a is still the one selected on the
    // canvas.
    panel->focused = layers[1];
    canvas->paste();
    endEvent();
    EXPECT_TRUE(fade->timelineForKeypath(QStringLiteral("opacity"), layers[1]));
    EXPECT_EQ(canvas->roots().size(), 2u) << "keyframes paste no layers";
    // A single undo takes the pasted timeline away again, so the paste is one step.
    canvas->undoManager()->undo();
    EXPECT_FALSE(fade->timelineForKeypath(QStringLiteral("opacity"), layers[1]));
    EXPECT_TRUE(errors.empty());
}

// A canvas paste gives the pasted layers the timelines of the layers they were copied from.
// They enter the tree at the start of the animations, and then the scene, they with it, goes
// back to the time it showed.
TEST_F(KMPathViewCommands, PastedLayersTakeOverTheTimelinesAndTheSceneKeepsItsTime) {
    setUpAnimation();
    // Any time other than the start would do; 0.5 shows both the jump to 0 during the paste and
    // the return afterwards.
    list->setCurrentTime(0.5);
    canvas->setSelectedIndexPaths({ns::IndexPath{0}});
    canvas->copy_();
    std::vector<double> timesAtInsertion;
    // The time has to be noted while the layer is being added: once paste() returns, the list is
    // back at 0.5 and the detour can no longer be seen.
    const ns::NotificationCenter::Token token = ns::NotificationCenter::defaultCenter().addObserver(
        PMPathNotification::ChildrenAdd, ns::Value(), [&](const ns::Notification&) { timesAtInsertion.push_back(list->currentTime()); });
    canvas->paste();
    endEvent();
    ASSERT_EQ(canvas->roots().size(), 3u);
    // One entry means one addition was announced, and its value is the start of the animations.
    EXPECT_EQ(timesAtInsertion, std::vector<double>{0.0});
    EXPECT_EQ(list->currentTime(), 0.5);
    auto pasted = std::dynamic_pointer_cast<ZVPathGroup>(canvas->roots()[2]);
    ASSERT_TRUE(pasted);
    EXPECT_TRUE(fade->timelineForKeypath(QStringLiteral("opacity"), pasted));
    ASSERT_TRUE(pasted->layer());
    // The fade gives 0.5 at time 0.5. A pasted layer still standing at the start of the animation
    // would show 1.
    EXPECT_NEAR(pasted->layer()->presentationLayerAlone()->opacity(), 0.5, 1e-3) << "shown at the scene's time";
    EXPECT_TRUE(errors.empty());
}

TEST_F(KMPathViewCommands, TimelineFocusedPasteOfBadDataOrAPictureInsertsNothing) {
    setUpAnimation();
    canvas->setMainFirstResponder(PMMainFirstResponderTimeline);
    // A valid target is focused, so nothing can be refused merely for lack of a place to paste.
    panel->focused = layers[1];
    struct Case {
        QString type;
        QByteArray data;
        bool reported;
    };
    // Keyframe data that cannot be read, empty data included, is reported; a picture is passed
    // over silently. The picture's length is given as 4 because its literal holds a zero byte,
    // where a constructor without a length would stop.
    const std::vector<Case> table{
        {PMPathView::kKeyframesPasteboardType, QByteArray("not an archive"), true},
        {PMPathView::kKeyframesPasteboardType, QByteArray(), true},
        {ns::Pasteboard::NSTIFFPboardType, QByteArray("II*\0", 4), false},
    };
    for (const Case& c : table) {
        // Cleared for each case, or an error from the row before would count for this one.
        errors.clear();
        board->declareTypes({c.type});
        board->setDataForType(c.data, c.type);
        canvas->paste();
        endEvent();
        EXPECT_EQ(!errors.empty(), c.reported) << c.type.toStdString();
        EXPECT_EQ(fade->timelines().size(), 1u);
        EXPECT_EQ(canvas->roots().size(), 2u);
    }
}

TEST_F(KMPathViewCommands, TimelineFocusedDeleteClearsTheSelectedKeyframeOnly) {
    setUpAnimation();
    canvas->setSelectedIndexPaths({ns::IndexPath{0}});
    // The deletion below has two candidates, this keyframe and the layer selected above. With the
    // timeline focused the keyframe goes first and the layer stays.
    canvas->setSelectedKeyframeAttribute(panel->selected.front()->firstKeyframeAttribute());
    canvas->setMainFirstResponder(PMMainFirstResponderTimeline);
    canvas->delete_();
    endEvent();
    EXPECT_FALSE(canvas->selectedKeyframeAttribute());
    EXPECT_EQ(canvas->roots().size(), 2u);
    // With nothing of a timeline selected, the layer goes as with the canvas focused.
    canvas->delete_();
    endEvent();
    EXPECT_EQ(rootNames(), (std::vector<QString>{"b"}));
}

TEST_F(KMPathViewCommands, TextLayerCodeIsCopiedAsPlainTextOnlyForTextLayers) {
    install({"shape"});
    auto text = ZVPathGroup::pathTextWithText(QStringLiteral("Hello"), {20, 20, 120, 40}, {0, 0, 400, 300});
    // Appended after the shape, so the shape is index 0 and the text layer index 1 in the
    // selections below.
    canvas->addPathContainerss({text});
    for (int copyType : {1, 2}) {
        // Without this the text copied in the first round would still be on the board when the
        // second round checks that a shape copies nothing.
        board->clearContents();
        canvas->setSelectedIndexPaths({ns::IndexPath{0}});
        copyType == 1 ? canvas->copySubCode1() : canvas->copySubCode2();
        EXPECT_FALSE(board->stringForType(ns::Pasteboard::NSStringPboardType)) << "a shape has no text code";
        canvas->setSelectedIndexPaths({ns::IndexPath{1}});
        copyType == 1 ? canvas->copySubCode1() : canvas->copySubCode2();
        const std::optional<QString> code = board->stringForType(ns::Pasteboard::NSStringPboardType);
        ASSERT_TRUE(code) << copyType;
        EXPECT_TRUE(code->contains(QStringLiteral("Hello"))) << code->toStdString();
    }
}

TEST_F(KMPathViewCommands, HighlightOutlinesTheLayerUntilItsDelayEnds) {
    auto installed = install({"a"});
    // The canvas draws the highlight in this one shape layer: it has a path while something is
    // highlighted and none otherwise.
    std::shared_ptr<ca::ShapeLayer> overlay = canvas->pathLayer();
    struct Case {
        double delay;
        bool shownAfterTwoSeconds;
    };
    // A delay of 1 s ends the highlight before the two seconds are over. A delay of 0 does not
    // mean "at once" but "no end": the outline stays.
    for (const Case& c : {Case{1.0, false}, Case{0.0, true}}) {
        canvas->highlightPathContainer(installed[0], c.delay);
        ASSERT_TRUE(overlay->path());
        EXPECT_EQ(overlay->path()->bounds(), installed[0]->presentationBezierPathWithTransform().bounds());
        loop.advance(0.5);
        EXPECT_TRUE(overlay->path()) << "still shown half a second later";
        loop.advance(1.5);
        EXPECT_EQ(bool(overlay->path()), c.shownAfterTwoSeconds) << c.delay;
    }
    // A new highlight replaces the pending removal of the earlier one.
    canvas->highlightPathContainer(installed[0], 1.0);
    loop.advance(0.8);
    canvas->highlightPathContainer(installed[0], 1.0);
    // 1.6 s after the first request and 0.8 s after the second. The first removal was due at 1.0
    // s, so the outline is still here because the second request cancelled it. The next 0.3 s
    // bring the second to 1.1 s.
    loop.advance(0.8);
    EXPECT_TRUE(overlay->path());
    loop.advance(0.3);
    EXPECT_FALSE(overlay->path());
}

TEST_F(KMPathViewCommands, TheTextOverlayEndsAtAPressAndKeepsWhatWasTyped) {
    install({"shape"});
    auto text = ZVPathGroup::pathTextWithText(QStringLiteral("Hello"), {20, 20, 120, 40}, {0, 0, 400, 300});
    canvas->addPathContainerss({text});
    canvas->undoManager()->removeAllActions();
    endEvent();
    loop.advance(5); // typing made a while after the layer is one step of its own
    std::vector<cg::Rect> shown;
    QString typed = QStringLiteral("Hello there");
    int removed = 0;
    // The handler serves both ends of an edit. Called with a layer, it shows the overlay at the
    // given bounds and returns nothing; called without one, it takes the overlay away and returns
    // the text to keep.
    canvas->setTextOverlayHandler([&](const std::shared_ptr<PMPathGroup>& layer, cg::Rect bounds) -> std::optional<QString> {
        if (layer) {
            shown.push_back(bounds);
            return std::nullopt;
        }
        ++removed;
        return typed;
    });
    // Root 0 is the shape, so the handler must not be called at all.
    canvas->beginModifyTextPathGroup(canvas->roots()[0]);
    EXPECT_TRUE(shown.empty()) << "only text layers are edited";
    canvas->beginModifyTextPathGroup(text);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], text->bezierPathBounds());
    EXPECT_EQ(canvas->modifyingTextPathGroup(), text);

    // The text layer covers x 20 to 140 and y 20 to 60, so this press falls well outside it.
    canvas->mouseDown(ui::Event::mouse(ui::EventType::LeftMouseDown, {390, 290}, 0, 1));
    endEvent();
    EXPECT_EQ(removed, 1);
    EXPECT_FALSE(canvas->modifyingTextPathGroup());
    EXPECT_EQ(text->text(), typed);
    // What the overlay returned is written to the layer as one named step, and the single undo
    // below brings the old text back whole.
    EXPECT_EQ(canvas->undoManager()->undoActionName(), QStringLiteral("Typing"));
    canvas->undoManager()->undo();
    EXPECT_EQ(text->text(), QStringLiteral("Hello"));

    // Ending when nothing is edited asks nothing.
    canvas->endModifyingTextPathGroup();
    EXPECT_EQ(removed, 1);
}

TEST_F(KMPathViewCommands, LayerToolLettersArmOnlyWhenTypedAlone) {
    install({"a"});
    // Nine chords, three letters with three modifiers. None may arm the tool, as a chord may
    // belong to a menu command.
    for (std::uint16_t key : {ui::key::W, ui::key::E, ui::key::L})
        for (std::uint64_t chord : {ui::kCommandKeyMask, ui::kAlternateKeyMask, ui::kControlKeyMask}) {
            canvas->keyDown(ui::Event::keyDown(key, chord));
            EXPECT_FALSE(canvas->isAddingLayer()) << key << " with " << chord;
        }
    canvas->keyDown(ui::Event::keyDown(ui::key::E));
    EXPECT_TRUE(canvas->isAddingLayer());
    // No press follows to draw the layer and so finish the tool, so it is disarmed here.
    canvas->resetAddLayer();
}

TEST_F(KMPathViewCommands, AlignmentLeavesTheScaleTransformMovesOnAfterwards) {
    install({"a", "b"});
    EXPECT_TRUE(canvas->isUseScaleTransformWhenAddPositionEnabled());
    canvas->setSelectedIndexPaths({ns::IndexPath{0}, ns::IndexPath{1}});
    canvas->alignLeft();
    EXPECT_TRUE(canvas->isUseScaleTransformWhenAddPositionEnabled());
    EXPECT_EQ(canvas->roots()[1]->bezierPathBounds().origin.x, canvas->roots()[0]->bezierPathBounds().origin.x);
}

TEST_F(KMPathViewCommands, TheActionTableEnablesAndPerformsTheCanvasCommands) {
    install({"a", "b"});
    KMPathViewActions actions(canvas);
    // One item serves all rows. Its action name is replaced before each validation, and the
    // selection is set before that, because the answer depends on both.
    QAction item;
    struct Case {
        const char* action;
        std::vector<ns::IndexPath> selection;
        bool enabled;
    };
    // The operations on several layers need two selected, while bringing to the front takes
    // exactly one: it is off for two layers and on for one.
    const std::vector<Case> table{
        {"unionSelected:", {ns::IndexPath{0}}, false},
        {"unionSelected:", {ns::IndexPath{0}, ns::IndexPath{1}}, true},
        {"alignLeft:", {ns::IndexPath{0}}, false},
        {"alignLeft:", {ns::IndexPath{0}, ns::IndexPath{1}}, true},
        {"mostFront:", {ns::IndexPath{0}, ns::IndexPath{1}}, false},
        {"mostFront:", {ns::IndexPath{0}}, true},
        {"useAsMask:", {ns::IndexPath{0}}, false}, // a root layer is never a mask
        {"convertTextToPath:", {ns::IndexPath{0}}, false},
        {"hideObject:", {}, false},
        {"addNewEmitterLayer:", {}, true},
        {"createPathFromCurrentSelectedVertexes:", {ns::IndexPath{0}}, false},
    };
    for (const Case& c : table) {
        canvas->setSelectedIndexPaths(c.selection);
        ui::setActionName(&item, QString::fromLatin1(c.action));
        // Checked apart from the enabled state: a command that is off for this selection is still
        // one the table knows, and a misspelt name in a row would fail here.
        EXPECT_TRUE(actions.respondsToAction(QString::fromLatin1(c.action))) << c.action;
        EXPECT_EQ(actions.validateMenuItem(&item), c.enabled) << c.action << " with " << c.selection.size();
    }
    // Performed through the table: the first layer comes to the front; the mirror appends.
    canvas->setSelectedIndexPaths({ns::IndexPath{0}});
    actions.performAction(QStringLiteral("mostFront:"), nullptr);
    EXPECT_EQ(rootNames(), (std::vector<QString>{"b", "a"}));
    actions.performAction(QStringLiteral("mirrorHorizontal:"), nullptr);
    EXPECT_EQ(canvas->roots().size(), 3u);
    // This arms the tool without adding a layer; the root appears when the frame has been drawn.
    actions.performAction(QStringLiteral("addNewTransformLayer:"), nullptr);
    EXPECT_TRUE(canvas->isAddingLayer()) << "the transform layer is drawn next";
}
