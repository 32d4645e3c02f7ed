// PDF pages drawn by kelvane-page in a process of its own: what it reports, and hostile
// documents that would hold or exhaust the application, each ended within its limits with a
// reason, nothing opened or launched, and the application's own memory left as it was.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <limits>
#include <stop_token>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "platform/cg/Image.h"
#include "platform/cg/PagePictures.h"
#include "platform/cg/PageProgram.h"
#include "support/HostilePdf.h"
#include "support/PictureFixtures.h"

using namespace cg;
namespace fx = picturefixtures;
namespace hp = hostilepdf;

namespace {

// Puts drawing limits in force for one scope. The old ones are saved in the initialiser list,
// before the body replaces them, and the destructor restores them even when a failed ASSERT
// returns early or a loop moves on with `continue`. Nested scopes unwind in the right order.
class LimitsScope {
public:
    explicit LimitsScope(PageDrawingLimits limits) : saved_(pageDrawingLimits()) { setPageDrawingLimits(limits); }
    ~LimitsScope() { setPageDrawingLimits(saved_); }

private:
    PageDrawingLimits saved_;
};

// Resets the mark of the most memory this process has held; false where the system keeps none.
bool resetPeakMemory() {
    // Linux takes "5" written here as the order to bring the peak resident size down to the
    // current one.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The most memory this process has held since the mark was reset.
std::optional<qint64> peakMemoryBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The line reads like "VmHWM:   12345 kB": the six characters of the label are dropped, the
    // first word left is the number, and 12345 × 1024 gives 12641280 bytes. A system without that
    // line gives no value.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
    return std::nullopt;
}

// Translucent curves and gradients over a transparent page, cut to a trim box when `trimmed`:
// pixels of every opacity, some only partly covered.
QByteArray translucentArt(bool trimmed) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QSizeF(120, 80), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dots per inch one painter unit is one point, so the coordinates below span the 120 ×
    // 80 page exactly.
    writer.setResolution(72);
    QPainter p(&writer);
    p.setRenderHint(QPainter::Antialiasing);
    // The fixed seed repeats the same sequence of numbers, so a failure can be reproduced.
    QRandomGenerator random(5);
    for (int i = 0; i < 40; ++i) {
        QPainterPath path;
        path.moveTo(random.bounded(120.0), random.bounded(80.0));
        for (int k = 0; k < 3; ++k)
            path.cubicTo(random.bounded(120.0), random.bounded(80.0), random.bounded(120.0), random.bounded(80.0),
                         random.bounded(120.0), random.bounded(80.0));
        QLinearGradient g(0, 0, 120, 80);
        g.setColorAt(0, QColor::fromHsv(random.bounded(360), 200, 230, random.bounded(256)));
        g.setColorAt(1, QColor::fromHsv(random.bounded(360), 200, 230, random.bounded(256)));
        // Odd paths get the gradient and even ones a flat colour, with alpha anywhere from 0 to
        // 255.
        p.setBrush(i % 2 ? QBrush(g) : QBrush(QColor::fromHsv(random.bounded(360), 180, 220, random.bounded(256))));
        p.setPen(QPen(QColor::fromHsv(random.bounded(360), 255, 120, 90), 1.5));
        p.drawPath(path);
    }
    // Ending the painter writes the rest of the document; before that `bytes` is not yet a whole
    // PDF to edit.
    p.end();
    // The box runs from (10, 5) to (95, 70), which makes the page 85 × 65 points, the size the
    // pixel comparison expects of trimmed art.
    if (trimmed)
        bytes.replace("/MediaBox", "/TrimBox [10 5 95 70] /MediaBox");
    return bytes;
}

// A 200 x 100 point PDF page written as "page.pdf" into `dir`; its path, empty when it could
// not be written.
QString writtenPage(const QTemporaryDir& dir) {
    // `file` closes as the function returns, so the document is flushed to disk before the path
    // reaches another process.
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(fx::pdf({200, 100})) < 0)
        return {};
    return path;
}

} // namespace

