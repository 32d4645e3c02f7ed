/*
 * Expands dropped paths into lists of files and does small create-or-append jobs on disk. Both
 * list builders walk folders through directoryEnumerateWithUrl, then filter by extension, each
 * with its own matching rule. Nothing is shared between calls, so every answer reflects the disk
 * at that moment.
 */
#include "foundation/FileHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <spdlog/spdlog.h>

namespace {

QDir::Filters filtersFor(DirectoryEnumerationOptions options) {
    // System entries are included so that broken links and special files are listed too.
    QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    if (!(options & DirectoryEnumerationSkipsHiddenFiles))
        filters |= QDir::Hidden;
    return filters;
}

// Compares only the part after the last dot, so extensions come without a dot: "a.tar.gz" matches
// "gz" but not "tar.gz".
bool hasExtension(const QString& path, const QStringList& extensions) {
    const QString suffix = QFileInfo(path).suffix();
    for (const QString& e : extensions) {
        if (suffix.compare(e, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A plain test on the end of the name, so unlike hasExtension it can match "tar.gz" or ".png".
bool nameEndsWithExtension(const QString& path, const QStringList& extensions) {
    const QString name = QFileInfo(path).fileName().toLower();
    for (const QString& e : extensions) {
        if (name.endsWith(e.toLower()))
            return true;
    }
    return false;
}

} // namespace

QStringList directoryEnumerateWithUrl(const QString& folder, DirectoryEnumerationOptions options) {
    QStringList items;
    // Links to folders are listed but not entered, as FollowSymlinks is not set; a link cycle
    // cannot trap the walk.
    const auto flags = (options & DirectoryEnumerationSkipsSubdirectoryDescendants) ? QDirIterator::NoIteratorFlags
                                                                                     : QDirIterator::Subdirectories;
    QDirIterator it(folder, filtersFor(options), flags);
    while (it.hasNext())
        items.append(it.next());
    return items;
}

QStringList contentsOfURLs(const QStringList& paths, const QStringList& extensions, bool recursive,
                           int recursiveLevel, DirectoryEnumerationOptions options) {
    QStringList taken;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) {
            spdlog::warn("No file or folder at {}", path.toStdString());
            continue;
        }
        if (!info.isDir())
            taken.append(path);
        else if (recursive)
            taken += directoryEnumerateWithUrl(path, options);
        else if (recursiveLevel == 0)
            taken += directoryEnumerateWithUrl(path, options | DirectoryEnumerationSkipsSubdirectoryDescendants);
        else
            taken.append(path);
    }
    // Without extensions the list leaves here unfiltered, so a path given twice stays twice.
    if (extensions.isEmpty())
        return taken;
    QStringList result;
    for (const QString& path : taken) {
        // Only the name is tested, so a folder called "icons.png" passes for "png".
        if (hasExtension(path, extensions) && !result.contains(path))
            result.append(path);
    }
    return result;
}

// Unlike contentsOfURLs, an empty extension list matches nothing here, and folders are never part
// of the answer.
QStringList filePathsForURLs(const QStringList& paths, const QStringList& extensions, bool recursive) {
    QStringList gathered;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists())
            continue;
        if (info.isDir()) {
            if (!recursive)
                continue;
            for (const QString& item : directoryEnumerateWithUrl(path)) {
                if (!QFileInfo(item).isDir() && nameEndsWithExtension(item, extensions) && !gathered.contains(item))
                    gathered.append(item);
            }
        } else if (nameEndsWithExtension(path, extensions) && !gathered.contains(path)) {
            gathered.append(path);
        }
    }
    return gathered;
}

bool createFileIfNoFileAtPath(const QString& path) {
    const QFileInfo info(path);
    // Must come before the open below, since WriteOnly would empty an existing file.
    if (info.exists())
        return info.isFile();
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

bool writeAtEndFileString(QFileDevice& file, const QString& text, bool newLine) {
    if (!file.isOpen() || !file.isWritable() || !file.seek(file.size()))
        return false;
    const QByteArray bytes = ((newLine ? QStringLiteral("\n") : QString()) + text).toUtf8();
    // Compares byte counts, not characters: "é" is one character but two bytes.
    return file.write(bytes) == bytes.size();
}

bool createFolderIfNoFolderAtPath(const QString& path, bool withIntermediateDirectories) {
    const QFileInfo info(path);
    if (info.exists())
        return info.isDir();
    QDir dir;
    // mkdir fails when the parent folder is missing; mkpath creates the parents as well.
    return withIntermediateDirectories ? dir.mkpath(path) : dir.mkdir(path);
}
