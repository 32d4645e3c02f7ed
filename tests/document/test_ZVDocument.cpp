// The native document: round trip, refusals with their errors, version handling, atomic
// saving and reverting, with a real scene canvas.
#include "support/OpenStepText.h"
#include "support/PictureFixtures.h"
#include "canvas/KMPathView.h"
#include "codegen/ZVCodeGenerator.h"
#include "codegen/ZVCodeGeneratorOptions.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "document/ZVDocumentFileStamp.h"
#include "document/ZVDocumentSaveFile.h"
#include "foundation/KeyedArchiveHelpers.h"
#include "layers/ZVPathGroup.h"
#include "platform/cg/Image.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/RunLoop.h"
#include "platform/ns/UndoManager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Makes a named layer with a rectangle as its path. The 400 × 300 frame is that of the fixture's
// canvas.
std::shared_ptr<ZVPathGroup> rectLayer(const QString& name, cg::Rect frame) {
    auto layer = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect(frame), {0, 0, 400, 300});
    layer->setNameWithoutNotification(name);
    return layer;
}

// Turns a dictionary back into file bytes, which is how the tests below build damaged, older or
// foreign documents from edited entries.
QByteArray plistOf(ns::Dictionary d) { return ns::PropertyList::write(ns::Value(std::move(d))); }

} // namespace

