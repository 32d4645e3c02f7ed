/*
 * Shows a picture scaled to fit, accepts pictures by drop, offers its own as a drag and can fit a
 * window to it. A drop goes from dropEvent to performDragOperation, which uses image data at once
 * or has a picture file read in the background; both ways end in takeDroppedImage. That stores the
 * image and its URL before it informs the delegate, the notification centre, the didTakeDrop hook
 * and the signal's receivers. KSImageView uses the hook to post a notification of its own and
 * keeps delete and cut keys from travelling on.
 */
#include "inspector/DragDropImageView.h"

#include "foundation/IdentifierSanitizer.h"
#include "platform/cg/Image.h"
#include "platform/cg/RegularFile.h"
#include "platform/ns/NotificationCenter.h"

#include <QDir>
#include <QDrag>
#include <QScreen>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <spdlog/spdlog.h>

namespace {

// A name in `folder` that no file has: "test.png", then "test 2.png", "test 3.png" …
QString freeFileName(const QDir& folder, const QString& wanted) {
    const QFileInfo info(wanted);
    // The number goes before the last suffix: "a.b.png" splits into "a.b" and "png" and becomes
    // "a.b 2.png".
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix();
    QString name = wanted;
    for (int n = 2; folder.exists(name); ++n)
        name = QStringLiteral("%1 %2.%3").arg(base).arg(n).arg(suffix);
    return name;
}

} // namespace

QString imageNameFromFileURL(const QUrl& url) {
    QString name = QFileInfo(url.isLocalFile() ? url.toLocalFile() : url.path()).completeBaseName();
    if (name.endsWith(QStringLiteral("@2x")))
        name.chop(3);
    return sanitizedIdentifier(name, QStringLiteral("image"));
}

DragDropImageView::DragDropImageView(QWidget* parent) : QLabel(parent) {
    setAcceptDrops(true);
    setAlignment(Qt::AlignCenter);
    // An explicit minimum lets a layout shrink the view below its current pixmap, whose size
    // QLabel would otherwise give as its minimum.
    setMinimumSize(48, 48);
    setFrameShape(QFrame::StyledPanel);
}

DragDropImageView::~DragDropImageView() = default;

void DragDropImageView::setImage(const QImage& image) {
    image_ = image;
    showImage();
}

