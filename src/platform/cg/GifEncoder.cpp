/*
 * Turns images into indexed frames and writes them to a GIF file. GifPixelSource fixes the pixels
 * as RGBA bytes, GifColorTable::fromPixelSource cuts a palette from them, and GifImageFrame maps
 * each pixel to a palette index when the indexes are first asked for. GifEncoder's constructor
 * opens the file and writes the screen description, addImageFrame then appends frames in the order
 * of the calls, and close finishes the file and reports the outcome. Failures leave a message in
 * error_. The palette search and the writing each depend on a build option: without libimagequant
 * a median cut is used, and without giflib the encoder refuses all work.
 */
#include "platform/cg/GifEncoder.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#ifdef KELVANE_HAVE_GIFLIB
#include <gif_lib.h>
#endif
#ifdef KELVANE_HAVE_IMAGEQUANT
#include <libimagequant.h>
#endif

namespace cg {

// ================= Pixel source =================

GifPixelSource::GifPixelSource(const QImage& image)
    : image_(image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGBA8888)) {}

// ================= Colour table =================

namespace {

// Squared distance is enough, as it is only compared with other squared distances. The largest
// value, 3 × 255 × 255 = 195075, fits easily in an int.
int gifDistance(const GifColor& p, int r, int g, int b) {
    const int dr = p.red - r, dg = p.green - g, db = p.blue - b;
    return dr * dr + dg * dg + db * db;
}

#ifndef KELVANE_HAVE_IMAGEQUANT

struct GifSample {
    std::array<int, 3> c;
};

// Median cut over the samples: the box with the widest channel range (times its share of the
// samples, so that large uniform areas still split) is halved at its median until `count`
// boxes exist or no box can be split; each box gives the mean of its samples.
std::vector<GifColor> gifMedianCut(std::vector<GifSample>& samples, int count) {
    // A half-open stretch of the sample vector. The boxes always divide the whole vector between
    // them, so sorting inside one box leaves the others intact.
    struct Box {
        std::size_t begin, end;
        int axis = 0;
        int range = 0;
    };
    // Finds the channel with the widest spread; on a tie the earlier channel stays. It must run on
    // each new box, since the choice of the next split reads range and axis.
    auto measure = [&](Box& box) {
        std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
        for (std::size_t i = box.begin; i < box.end; ++i)
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], samples[i].c[k]);
                hi[k] = std::max(hi[k], samples[i].c[k]);
            }
        box.axis = 0;
        box.range = hi[0] - lo[0];
        for (int k = 1; k < 3; ++k)
            if (hi[k] - lo[k] > box.range) {
                box.range = hi[k] - lo[k];
                box.axis = k;
            }
    };
    std::vector<Box> boxes;
    // A single empty box would lead to a division by zero when the means are taken.
    if (samples.empty())
        return {};
    boxes.push_back({0, samples.size()});
    measure(boxes.back());
    while (int(boxes.size()) < count) {
        int best = -1;
        double bestScore = 0;
        for (int i = 0; i < int(boxes.size()); ++i) {
            const Box& b = boxes[i];
            // A box of one sample or one single colour cannot be divided, so fewer than count
            // boxes may come out.
            if (b.range == 0 || b.end - b.begin < 2)
                continue;
            // The weight is the square root of the sample count: range 10 over 10000 samples
            // scores 1000 and is split before range 100 over 64 samples, which scores 800.
            const double score = double(b.range) * std::sqrt(double(b.end - b.begin));
            if (score > bestScore) {
                bestScore = score;
                best = i;
            }
        }
        if (best < 0)
            break;
        Box box = boxes[best];
        const int axis = box.axis;
        auto first = samples.begin() + std::ptrdiff_t(box.begin);
        auto last = samples.begin() + std::ptrdiff_t(box.end);
        // Ties on the axis are settled by the full colour, so equal input gives the same order and
        // the same palette.
        std::sort(first, last, [axis](const GifSample& a, const GifSample& b) {
            return a.c[axis] != b.c[axis] ? a.c[axis] < b.c[axis] : a.c < b.c;
        });
        std::size_t mid = box.begin + (box.end - box.begin) / 2;
        // Never cut between two equal values of the axis: move the cut to the next change.
        while (mid < box.end && mid > box.begin && samples[mid].c[axis] == samples[mid - 1].c[axis])
            ++mid;
        // The run of equal values reached the end, so search backwards instead. For 1, 5, 5, 5 the
        // cut starts at 2, runs to 4, restarts at 2 and stops at 1, between the 1 and the first 5.
        if (mid >= box.end) {
            mid = box.begin + (box.end - box.begin) / 2;
            while (mid > box.begin && samples[mid].c[axis] == samples[mid - 1].c[axis])
                --mid;
        }
        if (mid == box.begin || mid == box.end)
            break;  // cannot happen while range > 0
        Box lower{box.begin, mid}, upper{mid, box.end};
        measure(lower);
        measure(upper);
        boxes[best] = lower;
        boxes.push_back(upper);
    }
    std::vector<GifColor> out;
    for (const Box& b : boxes) {
        std::array<long, 3> sum{0, 0, 0};
        for (std::size_t i = b.begin; i < b.end; ++i)
            for (int k = 0; k < 3; ++k)
                sum[k] += samples[i].c[k];
        const long n = long(b.end - b.begin);
        // Adding n / 2 rounds the mean to the nearest whole value: a sum of 5 over 2 samples gives
        // 3, not 2.
        out.push_back({std::uint8_t((sum[0] + n / 2) / n), std::uint8_t((sum[1] + n / 2) / n), std::uint8_t((sum[2] + n / 2) / n)});
    }
    return out;
}

