/*
 * Computes easing curves as plain functions of elapsed time and bakes them into keyframe
 * animations for a layer. A code picks a curve from one table; a builder runs that curve at evenly
 * spaced times over a number, a point's coordinates or a matrix's entries, appends the exact end
 * value and passes the list to one shared construction step. The functions that add to a layer
 * read the start from it where none is given, and leave the layer's own value at the end. No state
 * is kept between calls. The curves divide by the duration, so it must not be 0.
 */
#include "animation/ZVEasingEquations.h"

#include "platform/ca/Layer.h"
#include "platform/ca/MediaTiming.h"
#include "platform/ca/MediaTimingFunction.h"

#include <array>
#include <cmath>

namespace zveasing {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBack = 1.70158;
constexpr double kBackInOut = 2.5949095; // kBack × 1.525
constexpr double kElasticPeriod = 0.3;

double linear(double t, double b, double c, double d) { return c * (t / d) + b; }
double quadIn(double t, double b, double c, double d) { const double u = t / d; return c * u * u + b; }
double quadOut(double t, double b, double c, double d) { const double u = t / d; return -c * u * (u - 2) + b; }
// v runs from 0 to 2: the first half is the ease-in over c / 2, the second its mirror, and both
// give b + c / 2 at v = 1. At t = 0.75 d, v is 1.5 and the result is b + 0.875 c. The higher
// in-out powers are built the same way.
double quadInOut(double t, double b, double c, double d) {
    const double v = t / (d / 2);
    return v < 1 ? c / 2 * v * v + b : -c / 2 * ((v - 1) * (v - 3) - 1) + b;
}
double cubicIn(double t, double b, double c, double d) { return c * std::pow(t / d, 3) + b; }
double cubicOut(double t, double b, double c, double d) { return c * (std::pow(t / d - 1, 3) + 1) + b; }
double cubicInOut(double t, double b, double c, double d) {
    const double v = t / (d / 2);
    return v < 1 ? c / 2 * std::pow(v, 3) + b : c / 2 * (std::pow(v - 2, 3) + 2) + b;
}
double quartIn(double t, double b, double c, double d) { return c * std::pow(t / d, 4) + b; }
double quartOut(double t, double b, double c, double d) { return -c * (std::pow(t / d - 1, 4) - 1) + b; }
double quartInOut(double t, double b, double c, double d) {
    const double v = t / (d / 2);
    return v < 1 ? c / 2 * std::pow(v, 4) + b : -c / 2 * (std::pow(v - 2, 4) - 2) + b;
}
double quintIn(double t, double b, double c, double d) { return c * std::pow(t / d, 5) + b; }
double quintOut(double t, double b, double c, double d) { return c * (std::pow(t / d - 1, 5) + 1) + b; }
double quintInOut(double t, double b, double c, double d) {
    const double v = t / (d / 2);
    return v < 1 ? c / 2 * std::pow(v, 5) + b : c / 2 * (std::pow(v - 2, 5) + 2) + b;
}
double sineIn(double t, double b, double c, double d) { return -c * std::cos(t / d * (kPi / 2)) + c + b; }
double sineOut(double t, double b, double c, double d) { return c * std::sin(t / d * (kPi / 2)) + b; }
double sineInOut(double t, double b, double c, double d) { return -c / 2 * (std::cos(kPi * t / d) - 1) + b; }
// The power of two never reaches 0: at t = 0 the formula would give b + c / 1024, so the exact
// start is returned instead. The out curve guards its end for the same reason.
double expoIn(double t, double b, double c, double d) { return t == 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b; }
double expoOut(double t, double b, double c, double d) { return t == d ? b + c : c * (1 - std::pow(2, -10 * t / d)) + b; }
double expoInOut(double t, double b, double c, double d) {
    if (t == 0)
        return b;
    if (t == d)
        return b + c;
    const double v = t / (d / 2);
    return v < 1 ? c / 2 * std::pow(2, 10 * (v - 1)) + b : c / 2 * (2 - std::pow(2, -10 * (v - 1))) + b;
}
// The root is real only while t stays within d; past it 1 - u * u is negative and the result is
// NaN. The builders sample at most 249/250 of the duration.
double circIn(double t, double b, double c, double d) { const double u = t / d; return -c * (std::sqrt(1 - u * u) - 1) + b; }
double circOut(double t, double b, double c, double d) { const double u = t / d - 1; return c * std::sqrt(1 - u * u) + b; }
double circInOut(double t, double b, double c, double d) {
    const double v = t / (d / 2);
    if (v < 1)
        return -c / 2 * (std::sqrt(1 - v * v) - 1) + b;
    const double w = v - 2;
    return c / 2 * (std::sqrt(1 - w * w) + 1) + b;
}

// Amplitude and phase of the elastic curves: small changes swing with amplitude 5, starting
// the curve on b; larger ones with their own size.
void elasticShape(double c, double* a, double* q) {
    // Both cases make a * sin(2π q / period) equal c, which is what lets the swinging end of a
    // curve land on b or b + c. For c = 2.5, asin(0.5) is π/6, so q is 0.025 and 5 * sin(π/6)
    // gives back 2.5. The test also keeps the argument of asin within -1…1.
    if (std::abs(c) <= 5) {
        *a = 5;
        *q = kElasticPeriod / (2 * kPi) * std::asin(c / 5);
    } else {
        *a = c;
        *q = kElasticPeriod / 4;
    }
}
double elasticIn(double t, double b, double c, double d) {
    // An unchanged value must rest: with c = 0 the shape still has amplitude 5, so without this
    // test the curve would swing around b. This matters for a point that moves along one axis and
    // for matrix entries that stay the same.
    if (c == 0 || t == 0)
        return b;
    const double u = t / d;
    if (u == 1)
        return b + c;
    double a, q;
    elasticShape(c, &a, &q);
    // The envelope depends on the fraction u but the sine on seconds, so a longer duration shows
    // more swings: 0.6 s holds two periods, 3 s ten.
    return b - a * std::pow(2, 10 * (u - 1)) * std::sin(((u - 1) * d - q) * 2 * kPi / kElasticPeriod);
}
double elasticOut(double t, double b, double c, double d) {
    if (c == 0 || t == 0)
        return b;
    const double u = t / d;
    if (u == 1)
        return b + c;
    double a, q;
    elasticShape(c, &a, &q);
    return a * std::pow(2, -10 * u) * std::sin((u * d - q) * 2 * kPi / kElasticPeriod) + c + b;
}
double elasticInOut(double t, double b, double c, double d) {
    if (c == 0 || t == 0)
        return b;
    const double v = t / (d / 2);
    if (v == 2)
        return b + c;
    double a, q;
    elasticShape(c, &a, &q);
    const double w = v - 1;
    // w runs from -1 to 1 and both branches give b + c / 2 at w = 0. Since w * d equals 2t - d,
    // one swing takes 0.15 s of t rather than 0.3 s.
    if (v < 1)
        return b - 0.5 * a * std::pow(2, 10 * w) * std::sin((w * d - q) * 2 * kPi / kElasticPeriod);
    return 0.5 * a * std::pow(2, -10 * w) * std::sin((w * d - q) * 2 * kPi / kElasticPeriod) + c + b;
}
// The cubic dips below b before it rises: for c = 100 the lowest point is about b - 10, near u =
// 0.42.
double backIn(double t, double b, double c, double d) { const double u = t / d; return c * u * u * ((kBack + 1) * u - kBack) + b; }
double backOut(double t, double b, double c, double d) {
    const double u = t / d - 1;
    return c * (u * u * ((kBack + 1) * u + kBack) + 1) + b;
}
double backInOut(double t, double b, double c, double d) {
    const double v = t / (d / 2);
    if (v < 1)
        return c / 2 * (v * v * ((kBackInOut + 1) * v - kBackInOut)) + b;
    const double w = v - 2;
    return c / 2 * (w * w * ((kBackInOut + 1) * w + kBackInOut) + 2) + b;
}
// Four pieces of one parabola, 7.5625 being 2.75 squared. The first reaches b + c at u = 1 / 2.75;
// the others touch b + c at their ends and turn back to 0.75, 0.9375 and 0.984375 of the change in
// their middles. Cut points and offsets belong together, and changing one alone makes the curve
// jump.
double bounceOut(double t, double b, double c, double d) {
    constexpr double k = 2.75;
    const double u = t / d;
    if (u < 1 / k)
        return c * 7.5625 * u * u + b;
    if (u < 2 / k) {
        const double w = u - 1.5 / k;
        return c * (7.5625 * w * w + 0.75) + b;
    }
    if (u < 2.5 / k) {
        const double w = u - 2.25 / k;
        return c * (7.5625 * w * w + 0.9375) + b;
    }
    const double w = u - 2.625 / k;
    return c * (7.5625 * w * w + 0.984375) + b;
}
// Runs the out curve backwards in time and value: at t = 0 it takes bounceOut at d, which is c,
// and c - c + b gives b.
double bounceIn(double t, double b, double c, double d) { return c - bounceOut(d - t, 0, c, d) + b; }
double bounceInOut(double t, double b, double c, double d) {
    // Each half plays a whole bounce at double speed over half the change, and the halves meet at
    // b + c / 2.
    if (t < d / 2)
        return 0.5 * bounceIn(2 * t, 0, c, d) + b;
    return 0.5 * bounceOut(2 * t - d, 0, c, d) + c / 2 + b;
}

// The position is the ZVEasingEquation code, so the order must follow the enum: 0 is linear, 28 is
// bounceIn. An enum entry added without its function here would leave a null pointer at the end,
// which the range check in the lookup lets through.
const std::array<Curve, ZVEasingEquationCount> kCurves = {
    linear,    quadIn,    quadOut,    quadInOut,  cubicIn,   cubicOut,   cubicInOut,   quartIn,   quartOut,   quartInOut,  quintIn,
    quintOut,  quintInOut, sineIn,    sineOut,    sineInOut, expoIn,     expoOut,      expoInOut, circIn,     circOut,     circInOut,
    elasticIn, elasticOut, elasticInOut, backIn,  backOut,   backInOut,  bounceIn,     bounceOut, bounceInOut,
};

// The easing is already in the values, so the pacing between them is linear; another timing
// function would ease the motion a second time.
std::shared_ptr<ca::KeyframeAnimation> sampledAnimation(const QString& keyPath, double duration, ns::Array values) {
    auto a = ca::KeyframeAnimation::animationWithKeyPath(keyPath);
    a->setDuration(duration);
    a->setFillMode(ca::kFillModeForwards);
    a->setTimingFunction(ca::MediaTimingFunction::functionWithName(ca::kTimingFunctionLinear));
    a->setRemovedOnCompletion(false);
    a->setValues(values);
    return a;
}

// The cast comes first because an integer division would give 0 for every sample. Sample 125 of a
// 2 s run lies at 1 s.
double sampleTime(int i, double d) { return double(i) / kSampleCount * d; }

} // namespace

