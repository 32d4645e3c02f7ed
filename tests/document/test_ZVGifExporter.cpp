// The GIF exporter: sizes, fitting and offsets, delays, tables, progress, completion and its
// errors, cancellation, the one-second minimum on a clock of the test's, and what ImageMagick's
// identify reads in the files.
#include "document/ZVGifExporter.h"
#include "support/ExternalTool.h"
#include "support/ImagePsnr.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Exports coloured test pictures to GIF files and checks the callbacks, the folder and the frames
// that ImageMagick's identify reads back. A picture takes its hues from a seed, so frames of one
// export differ while the same seed gives the same picture again. The fixture replaces the
// exporter's clock with a counter, which makes the one-second minimum measurable without waiting.
// Progress and completions add up in the fixture and are not cleared between runs, so a test that
// exports twice counts across both.
cg::Image gifPicture(int w, int h, int seed) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromHsv((seed * 37) % 360, 160, 230));
    QPainter p(&image);
    p.setBrush(QColor::fromHsv((seed * 37 + 120) % 360, 200, 120));
    p.drawEllipse(QRect(w / 5, h / 5, w / 2, h / 2));
    return cg::Image(image);
}

// The field order follows the format string given to identify, and the expected values below are
// filled in by it. The delay is in hundredths of a second, the unit GIF uses.
struct GifFrameInfo {
    int width, height, delay, x, y;
};

// What identify reads: one line per frame, "width height delay x y".
std::vector<GifFrameInfo> identifyFrames(const QString& identify, const QString& path) {
    const auto run = testtools::runTool(identify, {QStringLiteral("-format"), QStringLiteral("%w %h %T %X %Y\\n"), path});
    std::vector<GifFrameInfo> out;
    for (const QByteArray& line : run.out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(' ');
        // The piece after the last line end is empty and lacks the five fields, so it adds no
        // frame; a tool that printed nothing gives an empty list.
        if (f.size() == 5)
            out.push_back({f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt()});
    }
    return out;
}

class GifExporterTest : public ::testing::Test {
protected:
    GifExporterTest() {
        // Waiting moves the clock by the time asked for and returns at once. A negative wait is
        // added to waited but does not turn the clock back.
        exporter.setClock([this] { return now; }, [this](double seconds) {
            waited += seconds;
            now += std::max(0.0, seconds);
        });
    }
    void run(const std::vector<cg::Image>& images, const QString& path, double fps = 10) {
        exporter.exportToGifWithImages(
            images, path, fps, [this](double f) { progress.push_back(f); },
            [this](const ns::Dictionary&, const ns::Error& e) {
                ++completions;
                error = e;
            });
    }
    // Looks in the folder itself, hidden files included, for the ".part" names of unfinished
    // exports.
    QStringList leftovers() const {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part"));
    }

    ZVGifExporter exporter;
    QTemporaryDir dir;
    double now = 100;
    double waited = 0;
    std::vector<double> progress;
    int completions = 0;
    ns::Error error;
};

TEST_F(GifExporterTest, TenFramesOfOneSize) {
    KELVANE_REQUIRE_TOOL(identify, "identify", "imagemagick");
    std::vector<cg::Image> images;
    for (int i = 0; i < 10; ++i)
        images.push_back(gifPicture(200, 150, i));
    const QString path = dir.filePath(QStringLiteral("ten.gif"));
    run(images, path);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(error.isSet());
    // Ten frames give nine reports, 0.1 to 0.9: the last frame is announced by the completion, not
    // by a progress of 1.
    ASSERT_EQ(progress.size(), 9u);
    for (int i = 1; i <= 9; ++i)
        EXPECT_DOUBLE_EQ(progress[i - 1], i / 10.0);
    // The test clock stands still while frames are encoded, so the whole second has to come from
    // waiting.
    EXPECT_NEAR(waited, 1.0, 1e-9) << "an export lasts at least one second";
    const auto frames = identifyFrames(identify, path);
    ASSERT_EQ(frames.size(), 10u);
    for (const auto& f : frames) {
        EXPECT_EQ(f.width, 200);
        EXPECT_EQ(f.height, 150);
        // At 10 frames a second a frame lasts 100 / 10 = 10 hundredths.
        EXPECT_EQ(f.delay, 10);
        EXPECT_EQ(f.x, 0);
        EXPECT_EQ(f.y, 0);
    }
    EXPECT_TRUE(leftovers().isEmpty());
}

