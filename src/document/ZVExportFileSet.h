#pragma once
// ZVExportFileSet: the files of one export (code files, helper files, layer images, the export
// panel's images), written together into the folder the user chose.
//
// Names: every file name that comes from document data (class names, script-drawn class names,
// image and cell names, the export name) becomes one safe path component through the one
// identifier sanitiser (safeBaseName), is kept short enough for any file system, and is checked
// again against the folder once the folder's real path is resolved. Nothing can be written
// outside the folder, whatever the document holds.
//
// Writing, in order:
//  1. the folder is resolved; a name that would leave it is refused and nothing is written;
//  2. each file is written in full to a hidden temporary file inside the folder;
//  3. only when all of them are complete are they renamed over their final names, one after
//     the other, so a stopped export leaves the files as they were (and its own temporaries,
//     which the next export into the folder removes), never a mix of old and new.
// A failure at any step removes the temporaries, replaces nothing and is reported with every
// file that was not written, for one warning.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class ZVExportFileSet {
public:
    // File names stay below the usual limit of 255 bytes with room for "@3x" and an extension.
    static constexpr int kMaxBaseNameLength = 200;

    explicit ZVExportFileSet(QString folder);

    // A name from document data as one safe file-name component: the identifier sanitiser's
    // form (accents dropped, separators, dots and controls removed, a letter first, reserved
    // words marked), cut to kMaxBaseNameLength; `fallback` (itself valid) when nothing is left.
    static QString safeBaseName(const QString& name, const QString& fallback);

    // Adds "<base><suffix>.<extension>" with `base` made safe; a later file of the same name
    // replaces an earlier one (as writing them one after another would). Answers the name.
    QString addData(const QString& base, const QString& suffix, const QString& extension, const QByteArray& bytes,
                    const QString& fallback = QStringLiteral("file"));
    // Text files are UTF-8.
    QString addText(const QString& base, const QString& extension, const QString& text,
                    const QString& fallback = QStringLiteral("file"));

    const QString& folder() const { return folder_; }
    bool isEmpty() const { return files_.empty(); }
    QStringList fileNames() const;
    const QByteArray* dataOfFile(const QString& name) const;
    // The files of the set that exist in the folder already (to ask before replacing them).
    QStringList existingFileNames() const;

    // Writes the set as described above; false with failures() naming each file and why.
    bool write();
    const QStringList& failures() const { return failures_; }
    // One text for the warning: the files not written and the reasons.
    QString failureDescription() const;

    // Called after each temporary file is complete with the number written so far; answering
    // false stops the export there as a crash would (tests).
    static void setAfterTemporaryFileHookForTesting(std::function<bool(int written)> hook);
    // The prefix of the temporaries, recognisable so that a later export can clear them.
    static QString temporaryPrefix() { return QStringLiteral(".kelvane-export-"); }

private:
    struct File {
        QString name;
        QByteArray bytes;
    };
    QString folder_;
    std::vector<File> files_;
    QStringList failures_;
};
