#include "platform/ns/BinaryPropertyListWriter.h"

#include <QHashFunctions>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace ns {

namespace {
// References are written this wide, then narrowed when the list is finished.
constexpr int kRefSize = 4;
constexpr int kTrailerSize = 32;
// The longest object marker: type and count, then a counted integer of eight bytes.
constexpr qsizetype kMaxMarker = 10;
// Storage up to this size is kept from one list to the next.
constexpr qsizetype kKeptStorage = 64 * 1024;

int widthFor(std::uint64_t value) {
    if (value <= 0xFF)
        return 1;
    if (value <= 0xFFFF)
        return 2;
    if (value <= 0xFFFFFFFFu)
        return 4;
    return 8;
}

int log2Width(int width) {
    return width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
}

// Short objects (scalars, keys, short strings: nearly every object of an archive) are hashed
// eight bytes at a time with one multiplication each; the general byte hash costs several
// times more for a few bytes. The hash only spreads the table of written objects (equal
// objects are found by comparing their bytes), so the bytes written do not depend on it.
constexpr std::size_t kShortHashed = 64;

inline std::uint64_t mixed(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    return std::uint64_t(product) ^ std::uint64_t(product >> 64);
}

std::uint64_t shortHash(const char* bytes, std::size_t length, std::uint64_t seed) {
    constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = seed ^ (length * 0xD6E8FEB86659FD93ull);
    while (length >= 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        h = mixed(h ^ word, kOdd);
        bytes += 8;
        length -= 8;
    }
    if (length > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, length);
        h = mixed(h ^ word, kOdd ^ length);
    }
    return h;
}
} // namespace

BinaryPropertyListWriter::BinaryPropertyListWriter(qsizetype reserve)
    : recentStrings_(std::size_t(1) << kRecentStringBits) {
    out_.reserve(std::max<qsizetype>(reserve, 64));
    out_.append("bplist00", 8);
}

