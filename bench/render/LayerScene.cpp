#include "LayerScene.h"

#include "DirectScene.h"
#include "platform/ca/RenderList.h"

// Stand-in until the layer classes land: the display-list path.
namespace bench {

struct LayerScene::Impl {
    explicit Impl(const Scene& s) : scene(s), direct(s) {}
    const Scene& scene;
    DirectScene direct;
};

LayerScene::LayerScene(const Scene& scene) : impl_(std::make_unique<Impl>(scene)) {}
LayerScene::~LayerScene() = default;

void LayerScene::render(int frame, QImage& image)
{
    ca::render::RenderList list;
    impl_->direct.build(frame, list);
    ca::render::rasterize(list, image, {});
}

void LayerScene::exportFrames(int count)
{
    ca::render::parallelFor(count, [&](int frame) {
        QImage image(impl_->scene.width, impl_->scene.height, QImage::Format_ARGB32_Premultiplied);
        ca::render::RenderList list;
        impl_->direct.build(frame, list);
        ca::render::RasterOptions options;
        options.parallel = false;
        ca::render::rasterize(list, image, options);
    });
}

} // namespace bench
