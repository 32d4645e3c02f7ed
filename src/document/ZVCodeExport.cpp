/*
 * Gathers the generator's source texts and the scene's encoded pictures into a file set that is
 * handed back to the caller. A plain export reads what the generator already holds, while
 * exporting again makes it generate first. Pictures take one path: a walk over the layer tree
 * picks layers by kind, each picture is given a name and a size suffix, and one function chooses
 * its format and encodes it. The target language decides how many files each class becomes.
 */
#include "document/ZVCodeExport.h"

#include "codegen/ZVCodeGenerator.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/cg/Image.h"
#include "platform/ns/Bundle.h"

#include <QFile>

#include <cmath>

namespace {

const QString kSwift = QStringLiteral("swift");
const QString kHeader = QStringLiteral("h");
const QString kImplementation = QStringLiteral("m");
// The fallbacks of names that sanitise to nothing (each a valid identifier itself).
const QString kClassFallback = QStringLiteral("CustomView");
const QString kImageFallback = QStringLiteral("image");

// A resource that is not found or cannot be opened gives an empty string and no error.
QString resourceText(const QString& name) {
    const QString path = ns::Bundle::mainBundle().pathForResource(name, QStringLiteral("txt"));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Swift takes a single file, Objective-C two pairs. Whether the helper is wanted at all is the
// caller's decision: codeFiles asks the generator first, codeFilesAgain does not.
void addHelperClass(ZVExportFileSet& files, ZVCodeGenerator& generator) {
    const QString& helper = generator.ZVMethodClassName();
    if (generator.isSwiftLanguage()) {
        files.addText(helper, kSwift, generator.ZVMethodImplementationString(), kClassFallback);
    } else {
        files.addText(helper, kHeader, generator.ZVMethodHeaderString(), kClassFallback);
        files.addText(helper, kImplementation, generator.ZVMethodImplementationString(), kClassFallback);
        // The helper header imports the platform's category header: without the category
        // files beside it the exported folder does not compile.
        const QString category = generator.categoryFileBaseName();
        files.addText(category, kHeader, generator.categoryHeaderString(), kClassFallback);
        files.addText(category, kImplementation, generator.categoryImplementationString(), kClassFallback);
    }
}

// (I, N) written as N with the extension of I's kind; an image without pixels is skipped.
void writeImage(ZVExportFileSet& files, const cg::Image& image, const QString& name, const QString& suffix) {
    // The extension picks the encoder as well as the file name, so the two cannot disagree.
    const QString extension = ZVCodeExport::imageExtension(image);
    if (extension.isEmpty())
        return;
    const QByteArray bytes = ZVCodeExport::encodedImage(image, extension);
    // A picture that fails to encode leaves no file rather than an empty one.
    if (!bytes.isEmpty())
        files.addData(name, suffix, extension, bytes, kImageFallback);
}

void addEmitterCellImages(ZVExportFileSet& files, ZVPathGroup& layer) {
    std::shared_ptr<ca::EmitterLayer> emitter = layer.emitterLayer();
    if (!emitter)
        return;
    const ca::EmitterCells& cells = emitter->emitterCells();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::shared_ptr<ca::EmitterCell>& cell = cells[i];
        // A skipped cell still uses up its index, so the made names follow the cell's place in the
        // emitter: if the first of two unnamed cells has no picture, the second is still
        // "CellImage1".
        if (!cell || !cell->contents() || !cell->contents()->isValid())
            continue;
        cg::Image image = *cell->contents();
        // One point per pixel: the picture is written at its full pixel size, whatever point size
        // the cell's contents carried.
        image.setSize({double(image.pixelsWide()), double(image.pixelsHigh())});
        QString name = cell->valueForKey(QStringLiteral("imageName")).toString();
        if (name.isEmpty())
            name = cell->name();
        if (name.isEmpty())
            name = layer.storedName() + QStringLiteral("CellImage%1").arg(i);
        writeImage(files, image, name, QString());
    }
}

void addContentsImages(ZVExportFileSet& files, const PMPathGroup& layer, double b) {
    if (!layer.contentsImage() || !layer.contentsImage()->isValid())
        return;
    // A picture drawn from a page is written from the pixels documents keep of it.
    cg::Image image = layer.contentsImage()->storedImage();
    const QString& name = layer.contentsImageName();
    const double s = ZVCodeExport::imageScaleFactor(image) * b;
    // This also catches a picture whose factor is 0 or, with a positive b, -1: no sizes can be
    // derived from those, so it goes out once, unresized and without a suffix.
    if (s < 2) {
        writeImage(files, image, name, QString());
        return;
    }
    // The pixel counts are read before the first resize because every size below is worked out
    // from the original's.
    const double pw = image.pixelsWide(), ph = image.pixelsHigh();
    // Dividing b out again leaves the picture's own pixels per point, so pw / f is its width in
    // points. With b = 1, 300 pixels over 100 points give s = 3 and f = 3, and widths of 300, 200
    // and 100. With 250 pixels s is 2.5: there is no @3x, and the widths are 200 and 100.
    const double f = s / b;
    if (s >= 3) {
        image = image.imageByResizingToSize({pw * 3 / f, ph * 3 / f});
        writeImage(files, image, name, QStringLiteral("@3x"));
    }
    // At exactly 2 the picture is written as it stands, which spares it a resampling: with b = 1,
    // 200 pixels over 100 points are already the @2x size.
    if (s != 2)
        image = image.imageByResizingToSize({pw * 2 / f, ph * 2 / f});
    writeImage(files, image, name, QStringLiteral("@2x"));
    image = image.imageByResizingToSize({pw / f, ph / f});
    writeImage(files, image, name, QString());
}

// Level by level, roots first, as the canvas's tree walk visits them, so the image files
// come out in the order the canvas names them.
template <typename Visit>
void forEachSceneLevelByLevel(const ZVCodeExport::Roots& roots, Visit visit) {
    // No record of visited layers is kept, so the roots must form a proper tree: a cycle would
    // never end, and a layer under two parents would be visited twice.
    ZVCodeExport::Roots level = roots;
    while (!level.empty()) {
        ZVCodeExport::Roots next;
        for (const auto& layer : level) {
            if (!layer)
                continue;
            // A layer of another class is not visited, but its children still are.
            if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(layer))
                visit(*scene);
            // Children go into a separate list because the current level is being iterated;
            // appending in order keeps siblings together and in sequence.
            next.insert(next.end(), layer->children().begin(), layer->children().end());
        }
        level = std::move(next);
    }
}

} // namespace

