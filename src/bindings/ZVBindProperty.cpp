/*
 * Implements named values that drive properties of their owners, and the records that list which
 * key paths of an owner follow a value. Binding writes both sides: a record here and an entry in
 * the owner's binding map. A new value enters through setObject, which stores it and pushes it to
 * the owners; a change made in an owner returns through a stream into the same setObject with undo
 * registration off. pushing_ keeps the two directions from feeding each other. Decoded records
 * have no owner until _setOwner gives them one, after which reAttachBindPropertyToOwners can fill
 * the maps and start the streams.
 */
#include "bindings/ZVBindProperty.h"

#include "animation/ZVKeyframeServices.h"
#include "bindings/ZVBindOwner.h"
#include "bindings/ZVUndoOff.h"
#include "bindings/ZVKeyPathStream.h"
#include "foundation/KeyedArchiveHelpers.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/UUID.h"
#include "platform/ns/UndoManager.h"

#include <QDebug>

#include <algorithm>

namespace {

namespace recordKey {
// These strings are part of the saved format. Changing one means that data already archived is no
// longer found under it.
const QString ownerType = QStringLiteral("bindOwnerType");
const QString uniqueId = QStringLiteral("bindUniqueId");
const QString keypaths = QStringLiteral("bindKeypaths");
} // namespace recordKey

namespace propertyKey {
const QString records = QStringLiteral("ZVBindPropertyBindedObjects");
const QString name = QStringLiteral("ZVBindPropertyName");
const QString uniqueId = QStringLiteral("ZVBindPropertyUniqueId");
const QString object = QStringLiteral("ZVBindPropertyObject");
const QString type = QStringLiteral("ZVBindPropertyType");
} // namespace propertyKey

// Writes into an owner only what it can take (key paths from files are checked first).
void writeIntoOwner(ns::Object& owner, const ns::Value& value, const QString& keypath) {
    // Nil values and refused key paths are skipped silently, so a caller cannot tell from here
    // whether the owner was written.
    if (!value.isNil() && zvbind::acceptsKeypath(&owner, keypath))
        owner.setValueForKeyPath(value, keypath);
}

// Integer, float and double count as one kind, so an integer 2 may replace a double 1.5. A type
// outside the three cases fits nothing, which makes setObject and canBindKeypath refuse it.
bool valueFitsType(const ns::Value& value, std::int32_t type) {
    switch (type) {
    case ZVBindTypeColor:
        return value.kind() == ns::ValueKind::Color;
    case ZVBindTypeGradient:
        return value.kind() == ns::ValueKind::Gradient;
    case ZVBindTypeNumber:
        return value.kind() == ns::ValueKind::Integer || value.kind() == ns::ValueKind::Float ||
               value.kind() == ns::ValueKind::Double;
    default:
        return false;
    }
}

} // namespace

// ================= ZVBindedObject =================

NS_DEFINE_CLASS(ZVBindedObject, ns::Object) {
    using B = ZVBindedObject;
    cls.readOnly("ownerType", &B::ownerType);
    cls.property("uniqueId", &B::uniqueId, &B::setUniqueId);
    cls.boxed("keypaths", ns::ValueKind::Set, [](const B& b) {
        ns::Array list(b.keypaths().begin(), b.keypaths().end());
        return ns::Value::set(std::move(list));
    });
}

// Returns null for an owner that cannot carry bindings. The record refers to its owner weakly, so
// a binding does not keep a layer or attribute alive; the identifier is stored beside it for the
// time when no owner can be reached.
std::shared_ptr<ZVBindedObject> ZVBindedObject::bindedObjectWithUniqueId(const QString& uniqueId,
                                                                        const QString& keypath,
                                                                        const std::shared_ptr<ns::Object>& owner) {
    const std::optional<std::int32_t> type = zvbind::ownerTypeOf(owner.get());
    if (!type)
        return nullptr;
    auto record = std::make_shared<ZVBindedObject>();
    record->ownerType_ = *type;
    record->owner_ = owner;
    record->uniqueId_ = uniqueId;
    record->keypaths_.insert(keypath);
    return record;
}

