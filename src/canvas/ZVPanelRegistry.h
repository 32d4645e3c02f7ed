#pragma once
// The panels of a document window that other libraries provide — the timeline, the layer
// outline, the inspectors, the binding panel, the canvas options and the export panel — made
// through one factory per role.
//
// A library that provides a panel registers its factory once, at application start-up (its
// own registration function, called from main and from its tests), e.g.
//
//     void registerTimelinePanel() {
//         ZVPanelRegistry::setFactory(ZVPanelRole::Timeline, [](const ZVPanelContext& context) {
//             return std::make_shared<ZVAnimatorPanelViewController>(context);
//         });
//     }
//
// The window asks make(role) for each role while it is composed; a role without a factory
// (today all of them) answers null, and the window leaves that dock empty and disables what
// needs the panel. The window never names a panel's class: it casts what it gets to the
// role's interface (ZVAnimatorPanelInterface.h, ZVPanelInterfaces.h). The registry sits with
// the canvas, below the panels' libraries and the window's, so every dependency points down.
#include "canvas/ZVPanelInterfaces.h"

#include <QString>

#include <functional>
#include <memory>

class KMPathView;
class QWidget;
class ZVAnimationListController;

enum class ZVPanelRole {
    Timeline,           // ZVAnimatorPanelInterface, the bottom panel
    LayerOutline,       // ZVLayerOutlineInterface, "Layers"
    PropertyInspector,  // ZVSelectionInspectorInterface, right panel type 0
    ScriptInspector,    // ZVSelectionInspectorInterface, right panel type 0 for script-drawn layers
    ExportPanel,        // ZVPanelInterface, right panel type 1
    VertexInspector,    // ZVPanelInterface, right panel type 2
    KeyframeInspector,  // ZVPanelInterface, below the right panel
    BindingPanel,       // ZVBindingPanelInterface
    CanvasOptions,      // ZVCanvasOptionsInterface, the canvas popover
};
inline constexpr int kPanelRoleCount = 9;

// What a factory is given.
struct ZVPanelContext {
    std::shared_ptr<KMPathView> canvas;
    std::shared_ptr<ZVAnimationListController> animationList;
    // The window that hosts the panel (its views are reparented into docks).
    QWidget* window = nullptr;
};

using ZVPanelFactory = std::function<std::shared_ptr<ZVPanelInterface>(const ZVPanelContext&)>;

namespace ZVPanelRegistry {
// Replaces the role's factory (an empty one removes it).
void setFactory(ZVPanelRole role, ZVPanelFactory factory);
bool hasFactory(ZVPanelRole role);
// A new panel of the role, or null when no library provides one.
std::shared_ptr<ZVPanelInterface> make(ZVPanelRole role, const ZVPanelContext& context);
// The dock title of a role ("Timeline", "Layers", "Inspector"…).
QString title(ZVPanelRole role);
} // namespace ZVPanelRegistry
