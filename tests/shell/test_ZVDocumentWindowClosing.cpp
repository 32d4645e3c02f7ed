// Windows close, and go, at any moment: while another document opens (its read and its
// window's composition let the events run), and while pictures come in. Nothing holds a window
// that went: the open ends with its window placed beside a window still open, and leaves no
// busy state behind.
//
// The events run inside a running event loop, as the application's do; the window closed at a
// step is deleted there, as its deferred delete is at that turn of the events.
#include "DocumentUiTestSupport.h"

#include "foundation/WarningAlert.h"
#include "platform/ui/PictureReading.h"
#include "platform/ui/WindowPlacement.h"
#include "shell/ZVWindowPlacement.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QImage>
#include <QProgressDialog>
#include <QThreadPool>
#include <QTimer>

#include <functional>

namespace {

// `body` run from the event loop, as a menu item's action is.
void runInEventLoop(const std::function<void()>& body) {
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        body();
        loop.quit();
    });
    loop.exec();
}

// Calls `at` with the number of each turn of the events from start() on (1 for the first).
class Turns {
public:
    explicit Turns(std::function<void(int)> at) : at_(std::move(at)) {}
    ~Turns() { stop(); }
    void start() {
        running_ = std::make_shared<bool>(true);
        post();
    }
    void stop() {
        if (running_)
            *running_ = false;
    }

private:
    void post() {
        QMetaObject::invokeMethod(
            qApp,
            [this, running = running_] {
                if (!*running)
                    return;
                at_(++turn_);
                post();
            },
            Qt::QueuedConnection);
    }
    std::function<void(int)> at_;
    std::shared_ptr<bool> running_;
    int turn_ = 0;
};

QList<QProgressDialog*> busyWindows() {
    QList<QProgressDialog*> found;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(widget);
            progress && progress->objectName() == QStringLiteral("busyProgress"))
            found << progress;
    return found;
}

class ZVDocumentWindowClosing : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        ZVDocumentController& controller = ZVDocumentController::sharedController();
        busyDelay_ = controller.busyDelay();
        readStepTime_ = controller.readStepTime();
        // A step at every part of the read.
        controller.setReadStepTime(std::chrono::steady_clock::duration::zero());
    }
    void TearDown() override {
        ZVDocumentController& controller = ZVDocumentController::sharedController();
        controller.setBusyDelay(busyDelay_);
        controller.setReadStepTime(readStepTime_);
        DocumentWindowTest::TearDown();
    }
    // A window of a new document, its frame at `place`.
    static ZVDocumentWindow* windowAt(QPoint place) {
        ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
        window->resize(300, 200);
        window->move(place);
        return window;
    }

    double busyDelay_ = 0.5;
    std::chrono::steady_clock::duration readStepTime_{};
};

// A window closed before an open (its deferred delete pending), or during it, and deleted at
// any step of the open's read or composition: the document opens, beside the window still
// open, and no busy state stays. The busy state, over the window that went, shows again over
// none while the open goes on.
TEST_F(ZVDocumentWindowClosing, AWindowClosedAtAnyStepOfAnOpenLeavesTheOpenWhole) {
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    const QString file = path(QStringLiteral("opened.zv"));
    ASSERT_TRUE(writeFile(file, documentWithLayers(3)));
    struct Case {
        const char* what;
        bool closedBefore;  // else closed at the step it goes
        double busyDelay;   // 0: the busy state shows from the first step
    } cases[] = {
        {"closed before the open, gone at a step of it", true, 0},
        {"closed before the open, gone at a step of it, no busy state", true, 3600},
        {"closed and gone at a step of the open", false, 0},
        {"closed and gone at a step of the open, no busy state", false, 3600},
    };
    for (const Case& c : cases) {
        controller.setBusyDelay(c.busyDelay);
        for (int step = 1;; ++step) {
            SCOPED_TRACE(testing::Message() << c.what << ", step " << step);
            ZVDocumentWindow* staying = windowAt({300, 200});
            QPointer<ZVDocumentWindow> closing = windowAt({40, 60});
            controller.windowBecameActive(closing);
            if (c.closedBefore)
                closing->close();
            bool gone = false;
            bool busyShownAfter = true;
            Turns turns([&](int turn) {
                if (turn == step && closing) {
                    if (!c.closedBefore)
                        closing->close();
                    delete closing.data();
                    gone = true;
                } else if (gone && controller.isBusy()) {
                    bool shown = false;
                    for (QProgressDialog* progress : busyWindows())
                        shown = shown || progress->isVisible();
                    busyShownAfter = busyShownAfter && shown;
                }
            });
            QPointer<ZVDocumentWindow> opened;
            runInEventLoop([&] {
                turns.start();
                opened = controller.openDocument(file, controller.currentDocument());
                turns.stop();
            });

            ASSERT_TRUE(opened);
            EXPECT_TRUE(opened->isVisible());
            EXPECT_EQ(opened->document().fileURL(), file);
            // Beside the window that stays, unless the one closing is still open.
            const ZVDocumentWindow* beside = gone || c.closedBefore ? staying : closing.data();
            const QRect expected = ZVWindowPlacement::cascadedFrame(beside->frameGeometry(), beside->frameGeometry().size(),
                                                                    ui::availableGeometry(beside));
            EXPECT_EQ(opened->frameGeometry().topLeft(), expected.topLeft());
            EXPECT_TRUE(busyShownAfter);
            EXPECT_FALSE(controller.isBusy());
            EXPECT_TRUE(busyWindows().isEmpty());
            EXPECT_FALSE(QApplication::overrideCursor());

            delete opened.data();
            delete closing.data();
            delete staying;
            if (!gone)
                break;  // the open was over before this step: every step of it was had
        }
    }
}

