#pragma once
// What every export of the document window does with its files: replacing files that exist
// asks once, naming them all; the files are written together (ZVExportFileSet); whatever
// failed is shown in one warning that lists each file. What stops an export before it starts
// is said in the export panel's warning.
#include "document/ZVExportFileSet.h"

#include <QStringList>

class QWidget;

// "Replace" (true) or "Cancel" for the named files.
bool ZVConfirmReplacing(const QStringList& names, QWidget* parent);
// Asks about replacing (unless `askBeforeReplacing` is false), writes, warns about failures;
// true when every file was written.
bool ZVWriteExportFiles(ZVExportFileSet& files, QWidget* parent, bool askBeforeReplacing = true);
// The export panel's warning ("Warning", the text, one "OK"), as a sheet on `window`.
void ZVShowExportWarning(const QString& informativeText, QWidget* window);
// "No object(s) to export.": an export asked of a document with nothing in it.
void ZVShowNothingToExport(QWidget* window);
