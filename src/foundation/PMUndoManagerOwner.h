#pragma once
// What a bound text field needs of an object that keeps its own undo manager (a path
// container owns the keys the inspector fields edit): the manager whose registration the
// field turns back on.
#include <memory>

namespace ns {
class UndoManager;
}

class PMUndoManagerOwner {
public:
    virtual ~PMUndoManagerOwner() = default;
    virtual std::shared_ptr<ns::UndoManager> undoManager() const = 0;
};
