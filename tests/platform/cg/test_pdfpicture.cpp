// PDF pages drawn by kelvane-page in a process of its own: what it reports, and hostile
// documents that would hold or exhaust the application, each ended within its limits with a
// reason, nothing opened or launched, and the application's own memory left as it was.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "platform/cg/Image.h"
#include "platform/cg/PagePictures.h"
#include "support/HostilePdf.h"
#include "support/PictureFixtures.h"

using namespace cg;
namespace fx = picturefixtures;
namespace hp = hostilepdf;

namespace {

class LimitsScope {
public:
    explicit LimitsScope(PageDrawingLimits limits) : saved_(pageDrawingLimits()) { setPageDrawingLimits(limits); }
    ~LimitsScope() { setPageDrawingLimits(saved_); }

private:
    PageDrawingLimits saved_;
};

// Resets the mark of the most memory this process has held; false where the system keeps none.
bool resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// The most memory this process has held since the mark was reset.
std::optional<qint64> peakMemoryBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong() * 1024;
    return std::nullopt;
}

} // namespace

TEST(PdfPicture, TheProgramTellsThePageSizeAndDrawsItAsAPng) {
    const QString program = pageProgramPath();
    ASSERT_FALSE(program.isEmpty()) << "kelvane-page is built with the picture library";
    QProcess size;
    size.start(program, {QStringLiteral("--size")});
    size.write(fx::pdf({200, 100}));
    size.closeWriteChannel();
    ASSERT_TRUE(size.waitForFinished(60000));
    EXPECT_EQ(size.exitCode(), 0);
    EXPECT_EQ(size.readAllStandardOutput().trimmed(), QByteArray("200 100"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(fx::pdf({200, 100}));
    file.close();
    QProcess draw;
    draw.start(program, {QStringLiteral("--scale=2"), path});
    ASSERT_TRUE(draw.waitForFinished(60000));
    EXPECT_EQ(draw.exitCode(), 0);
    const QImage png = QImage::fromData(draw.readAllStandardOutput(), "png");
    EXPECT_EQ(png.size(), QSize(400, 200));
    EXPECT_EQ(png.text(QStringLiteral("Points")), QStringLiteral("200 100"));

    // A scale past any budget is brought within it, at once.
    QProcess huge;
    huge.start(program, {QStringLiteral("--scale=1e300"), QStringLiteral("--max-bytes=4000000"),
                         QStringLiteral("--max-side=1000"), path});
    ASSERT_TRUE(huge.waitForFinished(60000));
    EXPECT_EQ(huge.exitCode(), 0);
    const QImage fitted = QImage::fromData(huge.readAllStandardOutput(), "png");
    EXPECT_LE(fitted.width(), 1000);
    EXPECT_LE(qint64(fitted.width()) * fitted.height() * 4, 4000000);
}

TEST(PdfPicture, HostileDocumentsEndWithinTheirLimitsWithAReason) {
    QTemporaryDir dir;
    // A named pipe: a reader that opened it would wait for a writer for ever.
    const QByteArray pipe = dir.filePath(QStringLiteral("pipe")).toLocal8Bit();
    ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
    const QString launched = dir.filePath(QStringLiteral("launched"));
    const QByteArray script = dir.filePath(QStringLiteral("launch.sh")).toLocal8Bit();
    {
        QFile f(QString::fromLocal8Bit(script));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ntouch '" + launched.toLocal8Bit() + "'\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(server.serverPort()) + "/";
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
    const bool marked = resetPeakMemory();
    const std::optional<qint64> before = peakMemoryBytes();
    for (const Case& c : cases) {
        LimitsScope limits(c.limits);
        QString why;
        const std::optional<Image> image = Image::imageWithData(c.bytes, &why);
        if (c.reasons.isEmpty()) {
            EXPECT_TRUE(image) << c.what << ": " << why.toStdString();
            continue;
        }
        EXPECT_FALSE(image) << c.what;
        EXPECT_TRUE(c.reasons.contains(why)) << c.what << ": " << why.toStdString();
    }
    EXPECT_FALSE(QFile::exists(launched)) << "nothing is launched";
    EXPECT_FALSE(server.hasPendingConnections() || server.waitForNewConnection(0)) << "nothing is fetched";
    // The documents grew the drawing processes, not this one (a page's pixels are kilobytes).
    const std::optional<qint64> after = peakMemoryBytes();
    if (marked && before && after) {
        EXPECT_LT(*after - *before, qint64(64) << 20);
    }
}

TEST(PdfPicture, ACancelledDrawingEndsItsProgram) {
    // Only the stop can end this drawing, whatever the machine's speed.
    LimitsScope limits({600000, std::int64_t(512) << 20});
    const QByteArray loopingTree = hp::pageTreeContainingItself();
    std::stop_source source;
    std::jthread canceller([&source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        source.request_stop();
    });
    QString why;
    EXPECT_FALSE(Image::imageWithData(loopingTree, &why, Image::kPageDrawingScale, source.get_token()));
    EXPECT_EQ(why, kPictureCancelledError);
}