// The key paths are checked at this point because only a live owner can tell how many keytimes it
// has.
void ZVBindedObject::_setOwner(const std::shared_ptr<ns::Object>& owner) {
    owner_ = owner;
    validateKeypaths();
}

// The live owner's identifier wins over the stored one, so the record follows an owner whose
// identifier changes. The stored one serves while the owner is gone or, after decoding, not yet
// set.
QString ZVBindedObject::uniqueId() const {
    if (std::shared_ptr<ns::Object> o = owner_.lock()) {
        const QString current = zvbind::uniqueIdentifierOf(o.get());
        if (!current.isEmpty())
            return current;
    }
    return uniqueId_;
}

// The key paths form a set: if the new path is already there the two become one entry, and the new
// path is added even when the old one was missing.
void ZVBindedObject::replaceKeypath(const QString& from, const QString& to) {
    keypaths_.erase(from);
    keypaths_.insert(to);
}

void ZVBindedObject::replaceKeypath(const QString& key, std::int64_t fromIndex, std::int64_t toIndex) {
    replaceKeypath(ZVBindProperty::indexedKeypath(key, fromIndex), ZVBindProperty::indexedKeypath(key, toIndex));
}

bool ZVBindedObject::isIndexedKeypath() const {
    return std::any_of(keypaths_.begin(), keypaths_.end(), [](const QString& k) {
        std::int64_t index = ns::NotFound;
        ZVBindProperty::separatedFromIndexedKeypath(k, &index);
        return index != ns::NotFound;
    });
}

// Without an indexed path the set is left as it is. Otherwise only indexed paths below the keytime
// count survive: with 3 keytimes "color_2" stays, while "color_3" and a plain "color" are removed.
void ZVBindedObject::validateKeypaths() {
    std::shared_ptr<ns::Object> o = owner_.lock();
    if (!o || !isIndexedKeypath())
        return;
    const std::int64_t count = zvbind::keytimeCountOf(o.get()).value_or(0);
    // erase already returns the following element, so the iterator is advanced by hand only when
    // an entry is kept.
    for (auto it = keypaths_.begin(); it != keypaths_.end();) {
        std::int64_t index = ns::NotFound;
        ZVBindProperty::separatedFromIndexedKeypath(*it, &index);
        if (index == ns::NotFound || index >= count)
            it = keypaths_.erase(it);
        else
            ++it;
    }
}

QString ZVBindedObject::description() const {
    QStringList paths(keypaths_.begin(), keypaths_.end());
    std::shared_ptr<ns::Object> o = owner_.lock();
    return QStringLiteral("%1 - owner: %2, keypaths: (%3), uniqueId: %4")
        .arg(ns::Object::description(), o ? o->description() : QStringLiteral("(null)"), paths.join(QStringLiteral(", ")),
             uniqueId());
}

void ZVBindedObject::encodeWithCoder(ns::KeyedArchiver& coder) const {
    coder.encodeInteger(ownerType_, recordKey::ownerType);
    // Saves what uniqueId() answers rather than the field, so the archive carries the identifier
    // the owner has at the time of saving.
    coder.encodeObject(ns::Value(uniqueId()), recordKey::uniqueId);
    ns::Array list(keypaths_.begin(), keypaths_.end());
    coder.encodeArchivedData(ns::Value::set(std::move(list)), recordKey::keypaths);
}

