// Pictures of every format the canvas takes, dropped on the canvas widget and pasted: each
// becomes one picture layer of its size in points that draws its pixels; one that cannot be
// read warns why and adds nothing.
#include "CanvasTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "foundation/WarningAlert.h"
#include "platform/cg/Image.h"
#include "platform/cg/PagePictures.h"
#include "platform/ns/Pasteboard.h"
#include "support/PictureFixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

using namespace canvastest;
namespace fx = picturefixtures;

namespace {

class PictureWarnings : public AlertPresenter {
public:
    void showWarning(const QString&, const QString& informativeText) override { texts.push_back(informativeText); }
    std::vector<QString> texts;
};

QByteArray encodedWithQt(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

QImage filled(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
}

struct Picture {
    const char* file;
    QByteArray bytes;
    cg::Size points;
    cg::Point probe;  // from the picture's top-left corner, in points
    QColor colour;
};

std::vector<Picture> pictures() {
    fx::PsdOptions grey, cmyk, rgb16;
    grey.mode = fx::PsdMode::Grey;
    cmyk.mode = fx::PsdMode::CMYK;
    cmyk.packBits = true;
    rgb16.depth = 16;
    rgb16.packBits = true;
    const QImage block = filled(40, 20, QColor(255, 0, 0));
    return {
        {"art.pdf", fx::pdf({200, 100}), {200, 100}, {20, 20}, QColor(255, 0, 0)},
        {"art@2x.ai", fx::pdf({200, 100}), {200, 100}, {150, 75}, QColor(0, 0, 255)},
        {"logo.eps", fx::eps(100, 50), {100, 50}, {20, 25}, QColor(255, 0, 0)},
        {"grey.psd", fx::psd(block, grey), {40, 20}, {20, 10}, QColor(85, 85, 85)},
        {"rgb.psd", fx::psd(block, rgb16), {40, 20}, {20, 10}, QColor(255, 0, 0)},
        {"cmyk.psd", fx::psd(block, cmyk), {40, 20}, {20, 10}, QColor(255, 0, 0)},
        {"icon.ico", encodedWithQt(filled(32, 32, QColor(0, 255, 0)), "ico"), {32, 32}, {16, 16}, QColor(0, 255, 0)},
        {"still.gif", cg::Image(filled(30, 20, QColor(0, 0, 255))).representationUsingType(cg::BitmapImageFileType::GIF),
         {30, 20}, {15, 10}, QColor(0, 0, 255)},
        {"page.tiff", encodedWithQt(filled(30, 20, QColor(255, 0, 0)), "tiff"), {30, 20}, {15, 10}, QColor(255, 0, 0)},
    };
}

std::unique_ptr<QMimeData> pictureFileData(const QString& path) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

// A drop as the desktop delivers it.
bool dropOn(QWidget& widget, const QMimeData& data, QPoint at) {
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    return enter.isAccepted() && drop.isAccepted();
}

bool close(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) <= 6 && std::abs(a.green() - b.green()) <= 6 && std::abs(a.blue() - b.blue()) <= 6;
}

class KMPathViewPictureFormats : public CanvasTest {
protected:
    KMPathViewPictureFormats() : warnings(std::make_shared<PictureWarnings>()) {
        previous = setAlertPresenter(warnings);
        canvas->setCanvasColor(cg::Color::whiteColor());
        canvas->setPasteboard(board);
        canvas->setPasteErrorHandler([this](const QString& why) { pasteErrors.push_back(why); });
    }
    ~KMPathViewPictureFormats() override { setAlertPresenter(previous); }
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The one root is a picture layer of `p`'s size whose top-left corner is `topLeft` (y up).
    void expectPicture(const Picture& p, cg::Point topLeft) {
        ASSERT_EQ(canvas->roots().size(), 1u);
        const auto layer = canvas->roots().front();
        ASSERT_TRUE(layer->contentsImage());
        EXPECT_EQ(layer->contentsImage()->size(), p.points);
        const cg::Rect bounds = layer->bezierPathBounds();
        EXPECT_EQ(bounds.size, p.points);
        EXPECT_EQ(bounds.origin.x, topLeft.x);
        EXPECT_EQ(bounds.origin.y + bounds.size.height, topLeft.y);
        const QColor seen = sceneColorAt({topLeft.x + p.probe.x, topLeft.y - p.probe.y});
        EXPECT_TRUE(close(seen, p.colour)) << seen.name().toStdString() << " where " << p.colour.name().toStdString()
                                           << " was drawn";
    }

