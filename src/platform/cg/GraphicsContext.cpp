/*
 * Draws through QPainter with a stack of graphics states and a stack of surfaces. Fills, strokes,
 * images and gradients take their settings from the top state and hand a callback to paint(),
 * which sets transform, clip and state on the top surface's painter and casts a shadow first when
 * one is set. Surface 0 is the context's base painter; transparency layers and image masks push
 * device-sized images above it, composed onto the surface below when they end. Layers and masks
 * record the depth of the state stack, which ties restoreGState, finishMask and
 * endTransparencyLayer together.
 */
#include "platform/cg/GraphicsContext.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "platform/cg/Gradient.h"
#include "platform/cg/QtStyles.h"

namespace cg {

// One entry of the state stack, copied whole by saveGState. The clip is kept in device space, so
// later changes to ctm do not move it.
struct GraphicsContext::State {
    AffineTransform ctm;
    bool hasClip = false;
    QPainterPath clip;  // device space
    Color fill = Color::blackColor();
    Color stroke = Color::blackColor();
    double lineWidth = 1;
    LineCapStyle cap = LineCapStyle::Butt;
    LineJoinStyle join = LineJoinStyle::Miter;
    double miterLimit = 10;
    std::vector<double> dash;
    double dashPhase = 0;
    double alpha = 1;
    BlendMode blend = BlendMode::Normal;
    bool antialias = true;
    InterpolationQuality interpolation = InterpolationQuality::Default;
    bool hasShadow = false;
    Shadow shadow;
};

// A surface being drawn on: the context's own painter, a transparency layer or a mask layer.
struct GraphicsContext::Surface {
    // Declared before ownPainter so that it is destroyed after it: a QPainter must end before the
    // device it paints on goes away.
    std::unique_ptr<QImage> image;
    std::unique_ptr<QPainter> ownPainter;
    QPainter* painter = nullptr;
    // Size of the state stack when the surface was opened. A layer counts the state it saved
    // itself; a mask ends once the stack shrinks below this.
    std::size_t stateDepth = 0;
    bool isMask = false;
    std::unique_ptr<QImage> mask;  // device-sized alpha for a mask layer
    double alpha = 1;
    BlendMode blend = BlendMode::Normal;
    bool hasShadow = false;
    Shadow shadow;
};

namespace {

thread_local GraphicsContext* gCurrent = nullptr;

// 16384 squared is exactly 256 * 1024 * 1024, so a square at the side limit still passes; at four
// bytes a pixel that is 1 GiB.
constexpr int kMaxSide = 16384;
constexpr qint64 kMaxPixels = 256LL * 1024 * 1024;

QPainter::CompositionMode toQt(BlendMode mode) {
    switch (mode) {
    case BlendMode::Normal: return QPainter::CompositionMode_SourceOver;
    case BlendMode::Copy: return QPainter::CompositionMode_Source;
    case BlendMode::Clear: return QPainter::CompositionMode_Clear;
    case BlendMode::Multiply: return QPainter::CompositionMode_Multiply;
    case BlendMode::Screen: return QPainter::CompositionMode_Screen;
    case BlendMode::Overlay: return QPainter::CompositionMode_Overlay;
    case BlendMode::Darken: return QPainter::CompositionMode_Darken;
    case BlendMode::Lighten: return QPainter::CompositionMode_Lighten;
    case BlendMode::SourceIn: return QPainter::CompositionMode_SourceIn;
    case BlendMode::SourceOut: return QPainter::CompositionMode_SourceOut;
    case BlendMode::DestinationOver: return QPainter::CompositionMode_DestinationOver;
    case BlendMode::DestinationIn: return QPainter::CompositionMode_DestinationIn;
    case BlendMode::DestinationOut: return QPainter::CompositionMode_DestinationOut;
    case BlendMode::Xor: return QPainter::CompositionMode_Xor;
    case BlendMode::PlusLighter: return QPainter::CompositionMode_Plus;
    }
    return QPainter::CompositionMode_SourceOver;
}

QRectF toQt(const Rect& r) {
    const Rect s = rectStandardize(r);
    return QRectF(s.origin.x, s.origin.y, s.size.width, s.size.height);
}

QImage transparentImage(QSize size) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// One box pass over a plane, in place, with zeros beyond the edges.
void boxPass(std::vector<int>& plane, int width, int height, int radius, bool horizontal,
             std::vector<int>& line) {
    const int len = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    const int stride = horizontal ? 1 : width;
    const int step = horizontal ? width : 1;
    const int window = 2 * radius + 1;
    line.resize(len);
    for (int l = 0; l < lines; ++l) {
        int* base = plane.data() + l * step;
        long sum = 0;
        for (int i = 0; i < std::min(radius, len); ++i)
            sum += base[i * stride];
        for (int i = 0; i < len; ++i) {
            const int add = i + radius, drop = i - radius - 1;
            if (add < len)
                sum += base[add * stride];
            if (drop >= 0)
                sum -= base[drop * stride];
            // Half the window is added to round to nearest. The result goes to a side buffer
            // because later steps still subtract unblurred values from base.
            line[i] = static_cast<int>((sum + window / 2) / window);
        }
        for (int i = 0; i < len; ++i)
            base[i * stride] = line[i];
    }
}

// The shadow cast by `content`: its alpha filled with the shadow colour, then blurred.
QImage shadowImage(const QImage& content, const Shadow& shadow) {
    QImage out(content.size(), QImage::Format_ARGB32_Premultiplied);
    const QColor c = shadow.shadowColor().toQColor();
    const double a = c.alphaF();
    const int r = c.red(), g = c.green(), b = c.blue();
    for (int y = 0; y < content.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(content.constScanLine(y));
        QRgb* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < content.width(); ++x) {
            // The content's coverage times the shadow's own alpha. The colours are scaled by it
            // too, as the target format is premultiplied. Content alpha 128 under a half-opaque
            // shadow gives k of about 0.25 and an alpha of 64.
            const double k = qAlpha(src[x]) / 255.0 * a;
            dst[x] = qRgba(int(r * k + 0.5), int(g * k + 0.5), int(b * k + 0.5), int(255 * k + 0.5));
        }
    }
    blurImage(out, shadow.shadowBlurRadius());
    return out;
}

} // namespace

