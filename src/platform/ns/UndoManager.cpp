/*
 * Records inverse closures in groups and runs them back to undo or redo changes. A registration
 * joins the innermost entry of openGroups_; closing a group moves it into its parent, or onto
 * undoStack_ when it was outermost. Undoing takes a step off its stack, opens a collecting group,
 * runs the closures, and files whatever they registered on the opposite stack. The flags undoing_
 * and redoing_ tell registration and grouping which of these situations they are in. Notifications
 * go out synchronously between the steps and observers may register or regroup, so state is read
 * again after a post.
 */
#include "platform/ns/UndoManager.h"

#include "platform/ns/NotificationCenter.h"
#include "platform/ns/ProgrammingError.h"
#include "platform/ns/RunLoop.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace ns {

// Not archivable: no factory, so no archive can make one.
NS_DEFINE_CLASS_NAMED(UndoManager, Object, "NSUndoManager") {
    cls.abstract();
}

// The loop is held as a plain pointer and not owned, so it must stay alive for as long as changes
// are registered here.
UndoManager::UndoManager(RunLoop* runLoop) : runLoop_(runLoop ? runLoop : &RunLoop::main()) {}

UndoManager::~UndoManager() = default;

void UndoManager::post(const QString& name, const Dictionary& userInfo) {
    // With no shared_ptr owning the manager, lock() gives an empty pointer, where
    // shared_from_this() would throw.
    NotificationCenter::defaultCenter().postNotificationName(name, Value(weak_from_this().lock()), userInfo);
}

// Inside an undo or redo, run() has already opened the collecting group, so the inverse lands
// there and neither the redo stack nor the count is touched.
void UndoManager::registerUndo(const void* target, std::function<void()> inverse) {
    if (disabled_ > 0 || !inverse)
        return;
    if (!undoing_ && !redoing_) {
        redoStack_.clear(); // a new change makes the undone future unreachable
        ++registrationCount_;
    }
    if (openGroups_.empty()) {
        if (!groupsByEvent_) {
            programmingError(QStringLiteral("undo registered with grouping by event off and no undo group open"));
            // Forgiving: the registration forms a step of its own.
            Group g;
            g.items.push_back(Item{target, std::move(inverse), nullptr});
            undoStack_.push_back(std::move(g));
            trim();
            return;
        }
        beginUndoGrouping();
        eventGroupOpen_ = true;
        // The loop may still hold this callback after the manager is destroyed. alive_ dies with
        // the manager, so a failed lock keeps the callback from touching a dangling this.
        std::weak_ptr<bool> alive = alive_;
        runLoop_->performAtEndOfEvent([this, alive] {
            if (alive.lock())
                closeEventGroup();
        });
    }
    openGroups_.back().items.push_back(Item{target, std::move(inverse), nullptr});
}

void UndoManager::setValueWithUndo(const std::shared_ptr<Object>& target, const Value& value, const QString& key) {
    if (!target)
        return;
    const PropertyInfo* p = target->classInfo().property(key);
    if (p && p->undoable && isUndoRegistrationEnabled()) {
        std::weak_ptr<Object> weak = target;
        // The old value is captured here, before the set below overwrites it. Changing 1 to 2
        // stores an inverse that sets 1; running it comes back through this method, finds 2 and
        // registers that for the redo.
        registerUndo(target.get(), [this, weak, old = target->valueForKey(key), key] {
            if (std::shared_ptr<Object> t = weak.lock())
                setValueWithUndo(t, old, key);
        });
    }
    target->setValueForKey(value, key);
}

void UndoManager::beginUndoGrouping() {
    // A checkpoint for a nested group only; none inside an undo or redo, where a client
    // committing a pending edit would register it into the step being undone.
    if (!openGroups_.empty() && !undoing_ && !redoing_)
        post(kCheckpointNotification);
    // The group is on the stack before the post, so an observer sees the new groupingLevel() and
    // anything it registers joins this group.
    openGroups_.emplace_back();
    post(kDidOpenUndoGroupNotification);
}

