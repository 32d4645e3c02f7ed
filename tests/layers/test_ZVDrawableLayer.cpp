/*
 * Maps up to five freely named properties onto the fixed slots "_obj1" to "_obj5" of a layer, and
 * turns an Objective-C style drawing script into calls on that layer. An accepted name takes the
 * next free slot; keyed reads and writes, the key paths of added animations and the variables of
 * the converted script then all follow that mapping. The archive stores both the names and the
 * slot values, so the mapping has to survive decoding. Display and change announcements wait for
 * time to pass, which the tests supply through the fixture's loop.
 */
#include "LayersTestSupport.h"

#include "layers/ZVDrawableLayer.h"
#include "platform/ca/AnimationGroup.h"
#include "platform/ca/BasicAnimation.h"
#include "platform/ca/KeyframeAnimation.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"

#include <cmath>

namespace {

using layerstest::LayersTest;

class ZVDrawableLayerTest : public LayersTest {
protected:
    // The order of the calls fixes the slots the tests rely on: radius gets "_obj1", progress
    // "_obj2" and fillColor, the only one with a type, "_obj3".
    std::shared_ptr<ZVDrawableLayer> layerWithThreeProperties() {
        auto l = ZVDrawableLayer::make();
        EXPECT_TRUE(l->addToKeypairsForPropertyIfNeeded("radius"));
        EXPECT_TRUE(l->addToKeypairsForPropertyIfNeeded("progress"));
        EXPECT_TRUE(l->addToKeypairsForPropertyIfNeeded("fillColor", "color"));
        return l;
    }
};

TEST_F(ZVDrawableLayerTest, NewLayerSlotsAndDisplayDelay) {
    auto l = ZVDrawableLayer::make();
    EXPECT_EQ(l->valueForKey("_obj1").toInteger(), 0);
    EXPECT_EQ(l->valueForKey("_obj2").toDouble(), 0.5);
    EXPECT_TRUE(l->animations().empty()); // set without an implicit animation
    EXPECT_FALSE(l->canDisplay());
    // A new layer may not draw until its delay has run out; 1.21 s is just enough to pass it, and
    // a display is then already pending.
    loop.advance(1.21);
    EXPECT_TRUE(l->canDisplay());
    EXPECT_TRUE(l->needsDisplay());
}

TEST_F(ZVDrawableLayerTest, PropertiesMapToSlotsInOrder) {
    auto l = layerWithThreeProperties();
    EXPECT_EQ(l->slotForProperty("radius"), "_obj1");
    EXPECT_EQ(l->slotForProperty("progress"), "_obj2");
    EXPECT_EQ(l->slotForProperty("fillColor"), "_obj3");
    // A new name takes over what its slot already holds: the third slot starts as green, so
    // fillColor is green without ever being set.
    EXPECT_EQ(l->valueForKey("fillColor").toColor(), cg::Color::greenColor());
    EXPECT_EQ(l->properties(), (QStringList{"radius", "progress", "fillColor"}));
    const ns::Array pairs = l->keyPairs();
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[2].toDictionary().at("type").toString(), "color");
    // The type entry is left out when no type was given, so readers of the pairs must check for it
    // first.
    EXPECT_EQ(pairs[0].toDictionary().count("type"), 0u);

    // A name that is already mapped is refused even with another type. A second pair would let one
    // name point to two slots.
    EXPECT_FALSE(l->addToKeypairsForPropertyIfNeeded("radius", "color"));
    EXPECT_EQ(l->keyPairs().size(), 3u);

    l->setValueForKey(ns::Value(12.0), "radius");
    EXPECT_EQ(l->valueForKey("_obj1").toDouble(), 12.0);
    EXPECT_EQ(l->valueForKey("radius").toDouble(), 12.0);
}

// Names become members of generated classes and are pasted into script text: only
// identifiers that the layer does not already answer, and at most one per slot.
TEST_F(ZVDrawableLayerTest, UnusableNamesAndASixthPropertyAreRefused) {
    auto l = ZVDrawableLayer::make();
    // Some names are refused because the layer already answers them, such as opacity and bounds,
    // or because they name a slot, such as "_obj3". Others cannot be an identifier: they are
    // empty, start with a digit or contain a dash, a blank or a semicolon. "layer" is the name the
    // converted script uses for the layer itself.
    for (const char* bad : {"opacity", "bounds", "width", "1abc", "a-b", "a b", "", "_obj3", "x;y", "layer", "class", "self"})
        EXPECT_FALSE(l->addToKeypairsForPropertyIfNeeded(bad)) << bad;
    // All five still fit, which shows that the refused names above did not use up a slot.
    for (const char* good : {"a", "b", "c", "d", "e"})
        EXPECT_TRUE(l->addToKeypairsForPropertyIfNeeded(good)) << good;
    EXPECT_FALSE(l->addToKeypairsForPropertyIfNeeded("f"));
    EXPECT_EQ(l->properties().size(), 5);
    // The layer's own properties keep their meaning.
    l->setOpacity(0.5f);
    EXPECT_EQ(l->valueForKey("opacity").toDouble(), 0.5);
}

