#include "platform/ca/render/RenderList.h"

#include "platform/ca/render/ScanlineRasterizer.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <span>
#include <unordered_map>

namespace ca::render {

void RenderList::add(RenderItem item)
{
    if (item.deviceBounds.isEmpty() || item.opacity <= 0) {
        return;
    }
    if (item.kind == RenderItem::Kind::Backdrop && (!item.backdrop || !item.path)) {
        return;
    }
    if (item.kind == RenderItem::Kind::Blend && (item.image.isNull() || item.hsl == HslMode::None)) {
        return;
    }
    if (item.isBarrier()) {
        ++barriers_;
    }
    items_.push_back(std::move(item));
}

void RenderList::append(RenderList&& other)
{
    barriers_ += other.barriers_;
    other.barriers_ = 0;
    if (items_.empty()) {
        items_ = std::move(other.items_);
    } else {
        items_.insert(items_.end(), std::make_move_iterator(other.items_.begin()),
                      std::make_move_iterator(other.items_.end()));
    }
    other.items_.clear();
}

QRect RenderList::bounds() const
{
    QRect r;
    for (const RenderItem& item : items_) {
        r = r.united(item.deviceBounds);
    }
    return r;
}

QRect devicePixels(const QRectF& rect, const QRect& frame)
{
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b) || frame.isEmpty()) {
        return {};
    }
    const QRectF limit = QRectF(frame).adjusted(-2, -2, 2, 2);
    const QRectF cut = rect.normalized().intersected(limit);
    if (cut.isEmpty()) {
        return {};
    }
    return cut.toAlignedRect().adjusted(-1, -1, 1, 1) & frame;
}

namespace {

struct ForState {
    std::atomic<int> next{0};
    int count = 0;
    const std::function<void(int)>* fn = nullptr;
    std::mutex mutex;
    std::condition_variable done;
    int finished = 0;
};

// Takes indexes until none are left.
void drain(const std::shared_ptr<ForState>& state)
{
    for (;;) {
        const int i = state->next.fetch_add(1);
        if (i >= state->count) {
            return;
        }
        (*state->fn)(i);
        std::lock_guard lock(state->mutex);
        if (++state->finished == state->count) {
            state->done.notify_all();
        }
    }
}

bool onPoolThread()
{
    return QThreadPool::globalInstance()->contains(QThread::currentThread());
}

// A path private to one band: QPainterPath fills lazily computed caches on const use, so a
// path shared between painting threads must not be painted from two at once.
const QPainterPath& bandCopy(std::unordered_map<const QPainterPath*, QPainterPath>& cache,
                             const QPainterPath& path)
{
    auto [it, inserted] = cache.try_emplace(&path, path);
    if (inserted && it->second.elementCount() > 0) {
        const QPainterPath::Element e = it->second.elementAt(0);
        it->second.setElementPositionAt(0, e.x, e.y); // detaches: a deep copy
    }
    return it->second;
}

void applyClip(QPainter& painter, const ClipChain* clip, const QTransform& band,
               std::unordered_map<const QPainterPath*, QPainterPath>& cache)
{
    // Outermost first, then intersect inwards.
    std::vector<const ClipChain*> chain;
    for (const ClipChain* c = clip; c; c = c->parent.get()) {
        chain.push_back(c);
    }
    bool first = true;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        painter.setTransform((*it)->transform * band);
        painter.setClipPath(bandCopy(cache, (*it)->path), first ? Qt::ReplaceClip : Qt::IntersectClip);
        first = false;
    }
}

