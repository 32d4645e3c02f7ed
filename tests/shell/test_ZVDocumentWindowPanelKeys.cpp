// The document window with the panels the application registers (inspectors, layer outline,
// timeline, bindings, export), driven with keys and clicks: reverting shows the file's layers
// in every panel, the outline's arrow keys walk its rows, F6 walks the panels, and every undo
// step a command leaves is named in the Edit menu.
#include "DocumentUiTestSupport.h"

#include "animation/ZVAnimation.h"
#include "animation/ZVAnimationListController.h"
#include "animation/ZVKeyFrameAttribute.h"
#include "animation/ZVKeyPathTimeline.h"
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "canvas/ZVAnimationListPanel.h"
#include "inspector/InspectorPanels.h"
#include "inspector/PMSelectorCells.h"
#include "inspector/PMSelectorViewController.h"
#include "inspector/PMStepTextField.h"
#include "inspector/ZVKeySelectorViewController.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/UndoManager.h"
#include "platform/ui/ResponderChain.h"
#include "shell/PMExportViewController.h"
#include "timeline/ZVAnimatorPanelViewController.h"
#include "timeline/ZVAnimatorTableRow.h"

#include <QDockWidget>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <functional>

namespace {

// Exercises a document window together with its registered panels, checking that canvas, panels
// and undo history agree after keys, clicks and menu commands. The fixture registers the panels
// before a test creates a window, and windowWithRects() supplies a window whose layers have
// predictable names and places. A test then acts through a menu item, a key or the canvas, calls
// loop_.endOfEvent(), and only then compares the panels with canvas->roots() and the selection.
// Layers are compared by pointer where it matters which object a panel holds, and by name or index
// path elsewhere. The export panel tests at the end reuse the same fixture through a derived
// class.
class ZVDocumentWindowPanelKeys : public DocumentWindowTest {
protected:
    // The base fixture is set up first, and the three registrations follow before the test body
    // runs, so that every window a test creates comes after them.
    void SetUp() override {
        DocumentWindowTest::SetUp();
        registerInspectorPanels();
        registerTimelinePanel();
        registerExportPanel();
    }
    // The reverse of SetUp(): the base fixture is torn down while the panels are still registered,
    // and only then are the registrations dropped.
    void TearDown() override {
        DocumentWindowTest::TearDown();
        unregisterPanels();
    }
    // A shown, active window holding `count` rectangles side by side, named "r0", "r1"…
    ZVDocumentWindow* windowWithRects(int count) {
        // The layers go in through one addPathContainerss() call, so root i is the layer named "r"
        // plus i, which the tests rely on when they use index paths. The window is returned as a
        // raw pointer; tests that need it gone before the next step delete it themselves.
        ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
        std::vector<std::shared_ptr<PMPathGroup>> layers;
        for (int i = 0; i < count; ++i) {
            auto layer = ZVPathGroup::makeRect();
            layer->setName(QStringLiteral("r%1").arg(i));
            // Each layer is 80 wide and starts 120 after the one before, which leaves a gap of 40:
            // r0 spans x 40 to 120, r1 160 to 240, r2 280 to 360. As none overlap, a move or
            // resize is easy to tell from the starting frames.
            layer->setFrame({40.0 + 120 * i, 40, 80, 60});
            layers.push_back(layer);
        }
        window->canvas()->addPathContainerss(layers);
        loop_.endOfEvent();
        window->show();
        window->activateWindow();
        QApplication::processEvents();
        return window;
    }
    // Tells whether this very object is in the canvas's tree. It compares addresses, not names or
    // index paths, because a layer read again from a file can match the old one in both and still
    // be a different object.
    static bool inTree(const std::shared_ptr<KMPathView>& canvas, const PMPathGroup* layer) {
        // A std::function rather than auto, since the lambda has to call itself by name; it
        // captures find by reference and is used only while find is in scope.
        std::function<bool(const std::vector<std::shared_ptr<PMPathGroup>>&)> find =
            [&](const std::vector<std::shared_ptr<PMPathGroup>>& list) {
                // Depth first: a layer's own address is tested before its children are searched,
                // and the first match ends the search at every level. An empty list yields false.
                for (const auto& l : list)
                    if (l.get() == layer || find(l->children()))
                        return true;
                return false;
            };
        return find(canvas->roots());
    }
    // Finds a field by two names, the cell's identifier and then the object name within that
    // cell's view. It returns null when the controller is not a PMSelectorViewController, when
    // there is no such cell, or when the cell has no such field, so callers check the result
    // first.
    static PMStepTextField* inspectorField(ZVDocumentWindow* window, const QString& cell, const QString& name) {
        auto inspector = std::dynamic_pointer_cast<PMSelectorViewController>(
            window->panel(ZVPanelRole::PropertyInspector)->controller());
        if (!inspector)
            return nullptr;
        QWidget* view = inspector->reuseCellWithIdentifier(cell);
        return view ? view->findChild<PMStepTextField*>(name) : nullptr;
    }
    // Replaces a field's content as a user would. Without selectAll() the typed characters would
    // be added to the value already there, and the Return at the end is what commits the text.
    static void typeInto(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // Validates the Undo item before reading it, because the title is brought up to date by
    // validation and would otherwise be the one from an earlier look. An Edit menu without the
    // item gives an empty string, which matches no expected title.
    QString undoTitle(ZVDocumentWindow* window) {
        QAction* undo = ui::itemWithAction(window->menuNamed(QStringLiteral("Edit")), QStringLiteral("undo:"));
        if (!undo)
            return {};
        window->responderChain().validate(undo);
        return undo->text();
    }
};

// A document opened with a layer selected shows that layer in the timeline and in the
// keyframe inspector at once, as a selection made on the canvas does.
TEST_F(ZVDocumentWindowPanelKeys, AnOpenedDocumentsSelectionReachesTheTimeline) {
    ZVDocumentWindow* window = windowWithRects(2);
    // Index path 1 is the second layer. Choosing it rather than the first means that a panel
    // falling back to the first layer would fail the checks below.
    window->canvas()->changeSelectionIndexPaths({ns::IndexPath{1}});
    loop_.endOfEvent();
    const QString file = path(QStringLiteral("selected.zv"));
    ASSERT_TRUE(window->saveTo(file));
    // The first window goes before the file is opened, so the selection seen afterwards can only
    // have come from the file.
    delete window;

    ZVDocumentWindow* opened = ZVDocumentController::sharedController().openDocument(file);
    ASSERT_TRUE(opened);
    loop_.endOfEvent();
    QApplication::processEvents();
    std::shared_ptr<KMPathView> canvas = opened->canvas();
    ASSERT_EQ(canvas->selectedIndexPaths(), std::vector<ns::IndexPath>{ns::IndexPath{1}});
    const std::shared_ptr<PMPathGroup> layer = canvas->roots()[1];
    auto* timeline = dynamic_cast<ZVAnimatorPanelViewController*>(opened->animatorPanel());
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->focusedPathGroup(), layer);
    std::shared_ptr<ZVKeyFrameAttribute> shown = canvas->selectedKeyframeAttribute();
    // No animation was added in this test, yet a keyframe attribute is expected: selecting a layer
    // is enough to have one for the inspector.
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pathGroup(), layer);
}

