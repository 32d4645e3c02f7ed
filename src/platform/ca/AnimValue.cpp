/*
 * Does the arithmetic on animated values: converts them from and to boxed ns::Value objects,
 * blends, adds, scales and measures them, and reaches single components through sub-keys. An
 * AnimValue is a variant, and the switches go by its index: 0 empty, 1 number, 2 point, 3 size, 4
 * rect, 5 colour, 6 transform, 7 path, 8 numbers, 9 colours, 10 a boxed value. Reordering the
 * alternatives would therefore send values into the wrong case or make std::get throw. Operands of
 * different kinds are not converted to each other; each operation has its own fallback.
 */
#include "platform/ca/AnimValue.h"

#include "platform/ca/PathInterpolation.h"
#include "platform/ca/TransformMath.h"

#include <algorithm>
#include <cmath>

namespace ca {

namespace {
// f is not clamped, so values outside 0 to 1 extrapolate: 10 to 20 at 1.2 gives 22.
double lerp(double a, double b, double f) { return a + (b - a) * f; }

// The result takes a's colour space while b's components are mixed in as they stand, so both
// colours need to share a space.
cg::Color lerpColor(const cg::Color& a, const cg::Color& b, double f) {
    return {lerp(a.red, b.red, f), lerp(a.green, b.green, f), lerp(a.blue, b.blue, f), lerp(a.alpha, b.alpha, f), a.space};
}

// The result has the longer length, its tail copied from the longer array: blending {1, 2} with
// {3, 4, 5} halfway gives {2, 3, 5}, and {1, 2, 3} with {5} gives {3, 2, 3}.
template <class T, class F>
std::vector<T> zipArrays(const std::vector<T>& a, const std::vector<T>& b, F f) {
    // Element-wise over the shorter length; the rest of the longer array follows b.
    std::vector<T> out = b.size() >= a.size() ? b : a;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        out[i] = f(a[i], b[i]);
    return out;
}

double toNumber(const AnimValue& v) {
    if (auto* d = std::get_if<double>(&v))
        return *d;
    if (auto* b = std::get_if<ns::Value>(&v))
        return b->toDouble();
    return 0;
}

// Axis-angle components of a rotation about z only, for the common 2D case.
cg::Transform3D interpolateTransform(const cg::Transform3D& a, const cg::Transform3D& b, double f) {
    // The ends return the input itself, so they show the exact matrix instead of one rebuilt with
    // rounding.
    if (f == 0)
        return a;
    if (f == 1)
        return b;
    // Blending the matrix cells directly would shrink a turning shape on the way: halfway between
    // 0° and 180° the cosines 1 and -1 average to 0. Blending the parts keeps size and angle
    // apart.
    tm::Decomposed da = tm::decompose(a), db = tm::decompose(b), r;
    for (int i = 0; i < 3; ++i) {
        r.translation[i] = lerp(da.translation[i], db.translation[i], f);
        r.scale[i] = lerp(da.scale[i], db.scale[i], f);
    }
    for (int i = 0; i < 4; ++i)
        r.perspective[i] = lerp(da.perspective[i], db.perspective[i], f);
    // Spherical interpolation of the rotations, along the shorter arc.
    double dot = 0;
    // The dot product of two unit quaternions is the cosine of half the angle between the
    // rotations. q and -q are the same rotation, so a negative dot means the other sign is nearer:
    // for 0° and 270° about z it is cos 135° ≈ -0.71, and flipping turns by -90° instead.
    for (int i = 0; i < 4; ++i)
        dot += da.quaternion[i] * db.quaternion[i];
    double sign = 1;
    if (dot < 0) {
        dot = -dot;
        sign = -1;
    }
    double wa, wb;
    // Near 1 the sine of theta approaches 0 and the divisions below would break down, so nearly
    // equal rotations (less than about 3.6° apart) use plain linear weights.
    if (dot > 0.9995) {
        wa = 1 - f;
        wb = f;
    } else {
        const double theta = std::acos(std::clamp(dot, -1.0, 1.0));
        wa = std::sin((1 - f) * theta) / std::sin(theta);
        wb = std::sin(f * theta) / std::sin(theta);
    }
    // Linear weights cut across the arc and leave a quaternion shorter than 1, which is no pure
    // rotation. A zero length is left alone to avoid dividing by it.
    double len = 0;
    for (int i = 0; i < 4; ++i) {
        r.quaternion[i] = wa * da.quaternion[i] + wb * sign * db.quaternion[i];
        len += r.quaternion[i] * r.quaternion[i];
    }
    len = std::sqrt(len);
    if (len > 0)
        for (double& q : r.quaternion)
            q /= len;
    // r carries its blended rotation in the quaternion alone. scaleValue and replaceSubValue edit
    // the angles instead and recompose without the flag.
    return tm::recompose(r, true);
}
} // namespace

// like gives the kind to produce; its content is not read. Nil gives an empty AnimValue, and so
// does a mismatch for the single-value kinds 1 to 7, so a caller can tell a failed conversion from
// a zero.
AnimValue animValueFromBoxed(const ns::Value& v, const AnimValue& like) {
    if (v.isNil())
        return {};
    switch (like.index()) {
    case 1:
        return v.isNumber() || v.kind() == ns::ValueKind::String ? AnimValue(v.toDouble()) : AnimValue();
    case 2:
        return v.kind() == ns::ValueKind::Point ? AnimValue(v.toPoint()) : AnimValue();
    case 3:
        return v.kind() == ns::ValueKind::Size ? AnimValue(v.toSize()) : AnimValue();
    case 4:
        return v.kind() == ns::ValueKind::Rect ? AnimValue(v.toRect()) : AnimValue();
    case 5:
        return v.kind() == ns::ValueKind::Color ? AnimValue(v.toColor()) : AnimValue();
    case 6:
        if (v.kind() == ns::ValueKind::AffineTransform)
            return cg::Transform3D::makeAffineTransform(v.toAffineTransform());
        return v.kind() == ns::ValueKind::Transform3D ? AnimValue(v.toTransform3D()) : AnimValue();
    case 7:
        return v.kind() == ns::ValueKind::Path ? AnimValue(v.toPath()) : AnimValue();
    // Elements are converted without a check of their kind. An empty array gives an empty vector,
    // which is still kind 8 and not an empty AnimValue.
    case 8: {
        std::vector<double> out;
        for (const ns::Value& e : v.toArray())
            out.push_back(e.toDouble());
        return out;
    }
    case 9: {
        std::vector<cg::Color> out;
        for (const ns::Value& e : v.toArray())
            out.push_back(e.toColor());
        return out;
    }
    case 10:
        return v;
    default:
        // The property has no value yet: take the boxed value's natural kind.
        switch (v.kind()) {
        // Whole numbers and booleans become doubles as well, so that they can be blended; kinds
        // without a case here, such as strings, stay boxed.
        case ns::ValueKind::Bool:
        case ns::ValueKind::Integer:
        case ns::ValueKind::Float:
        case ns::ValueKind::Double:
            return v.toDouble();
        case ns::ValueKind::Point:
            return v.toPoint();
        case ns::ValueKind::Size:
            return v.toSize();
        case ns::ValueKind::Rect:
            return v.toRect();
        case ns::ValueKind::Color:
            return v.toColor();
        case ns::ValueKind::Transform3D:
            return v.toTransform3D();
        case ns::ValueKind::Path:
            return v.toPath();
        default:
            return v;
        }
    }
}

ns::Value boxAnimValue(const AnimValue& value) {
    // The visitor is instantiated for every alternative; if constexpr keeps ns::Value(v) from
    // being compiled for the empty and vector ones. Numbers come out as doubles, whatever kind
    // they were boxed from.
    return std::visit(
        [](const auto& v) -> ns::Value {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return {};
            else if constexpr (std::is_same_v<T, std::vector<double>>) {
                ns::Array a;
                for (double d : v)
                    a.emplace_back(d);
                return ns::Value(std::move(a));
            } else if constexpr (std::is_same_v<T, std::vector<cg::Color>>) {
                ns::Array a;
                for (const cg::Color& c : v)
                    a.emplace_back(c);
                return ns::Value(std::move(a));
            } else
                return ns::Value(v);
        },
        value);
}

AnimValue interpolate(const AnimValue& a, const AnimValue& b, double f) {
    // Different kinds have no value in between: a holds until f reaches 1, then b takes over.
    if (a.index() != b.index())
        return f < 1 ? a : b;
    switch (a.index()) {
    case 1:
        return lerp(std::get<double>(a), std::get<double>(b), f);
    case 2: {
        const auto& p = std::get<cg::Point>(a);
        const auto& q = std::get<cg::Point>(b);
        return cg::Point{lerp(p.x, q.x, f), lerp(p.y, q.y, f)};
    }
    case 3: {
        const auto& p = std::get<cg::Size>(a);
        const auto& q = std::get<cg::Size>(b);
        return cg::Size{lerp(p.width, q.width, f), lerp(p.height, q.height, f)};
    }
    case 4: {
        const auto& p = std::get<cg::Rect>(a);
        const auto& q = std::get<cg::Rect>(b);
        return cg::Rect{{lerp(p.origin.x, q.origin.x, f), lerp(p.origin.y, q.origin.y, f)},
                        {lerp(p.size.width, q.size.width, f), lerp(p.size.height, q.size.height, f)}};
    }
    case 5:
        return lerpColor(std::get<cg::Color>(a), std::get<cg::Color>(b), f);
    case 6:
        return interpolateTransform(std::get<cg::Transform3D>(a), std::get<cg::Transform3D>(b), f);
    case 7: {
        // When no blended path comes back, the path jumps at f = 1 like values of different kinds.
        if (auto p = interpolatePaths(std::get<PathRef>(a), std::get<PathRef>(b), f))
            return p;
        return f < 1 ? a : b;
    }
    case 8:
        return zipArrays(std::get<std::vector<double>>(a), std::get<std::vector<double>>(b),
                         [f](double x, double y) { return lerp(x, y, f); });
    case 9:
        return zipArrays(std::get<std::vector<cg::Color>>(a), std::get<std::vector<cg::Color>>(b),
                         [f](const cg::Color& x, const cg::Color& y) { return lerpColor(x, y, f); });
    case 10: {
        const auto& x = std::get<ns::Value>(a);
        const auto& y = std::get<ns::Value>(b);
        // Only boxed numbers blend, and the result is boxed again so that the kind stays 10.
        if (x.isNumber() && y.isNumber())
            return ns::Value(lerp(x.toDouble(), y.toDouble(), f));
        return f < 1 ? a : b;
    }
    default:
        return f < 1 ? a : b;
    }
}

namespace {
// sign is 1 for a sum and -1 for a difference. With an empty a the sum is b, so a delta can build
// on nothing, while the difference stays empty; any other mismatch returns a unchanged.
AnimValue combine(const AnimValue& a, const AnimValue& b, double sign) {
    if (a.index() != b.index()) {
        if (a.index() == 0)
            return sign > 0 ? b : AnimValue();
        return a;
    }
    switch (a.index()) {
    case 1:
        return std::get<double>(a) + sign * std::get<double>(b);
    case 2: {
        const auto& p = std::get<cg::Point>(a);
        const auto& q = std::get<cg::Point>(b);
        return cg::Point{p.x + sign * q.x, p.y + sign * q.y};
    }
    case 3: {
        const auto& p = std::get<cg::Size>(a);
        const auto& q = std::get<cg::Size>(b);
        return cg::Size{p.width + sign * q.width, p.height + sign * q.height};
    }
    case 4: {
        const auto& p = std::get<cg::Rect>(a);
        const auto& q = std::get<cg::Rect>(b);
        return cg::Rect{{p.origin.x + sign * q.origin.x, p.origin.y + sign * q.origin.y},
                        {p.size.width + sign * q.size.width, p.size.height + sign * q.size.height}};
    }
    // Nothing is clamped here: 0.8 + 0.5 gives 1.3, and a difference may be negative.
    // cubicInterpolate needs this, as its tangents are differences that may point downwards.
    case 5: {
        const auto& p = std::get<cg::Color>(a);
        const auto& q = std::get<cg::Color>(b);
        return cg::Color{p.red + sign * q.red, p.green + sign * q.green, p.blue + sign * q.blue,
                         p.alpha + sign * q.alpha, p.space};
    }
    case 6: {
        // b then a for a sum; a then b's inverse for a difference.
        const auto& p = std::get<cg::Transform3D>(a);
        const auto& q = std::get<cg::Transform3D>(b);
        // Matrix products depend on order. The sum multiplies by q and the difference by its
        // inverse on the same side, so adding b back to a difference restores a. When q cannot be
        // inverted, as with a scale of 0, p is returned as it is.
        if (sign > 0)
            return tm::multiply(q, p);
        cg::Transform3D inv;
        return tm::invert(q, inv) ? tm::multiply(inv, p) : p;
    }
    case 8:
        return zipArrays(std::get<std::vector<double>>(a), std::get<std::vector<double>>(b),
                         [sign](double x, double y) { return x + sign * y; });
    case 9:
        return zipArrays(std::get<std::vector<cg::Color>>(a), std::get<std::vector<cg::Color>>(b),
                         [sign](const cg::Color& p, const cg::Color& q) {
                             return cg::Color{p.red + sign * q.red, p.green + sign * q.green, p.blue + sign * q.blue,
                                              p.alpha + sign * q.alpha, p.space};
                         });
    case 10: {
        const auto& x = std::get<ns::Value>(a);
        const auto& y = std::get<ns::Value>(b);
        if (x.isNumber() && y.isNumber())
            return ns::Value(x.toDouble() + sign * y.toDouble());
        return a;
    }
    default:
        return a;
    }
}
} // namespace

AnimValue addValues(const AnimValue& a, const AnimValue& b) { return combine(a, b, 1); }
AnimValue subtractValues(const AnimValue& a, const AnimValue& b) { return combine(a, b, -1); }

AnimValue scaleValue(const AnimValue& a, double k) {
    switch (a.index()) {
    case 1:
        return std::get<double>(a) * k;
    case 2: {
        const auto& p = std::get<cg::Point>(a);
        return cg::Point{p.x * k, p.y * k};
    }
    case 3: {
        const auto& p = std::get<cg::Size>(a);
        return cg::Size{p.width * k, p.height * k};
    }
    case 4: {
        const auto& p = std::get<cg::Rect>(a);
        return cg::Rect{{p.origin.x * k, p.origin.y * k}, {p.size.width * k, p.size.height * k}};
    }
    case 5: {
        const auto& p = std::get<cg::Color>(a);
        return cg::Color{p.red * k, p.green * k, p.blue * k, p.alpha * k, p.space};
    }
    case 6: {
        // k repetitions of the transform, by its components.
        tm::Decomposed d = tm::decompose(std::get<cg::Transform3D>(a));
        // Translation and angles grow linearly, scale by powers: for k = 3 a translation of 10
        // becomes 30, 30° becomes 90° and a scale of 2 becomes 8. With k = 0 a positive scale
        // becomes 1, not 0, so the shape does not collapse. The sign is put back separately
        // because pow of a negative base with a fractional k is NaN.
        for (int i = 0; i < 3; ++i) {
            d.translation[i] *= k;
            d.rotation[i] *= k;
            d.scale[i] = std::pow(std::abs(d.scale[i]), k) * (d.scale[i] < 0 ? -1 : 1);
        }
        return tm::recompose(d);
    }
    case 8: {
        auto v = std::get<std::vector<double>>(a);
        for (double& x : v)
            x *= k;
        return v;
    }
    case 10: {
        const auto& x = std::get<ns::Value>(a);
        return x.isNumber() ? AnimValue(ns::Value(x.toDouble() * k)) : a;
    }
    default:
        return a;
    }
}

// A Euclidean distance over the components: points (0, 0) and (3, 4) are 5 apart. 0 stands both
// for equal values and for operands without a measure, such as paths, arrays or a mismatch, so a
// caller that divides by the distance has to allow for it.
double distanceBetween(const AnimValue& a, const AnimValue& b) {
    if (a.index() != b.index())
        return 0;
    switch (a.index()) {
    case 1:
        return std::abs(std::get<double>(a) - std::get<double>(b));
    case 2: {
        const auto& p = std::get<cg::Point>(a);
        const auto& q = std::get<cg::Point>(b);
        return std::hypot(p.x - q.x, p.y - q.y);
    }
    case 3: {
        const auto& p = std::get<cg::Size>(a);
        const auto& q = std::get<cg::Size>(b);
        return std::hypot(p.width - q.width, p.height - q.height);
    }
    case 4: {
        const auto& p = std::get<cg::Rect>(a);
        const auto& q = std::get<cg::Rect>(b);
        return std::sqrt(std::pow(p.origin.x - q.origin.x, 2) + std::pow(p.origin.y - q.origin.y, 2) +
                         std::pow(p.size.width - q.size.width, 2) + std::pow(p.size.height - q.size.height, 2));
    }
    case 5: {
        const auto& p = std::get<cg::Color>(a);
        const auto& q = std::get<cg::Color>(b);
        return std::sqrt(std::pow(p.red - q.red, 2) + std::pow(p.green - q.green, 2) + std::pow(p.blue - q.blue, 2) +
                         std::pow(p.alpha - q.alpha, 2));
    }
    case 6: {
        const tm::Decomposed p = tm::decompose(std::get<cg::Transform3D>(a));
        const tm::Decomposed q = tm::decompose(std::get<cg::Transform3D>(b));
        double s = 0;
        // Translation, scale and rotation enter with equal weight although their units differ, so
        // a move of 100 outweighs a doubled scale. Perspective is not counted.
        for (int i = 0; i < 3; ++i)
            s += std::pow(p.translation[i] - q.translation[i], 2) + std::pow(p.scale[i] - q.scale[i], 2) +
                 std::pow(p.rotation[i] - q.rotation[i], 2);
        return std::sqrt(s);
    }
    case 10:
        return std::abs(toNumber(a) - toNumber(b));
    default:
        return 0;
    }
}

// Runs from p1 at f = 0 to p2 at f = 1, with p0 and p3 only shaping the slopes. Transforms, paths,
// boxed and empty values, and four values of mixed kinds, fall back to interpolate between p1 and
// p2.
AnimValue cubicInterpolate(const AnimValue& p0, const AnimValue& p1, const AnimValue& p2, const AnimValue& p3,
                           double f) {
    // Catmull-Rom: p1 + f·m1 … written with the value operations so every kind that adds works.
    if (!(p0.index() == p1.index() && p1.index() == p2.index() && p2.index() == p3.index()) ||
        p1.index() == 6 || p1.index() == 7 || p1.index() == 10 || p1.index() == 0)
        return interpolate(p1, p2, f);
    const double f2 = f * f, f3 = f2 * f;
    // Hermite weights: at f = 0 only h00 is 1 and at f = 1 only h01, the rest being 0, so the
    // curve meets both points. At 0.5 they are 0.5, 0.125, 0.5 and -0.125.
    const double h00 = 2 * f3 - 3 * f2 + 1, h10 = f3 - 2 * f2 + f, h01 = -2 * f3 + 3 * f2, h11 = f3 - f2;
    // Each tangent is half the step between a point's neighbours. The next segment finds the same
    // tangent at p2, so the curve has no kink there. For 0, 10, 20, 60 at 0.5 the tangents are 10
    // and 25, giving 5 + 1.25 + 10 - 3.125 = 13.125, where a straight blend gives 15.
    const AnimValue m1 = scaleValue(subtractValues(p2, p0), 0.5);
    const AnimValue m2 = scaleValue(subtractValues(p3, p1), 0.5);
    return addValues(addValues(scaleValue(p1, h00), scaleValue(m1, h10)),
                     addValues(scaleValue(p2, h01), scaleValue(m2, h11)));
}

// ---- Sub-keys ----

SubKey parseSubKey(const QString& rest, const AnimValue& like) {
    // The kind of like decides which names are valid: "x" fits a point but is Invalid for a rect.
    // extractSubValue and replaceSubValue rely on the key fitting the value's kind, since their
    // std::get throws for any other.
    if (rest.isEmpty())
        return SubKey::None;
    switch (like.index()) {
    case 2:
        if (rest == u"x")
            return SubKey::X;
        if (rest == u"y")
            return SubKey::Y;
        break;
    case 3:
        if (rest == u"width")
            return SubKey::Width;
        if (rest == u"height")
            return SubKey::Height;
        break;
    case 4:
        if (rest == u"origin")
            return SubKey::Origin;
        if (rest == u"size")
            return SubKey::Size;
        if (rest == u"origin.x")
            return SubKey::OriginX;
        if (rest == u"origin.y")
            return SubKey::OriginY;
        if (rest == u"size.width")
            return SubKey::SizeWidth;
        if (rest == u"size.height")
            return SubKey::SizeHeight;
        break;
    case 6:
        if (rest == u"rotation" || rest == u"rotation.z")
            return SubKey::RotationZ;
        if (rest == u"rotation.x")
            return SubKey::RotationX;
        if (rest == u"rotation.y")
            return SubKey::RotationY;
        if (rest == u"scale")
            return SubKey::Scale;
        if (rest == u"scale.x")
            return SubKey::ScaleX;
        if (rest == u"scale.y")
            return SubKey::ScaleY;
        if (rest == u"scale.z")
            return SubKey::ScaleZ;
        if (rest == u"translation")
            return SubKey::Translation;
        if (rest == u"translation.x")
            return SubKey::TranslationX;
        if (rest == u"translation.y")
            return SubKey::TranslationY;
        if (rest == u"translation.z")
            return SubKey::TranslationZ;
        break;
    default:
        break;
    }
    return SubKey::Invalid;
}

AnimValue extractSubValue(const AnimValue& whole, SubKey key) {
    switch (key) {
    case SubKey::None:
        return whole;
    case SubKey::X:
        return std::get<cg::Point>(whole).x;
    case SubKey::Y:
        return std::get<cg::Point>(whole).y;
    case SubKey::Width:
        return std::get<cg::Size>(whole).width;
    case SubKey::Height:
        return std::get<cg::Size>(whole).height;
    case SubKey::Origin:
        return std::get<cg::Rect>(whole).origin;
    case SubKey::Size:
        return std::get<cg::Rect>(whole).size;
    case SubKey::OriginX:
        return std::get<cg::Rect>(whole).origin.x;
    case SubKey::OriginY:
        return std::get<cg::Rect>(whole).origin.y;
    case SubKey::SizeWidth:
        return std::get<cg::Rect>(whole).size.width;
    case SubKey::SizeHeight:
        return std::get<cg::Rect>(whole).size.height;
    case SubKey::Invalid:
        return {};
    default:
        break;
    }
    // The keys left over belong to transforms. Translation sits in m41 to m43 and is read
    // directly, which spares the decomposition and its rounding.
    const cg::Transform3D& t = std::get<cg::Transform3D>(whole);
    switch (key) {
    case SubKey::TranslationX:
        return t.m41;
    case SubKey::TranslationY:
        return t.m42;
    case SubKey::TranslationZ:
        return t.m43;
    case SubKey::Translation:
        return cg::Size{t.m41, t.m42};
    default:
        break;
    }
    const tm::Decomposed d = tm::decompose(t);
    switch (key) {
    case SubKey::RotationX:
        return d.rotation[0];
    case SubKey::RotationY:
        return d.rotation[1];
    case SubKey::RotationZ:
        return d.rotation[2];
    case SubKey::Scale:
        // One number for three axes: scales 2, 2 and 1 give about 1.67. replaceSubValue writes it
        // to all three, so only a uniform scale survives the round trip.
        return (d.scale[0] + d.scale[1] + d.scale[2]) / 3;
    case SubKey::ScaleX:
        return d.scale[0];
    case SubKey::ScaleY:
        return d.scale[1];
    case SubKey::ScaleZ:
        return d.scale[2];
    default:
        return {};
    }
}

// Changes whole in place. None replaces it outright, even with an empty part; for other keys an
// empty part leaves whole untouched.
void replaceSubValue(AnimValue& whole, SubKey key, const AnimValue& part) {
    if (key == SubKey::None) {
        whole = part;
        return;
    }
    if (part.index() == 0 || key == SubKey::Invalid)
        return;
    // This is 0 for a point or size part, which is why the cases that take one read part itself.
    const double n = toNumber(part);
    switch (key) {
    case SubKey::X:
        std::get<cg::Point>(whole).x = n;
        return;
    case SubKey::Y:
        std::get<cg::Point>(whole).y = n;
        return;
    case SubKey::Width:
        std::get<cg::Size>(whole).width = n;
        return;
    case SubKey::Height:
        std::get<cg::Size>(whole).height = n;
        return;
    case SubKey::Origin:
        if (auto* p = std::get_if<cg::Point>(&part))
            std::get<cg::Rect>(whole).origin = *p;
        return;
    case SubKey::Size:
        if (auto* s = std::get_if<cg::Size>(&part))
            std::get<cg::Rect>(whole).size = *s;
        return;
    case SubKey::OriginX:
        std::get<cg::Rect>(whole).origin.x = n;
        return;
    case SubKey::OriginY:
        std::get<cg::Rect>(whole).origin.y = n;
        return;
    case SubKey::SizeWidth:
        std::get<cg::Rect>(whole).size.width = n;
        return;
    case SubKey::SizeHeight:
        std::get<cg::Rect>(whole).size.height = n;
        return;
    default:
        break;
    }
    // t refers into whole, so the assignments below change it directly. Writing a translation
    // touches only its own cells and leaves rotation and scale exact.
    cg::Transform3D& t = std::get<cg::Transform3D>(whole);
    switch (key) {
    case SubKey::TranslationX:
        t.m41 = n;
        return;
    case SubKey::TranslationY:
        t.m42 = n;
        return;
    case SubKey::TranslationZ:
        t.m43 = n;
        return;
    case SubKey::Translation:
        if (auto* s = std::get_if<cg::Size>(&part)) {
            t.m41 = s->width;
            t.m42 = s->height;
        } else if (auto* p = std::get_if<cg::Point>(&part)) {
            t.m41 = p->x;
            t.m42 = p->y;
        }
        return;
    default:
        break;
    }
    // Rotation and scale share the same matrix cells, so one of them is changed by taking the
    // matrix apart, replacing the component and rebuilding it.
    tm::Decomposed d = tm::decompose(t);
    switch (key) {
    case SubKey::RotationX:
        d.rotation[0] = n;
        break;
    case SubKey::RotationY:
        d.rotation[1] = n;
        break;
    case SubKey::RotationZ:
        d.rotation[2] = n;
        break;
    case SubKey::Scale:
        d.scale[0] = d.scale[1] = d.scale[2] = n;
        break;
    case SubKey::ScaleX:
        d.scale[0] = n;
        break;
    case SubKey::ScaleY:
        d.scale[1] = n;
        break;
    case SubKey::ScaleZ:
        d.scale[2] = n;
        break;
    default:
        return;
    }
    t = tm::recompose(d);
}

} // namespace ca