TEST_F(ZVDrawableLayerTest, TwoLayersMapOneNameToDifferentSlots) {
    auto a = ZVDrawableLayer::make();
    auto b = ZVDrawableLayer::make();
    a->addToKeypairsForPropertyIfNeeded("level");
    b->addToKeypairsForPropertyIfNeeded("first");
    // The mapping belongs to each layer: "level" is the first name in one and the second in the
    // other, so a mapping shared by all layers would send one of the writes to the wrong slot.
    b->addToKeypairsForPropertyIfNeeded("level");
    a->setValueForKey(ns::Value(1.0), "level");
    b->setValueForKey(ns::Value(2.0), "level");
    EXPECT_EQ(a->valueForKey("_obj1").toDouble(), 1.0);
    EXPECT_EQ(b->valueForKey("_obj2").toDouble(), 2.0);
    EXPECT_TRUE(b->valueForKey("_obj1").toDouble() == 0);
}

TEST_F(ZVDrawableLayerTest, AnimationsOfAPropertyDriveItsSlot) {
    auto l = layerWithThreeProperties();
    auto a = ca::BasicAnimation::animationWithKeyPath("progress");
    a->setDuration(2);
    clock.setTime(5);
    l->addAnimation(a, "p");
    // The key path is translated when the animation is added, since the layer animates slots and
    // not names. The translation is done on the added animation, so the caller can add its own one
    // to another layer with a different mapping.
    EXPECT_EQ(std::dynamic_pointer_cast<ca::PropertyAnimation>(l->animationForKey("p"))->keyPath(), "_obj2");
    EXPECT_EQ(a->keyPath(), "progress"); // the caller's animation is not changed
    // The start time is the clock's reading at the moment of adding, here 5.
    EXPECT_EQ(l->startTime(), 5);
    EXPECT_EQ(l->animationDuration(), 2);

    auto k = std::make_shared<ca::KeyframeAnimation>("radius");
    auto group = ca::AnimationGroup::animation();
    group->setAnimations({k, ca::BasicAnimation::animationWithKeyPath("opacity")});
    clock.setTime(9);
    l->addAnimation(group, "g"); // duration 0: start and duration stay
    EXPECT_EQ(l->startTime(), 5);
    auto added = std::dynamic_pointer_cast<ca::AnimationGroup>(l->animationForKey("g"));
    ASSERT_TRUE(added);
    // Translation reaches into groups, where radius becomes its slot, and leaves the paths of
    // ordinary layer properties such as opacity alone.
    EXPECT_EQ(std::dynamic_pointer_cast<ca::PropertyAnimation>(added->animations()[0])->keyPath(), "_obj1");
    EXPECT_EQ(std::dynamic_pointer_cast<ca::PropertyAnimation>(added->animations()[1])->keyPath(), "opacity");

    // A slot animated by its property name shows the animated value in the presentation.
    auto grow = ca::BasicAnimation::animationWithKeyPath("radius");
    grow->setFromValue(ns::Value(0.0));
    grow->setToValue(ns::Value(10.0));
    grow->setDuration(1);
    grow->setBeginTime(20);
    l->addAnimation(grow, "grow");
    // At 20.5 half of the one second that began at 20 has passed, so the value is half way from 0
    // to 10. The presentation copy must carry the name mapping too, or "radius" would not be found
    // on it.
    auto p = std::dynamic_pointer_cast<ZVDrawableLayer>(l->presentationLayer(20.5));
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->valueForKey("radius").toDouble(), 5.0, 1e-9);
}

TEST_F(ZVDrawableLayerTest, SettingASlotAnimatesFromThePresentationValue) {
    auto l = ZVDrawableLayer::make();
    l->setValueForKey(ns::Value(1.0), "_obj1");
    ASSERT_EQ(l->animations().size(), 1u);
    // Writing a slot creates an implicit animation of 0.5 s that starts from the value shown
    // before the write, 0, and not from the new 1.
    auto action = std::dynamic_pointer_cast<ca::BasicAnimation>(l->animations()[0].second);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->keyPath(), "_obj1");
    EXPECT_EQ(action->duration(), 0.5);
    EXPECT_EQ(action->fromValue().toDouble(), 0.0);
    EXPECT_TRUE(action->timingFunction()->isEqual(*ca::MediaTimingFunction::functionWithName("linear")));
    EXPECT_TRUE(l->needsDisplay());
    // Redrawing is tied to the slots; a change of opacity needs no new drawing.
    EXPECT_FALSE(l->needsDisplayForKey("opacity"));
}

