// Pictures read from page descriptions (PDF, AI, EPS) and layered-image documents (PSD), and
// the icon, GIF and TIFF choices: their sizes in points, their pixels, the limits of the
// PostScript process, and the reasons damaged files give.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>

#include <chrono>
#include <mutex>
#include <cmath>
#include <stop_token>
#include <thread>

#include "platform/cg/Image.h"
#include "platform/cg/PagePictures.h"
#include "support/PictureFixtures.h"

using namespace cg;
namespace fx = picturefixtures;

namespace {

bool near(QRgb p, QRgb want, int slack = 3) {
    return std::abs(qRed(p) - qRed(want)) <= slack && std::abs(qGreen(p) - qGreen(want)) <= slack &&
           std::abs(qBlue(p) - qBlue(want)) <= slack && std::abs(qAlpha(p) - qAlpha(want)) <= slack;
}

// The colour at a point of the picture (points from its top-left corner), unpremultiplied.
QRgb at(const Image& image, double x, double y) {
    const QImage bitmap = image.cgImage().convertToFormat(QImage::Format_ARGB32);
    const double sx = bitmap.width() / image.size().width, sy = bitmap.height() / image.size().height;
    return bitmap.pixel(int(x * sx), int(y * sy));
}

// The page of a PDF written by Qt with `box` added to its page dictionary.
QByteArray pdfWithPageEntry(const QByteArray& entry, QSizeF points = {200, 100}) {
    QByteArray bytes = fx::pdf(points);
    const qsizetype page = bytes.indexOf("/Type /Page\n");
    EXPECT_GE(page, 0);
    bytes.insert(page + 12, entry + "\n");
    return bytes;
}

class PostScriptLimitsScope {
public:
    explicit PostScriptLimitsScope(PostScriptLimits limits) : saved_(postScriptLimits()) { setPostScriptLimits(limits); }
    ~PostScriptLimitsScope() { setPostScriptLimits(saved_); }

private:
    PostScriptLimits saved_;
};

QString fileWith(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

} // namespace

TEST(PictureFormats, APdfIsItsFirstPageDrawnAtThreePixelsAPoint) {
    QString why;
    const std::optional<Image> image = Image::imageWithData(fx::pdf({200, 100}, 1), &why);
    ASSERT_TRUE(image) << why.toStdString();
    EXPECT_EQ(image->size(), (Size{200, 100}));
    EXPECT_EQ(image->pixelsWide(), 600);
    EXPECT_EQ(image->pixelsHigh(), 300);
    EXPECT_TRUE(near(at(*image, 20, 20), qRgb(255, 0, 0))) << "the square, top left";
    EXPECT_TRUE(near(at(*image, 150, 75), qRgb(0, 0, 255))) << "the circle, bottom right";
    EXPECT_EQ(qAlpha(at(*image, 180, 10)), 0) << "the page is clear where nothing is drawn";
    // Its pixels, not the PDF, go into documents and exported layer images.
    EXPECT_EQ(image->encodedType(), ImageDataType::PDF);
    EXPECT_TRUE(image->representationUsingType(BitmapImageFileType::PNG).startsWith("\x89PNG"));
}

TEST(PictureFormats, APdfPageIsCutToItsTrimBox) {
    QString why;
    const std::optional<Image> image = Image::imageWithData(pdfWithPageEntry("/TrimBox [100 0 200 50]"), &why);
    ASSERT_TRUE(image) << why.toStdString();
    EXPECT_EQ(image->size(), (Size{100, 50}));
    // The bottom-right quarter of the page (y up): the circle's.
    EXPECT_TRUE(near(at(*image, 50, 25), qRgb(0, 0, 255)));
    EXPECT_EQ(qAlpha(at(*image, 3, 3)), 0);
}

TEST(PictureFormats, AnIllustratorFileOpensByItsPdfData) {
    QTemporaryDir dir;
    QString why;
    const std::optional<Image> withPdf = Image::imageWithContentsOfFile(fileWith(dir, "art.ai", fx::pdf({80, 40})), &why);
    ASSERT_TRUE(withPdf) << why.toStdString();
    EXPECT_EQ(withPdf->size(), (Size{80, 40}));
    const QByteArray native = "%!PS-Adobe-3.0\n%%Creator: a drawing program\n%%BoundingBox: 0 0 80 40\n%AI5_FileFormat 3\n";
    EXPECT_FALSE(Image::imageWithContentsOfFile(fileWith(dir, "old.AI", native), &why));
    EXPECT_EQ(why, QStringLiteral("This Illustrator file was saved without PDF content."));
}

TEST(PictureFormats, PdfsThatCannotBeDrawnSayWhy) {
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"no document after the header", "%PDF-1.4\ngarbage", "damaged"},
        {"cut short", fx::pdf().left(300), "damaged"},
        {"a page too large for the pixel budget",
         fx::pdf().replace("/MediaBox [0 0 200.000000 100.000000]", "/MediaBox [0 0 14400 14400]"), "too large"},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_FALSE(Image::imageWithData(c.bytes, &why)) << c.what;
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << c.what << ": " << why.toStdString();
    }
}

