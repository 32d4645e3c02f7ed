/*
 * Maps C++ property types to ns::Value and back at compile time, by template specialization and
 * without state of its own. Each specialization pairs a box and an unbox with two constants that
 * generic code can read without holding a value. Boxing hands the typed value to a Value
 * constructor, and unboxing relies on the Value accessors, so what a value of another kind turns
 * into is decided there and not here. The list forms work element by element, and the vector form
 * calls the traits of its element type, so nested vectors become nested arrays.
 */
#pragma once
// Boxing and unboxing of typed property values into ns::Value, for key-value coding.
// A type is boxable when ValueTraits<T> has kind, isScalar, box and unbox. Enumerations box
// as integers; shared_ptr of a model class as an object reference; vectors as arrays.
#include "platform/ns/Value.h"

#include <QStringList>

#include <memory>
#include <type_traits>
#include <vector>

namespace ns {

// Declared but never defined, so using a type without a specialization stops the build instead of
// failing at run time. Enable stays void and exists only so that partial specializations can
// switch themselves on with enable_if.
template <class T, class Enable = void>
struct ValueTraits;

// Lets a property typed as Value go through the same generic code unchanged, whatever it holds.
template <>
struct ValueTraits<Value> {
    static constexpr ValueKind kind = ValueKind::Nil; // any kind
    static constexpr bool isScalar = false;
    static Value box(const Value& v) { return v; }
    static Value unbox(const Value& v) { return v; }
};

// Kept apart from the integers so that a flag carries the kind Bool and not Integer.
template <>
struct ValueTraits<bool> {
    static constexpr ValueKind kind = ValueKind::Bool;
    static constexpr bool isScalar = true;
    static Value box(bool v) { return Value(v); }
    static bool unbox(const Value& v) { return v.toBool(); }
};

// Integers of every width and enumerations.
template <class T>
struct ValueTraits<T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
    // The kind is the same for each width and each enumeration, so it can't tell a short from a
    // long long.
    static constexpr ValueKind kind = ValueKind::Integer;
    static constexpr bool isScalar = true;
    // Unsigned 64-bit values above the signed maximum wrap: 18446744073709551615 is passed on as
    // -1, and casting -1 back to the unsigned type gives the first number again.
    static Value box(T v) { return Value(static_cast<long long>(v)); }
    // Narrows without a range check: 300 read into an unsigned 8-bit property becomes 44, and an
    // enumeration can receive a number that none of its enumerators has.
    static T unbox(const Value& v) { return static_cast<T>(v.toInteger()); }
};

template <>
struct ValueTraits<float> {
    static constexpr ValueKind kind = ValueKind::Float;
    static constexpr bool isScalar = true;
    static Value box(float v) { return Value(v); }
    static float unbox(const Value& v) { return v.toFloat(); }
};

template <>
struct ValueTraits<double> {
    static constexpr ValueKind kind = ValueKind::Double;
    static constexpr bool isScalar = true;
    static Value box(double v) { return Value(v); }
    static double unbox(const Value& v) { return v.toDouble(); }
};

// Scalar is stated by hand for each type, not deduced. Kind must be an enumerator of ValueKind and
// Unbox a member function of Value that takes no arguments. A Type with a comma outside
// parentheses would be split into two macro arguments.
#define NS_SIMPLE_VALUE_TRAITS(Type, Kind, Scalar, Unbox)                                            \
    template <>                                                                                    \
    struct ValueTraits<Type> {                                                                     \
        static constexpr ValueKind kind = ValueKind::Kind;                                         \
        static constexpr bool isScalar = Scalar;                                                   \
        static Value box(const Type& v) { return Value(v); }                                       \
        static Type unbox(const Value& v) { return v.Unbox(); }                                    \
    };

