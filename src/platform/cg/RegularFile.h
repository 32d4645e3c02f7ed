#pragma once
// Outside files are read only when they are regular files. A named pipe opened for reading
// waits for a writer, a device may never end or may act on being opened, a socket cannot be
// opened at all: none of them is a document or a picture, and none may hold the application.
#include <QFile>
#include <QString>

namespace cg {

// Why `path` names something other than a regular file ("The file is a named pipe; only
// ordinary files are read."); empty for a regular file and for a path that names nothing
// (opening it then says what is wrong). Only looks at the file; never opens it.
QString notRegularFileReason(const QString& path);

// Opens `path` read-only into `file` when it is a regular file, without waiting on what it
// names: the file is checked before it is opened and again once open (it may have been
// replaced meanwhile). False with a sentence in *why otherwise.
bool openRegularFile(QFile& file, const QString& path, QString* why);

} // namespace cg
