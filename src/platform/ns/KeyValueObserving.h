#pragma once
// The per-object observation table behind Object's key-value observing and bindings.
//
// An observation of a key path "a.b.c" on object R is one Observance. R's table lists it under
// key "a" (depth 0); the object R.a lists it under "b" (depth 1) and R.a.b under "c" (depth 2).
// A change of "a" on R or of "b" on R.a re-attaches the rest of the chain to the new objects and
// is announced as a change of the whole path; when an object of the chain dies, the chain is
// re-attached from the object before it and that change is announced too.
// A key that depends on a key path ("fullName" affected by "child.name") is served by an
// observation of that path rooted at the object, made while anything listens for the key and
// announcing the key on every change along the path (the end of it, or an object replaced).
// Everything here runs on the main thread.
#include "platform/ns/KeyHash.h"
#include "platform/ns/KeyTable.h"
#include "platform/ns/Object.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace ns {

// One observer's registration for one key path on one observed object.
struct Observance {
    Object* root = nullptr; // the observed object; null once the observance has ended
    QString keyPath;
    std::vector<QString> keys;     // the path's components
    std::vector<QString> suffixes; // suffixes[i]: the path from component i on
    KeyValueObservingOptions options = 0;
    void* context = nullptr;
    const Object* observerId = nullptr; // identity for removeObserver
    std::weak_ptr<Object> observer;     // observer style: observeValueForKeyPath
    Object::ObservationCallback callback; // closure style
    std::vector<std::weak_ptr<Object>> links; // links[i], i >= 1: the object listening at depth i
    bool active = true;

    bool isLast(std::size_t depth) const { return depth + 1 == keys.size(); }
    void deliver(const Change& change);
};

class ObservationInfo {
public:
    explicit ObservationInfo(Object& owner) : owner_(owner) {}
    ~ObservationInfo();

    // Registration; both may run while this table is delivering.
    void addObservance(const std::shared_ptr<Observance>& observance);
    void removeObservance(const std::shared_ptr<Observance>& observance);
    void removeObservances(const Object* observer, const QString& keyPath, void* context, bool all);

    void willChange(const QString& key, KeyValueChange kind, const std::vector<std::size_t>& indexes);
    void didChange(const QString& key);

    // Called from Object's destructor once the table has been taken from the owner.
    void ownerDestroyed();
    // True when nothing is registered here and no delivery or announcement is under way.
    bool isUnused() const;
    // Frees the table of `object` when it is unused, so unobserved sets stay cheap.
    static void releaseIfUnused(Object& object);
    static ObservationInfo& of(Object& object);
    // Ends an observation: no callback follows, and the objects of its chain forget it.
    static void end(Observance& observance);

    struct BindingRecord {
        BindingInfo info;
        std::shared_ptr<Object::Observation> observation;
    };
    std::map<QString, BindingRecord>& bindings() { return bindings_; }

private:
    struct Listener {
        std::shared_ptr<Observance> observance; // null: removed while delivering
        std::size_t depth = 0;
    };
    struct Pending {
        std::shared_ptr<Observance> observance;
        std::size_t depth = 0;
        Value oldValue;
    };
    struct KeyEntry {
        std::vector<Listener> listeners;
        int nesting = 0;
        KeyValueChange kind = KeyValueChange::Setting;
        std::vector<std::size_t> indexes;
        std::vector<Pending> pending;
    };

    // A key path that affects keys of the owner, observed while any of them is listened for.
    struct PathDependency {
        std::shared_ptr<Observance> observance;
        int users = 0; // listeners of keys the path affects
    };

    void addListener(const std::shared_ptr<Observance>& observance, std::size_t depth);
    void removeListener(const Observance* observance, std::size_t depth);
    void willChangeOne(const QString& key, KeyValueChange kind, const std::vector<std::size_t>& indexes);
    void didChangeOne(const QString& key);
    const std::vector<QString>& dependents(const QString& key);
    // The key paths among the keys affecting `key`, directly or through other dependent keys.
    const std::vector<QString>& affectingPaths(const QString& key);
    void retainPathDependencies(const QString& key);
    void releasePathDependencies(const QString& key);
    void startPathDependency(const QString& path, PathDependency& dependency);
    Value collectionElements(const QString& key, const std::vector<std::size_t>& indexes) const;
    void compact();

    // Attaches `observance` from `depth` on, starting at `object`.
    static void attach(const std::shared_ptr<Observance>& observance, std::size_t depth, Object& object);
    // Removes `observance` from every object at depth >= `depth`.
    static void detach(Observance& observance, std::size_t depth);

    Object& owner_;
    KeyTable<KeyEntry> entries_;
    std::unordered_map<QString, std::vector<QString>, KeyHash, KeyEqual> dependents_;
    std::unordered_map<QString, std::vector<QString>, KeyHash, KeyEqual> affectingPaths_;
    std::unordered_map<QString, PathDependency, KeyHash, KeyEqual> pathDependencies_;
    std::vector<std::shared_ptr<Observance>> rooted_; // observances whose observed object is the owner
    std::map<QString, BindingRecord> bindings_;
    // Whether any key listened for here depends on other keys. Until one does, a change has no
    // dependent key to announce and skips looking its dependents up.
    bool dependentKeysListened_ = false;
    int delivering_ = 0;
    bool needsCompaction_ = false;
    bool dying_ = false;

    friend struct Observance;
};

class Object::Observation {
public:
    explicit Observation(std::shared_ptr<Observance> observance) : observance_(std::move(observance)) {}
    ~Observation() { invalidate(); }
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;

    // Ends the observation now; no callback follows.
    void invalidate();
    bool isValid() const { return observance_ && observance_->active; }

private:
    std::shared_ptr<Observance> observance_;
};

} // namespace ns
