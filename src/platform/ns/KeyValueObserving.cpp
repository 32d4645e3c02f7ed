#include "platform/ns/KeyValueObserving.h"

// First cut: the observing interface is in place; registration and delivery follow.
namespace ns {

void Object::addObserver(const std::shared_ptr<Object>&, const QString&, KeyValueObservingOptions, void*) {}
void Object::removeObserver(const Object*, const QString&, void*) {}
void Object::removeObserver(const Object*) {}
void Object::observeValueForKeyPath(const QString&, Object*, const Change&, void*) {}
std::shared_ptr<Object::Observation> Object::observe(const QString&, KeyValueObservingOptions, ObservationCallback) {
    return std::make_shared<Observation>();
}
void Object::willChangeValueForKey(const QString&) {}
void Object::didChangeValueForKey(const QString&) {}
void Object::willChange(KeyValueChange, const std::vector<std::size_t>&, const QString&) {}
void Object::didChange(KeyValueChange, const std::vector<std::size_t>&, const QString&) {}

} // namespace ns