    QTemporaryDir dir;
    std::shared_ptr<PictureWarnings> warnings;
    std::shared_ptr<AlertPresenter> previous;
    std::shared_ptr<ns::Pasteboard> board = std::make_shared<ns::Pasteboard>();
    std::vector<QString> pasteErrors;
};

} // namespace

TEST_F(KMPathViewPictureFormats, EachFormatDroppedOnTheCanvasWidgetIsAPicture) {
    KMPathCanvasWidget widget(canvas);
    widget.updateSizeFromCanvas();
    for (const Picture& p : pictures()) {
        SCOPED_TRACE(p.file);
        canvas->_setPathContainers({});
        const QString path = write(QString::fromLatin1(p.file), p.bytes);
        // Widget (200, 150), y down, is the canvas's (200, 150).
        ASSERT_TRUE(dropOn(widget, *pictureFileData(path), {200, 150}));
        endEvent();
        expectPicture(p, {200 - p.points.width / 2, 150 + p.points.height / 2});
        EXPECT_TRUE(warnings->texts.empty()) << warnings->texts.front().toStdString();
    }
}

TEST_F(KMPathViewPictureFormats, EachFormatPastedIsAPicture) {
    for (const Picture& p : pictures()) {
        SCOPED_TRACE(p.file);
        canvas->_setPathContainers({});
        board->declareTypes({ns::Pasteboard::NSTIFFPboardType});
        board->setDataForType(p.bytes, ns::Pasteboard::NSTIFFPboardType);
        canvas->paste();
        endEvent();
        expectPicture(p, {100, 50 + p.points.height});
        EXPECT_TRUE(pasteErrors.empty()) << pasteErrors.front().toStdString();
    }
}

