#pragma once
// The scene as a live-layer tree, drawn by ca::Renderer.
#include "Scene.h"

#include <QImage>

#include <memory>
#include <string>

namespace bench {

class LayerScene {
public:
    explicit LayerScene(const Scene& scene);
    ~LayerScene();
    void render(int frame, QImage& image);
    // Renders frames [0, count) for export, on pool threads.
    void exportFrames(int count);
    // Where the time of the frames rendered so far went.
    std::string phases() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace bench
