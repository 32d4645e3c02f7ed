#include "platform/ns/Object.h"

#include "platform/ns/KeyValueCoding.h"
#include "platform/ns/KeyValueObserving.h"
#include "platform/ns/ProgrammingError.h"

namespace ns {

Object::Object() = default;
Object::~Object() {
    // Detach observations before the table goes: observers of paths through this object are
    // re-attached, and none of that may reach a half-destroyed table through this object.
    if (observationInfo_) {
        std::unique_ptr<ObservationInfo> info = std::move(observationInfo_);
        info->ownerDestroyed();
    }
}

const ClassInfo& Object::staticClassInfo() {
    // The root class: no properties and no factory (nothing is a bare NSObject in an archive).
    static const ClassInfo info(QStringLiteral("NSObject"), nullptr, {}, {});
    return info;
}

const ClassInfo& Object::classInfo() const {
    return staticClassInfo();
}

std::size_t Object::hash() const {
    return std::hash<const void*>{}(this);
}

QString Object::description() const {
    return QStringLiteral("<%1: 0x%2>")
        .arg(className())
        .arg(reinterpret_cast<quintptr>(this), 0, 16);
}

std::shared_ptr<Object> Object::copy() const {
    std::shared_ptr<Object> other = classInfo().makeInstance();
    if (!other)
        return nullptr;
    for (const PropertyInfo* p : classInfo().allProperties())
        if (p->copied && p->set)
            p->set(*other, p->get(*this));
    return other;
}

Value Object::valueForKey(const QString& key) const {
    if (const PropertyInfo* p = classInfo().property(key))
        return p->get(*this);
    return valueForUndefinedKey(key);
}

void Object::setValueForKey(const Value& value, const QString& key) {
    const PropertyInfo* p = classInfo().property(key);
    if (!p || p->isReadOnly()) {
        setValueForUndefinedKey(value, key);
        return;
    }
    if (value.isNil() && p->isScalar) {
        setNilValueForKey(key);
        return;
    }
    if (!p->automatic || !observationInfo_) {
        p->set(*this, value);
        return;
    }
    // The set is announced even when the setter itself announces nothing; announcements the
    // setter makes nest inside this one, so observers hear of it once.
    willChangeValueForKey(key);
    p->set(*this, value);
    didChangeValueForKey(key);
}

Value Object::valueForKeyPath(const QString& keyPath) const {
    const qsizetype dot = keyPath.indexOf(u'.');
    if (dot < 0)
        return valueForKey(keyPath);
    return ns::valueForKeyPath(valueForKey(keyPath.left(dot)), keyPath.mid(dot + 1));
}

void Object::setValueForKeyPath(const Value& value, const QString& keyPath) {
    const qsizetype dot = keyPath.indexOf(u'.');
    if (dot < 0) {
        setValueForKey(value, keyPath);
        return;
    }
    ns::setValueForKeyPath(valueForKey(keyPath.left(dot)), value, keyPath.mid(dot + 1));
}

// The default hooks: a class that expects such keys or nils overrides them.
Value Object::valueForUndefinedKey(const QString& key) const {
    programmingError(QStringLiteral("%1 has no key \"%2\"").arg(className(), key));
    return {};
}

void Object::setValueForUndefinedKey(const Value&, const QString& key) {
    programmingError(QStringLiteral("%1 cannot set key \"%2\"").arg(className(), key));
}

void Object::setNilValueForKey(const QString& key) {
    programmingError(QStringLiteral("%1 cannot set nil for the scalar key \"%2\"").arg(className(), key));
    // Released builds keep the current value: an emptied field must not zero a scalar property.
}

} // namespace ns
