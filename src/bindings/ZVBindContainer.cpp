/*
 * Keeps a document's named values and holds two views of each binding in agreement: the records a
 * value has of its owners, and the owner's own map from key path to value. Adding, removing and
 * inserting a colour register one another as undo steps. After reading, the lists are only data
 * until setReadyAndSetupBindings resolves the owners, rewrites their maps and starts the
 * observations, so the delegate has to be set before that call. Pasted owners are bound from their
 * own maps instead. When keytimes are inserted or removed, the index inside the affected key paths
 * moves in the maps and the records alike.
 */
#include "bindings/ZVBindContainer.h"

#include "bindings/ZVBindOwner.h"
#include "bindings/ZVUndoOff.h"
#include "foundation/StringHelpers.h"
#include "pathmodel/PMPathGroup.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/UndoManager.h"

#include <QDebug>

#include <algorithm>
#include <map>

namespace {

namespace containerKey {
// These strings are the keys in saved documents. Reading treats an absent key as an empty list, so
// a changed string would lose the saved values without an error.
const QString colors = QStringLiteral("ZVBindColors");
const QString gradients = QStringLiteral("ZVBindGradients");
} // namespace containerKey

// Only a PMPathGroup has children here. For another owner the list is empty, which also ends the
// recursion over sublayers.
std::vector<std::shared_ptr<ns::Object>> childrenOf(const ns::Object& owner) {
    std::vector<std::shared_ptr<ns::Object>> list;
    if (auto* layer = dynamic_cast<const PMPathGroup*>(&owner))
        for (const auto& child : layer->children())
            list.push_back(child);
    return list;
}

// The entries of a binding map with a keytime index, as (index, key path, bound value).
struct IndexedEntry {
    std::int64_t index;
    QString key;
    std::shared_ptr<ZVBindProperty> property;
};
// Key paths without an index are left out. The property of an entry can be null when the map holds
// something else, so the callers test it.
std::vector<IndexedEntry> indexedEntriesOf(const ns::Dictionary& map) {
    std::vector<IndexedEntry> entries;
    for (const auto& [keypath, value] : map) {
        std::int64_t index = ns::NotFound;
        const QString key = ZVBindProperty::separatedFromIndexedKeypath(keypath, &index);
        if (index != ns::NotFound)
            entries.push_back({index, key, value.toObjectOf<ZVBindProperty>()});
    }
    return entries;
}

} // namespace

NS_DEFINE_CLASS(ZVBindContainer, ns::Object) {
    using C = ZVBindContainer;
    // The key has to stay the same as the one given to announceChange, so that observing and
    // reading by key mean the same list. Each read builds a new array, which does not follow later
    // changes to the list.
    cls.boxed("colorBindings", ns::ValueKind::Array, [](const C& c) {
        ns::Array list(c.colorBindings().begin(), c.colorBindings().end());
        return ns::Value(std::move(list));
    });
    cls.boxed("gradientBindings", ns::ValueKind::Array, [](const C& c) {
        ns::Array list(c.gradientBindings().begin(), c.gradientBindings().end());
        return ns::Value(std::move(list));
    });
}

std::shared_ptr<ZVBindContainer> ZVBindContainer::selfContainer() const {
    // The const is cast away because owners and undo steps take a mutable container. The container
    // must already be held by a shared_ptr when this is called.
    return std::static_pointer_cast<ZVBindContainer>(std::const_pointer_cast<ns::Object>(shared_from_this()));
}

void ZVBindContainer::setColorBindings(List list) {
    // The announcement object lives to the end of the function and so spans the assignment. The
    // methods below put it in a block of its own, which closes the change before undo steps are
    // registered or notifications posted.
    auto announcement = announceChange(QStringLiteral("colorBindings"));
    colorBindings_ = std::move(list);
}

