#include "platform/cg/RegularFile.h"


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

} // namespace cg