// A few rounds of moving each colour to the mean of the samples nearest to it.
void gifRefine(std::vector<GifColor>& palette, const std::vector<GifSample>& samples, int rounds) {
    for (int round = 0; round < rounds; ++round) {
        // Three channel sums and, in the fourth place, the number of samples assigned to the
        // colour.
        std::vector<std::array<long, 4>> sums(palette.size(), {0, 0, 0, 0});
        for (const GifSample& s : samples) {
            int best = 0, bestD = std::numeric_limits<int>::max();
            for (int i = 0; i < int(palette.size()); ++i) {
                const int d = gifDistance(palette[i], s.c[0], s.c[1], s.c[2]);
                // The strict comparison gives a tie to the lower index, so of two equal colours
                // only the first collects samples.
                if (d < bestD) {
                    bestD = d;
                    best = i;
                }
            }
            for (int k = 0; k < 3; ++k)
                sums[best][k] += s.c[k];
            ++sums[best][3];
        }
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const long n = sums[i][3];
            // A colour that no sample was nearest to keeps its value; there is no mean to move it
            // to.
            if (n)
                palette[i] = {std::uint8_t((sums[i][0] + n / 2) / n), std::uint8_t((sums[i][1] + n / 2) / n),
                              std::uint8_t((sums[i][2] + n / 2) / n)};
        }
    }
}

#endif

// The colours of a frame cut from every one of its pixels: libimagequant where the build has
// it (the median cut below otherwise). Pixels that a transparent entry stands for (alpha below
// one half) count for nothing; every other pixel counts as opaque.
std::vector<GifColor> gifPaletteOfAllPixels(const QImage& image, int room, bool transparentFirstEntry);

#ifdef KELVANE_HAVE_IMAGEQUANT

struct GifQuantRows {
    const QImage* image;
    bool transparent;
};

// Every pixel as opaque. With a transparent entry, a pixel it stands for repeats the opaque
// pixel before it in the row (black at the row's start), so that it brings no colour of its own.
void gifOpaqueRow(liq_color rowOut[], int row, int width, void* user) {
    const auto* rows = static_cast<const GifQuantRows*>(user);
    const uchar* p = rows->image->constScanLine(row);
    liq_color last{0, 0, 0, 255};
    for (int x = 0; x < width; ++x, p += 4) {
        if (!rows->transparent || p[3] >= 128)
            last = liq_color{p[0], p[1], p[2], 255};
        rowOut[x] = last;
    }
}

// Returns an empty palette when the library fails at any step; fromPixelSource then puts in black.
std::vector<GifColor> gifPaletteOfAllPixels(const QImage& image, int room, bool transparentFirstEntry) {
    const int w = image.width(), h = image.height();
    std::unique_ptr<liq_attr, void (*)(liq_attr*)> attr(liq_attr_create(), liq_attr_destroy);
    if (!attr)
        return {};
    liq_set_max_colors(attr.get(), room);
    // The slower settings search the colours harder; a frame of a few hundred thousand pixels
    // still takes milliseconds.
    liq_set_speed(attr.get(), 4);
    // The library reads pixels through a pointer to this struct while it quantises, so rows must
    // outlive input. Declared first, it is destroyed last.
    GifQuantRows rows{&image, transparentFirstEntry};
    std::unique_ptr<liq_image, void (*)(liq_image*)> input(
        liq_image_create_custom(attr.get(), gifOpaqueRow, &rows, w, h, 0), liq_image_destroy);
    if (!input)
        return {};
    liq_result* result = nullptr;
    if (liq_image_quantize(input.get(), attr.get(), &result) != LIQ_OK || !result)
        return {};
    std::vector<GifColor> out;
    // The palette belongs to result, so its entries are copied out before result is destroyed.
    if (const liq_palette* palette = liq_get_palette(result))
        for (unsigned i = 0; i < palette->count; ++i)
            out.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    liq_result_destroy(result);
    return out;
}

