/*
 * Exercises key-value observing and bindings on a small class whose properties differ in how they
 * announce a change. Tests attach a callback or a Recorder to a key or key path, edit the objects,
 * and compare what was heard with the edits, in order and with values. Callback observations last
 * as long as their token, so tests keep it in a variable even when they don't use it again. Later
 * tests let observers, observed objects and weakly linked objects die at awkward moments, and the
 * final one checks random edits against values read back after every step.
 */
#include "platform/ns/KeyValueObserving.h"
#include "platform/ns/Object.h"
#include "platform/ns/ValueTransformer.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The observed test object. It offers a plain value, a strong and a weak link, values computed
// from other keys, a collection, a setter that announces nothing and a manual property, so that
// each way of announcing has a key to test it on.
class KvoNode : public ns::Object {
    NS_DECLARE_CLASS(KvoNode)
public:
    QString name() const { return name_; }
    void setName(const QString& v) { setProperty(name_, v, QStringLiteral("name")); }
    std::shared_ptr<KvoNode> child() const { return child_; }
    void setChild(std::shared_ptr<KvoNode> v) { setProperty(child_, v, QStringLiteral("child")); }
    // A back reference: it does not keep its object alive.
    std::shared_ptr<KvoNode> buddy() const { return buddy_.lock(); }
    // The two calls must enclose the assignment: the old value can only be read before it and the
    // new one after it.
    void setBuddy(const std::shared_ptr<KvoNode>& v) {
        willChangeValueForKey(QStringLiteral("buddy"));
        buddy_ = v;
        didChangeValueForKey(QStringLiteral("buddy"));
    }
    cg::Rect frame() const { return frame_; }
    void setFrame(cg::Rect v) { setProperty(frame_, v, QStringLiteral("frame")); }
    // Neither height nor area is stored or announced here. Observers hear of them through the
    // affectedBy declarations in the class definition.
    double height() const { return frame_.size.height; }
    double area() const { return frame_.size.height * frame_.size.width; }
    std::vector<QString> items() const { return items_; }
    // index may be at most the current size, where it appends. Both calls must get the same kind,
    // indexes and key, and the index names the place the item has after the insertion.
    void insertItem(const QString& item, std::size_t index) {
        willChange(ns::KeyValueChange::Insertion, {index}, QStringLiteral("items"));
        items_.insert(items_.begin() + std::ptrdiff_t(index), item);
        didChange(ns::KeyValueChange::Insertion, {index}, QStringLiteral("items"));
    }
    // Depend on key paths through the child and the (weak) buddy.
    QString childName() const { return child_ ? child_->name() : QStringLiteral("-"); }
    QString title() const { return name_ + "/" + childName(); }
    QString buddyName() const { return buddy() ? buddy()->name() : QStringLiteral("-"); }
    bool visible() const { return visible_; }
    void setVisible(bool v) { setProperty(visible_, v, QStringLiteral("visible")); }
    double label() const { return label_; }
    // Stores without announcing, so observers hear of a set only if it goes through key-value
    // coding.
    void setLabel(double v) { label_ = v; }
    // Declared manual: announced only when it changes.
    int selectedIndex() const { return selectedIndex_; }
    // The guard comes before the announcement, so setting an equal value is silent, unlike with
    // the setters that use setProperty.
    void setSelectedIndex(int v) {
        if (v == selectedIndex_)
            return;
        willChangeValueForKey(QStringLiteral("selectedIndex"));
        selectedIndex_ = v;
        didChangeValueForKey(QStringLiteral("selectedIndex"));
    }

private:
    QString name_;
    // An owning link: a ring of children would keep itself alive, so tests must not build one.
    std::shared_ptr<KvoNode> child_;
    std::weak_ptr<KvoNode> buddy_;
    cg::Rect frame_;
    std::vector<QString> items_;
    bool visible_ = true;
    double label_ = 0;
    int selectedIndex_ = 0;
};

