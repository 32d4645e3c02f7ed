/*
 * Turns boxed values into keyed archive fields and back, and geometry into text such as "{10, 20}"
 * and back. On the way out, encodeValueFields switches on the value's kind, writes the fields and
 * returns the class record that goes with them; on the way in, valueDecoder maps a class name to
 * the function that reads those fields. The two directions share key names, numeric codes and byte
 * layouts, so a change to one side needs the matching change on the other. Decoders check counts,
 * lengths and number text before building a value, and report trouble through the coder and a
 * false result.
 */
#include "platform/ns/ValueCoding.h"

#include <string_view>

#include "platform/ns/DecodeBudget.h"
#include "platform/ns/DecodeRepairs.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

#include <QtEndian>

#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace ns::coding {

namespace {

// Arrays and both kinds of set store their elements under the first key. Dictionaries use both, as
// two lists matched by position.
const QString kObjectsKey = QStringLiteral("NS.objects");
const QString kKeysKey = QStringLiteral("NS.keys");

// Each record holds a class name and its ancestry, the class itself first and NSObject last.
// encodeValueFields hands out pointers to these records, so they must live as long as the program.
const ValueClass kArray{QStringLiteral("NSArray"), {QStringLiteral("NSArray"), QStringLiteral("NSObject")}};
const ValueClass kDictionary{QStringLiteral("NSDictionary"), {QStringLiteral("NSDictionary"), QStringLiteral("NSObject")}};
const ValueClass kOrderedSet{QStringLiteral("NSOrderedSet"), {QStringLiteral("NSOrderedSet"), QStringLiteral("NSObject")}};
const ValueClass kSet{QStringLiteral("NSSet"), {QStringLiteral("NSSet"), QStringLiteral("NSObject")}};
const ValueClass kNull{QStringLiteral("NSNull"), {QStringLiteral("NSNull"), QStringLiteral("NSObject")}};
const ValueClass kDate{QStringLiteral("NSDate"), {QStringLiteral("NSDate"), QStringLiteral("NSObject")}};
const ValueClass kValue{QStringLiteral("NSValue"), {QStringLiteral("NSValue"), QStringLiteral("NSObject")}};
const ValueClass kColor{QStringLiteral("NSColor"), {QStringLiteral("NSColor"), QStringLiteral("NSObject")}};
const ValueClass kIndexPath{QStringLiteral("NSIndexPath"), {QStringLiteral("NSIndexPath"), QStringLiteral("NSObject")}};
const ValueClass kIndexSet{QStringLiteral("NSIndexSet"), {QStringLiteral("NSIndexSet"), QStringLiteral("NSObject")}};

// Stored under NS.special to tell decodeNSValue which other key holds the content. The numbers are
// part of the archive format: renumbering one makes existing archives decode as something else or
// fail.
enum Special { kPointSpecial = 1, kSizeSpecial = 2, kRectSpecial = 3, kRangeSpecial = 4,
               kAffineSpecial = 12, kTransform3DSpecial = 13 };
// sRGB has no code here. encodeColor stores it as kDeviceRGB plus a separate flag, which
// decodeColor checks after the code.
enum ColorSpaceCode { kCalibratedRGB = 1, kDeviceRGB = 2, kCalibratedWhite = 3, kDeviceWhite = 4 };

// Longest index path and index set range list we accept from an archive.
constexpr std::int64_t kMaxIndexPathLength = 1 << 16;
constexpr std::int64_t kMaxRangeCount = 1 << 20;

// Records the error and returns false, so that a decoder can fail in a single return statement.
bool malformed(KeyedUnarchiver& coder, const QString& what) {
    coder.failWithError(KeyedUnarchiver::CorruptArchive, what);
    return false;
}

// ---- Numbers as text ----

void appendNumber(QByteArray* out, double v) {
    // The shortest round-trip text of a double takes at most 24 characters, so the conversion
    // cannot run out of room and its error code needs no test.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out->append(buffer, int(result.ptr - buffer));
}

// Reads forward over text it does not own, so the bytes must outlive the cursor. Whitespace is
// skipped before each token, and a failed literal or number consumes nothing beyond that
// whitespace, which lets the caller try something else at the same place.
class TextCursor {
public:
    explicit TextCursor(const QByteArray& text) : p_(text.constData()), end_(p_ + text.size()) {}
    explicit TextCursor(std::string_view text) : p_(text.data()), end_(p_ + text.size()) {}
    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }
    bool literal(char c) {
        skipSpace();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    bool number(double* out) {
        skipSpace();
        // The fast path leaves the cursor unmoved when it declines, so from_chars starts from the
        // same character.
        if (shortDecimal(out))
            return true;
        // from_chars takes no leading '+'; the platform's text forms never write one.
        auto result = std::from_chars(p_, end_, *out);
        // A number too large for a double, such as "1e999", has an error code and fails here.
        // "inf" and "nan" do parse: they are noted below and still returned as success, so a
        // caller that needs finite values must test for them.
        if (result.ec != std::errc() || result.ptr == p_)
            return false;
        p_ = result.ptr;
        if (!std::isfinite(*out))
            DecodeRepairs::note(DecodeRepairs::nonFiniteNumber());
        return true;
    }
    // Evaluation stops at the first mismatch, but what was parsed before it stays written: "{1, x"
    // sets *a to 1 and returns false. Use the outputs only after true.
    bool pair(double* a, double* b) { return literal('{') && number(a) && literal(',') && number(b) && literal('}'); }
    bool atEnd() {
        skipSpace();
        // encodeColor ends its text with a NUL that is counted in the bytes, so trailing NULs
        // count as the end.
        while (p_ < end_ && *p_ == '\0')
            ++p_;
        return p_ == end_;
    }

private:
    // Geometry text is mostly short decimals ("12", "-0.5", "36.25"): of at most 15 digits,
    // the digits are a whole number a double holds exactly, and dividing it by a power of ten
    // up to 10^22 (also exact) rounds once, to the double nearest the text, which is what
    // from_chars answers. Anything else (exponents, longer numbers, a missing digit) is left
    // to from_chars, the cursor unmoved.
    bool shortDecimal(double* out) {
        static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        constexpr int kMostDigits = 15;
        const char* p = p_;
        // The sign is kept apart and applied to the finished double, so "-0" gives negative zero,
        // which an integer could not hold.
        const bool negative = p < end_ && *p == '-';
        if (negative)
            ++p;
        // A very long run of digits may wrap this number. That does no harm, because the count
        // test below then discards it.
        std::uint64_t digits = 0;
        int count = 0, fraction = 0;
        const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        for (; p < end_ && isDigit(*p); ++p, ++count)
            digits = digits * 10 + std::uint64_t(*p - '0');
        // Text such as ".5" or "inf" has no digit here and goes to from_chars.
        if (count == 0)
            return false;
        if (p < end_ && *p == '.') {
            ++p;
            for (; p < end_ && isDigit(*p); ++p, ++count, ++fraction)
                digits = digits * 10 + std::uint64_t(*p - '0');
            if (fraction == 0)
                return false;
        }
        // Without the exponent test "1e3" would be read as 1 with "e3" left over. The count
        // includes leading zeros, so "0.000000000000001", with 16 digits, takes the slower route
        // to the same kind of answer.
        if (count > kMostDigits || (p < end_ && (*p == 'e' || *p == 'E')))
            return false;
        // fraction never exceeds count, which is at most 15 by now, so the index stays inside the
        // 16 entries. "36.25" arrives as digits 3625 and fraction 2, giving 3625 / 100.
        const double v = double(digits) / kPowersOfTen[fraction];
        *out = negative ? -v : v;
        p_ = p;
        return true;
    }

    const char* p_;
    const char* end_;
};

// ---- Varints (index paths and index sets) ----

void appendVarint(QByteArray* out, std::uint64_t v) {
    // Seven bits go into each byte, lowest group first, with the high bit set on every byte but
    // the last: 300 becomes 0xAC 0x02. Testing at the end of the loop makes zero one byte long
    // instead of empty.
    do {
        unsigned char byte = v & 0x7f;
        v >>= 7;
        if (v)
            byte |= 0x80;
        out->append(char(byte));
    } while (v);
}

// Moves *pos past the bytes it reads, so successive calls walk through packed values. *out is
// written only on success; data that ends in the middle of a number returns false.
bool readVarint(const QByteArray& data, qsizetype* pos, std::uint64_t* out) {
    std::uint64_t v = 0;
    // The shifts 0, 7, ... 63 allow ten bytes, enough for 64 bits. If the tenth still has its high
    // bit set, the number is refused.
    for (int shift = 0; shift < 64; shift += 7) {
        if (*pos >= data.size())
            return false;
        const unsigned char byte = static_cast<unsigned char>(data[*pos]);
        ++*pos;
        v |= std::uint64_t(byte & 0x7f) << shift;
        if (!(byte & 0x80)) {
            *out = v;
            return true;
        }
    }
    return false;
}

// ---- Transforms as little-endian doubles ----

QByteArray packDoubles(const double* values, int count) {
    // The buffer can start uninitialized because the loop fills all of its bytes, eight for each
    // double. The byte order is fixed, so the result does not depend on the host.
    QByteArray out(count * 8, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        qToLittleEndian(values[i], out.data() + 8 * i);
    return out;
}

// The length must match exactly, and it is tested first so that the loop cannot read past the
// data. On failure the values are left untouched.
bool unpackDoubles(const QByteArray& data, double* values, int count) {
    if (data.size() != count * 8)
        return false;
    for (int i = 0; i < count; ++i)
        values[i] = qFromLittleEndian<double>(data.constData() + 8 * i);
    return true;
}

// ---- Encoders ----

void encodeColor(KeyedArchiver& coder, const cg::Color& c) {
    // The components become text separated by spaces and closed by a NUL. Opaque red is "1 0 0"
    // and half-transparent red "1 0 0 0.5": alpha is left out when it is 1, and decodeColor puts
    // it back.
    QByteArray text;
    int space = kCalibratedRGB;
    if (c.isGray()) {
        space = c.space == cg::ColorSpace::DeviceWhite ? kDeviceWhite : kCalibratedWhite;
        // One number stands for a gray colour; decodeColor copies it into red, green and blue.
        appendNumber(&text, c.red);
    } else {
        space = c.space == cg::ColorSpace::CalibratedRGB ? kCalibratedRGB : kDeviceRGB;
        appendNumber(&text, c.red);
        text.append(' ');
        appendNumber(&text, c.green);
        text.append(' ');
        appendNumber(&text, c.blue);
    }
    if (c.alpha != 1) {
        text.append(' ');
        appendNumber(&text, c.alpha);
    }
    text.append('\0');
    coder.encodeInteger(space, QStringLiteral("NSColorSpace"));
    coder.encodeBytes(text, c.isGray() ? QStringLiteral("NSWhite") : QStringLiteral("NSRGB"));
    // The flag is added beside the device RGB code, so a reader that ignores this key still finds
    // a complete RGB colour.
    if (c.space == cg::ColorSpace::SRGB)
        coder.encodeBool(true, QStringLiteral("KVColorSpaceSRGB"));
}

// The length decides the layout: an empty path stores the length alone, a single index is stored
// as a plain integer, and longer paths pack their indexes as varints. The length is needed to
// decode the packed form, which has no end mark.
void encodeIndexPath(KeyedArchiver& coder, const IndexPath& path) {
    coder.encodeInteger(std::int64_t(path.length()), QStringLiteral("NSIndexPathLength"));
    if (path.length() == 1) {
        coder.encodeInteger(std::int64_t(path.indexAtPosition(0)), QStringLiteral("NSIndexPathValue"));
    } else if (path.length() > 1) {
        QByteArray data;
        for (std::size_t index : path.indexes())
            appendVarint(&data, index);
        coder.encodeBytes(data, QStringLiteral("NSIndexPathData"));
    }
}

// Follows the same three layouts as index paths, counted in ranges. Two ranges, location 2 length
// 3 and location 10 length 1, pack into the bytes 2, 3, 10, 1.
void encodeIndexSet(KeyedArchiver& coder, const IndexSet& set) {
    const std::vector<cg::Range> ranges = set.ranges();
    coder.encodeInteger(std::int64_t(ranges.size()), QStringLiteral("NSRangeCount"));
    if (ranges.size() == 1) {
        coder.encodeInteger(std::int64_t(ranges[0].location), QStringLiteral("NSLocation"));
        coder.encodeInteger(std::int64_t(ranges[0].length), QStringLiteral("NSLength"));
    } else if (ranges.size() > 1) {
        QByteArray data;
        for (const cg::Range& r : ranges) {
            appendVarint(&data, r.location);
            appendVarint(&data, r.length);
        }
        coder.encodeBytes(data, QStringLiteral("NSRangeData"));
    }
}

// ---- Decoders ----

bool decodeCollection(KeyedUnarchiver& coder, ValueKind kind, Value* out) {
    Array elements;
    if (!coder.decodeArrayOfObjects(kObjectsKey, &elements))
        return false;
    // Sets must go through Value's factories. The Array constructor used in the last branch tags
    // its box as ValueKind::Array, so the kind would be lost.
    if (kind == ValueKind::Set)
        *out = Value::set(std::move(elements));
    else if (kind == ValueKind::OrderedSet)
        *out = Value::orderedSet(std::move(elements));
    else
        *out = Value(std::move(elements));
    return true;
}

// The decoder table holds plain function pointers with no room for a kind, so each collection
// class gets a small function that supplies it.
bool decodeArray(KeyedUnarchiver& coder, Value* out) {
    return decodeCollection(coder, ValueKind::Array, out);
}
bool decodeSet(KeyedUnarchiver& coder, Value* out) {
    return decodeCollection(coder, ValueKind::Set, out);
}
bool decodeOrderedSet(KeyedUnarchiver& coder, Value* out) {
    return decodeCollection(coder, ValueKind::OrderedSet, out);
}

bool decodeDictionary(KeyedUnarchiver& coder, Value* out) {
    Array keys, objects;
    if (!coder.decodeArrayOfObjects(kKeysKey, &keys) || !coder.decodeArrayOfObjects(kObjectsKey, &objects))
        return false;
    // Keys and values are paired by position, so the sizes must agree before the loop uses one
    // index for both lists.
    if (keys.size() != objects.size())
        return malformed(coder, QStringLiteral("A dictionary has %1 keys for %2 values.").arg(keys.size()).arg(objects.size()));
    // The entries are charged before the map is built, so an archive over its budget stops here.
    if (!coder.chargeBudget(keys.size() * DecodeBudget::kEntry))
        return false;
    Dictionary entries;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Dictionary is keyed by QString, and toString gives empty text for other kinds. Without
        // this test all such keys would fall together into one entry.
        if (keys[i].kind() != ValueKind::String) {
            coder.failWithError(KeyedUnarchiver::WrongType, QStringLiteral("A dictionary key is not a string."));
            return false;
        }
        // When a key is repeated, the later value replaces the earlier one.
        entries.insert_or_assign(keys[i].toString(), std::move(objects[i]));
    }
    *out = Value(std::move(entries));
    return true;
}

// The class name says everything, so there are no fields to read.
bool decodeNull(KeyedUnarchiver&, Value* out) {
    *out = Value::null();
    return true;
}

// The text inline (the public form of mutable strings) or as a reference to a string.
bool decodeString(KeyedUnarchiver& coder, Value* out) {
    *out = Value(coder.decodeString(QStringLiteral("NS.string")));
    // The keyed reads return a value and not a status, so the coder is asked whether the read
    // failed. The decoders below end the same way.
    return !coder.hasFailed();
}

bool decodeData(KeyedUnarchiver& coder, Value* out) {
    *out = Value(coder.decodeBytes(QStringLiteral("NS.data")));
    return !coder.hasFailed();
}

bool decodeDate(KeyedUnarchiver& coder, Value* out) {
    *out = Value(Date{coder.decodeDouble(QStringLiteral("NS.time"))});
    return !coder.hasFailed();
}

bool decodeNSValue(KeyedUnarchiver& coder, Value* out) {
    const std::int64_t special = coder.decodeInteger(QStringLiteral("NS.special"));
    switch (special) {
    case kPointSpecial: *out = Value(coder.decodePoint(QStringLiteral("NS.pointval"))); break;
    case kSizeSpecial: *out = Value(coder.decodeSize(QStringLiteral("NS.sizeval"))); break;
    case kRectSpecial: *out = Value(coder.decodeRect(QStringLiteral("NS.rectval"))); break;
    // The encoder casts the unsigned location and length to signed integers, and these casts undo
    // that: 2^64 - 1 is stored as -1 and comes back unchanged.
    case kRangeSpecial:
        *out = Value(cg::Range{std::uint64_t(coder.decodeInteger(QStringLiteral("NS.rangeval.location"))),
                               std::uint64_t(coder.decodeInteger(QStringLiteral("NS.rangeval.length")))});
        break;
    case kAffineSpecial: {
        // The order is a, b, c, d, tx, ty, as encodeValueFields packs them.
        double m[6];
        if (!unpackDoubles(coder.decodeBytes(QStringLiteral("KVAffineTransform")), m, 6))
            return malformed(coder, QStringLiteral("An affine transform value is malformed."));
        *out = Value(cg::AffineTransform{m[0], m[1], m[2], m[3], m[4], m[5]});
        break;
    }
    case kTransform3DSpecial: {
        double m[16];
        if (!unpackDoubles(coder.decodeBytes(QStringLiteral("KVTransform3D")), m, 16))
            return malformed(coder, QStringLiteral("A 3D transform value is malformed."));
        cg::Transform3D t;
        // Both directions treat the matrix as 16 doubles in a row starting at m11. That field must
        // stay first and the others must keep their order, which the size check below does not
        // cover.
        std::memcpy(&t.m11, m, sizeof m);
        static_assert(sizeof(cg::Transform3D) == sizeof m, "Transform3D is 16 packed doubles");
        *out = Value(t);
        break;
    }
    default: return malformed(coder, QStringLiteral("A value box of kind %1 is not supported.").arg(special));
    }
    return !coder.hasFailed();
}

bool decodeColor(KeyedUnarchiver& coder, Value* out) {
    const std::int64_t space = coder.decodeInteger(QStringLiteral("NSColorSpace"));
    const bool gray = space == kCalibratedWhite || space == kDeviceWhite;
    if (!gray && space != kCalibratedRGB && space != kDeviceRGB)
        return malformed(coder, QStringLiteral("Colours in colour space %1 are not supported.").arg(space));
    const QByteArray text = coder.decodeBytes(gray ? QStringLiteral("NSWhite") : QStringLiteral("NSRGB"));
    if (coder.hasFailed())
        return false;
    // Four numbers; longer text is not parsed each time a colour refers to it.
    constexpr qsizetype kMaxColorText = 256;
    if (text.size() > kMaxColorText)
        return malformed(coder, QStringLiteral("A colour's components are malformed."));
    TextCursor cursor(text);
    // The defaults let the finiteness loop below look at all four slots even when fewer were read.
    double c[4] = {0, 0, 0, 1};
    const int wanted = gray ? 1 : 3;
    int n = 0;
    while (n < 4 && cursor.number(&c[n]))
        ++n;
    // A gray colour takes one or two numbers and an RGB colour three or four, the extra one being
    // alpha. "0.5 1 1" fails as gray because three were read; a fifth number fails because the
    // cursor is not at the end.
    if (n < wanted || n > wanted + 1 || !cursor.atEnd())
        return malformed(coder, QStringLiteral("A colour's components are malformed."));
    // number() accepts "inf" and "nan", so they have to be refused here.
    for (double v : c) {
        if (!std::isfinite(v))
            return malformed(coder, QStringLiteral("A colour has a component that is not a number."));
    }
    cg::Color color;
    if (gray) {
        color = cg::Color{c[0], c[0], c[0], n == 2 ? c[1] : 1.0,
                          space == kDeviceWhite ? cg::ColorSpace::DeviceWhite : cg::ColorSpace::CalibratedWhite};
    } else {
        cg::ColorSpace s = space == kCalibratedRGB ? cg::ColorSpace::CalibratedRGB : cg::ColorSpace::DeviceRGB;
        // The flag overrides whichever RGB code was stored, calibrated or device.
        if (coder.decodeBool(QStringLiteral("KVColorSpaceSRGB")))
            s = cg::ColorSpace::SRGB;
        color = cg::Color{c[0], c[1], c[2], n == 4 ? c[3] : 1.0, s};
    }
    *out = Value(color);
    return !coder.hasFailed();
}

bool decodeIndexPath(KeyedUnarchiver& coder, Value* out) {
    const std::int64_t length = coder.decodeInteger(QStringLiteral("NSIndexPathLength"));
    // Negative lengths must be refused before the cast to unsigned below, where they would turn
    // into huge ones.
    if (length < 0 || length > kMaxIndexPathLength)
        return malformed(coder, QStringLiteral("An index path's length is out of range."));
    // The memory is charged before any index is read. A length of zero passes and gives an empty
    // path.
    if (!coder.chargeBudget(DecodeBudget::kValue + std::uint64_t(length) * sizeof(std::size_t)))
        return false;
    std::vector<std::size_t> indexes;
    // The plain integer is used only if its key is present; otherwise a path of length one is read
    // from packed data like a longer one.
    if (length == 1 && coder.containsValueForKey(QStringLiteral("NSIndexPathValue"))) {
        indexes.push_back(std::size_t(coder.decodeInteger(QStringLiteral("NSIndexPathValue"))));
    } else if (length > 0) {
        const QByteArray data = coder.decodeBytes(QStringLiteral("NSIndexPathData"));
        qsizetype pos = 0;
        for (std::int64_t i = 0; i < length; ++i) {
            std::uint64_t v = 0;
            if (!readVarint(data, &pos, &v))
                return malformed(coder, QStringLiteral("An index path's indexes are malformed."));
            indexes.push_back(std::size_t(v));
        }
    }
    *out = Value(IndexPath(std::move(indexes)));
    return !coder.hasFailed();
}

bool decodeIndexSet(KeyedUnarchiver& coder, Value* out) {
    const std::int64_t count = coder.decodeInteger(QStringLiteral("NSRangeCount"));
    if (count < 0 || count > kMaxRangeCount)
        return malformed(coder, QStringLiteral("An index set's range count is out of range."));
    // The limit above keeps this product far from overflow, and the charge comes before the
    // reserve below allocates by count.
    if (!coder.chargeBudget(DecodeBudget::kValue + std::uint64_t(count) * 2 * sizeof(cg::Range)))
        return false;
    // The ranges are gathered, then sorted and joined once.
    std::vector<cg::Range> ranges;
    auto add = [&](std::uint64_t location, std::uint64_t length) {
        // Location is tested first so that the subtraction cannot wrap. Adding the two and
        // comparing could wrap and let a bad range through. A range starting 5 below kNotFound may
        // have length 5 but not 6.
        if (location > std::uint64_t(IndexSet::kNotFound) || length > std::uint64_t(IndexSet::kNotFound) - location)
            return malformed(coder, QStringLiteral("An index set's range is out of range."));
        ranges.push_back(cg::Range{location, length});
        return true;
    };
    if (count == 1) {
        if (!add(std::uint64_t(coder.decodeInteger(QStringLiteral("NSLocation"))),
                 std::uint64_t(coder.decodeInteger(QStringLiteral("NSLength")))))
            return false;
    } else if (count > 1) {
        const QByteArray data = coder.decodeBytes(QStringLiteral("NSRangeData"));
        // This also ties the reserve below to data that is really there: a count of 3 needs at
        // least 6 bytes. A count of zero skips both branches and gives an empty set.
        if (data.size() < 2 * count)  // two varints of at least one byte per range
            return malformed(coder, QStringLiteral("An index set's ranges are malformed."));
        ranges.reserve(std::size_t(count));
        qsizetype pos = 0;
        for (std::int64_t i = 0; i < count; ++i) {
            std::uint64_t location = 0, length = 0;
            if (!readVarint(data, &pos, &location) || !readVarint(data, &pos, &length))
                return malformed(coder, QStringLiteral("An index set's ranges are malformed."));
            if (!add(location, length))
                return false;
        }
    }
    IndexSet set;
    set.addIndexesInRanges(ranges);
    *out = Value(std::move(set));
    return !coder.hasFailed();
}

} // namespace

