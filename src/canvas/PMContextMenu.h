#pragma once
// A context menu as data: what the canvas offers for a right click (and the layer outline for
// its own), before any widget shows it. The canvas makes a new one on each request; the widget
// turns it into a QMenu at the pointer and sends each chosen action on.
//
// An item either goes to the first responder (the focused canvas, or the document, which hands
// canvas commands on) or straight to the canvas that made the menu (`toCanvas`). A separator
// has no title and no action. "Add Timeline" holds the timeline panel's submenu of key paths
// instead of an action.
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QMenu;

struct PMMenuItem {
    QString title;
    QString action;
    int tag = 0;
    bool toCanvas = false;
    bool separator = false;
    // Owned by the item (the timeline panel hands it over).
    std::shared_ptr<QMenu> submenu;

    static PMMenuItem separatorItem() {
        PMMenuItem item;
        item.separator = true;
        return item;
    }
    static PMMenuItem make(const QString& title, const QString& action, bool toCanvas = false) {
        PMMenuItem item;
        item.title = title;
        item.action = action;
        item.toCanvas = toCanvas;
        return item;
    }
};

struct PMMenu {
    QString title = QStringLiteral("Menu");
    std::vector<PMMenuItem> items;

    void add(const QString& title, const QString& action, bool toCanvas = false) {
        items.push_back(PMMenuItem::make(title, action, toCanvas));
    }
    void addSeparator() { items.push_back(PMMenuItem::separatorItem()); }
    // The titles in order, "-" for a separator (what tests and the outline compare).
    std::vector<QString> titles() const {
        std::vector<QString> out;
        for (const PMMenuItem& item : items)
            out.push_back(item.separator ? QStringLiteral("-") : item.title);
        return out;
    }
    const PMMenuItem* itemWithTitle(const QString& title) const {
        for (const PMMenuItem& item : items)
            if (!item.separator && item.title == title)
                return &item;
        return nullptr;
    }
};

// What a menu item of the Edit, View or Layer menu should show: enabled or not, and a new
// title or check mark where the canvas gives one.
struct PMMenuValidation {
    bool enabled = true;
    std::optional<QString> title;
    std::optional<bool> checked;
};
