#include "platform/ca/render/RenderBuilder.h"

#include "platform/ca/EmitterLayer.h"
#include "platform/ca/Filter.h"
#include "platform/ca/GradientLayer.h"
#include "platform/ca/ReplicatorLayer.h"
#include "platform/ca/ShapeLayer.h"
#include "platform/ca/TextLayer.h"
#include "platform/ca/render/BlurFilter.h"
#include "platform/ca/render/RenderContent.h"
#include "platform/ca/render/RenderTransform.h"
#include "platform/cg/BezierPath.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <typeinfo>

namespace ca::render {
namespace {

cg::Point anchorInBounds(const Layer& layer)
{
    const cg::Rect b = layer.bounds();
    return {b.origin.x + layer.anchorPoint().x * b.size.width, b.origin.y + layer.anchorPoint().y * b.size.height};
}

} // namespace

cg::Transform3D Builder::localMatrix(const Layer& layer)
{
    const cg::Point a = anchorInBounds(layer);
    const cg::Point p = layer.position();
    cg::Transform3D m = cg::Transform3D::makeTranslation(-a.x, -a.y, -layer.anchorPointZ());
    if (!layer.transform().isIdentity()) {
        m = cg::concat(m, layer.transform());
    }
    return cg::concat(m, cg::Transform3D::makeTranslation(p.x, p.y, layer.zPosition()));
}

namespace {

// A transform applied about the layer's anchor point.
cg::Transform3D aboutAnchor(const Layer& layer, const cg::Transform3D& t)
{
    if (t.isIdentity()) {
        return t;
    }
    const cg::Point a = anchorInBounds(layer);
    return cg::concat(cg::concat(cg::Transform3D::makeTranslation(-a.x, -a.y, 0), t),
                      cg::Transform3D::makeTranslation(a.x, a.y, 0));
}

} // namespace

// The filters and shadow a layer draws with; a member of the builder's per-layer pass, so it
// lives outside the anonymous namespace.
struct LayerEffects {
    std::vector<std::shared_ptr<Filter>> blurs;     // of the layer's own group
    std::vector<std::shared_ptr<Filter>> backdrops; // of what lies behind the layer
    bool shadow = false;
    bool shadowNeedsGroup = false;
};

namespace {

bool isFinite(const cg::Transform3D& m)
{
    for (double v : {m.m11, m.m12, m.m13, m.m14, m.m21, m.m22, m.m23, m.m24, m.m31, m.m32, m.m33, m.m34, m.m41,
                     m.m42, m.m43, m.m44}) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

double deviceScaleOf(const QTransform& q)
{
    const double det = std::abs(q.m11() * q.m22() - q.m12() * q.m21());
    const double w = std::abs(q.m33()) > 1e-12 ? std::abs(q.m33()) : 1;
    return std::sqrt(det) / w;
}

std::optional<BlurStep::Type> blurType(const QString& type)
{
    // Both the short names and the image-filter names reach here from documents.
    if (type == QLatin1String("gaussianBlur") || type == QLatin1String("CIGaussianBlur")) {
        return BlurStep::Type::Gaussian;
    }
    if (type == QLatin1String("motionBlur") || type == QLatin1String("CIMotionBlur")) {
        return BlurStep::Type::Motion;
    }
    if (type == QLatin1String("zoomBlur") || type == QLatin1String("CIZoomBlur")) {
        return BlurStep::Type::Zoom;
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<Filter>> enabledBlurs(const ns::Array& filters)
{
    std::vector<std::shared_ptr<Filter>> blurs;
    for (const ns::Value& v : filters) {
        auto filter = v.toObjectOf<Filter>();
        if (filter && filter->isEnabled() && blurType(filter->type())) {
            blurs.push_back(std::move(filter));
        }
    }
    return blurs;
}

LayerEffects effectsOf(const Layer& layer)
{
    LayerEffects e;
    e.blurs = enabledBlurs(layer.filters());
    e.backdrops = enabledBlurs(layer.backgroundFilters());
    e.shadow = layer.shadowOpacity() > 0 && layer.shadowColor().alpha > 0;
    e.shadowNeedsGroup = e.shadow && !layer.shadowPath();
    return e;
}

// A zoom blur's centre in the layer's space: "inputCenter" as a point or as two numbers, or
// its coordinates one by one, else `fallback`.
QPointF zoomCenter(const Filter& filter, QPointF fallback)
{
    const auto& inputs = filter.inputs();
    if (auto it = inputs.find(QStringLiteral("inputCenter")); it != inputs.end()) {
        if (it->second.kind() == ns::ValueKind::Point) {
            const cg::Point p = it->second.toPoint();
            fallback = QPointF(p.x, p.y);
        } else if (const ns::Array& xy = it->second.toArray(); xy.size() >= 2) {
            fallback = QPointF(xy[0].toDouble(), xy[1].toDouble()); // a vector of coordinates
        }
    }
    return {filter.inputDouble(QStringLiteral("inputCenterX"), fallback.x()),
            filter.inputDouble(QStringLiteral("inputCenterY"), fallback.y())};
}

// The filters' inputs in device pixels for a layer placed by `q`; steps that would change
// nothing (zero, negative or non-finite inputs) are left out, and so are those beyond the
// first kMaxBlurSteps (`capped` tells).
std::vector<BlurStep> resolveBlurs(const std::vector<std::shared_ptr<Filter>>& filters, const QTransform& q,
                                   QPointF center, bool& capped)
{
    const double scale = deviceScaleOf(q);
    std::vector<BlurStep> steps;
    for (const auto& f : filters) {
        BlurStep step;
        step.type = *blurType(f->type());
        switch (step.type) {
        case BlurStep::Type::Gaussian:
            step.radius = f->inputDouble(QStringLiteral("inputRadius"), 10) * scale;
            break;
        case BlurStep::Type::Motion: {
            step.radius = f->inputDouble(QStringLiteral("inputRadius"), 20) * scale;
            // The angle is the layer's; the device is y-down, the layer y-up unless flipped.
            const double angle = f->inputDouble(QStringLiteral("inputAngle"), 0);
            const QPointF dir = q.map(QPointF(std::cos(angle), std::sin(angle))) - q.map(QPointF(0, 0));
            step.angle = std::atan2(-dir.y(), dir.x());
            break;
        }
        case BlurStep::Type::Zoom:
            step.radius = f->inputDouble(QStringLiteral("inputAmount"), 20) * scale;
            step.center = q.map(zoomCenter(*f, center));
            break;
        }
        if (!hasEffect(step)) {
            continue;
        }
        if (int(steps.size()) == kMaxBlurSteps) {
            capped = true;
            break;
        }
        steps.push_back(step);
    }
    return steps;
}

// The blend mode a layer's compositing filter names: a name string or a filter whose type is
// one, in either naming ("multiplyBlendMode" or "CIMultiplyBlendMode").
std::optional<BlendMode> blendModeNamed(QString name)
{
    if (name.size() > 2 && name.startsWith(QLatin1String("CI")) && name.at(2).isUpper()) {
        name = name.mid(2);
        name[0] = name.at(0).toLower();
    }
    using M = QPainter::CompositionMode;
    static const std::pair<const char*, BlendMode> kModes[] = {
        {"sourceOverCompositing", {M::CompositionMode_SourceOver}},
        {"normalBlendMode", {M::CompositionMode_SourceOver}},
        {"additionCompositing", {M::CompositionMode_Plus}},
        {"sourceInCompositing", {M::CompositionMode_SourceIn}},
        {"sourceOutCompositing", {M::CompositionMode_SourceOut}},
        {"sourceAtopCompositing", {M::CompositionMode_SourceAtop}},
        {"multiplyCompositing", {M::CompositionMode_Multiply}},
        {"minimumCompositing", {M::CompositionMode_Darken}},
        {"maximumCompositing", {M::CompositionMode_Lighten}},
        {"multiplyBlendMode", {M::CompositionMode_Multiply}},
        {"screenBlendMode", {M::CompositionMode_Screen}},
        {"overlayBlendMode", {M::CompositionMode_Overlay}},
        {"darkenBlendMode", {M::CompositionMode_Darken}},
        {"lightenBlendMode", {M::CompositionMode_Lighten}},
        {"colorDodgeBlendMode", {M::CompositionMode_ColorDodge}},
        {"colorBurnBlendMode", {M::CompositionMode_ColorBurn}},
        {"softLightBlendMode", {M::CompositionMode_SoftLight}},
        {"hardLightBlendMode", {M::CompositionMode_HardLight}},
        {"differenceBlendMode", {M::CompositionMode_Difference}},
        {"exclusionBlendMode", {M::CompositionMode_Exclusion}},
        {"hueBlendMode", {M::CompositionMode_SourceOver, HslMode::Hue}},
        {"saturationBlendMode", {M::CompositionMode_SourceOver, HslMode::Saturation}},
        {"colorBlendMode", {M::CompositionMode_SourceOver, HslMode::Color}},
        {"luminosityBlendMode", {M::CompositionMode_SourceOver, HslMode::Luminosity}},
    };
    for (const auto& [key, mode] : kModes) {
        if (name == QLatin1String(key)) {
            return mode;
        }
    }
    return std::nullopt;
}

BlendMode compositingModeOf(const Layer& layer)
{
    const ns::Value value = layer.compositingFilter();
    if (value.isNilOrNull()) {
        return {};
    }
    QString name;
    if (value.kind() == ns::ValueKind::String) {
        name = value.toString();
    } else if (const auto filter = value.toObjectOf<Filter>()) {
        if (!filter->isEnabled()) {
            return {};
        }
        name = filter->type();
    }
    if (const auto mode = blendModeNamed(name)) {
        return *mode;
    }
    if (name.isEmpty()) {
        return {}; // a value that names nothing
    }
    static std::atomic<bool> logged{false};
    if (!logged.exchange(true)) {
        spdlog::info("Compositing filter \"{}\" is not a blend mode the renderer knows; such layers are drawn "
                     "normally", name.toStdString());
    }
    return {};
}

// An image item that covers whole device pixels one to one, as a group's image does: a blend
// item can take its image as it is.
bool isPixelAligned(const RenderItem& item)
{
    const QRectF whole(item.image.rect());
    return item.kind == RenderItem::Kind::Image && !item.image.isNull() && item.transform.isIdentity() &&
           item.mode == QPainter::CompositionMode_SourceOver && item.source == whole &&
           item.target.size() == whole.size() && QPointF(item.target.toAlignedRect().topLeft()) == item.target.topLeft();
}

// A mask that only cuts a shape out can clip instead of going through an offscreen image.
// Answers the shape in the mask's own bounds space.
std::optional<CachedPath> maskAsClip(const Layer& mask, Renderer::Caches& caches)
{
    if (mask.isHidden() || mask.opacity() < 1 || !mask.sublayers().empty() || mask.mask() || mask.contents() ||
        !mask.filters().empty() || (mask.shadowOpacity() > 0) || mask.borderWidth() > 0) {
        return std::nullopt;
    }
    if (const auto* shape = dynamic_cast<const ShapeLayer*>(&mask)) {
        if (mask.backgroundColor().alpha > 0 || shape->strokeColor().alpha > 0 || shape->fillColor().alpha < 1 ||
            !shape->path()) {
            return std::nullopt;
        }
        const bool evenOdd = shape->fillRule() == kFillRuleEvenOdd;
        const PathRef& ref = shape->path();
        const cg::BezierPath& path = *ref;
        const std::uint64_t key = caches.pathKey(ref, [&] { return pathKey(path); });
        return caches.path(KeyHasher().add(key).add(std::uint64_t(evenOdd ? 0x3e : 0x3f)).value(), [&] {
            QPainterPath p = path.toQPainterPath();
            p.setFillRule(evenOdd ? Qt::OddEvenFill : Qt::WindingFill);
            return p;
        });
    }
    if (typeid(mask) == typeid(Layer) && mask.backgroundColor().alpha >= 1) {
        const QRectF r = boundsRect(mask);
        return caches.path(KeyHasher().add(std::uint64_t(0x3d)).add(r.x()).add(r.y()).add(r.width()).add(r.height())
                               .add(mask.cornerRadius()).value(),
                           [&] { return roundedRectPath(r, mask.cornerRadius()); });
    }
    return std::nullopt;
}

std::shared_ptr<const ClipChain> pushClip(const std::shared_ptr<const ClipChain>& parent, const QTransform& q,
                                          QPainterPath path, const QRect& frame)
{
    auto c = std::make_shared<ClipChain>();
    c->parent = parent;
    c->transform = q;
    c->path = std::move(path);
    c->deviceBounds = devicePixels(q.mapRect(c->path.boundingRect()), frame);
    if (parent) {
        c->deviceBounds &= parent->deviceBounds;
    }
    return c;
}

// Whether the layer shows its back: its mapping onto the device turns the other way round
// than the root's does.
bool facesAway(const QTransform& layer, const cg::Transform3D& planeToDevice)
{
    const QTransform root = planeToDevice.toQTransform();
    const double a = layer.m11() * layer.m22() - layer.m12() * layer.m21();
    const double b = root.m11() * root.m22() - root.m12() * root.m21();
    return a * b < 0;
}

bool hasVisibleSublayers(const std::vector<std::shared_ptr<Layer>>& sublayers)
{
    return std::any_of(sublayers.begin(), sublayers.end(),
                       [](const auto& s) { return s && !s->isHidden() && s->opacity() > 0; });
}

Tint instanceTint(const ReplicatorLayer& r, int i)
{
    const cg::Color c = r.instanceColor();
    auto at = [&](double base, double offset) { return std::clamp(base + i * offset, 0.0, 1.0); };
    return {at(c.red, r.instanceRedOffset()), at(c.green, r.instanceGreenOffset()), at(c.blue, r.instanceBlueOffset()),
            at(c.alpha, r.instanceAlphaOffset())};
}

} // namespace

// One layer on its way into the display list: what each phase of drawing it decides for the
// phases after it.
struct Builder::LayerPass {
    LayerPass(const Layer& l, const Placement& w, RenderList& o, int d) : layer(l), where(w), out(o), depth(d) {}

    const Layer& layer;
    const Placement& where;
    RenderList& out;
    int depth;

    // Placement.
    double localTime = 0;
    cg::Transform3D layerDevice; // bounds space → device, flattened
    QTransform q;                // the same, for the painter
    QRectF bounds;               // the layer's own space
    bool drawable = true;        // false: the layer reaches behind the eye; its sublayers still draw

    // Effects and offscreen group.
    LayerEffects effects;
    std::shared_ptr<Layer> mask;
    std::optional<CachedPath> maskClip;  // the mask as a plain shape that clips
    std::optional<CachedPath> maskShape; // that shape in the layer's space, for its own fills
    BlendMode mode;
    bool blended = false;
    bool needsGroup = false;
    // A blend mode without a group: the layer's own items are collected first, since several
    // of them still need one image to blend as a whole (see blendOwnItems).
    bool blendItems = false;
    // A layer at an opacity below one whose own drawing has pieces that overlap (a fill and
    // its stroke): the pieces are collected and composited as one picture, as a blended
    // layer's are, so the overlap does not show darker.
    bool ownItemsAsOne = false;
    std::shared_ptr<const ClipChain> contentClip; // the inner clip without the mask's
    Placement inner;                              // what content and sublayers draw through
    double layerOpacity = 1;
    double pictureOpacity = 1; // of the items that make up the layer's picture
    RenderList groupList;      // the group's content, or a blended layer's own items
    RenderList pictureList;    // a blended layer's whole picture, shadow included

    // Where content, sublayers and border go.
    RenderList& target() { return needsGroup || blendItems ? groupList : out; }
    // Where the shadow and the group's image go.
    RenderList& picture() { return blended ? pictureList : out; }
};

Builder::Builder(Renderer::Caches& caches, FrameBudget& budget, RenderStats& stats, const QRect& frame, bool flipped)
    : caches_(caches), budget_(budget), stats_(stats), frame_(frame), flipped_(flipped)
{
}

cg::Transform3D Builder::rootDevice(double scale, int pixelHeight, bool flipped)
{
    cg::Transform3D m = cg::Transform3D::makeScale(scale, flipped ? scale : -scale, 1);
    if (!flipped) {
        m.m42 = pixelHeight;
    }
    return m;
}

bool Builder::takeAll(std::atomic<qint64>& pool, qint64 want, const char* what)
{
    const qint64 granted = FrameBudget::take(pool, want);
    if (granted < want) {
        pool += granted; // all or nothing: give back the part
        stats_.overBudget = true;
        caches_.reportOverBudget(what);
        return false;
    }
    return true;
}

bool Builder::takeBlurWork(qint64 samples)
{
    return takeAll(budget_.blurSamples, samples, "blur work");
}

bool Builder::takeOffscreen(const QRect& area)
{
    if (!takeAll(budget_.offscreenPixels, qint64(area.width()) * area.height(), "offscreen images")) {
        return false;
    }
    ++stats_.offscreens;
    return true;
}

const std::vector<std::shared_ptr<Layer>>& Builder::sublayersOf(const Layer& layer) const
{
    return &layer == splitRoot_ ? *splitSublayers_ : layer.sublayers();
}

void Builder::drawRootInParallel(const Layer& root, const std::vector<std::shared_ptr<Layer>>& sublayers,
                                 const Placement& where, double parentTime, RenderList& out)
{
    splitRoot_ = &root;
    splitSublayers_ = &sublayers;
    drawLayer(root, where, parentTime, out, 0);
    splitRoot_ = nullptr;
    splitSublayers_ = nullptr;
}

QImage Builder::rasterizeOffscreen(const RenderList& list, const QRect& area)
{
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return image;
    }
    RasterOptions options;
    options.origin = area.topLeft();
    options.bands = area.height() > 256 && list.items().size() > 4 ? 0 : 1;
    rasterize(list, image, options);
    return image;
}

// A layer is drawn in phases, in the order Renderer.h gives: background filters and a shadow
// path's shadow under everything else, then background, contents, sublayers and border, and
// last the group's mask, filters and shadow under its image, or the blend of its picture.
void Builder::drawLayer(const Layer& layer, const Placement& where, double parentTime, RenderList& out, int depth)
{
    LayerPass pass(layer, where, out, depth);
    if (!placeLayer(pass, parentTime)) {
        return;
    }
    if (!beginEffects(pass)) {
        return;
    }
    drawContent(pass);
    drawSublayerTree(pass);
    drawLayerBorder(pass);
    finishEffects(pass);
}

bool Builder::placeLayer(LayerPass& pass, double parentTime)
{
    const Layer& layer = pass.layer;
    const Placement& where = pass.where;
    if (layer.isHidden() || layer.opacity() <= 0 || where.opacity <= 0) {
        return false;
    }
    if (pass.depth > kMaxDepth) {
        stats_.overBudget = true;
        caches_.reportOverBudget("layer nesting");
        return false;
    }
    pass.localTime = layer.localTimeFromParent(parentTime);
    pass.layerDevice = cg::concat(flattened(where.toPlane), where.planeToDevice);
    pass.bounds = boundsRect(layer);
    const QRectF& bounds = pass.bounds;
    if (!isFinite(pass.layerDevice) || !std::isfinite(bounds.x()) || !std::isfinite(bounds.y()) ||
        !std::isfinite(bounds.width()) || !std::isfinite(bounds.height())) {
        return false; // a document with non-finite geometry draws the rest of its layers
    }
    pass.q = pass.layerDevice.toQTransform();
    // Geometry reaching behind the eye has no sensible projection: leave the layer out.
    pass.drawable = !pass.q.isAffine() ? isInFront(pass.layerDevice, bounds) : true;
    return layer.isDoubleSided() || !facesAway(pass.q, where.planeToDevice);
}

namespace {

// Whether a layer's own drawing is made of more than one piece that may overlap: a
// background, a border, an image, a shape's fill and its stroke.
bool drawsOverlappingPieces(const Layer& layer)
{
    int pieces = 0;
    pieces += layer.backgroundColor().alpha > 0;
    pieces += layer.borderWidth() > 0 && layer.borderColor().alpha > 0;
    pieces += layer.contents() != nullptr;
    if (const auto* shape = dynamic_cast<const ShapeLayer*>(&layer); shape && shape->path()) {
        pieces += shape->fillColor().alpha > 0;
        pieces += shape->lineWidth() > 0 && shape->strokeColor().alpha > 0;
    } else if (dynamic_cast<const GradientLayer*>(&layer) || dynamic_cast<const TextLayer*>(&layer)) {
        ++pieces;
    }
    return pieces > 1;
}

} // namespace

bool Builder::beginEffects(LayerPass& pass)
{
    const Layer& layer = pass.layer;
    const Placement& where = pass.where;
    pass.effects = effectsOf(layer);
    pass.mask = layer.mask();
    if (pass.mask) {
        pass.maskClip = maskAsClip(*pass.mask, caches_);
    }
    const bool sublayersShown = hasVisibleSublayers(sublayersOf(layer));
    pass.mode = compositingModeOf(layer);
    pass.blended = !pass.mode.isNormal();
    pass.needsGroup = (layer.opacity() < 1 && sublayersShown) || (pass.mask && !pass.maskClip) ||
                      pass.effects.shadowNeedsGroup || !pass.effects.blurs.empty() ||
                      (pass.blended && sublayersShown);
    pass.ownItemsAsOne = !pass.needsGroup && !pass.blended && layer.opacity() < 1 && drawsOverlappingPieces(layer);
    pass.blendItems = (pass.blended || pass.ownItemsAsOne) && !pass.needsGroup;

    if (!clipLayer(pass)) {
        return false;
    }
    pass.inner.toPlane = where.toPlane;
    pass.inner.planeToDevice = where.planeToDevice;
    pass.inner.opacity = pass.needsGroup || pass.blendItems ? 1 : where.opacity * layer.opacity();
    pass.inner.tint = where.tint;
    // A blend mode applies to the layer's whole picture, its shadow included: the shadow and
    // the group's image (or own items) are collected at full opacity and composited as one.
    // Blending the shadow on its own would blend the content over a blended shadow instead.
    pass.layerOpacity = where.opacity * layer.opacity();
    pass.pictureOpacity = pass.blended ? 1 : pass.layerOpacity;
    if (pass.drawable) {
        drawUnderLayer(pass);
    }
    return true;
}

bool Builder::clipLayer(LayerPass& pass)
{
    // What the layer's content and sublayers draw through.
    const Layer& layer = pass.layer;
    std::shared_ptr<const ClipChain> innerClip = pass.needsGroup ? nullptr : pass.where.clip;
    if (layer.masksToBounds()) {
        innerClip = pushClip(innerClip, pass.q, roundedRectPath(pass.bounds, layer.cornerRadius()), frame_);
    }
    pass.contentClip = innerClip;
    if (pass.maskClip) {
        const cg::Transform3D maskLocal = Builder::localMatrix(*pass.mask);
        innerClip = pushClip(innerClip, cg::concat(maskLocal, pass.layerDevice).toQTransform(), *pass.maskClip->path,
                             frame_);
        if (maskLocal.isAffine()) {
            // The layer's own fills can take the mask's shape directly.
            const QTransform toLayer = maskLocal.toQTransform();
            if (toLayer.isIdentity()) {
                pass.maskShape = pass.maskClip;
            } else {
                const QPainterPath mapped = toLayer.map(*pass.maskClip->path);
                pass.maskShape = CachedPath{std::make_shared<QPainterPath>(mapped), mapped.boundingRect()};
            }
        }
    }
    if (innerClip && innerClip->deviceBounds.isEmpty()) {
        return false;
    }
    pass.inner.clip = std::move(innerClip);
    return true;
}

void Builder::drawUnderLayer(LayerPass& pass)
{
    if (!pass.effects.backdrops.empty()) {
        std::shared_ptr<const ClipChain> backdropClip = pass.where.clip;
        if (pass.maskClip) {
            const QTransform maskDevice = cg::concat(Builder::localMatrix(*pass.mask), pass.layerDevice).toQTransform();
            backdropClip = pushClip(backdropClip, maskDevice, *pass.maskClip->path, frame_);
        }
        drawBackdrop(pass.layer, pass.q, pass.effects.backdrops, pass.layerOpacity, backdropClip, pass.out);
    }
    if (pass.effects.shadow && !pass.effects.shadowNeedsGroup) {
        drawPathShadow(pass);
    }
}

void Builder::drawPathShadow(LayerPass& pass)
{
    const Layer& layer = pass.layer;
    RenderList shadowList;
    ContentTarget t;
    const cg::Size offset = layer.shadowOffset();
    t.device = QTransform::fromTranslate(offset.width, offset.height) * pass.q;
    t.tint = pass.where.tint;
    t.frame = frame_.adjusted(-frame_.width(), -frame_.height(), frame_.width(), frame_.height());
    t.caches = &caches_;
    t.out = &shadowList;
    const QPainterPath shadowPath = layer.shadowPath()->toQPainterPath();
    t.addFill(CachedPath{std::make_shared<QPainterPath>(shadowPath), shadowPath.boundingRect()},
              toQColor(layer.shadowColor(), pass.where.tint));
    const double radius = layer.shadowRadius() * deviceScaleOf(pass.q);
    const int margin = gaussianMargin(radius);
    const QRect area = shadowList.bounds().adjusted(-margin, -margin, margin, margin) &
                       frame_.adjusted(-margin, -margin, margin, margin);
    if (area.isEmpty() || !takeOffscreen(area)) {
        return;
    }
    QImage image = rasterizeOffscreen(shadowList, area);
    gaussianBlur(image, radius, (frame_ & area).translated(-area.topLeft())); // what the frame shows
    RenderItem item;
    item.kind = RenderItem::Kind::Image;
    item.image = image;
    item.target = QRectF(area);
    item.source = QRectF(image.rect());
    item.opacity = pass.pictureOpacity * layer.shadowOpacity();
    item.clip = pass.where.clip;
    item.deviceBounds = area & frame_;
    pass.picture().add(std::move(item));
}

ContentTarget Builder::targetOf(LayerPass& pass)
{
    ContentTarget t;
    t.device = pass.q;
    t.opacity = pass.inner.opacity;
    t.tint = pass.inner.tint;
    t.clip = pass.inner.clip;
    t.frame = frame_;
    t.flipped = flipped_;
    t.caches = &caches_;
    t.budget = &budget_;
    t.stats = &stats_;
    t.out = &pass.target();
    return t;
}

ContentTarget Builder::contentTargetOf(LayerPass& pass)
{
    ContentTarget t = targetOf(pass);
    if (pass.maskShape) {
        // Fills take the mask's shape themselves; what cannot is clipped by it.
        t.clip = pass.contentClip;
        t.maskShape = &*pass.maskShape;
        t.maskClip = pass.inner.clip;
    }
    t.placement = &pass.where;
    return t;
}

void Builder::drawContent(LayerPass& pass)
{
    if (!pass.drawable) {
        return;
    }
    const Layer& layer = pass.layer;
    const ContentTarget t = contentTargetOf(pass);
    drawBackground(layer, t);
    drawImageContents(layer, t);
    if (const auto* shape = dynamic_cast<const ShapeLayer*>(&layer)) {
        drawShape(*shape, t, shape->strokesAboveSublayers() ? ShapePaint::Fill : ShapePaint::FillAndStroke);
    } else if (const auto* text = dynamic_cast<const TextLayer*>(&layer)) {
        drawText(*text, t);
    } else if (const auto* gradient = dynamic_cast<const GradientLayer*>(&layer)) {
        drawGradient(*gradient, t);
    } else if (const auto* emitter = dynamic_cast<const EmitterLayer*>(&layer)) {
        drawParticles(*emitter, pass.localTime, t);
    }
}

void Builder::drawSublayerTree(LayerPass& pass)
{
    if (dynamic_cast<const ReplicatorLayer*>(&pass.layer)) {
        drawReplicas(pass.layer, pass.inner, pass.layerDevice, pass.localTime, pass.target(), pass.depth);
    } else {
        drawSublayers(pass.layer, pass.inner, pass.layerDevice, pass.localTime, pass.target(), pass.depth);
    }
}

void Builder::drawLayerBorder(LayerPass& pass)
{
    if (const auto* shape = dynamic_cast<const ShapeLayer*>(&pass.layer);
        pass.drawable && shape && shape->strokesAboveSublayers()) {
        drawShape(*shape, contentTargetOf(pass), ShapePaint::Stroke);
    }
    if (pass.drawable && pass.layer.borderWidth() > 0) {
        drawBorder(pass.layer, targetOf(pass));
    }
}

void Builder::finishEffects(LayerPass& pass)
{
    if (pass.blendItems) {
        pass.pictureList.append(std::move(pass.groupList));
    } else if (pass.needsGroup && !pass.groupList.isEmpty()) {
        drawGroup(pass);
    }
    if (pass.blended || pass.ownItemsAsOne) {
        blendOwnItems(std::move(pass.pictureList), pass.layerOpacity, pass.mode, pass.out);
    }
}

void Builder::drawGroup(LayerPass& pass)
{
    // One image, then mask, filters and shadow, then composited with the opacity.
    const Layer& layer = pass.layer;
    const double scale = deviceScaleOf(pass.q);
    const cg::Point anchor = anchorInBounds(layer);
    bool capped = false;
    const std::vector<BlurStep> blurs = resolveBlurs(pass.effects.blurs, pass.q, QPointF(anchor.x, anchor.y), capped);
    if (capped) {
        stats_.overBudget = true;
        caches_.reportOverBudget("blur filters");
    }
    int margin = 0;
    for (const BlurStep& step : blurs) {
        margin += blurMargin(step);
    }
    const bool shadow = pass.effects.shadowNeedsGroup;
    const int shadowMargin = shadow ? gaussianMargin(layer.shadowRadius() * scale) : 0;
    const QRect reach = frame_.adjusted(-margin - shadowMargin, -margin - shadowMargin, margin + shadowMargin,
                                        margin + shadowMargin);
    const QRect area = pass.groupList.bounds().adjusted(-margin, -margin, margin, margin) & reach;
    if (area.isEmpty()) {
        return;
    }
    if (!takeOffscreen(area)) {
        // Degraded: the content without its group effect.
        for (RenderItem item : pass.groupList.items()) {
            item.opacity *= pass.pictureOpacity;
            pass.picture().add(std::move(item));
        }
        return;
    }
    QImage image = rasterizeOffscreen(pass.groupList, area);
    if (pass.mask && !pass.maskClip) {
        maskGroup(pass, image, area);
    }
    // The image reaches beyond the frame by the blurs' spread, but only what the frame shows
    // needs filtering: the frame itself and, for a shadow, the part that its offset brings
    // into the frame; each step as far out as the steps after it still read. A sampled blur
    // of a huge radius would otherwise cost its samples over the whole margin.
    const cg::Size shadowOffset = layer.shadowOffset();
    const QPointF shift =
        shadow ? pass.q.map(QPointF(shadowOffset.width, shadowOffset.height)) - pass.q.map(QPointF(0, 0)) : QPointF();
    QRect seen = frame_;
    if (shadow) {
        const QRectF shadowSeen = QRectF(frame_.adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin));
        seen |= devicePixels(shadowSeen.translated(-shift), area);
    }
    applyBlurs(image, blurs, area.topLeft(), blurRegions(blurs, seen, area),
               [this](qint64 samples) { return takeBlurWork(samples); });
    if (shadow) {
        drawGroupShadow(pass, image, area, shift);
    }
    RenderItem item;
    item.kind = RenderItem::Kind::Image;
    item.image = image;
    item.target = QRectF(area);
    item.source = QRectF(image.rect());
    item.opacity = pass.pictureOpacity;
    item.clip = pass.where.clip;
    item.smooth = false;
    item.deviceBounds = area & frame_;
    pass.picture().add(std::move(item));
}

void Builder::maskGroup(LayerPass& pass, QImage& image, const QRect& area)
{
    RenderList maskList;
    Placement m;
    m.toPlane = Builder::localMatrix(*pass.mask);
    m.planeToDevice = pass.layerDevice;
    drawLayer(*pass.mask, m, pass.localTime, maskList, pass.depth + 1);
    const QImage alpha = rasterizeOffscreen(maskList, area);
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.drawImage(0, 0, alpha);
}

void Builder::drawGroupShadow(LayerPass& pass, const QImage& image, const QRect& area, QPointF shift)
{
    // The shadow's pixels that its offset brings into the frame.
    const QRect shown = devicePixels(QRectF(frame_).translated(-shift), area);
    if (shown.isEmpty()) {
        return;
    }
    const Layer& layer = pass.layer;
    const QColor colour = toQColor(layer.shadowColor(), pass.where.tint);
    const double radius = layer.shadowRadius() * deviceScaleOf(pass.q);
    const QRect only = shown.translated(-area.topLeft());
    // The blur costs far more than reading the group's pixels: the same picture with the same
    // shadow (rows that look alike, a frame where nothing moved) is blurred once.
    render::KeyHasher key;
    key.add(std::uint64_t(0x73686164u)) // shadow images apart from the other cached images
        .add(std::uint64_t(qHashBits(image.constBits(), size_t(image.sizeInBytes()))))
        .add(std::uint64_t(image.width()))
        .add(std::uint64_t(image.height()))
        .add(std::uint64_t(image.bytesPerLine()))
        .add(std::uint64_t(image.format()))
        .add(std::uint64_t(colour.rgba64()))
        .add(radius)
        .add(std::uint64_t(only.x()))
        .add(std::uint64_t(only.y()))
        .add(std::uint64_t(only.width()))
        .add(std::uint64_t(only.height()));
    const QImage shadow = caches_.image(key.value(), [&] {
        QImage made(image.size(), QImage::Format_ARGB32_Premultiplied);
        made.fill(colour);
        {
            QPainter p(&made);
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, image);
        }
        gaussianBlur(made, radius, only);
        return made;
    });
    RenderItem item;
    item.kind = RenderItem::Kind::Image;
    item.image = shadow;
    item.target = QRectF(area).translated(shift);
    item.source = QRectF(shadow.rect());
    item.opacity = pass.pictureOpacity * layer.shadowOpacity();
    item.clip = pass.where.clip;
    item.deviceBounds = devicePixels(item.target, frame_);
    pass.picture().add(std::move(item));
}

void Builder::drawBackdrop(const Layer& layer, const QTransform& q, const std::vector<std::shared_ptr<Filter>>& filters,
                           double opacity, std::shared_ptr<const ClipChain> clip, RenderList& out)
{
    const QRectF bounds = boundsRect(layer);
    if (bounds.isEmpty()) {
        return;
    }
    auto effect = std::make_shared<BackdropEffect>();
    bool capped = false;
    effect->steps = resolveBlurs(filters, q, bounds.center(), capped);
    if (capped) {
        stats_.overBudget = true;
        caches_.reportOverBudget("blur filters");
    }
    if (effect->steps.empty()) {
        return; // nothing would change: no barrier either
    }
    for (const BlurStep& step : effect->steps) {
        effect->margin += blurMargin(step);
    }
    // The region has the shape of the layer's background, rounded corners included, placed
    // through the layer's whole transform.
    auto region = std::make_shared<QPainterPath>(q.map(roundedRectPath(bounds, layer.cornerRadius())));
    QRect pixels = devicePixels(region->boundingRect(), frame_);
    if (clip) {
        pixels &= clip->deviceBounds;
    }
    const int m = effect->margin;
    if (pixels.isEmpty()) {
        return;
    }
    const QRect read = pixels.adjusted(-m, -m, m, m);
    const qint64 work = blursCost(effect->steps, read.size(), blurRegions(effect->steps, pixels, read));
    if (!takeBlurWork(work) || !takeOffscreen(read)) {
        return;
    }
    RenderItem item;
    item.kind = RenderItem::Kind::Backdrop;
    item.path = std::move(region);
    item.backdrop = std::move(effect);
    item.opacity = opacity;
    item.clip = std::move(clip);
    item.deviceBounds = pixels;
    out.add(std::move(item));
}

void Builder::blendOwnItems(RenderList&& items, double opacity, const BlendMode& mode, RenderList& out)
{
    if (items.isEmpty()) {
        return;
    }
    const std::vector<RenderItem>& list = items.items();
    const bool single = list.size() == 1;
    const QRect area = items.bounds();
    if (mode.hsl != HslMode::None) {
        // Worked out per pixel against what lies below: the picture as one image of device
        // pixels, composited by a blend item once everything before it is painted.
        RenderItem item;
        item.kind = RenderItem::Kind::Blend;
        item.hsl = mode.hsl;
        item.opacity = opacity;
        if (single && isPixelAligned(list.front())) {
            const RenderItem& only = list.front();
            item.image = only.image;
            item.target = only.target;
            item.opacity *= only.opacity;
            item.clip = only.clip;
            item.deviceBounds = only.deviceBounds;
        } else if (takeOffscreen(area)) {
            item.image = rasterizeOffscreen(items, area);
            item.target = QRectF(area);
            item.deviceBounds = area;
        } else {
            // Degraded, over the budget: drawn normally.
            for (RenderItem degraded : list) {
                degraded.opacity *= opacity;
                out.add(std::move(degraded));
            }
            return;
        }
        out.add(std::move(item));
        return;
    }
    if (!single && takeOffscreen(area)) {
        // Several items (a fill and its stroke, runs of text…) blend as one picture.
        RenderItem item;
        item.kind = RenderItem::Kind::Image;
        item.image = rasterizeOffscreen(items, area);
        item.target = QRectF(area);
        item.source = QRectF(item.image.rect());
        item.opacity = opacity;
        item.mode = mode.painter;
        item.smooth = false;
        item.deviceBounds = area;
        out.add(std::move(item));
        return;
    }
    // One item carries the mode itself (and so do several, degraded, over the budget).
    for (RenderItem item : list) {
        item.opacity *= opacity;
        item.mode = mode.painter;
        out.add(std::move(item));
    }
}

void Builder::drawChild(const Layer& parent, const Layer& child, const cg::Transform3D& between, const Placement& inner,
                        const cg::Transform3D& layerDevice, double parentTime, RenderList& out, int depth)
{
    const cg::Transform3D local = cg::concat(Builder::localMatrix(child), between);
    Placement p = inner;
    if (parent.preservesSublayerDepth()) {
        p.toPlane = cg::concat(local, inner.toPlane);
    } else {
        p.toPlane = local;
        p.planeToDevice = layerDevice;
    }
    drawLayer(child, p, parentTime, out, depth + 1);
}

namespace {

// Back to front: by depth in a 3D-preserving parent, otherwise by zPosition; ties keep order.
std::vector<const Layer*> drawingOrder(const Layer& parent, const std::vector<std::shared_ptr<Layer>>& children,
                                       const cg::Transform3D& between)
{
    std::vector<std::pair<double, const Layer*>> keyed;
    for (const auto& c : children) {
        if (!c || c->isHidden()) {
            continue;
        }
        double key = c->zPosition();
        if (parent.preservesSublayerDepth()) {
            const cg::Point a = anchorInBounds(*c);
            key = project(cg::concat(Builder::localMatrix(*c), between), a.x, a.y).z;
        }
        keyed.emplace_back(key, c.get());
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Layer*> order;
    order.reserve(keyed.size());
    for (const auto& k : keyed) {
        order.push_back(k.second);
    }
    return order;
}

} // namespace

void Builder::drawSublayers(const Layer& layer, const Placement& inner, const cg::Transform3D& layerDevice,
                            double localTime, RenderList& out, int depth)
{
    const auto& sublayers = sublayersOf(layer);
    if (sublayers.empty()) {
        return;
    }
    const cg::Transform3D between = aboutAnchor(layer, layer.sublayerTransform());
    const std::vector<const Layer*> order = drawingOrder(layer, sublayers, between);
    if (&layer != splitRoot_) {
        for (const Layer* child : order) {
            drawChild(layer, *child, between, inner, layerDevice, localTime, out, depth);
        }
        return;
    }
    // Independent subtrees: each chunk builds its own list with its own builder, and the
    // lists join in drawing order.
    const int chunks = std::min<int>(int(order.size()), 64);
    std::vector<RenderList> lists(static_cast<size_t>(chunks));
    std::vector<RenderStats> stats(static_cast<size_t>(chunks));
    parallelFor(chunks, [&](int c) {
        Builder part(caches_, budget_, stats[size_t(c)], frame_, flipped_);
        const size_t from = order.size() * size_t(c) / size_t(chunks);
        const size_t to = order.size() * size_t(c + 1) / size_t(chunks);
        for (size_t i = from; i < to; ++i) {
            part.drawChild(layer, *order[i], between, inner, layerDevice, localTime, lists[size_t(c)], depth);
        }
    });
    for (int c = 0; c < chunks; ++c) {
        out.append(std::move(lists[size_t(c)]));
        const RenderStats& s = stats[size_t(c)];
        stats_.offscreens += s.offscreens;
        stats_.particles += s.particles;
        stats_.replicatorInstances += s.replicatorInstances;
        stats_.overBudget = stats_.overBudget || s.overBudget;
    }
}

void Builder::drawReplicas(const Layer& layer, const Placement& inner, const cg::Transform3D& layerDevice,
                           double localTime, RenderList& out, int depth)
{
    const auto& replicator = static_cast<const ReplicatorLayer&>(layer);
    if (sublayersOf(layer).empty()) {
        return;
    }
    const int wanted = std::max(0, replicator.instanceCount());
    const int count = FrameBudget::take(budget_.instances, std::min(wanted, kMaxReplicatorInstances));
    if (count < wanted) {
        stats_.overBudget = true;
        caches_.reportOverBudget("replicator instances");
    }
    stats_.replicatorInstances += count;
    const cg::Transform3D sub = aboutAnchor(layer, layer.sublayerTransform());
    const cg::Transform3D step = aboutAnchor(layer, replicator.instanceTransform());
    const double delay = replicator.instanceDelay();
    const auto model = layer.modelLayer();
    cg::Transform3D instance; // step applied i times
    for (int i = 0; i < count; ++i) {
        const double shifted = localTime - i * delay;
        Placement p = inner;
        p.tint = inner.tint * instanceTint(replicator, i);
        const cg::Transform3D between = cg::concat(instance, sub);
        if (delay == 0 || i == 0 || !model || model.get() == &layer) {
            for (const Layer* child : drawingOrder(layer, layer.sublayers(), between)) {
                drawChild(layer, *child, between, p, layerDevice, shifted, out, depth);
            }
        } else {
            // Instance i shows its sublayers as they were i × delay earlier.
            std::vector<std::shared_ptr<Layer>> shiftedChildren;
            for (const auto& c : model->sublayers()) {
                shiftedChildren.push_back(c->presentationTree(shifted));
            }
            for (const Layer* child : drawingOrder(layer, shiftedChildren, between)) {
                drawChild(layer, *child, between, p, layerDevice, shifted, out, depth);
            }
        }
        instance = cg::concat(instance, step);
    }
}

} // namespace ca::render
