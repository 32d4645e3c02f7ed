/*
 * Gathers named blocks of bytes in memory and puts them into a folder as a group. addData and
 * addText turn a name into a file name and keep one entry per name in files_; the disk is not
 * changed until write. That checks all targets, writes all temporaries and then renames them,
 * relying on files_, targets and temporaries having the same order. Reasons for failure gather in
 * failures_, which each write empties first.
 */
#include "document/ZVExportFileSet.h"

#include "foundation/IdentifierSanitizer.h"
#include "platform/ns/UUID.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One hook for the whole process, shared by every set, so a test has to put an empty function back
// when it is done.
std::function<bool(int)>& afterTemporaryFileHook() {
    static std::function<bool(int)> hook;
    return hook;
}

// A name that is one component of a path: not empty, no separator, no dot name, no NUL.
bool isSingleComponent(const QString& name) {
    // Only the exact names "." and ".." are refused, so "..a" passes while "a/b" does not.
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

// Writes all bytes and flushes them to the disk; false with `why` on any failure.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* why) {
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes the call fail when the name exists already, even as a symbolic link, so nothing
    // already there is written into.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    // The system may take fewer bytes than offered: if 4096 of 10000 are taken, data moves on by
    // 4096 and 5904 are left. An empty file skips the loop but is still created and flushed.
    while (left > 0) {
        const ssize_t n = ::write(fd, data, std::size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *why = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return false;
        }
        data += n;
        left -= n;
    }
    // The contents must be on the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    if (::fsync(fd) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    // Some file systems report a failed write only on closing, so this result counts too.
    if (::close(fd) != 0) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

// Flushes the folder's own entries, which hold the renames. A failure is passed over, since the
// files are in place by then.
void syncExportFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

ZVExportFileSet::ZVExportFileSet(QString folder) : folder_(std::move(folder)) {}

QString ZVExportFileSet::safeBaseName(const QString& name, const QString& fallback) {
    QString safe = sanitizedIdentifier(name, fallback);
    // Cut before the suffix and extension are added, so these always survive: 250 characters
    // become 200, and "@2x.png" makes 207.
    if (safe.size() > kMaxBaseNameLength)
        safe.truncate(kMaxBaseNameLength);
    return safe;
}

QString ZVExportFileSet::addData(const QString& base, const QString& suffix, const QString& extension,
                                 const QByteArray& bytes, const QString& fallback) {
    // The suffix ("@2x") and extension are the exporter's own words, never document data.
    const QString name = safeBaseName(base, fallback) + suffix + QLatin1Char('.') + extension;
    // Keeps names unique, so that each target in write has one temporary. Adding a name again
    // keeps its first position and takes the new bytes.
    for (File& file : files_)
        if (file.name == name) {
            file.bytes = bytes;
            return name;
        }
    files_.push_back({name, bytes});
    return name;
}

QString ZVExportFileSet::addText(const QString& base, const QString& extension, const QString& text,
                                 const QString& fallback) {
    return addData(base, QString(), extension, text.toUtf8(), fallback);
}

QStringList ZVExportFileSet::fileNames() const {
    QStringList names;
    for (const File& file : files_)
        names << file.name;
    return names;
}

// The pointer leads into files_, so a later addData can make it invalid; an unknown name gives
// null.
const QByteArray* ZVExportFileSet::dataOfFile(const QString& name) const {
    for (const File& file : files_)
        if (file.name == name)
            return &file.bytes;
    return nullptr;
}

QStringList ZVExportFileSet::existingFileNames() const {
    QStringList existing;
    const QDir dir(folder_);
    // exists() follows links and answers false for one whose target is gone, hence the second
    // test.
    for (const File& file : files_)
        if (QFileInfo(dir.filePath(file.name)).exists() || QFileInfo(dir.filePath(file.name)).isSymLink())
            existing << file.name;
    return existing;
}

void ZVExportFileSet::setAfterTemporaryFileHookForTesting(std::function<bool(int written)> hook) {
    afterTemporaryFileHook() = std::move(hook);
}

QString ZVExportFileSet::failureDescription() const { return failures_.join(QLatin1Char('\n')); }

bool ZVExportFileSet::write() {
    failures_.clear();
    // Gives every file the same reason. It fits only before the renaming starts, while no file has
    // been replaced.
    auto failAll = [&](const QString& why) {
        for (const File& file : files_)
            failures_ << QStringLiteral("%1: %2").arg(file.name, why);
        return false;
    };
    const QFileInfo folderInfo(folder_);
    // Empty when the folder does not exist. Links are resolved here so that the parent of each
    // target can be compared with root as text.
    const QString root = folderInfo.canonicalFilePath();
    if (root.isEmpty() || !folderInfo.isDir())
        return failAll(QObject::tr("the folder does not exist"));
    const QDir dir(root);

    // What stopped exports left here goes first.
    for (const QString& stale : dir.entryList({temporaryPrefix() + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(dir.filePath(stale));

    // Every target is checked once the folder is resolved: one component, directly inside.
    std::vector<QString> targets;
    for (const File& file : files_) {
        const QString target = dir.filePath(file.name);
        if (!isSingleComponent(file.name) || QFileInfo(target).absolutePath() != root) {
            failures_ << QStringLiteral("%1: %2").arg(file.name, QObject::tr("the name would leave the folder"));
            continue;
        }
        // A file cannot be renamed over a folder. A link to a folder may pass, because the rename
        // replaces the link itself.
        if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink()) {
            failures_ << QStringLiteral("%1: %2").arg(file.name, QObject::tr("a folder of that name is in the way"));
            continue;
        }
        targets.push_back(target);
    }
    // Tested after the loop so that one attempt reports every bad name. It also keeps the indexes
    // matched, as a refused file adds no target.
    if (!failures_.isEmpty())
        return false;

    // New for each call, so the names are fresh for the exclusive open; the index tells the files
    // apart, the third ending in "-2.tmp".
    const QString tag = ns::UUID::makeString().left(8);
    std::vector<QString> temporaries;
    auto removeTemporaries = [&] {
        for (const QString& temporary : temporaries)
            QFile::remove(temporary);
    };
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const QString temporary = dir.filePath(QStringLiteral("%1%2-%3.tmp").arg(temporaryPrefix(), tag).arg(i));
        QString why;
        if (!writeWholeFile(temporary, files_[i].bytes, &why)) {
            // This one is not in temporaries yet, so removeTemporaries would miss it.
            QFile::remove(temporary);
            removeTemporaries();
            return failAll(why);
        }
        temporaries.push_back(temporary);
        // Leaves the temporaries where they are, as a real crash would; the next write clears them
        // by their prefix.
        if (afterTemporaryFileHook() && !afterTemporaryFileHook()(int(temporaries.size())))
            return failAll(QObject::tr("the export was stopped"));
    }
    for (std::size_t i = 0; i < files_.size(); ++i) {
        std::error_code error;
        // Both paths lie in the same folder, so this never has to cross file systems; with the
        // error argument, a failure is returned and not thrown.
        std::filesystem::rename(std::filesystem::path(QFile::encodeName(temporaries[i]).toStdString()),
                                std::filesystem::path(QFile::encodeName(targets[i]).toStdString()), error);
        // The loop goes on after a failed rename, so failures_ then names just the files that were
        // not replaced.
        if (error) {
            failures_ << QStringLiteral("%1: %2").arg(files_[i].name, QString::fromStdString(error.message()));
            QFile::remove(temporaries[i]);
        }
    }
    syncExportFolder(root);
    return failures_.isEmpty();
}
