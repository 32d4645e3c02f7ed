#pragma once
// ZVDocumentSaveFile: writes a document file so that a crash, a kill or a full disk at any
// moment leaves either the old file or the new one, whole.
//
// The bytes go to a temporary file beside the document, named
// ".<document name>.kvsave-<process id>-<random>", which is flushed to the disk and then
// renamed over the document (keeping its permissions). A save that fails removes its
// temporary file; one that is killed leaves it behind, and the next save of that document (or
// its next opening) removes every such leftover whose process is gone. Only files named so,
// for that document, are ever removed: nothing of another program matches.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

class ZVDocumentSaveFile {
public:
    explicit ZVDocumentSaveFile(const QString& documentPath);
    // Removes the temporary file unless it was committed.
    ~ZVDocumentSaveFile();
    ZVDocumentSaveFile(const ZVDocumentSaveFile&) = delete;
    ZVDocumentSaveFile& operator=(const ZVDocumentSaveFile&) = delete;

    // Each answers false with *why set on failure; the document is not touched until commit.
    bool open(QString* why);
    bool write(const QByteArray& bytes, QString* why);
    // Flushes the bytes to the disk and puts them in the document's place.
    bool commit(QString* why);

    const QString& temporaryPath() const { return temporaryPath_; }

    // Whether `fileName` is the temporary file of a save of the document named
    // `documentName`; its writer's process id in *pid.
    static bool isTemporaryFileOf(const QString& fileName, const QString& documentName, std::int64_t* pid);
    // Removes the temporary files that interrupted saves of the document at `documentPath`
    // left, whose processes have ended; answers how many.
    static int removeLeftovers(const QString& documentPath);
    // The same for every document of `folder` (one only this program writes into, such as the
    // recovery folder): every temporary file of an ended save there goes.
    static int removeLeftoversInFolder(const QString& folder);

private:
    QString documentPath_;
    QString temporaryPath_;
    QFile file_;
    bool committed_ = false;
};
