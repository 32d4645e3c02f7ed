// The canvas's context menus: for no layer, several layers, one layer (the scene canvas adds
// its own items) and a subpath in vertex mode. Each request makes a new menu; titles and
// actions are those the document's menus use, so an item validates and acts like its menu
// bar twin.
#include "canvas/PMPathView.h"

#include "pathmodel/PMPathGroup.h"
#include "platform/ui/Event.h"

// Builds the canvas's right-click menus and hands them to an installed handler.
// handleContextMenuForPathContainers is the entry: vertex mode gets the subpath menu, otherwise
// the number of layers passed in picks the builder. The builders return a fresh PMMenu by value
// and keep no state, so callers can append to the result, as happens here for one layer and for
// several. Items carry only a title and an action name; nothing is performed while a menu is
// built.
PMMenu PMPathView::menuForPathContainers(const GroupList& layers) {
    if (layers.empty())
        return menuForNoSelection();
    if (layers.size() == 1) {
        const std::shared_ptr<PMPathGroup>& layer = layers.front();
        PMMenu menu = menuForPathGroup(layer);
        // The layer must not be null by this point: menuForPathGroup accepts null, but this call
        // dereferences it. The separator waits for a non-empty list, so a layer without entries
        // gets no stray line after Select All.
        const std::optional<ns::Array> entries = layer->menuTitles();
        if (entries && !entries->empty()) {
            menu.addSeparator();
            for (const ns::Value& entry : *entries) {
                const ns::Dictionary& d = entry.toDictionary();
                auto name = d.find(QStringLiteral("name"));
                auto selector = d.find(QStringLiteral("selector"));
                // A missing name becomes an empty title, and such an entry is skipped. For
                // example, the names "A", "-" and none yield an item, a separator and nothing. A
                // missing selector still adds the item, with an empty action.
                const QString title = name == d.end() ? QString() : name->second.toString();
                if (title == QStringLiteral("-"))
                    menu.addSeparator();
                else if (!title.isEmpty())
                    menu.add(title, selector == d.end() ? QString() : selector->second.toString(), true);
            }
        }
        return menu;
    }
    PMMenu menu = menuForMultiSelection();
    // Lands below Select All, because menuForMultiSelection returns a finished menu.
    menu.add(QStringLiteral("Group Shapes to Effect Layer"), QStringLiteral("convertTextToTextEffect:"), true);
    return menu;
}

namespace {

// The clipboard items every menu over layers starts with, then a separator.
void addEditItems(PMMenu& menu) {
    menu.add(QStringLiteral("Copy"), QStringLiteral("copy:"));
    menu.add(QStringLiteral("Cut"), QStringLiteral("cut:"));
    menu.add(QStringLiteral("Paste"), QStringLiteral("pasteAtMouseLocation:"));
    menu.add(QStringLiteral("Duplicate"), QStringLiteral("duplicate:"));
    menu.add(QStringLiteral("Delete"), QStringLiteral("delete:"));
    menu.addSeparator();
}

} // namespace

PMMenu PMPathView::menuForNoSelection() const {
    PMMenu menu;
    menu.add(QStringLiteral("Paste"), QStringLiteral("pasteAtMouseLocation:"));
    menu.add(QStringLiteral("Select All"), QStringLiteral("selectAll:"));
    return menu;
}

PMMenu PMPathView::menuForMultiSelection() const {
    PMMenu menu;
    addEditItems(menu);
    menu.add(QStringLiteral("Group"), QStringLiteral("group:"));
    menu.addSeparator();
    menu.add(QStringLiteral("Move Front"), QStringLiteral("front:"));
    menu.add(QStringLiteral("Move Back"), QStringLiteral("back:"));
    menu.addSeparator();
    menu.add(QStringLiteral("Paste Style"), QStringLiteral("pasteStyle:"));
    menu.addSeparator();
    menu.add(QStringLiteral("Select All"), QStringLiteral("selectAll:"));
    return menu;
}

PMMenu PMPathView::menuForPathGroup(const std::shared_ptr<PMPathGroup>& layer) {
    // A null layer counts as a non-group, so it gets the style items and no Ungroup.
    const bool isGroup = layer && layer->shapeType() == PMShapeTypeGroup;
    PMMenu menu;
    addEditItems(menu);
    if (isGroup) {
        menu.add(QStringLiteral("Ungroup"), QStringLiteral("ungroup:"));
        menu.addSeparator();
    }
    menu.add(QStringLiteral("Move Front"), QStringLiteral("front:"));
    menu.add(QStringLiteral("Move Back"), QStringLiteral("back:"));
    if (!isGroup) {
        menu.addSeparator();
        menu.add(QStringLiteral("Copy Style"), QStringLiteral("copyStyle:"));
        menu.add(QStringLiteral("Paste Style"), QStringLiteral("pasteStyle:"));
    }
    menu.addSeparator();
    menu.add(QStringLiteral("Select All"), QStringLiteral("selectAll:"));
    return menu;
}

PMMenu PMPathView::vertexSubpathMenuForPathGroup(const std::shared_ptr<PMPathGroup>&) const {
    PMMenu menu;
    menu.add(QStringLiteral("Delete Subpath"), QStringLiteral("deleteSubpath:"), true);
    return menu;
}

// Returns false only when no handler is installed; true means the handler ran, not that an item
// was chosen.
bool PMPathView::handleContextMenuForPathContainers(const GroupList& layers, const ui::Event& event) {
    if (!contextMenuHandler_)
        return false;
    // In vertex mode the layers argument is ignored.
    PMMenu menu = vertexMode_ ? vertexSubpathMenuForPathGroup(selectedVertexPathGroup_) : menuForPathContainers(layers);
    // The handler runs the menu modally; the canvas stays alive whatever an item does.
    std::shared_ptr<PMPathView> keep = self();
    // Calling a local copy keeps the callable alive even if contextMenuHandler_ is replaced while
    // the menu is open.
    ContextMenuHandler handler = contextMenuHandler_;
    handler(menu, event);
    return true;
}