// A layer a command puts back (Undo of Delete, Redo of an insertion) and selects is shown in
// the keyframe inspector as one selected on the canvas is.
TEST_F(ZVDocumentWindowPanelKeys, ALayerPutBackByUndoReachesTheKeyframeInspector) {
    ZVDocumentWindow* window = windowWithRects(2);
    std::shared_ptr<KMPathView> canvas = window->canvas();
    // Holding the layer here keeps it alive while it is deleted from the canvas, so its address
    // stays valid for the comparison after each undo.
    const std::shared_ptr<PMPathGroup> layer = canvas->roots()[0];
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    loop_.endOfEvent();
    // Establishes that the inspector had something to show before the deletion; otherwise its
    // absence afterwards would prove nothing.
    ASSERT_TRUE(canvas->selectedKeyframeAttribute());
    QAction* remove = ui::itemWithAction(window->menuNamed(QStringLiteral("Edit")), QStringLiteral("delete:"));
    ASSERT_TRUE(remove);
    ASSERT_TRUE(window->responderChain().validate(remove));
    remove->trigger();
    loop_.endOfEvent();
    EXPECT_FALSE(canvas->selectedKeyframeAttribute());
    // The deletion has just been done, so the first undo puts the layer back, the redo deletes it
    // again and the second undo puts it back once more. The last step checks that restoring still
    // works after a full round.
    for (const char* step : {"undo", "redo", "undo"}) {
        SCOPED_TRACE(step);
        if (QLatin1String(step) == QLatin1String("undo"))
            canvas->undoManager()->undo();
        else
            canvas->undoManager()->redo();
        loop_.endOfEvent();
        QApplication::processEvents();
        std::shared_ptr<ZVKeyFrameAttribute> shown = canvas->selectedKeyframeAttribute();
        if (QLatin1String(step) == QLatin1String("redo")) {
            EXPECT_FALSE(shown);
            // After a redo the layer is gone, so the checks for a restored layer below do not
            // apply.
            continue;
        }
        ASSERT_EQ(canvas->selectedPathContainers().size(), 1u);
        EXPECT_EQ(canvas->selectedPathContainers().front(), layer);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->pathGroup(), layer);
    }
    delete window;
}

