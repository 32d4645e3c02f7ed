#pragma once
// What a keyframe attribute asks of its neighbours beyond the scene layer it animates (reached
// through its timeline): that layer's canvas, the document's animation list, and the timeline
// panel that shows it. These come later in the build and implement the interfaces below
// (tests use small fakes).
#include "layers/ZVCanvasServices.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/Value.h"

#include <QString>

#include <cstddef>
#include <memory>

namespace ca {
class Layer;
}
class ZV3DTransform;
class ZVGradientHolder;
class ZVKeyFrameAttribute;
class ZVPathGroup;
class ZVShadowHolder;

// What the keyframe model asks of a canvas beyond PMPathViewInterface and ZVPathViewInterface.
class ZVKeyframeCanvas {
public:
    virtual ~ZVKeyframeCanvas() = default;
    // The layer of the canvas's tree whose unique identifier is `uniqueId`; null for none.
    virtual std::shared_ptr<ZVPathGroup> pathGroupWithUniqueId(const QString& uniqueId) const = 0;
    // The canvas view's frame (its height is replaced by pathViewHeight where y is flipped).
    virtual cg::Rect frame() const = 0;
    // The canvas's root live layer: canvas coordinates are its coordinates.
    virtual std::shared_ptr<ca::Layer> layer() const = 0;
    // Whether the window is handling a drag of the left mouse button right now.
    virtual bool isLeftMouseDragInProgress() const = 0;
    // Whether the named easing curves are offered and used.
    virtual bool useTorvikEasingFunction() const = 0;
    // YES while a gradient handle is dragged on the canvas.
    virtual bool modifyingGradientUsingMouse() const = 0;
    virtual void hideThenShowPathHandleAfterDelayTime(double seconds) = 0;
    // The keyframe attribute selected in the timeline editor (a multi-selection attribute
    // when several rows are selected); null for none.
    virtual std::shared_ptr<ZVKeyFrameAttribute> selectedKeyframeAttribute() const { return nullptr; }
};

// The document's animation list, as the keyframe model sees it.
class ZVKeyframeAnimationList {
public:
    virtual ~ZVKeyframeAnimationList() = default;
    // The total duration must be recomputed (coalesced by the list).
    virtual void setNeedsUpdateTotalDuration() = 0;
};

// The timeline panel while it shows an attribute; both calls are optional.
class ZVKeyFrameAttributeDelegate {
public:
    virtual ~ZVKeyFrameAttributeDelegate() = default;
    // After an edit of the selected keytime's gradient: its sub key path ("colors",
    // "locations", "startPoint" or "endPoint") and the keytime index.
    virtual void keyframeAttributeGradientAttributeDidChanged(ZVKeyFrameAttribute& attribute, const QString& keypath,
                                                              std::int64_t keyIndex) {}
    // After an edit of the selected keytime's shadow: the full observed key path.
    virtual void keyframeAttributeShadowAttributeDidChanged(ZVKeyFrameAttribute& attribute, const QString& keypath) {}
};

// The key under which bindings address one keytime's value: the key path, "_" and the index
// in decimal; the key path itself for NotFound.
QString zvIndexedKeypath(const QString& keypath, std::int64_t index);
