#include "platform/ns/Value.h"

#include "platform/ns/Object.h"
#include "platform/cg/AttributedString.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Font.h"
#include "platform/cg/Gradient.h"
#include "platform/cg/Image.h"
#include "platform/cg/Shadow.h"

#include <QDateTime>

#include <cmath>
#include <functional>

namespace ns {

namespace {

// 2001-01-01T00:00:00Z in Unix seconds.
constexpr double kReferenceDateUnix = 978307200.0;

std::size_t combine(std::size_t seed, std::size_t v) {
    return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hashDouble(double d) {
    if (d == 0)
        return 0; // +0 and -0
    return std::hash<double>{}(d);
}

QString number(double v) {
    return QString::number(v, 'g', 17);
}

} // namespace

Date Date::now() {
    return Date{double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - kReferenceDateUnix};
}

const char* kindName(ValueKind kind) {
    switch (kind) {
    case ValueKind::Nil: return "nil";
    case ValueKind::Null: return "null";
    case ValueKind::Bool: return "bool";
    case ValueKind::Integer: return "integer";
    case ValueKind::Float: return "float";
    case ValueKind::Double: return "double";
    case ValueKind::String: return "string";
    case ValueKind::Data: return "data";
    case ValueKind::Date: return "date";
    case ValueKind::Point: return "point";
    case ValueKind::Size: return "size";
    case ValueKind::Rect: return "rect";
    case ValueKind::Range: return "range";
    case ValueKind::AffineTransform: return "affine transform";
    case ValueKind::Transform3D: return "3D transform";
    case ValueKind::Color: return "colour";
    case ValueKind::Path: return "bezier path";
    case ValueKind::Image: return "image";
    case ValueKind::Gradient: return "gradient";
    case ValueKind::Shadow: return "shadow";
    case ValueKind::Font: return "font";
    case ValueKind::AttributedString: return "attributed string";
    case ValueKind::Array: return "array";
    case ValueKind::Dictionary: return "dictionary";
    case ValueKind::OrderedSet: return "ordered set";
    case ValueKind::Set: return "set";
    case ValueKind::Object: return "object";
    case ValueKind::IndexPath: return "index path";
    case ValueKind::IndexSet: return "index set";
    }
    return "?";
}

namespace {
Array uniqueElements(Array elements) {
    Array out;
    out.reserve(elements.size());
    for (Value& e : elements) {
        bool seen = false;
        for (const Value& o : out)
            if (o.isEqual(e)) {
                seen = true;
                break;
            }
        if (!seen)
            out.push_back(std::move(e));
    }
    return out;
}
} // namespace

Value Value::orderedSet(Array elements) {
    Value v;
    v.v_ = ArrayBox{std::make_shared<const Array>(uniqueElements(std::move(elements))), ValueKind::OrderedSet};
    return v;
}

Value Value::set(Array elements) {
    Value v;
    v.v_ = ArrayBox{std::make_shared<const Array>(uniqueElements(std::move(elements))), ValueKind::Set};
    return v;
}

ValueKind Value::kind() const {
    switch (v_.index()) {
    case 0: return ValueKind::Nil;
    case 1: return ValueKind::Null;
    case 2: return ValueKind::Bool;
    case 3: return ValueKind::Integer;
    case 4: return ValueKind::Float;
    case 5: return ValueKind::Double;
    case 6: return ValueKind::String;
    case 7: return ValueKind::Data;
    case 8: return ValueKind::Date;
    case 9: return ValueKind::Point;
    case 10: return ValueKind::Size;
    case 11: return ValueKind::Rect;
    case 12: return ValueKind::Range;
    case 13: return ValueKind::AffineTransform;
    case 14: return ValueKind::Transform3D;
    case 15: return ValueKind::Color;
    case 16: return std::get<SharedBox>(v_).kind;
    case 17: return std::get<ArrayBox>(v_).kind;
    case 18: return ValueKind::Dictionary;
    case 19: return ValueKind::Object;
    case 20: return ValueKind::IndexPath;
    case 21: return ValueKind::IndexSet;
    }
    return ValueKind::Nil;
}

bool Value::isNumber() const {
    return std::holds_alternative<bool>(v_) || std::holds_alternative<std::int64_t>(v_) ||
           std::holds_alternative<float>(v_) || std::holds_alternative<double>(v_);
}

bool Value::isCollection() const {
    return std::holds_alternative<ArrayBox>(v_);
}

bool Value::toBool() const {
    if (auto* b = std::get_if<bool>(&v_))
        return *b;
    if (auto* s = std::get_if<QString>(&v_)) {
        // -boolValue: YES on "Y", "y", "T", "t" or a non-zero digit after leading blanks and zeros.
        for (QChar c : *s) {
            if (c.isSpace() || c == u'0' || c == u'+' || c == u'-')
                continue;
            return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
        }
        return false;
    }
    return toDouble() != 0;
}

std::int64_t Value::toInteger() const {
    if (auto* i = std::get_if<std::int64_t>(&v_))
        return *i;
    if (auto* b = std::get_if<bool>(&v_))
        return *b ? 1 : 0;
    if (auto* s = std::get_if<QString>(&v_)) {
        // -integerValue: leading blanks, optional sign, digits; stops at the first other char.
        const QString t = s->trimmed();
        qsizetype n = 0;
        if (n < t.size() && (t[n] == u'+' || t[n] == u'-'))
            ++n;
        while (n < t.size() && t[n].isDigit())
            ++n;
        bool ok = false;
        const qlonglong v = t.left(n).toLongLong(&ok);
        return ok ? v : 0;
    }
    const double d = toDouble();
    if (std::isnan(d))
        return 0;
    if (d >= 9.2233720368547758e18)
        return INT64_MAX;
    if (d <= -9.2233720368547758e18)
        return INT64_MIN;
    return std::int64_t(d);
}

double Value::toDouble() const {
    if (auto* d = std::get_if<double>(&v_))
        return *d;
    if (auto* f = std::get_if<float>(&v_))
        return *f;
    if (auto* i = std::get_if<std::int64_t>(&v_))
        return double(*i);
    if (auto* b = std::get_if<bool>(&v_))
        return *b ? 1 : 0;
    if (auto* s = std::get_if<QString>(&v_)) {
        // -doubleValue: the longest numeric prefix after leading blanks.
        const QString t = s->trimmed();
        for (qsizetype n = t.size(); n > 0; --n) {
            bool ok = false;
            const double v = t.left(n).toDouble(&ok);
            if (ok)
                return v;
        }
        return 0;
    }
    return 0;
}

QString Value::toString() const {
    if (auto* s = std::get_if<QString>(&v_))
        return *s;
    return {};
}

QByteArray Value::toData() const {
    if (auto* d = std::get_if<QByteArray>(&v_))
        return *d;
    return {};
}

Date Value::toDate() const {
    if (auto* d = std::get_if<Date>(&v_))
        return *d;
    return {};
}

cg::Point Value::toPoint() const {
    if (auto* p = std::get_if<cg::Point>(&v_))
        return *p;
    return {};
}

cg::Size Value::toSize() const {
    if (auto* p = std::get_if<cg::Size>(&v_))
        return *p;
    return {};
}

cg::Rect Value::toRect() const {
    if (auto* p = std::get_if<cg::Rect>(&v_))
        return *p;
    return {};
}

cg::Range Value::toRange() const {
    if (auto* p = std::get_if<cg::Range>(&v_))
        return *p;
    return {};
}

cg::AffineTransform Value::toAffineTransform() const {
    if (auto* p = std::get_if<cg::AffineTransform>(&v_))
        return *p;
    return {};
}

cg::Transform3D Value::toTransform3D() const {
    if (auto* p = std::get_if<std::shared_ptr<const cg::Transform3D>>(&v_))
        return **p;
    return {};
}

cg::Color Value::toColor() const {
    if (auto* p = std::get_if<cg::Color>(&v_))
        return *p;
    return {};
}

IndexPath Value::toIndexPath() const {
    if (auto* p = std::get_if<IndexPath>(&v_))
        return *p;
    return {};
}

IndexSet Value::toIndexSet() const {
    if (auto* p = std::get_if<IndexSet>(&v_))
        return *p;
    return {};
}

const Array& Value::toArray() const {
    static const Array empty;
    if (auto* p = std::get_if<ArrayBox>(&v_))
        return *p->elements;
    return empty;
}

const Dictionary& Value::toDictionary() const {
    static const Dictionary empty;
    if (auto* p = std::get_if<std::shared_ptr<const Dictionary>>(&v_))
        return **p;
    return empty;
}

std::shared_ptr<Object> Value::toObject() const {
    if (auto* p = std::get_if<std::shared_ptr<Object>>(&v_))
        return *p;
    return nullptr;
}

bool Value::isEqual(const Value& other) const {
    if (isNumber() && other.isNumber()) {
        const bool anyFloating = std::holds_alternative<double>(v_) || std::holds_alternative<float>(v_) ||
                                 std::holds_alternative<double>(other.v_) ||
                                 std::holds_alternative<float>(other.v_);
        return anyFloating ? toDouble() == other.toDouble() : toInteger() == other.toInteger();
    }
    if (v_.index() != other.v_.index())
        return false;
    if (auto* a = std::get_if<ArrayBox>(&v_)) {
        const auto& b = std::get<ArrayBox>(other.v_);
        if (a->kind != b.kind)
            return false;
        if (a->elements == b.elements)
            return true;
        if (a->elements->size() != b.elements->size())
            return false;
        if (a->kind == ValueKind::Set) {
            for (const Value& e : *a->elements) {
                bool found = false;
                for (const Value& f : *b.elements)
                    if (e.isEqual(f)) {
                        found = true;
                        break;
                    }
                if (!found)
                    return false;
            }
            return true;
        }
        for (std::size_t i = 0; i < a->elements->size(); ++i)
            if (!(*a->elements)[i].isEqual((*b.elements)[i]))
                return false;
        return true;
    }
    if (auto* a = std::get_if<std::shared_ptr<const Dictionary>>(&v_)) {
        const auto& b = std::get<std::shared_ptr<const Dictionary>>(other.v_);
        if (a->get() == b.get())
            return true;
        if ((*a)->size() != b->size())
            return false;
        for (auto ia = (*a)->begin(), ib = b->begin(); ia != (*a)->end(); ++ia, ++ib)
            if (ia->first != ib->first || !ia->second.isEqual(ib->second))
                return false;
        return true;
    }
    if (auto* a = std::get_if<std::shared_ptr<Object>>(&v_)) {
        const auto& b = std::get<std::shared_ptr<Object>>(other.v_);
        return a->get() == b.get() || (*a)->isEqual(*b);
    }
    if (auto* a = std::get_if<std::shared_ptr<const cg::Transform3D>>(&v_))
        return **a == *std::get<std::shared_ptr<const cg::Transform3D>>(other.v_);
    if (auto* a = std::get_if<SharedBox>(&v_)) {
        const auto& b = std::get<SharedBox>(other.v_);
        if (a->kind != b.kind)
            return false;
        if (a->ptr == b.ptr)
            return true;
        // Drawing objects are values: equal contents are equal.
        const auto same = [&](auto* tag) {
            using T = std::remove_pointer_t<decltype(tag)>;
            return static_cast<const T*>(a->ptr.get())->isEqual(*static_cast<const T*>(b.ptr.get()));
        };
        switch (a->kind) {
        case ValueKind::Path: return same(static_cast<cg::BezierPath*>(nullptr));
        case ValueKind::Image: return same(static_cast<cg::Image*>(nullptr));
        case ValueKind::Gradient: return same(static_cast<cg::Gradient*>(nullptr));
        case ValueKind::Shadow: return same(static_cast<cg::Shadow*>(nullptr));
        case ValueKind::Font: return same(static_cast<cg::Font*>(nullptr));
        case ValueKind::AttributedString: return same(static_cast<cg::AttributedString*>(nullptr));
        default: return false;
        }
    }
    return std::visit(
        [&other](const auto& x) -> bool {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, SharedBox> || std::is_same_v<X, ArrayBox>)
                return false; // compared above
            else
                return x == std::get<X>(other.v_);
        },
        v_);
}

std::size_t Value::hash() const {
    if (isNumber()) {
        const double d = toDouble();
        return hashDouble(d);
    }
    std::size_t h = std::hash<std::size_t>{}(v_.index());
    return std::visit(
        [h](const auto& x) -> std::size_t {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, QString>)
                return combine(h, qHash(x));
            else if constexpr (std::is_same_v<X, QByteArray>)
                return combine(h, qHash(x));
            else if constexpr (std::is_same_v<X, Date>)
                return combine(h, hashDouble(x.secondsSinceReferenceDate));
            else if constexpr (std::is_same_v<X, cg::Point>)
                return combine(combine(h, hashDouble(x.x)), hashDouble(x.y));
            else if constexpr (std::is_same_v<X, cg::Size>)
                return combine(combine(h, hashDouble(x.width)), hashDouble(x.height));
            else if constexpr (std::is_same_v<X, cg::Rect>)
                return combine(combine(combine(combine(h, hashDouble(x.origin.x)), hashDouble(x.origin.y)),
                                       hashDouble(x.size.width)),
                               hashDouble(x.size.height));
            else if constexpr (std::is_same_v<X, cg::Range>)
                return combine(combine(h, x.location), x.length);
            else if constexpr (std::is_same_v<X, cg::Color>)
                return combine(combine(combine(combine(h, hashDouble(x.red)), hashDouble(x.green)),
                                       hashDouble(x.blue)),
                               hashDouble(x.alpha));
            else if constexpr (std::is_same_v<X, ArrayBox>)
                return combine(h, x.elements->size());
            else if constexpr (std::is_same_v<X, std::shared_ptr<const Dictionary>>)
                return combine(h, x->size());
            else if constexpr (std::is_same_v<X, std::shared_ptr<Object>>)
                return combine(h, x->hash());
            else if constexpr (std::is_same_v<X, SharedBox>) {
                switch (x.kind) {
                case ValueKind::Path: return combine(h, static_cast<const cg::BezierPath*>(x.ptr.get())->hash());
                case ValueKind::Image: return combine(h, static_cast<const cg::Image*>(x.ptr.get())->hash());
                case ValueKind::Gradient: return combine(h, static_cast<const cg::Gradient*>(x.ptr.get())->hash());
                case ValueKind::Shadow: return combine(h, static_cast<const cg::Shadow*>(x.ptr.get())->hash());
                case ValueKind::Font: return combine(h, static_cast<const cg::Font*>(x.ptr.get())->hash());
                case ValueKind::AttributedString:
                    return combine(h, static_cast<const cg::AttributedString*>(x.ptr.get())->hash());
                default: return combine(h, std::hash<const void*>{}(x.ptr.get()));
                }
            }
            else if constexpr (std::is_same_v<X, IndexPath> || std::is_same_v<X, IndexSet>)
                return combine(h, x.hash());
            else
                return h;
        },
        v_);
}

