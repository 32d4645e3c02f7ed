// Fuzzes the page-drawing program's own reading, run here in-process (the application only
// ever runs kelvane-page as a child under limits): its arguments (scales, budgets, sizes,
// pixels or PNG, files, junk), given on its command line or as the first line of its input
// as a waiting program takes them, and a PDF document on its input, raw or made (a page, a
// small inflation bomb, many objects, a page tree that lists a page twice), damaged. Must
// hold: it answers one of its exit codes; a drawn page is one PNG, or one header and its
// pixels, within the pixel budget, carrying a finite positive size in points.
#include "FuzzBytes.h"
#include "PdfPageDrawing.h"

#include "platform/cg/PageProgram.h"
#include "support/HostilePdf.h"
#include "support/PictureFixtures.h"

#include <QBuffer>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

using fuzzbytes::Bytes;

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

QString argumentFrom(Bytes& in) {
    switch (in.below(9)) {
    case 0: return QStringLiteral("--size");
    case 7: return QStringLiteral("--raw");
    case 1: return QStringLiteral("--scale=%1").arg(in.oddNumber(), 0, 'g', 17);
    case 2: return QStringLiteral("--scale=%1").arg(double(in.below(40)) / 4.0);
    case 3: return QStringLiteral("--max-bytes=%1").arg(qint64(in.u64() >> in.below(64)));
    case 4: return QStringLiteral("--max-side=%1").arg(int(in.below(70000)) - 1000);
    case 5: return QStringLiteral("-");
    case 6: return QStringLiteral("/nonexistent/page.pdf");
    default: return in.text(12);
    }
}

QByteArray pageDocumentFrom(Bytes& in, const std::uint8_t* data, std::size_t size) {
    namespace hp = hostilepdf;
    QByteArray bytes;
    switch (in.below(5)) {
    case 0: return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    case 1: bytes = picturefixtures::pdf({double(in.below(2000)) + 1, double(in.below(2000)) + 1}, int(in.below(3))); break;
    case 2: bytes = hp::onePage("/MediaBox [0 0 200 100]", hp::deflatedRepeats(QByteArray(1 << 16, '\0'), int(in.below(64)) + 1), true); break;
    case 3:
        bytes = hp::onePage("/MediaBox [0 0 200 100]",
                            hp::deflatedRepeats(QByteArray("0 0 1 1 re f\n").repeated(1000), int(in.below(30)) + 1), true);
        break;
    default:
        bytes = hp::pdfOf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(in.below(3000)) + " " +
                               QByteArray::number(in.below(3000)) + "] >>"});
    }
    fuzzbytes::damage(in, bytes, 3);
    return bytes;
}

void runPageProgram(Bytes& in, const std::uint8_t* data, std::size_t size) {
    QStringList arguments;
    const int count = int(in.below(5));
    for (int i = 0; i < count; ++i)
        arguments << argumentFrom(in);
    // A budget of the fuzzer's choosing, small enough to draw at speed here, given last (the
    // last of an option counts): the real program is held to its budget by its limits.
    const qint64 maxBytes = qint64(in.below(1 << 24)) + 1;
    const int maxSide = int(in.below(8192)) + 1;
    if (in.below(8) != 0)
        arguments << QStringLiteral("--max-bytes=%1").arg(maxBytes) << QStringLiteral("--max-side=%1").arg(maxSide);
    else
        arguments << QStringLiteral("--size");
    QByteArray document = pageDocumentFrom(in, data, size);
    // As a waiting program reads them, the options come first on its input (and no file).
    const bool request = in.below(2) == 0;
    if (request) {
        arguments.removeIf([](const QString& a) { return !a.startsWith(QLatin1String("--")); });
        for (QString& a : arguments)
            a.remove(QLatin1Char('\n'));
        document.prepend(arguments.join(QLatin1Char(' ')).toLatin1() + '\n');
    }
    QBuffer input(&document);
    input.open(QIODevice::ReadOnly);
    QByteArray written;
    QBuffer output(&written);
    output.open(QIODevice::WriteOnly);
    const int code = request ? pageprogram::runRequest(input, output) : pageprogram::run(arguments, input, output);
    using cg::PageProgramExit;
    require(code == int(PageProgramExit::Drawn) || (code >= int(PageProgramExit::Usage) && code <= int(PageProgramExit::NotDrawn)),
            "one of the program's exit codes");
    if (code != int(PageProgramExit::Drawn) || arguments.contains(QStringLiteral("--size")))
        return;
    if (arguments.contains(QStringLiteral("--raw"))) {
        const std::optional<cg::PagePixelsHeader> header = cg::PagePixelsHeader::read(written);
        require(header.has_value(), "drawn pixels begin with their header");
        require(header->width <= maxSide && header->height <= maxSide && header->pixelBytes() <= maxBytes,
                "drawn pixels are within the pixel budget");
        require(written.size() == cg::PagePixelsHeader::kBytes + header->pixelBytes(), "the header counts the pixels");
        return;
    }
    const QImage page = QImage::fromData(written, "png");
    require(!page.isNull(), "a drawn page is a PNG");
    require(page.width() <= maxSide && page.height() <= maxSide && qint64(page.width()) * page.height() * 4 <= maxBytes,
            "a drawn page is within the pixel budget");
    const QStringList points = page.text(QString::fromLatin1(cg::kPageProgramPointsKey)).split(QLatin1Char(' '));
    require(points.size() == 2 && points[0].toDouble() > 0 && points[1].toDouble() > 0 &&
                std::isfinite(points[0].toDouble()) && std::isfinite(points[1].toDouble()),
            "a drawn page carries its size in points");
}

} // namespace

// As in the program, no application object: the page is read and drawn without one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    runPageProgram(in, data, size);
    return 0;
}