// `document` saves what `canvas` holds. To read, a test makes a second ZVDocument, usually with a
// canvas of its own. Reading decodes and checks the bytes and keeps the result staged in the
// document; installInCanvas() then moves it into the canvas. Tests that just look at staged values
// can do without a canvas.
class ZVDocumentTest : public ::testing::Test {
protected:
    ZVDocumentTest() {
        // The run loop is installed before the canvas is made, so the canvas has it from the
        // start.
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        canvas = KMPathView::make({0, 0, 400, 300});
        document.setCanvas(canvas);
    }
    ~ZVDocumentTest() override {
        // The fixture lets go of the canvas while the loop is still installed. The shared helper's
        // pointer is cleared next, because `loop` is a member and dies with the fixture.
        canvas.reset();
        PMGlobalHelper::sharedInstance().setRunLoop(nullptr);
    }
    // A small scene: two roots, the second with a child.
    void buildScene() {
        auto a = rectLayer(QStringLiteral("box"), {10, 10, 50, 40});
        auto b = rectLayer(QStringLiteral("panel"), {100, 50, 80, 60});
        b->addChild(rectLayer(QStringLiteral("inner"), {110, 60, 20, 20}));
        canvas->_setPathContainers({a, b});
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // A file that cannot be opened reads as empty, so a comparison with real document bytes fails
    // instead of passing by accident.
    static QByteArray readFile(const QString& p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A fresh document and canvas that read `data`.
    bool reread(const QByteArray& data, ns::Error* error, ZVDocument& into) {
        return into.readFromData(data, ZVDocument::kNativeType, error);
    }

    // Members are destroyed in reverse order, so the loop, declared first, outlives the canvas and
    // the document. Its clock is virtual, so the tests do not depend on real time.
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    std::shared_ptr<KMPathView> canvas;
    ZVDocument document;
    QTemporaryDir dir;
};

TEST_F(ZVDocumentTest, RoundTripKeepsTheSceneAndASecondSaveIsByteStable) {
    buildScene();
    canvas->sceneCodeGenerator()->setGeneratedClassName(QStringLiteral("HeroView"));
    canvas->setCanvasColor(cg::Color::colorWithDeviceRed(0.1, 0.2, 0.3));
    document.setExportPath(QStringLiteral("/tmp/export"));
    ns::Error error;
    std::optional<QByteArray> first = document.dataOfType(ZVDocument::kNativeType, &error);
    ASSERT_TRUE(first) << error.description.toStdString();

    // The file is looked at as a plain property list first, so a mistake that the writer and the
    // reader share would still show. The export name and path are text of their own, while the
    // layers, frame and both sets of options are held as data.
    const ns::Dictionary file = ns::PropertyList::read(*first).toDictionary();
    EXPECT_EQ(file.at(QStringLiteral("documentVersion")).toInteger(), 3);
    EXPECT_EQ(file.at(QStringLiteral("ZVDocumentExportNameKey")).toString(), QStringLiteral("HeroView"));
    EXPECT_EQ(file.at(QStringLiteral("ZVDocumentExportPathKey")).toString(), QStringLiteral("/tmp/export"));
    for (const char* k : {"paths", "frame", "options", "codeOptions"})
        EXPECT_EQ(file.at(QString::fromLatin1(k)).kind(), ns::ValueKind::Data) << k;

    ZVDocument opened;
    // This canvas is made without a frame, so the equal frames checked below can come just from
    // the file.
    auto second = KMPathView::make();
    opened.setCanvas(second);
    ASSERT_TRUE(opened.readFromData(*first, ZVDocument::kNativeType, &error)) << error.description.toStdString();
    // Reading alone leaves the canvas as it was; the roots are there after this call.
    opened.installInCanvas();
    ASSERT_EQ(second->roots().size(), 2u);
    EXPECT_EQ(second->roots()[0]->storedName(), QStringLiteral("box"));
    EXPECT_EQ(second->roots()[1]->children()[0]->storedName(), QStringLiteral("inner"));
    EXPECT_EQ(second->roots()[1]->bezierPathBounds(), canvas->roots()[1]->bezierPathBounds());
    EXPECT_EQ(second->frame(), canvas->frame());
    EXPECT_EQ(second->canvasColor(), canvas->canvasColor());
    EXPECT_EQ(second->sceneCodeGenerator()->generatedClassName(), QStringLiteral("HeroView"));
    EXPECT_EQ(opened.exportPath(), QStringLiteral("/tmp/export"));

    // The second save starts from the other document and canvas. Equal bytes mean that reading
    // lost nothing the file holds and that saving adds nothing that varies from one save to the
    // next.
    std::optional<QByteArray> again = opened.dataOfType(ZVDocument::kNativeType, &error);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *first) << "saving what was read gives the same bytes";
}

// A picture drawn from a page and inserted with a pixel a point is saved as it always was, with
// its page drawn at three pixels a point: the document's bytes are those of the same layer
// holding the file read as documents keep it, and it reads back with those pixels.
TEST_F(ZVDocumentTest, APagePictureInsertedWithFewerPixelsIsSavedWithThreeAPoint) {
    const struct {
        const char* file;
        QByteArray bytes;
    } pictures[] = {{"art.pdf", picturefixtures::pdf({200, 100})}, {"art.eps", picturefixtures::eps(200, 100)}};
    // A PDF and an EPS of the same size go through the same steps.
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.file);
        const QString file = path(p.file);
        {
            // The block ends the QFile before the import, so the bytes are flushed and the file is
            // closed when it is read.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(p.bytes);
        }
        // The canvas is emptied so that the second picture, too, ends up as its one root.
        canvas->_setPathContainers({});
        canvas->setLastMouseDragLocation({200, 150});
        canvas->addImportedFileFromPath(file);
        // The picture is loaded in the background. The wait and the end of the event must both
        // come before the roots are counted.
        canvas->waitForPictures();
        loop.endOfEvent();
        ASSERT_EQ(canvas->roots().size(), 1u);
        const auto layer = canvas->roots().front();
        ASSERT_TRUE(layer->contentsImage());
        // The premise: the canvas shows one pixel a point, 200 for 200 points. With 600 here the
        // test would prove nothing about saving.
        ASSERT_EQ(layer->contentsImage()->pixelsWide(), 200);
        ns::Error error;
        const std::optional<QByteArray> saved = document.dataOfType(ZVDocument::kNativeType, &error);
        ASSERT_TRUE(saved) << error.description.toStdString();
        EXPECT_EQ(layer->contentsImage()->pixelsWide(), 200) << "the picture shown stays as it was";

        const std::optional<cg::Image> kept = cg::Image::imageWithData(p.bytes);
        ASSERT_TRUE(kept);
        // The picture is replaced on the same layer, so its name, identifier and frame stay as
        // they were and any difference between the two saves could come just from the picture.
        layer->setContentsImage(std::make_shared<cg::Image>(*kept));
        const std::optional<QByteArray> savedKept = document.dataOfType(ZVDocument::kNativeType, &error);
        ASSERT_TRUE(savedKept);
        // The comparison is made inside EXPECT_TRUE, so a failure does not print two whole
        // documents.
        EXPECT_TRUE(*saved == *savedKept);