ZVBindContainer::List ZVBindContainer::allBindings() const {
    // The result is a copy, so a caller can loop over it while the lists change. Its order also
    // decides which value a search by identifier meets first.
    List all = colorBindings_;
    all.insert(all.end(), gradientBindings_.begin(), gradientBindings_.end());
    all.insert(all.end(), timingFunctionBindings_.begin(), timingFunctionBindings_.end());
    all.insert(all.end(), variableBindings_.begin(), variableBindings_.end());
    return all;
}

// The pointer leads to the container's own list, not a copy: it shows later changes and must not
// outlive the container.
const ZVBindContainer::List* ZVBindContainer::bindArrayOfType(std::int32_t type) const {
    if (type == ZVBindTypeColor)
        return &colorBindings_;
    if (type == ZVBindTypeGradient)
        return &gradientBindings_;
    return nullptr;
}

// ---- Adding and removing ----

std::shared_ptr<ZVBindProperty> ZVBindContainer::addColor(const ns::Value& color, const QString& title) {
    if (color.kind() != ns::ValueKind::Color)
        return nullptr;
    auto property = ZVBindProperty::bindPropertyWithBindType(ZVBindTypeColor, color, title);
    // Undo manager and owner are set before the value enters the list, so whoever reacts to the
    // change finds it connected.
    property->setUndoManager(undoManager());
    property->setOwner(selfContainer());
    {
        auto announcement = announceChange(QStringLiteral("colorBindings"));
        colorBindings_.push_back(property);
    }
    // The step holds the value itself, so undo removes this very object. The removal registers an
    // insertion in turn, which serves as redo.
    if (std::shared_ptr<ns::UndoManager> um = undoManager())
        um->registerUndo(selfContainer(), [property](ZVBindContainer& c) { c.removeColorBinding(property); });
    return property;
}

void ZVBindContainer::removeBindProperty(const std::shared_ptr<ZVBindProperty>& property) {
    // Values of another kind are left alone, because only the colour list has a removal with undo.
    if (property && property->bindType() == ZVBindTypeColor)
        removeColorBinding(property);
}

void ZVBindContainer::removeColorBinding(const std::shared_ptr<ZVBindProperty>& property) {
    const auto it = std::find(colorBindings_.begin(), colorBindings_.end(), property);
    if (it == colorBindings_.end())
        return;
    // The position is kept for the undo step: removing the second of three colours registers an
    // insertion at index 1, which restores the order.
    const std::size_t index = std::size_t(it - colorBindings_.begin());
    property->detachBindPropertyFromOwners();
    {
        auto announcement = announceChange(QStringLiteral("colorBindings"));
        colorBindings_.erase(colorBindings_.begin() + std::ptrdiff_t(index));
    }
    // The captured pointer keeps the value alive while it is in no list, so undo brings back the
    // same object with its identity intact.
    if (std::shared_ptr<ns::UndoManager> um = undoManager())
        um->registerUndo(selfContainer(), [property, index](ZVBindContainer& c) { c.insertColorBinding(property, index); });
    ns::NotificationCenter::defaultCenter().postNotificationName(kZVBindPropertyRemovedNotification, ns::Value(property));
}

void ZVBindContainer::insertColorBinding(const std::shared_ptr<ZVBindProperty>& property, std::size_t index) {
    // An index equal to the size appends and a larger one is ignored: with two colours, 2 is
    // accepted and 3 does nothing.
    if (!property || index > colorBindings_.size())
        return;
    // Counterpart of the detaching in removeColorBinding. It comes before the list change, so the
    // value is attached again when the list is announced.
    property->reAttachBindPropertyToOwners();
    {
        auto announcement = announceChange(QStringLiteral("colorBindings"));
        colorBindings_.insert(colorBindings_.begin() + std::ptrdiff_t(index), property);
    }
    if (std::shared_ptr<ns::UndoManager> um = undoManager())
        um->registerUndo(selfContainer(), [property](ZVBindContainer& c) { c.removeColorBinding(property); });
    ns::NotificationCenter::defaultCenter().postNotificationName(kZVBindPropertyAddedNotification, ns::Value(property));
}

