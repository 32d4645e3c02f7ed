// The export panel driven through its fields offscreen: rows by type and outsets, the frame
// both ways, centring and outsets, percentage and output size, the persisted type, the
// colour well, and the image, GIF and code exports with their warnings.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathView.h"
#include "codeemit/ui/PMExportCodeWindowController.h"
#include "document/ZVGifExporter.h"
#include "document/ZVVideoCapture.h"
#include "shell/PMExportViewController.h"
#include "layers/ZVPathGroup.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/ColorPanel.h"
#include "support/ExternalTool.h"
#include "support/ImagePsnr.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The fixture puts an export panel over a 400 x 300 canvas with two borderless layers, and the
// tests drive it as a user would, by fields, buttons and exports into temporary folders. A test
// makes the panel first, then selects layers and enters export mode, because the frame and the
// fields are filled from that selection. Answers for the folder panel and the alerts are queued
// before the export that asks for them, and a GIF is read only once the loop has advanced. The
// stored export type, the backing factor and the GIF exporter's clock are shared by the whole
// process, so what a test changes there is put back.
class ExportPanelTest : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        // A panel reads its type from the defaults when it is made, so a value left from an
        // earlier run would start the tests with other rows.
        ns::UserDefaults::standardUserDefaults()->removeObjectForKey(PMExportViewController::kExportTypeDefaultsKey);
        canvas = KMPathView::make({0, 0, 400, 300});
        // Roots "a" (10, 10, 40, 30) and "b" (200, 100, 60, 60).
        a = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({10, 10, 40, 30}), {0, 0, 400, 300});
        b = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({200, 100, 60, 60}), {0, 0, 400, 300});
        // With no border a layer paints exactly its path's rectangle, so the expected frames and
        // sizes can be read off the numbers above: 40 x 30 for "a", 60 x 60 for "b".
        a->setBorderWidth(0);
        b->setBorderWidth(0);
        canvas->_setPathContainers({a, b});
    }
    // The panel goes before the canvas it was made for, and both before the base class tears down.
    // The backing factor is static and the defaults are shared, so either would otherwise carry
    // over into the next test; the render scale test, for one, ends with a factor of 2.
    void TearDown() override {
        panel.reset();
        canvas.reset();
        KMPathView::setBackingScaleFactor(1);
        ns::UserDefaults::standardUserDefaults()->removeObjectForKey(PMExportViewController::kExportTypeDefaultsKey);
        DocumentWindowTest::TearDown();
    }
    // Calling it again stands for a restart: the new panel is built, reading the defaults, while
    // the old one still exists, and the old one is released by the assignment. The canvas stays as
    // it is.
    void makePanel() { panel = std::make_shared<PMExportViewController>(ZVPanelContext{canvas, nullptr, nullptr}); }
    // Export mode with `layers` selected first (the frame becomes their bounds).
    void enterWith(std::vector<std::shared_ptr<PMPathGroup>> layers) {
        canvas->selectPathContainers(layers);
        canvas->setExportMode(true);
        // Ends the current event, so that work put off until then is done before a test reads the
        // fields or the frame.
        loop_.endOfEvent();
    }
    // Export Images… and then the GIF of the current frame, both into `folder` ("Image.png",
    // "Image.gif"); the GIF exporter's clock must be set.
    void exportPngAndGif(const QString& folder) {
        // Each export asks for its own folder, so the answer is queued twice, each time before the
        // call that uses it.
        panels_->answer(folder);
        panel->exportSelection();
        panels_->answer(folder);
        panel->exportSelectionVideo();
        // The GIF is finished by work on the loop, so the loop has to move on before the caller
        // opens the file.
        loop_.advance(0.01);
    }
    // Looks only through the rows the panel shows at the moment, in their order, and returns the
    // first match. A field of a hidden row therefore gives null: "outsetWidth" can't be found
    // while the outset row is off.
    QLineEdit* field(const QString& name) const {
        for (const QString& cell : panel->rowIdentifiers())
            if (auto* f = panel->reuseCellWithIdentifier(cell)->findChild<QLineEdit*>(name))
                return f;
        return nullptr;
    }
    // Stands for typing a value and leaving the field. The assertion ends only this helper when
    // the field isn't there; the calling test is marked as failed but runs on.
    void type(const QString& name, const QString& text) {
        QLineEdit* f = field(name);
        ASSERT_NE(f, nullptr) << name.toStdString();
        f->selectAll();
        f->setText(text);
        // QLineEdit::setText doesn't emit editingFinished, so without this line the panel wouldn't
        // hear of the new text.
        emit f->editingFinished();
    }
    QStringList filesIn(const QString& folder) const {
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        return files;
    }

