// Turning an emitter layer's particles into display-list items.
//
// Without preservesDepth the layer flattens its particles into its own plane: x and y as
// simulated, z only orders them ("backToFront"). With it, each particle keeps its z and goes
// through the layer's unflattened placement, so a perspective above the layer (a sublayer
// transform's or the layer's own) makes near particles larger and further apart. Each image
// is then a billboard: it faces the viewer, keeps its own scale and spin, and takes the size
// the projection gives at its position. Particles at or behind the eye are left out.
#include "platform/ca/render/RenderContent.h"

#include "platform/ca/AnimationGroup.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/PropertyAnimation.h"
#include "platform/ca/render/ParticleSimulation.h"
#include "platform/ca/render/RenderCache.h"
#include "platform/ca/render/RenderTransform.h"
#include "platform/cg/Image.h"

#include <algorithm>
#include <cmath>

namespace ca::render {
namespace {

// Filter names; anything else samples linearly, as cells do by default.
ImageSampling samplingOf(const QString& filter)
{
    return filter == kFilterNearest     ? ImageSampling::Nearest
           : filter == kFilterTrilinear ? ImageSampling::Trilinear
                                        : ImageSampling::Linear;
}

ParticleCell toParticleCell(const EmitterCell& cell, Renderer::Caches& caches, int depth)
{
    const EmitterCellState s = cell.styledState();
    ParticleCell p;
    p.enabled = s.enabled;
    p.birthRate = s.birthRate;
    p.lifetime = s.lifetime;
    p.lifetimeRange = s.lifetimeRange;
    p.emissionLatitude = s.emissionLatitude;
    p.emissionLongitude = s.emissionLongitude;
    p.emissionRange = s.emissionRange;
    p.velocity = s.velocity;
    p.velocityRange = s.velocityRange;
    p.xAcceleration = s.xAcceleration;
    p.yAcceleration = s.yAcceleration;
    p.zAcceleration = s.zAcceleration;
    p.scale = s.scale;
    p.scaleRange = s.scaleRange;
    p.scaleSpeed = s.scaleSpeed;
    p.spin = s.spin;
    p.spinRange = s.spinRange;
    p.red = s.color.red;
    p.green = s.color.green;
    p.blue = s.color.blue;
    p.alpha = s.color.alpha;
    p.redRange = s.redRange;
    p.greenRange = s.greenRange;
    p.blueRange = s.blueRange;
    p.alphaRange = s.alphaRange;
    p.redSpeed = s.redSpeed;
    p.greenSpeed = s.greenSpeed;
    p.blueSpeed = s.blueSpeed;
    p.alphaSpeed = s.alphaSpeed;
    p.timing = s.timing;
    if (s.contents) {
        p.contents = premultipliedImage(*s.contents, caches);
    }
    p.contentsRect = QRectF(s.contentsRect.origin.x, s.contentsRect.origin.y, s.contentsRect.size.width,
                            s.contentsRect.size.height);
    p.contentsScale = s.contentsScale > 0 ? s.contentsScale : 1;
    p.minification = samplingOf(s.minificationFilter);
    p.magnification = samplingOf(s.magnificationFilter);
    p.minificationBias = std::isfinite(s.minificationFilterBias) ? s.minificationFilterBias : 0;
    if (depth + 1 < kMaxCellDepth) {
        for (const auto& sub : cell.emitterCells()) {
            if (sub) {
                p.cells.push_back(toParticleCell(*sub, caches, depth + 1));
            }
        }
    }
    return p;
}

EmitterShape shapeOf(const QString& s)
{
    return s == kEmitterShapeLine        ? EmitterShape::Line
           : s == kEmitterShapeRectangle ? EmitterShape::Rectangle
           : s == kEmitterShapeCuboid    ? EmitterShape::Cuboid
           : s == kEmitterShapeCircle    ? EmitterShape::Circle
           : s == kEmitterShapeSphere    ? EmitterShape::Sphere
                                         : EmitterShape::Point;
}

EmitterMode modeOf(const QString& s)
{
    return s == kEmitterModePoints ? EmitterMode::Points
           : s == kEmitterModeOutline ? EmitterMode::Outline
           : s == kEmitterModeSurface ? EmitterMode::Surface
                                      : EmitterMode::Volume;
}

ParticleOrder orderOf(const QString& s)
{
    return s == kRenderModeOldestFirst  ? ParticleOrder::OldestFirst
           : s == kRenderModeOldestLast ? ParticleOrder::OldestLast
           : s == kRenderModeBackToFront ? ParticleOrder::BackToFront
           : s == kRenderModeAdditive    ? ParticleOrder::Additive
                                         : ParticleOrder::Unordered;
}

// Nearer to the eye than this (as the projection's w) a particle would blow up past any
// sensible size; it is left out like one behind the eye.
constexpr double kNearW = 1e-3;

// The layer's mapping into the plane it is flattened into, with what a billboard keeps of it.
struct DepthPlacement {
    cg::Transform3D toPlane;
    QTransform planeToDevice;
    double unit = 1;   // one unit of the layer's plane, as a length in that 3D space
    QTransform facing; // the layer's turn (and mirroring) within the plane
};

DepthPlacement depthPlacementOf(const Placement& where)
{
    DepthPlacement d;
    d.toPlane = where.toPlane;
    d.planeToDevice = where.planeToDevice.toQTransform();
    const cg::Transform3D& m = where.toPlane;
    // The area the layer's unit square spans in 3D, whatever way it is turned.
    const double cx = m.m12 * m.m23 - m.m13 * m.m22;
    const double cy = m.m13 * m.m21 - m.m11 * m.m23;
    const double cz = m.m11 * m.m22 - m.m12 * m.m21;
    d.unit = std::sqrt(std::sqrt(cx * cx + cy * cy + cz * cz));
    const bool xSeen = std::hypot(m.m11, m.m12) > 1e-9;
    const double turn = xSeen ? std::atan2(m.m12, m.m11) : std::atan2(-m.m21, m.m22);
    if (cz < 0) {
        d.facing.scale(1, -1);
    }
    d.facing *= QTransform().rotateRadians(turn);
    return d;
}

// Whether the whole rectangle maps in front of the eye through a projective transform.
bool liesInFront(const QTransform& q, const QRectF& r)
{
    if (q.isAffine()) {
        return true;
    }
    for (const QPointF& c : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        if (!(c.x() * q.m13() + c.y() * q.m23() + q.m33() > 1e-9)) {
            return false;
        }
    }
    return true;
}

bool isFinite(const QTransform& q)
{
    for (double v : {q.m11(), q.m12(), q.m13(), q.m21(), q.m22(), q.m23(), q.m31(), q.m32(), q.m33()}) {
        if (!std::isfinite(v)) {
            return false;
        }
    }
    return true;
}

// A particle ready to draw: its image rectangle (centred on the particle), the pixels of
// the image it shows, and the transform of that rectangle onto the device.
struct Placed {
    const Particle* particle = nullptr;
    QRectF target;
    QRectF source;
    QTransform toDevice;
    double depth = 0;
};

// Device pixels per image pixel along a side: the root of the area one source pixel covers.
double pixelScale(const QTransform& toDevice, const QRectF& target, const QRectF& source)
{
    const QPointF c[4] = {toDevice.map(target.topLeft()), toDevice.map(target.topRight()),
                          toDevice.map(target.bottomRight()), toDevice.map(target.bottomLeft())};
    double twiceArea = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF& a = c[i];
        const QPointF& b = c[(i + 1) % 4];
        twiceArea += a.x() * b.y() - b.x() * a.y();
    }
    return std::sqrt(std::abs(twiceArea) / 2 / (source.width() * source.height()));
}

// Level `level` of an image's mipmap: each level halves the one above it, averaging pixels.
QImage mipLevel(const QImage& image, int level, Renderer::Caches& caches)
{
    if (level <= 0) {
        return image;
    }
    const std::uint64_t key = KeyHasher().add(std::uint64_t(image.cacheKey())).add(std::uint64_t(0x6d69700 + level)).value();
    return caches.image(key, [&] {
        const QImage above = mipLevel(image, level - 1, caches);
        return above
            .scaled(std::max(1, above.width() / 2), std::max(1, above.height() / 2), Qt::IgnoreAspectRatio,
                    Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    });
}

// Trilinear sampling at a level of detail: the two mipmap levels around it, blended in
// quarter steps (finer steps would not show and would fill the cache).
QImage detailLevel(const QImage& image, double lod, Renderer::Caches& caches)
{
    const int deepest = int(std::floor(std::log2(std::max(image.width(), image.height()))));
    lod = std::clamp(lod, 0.0, double(deepest));
    const int level = int(std::floor(lod));
    const int quarters = int(std::lround((lod - level) * 4));
    if (quarters == 0 || level >= deepest) {
        return mipLevel(image, level, caches);
    }
    if (quarters == 4) {
        return mipLevel(image, level + 1, caches);
    }
    const std::uint64_t key = KeyHasher()
                                  .add(std::uint64_t(image.cacheKey()))
                                  .add(std::uint64_t(0x7472690 + level * 4 + quarters))
                                  .value();
    return caches.image(key, [&] {
        QImage fine = mipLevel(image, level, caches).copy();
        const QImage coarse = mipLevel(image, level + 1, caches)
                                  .scaled(fine.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const int w = quarters * 64; // of 256
        for (int y = 0; y < fine.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(fine.scanLine(y));
            const auto* other = reinterpret_cast<const QRgb*>(coarse.constScanLine(y));
            for (int x = 0; x < fine.width(); ++x) {
                const QRgb a = row[x], b = other[x];
                auto mixed = [w](int u, int v) { return (u * (256 - w) + v * w + 128) >> 8; };
                row[x] = qRgba(mixed(qRed(a), qRed(b)), mixed(qGreen(a), qGreen(b)), mixed(qBlue(a), qBlue(b)),
                               mixed(qAlpha(a), qAlpha(b)));
            }
        }
        return fine;
    });
}

// The image a particle samples and how: its cell's filter for being drawn smaller or larger
// than its pixels; mipmapped levels stand in for the image when it is drawn smaller.
struct Sampled {
    QImage image;
    QRectF source;
    bool smooth = true;
};

Sampled sampledImage(const ParticleCell& cell, const Placed& item, Renderer::Caches& caches)
{
    Sampled out{cell.contents, item.source, true};
    if (cell.minification == ImageSampling::Linear && cell.magnification == ImageSampling::Linear) {
        return out;
    }
    const double scale = pixelScale(item.toDevice, item.target, item.source);
    const bool magnified = scale > 1;
    const ImageSampling sampling = magnified ? cell.magnification : cell.minification;
    out.smooth = sampling != ImageSampling::Nearest;
    if (magnified || sampling != ImageSampling::Trilinear || !(scale > 0)) {
        return out;
    }
    out.image = detailLevel(cell.contents, std::log2(1 / scale) + cell.minificationBias, caches);
    const double sx = double(out.image.width()) / cell.contents.width();
    const double sy = double(out.image.height()) / cell.contents.height();
    out.source = QRectF(item.source.x() * sx, item.source.y() * sy, item.source.width() * sx, item.source.height() * sy);
    return out;
}

std::vector<ParticleCell> particleCellsOf(const EmitterLayer& layer, Renderer::Caches& caches)
{
    std::vector<ParticleCell> cells;
    for (const auto& cell : layer.emitterCells()) {
        if (cell) {
            cells.push_back(toParticleCell(*cell, caches, 0));
        }
    }
    return cells;
}

EmitterParams emitterParamsOf(const EmitterLayer& layer)
{
    EmitterParams e;
    e.birthRate = layer.birthRate();
    e.lifetime = layer.lifetime();
    e.velocity = layer.velocity();
    e.scale = layer.scale();
    e.spin = layer.spin();
    e.position = QPointF(layer.emitterPosition().x, layer.emitterPosition().y);
    e.zPosition = layer.emitterZPosition();
    e.width = layer.emitterSize().width;
    e.height = layer.emitterSize().height;
    e.depth = layer.emitterDepth();
    e.shape = shapeOf(layer.emitterShape());
    e.mode = modeOf(layer.emitterMode());
    e.order = orderOf(layer.renderMode());
    e.seed = layer.seed();
    return e;
}

// Keys whose animation changes what particles are born with, or when.
bool changesBirths(const QString& keyPath)
{
    static const QStringList keys = {QStringLiteral("emitterCells"),     QStringLiteral("birthRate"),
                                     QStringLiteral("lifetime"),         QStringLiteral("velocity"),
                                     QStringLiteral("scale"),            QStringLiteral("spin"),
                                     QStringLiteral("emitterPosition"),  QStringLiteral("emitterZPosition"),
                                     QStringLiteral("emitterSize"),      QStringLiteral("emitterDepth"),
                                     QStringLiteral("emitterShape"),     QStringLiteral("emitterMode")};
    return keys.contains(keyPath.section(QLatin1Char('.'), 0, 0));
}

bool changesLifetimes(const QString& keyPath)
{
    return keyPath == QLatin1String("lifetime") || keyPath == QLatin1String("emitterCells") ||
           (keyPath.startsWith(QLatin1String("emitterCells.")) &&
            (keyPath.endsWith(QLatin1String(".lifetime")) || keyPath.endsWith(QLatin1String(".lifetimeRange"))));
}

// Which of the two the animation (or any animation of a group) touches.
void inspect(const Animation& animation, bool& births, bool& lifetimes)
{
    if (const auto* group = dynamic_cast<const AnimationGroup*>(&animation)) {
        for (const auto& a : group->animations()) {
            if (a) {
                inspect(*a, births, lifetimes);
            }
        }
    } else if (const auto* property = dynamic_cast<const PropertyAnimation*>(&animation)) {
        const QString keyPath = property->keyPath();
        births = births || changesBirths(keyPath);
        lifetimes = lifetimes || changesLifetimes(keyPath);
    }
}

} // namespace

void drawParticles(const EmitterLayer& layer, double localTime, const ContentTarget& t)
{
    const std::vector<ParticleCell> cells = particleCellsOf(layer, *t.caches);
    if (cells.empty()) {
        return;
    }
    const EmitterParams e = emitterParamsOf(layer);
    // A particle keeps the values of its birth: when they are animated, past births read the
    // model's animations at their own instants.
    bool animated = false, lifetimesVary = false;
    const auto model = std::dynamic_pointer_cast<const EmitterLayer>(layer.modelLayer());
    if (model && model.get() != &layer) {
        for (const auto& entry : model->animations()) {
            if (entry.second) {
                inspect(*entry.second, animated, lifetimesVary);
            }
        }
    }
    ParticleFrame frame;
    if (animated) {
        Renderer::Caches& caches = *t.caches;
        EmitterHistory history;
        history.lifetimesVary = lifetimesVary;
        history.frameEvaluations = &t.budget->particleEvaluations;
        history.valuesAt = [&model, &caches](double time) {
            const auto copy = std::static_pointer_cast<const EmitterLayer>(model->presentationCopyAt(time));
            return EmitterSnapshot{emitterParamsOf(*copy), particleCellsOf(*copy, caches)};
        };
        frame = simulateParticles(e, cells, localTime, history);
    } else {
        frame = simulateParticles(e, cells, localTime);
    }
    const int wanted = int(frame.particles.size());
    const int allowed = FrameBudget::take(t.budget->particles, wanted);
    if (allowed < wanted) {
        frame.particles.resize(size_t(allowed));
        frame.overBudget = true;
    }
    t.stats->particles += int(frame.particles.size());
    if (frame.overBudget) {
        t.stats->overBudget = true;
        t.caches->reportOverBudget("particles");
    }

    const bool inDepth = layer.preservesDepth() && t.placement;
    const DepthPlacement depth = inDepth ? depthPlacementOf(*t.placement) : DepthPlacement{};
    std::vector<Placed> placed;
    placed.reserve(frame.particles.size());
    for (const Particle& p : frame.particles) {
        const ParticleCell& cell = *p.cell;
        const QImage& image = cell.contents;
        const QRectF cr = cell.contentsRect;
        const double unitY = t.flipped ? cr.y() : 1 - cr.y() - cr.height();
        Placed item;
        item.particle = &p;
        item.source = QRectF(cr.x() * image.width(), unitY * image.height(), cr.width() * image.width(),
                             cr.height() * image.height());
        const QSizeF size(item.source.width() / cell.contentsScale, item.source.height() / cell.contentsScale);
        if (!(p.scale > 0) || size.isEmpty() || !(p.alpha > 0) || !std::isfinite(p.angle)) {
            continue;
        }
        item.target = QRectF(-size.width() / 2, -size.height() / 2, size.width(), size.height());
        QTransform place = t.upright(item.target);
        if (inDepth) {
            const ProjectedPoint at = project(depth.toPlane, p.position.x(), p.position.y(), p.z);
            if (!(at.w > kNearW)) {
                continue; // at or behind the eye, or a projection that is not a number
            }
            place *= QTransform().scale(p.scale * depth.unit / at.w, p.scale * depth.unit / at.w);
            place *= QTransform().rotateRadians(p.angle);
            place *= depth.facing;
            place *= QTransform::fromTranslate(at.point.x(), at.point.y());
            item.toDevice = place * depth.planeToDevice;
            item.depth = at.z;
        } else {
            place *= QTransform().scale(p.scale, p.scale);
            place *= QTransform().rotateRadians(p.angle);
            place *= QTransform::fromTranslate(p.position.x(), p.position.y());
            item.toDevice = place * t.device;
        }
        if (!isFinite(item.toDevice) || !liesInFront(item.toDevice, item.target) ||
            devicePixels(item.toDevice.mapRect(item.target), t.frame).isEmpty()) {
            continue;
        }
        placed.push_back(item);
    }
    if (inDepth && e.order == ParticleOrder::BackToFront) {
        // Far to near as the viewer sees them, which the perspective may reorder.
        std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.depth < b.depth; });
    }

    const auto mode = e.order == ParticleOrder::Additive ? QPainter::CompositionMode_Plus
                                                         : QPainter::CompositionMode_SourceOver;
    ContentTarget onDevice = t;
    onDevice.device = QTransform();
    for (const Placed& item : placed) {
        const Particle& p = *item.particle;
        const Sampled sampled = sampledImage(*p.cell, item, *t.caches);
        const QImage tinted =
            tintedImage(sampled.image, p.red * t.tint.r, p.green * t.tint.g, p.blue * t.tint.b, *t.caches);
        onDevice.addImage(tinted, item.target, sampled.source, item.toDevice, p.alpha * t.tint.a, mode,
                          sampled.smooth);
    }
}

} // namespace ca::render