void UndoManager::endUndoGrouping() {
    const bool running = undoing_ || redoing_;
    // The group that run() collects into may not be closed by an inverse. If undo starts with no
    // group open, runGroup_ is 0 and the collecting group makes the size 1, so a close is refused
    // at size 1 and accepted from size 2.
    if (openGroups_.empty() || (running && openGroups_.size() <= runGroup_ + 1)) {
        programmingError(QStringLiteral("endUndoGrouping without a matching beginUndoGrouping"));
        return;
    }
    const std::size_t level = openGroups_.size();
    if (!running)
        post(kCheckpointNotification); // a pending edit committed here still joins this group
    if (openGroups_.size() != level)
        return; // an observer reshaped the groups; nothing here is ours to close any more
    post(kWillCloseUndoGroupNotification, {{kGroupIsEmptyKey, Value(openGroups_.back().isEmpty())}});
    if (openGroups_.size() != level)
        return;
    // Observers of the will-close may have registered into the group too.
    const bool empty = openGroups_.back().isEmpty();
    const Dictionary didInfo{{kGroupIsEmptyKey, Value(empty)}};
    Group g = std::move(openGroups_.back());
    openGroups_.pop_back();
    if (!openGroups_.empty()) {
        Group& parent = openGroups_.back();
        // An unnamed parent takes the name of the closing group, even when that group is empty and
        // is itself dropped.
        if (parent.actionName.isEmpty())
            parent.actionName = g.actionName;
        if (!empty)
            parent.items.push_back(Item{nullptr, {}, std::make_unique<Group>(std::move(g))});
    } else {
        // Cleared whoever closes the outermost group, so a by-event callback still queued finds
        // nothing to do.
        eventGroupOpen_ = false;
        if (!empty) {
            undoStack_.push_back(std::move(g));
            trim();
        }
    }
    post(kDidCloseUndoGroupNotification, didInfo);
}

void UndoManager::closeEventGroup() {
    if (!eventGroupOpen_)
        return;
    if (openGroups_.size() == 1) {
        endUndoGrouping();
        return;
    }
    // Explicit groups are still open inside the event's group: close it at the next turn.
    std::weak_ptr<bool> alive = alive_;
    // A callback added from within endOfEvent() is tried again in its following rounds, and stays
    // queued for a later turn if the explicit groups outlast them.
    runLoop_->performAtEndOfEvent([this, alive] {
        if (alive.lock())
            closeEventGroup();
    });
}

void UndoManager::enableUndoRegistration() {
    if (disabled_ == 0) {
        programmingError(QStringLiteral("enableUndoRegistration without a matching disableUndoRegistration"));
        return;
    }
    --disabled_;
}

bool UndoManager::openGroupsHoldActions() const {
    // Each level has to be checked, because what an open nested group holds does not appear in its
    // parent until it closes.
    return std::any_of(openGroups_.begin(), openGroups_.end(), [](const Group& g) { return !g.isEmpty(); });
}

bool UndoManager::canUndo() const {
    return !undoStack_.empty() || openGroupsHoldActions();
}

bool UndoManager::canRedo() {
    post(kCheckpointNotification);
    return !redoStack_.empty();
}

void UndoManager::runItems(Group& group) {
    // Last registered runs first, so each inverse meets the state its change left behind. A, then
    // a group of B and C, then D is undone as D, C, B, A.
    for (auto it = group.items.rbegin(); it != group.items.rend(); ++it) {
        if (it->nested)
            runItems(*it->nested);
        else if (it->inverse)
            it->inverse();
    }
}

// The group is passed by value and is already off its stack, so registrations made by the inverses
// cannot alter the items being walked. The will notification goes out before the flag is set and
// the did notification after it is cleared; a change registered by either observer therefore
// counts as new.
void UndoManager::run(Group group, bool undo) {
    post(undo ? kWillUndoChangeNotification : kWillRedoChangeNotification);
    (undo ? undoing_ : redoing_) = true;
    // What the inverses register forms the opposite step, under the same name.
    const std::size_t previousRunGroup = runGroup_;
    // Taken before the push, so it is the index of the collecting group. It is above 0 when
    // undoNestedGroup() runs with groups still open.
    runGroup_ = openGroups_.size();
    Group opposite;
    opposite.actionName = group.actionName;
    openGroups_.push_back(std::move(opposite));
    runItems(group);
    // The inverses may have left groups open: fold them into the opposite step.
    while (openGroups_.size() > runGroup_ + 1)
        endUndoGrouping();
    Group filed = std::move(openGroups_.back());
    openGroups_.pop_back();
    runGroup_ = previousRunGroup;
    // Inverses that register nothing leave no opposite step, so such an undo cannot be redone.
    if (!filed.isEmpty()) {
        (undo ? redoStack_ : undoStack_).push_back(std::move(filed));
        trim();
    }
    (undo ? undoing_ : redoing_) = false;
    post(undo ? kDidUndoChangeNotification : kDidRedoChangeNotification);
}

void UndoManager::undoTopLevel() {
    if (undoStack_.empty())
        return;
    Group g = std::move(undoStack_.back());
    undoStack_.pop_back();
    run(std::move(g), true);
}