TEST(PictureFormats, AnEpsIsDrawnByGhostscriptToItsBoundingBox) {
    // The high-resolution box wins; "(atend)" is looked for at the end; a DOS EPS binary
    // carries its PostScript after a header.
    const QByteArray plain = fx::eps(100, 50);
    QByteArray atEnd = plain;
    atEnd.replace("%%BoundingBox: 10 20 110 70", "%%BoundingBox: (atend)");
    atEnd.append("%%Trailer\n%%BoundingBox: 10 20 110 70\n");
    QByteArray hiRes = plain;
    hiRes.replace("%%EndComments", "%%HiResBoundingBox: 10 20 110 70\n%%EndComments");
    hiRes.replace("%%BoundingBox: 10 20 110 70", "%%BoundingBox: 0 0 200 200");
    QByteArray binary("\xC5\xD0\xD3\xC6", 4);
    const auto little = [&binary](quint32 v) {
        for (int i = 0; i < 4; ++i)
            binary.append(char(v >> (8 * i)));
    };
    little(30);
    little(quint32(plain.size()));
    for (int i = 0; i < 4; ++i)
        little(0);
    binary.append("\xFF\xFF", 2);
    binary.append(plain);
    for (const QByteArray& bytes : {plain, atEnd, hiRes, binary}) {
        QString why;
        const std::optional<Image> image = Image::imageWithData(bytes, &why);
        ASSERT_TRUE(image) << why.toStdString() << "\n" << bytes.left(120).toStdString();
        EXPECT_EQ(image->size(), (Size{100, 50}));
        EXPECT_EQ(image->pixelsWide(), 300);
        EXPECT_TRUE(near(at(*image, 20, 25), qRgb(255, 0, 0), 8));
        EXPECT_EQ(qAlpha(at(*image, 80, 25)), 0);
    }
}

