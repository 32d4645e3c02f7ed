#pragma once
// Turns a presentation tree into the frame's display list: places every layer through its
// 3D matrices, decides which layers need an offscreen group (and draws those), expands
// replicators and emitters, and keeps the frame's budgets.
#include "platform/ca/render/RenderCache.h"
#include "platform/ca/render/RenderList.h"
#include "platform/ca/render/Renderer.h"
#include "platform/cg/Color.h"
#include "platform/cg/Transform.h"

#include <algorithm>
#include <atomic>

namespace ca {
class Filter;
}

namespace ca::render {

struct ContentTarget;

// Colour multipliers of replicator instances, applied to everything they draw.
struct Tint {
    double r = 1, g = 1, b = 1, a = 1;
    bool isIdentity() const { return r == 1 && g == 1 && b == 1 && a == 1; }
    Tint operator*(const Tint& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
};

// How a layer's picture is composited with what lies behind it: a painter composition mode,
// or one of the modes worked out per pixel (`painter` is then source-over).
struct BlendMode {
    QPainter::CompositionMode painter = QPainter::CompositionMode_SourceOver;
    HslMode hsl = HslMode::None;
    bool isNormal() const { return painter == QPainter::CompositionMode_SourceOver && hsl == HslMode::None; }
};

// Shared by the threads that build one frame.
struct FrameBudget {
    std::atomic<int> instances{kMaxTotalInstances};
    std::atomic<int> particles{kMaxFrameParticles};
    std::atomic<int> particleEvaluations{kMaxFrameParticleEvaluations};
    std::atomic<qint64> offscreenPixels{kMaxOffscreenPixels};
    std::atomic<qint64> blurSamples{512LL * 512 * kMaxBlurSamplesPerPixel}; // see Renderer::renderFrame

    // Grants up to `want` from `pool`.
    template <class T>
    static T take(std::atomic<T>& pool, T want)
    {
        T have = pool.load();
        T granted = 0;
        do {
            granted = std::max<T>(0, std::min(want, have));
        } while (!pool.compare_exchange_weak(have, have - granted));
        return granted;
    }
};

// Where a layer lands: its bounds space into the plane of the nearest flattening ancestor
// (`toPlane`, 3D kept), that plane onto the device, and what it inherits.
struct Placement {
    cg::Transform3D toPlane;
    cg::Transform3D planeToDevice;
    double opacity = 1;
    Tint tint;
    std::shared_ptr<const ClipChain> clip;
};

class Builder {
public:
    Builder(Renderer::Caches& caches, FrameBudget& budget, RenderStats& stats, const QRect& frame, bool flipped);

    // Draws `layer` (a presentation copy) whose superlayer's local time is parentTime.
    void drawLayer(const Layer& layer, const Placement& where, double parentTime, RenderList& out, int depth = 0);

    // Draws the root of a frame whose sublayers were evaluated separately (`sublayers`, in
    // the root's order), building them on several threads.
    void drawRootInParallel(const Layer& root, const std::vector<std::shared_ptr<Layer>>& sublayers,
                            const Placement& where, double parentTime, RenderList& out);

    // The layer's bounds space into its superlayer's bounds space (before the superlayer's
    // sublayer transform).
    static cg::Transform3D localMatrix(const Layer& layer);

    // The root placement for a frame of `scale` and `pixelHeight`.
    static cg::Transform3D rootDevice(double scale, int pixelHeight, bool flipped);

private:
    // Drawing one layer: drawLayer runs these phases in turn, each reading what the ones before
    // it decided.
    struct LayerPass;
    // Placement: the layer's time and device transform; false when it draws nothing (hidden,
    // transparent, too deep, non-finite, or single-sided and turned away).
    bool placeLayer(LayerPass& pass, double parentTime);
    // Effects and offscreen group: whether the layer draws through a group image or collects
    // its picture for a blend mode, the clips of its content and sublayers (bounds, mask), then
    // what lies under everything else of it (background filters, a shadow path's shadow).
    // False when the clips leave nothing to draw.
    bool beginEffects(LayerPass& pass);
    // Content: background, contents image, then the shape, text, gradient or particles.
    void drawContent(LayerPass& pass);
    // Replicas and sublayers, back to front.
    void drawSublayerTree(LayerPass& pass);
    // A shape's stroke kept over its sublayers, then the border, over the sublayers.
    void drawLayerBorder(LayerPass& pass);
    // The target content is drawn into, with the clips of a mask that fills take themselves.
    ContentTarget contentTargetOf(LayerPass& pass);
    // Filters: the group's image with its mask, blurs and shadow; then a blend mode's
    // composite of the layer's picture.
    void finishEffects(LayerPass& pass);

    // The clips of the layer's content and sublayers (bounds, a plain shape mask); false when
    // they leave nothing to draw.
    bool clipLayer(LayerPass& pass);
    // What lies under everything else of the layer: its background filters, a shadow path's
    // shadow.
    void drawUnderLayer(LayerPass& pass);
    // A shadow path's shadow: its own small blurred image.
    void drawPathShadow(LayerPass& pass);
    // The group: one image of its content, masked and filtered, with its shadow under it.
    void drawGroup(LayerPass& pass);
    // Keeps the group image's pixels where the mask layer, drawn alone, has alpha.
    void maskGroup(LayerPass& pass, QImage& image, const QRect& area);
    // The shadow of the finished group image (`area` of the device), moved by `shift` pixels.
    void drawGroupShadow(LayerPass& pass, const QImage& image, const QRect& area, QPointF shift);
    // A content target for the layer's own items, into the list its phases draw into.
    ContentTarget targetOf(LayerPass& pass);
    void drawSublayers(const Layer& layer, const Placement& inner, const cg::Transform3D& layerDevice,
                       double localTime, RenderList& out, int depth);
    void drawReplicas(const Layer& layer, const Placement& inner, const cg::Transform3D& layerDevice,
                      double localTime, RenderList& out, int depth);
    void drawChild(const Layer& parent, const Layer& child, const cg::Transform3D& between,
                   const Placement& inner, const cg::Transform3D& layerDevice, double parentTime,
                   RenderList& out, int depth);
    // A backdrop item for the layer's background filters, into the list it is drawn over.
    void drawBackdrop(const Layer& layer, const QTransform& q, const std::vector<std::shared_ptr<Filter>>& filters,
                      double opacity, std::shared_ptr<const ClipChain> clip, RenderList& out);
    // A layer's picture (its items drawn at opacity 1, already clipped) composited as one
    // with `mode` at `opacity`.
    void blendOwnItems(RenderList&& items, double opacity, const BlendMode& mode, RenderList& out);
    // Rasterises `list` (device space) into an image covering `area` of the device.
    QImage rasterizeOffscreen(const RenderList& list, const QRect& area);
    // Takes `want` from `pool` whole, or nothing (then the frame is over budget for `what`).
    bool takeAll(std::atomic<qint64>& pool, qint64 want, const char* what);
    bool takeOffscreen(const QRect& area);
    // Grants the frame's blur work for one more blur (false: skip it, over the budget).
    bool takeBlurWork(qint64 samples);

    const std::vector<std::shared_ptr<Layer>>& sublayersOf(const Layer& layer) const;

    Renderer::Caches& caches_;
    FrameBudget& budget_;
    // The root's separately evaluated sublayers, while drawing it in parallel.
    const Layer* splitRoot_ = nullptr;
    const std::vector<std::shared_ptr<Layer>>* splitSublayers_ = nullptr;
    RenderStats& stats_;
    QRect frame_;
    bool flipped_;
};

QColor toQColor(const cg::Color& c, const Tint& tint = {});

} // namespace ca::render
