#pragma once
// What the document asks of the canvas that converts an SVG file into scene layers. The
// canvas library registers a factory of temporary canvases at start-up (the document library
// sits below the canvas and never names it); without one, SVG files cannot be opened.
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PMPathGroup;

class ZVSVGImportCanvas {
public:
    virtual ~ZVSVGImportCanvas() = default;
    // The file's layers (empty when it draws nothing), or nullopt with *error when the file
    // was refused. Layers with *error set are what could be read of a file that could not be
    // read whole, unless *readWhole is set: then the drawing was read and *error says why it
    // makes no layer.
    virtual std::optional<std::vector<std::shared_ptr<PMPathGroup>>> pathContainersfromSVGPath(const QString& path,
                                                                                              QString* error,
                                                                                              bool* readWhole) = 0;
    // Stops what the canvas observes since it was made: a temporary canvas reacts to nothing.
    virtual void removeObserverAddedInInit() {}
};

using ZVTemporaryCanvasFactory = std::function<std::shared_ptr<ZVSVGImportCanvas>()>;
