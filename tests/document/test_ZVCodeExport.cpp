// The code files of an export per language and helper setting, the files of Export Code Again
// and of the helper files, the layer images by kind, scale factor and backing factor, and the
// cell names.
#include "canvas/CanvasTestSupport.h"
#include "codegen/ZVCodeGenerator.h"
#include "document/ZVCodeExport.h"
#include "layers/ZVPathGroup.h"
#include "platform/ca/EmitterLayer.h"
#include "platform/cg/Image.h"
#include "platform/ns/RunLoop.h"
#include "support/ExternalTool.h"
#include "support/PictureFixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace {

// The tests put layers in the inherited `canvas`, choose the generator's settings, call generate()
// and then ask ZVCodeExport for a file set. The set holds its files in memory, where names and
// bytes can be checked; they reach the folder with write().
class ZVCodeExportTest : public canvastest::CanvasTest {
protected:
    void installRect() {
        auto layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({10, 10, 40, 30}), {0, 0, 400, 300});
        canvas->_setPathContainers({layer});
    }
    ZVCodeGenerator& generator() { return *canvas->sceneCodeGenerator(); }
    // Runs the generator over the canvas's present roots with its present settings, so layers and
    // settings must be in place before the call. A failed ASSERT here leaves this helper and not
    // the calling test.
    void generate() {
        ZVCodeGenerator::Roots roots;
        // The canvas hands out its roots as a base type, while the generator takes ZVPathGroup
        // pointers.
        for (const auto& r : canvas->roots())
            roots.push_back(std::dynamic_pointer_cast<ZVPathGroup>(r));
        ASSERT_TRUE(generator().generateAttributeTextFromPathContainers(roots, 0).has_value());
    }
    // The order in which an export adds its files is not under test; the expected lists are
    // written in sorted order to match.
    static QStringList sorted(QStringList list) {
        list.sort();
        return list;
    }
};

// The helper setting decides whether codeFiles adds the helper class, and the code type decides
// which category files come with it in Objective-C. codeFilesAgain adds the helper even with the
// setting off, as the last two rows show.
TEST_F(ZVCodeExportTest, FileSetsPerLanguageHelperAndAgain) {
    struct Case {
        const char* name;
        int language; // 0 Objective-C, 1 Swift
        bool helper;
        bool again;
        QStringList files;
        std::int32_t codeType = ZVCodeTypeIOS;
    } cases[] = {
        {"Objective-C without the helper class", 0, false, false, {"Scene.h", "Scene.m"}},
        // The helper header imports the platform's category header, written beside it.
        {"Objective-C with it",
         0,
         true,
         false,
         {"KelvaneCategoryiOS.h", "KelvaneCategoryiOS.m", "Scene.h", "Scene.m", "ZVMethod.h", "ZVMethod.m"}},
        {"Objective-C with it for macOS",
         0,
         true,
         false,
         {"KelvaneCategoryOSX.h", "KelvaneCategoryOSX.m", "Scene.h", "Scene.m", "ZVMethod.h", "ZVMethod.m"},
         ZVCodeTypeMacOS},
        {"Swift with it: no header", 1, true, false, {"Scene.swift", "ZVMethod.swift"}},
        {"Swift without it", 1, false, false, {"Scene.swift"}},
        {"again, Objective-C, helper off: the helper all the same",
         0,
         false,
         true,
         {"KelvaneCategoryiOS.h", "KelvaneCategoryiOS.m", "Scene.h", "Scene.m", "ZVMethod.h", "ZVMethod.m"}},
        {"again, Swift", 1, false, true, {"Scene.swift", "ZVMethod.swift"}},
    };
    installRect();
    // All rows share one canvas and one generator. The class name, language, code type and helper
    // setting are set anew for each, so nothing is carried over from the row before.
    for (const Case& c : cases) {
        generator().setGeneratedClassName(QStringLiteral("Scene"));
        generator().setLanguageType(c.language);
        generator().setCodeType(c.codeType);
        generator().setUseClassForOtherMethods(c.helper);
        generate();
        // A folder of its own per row keeps the file opened below from being one that an earlier
        // row wrote.
        QTemporaryDir folder;
        ZVExportFileSet files = c.again ? ZVCodeExport::codeFilesAgain(generator(), canvas->roots(), folder.path())
                                        : ZVCodeExport::codeFiles(generator(), canvas->roots(), folder.path(), 1);
        // The names are compared before anything is written; the code file is then opened from
        // disk to see that write() gave it content.
        EXPECT_EQ(sorted(files.fileNames()), c.files) << c.name;
        ASSERT_TRUE(files.write()) << c.name;
        const QString main = folder.filePath(c.language == 1 ? QStringLiteral("Scene.swift") : QStringLiteral("Scene.m"));
        QFile file(main);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_FALSE(file.readAll().isEmpty()) << c.name;
    }
}