        ZVDocument opened;
        auto second = KMPathView::make({0, 0, 400, 300});
        opened.setCanvas(second);
        ASSERT_TRUE(opened.readFromData(*saved, ZVDocument::kNativeType, &error)) << error.description.toStdString();
        opened.installInCanvas();
        ASSERT_EQ(second->roots().size(), 1u);
        const std::shared_ptr<cg::Image> read = second->roots().front()->contentsImage();
        ASSERT_TRUE(read);
        // The size in points is still that of the page; the pixels are three times as many, 600
        // for 200 points.
        EXPECT_EQ(read->size(), (cg::Size{200, 100}));
        EXPECT_EQ(read->pixelsWide(), 600);
        const std::optional<QByteArray> again = opened.dataOfType(ZVDocument::kNativeType, &error);
        ASSERT_TRUE(again);
        EXPECT_TRUE(*again == *saved);
    }
}

// A document in the old text form of property lists (its archives held as data) opens as
// the binary one does.
TEST_F(ZVDocumentTest, ADocumentInTheTextFormOpens) {
    buildScene();
    ns::Error error;
    const std::optional<QByteArray> binary = document.dataOfType(ZVDocument::kNativeType, &error);
    ASSERT_TRUE(binary) << error.description.toStdString();
    // Just the outer property list is rewritten as text. The archives inside stay the same bytes,
    // held as data entries.
    const QByteArray text = openstep::text(ns::PropertyList::read(*binary));
    // A binary property list begins with "bplist", so the brace shows that the reader is really
    // given the text form.
    ASSERT_TRUE(text.startsWith("{"));
    ZVDocument opened;
    auto second = KMPathView::make();
    opened.setCanvas(second);
    ASSERT_TRUE(opened.readFromData(text, ZVDocument::kNativeType, &error)) << error.description.toStdString();
    opened.installInCanvas();
    ASSERT_EQ(second->roots().size(), 2u);
    EXPECT_EQ(second->roots()[0]->storedName(), QStringLiteral("box"));
    EXPECT_EQ(second->roots()[1]->bezierPathBounds(), canvas->roots()[1]->bezierPathBounds());
    EXPECT_EQ(second->frame(), canvas->frame());
}

TEST_F(ZVDocumentTest, ALargeSceneIsSavedAsTheSameBytesAndReadsBack) {
    // Large enough that the layer archive is written as a part of its own.
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    // The names run from box1 to box60, and each layer is moved one point further, so a layer out
    // of its place would show in name and bounds.
    for (int i = 0; i < 60; ++i)
        roots.push_back(rectLayer(QStringLiteral("box%1").arg(i + 1), {double(i), double(i), 30, 20}));
    canvas->_setPathContainers(roots);
    ns::Error error;
    std::optional<QByteArray> bytes = document.dataOfType(ZVDocument::kNativeType, &error);
    ASSERT_TRUE(bytes) << error.description.toStdString();
    // Guards the premise: with a layer archive of 64 KiB or less the test would still pass, but
    // without covering the large case.
    ASSERT_GT(ns::PropertyList::read(*bytes).toDictionary().at(QStringLiteral("paths")).toData().size(), 64 * 1024);
    ASSERT_TRUE(document.writeToURL(path("large.zv"), ZVDocument::kNativeType, &error));
    // Saving to a file and asking for the bytes have to give the same document.
    EXPECT_EQ(readFile(path("large.zv")), *bytes);

    ZVDocument opened;
    auto second = KMPathView::make();
    opened.setCanvas(second);
    ASSERT_TRUE(opened.readFromURL(path("large.zv"), ZVDocument::kNativeType, &error)) << error.description.toStdString();
    opened.installInCanvas();
    ASSERT_EQ(second->roots().size(), 60u);
    EXPECT_EQ(second->roots()[59]->storedName(), QStringLiteral("box60"));
    EXPECT_EQ(second->roots()[59]->bezierPathBounds(), canvas->roots()[59]->bezierPathBounds());
    EXPECT_EQ(*opened.dataOfType(ZVDocument::kNativeType), *bytes);
}