namespace ZVCodeExport {

// 200 × 100 pixels over 100 × 50 points give 2; over 100 × 100 points the axes give 2 and 1, hence
// -1. The small tolerance only absorbs rounding in the divisions.
double imageScaleFactor(const cg::Image& image) {
    if (!image.isValid() || image.size().width <= 0 || image.size().height <= 0)
        return 0;
    const double x = image.pixelsWide() / image.size().width;
    const double y = image.pixelsHigh() / image.size().height;
    return std::abs(x - y) > 1e-9 ? -1 : x;
}

QString imageExtension(const cg::Image& image) {
    if (!image.isValid())
        return {};
    return image.hasAlpha() ? QStringLiteral("png") : QStringLiteral("jpg");
}

// Any extension other than "png" means JPEG, an empty one included, so writeImage turns away
// pictures without an extension before it calls this.
QByteArray encodedImage(const cg::Image& image, const QString& extension) {
    return image.representationUsingType(extension == QStringLiteral("png") ? cg::BitmapImageFileType::PNG
                                                                           : cg::BitmapImageFileType::JPEG);
}

// Nothing is generated here: every text is what the generator returns at the time of the call.
ZVExportFileSet codeFiles(ZVCodeGenerator& generator, const Roots& roots, const QString& folder,
                          double backingScaleFactor) {
    ZVExportFileSet files(folder);
    const QString className = generator.generatedClassName();
    const bool swift = generator.isSwiftLanguage();
    if (swift) {
        files.addText(className, kSwift, generator.implementationFileString(), kClassFallback);
    } else {
        files.addText(className, kHeader, generator.headerFileString(), kClassFallback);
        files.addText(className, kImplementation, generator.implementationFileString(), kClassFallback);
    }
    const QStringList& names = generator.drawableClassNames();
    const QStringList& headers = generator.drawableHStrings();
    const QStringList& implementations = generator.drawableMStrings();
    // A script-drawn layer's class is Objective-C in either language (its drawing script is);
    // a Swift folder also gets the categories the class uses and the bridging header through
    // which the Swift class sees it.
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The three lists are matched by index. A name without a text still gets its file, with
        // empty contents.
        files.addText(names[i], kImplementation, i < implementations.size() ? implementations[i] : QString(), kClassFallback);
        files.addText(names[i], kHeader, i < headers.size() ? headers[i] : QString(), kClassFallback);
    }
    if (swift && !names.isEmpty()) {
        const QString category = generator.categoryFileBaseName();
        files.addText(category, kHeader, generator.drawableCategoryHeaderString(), kClassFallback);
        files.addText(category, kImplementation, generator.drawableCategoryImplementationString(), kClassFallback);
        // The name is the class name plus a suffix, and of the two calls used here addData is the
        // one that takes a suffix, so the text is converted to UTF-8 first.
        files.addData(className, ZVCodeGenerator::bridgingHeaderSuffix(), kHeader,
                      generator.drawableBridgingHeaderString().toUtf8(), kClassFallback);
    }
    if (generator.useClassForOtherMethods())
        addHelperClass(files, generator);
    // One or the other, not both: addLayerImages already covers the emitters, and running the
    // second as well would add each cell picture twice.
    if (generator.exportImageResources())
        addLayerImages(files, roots, backingScaleFactor);
    else
        addEmitterCellImagesOfTree(files, roots);
    return files;
}