Curve blockForCAAnimationEasingFunction(std::int32_t code) {
    // The lower bound is tested before the cast, which would turn a negative code into a huge
    // index.
    return code >= 0 && code < ZVEasingEquationCount ? kCurves[std::size_t(code)] : linear;
}

std::shared_ptr<ca::KeyframeAnimation> animationWithKeyPath(const QString& keyPath, double duration, const ns::Value& fromValue,
                                                           const ns::Value& toValue, std::int32_t code) {
    ns::Array values;
    if (fromValue.kind() == ns::ValueKind::Point) {
        const Curve f = blockForCAAnimationEasingFunction(code);
        const cg::Point from = fromValue.toPoint();
        const ns::Value end = toValue.kind() == ns::ValueKind::Point ? toValue : fromValue;
        const cg::Point to = end.toPoint();
        values.reserve(kSampleCount + 1);
        for (int i = 0; i < kSampleCount; ++i) {
            const double t = sampleTime(i, duration);
            values.emplace_back(cg::Point{f(t, from.x, to.x - from.x, duration), f(t, from.y, to.y - from.y, duration)});
        }
        // The loop stops at sample 249, so the end is stored as given, free of any rounding the
        // curve would leave at t = d.
        values.push_back(end);
    }
    return sampledAnimation(keyPath, duration, std::move(values));
}

