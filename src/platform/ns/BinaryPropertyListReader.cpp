/*
 * Reads binary property-list bytes where they lie. open() validates the header and trailer and
 * keeps a bare pointer into the caller's array, so those bytes must outlive the reader and each
 * Object whose payload points into them. The inline object() decodes the common forms and passes
 * the rest to objectInFull(); both accept a payload only if it ends before the offset table. The
 * static value functions do no bounds checks of their own and rely on that, answering zero, empty
 * or false for an object of another type.
 */
#include "platform/ns/BinaryPropertyListReader.h"

#include <QtEndian>

#include <cstring>

namespace ns {

// The other methods may be used only after this has returned true: the fields are filled in before
// they are checked. `why` is written only on failure.
bool BinaryPropertyListReader::open(const QByteArray& data, QString* why) {
    bytes_ = reinterpret_cast<const unsigned char*>(data.constData());
    size_ = std::uint64_t(data.size());
    // The size is tested first so that the comparison, and the trailer reads below, stay inside
    // the buffer: at least 8 + 32 = 40 bytes.
    if (size_ < kHeaderSize + kTrailerSize || std::memcmp(bytes_, "bplist00", kHeaderSize) != 0) {
        *why = QStringLiteral("The data is not a binary property list.");
        return false;
    }
    const unsigned char* trailer = bytes_ + size_ - kTrailerSize;
    offsetSize_ = trailer[6];
    refSize_ = trailer[7];
    count_ = readBigEndian(trailer + 8, 8);
    top_ = readBigEndian(trailer + 16, 8);
    tableOffset_ = readBigEndian(trailer + 24, 8);
    const std::uint64_t tableSpace = size_ - kTrailerSize;
    // The order matters: the width is known to be non-zero before the division, and the table to
    // start within the space before the subtraction. Dividing avoids a product that could
    // overflow. In 100 bytes with the table at 60 and one-byte offsets, at most 68 - 60 = 8
    // objects fit.
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || count_ == 0 || top_ >= count_ ||
        tableOffset_ < kHeaderSize || tableOffset_ > tableSpace || count_ > (tableSpace - tableOffset_) / offsetSize_) {
        *why = QStringLiteral("The binary property list's trailer or object table is damaged.");
        return false;
    }
    return true;
}

// Requires an offset below tableOffset_, as object() has checked; `start` is then at most `end`,
// and the subtraction in `fits` cannot wrap. Each early return of an object that does not fit
// leaves its type Invalid.
BinaryPropertyListReader::Object BinaryPropertyListReader::objectInFull(std::uint64_t offset) const {
    Object o;
    const unsigned char marker = bytes_[offset];
    const int high = marker >> 4;
    const int low = marker & 0xF;
    const std::uint64_t end = tableOffset_;  // objects lie before the offset table
    std::uint64_t start = offset + 1;
    auto fits = [&](std::uint64_t bytes) { return bytes <= end - start; };

    switch (high) {
    case 0x0:
        if (marker == 0x00 || marker == 0x0F) {
            o.type = Type::Null;
        } else if (marker == 0x08 || marker == 0x09) {
            o.type = Type::Bool;
            // A bool has no payload; its value is kept in `width`, where boolValue() looks.
            o.width = marker == 0x09;
        }
        return o;
    case 0x1:
    case 0x2: {
        const int width = 1 << low;
        // Integers take 1 to 16 bytes, reals only 4 or 8.
        if (low > 4 || (high == 0x2 && (low < 2 || low > 3)) || !fits(std::uint64_t(width)))
            return o;
        o.type = high == 0x1 ? Type::Integer : Type::Real;
        o.width = width;
        o.payload = bytes_ + start;
        return o;
    }
    case 0x3:
        if (marker != 0x33 || !fits(8))
            return o;
        o.type = Type::Date;
        o.width = 8;
        o.payload = bytes_ + start;
        return o;
    case 0x8:
        if (!fits(std::uint64_t(low) + 1))
            return o;
        o.type = Type::Uid;
        // The low nibble is the width less one: 0x80 is followed by one byte, 0x83 by four.
        o.width = low + 1;
        o.payload = bytes_ + start;
        return o;
    case 0x4:
    case 0x5:
    case 0x6:
    case 0xA:
    case 0xC:
    case 0xD: break;
    default: return o;
    }

    // Counted objects: the count is the low nibble, or an integer object that follows.
    std::uint64_t n = std::uint64_t(low);
    // For example 5F 11 01 2C is an ASCII string: the nibble F defers to the integer 11, two bytes
    // wide, giving 300 characters, and `start` moves on by three.
    if (low == 0xF) {
        if (!fits(1) || (bytes_[start] >> 4) != 0x1)
            return o;
        const int width = 1 << (bytes_[start] & 0xF);
        if (width > 8 || !fits(1 + std::uint64_t(width)))
            return o;
        n = readBigEndian(bytes_ + start + 1, width);
        start += 1 + width;
    }
    std::uint64_t unit = 1;
    switch (high) {
    case 0x4: o.type = Type::Data; break;
    case 0x5: o.type = Type::AsciiString; break;
    case 0x6: o.type = Type::Utf16String; unit = 2; break;
    case 0xA: o.type = Type::Array; unit = std::uint64_t(refSize_); break;
    case 0xC: o.type = Type::Set; unit = std::uint64_t(refSize_); break;
    case 0xD: o.type = Type::Dict; unit = 2 * std::uint64_t(refSize_); break;
    }
    // Its payload must fit before the offset table (a multiplication: every object read passes
    // here, and a division costs tens of cycles).
    std::uint64_t bytes = 0;
    // Without the overflow test a huge count could wrap to a small product and pass: 2^63 UTF-16
    // characters would come to 0 bytes. The type was already set above, so it is taken back here.
    if (__builtin_mul_overflow(n, unit, &bytes) || bytes > end - start) {
        o.type = Type::Invalid;
        return o;
    }
    o.count = n;
    o.payload = bytes_ + start;
    o.width = refSize_;
    return o;
}