// Approximates a Gaussian blur with three box passes in each direction, on each premultiplied
// channel separately. The image is changed in place and may come back in another format; a zero,
// negative or NaN radius leaves it untouched.
void blurImage(QImage& image, double radius) {
    if (!(radius > 0) || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double sigma = radius / 2;
    // A box of half-width b has variance b(b + 1) / 3, so three passes match the Gaussian when b(b
    // + 1) equals sigma squared; this solves for b. Radius 10 gives sigma 5 and b = 4.52, rounded
    // to 5.
    const int box = std::max(1, static_cast<int>(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    const int w = image.width(), h = image.height();
    std::vector<int> planes[4];
    for (auto& p : planes)
        p.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            planes[0][i] = qAlpha(row[x]);
            planes[1][i] = qRed(row[x]);
            planes[2][i] = qGreen(row[x]);
            planes[3][i] = qBlue(row[x]);
        }
    }
    std::vector<int> line;
    for (auto& p : planes)
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(p, w, h, box, true, line);
            boxPass(p, w, h, box, false, line);
        }
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            // A premultiplied pixel must not have a colour channel above its alpha, hence the cap.
            const int a = std::clamp(planes[0][i], 0, 255);
            row[x] = qRgba(std::min(planes[1][i], a), std::min(planes[2][i], a),
                           std::min(planes[3][i], a), a);
        }
    }
}

// --- Construction ---

GraphicsContext::GraphicsContext(QPainter* painter, double deviceHeight, bool flipped)
    : deviceHeight_(deviceHeight), flipped_(flipped) {
    if (!painter) {
        // Nothing to draw on: an inactive painter makes every drawing call a no-op.
        ownedPainter_ = std::make_unique<QPainter>();
        painter = ownedPainter_.get();
    }
    Surface base;
    base.painter = painter;
    surfaces_.push_back(std::move(base));
    State initial;
    // The painter may arrive already clipped. applyClip replaces the painter's clip for each
    // drawing, so the existing one is carried into the first state, mapped to device space;
    // otherwise it would be lost.
    if (painter->isActive() && painter->hasClipping()) {
        initial.hasClip = true;
        initial.clip = painter->worldTransform().map(painter->clipPath());
    }
    states_.push_back(std::move(initial));
    if (painter->isActive())
        painter->setRenderHint(QPainter::Antialiasing, true);
}

GraphicsContext::~GraphicsContext() {
    // Layers and masks still open hold their drawing in images of their own. Ending them from the
    // top down puts it on the base painter, which therefore has to be alive here.
    while (surfaces_.size() > 1) {
        if (surfaces_.back().isMask)
            finishMask();
        else
            endTransparencyLayer();
    }
    if (gCurrent == this)
        gCurrent = nullptr;
}

