/*
 * Builds a document's settings with their starting values, exposes them as named properties, and
 * writes them to and reads them from a keyed archive. Both make and initWithCoder start from
 * setUpNewObjectValues, so decoding only replaces what the archive holds. copy is an encode
 * followed by a decode, so a field left out of either method is lost in copies as well as in saved
 * files. The canvas size lives in one dictionary: canvasFrame computes the rectangle from it and
 * setCanvasFrame replaces it, looking first among deviceSizes.
 */
#include "document/ZVDocumentOptions.h"

#include "bindings/ZVBindContainer.h"

#include "animation/ZVTimelineMarker.h"
#include "foundation/ColorHexString.h"
#include "foundation/KeyedArchiveHelpers.h"
#include "layers/ZVLiveValues.h"
#include "platform/ns/Bundle.h"
#include "platform/ns/DecodeRepairs.h"
#include "platform/ns/KeyedArchiver.h"
#include "platform/ns/KeyedUnarchiver.h"
#include "platform/ns/UserDefaults.h"

#include <cmath>

namespace {

namespace optionKey {
// These strings are part of the file format. Encoder and decoder share them, and changing one
// makes values saved under the old string count as missing.
const QString scale = QStringLiteral("ZVCanvasScaleKey");
const QString color = QStringLiteral("ZVCanvasColorKey");
const QString grid = QStringLiteral("ZVGridWidthKey");
const QString selection = QStringLiteral("ZVSelectedIndexPathsKey");
const QString size = QStringLiteral("ZVCanvasSizeDictKey");
const QString sliderScale = QStringLiteral("ZVSliderRefScaleKey");
const QString secPerCM = QStringLiteral("ZVSecPerCMKey");
const QString showType = QStringLiteral("ZVTimelineShowTypeKey");
const QString markers = QStringLiteral("ZVTimelineMarkerKey");
const QString bindings = QStringLiteral("ZVBindContainerKey");
const QString animations = QStringLiteral("ZVAnimationsKey");
const QString replay = QStringLiteral("ZVAutoReplayAnimKey");
const QString speed = QStringLiteral("ZVAnimationSpeedStrKey");
const QString selectedAnimation = QStringLiteral("ZVAnimationSelectedIdxKey");
const QString exportFrame = QStringLiteral("ZVExportFrameKey");
} // namespace optionKey

// Falls back to white built from its components when the hex string yields no colour.
cg::Color kWhite() { return colorWithHexString(QStringLiteral("#FFFFFF")).value_or(cg::Color::colorWithDeviceRed(1, 1, 1)); }

// The one slot that setDeviceSizesForTesting writes and deviceSizes reads. An empty array in it
// still counts as a replacement, so a test can run with no presets at all.
std::optional<ns::Array>& presetOverride() {
    static std::optional<ns::Array> presets;
    return presets;
}

} // namespace

