#pragma once
// What the document asks of its canvas (KMPathView implements it; tests may use the real
// canvas or a fake). The document stages a tree while reading and hands it over here; when
// saving it archives the canvas's own tree.
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/Value.h"

#include <memory>
#include <optional>
#include <vector>

class PMAnimationListInterface;
class PMPathGroup;
class ZVCodeGenerator;
namespace ns {
class UndoManager;
}

class ZVDocumentCanvasInterface {
public:
    virtual ~ZVDocumentCanvasInterface() = default;
    // The root list, in order (bottom-most first).
    virtual const std::vector<std::shared_ptr<PMPathGroup>>& rootPathContainers() const = 0;
    // Installs a scene: wiring, numbered names, live layers, a code refresh.
    virtual void _setPathContainers(const std::vector<std::shared_ptr<PMPathGroup>>& roots) = 0;
    // Takes every root off the canvas (before a reverted file is installed).
    virtual void removeAllPathContainers() = 0;
    // The view frame in screen points (model size times scale).
    virtual cg::Rect frame() const = 0;
    virtual void setFrame(cg::Rect frame) = 0;
    virtual double scale() const = 0;
    // The zoom set directly, keeping the model size.
    virtual void _setScale(double scale) = 0;
    virtual cg::Color canvasColor() const = 0;
    virtual void setCanvasColor(const cg::Color& color) = 0;
    virtual double gridBlockWidth() const = 0;
    virtual void setGridBlockWidth(double width) = 0;
    virtual ns::Array selectedIndexPathValues() const = 0;
    virtual void changeSelectionIndexPathValues(const ns::Array& paths) = 0;
    virtual std::shared_ptr<ns::UndoManager> undoManager() const = 0;
    // The scene's generator, made on first use.
    virtual std::shared_ptr<ZVCodeGenerator> sceneCodeGenerator() = 0;
    // The document's animation list (owned by the document; the canvas keeps a weak link).
    virtual void setAnimationListController(const std::shared_ptr<PMAnimationListInterface>&) {}
    // The export frame the user set, kept with the document (none until one is set), and the
    // stored one put back when a document is installed (it is no edit: nothing to undo).
    virtual std::optional<cg::Rect> documentExportFrame() const { return std::nullopt; }
    virtual void restoreDocumentExportFrame(cg::Rect) {}
};