// Fitting keeps the proportions and does not enlarge. In a 200 × 200 canvas, 400 × 200 is halved
// to 200 × 100 and sits (200 - 100) / 2 = 50 down; 100 × 400 becomes 50 × 200, 75 from the left;
// 100 × 100 keeps its size, 50 from the left and top.
TEST_F(GifExporterTest, LaterFramesAreShrunkToFitAndCentred) {
    struct Case {
        const char* what;
        int w, h;
        // Its delay of 20 belongs to the export at 5 frames a second below; the direct calls do
        // not compare it.
        GifFrameInfo expected;
    };
    const std::vector<Case> cases = {
        {"larger: shrunk", 400, 200, {200, 100, 20, 0, 50}},
        {"smaller: kept and centred", 100, 100, {100, 100, 20, 50, 50}},
        {"same size", 200, 200, {200, 200, 20, 0, 0}},
        {"taller", 100, 400, {50, 200, 20, 75, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const cg::GifImageFrame frame = exporter.imageFrameFromImage(gifPicture(c.w, c.h, 1), 200, 200);
        EXPECT_EQ(frame.pixelSource().width(), c.expected.width);
        EXPECT_EQ(frame.pixelSource().height(), c.expected.height);
        EXPECT_EQ(frame.xOffset(), c.expected.x);
        EXPECT_EQ(frame.yOffset(), c.expected.y);
    }
    KELVANE_REQUIRE_TOOL(identify, "identify", "imagemagick");
    // The first image sets the canvas for those after it, hence the extra 200 × 200 picture here
    // and the i + 1 below.
    std::vector<cg::Image> images{gifPicture(200, 200, 0)};
    for (const Case& c : cases)
        images.push_back(gifPicture(c.w, c.h, 2));
    const QString path = dir.filePath(QStringLiteral("fit.gif"));
    run(images, path, 5);
    const auto frames = identifyFrames(identify, path);
    ASSERT_EQ(frames.size(), 5u);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(frames[i + 1].width, cases[i].expected.width);
        EXPECT_EQ(frames[i + 1].height, cases[i].expected.height);
        EXPECT_EQ(frames[i + 1].delay, 20);
        EXPECT_EQ(frames[i + 1].x, cases[i].expected.x);
        EXPECT_EQ(frames[i + 1].y, cases[i].expected.y);
    }
}

TEST_F(GifExporterTest, OneImageAndNoImage) {
    const QString none = dir.filePath(QStringLiteral("none.gif"));
    // An empty list is a silent return without file, progress or completion, so a caller must not
    // wait for one.
    run({}, none);
    EXPECT_FALSE(QFile::exists(none));
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(progress.empty());

    const QString one = dir.filePath(QStringLiteral("one.gif"));
    run({gifPicture(40, 30, 0)}, one);
    EXPECT_TRUE(QFile::exists(one));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(progress.empty());
    KELVANE_REQUIRE_TOOL(identify, "identify", "imagemagick");
    EXPECT_EQ(identifyFrames(identify, one).size(), 1u);
}

TEST_F(GifExporterTest, CancellingKeepsThePreviousFileAndCallsNoCompletion) {
    const QString path = dir.filePath(QStringLiteral("kept.gif"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous");
    }
    std::vector<cg::Image> images;
    for (int i = 0; i < 8; ++i)
        images.push_back(gifPicture(64, 48, i));
    exporter.exportToGifWithImages(
        images, path, 10,
        [&](double f) {
            progress.push_back(f);
            // Cancels from inside the third report. No fourth one comes, although five of the
            // eight pictures remain, so the request is noticed before the next report.
            if (progress.size() == 3)
                exporter.cancelExport();
        },
        [&](const ns::Dictionary&, const ns::Error&) { ++completions; });
    EXPECT_EQ(progress.size(), 3u);
    EXPECT_EQ(completions, 0);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("previous"));
    EXPECT_TRUE(leftovers().isEmpty());

    // The next export is not cancelled by the last one's request.
    run(images, path);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(error.isSet());
}

TEST_F(GifExporterTest, ErrorsReachTheCompletionAndMissingBlocksAreAllowed) {
    run({gifPicture(20, 20, 0), gifPicture(20, 20, 1)}, dir.filePath(QStringLiteral("no/such/folder/x.gif")));
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(error.isSet());
    EXPECT_TRUE(error.description.contains(QStringLiteral("x.gif")));
    // A failure is reported at once; the one-second minimum does not hold it back.
    EXPECT_DOUBLE_EQ(waited, 0);

    // A path that is a folder: reported, and the folder stays as it was.
    const QString folder = dir.filePath(QStringLiteral("taken.gif"));
    ASSERT_TRUE(QDir().mkpath(folder));
    run({gifPicture(20, 20, 0), gifPicture(20, 20, 1)}, folder);
    // Counted from the start of the test: one for the missing folder and one for this.
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(error.isSet());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(leftovers().isEmpty());

    const QString path = dir.filePath(QStringLiteral("quiet.gif"));
    // Both callbacks are null, here for an export that works and in the last call for one that
    // fails; that one passes simply by returning.
    exporter.exportToGifWithImages({gifPicture(20, 20, 0), gifPicture(20, 20, 1)}, path, 10, nullptr, nullptr);
    EXPECT_TRUE(QFile::exists(path));
    exporter.exportToGifWithImages({gifPicture(20, 20, 0)}, dir.filePath(QStringLiteral("no/x.gif")), 10, nullptr, nullptr);
}

TEST_F(GifExporterTest, ARefusedWriteKeepsThePreviousFile) {
    const QString path = dir.filePath(QStringLiteral("locked.gif"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous");
    }
    {
        testing_support::ReadOnlyFolder readOnly(dir.path());
        ASSERT_TRUE(readOnly.refusesWrites());
        run({gifPicture(20, 20, 0), gifPicture(20, 20, 1)}, path);
    }
    // The refusal must arrive as an error through a single completion, and the old bytes must
    // still be there afterwards.
    EXPECT_TRUE(error.isSet());
    EXPECT_EQ(completions, 1);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("previous"));
}

// A flat design: a red card with a 1-point black border and black 16-point text.
QImage flatCard() {
    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(220, 30, 40));
    // A pen of width 1 centred on 20.5 covers exactly the pixel from 20 to 21. On whole
    // coordinates antialiasing would spread it over two half-dark pixels, with no solid black
    // border left to look for.
    p.drawRect(QRectF(20.5, 20.5, 359, 259));
    QFont font(QStringLiteral("DejaVu Sans"));
    // Set in pixels, so the text size does not depend on the image's resolution.
    font.setPixelSize(16);
    p.setFont(font);
    p.drawText(QRectF(40, 40, 320, 220), Qt::TextWordWrap,
               QStringLiteral("Small dark text on a flat card keeps its colour in every frame of the GIF."));
    return image;
}