std::shared_ptr<ZVBindProperty> ZVBindContainer::bindPropertyForUniqueId(const QString& uniqueId) const {
    // An empty identifier finds nothing, even if some value has an empty identifier of its own.
    if (uniqueId.isEmpty())
        return nullptr;
    for (const auto& property : allBindings())
        if (property->uniqueIdentifier() == uniqueId)
            return property;
    return nullptr;
}

QString ZVBindContainer::uniqueNameFor(const QString& base, const std::shared_ptr<ZVBindProperty>& excluding) const {
    // Spaces around the name are dropped, and a blank name falls back to "color" before the search
    // for a free one.
    const QString wanted = base.trimmed().isEmpty() ? QStringLiteral("color") : base.trimmed();
    QStringList taken;
    // Names are collected over all four lists, so a colour and a gradient cannot be given the same
    // name here. Leaving out `excluding` lets a value keep its own name when it is renamed.
    for (const auto& p : allBindings())
        if (p != excluding)
            taken << p->name();
    if (!taken.contains(wanted))
        return wanted;
    std::int64_t number = 0;
    // The wanted name's own number is ignored and only its stem is used. With the stem "red" and
    // taken names that yield 2 and 5, next becomes 6 and the result is "red6"; gaps are not
    // filled.
    const QString stem = firstStringWithoutNumberGetNumber(wanted, nullptr);
    std::int64_t next = 1;
    for (const QString& name : taken) {
        // The stem has to stand at the front, since the candidate is built as stem plus number.
        // The INT64_MAX test keeps number + 1 from overflowing.
        if (firstStringWithoutNumberGetNumber(name, &number) == stem && name.startsWith(stem) && number < INT64_MAX)
            next = std::max(next, number + 1);
    }
    QString candidate = stem + QString::number(next);
    // Names that did not count above can still equal the candidate, so it is checked against the
    // full list.
    while (taken.contains(candidate))
        candidate = stem + QString::number(++next);
    return candidate;
}

void ZVBindContainer::enumerateBindPropertiesForType(
    std::int32_t type, const std::function<void(const std::shared_ptr<ZVBindProperty>&, bool& stop)>& body) const {
    bool stop = false;
    // Both loops walk a copy, so the body can add or remove values during the walk. Setting stop
    // among the colours also skips the gradients. Timing functions and variables are not visited,
    // even for ZVBindTypeAll.
    if (type == ZVBindTypeAll || type == ZVBindTypeColor)
        for (const auto& p : List(colorBindings_)) {
            body(p, stop);
            if (stop)
                return;
        }
    if (type == ZVBindTypeAll || type == ZVBindTypeGradient)
        for (const auto& p : List(gradientBindings_)) {
            body(p, stop);
            if (stop)
                return;
        }
}

// ---- Connecting owners ----

void ZVBindContainer::resetupOwners() {
    std::shared_ptr<ns::UndoManager> um = undoManager();
    for (const auto& property : colorBindings_) {
        property->setOwner(selfContainer());
        // Without an undo manager of its own, the container leaves the one a value already has.
        if (um)
            property->setUndoManager(um);
    }
}

