// SVG import quality: each drawing of the corpus (tests/canvas/svgcorpus, written in the styles
// drawing programs export) is read, converted to scene layers and drawn by our renderer at its
// own size over white, then compared with Inkscape's picture of the same file kept beside it
// (scripts/make-svg-references re-makes those). Shapes must reach 35 dB PSNR each; drawings
// with text are held to the mean over them, since two programs lay text out a little apart.
#include "CanvasTestSupport.h"

#include "platform/ca/render/Renderer.h"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdio>
#include <map>

using namespace canvastest;

// A named namespace: the folder's sources are compiled in unity batches.
namespace svg_quality {

constexpr double kMinimumPsnr = 35.0;

// Drawings whose import is known to fall short today, with the reason; their figures are
// printed, not held to the bound, until the fault is mended (then take them out of this list).
const std::map<QString, const char*>& knownShortfalls() {
    static const std::map<QString, const char*> list = {};
    return list;
}

// Peak signal-to-noise ratio over the colour channels of two opaque pictures of one size.
double psnr(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double squared = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double dr = qRed(p[col]) - qRed(q[col]), dg = qGreen(p[col]) - qGreen(q[col]),
                         db = qBlue(p[col]) - qBlue(q[col]);
            squared += dr * dr + dg * dg + db * db;
        }
    }
    const double mse = squared / (3.0 * x.width() * x.height());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

class SVGImportQuality : public CanvasTest {
protected:
    // The file opened as a scene (layers where the drawing puts them) and drawn over white.
    QImage drawn(const QString& path, QSize size) {
        canvas = KMPathView::make({0, 0, double(size.width()), double(size.height())});
        canvas->importSVGPath(path);
        endEvent();
        ca::Renderer renderer;
        const QImage layers = renderer.render(*canvas->backingLayer(), 0, 1, size);
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawImage(0, 0, layers);
        return picture;
    }
};

TEST_F(SVGImportQuality, EachDrawingMatchesInkscapesPicture) {
    const QDir corpus(QStringLiteral(KELVANE_TEST_DATA_DIR "/svgcorpus"));
    const QStringList files = corpus.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << corpus.path().toStdString();
    double textTotal = 0;
    int textFiles = 0;
    for (const QString& name : files) {
        const QImage reference(corpus.filePath(QString(name).replace(QStringLiteral(".svg"), QStringLiteral(".png"))));
        ASSERT_FALSE(reference.isNull()) << name.toStdString() << ": no reference picture";
        const QImage ours = drawn(corpus.filePath(name), reference.size());
        const double figure = psnr(ours, reference);
        const bool text = name.contains(QStringLiteral("text"));
        std::printf("%-32s %6.2f dB%s\n", qPrintable(name), figure, text ? " (text)" : "");
        if (qEnvironmentVariableIsSet("KELVANE_SVG_QUALITY_OUT"))
            ours.save(QDir(qEnvironmentVariable("KELVANE_SVG_QUALITY_OUT")).filePath(QString(name).replace(QStringLiteral(".svg"), QStringLiteral(".png"))));
        if (text) {
            textTotal += figure;
            ++textFiles;
        } else if (const auto known = knownShortfalls().find(name); known != knownShortfalls().end()) {
            std::printf("    known shortfall: %s\n", known->second);
        } else {
            EXPECT_GE(figure, kMinimumPsnr) << name.toStdString();
        }
    }
    if (textFiles > 0) {
        const double mean = textTotal / textFiles;
        std::printf("%-32s %6.2f dB\n", "mean over the text drawings", mean);
        if (const auto known = knownShortfalls().find(QStringLiteral("text")); known != knownShortfalls().end())
            std::printf("    known shortfall: %s\n", known->second);
        else
            EXPECT_GE(mean, kMinimumPsnr) << "mean over the drawings with text";
    }
}

} // namespace svg_quality
