#pragma once
// Values of keys that no property declares, kept on the object itself: a layer's "user" or
// "filter", an emitter cell's "imageName", an animation's "instanceDelay", a filter's inputs.
#include "platform/ns/Object.h"

namespace ca {

inline ns::Value extraValue(const ns::Dictionary& extras, const QString& key) {
    auto it = extras.find(key);
    return it == extras.end() ? ns::Value() : it->second;
}

// Stores `value` (nil removes the key), announcing the change; false when nothing changed.
inline bool setExtraValue(ns::Object& owner, ns::Dictionary& extras, const ns::Value& value, const QString& key) {
    auto it = extras.find(key);
    if (it == extras.end() ? value.isNil() : it->second == value)
        return false;
    owner.willChangeValueForKey(key);
    if (value.isNil())
        extras.erase(key);
    else
        extras[key] = value;
    owner.didChangeValueForKey(key);
    return true;
}

} // namespace ca
