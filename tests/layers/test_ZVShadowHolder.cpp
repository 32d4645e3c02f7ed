/*
 * Exercises a shadow value holder through its whole life: filled from a live layer or through its
 * setters, compared key by key, observed, copied and archived. Two helpers carry the archive
 * checks, one encoding and decoding a holder, the other opening the raw property list to see which
 * keys were written. The tests build their own holders and share none. The canvas that comes with
 * the fixture matters to two of them, for the code type that decides the sign of the Y offset and
 * for the undo manager.
 */
#include "LayersTestSupport.h"

#include "layers/ZVShadowHolder.h"
#include "platform/ca/Layer.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/PropertyList.h"

#include <cmath>
#include <limits>

namespace {

using layerstest::LayersTest;

class ZVShadowHolderTest : public LayersTest {};

// Gives null when the decoded root is not a holder, so a test should assert the result before
// reading fields from it.
std::shared_ptr<ZVShadowHolder> roundTrip(const std::shared_ptr<ZVShadowHolder>& h) {
    return std::dynamic_pointer_cast<ZVShadowHolder>(
        ns::KeyedUnarchiver::unarchiveObjectWithData(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(h))));
}

// The keys of the archived holder's own dictionary.
QStringList archivedKeys(const std::shared_ptr<ZVShadowHolder>& h) {
    const ns::Dictionary top =
        ns::PropertyList::read(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(h))).toDictionary();
    // A keyed archive keeps its objects in one flat table. The holder is recognised there by its
    // offset key, so this lookup depends on that key being written.
    for (const ns::Value& o : top.at("$objects").toArray()) {
        const ns::Dictionary d = o.toDictionary();
        if (d.count(ZVShadowHolder::kOffsetKey)) {
            QStringList keys;
            for (const auto& [k, v] : d)
                keys << k;
            return keys;
        }
    }
    // No entry had the offset key. A check that some key is absent passes on this empty list too,
    // so pair it with one that expects a key, as the layer test does.
    return {};
}

TEST_F(ZVShadowHolderTest, MadeFromALiveLayer) {
    auto layer = ca::Layer::layer();
    layer->setShadowColor(cg::Color::colorWithCalibratedRed(1, 0, 0, 0.5));
    layer->setShadowOffset({2, -4});
    layer->setShadowOpacity(0.3f);
    layer->setShadowRadius(6);
    auto h = ZVShadowHolder::initWithShadowFromLayer(layer);
    EXPECT_EQ(h->shadowColor(), cg::Color::colorWithCalibratedRed(1, 0, 0, 0.5));
    EXPECT_EQ(h->shadowOffset(), (cg::Size{2, -4}));
    // The opacity went in as a float, and 0.3f widened to double is about 0.300000012, so
    // comparing with plain 0.3 would fail.
    EXPECT_EQ(h->shadowOpacity(), double(0.3f));
    EXPECT_EQ(h->shadowRadius(), 6);
    // A layer with no shadow path gives a null path; its key is then left out of the archive, and
    // decoding yields null again.
    EXPECT_FALSE(h->shadowPathNS());
    EXPECT_FALSE(archivedKeys(h).contains(ZVShadowHolder::kPathKey));
    EXPECT_FALSE(roundTrip(h)->shadowPathNS());

    layer->setShadowPath(std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect({0, 0, 10, 10})));
    auto withPath = ZVShadowHolder::initWithShadowFromLayer(layer);
    ASSERT_TRUE(withPath->shadowPathNS());
    EXPECT_NE(withPath->shadowPathNS(), layer->shadowPath()); // a copy, not the live layer's
    EXPECT_TRUE(archivedKeys(withPath).contains(ZVShadowHolder::kPathKey));
    auto back = roundTrip(withPath);
    ASSERT_TRUE(back->shadowPathNS());
    // Compares the paths themselves, since copying and decoding make new objects.
    EXPECT_EQ(*back->shadowPathNS(), *layer->shadowPath());
}

TEST_F(ZVShadowHolderTest, OpacityReadsClampedAndArchivesClamped) {
    struct Case {
        double set, read;
    };
    // Above, below and inside the range from 0 to 1. 0.25 is exact in a float, so it also survives
    // the archive unchanged.
    for (const Case& c : {Case{1.5, 1.0}, Case{-0.2, 0.0}, Case{0.25, 0.25}}) {
        auto h = ZVShadowHolder::make();
        h->setShadowOpacity(c.set);
        EXPECT_EQ(h->shadowOpacity(), c.read) << c.set;
        EXPECT_EQ(roundTrip(h)->shadowOpacity(), c.read) << c.set;
    }
}

TEST_F(ZVShadowHolderTest, NonFiniteNumbersAreRefused) {
    auto h = ZVShadowHolder::make();
    // Starts from 4 so that a refused infinity, which keeps the old value, can be told from a
    // reset to 0.
    h->setShadowRadius(4);
    h->setShadowRadius(std::numeric_limits<double>::infinity());
    h->setShadowXOffset(std::nan(""));
    h->setShadowOpacity(std::nan(""));
    EXPECT_EQ(h->shadowRadius(), 4);
    EXPECT_EQ(h->shadowXOffset(), 0);
    EXPECT_EQ(h->shadowOpacity(), 0);
}

