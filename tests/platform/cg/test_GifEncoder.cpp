// The GIF encoder: colour tables cut from every pixel, nearest-colour mapping, and the
// block layout of the files it writes, read back with giflib's DGifSlurp.
#include "platform/cg/GifEncoder.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#ifdef KELVANE_HAVE_GIFLIB
#include <gif_lib.h>
#endif

#include <limits>
#include <set>

namespace {

// The seed picks the hue: seed 3 runs the gradient from hue 120 at the top left to 300 at the
// bottom right. A new QImage holds uninitialised pixels, so the opaque fill of the whole rectangle
// has to come before the ellipse. The same arguments paint the same picture, which the table
// comparisons rely on.
QImage gifTestPicture(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_ARGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor::fromHsv((seed * 40) % 360, 200, 250));
    g.setColorAt(1, QColor::fromHsv((seed * 40 + 180) % 360, 180, 90));
    p.fillRect(image.rect(), g);
    p.setBrush(Qt::yellow);
    p.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
    return image;
}

TEST(GifEncoderTest, AFewColoursAreKeptExactlyAndTablesAreDeterministic) {
    QImage image(64, 64, QImage::Format_RGB32);
    const QRgb colours[4] = {qRgb(255, 0, 0), qRgb(0, 128, 0), qRgb(10, 20, 30), qRgb(250, 250, 250)};
    // Lays out a board of 16-pixel squares, coloured by column plus row modulo 4: pixel (40, 20)
    // lies in column 2, row 1 and takes colour 3. Each colour fills four of the sixteen squares.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, colours[(x / 16 + y / 16) % 4]);
    const cg::GifPixelSource source(image);
    const cg::GifColorTable table = cg::GifColorTable::fromPixelSource(source, false);
    // A set drops order and repeats, so the table may list the four colours in whatever order it
    // likes.
    std::set<std::tuple<int, int, int>> got;
    for (const cg::GifColor& c : table.colors())
        got.insert({c.red, c.green, c.blue});
    EXPECT_EQ(got, (std::set<std::tuple<int, int, int>>{{255, 0, 0}, {0, 128, 0}, {10, 20, 30}, {250, 250, 250}}));

    const QImage rich = gifTestPicture(320, 200, 3);
    const auto a = cg::GifColorTable::fromPixelSource(cg::GifPixelSource(rich), false);
    const auto b = cg::GifColorTable::fromPixelSource(cg::GifPixelSource(rich), false);
    // 256 entries are the most a GIF table can hold; more than 64 shows that the gradient was not
    // collapsed into a few shades. Equality below is by position, because pixels refer to colours
    // by index.
    EXPECT_LE(a.colors().size(), 256u);
    EXPECT_GT(a.colors().size(), 64u);
    EXPECT_EQ(a.colors(), b.colors());

    const auto transparent = cg::GifColorTable::fromPixelSource(cg::GifPixelSource(rich), true);
    EXPECT_TRUE(transparent.hasTransparentEntry());
    EXPECT_LE(transparent.colors().size(), 256u);
}

TEST(GifEncoderTest, EveryColourMapsToItsNearestTableEntry) {
    const auto table = cg::GifColorTable::fromPixelSource(cg::GifPixelSource(gifTestPicture(300, 300, 1)), false);
    // A fixed seed repeats the same 20000 colours on each run. They come from the whole RGB cube,
    // so lookups are also tried far from the colours in the picture.
    QRandomGenerator random(7);
    for (int i = 0; i < 20000; ++i) {
        const int r = random.bounded(256), g = random.bounded(256), b = random.bounded(256);
        int best = 0, bestD = std::numeric_limits<int>::max();
        for (int k = 0; k < int(table.colors().size()); ++k) {
            const auto& c = table.colors()[k];
            const int d = (c.red - r) * (c.red - r) + (c.green - g) * (c.green - g) + (c.blue - b) * (c.blue - b);
            // The strict comparison keeps the lowest index among equally near entries. Indexes are
            // compared below, not distances, so nearestIndex has to settle ties the same way.
            if (d < bestD) {
                bestD = d;
                best = k;
            }
        }
        ASSERT_EQ(table.nearestIndex(r, g, b), best) << r << "," << g << "," << b;
    }
}

#ifdef KELVANE_HAVE_GIFLIB