// Paints `items` into one band; `clear` first sets the band to the background.
void paintBand(std::span<const RenderItem> items, QImage& image, const QRect& band, const RasterOptions& options,
               bool clear)
{
    uchar* bits = image.bits() + qsizetype(band.top()) * image.bytesPerLine();
    QImage view(bits, image.width(), band.height(), image.bytesPerLine(), image.format());
    const QRgb fill = qPremultiply(options.background.rgba());
    for (int y = 0; clear && y < view.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(view.scanLine(y));
        if (fill == 0) {
            std::memset(row, 0, sizeof(QRgb) * size_t(view.width()));
        } else {
            std::fill(row, row + view.width(), fill);
        }
    }
    // Common fills take the scanline rasteriser, straight into the band's rows; QPainter paints
    // the rest. Its scratch buffers stay with the thread between bands and frames.
    thread_local ScanlineRasterizer fast;
    const RasterTarget target{bits, image.bytesPerLine(), image.width(), band.height()};
    bool painted = false;
    QPainter painter;
    std::unordered_map<const QPainterPath*, QPainterPath> cache;
    const QTransform shift = QTransform::fromTranslate(-options.origin.x(), -options.origin.y() - band.top());
    const QRect deviceBand = band.translated(options.origin);
    const ClipChain* currentClip = nullptr;
    double opacity = 1;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    QPainter::RenderHints hints = QPainter::Antialiasing;
    for (const RenderItem& item : items) {
        if (!item.deviceBounds.intersects(deviceBand)) {
            continue;
        }
        if (item.clip && !item.clip->deviceBounds.intersects(deviceBand)) {
            continue;
        }
        if (ScanlineRasterizer::handles(item)) {
            fast.fillItem(item, shift, target);
            continue;
        }
        if (!painted) {
            painter.begin(&view);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painted = true;
        }
        if (item.clip.get() != currentClip) {
            if (item.clip) {
                applyClip(painter, item.clip.get(), shift, cache);
            } else {
                painter.setClipping(false);
            }
            currentClip = item.clip.get();
        }
        // State changes cost the engine a recomputation each, even to the same value.
        painter.setTransform(item.transform * shift);
        if (item.opacity != opacity) {
            opacity = item.opacity;
            painter.setOpacity(opacity);
        }
        if (item.mode != mode) {
            mode = item.mode;
            painter.setCompositionMode(mode);
        }
        const QPainter::RenderHints wanted =
            (item.antialias ? QPainter::Antialiasing : QPainter::RenderHints())
            | (item.kind == RenderItem::Kind::Image && item.smooth ? QPainter::SmoothPixmapTransform : QPainter::RenderHints());
        if (wanted != hints) {
            painter.setRenderHint(QPainter::Antialiasing, wanted.testFlag(QPainter::Antialiasing));
            painter.setRenderHint(QPainter::SmoothPixmapTransform, wanted.testFlag(QPainter::SmoothPixmapTransform));
            hints = wanted;
        }
        if (item.kind == RenderItem::Kind::Fill) {
            if (item.path) {
                painter.fillPath(bandCopy(cache, *item.path), item.brush);
            }
        } else {
            painter.drawImage(item.target, item.image, item.source);
        }
    }
}

// A copy of `rect` (image pixels) in which pixels beyond the image repeat its nearest edge
// pixel: what lies behind a region at the image's edge continues past it rather than fading.
QImage edgeExtendedCopy(const QImage& image, const QRect& rect)
{
    QImage copy(rect.size(), QImage::Format_ARGB32_Premultiplied);
    if (copy.isNull()) {
        return copy;
    }
    const int w = image.width();
    const int h = image.height();
    const int inLeft = std::clamp(rect.left(), 0, w - 1);
    const int inRight = std::clamp(rect.right(), 0, w - 1);
    for (int y = 0; y < rect.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(std::clamp(rect.top() + y, 0, h - 1)));
        auto* out = reinterpret_cast<QRgb*>(copy.scanLine(y));
        int x = 0;
        for (; x < rect.width() && rect.left() + x < inLeft; ++x) {
            out[x] = in[inLeft];
        }
        const int copied = std::max(0, std::min(rect.width() - x, inRight - (rect.left() + x) + 1));
        std::memcpy(out + x, in + rect.left() + x, sizeof(QRgb) * size_t(copied));
        x += copied;
        for (; x < rect.width(); ++x) {
            out[x] = in[inRight];
        }
    }
    return copy;
}

// Writes `pixels` (a copy of the image's pixels from `pixelsAt` on, reworked by a barrier)
// back within the barrier item's `region`, its clip and its opacity. Source, not source-over:
// the new pixels replace what was there, transparency included; the opacity and the region's
// antialiased edge blend the two.
void writeBack(const RenderItem& item, const QPainterPath& region, const QImage& pixels, QPoint pixelsAt,
               QImage& image, const RasterOptions& options)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QTransform shift = QTransform::fromTranslate(-options.origin.x(), -options.origin.y());
    if (item.clip) {
        std::unordered_map<const QPainterPath*, QPainterPath> cache;
        applyClip(painter, item.clip.get(), shift, cache);
    }
    painter.setTransform(item.transform * shift);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setOpacity(item.opacity);
    QBrush brush(pixels);
    brush.setTransform(QTransform::fromTranslate(pixelsAt.x(), pixelsAt.y()) * item.transform.inverted());
    painter.fillPath(region, brush);
}

// Replaces the pixels under the backdrop's region by their filtered copy. Runs once every band
// before it has been painted, so the blur reads the finished pixels beyond any band edge.
void applyBackdrop(const RenderItem& item, QImage& image, const RasterOptions& options)
{
    const QRect imageDevice(options.origin, image.size());
    const QRect area = item.deviceBounds & imageDevice;
    if (area.isEmpty() || !item.backdrop || !item.path) {
        return;
    }
    const int m = item.backdrop->margin;
    const QRect read = area.adjusted(-m, -m, m, m);
    QImage copy = edgeExtendedCopy(image, read.translated(-options.origin));
    if (copy.isNull()) {
        return;
    }
    // Each step needs correct pixels only as far as the steps after it read. The work was
    // granted when the item was made.
    applyBlurs(copy, item.backdrop->steps, read.topLeft(), blurRegions(item.backdrop->steps, area, read),
               [](qint64) { return true; });
    writeBack(item, QPainterPath(*item.path), copy, read.topLeft(), image, options);
}

