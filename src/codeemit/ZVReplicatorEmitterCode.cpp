// The properties a replicator layer (instance count, delay, transform, colour and offsets) and
// a particle emitter layer (position, size, depth, shape, mode, render mode) write of their own.
// With bit 4 of the attribute options a property at its default writes no line.
#include "codeemit/ZVLayerCode.h"

#include "codeemit/ZVKeyframeCode.h"
#include "codegen/ZVCodeGenerator.h"
#include "layers/ZV3DTransform.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/ca/ReplicatorLayer.h"

using codegen::CodeText;

namespace {

// Pairs the string the live layer holds with the tail of the constant's name. The full name is
// built on lookup, so a row such as oldestFirst / OldestFirst yields kCAEmitterLayerOldestFirst.
struct ConstantName {
    const char* live;
    const char* suffix;
};
const ConstantName kShapes[] = {{"point", "Point"},   {"line", "Line"},     {"rectangle", "Rectangle"},
                                {"cuboid", "Cuboid"}, {"circle", "Circle"}, {"sphere", "Sphere"}};
const ConstantName kModes[] = {{"points", "Points"}, {"outline", "Outline"}, {"surface", "Surface"}, {"volume", "Volume"}};
const ConstantName kRenderModes[] = {{"unordered", "Unordered"},
                                     {"oldestFirst", "OldestFirst"},
                                     {"oldestLast", "OldestLast"},
                                     {"backToFront", "BackToFront"},
                                     {"additive", "Additive"}};

// Scans the table for an exact, case-sensitive match. A string without a row gives no constant,
// and the callers then write no line at all rather than an invalid name. N is deduced from the
// array, so a new row needs no change here.
template <std::size_t N>
std::optional<QString> emitterConstant(const ConstantName (&table)[N], const QString& live) {
    for (const ConstantName& c : table)
        if (live == QLatin1String(c.live))
            return QStringLiteral("kCAEmitterLayer") + QLatin1String(c.suffix);
    return std::nullopt;
}

} // namespace

// Returns either a whole assignment or, outside statement form, the bare value text, so callers
// must not assume a complete line. atDefault comes from the caller, which tests the live value and
// not its formatted text. When the option is off, defaults are written too.
CodeText ZVLayerCode::skippableProperty(const QString& property, const QString& value, bool atDefault) const {
    if (atDefault && (g_.attributeOptions() & ZVCodeAttributeSkipDefaults))
        return std::nullopt;
    return statementForm() ? setPropertyString(property, value) : CodeText(value);
}

// ---- Replicator ----

namespace {
// Gives null when the layer holds no replicator. The getters built on it then return nullopt,
// which lets them be called for a layer of another kind.
std::shared_ptr<ca::ReplicatorLayer> replicatorOf(ZVPathGroup& layer) {
    return std::dynamic_pointer_cast<ca::ReplicatorLayer>(layer.replicatorLayer());
}
} // namespace

CodeText ZVLayerCode::instanceCountString() const {
    const auto r = replicatorOf(l_);
    if (!r)
        return std::nullopt;
    // The neutral count is 1, not 0: a replicator with one instance shows its content once, so
    // leaving the line out changes nothing.
    return skippableProperty(QStringLiteral("instanceCount"), codegen::integerText(r->instanceCount()), r->instanceCount() == 1);
}

CodeText ZVLayerCode::preservesDepthString() const {
    const auto r = replicatorOf(l_);
    if (!r)
        return std::nullopt;
    return skippableProperty(QStringLiteral("preservesDepth"), boolString(r->preservesDepth()), !r->preservesDepth());
}

CodeText ZVLayerCode::instanceDelayString() const {
    const auto r = replicatorOf(l_);
    if (!r)
        return std::nullopt;
    // A duration: the run's fraction digits (10.25 s stays 10.25).
    return skippableProperty(QStringLiteral("instanceDelay"), codegen::decimalText(r->instanceDelay(), int(g_.decimalPlace())),
                             r->instanceDelay() == 0);
}

CodeText ZVLayerCode::instanceColorString() const {
    const auto r = replicatorOf(l_);
    if (!r)
        return std::nullopt;
    const cg::Color color = r->instanceColor();
    return skippableProperty(QStringLiteral("instanceColor"), valueText().stringCGFromColorWithoutId(colorText(color)),
                             color.alphaComponent() == 0);
}

// The four offset getters share one pattern: up to three digits through gText, and an exact
// comparison with 0. An offset that is tiny but not zero is therefore still treated as set.
CodeText ZVLayerCode::instanceRedOffsetString() const {
    const auto r = replicatorOf(l_);
    return r ? skippableProperty(QStringLiteral("instanceRedOffset"), codegen::gText(r->instanceRedOffset(), 3),
                                 r->instanceRedOffset() == 0)
             : std::nullopt;
}