// A window closed before an open is no document any more: the open of its file reads it
// again rather than bringing forward the window that is about to go, and it is no current
// document.
TEST_F(ZVDocumentWindowClosing, AClosedWindowIsNoOpenDocument) {
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    const QString file = path(QStringLiteral("closed.zv"));
    ASSERT_TRUE(writeFile(file, documentWithLayers(2)));
    ZVDocumentWindow* staying = windowAt({300, 200});
    QPointer<ZVDocumentWindow> closed = controller.openDocument(file);
    ASSERT_TRUE(closed);
    closed->close();
    ASSERT_TRUE(closed) << "deleted at the next turn of the event loop";
    EXPECT_EQ(controller.currentDocument(), staying);
    EXPECT_EQ(controller.documentForPath(file), nullptr);
    ZVDocumentWindow* again = controller.openDocument(file);
    ASSERT_TRUE(again);
    EXPECT_NE(again, closed.data());
    EXPECT_TRUE(again->isVisible());
    delete closed.data();
    EXPECT_EQ(controller.documentForPath(file), again);
}

// Pictures come in with a warning for those that cannot be read; the warning lets events run,
// and the document closed and gone meanwhile takes nothing more (nor warns again).
TEST_F(ZVDocumentWindowClosing, ADocumentClosedWhilePicturesComeInTakesNoMore) {
    ui::PictureReading::setDecoder([](const ui::PictureReading::Item& item, double, QString* why,
                                      std::stop_token) -> std::optional<cg::Image> {
        if (QFileInfo(item.path).fileName().startsWith(QStringLiteral("bad"))) {
            *why = QStringLiteral("It is no picture.");
            return std::nullopt;
        }
        QImage pixels(40, 20, QImage::Format_ARGB32);
        pixels.fill(Qt::red);
        return cg::Image(pixels);
    });
    QPointer<ZVDocumentWindow> window = newShownWindowAtZoom1();
    struct ClosingWarnings : AlertPresenter {
        void showWarning(const QString&, const QString& text) override {
            texts.push_back(text);
            if (window) {
                window->close();
                delete window.data();
            }
        }
        QPointer<ZVDocumentWindow> window;
        std::vector<QString> texts;
    };
    auto warnings = std::make_shared<ClosingWarnings>();
    warnings->window = window;
    const std::shared_ptr<AlertPresenter> previous = setAlertPresenter(warnings);
    QStringList files;
    for (const char* name : {"bad1.png", "bad2.png", "good.png"}) {
        files << path(QString::fromLatin1(name));
        ASSERT_TRUE(writeFile(files.back(), "stands for a picture"));
    }
    runInEventLoop([&] {
        window->canvas()->addImportedFilesFromPaths(files);
        // Until the reading has finished, and the window gone with its first warning.
        while (window)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    QThreadPool::globalInstance()->waitForDone();
    setAlertPresenter(previous);
    ui::PictureReading::setDecoder(nullptr);
    EXPECT_EQ(warnings->texts.size(), 1u);
    EXPECT_FALSE(ZVDocumentController::sharedController().isBusy());
}

} // namespace
