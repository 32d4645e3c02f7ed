/*
 * Exercises a container of named colours and gradients as a whole: adding and removing with undo,
 * listing by kind, shifting keytime bindings, archiving, connecting again after a read, and
 * pasting copies. A typical test adds a named colour, binds it to a layer or keyframe attribute,
 * closes the event, makes a change and compares the container's list, the colour's records and the
 * owner's own map. Decoded records name their owners by identifier only, so the tests that connect
 * a decoded container set its delegate before they call setReadyAndSetupBindings.
 */
#include "BindingsTestSupport.h"

#include "document/ZVDocumentOptions.h"
#include "foundation/KeyedArchiveHelpers.h"
#include "platform/ns/NotificationCenter.h"

namespace bindingstest {

using BindContainer = BindingTest;

TEST_F(BindContainer, AddingIsUndoableAndUndoRedoPostRemovalAndInsertion) {
    PostedNotifications removedPosts(kZVBindPropertyRemovedNotification);
    PostedNotifications addedPosts(kZVBindPropertyAddedNotification);
    // A string is not a colour, so the call returns null and adds nothing: the list checked below
    // holds just first and second.
    EXPECT_EQ(container->addColor(ns::Value(QStringLiteral("red")), QStringLiteral("x")), nullptr);
    auto first = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    // Ending the event here puts the two additions into separate undo steps, so the undo below
    // takes out second and leaves first.
    endEvent();
    auto second = container->addColor(ns::Value(rgb(0, 1, 0)), QStringLiteral("color1"));
    EXPECT_EQ(container->colorBindings(), (ZVBindContainer::List{first, second}));
    EXPECT_EQ(first->owner(), container);
    EXPECT_EQ(first->undoManager(), canvas->undo);
    // A direct add posts nothing. The added notification comes once, later, when redo puts the
    // entry back.
    EXPECT_TRUE(addedPosts.posted.empty());
    undo();
    EXPECT_EQ(container->colorBindings(), ZVBindContainer::List{first});
    ASSERT_EQ(removedPosts.posted.size(), 1u);
    EXPECT_EQ(removedPosts.posted[0].object.toObject(), second);
    redo();
    EXPECT_EQ(container->colorBindings(), (ZVBindContainer::List{first, second}));
    ASSERT_EQ(addedPosts.posted.size(), 1u);
}

TEST_F(BindContainer, RemovalKeepsOwnersValuesAndUndoBindsThemAgain) {
    auto a = addLayer(QStringLiteral("pA"), rgb(0, 1, 0));
    auto b = addLayer(QStringLiteral("pB"), rgb(0, 1, 0));
    auto named = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    named->setBindedObjectWithOwner(a, QStringLiteral("fillColor"));
    named->setBindedObjectWithOwner(b, QStringLiteral("borderColor"));
    endEvent();
    // Removal takes the colour off the list and clears the entry in both layers' maps, but what
    // was already written stays: a keeps the red it got from the binding and does not return to
    // its first green.
    container->removeBindProperty(named);
    EXPECT_TRUE(container->colorBindings().empty());
    EXPECT_EQ(a->fillColor(), rgb(1, 0, 0));
    EXPECT_TRUE(a->bindingObjects().empty());
    EXPECT_TRUE(b->bindingObjects().empty());
    // No longer bound: a change of the layer stays there.
    endEvent();
    a->setFillColor(rgb(0, 0, 0));
    EXPECT_EQ(named->object().toColor(), rgb(1, 0, 0));
    // One undo is enough to bring the removed colour back, so the plain setFillColor above added
    // no undo step of its own.
    undo();
    ASSERT_EQ(container->colorBindings(), ZVBindContainer::List{named});
    EXPECT_EQ(a->bindPropertyForKeypath(QStringLiteral("fillColor")).toObject(), named);
    EXPECT_EQ(b->bindPropertyForKeypath(QStringLiteral("borderColor")).toObject(), named);
    // The new blue has to arrive at b's border, which shows that undo rebuilt the working
    // connection and not merely the map entries checked before.
    named->setObject(ns::Value(rgb(0, 0, 1)));
    EXPECT_EQ(b->borderColor(), rgb(0, 0, 1));
}

TEST_F(BindContainer, EnumerationByKindAndLookupByIdentifier) {
    auto c1 = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    auto c2 = container->addColor(ns::Value(rgb(0, 1, 0)), QStringLiteral("color1"));
    auto g = ZVBindProperty::bindPropertyWithBindType(ZVBindTypeGradient, ns::Value(), QStringLiteral("gradient"));
    // The gradient goes in as a whole list through the setter, and its value is nil; walking and
    // looking up do not depend on a value being there.
    container->setGradientBindings({g});
    struct Case {
        std::int32_t type;
        QStringList names;
    };
    // Type 0 walks colours first and gradients after them, type 1 gives the colours and type 3 the
    // gradients. For type 2 the container has nothing, so the callback never runs and seen stays
    // empty.
    for (const Case& c : {Case{0, {"color", "color1", "gradient"}}, Case{1, {"color", "color1"}}, Case{3, {"gradient"}},
                          Case{2, {}}}) {
        QStringList seen;
        container->enumerateBindPropertiesForType(c.type, [&](const std::shared_ptr<ZVBindProperty>& p, bool&) {
            seen << p->name();
        });
        EXPECT_EQ(seen, c.names) << c.type;
    }
    QStringList first;
    container->enumerateBindPropertiesForType(0, [&](const std::shared_ptr<ZVBindProperty>& p, bool& stop) {
        first << p->name();
        // Setting stop ends the walk after the current entry, so first holds "color" alone
        // although three entries would match type 0.
        stop = true;
    });
    EXPECT_EQ(first, QStringList{"color"});
    EXPECT_EQ(container->bindPropertyForUniqueId(c2->uniqueIdentifier()), c2);
    EXPECT_EQ(container->bindPropertyForUniqueId(QStringLiteral("bpX")), nullptr);
    // The shared name service counts the container's names.
    EXPECT_EQ(PMGlobalHelper::sharedInstance().sharedVarNameForCurrentBindContainer(std::nullopt, 1), QStringLiteral("color2"));
    EXPECT_EQ(*container->bindArrayOfType(1), (ZVBindContainer::List{c1, c2}));
    // The result is a pointer, and a kind without a list gives null rather than an empty list.
    // Callers have to test it before they dereference it, whereas the walk above simply visits
    // nothing for the same type.
    EXPECT_EQ(container->bindArrayOfType(2), nullptr);
}

// Describes one edit of an attribute with four keytimes, indexes 0 to 3. The field at is the index
// inserted or removed, and the two lists hold the bound indexes before and after the edit, in
// ascending order because they are compared element by element.
struct ShiftCase {
    const char* name;
    bool insert;
    std::int64_t at;
    std::vector<std::int64_t> boundBefore;
    std::vector<std::int64_t> boundAfter;
};

class BindContainerShifts : public BindingTest, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(BindContainerShifts, KeytimeBindingsMoveWithTheirKeytimesAndUndoRestoresThem) {
    const ShiftCase c = GetParam();
    auto a = keyframes(QStringLiteral("fillColor"), {0, 1, 2, 3},
                       {ns::Value(rgb(0, 0, 0)), ns::Value(rgb(0, 0, 0.1)), ns::Value(rgb(0, 0, 0.2)),
                        ns::Value(rgb(0, 0, 0.3))});
    auto named = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    for (std::int64_t i : c.boundBefore)
        named->setBindedObjectWithOwner(a, QStringLiteral("fillColor"), i);
    // The bindings are closed off as a step of their own, so the undo further down reverts only
    // the insertion or removal.
    endEvent();
    // Collects the bound indexes twice, from the owner's map and from the colour's records, and
    // demands that both agree. A shift has to rewrite both sides; if one were missed, the colour
    // would write to one keytime while the owner reported another.
    auto boundIndexes = [&] {
        std::vector<std::int64_t> out;
        for (const auto& [keypath, v] : a->bindingObjects()) {
            std::int64_t i = ns::NotFound;
            ZVBindProperty::separatedFromIndexedKeypath(keypath, &i);
            EXPECT_EQ(v.toObject(), named);
            out.push_back(i);
        }
        std::vector<std::int64_t> rec;
        for (const auto& r : named->bindedObjects())
            for (const QString& k : r->keypaths()) {
                std::int64_t i = ns::NotFound;
                ZVBindProperty::separatedFromIndexedKeypath(k, &i);
                rec.push_back(i);
            }
        // Key paths sit in each record's set in text order and the records come in list order, so
        // the numbers are sorted before the comparison.
        std::sort(rec.begin(), rec.end());
        EXPECT_EQ(rec, out) << "records and map disagree";
        return out;
    };
    // The new time falls halfway between two neighbours. For at = 2 it is 0.5 + 2 - 1 = 1.5,
    // between keytimes 1 and 2, which makes 2 the right index for it and moves the old 2 and 3 up
    // by one.
    if (c.insert)
        a->insertNewTime(0.5 + double(c.at) - 1, ns::Value(rgb(0, 1, 0)), c.at);
    else
        a->removeKeytimeAtIndex(c.at);
    EXPECT_EQ(boundIndexes(), c.boundAfter);
    // The bound entries must still be red, which shows that each value moved together with its
    // index. In the insert cases the new entry is green, so it cannot be mistaken for a bound one.
    for (std::int64_t i : c.boundAfter)
        EXPECT_EQ(a->values()[std::size_t(i)].toColor(), rgb(1, 0, 0));
    undo();
    EXPECT_EQ(boundIndexes(), c.boundBefore);
    // The fresh colour has to reach the restored indexes, so undo must bring back the connections
    // as well as the lists.
    named->setObject(ns::Value(rgb(0, 1, 1)));
    for (std::int64_t i : c.boundBefore)
        EXPECT_EQ(a->values()[std::size_t(i)].toColor(), rgb(0, 1, 1)) << i;
}

// RemoveBound drops keytime 1 with its binding while the binding at 2 slides down to 1, so {1, 2}
// becomes {1}. InsertAt covers the boundary: inserting exactly at a bound index pushes that
// binding up, from 2 to 3. InsertAbove shows that a binding below the edit stays where it is.
INSTANTIATE_TEST_SUITE_P(
    Keytimes, BindContainerShifts,
    ::testing::Values(ShiftCase{"InsertBelow", true, 1, {2, 3}, {3, 4}}, ShiftCase{"InsertAt", true, 2, {2}, {3}},
                      ShiftCase{"InsertAbove", true, 3, {1}, {1}},
                      ShiftCase{"RemoveBound", false, 1, {1, 2}, {1}},
                      ShiftCase{"RemoveBelow", false, 1, {0, 3}, {0, 2}},
                      ShiftCase{"RemoveFirst", false, 0, {0}, {}}),
    [](const ::testing::TestParamInfo<ShiftCase>& info) { return std::string(info.param.name); });

TEST_F(BindContainer, ArchiveReadsBackExactlyUnderItsKeys) {
    auto a = addLayer(QStringLiteral("pA"), rgb(0, 1, 0));
    auto k = keyframes(QStringLiteral("fillColor"), {0, 1, 2},
                       {ns::Value(rgb(0, 0, 0)), ns::Value(rgb(0, 1, 0)), ns::Value(rgb(0, 0, 1))});
    // These components are exact in binary, even in single precision, so the decoded colour can be
    // compared for plain equality.
    auto named = container->addColor(ns::Value(cg::Color::colorWithSRGBRed(0.25, 0.5, 0.75, 0.5)), QStringLiteral("brand"));
    named->setBindedObjectWithOwner(a, QStringLiteral("fillColor"));
    named->setBindedObjectWithOwner(k, QStringLiteral("fillColor"), 2);
    container->addColor(ns::Value(rgb(0, 0, 0)), QStringLiteral("color"));

    auto back = roundTrip(container);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->colorBindings().size(), 2u);
    const auto& p = back->colorBindings()[0];
    EXPECT_EQ(p->name(), QStringLiteral("brand"));
    EXPECT_EQ(p->uniqueIdentifier(), named->uniqueIdentifier());
    EXPECT_EQ(p->object().toColor(), named->object().toColor());
    EXPECT_EQ(p->bindType(), ZVBindTypeColor);
    ASSERT_EQ(p->bindedObjects().size(), 2u);
    // Records are gathered by owner identifier so that the checks do not depend on their order.
    // Each entry holds the owner type, 0 for the layer and 1 for the attribute, and the key paths;
    // the attribute's path carries its keytime index, as in "fillColor_2".
    std::map<QString, std::pair<std::int32_t, std::set<QString>>> records;
    for (const auto& r : p->bindedObjects()) {
        // The archive holds the owner's identifier and not the owner, so this stays null until a
        // delegate resolves the record.
        EXPECT_EQ(r->owner(), nullptr);
        records[r->uniqueId()] = {r->ownerType(), r->keypaths()};
    }
    EXPECT_EQ(records[QStringLiteral("pA")], (std::pair<std::int32_t, std::set<QString>>{0, {"fillColor"}}));
    EXPECT_EQ(records[k->uniqueIdentifier()], (std::pair<std::int32_t, std::set<QString>>{1, {"fillColor_2"}}));
    EXPECT_TRUE(back->gradientBindings().empty());

