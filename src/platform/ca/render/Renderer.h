#pragma once
// ca::Renderer draws a live-layer tree at a time into a QImage (premultiplied ARGB32, any
// scale). The canvas preview, image export, GIF export and movie frames all draw through it.
//
// Drawing order per layer: shadow, background, contents (image, shape, text, gradient or
// particles), sublayers (by zPosition; by depth inside transform layers), border; the
// phases of Builder::drawLayer (RenderBuilder.cpp) follow this order. Model coordinates are
// y-up like the platform's unflipped views unless the options say the root is flipped;
// images and text are drawn upright either way.
//
// A layer's own content items each take the layer's opacity; a layer with visible sublayers
// and opacity below 1, a mask that is not a plain filled shape, a shadow without a shadow
// path and a blur filter are drawn through an offscreen image. A plain filled shape mask
// clips instead (or simply replaces a rectangular fill it lies within). Everything else goes
// straight into the frame's display list, which is painted in horizontal bands on Qt's
// global pool. Roots with many sublayers are evaluated and built on several threads too.
//
// Background filters (blurs in `backgroundFilters`) act before everything else of their
// layer: what was drawn behind it into the same target (the frame, or the offscreen image of
// an enclosing group) is replaced, within the layer's bounds shaped like its background
// (rounded by cornerRadius) and placed through its full transform, by its blurred copy,
// blended in by the layer's effective opacity and clipped like the layer. Painting finishes
// all bands before such a filter reads the pixels. A compositing filter names the blend mode
// the layer's whole picture (sublayers and shadow included, its opacity applied to the
// blended picture) is composited with; a layer drawn as one item carries the mode itself,
// anything more goes through an offscreen image. The hue, saturation, colour and luminosity
// modes have no painter equivalent: their picture is blended per pixel with what was painted
// under it, again once all bands are finished. Unknown names draw normally (logged once).
//
// Between frames the renderer keeps converted paths, stroke outlines, laid-out text and
// decoded or tinted images, keyed by content; a model path object is hashed once, so paths
// must be replaced (as setPath does), not edited in place. One renderer may be used from
// several threads at once; renderFrames does so for export.
//
// Hard budgets, so that no document can exhaust memory or time (a scene over budget still
// renders, without the excess, and the renderer logs it once):
//  - kMaxReplicatorInstances instances per replicator layer, kMaxTotalInstances instances in
//    one frame across all (nested replicators multiply);
//  - kMaxLiveParticles particles per emitter and time (see ParticleSimulation.h), and
//    kMaxFrameParticles in one frame across all emitters; an emitter whose values are
//    animated reads them at kMaxParticleEvaluations past instants at most per frame (a longer
//    window reads them further apart), all emitters kMaxFrameParticleEvaluations together;
//  - kMaxOffscreenPixels pixels of offscreen images alive in one frame (further groups are
//    drawn directly, without their group effect);
//  - kMaxDepth levels of layer nesting;
//  - kMaxBlurSteps blurs of a layer's filters, and as many of its background filters, and
//    kMaxBlurSamplesPerPixel blur samples per frame pixel in all (further blurs are skipped);
//  - blurs (filters, background filters, shadows) spread at most 500 device pixels; wider
//    than 64 they are computed on a scaled-down copy, together with the blurs before them,
//    and only the pixels the frame can show are filtered (see BlurFilter.h).
#include "platform/ca/Layer.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ca {

inline constexpr int kMaxReplicatorInstances = 1000;
inline constexpr int kMaxTotalInstances = 20000;
inline constexpr int kMaxFrameParticles = 50000;
inline constexpr int kMaxFrameParticleEvaluations = 8192;
inline constexpr qint64 kMaxOffscreenPixels = 64LL * 1024 * 1024;
inline constexpr int kMaxDepth = 64;
inline constexpr int kMaxBlurSteps = 4;
// Blur work a frame may do: samples per pixel of the frame (of 512 × 512 pixels at least).
inline constexpr qint64 kMaxBlurSamplesPerPixel = 256;

