// Turning an emitter layer's particles into display-list items.
#include "platform/ca/RenderContent.h"

#include "platform/ca/EmitterLayer.h"
#include "platform/ca/ParticleSimulation.h"
#include "platform/cg/Image.h"

#include <algorithm>
#include <cmath>

namespace ca::render {
namespace {

// Copies an emitter cell's state, and its sub-cells recursively, into the plain structure the
// simulation takes. Contents are converted to a premultiplied image here; a cell without contents
// keeps a null image, and its particles are later skipped in drawing.
ParticleCell toParticleCell(const EmitterCell& cell, Renderer::Caches& caches, int depth)
{
    const EmitterCellState& s = cell.state();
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
    p.beginTime = s.timing.beginTime;
    p.duration = s.timing.duration;
    if (s.contents) {
        p.contents = premultipliedImage(*s.contents, caches);
    }
    p.contentsRect = QRectF(s.contentsRect.origin.x, s.contentsRect.origin.y, s.contentsRect.size.width,
                            s.contentsRect.size.height);
    // The scale is used as a divisor when a particle's size is worked out, so zero and negative
    // values become 1.
    p.contentsScale = s.contentsScale > 0 ? s.contentsScale : 1;
    // Depth starts at 0 for the layer's own cells, so kMaxCellDepth levels are converted at most.
    // The limit also ends the recursion if a cell contains itself.
    if (depth + 1 < kMaxCellDepth) {
        for (const auto& sub : cell.emitterCells()) {
            if (sub) {
                p.cells.push_back(toParticleCell(*sub, caches, depth + 1));
            }
        }
    }
    return p;
}

// An unrecognised name falls back to Point.
EmitterShape shapeOf(const QString& s)
{
    return s == kEmitterShapeLine        ? EmitterShape::Line
           : s == kEmitterShapeRectangle ? EmitterShape::Rectangle
           : s == kEmitterShapeCuboid    ? EmitterShape::Cuboid
           : s == kEmitterShapeCircle    ? EmitterShape::Circle
           : s == kEmitterShapeSphere    ? EmitterShape::Sphere
                                         : EmitterShape::Point;
}

// An unrecognised name falls back to Volume.
EmitterMode modeOf(const QString& s)
{
    return s == kEmitterModePoints ? EmitterMode::Points
           : s == kEmitterModeOutline ? EmitterMode::Outline
           : s == kEmitterModeSurface ? EmitterMode::Surface
                                      : EmitterMode::Volume;
}

// An unrecognised name falls back to Unordered. Additive also selects the blend mode in
// drawParticles.
ParticleOrder orderOf(const QString& s)
{
    return s == kRenderModeOldestFirst  ? ParticleOrder::OldestFirst
           : s == kRenderModeOldestLast ? ParticleOrder::OldestLast
           : s == kRenderModeBackToFront ? ParticleOrder::BackToFront
           : s == kRenderModeAdditive    ? ParticleOrder::Additive
                                         : ParticleOrder::Unordered;
}

} // namespace

// Converts the cells, simulates them at localTime, trims the result to the frame's budget and adds
// one image item per visible particle.
void drawParticles(const EmitterLayer& layer, double localTime, const ContentTarget& t)
{
    std::vector<ParticleCell> cells;
    for (const auto& cell : layer.emitterCells()) {
        if (cell) {
            cells.push_back(toParticleCell(*cell, *t.caches, 0));
        }
    }
    // Left before the simulation, so a layer without cells takes nothing from the frame's budget.
    if (cells.empty()) {
        return;
    }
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
    ParticleFrame frame = simulateParticles(e, cells, localTime);
    const int wanted = int(frame.particles.size());
    const int allowed = FrameBudget::take(t.budget->particles, wanted);
    if (allowed < wanted) {
        // Trimming drops particles from the end of the simulation's order. overBudget may already
        // be set by the simulation itself, so both causes share the report below.
        frame.particles.resize(size_t(allowed));
        frame.overBudget = true;
    }
    // Counts the particles kept by the budget, including those the loop skips as invisible.
    t.stats->particles += int(frame.particles.size());
    if (frame.overBudget) {
        t.stats->overBudget = true;
        t.caches->reportOverBudget("particles");
    }
    const auto mode = e.order == ParticleOrder::Additive ? QPainter::CompositionMode_Plus
                                                         : QPainter::CompositionMode_SourceOver;
    for (const Particle& p : frame.particles) {
        const ParticleCell& cell = *p.cell;
        const QImage& image = cell.contents;
        const QRectF cr = cell.contentsRect;
        // Unless the target is flipped, the unit rectangle is measured from the image's bottom
        // edge, while QImage rows count from the top. For y = 0 and height 0.25, unitY is 0.75, so
        // a 100-pixel image is read from row 75 to its end.
        const double unitY = t.flipped ? cr.y() : 1 - cr.y() - cr.height();
        const QRectF source(cr.x() * image.width(), unitY * image.height(), cr.width() * image.width(),
                            cr.height() * image.height());
        // Pixels divided by the contents scale: a 64-pixel source at scale 2 is 32 units wide.
        const QSizeF size(source.width() / cell.contentsScale, source.height() / cell.contentsScale);
        // A null image has zero width and height, so it is caught here as an empty size.
        if (p.scale <= 0 || size.isEmpty() || p.alpha <= 0) {
            continue;
        }
        // Centred on the origin, so that scaling and rotation act about the particle's middle.
        const QRectF target(-size.width() / 2, -size.height() / 2, size.width(), size.height());
        // QTransform products apply the left factor first, so the order is upright, scale, rotate,
        // then move. With scale 2, no rotation and position x = 50, a point at x = 16 goes to 32
        // and then to 82. Moving earlier would scale and turn the position as well.
        QTransform place = t.upright(target);
        place *= QTransform().scale(p.scale, p.scale);
        place *= QTransform().rotateRadians(p.angle);
        place *= QTransform::fromTranslate(p.position.x(), p.position.y());
        // Colour is multiplied into the image's pixels, while alpha travels separately as the
        // item's opacity.
        const QImage tinted = tintedImage(image, p.red * t.tint.r, p.green * t.tint.g, p.blue * t.tint.b, *t.caches);
        t.addImage(tinted, target, source, place, p.alpha * t.tint.a, mode);
    }
}

} // namespace ca::render
