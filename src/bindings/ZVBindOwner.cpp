/*
 * Lets the binding code treat two kinds of model object, path groups and keyframe attributes,
 * alike. The functions find the kind with dynamic_cast and fall back to nullopt, an empty value or
 * no action for other objects; a null owner takes the same way, since the cast of null gives null.
 * acceptsKeypath is the gate before a write: it judges an attribute by key and index, and a path
 * group by walking the path one property at a time.
 */
#include "bindings/ZVBindOwner.h"

#include "animation/ZVKeyFrameAttribute.h"
#include "bindings/ZVBindProperty.h"
#include "layers/ZVPathGroup.h"

namespace zvbind {

std::optional<std::int32_t> ownerTypeOf(const ns::Object* owner) {
    if (dynamic_cast<const ZVPathGroup*>(owner))
        return ZVBindOwnerTypePathGroup;
    if (dynamic_cast<const ZVKeyFrameAttribute*>(owner))
        return ZVBindOwnerTypeKeyframeAttribute;
    return std::nullopt;
}

QString uniqueIdentifierOf(const ns::Object* owner) {
    // The const_cast is needed because the identifier is made on first read, so reading it can
    // change the layer.
    if (auto* layer = dynamic_cast<const ZVPathGroup*>(owner))
        return const_cast<ZVPathGroup*>(layer)->uniqueIdentifier();
    if (auto* attribute = dynamic_cast<const ZVKeyFrameAttribute*>(owner))
        return attribute->uniqueIdentifier();
    return {};
}

bool hasBindingMap(const ns::Object* owner) { return ownerTypeOf(owner).has_value(); }

ns::Dictionary bindingMapOf(const ns::Object* owner) {
    if (auto* layer = dynamic_cast<const PMPathGroup*>(owner))
        return layer->bindingObjects();
    if (auto* attribute = dynamic_cast<const ZVKeyFrameAttribute*>(owner))
        return attribute->bindingObjects();
    return {};
}

void setBindingMap(ns::Object* owner, const ns::Dictionary& map) {
    if (auto* layer = dynamic_cast<PMPathGroup*>(owner))
        layer->setBindingObjects(map);
    else if (auto* attribute = dynamic_cast<ZVKeyFrameAttribute*>(owner))
        attribute->setBindingObjects(map);
}

std::optional<std::int64_t> keytimeCountOf(const ns::Object* owner) {
    if (auto* attribute = dynamic_cast<const ZVKeyFrameAttribute*>(owner))
        return attribute->keytimeCount();
    return std::nullopt;
}

QString previousUniqueIdentifierOf(const ns::Object* owner) {
    if (auto* layer = dynamic_cast<const ZVPathGroup*>(owner))
        return layer->previousUniqueIdentifier();
    return {};
}

bool acceptsKeypath(const ns::Object* owner, const QString& keypath) {
    if (!owner || keypath.isEmpty())
        return false;
    if (auto* attribute = dynamic_cast<const ZVKeyFrameAttribute*>(owner)) {
        std::int64_t index = ns::NotFound;
        const QString key = ZVBindProperty::separatedFromIndexedKeypath(keypath, &index);
        // With the key "color" and three values, "color_2" passes, while "color_3" and "width_0"
        // are refused.
        if (index != ns::NotFound)
            return key == attribute->keypath() && index >= 0 && index < std::int64_t(attribute->values().size());
        return attribute->classInfo().property(keypath) != nullptr;
    }
    if (!dynamic_cast<const ZVPathGroup*>(owner))
        return false;
    // Every step a declared property of the object reached so far.
    const ns::Object* at = owner;
    const QStringList steps = keypath.split(u'.');
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const ns::PropertyInfo* info = at->classInfo().property(steps[i]);
        if (!info)
            return false;
        // Only the last step has to be writable. Earlier ones are just read through, so a
        // read-only property may stand in the middle of a path.
        if (i + 1 == steps.size())
            return !info->isReadOnly();
        // A step before the last must hold an object to go on from; a number or nil there ends the
        // walk.
        const ns::Value next = at->valueForKey(steps[i]);
        if (next.kind() != ns::ValueKind::Object)
            return false;
        at = next.toObject().get();
    }
    return false;
}

} // namespace zvbind
