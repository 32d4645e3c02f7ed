// One-way bindings: an observation of the source key path that pushes each new value,
// transformed, into the bound object's binding key.
#include "platform/ns/KeyValueObserving.h"
#include "platform/ns/ValueTransformer.h"

#include <spdlog/spdlog.h>

namespace ns {

namespace {

// Made once in bind() and then shared, so a change on the source costs no lookup by name. An
// unknown transformer name is only logged, and values then pass through untransformed.
struct BindingOptions {
    std::shared_ptr<ValueTransformer> transformer;
    Value nullPlaceholder;

    explicit BindingOptions(const Dictionary& options) {
        if (auto it = options.find(kValueTransformerNameBindingOption); it != options.end()) {
            transformer = ValueTransformer::valueTransformerForName(it->second.toString());
            if (!transformer)
                spdlog::warn("no value transformer named \"{}\"", it->second.toString().toStdString());
        }
        if (auto it = options.find(kNullPlaceholderBindingOption); it != options.end())
            nullPlaceholder = it->second;
    }

    // The placeholder is tested against the transformed value, not the raw one: a transformer that
    // turns nil into 0 yields 0 and the placeholder stays unused, while one that turns a value
    // into nil brings it in. Without a placeholder, nil goes through.
    Value apply(const Value& raw) const {
        Value v = transformer ? transformer->transformedValue(raw) : raw;
        if (v.isNilOrNull() && !nullPlaceholder.isNil())
            v = nullPlaceholder;
        return v;
    }
};

} // namespace

// Binding a name again replaces its earlier binding. A null observable or an empty key path leaves
// the name unbound, since unbind() has run by then.
void Object::bind(const QString& binding, const std::shared_ptr<Object>& observable, const QString& keyPath,
                  const Dictionary& options) {
    unbind(binding);
    if (!observable || keyPath.isEmpty())
        return;
    // The observation belongs to this object's binding record, so it ends with this object:
    // the raw pointer never outlives it.
    Object* self = this;
    auto transform = std::make_shared<const BindingOptions>(options);
    auto observation = observable->observe(
        keyPath, ObservingOptionNew, [self, binding, transform](const QString&, Object*, const Change& change) {
            self->setValueForKey(transform->apply(change.newValue), binding);
        });
    ObservationInfo::BindingRecord& record = ObservationInfo::of(*this).bindings()[binding];
    record.info = BindingInfo{observable, keyPath, options};
    record.observation = std::move(observation);
    // The callback only runs on a change, so the present value is pushed by hand. The record is
    // already stored, so a setter that asks infoForBinding() sees the new binding.
    setValueForKey(transform->apply(observable->valueForKeyPath(keyPath)), binding);
}

void Object::unbind(const QString& binding) {
    if (!observationInfo_)
        return;
    auto& bindings = observationInfo_->bindings();
    auto it = bindings.find(binding);
    if (it == bindings.end())
        return;
    // Erase first: ending the observation may run code that looks at the bindings.
    std::shared_ptr<Observation> observation = std::move(it->second.observation);
    bindings.erase(it);
    observation.reset();
    ObservationInfo::releaseIfUnused(*this);
}

std::optional<BindingInfo> Object::infoForBinding(const QString& binding) const {
    if (!observationInfo_)
        return std::nullopt;
    const auto& bindings = observationInfo_->bindings();
    auto it = bindings.find(binding);
    if (it == bindings.end())
        return std::nullopt;
    return it->second.info;
}

void Object::setValueThroughBinding(const Value& value, const QString& binding) {
    // A copy, so the key path stays valid even if the write below leads to unbind() for this name.
    const std::optional<BindingInfo> info = infoForBinding(binding);
    if (!info)
        return;
    std::shared_ptr<Object> observed = info->observedObject.lock();
    if (!observed)
        return;
    Value v = value;
    if (auto it = info->options.find(kValueTransformerNameBindingOption); it != info->options.end()) {
        auto transformer = ValueTransformer::valueTransformerForName(it->second.toString());
        // With a transformer that cannot be reversed, the source gets the value as given.
        if (transformer && transformer->allowsReverseTransformation())
            v = transformer->reverseTransformedValue(value);
    }
    observed->setValueForKeyPath(v, info->keyPath);
}

} // namespace ns
