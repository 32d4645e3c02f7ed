#pragma once
// File and folder helpers: listing files by extension (the import of dropped files and
// folders), creating files and folders, appending text to a log-like file.
#include <QFileDevice>
#include <QString>
#include <QStringList>

// The platform's directory-enumeration options.
enum DirectoryEnumerationOption : unsigned {
    DirectoryEnumerationSkipsSubdirectoryDescendants = 1u << 0,
    DirectoryEnumerationSkipsPackageDescendants = 1u << 1,
    DirectoryEnumerationSkipsHiddenFiles = 1u << 2,
};
using DirectoryEnumerationOptions = unsigned;

// Every item below the folder (files and folders), depth first; an unreadable item never
// stops the walk.
QStringList directoryEnumerateWithUrl(const QString& folder, DirectoryEnumerationOptions options = 0);

// For every path: a file is taken; a folder gives its deep contents when `recursive`,
// its direct contents at level 0, or itself at another level. With extensions only the
// taken paths whose extension equals one of them (ignoring case) remain, each once, in order.
QStringList contentsOfURLs(const QStringList& paths, const QStringList& extensions, bool recursive,
                           int recursiveLevel = 0, DirectoryEnumerationOptions options = 0);

// The files among the paths (and, when recursive, inside the folders among them) whose
// lower-cased name ends with one of the extensions; each once, in order of first finding.
QStringList filePathsForURLs(const QStringList& paths, const QStringList& extensions, bool recursive);

// Creates an empty file when nothing exists at the path; true when a file is there afterwards.
bool createFileIfNoFileAtPath(const QString& path);

// Appends the text in UTF-8 at the end of the open file, preceded by "\n" when asked; true
// when everything was written.
bool writeAtEndFileString(QFileDevice& file, const QString& text, bool newLine);

// True when a folder exists at the path or was created there. A file at the path is not a
// folder: the answer is then false and nothing is created.
bool createFolderIfNoFolderAtPath(const QString& path, bool withIntermediateDirectories);
