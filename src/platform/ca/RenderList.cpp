/*
 * Collects drawing items in paint order and rasterizes them into an image. rasterize cuts the
 * image into horizontal bands and paints them on the global thread pool; each band walks the whole
 * list and skips items that do not touch it. Simple fills go straight to the scanline rasterizer
 * and the rest through a QPainter opened on the same rows, so both must run in list order for the
 * layering to hold. parallelFor and runOnPool block until the work is done, which lets them borrow
 * the caller's objects by reference.
 */
#include "platform/ca/RenderList.h"

#include "platform/ca/ScanlineRasterizer.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace ca::render {

void RenderList::add(RenderItem item)
{
    // Items that cannot leave a mark are dropped here, so the painting loop never meets them.
    if (item.deviceBounds.isEmpty() || item.opacity <= 0) {
        return;
    }
    items_.push_back(std::move(item));
}

void RenderList::append(RenderList&& other)
{
    if (items_.empty()) {
        items_ = std::move(other.items_);
    } else {
        items_.insert(items_.end(), std::make_move_iterator(other.items_.begin()),
                      std::make_move_iterator(other.items_.end()));
    }
    // A moved-from vector has unspecified contents, so it is emptied explicitly.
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

// Whole pixels a rectangle may touch, widened by one pixel on each side and kept inside the frame.
// With a frame of 100 by 100, a span from x = 10.2 to 15.2 aligns to 10..16 and widens to 9..17.
QRect devicePixels(const QRectF& rect, const QRect& frame)
{
    const double l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b) || frame.isEmpty()) {
        return {};
    }
    const QRectF limit = QRectF(frame).adjusted(-2, -2, 2, 2);
    // Cut in floating point before rounding, because huge coordinates would overflow the int
    // rectangle. The two-pixel margin keeps rectangles just outside the frame, whose widened edge
    // can still reach it.
    const QRectF cut = rect.normalized().intersected(limit);
    if (cut.isEmpty()) {
        return {};
    }
    return cut.toAlignedRect().adjusted(-1, -1, 1, 1) & frame;
}

namespace {

// Shared between the caller and its helpers through a shared_ptr, because a helper may start only
// after parallelFor has returned. It then finds next past count and leaves without touching fn,
// which points at something already gone.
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
        // Counted under the mutex, so the waiting thread cannot miss the last notification between
        // its check and its sleep.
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
        // Writing the first element back to its own position changes nothing visible but forces
        // the implicitly shared data to separate.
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
        // A clip path is read in the transform current at the time of the call, so each link sets
        // its own first. The painter is left with the last link's transform, and the caller must
        // set the item's afterwards.
        painter.setTransform((*it)->transform * band);
        // The outermost link replaces the clip left by an earlier item; the others narrow it.
        painter.setClipPath(bandCopy(cache, (*it)->path), first ? Qt::ReplaceClip : Qt::IntersectClip);
        first = false;
    }
}

void paintBand(const RenderList& list, QImage& image, const QRect& band, const RasterOptions& options)
{
    uchar* bits = image.bits() + qsizetype(band.top()) * image.bytesPerLine();
    // The view borrows the image's rows without copying, so painting into it writes the image
    // itself.
    QImage view(bits, image.width(), band.height(), image.bytesPerLine(), image.format());
    const QRgb fill = qPremultiply(options.background.rgba());
    for (int y = 0; y < view.height(); ++y) {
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
    // Maps device coordinates to the band's own rows. With origin (100, 50) and a band starting at
    // row 64, device point (120, 130) lands at (20, 16).
    const QTransform shift = QTransform::fromTranslate(-options.origin.x(), -options.origin.y() - band.top());
    const QRect deviceBand = band.translated(options.origin);
    const ClipChain* currentClip = nullptr;
    // These mirror the painter's state right after begin and the antialiasing hint below. They
    // must match it, or the first item that needs a change would not get one.
    double opacity = 1;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    QPainter::RenderHints hints = QPainter::Antialiasing;
    for (const RenderItem& item : list.items()) {
        if (!item.deviceBounds.intersects(deviceBand)) {
            continue;
        }
        if (item.clip && !item.clip->deviceBounds.intersects(deviceBand)) {
            continue;
        }
        if (ScanlineRasterizer::handles(item)) {
            fast.fill(*item.path, item.transform * shift, item.brush, item.opacity, target);
            continue;
        }
        // The painter is opened on first need, so a band made up of fast fills never pays for it.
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

} // namespace

void parallelFor(int count, const std::function<void(int)>& fn, int maxThreads)
{
    if (count <= 0) {
        return;
    }
    QThreadPool* pool = QThreadPool::globalInstance();
    const bool inPool = onPoolThread();
    // For count 5 and maxThreads 4, a pool thread starts 3 helpers and works itself, while another
    // thread starts 4 and waits. Because a pool caller drains too, the work finishes even when no
    // pool thread is free to help.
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
    // Queuing from a pool thread and then waiting could deadlock with all threads busy, so the
    // function runs in place.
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
    // Caps the bands at one per 8 rows. For 99 rows and 16 bands asked, 12 remain with a step of
    // 9; the first 11 cover all the rows and the twelfth, starting at 99, is skipped by the top <
    // bottom test.
    bands = std::clamp(bands, 1, std::max(1, image.height() / 8));
    const int step = (image.height() + bands - 1) / bands;
    auto paint = [&](int i) {
        const int top = i * step;
        const int bottom = std::min(image.height(), top + step);
        if (top < bottom) {
            paintBand(list, image, QRect(0, top, image.width(), bottom - top), options);
        }
    };
    if (bands == 1) {
        runOnPool([&] { paint(0); });
    } else {
        parallelFor(bands, paint);
    }
}

} // namespace ca::render
