#pragma once
// ZVCodeExport: the files the document writes for its scene's code — the view class, the
// helper method class, one class per script-drawn layer, the layers' images — and the two
// rectangle helper files, each as a ZVExportFileSet (safe names, UTF-8, written together).
//
// Which files (C the class name, M the helper class "ZVMethod"):
//  - Export Code: Objective-C C.h and C.m, Swift C.swift; each script-drawn class N as N.h and
//    N.m, or N.swift; with the helper class in use M.h and M.m, or M.swift; with image export
//    on, the layers' images;
//  - Export Code Again: the view class made afresh and the helper class whether or not it is
//    in use (C.h, C.m, M.h, M.m, or C.swift and M.swift); no script classes, no images;
//  - Export Helper Files: "RectHelper.h" and "RectHelper.m".
//
// Layer images: every layer of kind basic, emitter or view in the tree (level by level, roots
// first). A basic or view layer's contents image is written once below a scale factor s of 2,
// and otherwise at 3x (s ≥ 3), 2x and 1x, each size reached from the previous picture, where
// s = the picture's pixels per point × the backing factor b; an emitter writes each cell's
// picture under the cell's "imageName", else its name, else "<layer>CellImage<i>". PNG for a
// picture with alpha, JPEG otherwise. b is KMPathView's backing factor, 1 in the application,
// so the files never depend on the monitor.
#include "document/ZVExportFileSet.h"

#include <QString>

#include <memory>
#include <vector>

class PMPathGroup;
class ZVCodeGenerator;
namespace cg {
class Image;
}

namespace ZVCodeExport {

using Roots = std::vector<std::shared_ptr<PMPathGroup>>;

// Export Code into `folder` from the generator's last run (the caller has run it).
ZVExportFileSet codeFiles(ZVCodeGenerator& generator, const Roots& roots, const QString& folder,
                          double backingScaleFactor);
// Export Code Again into `folder`: the implementation generated afresh from `roots`.
ZVExportFileSet codeFilesAgain(ZVCodeGenerator& generator, const Roots& roots, const QString& folder);
// The rectangle helper files, from the application's resources.
ZVExportFileSet helperFiles(const QString& folder);
QString rectHelperHeader();
QString rectHelperImplementation();

// The layers' images of the tree under `roots`, added to `files`.
void addLayerImages(ZVExportFileSet& files, const Roots& roots, double backingScaleFactor);
// Only the emitter cells' images of that tree.
void addEmitterCellImagesOfTree(ZVExportFileSet& files, const Roots& roots);
// Pixels per point of the first representation; −1 when width and height disagree, 0 for none.
double imageScaleFactor(const cg::Image& image);
// "png" for a first representation with alpha, "jpg" otherwise; empty for none.
QString imageExtension(const cg::Image& image);
QByteArray encodedImage(const cg::Image& image, const QString& extension);

} // namespace ZVCodeExport
