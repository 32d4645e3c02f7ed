/*
 * Turns values into keyed-archive data with one root object and back; a Core Graphics path first
 * becomes a bezier path value and then takes the general overload.
 */
#include "foundation/KeyedArchiveHelpers.h"

#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"

#include <memory>

QByteArray archivedData(const ns::Value& value, ns::Error* error) {
    return ns::KeyedArchiver::archivedDataWithRootObject(value, error);
}

QByteArray archivedData(const cg::CGPath& path, ns::Error* error) {
    return archivedData(ns::Value(std::make_shared<cg::BezierPath>(path.toBezierPath())), error);
}

ns::Value unarchivedObject(const QByteArray& data, ns::Error* error) {
    // Empty input never reaches the decoder; it is reported as a corrupt archive in the
    // unarchiver's own domain.
    if (data.isEmpty()) {
        ns::reportError(error, ns::KeyedUnarchiver::kErrorDomain, ns::KeyedUnarchiver::CorruptArchive,
                        QStringLiteral("No archive data."));
        return {};
    }
    return ns::KeyedUnarchiver::unarchivedValueWithData(data, error);
}