// Declares the keys and what they depend on. The dependencies form chains on purpose: area names
// height, which names frame, and title names childName, which names the path "child.name". A
// change therefore has to pass through more than one step.
NS_DEFINE_CLASS(KvoNode, ns::Object) {
    cls.property("name", &KvoNode::name, &KvoNode::setName);
    cls.property("child", &KvoNode::child, &KvoNode::setChild);
    cls.property("buddy", &KvoNode::buddy, &KvoNode::setBuddy);
    cls.property("frame", &KvoNode::frame, &KvoNode::setFrame);
    cls.readOnly("height", &KvoNode::height).affectedBy({"frame"});
    cls.readOnly("area", &KvoNode::area).affectedBy({"height"});
    cls.readOnly("items", &KvoNode::items);
    cls.readOnly("childName", &KvoNode::childName).affectedBy({"child.name"});
    cls.readOnly("title", &KvoNode::title).affectedBy({"name", "childName"});
    cls.readOnly("buddyName", &KvoNode::buddyName).affectedBy({"buddy.name"});
    cls.property("visible", &KvoNode::visible, &KvoNode::setVisible);
    cls.property("label", &KvoNode::label, &KvoNode::setLabel);
    // Without manual() a coded set would announce by itself, even when the setter returns early
    // for an equal value.
    cls.property("selectedIndex", &KvoNode::selectedIndex, &KvoNode::setSelectedIndex).manual();
}

// Records every change it hears of, observer style.
class Recorder : public ns::Object {
public:
    // Keeps a copy of the change, so tests can look at its values after the callback has returned
    // and the object has moved on or died.
    struct Heard {
        QString keyPath;
        ns::Change change;
        void* context;
    };
    std::vector<Heard> heard;
    void observeValueForKeyPath(const QString& keyPath, ns::Object*, const ns::Change& change, void* context) override {
        heard.push_back({keyPath, change, context});
    }
};

// The name is set before anyone can observe the node, so it does not count as a change in any
// test.
std::shared_ptr<KvoNode> node(const QString& name) {
    auto n = std::make_shared<KvoNode>();
    n->setName(name);
    return n;
}

TEST(KeyValueObservingTest, AnnouncesEverySetWithOldAndNewValues) {
    auto n = node("a");
    auto r = std::make_shared<Recorder>();
    int context = 0;
    // The address of context serves as a mark to recognize the registration by; its value is not
    // read.
    n->addObserver(r, "name", ns::ObservingOptionNew | ns::ObservingOptionOld, &context);
    n->setName("b");
    n->setName("b"); // unchanged: announced all the same
    ASSERT_EQ(r->heard.size(), 2u);
    EXPECT_EQ(r->heard[0].keyPath, "name");
    EXPECT_EQ(r->heard[0].context, &context);
    EXPECT_EQ(r->heard[0].change.oldValue.toString(), "a");
    EXPECT_EQ(r->heard[0].change.newValue.toString(), "b");
    EXPECT_EQ(r->heard[1].change.oldValue.toString(), "b");
    EXPECT_EQ(r->heard[1].change.newValue.toString(), "b");
    n->removeObserver(r.get(), "name");
    n->setName("c");
    EXPECT_EQ(r->heard.size(), 2u);
    EXPECT_FALSE(n->hasObservers()); // unobserved sets are cheap again
}

