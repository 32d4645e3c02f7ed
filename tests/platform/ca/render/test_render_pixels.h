#pragma once
// Pixel probes with a tolerance, for the 64-point scenes of test_render_scenes.h drawn at any
// scale. Pixels are read as the frame holds them: premultiplied.
#include "test_render_scenes.h"

#include <QImage>

#include <cstdlib>

namespace render_test {

// The pixel at root point (x, y) of a 64-point-wide root, at whatever scale the image has.
inline QRgb scaledProbe(const QImage& image, double x, double y)
{
    return probe(image, x, y, image.width() / 64.0);
}

inline bool near(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance &&
           std::abs(qAlpha(actual) - qAlpha(expected)) <= tolerance;
}

} // namespace render_test

#define EXPECT_PIXEL_NEAR(image, x, y, expected, tolerance)                                              \
    EXPECT_TRUE(render_test::near(render_test::scaledProbe(image, x, y), expected, tolerance))           \
        << "at (" << (x) << ", " << (y) << "): " << std::hex << render_test::scaledProbe(image, x, y) \
        << " expected " << (expected)
