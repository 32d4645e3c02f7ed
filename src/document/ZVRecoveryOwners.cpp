/*
 * Ties recovery copies to the process that wrote them, using names and advisory file locks.
 * newCopyName takes this process's lock in a folder and builds a name from its owner; isRunning
 * tests another owner's lock, and removeEndedOwners and endOwnership clear lock files that no copy
 * needs. The owner record is shared by the whole process and guarded by one mutex.
 */
#include "document/ZVRecoveryOwners.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QUuid>

#include <map>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QLatin1Char kOwnerSeparator('~');
const QString kLockSuffix = QStringLiteral(".owner");

struct Owner {
    pid_t pid = 0;
    QString name;
    // Lock descriptors by folder, held until the process ends.
    std::map<QString, int> locks;
};

// The mutex is not recursive, and currentOwner and isRunning may take it, so neither may be called
// with it held.
QMutex& ownerMutex() {
    static QMutex mutex;
    return mutex;
}

Owner& owner() {
    // Callers hold ownerMutex, since this may rewrite the record.
    static Owner current;
    if (current.pid != ::getpid()) {
        // A forked child is an owner of its own; the locks it inherited are its parent's.
        current.pid = ::getpid();
        // Process 4321 with the random number 0xab becomes "4321-000000ab"; the padding keeps the
        // eight digits that isOwnerName asks for.
        current.name = QStringLiteral("%1-%2").arg(current.pid).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        current.locks.clear();
    }
    return current;
}

QString lockPath(const QString& folder, const QString& name) { return QDir(folder).filePath(name + kLockSuffix); }

bool isOwnerName(const QString& name) {
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    bool pidOk = false, randomOk = false;
    // The comma expression runs the conversion only for its success flag. "4321-000000ab" passes,
    // while "4321-ab" fails on its length.
    return dash > 0 && name.size() - dash - 1 == 8 && name.left(dash).toLongLong(&pidOk) > 0 && pidOk &&
           (name.mid(dash + 1).toUInt(&randomOk, 16), randomOk);
}

} // namespace

namespace ZVRecoveryOwners {

QString currentOwner() {
    QMutexLocker lock(&ownerMutex());
    return owner().name;
}

QString newCopyName(const QString& folder) {
    QMutexLocker lock(&ownerMutex());
    Owner& self = owner();
    const QString key = QDir(folder).absolutePath();
    // A lock that could not be taken is not recorded, so the next copy tries again; the name is
    // returned either way.
    if (!self.locks.count(key)) {
        QDir().mkpath(key);
        // Close-on-exec keeps a program started from here from inheriting the descriptor and
        // holding the lock after this process has ended.
        const int fd = ::open(QFile::encodeName(lockPath(key, self.name)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            self.locks[key] = fd;
        else if (fd >= 0)
            ::close(fd);
    }
    return self.name + kOwnerSeparator + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".zv");
}

QString ownerOfCopy(const QString& fileName) {
    const qsizetype separator = fileName.indexOf(kOwnerSeparator);
    const QString name = separator > 0 ? fileName.left(separator) : QString();
    return isOwnerName(name) ? name : QString();
}

bool isRunning(const QString& folder, const QString& name) {
    if (name.isEmpty())
        return false;
    // Answered without the lock file: it holds even if the lock could not be taken, and a second
    // descriptor would conflict with this process's own lock.
    if (name == currentOwner())
        return true;
    // Opened without O_CREAT, so asking about an owner never leaves a lock file behind.
    const int fd = ::open(QFile::encodeName(lockPath(folder, name)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Taken: nobody holds it any more. (A lock this process takes is let go with the descriptor.)
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool isLeftByEndedProgram(const QString& folder, const QString& fileName) {
    return !isRunning(folder, ownerOfCopy(fileName));
}

void removeEndedOwners(const QString& folder) {
    const QDir dir(folder);
    const QStringList copies = dir.entryList({QStringLiteral("*.zv")}, QDir::Files);
    for (const QString& lock : dir.entryList({QStringLiteral("*") + kLockSuffix}, QDir::Files | QDir::Hidden)) {
        const QString name = lock.chopped(kLockSuffix.size());
        // Files that merely end in ".owner" are left alone.
        if (!isOwnerName(name) || isRunning(folder, name))
            continue;
        bool hasCopies = false;
        for (const QString& copy : copies)
            hasCopies = hasCopies || ownerOfCopy(copy) == name;
        if (!hasCopies)
            QFile::remove(dir.filePath(lock));
    }
}

void endOwnership(const QString& folder) {
    QMutexLocker lock(&ownerMutex());
    Owner& self = owner();
    const QString key = QDir(folder).absolutePath();
    // While a copy of this process remains, both the file and the lock stay as they are.
    for (const QString& copy : QDir(key).entryList({QStringLiteral("*.zv")}, QDir::Files))
        if (ownerOfCopy(copy) == self.name)
            return;
    // The file goes while the lock is still held, so this owner's name never stands in the folder
    // unlocked.
    QFile::remove(lockPath(key, self.name));
    if (auto it = self.locks.find(key); it != self.locks.end()) {
        ::close(it->second);
        self.locks.erase(it);
    }
}

} // namespace ZVRecoveryOwners