// Automatic properties are announced on every set, through key-value coding even when the
// typed setter forgets to; a manual property only where its class announces it.
TEST(KeyValueObservingTest, AutomaticAndManualAnnouncementsByWayOfSetting) {
    // Typed runs the property's setter directly; Coded goes through setValueForKey, which may add
    // an announcement of its own.
    enum class Way { Typed, Coded };
    struct Case {
        const char* key;
        Way way;
        ns::Value value;
        int announcements;
        const char* why;
    };
    // Each case starts from a new node with name "a" and selectedIndex 0, so these two values are
    // the unchanged ones. The count is what an observer of that single key must hear.
    const Case cases[] = {
        {"name", Way::Typed, "a", 1, "an equal value is announced"},
        {"name", Way::Coded, "a", 1, "the setter's own announcement nests in the coded one"},
        {"name", Way::Coded, "b", 1, "a change is announced once"},
        {"label", Way::Coded, 2.0, 1, "coded sets of an automatic property announce for a silent setter"},
        {"frame", Way::Coded, cg::Rect{{0, 0}, {1, 1}}, 1, "dependents nest in the coded announcement"},
        {"selectedIndex", Way::Typed, 0, 0, "a manual property that guards stays silent when unchanged"},
        {"selectedIndex", Way::Typed, 3, 1, "and announces a change itself"},
        {"selectedIndex", Way::Coded, 0, 0, "coded sets of a manual property add no announcement"},
        {"selectedIndex", Way::Coded, 4, 1, "the class's own announcement is the only one"},
    };
    for (const Case& c : cases) {
        auto n = node("a");
        int heard = 0;
        auto token = n->observe(c.key, 0, [&](const QString&, ns::Object*, const ns::Change&) { ++heard; });
        if (c.way == Way::Coded) {
            n->setValueForKey(c.value, c.key);
        } else {
            // Reaches the typed setter by key, so one loop serves all properties without the
            // announcement that setValueForKey would add.
            const ns::PropertyInfo* p = n->classInfo().property(c.key);
            ASSERT_TRUE(p);
            p->set(*n, c.value);
        }
        EXPECT_EQ(heard, c.announcements) << c.key << ": " << c.why;
        // The value must have arrived in any case, also where no announcement was expected.
        EXPECT_TRUE(n->valueForKey(c.key).isEqual(c.value)) << c.key;
    }
    EXPECT_FALSE(KvoNode::staticClassInfo().property("selectedIndex")->automatic);
    EXPECT_TRUE(KvoNode::staticClassInfo().property("name")->automatic);
}

TEST(KeyValueObservingTest, ChainReattachesWhenAnIntermediateObjectIsReplaced) {
    auto root = node("root");
    auto middle = node("middle");
    auto leaf = node("leaf");
    root->setChild(middle);
    middle->setChild(leaf);
    std::vector<QString> seen;
    auto token = root->observe("child.child.name", ns::ObservingOptionNew,
                               [&](const QString& path, ns::Object* object, const ns::Change& c) {
                                   EXPECT_EQ(path, "child.child.name");
                                   EXPECT_EQ(object, root.get());
                                   // Nil gets its own text so that it cannot be mistaken for an
                                   // empty name.
                                   seen.push_back(c.newValue.isNil() ? "<nil>" : c.newValue.toString());
                               });
    leaf->setName("leaf2");
    auto otherLeaf = node("other leaf");
    middle->setChild(otherLeaf); // the last link changes: the path's value changes
    leaf->setName("ignored");    // no longer on the path
    auto otherMiddle = node("other middle");
    // Linked up before root knows otherMiddle, so attaching it below is one change of the path,
    // from "other leaf" straight to "deep".
    otherMiddle->setChild(node("deep"));
    root->setChild(otherMiddle); // the first link changes
    otherLeaf->setName("ignored too");
    otherMiddle->child()->setName("deep2");
    root->setChild(nullptr);
    // Seven edits follow the first rename or are it, but the two on detached leaves leave no
    // entry. Each replacement is heard once, with the value at the end of the new path.
    EXPECT_EQ(seen, (std::vector<QString>{"leaf2", "other leaf", "deep", "deep2", "<nil>"}));
    // Both nodes were on the path for a while and are still alive here; replacing them has to take
    // the observation off them.
    EXPECT_FALSE(middle->hasObservers());
    EXPECT_FALSE(otherMiddle->hasObservers());
}

