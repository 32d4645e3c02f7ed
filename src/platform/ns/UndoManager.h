#pragma once
// ns::UndoManager: undo and redo of model changes by inverse closures.
//
// - registerUndo adds an inverse to the open group. Registrations made while undoing go to
//   the redo stack and those made while redoing to the undo stack, so redo needs nothing but
//   setters that register their own inverse.
// - With groupsByEvent (the default) a registration outside any group opens a group that
//   closes when the event ends (RunLoop::endOfEvent), so everything one event does is one
//   step. beginUndoGrouping / endUndoGrouping nest; a nested group folds into its parent.
// - disableUndoRegistration / enableUndoRegistration are counted.
// - Notifications on the default centre, with the manager as object, let a document count
//   its edits: kDidCloseUndoGroupNotification, kDidUndoChangeNotification,
//   kDidRedoChangeNotification (and the will/open/checkpoint ones).
#include "platform/ns/Object.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace ns {

class RunLoop;

class UndoManager : public Object {
    NS_DECLARE_CLASS(UndoManager)
public:
    static inline const QString kCheckpointNotification = QStringLiteral("NSUndoManagerCheckpointNotification");
    static inline const QString kDidOpenUndoGroupNotification =
        QStringLiteral("NSUndoManagerDidOpenUndoGroupNotification");
    static inline const QString kDidCloseUndoGroupNotification =
        QStringLiteral("NSUndoManagerDidCloseUndoGroupNotification");
    static inline const QString kWillUndoChangeNotification = QStringLiteral("NSUndoManagerWillUndoChangeNotification");
    static inline const QString kDidUndoChangeNotification = QStringLiteral("NSUndoManagerDidUndoChangeNotification");
    static inline const QString kWillRedoChangeNotification = QStringLiteral("NSUndoManagerWillRedoChangeNotification");
    static inline const QString kDidRedoChangeNotification = QStringLiteral("NSUndoManagerDidRedoChangeNotification");

    // By-event groups close on `runLoop`'s end of event (the main loop by default).
    explicit UndoManager(RunLoop* runLoop = nullptr);
    ~UndoManager() override;

    // ---- Registration ----
    // `target` identifies the inverse for removeAllActionsWithTarget; it is never called.
    void registerUndo(const void* target, std::function<void()> inverse);
    // The inverse runs on the target while the target lives (held weakly).
    template <class T, class F>
    void registerUndo(const std::shared_ptr<T>& target, F inverse) {
        std::weak_ptr<T> weak = target;
        registerUndo(static_cast<const void*>(target.get()), [weak, inverse = std::move(inverse)]() mutable {
            if (std::shared_ptr<T> t = weak.lock())
                inverse(*t);
        });
    }
    // "The same setter with the old value", typed: undo calls (target->*setter)(oldValue).
    template <class T, class Arg, class V>
    void registerUndoSetter(const std::shared_ptr<T>& target, void (T::*setter)(Arg), V oldValue) {
        registerUndo(target, [setter, oldValue = std::decay_t<Arg>(std::move(oldValue))](T& t) { (t.*setter)(oldValue); });
    }
    // Sets a property through key-value coding and registers the same set with the old value
    // as its inverse (so undo registers the redo). Properties not declared undoable are set
    // without registration.
    void setValueWithUndo(const std::shared_ptr<Object>& target, const Value& value, const QString& key);

    // ---- Groups ----
    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return int(openGroups_.size()); }
    bool groupsByEvent() const { return groupsByEvent_; }
    void setGroupsByEvent(bool v) { groupsByEvent_ = v; }

    // ---- Enabling ----
    void disableUndoRegistration() { ++disabled_; }
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return disabled_ == 0; }

    // ---- Undo and redo ----
    bool canUndo() const;
    bool canRedo() const;
    // Closes an open by-event group first, then undoes the last step.
    void undo();
    void redo();
    // Undoes the open top-level group (endUndoGrouping must have closed it).
    void undoNestedGroup();
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    // ---- Action names ----
    // Names the group being built (or, with none open, the last step).
    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;

    // ---- Clearing ----
    void removeAllActions();
    void removeAllActionsWithTarget(const void* target);
    // 0 keeps every step.
    void setLevelsOfUndo(std::size_t levels);

    std::size_t undoCount() const { return undoStack_.size(); }
    std::size_t redoCount() const { return redoStack_.size(); }

private:
    struct Action {
        const void* target = nullptr;
        std::function<void()> inverse;
    };
    struct Group {
        std::vector<Action> actions;
        QString actionName;
    };

    std::vector<Group>& registrationStack() { return undoing_ ? redoStack_ : undoStack_; }
    void closeEventGroup();
    void run(Group group, bool undo);
    void post(const QString& name);
    void trim();

    RunLoop* runLoop_;
    std::vector<Group> undoStack_;
    std::vector<Group> redoStack_;
    std::vector<Group> openGroups_;
    bool eventGroupOpen_ = false;
    bool groupsByEvent_ = true;
    int disabled_ = 0;
    bool undoing_ = false;
    bool redoing_ = false;
    std::size_t levels_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace ns