std::unique_ptr<GraphicsContext> GraphicsContext::bitmapContext(int width, int height, bool flipped) {
    // The product is taken in 64 bits so that it cannot overflow before the comparison. Callers
    // get null for a refused size or a failed allocation.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        static_cast<qint64>(width) * height > kMaxPixels)
        return nullptr;
    auto image = std::make_unique<QImage>(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (image->isNull())
        return nullptr;
    image->fill(Qt::transparent);
    auto painter = std::make_unique<QPainter>(image.get());
    // The context first borrows the painter, then takes over both objects. Moving the unique_ptrs
    // leaves the QImage and QPainter at their addresses, so the pointers already handed out stay
    // valid.
    auto context = std::make_unique<GraphicsContext>(painter.get(), height, flipped);
    context->bitmap_ = std::move(image);
    context->ownedPainter_ = std::move(painter);
    return context;
}

QImage GraphicsContext::makeImage() {
    if (!bitmap_)
        return {};
    // A deep copy, so later drawing does not alter the picture handed out. The content of a layer
    // or mask still open is not in it yet.
    return bitmap_->copy();
}

GraphicsContext* GraphicsContext::currentContext() { return gCurrent; }
void GraphicsContext::setCurrentContext(GraphicsContext* context) { gCurrent = context; }

// Makes a context current and puts the previous one back on destruction, so scopes nest. The
// previous context has to outlive the scope, since its pointer is restored as it was.
CurrentContextScope::CurrentContextScope(GraphicsContext* context)
    : previous_(GraphicsContext::currentContext()) {
    GraphicsContext::setCurrentContext(context);
}
CurrentContextScope::~CurrentContextScope() { GraphicsContext::setCurrentContext(previous_); }

QPainter& GraphicsContext::painter() { return *surfaces_.back().painter; }
GraphicsContext::State& GraphicsContext::state() { return states_.back(); }
const GraphicsContext::State& GraphicsContext::state() const { return states_.back(); }

QTransform GraphicsContext::baseTransform() const {
    // Qt's device has y growing downwards, an unflipped context upwards, so y becomes deviceHeight
    // - y: at height 100, y = 10 lands at 90.
    return flipped_ ? QTransform() : QTransform(1, 0, 0, -1, 0, deviceHeight_);
}

QTransform GraphicsContext::deviceTransform() const {
    // Qt transforms row vectors, so the left factor applies first: the CTM, then the flip.
    return state().ctm.toQTransform() * baseTransform();
}

QRectF GraphicsContext::deviceRect() const {
    const QPaintDevice* device = surfaces_.front().painter ? surfaces_.front().painter->device() : nullptr;
    if (!device)
        return {};
    return QRectF(0, 0, device->width(), device->height());
}

// --- State ---

void GraphicsContext::saveGState() { states_.push_back(state()); }

// The stack size restoreGState may not go below: the depth of the innermost layer, or 1 so that
// the initial state stays. Masks are skipped, because restoring past one is what ends it.
std::size_t GraphicsContext::layerFloor() const {
    for (std::size_t i = surfaces_.size() - 1; i > 0; --i)
        if (!surfaces_[i].isMask)
            return surfaces_[i].stateDepth;
    return 1;
}

void GraphicsContext::restoreGState() {
    if (states_.size() <= layerFloor())
        return;
    states_.pop_back();
    // A mask lasts as long as the state it was set in. Save (2 states), clipToMask at depth 2,
    // restore (1 state): 1 < 2, so the mask is applied now, with the outer state's clip on top.
    // Several masks set at one level end innermost first.
    while (surfaces_.size() > 1 && surfaces_.back().isMask && states_.size() < surfaces_.back().stateDepth)
        finishMask();
}

// Expects a mask as the top surface. DestinationIn multiplies what was drawn since clipToMask by
// the mask's alpha, and the result goes onto the surface below.
void GraphicsContext::finishMask() {
    Surface mask = std::move(surfaces_.back());
    // Popped before painter() is asked, so that p belongs to the surface underneath.
    surfaces_.pop_back();
    mask.painter->setCompositionMode(QPainter::CompositionMode_DestinationIn);
    mask.painter->resetTransform();
    mask.painter->setClipping(false);
    mask.painter->setOpacity(1);
    mask.painter->drawImage(0, 0, *mask.mask);
    mask.painter->end();
    QPainter& p = painter();
    if (!p.isActive())
        return;
    p.save();
    p.resetTransform();
    applyClip(p);
    // Alpha was already applied while the content was drawn into the mask's image; using it again
    // here would fade the content twice.
    p.setOpacity(1);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(0, 0, *mask.image);
    p.restore();
}

AffineTransform GraphicsContext::getCTM() const { return state().ctm; }
void GraphicsContext::setCTM(const AffineTransform& t) { state().ctm = t; }
void GraphicsContext::concatCTM(const AffineTransform& t) { state().ctm = concat(t, state().ctm); }
void GraphicsContext::translateCTM(double tx, double ty) { state().ctm.translateXBy(tx, ty); }
void GraphicsContext::scaleCTM(double sx, double sy) { state().ctm.scaleXBy(sx, sy); }
void GraphicsContext::rotateCTM(double radians) { state().ctm.rotateByRadians(radians); }

void GraphicsContext::setFillColor(const Color& c) { state().fill = c; }
void GraphicsContext::setStrokeColor(const Color& c) { state().stroke = c; }
Color GraphicsContext::fillColor() const { return state().fill; }
Color GraphicsContext::strokeColor() const { return state().stroke; }
// A negative or NaN width becomes 0, which Qt draws as a line one device pixel wide.
void GraphicsContext::setLineWidth(double w) { state().lineWidth = std::max(0.0, w); }
double GraphicsContext::lineWidth() const { return state().lineWidth; }
void GraphicsContext::setLineCap(LineCapStyle cap) { state().cap = cap; }
void GraphicsContext::setLineJoin(LineJoinStyle join) { state().join = join; }
void GraphicsContext::setMiterLimit(double limit) { state().miterLimit = limit; }

void GraphicsContext::setLineDash(double phase, const double* lengths, int count) {
    State& s = state();
    s.dash.clear();
    s.dashPhase = phase;
    if (!lengths || count <= 0)
        return;
    s.dash.assign(lengths, lengths + std::min(count, kMaxDashCount));
    // A pattern with no positive length would never end a dash: draw solid instead.
    if (std::none_of(s.dash.begin(), s.dash.end(), [](double d) { return d > 0; }))
        s.dash.clear();
}

void GraphicsContext::setAlpha(double a) { state().alpha = std::clamp(a, 0.0, 1.0); }
double GraphicsContext::alpha() const { return state().alpha; }
void GraphicsContext::setBlendMode(BlendMode mode) { state().blend = mode; }
void GraphicsContext::setShouldAntialias(bool on) { state().antialias = on; }
void GraphicsContext::setInterpolationQuality(InterpolationQuality q) { state().interpolation = q; }
InterpolationQuality GraphicsContext::interpolationQuality() const { return state().interpolation; }

void GraphicsContext::setShadow(Size offset, double blur) {
    setShadowWithColor(offset, blur, Shadow::defaultShadowColor());
}
void GraphicsContext::setShadowWithColor(Size offset, double blur, const Color& color) {
    setShadow(Shadow(offset, blur, color));
}
void GraphicsContext::setShadow(const Shadow& shadow) {
    state().shadow = shadow;
    // A fully clear colour switches the shadow off, which spares paint() the offscreen image and
    // the blur.
    state().hasShadow = !shadow.shadowColor().isClear();
}
void GraphicsContext::clearShadow() { state().hasShadow = false; }

// --- Path ---

void GraphicsContext::beginPath() { path_ = CGPath(); }
void GraphicsContext::moveToPoint(Point p) { path_.moveToPoint(p); }
void GraphicsContext::addLineToPoint(Point p) { path_.addLineToPoint(p); }
void GraphicsContext::addCurveToPoint(Point cp1, Point cp2, Point end) { path_.addCurveToPoint(cp1, cp2, end); }
void GraphicsContext::addQuadCurveToPoint(Point c, Point end) { path_.addQuadCurveToPoint(c, end); }
void GraphicsContext::closePath() { path_.closeSubpath(); }
void GraphicsContext::addRect(const Rect& r) { path_.addRect(r); }
void GraphicsContext::addEllipseInRect(const Rect& r) { path_.addEllipseInRect(r); }
void GraphicsContext::addArc(Point c, double radius, double a0, double a1, bool clockwise) {
    path_.addArc(c, radius, a0, a1, clockwise);
}
void GraphicsContext::addArcToPoint(Point p1, Point p2, double radius) { path_.addArcToPoint(p1, p2, radius); }
void GraphicsContext::addPath(const CGPath& path) { path_.addPath(path); }
void GraphicsContext::addBezierPath(const BezierPath& path) { path_.addPath(CGPath::fromBezierPath(path)); }

// Turns the current path into the outline of its stroke, using the state's width, caps, joins and
// dashes. The path stays current, so a fill or clip can follow.
void GraphicsContext::replacePathWithStrokedPath() {
    BezierPath p = path_.toBezierPath();
    const State& s = state();
    p.setLineWidth(s.lineWidth);
    p.setLineCapStyle(s.cap);
    p.setLineJoinStyle(s.join);
    p.setMiterLimit(s.miterLimit);
    p.setLineDash(s.dash.data(), static_cast<int>(s.dash.size()), s.dashPhase);
    path_ = CGPath::fromBezierPath(p.bezierPathByStrokingPath());
}

// --- Painting ---

void GraphicsContext::applyClip(QPainter& p) const {
    const State& s = state();
    // QPainter maps a clip path through its world transform, but s.clip is already in device
    // space. The transform is therefore cleared while the clip is set and put back afterwards.
    const QTransform saved = p.worldTransform();
    p.resetTransform();
    if (s.hasClip)
        p.setClipPath(s.clip);
    else
        p.setClipping(false);
    p.setWorldTransform(saved);
}

void GraphicsContext::applyState(QPainter& p) const {
    const State& s = state();
    p.setRenderHint(QPainter::Antialiasing, s.antialias);
    p.setRenderHint(QPainter::SmoothPixmapTransform, s.interpolation != InterpolationQuality::None &&
                                                         s.interpolation != InterpolationQuality::Low);
    p.setCompositionMode(toQt(s.blend));
    p.setOpacity(s.alpha);
}

QPen GraphicsContext::pen() const {
    const State& s = state();
    QPen pen(QBrush(s.stroke.toQColor()), s.lineWidth, Qt::SolidLine, toQtCap(s.cap), toQtJoin(s.join));
    pen.setMiterLimit(s.miterLimit);
    // Qt counts dash lengths in pen widths, so the line width goes along.
    setQtDash(pen, s.dash, s.dashPhase, s.lineWidth);
    return pen;
}

// With a shadow set, draw runs twice, first into an offscreen image and then on the surface, so it
// must make the same marks each time. The reach is the area it can mark, in user space; a null one
// stands for the whole device.
void GraphicsContext::paint(const std::function<void(QPainter&)>& draw, const QRectF& reach) {
    QPainter& p = painter();
    if (!p.isActive())
        return;
    const State& s = state();
    if (s.hasShadow) {
        // The shadow is cast from the part of the device the drawing can mark, grown by the
        // blur's spread; beyond it the content is clear and so is its shadow. A small knob's
        // shadow thus costs its own size, not the whole device's.
        const QRectF device = deviceRect();
        QRect box = device.toAlignedRect();
        if (!reach.isNull()) {
            // Clipped to the device in floating point first: a far or non-finite reach never
            // reaches the conversion to whole pixels.
            const double spread = std::ceil(2 * std::max(0.0, s.shadow.shadowBlurRadius())) + 4;
            // Grown after mapping, because the blur works in device pixels whatever the CTM's
            // scale. Radius 10 gives a spread of 24, while its three box passes of half-width 5
            // reach 15 pixels.
            const QRectF mapped =
                deviceTransform().mapRect(reach).adjusted(-spread, -spread, spread, spread).intersected(device);
            if (std::isfinite(mapped.x()) && std::isfinite(mapped.y()) && std::isfinite(mapped.width()) &&
                std::isfinite(mapped.height()))
                box &= mapped.toAlignedRect();
        }
        if (!box.isEmpty())
            castShadow(p, draw, box);
    }
    // The save and restore around the callback let it change pen, brush or transform without
    // affecting the next drawing.
    p.save();
    p.setWorldTransform(deviceTransform());
    applyClip(p);
    applyState(p);
    draw(p);
    p.restore();
}

// Draws the content offscreen over box, makes a blurred silhouette of it and paints that at the
// shadow's offset. Clip, alpha and blend mode apply to the silhouette and not offscreen, so a
// shape outside the clip can still throw a shadow into it.
void GraphicsContext::castShadow(QPainter& p, const std::function<void(QPainter&)>& draw, QRect box) {
    const State& s = state();
    QImage content = transparentImage(box.size());
    {
        QPainter op(&content);
        op.setRenderHint(QPainter::Antialiasing, s.antialias);
        // The translation applies last, in device pixels, and puts the top left corner of box at
        // the image's origin.
        op.setWorldTransform(deviceTransform() * QTransform::fromTranslate(-box.x(), -box.y()));
        draw(op);
    }
    const QImage cast = shadowImage(content, s.shadow);
    const Size off = s.shadow.shadowOffset();
    // The offset is not scaled or turned by the CTM. In an unflipped context its height counts
    // upwards, so -3 moves the shadow 3 pixels down the device.
    const QPointF delta(box.x() + off.width, box.y() + (flipped_ ? off.height : -off.height));
    p.save();
    p.resetTransform();
    applyClip(p);
    applyState(p);
    p.drawImage(delta, cast);
    p.restore();
}

namespace {

// What a stroke with this pen can mark around its path: half the width, as far as a miter
// reaches, and a device pixel for a hairline.
QRectF strokeReach(const QPainterPath& path, const QPen& pen) {
    // A width of 4 with a miter limit of 10 gives 2 * 10 + 1 = 21 on each side. Limits below 1
    // count as 1, so half the width stays covered.
    const double g = pen.widthF() / 2 * std::max(1.0, pen.miterLimit()) + 1;
    return path.boundingRect().adjusted(-g, -g, g, g);
}

} // namespace

void GraphicsContext::drawWithPainter(const std::function<void(QPainter&)>& draw) { paint(draw); }

// Painting uses up the current path: it is filled and then cleared. strokePath and clipCurrent
// follow the same rule.
void GraphicsContext::fillCurrent(Qt::FillRule rule) {
    QPainterPath qp = path_.toQPainterPath();
    qp.setFillRule(rule);
    const QBrush brush(state().fill.toQColor());
    paint([&](QPainter& p) { p.fillPath(qp, brush); }, qp.boundingRect());
    beginPath();
}

void GraphicsContext::fillPath() { fillCurrent(Qt::WindingFill); }
void GraphicsContext::eoFillPath() { fillCurrent(Qt::OddEvenFill); }

void GraphicsContext::strokePath() {
    const QPainterPath qp = path_.toQPainterPath();
    const QPen stroke = pen();
    paint([&](QPainter& p) { p.strokePath(qp, stroke); }, strokeReach(qp, stroke));
    beginPath();
}

void GraphicsContext::drawPath(PathDrawingMode mode) {
    const CGPath saved = path_;
    switch (mode) {
    case PathDrawingMode::Fill: fillPath(); break;
    case PathDrawingMode::EOFill: eoFillPath(); break;
    case PathDrawingMode::Stroke: strokePath(); break;
    case PathDrawingMode::FillStroke:
    case PathDrawingMode::EOFillStroke: {
        QPainterPath qp = saved.toQPainterPath();
        qp.setFillRule(mode == PathDrawingMode::EOFillStroke ? Qt::OddEvenFill : Qt::WindingFill);
        const QBrush brush(state().fill.toQColor());
        const QPen stroke = pen();
        // One drawing, so a shadow falls once under fill and stroke together.
        paint(
            [&](QPainter& p) {
                // The fill goes first, so the inner half of the stroke covers its edge.
                p.fillPath(qp, brush);
                p.strokePath(qp, stroke);
            },
            strokeReach(qp, stroke));
        beginPath();
        break;
    }
    }
}

void GraphicsContext::paintShape(const std::function<void(CGPath&)>& add, void (GraphicsContext::*paintPath)()) {
    // Shape helpers leave the path being built alone.
    const CGPath saved = path_;
    beginPath();
    add(path_);
    (this->*paintPath)();
    // The paint method has cleared path_ by now, so the path under construction is put back from
    // the copy.
    path_ = saved;
}

void GraphicsContext::fillRect(const Rect& r) {
    paintShape([&](CGPath& p) { p.addRect(r); }, &GraphicsContext::fillPath);
}

void GraphicsContext::strokeRect(const Rect& r) {
    paintShape([&](CGPath& p) { p.addRect(r); }, &GraphicsContext::strokePath);
}

// Goes around paint() because clearing takes no shadow, alpha or blend mode from the state; the
// CTM and clip still hold. Inside a layer or mask, it clears that surface's image and not the ones
// below.
void GraphicsContext::clearRect(const Rect& r) {
    const QRectF rect = toQt(r);
    QPainter& p = painter();
    if (!p.isActive())
        return;
    p.save();
    p.setWorldTransform(deviceTransform());
    applyClip(p);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(rect, Qt::transparent);
    p.restore();
}

void GraphicsContext::fillEllipseInRect(const Rect& r) {
    paintShape([&](CGPath& p) { p.addEllipseInRect(r); }, &GraphicsContext::fillPath);
}

void GraphicsContext::strokeEllipseInRect(const Rect& r) {
    paintShape([&](CGPath& p) { p.addEllipseInRect(r); }, &GraphicsContext::strokePath);
}

void GraphicsContext::fillBezierPath(const BezierPath& path) {
    const QPainterPath qp = path.toQPainterPath();  // carries the path's winding rule
    const QBrush brush(state().fill.toQColor());
    paint([&](QPainter& p) { p.fillPath(qp, brush); }, qp.boundingRect());
}

// The path's own line settings replace the state's for this one stroke, while the colour still
// comes from the context. They go through a saved state because pen() reads them from there.
void GraphicsContext::strokeBezierPath(const BezierPath& path) {
    saveGState();
    setLineWidth(path.lineWidth());
    setLineCap(path.lineCapStyle());
    setLineJoin(path.lineJoinStyle());
    setMiterLimit(path.miterLimit());
    setLineDash(path.lineDashPhase(), path.lineDash().data(), static_cast<int>(path.lineDash().size()));
    const QPainterPath qp = path.toQPainterPath();
    const QPen stroke = pen();
    paint([&](QPainter& p) { p.strokePath(qp, stroke); }, strokeReach(qp, stroke));
    restoreGState();
}

// --- Clipping ---

void GraphicsContext::intersectClip(const QPainterPath& userPath) {
    State& s = state();
    // Mapped with the CTM in force now. As each call intersects with the clip before it, a clip
    // can shrink but not grow within one state; restoreGState brings the wider one back.
    const QPainterPath device = deviceTransform().map(userPath);
    if (s.hasClip) {
        QPainterPath both = s.clip.intersected(device);
        both.setFillRule(Qt::WindingFill);
        s.clip = both;
    } else {
        s.clip = device;
    }
    s.hasClip = true;
}

void GraphicsContext::clipCurrent(Qt::FillRule rule) {
    QPainterPath qp = path_.toQPainterPath();
    qp.setFillRule(rule);
    intersectClip(qp);
    beginPath();
}

void GraphicsContext::clip() { clipCurrent(Qt::WindingFill); }
void GraphicsContext::eoClip() { clipCurrent(Qt::OddEvenFill); }

void GraphicsContext::clipToRect(const Rect& r) {
    QPainterPath qp;
    qp.addRect(toQt(r));
    intersectClip(qp);
}

void GraphicsContext::clipToBezierPath(const BezierPath& path) { intersectClip(path.toQPainterPath()); }

// Answers the device bounds cut by the clip's bounding box, in user space. Under a rotation this
// is a covering rectangle, larger than the clip itself, and open image masks are not counted. A
// CTM without an inverse, such as a scale of 0, gives kRectNull.
Rect GraphicsContext::clipBoundingBox() const {
    QRectF device = deviceRect();
    if (state().hasClip)
        device = device.intersected(state().clip.boundingRect());
    bool invertible = false;
    const QTransform inverse = deviceTransform().inverted(&invertible);
    if (!invertible)
        return kRectNull;
    const QRectF user = inverse.mapRect(device);
    return makeRect(user.x(), user.y(), user.width(), user.height());
}

// Opens a surface that collects what is drawn from here on. finishMask multiplies it by the mask
// when the current state is restored, the enclosing layer ends or the context is destroyed. A null
// mask image leaves the drawing unmasked.
void GraphicsContext::clipToMask(const Rect& rect, const QImage& maskImage) {
    if (maskImage.isNull())
        return;
    // Grey masks use their level as coverage, others their alpha.
    QImage coverage = maskImage.convertToFormat(QImage::Format_ARGB32);
    // White becomes alpha 255 and shows the drawing, black becomes 0 and hides it.
    if (maskImage.isGrayscale() && !maskImage.hasAlphaChannel()) {
        for (int y = 0; y < coverage.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(coverage.scanLine(y));
            for (int x = 0; x < coverage.width(); ++x)
                row[x] = qRgba(0, 0, 0, qGray(row[x]));
        }
    }
    const QRectF device = deviceRect();
    // Starts out transparent, so whatever is drawn outside rect is masked away.
    auto mask = std::make_unique<QImage>(transparentImage(device.size().toSize()));
    {
        QPainter mp(mask.get());
        mp.setRenderHint(QPainter::SmoothPixmapTransform);
        mp.setWorldTransform(deviceTransform());
        const QRectF target = toQt(rect);
        if (!flipped_) {
            // A local flip keeps the image upright. With device height 100 and an identity CTM, a
            // rect at y = 10 of height 20 has the image's top at user y 30, device y 70, and its
            // bottom at 90.
            mp.translate(target.x(), target.y() + target.height());
            mp.scale(1, -1);
            mp.drawImage(QRectF(0, 0, target.width(), target.height()), coverage);
        } else {
            mp.drawImage(target, coverage);
        }
    }
    Surface s;
    s.image = std::make_unique<QImage>(transparentImage(device.size().toSize()));
    s.ownPainter = std::make_unique<QPainter>(s.image.get());
    s.painter = s.ownPainter.get();
    s.isMask = true;
    s.mask = std::move(mask);
    // A mask set in the initial state has depth 1, and the stack does not shrink below that, so it
    // holds until the destructor.
    s.stateDepth = states_.size();
    surfaces_.push_back(std::move(s));
}

// --- Images and gradients ---

void GraphicsContext::drawImage(const Rect& rect, const QImage& image, const QRectF& source) {
    if (image.isNull())
        return;
    const QRectF target = toQt(rect);
    const QRectF from = source.isNull() ? QRectF(image.rect()) : source;
    const bool upright = !flipped_;
    paint([&](QPainter& p) {
        if (upright) {
            // The same flip as in clipToMask; paint() restores the transform afterwards.
            p.translate(target.x(), target.y() + target.height());
            p.scale(1, -1);
            p.drawImage(QRectF(0, 0, target.width(), target.height()), image, from);
        } else {
            p.drawImage(target, image, from);
        }
    });
}

namespace {

// The device area in user space, as a rectangle that covers it.
QRectF userCover(const QTransform& device, const QRectF& deviceRect, bool* ok) {
    const QTransform inverse = device.inverted(ok);
    return *ok ? inverse.mapRect(deviceRect) : QRectF();
}

} // namespace

void GraphicsContext::drawLinearGradient(const Gradient& g, Point start, Point end, unsigned options) {
    const double dx = end.x - start.x, dy = end.y - start.y, length = std::hypot(dx, dy);
    bool ok = false;
    const QRectF cover = userCover(deviceTransform(), deviceRect(), &ok);
    // Without a length there is no direction, so coinciding points draw nothing even with both
    // options set. A CTM that cannot be inverted draws nothing either.
    if (!ok || !(length > 0) || g.numberOfColorStops() == 0)
        return;
    const QPointF u(dx / length, dy / length), n(-u.y(), u.x()), s(start.x, start.y);
    double t0 = 0, t1 = 0, n0 = 0, n1 = 0;
    bool first = true;
    // Projects the corners of the visible area onto the axis u and its normal n, measured from
    // start, to find how far the band has to reach.
    for (const QPointF& c : {cover.topLeft(), cover.topRight(), cover.bottomLeft(), cover.bottomRight()}) {
        const QPointF d = c - s;
        const double t = d.x() * u.x() + d.y() * u.y(), m = d.x() * n.x() + d.y() * n.y();
        t0 = first ? t : std::min(t0, t);
        t1 = first ? t : std::max(t1, t);
        n0 = first ? m : std::min(n0, m);
        n1 = first ? m : std::max(n1, m);
        first = false;
    }
    // For a gradient from x = 10 to 30 over a visible area from 0 to 100, t0 is -10 and t1 is 90.
    // Without options the band covers 10 to 30, with the first option 0 to 30, with both 0 to 100.
    const double a0 = (options & kGradientDrawsBeforeStartingLocation) ? std::min(t0, 0.0) : 0.0;
    const double a1 = (options & kGradientDrawsAfterEndingLocation) ? std::max(t1, length) : length;
    const QPolygonF band({s + u * a0 + n * n0, s + u * a1 + n * n0, s + u * a1 + n * n1, s + u * a0 + n * n1});
    // Qt's default pad spread continues the end colours past both points, so widening the band is
    // enough to paint them there.
    QLinearGradient brush(s, QPointF(end.x, end.y));
    brush.setStops(g.qtStops());
    paint([&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(brush);
        p.drawPolygon(band);
    });
}

void GraphicsContext::drawRadialGradient(const Gradient& g, Point startCenter, double startRadius,
                                         Point endCenter, double endRadius, unsigned options) {
    bool ok = false;
    const QRectF cover = userCover(deviceTransform(), deviceRect(), &ok);
    if (!ok || g.numberOfColorStops() == 0 || startRadius < 0 || endRadius < 0)
        return;
    QPainterPath area;
    // The options only change the area filled. Concentric circles of radius 10 and 50 leave a ring
    // without options; painting after the end widens it to the whole visible area, and painting
    // before the start fills the hole.
    if (options & kGradientDrawsAfterEndingLocation)
        area.addRect(cover);
    else
        area.addEllipse(QPointF(endCenter.x, endCenter.y), endRadius, endRadius);
    if (!(options & kGradientDrawsBeforeStartingLocation) && startRadius > 0) {
        QPainterPath inner;
        inner.addEllipse(QPointF(startCenter.x, startCenter.y), startRadius, startRadius);
        area = area.subtracted(inner);
    }
    // Qt runs the colours from the focal circle to the outer one, so the start circle goes in as
    // the focal one.
    QRadialGradient brush(QPointF(endCenter.x, endCenter.y), endRadius, QPointF(startCenter.x, startCenter.y),
                          startRadius);
    brush.setStops(g.qtStops());
    paint([&](QPainter& p) { p.fillPath(area, brush); });
}

// --- Transparency layers ---

void GraphicsContext::beginTransparencyLayer() {
    // Read before saveGState, which may reallocate the stack and leave s dangling; inner is
    // fetched afresh for that reason.
    const State& s = state();
    Surface layer;
    layer.alpha = s.alpha;
    layer.blend = s.blend;
    layer.hasShadow = s.hasShadow;
    layer.shadow = s.shadow;
    layer.image = std::make_unique<QImage>(transparentImage(deviceRect().size().toSize()));
    layer.ownPainter = std::make_unique<QPainter>(layer.image.get());
    layer.painter = layer.ownPainter.get();
    saveGState();
    State& inner = state();
    // Reset inside the layer, so that the captured alpha, blend mode and shadow act once on the
    // finished group and not on each drawing in it.
    inner.alpha = 1;
    inner.blend = BlendMode::Normal;
    inner.hasShadow = false;
    // Taken after saveGState, so it counts that state: begun with one state, the layer has depth
    // 2, and restoreGState refuses to go below 2 until the layer ends.
    layer.stateDepth = states_.size();
    surfaces_.push_back(std::move(layer));
}

void GraphicsContext::endTransparencyLayer() {
    // Find the innermost transparency layer; finish masks opened inside it first.
    if (surfaces_.size() <= 1)
        return;
    std::size_t index = surfaces_.size() - 1;
    while (index > 0 && surfaces_[index].isMask)
        --index;
    // Masks alone, with no layer open, are left as they are.
    if (index == 0)
        return;
    const std::size_t depth = surfaces_[index].stateDepth;
    // Drops states the caller left unrestored; masks tied to them finish into the layer on the
    // way. It stops at depth because layerFloor() does.
    while (states_.size() > depth)
        restoreGState();
    while (surfaces_.size() - 1 > index)
        finishMask();  // masks set at the layer's own level end with it
    Surface layer = std::move(surfaces_.back());
    surfaces_.pop_back();
    layer.painter->end();
    // The outer state is on top from here, so applyClip uses the clip in force before the layer.
    // Both stacks are popped before the early return, which keeps them balanced when there is
    // nothing to paint on.
    states_.pop_back();  // the state saved at begin
    QPainter& p = painter();
    if (!p.isActive() || layer.image->isNull())
        return;
    p.save();
    p.resetTransform();
    applyClip(p);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.setCompositionMode(toQt(layer.blend));
    p.setOpacity(layer.alpha);
    if (layer.hasShadow) {
        // Cast from the layer's combined alpha, so overlapping shapes in it share one shadow,
        // which lies beneath the layer's image.
        const QImage cast = shadowImage(*layer.image, layer.shadow);
        const Size off = layer.shadow.shadowOffset();
        p.drawImage(QPointF(off.width, flipped_ ? off.height : -off.height), cast);
    }
    p.drawImage(0, 0, *layer.image);
    p.restore();
}

} // namespace cg