struct RenderOptions {
    QColor background = Qt::transparent;
    // Root coordinates are y-down (as a flipped view's); otherwise y-up.
    bool flipped = false;
    // Bands painted in parallel: 0 one per pool thread, 1 serial.
    int bands = 0;
    // Keep stroked outlines, converted paths, decoded and tinted images between frames.
    bool caches = true;
};

// What the last frame needed, for tests and diagnostics.
struct RenderStats {
    int items = 0;
    int offscreens = 0;
    int particles = 0;
    int replicatorInstances = 0;
    bool overBudget = false;
    double evaluateMs = 0; // presentation values
    double buildMs = 0;    // display list, offscreen groups included
    double rasterMs = 0;   // painting the frame
};

class Renderer {
public:
    Renderer();
    explicit Renderer(const RenderOptions& options);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    const RenderOptions& options() const { return options_; }
    void setOptions(const RenderOptions& options) { options_ = options; }

    // Draws `root` (a model layer; its animations are evaluated at `time`, the root's parent
    // time) into a new image of pixelSize, root coordinates scaled by `scale`.
    QImage render(const Layer& root, double time, double scale, QSize pixelSize);
    // Draws into an existing premultiplied ARGB32 image, replacing every pixel.
    void render(const Layer& root, double time, double scale, QImage& image);

    // Draws one region of the frame `render` would draw (a frame fullPixelHeight device pixels
    // high): the pixel at `origin` (y down) of that frame lands at the image's top-left, and
    // only what falls inside the image is drawn. A view that shows part of a large canvas
    // pays for what it shows.
    void renderRegion(const Layer& root, double time, double scale, int fullPixelHeight, QPoint origin, QImage& image);

    // Export: renders each of `times` on the pool's threads, several frames at once, and hands
    // each image to `sink` (called from those threads, each index once, in any order).
    void renderFrames(const Layer& root, const std::vector<double>& times, double scale, QSize pixelSize,
                      const std::function<void(int index, const QImage& image)>& sink);

    RenderStats lastStats() const;
    // Drops every cached path, outline and image.
    void clearCaches();

    struct Caches;

private:
    void renderFrame(const Layer& root, double time, double scale, QImage& image, int bands, QPoint origin = {},
                     int fullPixelHeight = 0);

    RenderOptions options_;
    std::unique_ptr<Caches> caches_;
};

class TextLayer;
// The extent of what a text layer's string draws (glyphs, their outlines, backgrounds and
// lines), laid out as a picture lays it out, in the layer's bounds with y down from their
// top-left corner. A string may reach beyond its layer's bounds. None when nothing is drawn.
std::optional<QRectF> drawnTextBounds(const TextLayer& layer);
// The size a text layer's string needs when nothing truncates it: its widest line and all its
// lines (a layer that wraps keeps its width and wraps in it). None when there is nothing to draw.
std::optional<QSizeF> textExtent(const TextLayer& layer);

// The lines a text layer's string is drawn in, laid out as a picture lays them out, in the
// layer's bounds with y down from their top-left corner: each line's characters, the x and
// width of its text (after alignment: a centred line's middle is the middle of its span), its
// words with their places, its baseline, and its paragraph's alignment (left, right, centre
// or justified, natural already resolved to left or right). Empty when nothing is drawn.
struct TextLineLayout {
    QString text;
    double x = 0, width = 0, baseline = 0;
    // The runs of characters between spaces, each with the left of its extent: where a
    // justified line spreads them.
    struct Word {
        QString text;
        double x = 0;
    };
    std::vector<Word> words;
    enum class Alignment { Left, Right, Center, Justified } alignment = Alignment::Left;
    bool startsParagraph = true;
};
std::vector<TextLineLayout> textLineLayout(const TextLayer& layer);

// A page picture shown larger than its pixels is drawn again sharper by its page program,
// which can take seconds. With `drawn` set (the application's windows), a renderer draws the
// picture's own pixels meanwhile and has the sharper page drawn on a worker; `drawn` is then
// called on the application's thread, and the next frame shows it. Without it (exports,
// tests), the sharper page is drawn at once.
void setSharperPagesAside(std::function<void()> drawn);

} // namespace ca
