#pragma once
// An animation through a list of values or along a path.
#include "platform/ca/PropertyAnimation.h"

#include <memory>

namespace ca {

class PathSampler;

inline const QString kCalculationLinear = QStringLiteral("linear");
inline const QString kCalculationDiscrete = QStringLiteral("discrete");
inline const QString kCalculationPaced = QStringLiteral("paced");
inline const QString kCalculationCubic = QStringLiteral("cubic");
inline const QString kCalculationCubicPaced = QStringLiteral("cubicPaced");
inline const QString kRotateAuto = QStringLiteral("auto");
inline const QString kRotateAutoReverse = QStringLiteral("autoReverse");

class KeyframeAnimation : public PropertyAnimation {
    NS_DECLARE_CLASS(KeyframeAnimation)
public:
    KeyframeAnimation() = default;
    explicit KeyframeAnimation(const QString& keyPath) : PropertyAnimation(keyPath) {}
    static std::shared_ptr<KeyframeAnimation> animationWithKeyPath(const QString& keyPath) {
        return std::make_shared<KeyframeAnimation>(keyPath);
    }

    const ns::Array& values() const { return values_.toArray(); }
    void setValues(const ns::Array& v) { setSharedValues(ns::Value(v)); }
    // Fractions 0…1, one per value; without them the values are spaced evenly.
    const std::vector<double>& keyTimes() const { return keyTimes_; }
    void setKeyTimes(const std::vector<double>& v);
    // One per segment (values − 1); a shorter list leaves the rest linear. The paced modes
    // ignore them, as they ignore key times.
    const std::vector<TimingFunctionRef>& timingFunctions() const { return timingFunctions_; }
    void setTimingFunctions(const std::vector<TimingFunctionRef>& v);
    // When set, points come from the path and `values` is ignored. Paced modes move at a
    // constant speed; the others give every drawn element an equal share of the time.
    PathRef path() const { return path_; }
    void setPath(const PathRef& v);
    QString calculationMode() const { return calculationMode_; }
    void setCalculationMode(const QString& v);
    // "auto" / "autoReverse": the layer turns with the tangent of the motion.
    QString rotationMode() const { return rotationMode_; }
    void setRotationMode(const QString& v) { setProperty(rotationMode_, v, QStringLiteral("rotationMode")); }

    // The value at a fraction of the simple duration (after the timing function), and the
    // direction of motion there (for rotation modes); exposed for tests and the editor.
    AnimValue valueAtFraction(const Layer& target, double fraction, double* tangentAngle = nullptr) const;

protected:
    void copyStateFrom(const Animation& other) override;
    void applyAtSimpleTime(Layer& target, double time, double iteration) const override;

private:
    // Keeps an array value as it is: decoded animations that share one list of values share
    // its storage instead of copying it each.
    void setSharedValues(const ns::Value& v);
    void prepare(const Layer& target) const;
    void prepareKeyframes(const Layer& target) const;

    ns::Value values_;  // an array, or nil for none
    std::vector<double> keyTimes_;
    std::vector<TimingFunctionRef> timingFunctions_;
    PathRef path_;
    QString calculationMode_ = kCalculationLinear;
    QString rotationMode_;
    // Prepared per target class: typed values and the key times in use.
    mutable std::vector<AnimValue> typed_;
    mutable std::vector<double> times_;
    mutable std::shared_ptr<PathSampler> sampler_;
};

} // namespace ca
