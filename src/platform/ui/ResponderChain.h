#pragma once
// Target–action routing of menu items and controls.
//
// A menu item carries an action name ("copy:", "zoomIn:") and, where a handler tells items
// apart, a tag. It has no target: when chosen, the action travels the responder chain — the
// pane with the keyboard focus and the widgets that hold it, then the window, then the
// document, then the application delegate — and the first responder that answers to the
// action performs it. Before a menu shows, each of its items is validated the same way: an
// item nobody answers is disabled; the answering responder may disable it too, retitle it or
// check it (validateMenuItem).
//
// Responders are small tables of named handlers (ActionTable) or classes of their own; a
// widget becomes a link of the chain through setResponder. The chain of a window is a list
// of links evaluated at the moment of sending, so a pane that comes later (a timeline
// registered at start-up) joins without the window changing.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace ui {

// The action name and tag an item carries (QAction properties "action" and "tag").
QString actionName(const QAction* item);
int actionTag(const QAction* item);
void setActionName(QAction* item, const QString& action, int tag = 0);
// An item's title as the name of the undo step it made: no mnemonic, no trailing ellipsis
// (empty for no item).
QString undoNameOfItem(const QAction* item);

class Responder {
public:
    virtual ~Responder() = default;
    // respondsToSelector: whether this responder performs `action`.
    virtual bool respondsToAction(const QString& action) const = 0;
    // validateMenuItem: whether `item` is enabled (it may also set its title or check mark).
    // Asked only of the responder that answers to the item's action.
    virtual bool validateMenuItem(QAction* item) { return true; }
    virtual void performAction(const QString& action, QAction* sender) = 0;
};

// A responder made of named handlers, each with an optional validator.
class ActionTable : public Responder {
public:
    using Perform = std::function<void(QAction* sender)>;
    using Validate = std::function<bool(QAction* item)>;
    void add(const QString& action, Perform perform, Validate validate = {});
    void remove(const QString& action) { handlers_.erase(action); }
    // Validators of every action not given its own (the document hands items to its canvas).
    void setFallbackValidator(Validate validate) { fallback_ = std::move(validate); }

    bool respondsToAction(const QString& action) const override { return handlers_.count(action) != 0; }
    bool validateMenuItem(QAction* item) override;
    void performAction(const QString& action, QAction* sender) override;

private:
    struct Handler {
        Perform perform;
        Validate validate;
    };
    std::map<QString, Handler> handlers_;
    Validate fallback_;
};

// A widget's responder: the chain's first links are the responders of the focus widget and
// of each widget that holds it, innermost first. The responder must outlive its widget's
// registration (unset it, or let the widget go first).
void setResponder(QWidget* widget, Responder* responder);
Responder* responderOf(const QWidget* widget);

class ResponderChain : public QObject {
    Q_OBJECT
public:
    using Link = std::function<Responder*()>;
    // `window` is where the focused pane is looked for (its focus widget, or the application's
    // focus widget when it lies in that window).
    explicit ResponderChain(QWidget* window, QObject* parent = nullptr);

    // The links after the focused pane, in order (window, document, delegate…); a link that
    // answers null is skipped.
    void setLinks(std::vector<Link> links) { links_ = std::move(links); }
    void appendLink(Link link) { links_.push_back(std::move(link)); }

    // The responders in order, the focused pane's first.
    std::vector<Responder*> responders() const;
    // The first responder that answers to `action`; null when none does.
    Responder* targetForAction(const QString& action) const;
    // Performs the action at its target; false when none answers.
    bool sendAction(const QString& action, QAction* sender = nullptr);
    // Runs around every action the chain performs (`perform` is the target's): a window names
    // the undo step an item made after the item, for one.
    using PerformAround = std::function<void(QAction* sender, const std::function<void()>& perform)>;
    void setPerformAround(PerformAround around) { around_ = std::move(around); }
    // Enables the item when a responder answers to it and that responder validates it.
    bool validate(QAction* item) const;
    void validateMenu(QMenu* menu) const;

    // An item that sends its action along this chain when chosen.
    QAction* addItem(QMenu* menu, const QString& title, const QString& action, int tag = 0);
    // Menus of `bar` (and their submenus) validate their items before they show; items with an
    // action name send it when triggered.
    void attachMenuBar(QMenuBar* bar);
    void attachMenu(QMenu* menu);
    // Validates every item of the bar now (shortcuts act only on enabled items, so a window
    // revalidates when its state changes).
    void validateMenuBar(QMenuBar* bar) const;

private:
    QPointer<QWidget> window_;
    std::vector<Link> links_;
    PerformAround around_;
};

// The first item of `menu` (or its submenus) carrying `tag`; null when none does.
QAction* itemWithTag(const QMenu* menu, int tag);
// The item carrying that action name.
QAction* itemWithAction(const QMenu* menu, const QString& action);

} // namespace ui