    // The document options keep the container under "ZVBindContainerKey".
    auto options = ZVDocumentOptions::make();
    options->setBindContainer(container);
    auto optionsBack = roundTrip(options);
    ASSERT_TRUE(optionsBack);
    auto c2 = std::dynamic_pointer_cast<ZVBindContainer>(optionsBack->bindContainer());
    ASSERT_TRUE(c2);
    EXPECT_EQ(c2->colorBindings().size(), 2u);
}

TEST_F(BindContainer, ArchiveOfAnotherShapeIsRefused) {
    // A record whose key paths are not a set of strings, and a list that holds a gradient
    // among the colours, fail the archive instead of reading half of it.
    auto named = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    auto gradient = ZVBindProperty::bindPropertyWithBindType(ZVBindTypeGradient, ns::Value(), QStringLiteral("g"));
    auto wrong = std::make_shared<ZVBindContainer>();
    // The setter takes the mixed list without complaint. The mismatch comes to light when the
    // archive is read, and then the whole result is null, not a container with the one good colour
    // in it.
    wrong->setColorBindings({named, gradient});
    ns::Error error;
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(wrong));
    EXPECT_EQ(ns::KeyedUnarchiver::unarchiveObjectWithData(data, &error), nullptr);
    EXPECT_FALSE(error.description.isEmpty());
    // A named colour that holds no colour is refused as well.
    auto odd = std::make_shared<ZVBindContainer>();
    // Kind and value disagree: the type says colour while the object is the number 3.0. A check of
    // the type alone would let this entry through.
    odd->setColorBindings({ZVBindProperty::bindPropertyWithBindType(ZVBindTypeColor, ns::Value(3.0), QStringLiteral("n"))});
    EXPECT_EQ(ns::KeyedUnarchiver::unarchiveObjectWithData(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(odd))),
              nullptr);
}

