#pragma once
// Undo scopes on an undo manager (each does nothing when there is none): registration off for
// a scope that registers its own step elsewhere, one undo group around a whole gesture, and
// the name of the step a gesture, key or control makes.
#include "platform/ns/UndoManager.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace ns {

class UndoRegistrationOff {
public:
    explicit UndoRegistrationOff(std::shared_ptr<UndoManager> undo) : undo_(std::move(undo)) {
        if (undo_)
            undo_->disableUndoRegistration();
    }
    ~UndoRegistrationOff() {
        if (undo_)
            undo_->enableUndoRegistration();
    }
    UndoRegistrationOff(const UndoRegistrationOff&) = delete;
    UndoRegistrationOff& operator=(const UndoRegistrationOff&) = delete;

private:
    std::shared_ptr<UndoManager> undo_;
};

class UndoGroupScope {
public:
    explicit UndoGroupScope(std::shared_ptr<UndoManager> undo) : undo_(std::move(undo)) {
        if (undo_)
            undo_->beginUndoGrouping();
    }
    ~UndoGroupScope() {
        if (undo_)
            undo_->endUndoGrouping();
    }
    UndoGroupScope(const UndoGroupScope&) = delete;
    UndoGroupScope& operator=(const UndoGroupScope&) = delete;

private:
    std::shared_ptr<UndoManager> undo_;
};

// Names the step that what runs during its life makes, when nothing in it named the step:
// the gesture, key or control that made a change names it after itself. A scope in which
// nothing registers names nothing (an earlier step keeps its name), and a name set inside
// the scope (the command knew better) is kept.
class UndoActionNameScope {
public:
    UndoActionNameScope(std::shared_ptr<UndoManager> manager, QString name)
        : manager_(std::move(manager)), name_(std::move(name)), before_(manager_ ? manager_->registrationCount() : 0) {}
    ~UndoActionNameScope() {
        if (manager_ && !name_.isEmpty() && manager_->registrationCount() != before_ && manager_->undoActionName().isEmpty())
            manager_->setActionName(name_);
    }
    // The gesture found out what it is once it began (a press on a point or on a handle).
    void setName(QString name) { name_ = std::move(name); }
    UndoActionNameScope(const UndoActionNameScope&) = delete;
    UndoActionNameScope& operator=(const UndoActionNameScope&) = delete;

private:
    std::shared_ptr<UndoManager> manager_;
    QString name_;
    std::uint64_t before_;
};

} // namespace ns