TEST_F(ZVDocumentTest, TextMadeOnTheFlyAndEmptyTextAreSavedAsTheModelHoldsThem) {
    // Names of one length made one after another (a freed name's address is handed to the
    // next at once in an optimised build) and an empty export name next to the data entries
    // of the file: each reads back as itself, from the bytes and from a file.
    std::vector<std::shared_ptr<PMPathGroup>> roots;
    for (int i = 0; i < 120; ++i)
        roots.push_back(rectLayer(QStringLiteral("layer%1").arg(i, 4, 10, QLatin1Char('0')), {double(i), 0, 10, 10}));
    canvas->_setPathContainers(roots);
    canvas->sceneCodeGenerator()->setGeneratedClassName(QString::fromUtf8(""));
    document.setExportPath(QString::fromUtf8(""));
    ns::Error error;
    std::optional<QByteArray> bytes = document.dataOfType(ZVDocument::kNativeType, &error);
    ASSERT_TRUE(bytes) << error.description.toStdString();
    const ns::Dictionary file = ns::PropertyList::read(*bytes).toDictionary();
    // The name is asked back from the generator, so the test holds the file to what the model has
    // and not to what was passed in.
    const QString heldName = canvas->sceneCodeGenerator()->generatedClassName();
    // The entry has to be text although entries around it are data.
    EXPECT_EQ(file.at(QStringLiteral("ZVDocumentExportNameKey")).kind(), ns::ValueKind::String);
    EXPECT_EQ(file.at(QStringLiteral("ZVDocumentExportNameKey")).toString(), heldName);
    ASSERT_TRUE(document.writeToURL(path("names.zv"), ZVDocument::kNativeType, &error)) << error.description.toStdString();

    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile);
        ZVDocument opened;
        auto second = KMPathView::make();
        opened.setCanvas(second);
        ASSERT_TRUE(fromFile ? opened.readFromURL(path("names.zv"), ZVDocument::kNativeType, &error)
                             : opened.readFromData(*bytes, ZVDocument::kNativeType, &error))
            << error.description.toStdString();
        opened.installInCanvas();
        ASSERT_EQ(second->roots().size(), roots.size());
        for (std::size_t i = 0; i < roots.size(); ++i)
            ASSERT_EQ(second->roots()[i]->storedName(), roots[i]->storedName()) << i;
        EXPECT_EQ(second->sceneCodeGenerator()->generatedClassName(), heldName);
        EXPECT_EQ(opened.exportPath(), document.exportPath());
        EXPECT_EQ(*opened.dataOfType(ZVDocument::kNativeType), *bytes);
    }
}

// The cases start from one good document and mostly change a single entry, so a refusal can be put
// down to that entry. Each has to fail with the document's own error domain, the right code and a
// description.
TEST_F(ZVDocumentTest, RefusalsCarryTheirErrors) {
    buildScene();
    const QByteArray good = *document.dataOfType(ZVDocument::kNativeType);
    ns::Dictionary file = ns::PropertyList::read(good).toDictionary();
    // The dictionary is copied for each call, so `file` stays good for the cases that follow.
    auto with = [&](const char* key, ns::Value v) {
        ns::Dictionary d = file;
        d[QString::fromLatin1(key)] = std::move(v);
        return plistOf(d);
    };
    auto without = [&](const char* key) {
        ns::Dictionary d = file;
        d.erase(QString::fromLatin1(key));
        return plistOf(d);
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        QString type;
        int code;
    };
    // This archive decodes without trouble but holds another class. Used for the layers and for
    // the code options, it tests the check of the class, where the garbage bytes test the
    // decoding.
    const QByteArray optionsArchive = file.at(QStringLiteral("options")).toData();
    const std::vector<Case> cases{
        {"not a property list", QByteArray("hello"), ZVDocument::kNativeType, ZVDocument::kErrorUnreadable},
        {"the sibling product's type", good, ZVDocument::kSiblingType, ZVDocument::kErrorUnreadable},
        {"a newer version", with("documentVersion", ns::Value(4)), ZVDocument::kNativeType, ZVDocument::kErrorNewerVersion},
        {"layers that do not decode", with("paths", ns::Value(QByteArray("bplist00garbage"))), ZVDocument::kNativeType,
         ZVDocument::kErrorUnreadable},
        {"layers stored as text", with("paths", ns::Value(QStringLiteral("layers"))), ZVDocument::kNativeType,
         ZVDocument::kErrorUnreadable},
        {"layers that are not scene layers", with("paths", ns::Value(optionsArchive)), ZVDocument::kNativeType,
         ZVDocument::kErrorUnreadable},
        {"options that do not decode", with("options", ns::Value(QByteArray(64, 'x'))), ZVDocument::kNativeType,
         ZVDocument::kErrorUnreadable},
        {"code options of another class", with("codeOptions", ns::Value(optionsArchive)), ZVDocument::kNativeType,
         ZVDocument::kErrorUnreadable},
    };
    for (const Case& c : cases) {
        // A new reader for each case means that layers found staged below could come just from the
        // refused bytes.
        ZVDocument reader;
        ns::Error error;
        EXPECT_FALSE(reader.readFromData(c.bytes, c.type, &error)) << c.what;
        EXPECT_EQ(error.domain, ZVDocument::kErrorDomain) << c.what;
        EXPECT_EQ(error.code, c.code) << c.what;
        EXPECT_FALSE(error.description.isEmpty()) << c.what;
        EXPECT_FALSE(reader.pathContainers()) << c.what << ": nothing is staged";
    }

    // Missing entries are not damage: defaults fill in.
    ZVDocument onlyCode;
    // The error argument may be left out. Without "options" the grid block width is 20, without
    // "codeOptions" the class name is "CustomView", and without "frame" the last frame is the zero
    // rectangle.
    ASSERT_TRUE(onlyCode.readFromData(without("options"), ZVDocument::kNativeType));
    EXPECT_EQ(onlyCode.documentOptions()->gridBlockWidth(), 20);
    ZVDocument onlyOptions;
    ASSERT_TRUE(onlyOptions.readFromData(without("codeOptions"), ZVDocument::kNativeType));
    EXPECT_EQ(onlyOptions.codeGeneratorOptions()->generatedClassName, QStringLiteral("CustomView"));
    ZVDocument noFrame;
    ASSERT_TRUE(noFrame.readFromData(without("frame"), ZVDocument::kNativeType));
    EXPECT_TRUE(cg::rectIsZero(noFrame.lastFrame()));
}