public:
    // Public because the setup lambdas in the warnings test reach these through an ExportPanelTest
    // reference; a test's own class, being derived, may not use protected members through a
    // reference to its base.
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<ZVPathGroup> a, b;
    std::shared_ptr<PMExportViewController> panel;
};

// The type chooses the last row: 0 gives the image output, 1 the video output, and 7, a type with
// neither, leaves the position row last. The outset row comes right after the position row,
// whatever the type.
TEST_F(ExportPanelTest, RowsFollowTheTypeAndTheOutsetFlag) {
    makePanel();
    struct Case {
        std::int64_t type;
        bool outsets;
        QStringList rows;
    } cases[] = {
        {0, false, {"mainCell", "typeCell", "positionCell", "outputCell"}},
        {0, true, {"mainCell", "typeCell", "positionCell", "outsetCell", "outputCell"}},
        {1, false, {"mainCell", "typeCell", "positionCell", "videoOutputCell"}},
        {1, true, {"mainCell", "typeCell", "positionCell", "outsetCell", "videoOutputCell"}},
        {7, false, {"mainCell", "typeCell", "positionCell"}},
    };
    for (const Case& c : cases) {
        panel->setOutsetEnabled(c.outsets);
        panel->setExportType(c.type);
        EXPECT_EQ(panel->rowIdentifiers(), c.rows) << c.type << " " << c.outsets;
        for (int row = 0; row < panel->numberOfRows(); ++row) {
            // The view for a row carries its identifier as object name, which ties the row's index
            // to the list of identifiers.
            EXPECT_EQ(panel->viewForRow(row)->objectName(), c.rows[row]);
            EXPECT_GT(panel->heightOfRow(row), 0);
        }
    }
    // Cell views are made once and reused.
    QWidget* output = panel->reuseCellWithIdentifier(QStringLiteral("outputCell"));
    // Type 1 takes the output row away and type 0 brings it back. The same pointer has to return,
    // since a newly made cell would have lost the state of its widgets.
    panel->setExportType(1);
    panel->setExportType(0);
    EXPECT_EQ(panel->reuseCellWithIdentifier(QStringLiteral("outputCell")), output);
}

// Three panels are made in turn: one that finds a stored 1, one that finds nothing, and one after
// a choice in the popup.
TEST_F(ExportPanelTest, TheExportTypePersistsButNotWhileStarting) {
    auto defaults = ns::UserDefaults::standardUserDefaults();
    defaults->setInteger(1, PMExportViewController::kExportTypeDefaultsKey);
    makePanel();
    EXPECT_EQ(panel->exportType(), 1);
    EXPECT_EQ(panel->rowIdentifiers().back(), QStringLiteral("videoOutputCell"));
    // With the key gone, a panel that wrote its type back while starting would create the key
    // again, and the check for nil below would see it.
    defaults->removeObjectForKey(PMExportViewController::kExportTypeDefaultsKey);
    makePanel();
    EXPECT_TRUE(defaults->objectForKey(PMExportViewController::kExportTypeDefaultsKey).isNil())
        << "starting reads the type without writing it";
    auto* popup = panel->reuseCellWithIdentifier(QStringLiteral("typeCell"))->findChild<QComboBox*>(QStringLiteral("exportTypePopup"));
    ASSERT_NE(popup, nullptr);
    popup->setCurrentIndex(1);
    // QComboBox emits activated only when a user picks an item, not for setCurrentIndex, so the
    // test sends it itself.
    emit popup->activated(1);
    EXPECT_EQ(defaults->integerForKey(PMExportViewController::kExportTypeDefaultsKey), 1);
    makePanel(); // a restart
    EXPECT_EQ(panel->exportType(), 1);
    // The "not found" value isn't a type to remember: the stored 1 must outlast it.
    panel->setExportType(PMExportViewController::kNotFound);
    EXPECT_EQ(defaults->integerForKey(PMExportViewController::kExportTypeDefaultsKey), 1);
}

