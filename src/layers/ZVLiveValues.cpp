/*
 * Screens values bound for live layers, so that a number that is not finite, or that turns
 * infinite as a float, is stopped here. liveValueForKey first asks hasFiniteNumbers, which unpacks
 * the value by its kind and tests the parts with isFiniteFloat. What passes is then clamped for a
 * few named keys or handed back as given.
 */
#include "layers/ZVLiveValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zv {

bool isFiniteFloat(double v) { return std::isfinite(v) && std::abs(v) <= double(std::numeric_limits<float>::max()); }

bool hasFiniteNumbers(const ns::Value& value) {
    switch (value.kind()) {
    case ns::ValueKind::Integer:
    case ns::ValueKind::Bool:
        return true;
    case ns::ValueKind::Float:
    case ns::ValueKind::Double:
        return isFiniteFloat(value.toDouble());
    case ns::ValueKind::Point: {
        const cg::Point p = value.toPoint();
        return isFiniteFloat(p.x) && isFiniteFloat(p.y);
    }
    case ns::ValueKind::Size: {
        const cg::Size s = value.toSize();
        return isFiniteFloat(s.width) && isFiniteFloat(s.height);
    }
    case ns::ValueKind::Rect: {
        const cg::Rect r = value.toRect();
        return isFiniteFloat(r.origin.x) && isFiniteFloat(r.origin.y) && isFiniteFloat(r.size.width) &&
               isFiniteFloat(r.size.height);
    }
    case ns::ValueKind::Color: {
        const cg::Color c = value.toColor();
        return isFiniteFloat(c.red) && isFiniteFloat(c.green) && isFiniteFloat(c.blue) && isFiniteFloat(c.alpha);
    }
    case ns::ValueKind::Transform3D: {
        const cg::Transform3D m = value.toTransform3D();
        for (double e : {m.m11, m.m12, m.m13, m.m14, m.m21, m.m22, m.m23, m.m24, m.m31, m.m32, m.m33, m.m34,
                         m.m41, m.m42, m.m43, m.m44})
            if (!isFiniteFloat(e))
                return false;
        return true;
    }
    // Elements that are not numbers are passed over, so an array of strings or an empty array is
    // accepted.
    case ns::ValueKind::Array:
        for (const ns::Value& e : value.toArray())
            if (e.isNumber() && !hasFiniteNumbers(e))
                return false;
        return true;
    default:
        return true;
    }
}

std::optional<ns::Value> liveValueForKey(const QString& key, const ns::Value& value) {
    if (!hasFiniteNumbers(value))
        return std::nullopt;
    // The finite check above has already turned NaN away, which std::clamp could not order. -3
    // becomes 0, 2.7 is cut to 2 and 5000 becomes 1000.
    if (key == u"instanceCount") {
        // Clamped as a real first: a huge real does not fit an integer.
        const double n = std::clamp(value.toDouble(), 0.0, double(kMaxInstanceCount));
        return ns::Value(static_cast<long long>(n));
    }
    // Zero itself is allowed; -0.5 is stored as 0.0 rather than refused, so the change still takes
    // effect.
    static const QStringList nonNegative = {"birthRate", "lifetime", "lifetimeRange"};
    if (value.isNumber() && nonNegative.contains(key) && value.toDouble() < 0)
        return ns::Value(0.0);
    return value;
}

} // namespace zv
