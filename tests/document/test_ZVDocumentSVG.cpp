// SVG files opened as documents (through the canvas's temporary canvases), "trml" files that
// cannot be read, and the round trip of the SVG the export writes.
#include "canvas/KMPathView.h"
#include "canvas/KMPathViewImport.h"
#include "document/SVGWriter.h"
#include "document/ZVDocument.h"
#include "document/ZVDocumentOptions.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/RunLoop.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Writes small SVG and trml files into a temporary folder, reads them through ZVDocument and
// checks the layers, frame and messages that result. The tests keep three outcomes apart: a
// refusal, where the read returns false; a damaged file that still opens with an opening warning;
// and a small mend noted in repairs(). The run loop is a member, handed to the global helper once
// it exists and taken back in the destructor body before it goes, so the helper is not left with a
// dangling pointer. The last test reads an exported SVG straight through the canvas.
class ZVDocumentSVG : public ::testing::Test {
protected:
    ZVDocumentSVG() {
        PMGlobalHelper::sharedInstance().setRunLoop(&loop);
        registerCanvasImporters();
    }
    ~ZVDocumentSVG() override { PMGlobalHelper::sharedInstance().setRunLoop(nullptr); }
    // Truncates a file of the same name, so a loop may reuse one name for its cases. The bytes are
    // on disk when the caller gets the path, because f closes, and so flushes, as it leaves scope.
    QString write(const char* name, const QByteArray& bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    ns::RunLoop loop{ns::RunLoop::Clock::Virtual};
    QTemporaryDir dir;
};

// The expected frame is the drawing's size times the scale, unless that fits 1024 × 768. 200 × 150
// at 4 gives 800 × 600, which fits, so the frame stays 1024 × 768; 400 × 300 at 4 gives 1600 ×
// 1200, which does not, and becomes the frame.
TEST_F(ZVDocumentSVG, DrawingsOpenUntitledAtTheOrigin) {
    struct Case {
        const char* name;
        const char* body;
        double scale;  // the canvas scale of the document's options
        // In large.svg the shape decides, not the page: the file says 2000 × 1000, but the frame
        // is the 1500 × 900 of its rect.
        cg::Rect lastFrame;
        cg::Point firstOrigin;  // of the first root's bounds
    } cases[] = {
        // Negative coordinates move to the origin; small drawings get 1024 × 768.
        {"negative.SVG", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-50 -50 100 100' width='100' height='100'>"
                         "<rect x='-50' y='-50' width='20' height='30'/></svg>",
         1, {0, 0, 1024, 768}, {0, 0}},
        {"large.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='2000' height='1000'>"
                      "<rect x='10' y='10' width='1500' height='900'/></svg>",
         1, {0, 0, 1500, 900}, {0, 0}},
        // The frame is the view's, at the canvas scale: a drawing that fits 1024 × 768 points
        // at it keeps that frame, a larger one is not cut off.
        {"small-at-4.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='150'>"
                           "<rect width='200' height='150'/></svg>",
         4, {0, 0, 1024, 768}, {0, 0}},
        {"scene-at-4.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='300'>"
                           "<rect width='400' height='300'/></svg>",
         4, {0, 0, 1600, 1200}, {0, 0}},
    };
    for (const Case& c : cases) {
        ZVDocument document;
        // Must come before the read, because the frame it leaves in lastFrame depends on this
        // scale.
        document.documentOptions()->setScale(c.scale);
        ns::Error error;
        // The native type goes in with an SVG file, and later tests pass an empty type, so the
        // type argument is not what makes the file read as a drawing.
        ASSERT_TRUE(document.readFromURL(write(c.name, c.body), ZVDocument::kNativeType, &error))
            << c.name << error.failureReason.toStdString();
        EXPECT_TRUE(document.fileURL().isEmpty()) << c.name;
        EXPECT_EQ(document.exportClassName(), QStringLiteral("file"));
        EXPECT_EQ(document.documentVersion(), 3);
        EXPECT_EQ(document.lastFrame(), c.lastFrame) << c.name;
        ASSERT_TRUE(document.pathContainers());
        ASSERT_EQ(document.pathContainers()->size(), 1u);
        const auto& root = document.pathContainers()->front();
        // The rects at (-50, -50) and (10, 10) both end at (0, 0), so drawings are moved in either
        // direction.
        EXPECT_EQ(root->bezierPathBounds().origin, c.firstOrigin) << c.name;
        EXPECT_TRUE(root->lockRatioEnabled());
    }
}

// Two outcomes that must not be confused: a DOCTYPE with a parameter entity makes the read itself
// fail with a code and a reason, while a well-formed SVG without shapes is a successful read.
TEST_F(ZVDocumentSVG, RefusedFilesFailWithTheirReasonAndEmptyOnesOpenEmpty) {
    ZVDocument refused;
    ns::Error error;
    EXPECT_FALSE(refused.readFromURL(
        write("bomb.svg", "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY % p 'x'>]><svg/>"), QString(), &error));
    EXPECT_EQ(error.code, ZVDocument::kErrorUnreadable);
    EXPECT_TRUE(error.failureReason.contains(QStringLiteral("parameter entity"))) << error.failureReason.toStdString();

    ZVDocument empty;
    ASSERT_TRUE(empty.readFromURL(write("empty.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>"), QString()));
    ASSERT_TRUE(empty.pathContainers());
    EXPECT_TRUE(empty.pathContainers()->empty());
    // The 1024 × 768 minimum is not applied to a drawing that holds nothing; its frame stays zero.
    EXPECT_TRUE(cg::rectIsZero(empty.lastFrame()));
    // It says why it opens empty.
    EXPECT_EQ(empty.openingWarning(), QStringLiteral("The SVG drawing holds nothing to open, so it opens empty.\n\n"
                                                     "The drawing holds no shape, text or group."));
}

// The form illustration programs export opens with its drawing: a switch whose first child is
// a foreign object only they read.
TEST_F(ZVDocumentSVG, ASwitchOpensWithTheDrawingItChooses) {
    ZVDocument document;
    // The foreignObject asks for an extension the reader does not claim, so the switch passes over
    // it and takes its next child, the g.
    ASSERT_TRUE(document.readFromURL(
        write("exported.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'><switch>"
              "<foreignObject requiredExtensions='http://ns.example.com/Extensibility/1.0/' width='100' height='100'/>"
              "<g><rect width='20' height='10' fill='red'/><circle cx='50' cy='50' r='5'/></g></switch></svg>"),
        QString()));
    ASSERT_TRUE(document.pathContainers());
    // The switch's group holds the drawing's.
    ASSERT_EQ(document.pathContainers()->size(), 1u);
    // The levels are kept, not flattened: the switch is the root, the g its one child, and the
    // rect and circle lie below that.
    ASSERT_EQ(document.pathContainers()->front()->children().size(), 1u);
    EXPECT_EQ(document.pathContainers()->front()->children().front()->children().size(), 2u);
    EXPECT_TRUE(document.openingWarning().isEmpty()) << document.openingWarning().toStdString();
}

// A drawing the reader refuses opens with what the fallback reader takes of it, and a
// warning that says the file was not read whole and why.
TEST_F(ZVDocumentSVG, DrawingsTheReaderRefusesOpenWithWhatTheFallbackTakesAndAWarning) {
    // broken.svg closes both rects before its markup goes wrong, so the fallback finds two roots.
    // In huge.svg the markup is sound, but 1e309 lies above the largest double, about 1.8e308, and
    // the fallback takes nothing from its text, so there are none.
    struct Case {
        const char* name;
        const char* body;
        std::size_t roots;
        const char* warningStart;
        const char* reason;
    } cases[] = {
        {"broken.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                       "<rect width='10' height='10'/><rect y='50' width='10' height='10'/><g><oops></svg>",
         2, "The SVG drawing could not be read whole, so only its basic shapes open.", "not well-formed"},
        {"huge.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                     "<text x='1e309'>far</text></svg>",
         0, "The SVG drawing could not be read, so it opens empty.", "1e309"},
    };
    for (const Case& c : cases) {
        ZVDocument document;
        // Returns true although the main reader refused the drawing; the caller learns of the
        // damage from openingWarning().
        ASSERT_TRUE(document.readFromURL(write(c.name, c.body), QString())) << c.name;
        ASSERT_TRUE(document.pathContainers());
        EXPECT_EQ(document.pathContainers()->size(), c.roots) << c.name;
        EXPECT_TRUE(document.openingWarning().startsWith(QString::fromUtf8(c.warningStart)))
            << document.openingWarning().toStdString();
        EXPECT_TRUE(document.openingWarning().contains(QString::fromUtf8(c.reason)))
            << document.openingWarning().toStdString();
    }
    // A drawing read whole opens without one.
    ZVDocument whole;
    ASSERT_TRUE(whole.readFromURL(write("whole.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect width='5' height='5'/></svg>"),
                                  QString()));
    EXPECT_TRUE(whole.openingWarning().isEmpty());
}

// Unlike the refused SVG above, text that is no property list does not fail the read. It gives an
// untitled, empty document, so a caller that looks just at the return value would miss the damage.
TEST_F(ZVDocumentSVG, UnreadableTrmlFilesOpenEmptyWithAWarning) {
    ZVDocument document;
    ASSERT_TRUE(document.readFromURL(write("broken.trml", "this is no property list"), ZVDocument::kSiblingType));
    EXPECT_TRUE(document.fileURL().isEmpty());
    ASSERT_TRUE(document.pathContainers());
    EXPECT_TRUE(document.pathContainers()->empty());
    EXPECT_FALSE(document.openingWarning().isEmpty());
}

// A trml file's layers nested deeper than a document may hold open as nothing, with a warning
// that says why; entries of its list that are not layers are left out and the repair says so.
TEST_F(ZVDocumentSVG, TrmlLayersTooDeepOpenEmptyAndStrangersAreLeftOutWithANote) {
    // Builds a trml file in two stages: the layers are archived to bytes, and those bytes become
    // the "paths" entry of a property list. A list can therefore be sound in both stages and still
    // hold things that are no layers.
    auto trmlOf = [](const ns::Array& groups) {
        return ns::PropertyList::write(ns::Value(ns::Dictionary{
            {QStringLiteral("paths"), ns::Value(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(groups)))}}));
    };
    auto square = [] { return PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, {0, 0, 100, 100}); };
    auto root = square();
    std::shared_ptr<PMPathGroup> deepest = root;
    // Adds kMaxTreeDepth layers below the root, so the chain has one layer more than that number:
    // if it were 3, the loop would run for 1, 2 and 3 and leave 4 layers.
    for (int i = 1; i <= PMPathGroup::kMaxTreeDepth; ++i) {
        auto child = square();
        deepest->addChild(child);
        deepest = child;
    }
    ZVDocument deep;
    ASSERT_TRUE(deep.readFromURL(write("deep.trml", trmlOf({ns::Value(std::static_pointer_cast<ns::Object>(root))})),
                                 ZVDocument::kSiblingType));
    ASSERT_TRUE(deep.pathContainers());
    EXPECT_TRUE(deep.pathContainers()->empty());
    EXPECT_TRUE(deep.openingWarning().contains(QString::number(PMPathGroup::kMaxTreeDepth)))
        << deep.openingWarning().toStdString();

    ZVDocument mixed;
    // The string and the 42 are dropped and the square between them stays, so a stranger neither
    // ends the reading nor takes its neighbours with it.
    ASSERT_TRUE(mixed.readFromURL(write("mixed.trml", trmlOf({ns::Value(QStringLiteral("no layer")),
                                                               ns::Value(std::static_pointer_cast<ns::Object>(square())),
                                                               ns::Value(42)})),
                                  ZVDocument::kSiblingType));
    ASSERT_TRUE(mixed.pathContainers());
    EXPECT_EQ(mixed.pathContainers()->size(), 1u);
    EXPECT_TRUE(mixed.openingWarning().isEmpty());
    // Both dropped entries share one repair whose count is 2, and they raise no opening warning.
    ASSERT_EQ(mixed.repairs().size(), 1u);
    EXPECT_EQ(mixed.repairs()[0].count, 2u);
}

