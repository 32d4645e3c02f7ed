/*
 * Routes named menu actions to the first responder that answers them, and enables items by the
 * same lookup. Action names, tags and responder pointers live in dynamic properties of the items
 * and widgets. The chain is rebuilt from the current focus and links at each lookup, so nothing
 * goes stale between calls. Attached menus validate as they open and enable their action items
 * again as they close, while an item made by addItem validates once more when triggered, just
 * before it sends.
 */
#include "platform/ui/ResponderChain.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QVariant>
#include <QWidget>

namespace ui {

namespace {
const char* const kActionProperty = "action";
const char* const kTagProperty = "tag";
const char* const kResponderProperty = "kelvaneResponder";
const char* const kAttachedProperty = "kelvaneChainAttached";
} // namespace

QString actionName(const QAction* item) { return item ? item->property(kActionProperty).toString() : QString(); }

int actionTag(const QAction* item) { return item ? item->property(kTagProperty).toInt() : 0; }

void setActionName(QAction* item, const QString& action, int tag) {
    item->setProperty(kActionProperty, action);
    item->setProperty(kTagProperty, tag);
}

QString undoNameOfItem(const QAction* item) {
    if (!item)
        return {};
    QString title = item->text();
    title.remove(QLatin1Char('&'));
    // Both spellings of the ellipsis are tried, and trimming comes last: "Save &As..." gives "Save
    // As", and "Export …" loses the space left before the ellipsis.
    for (const QString& ellipsis : {QStringLiteral("\u2026"), QStringLiteral("...")})
        if (title.endsWith(ellipsis))
            title.chop(ellipsis.size());
    return title.trimmed();
}

// ---- ActionTable ----

void ActionTable::add(const QString& action, Perform perform, Validate validate) {
    // Adding an action again replaces both its handler and its validator.
    handlers_[action] = Handler{std::move(perform), std::move(validate)};
}

bool ActionTable::validateMenuItem(QAction* item) {
    auto it = handlers_.find(actionName(item));
    if (it == handlers_.end())
        return false;
    // The action's own validator decides alone; the fallback is asked only when there is none, and
    // with neither the item is enabled.
    if (it->second.validate)
        return it->second.validate(item);
    return fallback_ ? fallback_(item) : true;
}

void ActionTable::performAction(const QString& action, QAction* sender) {
    auto it = handlers_.find(action);
    if (it != handlers_.end() && it->second.perform)
        it->second.perform(sender);
}

// ---- Widgets' responders ----

void setResponder(QWidget* widget, Responder* responder) {
    // The pointer is stored as a plain integer, so the property neither owns nor tracks the
    // responder. Setting null stores zero, which responderOf reads back as null, just like a
    // property never set.
    widget->setProperty(kResponderProperty, QVariant::fromValue(reinterpret_cast<quintptr>(responder)));
}

Responder* responderOf(const QWidget* widget) {
    if (!widget)
        return nullptr;
    return reinterpret_cast<Responder*>(widget->property(kResponderProperty).value<quintptr>());
}

// ---- ResponderChain ----

ResponderChain::ResponderChain(QWidget* window, QObject* parent) : QObject(parent), window_(window) {}

std::vector<Responder*> ResponderChain::responders() const {
    std::vector<Responder*> chain;
    QWidget* focus = window_ ? window_->focusWidget() : nullptr;
    // The application's focus widget wins when it lies in this window. When the focus is in
    // another window, the pane this window last had focused still heads the chain.
    if (QWidget* app = QApplication::focusWidget(); app && window_ && app->window() == window_->window())
        focus = app;
    // The focused pane and the widgets that hold it, up to (not including) the window.
    for (QWidget* w = focus; w && w != window_; w = w->parentWidget())
        if (Responder* r = responderOf(w))
            chain.push_back(r);
    // Each link is called now, so it can answer differently from one action to the next.
    for (const Link& link : links_)
        if (Responder* r = link ? link() : nullptr)
            chain.push_back(r);
    return chain;
}

Responder* ResponderChain::targetForAction(const QString& action) const {
    if (action.isEmpty())
        return nullptr;
    // The search ends at the first responder that knows the action. If that one refuses the item
    // in validation, later responders are not tried.
    for (Responder* r : responders())
        if (r->respondsToAction(action))
            return r;
    return nullptr;
}

bool ResponderChain::sendAction(const QString& action, QAction* sender) {
    Responder* target = targetForAction(action);
    if (!target)
        return false;
    // The closure captures locals by reference, so the wrapper must call it before returning and
    // must not keep it. The result is true once a target is found, even if the wrapper never calls
    // it.
    if (around_)
        around_(sender, [&] { target->performAction(action, sender); });
    else
        target->performAction(action, sender);
    return true;
}

bool ResponderChain::validate(QAction* item) const {
    const QString action = actionName(item);
    // An item without an action name is not the chain's to judge: its enabled state is left as its
    // owner set it.
    if (action.isEmpty())
        return item->isEnabled();
    Responder* target = targetForAction(action);
    const bool enabled = target && target->validateMenuItem(item);
    item->setEnabled(enabled);
    return enabled;
}

void ResponderChain::validateMenu(QMenu* menu) const {
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        if (item->menu())
            continue; // submenus validate when they open
        validate(item);
    }
}

