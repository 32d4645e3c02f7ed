// Keys typed into the text fields of a document window and the wheel over its panels, sent as the
// window system sends a user's (to the shown window). Keys typed into the text fields of a document window, sent as the window system sends a
// user's keys (to the shown window, so its shortcuts see them): each key is the field's. Return
// and keypad Enter apply the field, Escape puts back what it showed, Ctrl+A, Ctrl+Z, the arrows
// and Delete edit its text, and none of them reaches the canvas (which would open the selected
// text layer's editor on Return, or nudge the layer on an arrow) or a menu's shortcut.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "codegen/ZVCodeGenerator.h"
#include "inspector/InspectorPanels.h"
#include "inspector/PMStepTextField.h"
#include "platform/ns/UndoManager.h"
#include "shell/PMExportViewController.h"
#include "timeline/ZVAnimatorPanelViewController.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <QTextEdit>

#include <functional>

namespace {

class ZVDocumentWindowFieldInput : public DocumentWindowTest {
public:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        registerInspectorPanels();
        registerTimelinePanel();
        registerExportPanel();
        window = newShownWindowAtZoom1();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        canvas = window->canvas();
        text = ZVPathGroup::pathTextWithText(QStringLiteral("Kelvane"), {20, 200, 120, 40}, canvas->frame());
        canvas->addPathContainerss({text});
        canvas->changeSelectionIndexPaths({ns::IndexPath{0}});
        settle();
        canvas->undoManager()->removeAllActions();
    }
    void TearDown() override {
        DocumentWindowTest::TearDown();
        unregisterPanels();
    }
    void settle() {
        loop_.endOfEvent();
        settleInSteps(0.5);
    }
    // A key as the window system delivers it to the window with the keyboard focus.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window->windowHandle(), k, modifiers);
        loop_.endOfEvent();
    }
    void typeText(const QString& typed) {
        for (QChar c : typed)
            QTest::keyClick(window->windowHandle(), c.toLatin1());
        loop_.endOfEvent();
    }
    // A click into a field: it takes the keys.
    void clickInto(QWidget* field) {
        QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(field->width() / 2, field->height() / 2));
        loop_.endOfEvent();
    }
    bool textEditorOpen() const {
        QTextEdit* editor = window->canvasWidget()->textOverlay();
        return editor && editor->isVisible();
    }
    PMStepTextField* inspectorField(const QString& key) const {
        for (auto* field : window->findChildren<PMStepTextField*>(key))
            if (field->isVisible())
                return field;
        return nullptr;
    }

    ZVDocumentWindow* window = nullptr;
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<ZVPathGroup> text;
};

// A text field of the window: the widget clicked to type into it, the line that shows its text,
// and the value it applied as text.
struct Field {
    const char* name;
    std::function<QWidget*(ZVDocumentWindowFieldInput&)> widget;
    std::function<QLineEdit*(QWidget*)> line;
    std::function<QString(ZVDocumentWindowFieldInput&)> applied;
    const char* first;  // typed, then Return
    const char* second; // typed, then keypad Enter
    // Up and Down step the value (a zoom or number field's own keys) rather than being left
    // to the window.
    bool steps = false;
};

QLineEdit* itself(QWidget* w) { return qobject_cast<QLineEdit*>(w); }

std::vector<Field> fields() {
    return {
        {"zoom", [](ZVDocumentWindowFieldInput& t) -> QWidget* { return t.window->zoomPopupButton()->lineEdit(); }, itself,
         [](ZVDocumentWindowFieldInput& t) { return QString::number(std::lround(t.canvas->scale() * 100)); }, "250", "150", true},
        {"class name", [](ZVDocumentWindowFieldInput& t) -> QWidget* { return t.window->classNameTextField(); }, itself,
         [](ZVDocumentWindowFieldInput& t) { return t.canvas->sceneCodeGenerator()->generatedClassName(); }, "Scene", "Title"},
        {"inspector X", [](ZVDocumentWindowFieldInput& t) -> QWidget* { return t.inspectorField(QStringLiteral("xPos")); },
         itself, [](ZVDocumentWindowFieldInput& t) { return QString::number(t.text->xPos()); }, "123", "97", true},
        {"export X",
         [](ZVDocumentWindowFieldInput& t) -> QWidget* {
             if (!t.canvas->exportMode()) {
                 t.window->showExportPanel();
                 t.settle();
             }
             auto panel = std::dynamic_pointer_cast<PMExportViewController>(t.window->panel(ZVPanelRole::ExportPanel));
             return panel ? panel->view()->findChild<QLineEdit*>(QStringLiteral("currentX")) : nullptr;
         },
         itself, [](ZVDocumentWindowFieldInput& t) { return QString::number(t.canvas->currentExportFrame().origin.x); },
         "12", "30"},
    };
}

