#pragma once
// Undo registration off on an undo manager for a scope (nothing when there is none): the
// bindings write into their owners quietly where the user's step is registered elsewhere.
#include "platform/ns/UndoManager.h"

#include <memory>

namespace zvbind {

class UndoOff {
public:
    explicit UndoOff(std::shared_ptr<ns::UndoManager> um) : um_(std::move(um)) {
        if (um_)
            um_->disableUndoRegistration();
    }
    ~UndoOff() {
        if (um_)
            um_->enableUndoRegistration();
    }
    UndoOff(const UndoOff&) = delete;
    UndoOff& operator=(const UndoOff&) = delete;

private:
    std::shared_ptr<ns::UndoManager> um_;
};

} // namespace zvbind