// Outside data: every key is checked, and anything out of shape fails the archive.
bool ZVBindedObject::initWithCoder(ns::KeyedUnarchiver& coder) {
    // The check runs on the 64-bit number before it is narrowed, so a large value cannot wrap
    // round into a valid owner type.
    const std::int64_t type = coder.decodeInteger(recordKey::ownerType);
    if (type != ZVBindOwnerTypePathGroup && type != ZVBindOwnerTypeKeyframeAttribute) {
        coder.failWithError(ns::KeyedUnarchiver::WrongType, QStringLiteral("A binding names an unknown kind of owner."));
        return false;
    }
    ownerType_ = std::int32_t(type);
    uniqueId_ = coder.decodeString(recordKey::uniqueId);
    keypaths_.clear();
    // Absent key paths are allowed and leave the set empty; only an entry that is present but of
    // the wrong shape fails.
    if (coder.containsValueForKey(recordKey::keypaths)) {
        const ns::Value stored = coder.decodeArchivedData(recordKey::keypaths);
        if (coder.hasFailed())
            return false;
        if (stored.kind() != ns::ValueKind::Set) {
            coder.failWithError(ns::KeyedUnarchiver::WrongType, QStringLiteral("A binding's key paths are not a set."));
            return false;
        }
        for (const ns::Value& k : stored.toArray()) {
            if (k.kind() != ns::ValueKind::String) {
                coder.failWithError(ns::KeyedUnarchiver::WrongType,
                                    QStringLiteral("A binding's key path is not a string."));
                return false;
            }
            // An empty key path is dropped without failing the archive.
            if (!k.toString().isEmpty())
                keypaths_.insert(k.toString());
        }
    }
    // Catches failures the coder noted in earlier calls that were not checked on the spot.
    return !coder.hasFailed();
}

// ================= ZVBindProperty =================

NS_DEFINE_CLASS(ZVBindProperty, ns::Object) {
    using P = ZVBindProperty;
    cls.readOnly("bindType", &P::bindType);
    cls.readOnly("uniqueIdentifier", &P::uniqueIdentifier);
    cls.property("name", &P::name, &P::setName);
    // setObject announces a change itself (and only a change).
    cls.boxed("object", ns::ValueKind::Nil, [](const P& p) { return p.object(); },
              [](P& p, const ns::Value& v) { p.setObject(v); })
        .manual();
    cls.readOnly("tempDisableBinding", &P::tempDisableBinding);
}

ZVBindProperty::~ZVBindProperty() = default;

// Sets the fields directly, so creation announces nothing, registers no undo and pushes nothing;
// there are no owners yet to push to.
std::shared_ptr<ZVBindProperty> ZVBindProperty::bindPropertyWithBindType(std::int32_t type, const ns::Value& object,
                                                                        const QString& name) {
    auto p = std::make_shared<ZVBindProperty>();
    p->bindType_ = type;
    p->object_ = object;
    p->name_ = name;
    return p;
}

// The object must already be held by a shared_ptr, because shared_from_this throws otherwise; this
// cannot be called from a constructor or on a stack object.
std::shared_ptr<ZVBindProperty> ZVBindProperty::selfProperty() const {
    return std::static_pointer_cast<ZVBindProperty>(std::const_pointer_cast<ns::Object>(shared_from_this()));
}

QString ZVBindProperty::indexedKeypath(const QString& keypath, std::int64_t index) {
    return zvIndexedKeypath(keypath, index);
}

// Splits at the last underscore: "color_12" gives "color" and 12, "line_width_3" gives
// "line_width" and 3. Paths such as "color", "_3", "color_" and "color_x" come back whole with
// *index untouched, so callers set it to NotFound first and test it afterwards.
QString ZVBindProperty::separatedFromIndexedKeypath(const QString& keypath, std::int64_t* index) {
    const qsizetype at = keypath.lastIndexOf(u'_');
    if (at <= 0 || at + 1 >= keypath.size())
        return keypath;
    const QStringView digits = QStringView(keypath).mid(at + 1);
    // Only the digits 0 to 9 count. A sign is refused, so "color_-1" is a plain name and a parsed
    // index is never negative.
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return keypath;
    bool ok = false;
    // Digits beyond the 64-bit range fail to parse, and a number equal to NotFound would read as
    // no index at all. In both cases the path is returned whole.
    const qlonglong n = digits.toLongLong(&ok);
    if (!ok || n == ns::NotFound)
        return keypath;
    if (index)
        *index = n;
    return keypath.left(at);
}

