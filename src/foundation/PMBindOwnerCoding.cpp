/*
 * Carries bindings through copying, archiving and decoding by replacing bound objects with their
 * identifiers. pmBindIdentifierMap makes the string map, pmEncodeBindExtension writes it behind a
 * flag, and pmDecodeBindExtension reads both back. pmResolveDecodedBindings then looks the
 * identifiers up through the binding container that PMGlobalHelper currently reaches.
 */
#include "foundation/PMBindOwnerCoding.h"

#include "foundation/PMGlobalHelper.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/Object.h"
#include "platform/ns/RunLoop.h"

ns::Dictionary pmBindIdentifierMap(const ns::Dictionary& map) {
    ns::Dictionary identifiers;
    for (const auto& [keypath, entry] : map) {
        // An entry that is already a string is kept, so a copy made from a copy keeps its
        // identifiers. An object without an identifier is dropped, as nothing could find it again.
        if (entry.kind() == ns::ValueKind::String) {
            identifiers.emplace(keypath, entry);
        } else if (std::shared_ptr<ns::Object> bound = entry.toObject()) {
            const QString id = bound->valueForKey(QStringLiteral("uniqueIdentifier")).toString();
            if (!id.isEmpty())
                identifiers.emplace(keypath, ns::Value(id));
        }
    }
    return identifiers;
}

ns::Value pmBindPropertyInMap(const ns::Dictionary& map, const QString& keypath) {
    const auto it = map.find(keypath);
    // Identifier strings in the map of a copy are not bound values and so answer nil.
    if (it == map.end() || it->second.kind() != ns::ValueKind::Object)
        return {};
    return it->second;
}

void pmEncodeBindExtension(ns::KeyedArchiver& coder, bool bindCopying, const ns::Dictionary& map) {
    coder.encodeBool(bindCopying, kPMBindCopyingKey);
    if (bindCopying)
        coder.encodeObject(ns::Value(pmBindIdentifierMap(map)), kPMBindingObjectsKey);
}

std::optional<ns::Dictionary> pmDecodeBindExtension(ns::KeyedUnarchiver& coder) {
    // nullopt means there is nothing to resolve, while an empty map still marks a bind copy.
    if (!coder.decodeBool(kPMBindCopyingKey))
        return std::nullopt;
    ns::Dictionary identifiers;
    if (!coder.containsValueForKey(kPMBindingObjectsKey))
        return identifiers;
    const ns::Value stored = coder.decodeObject(kPMBindingObjectsKey);
    if (stored.isNil() || stored.isNull())
        return identifiers;
    if (stored.kind() != ns::ValueKind::Dictionary) {
        coder.failWithError(ns::KeyedUnarchiver::WrongType, QStringLiteral("A binding map is not a dictionary."));
        return std::nullopt;
    }
    for (const auto& [keypath, entry] : stored.toDictionary())
        if (entry.kind() == ns::ValueKind::String && !keypath.isEmpty())
            identifiers.emplace(keypath, entry);
    return identifiers;
}

void pmResolveDecodedBindings(const std::shared_ptr<ns::Object>& owner, const ns::Dictionary& identifiers,
                              std::function<void(ns::Object&)> resetIdentifiers) {
    if (!owner)
        return;
    PMGlobalHelper& helper = PMGlobalHelper::sharedInstance();
    // Without a container no binding is made, but the identifier reset below is still scheduled.
    if (std::shared_ptr<PMBindContainerInterface> container = helper.bindContainer())
        for (const auto& [keypath, entry] : identifiers)
            container->bindOwnerToUniqueId(owner, keypath, entry.toString());
    // An empty function would throw when called, so nothing is scheduled for it.
    if (resetIdentifiers)
        helper.runLoop().perform(owner, QStringLiteral("_recursiveResetUniqueIdentifier"), ns::Value(), 0.1,
                                 [reset = std::move(resetIdentifiers)](ns::Object& o, const ns::Value&) { reset(o); });
}
