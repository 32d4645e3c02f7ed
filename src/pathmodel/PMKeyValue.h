#pragma once
// Key-value announcements of the path model's setters.
//
// Every setter of a declared property announces its key on every call, equal values
// included, the way the platform's automatic announcements wrap a setter; a setter that
// guards against unchanged values still announces. Announcements nest, so a setter called
// through key-value coding (which may announce around it) notifies once.
#include "platform/ns/Object.h"

#include <QString>

// Will-change on construction, did-change on destruction.
class PMChangeAnnouncement {
public:
    PMChangeAnnouncement(ns::Object& object, const QString& key) : object_(object), key_(key) {
        object_.willChangeValueForKey(key_);
    }
    ~PMChangeAnnouncement() { object_.didChangeValueForKey(key_); }
    PMChangeAnnouncement(const PMChangeAnnouncement&) = delete;
    PMChangeAnnouncement& operator=(const PMChangeAnnouncement&) = delete;

private:
    ns::Object& object_;
    QString key_;
};

// Stores a plain field and announces its key.
template <class T>
void pmStore(ns::Object& object, T& storage, const T& value, const QString& key) {
    PMChangeAnnouncement announce(object, key);
    storage = value;
}
