#pragma once
// An image as the drawing platform sees one: a size in points, one or more bitmap
// representations (QImage, any pixel size), and the encoded bytes it was read from.
// Reading is bounded (allocation limit, pixel count) and fails with a message, never a crash.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

#include "platform/cg/Geometry.h"

namespace cg {

class GraphicsContext;

// The platform's bitmap file types, with its numbering.
enum class BitmapImageFileType { TIFF = 0, BMP = 1, GIF = 2, JPEG = 3, PNG = 4, JPEG2000 = 5 };

// What the first bytes of a file say it is.
enum class ImageDataType { Unknown, PNG, JPEG, GIF, TIFF, ICO, BMP, PDF, PSD, EPS, WebP };

// The reason a picture reader gives when it was asked to stop before it finished.
inline const QString kPictureCancelledError = QStringLiteral("Cancelled.");

enum class CompositingOperation { Copy, SourceOver };

struct ImageRep {
    QImage bitmap;
    Size size;  // in points
    int pixelsWide() const { return bitmap.width(); }
    int pixelsHigh() const { return bitmap.height(); }
    bool hasAlpha() const { return bitmap.hasAlphaChannel(); }
    friend bool operator==(const ImageRep& a, const ImageRep& b) {
        return a.size == b.size && a.bitmap == b.bitmap;
    }
};

class Image {
public:
    // Decoding refuses images over this many megabytes of pixels (Qt's allocation limit)
    // and over kMaxPixelSide pixels on a side.
    static constexpr int kAllocationLimitMB = 256;
    static constexpr int kMaxPixelSide = 32768;

    Image() = default;
    // An image of `size` points with no representation yet (draw into it with imageWithSize).
    explicit Image(Size size) : size_(size) {}
    // One representation; `points` defaults to the pixel size (72 dpi).
    explicit Image(const QImage& bitmap, Size points = {});

    // Pictures drawn from a page (PDF, AI, EPS) are saved and exported with this many pixels
    // a point: the largest scale images are exported at. The page is drawn with them when it
    // is read, whatever scale it is read to be shown at (imageWithData's `pageScale`), and
    // those pixels are kept with the picture: a save, an autosave or a code export never waits
    // for a page, nor draws one again.
    static constexpr double kPageDrawingScale = 3.0;
    // Whether the image was drawn from a page (PDF, AI, EPS) it still holds, so it can be
    // drawn again at the scale a device or an export asks for.
    bool isPagePicture() const;
    // The page at `scale` pixels per point (premultiplied ARGB), less when that would pass the
    // pixel budget; a null image for other images or when drawing fails. Up to
    // kPageDrawingScale it comes from the kept pixels, averaged down; past it the page is
    // drawn again.
    QImage pageBitmapAtScale(double scale) const;
    // The scale a page is drawn at for a device that shows `devicePixelsPerPoint` of it: whole
    // pixels up to kPageDrawingScale, past it kPageDrawingScale doubled as often as needed (at
    // most five times), so that a canvas zooming through many scales draws the page at few.
    static double pageScaleForDevice(double devicePixelsPerPoint);
    // The image as documents and code exports keep it: a page picture read at another scale
    // than kPageDrawingScale, with the pixels its page was drawn with when read (shared by
    // every copy of the picture); any other image as it is. Never draws.
    Image storedImage() const;
    // Whether storedImage() has its pixels ready: always, since a page's kept pixels are drawn
    // with its read.
    bool hasStoredPixels() const { return true; }