TEST_F(ExportPanelTest, FieldsFollowTheCanvasFrameBothWays) {
    makePanel();
    enterWith({a});
    EXPECT_EQ(field(QStringLiteral("currentX"))->text(), QStringLiteral("10"));
    EXPECT_EQ(field(QStringLiteral("currentWidth"))->text(), QStringLiteral("40"));
    // From the canvas to the fields: a frame set on the canvas shows in the fields without a
    // further call.
    canvas->setCurrentExportFrame({5, 6, 70, 80});
    EXPECT_EQ(field(QStringLiteral("currentY"))->text(), QStringLiteral("6"));
    EXPECT_EQ(field(QStringLiteral("currentHeight"))->text(), QStringLiteral("80"));

    // From the fields to the canvas: each field changes its own part of the frame, so {5, 6, 70,
    // 80} becomes {12.5, 6, 100, 80} and y and the height stay.
    type(QStringLiteral("currentX"), QStringLiteral("12.5"));
    type(QStringLiteral("currentWidth"), QStringLiteral("100"));
    EXPECT_EQ(canvas->currentExportFrame(), (cg::Rect{12.5, 6, 100, 80}));
    // An emptied field, or one with no number, keeps its value.
    type(QStringLiteral("currentY"), QString());
    // The text has to come back as well as the frame being kept, or the field would show something
    // other than the frame in use.
    EXPECT_EQ(field(QStringLiteral("currentY"))->text(), QStringLiteral("6"));
    type(QStringLiteral("currentHeight"), QStringLiteral("abc"));
    EXPECT_EQ(canvas->currentExportFrame(), (cg::Rect{12.5, 6, 100, 80}));
    EXPECT_EQ(field(QStringLiteral("currentHeight"))->text(), QStringLiteral("80"));
}

TEST_F(ExportPanelTest, OutsetsFrameTheContentAndCentringBringsThemBack) {
    makePanel();
    enterWith({b});
    // Framed exactly: centred, so the outset row shows.
    EXPECT_TRUE(panel->outsetEnabled());
    EXPECT_TRUE(panel->rowIdentifiers().contains(QStringLiteral("outsetCell")));
    type(QStringLiteral("outsetWidth"), QStringLiteral("10"));
    // An outset counts on both sides: x goes from 200 to 200 - 10 = 190 and the width from 60 to
    // 60 + 2 * 10 = 80. The height is left alone.
    EXPECT_EQ(canvas->currentExportFrame(), (cg::Rect{190, 100, 80, 60}));
    type(QStringLiteral("outsetHeight"), QStringLiteral("5"));
    // The same for the height: y is 100 - 5 = 95 and the height 60 + 2 * 5 = 70, while the width's
    // outset stays.
    EXPECT_EQ(canvas->currentExportFrame(), (cg::Rect{190, 95, 80, 70}));

    // Off centre: the row goes.
    type(QStringLiteral("currentX"), QStringLiteral("150"));
    // The frame now has its middle at 150 + 40 = 190 and the layer at 230, so one outset can no
    // longer describe both sides.
    EXPECT_FALSE(panel->outsetEnabled());
    EXPECT_FALSE(panel->rowIdentifiers().contains(QStringLiteral("outsetCell")));
    // Centring keeps the size and works the outsets out.
    panel->reuseCellWithIdentifier(QStringLiteral("positionCell"))->findChild<QPushButton*>(QStringLiteral("centerFrame"))->click();
    // The layer's middle is (230, 130) and the frame is still 80 x 70, so its origin becomes (230
    // - 40, 130 - 35) = (190, 95). The outsets follow from the sizes: (80 - 60) / 2 = 10 and (70 -
    // 60) / 2 = 5.
    EXPECT_EQ(canvas->currentExportFrame(), (cg::Rect{190, 95, 80, 70}));
    EXPECT_TRUE(panel->outsetEnabled());
    EXPECT_DOUBLE_EQ(panel->outsetWidth(), 10);
    EXPECT_DOUBLE_EQ(panel->outsetHeight(), 5);
    EXPECT_EQ(field(QStringLiteral("outsetWidth"))->text(), QStringLiteral("10"));
}