// Composites the blend item's image with the finished pixels under it, per pixel.
void applyBlend(const RenderItem& item, QImage& image, const RasterOptions& options)
{
    const QRect imageDevice(options.origin, image.size());
    const QRect placed = item.target.toAlignedRect();
    const QRect area = item.deviceBounds & imageDevice & placed & QRect(placed.topLeft(), item.image.size());
    if (area.isEmpty() || item.image.format() != QImage::Format_ARGB32_Premultiplied) {
        return;
    }
    QImage blended = image.copy(area.translated(-options.origin));
    if (blended.isNull()) {
        return;
    }
    const QPoint from = area.topLeft() - placed.topLeft();
    constexpr int kRowsPerTask = 32;
    parallelFor((area.height() + kRowsPerTask - 1) / kRowsPerTask, [&](int task) {
        const int end = std::min(area.height(), (task + 1) * kRowsPerTask);
        for (int y = task * kRowsPerTask; y < end; ++y) {
            const auto* source = reinterpret_cast<const QRgb*>(item.image.constScanLine(from.y() + y)) + from.x();
            hslBlendRow(item.hsl, source, reinterpret_cast<QRgb*>(blended.scanLine(y)), area.width());
        }
    });
    QPainterPath region;
    region.addRect(QRectF(area));
    writeBack(item, region, blended, area.topLeft(), image, options);
}

void applyBarrier(const RenderItem& item, QImage& image, const RasterOptions& options)
{
    if (item.kind == RenderItem::Kind::Backdrop) {
        applyBackdrop(item, image, options);
    } else {
        applyBlend(item, image, options);
    }
}

} // namespace

void parallelFor(int count, const std::function<void(int)>& fn, int maxThreads)
{
    if (count <= 0) {
        return;
    }
    QThreadPool* pool = QThreadPool::globalInstance();
    const bool inPool = onPoolThread();
    int helpers = std::min(count, maxThreads > 0 ? maxThreads : pool->maxThreadCount());
    // A pool thread works too; any other thread only waits, since QPainter is slow there.
    helpers = inPool ? helpers - 1 : std::max(helpers, 1);
    auto state = std::make_shared<ForState>();
    state->count = count;
    state->fn = &fn;
    for (int i = 0; i < helpers; ++i) {
        pool->start([state] { drain(state); });
    }
    if (inPool) {
        drain(state);
    }
    std::unique_lock lock(state->mutex);
    state->done.wait(lock, [&] { return state->finished == state->count; });
}

void runOnPool(const std::function<void()>& fn)
{
    if (onPoolThread()) {
        fn();
        return;
    }
    QSemaphore finished;
    QThreadPool::globalInstance()->start([&] {
        fn();
        finished.release();
    });
    finished.acquire();
}

void rasterize(const RenderList& list, QImage& image, const RasterOptions& options)
{
    if (image.isNull()) {
        return;
    }
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    image.bits(); // detach once, before any band writes
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    int bands = options.bands > 0 ? options.bands : (options.parallel ? threads : 1);
    bands = std::clamp(bands, 1, std::max(1, image.height() / 8));
    const int step = (image.height() + bands - 1) / bands;
    auto paintSegment = [&](std::span<const RenderItem> items, bool clear) {
        auto paint = [&](int i) {
            const int top = i * step;
            const int bottom = std::min(image.height(), top + step);
            if (top < bottom) {
                paintBand(items, image, QRect(0, top, image.width(), bottom - top), options, clear);
            }
        };
        if (bands == 1) {
            runOnPool([&] { paint(0); });
        } else {
            parallelFor(bands, paint);
        }
    };
    const std::vector<RenderItem>& items = list.items();
    if (list.barrierCount() == 0) {
        paintSegment(items, true);
        return;
    }
    // Segments between barriers, each finished before the barrier after it reads pixels.
    size_t from = 0;
    bool clear = true;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].isBarrier()) {
            continue;
        }
        if (i > from || clear) {
            paintSegment(std::span(items).subspan(from, i - from), clear);
            clear = false;
        }
        runOnPool([&] { applyBarrier(items[i], image, options); });
        from = i + 1;
    }
    if (from < items.size()) {
        paintSegment(std::span(items).subspan(from), false);
    }
}

} // namespace ca::render
