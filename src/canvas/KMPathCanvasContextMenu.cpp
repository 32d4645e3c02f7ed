/*
 * Builds a QAction from a plain entry, settles its enabled state while building, and dispatches it
 * when triggered. Both steps choose the route by the same rule: the window's responder chain, or
 * the canvas's responder when the entry is for the canvas or no chain is found.
 */
#include "canvas/KMPathCanvasContextMenu.h"

#include "platform/ui/ResponderChain.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace KMPathCanvasContextMenu {

namespace {

// The window's chain (a child of the window); null for a canvas widget shown on its own.
ui::ResponderChain* chainOf(QWidget* widget) {
    QWidget* window = widget ? widget->window() : nullptr;
    return window ? window->findChild<ui::ResponderChain*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

QMenu* makeMenu(PMMenu& data, QWidget* canvasWidget) {
    auto* menu = new QMenu;
    menu->setObjectName(data.title);
    menu->setTitle(data.title);
    QPointer<QWidget> owner(canvasWidget);
    for (PMMenuItem& entry : data.items) {
        if (entry.separator) {
            menu->addSeparator();
            continue;
        }
        if (entry.submenu) {
            entry.submenu->setTitle(entry.title);
            // addMenu takes no ownership, so deleting the new menu leaves the submenu with its
            // entry.
            menu->addMenu(entry.submenu.get());
            continue;
        }
        QAction* item = menu->addAction(entry.title);
        // Set before validation, which is handed only the item; the triggered handler also reads
        // the action name back from it.
        ui::setActionName(item, entry.action, entry.tag);
        const bool toCanvas = entry.toCanvas;
        ui::ResponderChain* chain = toCanvas ? nullptr : chainOf(canvasWidget);
        if (chain) {
            chain->validate(item);
        } else {
            ui::Responder* canvas = ui::responderOf(canvasWidget);
            item->setEnabled(canvas && canvas->respondsToAction(entry.action) && canvas->validateMenuItem(item));
        }
        // With the menu as context the connection ends with it, and the menu owns the item, so the
        // captured item pointer is valid whenever this runs.
        QObject::connect(item, &QAction::triggered, menu, [owner, item, toCanvas] {
            if (!owner)
                return;
            const QString action = ui::actionName(item);
            ui::ResponderChain* chain = toCanvas ? nullptr : chainOf(owner);
            if (chain) {
                chain->sendAction(action, item);
                return;
            }
            // Asked again: the layers the menu was made for may have gone meanwhile.
            ui::Responder* canvas = ui::responderOf(owner);
            if (canvas && canvas->respondsToAction(action) && canvas->validateMenuItem(item))
                canvas->performAction(action, item);
        });
    }
    return menu;
}

} // namespace KMPathCanvasContextMenu
