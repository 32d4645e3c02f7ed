#pragma once
// What the layer model asks of the neighbours that come later in the build: the canvas
// (KMPathView), its code generator and its document's animation list. The real classes
// implement these interfaces; tests use small fakes. The layer model finds the main canvas
// through PMGlobalHelper and a layer's own canvas through its pathView.
#include "foundation/PMGlobalHelper.h"
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/IndexPath.h"
#include "platform/ns/Value.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ca {
class Layer;
}
class PMPathGroup;
class ZVGradientHolder;
class ZVPathGroup;
namespace ns {
class RunLoop;
class UndoManager;
} // namespace ns

// ZVCodeType (the platform generated code targets) lives with PMCodeGeneratorInterface.

// Posted by a code generator (as the object) when its target platform changes.
inline const QString kCodeTypeChangedNotification = QStringLiteral("codeTypeChanged");

// Posted (object: the canvas; user info "keypath") when a direct edit of a layer's animated
// geometry is refused at the playhead.
inline const QString kZVKeyframeValueCannotChangeNotification = QStringLiteral("ZVKeyframeValueCannotChangeNotification");

// Posted (object: the layer) after a kind conversion that rebuilt the live layer or changed
// what the layer animates; user info "pathView", "fromType", "toType" when it has a canvas.
inline const QString kZVLayerTypeChangedNotification = QStringLiteral("ZVLayerTypeChangedNotification");
// Posted (object: the layer) when the key paths a layer offers for timelines changed.
inline const QString kZVNeedReloadKeypathNotification = QStringLiteral("ZVNeedReloadKeypathNotification");

// The first keyframe attribute of one of a layer's timelines, as the layer model reads and
// edits it when a direct edit meets animated geometry. The animation model wraps its keyframe
// attribute in it; tests use fakes.
class ZVLayerKeyframeTrack {
public:
    virtual ~ZVLayerKeyframeTrack() = default;
    virtual QString keyPath() const = 0;
    virtual double fromTime() const = 0;
    virtual double toTime() const = 0;
    // 0 basic (from/to), 1 keyframe.
    virtual std::int32_t animationType() const = 0;
    // Whether the basic type's "from" slot is in use.
    virtual bool firstValueEnabled() const = 0;
    // 1 when the position follows another layer's path.
    virtual std::int64_t positionType() const { return 0; }
    virtual std::int64_t pathRotationMode() const { return 0; }
    virtual std::int64_t keytimeCount() const = 0;
    // The value stored at keytime `index`; nil when there is none.
    virtual ns::Value valueAtIndex(std::int64_t index) const = 0;
    // The first keytime's index when the start lies within `tolerance` of `t`, the last's when
    // the end does, else NotFound.
    virtual std::int64_t keytimeIndexAtTimeOnlyFirstOrLastKeytime(double t, double tolerance) const = 0;
    virtual void setSelectedKeytimeIndex(std::int64_t index) = 0;
    virtual bool isSelectedKeytimeFirstOrLastKeytime() const = 0;
    virtual void setSelectedKeytimeValue(const ns::Value& value) = 0;
    virtual void setDisableUndo(bool disable) = 0;
    // Whether the attribute is enabled (a disabled one plays nothing).
    virtual bool isEnabled() const { return true; }
    // Sets the value of keytime `index` (the first and last included); false when refused.
    virtual bool setValueForKeytimeAtIndex(const ns::Value& /*value*/, std::int64_t /*index*/) {
        return false;
    }
    // What tells two handles of one attribute apart from handles of another.
    virtual const void* attributeIdentity() const { return this; }
    virtual std::int64_t selectedKeytimeIndex() const { return -1; }
    // Gradient tracks: the selected keytime's gradient, and every keytime's.
    virtual std::shared_ptr<ZVGradientHolder> selectedKeytimeGradient() const { return nullptr; }
    virtual std::vector<std::shared_ptr<ZVGradientHolder>> gradientValues() const { return {}; }
};