// A new emitter's cell draws a picture the code names: the export writes it beside the code
// whether or not the layers' own pictures are exported.
TEST_F(ZVCodeExportTest, TheCodeOfANewEmitterComesWithItsCellPicture) {
    auto emitter = ZVPathGroup::pathWithEmitterLayerFrame({10, 10, 50, 50}, {0, 0, 400, 300});
    canvas->_setPathContainers({emitter});
    ASSERT_TRUE(emitter->emitterLayer());
    // The picture has to come in all four combinations of language and image setting, the ones
    // with image export off included.
    for (bool images : {false, true})
        for (int language : {0, 1}) {
            generator().setLanguageType(language);
            generator().setExportImageResources(images);
            generate();
            QTemporaryDir folder;
            ZVExportFileSet files = ZVCodeExport::codeFiles(generator(), canvas->roots(), folder.path(), 1);
            const QString code = QString::fromUtf8(*files.dataOfFile(generator().generatedClassName() +
                                                                     (language == 1 ? QStringLiteral(".swift") : QStringLiteral(".m"))));
            // This is the premise of the test: if the code did not name the picture, a missing
            // file would do no harm.
            ASSERT_TRUE(code.contains(QStringLiteral("\"starImage\""))) << "the code names the picture";
            ASSERT_NE(files.dataOfFile(QStringLiteral("starImage.png")), nullptr) << images << language;
            // The bytes are decoded because a file that merely exists under the right name could
            // still be no picture.
            QImage star;
            star.loadFromData(*files.dataOfFile(QStringLiteral("starImage.png")));
            EXPECT_FALSE(star.isNull());
        }
}

