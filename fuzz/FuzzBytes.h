#pragma once
// Reads the fuzzer's bytes as choices for the structure-aware generators: each call takes
// what it needs from the front and answers zeros once the bytes run out.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace fuzzbytes {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}

    bool empty() const { return p_ == end_; }
    std::uint8_t byte() { return p_ == end_ ? 0 : *p_++; }
    // 0 … n - 1 (n > 0).
    std::uint32_t below(std::uint32_t n) {
        std::uint32_t v = byte();
        if (n > 256) v = v << 8 | byte();
        if (n > 65536) v = v << 8 | byte();
        return v % n;
    }
    std::uint64_t u64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = v << 8 | byte();
        return v;
    }
    // Up to `max` characters picked from `alphabet` (a few fixed words among them).
    QString text(int max) {
        static const char16_t alphabet[] = u"abcXYZ019 -_.<>&\"'?!/;#\t\n\r\u00e9\u56fe\U0001F600";
        const int n = int(below(std::uint32_t(max) + 1));
        QString s;
        for (int i = 0; i < n; ++i) {
            const std::uint32_t pick = below(sizeof alphabet / sizeof alphabet[0] - 1);
            s.append(QChar(alphabet[pick]));
        }
        return s;
    }

    // A number a hostile file would hold: NaN, an infinity, a huge value, 0 or an ordinary one.
    double oddNumber() {
        switch (byte() % 6) {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return -1e300;
        case 3: return 0;
        default: return double(std::int32_t(u64())) / 64.0;
        }
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

// Up to `most` edits of `data` as damage done after the fact: a byte changed, the end cut
// off, or a run repeated in place.
inline void damage(Bytes& in, QByteArray& data, std::uint32_t most) {
    const std::uint32_t edits = in.below(most + 1);
    for (std::uint32_t e = 0; e < edits && !data.isEmpty(); ++e) {
        const qsizetype at = qsizetype(in.below(std::uint32_t(data.size())));
        switch (in.byte() % 3) {
        case 0: data[at] = char(data[at] ^ char(1 + in.byte() % 255)); break;
        case 1: data.truncate(at); break;
        default: data.insert(at, data.mid(at, qsizetype(in.below(64)))); break;
        }
    }
}

} // namespace fuzzbytes
