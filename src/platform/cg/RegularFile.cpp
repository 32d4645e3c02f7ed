#include "platform/cg/RegularFile.h"


#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cg {

namespace {

QString reasonFor(mode_t mode) {
    const char* kind = S_ISFIFO(mode)                    ? "a named pipe"
                       : S_ISSOCK(mode)                  ? "a socket"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISDIR(mode)                   ? "a folder"
                                                         : "no ordinary file";
    return QStringLiteral("The file is %1; only ordinary files are read.").arg(QLatin1String(kind));
}

} // namespace

QString notRegularFileReason(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return S_ISREG(st.st_mode) ? QString() : reasonFor(st.st_mode);
}

bool openRegularFile(QFile& file, const QString& path, QString* why) {
    const auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (const QString reason = notRegularFileReason(path); !reason.isEmpty())
        return fail(reason);
    // Without waiting: a pipe put in the file's place since the check opens at once too.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return fail(error == ENOENT ? QStringLiteral("The file does not exist.")
                    : error == EACCES ? QStringLiteral("You do not have permission to read the file.")
                                      : QStringLiteral("The file could not be opened (%1).")
                                            .arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(reasonFor(st.st_mode));
    }
    // Reads of a regular file never wait for a writer; blocking reads are the usual ones.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(QStringLiteral("The file could not be opened."));
    }
    return true;
}

FileRead readRegularFile(const QString& path, qint64 limit, QByteArray* bytes, QString* why,
                         const std::function<void()>& between) {
    const auto outcome = [why](FileRead result, const QString& reason) {
        if (why)
            *why = reason;
        return result;
    };
    const auto tooLarge = [&] {
        bytes->clear();
        return outcome(FileRead::TooLarge,
                       QStringLiteral("The file is larger than %1, the most that is read.").arg(byteCountText(limit)));
    };
    bytes->clear();
    QFile file;
    QString notOpened;
    if (!openRegularFile(file, path, &notOpened))
        return outcome(FileRead::NotOpened, notOpened);
    const qint64 reported = file.size();
    if (reported > limit)
        return tooLarge();
    // Room for what the file says it holds; a file that says less (or nothing) makes room as
    // it yields more, never past the limit. Parts are whole powers of two while they can be
    // (some kernel files are read only in whole records).
    constexpr qint64 kPart = qint64(4) << 20;
    bytes->reserve(qsizetype(std::min(limit, std::max<qint64>(reported, 4096))));
    const auto failed = [&] {
        bytes->clear();
        return outcome(FileRead::Failed, QStringLiteral("The file could not be read."));
    };
    qint64 done = 0;
    while (done < limit) {
        const qint64 want = std::min(kPart, limit - done);
        if (bytes->capacity() < done + want)
            bytes->reserve(qsizetype(std::min(limit, std::max(done + want, qint64(bytes->capacity()) * 2))));
        bytes->resize(qsizetype(done + want));
        const qint64 got = file.read(bytes->data() + done, want);
        if (got < 0)
            return failed();
        done += got;
        bytes->resize(qsizetype(done));
        if (got == 0)
            return FileRead::Read;
        if (between)
            between();
    }
    // At the limit: one byte more says the file holds more than is read (a file read only in
    // records of a few bytes is asked for one record).
    char probe[8];
    qint64 more = file.read(probe, 1);
    if (more < 0)
        more = file.read(probe, sizeof probe);
    if (more < 0)
        return failed();
    if (more > 0)
        return tooLarge();
    return FileRead::Read;
}

QString byteCountText(qint64 bytes) {
    if (bytes >= (qint64(1) << 30) && bytes % (qint64(1) << 30) == 0)
        return QStringLiteral("%1 GB").arg(bytes >> 30);
    if (bytes >= (qint64(1) << 20))
        return QStringLiteral("%1 MB").arg(bytes >> 20);
    if (bytes >= (qint64(1) << 10))
        return QStringLiteral("%1 KB").arg(bytes >> 10);
    return QStringLiteral("%1 bytes").arg(bytes);
}

} // namespace cg