TEST(PdfPicture, TheProgramTellsThePageSizeAndDrawsItAsAPng) {
    const QString program = pageProgramPath();
    ASSERT_FALSE(program.isEmpty()) << "kelvane-page is built with the picture library";
    QProcess size;
    size.start(program, {QStringLiteral("--size")});
    size.write(fx::pdf({200, 100}));
    // The program learns where the document ends from the end of its input; left open, it could
    // wait for more until the timeout.
    size.closeWriteChannel();
    ASSERT_TRUE(size.waitForFinished(60000));
    EXPECT_EQ(size.exitCode(), 0);
    EXPECT_EQ(size.readAllStandardOutput().trimmed(), QByteArray("200 100"));

    QTemporaryDir dir;
    const QString path = writtenPage(dir);
    ASSERT_FALSE(path.isEmpty());
    QProcess draw;
    draw.start(program, {QStringLiteral("--scale=2"), path});
    ASSERT_TRUE(draw.waitForFinished(60000));
    EXPECT_EQ(draw.exitCode(), 0);
    const QImage png = QImage::fromData(draw.readAllStandardOutput(), "png");
    // 200 × 100 points at two pixels a point. The page's own size travels as text in the PNG,
    // since the pixels alone do not tell the scale.
    EXPECT_EQ(png.size(), QSize(400, 200));
    EXPECT_EQ(png.text(QStringLiteral("Points")), QStringLiteral("200 100"));

    // A scale past any budget is brought within it, at once.
    QProcess huge;
    huge.start(program, {QStringLiteral("--scale=1e300"), QStringLiteral("--max-bytes=4000000"),
                         QStringLiteral("--max-side=1000"), path});
    ASSERT_TRUE(huge.waitForFinished(60000));
    EXPECT_EQ(huge.exitCode(), 0);
    const QImage fitted = QImage::fromData(huge.readAllStandardOutput(), "png");
    // The side limit is the tighter one here: a 2:1 page 1000 pixels wide takes 1000 × 500 × 4 =
    // 2000000 bytes, half of what is allowed.
    EXPECT_LE(fitted.width(), 1000);
    // Widened before multiplying, so the product cannot overflow an `int`.
    EXPECT_LE(qint64(fitted.width()) * fitted.height() * 4, 4000000);
}

