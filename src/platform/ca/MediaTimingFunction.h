#pragma once
// A cubic-bezier timing curve from (0, 0) to (1, 1) through two control points.
#include "platform/ns/Object.h"

namespace ca {

inline const QString kTimingFunctionLinear = QStringLiteral("linear");
inline const QString kTimingFunctionEaseIn = QStringLiteral("easeIn");
inline const QString kTimingFunctionEaseOut = QStringLiteral("easeOut");
inline const QString kTimingFunctionEaseInEaseOut = QStringLiteral("easeInEaseOut");
inline const QString kTimingFunctionDefault = QStringLiteral("default");

class MediaTimingFunction : public ns::Object {
    NS_DECLARE_CLASS(MediaTimingFunction)
public:
    MediaTimingFunction() = default;
    MediaTimingFunction(float c1x, float c1y, float c2x, float c2y) : c_{c1x, c1y, c2x, c2y} {}

    // One of the five named functions; an unknown name answers the linear one.
    static std::shared_ptr<MediaTimingFunction> functionWithName(const QString& name);
    static std::shared_ptr<MediaTimingFunction> functionWithControlPoints(float c1x, float c1y, float c2x, float c2y);

    // Index 0: (0, 0), 1 and 2: the control points, 3: (1, 1).
    void getControlPointAtIndex(int index, float values[2]) const;
    float controlPoint(int i) const { return c_[i]; }

    // The curve's y at x = fraction (clamped to 0…1), solved exactly to double precision.
    double evaluate(double fraction) const;

    bool isEqual(const ns::Object& other) const override;
    std::size_t hash() const override;

private:
    float c_[4] = {0, 0, 1, 1};
};

using TimingFunctionRef = std::shared_ptr<MediaTimingFunction>;

} // namespace ca
