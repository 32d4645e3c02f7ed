// The document window's exports: the export panel's button turns export-frame mode on, and the
// code exports of the File menu ask for folders, confirm folders that came with the document,
// and write their files.
#include "DocumentUiTestSupport.h"

#include "canvas/KMPathView.h"
#include "codegen/ZVCodeGenerator.h"
#include "document/ZVDocument.h"
#include "shell/PMExportViewController.h"
#include "layers/ZVPathGroup.h"
#include "platform/ui/Event.h"

#include <QDir>
#include <QLineEdit>

namespace {

class ZVDocumentWindowExport : public DocumentWindowTest {
protected:
    void SetUp() override {
        DocumentWindowTest::SetUp();
        registerExportPanel();
        ZVDocumentWindow::forgetTrustedExportFoldersForTesting();
        window = ZVDocumentController::sharedController().newDocument();
        window->canvas()->addPathContainerss({ZVPathGroup::makeRect()});
        window->canvas()->sceneCodeGenerator()->setLanguageType(0); // Objective-C
    }
    void TearDown() override {
        ZVPanelRegistry::setFactory(ZVPanelRole::ExportPanel, {});
        ZVDocumentWindow::forgetTrustedExportFoldersForTesting();
        DocumentWindowTest::TearDown();
    }
    QStringList filesIn(const QString& folder) const {
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        return files;
    }
    ZVDocumentWindow* window = nullptr;
};

TEST_F(ZVDocumentWindowExport, TheExportButtonEntersExportModeAndShowsThePanel) {
    ASSERT_NE(window->panel(ZVPanelRole::ExportPanel), nullptr);
    window->generalExportButtonClicked();
    EXPECT_TRUE(window->canvas()->exportMode());
    EXPECT_EQ(window->rightPanelType(), 1);
    EXPECT_EQ(window->panel(ZVPanelRole::ExportPanel)->view()->parentWidget(), window->rightInspectorPanel());
    // Escape leaves the mode, and the inspector comes back.
    window->canvas()->keyDown(ui::Event::keyDown(ui::key::Escape));
    EXPECT_FALSE(window->canvas()->exportMode());
    EXPECT_EQ(window->rightPanelType(), 0);
    // The button again, and back.
    window->generalExportButtonClicked();
    EXPECT_TRUE(window->canvas()->exportMode());
    window->generalExportButtonClicked();
    EXPECT_FALSE(window->canvas()->exportMode());
}

TEST_F(ZVDocumentWindowExport, ExportCodeAppliesTheClassNameAsksForAFolderAndWrites) {
    window->classNameTextField()->setText(QStringLiteral("Badge"));
    panels_->cancel();
    window->exportCodeFile();
    EXPECT_EQ(window->canvas()->sceneCodeGenerator()->generatedClassName(), QStringLiteral("Badge"))
        << "the name counts even when cancelled";
    EXPECT_TRUE(window->document().exportPath().isEmpty());
    ASSERT_EQ(panels_->asked().size(), 1u);
    EXPECT_EQ(panels_->asked().back().title, QStringLiteral("Export Generated Code"));
    EXPECT_EQ(panels_->asked().back().prompt, QStringLiteral("Save"));

    QTemporaryDir out;
    panels_->answer(out.path());
    window->exportCodeFile();
    EXPECT_EQ(window->document().exportPath(), out.path());
    // The helper class's header imports the category header, written beside it.
    EXPECT_EQ(filesIn(out.path()), (QStringList{"Badge.h", "Badge.m", "KelvaneCategoryiOS.h", "KelvaneCategoryiOS.m",
                                                "ZVMethod.h", "ZVMethod.m"}));
    // The next panel starts in the export folder.
    panels_->cancel();
    window->exportCodeFile();
    EXPECT_EQ(panels_->asked().back().directory, out.path());
}

TEST_F(ZVDocumentWindowExport, ExportAgainConfirmsAFolderThatCameWithTheDocument) {
    // No folder yet: the generated-code window, nothing written.
    window->exportCodeAgain();
    EXPECT_TRUE(alerts_->asked().empty());

    QTemporaryDir out;
    window->document().setExportPath(out.path()); // as read from a file
    alerts_->answer(1);                             // Cancel
    window->exportCodeAgain();
    ASSERT_EQ(alerts_->asked().size(), 1u);
    EXPECT_TRUE(alerts_->asked().back().messageText.contains(out.path()));
    EXPECT_TRUE(filesIn(out.path()).isEmpty());

    alerts_->answer(0); // Export
    window->exportCodeAgain();
    EXPECT_EQ(filesIn(out.path()).size(), 6u); // the class, the helper class and its category
    // Confirmed once: not asked again, and the files are replaced without a question.
    window->exportCodeAgain();
    EXPECT_EQ(alerts_->asked().size(), 2u);

    // A folder the user chose needs no confirmation.
    QTemporaryDir chosen;
    panels_->answer(chosen.path());
    window->exportCodeFile();
    const std::size_t asked = alerts_->asked().size();
    window->exportCodeAgain();
    EXPECT_EQ(alerts_->asked().size(), asked);
}

TEST_F(ZVDocumentWindowExport, HelperFilesGoIntoAChosenFolder) {
    QTemporaryDir out;
    panels_->answer(out.path());
    window->exportHelperFile();
    EXPECT_EQ(panels_->asked().back().title, QStringLiteral("Export helper"));
    EXPECT_EQ(filesIn(out.path()), (QStringList{"RectHelper.h", "RectHelper.m"}));
}

} // namespace
