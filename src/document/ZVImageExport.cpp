/*
 * Makes the still pictures of an export frame at one, two and three times the chosen scale and
 * collects them in a file set. imageFiles checks the request with refusal, draws each wanted
 * picture through the renderer on the calling thread, and hands it to encode on a thread of its
 * own. The results are gathered in drawing order, and one failure gives up the whole set.
 */
#include "document/ZVImageExport.h"

#include <QBuffer>
#include <QObject>
#include <QPainter>

#include <cmath>
#include <future>
#include <vector>

namespace {

const QString kNameFallback = QStringLiteral("Image");

// An empty array is the sign of failure that imageFiles tests for. It runs on several threads at
// once, so it works only on its arguments and locals.
QByteArray encode(const QImage& picture, cg::BitmapImageFileType type) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (type == cg::BitmapImageFileType::JPEG) {
        // JPEG has no alpha: what is transparent shows white, as on a page.
        QImage flat(picture.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        {
            // The painter must be gone before the picture is saved, hence the inner scope.
            QPainter painter(&flat);
            painter.drawImage(0, 0, picture);
        }
        if (!flat.save(&buffer, "JPEG", 90))
            return {};
    } else if (!picture.save(&buffer, "PNG")) {
        return {};
    }
    return bytes;
}

} // namespace

namespace ZVImageExport {

double renderScale(double percentage, double backingScaleFactor) {
    // 200 % on a backing factor of 2 gives 1. A factor of zero or below counts as 1, which avoids
    // dividing by zero.
    return percentage / 100.0 / (backingScaleFactor > 0 ? backingScaleFactor : 1.0);
}

QString extensionForType(cg::BitmapImageFileType type) {
    return type == cg::BitmapImageFileType::JPEG ? QStringLiteral("jpg") : QStringLiteral("png");
}

QString refusal(cg::Rect frame, double percentage) {
    if (!cg::rectIsFinite(frame) || frame.size.width <= 0 || frame.size.height <= 0)
        return QObject::tr("The export frame is empty.");
    // Written as a negated comparison so that NaN is refused too.
    if (!(percentage > 0) || !std::isfinite(percentage))
        return QObject::tr("The output size must be more than 0 %.");
    return {};
}

std::optional<ZVExportFileSet> imageFiles(const QString& folder, cg::Rect frame, const Settings& settings,
                                          double backingScaleFactor, const Renderer& render, QString* why) {
    if (const QString refused = refusal(frame, settings.percentage); !refused.isEmpty()) {
        if (why)
            *why = refused;
        return std::nullopt;
    }
    const double s = renderScale(settings.percentage, backingScaleFactor);
    const QString extension = extensionForType(settings.bitmapType);
    ZVExportFileSet files(folder);
    struct Variant {
        bool wanted;
        double factor;
        // At 50 % and a backing factor of 1 the three variants are drawn at 0.5, 1 and 1.5.
        const char* suffix;
    } variants[] = {{true, 1, ""}, {settings.export2x, 2, "@2x"}, {settings.export3x, 3, "@3x"}};
    // Pictures are drawn here, one after the other (the renderer reads the live scene), and each
    // is encoded on a thread of its own while the next one is drawn: encoding is most of an
    // export's time and the pictures do not depend on each other.
    struct Encoding {
        // Points into the variants array, which is declared before the encodings and so outlives
        // them.
        const Variant* variant;
        std::future<QByteArray> bytes;
    };
    std::vector<Encoding> encodings;
    // The message names the variant's own size: 150 % at 2x is reported as 300 %. Returning early
    // still waits for encodings already started, since a future from std::async blocks in its
    // destructor.
    auto refuse = [&](const Variant& v) {
        if (why)
            *why = QObject::tr("The picture of the frame at %1 % could not be made.").arg(settings.percentage * v.factor);
        return std::nullopt;
    };
    for (const Variant& v : variants) {
        if (!v.wanted)
            continue;
        QImage picture = render(s * v.factor);
        if (picture.isNull())
            return refuse(v);
        // The picture is moved and the type copied into the task, so it shares nothing with the
        // loop, which goes on drawing.
        encodings.push_back({&v, std::async(std::launch::async, [picture = std::move(picture), type = settings.bitmapType] {
                                 return encode(picture, type);
                             })});
    }
    for (Encoding& e : encodings) {
        const QByteArray bytes = e.bytes.get();
        if (bytes.isEmpty())
            return refuse(*e.variant);
        files.addData(settings.exportName, QString::fromLatin1(e.variant->suffix), extension, bytes, kNameFallback);
    }
    return files;
}

QString gifFileName(const QString& exportName) {
    return ZVExportFileSet::safeBaseName(exportName, kNameFallback) + QStringLiteral(".gif");
}

} // namespace ZVImageExport
