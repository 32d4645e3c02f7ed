/*
 * Turns encoded picture data into bitmaps with a size in points, and turns them back into encoded
 * files. The data's leading bytes, not a file name, choose the decoder: Qt for plain bitmaps,
 * separate readers for PDF, PostScript and PSD. Stored resolution then gives the point size, and
 * the encoded bytes stay with the result. Page pictures also keep a second bitmap at a fixed
 * scale, which later requests average down instead of drawing the page again. Cropping, resizing
 * and rotating work on pixels and build new images. Images looked up by name share one registry
 * guarded by a mutex.
 */
#include "platform/cg/Image.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/cg/GraphicsContext.h"
#include "platform/cg/PagePictures.h"
#include "platform/cg/PsdReader.h"
#include "platform/cg/RegularFile.h"

#ifdef KELVANE_HAVE_GIFLIB
#include <gif_lib.h>
#endif

namespace cg {

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

// The length is passed in because several signatures contain zero bytes, where a C string would
// end early. Data shorter than the signature fails before anything is compared.
bool startsWith(const QByteArray& data, const char* magic, int length) {
    return data.size() >= length && std::equal(magic, magic + length, data.constData());
}

// Each byte is widened to quint32 before its shift: a uchar promotes to int, and a top byte of
// 0x80 or more shifted by 24 would not fit in a signed int.
quint32 bigEndian32(const uchar* p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }

// Resolution stored in the file, in dots per inch; nothing when the file does not say.
std::optional<double> storedDpi(const QByteArray& data, ImageDataType type, const QImage& decoded) {
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    if (type == ImageDataType::PNG) {
        // Chunks start after the 8-byte signature. Each is a 4-byte length, a 4-byte kind, the
        // data and a 4-byte checksum, hence the step of 12 plus the length below.
        qsizetype pos = 8;
        while (pos + 8 <= data.size()) {
            const quint32 length = bigEndian32(bytes + pos);
            const QByteArray kind = data.mid(pos + 4, 4);
            if (kind == "pHYs" && length == 9 && pos + 8 + 9 <= data.size()) {
                const quint32 ppu = bigEndian32(bytes + pos + 8);
                // The unit byte follows the two 4-byte densities, at 8 + 8 from the chunk's start.
                // Only unit 1, pixels per metre, gives a real resolution: 2835 × 0.0254 = 72.009
                // dpi. Other units state just an aspect ratio.
                if (bytes[pos + 16] == 1 && ppu > 0)
                    return ppu * 0.0254;
                return std::nullopt;
            }
            // The resolution chunk has to come before the pixel data, so the walk can stop here
            // without stepping through the rest of the file.
            if (kind == "IDAT" || kind == "IEND")
                return std::nullopt;
            pos += 12 + static_cast<qsizetype>(length);
        }
        return std::nullopt;
    }
    if (type == ImageDataType::JPEG) {
        // Only a JFIF header placed directly after the start marker is read; a JPEG that begins
        // with another segment reports no resolution. The explicit 5 keeps the terminating zero in
        // the comparison.
        if (data.size() >= 18 && bytes[2] == 0xFF && bytes[3] == 0xE0 && data.mid(6, 5) == QByteArray("JFIF\0", 5)) {
            const int units = bytes[13];
            const int density = (bytes[14] << 8) | bytes[15];
            if (density > 0 && units == 1)
                return density;
            // Unit 2 is dots per centimetre: 118 becomes 299.72 dpi.
            if (density > 0 && units == 2)
                return density * 2.54;
        }
        return std::nullopt;
    }
    // For TIFF the resolution comes from the decoded bitmap, so this function must run after
    // decoding.
    if (type == ImageDataType::TIFF && decoded.dotsPerMeterX() > 0)
        return decoded.dotsPerMeterX() * 0.0254;
    return std::nullopt;
}

struct Registry {
    QMutex mutex;
    QStringList searchPaths;
    std::map<QString, Image> named;
};

// A function-local static is built on first use, and C++ makes that thread-safe. Its members are
// to be touched only with the mutex held.
Registry& registry() {
    static Registry r;
    return r;
}

QStringList defaultSearchPaths() {
    QStringList paths;
    // The application's folder is known only once an application object exists, so without one
    // this path is left out.
    if (QCoreApplication::instance())
        paths << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kelvane/images");
#ifdef KELVANE_SOURCE_DIR
    paths << QStringLiteral(KELVANE_SOURCE_DIR "/resources/images");
#endif
    return paths;
}

// What one decoded picture may take: Qt's allocation limit, and the longest side.
PixelBudget pictureBudget() {
    // Widening before the multiplication keeps the byte count from overflowing int, which 2048 MB
    // would already do.
    return PixelBudget{std::int64_t(Image::kAllocationLimitMB) * 1024 * 1024, Image::kMaxPixelSide};
}

// Files store resolution per metre; 72 dpi comes back as 72.009. Whole dpi values are what
// people set, so snap to one when that close.
double snappedDpi(double dpi) {
    // Written as a negated comparison so that NaN is caught along with zero and negative values;
    // all of them fall back to 72 dpi, which makes one pixel one point.
    if (!(dpi > 0) || !std::isfinite(dpi))
        return kPointsPerInch;
    // For example 3780 pixels per metre is 96.012 dpi and snaps to 96, while 71.12 dpi is 0.12
    // away from a whole value and stays as it is.
    return std::fabs(dpi - std::round(dpi)) < 0.05 ? std::round(dpi) : dpi;
}

bool qtCanRead(const char* format) { return QImageReader::supportedImageFormats().contains(format); }

// Why a GIF's blocks do not reach its trailer: the file ends inside a frame (its lower rows
// would come out blank) or before the trailer, or holds bytes that start no block. Empty for
// a whole file. Only the block lengths are walked; nothing is decoded.
QString gifDamage(const QByteArray& data) {
    const auto* b = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    qsizetype pos = 6 + 7;  // signature and logical screen descriptor
    if (pos > size)
        return QStringLiteral("its header is cut short");
    // Bytes taken by a colour table: none when the top bit is clear, otherwise 3 bytes for each of
    // 2^(n+1) colours, n being the low three bits. With n = 7 that is 3 << 8 = 768 bytes.
    const auto colourTable = [](uchar packed) { return (packed & 0x80) ? qsizetype(3) << ((packed & 7) + 1) : 0; };
    // Reading b[10] needs the header check above. The addition may carry pos past the end; the
    // loop's first test catches that before anything is read.
    pos += colourTable(b[10]);
    // Sub-blocks: a length byte, that many bytes, until a zero length.
    const auto skipSubBlocks = [&]() {
        while (pos < size) {
            const uchar length = b[pos++];
            if (length == 0)
                return true;
            // May step beyond the end, which ends the loop and returns false: a block is whole
            // only when its zero length byte was actually seen.
            pos += length;
        }
        return false;
    };
    while (true) {
        if (pos >= size)
            return QStringLiteral("it ends before its trailer");
        const uchar introducer = b[pos++];
        if (introducer == 0x3B)
            return {};
        if (introducer == 0x21) {
            ++pos;  // the extension's label
            if (pos > size || !skipSubBlocks())
                return QStringLiteral("it ends inside an extension block");
        } else if (introducer == 0x2C) {
            if (pos + 9 > size)
                return QStringLiteral("a frame is cut short");
            // The packed byte is the last of the frame's 9 descriptor bytes, and it tells whether
            // a local colour table comes before the pixel data.
            pos += 9 + colourTable(b[pos + 8]);
            ++pos;  // the LZW minimum code size
            if (pos > size || !skipSubBlocks())
                return QStringLiteral("a frame is cut short");
        } else {
            return QStringLiteral("it holds a block of unknown kind");
        }
    }
}

#ifdef KELVANE_HAVE_GIFLIB
// The library counts a write as complete when the returned number equals the requested length. The
// buffer reached through UserData belongs to encodeGif and has to outlive the open file.
int appendToBuffer(GifFileType* gif, const GifByteType* bytes, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

// Up to 255 opaque colours plus a transparent entry, indexed exactly; nothing when the
// image has more colours.
bool exactPalette(const QImage& argb, QImage* indexed, QList<QRgb>* table, int* transparent) {
    std::map<QRgb, int> index;
    *transparent = -1;
    QImage out(argb.size(), QImage::Format_Indexed8);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        uchar* dst = out.scanLine(y);
        for (int x = 0; x < argb.width(); ++x) {
            const bool clear = qAlpha(src[x]) < 128;
            // Pixels under half alpha all share key 0, whatever their colour. The others are
            // forced opaque, so their keys have a top byte of 0xFF and cannot collide with it.
            const QRgb key = clear ? 0u : (src[x] | 0xFF000000u);
            auto found = index.find(key);
            if (found == index.end()) {
                // An index must fit in a byte, so the 257th distinct key fails. That leaves room
                // for 256 opaque colours, or 255 beside the clear entry. On failure the table is
                // left partly filled and the caller replaces it.
                if (index.size() >= 256)
                    return false;
                found = index.emplace(key, static_cast<int>(index.size())).first;
                table->append(key);
                if (clear)
                    *transparent = found->second;
            }
            dst[x] = static_cast<uchar>(found->second);
        }
    }
    *indexed = out;
    return true;
}

// A single-frame GIF: an exact palette when the colours fit, Qt's dithered one otherwise,
// with a transparent entry for clear pixels.
QByteArray encodeGif(const QImage& source) {
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    QImage indexed;
    QList<QRgb> table;
    int transparent = -1;
    if (!exactPalette(argb, &indexed, &table, &transparent)) {
        indexed = argb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdAlphaDither | Qt::DiffuseDither);
        if (indexed.isNull())
            return {};
        table = indexed.colorTable();
        transparent = -1;
        for (int i = 0; i < table.size(); ++i)
            if (qAlpha(table[i]) < 128) {
                transparent = i;
                break;
            }
    }
    // GIF palettes hold a power of two of entries, so the table is rounded up and padded with
    // black: 5 colours give bits = 3 and 8 entries. Even a single colour uses 1 bit.
    int bits = 1;
    while ((1 << bits) < table.size())
        ++bits;
    std::vector<GifColorType> colors(static_cast<std::size_t>(1) << bits, GifColorType{0, 0, 0});
    for (int i = 0; i < table.size(); ++i)
        colors[i] = GifColorType{GifByteType(qRed(table[i])), GifByteType(qGreen(table[i])), GifByteType(qBlue(table[i]))};
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendToBuffer, &error);
    if (!gif)
        return {};
    ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
    bool ok = map && EGifPutScreenDesc(gif, indexed.width(), indexed.height(), bits, 0, map) == GIF_OK;
    if (ok && transparent >= 0) {
        // The first byte flags that a transparent index is present, the next two are a zero delay
        // and the last is the index. This block applies to the image after it, so it must be
        // written before the image descriptor.
        const unsigned char gce[4] = {0x01, 0, 0, static_cast<unsigned char>(transparent)};
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce) == GIF_OK;
    }
    ok = ok && EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    // Rows are handed over one at a time because QImage pads its scan lines, and the padding must
    // not end up in the file.
    for (int y = 0; ok && y < indexed.height(); ++y)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(indexed.constScanLine(y)), indexed.width()) == GIF_OK;
    GifFreeMapObject(map);
    // Closing writes the trailer, so the buffer is complete only after this call. The map is freed
    // and the file closed even when an earlier step failed; then an empty array is returned.
    EGifCloseFile(gif, &error);
    return ok ? out : QByteArray();
}
#endif

} // namespace

