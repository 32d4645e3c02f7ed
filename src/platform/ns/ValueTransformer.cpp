/*
 * Builds transformers out of closures and keeps a process-wide table of them by name, guarded by
 * one mutex. The lock covers only the table: a transformer runs after the lookup has returned, so
 * closures used from several threads must bear concurrent calls. Lookups share ownership, so a
 * transformer already handed out outlives its replacement or removal.
 */
#include "platform/ns/ValueTransformer.h"

#include <map>
#include <mutex>

namespace ns {

namespace {

// An empty closure in either direction passes the value through unchanged.
class ClosureTransformer final : public ValueTransformer {
public:
    ClosureTransformer(std::function<Value(const Value&)> forward, std::function<Value(const Value&)> reverse)
        : forward_(std::move(forward)), reverse_(std::move(reverse)) {}
    Value transformedValue(const Value& value) const override { return forward_ ? forward_(value) : value; }
    // Follows from whether a reverse closure was given, so the two can't disagree.
    bool allowsReverseTransformation() const override { return bool(reverse_); }
    Value reverseTransformedValue(const Value& value) const override { return reverse_ ? reverse_(value) : value; }

private:
    std::function<Value(const Value&)> forward_;
    std::function<Value(const Value&)> reverse_;
};

struct Registry {
    std::mutex mutex;
    std::map<QString, std::shared_ptr<ValueTransformer>> byName;

    Registry() {
        // Negation is its own inverse, so one closure serves both directions: true becomes false
        // and then true again.
        auto negate = [](const Value& v) { return Value(!v.toBool()); };
        byName[QStringLiteral("NSNegateBoolean")] = ValueTransformer::make(negate, negate);
        // No reverse here: a yes or no can't give back the value that was tested.
        byName[QStringLiteral("NSIsNil")] =
            ValueTransformer::make([](const Value& v) { return Value(v.isNilOrNull()); });
        byName[QStringLiteral("NSIsNotNil")] =
            ValueTransformer::make([](const Value& v) { return Value(!v.isNilOrNull()); });
    }
};

Registry& registry() {
    // Built on the first call, once even if threads race, so static initializers elsewhere can
    // register too.
    static Registry r;
    return r;
}

} // namespace

std::shared_ptr<ValueTransformer> ValueTransformer::make(std::function<Value(const Value&)> forward,
                                                         std::function<Value(const Value&)> reverse) {
    return std::make_shared<ClosureTransformer>(std::move(forward), std::move(reverse));
}

void ValueTransformer::setValueTransformer(std::shared_ptr<ValueTransformer> transformer, const QString& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // A replaced or erased transformer may be destroyed while the lock is held, so its destructor
    // must not call back into this table.
    if (transformer)
        r.byName[name] = std::move(transformer);
    else
        r.byName.erase(name);
}

std::shared_ptr<ValueTransformer> ValueTransformer::valueTransformerForName(const QString& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

} // namespace ns
