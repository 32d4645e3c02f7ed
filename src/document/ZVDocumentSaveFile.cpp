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

const QString kPrefix = QStringLiteral(".kvsave-");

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

bool ZVDocumentSaveFile::isTemporaryFile(const QString& fileName, std::int64_t* pid) {
    if (!fileName.startsWith(kPrefix))
        return false;
    // "<pid>-<eight hexadecimal digits>"
    const QString rest = fileName.mid(kPrefix.size());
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

int ZVDocumentSaveFile::removeLeftovers(const QString& documentPath) {
    return removeLeftoversInFolder(QFileInfo(documentPath).absolutePath());
}

// A save under way in a running program (this one included) keeps its file.
int ZVDocumentSaveFile::removeLeftoversInFolder(const QString& folderPath) {
    QDir folder(folderPath);
    int removed = 0;
    for (const QString& entry : folder.entryList({kPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System)) {
        std::int64_t pid = 0;
        if (isTemporaryFile(entry, &pid) && processHasEnded(pid) && folder.remove(entry))
            ++removed;
    }
    return removed;
}

bool ZVDocumentSaveFile::open(QString* why) {
    const QFileInfo document(documentPath_);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString candidate =
            document.absoluteDir().filePath(kPrefix + QString::number(::getpid()) +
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
    // The system's "No such file or directory" would name the document, which may well not
    // exist yet: what is missing is its folder.
    *why = document.absoluteDir().exists() ? file_.errorString() : QStringLiteral("The folder no longer exists.");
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
