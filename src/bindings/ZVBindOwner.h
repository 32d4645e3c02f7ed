#pragma once
// What the binding model reads and writes of its owners: the two bindable model classes
// (scene layers and keyframe attributes), their identifiers, binding maps and keytime counts.
#include "platform/ns/Value.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace ns {
class Object;
}

namespace zvbind {

// 0 for a scene layer, 1 for a keyframe attribute, nullopt for anything else.
std::optional<std::int32_t> ownerTypeOf(const ns::Object* owner);
// The owner's "uniqueIdentifier" (made on first read); empty when it has none.
QString uniqueIdentifierOf(const ns::Object* owner);
bool hasBindingMap(const ns::Object* owner);
ns::Dictionary bindingMapOf(const ns::Object* owner);
void setBindingMap(ns::Object* owner, const ns::Dictionary& map);
// The keytime count of a keyframe attribute; nullopt for a layer.
std::optional<std::int64_t> keytimeCountOf(const ns::Object* owner);
// The layer a scene layer was copied from (empty for other owners).
QString previousUniqueIdentifierOf(const ns::Object* owner);
// Whether a value can be written to and read from the owner at `keypath`: a keyframe
// attribute takes its own key and its indexed form at an existing keytime; a layer takes key
// paths whose every step is a declared property. Key paths from files and pasteboards are
// checked with this before any write.
bool acceptsKeypath(const ns::Object* owner, const QString& keypath);

} // namespace zvbind
