// KMPathView: pictures dropped or inserted as basic layers, the drag test of the scene
// canvas, and the temporary canvases that open SVG files as documents.
#include "canvas/KMPathView.h"
#include "canvas/KMPathViewImport.h"

#include "document/ZVDocument.h"
#include "layers/ZVPathGroup.h"
#include "platform/cg/Image.h"
#include "platform/ns/UndoManager.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QStringList& pictureExtensions() {
    static const QStringList list{QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                  QStringLiteral("eps"), QStringLiteral("pdf"),  QStringLiteral("ico"),
                                  QStringLiteral("gif"), QStringLiteral("psd"),  QStringLiteral("tiff"),
                                  QStringLiteral("ai")};
    return list;
}

// The picture's name: the file name without its extension, cut before the last "@<digit>x"
// that starts at a word boundary ("icon@2x" → "icon").
QString pictureName(const QString& path) {
    QString name = QFileInfo(path).completeBaseName();
    static const QRegularExpression scaleSuffix(QStringLiteral("\\b(@\\dx)"));
    qsizetype cut = -1;
    for (auto it = scaleSuffix.globalMatch(name); it.hasNext();)
        cut = it.next().capturedStart(1);
    if (cut >= 0)
        name.truncate(cut);
    return name;
}

// A scene canvas made only to convert a file for a document.
class TemporaryImportCanvas : public ZVSVGImportCanvas {
public:
    TemporaryImportCanvas() : canvas_(KMPathView::make()) {}
    std::optional<std::vector<std::shared_ptr<PMPathGroup>>> pathContainersfromSVGPath(const QString& path,
                                                                                      QString* error,
                                                                                      bool* readWhole) override {
        // Nothing of the conversion is an edit the user could undo.
        ns::UndoManager& undo = *canvas_->undoManager();
        undo.disableUndoRegistration();
        auto layers = canvas_->pathContainersfromSVGPath(path, error, readWhole);
        undo.enableUndoRegistration();
        return layers;
    }
    void removeObserverAddedInInit() override { canvas_->removeObserverAddedInInit(); }

private:
    std::shared_ptr<KMPathView> canvas_;
};

} // namespace

const QStringList& KMPathView::importableExtensions() {
    static const QStringList list = pictureExtensions() + QStringList{QStringLiteral("svg")};
    return list;
}

bool KMPathView::draggingEntered(const QStringList& fileNames) const {
    qDebug("[%s %s]", "KMPathView", "draggingEntered:");
    // Whole extensions: "mail", "aiff" or "svgz" are none of the names.
    for (const QString& name : fileNames)
        if (!importableExtensions().contains(QFileInfo(name).suffix().toLower()))
            return false;
    return true;
}

void KMPathView::addImportedFileFromPath(const QString& path) { addImportedFilesFromPaths({path}); }

void KMPathView::addImportedFilesFromPaths(const QStringList& paths) {
    std::vector<ui::PictureReading::Item> items;
    bool anyPicture = false;
    for (const QString& path : paths) {
        ui::PictureReading::Item item;
        item.path = path;
        item.skip = !pictureExtensions().contains(QFileInfo(path).suffix().toLower());
        anyPicture = anyPicture || !item.skip;
        items.push_back(std::move(item));
    }
    if (!anyPicture && !pictureReading_) {
        for (const QString& path : paths)
            PMPathView::addImportedFileFromPath(path);
        return;
    }
    // Where the files go is where they were dropped, whatever was dropped since.
    const cg::Point at = lastMouseDragLocation();
    // A warning lets events run: the document may close, and its canvas go, before the next
    // picture comes in (then nothing more does).
    readPictures(std::move(items), QString(), [this, at, weak = weak_from_this()](std::vector<ui::PictureReading::Item>& read) {
        for (ui::PictureReading::Item& item : read) {
            if (weak.expired())
                return;
            if (item.skip) {
                setLastMouseDragLocation(at);
                PMPathView::addImportedFileFromPath(item.path);
            } else if (item.image) {
                addPictureLayer(item.path, *item.image, at);
            } else {
                warnFailedImport(item.path, item.why);
            }
        }
    });
}

void KMPathView::addPictureLayer(const QString& path, const cg::Image& image, cg::Point at) {
    const QString name = pictureName(path);
    const cg::Size size = image.size();
    auto layer = ZVPathGroup::pathWithBasicLayerFrame({{at.x - size.width / 2, at.y - size.height / 2}, size}, frame_);
    layer->setLockRatioEnabled(true);
    layer->setNameWithoutNotification(name);
    layer->setContentsImageName(name);
    layer->setContentsImage(std::make_shared<cg::Image>(image));
    setupInitialStateForPathContainer(layer);
    addPathContainerss({layer});
    updateDisplay();
}

// ---- Pictures read off the window's thread ----

void KMPathView::setHostWidget(QWidget* widget) { hostWidget_ = widget; }

void KMPathView::readPictures(std::vector<ui::PictureReading::Item> items, const QString& busyName,
                              std::function<void(std::vector<ui::PictureReading::Item>&)> finish) {
    // The canvas is not kept alive by its readings: one that finishes after the canvas is gone
    // finds it no more (and the canvas cancels its readings as it goes).
    std::weak_ptr<ns::Object> weak = weak_from_this();
    auto start = [this, weak, items = std::move(items), busyName, finish = std::move(finish),
                  scale = pagePictureScale()]() mutable {
        pictureReading_ = ui::PictureReading::start(
            hostWidget_, busyName, std::move(items), scale,
            [this, weak, finish = std::move(finish)](std::vector<ui::PictureReading::Item>& read) {
                if (weak.expired())
                    return;
                finish(read);
                // What it added may have warned, and the canvas gone meanwhile.
                if (weak.expired())
                    return;
                startNextPictureReading();
            });
        // Cancel in the busy state cancels what waits after it too.
        pictureReading_->setCancelHandler([this, weak] {
            if (!weak.expired())
                cancelPictureReading();
        });
    };
    if (pictureReading_ && pictureReading_->isRunning()) {
        waitingPictureReadings_.push_back(std::move(start));
        return;
    }
    start();
}

void KMPathView::startNextPictureReading() {
    pictureReading_.reset();
    if (waitingPictureReadings_.empty())
        return;
    std::function<void()> next = std::move(waitingPictureReadings_.front());
    waitingPictureReadings_.pop_front();
    next();
}

void KMPathView::cancelPictureReading() {
    waitingPictureReadings_.clear();
    if (std::shared_ptr<ui::PictureReading> reading = std::move(pictureReading_))
        reading->cancel();
}

void KMPathView::waitForPictures() {
    while (pictureReading_ && pictureReading_->isRunning())
        pictureReading_->waitAndFinish();
}

void registerCanvasImporters() {
    ZVDocument::setTemporaryCanvasFactory([] { return std::make_shared<TemporaryImportCanvas>(); });
}