TEST(PictureFormats, EpsProgramsThatPassTheirLimitsOrReachOutAreStopped) {
    // Each case is given the limits it is about and room in the others, so that its outcome
    // does not depend on how busy the machine is: only the loop meets the clock, and anything
    // else has minutes to reach its memory limit or its error.
    const PostScriptLimits quick{2000, std::int64_t(256) << 20};
    const PostScriptLimits roomy{120000, std::int64_t(256) << 20};
    struct Case {
        const char* what;
        QByteArray body;
        PostScriptLimits limits;
        const char* reason;
    } cases[] = {
        {"a loop without end", "{ } loop", quick, "longer than 2 seconds"},
        {"a file read", "(/etc/passwd) (r) file pop", roomy, "other files, devices or the network"},
        {"a file written", "(/tmp/kelvane-eps-probe) (w) file pop", roomy, "other files, devices or the network"},
        {"a pipe", "(%pipe%echo x) (r) file pop", roomy, "other files, devices or the network"},
        {"another output device", "<< /OutputFile (/tmp/kelvane-eps-probe) >> setpagedevice", roomy,
         "other files, devices or the network"},
        {"memory without end", "[ 1 1 100000 { pop 16000000 string } for ]", roomy, "memory"},
        {"an error", "1 0 div", roomy, "/undefinedresult"},
    };
    for (const Case& c : cases) {
        PostScriptLimitsScope limits(c.limits);
        QString why;
        EXPECT_FALSE(Image::imageWithData(fx::eps(100, 50, c.body), &why)) << c.what;
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << c.what << ": " << why.toStdString();
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/kelvane-eps-probe")));
    // What the limits leave alone still draws.
    PostScriptLimitsScope limits(roomy);
    EXPECT_TRUE(Image::imageWithData(fx::eps(100, 50, "1 1 100 { pop } for")));
}

TEST(PictureFormats, AnEpsThatEndsInsideItsDrawingIsRefusedAsDamaged) {
    // A drawing in the structure most programs write, whole, then cut at its middle.
    const QByteArray whole =
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: (atend)\n%%Pages: 1\n%%EndComments\n%%BeginProlog\n/r { rectfill } def\n"
        "%%EndProlog\n%%BeginSetup\n%%EndSetup\n%%Page: 1 1\n1 0 0 setrgbcolor 10 20 50 50 r\n0 0 1 setrgbcolor 60 20 50 50 r\n"
        "showpage\n%%Trailer\n%%BoundingBox: 10 20 110 70\n%%EOF\n";
    QString why;
    ASSERT_TRUE(Image::imageWithData(whole, &why)) << why.toStdString();
    const auto cutAt = [](const QByteArray& bytes, const char* mark) { return bytes.left(bytes.indexOf(mark)); };
    const auto before = [&](const char* mark) { return cutAt(whole, mark); };
    QByteArray embedded = fx::eps(100, 50);
    embedded.replace("showpage", "%%BeginDocument: inner.eps\n0 0 1 setrgbcolor 60 20 10 10 rectfill\nshowpage");
    QByteArray binary = fx::eps(100, 50);
    binary.replace("showpage", "%%BeginBinary: 5000\nabc");
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"cut in its page, before the trailer it promised", before("0 0 1 setrgbcolor")},
        {"cut before the trailer that holds its box", before("%%Trailer")},
        {"cut inside its prolog", before("%%EndProlog")},
        {"cut inside an embedded document", embedded},
        {"binary data counted past the end", binary},
        // Ghostscript finds this end itself.
        {"cut inside a procedure", cutAt(fx::eps(100, 50, "{ 0 0 1 setrgbcolor 60 20 50 50"), "\nshowpage")},
    };
    for (const Case& c : cases) {
        why.clear();
        EXPECT_FALSE(Image::imageWithData(c.bytes, &why)) << c.what;
        EXPECT_TRUE(why.startsWith(QStringLiteral("The EPS file is damaged"))) << c.what << ": " << why.toStdString();
    }
}

TEST(PictureFormats, ACancelledReadingEndsItsDrawingAndSaysSo) {
    // A limit far past the stop: only the stop can end the loop, however slow the machine.
    PostScriptLimitsScope limits({600000, std::int64_t(256) << 20});
    std::stop_source source;
    std::jthread canceller([&source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        source.request_stop();
    });
    QString why;
    EXPECT_FALSE(Image::imageWithData(fx::eps(100, 50, "{ } loop"), &why, Image::kPageDrawingScale, source.get_token()));
    EXPECT_EQ(why, kPictureCancelledError);
    // A reading asked to stop before it starts reads nothing, whatever the picture.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(4, 4, QImage::Format_ARGB32).save(&buffer, "png");
    for (const QByteArray& bytes : {fx::pdf({80, 40}), fx::eps(100, 50), png}) {
        why.clear();
        EXPECT_FALSE(Image::imageWithData(bytes, &why, Image::kPageDrawingScale, source.get_token()));
        EXPECT_EQ(why, kPictureCancelledError);
    }
}

TEST(PictureFormats, EpsFilesWithoutASizeOrTooLargeSayWhy) {
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"no bounding box", "%!PS-Adobe-3.0 EPSF-3.0\n0 0 10 10 rectfill showpage\n", "no bounding box"},
        {"an empty box", "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 10 10 40\n", "no bounding box"},
        {"a box past the pixel budget", fx::eps(30000, 30000), "too large"},
        {"a DOS header pointing past the end", QByteArray("\xC5\xD0\xD3\xC6\xFF\0\0\0\xFF\0\0\0", 12) + QByteArray(20, 0),
         "damaged"},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_FALSE(Image::imageWithData(c.bytes, &why)) << c.what;
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << c.what << ": " << why.toStdString();
    }
}