TEST(KeyValueObservingTest, ChainReattachesWhenAWeakLinkDies) {
    auto root = node("root");
    auto buddy = node("buddy");
    root->setBuddy(buddy);
    auto r = std::make_shared<Recorder>();
    root->addObserver(r, "buddy.name", ns::ObservingOptionNew);
    buddy->setName("renamed");
    buddy.reset(); // the only owner goes: the path now ends at nil
    ASSERT_EQ(r->heard.size(), 2u);
    EXPECT_EQ(r->heard[0].change.newValue.toString(), "renamed");
    EXPECT_TRUE(r->heard[1].change.newValue.isNil());
    // The dictionary has an entry even for nil and marks it with a null value, so a reader can
    // tell nil from a value that was not asked for.
    EXPECT_TRUE(r->heard[1].change.dictionary().at("new").isNull());
    auto next = node("next");
    root->setBuddy(next);
    next->setName("next2");
    // Setting the new buddy is the third change and renaming it the fourth, which shows that the
    // path was attached again after it had ended at nil.
    ASSERT_EQ(r->heard.size(), 4u);
    EXPECT_EQ(r->heard[3].change.newValue.toString(), "next2");
}

TEST(KeyValueObservingTest, InitialPriorAndChangeDictionary) {
    auto n = node("a");
    std::vector<ns::Dictionary> seen;
    auto token = n->observe("name",
                            ns::ObservingOptionNew | ns::ObservingOptionOld | ns::ObservingOptionInitial |
                                ns::ObservingOptionPrior,
                            [&](const QString&, ns::Object*, const ns::Change& c) { seen.push_back(c.dictionary()); });
    n->setName("b");
    // A single set gives three calls: one at registration, one before the change and one after it.
    // Each carries just the values known at that point, so the first has no "old" and the second
    // no "new".
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].at("new").toString(), "a"); // initial
    EXPECT_FALSE(seen[0].count("old"));
    EXPECT_TRUE(seen[1].at("notificationIsPrior").toBool());
    EXPECT_EQ(seen[1].at("old").toString(), "a");
    EXPECT_FALSE(seen[1].count("new"));
    EXPECT_EQ(seen[2].at("kind").toInteger(), 1);
    EXPECT_EQ(seen[2].at("old").toString(), "a");
    EXPECT_EQ(seen[2].at("new").toString(), "b");
}

TEST(KeyValueObservingTest, ManualAnnouncementsNestAndNotifyWithoutAChange) {
    auto n = node("a");
    int calls = 0;
    auto token = n->observe("name", ns::ObservingOptionNew, [&](const QString&, ns::Object*, const ns::Change&) { ++calls; });
    // Two opening calls need two closing ones. After the first didChange one level is still open
    // and nothing is sent; the second closes it and sends one notification, although the name
    // never changed.
    n->willChangeValueForKey("name");
    n->willChangeValueForKey("name");
    n->didChangeValueForKey("name");
    EXPECT_EQ(calls, 0); // only the outermost pair notifies
    n->didChangeValueForKey("name");
    EXPECT_EQ(calls, 1);
    n->didChangeValueForKey("name"); // unmatched: nothing to announce
    EXPECT_EQ(calls, 1);
}

TEST(KeyValueObservingTest, DependentKeysAreAnnouncedTransitively) {
    auto n = node("a");
    std::vector<QString> seen;
    auto record = [&](const QString& path, ns::Object*, const ns::Change& c) {
        seen.push_back(path + "=" + c.newValue.description());
    };
    auto t1 = n->observe("height", ns::ObservingOptionNew, record);
    auto t2 = n->observe("area", ns::ObservingOptionNew, record);
    // One set of frame must reach both keys: height is 3, and area, which names only height as its
    // source, is 3 * 2 = 6.
    n->setFrame({{0, 0}, {2, 3}});
    EXPECT_EQ(seen, (std::vector<QString>{"height=3", "area=6"}));
}

