// The first page of a PDF document as a picture, through Qt PDF.
#include "platform/cg/PagePictures.h"

#include "platform/cg/Image.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QRegularExpression>
#include <cmath>

namespace cg {

namespace {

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

} // namespace

std::optional<double> scaleWithinBudget(Size points, double wanted, PixelBudget budget) {
    if (!(points.width > 0) || !(points.height > 0) || !std::isfinite(points.width) || !std::isfinite(points.height))
        return std::nullopt;
    const auto fits = [&](double s) {
        const double w = std::ceil(points.width * s), h = std::ceil(points.height * s);
        return w <= budget.maxSide && h <= budget.maxSide && w * h * 4 <= double(budget.maxBytes);
    };
    if (!fits(1.0))
        return std::nullopt;
    double scale = wanted;
    while (scale > 1.0 && !fits(scale))
        scale = std::max(1.0, scale - 0.25);
    return scale;
}

std::optional<PagePicture> drawPdfPage(const QByteArray& data, double scale, PixelBudget budget, QString* error,
                                       std::stop_token stop) {
    const auto fail = [error](const QString& message) -> std::optional<PagePicture> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (stop.stop_requested())
        return fail(kPictureCancelledError);
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready) {
        switch (document.error()) {
        case QPdfDocument::Error::IncorrectPassword:
            return fail(QStringLiteral("The PDF document is protected by a password."));
        case QPdfDocument::Error::UnsupportedSecurityScheme:
            return fail(QStringLiteral("The PDF document is encrypted in a way that cannot be read here."));
        default:
            return fail(QStringLiteral("The PDF document is damaged and cannot be read."));
        }
    }
    if (document.pageCount() < 1)
        return fail(QStringLiteral("The PDF document has no page."));
    const QSizeF page = document.pagePointSize(0);
    QRectF cut(QPointF(0, 0), page);
    if (const std::optional<QRectF> trim = trimBox(data, page))
        cut = *trim;
    const Size points{cut.width(), cut.height()};
    // The whole page is drawn, then cut to the trim box: the budget covers the page.
    const std::optional<double> fitted = scaleWithinBudget(Size{page.width(), page.height()}, scale, budget);
    if (!fitted)
        return fail(QStringLiteral("The page is too large (%1 × %2 points).")
                        .arg(std::round(page.width()))
                        .arg(std::round(page.height())));
    const QSize pixels(int(std::ceil(page.width() * *fitted)), int(std::ceil(page.height() * *fitted)));
    if (stop.stop_requested())
        return fail(kPictureCancelledError);
    QPdfDocumentRenderOptions options;
    options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    QImage image = document.render(0, pixels, options);
    if (image.isNull())
        return fail(QStringLiteral("The PDF page could not be drawn."));
    if (cut != QRectF(QPointF(0, 0), page)) {
        const QRect r(int(std::floor(cut.left() * *fitted)), int(std::floor(cut.top() * *fitted)),
                      std::max(1, int(std::round(cut.width() * *fitted))), std::max(1, int(std::round(cut.height() * *fitted))));
        image = image.copy(r);
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return PagePicture{std::move(image), points};
}

} // namespace cg
