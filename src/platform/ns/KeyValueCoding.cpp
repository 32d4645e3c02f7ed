#include "platform/ns/KeyValueCoding.h"

#include "platform/ns/Object.h"

#include <algorithm>
#include <optional>

namespace ns {

namespace {

std::pair<QString, QString> splitFirst(const QString& keyPath) {
    const qsizetype dot = keyPath.indexOf(u'.');
    if (dot < 0)
        return {keyPath, QString()};
    return {keyPath.left(dot), keyPath.mid(dot + 1)};
}

// Orders two elements as their own comparison does: numbers by value, strings by their
// characters, dates by time. Empty when the two are not of one of these families alike.
std::optional<int> compareElements(const Value& a, const Value& b) {
    const auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (a.isNumber() && b.isNumber()) {
        const auto exact = [](const Value& v) {
            return v.kind() == ValueKind::Integer || v.kind() == ValueKind::Bool;
        };
        if (exact(a) && exact(b))
            return sign(a.toInteger(), b.toInteger());
        return sign(a.toDouble(), b.toDouble());
    }
    if (a.kind() == ValueKind::String && b.kind() == ValueKind::String)
        return sign(QString::compare(a.toString(), b.toString(), Qt::CaseSensitive), 0);
    if (a.kind() == ValueKind::Date && b.kind() == ValueKind::Date)
        return sign(a.toDate().secondsSinceReferenceDate, b.toDate().secondsSinceReferenceDate);
    return std::nullopt;
}

Value reduce(const Array& elements, const QString& op, const QString& rest) {
    if (op == u"@count")
        return Value(static_cast<long long>(elements.size()));
    std::vector<Value> values; // the elements' values at `rest`, nil and null left out
    values.reserve(elements.size());
    for (const Value& e : elements) {
        Value v = rest.isEmpty() ? e : valueForKeyPath(e, rest);
        if (!v.isNilOrNull())
            values.push_back(std::move(v));
    }
    if (op == u"@max" || op == u"@min") {
        // The element itself, compared with the others of its family; nil for none.
        const int wanted = op == u"@max" ? 1 : -1;
        const Value* best = nullptr;
        for (const Value& v : values) {
            if (!best) {
                best = &v;
                continue;
            }
            if (compareElements(v, *best) == wanted)
                best = &v;
        }
        return best ? *best : Value();
    }
    std::vector<double> numbers;
    numbers.reserve(values.size());
    for (const Value& v : values)
        numbers.push_back(v.toDouble());
    double sum = 0;
    for (double d : numbers)
        sum += d;
    if (op == u"@sum")
        return Value(sum);
    if (op == u"@avg") // nil and null elements count as 0
        return Value(elements.empty() ? 0.0 : sum / double(elements.size()));
    if (op == u"@median") {
        if (numbers.empty())
            return {};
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
