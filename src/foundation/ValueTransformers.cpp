/*
 * Converts values between their stored form and the form a control shows, working from the
 * argument and, for title tables, a list fixed at construction. The three emitter transformers
 * differ only in their table and share the base class lookup; the two counters share one helper
 * with opposite deltas. Registration at the end hands an instance of each to the registry, which
 * has to happen before a binding can look one up by name.
 */
#include "foundation/ValueTransformers.h"

#include "foundation/StringHelpers.h"

#include <memory>

namespace {

using Table = std::vector<std::pair<QString, QString>>;

// Both counter transformers use this in both directions, with only the sign of delta changing: 4
// with +1 gives 5, and 5 with -1 gives 4 again. A non-number gives plain 0 without the delta, so
// it does not survive a round trip.
ns::Value numberOrZero(const ns::Value& value, std::int64_t delta) {
    if (!value.isNumber())
        return ns::Value(0);
    return ns::Value(static_cast<long long>(value.toInteger() + delta));
}

} // namespace

ns::Value TitleTableTransformer::transformedValue(const ns::Value& value) const {
    if (value.kind() == ns::ValueKind::String) {
        for (const auto& [constant, title] : table_) {
            if (value.toString() == constant)
                return ns::Value(title);
        }
    }
    // An unmatched value becomes an empty string rather than nil, so the result is a string in
    // every case.
    return ns::Value(QString());
}

// "Oldest First" leads back to "oldestFirst". The comparison is case-sensitive and the first
// matching row wins, so titles must be unique within a table or the later constant cannot be
// reached from its title.
ns::Value TitleTableTransformer::reverseTransformedValue(const ns::Value& value) const {
    if (value.kind() == ns::ValueKind::String) {
        for (const auto& [constant, title] : table_) {
            if (value.toString() == title)
                return ns::Value(constant);
        }
    }
    return ns::Value(QString());
}

// The string values of the live emitter layer's render-mode, shape and mode constants.
ZVEmitterRenderModeTransformer::ZVEmitterRenderModeTransformer()
    : TitleTableTransformer(Table{{"unordered", "Unordered"},
                                  {"oldestFirst", "Oldest First"},
                                  {"oldestLast", "Oldest Last"},
                                  {"backToFront", "Back To Front"},
                                  {"additive", "Additive"}}) {}

ZVEmitterShapeTransformer::ZVEmitterShapeTransformer()
    : TitleTableTransformer(Table{{"point", "Point"},
                                  {"line", "Line"},
                                  {"rectangle", "Rectangle"},
                                  {"cuboid", "Cuboid"},
                                  {"circle", "Circle"},
                                  {"sphere", "Sphere"}}) {}

ZVEmitterModeTransformer::ZVEmitterModeTransformer()
    : TitleTableTransformer(
          Table{{"points", "Points"}, {"outline", "Outline"}, {"surface", "Surface"}, {"volume", "Volume"}}) {}

ns::Value ZVInvalidFloatTransformer::transformedValue(const ns::Value& value) const {
    return value.isNumber() ? value : ns::Value(0);
}

ns::Value ZVNumberPlusOneTransformer::transformedValue(const ns::Value& value) const {
    return numberOrZero(value, +1);
}
ns::Value ZVNumberPlusOneTransformer::reverseTransformedValue(const ns::Value& value) const {
    return numberOrZero(value, -1);
}

ns::Value ZVNumberMinusOneTransformer::transformedValue(const ns::Value& value) const {
    return numberOrZero(value, -1);
}
ns::Value ZVNumberMinusOneTransformer::reverseTransformedValue(const ns::Value& value) const {
    return numberOrZero(value, +1);
}

ns::Value PMPercentTransformer::transformedValue(const ns::Value& value) const {
    if (!value.isNumber())
        return ns::Value(0);
    // A fraction of 0.25 gives 25. Reading through a 32-bit float limits precision, so a stored
    // 0.1 comes out as slightly more than 10.
    return ns::Value(double(value.toFloat()) * 100.0);
}
ns::Value PMPercentTransformer::reverseTransformedValue(const ns::Value& value) const {
    if (!value.isNumber())
        return ns::Value(0);
    return ns::Value(double(value.toFloat()) / 100.0);
}

ns::Value PMInverseBoolTransformer::transformedValue(const ns::Value& value) const {
    if (!value.isNumber())
        return ns::Value(0);
    // Nil fails the number test above and gives 0, not the 1 that a stored false gives.
    return ns::Value(value.toBool() ? 0 : 1);
}

ns::Value PMTextAlignTransformer::transformedValue(const ns::Value& value) const {
    if (!value.isNumber())
        return ns::Value(0);
    const std::int64_t v = value.toInteger();
    // Swapping is its own inverse, 1 to 2 and back to 1, which is why the reverse direction can
    // call this same method.
    return ns::Value(static_cast<long long>(v == 1 ? 2 : (v == 2 ? 1 : v)));
}

ns::Value ZVArrayNoneAdditionTransformer::transformedValue(const ns::Value& value) const {
    ns::Array entries = value.kind() == ns::ValueKind::Array ? value.toArray() : ns::Array{};
    // Appending last keeps the positions of the existing entries: with two choices they stay at 0
    // and 1 and "None" is at 2. An empty array and a non-array give the same single-entry list.
    entries.push_back(ns::Value(QStringLiteral("None")));
    return ns::Value(std::move(entries));
}

ns::Value ZVCapitalizeTransformer::transformedValue(const ns::Value& value) const {
    if (value.kind() != ns::ValueKind::String)
        return value;
    // The split runs first so that capitalization sees separate words.
    return ns::Value(capitalizedString(splitUpperCaseString(value.toString())));
}

void registerFoundationValueTransformers() {
    // The name is a literal independent of the class, so renaming a class does not change what
    // bindings must ask for. Each call makes new instances and registers them under the same
    // names.
    auto add = [](std::shared_ptr<ns::ValueTransformer> t, const char* name) {
        ns::ValueTransformer::setValueTransformer(std::move(t), QString::fromLatin1(name));
    };
    add(std::make_shared<ZVEmitterRenderModeTransformer>(), "ZVEmitterRenderModeTransformer");
    add(std::make_shared<ZVEmitterShapeTransformer>(), "ZVEmitterShapeTransformer");
    add(std::make_shared<ZVEmitterModeTransformer>(), "ZVEmitterModeTransformer");
    add(std::make_shared<ZVInvalidFloatTransformer>(), "ZVInvalidFloatTransformer");
    add(std::make_shared<ZVNumberPlusOneTransformer>(), "ZVNumberPlusOneTransformer");
    add(std::make_shared<ZVNumberMinusOneTransformer>(), "ZVNumberMinusOneTransformer");
    add(std::make_shared<PMPercentTransformer>(), "PMPercentTransformer");
    add(std::make_shared<PMInverseBoolTransformer>(), "PMInverseBoolTransformer");
    add(std::make_shared<PMTextAlignTransformer>(), "PMTextAlignTransformer");
    add(std::make_shared<ZVArrayNoneAdditionTransformer>(), "ZVArrayNoneAdditionTransformer");
    add(std::make_shared<ZVCapitalizeTransformer>(), "ZVCapitalizeTransformer");
}
