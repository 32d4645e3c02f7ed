#include "platform/ns/KeyValueCoding.h"

#include "platform/ns/Object.h"

#include <algorithm>

namespace ns {

namespace {

std::pair<QString, QString> splitFirst(const QString& keyPath) {
    const qsizetype dot = keyPath.indexOf(u'.');
    if (dot < 0)
        return {keyPath, QString()};
    return {keyPath.left(dot), keyPath.mid(dot + 1)};
}

Value reduce(const Array& elements, const QString& op, const QString& rest) {
    if (op == u"@count")
        return Value(static_cast<long long>(elements.size()));
    std::vector<double> numbers;
    numbers.reserve(elements.size());
    for (const Value& e : elements) {
        const Value v = rest.isEmpty() ? e : valueForKeyPath(e, rest);
        if (!v.isNilOrNull())
            numbers.push_back(v.toDouble());
    }
    if (op == u"@sum") {
        double sum = 0;
        for (double d : numbers)
            sum += d;
        return Value(sum);
    }
    if (numbers.empty())
        return op == u"@avg" ? Value(0.0) : Value();
    if (op == u"@avg") {
        double sum = 0;
        for (double d : numbers)
            sum += d;
        return Value(sum / double(numbers.size()));
    }
    if (op == u"@min")
        return Value(*std::min_element(numbers.begin(), numbers.end()));
    if (op == u"@max")
        return Value(*std::max_element(numbers.begin(), numbers.end()));
    if (op == u"@median") {
        // The element at count / 2 of the sorted values: the upper middle for an even count,
        // as the application's own median operator answers (no averaging).
        std::sort(numbers.begin(), numbers.end());
        return Value(numbers[numbers.size() / 2]);
    }
    return {};
}

} // namespace

Value valueForKeyPath(const Value& target, const QString& keyPath) {
    if (keyPath.isEmpty())
        return target;
    if (auto object = target.toObject())
        return object->valueForKeyPath(keyPath);
    if (target.isCollection()) {
        if (keyPath.startsWith(u'@')) {
            auto [op, rest] = splitFirst(keyPath);
            return reduce(target.toArray(), op, rest);
        }
        Array mapped;
        mapped.reserve(target.toArray().size());
        for (const Value& e : target.toArray()) {
            Value v = valueForKeyPath(e, keyPath);
            mapped.push_back(v.isNil() ? Value::null() : std::move(v));
        }
        return Value(std::move(mapped));
    }
    if (target.kind() == ValueKind::Dictionary) {
        auto [key, rest] = splitFirst(keyPath);
        const Dictionary& d = target.toDictionary();
        auto it = d.find(key);
        if (it == d.end())
            return {};
        return rest.isEmpty() ? it->second : valueForKeyPath(it->second, rest);
    }
    return {};
}

void setValueForKeyPath(const Value& target, const Value& value, const QString& keyPath) {
    if (auto object = target.toObject()) {
        object->setValueForKeyPath(value, keyPath);
        return;
    }
    if (target.isCollection())
        for (const Value& e : target.toArray())
            setValueForKeyPath(e, value, keyPath);
}

} // namespace ns