TEST(PictureFormats, PsdCompositesInEachModeDepthAndCompression) {
    const QImage sample = fx::psdSample();
    for (fx::PsdMode mode : {fx::PsdMode::Grey, fx::PsdMode::RGB, fx::PsdMode::CMYK})
        for (int depth : {8, 16})
            for (bool packBits : {false, true})
                for (bool alpha : {false, true})
                    for (int version : {1, 2}) {
                        SCOPED_TRACE(testing::Message() << "mode " << int(mode) << ", " << depth << " bits, packBits "
                                                        << packBits << ", alpha " << alpha << ", version " << version);
                        fx::PsdOptions o;
                        o.mode = mode;
                        o.depth = depth;
                        o.packBits = packBits;
                        o.alpha = alpha;
                        o.version = version;
                        QString why;
                        const std::optional<Image> image = Image::imageWithData(fx::psd(sample, o), &why);
                        ASSERT_TRUE(image) << why.toStdString();
                        ASSERT_EQ(image->pixelsWide(), 4);
                        ASSERT_EQ(image->pixelsHigh(), 3);
                        EXPECT_EQ(image->hasAlpha(), alpha);
                        const QImage px = image->cgImage().convertToFormat(QImage::Format_ARGB32);
                        const bool grey = mode == fx::PsdMode::Grey;
                        EXPECT_TRUE(near(px.pixel(0, 0), grey ? qRgb(85, 85, 85) : qRgb(255, 0, 0))) << std::hex << px.pixel(0, 0);
                        EXPECT_TRUE(near(px.pixel(2, 0), grey ? qRgb(85, 85, 85) : qRgb(0, 0, 255))) << std::hex << px.pixel(2, 0);
                        EXPECT_TRUE(near(px.pixel(3, 0), qRgb(255, 255, 255)));
                        EXPECT_TRUE(near(px.pixel(1, 2), qRgb(0, 0, 0)));
                        EXPECT_TRUE(near(px.pixel(1, 1), alpha ? qRgba(128, 128, 128, 128) : qRgb(128, 128, 128), 4))
                            << std::hex << px.pixel(1, 1);
                    }
}

TEST(PictureFormats, APsdsResolutionGivesItsSizeAndASavedSelectionIsNoTransparency) {
    fx::PsdOptions o;
    o.dpi = 144;
    o.savedSelection = true;
    const std::optional<Image> image = Image::imageWithData(fx::psd(fx::psdSample(), o));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (Size{2, 1.5}));
    EXPECT_FALSE(image->hasAlpha());
}

TEST(PictureFormats, PsdsThatCannotBeReadSayWhy) {
    const QImage sample = fx::psdSample();
    fx::PsdOptions noComposite;
    noComposite.compositeWritten = false;
    fx::PsdOptions packed;
    packed.packBits = true;
    const QByteArray good = fx::psd(sample);
    const QByteArray goodPacked = fx::psd(sample, packed);
    const auto with = [](QByteArray bytes, int at, const QByteArray& part) {
        bytes.replace(at, part.size(), part);
        return bytes;
    };
    // A header claiming 30000 × 30000 pixels, with nothing after it.
    const QByteArray huge = with(good.left(26), 14, QByteArray("\0\0\x75\x30\0\0\x75\x30", 8));
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"saved without its composite", fx::psd(sample, noComposite), "without its composite image"},
        {"indexed colours", with(good, 24, QByteArray("\0\2", 2)), "indexed colour mode"},
        {"Lab colours", with(good, 24, QByteArray("\0\x09", 2)), "Lab colour mode"},
        {"32 bits", with(good, 22, QByteArray("\0\x20", 2)), "32 bits"},
        {"a claimed size past the pixel budget", huge, "too large"},
        {"cut in its pixels", good.left(good.size() - 5), "cut short"},
        {"cut in its packed rows", goodPacked.left(goodPacked.size() - 3), "cut short"},
        {"no pixels", with(good, 14, QByteArray(8, '\0')), "no pixels"},
        {"ZIP compressed", with(good, good.size() - 4 * 3 * 3 - 2, QByteArray("\0\2", 2)), "ZIP"},
        {"an unknown version", with(good, 4, QByteArray("\0\3", 2)), "version 3"},
        {"only its signature", "8BPS", "damaged"},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_FALSE(Image::imageWithData(c.bytes, &why)) << c.what;
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << c.what << ": " << why.toStdString();
    }
}