TEST_F(KMPathViewPictureFormats, APictureThatCannotBeReadWarnsWhyAndAddsNothing) {
    const cg::PageDrawingLimits saved = cg::pageDrawingLimits();
    // Only the looping program meets the clock; the others have minutes for their answer
    // however busy the machine is.
    cg::PageDrawingLimits roomy = saved, quick = saved;
    roomy.milliseconds = 120000;
    quick.milliseconds = 1000;
    fx::PsdOptions noComposite;
    noComposite.compositeWritten = false;
    struct Case {
        const char* file;
        QByteArray bytes;
        const char* reason;
        bool quick = false;
    } cases[] = {
        {"cut.pdf", fx::pdf().left(200), "The PDF document is damaged and cannot be read."},
        {"old.ai", fx::eps(), "This Illustrator file was saved without PDF content."},
        {"spin.eps", fx::eps(100, 50, "{ } loop"), "The EPS picture took longer than 1 second to draw and was stopped.", true},
        {"peek.eps", fx::eps(100, 50, "(/etc/passwd) (r) file"),
         "The EPS picture asks for other files, devices or the network, which a picture may not do."},
        {"flat.psd", fx::psd(fx::psdSample(), noComposite),
         "The PSD file was saved without its composite image (maximize compatibility was off); save it again with that "
         "option on."},
        {"cut.psd", fx::psd(fx::psdSample()).chopped(5), "The PSD file is damaged (its image data is cut short)."},
        {"bad.ico", QByteArray("\0\0\1\0\1\0", 6) + QByteArray(16, '\xff'), "The image could not be read"},
        {"bad.gif", "GIF89a\xff\xff", "The GIF image is damaged"},
        {"bad.tiff", QByteArray("II*\0\xff\xff\xff\x7f", 8), "The image could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        cg::setPageDrawingLimits(c.quick ? quick : roomy);
        warnings->texts.clear();
        canvas->addImportedFileFromPath(write(QString::fromLatin1(c.file), c.bytes));
        endEvent();
        EXPECT_TRUE(canvas->roots().empty());
        ASSERT_EQ(warnings->texts.size(), 1u);
        const QString expected = QStringLiteral("Fail to import \"%1\"\n\n%2").arg(QLatin1String(c.file), QLatin1String(c.reason));
        EXPECT_TRUE(warnings->texts[0].startsWith(expected)) << warnings->texts[0].toStdString();
    }
    // Pasted, the reason goes with the paste's own message.
    board->declareTypes({ns::Pasteboard::NSTIFFPboardType});
    board->setDataForType(fx::psd(fx::psdSample(), noComposite), ns::Pasteboard::NSTIFFPboardType);
    canvas->paste();
    canvas->waitForPictures();
    EXPECT_TRUE(canvas->roots().empty());
    ASSERT_EQ(pasteErrors.size(), 1u);
    EXPECT_TRUE(pasteErrors[0].contains(QStringLiteral("without its composite image")));
    cg::setPageDrawingLimits(saved);
}

// Insert Images… and a drop take only regular files: a named pipe named as a picture or a
// drawing is refused at once with the reason, never opened to wait for a writer.
TEST_F(KMPathViewPictureFormats, ANamedPipeIsRefusedAtOnce) {
    for (const char* name : {"x.png", "x.eps", "x.svg"}) {
        SCOPED_TRACE(name);
        warnings->texts.clear();
        const QString pipe = dir.filePath(QString::fromLatin1(name));
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        canvas->addImportedFileFromPath(pipe);
        endEvent();
        EXPECT_TRUE(canvas->roots().empty());
        ASSERT_EQ(warnings->texts.size(), 1u);
        EXPECT_TRUE(warnings->texts[0].startsWith(QStringLiteral("Fail to import \"%1\"\n\n").arg(QLatin1String(name))));
        EXPECT_TRUE(warnings->texts[0].contains(QStringLiteral("The file is a named pipe; only ordinary files are read.")))
            << warnings->texts[0].toStdString();
    }
}

// A picture drawn from a page comes into the canvas with the pixels the canvas shows of it now:
// a pixel a point at 100 % on a plain screen, the screen's scale times the zoom elsewhere, up to
// the three a point documents keep (the renderer draws more while a deep zoom shows it). What
// a 3x export draws of it, and what documents and code exports keep of it, is the page drawn at
// three pixels a point, the pixels of the same file read as documents keep it.
TEST_F(KMPathViewPictureFormats, APagePictureComesInAtTheScaleShownAndIsDrawnAgainForMore) {
    struct Case {
        const char* file;
        QByteArray bytes;
        cg::Size points;
        double backing, zoom;
        double pixelsPerPoint;
    } cases[] = {
        {"art.pdf", fx::pdf({200, 100}), {200, 100}, 1, 1, 1},
        {"art.pdf", fx::pdf({200, 100}), {200, 100}, 2, 1, 2},
        {"art.pdf", fx::pdf({200, 100}), {200, 100}, 1, 1.5, 2},
        {"art.pdf", fx::pdf({200, 100}), {200, 100}, 1, 8, 3},
        {"logo.eps", fx::eps(100, 50), {100, 50}, 1, 1, 1},
        {"logo.eps", fx::eps(100, 50), {100, 50}, 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " at backing " << c.backing << ", zoom " << c.zoom);
        KMPathView::setBackingScaleFactor(c.backing);
        canvas->setScale(c.zoom);
        canvas->_setPathContainers({});
        canvas->setLastMouseDragLocation({200, 150});
        canvas->addImportedFileFromPath(write(QString::fromLatin1(c.file), c.bytes));
        endEvent();
        KMPathView::setBackingScaleFactor(1);
        canvas->setScale(1);
        ASSERT_EQ(canvas->roots().size(), 1u);
        const auto layer = canvas->roots().front();
        const std::shared_ptr<cg::Image> inserted = layer->contentsImage();
        ASSERT_TRUE(inserted);
        EXPECT_EQ(inserted->size(), c.points);
        EXPECT_EQ(inserted->pixelsWide(), int(c.points.width * c.pixelsPerPoint));
        EXPECT_EQ(inserted->pixelsHigh(), int(c.points.height * c.pixelsPerPoint));

        const std::optional<cg::Image> kept = cg::Image::imageWithData(c.bytes);
        ASSERT_TRUE(kept);
        ASSERT_EQ(kept->pixelsWide(), int(c.points.width * 3));
        const cg::Image stored = inserted->storedImage();
        EXPECT_EQ(stored.size(), kept->size());
        EXPECT_EQ(stored.cgImage(), kept->cgImage());
        // Drawn for a 3x export, it is the picture with three pixels a point.
        const QSize device(1200, 900);
        const QImage drawnInserted = ca::Renderer().render(*canvas->backingLayer(), 0, 3, device);
        layer->setContentsImage(std::make_shared<cg::Image>(*kept));
        endEvent();
        const QImage drawnKept = ca::Renderer().render(*canvas->backingLayer(), 0, 3, device);
        EXPECT_TRUE(drawnInserted == drawnKept);
    }
}
