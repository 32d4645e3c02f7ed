#pragma once
// ns::UndoManager: undo and redo of model changes by inverse closures.
//
// - registerUndo adds an inverse to the innermost open group. Registrations made while undoing
//   go to the redo stack and those made while redoing to the undo stack, so redo needs nothing
//   but setters that register their own inverse.
// - With groupsByEvent (the default) a registration outside any group opens a top-level group
//   that closes when the event ends (RunLoop::endOfEvent), so everything one event does is one
//   step. beginUndoGrouping / endUndoGrouping nest; a closed nested group stays a group inside
//   its parent (undoNestedGroup can undo it alone), and an empty nested group is dropped.
// - undo closes an open top-level group first (by event or explicit) and undoes it;
//   undoNestedGroup undoes the last group closed inside the innermost open group, or with no
//   group open the last top-level step.
// - disableUndoRegistration / enableUndoRegistration are counted; removeAllActions clears
//   both stacks and what the open groups hold, and enables registration again.
//
// Notifications on the default centre, with the manager as object, in this order:
// - beginUndoGrouping: kCheckpointNotification when the group opens inside another (not for a
//   top-level group, nor while an undo or redo runs), then kDidOpenUndoGroupNotification.
// - endUndoGrouping, for every group that closes (nested and empty ones too):
//   kCheckpointNotification (not while an undo or redo runs), kWillCloseUndoGroupNotification,
//   then kDidCloseUndoGroupNotification once the group is filed. Both carry
//   kGroupIsEmptyKey in their user info: whether the group held no action (an empty
//   top-level group is no step).
// - undo / undoNestedGroup / redo: kCheckpointNotification first (a client may commit a
//   pending edit there), then the close of an open top-level group (undo only), then
//   kWillUndoChangeNotification / kWillRedoChangeNotification, the inverses, and
//   kDidUndoChangeNotification / kDidRedoChangeNotification. The group an undo collects its
//   redo into opens and closes silently.
// - canRedo: kCheckpointNotification before it answers (a commit there clears the redo stack).
// A document counts an edit for each kDidCloseUndoGroupNotification that leaves
// groupingLevel() at 0, outside undo and redo, of a group that was not empty; and one back or
// forth for each did-undo / did-redo.
//
// Mistakes the platform stops on (see ProgrammingError.h): endUndoGrouping with no group
// open, enableUndoRegistration not matching a disable, registerUndo with groupsByEvent off and
// no group open, undo with a nested group open.
#include "platform/ns/Object.h"

#include <QString>

#include <cstdint>
#include <deque>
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
    static inline const QString kWillCloseUndoGroupNotification =
        QStringLiteral("NSUndoManagerWillCloseUndoGroupNotification");
    static inline const QString kDidCloseUndoGroupNotification =
        QStringLiteral("NSUndoManagerDidCloseUndoGroupNotification");
    static inline const QString kWillUndoChangeNotification = QStringLiteral("NSUndoManagerWillUndoChangeNotification");
    static inline const QString kDidUndoChangeNotification = QStringLiteral("NSUndoManagerDidUndoChangeNotification");
    static inline const QString kWillRedoChangeNotification = QStringLiteral("NSUndoManagerWillRedoChangeNotification");
    static inline const QString kDidRedoChangeNotification = QStringLiteral("NSUndoManagerDidRedoChangeNotification");
    // User info of the close notifications: a boolean, true when the closing group is empty.
    static inline const QString kGroupIsEmptyKey = QStringLiteral("groupIsEmpty");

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
    // True when there is anything to undo: a step, or actions in the open groups. (Undo may
    // still refuse while a nested group is open.)
    bool canUndo() const;
    // Posts the checkpoint, then answers whether a step can be redone.
    bool canRedo();
    // Closes an open top-level group (by event or explicit), then undoes the last step.
    void undo();
    void redo();
    // Undoes the last group closed inside the innermost open group; with no group open, the
    // last top-level step. What its inverses register becomes one redo step.
    void undoNestedGroup();
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    // ---- Action names ----
    // Names the group being built (or, with none open, the last step).
    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;

    // ---- Clearing ----
    // Clears both stacks and the actions of the open groups (which stay open, so their
    // endUndoGrouping still balances), and enables registration again.
    void removeAllActions();
    void removeAllActionsWithTarget(const void* target);
    // 0 keeps every step.
    void setLevelsOfUndo(std::size_t levels);

    std::size_t undoCount() const { return undoStack_.size(); }
    // Inverses registered as new changes (not by undo or redo) since the manager was made: a
    // command compares it before and after it runs to know whether it made a step.
    std::uint64_t registrationCount() const { return registrationCount_; }
    std::size_t redoCount() const { return redoStack_.size(); }

private:
    struct Group;
    // One registered inverse, or a closed nested group.
    struct Item {
        const void* target = nullptr;
        std::function<void()> inverse;
        std::unique_ptr<Group> nested;
    };
    struct Group {
        // Grows in small blocks: one event can register thousands of inverses (a change to a
        // large selection), and a vector would move them all to ever larger blocks.
        std::deque<Item> items;
        QString actionName;
        Group() = default;
        // Moved, never copied, also when the stacks grow.
        Group(Group&&) noexcept = default;
        Group& operator=(Group&&) noexcept = default;
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;
        bool isEmpty() const { return items.empty(); }
    };

    void closeEventGroup();
    // Undoes (or redoes) `group`, filing what its inverses register as the opposite step.
    void run(Group group, bool undo);
    static void runItems(Group& group);
    // Undoes the last top-level step; the caller has posted the checkpoint.
    void undoTopLevel();
    bool openGroupsHoldActions() const;
    void post(const QString& name, const Dictionary& userInfo = {});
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
    // While an undo or redo runs: the index of the group it collects the opposite step in.
    std::size_t runGroup_ = 0;
    std::size_t levels_ = 0;
    std::uint64_t registrationCount_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace ns