// The owner's map decides, not the records of a property, so the answer is the property that holds
// the key path now.
std::shared_ptr<ZVBindProperty> ZVBindProperty::bindPropertyFromOwner(const ns::Object* owner, const QString& keypath) {
    if (!owner)
        return nullptr;
    const ns::Dictionary map = zvbind::bindingMapOf(owner);
    const auto it = map.find(keypath);
    return it == map.end() ? nullptr : it->second.toObjectOf<ZVBindProperty>();
}

// Made on first request and then kept, even though the method is const. An identifier that was
// decoded as empty is replaced in the same way.
QString ZVBindProperty::uniqueIdentifier() const {
    if (uniqueIdentifier_.isEmpty())
        uniqueIdentifier_ = QStringLiteral("bp") + ns::UUID::makeString();
    return uniqueIdentifier_;
}

// Undo calls this method again with the old name, and that call registers the opposite step, so
// redo needs no code of its own. An unchanged name returns early and leaves no empty undo step.
void ZVBindProperty::setNameWithUndo(const QString& name) {
    if (name == name_)
        return;
    if (std::shared_ptr<ns::UndoManager> um = undoManager(); um && um->isUndoRegistrationEnabled())
        um->registerUndo(selfProperty(), [old = name_](ZVBindProperty& p) { p.setNameWithUndo(old); });
    setName(name);
}

void ZVBindProperty::setObject(const ns::Value& value) {
    // Equal values stop here, which also ends the echo when an owner reports back the value it was
    // just given.
    if (tempDisableBinding_ || value.isNil() || value.isNull() || value.isEqual(object_))
        return;
    // A named colour holds colours only; and a value that an owner's setter hands back while
    // this value is being pushed is not pushed again (owners that store something other than
    // what they were given would otherwise pass values back and forth without end).
    if (!valueFitsType(value, bindType_) || pushing_)
        return;
    // The layer model's colour setters register no undo of their own, so a change of the
    // named value is undone here as one step: the old value pushed to every owner again.
    // Values that arrive from an owner come with registration off.
    if (std::shared_ptr<ns::UndoManager> um = undoManager(); um && um->isUndoRegistrationEnabled())
        um->registerUndo(selfProperty(), [old = object_](ZVBindProperty& p) { p.setObject(old); });
    {
        // The braces end the announcement before the owners are written, so the change of "object"
        // is complete by the time the push begins.
        auto announcement = announceChange(QStringLiteral("object"));
        object_ = value;
    }
    handleNotifyBindedObjects();
    // Posted after the push, so listeners find the owners already written.
    ns::NotificationCenter::defaultCenter().postNotificationName(kZVBindValueChangedNotification,
                                                                 ns::Value(selfProperty()));
}

void ZVBindProperty::handleNotifyBindedObjects() {
    // Calls can nest when an owner's setter reaches back. Only the outermost call clears pushing_;
    // if an inner one did, the rest of the outer pass would run with values being accepted back.
    const bool outermost = !pushing_;
    pushing_ = true;
    struct Done {
        bool& flag;
        bool outermost;
        // Clearing the flag in a destructor covers an exception from an owner's setter too. A flag
        // left set would make setObject refuse every later value.
        ~Done() {
            if (outermost)
                flag = false;
        }
    } done{pushing_, outermost};
    // A snapshot: an owner's setter may reach back into the bindings.
    const std::vector<std::shared_ptr<ZVBindedObject>> records = bindedObjects_;
    // Copied so that all owners in this pass get the same value.
    const ns::Value value = object_;
    for (const auto& record : records) {
        // A record whose owner is gone is passed over but stays in the list.
        std::shared_ptr<ns::Object> owner = record->owner();
        if (!owner)
            continue;
        const std::set<QString> keypaths = record->keypaths();
        for (const QString& keypath : keypaths)
            writeIntoOwner(*owner, value, keypath);
    }
}

// Entry point for a change that began in an owner. setObject still pushes it to the owners, but
// the whole pass runs with undo registration off, so no undo step is added for the named value.
void ZVBindProperty::takeValueFromOwner(const ns::Value& value) {
    zvbind::UndoOff off(undoManager());
    setObject(value);
}

