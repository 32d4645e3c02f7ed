#pragma once
// Drawing the content of one layer (background, contents image, shape, text, gradient,
// particles, border) into the frame's display list.
#include "platform/ca/render/RenderBuilder.h"

namespace cg {
class BezierPath;
class Image;
} // namespace cg

namespace ca {
class EmitterLayer;
class GradientLayer;
class ShapeLayer;
class TextLayer;
} // namespace ca

namespace ca::render {

struct ContentTarget {
    QTransform device;  // layer bounds space → device
    double opacity = 1;
    Tint tint;
    std::shared_ptr<const ClipChain> clip;
    QRect frame;
    bool flipped = false; // root y-down
    Renderer::Caches* caches = nullptr;
    FrameBudget* budget = nullptr;
    RenderStats* stats = nullptr;
    RenderList* out = nullptr;
    // A mask shape in the layer's space, and the clip that applies it where it cannot be
    // merged into the filled geometry itself.
    const CachedPath* maskShape = nullptr;
    std::shared_ptr<const ClipChain> maskClip;
    // The layer's placement with its depth kept (`device` is its flattened form), for content
    // that lives in 3D itself, such as particles that preserve depth; may be null.
    const Placement* placement = nullptr;

    // `isRect`: the path is a plain rectangle, so a mask inside it simply replaces it.
    void addFill(const CachedPath& path, const QBrush& brush, double alpha = 1, bool isRect = false) const;
    // `placement` maps the image's target rectangle further within the layer's space;
    // `smooth` false samples the nearest pixel instead of interpolating.
    void addImage(const QImage& image, const QRectF& target, const QRectF& source,
                  const QTransform& placement = {}, double alpha = 1,
                  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver, bool smooth = true) const;
    // Maps a rectangle of the layer so that images and text read upright.
    QTransform upright(const QRectF& rect) const;
};

void drawBackground(const Layer& layer, const ContentTarget& t);
void drawImageContents(const Layer& layer, const ContentTarget& t);
// Which of a shape's two paints to draw: both, or (for a stroke drawn over the sublayers)
// the fill and the stroke in two calls.
enum class ShapePaint { FillAndStroke, Fill, Stroke };
void drawShape(const ShapeLayer& layer, const ContentTarget& t, ShapePaint paint = ShapePaint::FillAndStroke);
void drawText(const TextLayer& layer, const ContentTarget& t);
void drawGradient(const GradientLayer& layer, const ContentTarget& t);
void drawParticles(const EmitterLayer& layer, double localTime, const ContentTarget& t);
void drawBorder(const Layer& layer, const ContentTarget& t);

// The outline a stroke of `path` covers, with dashes and start / end trimming applied.
struct StrokeStyle {
    double width = 1;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 10;
    std::vector<double> dashes; // in path units
    double dashPhase = 0;
    double start = 0, end = 1;  // fractions of the path's length
};
QPainterPath strokeOutline(const QPainterPath& path, const StrokeStyle& style);
// The part of `path` between fractions start and end of its length.
QPainterPath trimPath(const QPainterPath& path, double start, double end);

// A layer's bounds as a Qt rectangle.
QRectF boundsRect(const Layer& layer);

// A rectangle with its corners rounded by `radius` (clamped to half the shorter side).
QPainterPath roundedRectPath(const QRectF& rect, double radius);

// A content hash of a path's elements, for cache keys.
std::uint64_t pathKey(const cg::BezierPath& path);

// Premultiplied ARGB32 pixels of a contents image, cached.
QImage premultipliedImage(const cg::Image& image, Renderer::Caches& caches);
// `image` with its colour channels multiplied by (r, g, b), cached by quantised colour.
QImage tintedImage(const QImage& image, double r, double g, double b, Renderer::Caches& caches);

} // namespace ca::render