// The property names match the ones the setters in the header announce, so rename them in both
// places together.
NS_DEFINE_CLASS(ZVDocumentOptions, ns::Object) {
    using O = ZVDocumentOptions;
    cls.property("replayAnimationAutomatically", &O::replayAnimationAutomatically, &O::setReplayAnimationAutomatically);
    cls.property("scale", &O::scale, &O::setScale);
    // Read through storedCanvasColor, since canvasColor() would store white in the object, and a
    // lookup by name should leave it as it was.
    cls.property("canvasColor", [](const O& o) { return o.storedCanvasColor().value_or(kWhite()); }, &O::setCanvasColor);
    cls.property("selectedIndexPaths", &O::selectedIndexPaths, &O::setSelectedIndexPaths);
    cls.property("canvasSizeDictionary", &O::canvasSizeDictionary, &O::setCanvasSizeDictionary);
    cls.property("timelineShowType", &O::timelineShowType, &O::setTimelineShowType);
    cls.property("timelineMarkerArray", &O::timelineMarkerArray, &O::setTimelineMarkerArray);
    cls.property("bindContainer", &O::bindContainer, &O::setBindContainer);
    cls.property("gridBlockWidth", &O::gridBlockWidth, &O::setGridBlockWidth);
    cls.property("animations", &O::animations, &O::setAnimations);
    cls.property("selectedAnimationIndex", &O::selectedAnimationIndex, &O::setSelectedAnimationIndex);
    cls.property("selectedAnimationSpeedStr", &O::selectedAnimationSpeedStr, &O::setSelectedAnimationSpeedStr);
    cls.property("sliderReferenceScaleValue", &O::sliderReferenceScaleValue, &O::setSliderReferenceScaleValue);
    cls.property("secondTimePerCentimeter", &O::secondTimePerCentimeter, &O::setSecondTimePerCentimeter);
    cls.boxed(
        "exportFrame", ns::ValueKind::Rect,
        [](const O& o) { return o.exportFrame() ? ns::Value(*o.exportFrame()) : ns::Value(); },
        [](O& o, const ns::Value& v) {
            // A value of another kind, nil included, clears the frame.
            o.setExportFrame(v.kind() == ns::ValueKind::Rect ? std::optional<cg::Rect>(v.toRect()) : std::nullopt);
        });
    // Computed from the size dictionary and not stored, so it has no setter here and is declared
    // to depend on that key.
    cls.readOnly("canvasFrame", &O::canvasFrame).affectedBy({QStringLiteral("canvasSizeDictionary")});
}

const QString& ZVDocumentOptions::animationsKey() { return optionKey::animations; }

std::shared_ptr<ZVDocumentOptions> ZVDocumentOptions::make(const std::shared_ptr<ns::UserDefaults>& defaults) {
    auto options = std::make_shared<ZVDocumentOptions>();
    options->setUpNewObjectValues(defaults);
    return options;
}

namespace {
// Whether the numbers of a stored canvas size are finite, also as the canvas's single-precision
// frame (1e300 is not); the reader notes one that is not.
bool storedSizeIsFinite(const ns::Dictionary& size) {
    // A side that is missing or is not a number passes this check. A width of 1e300 is a finite
    // double but overflows a float, so it is refused.
    for (const char* key : {"width", "height"}) {
        auto it = size.find(QString::fromLatin1(key));
        if (it != size.end() && it->second.isNumber() && !zv::isFiniteFloat(it->second.toDouble())) {
            // Returns at the first bad side, so a size with two bad sides is noted once.
            ns::DecodeRepairs::note(ns::DecodeRepairs::nonFiniteNumber());
            return false;
        }
    }
    return true;
}
} // namespace

// Assigns the fields directly, so no change is announced. Canvas colour, selection, binding
// container, animations and export frame are not touched: they are empty in a fresh object, but
// calling this on a used one would keep them.
void ZVDocumentOptions::setUpNewObjectValues(const std::shared_ptr<ns::UserDefaults>& given) {
    const std::shared_ptr<ns::UserDefaults>& defaults = given ? given : ns::UserDefaults::standardUserDefaults();
    const cg::Size size = defaults->sizeForKey(kDefaultSizeDefaultsKey);
    // Both sides must be strictly greater than 100: {320, 568} gives 1, while {100, 568} gives 4.
    scale_ = (size.width > 100 && size.height > 100) ? 1 : 4;
    canvasSizeDictionary_ = {{QStringLiteral("height"), size.height},
                             {QStringLiteral("width"), size.width},
                             {QStringLiteral("name"), QStringLiteral("Default")}};
    sliderReferenceScaleValue_ = 0.6;
    secondTimePerCentimeter_ = 0.3;
    timelineShowType_ = 0;
    // A fresh marker array for each object, so that two documents never share markers.
    timelineMarkerArray_ = std::make_shared<ZVTimelineMarkerArray>();
    selectedAnimationSpeedStr_ = QStringLiteral("x1");
    selectedAnimationIndex_ = 0;
    // A run of finite animations ends at its longest animation; a document replays only when
    // it was saved asking for it.
    replayAnimationAutomatically_ = false;
    gridBlockWidth_ = 20;
}