// Binds one key path of the owner to this value. All checks come before the first change, so false
// means that nothing was touched. After that the order counts: the undo step must capture the
// owner's old value before the write, and the previous property must let go before the map entry
// is replaced.
bool ZVBindProperty::setBindedObjectWithOwner(const std::shared_ptr<ns::Object>& owner, const QString& keypath,
                                              std::int64_t index) {
    if (!owner || !zvbind::ownerTypeOf(owner.get()))
        return false;
    const QString id = zvbind::uniqueIdentifierOf(owner.get());
    if (id.isEmpty())
        return false;
    const QString indexed = indexedKeypath(keypath, index);
    if (!canBindKeypath(owner.get(), indexed))
        return false;
    std::shared_ptr<ZVBindProperty> self = selfProperty();

    std::shared_ptr<ZVBindedObject> record = bindedObjectForUniqueId(id);
    // A matching identifier is not enough; the record must refer to this very object. If it refers
    // to another object, or its owner is gone, a separate record is added.
    if (record && record->owner() == owner)
        record->addKeypath(indexed);
    else if (auto made = ZVBindedObject::bindedObjectWithUniqueId(id, indexed, owner))
        bindedObjects_.push_back(made);

    ns::Dictionary map = zvbind::bindingMapOf(owner.get());
    std::shared_ptr<ZVBindProperty> previous;
    if (const auto it = map.find(indexed); it != map.end())
        previous = it->second.toObjectOf<ZVBindProperty>();
    if (std::shared_ptr<ns::UndoManager> um = undoManager()) {
        // The undo steps hold the owner weakly, so the undo stack does not keep it alive, and a
        // step whose owner is gone does nothing.
        std::weak_ptr<ns::Object> weakOwner = owner;
        // If a property held the key path before, undo binds that one again, and its own call
        // takes the key path away from this one. The value need not be saved, since binding writes
        // the property's value into the owner.
        if (previous) {
            um->registerUndo(previous, [weakOwner, keypath, index](ZVBindProperty& p) {
                if (std::shared_ptr<ns::Object> o = weakOwner.lock())
                    p.setBindedObjectWithOwner(o, keypath, index);
            });
        } else {
            // The first binding of the key path: undo unbinds it and gives the owner back
            // the value it had.
            um->registerUndo(self, [weakOwner, indexed, old = owner->valueForKeyPath(indexed)](ZVBindProperty& p) {
                if (std::shared_ptr<ns::Object> o = weakOwner.lock())
                    p.unbindRestoring(o, indexed, old);
            });
        }
    }
    // This has to run while the map still names the previous property: the removal checks that
    // entry and would refuse once it had been replaced, leaving a stale record behind.
    if (previous && previous != self)
        previous->removeBindedObjectForUniqueId(id, indexed);
    // Read afresh, because the previous property may just have stored a changed map in the owner.
    map = zvbind::bindingMapOf(owner.get());
    map[indexed] = ns::Value(self);
    zvbind::setBindingMap(owner.get(), map);

    {
        // The undo step registered above already covers this write, so the owner's setter must not
        // add one of its own.
        zvbind::UndoOff off(undoManager());
        writeIntoOwner(*owner, object_, indexed);
    }
    // Comes after the map is stored, because the subscription's stillBound test looks for this
    // property there.
    setupSubscribeForOwner(owner, indexed);
    return true;
}

