#include "platform/ns/BinaryPropertyListWriter.h"

#include <cstring>

namespace ns {

namespace {
constexpr int kRefSize = 4;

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
} // namespace

BinaryPropertyListWriter::BinaryPropertyListWriter() {
    out_.reserve(1 << 16);
    out_.append("bplist00", 8);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::begin() {
    offsets_.push_back(std::uint64_t(out_.size()));
    return Ref(offsets_.size() - 1);
}

void BinaryPropertyListWriter::appendBigEndian(std::uint64_t value, int width) {
    char bytes[8] = {};
    for (int i = 0; i < width; ++i)
        bytes[i] = char((value >> (8 * (width - 1 - i))) & 0xFF);
    out_.append(bytes, width);
}

void BinaryPropertyListWriter::appendCountedMarker(unsigned char type, std::uint64_t count) {
    if (count < 15) {
        out_.append(char(type << 4 | count));
        return;
    }
    out_.append(char(type << 4 | 0xF));
    const int width = widthFor(count);
    out_.append(char(0x10 | log2Width(width)));
    appendBigEndian(count, width);
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addBool(bool value) {
    const Ref ref = begin();
    out_.append(char(value ? 0x09 : 0x08));
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addInteger(std::int64_t value) {
    const Ref ref = begin();
    // One, two and four-byte integers are unsigned; negative ones take the eight-byte form.
    const int width = value < 0 ? 8 : widthFor(std::uint64_t(value));
    out_.append(char(0x10 | log2Width(width)));
    appendBigEndian(std::uint64_t(value), width);
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addUnsignedInteger(std::uint64_t value) {
    if (value <= std::uint64_t(INT64_MAX))
        return addInteger(std::int64_t(value));
    const Ref ref = begin();
    out_.append(char(0x14));
    appendBigEndian(0, 8);
    appendBigEndian(value, 8);
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addDate(double secondsSinceReferenceDate) {
    const Ref ref = begin();
    out_.append(char(0x33));
    std::uint64_t bits = 0;
    std::memcpy(&bits, &secondsSinceReferenceDate, sizeof bits);
    appendBigEndian(bits, 8);
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addReal(double value) {
    const Ref ref = begin();
    out_.append(char(0x23));
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    appendBigEndian(bits, 8);
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addString(const QString& value) {
    const Ref ref = begin();
    const QChar* chars = value.constData();
    const qsizetype n = value.size();
    bool ascii = true;
    for (qsizetype i = 0; i < n && ascii; ++i)
        ascii = chars[i].unicode() < 0x80;
    if (ascii) {
        appendCountedMarker(0x5, std::uint64_t(n));
        const qsizetype start = out_.size();
        out_.resize(start + n);
        char* p = out_.data() + start;
        for (qsizetype i = 0; i < n; ++i)
            p[i] = char(chars[i].unicode());
    } else {
        appendCountedMarker(0x6, std::uint64_t(n));
        for (qsizetype i = 0; i < n; ++i)
            appendBigEndian(chars[i].unicode(), 2);
    }
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addSharedString(const QString& value) {
    auto it = sharedStrings_.find(value);
    if (it != sharedStrings_.end())
        return it->second;
    const Ref ref = addString(value);
    sharedStrings_.emplace(value, ref);
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addData(const QByteArray& value) {
    const Ref ref = begin();
    appendCountedMarker(0x4, std::uint64_t(value.size()));
    out_.append(value);
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addUid(std::uint64_t value) {
    auto it = uids_.find(value);
    if (it != uids_.end())
        return it->second;
    const Ref ref = begin();
    const int width = widthFor(value);
    out_.append(char(0x80 | (width - 1)));
    appendBigEndian(value, width);
    uids_.emplace(value, ref);
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addArray(const std::vector<Ref>& elements) {
    const Ref ref = begin();
    appendCountedMarker(0xA, elements.size());
    for (Ref e : elements)
        appendBigEndian(e, kRefSize);
    return ref;
}

BinaryPropertyListWriter::Ref BinaryPropertyListWriter::addDictionary(const std::vector<Ref>& keys,
                                                                       const std::vector<Ref>& values) {
    const Ref ref = begin();
    appendCountedMarker(0xD, keys.size());
    for (Ref k : keys)
        appendBigEndian(k, kRefSize);
    for (Ref v : values)
        appendBigEndian(v, kRefSize);
    return ref;
}

QByteArray BinaryPropertyListWriter::finish(Ref top) {
    const std::uint64_t tableOffset = std::uint64_t(out_.size());
    const int offsetSize = widthFor(tableOffset);
    for (std::uint64_t offset : offsets_)
        appendBigEndian(offset, offsetSize);
    out_.append(QByteArray(6, '\0'));
    out_.append(char(offsetSize));
    out_.append(char(kRefSize));
    appendBigEndian(offsets_.size(), 8);
    appendBigEndian(top, 8);
    appendBigEndian(tableOffset, 8);
    return std::move(out_);
}

} // namespace ns