// Text outside ASCII reaches both exports as UTF-8 (no file is left out for its encoding).
TEST_F(ZVCodeExportTest, NonAsciiTextIsWrittenAsUtf8ByBothExports) {
    // The text mixes letters that Latin-1 can hold with a star that it cannot, so a file written
    // in Latin-1 would fail the check.
    auto text = ZVPathGroup::pathTextWithText(QStringLiteral("Grüße ☆"), {10, 10, 200, 40}, {0, 0, 400, 300});
    canvas->_setPathContainers({text});
    generator().setLanguageType(0);
    generate();
    for (bool again : {false, true}) {
        QTemporaryDir folder;
        ZVExportFileSet files = again ? ZVCodeExport::codeFilesAgain(generator(), canvas->roots(), folder.path())
                                      : ZVCodeExport::codeFiles(generator(), canvas->roots(), folder.path(), 1);
        ASSERT_TRUE(files.write()) << again;
        QFile file(folder.filePath(generator().generatedClassName() + QStringLiteral(".m")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << again;
        // The raw bytes are searched, not decoded text, so the encoding itself is what is tested.
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.contains(QStringLiteral("Grüße ☆").toUtf8())) << again;
    }
}

// The helper files need neither a scene nor generated code, just a folder. One function name and
// the import that ties the two files together stand for their content.
TEST_F(ZVCodeExportTest, HelperFilesComeFromTheResources) {
    QTemporaryDir folder;
    ZVExportFileSet files = ZVCodeExport::helperFiles(folder.path());
    EXPECT_EQ(files.fileNames(), (QStringList{"RectHelper.h", "RectHelper.m"}));
    ASSERT_NE(files.dataOfFile(QStringLiteral("RectHelper.h")), nullptr);
    EXPECT_TRUE(files.dataOfFile(QStringLiteral("RectHelper.h"))->contains("RectHelperRectWithFractions"));
    EXPECT_TRUE(files.dataOfFile(QStringLiteral("RectHelper.m"))->contains("#import \"RectHelper.h\""));
}

// Makes a one-colour picture of pw × ph pixels that is `points` wide, its height in points
// following from the pixels: 300 × 150 at 100 points is 100 × 50 points. With alpha the fill is
// half transparent, which the tests below expect as PNG; without it they expect JPEG.
cg::Image picture(int pw, int ph, double points, bool alpha) {
    QImage bitmap(pw, ph, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    bitmap.fill(alpha ? QColor(200, 40, 40, 128) : QColor(40, 120, 200));
    return cg::Image(bitmap, {points, points * ph / pw});
}

// Pixel sizes of the files written for one basic layer's picture.
TEST_F(ZVCodeExportTest, LayerImagesByScaleAndBackingFactor) {
    // With a backing factor of 1 the largest file follows from pixels over points: 300 / 100 is 3,
    // so there are files for @3x, @2x and the plain name. A higher backing factor adds files: the
    // same 200 pixel picture gives two at 1 and three at 2.
    struct Case {
        const char* name;
        int pixels;
        double points;
        double backing;
        // The width is enough because the pictures in this table are square.
        std::map<QString, int> sizes; // file → pixel width
    } cases[] = {
        {"200 px at 100 pt, backing 2", 200, 100, 2, {{"pic@3x.png", 300}, {"pic@2x.png", 200}, {"pic.png", 100}}},
        {"200 px at 100 pt, backing 1", 200, 100, 1, {{"pic@2x.png", 200}, {"pic.png", 100}}},
        {"300 px at 100 pt, backing 1", 300, 100, 1, {{"pic@3x.png", 300}, {"pic@2x.png", 200}, {"pic.png", 100}}},
        {"100 px at 100 pt: once", 100, 100, 1, {{"pic.png", 100}}},
        {"100 px at 100 pt, backing 2: s is 2, f is 1", 100, 100, 2, {{"pic@2x.png", 100}, {"pic.png", 100}}},
    };
    for (const Case& c : cases) {
        auto layer = ZVPathGroup::pathWithBasicLayerFrame({0, 0, 100, 100}, {0, 0, 400, 300});
        layer->setContentsImage(std::make_shared<cg::Image>(picture(c.pixels, c.pixels, c.points, true)));
        // The layer's name has neither scale mark nor extension; addLayerImages puts both on.
        layer->setContentsImageName(QStringLiteral("pic"));
        QTemporaryDir folder;
        ZVExportFileSet files(folder.path());
        ZVCodeExport::addLayerImages(files, {layer}, c.backing);
        std::map<QString, int> sizes;
        for (const QString& name : files.fileNames()) {
            QImage read;
            read.loadFromData(*files.dataOfFile(name));
            sizes[name] = read.width();
        }
        // Comparing whole maps checks names, number and widths together, so one file too many
        // fails as well as one missing.
        EXPECT_EQ(sizes, c.sizes) << c.name;
    }
}

// A picture drawn from a page is written from its page drawn at three pixels a point, whatever
// pixels it was inserted with: the files of the same file read as documents keep it.
TEST_F(ZVCodeExportTest, APagePictureIsWrittenFromItsPageAtThreePixelsAPoint) {
    const QByteArray pdf = picturefixtures::pdf({200, 100});
    // The last argument asks for one pixel a point, so the page of 200 × 100 points arrives 200
    // pixels wide. The call after it leaves the argument out, as reading a document does.
    const std::optional<cg::Image> inserted = cg::Image::imageWithData(pdf, nullptr, 1);
    const std::optional<cg::Image> kept = cg::Image::imageWithData(pdf);
    ASSERT_TRUE(inserted && kept);
    ASSERT_EQ(inserted->pixelsWide(), 200);
    // Exports one picture on a new layer and returns the bytes by file name. They are copied into
    // the map because the file set ends with the call.
    const auto written = [](const cg::Image& picture) {
        auto layer = ZVPathGroup::pathWithBasicLayerFrame({0, 0, 200, 100}, {0, 0, 400, 300});
        layer->setContentsImage(std::make_shared<cg::Image>(picture));
        layer->setContentsImageName(QStringLiteral("art"));
        QTemporaryDir folder;
        ZVExportFileSet files(folder.path());
        ZVCodeExport::addLayerImages(files, {layer}, 1);
        std::map<QString, QByteArray> bytes;
        for (const QString& name : files.fileNames())
            bytes[name] = *files.dataOfFile(name);
        return bytes;
    };
    const std::map<QString, QByteArray> files = written(*inserted);
    EXPECT_EQ(files, written(*kept));
    std::map<QString, int> widths;
    for (const auto& [name, data] : files)
        widths[name] = QImage::fromData(data).width();
    // The page is 200 points wide: three pixels a point make 600, two 400 and one 200.
    EXPECT_EQ(widths, (std::map<QString, int>{{"art@3x.png", 600}, {"art@2x.png", 400}, {"art.png", 200}}));
}

// One layer of each kind goes through a single export. The opaque picture becomes a JPEG and the
// view's picture with alpha a PNG, while the shape's picture is left out, so "ignored" must not
// appear among the names.
TEST_F(ZVCodeExportTest, LayerImagesByKindAndCellNames) {
    auto basic = ZVPathGroup::pathWithBasicLayerFrame({0, 0, 50, 50}, {0, 0, 400, 300});
    basic->setContentsImage(std::make_shared<cg::Image>(picture(20, 20, 20, false)));
    auto shape = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({0, 0, 10, 10}), {0, 0, 400, 300});
    shape->setContentsImage(std::make_shared<cg::Image>(picture(20, 20, 20, true)));
    auto view = ZVPathGroup::pathWithUIViewLayerFrame({0, 0, 50, 50}, {0, 0, 400, 300});
    view->setContentsImage(std::make_shared<cg::Image>(picture(20, 20, 20, true)));
    auto fire = ZVPathGroup::pathWithEmitterLayerFrame({0, 0, 50, 50}, {0, 0, 400, 300});
    fire->setNameWithoutNotification(QStringLiteral("fire"));
    canvas->_setPathContainers({basic, shape, view, fire});
    // Names given once the layers are in the canvas (which names their pictures after them).
    basic->setContentsImageName(QStringLiteral("photo"));
    shape->setContentsImageName(QStringLiteral("ignored"));
    view->setContentsImageName(QStringLiteral("viewImage"));
    std::shared_ptr<ca::EmitterLayer> emitter = fire->emitterLayer();
    ASSERT_TRUE(emitter);
    ca::EmitterCells cells;
    // The three cells try the sources of a cell's file name in turn. The first has an image name,
    // "spark", which wins over its cell name "a". The second has just its cell name, "smoke". The
    // third has neither and takes the layer's name, "CellImage" and its index counted from 0:
    // "fireCellImage2".
    const char* imageNames[] = {"spark", nullptr, nullptr};
    const char* cellNames[] = {"a", "smoke", ""};
    for (int i = 0; i < 3; ++i) {
        auto cell = ca::EmitterCell::emitterCell();
        cell->setName(QString::fromLatin1(cellNames[i]));
        cell->setValueForKey(imageNames[i] ? ns::Value(QString::fromLatin1(imageNames[i])) : ns::Value(),
                             QStringLiteral("imageName"));
        // With 8 pixels on 4 points a layer's picture would get an @2x file; a cell's picture is
        // written once, without a scale mark.
        cell->setContents(std::make_shared<cg::Image>(picture(8, 8, 4, true)));
        cells.push_back(cell);
    }
    emitter->setEmitterCells(cells);

    QTemporaryDir folder;
    ZVExportFileSet files(folder.path());
    ZVCodeExport::addLayerImages(files, canvas->roots(), 1);
    EXPECT_EQ(sorted(files.fileNames()),
              (QStringList{"fireCellImage2.png", "photo.jpg", "smoke.png", "spark.png", "viewImage.png"}));
    // A cell's picture is taken at its pixel size, whatever its point size.
    QImage spark;
    spark.loadFromData(*files.dataOfFile(QStringLiteral("spark.png")));
    EXPECT_EQ(spark.size(), QSize(8, 8));
}

// ImageMagick reads what the export writes, at the sizes expected.
TEST_F(ZVCodeExportTest, IdentifyReadsTheLayerImages) {
    KELVANE_REQUIRE_TOOL(identify, "identify", "imagemagick");
    auto basic = ZVPathGroup::pathWithBasicLayerFrame({0, 0, 50, 50}, {0, 0, 400, 300});
    // The picture is 300 × 150 pixels on 100 × 50 points, which makes three sizes, and it is
    // opaque, which makes them JPEG.
    basic->setContentsImage(std::make_shared<cg::Image>(picture(300, 150, 100, false)));
    basic->setContentsImageName(QStringLiteral("wide"));
    QTemporaryDir folder;
    ZVExportFileSet files(folder.path());
    ZVCodeExport::addLayerImages(files, {basic}, 1);
    // The tool is a separate process, so the files must be on disk here and not just in the set.
    ASSERT_TRUE(files.write());
    struct Expect {
        const char* file;
        const char* read;
    } expected[] = {{"wide@3x.jpg", "JPEG 300 150"}, {"wide@2x.jpg", "JPEG 200 100"}, {"wide.jpg", "JPEG 100 50"}};
    for (const Expect& e : expected) {
        // The format prints the file type, width and height, so one string checks that the
        // extension tells the truth and that both sides were scaled alike.
        const auto run = testtools::runTool(identify, {QStringLiteral("-format"), QStringLiteral("%m %w %h"),
                                                       folder.filePath(QString::fromLatin1(e.file))});
        EXPECT_EQ(run.exitCode, 0) << e.file;
        EXPECT_EQ(run.out.trimmed(), QByteArray(e.read)) << e.file;
    }
}

} // namespace
