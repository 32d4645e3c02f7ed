#pragma once
// ZVDocumentFileStamp: the document's file as it was last read or written, so that a change
// made by another program is seen before the document writes over it.
//
// A stamp remembers the file's identity (device and inode), size, modification time and a
// hash of its bytes, and keeps the file open for reading: the open file follows the document
// when another program renames or moves it (its current name is the one the system gives for
// the open descriptor), and shows when it was deleted. Comparing reads the file only when its
// size or time differ, so touching a file or writing the same bytes again is no change.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

class ZVDocumentFileStamp {
public:
    enum class State {
        Unchanged, // as read or written last (or no stamp to compare with)
        Changed,   // another program wrote other bytes there
        Moved,     // renamed or moved: `movedTo` names where it is now
        Deleted,   // gone, its folder still there: it can be written again at its place
        Lost,      // gone with its folder: the document cannot follow it
    };
    struct Check {
        State state = State::Unchanged;
        QString movedTo;
    };

    ZVDocumentFileStamp() = default;
    ~ZVDocumentFileStamp();
    ZVDocumentFileStamp(ZVDocumentFileStamp&& other) noexcept;
    ZVDocumentFileStamp& operator=(ZVDocumentFileStamp&& other) noexcept;
    ZVDocumentFileStamp(const ZVDocumentFileStamp&) = delete;
    ZVDocumentFileStamp& operator=(const ZVDocumentFileStamp&) = delete;

    // Taken right after the document read or wrote `path`, whose bytes hash to `hash`
    // (hashOf). A file that cannot be opened leaves no stamp.
    void take(const QString& path, const QByteArray& hash);
    void clear();
    bool isSet() const { return fd_ >= 0; }

    // The file at `path` (the document's) compared with the stamp.
    Check check(const QString& path) const;
    // What the file at `path` is on disk now (identity, size and time), to tell one change
    // from the next; empty when there is no file.
    static QByteArray diskSignature(const QString& path);

    // The hash of bytes written one part after the other.
    static QByteArray hashOf(const std::vector<QByteArray>& parts);

private:
    int fd_ = -1;
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
    std::int64_t size_ = 0;
    std::int64_t modified_ = 0; // nanoseconds
    QByteArray hash_;
};
