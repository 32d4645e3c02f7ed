/*
 * Covers three ways in which timelines reach layers under new identifiers: migrating a version 2
 * document, copying them along with pasted layers, and pasting timelines by themselves. The import
 * functions get their surroundings as callbacks, so the tests supply lookups backed by local maps
 * and the fake canvas. The first two depend on layers remembering their previous identifier, which
 * is how old references and originals are found again.
 */
#include "animation/ZVTimelineImport.h"

#include "AnimationTestSupport.h"

namespace {

using animationtest::AnimationTest;

class ZVTimelineImportTest : public AnimationTest {
protected:
    // The timeline is not added to any animation; each test does that itself or leaves it to the
    // import.
    std::shared_ptr<ZVKeyPathTimeline> timelineOf(const std::shared_ptr<ZVPathGroup>& owner, const QString& keypath) {
        auto t = ZVKeyPathTimeline::timelineWithKeypath(keypath, owner);
        t->addKeyframefromTime(0, 1, 0.0, 1.0);
        return t;
    }
    // A layer read from an old document: it had `previous` as its identifier.
    std::shared_ptr<ZVPathGroup> renewed(const QString& previous, const QString& name) {
        auto g = canvas->addLayer(previous, name, {50, 50}, canvas);
        // The layer is first added under the old identifier, so that the reset has something to
        // save as the previous one.
        g->_recursiveResetUniqueIdentifierAndSavePrevIdentifier();
        return g;
    }
};

// Version 2: the layers' own timelines move, in tree order, into "old"; a layer's group repeat
// (three times for a, forever for b, none for c) moves into each of its timelines and is
// cleared; motion paths and path values are re-mapped to the renewed identifiers, path values
// only when every one of them maps.
TEST_F(ZVTimelineImportTest, Version2Migration) {
    auto a = renewed(QStringLiteral("old-a"), QStringLiteral("a"));
    auto b = renewed(QStringLiteral("old-b"), QStringLiteral("b"));
    auto c = renewed(QStringLiteral("old-c"), QStringLiteral("c"));
    struct Group {
        std::shared_ptr<ZVPathGroup> layer;
        double repeat;
        bool infinite;
    };
    // Keyed by plain address, which holds because a, b and c keep their layers alive for the whole
    // test.
    std::map<const ZVPathGroup*, std::shared_ptr<ZVKeyFrameAttribute>> groups;
    for (const Group& g : std::vector<Group>{{a, 3, false}, {b, 0, true}, {c, 0, false}}) {
        auto group = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("group"), g.layer);
        group->addKeyframefromTime(0, 1, 0.0, 1.0);
        group->firstKeyframeAttribute()->setRepeatCount(g.repeat);
        group->firstKeyframeAttribute()->setRepeatCountIsInfinity(g.infinite);
        // Set on all three groups, even on c, which does not repeat, so that the check for its
        // clearing means something in each case.
        group->firstKeyframeAttribute()->setAutoReverse(true);
        groups[g.layer.get()] = group->firstKeyframeAttribute();
    }

