#pragma once
// Image helpers for export and the scene layers: proportional sizes, resizing and framed
// thumbnails (drop shadow, white frame, sheen), scale factors, the PNG-or-JPEG choice, file
// types from the first byte, and writing image files. Every operation answers a new image and
// leaves its source as it was.
#include "platform/cg/Image.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

// The platform's bitmap file-type codes: 0 TIFF, 2 GIF, 3 JPEG, 4 PNG; -1 none.
using PMImageFileType = std::int64_t;
inline constexpr PMImageFileType kImageTypeNone = -1;

// The target when it equals the image's size; otherwise the image's size times the smaller
// of the two factors, in single precision.
cg::Size proportionalSizeForTargetSize(const cg::Image& image, cg::Size target);

// A new image of the size with the whole image drawn over it (copy). An invalid image logs
// "Invalid Image" and answers nothing.
std::optional<cg::Image> imageByResizingToSize(const cg::Image& image, cg::Size size);
// The same drawn source-over.
cg::Image imageByResizing(const cg::Image& image, cg::Size size);

// A thumbnail of `target` size: the image scaled to fit (8 points smaller on each axis with a
// shadow) and centred on the axis with room to spare, optionally under a soft drop shadow,
// with a white frame and a grey hairline, and with a glossy sheen over its upper part.
// Nothing for an invalid image.
std::optional<cg::Image> imageByScalingProportionallyToSize(const cg::Image& image, cg::Size target,
                                                            bool flipped = false, bool addFrame = false,
                                                            bool addShadow = false, bool addSheen = true);

// Pixels drawn scaled into a new bitmap of the integer size, keeping the source's format; a
// null image for a size that cannot be made.
QImage resizeCGImage(const QImage& source, std::int64_t width, std::int64_t height);
// The first representation resized to the size truncated to integers.
QImage cgImageWithSize(const cg::Image& image, cg::Size size);

// Pixels per point of the first representation; -1 when the two axes differ or there is no
// representation.
double imageScaleFactor(const cg::Image& image);
// 4 (PNG) when the first representation has an alpha channel, 3 (JPEG) when not, -1 without one.
PMImageFileType imageTypePNGOrJPEG(const cg::Image& image);
// From the first byte: 0xFF JPEG (3), 0x89 PNG (4), 'G' GIF (2), 'I' or 'M' TIFF (0); -1 else.
PMImageFileType imageTypeForImageData(const QByteArray& data);

// Writes the image in the file type atomically; true when the file was written.
bool saveImageAtPath(const cg::Image& image, const QString& path, PMImageFileType type);
// JPEG bytes at the compression factor (0…1, stored single precision); empty on failure.
QByteArray imageDataWithCompressionFactor(const cg::Image& image, double factor);
bool saveAsJpegWithName(const cg::Image& image, const QString& path, double factor);
