/*
 * Lets a filter's inputs be read and set like properties: keys that the class does not declare go
 * to inputs_, the same dictionary that the "inputs" key exposes whole.
 */
#include "platform/ca/Filter.h"

#include "platform/ca/ExtraValues.h"

namespace ca {

NS_DEFINE_CLASS_NAMED(Filter, ns::Object, "CAFilter") {
    cls.property("type", &Filter::type, &Filter::setType).archive("type", ns::Coder::Object);
    cls.property("name", &Filter::name, &Filter::setName).archive("name", ns::Coder::Object);
    cls.property("enabled", &Filter::isEnabled, &Filter::setEnabled).archive("enabled", ns::Coder::Bool);
    cls.boxed("inputs", ns::ValueKind::Dictionary, [](const Filter& f) { return ns::Value(f.inputs_); },
              [](Filter& f, const ns::Value& v) { f.setProperty(f.inputs_, v.toDictionary(), QStringLiteral("inputs")); })
        .archive("inputs", ns::Coder::Object);
}

double Filter::inputDouble(const QString& key, double fallback) const {
    auto it = inputs_.find(key);
    // The fallback covers a missing key only; a stored value is converted whatever its kind.
    return it == inputs_.end() ? fallback : it->second.toDouble();
}

ns::Value Filter::valueForUndefinedKey(const QString& key) const { return extraValue(inputs_, key); }

void Filter::setValueForUndefinedKey(const ns::Value& value, const QString& key) {
    setExtraValue(*this, inputs_, value, key);
}

std::shared_ptr<ns::Object> Filter::copy() const {
    // Built with the constructor rather than filterWithType(), so an empty name stays empty
    // instead of becoming the type.
    auto f = std::make_shared<Filter>(type_, name_);
    f->enabled_ = enabled_;
    f->inputs_ = inputs_;
    return f;
}

} // namespace ca
