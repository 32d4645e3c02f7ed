#include "document/ZVDocumentFileStamp.h"

#include "document/ZVDocument.h"

#include "platform/cg/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

std::int64_t modifiedNanoseconds(const struct stat& st) {
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The stamp's hash: it tells the bytes this process wrote or read from bytes another program
// wrote, with no one choosing bytes to defeat it, so a fast 128-bit hash serves (a SHA-256 of a
// 27 MB document took a quarter of a second of every save and every open). Two chains of
// seeded hashes over blocks of 64 KiB of the bytes taken as one stream, so the same bytes hash
// alike however they are cut into parts or read.
class ContentHash {
public:
    void add(const char* bytes, qsizetype size) {
        if (!pending_.isEmpty()) {
            const qsizetype take = std::min(size, kBlock - pending_.size());
            pending_.append(bytes, take);
            bytes += take;
            size -= take;
            if (pending_.size() < kBlock)
                return;
            block(pending_.constData(), kBlock);
            pending_.clear();
        }
        for (; size >= kBlock; bytes += kBlock, size -= kBlock)
            block(bytes, kBlock);
        if (size > 0)
            pending_.append(bytes, size);
    }
    QByteArray result() {
        if (!pending_.isEmpty())
            block(pending_.constData(), pending_.size());
        pending_.clear();
        QByteArray out(2 * int(sizeof(std::size_t)) + int(sizeof(total_)), Qt::Uninitialized);
        std::memcpy(out.data(), &first_, sizeof first_);
        std::memcpy(out.data() + sizeof first_, &second_, sizeof second_);
        std::memcpy(out.data() + 2 * sizeof first_, &total_, sizeof total_);
        return out;
    }

private:
    static constexpr qsizetype kBlock = 64 * 1024;
    void block(const char* bytes, qsizetype size) {
        first_ = qHashBits(bytes, std::size_t(size), first_);
        second_ = qHashBits(bytes, std::size_t(size), second_ ^ 0x9e3779b97f4a7c15u);
        total_ += std::uint64_t(size);
    }
    std::size_t first_ = 0x243f6a8885a308d3u;
    std::size_t second_ = 0x13198a2e03707344u;
    std::uint64_t total_ = 0;
    QByteArray pending_;
};

// The bytes of the file at `path` hashed as the stamp hashes them; empty when unreadable.
QByteArray hashOfFile(const QString& path) {
    // A pipe put in the file's place is no file of ours; it is never waited on.
    QFile file;
    if (!cg::openRegularFile(file, path, nullptr))
        return {};
    ContentHash hash;
    QByteArray buffer(256 * 1024, Qt::Uninitialized);
    // No document is larger than a document can be read (a file under /proc yields bytes
    // without end): one that goes past it is unreadable.
    qint64 total = 0;
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (n == 0)
            break;
        total += n;
        if (total > ZVDocument::kMaxFileBytes)
            return {};
        hash.add(buffer.constData(), qsizetype(n));
    }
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
    ContentHash hash;
    for (const QByteArray& part : parts)
        hash.add(part.constData(), part.size());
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