void ZVBindContainer::setReadyAndSetupBindings() {
    std::vector<std::shared_ptr<ZVBindedObject>> layers, keyframes;
    for (const auto& property : colorBindings_)
        for (const auto& record : property->bindedObjects()) {
            // Records are split by owner type, because the delegate resolves each type in a call
            // of its own. Records of a third type enter neither list, and a record that is met
            // twice is listed once.
            auto& list = record->ownerType() == ZVBindOwnerTypePathGroup ? layers : keyframes;
            if (record->ownerType() != ZVBindOwnerTypePathGroup && record->ownerType() != ZVBindOwnerTypeKeyframeAttribute)
                continue;
            if (std::find(list.begin(), list.end(), record) == list.end())
                list.push_back(record);
        }
    // The delegate is promised records sorted by identifier. The stable sort leaves records with
    // equal identifiers in the order of the colour list.
    auto byId = [](const std::shared_ptr<ZVBindedObject>& a, const std::shared_ptr<ZVBindedObject>& b) {
        return a->uniqueId() < b->uniqueId();
    };
    std::stable_sort(layers.begin(), layers.end(), byId);
    std::stable_sort(keyframes.begin(), keyframes.end(), byId);
    std::shared_ptr<ZVBindContainerDelegate> d = delegate();
    // The owners are resolved here, layers first and then keyframe attributes. With no delegate
    // nothing is resolved, and each record still without an owner is dropped below.
    if (d) {
        d->handleSetOwnersForBindObjects(*this, layers, ZVBindOwnerTypePathGroup);
        d->handleSetOwnersForBindObjects(*this, keyframes, ZVBindOwnerTypeKeyframeAttribute);
    }
    // The delegate's undo manager takes precedence over the stored one, and the stored one is
    // replaced only when there is a manager to store.
    std::shared_ptr<ns::UndoManager> um = d ? d->undoManagerForBindContainer(*this) : undoManager();
    if (um)
        undoManager_ = um;
    // The guard covers the whole loop, because connecting the values of a document just read is
    // not an edit for the user to undo.
    zvbind::UndoOff off(um);
    for (const auto& property : List(colorBindings_)) {
        // Records to drop are gathered here and removed after the loop, so the list is not changed
        // while it is being walked.
        std::vector<std::shared_ptr<ZVBindedObject>> orphans;
        for (const auto& record : property->bindedObjects()) {
            std::shared_ptr<ns::Object> owner = record->owner();
            if (!owner) {
                qInfo().noquote() << QStringLiteral("Binding \"%1\": no owner \"%2\" in this document; its binding is dropped.")
                                         .arg(property->name(), record->uniqueId());
                orphans.push_back(record);
                continue;
            }
            // An owner without a binding map has nothing to write back. Its record stays with its
            // key paths unchecked and is still observed below.
            if (!zvbind::hasBindingMap(owner.get()))
                continue;
            // Key paths the owner cannot take, or that hold another kind of value (a damaged
            // file), are dropped.
            std::set<QString> usable;
            for (const QString& keypath : record->keypaths())
                if (property->canBindKeypath(owner.get(), keypath))
                    usable.insert(keypath);
            record->setKeypaths(usable);
            if (usable.empty()) {
                orphans.push_back(record);
                continue;
            }
            // The map is copied, changed and written back, so entries for other key paths, which
            // may name other values, survive.
            ns::Dictionary map = zvbind::bindingMapOf(owner.get());
            for (const QString& keypath : usable)
                map[keypath] = ns::Value(property);
            zvbind::setBindingMap(owner.get(), map);
        }
        // The dropped records have to go first, so that the notification and the subscriptions
        // below meet only records that were kept.
        property->removeBindedObjects(orphans);
        property->setUndoManager(um);
        property->setOwner(selfContainer());
        // The saved named value holds: the owners take it before they are observed, so the
        // first delivery of each observation is the value itself.
        property->handleNotifyBindedObjects();
        for (const auto& record : property->bindedObjects())
            if (std::shared_ptr<ns::Object> owner = record->owner())
                for (const QString& keypath : record->keypaths())
                    property->setupSubscribeForOwner(owner, keypath);
    }
}

bool ZVBindContainer::bindOwnerToUniqueId(const std::shared_ptr<ns::Object>& owner, const QString& keypath,
                                          const QString& uniqueId) {
    std::shared_ptr<ZVBindProperty> property = bindPropertyForUniqueId(uniqueId);
    if (!property || !owner)
        return false;
    std::int64_t index = ns::NotFound;
    // The key path arrives as one string but is bound as key and index. The index stays
    // ns::NotFound when the path carries none.
    const QString key = ZVBindProperty::separatedFromIndexedKeypath(keypath, &index);
    return property->setBindedObjectWithOwner(owner, key, index);
}

void ZVBindContainer::checkAndSetupBindingForOwners(const std::vector<std::shared_ptr<ns::Object>>& owners) {
    for (const auto& owner : owners)
        checkAndSetupBindingForOwner(owner);
}

