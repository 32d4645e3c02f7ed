#pragma once
// A drawing context over QPainter with the platform's model: a graphics state stack (CTM,
// clip, colours, line settings, alpha, shadow), a current path in user space, transparency
// layers, and y-up coordinates unless the context is flipped.
//
// The CTM maps user space to the base space of the context (y-up for an unflipped context,
// y-down for a flipped one); the flip itself is not part of the CTM. Shadow offsets and blur
// radii are in base space and ignore the CTM, as on the platform.
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/cg/BezierPath.h"
#include "platform/cg/CGPath.h"
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/cg/Shadow.h"
#include "platform/cg/Transform.h"

namespace cg {

class Gradient;

enum class InterpolationQuality { Default, None, Low, Medium, High };
enum class BlendMode { Normal, Copy, Clear, Multiply, Screen, Overlay, Darken, Lighten, SourceIn,
                       SourceOut, DestinationOver, DestinationIn, DestinationOut, Xor, PlusLighter };
enum class PathDrawingMode { Fill, EOFill, Stroke, FillStroke, EOFillStroke };

class GraphicsContext {
public:
    static constexpr int kMaxDashCount = 16;

    // Draws through `painter` (not owned), whose device is `deviceHeight` pixels tall. A null
    // or inactive painter gives a context that keeps its state but draws nothing.
    GraphicsContext(QPainter* painter, double deviceHeight, bool flipped);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // A bitmap context: premultiplied RGBA, 8 bits per component, cleared to transparent.
    // Null for a size that is empty or too large (over 16384 on a side or 256 M pixels).
    static std::unique_ptr<GraphicsContext> bitmapContext(int width, int height, bool flipped = false);
    // A copy of the pixels so far (bitmap contexts only; a null image otherwise).
    QImage makeImage();
    QImage* bitmap() { return bitmap_.get(); }

    // The context drawing calls without a context go to (not owned; the caller keeps it alive).
    static GraphicsContext* currentContext();
    static void setCurrentContext(GraphicsContext* context);

    bool isFlipped() const { return flipped_; }
    // The painter of the surface being drawn on (a transparency layer's while one is open).
    QPainter& painter();
    // Base space → device pixels, and user space → device pixels.
    QTransform baseTransform() const;
    QTransform deviceTransform() const;

    // --- Graphics state ---
    void saveGState();
    void restoreGState();  // an unbalanced restore does nothing
    AffineTransform getCTM() const;
    void setCTM(const AffineTransform& t);
    void concatCTM(const AffineTransform& t);
    void translateCTM(double tx, double ty);
    void scaleCTM(double sx, double sy);
    void rotateCTM(double radians);

    void setFillColor(const Color& c);
    void setStrokeColor(const Color& c);
    Color fillColor() const;
    Color strokeColor() const;
    void setLineWidth(double w);
    void setLineCap(LineCapStyle cap);
    void setLineJoin(LineJoinStyle join);
    void setMiterLimit(double limit);
    // At most kMaxDashCount lengths are used; count 0 draws solid lines.
    void setLineDash(double phase, const double* lengths, int count);
    double lineWidth() const;
    void setAlpha(double alpha);
    double alpha() const;
    void setBlendMode(BlendMode mode);
    void setShouldAntialias(bool on);
    void setInterpolationQuality(InterpolationQuality quality);
    InterpolationQuality interpolationQuality() const;
    void setShadow(Size offset, double blur);  // the default shadow colour
    void setShadowWithColor(Size offset, double blur, const Color& color);
    void setShadow(const Shadow& shadow);
    void clearShadow();

    // --- Current path (user space) ---
    void beginPath();
    void moveToPoint(Point p);
    void addLineToPoint(Point p);
    void addCurveToPoint(Point cp1, Point cp2, Point end);
    void addQuadCurveToPoint(Point control, Point end);
    void closePath();
    void addRect(const Rect& r);
    void addEllipseInRect(const Rect& r);
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
    void addArcToPoint(Point p1, Point p2, double radius);
    void addPath(const CGPath& path);
    void addBezierPath(const BezierPath& path);
    CGPath copyPath() const { return path_; }
    bool isPathEmpty() const { return path_.isEmpty(); }
    // The outline of the current path stroked with the current line settings.
    void replacePathWithStrokedPath();