TEST_F(ZVShadowHolderTest, ComparingColoursAndPaths) {
    auto a = ZVShadowHolder::make();
    auto b = ZVShadowHolder::make();
    // Two unset values count as equal; an unset one differs from a set one, as the next steps
    // show.
    EXPECT_TRUE(a->isValueEqualTo(*b, "shadowColor"));
    EXPECT_TRUE(a->isValueEqualTo(*b, "shadowPath"));
    b->setShadowColorNS(cg::Color::blackColor());
    EXPECT_FALSE(a->isValueEqualTo(*b, "shadowColor"));
    a->setShadowColorNS(cg::Color::blackColor());
    EXPECT_TRUE(a->isValueEqualTo(*b, "shadowColor"));
    b->setShadowPathNS(std::make_shared<cg::BezierPath>(cg::BezierPath::bezierPathWithRect({0, 0, 1, 1})));
    EXPECT_FALSE(a->isValueEqualTo(*b, "shadowPath"));
    a->setShadowRadius(2);
    EXPECT_FALSE(a->isValueEqualTo(*b, "shadowRadius"));
    // The radii differ by now, yet the X offset still matches: a comparison looks at the named key
    // alone.
    EXPECT_TRUE(a->isValueEqualTo(*b, "shadowXOffset"));
}

TEST_F(ZVShadowHolderTest, YOffsetShownForThePlatform) {
    struct Case {
        int codeType;
        double shown;
    };
    // A stored 3 is shown as -3 for iOS and as 3 for macOS.
    for (const Case& c : {Case{ZVCodeTypeIOS, -3}, Case{ZVCodeTypeMacOS, 3}}) {
        canvas->generator->type = c.codeType;
        auto h = ZVShadowHolder::make();
        h->setShadowYOffset(3);
        EXPECT_EQ(h->shadowYOffset_InvertIfIOS(), c.shown);
        auto copy = std::dynamic_pointer_cast<ZVShadowHolder>(h->copy());
        EXPECT_EQ(copy->shadowYOffset_InvertIfIOS(), c.shown);
        // Writing the shown value has to undo the sign change: under iOS, -3 must be stored as 3.
        h->setShadowYOffset_InvertIfIOS(c.shown);
        EXPECT_EQ(h->shadowYOffset(), 3);
    }
}

TEST_F(ZVShadowHolderTest, ObserversHearColourPathAndCodeTypeChanges) {
    auto h = ZVShadowHolder::make();
    std::map<QString, int> heard;
    // The callbacks hold a reference to heard. Being declared after it, this vector is destroyed
    // first.
    std::vector<std::shared_ptr<ns::Object::Observation>> observations;
    for (const QString key : {"shadowColor", "shadowPath", "shadowOffset", "shadowYOffset_InvertIfIOS"})
        observations.push_back(
            h->observe(key, 0, [&heard, key](const QString&, ns::Object*, const ns::Change&) { ++heard[key]; }));
    h->setShadowColorNS(cg::Color::redColor());
    // The path is already null, and setting null again is still reported once.
    h->setShadowPathNS(nullptr);
    // Changing one coordinate is heard under the key of the whole offset.
    h->setShadowXOffset(1);
    // The post alone triggers the report, with no change of code type. The count of exactly 1
    // below also shows that the X offset change did not notify this key.
    ns::NotificationCenter::defaultCenter().postNotificationName(kCodeTypeChangedNotification);
    EXPECT_EQ(heard["shadowColor"], 1);
    EXPECT_EQ(heard["shadowPath"], 1);
    EXPECT_EQ(heard["shadowOffset"], 1);
    EXPECT_EQ(heard["shadowYOffset_InvertIfIOS"], 1);
}

TEST_F(ZVShadowHolderTest, RegistersNoUndo) {
    auto h = ZVShadowHolder::make();
    h->setShadowRadius(3);
    h->setShadowColorNS(cg::Color::redColor());
    // Ends the event before asking, so that the answer covers whatever the setters might have
    // registered during it.
    endEvent();
    EXPECT_FALSE(canvas->undo->canUndo());
}

TEST_F(ZVShadowHolderTest, ArchiveRoundTripNarrowsToFloat) {
    auto h = ZVShadowHolder::make();
    h->setShadowColorNS(cg::Color::colorWithCalibratedRed(0.2, 0.4, 0.6, 0.8));
    h->setShadowOffset({1.5, -2.25});
    h->setShadowRadius(0.1);
    h->setShadowOpacity(0.7);
    auto back = roundTrip(h);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->shadowColor(), h->shadowColor());
    EXPECT_EQ(back->shadowOffset(), h->shadowOffset());
    // 0.1 and 0.7 have no exact float form and come back as the nearest float, widened. The
    // offsets 1.5 and -2.25 are exact, so they can be compared directly.
    EXPECT_EQ(back->shadowRadius(), double(0.1f));
    EXPECT_EQ(back->shadowOpacity(), double(0.7f));
}

} // namespace