QString Value::description() const {
    switch (kind()) {
    case ValueKind::Nil: return QStringLiteral("<nil>");
    case ValueKind::Null: return QStringLiteral("<null>");
    case ValueKind::Bool: return toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case ValueKind::Integer: return QString::number(toInteger());
    case ValueKind::Float:
    case ValueKind::Double: return number(toDouble());
    case ValueKind::String: return toString();
    case ValueKind::Data: return QStringLiteral("<%1>").arg(QString::fromLatin1(toData().toHex()));
    case ValueKind::Date: return number(toDate().secondsSinceReferenceDate);
    case ValueKind::Point: {
        const cg::Point p = toPoint();
        return QStringLiteral("{%1, %2}").arg(number(p.x), number(p.y));
    }
    case ValueKind::Size: {
        const cg::Size s = toSize();
        return QStringLiteral("{%1, %2}").arg(number(s.width), number(s.height));
    }
    case ValueKind::Rect: {
        const cg::Rect r = toRect();
        return QStringLiteral("{{%1, %2}, {%3, %4}}")
            .arg(number(r.origin.x), number(r.origin.y), number(r.size.width), number(r.size.height));
    }
    case ValueKind::Range: {
        const cg::Range r = toRange();
        return QStringLiteral("{%1, %2}").arg(r.location).arg(r.length);
    }
    case ValueKind::Color: {
        const cg::Color c = toColor();
        return QStringLiteral("rgba(%1, %2, %3, %4)")
            .arg(number(c.red), number(c.green), number(c.blue), number(c.alpha));
    }
    case ValueKind::Array:
    case ValueKind::OrderedSet:
    case ValueKind::Set: {
        QStringList parts;
        for (const Value& e : toArray())
            parts << e.description();
        return QStringLiteral("(") + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    case ValueKind::Dictionary: {
        QStringList parts;
        for (const auto& [k, v] : toDictionary())
            parts << k + QStringLiteral(" = ") + v.description();
        return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
    }
    case ValueKind::Object: return toObject()->description();
    case ValueKind::IndexPath: return toIndexPath().description();
    case ValueKind::IndexSet: return toIndexSet().description();
    default: return QStringLiteral("<%1>").arg(QString::fromLatin1(kindName(kind())));
    }
}

} // namespace ns
