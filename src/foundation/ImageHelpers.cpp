/*
 * Scales and decorates images by drawing them into new bitmaps, picks file types and writes
 * encoded bytes to disk. The cg::Image functions draw through a callback on a graphics context,
 * while resizeCGImage paints whole pixels with QPainter. Both save functions encode first and then
 * hand the bytes to writeAtomically, where an empty array counts as a failed encoding. The numeric
 * type codes link the steps: a type found or chosen here can go straight to saveImageAtPath, which
 * refuses -1.
 */
#include "foundation/ImageHelpers.h"

#include "platform/cg/BezierPath.h"
#include "platform/cg/Gradient.h"
#include "platform/cg/GraphicsContext.h"

#include <QColorSpace>
#include <QPainter>
#include <QSaveFile>

#include <spdlog/spdlog.h>

#include <algorithm>

namespace {

bool writeAtomically(const QString& path, const QByteArray& bytes) {
    // Refusing empty bytes before the file is opened keeps a failed encoding from replacing an
    // existing file with an empty one.
    if (bytes.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // QSaveFile writes to a temporary file, and only this commit puts it in place of the target;
    // on the earlier returns the old file stays as it was.
    return file.commit();
}

} // namespace

cg::Size proportionalSizeForTargetSize(const cg::Image& image, cg::Size target) {
    const cg::Size size = image.size();
    if (size == target)
        return target;
    // The smaller factor makes both sides fit: 400×200 into 100×100 gives min(0.25, 0.5) = 0.25,
    // so 100×50. Small images are enlarged the same way.
    const float factor = std::min(float(target.width) / float(size.width), float(target.height) / float(size.height));
    return cg::Size{double(float(size.width) * factor), double(float(size.height) * factor)};
}

std::optional<cg::Image> imageByResizingToSize(const cg::Image& image, cg::Size size) {
    if (!image.isValid()) {
        spdlog::warn("Invalid Image");
        return std::nullopt;
    }
    return cg::Image::imageWithSize(size, false, [&](cg::GraphicsContext& context) {
        context.setInterpolationQuality(cg::InterpolationQuality::High);
        // Stretches to the size without keeping proportions. Copy replaces the destination pixels,
        // alpha included, instead of blending with them.
        image.drawInRect(context, cg::Rect{{0, 0}, size}, cg::Rect{}, cg::CompositingOperation::Copy, 1.0);
    });
}

// Has no validity test and leaves the interpolation quality at the context's default, unlike
// imageByResizingToSize.
cg::Image imageByResizing(const cg::Image& image, cg::Size size) {
    return cg::Image::imageWithSize(size, false, [&](cg::GraphicsContext& context) {
        image.drawInRect(context, cg::Rect{{0, 0}, size}, cg::Rect{}, cg::CompositingOperation::SourceOver, 1.0);
    });
}

std::optional<cg::Image> imageByScalingProportionallyToSize(const cg::Image& image, cg::Size target, bool flipped,
                                                            bool addFrame, bool addShadow, bool addSheen) {
    const cg::ImageRep* best = image.bestRepresentation();
    // `best` may be null, so it has to be tested before its pixel counts are read below.
    if (!image.isValid() || !best)
        return std::nullopt;
    // Measured in the pixels of the best representation; the image itself keeps its size.
    const cg::Size source{double(best->pixelsWide()), double(best->pixelsHigh())};
    const double room = addShadow ? 8 : 0;
    const cg::Size available{target.width - room, target.height - room};

    cg::Size drawn = target;
    double xOffset = 0, yOffset = 0;
    // Example with a shadow: 200×100 pixels into 108×108 leaves 100×100 available. The factors are
    // 0.5 and 1, so the image is drawn 100×50 with yOffset (108 − 50) / 2 = 29 and xOffset 0.
    // Equal factors leave both offsets at 0.
    if (!(source == target)) {
        const float widthFactor = float(available.width) / float(source.width);
        const float heightFactor = float(available.height) / float(source.height);
        const float factor = std::min(widthFactor, heightFactor);
        drawn = cg::Size{double(factor * float(source.width)), double(factor * float(source.height))};
        if (widthFactor < heightFactor)
            yOffset = (target.height - drawn.height) / 2;
        else if (heightFactor < widthFactor)
            xOffset = (target.width - drawn.width) / 2;
    }
    cg::Rect r{{xOffset, yOffset}, drawn};

    return cg::Image::imageWithSize(target, flipped, [&](cg::GraphicsContext& context) {
        context.setInterpolationQuality(cg::InterpolationQuality::High);
        if (addShadow) {
            // This moves the shared rectangle itself, so the picture, frame and sheen drawn
            // afterwards move with it.
            if (flipped && source.height > source.width)
                r.origin.y += 8;
            context.saveGState();
            // The sign of the vertical offset follows the axis direction, so the shadow falls
            // downwards in flipped and unflipped contexts alike.
            context.setShadowWithColor(cg::Size{4, flipped ? 4.0 : -4.0}, 4,
                                       cg::Color::colorWithCalibratedWhite(0, 0.5));
            context.setFillColor(cg::Color::whiteColor());
            // The white rectangle casts the shadow, not the picture, and shows through transparent
            // parts of the picture. Restoring the state then keeps the later drawing from casting
            // shadows of its own.
            context.fillRect(r);
            context.restoreGState();
        }
        image.drawInRect(context, r, cg::Rect{}, cg::CompositingOperation::SourceOver, 1.0);
        if (addFrame) {
            context.saveGState();
            context.setStrokeColor(cg::Color::whiteColor());
            context.setLineWidth(6);
            // A stroke is centred on its path, so a 6-point line inset by 3 covers exactly the
            // outer 6 points inside the rectangle. It is drawn after the picture in order to cover
            // its edge.
            context.strokeRect(cg::rectInset(r, 3, 3));
            context.setShouldAntialias(false);
            context.setStrokeColor(cg::Color::colorWithCalibratedWhite(0.6, 1.0));
            context.setLineWidth(1);
            context.strokeRect(r);
            // Also brings antialiasing back, which was off only to keep the hairline crisp; the
            // sheen's curve needs it.
            context.restoreGState();
        }
        if (addSheen) {
            // An inset of 7 keeps the sheen clear of the 6-point frame.
            const cg::Rect s = cg::rectInset(r, 7, 7);
            const double x = s.origin.x, y = s.origin.y, w = s.size.width, h = s.size.height;
            cg::BezierPath path;
            path.moveToPoint({x + w, y + h});
            path.lineToPoint({x, y + h});
            path.lineToPoint({x, y + h / 4});
            // Both control points lie on the y + h edge, so the curve climbs quickly and then hugs
            // it. For a 100×100 box at the origin it starts at (0, 25), passes about (50, 90.6)
            // and ends at (100, 100).
            path.curveToPoint({x + w, y + h}, {x, y + h}, {x + w, y + h});
            path.closePath();
            const cg::Gradient sheen({cg::Color::colorWithCalibratedWhite(1, 0.6), cg::Color::colorWithCalibratedWhite(1, 0.4),
                                      cg::Color::colorWithCalibratedWhite(1, 0.2), cg::Color::colorWithCalibratedWhite(1, 0.01)},
                                     {0.0, 0.15, 0.28, 0.85});
            sheen.drawInBezierPath(context, path, 285);
        }
    });
}

QImage resizeCGImage(const QImage& source, std::int64_t width, std::int64_t height) {
    // The upper bounds also make the narrowing to int below lossless.
    if (source.isNull() || width <= 0 || height <= 0 || width > cg::Image::kMaxPixelSide ||
        height > cg::Image::kMaxPixelSide)
        return {};
    QImage::Format format = source.format();
    // Palette and mono bitmaps cannot be painted into; they become 32-bit with alpha.
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono || format == QImage::Format_MonoLSB)
        format = QImage::Format_ARGB32_Premultiplied;
    QImage out(int(width), int(height), format);
    if (out.isNull())
        return {};
    // Drawing alone does not carry the colour space over; without this the same pixel values could
    // be read as other colours.
    out.setColorSpace(source.colorSpace());
    // A new QImage holds uninitialised memory, which would show through translucent source pixels.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, double(width), double(height)), source);
    return out;
}

