/*
 * Holds a timing curve as four floats and solves it for y at a given x. Since the curve is
 * parametric, evaluate first finds the parameter t whose x matches the input, by Newton's method
 * with bisection as the fallback, and then computes y at that t. Equality and hash both depend on
 * the four floats alone, so equal functions hash alike.
 */
#include "platform/ca/MediaTimingFunction.h"

#include <algorithm>
#include <cmath>

namespace ca {

NS_DEFINE_CLASS_NAMED(MediaTimingFunction, ns::Object, "CAMediaTimingFunction") {
    using M = MediaTimingFunction;
    cls.boxed("controlPoints", ns::ValueKind::Array,
              [](const M& f) { return ns::Value(ns::Array{f.c_[0], f.c_[1], f.c_[2], f.c_[3]}); },
              [](M& f, const ns::Value& v) {
                  const ns::Array& a = v.toArray();
                  f.willChangeValueForKey(QStringLiteral("controlPoints"));
                  // A shorter array leaves the remaining coordinates as they were, and values past
                  // the fourth are ignored.
                  for (std::size_t i = 0; i < 4 && i < a.size(); ++i)
                      f.c_[i] = a[i].toFloat();
                  f.didChangeValueForKey(QStringLiteral("controlPoints"));
              })
        .archive("controlPoints", ns::Coder::Object);
}

std::shared_ptr<MediaTimingFunction> MediaTimingFunction::functionWithName(const QString& name) {
    if (name == kTimingFunctionEaseIn)
        return functionWithControlPoints(0.42f, 0.0f, 1.0f, 1.0f);
    if (name == kTimingFunctionEaseOut)
        return functionWithControlPoints(0.0f, 0.0f, 0.58f, 1.0f);
    if (name == kTimingFunctionEaseInEaseOut)
        return functionWithControlPoints(0.42f, 0.0f, 0.58f, 1.0f);
    if (name == kTimingFunctionDefault)
        return functionWithControlPoints(0.25f, 0.1f, 0.25f, 1.0f);
    return functionWithControlPoints(0.0f, 0.0f, 1.0f, 1.0f);
}

std::shared_ptr<MediaTimingFunction> MediaTimingFunction::functionWithControlPoints(float c1x, float c1y, float c2x,
                                                                                     float c2y) {
    return std::make_shared<MediaTimingFunction>(c1x, c1y, c2x, c2y);
}

void MediaTimingFunction::getControlPointAtIndex(int index, float values[2]) const {
    switch (index) {
    case 0:
        values[0] = 0;
        values[1] = 0;
        break;
    case 1:
        values[0] = c_[0];
        values[1] = c_[1];
        break;
    case 2:
        values[0] = c_[2];
        values[1] = c_[3];
        break;
    default:
        values[0] = 1;
        values[1] = 1;
        break;
    }
}

double MediaTimingFunction::evaluate(double x) const {
    x = std::clamp(x, 0.0, 1.0);
    const double x1 = c_[0], y1 = c_[1], x2 = c_[2], y2 = c_[3];
    // With both control points on the diagonal, y equals x everywhere, so no solving is needed.
    if (x1 == y1 && x2 == y2)
        return x; // the linear curve
    // Bezier polynomial coefficients.
    const double cx = 3 * x1, bx = 3 * (x2 - x1) - cx, ax = 1 - cx - bx;
    // Ease-in (0.42, 0, 1, 1) gives ax = -0.74, bx = 0.48, cx = 1.26 and ay = -2, by = 3, cy = 0.
    // At t = 0.5 that is x = 0.6575 and y = 0.5, so evaluate(0.6575) answers about 0.5.
    const double cy = 3 * y1, by = 3 * (y2 - y1) - cy, ay = 1 - cy - by;
    auto curveX = [&](double t) { return ((ax * t + bx) * t + cx) * t; };
    auto slopeX = [&](double t) { return (3 * ax * t + 2 * bx) * t + cx; };
    // Newton's method, then bisection for what it leaves (x(t) is monotonic for 0 ≤ x1, x2 ≤ 1).
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double err = curveX(t) - x;
        if (std::abs(err) < 1e-12)
            return ((ay * t + by) * t + cy) * t;
        const double d = slopeX(t);
        // A nearly flat slope would throw the next step far off, so bisection takes over.
        if (std::abs(d) < 1e-9)
            break;
        t -= err / d;
    }
    // Starts afresh from x instead of Newton's last t, which may have left 0…1. Each pass halves
    // the bracket, and the loop limit ends the search when rounding keeps the error above the
    // tolerance.
    double lo = 0, hi = 1;
    t = x;
    for (int i = 0; i < 100; ++i) {
        const double v = curveX(t);
        if (std::abs(v - x) < 1e-14)
            break;
        if (v < x)
            lo = t;
        else
            hi = t;
        t = (lo + hi) / 2;
    }
    return ((ay * t + by) * t + cy) * t;
}

bool MediaTimingFunction::isEqual(const ns::Object& other) const {
    auto* o = dynamic_cast<const MediaTimingFunction*>(&other);
    return o && std::equal(c_, c_ + 4, o->c_);
}

std::size_t MediaTimingFunction::hash() const {
    std::size_t h = 0;
    for (float f : c_)
        h = h * 31 + std::hash<float>{}(f);
    return h;
}

} // namespace ca