// The document's animation list and playback clock, as the layer model sees it.
class ZVAnimationListInterface : public PMAnimationListInterface {
public:
    virtual bool playingAnimation() const = 0;
    // The total duration must be recomputed (the list coalesces the requests).
    virtual void setNeedsUpdateTotalDuration() {}
    // Scrubs the layer's live animations to the playhead of the current animation again.
    virtual void setLayerAnimationTimeOffsetUsingCurrentTime(ZVPathGroup&) {}
    // Rebuilds the layer's preview animations and resumes at the playhead; with
    // `showAndHideHandles` the canvas also hides and re-shows the selection handles.
    virtual void updateLayerAndResumeTimeFromPresentationTime(ZVPathGroup&, bool /*showAndHideHandles*/) {}
    // The span of the layer's timeline of `keyPath` in the current animation (the first
    // keyframe attribute's from and to times); none when the layer has no such timeline.
    struct TimelineSpan {
        double fromTime = 0;
        double toTime = 0;
    };
    virtual std::optional<TimelineSpan> timelineSpan(const ZVPathGroup& layer, const QString& keyPath) const {
        if (std::shared_ptr<ZVLayerKeyframeTrack> track = keyframeTrack(layer, keyPath))
            return TimelineSpan{track->fromTime(), track->toTime()};
        return std::nullopt;
    }
    // The first keyframe attribute of the layer's timeline of `keyPath` in the current
    // animation; null when the layer has no such timeline.
    virtual std::shared_ptr<ZVLayerKeyframeTrack> keyframeTrack(const ZVPathGroup&, const QString& /*keyPath*/) const {
        return nullptr;
    }
    // The earliest start of all the layer's timelines in the current animation; none without one.
    virtual std::optional<double> earliestTimelineFromTime(const ZVPathGroup&) const { return std::nullopt; }
    // Whether the layer has a timeline in the current animation that plays on its own live
    // layer (not a gradient, mask or parent-effect track) with an enabled attribute.
    virtual bool hasEnabledBaseTimelines(const ZVPathGroup&) const { return false; }
    // The layer's filter changed: its filter timelines (in every animation) take the key path
    // of its new filter, and are disabled while it has none. Other layers' timelines stay.
    virtual void updateFilterKeypathForPathGroup(ZVPathGroup&) {}
    // Marks the layer's timeline of `keyPath` (if any) as one that cannot be used (it plays
    // nothing and shows as such) or as usable again.
    virtual void setTimelineCannotBeUsed(ZVPathGroup&, const QString& /*keyPath*/, bool /*cannot*/) {}
    // A basic layer becoming a view layer and back: in every animation, each of the layer's
    // timelines takes the key path `renames` gives it (others keep theirs); then the timelines
    // whose key path `keep` refuses are removed from their animation with undo, so that undoing
    // the conversion brings them back.
    virtual void convertTimelineKeypaths(ZVPathGroup&, const std::vector<std::pair<QString, QString>>& /*renames*/,
                                         const std::function<bool(const QString&)>& /*keep*/) {}
};