TEST_F(ZVDocumentWindowFieldInput, EveryKeyTypedIntoAFieldIsTheFields) {
    for (const Field& f : fields()) {
        SCOPED_TRACE(f.name);
        QWidget* widget = f.widget(*this);
        ASSERT_TRUE(widget && widget->isVisible());
        QLineEdit* line = f.line(widget);
        ASSERT_TRUE(line);
        auto untouched = [&](const char* after) {
            EXPECT_FALSE(textEditorOpen()) << "the canvas got the key, after " << after;
            EXPECT_EQ(canvas->roots().size(), 1u) << after;
        };

        // Ctrl+A, a value and Return apply it; keypad Enter does the same.
        clickInto(widget);
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(QString::fromLatin1(f.first));
        key(Qt::Key_Return);
        settle();
        EXPECT_EQ(f.applied(*this), QString::fromLatin1(f.first));
        EXPECT_EQ(line->text(), QString::fromLatin1(f.first));
        untouched("Return");

        clickInto(widget);
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(QString::fromLatin1(f.second));
        key(Qt::Key_Enter, Qt::KeypadModifier);
        settle();
        EXPECT_EQ(f.applied(*this), QString::fromLatin1(f.second));
        untouched("keypad Enter");

        // Escape puts back what the field showed and applies nothing.
        clickInto(widget);
        key(Qt::Key_A, Qt::ControlModifier);
        typeText(QStringLiteral("77"));
        key(Qt::Key_Escape);
        settle();
        EXPECT_EQ(f.applied(*this), QString::fromLatin1(f.second));
        EXPECT_EQ(line->text(), QString::fromLatin1(f.second));
        untouched("Escape");

        // The arrows, Delete and Ctrl+Z edit the text: the layer stays, no menu undoes a step.
        clickInto(widget);
        const std::size_t stepsBefore = canvas->undoManager()->undoCount();
        const cg::Point placed = text->bezierPathBounds().origin;
        key(Qt::Key_End);
        typeText(QStringLiteral("9"));
        if (!f.steps) {
            key(Qt::Key_Up);
            key(Qt::Key_Down);
            key(Qt::Key_Down);
            key(Qt::Key_End);
        }
        key(Qt::Key_Left);
        key(Qt::Key_Delete);
        EXPECT_EQ(line->text(), QString::fromLatin1(f.second)) << "Left then Delete took the 9 away";
        typeText(QStringLiteral("8"));
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(line->text(), QString::fromLatin1(f.second)) << "Ctrl+Z took the 8 away";
        EXPECT_EQ(canvas->undoManager()->undoCount(), stepsBefore) << "no step of the document was undone";
        EXPECT_EQ(text->bezierPathBounds().origin, placed) << "the canvas moved the layer";
        untouched("arrows, Delete and Ctrl+Z");
        key(Qt::Key_Escape);
        settle();
    }
}

// The wheel over the Export panel, shown in a window of 1280 x 800 (where the panel needs its
// scroll bar): over the Type pop-up, also after a click chose from it, the wheel scrolls the
// panel and leaves the type as it was.
TEST_F(ZVDocumentWindowFieldInput, TheWheelOverTheExportPanelScrollsItAndChangesNoValue) {
    window->resize(1280, 800);
    window->showExportPanel();
    settle();
    auto panel = std::dynamic_pointer_cast<PMExportViewController>(window->panel(ZVPanelRole::ExportPanel));
    ASSERT_TRUE(panel);
    auto* type = panel->view()->findChild<QComboBox*>(QStringLiteral("exportTypePopup"));
    ASSERT_TRUE(type && type->isVisible());
    auto* area = panel->view()->findChild<QAbstractScrollArea*>(QStringLiteral("exportTableView"));
    ASSERT_TRUE(area);
    // Short enough to scroll whatever the screen.
    area->setFixedHeight(160);
    settle();
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
    // Notches of the wheel as the window system delivers them: to the window, at the pointer.
    auto wheel = [&](QWidget* over, int notches) {
        const QPoint local(over->width() / 2, over->height() / 2);
        const QPointF inWindow = over->mapTo(window, local);
        QWheelEvent event(inWindow, over->mapToGlobal(QPointF(local)), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->windowHandle(), &event);
        loop_.endOfEvent();
    };
    auto scrollTo = [&](QWidget* w) {
        area->verticalScrollBar()->setValue(0);
        QApplication::processEvents();
        ASSERT_TRUE(w->visibleRegion().boundingRect().contains(QPoint(w->width() / 2, w->height() / 2)));
    };
    const int before = type->currentIndex();
    struct Case {
        const char* what;
        std::function<void()> first;
    } cases[] = {
        {"the canvas has the keys", [&] { window->canvasWidget()->setFocus(); }},
        {"a click chose the type", [&] {
             QTest::mouseClick(type, Qt::LeftButton, Qt::NoModifier, QPoint(type->width() / 2, type->height() / 2));
             QApplication::processEvents();
             if (QWidget* list = QApplication::activePopupWidget())
                 QTest::keyClick(list, Qt::Key_Escape);
             QApplication::processEvents();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scrollTo(type);
        c.first();
        wheel(type, -1);
        settle();
        EXPECT_EQ(type->currentIndex(), before) << "the wheel chose another type";
        EXPECT_EQ(canvas->exportMode(), true);
        EXPECT_GT(area->verticalScrollBar()->value(), 0) << "the panel scrolled";
    }
}

} // namespace
