#include "document/ZVDocumentFileStamp.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

std::int64_t modifiedNanoseconds(const struct stat& st) {
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The bytes of the file at `path` hashed as the stamp hashes them; empty when unreadable.
QByteArray hashOfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

// Where the open file is now, as the system names it; empty when it has no name any more.
QString currentNameOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_nlink == 0)
        return {};
    const QString link = QStringLiteral("/proc/self/fd/%1").arg(fd);
    const QString target = QFileInfo(link).symLinkTarget();
    struct stat there {};
    if (target.isEmpty() || ::stat(QFile::encodeName(target).constData(), &there) != 0 || there.st_ino != st.st_ino ||
        there.st_dev != st.st_dev)
        return {};
    return target;
}

} // namespace

ZVDocumentFileStamp::~ZVDocumentFileStamp() { clear(); }

ZVDocumentFileStamp::ZVDocumentFileStamp(ZVDocumentFileStamp&& other) noexcept { *this = std::move(other); }

ZVDocumentFileStamp& ZVDocumentFileStamp::operator=(ZVDocumentFileStamp&& other) noexcept {
    if (this != &other) {
        clear();
        fd_ = std::exchange(other.fd_, -1);
        device_ = other.device_;
        inode_ = other.inode_;
        size_ = other.size_;
        modified_ = other.modified_;
        hash_ = std::move(other.hash_);
    }
    return *this;
}

QByteArray ZVDocumentFileStamp::hashOf(const std::vector<QByteArray>& parts) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QByteArray& part : parts)
        hash.addData(part);
    return hash.result();
}

void ZVDocumentFileStamp::take(const QString& path, const QByteArray& hash) {
    clear();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0)
        return;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    size_ = st.st_size;
    modified_ = modifiedNanoseconds(st);
    hash_ = hash;
}

void ZVDocumentFileStamp::clear() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    hash_.clear();
}

QByteArray ZVDocumentFileStamp::diskSignature(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + ':' +
           QByteArray::number(qlonglong(st.st_size)) + ':' + QByteArray::number(qlonglong(modifiedNanoseconds(st)));
}

ZVDocumentFileStamp::Check ZVDocumentFileStamp::check(const QString& path) const {
    if (!isSet())
        return {};
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (st.st_dev == device_ && st.st_ino == inode_ && st.st_size == size_ && modifiedNanoseconds(st) == modified_)
            return {};
        // Another time or another file (a program that saves by replacing): the bytes decide.
        if (st.st_size == size_ && hashOfFile(path) == hash_)
            return {};
        return {State::Changed, {}};
    }
    const QString movedTo = currentNameOf(fd_);
    if (!movedTo.isEmpty())
        return {State::Moved, movedTo};
    return {QFileInfo(QFileInfo(path).absolutePath()).isDir() ? State::Deleted : State::Lost, {}};
}
