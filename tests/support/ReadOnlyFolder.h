#pragma once
// A folder that refuses every write for as long as the object lives, whoever runs the test.
//
// The folder's mode becomes r-x for everyone. Permissions do not bind a process running as the
// superuser (continuous integration runs so), which writes past them through two capabilities:
// for the calling thread they are taken out of the effective set meanwhile and put back
// afterwards (they stay permitted, so they can come back). Threads the code under test starts
// meanwhile inherit the thread's set. `refusesWrites()` proves the refusal by trying to make a
// file, so a test asserts it rather than hoping.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing_support {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path_(QFile::encodeName(path)) {
        ::chmod(path_.constData(), 0555);
        if (::geteuid() == 0 && capabilities(false, saved_)) {
            __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
            lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
            lowered_ = capabilities(true, lowered);
        }
    }
    ~ReadOnlyFolder() {
        if (lowered_)
            capabilities(true, saved_);
        ::chmod(path_.constData(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool refusesWrites() const {
        const QByteArray probe = path_ + "/.write-probe";
        const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            return true;
        ::close(fd);
        ::unlink(probe.constData());
        return false;
    }

private:
    // Reads (set = false) or sets the calling thread's capability sets.
    static bool capabilities(bool set, __user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
    }

    QByteArray path_;
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

} // namespace testing_support
