#pragma once
// What a keyframe attribute asks of its neighbours: the layer it animates (reached through
// its timeline), that layer's canvas, the document's animation list, and the timeline panel
// that shows it. The layer answers through ZVKeyframeLayer; the canvas, the animation list
// and the timeline panel come later in the build and implement the interfaces below (tests
// use small fakes).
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
class ZVShadowHolder;

// The scene layer as a keyframe attribute sees it. Every member carries the scene layer's
// own name and meaning, so the scene layer answers it with what it already has.
class ZVKeyframeLayer {
public:
    virtual ~ZVKeyframeLayer() = default;

    // ZVLayerKind: 0 basic, 1 shape, 2 text, 3 replicator, 4 emitter, 5 transform, 6 effect,
    // 7 view, 8 script-drawn, 9 plain, 10 mask.
    virtual int layerType() const = 0;
    virtual QString name() const = 0;
    virtual QString uniqueIdentifier() const = 0;
    virtual cg::Point anchorPoint() const = 0;
    // The canvas the layer lives on; null before it is placed.
    virtual std::shared_ptr<PMPathViewInterface> pathView() const = 0;
    // The live layer, built on first request; null when the layer has none.
    virtual std::shared_ptr<ca::Layer> layer() = 0;
    virtual std::size_t childrenCount() const = 0;
    // A new transform value of the live layer's transform / instance transform.
    virtual std::shared_ptr<ZV3DTransform> zvTransform() = 0;
    virtual std::shared_ptr<ZV3DTransform> zvInstanceTransform() = 0;
    // The layer's current shadow and gradient fill as holders (cached by the layer).
    virtual std::shared_ptr<ZVShadowHolder> zvShadow() = 0;
    virtual std::shared_ptr<ZVGradientHolder> zvGradient() = 0;
    // The span of an effect layer's staggered attribute over its sublayers (seconds).
    virtual double maxDurationOfEffectAttribute(const ZVKeyFrameAttribute& attribute, std::size_t sublayersCount) = 0;

    // The preview must be re-applied: within 0.05 s, coalesced (`type` is the value type that
    // changed; 1 and 9 also refresh the selection handles).
    virtual void _setNeedUpdateAnimationFromType(int type) = 0;
    virtual void _setNeedUpdateAnimation() = 0;
    // Re-applies the preview at once.
    virtual void updatePresentationLayerAnimation() = 0;
    // Sets a model property of the layer by key (with its undo and live-layer update).
    virtual void setLayerValueForKey(const ns::Value& value, const QString& key) = 0;
};

// What the keyframe model asks of a canvas beyond PMPathViewInterface and ZVPathViewInterface.
class ZVKeyframeCanvas {
public:
    virtual ~ZVKeyframeCanvas() = default;
    // The layer of the canvas's tree whose unique identifier is `uniqueId`; null for none.
    virtual std::shared_ptr<ZVKeyframeLayer> pathGroupWithUniqueId(const QString& uniqueId) const = 0;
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