// ---- Geometry text ----

namespace {
// Shortest text that reads back as the same double (at most 24 characters). Whole numbers
// below 10,000 (most coordinates) are written as integers, which gives the same text faster:
// their digits are shorter than any exponent form; negative zero keeps its sign the long way.
char* writeNumber(char* out, double v) {
    // The bounds come before the cast because converting a double that does not fit an int is
    // undefined. NaN fails both comparisons and takes the long way too.
    if (v > -10000 && v < 10000) {
        const int whole = static_cast<int>(v);
        // 36.25 truncates to 36, which no longer equals v, so fractions are left to the general
        // conversion.
        if (double(whole) == v && (whole != 0 || !std::signbit(v)))
            return std::to_chars(out, out + 32, whole).ptr;
    }
    return std::to_chars(out, out + 32, v).ptr;
}

// No terminator is written; the returned pointer marks the end. Two numbers of up to 24 characters
// plus the braces, comma and space make at most 52 characters.
char* writePair(char* out, double a, double b) {
    *out++ = '{';
    out = writeNumber(out, a);
    *out++ = ',';
    *out++ = ' ';
    out = writeNumber(out, b);
    *out++ = '}';
    return out;
}
} // namespace

int writePointText(cg::Point p, char* out) {
    return int(writePair(out, p.x, p.y) - out);
}

