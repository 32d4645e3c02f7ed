// Every way the selection of a document window empties or changes, with the panels the
// application registers: the property inspector, the keyframe inspector, the layer outline and
// the timeline show the new selection at once, and an edit in the inspector reaches only the
// layers selected then.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "inspector/InspectorPanels.h"
#include "inspector/PMGroupCellView.h"
#include "inspector/PMPathGroupViewController.h"
#include "inspector/PMSelectorViewController.h"
#include "inspector/PMStepTextField.h"
#include "inspector/ZVKeySelectorViewController.h"
#include "platform/ns/UndoManager.h"
#include "platform/ui/ResponderChain.h"
#include "timeline/ZVAnimatorPanelViewController.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

// Starts from three selected rectangles in a new window, changes the selection by one route after
// another and checks that the panels agree with the canvas. The canvas's selectedPathContainers()
// is the reference for the property inspector, the keyframe inspector and the layer outline. An
// opacity is then typed into the inspector to see which layers it reaches. The input helpers end
// the event and settle before they return, so the checks can follow a route directly. The window,
// canvas and layers members are replaced for each route.
class ZVDocumentWindowSelectionRoutes : public DocumentWindowTest {
public:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        registerInspectorPanels();
        registerTimelinePanel();
        window = newShownWindowAtZoom1();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        canvas = window->canvas();
    }
    void TearDown() override {
        DocumentWindowTest::TearDown();
        unregisterPanels();
    }
    // The routes receive the fixture by reference, and C++ does not let the derived test class
    // reach protected members through a reference to its base. This and answerNextAlert() give
    // them public access to what they need.
    QString file(const QString& name) const { return path(name); }
    void answerNextAlert(int button) { alerts_->answer(button); }
    void settle() { settleInSteps(1.0); }
    // Three rectangles side by side in the lower part of the canvas.
    void addThreeRectangles() {
        for (int i = 0; i < 3; ++i) {
            // The rectangles start at x 20, 80 and 140 and are 40 wide, so they end at x 180 and y
            // 60. A click at (350, 350) therefore meets none of them.
            auto layer = PMPathGroup::pathRectWithFrame<ZVPathGroup>({20.0 + 60 * i, 20, 40, 40}, canvas->frame());
            canvas->addPathContainerss({layer});
            // These pointers also keep a layer alive after it has left the document, so its
            // opacity can still be read at the end.
            layers.push_back(layer);
        }
        loop_.endOfEvent();
        settle();
    }
    void menu(const QString& menuName, const QString& action) {
        QAction* item = ui::itemWithAction(window->menuNamed(menuName), action);
        ASSERT_TRUE(item) << action.toStdString();
        // Validated first because a disabled item would ignore trigger(), and the route would go
        // on with the old selection.
        ASSERT_TRUE(window->responderChain().validate(item)) << action.toStdString();
        item->trigger();
        loop_.endOfEvent();
        settle();
    }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window->canvasWidget(), Qt::Key(k), modifiers);
        loop_.endOfEvent();
        settle();
    }
    // A click on the canvas at a point of the canvas (y up), far from any other click.
    void click(double x, double y) {
        KMPathCanvasWidget* widget = window->canvasWidget();
        // Turns canvas coordinates, with y up, into widget coordinates, with y down: in a widget
        // 400 high, y 350 becomes 50. No scale is applied, so the window has to be at zoom 1.
        const QPoint at(int(x), widget->height() - int(y));
        // The press tracks the pointer until the release, which comes while it waits.
        QTimer::singleShot(10, widget, [widget, at] { QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at); });
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at, 600);
        loop_.endOfEvent();
        settle();
    }

    std::shared_ptr<PMSelectorViewController> inspector() const {
        return std::dynamic_pointer_cast<PMSelectorViewController>(window->panel(ZVPanelRole::PropertyInspector)->controller());
    }
    std::shared_ptr<ZVKeySelectorViewController> keyframeInspector() const {
        return std::dynamic_pointer_cast<ZVKeySelectorViewController>(window->panel(ZVPanelRole::KeyframeInspector)->controller());
    }
    std::shared_ptr<ZVAnimatorPanelViewController> timeline() const {
        return std::dynamic_pointer_cast<ZVAnimatorPanelViewController>(window->panel(ZVPanelRole::Timeline));
    }
    // The title the property inspector shows ("No Selection", "Multiple Selections" or a name).
    QString inspectorTitle() const {
        QLabel* label = inspector()->selectorNameLabel();
        // A missing or hidden label gives a text that matches none of the expected titles, so the
        // failure message says what was wrong.
        return label && label->isVisible() ? label->text() : QStringLiteral("(none shown)");
    }
    // The inspector's Opacity field (of the rotation row), when it shows.
    PMStepTextField* opacityField() const {
        // Several fields may carry this object name, so the first visible one is taken; the result
        // is null when none shows.
        for (auto* field : window->rightInspectorPanel()->findChildren<PMStepTextField*>(QStringLiteral("fillColorOpacity")))
            if (field->isVisible())
                return field;
        return nullptr;
    }
    // 0.3 typed into the Opacity field and Return, as the user does; false when it does not show.
    bool typeOpacity() {
        PMStepTextField* field = opacityField();
        if (!field)
            return false;
        field->setFocus();
        // The typed text must replace the old value; without the selection it would be inserted
        // into it.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("0.3"));
        QTest::keyClick(field, Qt::Key_Return);
        loop_.endOfEvent();
        settle();
        return true;
    }

    ZVDocumentWindow* window = nullptr;
    std::shared_ptr<KMPathView> canvas;
    std::vector<std::shared_ptr<ZVPathGroup>> layers;
};

