/*
 * Answers questions about a class by walking from its table up the superclass pointers, and keeps
 * the name lookup for registered classes. The nearest declaration of a property wins, both in
 * property() and in the merged list of allProperties(). The registry, the cache of merged lists
 * and the superclass links hold tables by raw pointer, so a table must stay at its address while
 * these are in use.
 */
#include "platform/ns/ClassInfo.h"

#include "platform/ns/Object.h"

#include <spdlog/spdlog.h>

#include <map>
#include <mutex>

namespace ns {

ClassInfo::ClassInfo(QString name, const ClassInfo* superclass, Factory factory,
                     std::vector<PropertyInfo> properties, Factory maker)
    : name_(std::move(name)), superclass_(superclass), factory_(std::move(factory)), maker_(std::move(maker)),
      properties_(std::move(properties)) {
    // Positions, not pointers, so the index still fits after the table is copied. If a name is
    // listed twice, emplace() keeps the first.
    for (std::size_t i = 0; i < properties_.size(); ++i)
        index_.emplace(properties_[i].name, i);
}

QStringList ClassInfo::classChain() const {
    QStringList chain;
    for (const ClassInfo* c = this; c; c = c->superclass_)
        chain << c->name_;
    return chain;
}

bool ClassInfo::isKindOf(const QString& className) const {
    for (const ClassInfo* c = this; c; c = c->superclass_)
        if (c->name_ == className)
            return true;
    return false;
}

bool ClassInfo::isSubclassOf(const ClassInfo& other) const {
    for (const ClassInfo* c = this; c; c = c->superclass_)
        if (c == &other)
            return true;
    return false;
}

std::vector<const PropertyInfo*> ClassInfo::allProperties() const {
    // Every archive and copy of an object walks the list: it is made once per class. Class
    // tables are made once, as statics, and live as long as the program, so their addresses
    // name them for good.
    static std::mutex mutex;
    static std::unordered_map<const ClassInfo*, std::vector<const PropertyInfo*>> made;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (auto it = made.find(this); it != made.end())
            return it->second;
    }
    std::vector<const PropertyInfo*> out;
    // Runs with the lock released, because the superclass's call takes the same non-recursive
    // mutex. Two threads may thus build the same list; emplace() below keeps the first.
    if (superclass_)
        out = superclass_->allProperties();
    for (const PropertyInfo& p : properties_) {
        // A subclass may redeclare an inherited property; its declaration wins.
        bool replaced = false;
        for (auto& q : out)
            if (q->name == p.name) {
                // Replaced in place to keep the order: a superclass with a, b and a subclass with
                // b, c give a, b, c, with b from the subclass.
                q = &p;
                replaced = true;
            }
        if (!replaced)
            out.push_back(&p);
    }
    std::lock_guard<std::mutex> lock(mutex);
    made.emplace(this, out);
    return out;
}

const PropertyInfo* ClassInfo::property(const QString& name) const {
    for (const ClassInfo* c = this; c; c = c->superclass_) {
        auto it = c->index_.find(name);
        if (it != c->index_.end())
            return &c->properties_[it->second];
    }
    return nullptr;
}

QStringList ClassInfo::keysAffecting(const QString& key) const {
    const PropertyInfo* p = property(key);
    return p ? p->affectingKeys : QStringList{};
}

// Matches whole strings, one step deep: if height is affected by frame and area by height, asking
// for frame gives height but not area.
QStringList ClassInfo::keysAffectedBy(const QString& key) const {
    QStringList out;
    for (const PropertyInfo* p : allProperties())
        if (p->affectingKeys.contains(key))
            out << p->name;
    return out;
}

namespace {
struct Registry {
    std::mutex mutex;
    std::map<QString, const ClassInfo*> classes;
};
Registry& registry() {
    // Built on first use, so classes registered during static initialisation find it ready,
    // whatever order the source files are initialised in.
    static Registry r;
    return r;
}
} // namespace

bool ClassRegistry::registerClass(const ClassInfo& info) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto [it, inserted] = r.classes.emplace(info.name(), &info);
    // Registering the same table again is silent; only a different table under a taken name is
    // reported.
    if (!inserted && it->second != &info)
        spdlog::warn("class {} registered twice; keeping the first", info.name().toStdString());
    return true;
}

const ClassInfo* ClassRegistry::classNamed(const QString& name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(name);
    return it == r.classes.end() ? nullptr : it->second;
}

std::vector<const ClassInfo*> ClassRegistry::allClasses() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<const ClassInfo*> out;
    for (const auto& [name, info] : r.classes)
        out.push_back(info);
    return out;
}

} // namespace ns
