// Fuzzes picture import: bytes as a picture file (raw, or a valid PNG, GIF, BMP, ICO or TIFF
// of a size chosen by the bytes with some of its bytes flipped or its header's size fields
// raised), dropped on a scene canvas. Must hold: a picture that loads becomes one basic layer
// of finite frame that undo removes; one that does not adds nothing.
#include "FuzzApp.h"
#include "FuzzBytes.h"

#include "canvas/KMPathView.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/UndoManager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>


#include <unistd.h>

namespace {

using fuzzapp::require;
using fuzzbytes::Bytes;

const char* const kFormats[] = {"png", "gif", "bmp", "ico", "tiff", "jpg"};

QByteArray encoded(Bytes& in, const char* format) {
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