TEST_F(ZVDocumentTest, ExtensionsDecideHowAFileIsRead) {
    buildScene();
    ASSERT_TRUE(document.writeToURL(path("scene.zv"), ZVDocument::kNativeType));
    // The copy has the same bytes, so its refusal can come just from the upper-case extension.
    QFile::copy(path("scene.zv"), path("SCENE.ZV"));
    ZVDocument lower, upper;
    EXPECT_TRUE(lower.readFromURL(path("scene.zv"), ZVDocument::kNativeType));
    EXPECT_EQ(lower.fileURL(), path("scene.zv"));
    ns::Error error;
    EXPECT_FALSE(upper.readFromURL(path("SCENE.ZV"), ZVDocument::kNativeType, &error)) << "\"zv\" is matched exactly";

    // The sibling product's files open converted and untitled, whatever the case.
    ns::Array groups{ns::Value(std::static_pointer_cast<ns::Object>(PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, {0, 0, 100, 100})))};
    // The sibling's file is put together by hand from an archived list of PMPathGroup and a scale,
    // with no version entry.
    const QByteArray sibling = plistOf({{QStringLiteral("paths"), ns::Value(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(groups)))},
                                        {QStringLiteral("ZVDocumentScaleKey"), ns::Value(2.0)}});
    QFile f(path("old.TRML"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sibling);
    // Closing flushes the bytes, so the reader below finds the whole file.
    f.close();
    ZVDocument converted;
    ASSERT_TRUE(converted.readFromURL(path("old.TRML"), ZVDocument::kSiblingType));
    EXPECT_TRUE(converted.fileURL().isEmpty());
    ASSERT_TRUE(converted.pathContainers());
    ASSERT_EQ(converted.pathContainers()->size(), 1u);
    // The archive held the base class PMPathGroup. That the layer is a ZVPathGroup now shows that
    // it was converted and not just decoded.
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVPathGroup>(converted.pathContainers()->front()));
    EXPECT_EQ(converted.documentOptions()->scale(), 2.0);
}