void UndoManager::undo() {
    if (undoing_ || redoing_)
        return;
    post(kCheckpointNotification);
    // Checked after the checkpoint, whose observers may have opened the by-event group by
    // registering an edit. Closing it makes that edit the step undone below; if the group is
    // empty, the step before it is undone instead.
    if (openGroups_.size() == 1)
        endUndoGrouping();
    if (!openGroups_.empty()) {
        programmingError(QStringLiteral("undo with a nested undo group open"));
        return;
    }
    undoTopLevel();
}

void UndoManager::undoNestedGroup() {
    if (undoing_ || redoing_)
        return;
    post(kCheckpointNotification);
    if (openGroups_.empty()) {
        undoTopLevel();
        return;
    }
    Group& innermost = openGroups_.back();
    // Only the very last item counts. A plain inverse registered after the nested group closed
    // blocks this, since undoing the group first would break the reverse order.
    if (innermost.items.empty() || !innermost.items.back().nested) {
        spdlog::warn("undoNestedGroup with no closed group inside the open one");
        return;
    }
    // Moved out before the pop destroys its holder. Once removed from the parent, the group will
    // not run a second time when the parent is undone.
    Group g = std::move(*innermost.items.back().nested);
    innermost.items.pop_back();
    run(std::move(g), true);
}

void UndoManager::redo() {
    if (undoing_ || redoing_)
        return;
    post(kCheckpointNotification);
    // Even an empty open group refuses the redo, unlike undo(), which closes a single open group
    // itself.
    if (!openGroups_.empty()) {
        // Anything registered in them has cleared the redo stack already.
        spdlog::warn("redo with an undo group open");
        return;
    }
    if (redoStack_.empty())
        return;
    Group g = std::move(redoStack_.back());
    redoStack_.pop_back();
    // Redone steps keep the redo stack: the registrations during redo are not new changes.
    run(std::move(g), false);
}

void UndoManager::setActionName(const QString& name) {
    // The name goes to the outermost group, however deep the caller is, because that group becomes
    // the step whose name is shown.
    if (!openGroups_.empty())
        openGroups_.front().actionName = name;
    else if (!undoStack_.empty())
        undoStack_.back().actionName = name;
}

QString UndoManager::undoActionName() const {
    // An open group without actions is passed over, since undo() would drop it and undo the last
    // filed step.
    if (!openGroups_.empty() && openGroupsHoldActions())
        return openGroups_.front().actionName;
    return undoStack_.empty() ? QString() : undoStack_.back().actionName;
}

QString UndoManager::redoActionName() const {
    return redoStack_.empty() ? QString() : redoStack_.back().actionName;
}

void UndoManager::removeAllActions() {
    undoStack_.clear();
    redoStack_.clear();
    // The groups themselves and their action names stay; only their items go.
    for (Group& g : openGroups_)
        g.items.clear();
    disabled_ = 0;
}

// The lambda receives itself as an argument in order to recurse. Stripping A from a step holding A
// and a group of A and B leaves the group with B; had the group held only A, the whole step would
// go.
void UndoManager::removeAllActionsWithTarget(const void* target) {
    // Strips the target's inverses, dropping nested groups left empty; true when `g` is empty.
    const auto strip = [target](Group& g, const auto& self) -> bool {
        g.items.erase(std::remove_if(g.items.begin(), g.items.end(),
                                     [&](Item& item) {
                                         return item.nested ? self(*item.nested, self) : item.target == target;
                                     }),
                      g.items.end());
        return g.isEmpty();
    };
    const auto stripStack = [&](std::vector<Group>& stack) {
        stack.erase(std::remove_if(stack.begin(), stack.end(), [&](Group& g) { return strip(g, strip); }),
                    stack.end());
    };
    stripStack(undoStack_);
    stripStack(redoStack_);
    // The result is ignored here: an open group stays even when emptied, so that its
    // endUndoGrouping() still finds it.
    for (Group& g : openGroups_)
        strip(g, strip);
}

void UndoManager::setLevelsOfUndo(std::size_t levels) {
    levels_ = levels;
    trim();
}

void UndoManager::trim() {
    if (levels_ == 0)
        return;
    // The oldest steps are at the front. With levels_ at 3 and 5 steps stored, the first 2 are
    // erased; each stack is limited separately and open groups are not counted.
    for (auto* stack : {&undoStack_, &redoStack_})
        if (stack->size() > levels_)
            stack->erase(stack->begin(), stack->begin() + std::ptrdiff_t(stack->size() - levels_));
}

} // namespace ns
