#pragma once
// ns::Value is the boxed "id" that crosses key-value coding, observing, archiving, property
// lists and the undo manager: nil, the null placeholder, numbers, strings, data, dates,
// geometry, transforms, colours, drawing objects, collections and object references.
// Typed code keeps typed values; boxing happens only at those boundaries.
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/cg/Transform.h"
#include "platform/ns/IndexPath.h"
#include "platform/ns/IndexSet.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

namespace cg {
class BezierPath;
class Image;
class Gradient;
class Shadow;
class Font;
class AttributedString;
} // namespace cg

namespace ns {

class Object;
class Value;

using Array = std::vector<Value>;
using Dictionary = std::map<QString, Value>;

// NSNotFound: the largest signed integer.
inline constexpr std::int64_t NotFound = INT64_MAX;

// A point in time as seconds since 2001-01-01 00:00:00 UTC, as property lists store dates.
struct Date {
    double secondsSinceReferenceDate = 0;
    static Date now();
    friend bool operator==(const Date&, const Date&) = default;
};

enum class ValueKind {
    Nil,
    Null,
    Bool,
    Integer,
    Float,
    Double,
    String,
    Data,
    Date,
    Point,
    Size,
    Rect,
    Range,
    AffineTransform,
    Transform3D,
    Color,
    Path,
    Image,
    Gradient,
    Shadow,
    Font,
    AttributedString,
    Array,
    Dictionary,
    OrderedSet,
    Set,
    Object,
    IndexPath,
    IndexSet,
};

const char* kindName(ValueKind kind);

class Value {
public:
    struct NullTag {
        friend bool operator==(NullTag, NullTag) { return true; }
    };

    Value() = default;
    Value(std::nullptr_t) {}
    static Value null() { return Value(NullTag{}); }