    // --- Painting (each consumes the current path) ---
    void fillPath();
    void eoFillPath();
    void strokePath();
    void drawPath(PathDrawingMode mode);
    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void clearRect(const Rect& r);
    void fillEllipseInRect(const Rect& r);
    void strokeEllipseInRect(const Rect& r);
    // A bezier path with its own winding rule / line settings, leaving the current path alone.
    void fillBezierPath(const BezierPath& path);
    void strokeBezierPath(const BezierPath& path);

    // --- Clipping ---
    void clip();     // to the current path, non-zero; consumes it
    void eoClip();
    void clipToRect(const Rect& r);
    void clipToBezierPath(const BezierPath& path);  // with the path's winding rule
    // The clip's bounding box in user space (the whole device when there is no clip).
    Rect clipBoundingBox() const;
    // Masks later drawing by the mask image's luminance (grey) or alpha, stretched over rect.
    void clipToMask(const Rect& rect, const QImage& mask);

    // --- Images and gradients ---
    // Draws the image upright into rect (flipped contexts too), honouring the interpolation
    // quality; `source` picks a part of the image in pixels (null: all of it).
    void drawImage(const Rect& rect, const QImage& image, const QRectF& source = QRectF());
    void drawLinearGradient(const Gradient& g, Point start, Point end, unsigned options);
    void drawRadialGradient(const Gradient& g, Point startCenter, double startRadius, Point endCenter,
                            double endRadius, unsigned options);

    // --- Transparency layers: drawing goes to a fresh transparent surface that is composited,
    // with the alpha and shadow in effect at begin, when the layer ends. ---
    void beginTransparencyLayer();
    void endTransparencyLayer();  // an unbalanced end does nothing

    // Runs a custom QPainter drawing in user space with the state's alpha, shadow, clip and
    // blend mode applied (for text and other Qt-drawn content).
    void drawWithPainter(const std::function<void(QPainter&)>& draw);

private:
    struct State;
    struct Surface;
    State& state();
    const State& state() const;
    void applyClip(QPainter& p) const;
    void applyState(QPainter& p) const;
    QPen pen() const;
    // `reach`, when not null, holds everything `draw` marks, in user space: a shadow is then
    // cast from that part of the device only.
    void paint(const std::function<void(QPainter&)>& draw, const QRectF& reach = QRectF());
    void castShadow(QPainter& p, const std::function<void(QPainter&)>& draw, QRect box);
    void fillCurrent(Qt::FillRule rule);
    void paintShape(const std::function<void(CGPath&)>& add, void (GraphicsContext::*paintPath)());
    void clipCurrent(Qt::FillRule rule);
    void intersectClip(const QPainterPath& userPath);
    void finishMask();                // composites the top mask layer through its mask
    std::size_t layerFloor() const;   // state depth the innermost transparency layer began at
    QRectF deviceRect() const;

    std::unique_ptr<QImage> bitmap_;
    std::unique_ptr<QPainter> ownedPainter_;
    std::vector<Surface> surfaces_;
    std::vector<State> states_;
    CGPath path_;
    double deviceHeight_ = 0;
    bool flipped_ = false;
};

// Makes a context current for a scope and restores the previous one afterwards.
class CurrentContextScope {
public:
    explicit CurrentContextScope(GraphicsContext* context);
    ~CurrentContextScope();
    CurrentContextScope(const CurrentContextScope&) = delete;
    CurrentContextScope& operator=(const CurrentContextScope&) = delete;

private:
    GraphicsContext* previous_;
};

// Blurs an image's pixels in place with a Gaussian of the platform's blur radius
// (standard deviation radius / 2), approximated by three box passes.
void blurImage(QImage& image, double radius);

} // namespace cg