void BinaryPropertyListWriter::reset() {
    if (out_.capacity() > kKeptStorage)
        out_ = QByteArray();
    out_.resize(0);
    out_.reserve(1024);
    out_.append("bplist00", 8);
    auto shrink = [](auto& list) {
        list.clear();
        if (list.capacity() > 4096)
            std::remove_reference_t<decltype(list)>().swap(list);
    };
    shrink(positions_);
    shrink(containers_);
    referenced_.clear();
    referencedBytes_ = 0;
    finished_ = QByteArray();
    auto empty = [](auto& map) {
        if (map.bucket_count() > 256)
            std::remove_reference_t<decltype(map)>().swap(map);
        else
            map.clear();
    };
    empty(uids_);
    if (smallUids_.capacity() > 4096)
        std::vector<Ref>().swap(smallUids_);
    else
        smallUids_.clear();
    // The recent strings stay, encoded and hashed; their references belong to the last list.
    ++list_;
    // A table much larger than the last list needed is made smaller rather than cleared
    // whole: a document writes tens of thousands of small lists after a few large ones.
    const std::size_t fitting = std::max<std::size_t>(64, std::bit_ceil(4 * uniqueCount_));
    if (unique_.size() > 4096)
        std::vector<Unique>().swap(unique_);
    else if (unique_.size() > 4 * fitting)
        std::vector<Unique>(fitting).swap(unique_);
    else
        std::fill(unique_.begin(), unique_.end(), Unique{});
    uniqueCount_ = 0;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::begin(qsizetype bytes) {
    // Room for the whole object first, growing by doubling: a reservation reallocates in
    // place where an append that runs out of room would copy everything written so far.
    const qsizetype need = out_.size() + bytes;
    if (need > out_.capacity())
        out_.reserve(std::max(need, 2 * out_.capacity()));
    positions_.push_back(std::uint64_t(out_.size()));
    return Ref(positions_.size() - 1);
}

void BinaryPropertyListWriter::put(const char* bytes, qsizetype length) {
    // Within the room begin() made, the bytes are copied in place (an append checks far more).
    QByteArray::DataPointer& d = out_.data_ptr();
    if (d.needsDetach() || d.freeSpaceAtEnd() <= length) {
        out_.append(bytes, length);
        return;
    }
    char* end = d.data() + d.size;
    std::memcpy(end, bytes, std::size_t(length));
    end[length] = '\0';
    d.size += length;
}

void BinaryPropertyListWriter::appendBigEndian(std::uint64_t value, int width) {
    char bytes[8];
    writeBigEndian(value, width, bytes);
    put(bytes, width);
}

void BinaryPropertyListWriter::appendCountedMarker(unsigned char type, std::uint64_t count) {
    char header[kMaxMarker];
    put(header, countedMarker(type, count, header));
}

std::size_t BinaryPropertyListWriter::hashOf(const char* header, int headerLength, const char* payload,
                                             qsizetype payloadLength) {
    const std::uint64_t seed = shortHash(header, std::size_t(headerLength), 0);
    if (payloadLength <= 0)
        return std::size_t(seed);
    return std::size_t(std::size_t(payloadLength) <= kShortHashed ? shortHash(payload, std::size_t(payloadLength), seed)
                                                                 : qHashBits(payload, std::size_t(payloadLength), seed));
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addUnique(const char* header, int headerLength,
                                                                    const char* payload, qsizetype payloadLength) {
    return addUnique(hashOf(header, headerLength, payload, payloadLength), header, headerLength, payload, payloadLength);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addUnique(std::size_t hash, const char* header, int headerLength,
                                                                    const char* payload, qsizetype payloadLength) {
    const std::uint64_t length = std::uint64_t(headerLength) + std::uint64_t(payloadLength);
    if (2 * (uniqueCount_ + 1) > unique_.size())
        growUnique(std::max<std::size_t>(64, 2 * unique_.size()));
    const std::size_t mask = unique_.size() - 1;
    std::size_t slot = hash & mask;
    for (;; slot = (slot + 1) & mask) {
        const Unique& u = unique_[slot];
        if (u.length == 0)
            break;
        if (u.hash != hash || u.length != length)
            continue;
        const char* at = out_.constData() + positions_[u.ref];
        if (std::memcmp(at, header, std::size_t(headerLength)) == 0 &&
            (payloadLength == 0 || std::memcmp(at + headerLength, payload, std::size_t(payloadLength)) == 0))
            return u.ref;
    }
    const Ref ref = begin(qsizetype(length));
    put(header, headerLength);
    if (payloadLength > 0)
        put(payload, payloadLength);
    unique_[slot] = {hash, ref, length};
    ++uniqueCount_;
    return ref;
}

void BinaryPropertyListWriter::growUnique(std::size_t size) {
    std::vector<Unique> old(size);
    old.swap(unique_);
    const std::size_t mask = unique_.size() - 1;
    for (const Unique& u : old) {
        if (u.length == 0)
            continue;
        std::size_t slot = u.hash & mask;
        while (unique_[slot].length != 0)
            slot = (slot + 1) & mask;
        unique_[slot] = u;
    }
}

int BinaryPropertyListWriter::countedMarker(unsigned char type, std::uint64_t count, char* out) {
    if (count < 15) {
        out[0] = char(type << 4 | count);
        return 1;
    }
    out[0] = char(type << 4 | 0xF);
    const int width = widthFor(count);
    out[1] = char(0x10 | log2Width(width));
    writeBigEndian(count, width, out + 2);
    return 2 + width;
}

void BinaryPropertyListWriter::writeBigEndian(std::uint64_t value, int width, char* out) {
    switch (width) {
    case 1: out[0] = char(value); return;
    case 2: qToBigEndian(std::uint16_t(value), out); return;
    case 4: qToBigEndian(std::uint32_t(value), out); return;
    case 8: qToBigEndian(value, out); return;
    default:
        for (int i = 0; i < width; ++i)
            out[i] = char((value >> (8 * (width - 1 - i))) & 0xFF);
    }
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addBool(bool value) {
    const char marker = char(value ? 0x09 : 0x08);
    return addUnique(&marker, 1, nullptr, 0);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addInteger(std::int64_t value) {
    // One, two and four-byte integers are unsigned; negative ones take the eight-byte form.
    const int width = value < 0 ? 8 : widthFor(std::uint64_t(value));
    const char marker = char(0x10 | log2Width(width));
    char bytes[8];
    writeBigEndian(std::uint64_t(value), width, bytes);
    return addUnique(&marker, 1, bytes, width);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addUnsignedInteger(std::uint64_t value) {
    if (value <= std::uint64_t(INT64_MAX))
        return addInteger(std::int64_t(value));
    const char marker = char(0x14);
    char bytes[16] = {};
    writeBigEndian(value, 8, bytes + 8);
    return addUnique(&marker, 1, bytes, 16);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addDate(double secondsSinceReferenceDate) {
    const char marker = char(0x33);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &secondsSinceReferenceDate, sizeof bits);
    char bytes[8];
    writeBigEndian(bits, 8, bytes);
    return addUnique(&marker, 1, bytes, 8);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addReal(double value) {
    const char marker = char(0x23);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    writeBigEndian(bits, 8, bytes);
    return addUnique(&marker, 1, bytes, 8);
}

int BinaryPropertyListWriter::encodeString(const QString& value, QByteArray* out) {
    const char16_t* chars = reinterpret_cast<const char16_t*>(value.constData());
    const qsizetype n = value.size();
    // Whether every character is ASCII, in one pass without an early exit (it vectorises).
    char16_t any = 0;
    for (qsizetype i = 0; i < n; ++i)
        any |= chars[i];
    const bool ascii = any < 0x80;
    // One byte a character when ASCII, else UTF-16 big endian.
    char header[kMaxMarker];
    const int headerLength = countedMarker(ascii ? 0x5 : 0x6, std::uint64_t(n), header);
    out->resize(headerLength + (ascii ? n : 2 * n));
    char* p = out->data();
    std::memcpy(p, header, std::size_t(headerLength));
    p += headerLength;
    if (ascii) {
        for (qsizetype i = 0; i < n; ++i)
            p[i] = char(chars[i]);
    } else {
        for (qsizetype i = 0; i < n; ++i)
            qToBigEndian(std::uint16_t(chars[i]), p + 2 * i);
    }
    return headerLength;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addString(const QString& value) {
    const int headerLength = encodeString(value, &scratch_);
    return addUnique(scratch_.constData(), headerLength, scratch_.constData() + headerLength,
                     scratch_.size() - headerLength);
}

bool BinaryPropertyListWriter::RecentString::holds(const QString& value) const {
    // A slot never filled has no object (every string's object has a marker).
    if (headerLength == 0 || text.constData() != value.constData() || text.size() != value.size())
        return false;
    // The copy kept holds counted storage alive, so nothing else can live there meanwhile;
    // text without storage of its own (literals, raw data) is compared with a copy of what
    // was written.
    if (text.data_ptr().isMutable()) // counted storage
        return true;
    return std::memcmp(copy.constData(), value.constData(), std::size_t(value.size()) * sizeof(QChar)) == 0;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addSharedString(const QString& value) {
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(value.constData());
    RecentString& recent = recentStrings_[(address * 0x9E3779B97F4A7C15ull) >> (64 - kRecentStringBits)];
    if (!recent.holds(value)) {
        // Not met lately: encoded and hashed once, for this list and the next ones.
        recent.text = value;
        if (!value.data_ptr().isMutable())
            recent.copy = QString(value.constData(), value.size());
        recent.headerLength = encodeString(value, &recent.object);
        recent.hash = hashOf(recent.object.constData(), recent.headerLength, recent.object.constData() + recent.headerLength,
                             recent.object.size() - recent.headerLength);
        recent.list = list_ - 1;
    }
    if (recent.list != list_) {
        recent.ref = addUnique(recent.hash, recent.object.constData(), recent.headerLength,
                               recent.object.constData() + recent.headerLength, recent.object.size() - recent.headerLength);
        recent.list = list_;
    }
    return recent.ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addAsciiString(const char* chars, qsizetype length) {
    char header[kMaxMarker];
    const int headerLength = countedMarker(0x5, std::uint64_t(length), header);
    return addUnique(header, headerLength, chars, length);
}

void BinaryPropertyListWriter::reserve(qsizetype bytes) {
    if (bytes > out_.capacity())
        out_.reserve(bytes);
}

void BinaryPropertyListWriter::reserve(qsizetype bytes, std::uint64_t objects) {
    reserve(bytes);
    // Beyond what a writer could hold, the tables grow as they go.
    constexpr std::uint64_t kMostObjects = std::uint64_t(1) << 24;
    if (objects == 0 || objects > kMostObjects)
        return;
    positions_.reserve(std::size_t(objects));
    // At most half full, as addUnique keeps it.
    const std::size_t tableSize = std::bit_ceil(std::size_t(2 * objects + 2));
    if (tableSize > unique_.size())
        growUnique(tableSize);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addData(const QByteArray& value) {
    return addData(QByteArrayView(value));
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addData(QByteArrayView value) {
    char header[kMaxMarker];
    const int headerLength = countedMarker(0x4, std::uint64_t(value.size()), header);
    return addUnique(header, headerLength, value.data(), value.size());
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addDataByReference(const QByteArray& value) {
    const Ref ref = begin();
    appendCountedMarker(0x4, std::uint64_t(value.size()));
    referenced_.push_back({ref, value});
    referencedBytes_ += std::uint64_t(value.size());
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addUid(std::uint64_t value) {
    // Beyond this, values are kept in the map (a table as large would be mostly empty).
    constexpr std::uint64_t kSmallUids = std::uint64_t(1) << 20;
    Ref* small = nullptr;
    if (value < kSmallUids) {
        if (value >= smallUids_.size())
            smallUids_.resize(std::max<std::size_t>(std::size_t(value) + 1, 2 * smallUids_.size()), kNoRef);
        small = &smallUids_[std::size_t(value)];
        if (*small != kNoRef)
            return *small;
    } else if (auto it = uids_.find(value); it != uids_.end()) {
        return it->second;
    }
    const Ref ref = begin();
    const int width = widthFor(value);
    char bytes[9];
    bytes[0] = char(0x80 | (width - 1));
    writeBigEndian(value, width, bytes + 1);
    put(bytes, 1 + width);
    if (small)
        *small = ref;
    else
        uids_.emplace(value, ref);
    return ref;
}

void BinaryPropertyListWriter::appendRefs(const std::vector<Ref>& refs) {
    const qsizetype start = out_.size();
    out_.resize(start + qsizetype(refs.size()) * kRefSize);
    char* p = out_.data() + start;
    for (Ref r : refs) {
        qToBigEndian(r, p);
        p += kRefSize;
    }
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addArray(const std::vector<Ref>& elements) {
    const Ref ref = begin(kMaxMarker + qsizetype(elements.size()) * kRefSize);
    appendCountedMarker(0xA, elements.size());
    containers_.push_back({ref, std::uint32_t(std::uint64_t(out_.size()) - positions_[ref]), elements.size()});
    appendRefs(elements);
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addDictionary(const std::vector<Ref>& keys,
                                                                       const std::vector<Ref>& values) {
    const Ref ref = begin(kMaxMarker + qsizetype(keys.size() + values.size()) * kRefSize);
    appendCountedMarker(0xD, keys.size());
    containers_.push_back({ref, std::uint32_t(std::uint64_t(out_.size()) - positions_[ref]), keys.size() + values.size()});
    appendRefs(keys);
    appendRefs(values);
    return ref;
}

void BinaryPropertyListWriter::narrowReferences(int refSize) {
    // Objects move towards the start as the references before them shrink; nothing is ever
    // written past what has been read, so the rewrite works in place.
    char* bytes = out_.data();
    const std::uint64_t end = std::uint64_t(out_.size());
    std::uint64_t write = positions_.empty() ? end : positions_[0];
    std::size_t next = 0; // in containers_
    for (std::size_t i = 0; i < positions_.size(); ++i) {
        const std::uint64_t read = positions_[i];
        const std::uint64_t objectEnd = i + 1 < positions_.size() ? positions_[i + 1] : end;
        positions_[i] = write;
        if (next < containers_.size() && containers_[next].object == i) {
            const Container& c = containers_[next++];
            std::memmove(bytes + write, bytes + read, c.header);
            write += c.header;
            const unsigned char* from = reinterpret_cast<const unsigned char*>(bytes) + read + c.header;
            // The references are written big endian: narrowed, each keeps its last bytes.
            if (refSize == 1) {
                for (std::uint64_t k = 0; k < c.refs; ++k, from += kRefSize)
                    bytes[write++] = char(from[3]);
            } else {
                for (std::uint64_t k = 0; k < c.refs; ++k, from += kRefSize) {
                    bytes[write++] = char(from[2]);
                    bytes[write++] = char(from[3]);
                }
            }
        } else {
            std::memmove(bytes + write, bytes + read, objectEnd - read);
            write += objectEnd - read;
        }
    }
    out_.resize(qsizetype(write));
}

std::vector<QByteArray> BinaryPropertyListWriter::finishParts(Ref top) {
    const std::uint64_t count = positions_.size();
    const int refSize = std::min(widthFor(count == 0 ? 0 : count - 1), kRefSize);
    if (refSize < kRefSize)
        narrowReferences(refSize);
    // Offsets in the file: the referenced data lie between their markers and what follows.
    std::vector<std::uint64_t> offsets(count);
    std::uint64_t before = 0;
    std::size_t r = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        offsets[i] = positions_[i] + before;
        if (r < referenced_.size() && referenced_[r].object == i)
            before += std::uint64_t(referenced_[r++].bytes.size());
    }
    const std::uint64_t tableOffset = std::uint64_t(out_.size()) + referencedBytes_;
    // The parts: out_ cut where each referenced data's bytes go.
    std::vector<QByteArray> parts;
    std::uint64_t from = 0;
    for (const Referenced& ref : referenced_) {
        const std::uint64_t at = ref.object + 1 < count ? positions_[ref.object + 1] : std::uint64_t(out_.size());
        parts.push_back(out_.mid(qsizetype(from), qsizetype(at - from)));
        parts.push_back(ref.bytes);
        from = at;
    }
    QByteArray tail = from == 0 ? std::move(out_) : out_.mid(qsizetype(from));
    out_ = std::move(tail);
    const int offsetSize = widthFor(tableOffset);
    const qsizetype tableStart = out_.size();
    out_.reserve(tableStart + qsizetype(count) * offsetSize + kTrailerSize);
    out_.resize(tableStart + qsizetype(count) * offsetSize);
    char* table = out_.data() + tableStart;
    for (std::uint64_t offset : offsets) {
        writeBigEndian(offset, offsetSize, table);
        table += offsetSize;
    }
    out_.append(QByteArray(6, '\0'));
    out_.append(char(offsetSize));
    out_.append(char(refSize));
    appendBigEndian(count, 8);
    appendBigEndian(top, 8);
    appendBigEndian(tableOffset, 8);
    parts.push_back(std::move(out_));
    return parts;
}

void BinaryPropertyListWriter::appendTableAndTrailer(Ref top) {
    const std::uint64_t count = positions_.size();
    const int refSize = std::min(widthFor(count == 0 ? 0 : count - 1), kRefSize);
    if (refSize < kRefSize)
        narrowReferences(refSize);
    const std::uint64_t tableOffset = std::uint64_t(out_.size());
    const int offsetSize = widthFor(tableOffset);
    const qsizetype tableStart = out_.size();
    const qsizetype total = tableStart + qsizetype(count) * offsetSize + kTrailerSize;
    if (total > out_.capacity())
        out_.reserve(total);
    out_.resize(total);
    char* p = out_.data() + tableStart;
    for (std::uint64_t offset : positions_) {
        writeBigEndian(offset, offsetSize, p);
        p += offsetSize;
    }
    std::memset(p, 0, 6);
    p[6] = char(offsetSize);
    p[7] = char(refSize);
    writeBigEndian(count, 8, p + 8);
    writeBigEndian(top, 8, p + 16);
    writeBigEndian(tableOffset, 8, p + 24);
}

QByteArrayView BinaryPropertyListWriter::finishInPlace(Ref top) {
    if (!referenced_.empty()) {
        finished_ = finish(top);
        return finished_;
    }
    appendTableAndTrailer(top);
    return out_;
}

QByteArray BinaryPropertyListWriter::finish(Ref top) {
    if (referenced_.empty()) {
        // The list is out_ itself followed by its table: a small one is answered as a copy
        // and the writer keeps its buffer for reset().
        appendTableAndTrailer(top);
        if (out_.size() > kKeptStorage)
            return std::move(out_);
        return QByteArray(out_.constData(), out_.size());
    }
    std::vector<QByteArray> parts = finishParts(top);
    if (parts.size() == 1) {
        if (parts.front().size() > kKeptStorage)
            return std::move(parts.front());
        QByteArray bytes(parts.front().constData(), parts.front().size());
        out_ = std::move(parts.front());
        return bytes;
    }
    QByteArray all;
    qsizetype size = 0;
    for (const QByteArray& part : parts)
        size += part.size();
    all.reserve(size);
    for (const QByteArray& part : parts)
        all.append(part);
    return all;
}

} // namespace ns
