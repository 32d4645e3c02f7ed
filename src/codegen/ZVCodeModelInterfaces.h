#pragma once
// What the code generator reads of the parts of the application built above it or beside it:
// the canvas (its height, root layer background, animation list), the animation list and its
// animations, and the document's named colours and gradients. The canvas, the animation list
// controller and the binding container implement these (directly or through a small adapter);
// tests use fakes. Everything here is read-only for the generator, except the code setting
// an animation carries for it.
#include "platform/cg/Color.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ns {
class Object;
}
namespace ca {
class Layer;
}
class ZVPathGroup;
class ZVKeyPathTimeline;
class ZVKeyFrameAttribute;

// A named colour or gradient of the document (ZVBindProperty).
struct ZVCodeBinding {
    QString name;                   // the property name in generated code
    std::int32_t bindType = 1;      // 1 colour, 3 gradient
    std::optional<cg::Color> color; // the bound colour of a colour binding
};

class ZVCodeBindContainerInterface {
public:
    virtual ~ZVCodeBindContainerInterface() = default;
    // Type 0: every colour binding, then every gradient binding; 1 colour only; 3 gradient only.
    // The block may stop the enumeration.
    virtual void enumerateBindingsForType(std::int32_t type,
                                          const std::function<void(const ZVCodeBinding&, bool& stop)>& body) const = 0;
    // The binding bound at the owner's key path, if any.
    virtual std::optional<ZVCodeBinding> bindPropertyFromOwner(const ns::Object* owner, const QString& keypath) const = 0;
};

// The timelines of one layer inside one animation, in the animation's order.
struct ZVCodeLayerTimelines {
    std::shared_ptr<ZVPathGroup> layer;
    struct Entry {
        std::shared_ptr<ZVKeyPathTimeline> timeline;
        bool enabled = true;
    };
    std::vector<Entry> timelines;
    // The layer's group attribute (its repeat and autoreverse stand for the whole layer);
    // null when the layer has none.
    std::shared_ptr<ZVKeyFrameAttribute> groupAttribute;
};

// One named animation of the document (ZVAnimation).
class ZVCodeAnimationInterface {
public:
    virtual ~ZVCodeAnimationInterface() = default;
    virtual QString title() const = 0;
    // The model object this stands for: two adapters of one animation answer the same. The
    // generator tells animations apart by it (names of add methods, progress properties and
    // groups), so it must never be the address of a temporary.
    virtual const void* identity() const { return this; }
    // Its timelines grouped by layer: consecutive timelines of one layer form one entry.
    virtual std::vector<ZVCodeLayerTimelines> layerTimelines() const { return {}; }
    // The object kept for the code generator: its ZVAnimationCodeSetting, archived with the
    // animation; null until the generator attaches one.
    virtual std::shared_ptr<ns::Object> externalObject() const = 0;
    virtual void setExternalObject(const std::shared_ptr<ns::Object>& object) = 0;
};

// The document's animation list (ZVAnimationListController).
class ZVCodeAnimationListInterface {
public:
    virtual ~ZVCodeAnimationListInterface() = default;
    virtual std::vector<std::shared_ptr<ZVCodeAnimationInterface>> animations() const = 0;
    // Seconds from 0 to the end of the animation's longest group of timelines (repeats and
    // autoreverse included); 10000 for an animation that never ends.
    virtual double totalDurationFromAnimationIncludingGroupAnimation(const ZVCodeAnimationInterface& animation) const = 0;
};

// The canvas that owns the generator (KMPathView).
class ZVCodeCanvasInterface {
public:
    virtual ~ZVCodeCanvasInterface() = default;
    virtual QString uniqueId() const = 0;
    // The canvas frame's height divided by its scale: every y flip of iOS code uses it.
    virtual double pathViewHeight() const = 0;
    // The backing layer's background, the generated root view's background.
    virtual std::optional<cg::Color> rootLayerBackgroundColor() const = 0;
    virtual std::shared_ptr<ZVCodeAnimationListInterface> animationListController() const = 0;
    virtual std::shared_ptr<ZVCodeBindContainerInterface> bindContainer() const = 0;
    // The canvas's root live layer (canvas coordinates are its coordinates); null when the
    // canvas shows none.
    virtual std::shared_ptr<ca::Layer> rootLayer() const { return nullptr; }
    // The layer of the canvas's tree with that unique identifier; null for none.
    virtual std::shared_ptr<ZVPathGroup> pathGroupWithUniqueId(const QString&) const { return nullptr; }
};