// A key affected by a key path hears of a change at the path's end and of every object
// replaced along it, with the values before and after; only while it is observed.
TEST(KeyValueObservingTest, DependentKeysFollowKeyPaths) {
    auto root = node("root");
    auto first = node("first");
    root->setChild(first);
    std::vector<QString> seen;
    auto record = [&](const QString& path, ns::Object* object, const ns::Change& c) {
        EXPECT_EQ(object, root.get());
        seen.push_back(path + ":" + c.oldValue.toString() + ">" + c.newValue.toString());
    };
    const auto options = ns::ObservingOptionNew | ns::ObservingOptionOld;
    auto childName = root->observe("childName", options, record);
    // Has two routes for a change: its own "name" key and childName, which in turn follows
    // "child.name".
    auto title = root->observe("title", options, record); // through childName
    auto second = node("second");
    // The steps run in order and build on one another, so each starts from the graph the one
    // before it left behind.
    const struct {
        const char* what;
        std::function<void()> edit;
        std::vector<QString> heard;
    } steps[] = {
        {"the end of the path changes", [&] { first->setName("first2"); },
         {"childName:first>first2", "title:root/first>root/first2"}},
        {"the object along it is replaced", [&] { root->setChild(second); },
         {"childName:first2>second", "title:root/first2>root/second"}},
        {"the old object is off the path", [&] { first->setName("ignored"); }, {}},
        {"the new object is on it", [&] { second->setName("second2"); },
         {"childName:second>second2", "title:root/second>root/second2"}},
        {"the path ends early", [&] { root->setChild(nullptr); },
         {"childName:second2>-", "title:root/second2>root/-"}},
        {"an own key still counts", [&] { root->setName("r"); }, {"title:root/->r/-"}},
    };
    for (const auto& step : steps) {
        // Forgets what earlier steps reported, so every comparison covers one edit. An empty
        // expectation then means that nothing at all was sent.
        seen.clear();
        step.edit();
        EXPECT_EQ(seen, step.heard) << step.what;
    }
    // The last steps left root without a child; with first back in place both keys follow its name
    // again until childName is ended.
    root->setChild(first);
    childName->invalidate();
    seen.clear();
    first->setName("still heard through title");
    // title depends on childName, yet ending the observation of childName must not end the one
    // that title needs on the same path.
    EXPECT_EQ(seen.size(), 1u);
    title->invalidate();
    EXPECT_FALSE(first->hasObservers()); // the path is observed only while the key is
    EXPECT_FALSE(root->hasObservers());
    first->setName("nobody listens");
}

TEST(KeyValueObservingTest, DependentKeyPathHearsOfADyingObject) {
    auto root = node("root");
    auto buddy = node("buddy");
    root->setBuddy(buddy);
    std::vector<QString> seen;
    auto token = root->observe("buddyName", ns::ObservingOptionNew, [&](const QString&, ns::Object*, const ns::Change& c) {
        seen.push_back(c.newValue.toString());
    });
    buddy->setName("renamed");
    buddy.reset(); // the weak link's object goes: the key changes with it
    // The getter falls back to "-" once the weak link is empty, so the death shows up as an
    // ordinary new value.
    EXPECT_EQ(seen, (std::vector<QString>{"renamed", "-"}));
    auto next = node("next");
    root->setBuddy(next);
    next->setName("next2");
    EXPECT_EQ(seen, (std::vector<QString>{"renamed", "-", "next", "next2"}));
    root.reset(); // the observed object goes while its key is observed: nothing dangles
    next->setName("after");
    EXPECT_EQ(seen.size(), 4u);
    // next is still alive after root has gone, so what root's key had attached to it must have
    // been removed with root.
    EXPECT_FALSE(next->hasObservers());
    token.reset();
}

TEST(KeyValueObservingTest, CollectionChangesCarryKindIndexesAndElements) {
    auto n = node("a");
    // Done before observing, so the list already has an element and the later insertion at 0
    // pushes it back to index 1.
    n->insertItem("x", 0);
    std::vector<ns::Change> seen;
    auto token = n->observe("items", ns::ObservingOptionNew | ns::ObservingOptionOld,
                            [&](const QString&, ns::Object*, const ns::Change& c) { seen.push_back(c); });
    n->insertItem("y", 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, ns::KeyValueChange::Insertion);
    EXPECT_EQ(seen[0].indexes, (std::vector<std::size_t>{0}));
    // The change carries just the inserted element, not the whole list of "y" and "x". An
    // insertion replaces nothing, so there is no old value even though it was asked for.
    EXPECT_EQ(seen[0].newValue, ns::Value(ns::Array{"y"}));
    EXPECT_FALSE(seen[0].hasOldValue);
    EXPECT_EQ(seen[0].dictionary().at("indexes").toIndexSet(), ns::IndexSet{0});
}