// Without a usable point size, one pixel counts as one point. A null bitmap adds no
// representation, leaving an image that has a size but nothing to draw.
Image::Image(const QImage& bitmap, Size points) {
    if (points.width <= 0 || points.height <= 0)
        points = Size{double(bitmap.width()), double(bitmap.height())};
    size_ = points;
    if (!bitmap.isNull())
        reps_.push_back({bitmap, points});
}

ImageDataType Image::imageTypeFromData(const QByteArray& d) {
    if (startsWith(d, "\x89PNG\r\n\x1a\n", 8))
        return ImageDataType::PNG;
    if (startsWith(d, "\xFF\xD8\xFF", 3))
        return ImageDataType::JPEG;
    if (startsWith(d, "GIF87a", 6) || startsWith(d, "GIF89a", 6))
        return ImageDataType::GIF;
    if (startsWith(d, "II*\0", 4) || startsWith(d, "MM\0*", 4))
        return ImageDataType::TIFF;
    if (startsWith(d, "\0\0\1\0", 4))
        return ImageDataType::ICO;
    if (startsWith(d, "BM", 2))
        return ImageDataType::BMP;
    if (startsWith(d, "%PDF", 4))
        return ImageDataType::PDF;
    if (startsWith(d, "8BPS", 4))
        return ImageDataType::PSD;
    if (startsWith(d, "%!PS", 4) || startsWith(d, "\xC5\xD0\xD3\xC6", 4))
        return ImageDataType::EPS;
    if (startsWith(d, "RIFF", 4) && d.mid(8, 4) == "WEBP")
        return ImageDataType::WebP;
    return ImageDataType::Unknown;
}