TEST(PictureFormats, AnIconFileGivesItsLargestEntry) {
    // An icon file of three PNG entries, the largest in the middle.
    QByteArray ico("\0\0\1\0\3\0", 6);
    QList<QByteArray> pngs;
    for (int side : {16, 48, 32}) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(side == 48 ? Qt::green : Qt::red);
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "png");
        pngs << png;
    }
    quint32 offset = 6 + 16 * 3;
    const QList<int> sides{16, 48, 32};
    for (int i = 0; i < 3; ++i) {
        QByteArray entry(16, '\0');
        entry[0] = char(sides[i]);
        entry[1] = char(sides[i]);
        entry[4] = 1;
        entry[6] = 32;
        for (int k = 0; k < 4; ++k) {
            entry[8 + k] = char(quint32(pngs[i].size()) >> (8 * k));
            entry[12 + k] = char(offset >> (8 * k));
        }
        offset += quint32(pngs[i].size());
        ico += entry;
    }
    for (const QByteArray& png : pngs)
        ico += png;
    QString why;
    const std::optional<Image> image = Image::imageWithData(ico, &why);
    ASSERT_TRUE(image) << why.toStdString();
    EXPECT_EQ(image->pixelsWide(), 48);
    EXPECT_TRUE(near(image->cgImage().pixel(10, 10), qRgb(0, 255, 0)));
}

// The scales a page is drawn at for what a device shows of it: whole pixels a point up to the
// three pictures are kept with, then three times a power of two, at most 96.
TEST(PictureFormats, PagesAreDrawnAtFewScales) {
    const struct {
        double device, scale;
    } cases[] = {{0.25, 1}, {1, 1}, {1.0000000001, 1}, {1.2, 2}, {2, 2}, {2.5, 3}, {3, 3},
                 {3.1, 6},  {6, 6}, {8, 12},           {16, 24}, {96, 96}, {500, 96}};
    for (const auto& c : cases)
        EXPECT_EQ(Image::pageScaleForDevice(c.device), c.scale) << c.device;
    EXPECT_EQ(Image::pageScaleForDevice(std::nan("")), 1);
}

// A page read with fewer pixels than pictures are kept with keeps its page: it is drawn at three
// pixels a point when asked for, as the file read with them, and copies share that drawing.
TEST(PictureFormats, APageReadWithFewerPixelsGivesTheKeptOnesWhenAsked) {
    for (const QByteArray& bytes : {fx::pdf({200, 100}), fx::eps(200, 100)}) {
        const std::optional<Image> shown = Image::imageWithData(bytes, nullptr, 1);
        const std::optional<Image> kept = Image::imageWithData(bytes);
        ASSERT_TRUE(shown && kept);
        EXPECT_EQ(shown->size(), (Size{200, 100}));
        EXPECT_EQ(shown->pixelsWide(), 200);
        EXPECT_TRUE(shown->isPagePicture());
        const Image copy = *shown;
        const Image stored = copy.storedImage();
        EXPECT_EQ(stored.size(), kept->size());
        EXPECT_EQ(stored.cgImage(), kept->cgImage());
        EXPECT_EQ(shown->storedImage().cgImage().cacheKey(), stored.cgImage().cacheKey()) << "drawn once";
        EXPECT_EQ(shown->pageBitmapAtScale(3), kept->cgImage());
        // Kept already, or no page: as it is.
        EXPECT_EQ(kept->storedImage().cgImage().cacheKey(), kept->cgImage().cacheKey());
        const Image pixels(QImage(20, 10, QImage::Format_ARGB32_Premultiplied), Size{20, 10});
        EXPECT_EQ(pixels.storedImage().pixelsWide(), 20);
    }
}

// A page read with fewer pixels has its kept ones with the read, without being asked for:
// the first save then finds them ready instead of drawing the page on the main thread.
TEST(PictureFormats, APageReadWithFewerPixelsHasItsKeptOnesReadyAtOnce) {
    for (const QByteArray& bytes : {fx::pdf({200, 100}), fx::eps(200, 100)}) {
        const std::optional<Image> shown = Image::imageWithData(bytes, nullptr, 1);
        const std::optional<Image> kept = Image::imageWithData(bytes);
        ASSERT_TRUE(shown && kept);
        EXPECT_TRUE(kept->hasStoredPixels());
        EXPECT_TRUE(shown->hasStoredPixels());
        EXPECT_EQ(shown->pixelsWide(), 200) << "what the canvas shows stays as read";
        EXPECT_EQ(shown->storedImage().cgImage(), kept->cgImage());
    }
}

