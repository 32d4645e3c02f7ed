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

void KMPathView::addImportedFileFromPath(const QString& path) {
    if (!pictureExtensions().contains(QFileInfo(path).suffix().toLower())) {
        PMPathView::addImportedFileFromPath(path);
        return;
    }
    QString why;
    const std::optional<cg::Image> image = cg::Image::imageWithContentsOfFile(path, &why, pagePictureScale());
    if (!image) {
        warnFailedImport(path, why);
        return;
    }
    const QString name = pictureName(path);
    const cg::Size size = image->size();
    const cg::Point at = lastMouseDragLocation();
    auto layer = ZVPathGroup::pathWithBasicLayerFrame({{at.x - size.width / 2, at.y - size.height / 2}, size}, frame_);
    layer->setLockRatioEnabled(true);
    layer->setNameWithoutNotification(name);
    layer->setContentsImageName(name);
    layer->setContentsImage(std::make_shared<cg::Image>(*image));
    setupInitialStateForPathContainer(layer);
    addPathContainerss({layer});
    updateDisplay();
}

void registerCanvasImporters() {
    ZVDocument::setTemporaryCanvasFactory([] { return std::make_shared<TemporaryImportCanvas>(); });
}
