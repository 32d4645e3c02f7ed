#pragma once
// The canvas's menu actions: for each action name the menus send ("delete:", "selectAll:",
// "addNewRect:"…), what the canvas does and when the item is enabled (the canvas's
// validateMenuItem). The document window makes the canvas widget a responder with these and
// forwards its own canvas actions here, so a command joins the menus by adding its line to
// the table in KMPathViewActions.cpp; neither the window nor its menus change.
#include "canvas/PMContextMenu.h"
#include "platform/ui/ResponderChain.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

class KMPathView;
class QAction;

class KMPathViewActions : public ui::Responder {
public:
    using Perform = std::function<void(KMPathView& canvas, QAction* sender)>;
    using Validate = std::function<bool(const KMPathView& canvas, QAction* item)>;
    struct Entry {
        Perform perform;
        Validate validate; // empty: always enabled
    };

    explicit KMPathViewActions(std::weak_ptr<KMPathView> canvas) : canvas_(std::move(canvas)) {}

    // The table every canvas answers from.
    static const std::map<QString, Entry>& table();

    // The state of the check box a switch came from (an action a button shows); none for a
    // menu item or a key.
    static std::optional<bool> buttonState(const QAction* sender);
    // The item is shown on a toolbar (the canvas's toolbar validation applies to it).
    static bool isToolbarItem(const QAction* item);
    // The object name of the menu that holds the item ("Edit", "View", "Layer"…), or its title.
    static QString menuNameOf(const QAction* item);
    // The canvas's rule for the item's menu and tag applied to the item (title, check mark).
    static PMMenuValidation applyMenuValidation(const KMPathView& canvas, QAction* item);

    bool respondsToAction(const QString& action) const override;
    bool validateMenuItem(QAction* item) override;
    void performAction(const QString& action, QAction* sender) override;

private:
    std::weak_ptr<KMPathView> canvas_;
};
