// Document options: new-object values from the default canvas size, the canvas frame rules,
// the archive and copying.
#include "document/ZVDocumentOptions.h"

#include "animation/ZVTimelineMarker.h"
#include "foundation/KeyedArchiveHelpers.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/PropertyList.h"
#include "platform/ns/UserDefaults.h"

#include <gtest/gtest.h>

namespace {

// A null size leaves the key unset, so the options are built as if no default canvas size had been
// stored. The defaults object is created anew on each call, so a size set for one case can't carry
// over into the next.
std::shared_ptr<ZVDocumentOptions> optionsWithDefaultSize(const char* size) {
    auto defaults = std::make_shared<ns::UserDefaults>();
    if (size)
        defaults->setString(QString::fromLatin1(size), ZVDocumentOptions::kDefaultSizeDefaultsKey);
    return ZVDocumentOptions::make(defaults);
}

// The orientation key is written only when an orientation is passed. That matters where whole
// dictionaries are compared: one without the key differs from one that holds it.
ns::Dictionary sizeDictionary(const char* name, double w, double h, std::optional<int> orientation = std::nullopt) {
    ns::Dictionary d{{QStringLiteral("name"), ns::Value(QString::fromLatin1(name))},
                     {QStringLiteral("width"), ns::Value(w)},
                     {QStringLiteral("height"), ns::Value(h)}};
    if (orientation)
        d[QStringLiteral("orientation")] = ns::Value(*orientation);
    return d;
}

// Goes through the same keyed archive as a document would, and gives null if the decoded root is
// not a ZVDocumentOptions. The options must already be owned by a shared_ptr, because
// shared_from_this throws otherwise; the const cast is needed because the value takes a pointer to
// a non-const object.
std::shared_ptr<ZVDocumentOptions> roundTrip(const ZVDocumentOptions& options) {
    const QByteArray data = archivedData(ns::Value(std::const_pointer_cast<ns::Object>(options.shared_from_this())));
    return std::dynamic_pointer_cast<ZVDocumentOptions>(unarchivedObject(data).toObject());
}

// Gives null when the options hold no marker list or one of another type, so tests assert on it
// before using it. The list is the options' own, not a copy: a marker added through the returned
// pointer is added to the options.
std::shared_ptr<ZVTimelineMarkerArray> markersOf(const ZVDocumentOptions& options) {
    return std::dynamic_pointer_cast<ZVTimelineMarkerArray>(options.timelineMarkerArray());
}

} // namespace

TEST(ZVDocumentOptions, NewObjectsTakeTheDefaultCanvasSize) {
    struct Case {
        const char* defaultSize;
        double scale;
        cg::Rect frame;
    };
    // No stored size gives a 100 by 100 canvas at scale 4. The last case keeps the width of 100
    // with a height of 568 and still expects 4, so a larger height alone does not bring the scale
    // down to 1.
    const std::vector<Case> cases{
        {nullptr, 4, {0, 0, 100, 100}},
        {"{320, 568}", 1, {0, 0, 320, 568}},
        {"{100, 568}", 4, {0, 0, 100, 568}},
    };
    for (const Case& c : cases) {
        auto options = optionsWithDefaultSize(c.defaultSize);
        EXPECT_EQ(options->scale(), c.scale) << (c.defaultSize ? c.defaultSize : "none");
        EXPECT_EQ(options->canvasFrame(), c.frame) << (c.defaultSize ? c.defaultSize : "none");
        EXPECT_EQ(options->gridBlockWidth(), 20);
        EXPECT_EQ(options->selectedAnimationSpeedStr(), QStringLiteral("x1"));
        EXPECT_FALSE(options->replayAnimationAutomatically()) << "a run of a new document ends";
        ASSERT_TRUE(markersOf(*options));
        EXPECT_TRUE(markersOf(*options)->timelineMarkers().empty());
    }
}

TEST(ZVDocumentOptions, CanvasFrameFromTheSizeDictionary) {
    struct Case {
        ns::Dictionary size;
        cg::Rect frame;
    };
    // Orientation 1 swaps the sides of a named device, 320 by 568 becoming 568 by 320, but leaves
    // a "Custom" size as given. "Default" ignores its stored 5 by 8 and yields 100 by 100.
    const std::vector<Case> cases{
        {sizeDictionary("iPhone", 320, 568, 1), {0, 0, 568, 320}},
        {sizeDictionary("Custom", 320, 568, 1), {0, 0, 320, 568}},
        {sizeDictionary("Default", 5, 8), {0, 0, 100, 100}},
    };
    // One object serves all the cases, so each frame has to come from the dictionary set last,
    // with nothing left from the case before.
    auto options = optionsWithDefaultSize(nullptr);
    for (const Case& c : cases) {
        options->setCanvasSizeDictionary(c.size);
        EXPECT_EQ(options->canvasFrame(), c.frame);
    }
}