// A linear search in which the first of duplicate keys wins. Value references follow all the keys,
// so in a dict of 3 pairs the value of key 1 is reference 4. A key reference that is out of range
// yields an Invalid object, which matches nothing.
std::uint64_t BinaryPropertyListReader::valueForKey(const Object& dict, const char* key, std::size_t length) const {
    if (dict.type != Type::Dict)
        return kNone;
    for (std::uint64_t i = 0; i < dict.count; ++i) {
        if (stringEquals(object(reference(dict, i)), key, length))
            return reference(dict, dict.count + i);
    }
    return kNone;
}

std::int64_t BinaryPropertyListReader::integerValue(const Object& o, bool* isUnsigned) {
    if (isUnsigned)
        *isUnsigned = false;
    if (o.type != Type::Integer)
        return 0;
    if (o.width == 16) {
        // The 16-byte form holds unsigned values above INT64_MAX in its low half.
        if (isUnsigned)
            *isUnsigned = readBigEndian(o.payload, 8) == 0 && (o.payload[8] & 0x80);
        return std::int64_t(readBigEndian(o.payload + 8, 8));
    }
    // Shorter forms are not sign-extended: a single byte FF is 255, while eight bytes of FF are
    // -1.
    return std::int64_t(readBigEndian(o.payload, o.width));
}

double BinaryPropertyListReader::realValue(const Object& o) {
    if (o.type == Type::Real && o.width == 4)
        return double(qFromBigEndian<float>(o.payload));
    if ((o.type == Type::Real || o.type == Type::Date) && o.width == 8)
        return qFromBigEndian<double>(o.payload);
    return 0;
}

std::uint64_t BinaryPropertyListReader::uidValue(const Object& o) {
    return o.type == Type::Uid ? readBigEndian(o.payload, o.width) : 0;
}

QString BinaryPropertyListReader::stringValue(const Object& o) {
    if (o.type == Type::AsciiString)
        return QString::fromLatin1(reinterpret_cast<const char*>(o.payload), qsizetype(o.count));
    if (o.type == Type::Utf16String) {
        QString s(qsizetype(o.count), Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(s.data());
        // Combining single bytes works for any payload alignment and host byte order, and fills
        // every character left uninitialized above.
        for (std::uint64_t i = 0; i < o.count; ++i)
            out[i] = char16_t((o.payload[2 * i] << 8) | o.payload[2 * i + 1]);
        return s;
    }
    return {};
}

QByteArray BinaryPropertyListReader::dataValue(const Object& o) {
    return o.type == Type::Data ? QByteArray(reinterpret_cast<const char*>(o.payload), qsizetype(o.count)) : QByteArray();
}

QByteArray BinaryPropertyListReader::dataSlice(const QByteArray& source, const Object& o) {
    if (o.type != Type::Data)
        return {};
    const auto* begin = reinterpret_cast<const unsigned char*>(source.constData());
    const QByteArray::DataPointer& whole = const_cast<QByteArray&>(source).data_ptr();
    // Without a storage header there is nothing to share, so the bytes are copied; the same goes
    // for a payload outside `source`. Testing the count first keeps the last subtraction from
    // wrapping: with 100 bytes and a count of 20, the payload may start at 80 at the latest.
    if (!whole.d || o.payload < begin || o.count > std::uint64_t(source.size()) ||
        std::uint64_t(o.payload - begin) > std::uint64_t(source.size()) - o.count)
        return dataValue(o);
    QByteArray::DataPointer slice(whole); // shares (and counts a reference to) the storage
    // Only the view moves; the header still describes the whole block, which is freed with its
    // last user.
    slice.ptr += o.payload - begin;
    slice.size = qsizetype(o.count);
    return QByteArray(std::move(slice));
}

bool BinaryPropertyListReader::stringEquals(const Object& o, const char* ascii, std::size_t length) {
    if (o.type == Type::AsciiString)
        return o.count == length && std::memcmp(o.payload, ascii, length) == 0;
    if (o.type == Type::Utf16String && o.count == length) {
        for (std::size_t i = 0; i < length; ++i) {
            // An ASCII character in UTF-16 big endian has a zero high byte. The cast keeps a
            // signed char from comparing as negative.
            if (o.payload[2 * i] != 0 || o.payload[2 * i + 1] != static_cast<unsigned char>(ascii[i]))
                return false;
        }
        return true;
    }
    return false;
}

bool BinaryPropertyListReader::stringEquals(const Object& o, const QString& text) {
    // Equal lengths are required first, which also keeps chars[i] in range below.
    if (o.count != std::uint64_t(text.size()))
        return false;
    const QChar* chars = text.constData();
    if (o.type == Type::AsciiString)
        return QStringView(text) == QLatin1StringView(reinterpret_cast<const char*>(o.payload), qsizetype(o.count));
    if (o.type == Type::Utf16String) {
        for (std::uint64_t i = 0; i < o.count; ++i) {
            if (chars[i].unicode() != ((o.payload[2 * i] << 8) | o.payload[2 * i + 1]))
                return false;
        }
        return true;
    }
    return false;
}

} // namespace ns
