#include "platform/ca/render/Renderer.h"

#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/render/RenderBuilder.h"
#include "platform/ca/render/RenderCache.h"
#include "platform/ca/render/RenderList.h"

#include <QElapsedTimer>
#include <QThreadPool>

#include <mutex>

namespace ca {

Renderer::Renderer() : Renderer(RenderOptions{}) {}

Renderer::Renderer(const RenderOptions& options) : options_(options), caches_(std::make_unique<Caches>()) {}

Renderer::~Renderer() = default;

QImage Renderer::render(const Layer& root, double time, double scale, QSize pixelSize)
{
    QImage image(pixelSize, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    render(root, time, scale, image);
    return image;
}

void Renderer::render(const Layer& root, double time, double scale, QImage& image)
{
    if (image.isNull()) {
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Built and painted on a pool thread: QPainter is much slower anywhere else.
    render::runOnPool([&] { renderFrame(root, time, scale, image, options_.bands); });
}

void Renderer::renderRegion(const Layer& root, double time, double scale, int fullPixelHeight, QPoint origin,
                            QImage& image)
{
    if (image.isNull()) {
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    render::runOnPool([&] { renderFrame(root, time, scale, image, options_.bands, origin, fullPixelHeight); });
}

namespace {

// Roots with this many sublayers are evaluated and built on several threads.
constexpr size_t kParallelBuildMinimum = 64;

} // namespace

void Renderer::renderFrame(const Layer& root, double time, double scale, QImage& image, int bands, QPoint origin,
                           int fullPixelHeight)
{
    caches_->enabled = options_.caches;
    caches_->beginFrame();
    QElapsedTimer timer;
    timer.start();
    RenderStats stats;
    render::FrameBudget budget;
    // Blur work grows with the frame, so that an export frame may blur as much as a preview.
    budget.blurSamples = std::max<qint64>(qint64(image.width()) * image.height(), 512 * 512) * kMaxBlurSamplesPerPixel;
    const QRect frame(QPoint(0, 0), image.size());
    render::Builder builder(*caches_, budget, stats, frame, options_.flipped);
    render::Placement where;
    where.planeToDevice =
        render::Builder::rootDevice(scale, fullPixelHeight > 0 ? fullPixelHeight : image.height(), options_.flipped);
    // A region of a larger frame: its top-left device pixel lands at the image's.
    where.planeToDevice.m41 -= origin.x();
    where.planeToDevice.m42 -= origin.y();
    render::RenderList list;

    const auto& models = root.sublayers();
    const bool split = bands != 1 && models.size() >= kParallelBuildMinimum && !root.mask() &&
                       !root.preservesSublayerDepth() && !dynamic_cast<const ReplicatorLayer*>(&root) &&
                       QThreadPool::globalInstance()->maxThreadCount() > 1;
    if (split) {
        // The root's own values, then its subtrees evaluated side by side: each animation
        // belongs to one subtree, so no two threads evaluate the same one.
        const double local = root.localTimeFromParent(time);
        const std::shared_ptr<Layer> top = root.makeCopy();
        root.applyAnimations(*top, local);
        std::vector<std::shared_ptr<Layer>> sublayers(models.size());
        const int chunks = int(std::min<size_t>(models.size(), 64));
        render::parallelFor(chunks, [&](int c) {
            const size_t from = models.size() * size_t(c) / size_t(chunks);
            const size_t to = models.size() * size_t(c + 1) / size_t(chunks);
            for (size_t i = from; i < to; ++i) {
                // Read-only from here on: the builder only draws them.
                sublayers[i] = std::const_pointer_cast<Layer>(models[i]->drawingTree(local));
            }
        });
        stats.evaluateMs = double(timer.nsecsElapsed()) / 1e6;
        where.toPlane = render::Builder::localMatrix(*top);
        builder.drawRootInParallel(*top, sublayers, where, time, list);
    } else {
        const std::shared_ptr<const Layer> presentation = root.drawingTree(time);
        stats.evaluateMs = double(timer.nsecsElapsed()) / 1e6;
        where.toPlane = render::Builder::localMatrix(*presentation);
        builder.drawLayer(*presentation, where, time, list);
    }
    stats.items = int(list.items().size());
    stats.buildMs = double(timer.nsecsElapsed()) / 1e6 - stats.evaluateMs;
    render::RasterOptions raster;
    raster.background = options_.background;
    raster.bands = bands;
    render::rasterize(list, image, raster);
    stats.rasterMs = double(timer.nsecsElapsed()) / 1e6 - stats.evaluateMs - stats.buildMs;
    caches_->endFrame();
    std::lock_guard lock(caches_->statsMutex);
    caches_->stats = stats;
}

void Renderer::renderFrames(const Layer& root, const std::vector<double>& times, double scale, QSize pixelSize,
                            const std::function<void(int index, const QImage& image)>& sink)
{
    if (times.empty()) {
        return;
    }
    // Animations prepare themselves on first use; do that once here, not on many threads.
    (void)root.drawingTree(times.front());
    // Frame images the sink did not keep are painted again: a fresh 8 MB image per frame
    // costs the kernel's page clearing on top of the painting.
    std::mutex spareMutex;
    std::vector<QImage> spare;
    render::parallelFor(int(times.size()), [&](int i) {
        QImage image;
        {
            std::lock_guard lock(spareMutex);
            if (!spare.empty()) {
                image = std::move(spare.back());
                spare.pop_back();
            }
        }
        if (image.isNull()) {
            image = QImage(pixelSize, QImage::Format_ARGB32_Premultiplied);
        }
        if (!image.isNull()) {
            // Frames run side by side, so each paints in one band.
            renderFrame(root, times[size_t(i)], scale, image, 1);
        }
        sink(i, image);
        if (!image.isNull() && image.isDetached()) {
            std::lock_guard lock(spareMutex);
            spare.push_back(std::move(image));
        }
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