#else

// Takes one sample per counted pixel, so a colour weighs as much as the area it covers. A frame
// whose pixels are all transparent gives no samples and an empty palette.
std::vector<GifColor> gifPaletteOfAllPixels(const QImage& image, int room, bool transparentFirstEntry) {
    std::vector<GifSample> samples;
    samples.reserve(std::size_t(image.width()) * std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const uchar* p = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x, p += 4)
            if (!transparentFirstEntry || p[3] >= 128)
                samples.push_back({{p[0], p[1], p[2]}});
    }
    std::vector<GifColor> palette = gifMedianCut(samples, room);
    gifRefine(palette, samples, 3);
    return palette;
}

#endif

} // namespace

GifColorTable GifColorTable::fromPixelSource(const GifPixelSource& source, bool transparentFirstEntry) {
    GifColorTable table;
    table.transparent_ = transparentFirstEntry;
    // The transparent entry uses up one place of the table, so the palette gets one colour fewer.
    const int room = transparentFirstEntry ? kMaxColors - 1 : kMaxColors;
    std::vector<GifColor> palette;
    if (source.width() > 0 && source.height() > 0)
        palette = gifPaletteOfAllPixels(source.image(), room, transparentFirstEntry);
    // Keeps at least one colour that opaque pixels can be matched to, even for an empty image or a
    // failed quantisation.
    if (palette.empty())
        palette.push_back({0, 0, 0});
    // Must go in before the palette: quantise writes index 0 for transparent pixels, and
    // addImageFrame names index 0 as the transparent one. Its black is only a placeholder.
    if (transparentFirstEntry)
        table.colors_.push_back({0, 0, 0});
    table.colors_.insert(table.colors_.end(), palette.begin(), palette.end());
    table.buildSearchOrder();
    return table;
}

// Sorts the entry numbers by green and leaves colors_ in place, so indexes keep their meaning. The
// transparent entry is left out, which keeps nearestIndex from giving it to an opaque pixel. Must
// be run again whenever colors_ changes.
void GifColorTable::buildSearchOrder() {
    byGreen_.clear();
    for (int i = transparent_ ? 1 : 0; i < int(colors_.size()); ++i)
        byGreen_.push_back(std::uint8_t(i));
    std::sort(byGreen_.begin(), byGreen_.end(), [this](std::uint8_t a, std::uint8_t b) {
        return colors_[a].green != colors_[b].green ? colors_[a].green < colors_[b].green : a < b;
    });
}

int GifColorTable::nearestIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
    if (byGreen_.empty())
        return 0;
    // Outwards from the entries of nearest green; a side stops once its green distance alone
    // is no better than the best found.
    const auto start = std::lower_bound(byGreen_.begin(), byGreen_.end(), g,
                                        [this](std::uint8_t i, int green) { return colors_[i].green < green; });
    int best = byGreen_.front(), bestD = std::numeric_limits<int>::max();
    auto consider = [&](int i) {
        const int d = gifDistance(colors_[i], r, g, b);
        // On equal distance the lower index wins, so the answer does not depend on which side is
        // searched first.
        if (d < bestD || (d == bestD && i < best)) {
            bestD = d;
            best = i;
        }
    };
    for (auto it = start; it != byGreen_.end(); ++it) {
        const int dg = colors_[*it].green - g;
        // Green alone is a lower bound for the full distance, and entries further out only differ
        // more. With a best of 25, an entry 5 away in green is still considered, since it could
        // tie with a lower index; one 6 away gives 36 and ends this side.
        if (dg * dg > bestD)
            break;
        consider(*it);
    }
    for (auto it = start; it != byGreen_.begin();) {
        --it;
        const int dg = colors_[*it].green - g;
        if (dg * dg > bestD)
            break;
        consider(*it);
    }
    return best;
}

// ================= Frame =================