// After Revert to Saved every panel shows the layers read from the file; an edit typed in the
// inspector changes the layer the canvas shows, never one the file replaced.
TEST_F(ZVDocumentWindowPanelKeys, AfterRevertEveryPanelShowsTheLayersReadAgain) {
    // One pass with a single layer selected and one with both, since the inspector offers
    // selectedPathContainer() as well as the list and both must be renewed.
    for (const std::vector<ns::IndexPath>& selection :
         {std::vector<ns::IndexPath>{ns::IndexPath{0}}, std::vector<ns::IndexPath>{ns::IndexPath{0}, ns::IndexPath{1}}}) {
        SCOPED_TRACE(testing::Message() << selection.size() << " selected");
        ZVDocumentWindow* window = windowWithRects(2);
        std::shared_ptr<KMPathView> canvas = window->canvas();
        // Adds the animation first, because the timeline built below is attached to
        // currentAnimation().
        window->document().animationListController()->handleAddNewAnimation();
        loop_.endOfEvent();
        // A keyframe of the first layer is selected in the timeline.
        {
            auto layer = std::dynamic_pointer_cast<ZVPathGroup>(canvas->roots()[0]);
            auto t = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("opacity"), layer);
            // An opacity keyframe from time 0 to 1 with values 0.0 to 1.0. It is bound to a layer
            // that the revert will replace, so a selection left over from before would point
            // outside the new tree.
            auto a = ZVKeyFrameAttribute::keyFrameAttributeWithFromTime(0, 1, ns::Value(0.0), ns::Value(1.0), t);
            t->setKeyframes({a});
            window->document().animationListController()->currentAnimation()->addTimeline(t);
            canvas->setSelectedKeyframeAttribute(a);
            loop_.endOfEvent();
        }
        const QString file = path(QStringLiteral("panels.zv"));
        // Both passes save under the same name, so the file of the first pass is removed before
        // the second writes its own. In the first pass there is nothing to remove, and the result
        // is ignored.
        QFile::remove(file);
        // Saved with nothing selected, then selected.
        canvas->clearSelectionIndexPaths();
        loop_.endOfEvent();
        ASSERT_TRUE(window->saveTo(file));
        // Made after saving, so the file does not contain this selection; finding it again after
        // the revert shows that it was carried over by index path.
        canvas->changeSelectionIndexPaths(selection);
        loop_.endOfEvent();
        // The copy of the vector keeps the replaced layers alive through the revert. Their
        // addresses therefore cannot be reused by the new layers, which makes the pointer
        // comparisons below reliable.
        const std::vector<std::shared_ptr<PMPathGroup>> before = canvas->roots();
        // Makes the document differ from the file, so that there is something to revert.
        before[0]->setName(QStringLiteral("changed"));
        loop_.endOfEvent();
        // The answer is queued before revert() is called, as the test gets no turn of its own
        // while that call runs.
        alerts_->answer(0);
        ASSERT_TRUE(window->revert());
        loop_.endOfEvent();
        QApplication::processEvents();
        ASSERT_EQ(canvas->roots().size(), 2u);
        // A different object at the same place shows that the layers were really read again, not
        // just renamed back.
        ASSERT_NE(canvas->roots()[0], before[0]);
        EXPECT_EQ(canvas->selectedIndexPaths(), selection);

        // The inspectors inspect the new layers.
        auto inspector =
            std::dynamic_pointer_cast<PMSelectorViewController>(window->panel(ZVPanelRole::PropertyInspector)->controller());
        ASSERT_TRUE(inspector);
        for (const auto& layer : inspector->selectedPathContainers())
            EXPECT_TRUE(inTree(canvas, layer.get()));
        // The single layer is checked only in the pass that selects one; with two selected it is
        // not tested.
        if (auto single = inspector->selectedPathContainer(); single && selection.size() == 1)
            EXPECT_TRUE(inTree(canvas, single.get()));
        auto keyframe =
            std::dynamic_pointer_cast<ZVKeySelectorViewController>(window->panel(ZVPanelRole::KeyframeInspector)->controller());
        if (keyframe)
            for (const auto& layer : keyframe->selectedPathContainers())
                EXPECT_TRUE(inTree(canvas, layer.get()));
        // The keyframe selected, if any, is one of the file's.
        if (auto a = canvas->selectedKeyframeAttribute()) {
            auto layer = a->pathGroup();
            EXPECT_TRUE(layer && inTree(canvas, layer.get()));
        }
        // The timeline's rows are the new layers'.
        auto* timeline = dynamic_cast<ZVAnimatorPanelViewController*>(window->animatorPanel());
        ASSERT_TRUE(timeline);
        if (auto layer = timeline->selectedPathContainer())
            EXPECT_TRUE(inTree(canvas, layer.get()));
        // Rows without a layer are passed over; every row that has one must refer to a layer of
        // the new tree.
        for (const auto& row : timeline->tableRowObjects())
            if (auto layer = row->pathGroup())
                EXPECT_TRUE(inTree(canvas, layer.get())) << layer->name().toStdString();
        // The outline's rows name the file's layers.
        auto* outline = qobject_cast<QTreeView*>(window->panel(ZVPanelRole::LayerOutline)->view());
        ASSERT_TRUE(outline);
        EXPECT_EQ(outline->model()->rowCount(), 2);

        // Typing X moves the layer on the canvas, as one named step.
        EXPECT_FALSE(window->isDocumentEdited());
        PMStepTextField* x = inspectorField(window, QStringLiteral("positionCell"), QStringLiteral("xPos"));
        ASSERT_TRUE(x);
        // Neither edge nor the middle of r0's frame, x 40 to 120, is at 300, so the value can only
        // result from this typing.
        typeInto(x, QStringLiteral("300"));
        loop_.endOfEvent();
        EXPECT_DOUBLE_EQ(canvas->roots()[0]->xPos(), 300);
        // The replaced layer is still held by the test, so an inspector still bound to it would
        // show up here as a move of the wrong object.
        EXPECT_NE(before[0]->xPos(), 300);
        EXPECT_TRUE(window->isDocumentEdited());
        // Each pass builds its own window, so nothing selected or edited in the first pass reaches
        // the second.
        delete window;
    }
}