void ZVBindContainer::checkAndSetupBindingForOwner(const std::shared_ptr<ns::Object>& owner) {
    if (!owner || !zvbind::hasBindingMap(owner.get()))
        return;
    // The loop walks a copy, so a binding call that writes the owner's map cannot disturb the
    // iteration.
    const ns::Dictionary snapshot = zvbind::bindingMapOf(owner.get());
    for (const auto& [keypath, entry] : snapshot) {
        // A map still naming identifiers (a copy that was not decoded) is resolved here.
        std::shared_ptr<ZVBindProperty> property = entry.kind() == ns::ValueKind::String
                                                       ? bindPropertyForUniqueId(entry.toString())
                                                       : entry.toObjectOf<ZVBindProperty>();
        if (!property)
            continue;
        std::int64_t index = ns::NotFound;
        const QString key = ZVBindProperty::separatedFromIndexedKeypath(keypath, &index);
        property->setBindedObjectWithOwner(owner, key, index);
    }
    const std::vector<std::shared_ptr<ns::Object>> children = childrenOf(*owner);
    if (!children.empty())
        resetupOwnerUsingPreviousUniqueIdOfOwners(children);
}

void ZVBindContainer::resetupOwnerUsingPreviousUniqueIdOfOwners(const std::vector<std::shared_ptr<ns::Object>>& owners) {
    for (const auto& owner : owners) {
        if (!owner)
            continue;
        const QString previous = zvbind::previousUniqueIdentifierOf(owner.get());
        if (!previous.isEmpty())
            for (const auto& property : allBindings()) {
                // Binding the copy can add a record to this same value, so the records are walked
                // from a copy.
                const std::vector<std::shared_ptr<ZVBindedObject>> records = property->bindedObjects();
                for (const auto& record : records) {
                    std::shared_ptr<ns::Object> source = record->owner();
                    // The match is a live owner whose identifier equals the one this copy had
                    // before. The owner itself is excluded, or it would be bound to its own
                    // record.
                    if (!source || source == owner || zvbind::uniqueIdentifierOf(source.get()) != previous)
                        continue;
                    // Recorded key paths already contain their index, so the path is passed whole
                    // with ns::NotFound in place of a separate index.
                    for (const QString& keypath : std::set<QString>(record->keypaths()))
                        property->setBindedObjectWithOwner(owner, keypath, ns::NotFound);
                }
            }
        // The descent does not depend on this owner's having a previous identifier, so deeper
        // sublayers are reached either way.
        resetupOwnerUsingPreviousUniqueIdOfOwners(childrenOf(*owner));
    }
}

// ---- Keytimes ----

void ZVBindContainer::handleOwnerWithKeypathIndexAdded(std::int64_t index, const std::shared_ptr<ns::Object>& owner,
                                                       std::int64_t /*options*/) {
    if (!owner)
        return;
    const ns::Dictionary old = zvbind::bindingMapOf(owner.get());
    if (!old.empty()) {
        ns::Dictionary shifted;
        for (const auto& [keypath, value] : old) {
            std::int64_t n = ns::NotFound;
            const QString key = ZVBindProperty::separatedFromIndexedKeypath(keypath, &n);
            // Entries at or after the new keytime move up by one and the rest keep their path.
            // Inserting at 1 with bindings at 0, 1 and 2 gives 0, 2 and 3, which leaves the new
            // keytime unbound.
            shifted[n != ns::NotFound && n >= index ? ZVBindProperty::indexedKeypath(key, n + 1) : keypath] = value;
        }
        owner->setValueForKey(ns::Value(shifted), QStringLiteral("bindingObjects"));
        // Highest index first, so that a record's key paths never collide while they move.
        std::vector<IndexedEntry> entries = indexedEntriesOf(old);
        std::sort(entries.begin(), entries.end(), [](const IndexedEntry& a, const IndexedEntry& b) { return a.index > b.index; });
        // The records follow the map. For an insertion at 1, the binding at 2 moves to 3 before
        // the one at 1 moves to 2; the other way round, both would briefly share index 2.
        for (const IndexedEntry& e : entries)
            if (e.property && e.index >= index)
                e.property->replaceKeypath(e.key, e.index, e.index + 1, owner);
    }
    // A removed keytime's binding comes back with its keytime.
    std::vector<PendingRestoration> due;
    // One pass does two jobs: it discards entries whose owner or value no longer exists, and it
    // takes out those for this owner and index. The others go on waiting for their keytime.
    std::erase_if(pendingRestorations_, [&](const PendingRestoration& r) {
        std::shared_ptr<ns::Object> o = r.owner.lock();
        if (!o || r.property.expired())
            return true;
        if (o == owner && r.index == index) {
            due.push_back(r);
            return true;
        }
        return false;
    });
    // Binding starts only after the due entries have left pendingRestorations_, so nothing that
    // happens during it can touch a list being erased from.
    for (const PendingRestoration& r : due)
        if (std::shared_ptr<ZVBindProperty> p = r.property.lock()) {
            // The restoration is itself part of undoing a removal, so binding again must not
            // register another undo step.
            zvbind::UndoOff off(undoManager());
            p->setBindedObjectWithOwner(owner, r.key, r.index);
        }
}

