/*
 * Exercises a notification center by posting to it and comparing what the registered callbacks
 * recorded. Observers are registered as closures held by a returned token, as closures filed under
 * a raw address, or as member functions of a shared object. A callback runs when the name and the
 * object of a post both match its registration; an empty name or object there means no
 * restriction. The tests also end registrations between posts, in the middle of a post, and
 * through the death of the observer or the sender.
 */
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/Object.h"

#include <gtest/gtest.h>

namespace {

class Sender : public ns::Object {};

TEST(NotificationCenterTest, MatchesNameAndObjectAndCarriesUserInfo) {
    ns::NotificationCenter center;
    auto layer = std::make_shared<Sender>();
    auto other = std::make_shared<Sender>();
    std::vector<QString> heard;
    auto any = center.addObserver("Changed", {}, [&](const ns::Notification& n) {
        heard.push_back("any:" + n.userInfo.at("name").toString());
    });
    auto mine = center.addObserver("Changed", layer, [&](const ns::Notification&) { heard.push_back("mine"); });
    // No name, only an object. The post builds an IndexPath of its own, so {0, 1} has to match by
    // value, while {0, 2} stays unheard.
    auto path = center.addObserver({}, ns::IndexPath{0, 1}, [&](const ns::Notification& n) { heard.push_back("path:" + n.name); });
    center.postNotificationName("Changed", layer, {{"name", "a"}});
    center.postNotificationName("Changed", other, {{"name", "b"}});
    center.postNotificationName("Selected", ns::IndexPath{0, 1});
    center.postNotificationName("Selected", ns::IndexPath{0, 2});
    EXPECT_EQ(heard, (std::vector<QString>{"any:a", "mine", "any:b", "path:Selected"}));

    heard.clear();
    mine.reset(); // dropping the token ends the observation
    center.removeObserver(any);
    center.postNotificationName("Changed", layer, {{"name", "c"}});
    EXPECT_TRUE(heard.empty());
}

TEST(NotificationCenterTest, ObserversRemovedDuringDeliveryAreNotCalled) {
    ns::NotificationCenter center;
    int self = 0, victim = 0, late = 0;
    int selfCalls = 0, victimCalls = 0, lateCalls = 0;
    // The ints self, victim and late are never read; their addresses act as observer identities
    // for adding and removing.
    center.addObserver(&self, "Tick", {}, [&](const ns::Notification&) {
        ++selfCalls;
        center.removeObserver(&self);   // removes itself…
        center.removeObserver(&victim); // …and an observer not yet called
        center.addObserver(&late, "Tick", {}, [&](const ns::Notification&) { ++lateCalls; });
    });
    center.addObserver(&victim, "Tick", {}, [&](const ns::Notification&) { ++victimCalls; });
    center.postNotificationName("Tick");
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(victimCalls, 0);
    EXPECT_EQ(lateCalls, 0); // added during delivery: hears only later posts
    // Only the late observer is left by now, since the first callback removed both itself and the
    // victim.
    center.postNotificationName("Tick");
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(lateCalls, 1);
}

// Observers of one name and of every name hear a post in the order they were added, also
// after many of them have gone (the centre forgets removed registrations in batches).
TEST(NotificationCenterTest, NamedAndAnyNameObserversHearInTheOrderAdded) {
    ns::NotificationCenter center;
    std::vector<QString> heard;
    std::vector<ns::NotificationCenter::Token> tokens;
    // Takes label by value because the callback outlives this call. The index in tokens is the
    // order of adding: tock is 2, gone0 is 5, tick3 is 25.
    auto listen = [&](const QString& name, const QString& label) {
        tokens.push_back(center.addObserver(name, {}, [&heard, label](const ns::Notification&) { heard.push_back(label); }));
    };
    listen("Tick", "tick1");
    listen({}, "any1");
    listen("Tock", "tock");
    listen("Tick", "tick2");
    listen({}, "any2");
    for (int i = 0; i < 20; ++i)
        listen("Tick", QStringLiteral("gone%1").arg(i));
    listen("Tick", "tick3");
    center.postNotificationName("Tick");
    // Of 26 registrations a Tick post passes over tock alone: 3 ticks, 2 unnamed ones and 20 gone
    // ones make 25.
    ASSERT_EQ(heard.size(), 25u);
    EXPECT_EQ((std::vector<QString>(heard.begin(), heard.begin() + 5)),
              (std::vector<QString>{"tick1", "any1", "tick2", "any2", "gone0"}));

    for (int i = 0; i < 20; ++i)
        tokens[std::size_t(5 + i)].reset();
    heard.clear();
    center.postNotificationName("Tick");
    EXPECT_EQ(heard, (std::vector<QString>{"tick1", "any1", "tick2", "any2", "tick3"}));
    heard.clear();
    center.postNotificationName("Tock");
    // A post with an empty name reaches only observers registered without one, which gives the
    // last any1 and any2 in the list.
    center.postNotificationName({});
    EXPECT_EQ(heard, (std::vector<QString>{"any1", "tock", "any2", "any1", "any2"}));
}

struct Listener : ns::Object {
    int calls = 0;
    void changed(const ns::Notification&) { ++calls; }
};

TEST(NotificationCenterTest, GoneObserversAndObjectsAreSkipped) {
    ns::NotificationCenter center;
    auto listener = std::make_shared<Listener>();
    auto sender = std::make_shared<Sender>();
    center.addObserver(listener, &Listener::changed, "Changed", sender);
    center.postNotificationName("Changed", sender);
    EXPECT_EQ(listener->calls, 1);
    // Expiry of this weak pointer shows that the center holds no strong reference to its observer.
    std::weak_ptr<Listener> weak = listener;
    listener.reset();
    center.postNotificationName("Changed", sender); // no call into a gone observer
    EXPECT_TRUE(weak.expired());

    int calls = 0;
    auto token = center.addObserver("Changed", sender, [&](const ns::Notification&) { ++calls; });
    sender.reset();
    // The registration asked for one particular sender. Once that is gone, it must neither match a
    // new object, even one at the old address, nor widen to all objects.
    center.postNotificationName("Changed", std::make_shared<Sender>());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(&ns::NotificationCenter::defaultCenter(), &ns::NotificationCenter::defaultCenter());
}

} // namespace
