#pragma once
// Undo registration off for a scope: the structure and clipboard commands rebuild the tree
// quietly and register one inverse of their own afterwards.
#include "platform/ns/UndoManager.h"

class PMUndoRegistrationOff {
public:
    explicit PMUndoRegistrationOff(ns::UndoManager& undo) : undo_(undo) { undo_.disableUndoRegistration(); }
    ~PMUndoRegistrationOff() { undo_.enableUndoRegistration(); }
    PMUndoRegistrationOff(const PMUndoRegistrationOff&) = delete;
    PMUndoRegistrationOff& operator=(const PMUndoRegistrationOff&) = delete;

private:
    ns::UndoManager& undo_;
};