void ZVBindContainer::handleOwnerWithKeypathIndexRemoved(std::int64_t index, const std::shared_ptr<ns::Object>& owner) {
    if (!owner)
        return;
    // The old map is kept to the end, because the records are updated from its indices after the
    // owner has received the shifted map.
    const ns::Dictionary old = zvbind::bindingMapOf(owner.get());
    if (old.empty())
        return;
    ns::Dictionary shifted;
    for (const auto& [keypath, value] : old) {
        std::int64_t n = ns::NotFound;
        const QString key = ZVBindProperty::separatedFromIndexedKeypath(keypath, &n);
        // Removing keytime 1 from bindings at 0, 1 and 2 keeps 0, leaves out 1 and turns 2 into 1.
        // Paths without an index stay as they are.
        if (n == ns::NotFound || n < index)
            shifted[keypath] = value;
        else if (n > index)
            shifted[ZVBindProperty::indexedKeypath(key, n - 1)] = value;
    }
    owner->setValueForKey(ns::Value(shifted), QStringLiteral("bindingObjects"));
    std::vector<IndexedEntry> entries = indexedEntriesOf(old);
    // The removed keytime first, then the moves by ascending index.
    std::sort(entries.begin(), entries.end(), [](const IndexedEntry& a, const IndexedEntry& b) { return a.index < b.index; });
    const QString id = zvbind::uniqueIdentifierOf(owner.get());
    for (const IndexedEntry& e : entries) {
        if (!e.property || e.index < index)
            continue;
        // Each change to a value's records is bracketed by this call and endDisableBinding. The
        // entries to skip are passed over before it, so the two calls stay balanced.
        e.property->beginDisableBinding();
        if (e.index == index) {
            // Only the key path of the removed keytime goes. The record follows when that was its
            // last one, so no record is left without key paths.
            if (std::shared_ptr<ZVBindedObject> record = e.property->bindedObjectForUniqueId(id)) {
                record->removeKeypath(ZVBindProperty::indexedKeypath(e.key, e.index));
                if (record->keypaths().empty())
                    e.property->removeBindedObjects({record});
            }
            // Undoing the removal brings the keytime back and, with it, its binding.
            if (std::shared_ptr<ns::UndoManager> um = undoManager()) {
                // The entry refers to owner and value weakly, so a step waiting on the undo stack
                // keeps neither alive. Its index is the one from before the removal, where the
                // keytime will reappear.
                PendingRestoration restoration{owner, e.property, e.key, e.index};
                // Undo only queues the entry; the binding is made by
                // handleOwnerWithKeypathIndexAdded for the same owner and index. The entry must be
                // queued before that call, or it waits for the next insertion there.
                um->registerUndo(selfContainer(), [restoration](ZVBindContainer& c) {
                    c.pendingRestorations_.push_back(restoration);
                });
            }
        } else {
            // Ascending order keeps the target free: after 1 is removed, 2 moves to 1 and then 3
            // moves to 2.
            e.property->replaceKeypath(e.key, e.index, e.index - 1, owner);
        }
        e.property->endDisableBinding();
    }
}

