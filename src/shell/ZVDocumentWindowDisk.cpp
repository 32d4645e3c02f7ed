// The document window and its file on disk, which other programs may change, rename, move
// or delete while the window is open: a moved file is followed, a changed one is offered for
// reloading while the window has no changes of its own and is never written over without
// asking, a deleted one is written again at its place with a notice, and one that cannot be
// followed makes the next save ask where.
#include "shell/ZVDocumentWindow.h"

#include "document/ZVDocument.h"
#include "document/ZVDocumentFileStamp.h"
#include "shell/ZVDocumentController.h"
#include "platform/ui/FilePanel.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {

// The pause after the file's last change before it is looked at: a program writes a file in
// several steps (or writes a new one and renames it over the old).
constexpr int kFileSettleMilliseconds = 300;

} // namespace

void ZVDocumentWindow::watchFile() {
    if (!fileWatcher_) {
        fileWatcher_ = new QFileSystemWatcher(this);
        fileCheckTimer_ = new QTimer(this);
        fileCheckTimer_->setSingleShot(true);
        fileCheckTimer_->setInterval(kFileSettleMilliseconds);
        connect(fileCheckTimer_, &QTimer::timeout, this, &ZVDocumentWindow::fileOnDiskMayHaveChanged);
        auto settle = [this] { fileCheckTimer_->start(); };
        connect(fileWatcher_, &QFileSystemWatcher::fileChanged, this, settle);
        connect(fileWatcher_, &QFileSystemWatcher::directoryChanged, this, settle);
    }
    const QStringList watched = fileWatcher_->files() + fileWatcher_->directories();
    const QString path = document_->fileURL();
    QStringList wanted;
    if (!path.isEmpty() && QFileInfo::exists(path))
        wanted << path << QFileInfo(path).absolutePath();
    if (watched == wanted)
        return;
    if (!watched.isEmpty())
        fileWatcher_->removePaths(watched);
    if (!wanted.isEmpty())
        fileWatcher_->addPaths(wanted);
}

void ZVDocumentWindow::followMovedFile(const QString& path) {
    document_->followMovedFile(path);
    updateTitle();
    ZVDocumentController::sharedController().noteNewRecentDocumentURL(path);
}

void ZVDocumentWindow::fileOnDiskMayHaveChanged() {
    if (composing_ || checkingFile_)
        return;
    checkingFile_ = true;
    const ZVDocumentFileStamp::Check check = document_->checkFileOnDisk();
    if (check.state == ZVDocumentFileStamp::State::Moved) {
        followMovedFile(check.movedTo);
    } else if (check.state == ZVDocumentFileStamp::State::Changed && !isDocumentEdited()) {
        // Asked once for each new state of the file; a window with changes of its own says so
        // when it is next saved.
        const QByteArray signature = ZVDocumentFileStamp::diskSignature(document_->fileURL());
        if (signature != declinedDiskSignature_) {
            ui::AlertOptions alert;
            alert.style = ui::AlertOptions::Style::Informational;
            alert.messageText = tr("The file “%1” has been changed by another application.").arg(displayName());
            alert.informativeText = tr("This window has no changes of its own. Do you want to show the file's new version?");
            alert.buttons = {tr("Reload"), tr("Keep This Version")};
            if (ui::alerts().runModal(alert, this) == 0)
                reloadFromDisk();
            else
                declinedDiskSignature_ = signature;
        }
    }
    checkingFile_ = false;
    watchFile();
}

ZVDocumentWindow::DiskCheck ZVDocumentWindow::checkBeforeSaving() {
    ZVDocumentFileStamp::Check check = document_->checkFileOnDisk();
    if (check.state == ZVDocumentFileStamp::State::Moved) {
        followMovedFile(check.movedTo);
        check = document_->checkFileOnDisk();
    }
    switch (check.state) {
    case ZVDocumentFileStamp::State::Unchanged:
    case ZVDocumentFileStamp::State::Moved: return DiskCheck::Proceed;
    case ZVDocumentFileStamp::State::Deleted: return DiskCheck::WriteAgain;
    case ZVDocumentFileStamp::State::Lost: return DiskCheck::AskWhere;
    case ZVDocumentFileStamp::State::Changed: break;
    }
    ui::AlertOptions alert;
    alert.messageText = tr("The file has been changed by another application since you opened or saved it.");
    alert.informativeText = tr("Save Anyway replaces the file “%1” with this window's version. Revert shows the file's "
                               "version; the changes made in this window are lost.")
                                .arg(displayName());
    alert.buttons = {tr("Save Anyway"), tr("Revert"), tr("Cancel")};
    switch (ui::alerts().runModal(alert, this)) {
    case 0: return DiskCheck::Proceed;
    case 1: reloadFromDisk(); return DiskCheck::Reverted;
    default: return DiskCheck::Cancelled;
    }
}

bool ZVDocumentWindow::save() {
    const QString path = document_->fileURL();
    if (path.isEmpty() || QFileInfo(path).suffix() != QStringLiteral("zv"))
        return saveAs();
    switch (checkBeforeSaving()) {
    case DiskCheck::Cancelled: return false;
    case DiskCheck::Reverted: return !isDocumentEdited();
    case DiskCheck::AskWhere: return saveAs();
    case DiskCheck::Proceed: return saveTo(document_->fileURL());
    case DiskCheck::WriteAgain: break;
    }
    const QString again = document_->fileURL();
    if (!saveTo(again))
        return false;
    ui::AlertOptions notice;
    notice.style = ui::AlertOptions::Style::Informational;
    notice.messageText = tr("The file “%1” had been deleted by another application.").arg(QFileInfo(again).fileName());
    notice.informativeText = tr("The document was saved again at its place, %1.").arg(QFileInfo(again).absolutePath());
    ui::alerts().runModal(notice, this);
    return true;
}
