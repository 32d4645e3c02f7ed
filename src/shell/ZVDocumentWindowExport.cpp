// ZVDocumentWindow: the code export of the File menu — Export Code, Export Code Again and
// Export Helper Files — asking for folders and confirmations, and writing through
// ZVCodeExport's file sets.
#include "shell/ZVDocumentWindow.h"

#include "canvas/KMPathView.h"
#include "codegen/ZVCodeGenerator.h"
#include "document/ZVCodeExport.h"
#include "document/ZVDocument.h"
#include "shell/ZVExportFileWriting.h"
#include "layers/ZVPathGroup.h"
#include "platform/ui/FilePanel.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QSet>

namespace {

QSet<QString>& trustedFolders() {
    static QSet<QString> folders;
    return folders;
}

// A folder panel in which folders can be made.
ui::FilePanelOptions folderPanel(const QString& title, const QString& prompt) {
    ui::FilePanelOptions options;
    options.kind = ui::FilePanelOptions::Kind::Folder;
    options.title = title;
    options.prompt = prompt;
    options.canChooseFiles = false;
    options.canChooseDirectories = true;
    options.canCreateDirectories = true;
    return options;
}

QString folderKey(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QFileInfo(folder).absoluteFilePath() : canonical;
}

} // namespace

bool ZVDocumentWindow::isTrustedExportFolder(const QString& folder) {
    return !folder.isEmpty() && trustedFolders().contains(folderKey(folder));
}

void ZVDocumentWindow::trustExportFolder(const QString& folder) {
    if (!folder.isEmpty())
        trustedFolders().insert(folderKey(folder));
}

void ZVDocumentWindow::forgetTrustedExportFoldersForTesting() { trustedFolders().clear(); }

void ZVDocumentWindow::setupExportActions(ui::ActionTable& actions) {
    actions.add(QStringLiteral("exportCodeFile:"), [this](QAction*) { exportCodeFile(); });
    actions.add(QStringLiteral("exportCodeAgain:"), [this](QAction*) { exportCodeAgain(); });
    actions.add(QStringLiteral("exportHelperFile:"), [this](QAction*) { exportHelperFile(); });
}

void ZVDocumentWindow::exportCodeFile() {
    std::shared_ptr<ZVCodeGenerator> generator = canvas_->sceneCodeGenerator();
    if (!generator)
        return;
    // A document without layers has no code to export: said before any folder is asked for.
    if (canvas_->roots().empty()) {
        ZVShowNothingToExport(this);
        return;
    }
    // The name typed counts even when the export is then cancelled.
    if (classNameTextField_) {
        const QString typed = classNameTextField_->text().trimmed();
        if (!typed.isEmpty() && typed != generator->generatedClassName())
            generator->setGeneratedClassName(typed);
    }
    ui::FilePanelOptions options = folderPanel(tr("Export Generated Code"), tr("Save"));
    options.directory = document_->exportPath();
    const std::optional<QStringList> chosen = ui::filePanels().runModal(options, this);
    if (!chosen || chosen->isEmpty())
        return;
    const QString folder = chosen->front();
    document_->setExportPath(folder);
    trustExportFolder(folder);
    // The files come from a run made now: the code view may have been hidden since the last
    // edit, and then no run followed it.
    ZVCodeGenerator::Roots roots;
    for (const auto& root : canvas_->roots())
        if (auto scene = std::dynamic_pointer_cast<ZVPathGroup>(root))
            roots.push_back(scene);
    generator->generateAttributeTextFromPathContainers(roots, 0);
    ZVExportFileSet files = ZVCodeExport::codeFiles(*generator, canvas_->roots(), folder, KMPathView::backingScaleFactor());
    ZVWriteExportFiles(files, this);
}

void ZVDocumentWindow::exportCodeAgain() {
    const QString folder = document_->exportPath();
    if (folder.isEmpty()) {
        showCodeGeneratorWindow();
        return;
    }
    std::shared_ptr<ZVCodeGenerator> generator = canvas_->sceneCodeGenerator();
    if (!generator)
        return;
    // The last export's files are not replaced by those of an empty scene.
    if (canvas_->roots().empty()) {
        ZVShowNothingToExport(this);
        return;
    }
    // A folder named by the document file (perhaps someone else's) is written into only once
    // the user has agreed to it.
    if (!isTrustedExportFolder(folder)) {
        ui::AlertOptions options;
        options.style = ui::AlertOptions::Style::Warning;
        options.messageText = tr("Export the code again into “%1”?").arg(folder);
        options.informativeText =
            tr("This folder was saved with the document. Files of the same names in it will be replaced.");
        options.buttons = {tr("Export"), tr("Cancel")};
        if (ui::alerts().runModal(options, this) != 0)
            return;
        trustExportFolder(folder);
    }
    ZVExportFileSet files = ZVCodeExport::codeFilesAgain(*generator, canvas_->roots(), folder);
    // Writing again over the last export is what was asked for: no question about replacing.
    ZVWriteExportFiles(files, this, false);
}

void ZVDocumentWindow::exportHelperFile() {
    const ui::FilePanelOptions options = folderPanel(tr("Export helper"), tr("Export"));
    const std::optional<QStringList> chosen = ui::filePanels().runModal(options, this);
    if (!chosen || chosen->isEmpty())
        return;
    ZVExportFileSet files = ZVCodeExport::helperFiles(chosen->front());
    ZVWriteExportFiles(files, this);
}