TEST_F(ZVDocumentTest, OldVersionsGetNewIdentifiers) {
    auto root = rectLayer(QStringLiteral("root"), {0, 0, 10, 10});
    auto child = rectLayer(QStringLiteral("child"), {0, 0, 5, 5});
    root->addChild(child);
    // Known identifiers are set by hand, so the checks below can tell old from new.
    root->setUniqueIdentifier(QStringLiteral("pOld"));
    child->setUniqueIdentifier(QStringLiteral("pChild"));
    canvas->_setPathContainers({root});
    ns::Dictionary file = ns::PropertyList::read(*document.dataOfType(ZVDocument::kNativeType)).toDictionary();
    // Saving writes version 3; the entry is set back to 2 to make the same content pass for an
    // older document.
    file[QStringLiteral("documentVersion")] = ns::Value(2);

    ZVDocument old;
    ASSERT_TRUE(old.readFromData(plistOf(file), ZVDocument::kNativeType));
    // The document reports the version the file had, not the one it would be saved with.
    EXPECT_EQ(old.documentVersion(), 2);
    // The call works in place on the layers it is given, here the test's own and not those `old`
    // read. It goes down into children too: the child is not in the list, yet its identifier
    // changes. The root's old identifier is kept as the previous one.
    ZVDocument::resetupUniqueIdsOfPathContainers({root});
    EXPECT_EQ(root->previousUniqueIdentifier(), QStringLiteral("pOld"));
    EXPECT_NE(root->uniqueIdentifier(), QStringLiteral("pOld"));
    EXPECT_TRUE(root->uniqueIdentifier().startsWith(QLatin1Char('p')));
    EXPECT_NE(child->uniqueIdentifier(), QStringLiteral("pChild"));
}

TEST_F(ZVDocumentTest, LayersThatShareANameOpenWithTheLaterOnesRenamed) {
    // Written without a canvas's numbering (by hand, or by an older version): three layers
    // called "box" and a "box2" further on.
    auto first = rectLayer(QStringLiteral("box"), {0, 0, 10, 10});
    auto second = rectLayer(QStringLiteral("box"), {20, 0, 10, 10});
    auto child = rectLayer(QStringLiteral("box"), {22, 2, 5, 5});
    second->addChild(child);
    auto last = rectLayer(QStringLiteral("box2"), {40, 0, 10, 10});
    // The array is archived directly, so no canvas gets to number the names first.
    const QByteArray paths = ns::KeyedArchiver::archivedDataWithRootObject(
        ns::Value(ns::Array{ns::Value(first), ns::Value(second), ns::Value(last)}));
    ASSERT_FALSE(paths.isEmpty());
    // A version and the layers are enough for a readable file; the other entries fall back to
    // defaults.
    const QByteArray file = plistOf({{QStringLiteral("documentVersion"), ns::Value(3)},
                                     {QStringLiteral("paths"), ns::Value(paths)}});

    ZVDocument opened;
    ASSERT_TRUE(opened.readFromData(file, ZVDocument::kNativeType));
    ASSERT_TRUE(opened.pathContainers());
    // The names are checked on the staged layers, with no canvas involved: the renaming is part of
    // reading.
    const auto& roots = *opened.pathContainers();
    ASSERT_EQ(roots.size(), 3u);
    ASSERT_EQ(roots[1]->children().size(), 1u);
    EXPECT_EQ(roots[0]->name(), QStringLiteral("box"));
    // Names count as taken wherever they stand in the document. The second "box" cannot become
    // "box2", which the last root holds, so it becomes "box3". Its child comes next and gets
    // "box4", and the last root keeps its name.
    EXPECT_EQ(roots[1]->name(), QStringLiteral("box3"));
    EXPECT_EQ(roots[1]->children()[0]->name(), QStringLiteral("box4"));
    EXPECT_EQ(roots[2]->name(), QStringLiteral("box2"));
}

// Both ways of saving fail, and the one that writes must not leave even an empty file behind.
TEST_F(ZVDocumentTest, SavingWithoutACanvasIsRefused) {
    ZVDocument orphan;
    ns::Error error;
    EXPECT_FALSE(orphan.dataOfType(ZVDocument::kNativeType, &error));
    EXPECT_EQ(error.code, ZVDocument::kErrorCannotSave);
    EXPECT_FALSE(orphan.writeToURL(path("never.zv"), ZVDocument::kNativeType, &error));
    EXPECT_FALSE(QFile::exists(path("never.zv")));
}