    Value(bool v) : v_(v) {}
    Value(int v) : v_(std::int64_t(v)) {}
    Value(long v) : v_(std::int64_t(v)) {}
    Value(long long v) : v_(std::int64_t(v)) {}
    Value(unsigned v) : v_(std::int64_t(v)) {}
    Value(unsigned long v) : v_(std::int64_t(v)) {}
    Value(unsigned long long v) : v_(std::int64_t(v)) {}
    Value(float v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(const QString& v) : v_(v) {}
    Value(const char* v) : v_(QString::fromUtf8(v)) {}
    Value(const QByteArray& v) : v_(v) {}
    Value(Date v) : v_(v) {}
    Value(cg::Point v) : v_(v) {}
    Value(cg::Size v) : v_(v) {}
    Value(cg::Rect v) : v_(v) {}
    Value(cg::Range v) : v_(v) {}
    Value(const cg::AffineTransform& v) : v_(v) {}
    Value(const cg::Transform3D& v) : v_(std::make_shared<const cg::Transform3D>(v)) {}
    Value(const cg::Color& v) : v_(v) {}
    Value(ns::IndexPath v) : v_(std::move(v)) {}
    Value(ns::IndexSet v) : v_(std::move(v)) {}
    Value(std::shared_ptr<cg::BezierPath> v) { setShared(std::move(v)); }
    Value(std::shared_ptr<cg::Image> v) { setShared(std::move(v)); }
    Value(std::shared_ptr<cg::Gradient> v) { setShared(std::move(v)); }
    Value(std::shared_ptr<cg::Shadow> v) { setShared(std::move(v)); }
    Value(std::shared_ptr<cg::Font> v) { setShared(std::move(v)); }
    Value(std::shared_ptr<cg::AttributedString> v) { setShared(std::move(v)); }
    Value(Array v) : v_(ArrayBox{std::make_shared<const Array>(std::move(v)), ValueKind::Array}) {}
    Value(Dictionary v) : v_(std::make_shared<const Dictionary>(std::move(v))) {}
    // Ordered sets and sets box an array whose elements are unique (by isEqual).
    static Value orderedSet(Array elements);
    static Value set(Array elements);

    template <class T, class = std::enable_if_t<std::is_convertible_v<T*, Object*>>>
    Value(std::shared_ptr<T> object) {
        if (object)
            v_ = std::shared_ptr<Object>(std::move(object));
    }

    ValueKind kind() const;
    bool isNil() const { return std::holds_alternative<std::monostate>(v_); }
    bool isNull() const { return std::holds_alternative<NullTag>(v_); }
    // Nil or the null placeholder: "no value" for most callers.
    bool isNilOrNull() const { return isNil() || isNull(); }
    bool isNumber() const;      // Bool, Integer, Float or Double (an NSNumber)
    bool isCollection() const;  // Array, OrderedSet, Set (elements reachable by toArray)

    // Number conversions behave like NSNumber: any numeric kind converts to any other;
    // strings parse leniently like -doubleValue / -integerValue; everything else gives 0.
    bool toBool() const;
    std::int64_t toInteger() const;
    std::int32_t toInt32() const { return std::int32_t(toInteger()); }
    float toFloat() const { return float(toDouble()); }
    double toDouble() const;

    QString toString() const;  // the string itself; empty for other kinds
    QByteArray toData() const;
    Date toDate() const;
    cg::Point toPoint() const;
    cg::Size toSize() const;
    cg::Rect toRect() const;
    cg::Range toRange() const;
    cg::AffineTransform toAffineTransform() const;
    cg::Transform3D toTransform3D() const;
    cg::Color toColor() const;
    ns::IndexPath toIndexPath() const;
    ns::IndexSet toIndexSet() const;
    std::shared_ptr<cg::BezierPath> toPath() const { return getShared<cg::BezierPath>(); }
    std::shared_ptr<cg::Image> toImage() const { return getShared<cg::Image>(); }
    std::shared_ptr<cg::Gradient> toGradient() const { return getShared<cg::Gradient>(); }
    std::shared_ptr<cg::Shadow> toShadow() const { return getShared<cg::Shadow>(); }
    std::shared_ptr<cg::Font> toFont() const { return getShared<cg::Font>(); }
    std::shared_ptr<cg::AttributedString> toAttributedString() const {
        return getShared<cg::AttributedString>();
    }
    // Elements of an array, ordered set or set; an empty array for other kinds.
    const Array& toArray() const;
    const Dictionary& toDictionary() const;
    std::shared_ptr<Object> toObject() const;
    template <class T>
    std::shared_ptr<T> toObjectOf() const {
        return std::dynamic_pointer_cast<T>(toObject());
    }

    // isEqual: semantics. Numbers compare by value across numeric kinds (1 == 1.0 == YES);
    // objects compare with Object::isEqual; drawing objects by value.
    bool isEqual(const Value& other) const;
    friend bool operator==(const Value& a, const Value& b) { return a.isEqual(b); }
    std::size_t hash() const;
    // For each value, the index of the first value equal to it (isEqual): i itself when
    // values[i] is the first of its kind. Costs what the distinct containers hold, however
    // often the values share them.
    static std::vector<std::size_t> firstEqualIndexes(const Array& values);
    // The shared storage behind a collection, dictionary, model object, drawing object or 3D
    // transform (values that share it are copies of one value); null for values held inline.
    const void* identity() const;
    // Whether more than one value holds the storage behind identity(). Storage held by one
    // value alone can be reached only through that value.
    bool isStorageShared() const;
    // A readable form for logs and messages ("{10, 20}", "(1, 2)", "<nil>").
    QString description() const;

    // Direct access for code that switches on kind().
    template <class T>
    const T* getIf() const {
        return std::get_if<T>(&v_);
    }

private:
    // Deep equality and hashing that visit each pair of shared containers once.
    struct Comparer;
    friend struct Comparer;
    struct ArrayBox {
        std::shared_ptr<const Array> elements;
        ValueKind kind = ValueKind::Array; // Array, OrderedSet or Set
    };
    struct SharedBox {
        std::shared_ptr<void> ptr;
        ValueKind kind = ValueKind::Nil;
    };
    template <class T>
    static constexpr ValueKind sharedKind();
    template <class T>
    void setShared(std::shared_ptr<T> p) {
        if (p)
            v_ = SharedBox{std::static_pointer_cast<void>(std::move(p)), sharedKind<T>()};
    }
    template <class T>
    std::shared_ptr<T> getShared() const {
        if (auto* box = std::get_if<SharedBox>(&v_); box && box->kind == sharedKind<T>())
            return std::static_pointer_cast<T>(box->ptr);
        return nullptr;
    }
    explicit Value(NullTag t) : v_(t) {}
    bool leafEqual(const Value& other) const;
    // The elements without repeats (by isEqual), first occurrences kept, in order.
    static Array uniqueElements(Array elements);

    std::variant<std::monostate, NullTag, bool, std::int64_t, float, double, QString, QByteArray, Date,
                 cg::Point, cg::Size, cg::Rect, cg::Range, cg::AffineTransform,
                 std::shared_ptr<const cg::Transform3D>, cg::Color, SharedBox, ArrayBox,
                 std::shared_ptr<const Dictionary>, std::shared_ptr<Object>, ns::IndexPath, ns::IndexSet>
        v_;
};

template <class T>
constexpr ValueKind Value::sharedKind() {
    if constexpr (std::is_same_v<T, cg::BezierPath>)
        return ValueKind::Path;
    else if constexpr (std::is_same_v<T, cg::Image>)
        return ValueKind::Image;
    else if constexpr (std::is_same_v<T, cg::Gradient>)
        return ValueKind::Gradient;
    else if constexpr (std::is_same_v<T, cg::Shadow>)
        return ValueKind::Shadow;
    else if constexpr (std::is_same_v<T, cg::Font>)
        return ValueKind::Font;
    else
        return ValueKind::AttributedString;
}


} // namespace ns
