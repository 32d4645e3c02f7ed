#pragma once
// What every export of the document window does with its files: replacing files that exist
// asks once, naming them all; the files are written together (ZVExportFileSet); whatever
// failed is shown in one warning that lists each file.
#include "document/ZVExportFileSet.h"

#include <QStringList>

class QWidget;

// "Replace" (true) or "Cancel" for the named files.
bool ZVConfirmReplacing(const QStringList& names, QWidget* parent);
// Asks about replacing (unless `askBeforeReplacing` is false), writes, warns about failures;
// true when every file was written.
bool ZVWriteExportFiles(ZVExportFileSet& files, QWidget* parent, bool askBeforeReplacing = true);