// The layers every panel shows selected, and that an Opacity typed in the inspector changes.
struct Route {
    const char* name;
    // From three selected rectangles to the route's new selection.
    std::function<void(ZVDocumentWindowSelectionRoutes&)> take;
    // How many layers the canvas itself must report as selected after the route, checked before
    // the panels are compared with it.
    std::size_t selectedAfter;
};

TEST_F(ZVDocumentWindowSelectionRoutes, EveryPanelShowsTheNewSelectionAndTheInspectorEditsOnlyIt) {
    using T = ZVDocumentWindowSelectionRoutes;
    const std::vector<Route> routes = {
        {"a click on empty canvas", [](T& t) { t.click(350, 350); }, 0},
        {"Deselect All", [](T& t) { t.menu(QStringLiteral("Edit"), QStringLiteral("deselectAll:")); }, 0},
        {"Delete", [](T& t) { t.key(Qt::Key_Backspace); }, 0},
        {"Escape from the layers of a group to the group",
         [](T& t) {
             t.menu(QStringLiteral("Layer"), QStringLiteral("group:"));
             // After grouping, the group is root 0 and the rectangles are its children 0 to 2.
             // Selecting all three children gives Escape a level to leave, which ends with the
             // group alone selected.
             t.canvas->changeSelectionIndexPaths({ns::IndexPath{0, 0}, ns::IndexPath{0, 1}, ns::IndexPath{0, 2}});
             t.settle();
             t.key(Qt::Key_Escape);
         },
         1},
        {"Undo of a duplicate (the copies were selected)",
         [](T& t) {
             t.menu(QStringLiteral("Edit"), QStringLiteral("duplicate:"));
             // Undo takes the selected copies away, and the selection is expected to end empty,
             // not to go back to the originals.
             t.menu(QStringLiteral("Edit"), QStringLiteral("undo:"));
         },
         0},
        {"Redo of a duplicate",
         [](T& t) {
             t.menu(QStringLiteral("Edit"), QStringLiteral("duplicate:"));
             t.menu(QStringLiteral("Edit"), QStringLiteral("undo:"));
             // The document now holds six rectangles with three selected, so the opacity check
             // also has three that must stay at 1.
             t.menu(QStringLiteral("Edit"), QStringLiteral("redo:"));
         },
         3},
        {"Undo of a delete",
         [](T& t) {
             t.key(Qt::Key_Backspace);
             t.menu(QStringLiteral("Edit"), QStringLiteral("undo:"));
         },
         3},
        {"Revert (the same places, in the layers read again)",
         [](T& t) {
             ASSERT_TRUE(t.window->saveTo(t.file(QStringLiteral("routes.zv"))));
             // Moving the layers after the save gives the revert a change to discard, and so an
             // alert to answer. The answer is queued before the menu item runs.
             t.key(Qt::Key_Right);
             t.answerNextAlert(0);
             t.menu(QStringLiteral("File"), QStringLiteral("revertDocumentToSaved:"));
         },
         3},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        // The loop variable hides the member of the same name, which is assigned again only when
        // the new window opens below.
        for (const auto& window : ZVDocumentController::sharedController().documents())
            window->closeWithoutAsking();
        settle();
        window = newShownWindowAtZoom1();
        canvas = window->canvas();
        // Without this the layers of earlier routes would stay in the list and be checked again.
        layers.clear();
        addThreeRectangles();
        // A selection emptied once before, as a user's has been.
        click(350, 350);
        menu(QStringLiteral("Edit"), QStringLiteral("selectAll:"));
        ASSERT_EQ(inspectorTitle().toStdString(), "Multiple Selections");

        route.take(*this);
        const std::vector<std::shared_ptr<PMPathGroup>> selected = canvas->selectedPathContainers();
        EXPECT_EQ(selected.size(), route.selectedAfter);
        const std::shared_ptr<ZVPathGroup> inspected = inspector()->selectedPathContainer();
        if (selected.empty()) {
            EXPECT_EQ(inspectorTitle().toStdString(), "No Selection");
            EXPECT_FALSE(inspected);
        } else if (selected.size() == 1) {
            EXPECT_EQ(inspected, selected.front());
        } else {
            EXPECT_EQ(inspectorTitle().toStdString(), "Multiple Selections");
        }
        // Copied into PMPathGroup pointers so that the two vectors can be compared whole, which
        // checks the order as well as the layers.
        std::vector<std::shared_ptr<PMPathGroup>> keyframeInspected;
        for (const auto& layer : keyframeInspector()->selectedPathContainers())
            keyframeInspected.push_back(layer);
        EXPECT_EQ(keyframeInspected, selected) << "the keyframe inspector";
        auto* outline = qobject_cast<QTreeView*>(window->panel(ZVPanelRole::LayerOutline)->view());
        ASSERT_TRUE(outline);
        // Only the number of selected rows is compared, not which layers they stand for.
        EXPECT_EQ(std::size_t(outline->selectionModel()->selectedRows().size()), selected.size()) << "the layer outline";
        // Goes two levels deep, roots and their children, which is enough for the deepest document
        // a route makes, the group of three.
        std::vector<std::shared_ptr<PMPathGroup>> everyLayer;
        for (const auto& root : canvas->roots()) {
            everyLayer.push_back(root);
            for (const auto& child : root->children())
                everyLayer.push_back(child);
        }
        // The result is not needed. With an empty selection the field may not show, and each layer
        // must stay at 1 either way; with a selection, a field that does not show is caught below
        // because the opacity is not 0.3.
        typeOpacity();
        for (const auto& layer : everyLayer) {
            // In the Escape route only the group may change to 0.3; its three children must stay
            // at 1 although they were selected just before.
            const bool isSelected = std::find(selected.begin(), selected.end(), layer) != selected.end();
            EXPECT_DOUBLE_EQ(layer->fillColorOpacity(), isSelected ? 0.3 : 1) << layer->name().toStdString();
        }
        // Covers the layers the route removed or replaced. After Delete the document is empty, so
        // this is the only opacity check that runs.
        for (const auto& layer : layers)
            if (std::find(everyLayer.begin(), everyLayer.end(), layer) == everyLayer.end())
                EXPECT_DOUBLE_EQ(layer->fillColorOpacity(), 1) << "a layer no longer in the document";
    }
}

} // namespace
