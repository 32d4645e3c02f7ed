// Walks every class table registered in the application's libraries. A model class added
// later is checked here without a test of its own.
#include "platform/ns/ClassInfo.h"
#include "platform/ns/Object.h"

#include <gtest/gtest.h>

namespace {

struct Heard {
    int prior = 0;
    int after = 0;
    ns::Value lastNew;
};

// Sets `p` on `object` to its current value through `set`, and reports what an observer of
// the key heard.
template <class Set>
Heard announcementsOf(ns::Object& object, const ns::PropertyInfo& p, Set set) {
    Heard heard;
    auto observation = object.observe(p.name, ns::ObservingOptionNew | ns::ObservingOptionPrior,
                                      [&](const QString&, ns::Object*, const ns::Change& change) {
                                          if (change.isPrior) {
                                              ++heard.prior;
                                          } else {
                                              ++heard.after;
                                              heard.lastNew = change.newValue;
                                          }
                                      });
    set(p.get(object));
    return heard;
}

std::string where(const ns::ClassInfo& cls, const ns::PropertyInfo& p) {
    return (cls.name() + u'.' + p.name).toStdString();
}

bool hasInstantiableSubclass(const ns::ClassInfo& cls, const std::vector<const ns::ClassInfo*>& all) {
    for (const ns::ClassInfo* other : all)
        if (other->isSubclassOf(cls) && other->makeAnyInstance())
            return true;
    return false;
}

TEST(ClassRegistry, HoldsTheClassesOfEveryLibrary) {
    // The test executable links every library whole; the live layer classes stand for them.
    EXPECT_TRUE(ns::ClassRegistry::classNamed("CALayer"));
    EXPECT_TRUE(ns::ClassRegistry::classNamed("CAKeyframeAnimation"));
}

// Every read-write property that is not declared manual announces every set (an unchanged
// value too), set through its typed setter and through key-value coding.
TEST(ClassRegistry, EveryAutomaticPropertyAnnouncesEverySet) {
    const std::vector<const ns::ClassInfo*> all = ns::ClassRegistry::allClasses();
    for (const ns::ClassInfo* cls : all) {
        const std::shared_ptr<ns::Object> object = cls->makeAnyInstance();
        if (!object) {
            // A class that cannot be made on its own is checked through its subclasses.
            for (const ns::PropertyInfo& p : cls->ownProperties()) {
                if (!p.isReadOnly() && p.automatic) {
                    EXPECT_TRUE(hasInstantiableSubclass(*cls, all))
                        << where(*cls, p) << ": no registered class to check it on";
                }
            }
            continue;
        }
        for (const ns::PropertyInfo* p : cls->allProperties()) {
            if (p->isReadOnly() || !p->automatic)
                continue;
            const Heard typed = announcementsOf(*object, *p, [&](const ns::Value& v) { p->set(*object, v); });
            EXPECT_GE(typed.after, 1) << where(*cls, *p) << ": its typed setter announces nothing";
            EXPECT_EQ(typed.prior, typed.after) << where(*cls, *p) << ": will and did announcements differ";

            // A class may store more than once per set (a wrapper whose point feeds its numbers
            // back): every store is announced, so observers hear at least one.
            const Heard coded = announcementsOf(*object, *p, [&](const ns::Value& v) { object->setValueForKey(v, p->name); });
            EXPECT_GE(coded.after, 1) << where(*cls, *p) << ": set through key-value coding, nothing announced";
            EXPECT_EQ(coded.prior, coded.after) << where(*cls, *p) << ": will and did announcements differ";
            EXPECT_TRUE(coded.lastNew.isEqual(p->get(*object))) << where(*cls, *p) << ": the new value told";
        }
    }
}

} // namespace
