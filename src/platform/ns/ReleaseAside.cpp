#include "platform/ns/ReleaseAside.h"

#include <QThreadPool>

#include <memory>

namespace ns {

void releaseAside(Value&& value) {
    // Anything else, or an empty collection, is freed here at no cost worth a thread.
    const bool filled = (value.kind() == ValueKind::Array && !value.toArray().empty()) ||
                        (value.kind() == ValueKind::Dictionary && !value.toDictionary().empty());
    if (!filled)
        return;
    // The pool's task must be copyable; the value is held once and emptied in the task.
    auto held = std::make_shared<Value>(std::move(value));
    QThreadPool::globalInstance()->start([held] { *held = Value(); });
}

} // namespace ns