// Nests two pairs, as in "{{0, 0}, {100, 50}}". That is at most 2 * 52 + 4 = 108 characters, which
// the caller's buffer must hold, and the result is the length written.
int writeRectText(cg::Rect r, char* out) {
    char* p = out;
    *p++ = '{';
    p = writePair(p, r.origin.x, r.origin.y);
    *p++ = ',';
    *p++ = ' ';
    p = writePair(p, r.size.width, r.size.height);
    *p++ = '}';
    return int(p - out);
}

QString textFromPoint(cg::Point p) {
    char text[kMaxGeometryText];
    // The length is passed explicitly because the text has no terminator.
    return QString::fromLatin1(text, writePointText(p, text));
}

QString textFromSize(cg::Size s) {
    return textFromPoint(cg::Point{s.width, s.height});
}

QString textFromRect(cg::Rect r) {
    char text[kMaxGeometryText];
    return QString::fromLatin1(text, writeRectText(r, text));
}

// The whole text must be one pair: "{1, 2}x" is refused, while trailing spaces or NULs pass.
bool pointFromText(std::string_view text, cg::Point* out) {
    TextCursor cursor(text);
    return cursor.pair(&out->x, &out->y) && cursor.atEnd();
}

bool sizeFromText(std::string_view text, cg::Size* out) {
    TextCursor cursor(text);
    return cursor.pair(&out->width, &out->height) && cursor.atEnd();
}

