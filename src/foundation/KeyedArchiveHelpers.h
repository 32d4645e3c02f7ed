#pragma once
// Nested values of the model archives (colours, colour lists, gradients, shadows, paths,
// timelines, options) are stored as keyed-archive data of one root object. archivedData and
// unarchivedObject are the pair every archive method uses; unarchivedObject reads untrusted
// bytes (documents, pasteboard) and answers nil plus an error for anything it cannot decode,
// never a crash.
#include "platform/cg/CGPath.h"
#include "platform/ns/Error.h"
#include "platform/ns/Value.h"

#include <QByteArray>

// The archive of the value as root object; empty (and *error) when it cannot be archived.
// Colours are stored as platform colours and paths as bezier paths whatever their origin;
// elements of a collection are archived as they are.
QByteArray archivedData(const ns::Value& value, ns::Error* error = nullptr);
// A Core Graphics path is stored as the bezier path made from it.
QByteArray archivedData(const cg::CGPath& path, ns::Error* error = nullptr);

// The root of the archive; nil (and *error) for empty data, data that is not a keyed archive
// or an archive holding classes or shapes the decoder does not accept.
ns::Value unarchivedObject(const QByteArray& data, ns::Error* error = nullptr);