// The writer of the layer and animation sections of the view class: the layer set-up, the
// frame method and the body of each add method (the object emitters, built above the
// generator, implement it; see ZVCodeGenerator::setSceneCodeWriter). Every section it does
// not write answers nothing, so the class keeps its method with an empty body.
class ZVSceneCodeWriterInterface {
public:
    using Roots = std::vector<std::shared_ptr<ZVPathGroup>>;
    virtual ~ZVSceneCodeWriterInterface() = default;
    virtual std::optional<QString> setupLayersStringForPathGroups(const Roots&, std::uint32_t) { return std::nullopt; }
    virtual std::optional<QString> setupLayersFrameAndPathStringForPathGroups(const Roots&, std::uint32_t) {
        return std::nullopt;
    }
    virtual std::optional<QString> resetLayerPropertiesStringForPathGroups(const Roots&) { return std::nullopt; }
    virtual std::optional<QString> startAllAnimationsMethodStringForPathGroups(const Roots&, bool, std::uint32_t) {
        return std::nullopt;
    }
    virtual std::optional<QString> progressAnimationsStringNamed(const QString&, const Roots&) { return std::nullopt; }
    virtual std::optional<QString> stringForAnimation(const ZVCodeAnimationInterface&) { return std::nullopt; }
    virtual std::optional<QString> completionBlockStringForAnimation(const ZVCodeAnimationInterface&) {
        return std::nullopt;
    }
    virtual std::optional<QString> animationDidStopString() { return std::nullopt; }
    virtual std::optional<QString> stringForUpdateLayerValueForAnimations(
        const std::vector<std::shared_ptr<ZVCodeAnimationInterface>>&) {
        return std::nullopt;
    }
    virtual std::optional<QString> stringForRemoveAnimationForKeyForAnimations(
        const std::vector<std::shared_ptr<ZVCodeAnimationInterface>>&) {
        return std::nullopt;
    }
    virtual std::optional<QString> stringForRemoveAllAnimations() { return std::nullopt; }

    // ---- Copy as code ----
    // The set-up code of the selected layers and their animations in `current` (the canvas's
    // current animation; none for set-up only).
    virtual QString generateTextFromPathContainers(const Roots&, const ZVCodeAnimationInterface* current) { return {}; }
    // The animation code of keyframe attributes (each with the layer it animates) and, when
    // given, their group.
    struct KeyframeOfLayer {
        std::shared_ptr<ZVKeyFrameAttribute> attribute;
        std::shared_ptr<ZVPathGroup> layer;
    };
    virtual QString generateTextFromKeyframeAttributes(const std::vector<KeyframeOfLayer>&,
                                                       const std::shared_ptr<ZVKeyFrameAttribute>& group) {
        return {};
    }
    // A text layer as the code of a platform label (copy type 1) or text view (2); nothing for
    // other layers and types.
    virtual QString generateTextForPathContainer(ZVPathGroup&, std::int32_t copyType) { return {}; }
    // The view animations of a view layer for a copy of keyframe attributes (their owner
    // timelines), the view declared first.
    virtual QString generateTextFromPathGroupUIViewAnimationForKeyframeAttributes(
        ZVPathGroup&, const std::vector<std::shared_ptr<ZVKeyFrameAttribute>>&) {
        return {};
    }

    // ---- Script-drawn layer classes ----
    // The implementation text of a script-drawn layer's own class (nothing for none), and its
    // header (empty for Swift runs: the class is written in Objective-C).
    virtual std::optional<QString> generateImplementationFileFromDrawableLayerPathGroup(ZVPathGroup*) { return std::nullopt; }
    virtual QString generateHeaderFileFromDrawableLayerPathGroup(ZVPathGroup&) { return {}; }
};
