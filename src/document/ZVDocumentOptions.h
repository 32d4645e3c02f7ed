#pragma once
// ZVDocumentOptions: the per-document settings that are not part of the layer tree — canvas
// scale, colour and size, the saved selection, grid width, the timeline's mode, zoom and
// markers, the named colours and gradients, the animations, the playback settings and the
// export frame. The
// document refreshes it from its window before saving, archives it under "options" and hands
// its values to the window when the window is composed.
//
// A new object takes its canvas size from the user default "defaultSize" (a size string such
// as "{320, 568}"); when either side is 100 or less it starts at scale 4. Decoding starts from
// the new-object defaults, so a key an older file lacks keeps a sound value (a timeline zoom of
// 0 would divide by zero later). Copying goes through the archive and drops the animations
// and the export frame (they belong to the scene they were made for).
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/Object.h"
#include "platform/ns/Value.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace ns {
class UserDefaults;
}

class ZVDocumentOptions : public ns::Object {
    NS_DECLARE_CLASS(ZVDocumentOptions)
public:
    static inline const QString kDefaultSizeDefaultsKey = QStringLiteral("defaultSize");

    // A bare object (the unarchiver's); `make` gives a new document's options.
    ZVDocumentOptions() = default;
    // New-object values, the default canvas size read from `defaults` (the standard user
    // defaults when null).
    static std::shared_ptr<ZVDocumentOptions> make(const std::shared_ptr<ns::UserDefaults>& defaults = nullptr);
    void setUpNewObjectValues(const std::shared_ptr<ns::UserDefaults>& defaults = nullptr);

    bool replayAnimationAutomatically() const { return replayAnimationAutomatically_; }
    void setReplayAnimationAutomatically(bool v) { setProperty(replayAnimationAutomatically_, v, QStringLiteral("replayAnimationAutomatically")); }
    double scale() const { return scale_; }
    void setScale(double v) { setProperty(scale_, v, QStringLiteral("scale")); }
    // White is stored and answered when no colour is stored yet.
    cg::Color canvasColor();
    std::optional<cg::Color> storedCanvasColor() const { return canvasColor_; }
    void setCanvasColor(const cg::Color& c);
    const ns::Array& selectedIndexPaths() const { return selectedIndexPaths_; }
    void setSelectedIndexPaths(const ns::Array& v) { setProperty(selectedIndexPaths_, v, QStringLiteral("selectedIndexPaths")); }
    const ns::Dictionary& canvasSizeDictionary() const { return canvasSizeDictionary_; }
    void setCanvasSizeDictionary(const ns::Dictionary& v) { setProperty(canvasSizeDictionary_, v, QStringLiteral("canvasSizeDictionary")); }
    std::int64_t timelineShowType() const { return timelineShowType_; }
    void setTimelineShowType(std::int64_t v) { setProperty(timelineShowType_, v, QStringLiteral("timelineShowType")); }
    // The timeline markers and the binding container are archived as the objects they are;
    // none until the timeline and binding models give the document theirs.
    std::shared_ptr<ns::Object> timelineMarkerArray() const { return timelineMarkerArray_; }
    void setTimelineMarkerArray(const std::shared_ptr<ns::Object>& v) { setProperty(timelineMarkerArray_, v, QStringLiteral("timelineMarkerArray")); }
    std::shared_ptr<ns::Object> bindContainer() const { return bindContainer_; }
    void setBindContainer(const std::shared_ptr<ns::Object>& v) { setProperty(bindContainer_, v, QStringLiteral("bindContainer")); }
    std::int64_t gridBlockWidth() const { return gridBlockWidth_; }
    void setGridBlockWidth(std::int64_t v) { setProperty(gridBlockWidth_, v, QStringLiteral("gridBlockWidth")); }
    // The document's animations (ZVAnimation objects), in order.
    const ns::Array& animations() const { return animations_; }
    // The archive key the animations are stored under.
    static const QString& animationsKey();
    void setAnimations(const ns::Array& v) { setProperty(animations_, v, QStringLiteral("animations")); }
    std::int64_t selectedAnimationIndex() const { return selectedAnimationIndex_; }
    void setSelectedAnimationIndex(std::int64_t v) { setProperty(selectedAnimationIndex_, v, QStringLiteral("selectedAnimationIndex")); }
    const QString& selectedAnimationSpeedStr() const { return selectedAnimationSpeedStr_; }
    void setSelectedAnimationSpeedStr(const QString& v) { setProperty(selectedAnimationSpeedStr_, v, QStringLiteral("selectedAnimationSpeedStr")); }
    double sliderReferenceScaleValue() const { return sliderReferenceScaleValue_; }
    void setSliderReferenceScaleValue(double v) { setProperty(sliderReferenceScaleValue_, v, QStringLiteral("sliderReferenceScaleValue")); }
    double secondTimePerCentimeter() const { return secondTimePerCentimeter_; }
    void setSecondTimePerCentimeter(double v) { setProperty(secondTimePerCentimeter_, v, QStringLiteral("secondTimePerCentimeter")); }
    // The export frame the user last set (canvas coordinates); none until one is set. Files
    // written before it was kept have none.
    const std::optional<cg::Rect>& exportFrame() const { return exportFrame_; }
    void setExportFrame(const std::optional<cg::Rect>& v) { setProperty(exportFrame_, v, QStringLiteral("exportFrame")); }

    // The device presets of the bundle resource "CanvasSizes" (dictionaries with "name",
    // "width", "height"), read once.
    static const ns::Array& deviceSizes();
    // Tests replace the presets; nullopt goes back to the bundle's.
    static void setDeviceSizesForTesting(std::optional<ns::Array> presets);

    // The canvas rectangle at the origin from the size dictionary: a preset turned to
    // landscape (orientation 1) swaps its sides, and sides both below 10 give 100 × 100.
    cg::Rect canvasFrame() const;
    // The first preset of exactly that size becomes the size dictionary; otherwise, when both
    // sides exceed 100, a "Custom" one; otherwise nothing changes.
    void setCanvasFrame(cg::Rect frame);

    // Through the archive; the copy has no animations and the first animation selected.
    std::shared_ptr<ns::Object> copy() const override;
    void encodeWithCoder(ns::KeyedArchiver& coder) const override;
    bool initWithCoder(ns::KeyedUnarchiver& coder) override;

private:
    bool replayAnimationAutomatically_ = false;
    double scale_ = 0;
    std::optional<cg::Color> canvasColor_;
    ns::Array selectedIndexPaths_;
    ns::Dictionary canvasSizeDictionary_;
    std::int64_t timelineShowType_ = 0;
    std::shared_ptr<ns::Object> timelineMarkerArray_;
    std::shared_ptr<ns::Object> bindContainer_;
    std::int64_t gridBlockWidth_ = 0;
    ns::Array animations_;
    std::int64_t selectedAnimationIndex_ = 0;
    QString selectedAnimationSpeedStr_;
    double sliderReferenceScaleValue_ = 0;
    double secondTimePerCentimeter_ = 0;
    std::optional<cg::Rect> exportFrame_;
};
