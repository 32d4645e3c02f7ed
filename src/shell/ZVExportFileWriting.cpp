/*
 * Puts the dialogs around writing an export file set: a question before existing files are
 * replaced, then a warning if the write fails. The set itself knows which names exist and what
 * failed; nothing is kept here between calls.
 */
#include "shell/ZVExportFileWriting.h"

#include "platform/ui/FilePanel.h"

#include <QObject>

bool ZVConfirmReplacing(const QStringList& names, QWidget* parent) {
    if (names.isEmpty())
        return true;
    ui::AlertOptions options;
    options.style = ui::AlertOptions::Style::Warning;
    options.messageText = names.size() == 1 ? QObject::tr("“%1” already exists. Replace it?").arg(names.front())
                                            : QObject::tr("%1 files already exist. Replace them?").arg(names.size());
    options.informativeText = names.join(QLatin1Char('\n'));
    options.buttons = {QObject::tr("Replace"), QObject::tr("Cancel")};
    // Button indexes follow the list above, so only 0, Replace, lets the write go on.
    return ui::alerts().runModal(options, parent) == 0;
}

bool ZVWriteExportFiles(ZVExportFileSet& files, QWidget* parent, bool askBeforeReplacing) {
    // With asking turned off, the existing names aren't even looked up. A refusal returns false
    // just as a failed write does, so callers can't tell the two apart.
    if (askBeforeReplacing && !ZVConfirmReplacing(files.existingFileNames(), parent))
        return false;
    if (files.write())
        return true;
    ui::AlertOptions options;
    options.style = ui::AlertOptions::Style::Warning;
    options.messageText = QObject::tr("Warning");
    options.informativeText =
        QObject::tr("These files could not be written to “%1”:\n%2").arg(files.folder(), files.failureDescription());
    ui::alerts().runModal(options, parent);
    return false;
}

void ZVShowExportWarning(const QString& informativeText, QWidget* window) {
    ui::AlertOptions options;
    options.style = ui::AlertOptions::Style::Informational;
    options.messageText = QObject::tr("Warning");
    options.informativeText = informativeText;
    // The notice offers no choice, so its answer is dropped.
    ui::alerts().beginSheet(options, window, [](int) {});
}

void ZVShowNothingToExport(QWidget* window) { ZVShowExportWarning(QObject::tr("No object(s) to export."), window); }