TEST(KeyValueObservingTest, NoCallbackAfterObserverOrObservedObjectIsGone) {
    auto n = node("a");
    auto r = std::make_shared<Recorder>();
    n->addObserver(r, "name", ns::ObservingOptionNew);
    r.reset(); // gone without removing itself
    // With the observer gone, this set must not call it, and afterwards its registration must no
    // longer count.
    n->setName("b");
    EXPECT_FALSE(n->hasObservers());

    int calls = 0;
    auto token = n->observe("child.name", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++calls; });
    auto child = node("c");
    n->setChild(child);
    // Attaching the child takes the path from nil to "c", which is the one call expected in this
    // half of the test.
    EXPECT_EQ(calls, 1);
    n.reset(); // the observed object goes first
    child->setName("d");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(token->isValid());
    // The child outlives the object whose path ran through it, so the part of the observation
    // attached to the child has to be cleaned up too.
    EXPECT_FALSE(child->hasObservers());
    token.reset(); // ending an observation of a dead object is harmless
}

TEST(KeyValueObservingTest, ObserversMayRemoveOthersOrDestroyTheObjectWhileTold) {
    auto n = node("a");
    int firstCalls = 0, secondCalls = 0;
    std::shared_ptr<ns::Object::Observation> second;
    auto first = n->observe("name", 0, [&](const QString&, ns::Object*, const ns::Change&) {
        ++firstCalls;
        // Ends the second observation while the same change is being delivered. The second was
        // registered later and has not had its turn, so delivery must check each observation again
        // before calling it instead of trusting a list made beforehand.
        second.reset();
    });
    second = n->observe("name", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++secondCalls; });
    n->setName("b");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);

    // Watches the object's lifetime without prolonging it; a shared pointer here would keep n
    // alive and defeat the test.
    std::weak_ptr<KvoNode> weak = n;
    // The callback captures n by reference, so it releases the test's own pointer in the middle of
    // setName. The object has to last until the announcement has finished, and be gone right
    // after.
    auto killer = n->observe("name", 0, [&](const QString&, ns::Object*, const ns::Change&) { n.reset(); });
    n->setName("c"); // the last owner lets go while the change is announced
    EXPECT_TRUE(weak.expired());
}

TEST(KeyValueObservingTest, RemovingOneOfTwoRegistrationsKeepsTheOther) {
    auto n = node("a");
    auto r = std::make_shared<Recorder>();
    int c1 = 1, c2 = 2;
    n->addObserver(r, "name", 0, &c1);
    n->addObserver(r, "name", 0, &c2);
    // The registrations share observer and key and differ in context alone, so the context must
    // decide which one goes.
    n->removeObserver(r.get(), "name", &c1);
    n->setName("b");
    ASSERT_EQ(r->heard.size(), 1u);
    EXPECT_EQ(r->heard[0].context, &c2);
    // Without a key this removes whatever the observer still has on the object.
    n->removeObserver(r.get());
    n->setName("c");
    EXPECT_EQ(r->heard.size(), 1u);
}

