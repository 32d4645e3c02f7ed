#pragma once
// ZVDocumentSaveFile: writes a document file so that a crash, a kill or a full disk at any
// moment leaves either the old file or the new one, whole.
//
// The bytes go to a temporary file beside the document, named ".kvsave-<process id>-<random>"
// (a short name of its own, so that a document whose name takes nearly all the file system
// allows still saves), which is flushed to the disk and then renamed over the document
// (keeping its permissions). A save that fails removes its temporary file; one that is killed
// leaves it behind, and the next save of a document of that folder (or its next opening)
// removes every such leftover whose process is gone. Only files named so are ever removed:
// nothing of another program matches.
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

    // Whether `fileName` is the temporary file of a save; its writer's process id in *pid.
    static bool isTemporaryFile(const QString& fileName, std::int64_t* pid);
    // Removes the temporary files that interrupted saves left beside the document at
    // `documentPath`, whose processes have ended; answers how many.
    static int removeLeftovers(const QString& documentPath);
    // The same for a folder (the recovery folder).
    static int removeLeftoversInFolder(const QString& folder);

private:
    QString documentPath_;
    QString temporaryPath_;
    QFile file_;
    bool committed_ = false;
};
