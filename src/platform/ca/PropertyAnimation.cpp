/*
 * Resolves an animation's key path against the target layer's class and writes values through the
 * result. Preparation must come before writeValue, which uses resolved_ without checking it.
 */
#include "platform/ca/PropertyAnimation.h"

#include "platform/ca/Layer.h"

namespace ca {

NS_DEFINE_CLASS_NAMED(PropertyAnimation, Animation, "CAPropertyAnimation") {
    using C = ns::Coder;
    using A = PropertyAnimation;
    cls.property("keyPath", &A::keyPath, &A::setKeyPath).archive("keyPath", C::Object);
    cls.property("additive", &A::isAdditive, &A::setAdditive).archive("additive", C::Bool);
    cls.property("cumulative", &A::isCumulative, &A::setCumulative).archive("cumulative", C::Bool);
}

void PropertyAnimation::copyStateFrom(const Animation& other) {
    Animation::copyStateFrom(other);
    if (auto* o = dynamic_cast<const PropertyAnimation*>(&other)) {
        keyPath_ = o->keyPath_;
        additive_ = o->additive_;
        cumulative_ = o->cumulative_;
    }
}

// Double-checked: the acquire load skips the lock once this class is prepared, and the second
// check catches a thread that waited while another did the work. The key is the class, so layers
// of one class share resolved_.
bool PropertyAnimation::prepareKeyPath(const Layer& target, const std::function<void()>& prepareMore) const {
    const void* key = &target.classInfo();
    if (preparedFor_.load(std::memory_order_acquire) == key)
        return false;
    std::lock_guard lock(prepareMutex_);
    if (preparedFor_.load(std::memory_order_relaxed) == key)
        return false; // another thread prepared it meanwhile
    resolved_ = LayerKeyPath::resolve(target, keyPath_);
    if (prepareMore)
        prepareMore();
    // Stored last, so a thread that sees the key also sees resolved_ and whatever prepareMore
    // wrote.
    preparedFor_.store(key, std::memory_order_release);
    return true;
}

void PropertyAnimation::writeValue(Layer& target, const AnimValue& value, const AnimValue& current) const {
    if (additive_)
        resolved_.write(target, addValues(current, value));
    else
        resolved_.write(target, value);
}

} // namespace ca