TEST(BindingTest, PushesTransformedValuesAndReportsItsInfo) {
    auto source = node("source");
    auto target = node("target");
    source->setChild(node("x"));
    // NSIsNil turns the name "x" into false. visible starts out true, so the check that follows
    // shows that bind pushes the current value at once instead of waiting for a change.
    target->bind("visible", source, "child.name", {{ns::kValueTransformerNameBindingOption, "NSIsNil"}});
    EXPECT_FALSE(target->visible());
    source->setChild(nullptr);
    EXPECT_TRUE(target->visible());

    const auto info = target->infoForBinding("visible");
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->observedObject.lock(), source);
    EXPECT_EQ(info->keyPath, "child.name");
    EXPECT_EQ(info->options.at(ns::kValueTransformerNameBindingOption).toString(), "NSIsNil");
    EXPECT_FALSE(target->infoForBinding("name").has_value());

    target->unbind("visible");
    // If the binding were still active, the name "y" would make visible false again.
    source->setChild(node("y"));
    EXPECT_TRUE(target->visible());
    EXPECT_FALSE(target->infoForBinding("visible").has_value());
}

TEST(BindingTest, NullPlaceholderRebindingAndCustomTransformers) {
    // Registers a pair of functions under a name that bindings refer to in their options. The
    // second function undoes the first and is needed for writing back to the source.
    ns::ValueTransformer::setValueTransformer(
        ns::ValueTransformer::make([](const ns::Value& v) { return ns::Value(v.toDouble() * 2); },
                                   [](const ns::Value& v) { return ns::Value(v.toDouble() / 2); }),
        "Doubler");
    auto a = node("a");
    auto b = node("b");
    auto target = node("t");
    a->setFrame({{0, 0}, {1, 5}});
    b->setFrame({{0, 0}, {1, 7}});
    // The height 5 passes through Doubler and arrives as 10.
    target->bind("label", a, "height", {{ns::kValueTransformerNameBindingOption, "Doubler"}});
    EXPECT_DOUBLE_EQ(target->label(), 10);
    target->bind("label", b, "height"); // rebinding replaces
    // Must have no effect: a is no longer the source of label, so it stays at b's height of 7, now
    // without doubling.
    a->setFrame({{0, 0}, {1, 100}});
    EXPECT_DOUBLE_EQ(target->label(), 7);

    // a has no child, so the path gives nil and the placeholder is stored in its stead.
    target->bind("name", a, "child.name", {{ns::kNullPlaceholderBindingOption, "none"}});
    EXPECT_EQ(target->name(), "none");

    target->bind("label", a, "label", {{ns::kValueTransformerNameBindingOption, "Doubler"}});
    // The way back uses the second function: 8 / 2 = 4 is stored in a.
    target->setValueThroughBinding(8.0, "label"); // reverse-transformed onto the source
    EXPECT_DOUBLE_EQ(a->label(), 4);

    a.reset(); // a bound source going away ends its bindings quietly
    // The binding's description stays on the target, but its source pointer is empty, so callers
    // must check lock() before using it.
    EXPECT_TRUE(target->infoForBinding("name").has_value());
    EXPECT_FALSE(target->infoForBinding("name")->observedObject.lock());
    target.reset(); // and so does the bound object
    b->setFrame({{0, 0}, {1, 1}});
    // label moved on from b to a earlier, so nothing may be left registered on b.
    EXPECT_FALSE(b->hasObservers());
}

} // namespace