// The first call on an object without a colour stores white without announcing it. From then on
// encodeWithCoder writes a colour, which it leaves out while none is stored.
cg::Color ZVDocumentOptions::canvasColor() {
    if (!canvasColor_)
        canvasColor_ = kWhite();
    return *canvasColor_;
}

void ZVDocumentOptions::setCanvasColor(const cg::Color& c) {
    // Created before the assignment and held until the function returns, so that it spans the
    // change.
    auto announce = announceChange(QStringLiteral("canvasColor"));
    canvasColor_ = c;
}

// The replacement is looked up on each call, before the cached list, so setting or removing it
// takes effect at once. A reference returned while a replacement is set does not outlive that
// replacement.
const ns::Array& ZVDocumentOptions::deviceSizes() {
    if (presetOverride())
        return *presetOverride();
    // Loaded on the first call that finds no replacement. A resource that is not an array gives an
    // empty list, and setCanvasFrame then matches no preset.
    static const ns::Array presets = [] {
        const ns::Value list = ns::Bundle::mainBundle().propertyListForResource(QStringLiteral("CanvasSizes"));
        return list.kind() == ns::ValueKind::Array ? list.toArray() : ns::Array{};
    }();
    return presets;
}

void ZVDocumentOptions::setDeviceSizesForTesting(std::optional<ns::Array> presets) { presetOverride() = std::move(presets); }

cg::Rect ZVDocumentOptions::canvasFrame() const {
    auto entry = [this](const char* name) {
        auto it = canvasSizeDictionary_.find(QString::fromLatin1(name));
        return it == canvasSizeDictionary_.end() ? ns::Value() : it->second;
    };
    // Sides are read in single precision, the same precision setCanvasFrame uses to compare with
    // presets.
    double height = entry("height").toFloat();
    double width = entry("width").toFloat();
    const bool custom = entry("name").toString() == QStringLiteral("Custom");
    // A stored 320 × 568 with orientation 1 gives 568 × 320. A custom size already has its sides
    // as the user gave them, so its orientation is ignored.
    if (entry("orientation").toInteger() == 1 && !custom)
        std::swap(width, height);
    // Both sides have to be small: 0 × 0 becomes 100 × 100, but 5 × 300 stays as it is.
    if (width < 10 && height < 10)
        width = height = 100;
    return cg::Rect{0, 0, width, height};
}

// The origin of the frame is ignored, since canvasFrame places the canvas at zero. When a size is
// accepted the whole dictionary is replaced, so an orientation stored earlier does not carry over.
void ZVDocumentOptions::setCanvasFrame(cg::Rect frame) {
    // A size that is no number the canvas can hold keeps the size there was: nothing that is
    // not finite is saved.
    if (!zv::isFiniteFloat(frame.size.width) || !zv::isFiniteFloat(frame.size.height))
        return;
    // Narrowed to float because the presets are read with toFloat. A width of 320.000001 rounds to
    // 320 and so still matches a preset of 320.
    const float width = float(frame.size.width);
    const float height = float(frame.size.height);
    for (const ns::Value& preset : deviceSizes()) {
        const ns::Dictionary& d = preset.toDictionary();
        auto w = d.find(QStringLiteral("width"));
        auto h = d.find(QStringLiteral("height"));
        if (w != d.end() && h != d.end() && w->second.toFloat() == width && h->second.toFloat() == height) {
            // The preset is taken whole, with its name and whatever other entries it has. This
            // comes before the test for 100 below, so a small preset can still be chosen.
            setCanvasSizeDictionary(d);
            return;
        }
    }
    // A size of 100 × 500 that matches no preset leaves the dictionary alone. The custom entry
    // keeps the doubles as given, not the narrowed floats.
    if (frame.size.width > 100 && frame.size.height > 100)
        setCanvasSizeDictionary({{QStringLiteral("name"), QStringLiteral("Custom")},
                                 {QStringLiteral("width"), frame.size.width},
                                 {QStringLiteral("height"), frame.size.height}});
}