TEST(ZVDocumentOptions, SetCanvasFrameChoosesAPresetOrACustomSize) {
    // The device list is set on the class, not on one object, so it has to be put back at the end
    // of the test or later tests would match against this single preset.
    ZVDocumentOptions::setDeviceSizesForTesting(ns::Array{ns::Value(sizeDictionary("Phone", 375, 667))});
    auto options = optionsWithDefaultSize(nullptr);
    const ns::Dictionary before = options->canvasSizeDictionary();
    // A 50 by 50 frame is not taken: the dictionary stays as it was and does not turn into a
    // custom size.
    options->setCanvasFrame({0, 0, 50, 50});
    EXPECT_EQ(options->canvasSizeDictionary(), before);
    // Only the size picks the preset; the origin of 10, 10 plays no part and is not kept in the
    // dictionary.
    options->setCanvasFrame({10, 10, 375, 667});
    EXPECT_EQ(options->canvasSizeDictionary(), sizeDictionary("Phone", 375, 667));
    // No preset measures 800 by 600, so the size is stored under the name "Custom", and the frame
    // is then worked out from it.
    options->setCanvasFrame({0, 0, 800, 600});
    EXPECT_EQ(options->canvasSizeDictionary().at(QStringLiteral("name")).toString(), QStringLiteral("Custom"));
    EXPECT_EQ(options->canvasFrame(), (cg::Rect{0, 0, 800, 600}));
    ZVDocumentOptions::setDeviceSizesForTesting(std::nullopt);
}

TEST(ZVDocumentOptions, ArchiveRoundTripNarrowsRealsToSinglePrecision) {
    auto options = optionsWithDefaultSize("{320, 568}");
    options->setScale(0.6);
    options->setCanvasColor(cg::Color::colorWithDeviceRed(0.2, 0.4, 0.6));
    options->setGridBlockWidth(12);
    options->setSelectedIndexPaths({ns::Value(ns::IndexPath{1, 2})});
    options->setTimelineShowType(2);
    options->setSelectedAnimationSpeedStr(QStringLiteral("x0.5"));
    options->setReplayAnimationAutomatically(false);
    markersOf(*options)->addTimelineMarkerWithTime(1.5, QStringLiteral("hit"), 2);
    auto back = roundTrip(*options);
    ASSERT_TRUE(back);
    // 0.6 has no exact binary form, and its single-precision value is about 0.60000002. Comparing
    // with double(0.6f) therefore fails if the archive starts to keep the full double.
    EXPECT_EQ(back->scale(), double(0.6f));
    EXPECT_EQ(back->canvasColor(), options->canvasColor());
    EXPECT_EQ(back->gridBlockWidth(), 12);
    EXPECT_EQ(back->selectedIndexPaths(), options->selectedIndexPaths());
    EXPECT_EQ(back->canvasSizeDictionary(), options->canvasSizeDictionary());
    EXPECT_EQ(back->timelineShowType(), 2);
    EXPECT_EQ(back->selectedAnimationSpeedStr(), QStringLiteral("x0.5"));
    EXPECT_FALSE(back->replayAnimationAutomatically());
    ASSERT_TRUE(markersOf(*back));
    ASSERT_EQ(markersOf(*back)->timelineMarkers().size(), 1u);
    EXPECT_EQ(markersOf(*back)->timelineMarkers()[0]->info(), QStringLiteral("hit"));
}