// The origin is written before the size is parsed, so a false result can leave *out half changed.
bool rectFromText(std::string_view text, cg::Rect* out) {
    TextCursor cursor(text);
    return cursor.literal('{') && cursor.pair(&out->origin.x, &out->origin.y) && cursor.literal(',') &&
           cursor.pair(&out->size.width, &out->size.height) && cursor.literal('}') && cursor.atEnd();
}

bool pointFromText(const QString& text, cg::Point* out) {
    // The bytes need a named local because the view, and the cursor built on it, point into them.
    const QByteArray bytes = text.toLatin1();
    return pointFromText(std::string_view(bytes.constData(), std::size_t(bytes.size())), out);
}

bool sizeFromText(const QString& text, cg::Size* out) {
    const QByteArray bytes = text.toLatin1();
    return sizeFromText(std::string_view(bytes.constData(), std::size_t(bytes.size())), out);
}

bool rectFromText(const QString& text, cg::Rect* out) {
    const QByteArray bytes = text.toLatin1();
    return rectFromText(std::string_view(bytes.constData(), std::size_t(bytes.size())), out);
}

// ---- Tables ----

const ValueClass& arrayClass() { return kArray; }

// Writes the fields for one value and returns the class record to store with them. Arrays, ordered
// sets and sets write identical fields, so the returned class is the only thing that tells the
// decoder which one to rebuild.
const ValueClass* encodeValueFields(KeyedArchiver& coder, const Value& value) {
    switch (value.kind()) {
    case ValueKind::Array: coder.encodeArrayOfObjects(value.toArray(), kObjectsKey); return &kArray;
    case ValueKind::OrderedSet: coder.encodeArrayOfObjects(value.toArray(), kObjectsKey); return &kOrderedSet;
    case ValueKind::Set: coder.encodeArrayOfObjects(value.toArray(), kObjectsKey); return &kSet;
    case ValueKind::Dictionary: {
        const Dictionary& d = value.toDictionary();
        // One loop fills both lists, which keeps key i beside value i as decodeDictionary expects.
        // The map iterates in key order, so equal dictionaries list their keys in the same order.
        Array keys, objects;
        keys.reserve(d.size());
        objects.reserve(d.size());
        for (const auto& [key, object] : d) {
            keys.emplace_back(key);
            objects.push_back(object);
        }
        coder.encodeArrayOfObjects(keys, kKeysKey);
        coder.encodeArrayOfObjects(objects, kObjectsKey);
        return &kDictionary;
    }
    case ValueKind::Null: return &kNull;
    case ValueKind::Date: coder.encodeDouble(value.toDate().secondsSinceReferenceDate, QStringLiteral("NS.time")); return &kDate;
    case ValueKind::Point:
        coder.encodeInteger(kPointSpecial, QStringLiteral("NS.special"));
        coder.encodeObject(Value(textFromPoint(value.toPoint())), QStringLiteral("NS.pointval"));
        return &kValue;
    case ValueKind::Size:
        coder.encodeInteger(kSizeSpecial, QStringLiteral("NS.special"));
        coder.encodeObject(Value(textFromSize(value.toSize())), QStringLiteral("NS.sizeval"));
        return &kValue;
    case ValueKind::Rect:
        coder.encodeInteger(kRectSpecial, QStringLiteral("NS.special"));
        coder.encodeObject(Value(textFromRect(value.toRect())), QStringLiteral("NS.rectval"));
        return &kValue;
    case ValueKind::Range:
        coder.encodeInteger(kRangeSpecial, QStringLiteral("NS.special"));
        coder.encodeInteger(std::int64_t(value.toRange().location), QStringLiteral("NS.rangeval.location"));
        coder.encodeInteger(std::int64_t(value.toRange().length), QStringLiteral("NS.rangeval.length"));
        return &kValue;
    case ValueKind::AffineTransform: {
        const cg::AffineTransform t = value.toAffineTransform();
        // decodeNSValue reads these six by position, so the order must not change.
        const double m[6] = {t.a, t.b, t.c, t.d, t.tx, t.ty};
        coder.encodeInteger(kAffineSpecial, QStringLiteral("NS.special"));
        coder.encodeBytes(packDoubles(m, 6), QStringLiteral("KVAffineTransform"));
        return &kValue;
    }
    case ValueKind::Transform3D: {
        const cg::Transform3D t = value.toTransform3D();
        coder.encodeInteger(kTransform3DSpecial, QStringLiteral("NS.special"));
        coder.encodeBytes(packDoubles(&t.m11, 16), QStringLiteral("KVTransform3D"));
        return &kValue;
    }
    case ValueKind::Color: encodeColor(coder, value.toColor()); return &kColor;
    case ValueKind::IndexPath: encodeIndexPath(coder, value.toIndexPath()); return &kIndexPath;
    case ValueKind::IndexSet: encodeIndexSet(coder, value.toIndexSet()); return &kIndexSet;
    // Drawing kinds end up here, and so do the other kinds without a case above, such as Nil,
    // numbers, strings and data. Whatever encodeGraphicsFields returns is passed on as it is.
    default: return encodeGraphicsFields(coder, value);
    }
}

