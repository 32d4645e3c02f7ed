#include "platform/ns/ReleaseAside.h"

#include <QThreadPool>

#include <memory>

namespace ns {

void releaseAside(Value&& value) noexcept {
    // Anything else, or an empty collection, is freed here at no cost worth a thread.
    const bool filled = (value.kind() == ValueKind::Array && !value.toArray().empty()) ||
                        (value.kind() == ValueKind::Dictionary && !value.toDictionary().empty());
    if (!filled)
        return;
    // The pool's task must be copyable; the value is held once and emptied in the task. With
    // no memory left to hand it over, it is freed here (this runs in destructors: it never
    // throws).
    try {
        auto held = std::make_shared<Value>(std::move(value));
        QThreadPool::globalInstance()->start([held] { *held = Value(); });
    } catch (...) {
    }
}

} // namespace ns