std::shared_ptr<ca::KeyframeAnimation> animationWithKeyPath(const QString& keyPath, double duration, double from, double to,
                                                           std::int32_t code) {
    const Curve f = blockForCAAnimationEasingFunction(code);
    ns::Array values;
    values.reserve(kSampleCount + 1);
    // From 0 to 100 over 1 s with the quadratic out curve, sample 125 is taken at 0.5 s and has
    // the value 75.
    for (int i = 0; i < kSampleCount; ++i)
        values.emplace_back(f(sampleTime(i, duration), from, to - from, duration));
    values.emplace_back(to);
    return sampledAnimation(keyPath, duration, std::move(values));
}

std::shared_ptr<ca::KeyframeAnimation> transformAnimationWithDuration(double duration, const cg::Transform3D& from,
                                                                     const cg::Transform3D& to, std::int32_t code) {
    const Curve f = blockForCAAnimationEasingFunction(code);
    // This order must match the brace initialisation of each sample below, since entries are
    // paired by position alone.
    auto entries = [](const cg::Transform3D& m) {
        return std::array<double, 16>{m.m11, m.m12, m.m13, m.m14, m.m21, m.m22, m.m23, m.m24,
                                      m.m31, m.m32, m.m33, m.m34, m.m41, m.m42, m.m43, m.m44};
    };
    const auto a = entries(from), b = entries(to);
    ns::Array values;
    values.reserve(kSampleCount + 1);
    for (int i = 0; i < kSampleCount; ++i) {
        const double t = sampleTime(i, duration);
        std::array<double, 16> e{};
        // Entries are eased as plain numbers, not as angles or scales, so the matrices between two
        // rotations need not be rotations themselves.
        for (std::size_t k = 0; k < 16; ++k)
            e[k] = f(t, a[k], b[k] - a[k], duration);
        values.emplace_back(cg::Transform3D{e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7],
                                            e[8], e[9], e[10], e[11], e[12], e[13], e[14], e[15]});
    }
    values.emplace_back(to);
    return sampledAnimation(QStringLiteral("transform"), duration, std::move(values));
}

void addAnimationToLayer(ca::Layer& layer, const QString& keyPath, double duration, double from, double to, std::int32_t code) {
    layer.addAnimation(animationWithKeyPath(keyPath, duration, from, to, code), QString());
    // The animation changes only what is shown; setting the layer's own value keeps it at the end
    // once the animation is removed.
    layer.setValueForKeyPath(ns::Value(to), keyPath);
}

void addAnimationToLayer(ca::Layer& layer, const QString& keyPath, double duration, double to, std::int32_t code) {
    // The start passes through float, so 0.1 becomes about 0.1000000015. It is read here because
    // the overload called next writes the end value to the layer.
    const double from = double(float(layer.valueForKeyPath(keyPath).toDouble()));
    addAnimationToLayer(layer, keyPath, duration, from, to, code);
}

void addAnimationToLayer(ca::Layer& layer, double duration, const cg::Transform3D& to, std::int32_t code) {
    // Built first because it takes the layer's present transform as its start; after setTransform
    // both ends would be equal and nothing would move.
    auto animation = transformAnimationWithDuration(duration, layer.transform(), to, code);
    layer.setTransform(to);
    layer.addAnimation(animation, QString());
}

} // namespace zveasing
