#pragma once
// A read-only view of binary property-list bytes ("bplist00") that reads objects where they
// lie, without building a tree.
//
// The keyed unarchiver reads through this view: an archive refers to its objects by index,
// and reading them in place avoids libplist's tree of one allocation per value (building,
// indexing and freeing it cost several times the decoding itself). Every offset, count and
// reference is checked against the bytes; nothing here recurses.
#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstdint>

namespace ns {

class BinaryPropertyListReader {
public:
    enum class Type { Invalid, Null, Bool, Integer, Real, Date, Data, AsciiString, Utf16String, Uid, Array, Set, Dict };

    // One object: its type, element / byte / character count and where its payload starts.
    struct Object {
        Type type = Type::Invalid;
        std::uint64_t count = 0;      // elements (containers; pairs for a dict), bytes, characters
        const unsigned char* payload = nullptr;
        int width = 0;                // integers, reals and UIDs: bytes of the value
    };

    static constexpr std::uint64_t kNone = ~std::uint64_t(0);
    static constexpr int kHeaderSize = 8;    // "bplist00"
    static constexpr int kTrailerSize = 32;

    // A big-endian unsigned integer of `size` bytes (1 to 8), as the format stores them.
    static std::uint64_t readBigEndian(const unsigned char* p, int size) {
        switch (size) { // references and offsets: one, two or four bytes nearly always
        case 1: return p[0];
        case 2: return qFromBigEndian<quint16>(p);
        case 4: return qFromBigEndian<quint32>(p);
        case 8: return qFromBigEndian<quint64>(p);
        default: break;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i)
            v = (v << 8) | p[i];
        return v;
    }

    // False (with why) when the trailer or the offset table is malformed.
    bool open(const QByteArray& data, QString* why);

    std::uint64_t topObject() const { return top_; }
    std::uint64_t objectCount() const { return count_; }
    // The object at `index`; Type::Invalid when the index or the object is malformed.
    Object object(std::uint64_t index) const;

    // The `i`-th reference of a container (a dict's keys come first, then its values);
    // kNone when out of range.
    std::uint64_t reference(const Object& container, std::uint64_t i) const;
    // The value for an ASCII key in a dict, or kNone.
    std::uint64_t valueForKey(const Object& dict, const char* key, std::size_t length) const;

    static bool boolValue(const Object& o) { return o.width != 0; }
    // Integers as their 64-bit pattern; `isUnsigned` marks the 16-byte form of the large
    // unsigned values.
    static std::int64_t integerValue(const Object& o, bool* isUnsigned = nullptr);
    static double realValue(const Object& o);
    static std::uint64_t uidValue(const Object& o);
    static QString stringValue(const Object& o);
    static QByteArray dataValue(const Object& o);
    // The same bytes without copying them when `source` (the bytes this reader was opened on)
    // owns its storage: a slice that shares it, so it stays valid after `source` is gone (and
    // keeps all of it alive meanwhile). A slice is not '\0'-terminated. A copy otherwise.
    static QByteArray dataSlice(const QByteArray& source, const Object& o);
    // Whether a string object equals `length` ASCII bytes.
    static bool stringEquals(const Object& o, const char* ascii, std::size_t length);
    // Whether a string object equals `text` (compared without converting it).
    static bool stringEquals(const Object& o, const QString& text);

private:
    const unsigned char* bytes_ = nullptr;
    std::uint64_t size_ = 0;
    int offsetSize_ = 0;
    int refSize_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t top_ = 0;
    std::uint64_t tableOffset_ = 0;
};

} // namespace ns