TEST(GifEncoderTest, TheFileHasTheScreenFramesDelaysOffsetsAndTablesAndNoLoop) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.gif"));
    struct FrameCase {
        int w, h;
        double delay;
        int x, y;
    };
    // Delays are in seconds. The smaller frame covers (30, 20) to (90, 60), inside the 120 by 80
    // screen.
    const std::vector<FrameCase> cases = {{120, 80, 0.1, 0, 0}, {60, 40, 0.25, 30, 20}, {120, 80, 1.0, 0, 0}};
    std::vector<cg::GifImageFrame> frames;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cg::GifPixelSource source(gifTestPicture(cases[i].w, cases[i].h, int(i)));
        auto table = cg::GifColorTable::fromPixelSource(source, false);
        frames.emplace_back(source, table, cases[i].delay);
        frames.back().setXOffset(std::uint16_t(cases[i].x));
        frames.back().setYOffset(std::uint16_t(cases[i].y));
    }
    {
        // The first frame's table doubles as the screen's table. The block ends the encoder's life
        // after close(), so giflib opens a finished file.
        cg::GifEncoder encoder(path, 120, 80, frames[0].colorTable());
        ASSERT_TRUE(encoder.isValid()) << qPrintable(encoder.error());
        for (auto& f : frames)
            ASSERT_TRUE(encoder.addImageFrame(f)) << qPrintable(encoder.error());
        ASSERT_TRUE(encoder.close());
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(QFile::encodeName(path).constData(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 120);
    EXPECT_EQ(gif->SHeight, 80);
    ASSERT_NE(gif->SColorMap, nullptr);
    EXPECT_EQ(gif->SColorMap->Colors[0].Red, frames[0].colorTable().colors()[0].red);
    ASSERT_EQ(gif->ImageCount, int(cases.size()));
    for (int i = 0; i < gif->ImageCount; ++i) {
        SCOPED_TRACE(i);
        const SavedImage& image = gif->SavedImages[i];
        EXPECT_EQ(image.ImageDesc.Left, cases[i].x);
        EXPECT_EQ(image.ImageDesc.Top, cases[i].y);
        EXPECT_EQ(image.ImageDesc.Width, cases[i].w);
        EXPECT_EQ(image.ImageDesc.Height, cases[i].h);
        ASSERT_NE(image.ImageDesc.ColorMap, nullptr) << "every frame has its own table";
        // Counts the frame's own entries, since a GIF table's stored length is a power of two: 200
        // colours would take 256 slots, and the padding is not compared.
        for (std::size_t k = 0; k < frames[i].colorTable().colors().size(); ++k)
            ASSERT_EQ(image.ImageDesc.ColorMap->Colors[k].Green, frames[i].colorTable().colors()[k].green);
        GraphicsControlBlock control;
        // This fails when a frame has no graphics control block, so it also proves that each frame
        // carries one.
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        // GIF counts delays in hundredths of a second: 0.25 becomes 25.
        EXPECT_EQ(control.DelayTime, int(std::lround(cases[i].delay * 100)));
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
        for (int e = 0; e < image.ExtensionBlockCount; ++e)
            EXPECT_NE(image.ExtensionBlocks[e].Function, APPLICATION_EXT_FUNC_CODE) << "no repeat count";
        const auto& indexes = frames[i].indexes();
        EXPECT_TRUE(std::equal(indexes.begin(), indexes.end(), image.RasterBits));
    }
    // giflib keeps extensions that follow the last image on the file itself, where the loop over
    // the frames would not see them.
    EXPECT_EQ(gif->ExtensionBlockCount, 0);
    DGifCloseFile(gif, &error);
}

TEST(GifEncoderTest, AFileThatCannotBeWrittenIsAnError) {
    cg::GifPixelSource source(gifTestPicture(10, 10, 0));
    auto table = cg::GifColorTable::fromPixelSource(source, false);
    // A constructor has no result to return, so the failure stays in the object: it is invalid,
    // holds an error text and refuses frames.
    cg::GifEncoder encoder(QStringLiteral("/nonexistent-folder/x.gif"), 10, 10, table);
    EXPECT_FALSE(encoder.isValid());
    EXPECT_FALSE(encoder.error().isEmpty());
    cg::GifImageFrame frame(source, table, 0.1);
    EXPECT_FALSE(encoder.addImageFrame(frame));

    QTemporaryDir dir;
    cg::GifEncoder small(dir.filePath(QStringLiteral("s.gif")), 5, 5, table);
    ASSERT_TRUE(small.isValid());
    EXPECT_FALSE(small.addImageFrame(frame)) << "a frame larger than the screen is refused";
    EXPECT_FALSE(small.error().isEmpty());
}

#endif

} // namespace