// ---- Code generator and name service ----

ZVCodeBinding ZVBindContainer::codeBinding(const ZVBindProperty& property) {
    ZVCodeBinding b;
    b.name = property.name();
    b.bindType = property.bindType();
    // The colour is filled in only for a value that holds one. For other kinds the field keeps its
    // default, so a reader should look at bindType first.
    if (property.object().kind() == ns::ValueKind::Color)
        b.color = property.object().toColor();
    return b;
}

void ZVBindContainer::enumerateBindingsForType(std::int32_t type,
                                               const std::function<void(const ZVCodeBinding&, bool& stop)>& body) const {
    // The stop flag is passed on by reference, so a body that sets it ends the underlying walk.
    enumerateBindPropertiesForType(type, [&](const std::shared_ptr<ZVBindProperty>& p, bool& stop) { body(codeBinding(*p), stop); });
}

// The owner is asked for its binding, not the lists of this container. A key path without one
// gives nullopt.
std::optional<ZVCodeBinding> ZVBindContainer::bindPropertyFromOwner(const ns::Object* owner, const QString& keypath) const {
    std::shared_ptr<ZVBindProperty> p = ZVBindProperty::bindPropertyFromOwner(owner, keypath);
    if (!p)
        return std::nullopt;
    return codeBinding(*p);
}

// The type of the callback tells this overload from the one above: here the body receives just the
// name.
void ZVBindContainer::enumerateBindingsForType(int type, const std::function<void(const QString& name, bool& stop)>& body) const {
    enumerateBindPropertiesForType(type, [&](const std::shared_ptr<ZVBindProperty>& p, bool& stop) { body(p->name(), stop); });
}

// ---- Archive ----

void ZVBindContainer::encodeWithCoder(ns::KeyedArchiver& coder) const {
    // Only colours and gradients are written. Delegate, undo manager and pending restorations
    // belong to the running session and have to be set up again after reading.
    coder.encodeObject(ns::Value(ns::Array(colorBindings_.begin(), colorBindings_.end())), containerKey::colors);
    coder.encodeObject(ns::Value(ns::Array(gradientBindings_.begin(), gradientBindings_.end())), containerKey::gradients);
}

bool ZVBindContainer::initWithCoder(ns::KeyedUnarchiver& coder) {
    auto readList = [&coder](const QString& key, std::int32_t type, List* out) {
        out->clear();
        // A missing list counts as empty and not as an error, so an archive without gradients can
        // still be read.
        if (!coder.containsValueForKey(key))
            return true;
        const ns::Value stored = coder.decodeObject(key);
        // The coder's own failure is tested first, so the cause it recorded is not replaced by the
        // WrongType error below.
        if (coder.hasFailed())
            return false;
        if (stored.kind() != ns::ValueKind::Array) {
            coder.failWithError(ns::KeyedUnarchiver::WrongType, QStringLiteral("A list of named values is not a list."));
            return false;
        }
        for (const ns::Value& v : stored.toArray()) {
            auto p = v.toObjectOf<ZVBindProperty>();
            // A single entry that is no named value, or is of the wrong kind, fails the whole
            // read: a gradient in the colour list is not skipped.
            if (!p || p->bindType() != type) {
                coder.failWithError(ns::KeyedUnarchiver::WrongType,
                                    QStringLiteral("The list of named values holds something of another kind."));
                return false;
            }
            // One value listed twice is one value.
            if (std::find(out->begin(), out->end(), p) == out->end())
                out->push_back(p);
        }
        return true;
    };
    // The gradients are read only if the colours succeeded. After a failure the lists can be
    // partly filled, so their content counts only when true is returned.
    if (!readList(containerKey::colors, ZVBindTypeColor, &colorBindings_) ||
        !readList(containerKey::gradients, ZVBindTypeGradient, &gradientBindings_))
        return false;
    return !coder.hasFailed();
}
