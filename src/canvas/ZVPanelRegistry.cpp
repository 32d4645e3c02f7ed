/*
 * Holds one factory slot per panel role in a single table, and makes, checks, replaces and names
 * panels by role.
 */
#include "canvas/ZVPanelRegistry.h"

#include <QObject>

#include <array>

namespace {
std::array<ZVPanelFactory, kPanelRoleCount>& factories() {
    // Built on first use, so a registration during static initialisation finds it ready.
    static std::array<ZVPanelFactory, kPanelRoleCount> table;
    return table;
}
} // namespace

namespace ZVPanelRegistry {

// The enum value is the array index, with no range check: a new role also needs kPanelRoleCount
// raised.
void setFactory(ZVPanelRole role, ZVPanelFactory factory) { factories()[std::size_t(role)] = std::move(factory); }

bool hasFactory(ZVPanelRole role) { return bool(factories()[std::size_t(role)]); }

std::shared_ptr<ZVPanelInterface> make(ZVPanelRole role, const ZVPanelContext& context) {
    const ZVPanelFactory& factory = factories()[std::size_t(role)];
    // Calling an empty std::function would throw, so an unset role gives null instead.
    return factory ? factory(context) : nullptr;
}

QString title(ZVPanelRole role) {
    switch (role) {
    case ZVPanelRole::Timeline: return QObject::tr("Timeline");
    case ZVPanelRole::LayerOutline: return QObject::tr("Layers");
    case ZVPanelRole::PropertyInspector: return QObject::tr("Inspector");
    case ZVPanelRole::ScriptInspector: return QObject::tr("Script");
    case ZVPanelRole::ExportPanel: return QObject::tr("Export");
    case ZVPanelRole::VertexInspector: return QObject::tr("Vertices");
    case ZVPanelRole::KeyframeInspector: return QObject::tr("Keyframe");
    case ZVPanelRole::BindingPanel: return QObject::tr("Bindings");
    case ZVPanelRole::CanvasOptions: return QObject::tr("Canvas");
    }
    return {};
}

} // namespace ZVPanelRegistry
