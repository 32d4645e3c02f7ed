#pragma once
// Undo registration off for a scope: the bindings write into their owners quietly where the
// user's step is registered elsewhere.
#include "platform/ns/UndoScopes.h"

namespace zvbind {

using UndoOff = ns::UndoRegistrationOff;

} // namespace zvbind