    // The one picture decoder: PNG, JPEG, GIF (its first frame), TIFF (its first page), ICO
    // (its largest entry), BMP, WebP, PDF and AI (the first page), EPS (through Ghostscript,
    // see PagePictures.h) and PSD (the composite image). The size in points comes from the
    // file's resolution, or the page's size. On failure answers nothing and puts the reason
    // in *error. A page is drawn once, at kPageDrawingScale pixels per point or `pageScale` when
    // more (less within the pixel budget), and shown with `pageScale`: fewer pixels are the
    // drawn ones averaged down.
    // Once `stop` is requested reading ends promptly (a drawing child process is ended) and
    // answers nothing with kPictureCancelledError as the reason.
    static std::optional<Image> imageWithData(const QByteArray& data, QString* error = nullptr,
                                              double pageScale = kPageDrawingScale, std::stop_token stop = {});
    // As imageWithData; a file named ".ai" must carry PDF data.
    static std::optional<Image> imageWithContentsOfFile(const QString& path, QString* error = nullptr,
                                                        double pageScale = kPageDrawingScale,
                                                        std::stop_token stop = {});
    // Draws with `draw` into a new image of `size` points at `scale` pixels per point.
    static Image imageWithSize(Size size, bool flipped, const std::function<void(GraphicsContext&)>& draw,
                               double scale = 1.0);
    // The images the application ships, by name ("grid.png" or "grid"); see setResourceSearchPaths.
    static std::optional<Image> imageNamed(const QString& name);
    static void setResourceSearchPaths(const QStringList& folders);
    static void registerImageNamed(const QString& name, const Image& image);

    static ImageDataType imageTypeFromData(const QByteArray& data);
    // The file types the image import reads.
    static QStringList importableTypes();  // "png", "jpg", "jpeg", "gif", "ico", "tiff", "tif", "pdf", "ai", "eps", "psd"
    static bool isImportableType(const QString& extension);

    bool isValid() const { return !reps_.empty() && !reps_.front().bitmap.isNull(); }
    Size size() const { return size_; }
    // Changes the point size only; the pixels stay.
    void setSize(Size size) { size_ = size; }
    const std::vector<ImageRep>& representations() const { return reps_; }
    void addRepresentation(const ImageRep& rep);
    // The representation with the most pixels (what drawing at a large scale would pick).
    const ImageRep* bestRepresentation() const;
    int pixelsWide() const { return isValid() ? reps_.front().pixelsWide() : 0; }
    int pixelsHigh() const { return isValid() ? reps_.front().pixelsHigh() : 0; }
    bool hasAlpha() const { return isValid() && reps_.front().hasAlpha(); }
    // The first representation's pixels (the Core Graphics image).
    QImage cgImage() const { return isValid() ? reps_.front().bitmap : QImage(); }

    // The bytes the image was read from (empty for images made in memory), and their type.
    const QByteArray& encodedData() const { return encoded_; }
    ImageDataType encodedType() const { return imageTypeFromData(encoded_); }

    // Encodings of the first representation. JPEG takes compressionFactor 0…1 as quality;
    // the others ignore it. Empty on failure (no representation, or no writer).
    QByteArray representationUsingType(BitmapImageFileType type, double compressionFactor = 1.0) const;
    QByteArray TIFFRepresentation() const { return representationUsingType(BitmapImageFileType::TIFF); }

    // New images; the receiver is left as it is.
    // A part of the pixels, the rectangle in pixels from the top-left corner, made integral
    // and cut to the image. Nothing when nothing remains.
    std::optional<Image> croppedToRect(const Rect& pixelRect) const;
    Image imageByResizingToSize(Size size) const;  // pixels = points at scale 1
    Image imageByScalingProportionallyToSize(Size size) const;
    Image imageRotatedByDegrees(double degrees) const;

    // Draws `from` (points of this image; null rect: all) into `rect` of the context.
    void drawInRect(GraphicsContext& context, const Rect& rect, const Rect& from = kRectZero,
                    CompositingOperation op = CompositingOperation::SourceOver, double fraction = 1.0) const;

    Image copy() const { return *this; }
    bool isEqual(const Image& other) const { return *this == other; }
    friend bool operator==(const Image& a, const Image& b) { return a.size_ == b.size_ && a.reps_ == b.reps_; }
    std::size_t hash() const;

private:
    Size size_;
    std::vector<ImageRep> reps_;
    QByteArray encoded_;
    // A page picture's pixels at kPageDrawingScale (less within the budget), drawn with its
    // read; the picture's copies share them.
    QImage keptPage_;
};

} // namespace cg

template <>
struct std::hash<cg::Image> {
    std::size_t operator()(const cg::Image& i) const { return i.hash(); }
};
