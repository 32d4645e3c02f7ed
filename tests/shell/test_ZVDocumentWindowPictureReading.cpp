// Pictures are read off the window's thread: while a picture that takes long is read, the
// window keeps drawing and taking input, and its busy state names the file and offers
// Cancel; Cancel, or closing the document, leaves the document as it was. The slow picture
// is a reader that waits until the test lets it go, or until it is asked to stop.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "foundation/WarningAlert.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/ValueCoding.h"
#include "platform/ui/PictureReading.h"
#include "support/SlowPictureReader.h"

#include <QFile>
#include <QImage>
#include <QProgressDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

namespace {

class ZVDocumentWindowPictureReading : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        ui::PictureReading::setDecoder(gate_.decoder());
        // The busy state shows at the reading's first turn of the event loop, not after half a
        // second: nothing here depends on time.
        ui::PictureReading::setBusyDelay(0);
        previousWarnings_ = setAlertPresenter(warnings_);
    }
    void TearDown() override {
        gate_.open();
        DocumentWindowTest::TearDown();
        // No reader outlives the gate it waits at.
        QThreadPool::globalInstance()->waitForDone();
        ui::PictureReading::setDecoder(nullptr);
        ns::coding::setArchivedPictureDecoder(nullptr);
        ui::PictureReading::setBusyDelay(0.5);
        setAlertPresenter(previousWarnings_);
    }
    QString picture(const char* name) {
        const QString file = path(QString::fromLatin1(name));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("stands for a picture the gate reads");
        return file;
    }
    // Lets the window's events run (the busy state's timer, paints, queued results).
    static void turnEventLoop() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    struct Warnings : AlertPresenter {
        void showWarning(const QString&, const QString& text) override { texts.push_back(text); }
        std::vector<QString> texts;
    };
    slowpicture::Gate gate_;
    std::shared_ptr<Warnings> warnings_ = std::make_shared<Warnings>();
    std::shared_ptr<AlertPresenter> previousWarnings_;
};

TEST_F(ZVDocumentWindowPictureReading, WhileAPictureIsReadTheWindowWorksAndCancelLeavesTheDocumentAsItWas) {
    ZVDocumentWindow* window = newShownWindowAtZoom1();
    auto canvas = window->canvas();
    const std::shared_ptr<ns::UndoManager> undo = canvas->undoManager();
    loop_.endOfEvent();
    ASSERT_FALSE(undo->canUndo());

    panels_->answer(picture("slow.png"));
    window->insertImages();
    loop_.endOfEvent();
    gate_.waitUntilEntered(1);

    // The window draws and takes input while the picture is read.
    const int paints = window->canvasWidget()->paintCount();
    window->canvasWidget()->update();
    bool timerRan = false;
    QTimer::singleShot(0, window, [&] { timerRan = true; });
    turnEventLoop();
    EXPECT_TRUE(timerRan);
    EXPECT_GT(window->canvasWidget()->paintCount(), paints);
    // The busy state names the file and offers Cancel.
    auto* cancel = window->findChild<QPushButton*>(QStringLiteral("pictureReadingCancel"));
    ASSERT_TRUE(cancel);
    EXPECT_TRUE(cancel->isVisible());
    const QList<QLabel*> labels = cancel->parentWidget()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), QStringLiteral("Reading “slow.png”…"));
    EXPECT_TRUE(canvas->roots().empty());

    // Cancel, clicked as the user clicks it: the reader is asked to stop, nothing comes in.
    QTest::mouseClick(cancel, Qt::LeftButton);
    gate_.waitUntilLeft(1);
    EXPECT_TRUE(gate_.stoppedSeen());
    turnEventLoop();
    loop_.endOfEvent();
    EXPECT_TRUE(canvas->roots().empty());
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(window->isDocumentEdited());
    EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("pictureReadingCancel")));
    EXPECT_TRUE(warnings_->texts.empty());
    EXPECT_FALSE(canvas->pictureReading());
}

// Several pictures dropped at once are read under one busy state and come in as one step of
// Undo; closing the document while a picture is read stops the reader and adds nothing.
TEST_F(ZVDocumentWindowPictureReading, SeveralPicturesAreOneBusyStateAndOneUndoStep) {
    ZVDocumentWindow* window = newShownWindowAtZoom1();
    auto canvas = window->canvas();
    const std::shared_ptr<ns::UndoManager> undo = canvas->undoManager();
    loop_.endOfEvent();

    canvas->performDragOperation({picture("one.png"), picture("two.gif"), picture("three.psd")}, {300, 200});
    loop_.endOfEvent();
    gate_.waitUntilEntered(1);
    turnEventLoop();
    const QList<QPushButton*> cancels = window->findChildren<QPushButton*>(QStringLiteral("pictureReadingCancel"));
    ASSERT_EQ(cancels.size(), 1);
    const QList<QLabel*> labels = cancels.front()->parentWidget()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.front()->text(), QStringLiteral("Reading “one.png” and 2 more pictures…"));

    gate_.open();
    canvas->waitForPictures();
    loop_.endOfEvent();
    ASSERT_EQ(canvas->roots().size(), 3u);
    EXPECT_EQ(canvas->roots()[1]->name(), QStringLiteral("two"));
    EXPECT_EQ(canvas->roots().front()->bezierPathBounds(), (cg::Rect{{280, 190}, {40, 20}}));
    turnEventLoop();
    EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("pictureReadingCancel")));
    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    loop_.endOfEvent();
    EXPECT_TRUE(canvas->roots().empty());
    EXPECT_FALSE(undo->canUndo());
}

