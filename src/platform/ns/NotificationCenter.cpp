#include "platform/ns/NotificationCenter.h"

#include "platform/ns/Object.h"

#include <algorithm>

namespace ns {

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
    bool removed_ = false;
};

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() {
    for (const auto& r : registrations_) {
        r->removed_ = true;
        r->center_ = nullptr;
    }
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, const Value& object, Block block) {
    auto r = std::make_shared<Registration>(this, nullptr, name, object, std::move(block));
    std::lock_guard lock(mutex_);
    registrations_.push_back(r);
    // The token's owner may outlive the centre's interest: the token holds the registration,
    // the centre holds it too until removal; destroying the last token removes it.
    return Token(r.get(), [r](Registration*) mutable {
        if (r->center_ && !r->removed_)
            r->center_->remove(r.get());
        r.reset();
    });
}

void NotificationCenter::addObserver(const void* observer, const QString& name, const Value& object, Block block) {
    auto r = std::make_shared<Registration>(this, observer, name, object, std::move(block));
    std::lock_guard lock(mutex_);
    registrations_.push_back(std::move(r));
}

void NotificationCenter::removeObserver(const void* observer, const QString& name, const Value& object) {
    std::lock_guard lock(mutex_);
    auto doomed = [&](const std::shared_ptr<Registration>& r) {
        const bool match = r->observer_ == observer && (name.isEmpty() || r->name_ == name) &&
                           (object.isNil() || r->sameObject(object));
        if (match)
            r->removed_ = true;
        return match;
    };
    registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(), doomed), registrations_.end());
}

void NotificationCenter::removeObserver(const Token& token) {
    if (token && token->center_ == this)
        remove(token.get());
}

void NotificationCenter::remove(Registration* registration) {
    std::lock_guard lock(mutex_);
    registration->removed_ = true;
    registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                        [&](const std::shared_ptr<Registration>& r) { return r.get() == registration; }),
                         registrations_.end());
}

std::vector<std::shared_ptr<NotificationCenter::Registration>> NotificationCenter::matching(const Notification& n) {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Registration>> out;
    for (const auto& r : registrations_)
        if (!r->removed_ && r->matches(n))
            out.push_back(r);
    // Drop registrations whose weakly held object is gone.
    registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                        [](const std::shared_ptr<Registration>& r) {
                                            return r->objectIdentity_ && r->weakObject_.expired();
                                        }),
                         registrations_.end());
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
