#pragma once
// ZVEmitterCell: the inspector's and the code generator's handle on one live emitter cell.
// It copies the cell's properties when it is pointed at a cell (setEmitterCell), so the code
// generator can reuse one wrapper for many cells; a keyed change registers its inverse, keeps
// the value when given nil, is written into the wrapped cell itself and is announced at once
// ("propertyUpdated").
//
// Edits go to the cell object rather than through "emitterCells.<name>.<key>": a name with a
// dot, an empty name or two cells of one name would send such a path to the wrong cell.
#include "layers/ZVLiveWrapper.h"
#include "platform/ca/EmitterCell.h"
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"

namespace ca {
class Layer;
class EmitterLayer;
} // namespace ca
class ZVPathGroup;

// The wrapped properties, in the order they are copied from a cell: type, getter, setter.
#define ZV_EMITTER_CELL_PROPERTIES(X)                                                              \
    X(QString, name, setName)                                                                      \
    X(bool, isEnabled, setEnabled)                                                                 \
    X(float, birthRate, setBirthRate)                                                              \
    X(float, lifetime, setLifetime)                                                                \
    X(float, lifetimeRange, setLifetimeRange)                                                      \
    X(double, emissionLatitude, setEmissionLatitude)                                               \
    X(double, emissionLongitude, setEmissionLongitude)                                             \
    X(double, emissionRange, setEmissionRange)                                                     \
    X(double, velocity, setVelocity)                                                               \
    X(double, velocityRange, setVelocityRange)                                                     \
    X(double, xAcceleration, setXAcceleration)                                                     \
    X(double, yAcceleration, setYAcceleration)                                                     \
    X(double, zAcceleration, setZAcceleration)                                                     \
    X(double, scale, setScale)                                                                     \
    X(double, scaleRange, setScaleRange)                                                           \
    X(double, scaleSpeed, setScaleSpeed)                                                           \
    X(double, spin, setSpin)                                                                       \
    X(double, spinRange, setSpinRange)                                                             \
    X(float, redRange, setRedRange)                                                                \
    X(float, greenRange, setGreenRange)                                                            \
    X(float, blueRange, setBlueRange)                                                              \
    X(float, redSpeed, setRedSpeed)                                                                \
    X(float, greenSpeed, setGreenSpeed)                                                            \
    X(float, blueSpeed, setBlueSpeed)                                                              \
    X(float, alphaRange, setAlphaRange)                                                            \
    X(float, alphaSpeed, setAlphaSpeed)                                                            \
    X(cg::Color, color, setColor)                                                                  \
    X(std::shared_ptr<cg::Image>, contents, setContents)                                           \
    X(cg::Rect, contentsRect, setContentsRect)                                                     \
    X(QString, minificationFilter, setMinificationFilter)                                          \
    X(QString, magnificationFilter, setMagnificationFilter)                                        \
    X(float, minificationFilterBias, setMinificationFilterBias)                                    \
    X(ca::EmitterCells, emitterCells, setEmitterCells)                                             \
    X(ns::Dictionary, style, setStyle)

class ZVEmitterCell : public ZVLiveWrapper {
    NS_DECLARE_CLASS(ZVEmitterCell)
public:
    ZVEmitterCell() = default;
    static std::shared_ptr<ZVEmitterCell> initWithEmitterCell(const std::shared_ptr<ca::EmitterCell>& cell,
                                                              const std::shared_ptr<ca::EmitterLayer>& ownerLayer,
                                                              const std::shared_ptr<ZVPathGroup>& ownerPathGroup);
    // Points the wrapper at another cell and copies its properties.
    void setEmitterCell(const std::shared_ptr<ca::EmitterCell>& cell, const std::shared_ptr<ca::EmitterLayer>& ownerLayer);

    std::shared_ptr<ca::EmitterLayer> ownerLayer() const { return ownerLayer_.lock(); }
    std::shared_ptr<ca::EmitterCell> ownerCell() const { return cell_.lock(); }
    std::shared_ptr<ca::EmitterCell> emitterCell() const { return cell_.lock(); }
    std::shared_ptr<ZVPathGroup> ownerPathGroup() const { return ownerPathGroup_.lock(); }
    std::shared_ptr<PMCodeGeneratorInterface> codeGenerator() const { return codeGenerator_.lock(); }
    void setCodeGenerator(const std::shared_ptr<PMCodeGeneratorInterface>& g) { codeGenerator_ = g; }
    bool updateCodeGenerator();

#define ZV_CELL_ACCESSORS(Type, getter, Setter)                                                    \
    Type getter() const { return getter##_; }                                                      \
    void Setter(const Type& v) { setProperty(getter##_, v, cellKey(#getter)); }
    ZV_EMITTER_CELL_PROPERTIES(ZV_CELL_ACCESSORS)
#undef ZV_CELL_ACCESSORS

    // A stored number only: nothing derives it.
    double yAccelerationFlipIfNeeded() const { return yAccelerationFlipIfNeeded_; }
    void setYAccelerationFlipIfNeeded(double v) {
        setProperty(yAccelerationFlipIfNeeded_, v, QStringLiteral("yAccelerationFlipIfNeeded"));
    }

    void resumeLayer(ca::Layer& layer) const;
    void setValueForKey(const ns::Value& value, const QString& key) override;
    // Another wrapper of the same cell, live layer and layer model.
    std::shared_ptr<ns::Object> copy() const override;

    // The key of a getter ("isEnabled" is the key "enabled").
    static QString cellKey(const char* getter);

private:
    std::weak_ptr<ca::EmitterLayer> ownerLayer_;
    std::weak_ptr<ca::EmitterCell> cell_;
    std::weak_ptr<ZVPathGroup> ownerPathGroup_;
    std::weak_ptr<PMCodeGeneratorInterface> codeGenerator_;
#define ZV_CELL_FIELD(Type, getter, Setter) Type getter##_{};
    ZV_EMITTER_CELL_PROPERTIES(ZV_CELL_FIELD)
#undef ZV_CELL_FIELD
    double yAccelerationFlipIfNeeded_ = 0;
};