GifImageFrame::GifImageFrame(GifPixelSource source, GifColorTable table, double delay)
    : source_(std::move(source)), table_(std::move(table)), delay_(delay) {}

// Does its work once: later calls see the filled indexes_ and return. An empty image leaves
// indexes_ empty.
void GifImageFrame::quantise() {
    const int w = source_.width(), h = source_.height();
    if (!indexes_.empty() || w * h == 0)
        return;
    std::vector<std::uint8_t> out(std::size_t(w) * std::size_t(h));
    // Direct-mapped cache of colours met: the key is the colour with a filled flag, the
    // value its index.
    constexpr std::size_t kCacheSize = 1 << 16;
    std::vector<std::uint32_t> keys(kCacheSize, 0);
    std::vector<std::uint8_t> values(kCacheSize, 0);
    const QImage& image = source_.image();
    const bool transparent = table_.hasTransparentEntry();
    std::size_t o = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* p = image.constScanLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
            // The limit has to match the one used when the palette is cut: alpha 127 is
            // transparent, 128 is opaque. A different limit here would map pixels whose colours
            // the palette never took into account.
            if (transparent && p[3] < 128) {
                out[o++] = 0;
                continue;
            }
            const std::uint32_t rgb = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
            // The extra bit makes each real key differ from the 0 of an unused slot; without it,
            // black would seem to be cached from the start.
            const std::uint32_t key = rgb | 0x1000000u;
            // The product wraps at 32 bits and its upper 16 bits choose one of the 65536 slots.
            // Two colours that share a slot replace each other, which costs another search but
            // never gives a wrong index, because the full key is compared.
            const std::size_t slot = ((rgb * 2654435761u) >> 16) & (kCacheSize - 1);
            if (keys[slot] != key) {
                keys[slot] = key;
                values[slot] = std::uint8_t(table_.nearestIndex(p[0], p[1], p[2]));
            }
            out[o++] = values[slot];
        }
    }
    indexes_ = std::move(out);
}

const std::vector<std::uint8_t>& GifImageFrame::indexes() {
    quantise();
    return indexes_;
}

// ================= Encoder =================

#ifdef KELVANE_HAVE_GIFLIB

struct GifEncoder::File {
    // giflib holds a pointer to this file as its user data, so the file must stay at the same
    // address and open until gif is closed.
    QFile file;
    GifFileType* gif = nullptr;
    bool writeFailed = false;
};

namespace {

// Write callback for giflib, which takes any count other than the requested length as a failure. A
// partial write is therefore reported as 0.
int gifWriteToFile(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* file = static_cast<QFile*>(gif->UserData);
    return file->write(reinterpret_cast<const char*>(bytes), length) == length ? length : 0;
}

// giflib takes tables of a power-of-two size; the rest is filled with black.
ColorMapObject* gifMakeMap(const GifColorTable& table) {
    // Starts at one bit, so even a single colour gets a table of two. Five colours need 3 bits and
    // are padded to 8 entries.
    int bits = 1;
    while ((1 << bits) < int(table.colors().size()))
        ++bits;
    std::vector<GifColorType> colors(std::size_t(1) << bits, GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < table.colors().size(); ++i)
        colors[i] = GifColorType{table.colors()[i].red, table.colors()[i].green, table.colors()[i].blue};
    return GifMakeMapObject(1 << bits, colors.data());
}

QString gifErrorText(int code) {
    const char* text = GifErrorString(code);
    return text ? QString::fromUtf8(text) : QStringLiteral("GIF error %1").arg(code);
}

} // namespace

GifEncoder::GifEncoder(const QString& path, int width, int height, const GifColorTable& globalTable)
    : file_(std::make_unique<File>()), width_(width), height_(height) {
    // The format stores width and height in 16 bits each, so 65535 is the limit.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
        error_ = QStringLiteral("A GIF cannot be %1 × %2 pixels.").arg(width).arg(height);
        return;
    }
    file_->file.setFileName(path);
    if (!file_->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error_ = file_->file.errorString();
        return;
    }
    int code = 0;
    file_->gif = EGifOpen(&file_->file, gifWriteToFile, &code);
    if (!file_->gif) {
        error_ = gifErrorText(code);
        return;
    }
    // Selects the later GIF version, which defines the control extension that addImageFrame
    // writes. It has to be set before the screen description, because the header goes out with it.
    EGifSetGifVersion(file_->gif, true);
    ColorMapObject* map = gifMakeMap(globalTable);
    const int ok = map ? EGifPutScreenDesc(file_->gif, width, height, map->BitsPerPixel, 0, map) : GIF_ERROR;
    // giflib keeps its own copy of the map, so this one is freed whether or not the call
    // succeeded.
    if (map)
        GifFreeMapObject(map);
    // The file's own error says more, such as a full disk, while giflib only knows that a write
    // failed.
    if (ok != GIF_OK)
        error_ = file_->file.error() != QFileDevice::NoError ? file_->file.errorString() : gifErrorText(file_->gif->Error);
}

