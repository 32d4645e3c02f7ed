/*
 * Tells observers about changes along dotted key paths by listing one observance in the table of
 * every object its path currently reaches. A registration goes into the root object's table and is
 * attached link by link by reading each key's getter. A setter brackets its write with a will
 * call, which records listeners and old values, and a did call, which re-attaches chains behind
 * the changed link and delivers. Tables are made on first use and freed once unused, and a count
 * of running deliveries holds back freeing and list erasure so that callbacks may add or remove
 * observations. A dying object ends the observations rooted at it and has the chains through it
 * re-attached.
 */
#include "platform/ns/KeyValueObserving.h"

#include <algorithm>
#include <utility>
#include <unordered_set>

namespace ns {

namespace {

// Marks a table as delivering for the length of a call that may run observer code, so that
// nothing frees it or reshapes its lists underneath the call.
class Busy {
public:
    // Counts instead of setting a flag because deliveries nest: an observer may change another key
    // of the same object, and the table has to stay protected until the outermost guard is gone.
    explicit Busy(int& counter) : counter_(counter) { ++counter_; }
    ~Busy() { --counter_; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    int& counter_;
};

// An insertion is left out: the inserted elements had no earlier value to report.
bool carriesOld(KeyValueChange kind) {
    return kind == KeyValueChange::Setting || kind == KeyValueChange::Removal ||
           kind == KeyValueChange::Replacement;
}

// The counterpart for new values: after a removal there is nothing left at its indexes to read.
bool carriesNew(KeyValueChange kind) {
    return kind == KeyValueChange::Setting || kind == KeyValueChange::Insertion ||
           kind == KeyValueChange::Replacement;
}

// True while a shared-owned object is being destroyed: its last owner has let go, so its
// subclass parts may already be gone and none of its accessors may be called.
bool isDying(const Object& object) {
    // expired() alone is also true for an object no shared_ptr ever owned, such as one on the
    // stack. Comparing by owner separates the two: a weak_ptr that never had an owner is
    // equivalent to an empty one, while an expired one still differs from it.
    const std::weak_ptr<const Object> weak = object.weak_from_this();
    const std::weak_ptr<const Object> none;
    const bool everShared = weak.owner_before(none) || none.owner_before(weak);
    return everShared && weak.expired();
}

} // namespace

// ---- Observance ----

void Observance::deliver(const Change& change) {
    // An ended observance can still sit in the pending list of a running change; this check keeps
    // it silent.
    if (!active || !root)
        return;
    if (callback) {
        callback(keyPath, root, change);
        return;
    }
    // The lock keeps the observer alive for the length of its own callback.
    if (std::shared_ptr<Object> o = observer.lock()) {
        o->observeValueForKeyPath(keyPath, root, change, context);
        return;
    }
    // The observer is gone without removing itself: end the observation instead of calling
    // into nothing.
    ObservationInfo::end(*this);
}

// ---- ObservationInfo ----

ObservationInfo::~ObservationInfo() = default;

ObservationInfo& ObservationInfo::of(Object& object) {
    if (!object.observationInfo_)
        object.observationInfo_ = std::make_unique<ObservationInfo>(object);
    return *object.observationInfo_;
}

// An entry that lost its listeners in the middle of an announcement still counts as use, so the
// table survives from the will to its did.
bool ObservationInfo::isUnused() const {
    return delivering_ == 0 && !dying_ && entries_.empty() && rooted_.empty() && bindings_.empty() &&
           pathDependencies_.empty();
}

void ObservationInfo::releaseIfUnused(Object& object) {
    if (object.observationInfo_) {
        // Compacting comes first because slots emptied during a delivery would otherwise make the
        // table look used.
        object.observationInfo_->compact();
        if (object.observationInfo_->isUnused())
            object.observationInfo_.reset();
    }
}

// While a delivery runs the flag stays set, so the work is only postponed to the next release
// after it.
void ObservationInfo::compact() {
    if (!needsCompaction_ || delivering_ > 0)
        return;
    needsCompaction_ = false;
    entries_.eraseIf([](KeyEntry& e) {
        auto& ls = e.listeners;
        ls.erase(std::remove_if(ls.begin(), ls.end(), [](const Listener& l) { return !l.observance; }), ls.end());
        // An entry without listeners stays while its nesting is above zero; erasing it would
        // forget an announcement that is still open.
        return ls.empty() && e.nesting == 0;
    });
}

void ObservationInfo::addListener(const std::shared_ptr<Observance>& observance, std::size_t depth) {
    // The depth is stored because one observance can be listed twice in the same table, even under
    // the same key, when its path leads back to an object it already passed.
    entries_[observance->keys[depth]].listeners.push_back(Listener{observance, depth});
    retainPathDependencies(observance->keys[depth]);
}

void ObservationInfo::removeListener(const Observance* observance, std::size_t depth) {
    const QString& key = observance->keys[depth];
    KeyEntry* entry = entries_.find(key);
    if (!entry)
        return;
    auto& ls = entry->listeners;
    for (std::size_t i = 0; i < ls.size(); ++i) {
        if (ls[i].observance.get() != observance || ls[i].depth != depth)
            continue;
        // Loops over this list may be running further up the stack and go by index, so the slot is
        // emptied in place; erasing it would shift the listeners they have yet to visit.
        if (delivering_ > 0) {
            ls[i].observance.reset();
            needsCompaction_ = true;
        } else {
            ls.erase(ls.begin() + std::ptrdiff_t(i));
            if (ls.empty() && entry->nesting == 0)
                entries_.erase(entry);
        }
        // Balances the retain in addListener, once per listener removed. `key` refers into the
        // observance, not into the entry, so it is still valid after the erase above.
        releasePathDependencies(key);
        return;
    }
}

namespace {
// Visits every key reachable from `start` through `next` once (never `start` itself); `visit`
// answers whether to walk on from the key it was given.
template <class Next, class Visit>
void walkKeyGraph(const QString& start, Next next, Visit visit) {
    // Seeding the set with `start` makes circular dependencies end and keeps `start` out of the
    // results.
    std::unordered_set<QString> seen{start};
    std::vector<QString> todo{start};
    while (!todo.empty()) {
        // Copied because pop_back destroys the slot it comes from.
        const QString k = todo.back();
        todo.pop_back();
        for (const QString& n : next(k))
            if (seen.insert(n).second && visit(n))
                todo.push_back(n);
    }
}
} // namespace

const std::vector<QString>& ObservationInfo::affectingPaths(const QString& key) {
    // The result is kept for the life of the table, which relies on the class's key dependencies
    // staying the same.
    auto it = affectingPaths_.find(key);
    if (it != affectingPaths_.end())
        return it->second;
    // Key paths end the walk: their objects are observed, not their own dependencies.
    std::vector<QString> out;
    // For example, if "title" is affected by "fullName" and "fullName" by "child.name", the walk
    // from "title" passes through "fullName" and returns just "child.name".
    walkKeyGraph(key, [&](const QString& k) { return owner_.classInfo().keysAffecting(k); },
                 [&](const QString& a) {
                     if (!a.contains(u'.'))
                         return true;
                     out.push_back(a);
                     return false;
                 });
    return affectingPaths_.emplace(key, std::move(out)).first->second;
}

void ObservationInfo::retainPathDependencies(const QString& key) {
    const PropertyInfo* p = owner_.classInfo().property(key);
    if (!p || p->affectingKeys.isEmpty())
        return; // most keys depend on nothing
    // Not cleared when the listener goes. A true value costs no more than a lookup of dependents,
    // whereas a false one with such a listener present would lose announcements.
    dependentKeysListened_ = true;
    const std::vector<QString> paths = affectingPaths(key); // a copy: starting one may add more
    for (const QString& path : paths) {
        PathDependency& dependency = pathDependencies_[path]; // elements stay put on insertion
        // The count goes up before the start, because starting listens for the path's first key in
        // this same table and can come back here for the same path; it then finds a user and does
        // not start a second observation.
        if (dependency.users++ == 0)
            startPathDependency(path, dependency);
    }
}

void ObservationInfo::releasePathDependencies(const QString& key) {
    if (pathDependencies_.empty())
        return;
    const std::vector<QString> paths = affectingPaths(key);
    for (const QString& path : paths) {
        auto it = pathDependencies_.find(path);
        if (it == pathDependencies_.end() || --it->second.users > 0)
            continue;
        // Taken out and erased from the map before it is ended: ending removes listeners, which
        // calls back into this method and may change the map, leaving `it` invalid.
        std::shared_ptr<Observance> observance = std::move(it->second.observance);
        pathDependencies_.erase(it);
        if (observance) {
            Busy busy(delivering_); // ending it removes listeners of this very table
            end(*observance);
        }
    }
}

void ObservationInfo::startPathDependency(const QString& path, PathDependency& dependency) {
    auto o = std::make_shared<Observance>();
    // This observance is not added to rooted_; pathDependencies_ owns it, and ownerDestroyed
    // collects it from there.
    o->root = &owner_;
    o->keyPath = path;
    const QStringList keys = path.split(u'.');
    o->keys.assign(keys.begin(), keys.end());
    for (qsizetype i = 0; i < keys.size(); ++i)
        o->suffixes.push_back(keys.mid(i).join(u'.'));
    o->links.resize(keys.size());
    // The prior part is requested so that the affected keys get their will call while the old
    // value can still be read.
    o->options = ObservingOptionPrior;
    // The path itself is no key of the owner: announcing it announces the keys it affects. A
    // change heard without its prior part (an object of the path died) is announced whole.
    auto open = std::make_shared<int>(0);
    // With a prior part, `open` goes 0 to 1 and the will is sent, then 1 to 0 and the did is sent:
    // one pair. Without it, `open` is 0 and both are sent together. The count sits behind a
    // shared_ptr so that copies of the closure share it.
    o->callback = [open](const QString& keyPath, Object* root, const Change& change) {
        if (change.isPrior) {
            ++*open;
            root->willChangeValueForKey(keyPath);
            return;
        }
        if (*open > 0)
            --*open;
        else
            root->willChangeValueForKey(keyPath);
        root->didChangeValueForKey(keyPath);
    };
    // Stored before attaching, since getters run by attach could already release this dependency,
    // and releasing ends the observance found here.
    dependency.observance = o;
    Busy busy(delivering_);
    attach(o, 0, owner_);
}

// Lists the observance on `object`, then follows the key's value and repeats one level deeper.
// With "a.b.c" and a nil "a", just the root is listed; didChangeOne attaches the rest once "a" is
// set.
void ObservationInfo::attach(const std::shared_ptr<Observance>& observance, std::size_t depth, Object& object) {
    ObservationInfo& info = of(object);
    info.addListener(observance, depth);
    // The last component is listened for but not read, so attaching does not run its getter.
    if (observance->isLast(depth))
        return;
    std::shared_ptr<Object> next;
    {
        Busy busy(info.delivering_); // the getter is user code
        next = object.valueForKey(observance->keys[depth]).toObject();
    }
    if (next) {
        observance->links[depth + 1] = next;
        attach(observance, depth + 1, *next);
    }
}

void ObservationInfo::detach(Observance& observance, std::size_t depth) {
    // A missing link does not stop the walk: objects further along may live on through other
    // owners and still list this observance.
    for (std::size_t i = depth; i < observance.keys.size(); ++i) {
        std::shared_ptr<Object> hold;
        Object* object = nullptr;
        if (i == 0) {
            object = observance.root;
        } else {
            // Holds the object while its table is edited and perhaps freed.
            hold = observance.links[i].lock();
            object = hold.get();
            observance.links[i].reset();
        }
        if (object && object->observationInfo_) {
            object->observationInfo_->removeListener(&observance, i);
            releaseIfUnused(*object);
        }
    }
}

// The caller must hold a shared_ptr to the observance, because the tables drop theirs in here
// while the reference is still in use.
void ObservationInfo::end(Observance& observance) {
    Object* root = observance.root;
    if (!observance.active || !root)
        return;
    // Cleared before detaching, so a nested call returns at once and nothing more is delivered.
    observance.active = false;
    detach(observance, 0);
    observance.root = nullptr;
    if (root->observationInfo_) {
        auto& rooted = root->observationInfo_->rooted_;
        rooted.erase(std::remove_if(rooted.begin(), rooted.end(),
                                    [&](const std::shared_ptr<Observance>& o) { return o.get() == &observance; }),
                     rooted.end());
        releaseIfUnused(*root);
    }
}

void ObservationInfo::addObservance(const std::shared_ptr<Observance>& observance) {
    Busy busy(delivering_);
    rooted_.push_back(observance);
    attach(observance, 0, owner_);
}

void ObservationInfo::removeObservance(const std::shared_ptr<Observance>& observance) {
    Busy busy(delivering_);
    end(*observance);
}

void ObservationInfo::removeObservances(const Object* observer, const QString& keyPath, void* context, bool all) {
    // While this guard counts, end() cannot free the table under the loop, so removeObserver
    // releases it afterwards.
    Busy busy(delivering_);
    // Matches are gathered first because end() erases from rooted_ at once, even during a
    // delivery, which would invalidate the iterator.
    std::vector<std::shared_ptr<Observance>> doomed;
    for (auto it = rooted_.rbegin(); it != rooted_.rend(); ++it) {
        const Observance& o = **it;
        // The observer is compared by address and not dereferenced here.
        if (o.observerId != observer || !o.active)
            continue;
        // A null context matches a registration with any context. With `all`, path and context are
        // both ignored.
        if (!all && (o.keyPath != keyPath || (context && o.context != context)))
            continue;
        doomed.push_back(*it);
        if (!all)
            break; // the most recent matching registration
    }
    for (const auto& o : doomed)
        end(*o);
}

const std::vector<QString>& ObservationInfo::dependents(const QString& key) {
    auto it = dependents_.find(key);
    if (it != dependents_.end())
        return it->second;
    // Every key affected by `key`, directly or through other dependent keys, once each.
    std::vector<QString> out;
    walkKeyGraph(key, [&](const QString& k) { return owner_.classInfo().keysAffectedBy(k); },
                 [&](const QString& d) {
                     out.push_back(d);
                     return true;
                 });
    // References to unordered_map elements survive a rehash, so a caller can loop over this list
    // while observers cause further lookups that add to the cache.
    return dependents_.emplace(key, std::move(out)).first->second;
}

Value ObservationInfo::collectionElements(const QString& key, const std::vector<std::size_t>& indexes) const {
    const Value collection = owner_.valueForKey(key);
    const Array& all = collection.toArray();
    Array out;
    out.reserve(indexes.size());
    // Indexes past the end are skipped, so the result may be shorter than the request: indexes {1,
    // 5} on two elements give one element.
    for (std::size_t i : indexes)
        if (i < all.size())
            out.push_back(all[i]);
    return Value(std::move(out));
}

void ObservationInfo::willChange(const QString& key, KeyValueChange kind, const std::vector<std::size_t>& indexes) {
    if (entries_.empty())
        return;
    Busy busy(delivering_);
    willChangeOne(key, kind, indexes);
    // Dependents are announced as a plain setting without indexes whatever the original kind,
    // since the indexes describe `key` and mean nothing for a value computed from it.
    if (dependentKeysListened_)
        for (const QString& d : dependents(key))
            willChangeOne(d, KeyValueChange::Setting, {});
}

void ObservationInfo::didChange(const QString& key) {
    if (entries_.empty())
        return;
    Busy busy(delivering_);
    didChangeOne(key);
    // A dependent first listened for after the will has a nesting of 0, and didChangeOne passes
    // over it.
    if (dependentKeysListened_)
        for (const QString& d : dependents(key))
            didChangeOne(d);
}

void ObservationInfo::willChangeOne(const QString& key, KeyValueChange kind, const std::vector<std::size_t>& indexes) {
    KeyEntry* entry = entries_.find(key);
    if (!entry)
        return;
    // Entries stay put while the table grows; nothing is erased while delivering.
    KeyEntry& e = *entry;
    // For nested announcements the count runs 0, 1, 2, 1, 0: the first will records and the last
    // did delivers, both with the kind and indexes of the outermost call.
    if (e.nesting++ > 0)
        return; // only the outermost announcement of a key notifies
    e.kind = kind;
    e.indexes = indexes;
    e.pending.clear();
    // Goes by index because an observer told of the prior part may add a listener and make the
    // vector reallocate.
    for (std::size_t i = 0; i < e.listeners.size(); ++i) {
        // A copy, since the observer may remove itself during the call and empty the slot.
        std::shared_ptr<Observance> o = e.listeners[i].observance;
        if (!o || !o->active)
            continue;
        const std::size_t depth = e.listeners[i].depth;
        const bool last = o->isLast(depth);
        // A change at an inner link swaps everything behind it, so the observer sees the whole
        // path as set, without indexes.
        const KeyValueChange k = last ? kind : KeyValueChange::Setting;
        Value old;
        const bool wantsOld = (o->options & ObservingOptionOld) && carriesOld(k);
        // The suffix starts at this object's key: for "a.b.c" at depth 1, "b.c" is read from the
        // owner.
        if (wantsOld)
            old = k == KeyValueChange::Setting ? owner_.valueForKeyPath(o->suffixes[depth])
                                               : collectionElements(key, indexes);
        if (o->options & ObservingOptionPrior) {
            Change c;
            c.kind = k;
            if (last)
                c.indexes = indexes;
            c.oldValue = old;
            c.hasOldValue = wantsOld;
            c.isPrior = true;
            o->deliver(c);
        }
        // Recorded even when no old value is wanted, because the did delivers to this list and not
        // to the listeners.
        e.pending.push_back(Pending{std::move(o), depth, std::move(old)});
    }
}

void ObservationInfo::didChangeOne(const QString& key) {
    KeyEntry* entry = entries_.find(key);
    if (!entry)
        return;
    KeyEntry& e = *entry;
    if (e.nesting == 0)
        return; // no matching will: nothing was recorded to announce
    if (--e.nesting > 0)
        return;
    // The record is taken out of the entry before any callback, since an observer may change the
    // same key again and fill the entry anew.
    std::vector<Pending> pending;
    pending.swap(e.pending);
    const KeyValueChange kind = e.kind;
    const std::vector<std::size_t> indexes = std::move(e.indexes);
    for (Pending& p : pending) {
        Observance& o = *p.observance;
        if (!o.active)
            continue;
        // A chain re-attached since the will no longer passes through this object.
        if (p.depth > 0 && o.links[p.depth].lock().get() != &owner_)
            continue;
        const bool last = o.isLast(p.depth);
        // The chain moves to the new object before the observer is told, so changes it makes there
        // in its callback are already heard.
        if (!last) {
            detach(o, p.depth + 1);
            if (std::shared_ptr<Object> next = owner_.valueForKey(o.keys[p.depth]).toObject()) {
                o.links[p.depth + 1] = next;
                attach(p.observance, p.depth + 1, *next);
            }
        }
        Change c;
        c.kind = last ? kind : KeyValueChange::Setting;
        if (last)
            c.indexes = indexes;
        c.oldValue = std::move(p.oldValue);
        c.hasOldValue = (o.options & ObservingOptionOld) && carriesOld(c.kind);
        c.hasNewValue = (o.options & ObservingOptionNew) && carriesNew(c.kind);
        if (c.hasNewValue)
            c.newValue = c.kind == KeyValueChange::Setting ? owner_.valueForKeyPath(o.suffixes[p.depth])
                                                           : collectionElements(key, indexes);
        o.deliver(c);
    }
    pending.clear();
    // Skipped when an observer has left a new announcement of this key open, whose record must not
    // be overwritten.
    if (e.nesting == 0 && e.pending.empty())
        e.pending.swap(pending); // keep the capacity for the next change
    // The last listener may have gone while the nesting kept the entry alive; now that the did is
    // over, the next compaction may drop it.
    if (e.listeners.empty())
        needsCompaction_ = true;
}

void ObservationInfo::ownerDestroyed() {
    dying_ = true;
    ++delivering_; // never reused: the owner is going
    // Bindings of the dying object stop observing their sources.
    bindings_.clear();

    // Observations of the dying object end; the objects along their chains forget them.
    std::vector<std::shared_ptr<Observance>> rooted = std::move(rooted_);
    // The map is emptied first, so releasePathDependencies finds nothing to do if the detaching
    // below leads back to it.
    for (auto& [path, dependency] : std::exchange(pathDependencies_, {}))
        if (dependency.observance)
            rooted.push_back(std::move(dependency.observance));
    for (const auto& o : rooted) {
        o->active = false;
        // Starts at 1 because depth 0 is this table itself, whose entries are cleared further
        // down.
        detach(*o, 1);
        o->root = nullptr;
    }

    // Chains that pass through the dying object re-attach from the object before it, and the
    // observers hear of the change (the old value is gone with the object).
    std::vector<std::pair<std::shared_ptr<Observance>, std::size_t>> through;
    entries_.forEach([&](const QString&, const KeyEntry& e) {
        for (const Listener& l : e.listeners) {
            if (!l.observance || !l.observance->active || l.depth == 0)
                continue;
            auto found = std::find_if(through.begin(), through.end(),
                                      [&](const auto& t) { return t.first == l.observance; });
            // A chain may pass through the object more than once. The smallest depth is kept, as
            // re-attaching from there rebuilds the deeper part too: of depths 1 and 3, 1 stays.
            if (found == through.end())
                through.emplace_back(l.observance, l.depth);
            else
                found->second = std::min(found->second, l.depth);
        }
    });
    // Cleared before the getters and callbacks below run, so none of them works with listeners of
    // the dying object.
    entries_.clear();
    for (const auto& [o, depth] : through) {
        if (!o->active || !o->root)
            continue;
        detach(*o, depth);
        if (isDying(*o->root))
            continue; // its own teardown ends the observation
        // At depth 1 the object before is the root, which may have no shared owner and is
        // therefore used through its raw pointer; at depth 2 it is links[1].
        std::shared_ptr<Object> hold = depth - 1 == 0 ? o->root->weak_from_this().lock() : o->links[depth - 1].lock();
        Object* previous = depth - 1 == 0 ? o->root : hold.get();
        if (!previous)
            continue;
        // When the object before is announcing a change of that very link (the dying object
        // is being replaced), its did-change re-attaches and notifies; its storage may be
        // half-assigned right now, so it is not read here.
        if (previous->observationInfo_) {
            const KeyEntry* e = previous->observationInfo_->entries_.find(o->keys[depth - 1]);
            if (e && e->nesting > 0)
                continue;
        }
        // Keeps a shared root alive through the getters and the callback.
        std::shared_ptr<Object> keepRoot = o->root->weak_from_this().lock();
        if (std::shared_ptr<Object> next = previous->valueForKey(o->keys[depth - 1]).toObject()) {
            o->links[depth] = next;
            attach(o, depth, *next);
        }
        Change c;
        c.hasNewValue = (o->options & ObservingOptionNew) != 0;
        c.hasOldValue = (o->options & ObservingOptionOld) != 0;
        if (c.hasNewValue)
            c.newValue = o->root->valueForKeyPath(o->keyPath);
        o->deliver(c);
    }
}

// ---- Object's observing interface ----

namespace {

// For "a.b.c" the suffixes are "a.b.c", "b.c" and "c". There is one link per key, but links[0]
// stays empty because depth 0 is the root pointer.
std::shared_ptr<Observance> makeObservance(Object& root, const QString& keyPath, KeyValueObservingOptions options) {
    auto o = std::make_shared<Observance>();
    o->root = &root;
    o->keyPath = keyPath;
    const QStringList keys = keyPath.split(u'.');
    o->keys.assign(keys.begin(), keys.end());
    for (qsizetype i = 0; i < keys.size(); ++i)
        o->suffixes.push_back(keys.mid(i).join(u'.'));
    o->options = options;
    o->links.resize(keys.size());
    return o;
}

void start(Object& root, const std::shared_ptr<Observance>& o) {
    ObservationInfo::of(root).addObservance(o);
    // The initial callback comes after attaching, so a change it makes to the path is already
    // observed.
    if (o->options & ObservingOptionInitial) {
        Change c;
        c.hasNewValue = (o->options & ObservingOptionNew) != 0;
        if (c.hasNewValue)
            c.newValue = root.valueForKeyPath(o->keyPath);
        o->deliver(c);
    }
}

} // namespace

void Object::addObserver(const std::shared_ptr<Object>& observer, const QString& keyPath,
                         KeyValueObservingOptions options, void* context) {
    if (!observer || keyPath.isEmpty())
        return;
    // Getters and the initial callback may drop the last outside reference to this object.
    std::shared_ptr<Object> keep = weak_from_this().lock();
    auto o = makeObservance(*this, keyPath, options);
    // Held weakly: an observation does not keep its observer alive, and the first delivery after
    // the observer's death ends it.
    o->observer = observer;
    o->observerId = observer.get();
    o->context = context;
    start(*this, o);
}

// Ends one registration per call, the newest match, so an observer registered twice for a path has
// to be removed twice.
void Object::removeObserver(const Object* observer, const QString& keyPath, void* context) {
    if (!observationInfo_)
        return;
    observationInfo_->removeObservances(observer, keyPath, context, false);
    ObservationInfo::releaseIfUnused(*this);
}

void Object::removeObserver(const Object* observer) {
    if (!observationInfo_)
        return;
    observationInfo_->removeObservances(observer, {}, nullptr, true);
    ObservationInfo::releaseIfUnused(*this);
}

void Object::observeValueForKeyPath(const QString&, Object*, const Change&, void*) {}

std::shared_ptr<Object::Observation> Object::observe(const QString& keyPath, KeyValueObservingOptions options,
                                                     ObservationCallback callback) {
    auto o = makeObservance(*this, keyPath, options);
    if (keyPath.isEmpty() || !callback) {
        // An empty path or missing callback yields an observation that is already ended, so the
        // caller gets a non-null result either way.
        o->active = false;
        return std::make_shared<Observation>(std::move(o));
    }
    std::shared_ptr<Object> keep = weak_from_this().lock();
    o->callback = std::move(callback);
    start(*this, o);
    // The returned object's destructor ends the observation, so the caller has to keep it for as
    // long as it wants callbacks.
    return std::make_shared<Observation>(std::move(o));
}

void Object::Observation::invalidate() {
    // Can be repeated, and can come after the observed object's death: ownerDestroyed has then
    // cleared `active`, so the dead root is not touched.
    if (observance_ && observance_->active)
        ObservationInfo::end(*observance_);
}

// Has to come before the value is written, because old values are read through the getter here.
// Each call needs its didChangeValueForKey; without it the nesting stays above zero and later
// changes of the key go unannounced.
void Object::willChangeValueForKey(const QString& key) {
    if (!observationInfo_)
        return;
    // Observers may drop the last reference to this object while they are told.
    std::shared_ptr<Object> keep = weak_from_this().lock();
    observationInfo_->willChange(key, KeyValueChange::Setting, {});
}

void Object::didChangeValueForKey(const QString& key) {
    if (!observationInfo_)
        return;
    std::shared_ptr<Object> keep = weak_from_this().lock();
    observationInfo_->didChange(key);
    // Observers may have removed themselves during the delivery, when the table could not be
    // freed, so it is tried again here.
    ObservationInfo::releaseIfUnused(*this);
}

void Object::willChange(KeyValueChange kind, const std::vector<std::size_t>& indexes, const QString& key) {
    if (!observationInfo_)
        return;
    std::shared_ptr<Object> keep = weak_from_this().lock();
    observationInfo_->willChange(key, kind, indexes);
}

// Kind and indexes are ignored, since the ones recorded by the outermost will are delivered.
void Object::didChange(KeyValueChange, const std::vector<std::size_t>&, const QString& key) {
    if (!observationInfo_)
        return;
    std::shared_ptr<Object> keep = weak_from_this().lock();
    observationInfo_->didChange(key);
    ObservationInfo::releaseIfUnused(*this);
}

Dictionary Change::dictionary() const {
    Dictionary d;
    d.emplace(QStringLiteral("kind"), Value(static_cast<int>(kind)));
    // A prior notification comes before the write and so carries no new value. A nil value is
    // stored as the null placeholder, which keeps "was nil" apart from "not requested", where the
    // entry is absent.
    if (hasNewValue && !isPrior)
        d.emplace(QStringLiteral("new"), newValue.isNil() ? Value::null() : newValue);
    if (hasOldValue)
        d.emplace(QStringLiteral("old"), oldValue.isNil() ? Value::null() : oldValue);
    if (!indexes.empty()) {
        IndexSet set;
        for (std::size_t i : indexes)
            set.addIndex(i);
        d.emplace(QStringLiteral("indexes"), Value(std::move(set)));
    }
    // Present only when true, so readers test for the entry itself.
    if (isPrior)
        d.emplace(QStringLiteral("notificationIsPrior"), Value(true));
    return d;
}

} // namespace ns
