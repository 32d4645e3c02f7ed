#pragma once
// The flattened picture of a layered-image document ("8BPS", version 1 and the large-document
// version 2): its image data section, raw or PackBits, 8 or 16 bits per channel, greyscale,
// RGB or CMYK, with the transparency channel when the document has one. Layers are not read.
// The reader is bounded: the picture's pixels must fit `maxPixelBytes` (checked from the
// header, before anything is allocated) and the data must hold what the header claims, so
// the work follows the size of the input.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

namespace cg {

struct PsdComposite {
    QImage bitmap;       // ARGB32 (with transparency) or RGB32
    double dpi = 72.0;   // the resolution the document records, 72 when it records none
};

std::optional<PsdComposite> readPsdComposite(const QByteArray& data, std::int64_t maxPixelBytes, int maxPixelSide,
                                             QString* error);

} // namespace cg
