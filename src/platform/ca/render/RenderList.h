#pragma once
// The renderer's display list and its band-parallel rasteriser.
//
// Walking the layer tree produces a flat list of draw items in device space (paths with
// their brush, images, each with a projective transform, an opacity, a blend mode and an
// optional clip chain). The list is then painted in horizontal bands of the target image,
// each band on a thread of Qt's global pool with its own QPainter over the shared buffer:
// items whose device bounds miss a band are skipped there. Painting from the pool's own
// threads also matters for speed: antialiased QPainter on other threads hands large span
// batches to that pool and waits for them.
//
// Backdrop and blend items are barriers: they rework what the items before them painted. A
// list with barriers is painted in segments, each fully (all bands) before the barrier that
// follows it reads the pixels, so that a blur can reach across band edges. Lists without
// barriers paint in one go.
#include "platform/ca/render/BlurFilter.h"
#include "platform/ca/render/HslBlend.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <functional>
#include <memory>
#include <vector>

namespace ca::render {

// Clipping that applies to an item: a path under a transform, intersected with its parent's.
struct ClipChain {
    std::shared_ptr<const ClipChain> parent;
    QTransform transform;
    QPainterPath path;
    QRect deviceBounds; // already intersected with the parent's
};

// What a backdrop item does to the pixels under its region: the blurs, in order.
struct BackdropEffect {
    std::vector<BlurStep> steps;
    int margin = 0; // how far beyond the region the blurs read, in pixels
};

struct RenderItem {
    // Backdrop: the pixels under `path` (device space; `transform` is the identity) are
    // replaced by their filtered copy, blended in by `opacity`.
    // Blend: `image` (covering the device pixels `target`; `transform` is the identity) is
    // composited with the pixels under it by `hsl`, which no painter composition mode does.
    enum class Kind : std::uint8_t { Fill, Image, Backdrop, Blend };
    Kind kind = Kind::Fill;
    QTransform transform;                 // item space → device
    std::shared_ptr<const QPainterPath> path; // Fill: outline in item space (strokes pre-made)
    QBrush brush;                          // Fill
    QImage image;                          // Image, Blend: premultiplied ARGB32
    QRectF target;                         // Image: where, in item space; Blend: whole pixels
    QRectF source;                         // Image: which pixels
    std::shared_ptr<const BackdropEffect> backdrop; // Backdrop
    double opacity = 1;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    HslMode hsl = HslMode::None;           // Blend
    std::shared_ptr<const ClipChain> clip;
    QRect deviceBounds; // conservative; empty means nothing to draw
    bool antialias = true;
    bool smooth = true;

    bool isBarrier() const { return kind == Kind::Backdrop || kind == Kind::Blend; }
};

class RenderList {
public:
    void add(RenderItem item);
    void append(RenderList&& other);
    const std::vector<RenderItem>& items() const { return items_; }
    bool isEmpty() const { return items_.empty(); }
    void clear()
    {
        items_.clear();
        barriers_ = 0;
    }
    // How many backdrop and blend items the list holds: each is a barrier when painting.
    int barrierCount() const { return barriers_; }
    // Union of the items' device bounds.
    QRect bounds() const;

private:
    std::vector<RenderItem> items_;
    int barriers_ = 0;
};

// The device pixels `rect` touches, within `frame` (plus one pixel of antialiasing). Safe for
// any input: non-finite or enormous coordinates answer an empty or clamped rectangle.
QRect devicePixels(const QRectF& rect, const QRect& frame);

struct RasterOptions {
    QColor background = Qt::transparent; // every pixel is replaced by this first
    int bands = 0;                        // 0: one per pool thread, 1: serial
    bool parallel = true;
    QPoint origin;                        // the device pixel at the image's top-left corner
};

// Paints the list into image (premultiplied ARGB32). The image's pixels outside every item are
// set to the background. Safe to call from any thread, including pool threads.
void rasterize(const RenderList& list, QImage& image, const RasterOptions& options);

// Runs fn(i) for i in [0, count) on the global pool's threads (and the caller's), returning
// when all are done. Work that has not started is taken by the waiting thread, so nesting
// from inside a pool thread cannot deadlock.
void parallelFor(int count, const std::function<void(int)>& fn, int maxThreads = 0);

// Runs fn on a thread of the global pool and waits: QPainter is fastest there.
void runOnPool(const std::function<void()>& fn);

} // namespace ca::render