// These are full specializations, so they win over the partial ones below; the shared_ptr rows
// keep their own kinds and don't become Object.
NS_SIMPLE_VALUE_TRAITS(QString, String, false, toString)
NS_SIMPLE_VALUE_TRAITS(QByteArray, Data, false, toData)
NS_SIMPLE_VALUE_TRAITS(Date, Date, true, toDate)
NS_SIMPLE_VALUE_TRAITS(cg::Point, Point, true, toPoint)
NS_SIMPLE_VALUE_TRAITS(cg::Size, Size, true, toSize)
NS_SIMPLE_VALUE_TRAITS(cg::Rect, Rect, true, toRect)
NS_SIMPLE_VALUE_TRAITS(cg::Range, Range, true, toRange)
NS_SIMPLE_VALUE_TRAITS(cg::AffineTransform, AffineTransform, true, toAffineTransform)
NS_SIMPLE_VALUE_TRAITS(cg::Transform3D, Transform3D, true, toTransform3D)
NS_SIMPLE_VALUE_TRAITS(cg::Color, Color, false, toColor)
NS_SIMPLE_VALUE_TRAITS(std::shared_ptr<cg::BezierPath>, Path, false, toPath)
NS_SIMPLE_VALUE_TRAITS(std::shared_ptr<cg::Image>, Image, false, toImage)
NS_SIMPLE_VALUE_TRAITS(std::shared_ptr<cg::Gradient>, Gradient, false, toGradient)
NS_SIMPLE_VALUE_TRAITS(std::shared_ptr<cg::Shadow>, Shadow, false, toShadow)
NS_SIMPLE_VALUE_TRAITS(std::shared_ptr<cg::Font>, Font, false, toFont)
NS_SIMPLE_VALUE_TRAITS(std::shared_ptr<cg::AttributedString>, AttributedString, false, toAttributedString)
NS_SIMPLE_VALUE_TRAITS(IndexPath, IndexPath, false, toIndexPath)
NS_SIMPLE_VALUE_TRAITS(IndexSet, IndexSet, false, toIndexSet)
NS_SIMPLE_VALUE_TRAITS(Array, Array, false, toArray)
NS_SIMPLE_VALUE_TRAITS(Dictionary, Dictionary, false, toDictionary)
#undef NS_SIMPLE_VALUE_TRAITS

// shared_ptr of a model class: an object reference (nil when the value is of another class).
template <class T>
struct ValueTraits<std::shared_ptr<T>, std::enable_if_t<std::is_convertible_v<T*, Object*>>> {
    // The match needs T's definition in view: with T only forward declared, the compiler can't see
    // that it derives from Object, and this specialization is not picked.
    static constexpr ValueKind kind = ValueKind::Object;
    static constexpr bool isScalar = false;
    static Value box(const std::shared_ptr<T>& v) { return Value(v); }
    static std::shared_ptr<T> unbox(const Value& v) { return v.toObjectOf<T>(); }
};

// QStringList is no std::vector, so the general vector form below doesn't cover it.
template <>
struct ValueTraits<QStringList> {
    static constexpr ValueKind kind = ValueKind::Array;
    static constexpr bool isScalar = false;
    static Value box(const QStringList& v) {
        Array a;
        a.reserve(v.size());
        for (const QString& s : v)
            a.emplace_back(s);
        return Value(std::move(a));
    }
    static QStringList unbox(const Value& v) {
        QStringList out;
        // Each element yields one string, so positions and length match the array even where an
        // element is not a string.
        for (const Value& e : v.toArray())
            out.push_back(e.toString());
        return out;
    }
};

// Vectors of any boxable element type: arrays. Elements of the wrong kind unbox to their
// zero value (or nil), as the element type's unbox answers.
template <class E>
struct ValueTraits<std::vector<E>, std::enable_if_t<!std::is_same_v<E, Value>>> {
    // std::vector<Value> is excluded by the condition above, since its elements are Values already
    // and need no boxing one by one.
    static constexpr ValueKind kind = ValueKind::Array;
    static constexpr bool isScalar = false;
    static Value box(const std::vector<E>& v) {
        Array a;
        a.reserve(v.size());
        // Recurses through the element's traits: {{1, 2}, {3}} becomes an array of two arrays,
        // holding two integers and one.
        for (const E& e : v)
            a.push_back(ValueTraits<E>::box(e));
        return Value(std::move(a));
    }
    static std::vector<E> unbox(const Value& v) {
        std::vector<E> out;
        // No element is skipped below, so the result has the array's length and index i still
        // refers to the same entry.
        const Array& a = v.toArray();
        out.reserve(a.size());
        for (const Value& e : a)
            out.push_back(ValueTraits<E>::unbox(e));
        return out;
    }
};

} // namespace ns