// Arrow keys in the Layers outline walk its rows (Shift extends the selection); the layers
// stay where they are and the document unchanged.
TEST_F(ZVDocumentWindowPanelKeys, ArrowKeysInTheOutlineMoveTheRowSelection) {
    ZVDocumentWindow* window = windowWithRects(3);
    std::shared_ptr<KMPathView> canvas = window->canvas();
    // Building the window leaves its own traces; clearing the history and marking the document
    // clean means that the checks at the end see only what the click and the keys did.
    canvas->undoManager()->removeAllActions();
    window->markClean();
    auto* outline = qobject_cast<QTreeView*>(window->panel(ZVPanelRole::LayerOutline)->view());
    ASSERT_TRUE(outline);
    QApplication::processEvents();
    const QModelIndex first = outline->model()->index(0, 0);
    const QRect row = outline->visualRect(first);
    ASSERT_TRUE(row.isValid());
    // The click goes to the viewport, as that is the widget of a Qt item view that receives mouse
    // events, and visualRect() is given in its coordinates. The point lies 4 pixels inside the
    // row's left edge, at half its height.
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 4, row.center().y()));
    loop_.endOfEvent();
    ASSERT_EQ(canvas->selectedPathContainers().size(), 1u);
    const QString clicked = canvas->selectedPathContainers().front()->name();
    EXPECT_TRUE(outline->hasFocus());
    std::vector<cg::Rect> frames;
    // A snapshot of each frame before any key is pressed, compared exactly at the end; arrow keys
    // that reached the canvas could nudge a layer and would be caught there.
    for (const auto& layer : canvas->roots())
        frames.push_back(layer->frame());

    auto selectedNames = [&] {
        QStringList names;
        for (const auto& layer : canvas->selectedPathContainers())
            names << layer->name();
        // Sorted so that the result does not depend on the order in which the layers were
        // selected.
        names.sort();
        return names;
    };
    const int start = outline->currentIndex().row();
    QTest::keyClick(outline, Qt::Key_Down);
    loop_.endOfEvent();
    EXPECT_EQ(outline->currentIndex().row(), start + 1);
    ASSERT_EQ(canvas->selectedPathContainers().size(), 1u);
    EXPECT_NE(canvas->selectedPathContainers().front()->name(), clicked);
    // Extends from row 1 to row 2, leaving two rows selected and the current row at 2. Three
    // layers are the fewest that leave room for both steps down from the first row.
    QTest::keyClick(outline, Qt::Key_Down, Qt::ShiftModifier);
    loop_.endOfEvent();
    EXPECT_EQ(selectedNames().size(), 2);
    // From row 2 the keys go to 1, then 0, and the third has nowhere to go. Without Shift the
    // extended selection also shrinks to a single row.
    QTest::keyClick(outline, Qt::Key_Up);
    QTest::keyClick(outline, Qt::Key_Up);
    QTest::keyClick(outline, Qt::Key_Up); // past the first row: nothing moves anywhere
    loop_.endOfEvent();
    EXPECT_EQ(outline->currentIndex().row(), 0);
    EXPECT_EQ(canvas->selectedPathContainers().size(), 1u);
    EXPECT_TRUE(outline->hasFocus());
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(canvas->roots()[i]->frame(), frames[i]) << i;
    EXPECT_FALSE(window->isDocumentEdited());
    EXPECT_FALSE(canvas->undoManager()->canUndo());
}