// Thin lines and small text are a few pixels among many: the colour table, cut from every
// pixel, keeps their colours, and the GIF shows the card as ImageMagick's GIF of it does.
TEST_F(GifExporterTest, SmallDarkDetailsOfAFlatFrameKeepTheirColour) {
    const QImage card = flatCard();
    const QString path = dir.filePath(QStringLiteral("card.gif"));
    run({cg::Image(card)}, path);
    ASSERT_FALSE(error.isSet()) << error.description.toStdString();
    const QImage gif = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(gif.size(), card.size());
    const double ours = testimages::rgbPsnr(card, gif);
    // With a peak of 255, 45 dB means a root mean square error of about 1.4 levels.
    EXPECT_GT(ours, 45.0);
    // Every pixel that is dark in the picture (the text's strokes, the border) keeps its
    // colour in the GIF: not dropped into the card's red, not turned blue.
    const testimages::DarkPixels pixels = testimages::darkPixelsKept(card, gif);
    // Makes sure there is enough dark to judge; with none, the next line would compare 0 with 0.
    ASSERT_GT(pixels.dark, 500);
    EXPECT_EQ(pixels.kept, pixels.dark);

    KELVANE_REQUIRE_TOOL(convert, "convert", "imagemagick");
    const QString png = dir.filePath(QStringLiteral("card.png")), theirs = dir.filePath(QStringLiteral("magick.gif"));
    ASSERT_TRUE(card.save(png));
    ASSERT_EQ(testtools::runTool(convert, {png, theirs}).exitCode, 0);
    const double magick = testimages::rgbPsnr(card, QImage(theirs).convertToFormat(QImage::Format_RGB32));
    // The exporter may fall short of ImageMagick's own GIF by 1 dB at most.
    EXPECT_GE(ours, magick - 1.0) << "ImageMagick's GIF: " << magick << " dB";
}

// The fixture's clock has moved on between the two exports, so equal bytes also rule out a time
// taken from it.
TEST_F(GifExporterTest, TheSameFramesGiveTheSameBytes) {
    std::vector<cg::Image> images;
    for (int i = 0; i < 12; ++i)
        images.push_back(gifPicture(90, 70, i));
    const QString a = dir.filePath(QStringLiteral("a.gif")), b = dir.filePath(QStringLiteral("b.gif"));
    run(images, a);
    run(images, b);
    QFile fa(a), fb(b);
    // Both files must open, or two empty reads would count as equal.
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    EXPECT_EQ(fa.readAll(), fb.readAll());
}

} // namespace