// The object must be owned by a shared_ptr, as one from make is, because shared_from_this needs an
// owner. Markers and bindings are rebuilt by the decoder, so the copy does not share them with the
// original.
std::shared_ptr<ns::Object> ZVDocumentOptions::copy() const {
    auto copied = std::dynamic_pointer_cast<ZVDocumentOptions>(unarchivedObject(archivedData(ns::Value(
        std::const_pointer_cast<ns::Object>(shared_from_this())))).toObject());
    // Null when the archive did not read back as document options.
    if (!copied)
        return nullptr;
    // The animations went through the archive with the rest and are removed here, so the index is
    // reset with them to keep it from pointing into the old list.
    copied->setAnimations({});
    copied->setSelectedAnimationIndex(0);
    copied->setExportFrame(std::nullopt);
    return copied;
}

// Optional fields are written only when present, and their missing key then means the new-object
// value. For the markers that is an empty marker array, so a null one does not come back as null.
void ZVDocumentOptions::encodeWithCoder(ns::KeyedArchiver& coder) const {
    coder.encodeFloat(float(scale_), optionKey::scale);
    if (canvasColor_)
        coder.encodeArchivedDataOrEmpty(ns::Value(*canvasColor_), optionKey::color);
    coder.encodeInteger(gridBlockWidth_, optionKey::grid);
    coder.encodeArchivedDataOrEmpty(ns::Value(selectedIndexPaths_), optionKey::selection);
    coder.encodeObject(ns::Value(canvasSizeDictionary_), optionKey::size);
    // Reals are narrowed to float in the archive: 0.6 is written as about 0.60000002, so compare a
    // value read back with a tolerance.
    coder.encodeFloat(float(sliderReferenceScaleValue_), optionKey::sliderScale);
    coder.encodeFloat(float(secondTimePerCentimeter_), optionKey::secPerCM);
    coder.encodeInteger(timelineShowType_, optionKey::showType);
    if (timelineMarkerArray_)
        coder.encodeObject(ns::Value(timelineMarkerArray_), optionKey::markers);
    if (bindContainer_)
        coder.encodeObject(ns::Value(bindContainer_), optionKey::bindings);
    coder.encodeObject(ns::Value(animations_), optionKey::animations);
    coder.encodeBool(replayAnimationAutomatically_, optionKey::replay);
    coder.encodeObject(ns::Value(selectedAnimationSpeedStr_), optionKey::speed);
    coder.encodeInteger(selectedAnimationIndex_, optionKey::selectedAnimation);
    if (exportFrame_)
        coder.encodeRect(*exportFrame_, optionKey::exportFrame);
}

