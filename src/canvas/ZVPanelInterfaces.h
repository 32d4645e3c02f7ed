#pragma once
// What the document window uses of the panels other libraries provide (made through
// ZVPanelRegistry.h). Each panel answers ZVPanelInterface; a role with more to it answers
// the role's interface below as well. The timeline's is in ZVAnimatorPanelInterface.h.
#include "platform/cg/Color.h"
#include "platform/cg/Geometry.h"
#include "platform/ns/Value.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class KMPathView;
class QWidget;
namespace ns {
class Object;
}

class ZVPanelInterface {
public:
    virtual ~ZVPanelInterface() = default;
    // The panel's view; the window takes it into a dock.
    virtual QWidget* view() const = 0;
    // The canvas the panel works on (null when the window goes).
    virtual void setPathView(const std::shared_ptr<KMPathView>& canvas) = 0;
    virtual std::shared_ptr<KMPathView> pathView() const = 0;
    // The panel's controller, which the window binds and observes: the style and script-layer
    // inspectors' "selectedPathContainer" and "selectedPathContainers", the canvas options'
    // "canvasColor" and "canvasSize". Null for a panel the window binds nothing to.
    virtual std::shared_ptr<ns::Object> controller() const { return nullptr; }
};

// The layer outline ("Layers").
class ZVLayerOutlineInterface : public ZVPanelInterface {
public:
    // After the canvas's tree was replaced (revert).
    virtual void reloadData() = 0;
};

// The style and script-layer inspectors: they follow the canvas's selected layers.
class ZVSelectionInspectorInterface : public ZVPanelInterface {
public:
    // The text of the inspector's script view (the script-layer inspector's, once it was
    // opened); nothing for an inspector without one.
    virtual std::optional<QString> scriptText() const { return std::nullopt; }
};

// The binding panel: the document's binding container (an ns::Object of the bindings library).
class ZVBindingPanelInterface : public ZVPanelInterface {
public:
    virtual std::shared_ptr<ns::Object> bindContainer() const = 0;
    virtual void setBindContainer(const std::shared_ptr<ns::Object>& container) = 0;
    // Makes the container's bindings ready (after the canvas and container are set).
    virtual void setupAndReadyBinding() = 0;
};

// The canvas options (size and colour), shown in the canvas popover. Their controller is
// observable under "canvasSize" and bindable under "canvasColor".
class ZVCanvasOptionsInterface : public ZVPanelInterface {
public:
    virtual cg::Size canvasSize() const = 0;
    virtual cg::Color canvasColor() const = 0;
    virtual void setCanvasColor(const cg::Color& color) = 0;
    // {"name", "width", "height", "orientation"}.
    virtual ns::Dictionary currentSizeDict() const = 0;
    virtual void setCurrentSizeDict(const ns::Dictionary& size) = 0;
    // The canvas's own size, after something else changed it (an import, a paste, an undo):
    // shown with its preset, not handed back to the canvas.
    virtual void showCanvasSize(cg::Size) {}
};
