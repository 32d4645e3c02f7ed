#pragma once
// DragDropImageView: an image well of the inspector. It takes images dragged in (image data,
// or files given as "text/uri-list"), shows the image, remembers the dropped file and
// announces it with "ZTImageDroppedNotification" (user info "imageURL": the file's URL as
// text), on which the property inspector names the selected layer's contents image or emitter
// cell image after the file. A drag that carries no readable image is refused and changes
// nothing. Its image can be dragged out: the drag offers the image data and a PNG file
// written beforehand under a name of its own in a new temporary folder, so no drag ever writes
// over a user's file.
//
// KSImageView: a plain image view that announces a dropped single file by name with
// "KSImageDroppedNotification" ("imageFileName") and ignores delete and cut.
#include "platform/ui/PictureReading.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

inline const QString kZTImageDroppedNotification = QStringLiteral("ZTImageDroppedNotification");
inline const QString kKSImageDroppedNotification = QStringLiteral("KSImageDroppedNotification");

class QMimeData;

class DragDropImageViewDelegate {
public:
    virtual ~DragDropImageViewDelegate() = default;
    virtual void dropComplete(const QString& path) = 0;
};

class DragDropImageView : public QLabel {
    Q_OBJECT
public:
    // Marks drags whose image this view may show over its whole bounds while they are over it.
    static inline const QString kPrivateItemType = QStringLiteral("application/x-kelvane-image-well");
    // The file name a drag out proposes; a folder that has it already gets "test 2.png" …
    static inline const QString kPromisedFileName = QStringLiteral("test.png");

    explicit DragDropImageView(QWidget* parent = nullptr);
    ~DragDropImageView() override;

    const QImage& image() const { return image_; }
    void setImage(const QImage& image);
    bool allowDrag() const { return allowDrag_; }
    void setAllowDrag(bool v) { allowDrag_ = v; }
    bool allowDrop() const { return allowDrop_; }
    void setAllowDrop(bool v) { allowDrop_ = v; }
    DragDropImageViewDelegate* delegate() const { return delegate_; }
    void setDelegate(DragDropImageViewDelegate* d) { delegate_ = d; }
    const QUrl& fileURL() const { return fileURL_; }
    void setFileURL(const QUrl& url) { fileURL_ = url; }
    bool isHighlighted() const { return highlight_; }

    // ---- The drag machinery's steps, callable with any mime data ----
    // Whether the data carry image data, or a regular file whose first bytes are a picture's
    // (told without reading the picture); the first such file.
    static bool carriesImage(const QMimeData& data);
    static QString pictureFileOfMimeData(const QMimeData& data);
    static QUrl fileURLFromMimeData(const QMimeData& data);
    // Entering: whether the view takes the drag (and highlights).
    bool draggingEntered(const QMimeData& data, bool sourceAllowsCopy);
    void draggingExited();
    // The drop; answers whether it was taken. A drag that started in this view changes nothing.
    // A picture file is read off the window's thread: the image changes once it is read (with
    // a busy state and Cancel when that takes a while), and stays as it was when the file
    // cannot be read.
    bool performDragOperation(const QMimeData& data, bool fromThisView);
    // Waits for a dropped picture being read and takes it (a caller with nothing else to do).
    void waitForPicture();
    const std::shared_ptr<ui::PictureReading>& pictureReading() const { return reading_; }
    // Writes the image as a PNG into `folder` under a free name (never over an existing file)
    // and answers that name; empty when there is no image or the write failed.
    QString namesOfPromisedFilesDroppedAtDestination(const QString& folder) const;
    // What a drag out offers: the image, and a PNG file in a temporary folder of its own
    // (as "text/uri-list"); the file is left out when it cannot be written.
    QMimeData* mimeDataForDrag() const;

Q_SIGNALS:
    // A drop changed the image (the image view's action, sent to its target).
    void imageDropped();

public:

    // ---- Zooming a window that shows the image ----
    // The place a window takes when it is zoomed with this view as its zoom delegate: its
    // content area keeps its top-left corner and takes the image's size, within the room of
    // `defaultFrame` (the screen's available area) when that is valid. Without an image the
    // default frame stands.
    QRect windowWillUseStandardFrame(const QWidget& window, const QRect& defaultFrame) const;
    // Makes this view the zoom delegate of `window`: maximising it fits it to the image instead.
    void setZoomDelegateOfWindow(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // A drop was taken, with the URLs it carried.
    virtual void didTakeDrop(const QList<QUrl>& urls) { (void)urls; }

private:
    void showImage();
    void takeDroppedImage(const QImage& image, const QUrl& fileURL, const QList<QUrl>& urls);

    QImage image_;
    bool highlight_ = false;
    bool allowDrag_ = true;
    bool allowDrop_ = true;
    DragDropImageViewDelegate* delegate_ = nullptr;
    QUrl fileURL_;
    bool dragging_ = false;
    QPointer<QWidget> zoomedWindow_;
    std::shared_ptr<ui::PictureReading> reading_;
};

class KSImageView : public DragDropImageView {
    Q_OBJECT
public:
    using DragDropImageView::DragDropImageView;
    void deleteBackward() {}
    void cut() {}

protected:
    void didTakeDrop(const QList<QUrl>& urls) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The image name a dropped file gives a layer: its name without folder and extension, a
// trailing "@2x" removed, made a safe identifier (it reaches generated code).
QString imageNameFromFileURL(const QUrl& url);
