/*
 * Keeps registrations in one list per name and runs the matching blocks on the posting thread.
 * Adding, removing and matching take the mutex, but a post calls its blocks only after the lock is
 * released, so a block may itself add, remove or post. Removal sets a flag that a delivery under
 * way still sees, and sweeps later drop the flagged entries from the lists.
 */
#include "platform/ns/NotificationCenter.h"

#include "platform/ns/Object.h"

#include <algorithm>

namespace ns {

// One observation: its filters, its block and its removal flag. A model object is kept as an
// address plus a weak pointer, and any other value is kept in object_, so at most one of the two
// forms is in use.
class NotificationCenter::Registration {
public:
    Registration(NotificationCenter* center, const void* observer, QString name, const Value& object, Block block)
        : center_(center), observer_(observer), name_(std::move(name)), block_(std::move(block)) {
        if (std::shared_ptr<Object> o = object.toObject()) {
            objectIdentity_ = o.get();
            weakObject_ = o;
        } else {
            object_ = object;
        }
    }

    bool matches(const Notification& n) const {
        if (!name_.isEmpty() && name_ != n.name)
            return false;
        if (objectIdentity_) {
            // The address alone is not enough: once the object is gone, a new one could be
            // allocated at the same place and match by accident.
            if (weakObject_.expired())
                return false; // its object is gone
            return n.object.toObject().get() == objectIdentity_;
        }
        return object_.isNil() || object_.isEqual(n.object);
    }
    bool sameObject(const Value& object) const {
        if (std::shared_ptr<Object> o = object.toObject())
            return o.get() == objectIdentity_;
        return !objectIdentity_ && object_.isEqual(object);
    }

    NotificationCenter* center_;
    const void* observer_;
    QString name_;
    const Object* objectIdentity_ = nullptr;
    std::weak_ptr<Object> weakObject_;
    Value object_;
    Block block_;
    std::uint64_t sequence_ = 0;
    bool removed_ = false;
};

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() {
    for (const auto& [name, list] : byName_)
        for (const auto& r : list.registrations) {
            r->removed_ = true;
            // A token may outlive the centre; the null pointer keeps its deleter from calling
            // remove() on a destroyed object.
            r->center_ = nullptr;
        }
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::add(std::shared_ptr<Registration> registration) {
    std::lock_guard lock(mutex_);
    // Numbering under the lock keeps every list in ascending sequence, which the merge in
    // matching() relies on.
    registration->sequence_ = nextSequence_++;
    byName_[registration->name_].registrations.push_back(std::move(registration));
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, const Value& object, Block block) {
    auto r = std::make_shared<Registration>(this, nullptr, name, object, std::move(block));
    add(r);
    // The token's owner may outlive the centre's interest: the token holds the registration,
    // the centre holds it too until removal; destroying the last token removes it.
    return Token(r.get(), [r](Registration*) mutable {
        if (r->center_ && !r->removed_)
            r->center_->remove(r.get());
        r.reset();
    });
}

void NotificationCenter::addObserver(const void* observer, const QString& name, const Value& object, Block block) {
    add(std::make_shared<Registration>(this, observer, name, object, std::move(block)));
}

void NotificationCenter::removeObserver(const void* observer, const QString& name, const Value& object) {
    std::lock_guard lock(mutex_);
    auto doomed = [&](const std::shared_ptr<Registration>& r) {
        const bool match = r->observer_ == observer && (object.isNil() || r->sameObject(object));
        if (match)
            r->removed_ = true;
        // Entries flagged earlier by remove() go too, which is why the count can return to zero.
        return r->removed_;
    };
    auto removeFrom = [&](List& list) {
        Registrations& rs = list.registrations;
        rs.erase(std::remove_if(rs.begin(), rs.end(), doomed), rs.end());
        list.removed = 0;
    };
    if (name.isEmpty()) {
        for (auto& [key, list] : byName_)
            removeFrom(list);
    } else if (auto it = byName_.find(name); it != byName_.end()) {
        removeFrom(it->second);
    }
}

void NotificationCenter::removeObserver(const Token& token) {
    if (token && token->center_ == this)
        remove(token.get());
}

void NotificationCenter::remove(Registration* registration) {
    std::lock_guard lock(mutex_);
    if (registration->removed_)
        return;
    registration->removed_ = true;
    auto it = byName_.find(registration->name_);
    if (it == byName_.end())
        return;
    List& list = it->second;
    // Sweeps once more than half are flagged: with four entries, the second removal gives 4 > 4
    // and waits, the third gives 6 > 4 and sweeps. This spreads the cost of erasing over many
    // removals.
    if (++list.removed * 2 > list.registrations.size())
        sweep(list);
}

void NotificationCenter::sweep(List& list) {
    Registrations& rs = list.registrations;
    rs.erase(std::remove_if(rs.begin(), rs.end(),
                            [](const std::shared_ptr<Registration>& r) {
                                return r->removed_ || (r->objectIdentity_ && r->weakObject_.expired());
                            }),
             rs.end());
    list.removed = 0;
}

NotificationCenter::Registrations NotificationCenter::matching(const Notification& n) {
    std::lock_guard lock(mutex_);
    Registrations out;
    auto named = n.name.isEmpty() ? byName_.end() : byName_.find(n.name);
    auto any = byName_.find(QString());
    // Both lists are in the order of adding; the matches are delivered in that order too.
    static const Registrations none;
    const Registrations& a = named != byName_.end() ? named->second.registrations : none;
    const Registrations& b = any != byName_.end() ? any->second.registrations : none;
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        // Takes the lower sequence, or whatever list is left: a with 1, 4 and b with 2, 3 yields
        // 1, 2, 3, 4.
        const bool fromA = j == b.size() || (i < a.size() && a[i]->sequence_ < b[j]->sequence_);
        const std::shared_ptr<Registration>& r = fromA ? a[i++] : b[j++];
        if (!r->removed_ && r->matches(n))
            out.push_back(r);
    }
    // Sweeping has to wait until the merge is done, since a and b refer to these same vectors.
    if (named != byName_.end())
        sweep(named->second);
    if (any != byName_.end())
        sweep(any->second);
    return out;
}

void NotificationCenter::postNotification(const Notification& notification) {
    // A snapshot: observers added during delivery wait for the next post; removed ones are
    // skipped through their flag.
    for (const auto& r : matching(notification))
        if (!r->removed_)
            r->block_(notification);
}

void NotificationCenter::postNotificationName(const QString& name, const Value& object, const Dictionary& userInfo) {
    postNotification(Notification{name, object, userInfo});
}

} // namespace ns
