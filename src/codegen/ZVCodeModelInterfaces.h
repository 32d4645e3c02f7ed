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

// One named animation of the document (ZVAnimation).
class ZVCodeAnimationInterface {
public:
    virtual ~ZVCodeAnimationInterface() = default;
    virtual QString title() const = 0;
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
};
