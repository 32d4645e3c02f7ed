#pragma once
// Typed values that animations interpolate. Boxed ns::Values cross the key-value boundary
// (an animation's from / to / values); evaluation converts them once to these typed forms so
// the presentation tree is computed without boxing.
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/cg/Transform.h"
#include "platform/ns/ValueTraits.h"

#include <QString>

#include <cmath>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

namespace cg {
class BezierPath;
}

namespace ca {

using PathRef = std::shared_ptr<cg::BezierPath>;

using AnimValue = std::variant<std::monostate, double, cg::Point, cg::Size, cg::Rect, cg::Color,
                               cg::Transform3D, PathRef, std::vector<double>, std::vector<cg::Color>,
                               ns::Value>;

// Converts a boxed value to the typed form of `like` (the property's own kind). Numbers,
// geometry and colours convert leniently; a value that does not fit answers monostate.
AnimValue animValueFromBoxed(const ns::Value& value, const AnimValue& like);
ns::Value boxAnimValue(const AnimValue& value);

// a + (b − a) × f for every interpolable kind: transforms by decomposition, paths element by
// element when their elements match, arrays element-wise. Other kinds switch at f = 1.
AnimValue interpolate(const AnimValue& a, const AnimValue& b, double f);
// a + b and a − b (transforms: b then a; colours and arrays component-wise).
AnimValue addValues(const AnimValue& a, const AnimValue& b);
AnimValue subtractValues(const AnimValue& a, const AnimValue& b);
// a × k, for cumulative repeats.
AnimValue scaleValue(const AnimValue& a, double k);
// Euclidean distance, for paced key frames.
double distanceBetween(const AnimValue& a, const AnimValue& b);
// Catmull-Rom through p1 → p2 with neighbours p0 and p3, for cubic key frames.
AnimValue cubicInterpolate(const AnimValue& p0, const AnimValue& p1, const AnimValue& p2,
                           const AnimValue& p3, double f);

// A component of a structured value addressed by the rest of a key path: "x", "size.width",
// "rotation.z", "scale", "translation" …
enum class SubKey : unsigned char {
    None,
    X, Y,                       // point
    Width, Height,              // size
    Origin, Size, OriginX, OriginY, SizeWidth, SizeHeight, // rect
    RotationX, RotationY, RotationZ,
    Scale, ScaleX, ScaleY, ScaleZ,
    Translation, TranslationX, TranslationY, TranslationZ,
    Invalid,
};

// Parses the sub-key for a property value of the kind of `like`; Invalid when it does not apply.
SubKey parseSubKey(const QString& rest, const AnimValue& like);
AnimValue extractSubValue(const AnimValue& whole, SubKey key);
// Decomposes, replaces the component and recomposes (transforms keep their perspective).
void replaceSubValue(AnimValue& whole, SubKey key, const AnimValue& part);

// ---- Typed property access: conversion of stored property types to and from AnimValue ----
template <class T, class = void>
struct AnimTraits {
    // Any boxable type: carried boxed, switched discretely.
    static AnimValue to(const T& v) { return ns::ValueTraits<T>::box(v); }
    static T from(const AnimValue& v) {
        if (auto* b = std::get_if<ns::Value>(&v))
            return ns::ValueTraits<T>::unbox(*b);
        return ns::ValueTraits<T>::unbox(boxAnimValue(v));
    }
};

template <class T>
struct AnimTraits<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
    static AnimValue to(T v) { return double(v); }
    static T from(const AnimValue& v) {
        if (auto* d = std::get_if<double>(&v)) {
            if constexpr (std::is_same_v<T, bool>)
                return *d >= 0.5;
            else if constexpr (std::is_integral_v<T>)
                return T(std::llround(*d));
            else
                return T(*d);
        }
        return T{};
    }
};

#define CA_DIRECT_ANIM_TRAITS(Type)                                                                \
    template <>                                                                                    \
    struct AnimTraits<Type> {                                                                      \
        static AnimValue to(const Type& v) { return v; }                                           \
        static Type from(const AnimValue& v) {                                                     \
            if (auto* p = std::get_if<Type>(&v))                                                   \
                return *p;                                                                         \
            return Type{};                                                                         \
        }                                                                                          \
    };
CA_DIRECT_ANIM_TRAITS(cg::Point)
CA_DIRECT_ANIM_TRAITS(cg::Size)
CA_DIRECT_ANIM_TRAITS(cg::Rect)
CA_DIRECT_ANIM_TRAITS(cg::Color)
CA_DIRECT_ANIM_TRAITS(cg::Transform3D)
CA_DIRECT_ANIM_TRAITS(PathRef)
CA_DIRECT_ANIM_TRAITS(std::vector<double>)
CA_DIRECT_ANIM_TRAITS(std::vector<cg::Color>)
CA_DIRECT_ANIM_TRAITS(ns::Value)
#undef CA_DIRECT_ANIM_TRAITS

} // namespace ca