// A save stopped by a crash after the new bytes are written and before they replace the file
// leaves the old document whole.
TEST_F(ZVDocumentTest, ASaveKilledBeforeTheRenameLeavesTheOldFile) {
    buildScene();
    ASSERT_TRUE(document.writeToURL(path("work.zv"), ZVDocument::kNativeType));
    const QByteArray old = readFile(path("work.zv"));
    // The saved file has two roots and the canvas now one, so the number of roots read back tells
    // whether the old or the new document is on disk.
    canvas->removeItemAtIndexPaths({ns::IndexPath{0}});

    auto stopSaveBeforeRename = [&] {
        // The child gets its own copy of the document and the canvas. The hook it sets exists in
        // its memory alone, so the parent's later saves run through.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // _exit ends the process at once without destructors, as a crash would, so the child
            // does not remove the temporary folder the parent still uses. Status 7 means the hook
            // was reached; 0 would mean the save went through to its end.
            ZVDocument::setBeforeCommitHookForTesting([] { _exit(7); });
            document.writeToURL(path("work.zv"), ZVDocument::kNativeType);
            _exit(0);
        }
        int status = 0;
        // Waiting makes sure the child is done before the folder is looked at. WIFEXITED then
        // tells an ordinary exit from a death by signal, for which the exit status has no meaning.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 7) << "the child stopped between write and rename";
    };
    stopSaveBeforeRename();
    EXPECT_EQ(readFile(path("work.zv")), old);
    // The stopped save left its temporary copy, under a name of its own beside the document,
    // next to a file of another program that looks alike.
    auto leftovers = [&] {
        QStringList mine;
        // Names that begin with a dot are left out of a listing unless hidden files are asked for.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            if (ZVDocumentSaveFile::isTemporaryFile(name, nullptr))
                mine.append(name);
        return mine;
    };
    EXPECT_EQ(leftovers().size(), 1);
    // This name starts like a temporary one but must not be taken for one: it has to outlast both
    // cleanups below.
    QFile other(path(".kvsave-backup"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    ZVDocument check;
    // Opening must read the old document and clear the leftover in the same call.
    EXPECT_TRUE(check.readFromURL(path("work.zv"), ZVDocument::kNativeType));
    EXPECT_EQ(check.pathContainers()->size(), 2u);
    EXPECT_TRUE(leftovers().isEmpty()) << "opening the document removes what the stopped save left";

    // A second stopped save leaves a new leftover, this time for the next save to remove and not
    // the next opening.
    stopSaveBeforeRename();
    EXPECT_EQ(leftovers().size(), 1);
    ASSERT_TRUE(document.writeToURL(path("work.zv"), ZVDocument::kNativeType));
    EXPECT_TRUE(leftovers().isEmpty()) << "the next save removes what the stopped one left";
    EXPECT_TRUE(QFile::exists(path(".kvsave-backup"))) << "and nothing else";
    ZVDocument after;
    ASSERT_TRUE(after.readFromURL(path("work.zv"), ZVDocument::kNativeType));
    // One root: the save that ran to its end replaced the old document with the present canvas.
    EXPECT_EQ(after.pathContainers()->size(), 1u);
}

// A name as long as the file system allows (255 bytes) less a few saves and reads back: the
// temporary file beside it has a short name of its own.
TEST_F(ZVDocumentTest, ADocumentWithANameOf250BytesSaves) {
    buildScene();
    // Both names come to 250 bytes: 247 letters and ".zv" make 250, and 82 characters of three
    // bytes each in UTF-8 make 246, to which "a.zv" adds four. The second is far shorter when
    // counted in characters.
    const struct Case {
        const char* what;
        QString name;
    } cases[] = {
        {"ASCII", QString(247, QLatin1Char('a')) + QStringLiteral(".zv")},
        {"82 CJK characters", QString(82, QChar(0x6587)) + QStringLiteral("a.zv")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The limit holds for the encoded name, so its bytes are counted here and not its
        // characters.
        ASSERT_EQ(QFile::encodeName(c.name).size(), 250);
        const QString file = dir.filePath(c.name);
        ns::Error error;
        ASSERT_TRUE(document.writeToURL(file, ZVDocument::kNativeType, &error)) << error.failureReason.toStdString();
        ZVDocument again;
        ASSERT_TRUE(again.readFromURL(file, ZVDocument::kNativeType));
        EXPECT_EQ(again.pathContainers()->size(), 2u);
        // Saved a second time over itself, and nothing left beside it.
        ASSERT_TRUE(document.writeToURL(file, ZVDocument::kNativeType, &error));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".kvsave")), QStringList());
    }
}

