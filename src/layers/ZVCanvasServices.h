#pragma once
// What the layer model asks of the neighbours that come later in the build: the canvas
// (KMPathView), its code generator and its document's animation list. The real classes
// implement these interfaces; tests use small fakes. The layer model finds the main canvas
// through PMGlobalHelper and a layer's own canvas through its pathView.
#include "foundation/PMGlobalHelper.h"
#include "platform/ns/NotificationCenter.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ca {
class Layer;
}
class ZVPathGroup;
namespace ns {
class RunLoop;
class UndoManager;
} // namespace ns

// ZVCodeType (the platform generated code targets) lives with PMCodeGeneratorInterface.

// Posted by a code generator (as the object) when its target platform changes.
inline const QString kCodeTypeChangedNotification = QStringLiteral("codeTypeChanged");

// The document's animation list and playback clock, as the layer model sees it.
class ZVAnimationListInterface : public PMAnimationListInterface {
public:
    virtual bool playingAnimation() const = 0;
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
    virtual std::optional<TimelineSpan> timelineSpan(const ZVPathGroup&, const QString& /*keyPath*/) const {
        return std::nullopt;
    }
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
