#include "platform/ns/UndoManager.h"

#include "platform/ns/NotificationCenter.h"
#include "platform/ns/RunLoop.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace ns {

// Not archivable: no factory, so no archive can make one.
NS_DEFINE_CLASS_NAMED(UndoManager, Object, "NSUndoManager") {
    cls.abstract();
}

UndoManager::UndoManager(RunLoop* runLoop) : runLoop_(runLoop ? runLoop : &RunLoop::main()) {}

UndoManager::~UndoManager() = default;

void UndoManager::post(const QString& name) {
    NotificationCenter::defaultCenter().postNotificationName(name, Value(weak_from_this().lock()));
}

void UndoManager::registerUndo(const void* target, std::function<void()> inverse) {
    if (disabled_ > 0 || !inverse)
        return;
    if (!undoing_ && !redoing_)
        redoStack_.clear(); // a new change makes the undone future unreachable
    if (openGroups_.empty()) {
        if (!groupsByEvent_) {
            spdlog::warn("undo registered outside any undo group; it forms a step of its own");
            Group g;
            g.actions.push_back(Action{target, std::move(inverse)});
            registrationStack().push_back(std::move(g));
            trim();
            return;
        }
        beginUndoGrouping();
        eventGroupOpen_ = true;
        std::weak_ptr<bool> alive = alive_;
        runLoop_->performAtEndOfEvent([this, alive] {
            if (alive.lock())
                closeEventGroup();
        });
    }
    openGroups_.back().actions.push_back(Action{target, std::move(inverse)});
}

void UndoManager::setValueWithUndo(const std::shared_ptr<Object>& target, const Value& value, const QString& key) {
    if (!target)
        return;
    const PropertyInfo* p = target->classInfo().property(key);
    if (p && p->undoable && isUndoRegistrationEnabled()) {
        std::weak_ptr<Object> weak = target;
        registerUndo(target.get(), [this, weak, old = target->valueForKey(key), key] {
            if (std::shared_ptr<Object> t = weak.lock())
                setValueWithUndo(t, old, key);
        });
    }
    target->setValueForKey(value, key);
}

void UndoManager::beginUndoGrouping() {
    openGroups_.emplace_back();
    if (!undoing_ && !redoing_)
        post(kDidOpenUndoGroupNotification);
}

void UndoManager::endUndoGrouping() {
    if (openGroups_.empty()) {
        spdlog::warn("endUndoGrouping without a matching beginUndoGrouping");
        return;
    }
    Group g = std::move(openGroups_.back());
    openGroups_.pop_back();
    if (!openGroups_.empty()) {
        Group& parent = openGroups_.back();
        std::move(g.actions.begin(), g.actions.end(), std::back_inserter(parent.actions));
        if (parent.actionName.isEmpty())
            parent.actionName = g.actionName;
        return;
    }
    eventGroupOpen_ = false;
    if (undoing_ || redoing_)
        return; // run() files the group itself
    post(kCheckpointNotification);
    if (g.actions.empty())
        return; // an empty group is no step
    registrationStack().push_back(std::move(g));
    trim();
    post(kDidCloseUndoGroupNotification);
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
    runLoop_->performAtEndOfEvent([this, alive] {
        if (alive.lock())
            closeEventGroup();
    });
}

void UndoManager::enableUndoRegistration() {
    if (disabled_ == 0) {
        spdlog::warn("enableUndoRegistration without a matching disableUndoRegistration");
        return;
    }
    --disabled_;
}

bool UndoManager::canUndo() const {
    if (!undoStack_.empty())
        return true;
    // An open by-event group with actions becomes a step as soon as it closes.
    return eventGroupOpen_ && openGroups_.size() == 1 && !openGroups_.front().actions.empty();
}

bool UndoManager::canRedo() const {
    return !redoStack_.empty();
}

void UndoManager::run(Group group, bool undo) {
    post(undo ? kWillUndoChangeNotification : kWillRedoChangeNotification);
    (undo ? undoing_ : redoing_) = true;
    // What the inverses register forms the opposite step, under the same name.
    Group opposite;
    opposite.actionName = group.actionName;
    openGroups_.push_back(std::move(opposite));
    for (auto it = group.actions.rbegin(); it != group.actions.rend(); ++it)
        if (it->inverse)
            it->inverse();
    // The inverses may have left groups open: fold them into the opposite step.
    while (openGroups_.size() > 1)
        endUndoGrouping();
    if (!openGroups_.empty()) {
        Group filed = std::move(openGroups_.back());
        openGroups_.pop_back();
        if (!filed.actions.empty()) {
            (undo ? redoStack_ : undoStack_).push_back(std::move(filed));
            trim();
        }
    }
    (undo ? undoing_ : redoing_) = false;
    post(undo ? kDidUndoChangeNotification : kDidRedoChangeNotification);
}

void UndoManager::undo() {
    if (eventGroupOpen_ && openGroups_.size() == 1)
        endUndoGrouping();
    if (!openGroups_.empty()) {
        spdlog::warn("undo with an undo group still open");
        return;
    }
    if (undoing_ || redoing_ || undoStack_.empty())
        return;
    Group g = std::move(undoStack_.back());
    undoStack_.pop_back();
    run(std::move(g), true);
}

void UndoManager::undoNestedGroup() {
    undo();
}

void UndoManager::redo() {
    if (undoing_ || redoing_ || redoStack_.empty() || !openGroups_.empty())
        return;
    Group g = std::move(redoStack_.back());
    redoStack_.pop_back();
    // Redone steps keep the redo stack: the registrations during redo are not new changes.
    run(std::move(g), false);
}

void UndoManager::setActionName(const QString& name) {
    if (!openGroups_.empty())
        openGroups_.front().actionName = name;
    else if (!registrationStack().empty())
        registrationStack().back().actionName = name;
}

QString UndoManager::undoActionName() const {
    if (eventGroupOpen_ && openGroups_.size() == 1 && !openGroups_.front().actions.empty())
        return openGroups_.front().actionName;
    return undoStack_.empty() ? QString() : undoStack_.back().actionName;
}

QString UndoManager::redoActionName() const {
    return redoStack_.empty() ? QString() : redoStack_.back().actionName;
}

void UndoManager::removeAllActions() {
    undoStack_.clear();
    redoStack_.clear();
    if (!undoing_ && !redoing_) {
        openGroups_.clear();
        eventGroupOpen_ = false;
    }
}

void UndoManager::removeAllActionsWithTarget(const void* target) {
    const auto strip = [target](Group& g) {
        g.actions.erase(std::remove_if(g.actions.begin(), g.actions.end(),
                                       [target](const Action& a) { return a.target == target; }),
                        g.actions.end());
    };
    const auto stripStack = [&](std::vector<Group>& stack) {
        for (Group& g : stack)
            strip(g);
        stack.erase(std::remove_if(stack.begin(), stack.end(), [](const Group& g) { return g.actions.empty(); }),
                    stack.end());
    };
    stripStack(undoStack_);
    stripStack(redoStack_);
    for (Group& g : openGroups_)
        strip(g);
}

void UndoManager::setLevelsOfUndo(std::size_t levels) {
    levels_ = levels;
    trim();
}

void UndoManager::trim() {
    if (levels_ == 0)
        return;
    for (auto* stack : {&undoStack_, &redoStack_})
        if (stack->size() > levels_)
            stack->erase(stack->begin(), stack->begin() + std::ptrdiff_t(stack->size() - levels_));
}

} // namespace ns