TEST_F(BindContainer, ReadingConnectsOwnersDropsTheMissingAndKeepsSavedColours) {
    auto a = addLayer(QStringLiteral("pA"), rgb(0, 1, 0));
    auto b = addLayer(QStringLiteral("pB"), rgb(0, 1, 0));
    auto gone = addLayer(QStringLiteral("pGone"), rgb(0, 1, 0));
    auto named = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    for (auto& owner : {a, b, gone})
        named->setBindedObjectWithOwner(owner, QStringLiteral("fillColor"));
    auto read = roundTrip(container);
    ASSERT_TRUE(read);
    // The file's layers as read: bound keys empty, and one of them holding another colour.
    for (auto& owner : {a, b})
        owner->setBindingObjects({});
    b->setFillColor(rgb(0, 0, 1));
    // The layer pGone is left off the resolver's list, so its record finds no owner and is
    // dropped. That takes the three saved records down to the two counted below.
    resolver->layers = {a, b};
    // The delegate has to be in place first. Setup asks it for the owners, and the undo manager
    // expected below also comes from it, since the test never sets one on the decoded container.
    read->setDelegate(resolver);
    read->setReadyAndSetupBindings();
    const auto& p = read->colorBindings()[0];
    EXPECT_EQ(p->bindedObjects().size(), 2u);
    EXPECT_EQ(p->undoManager(), canvas->undo);
    EXPECT_EQ(p->owner(), read);
    EXPECT_EQ(a->bindPropertyForKeypath(QStringLiteral("fillColor")).toObject(), p);
    // The saved named colour holds: no owner overwrites it.
    EXPECT_EQ(p->object().toColor(), rgb(1, 0, 0));
    EXPECT_EQ(b->fillColor(), rgb(1, 0, 0));
    // After setup the link runs both ways: black set on a passes through the named colour and
    // arrives at b.
    a->setFillColor(rgb(0, 0, 0));
    EXPECT_EQ(b->fillColor(), rgb(0, 0, 0));
}

