#pragma once
// Value transformers for bindings, registered under names and looked up by name.
// Registered from the start: "NSNegateBoolean", "NSIsNil", "NSIsNotNil".
#include "platform/ns/Value.h"

#include <functional>
#include <memory>

namespace ns {

class ValueTransformer {
public:
    virtual ~ValueTransformer() = default;
    virtual Value transformedValue(const Value& value) const = 0;
    virtual bool allowsReverseTransformation() const { return false; }
    // Only called when allowsReverseTransformation answers true.
    virtual Value reverseTransformedValue(const Value& value) const { return value; }

    // A transformer from closures; it reverses when `reverse` is given.
    static std::shared_ptr<ValueTransformer> make(std::function<Value(const Value&)> forward,
                                                  std::function<Value(const Value&)> reverse = {});

    // Registering under a taken name replaces the earlier transformer; nil removes it.
    static void setValueTransformer(std::shared_ptr<ValueTransformer> transformer, const QString& name);
    static std::shared_ptr<ValueTransformer> valueTransformerForName(const QString& name);
};

} // namespace ns
