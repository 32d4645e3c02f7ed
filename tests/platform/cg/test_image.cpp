/*
 * Checks how pictures are recognised, decoded, encoded, cropped, scaled, drawn and looked up by
 * name, and how files are read on the way in. Most checks start from a small picture built in
 * memory or from bytes altered by hand, pass them through the static loaders, and compare the
 * pixels, the size in points or the error text that comes back. Pixel rows count from the top in a
 * QImage while drawing rectangles count from the bottom, so the expected coordinates differ
 * between the two. The resource search paths are shared by the whole process, so the test that
 * sets them also clears them.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryDir>

#include "platform/cg/GraphicsContext.h"
#include "platform/cg/Image.h"
#include "platform/cg/RegularFile.h"

#include <sys/stat.h>

using namespace cg;

namespace {

// Columns 0 to 3 are opaque red from top to bottom and the rest is transparent, but for one
// half-transparent blue pixel in the bottom right corner. Tests rely on (1, 1) being red and (5,
// 1) being clear, so a change here must keep both.
QImage sample() {
    QImage img(8, 6, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            img.setPixelColor(x, y, QColor(200, 30, 40));
    img.setPixelColor(7, 5, QColor(0, 0, 255, 128));
    return img;
}

// The bitwise, reflected CRC-32 that PNG chunks use. `0u - (crc & 1u)` is all ones when the low
// bit is set and zero otherwise, so the polynomial is mixed in without a branch. Empty input gives
// 0.
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : bytes) {
        // Without the cast, a negative `char` would be sign-extended and disturb the upper 24 bits
        // as well.
        crc ^= static_cast<uchar>(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid PNG whose header claims `side` × `side` pixels.
QByteArray hugePngHeader(quint32 side) {
    QImage img(1, 1, QImage::Format_RGB32);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "png");
    // IHDR width / height live at bytes 16…23, its CRC at 29…32.
    for (int i = 0; i < 4; ++i) {
        // PNG integers are big-endian: the shifts run 24, 16, 8, 0 and `char` keeps the low byte,
        // so 65536 becomes 00 01 00 00. The same value goes to the height, four bytes further on.
        png[16 + i] = char(side >> (24 - 8 * i));
        png[20 + i] = char(side >> (24 - 8 * i));
    }
    // The checksum covers the chunk's type (4 bytes) and data (13 bytes), but not its length,
    // hence 17 bytes from offset 12. It has to be computed after the new sides are in place; with
    // a stale one, a reader could refuse the header for its checksum and never weigh the size.
    const quint32 crc = crc32(png.mid(12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char(crc >> (24 - 8 * i));
    return png;
}

} // namespace

TEST(Image, TypeFromFirstBytes) {
    struct Case {
        QByteArray bytes;
        ImageDataType type;
    };
    // Lengths are given where the bytes hold a zero: a QByteArray built from a bare literal stops
    // at the first one, which would make the ICO case empty and cut the TIFF ones short.
    const Case cases[] = {
        {QByteArray("\x89PNG\r\n\x1a\n....", 12), ImageDataType::PNG},
        {QByteArray("\xFF\xD8\xFF\xE0", 4), ImageDataType::JPEG},
        {QByteArray("GIF89a"), ImageDataType::GIF},
        {QByteArray("II*\0", 4), ImageDataType::TIFF},
        {QByteArray("MM\0*", 4), ImageDataType::TIFF},
        {QByteArray("\0\0\1\0", 4), ImageDataType::ICO},
        {QByteArray("%PDF-1.4"), ImageDataType::PDF},
        {QByteArray("8BPS"), ImageDataType::PSD},
        {QByteArray("%!PS-Adobe-3.0 EPSF"), ImageDataType::EPS},
        {QByteArray("hello"), ImageDataType::Unknown},
        {QByteArray(), ImageDataType::Unknown},
    };
    // The bytes are reported in hex because several of them cannot be printed.
    for (const auto& c : cases)
        EXPECT_EQ(Image::imageTypeFromData(c.bytes), c.type) << c.bytes.toHex().toStdString();
}

TEST(Image, ImportListsAndUnreadableData) {
    for (const char* t : {"png", "jpg", "jpeg", "gif", "ico", "tiff", "tif", "pdf", "ai", "eps", "psd", "PSD"})
        EXPECT_TRUE(Image::isImportableType(t)) << t;
    // "aiff" begins with the importable "ai", so a match on the first letters alone would fail
    // here.
    for (const char* t : {"svg", "txt", "aiff"})
        EXPECT_FALSE(Image::isImportableType(t)) << t;
    // One string serves the calls below and is checked after the first alone; later it may still
    // hold an earlier message.
    QString error;
    EXPECT_FALSE(Image::imageWithData("8BPS\0\1", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(Image::imageWithData("%!PS-Adobe-3.0", &error));
    EXPECT_FALSE(Image::imageWithData("not an image", &error));
    // The eight signature bytes are right and the seven after them are not chunks, so recognising
    // the type is not enough to make a picture.
    EXPECT_FALSE(Image::imageWithData(QByteArray("\x89PNG\r\n\x1a\ngarbage", 15), &error));
    EXPECT_FALSE(Image::imageWithContentsOfFile("/nonexistent/x.png", &error));
}

TEST(Image, DecodeRefusesHugeImages) {
    // At four bytes a pixel, a side of 20000 asks for 1.6 billion bytes, though the file itself
    // holds the data of a single pixel.
    for (quint32 side : {65536u, 20000u}) {  // too wide; too many bytes to allocate
        QString error;
        EXPECT_FALSE(Image::imageWithData(hugePngHeader(side), &error));
        EXPECT_TRUE(error.contains("large")) << error.toStdString();
    }
    // The control: the same patching with a side of 1 decodes, so the refusals above come from the
    // size claimed and not from a badly patched header.
    EXPECT_TRUE(Image::imageWithData(hugePngHeader(1)));
}

TEST(Image, EncodedRoundTrips) {
    const Image image(sample());
    struct Case {
        BitmapImageFileType type;
        ImageDataType detected;
        int tolerance;  // per channel
        bool keepsAlpha;
    };
    // PNG and TIFF must give the colours back exactly. JPEG is lossy and GIF draws from a limited
    // palette, so both get some slack, and JPEG has no alpha to keep.
    const Case cases[] = {
        {BitmapImageFileType::PNG, ImageDataType::PNG, 0, true},
        {BitmapImageFileType::TIFF, ImageDataType::TIFF, 0, true},
        {BitmapImageFileType::JPEG, ImageDataType::JPEG, 40, false},
        {BitmapImageFileType::GIF, ImageDataType::GIF, 24, true},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = image.representationUsingType(c.type, 0.9);
        ASSERT_FALSE(bytes.isEmpty()) << int(c.type);
        EXPECT_EQ(Image::imageTypeFromData(bytes), c.detected);
        QString error;
        const auto back = Image::imageWithData(bytes, &error);
        ASSERT_TRUE(back) << error.toStdString();
        EXPECT_EQ(back->pixelsWide(), 8);
        EXPECT_EQ(back->pixelsHigh(), 6);
        EXPECT_EQ(back->size(), (Size{8, 6})) << int(c.type);
        // The decoded picture keeps the very bytes it came from, rather than encoding its pixels
        // again.
        EXPECT_EQ(back->encodedData(), bytes);
        // (1, 1) lies inside the red block, away from the edge at column 4 where lossy coding
        // smears colours most.
        const QColor red = back->cgImage().pixelColor(1, 1);
        EXPECT_NEAR(red.red(), 200, c.tolerance);
        EXPECT_NEAR(red.green(), 30, c.tolerance);
        if (c.keepsAlpha) {
            EXPECT_EQ(back->cgImage().pixelColor(5, 1).alpha(), 0) << int(c.type);
        }
    }
    EXPECT_EQ(image.TIFFRepresentation(), image.representationUsingType(BitmapImageFileType::TIFF));
}

// A GIF whose data end before its trailer (a frame cut short, the trailer lost, a block of no
// known kind) is refused as damaged, never read with its lower rows blank.
TEST(Image, ACutGifIsRefusedAsDamaged) {
    // The colours change from pixel to pixel, so the frame compresses poorly and half its length
    // falls well inside its data.
    QImage tall(40, 60, QImage::Format_ARGB32);
    for (int y = 0; y < tall.height(); ++y)
        for (int x = 0; x < tall.width(); ++x)
            tall.setPixelColor(x, y, QColor((x * 37 + y * 11) % 256, (y * 53) % 256, (x * y) % 256));
    const QByteArray whole = Image(tall).representationUsingType(BitmapImageFileType::GIF);
    if (whole.isEmpty())
        GTEST_SKIP() << "no GIF writer in this build";
    // The cases below drop the last byte to remove the trailer, which holds only if the writer
    // ends the file with it.
    ASSERT_TRUE(whole.endsWith(';'));
    ASSERT_TRUE(Image::imageWithData(whole));
    // The frames and extensions between the header (with its colour table) and the trailer,
    // twice: a file of two frames.
    const qsizetype header = 13 + ((uchar(whole[10]) & 0x80) ? qsizetype(3) << ((uchar(whole[10]) & 7) + 1) : 0);
    const QByteArray blocks = whole.mid(header, whole.size() - 1 - header);
    const QByteArray twoFrames = whole.left(header) + blocks + blocks + ";";
    // Shows that the spliced file is sound, so the refusal of its shortened form below is due to
    // the cut.
    ASSERT_TRUE(Image::imageWithData(twoFrames));

    // The cut in the second frame leaves the first one whole, which a reader content with one
    // frame would miss. "!" opens an extension that the data then fail to finish, while byte 1
    // opens no kind of GIF block.
    const struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"without its trailer", whole.left(whole.size() - 1), "ends before its trailer"},
        {"cut inside its frame", whole.left(header + blocks.size() / 2), "a frame is cut short"},
        {"cut inside its second frame", twoFrames.left(header + blocks.size() + blocks.size() / 2),
         "a frame is cut short"},
        {"cut inside its header", whole.left(9), "header is cut short"},
        {"with a stray byte for its trailer", whole.left(whole.size() - 1) + "!x", "ends inside an extension"},
        {"with a block of no known kind", whole.left(whole.size() - 1) + "\x01", "unknown kind"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(Image::imageWithData(c.bytes, &error)) << c.what;
        EXPECT_TRUE(error.startsWith(QStringLiteral("The GIF image is damaged"))) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << c.what << ": " << error.toStdString();
    }
}

// Only regular files are read: a named pipe named as a picture is refused at once, never
// opened to wait for a writer; a device neither.
TEST(Image, OnlyRegularFilesAreRead) {
    QTemporaryDir dir;
    // The picture suffix keeps the name from being the reason for the refusal.
    const QString pipe = dir.filePath(QStringLiteral("x.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QString error;
    EXPECT_FALSE(Image::imageWithContentsOfFile(pipe, &error));
    EXPECT_EQ(error, QStringLiteral("The file is a named pipe; only ordinary files are read."));
    EXPECT_FALSE(Image::imageWithContentsOfFile(QStringLiteral("/dev/zero"), &error));
    EXPECT_EQ(error, QStringLiteral("The file is a device; only ordinary files are read."));
    // The same QFile is refused a folder and then opens a real file, so a refusal must leave it
    // usable.
    QFile file;
    EXPECT_FALSE(openRegularFile(file, dir.path(), &error));
    EXPECT_EQ(error, QStringLiteral("The file is a folder; only ordinary files are read."));
    // A regular file opens, ready to be read as usual.
    const QString png = dir.filePath(QStringLiteral("y.png"));
    ASSERT_TRUE(sample().save(png));
    ASSERT_TRUE(openRegularFile(file, png, &error)) << error.toStdString();
    EXPECT_TRUE(file.readAll().startsWith("\x89PNG"));
    EXPECT_TRUE(Image::imageWithContentsOfFile(png, &error));
}

// A file may say it is empty and yield bytes without end (files under /proc are "regular",
// of size 0): it is read up to its reader's limit and one byte more, then refused, whatever
// size it reported. One that ends within the limit is read whole.
TEST(Image, AFileIsReadOnlyUpToItsLimitWhateverItsReportedSize) {
    QTemporaryDir dir;
    const QString endless = dir.filePath(QStringLiteral("picture.png"));
    // The link gives the endless file a picture's name, which the message at the end quotes
    // instead of the target's.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/pagemap"), endless));
    ASSERT_EQ(QFileInfo(endless).size(), 0);
    ASSERT_TRUE(notRegularFileReason(endless).isEmpty());

    struct Case {
        const char* what;
        QString path;
        qint64 limit;
        FileRead expected;
    } cases[] = {
        {"a zero-size file yielding more than the limit", endless, 1 << 20, FileRead::TooLarge},
        {"a zero-size file that ends within the limit", QStringLiteral("/proc/self/stat"), 1 << 20, FileRead::Read},
        {"a file that says it is larger", QStringLiteral("/proc/self/exe"), 1024, FileRead::TooLarge},
    };
    for (const Case& c : cases) {
        QByteArray bytes;
        QString why;
        EXPECT_EQ(readRegularFile(c.path, c.limit, &bytes, &why), c.expected) << c.what;
        if (c.expected == FileRead::Read) {
            EXPECT_FALSE(bytes.isEmpty()) << c.what;
        } else {
            // A refusal hands over nothing, not the part already read.
            EXPECT_TRUE(bytes.isEmpty()) << c.what;
            EXPECT_TRUE(why.startsWith(QStringLiteral("The file is larger than"))) << c.what << ": " << why.toStdString();
        }
    }

    // A picture linked to it: refused once its limit is passed, not read until memory runs out.
    QString error;
    EXPECT_FALSE(Image::imageWithContentsOfFile(endless, &error));
    EXPECT_EQ(error, QStringLiteral("The file \"picture.png\" is too large: pictures are read up to 512 MB."));
}

TEST(Image, JpegQualityChangesSize) {
    QImage noisy(64, 64, QImage::Format_RGB32);
    // Fine detail is what low quality throws away; on a flat picture the two sizes could come out
    // nearly equal.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 4 % 256));
    const Image image(noisy);
    EXPECT_LT(image.representationUsingType(BitmapImageFileType::JPEG, 0.2).size(),
              image.representationUsingType(BitmapImageFileType::JPEG, 0.95).size());
}

TEST(Image, PointSizeFollowsStoredResolution) {
    QImage img(144, 72, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setDotsPerMeterX(5669);  // 144 dpi
    img.setDotsPerMeterY(5669);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "png");
    const auto image = Image::imageWithData(png);
    ASSERT_TRUE(image);
    // PNG stores whole pixels per metre: 5669 × 0.0254 is 143.993 dpi, so 144 pixels measure
    // 72.004 points, hence the tolerance.
    EXPECT_NEAR(image->size().width, 72, 0.05);
    EXPECT_NEAR(image->size().height, 36, 0.05);
    EXPECT_EQ(image->pixelsWide(), 144);

    // The point size survives a TIFF round trip.
    Image half(img, Size{72, 36});
    const auto back = Image::imageWithData(half.TIFFRepresentation());
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->size().width, 72, 0.05);
}

TEST(Image, CropAndResizeLeaveTheSourceAlone) {
    const Image image(sample());
    const auto left = image.croppedToRect(makeRect(0, 0, 4.2, 3));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->pixelsWide(), 5);  // made integral outward
    EXPECT_EQ(left->cgImage().pixelColor(0, 0), QColor(200, 30, 40));
    EXPECT_FALSE(image.croppedToRect(makeRect(20, 20, 5, 5)));
    // The rectangle reaches to x = 16 but the picture ends at 8, so columns 6 and 7 remain. One
    // with no overlap, as above, gives no picture.
    const auto edge = image.croppedToRect(makeRect(6, 4, 10, 10));
    ASSERT_TRUE(edge);
    EXPECT_EQ(edge->pixelsWide(), 2);

    const Image big = image.imageByResizingToSize({16, 12});
    EXPECT_EQ(big.pixelsWide(), 16);
    EXPECT_EQ(big.cgImage().format(), image.cgImage().format());
    QImage premultiplied(4, 4, QImage::Format_RGBA8888_Premultiplied);
    premultiplied.fill(Qt::red);
    const Image rgba(premultiplied);
    EXPECT_EQ(rgba.imageByResizingToSize({2, 2}).cgImage().format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(image.size(), (Size{8, 6}));
    EXPECT_EQ(image.pixelsWide(), 8);
    // The smaller ratio wins: 4/8 = 0.5 against 100/6, so 8 × 6 becomes 4 × 3.
    const Image fit = image.imageByScalingProportionallyToSize({4, 100});
    EXPECT_EQ(fit.size(), (Size{4, 3}));
    const Image turned = image.imageRotatedByDegrees(90);
    EXPECT_EQ(turned.pixelsWide(), 6);
    EXPECT_EQ(turned.pixelsHigh(), 8);
}

TEST(Image, DrawnImagesAndDrawing) {
    const Image drawn = Image::imageWithSize({10, 10}, false, [](GraphicsContext& ctx) {
        ctx.setFillColor(Color::redColor());
        ctx.fillRect(makeRect(0, 0, 10, 5));  // bottom half
    }, 2.0);
    EXPECT_EQ(drawn.size(), (Size{10, 10}));
    EXPECT_EQ(drawn.pixelsWide(), 20);
    // At two pixels a point the picture has 20 rows counted from the top, so row 18 is in the
    // painted bottom half and row 2 in the clear top.
    EXPECT_EQ(drawn.cgImage().pixelColor(5, 18), QColor(Qt::red));
    EXPECT_EQ(drawn.cgImage().pixelColor(5, 2).alpha(), 0);

    auto ctx = GraphicsContext::bitmapContext(10, 10);
    // The zero rectangle stands for the whole source. Half opacity turns alpha 255 into about 128.
    drawn.drawInRect(*ctx, makeRect(0, 0, 10, 10), kRectZero, CompositingOperation::SourceOver, 0.5);
    const QImage out = ctx->makeImage();
    EXPECT_NEAR(out.pixelColor(5, 8).alpha(), 128, 2);
    EXPECT_EQ(out.pixelColor(5, 2).alpha(), 0);

    // Only the top half of the source (in points, y up): transparent everywhere.
    auto top = GraphicsContext::bitmapContext(10, 10);
    drawn.drawInRect(*top, makeRect(0, 0, 10, 10), makeRect(0, 5, 10, 5));
    EXPECT_EQ(top->makeImage().pixelColor(5, 8).alpha(), 0);
}

TEST(Image, NamedImagesFromSearchPaths) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sample().save(dir.filePath("grid.png"));
    Image::setResourceSearchPaths({dir.path()});
    const auto grid = Image::imageNamed("grid");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->pixelsWide(), 8);
    EXPECT_TRUE(Image::imageNamed("grid.png"));
    EXPECT_FALSE(Image::imageNamed("../grid.png"));
    EXPECT_FALSE(Image::imageNamed("missing"));
    // No file is called "text", so the lookup can succeed only through the registration.
    Image::registerImageNamed("text", Image(sample()));
    EXPECT_TRUE(Image::imageNamed("text"));
    // Later tests must not search a folder that is deleted when `dir` goes out of scope.
    Image::setResourceSearchPaths({});
}

TEST(Image, CopiesAreEqual) {
    const Image a(sample());
    Image b = a.copy();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // Sets the size in points alone: the pixels stay 8 wide, yet the two pictures are no longer
    // equal.
    b.setSize({4, 3});
    EXPECT_FALSE(a == b);
    EXPECT_EQ(b.pixelsWide(), 8);
    EXPECT_FALSE(Image().isValid());
    EXPECT_TRUE(Image().representationUsingType(BitmapImageFileType::PNG).isEmpty());
}
