#pragma once
// Outside files are read only when they are regular files. A named pipe opened for reading
// waits for a writer, a device may never end or may act on being opened, a socket cannot be
// opened at all: none of them is a document or a picture, and none may hold the application.
#include <QFile>
#include <QByteArray>
#include <QString>

#include <functional>

namespace cg {

// Why `path` names something other than a regular file ("The file is a named pipe; only
// ordinary files are read."); empty for a regular file and for a path that names nothing
// (opening it then says what is wrong). Only looks at the file; never opens it.
QString notRegularFileReason(const QString& path);

// Opens `path` read-only into `file` when it is a regular file, without waiting on what it
// names: the file is checked before it is opened and again once open (it may have been
// replaced meanwhile). False with a sentence in *why otherwise.
bool openRegularFile(QFile& file, const QString& path, QString* why);

// What readRegularFile did.
enum class FileRead {
    Read,       // the whole file is in *bytes
    NotOpened,  // not a regular file, or it could not be opened (*why says which)
    TooLarge,   // it holds more than the limit
    Failed,     // reading it failed part way
};

// Reads the whole regular file `path` into *bytes, never more than `limit` bytes plus one:
// the size the file system reports is only a hint (a file under /proc says 0 and may yield
// bytes without end), so a file is refused as TooLarge as soon as it has yielded a byte past
// the limit, or at once when it says it is larger. Reads a few megabytes at a time and calls
// `between` (if set) after each part, so that a long read can let a window draw. *why (when
// given) gets a sentence for any outcome but Read.
FileRead readRegularFile(const QString& path, qint64 limit, QByteArray* bytes, QString* why = nullptr,
                         const std::function<void()>& between = {});

// "12 MB", "512 KB": a limit in words, for the sentences that refuse a file.
QString byteCountText(qint64 bytes);

} // namespace cg