TEST_F(ExportPanelTest, PercentageAndOutputSizeFollowEachOther) {
    makePanel();
    enterWith({b}); // 60 x 60
    // The cases run on one panel, each from the state the one before left. A width of 120 over 60
    // is 200 %, and the height follows to 120; a height of 15 is 25 %. The emptied percentage then
    // keeps that 25, so the order of the cases matters.
    struct Case {
        const char* field;
        const char* text;
        double percentage;
        const char* width;
        const char* height;
    } cases[] = {
        {"outputResizePercentage", "50", 50, "30", "30"},
        {"outputResizeWidth", "120", 200, "120", "120"},
        {"outputResizeHeight", "15", 25, "15", "15"},
        {"outputResizePercentage", "", 25, "15", "15"},
    };
    for (const Case& c : cases) {
        type(QString::fromLatin1(c.field), QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(panel->outputResizePercentage(), c.percentage) << c.field << " " << c.text;
        EXPECT_EQ(field(QStringLiteral("outputResizeWidth"))->text(), QString::fromLatin1(c.width)) << c.field;
        EXPECT_EQ(field(QStringLiteral("outputResizeHeight"))->text(), QString::fromLatin1(c.height)) << c.field;
    }
}

TEST_F(ExportPanelTest, TheBackgroundColourIsTheOutputRowsColourWell) {
    makePanel();
    QWidget* output = panel->reuseCellWithIdentifier(QStringLiteral("outputCell"));
    QWidget* well = PMExportViewController::viewWithTag(output, PMExportViewController::kColorWellTag);
    ASSERT_NE(well, nullptr);
    panel->setBackgroundColor(cg::Color::redColor());
    // The colour is written with its alpha first: ff for opaque, then ff0000 for red.
    EXPECT_TRUE(well->styleSheet().contains(QStringLiteral("#ffff0000")));
    // The click ties the shared colour panel to this well, so the colour picked next goes to this
    // export panel as its background.
    static_cast<QPushButton*>(well)->click();
    ui::ColorPanel::shared().userPickedColor(cg::Color::blueColor());
    ASSERT_TRUE(panel->backgroundColor().has_value());
    EXPECT_EQ(panel->backgroundColor()->toQColor(), QColor(Qt::blue));
    // The colour panel is shared, so it is closed here rather than left open for the next test.
    ui::ColorPanel::shared().orderOut();
}

// The well shows white until a colour is chosen: ticked, the export paints that white; a
// chosen colour is painted as chosen; unticked the picture stays transparent around the layer.
TEST_F(ExportPanelTest, TheBackgroundPaintedIsTheOneTheWellShows) {
    makePanel();
    canvas->selectPathContainers({a});
    canvas->setExportMode(true);
    loop_.endOfEvent();
    // The frame starts at the canvas's corner and the layer only at (10, 10), so the pixel at (2,
    // 2) shows background and no layer.
    canvas->setCurrentExportFrame({0, 0, 60, 50}); // room around "a" (10, 10, 40, 30)
    QWidget* output = panel->reuseCellWithIdentifier(QStringLiteral("outputCell"));
    auto* well = PMExportViewController::viewWithTag(output, PMExportViewController::kColorWellTag);
    auto* box = output->findChild<QCheckBox*>(QStringLiteral("useBackgroundColor"));
    ASSERT_TRUE(well && box);
    EXPECT_TRUE(well->styleSheet().contains(QStringLiteral("#ffffffff"))) << well->styleSheet().toStdString();
    struct Case {
        const char* what;
        bool ticked;
        std::optional<cg::Color> chosen;
        QRgb corner;
    } cases[] = {
        {"unticked", false, std::nullopt, qRgba(0, 0, 0, 0)},
        {"ticked, nothing chosen: the white shown", true, std::nullopt, qRgb(255, 255, 255)},
        {"ticked, red chosen", true, cg::Color::redColor(), qRgb(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The box keeps its state from one case to the next, so it is clicked only if it differs;
        // a click on a box that is already right would turn it off.
        if (box->isChecked() != c.ticked)
            box->click();
        ASSERT_EQ(panel->useBackgroundColor(), c.ticked);
        // An empty optional takes the choice back, which is what the case with nothing chosen
        // needs.
        panel->setBackgroundColor(c.chosen);
        // A new folder for each case, so no Image.png is there already and the export doesn't stop
        // to ask about replacing it.
        QTemporaryDir out;
        panels_->answer(out.path());
        panel->exportSelection();
        const QImage picture(out.filePath(QStringLiteral("Image.png")));
        ASSERT_EQ(picture.size(), QSize(60, 50));
        EXPECT_EQ(picture.pixel(2, 2), c.corner);
    }
}

// The edge case of the image export: Image.png and the @2x and @3x files, at 1, 2 and 3 times
// the frame, with the backing factor of 1; PNG or JPEG by the chooser.
TEST_F(ExportPanelTest, ImagesAtOneTwoAndThreeTimesNamedAfterTheExportName) {
    makePanel();
    enterWith({a}); // 40 x 30
    panel->setExport2xEnabled(true);
    panel->setExport3xEnabled(true);
    QTemporaryDir out;
    panels_->answer(out.path());
    panel->exportSelection();
    // One question for the folder covers all three files.
    ASSERT_EQ(panels_->asked().size(), 1u);
    const ui::FilePanelOptions& asked = panels_->asked().back();
    EXPECT_EQ(asked.title, QStringLiteral("Export Image"));
    EXPECT_EQ(asked.prompt, QStringLiteral("Export"));
    EXPECT_FALSE(asked.canChooseFiles);
    EXPECT_TRUE(asked.canChooseDirectories);
    EXPECT_EQ(asked.accessoryView, panel->extensionAccessoryView());
    EXPECT_EQ(filesIn(out.path()), (QStringList{"Image.png", "Image@2x.png", "Image@3x.png"}));
    EXPECT_EQ(QImage(out.filePath(QStringLiteral("Image.png"))).size(), QSize(40, 30));
    EXPECT_EQ(QImage(out.filePath(QStringLiteral("Image@2x.png"))).size(), QSize(80, 60));
    EXPECT_EQ(QImage(out.filePath(QStringLiteral("Image@3x.png"))).size(), QSize(120, 90));
    // The folder was empty, so there was nothing to replace and nothing to warn about.
    EXPECT_TRUE(alerts_->asked().empty());

    // JPEG, chosen in the panel's chooser, into another folder.
    QTemporaryDir jpeg;
    // The second entry of the chooser is JPEG. The choice changes both the files' extension,
    // "jpg", and the type the panel reports.
    panel->extensionPopupButton()->setCurrentIndex(1);
    panel->setExport3xEnabled(false);
    panels_->answer(jpeg.path());
    panel->exportSelection();
    EXPECT_EQ(filesIn(jpeg.path()), (QStringList{"Image.jpg", "Image@2x.jpg"}));
    EXPECT_EQ(panel->bitmapType(), cg::BitmapImageFileType::JPEG);
}

// The width in pixels is 60 * percentage / 100 / backing factor. For a factor of 2 and 50 % that
// is 60 * 0.5 / 2 = 15, and for a factor of 2 and 200 % it is 60 again.
TEST_F(ExportPanelTest, RenderScaleIsPercentageOverTheBackingFactor) {
    makePanel();
    enterWith({b}); // 60 x 60
    struct Case {
        double backing;
        double percentage;
        int pixels;
    } cases[] = {{1, 100, 60}, {1, 50, 30}, {2, 50, 15}, {2, 200, 60}};
    for (const Case& c : cases) {
        KMPathView::setBackingScaleFactor(c.backing);
        panel->setOutputResizePercentage(c.percentage);
        QTemporaryDir out;
        panels_->answer(out.path());
        panel->exportSelection();
        // The list holds the sizes of the last export alone; with the @2x and @3x files off that
        // is a single entry, however many cases ran before.
        ASSERT_EQ(panel->lastImageSizes().size(), 1u);
        EXPECT_EQ(panel->lastImageSizes().front().first, c.pixels) << c.backing << " " << c.percentage;
    }
}

// Each case starts from an export that would work and then spoils one condition, so the warning
// can be put down to that condition.
TEST_F(ExportPanelTest, NothingToExportGivesTheWarningAndWritesNothing) {
    struct Case {
        const char* name;
        std::function<void(ExportPanelTest&)> setup;
        QString informative;
    } cases[] = {
        {"no layers to export", [](ExportPanelTest& t) { t.canvas->setToExportPathContainers({}); },
         QStringLiteral("No object(s) to export.")},
        {"an empty frame", [](ExportPanelTest& t) { t.canvas->setCurrentExportFrame({10, 10, 0, 30}); },
         QStringLiteral("The export frame is empty.")},
        {"a percentage of 0", [](ExportPanelTest& t) { t.panel->setOutputResizePercentage(0); },
         QStringLiteral("The output size must be more than 0 %.")},
        {"a negative percentage", [](ExportPanelTest& t) { t.panel->setOutputResizePercentage(-20); },
         QStringLiteral("The output size must be more than 0 %.")},
    };
    for (const Case& c : cases) {
        // A new panel for each case, so that a percentage set by one case doesn't reach the next.
        makePanel();
        enterWith({a});
        c.setup(*this);
        // The alerts add up over the cases, so the count is compared with the one taken here: one
        // more for the image export and one more for the GIF.
        const std::size_t before = alerts_->asked().size();
        panel->exportSelection();
        panel->exportSelectionVideo();
        EXPECT_TRUE(panels_->asked().empty()) << c.name << ": no folder is asked for";
        ASSERT_EQ(alerts_->asked().size(), before + 2) << c.name;
        EXPECT_EQ(alerts_->asked().back().messageText, QStringLiteral("Warning")) << c.name;
        EXPECT_EQ(alerts_->asked().back().informativeText, c.informative) << c.name;
        // Leaving the mode lets the next enterWith enter it afresh, with the layers and the frame
        // taken from the selection again rather than from the spoiled state.
        canvas->setExportMode(false);
        loop_.endOfEvent();
    }
}

TEST_F(ExportPanelTest, ReplacingFilesAsksOnceNamingThem) {
    makePanel();
    enterWith({a});
    panel->setExport2xEnabled(true);
    QTemporaryDir out;
    // Both names the export is about to write are taken, so the question has two files to name in
    // one alert.
    for (const char* name : {"Image.png", "Image@2x.png"}) {
        QFile f(out.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    panels_->answer(out.path());
    alerts_->answer(1); // Cancel
    panel->exportSelection();
    ASSERT_EQ(alerts_->asked().size(), 1u);
    EXPECT_EQ(alerts_->asked().back().informativeText, QStringLiteral("Image.png\nImage@2x.png"));
    QFile kept(out.filePath(QStringLiteral("Image.png")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Cancelling must leave the old contents as they were, not an emptied or half-written file.
    EXPECT_EQ(kept.readAll(), "old");

    panels_->answer(out.path());
    alerts_->answer(0); // Replace
    panel->exportSelection();
    EXPECT_EQ(alerts_->asked().size(), 2u);
    // The old contents were no picture, so an image that loads with 40 x 30 shows that the file
    // was really replaced.
    EXPECT_EQ(QImage(out.filePath(QStringLiteral("Image.png"))).size(), QSize(40, 30));
}

// The panel keeps the name as typed, but the file takes only its last part, "escape", and the
// extension.
TEST_F(ExportPanelTest, AHostileExportNameStaysInTheFolder) {
    makePanel();
    enterWith({a});
    type(QStringLiteral("exportName"), QStringLiteral("../../escape"));
    EXPECT_EQ(panel->exportName(), QStringLiteral("../../escape"));
    QTemporaryDir root;
    // The chosen folder lies two levels below the root, just as far as "../../" climbs. A name
    // used as typed would end up as "escape.png" in the root, which the last check looks at; the
    // folder "a" there isn't listed as a file.
    const QString out = root.filePath(QStringLiteral("a/b"));
    QDir().mkpath(out);
    panels_->answer(out);
    panel->exportSelection();
    EXPECT_EQ(filesIn(out), QStringList{QStringLiteral("escape.png")});
    EXPECT_EQ(filesIn(root.path()), QStringList{});
}

TEST_F(ExportPanelTest, TheGifIsCapturedAndWrittenWithThePanelsSettings) {
    makePanel();
    enterWith({a});
    // The clock stands at 0 and the second function does nothing, so the export doesn't depend on
    // real time.
    ZVGifExporter::sharedController().setClock([] { return 0.0; }, [](double) {});
    QTemporaryDir out;
    panels_->answer(out.path());
    panel->exportSelectionVideo();
    const ZVVideoCapture& capture = ZVVideoCapture::sharedController();
    EXPECT_DOUBLE_EQ(capture.frameRate(), 10.0);
    EXPECT_EQ(capture.captureFrame(), (cg::Rect{10, 10, 40, 30}));
    EXPECT_DOUBLE_EQ(capture.imageCompressionFactor(), 0.7);
    EXPECT_EQ(capture.savedFilePath(), out.filePath(QStringLiteral("Image.gif")));
    loop_.advance(0.01);
    // The exporter is shared, so the test's clock is taken out again. This comes before the
    // assertion below, which would otherwise leave the clock in place when it fails.
    ZVGifExporter::sharedController().setClock({}, {});
    ASSERT_TRUE(QFileInfo::exists(out.filePath(QStringLiteral("Image.gif"))));
    EXPECT_TRUE(alerts_->asked().empty());
    // The tool is asked for only now, so the checks above count even where ImageMagick isn't
    // installed.
    KELVANE_REQUIRE_TOOL(identify, "identify", "imagemagick");
    // The doubled backslash hands identify a literal \n, which it turns into a line break, so
    // there is one line for each picture in the GIF.
    const auto run = testtools::runTool(identify, {QStringLiteral("-format"), QStringLiteral("%w %h\\n"),
                                                   out.filePath(QStringLiteral("Image.gif"))});
    // Trimming drops the last line break, which would otherwise add an empty entry to the count.
    // At the capture's rate of 10, fifty pictures make five seconds.
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    EXPECT_EQ(lines.size(), 50);
    // The pictures show the whole frame: the GIF has its size in points.
    EXPECT_EQ(lines.front(), QByteArray("40 30"));
}

// A frame of parts of points gives a GIF of the PNG's size that shows everything the PNG
// does: the border along every edge of the frame is in the first frame's outermost pixels.
TEST_F(ExportPanelTest, TheGifOfAFrameHasThePngsSizeAndCutsNothing) {
    makePanel();
    // A 1-point black border drawn just inside an 85.94 x 61.5 frame, over red (its top half a
    // point below the frame's top, which lies halfway into the picture's top row).
    auto framed = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({20.5, 150.5, 84.94, 60.5}),
                                                  {0, 0, 400, 300});
    framed->setBorderWidth(1);
    framed->setBorderColor(cg::Color::colorWithSRGBRed(0, 0, 0, 1));
    framed->setFillColor(cg::Color::colorWithSRGBRed(1, 0, 0, 1));
    canvas->_setPathContainers({a, b, framed});
    enterWith({framed});
    // The border reaches half a point beyond the path on each side, so from x = 20 to 105.94 and y
    // = 150 to 211.5: exactly this frame. A GIF cut by a single pixel would lose an edge.
    canvas->setCurrentExportFrame({20, 150, 85.94, 61.5});
    ZVGifExporter::sharedController().setClock([] { return 0.0; }, [](double) {});
    QTemporaryDir out;
    exportPngAndGif(out.path());
    ZVGifExporter::sharedController().setClock({}, {});
    const QImage png(out.filePath(QStringLiteral("Image.png")));
    const QImage gif(out.filePath(QStringLiteral("Image.gif")));
    ASSERT_FALSE(png.isNull());
    ASSERT_FALSE(gif.isNull());
    // Parts of a point take a whole pixel: 85.94 becomes 86 and 61.5 becomes 62.
    EXPECT_EQ(png.size(), QSize(86, 62));
    EXPECT_EQ(gif.size(), png.size());
    // The border's darkness along each edge of the picture (away from the corners): the mean
    // of red, which the fill has at full and the border not at all (a border one pixel wide
    // that falls half in the picture's outermost pixels shows about half as dark).
    auto edgeRed = [&](bool column, int at) {
        int sum = 0, n = 0;
        const int length = column ? gif.height() : gif.width();
        for (int i = 5; i < length - 5; ++i, ++n)
            sum += qRed(column ? gif.pixel(at, i) : gif.pixel(i, at));
        return n ? sum / n : 255;
    };
    // A border that covers half of the pixel gives a mean of about 128 and plain fill about 255,
    // so 150 tells the two apart.
    EXPECT_LT(edgeRed(true, 0), 150) << "left";
    EXPECT_LT(edgeRed(true, gif.width() - 1), 150) << "right";
    EXPECT_LT(edgeRed(false, gif.height() - 1), 150) << "bottom";
    // The middle row has to stay red, or a picture that is dark all over would pass the edge
    // checks.
    EXPECT_GT(edgeRed(false, gif.height() / 2), 200) << "the fill inside";
}

// A frame of parts of points is captured from its own origin, its size rounded up as the
// PNG's pixels are.
TEST_F(ExportPanelTest, TheGifIsCapturedFromTheFramesOriginWithThePngsSize) {
    makePanel();
    enterWith({a});
    ZVGifExporter::sharedController().setClock([] { return 0.0; }, [](double) {});
    // 40.3 x 30.1 is captured as 41 x 31, and a whole size stays as it is. The origin isn't
    // rounded, below zero either: -3.5 remains -3.5.
    const struct Case {
        cg::Rect frame, captured;
    } cases[] = {
        {{10.6, 10.2, 40.3, 30.1}, {10.6, 10.2, 41, 31}},
        {{-3.5, 7.25, 20.5, 19.75}, {-3.5, 7.25, 21, 20}},
        {{10, 10, 40, 30}, {10, 10, 40, 30}},
    };
    for (const Case& c : cases) {
        canvas->setCurrentExportFrame(c.frame);
        QTemporaryDir out;
        panels_->answer(out.path());
        panel->exportSelectionVideo();
        // The frame is already set when the export call returns, so it can be checked before the
        // loop advances.
        EXPECT_EQ(ZVVideoCapture::sharedController().captureFrame(), c.captured);
        // Lets this GIF finish before its temporary folder is removed and the next case starts
        // another.
        loop_.advance(0.01);
    }
    ZVGifExporter::sharedController().setClock({}, {});
}

// The GIF and the PNG of one export frame have the same pixel size, whatever fractions its
// origin and size have.
TEST_F(ExportPanelTest, TheGifAndThePngOfAFrameHaveOneSize) {
    makePanel();
    enterWith({b});
    ZVGifExporter::sharedController().setClock([] { return 0.0; }, [](double) {});
    // The size alone decides the number of pixels. In the third case the frame runs from 150.7 to
    // 351.2 and touches 202 whole columns, yet the picture has 201, its width of 200.5 rounded up.
    const struct Case {
        cg::Rect frame;
        QSize size;
    } cases[] = {
        {{150.5, 80.5, 201, 151}, {201, 151}},
        {{150.25, 80.75, 200.6, 150.1}, {201, 151}},
        {{150.7, 80.2, 200.5, 150.5}, {201, 151}},
        {{150, 80, 201, 151}, {201, 151}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame.origin.x);
        canvas->setCurrentExportFrame(c.frame);
        QTemporaryDir out;
        exportPngAndGif(out.path());
        const QImage png(out.filePath(QStringLiteral("Image.png")));
        const QImage gif(out.filePath(QStringLiteral("Image.gif")));
        EXPECT_EQ(png.size(), c.size);
        EXPECT_EQ(gif.size(), png.size());
    }
    ZVGifExporter::sharedController().setClock({}, {});
}

// A flat design through the real capture: a red card with a 1-point black border and thin
// black bars. The GIF's first frame shows what the PNG of the same frame shows, as closely as
// ImageMagick's GIF of that PNG does: the capture's frames reach the GIF with their exact
// pixels (no lossy step that greys the lines and rings the fill).
TEST_F(ExportPanelTest, TheGifOfAFlatFrameShowsWhatItsPngShows) {
    makePanel();
    auto card = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({0, 0, 400, 300}), {0, 0, 400, 300});
    card->setBorderWidth(0);
    card->setFillColor(cg::Color::colorWithSRGBRed(220 / 255.0, 30 / 255.0, 40 / 255.0, 1));
    // The half points put the 1-point border on whole pixels, from 40 to 41 on the left, so the
    // lines are sharp and any greying comes from the export.
    auto framed = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({40.5, 40.5, 240, 140}), {0, 0, 400, 300});
    framed->setBorderWidth(1);
    framed->setBorderColor(cg::Color::colorWithSRGBRed(0, 0, 0, 1));
    framed->setFillColor(cg::Color::colorWithSRGBRed(220 / 255.0, 30 / 255.0, 40 / 255.0, 1));
    std::vector<std::shared_ptr<PMPathGroup>> layers{card, framed};
    for (int i = 0; i < 6; ++i) {
        // The bars are 1, 1.5 and 2 points wide in turn, so some have an edge that covers only
        // half a pixel. All lie inside the framed card.
        auto bar = ZVPathGroup::pathWithBezierPath(cg::BezierPath::bezierPathWithRect({60.0 + 30 * i, 70, 1 + 0.5 * (i % 3), 80}),
                                                   {0, 0, 400, 300});
        bar->setBorderWidth(0);
        bar->setFillColor(cg::Color::colorWithSRGBRed(0, 0, 0, 1));
        layers.push_back(bar);
    }
    canvas->_setPathContainers(layers);
    enterWith(layers);
    canvas->setCurrentExportFrame({20, 20, 300, 200});
    ZVGifExporter::sharedController().setClock([] { return 0.0; }, [](double) {});
    QTemporaryDir out;
    exportPngAndGif(out.path());
    ZVGifExporter::sharedController().setClock({}, {});
    // The GIF has a palette and the PNG doesn't; both are brought to one format so that the
    // comparison sees colours alone.
    const QImage png = QImage(out.filePath(QStringLiteral("Image.png"))).convertToFormat(QImage::Format_RGB32);
    const QImage gif = QImage(out.filePath(QStringLiteral("Image.gif"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), QSize(300, 200));
    ASSERT_EQ(gif.size(), png.size());
    const double ours = testimages::rgbPsnr(png, gif);
    EXPECT_GT(ours, 45.0);
    // The lines' dark pixels stay dark.
    const testimages::DarkPixels pixels = testimages::darkPixelsKept(png, gif);
    // Guards against a comparison of nothing: the six bars alone fill at least 6 * 80 = 480 pixels
    // with black, so a low count would mean that the lines are missing from the PNG itself.
    ASSERT_GT(pixels.dark, 300);
    EXPECT_EQ(pixels.kept, pixels.dark);

    KELVANE_REQUIRE_TOOL(convert, "convert", "imagemagick");
    const QString theirs = out.filePath(QStringLiteral("magick.gif"));
    ASSERT_EQ(testtools::runTool(convert, {out.filePath(QStringLiteral("Image.png")), theirs}).exitCode, 0);
    const double magick = testimages::rgbPsnr(png, QImage(theirs).convertToFormat(QImage::Format_RGB32));
    // The GIF may fall at most 1 dB short of ImageMagick's, measured against the same PNG.
    EXPECT_GE(ours, magick - 1.0) << "ImageMagick's GIF: " << magick << " dB";
}

TEST_F(ExportPanelTest, CodeOfTheFrameInTheExportCodeWindowWhichClosesWithTheMode) {
    makePanel();
    enterWith({a});
    panel->exportSelectedCode();
    PMExportCodeWindowController* window = panel->exportCodeWindowController();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Only the selected layer "a" is handed over here; exporting all the code below brings both
    // roots into the same window.
    EXPECT_EQ(window->sourcePathContainers().size(), 1u);
    panel->exportAllCode();
    EXPECT_EQ(window->sourcePathContainers().size(), 2u);
    canvas->setExportMode(false);
    // Leaving the mode hides the window without destroying it: the pointer taken above is still
    // used here.
    EXPECT_FALSE(window->isVisible());

    canvas->setExportMode(true);
    canvas->setToExportPathContainers({});
    panel->exportSelectedCode();
    // Asserted rather than expected, because the next line reads the last alert and there has to
    // be one.
    ASSERT_FALSE(alerts_->asked().empty());
    EXPECT_EQ(alerts_->asked().back().informativeText, QStringLiteral("No object(s) to export."));
}

} // namespace
