/*
 * Turns the flattened composite of a PSD file, version 1 or 2, into a 32-bit image with its
 * resolution. One cursor walks the sections in file order, since the length of each gives the
 * start of the next. The resources and the sign of the layer count, met on the way, decide whether
 * an extra channel is transparency. The place of each row to be used is then worked out and
 * checked against the data before the image is allocated. Channels are stored one after another,
 * so they are interleaved one at a time, and a last pass over the pixels finishes the colours.
 */
#include "platform/cg/PsdReader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cg {

namespace {

// A cursor over the file's bytes that never reads past them.
class PsdCursor {
public:
    // Holds a pointer into the bytes, not a copy, so they must outlive the cursor.
    explicit PsdCursor(const QByteArray& data)
        : p_(reinterpret_cast<const std::uint8_t*>(data.constData())), size_(std::uint64_t(data.size())) {}
    // `pos_` never exceeds `size_`, so the subtraction cannot wrap; `pos_ + n <= size_` could
    // overflow with a huge length from the file.
    bool has(std::uint64_t n) const { return n <= size_ - pos_; }
    std::uint64_t left() const { return size_ - pos_; }
    std::uint64_t pos() const { return pos_; }
    const std::uint8_t* here() const { return p_ + pos_; }
    bool skip(std::uint64_t n) {
        if (!has(n))
            return false;
        pos_ += n;
        return true;
    }
    // A failed read of one, two or four bytes moves nothing and leaves `*v` as it was.
    bool u8(std::uint32_t* v) { return big(1, v); }
    bool u16(std::uint32_t* v) { return big(2, v); }
    bool u32(std::uint32_t* v) { return big(4, v); }
    // With four to seven bytes left the high half is consumed before the read fails; `*v` is still
    // untouched.
    bool u64(std::uint64_t* v) {
        std::uint32_t hi = 0, lo = 0;
        if (!u32(&hi) || !u32(&lo))
            return false;
        *v = (std::uint64_t(hi) << 32) | lo;
        return true;
    }

private:
    // Big-endian, first byte highest: 01 02 gives 258. `n` may be at most 4, the width of the
    // result.
    bool big(int n, std::uint32_t* v) {
        if (!has(std::uint64_t(n)))
            return false;
        std::uint32_t out = 0;
        for (int i = 0; i < n; ++i)
            out = (out << 8) | p_[pos_ + std::uint64_t(i)];
        pos_ += std::uint64_t(n);
        *v = out;
        return true;
    }
    const std::uint8_t* p_;
    std::uint64_t size_;
    std::uint64_t pos_ = 0;
};

enum PsdMode : std::uint32_t {
    PsdBitmap = 0,
    PsdGreyscale = 1,
    PsdIndexed = 2,
    PsdRGB = 3,
    PsdCMYK = 4,
    PsdMultichannel = 7,
    PsdDuotone = 8,
    PsdLab = 9
};

// Only for the refusal message, so the three supported modes have no case here; the default is
// worded to fit "PSD files in %1 colour mode".
QString psdModeName(std::uint32_t mode) {
    switch (mode) {
    case PsdBitmap: return QStringLiteral("bitmap");
    case PsdIndexed: return QStringLiteral("indexed");
    case PsdMultichannel: return QStringLiteral("multichannel");
    case PsdDuotone: return QStringLiteral("duotone");
    case PsdLab: return QStringLiteral("Lab");
    default: return QStringLiteral("an unknown");
    }
}

// What the image resources say: the resolution, whether the composite was written, whether
// extra channels are named (saved selections rather than transparency).
struct PsdResources {
    double dpi = 72.0;
    bool compositeWritten = true;
    bool alphaChannelsNamed = false;
};

// Fields change only when their resource is found, so the defaults stand otherwise. A malformed
// block ends the reading without an error and keeps what was read before it.
void readPsdResources(const std::uint8_t* p, std::uint64_t length, PsdResources* out) {
    QByteArray block = QByteArray::fromRawData(reinterpret_cast<const char*>(p), qsizetype(length));
    PsdCursor r(block);
    // The smallest block is 12 bytes: signature 4, id 2, empty name with its padding 2, size 4.
    // The reads up to the name's length therefore need no checks.
    while (r.has(12)) {
        if (std::memcmp(r.here(), "8BIM", 4) != 0)
            return;
        r.skip(4);
        std::uint32_t id = 0, nameLength = 0, size = 0;
        r.u16(&id);
        // The length byte is already consumed here: a name of 4 skips 5 bytes, one of 3 skips 3,
        // and an empty one skips only its pad byte.
        r.u8(&nameLength);
        // The name is a Pascal string padded to an even length, its length byte included.
        if (!r.skip(nameLength + ((nameLength + 1) % 2)) || !r.u32(&size) || !r.has(size))
            return;
        const std::uint8_t* data = r.here();
        if (id == 0x03ED && size >= 4) {  // resolution, fixed 16.16 pixels per inch
            const std::uint32_t fixed = (std::uint32_t(data[0]) << 24) | (std::uint32_t(data[1]) << 16) |
                                        (std::uint32_t(data[2]) << 8) | data[3];
            // 0x012C0000 / 65536 gives 300 dpi; a value outside the range below leaves the
            // default.
            const double dpi = fixed / 65536.0;
            if (dpi >= 1 && dpi <= 100000)
                out->dpi = dpi;
        } else if (id == 0x0421 && size >= 5) {  // version information: has the merged image
            out->compositeWritten = data[4] != 0;
        } else if (id == 0x03EE || id == 0x0415) {  // names of the alpha channels
            out->alphaChannelsNamed = size > 0;
        }
        // `size` does not count the pad byte: data of 5 bytes takes up 6.
        r.skip(size + (size % 2));
    }
}

// One PackBits row into `out` (exactly `length` bytes); false when the run ends short or
// overruns its row.
bool unpackPackBitsRow(const std::uint8_t* in, std::uint64_t inLength, std::uint8_t* out, std::uint64_t length) {
    std::uint64_t i = 0, o = 0;
    while (o < length && i < inLength) {
        // As a signed byte, 0x02 copies the next 3 bytes and 0xFE (-2) repeats the next byte 1 -
        // (-2) = 3 times; -128 does nothing.
        const int n = static_cast<std::int8_t>(in[i++]);
        if (n >= 0) {
            const std::uint64_t count = std::uint64_t(n) + 1;
            if (count > inLength - i || count > length - o)
                return false;
            std::memcpy(out + o, in + i, count);
            i += count;
            o += count;
        } else if (n != -128) {
            const std::uint64_t count = std::uint64_t(1 - n);
            if (i >= inLength || count > length - o)
                return false;
            std::memset(out + o, in[i++], count);
            o += count;
        }
    }
    // Input left over once the row is full is ignored.
    return o == length;
}

} // namespace

