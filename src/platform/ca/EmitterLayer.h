/*
 * Describes an emitter: the cells it emits, the factors applied to them, and the place, shape and
 * drawing order of the emission. Everything specific to this layer is kept in one EmitterState,
 * which the copy constructor duplicates and emitterState() exposes as a whole. Setters go through
 * setLayerProperty() with the key that the class registers for the property, so typed edits and
 * keyed edits reach the same field.
 */
#pragma once
// A layer that emits particles of its cells. The layer's rates multiply those of all its cells,
// nested ones too.
#include "platform/ca/EmitterCell.h"
#include "platform/ca/Layer.h"

namespace ca {

// Values for emitterShape; a new layer starts with "point".
inline const QString kEmitterShapePoint = QStringLiteral("point");
inline const QString kEmitterShapeLine = QStringLiteral("line");
inline const QString kEmitterShapeRectangle = QStringLiteral("rectangle");
inline const QString kEmitterShapeCuboid = QStringLiteral("cuboid");
inline const QString kEmitterShapeCircle = QStringLiteral("circle");
inline const QString kEmitterShapeSphere = QStringLiteral("sphere");
// Values for emitterMode; a new layer starts with "volume".
inline const QString kEmitterModePoints = QStringLiteral("points");
inline const QString kEmitterModeOutline = QStringLiteral("outline");
inline const QString kEmitterModeSurface = QStringLiteral("surface");
inline const QString kEmitterModeVolume = QStringLiteral("volume");
// Values for renderMode; a new layer starts with "unordered". These properties are plain strings
// and their setters check nothing, so comparisons depend on the exact spelling here.
inline const QString kRenderModeUnordered = QStringLiteral("unordered");
inline const QString kRenderModeOldestFirst = QStringLiteral("oldestFirst");
inline const QString kRenderModeOldestLast = QStringLiteral("oldestLast");
inline const QString kRenderModeBackToFront = QStringLiteral("backToFront");
inline const QString kRenderModeAdditive = QStringLiteral("additive");

// The list holds shared pointers, so copying this struct copies the list but not the cells in it.
struct EmitterState {
    EmitterCells emitterCells;
    // The five factors start at 1, which leaves the cells' own values as they are. A cell with
    // birth rate 20 emits at 20 × 1 = 20, and a layer birth rate of 0.5 halves that to 10.
    float birthRate = 1;
    float lifetime = 1;
    float velocity = 1;
    float scale = 1;
    float spin = 1;
    cg::Point emitterPosition;
    double emitterZPosition = 0;
    cg::Size emitterSize;
    double emitterDepth = 0;
    QString emitterShape = kEmitterShapePoint;
    QString emitterMode = kEmitterModeVolume;
    QString renderMode = kRenderModeUnordered;
    bool preservesDepth = false;
    unsigned seed = 0;
};

class EmitterLayer : public Layer {
    NS_DECLARE_CLASS(EmitterLayer)
    CA_DECLARE_LAYER(EmitterLayer, Layer)
public:
    EmitterLayer() = default;
    // The copy has its own settings but refers to the same cells, so an edit to a cell shows in
    // both layers. This differs from EmitterCell::copy(), which duplicates nested cells; give the
    // copy new cells if it must be independent.
    EmitterLayer(const EmitterLayer& other, CopyTag tag) : Layer(other, tag), emitter_(other.emitter_) {}
    static std::shared_ptr<EmitterLayer> layer() { return std::make_shared<EmitterLayer>(); }

    const EmitterCells& emitterCells() const { return emitter_.emitterCells; }
    // Replaces the whole list. To change one cell in place, fetch it with cellNamed() or use a key
    // path on the cell that contains it.
    void setEmitterCells(const EmitterCells& v) { setLayerProperty(emitter_.emitterCells, v, QStringLiteral("emitterCells")); }
    float birthRate() const { return emitter_.birthRate; }
    void setBirthRate(float v) { setLayerProperty(emitter_.birthRate, v, QStringLiteral("birthRate")); }
    float lifetime() const { return emitter_.lifetime; }
    void setLifetime(float v) { setLayerProperty(emitter_.lifetime, v, QStringLiteral("lifetime")); }
    float velocity() const { return emitter_.velocity; }
    void setVelocity(float v) { setLayerProperty(emitter_.velocity, v, QStringLiteral("velocity")); }
    float scale() const { return emitter_.scale; }
    void setScale(float v) { setLayerProperty(emitter_.scale, v, QStringLiteral("scale")); }
    float spin() const { return emitter_.spin; }
    void setSpin(float v) { setLayerProperty(emitter_.spin, v, QStringLiteral("spin")); }
    cg::Point emitterPosition() const { return emitter_.emitterPosition; }
    void setEmitterPosition(const cg::Point& v) { setLayerProperty(emitter_.emitterPosition, v, QStringLiteral("emitterPosition")); }
    double emitterZPosition() const { return emitter_.emitterZPosition; }
    void setEmitterZPosition(double v) { setLayerProperty(emitter_.emitterZPosition, v, QStringLiteral("emitterZPosition")); }
    cg::Size emitterSize() const { return emitter_.emitterSize; }
    void setEmitterSize(const cg::Size& v) { setLayerProperty(emitter_.emitterSize, v, QStringLiteral("emitterSize")); }
    double emitterDepth() const { return emitter_.emitterDepth; }
    void setEmitterDepth(double v) { setLayerProperty(emitter_.emitterDepth, v, QStringLiteral("emitterDepth")); }
    QString emitterShape() const { return emitter_.emitterShape; }
    void setEmitterShape(const QString& v) { setLayerProperty(emitter_.emitterShape, v, QStringLiteral("emitterShape")); }
    QString emitterMode() const { return emitter_.emitterMode; }
    void setEmitterMode(const QString& v) { setLayerProperty(emitter_.emitterMode, v, QStringLiteral("emitterMode")); }
    QString renderMode() const { return emitter_.renderMode; }
    void setRenderMode(const QString& v) { setLayerProperty(emitter_.renderMode, v, QStringLiteral("renderMode")); }
    bool preservesDepth() const { return emitter_.preservesDepth; }
    void setPreservesDepth(bool v) { setLayerProperty(emitter_.preservesDepth, v, QStringLiteral("preservesDepth")); }
    unsigned seed() const { return emitter_.seed; }
    void setSeed(unsigned v) { setLayerProperty(emitter_.seed, v, QStringLiteral("seed")); }

    // The first cell with this name, searching nested cells depth first.
    std::shared_ptr<EmitterCell> cellNamed(const QString& name) const;
    // A reference to the live state: it follows later edits and must not outlive the layer. Copy
    // it to keep a snapshot.
    const EmitterState& emitterState() const { return emitter_; }

private:
    // Besides the setters, the registered animatable accessors reach these fields directly by
    // reference, so a field can change without its setter being called.
    EmitterState emitter_;
};

} // namespace ca
