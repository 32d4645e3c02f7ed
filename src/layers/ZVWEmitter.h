#pragma once
// ZVWEmitter: the inspector's handle on a live emitter layer. Like the replicator wrapper it
// keeps its own copy of the emitter properties and forwards keyed changes with undo. The
// emitter position is also offered as two numbers: emitterXPos and emitterYPos in the live
// layer's y-up sense, and emitterYPosFlipIfNeeded, the y the inspector shows for the target
// platform (bounds height − y for iOS); "codeTypeChanged" re-announces that key and moves
// nothing.
#include "layers/ZVLiveWrapper.h"
#include "platform/ca/EmitterCell.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/NotificationCenter.h"

#include <cstdint>

namespace ca {
class Layer;
class EmitterLayer;
} // namespace ca

class ZVWEmitter : public ZVLiveWrapper {
    NS_DECLARE_CLASS(ZVWEmitter)
public:
    ZVWEmitter() = default;
    static std::shared_ptr<ZVWEmitter> initWithOwnerEmitterLayer(const std::shared_ptr<ca::EmitterLayer>& owner);

    std::shared_ptr<ca::EmitterLayer> ownerLayer() const { return ownerLayer_.lock(); }
    void _updatePropertyFromOwner();

    float birthRate() const { return birthRate_; }
    void setBirthRate(float v) { setProperty(birthRate_, v, QStringLiteral("birthRate")); }
    float lifetime() const { return lifetime_; }
    void setLifetime(float v) { setProperty(lifetime_, v, QStringLiteral("lifetime")); }
    float velocity() const { return velocity_; }
    void setVelocity(float v) { setProperty(velocity_, v, QStringLiteral("velocity")); }
    float scale() const { return scale_; }
    void setScale(float v) { setProperty(scale_, v, QStringLiteral("scale")); }
    float spin() const { return spin_; }
    void setSpin(float v) { setProperty(spin_, v, QStringLiteral("spin")); }
    cg::Point emitterPosition() const { return emitterPosition_; }
    void setEmitterPosition(const cg::Point& v);
    double emitterZPosition() const { return emitterZPosition_; }
    void setEmitterZPosition(double v) { setProperty(emitterZPosition_, v, QStringLiteral("emitterZPosition")); }
    double emitterDepth() const { return emitterDepth_; }
    void setEmitterDepth(double v) { setProperty(emitterDepth_, v, QStringLiteral("emitterDepth")); }
    cg::Size emitterSize() const { return emitterSize_; }
    void setEmitterSize(const cg::Size& v) { setProperty(emitterSize_, v, QStringLiteral("emitterSize")); }
    QString emitterShape() const { return emitterShape_; }
    void setEmitterShape(const QString& v) { setProperty(emitterShape_, v, QStringLiteral("emitterShape")); }
    QString emitterMode() const { return emitterMode_; }
    void setEmitterMode(const QString& v) { setProperty(emitterMode_, v, QStringLiteral("emitterMode")); }
    QString renderMode() const { return renderMode_; }
    void setRenderMode(const QString& v) { setProperty(renderMode_, v, QStringLiteral("renderMode")); }
    bool preservesDepth() const { return preservesDepth_; }
    void setPreservesDepth(bool v) { setProperty(preservesDepth_, v, QStringLiteral("preservesDepth")); }
    std::uint32_t seed() const { return seed_; }
    void setSeed(std::uint32_t v) { setProperty(seed_, v, QStringLiteral("seed")); }
    const ca::EmitterCells& emitterCells() const { return emitterCells_; }
    void setEmitterCells(const ca::EmitterCells& v) { setProperty(emitterCells_, v, QStringLiteral("emitterCells")); }

    double emitterXPos() const { return emitterXPos_; }
    void setEmitterXPos(double v) { setProperty(emitterXPos_, v, QStringLiteral("emitterXPos")); }
    double emitterYPos() const { return emitterYPos_; }
    void setEmitterYPos(double v) { setProperty(emitterYPos_, v, QStringLiteral("emitterYPos")); }
    double emitterYPosFlipIfNeeded() const;
    void setEmitterYPosFlipIfNeeded(double v) { updateEmitterYPosForFlipY(float(v)); }
    // Stores into emitterYPos the y given in the inspector's sense.
    void updateEmitterYPosForFlipY(double y);

    std::shared_ptr<PMCodeGeneratorInterface> codeGenerator() const { return codeGenerator_.lock(); }
    void setCodeGenerator(const std::shared_ptr<PMCodeGeneratorInterface>& g) { codeGenerator_ = g; }
    // Takes the main canvas's generator (retried every 1.0 s while there is none) and then
    // re-announces emitterYPosFlipIfNeeded.
    bool updateCodeGenerator();

    // Resumes a paused layer from where it stopped.
    void resumeLayer(ca::Layer& layer) const;

    void setValueForKey(const ns::Value& value, const QString& key) override;
    std::shared_ptr<ns::Object> copy() const override;

private:
    void announceFlippedY();
    // The live layer's y for a y in the inspector's sense (and back: the map is its own inverse).
    double storedYForShownY(double y) const;

    std::weak_ptr<ca::EmitterLayer> ownerLayer_;
    std::weak_ptr<PMCodeGeneratorInterface> codeGenerator_;
    ns::NotificationCenter::Token codeTypeObservation_;
    float birthRate_ = 0, lifetime_ = 0, velocity_ = 0, scale_ = 0, spin_ = 0;
    cg::Point emitterPosition_;
    double emitterZPosition_ = 0, emitterDepth_ = 0;
    cg::Size emitterSize_;
    QString emitterShape_, emitterMode_, renderMode_;
    bool preservesDepth_ = false;
    std::uint32_t seed_ = 0;
    ca::EmitterCells emitterCells_;
    double emitterXPos_ = 0, emitterYPos_ = 0;
};
