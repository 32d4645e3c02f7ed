/*
 * Exercises the image wells: naming an image after its file, accepting or refusing a drop, reading
 * the dropped picture off the window's thread, dragging the image out as a file, and zooming a
 * window to fit. A drop passes through draggingEntered and performDragOperation, and its picture
 * arrives later, so tests call waitForPicture before they look at the image or the announcement.
 * The fixture supplies a temporary folder with one readable picture and records the file URLs
 * announced by notification.
 */
#include "inspector/DragDropImageView.h"

#include "platform/ns/NotificationCenter.h"
#include "support/SlowPictureReader.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// The 8 by 6 size lets the tests tell this image from the 40 by 20 one that the gated decoder
// delivers.
QImage sampleImage() {
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

TEST(ImageNames, FromFileNames) {
    // The names must work as identifiers: a leading digit gets a prefix, a reserved word gets an
    // underscore, and spaces and punctuation go. Only the last suffix is cut, so archive.tar.gz
    // first becomes archive.tar and then loses its dot.
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"/tmp/spark.png", "spark"},
        {"/tmp/spark@2x.png", "spark"},
        {"/tmp/my image.png", "myimage"},
        {"/tmp/3d.png", "image3d"},
        {"/tmp/class.png", "class_"},
        {"/tmp/\"quoted\";.png", "quoted"},
        {"/tmp/archive.tar.gz", "archivetar"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imageNameFromFileURL(QUrl::fromLocalFile(QString::fromUtf8(c.path))), QString::fromUtf8(c.name)) << c.path;
}

// Each entry in posted is one announcement since SetUp, so its size shows both that a drop was
// announced and that it was announced once.
class DropTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        // The scale suffix is deliberate: the announcement must carry the real file name, while
        // imageNameFromFileURL would strip the @2x.
        path = QDir(folder.path()).filePath(QStringLiteral("flame@2x.png"));
        ASSERT_TRUE(sampleImage().save(path));
        token = ns::NotificationCenter::defaultCenter().addObserver(kZTImageDroppedNotification, ns::Value(),
                                                                    [this](const ns::Notification& n) {
                                                                        posted.push_back(n.userInfo.at(QStringLiteral("imageURL")).toString());
                                                                    });
    }
    QTemporaryDir folder;
    QString path;
    std::vector<QString> posted;
    ns::NotificationCenter::Token token;
};

TEST_F(DropTest, AnImageFileIsShownRememberedAndAnnounced) {
    DragDropImageView view;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // The flag here says whether the drag's source allows copying; in performDragOperation it says
    // whether the drag came from the view itself.
    EXPECT_TRUE(view.draggingEntered(data, true));
    EXPECT_TRUE(view.isHighlighted());
    EXPECT_TRUE(view.performDragOperation(data, false));
    // Accepting the drop only starts the read. Without this wait the image, the URL and the
    // notification could still be missing when they are checked.
    view.waitForPicture();
    EXPECT_FALSE(view.isHighlighted());
    EXPECT_EQ(view.image().size(), QSize(8, 6));
    EXPECT_EQ(view.fileURL(), QUrl::fromLocalFile(path));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(QUrl(posted[0]).toLocalFile(), path);
}

TEST_F(DropTest, WhatIsNoReadableImageIsRefusedAndChangesNothing) {
    DragDropImageView view;
    view.setImage(sampleImage());
    // The name ends in .png while the content is text, so the refusal has to come from the content
    // and not from the suffix.
    const QString text = QDir(folder.path()).filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an image");
    file.close();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(text)});
    EXPECT_FALSE(view.draggingEntered(data, true));
    EXPECT_FALSE(view.isHighlighted());
    EXPECT_FALSE(view.performDragOperation(data, false));
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(view.fileURL().isEmpty());
    // A drag that cannot copy is refused too, and a drag from the view itself changes nothing.
    QMimeData good;
    good.setUrls({QUrl::fromLocalFile(path)});
    EXPECT_FALSE(view.draggingEntered(good, false));
    EXPECT_FALSE(view.performDragOperation(good, true));
    EXPECT_TRUE(posted.empty());
}

// A dropped picture is read off the window's thread: the well keeps its image until the
// picture is read; Cancel in the busy state keeps it for good and announces nothing.
TEST_F(DropTest, ASlowPictureIsReadOffTheWindowsThreadAndCanBeCancelled) {
    slowpicture::Gate gate;
    // Decoder and busy delay are shared by all wells, so both are replaced before the drop and put
    // back at the end of the test. A delay of 0 brings up the busy state, and with it the Cancel
    // button, at the first turn of the event loop.
    ui::PictureReading::setDecoder(gate.decoder());
    ui::PictureReading::setBusyDelay(0);
    QWidget window;
    auto* view = new DragDropImageView(&window);
    window.resize(300, 200);
    window.show();
    view->setImage(sampleImage());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    EXPECT_TRUE(view->performDragOperation(data, false));
    // Once the decoder has been entered, the read is known to be under way and held by the gate.
    // The well must still show its old 8 by 6 image at this point.
    gate.waitUntilEntered(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->image().size(), QSize(8, 6));
    auto* cancel = window.findChild<QPushButton*>(QStringLiteral("pictureReadingCancel"));
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Waiting for the decoder to leave makes the next checks meaningful: a result that was wrongly
    // delivered after Cancel would have had its chance to arrive in processEvents.
    gate.waitUntilLeft(1);
    EXPECT_TRUE(gate.stoppedSeen());
    QCoreApplication::processEvents();
    EXPECT_EQ(view->image().size(), QSize(8, 6));
    EXPECT_TRUE(view->fileURL().isEmpty());
    EXPECT_TRUE(posted.empty());

    // Let through, the picture comes in.
    gate.open();
    EXPECT_TRUE(view->performDragOperation(data, false));
    view->waitForPicture();
    // The file holds an 8 by 6 image, so 40 by 20 shows that the picture came through the replaced
    // decoder.
    EXPECT_EQ(view->image().size(), QSize(40, 20));
    EXPECT_EQ(posted.size(), 1u);
    ui::PictureReading::setDecoder(nullptr);
    ui::PictureReading::setBusyDelay(0.5);
}