    const QString gone = QStringLiteral("gone");
    struct Row {
        const char* what;
        std::shared_ptr<ZVPathGroup> layer;
        QString keypath;
        QString followsPath;            // a motion path named by a previous identifier
        std::vector<QString> pathValues; // path values naming previous identifiers
        double repeat;
        bool infinite;
        QString followsAfter;
        std::vector<QString> valuesAfter;
    };
    // Rows of one layer must stay together and in the order a, b, c. The result is compared by
    // index, and the migration walks the layers in that order. Both rows of a expect 3 repeats, so
    // the group's count has to reach each timeline before it is cleared.
    const std::vector<Row> rows = {
        {"plain, group repeated 3 times", a, QStringLiteral("opacity"), {}, {}, 3, false, {}, {}},
        {"motion path re-mapped", a, QStringLiteral("position"), QStringLiteral("old-b"), {}, 3, false,
         b->uniqueIdentifier(), {}},
        {"motion path to no layer kept", b, QStringLiteral("position"), gone, {}, 0, true, gone, {}},
        {"path values all re-mapped", b, QStringLiteral("path"), {}, {QStringLiteral("old-a"), QStringLiteral("old-c")},
         0, true, {}, {a->uniqueIdentifier(), c->uniqueIdentifier()}},
        {"one path value unknown: all kept", c, QStringLiteral("path"), {},
         {QStringLiteral("old-a"), gone, QStringLiteral("old-b")}, 0, false, {},
         {QStringLiteral("old-a"), gone, QStringLiteral("old-b")}},
    };
    std::map<const ZVPathGroup*, ZVAnimation::TimelineList> legacy;
    ZVAnimation::TimelineList made;
    for (const Row& r : rows) {
        auto t = timelineOf(r.layer, r.keypath);
        std::shared_ptr<ZVKeyFrameAttribute> k = t->firstKeyframeAttribute();
        if (!r.followsPath.isEmpty())
            k->setPositionPathUniqueId(r.followsPath);
        if (!r.pathValues.empty()) {
            // Marks the values as paths, so that the strings set below stand for layer
            // identifiers.
            k->setKeyframeValueType(ZVKeyframeValueTypePath);
            ns::Array values;
            for (const QString& v : r.pathValues)
                values.push_back(ns::Value(v));
            k->_setValues(values);
        }
        legacy[r.layer.get()].push_back(t);
        made.push_back(t);
    }

    // The callbacks answer a layer's old timelines and its group attribute. The root list gives
    // the order in which they end up in the animation.
    auto old = zvimport::migrateVersion2(
        {a, b, c}, [&](ZVPathGroup& g) { return legacy[&g]; },
        [&](ZVPathGroup& g) { return groups[&g]; });
    ASSERT_TRUE(old);
    EXPECT_EQ(old->title(), QStringLiteral("old"));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.what);
        std::shared_ptr<ZVKeyFrameAttribute> k = made[i]->firstKeyframeAttribute();
        EXPECT_EQ(made[i]->ownerPathGroup(), r.layer);
        EXPECT_EQ(old->timelines()[i], made[i]) << "tree order";
        EXPECT_EQ(k->repeatCountIsInfinity(), r.infinite);
        // The count is compared only for a finite repeat; for b the flag alone decides.
        if (!r.infinite) {
            EXPECT_EQ(k->repeatCount(), r.repeat);
        }
        // Rows without a motion path expect an empty identifier, so the migration must not invent
        // one.
        EXPECT_EQ(k->positionPathUniqueId(), r.followsAfter);
        if (!r.valuesAfter.empty()) {
            std::vector<QString> values;
            for (const ns::Value& v : k->values())
                values.push_back(v.toString());
            EXPECT_EQ(values, r.valuesAfter);
        }
    }
    for (const auto& [layer, group] : groups) {
        EXPECT_EQ(group->repeatCount(), 0);
        EXPECT_FALSE(group->repeatCountIsInfinity());
        EXPECT_FALSE(group->autoReverse());
    }

    // With no layers there is no animation to make, and the null callbacks are then never called.
    EXPECT_FALSE(zvimport::migrateVersion2({}, nullptr, nullptr));
}

