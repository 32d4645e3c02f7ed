// The sheets and dialogs a document window opens, on a screen of 1440 × 900 whose windows have
// a window manager's frame, with the window near the screen's right edge, off its bottom, and
// larger than the screen: every sheet hangs from the top centre of its window and every
// free-standing dialog is centred on its window (or beside its control), each as near that
// place as the screen allows and with its whole frame inside the screen's available area.
#include "../DocumentUiTestSupport.h"
#include "Screen1440x900.h"

#include "codeemit/ui/ZVCodeGeneratorWindow.h"
#include "inspector/InspectorPanels.h"
#include "platform/ui/FilePanel.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ResponderChain.h"
#include "timeline/ZVAnimatorPanelViewController.h"

#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

enum class Placement { Sheet, Centred, BesideItsControl };

// A sheet or dialog of the window: how to open it, how to find it once it shows, the control
// it stands beside (if it does), and how to close it (by default as Cancel or the close box).
struct Opened {
    const char* what;
    Placement placement;
    std::function<void(ZVDocumentWindow&)> open;
    std::function<QWidget*(ZVDocumentWindow&)> find;
    std::function<QWidget*(ZVDocumentWindow&)> control = {};
    std::function<void(QWidget&)> close = {};
};

// Where the window is: its content rectangle, relative to the available area's top-left.
struct WindowPlace {
    const char* what;
    QRect content;
};

template <class T>
QWidget* shownTopLevel(ZVDocumentWindow& window) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible() && w != &window)
            return t;
    return nullptr;
}

std::vector<Opened> sheetsAndDialogs() {
    return {
        {"an alert run as a sheet (as the repair and the paste-error sheets are)", Placement::Sheet,
         [](ZVDocumentWindow& w) {
             ui::AlertOptions alert;
             alert.messageText = QStringLiteral("The contents of the pasteboard cannot be pasted.");
             ui::alerts().beginSheet(alert, &w, [](int) {});
         },
         shownTopLevel<QMessageBox>},
        {"the close question (an alert run modally on the window)", Placement::Sheet,
         [](ZVDocumentWindow& w) { EXPECT_FALSE(w.canClose()) << "cancelled"; }, shownTopLevel<QMessageBox>},
        {"the Insert Images… panel (an open panel run as a sheet)", Placement::Sheet,
         [](ZVDocumentWindow& w) { w.insertImages(); }, shownTopLevel<QFileDialog>},
        {"the Save As panel (a save panel run modally on the window)", Placement::Sheet,
         [](ZVDocumentWindow& w) { EXPECT_FALSE(w.saveAs()) << "cancelled"; }, shownTopLevel<QFileDialog>},
        {"the Grid Options sheet (a layer sheet)", Placement::Sheet,
         [](ZVDocumentWindow& w) { w.responderChain().sendAction(QStringLiteral("openGridOptions:")); },
         shownTopLevel<QDialog>},
        {"the busy sheet", Placement::Sheet,
         [](ZVDocumentWindow& w) { ZVDocumentController::sharedController().beginBusy(&w, QStringLiteral("Saving…")); },
         shownTopLevel<QProgressDialog>, {}, [](QWidget&) { ZVDocumentController::sharedController().endBusy(); }},
        {"the font panel", Placement::Centred, [](ZVDocumentWindow& w) { w.showFontMenu(); },
         [](ZVDocumentWindow& w) -> QWidget* { return w.fontDialog(); }},
        {"the generated code window", Placement::Centred, [](ZVDocumentWindow& w) { w.showCodeGeneratorWindow(); },
         [](ZVDocumentWindow& w) -> QWidget* { return w.findChild<ZVCodeGeneratorWindow*>(); }},
        {"the release notes", Placement::Centred, [](ZVDocumentWindow& w) { w.setupReleaseNoteController(); },
         shownTopLevel<QDialog>},
        {"Canvas Options (a popover)", Placement::BesideItsControl, [](ZVDocumentWindow& w) { w.canvasClicked(); },
         [](ZVDocumentWindow& w) -> QWidget* { return w.canvasPopover(); },
         [](ZVDocumentWindow& w) -> QWidget* { return w.findChild<QWidget*>(QStringLiteral("canvasButton")); }},
    };
}

