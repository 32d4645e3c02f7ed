// Fuzzes picture import: bytes as a picture file (raw, or a valid PNG, GIF, BMP, ICO, TIFF,
// PDF, AI, EPS or PSD of a size chosen by the bytes, damaged: bytes flipped, its header's
// size fields raised, cut short or repeated; EPS programs that loop, reach for files or fail),
// dropped on a scene canvas. Must hold: a picture that loads becomes one basic layer of
// finite frame that undo removes; one that does not adds nothing.
#include "FuzzApp.h"
#include "FuzzBytes.h"
#include "FuzzPsd.h"

#include "canvas/KMPathView.h"
#include "layers/ZVPathGroup.h"
#include "platform/cg/PagePictures.h"
#include "platform/ns/UndoManager.h"
#include "support/PictureFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>


#include <unistd.h>

namespace {

using fuzzapp::require;
using fuzzbytes::Bytes;

const char* const kFormats[] = {"png", "gif", "bmp", "ico", "tiff", "jpg", "pdf", "ai", "eps", "psd"};

// A page or layered picture of a size chosen by the bytes.
QByteArray described(Bytes& in, const char* format) {
    namespace fx = picturefixtures;
    const QByteArray name(format);
    if (name == "pdf" || (name == "ai" && in.below(4) != 0)) {
        QByteArray pdf = fx::pdf({double(in.below(2000)) + 1, double(in.below(2000)) + 1}, int(in.below(3)));
        if (in.below(4) == 0)  // a page claimed far past the pixel budget
            pdf.replace("/MediaBox [0 0", "/MediaBox [0 0 " + QByteArray::number(in.below(1u << 24)) + " " +
                                               QByteArray::number(in.below(1u << 24)) + " %");
        return pdf;
    }
    if (name == "eps" || name == "ai") {
        static const char* const kBodies[] = {"", "{ } loop", "(/etc/passwd) (r) file", "1 0 div",
                                              "<< /OutputFile (/tmp/x) >> setpagedevice", "0 1 0 setrgbcolor clippath fill",
                                              "[ 1 1 100000 { pop 16000000 string } for ]", "showpage showpage"};
        return fx::eps(double(in.below(3000)) + 1, double(in.below(3000)) + 1,
                       kBodies[in.below(sizeof kBodies / sizeof kBodies[0])], double(int(in.below(200)) - 100),
                       double(int(in.below(200)) - 100));
    }
    const fuzzpsd::Choice c = fuzzpsd::choose(in, 64);
    return fx::psd(c.image, c.options);
}

QByteArray encoded(Bytes& in, const char* format) {
    if (QByteArray(format) == "pdf" || QByteArray(format) == "ai" || QByteArray(format) == "eps" ||
        QByteArray(format) == "psd") {
        QByteArray bytes = described(in, format);
        fuzzbytes::damage(in, bytes, 3);
        return bytes;
    }
    QImage image(int(in.below(300)) + 1, int(in.below(300)) + 1, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(std::uint32_t(in.u64())));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    const int flips = int(in.below(6));
    for (int i = 0; i < flips && !bytes.isEmpty(); ++i) {
        // Early bytes (the headers, with their sizes) more often than the rest.
        const std::uint32_t span = in.below(2) ? std::min<std::uint32_t>(64, std::uint32_t(bytes.size()))
                                               : std::uint32_t(bytes.size());
        bytes[qsizetype(in.below(span))] = char(in.below(2) ? 0xff : in.byte());
    }
    return bytes;
}

} // namespace

FUZZAPP_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A PostScript program that loops is stopped by its time limit: a short one here.
    cg::setPostScriptLimits({1000, std::int64_t(512) << 20});
    Bytes in(data, size);
    const char* format = kFormats[in.below(sizeof kFormats / sizeof kFormats[0])];
    QByteArray bytes;
    if (in.byte() % 2 == 0)
        bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    else
        bytes = encoded(in, format);
    const QString path = QDir::temp().filePath(QStringLiteral("kelvane-fuzz-%1.%2").arg(getpid()).arg(QLatin1String(format)));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes);
    }
    auto canvas = KMPathView::make({0, 0, 400, 300});
    canvas->performDragOperation({path}, {200, 150});
    fuzzapp::loop().endOfEvent();
    require(canvas->roots().size() <= 1, "at most one layer per picture");
    if (!canvas->roots().empty()) {
        require(cg::rectIsFinite(canvas->roots().front()->bezierPathBounds()), "finite frame");
        canvas->undoManager()->undo();
        require(canvas->roots().empty(), "undo removes the picture");
    }
    fuzzapp::loop().advance(2.0);
    return 0;
}