// Pasted layers take copies of their originals' timelines: in the same document into the same
// animations, from another document into animations of the same titles (made when missing);
// a cut original brings nothing; children are handled too.
TEST_F(ZVTimelineImportTest, TimelinesOfPastedLayers) {
    auto original = canvas->addLayer(QStringLiteral("p-src"), QStringLiteral("src"), {0, 0}, canvas);
    auto fadeIn = ZVAnimation::animationTitled(QStringLiteral("fadeIn"));
    fadeIn->addTimeline(timelineOf(original, QStringLiteral("opacity")));
    auto pasted = canvas->addLayer(QStringLiteral("p-src"), QStringLiteral("copy"), {0, 0}, canvas);
    pasted->_recursiveResetUniqueIdentifierAndSavePrevIdentifier();
    // The copy was added under the original's identifier, so the lookup is pointed back at the
    // original. Otherwise the search for the copy's source would not find the layer that owns the
    // timeline.
    canvas->layersById[QStringLiteral("p-src")] = original;

    zvimport::PasteSource same;
    same.animations = {fadeIn};
    // Asks the canvas at the time of the call, so the entry put back above is the one found.
    same.layerWithUniqueId = [&](const QString& id) { return canvas->pathGroupWithUniqueId(id); };
    const auto made = zvimport::copyTimelinesOfPastedLayers({pasted}, same);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->ownerPathGroup(), pasted);
    // The copy goes into the very animation that holds the original's timeline, so a single
    // animation now has opacity for both layers.
    EXPECT_TRUE(fadeIn->hasKeypath(QStringLiteral("opacity"), pasted));

    std::vector<std::shared_ptr<ZVAnimation>> here;
    // Starts as a copy of the first source, so the animations to read from and the layer lookup
    // stay the same and only the destination differs.
    zvimport::PasteSource other = same;
    other.sameDocument = false;
    // Finds an animation by title or makes it. New ones are remembered in `here`, so asking again
    // for the same title gives the same animation and not a duplicate.
    other.targetAnimationTitled = [&](const QString& title) {
        for (const auto& a : here)
            if (a->title() == title)
                return a;
        here.push_back(ZVAnimation::animationTitled(title));
        return here.back();
    };
    auto intoOther = canvas->addLayer(QStringLiteral("p-src"), QStringLiteral("copy2"), {0, 0}, canvas);
    intoOther->_recursiveResetUniqueIdentifierAndSavePrevIdentifier();
    canvas->layersById[QStringLiteral("p-src")] = original;
    zvimport::copyTimelinesOfPastedLayers({intoOther}, other);
    ASSERT_EQ(here.size(), 1u);
    EXPECT_EQ(here[0]->title(), QStringLiteral("fadeIn"));
    EXPECT_TRUE(here[0]->hasKeypath(QStringLiteral("opacity"), intoOther));

    zvimport::PasteSource cut = same;
    // A lookup that finds nothing stands for an original that was cut: there are no timelines to
    // copy, and the result is empty instead of an error.
    cut.layerWithUniqueId = [](const QString&) { return std::shared_ptr<ZVPathGroup>(); };
    EXPECT_TRUE(zvimport::copyTimelinesOfPastedLayers({pasted}, cut).empty());
}

// Pasted timelines: onto their own layer, or onto a focused one that can animate the key path
// and has no timeline of it yet.
TEST_F(ZVTimelineImportTest, PastedTimelines) {
    auto animation = ZVAnimation::animationTitled(QStringLiteral("main"));
    auto other = canvas->addLayer(QStringLiteral("p-2"), QStringLiteral("other"), {0, 0}, canvas);
    // Both belong to the test layer but not yet to the animation, so the first paste finds their
    // key paths free.
    const ZVAnimation::TimelineList pasted = {timelineOf(layer, QStringLiteral("opacity")),
                                              timelineOf(layer, QStringLiteral("path"))};
    int announced = 0;
    // A null focused layer means that each timeline goes to its own layer. The predicate is asked
    // whether a layer can animate a key path, and the last callback counts the timelines
    // announced.
    auto onto = [&](const std::shared_ptr<ZVPathGroup>& focused, auto canAnimate) {
        return zvimport::pasteTimelines(pasted, *animation, canvas, focused, canAnimate,
                                        [&](const std::shared_ptr<ZVKeyPathTimeline>&) { ++announced; });
    };
    auto everything = [](const ZVPathGroup&, const QString&) { return true; };
    EXPECT_EQ(onto(nullptr, everything).size(), 2u);
    EXPECT_EQ(onto(nullptr, everything).size(), 0u);  // the key paths are taken now
    // Refuses only "path", so of the two pasted timelines just opacity can go to the focused
    // layer. That layer has no opacity timeline yet, although the test layer does.
    auto noPaths = [](const ZVPathGroup&, const QString& k) { return k != QStringLiteral("path"); };
    const auto focused = onto(other, noPaths);
    ASSERT_EQ(focused.size(), 1u);
    EXPECT_EQ(focused[0]->keypath(), QStringLiteral("opacity"));
    EXPECT_EQ(focused[0]->ownerPathGroup(), other);
    // Two from the first paste, none from the second and one from the third: skipped timelines are
    // not announced.
    EXPECT_EQ(announced, 3);
}

} // namespace
