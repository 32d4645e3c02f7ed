#pragma once
// The binding extension of the two bindable model classes (layers and keyframe attributes):
// what their copying, archiving and decoding add for the named values bound to them.
//
// An owner's binding map takes each bound key path (the indexed form for a keytime value) to
// its bound value. A copy holds the bound values' identifiers instead and is marked as a bind
// copy; only a bind copy writes its map into its archive ("bindCopying" YES and
// "ZVBindingObjects"), so a document file holds its bindings in the binding container alone.
// An object decoded from a bind copy's archive (the pasteboard) is bound again, by those
// identifiers, to the bound values of the current document, and gets new identifiers 0.1 s
// later so that a second paste of the same archive makes distinct objects.
#include "platform/ns/Value.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ns {
class KeyedArchiver;
class KeyedUnarchiver;
class Object;
} // namespace ns

inline const QString kPMBindCopyingKey = QStringLiteral("bindCopying");
inline const QString kPMBindingObjectsKey = QStringLiteral("ZVBindingObjects");

// The map of a copy: every bound value replaced by its "uniqueIdentifier" (identifiers stay).
ns::Dictionary pmBindIdentifierMap(const ns::Dictionary& map);
// The entry of `map` at `keypath` when it is a bound value; nil otherwise.
ns::Value pmBindPropertyInMap(const ns::Dictionary& map, const QString& keypath);

// Writes the extension's keys after the class's own.
void pmEncodeBindExtension(ns::KeyedArchiver& coder, bool bindCopying, const ns::Dictionary& map);
// Reads them: nullopt for an ordinary archive, else the archived identifier map (empty when
// the archive holds none). Entries that are not strings are left out; a map that is not a
// dictionary fails the archive.
std::optional<ns::Dictionary> pmDecodeBindExtension(ns::KeyedUnarchiver& coder);
// For a decoded bind copy: binds `owner` through the current document's binding container by
// the identifiers of `identifiers` (unknown identifiers bind nothing), and schedules
// `resetIdentifiers` on the model's run loop 0.1 s later while the owner lives.
void pmResolveDecodedBindings(const std::shared_ptr<ns::Object>& owner, const ns::Dictionary& identifiers,
                              std::function<void(ns::Object&)> resetIdentifiers);
