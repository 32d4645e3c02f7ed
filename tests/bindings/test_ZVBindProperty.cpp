/*
 * Covers one named value, its records and the key path helpers beneath them. The helper,
 * identifier and factory tests work on bare objects, while the others bind real layers or keyframe
 * attributes through the shared fixture. These change the named value or an owner and check that
 * the other side follows, that each step can be undone, and that refused calls leave no record
 * behind. Several place endEvent between steps, because that decides what a single undo reverts.
 */
#include "BindingsTestSupport.h"

#include "bindings/ZVBindOwner.h"
#include "platform/ns/NotificationCenter.h"

namespace bindingstest {


struct SplitCase {
    const char* keypath;
    const char* key;
    std::int64_t index; // ns::NotFound: not split
};

class KeypathSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(KeypathSplit, SplitsOnlyBeforeADigitsSuffix) {
    const SplitCase c = GetParam();
    // Starting from NotFound means that the rows without a split pass whether the call writes that
    // value or leaves the variable alone.
    std::int64_t index = ns::NotFound;
    EXPECT_EQ(ZVBindProperty::separatedFromIndexedKeypath(QString::fromUtf8(c.keypath), &index), QString::fromUtf8(c.key));
    EXPECT_EQ(index, c.index);
}

// A split needs an underscore with text before it and nothing but digits after it, and the last
// underscore counts: "my_color_3" gives "my_color" and 3. "_4" stays whole because no key would be
// left, and "color_1x" because its suffix is not a pure number.
INSTANTIATE_TEST_SUITE_P(Keypaths, KeypathSplit,
                         ::testing::Values(SplitCase{"fillColor", "fillColor", ns::NotFound},
                                           SplitCase{"fillColor_2", "fillColor", 2},
                                           SplitCase{"fillColor_0", "fillColor", 0},
                                           // A key path with "_" of its own keeps it.
                                           SplitCase{"my_color", "my_color", ns::NotFound},
                                           SplitCase{"my_color_3", "my_color", 3},
                                           SplitCase{"a_b_c", "a_b_c", ns::NotFound},
                                           SplitCase{"color_", "color_", ns::NotFound},
                                           SplitCase{"_4", "_4", ns::NotFound},
                                           SplitCase{"color_1x", "color_1x", ns::NotFound}));

// This is the reverse of the split above: index 2 gives "fillColor_2", which the splitter takes
// apart into the same key and index. NotFound stands for a key path without an index in both
// directions.
TEST(IndexedKeypath, NotFoundLeavesTheKeypath) {
    EXPECT_EQ(ZVBindProperty::indexedKeypath(QStringLiteral("fillColor"), ns::NotFound), QStringLiteral("fillColor"));
    EXPECT_EQ(ZVBindProperty::indexedKeypath(QStringLiteral("fillColor"), 2), QStringLiteral("fillColor_2"));
}

TEST(BindPropertyIdentity, IdentifierIsMadeOnceWithItsPrefix) {
    auto p = ZVBindProperty::bindPropertyWithBindType(ZVBindTypeColor, ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    const QString id = p->uniqueIdentifier();
    EXPECT_TRUE(id.startsWith(QStringLiteral("bp")));
    // The length is the two characters of the prefix plus 36 more, and the next check wants those
    // 36 to be unchanged by upper-casing. The last one asks again, since records find their way
    // back through an identifier that must not change between calls.
    EXPECT_EQ(id.size(), 38);
    EXPECT_EQ(id.mid(2), id.mid(2).toUpper());
    EXPECT_EQ(p->uniqueIdentifier(), id);
}

TEST(BindedObjectFactory, RefusesOwnersThatCannotBeBound) {
    // A container is an object too, but not one whose keys can be bound, so the factory gives null
    // and no half-usable record.
    auto plain = std::make_shared<ZVBindContainer>();
    EXPECT_EQ(ZVBindedObject::bindedObjectWithUniqueId(QStringLiteral("x"), QStringLiteral("fillColor"), plain), nullptr);
}

using BindProperty = BindingTest;

TEST_F(BindProperty, BindingGivesTheOwnerTheValueAndUndoRestoresItsOwn) {
    auto a = addLayer(QStringLiteral("pA"), rgb(0, 1, 0));
    // Setting up the layer and adding the colour are each closed off first, so the single undo
    // below reverts the binding and leaves the named colour in the container.
    endEvent();
    auto red = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    endEvent();
    ASSERT_TRUE(red->setBindedObjectWithOwner(a, QStringLiteral("fillColor")));
    EXPECT_EQ(a->fillColor(), rgb(1, 0, 0));
    EXPECT_EQ(a->bindPropertyForKeypath(QStringLiteral("fillColor")).toObject(), red);
    ASSERT_EQ(red->bindedObjects().size(), 1u);
    EXPECT_EQ(red->bindedObjects()[0]->keypaths(), std::set<QString>{QStringLiteral("fillColor")});

    undo(); // the first binding is one undo step that gives the layer its green back
    EXPECT_EQ(a->fillColor(), rgb(0, 1, 0));
    EXPECT_TRUE(a->bindPropertyForKeypath(QStringLiteral("fillColor")).isNil());
    EXPECT_TRUE(red->bindedObjects().empty());

    redo();
    EXPECT_EQ(a->fillColor(), rgb(1, 0, 0));
    EXPECT_EQ(a->bindPropertyForKeypath(QStringLiteral("fillColor")).toObject(), red);
}

TEST_F(BindProperty, RefusesOwnersWithoutIdentifierOrKeyPathsTheyDoNotHave) {
    auto red = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    // The refusals cover a null owner, an owner of a kind that cannot be bound, and a layer that
    // lacks the key. Each returns false before anything is recorded, as the empty list at the end
    // confirms.
    EXPECT_FALSE(red->setBindedObjectWithOwner(nullptr, QStringLiteral("fillColor")));
    EXPECT_FALSE(red->setBindedObjectWithOwner(container, QStringLiteral("fillColor")));
    EXPECT_FALSE(red->setBindedObjectWithOwner(layer, QStringLiteral("noSuchKey")));
    EXPECT_TRUE(red->bindedObjects().empty());
}

TEST_F(BindProperty, ValueReachesEveryOwnerWithOneNotification) {
    auto a = addLayer(QStringLiteral("pA"), rgb(0, 1, 0));
    auto b = addLayer(QStringLiteral("pB"), rgb(0, 0, 1));
    auto named = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    EXPECT_TRUE(named->setBindedObjectWithOwner(a, QStringLiteral("fillColor")));
    EXPECT_EQ(a->fillColor(), rgb(1, 0, 0));
    // Values flow from the named colour to a new owner and not back: b gives up its own blue, and
    // a stays red.
    EXPECT_TRUE(named->setBindedObjectWithOwner(b, QStringLiteral("fillColor")));
    EXPECT_EQ(a->fillColor(), rgb(1, 0, 0));
    EXPECT_EQ(named->bindedObjects().size(), 2u);
    endEvent();

    PostedNotifications posted(kZVBindValueChangedNotification);
    named->setObject(ns::Value(rgb(0.5, 0.5, 0)));
    EXPECT_EQ(a->fillColor(), rgb(0.5, 0.5, 0));
    EXPECT_EQ(b->fillColor(), rgb(0.5, 0.5, 0));
    // Both owners were written, yet one notification was posted. It counts changes of the named
    // value, not the owners reached.
    ASSERT_EQ(posted.posted.size(), 1u);
    EXPECT_EQ(posted.posted[0].object.toObject(), named);

    // An equal value pushes and posts nothing.
    named->setObject(ns::Value(rgb(0.5, 0.5, 0)));
    EXPECT_EQ(posted.posted.size(), 1u);

    // A change on one owner reaches the value and the other owner.
    endEvent();
    a->setFillColor(rgb(0, 0, 0));
    EXPECT_EQ(named->object().toColor(), rgb(0, 0, 0));
    EXPECT_EQ(b->fillColor(), rgb(0, 0, 0));
    EXPECT_EQ(posted.posted.size(), 2u);
    // Undoing the named value's change gives every owner the value before it.
    undo();
    // The value goes back to red and not to (0.5, 0.5, 0). The black that came in through a's
    // setter made no undo step of its own, so the step undone is the setObject call before it,
    // which had replaced red.
    EXPECT_EQ(named->object().toColor(), rgb(1, 0, 0));
    EXPECT_EQ(a->fillColor(), rgb(1, 0, 0));
    EXPECT_EQ(b->fillColor(), rgb(1, 0, 0));
}

TEST_F(BindProperty, RebindingMovesTheKeyPathAndUndoBringsTheFirstValueBack) {
    auto a = addLayer(QStringLiteral("pA"), rgb(0, 1, 0));
    auto first = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    auto second = container->addColor(ns::Value(rgb(0, 0, 1)), QStringLiteral("color1"));
    first->setBindedObjectWithOwner(a, QStringLiteral("fillColor"));
    endEvent();
    // A key path follows one named value at a time. Binding it to second also takes the record
    // away from first; otherwise both would go on writing to the same fill.
    second->setBindedObjectWithOwner(a, QStringLiteral("fillColor"));
    EXPECT_TRUE(first->bindedObjects().empty());
    EXPECT_EQ(a->bindPropertyForKeypath(QStringLiteral("fillColor")).toObject(), second);
    EXPECT_EQ(a->fillColor(), rgb(0, 0, 1));
    // The first value no longer follows the layer.
    endEvent();
    a->setFillColor(rgb(1, 1, 0));
    EXPECT_EQ(first->object().toColor(), rgb(1, 0, 0));
    EXPECT_EQ(second->object().toColor(), rgb(1, 1, 0));
    // The step undone is the whole rebinding. The layer returns to first and takes its red again,
    // and the yellow set in between is lost.
    undo();
    EXPECT_EQ(a->bindPropertyForKeypath(QStringLiteral("fillColor")).toObject(), first);
    EXPECT_EQ(a->fillColor(), rgb(1, 0, 0));
    ASSERT_EQ(first->bindedObjects().size(), 1u);
}

TEST_F(BindProperty, RemovingABindingIsUndoable) {
    auto a = addLayer(QStringLiteral("pA"), rgb(0, 1, 0));
    auto named = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    named->setBindedObjectWithOwner(a, QStringLiteral("fillColor"));
    endEvent();
    // Nothing is bound under strokeColor, so the call reports false and leaves the fillColor
    // binding in place for the next call to remove.
    EXPECT_FALSE(named->removeBindOwner(a, QStringLiteral("strokeColor")));
    ASSERT_TRUE(named->removeBindOwner(a, QStringLiteral("fillColor")));
    EXPECT_TRUE(a->bindPropertyForKeypath(QStringLiteral("fillColor")).isNil());
    EXPECT_EQ(a->fillColor(), rgb(1, 0, 0)); // the owner keeps its value
    undo();
    EXPECT_EQ(a->bindPropertyForKeypath(QStringLiteral("fillColor")).toObject(), named);
}

TEST_F(BindProperty, StreamsDoNotKeepDeletedOwnersAlive) {
    auto named = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    std::weak_ptr<ZVPathGroup> weak;
    {
        auto a = addLayer(QStringLiteral("pA"), rgb(0, 1, 0));
        named->setBindedObjectWithOwner(a, QStringLiteral("fillColor"));
        weak = a;
        // The layer is held by the canvas's lookup, its roots, the resolver's list and possibly
        // the layer tree. Each of these has to let go before the weak pointer can say anything
        // about the binding.
        canvas->layersById.clear();
        canvas->roots.clear();
        resolver->layers.clear();
        canvas->root->setSublayers({});
    }
    // Recorded undo actions can hold the layer as well, so they are dropped before the check. If
    // it were still alive after that, the binding's own subscription would be the likely holder.
    canvas->undo->removeAllActions();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(named->activeSubscriptionCount(), 0u);
    named->setObject(ns::Value(rgb(0, 0, 0))); // a record without owner is skipped
}

TEST_F(BindProperty, KeytimeValuesBindAtTheirIndex) {
    auto a = keyframes(QStringLiteral("fillColor"), {0, 1, 2},
                       {ns::Value(rgb(0, 0, 0)), ns::Value(rgb(0, 1, 0)), ns::Value(rgb(0, 0, 1))});
    auto named = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    // Index 1 addresses values()[1] alone, so the black at index 0 stays. With three keytimes the
    // valid indexes run from 0 to 2, which is why 3 is refused further down.
    ASSERT_TRUE(named->setBindedObjectWithOwner(a, QStringLiteral("fillColor"), 1));
    EXPECT_EQ(a->values()[1].toColor(), rgb(1, 0, 0));
    EXPECT_EQ(a->values()[0].toColor(), rgb(0, 0, 0));
    EXPECT_TRUE(named->bindedObjects()[0]->isIndexedKeypath());
    // No keytime 3: refused.
    EXPECT_FALSE(named->setBindedObjectWithOwner(a, QStringLiteral("fillColor"), 3));
    named->setObject(ns::Value(rgb(1, 1, 1)));
    EXPECT_EQ(a->values()[1].toColor(), rgb(1, 1, 1));
}

TEST_F(BindProperty, RecordDropsKeypathsPastTheOwnersKeytimes) {
    auto a = keyframes(QStringLiteral("fillColor"), {0, 2}, {ns::Value(rgb(0, 0, 0)), ns::Value(rgb(0, 1, 0))});
    auto record = std::make_shared<ZVBindedObject>();
    record->setKeypaths({QStringLiteral("fillColor_0"), QStringLiteral("fillColor_1"), QStringLiteral("fillColor_2")});
    // Setting the owner is what trims the set. Two keytimes allow the indexes 0 and 1, so
    // "fillColor_2" goes. The suffix is a position and not a time: that a keytime lies at time 2
    // does not save it.
    record->_setOwner(a);
    EXPECT_EQ(record->keypaths(), (std::set<QString>{QStringLiteral("fillColor_0"), QStringLiteral("fillColor_1")}));
}

} // namespace bindingstest
