#pragma once
// Undo scopes on an undo manager (each does nothing when there is none): registration off for
// a scope that registers its own step elsewhere, and one undo group around a whole gesture.
#include "platform/ns/UndoManager.h"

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

} // namespace ns