TEST_F(ZVDocumentWindowPictureReading, ClosingTheDocumentStopsTheReading) {
    ZVDocumentWindow* window = newShownWindowAtZoom1();
    std::shared_ptr<KMPathView> canvas = window->canvas();
    loop_.endOfEvent();
    canvas->performDragOperation({picture("late.png")}, {300, 200});
    gate_.waitUntilEntered(1);
    window->closeWithoutAsking();
    gate_.waitUntilLeft(1);
    EXPECT_TRUE(gate_.stoppedSeen());
    turnEventLoop();
    EXPECT_TRUE(canvas->roots().empty());
    EXPECT_TRUE(warnings_->texts.empty());
}

// Opening a document reads the pictures it holds off the window's thread: while one takes
// long, the windows keep handling events and the busy state names the file and offers
// Cancel. Cancel opens nothing and says nothing; a picture read to its end opens with the
// document.
TEST_F(ZVDocumentWindowPictureReading, OpeningReadsPicturesOffTheThreadAndCancelOpensNothing) {
    ZVDocumentController& controller = ZVDocumentController::sharedController();
    const QString file = path(QStringLiteral("pictured.zv"));
    {
        ZVDocumentWindow* source = controller.newDocument();
        auto layer = ZVPathGroup::makeRect();
        QImage pixels(30, 10, QImage::Format_ARGB32);
        pixels.fill(Qt::blue);
        layer->setContentsImage(std::make_shared<cg::Image>(pixels));
        source->canvas()->addPathContainerss({layer});
        loop_.endOfEvent();
        panels_->answer(file);
        ASSERT_TRUE(source->save());
        source->close();
        turnEventLoop();
    }
    ZVDocumentWindow* current = newShownWindowAtZoom1();
    const double delay = controller.busyDelay();
    const auto step = controller.readStepTime();
    controller.setBusyDelay(0);
    controller.setReadStepTime(std::chrono::steady_clock::duration::zero());

    enum class Way { ClickCancel, LetItRead };
    for (Way way : {Way::ClickCancel, Way::LetItRead}) {
        SCOPED_TRACE(way == Way::ClickCancel ? "Cancel clicked" : "picture read");
        slowpicture::Gate gate;
        ns::coding::setArchivedPictureDecoder(gate.archivedDecoder());
        const std::size_t windowsBefore = controller.documents().size();
        int turnsWhileReading = 0;
        QString label;
        bool othersBlocked = false;
        bool acted = false;
        QTimer driver;
        driver.setInterval(0);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (acted || gate.entered() < 1)
                return;
            QProgressDialog* progress = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("busyProgress") && w->isVisible())
                    progress = qobject_cast<QProgressDialog*>(w);
            if (!progress)
                return;
            // A few turns of the windows' events while the picture is still being read.
            if (++turnsWhileReading < 3)
                return;
            acted = true;
            label = progress->labelText();
            othersBlocked = QApplication::activeModalWidget() == progress;
            if (way == Way::ClickCancel) {
                auto* cancel = progress->findChild<QPushButton*>();
                ASSERT_TRUE(cancel);
                EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
                QTest::mouseClick(cancel, Qt::LeftButton);
            } else {
                gate.open();
            }
        });
        driver.start();
        ZVDocumentWindow* opened = controller.openDocument(file, current);
        driver.stop();

        EXPECT_TRUE(acted);
        EXPECT_GE(turnsWhileReading, 3);
        EXPECT_EQ(label, QStringLiteral("Opening “pictured.zv”…"));
        EXPECT_TRUE(othersBlocked);
        EXPECT_FALSE(controller.isBusy());
        EXPECT_TRUE(alerts_->asked().empty());
        if (way == Way::ClickCancel) {
            gate.waitUntilLeft(1);
            EXPECT_TRUE(gate.stoppedSeen());
            EXPECT_FALSE(opened);
            EXPECT_FALSE(controller.documentForPath(file));
            EXPECT_EQ(controller.documents().size(), windowsBefore);
        } else {
            ASSERT_TRUE(opened);
            ASSERT_EQ(opened->canvas()->rootPathContainers().size(), 1u);
            auto layer = std::dynamic_pointer_cast<PMPathGroup>(opened->canvas()->rootPathContainers().front());
            ASSERT_TRUE(layer && layer->contentsImage());
            EXPECT_EQ(layer->contentsImage()->pixelsWide(), 40);  // the gate's picture
            EXPECT_FALSE(opened->isDocumentEdited());
            EXPECT_TRUE(opened->document().repairs().empty());
            opened->closeWithoutAsking();
        }
        turnEventLoop();
        QThreadPool::globalInstance()->waitForDone();
        ns::coding::setArchivedPictureDecoder(nullptr);
    }
    controller.setBusyDelay(delay);
    controller.setReadStepTime(step);
}

} // namespace