// A side below 1 truncates to 0, for which resizeCGImage answers a null image.
QImage cgImageWithSize(const cg::Image& image, cg::Size size) {
    return resizeCGImage(image.cgImage(), std::int64_t(size.width), std::int64_t(size.height));
}

double imageScaleFactor(const cg::Image& image) {
    if (image.representations().empty())
        return -1.0;
    const cg::ImageRep& rep = image.representations().front();
    const double x = rep.pixelsWide() / rep.size.width;
    const double y = rep.pixelsHigh() / rep.size.height;
    // An exact comparison: 200×100 pixels at 100×50 points gives 2, but 201×100 gives 2.01 against
    // 2 and so -1. Callers must test for -1 before scaling with the result.
    return x == y ? x : -1.0;
}

PMImageFileType imageTypePNGOrJPEG(const cg::Image& image) {
    if (image.representations().empty())
        return kImageTypeNone;
    // Tests for the channel, not for transparent pixels, so a fully opaque image with alpha still
    // becomes PNG.
    return image.representations().front().hasAlpha() ? 4 : 3;
}

PMImageFileType imageTypeForImageData(const QByteArray& data) {
    if (data.isEmpty())
        return kImageTypeNone;
    // Where char is signed, 0xFF would read as -1 and miss its case without this cast.
    switch (static_cast<unsigned char>(data[0])) {
    case 0xFF: return 3;
    case 0x89: return 4;
    case 0x47: return 2;
    case 0x49:
    case 0x4D: return 0;
    default: return kImageTypeNone;
    }
}

bool saveImageAtPath(const cg::Image& image, const QString& path, PMImageFileType type) {
    // Admits only the codes whose numbers are then cast directly to the platform enum.
    if (type != 0 && type != 2 && type != 3 && type != 4)
        return false;
    return writeAtomically(path, image.representationUsingType(static_cast<cg::BitmapImageFileType>(type)));
}

QByteArray imageDataWithCompressionFactor(const cg::Image& image, double factor) {
    // The detour through float rounds the factor: 0.8 is passed as about 0.800000012.
    return image.representationUsingType(cg::BitmapImageFileType::JPEG, double(float(factor)));
}

bool saveAsJpegWithName(const cg::Image& image, const QString& path, double factor) {
    return writeAtomically(path, imageDataWithCompressionFactor(image, factor));
}
