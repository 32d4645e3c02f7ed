#include "PdfPageDrawing.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QPdfDocument>
#include <QRegularExpression>
#include <cmath>
#include <cstring>

#include "platform/cg/PageBudget.h"
#include "platform/cg/PageProgram.h"

namespace pageprogram {

namespace {

using cg::PageProgramExit;

// A document larger than the application reads is not given to the program.
constexpr qint64 kMaxDocumentBytes = 512LL * 1024 * 1024;

struct Options {
    bool sizeOnly = false;
    bool raw = false;
    double scale = 3;
    cg::PixelBudget budget{std::int64_t(256) << 20, 32768};
    QString file = QStringLiteral("-");
};

std::optional<Options> parse(const QStringList& arguments) {
    Options o;
    bool fileGiven = false;
    for (const QString& a : arguments) {
        bool ok = true;
        if (a == QLatin1String("--size"))
            o.sizeOnly = true;
        else if (a == QLatin1String("--raw"))
            o.raw = true;
        else if (a.startsWith(QLatin1String("--scale=")))
            o.scale = a.mid(8).toDouble(&ok);
        else if (a.startsWith(QLatin1String("--max-bytes=")))
            o.budget.maxBytes = a.mid(12).toLongLong(&ok);
        else if (a.startsWith(QLatin1String("--max-side=")))
            o.budget.maxSide = a.mid(11).toInt(&ok);
        else if (!fileGiven && (a == QLatin1String("-") || !a.startsWith(QLatin1Char('-')))) {
            o.file = a;
            fileGiven = true;
        } else
            return std::nullopt;
        if (!ok)
            return std::nullopt;
    }
    if (!(o.scale > 0) || !std::isfinite(o.scale) || o.budget.maxBytes <= 0 || o.budget.maxSide <= 0)
        return std::nullopt;
    return o;
}

std::optional<QByteArray> readDocument(const QString& file, QIODevice& input) {
    QFile named(file);
    QIODevice* from = &input;
    if (file != QLatin1String("-")) {
        if (!named.open(QIODevice::ReadOnly))
            return std::nullopt;
        from = &named;
    }
    // Read until its end (a pipe's reads wait for the writer), no further than the limit.
    QByteArray data;
    for (QByteArray part = from->read(1 << 20); !part.isEmpty(); part = from->read(1 << 20)) {
        data += part;
        if (data.size() > kMaxDocumentBytes)
            return std::nullopt;
    }
    return data;
}

std::optional<QRectF> boxNamed(const QByteArray& dictionary, const char* name) {
    static const QString number = QStringLiteral("\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+))");
    const QRegularExpression box(QStringLiteral("/%1\\s*\\[%2%2%2%2\\s*\\]").arg(QLatin1String(name), number));
    const QRegularExpressionMatch m = box.match(QString::fromLatin1(dictionary));
    if (!m.hasMatch())
        return std::nullopt;
    const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
    const double x1 = m.captured(3).toDouble(), y1 = m.captured(4).toDouble();
    QRectF r(QPointF(std::min(x0, x1), std::min(y0, y1)), QPointF(std::max(x0, x1), std::max(y0, y1)));
    if (!std::isfinite(r.width()) || !std::isfinite(r.height()) || r.isEmpty())
        return std::nullopt;
    return r;
}

// The trim box of the page object that declares one, in the page's coordinates measured
// from its top-left corner, when it lies inside the drawn page (the crop box, else the media
// box) and the page is not rotated. Read from the file's text: a page kept in a compressed
// object stream shows none and is drawn whole.
std::optional<QRectF> trimBox(const QByteArray& data, QSizeF pageSize) {
    const qsizetype at = data.indexOf("/TrimBox");
    if (at < 0 || data.indexOf("/TrimBox", at + 1) >= 0)  // the first page's only when it is the only one
        return std::nullopt;
    qsizetype start = data.lastIndexOf(" obj", at);
    qsizetype end = data.indexOf("endobj", at);
    if (start < 0 || end < 0)
        return std::nullopt;
    const QByteArray object = data.mid(start, end - start);
    if (object.contains("/Rotate") && !QRegularExpression(QStringLiteral("/Rotate\\s+0\\b")).match(QString::fromLatin1(object)).hasMatch())
        return std::nullopt;
    const std::optional<QRectF> trim = boxNamed(object, "TrimBox");
    std::optional<QRectF> page = boxNamed(object, "CropBox");
    if (!page)
        page = boxNamed(object, "MediaBox");
    if (!trim || !page || std::abs(page->width() - pageSize.width()) > 0.5 ||
        std::abs(page->height() - pageSize.height()) > 0.5)
        return std::nullopt;
    const QRectF inside = trim->intersected(*page);
    if (inside.isEmpty() || inside == *page)
        return std::nullopt;
    return QRectF(inside.left() - page->left(), page->bottom() - inside.bottom(), inside.width(), inside.height());
}

// Whether the document's text declares page boxes and every one of them is empty. The drawing
// library gives such a page a letter-sized one of its own, which is not the picture's size.
bool declaresOnlyEmptyBoxes(const QByteArray& data) {
    bool any = false;
    for (const char* name : {"/MediaBox", "/CropBox"}) {
        const qsizetype nameLength = qsizetype(std::strlen(name));
        for (qsizetype at = data.indexOf(name); at >= 0; at = data.indexOf(name, at + nameLength)) {
            const qsizetype open = at + nameLength;
            qsizetype start = open;
            while (start < data.size() && (data[start] == ' ' || data[start] == '\r' || data[start] == '\n'))
                ++start;
            const qsizetype close = data.indexOf(']', start);
            if (start >= data.size() || data[start] != '[' || close < 0 || close - start > 200)
                return false;  // a reference or another form: not read here
            any = true;
            const QList<QByteArray> v = data.mid(start + 1, close - start - 1).simplified().split(' ');
            if (v.size() != 4)
                return false;
            double n[4];
            for (int i = 0; i < 4; ++i) {
                bool ok = false;
                n[i] = v[i].toDouble(&ok);
                if (!ok)
                    return false;
            }
            const double w = std::abs(n[2] - n[0]), h = std::abs(n[3] - n[1]);
            if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0)
                return false;
        }
    }
    return any;
}

// The pixels as they are, for the application, which would otherwise spend longer on a PNG's
// compression and decompression than on the page.
bool writePixels(const QImage& image, QSizeF points, QIODevice& output) {
    const cg::PagePixelsHeader header{image.width(), image.height(), points.width(), points.height()};
    if (output.write(header.text()) != cg::PagePixelsHeader::kBytes)
        return false;
    const qsizetype row = qsizetype(image.width()) * 4;
    if (image.bytesPerLine() == row)
        return output.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()) == image.sizeInBytes();
    for (int y = 0; y < image.height(); ++y)
        if (output.write(reinterpret_cast<const char*>(image.constScanLine(y)), row) != row)
            return false;
    return true;
}