TEST_F(ZVDocumentTest, RevertRestoresEverythingTheFileHolds) {
    buildScene();
    canvas->_setScale(2);
    canvas->setCanvasColor(cg::Color::colorWithDeviceRed(0, 0.5, 0));
    ASSERT_TRUE(document.writeToURL(path("keep.zv"), ZVDocument::kNativeType));
    // The frame is noted in its saved state, before the edits below can change it.
    const cg::Rect savedFrame = canvas->frame();

    canvas->removeItemAtIndexPaths({ns::IndexPath{1}});
    canvas->_setScale(1);
    canvas->setCanvasColor(cg::Color::colorWithDeviceRed(1, 1, 1));
    loop.endOfEvent();
    // The undo stack must hold something here, or finding it empty after the revert would prove
    // nothing.
    ASSERT_TRUE(canvas->undoManager()->canUndo());

    ns::Error error;
    // The revert acts on the document's own canvas: the layers, scale, frame and colour are back
    // without a call to installInCanvas().
    ASSERT_TRUE(document.revertToContentsOfURL(path("keep.zv"), ZVDocument::kNativeType, &error))
        << error.description.toStdString();
    ASSERT_EQ(canvas->roots().size(), 2u);
    EXPECT_EQ(canvas->roots()[1]->storedName(), QStringLiteral("panel"));
    EXPECT_EQ(canvas->scale(), 2);
    EXPECT_EQ(canvas->frame(), savedFrame);
    EXPECT_EQ(canvas->canvasColor(), cg::Color::colorWithDeviceRed(0, 0.5, 0)) << "the options are applied again";
    // Undo steps from before the revert must be gone, as they belong to layers and values that
    // were just replaced.
    EXPECT_FALSE(canvas->undoManager()->canUndo());
    // An empty path, as an unsaved document would have, is refused.
    EXPECT_FALSE(document.revertToContentsOfURL(QString(), ZVDocument::kNativeType));
}

// The file stamp's hash takes the bytes as one stream: a save's parts and the file read back
// in other pieces hash alike, and any byte changed anywhere changes it.
TEST(ZVDocumentFileStampHash, TheSameBytesHashAlikeHoweverTheyAreCut) {
    // The length, 204807 bytes, is three times 65536 and 8199 more, so the data ends in the middle
    // of a 64 KiB stretch. The bytes start undefined, and the loop sets every one.
    QByteArray bytes(200 * 1024 + 7, Qt::Uninitialized);
    // The product alone would repeat every 256 bytes. The shifted index changes the pattern every
    // 512, so neighbouring stretches differ and mixing them up would show.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 131) ^ (i >> 9));
    const QByteArray whole = ZVDocumentFileStamp::hashOf({bytes});
    // The cuts lie one byte before, on and one byte after 65536, where a hash working in 64 KiB
    // blocks would have its seam. The last pair, 131072 and 131073, makes a middle part of a
    // single byte.
    const std::vector<qsizetype> cuts[] = {{1}, {65535}, {65536}, {65537}, {100, 70000, 140000}, {131072, 131073}};
    for (const auto& at : cuts) {
        std::vector<QByteArray> parts;
        qsizetype from = 0;
        for (qsizetype cut : at) {
            // Each part runs from the last cut to this one, so the cuts must be in rising order.
            // What follows the last cut is added after the loop.
            parts.push_back(bytes.mid(from, cut - from));
            from = cut;
        }
        parts.push_back(bytes.mid(from));
        EXPECT_EQ(ZVDocumentFileStamp::hashOf(parts), whole) << "cut first at " << at.front();
    }
    // The places are the first byte, the first one after 64 KiB and the very last, which lies in
    // the incomplete stretch at the end.
    for (qsizetype changed : {qsizetype(0), qsizetype(65536), bytes.size() - 1}) {
        QByteArray other = bytes;
        // Flipping the lowest bit gives a different value whatever the byte was.
        other[changed] = char(other[changed] ^ 1);
        EXPECT_NE(ZVDocumentFileStamp::hashOf({other}), whole) << "byte " << changed;
    }
    EXPECT_NE(ZVDocumentFileStamp::hashOf({bytes.left(bytes.size() - 1)}), whole);
    // The length has to count too: a hash that filled its last block with zeros and left the
    // length out could not tell these two apart.
    EXPECT_NE(ZVDocumentFileStamp::hashOf({bytes + QByteArray(1, '\0')}), whole) << "a zero byte more";
}
