#pragma once
// Comparing rendered images with small PNG fixtures, with a tolerance: never byte for byte.
#include <QImage>
#include <QString>
#include <gtest/gtest.h>

namespace testing_support {

struct ImageDifference {
    bool sameSize = false;
    double psnr = 0;        // dB over the four premultiplied channels; infinity when identical
    int maxChannelDelta = 0; // largest per-channel difference, 0..255
    double differingFraction = 0; // fraction of pixels with any channel off by more than 8
};

ImageDifference compareImages(const QImage& actual, const QImage& expected);

// Path of a fixture below tests/ ("platform/ca/render/golden/mask.png").
QString fixturePath(const QString& relative);

// Compares with the fixture; when KELVANE_UPDATE_GOLDEN=1 is set, writes the fixture instead
// (and the comparison passes). A failing comparison saves the actual image beside the build
// as "<name>.actual.png" so a person can look at it.
::testing::AssertionResult matchesGolden(const QImage& actual, const QString& relative,
                                         double minPsnr = 35.0);

} // namespace testing_support