// A file may list, for one named colour, a layer's colour together with a key that holds
// something else (its name): the colour and the name must not feed each other without end.
TEST_F(BindContainer, ReadingKeepsOnlyKeyPathsOfTheValuesKind) {
    auto a = addLayer(QStringLiteral("pA"), rgb(0, 1, 0));
    a->setName(QStringLiteral("banner"));
    auto named = ZVBindProperty::bindPropertyWithBindType(ZVBindTypeColor, ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    // The factory takes a live owner, and that owner is cleared again below. The record then looks
    // like a decoded one, which names its layer by identifier and leaves the lookup to the
    // delegate.
    auto record = ZVBindedObject::bindedObjectWithUniqueId(QStringLiteral("pA"), QStringLiteral("borderColor"), a);
    record->addKeypath(QStringLiteral("name"));
    record->setOwner(nullptr);
    named->setBindedObjects({record});
    container->setColorBindings({named});
    auto read = roundTrip(container);
    ASSERT_TRUE(read);
    read->setDelegate(resolver);
    read->setReadyAndSetupBindings();
    const auto& p = read->colorBindings()[0];
    ASSERT_EQ(p->bindedObjects().size(), 1u);
    // Once setup is done, "name" is gone from the record because it holds a string. The border
    // path next to it survives, so a bad key path does not cost the record its good ones.
    EXPECT_EQ(p->bindedObjects()[0]->keypaths(), std::set<QString>{QStringLiteral("borderColor")});
    EXPECT_EQ(a->name(), QStringLiteral("banner"));
    EXPECT_EQ(a->borderColor(), rgb(1, 0, 0));
    p->setObject(ns::Value(rgb(0, 0, 1)));
    EXPECT_EQ(a->borderColor(), rgb(0, 0, 1));
    EXPECT_EQ(a->name(), QStringLiteral("banner"));
    // Neither binding nor a value of another kind gets in afterwards.
    EXPECT_FALSE(p->setBindedObjectWithOwner(a, QStringLiteral("name")));
    p->setObject(ns::Value(QStringLiteral("text")));
    EXPECT_EQ(p->object().toColor(), rgb(0, 0, 1));
}

TEST_F(BindContainer, PastedCopiesRebindByIdentifierAndSublayersByPreviousIdentifier) {
    auto a = addLayer(QStringLiteral("pA"), rgb(0, 1, 0));
    auto child = ZVPathGroup::makeOval();
    child->setUniqueIdentifier(QStringLiteral("pChild"));
    a->addChild(child);
    auto named = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    named->setBindedObjectWithOwner(a, QStringLiteral("fillColor"));
    named->setBindedObjectWithOwner(child, QStringLiteral("borderColor"));

    // The copy is marked as a bind copy, and its map holds the named colour's identifier as a
    // string in place of the object. The link can therefore travel through an archive and be
    // looked up again on the other side.
    auto copy = std::dynamic_pointer_cast<ZVPathGroup>(a->copy());
    ASSERT_TRUE(copy && copy->isBindCopying());
    EXPECT_EQ(copy->bindingObjects().at(QStringLiteral("fillColor")).toString(), named->uniqueIdentifier());
    // Through the pasteboard's archive: bound again at once to the current document's value.
    auto pasted = roundTrip(copy);
    ASSERT_TRUE(pasted);
    EXPECT_FALSE(pasted->isBindCopying());
    EXPECT_EQ(pasted->bindPropertyForKeypath(QStringLiteral("fillColor")).toObject(), named);
    const QString pastedId = pasted->uniqueIdentifier();
    EXPECT_NE(pastedId, a->uniqueIdentifier());
    // 0.1 s later it has a new identifier, and its record follows it.
    loop.advance(0.2);
    EXPECT_NE(pasted->uniqueIdentifier(), pastedId);
    // Finding the record under the new identifier and then sending blue through it shows that both
    // the record and the connection followed the change.
    ASSERT_TRUE(named->bindedObjectForUniqueId(pasted->uniqueIdentifier()));
    named->setObject(ns::Value(rgb(0, 0, 1)));
    EXPECT_EQ(pasted->fillColor(), rgb(0, 0, 1));

    // The canvas's paste connects the pasted layers: the sublayer inherits the binding of the
    // layer it was copied from.
    auto pastedChild = std::dynamic_pointer_cast<ZVPathGroup>(pasted->children().at(0));
    ASSERT_TRUE(pastedChild);
    EXPECT_EQ(pastedChild->previousUniqueIdentifier(), QStringLiteral("pChild"));
    // Only the parent is handed over, and the sublayer is reached through it. The sublayer's
    // previous identifier, pChild, leads to the colour bound to the original's borderColor. It
    // then takes that colour's present value, the blue set above, and not the red the original was
    // first bound to.
    container->checkAndSetupBindingForOwners({pasted});
    EXPECT_EQ(pastedChild->bindPropertyForKeypath(QStringLiteral("borderColor")).toObject(), named);
    EXPECT_EQ(pastedChild->borderColor(), rgb(0, 0, 1));
}

// The classes' own copy and archive stay reachable under their bind names, without what the
// binding extension adds: no bind-copy mark, no identifier map, no map in the archive.
TEST_F(BindContainer, BindFormsAreTheClassesOwnCopyAndArchive) {
    auto a = addLayer(QStringLiteral("pA"), rgb(0, 1, 0));
    auto k = keyframes(QStringLiteral("fillColor"), {0, 1}, {ns::Value(rgb(0, 0, 0)), ns::Value(rgb(0, 1, 0))});
    auto named = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    named->setBindedObjectWithOwner(a, QStringLiteral("fillColor"));
    named->setBindedObjectWithOwner(k, QStringLiteral("fillColor"), 1);

    // The fill is the bound red, kept as an ordinary value: the copy looks the same but nothing
    // ties it to the named colour.
    std::shared_ptr<PMPathGroup> own = a->bindCopy();
    ASSERT_TRUE(own);
    EXPECT_FALSE(own->isBindCopying());
    EXPECT_TRUE(own->bindingObjects().empty());
    EXPECT_EQ(own->fillColor(), rgb(1, 0, 0));
    auto ownAttribute = std::dynamic_pointer_cast<ZVKeyFrameAttribute>(k->bindCopy());
    ASSERT_TRUE(ownAttribute);
    EXPECT_FALSE(ownAttribute->isBindCopying());
    EXPECT_TRUE(ownAttribute->bindingObjects().empty());
    // The extension's copy of each is marked and names the bound value by identifier.
    auto attributeCopy = std::dynamic_pointer_cast<ZVKeyFrameAttribute>(k->copy());
    ASSERT_TRUE(attributeCopy && attributeCopy->isBindCopying());
    // The keytime index is part of the map's key, so the binding at index 1 appears as
    // "fillColor_1".
    EXPECT_EQ(attributeCopy->bindingObjects().at(QStringLiteral("fillColor_1")).toString(), named->uniqueIdentifier());
    // Decoded, neither is a bind copy any more; the class's own copy carried no map.
    auto pastedAttribute = roundTrip(attributeCopy);
    ASSERT_TRUE(pastedAttribute);
    EXPECT_FALSE(pastedAttribute->isBindCopying());
    auto pastedOwn = roundTrip(own);
    ASSERT_TRUE(pastedOwn);
    EXPECT_TRUE(pastedOwn->bindingObjects().empty());
}

TEST_F(BindContainer, AnOrdinaryArchiveCarriesNoBindingMap) {
    auto a = addLayer(QStringLiteral("pA"), rgb(0, 1, 0));
    auto named = container->addColor(ns::Value(rgb(1, 0, 0)), QStringLiteral("color"));
    named->setBindedObjectWithOwner(a, QStringLiteral("fillColor"));
    // The layer is archived directly, without copy() in between. The paste test takes the other
    // route, where the marked copy's map does travel and the decoded layer is bound again.
    auto back = roundTrip(a);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->bindingObjects().empty());
    // Only the container's records name the layer; the layer's archive holds no map.
    EXPECT_EQ(named->bindedObjects().size(), 1u);
}

} // namespace bindingstest