// Undoes a first binding; the owner must not be null. If this property no longer holds the key
// path, nothing happens, so an old undo step cannot overwrite a value that another binding now
// drives.
void ZVBindProperty::unbindRestoring(const std::shared_ptr<ns::Object>& owner, const QString& indexedKeypath,
                                     const ns::Value& previous) {
    const QString id = zvbind::uniqueIdentifierOf(owner.get());
    if (!removeBindedObjectForUniqueId(id, indexedKeypath))
        return;
    {
        // Registration is off for this block only. It has to be back before the redo step is
        // registered below.
        zvbind::UndoOff off(undoManager());
        writeIntoOwner(*owner, previous, indexedKeypath);
    }
    // Registered while undoing, so this is the redo: the binding again.
    if (std::shared_ptr<ns::UndoManager> um = undoManager()) {
        std::weak_ptr<ns::Object> weakOwner = owner;
        // The stored path already carries its index, so NotFound is passed in place of one.
        um->registerUndo(selfProperty(), [weakOwner, indexedKeypath](ZVBindProperty& p) {
            if (std::shared_ptr<ns::Object> o = weakOwner.lock())
                p.setBindedObjectWithOwner(o, indexedKeypath, ns::NotFound);
        });
    }
    // The value itself is unchanged here; what listeners learn of is the loss of an owner.
    ns::NotificationCenter::defaultCenter().postNotificationName(kZVBindValueChangedNotification,
                                                                 ns::Value(selfProperty()));
}

// Unbinds without restoring anything: the owner keeps the value it has. The key path must be given
// in full, index included, because it is looked up as such in the owner's map. Undo binds again,
// which writes the value the property holds at that moment.
bool ZVBindProperty::removeBindOwner(const std::shared_ptr<ns::Object>& owner, const QString& keypath) {
    if (!owner)
        return false;
    if (!removeBindedObjectForUniqueId(zvbind::uniqueIdentifierOf(owner.get()), keypath))
        return false;
    if (std::shared_ptr<ns::UndoManager> um = undoManager()) {
        std::weak_ptr<ns::Object> weakOwner = owner;
        um->registerUndo(selfProperty(), [weakOwner, keypath](ZVBindProperty& p) {
            if (std::shared_ptr<ns::Object> o = weakOwner.lock())
                p.setBindedObjectWithOwner(o, keypath, ns::NotFound);
        });
    }
    return true;
}

// Takes the key path out of both the owner's map and the record. Every check precedes the first
// change, so false leaves both as they were. The stream is not ended here, but its stillBound test
// turns false once the map entry is gone.
bool ZVBindProperty::removeBindedObjectForUniqueId(const QString& uniqueId, const QString& keypath) {
    std::shared_ptr<ZVBindedObject> record = bindedObjectForUniqueId(uniqueId);
    if (!record)
        return false;
    std::shared_ptr<ns::Object> owner = record->owner();
    if (!owner)
        return false;
    ns::Dictionary map = zvbind::bindingMapOf(owner.get());
    const auto it = map.find(keypath);
    if (it == map.end())
        return false;
    std::shared_ptr<ZVBindProperty> bound = it->second.toObjectOf<ZVBindProperty>();
    // Compared by identifier and not by pointer, so another object with the same identifier counts
    // as this property.
    if (!bound || bound->uniqueIdentifier() != uniqueIdentifier())
        return false;
    map.erase(it);
    zvbind::setBindingMap(owner.get(), map);
    record->removeKeypath(keypath);
    // The record goes with its last key path, so an owner with nothing bound is no longer pushed
    // to, counted or archived.
    if (record->keypaths().empty())
        std::erase(bindedObjects_, record);
    return true;
}

// Compares the identifiers the owners have now, since uniqueId() asks a live owner first. If two
// records share one, the earlier is returned.
std::shared_ptr<ZVBindedObject> ZVBindProperty::bindedObjectForUniqueId(const QString& uniqueId) const {
    for (const auto& record : bindedObjects_)
        if (record->uniqueId() == uniqueId)
            return record;
    return nullptr;
}

// Matches records by pointer and removes them from this list only; the owners' maps and the
// streams stay as they are.
void ZVBindProperty::removeBindedObjects(const std::vector<std::shared_ptr<ZVBindedObject>>& records) {
    std::erase_if(bindedObjects_, [&](const std::shared_ptr<ZVBindedObject>& r) {
        return std::find(records.begin(), records.end(), r) != records.end();
    });
}

