#pragma once
// ns::NotificationCenter: named notifications delivered synchronously, on the posting thread,
// to the observers registered for the name (or for any name) and for the posting object (or
// for any object). Observers added while a notification is being delivered hear only later
// posts; observers removed while it is delivered are not called again, not even by the post
// under way.
#include "platform/ns/KeyHash.h"
#include "platform/ns/Value.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ns {

struct Notification {
    QString name;
    Value object;
    Dictionary userInfo;
};

class NotificationCenter {
public:
    using Block = std::function<void(const Notification&)>;
    class Registration;
    // Keeps an observation alive; removing it (or destroying it) ends the observation.
    using Token = std::shared_ptr<Registration>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // An empty name observes every name; a nil object observes every sender. A model object
    // given as the object is matched by identity and held weakly: once it is gone the
    // registration matches nothing. Other values match by isEqual.
    [[nodiscard]] Token addObserver(const QString& name, const Value& object, Block block);
    // Registrations kept by the centre until removeObserver(observer…) names them.
    void addObserver(const void* observer, const QString& name, const Value& object, Block block);
    // A member function of a shared-owned observer, which is held weakly: a gone observer
    // is skipped and forgotten.
    template <class T>
    void addObserver(const std::shared_ptr<T>& observer, void (T::*method)(const Notification&),
                     const QString& name, const Value& object = {}) {
        std::weak_ptr<T> weak = observer;
        addObserver(observer.get(), name, object, [weak, method](const Notification& n) {
            if (std::shared_ptr<T> o = weak.lock())
                ((*o).*method)(n);
        });
    }

    // Every registration of `observer`; with a name (and an object), only those that match.
    void removeObserver(const void* observer, const QString& name = {}, const Value& object = {});
    void removeObserver(const Token& token);

    void postNotification(const Notification& notification);
    void postNotificationName(const QString& name, const Value& object = {}, const Dictionary& userInfo = {});

private:
    using Registrations = std::vector<std::shared_ptr<Registration>>;
    struct List {
        Registrations registrations; // in the order they were added
        std::size_t removed = 0;     // how many of them are marked removed
    };
    Registrations matching(const Notification& n);
    void add(std::shared_ptr<Registration> registration);
    void remove(Registration* registration);
    // Drops the removed registrations of `list` and those whose object is gone.
    static void sweep(List& list);

    std::recursive_mutex mutex_;
    // Registrations by name ("" for every name), each list in the order they were added: a
    // post looks at its name's list and the any-name list only, so thousands of objects
    // that each listen for one rare notification cost the frequent ones nothing. Removal
    // marks; a list is swept when half of it is marked.
    std::unordered_map<QString, List, KeyHash, KeyEqual> byName_;
    std::uint64_t nextSequence_ = 1;
};

} // namespace ns
