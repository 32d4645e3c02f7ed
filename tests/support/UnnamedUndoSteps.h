#pragma once
// Counts the steps an undo manager files without a name while it lives: each top-level group
// that closes holding something, outside undo and redo, with an empty undo action name (what
// the Edit menu would show as a bare "Undo").
#include "platform/ns/NotificationCenter.h"
#include "platform/ns/UndoManager.h"

#include <memory>

namespace testsupport {

class UnnamedUndoSteps {
public:
    explicit UnnamedUndoSteps(const std::shared_ptr<ns::UndoManager>& manager) {
        std::weak_ptr<ns::UndoManager> weak = manager;
        token_ = ns::NotificationCenter::defaultCenter().addObserver(
            ns::UndoManager::kDidCloseUndoGroupNotification, ns::Value(), [this, weak](const ns::Notification& n) {
                std::shared_ptr<ns::UndoManager> undo = weak.lock();
                if (!undo || n.object.toObject().get() != undo.get() || undo->groupingLevel() != 0 ||
                    undo->isUndoing() || undo->isRedoing())
                    return;
                auto empty = n.userInfo.find(ns::UndoManager::kGroupIsEmptyKey);
                if (empty != n.userInfo.end() && empty->second.toBool())
                    return;
                if (undo->undoActionName().isEmpty())
                    ++count_;
            });
    }
    ~UnnamedUndoSteps() { ns::NotificationCenter::defaultCenter().removeObserver(token_); }
    UnnamedUndoSteps(const UnnamedUndoSteps&) = delete;
    UnnamedUndoSteps& operator=(const UnnamedUndoSteps&) = delete;

    int count() const { return count_; }
    void reset() { count_ = 0; }

private:
    ns::NotificationCenter::Token token_;
    int count_ = 0;
};

} // namespace testsupport