// Closes an encoder that was never closed explicitly, with no way to report an error. Callers who
// need the outcome must call close first.
GifEncoder::~GifEncoder() {
    if (file_ && file_->gif) {
        int code = 0;
        EGifCloseFile(file_->gif, &code);
        file_->gif = nullptr;
    }
}

bool GifEncoder::isAvailable() { return true; }

bool GifEncoder::addImageFrame(GifImageFrame& frame) {
    if (!isValid() || !file_->gif)
        return false;
    const int w = frame.pixelSource().width(), h = frame.pixelSource().height();
    // The frame has to lie within the screen size given to the constructor: in a GIF 100 wide, a
    // frame 60 wide fits at x offset 40 but not at 41.
    if (w <= 0 || h <= 0 || frame.xOffset() + w > width_ || frame.yOffset() + h > height_) {
        error_ = QStringLiteral("A frame of %1 × %2 pixels at %3, %4 does not fit the GIF.")
                     .arg(w).arg(h).arg(frame.xOffset()).arg(frame.yOffset());
        return false;
    }
    const std::vector<std::uint8_t>& indexes = frame.indexes();
    // The format counts delays in hundredths of a second in two bytes: 0.1 seconds becomes 10, and
    // longer delays stop at 65535.
    const double hundredths = std::clamp(std::round(frame.delay() * 100.0), 0.0, 65535.0);
    const int delay = int(hundredths);
    const bool transparent = frame.colorTable().hasTransparentEntry();
    // Flags, delay with the low byte first, then the transparent index. A delay of 300 is written
    // as 0x2C, 0x01. The last byte is 0 because the transparent entry always comes first in the
    // table.
    const GifByteType control[4] = {GifByteType(transparent ? 0x01 : 0x00), GifByteType(delay & 0xFF),
                                    GifByteType((delay >> 8) & 0xFF), 0};
    // The control extension applies to the image that follows it, so it must be written before the
    // image description.
    bool ok = EGifPutExtension(file_->gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK;
    ColorMapObject* map = ok ? gifMakeMap(frame.colorTable()) : nullptr;
    // Each frame carries its own colour table, so its indexes do not depend on the global table.
    ok = ok && map && EGifPutImageDesc(file_->gif, frame.xOffset(), frame.yOffset(), w, h, false, map) == GIF_OK;
    if (map)
        GifFreeMapObject(map);
    // The indexes lie row after row without padding, so the whole frame can go out as one line of
    // w * h pixels.
    ok = ok && EGifPutLine(file_->gif, const_cast<GifPixelType*>(indexes.data()), w * h) == GIF_OK;
    if (!ok)
        error_ = file_->file.error() != QFileDevice::NoError ? file_->file.errorString() : gifErrorText(file_->gif->Error);
    return ok;
}

bool GifEncoder::close() {
    if (!file_ || !file_->gif)
        return false;
    int code = 0;
    const bool closed = EGifCloseFile(file_->gif, &code) == GIF_OK;
    // Cleared so that neither a second close nor the destructor closes the same handle again; a
    // second close returns false.
    file_->gif = nullptr;
    // QFile buffers its writes, so a failure may show only when closing flushes them. The error
    // check therefore comes after this.
    file_->file.close();
    if (isValid() && (!closed || file_->file.error() != QFileDevice::NoError))
        error_ = file_->file.error() != QFileDevice::NoError ? file_->file.errorString() : gifErrorText(code);
    return isValid();
}

#else

// The type must be complete where the destructor is defined, so this build needs a definition too,
// even an empty one.
struct GifEncoder::File {};

GifEncoder::GifEncoder(const QString&, int, int, const GifColorTable&)
    : error_(QStringLiteral("This build cannot write GIF files (giflib is missing).")) {}
GifEncoder::~GifEncoder() = default;
bool GifEncoder::isAvailable() { return false; }
bool GifEncoder::addImageFrame(GifImageFrame&) { return false; }
bool GifEncoder::close() { return false; }

#endif

} // namespace cg
