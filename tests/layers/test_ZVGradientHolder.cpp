#include "LayersTestSupport.h"

#include "layers/ZVGradientHolder.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/PropertyList.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

using layerstest::LayersTest;

const cg::Color kRed = cg::Color::colorWithCalibratedRed(1, 0, 0);
const cg::Color kBlue = cg::Color::colorWithCalibratedRed(0, 0, 1);

class ZVGradientHolderTest : public LayersTest {
protected:
    std::shared_ptr<ZVGradientHolder> redToBlue() {
        return ZVGradientHolder::initWithGradient(cg::Gradient({kRed, kBlue}, {0.0, 1.0}), {0.5, 0}, {0.5, 1});
    }
};

// Replaces what the archived object holding `key` stores under it (a new entry of the
// archive's object table), then writes the archive again.
QByteArray replaceArchivedValue(const QByteArray& data, const QString& key, const ns::Value& replacement) {
    ns::Dictionary top = ns::PropertyList::read(data).toDictionary();
    ns::Array objects = top["$objects"].toArray();
    const std::uint64_t uid = objects.size();
    objects.push_back(replacement);
    for (ns::Value& o : objects) {
        ns::Dictionary d = o.toDictionary();
        if (d.count(key)) {
            d[key] = ns::PropertyList::uid(uid);
            o = ns::Value(d);
        }
    }
    top["$objects"] = ns::Value(objects);
    return ns::PropertyList::write(ns::Value(top));
}

std::shared_ptr<ZVGradientHolder> decode(const QByteArray& data) {
    return std::dynamic_pointer_cast<ZVGradientHolder>(ns::KeyedUnarchiver::unarchiveObjectWithData(data));
}

TEST_F(ZVGradientHolderTest, MadeFromAGradientRegistersNothing) {
    auto h = redToBlue();
    EXPECT_EQ(h->colors(), (std::vector<cg::Color>{kRed, kBlue}));
    EXPECT_EQ(h->locations(), (std::vector<double>{0, 1}));
    EXPECT_EQ(h->startPoint(), (cg::Point{0.5, 0}));
    EXPECT_EQ(h->endPoint(), (cg::Point{0.5, 1}));
    endEvent();
    EXPECT_FALSE(canvas->undo->canUndo());
    EXPECT_EQ(h->undoManager(), canvas->undo);
}

TEST_F(ZVGradientHolderTest, UnchangedStartPointRegistersAndPostsNothing) {
    auto h = redToBlue();
    int heard = 0;
    auto observation = h->observe("startPoint", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++heard; });
    h->setStartPoint({0.5, 0});
    endEvent();
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(canvas->undo->canUndo());

    h->setStartPoint({0.25, 0});
    endEvent();
    EXPECT_EQ(heard, 1); // only x changed
    canvas->undo->undo();
    EXPECT_EQ(h->startPoint(), (cg::Point{0.5, 0}));
}

TEST_F(ZVGradientHolderTest, InsertingAStopInterpolatesAndUndoes) {
    auto h = redToBlue();
    h->insertGradientLocationAtIndex(1, 0.5, std::nullopt);
    endEvent();
    ASSERT_EQ(h->colors().size(), 3u);
    EXPECT_EQ(h->locations(), (std::vector<double>{0, 0.5, 1}));
    EXPECT_NEAR(h->colors()[1].red, 0.5, 1e-9);
    EXPECT_NEAR(h->colors()[1].blue, 0.5, 1e-9);
    EXPECT_EQ(h->gradient()->numberOfColorStops(), 3);

    canvas->undo->undo();
    EXPECT_EQ(h->colors(), (std::vector<cg::Color>{kRed, kBlue}));
    EXPECT_EQ(h->locations(), (std::vector<double>{0, 1}));
}