ValueDecoder valueDecoder(const QString& className) {
    // Built once, on the first call. Mutable class names share the decoder of their immutable
    // partner, since a Value does not record the difference, and encodeValueFields writes only the
    // immutable names for the kinds it handles itself.
    static const std::unordered_map<QString, ValueDecoder> decoders = {
        {QStringLiteral("NSArray"), &decodeArray},
        {QStringLiteral("NSMutableArray"), &decodeArray},
        {QStringLiteral("NSSet"), &decodeSet},
        {QStringLiteral("NSMutableSet"), &decodeSet},
        {QStringLiteral("NSOrderedSet"), &decodeOrderedSet},
        {QStringLiteral("NSMutableOrderedSet"), &decodeOrderedSet},
        {QStringLiteral("NSDictionary"), &decodeDictionary},
        {QStringLiteral("NSMutableDictionary"), &decodeDictionary},
        {QStringLiteral("NSNull"), &decodeNull},
        {QStringLiteral("NSString"), &decodeString},
        {QStringLiteral("NSMutableString"), &decodeString},
        {QStringLiteral("NSData"), &decodeData},
        {QStringLiteral("NSMutableData"), &decodeData},
        {QStringLiteral("NSDate"), &decodeDate},
        {QStringLiteral("NSValue"), &decodeNSValue},
        {QStringLiteral("NSColor"), &decodeColor},
        {QStringLiteral("NSIndexPath"), &decodeIndexPath},
        {QStringLiteral("NSIndexSet"), &decodeIndexSet},
        {QStringLiteral("NSMutableIndexSet"), &decodeIndexSet},
    };
    auto it = decoders.find(className);
    // A class without a decoder here gives null, so the caller must test the pointer before
    // calling it.
    return it == decoders.end() ? nullptr : it->second;
}

} // namespace ns::coding
