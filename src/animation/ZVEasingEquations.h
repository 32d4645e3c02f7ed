#pragma once
// The named easing curves (elastic, bounce, back …) that no cubic timing function can express.
// A curve f(t, b, c, d) gives the value at elapsed time t (0 ≤ t ≤ d) of a change c from b over
// d, with f(0) = b and f(d) = b + c. The preview plays a curve as a keyframe animation of 251
// evenly spaced samples with linear timing, the last sample being the end value itself.
//
// The elastic curves use a fixed period of 0.3 s whatever the duration, an amplitude of at
// least 5 and, for small changes, a phase that starts the curve on b.
#include "platform/ca/KeyframeAnimation.h"
#include "platform/cg/Transform.h"
#include "platform/ns/Value.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace ca {
class Layer;
}

enum ZVEasingEquation : std::int32_t {
    ZVEasingLinear = 0,
    ZVEasingQuadraticIn, ZVEasingQuadraticOut, ZVEasingQuadraticInOut,
    ZVEasingCubicIn, ZVEasingCubicOut, ZVEasingCubicInOut,
    ZVEasingQuarticIn, ZVEasingQuarticOut, ZVEasingQuarticInOut,
    ZVEasingQuinticIn, ZVEasingQuinticOut, ZVEasingQuinticInOut,
    ZVEasingSineIn, ZVEasingSineOut, ZVEasingSineInOut,
    ZVEasingExponentialIn, ZVEasingExponentialOut, ZVEasingExponentialInOut,
    ZVEasingCircularIn, ZVEasingCircularOut, ZVEasingCircularInOut,
    ZVEasingElasticIn, ZVEasingElasticOut, ZVEasingElasticInOut,
    ZVEasingBackIn, ZVEasingBackOut, ZVEasingBackInOut,
    ZVEasingBounceIn, ZVEasingBounceOut, ZVEasingBounceInOut,
    ZVEasingEquationCount,
};

namespace zveasing {

using Curve = double (*)(double t, double b, double c, double d);

// The samples of every sampled animation: value i at i/250 of the duration, then the end.
inline constexpr int kSampleCount = 250;

// The curve of `code`; codes outside 0…30 give the linear curve.
Curve blockForCAAnimationEasingFunction(std::int32_t code);

// Sampled keyframe animations (fill forwards, linear timing, kept on completion). The point
// builder eases x and y apart; without a start point its value list is empty. A missing end
// point counts as the start point (no motion).
std::shared_ptr<ca::KeyframeAnimation> animationWithKeyPath(const QString& keyPath, double duration, const ns::Value& fromValue,
                                                           const ns::Value& toValue, std::int32_t code);
std::shared_ptr<ca::KeyframeAnimation> animationWithKeyPath(const QString& keyPath, double duration, double from, double to,
                                                           std::int32_t code);
// Each of the 16 matrix entries eased apart, on "transform".
std::shared_ptr<ca::KeyframeAnimation> transformAnimationWithDuration(double duration, const cg::Transform3D& from,
                                                                     const cg::Transform3D& to, std::int32_t code);

// Adds the sampled animation (without a key) and leaves the layer at the end value.
void addAnimationToLayer(ca::Layer& layer, const QString& keyPath, double duration, double from, double to, std::int32_t code);
// The same from the layer's current value at the key path.
void addAnimationToLayer(ca::Layer& layer, const QString& keyPath, double duration, double to, std::int32_t code);
void addAnimationToLayer(ca::Layer& layer, double duration, const cg::Transform3D& to, std::int32_t code);

} // namespace zveasing