TEST_F(ZVGradientHolderTest, StopEditsOutsideTheStopsChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(ZVGradientHolder&)> edit;
    };
    const Case cases[] = {
        {"insert at the number of stops", [](ZVGradientHolder& h) { h.insertGradientLocationAtIndex(2, 0.5, kRed); }},
        {"colour at the number of stops", [](ZVGradientHolder& h) { h.setGradientColor(kRed, 2); }},
        {"location at the number of stops", [](ZVGradientHolder& h) { h.setLocationFactor(0.5, 2); }},
        {"non-finite location", [](ZVGradientHolder& h) { h.setLocationFactor(std::nan(""), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = redToBlue();
        c.edit(*h);
        EXPECT_EQ(h->colors(), (std::vector<cg::Color>{kRed, kBlue}));
        EXPECT_EQ(h->locations(), (std::vector<double>{0, 1}));
    }
}

TEST_F(ZVGradientHolderTest, MovedStopReachesTheDrawableGradient) {
    auto h = redToBlue();
    h->setLocationFactor(0.25, 0);
    EXPECT_EQ(h->gradient()->stops()[0].location, 0.25);
    h->setGradientColor(kBlue, 0);
    EXPECT_EQ(h->gradient()->stops()[0].color, kBlue);
}

TEST_F(ZVGradientHolderTest, YInvertedForIOSOnly) {
    struct Case {
        int codeType;
        double shown;
    };
    for (const Case& c : {Case{ZVCodeTypeIOS, 0.8}, Case{ZVCodeTypeMacOS, 0.2}}) {
        canvas->generator->type = c.codeType;
        auto h = redToBlue();
        h->setStartPointY(0.2);
        EXPECT_DOUBLE_EQ(h->startPointYInvertIf_iOS(), c.shown);
        h->setStartPointYInvertIf_iOS(c.shown);
        EXPECT_DOUBLE_EQ(h->startPointY(), 0.2);
        h->setEndPointYInvertIf_iOS(c.shown);
        EXPECT_DOUBLE_EQ(h->endPointY(), 0.2);
    }
}

TEST_F(ZVGradientHolderTest, CodeTypeChangeAnnouncesTheShownYOnly) {
    auto h = redToBlue();
    int heard = 0;
    auto observation =
        h->observe("startPointYInvertIf_iOS", 0, [&](const QString&, ns::Object*, const ns::Change&) { ++heard; });
    ns::NotificationCenter::defaultCenter().postNotificationName(kCodeTypeChangedNotification);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(h->startPoint(), (cg::Point{0.5, 0}));
}

TEST_F(ZVGradientHolderTest, CopyIsEqualIndependentAndRegistersNothing) {
    auto h = redToBlue();
    endEvent();
    auto copy = std::dynamic_pointer_cast<ZVGradientHolder>(h->copy());
    ASSERT_TRUE(copy);
    endEvent();
    EXPECT_FALSE(canvas->undo->canUndo());
    EXPECT_TRUE(copy->isEqual(*h));
    copy->setGradientColor(kRed, 1);
    EXPECT_EQ(h->colors()[1], kBlue);
    EXPECT_FALSE(copy->isEqual(*h));
}

TEST_F(ZVGradientHolderTest, ValueTypesOfItsKeys) {
    const std::pair<const char*, int> cases[] = {
        {"startPoint", 1}, {"endPoint", 1}, {"locations", 15}, {"colors", 16}, {"gradient", 0}};
    for (const auto& [key, type] : cases)
        EXPECT_EQ(ZVGradientHolder::keyframeValueTypeForKey(key), type) << key;
}

TEST_F(ZVGradientHolderTest, ArchiveRoundTripBuildsTheGradientOnFirstRead) {
    auto h = redToBlue();
    h->insertGradientLocationAtIndex(1, 0.3, cg::Color::colorWithCalibratedRed(0, 1, 0));
    h->setEndPoint({1, 0.75});
    auto back = decode(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(h)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->colors(), h->colors());
    EXPECT_EQ(back->locations(), h->locations());
    EXPECT_EQ(back->startPoint(), h->startPoint());
    EXPECT_EQ(back->endPoint(), h->endPoint());
    ASSERT_TRUE(back->gradient());
    EXPECT_EQ(back->gradient()->numberOfColorStops(), 3);
    EXPECT_FLOAT_EQ(float(back->gradient()->stops()[1].location), 0.3f);
}

// Documents are outside input: stop arrays that disagree or hold unusable numbers are repaired
// to stops that pair up, never kept as they stand.
TEST_F(ZVGradientHolderTest, DecodedStopArraysAreRepaired) {
    const QByteArray good = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(redToBlue()));
    auto archived = [](ns::Array a) { return ns::Value(ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(a))); };
    struct Case {
        const char* what;
        QString key;
        ns::Value replacement;
        std::vector<double> locations;
        std::size_t colorCount;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"fewer locations than colours", ZVGradientHolder::kLocationsKey, archived({0.0}), {0, 1}, 2},
        {"non-finite location", ZVGradientHolder::kLocationsKey, archived({0.0, nan}), {0, 1}, 2},
        {"location outside 0…1", ZVGradientHolder::kLocationsKey, archived({0.0, 7.0}), {0, 1}, 2},
        {"a location that is no number", ZVGradientHolder::kLocationsKey, archived({0.0, "x"}), {0, 1}, 2},
        {"a colour that is no colour", ZVGradientHolder::kColorsKey, archived({ns::Value(kRed), 3.0, ns::Value(kBlue)}),
         {0, 1}, 2},
        {"three colours, two locations", ZVGradientHolder::kColorsKey,
         archived({ns::Value(kRed), ns::Value(kRed), ns::Value(kBlue)}), {0, 0.5, 1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto back = decode(replaceArchivedValue(good, c.key, c.replacement));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->colors().size(), c.colorCount);
        EXPECT_EQ(back->locations(), c.locations);
        EXPECT_EQ(back->gradient()->numberOfColorStops(), int(c.colorCount));
    }
}

TEST_F(ZVGradientHolderTest, DataThatIsNoArchiveIsAnError) {
    const QByteArray good = ns::KeyedArchiver::archivedDataWithRootObject(ns::Value(redToBlue()));
    ns::Error error;
    auto back = ns::KeyedUnarchiver::unarchiveObjectWithData(
        replaceArchivedValue(good, ZVGradientHolder::kColorsKey, ns::Value(QByteArray("junk"))),
        &error);
    EXPECT_FALSE(back);
    EXPECT_TRUE(error.isSet());
}

} // namespace