// The list is narrower than what imageWithData decodes: BMP and WebP data are recognised there but
// not offered here. Extensions are lower case, which isImportableType relies on.
QStringList Image::importableTypes() {
    return {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
            QStringLiteral("ico"), QStringLiteral("tiff"), QStringLiteral("tif"), QStringLiteral("pdf"),
            QStringLiteral("ai"), QStringLiteral("eps"), QStringLiteral("psd")};
}

bool Image::isImportableType(const QString& extension) {
    return importableTypes().contains(extension.toLower());
}

bool Image::isPagePicture() const {
    const ImageDataType type = encodedType();
    return isValid() && (type == ImageDataType::PDF || type == ImageDataType::EPS);
}

namespace {

// The page `drawn` for `points` with `scale` pixels a point: its pixels averaged down, each
// new pixel the mean of those it covers, so that edges keep their antialiasing; as drawn when
// it has no more pixels than that (the budget may have drawn it with fewer).
QImage pageAveragedDown(const QImage& drawn, Size points, double scale) {
    const int w = std::max(1, int(std::ceil(points.width * scale)));
    const int h = std::max(1, int(std::ceil(points.height * scale)));
    if (drawn.isNull() || (w >= drawn.width() && h >= drawn.height()))
        return drawn;
    const QImage premultiplied = drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // An exact whole-number reduction on both sides goes to the plain block average: 400 × 200
    // pixels for a 100 × 50 point page at scale 1 give factor 4. Sizes that ceil made uneven go
    // through Qt's smooth scaling instead.
    const int factor = drawn.width() / w;
    if (factor > 1 && drawn.width() == w * factor && drawn.height() == h * factor)
        return averagedDown(premultiplied, factor, w, h);
    return premultiplied.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QImage Image::pageBitmapAtScale(double scale) const {
    if (!isPagePicture() || !(scale > 0) || !std::isfinite(scale))
        return {};
    // Up to the kept scale the stored bitmap serves, so the page is not drawn again. A larger
    // scale needs detail it does not have, and the page is drawn afresh from the encoded bytes; if
    // that fails the result is a null image.
    if (scale <= kPageDrawingScale && !keptPage_.isNull())
        return scale == kPageDrawingScale ? keptPage_ : pageAveragedDown(keptPage_, size_, scale);
    const std::optional<PagePicture> page = encodedType() == ImageDataType::PDF
                                                ? drawPdfPage(encoded_, scale, pictureBudget(), nullptr)
                                                : drawPostScript(encoded_, scale, pictureBudget(), nullptr);
    return page ? page->bitmap : QImage();
}

// Rounds up to a small set of scales, so that slight zoom changes can reuse a bitmap. Up to
// kPageDrawingScale these are whole numbers: 2.0000000001 gives 2 and not 3, thanks to the tiny
// reduction below.
double Image::pageScaleForDevice(double devicePixelsPerPoint) {
    if (!(devicePixelsPerPoint > 1) || !std::isfinite(devicePixelsPerPoint))
        return 1;
    // A little over a whole scale (a product of rounded factors) is that scale.
    const double wanted = devicePixelsPerPoint * (1 - 1e-9);
    if (wanted <= kPageDrawingScale)
        return std::ceil(wanted);
    constexpr int kMaxDoublings = 5;
    // Above the drawing scale only its doublings are used: a need of 5 times that scale has log2 =
    // 2.32, so 3 doublings, 8 times. The cap of 5 stops at 32 times, and anything beyond is shown
    // enlarged.
    const int doublings = std::min(kMaxDoublings, int(std::ceil(std::log2(wanted / kPageDrawingScale))));
    return std::ldexp(kPageDrawingScale, doublings);
}

Image Image::storedImage() const {
    if (!isPagePicture() || keptPage_.isNull() || size_.width <= 0)
        return *this;
    const ImageRep& shown = reps_.front();
    // Equal cache keys mean both images share the same pixels, as when the page was made at
    // exactly the kept scale, so there is nothing to swap. Otherwise the copy's representations
    // are replaced by the kept page at the shown point size.
    if (keptPage_.cacheKey() == shown.bitmap.cacheKey())
        return *this;
    Image stored = *this;
    stored.reps_ = {ImageRep{keptPage_, shown.size}};
    return stored;
}

std::optional<Image> Image::imageWithData(const QByteArray& data, QString* error, double pageScale,
                                          std::stop_token stop) {
    const auto fail = [error](const QString& message) -> std::optional<Image> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    // For bitmaps and PSD data this is the only point where a stop request is looked at; page
    // drawing also receives the token.
    if (stop.stop_requested())
        return fail(kPictureCancelledError);
    const ImageDataType type = imageTypeFromData(data);
    const PixelBudget budget = pictureBudget();
    if (!(pageScale > 0) || !std::isfinite(pageScale))
        pageScale = kPageDrawingScale;
    // A page is drawn once, with the pixels documents keep (or more when more are asked for):
    // a save, an autosave or a code export then finds them ready, and nothing draws the page
    // again for them. Fewer pixels to show are those averaged down.
    const double drawingScale = std::max(pageScale, kPageDrawingScale);
    const auto fromPage = [&](std::optional<PagePicture> page) -> std::optional<Image> {
        if (!page)
            return std::nullopt;
        Image image(pageAveragedDown(page->bitmap, page->points, pageScale), page->points);
        image.encoded_ = data;
        image.keptPage_ = pageAveragedDown(page->bitmap, page->points, kPageDrawingScale);
        return image;
    };
    const char* format = nullptr;
    switch (type) {
    case ImageDataType::PNG: format = "png"; break;
    case ImageDataType::JPEG: format = "jpeg"; break;
    case ImageDataType::GIF: format = "gif"; break;
    case ImageDataType::TIFF: format = "tiff"; break;
    case ImageDataType::ICO: format = "ico"; break;
    case ImageDataType::BMP: format = "bmp"; break;
    case ImageDataType::WebP: format = "webp"; break;
    case ImageDataType::PDF: return fromPage(drawPdfPage(data, drawingScale, budget, error, stop));
    case ImageDataType::EPS: return fromPage(drawPostScript(data, drawingScale, budget, error, stop));
    case ImageDataType::PSD: {
        std::optional<PsdComposite> psd = readPsdComposite(data, budget.maxBytes, budget.maxSide, error);
        if (!psd)
            return std::nullopt;
        // Points are pixels × 72 / dpi, with one scale for both sides: 300 × 150 pixels at 144 dpi
        // measure 150 × 75 points.
        const double scale = kPointsPerInch / snappedDpi(psd->dpi);
        Image image(psd->bitmap, Size{psd->bitmap.width() * scale, psd->bitmap.height() * scale});
        image.encoded_ = data;
        return image;
    }
    case ImageDataType::Unknown: return fail(QStringLiteral("The data is not an image in a known format."));
    }
    if (!qtCanRead(format))
        return fail(QStringLiteral("Images of type \"%1\" cannot be read here.").arg(QString::fromLatin1(format)));

    // Qt reads what a cut GIF holds and leaves the rest blank; such a file is refused, as
    // cut files of the other formats are.
    if (type == ImageDataType::GIF)
        if (const QString damage = gifDamage(data); !damage.isEmpty())
            return fail(QStringLiteral("The GIF image is damaged: %1.").arg(damage));

    // QBuffer wants a non-const array. The copy shares its bytes with `data`, so this costs no
    // second buffer.
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // This is a static setting in Qt, in megabytes, so it holds for every QImageReader in the
    // process and not just this one.
    reader.setAllocationLimit(kAllocationLimitMB);
    // An icon file holds one picture per size: the largest is taken.
    if (type == ImageDataType::ICO && reader.imageCount() > 1) {
        // The header sizes are compared without decoding. Of equally large pictures the first
        // wins, and at most 256 are looked at. The reader must be moved back to the winner before
        // its size is asked for and its pixels are read.
        int best = 0;
        qint64 bestPixels = -1;
        for (int i = 0; i < std::min(reader.imageCount(), 256); ++i) {
            if (!reader.jumpToImage(i))
                break;
            const QSize s = reader.size();
            if (s.isValid() && qint64(s.width()) * s.height() > bestPixels) {
                bestPixels = qint64(s.width()) * s.height();
                best = i;
            }
        }
        reader.jumpToImage(best);
    }
    // The declared size is tested before any pixels are decoded, at 4 bytes a pixel and in 64 bits
    // so the product cannot overflow. A format that cannot tell its size in advance passes through
    // to the check after reading.
    const QSize declared = reader.size();
    if (declared.isValid() &&
        (declared.width() > kMaxPixelSide || declared.height() > kMaxPixelSide ||
         qint64(declared.width()) * declared.height() * 4 > qint64(kAllocationLimitMB) * 1024 * 1024))
        return fail(QStringLiteral("The image is too large (%1 × %2 pixels).").arg(declared.width()).arg(declared.height()));
    QImage bitmap;
    if (!reader.read(&bitmap) || bitmap.isNull())
        return fail(QStringLiteral("The image could not be read: %1").arg(reader.errorString()));
    if (bitmap.width() > kMaxPixelSide || bitmap.height() > kMaxPixelSide)
        return fail(QStringLiteral("The image is too large."));

    const double dpi = snappedDpi(storedDpi(data, type, bitmap).value_or(kPointsPerInch));
    const double scale = kPointsPerInch / dpi;
    Image image(bitmap, Size{bitmap.width() * scale, bitmap.height() * scale});
    image.encoded_ = data;
    return image;
}

std::optional<Image> Image::imageWithContentsOfFile(const QString& path, QString* error, double pageScale,
                                                    std::stop_token stop) {
    QByteArray data;
    QString why;
    const FileRead read = readRegularFile(path, kMaxFileBytes, &data, &why);
    if (read != FileRead::Read) {
        if (error)
            *error = read == FileRead::TooLarge
                         ? QStringLiteral("The file \"%1\" is too large: pictures are read up to %2.")
                               .arg(QFileInfo(path).fileName(), byteCountText(kMaxFileBytes))
                     : read == FileRead::NotOpened && !notRegularFileReason(path).isEmpty()
                         ? why
                         : QStringLiteral("The file \"%1\" could not be opened.").arg(QFileInfo(path).fileName());
        return std::nullopt;
    }
    // Illustrator files carry their drawing as PDF; one saved without it holds only the
    // application's own data.
    if (QFileInfo(path).suffix().compare(QStringLiteral("ai"), Qt::CaseInsensitive) == 0 &&
        imageTypeFromData(data) != ImageDataType::PDF) {
        if (error)
            *error = QStringLiteral("This Illustrator file was saved without PDF content.");
        return std::nullopt;
    }
    return imageWithData(data, error, pageScale, stop);
}

// `draw` works in points, since the context is scaled first, and while it runs the context is also
// the current one. Pixel sides are rounded up: 10.5 points at scale 1 take 11 pixels, while the
// image still reports 10.5. An empty or oversized bitmap gives an image with a size only, and
// `draw` is not called.
Image Image::imageWithSize(Size size, bool flipped, const std::function<void(GraphicsContext&)>& draw, double scale) {
    const int w = static_cast<int>(std::ceil(size.width * scale));
    const int h = static_cast<int>(std::ceil(size.height * scale));
    auto context = GraphicsContext::bitmapContext(w, h, flipped);
    if (!context)
        return Image(size);
    context->scaleCTM(scale, scale);
    if (draw) {
        CurrentContextScope current(context.get());
        draw(*context);
    }
    return Image(context->makeImage(), size);
}

// An empty list brings the default folders back. Names already in the registry keep their image,
// because imageNamed looks there before any folder.
void Image::setResourceSearchPaths(const QStringList& folders) {
    QMutexLocker lock(&registry().mutex);
    registry().searchPaths = folders;
}

void Image::registerImageNamed(const QString& name, const Image& image) {
    QMutexLocker lock(&registry().mutex);
    registry().named[name] = image;
}

std::optional<Image> Image::imageNamed(const QString& name) {
    // The name is a plain file name, not a path, so separators and a leading dot are refused.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('.')))
        return std::nullopt;
    QStringList folders;
    {
        // The lock covers only the registry lookup. It must be released before the search, because
        // registerImageNamed takes the same non-recursive mutex and would deadlock; it also keeps
        // slow decoding from blocking other threads.
        QMutexLocker lock(&registry().mutex);
        const auto found = registry().named.find(name);
        if (found != registry().named.end())
            return found->second;
        folders = registry().searchPaths.isEmpty() ? defaultSearchPaths() : registry().searchPaths;
    }
    const QStringList candidates = QFileInfo(name).suffix().isEmpty()
                                       ? QStringList{name + QStringLiteral(".png"), name + QStringLiteral(".tiff"),
                                                     name + QStringLiteral(".jpg")}
                                       : QStringList{name};
    // All candidates are tried in one folder before the next, so "icon" finds icon.jpg in the
    // first folder ahead of icon.png in the second. A file that fails to decode is passed over.
    // Misses are not remembered, so the next call searches again.
    for (const QString& folder : folders)
        for (const QString& file : candidates) {
            const QString path = QDir(folder).filePath(file);
            if (QFileInfo::exists(path))
                if (auto image = imageWithContentsOfFile(path)) {
                    registerImageNamed(name, *image);
                    return image;
                }
        }
    return std::nullopt;
}

void Image::addRepresentation(const ImageRep& rep) {
    if (rep.bitmap.isNull())
        return;
    // The first representation gives its size to an image that has none; later ones never change
    // the point size.
    if (reps_.empty() && (size_.width <= 0 || size_.height <= 0))
        size_ = rep.size;
    reps_.push_back(rep);
}

// Picks the representation with the most pixels, the earliest on a tie, or null when there are
// none. The pointer leads into the vector, so adding a representation can invalidate it.
const ImageRep* Image::bestRepresentation() const {
    const ImageRep* best = nullptr;
    for (const ImageRep& r : reps_)
        if (!best || qint64(r.pixelsWide()) * r.pixelsHigh() > qint64(best->pixelsWide()) * best->pixelsHigh())
            best = &r;
    return best;
}

QByteArray Image::representationUsingType(BitmapImageFileType type, double compressionFactor) const {
    if (!isValid())
        return {};
    QImage bitmap = reps_.front().bitmap;
    // Record the resolution so the point size survives the trip.
    if (size_.width > 0 && bitmap.width() > 0) {
        // A bitmap 200 pixels wide shown at 100 points gives 144 dpi, stored as 5669 per metre.
        // That reads back as 143.99, which snappedDpi turns into 144 again.
        const double dpi = kPointsPerInch * bitmap.width() / size_.width;
        bitmap.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
        bitmap.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    }
    if (type == BitmapImageFileType::GIF) {
#ifdef KELVANE_HAVE_GIFLIB
        return encodeGif(bitmap);
#else
        return {};
#endif
    }
    const char* format = nullptr;
    switch (type) {
    case BitmapImageFileType::TIFF: format = "tiff"; break;
    case BitmapImageFileType::BMP: format = "bmp"; break;
    case BitmapImageFileType::JPEG: format = "jpeg"; break;
    case BitmapImageFileType::PNG: format = "png"; break;
    case BitmapImageFileType::JPEG2000: return {};
    case BitmapImageFileType::GIF: break;
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (type == BitmapImageFileType::JPEG) {
        writer.setQuality(static_cast<int>(std::lround(std::clamp(compressionFactor, 0.0, 1.0) * 100)));
        if (bitmap.hasAlphaChannel())  // JPEG has no alpha: flatten onto white
        {
            QImage flat(bitmap.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            QPainter p(&flat);
            p.drawImage(0, 0, bitmap);
            p.end();
            // The new bitmap starts with Qt's default resolution, so the values set above have to
            // be carried over or the point size would be lost.
            flat.setDotsPerMeterX(bitmap.dotsPerMeterX());
            flat.setDotsPerMeterY(bitmap.dotsPerMeterY());
            bitmap = flat;
        }
    }
    if (type == BitmapImageFileType::TIFF)
        writer.setCompression(1);  // LZW
    if (!writer.write(bitmap))
        return {};
    return out;
}

std::optional<Image> Image::croppedToRect(const Rect& pixelRect) const {
    if (!isValid())
        return std::nullopt;
    const QImage& bitmap = reps_.front().bitmap;
    // The rectangle is in pixels counted from the top, as in QImage::copy. Parts outside the
    // bitmap are cut away, and nothing left means no image.
    const Rect cut = rectIntersection(rectIntegral(pixelRect), makeRect(0, 0, bitmap.width(), bitmap.height()));
    if (rectIsNull(cut) || rectIsEmpty(cut))
        return std::nullopt;
    const QRect r(int(cut.origin.x), int(cut.origin.y), int(cut.size.width), int(cut.size.height));
    // Points per pixel are kept: cutting 50 pixels from a bitmap of 200 pixels over 100 points
    // gives 25 points. The new image is made from pixels alone and carries no encoded data.
    const double sx = size_.width / bitmap.width(), sy = size_.height / bitmap.height();
    return Image(bitmap.copy(r), Size{r.width() * sx, r.height() * sy});
}

Image Image::imageByResizingToSize(Size size) const {
    // One pixel is made per point, at least one on each side, while the result keeps the exact
    // size asked for: 10.4 points give 10 pixels and still report 10.4.
    const int w = std::max(1, static_cast<int>(std::lround(size.width)));
    const int h = std::max(1, static_cast<int>(std::lround(size.height)));
    if (!isValid() || w > kMaxPixelSide || h > kMaxPixelSide)
        return Image(size);
    const QImage& src = bestRepresentation()->bitmap;
    QImage out(w, h, src.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, w, h), src);
    p.end();
    // The result keeps the source's pixel layout (channels, alpha, premultiplication).
    if (src.format() != out.format() && src.format() != QImage::Format_Indexed8 && src.format() != QImage::Format_Mono &&
        src.format() != QImage::Format_MonoLSB)
        out = out.convertToFormat(src.format());
    return Image(out, size);
}

Image Image::imageByScalingProportionallyToSize(Size size) const {
    if (!isValid() || size_.width <= 0 || size_.height <= 0)
        return Image(size);
    // The smaller ratio makes both sides fit: 200 × 100 into 50 × 50 gives k = 0.25 and 50 × 25.
    // Small images are enlarged in the same way.
    const double k = std::min(size.width / size_.width, size.height / size_.height);
    return imageByResizingToSize(Size{size_.width * k, size_.height * k});
}

Image Image::imageRotatedByDegrees(double degrees) const {
    if (!isValid())
        return *this;
    // Counter-clockwise in y-up terms is clockwise on Qt's y-down pixels.
    const QImage rotated = reps_.front().bitmap.transformed(QTransform().rotate(-degrees), Qt::SmoothTransformation);
    // The rotated bitmap is the bounding box of the turned picture, so it may grow. One factor
    // serves both sides, since a turned row mixes the old axes.
    const double sx = size_.width / pixelsWide();
    return Image(rotated, Size{rotated.width() * sx, rotated.height() * sx});
}

void Image::drawInRect(GraphicsContext& context, const Rect& rect, const Rect& from, CompositingOperation op,
                       double fraction) const {
    const ImageRep* rep = bestRepresentation();
    if (!rep)
        return;
    QRectF source;
    if (!rectIsEmpty(from) && size_.width > 0 && size_.height > 0) {
        // `from` is in points with y up; the pixels run from the top.
        const double sx = rep->pixelsWide() / size_.width, sy = rep->pixelsHigh() / size_.height;
        const Rect f = rectStandardize(from);
        // With 200 pixels over 100 points, `from` = (0, 0, 50, 25) is the bottom left part: y
        // becomes (100 - 0 - 25) × 2 = 150 and the height 50. An empty `from` leaves the source
        // null, which draws the whole image.
        source = QRectF(f.origin.x * sx, (size_.height - f.origin.y - f.size.height) * sy, f.size.width * sx,
                        f.size.height * sy);
    }
    context.saveGState();
    // The fraction multiplies the alpha already set instead of replacing it. Operations other than
    // Copy draw with the blend mode the context already has, and the saved state undoes both
    // changes.
    context.setAlpha(context.alpha() * std::clamp(fraction, 0.0, 1.0));
    if (op == CompositingOperation::Copy)
        context.setBlendMode(BlendMode::Copy);
    context.drawImage(rect, rep->bitmap, source);
    context.restoreGState();
}

// Only sizes are mixed in, which is quick but gives different pictures of equal dimensions the
// same hash; a match therefore does not prove equality. The order of the representations counts.
std::size_t Image::hash() const {
    std::size_t h = std::hash<double>{}(size_.width) * 31 + std::hash<double>{}(size_.height);
    for (const ImageRep& r : reps_)
        h = h * 31 + static_cast<std::size_t>(qint64(r.pixelsWide()) << 32 | r.pixelsHigh());
    return h;
}

} // namespace cg