TEST_F(ZVDrawableLayerTest, ArchiveWritesFiveValuesWithNullPlaceholders) {
    auto l = layerWithThreeProperties();
    l->setValueForKey(ns::Value(4.0), "radius");
    l->setDrawScript("self.bounds.size.width;");
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(l));
    // The stored "values": five entries, the last two the null placeholder.
    const ns::Value plist = ns::PropertyList::read(data);
    const ns::Array objects = plist.toDictionary().at("$objects").toArray();
    // Archived objects refer to each other by index into the flat object array, so the class name
    // takes two steps: from the entry's class reference to the class entry, and from there to its
    // name.
    auto classNameOf = [&](const ns::Value& entry) {
        const ns::Dictionary& d = entry.toDictionary();
        if (!d.count("$class"))
            return QString();
        return objects[*ns::PropertyList::uidValue(d.at("$class"))].toDictionary().at("$classname").toString();
    };
    int fiveValueArrays = 0, nullRefs = 0;
    for (const ns::Value& o : objects) {
        const ns::Dictionary& d = o.toDictionary();
        // The array of values is found by its size. The three key pairs cannot be mistaken for it,
        // and the count checked below shows that nothing else has five entries.
        if (!d.count("NS.objects") || d.at("NS.objects").toArray().size() != 5)
            continue;
        ++fiveValueArrays;
        for (const ns::Value& ref : d.at("NS.objects").toArray())
            nullRefs += classNameOf(objects[*ns::PropertyList::uidValue(ref)]) == "NSNull";
    }
    EXPECT_EQ(fiveValueArrays, 1);
    // Only the slots without a value, the fourth and fifth, are written as null. The places are
    // kept because a value is matched to its slot by position.
    EXPECT_EQ(nullRefs, 2);

    auto back = std::dynamic_pointer_cast<ZVDrawableLayer>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->properties(), (QStringList{"radius", "progress", "fillColor"}));
    EXPECT_EQ(back->valueForKey("radius").toDouble(), 4.0);
    EXPECT_EQ(back->valueForKey("_obj2").toDouble(), 0.5);
    // The null placeholder must turn back into nil and not stay in the slot as an object.
    EXPECT_TRUE(back->valueForKey("_obj4").isNil());
    EXPECT_TRUE(back->valueForKey("_obj5").isNil());
    EXPECT_EQ(back->drawScript(), "self.bounds.size.width;");
    // Decoding starts the display delay anew, as for a new layer.
    EXPECT_FALSE(back->canDisplay());
    loop.advance(1.3);
    EXPECT_TRUE(back->canDisplay());
}

// A document can hold any key pairs: names that are no identifiers, a name that would shadow
// a layer property, repeated names or slots, slots beyond five, non-finite values.
TEST_F(ZVDrawableLayerTest, HostileKeyPairsFromADocumentAreDropped) {
    auto l = ZVDrawableLayer::make();
    l->addToKeypairsForPropertyIfNeeded("ok");
    const QByteArray data = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(l));
    ns::Dictionary top = ns::PropertyList::read(data).toDictionary();
    ns::Array objects = top.at("$objects").toArray();
    // Rewrite the stored strings in place: "ok" becomes an injection attempt.
    for (ns::Value& o : objects)
        if (o.toString() == "ok")
            o = ns::Value(QStringLiteral("x()\nevil();var y"));
    // The array was read out as a copy, so the changed string takes effect only after it is put
    // back.
    top["$objects"] = ns::Value(objects);
    auto back = std::dynamic_pointer_cast<ZVDrawableLayer>(
        ns::KeyedUnarchiver::unarchiveObjectWithData(ns::PropertyList::write(ns::Value(top))));
    ASSERT_TRUE(back);
    // The whole pair is dropped and the name is not repaired, so the converted script has no such
    // name to declare as a variable.
    EXPECT_TRUE(back->properties().isEmpty());
    EXPECT_FALSE(back->parseTextFromObjectiveC("").contains("evil"));
}