QAction* ResponderChain::addItem(QMenu* menu, const QString& title, const QString& action, int tag) {
    QAction* item = menu->addAction(title);
    setActionName(item, action, tag);
    connect(item, &QAction::triggered, this, [this, item] {
        // A key equivalent validates like an opened menu: an item nobody answers does nothing.
        if (validate(item))
            sendAction(actionName(item), item);
        // Enabled again whatever validation decided: Qt does not trigger a disabled action, so its
        // shortcut would otherwise never get here to be validated anew.
        item->setEnabled(true);
    });
    return item;
}

void ResponderChain::attachMenu(QMenu* menu) {
    // The mark keeps the signals from being connected twice. It returns before the submenus are
    // visited, so a submenu added to an attached menu later needs its own attachMenu call.
    if (menu->property(kAttachedProperty).toBool())
        return;
    menu->setProperty(kAttachedProperty, true);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { validateMenu(menu); });
    // While the menu is closed its items stay enabled, so that their shortcuts reach the
    // trigger, which validates again at that moment.
    connect(menu, &QMenu::aboutToHide, this, [menu] {
        // Items without an action name are skipped, which preserves a disabled state set by their
        // owner.
        for (QAction* item : menu->actions())
            if (!actionName(item).isEmpty())
                item->setEnabled(true);
    });
    for (QAction* item : menu->actions())
        if (QMenu* sub = item->menu())
            attachMenu(sub);
}

void ResponderChain::attachMenuBar(QMenuBar* bar) {
    for (QAction* item : bar->actions())
        if (QMenu* menu = item->menu())
            attachMenu(menu);
}

void ResponderChain::validateMenuBar(QMenuBar* bar) const {
    // validateMenu passes over items that hold submenus, so the walk descends into them itself.
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        validateMenu(menu);
        for (QAction* item : menu->actions())
            if (QMenu* sub = item->menu())
                walk(sub);
    };
    for (QAction* item : bar->actions())
        if (QMenu* menu = item->menu())
            walk(menu);
}

QAction* itemWithTag(const QMenu* menu, int tag) {
    if (!menu)
        return nullptr;
    for (QAction* item : menu->actions()) {
        // actionTag gives 0 for a missing tag, so the isValid test keeps a search for 0 from
        // matching an item that was never tagged.
        if (!item->isSeparator() && item->property(kTagProperty).isValid() && actionTag(item) == tag)
            return item;
        // Depth first: a submenu is searched before the items that follow it. An item without a
        // submenu passes null, which ends the recursion.
        if (QAction* inner = itemWithTag(item->menu(), tag))
            return inner;
    }
    return nullptr;
}

QAction* itemWithAction(const QMenu* menu, const QString& action) {
    if (!menu)
        return nullptr;
    for (QAction* item : menu->actions()) {
        // The name should not be empty, since an empty one matches the first item that carries no
        // action, separators included.
        if (actionName(item) == action)
            return item;
        if (QAction* inner = itemWithAction(item->menu(), action))
            return inner;
    }
    return nullptr;
}

} // namespace ui
