#include "document/ZVDocumentSaveFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

const QString kMarker = QStringLiteral(".kvsave-");

QString temporaryPrefix(const QString& documentName) { return QLatin1Char('.') + documentName + kMarker; }

bool processHasEnded(std::int64_t pid) {
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

// The folder's entry for the rename reaches the disk too (else a crash could lose it).
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

// A document reached through a symbolic link is replaced where the link points, keeping the link.
ZVDocumentSaveFile::ZVDocumentSaveFile(const QString& documentPath)
    : documentPath_(QFileInfo(documentPath).isSymLink() ? QFileInfo(documentPath).symLinkTarget()
                                                        : QFileInfo(documentPath).absoluteFilePath()) {}

ZVDocumentSaveFile::~ZVDocumentSaveFile() {
    if (file_.isOpen())
        file_.close();
    if (!committed_ && !temporaryPath_.isEmpty())
        QFile::remove(temporaryPath_);
}

bool ZVDocumentSaveFile::isTemporaryFileOf(const QString& fileName, const QString& documentName, std::int64_t* pid) {
    const QString prefix = temporaryPrefix(documentName);
    if (!fileName.startsWith(prefix))
        return false;
    // "<pid>-<eight hexadecimal digits>"
    const QString rest = fileName.mid(prefix.size());
    const qsizetype dash = rest.indexOf(QLatin1Char('-'));
    if (dash <= 0 || rest.size() - dash - 1 != 8)
        return false;
    bool pidOk = false, randomOk = false;
    const qlonglong writer = rest.left(dash).toLongLong(&pidOk, 10);
    rest.mid(dash + 1).toUInt(&randomOk, 16);
    if (!pidOk || !randomOk || writer <= 0)
        return false;
    if (pid)
        *pid = writer;
    return true;
}

namespace {

// Removes each file of `folder` matching `pattern` that is the temporary file of an ended
// save of the document `documentNameOf` names for it; a save under way in a running program
// (this one included) keeps its file. Answers how many went.
template <class DocumentNameOf>
int removeEndedSaves(QDir folder, const QString& pattern, DocumentNameOf documentNameOf) {
    int removed = 0;
    for (const QString& entry : folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
        std::int64_t pid = 0;
        const QString documentName = documentNameOf(entry);
        if (!documentName.isEmpty() && ZVDocumentSaveFile::isTemporaryFileOf(entry, documentName, &pid) &&
            processHasEnded(pid) && folder.remove(entry))
            ++removed;
    }
    return removed;
}

} // namespace

int ZVDocumentSaveFile::removeLeftovers(const QString& documentPath) {
    const QFileInfo document(documentPath);
    const QString name = document.fileName();
    return removeEndedSaves(document.absoluteDir(), temporaryPrefix(name) + QLatin1Char('*'),
                            [&name](const QString&) { return name; });
}

int ZVDocumentSaveFile::removeLeftoversInFolder(const QString& folderPath) {
    return removeEndedSaves(QDir(folderPath), QStringLiteral(".*") + kMarker + QLatin1Char('*'), [](const QString& entry) {
        // ".<document name>.kvsave-…": the document's name may itself hold the marker, so the
        // last one ends it.
        const qsizetype marker = entry.lastIndexOf(kMarker);
        return marker <= 1 ? QString() : entry.mid(1, marker - 1);
    });
}

bool ZVDocumentSaveFile::open(QString* why) {
    const QFileInfo document(documentPath_);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString candidate =
            document.absoluteDir().filePath(temporaryPrefix(document.fileName()) + QString::number(::getpid()) +
                                            QLatin1Char('-') +
                                            QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        file_.setFileName(candidate);
        // NewOnly: never write into a file that is already there.
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            temporaryPath_ = candidate;
            return true;
        }
        if (file_.error() != QFileDevice::OpenError || QFile::exists(candidate) == false)
            break;
    }
    *why = file_.errorString();
    return false;
}

bool ZVDocumentSaveFile::write(const QByteArray& bytes, QString* why) {
    if (file_.write(bytes) == bytes.size())
        return true;
    *why = file_.errorString();
    return false;
}

bool ZVDocumentSaveFile::commit(QString* why) {
    if (!file_.flush() || ::fsync(file_.handle()) != 0) {
        *why = file_.errorString();
        return false;
    }
    // The new file takes the old one's permissions, as replacing a file in place would.
    if (QFile::exists(documentPath_))
        QFile::setPermissions(temporaryPath_, QFile::permissions(documentPath_));
    file_.close();
    if (std::rename(QFile::encodeName(temporaryPath_).constData(), QFile::encodeName(documentPath_).constData()) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    committed_ = true;
    syncFolder(QFileInfo(documentPath_).absolutePath());
    return true;
}