// A trml file's scale or frame that is no finite number (NaN, an infinity, or a number too
// large for the single precision it is kept in) is left out: nothing that is not finite reaches the document, and what it saves reads
// back with nothing to repair.
TEST_F(ZVDocumentSVG, TrmlScalesAndFramesThatAreNotFiniteAreLeftOut) {
    ns::Array groups{ns::Value(std::static_pointer_cast<ns::Object>(PMPathGroup::pathRectWithFrame({0, 0, 10, 10}, {0, 0, 100, 100})))};
    const QByteArray paths = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(groups));
    struct Case {
        double scale;
        cg::Rect frame;
    };
    // The first four cases spoil the scale and keep a sound frame, the last four do the reverse,
    // so a failure points to one value. Single precision ends near 3.4e38, so 1e300 is finite as a
    // double but not once it is narrowed.
    const Case cases[] = {{std::nan(""), {0, 0, 400, 300}}, {INFINITY, {0, 0, 400, 300}}, {-INFINITY, {0, 0, 400, 300}},
                          {1e300, {0, 0, 400, 300}}, {2, {0, 0, INFINITY, 500}}, {2, {0, 0, std::nan(""), 500}},
                          // Finite, but not once the canvas holds it in single precision.
                          {1, {-75, 367, 252, 1e300}}, {1, {0, 0, -1e300, 500}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // Scale and width together differ for every case, so the two traces name the one that
        // failed.
        SCOPED_TRACE(c.frame.size.width);
        const QByteArray file = ns::PropertyList::write(ns::Value(ns::Dictionary{
            {QStringLiteral("paths"), ns::Value(paths)},
            {QStringLiteral("frame"), ns::Value(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(c.frame)))},
            {QStringLiteral("ZVDocumentScaleKey"), ns::Value(c.scale)}}));
        ZVDocument document;
        auto canvas = KMPathView::make();
        document.setCanvas(canvas);
        ASSERT_TRUE(document.readFromURL(write("scaled.trml", file), ZVDocument::kSiblingType));
        EXPECT_TRUE(std::isfinite(document.documentOptions()->scale()));
        document.installInCanvas();
        EXPECT_TRUE(cg::rectIsFinite(canvas->frame()));
        const std::optional<QByteArray> saved = document.dataOfType(ZVDocument::kNativeType);
        ASSERT_TRUE(saved);
        ZVDocument reread;
        // Reads back what the document itself saved: a bad value that had slipped through would be
        // written out again and appear here as a repair.
        ASSERT_TRUE(reread.readFromData(*saved, ZVDocument::kNativeType));
        EXPECT_TRUE(reread.repairs().empty()) << reread.repairDescriptions().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(ZVDocumentSVG, ExportedSVGReadsBackAsTheSameShapes) {
    auto canvas = KMPathView::make({0, 0, 400, 300});
    auto a = PMPathGroup::pathRectWithFrame<ZVPathGroup>({20, 30, 100, 50}, {0, 0, 400, 300});
    a->setNameWithoutNotification(QStringLiteral("box"));
    a->setFillColor(cg::Color::colorWithSRGBRed(1, 0, 0, 1));
    a->setBorderColor(cg::Color::colorWithSRGBRed(0, 0, 1, 1));
    a->setBorderWidth(2);
    auto b = PMPathGroup::pathCircleWithFrame<ZVPathGroup>({200, 100, 60, 40}, {0, 0, 400, 300});
    b->setNameWithoutNotification(QStringLiteral("dot"));
    b->setFillColor(cg::Color::colorWithSRGBRed(0, 1, 0, 1));
    SVGWriter writer;
    const QString text = writer.svgStringFromPathGroups(SVGWriter::LayerList{a, b}, {0, 0, 400, 300});
    const QString path = write("export.svg", text.toUtf8());
    QString why;
    const auto read = canvas->pathContainersfromSVGPath(path, &why);
    ASSERT_TRUE(read) << why.toStdString();
    ASSERT_EQ(read->size(), 2u);
    // Listed in the order given to the writer. Result i is compared with original i, so the export
    // has to keep the layer order.
    const std::shared_ptr<ZVPathGroup> originals[] = {a, b};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& back = (*read)[i];
        const cg::Rect want = originals[i]->bezierPathBounds(), got = back->bezierPathBounds();
        // The numbers pass through text, so a small tolerance is allowed. The same 0.01 serves the
        // colours below, where one step of 8 bits is 1/255, about 0.004.
        EXPECT_NEAR(got.origin.x, want.origin.x, 0.01) << i;
        EXPECT_NEAR(got.origin.y, want.origin.y, 0.01) << i;
        EXPECT_NEAR(got.size.width, want.size.width, 0.01) << i;
        EXPECT_NEAR(got.size.height, want.size.height, 0.01) << i;
        EXPECT_EQ(back->storedName(), originals[i]->storedName());
        const cg::Color f = back->fillColor(), w = originals[i]->fillColor();
        EXPECT_NEAR(f.red, w.red, 0.01);
        EXPECT_NEAR(f.green, w.green, 0.01);
        EXPECT_NEAR(f.blue, w.blue, 0.01);
    }
    // Checked for the first shape alone, because only a was given a border width.
    EXPECT_EQ((*read)[0]->borderWidth(), 2);
}

} // namespace