// What the layer model asks of a canvas beyond PMPathViewInterface (which gives its code
// generator, scale and height). The canvas implements both.
class ZVPathViewInterface {
public:
    virtual ~ZVPathViewInterface() = default;
    virtual std::shared_ptr<ns::UndoManager> undoManager() const = 0;
    // Asks for a refresh of the generated code (the canvas throttles it).
    virtual void updateCodeText() = 0;
    // Hides the selection handles and shows them again after the canvas's short delay (a
    // pending request is replaced).
    virtual void hideThenShowPathHandleAfterDelay() {}
    // The canvas's rotation-in-progress flag, and its clearing.
    virtual void setModifyingRotation(bool) {}
    virtual void _setNotModifyingRotation() {}
    // The unique identifier of the layer that owns the keyframe attribute selected in the
    // timeline editor (empty for none), and the clearing of that selection. A layer that goes
    // away clears a selection it owns, so the editor never shows an attribute of a dead layer.
    virtual QString selectedKeyframeAttributeOwnerIdentifier() const { return {}; }
    virtual void clearSelectedKeyframeAttribute() {}
    // The canvas's root live layer: canvas coordinates, and the model's points, are its
    // coordinates (null: the top of the live tree stands for it).
    virtual std::shared_ptr<ca::Layer> layer() const { return nullptr; }
    // Recomputes the selection bounds and handles of the selected layers, and redraws.
    virtual void updateSelectionBoundsForSelectedPathContainers() {}
    virtual void setNeedsDisplay(bool) {}
    // Seconds per point of the timeline ruler: the tolerance of a move onto a keyframe.
    virtual double secondPerPoint() const { return 0.01; }
    // Whether a move inside a parent whose transform is animated is divided by the parent
    // chain's presented scale.
    virtual bool isUseScaleTransformWhenAddPositionEnabled() const { return false; }
    // The feedback of a refused edit of animated geometry: the snap ruler hidden for a moment
    // and the lock indicator shown over the layer. The layer model schedules the ends.
    virtual void setShowSnapRulerLayer(bool) {}
    virtual void showLockMoveLayerForPathGroup(ZVPathGroup&) {}
    virtual void hideLockMoveLayer() {}
    // The canvas's selection as index paths, and its selected layer. A kind conversion keeps
    // the selection across the change.
    virtual std::vector<ns::IndexPath> selectedIndexPaths() const { return {}; }
    virtual void setSelectedIndexPaths(const std::vector<ns::IndexPath>&) {}
    virtual std::shared_ptr<PMPathGroup> selectedPathContainer() const { return nullptr; }
    // A layer the model made: prepared like a drawn one, then inserted into the tree (with
    // undo and the tree notifications).
    virtual void setupInitialStateForPathContainer(const std::shared_ptr<PMPathGroup>&) {}
    virtual void insertItemAtIndexPath(const std::shared_ptr<PMPathGroup>&, const ns::IndexPath&) {}
    // The canvas's layer of that name (null for none), and its keyframe mode.
    virtual std::shared_ptr<PMPathGroup> pathGroupNamed(const QString&) const { return nullptr; }
    virtual bool keyframeMode() const { return false; }
    // Whether the layer is among the selected ones.
    virtual bool selectionContains(const PMPathGroup&) const { return false; }
    // The keyframe attribute selected in the timeline editor (null for none).
    virtual std::shared_ptr<ZVLayerKeyframeTrack> selectedKeyframeTrack() const { return nullptr; }
    // YES while a gradient handle is dragged on the canvas.
    virtual bool modifyingGradientUsingMouse() const { return false; }
    // Shows (or hides) the gradient editor over the layer.
    virtual void activateGradientCreator(bool, ZVPathGroup&) {}
    // The shared colour panel shows the colour.
    virtual void setColorPanelColor(const cg::Color&) {}
};

// The main canvas (null without one).
std::shared_ptr<PMPathViewInterface> zvMainPathView();
// The layer model's side of a canvas (null for none, or a canvas that lacks it).
std::shared_ptr<ZVPathViewInterface> zvServices(const std::shared_ptr<PMPathViewInterface>& canvas);
// The undo manager of a canvas; null without one.
std::shared_ptr<ns::UndoManager> zvUndoManager(const std::shared_ptr<PMPathViewInterface>& canvas);
// The main canvas's code generator (null while there is none).
std::shared_ptr<PMCodeGeneratorInterface> zvMainCodeGenerator();
// The code type of a generator; a missing generator counts as iOS.
int zvCodeType(const PMCodeGeneratorInterface* generator);
// The loop the layer model's delayed messages run on (PMGlobalHelper's).
ns::RunLoop& zvRunLoop();

// Schedules `retry` 1.0 s later, replacing a pending one of the same target and selector.
void zvScheduleRetry(const void* target, const QString& selector, std::function<void()> retry);

// The selector of the value objects' retries that wait for the code generator.
inline const QString kUpdateCodeGeneratorSelector = QStringLiteral("updateCodeGenerator");

// Runs `attempt` on the target now and, while it answers false, again every 1.0 s on the
// layer model's loop (one pending retry per target and selector; none once the target is
// gone). The value objects use it to wait for the main canvas's generator and undo manager.
template <class T>
void zvRetryEverySecond(const std::shared_ptr<T>& target, const QString& selector, bool (T::*attempt)()) {
    if (!target || ((*target).*attempt)())
        return;
    std::weak_ptr<T> weak = target;
    zvScheduleRetry(target.get(), selector, [weak, selector, attempt] { zvRetryEverySecond(weak.lock(), selector, attempt); });
}

// Calls `handler` on the target (held weakly) whenever a generator announces a new target
// platform: the value objects then announce the keys they show in the platform's y sense.
template <class T>
ns::NotificationCenter::Token zvObserveCodeTypeChanges(const std::shared_ptr<T>& target, void (T::*handler)()) {
    std::weak_ptr<T> weak = target;
    return ns::NotificationCenter::defaultCenter().addObserver(kCodeTypeChangedNotification, ns::Value(),
                                                               [weak, handler](const ns::Notification&) {
                                                                   if (auto t = weak.lock())
                                                                       ((*t).*handler)();
                                                               });
}
