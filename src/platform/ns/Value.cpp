/*
 * Implements a dynamically typed value held in one variant: small values sit inline, while
 * collections, dictionaries, drawing objects, 3D transforms and objects sit behind shared
 * pointers. kind() turns the variant's position, or the tag inside a box, into a ValueKind, and
 * the typed accessors fall back to an empty result on a mismatch. isEqual compares leaves directly
 * and hands containers to a Comparer, which recurses and calls back into leafEqual. Sets lose
 * their duplicates through the same Comparer when built, and its set comparison depends on that.
 * Equality and the two hash functions must change together, since equal values have to hash
 * equally.
 */
#include "platform/ns/Value.h"

#include "platform/ns/Object.h"
#include "platform/cg/AttributedString.h"
#include "platform/cg/BezierPath.h"
#include "platform/cg/Font.h"
#include "platform/cg/Gradient.h"
#include "platform/cg/Image.h"
#include "platform/cg/Shadow.h"

#include <QDateTime>
#include <QHash>

#include <cmath>
#include <functional>
#include <unordered_map>

namespace ns {

namespace {

// 2001-01-01T00:00:00Z in Unix seconds.
constexpr double kReferenceDateUnix = 978307200.0;

// The result depends on the order of the calls, which suits sequences. Sets need the same hash in
// any order, so the Comparer adds up their element hashes instead.
std::size_t combine(std::size_t seed, std::size_t v) {
    return seed ^ (v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hashDouble(double d) {
    if (d == 0)
        return 0; // +0 and -0
    return std::hash<double>{}(d);
}

// Seventeen significant digits are enough to read back the same double, at the price of longer
// text: 0.1 gives 0.10000000000000001, while 4.0 gives 4.
QString number(double v) {
    return QString::number(v, 'g', 17);
}

} // namespace

Date Date::now() {
    // Milliseconds since the Unix epoch become seconds since 2001: 978307201500 ms is 978307201.5
    // s, which gives 1.5. Moments before 2001 come out negative.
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
    // The case numbers are positions in the variant's list of types. Inserting or moving a type
    // there shifts them, so this switch has to be renumbered at the same time. Positions 16 and 17
    // each stand for several kinds and read the tag kept in the box.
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

// Booleans count as numbers, so true, 1 and 1.0 take the numeric path in equality and hashing and
// are equal to one another.
bool Value::isNumber() const {
    return std::holds_alternative<bool>(v_) || std::holds_alternative<std::int64_t>(v_) ||
           std::holds_alternative<float>(v_) || std::holds_alternative<double>(v_);
}

// True for arrays, ordered sets and sets, which share ArrayBox; a dictionary is not a collection
// here.
bool Value::isCollection() const {
    return std::holds_alternative<ArrayBox>(v_);
}

bool Value::toBool() const {
    if (auto* b = std::get_if<bool>(&v_))
        return *b;
    if (auto* s = std::get_if<QString>(&v_)) {
        // -boolValue: YES on "Y", "y", "T", "t" or a non-zero digit after leading blanks and zeros.
        for (QChar c : *s) {
            // Skipped characters may come in any mix, and the first other one decides: "007" is
            // true through its 7, while "0.5" is false because the point ends the search.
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
        // With no digits, as in "abc" or a lone sign, the conversion fails and the result is 0;
        // digits that overflow 64 bits also give 0. "12abc" converts only its first two characters
        // and gives 12.
        const qlonglong v = t.left(n).toLongLong(&ok);
        return ok ? v : 0;
    }
    const double d = toDouble();
    // NaN and out-of-range doubles are handled before the cast, because converting them to an
    // integer is undefined in C++. The limit is 2^63, one more than INT64_MAX, which a double
    // cannot represent exactly; inside the range the cast truncates towards zero, so -2.7 gives
    // -2.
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
    // Integers beyond 2^53 may round here: 9007199254740993 becomes 9007199254740992. Integer
    // equality avoids this path for that reason.
    if (auto* i = std::get_if<std::int64_t>(&v_))
        return double(*i);
    if (auto* b = std::get_if<bool>(&v_))
        return *b ? 1 : 0;
    if (auto* s = std::get_if<QString>(&v_)) {
        // -doubleValue: the longest numeric prefix after leading blanks.
        const QString t = s->trimmed();
        // Tries the whole text, then drops one character at a time from the end until the rest
        // parses. "12.5pt" fails twice and then gives 12.5; "1e" gives 1, since an unfinished
        // exponent does not parse.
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

// This and the typed accessors below do not convert: another kind gives an empty or default
// result. A number therefore has an empty string here; description() is what gives its text.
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

// Serves sets and ordered sets as well as arrays. The reference points into shared storage, so it
// is good only while a value still holds that storage; other kinds get one static empty array.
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

// ---- Deep equality and hashing ----
//
// Containers are compared element by element, and values read from a file may share one
// container many times over (a chain of arrays each holding the next twice stands for 2^n
// values). So the outcome for a pair of shared containers is remembered and each shared
// container is hashed once: comparing or hashing costs what the distinct containers hold.
// Hashes are seeded per process, so that input cannot be made to collide on purpose.

struct Value::Comparer {
    // Multiplying only the first half keeps a pair and its reverse from hashing alike as a matter
    // of course.
    struct PairHash {
        std::size_t operator()(const std::pair<const void*, const void*>& p) const {
            return std::hash<const void*>{}(p.first) * 31 + std::hash<const void*>{}(p.second);
        }
    };
    // Both memos are keyed by bare addresses and keep nothing alive. They hold only while the
    // compared values exist unchanged, which is why isEqual and firstEqualIndexes each make a
    // Comparer for a single call.
    std::unordered_map<std::pair<const void*, const void*>, bool, PairHash> outcomes;
    std::unordered_map<const void*, std::size_t> hashes;
    std::size_t seed = QHashSeed::globalSeed();

    // Runs `compare` once per pair of containers that are both shared (a pair that is not
    // cannot come up twice).
    template <class P, class Compare>
    bool remembered(const P& a, const P& b, Compare compare) {
        if (a.use_count() < 2 || b.use_count() < 2)
            return compare();
        const auto key = std::make_pair(static_cast<const void*>(a.get()), static_cast<const void*>(b.get()));
        if (auto it = outcomes.find(key); it != outcomes.end())
            return it->second;
        // Comparing the contents can add entries for nested pairs and rehash the map, so the
        // iterator from the lookup above is not used again. Equality is symmetric, so the outcome
        // is stored for both orders.
        const bool same = compare();
        outcomes.emplace(key, same);
        outcomes.emplace(std::make_pair(key.second, key.first), same);
        return same;
    }

    bool equal(const Value& a, const Value& b) {
        // Numbers come before the position test, because integer 1 and double 1.0 sit at different
        // positions in the variant and must still be equal.
        if (a.isNumber() && b.isNumber())
            return a.leafEqual(b);
        if (a.v_.index() != b.v_.index())
            return false;
        if (auto* x = std::get_if<ArrayBox>(&a.v_)) {
            const auto& y = std::get<ArrayBox>(b.v_);
            if (x->kind != y.kind)
                return false;
            if (x->elements == y.elements)
                return true;
            // Equal sizes are a precondition of both helpers below: arraysEqual indexes the second
            // array by the first one's size, and setsEqual looks in one direction only.
            if (x->elements->size() != y.elements->size())
                return false;
            return remembered(x->elements, y.elements, [&] {
                return x->kind == ValueKind::Set ? setsEqual(*x->elements, *y.elements)
                                                 : arraysEqual(*x->elements, *y.elements);
            });
        }
        if (auto* x = std::get_if<std::shared_ptr<const Dictionary>>(&a.v_)) {
            const auto& y = std::get<std::shared_ptr<const Dictionary>>(b.v_);
            if (*x == y)
                return true;
            if ((*x)->size() != y->size())
                return false;
            return remembered(*x, y, [&] {
                // The second iterator needs no end test because the sizes already match. Walking
                // in step relies on equal dictionaries listing their keys in the same order.
                for (auto ia = (*x)->begin(), ib = y->begin(); ia != (*x)->end(); ++ia, ++ib)
                    if (ia->first != ib->first || !equal(ia->second, ib->second))
                        return false;
                return true;
            });
        }
        return a.leafEqual(b);
    }

    bool arraysEqual(const Array& a, const Array& b) {
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!equal(a[i], b[i]))
                return false;
        return true;
    }

    // Sets of equal size whose elements are unique: equal when each element of one is in
    // the other.
    bool setsEqual(const Array& a, const Array& b) {
        constexpr std::size_t kSmall = 8;
        // One direction is enough: two distinct elements of a cannot both match the same element
        // of b, or they would equal each other. With equal sizes, finding every element of a
        // therefore uses up b. Up to 8 elements this takes at most 64 comparisons and needs no
        // hashing.
        if (a.size() <= kSmall) {
            for (const Value& e : a) {
                bool found = false;
                for (const Value& f : b)
                    if ((found = equal(e, f)))
                        break;
                if (!found)
                    return false;
            }
            return true;
        }
        // Larger sets are matched by hash, so each element meets only candidates with the same
        // hash instead of the whole other set. It is a multimap because unequal elements can share
        // a hash; equal() still has the last word. The pointers refer into b, which outlives the
        // map.
        std::unordered_multimap<std::size_t, const Value*> byHash;
        byHash.reserve(b.size());
        for (const Value& f : b)
            byHash.emplace(hash(f), &f);
        for (const Value& e : a) {
            auto [it, end] = byHash.equal_range(hash(e));
            bool found = false;
            for (; it != end && !found; ++it)
                found = equal(e, *it->second);
            if (!found)
                return false;
        }
        return true;
    }

    // Scrambles an element's hash before it is added to a set's sum, so that related hashes are
    // less likely to add up to the same total. With a 64-bit size_t each step can be undone, so
    // distinct inputs stay distinct.
    static std::size_t mix(std::size_t h) {
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return h;
    }
    // Negative zero is replaced by 0.0, since the two compare equal and must hash alike.
    std::size_t number(double d) const { return qHash(d == 0 ? 0.0 : d, seed); }

    // Equal values hash equally (numbers by their double value, as they compare).
    std::size_t hash(const Value& v) {
        // Numbers return before the type tag is mixed in. The tag differs between an integer and a
        // double, so with it 1 and 1.0 would be equal but hash apart, and uniqueElements would
        // keep both.
        if (v.isNumber())
            return number(v.toDouble());
        // The tag separates values of different types with similar contents, such as a string and
        // data holding the same letters.
        const std::size_t tag = combine(seed, v.v_.index());
        if (auto* s = std::get_if<QString>(&v.v_))
            return combine(tag, qHash(*s, seed));
        if (auto* d = std::get_if<QByteArray>(&v.v_))
            return combine(tag, qHash(*d, seed));
        if (auto* p = std::get_if<cg::Point>(&v.v_))
            return combine(combine(tag, number(p->x)), number(p->y));
        if (auto* r = std::get_if<cg::Rect>(&v.v_))
            return combine(combine(combine(combine(tag, number(r->origin.x)), number(r->origin.y)), number(r->size.width)),
                           number(r->size.height));
        if (auto* x = std::get_if<ArrayBox>(&v.v_)) {
            return memoized(x->elements, [&] {
                // Kind and size go in first, so an array and an ordered set with the same
                // elements, which are unequal, normally hash apart.
                std::size_t h = combine(combine(tag, std::size_t(x->kind)), x->elements->size());
                if (x->kind == ValueKind::Set) {
                    // Addition ignores order: a set built from 1, 2 and one built from 2, 1 get
                    // the same sum, as setsEqual requires. The loop after this block chains the
                    // hashes instead, because order counts in arrays and ordered sets.
                    std::size_t sum = 0;  // in any order
                    for (const Value& e : *x->elements)
                        sum += mix(hash(e));
                    return combine(h, sum);
                }
                for (const Value& e : *x->elements)
                    h = combine(h, hash(e));
                return h;
            });
        }
        if (auto* x = std::get_if<std::shared_ptr<const Dictionary>>(&v.v_)) {
            return memoized(*x, [&] {
                std::size_t h = combine(tag, (*x)->size());
                for (const auto& [key, value] : **x)
                    h = combine(combine(h, qHash(key, seed)), hash(value));
                return h;
            });
        }
        // The kinds left over, such as sizes, colours, objects and drawing objects, reuse
        // Value::hash(), with the seed mixed in afterwards.
        return combine(tag, mix(v.hash() ^ seed));
    }

    template <class P, class Compute>
    std::size_t memoized(const P& container, Compute compute) {
        if (container.use_count() < 2)
            return compute();
        if (auto it = hashes.find(container.get()); it != hashes.end())
            return it->second;
        // Runs before the insertion because nested containers add their own entries meanwhile,
        // which can rehash the map.
        const std::size_t h = compute();
        hashes.emplace(container.get(), h);
        return h;
    }
};

// Gives for each position the index of the first value equal to it: 5, "a", 5.0, "a" gives 0, 1,
// 0, 1. An entry is never greater than its own position, and one that equals its position marks a
// first occurrence. NaN equals nothing, so each NaN is a first.
std::vector<std::size_t> Value::firstEqualIndexes(const Array& values) {
    std::vector<std::size_t> first(values.size());
    // One Comparer serves the whole list, so containers shared between elements are hashed once
    // and their compared pairs are remembered across elements.
    Comparer compare;
    std::unordered_multimap<std::size_t, std::size_t> seen;  // hash → index of a first value
    seen.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t h = compare.hash(values[i]);
        auto [it, end] = seen.equal_range(h);
        first[i] = i;
        for (; it != end; ++it) {
            if (compare.equal(values[it->second], values[i])) {
                first[i] = it->second;
                break;
            }
        }
        // Only first occurrences are entered, so later duplicates are checked against one
        // representative and always point at the earliest index.
        if (first[i] == i)
            seen.emplace(h, i);
    }
    return first;
}

Array Value::uniqueElements(Array elements) {
    if (elements.size() < 2)
        return elements;
    // The indexes are complete before any element is moved out, since hashing and comparing need
    // the elements intact.
    const std::vector<std::size_t> first = firstEqualIndexes(elements);
    Array out;
    out.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (first[i] == i)
            out.push_back(std::move(elements[i]));
    return out;
}

bool Value::isEqual(const Value& other) const {
    // Only containers need the memo of pairs already compared.
    if (!std::holds_alternative<ArrayBox>(v_) && !std::holds_alternative<std::shared_ptr<const Dictionary>>(v_))
        return leafEqual(other);
    // If only the other value is a container, the leaf path above has already answered false by
    // its position test.
    Comparer compare;
    return compare.equal(*this, other);
}

// Values that are not containers.
bool Value::leafEqual(const Value& other) const {
    if (isNumber() && other.isNumber()) {
        // Two integers or booleans are compared as 64-bit integers to stay exact: 9007199254740993
        // and 9007199254740992 differ. Once either side is a float or double, both are compared as
        // doubles, and that same pair is equal.
        const bool anyFloating = std::holds_alternative<double>(v_) || std::holds_alternative<float>(v_) ||
                                 std::holds_alternative<double>(other.v_) ||
                                 std::holds_alternative<float>(other.v_);
        return anyFloating ? toDouble() == other.toDouble() : toInteger() == other.toInteger();
    }
    if (v_.index() != other.v_.index())
        return false;
    if (auto* a = std::get_if<std::shared_ptr<Object>>(&v_)) {
        const auto& b = std::get<std::shared_ptr<Object>>(other.v_);
        // The same object is equal without asking it; otherwise the left object's isEqual decides.
        // Its hash() has to agree with that, because both hash functions here use it.
        return a->get() == b.get() || (*a)->isEqual(*b);
    }
    if (auto* a = std::get_if<std::shared_ptr<const cg::Transform3D>>(&v_))
        return **a == *std::get<std::shared_ptr<const cg::Transform3D>>(other.v_);
    if (auto* a = std::get_if<SharedBox>(&v_)) {
        const auto& b = std::get<SharedBox>(other.v_);
        // The box keeps its pointer without the concrete type, and the kind is the only record of
        // it. Both kinds must match before the casts below are valid.
        if (a->kind != b.kind)
            return false;
        if (a->ptr == b.ptr)
            return true;
        // Drawing objects are values: equal contents are equal.
        const auto same = [&](auto* tag) {
            using T = std::remove_pointer_t<decltype(tag)>;
            return static_cast<const T*>(a->ptr.get())->isEqual(*static_cast<const T*>(b.ptr.get()));
        };
        // The null pointers only carry a type into the lambda and are not dereferenced. A boxed
        // kind without a case here is equal only when both values share the same pointer, which
        // was tested above.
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
    // What remains are the types held inline. The position test has shown both sides hold the same
    // one, so std::get cannot throw.
    return std::visit(
        [&other](const auto& x) -> bool {
            using X = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<X, SharedBox> || std::is_same_v<X, ArrayBox> ||
                          std::is_same_v<X, std::shared_ptr<const Dictionary>>)
                return false; // containers are compared by the Comparer
            else
                return x == std::get<X>(other.v_);
        },
        v_);
}

// The address of the shared storage, or null for values held inline. Equal non-null addresses mean
// the same storage, not merely equal contents, and an address means nothing once its storage is
// released.
const void* Value::identity() const {
    if (auto* a = std::get_if<ArrayBox>(&v_))
        return a->elements.get();
    if (auto* d = std::get_if<std::shared_ptr<const Dictionary>>(&v_))
        return d->get();
    if (auto* o = std::get_if<std::shared_ptr<Object>>(&v_))
        return o->get();
    if (auto* b = std::get_if<SharedBox>(&v_))
        return b->ptr.get();
    if (auto* t = std::get_if<std::shared_ptr<const cg::Transform3D>>(&v_))
        return t->get();
    return nullptr;
}

// Counts each owner of the shared pointer, whether or not it is a Value. Strings and data answer
// false, although Qt shares their buffers by its own means.
bool Value::isStorageShared() const {
    if (auto* a = std::get_if<ArrayBox>(&v_))
        return a->elements.use_count() > 1;
    if (auto* d = std::get_if<std::shared_ptr<const Dictionary>>(&v_))
        return d->use_count() > 1;
    if (auto* o = std::get_if<std::shared_ptr<Object>>(&v_))
        return o->use_count() > 1;
    if (auto* b = std::get_if<SharedBox>(&v_))
        return b->ptr.use_count() > 1;
    if (auto* t = std::get_if<std::shared_ptr<const cg::Transform3D>>(&v_))
        return t->use_count() > 1;
    return false;
}

// The cheap hash: containers contribute only their size and are not walked, so arrays 1, 2 and 3,
// 4 collide and isEqual has to tell them apart. Comparer::hash is the one that goes into the
// elements. Types without a branch, such as 3D transforms, hash by position alone, which is coarse
// but keeps equal values together.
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
                // Drawing objects hash their contents, because leafEqual compares their contents.
                // The default hashes the address, which matches kinds that are equal only by
                // pointer.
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

// Text for people and logs, not a form to parse back: strings carry no quotes, so the string 1 and
// the integer 1 read the same. UserDefaults::stringForKey uses the numeric forms, where true
// becomes 1.
QString Value::description() const {
    switch (kind()) {
    case ValueKind::Nil: return QStringLiteral("<nil>");
    case ValueKind::Null: return QStringLiteral("<null>");
    case ValueKind::Bool: return toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case ValueKind::Integer: return QString::number(toInteger());
    case ValueKind::Float:
    // A float is widened first, so its rounding shows: 0.1f reads 0.10000000149011612.
    case ValueKind::Double: return number(toDouble());
    case ValueKind::String: return toString();
    // Bytes are written as lower-case hex without separators, so 01 and FF give <01ff>.
    case ValueKind::Data: return QStringLiteral("<%1>").arg(QString::fromLatin1(toData().toHex()));
    case ValueKind::Date: return number(toDate().secondsSinceReferenceDate);
    case ValueKind::Point: {
        const cg::Point p = toPoint();
        // Passing the parts to one arg() call fills the places in a single pass, so inserted text
        // is not searched for further place marks.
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
    // The three collection kinds print alike and recurse into their elements; an array of 1 and 2
    // gives (1, 2), and an empty one gives ().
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
    // Kinds without a text form of their own, such as images, fonts and transforms, show only
    // their kind name, as in <font>.
    default: return QStringLiteral("<%1>").arg(QString::fromLatin1(kindName(kind())));
    }
}

} // namespace ns