namespace {

// Random edits of a small object graph (strong child links that cannot form cycles, weak buddy
// links, objects dropped) under random observations of chained key paths. After every edit,
// each observation whose value changed must have been told, with the new value.
TEST(KeyValueObservingTest, RandomGraphEditsNeverMissAChange) {
    // One observation with the value last read from its path and what its callback reported in the
    // current step. root is weak, so watching a node does not keep it alive. token comes last and
    // is therefore destroyed first, which ends the observation before the fields its callback
    // writes to are gone.
    struct Watch {
        std::weak_ptr<KvoNode> root;
        QString path;
        ns::Value previous;
        bool told = false;
        ns::Value told_value;
        std::shared_ptr<ns::Object::Observation> token;
    };
    const QStringList links{"child", "buddy"};
    for (unsigned seed : {1u, 7u, 42u}) {
        std::uint64_t state = seed;
        // A small generator whose sequence depends on the seed alone, so a failure named by seed
        // and step can be repeated. The multiplication wraps at 64 bits, which is well defined for
        // unsigned numbers; the low bits, the weakest ones, are shifted away. n must not be 0.
        auto next = [&](unsigned n) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return unsigned((state >> 33) % n);
        };
        constexpr unsigned kNodes = 6;
        std::vector<std::shared_ptr<KvoNode>> pool;
        for (unsigned i = 0; i < kNodes; ++i)
            pool.push_back(node(QString::number(i)));
        // Held by pointer because each callback keeps the address of its Watch, which must stay
        // put while the vector grows or loses elements.
        std::vector<std::unique_ptr<Watch>> watches;
        int changes = 0;
        for (int step = 0; step < 3000; ++step) {
            for (auto& w : watches)
                w->told = false;
            const unsigned i = next(kNodes), j = next(kNodes);
            // The draw sets the mix: of ten numbers three rename, two each set a child or a buddy,
            // and one each replaces a node, adds a watch or removes one.
            switch (next(10)) {
            case 0:
            case 1:
            // With just three names, sets to an equal value and different nodes of the same name
            // come up often.
            case 2: pool[i]->setName(QStringLiteral("n%1").arg(next(3))); break;
            case 3:
            // A child comes from a higher slot than its owner: 1 may own 4, while drawing 4 and
            // then 1 clears the child of 4. Replaced nodes keep to this order too, so no ring of
            // owners can arise.
            case 4: pool[i]->setChild(i < j ? pool[j] : nullptr); break; // no cycles of owners
            case 5:
            case 6: pool[i]->setBuddy(pool[j]); break;
            // The old node lives on if another node has it as its child. Otherwise it dies here,
            // which empties buddy links and ends the observations on it.
            case 7: pool[i] = node(QStringLiteral("fresh%1").arg(step)); break; // the old one may die
            case 8: {
                auto w = std::make_unique<Watch>();
                QStringList keys;
                // Puts zero to two links before the name, so paths range from "name" to ones like
                // "child.buddy.name".
                for (unsigned k = 0, n = next(3); k < n; ++k)
                    keys << links[int(next(2))];
                keys << "name";
                w->root = pool[i];
                w->path = keys.join('.');
                // Read before observing, so the first comparison has a starting value; adding the
                // watch is itself no change.
                w->previous = pool[i]->valueForKeyPath(w->path);
                Watch* raw = w.get();
                w->token = pool[i]->observe(w->path, ns::ObservingOptionNew,
                                            [raw](const QString&, ns::Object*, const ns::Change& c) {
                                                raw->told = true;
                                                raw->told_value = c.newValue;
                                            });
                watches.push_back(std::move(w));
                break;
            }
            case 9:
                // Leaves at least eight watches in place once there are that many, so later edits
                // still have observers to reach.
                if (watches.size() > 8)
                    watches.erase(watches.begin() + next(unsigned(watches.size())));
                break;
            }
            for (auto& w : watches) {
                // A watch whose root has died stays in the list but has no value to compare any
                // more.
                std::shared_ptr<KvoNode> root = w->root.lock();
                if (!root)
                    continue;
                const ns::Value now = root->valueForKeyPath(w->path);
                // Checks one direction: a changed value must have been told. Being told without a
                // change is allowed, since setters announce equal values as well.
                if (!now.isEqual(w->previous)) {
                    ++changes;
                    EXPECT_TRUE(w->told) << "seed " << seed << " step " << step << " " << w->path.toStdString();
                    // Later calls in a step overwrite earlier ones, so the last one has to carry
                    // the final value.
                    EXPECT_TRUE(w->told_value.isEqual(now)) << "seed " << seed << " step " << step;
                }
                w->previous = now;
            }
        }
        // Keeps the test from passing for lack of work: with few visible changes the checks above
        // would hardly run.
        EXPECT_GT(changes, 300) << "seed " << seed << ": the edits hardly reached the observed paths";
        // The observations end before the graph is taken apart, so the clearing of links below is
        // not reported to anyone.
        watches.clear();
        for (auto& n : pool)
            n->setChild(nullptr);
    }
}

} // namespace