TEST_F(ZVDrawableLayerTest, ScriptConversionTable) {
    auto l = ZVDrawableLayer::make();
    struct Case {
        const char* script;
        const char* converted;
    };
    // Width and height become direct calls, and a typed pointer declaration becomes a plain var.
    // The text after the match, such as " ;" or ".CGColor]", has to stay as it was. In the last
    // row "layer.opacity" is only the tail of a longer word, so nothing may change.
    const Case cases[] = {
        {"self.bounds.size.width;", "layer.width();"},
        {"x = self.bounds.size.height ;", "x = layer.height() ;"},
        {"c = self.fillColor.CGColor]", "c = layer.fillColor().CGColor]"},
        {"a = self.rotation\n", "a = layer.transform()\n"},
        {"v = self.progress * 2;", "v = layer.progress * 2;"},
        {"NSBezierPath *p = [NSBezierPath bezierPath];", "var p = [NSBezierPath bezierPath];"},
        {"sublayer.opacity;", "sublayer.opacity;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(l->parseTextFromObjectiveC(c.script).section(u'\n', -1 - QString(c.converted).count(u'\n')),
                  c.converted)
            << c.script;
}

TEST_F(ZVDrawableLayerTest, ParsedScriptStartsWithMethodsAndPropertyVariables) {
    auto l = ZVDrawableLayer::make();
    l->addToKeypairsForPropertyIfNeeded("radius");
    const QString parsed = l->parseTextFromObjectiveC("self.radius;");
    // Without the resource the method text is empty, and the prefix check below would hold for any
    // string.
    if (ZVDrawableLayer::scriptMethods().isEmpty())
        GTEST_SKIP() << "no Script Methods resource";
    EXPECT_TRUE(parsed.startsWith(ZVDrawableLayer::scriptMethods()));
    // The variable reads the presentation layer and so holds the animated value, while the
    // script's own line further down asks the layer itself.
    EXPECT_TRUE(parsed.contains("\nvar radius = layer.presentationLayer().radius()\n"));
    EXPECT_TRUE(parsed.endsWith("layer.radius();"));
}

TEST_F(ZVDrawableLayerTest, UndefinedScriptPropertiesBecomeProperties) {
    auto l = ZVDrawableLayer::make();
    l->addToKeypairsForPropertyIfNeeded("radius");
    l->setDrawScript("r = self.radius;\nc = self.strokeColor;\nw = self.bounds.size.width;\np = self.progress;");
    // Of the four names after self, radius is already mapped and bounds belongs to the layer,
    // which leaves two, in the order in which they appear.
    EXPECT_EQ(l->layerUndefinedScriptProperties(), (QStringList{"strokeColor", "progress"}));
    l->setupUndefinedScriptProperties();
    EXPECT_EQ(l->properties(), (QStringList{"radius", "strokeColor", "progress"}));
    // No type is passed anywhere here, yet strokeColor is stored as a color.
    EXPECT_EQ(l->keyPairs()[1].toDictionary().at("type").toString(), "color");
}

TEST_F(ZVDrawableLayerTest, ScriptChangesAreAnnouncedAfterAQuietSpell) {
    auto l = ZVDrawableLayer::make();
    int heard = 0;
    auto token = l->observe("stateChanged", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++heard; });
    l->setDrawScript("a");
    loop.advance(0.2);
    l->setDrawScript("ab");
    // The second edit restarts the wait, so at 0.49 s only 0.29 s of quiet have passed and nothing
    // is heard. After 0.02 s more, both edits are announced together, once.
    loop.advance(0.29);
    EXPECT_EQ(heard, 0);
    loop.advance(0.02);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(l->stateChanged());
    l->addPropertyNamed("level", "", ns::Value(3.0));
    // Adding a property is announced at once, without the quiet spell, and its initial value is
    // already in the slot.
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(l->valueForKey("level").toDouble(), 3.0);
}

TEST_F(ZVDrawableLayerTest, NamedSublayersAnswerByTheirNameWithoutBlanks) {
    auto l = ZVDrawableLayer::make();
    auto shape = ca::Layer::layer();
    shape->setName("my shape");
    auto numbered = ca::Layer::layer();
    numbered->setName("2nd");
    l->addSublayer(shape);
    l->addSublayer(numbered);
    EXPECT_EQ(l->valueForKey("myshape").toObject(), shape);
    // "my shape" is reached as "myshape", with the blank removed. "2nd" starts with a digit and
    // cannot be an identifier, so that sublayer stays in the tree but is neither counted here nor
    // answered by name.
    EXPECT_EQ(l->childLayers().size(), 1u);
    EXPECT_TRUE(l->valueForKey("2nd").isNil());
}

TEST_F(ZVDrawableLayerTest, ErrorsAndTryRun) {
    auto l = ZVDrawableLayer::make();
    l->coscriptHadError("unexpected token", 3, "file:///script");
    EXPECT_EQ(l->errorString(), "unexpected token");
    EXPECT_EQ(l->errorLine(), 3);
    // With no script set the call returns an empty optional. It also clears the error text
    // reported earlier, so an old message does not outlive a new run.
    EXPECT_FALSE(l->tryRunScript().has_value());
    EXPECT_TRUE(l->errorString().isEmpty());
}

} // namespace
