/*
 * Checks scaling, type detection, resizing and saving of images, and reading gradient stops as
 * lists. Images are single-colour bitmaps made in memory, so sizes and individual pixels can be
 * predicted. Null images run through most groups and must give a failure value: -1, nullopt, false
 * or a null bitmap.
 */
#include "foundation/GradientHelpers.h"
#include "foundation/ImageHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The bitmap is w by h pixels, while the points argument sets the logical size separately. That
// lets a test give the two different scales.
cg::Image solid(int w, int h, QColor color, cg::Size points = {}, bool alpha = false) {
    QImage bitmap(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    bitmap.fill(color);
    return cg::Image(bitmap, points);
}

TEST(ImageHelpers, ProportionalSizeAndScaleFactor) {
    const cg::Image image = solid(200, 100, Qt::red);
    // The smaller ratio wins: min(100 / 200, 100 / 100) = 0.5, giving 100 by 50.
    EXPECT_EQ(proportionalSizeForTargetSize(image, {100, 100}), (cg::Size{100, 50}));
    EXPECT_EQ(proportionalSizeForTargetSize(image, {200, 100}), (cg::Size{200, 100}));
    // The factor is pixels per point and must agree on both axes: 200 / 100 and 100 / 50 are both
    // 2. Below, 150 / 50 = 3 differs from 2, so the answer is -1.
    EXPECT_EQ(imageScaleFactor(solid(200, 100, Qt::red, {100, 50})), 2.0);
    EXPECT_EQ(imageScaleFactor(solid(200, 150, Qt::red, {100, 50})), -1.0);
    EXPECT_EQ(imageScaleFactor(cg::Image()), -1.0);
}

TEST(ImageHelpers, TypesFromTheFirstByteAndFromAlpha) {
    const cg::Image opaque = solid(4, 4, Qt::blue);
    // The codes here are 0 for TIFF, 2 for GIF, 3 for JPEG and 4 for PNG. Unknown or empty data
    // gives -1, so 0 is a valid type and must not be read as failure.
    EXPECT_EQ(imageTypeForImageData(opaque.representationUsingType(cg::BitmapImageFileType::PNG)), 4);
    EXPECT_EQ(imageTypeForImageData(opaque.representationUsingType(cg::BitmapImageFileType::JPEG)), 3);
    EXPECT_EQ(imageTypeForImageData(opaque.representationUsingType(cg::BitmapImageFileType::GIF)), 2);
    EXPECT_EQ(imageTypeForImageData(opaque.representationUsingType(cg::BitmapImageFileType::TIFF)), 0);
    EXPECT_EQ(imageTypeForImageData(QByteArray("hello")), -1);
    EXPECT_EQ(imageTypeForImageData(QByteArray()), -1);
    // The choice depends on transparency: an opaque image goes to JPEG, which cannot store alpha,
    // and a transparent one to PNG.
    EXPECT_EQ(imageTypePNGOrJPEG(opaque), 3);
    EXPECT_EQ(imageTypePNGOrJPEG(solid(4, 4, Qt::transparent, {}, true)), 4);
    EXPECT_EQ(imageTypePNGOrJPEG(cg::Image()), -1);
}

TEST(ImageHelpers, ResizingNeverChangesTheSource) {
    const cg::Image source = solid(40, 20, Qt::green);
    // Kept for comparison after the calls below, to show that they draw into new images.
    const cg::Image before = source;
    const auto resized = imageByResizingToSize(source, {10, 10});
    ASSERT_TRUE(resized);
    // This resize fills the requested size without keeping proportions: 40 by 20 becomes a square.
    EXPECT_EQ(resized->size(), (cg::Size{10, 10}));
    EXPECT_EQ(resized->cgImage().pixelColor(5, 5), QColor(Qt::green));
    const auto thumb = imageByScalingProportionallyToSize(source, {64, 64}, false, true, true, true);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->size(), (cg::Size{64, 64}));
    EXPECT_TRUE(source == before);
    EXPECT_EQ(imageByResizing(source, {8, 4}).size(), (cg::Size{8, 4}));
    EXPECT_EQ(imageByResizingToSize(cg::Image(), {10, 10}), std::nullopt);
    EXPECT_EQ(imageByScalingProportionallyToSize(cg::Image(), {10, 10}), std::nullopt);
}

TEST(ImageHelpers, ThumbnailIsCentredOnTheAxisWithRoom) {
    // 200 × 100 into 100 × 100 without shadow: drawn 100 × 50, 25 points from the bottom.
    const auto thumb = imageByScalingProportionallyToSize(solid(200, 100, Qt::red), {100, 100}, false, false, false, false);
    ASSERT_TRUE(thumb);
    const QImage pixels = thumb->cgImage();
    // The drawn band covers rows 25 to 74, so row 50 is red while rows 10 and 90 fall in the
    // transparent margins.
    EXPECT_EQ(pixels.pixelColor(50, 50), QColor(Qt::red));
    EXPECT_EQ(pixels.pixelColor(50, 10).alpha(), 0);
    EXPECT_EQ(pixels.pixelColor(50, 90).alpha(), 0);
}

TEST(ImageHelpers, ResizedBitmapsAndFiles) {
    const QImage src(30, 10, QImage::Format_ARGB32);
    EXPECT_EQ(resizeCGImage(src, 15, 5).size(), QSize(15, 5));
    EXPECT_EQ(resizeCGImage(src, 15, 5).format(), QImage::Format_ARGB32);
    // A zero dimension or a null source gives a null image, which callers can test for.
    EXPECT_TRUE(resizeCGImage(src, 0, 5).isNull());
    EXPECT_TRUE(resizeCGImage(QImage(), 5, 5).isNull());
    // Fractional sizes are cut, not rounded: 7.9 becomes 7 and 3.2 becomes 3.
    EXPECT_EQ(cgImageWithSize(solid(30, 10, Qt::red), {7.9, 3.2}).size(), QSize(7, 3));

    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("a.png"));
    EXPECT_TRUE(saveImageAtPath(solid(4, 4, Qt::red), png, 4));
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Reading the file back shows that the type code passed for saving is the same one detection
    // reports.
    EXPECT_EQ(imageTypeForImageData(f.readAll()), 4);
    // Saving does not create a missing parent folder; it reports false.
    EXPECT_FALSE(saveImageAtPath(solid(4, 4, Qt::red), dir.filePath(QStringLiteral("missing/a.png")), 4));
    EXPECT_FALSE(saveImageAtPath(cg::Image(), dir.filePath(QStringLiteral("b.png")), 4));
    EXPECT_TRUE(saveAsJpegWithName(solid(4, 4, Qt::red), dir.filePath(QStringLiteral("c.jpg")), 0.8));
    // The + 1 turns the strict comparison into "not larger", since a single-colour image may
    // compress to the same size at either quality.
    EXPECT_LT(imageDataWithCompressionFactor(solid(64, 64, Qt::red), 0.1).size(),
              imageDataWithCompressionFactor(solid(64, 64, Qt::red), 1.0).size() + 1);
}

TEST(GradientHelpers, StopsAsLists) {
    const cg::Gradient g({cg::Color::redColor(), cg::Color::blueColor()}, {0.25, 0.75});
    // Both lists keep the order of the stops, so equal indexes belong together.
    EXPECT_EQ(colors(g), (std::vector<cg::Color>{cg::Color::redColor(), cg::Color::blueColor()}));
    EXPECT_EQ(locations(g), (std::vector<double>{0.25, 0.75}));
}

} // namespace
