#pragma once
// Document window tests run with scripted panels and alerts, the model's run loop on a virtual
// clock, preferences in Qt's test location and recovery copies in a folder of their own.
#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "canvas/ZVPanelInterfaces.h"
#include "canvas/ZVPanelRegistry.h"
#include "document/ZVDocument.h"
#include "layers/ZVPathGroup.h"
#include "pathmodel/PMPathGroup.h"
#include "shell/ZVDocumentController.h"
#include "shell/ZVDocumentWindow.h"
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/RunLoop.h"
#include "platform/ui/FilePanel.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

// Preferences of these tests never reach the user's own.
inline const bool kDocumentUiTestPaths = (QStandardPaths::setTestModeEnabled(true), true);

// What follows a press at `a` that tracks the pointer: a move half way, a move to `b`, then
// `release` at `b`, each queued 10 ms after the one before, so that they arrive while the press
// waits for them. Queue them, then send the press.
inline void queueDragAfterPress(QWidget* w, QPoint a, QPoint b, std::function<void(QWidget*, QPoint)> release) {
    QTimer::singleShot(10, w, [w, a, b, release] {
        const QPoint mid = (a + b) / 2;
        QMouseEvent m1(QEvent::MouseMove, QPointF(mid), QPointF(w->mapToGlobal(mid)), Qt::NoButton, Qt::LeftButton,
                       Qt::NoModifier);
        QApplication::sendEvent(w, &m1);
        QTimer::singleShot(10, w, [w, b, release] {
            QMouseEvent m2(QEvent::MouseMove, QPointF(b), QPointF(w->mapToGlobal(b)), Qt::NoButton, Qt::LeftButton,
                           Qt::NoModifier);
            QApplication::sendEvent(w, &m2);
            QTimer::singleShot(10, w, [w, b, release] { release(w, b); });
        });
    });
}

// The bytes of a document of `layers` rectangles, as another program (or an earlier session)
// would have written them.
inline QByteArray documentWithLayers(int layers) {
    std::shared_ptr<KMPathView> canvas = KMPathView::make({0, 0, 400, 300});
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    for (int i = 0; i < layers; ++i)
        roots.push_back(ZVPathGroup::makeRect());
    canvas->_setPathContainers(roots);
    ZVDocument document;
    document.setCanvas(canvas);
    return document.dataOfType(ZVDocument::kNativeType).value_or(QByteArray());
}

// `bytes` written over `file`, in place.
inline bool writeFile(const QString& file, const QByteArray& bytes) {
    QFile target(file);
    return target.open(QIODevice::WriteOnly | QIODevice::Truncate) && target.write(bytes) == bytes.size();
}

class DocumentWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop_);
        PMGlobalHelper::sharedInstance().setCanAutosave(true);
        previousPanels_ = ui::setFilePanels(panels_);
        previousAlerts_ = ui::setAlerts(alerts_);
        ZVDocumentController::sharedController().setRecoveryFolder(folder_.path() + QStringLiteral("/Recovery"));
    }
    void TearDown() override {
        const auto windows = ZVDocumentController::sharedController().documents();
        for (const auto& window : windows)
            delete window.data();
        ui::setFilePanels(previousPanels_);
        ui::setAlerts(previousAlerts_);
        ZVDocumentController::sharedController().setRecoveryFolder({});
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    QString path(const QString& name) const { return folder_.path() + QLatin1Char('/') + name; }
    // Three turns of the event loop, the run loop's clock advanced `step` seconds after each:
    // queued work, throttled refreshes and timers have run.
    void settleInSteps(double step) {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            loop_.advance(step);
        }
        QApplication::processEvents();
    }
    // Leaves no panel factory registered for the next test.
    static void unregisterPanels() {
        for (int role = 0; role < kPanelRoleCount; ++role)
            ZVPanelRegistry::setFactory(ZVPanelRole(role), {});
    }
    // A new document's window, shown at 1400 x 900, its canvas at zoom 1 and the canvas widget
    // sized to it: the window a pointer gesture test drives.
    static ZVDocumentWindow* newShownWindowAtZoom1() {
        ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
        window->resize(1400, 900);
        window->show();
        window->canvas()->setScale(1);
        window->canvasWidget()->updateSizeFromCanvas();
        return window;
    }

    ns::RunLoop loop_{ns::RunLoop::Clock::Virtual};
    QTemporaryDir folder_;
    std::shared_ptr<ui::ScriptedFilePanels> panels_ = std::make_shared<ui::ScriptedFilePanels>();
    std::shared_ptr<ui::ScriptedAlerts> alerts_ = std::make_shared<ui::ScriptedAlerts>();
    std::shared_ptr<ui::FilePanelService> previousPanels_;
    std::shared_ptr<ui::AlertService> previousAlerts_;
};

// A stand-in panel of a role (of the role's interface), as a panel library would register
// it: a label for its view, and the canvas it is given.
template <class Interface = ZVPanelInterface>
class LabelPanel : public Interface {
public:
    explicit LabelPanel(const QString& text = QStringLiteral("fake")) : view_(new QLabel(text)) {}
    ~LabelPanel() override { delete view_.data(); }
    QWidget* view() const override { return view_; }
    void setPathView(const std::shared_ptr<KMPathView>& canvas) override { canvas_ = canvas; }
    std::shared_ptr<KMPathView> pathView() const override { return canvas_.lock(); }

private:
    QPointer<QWidget> view_;
    std::weak_ptr<KMPathView> canvas_;
};