// A missing key keeps the new-object value. A present value of the wrong type fails the
// archive: the document then refuses the file instead of opening it half read.
bool ZVDocumentOptions::initWithCoder(ns::KeyedUnarchiver& coder) {
    // Has to come first, since the code below leaves a field alone when its key is missing or its
    // value is unusable.
    setUpNewObjectValues();
    // Reals that are not finite keep the new-object value (the reader notes them).
    auto finiteInto = [](double* field, double v) {
        if (std::isfinite(v))
            *field = v;
    };
    if (coder.containsValueForKey(optionKey::scale))
        finiteInto(&scale_, coder.decodeFloat(optionKey::scale));
    if (coder.containsValueForKey(optionKey::color)) {
        const ns::Value data = coder.decodeObject(optionKey::color);
        // The colour is an archive within the archive, stored as data, so it is unpacked a second
        // time. Anything but a colour leaves none stored.
        const ns::Value color = unarchivedObject(data.toData());
        if (color.kind() == ns::ValueKind::Color)
            canvasColor_ = color.toColor();
    }
    if (coder.containsValueForKey(optionKey::grid))
        gridBlockWidth_ = coder.decodeInteger(optionKey::grid);
    if (coder.containsValueForKey(optionKey::selection)) {
        const ns::Value paths = unarchivedObject(coder.decodeObject(optionKey::selection).toData());
        selectedIndexPaths_.clear();
        // Entries that are not index paths are skipped, and the others keep their order.
        if (paths.kind() == ns::ValueKind::Array)
            for (const ns::Value& p : paths.toArray())
                if (p.kind() == ns::ValueKind::IndexPath)
                    selectedIndexPaths_.push_back(p);
    }
    if (coder.containsValueForKey(optionKey::size)) {
        const ns::Value size = coder.decodeObject(optionKey::size);
        // The kind is tested before the dictionary is read. A size that fails either test leaves
        // the default size from the user defaults.
        if (size.kind() == ns::ValueKind::Dictionary && storedSizeIsFinite(size.toDictionary()))
            canvasSizeDictionary_ = size.toDictionary();
    }
    if (coder.containsValueForKey(optionKey::sliderScale))
        finiteInto(&sliderReferenceScaleValue_, coder.decodeFloat(optionKey::sliderScale));
    if (coder.containsValueForKey(optionKey::secPerCM))
        finiteInto(&secondTimePerCentimeter_, coder.decodeFloat(optionKey::secPerCM));
    if (coder.containsValueForKey(optionKey::showType))
        timelineShowType_ = coder.decodeInteger(optionKey::showType);
    if (coder.containsValueForKey(optionKey::markers))
        timelineMarkerArray_ = coder.decodeObject(optionKey::markers).toObject();
    if (coder.containsValueForKey(optionKey::bindings)) {
        // The named values: a binding container or nothing.
        const ns::Value stored = coder.decodeObject(optionKey::bindings);
        auto container = stored.toObjectOf<ZVBindContainer>();
        // Nil and null are accepted as no container. An error the coder already has is kept, not
        // replaced by this one.
        if (!container && !stored.isNil() && !stored.isNull() && !coder.hasFailed())
            coder.failWithError(ns::KeyedUnarchiver::WrongType, QStringLiteral("The named colours are not a binding container."));
        bindContainer_ = container;
    }
    if (coder.containsValueForKey(optionKey::animations)) {
        const ns::Value list = coder.decodeObject(optionKey::animations);
        // A value that is not an array reads as no animations.
        animations_ = list.kind() == ns::ValueKind::Array ? list.toArray() : ns::Array{};
    }
    // Unlike the keys above, a missing replay flag reads as off, as older files mean it.
    replayAnimationAutomatically_ = coder.decodeBool(optionKey::replay);
    if (coder.containsValueForKey(optionKey::speed)) {
        const QString speed = coder.decodeString(optionKey::speed);
        // An empty string keeps the starting speed, "x1".
        if (!speed.isEmpty())
            selectedAnimationSpeedStr_ = speed;
    }
    if (coder.containsValueForKey(optionKey::selectedAnimation))
        selectedAnimationIndex_ = coder.decodeInteger(optionKey::selectedAnimation);
    // Files without it (older ones, or no frame set) have none; a frame that is no finite
    // rectangle is dropped, as a frame the user can draw again.
    if (coder.containsValueForKey(optionKey::exportFrame)) {
        const cg::Rect frame = coder.decodeRect(optionKey::exportFrame);
        if (!coder.hasFailed() && cg::pointIsFinite(frame.origin) && std::isfinite(frame.size.width) &&
            std::isfinite(frame.size.height))
            exportFrame_ = frame;
    }
    // Decoding does not stop at the first failure, so an error from a key above is reported here.
    // The object may then be partly filled and should be discarded.
    return !coder.hasFailed();
}