ZVExportFileSet codeFilesAgain(ZVCodeGenerator& generator, const Roots& roots, const QString& folder) {
    ZVExportFileSet files(folder);
    ZVCodeGenerator::Roots sceneRoots;
    // The generator takes scene layers, so roots of any other class are left out.
    for (const auto& root : roots)
        if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(root))
            sceneRoots.push_back(scene);
    // This must come before the texts below are read, so that they are taken after the new run. If
    // it yields nothing, the implementation the generator holds is exported instead.
    const std::optional<QString> fresh = generator.generateAttributeTextFromPathContainers(sceneRoots, 0);
    const QString implementation = fresh ? *fresh : generator.implementationFileString();
    const QString className = generator.generatedClassName();
    if (generator.isSwiftLanguage()) {
        files.addText(className, kSwift, implementation, kClassFallback);
    } else {
        files.addText(className, kHeader, generator.headerFileString(), kClassFallback);
        files.addText(className, kImplementation, implementation, kClassFallback);
    }
    addHelperClass(files, generator);
    return files;
}

// Both resources are stored with the extension "txt", so the last letter of the name tells the
// header (h) from the implementation (m).
QString rectHelperHeader() { return resourceText(QStringLiteral("RectHelperh")); }
QString rectHelperImplementation() { return resourceText(QStringLiteral("RectHelperm")); }

ZVExportFileSet helperFiles(const QString& folder) {
    ZVExportFileSet files(folder);
    // The name is a fixed valid identifier, so no fallback name is passed.
    files.addText(QStringLiteral("RectHelper"), kHeader, rectHelperHeader());
    files.addText(QStringLiteral("RectHelper"), kImplementation, rectHelperImplementation());
    return files;
}

void addEmitterCellImagesOfTree(ZVExportFileSet& files, const Roots& roots) {
    // The code names every cell's picture: it is written beside the code even when the
    // layers' own pictures are not exported, or the particles would draw nothing.
    forEachSceneLevelByLevel(roots, [&](ZVPathGroup& scene) {
        if (scene.layerType() == ZVLayerKindEmitter)
            addEmitterCellImages(files, scene);
    });
}

// One walk serves both sorts of picture, so emitter and contents images come out interleaved in
// tree order. The backing factor affects contents images only; cell pictures are written at a
// single size.
void addLayerImages(ZVExportFileSet& files, const Roots& roots, double backingScaleFactor) {
    forEachSceneLevelByLevel(roots, [&](ZVPathGroup& scene) {
        switch (scene.layerType()) {
        case ZVLayerKindEmitter: addEmitterCellImages(files, scene); break;
        case ZVLayerKindBasic:
        case ZVLayerKindView: addContentsImages(files, scene, backingScaleFactor); break;
        default: break;
        }
    });
}

} // namespace ZVCodeExport
