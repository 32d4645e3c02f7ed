// The canvas options of a document window show the document's own canvas size and preset at
// once, whatever set it: an imported SVG drawing, a size change made elsewhere, its undo.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathCanvasWidget.h"
#include "canvas/KMPathViewImport.h"
#include "inspector/InspectorPanels.h"
#include "document/ZVDocumentOptions.h"
#include "inspector/ZVCanvasOptionView.h"
#include "platform/ns/UndoManager.h"
#include "platform/ns/UserDefaults.h"
#include "platform/ui/ResponderChain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace {

// Compares what the canvas options panel shows with the canvas itself. Each test opens a window,
// changes the canvas through an import or a direct call, runs the loop to the end of the event,
// and then holds the panel's texts from shown() against the size from canvasSize(). Values in the
// saved settings are checked as well, so panel, canvas and document have to agree.
class ZVDocumentWindowCanvasOptions : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        registerInspectorPanels();
        registerCanvasImporters();
        // A default size left in the user defaults by an earlier test or run could change what a
        // new window shows, and both tests start by expecting the name Default.
        ns::UserDefaults::standardUserDefaults()->removeObjectForKey(ZVCanvasOptionView::kDefaultSizeKey);
    }
    void TearDown() override {
        DocumentWindowTest::TearDown();
        unregisterPanels();
    }
    struct Shown {
        std::string name, width, height;
        bool isDefault;
    };
    static Shown shown(ZVDocumentWindow* window) {
        // The widgets are found by object name and used without a null check, so renaming one in
        // the panel must be matched here or the test crashes.
        QWidget* view = window->panel(ZVPanelRole::CanvasOptions)->view();
        return {view->findChild<QComboBox*>(QStringLiteral("namePopup"))->currentText().toStdString(),
                view->findChild<QLineEdit*>(QStringLiteral("widthTextField"))->text().toStdString(),
                view->findChild<QLineEdit*>(QStringLiteral("heightTextField"))->text().toStdString(),
                view->findChild<QCheckBox*>(QStringLiteral("defaultCheckbox"))->isChecked()};
    }
    // The canvas's size in points (its frame at zoom 1).
    static cg::Size canvasSize(ZVDocumentWindow* window) {
        // The frame grows with the zoom, so it is divided by the scale: a frame 200 wide at scale
        // 2 is a canvas of 100 points.
        const double scale = window->canvas()->scale();
        return {window->canvas()->frame().size.width / scale, window->canvas()->frame().size.height / scale};
    }
};

TEST_F(ZVDocumentWindowCanvasOptions, AnImportedDrawingsCanvasSizeShowsAtOnce) {
    const QString svg = path(QStringLiteral("card.svg"));
    ASSERT_TRUE(writeFile(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1300\" height=\"900\">"
                               "<rect x=\"0\" y=\"0\" width=\"1300\" height=\"900\" fill=\"#3366cc\"/></svg>"));
    ZVDocumentWindow* first = ZVDocumentController::sharedController().newDocument();
    first->show();
    EXPECT_EQ(shown(first).name, "Default");
    // The file panel's answer is set before the menu item is triggered, so it is ready when the
    // import asks for a file.
    panels_->answer(svg);
    QAction* import = ui::itemWithAction(first->menuNamed(QStringLiteral("File")), QStringLiteral("import:"));
    ASSERT_TRUE(import);
    import->trigger();
    loop_.endOfEvent();
    QApplication::processEvents();
    ZVDocumentWindow* window = nullptr;
    // The import is expected to open a document of its own, so the window wanted is the one that
    // is not the first.
    for (const auto& open : ZVDocumentController::sharedController().documents())
        if (open != first)
            window = open;
    ASSERT_TRUE(window) << ZVDocumentController::sharedController().documents().size() << " open, alerts "
                        << alerts_->asked().size()
                        << (alerts_->asked().empty() ? "" : alerts_->asked().back().informativeText.toStdString());
    // The size is read back from the canvas instead of being assumed to be 1300 x 900, so the
    // checks below ask for agreement and not for a particular import result.
    const cg::Size size = canvasSize(window);
    ASSERT_NE(size, (cg::Size{100, 100}));
    const Shown options = shown(window);
    EXPECT_EQ(options.name, "Custom");
    // The panel's text is compared as a string, and QString::number keeps six significant digits
    // by default, so 1300 must appear as "1300" with no trailing decimals.
    EXPECT_EQ(options.width, QString::number(size.width).toStdString());
    EXPECT_EQ(options.height, QString::number(size.height).toStdString());
    EXPECT_FALSE(options.isDefault) << "not the default size of new documents";
    // Saved as shown.
    const ns::Dictionary saved = window->resaveDocumentSettings()->canvasSizeDictionary();
    EXPECT_EQ(saved.at(QStringLiteral("width")).toDouble(), size.width);
    EXPECT_EQ(saved.at(QStringLiteral("height")).toDouble(), size.height);
}

TEST_F(ZVDocumentWindowCanvasOptions, EveryChangeOfTheCanvasFrameShowsWithItsPreset) {
    ZVDocumentWindow* window = ZVDocumentController::sharedController().newDocument();
    window->show();
    ASSERT_EQ(shown(window).name, "Default");
    ASSERT_TRUE(shown(window).isDefault);
    // A drawing dropped on the canvas that is larger than it grows the canvas.
    const QString svg = path(QStringLiteral("wide.svg"));
    ASSERT_TRUE(writeFile(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"340\" height=\"224\">"
                               "<rect x=\"0\" y=\"0\" width=\"340\" height=\"224\" fill=\"#cc3333\"/></svg>"));
    window->canvas()->importSVGPath(svg);
    loop_.endOfEvent();
    const cg::Size grown = canvasSize(window);
    ASSERT_GE(grown.width, 340);
    EXPECT_EQ(shown(window).name, "Custom");
    EXPECT_EQ(shown(window).width, QString::number(grown.width).toStdString());
    EXPECT_EQ(shown(window).height, QString::number(grown.height).toStdString());
    EXPECT_FALSE(shown(window).isDefault);
    // A preset's size set on the canvas, turned: that preset, in landscape.
    window->canvas()->setCanvasSize({667, 375});
    loop_.endOfEvent();
    // 667 x 375 is the preset's 375 x 667 with its sides swapped. The name is still found, and the
    // turn is saved separately as orientation 1.
    EXPECT_EQ(shown(window).name, "Phone 4.7-inch");
    EXPECT_EQ(shown(window).width, "667");
    EXPECT_EQ(shown(window).height, "375");
    EXPECT_EQ(window->resaveDocumentSettings()->canvasSizeDictionary().at(QStringLiteral("orientation")).toInteger(), 1);
}

} // namespace
