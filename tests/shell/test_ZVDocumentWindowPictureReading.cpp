// Pictures are read off the window's thread: while a picture that takes long is read, the
// window keeps drawing and taking input, and its busy state names the file and offers
// Cancel; Cancel, or closing the document, leaves the document as it was. The slow picture
// is a reader that waits until the test lets it go, or until it is asked to stop.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathView.h"
#include "foundation/WarningAlert.h"
#include "platform/ns/UndoManager.h"
#include "platform/ui/PictureReading.h"
#include "support/SlowPictureReader.h"

#include <QFile>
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

} // namespace