// The promised name is already taken, so the numbering starts at 2. The first call creates that
// file, which makes the second call move on to 3.
TEST_F(DropTest, DraggingOutNeverWritesOverAFile) {
    DragDropImageView view;
    view.setImage(sampleImage());
    const QString existing = QDir(folder.path()).filePath(DragDropImageView::kPromisedFileName);
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the user's own file");
    file.close();
    const QString first = view.namesOfPromisedFilesDroppedAtDestination(folder.path());
    const QString second = view.namesOfPromisedFilesDroppedAtDestination(folder.path());
    EXPECT_EQ(first, QStringLiteral("test 2.png"));
    EXPECT_EQ(second, QStringLiteral("test 3.png"));
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("the user's own file"));
    EXPECT_FALSE(QImage(QDir(folder.path()).filePath(first)).isNull());
}

// Two causes give the same empty answer: a destination folder that does not exist, and a view that
// has no image to write.
TEST_F(DropTest, AFailedWriteAnswersNoName) {
    DragDropImageView view;
    view.setImage(sampleImage());
    EXPECT_TRUE(view.namesOfPromisedFilesDroppedAtDestination(QDir(folder.path()).filePath(QStringLiteral("missing/deeper"))).isEmpty());
    DragDropImageView empty;
    EXPECT_TRUE(empty.namesOfPromisedFilesDroppedAtDestination(folder.path()).isEmpty());
}

TEST_F(DropTest, ADragOutOffersTheImageAndAFileOfItsOwn) {
    DragDropImageView view;
    view.setImage(sampleImage());
    // The caller owns the returned data. It carries the image itself and one URL to a file already
    // written.
    std::unique_ptr<QMimeData> data(view.mimeDataForDrag());
    EXPECT_TRUE(data->hasImage());
    ASSERT_EQ(data->urls().size(), 1);
    const QString file = data->urls().front().toLocalFile();
    EXPECT_FALSE(QImage(file).isNull());
    // The file's whole folder is removed, which relies on mimeDataForDrag giving each dragged file
    // a folder of its own.
    QDir(QFileInfo(file).absolutePath()).removeRecursively();
}

// This view posts a different notification, whose entry is the bare file name instead of a URL.
TEST_F(DropTest, KSImageViewAnnouncesOneFileByName) {
    KSImageView view;
    std::vector<QString> names;
    auto token2 = ns::NotificationCenter::defaultCenter().addObserver(
        kKSImageDroppedNotification, ns::Value(),
        [&](const ns::Notification& n) { names.push_back(n.userInfo.at(QStringLiteral("imageFileName")).toString()); });
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    EXPECT_TRUE(view.performDragOperation(data, false));
    view.waitForPicture();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], QStringLiteral("flame@2x.png"));
}

// Zooming a window whose zoom delegate is an image view fits its content to the image, at the
// place the window had, within the screen's room.
TEST(ImageWellZoom, ZoomingFitsTheWindowToTheImage) {
    QWidget window;
    auto* view = new DragDropImageView(&window);
    (new QVBoxLayout(&window))->addWidget(view);
    QImage image(120, 90, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    view->setImage(image);
    window.setGeometry(40, 50, 300, 200);
    // Makes the view decide the window's zoomed frame; the maximize further down is then turned
    // into a fit to the image.
    view->setZoomDelegateOfWindow(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(view->windowWillUseStandardFrame(window, QRect()), QRect(40, 50, 120, 90));
    // A screen with less room bounds the size.
    const QSize decorations = window.frameGeometry().size() - window.geometry().size();
    // The room given covers the whole window with its frame, while the answer is the content's
    // size, so the decorations are taken off: 100 by 60 less their width and height.
    EXPECT_EQ(view->windowWillUseStandardFrame(window, QRect(0, 0, 100, 60)).size(), QSize(100, 60) - decorations);

    window.setWindowState(Qt::WindowMaximized);
    // The window system may change the state over several event turns, so the size is polled. The
    // window must end up in its normal state, at its old place.
    QTRY_COMPARE(window.geometry().size(), QSize(120, 90));
    EXPECT_FALSE(window.isMaximized());
    EXPECT_EQ(window.geometry().topLeft(), QPoint(40, 50));

    // Without an image the zoom is the platform's own.
    DragDropImageView empty;
    EXPECT_EQ(empty.windowWillUseStandardFrame(window, QRect(0, 0, 800, 600)), QRect(0, 0, 800, 600));
}

} // namespace