// Clears the owners' map entries and ends the streams but keeps the records, because
// reAttachBindPropertyToOwners rebuilds both from them.
void ZVBindProperty::detachBindPropertyFromOwners() {
    for (const auto& record : bindedObjects_) {
        std::shared_ptr<ns::Object> owner = record->owner();
        if (!owner)
            continue;
        ns::Dictionary map = zvbind::bindingMapOf(owner.get());
        for (const QString& keypath : record->keypaths())
            map.erase(keypath);
        zvbind::setBindingMap(owner.get(), map);
    }
    for (const auto& stream : streams_)
        stream->end();
    streams_.clear();
}

// Records without a live owner are skipped, so after decoding the owners have to be set first. No
// value is written into the owners here.
void ZVBindProperty::reAttachBindPropertyToOwners() {
    std::shared_ptr<ZVBindProperty> self = selfProperty();
    const std::vector<std::shared_ptr<ZVBindedObject>> records = bindedObjects_;
    for (const auto& record : records) {
        std::shared_ptr<ns::Object> owner = record->owner();
        if (!owner)
            continue;
        ns::Dictionary map = zvbind::bindingMapOf(owner.get());
        for (const QString& keypath : record->keypaths())
            map[keypath] = ns::Value(self);
        // Stored before subscribing, for the subscriptions count as bound only while the map names
        // this property.
        zvbind::setBindingMap(owner.get(), map);
        for (const QString& keypath : record->keypaths())
            setupSubscribeForOwner(owner, keypath);
    }
}

// Moves a bound key path to another keytime, for example from keytime 1 to 2 of "color", and
// subscribes to the new path. The owner's map is not changed here, yet the new subscription counts
// as bound only if the map names this property at the new path.
void ZVBindProperty::replaceKeypath(const QString& key, std::int64_t fromIndex, std::int64_t toIndex,
                                    const std::shared_ptr<ns::Object>& owner) {
    if (!owner)
        return;
    std::shared_ptr<ZVBindedObject> record = bindedObjectForUniqueId(zvbind::uniqueIdentifierOf(owner.get()));
    if (!record)
        return;
    record->replaceKeypath(key, fromIndex, toIndex);
    if (std::shared_ptr<ns::Object> o = record->owner())
        setupSubscribeForOwner(o, indexedKeypath(key, toIndex));
}

// The order of the two tests matters: acceptsKeypath turns away a null owner and undeclared paths
// before the value is read. The present value must also be of this property's kind, so a colour
// cannot be bound to a number.
bool ZVBindProperty::canBindKeypath(const ns::Object* owner, const QString& keypath) const {
    return zvbind::acceptsKeypath(owner, keypath) && valueFitsType(owner->valueForKeyPath(keypath), bindType_);
}

// Returns quietly when the key path cannot be bound, for instance when its keytime no longer
// exists; no stream is started then.
void ZVBindProperty::setupSubscribeForOwner(const std::shared_ptr<ns::Object>& owner, const QString& keypath) {
    if (!owner || !canBindKeypath(owner.get(), keypath))
        return;
    // One running stream per owner and key path: a newer one stands for the older ones, which
    // would deliver the same values.
    std::erase_if(streams_, [&](const std::shared_ptr<ZVKeyPathStream>& s) {
        // Streams that ended by themselves are swept out in passing, so the list does not keep
        // growing.
        if (s->isEnded())
            return true;
        if (s->keyPath() == keypath && s->object() == owner) {
            s->end();
            return true;
        }
        return false;
    });
    // Both references are weak. The property owns its streams, so a strong reference in their
    // callbacks could form a cycle that keeps it alive.
    std::weak_ptr<ZVBindProperty> weakSelf = selfProperty();
    std::weak_ptr<ns::Object> weakOwner = owner;
    auto stillBound = [weakSelf, weakOwner, keypath] {
        std::shared_ptr<ZVBindProperty> self = weakSelf.lock();
        std::shared_ptr<ns::Object> o = weakOwner.lock();
        // Bound means that the owner's map names this same object at the key path. Unbinding, or
        // binding to another property, therefore turns the test false without a search for the
        // stream.
        return self && o && bindPropertyFromOwner(o.get(), keypath) == self;
    };
    auto take = [weakSelf](const ns::Value& value) {
        if (std::shared_ptr<ZVBindProperty> self = weakSelf.lock())
            self->takeValueFromOwner(value);
    };
    streams_.push_back(ZVKeyPathStream::start(owner, keypath, std::move(stillBound), std::move(take)));
}