// F6 and Shift+F6 walk the panels that show, and the one with the focus is framed; Tab on the
// canvas stays the canvas's.
TEST_F(ZVDocumentWindowPanelKeys, F6MovesTheFocusFromPanelToPanel) {
    ZVDocumentWindow* window = windowWithRects(1);
    window->canvasWidget()->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(window->focusedPanel(), window->canvasWidget());
    QWidget* outline = window->panel(ZVPanelRole::LayerOutline)->view();
    QWidget* animations = window->animationListPanel();
    QWidget* bindings = window->dock(ZVPanelRole::BindingPanel)->widget();
    QWidget* inspector = window->rightInspectorPanel();
    QWidget* keyframe = window->dock(ZVPanelRole::KeyframeInspector)->widget();
    QWidget* timeline = window->dock(ZVPanelRole::Timeline)->widget();
    std::vector<QWidget*> expected;
    // The list follows the order in which F6 is expected to walk. Panels that are absent or hidden
    // are left out, since the walk passes over them.
    for (QWidget* w : {outline, animations, bindings, inspector, keyframe, timeline})
        if (w && w->isVisible())
            expected.push_back(w);
    // Guards the test itself: with most panels hidden the loop below would pass while checking
    // hardly anything.
    ASSERT_GE(expected.size(), 4u);
    // The walk starts on the canvas, so the canvas comes last, as the stop that closes the round.
    expected.push_back(window->canvasWidget());
    for (QWidget* panel : expected) {
        // The key is sent to whichever widget has the focus at that moment, because each step
        // moves it; a fixed target would test only the first one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        QApplication::processEvents();
        EXPECT_EQ(window->focusedPanel(), panel) << panel->objectName().toStdString();
        // The canvas is the one stop without a frame, so the frame must disappear again when the
        // round ends.
        const bool framed = panel != window->canvasWidget();
        EXPECT_EQ(window->panelFocusFrame()->isVisible(), framed);
        // The panel may be nested several widgets deep, so its corner is mapped to the window
        // before being compared with the frame's geometry.
        if (framed)
            EXPECT_EQ(window->panelFocusFrame()->geometry(), QRect(panel->mapTo(window, QPoint(0, 0)), panel->size()));
    }
    // Back, the other way round.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    QApplication::processEvents();
    // The canvas is the last entry, so the stop before it is at size minus 2. With all six panels
    // showing there are 7 entries, and the expected one is index 5, the timeline.
    EXPECT_EQ(window->focusedPanel(), expected[expected.size() - 2]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QApplication::processEvents();
    EXPECT_EQ(window->focusedPanel(), window->canvasWidget());
    // Tab on the canvas selects a layer there and keeps the focus.
    window->canvas()->clearSelectionIndexPaths();
    // The selection was cleared just before, so the one layer found selected afterwards was chosen
    // by Tab.
    QTest::keyClick(window->canvasWidget(), Qt::Key_Tab);
    loop_.endOfEvent();
    EXPECT_EQ(window->focusedPanel(), window->canvasWidget());
    EXPECT_EQ(window->canvas()->selectedPathContainers().size(), 1u);
}

// Free Transform with nothing selected is no step of the history and no change (with a
// selection neither: the mode is a way of looking).
TEST_F(ZVDocumentWindowPanelKeys, FreeTransformWithNothingSelectedLeavesNoStep) {
    ZVDocumentWindow* window = windowWithRects(1);
    window->canvas()->clearSelectionIndexPaths();
    loop_.endOfEvent();
    window->markClean();
    window->canvas()->undoManager()->removeAllActions();
    QAction* transform = ui::itemWithAction(window->menuNamed(QStringLiteral("View")), QStringLiteral("showHideTransform:"));
    ASSERT_TRUE(transform);
    // Triggered twice, with the checks after the loop, so neither a single use nor a repeated one
    // may leave a step or a mode behind.
    for (int i = 0; i < 2; ++i) {
        transform->trigger();
        loop_.endOfEvent();
    }
    EXPECT_FALSE(window->canvas()->transformMode());
    EXPECT_FALSE(window->canvas()->undoManager()->canUndo());
    EXPECT_FALSE(window->isDocumentEdited());
    // With an empty history the item has the bare title, with no command name after it.
    EXPECT_EQ(undoTitle(window), QStringLiteral("Undo"));
}

// Each command leaves one step, named in the Edit menu after what made it.
TEST_F(ZVDocumentWindowPanelKeys, EveryUndoStepIsNamedInTheEditMenu) {
    // One row for each command: the menu and action that find the item, how many layers to select
    // counting from the first, and the full title expected afterwards.
    struct Case {
        const char* menu;
        const char* action;
        int selected; // layers selected first
        const char* title;
    };
    const Case cases[] = {
        {"Layer", "group:", 2, "Undo Group"},
        {"Edit", "delete:", 1, "Undo Delete 'r0'"},
        {"Edit", "duplicate:", 1, "Undo Duplicate"},
        {"Layer", "mostFront:", 1, "Undo Bring to Front"},
        {"Layer", "alignLeft:", 2, "Undo Align Left"},
        {"Layer", "mirrorHorizontal:", 1, "Undo Mirror Horizontally"},
        {"Layer", "hideObject:", 1, "Undo Hide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // A fresh window with a cleared history for each command, so the count of 1 below covers
        // this command alone and no title can be left from the one before.
        ZVDocumentWindow* window = windowWithRects(2);
        std::shared_ptr<KMPathView> canvas = window->canvas();
        canvas->undoManager()->removeAllActions();
        std::vector<ns::IndexPath> paths;
        // A count of 2 gives index paths 0 and 1, and a count of 1 gives only path 0, which is why
        // the title for Delete names 'r0'.
        for (int i = 0; i < c.selected; ++i)
            paths.push_back(ns::IndexPath{std::size_t(i)});
        canvas->changeSelectionIndexPaths(paths);
        loop_.endOfEvent();
        QAction* item = ui::itemWithAction(window->menuNamed(QString::fromLatin1(c.menu)), QString::fromLatin1(c.action));
        // Records the failure and goes on instead of asserting, so that one missing item does not
        // keep the remaining commands from being tested.
        if (!item) {
            ADD_FAILURE() << "no item " << c.action;
            delete window;
            continue;
        }
        ASSERT_TRUE(window->responderChain().validate(item));
        item->trigger();
        loop_.endOfEvent();
        // Exactly one step, even for commands that touch two layers such as Group and Align Left:
        // a single Undo must take back the whole command.
        EXPECT_EQ(canvas->undoManager()->undoCount(), 1u);
        EXPECT_EQ(undoTitle(window), QString::fromLatin1(c.title));
        delete window;
    }

    // Inspector fields and a resize by the frame's handles.
    ZVDocumentWindow* window = windowWithRects(1);
    std::shared_ptr<KMPathView> canvas = window->canvas();
    canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
    loop_.endOfEvent();
    canvas->undoManager()->removeAllActions();
    struct Field {
        const char* cell;
        const char* name;
        const char* value;
        const char* title;
    };
    // Both values differ from the starting frame, x 40 and width 80, so each entry is a real
    // change. The fields share one window and their steps pile up, so only the title of the latest
    // is checked, not the count.
    for (const Field& f : {Field{"positionCell", "xPos", "100", "Undo Move"}, Field{"positionCell", "width", "150", "Undo Resize"}}) {
        SCOPED_TRACE(f.name);
        PMStepTextField* field = inspectorField(window, QString::fromLatin1(f.cell), QString::fromLatin1(f.name));
        if (!field) {
            ADD_FAILURE() << "no field " << f.name;
            continue;
        }
        typeInto(field, QString::fromLatin1(f.value));
        loop_.endOfEvent();
        EXPECT_EQ(undoTitle(window), QString::fromLatin1(f.title));
    }
    // The opacity of the layer, from its field.
    if (PMStepTextField* opacity = inspectorField(window, QStringLiteral("rotationCell"), QStringLiteral("fillColorOpacity"))) {
        typeInto(opacity, QStringLiteral("0.5"));
        loop_.endOfEvent();
        EXPECT_EQ(undoTitle(window), QStringLiteral("Undo Opacity"));
    } else {
        ADD_FAILURE() << "no opacity field";
    }
    delete window;
}

} // namespace

// The export panel follows the selection while it is open, and its type is no edit.
class ZVDocumentWindowExportPanel : public ZVDocumentWindowPanelKeys {};

TEST_F(ZVDocumentWindowExportPanel, TheExportPanelFollowsTheSelectionWhileItIsOpen) {
    ZVDocumentWindow* window = windowWithRects(2);
    std::shared_ptr<KMPathView> canvas = window->canvas();
    canvas->clearSelectionIndexPaths();
    loop_.endOfEvent();
    // Opened with nothing selected, so the layers and the frame found later must have come from
    // the selection made while the panel was open.
    window->showExportPanel();
    loop_.endOfEvent();
    auto exportPanel = std::dynamic_pointer_cast<PMExportViewController>(window->panel(ZVPanelRole::ExportPanel));
    ASSERT_TRUE(exportPanel);
    ASSERT_TRUE(canvas->exportMode());
    QAction* selectAll = ui::itemWithAction(window->menuNamed(QStringLiteral("Edit")), QStringLiteral("selectAll:"));
    ASSERT_TRUE(selectAll);
    selectAll->trigger();
    loop_.endOfEvent();
    // The bounds of both layers together, worked out by the canvas itself; the panel's frame and
    // the canvas's export frame must each equal it.
    const cg::Rect bounds = canvas->precisionBoundOfPathContainers(canvas->roots());
    EXPECT_EQ(canvas->toExportPathContainers().size(), 2u);
    EXPECT_EQ(exportPanel->currentFrame(), bounds);
    EXPECT_EQ(canvas->currentExportFrame(), bounds);
    // Exporting asks for a folder, not "No object(s) to export.".
    panels_->cancel();
    // Taken just before exporting, so an unchanged count afterwards means that the export raised
    // no alert, whatever was asked earlier.
    const std::size_t alertsBefore = alerts_->asked().size();
    exportPanel->exportSelection();
    EXPECT_EQ(alerts_->asked().size(), alertsBefore);
    ASSERT_FALSE(panels_->asked().empty());
    // The last panel asked for is the one the export opened; it was set to be cancelled, so the
    // test goes no further than the question.
    EXPECT_EQ(panels_->asked().back().title, QStringLiteral("Export Image"));
}

TEST_F(ZVDocumentWindowExportPanel, ChoosingAnExportTypeIsNoChangeToTheDocument) {
    ZVDocumentWindow* window = windowWithRects(1);
    window->showExportPanel();
    loop_.endOfEvent();
    // Marked clean after the panel is open, so that only the choice of a type is measured.
    window->markClean();
    auto* type = window->rightInspectorPanel()->findChild<QComboBox*>(QStringLiteral("exportTypePopup"));
    ASSERT_TRUE(type);
    // Index 1 first and then back to 0, so that the type is changed in both directions.
    for (int index : {1, 0}) {
        type->setCurrentIndex(index);
        // Qt emits activated() only when the user picks an entry, not for setCurrentIndex(), so
        // the signal is sent by hand to reach whatever listens for a user's choice.
        emit type->activated(index);
        loop_.endOfEvent();
        QApplication::processEvents();
        EXPECT_FALSE(window->isDocumentEdited()) << index;
    }
}