// Older files lack keys; the timeline would divide by a zoom of 0, so missing keys decode to
// the new-object values, except the replay flag, which older files mean as off.
TEST(ZVDocumentOptions, MissingKeysDecodeToNewObjectValues) {
    auto options = optionsWithDefaultSize("{320, 568}");
    // Differs from the new-object width of 20, so the check below can tell a default from a value
    // that was still read from the archive.
    options->setGridBlockWidth(7);
    const QByteArray archive = archivedData(ns::Value(options));
    // An older file is imitated by editing the archive itself: it is a property list whose
    // "$objects" array holds the encoded objects, and the keys are taken out of the options' entry
    // there.
    ns::Dictionary top = ns::PropertyList::read(archive).toDictionary();
    ns::Array objects = top.at(QStringLiteral("$objects")).toArray();
    for (ns::Value& object : objects) {
        if (object.kind() != ns::ValueKind::Dictionary)
            continue;
        ns::Dictionary d = object.toDictionary();
        // Other objects in the archive are dictionaries too; this key picks out the one that
        // belongs to the options.
        if (!d.count(QStringLiteral("ZVSliderRefScaleKey")))
            continue;
        for (const char* key : {"ZVSliderRefScaleKey", "ZVSecPerCMKey", "ZVAnimationSpeedStrKey", "ZVAutoReplayAnimKey",
                                "ZVGridWidthKey", "ZVTimelineMarkerKey"})
            d.erase(QString::fromLatin1(key));
        // The dictionary was edited as a local copy, so it must be assigned back through the
        // loop's reference. The array and the top level are put back the same way below.
        object = ns::Value(d);
    }
    top[QStringLiteral("$objects")] = ns::Value(objects);
    auto back = std::dynamic_pointer_cast<ZVDocumentOptions>(
        unarchivedObject(ns::PropertyList::write(ns::Value(top))).toObject());
    ASSERT_TRUE(back);
    // Expects the plain double 0.6, not double(0.6f): a default filled in for a missing key has
    // not been through the narrowing that archived reals undergo.
    EXPECT_EQ(back->sliderReferenceScaleValue(), 0.6);
    EXPECT_EQ(back->secondTimePerCentimeter(), 0.3);
    EXPECT_EQ(back->selectedAnimationSpeedStr(), QStringLiteral("x1"));
    EXPECT_FALSE(back->replayAnimationAutomatically()) << "a missing replay flag is off";
    EXPECT_EQ(back->gridBlockWidth(), 20);
    ASSERT_TRUE(markersOf(*back));
    EXPECT_TRUE(markersOf(*back)->timelineMarkers().empty());
}

TEST(ZVDocumentOptions, CopiesDropTheAnimations) {
    auto options = optionsWithDefaultSize("{320, 568}");
    // Any object will do as an animation here, since the test only needs a list that is not empty.
    // The selected index of 3 has to go back to 0 in the copy, where there is nothing left to
    // select.
    options->setAnimations({ns::Value(std::make_shared<ZVDocumentOptions>())});
    options->setSelectedAnimationIndex(3);
    options->setGridBlockWidth(9);
    auto copy = std::dynamic_pointer_cast<ZVDocumentOptions>(options->copy());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->animations().empty());
    EXPECT_EQ(copy->selectedAnimationIndex(), 0);
    EXPECT_EQ(copy->gridBlockWidth(), 9);
    EXPECT_EQ(copy->canvasSizeDictionary(), options->canvasSizeDictionary());
    // The copy's marker list is its own: a marker added to it does not reach the original.
    ASSERT_TRUE(markersOf(*copy));
    markersOf(*copy)->addTimelineMarkerWithTime(0.5, QStringLiteral("copy only"), 3);
    EXPECT_TRUE(markersOf(*options)->timelineMarkers().empty());
}

// The export frame the user set reads back exactly (no narrowing to single precision); options
// without one (as files from before it was kept are) write no key and read back with none,
// and a copy for a new document leaves it behind.
TEST(ZVDocumentOptions, TheExportFrameReadsBackExactly) {
    auto options = optionsWithDefaultSize("{320, 568}");
    EXPECT_FALSE(options->exportFrame().has_value());
    EXPECT_FALSE(roundTrip(*options)->exportFrame().has_value()) << "none stays none";

    // Values that single precision would change: 250.0000001 would become 250, and 0.1 about
    // 0.100000001. The negative origin shows that the frame is not moved to zero either.
    const cg::Rect frame{-12.345678901234, 0.1, 250.0000001, 1e-3};
    options->setExportFrame(frame);
    auto back = roundTrip(*options);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->exportFrame(), std::optional<cg::Rect>(frame));
    EXPECT_EQ(back->valueForKey(QStringLiteral("exportFrame")).toRect(), frame) << "as the class table has it";

    auto copy = std::dynamic_pointer_cast<ZVDocumentOptions>(options->copy());
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->exportFrame().has_value()) << "a new document's scene is another";
}
