#include "animation/ZVTimelineImport.h"

#include "AnimationTestSupport.h"

namespace {

using animationtest::AnimationTest;

class ZVTimelineImportTest : public AnimationTest {
protected:
    std::shared_ptr<ZVKeyPathTimeline> timelineOf(const std::shared_ptr<ZVPathGroup>& owner, const QString& keypath) {
        auto t = ZVKeyPathTimeline::timelineWithKeypath(keypath, owner);
        t->addKeyframefromTime(0, 1, 0.0, 1.0);
        return t;
    }
    // A layer read from an old document: it had `previous` as its identifier.
    std::shared_ptr<ZVPathGroup> renewed(const QString& previous, const QString& name) {
        auto g = canvas->addLayer(previous, name, {50, 50}, canvas);
        g->_recursiveResetUniqueIdentifierAndSavePrevIdentifier();
        return g;
    }
};

// Version 2: the layers' own timelines move into "old"; the group repeat moves into each
// timeline; motion paths and path values are re-mapped to the renewed identifiers, path
// values only when every one of them maps.
TEST_F(ZVTimelineImportTest, Version2Migration) {
    auto a = renewed(QStringLiteral("old-a"), QStringLiteral("a"));
    auto b = renewed(QStringLiteral("old-b"), QStringLiteral("b"));
    auto opacity = timelineOf(a, QStringLiteral("opacity"));
    auto position = timelineOf(a, QStringLiteral("position"));
    position->firstKeyframeAttribute()->setPositionPathUniqueId(QStringLiteral("old-b"));
    auto allMap = timelineOf(b, QStringLiteral("path"));
    allMap->firstKeyframeAttribute()->_setValues({ns::Value(QStringLiteral("old-a")), ns::Value(QStringLiteral("old-b"))});
    auto oneMissing = timelineOf(b, QStringLiteral("strokeEnd"));
    oneMissing->firstKeyframeAttribute()->setKeyframeValueType(ZVKeyframeValueTypePath);
    oneMissing->firstKeyframeAttribute()->_setValues({ns::Value(QStringLiteral("old-a")), ns::Value(QStringLiteral("gone"))});
    allMap->firstKeyframeAttribute()->setKeyframeValueType(ZVKeyframeValueTypePath);

    auto groupA = ZVKeyPathTimeline::timelineWithKeypath(QStringLiteral("group"), a);
    groupA->addKeyframefromTime(0, 1, 0.0, 1.0);
    groupA->firstKeyframeAttribute()->setRepeatCount(3);
    groupA->firstKeyframeAttribute()->setAutoReverse(true);

    std::map<const ZVPathGroup*, ZVAnimation::TimelineList> legacy = {{a.get(), {opacity, position}},
                                                                        {b.get(), {allMap, oneMissing}}};
    auto old = zvimport::migrateVersion2(
        {a, b}, [&](ZVPathGroup& g) { return legacy[&g]; },
        [&](ZVPathGroup& g) { return &g == a.get() ? groupA->firstKeyframeAttribute() : nullptr; });
    ASSERT_TRUE(old);
    EXPECT_EQ(old->title(), QStringLiteral("old"));
    EXPECT_EQ(old->timelines().size(), 4u);
    EXPECT_EQ(opacity->firstKeyframeAttribute()->repeatCount(), 3);
    EXPECT_EQ(position->firstKeyframeAttribute()->repeatCount(), 3);
    EXPECT_EQ(allMap->firstKeyframeAttribute()->repeatCount(), 0);
    EXPECT_EQ(groupA->firstKeyframeAttribute()->repeatCount(), 0);
    EXPECT_FALSE(groupA->firstKeyframeAttribute()->autoReverse());
    EXPECT_EQ(position->firstKeyframeAttribute()->positionPathUniqueId(), b->uniqueIdentifier());
    EXPECT_EQ(allMap->firstKeyframeAttribute()->values()[0].toString(), a->uniqueIdentifier());
    EXPECT_EQ(oneMissing->firstKeyframeAttribute()->values()[0].toString(), QStringLiteral("old-a"));
    EXPECT_EQ(opacity->ownerPathGroup(), a);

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
    canvas->layersById[QStringLiteral("p-src")] = original;

    zvimport::PasteSource same;
    same.animations = {fadeIn};
    same.layerWithUniqueId = [&](const QString& id) { return canvas->pathGroupWithUniqueId(id); };
    const auto made = zvimport::copyTimelinesOfPastedLayers({pasted}, same);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->ownerPathGroup(), pasted);
    EXPECT_TRUE(fadeIn->hasKeypath(QStringLiteral("opacity"), pasted));

    std::vector<std::shared_ptr<ZVAnimation>> here;
    zvimport::PasteSource other = same;
    other.sameDocument = false;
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
    cut.layerWithUniqueId = [](const QString&) { return std::shared_ptr<ZVPathGroup>(); };
    EXPECT_TRUE(zvimport::copyTimelinesOfPastedLayers({pasted}, cut).empty());
}

// Pasted timelines: onto their own layer, or onto a focused one that can animate the key path
// and has no timeline of it yet.
TEST_F(ZVTimelineImportTest, PastedTimelines) {
    auto animation = ZVAnimation::animationTitled(QStringLiteral("main"));
    auto other = canvas->addLayer(QStringLiteral("p-2"), QStringLiteral("other"), {0, 0}, canvas);
    const ZVAnimation::TimelineList pasted = {timelineOf(layer, QStringLiteral("opacity")),
                                              timelineOf(layer, QStringLiteral("path"))};
    int announced = 0;
    auto onto = [&](const std::shared_ptr<ZVPathGroup>& focused, auto canAnimate) {
        return zvimport::pasteTimelines(pasted, *animation, canvas, focused, canAnimate,
                                        [&](const std::shared_ptr<ZVKeyPathTimeline>&) { ++announced; });
    };
    auto everything = [](const ZVPathGroup&, const QString&) { return true; };
    EXPECT_EQ(onto(nullptr, everything).size(), 2u);
    EXPECT_EQ(onto(nullptr, everything).size(), 0u);  // the key paths are taken now
    auto noPaths = [](const ZVPathGroup&, const QString& k) { return k != QStringLiteral("path"); };
    const auto focused = onto(other, noPaths);
    ASSERT_EQ(focused.size(), 1u);
    EXPECT_EQ(focused[0]->keypath(), QStringLiteral("opacity"));
    EXPECT_EQ(focused[0]->ownerPathGroup(), other);
    EXPECT_EQ(announced, 3);
}

} // namespace