TEST(PdfPicture, HostileDocumentsEndWithinTheirLimitsWithAReason) {
    QTemporaryDir dir;
    // A named pipe: a reader that opened it would wait for a writer for ever.
    const QByteArray pipe = dir.filePath(QStringLiteral("pipe")).toLocal8Bit();
    ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
    // The marker file: it appears only if something runs the script, so its absence at the end
    // shows that no launch action was followed.
    const QString launched = dir.filePath(QStringLiteral("launched"));
    const QByteArray script = dir.filePath(QStringLiteral("launch.sh")).toLocal8Bit();
    {
        // The inner block closes the script before any document is drawn. It is made executable so
        // that a launch, if tried, would really leave the marker.
        QFile f(QString::fromLocal8Bit(script));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ntouch '" + launched.toLocal8Bit() + "'\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Listens on a free local port, so that following either link in the document would show up as
    // a connection.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(server.serverPort()) + "/";
    // The list position is the object's number: 1 the catalog, 3 the page, 5 the image, 6 the
    // link. Launches hang on opening the document and the page, web addresses on closing the
    // document and on a link over the whole page. The content paints a red square and then asks
    // for /Far, whose data are said to be in the named pipe, so the drawing has a real occasion to
    // open it.
    const QByteArray reachingOut =
        hp::pdfOf({"<< /Type /Catalog /Pages 2 0 R /OpenAction << /S /Launch /F (" + script + ") >> /AA << /WC << /S /URI /URI (" +
                   url + ") >> >> >>",
               "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Annots [6 0 R]"
               " /Resources << /XObject << /Far 5 0 R >> >> /AA << /O << /S /Launch /F (" + script + ") >> >> >>",
               hp::streamObject("", "1 0 0 rg 0 0 100 100 re f q 50 0 0 50 100 0 cm /Far Do Q"),
               "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8"
               " /Length 0 /F (" + pipe + ") >>\nstream\n\nendstream",
               "<< /Type /Annot /Subtype /Link /Rect [0 0 200 100] /A << /S /URI /URI (" + url + ") >> >>"});
    const QByteArray loopingTree = hp::pageTreeContainingItself();
    const QByteArray bomb = hp::inflationBomb();
    const QByteArray crowded = hp::millionsOfObjects();

    // Milliseconds first, then bytes. The seconds quoted in the expected reasons follow from these
    // numbers, so the two must change together.
    const PageDrawingLimits quick{2000, std::int64_t(512) << 20};
    // Long enough for any machine to reach the memory limit first.
    const PageDrawingLimits roomy{120000, std::int64_t(384) << 20};
    struct Case {
        const char* what;
        QByteArray bytes;
        PageDrawingLimits limits;
        QStringList reasons;  // any of them; none when the page is drawn
    } cases[] = {
        {"a page tree that contains itself", loopingTree, quick,
         {QStringLiteral("The PDF picture took longer than 2 seconds to draw and was stopped.")}},
        {"an inflation bomb", bomb, roomy,
         {QStringLiteral("The PDF picture passed the memory allowed to draw it and was stopped.")}},
        // Stopped either way: by its memory on a fast machine, by the clock on a slow one.
        {"a page of millions of objects", crowded, roomy,
         {QStringLiteral("The PDF picture passed the memory allowed to draw it and was stopped."),
          QStringLiteral("The PDF picture took longer than 120 seconds to draw and was stopped.")}},
        {"an empty page box", hp::onePage("/MediaBox [0 0 0 0]"), quick,
         {QStringLiteral("The PDF page's box is empty, so its size is unknown.")}},
        {"actions and a stream in another file", reachingOut, roomy, {}},
    };
    // Marked after the hostile documents are built, so that their own bytes count in `before` and
    // only growth while drawing is measured.
    const bool marked = resetPeakMemory();
    const std::optional<qint64> before = peakMemoryBytes();
    for (const Case& c : cases) {
        // Made anew for each case, and undone at the end of the round.
        LimitsScope limits(c.limits);
        QString why;
        const std::optional<Image> image = Image::imageWithData(c.bytes, &why);
        // No reasons means the page must be drawn: its actions and its missing stream are passed
        // over, not treated as errors.
        if (c.reasons.isEmpty()) {
            EXPECT_TRUE(image) << c.what << ": " << why.toStdString();
            continue;
        }
        EXPECT_FALSE(image) << c.what;
        // The whole message has to match, so being stopped by the wrong limit counts as a failure.
        EXPECT_TRUE(c.reasons.contains(why)) << c.what << ": " << why.toStdString();
    }
    EXPECT_FALSE(QFile::exists(launched)) << "nothing is launched";
    // No event loop runs here, so the server is polled once, with no waiting, to notice a
    // connection that has already arrived.
    EXPECT_FALSE(server.hasPendingConnections() || server.waitForNewConnection(0)) << "nothing is fetched";
    // The documents grew the drawing processes, not this one (a page's pixels are kilobytes).
    const std::optional<qint64> after = peakMemoryBytes();
    if (marked && before && after) {
        // The memory case lets its drawing reach 384 MB; had the document been expanded in this
        // process, the growth would go far beyond 64 MB.
        EXPECT_LT(*after - *before, qint64(64) << 20);
    }
}

TEST(PdfPicture, ACancelledDrawingEndsItsProgram) {
    // Only the stop can end this drawing, whatever the machine's speed.
    LimitsScope limits({600000, std::int64_t(512) << 20});
    const QByteArray loopingTree = hp::pageTreeContainingItself();
    std::stop_source source;
    // Declared after `source`, which it captures by reference, so it is destroyed and joined
    // first. The pause lets the drawing get under way, so that the stop meets a program at work.
    std::jthread canceller([&source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        source.request_stop();
    });
    QString why;
    EXPECT_FALSE(Image::imageWithData(loopingTree, &why, Image::kPageDrawingScale, source.get_token()));
    // The cancellation has its own message, distinct from those for time and memory.
    EXPECT_EQ(why, kPictureCancelledError);
}

TEST(PdfPicture, ThePixelsHandedOverAreThoseOfThePng) {
    // The application takes the program's pixels as they are; they are the ones a PNG of the
    // page gives, premultiplied, to the byte.
    const QString program = pageProgramPath();
    ASSERT_FALSE(program.isEmpty());
    // Wide enough never to shrink these pages: the largest, 360 × 240 pixels, takes 345600 bytes.
    // The PNG run is given no budget, so a reduction on one side alone would make the sizes
    // differ.
    const PixelBudget budget{std::int64_t(256) << 20, 32768};
    for (const bool trimmed : {false, true}) {
        const QByteArray art = translucentArt(trimmed);
        for (const double scale : {1.0, 3.0}) {
            QProcess png;
            // "-" takes the document from standard input instead of a named file.
            png.start(program, {QStringLiteral("--scale=%1").arg(scale), QStringLiteral("-")});
            png.write(art);
            png.closeWriteChannel();
            ASSERT_TRUE(png.waitForFinished(60000));
            QImage expected = QImage::fromData(png.readAllStandardOutput(), "png");
            ASSERT_FALSE(expected.isNull());
            // PNG keeps colours unmultiplied by their alpha, so they are converted to the form
            // handed over before the bytes are compared.
            expected.convertTo(QImage::Format_ARGB32_Premultiplied);

            QString why;
            const std::optional<PagePicture> page = drawPdfPage(art, scale, budget, &why);
            ASSERT_TRUE(page) << why.toStdString();
            ASSERT_EQ(page->bitmap.format(), QImage::Format_ARGB32_Premultiplied);
            ASSERT_EQ(page->bitmap.size(), expected.size()) << "trimmed " << trimmed << ", scale " << scale;
            EXPECT_EQ(page->bitmap, expected) << "trimmed " << trimmed << ", scale " << scale;
            // Trimmed, 95 - 10 by 70 - 5; otherwise the full page as written.
            EXPECT_EQ(page->points, trimmed ? (Size{85, 65}) : (Size{120, 80}));
            EXPECT_TRUE(page->bitmap.textKeys().isEmpty());
        }
    }
}

TEST(PdfPicture, PixelsWhoseHeaderLiesAreRefused) {
    const PixelBudget budget{3000000, 1000};
    // `sizes`: the pixels' width and height, the page's in points.
    const auto handedOver = [](const QByteArray& sizes, qsizetype bytes) {
        const QByteArray header = "kelvane-page-pixels " + sizes;
        return header.leftJustified(PagePixelsHeader::kBytes - 1, ' ', true) + '\n' + QByteArray(bytes, '\x7f');
    };
    // Pixels of 4 × 2, a page of 4 × 2 points asked at one pixel a point.
    const QByteArray truthful = handedOver("4 2 4 2", 32);
    const std::optional<PagePicture> read = readPageProgramPixels(truthful, 1, budget);
    ASSERT_TRUE(read) << "the header that tells the truth is read";
    EXPECT_EQ(read->bitmap.size(), QSize(4, 2));
    // The last pixel of the last row, so the rows are known to be read to their end.
    EXPECT_EQ(read->bitmap.pixel(3, 1), qRgba(0x7f, 0x7f, 0x7f, 0x7f));
    EXPECT_EQ(read->points, (Size{4, 2}));

    QByteArray noLineEnd = truthful;
    noLineEnd[PagePixelsHeader::kBytes - 1] = ' ';
    QByteArray otherName = truthful;
    otherName.replace("kelvane-page-pixels", "kelvane-page-picture");
    // Sizes are chosen so that other checks would let them by. 1001 × 1 brings its 4004 bytes,
    // within the budget, and breaks only the side limit; 1000 × 1000 has permitted sides but needs
    // 4000000 bytes. -4 × -2 multiplies to a plausible 8 pixels, so the sign itself must be
    // checked. The two largest sides multiply to 1 in 32 bits, and their byte count passes the
    // signed 64-bit range.
    struct Case {
        const char* what;
        QByteArray output;
        double scale = 1;
    } cases[] = {
        {"nothing", {}},
        {"a PNG", QByteArray("\x89PNG\r\n\x1a\n").leftJustified(200, '\0')},
        {"a header cut short", truthful.left(PagePixelsHeader::kBytes - 1)},
        {"a header not ended", noLineEnd},
        {"another header", otherName},
        {"fewer bytes than its pixels", truthful.chopped(1)},
        {"more bytes than its pixels", truthful + 'x'},
        {"no pixels", handedOver("0 2 4 2", 0)},
        {"a negative size", handedOver("-4 -2 4 2", 32)},
        {"a size that is no number", handedOver("4 2x 4 2", 32)},
        {"a side past the budget's", handedOver("1001 1 1001 1", 4004)},
        {"more bytes than the budget", handedOver("1000 1000 1000 1000", 4000000)},
        {"sides whose product overflows", handedOver("2147483647 2147483647 4 2", 0)},
        {"more pixels than the page has at its scale", handedOver("4 2 2 1", 32)},
        {"more pixels than the page has at the scale asked", truthful, 0.5},
        {"points that are not finite", handedOver("4 2 inf 2", 32)},
        {"points that are not a number", handedOver("4 2 nan 2", 32)},
        {"no points", handedOver("4 2 0 2", 32)},
        {"a scale that is not finite", truthful, std::numeric_limits<double>::infinity()},
    };
    // In the scale cases the header is consistent with its bytes: 4 × 2 points at 0.5 allow 2 × 1
    // pixels, so 4 × 2 is refused by the scale asked alone.
    for (const Case& c : cases)
        EXPECT_FALSE(readPageProgramPixels(c.output, c.scale, budget)) << c.what;
}

TEST(PdfPicture, AWaitingProgramTakesItsOptionsFromItsInputAndNoFile) {
    const QString program = pageProgramPath();
    ASSERT_FALSE(program.isEmpty());
    QTemporaryDir dir;
    const QString path = writtenPage(dir);
    ASSERT_FALSE(path.isEmpty());
    // A request is one line of options, with the document right behind it. The file named in the
    // second case exists and is a good PDF, so its refusal is about naming a file at all. In the
    // third, a proper request follows too many spaces and comes too late to count.
    struct Case {
        const char* what;
        QByteArray input;
        int exit;
        QByteArray output;
    } cases[] = {
        {"the size asked for", "--size\n" + fx::pdf({200, 100}), 0, "200 100\n"},
        {"a file named", "--size " + path.toLocal8Bit() + "\n", int(PageProgramExit::Usage), {}},
        {"a request past its length", QByteArray(kPageProgramMaxRequestBytes + 10, ' ') + "--size\n" + fx::pdf(),
         int(PageProgramExit::Usage), {}},
        // What the application's end leaves: its input closed before any request.
        {"no request", {}, int(PageProgramExit::Usage), {}},
        {"a request cut short", "--si", int(PageProgramExit::Usage), {}},
    };
    for (const Case& c : cases) {
        QProcess waiting;
        waiting.start(program, {QString::fromLatin1(kPageProgramRequestOption)});
        ASSERT_TRUE(waiting.waitForStarted(60000)) << c.what;
        waiting.write(c.input);
        // Marks the end of the input, which the last two cases depend on: the program must give up
        // on an unfinished request instead of waiting for the rest.
        waiting.closeWriteChannel();
        ASSERT_TRUE(waiting.waitForFinished(60000)) << c.what;
        // Checked apart from the exit code, which means nothing after a crash.
        EXPECT_EQ(waiting.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(waiting.exitCode(), c.exit) << c.what;
        // The refused requests expect empty output, so nothing may be printed there before the
        // program gives up.
        EXPECT_EQ(waiting.readAllStandardOutput(), c.output) << c.what;
    }
}
