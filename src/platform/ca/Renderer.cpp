/*
 * Renders a layer tree at a given time into a QImage. Each frame goes through three timed stages
 * in renderFrame: the presentation tree is evaluated, a Builder turns it into a RenderList, and
 * the list is rasterized. The render overloads run one frame on the pool with the configured
 * bands, while renderFrames runs many at once. All frames of a Renderer share caches_, which also
 * holds the statistics of the last finished frame.
 */
#include "platform/ca/Renderer.h"

#include "platform/ca/RenderBuilder.h"
#include "platform/ca/RenderCache.h"
#include "platform/ca/RenderList.h"

#include <QElapsedTimer>
#include <QThreadPool>

namespace ca {

Renderer::Renderer() : Renderer(RenderOptions{}) {}

Renderer::Renderer(const RenderOptions& options) : options_(options), caches_(std::make_unique<Caches>()) {}

Renderer::~Renderer() = default;

QImage Renderer::render(const Layer& root, double time, double scale, QSize pixelSize)
{
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    // QImage comes out null for an empty size or a failed allocation; the caller gets that null
    // image back.
    if (image.isNull()) {
        return image;
    }
    render(root, time, scale, image);
    return image;
}

// The lambda captures by reference and the other overload returns the image straight afterwards,
// so this depends on runOnPool waiting until the work is done.
void Renderer::render(const Layer& root, double time, double scale, QImage& image)
{
    if (image.isNull()) {
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        // This replaces the caller's image, so after the call its format may differ from the one
        // passed in.
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Built and painted on a pool thread: QPainter is much slower anywhere else.
    render::runOnPool([&] { renderFrame(root, time, scale, image, options_.bands); });
}

void Renderer::renderFrame(const Layer& root, double time, double scale, QImage& image, int bands)
{
    caches_->enabled = options_.caches;
    QElapsedTimer timer;
    timer.start();
    const std::shared_ptr<Layer> presentation = root.presentationTree(time);
    RenderStats stats;
    stats.evaluateMs = double(timer.nsecsElapsed()) / 1e6;
    render::FrameBudget budget;
    const QRect frame(QPoint(0, 0), image.size());
    render::Builder builder(*caches_, budget, stats, frame, options_.flipped);
    render::Placement where;
    where.planeToDevice = render::Builder::rootDevice(scale, image.height(), options_.flipped);
    where.toPlane = [&] {
        // The root's own placement in its (absent) superlayer's space.
        const Layer& p = *presentation;
        const cg::Rect bounds = p.bounds();
        const cg::Point a{bounds.origin.x + p.anchorPoint().x * bounds.size.width,
                          bounds.origin.y + p.anchorPoint().y * bounds.size.height};
        // The order matters: move the anchor point to the origin, apply the layer's transform
        // around it, then move it to the position. With 100 × 50 bounds at the origin and anchor
        // (0.5, 0.5), the point (50, 25) ends up exactly at position.
        cg::Transform3D m = cg::Transform3D::makeTranslation(-a.x, -a.y, -p.anchorPointZ());
        m = cg::concat(m, p.transform());
        return cg::concat(m, cg::Transform3D::makeTranslation(p.position().x, p.position().y, p.zPosition()));
    }();
    render::RenderList list;
    builder.drawLayer(*presentation, where, time, list);
    stats.items = int(list.items().size());
    // The timer is never restarted, so earlier stages are subtracted. If evaluation ends at 2 ms,
    // building at 5 and rasterizing at 9, the stages get 2, 3 and 4 ms.
    stats.buildMs = double(timer.nsecsElapsed()) / 1e6 - stats.evaluateMs;
    render::RasterOptions raster;
    raster.background = options_.background;
    raster.bands = bands;
    render::rasterize(list, image, raster);
    stats.rasterMs = double(timer.nsecsElapsed()) / 1e6 - stats.evaluateMs - stats.buildMs;
    caches_->endFrame();
    // Published in one assignment under the lock, so lastStats never sees a half-written set. With
    // parallel frames the last to get here wins.
    std::lock_guard lock(caches_->statsMutex);
    caches_->stats = stats;
}

void Renderer::renderFrames(const Layer& root, const std::vector<double>& times, double scale, QSize pixelSize,
                            const std::function<void(int index, const QImage& image)>& sink)
{
    // The sink is called from inside the parallel loop, so it must cope with concurrent calls and
    // indices out of order. It is called for a null image too, so every index is reported.
    render::parallelFor(int(times.size()), [&](int i) {
        QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
        if (!image.isNull()) {
            // Frames run side by side, so each paints in one band.
            renderFrame(root, times[size_t(i)], scale, image, 1);
        }
        sink(i, image);
    });
}

RenderStats Renderer::lastStats() const
{
    std::lock_guard lock(caches_->statsMutex);
    return caches_->stats;
}

void Renderer::clearCaches()
{
    caches_->clear();
}

} // namespace ca
