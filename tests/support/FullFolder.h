#pragma once
// A folder on a small file system of its own that a test can fill to the last byte, so that
// writing into it fails the way a full disk makes it fail ("No space left on device").
//
// The file system (a tmpfs of `bytes`) is mounted over the folder in a mount namespace private
// to the test process, made on first use, so nothing outside the process sees it. That takes
// the right to mount: `isMounted()` says whether it worked, and a test without it skips.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace testing_support {

class FullFolder {
public:
    FullFolder(const QString& path, int bytes) : path_(QFile::encodeName(path)) {
        static const bool privateMounts = [] {
            return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        }();
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        mounted_ = privateMounts && ::mount("tmpfs", path_.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~FullFolder() {
        if (mounted_)
            ::umount2(path_.constData(), MNT_DETACH);
    }
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    bool isMounted() const { return mounted_; }

    // Takes every byte left with a file of its own; true when the file system is full.
    bool fill() const {
        const QByteArray filler = path_ + "/.filler";
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'x');
        bool full = false;
        for (int i = 0; i < 1 << 16 && !full; ++i)
            full = ::write(fd, block.constData(), block.size()) < 0 && errno == ENOSPC;
        // What a page could not hold, byte by byte.
        while (full && ::write(fd, "x", 1) == 1) {
        }
        ::close(fd);
        return full;
    }

private:
    QByteArray path_;
    bool mounted_ = false;
};

} // namespace testing_support