class ZVDocumentWindowSheets : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // The application's own alerts and panels, which show.
        ui::setAlerts(std::make_shared<ui::QtAlerts>());
        ui::setFilePanels(std::make_shared<ui::QtFilePanels>());
        registerInspectorPanels();
        registerTimelinePanel();
    }
    void TearDown() override {
        DocumentWindowTest::TearDown();
        unregisterPanels();
    }
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // A window with a changed document, shown and framed, its content where `place` says.
    ZVDocumentWindow* windowAt(const WindowPlace& place) {
        ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
        window->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
        window->canvas()->changeSelectionIndexPaths({ns::IndexPath{0}});
        loop_.endOfEvent();
        EXPECT_TRUE(window->isDocumentEdited());
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        settleInSteps(0.5);
        window->setGeometry(place.content.translated(available().topLeft()));
        QApplication::processEvents();
        return window;
    }
    // Opens one sheet or dialog and answers its frame as it showed and the control's rectangle;
    // the sheet or dialog is closed again.
    std::optional<std::pair<QRect, QRect>> openAndMeasure(ZVDocumentWindow& window, const Opened& o) {
        std::optional<std::pair<QRect, QRect>> seen;
        // A modal one runs its own loop: it is looked at and closed from a timer in that loop.
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, &window, [&] {
            QWidget* shown = o.find(window);
            if (!shown || !shown->isVisible() || seen)
                return;
            QWidget* control = o.control ? o.control(window) : nullptr;
            seen = std::pair{shown->frameGeometry(),
                             control ? QRect(control->mapToGlobal(QPoint(0, 0)), control->size()) : QRect()};
            watch.stop();
            if (o.close)
                o.close(*shown);
            else if (auto* dialog = qobject_cast<QDialog*>(shown))
                dialog->reject();
            else
                shown->close();
        });
        watch.start();
        o.open(window);
        for (int i = 0; i < 400 && !seen; ++i)
            QTest::qWait(5);
        QApplication::processEvents();
        return seen;
    }
};

TEST_F(ZVDocumentWindowSheets, SheetsAndDialogsOpenAtTheirWindowAndInsideTheScreen) {
    ASSERT_EQ(available().size(), QSize(1440, 900));
    const WindowPlace places[] = {
        {"near the right edge", {1040, 120, 1000, 640}},
        {"off the bottom", {120, 640, 1000, 640}},
        {"larger than the screen", {-80, 40, 1900, 1200}},
    };
    const QRect area = available();
    for (const WindowPlace& place : places) {
        SCOPED_TRACE(place.what);
        for (const Opened& o : sheetsAndDialogs()) {
            SCOPED_TRACE(o.what);
            ZVDocumentWindow* window = windowAt(place);
            ASSERT_FALSE(window->windowHandle()->frameMargins().isNull()) << "the screen's windows have frames";
            ASSERT_FALSE(area.contains(window->frameGeometry())) << "the window sticks out of the screen";
            const QRect content = window->geometry();
            const std::optional<std::pair<QRect, QRect>> seen = openAndMeasure(*window, o);
            ASSERT_TRUE(seen) << "it showed";
            const auto [frame, control] = *seen;
            const std::string at = std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                                   std::to_string(frame.width()) + "×" + std::to_string(frame.height());
            EXPECT_TRUE(area.contains(frame)) << "its frame " << at << " lies inside the available area";
            // As near its place as the area lets it be: the middle (or the top) of where it
            // belongs, held in by the area's edges.
            auto held = [](int wanted, int low, int high) { return std::clamp(wanted, low, std::max(low, high)); };
            const int heldCentreX =
                held(content.center().x(), area.left() + frame.width() / 2, area.right() - frame.width() / 2);
            switch (o.placement) {
            case Placement::Sheet:
                EXPECT_LE(std::abs(frame.center().x() - heldCentreX), 1) << at << ": centred across its window";
                EXPECT_EQ(frame.top(), held(content.top(), area.top(), area.bottom() + 1 - frame.height()))
                    << at << ": hanging from the top of its window's content";
                break;
            case Placement::Centred: {
                const QRect windowFrame = window->frameGeometry();
                const int x = held(windowFrame.center().x(), area.left() + frame.width() / 2,
                                   area.right() - frame.width() / 2);
                const int y = held(windowFrame.center().y(), area.top() + frame.height() / 2,
                                   area.bottom() - frame.height() / 2);
                EXPECT_LE(std::abs(frame.center().x() - x), 1) << at << ": centred on its window";
                EXPECT_LE(std::abs(frame.center().y() - y), 1) << at << ": centred on its window";
                break;
            }
            case Placement::BesideItsControl:
                EXPECT_FALSE(frame.intersects(control)) << at << ": beside its control, not over it";
                break;
            }
            delete window;
            QApplication::processEvents();
        }
    }
}

} // namespace