QByteArray sizeText(QSizeF points) {
    return QByteArray::number(points.width(), 'g', 17) + ' ' + QByteArray::number(points.height(), 'g', 17) + '\n';
}

} // namespace

int run(const QStringList& arguments, QIODevice& input, QIODevice& output) {
    const auto exit = [](PageProgramExit e) { return int(e); };
    const std::optional<Options> options = parse(arguments);
    if (!options)
        return exit(PageProgramExit::Usage);
    std::optional<QByteArray> data = readDocument(options->file, input);
    if (!data || !data->startsWith("%PDF"))
        return exit(PageProgramExit::Damaged);
    QBuffer buffer(&*data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready) {
        switch (document.error()) {
        case QPdfDocument::Error::IncorrectPassword: return exit(PageProgramExit::Password);
        case QPdfDocument::Error::UnsupportedSecurityScheme: return exit(PageProgramExit::Encrypted);
        default: return exit(PageProgramExit::Damaged);
        }
    }
    if (document.pageCount() < 1)
        return exit(PageProgramExit::NoPage);
    if (declaresOnlyEmptyBoxes(*data))
        return exit(PageProgramExit::EmptyBox);
    const QSizeF page = document.pagePointSize(0);
    QRectF cut(QPointF(0, 0), page);
    if (const std::optional<QRectF> trim = trimBox(*data, page))
        cut = *trim;
    // The whole page is drawn, then cut to the trim box: the budget covers the page.
    const std::optional<double> fitted =
        cg::scaleWithinBudget(cg::Size{page.width(), page.height()}, options->scale, options->budget);
    if (!fitted) {
        output.write(sizeText(page));
        return exit(PageProgramExit::TooLarge);
    }
    if (options->sizeOnly) {
        output.write(sizeText(cut.size()));
        return exit(PageProgramExit::Drawn);
    }
    const QSize pixels(int(std::ceil(page.width() * *fitted)), int(std::ceil(page.height() * *fitted)));
    QPdfDocumentRenderOptions renderOptions;
    renderOptions.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    QImage image = document.render(0, pixels, renderOptions);
    if (image.isNull())
        return exit(PageProgramExit::NotDrawn);
    if (cut != QRectF(QPointF(0, 0), page)) {
        const QRect r(int(std::floor(cut.left() * *fitted)), int(std::floor(cut.top() * *fitted)),
                      std::max(1, int(std::round(cut.width() * *fitted))), std::max(1, int(std::round(cut.height() * *fitted))));
        image = image.copy(r);
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    if (options->raw)
        return exit(writePixels(image, cut.size(), output) ? PageProgramExit::Drawn : PageProgramExit::NotDrawn);
    image.setText(QLatin1String(cg::kPageProgramPointsKey), QString::fromLatin1(sizeText(cut.size()).trimmed()));
    QImageWriter writer(&output, "png");
    // The PNG only carries the pixels to the application, which reads them at once: speed
    // matters more than size.
    writer.setCompression(1);
    if (!writer.write(image))
        return exit(PageProgramExit::NotDrawn);
    return exit(PageProgramExit::Drawn);
}

void prepare() {
    // A small page of our own, drawn once: the library's start (its fonts, its rasteriser's
    // tables) is then behind the program when its request comes.
    const QByteArray content = "q 1 0 0 rg 10 10 30 20 re f 0 0 1 RG 2 w 5 5 m 20 40 40 0 45 45 c S Q";
    const QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 50 50] /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype at : offsets)
        pdf += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    QPdfDocumentRenderOptions renderOptions;
    renderOptions.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    QImage image = document.render(0, QSize(50, 50), renderOptions);
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
}

int runRequest(QIODevice& input, QIODevice& output) {
    // A line no longer than a request, read to its end: the document follows it.
    const QByteArray line = input.readLine(cg::kPageProgramMaxRequestBytes + 1);
    if (!line.endsWith('\n'))
        return int(PageProgramExit::Usage);
    QStringList arguments;
    for (const QByteArray& a : line.simplified().split(' ')) {
        if (a.isEmpty())
            continue;
        if (!a.startsWith("--"))  // the document comes on the input, never from a file
            return int(PageProgramExit::Usage);
        arguments << QString::fromLatin1(a);
    }
    arguments << QStringLiteral("-");
    return run(arguments, input, output);
}

} // namespace pageprogram
