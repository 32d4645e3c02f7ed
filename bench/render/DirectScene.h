#pragma once
// The scene drawn straight into the renderer's display list, without a layer tree: what the
// raster core alone costs.
#include "Scene.h"
#include "platform/ca/render/RenderList.h"

namespace bench {

class DirectScene {
public:
    explicit DirectScene(const Scene& scene);
    void build(double frame, ca::render::RenderList& list) const;

private:
    struct Prepared {
        std::shared_ptr<const QPainterPath> fill;
        std::shared_ptr<const QPainterPath> stroke;
        QBrush brush;
        QBrush strokeBrush;
    };
    const Scene& scene_;
    std::vector<Prepared> prepared_;
};

QPainterPath outlineOf(const SceneShape& shape);

} // namespace bench