CodeText ZVLayerCode::instanceGreenOffsetString() const {
    const auto r = replicatorOf(l_);
    return r ? skippableProperty(QStringLiteral("instanceGreenOffset"), codegen::gText(r->instanceGreenOffset(), 3),
                                 r->instanceGreenOffset() == 0)
             : std::nullopt;
}

CodeText ZVLayerCode::instanceBlueOffsetString() const {
    const auto r = replicatorOf(l_);
    return r ? skippableProperty(QStringLiteral("instanceBlueOffset"), codegen::gText(r->instanceBlueOffset(), 3),
                                 r->instanceBlueOffset() == 0)
             : std::nullopt;
}

CodeText ZVLayerCode::instanceAlphaOffsetString() const {
    const auto r = replicatorOf(l_);
    return r ? skippableProperty(QStringLiteral("instanceAlphaOffset"), codegen::gText(r->instanceAlphaOffset(), 3),
                                 r->instanceAlphaOffset() == 0)
             : std::nullopt;
}

CodeText ZVLayerCode::instanceTransformString() const {
    const auto transform = l_.instanceTransform();
    if (!transform)
        return std::nullopt;
    // Must be set before the text is built, so that the transformText call below works on a
    // transform already switched to its full form.
    transform->setAlwaysUseFullTransformForCode(true);
    const QString text = ZVKeyframeCode::transformText(g_, *this, *transform, QString(), 0, 0, std::nullopt, {});
    // Goes straight to setPropertyString, not through skippableProperty. The result is a property
    // statement in either form, and the skip-defaults option has no effect here; only a missing
    // transform gives no line.
    return setPropertyString(QStringLiteral("instanceTransform"), text);
}

// ---- Emitter ----

CodeText ZVLayerCode::emitterPositionString() const {
    const auto e = l_.emitterLayer();
    if (!e)
        return std::nullopt;
    // A local copy, so the flip below changes the written text and leaves the live layer as it is.
    cg::Point p = e->emitterPosition();
    // iOS counts y from the top of the emitter layer.
    if (isIOS())
        p.y = e->bounds().size.height - p.y;
    // The default test runs on the flipped point. With a layer 200 high on iOS, a stored (0, 200)
    // becomes (0, 0) and may be skipped, while a stored (0, 0) becomes (0, 200) and is written.
    return skippableProperty(QStringLiteral("emitterPosition"), valueText().stringFromPointMake(p), p.x == 0 && p.y == 0);
}

CodeText ZVLayerCode::emitterSizeString() const {
    const auto e = l_.emitterLayer();
    if (!e)
        return std::nullopt;
    const cg::Size size = e->emitterSize();
    // Both sides must be zero to count as the default; a line emitter of 100 by 0 still gets its
    // statement.
    return skippableProperty(QStringLiteral("emitterSize"), valueText().stringFromSizeMake(size),
                             size.width == 0 && size.height == 0);
}

CodeText ZVLayerCode::emitterDepthString() const {
    const auto e = l_.emitterLayer();
    if (!e)
        return std::nullopt;
    // Depth is written with a fixed 3 digits, while the replicator's delay follows the generator's
    // decimalPlace setting.
    return skippableProperty(QStringLiteral("emitterDepth"), codegen::decimalText(e->emitterDepth(), 3), e->emitterDepth() == 0);
}

CodeText ZVLayerCode::emitterShapeString() const {
    const auto e = l_.emitterLayer();
    // A missing emitter and an unknown shape string both end as an empty constant. Passing the
    // check below therefore also proves that e is not null, which the later e->emitterShape()
    // relies on.
    const auto constant = e ? emitterConstant(kShapes, e->emitterShape()) : std::nullopt;
    if (!constant)
        return std::nullopt;
    return skippableProperty(QStringLiteral("emitterShape"), constantName(*constant, QStringLiteral("kCAEmitterLayer")),
                             e->emitterShape() == ca::kEmitterShapePoint);
}

CodeText ZVLayerCode::emitterModeString() const {
    const auto e = l_.emitterLayer();
    const auto constant = e ? emitterConstant(kModes, e->emitterMode()) : std::nullopt;
    if (!constant)
        return std::nullopt;
    // Volume is the mode Core Animation starts with, so only the other three need a line under the
    // skip option. For "outline" the name passed on is kCAEmitterLayerOutline, together with the
    // prefix that constantName works with.
    return skippableProperty(QStringLiteral("emitterMode"), constantName(*constant, QStringLiteral("kCAEmitterLayer")),
                             e->emitterMode() == ca::kEmitterModeVolume);
}

CodeText ZVLayerCode::renderModeString() const {
    const auto e = l_.emitterLayer();
    // Same double guard as for shape and mode: without an emitter or a matching row the method
    // leaves before e is used again.
    const auto constant = e ? emitterConstant(kRenderModes, e->renderMode()) : std::nullopt;
    if (!constant)
        return std::nullopt;
    return skippableProperty(QStringLiteral("renderMode"), constantName(*constant, QStringLiteral("kCAEmitterLayer")),
                             e->renderMode() == ca::kRenderModeUnordered);
}