void DragDropImageView::showImage() {
    if (image_.isNull()) {
        setPixmap(QPixmap());
        return;
    }
    // Scaling starts from the stored original each time, so repeated resizing does not blur the
    // picture further. A 200 by 100 image in a 48 by 48 area becomes 48 by 24.
    setPixmap(QPixmap::fromImage(image_.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void DragDropImageView::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    showImage();
}

QString DragDropImageView::pictureFileOfMimeData(const QMimeData& data) {
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        // Only the first bytes, of a regular file: enough to tell a picture, never a wait.
        QFile file;
        if (!cg::openRegularFile(file, url.toLocalFile(), nullptr))
            continue;
        // The content decides, not the file's extension; a file that is not recognised is passed
        // over and the next URL is tried.
        if (cg::Image::imageTypeFromData(file.read(16)) != cg::ImageDataType::Unknown)
            return url.toLocalFile();
    }
    return {};
}

bool DragDropImageView::carriesImage(const QMimeData& data) {
    // Data may announce an image that converts to a null one, so the conversion is tried before
    // the files are looked at.
    if (data.hasImage() && !qvariant_cast<QImage>(data.imageData()).isNull())
        return true;
    return !pictureFileOfMimeData(data).isEmpty();
}

QUrl DragDropImageView::fileURLFromMimeData(const QMimeData& data) {
    for (const QUrl& url : data.urls())
        if (url.isLocalFile())
            return url;
    return {};
}

bool DragDropImageView::draggingEntered(const QMimeData& data, bool sourceAllowsCopy) {
    if (!allowDrop_ || !sourceAllowsCopy || !carriesImage(data))
        return false;
    // The highlight is set only for an accepted drag and stays until draggingExited or
    // performDragOperation clears it.
    highlight_ = true;
    update();
    return true;
}

void DragDropImageView::draggingExited() {
    highlight_ = false;
    update();
}

bool DragDropImageView::performDragOperation(const QMimeData& data, bool fromThisView) {
    // Qt sends no leave event after a drop, so the highlight has to go here, before any of the
    // returns.
    highlight_ = false;
    update();
    if (fromThisView)
        return false;
    // The URLs are copied out because the mime data belongs to the drop event, while the reading
    // may finish after it.
    const QUrl fileURL = fileURLFromMimeData(data);
    const QList<QUrl> urls = data.urls();
    if (data.hasImage()) {
        if (QImage image = qvariant_cast<QImage>(data.imageData()); !image.isNull()) {
            takeDroppedImage(image, fileURL, urls);
            return true;
        }
    }
    // A picture file is read off the window's thread; the image changes once it is read, and
    // not at all when it cannot be (or the reading is cancelled). Only what looks like a
    // picture is taken.
    const QString file = pictureFileOfMimeData(data);
    if (file.isEmpty())
        return false;
    // An earlier file still being read must not replace the picture dropped now.
    if (reading_)
        reading_->cancel();
    ui::PictureReading::Item item;
    item.path = file;
    std::vector<ui::PictureReading::Item> items;
    items.push_back(std::move(item));
    // The view may be destroyed before the reading ends; the guarded pointer is then null and the
    // callback does nothing.
    QPointer<DragDropImageView> self(this);
    reading_ = ui::PictureReading::start(this, QString(), std::move(items), 1.0,
                                         [self, fileURL, urls](std::vector<ui::PictureReading::Item>& read) {
                                             if (!self)
                                                 return;
                                             // Exactly one item was handed in, so the front is the
                                             // dropped file.
                                             const std::optional<cg::Image>& image = read.front().image;
                                             if (image && image->isValid())
                                                 self->takeDroppedImage(image->cgImage(), fileURL, urls);
                                         });
    // True means the drop was taken; the image itself may still be on its way, or may never come
    // if the file cannot be read.
    return true;
}

void DragDropImageView::waitForPicture() {
    // For callers that need the outcome of a file drop before they go on; without a reading there
    // is nothing to wait for.
    if (reading_)
        reading_->waitAndFinish();
}

void DragDropImageView::takeDroppedImage(const QImage& image, const QUrl& fileURL, const QList<QUrl>& urls) {
    setImage(image);
    fileURL_ = fileURL;
    // A view that is its window's own content names the window after the file; inside a
    // document window the title stays the document's.
    if (QWidget* w = window(); w && w != this && !w->inherits("QMainWindow"))
        w->setWindowTitle(fileURL_.isEmpty() ? QStringLiteral("(no name)") : QFileInfo(fileURL_.toLocalFile()).fileName());
    // Image data without a local file skips the delegate and this notification, but the hook and
    // the signal still follow.
    if (!fileURL_.isEmpty()) {
        if (delegate_)
            delegate_->dropComplete(fileURL_.toLocalFile());
        ns::NotificationCenter::defaultCenter().postNotificationName(
            kZTImageDroppedNotification, ns::Value(), {{QStringLiteral("imageURL"), ns::Value(fileURL_.toString())}});
    }
    didTakeDrop(urls);
    Q_EMIT imageDropped();
}

QString DragDropImageView::namesOfPromisedFilesDroppedAtDestination(const QString& folder) const {
    if (image_.isNull())
        return {};
    const QDir dir(folder);
    const QString name = freeFileName(dir, kPromisedFileName);
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
    // no half-written picture under this name.
    QSaveFile file(dir.filePath(name));
    // The name was free a moment ago; opening it for a new file only keeps it so.
    if (QFileInfo::exists(dir.filePath(name)) || !file.open(QIODevice::WriteOnly) || !image_.save(&file, "PNG") ||
        !file.commit()) {
        spdlog::warn("the image could not be written to {}", dir.filePath(name).toStdString());
        return {};
    }
    return name;
}

QMimeData* DragDropImageView::mimeDataForDrag() const {
    auto* data = new QMimeData();
    // The image data is there even when no file can be written below; the URL is added only once
    // the file exists.
    data->setImageData(image_);
    data->setData(kPrivateItemType, QByteArray("1"));
    // Each drag gets a folder of its own, which outlives the drag (the receiver copies the
    // file when it likes); the system clears the temporary folder.
    QTemporaryDir folder(QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                             .filePath(QStringLiteral("kelvane-drag-XXXXXX")));
    if (folder.isValid()) {
        folder.setAutoRemove(false);
        const QString name = namesOfPromisedFilesDroppedAtDestination(folder.path());
        if (!name.isEmpty())
            data->setUrls({QUrl::fromLocalFile(QDir(folder.path()).filePath(name))});
    }
    return data;
}

void DragDropImageView::dragEnterEvent(QDragEnterEvent* event) {
    const bool copy = event->possibleActions().testFlag(Qt::CopyAction);
    if (event->source() != this && draggingEntered(*event->mimeData(), copy)) {
        // Forcing the copy action keeps a source that proposed a move from removing its original.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DragDropImageView::dragLeaveEvent(QDragLeaveEvent* event) {
    draggingExited();
    QLabel::dragLeaveEvent(event);
}

void DragDropImageView::dropEvent(QDropEvent* event) {
    // A drop from this view itself is refused, so dragging the picture a little and letting go
    // changes nothing.
    if (performDragOperation(*event->mimeData(), event->source() == this)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DragDropImageView::mousePressEvent(QMouseEvent* event) {
    if (!allowDrag_ || image_.isNull() || event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // The drag starts on the press itself, without waiting for the mouse to move.
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeDataForDrag());
    QImage faded(image_.size(), QImage::Format_ARGB32_Premultiplied);
    faded.fill(Qt::transparent);
    {
        QPainter p(&faded);
        p.setOpacity(0.5);
        p.drawImage(0, 0, image_);
    }
    drag->setPixmap(QPixmap::fromImage(faded.scaled(size(), Qt::KeepAspectRatio)));
    // exec returns only when the drag has ended; Qt disposes of the drag object afterwards.
    drag->exec(Qt::CopyAction);
}

QRect DragDropImageView::windowWillUseStandardFrame(const QWidget& window, const QRect& defaultFrame) const {
    if (image_.isNull())
        return defaultFrame;
    // Where the window stood before the zoom (a maximised window remembers it).
    const QPoint origin = window.isMaximized() ? window.normalGeometry().topLeft() : window.geometry().topLeft();
    // The size is in screen units: 400 by 300 pixels with a device pixel ratio of 2 give 200 by
    // 150.
    QSize size = image_.deviceIndependentSize().toSize();
    if (defaultFrame.isValid()) {
        // The decorations take their part of the room.
        const QSize decorations = window.frameGeometry().size() - window.geometry().size();
        // Each side is limited on its own, so the proportions may change: with room 1920 by 1040
        // and decorations 2 by 30, an image of 3000 by 800 gives 1918 by 800.
        size = size.boundedTo(defaultFrame.size() - decorations);
    }
    return QRect(origin, size);
}

void DragDropImageView::setZoomDelegateOfWindow(QWidget* window) {
    // One window is watched at a time, so the filter leaves the former one first; passing null
    // just ends the watching.
    if (zoomedWindow_)
        zoomedWindow_->removeEventFilter(this);
    zoomedWindow_ = window;
    if (window)
        window->installEventFilter(this);
}

bool DragDropImageView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == zoomedWindow_ && event->type() == QEvent::WindowStateChange && zoomedWindow_->isMaximized() &&
        !image_.isNull()) {
        // Once the state change is through: the window leaves the maximised state and fits
        // the image at its former place.
        QPointer<QWidget> window = zoomedWindow_;
        // Read while the window is still maximised, since afterwards its former place is no longer
        // kept apart from its geometry.
        const QRect normal = window->normalGeometry();
        QMetaObject::invokeMethod(
            this,
            [this, window, normal] {
                if (!window)
                    return;
                const QRect room = window->screen() ? window->screen()->availableGeometry() : QRect();
                // Only the maximised bit is cleared, other states stay. The state change this
                // causes does not come back here, because the window is then no longer maximised.
                window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
                // The former place is restored first because windowWillUseStandardFrame takes the
                // origin from the geometry of a window that is not maximised.
                if (normal.isValid())
                    window->setGeometry(normal);
                window->setGeometry(windowWillUseStandardFrame(*window, room));
            },
            Qt::QueuedConnection);
    }
    // The event is only observed; the base class decides whether it is filtered.
    return QLabel::eventFilter(watched, event);
}

void DragDropImageView::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!highlight_)
        return;
    QPainter p(this);
    // The pen is centred on the view's edge, so about half of its width falls inside and shows
    // over the picture.
    p.setPen(QPen(palette().color(QPalette::Mid), 5.0));
    p.drawRect(rect());
}

void KSImageView::didTakeDrop(const QList<QUrl>& urls) {
    // Posted for exactly one dropped local file; a drop with several URLs, or image data without
    // any, posts nothing here.
    if (urls.size() == 1 && urls.front().isLocalFile())
        ns::NotificationCenter::defaultCenter().postNotificationName(
            kKSImageDroppedNotification, ns::Value(),
            {{QStringLiteral("imageFileName"), ns::Value(QFileInfo(urls.front().toLocalFile()).fileName())}});
}

void KSImageView::keyPressEvent(QKeyEvent* event) {
    // Delete and cut leave the image.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace || event->matches(QKeySequence::Cut)) {
        // Accepting the event stops it from passing to the parent widget, which might act on the
        // key.
        event->accept();
        return;
    }
    DragDropImageView::keyPressEvent(event);
}
