#pragma once
// Values checked before they reach a live layer. Documents and inspectors can hand the layer
// model anything: NaN, infinities, 1e300 (infinite once stored as a single-precision float),
// negative counts. Such a value is refused (the caller keeps the value it had) or clamped to
// what the live layers can draw; nothing non-finite is ever set on a live layer.
#include "platform/ns/Value.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace zv {

// Instances one replicator or effect layer may ask for: the renderer's per-replicator budget.
inline constexpr std::int64_t kMaxInstanceCount = 1000;

// Finite, and still finite when narrowed to single precision (as live layers and archives
// store most numbers).
bool isFiniteFloat(double v);
// Every number inside the value (geometry, colours, transforms, arrays of numbers) is finite
// as above; strings, images and other objects pass.
bool hasFiniteNumbers(const ns::Value& value);

// The value to store for a keyed change of a live-layer property: nullopt to refuse it;
// counts, rates and lifetimes are clamped to zero from below and instance counts to
// kMaxInstanceCount from above.
std::optional<ns::Value> liveValueForKey(const QString& key, const ns::Value& value);

} // namespace zv