// Counts instead of taking the size, since ended streams stay in the list until the next
// subscription sweeps them out.
std::size_t ZVBindProperty::activeSubscriptionCount() const {
    return std::size_t(std::count_if(streams_.begin(), streams_.end(),
                                     [](const std::shared_ptr<ZVKeyPathStream>& s) { return !s->isEnded(); }));
}

QString ZVBindProperty::description() const {
    // The form of arg with several arguments takes strings only, so the count goes in through a
    // call of its own.
    return QStringLiteral("%1 - name: %2, object: %3, binded Count = %4")
        .arg(ns::Object::description(), name_, object_.description())
        .arg(bindedObjects_.size());
}

void ZVBindProperty::encodeWithCoder(ns::KeyedArchiver& coder) const {
    ns::Array records;
    for (const auto& record : bindedObjects_)
        records.emplace_back(record);
    coder.encodeObject(ns::Value::set(std::move(records)), propertyKey::records);
    coder.encodeObject(ns::Value(name_), propertyKey::name);
    // Uses the getter, so a property that was never asked for its identifier gets one now and
    // keeps it in the archive.
    coder.encodeObject(ns::Value(uniqueIdentifier()), propertyKey::uniqueId);
    coder.encodeObject(object_, propertyKey::object);
    coder.encodeInteger(bindType_, propertyKey::type);
}

bool ZVBindProperty::initWithCoder(ns::KeyedUnarchiver& coder) {
    auto fail = [&coder](const QString& why) {
        coder.failWithError(ns::KeyedUnarchiver::WrongType, why);
        return false;
    };
    // The kind is read first because the value is checked against it next.
    const std::int64_t type = coder.decodeInteger(propertyKey::type);
    if (type != ZVBindTypeColor && type != ZVBindTypeNumber && type != ZVBindTypeGradient)
        return fail(QStringLiteral("A named value is of an unknown kind."));
    bindType_ = std::int32_t(type);
    const ns::Value value = coder.decodeObject(propertyKey::object);
    if (coder.hasFailed())
        return false;
    if (!valueFitsType(value, bindType_))
        return fail(QStringLiteral("A named value does not hold a value of its kind."));
    // Assigned directly and not through setObject, so decoding announces nothing, registers no
    // undo and writes to no owner.
    object_ = value;
    name_ = coder.decodeString(propertyKey::name);
    uniqueIdentifier_ = coder.decodeString(propertyKey::uniqueId);
    bindedObjects_.clear();
    // A missing list is accepted and gives a property without owners.
    if (coder.containsValueForKey(propertyKey::records)) {
        const ns::Value stored = coder.decodeObject(propertyKey::records);
        if (coder.hasFailed())
            return false;
        if (!stored.isCollection())
            return fail(QStringLiteral("A named value's owners are not a set."));
        for (const ns::Value& v : stored.toArray()) {
            auto record = v.toObjectOf<ZVBindedObject>();
            if (!record)
                return fail(QStringLiteral("A named value lists something that is not a bound owner."));
            bindedObjects_.push_back(record);
        }
    }
    // The pause is not archived, so a decoded property starts with binding enabled.
    tempDisableBinding_ = false;
    return !coder.hasFailed();
}

// ================= ZVVariableBinding =================

NS_DEFINE_CLASS(ZVVariableBinding, ns::Object) {
    using V = ZVVariableBinding;
    // Declared with setters, so the three can be read and written by name as well as through their
    // accessors.
    cls.property("value", &V::value, &V::setValue);
    cls.property("number", &V::number, &V::setNumber);
    cls.property("expression", &V::expression, &V::setExpression);
}