// A page is drawn once for each scale asked of it: read to be shown with fewer pixels than
// pictures are kept with, it is drawn once, with the kept ones, and the shown ones are those
// averaged down; saving it, copying it, or asking it for a scale up to the kept one draws
// nothing more. A larger scale is one drawing more.
TEST(PictureFormats, APageIsDrawnOnceForEachScaleAskedOfIt) {
    for (const QByteArray& bytes : {fx::pdf({200, 100}), fx::eps(200, 100)}) {
        std::mutex mutex;
        std::vector<double> drawn;
        setPageDrawingObserver([&](double scale) {
            std::lock_guard lock(mutex);
            drawn.push_back(scale);
        });
        const auto drawings = [&] {
            // A drawing started aside has ended.
            QThreadPool::globalInstance()->waitForDone();
            std::lock_guard lock(mutex);
            return drawn;
        };
        const std::optional<Image> shown = Image::imageWithData(bytes, nullptr, 1);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->pixelsWide(), 200);
        const Image copy = *shown;
        EXPECT_EQ(copy.storedImage().pixelsWide(), 600);
        EXPECT_EQ(shown->storedImage().cgImage().cacheKey(), copy.storedImage().cgImage().cacheKey());
        EXPECT_EQ(shown->pageBitmapAtScale(3).width(), 600);
        EXPECT_EQ(shown->pageBitmapAtScale(2).width(), 400);
        EXPECT_EQ(shown->pageBitmapAtScale(1), shown->cgImage());
        EXPECT_EQ(drawings(), std::vector<double>{Image::kPageDrawingScale});
        EXPECT_EQ(shown->pageBitmapAtScale(6).width(), 1200);
        EXPECT_EQ(drawings(), (std::vector<double>{Image::kPageDrawingScale, 6}));
        setPageDrawingObserver(nullptr);
    }
}

// An EPS page drawn below the kept scale is drawn without Ghostscript's antialiasing, finer, and
// averaged down: it looks as the page drawn antialiased at the kept scale and averaged down does.
TEST(PictureFormats, AnEpsDrawnSmallLooksAsItsAntialiasedDrawing) {
    if (QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty())
        GTEST_SKIP() << "Ghostscript is not installed";
    QByteArray curves;
    for (int i = 0; i < 12; ++i)
        curves += QByteArray::number(0.08 * i) + " 0.3 0.7 setrgbcolor newpath " + QByteArray::number(12 + 7 * i) +
                  " 22 moveto 40 90 80 10 " + QByteArray::number(105 - 3 * i) +
                  " 66 curveto closepath gsave fill grestore 0 setgray 0.7 setlinewidth stroke\n";
    const QByteArray bytes = fx::eps(100, 50, curves);
    const std::optional<Image> small = Image::imageWithData(bytes, nullptr, 1);
    const std::optional<Image> kept = Image::imageWithData(bytes);
    ASSERT_TRUE(small && kept);
    const QImage a = small->cgImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = kept->cgImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(a.size(), QSize(100, 50));
    ASSERT_EQ(b.size(), QSize(300, 150));
    double sum = 0;
    int partly = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            int mean[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < 3; ++dy)
                for (int dx = 0; dx < 3; ++dx) {
                    const QRgb q = b.pixel(3 * x + dx, 3 * y + dy);
                    mean[0] += qRed(q), mean[1] += qGreen(q), mean[2] += qBlue(q), mean[3] += qAlpha(q);
                }
            const QRgb p = a.pixel(x, y);
            const int got[4] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
            for (int k = 0; k < 4; ++k)
                sum += (got[k] - mean[k] / 9.0) * (got[k] - mean[k] / 9.0);
            partly += qAlpha(p) > 0 && qAlpha(p) < 255;
        }
    const double psnr = 10 * std::log10(255.0 * 255.0 / (sum / (4.0 * 100 * 50)));
    EXPECT_GT(psnr, 26);
    EXPECT_GT(partly, 20) << "the edges are antialiased";
}