// Nothing is returned on failure, with the reason in `error` unless that is null. `maxPixelBytes`
// is counted at 4 bytes a pixel, and `maxPixelSide` must not be negative, as it is compared
// unsigned.
std::optional<PsdComposite> readPsdComposite(const QByteArray& data, std::int64_t maxPixelBytes, int maxPixelSide,
                                             QString* error) {
    const auto fail = [error](const QString& message) -> std::optional<PsdComposite> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const auto damaged = [&fail](const char* what) {
        return fail(QStringLiteral("The PSD file is damaged (%1).").arg(QLatin1String(what)));
    };
    PsdCursor r(data);
    std::uint32_t version = 0, channels = 0, height = 0, width = 0, depth = 0, mode = 0;
    if (!data.startsWith("8BPS"))
        return fail(QStringLiteral("The data is not a PSD file."));
    // The fixed header: 4 + 2 + 6 + 2 + 4 + 4 + 2 + 2 = 26 bytes, so the reads below cannot fail.
    // Height comes before width.
    if (!r.has(26))
        return damaged("its header is cut short");
    r.skip(4);
    r.u16(&version);
    r.skip(6);
    r.u16(&channels);
    r.u32(&height);
    r.u32(&width);
    r.u16(&depth);
    r.u16(&mode);
    if (version != 1 && version != 2)
        return fail(QStringLiteral("PSD files of version %1 are not supported.").arg(version));
    if (channels < 1 || channels > 56)
        return damaged("its channel count");
    // A zero width would also make `rowBytes` zero, which is a divisor further down.
    if (width == 0 || height == 0)
        return damaged("it has no pixels");
    int colourChannels = 0;
    switch (mode) {
    case PsdGreyscale: colourChannels = 1; break;
    case PsdRGB: colourChannels = 3; break;
    case PsdCMYK: colourChannels = 4; break;
    default:
        return fail(QStringLiteral("PSD files in %1 colour mode are not supported; greyscale, RGB and CMYK are.")
                        .arg(psdModeName(mode)));
    }
    if (depth != 8 && depth != 16)
        return fail(QStringLiteral("PSD files of %1 bits per channel are not supported; 8 and 16 are.").arg(depth));
    if (int(channels) < colourChannels)
        return damaged("too few channels for its colour mode");
    // The pixel budget, from the header alone.
    if (width > std::uint32_t(maxPixelSide) || height > std::uint32_t(maxPixelSide) ||
        std::int64_t(width) * std::int64_t(height) * 4 > maxPixelBytes)
        return fail(QStringLiteral("The picture is too large (%1 × %2 pixels).").arg(width).arg(height));

    std::uint32_t colourDataLength = 0, resourcesLength = 0;
    if (!r.u32(&colourDataLength) || !r.skip(colourDataLength))
        return damaged("its colour mode data");
    // Checked but not skipped yet, because the resources are read in place from the cursor's
    // position.
    if (!r.u32(&resourcesLength) || !r.has(resourcesLength))
        return damaged("its image resources");
    PsdResources resources;
    readPsdResources(r.here(), resourcesLength, &resources);
    r.skip(resourcesLength);

    std::uint64_t layerSectionLength = 0;
    if (version == 1) {
        std::uint32_t l = 0;
        if (!r.u32(&l))
            return damaged("its layer section");
        layerSectionLength = l;
    } else if (!r.u64(&layerSectionLength)) {
        return damaged("its layer section");
    }
    if (!r.has(layerSectionLength))
        return damaged("its layer section");
    // A negative layer count says the first extra channel is the composite's transparency.
    bool transparencyChannel = false;
    // The count follows a length field of 4 bytes in version 1 and 8 in version 2, hence at least
    // 6 or 10 bytes.
    if (layerSectionLength >= (version == 1 ? 6u : 10u)) {
        // The temporary array may go at once: `fromRawData` copies nothing and the cursor points
        // into `data`.
        PsdCursor layers(QByteArray::fromRawData(reinterpret_cast<const char*>(r.here()), qsizetype(layerSectionLength)));
        std::uint32_t count = 0;
        layers.skip(version == 1 ? 4 : 8);
        // A stored 0xFFFE reads as 65534 and becomes -2 as a signed 16-bit value.
        if (layers.u16(&count))
            transparencyChannel = static_cast<std::int16_t>(count) < 0;
    }
    r.skip(layerSectionLength);

    if (!resources.compositeWritten)
        return fail(QStringLiteral("The PSD file was saved without its composite image (maximize compatibility was "
                                   "off); save it again with that option on."));
    std::uint32_t compression = 0;
    if (!r.u16(&compression))
        return fail(QStringLiteral("The PSD file holds no composite image."));
    if (compression == 2 || compression == 3)
        return fail(QStringLiteral("The PSD file's composite image is ZIP-compressed, which is not supported."));
    if (compression > 3)
        return damaged("its compression");

    // An RGB file with a fourth channel that is named, and a layer count that is not negative,
    // holds a saved selection, so only three channels are used. Extra channels beyond the first
    // are ignored either way.
    const bool alpha = int(channels) > colourChannels && (transparencyChannel || !resources.alphaChannelsNamed);
    const int used = colourChannels + (alpha ? 1 : 0);
    const std::uint64_t bytesPerSample = depth / 8;
    const std::uint64_t rowBytes = std::uint64_t(width) * bytesPerSample;
    const std::uint64_t rows = std::uint64_t(channels) * height;

    // Where each used row starts and how long it is; checked against the data before any
    // pixel is allocated.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> rowSpans(std::uint64_t(used) * height);
    if (compression == 0) {
        // Dividing what is left avoids a product that could overflow. Only the used channels have
        // to be present.
        if (r.left() / rowBytes < std::uint64_t(used) * height)
            return damaged("its image data is cut short");
        for (std::uint64_t i = 0; i < rowSpans.size(); ++i)
            rowSpans[i] = {r.pos() + i * rowBytes, rowBytes};
    } else {
        const std::uint64_t countBytes = version == 1 ? 2 : 4;
        // The table lists a length for each row of every channel, used or not, so all of it must
        // be passed to reach the pixels.
        if (r.left() / countBytes < rows)
            return damaged("its row lengths are cut short");
        // A second cursor reads the lengths while `r` moves on to the packed rows they describe.
        PsdCursor counts(data);
        counts.skip(r.pos());
        r.skip(rows * countBytes);
        // A row needs at least two bytes for each 128 it unpacks to.
        const std::uint64_t least = (rowBytes + 127) / 128 * 2;
        std::uint64_t at = r.pos();
        for (std::uint64_t i = 0; i < rows; ++i) {
            std::uint32_t n = 0;
            if (countBytes == 2)
                counts.u16(&n);
            else
                counts.u32(&n);
            // Rows are stored channel by channel and the used channels come first, so later rows
            // need no check.
            if (i < rowSpans.size()) {
                // For rows of 300 bytes `least` is 427 / 128 * 2 = 6. This ties the size of the
                // image allocated below to the size of the file.
                if (n < least || std::uint64_t(data.size()) - at < n)
                    return damaged("its image data is cut short");
                rowSpans[i] = {at, n};
            }
            at += n;
            // Only unused rows, whose lengths go unchecked, can pass the end.
            if (at > std::uint64_t(data.size()))
                at = std::uint64_t(data.size());
        }
    }

    QImage image(int(width), int(height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return fail(QStringLiteral("The picture is too large (%1 × %2 pixels).").arg(width).arg(height));
    // Sets the top byte to opaque, which stays so when there is no transparency channel.
    image.fill(0xFF000000u);
    std::vector<std::uint8_t> black;  // CMYK's K channel
    if (mode == PsdCMYK)
        black.resize(std::size_t(width) * height);
    std::vector<std::uint8_t> row(rowBytes);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
    // Where each channel lands in a 32-bit pixel (blue is the lowest byte in memory).
    for (int c = 0; c < used; ++c) {
        // -1 sends the channel to `black`. Red, green and blue go to bytes 2, 1 and 0, and cyan,
        // magenta and yellow take the same places; K, the fourth, keeps -1.
        int offset = -1;
        if (c == colourChannels)
            offset = 3;
        else if (mode == PsdGreyscale)
            offset = 0;
        else if (c < 3)
            offset = 2 - c;
        for (std::uint32_t y = 0; y < height; ++y) {
            // Row y of channel c is entry c * height + y, the order in which the spans were
            // filled.
            const auto [start, length] = rowSpans[std::size_t(c) * height + y];
            const std::uint8_t* source = bytes + start;
            if (compression == 1) {
                if (!unpackPackBitsRow(source, length, row.data(), rowBytes))
                    return damaged("a row of its image data");
                source = row.data();
            }
            std::uint8_t* dest = offset >= 0 ? image.scanLine(int(y)) + offset : black.data() + std::size_t(y) * width;
            const int step = offset >= 0 ? 4 : 1;
            if (bytesPerSample == 1) {
                for (std::uint32_t x = 0; x < width; ++x)
                    dest[std::size_t(x) * step] = source[x];
            } else {
                for (std::uint32_t x = 0; x < width; ++x) {
                    const unsigned v = (unsigned(source[2 * x]) << 8) | source[2 * x + 1];
                    // Rounds to the nearest of 256 levels: 65535 gives 255, 128 gives 0 and 129
                    // gives 1.
                    dest[std::size_t(x) * step] = std::uint8_t((v + 128) / 257);
                }
            }
        }
    }
    // A separate pass, because CMYK and transparency need all the channels of a pixel at once.
    for (std::uint32_t y = 0; y < height; ++y) {
        auto* px = reinterpret_cast<std::uint8_t*>(image.scanLine(int(y)));
        for (std::uint32_t x = 0; x < width; ++x, px += 4) {
            if (mode == PsdGreyscale) {
                px[1] = px[2] = px[0];
            } else if (mode == PsdCMYK) {
                // Stored as 255 minus the ink; without a profile, each ink takes its share of white.
                const unsigned k = black[std::size_t(y) * width + x];
                // 255 in K means no black and leaves the colour alone; a colour of 200 with K at
                // 128 gives 25727 / 255 = 100.
                for (int i = 0; i < 3; ++i)
                    px[i] = std::uint8_t((px[i] * k + 127) / 255);
            }
            // The composite's colours are blended with white where it is transparent.
            if (alpha && px[3] != 255 && px[3] != 0) {
                // Undoes the blend, after any CMYK conversion: at alpha 128, a stored 227 gives
                // (227 - 127) * 255 / 128 = 199. A value darker than the blend allows goes
                // negative and is clamped to 0. Alpha 0 is left out, as it would divide by zero.
                const int a = px[3];
                for (int i = 0; i < 3; ++i)
                    px[i] = std::uint8_t(std::clamp((int(px[i]) - (255 - a)) * 255 / a, 0, 255));
            }
        }
    }
    PsdComposite out;
    out.bitmap = std::move(image);
    out.dpi = resources.dpi;
    return out;
}

} // namespace cg
