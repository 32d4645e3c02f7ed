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
    [[gnu::always_inline]] static std::uint64_t readBigEndian(const unsigned char* p, int size) {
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
    // Archives read millions of objects, nearly all of them references, integers, short
    // strings and small containers: those are read here, inline, the rest by objectInFull().
    [[gnu::always_inline]] Object object(std::uint64_t index) const {
        if (index >= count_)
            return {};
        const std::uint64_t offset = readBigEndian(bytes_ + tableOffset_ + index * std::uint64_t(offsetSize_), offsetSize_);
        if (offset < kHeaderSize || offset >= tableOffset_)
            return {};
        const unsigned char marker = bytes_[offset];
        const int low = marker & 0xF;
        std::uint64_t room = tableOffset_ - offset - 1; // bytes before the offset table
        const unsigned char* payload = bytes_ + offset + 1;
        Object o;
        switch (marker >> 4) {
        case 0x8:
            if (std::uint64_t(low) + 1 <= room)
                o = Object{Type::Uid, 0, payload, low + 1};
            return o;
        case 0x1:
            if (low <= 4 && (std::uint64_t(1) << low) <= room)
                o = Object{Type::Integer, 0, payload, 1 << low};
            return o;
        case 0x2:
            if ((low == 2 || low == 3) && (std::uint64_t(1) << low) <= room)
                o = Object{Type::Real, 0, payload, 1 << low};
            return o;
        case 0x5: {
            // Text of 15 characters or more (most keys) gives its length as a one-byte integer.
            std::uint64_t length = std::uint64_t(low);
            if (low == 0xF) {
                if (room < 2 || payload[0] != 0x10)
                    break;
                length = payload[1];
                payload += 2;
                room -= 2;
            }
            if (length <= room)
                o = Object{Type::AsciiString, length, payload, refSize_};
            return o;
        }
        case 0xA:
        case 0xD: {
            if (low == 0xF)
                break;
            const std::uint64_t unit = std::uint64_t(refSize_) * ((marker >> 4) == 0xD ? 2 : 1);
            if (std::uint64_t(low) * unit <= room)
                o = Object{(marker >> 4) == 0xD ? Type::Dict : Type::Array, std::uint64_t(low), payload, refSize_};
            return o;
        }
        default: break;
        }
        return objectInFull(offset);
    }

    // The `i`-th reference of a container (a dict's keys come first, then its values);
    // kNone when out of range.
    [[gnu::always_inline]] std::uint64_t reference(const Object& container, std::uint64_t i) const {
        const std::uint64_t limit = container.type == Type::Dict ? 2 * container.count : container.count;
        if ((container.type != Type::Array && container.type != Type::Set && container.type != Type::Dict) || i >= limit)
            return kNone;
        return readBigEndian(container.payload + i * std::uint64_t(refSize_), refSize_);
    }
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
    // Any object, at a checked offset before the offset table.
    Object objectInFull(std::uint64_t offset) const;

    const unsigned char* bytes_ = nullptr;
    std::uint64_t size_ = 0;
    int offsetSize_ = 0;
    int refSize_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t top_ = 0;
    std::uint64_t tableOffset_ = 0;
};

} // namespace ns
