/*
 * Holds the settings of one particle kind and offers them both through typed accessors and, under
 * matching names, through string keys. The settings sit together in a plain struct, so they can be
 * handed out, copied or overlaid with style values in one go, while nested cells and undeclared
 * keys are kept beside it. Setters pass through setProperty() with the property's key. state()
 * gives the values as they were set; styledState() gives them with the style applied.
 */
#pragma once
// One kind of particle an emitter layer emits; cells nest (a particle emits its own cells).
#include "platform/ca/AnimValue.h"
#include "platform/ca/MediaTiming.h"
#include "platform/ns/Object.h"

namespace cg {
// A declaration is enough here, since the image is only held through a shared pointer.
class Image;
}

namespace ca {

// How a cell's image is sampled when drawn smaller (minification) or larger (magnification).
inline const QString kFilterNearest = QStringLiteral("nearest");
// The default for both directions; it has to be defined above the struct whose initialisers copy
// it.
inline const QString kFilterLinear = QStringLiteral("linear");
inline const QString kFilterTrilinear = QStringLiteral("trilinear");

// The values of one cell, without its nested cells and undeclared keys. Field names matter: the
// accessor macro below forms both the member access and the key from a single token, so renaming a
// field means renaming its getter and key too.
struct EmitterCellState {
    QString name;
    bool enabled = true;
    // Birth rate and lifetime start at 0 and the layer's rates multiply them, so a layer rate of 3
    // still yields 3 × 0 = 0 until the cell sets its own.
    float birthRate = 0;
    float lifetime = 0;
    float lifetimeRange = 0;
    double emissionLatitude = 0;
    double emissionLongitude = 0;
    double emissionRange = 0;
    double velocity = 0;
    double velocityRange = 0;
    double xAcceleration = 0;
    double yAcceleration = 0;
    double zAcceleration = 0;
    // Starts at 1, the neutral factor: a layer scale of 2 gives 2 × 1 = 2.
    double scale = 1;
    double scaleRange = 0;
    double scaleSpeed = 0;
    double spin = 0;
    double spinRange = 0;
    cg::Color color{1, 1, 1, 1};
    float redRange = 0, greenRange = 0, blueRange = 0, alphaRange = 0;
    float redSpeed = 0, greenSpeed = 0, blueSpeed = 0, alphaSpeed = 0;
    std::shared_ptr<cg::Image> contents;
    cg::Rect contentsRect{{0, 0}, {1, 1}};
    double contentsScale = 1;
    QString minificationFilter = kFilterLinear;
    QString magnificationFilter = kFilterLinear;
    float minificationFilterBias = 0;
    // Keyed by property name. The entries take effect in styledState(); the plain getters ignore
    // them.
    ns::Dictionary style;
    MediaTiming timing;
};

// Cells are handled through shared pointers, so one cell can stand in several lists and an edit to
// it shows in each of them.
class EmitterCell : public ns::Object {
    NS_DECLARE_CLASS(EmitterCell)
public:
    EmitterCell() = default;
    static std::shared_ptr<EmitterCell> emitterCell() { return std::make_shared<EmitterCell>(); }

// Generates a getter and a setter for a field of s_. CA_CELL_PROPERTY(float, birthRate,
// setBirthRate) gives birthRate(), which returns s_.birthRate, and setBirthRate(), which passes
// that field and the key "birthRate" to setProperty(). The key must match the one registered for
// the class.
#define CA_CELL_PROPERTY(Type, getter, Setter)                                                     \
    Type getter() const { return s_.getter; }                                                     \
    void Setter(const Type& v) { setProperty(s_.getter, v, QStringLiteral(#getter)); }
    CA_CELL_PROPERTY(QString, name, setName)
    bool isEnabled() const { return s_.enabled; }
    // Written by hand because the getter is isEnabled() while the field and key are "enabled",
    // which the macro cannot express.
    void setEnabled(bool v) { setProperty(s_.enabled, v, QStringLiteral("enabled")); }
    CA_CELL_PROPERTY(float, birthRate, setBirthRate)
    CA_CELL_PROPERTY(float, lifetime, setLifetime)
    CA_CELL_PROPERTY(float, lifetimeRange, setLifetimeRange)
    CA_CELL_PROPERTY(double, emissionLatitude, setEmissionLatitude)
    CA_CELL_PROPERTY(double, emissionLongitude, setEmissionLongitude)
    CA_CELL_PROPERTY(double, emissionRange, setEmissionRange)
    CA_CELL_PROPERTY(double, velocity, setVelocity)
    CA_CELL_PROPERTY(double, velocityRange, setVelocityRange)
    CA_CELL_PROPERTY(double, xAcceleration, setXAcceleration)
    CA_CELL_PROPERTY(double, yAcceleration, setYAcceleration)
    CA_CELL_PROPERTY(double, zAcceleration, setZAcceleration)
    CA_CELL_PROPERTY(double, scale, setScale)
    CA_CELL_PROPERTY(double, scaleRange, setScaleRange)
    CA_CELL_PROPERTY(double, scaleSpeed, setScaleSpeed)
    CA_CELL_PROPERTY(double, spin, setSpin)
    CA_CELL_PROPERTY(double, spinRange, setSpinRange)
    CA_CELL_PROPERTY(cg::Color, color, setColor)
    CA_CELL_PROPERTY(float, redRange, setRedRange)
    CA_CELL_PROPERTY(float, greenRange, setGreenRange)
    CA_CELL_PROPERTY(float, blueRange, setBlueRange)
    CA_CELL_PROPERTY(float, alphaRange, setAlphaRange)
    CA_CELL_PROPERTY(float, redSpeed, setRedSpeed)
    CA_CELL_PROPERTY(float, greenSpeed, setGreenSpeed)
    CA_CELL_PROPERTY(float, blueSpeed, setBlueSpeed)
    CA_CELL_PROPERTY(float, alphaSpeed, setAlphaSpeed)
    CA_CELL_PROPERTY(std::shared_ptr<cg::Image>, contents, setContents)
    CA_CELL_PROPERTY(cg::Rect, contentsRect, setContentsRect)
    CA_CELL_PROPERTY(double, contentsScale, setContentsScale)
    CA_CELL_PROPERTY(QString, minificationFilter, setMinificationFilter)
    CA_CELL_PROPERTY(QString, magnificationFilter, setMagnificationFilter)
    CA_CELL_PROPERTY(float, minificationFilterBias, setMinificationFilterBias)
    CA_CELL_PROPERTY(ns::Dictionary, style, setStyle)
#undef CA_CELL_PROPERTY

    double beginTime() const { return s_.timing.beginTime; }
    // The timing accessors are also written by hand: their fields lie one level deeper, in
    // s_.timing, yet their keys stay plain names without a "timing." prefix.
    void setBeginTime(double v) { setProperty(s_.timing.beginTime, v, QStringLiteral("beginTime")); }
    double duration() const { return s_.timing.duration; }
    void setDuration(double v) { setProperty(s_.timing.duration, v, QStringLiteral("duration")); }
    double speed() const { return s_.timing.speed; }
    void setSpeed(double v) { setProperty(s_.timing.speed, v, QStringLiteral("speed")); }
    double timeOffset() const { return s_.timing.timeOffset; }
    void setTimeOffset(double v) { setProperty(s_.timing.timeOffset, v, QStringLiteral("timeOffset")); }
    double repeatCount() const { return s_.timing.repeatCount; }
    void setRepeatCount(double v) { setProperty(s_.timing.repeatCount, v, QStringLiteral("repeatCount")); }
    double repeatDuration() const { return s_.timing.repeatDuration; }
    void setRepeatDuration(double v) { setProperty(s_.timing.repeatDuration, v, QStringLiteral("repeatDuration")); }
    bool autoreverses() const { return s_.timing.autoreverses; }
    void setAutoreverses(bool v) { setProperty(s_.timing.autoreverses, v, QStringLiteral("autoreverses")); }
    QString fillMode() const { return s_.timing.fillMode; }
    void setFillMode(const QString& v) { setProperty(s_.timing.fillMode, v, QStringLiteral("fillMode")); }

    const std::vector<std::shared_ptr<EmitterCell>>& emitterCells() const { return cells_; }
    // Replaces the whole list. The cells themselves are shared with the caller, not copied; copy()
    // is the way to get independent ones.
    void setEmitterCells(const std::vector<std::shared_ptr<EmitterCell>>& v) {
        setProperty(cells_, v, QStringLiteral("emitterCells"));
    }

    // A reference to the live state, so later edits show through it, whereas styledState() returns
    // a separate value.
    const EmitterCellState& state() const { return s_; }
    // The state as drawn: a value in `style` stands in for a property still at its default.
    EmitterCellState styledState() const;
    // Keys no property declares ("imageName" …) are kept.
    ns::Value valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const ns::Value& value, const QString& key) override;
    const ns::Dictionary& extraValues() const { return extras_; }
    // "emitterCells.<name>.<key>" reaches nested cells by name.
    ns::Value valueForKeyPath(const QString& keyPath) const override;
    void setValueForKeyPath(const ns::Value& value, const QString& keyPath) override;
    // A deep copy: nested cells are copied too.
    std::shared_ptr<ns::Object> copy() const override;

private:
    EmitterCellState s_;
    // May hold null entries, which code walking the list has to check for.
    std::vector<std::shared_ptr<EmitterCell>> cells_;
    // Kept out of s_, so styledState() does not carry these values; read them from the cell
    // itself.
    ns::Dictionary extras_;
};

using EmitterCells = std::vector<std::shared_ptr<EmitterCell>>;

} // namespace ca
